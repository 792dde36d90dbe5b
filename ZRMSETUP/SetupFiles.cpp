// Reading the configuration record from TESK.INI and MLNK.INI and writing
// it back. A save goes to copies beside the originals; only when every key
// and file is written do the copies take the originals' places, so a stop
// or a failure in the middle leaves the configuration as it was.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "IniFields.h"
#include "Setup.h"
#include "Trace.h"
#include "ZR32.h"
#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

namespace {

// ---- reading ----

std::string Mlnk() { return GetINIFullPath("MLNK.INI"); }

std::string Str(const char* section, const char* key, const std::string& def, const std::string& file, int max = 255) {
    std::vector<char> buf(static_cast<size_t>(max) + 1);
    GetPrivateProfileString(section, key, def.c_str(), buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    return buf.data();
}
int Int(const char* section, const char* key, int def, const std::string& file) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, file.c_str()));
}

void Put(char* to, size_t size, const std::string& from) {
    std::snprintf(to, size, "%s", from.c_str());
}
#define PUT(field, text) Put(field, sizeof field, text)

// The separator of a multi-value text: the first character after its digits.
char SeparatorOf(const std::string& value) { return zrm::SeparatorAfterDigits(value); }

std::vector<std::string> Fields(const std::string& value) {
    const char sep = SeparatorOf(value);
    if (!sep) return value.empty() ? std::vector<std::string>{} : std::vector<std::string>{value};
    return zrm::SplitFields(value, sep);
}

int Number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }
uint8_t PortNumber(int value) { return static_cast<uint8_t>(value > 99 || value < 0 ? 0 : value); }

std::string Joined(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// The short modem form: port, speed, lifetime, initiate, unit type.
std::string ModemValue(const LineSetting& l, char sep) {
    return Joined({std::to_string(l.Port), l.Speed, std::to_string(l.LifeTime), std::to_string(l.Initiate),
                   std::to_string(l.UnitType)},
                  sep);
}
std::string TerminalValue(const LineSetting& l, char sep) {
    std::string file = l.ConfigFile;
    return Joined({std::to_string(l.Port), l.Speed, std::to_string(l.LifeTime), std::to_string(l.Initiate),
                   std::to_string(l.UnitType), l.IPaddr, l.GWaddr, l.SNaddr, l.IPport, file},
                  sep);
}
std::string PortValue(const LineSetting& l, char sep) { return Joined({std::to_string(l.Port), l.Speed}, sep); }

void ReadModem(LineSetting& l, const std::string& value) {
    const std::vector<std::string> f = Fields(value);
    if (f.size() > 0) l.Port = static_cast<uint8_t>(Number(f[0]));
    if (f.size() > 1) PUT(l.Speed, f[1]);
    if (f.size() > 2) l.LifeTime = static_cast<uint8_t>(Number(f[2]));
    if (f.size() > 3) l.Initiate = static_cast<uint8_t>(Number(f[3]));
    if (f.size() > 4) l.UnitType = static_cast<uint8_t>(Number(f[4]));
}

std::string InstallDir() {
    std::string dir = Str("Install", "DefaultDir", "", TeskIniFile(), 259);
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

// Name and text of a stored initiate string: the name ends at the first
// comma; a value without a comma is a name without a text.
void SplitInitiate(InitiateString& slot, const std::string& value) {
    const size_t comma = value.find(',');
    PUT(slot.Name, value.substr(0, comma));
    PUT(slot.Text, comma == std::string::npos ? std::string() : value.substr(comma + 1));
}

}  // namespace

char ReadSeparator(const char* section, const char* key) {
    return SeparatorOf(Str(section, key, "\xA6", Mlnk()));
}

void SetupReadLines(SetupConfig& w, const SetupConfig& d) {
    const std::string mlnk = Mlnk();
    const std::string install = InstallDir();
    char defsep = kDefaultSeparator;
    auto anyPort = [&](int from) {
        for (int ch = from; ch < from + 10; ++ch)
            if (w.Lines[ch].Port) return true;
        return false;
    };
    // 1. Counts of the channel groups.
    char counts[32];
    std::snprintf(counts, sizeof counts, "%d,%d,%d,%d,%d", PortCount(d.PortArray, 0), PortCount(d.PortArray, 1),
                  PortCount(d.PortArray, 2), PortCount(d.PortArray, 3), PortCount(d.PortArray, 4));
    {
        const std::string value = Str("PC", "PortArray", counts, mlnk);
        size_t start = 0;
        for (int n = 0; n < 5 && start <= value.size(); ++n) {
            size_t comma = value.find(',', start);
            std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!part.empty()) SetPortCount(w.PortArray, n, Number(part) % 16);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // 2, 3. Serial PC ports.
    for (int n = 0; n < 10; ++n) {
        const LineSetting& def = d.Lines[10 + n];
        const std::string value = Str("PC", ("Port" + std::to_string(n)).c_str(), PortValue(def, defsep), mlnk);
        if (value.empty()) continue;
        const std::vector<std::string> f = Fields(value);
        LineSetting& l = w.Lines[10 + n];
        if (f.size() > 0) l.Port = static_cast<uint8_t>(Number(f[0]));
        if (f.size() > 1) PUT(l.Speed, f[1]);
    }
    if (!anyPort(10)) {
        w.Lines[10].Port = PortNumber(Int("PC", "PCPort", 0, mlnk));
        PUT(w.Lines[10].Speed, Str("PC", "Speed", d.Lines[10].Speed, mlnk, 6));
    }
    // 4, 5. Modems.
    for (int n = 0; n < 10; ++n)
        ReadModem(w.Lines[20 + n],
                  Str("Modem", ("Port" + std::to_string(n)).c_str(), ModemValue(d.Lines[20 + n], defsep), mlnk));
    if (!anyPort(20)) {
        LineSetting& l = w.Lines[20];
        l.Port = PortNumber(Int("Modem", "ModemPort", 0, mlnk));
        PUT(l.Speed, Str("Modem", "Speed", d.Lines[20].Speed, mlnk, 6));
        l.LifeTime = static_cast<uint8_t>(Int("Modem", "LifeTime", d.Lines[20].LifeTime, mlnk));
        PUT(l.Command, Str("Modem", "DialCmd", "", mlnk, 80));
        l.Initiate = d.Lines[20].Initiate;
        l.UnitType = d.Lines[20].UnitType;
    }
    // 6, 7. Terminal servers.
    for (int n = 0; n < 10; ++n) {
        const std::vector<std::string> f =
            Fields(Str("MSS1", ("Port" + std::to_string(n)).c_str(), TerminalValue(d.Lines[30 + n], defsep), mlnk));
        LineSetting& l = w.Lines[30 + n];
        if (f.size() > 0) l.Port = static_cast<uint8_t>(Number(f[0]));
        if (f.size() > 1) PUT(l.Speed, f[1]);
        if (f.size() > 2) l.LifeTime = static_cast<uint8_t>(Number(f[2]));
        if (f.size() > 3) l.Initiate = static_cast<uint8_t>(Number(f[3]));
        if (f.size() > 4) l.UnitType = static_cast<uint8_t>(Number(f[4]));
        if (f.size() > 5) PUT(l.IPaddr, f[5]);
        if (f.size() > 6) PUT(l.GWaddr, f[6]);
        if (f.size() > 7) PUT(l.SNaddr, f[7]);
        if (f.size() > 8) PUT(l.IPport, f[8]);
        if (f.size() > 9) {
            const size_t slash = f[9].find_last_of('\\');
            PUT(l.ConfigFile, install + "\\DATAB\\" + (slash == std::string::npos ? f[9] : f[9].substr(slash + 1)));
        }
    }
    if (!anyPort(30)) {
        LineSetting& l = w.Lines[30];
        const LineSetting& def = d.Lines[30];
        l.Port = PortNumber(Int("MSS1", "Port", 0, mlnk));
        PUT(l.Speed, Str("MSS1", "Speed", def.Speed, mlnk, 6));
        l.LifeTime = static_cast<uint8_t>(Int("MSS1", "LifeTime", def.LifeTime, mlnk));
        PUT(l.IPaddr, Str("MSS1", "IPaddr", def.IPaddr, mlnk, 15));
        PUT(l.GWaddr, Str("MSS1", "GWaddr", def.GWaddr, mlnk, 15));
        PUT(l.SNaddr, Str("MSS1", "SNaddr", def.SNaddr, mlnk, 15));
        PUT(l.Command, Str("MSS1", "MsgCmd", "", mlnk, 80));
        PUT(l.ConfigFile, Str("MSS1", "ConfigFile", install + "\\DATAB\\" + def.ConfigFile, mlnk, 80));
        l.Initiate = def.Initiate;
        l.UnitType = def.UnitType;
        PUT(l.IPport, def.IPport);
    }
    // 8. Modems of the second line driver.
    for (int n = 0; n < 10; ++n)
        ReadModem(w.Lines[50 + n],
                  Str("Ipdrv2-MDM", ("Port" + std::to_string(n)).c_str(), ModemValue(d.Lines[50 + n], defsep), mlnk));
    // 9, 10. The j5 alarm line and the GSM modem.
    {
        LineSetting& j = w.Lines[5];
        j.Port = PortNumber(Int("J5", "Port", d.Lines[5].Port, mlnk));
        PUT(j.Speed, Str("J5", "Speed", d.Lines[5].Speed, mlnk, 6));
        j.LifeTime = static_cast<uint8_t>(Int("J5", "LifeTime", d.Lines[5].LifeTime, mlnk));
        w.NetAddr = static_cast<uint8_t>(Int("J5", "NetAddr", d.NetAddr, mlnk));
        LineSetting& g = w.Lines[6];
        g.Port = PortNumber(Int("GSMsms", "Port", d.Lines[6].Port, mlnk));
        PUT(g.Speed, Str("GSMsms", "Speed", d.Lines[6].Speed, mlnk, 6));
        PUT(g.IPaddr, Str("GSMsms", "PinCode", d.Lines[6].IPaddr, mlnk, 15));
        PUT(g.GWaddr, Str("GSMsms", "PhoneNo", d.Lines[6].GWaddr, mlnk, 15));
        g.Flag = Int("GSMsms", "StartupAlarm", d.Lines[6].Flag, mlnk);
    }
    // 11. The TCP links.
    {
        LineSetting& a = w.Lines[4];
        const LineSetting& da = d.Lines[4];
        a.Port = static_cast<uint8_t>(Int("WinSock-A", "Port", da.Port, mlnk));
        a.LifeTime = static_cast<uint8_t>(Int("WinSock-A", "LifeTime", da.LifeTime, mlnk));
        PUT(a.Command, Str("WinSock-A", "hostID", "", mlnk, 80));
        PUT(a.IPaddr, Str("WinSock-A", "IPaddr", da.IPaddr, mlnk, 15));
        PUT(a.IPport, Str("WinSock-A", "IPport", da.IPport, mlnk, 10));
        a.Flag = Int("WinSock-A", "TelnetPad", da.Flag, mlnk);
        const char* sections[2] = {"WinSock-B", "WinSock-C"};
        for (int k = 0; k < 2; ++k) {
            LineSetting& l = w.Lines[7 + k];
            const LineSetting& dl = d.Lines[7 + k];
            l.Port = static_cast<uint8_t>(Int(sections[k], "Port", dl.Port, mlnk));
            PUT(l.Command, Str(sections[k], "hostID", "", mlnk, 80));
            l.LifeTime = static_cast<uint8_t>(Int(sections[k], "LifeTime", dl.LifeTime, mlnk));
            PUT(l.IPport, Str(sections[k], "IPport", dl.IPport, mlnk, 10));
            PUT(l.IPPServer, Str(sections[k], "IPPServer", dl.IPPServer, mlnk, 10));
            PUT(l.IPpClient, Str(sections[k], "IPpClient", dl.IPpClient, mlnk, 10));
        }
    }
    // 12.
    w.InitiateCount = static_cast<int16_t>(Int("Modem", "InitiateCount", d.InitiateCount, mlnk));
    w.InitiateSelected = d.InitiateSelected;
    // 13. Command strings into the next free slot.
    w.CommandBlock.assign(kCommandSlots, CommandString{});
    for (int n = 1, slot = 0; n <= 10; ++n) {
        const std::string value = Str("CommandStrings", ("CmdStr" + std::to_string(n)).c_str(), "", mlnk, 254);
        if (value.empty()) continue;
        PUT(w.CommandBlock[slot].Text, value.substr(0, 120));
        ++slot;
    }
    // 14. The router table: own range, the user's lines, the catch-all line.
    int count = Int("Router", "LineCount", 2, mlnk);
    if (count > kRouterLines) count = kRouterLines;
    if (count < 2) count = 2;
    w.RouterLineCount = static_cast<int16_t>(count);
    w.RouterBlock.assign(kRouterLines, RouterLine{});
    const int net = Number(w.PCNet);
    w.RouterBlock[0] = RouterLine{NetworkFrom(net), NetworkTo(net), 0, {}, 0};
    for (int n = 1; n <= count - 2; ++n) {
        const std::string value = Str("Router", ("Line" + std::to_string(n)).c_str(), "", mlnk, 78);
        if (value.empty()) continue;
        // The value ends where its comment begins.
        const std::vector<std::string> f = Fields(value.substr(0, value.find(';')));
        RouterLine& r = w.RouterBlock[n];
        r.From = static_cast<int16_t>(f.size() > 0 ? Number(f[0]) : 0);
        r.To = static_cast<int16_t>(f.size() > 1 ? Number(f[1]) : 0);
        r.Channel = static_cast<int16_t>(f.size() > 2 ? Number(f[2]) : 0);
        std::string phone = f.size() > 3 ? f[3] : "";
        if (phone == " ") phone.clear();
        while (!phone.empty() && phone.back() == ' ') phone.pop_back();
        PUT(r.Phone, phone.substr(0, 30));
        r.Initiate = static_cast<int16_t>(f.size() > 4 ? Number(f[4]) : 0);
    }
    w.RouterBlock[count - 1] = RouterLine{1, 32765, 1, {}, 0};
    // 15. Initiate strings and their use by the router lines.
    w.InitiateBlock.assign(kInitiateSlots, InitiateString{});
    SplitInitiate(w.InitiateBlock[0], Str("MSS1", "Initiate0", "", mlnk, 78));
    for (int n = 1; n < kInitiateSlots; ++n) {
        InitiateString& s = w.InitiateBlock[n];
        s.Number = static_cast<int16_t>(n);
        const std::string value = Str("Modem", ("Initiate" + std::to_string(n)).c_str(), "", mlnk, 78);
        if (!value.empty()) SplitInitiate(s, value);
    }
    for (int n = 1; n <= count - 2; ++n) {
        const int used = w.RouterBlock[n].Initiate;
        if (used >= 0 && used < kInitiateSlots) w.InitiateBlock[used].Flags |= 1;
    }
    w.InitiateBlock[1].Flags |= 1;
}

void SetupReadConfig(SetupConfig& w, SetupConfig& d, HWND settingsDialog) {
    const std::string mlnk = Mlnk(), tesk = TeskIniFile();
    // 1. The PC's own system address.
    {
        const std::string def = std::string(d.PCNet) + ":" + d.PCNode;
        const std::string value = Str("PC", "PCSysAdr", def, mlnk);
        const size_t colon = value.find(':');
        PUT(w.PCNet, value.substr(0, colon).substr(0, 3));
        PUT(w.PCNode, colon == std::string::npos ? std::string() : value.substr(colon + 1, 3));
        PUT(d.PCNet, w.PCNet);
        PUT(d.PCNode, w.PCNode);
    }
    // 2. Lines, initiate and command strings, router.
    for (int ch = 0; ch < kChannels; ++ch) w.Lines[ch] = d.Lines[ch];
    w.PortArray = d.PortArray;
    w.FieldSeparator = d.FieldSeparator;
    w.FontStyle = d.FontStyle;
    SetupReadLines(w, d);
    // 3.
    auto yes = [&](const char* section, const char* key, int def) {
        return Str(section, key, def ? "yes" : "no", tesk) == "yes" ? 1 : 0;
    };
    w.AlarmSound = static_cast<int16_t>(Int("Alarm", "AlarmSound", d.AlarmSound, tesk));
    w.AlarmBeepLength = static_cast<int16_t>(Int("Alarm", "AlarmBeepLength", d.AlarmBeepLength, tesk));
    w.HistoricalData = static_cast<int16_t>(Int("Alarm", "HistoricalData", d.HistoricalData, tesk));
    w.AlarmAcknoPrint = yes("Alarm", "AlarmAcknoPrint", d.AlarmAcknoPrint);
    w.AlarmPrint = yes("Alarm", "AlarmPrint", d.AlarmPrint);
    w.PrnSpChanges = Int("ZRCCtrl", "PrnSpChanges", d.PrnSpChanges, tesk);
    w.PrintJobDistance = static_cast<int16_t>(Int("Printers", "PrintJobDistance", d.PrintJobDistance, tesk));
    w.PrintLogonLogoff = Int("Systeminfo", "PrintLogonLogoff", d.PrintLogonLogoff, tesk);
    w.AutoStartDelay = static_cast<uint8_t>(Int("Systeminfo", "AutoStartDelay", d.AutoStartDelay, tesk));
    w.UseCallback = Int("ZRLog", "UseCallback", d.UseCallback, tesk);
    w.bStartWithNewPage = Int("Taskrun", "bStartWithNewPage", d.bStartWithNewPage, tesk);
    w.iMaxViewEnabled = static_cast<int16_t>(Int("Histview", "iMaxViewEnabled", d.iMaxViewEnabled, tesk));
    // 4.
    w.AutoStart = GetFileAttributes((InstallDir() + "\\startaut.zrm").c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
    // 5.
    w.CyclicDelay = static_cast<uint8_t>(Int("Setup", "CyclicDelay", d.CyclicDelay, tesk));
    w.HarddiskCache = Int("Setup", "HarddiskCache", d.HarddiskCache, tesk);
    d.HarddiskCache = w.HarddiskCache;
    w.TORLINKTimeOut = static_cast<int16_t>(Int("Setup", "TORLINKTimeOut", d.TORLINKTimeOut, tesk));
    w.RemoteTimeOut = static_cast<int16_t>(Int("Setup", "RemoteTimeOut", d.RemoteTimeOut, tesk));
    w.PasswordTimeOut = static_cast<int16_t>(Int("Setup", "PasswordTimeOut", d.PasswordTimeOut, tesk));
    w.HideAlarmPopUpWindow = static_cast<uint32_t>(Int("Alarm", "HideAlarmPopUpWindow", d.HideAlarmPopUpWindow, tesk));
    // 6.
    w.DisplayPhoneNo = Int("Advanced", "DisplayPhoneNo", d.DisplayPhoneNo, mlnk);
    w.ComWinJob = static_cast<int16_t>(Int("Advanced", "ComWinJob", d.ComWinJob, mlnk));
    w.DisplayComWindow = Int("Advanced", "DisplayComWindow", d.DisplayComWindow, mlnk);
    if (settingsDialog) CheckDlgButton(settingsDialog, 221, w.DisplayComWindow ? BST_CHECKED : BST_UNCHECKED);
    // 7.
    w.DeleteTime = static_cast<uint8_t>(Int("ZRLOG", "DeleteTime", d.DeleteTime, tesk));
    w.SelClrZRAPer = static_cast<uint8_t>(Int("ZRLOG", "SelClrZRAPer", d.SelClrZRAPer, tesk));
    w.ZRMKeepTime = static_cast<uint16_t>(Int("ZRLOG", "ZRMKeepTime", d.ZRMKeepTime, tesk));
    w.wConnectTimeout = static_cast<uint16_t>(Int("Advanced", "wConnectTimeout", d.wConnectTimeout, mlnk));
    w.wBlocateTimeout = static_cast<uint16_t>(Int("Advanced", "wBlocateTimeout", d.wBlocateTimeout, mlnk));
    w.WeeklyCollect = static_cast<uint32_t>(Int("ZRLOG", "WeeklyCollect", d.WeeklyCollect, tesk));
    w.CollectDay = static_cast<int16_t>(Int("ZRLOG", "CollectDay", d.CollectDay, tesk));
    const int collect = Int("ZRLOG", "CollectTime", d.CollectHour * 60 + d.CollectMinute, tesk);
    w.CollectHour = static_cast<int16_t>(collect / 60);
    w.CollectMinute = static_cast<int16_t>(collect - 60 * w.CollectHour);
    w.TrigDelay = static_cast<int16_t>(Int("ZRLOG", "TrigDelay", d.TrigDelay, tesk));
    w.DropLine = Int("ZRLOG", "DropLine", d.DropLine, tesk);
    w.RealTimeBackup = Int("ZRLOG", "RealTimeBackup", d.RealTimeBackup, tesk);
    w.MaxRetries = static_cast<int16_t>(Int("Alarmrouting", "MaxRetries", d.MaxRetries, tesk));
    // 8. The screen saver.
    {
        std::string aktiv = Str("ScreenSave", "Aktiv", "", tesk, 6);
        PUT(w.Aktiv, aktiv.empty() ? std::string(d.Aktiv) : aktiv);
        const std::string time = Str("ScreenSave", "Time", "", tesk);
        w.Time = time.empty() ? d.Time : Number(time);
        w.UsePassword = static_cast<uint32_t>(Int("ScreenSave", "UsePassword", d.UsePassword, tesk));
        const std::string notActiv = Str("ScreenSave", "NotActiv", "NONE", tesk);
        w.NotActiv = !notActiv.empty() && notActiv != "NONE" ? 1 : 0;
    }
    w.FontStyle = static_cast<uint8_t>(Int("Fonts", "FontStyle", d.FontStyle, tesk));
    // 9. Languages.
    for (LanguageEntry& e : w.Languages) e = LanguageEntry{};
    PUT(w.CurrentLanguage, Str("Language", "CurrentLanguage", "", tesk, 24));
    w.HelpSuffix[0] = '\0';
    for (int n = 0; n < kLanguages; ++n) {
        char key[8];
        std::snprintf(key, sizeof key, "Lan%02d", n);
        const std::string value = Str("Language", key, "", tesk);
        if (value.empty()) break;
        LanguageEntry& e = w.Languages[n];
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t comma = value.find(',', start);
            parts.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        PUT(e.Name, parts[0]);
        if (parts.size() > 1) PUT(e.TextSuffix, parts[1]);
        if (parts.size() > 2) PUT(e.HelpSuffix, parts[2]);
        if (strcasecmp(e.Name, w.CurrentLanguage) == 0) PUT(w.HelpSuffix, e.HelpSuffix);
    }
}

std::string RouterLineText(const RouterLine& r, int index, char sep) {
    std::string value = std::to_string(r.From) + sep + std::to_string(r.To) + sep + std::to_string(r.Channel);
    const bool dial = (r.Channel >= 2 && r.Channel <= 8) || (r.Channel >= 20 && r.Channel <= 59);
    if (dial) value += sep + std::string(r.Phone[0] ? r.Phone : " ") + sep + std::to_string(r.Initiate);
    const size_t width = index < 10 ? 60 : index < 100 ? 59 : 58;
    if (value.size() < width) value.append(width - value.size(), ' ');
    char comment[48];
    std::snprintf(comment, sizeof comment, ";%03d:%03d -> %03d:%03d", r.From / 128, r.From % 128, r.To / 128,
                  r.To % 128);
    return value + comment;
}

namespace {

// ---- writing aside ----

// The files of one save: each INI file is copied beside itself and written
// there; whole files are kept in memory. Commit puts everything in place.
class Staging {
public:
    ~Staging() { Discard(); }
    // The copy to write instead of `file`.
    std::string Ini(const std::string& file) {
        for (auto& f : inis_)
            if (f.first == file) return f.second;
        const std::string linux = zrm::map_path(file);
        const std::string copy = linux + ".setup-" + std::to_string(getpid());
        if (GetFileAttributes(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (!CopyFile(file.c_str(), copy.c_str(), FALSE)) failed_ = true;
        } else {
            std::ofstream(copy, std::ios::binary).flush();
        }
        inis_.push_back({file, copy});
        return copy;
    }
    void Whole(const std::string& file, const std::string& content) { wholes_.push_back({file, content}); }
    void Remove(const std::string& file) { removes_.push_back(file); }
    bool failed() const { return failed_; }
    // Every file in its place; false when one could not be put there.
    bool Commit() {
        bool ok = !failed_;
        for (auto& w : wholes_) {
            const std::string linux = zrm::map_path(w.first);
            const std::string tmp = linux + ".setup-" + std::to_string(getpid());
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << w.second;
            out.close();
            if (!out || std::rename(tmp.c_str(), linux.c_str()) != 0) {
                std::remove(tmp.c_str());
                ok = false;
            }
        }
        for (auto& f : inis_)
            if (std::rename(f.second.c_str(), zrm::map_path(f.first).c_str()) != 0) ok = false;
        inis_.clear();
        for (const std::string& r : removes_) DeleteFile(r.c_str());
        return ok;
    }
    void Discard() {
        for (auto& f : inis_) std::remove(f.second.c_str());
        inis_.clear();
    }

private:
    std::vector<std::pair<std::string, std::string>> inis_, wholes_;
    std::vector<std::string> removes_;
    bool failed_ = false;
};

// Can the file be created where it is to go?
bool Creatable(const std::string& file) {
    const std::string linux = zrm::map_path(file);
    const std::string probe = linux + ".setup-probe-" + std::to_string(getpid());
    FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
    std::remove(probe.c_str());
    return true;
}

}  // namespace

int SetupWriteConfig(SetupConfig& w) {
    SetupState& s = Setup();
    Staging stage;
    const std::string teskName = TeskIniFile(), mlnkName = Mlnk();
    const std::string tesk = stage.Ini(teskName);
    bool stop = false;
    auto put = [&](const std::string& file, const char* section, const char* key, const std::string& value) {
        if (stop) return;
        if (!WritePrivateProfileString(section, key, value.c_str(), file.c_str())) stop = true;
    };
    auto del = [&](const std::string& file, const char* section, const char* key) {
        if (!stop) WritePrivateProfileString(section, key, nullptr, file.c_str());
    };
    auto num = [](long v) { return std::to_string(v); };
    auto step = [&] {
        if (!stop && !SetupStep()) stop = true;
        return !stop;
    };
    // 1.
    ProgressClearTexts();
    ProgressText(IDC_PROGRESS_LINE1, "%s", SetupText(7).c_str());
    ProgressText(IDC_PROGRESS_LINE2, "%s %s", SetupText(8).c_str(), teskName.c_str());
    ProgressSetPos(0);
    ProgressSetRange(55);
    // 2. TESK.INI.
    struct Key {
        const char* section;
        const char* key;
        std::string value;
    };
    ZRTrace("\n Beep Length in seconds %d", w.AlarmBeepLength);
    const std::vector<Key> teskKeys = {
        {"Systeminfo", "PrintLogonLogoff", num(w.PrintLogonLogoff)},
        {"Systeminfo", "AutoStartDelay", num(w.AutoStartDelay)},
        {"ZRCCtrl", "PrnSpChanges", num(w.PrnSpChanges)},
        {"Alarm", "AlarmSound", num(w.AlarmSound)},
        {"Alarm", "AlarmBeepLength", num(w.AlarmBeepLength)},
        {"Alarm", "HistoricalData", num(w.HistoricalData)},
        {"Alarm", "AlarmPrint", w.AlarmPrint ? "yes" : "no"},
        {"Alarm", "AlarmAcknoPrint", w.AlarmAcknoPrint ? "yes" : "no"},
        {"Setup", "CyclicDelay", num(w.CyclicDelay)},
        {"Setup", "HarddiskCache", num(w.HarddiskCache)},
        {"Setup", "TORLINKTimeOut", num(w.TORLINKTimeOut)},
        {"Setup", "RemoteTimeOut", num(w.RemoteTimeOut)},
        {"Setup", "PasswordTimeOut", num(w.PasswordTimeOut)},
        {"Alarm", "HideAlarmPopUpWindow", num(w.HideAlarmPopUpWindow)},
        {"ScreenSave", "Aktiv", w.Aktiv},
        {"ScreenSave", "Time", num(w.Time)},
        {"ScreenSave", "UsePassword", num(w.UsePassword)},
        {"ScreenSave", "NotActiv", w.NotActiv ? "VUVUD" : "NONE"},
        {"ZRLog", "UseCallback", num(w.UseCallback)},
        {"ZRLOG", "WeeklyCollect", num(w.WeeklyCollect)},
        {"ZRLOG", "CollectDay", num(w.CollectDay)},
        {"ZRLOG", "CollectTime", num(w.CollectHour * 60 + w.CollectMinute)},
        {"ZRLOG", "SelClrZRAPer", num(w.SelClrZRAPer)},
        {"ZRLOG", "ZRMKeepTime", num(w.ZRMKeepTime)},
        {"ZRLOG", "DeleteTime", num(w.DeleteTime)},
        {"ZRLOG", "TrigDelay", num(w.TrigDelay)},
        {"ZRLOG", "DropLine", num(w.DropLine)},
        {"ZRLOG", "RealTimeBackup", num(w.RealTimeBackup)},
        {"Fonts", "FontStyle", num(w.FontStyle)},
        {"Histview", "iMaxViewEnabled", num(w.iMaxViewEnabled)},
        {"Alarmrouting", "MaxRetries", num(w.MaxRetries)},
        {"Taskrun", "bStartWithNewPage", num(w.bStartWithNewPage)},
        {"Printers", "PrintJobDistance", num(w.PrintJobDistance)},
    };
    for (const Key& k : teskKeys) {
        put(tesk, k.section, k.key, k.value);
        if (!step()) return 0;
    }
    // 3. The language: the chosen list line up to its first comma.
    std::string language = w.CurrentLanguage;
    language = language.substr(0, language.find(','));
    std::string suffix;
    for (const LanguageEntry& e : w.Languages)
        if (e.Name[0] && strcasecmp(e.Name, language.c_str()) == 0) suffix = e.TextSuffix;
    if (language.empty())
        del(tesk, "Language", "CurrentLanguage");
    else
        put(tesk, "Language", "CurrentLanguage", language);
    if (!step()) return 0;
    // 4. setlang.bat.
    const std::string install = InstallDir();
    const std::string setlang = install + "\\setlang.bat";
    if (!Creatable(setlang)) {
        SetupWarning(9);
        return 0;
    }
    stage.Whole(setlang, "set TESKTEXT=" + install + "\\DATAB\\" + suffix + "\r\n");
    // 5. The autostart file and entry.
    const std::string autostartFile = install + "\\startaut.zrm";
    std::string load;
    {
        const bool vista = GetPrivateProfileInt("Install_OS", "Vista", 0, teskName.c_str()) != 0;
        if (w.AutoStart) {
            if (!Creatable(autostartFile)) {
                SetupWarning(9);
                return 0;
            }
            stage.Whole(autostartFile, s.zrmmMode ? "ZRMM" : "ZRM");
        } else {
            stage.Remove(autostartFile);
        }
        load = AutostartList(AutostartReadList(), install, w.AutoStart != 0, vista);
    }
    if (!step()) return 0;
    // 6, 7. MLNK.INI.
    const std::string mlnk = stage.Ini(mlnkName);
    ProgressText(IDC_PROGRESS_LINE2, "%s %s", SetupText(8).c_str(), mlnkName.c_str());
    const char sep = w.FieldSeparator ? w.FieldSeparator : kDefaultSeparator;
    {
        char counts[32];
        std::snprintf(counts, sizeof counts, "%d,%d,%d,%d,%d", PortCount(w.PortArray, 0), PortCount(w.PortArray, 1),
                      PortCount(w.PortArray, 2), PortCount(w.PortArray, 3), PortCount(w.PortArray, 4));
        put(mlnk, "PC", "PortArray", counts);
        char address[16];
        std::snprintf(address, sizeof address, "%03d:%03d", Number(w.PCNet), Number(w.PCNode));
        put(mlnk, "PC", "PCSysAdr", address);
        if (!step()) return 0;
    }
    for (int n = 0; n < 10; ++n) put(mlnk, "PC", ("Port" + std::to_string(n)).c_str(), PortValue(w.Lines[10 + n], sep));
    if (!step()) return 0;
    for (int n = 0; n < 10; ++n)
        put(mlnk, "MSS1", ("Port" + std::to_string(n)).c_str(), TerminalValue(w.Lines[30 + n], sep));
    if (!step()) return 0;
    {
        const LineSetting& a = w.Lines[4];
        put(mlnk, "WinSock-A", "Port", num(a.Port));
        put(mlnk, "WinSock-A", "LifeTime", num(a.LifeTime));
        put(mlnk, "WinSock-A", "IPaddr", a.IPaddr);
        put(mlnk, "WinSock-A", "IPport", a.IPport);
        put(mlnk, "WinSock-A", "TelnetPad", num(a.Flag));
        const char* sections[2] = {"WinSock-B", "WinSock-C"};
        for (int k = 0; k < 2; ++k) {
            const LineSetting& l = w.Lines[7 + k];
            put(mlnk, sections[k], "Port", num(l.Port));
            put(mlnk, sections[k], "LifeTime", num(l.LifeTime));
            put(mlnk, sections[k], "IPport", l.IPport);
            put(mlnk, sections[k], "IPPServer", l.IPPServer);
            put(mlnk, sections[k], "IPpClient", l.IPpClient);
        }
        const LineSetting& j = w.Lines[5];
        put(mlnk, "J5", "Port", num(j.Port));
        put(mlnk, "J5", "Speed", j.Speed);
        put(mlnk, "J5", "LifeTime", num(j.LifeTime));
        put(mlnk, "J5", "NetAddr", num(w.NetAddr));
        const LineSetting& g = w.Lines[6];
        put(mlnk, "GSMsms", "Port", num(g.Port));
        put(mlnk, "GSMsms", "Speed", g.Speed);
        put(mlnk, "GSMsms", "PinCode", g.IPaddr);
        put(mlnk, "GSMsms", "PhoneNo", g.GWaddr);
        put(mlnk, "GSMsms", "StartupAlarm", num(g.Flag));
        if (!step()) return 0;
    }
    auto initiateValue = [](const InitiateString& slot) { return std::string(slot.Name) + "," + slot.Text; };
    // 8.
    if (!w.InitiateBlock.empty()) {
        if (w.InitiateBlock[0].Name[0])
            put(mlnk, "MSS1", "Initiate0", initiateValue(w.InitiateBlock[0]));
        else
            del(mlnk, "MSS1", "Initiate0");
        if (!step()) return 0;
    }
    // 9.
    if (!w.CommandBlock.empty()) {
        for (int n = 0; n < 10; ++n) {
            const std::string key = "CmdStr" + std::to_string(n + 1);
            if (w.CommandBlock[n].Text[0])
                put(mlnk, "CommandStrings", key.c_str(), w.CommandBlock[n].Text);
            else
                del(mlnk, "CommandStrings", key.c_str());
        }
        if (!step()) return 0;
    }
    // 10.
    if (!w.InitiateBlock.empty()) {
        put(mlnk, "Modem", "InitiateCount", num(w.InitiateCount));
        for (int n = 1; n < kInitiateSlots; ++n) {
            const std::string key = "Initiate" + std::to_string(n);
            if (w.InitiateBlock[n].Name[0])
                put(mlnk, "Modem", key.c_str(), initiateValue(w.InitiateBlock[n]));
            else
                del(mlnk, "Modem", key.c_str());
        }
        if (!step()) return 0;
    }
    // 11. The router, rebuilt whole.
    if (!w.RouterBlock.empty()) {
        int count = w.RouterLineCount;
        if (count > kRouterLines) count = kRouterLines;
        if (count < 2) count = 2;
        if (!stop) WritePrivateProfileString("Router", nullptr, nullptr, mlnk.c_str());
        put(mlnk, "Router", "LineCount", num(count));
        const int net = Number(w.PCNet);
        w.RouterBlock[0] = RouterLine{NetworkFrom(net), NetworkTo(net), 0, {}, 0};
        for (int n = 0; n < count; ++n)
            put(mlnk, "Router", ("Line" + std::to_string(n)).c_str(), RouterLineText(w.RouterBlock[n], n, sep));
        const RouterLine& own = w.RouterBlock[0];
        std::string line0 = RouterLineText(own, 0, sep);
        line0 = line0.substr(0, line0.find(';'));
        char comment[64];
        std::snprintf(comment, sizeof comment, ";00.000.%03d:%04d -> 00.000.%03d:%04d", (own.From / 1024) % 256,
                      own.From % 1024, (own.To / 1024) % 256, own.To % 1024);
        put(mlnk, "ZR2-Router", "Line0", line0 + comment);
        for (int n = 0; n < 10; ++n)
            put(mlnk, "Modem", ("Port" + std::to_string(n)).c_str(), ModemValue(w.Lines[20 + n], sep));
        for (int n = 0; n < 10; ++n)
            put(mlnk, "Ipdrv2-MDM", ("Port" + std::to_string(n)).c_str(), ModemValue(w.Lines[50 + n], sep));
        if (!step()) return 0;
    }
    // 13.
    put(mlnk, "Advanced", "DisplayPhoneNo", num(w.DisplayPhoneNo));
    put(mlnk, "Advanced", "DisplayComWindow", num(w.DisplayComWindow));
    put(mlnk, "Advanced", "ComWinJob", num(w.ComWinJob));
    put(mlnk, "Advanced", "wConnectTimeout", num(w.wConnectTimeout));
    put(mlnk, "Advanced", "wBlocateTimeout", num(w.wBlocateTimeout));
    if (!step() || stop || stage.failed()) {
        if (!s.cancelled) SetupWarning(9);
        return 0;
    }
    // Everything written: the files take their places together.
    if (!stage.Commit() || !WriteProfileString("windows", "load", load.c_str())) {
        SetupWarning(9);
        return 0;
    }
    // 12. The blocks are released.
    w.InitiateBlock.clear();
    w.RouterBlock.clear();
    return 1;
}
