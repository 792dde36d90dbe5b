// The destinations of one schedule row: stations, kinds, states, phones and
// e-mail ids, checked before they go back to the schedule editor.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "ZR32.h"

namespace {

// Holds the edits of the destination dialog apart from the schedule editor's row. Init fills it
// from WorkingRow and the controls from it; each OK reads the controls back into it, checks it and
// copies it to WorkingRow only when nothing is refused. RowAccepted tells the caller which way the
// dialog ended. There is one copy for the whole program, so only one such dialog can be open at a
// time.
ARUTEDEF g_copy{};

// Offsets into ARUTEDEF in bytes: the block covers 50 up to and including 455. A change to the
// layout of that struct must be followed here, because the compiler does not check these two
// numbers.
constexpr int kRowBlock = 50;    // phone 1 .. end of the e-mail ids
constexpr int kRowBlockLen = 406;

// Serves both directions, row to dialog in Init and dialog to row in Ok. A field that is neither
// named here nor inside the byte block keeps the target's value, so a new destination field must
// be added here or it is lost on OK.
void CopyDestinations(const ARUTEDEF& from, ARUTEDEF& to) {
    to.saPrimaryDest_byNetAdr = from.saPrimaryDest_byNetAdr;
    to.saPrimaryDest_byBusAdr = from.saPrimaryDest_byBusAdr;
    to.saAlternateDest_byNetAdr = from.saAlternateDest_byNetAdr;
    to.saAlternateDest_byBusAdr = from.saAlternateDest_byBusAdr;
    to.saCopyDest_byNetAdr = from.saCopyDest_byNetAdr;
    to.saCopyDest_byBusAdr = from.saCopyDest_byBusAdr;
    to.fPrimaryChoice = from.fPrimaryChoice;
    to.fAlternateChoice = from.fAlternateChoice;
    to.fCopyChoice = from.fCopyChoice;
    to.bLocalZRA = from.bLocalZRA;
    to.bAutoAcce = from.bAutoAcce;
    to.fStatus0 = from.fStatus0;
    to.fStatus1 = from.fStatus1;
    to.fStatus2 = from.fStatus2;
    to.fStatus3 = from.fStatus3;
    std::memcpy(to.szRoutingActionSC, from.szRoutingActionSC, sizeof to.szRoutingActionSC);
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + kRowBlock, reinterpret_cast<const uint8_t*>(&from) + kRowBlock,
                kRowBlockLen);
}

// An empty field gives 0, which Ok reads as "not filled in". The cast keeps the low eight bits, so
// 300 would become 44; the range is checked while typing, not here.
uint8_t Number(HWND dlg, int id) { return static_cast<uint8_t>(std::atoi(ItemText(dlg, id, 4).c_str())); }

// Makes the four separate members reachable by index, n from 0 to 3 without a check. The pointer
// goes into r itself, so writing through it changes the row.
char* Phone(ARUTEDEF& r, int n) {
    char* p[4] = {r.u_sms_zPhoneNo1, r.u_sms_zPhoneNo2, r.u_sms_zPhoneNo3, r.u_sms_zPhoneNo4};
    return p[n];
}
// Same scheme as Phone, but these member names count from 0 while the phone names count from 1; n
// is zero-based for both.
char* Mail(ARUTEDEF& r, int n) {
    char* p[4] = {r.u_sms_zEmailID0, r.u_sms_zEmailID1, r.u_sms_zEmailID2, r.u_sms_zEmailID3};
    return p[n];
}

void ReadDestinationFields(HWND dlg, ARUTEDEF& r) {
    r.saPrimaryDest_byNetAdr = Number(dlg, IDC_PRIMARY_NET);
    r.saPrimaryDest_byBusAdr = Number(dlg, IDC_PRIMARY_NODE);
    r.saAlternateDest_byNetAdr = Number(dlg, IDC_ALTERNATE_NET);
    r.saAlternateDest_byBusAdr = Number(dlg, IDC_ALTERNATE_NODE);
    r.saCopyDest_byNetAdr = Number(dlg, IDC_COPY_NET);
    r.saCopyDest_byBusAdr = Number(dlg, IDC_COPY_NODE);
    // Without a selection CB_GETCURSEL answers -1, and the mask turns that into 3. The three
    // entries give 0 to 2, so 3 stands for "none chosen".
    auto kind = [&](int id) { return static_cast<unsigned>(SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0)) & 3u; };
    r.fPrimaryChoice = kind(IDC_PRIMARY_KIND);
    r.fAlternateChoice = kind(IDC_ALTERNATE_KIND);
    r.fCopyChoice = kind(IDC_COPY_KIND);
    r.bLocalZRA = IsDlgButtonChecked(dlg, IDC_LOCALZRA) == BST_CHECKED;
    r.bAutoAcce = IsDlgButtonChecked(dlg, IDC_AUTOACCEPT) == BST_CHECKED;
    // Relies on the sixteen state boxes having consecutive ids from IDC_STATE0. The result is a
    // text of sixteen '0' or '1' characters plus the terminator in position 16.
    for (int i = 0; i < 16; ++i) r.szRoutingActionSC[i] = IsDlgButtonChecked(dlg, IDC_STATE0 + i) == BST_CHECKED ? '1' : '0';
    r.szRoutingActionSC[16] = 0;
    // The first four states are kept twice, as flags and as characters. The flags are taken from
    // the finished text so that both agree; ShowStateBoxes reads the flags for these four.
    r.fStatus0 = r.szRoutingActionSC[0] == '1';
    r.fStatus1 = r.szRoutingActionSC[1] == '1';
    r.fStatus2 = r.szRoutingActionSC[2] == '1';
    r.fStatus3 = r.szRoutingActionSC[3] == '1';
    for (int n = 0; n < 4; ++n) {
        // Clearing the whole field first removes the tail of a longer old number. At most 30
        // characters are then copied into 31 bytes, so the last zero stays as terminator; the
        // e-mail ids do the same with 62 in 63.
        std::memset(Phone(r, n), 0, 31);
        const std::string p = ItemText(dlg, IDC_PHONE1 + n, 30);
        std::memcpy(Phone(r, n), p.c_str(), p.size());
        std::memset(Mail(r, n), 0, 63);
        const std::string m = ItemText(dlg, IDC_EMAIL1 + n, 62);
        std::memcpy(Mail(r, n), m.c_str(), m.size());
    }
    r.u_sms_byInterval = 0;
    r.u_sms_byRetries = 0;
    // Only entry 1 counts as 1; entry 0 and "no selection" both give 0. The boxes are disabled by
    // Init but still answer with the entry it selected.
    auto copyRole = [&](int id) { return SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0) == 1 ? 1u : 0u; };
    r.u_sms_Options2 = copyRole(IDC_ROLE2);
    r.u_sms_Options3 = copyRole(IDC_ROLE2 + 1);
    r.u_sms_Options4 = copyRole(IDC_ROLE2 + 2);
    r.u_sms_Options5 = IsDlgButtonChecked(dlg, IDC_CUSTOMTEXT) == BST_CHECKED;
}

// Expects fixed positions: three characters of net, one separator, then the node. "001:017" gives
// net 1 and node 17, and seven characters are all the buffer holds beside its terminator. Without
// the key the address is 255:124.
void OwnAddress(uint8_t& net, uint8_t& node) {
    char a[8] = {};
    GetPrivateProfileString("PC", "PCSysAdr", "255:124", a, sizeof a, GetINIFullPath("MLNK.INI"));
    net = static_cast<uint8_t>(std::atoi(std::string(a, strnlen(a, 3)).c_str()));
    node = static_cast<uint8_t>(std::strlen(a) > 4 ? std::atoi(a + 4) : 0);
}

// The focus moves after the message box has closed, so the user lands in the field to correct. A
// focus of 0 leaves it where it is.
void Refuse(HWND dlg, int text, int focus) {
    MessageBox(nullptr, Txt(text).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
    if (focus) SetFocus(GetDlgItem(dlg, focus));
}

void ClearAndFocus(HWND dlg, int id) {
    SetDlgItemText(dlg, id, "");
    SetFocus(GetDlgItem(dlg, id));
}

// Each refusal returns with the dialog still open and WorkingRow untouched. What a refused attempt
// leaves in g_copy does no harm to the next one, which reads the fields again. The order of the
// checks decides which message the user sees when several things are wrong.
void Ok(HWND dlg) {
    ARUTEDEF& r = g_copy;
    // Longer ids than the row holds are seen before the fields are cut.
    for (int n = 0; n < 4; ++n)
        if (ItemText(dlg, IDC_EMAIL1 + n, 100).size() > 62) {
            // The field accepts 100 characters but the row holds 62, so an id of 63 is reported
            // and emptied here instead of being shortened silently.
            MessageBox(nullptr, Txt(538).c_str(), Txt(539).c_str(), MB_OK | MB_ICONERROR);
            ClearAndFocus(dlg, IDC_EMAIL1 + n);
            return;
        }
    ReadDestinationFields(dlg, r);
    // A focus alone refuses nothing: it takes effect only together with fault or when no
    // destination was found. The checks below can therefore note a likely field early and let a
    // later phone, e-mail or station make the row acceptable.
    int message = 510, focus = 0;
    bool fault = false, hasDest = r.bLocalZRA == 1 || r.bAutoAcce == 1;
    bool anyState = false;
    for (int i = 0; i < 16; ++i) anyState |= r.szRoutingActionSC[i] == '1';
    // A row without a chosen state is refused before its phones and stations are looked at.
    if (!anyState) {
        message = 507;
        focus = IDC_STATE0 + 1;
        fault = true;
    } else {
        bool phone = false;
        for (int n = 0; n < 4; ++n) phone |= Phone(r, n)[0] != 0;
        if (phone) hasDest = true;
        // Counting down leaves the lowest empty phone as focus. Without a destination so far all
        // four are empty, so this ends at IDC_PHONE1, and the station checks may still replace it.
        if (!hasDest)
            for (int n = 3; n >= 0; --n)
                if (!Phone(r, n)[0]) focus = IDC_PHONE1 + n;
        // Phones must start in the first field: a number only in phone 3 is refused with the focus
        // on phone 1. Phones 1 and 3 without 2 pass.
        if (!Phone(r, 0)[0] && phone) {
            message = 511;
            focus = IDC_PHONE1;
            fault = true;
        }
    }
    if (!fault) {
        for (int n = 0; n < 4; ++n) {
            if (!Mail(r, n)[0]) continue;
            hasDest = true;
            // CheckEmailCharacters has already shown its own message, so only the field is
            // emptied. The loop stops at the first bad id; the others keep their text.
            if (CheckEmailCharacters(Mail(r, n))) {
                ClearAndFocus(dlg, IDC_EMAIL1 + n);
                return;
            }
        }
        // Stations.
        bool ownCheck = false;
        // A net without a node is an incomplete station. Copy, alternate and primary are tested in
        // that order, each overwriting the focus, so the primary station wins.
        if (r.saCopyDest_byBusAdr == 0 && r.saCopyDest_byNetAdr) focus = IDC_COPY_NODE;
        if (r.saAlternateDest_byBusAdr == 0 && r.saAlternateDest_byNetAdr) focus = IDC_ALTERNATE_NODE;
        if (r.saPrimaryDest_byBusAdr == 0 &&
            (r.saAlternateDest_byNetAdr || r.saAlternateDest_byBusAdr || r.saCopyDest_byNetAdr)) {
            message = 511;
            focus = IDC_PRIMARY_NODE;
        } else if (r.saPrimaryDest_byBusAdr == 0 && r.saPrimaryDest_byNetAdr) {
            focus = IDC_PRIMARY_NODE;
        } else if (r.saPrimaryDest_byBusAdr == 0 && r.saPrimaryDest_byNetAdr == 0) {
            focus = IDC_PRIMARY_NET;
        } else {
            // Reached only when the primary node is not 0; the net may be 0. Such a station counts
            // as a destination by itself and starts the comparison with this PC's address.
            hasDest = true;
            ownCheck = true;
        }
        if (ownCheck) {
            uint8_t net = 0, node = 0;
            OwnAddress(net, node);
            // Net and node must both match. With an own address of 001:017, an alternate station
            // 001:017 gives message 512 and the focus on the alternate net; if several match, the
            // primary comes before the alternate and the alternate before the copy.
            auto own = [&](uint8_t a, uint8_t b) { return a == net && b == node; };
            const bool p = own(r.saPrimaryDest_byNetAdr, r.saPrimaryDest_byBusAdr);
            const bool a = own(r.saAlternateDest_byNetAdr, r.saAlternateDest_byBusAdr);
            const bool c = own(r.saCopyDest_byNetAdr, r.saCopyDest_byBusAdr);
            if (p || a || c) {
                message = 512;
                focus = p ? IDC_PRIMARY_NET : a ? IDC_ALTERNATE_NET : IDC_COPY_NET;
                fault = true;
            }
        }
    }
    // Like the phones, e-mail ids must start in the first field. This runs even when a fault is
    // already noted, so its message comes before that one.
    if (!r.u_sms_zEmailID0[0] && (r.u_sms_zEmailID1[0] || r.u_sms_zEmailID2[0] || r.u_sms_zEmailID3[0])) {
        Refuse(dlg, 511, IDC_EMAIL1);
        return;
    }
    if (focus && (fault || !hasDest)) {
        Refuse(dlg, message, focus);
        return;
    }
    if (!hasDest) {
        Refuse(dlg, 510, IDC_PRIMARY_NET);
        return;
    }
    // Needed beside the form check, which accepts an id such as "@a.b" because it looks only at
    // the @ and what follows. Empty ids start with 0 and pass.
    for (int n = 0; n < 4; ++n)
        if (Mail(r, n)[0] == '.' || Mail(r, n)[0] == '@') {
            MessageBox(GetDlgItem(dlg, IDOK), Txt(540).c_str(), Txt(541).c_str(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    // The one place where the dialog changes the editor's row. The row and the flag are both set
    // before EndDialog lets the caller go on.
    CopyDestinations(r, WorkingRow());
    RowAccepted() = true;
    EndDialog(dlg, IDOK);
}

void Init(HWND dlg) {
    DialogTexts(IDD_DESTINATION, dlg);
    CenterWindow(dlg);
    const int morvane = static_cast<int>(GetPrivateProfileInt("SystemInfo", "MorvaneOnly", 0, TeskIniFile()));
    for (int n = 0; n < 4; ++n) {
        SendDlgItemMessage(dlg, IDC_PHONE1 + n, EM_LIMITTEXT, 30, 0);
        // Wider than the 62 characters of the row on purpose, so that Ok can see an id that is too
        // long and report it.
        SendDlgItemMessage(dlg, IDC_EMAIL1 + n, EM_LIMITTEXT, 100, 0);
    }
    const ARUTEDEF& w = WorkingRow();
    // The name is read with a bound of 17 characters, so it need not be terminated within them.
    SetDlgItemText(dlg, IDC_HEADING,
                   (Txt(Rs().mode == 4 ? 415 : 414) + " - " + std::string(w.szARouteName, strnlen(w.szARouteName, 17)))
                       .c_str());
    // Clears what an earlier use of the dialog left, including the fields CopyDestinations does
    // not carry.
    g_copy = ARUTEDEF{};
    CopyDestinations(w, g_copy);
    const int kinds[3] = {IDC_PRIMARY_KIND, IDC_ALTERNATE_KIND, IDC_COPY_KIND};
    const unsigned sel[3] = {g_copy.fPrimaryChoice, g_copy.fAlternateChoice, g_copy.fCopyChoice};
    for (int k = 0; k < 3; ++k) {
        // The entries must be in the list before one can be selected. A stored 3 lies past the
        // last entry and clears the selection, which is read back as 3 again.
        for (int t = 420; t <= 422; ++t)
            SendDlgItemMessage(dlg, kinds[k], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Txt(t).c_str()));
        SendDlgItemMessage(dlg, kinds[k], CB_SETCURSEL, sel[k], 0);
        // The kind of station can be changed only when MorvaneOnly is set; a disabled box still
        // returns its selection, so the stored kind survives OK.
        EnableWindow(GetDlgItem(dlg, kinds[k]), morvane != 0);
    }
    const uint8_t st[3][2] = {{g_copy.saPrimaryDest_byNetAdr, g_copy.saPrimaryDest_byBusAdr},
                              {g_copy.saAlternateDest_byNetAdr, g_copy.saAlternateDest_byBusAdr},
                              {g_copy.saCopyDest_byNetAdr, g_copy.saCopyDest_byBusAdr}};
    const int ids[3][2] = {{IDC_PRIMARY_NET, IDC_PRIMARY_NODE},
                           {IDC_ALTERNATE_NET, IDC_ALTERNATE_NODE},
                           {IDC_COPY_NET, IDC_COPY_NODE}};
    for (int i = 0; i < 3; ++i)
        if (st[i][0] || st[i][1]) {
            // Reached only when net or node is set, so an unused station shows empty fields
            // instead of zeros. Net 5 and node 17 appear as "005" and "017".
            char t[8];
            std::snprintf(t, sizeof t, "%03d", st[i][0]);
            SetDlgItemText(dlg, ids[i][0], t);
            std::snprintf(t, sizeof t, "%03d", st[i][1]);
            SetDlgItemText(dlg, ids[i][1], t);
        }
    CheckDlgButton(dlg, IDC_LOCALZRA, g_copy.bLocalZRA ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_AUTOACCEPT, g_copy.bAutoAcce ? BST_CHECKED : BST_UNCHECKED);
    ShowStateBoxes(dlg, g_copy);
    for (int n = 0; n < 4; ++n) {
        SetDlgItemText(dlg, IDC_PHONE1 + n, std::string(Phone(g_copy, n), strnlen(Phone(g_copy, n), 31)).c_str());
        SetDlgItemText(dlg, IDC_EMAIL1 + n, std::string(Mail(g_copy, n), strnlen(Mail(g_copy, n), 63)).c_str());
    }
    // Each role box gets two entries, has the second one selected and is locked, so copyRole finds
    // 1 in all three on OK.
    for (int k = 0; k < 3; ++k) {
        for (int t : {495, 496})
            SendDlgItemMessage(dlg, IDC_ROLE2 + k, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Txt(t).c_str()));
        EnableWindow(GetDlgItem(dlg, IDC_ROLE2 + k), FALSE);
        SendDlgItemMessage(dlg, IDC_ROLE2 + k, CB_SETCURSEL, 1, 0);
    }
    CheckDlgButton(dlg, IDC_CUSTOMTEXT, g_copy.u_sms_Options5 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dlg, IDC_SMTP_CLEAR), !Rs().readOnly);
    // Reset on opening, so that Cancel, which only ends the dialog, leaves the row marked as not
    // accepted.
    RowAccepted() = false;
}

}  // namespace

int CheckEmailForm(const char* id) {
    auto refuse = [](int text) {
        MessageBox(nullptr, Txt(text).c_str(), Txt(537).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return 1;
    };
    const char* at = std::strchr(id, '@');
    if (!at) return refuse(546);
    if (std::strchr(at + 1, '@')) return refuse(543);
    const char* dot = std::strchr(at + 1, '.');
    // Something must follow the first dot after the @, so "a@b." is refused.
    if (!dot || dot[1] == 0) return refuse(544);
    return 0;
}

int CheckEmailCharacters(const char* id) {
    char special[101] = {};
    GetPrivateProfileString("ALARMS", "EmailSpecialCharacters", "", special, sizeof special,
                            GetINIFullPath("DATABASE.INI"));
    int refused = 0;
    for (const char* c = special; *c && !refused; ++c)
        if (*c != '|' && std::strchr(id, *c)) {
            MessageBox(nullptr, (Txt(542) + special).c_str(), Txt(537).c_str(),
                       MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
            refused = 1;
        }
    // Runs even after a refused character, so one id can bring up two messages.
    if (CheckEmailForm(id)) refused = 1;
    return refused;
}

extern "C" INT_PTR CALLBACK ALROUTE002DestinationProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: Init(dlg); return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_PRIMARY_NET:
        case IDC_ALTERNATE_NET:
        case IDC_COPY_NET:
            // EN_UPDATE arrives before the field is redrawn, so input is checked as it is typed. A
            // net may be 0 to 255, a node 1 to 125.
            if (code == EN_UPDATE) CheckDigits(dlg, id, 0, 255, 4);
            return 0;
        case IDC_PRIMARY_NODE:
        case IDC_ALTERNATE_NODE:
        case IDC_COPY_NODE:
            if (code == EN_UPDATE) CheckDigits(dlg, id, 1, 125, 4);
            return 0;
        case IDOK: Ok(dlg); return 0;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return 0;
        case IDC_SMTP_SETUP:
            DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_SMTP), dlg, ALROUTE002smtpProc, 0);
            return 0;
        case IDC_SMTP_CLEAR:
            // Init disables the button as well; this test keeps the settings unchanged even if the
            // command arrives some other way.
            if (Rs().readOnly) return 0;
            // Each key is set to "0" and stays in the section; it is not removed.
            for (const char* key : {"IPADDRESS", "PORT", "Username", "password", "Type", "Comm", "CONNTYPE"})
                WritePrivateProfileString("SMTP", key, "0", TeskIniFile());
            return 0;
        default: return 0;
        }
    }
    default: return 0;
    }
}
