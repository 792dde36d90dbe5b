// The advanced dialog: time-outs, alarm, remote communication, database,
// screen saver and log collection, with the stop of automatic collection;
// and the warning that the hard-disk cache must be agreed to.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "CommonHelpers.h"
#include "SetupDialogs.h"
#include "ZRWindowServices.h"

using namespace setupdlg;

namespace {

// The configuration stores the position in this list, not the figure shown, so inserting or
// reordering entries changes what saved settings mean. The same holds for kRemote and kPassword.
constexpr const char* kTorlink[] = {"20", "35", "55", "75"};
constexpr const char* kRemote[] = {"2", "5", "10", "15", "20"};
constexpr const char* kPassword[] = {"5", "15", "30", "60", "120"};
// Unlike the lists above, the figure itself is stored, times 60: choosing "30" saves Time as 1800.
constexpr const char* kSaver[] = {"10", "30", "60", "120", "240"};

// Each entry gives the control, the lowest and the highest value; true lets the field stay empty
// at OK. The same entries serve the check while typing.
constexpr FieldLimit kCollectHour{5007, 0, 23}, kCollectMinute{5008, 0, 59}, kTrigDelay{5011, 0, 60, true},
    kRetries{5014, 0, 10, true}, kKeep{5022, 1, 9999};

// Changes noted since the dialog was opened. They reach SetupState only through AdvancedOk.
bool g_changed = false, g_needRestart = false;

// Empties the list first, because the defaults button fills the same lists again and the entries
// would otherwise appear twice.
template <size_t N>
void Fill(HWND d, int id, const char* const (&values)[N], int selected) {
    SendDlgItemMessage(d, id, CB_RESETCONTENT, 0, 0);
    for (const char* v : values) ComboAdd(d, id, v);
    SendDlgItemMessage(d, id, CB_SETCURSEL, selected, 0);
}

void SetTwoDigits(HWND d, int id, int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    SetDlgItemText(d, id, text);
}

// Writes only to the controls, so it can show the working settings or the defaults without
// altering either. AdvancedSave reads the controls back and must use the same encodings.
void AdvancedFill(HWND d, const SetupConfig& c) {
    Fill(d, 200, kTorlink, c.TORLINKTimeOut);
    Fill(d, 201, kRemote, c.RemoteTimeOut);
    Fill(d, 202, kPassword, c.PasswordTimeOut);
    // A Time that matches no entry selects the first one; 3600 / 60 = 60 selects position 2.
    int saver = 0;
    for (int i = 0; i < 5; ++i)
        if (std::to_string(c.Time / 60) == kSaver[i]) saver = i;
    Fill(d, 232, kSaver, saver);
    Check(d, 5031, c.HarddiskCache);
    Check(d, 5032, c.HideAlarmPopUpWindow);
    Check(d, 220, c.DisplayPhoneNo);
    Check(d, 233, c.UsePassword);
    Check(d, 5012, c.NotActiv);
    Check(d, 5013, c.DropLine);
    Check(d, 5026, c.RealTimeBackup);
    // Any word other than ALL, compared without regard to case, shows as 230, and saving then
    // writes LOGOFF.
    const bool all = strcasecmp(c.Aktiv, "ALL") == 0;
    Check(d, 231, all);
    Check(d, 230, !all);
    SetTwoDigits(d, 5007, c.CollectHour);
    SetTwoDigits(d, 5008, c.CollectMinute);
    SetNumber(d, 5011, c.TrigDelay);
    SetNumber(d, 5014, c.MaxRetries);
    SendDlgItemMessage(d, 5017, CB_RESETCONTENT, 0, 0);
    // Seven texts, so CollectDay runs from 0 for text 90 to 6 for text 96.
    for (int t = 90; t <= 96; ++t) ComboAdd(d, 5017, SetupText(t));
    SendDlgItemMessage(d, 5017, CB_SETCURSEL, c.CollectDay, 0);
    Check(d, 5016, c.WeeklyCollect);
    Enable(d, 5017, c.WeeklyCollect != 0);
    SendDlgItemMessage(d, 5025, CB_RESETCONTENT, 0, 0);
    // The hours run downwards, so position and hour add up to 23: DeleteTime 5 selects position
    // 18, and AdvancedSave gets 23 - 18 = 5 back.
    for (int h = 23; h >= 0; --h) ComboAdd(d, 5025, std::to_string(h));
    SendDlgItemMessage(d, 5025, CB_SETCURSEL, 23 - c.DeleteTime, 0);
    Check(d, 5020, c.SelClrZRAPer);
    Check(d, 5021, !c.SelClrZRAPer);
    Enable(d, 5022, c.SelClrZRAPer == 0);
    SetNumber(d, 5022, c.ZRMKeepTime);
}

// Stores the numbers as they stand in the fields, so the range check must have passed before this
// is called.
void AdvancedSave(HWND d) {
    SetupConfig& w = Setup().work;
    w.TORLINKTimeOut = static_cast<int16_t>(ComboSelected(d, 200));
    w.RemoteTimeOut = static_cast<int16_t>(ComboSelected(d, 201));
    w.PasswordTimeOut = static_cast<int16_t>(ComboSelected(d, 202));
    w.HarddiskCache = Checked(d, 5031);
    w.HideAlarmPopUpWindow = static_cast<uint32_t>(Checked(d, 5032));
    w.DisplayPhoneNo = Checked(d, 220);
    std::snprintf(w.Aktiv, sizeof w.Aktiv, "%s", Checked(d, 231) ? "ALL" : "LOGOFF");
    w.Time = std::atoi(kSaver[ComboSelected(d, 232)]) * 60;
    w.UsePassword = static_cast<uint32_t>(Checked(d, 233));
    w.NotActiv = static_cast<uint32_t>(Checked(d, 5012));
    w.CollectHour = static_cast<int16_t>(Number(d, 5007));
    w.CollectMinute = static_cast<int16_t>(Number(d, 5008));
    w.DropLine = Checked(d, 5013);
    w.RealTimeBackup = Checked(d, 5026);
    const int delay = Number(d, 5011), retries = Number(d, 5014);
    // An empty or zero field passes the range check, and Number gives 0 for both; here that
    // becomes 1, as it does for the retries.
    w.TrigDelay = static_cast<int16_t>(delay ? delay : 1);
    w.MaxRetries = static_cast<int16_t>(retries ? retries : 1);
    w.WeeklyCollect = static_cast<uint32_t>(Checked(d, 5016));
    w.CollectDay = static_cast<int16_t>(ComboSelected(d, 5017));
    w.DeleteTime = static_cast<uint8_t>(23 - ComboSelected(d, 5025));
    w.SelClrZRAPer = static_cast<uint8_t>(Checked(d, 5020));
    // With 5020 checked the field is disabled and the range check skips it, so its text is not
    // read and the earlier keep time stays.
    if (w.SelClrZRAPer == 0) w.ZRMKeepTime = static_cast<uint16_t>(Number(d, 5022));
}

// The check comes before any write: a refused value leaves the settings and flags alone and the
// dialog open. The flags are only ever raised here, so an earlier change noted in SetupState is
// not lost.
void AdvancedOk(HWND d) {
    SetupState& s = Setup();
    if (RefuseOutOfRange(d, {kCollectHour, kCollectMinute, kTrigDelay, kRetries, kKeep})) return;
    if (g_changed) s.setupChanged = true;
    if (g_needRestart) s.restartNeeded = true;
    AdvancedSave(d);
    EndDialog(d, 1);
}

// A later change without restart does not take back a restart that an earlier one asked for.
void Changed(bool restart) {
    g_changed = true;
    if (restart) g_needRestart = true;
}

}  // namespace

INT_PTR CALLBACK wsAdvancedDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    SetupState& s = Setup();
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            InitDialogWindow(s.instance, d, IDD_ADVANCED, 0);
            // Two characters cover the limits up to 60; the keep time goes up to 9999 and gets
            // four.
            for (int id : {5007, 5008, 5011, 5014}) SendDlgItemMessage(d, id, EM_LIMITTEXT, 2, 0);
            SendDlgItemMessage(d, 5022, EM_LIMITTEXT, 4, 0);
            AdvancedFill(d, s.work);
            // Cleared after the filling, so that notices raised by setting the controls do not
            // count as changes by the user.
            g_changed = g_needRestart = false;
            StopButtonsRefresh(d);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            switch (id) {
                case 200:
                case 201:
                    // The two time-outs 200 and 201 count as a change but do not ask for a
                    // restart, unlike the lists below.
                    if (code == CBN_SELCHANGE) Changed(false);
                    return TRUE;
                case 202:
                case 232:
                case 5017:
                    if (code == CBN_SELCHANGE) Changed(true);
                    return TRUE;
                case 220:
                case 230:
                case 231:
                case 233:
                case 5032:
                    if (code == BN_CLICKED) Changed(true);
                    return TRUE;
                case 5016:
                    if (code == BN_CLICKED) {
                        // The day can be chosen only while weekly collection is checked, as in
                        // AdvancedFill.
                        Enable(d, 5017, Checked(d, 5016));
                        Changed(true);
                    }
                    return TRUE;
                case 5007:
                case 5008:
                case 5011:
                case 5014:
                case 5022:
                    // EN_UPDATE also comes when the program sets the text. While the dialog is
                    // still hidden during its start, that must not trigger a check.
                    if (code == EN_UPDATE && IsWindowVisible(d)) {
                        for (const FieldLimit& l : {kCollectHour, kCollectMinute, kTrigDelay, kRetries, kKeep})
                            if (l.id == id) DigitsCheck(d, id, id == 5022 ? 5 : 3, l.id == 5011 || l.id == 5014 ? 1 : l.minimum, l.maximum);
                        Changed(true);
                    }
                    return TRUE;
                case 5020:
                    if (code == BN_CLICKED)
                        MessageBox(d, SetupText(105).c_str(), SetupText(109).c_str(), MB_OK);
                    // The message belongs to 5020 alone; the enabling of the keep time is shared
                    // with 5021, since the state of 5020 decides for both.
                    [[fallthrough]];
                case 5021:
                    if (code == BN_CLICKED) {
                        s.work.SelClrZRAPer = static_cast<uint8_t>(Checked(d, 5020));
                        Enable(d, 5022, s.work.SelClrZRAPer == 0);
                    }
                    return TRUE;
                case 5031:
                    if (code == BN_CLICKED) {
                        s.setupChanged = true;
                        if (Checked(d, 5031)) {
                            // The warning is owned by the main window if there is one, so its
                            // modal loop would not disable this dialog; that is done by hand until
                            // the answer is there.
                            EnableWindow(d, FALSE);
                            const INT_PTR agreed = DialogBox(s.instance, MAKEINTRESOURCE(IDD_CACHE_WARNING),
                                                             s.main ? s.main : d, wsCacheWarningDlg);
                            // Any result but 1, a failed DialogBox included, takes the check mark
                            // away again.
                            Check(d, 5031, agreed == 1);
                            EnableWindow(d, TRUE);
                        }
                    }
                    return TRUE;
                case 6:
                    AdvancedFill(d, s.defaults);
                    // Selecting a list entry or setting a check box from the program sends no
                    // change notice, so the change is noted here. The working settings follow only
                    // at OK.
                    Changed(true);
                    return TRUE;
                case IDC_STOP_ZRA: StopZraCollect(d); return TRUE;
                case IDC_STOP_ZRSM: StopUnitCollect(d, 2); return TRUE;
                case IDC_STOP_ZRSC: StopUnitCollect(d, 3); return TRUE;
                case IDC_HELP_BUTTON: ShowHelp(d, "ZRMADV"); return TRUE;
                case IDOK: AdvancedOk(d); return TRUE;
                case IDCANCEL: CancelOrAsk(d, g_changed, 190, [d] { AdvancedOk(d); }); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

// Ends with 1 for agreement and 0 for refusal; the caller keeps the cache setting only on 1.
INT_PTR CALLBACK wsCacheWarningDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            InitDialogWindow(Setup().instance, d, IDD_CACHE_WARNING, 0);
            // Raises the window above the others without moving, resizing or activating it.
            SetWindowPos(d, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndDialog(d, 1);
            if (LOWORD(wParam) == IDCANCEL) EndDialog(d, 0);
            return TRUE;
        default: return FALSE;
    }
}
