// The router dialog: which channel, phone number or address and initiate
// string reach which range of networks. The list's lines carry the channel
// they were made for, so that a line reads back with the channel it was
// written with whatever names the channels share.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "SetupDialogs.h"
#include "ZRWindowServices.h"

using namespace setupdlg;

namespace {

// Shared by all handlers of the dialog and reset by RouterOpen, because it outlives the window.
// changed decides whether OK marks the setup as changed, editMode whether leaving a field rewrites
// the selected line, and guard makes wsRouterDlg ignore field messages while the code itself is at
// work.
struct RouterState {
    bool changed = false;
    bool editMode = false;
    bool guard = false;
};
RouterState r;

// Strips spaces only, not tabs; a text of nothing but spaces gives an empty string.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool WithInitiate(int channel) { return channel == 2 || channel == 3 || channel >= 20; }

// The channel of a line name, searched from `from` on; -1 when none.
int ChannelOfName(const std::string& text, int from) {
    // Only the start of the text has to match, so padding or a closing bracket after the name does
    // no harm. The lowest channel from the starting point wins, which is why a name shared by
    // several channels needs the known channel as its start.
    for (int c = from; c < kChannels; ++c) {
        const char* name = LineName(c);
        if (text.compare(0, std::strlen(name), name) == 0) return c;
    }
    return -1;
}

// Number 0 also accepts a slot without a name; for other numbers a nameless slot counts as not
// found. The pointer goes into the working record.
const InitiateString* SlotOfNumber(int number) {
    for (const InitiateString& s : Setup().work.InitiateBlock)
        if (s.Number == number && (s.Name[0] || number == 0)) return &s;
    return nullptr;
}

// The flag and the text of control 5005 change together here; setting r.editMode alone would leave
// the wrong text on screen.
void Mode(HWND d, bool edit) {
    r.editMode = edit;
    SetDlgItemText(d, 5005, SetupText(edit ? 51 : 50).c_str());
}

// Has to run after lines are added, removed or selected: control 5 needs a selection, and control
// 7 is shut off from 254 lines on.
void RouterButtons(HWND d) {
    Enable(d, 5, ListSelected(d, 214) >= 0);
    Enable(d, 7, SendDlgItemMessage(d, 214, LB_GETCOUNT, 0, 0) < 254);
}

// Adds a line to the list with the channel it was made for (0: none known).
int AddLine(HWND d, const RouterLine& line, int knownChannel) {
    const InitiateString* slot = WithInitiate(line.Channel) ? SlotOfNumber(line.Initiate) : nullptr;
    const int i = ListAdd(d, 214, RouterListLine(line, slot ? slot->Name : "", slot ? slot->Text : ""));
    // The channel is stored one higher, so that 0, the list box's own default, means nothing was
    // stored: channel 30 is kept as 31, and LineAt takes the 1 off again.
    SendDlgItemMessage(d, 214, LB_SETITEMDATA, i, knownChannel + 1);
    return i;
}

// A list line back into a router line: the channel it carries when its name
// still shows that channel.
RouterLine LineAt(HWND d, int i, std::string* initiateName = nullptr) {
    const std::string text = ListLine(d, 214, i);
    RouterLine line = RouterParseLine(text, Setup().routerStyle, initiateName);
    const int known = static_cast<int>(SendDlgItemMessage(d, 214, LB_GETITEMDATA, i, 0)) - 1;
    // Column 42 is where RouterListLine puts the name. The size check comes first because substr
    // throws when it starts past the end. Searching from the known channel returns it at once if
    // its name still fits; otherwise the parsed channel stays.
    if (known > 0 && text.size() > 42 && ChannelOfName(text.substr(42), known) == known) line.Channel = static_cast<int16_t>(known);
    return line;
}

// An empty name finds the first nameless slot, the counterpart of SlotOfNumber accepting number 0.
// A name that no slot has gives 0.
int InitiateOfName(const std::string& name) {
    for (const InitiateString& s : Setup().work.InitiateBlock)
        if (name.empty() ? !s.Name[0] : name == s.Name) return s.Number;
    return 0;
}

// The fields as a router line; false when the initiate name is no slot's.
bool RouterReadFields(HWND d, RouterLine& line) {
    // Starts from a blank line, so nothing from the caller's earlier content survives. The fields
    // read before the name are filled in even when the result is false.
    line = RouterLine{};
    line.From = NetworkFrom(Number(d, 210));
    line.To = NetworkTo(Number(d, 211));
    std::string phone = Text(d, 212).substr(0, 30);
    // toupper is undefined for negative values, and char may be signed, so letters beyond ASCII go
    // through unsigned char first.
    for (char& ch : phone) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::snprintf(line.Phone, sizeof line.Phone, "%s", phone.c_str());
    // A name that matches no channel gives -1, which is stored as channel 0. For a shared name
    // this is the lowest channel; RouterChangeLine corrects it afterwards.
    line.Channel = static_cast<int16_t>(std::max(0, ChannelOfName(Text(d, 215), 0)));
    const std::string name = Text(d, 213);
    // The name must belong to a named slot for every channel, including those for which
    // RouterInitiateEnable disables the field.
    for (InitiateString& s : Setup().work.InitiateBlock)
        if (s.Name[0] && name == s.Name) {
            // Marks the slot in the working record itself, before the caller has checked the
            // network range.
            s.Flags |= 1;
            line.Initiate = s.Number;
            return true;
        }
    return false;
}

// On channels 3 to 8 and 30 to 39 field 212 holds an IP address and has to pass the check; on
// others it is accepted as typed. The normalized address is put in the field first, so it stays
// there even when the check fails.
bool RouterCheckPhone(HWND d) {
    const int c = ChannelOfName(Text(d, 215), 0);
    if (!((c >= 3 && c <= 8) || (c >= 30 && c <= 39))) return true;
    std::string text = NormalizeIPAddress(Text(d, 212));
    SetDlgItemText(d, 212, text.c_str());
    if (!ValidateIPAddress(d, 212, text)) return false;
    SetDlgItemText(d, 212, text.c_str());
    return true;
}

// A line must cover whole networks and share none with the list. Network 5 alone is From 641 (5 *
// 128 + 1) and To 765 (5 * 128 + 125). A line being edited has to be out of the list before the
// call, or it would collide with itself.
bool RouterCheckRange(HWND d, const RouterLine& line) {
    const int f = line.From / 128, t = line.To / 128;
    if (line.From % 128 != 1 || line.To % 128 != 125 || t < f || f < 0 || t > 255) return false;
    const int n = static_cast<int>(SendDlgItemMessage(d, 214, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // Only the network numbers matter here, so the style passed to the parser makes no
        // difference.
        const RouterLine o = RouterParseLine(ListLine(d, 214, i), false);
        const int a = o.From / 128, b = o.To / 128;
        // The three cases are: the new start lies in an old range, the new end does, or the new
        // range encloses the old one. Against 010-020, 015-025 fails the first, 005-012 the second
        // and 005-030 the third, while 021-030 passes.
        if ((a <= f && f <= b) || (a <= t && t <= b) || (f <= a && b <= t)) return false;
    }
    return true;
}

// The channel the fields' line is made for: the old line's when the chosen
// name is still its name.
int KnownChannel(HWND d, int oldChannel) {
    return oldChannel > 0 && ChannelOfName(Text(d, 215), oldChannel) == oldChannel ? oldChannel : 0;
}

void RouterInitiateEnable(HWND d) {
    const int c = ChannelOfName(Text(d, 215), 0);
    Enable(d, 213, c == 2 || c == 3 || (c >= 20 && c <= 39) || (c >= 50 && c <= 59));
}

// Searches from the top for a line starting with a space and three digits, " 007" for network 7,
// as RouterListLine writes it. Ranges do not overlap, so a start number is enough. Selecting this
// way sends no LBN_SELCHANGE, so RouterShowLine does not run.
void SelectFrom(HWND d, int fromNet) {
    char start[8];
    std::snprintf(start, sizeof start, " %03d", fromNet);
    SendDlgItemMessage(d, 214, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(start));
}

// Copies the selected line into the fields and switches to edit mode, after which leaving a field
// writes the line back through RouterChangeLine.
void RouterShowLine(HWND d) {
    const int i = ListSelected(d, 214);
    if (i < 0) {
        Mode(d, false);
        return;
    }
    Mode(d, true);
    std::string name;
    const RouterLine line = LineAt(d, i, &name);
    char net[8];
    // Filling the fields sends the same update messages as typing; the guard keeps wsRouterDlg
    // from treating them as input.
    r.guard = true;
    std::snprintf(net, sizeof net, "%03u", static_cast<unsigned>(line.From / 128));
    SetDlgItemText(d, 210, net);
    std::snprintf(net, sizeof net, "%03u", static_cast<unsigned>(line.To / 128));
    SetDlgItemText(d, 211, net);
    SetDlgItemText(d, 212, line.Phone);
    SendDlgItemMessage(d, 215, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(LineName(line.Channel)));
    SendDlgItemMessage(d, 213, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    r.guard = false;
    RouterInitiateEnable(d);
    RouterButtons(d);
}

// Replaces the selected line by the fields' content. It runs when a field loses the focus in edit
// mode, and its checks can open a message box that moves the focus again, so the guard stays up
// for the whole call and each way out must lower it.
void RouterChangeLine(HWND d) {
    const int s = ListSelected(d, 214);
    if (s < 0) return;
    r.guard = true;
    const RouterLine old = LineAt(d, s);
    const int oldKnown = static_cast<int>(SendDlgItemMessage(d, 214, LB_GETITEMDATA, s, 0)) - 1;
    RouterLine line;
    if (!RouterCheckPhone(d)) {
        r.guard = false;
        return;
    }
    if (!RouterReadFields(d, line)) {
        SetupMessageParts(d, "", MB_OK | MB_ICONEXCLAMATION, 179);
        r.guard = false;
        return;
    }
    // The old line leaves the list before the range check, which would otherwise find the new
    // range overlapping it. Everything needed from the old line has been read above.
    SendDlgItemMessage(d, 214, LB_DELETESTRING, s, 0);
    if (RouterCheckRange(d, line)) {
        r.changed = true;
        // RouterReadFields took the lowest channel with the chosen name. If that name still fits
        // the old line's channel, that channel is put back; otherwise known is 0 and the new
        // choice stands.
        const int known = KnownChannel(d, old.Channel);
        if (known) line.Channel = static_cast<int16_t>(known);
        AddLine(d, line, known);
    } else {
        AddLine(d, old, oldKnown);
        SetupMessageParts(d, "", MB_OK | MB_ICONEXCLAMATION, 179);
    }
    SendDlgItemMessage(d, 214, LB_SETCURSEL, s, 0);
    r.guard = false;
}

// In edit mode the first press only leaves that mode, since the selected line was already
// rewritten when its field lost the focus. The next press adds the fields as a new line.
void RouterUpdate(HWND d) {
    if (r.editMode) {
        Mode(d, false);
        return;
    }
    if (!RouterCheckPhone(d)) return;
    RouterLine line;
    if (RouterReadFields(d, line) && RouterCheckRange(d, line)) {
        r.changed = true;
        AddLine(d, line, 0);
        RouterButtons(d);
        SelectFrom(d, line.From / 128);
    } else {
        SetupMessageParts(d, "", MB_OK | MB_ICONEXCLAMATION, 177);
    }
}

// Rebuilds RouterBlock from the list: the own network first, then the user's lines, then the
// catch-all. An empty block means there is nothing to edit, and it stays empty.
void RouterSave(HWND d) {
    SetupConfig& w = Setup().work;
    if (w.RouterBlock.empty()) return;
    w.RouterBlock.assign(kRouterLines, RouterLine{});
    w.RouterBlock[0] = RouterLine{NetworkFrom(std::atoi(w.PCNet)), NetworkTo(std::atoi(w.PCNet)), 0, {}, 0};
    int n = static_cast<int>(SendDlgItemMessage(d, 214, LB_GETCOUNT, 0, 0));
    // Two entries are reserved for the first and the last line; list lines beyond the rest are not
    // stored. Three lines give a count of 5, with the catch-all at position 4.
    if (n > kRouterLines - 2) n = kRouterLines - 2;
    w.RouterLineCount = static_cast<int16_t>(n + 2);
    for (int i = 0; i < n; ++i) {
        std::string name;
        RouterLine line = LineAt(d, i, &name);
        line.Initiate = static_cast<int16_t>(InitiateOfName(name));
        w.RouterBlock[i + 1] = line;
    }
    // The catch-all line is channel 1 whatever the style: the list above is
    // filled from every entry of channel 10 to 59, so a catch-all of channel
    // 10 would come back as a user line at the next opening and be stored
    // once more at each OK; the set-up files read it back as channel 1.
    w.RouterBlock[n + 1] = RouterLine{1, 32765, 1, {}, 0};
}

void RouterOpen(HWND d) {
    SetupState& s = Setup();
    SetupConfig& w = s.work;
    InitDialogWindow(s.instance, d, IDD_ROUTER, 0);
    SendDlgItemMessage(d, 210, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessage(d, 211, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessage(d, 212, EM_LIMITTEXT, 30, 0);
    // Each pair is the first channel of a group and the group's index for PortCount; a group adds
    // ten names at most.
    const int counts[][2] = {{10, 0}, {20, 1}, {30, 2}};
    for (const auto& g : counts)
        for (int c = g[0]; c < g[0] + PortCount(w.PortArray, g[1]) && c < g[0] + 10; ++c) ComboAdd(d, 215, LineName(c));
    ComboAdd(d, 215, LineName(4));
    ComboAdd(d, 215, LineName(8));
    SendDlgItemMessage(d, 215, CB_SETCURSEL, 0, 0);
    for (const InitiateString& slot : w.InitiateBlock)
        if (slot.Name[0]) ComboAdd(d, 213, slot.Name);
    SendDlgItemMessage(d, 213, CB_SETCURSEL, 1, 0);
    for (int i = 0; i < w.RouterLineCount && i < static_cast<int>(w.RouterBlock.size()); ++i) {
        const RouterLine& line = w.RouterBlock[i];
        // Leaves out the own network on channel 0 and the catch-all on channel 1, which RouterSave
        // writes anew each time and which the user should not edit.
        if ((line.Channel >= 2 && line.Channel <= 8) || (line.Channel >= 10 && line.Channel <= 59))
            AddLine(d, line, line.Channel);
    }
    if (w.RouterBlock.empty())
        for (int id : {IDOK, 7, 5, 214}) Enable(d, id, false);
    // Clears what an earlier opening left behind; it must come before RouterOk can look at
    // changed.
    r = RouterState{};
    RouterButtons(d);
    // RouterButtons has just enabled control 7 again because the list holds fewer than 254 lines,
    // so without a block it has to be disabled once more.
    if (w.RouterBlock.empty()) Enable(d, 7, false);
    Mode(d, false);
    RouterInitiateEnable(d);
}

// The block is rebuilt even when nothing changed, but the change flags are set only after a change
// and are not cleared here.
void RouterOk(HWND d) {
    RouterSave(d);
    if (r.changed) Setup().setupChanged = Setup().routerChanged = true;
    EndDialog(d, 1);
}

}  // namespace

// Writes fixed columns that RouterParseLine and LineAt rely on: From at 1, To at 5, phone at 10,
// channel name at 42, initiate name at 55. A changed width here must be changed there too.
std::string RouterListLine(const RouterLine& line, const char* initiateName, const char* initiateText) {
    std::string phone = line.Phone;
    for (char& ch : phone) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const bool init = WithInitiate(line.Channel);
    char text[256];
    std::snprintf(text, sizeof text, " %03u-%03u  %-30s <%-11s> %-16s: %s", static_cast<unsigned>(line.From / 128),
                  static_cast<unsigned>(line.To / 128), phone.c_str(), LineName(line.Channel), init ? initiateName : "",
                  init ? initiateText : "");
    return text;
}

RouterLine RouterParseLine(const std::string& text, bool routerStyle, std::string* initiateName) {
    RouterLine line;
    // substr throws when it starts past the end, so a short line gives empty pieces and, through
    // atoi, network 0.
    auto at = [&](size_t from, size_t n) { return from < text.size() ? text.substr(from, n) : std::string(); };
    line.From = NetworkFrom(std::atoi(at(1, 3).c_str()));
    line.To = NetworkTo(std::atoi(at(5, 3).c_str()));
    std::string phone = at(10, 30);
    while (!phone.empty() && phone.back() == ' ') phone.pop_back();
    std::snprintf(line.Phone, sizeof line.Phone, "%s", phone.c_str());
    // With routerStyle the search starts at channel 8, so a name shared with a lower channel goes
    // to the higher one; only if that finds nothing are all channels tried. A name found nowhere
    // becomes channel 0.
    int c = ChannelOfName(at(42, 11), routerStyle ? 8 : 0);
    if (c < 0) c = ChannelOfName(at(42, 11), 0);
    line.Channel = static_cast<int16_t>(c < 0 ? 0 : c);
    // The slot is looked up only for callers that ask for the name; for others Initiate keeps its
    // default.
    if (initiateName) {
        *initiateName = Trim(at(55, 16));
        line.Initiate = static_cast<int16_t>(InitiateOfName(*initiateName));
    }
    return line;
}

INT_PTR CALLBACK wsRouterDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            RouterOpen(d);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            switch (id) {
                case 214:
                    if (code == LBN_SELCHANGE) RouterShowLine(d);
                    if (code == LBN_SELCANCEL) Mode(d, false);
                    return TRUE;
                case 215:
                    RouterInitiateEnable(d);
                    [[fallthrough]];
                case 210:
                case 211:
                case 212:
                case 213: {
                    // Messages that arrive before the window is shown come from filling it, and
                    // those under the guard from the code's own writes; neither is user input.
                    if (!IsWindowVisible(d) || r.guard) return TRUE;
                    // Edit fields and combo boxes report a lost focus with different codes; 213
                    // and 215 are the combo boxes.
                    const bool lost = code == EN_KILLFOCUS || (id >= 213 && code == CBN_KILLFOCUS);
                    if (lost && r.editMode) {
                        r.changed = true;
                        RouterChangeLine(d);
                    } else if (code == EN_UPDATE && (id == 210 || id == 211)) {
                        DigitsCheck(d, id, 4, 0, 255);
                    } else if (code == EN_UPDATE && id == 212) {
                        // Room for the 30 characters that RouterOpen allows in the field, plus the
                        // terminator.
                        char buffer[31] = {};
                        CheckDlgItemInput(d, 212, SetupText(20).c_str(), SetupText(21).c_str(), buffer, sizeof buffer,
                                          0, 0, 0, "a--z0--9 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}");
                    }
                    return TRUE;
                }
                case 7: RouterUpdate(d); return TRUE;
                case 5:
                    if (ListSelected(d, 214) >= 0) {
                        r.changed = true;
                        SendDlgItemMessage(d, 214, LB_DELETESTRING, ListSelected(d, 214), 0);
                        // Deleting removes the selection too, so edit mode has to end, or the next
                        // field left would try to rewrite a line that is gone.
                        Mode(d, false);
                        RouterButtons(d);
                    }
                    return TRUE;
                case IDC_HELP_BUTTON: ShowHelp(d, "ZRMROU"); return TRUE;
                case IDOK: RouterOk(d); return TRUE;
                case IDCANCEL: CancelOrAsk(d, r.changed, 181, [d] { RouterOk(d); }); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}
