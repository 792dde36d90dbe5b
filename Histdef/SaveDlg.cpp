/*
 * Saves one log definition, first in the gateway and then in the database, while its dialog is
 * shown. Window messages become events, a table turns state and event into the next state and an
 * action, and each action sends a telegram or posts the message for the next step. A log that
 * already exists is collected, deleted in the gateway, set up again and then written; a new one
 * starts at the set-up, and a PC log goes straight to the database. The single object S carries
 * the state, the caller's context and the telegram in progress, so one save can run at a time. The
 * outcome goes back through the dialog result and the context's keep and checkValue.
 */
#include "SaveDlg.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Collector.h"
#include "DeleteDlg.h"
#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "StartStopDlg.h"
#include "Telegrams.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOG.h"

namespace {

#define MODULE HISTDEF_MODULE("021")
#define MODULE_DB HISTDEF_MODULE("022")

constexpr UINT kMsgDefine = 1033, kMsgDelete = 1034, kMsgWrite = 1035;

// The order of the events is the order of the columns in kSaveTable, so an event added or moved
// here needs the same change in each filled row there.
enum Event { kEvAnswer, kEvFailure, kEvDelete, kEvDefine, kEvEnd, kEvWrite };
enum Action { kNone, kDeleteAnswer, kFailureAnswer, kSendSetup, kSendDelete, kEnd, kSetupAnswer, kWriteDatabase };

// States 1 (set-up or collector answer awaited) and 2 (delete answer awaited).
const StateTable kSaveTable = {
    {},
    {{1, kSetupAnswer}, {1, kFailureAnswer}, {2, kSendDelete}, {1, kSendSetup}, {1, kEnd}, {1, kWriteDatabase}},
    {{2, kDeleteAnswer}, {1, kFailureAnswer}, {}, {1, kSendSetup}, {2, kEnd}, {}},
    {},
};

// The result is 1 until Failure clears it. A telegram handle other than 0 is owned here and must
// be deleted exactly once, which is why each deletion is followed by setting it to 0.
struct Save {
    HWND dialog = nullptr;
    LogSaveContext* ctx = nullptr;
    int state = 1;
    int result = 1;
    GlobalStructHandle telegram = 0;
};
Save S;

// Window handles carry no more than 32 significant bits, also in a 64-bit process, so the cut
// loses nothing.
unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }

// Ends the dialog through the message queue, so the clean-up in kEnd runs on failure as well. The
// caller's keep flag stays 1 unless false is passed, as is done for check result 2 and for a
// failed database write.
void Failure(bool keep = true) {
    S.result = 0;
    if (!keep) S.ctx->keep = 0;
    PostMessage(S.dialog, kMsgEndDialog, 0, 0);
}

bool SendTelegram(const std::vector<uint8_t>& data) {
    const GatewayRecord r = MakeGatewayRecord(S.ctx->address, data, false);
    S.telegram = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
    if (!S.telegram) {
        ReportGlobalRamError(MODULE, __LINE__);
        return false;
    }
    // The request code sent along here is the one kFailureAnswer looks for in the high word. The
    // handle stays in S.telegram until an answer, a failure or the end of the dialog releases it.
    PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST2, Word(S.dialog), SvcHalves(S.telegram, kReqGatewayLog));
    return true;
}

GatewayLogSetup SetupOf(const LogSaveContext& c) {
    GatewayLogSetup s{};
    std::memcpy(s.gateway, c.address, 7);
    s.logNo = c.logNo;
    std::memcpy(s.controller, c.controller, 7);
    s.kind = c.kind;
    s.foodSafety = c.foodSafety;
    s.interval = c.interval;
    s.gatewayPeriod = c.gatewayPeriod;
    s.diskPeriod = c.diskPeriod;
    std::memcpy(s.name, c.name, 16);
    std::memcpy(s.controllerId, c.controllerId, sizeof s.controllerId);
    // The telegram has room for 13 parameters; a higher count is cut, and the database part stops
    // at the same limit.
    s.paramCount = c.paramCount > 13 ? 13 : c.paramCount;
    std::memcpy(s.params, c.params, sizeof s.params);
    return s;
}

// Checks a gateway answer; 0 done.
int CheckAnswer(LPARAM lParam) {
    const int rc = LogAnswerCheck(S.dialog, LOWORD(lParam), nullptr, &S.ctx->checkValue);
    // The telegram is released whatever the check found, so the next step can store its own
    // handle. On results 1 and 2 the end of the dialog is already under way, and callers go on for
    // 0 alone.
    ZRGlobalDeleteStructC(S.telegram);
    S.telegram = 0;
    if (rc == 1) Failure();
    if (rc == 2) Failure(false);
    return rc;
}

std::string StoredName(const LogSaveContext& c) {
    char name[32];
    // Name "Milk" and number 7 give "Milk" padded to 16 characters, a blank and "007". The fixed
    // 20 characters keep the number in the same column.
    std::snprintf(name, sizeof name, "%-16.16s %03u", c.name, static_cast<unsigned>(c.logNo));
    return name;
}

// ---- the database ----

const char* Table() { return LogTableOf(S.ctx->kind); }

std::string Where(const char* gateway, int logType, const char* extra) {
    return std::string("where szZRASysAdr = ") + zrsql::QuoteField(gateway, 8) +
           " AND wLogNo = " + std::to_string(S.ctx->logNo) + " AND byLogType = " + std::to_string(logType) + extra;
}

// Without p the parameter numbers stay zero, which is the key of the head. The start time stays 0
// too, the value of definition rows as opposed to samples.
ZRLOG_KEY0 ZrlogKey(const char* gateway, uint8_t logType, const int16_t* p, uint8_t recType) {
    ZRLOG_KEY0 k{};
    std::memcpy(k.szZRASysAdr, gateway, 8);
    k.byLogType = logType;
    k.wLogNo = S.ctx->logNo;
    std::memcpy(k.szZRCSysAdr, S.ctx->controller, 7);
    if (p) k.iBlockType = p[0], k.iBlockNo = p[1], k.iParNo = p[2];
    k.byRecType = recType;
    return k;
}

// Writes the head twice, in the definition table and in ZRLOG, with the list line refreshed in
// between. Each row is read first and then updated or inserted, so fields not set here, such as
// fStarted, keep their stored values. Status 4 and 9 mean that the row doesn't exist; any other
// status but 0 is reported and ends the save.
bool WriteHead(char* gateway, uint8_t logType, ZRLOGDEF* head) {
    LogSaveContext& c = *S.ctx;
    short st = ReadLogHead(Table(), c.address, c.kind, c.logNo, head);
    const bool exists = st == 0;
    if (st != 0 && st != 4 && st != 9) {
        ReportDatabaseError(Table(), st, MODULE_DB, __LINE__);
        return false;
    }
    if (!exists) {
        *head = ZRLOGDEF{};
        std::memcpy(head->szZRASysAdr, gateway, 8);
        head->wLogNo = c.logNo;
        head->byLogType = c.kind;
        std::memcpy(head->u_StmDat.szZRCSysAdr, c.controller, 7);
        head->u_StmDat.iUSType = c.controllerUnitType;
    }
    std::memcpy(head->u_StmDat.szZRCId, c.controllerId, sizeof head->u_StmDat.szZRCId);
    std::memcpy(head->u_StmDat.szZRAIdCode, c.idCode, sizeof head->u_StmDat.szZRAIdCode);
    head->u_StmDat.bFoodSafety = c.foodSafety;
    head->u_StmDat.wLogInterval = c.interval;
    head->u_StmDat.lZRALogPeriod = c.gatewayPeriod;
    head->u_StmDat.lDiskPeriod = c.diskPeriod;
    std::snprintf(head->u_StmDat.szLogName, sizeof head->u_StmDat.szLogName, "%s", StoredName(c).c_str());
    st = exists ? DbUpdateC(Table(), 0, head, sizeof *head) : DbInsertC(Table(), 0, head, sizeof *head);
    if (st != 0) {
        ReportDatabaseError(Table(), st, MODULE_DB, __LINE__);
        return false;
    }
    // The list line.
    if (c.logList) {
        HWND list = GetDlgItem(c.logList, IDC_LL_LIST);
        const int old = LogLineFlags(list, c.logNo);
        // Started comes from the stored head and the collect mark from the old line, if there is
        // one. The error mark isn't carried over, so a saved log loses it.
        DWORD flags = (head->u_StmDat.fStarted ? kLineStarted : 0) | (c.foodSafety ? kLineFoodSafety : 0) |
                      (old >= 0 ? (static_cast<DWORD>(old) & kLineCollect) : 0);
        AddLogLine(list, LogLineText(c.controller, StoredName(c).c_str(), flags), MAKELONG(c.logNo, flags), old >= 0);
        // The list gets the interval in display form: 900 becomes 15 for an ordinary log and stays
        // 900 for a food safety log.
        SetLogListInterval(c.logNo, c.foodSafety ? c.interval : c.interval / 60);
    }
    // The head in ZRLOG.
    ZRLOG_KEY0 key = ZrlogKey(gateway, logType, nullptr, 0);
    ZRLOG z{};
    st = DbGetC("ZRLOG", 0, &key, sizeof key, &z, sizeof z, 5, 0);
    const bool zExists = st == 0;
    if (st != 0 && st != 4 && st != 9) {
        ReportDatabaseError("ZRLOG", st, MODULE_DB, __LINE__);
        return false;
    }
    if (!zExists) {
        z = ZRLOG{};
        std::memcpy(z.szZRASysAdr, gateway, 8);
        z.wLogNo = c.logNo;
        z.byLogType = logType;
        std::memcpy(z.szZRCSysAdr, c.controller, 7);
    }
    std::memcpy(z.u_LogStmDat.szZRAIdCode, c.idCode, sizeof z.u_LogStmDat.szZRAIdCode);
    std::memcpy(z.u_LogStmDat.szZRCIdCode, c.controllerIdCode, sizeof z.u_LogStmDat.szZRCIdCode);
    std::snprintf(z.u_LogStmDat.szLogName, sizeof z.u_LogStmDat.szLogName, "%s", StoredName(c).c_str());
    st = zExists ? DbUpdateC("ZRLOG", 0, &z, sizeof z) : DbInsertC("ZRLOG", 0, &z, sizeof z);
    if (st != 0) {
        ReportDatabaseError("ZRLOG", st, MODULE_DB, __LINE__);
        return false;
    }
    return true;
}

// Type, block and parameter number identify a parameter. The fourth number of an entry is its
// parameter type and isn't compared.
bool Listed(const int16_t* p) {
    for (int i = 0; i < S.ctx->paramCount && i < 13; ++i)
        if (S.ctx->params[i][0] == p[0] && S.ctx->params[i][1] == p[1] && S.ctx->params[i][2] == p[2]) return true;
    return false;
}


// Works in three steps: sort the stored rows into kept and removed, take the removed ones out of
// both tables, then go through the wanted list, inserting what is new and refreshing the ZRLOG row
// of each entry. Any database error ends it at once, with the earlier changes left in place.
bool WriteParameters(char* gateway, uint8_t logType) {
    LogSaveContext& c = *S.ctx;
    // The rows the log has: kept, or removed.
    std::vector<std::array<int16_t, 3>> kept, removed;
    ZRLOGDEF_KEY0 key{};
    std::memcpy(key.szZRASysAdr, gateway, 8);
    key.byLogType = c.kind;
    key.wLogNo = c.logNo;
    key.byRecType = 1;
    ZRLOGDEF row{};
    short st = DbGetC(Table(), 0, &key, sizeof key, &row, sizeof row, 9, 0);
    // The rows are collected first and deleted after the loop, so the step to the next row never
    // starts from a row just deleted.
    for (; st == 0; st = DbGetC(Table(), 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        if (std::strncmp(row.szZRASysAdr, gateway, 8) != 0 || row.byLogType != c.kind || row.wLogNo != c.logNo) break;
        if (row.byRecType == 0) continue;
        const int16_t p[3] = {row.iBlockType, row.iBlockNo, row.iParNo};
        (Listed(p) ? kept : removed).push_back({p[0], p[1], p[2]});
    }
    if (st != 0 && st != 4 && st != 9) {
        ReportDatabaseError(Table(), st, MODULE_DB, __LINE__);
        return false;
    }
    const std::string split = CMySQLZRLOG::SplitTableOf(gateway);
    for (const auto& p : removed) {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, " AND byRecType = 1 AND iBlockType = %d AND iBlockNo = %d AND iParNo = %d",
                      p[0], p[1], p[2]);
        st = CMySQLZRLOG::DeleteRowsWhere(Table(), Where(gateway, c.kind, numbers));
        if (st != 0) {
            ReportDatabaseError(Table(), st, MODULE_DB, __LINE__);
            return false;
        }
        // Samples of the parameter: kept with lDelTime 0, or all its rows go.
        ZRLOG_KEY0 k = ZrlogKey(gateway, logType, p.data(), 1);
        ZRLOG z{};
        // The read writes the key it found into its buffer, so it gets a copy and k stays intact
        // for the comparison. The compared 25 bytes leave out the start time, so a sample of the
        // same parameter counts as a match.
        ZRLOG_KEY0 next = k;
        bool samples = DbGetC("ZRLOG", 0, &next, sizeof next, &z, sizeof z, 8, 0) == 0 &&
                       std::memcmp(&next, &k, 25) == 0;
        if (!samples) {
            ZRLOG_KEY0 inSplit = k;
            // Start time 0 belongs to the definition row, so a search from 1 passes it and finds
            // samples.
            inSplit.lStartTime = 1;
            ZRLOG d{};
            samples = DbGetC("ZRLOG", 0, &inSplit, sizeof inSplit, &d, sizeof d, 9, 0) == 0 &&
                      std::memcmp(&inSplit, &k, 25) == 0 && inSplit.lStartTime > 0;
        }
        ZRLOG_KEY0 own = k;
        // The parameter's own row must be read again, because z may hold a sample from the search
        // above and is written back below. If there are samples but no such row, st is still 0
        // from the delete and the loop goes on.
        const bool hasRow = DbGetC("ZRLOG", 0, &own, sizeof own, &z, sizeof z, 5, 0) == 0;
        if (samples) {
            if (hasRow) {
                z.lDelTime = 0;
                st = DbUpdateC("ZRLOG", 0, &z, sizeof z);
            }
        } else {
            char tail[200];
            std::snprintf(tail, sizeof tail,
                          " AND byRecType = 1 AND iParNo = %d AND szZRCSysAdr = %s AND iBlockNo = %d AND iBlockType = %d",
                          p[2], zrsql::QuoteField(c.controller, 8).c_str(), p[1], p[0]);
            st = CMySQLZRLOG::DeleteRowsWhere("ZRLOG", Where(gateway, logType, tail));
            // The split table name can be empty, and then there is no second table to clear.
            if (st == 0 && !split.empty()) st = CMySQLZRLOG::DeleteRowsWhere(split.c_str(), Where(gateway, logType, tail));
        }
        if (st != 0) {
            ReportDatabaseError("ZRLOG", st, MODULE_DB, __LINE__);
            return false;
        }
    }
    for (int i = 0; i < c.paramCount && i < 13; ++i) {
        const int16_t* p = c.params[i];
        bool isKept = false;
        for (const auto& k : kept) isKept = isKept || (k[0] == p[0] && k[1] == p[1] && k[2] == p[2]);
        // A kept row stays as it is in the definition table, but the ZRLOG part below still runs
        // for it, since the texts or the disk period may have changed.
        if (!isKept) {
            ZRLOGDEF r{};
            r.byRecType = 1;
            std::memcpy(r.szZRASysAdr, gateway, 8);
            r.wLogNo = c.logNo;
            r.byLogType = c.kind;
            r.iBlockType = p[0];
            r.iBlockNo = p[1];
            r.iParNo = p[2];
            r.u_ParDat.iParType = p[3];
            st = DbInsertC(Table(), 0, &r, sizeof r);
            if (st != 0) {
                ReportDatabaseError(Table(), st, MODULE_DB, __LINE__);
                return false;
            }
        }
        // The ZRLOG parameter row with the description's texts.
        struct {
            char desId[14];
            int16_t blockType, blockNo, parNo, group;
        } dk{};
        std::memcpy(dk.desId, c.descriptionId, sizeof dk.desId);
        dk.blockType = p[0], dk.blockNo = p[1], dk.parNo = p[2];
        char tail[400];
        std::snprintf(tail, sizeof tail,
                      "where szDesId = %s AND iBlockType >= %d AND iBlockNo >= %d AND iParNo >= %d\t\t\t\t\t\t\t   AND "
                      "iGrp >= %d ORDER BY szDesId ASC, iBlockType ASC, iBlockNo ASC, iParNo ASC, iGrp ASC",
                      zrsql::QuoteField(c.descriptionId, 14).c_str(), p[0], p[1], p[2], 0);
        ZRCDES des{};
        st = GetWhere("ZRCDES", 1, &dk, sizeof dk, &des, sizeof des, 9, tail);
        if (st != 0) {
            ReportDatabaseError("ZRCDES", st, MODULE_DB, __LINE__);
            return false;
        }
        const int16_t dp[3] = {des.iBlockType, des.iBlockNo, des.iParNo};
        ZRLOG_KEY0 k = ZrlogKey(gateway, logType, dp, 1);
        ZRLOG z{};
        st = DbGetC("ZRLOG", 0, &k, sizeof k, &z, sizeof z, 5, 0);
        // A disk period of 2880 becomes a delete time of 172800. This also replaces the 0 given to
        // a parameter that was removed earlier and is now chosen again.
        const int32_t delTime = c.diskPeriod * 60;
        if (st == 0) {
            const bool same = std::strncmp(z.u_ParStmDat.szParText, des.szParText, 32) == 0 &&
                              std::strncmp(z.u_ParStmDat.szParDefText, des.szParDefText, 32) == 0 &&
                              z.lDelTime == delTime;
            // An unchanged row is left alone, which spares a write for each parameter on a plain
            // re-save.
            if (same) continue;
            std::memcpy(z.u_ParStmDat.szParText, des.szParText, 32);
            std::memcpy(z.u_ParStmDat.szParDefText, des.szParDefText, 32);
            z.lDelTime = delTime;
            st = DbUpdateC("ZRLOG", 0, &z, sizeof z);
        } else if (st == 4 || st == 9) {
            z = ZRLOG{};
            z.byRecType = 1;
            std::memcpy(z.szZRASysAdr, gateway, 8);
            z.wLogNo = c.logNo;
            z.byLogType = logType;
            z.iBlockType = des.iBlockType;
            z.iBlockNo = des.iBlockNo;
            z.iParNo = des.iParNo;
            std::memcpy(z.szZRCSysAdr, c.controller, 7);
            z.lDelTime = delTime;
            z.u_ParStmDat.byParType = des.byParType;
            std::memcpy(z.u_ParStmDat.szParText, des.szParText, 32);
            std::memcpy(z.u_ParStmDat.szParDefText, des.szParDefText, 32);
            st = DbInsertC("ZRLOG", 0, &z, sizeof z);
        }
        // Catches a failed update or insert, and also a failed read, which passes both branches
        // above with its status unchanged.
        if (st != 0) {
            ReportDatabaseError("ZRLOG", st, MODULE_DB, __LINE__);
            return false;
        }
    }
    return true;
}

bool WriteDatabase() {
    char gateway[8];
    KeyAddress(gateway, S.ctx->address, S.ctx->kind);
    const uint8_t logType = LogTypeOf(S.ctx->kind, S.ctx->foodSafety != 0);
    ZRLOGDEF head{};
    // The head goes first, and the parameters are not touched when it fails.
    return WriteHead(gateway, logType, &head) && WriteParameters(gateway, logType);
}

// An action doesn't wait: it sends or posts, returns, and the next message carries the work on.
// The database write is the exception and runs to its end inside the call.
void Act(int action, WPARAM, LPARAM lParam) {
    switch (action) {
    case kDeleteAnswer:
        if (CheckAnswer(lParam) == 0) PostMessage(S.dialog, kMsgDefine, 0, 0);
        return;
    case kSetupAnswer:
        if (CheckAnswer(lParam) == 0) PostMessage(S.dialog, kMsgWrite, 0, 0);
        return;
    case kFailureAnswer: {
        // This message brings the collector's answer as well as a failed gateway request, so the
        // high word must be checked before anything is concluded.
        const WORD code = HIWORD(lParam);
        if (code == kReqGatewayLog) {
            if (S.telegram) ZRGlobalDeleteStructC(S.telegram), S.telegram = 0;
            ShowTextMessage(S.dialog, 8, MB_OK | MB_ICONERROR);
            Failure();
        } else if (code == kReqCollectBeforeChange) {
            // With the data collected, the old log may be deleted. Otherwise the user decides: Yes
            // deletes all the same, No ends the save with result 0 and the gateway's log
            // unchanged.
            if (CollectAnswerOk(lParam)) {
                PostMessage(S.dialog, kMsgDelete, 0, 0);
                return;
            }
            const std::string text = HistdefText(500) + "\n\n" + HistdefText(412);
            if (MessageBox(S.dialog, text.c_str(), "", MB_YESNO | MB_ICONQUESTION) == IDYES)
                PostMessage(S.dialog, kMsgDelete, 0, 0);
            else
                Failure();
        }
        return;
    }
    case kSendSetup:
        if (!SendTelegram(SetupData(SetupOf(*S.ctx)))) Failure();
        return;
    case kSendDelete:
        if (!SendTelegram(DeleteData(static_cast<uint8_t>(S.ctx->logNo)))) Failure();
        return;
    case kEnd:
        // A telegram is still held here when the dialog ends before its answer came.
        if (S.telegram) ZRGlobalDeleteStructC(S.telegram), S.telegram = 0;
        EndDialog(S.dialog, S.result);
        return;
    case kWriteDatabase:
        if (WriteDatabase())
            PostMessage(S.dialog, kMsgEndDialog, 0, 0);
        else
            Failure(false);
        return;
    default: return;
    }
}

void Event(int event, WPARAM wParam, LPARAM lParam) {
    const StateCell c = StateLookup(kSaveTable, S.state, event);
    // The state is set before the action runs, because an action may show a message box, which
    // dispatches further messages to this dialog; they must already find the new state.
    S.state = c.next;
    Act(c.action, wParam, lParam);
}

void Start(HWND dialog, LogSaveContext* ctx) {
    S = Save{};
    S.dialog = dialog;
    S.ctx = ctx;
    // Both fields are results for the caller and are preset, so that a save that ends early
    // doesn't leave old values in them.
    ctx->keep = 1;
    ctx->checkValue = 0;
    InitDialogWindow(nullptr, dialog, IDD_SAVE, 0);
    UpdateWindow(dialog);
    // A PC log has no gateway to set up, so neither telegram is needed.
    if (ctx->kind == kKindPc) {
        PostMessage(dialog, kMsgWrite, 0, 0);
        return;
    }
    ZRLOGDEF head{};
    const short st = ReadLogHead(LogTableOf(ctx->kind), ctx->address, ctx->kind, ctx->logNo, &head);
    // No stored head means a new log: there is nothing to collect or delete, and the set-up is
    // sent at once.
    if (st == 4 || st == 9) {
        PostMessage(dialog, kMsgDefine, 0, 0);
        return;
    }
    if (st != 0) {
        ReportDatabaseError(LogTableOf(ctx->kind), st, MODULE, __LINE__);
        return Failure();
    }
    // Changing an existing log deletes it in the gateway, so its data must be collected first;
    // without a collector window the save is refused before anything has been changed.
    if (!g_CollectorWindow) {
        ShowTextMessage(dialog, 9, MB_OK | MB_ICONERROR);
        return Failure();
    }
    uint8_t net = 0, node = 0;
    ParseAddress(ctx->address, &net, &node);
    // The state stays 1 while the collector works; its answer arrives as WM_SVC_ANSWER and leads
    // to the delete step.
    if (!RequestCollectBeforeChange(g_CollectorWindow, dialog, net, ctx->logNo)) Failure();
}

}  // namespace

INT_PTR CALLBACK HISTDEF021SaveLogSetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    // The context is used until the dialog ends and is written to on the way, so the caller must
    // keep it alive that long.
    case WM_INITDIALOG: Start(dialog, reinterpret_cast<LogSaveContext*>(lParam)); return TRUE;
    case WM_SVC_DATA: Event(kEvAnswer, wParam, lParam); return TRUE;
    case WM_SVC_ANSWER: Event(kEvFailure, wParam, lParam); return TRUE;
    case kMsgDelete: Event(kEvDelete, wParam, lParam); return TRUE;
    case kMsgDefine: Event(kEvDefine, wParam, lParam); return TRUE;
    case kMsgEndDialog: Event(kEvEnd, wParam, lParam); return TRUE;
    case kMsgWrite: Event(kEvWrite, wParam, lParam); return TRUE;
    }
    return FALSE;
}
