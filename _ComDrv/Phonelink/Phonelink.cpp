// Phonelink: start-up, the hidden frame and dialog, the hand-shake with the
// alarm receiver's router, the text-message requests and their answers,
// system events and the tray icon.
#include "Phonelink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "CommonHelpers.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "DriverProgram.h"

namespace phonelink {

namespace {

// Ties a GSM modem on a serial port to a router window through a hidden dialog. The single Program
// object holds the windows, the settings and the open line with its dialogue, and DialogProc
// steers it by messages. A find message records the router, the start message opens the line, and
// requests from that router then go to the GsmDialogue. The dialogue reports back through the
// GsmHost methods, which post messages. Calls into an installed dialogue are made under the line's
// lock.
unsigned Word(HWND w) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(w)); }

struct Program : GsmHost {
    HWND frame = nullptr, dialog = nullptr;
    HWND router = nullptr, receiver = nullptr, trace = nullptr;
    std::string mlnk;
    std::unique_ptr<comdrv::SerialLine> line;
    std::unique_ptr<GsmDialogue> gsm;
    bool tray = false;

    std::string Ini(const char* key, const char* def, size_t max) {
        return comdrv::LineSettingText(mlnk, "GSMsms", key, def, max);
    }
    int IniInt(const char* key) { return comdrv::LineSettingNumber(mlnk, "GSMsms", key); }

    // Posting lets the dialogue finish its current step before DialogProc delivers the event. The
    // event travels in lParam and its argument in wParam, and DialogProc unpacks them in that
    // order.
    void PostEvent(int event, int arg) override {
        PostMessage(dialog, WM_PL_EVENT, static_cast<WPARAM>(arg), static_cast<LPARAM>(event));
    }
    void Report(int text) override { PostMessage(dialog, WM_PL_SYSEVENT, static_cast<WPARAM>(text), 0); }
    void Notify(unsigned low) override {
        // Set even when no router is known, so that StartDriver can repeat the notice at a later
        // hand-shake.
        ready = true;
        if (router) PostMsgLong(router, WM_SVC_NOTIFY, Word(dialog), SvcHalves(low, SMS_READY_CODE));
    }
    bool ready = false;  // the modem was ready once since the line opened
    void Answer(unsigned result) override {
        if (router) PostMsgLong(router, WM_SVC_ANSWER, Word(dialog), SvcHalves(result, ALARM_TEXT_CODE));
    }
    std::string Setting(const char* key) override {
        return Ini(key, "", std::strcmp(key, "PinCode") == 0 ? 30 : 60);
    }
};

// Built on first use, which already happens while kCommon is initialised. The object stays in
// place, so the member addresses stored there remain valid.
Program& P() {
    static Program p;
    return p;
}

const char* Text(int number) {
    switch (number) {
        case 1: return "Version";
        case 128: return "GSM Comm.Driver";
        case 129: return "Communication port no.# for GSM support could not be opened !";
        case 130: return "Not possible to initiate GSM modem for SMS alarm transmission !";
        case 132: return "Not possible to initiate GSM modem with the selected pin code !";
    }
    return "";
}

std::string LanguageText(int number) {
    char buf[256] = {};
    // A failed lookup or an empty result falls back to the built-in text.
    if (ZRGetStringTxtTaskName("Phonelink", number, buf, sizeof buf) == 0 && buf[0]) return buf;
    return Text(number);
}

void PostSystemEvent(int text, const std::string* argument) {
    comdrv::SendSystemEvent(P().receiver, P().dialog, LanguageText(text), argument);
}

void TrayIcon(bool add) {
    Program& p = P();
    if (!add) {
        if (p.tray) comdrv::RemoveTrayIcon(p.dialog);
        p.tray = false;
        return;
    }
    char tip[128];
    // With Port=4 and Speed=9600 the second line of the tip reads "Com 4,9600".
    std::snprintf(tip, sizeof tip, "%s\n%s %d,%s", "GSM sms channel", "Com", p.IniInt("Port"),
                  p.Ini("Speed", "9600", 8).c_str());
    p.tray = comdrv::AddTrayIcon(p.dialog, kIconId, WM_PL_TRAY, tip);
}

// The order matters: the line's handler holds a bare pointer to the dialogue, and the dialogue
// holds a reference to the line. So the line is closed first, then the dialogue destroyed, then
// the line object. Does nothing when there is no line.
void ReleaseLine() {
    Program& p = P();
    if (!p.line) return;
    p.line->Close();
    TrayIcon(false);
    p.gsm.reset();
    p.line.reset();
    p.ready = false;
}

void StartDriver() {
    Program& p = P();
    // A repeated hand-shake while the line is open changes nothing, but a
    // router that found the driver again (a receiver started anew) is told
    // that the modem is ready.
    if (p.line && p.line->IsOpen()) {
        if (p.ready) p.Notify(0);
        return;
    }
    // A line object that is no longer open is cleared away before a new one is built.
    ReleaseLine();
    int port = p.IniInt("Port");
    if (port <= 0) {
        EndDialog(p.dialog, 0);
        return;
    }
    auto line = comdrv::NewDriverLine(comdrv::Flavour::Phonelink, p.dialog, p.trace);
    uint32_t baud = static_cast<uint32_t>(std::strtoul(p.Ini("Speed", "9600", 99).c_str(), nullptr, 10));
    std::string init[5], send[5];
    for (int i = 0; i < 5; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "Init%d", i);
        // The value is a label, a comma and the command, so a missing key yields a plain AT.
        init[i] = p.Ini(key, "ATTENTION,AT", 100);
        std::snprintf(key, sizeof key, "Send%d", i);
        send[i] = p.Ini(key, "ATTENTION,AT", 100);
    }
    line->SetSecret(p.Ini("PinCode", "", 30));
    auto gsm = std::make_unique<GsmDialogue>(*line, p);
    GsmDialogue* g = gsm.get();
    // The bare pointer stays good after the move into p.gsm below, because moving a unique_ptr
    // does not move the object it owns.
    line->SetHandlers([g](const std::string& text, int index) { g->Event(index, 0, text); });
    // On failure both locals are destroyed, the dialogue before the line it refers to, and p.line
    // stays null. Port 4 is reported as "port no.4".
    if (!line->Open(port, baud)) return comdrv::LineNotOpened(p.receiver, p.dialog, LanguageText(129), port);
    gsm->Configure(init, send, p.IniInt("StartUpAlarm") != 0, p.Ini("ConvSrc", "", 254), p.Ini("ConvDst", "", 254));
    p.line = std::move(line);
    p.gsm = std::move(gsm);
    comdrv::StartDriverLine(*p.line, p.dialog, 2, 2);
    TrayIcon(true);
}

// A text message from the router.
void TakeRequest(HWND from, LPARAM lParam) {
    Program& p = P();
    if (from != p.router) return;  // only the router that found us sends messages
    if (!p.line || !p.gsm) {
        p.Answer(0);  // no line: the message cannot go
        return;
    }
    std::lock_guard<std::recursive_mutex> g(p.line->Lock());
    // Here the low word is the handle of a shared structure holding the message. Any other code
    // carries no message and asks for the last one again.
    if (HIWORD(lParam) == ALARM_TEXT_CODE) {
        AlarmTextMessage m{};
        if (ZRGlobalGetStructC(LOWORD(lParam), &m, sizeof m) != 0) {
            p.Answer(0);
            return;
        }
        // The structure comes from another program, so both texts are terminated here before they
        // are read as strings.
        m.destination[sizeof m.destination - 1] = 0;
        m.text[sizeof m.text - 1] = 0;
        p.gsm->Take(m);
    } else {
        p.gsm->Resend();
    }
}

// Addresses are passed instead of values, so the shared handler sees the current windows. The line
// is fetched through a function because each start replaces it.
const comdrv::DialogCommon kCommon{&P().dialog,   WM_PL_HIDE,   WM_PL_TIMER,
                                   kIconId,        [] { return P().line.get(); },
                                   ReleaseLine,    &P().receiver,
                                   &P().trace,     WM_PL_START};

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Program& p = P();
    INT_PTR result = FALSE;
    // The shared handler goes first; a message it takes does not reach the switch below.
    if (comdrv::HandleDialogCommon(kCommon, hwnd, msg, wParam, lParam, &result)) return result;
    switch (msg) {
        case WM_SVC_FIND:
            if (HIWORD(lParam) == SVC_SMSDRIVER) {
                // Found (again): what is answered from now on belongs to
                // messages handed over after this answer.
                if (p.line && p.gsm) {
                    std::lock_guard<std::recursive_mutex> g(p.line->Lock());
                    p.gsm->Forget();
                }
                p.router = reinterpret_cast<HWND>(wParam);
                PostMsgLong(p.router, WM_SVC_ANSWER, Word(hwnd), SvcHalves(0, SVC_SMSDRIVER));
                PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, Word(hwnd), SvcHalves(0, SVC_COMMTRACE));
                PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, Word(hwnd), SvcHalves(0, SVC_ALARMRECV));
            }
            return TRUE;
        case WM_SVC_REQUEST:
            TakeRequest(reinterpret_cast<HWND>(wParam), lParam);
            return TRUE;
        case WM_PL_SYSEVENT: {
            // Takes ownership of the heap string, so it is freed on return; a zero lParam gives a
            // null argument.
            std::unique_ptr<std::string> arg(reinterpret_cast<std::string*>(lParam));
            PostSystemEvent(static_cast<int>(wParam), arg.get());
            return TRUE;
        }
        case WM_PL_TIMER:
            // Messages can still be queued after the line is released, so its presence is checked
            // each time.
            if (p.line && p.gsm) {
                std::lock_guard<std::recursive_mutex> g(p.line->Lock());
                p.gsm->Event(kEvTimer, static_cast<int>(wParam));
            }
            return TRUE;
        case WM_PL_EVENT:
            if (p.line && p.gsm) {
                std::lock_guard<std::recursive_mutex> g(p.line->Lock());
                p.gsm->Event(static_cast<int>(lParam), static_cast<int>(wParam));
            }
            return TRUE;
        case WM_PL_START:
            StartDriver();
            return TRUE;
        case WM_PL_RELEASE:
            // The tick is stopped before the line it serves is taken down.
            KillTimer(hwnd, comdrv::kTickTimerId);
            ReleaseLine();
            return TRUE;
    }
    return FALSE;
}

}  // namespace

}  // namespace phonelink

int main() {
    using namespace phonelink;
    Program& p = P();
    // Must come before the port check below and StartDriver, since both read their settings from
    // this text.
    p.mlnk = comdrv::LoadLineSettings();
    comdrv::DriverProgram prog{kTaskName,
                               "Phonelink",
                               "Phonelink.exe",
                               [] { return LanguageText(128) + " " + LanguageText(1); },
                               WM_PL_RUNDIALOG,
                               kDialogId,
                               DialogProc,
                               [] { return P().IniInt("Port") != 0; }};
    return comdrv::RunDriverProgram(prog);
}
