// The upload of a gateway's log set-up (dialog 900): the status read, then
// the set-ups, read from the gateway with up to seven requests at once or,
// when the gateway's check value is the stored one, from its set-up file,
// into the scratch table ZRA61LOG.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GatewayList.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "StartStopDlg.h"
#include "Telegrams.h"
#include "ZR32.h"

// Can be replaced or set to null; RunCheck then takes the result as 0.
UploadCheck g_UploadConsistencyCheck = CheckUploadConsistency;

namespace {

#define MODULE HISTDEF_MODULE("030")

// Messages the dialog posts to itself to move from one step to the next, so each step returns
// before the next begins.
constexpr UINT kMsgReadAll = 1027, kMsgCheck = 1029, kMsgReadFile = 1039;
constexpr int kSlots = 7;

// Events of the state table, in its column order.
enum Event { kEvFailure, kEvAnswer, kEvReadAll, kEvCheck, kEvEnd, kEvCancel, kEvReadFile };
// Actions.
enum Action { kNone, kEnd, kStatusAnswer, kReadAll, kSetupAnswer, kFailureAnswer, kCancel, kRunCheck, kReadFile };

// States 1 status, 2 reading set-ups, 3 checking.
const StateTable kUploadTable = {
    {},
    {{1, kFailureAnswer}, {1, kStatusAnswer}, {2, kReadAll}, {3, kRunCheck}, {1, kEnd}, {1, kCancel}, {1, kReadFile}},
    {{2, kFailureAnswer}, {2, kSetupAnswer}, {}, {3, kRunCheck}, {2, kEnd}, {2, kCancel}, {}},
    {{}, {}, {}, {}, {3, kEnd}, {3, kCancel}, {}},
};

// slots and busy run in parallel, and open counts the requests without an answer. defined and
// started are indexed by log number 1 to 170, with entry 0 unused. cancelled is set by the user
// and also by errors that must stop further requests.
struct Upload {
    HWND dialog = nullptr;
    UploadContext* ctx = nullptr;
    int state = 1;
    GlobalStructHandle slots[kSlots] = {};
    bool busy[kSlots] = {};
    int open = 0;
    bool cancelled = false;
    bool commError = false;
    int result = IDOK;
    bool defined[171] = {};
    bool started[171] = {};
    int lastRequested = 0;
    char gatewayIdCode[17] = {};  // the gateway's id code, carried by every head read back
};
Upload U;

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }

// Posting is not enough while requests are open, as the end is then ignored; the handler of the
// last answer posts it again.
void Failure() {
    U.result = 0;
    PostMessage(U.dialog, kMsgEndDialog, 0, 0);
}

int SlotOf(GlobalStructHandle h) {
    for (int i = 0; i < kSlots; ++i)
        if (U.slots[i] == h) return i;
    return -1;
}

// Lowers the open count even for a handle that is in no slot, so an answer is counted either way.
void FreeSlot(GlobalStructHandle h) {
    const int i = SlotOf(h);
    if (i >= 0) U.busy[i] = false;
    if (U.open > 0) --U.open;
}

// Zeroes each handle, so calling it again is harmless: RunCheck frees the slots early and the end
// action calls it once more.
void DeleteSlots() {
    for (GlobalStructHandle& h : U.slots)
        if (h) ZRGlobalDeleteStructC(h), h = 0;
}

// Writes a read telegram into a free slot and sends it; false when none is free or it fails.
bool Request(const std::vector<uint8_t>& data) {
    for (int i = 0; i < kSlots; ++i) {
        if (U.busy[i]) continue;
        const GatewayRecord r = MakeGatewayRecord(U.ctx->address, data, true);
        // The slots are allocated once in Start and overwritten for each request, so a slot may be
        // reused only after its answer has been copied out.
        if (ZRGlobalUpdateStructC(U.slots[i], r.data(), static_cast<WORD>(r.size())) != 0) {
            ReportGlobalRamError(MODULE, __LINE__);
            return false;
        }
        U.busy[i] = true;
        ++U.open;
        PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST2, Word(U.dialog), SvcHalves(U.slots[i], kReqGatewayLogRead));
        return true;
    }
    return false;
}

bool AnySlotFree() {
    for (bool b : U.busy)
        if (!b) return true;
    return false;
}

// Searches upward from the last number requested, so each defined log is requested once and 0
// means none is left.
int NextDefined() {
    for (int n = U.lastRequested + 1; n <= 170; ++n)
        if (U.defined[n]) return n;
    return 0;
}

// Requests set-ups while slots are free; the number requested.
int RequestMore() {
    int sent = 0;
    while (!U.cancelled && AnySlotFree()) {
        const int n = NextDefined();
        if (n == 0) break;
        U.lastRequested = n;
        if (!Request(SetupReadData(static_cast<uint8_t>(n)))) {
            // Stops new requests after a send error; answers still on their way are counted down
            // before the dialog ends.
            U.cancelled = true;
            break;
        }
        ++sent;
    }
    return sent;
}

// Writes only when the test file is open. An address word splits by 128: 261 is printed as
// 002:005. At most 115 data bytes are shown, 25 to a line.
void TraceStatus(const GatewayRecord& r) {
    if (!g_TestFile) return;
    uint16_t src, dst;
    uint32_t n;
    std::memcpy(&src, &r[3], 2);
    std::memcpy(&dst, &r[5], 2);
    std::memcpy(&n, &r[11], 4);
    std::fprintf(g_TestFile,
                 "NCB: Fct.Code %02X, Flags %02X, Ret.Code %02X\r\n     Local %03u:%03u, Remote %03u:%03u, Rem.Bus "
                 "%03u\r\n     Msg %02X, Cmd %X, Oper %X, Trns %02X, ByteCnt %lX\r\n",
                 r[0], r[1], r[2], src / 128u, src % 128u, dst / 128u, dst % 128u, r[7], r[8], r[9] & 3u,
                 static_cast<unsigned>(r[9] >> 2), r[10], static_cast<unsigned long>(n));
    std::fprintf(g_TestFile, "MSG:");
    for (uint32_t i = 0; i < n && i < 115; ++i) {
        if (i > 0 && i % 25 == 0) std::fprintf(g_TestFile, "\r\n    ");
        std::fprintf(g_TestFile, " %02X", r[19 + i]);
    }
    std::fprintf(g_TestFile, "\r\n");
    std::fflush(g_TestFile);
}

// Stores one set-up into ZRA61LOG: `d` the telegram data, `readBack` for
// the read answer's form (one byte after the type, six before the count).
bool StoreSetup(const uint8_t* d, size_t length, bool readBack) {
    const int n = d[5];
    // Number 255 is not stored as a log: the user is told and the whole upload stops.
    if (n == 255) {
        const std::string text = HistdefText(1032) + "\n" + HistdefText(496) + "\n\n" + HistdefText(497);
        MessageBox(U.dialog, text.c_str(), "", MB_OK | MB_ICONWARNING | MB_TOPMOST);
        U.cancelled = true;
        return false;
    }
    // In the file form a log named "Milk" has its words at 8 to 13, the name at 14 to 17 and its
    // zero at 18, the id at 19, the version at 28, the count at 34 and the parameters from 35. The
    // read-back form starts one byte later and has six more bytes before the count.
    size_t p = readBack ? 9 : 8;
    // A word that would reach past the data reads as 0.
    auto u16 = [&](size_t at) { return at + 1 < length ? static_cast<uint16_t>(d[at] | (d[at + 1] << 8)) : 0; };
    const uint16_t interval = u16(p), gatewayPeriod = u16(p + 2), diskPeriod = u16(p + 4);
    p += 6;
    std::string name;
    while (p < length && d[p]) name += static_cast<char>(d[p++]);
    ++p;
    char code[9] = {}, version[6] = {};
    if (p + 14 <= length) {
        std::memcpy(code, d + p, 8);
        std::memcpy(version, d + p + 9, 5);
    }
    // Eight bytes of id, a zero, five of version and a zero make the 15.
    p += 15 + (readBack ? 6 : 0);
    const int count = p < length ? (d[p] > 13 ? 13 : d[p]) : 0;
    ++p;
    const bool food = d[7] == 3;
    ZRLOGDEF h{};
    // The zeroed record has byRecType 0, which marks a head; the parameter rows below set 1.
    std::memcpy(h.szZRASysAdr, U.ctx->address, 7);
    h.wLogNo = static_cast<uint16_t>(n);
    h.byLogType = kKindZra61;
    // The telegram holds only the node, so the network is the first three characters of the
    // gateway's address.
    std::snprintf(h.u_StmDat.szZRCSysAdr, sizeof h.u_StmDat.szZRCSysAdr, "%-3.3s:%03u", U.ctx->address, d[6]);
    h.u_StmDat.bFoodSafety = food ? 1 : 0;
    // The set-up does not say whether the log runs; that was read from the status earlier.
    h.u_StmDat.fStarted = n <= 170 && U.started[n] ? 1 : 0;
    // Reverses SetupData: 15 becomes 900 again, while a food safety interval stays as it is.
    h.u_StmDat.wLogInterval = static_cast<uint16_t>(food ? interval : interval * 60);
    h.u_StmDat.lZRALogPeriod = gatewayPeriod;
    h.u_StmDat.lDiskPeriod = diskPeriod * 60;
    // Pads the name to 16 characters so that the number always starts at the same position;
    // SetupOf relies on this when it cuts the name out.
    std::snprintf(h.u_StmDat.szLogName, sizeof h.u_StmDat.szLogName, "%-16.16s %03u", name.c_str(), n);
    std::memcpy(h.u_StmDat.szZRCId, code, 8);
    std::memcpy(h.u_StmDat.szZRCId + 8, version, 5);
    std::memcpy(h.u_StmDat.szZRAIdCode, U.gatewayIdCode, sizeof h.u_StmDat.szZRAIdCode);
    h.u_StmDat.iUSType = 32;
    short st = DbInsertC("ZRA61LOG", 0, &h, sizeof h);
    // Ends at the first insert error, after 13 parameters or where fewer than four bytes are left.
    for (int k = 0; st == 0 && k < count && p + 4 <= length; ++k, p += 4) {
        ZRLOGDEF r{};
        r.byRecType = 1;
        std::memcpy(r.szZRASysAdr, U.ctx->address, 7);
        r.wLogNo = static_cast<uint16_t>(n);
        r.byLogType = kKindZra61;
        r.iBlockType = d[p];
        r.iBlockNo = d[p + 1];
        r.iParNo = d[p + 2];
        r.u_ParDat.iParType = d[p + 3];
        st = DbInsertC("ZRA61LOG", 0, &r, sizeof r);
    }
    if (st != 0) {
        ReportDatabaseError("ZRA61LOG", st, MODULE, __LINE__);
        return false;
    }
    // One step for each stored log; the range was set to the number of logs expected.
    Pgrs000StepPos(1);
    return true;
}

// Decides how the set-ups are read: fills the tables of defined and started logs, hands the memory
// figures to the caller, then picks the file or the gateway.
void StatusAnswer(GlobalStructHandle h) {
    FreeSlot(h);
    GatewayRecord r{};
    if (ZRGlobalGetStructC(h, r.data(), static_cast<WORD>(r.size())) != 0) {
        ReportGlobalRamError(MODULE, __LINE__);
        return Failure();
    }
    TraceStatus(r);
    const uint8_t* d = &r[19];
    int defined = 0;
    for (int j = 0; j < 170; ++j) {
        // Each byte holds four logs, two bits each from the top, defined before started. Log 6 has
        // j = 5: byte 9 + 1 = 10, bit 5 for defined and bit 4 for started. The 170 logs fill bytes
        // 9 to 51, so the check value follows at 52.
        const int bit = 7 - 2 * (j % 4);
        U.defined[j + 1] = (d[9 + j / 4] >> bit) & 1;
        U.started[j + 1] = (d[9 + j / 4] >> (bit - 1)) & 1;
        defined += U.defined[j + 1];
    }
    if (defined > 0) {
        SetDlgItemText(U.dialog, IDC_PG_TEXT, HistdefText(493).c_str());
        Pgrs000SetPos(0);
        Pgrs000SetRange(static_cast<int16_t>(defined));
    }
    if (U.cancelled) return Failure();
    U.ctx->totalMemory = d[7] * 1024;
    U.ctx->availableMemory = d[8] * 1024;
    std::memcpy(&U.ctx->checkValue, d + 52, 4);
    if (U.ctx->totalMemory == 0) {
        ShowTextMessage(U.dialog, 19, MB_OK | MB_ICONWARNING);
        return Failure();
    }
    ZRLOGCOL col{};
    char key[8] = {};
    std::memcpy(key, U.ctx->address, 7);
    // A missing or unreadable row counts as a stored value of 0.
    const int32_t stored = DbGetC("ZRLOGCOL", 0, key, sizeof key, &col, sizeof col, 5, 0) == 0 ? col.lCheckTime : 0;
    // Equal values mean the set-up file is used and the gateway is spared the single reads;
    // otherwise each defined log is requested.
    PostMessage(U.dialog, static_cast<uint32_t>(stored) == U.ctx->checkValue ? kMsgReadFile : kMsgReadAll, 0, 0);
    ShowWindow(GetDlgItem(U.dialog, IDC_PG_BARPLACE), SW_SHOW);
    ShowWindow(GetDlgItem(U.dialog, IDC_PG_BAR), SW_SHOW);
}

void ReadAll() {
    const int sent = RequestMore();
    // If requests did go out before the error, the last answer ends the dialog instead.
    if (U.cancelled && U.open == 0) return Failure();
    // No log is defined, so no answer will come to start the check.
    if (sent == 0 && U.open == 0) PostMessage(U.dialog, kMsgCheck, 0, 0);
}

void SetupAnswer(GlobalStructHandle h) {
    const int slot = SlotOf(h);
    // The slot may be reused from here, but open is lowered only after storing. An end message
    // handled while StoreSetup shows a box therefore still finds a request open and waits.
    if (slot >= 0) U.busy[slot] = false;
    GatewayRecord r{};
    bool ok = ZRGlobalGetStructC(h, r.data(), static_cast<WORD>(r.size())) == 0;
    if (!ok) ReportGlobalRamError(MODULE, __LINE__);
    if (ok && !U.cancelled) {
        uint32_t n;
        std::memcpy(&n, &r[11], 4);
        ok = StoreSetup(&r[19], n > 115 ? 115 : n, true);
    }
    if (!ok) {
        U.cancelled = true;
        U.result = 0;
    }
    if (U.open > 0) --U.open;
    // Each answer refills the free slots, which keeps up to seven requests running until the
    // defined logs are used up.
    if (!U.cancelled) RequestMore();
    // Only the last answer moves on, to the check or, after a cancel or an error, to the end.
    if (U.open == 0) PostMessage(U.dialog, U.cancelled || U.result == 0 ? kMsgEndDialog : kMsgCheck, 0, 0);
}

void FailureAnswer(GlobalStructHandle h) {
    FreeSlot(h);
    if (!U.cancelled && !U.commError) {
        // Several requests can fail together, but the user is told once.
        U.commError = true;
        ShowTextMessage(U.dialog, 8, MB_OK | MB_ICONERROR);
    }
    U.cancelled = true;
    Failure();
}

// The set-up file: 0 read, 1 read from the gateway instead, 2 failed.
int ReadSetupFile() {
    FILE* f = std::fopen(LogSetupFilePath(U.ctx->address).c_str(), "rb");
    if (!f) return 1;
    std::vector<uint8_t> all;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.insert(all.end(), buf, buf + n);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        ShowTextMessage(U.dialog, 15, MB_OK | MB_ICONWARNING);
        return 2;
    }
    // 14 bytes are the type, the sum and the address that WriteLogSetupFile puts before the
    // records.
    if (all.size() < 14 || (all[0] | (all[1] << 8)) != kLogSetupFileType) {
        MessageBox(U.dialog, (HistdefText(16) + "\n" + HistdefText(18)).c_str(), "", MB_OK | MB_ICONWARNING | MB_TOPMOST);
        return 1;
    }
    char address[8] = {};
    // The sum starts with the address of the gateway being uploaded, not with the one in the
    // file's bytes 6 to 13.
    std::memcpy(address, U.ctx->address, 7);
    uint32_t sum = 0, stored;
    for (unsigned char c : address) sum += c;
    for (size_t i = 14; i < all.size(); ++i) sum += all[i];
    std::memcpy(&stored, &all[2], 4);
    // A sum that differs or a last record that is cut short makes the file unusable, and the
    // gateway is read instead.
    if (sum != stored || (all.size() - 14) % 134 != 0) {
        MessageBox(U.dialog, (HistdefText(17) + "\n" + HistdefText(18)).c_str(), "", MB_OK | MB_ICONWARNING | MB_TOPMOST);
        return 1;
    }
    int setups = 0;
    // Start telegrams are in the file too, so the set-ups are counted first to get the range of
    // the bar.
    for (size_t at = 14; at + 134 <= all.size(); at += 134) setups += all[at + 19] == kTgSetup;
    Pgrs000SetPos(0);
    Pgrs000SetRange(static_cast<int16_t>(setups));
    for (size_t at = 14; at + 134 <= all.size(); at += 134) {
        const uint8_t* r = &all[at];
        if (r[19] != kTgSetup) continue;  // the started flags come from the status
        uint32_t n;
        std::memcpy(&n, r + 11, 4);
        if (!StoreSetup(r + 19, n > 115 ? 115 : n, false)) return 2;
        // Lets a click on Cancel through, which the next line then sees.
        PumpMessages();
        if (U.cancelled) return 2;
    }
    return 0;
}

// Reached with no request open, so the slots can go before the check. Result 1 clears the edit and
// insert flags but still ends with success; 2 makes the upload fail; others leave everything as it
// is.
void RunCheck() {
    DeleteSlots();
    const int rc = g_UploadConsistencyCheck ? g_UploadConsistencyCheck(U.dialog, U.ctx) : 0;
    if (rc == 1) {
        U.ctx->editFlag = 0;
        U.ctx->insertFlag = 0;
    } else if (rc == 2) {
        U.result = 0;
    }
    PostMessage(U.dialog, kMsgEndDialog, 0, 0);
}

void Act(int action, LPARAM lParam) {
    const GlobalStructHandle h = LOWORD(lParam);
    switch (action) {
    case kEnd:
        // Requests still out refer to the slots, so neither they nor the dialog may go before the
        // last answer.
        if (U.open > 0) return;
        DeleteSlots();
        EndDialog(U.dialog, U.result);
        return;
    case kStatusAnswer: StatusAnswer(h); return;
    case kReadAll: ReadAll(); return;
    case kSetupAnswer: SetupAnswer(h); return;
    case kFailureAnswer: FailureAnswer(h); return;
    case kCancel:
        // Only sets the flag and shows that a stop is wanted; the running step winds up the
        // requests and ends the dialog.
        U.cancelled = true;
        EnableWindow(GetDlgItem(U.dialog, IDCANCEL), FALSE);
        SetDlgItemText(U.dialog, IDC_PG_TEXT, HistdefText(454).c_str());
        return;
    case kRunCheck: RunCheck(); return;
    case kReadFile: {
        const int rc = ReadSetupFile();
        if (rc == 0) PostMessage(U.dialog, kMsgCheck, 0, 0);
        else if (rc == 1) PostMessage(U.dialog, kMsgReadAll, 0, 0);
        else Failure();
        return;
    }
    default: return;
    }
}

// The state is changed before the action runs, since an action can handle further messages and
// come back here. The same answer message is thus taken as the status in state 1 and as a set-up
// in state 2.
void Event(int event, LPARAM lParam) {
    const StateCell c = StateLookup(kUploadTable, U.state, event);
    U.state = c.next;
    Act(c.action, lParam);
}

// Returns false on an error, after which the caller posts the end; slots allocated by then are
// freed there, as the others are still 0.
bool Start(HWND dialog, UploadContext* ctx) {
    U = Upload{};
    U.dialog = dialog;
    U.ctx = ctx;
    ctx->editFlag = 1;
    ctx->insertFlag = 1;
    NETCNF gateway{};
    // If the unit cannot be read, the id code stays zeroed and the upload goes on.
    if (ReadFieldbusUnit(ctx->address, &gateway) == 0)
        std::memcpy(U.gatewayIdCode, gateway.szIdCode, std::min(sizeof U.gatewayIdCode - 1, sizeof gateway.szIdCode));
    std::memset(g_LogInconsistency, 0, sizeof g_LogInconsistency);
    // The bar stays hidden until the status tells how many logs there are.
    ShowWindow(GetDlgItem(dialog, IDC_PG_BARPLACE), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_PG_BAR), SW_HIDE);
    if (!InstallProgressBar(dialog, IDC_PG_BAR, MODULE, __LINE__)) return false;
    InitDialogWindow(nullptr, dialog, IDD_PROGRESS, 0);
    SetWindowText(dialog, HistdefText(491).c_str());
    SetDlgItemText(dialog, IDC_PG_TEXT, HistdefText(492).c_str());
    // The scratch table starts empty.
    DbCloseC("ZRA61LOG");
    short st = DbOpenC("ZRA61LOG", -1);
    if (st == 0 || st == -1) {
        DbExRequest all{};
        all.iSqlMode = 1;
        st = DbDeleteCEx("ZRA61LOG", 0, &all);
        // Statuses 9 and 4 from the delete are taken as success: there were no rows to remove.
        if (st == 9 || st == 4) st = 0;
    }
    if (st != 0) {
        ReportDatabaseError("ZRA61LOG", st, MODULE, __LINE__);
        return false;
    }
    const GatewayRecord zero{};
    for (GlobalStructHandle& h : U.slots) {
        // All slots are allocated before the first request, so a shortage of global memory shows
        // up before the gateway is asked anything.
        h = ZRGlobalAddStructC(zero.data(), static_cast<WORD>(zero.size()));
        if (!h) {
            ReportGlobalRamError(MODULE, __LINE__);
            return false;
        }
    }
    return Request(StatusReadData());
}

}  // namespace

// Only translates window messages into events; what they lead to depends on the state. The low
// word of lParam carries the handle of the request that was answered.
INT_PTR CALLBACK HISTDEF030UploadLogSetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        if (!Start(dialog, reinterpret_cast<UploadContext*>(lParam))) Failure();
        return TRUE;
    case WM_SVC_ANSWER: Event(kEvFailure, lParam); return TRUE;
    case WM_SVC_DATA: Event(kEvAnswer, lParam); return TRUE;
    case kMsgReadAll: Event(kEvReadAll, lParam); return TRUE;
    case kMsgCheck: Event(kEvCheck, lParam); return TRUE;
    case kMsgEndDialog: Event(kEvEnd, lParam); return TRUE;
    case kMsgReadFile: Event(kEvReadFile, lParam); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) Event(kEvCancel, lParam);
        return TRUE;
    }
    return FALSE;
}
