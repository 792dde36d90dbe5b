// Gatelink: start-up, the hidden frame and dialog, the hand-shake with the
// field-bus dispatcher and the alarm receiver, the alarms handed over and
// the system events.
#include "Gatelink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AlrecvRecords.h"
#include "CommonHelpers.h"
#include "DriverProgram.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace gatelink {

namespace {

constexpr unsigned kAlarmRecordKind = 2051;
constexpr uint8_t kGatewayDeviceType = 0x22;

unsigned Word(HWND w) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(w)); }

struct Program : GatewayHost {
    HWND dialog = nullptr, receiver = nullptr, trace = nullptr;
    std::string mlnk;
    std::unique_ptr<comdrv::SerialLine> line;
    std::unique_ptr<GatewayDialogue> gateway;
    bool tray = false;

    std::string Ini(const char* section, const char* key, const char* def, size_t max) {
        return comdrv::LineSettingText(mlnk, section, key, def, max);
    }
    int IniInt(const char* section, const char* key) { return comdrv::LineSettingNumber(mlnk, section, key); }

    void HandOver(const GatewayAlarmBlock& b) override {
        auto* copy = new GatewayAlarmBlock(b);
        if (!PostMessage(dialog, WM_GL_ALARM, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
    }
    std::string Initiate() override { return Ini("J5", "Initiate", "Default,AT&FATE0S0=1&D2V1", 254); }
    void Trace(const std::string& text) override {
        if (line) line->TraceText(text);
    }
};

Program& P() {
    static Program p;
    return p;
}

std::string ResourceText(int number);

std::string LanguageText(int number) {
    char buf[256] = {};
    if (ZRGetStringTxtTaskName(kTaskName, number, buf, sizeof buf) == 0 && buf[0]) return buf;
    return ResourceText(number);
}

// The program's own text of that number (before the text table is reached).
std::string ResourceText(int number) {
    char buf[256] = {};
    LoadString(GetModuleHandle(nullptr), static_cast<UINT>(number), buf, sizeof buf);
    return buf;
}

void HandOverGatewayAlarm(const GatewayAlarmBlock& b) {
    Program& p = P();
    alrecv::AlarmRecord r{};
    static_assert(sizeof r == 325);
    const char* line = b.line;
    // The time of the line is the caller's text: only digits are taken.
    for (int at : {5, 6, 8, 9, 11, 12, 14, 15})
        if (line[at] < '0' || line[at] > '9') {
            if (p.line) p.line->TraceText("Alarm line with a time that is not digits dropped");
            return;
        }
    DateTimeText now{};
    GetTimeStamp(reinterpret_cast<char*>(&now));
    if (std::strncmp(line + 14, now.szMonth, 2) > 0) {
        // a month still to come this year is last year's
        const int year = (std::atoi(now.szYear) + 9999) % 10000;  // one year back
        for (int i = 3, y = year; i >= 0; --i, y /= 10) now.szYear[i] = static_cast<char>('0' + y % 10);
    }
    std::memcpy(now.szMonth, line + 14, 2);
    std::memcpy(now.szDay, line + 11, 2);
    std::memcpy(now.szHour, line + 5, 2);
    std::memcpy(now.szMinute, line + 8, 2);
    std::memcpy(r.dtAOpsTid, &now, sizeof r.dtAOpsTid);
    r.byNetAdr = static_cast<uint8_t>(p.IniInt("J5", "NetAddr") & 0xFF);
    int node = 0;
    for (int i = 17; i < 20 && line[i] >= '0' && line[i] <= '9'; ++i) node = node * 10 + (line[i] - '0');
    r.byBusAdr = static_cast<uint8_t>(node);
    r.byBlockType = r.byBlockNo = r.byAlarmNo = 255;
    r.uVirAddr = 0;
    r.byAlarmStat = std::strncmp(line + 49, "ok", 2) == 0 ? 0 : 1;
    std::memcpy(r.szIdCodeZRC, line + 20, 16);
    std::memcpy(r.szIdCodeZRA, b.name, 16);
    std::memcpy(r.szAlarmTxt, line + 39, 21);
    if (p.IniInt("Advanced", "DebugMsg")) std::memcpy(r.szUserTxt, line, 4);
    r.APrio = 1;
    r.byDeviceType = kGatewayDeviceType;
    if (!p.receiver) return;
    GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    if (!h) return;  // dropped
    if (!PostMsgLong(p.receiver, WM_SVC_DATA, Word(p.dialog), SvcHalves(h, kAlarmRecordKind)))
        ZRGlobalDeleteStructC(h);
}

void ReleaseLine() {
    Program& p = P();
    if (!p.line) return;
    p.line->Close();
    if (p.tray) comdrv::RemoveTrayIcon(p.dialog);
    p.tray = false;
    p.gateway.reset();
    p.line.reset();
}

void StartDriver() {
    Program& p = P();
    // A repeated hand-shake while the line is open changes nothing.
    if (p.line && p.line->IsOpen()) return;
    ReleaseLine();
    const int port = p.IniInt("J5", "Port");
    if (port <= 0) {
        EndDialog(p.dialog, 0);
        return;
    }
    auto line = comdrv::NewDriverLine(comdrv::Flavour::Gatelink, p.dialog, p.trace);
    const std::string speed = p.Ini("J5", "Speed", "9600", 99);
    auto gateway = std::make_unique<GatewayDialogue>(*line, p);
    GatewayDialogue* g = gateway.get();
    line->SetHandlers([g](const std::string& text, int index) { g->Event(index, text); },
                      [g](std::string& held) { return g->Received(held); }, [g](bool on) { g->Carrier(on); });
    if (!line->Open(port, static_cast<uint32_t>(std::strtoul(speed.c_str(), nullptr, 10))))
        return comdrv::LineNotOpened(p.receiver, p.dialog, LanguageText(129), port);
    p.line = std::move(line);
    p.gateway = std::move(gateway);
    comdrv::StartDriverLine(*p.line, p.dialog, kTmStart, 1);
    char tip[128];
    std::snprintf(tip, sizeof tip, "%s\n%s %d,%s", "j5 channel", "Com", port, p.Ini("J5", "Speed", "9600", 8).c_str());
    p.tray = comdrv::AddTrayIcon(p.dialog, kIconId, WM_GL_TRAY, tip);
}

const comdrv::DialogCommon kCommon{&P().dialog,   WM_GL_HIDE,   WM_GL_TIMER,
                                   kIconId,        [] { return P().line.get(); },
                                   ReleaseLine,    &P().receiver,
                                   &P().trace,     WM_GL_START};

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Program& p = P();
    INT_PTR result = FALSE;
    if (comdrv::HandleDialogCommon(kCommon, hwnd, msg, wParam, lParam, &result)) return result;
    switch (msg) {
        case WM_SVC_FIND:
            if (HIWORD(lParam) == SVC_LINEDRIVER && LOWORD(lParam) == 0) {
                PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, Word(hwnd), SvcHalves(0, SVC_COMMTRACE));
                PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, Word(hwnd), SvcHalves(0, SVC_ALARMRECV));
            }
            return TRUE;
        case WM_GL_ALARM: {
            std::unique_ptr<GatewayAlarmBlock> b(reinterpret_cast<GatewayAlarmBlock*>(lParam));
            if (b) HandOverGatewayAlarm(*b);
            return TRUE;
        }
        case WM_GL_TIMER:
            if (p.line && p.gateway) {
                std::lock_guard<std::recursive_mutex> g(p.line->Lock());
                p.gateway->Event(static_cast<int>(wParam));
            }
            return TRUE;
        case WM_GL_START:
            StartDriver();
            return TRUE;
        case WM_GL_RELEASE:
            ReleaseLine();
            return TRUE;
        case WM_GL_SYSEVENT:
            comdrv::SendSystemEvent(p.receiver, hwnd, LanguageText(static_cast<int>(wParam)), nullptr);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

}  // namespace gatelink

int main() {
    using namespace gatelink;
    Program& p = P();
    p.mlnk = comdrv::LoadLineSettings();
    comdrv::DriverProgram prog{kTaskName,
                               "Gatelink",
                               "Gatelink.exe",
                               [] { return LanguageText(128) + " " + LanguageText(1); },
                               WM_GL_RUNDIALOG,
                               kDialogId,
                               DialogProc,
                               [] { return P().IniInt("J5", "Port") != 0; },
                               // The start fails with a message: 503 when the automation runtime,
                               // 501 when the structure server could not be reached.
                               [](int rc) { return rc == 1 ? ResourceText(503) : rc == 2 ? ResourceText(501) : ""; }};
    return comdrv::RunDriverProgram(prog);
}
