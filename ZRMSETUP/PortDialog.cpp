// The port dialog: the channels with their ports, speeds, lifetimes,
// addresses, unit types and initiate strings, the j5 network address, the
// channel counts and the initiate strings themselves. It works on a copy of
// the working record that goes back only at OK.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "SetupDialogs.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "ZRWindowServices.h"
#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

using namespace setupdlg;

namespace {

struct PortCopy {
    uint8_t NetAddr = 0;
    LineSetting Lines[kChannels];
    std::string CurrentName, CurrentText;
    int CurrentSlot = 1;
    int SlotCount = 0;
    std::vector<InitiateString> initiate;
    std::vector<RouterLine> router;
    std::vector<CommandString> commands;
    uint32_t PortArray = 0;
    bool storing = false;
    int extent = 0;
};
PortCopy* p = nullptr;

template <size_t N>
void Put(char (&field)[N], const std::string& value) {
    std::snprintf(field, N, "%s", value.c_str());
}

bool Between(int c, int a, int b) { return c >= a && c <= b; }
bool HostChannel(int c) { return c == 4 || c == 7 || c == 8; }
bool DialChannel(int c) { return Between(c, 20, 39) || Between(c, 50, 59); }
int ShownPort(int port) { return port == 255 ? 1 : port; }

std::string PortText(int c) {
    const int port = ShownPort(p->Lines[c].Port);
    if (!port) return "None ";
    return std::string(HostChannel(c) ? "Host " : "COM ") + std::to_string(port);
}

const char* InitiateText(int number) {
    if (number < 0 || number >= static_cast<int>(p->initiate.size())) return "";
    return p->initiate[number].Text;
}

// The channel of a line of the channel list: the first line name from
// channel 4 on that starts it.
int ChannelOfLine(const std::string& line) {
    for (int c = 4; c < kChannels; ++c) {
        const char* name = LineName(c);
        if (line.compare(0, std::strlen(name), name) == 0) return c;
    }
    return -1;
}

int SelectedChannel(HWND d) {
    const int i = ListSelected(d, 207);
    return i < 0 ? -1 : ChannelOfLine(ListLine(d, 207, i));
}

// Place 1..10 of a channel in its group and the group's count, or 0.
bool Offered(int c) {
    static const int groups[][2] = {{10, 0}, {20, 1}, {30, 2}, {50, 4}};
    for (const auto& g : groups)
        if (Between(c, g[0], g[0] + 9)) return c - g[0] + 1 <= PortCount(p->PortArray, g[1]);
    return false;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string ChannelLine(int c) {
    const LineSetting& l = p->Lines[c];
    if (Between(c, 10, 19)) return Format("%-11s, %-6s,%6s", LineName(c), PortText(c).c_str(), l.Speed);
    if (Between(c, 20, 29) || Between(c, 50, 59))
        return Format("%-11s, %-6s,%6s,%6d,  %s", LineName(c), PortText(c).c_str(), l.Speed, l.LifeTime,
                      InitiateText(l.Initiate));
    if (Between(c, 30, 39))
        return Format("%-11s, %-6s,%6s,%6d,  %s, %s, %s", LineName(c), PortText(c).c_str(), l.Speed, l.LifeTime,
                      NormalizeIPAddress(l.IPaddr).c_str(), NormalizeIPAddress(l.GWaddr).c_str(),
                      NormalizeIPAddress(l.SNaddr).c_str());
    std::string address;
    if (c == 5 && l.Port) {
        address = SetupText(351) + " " + Format("%03d", p->NetAddr) + " " + SetupText(352);
    } else if (HostChannel(c) && l.Port) {
        address = l.Command;
    } else if (c == 6) {
        address.assign(std::strlen(l.IPaddr), '*');
    } else {
        address = NormalizeIPAddress(l.IPaddr);
    }
    // The phone number of the GSM channel is shown as it is.
    const std::string gateway = c == 6 ? std::string(l.GWaddr) : NormalizeIPAddress(l.GWaddr);
    const std::string life = l.LifeTime ? std::to_string(l.LifeTime) : " ";
    return Format("%-11s, %-6s,%6s,%6s%s  %s%s  %s", LineName(c), PortText(c).c_str(), l.Speed, life.c_str(),
                  l.LifeTime ? "," : " ", address.c_str(), c == 6 ? "," : " ", gateway.c_str());
}

void PortListRefresh(HWND d) {
    HWND list = GetDlgItem(d, 207);
    const int selected = ListSelected(d, 207);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> lines;
    for (int c = 10; c < kChannels; ++c)
        if (Offered(c)) lines.insert(lines.begin(), ChannelLine(c));
    for (int c : {4, 5, 6, 7, 8})
        if (!Setup().zrmmMode || c == 4 || c == 6) lines.push_back(ChannelLine(c));
    HDC dc = GetDC(list);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    for (const std::string& line : lines) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SIZE size{};
        GetTextExtentPoint32(dc, line.c_str(), static_cast<int>(line.size()), &size);
        if (size.cx + tm.tmMaxCharWidth > p->extent) p->extent = size.cx + tm.tmMaxCharWidth;
    }
    ReleaseDC(list, dc);
    SendMessage(list, LB_SETHORIZONTALEXTENT, p->extent, 0);
    if (selected >= 0) SendMessage(list, LB_SETCURSEL, selected, 0);
}

void LockDialog(HWND d) {
    for (int id : {IDOK, 3, 4, 5, 203}) Enable(d, id, false);
}

void PortSelectInitiate(HWND d, int c) {
    const int i = ListSelected(d, 203);
    const std::string name = i < 0 ? std::string() : ListLine(d, 203, i);
    int slot = -1;
    for (int n = 0; n < kInitiateSlots && slot < 0; ++n)
        if (p->initiate[n].Name[0] && name == p->initiate[n].Name) slot = n;
    if (slot >= 0) {
        p->CurrentSlot = slot + 1;
        p->CurrentName = p->initiate[slot].Name;
        if (DialChannel(c)) p->Lines[c].Initiate = static_cast<uint8_t>(p->initiate[slot].Number);
        p->CurrentText = p->initiate[slot].Text;
    }
    SetDlgItemText(d, 204, p->CurrentText.c_str());
    Enable(d, 3, p->SlotCount <= 40);
    Enable(d, 4, true);
    Enable(d, 5, p->CurrentSlot >= 3);
}

// The initiate list's line of a slot's name, or -1.
int InitiateLine(HWND d, int slot) {
    if (slot < 0 || slot >= kInitiateSlots || !p->initiate[slot].Name[0]) return -1;
    return static_cast<int>(
        SendDlgItemMessage(d, 203, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(p->initiate[slot].Name)));
}

void PortSetupFileList(HWND d, const char* path) {
    SendDlgItemMessage(d, 5007, CB_RESETCONTENT, 0, 0);
    ComboAdd(d, 5007, path);
    if (FILE* f = std::fopen(zrm::map_path(path).c_str(), "rb")) {
        std::string text(65535, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find_first_of("\r\n", start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty()) ComboAdd(d, 5007, line);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    SendDlgItemMessage(d, 5007, CB_SETCURSEL, 0, 0);
}

void PortShowChannel(HWND d, int c) {
    SetupState& s = Setup();
    const LineSetting& l = p->Lines[c];
    const bool zrmm = s.zrmmMode;
    // 1. Numbers.
    SendDlgItemMessage(d, 200, CB_RESETCONTENT, 0, 0);
    ComboAdd(d, 200, "None ");
    if (HostChannel(c)) {
        int n = static_cast<int>(GetPrivateProfileInt("Host", "Cnt", 1, GetINIFullPath("MLNK.INI")));
        if (n > 100) n = 100;
        for (int i = 1; i <= n; ++i) ComboAdd(d, 200, "Host " + std::to_string(i));
    } else {
        for (int i = s.com1Reserved ? 2 : 1; i <= 99; ++i) ComboAdd(d, 200, "COM " + std::to_string(i));
    }
    Enable(d, 200, true);
    // 2. Unit type.
    const bool unit = Between(c, 20, 39) || Between(c, 50, 59);
    Enable(d, 5008, unit);
    Enable(d, 5006, unit);
    SendDlgItemMessage(d, 5008, CB_SETCURSEL, l.UnitType ? l.UnitType - 1 : 0, 0);
    // 3. Speeds.
    SendDlgItemMessage(d, 201, CB_RESETCONTENT, 0, 0);
    Enable(d, 201, !HostChannel(c));
    Enable(d, 52, !HostChannel(c));
    if (!HostChannel(c)) {
        for (const char* v : {"1200", "2400", "4800", "9600", "19200", "38400"}) ComboAdd(d, 201, v);
        if (!Between(c, 10, 19))
            for (const char* v : {"57600", "115200"}) ComboAdd(d, 201, v);
    }
    // 4. Lifetime.
    const bool life = c == 3 || c == 4 || c == 5 || c == 7 || c == 8 || Between(c, 20, 39) || Between(c, 50, 59);
    for (int id : {202, 53, 55}) Enable(d, id, life);
    // 5. Addresses, PIN and flags.
    const bool gsm = c == 6, tcp = Between(c, 30, 39);
    for (int id : {5027, 4010, 5028}) Show(d, id, gsm);
    for (int id : {5015, 4000, 5017}) Show(d, id, !gsm);
    Enable(d, gsm ? 5027 : 5015, tcp || gsm || (zrmm && c == 4));
    Enable(d, 4000, tcp || (zrmm && c == 4));
    Enable(d, 4010, gsm);
    for (int id : {5028, 5017, 4002}) Enable(d, id, tcp || gsm);
    if (zrmm) Show(d, 4002, tcp || gsm);
    Enable(d, 5009, tcp);
    Enable(d, 4004, tcp);
    Enable(d, 5023, c == 5);
    Enable(d, 5010, c == 5);
    Enable(d, 5026, c == 4);
    // 6. The channel's own initiate string (the second or 27th line when it has none).
    if (c == 2 || c == 3 || Between(c, 20, 59)) {
        int line = InitiateLine(d, l.Initiate);
        if (line < 0) line = tcp ? 26 : 1;
        if (line < static_cast<int>(SendDlgItemMessage(d, 203, LB_GETCOUNT, 0, 0)))
            SendDlgItemMessage(d, 203, LB_SETCURSEL, line, 0);
        PortSelectInitiate(d, c);
    }
    // 7. The values.
    int port = ShownPort(l.Port);
    if (s.com1Reserved && port && !HostChannel(c)) --port;
    SendDlgItemMessage(d, 200, CB_SETCURSEL, port, 0);
    SendDlgItemMessage(d, 201, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(l.Speed));
    if (l.Speed[0] == '\0') SendDlgItemMessage(d, 201, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetDlgItemText(d, 202, l.LifeTime ? std::to_string(l.LifeTime).c_str() : "");
    SetDlgItemText(d, 5010, c == 5 ? std::to_string(p->NetAddr).c_str() : "");
    Check(d, 5026, p->Lines[4].Flag);
    Check(d, 5028, p->Lines[6].Flag);
    SetDlgItemText(d, gsm ? 4010 : 4000, l.IPaddr);
    SetDlgItemText(d, 4002, l.GWaddr);
    SetDlgItemText(d, 4004, l.SNaddr);
    PortSetupFileList(d, l.ConfigFile);
}

// The edited values of the selected channel into the copy; false when an
// address was refused (the store ended there). `changed` tells whether the
// lifetime or the j5 network address changed.
bool PortStore(HWND d, bool* changed = nullptr) {
    SetupState& s = Setup();
    bool differs = false;
    bool ok = true;
    p->storing = true;
    const int c = SelectedChannel(d);
    const LRESULT unit = SendDlgItemMessage(d, 5008, CB_GETCURSEL, 0, 0);
    if (c >= 0) {
        LineSetting& l = p->Lines[c];
        if (unit >= 0 && (Between(c, 20, 39) || Between(c, 50, 59))) l.UnitType = static_cast<uint8_t>(unit + 1);
        const std::string number = Text(d, 200);
        l.Port = static_cast<uint8_t>(number.size() > 4 ? std::atoi(number.c_str() + 4) : 0);
        if (IsWindowEnabled(GetDlgItem(d, 201))) Put(l.Speed, Text(d, 201).substr(0, 6));
        if (IsWindowEnabled(GetDlgItem(d, 202))) {
            const int life = Number(d, 202);
            if (life != l.LifeTime) differs = true;
            l.LifeTime = static_cast<uint8_t>(life);
        }
        const std::string net = Text(d, 5010);
        if (!net.empty() && c == 5) {
            const int v = std::atoi(net.c_str());
            if (v != p->NetAddr) differs = true;
            p->NetAddr = static_cast<uint8_t>(v);
        }
        PortSelectInitiate(d, c);
        if (IsWindowEnabled(GetDlgItem(d, 4000)) || IsWindowEnabled(GetDlgItem(d, 4010))) {
            struct Field {
                int id;
                char* value;
            };
            const Field fields[] = {{c == 6 ? 4010 : 4000, l.IPaddr}, {4002, l.GWaddr}, {4004, l.SNaddr}};
            for (const Field& f : fields) {
                std::string text = Text(d, f.id).substr(0, 15);
                if (Between(c, 30, 39)) {
                    text = NormalizeIPAddress(text);
                    SetDlgItemText(d, f.id, text.c_str());
                    if (!ValidateIPAddress(d, f.id, text)) {
                        ok = false;
                        break;
                    }
                }
                std::snprintf(f.value, 16, "%s", text.c_str());
            }
            if (ok && Between(c, 30, 39)) {
                const LineSetting& w = s.work.Lines[c];
                s.addressChanged = std::strcmp(l.IPaddr, w.IPaddr) || std::strcmp(l.GWaddr, w.GWaddr) ||
                                   std::strcmp(l.SNaddr, w.SNaddr);
            }
        }
        if (ok) PortListRefresh(d);
    }
    if (ok) {
        p->Lines[4].Flag = Checked(d, 5026);
        p->Lines[6].Flag = Checked(d, 5028);
        if (c >= 30 && c <= 39) Put(p->Lines[c].ConfigFile, Text(d, 5007).substr(0, 79));
    }
    p->storing = false;
    if (changed) *changed = differs;
    return ok;
}

// The first other channel that holds a COM port number, or -1. Host numbers
// of the TCP links are no COM ports.
int PortUsedBy(int c, int number) {
    if (ShownPort(p->Lines[c].Port) == number) return -1;
    for (int o = 0; o < kChannels; ++o)
        if (!HostChannel(o) && o != c && ShownPort(p->Lines[o].Port) == number) return o;
    return -1;
}

void ShowStoredPort(HWND d, int c) {
    int port = ShownPort(p->Lines[c].Port);
    if (Setup().com1Reserved && port && !HostChannel(c)) --port;
    SendDlgItemMessage(d, 200, CB_SETCURSEL, port, 0);
}

void PortNumberCheck(HWND d) {
    SetupState& s = Setup();
    const int c = SelectedChannel(d);
    if (c < 0) return;
    const std::string text = Text(d, 200);
    const int number = text.size() > 4 ? std::atoi(text.c_str() + 4) : 0;
    if (s.zrmmMode && number) {
        const bool conflict = c == 4 ? (p->Lines[1].Port || p->Lines[10].Port) : (c == 1 || c == 10) && p->Lines[4].Port;
        if (conflict) {
            if (SetupMessageParts(d, "", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, 155) != IDYES) {
                ShowStoredPort(d, c);
                return;
            }
            if (c == 4) {
                p->Lines[1].Port = p->Lines[10].Port = 0;
            } else {
                p->Lines[4].Port = 0;
            }
            PortListRefresh(d);
        }
    }
    if (!HostChannel(c) && number) {
        const int other = PortUsedBy(c, number);
        if (other >= 0) {
            if (SetupMessageParts(d, "", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, 160) != IDYES) {
                ShowStoredPort(d, c);
                return;
            }
            p->Lines[c].Port = static_cast<uint8_t>(number);
            p->Lines[other].Port = 0;
            PortListRefresh(d);
        }
    }
    PortStore(d);
}

void ShowCounts(HWND d) {
    const int counts[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i) SetNumber(d, 5050 + i, PortCount(p->PortArray, counts[i]));
}

void PortCountScroll(HWND d, int bar, int code) {
    const int counts[] = {0, 1, 2, 4};
    const int n = counts[bar - 5040];
    int change = code == SB_LINEUP ? 1 : code == SB_LINEDOWN ? -1 : 0;
    int count = (PortCount(p->PortArray, n) + change + 16) % 16;
    if (count == 0) count = 1;
    if (count > 8) count = 8;
    SetPortCount(p->PortArray, n, count);
    ShowCounts(d);
    SendDlgItemMessage(d, 207, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    PortListRefresh(d);
}

bool LeavingForClose(HWND d) {
    HWND to = GetFocus();
    return to && (to == GetDlgItem(d, IDOK) || to == GetDlgItem(d, IDCANCEL));
}

void ReleaseCopy() {
    delete p;
    p = nullptr;
}

void PortApply() {
    SetupConfig& w = Setup().work;
    for (int c = 0; c < kChannels; ++c) {
        LineSetting& to = w.Lines[c];
        const LineSetting& from = p->Lines[c];
        to.Port = from.Port;
        to.LifeTime = from.LifeTime;
        to.Initiate = from.Initiate;
        to.UnitType = from.UnitType;
        to.Flag = from.Flag;
        std::memcpy(to.Speed, from.Speed, sizeof to.Speed);
        std::memcpy(to.IPaddr, from.IPaddr, sizeof to.IPaddr);
        std::memcpy(to.GWaddr, from.GWaddr, sizeof to.GWaddr);
        std::memcpy(to.SNaddr, from.SNaddr, sizeof to.SNaddr);
        std::memcpy(to.ConfigFile, from.ConfigFile, sizeof to.ConfigFile);
    }
    w.InitiateSelected = static_cast<int16_t>(p->CurrentSlot);
    w.InitiateCount = static_cast<int16_t>(p->SlotCount);
    w.NetAddr = p->NetAddr;
    w.PortArray = p->PortArray;
    w.InitiateBlock = p->initiate;
    for (int n = 0; n < w.RouterLineCount && n < static_cast<int>(p->router.size()); ++n) w.RouterBlock[n] = p->router[n];
    w.CommandBlock = p->commands;
}

void RouterButtonRefresh(HWND d, const LineSetting* lines) {
    HWND settings = GetParent(d);
    if (!settings || Setup().zrmmMode) return;
    const bool any = lines[4].Port || lines[7].Port || lines[8].Port || lines[20].Port || lines[30].Port;
    EnableWindow(GetDlgItem(settings, 2514), any ? TRUE : FALSE);
}

bool PortOpen(HWND d) {
    SetupState& s = Setup();
    SetupConfig& w = s.work;
    p = new PortCopy;
    if (s.zrmmMode) {
        Show(d, 4002, false);
        for (int n : {1, 2, 3, 4}) SetPortCount(w.PortArray, n, 0);
        SetPortCount(w.PortArray, 0, 1);
    } else {
        for (int id : {5030, 5033, 5040, 5041, 5042, 5043, 5050, 5051, 5052, 5053, 5018, 5014, 5029, 5016}) Show(d, id, true);
    }
    InitDialogWindow(s.instance, d, s.zrmmMode ? IDD_PORT_ZRMM : IDD_PORT, 0);
    for (int id : {4000, 4002, 4004}) SendDlgItemMessage(d, id, EM_LIMITTEXT, 15, 0);
    for (int c = 0; c < kChannels; ++c) p->Lines[c] = w.Lines[c];
    p->NetAddr = w.NetAddr;
    p->PortArray = w.PortArray;
    p->commands = w.CommandBlock;
    p->initiate = w.InitiateBlock;
    p->router.assign(w.RouterBlock.begin(), w.RouterBlock.begin() + std::min<size_t>(w.RouterBlock.size(),
                                                                                     std::max<int>(w.RouterLineCount, 0)));
    if (p->commands.empty()) p->commands.assign(kCommandSlots, CommandString{});
    if (!s.setupChanged) s.portsChanged = s.portsNeedRestart = s.addressChanged = false;
    if (s.portsChanged || s.addressChanged) Enable(d, 5024, false);
    for (int n = 0; n < 9; ++n)
        if (p->commands[n].Text[0]) {
            const std::string text = p->commands[n].Text;
            ComboAdd(d, 5008, text.substr(0, text.find(',')));
        }
    const bool missing = p->initiate.size() < kInitiateSlots || w.RouterBlock.empty();
    if (p->initiate.size() < kInitiateSlots) p->initiate.resize(kInitiateSlots);
    for (int n = 0; n < kInitiateSlots; ++n)
        if (p->initiate[n].Name[0]) ListAdd(d, 203, p->initiate[n].Name);
    SendDlgItemMessage(d, 203, LB_SETCURSEL, 0, 0);
    p->CurrentName = p->initiate[0].Name;
    p->CurrentText = p->initiate[0].Text;
    SetDlgItemText(d, 204, p->CurrentText.c_str());
    if (missing) LockDialog(d);
    PortListRefresh(d);
    PortSetupFileList(d, p->Lines[30].ConfigFile);
    Check(d, 5026, p->Lines[4].Flag);
    Check(d, 5028, p->Lines[6].Flag);
    p->SlotCount = w.InitiateCount;
    p->CurrentSlot = 1;
    ShowCounts(d);
    RouterButtonRefresh(d, p->Lines);
    return true;
}

// OK, or Yes to the question at Cancel: false keeps the dialog open.
bool PortOk(HWND d) {
    SetupState& s = Setup();
    const int slot = p->CurrentSlot - 1;
    if (slot >= 0 && slot < kInitiateSlots) Put(p->initiate[slot].Text, p->CurrentText.substr(0, 40));
    if (RefuseOutOfRange(d, {{202, 0, 255, true}, {5010, 0, 255, true}})) return false;
    // The edits are checked before the question, so that it is asked of what is kept.
    if (!PortStore(d)) return false;
    if (s.addressChanged) {
        char caption[64] = {};
        ZRGetStringTxt(505, caption, sizeof caption);
        if (SetupMessageParts(d, caption, MB_ICONEXCLAMATION | MB_YESNO, 195) != IDYES) return false;
    }
    PortApply();
    if (s.portsChanged || s.addressChanged) s.setupChanged = true;
    if (s.portsNeedRestart) s.restartNeeded = true;
    const int c = SelectedChannel(d);
    s.changedChannel = static_cast<uint8_t>(c < 0 ? 60 : c);
    RouterButtonRefresh(d, s.work.Lines);
    ReleaseCopy();
    EndDialog(d, 1);
    return true;
}

void PortCancel(HWND d) {
    SetupState& s = Setup();
    CancelOrAsk(d, s.portsChanged || s.addressChanged, 165, [d] { PortOk(d); }, ReleaseCopy);
}

// The add and change modes of the initiate dialog.
constexpr LPARAM kAddMode = 1, kChangeMode = 0;
bool g_addMode = false;

void InitiateAdd(HWND d) {
    uint8_t state = 0;
    PortSelectInitiate(d, 0);
    SetupHelpButtonsOff(d, state);
    const INT_PTR r = DialogBoxParam(Setup().instance, MAKEINTRESOURCE(IDD_INITIATE), d, wsInitiateDlg, kAddMode);
    SetupHelpButtonsOn(d, state);
    if (r == 1) {
        for (int n = 0; n < kInitiateSlots; ++n) {
            InitiateString& slot = p->initiate[n];
            if (slot.Name[0]) continue;
            Put(slot.Name, p->CurrentName.substr(0, 16));
            Put(slot.Text, p->CurrentText.substr(0, 40));
            slot.Number = static_cast<int16_t>(n);
            slot.Flags |= 2;
            p->CurrentSlot = n + 1;
            ++p->SlotCount;
            SetDlgItemText(d, 204, p->CurrentText.c_str());
            const int line = ListAdd(d, 203, slot.Name);
            SendDlgItemMessage(d, 203, LB_SETCURSEL, line, 0);
            Setup().portsChanged = true;
            break;
        }
    }
    Enable(d, 3, SendDlgItemMessage(d, 203, LB_GETCOUNT, 0, 0) < 40);
    Enable(d, 4, true);
    Enable(d, 5, true);
    SetFocus(GetDlgItem(d, 3));
}

void InitiateChange(HWND d) {
    uint8_t state = 0;
    SetupHelpButtonsOff(d, state);
    const INT_PTR r = DialogBoxParam(Setup().instance, MAKEINTRESOURCE(IDD_INITIATE), d, wsInitiateDlg, kChangeMode);
    SetupHelpButtonsOn(d, state);
    if (r != 1) return;
    const int slot = p->CurrentSlot - 1;
    if (slot < 0 || slot >= kInitiateSlots) return;
    Put(p->initiate[slot].Text, p->CurrentText.substr(0, 40));
    p->initiate[slot].Flags |= 2;
    SetDlgItemText(d, 204, p->CurrentText.c_str());
    Setup().portsChanged = true;
}

void InitiateDelete(HWND d) {
    const int slot = p->CurrentSlot - 1;
    if (slot < 2 || slot >= kInitiateSlots) return;
    InitiateString& s = p->initiate[slot];
    if ((s.Flags & 1) && SetupMessageParts(d, "", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, 170) != IDYES) return;
    const int line = InitiateLine(d, slot);
    if (line >= 0) SendDlgItemMessage(d, 203, LB_DELETESTRING, line, 0);
    for (RouterLine& r : p->router)
        if (r.Initiate == s.Number) r.Initiate = 1;
    const int16_t number = s.Number;
    s = InitiateString{};
    s.Number = number;
    s.Flags = 2;
    p->CurrentSlot = 1;
    --p->SlotCount;
    SendDlgItemMessage(d, 203, LB_SETCURSEL, 0, 0);
    p->CurrentText = p->initiate[0].Text;
    SetDlgItemText(d, 204, p->CurrentText.c_str());
    Enable(d, 3, p->SlotCount < 40);
    Enable(d, 5, p->CurrentSlot >= 3);
    Setup().portsChanged = true;
}

void Download(HWND d) {
    const int c = SelectedChannel(d);
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, static_cast<WPARAM>(c < 0 ? 0 : c),
                reinterpret_cast<LPARAM>("MSS1-CONFIG"));
    Enable(d, 5024, false);
}

}  // namespace

INT_PTR CALLBACK wsPortDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    SetupState& s = Setup();
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            if (!PortOpen(d)) EndDialog(d, 0);
            return TRUE;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            const int bar = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (p && bar >= 5040 && bar <= 5043) PortCountScroll(d, bar, LOWORD(wParam));
            return TRUE;
        }
        case WM_COMMAND: {
            if (!p) return FALSE;
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            const int c = SelectedChannel(d);
            switch (id) {
                case 207:
                    if ((code == LBN_SELCHANGE || code == LBN_DBLCLK) && c >= 0) PortShowChannel(d, c);
                    return TRUE;
                case 200:
                    if (code == CBN_SELCHANGE) {
                        s.portsChanged = s.portsNeedRestart = true;
                        PortNumberCheck(d);
                    } else if (code == CBN_KILLFOCUS) {
                        PortNumberCheck(d);
                    }
                    return TRUE;
                case 201:
                case 5007:
                case 5008:
                    if (code == CBN_SELCHANGE) {
                        s.portsChanged = s.portsNeedRestart = true;
                        if (id == 5007) SendDlgItemMessage(d, 5007, CB_SETCURSEL, 0, 0);
                    } else if (code == CBN_KILLFOCUS) {
                        PortStore(d);
                    } else if (code == CBN_SETFOCUS && id == 5007) {
                        SendDlgItemMessage(d, 5007, CB_SETCURSEL, 0, 0);
                    }
                    return TRUE;
                case 202:
                case 5010:
                    if (code == EN_UPDATE && IsWindowVisible(d)) {
                        DigitsCheck(d, id, 4, 0, 255);
                    } else if (code == EN_KILLFOCUS && !p->storing) {
                        bool changed = false;
                        PortStore(d, &changed);
                        if (changed) s.portsChanged = true;
                    }
                    return TRUE;
                case 4000:
                case 4002:
                case 4004:
                case 4010:
                    // Leaving for OK or Cancel: those store or drop the edits themselves.
                    if (code == EN_KILLFOCUS && !p->storing && !LeavingForClose(d)) PortStore(d);
                    return TRUE;
                case 203:
                    if (code == LBN_SELCHANGE) {
                        PortSelectInitiate(d, c);
                    } else if (code == LBN_KILLFOCUS && c >= 0 && DialChannel(c)) {
                        PortListRefresh(d);
                    }
                    return TRUE;
                case 5026:
                    if (code == BN_CLICKED) {
                        s.portsChanged = s.portsNeedRestart = true;
                        p->Lines[4].Flag = Checked(d, 5026);
                    }
                    return TRUE;
                case 5028:
                    if (code == BN_CLICKED) {
                        s.portsChanged = true;
                        p->Lines[6].Flag = Checked(d, 5028);
                    }
                    return TRUE;
                case 3: InitiateAdd(d); return TRUE;
                case 4: InitiateChange(d); return TRUE;
                case 5: InitiateDelete(d); return TRUE;
                case 5024: Download(d); return TRUE;
                case IDC_HELP_BUTTON: ShowHelp(d, "ZRMPORT"); return TRUE;
                case IDOK: PortOk(d); return TRUE;
                case IDCANCEL: PortCancel(d); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

INT_PTR CALLBACK wsInitiateDlg(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            g_addMode = lParam == kAddMode;
            InitDialogWindow(Setup().instance, d, IDD_INITIATE, 0);
            SendDlgItemMessage(d, 200, EM_LIMITTEXT, 16, 0);
            SendDlgItemMessage(d, 201, EM_LIMITTEXT, 40, 0);
            SetDlgItemText(d, 200, p ? p->CurrentName.c_str() : "");
            SetDlgItemText(d, 201, p ? p->CurrentText.c_str() : "");
            Enable(d, 200, g_addMode);
            Enable(d, IDOK, p && !p->CurrentName.empty());
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            const std::string illegal = SetupText(20), range = SetupText(21);
            if (id == 200 && code == EN_UPDATE) {
                char buffer[17] = {};
                CheckDlgItemInput(d, 200, illegal.c_str(), range.c_str(), buffer, sizeof buffer, 0, 0, 0,
                                  "a--z0--9 !()*+-.:");
                Enable(d, IDOK, !Text(d, 200).empty());
            } else if (id == 201 && code == EN_UPDATE) {
                char buffer[50] = {};
                CheckDlgItemInput(d, 201, illegal.c_str(), range.c_str(), buffer, sizeof buffer, 0, 0, 0,
                                  "a--z0--9 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}");
            } else if (id == IDOK && code == BN_CLICKED && p) {
                const std::string name = Text(d, 200);
                if (g_addMode)
                    for (const InitiateString& slot : p->initiate)
                        if (slot.Name[0] && name == slot.Name) {
                            SetupMessageParts(d, "", MB_OK | MB_ICONEXCLAMATION, 175);
                            SetFocus(GetDlgItem(d, 200));
                            return TRUE;
                        }
                p->CurrentName = name.substr(0, 16);
                p->CurrentText = Text(d, 201).substr(0, 40);
                EndDialog(d, 1);
            } else if (id == IDCANCEL && code == BN_CLICKED) {
                EndDialog(d, 0);
            }
            return TRUE;
        }
        default: return FALSE;
    }
}
