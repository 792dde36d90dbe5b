/*
 * Starts or stops the logs selected in the log list, moved along by messages the dialog posts to
 * itself. Init gathers the eligible lines; for a gateway it sends up to two telegrams and waits
 * for their answers, while PC logs go straight to the database step. DatabaseStep then writes the
 * new state to each log's head record and updates the list line. All of it shares the one state
 * object S, which Init resets, so only one such dialog can run at a time. The dialog closes only
 * when no telegram is outstanding.
 */
#include "StartStopDlg.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Collector.h"
#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "HistdefRecords.h"
#include "LogList.h"
#include "ServiceMessage.h"
#include "Telegrams.h"
#include "ZR32.h"

HWND g_FieldbusWindow = nullptr;
HWND g_CollectorWindow = nullptr;

namespace {

#define MODULE HISTDEF_MODULE("005")

// A copy of one list line taken when the dialog opens. The item data packs the log number in the
// low word and the line flags in the high word.
struct Line {
    int index;
    DWORD data;
    std::string text;
    uint16_t logNo() const { return LOWORD(data); }
    DWORD flags() const { return HIWORD(data); }
};

// sent counts the telegrams posted and open those still unanswered. result is 1 until something
// fails, and becomes IDOK or 0 when the dialog ends.
struct StartStop {
    StartStopContext* ctx = nullptr;
    HWND dialog = nullptr;
    std::vector<Line> eligible;
    GlobalStructHandle slots[2] = {0, 0};
    int sent = 0;
    int open = 0;
    bool showing = false;
    bool commError = false;
    bool stop = false;
    int result = 1;
};
StartStop S;

bool Starting() { return S.ctx->command == IDC_LL_START; }
HWND List() { return GetDlgItem(S.ctx->logList, IDC_LL_LIST); }

std::string LineText(HWND list, int i) {
    char buf[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}

// Only posts the end, so the caller still returns normally and the end message can be ignored
// while a telegram is open. Passing false also clears keep in the caller's context.
void Fail(bool keep = true) {
    S.result = 0;
    if (!keep) S.ctx->keep = 0;
    PostMessage(S.dialog, kMsgEndDialog, 0, 0);
}

void BarStep(int n) { Pgrs000StepPos(static_cast<int16_t>(n)); }

// The limit of started PC logs for the smallest interval among them.
int PcLimit(int smallestInterval) {
    // A shorter interval allows fewer started logs. With interval 2 and an INI increase of 10 the
    // limit is 45 + 10 = 55; the result never exceeds kMaxStartedPcLogs. Intervals outside 1 to 4,
    // including 0 for none found, get the maximum without reading the INI file.
    int limit = kMaxStartedPcLogs;
    switch (smallestInterval) {
    case 1: limit = 20; break;
    case 2: limit = 45; break;
    case 3: limit = 70; break;
    case 4: limit = 95; break;
    default: return kMaxStartedPcLogs;
    }
    limit += static_cast<int>(GetPrivateProfileInt("ZRLog", "IncreaseZRMServiceLog", 0, TeskIniFile()));
    return limit > kMaxStartedPcLogs ? kMaxStartedPcLogs : limit;
}

// The PC's checks before a start: one network and at most 120 started logs.
bool PcStartAllowed() {
    HWND list = List();
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    int started = 0;
    std::string startedNet;
    for (int i = 0; i < n; ++i) {
        const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (!(HIWORD(d) & kLineStarted)) continue;
        ++started;
        // The first three characters of a line's text are its network, and the first started line
        // supplies the one that new logs are compared with.
        if (startedNet.empty()) startedNet = LineText(list, i).substr(0, 3);
    }
    for (const Line& l : S.eligible) {
        const std::string net = l.text.substr(0, 3);
        if (!startedNet.empty() && net != startedNet) {
            const std::string text = HistdefText(440) + " " + startedNet + ".\n" + HistdefText(441) + " " + net +
                                     ".\n\n" + HistdefText(442);
            MessageBox(S.dialog, text.c_str(), "", MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // This counts the whole selection before anything is changed. The tighter limit by interval is
    // checked log by log in DatabaseStep.
    const int total = started + static_cast<int>(S.eligible.size());
    if (total > kMaxStartedPcLogs) {
        const std::string text = HistdefText(444) + " " + std::to_string(total) + " " + HistdefText(445) + "\n" +
                                 HistdefText(446) + " 120.";
        MessageBox(S.dialog, text.c_str(), "", MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// An empty list counts as success. The handle is kept in S.slots until the dialog ends, and there
// are two slots, so callers must check S.sent < 2 first.
bool SendTelegram(const std::vector<uint16_t>& logs) {
    if (logs.empty()) return true;
    const GatewayRecord r =
        MakeGatewayRecord(S.ctx->address, StartStopData(Starting() ? kTgStart : kTgStop, logs), false);
    const GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
    if (!h) {
        ReportGlobalRamError(MODULE, __LINE__);
        return false;
    }
    S.slots[S.sent++] = h;
    ++S.open;
    PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST2, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(S.dialog)),
                SvcHalves(h, kReqGatewayLog));
    return true;
}

// Splits the logs into telegrams of kLogsPerStartTelegram: 150 logs go out as 109 and 41.
void SendGatewayTelegrams() {
    std::vector<uint16_t> gathered;
    for (const Line& l : S.eligible) {
        gathered.push_back(l.logNo());
        if (gathered.size() == kLogsPerStartTelegram && S.sent < 2) {
            // If the second telegram fails while the first is open, the end message is ignored for
            // now; the first one's answer finds result 0 and posts it again.
            if (!SendTelegram(gathered)) return Fail();
            gathered.clear();
        }
    }
    if (!gathered.empty() && S.sent < 2 && !SendTelegram(gathered)) return Fail();
    // With nothing sent no answer will come, so the database step is started from here.
    if (S.sent == 0) PostMessage(S.dialog, kMsgDatabaseStep, 0, 0);
}

// Runs for a gateway only after its telegrams were accepted, so the database follows what the
// gateway has done. Each log is updated on its own: those done before a break keep their new
// state.
void DatabaseStep() {
    const char* table = LogTableOf(S.ctx->kind);
    HWND list = List();
    bool changed = false;
    int started = 0, smallest = 0;
    // The PC limit depends on the logs already running, so their number and smallest interval are
    // gathered first. Intervals of 0 or less are left out.
    if (S.ctx->kind == kKindPc && Starting()) {
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            if (!(HIWORD(d) & kLineStarted)) continue;
            ++started;
            const int iv = LogListInterval(LOWORD(d));
            if (iv > 0 && (smallest == 0 || iv < smallest)) smallest = iv;
        }
    }
    int done = 0;
    for (const Line& l : S.eligible) {
        // Cancel is noticed here, between two logs; PumpMessages at the end of the loop lets the
        // click through.
        if (S.stop) break;
        SetDlgItemText(S.dialog, IDC_PG_TEXT, l.text.substr(0, 29).c_str());
        ZRLOGDEF head{};
        // The head is read afresh, so the update writes back the whole record with only the two
        // fields below changed.
        const short st =
            ReadLogHead(table, S.ctx->address, S.ctx->kind, l.logNo(), &head);
        if (st != 0) {
            ReportDatabaseError(table, st, MODULE, __LINE__);
            S.ctx->keep = 0;
            S.result = 0;
            break;
        }
        if (S.ctx->kind == kKindPc && Starting()) {
            const int iv = LogListInterval(l.logNo());
            // The new log may itself lower the limit. With 45 logs running at a smallest interval
            // of 3 the limit is 70, but adding one with interval 2 makes it 45 (without an INI
            // increase), and 46 is refused.
            const int low = iv > 0 && (smallest == 0 || iv < smallest) ? iv : smallest;
            const int limit = PcLimit(low);
            if (started + 1 > limit) {
                char text[600];
                std::snprintf(text, sizeof text, "%s.\n\n%s %u %s%s %u.", HistdefText(455).c_str(),
                              HistdefText(431).c_str(), static_cast<unsigned>(limit), HistdefText(432).c_str(),
                              HistdefText(433).c_str(), static_cast<unsigned>(low));
                MessageBox(S.dialog, text, "", MB_OK | MB_ICONERROR);
                break;
            }
            ++started;
            smallest = low;
        }
        head.u_StmDat.fStarted = Starting() ? 1 : 0;
        const time_t now = time(nullptr);
        // A started PC log gets the current time cut to the full minute: 1000 becomes 1000 - 40 =
        // 960. Gateway logs and stopped logs get 0.
        head.u_StmDat.lTimeToCollect =
            Starting() && S.ctx->kind == kKindPc ? static_cast<int32_t>(now - now % 60) : 0;
        const short up = DbUpdateC(table, 0, &head, sizeof head);
        if (up != 0) {
            ReportDatabaseError(table, up, MODULE, __LINE__);
            S.ctx->keep = 0;
            S.result = 0;
            break;
        }
        changed = true;
        const DWORD flags = Starting() ? (l.flags() | kLineStarted) : (l.flags() & ~kLineStarted);
        SetLogLineFlags(list, l.logNo(), flags);
        ++done;
        // PC lists are repainted after each log, gateway lists after every 40.
        if (S.ctx->kind == kKindPc || done % 40 == 0) InvalidateRect(list, nullptr, TRUE);
        BarStep(1);
        PumpMessages();
    }
    // Sent once after the loop, and also after a break if at least one log was changed.
    if (changed && S.ctx->kind == kKindPc) BroadcastLogDefinitionsChanged();
    PostMessage(S.dialog, kMsgEndDialog, 0, 0);
}

void Init(HWND dialog, StartStopContext* ctx) {
    // Clears what the previous run left; ctx must be set before Starting() or List() is used, as
    // both read it.
    S = StartStop{};
    S.ctx = ctx;
    S.dialog = dialog;
    ctx->keep = 1;
    InitDialogWindow(nullptr, dialog, IDD_PROGRESS, 0);
    HWND list = List();
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // A start takes lines that are neither started nor marked with an error; a stop takes only
        // started ones. Other selected lines are passed over silently.
        const bool ok = Starting() ? !(HIWORD(d) & (kLineStarted | kLineError)) : (HIWORD(d) & kLineStarted) != 0;
        if (ok) S.eligible.push_back(Line{i, d, LineText(list, i)});
    }
    if (ctx->kind == kKindPc && Starting() && !PcStartAllowed()) {
        S.result = 0;
        PostMessage(dialog, kMsgEndDialog, 0, 0);
        return;
    }
    if (!InstallProgressBar(dialog, IDC_PG_BAR, MODULE, __LINE__)) {
        S.result = 0;
        PostMessage(dialog, kMsgEndDialog, 0, 0);
        return;
    }
    SetWindowText(dialog, HistdefText(Starting() ? 450 : 451).c_str());
    const int n = static_cast<int>(S.eligible.size());
    Pgrs000SetPos(0);
    // A gateway run counts each log twice: one half of the bar for the answers, one for the
    // database.
    Pgrs000SetRange(static_cast<int16_t>(ctx->kind == kKindPc ? n : 2 * n));
    if (ctx->kind == kKindPc) {
        PostMessage(dialog, kMsgDatabaseStep, 0, 0);
        return;
    }
    // A gateway run cannot be cancelled, because stopping between the telegrams and the database
    // would leave the two with different states.
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    SetDlgItemText(dialog, IDC_PG_TEXT, HistdefText(501).c_str());
    if (!g_FieldbusWindow) {
        ShowTextMessage(dialog, 6, MB_OK | MB_ICONERROR);
        return Fail();
    }
    SendGatewayTelegrams();
}

}  // namespace

INT_PTR CALLBACK HISTDEF005CmdStartStopLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        Init(dialog, reinterpret_cast<StartStopContext*>(lParam));
        return TRUE;
    case WM_SVC_DATA: {
        // Counted before the check, since LogAnswerCheck may show a message box and further
        // messages can arrive while it is open.
        if (S.open > 0) --S.open;
        if (S.open == 0) BarStep(static_cast<int>(S.eligible.size()));
        // An answer arriving while the box of another is up is only counted; the outer call then
        // sees the lowered S.open when it goes on.
        if (S.showing) return TRUE;
        S.showing = true;
        int code = 0;
        const int rc = LogAnswerCheck(dialog, LOWORD(lParam), &code, nullptr);
        S.showing = false;
        if (S.result == 0) {
            if (S.open == 0) PostMessage(dialog, kMsgEndDialog, 0, 0);
        } else if (rc == 1) {
            Fail();
        } else if (rc == 2) {
            Fail(false);
        } else if (S.open == 0) {
            PostMessage(dialog, kMsgDatabaseStep, 0, 0);
        }
        return TRUE;
    }
    case WM_SVC_ANSWER:
        if (S.open > 0) --S.open;
        if (!S.commError) {
            S.commError = true;
            ShowTextMessage(dialog, 8, MB_OK | MB_ICONERROR);
        }
        // With two telegrams sent, keep is cleared as well, since the other one may have been
        // carried out.
        Fail(S.sent < 2);
        return TRUE;
    case kMsgDatabaseStep:
        DatabaseStep();
        return TRUE;
    case kMsgEndDialog:
        // The answer handlers read telegrams by handle, so the slots must live until the last
        // answer. Whoever lowers S.open to 0 after a failure posts this message again.
        if (S.open > 0) return TRUE;
        for (GlobalStructHandle& h : S.slots)
            if (h) ZRGlobalDeleteStructC(h), h = 0;
        EndDialog(dialog, S.result ? IDOK : 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Does not close the dialog: the loop in DatabaseStep sees the flag and ends the
            // normal way.
            S.stop = true;
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            SetWindowText(dialog, HistdefText(454).c_str());
        }
        return TRUE;
    }
    return FALSE;
}
