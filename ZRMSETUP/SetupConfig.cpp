// The configuration record's built-in defaults and the channel names.
#include <cstdio>
#include <cstring>

#include "Setup.h"

namespace {

void Copy(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from);
}
#define SET(field, text) Copy(field, sizeof field, text)

void TcpAddresses(LineSetting& l) {
    SET(l.IPaddr, "0.0.0.0");
    SET(l.GWaddr, "0.0.0.0");
    SET(l.SNaddr, "255.0.0.0");
}

}  // namespace

int PortCount(uint32_t portArray, int n) { return static_cast<int>((portArray >> (4 * n)) & 0xF); }

void SetPortCount(uint32_t& portArray, int n, int count) {
    portArray = (portArray & ~(0xFu << (4 * n))) | (static_cast<uint32_t>(count & 0xF) << (4 * n));
}

const char* LineName(int channel) {
    static const char* const kFixed[10] = {"           ", "           ", "ZRA.MDM ch1", "ZRA.TCP ch1", "ZRA.WinSock",
                                           "j5/Alarm   ", "GSM-SMS    ", "SM.WinSock",  "SC.Winsock",  "           "};
    static char groups[60][12];
    if (channel < 0 || channel >= kChannels) return "";
    if (channel < 10) return kFixed[channel];
    static const char* const kGroup[5] = {"ZRA/j5  ch", "ZRA.MDM ch", "ZRA.TCP ch", "SM.SM  ch", "SM.MDM ch"};
    char* name = groups[channel];
    if (!name[0]) {
        const int n = channel % 10;
        std::snprintf(name, sizeof groups[0], "%s%d", kGroup[channel / 10 - 1], n == 9 ? 0 : n + 1);
    }
    return name;
}

void SetupDefaults(SetupConfig& c) {
    c = SetupConfig{};
    SET(c.PCNet, "255");
    SET(c.PCNode, "124");
    for (int ch = 10; ch < 20; ++ch) SET(c.Lines[ch].Speed, "9600");
    for (int ch : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59}) {
        LineSetting& l = c.Lines[ch];
        SET(l.Speed, "9600");
        l.LifeTime = 10;
        l.Initiate = 1;
        l.UnitType = 1;
    }
    for (int ch = 30; ch < 40; ++ch) {
        LineSetting& l = c.Lines[ch];
        SET(l.Speed, "9600");
        l.LifeTime = 10;
        l.Initiate = 0;
        l.UnitType = 2;
        TcpAddresses(l);
        SET(l.IPport, "23");
        SET(l.ConfigFile, "MSS100.cfg");
    }
    LineSetting& a = c.Lines[4];
    a.LifeTime = 10;
    a.Flag = 1;  // TelnetPad
    TcpAddresses(a);
    SET(a.IPport, "telnet");
    SET(c.Lines[5].Speed, "9600");
    c.Lines[5].LifeTime = 10;
    SET(c.Lines[6].Speed, "9600");
    LineSetting& b = c.Lines[7];
    b.LifeTime = 10;
    TcpAddresses(b);
    SET(b.IPport, "1041");
    SET(b.IPPServer, "1041");
    SET(b.IPpClient, "1042");
    LineSetting& s = c.Lines[8];
    s.LifeTime = 10;
    TcpAddresses(s);
    SET(s.IPport, "80");
    SET(s.IPPServer, "3001");

    c.InitiateCount = 1;
    // Counts 1, 1, 1, 0, 0 and a sixth count 1 that is never written.
    c.PortArray = 0;
    for (int n : {0, 1, 2, 5}) SetPortCount(c.PortArray, n, 1);
    c.RouterLineCount = 2;
    c.AlarmSound = 2;
    c.AlarmBeepLength = 1;
    c.HistoricalData = 6;
    c.PrintJobDistance = 5;
    c.iMaxViewEnabled = 1;
    c.AutoStartDelay = 10;
    c.TORLINKTimeOut = 1;
    c.RemoteTimeOut = 0;
    c.PasswordTimeOut = 1;
    c.MaxRetries = 10;
    c.ComWinJob = 250;
    c.TrigDelay = 5;
    c.DropLine = 1;
    c.RealTimeBackup = 1;
    c.wConnectTimeout = 60;
    c.wBlocateTimeout = 15;
    c.DeleteTime = 19;
    c.SelClrZRAPer = 1;
    c.ZRMKeepTime = 365;
    c.CyclicDelay = 10;
    SET(c.Aktiv, "LOGOFF");
    c.Time = 600;
    c.FieldSeparator = kDefaultSeparator;
}
