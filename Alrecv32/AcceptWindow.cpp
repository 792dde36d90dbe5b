// The accept window of controller alarms, the acceptance routine that every
// accept ends in, the accept requests of other programs and the unit's own
// acknowledgements.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ALARLIST.h"
#include "Alrecv32.h"
#include "CommonHelpers.h"
#include "DialogManager.h"
#include "GlobalStruct.h"
#include "ModelCheck.h"
#include "PlaceholderMessages.h"
#include "SCAlarms.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZRWindowServices.h"

using alrecv::AlarmCopy;

namespace {

// A row of ALARLIST waits for acceptance as long as its dtAKvitTid equals this text. Writing a
// real time there takes the row out of the queries that ask for waiting rows.
constexpr const char kUnaccepted[] = "0000-00-00 00:00:00";

// The length is bounded by the field size, so a field filled to its last byte without a terminator
// is read correctly. The result already carries its quotes, so format strings take it as a bare
// %s.
std::string Q(const char* text, size_t size) { return zrsql::QuoteText(std::string(text, strnlen(text, size))); }

// The first ALARLIST row after the SQL tail; the record-interface status.
short FindRow(const std::string& tail, ALARLIST& row) {
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    char key[64] = {};
    return DbGetCEx("ALARLIST", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req);
}

// The whole row buffer is handed over, so the caller must start from a row that FindRow filled; a
// blank buffer would supply empty values for the remaining fields.
short UpdateRow(const std::string& tail, ALARLIST& row) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    return DbUpdateCEx("ALARLIST", 0, &row, sizeof row, &req);
}

// Names the occurrence of an alarm, not one row: status, priority and device type are missing, and
// callers append what they need. The text has no leading "where" or "and".
std::string Identity(const char* time, uint8_t net, uint8_t node, uint8_t block, uint8_t alarm) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "dtAOpsTid = '%s' and saSysAdr_byNetAdr = %u and saSysAdr_byBusAdr = %u and byBlockNo = %u and "
                  "byAlarmNo = %u",
                  SqlTime(time).c_str(), net, node, block, alarm);
    return buf;
}

void PrintAcceptance(const ALARLIST& row, const AlarmCopy& c) {
    if (!Ar().settings.acknoPrint) return;
    alrecv::PrintRecord pr{};
    // An arriving alarm is queued with type 203 and its acceptance with 205. The user printed
    // comes from the copy; the alarm data comes from the row.
    pr.iARappType = 205;
    pr.byNetAdr = row.saSysAdr_byNetAdr;
    pr.byBusAdr = row.saSysAdr_byBusAdr;
    std::memcpy(pr.dtTidStemp, row.dtAOpsTid, 20);
    std::memcpy(pr.BrugInit, c.BrugInit, 25);
    pr.us.byAlarmStat = row.byAlarmStat;
    std::memcpy(pr.us.szIdCodeZRC, row.szIdCodeZRC, 17);
    std::memcpy(pr.us.szIdCodeZRA, row.szIdCodeZRA, 17);
    std::memcpy(pr.us.szAlarmTxt, row.szAlarmTxt, 31);
    std::memcpy(pr.us.szUserTxt, row.szUserTxt, 31);
    pr.uVirAddr = row.uVirAddr;
    QueueReport(pr);
}

// A unit's acknowledgement taken from the waiting queue: an outage is no
// message to the user, the acknowledgement waits and is tried again.
bool g_queued = false;
// AcceptAlarm returns 0 for a database failure and also when no user is signed on. This status
// lets TakeUnitAcknowledgement tell an outage from the rest, which is why it resets it before each
// attempt.
short g_failed = 0;

void DbError(short rc, const char* table) {
    // Recorded before the early return, because the queued path shows no message for an outage but
    // still has to learn of it.
    g_failed = rc;
    if (g_queued && IsOutage(rc)) return;
    const std::string s = std::to_string(rc);
    ShowPlaceholderMessage(410, 3, s.c_str(), table, "Alrecv005s");
}

// Acknowledges a system-manager alarm reached over IP on its unit: 0 done,
// else the result the acceptance returns.
int UnitAcknowledge(const ALARLIST& row, const AlarmCopy& c) {
    char tail[400];
    // The unit is found by tUnique when that is not zero, otherwise by its six MAC bytes. Both
    // selections are limited to VNETCNF rows with vn_MsgType 37.
    if (row.tUnique)
        std::snprintf(tail, sizeof tail, "where  tUnique= '%d' and vn_MsgType = 37", static_cast<int32_t>(row.tUnique));
    else
        std::snprintf(tail, sizeof tail,
                      "where  byMAC_0=%d and byMAC_1=%d and byMAC_2=%d and byMAC_3=%d and byMAC_4=%d and byMAC_5=%d "
                      "and vn_MsgType=37",
                      row.byMAC_0, row.byMAC_1, row.byMAC_2, row.byMAC_3, row.byMAC_4, row.byMAC_5);
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail);
    VNETCNF unit{};
    char key[64] = {};
    DbOpenC("VNETCNF", -2);
    // No message is shown here. The status goes into g_failed and AcceptAlarm turns the -1 into 0,
    // so a queued acknowledgement is tried again if the cause was an outage.
    if (const short rc = DbGetCEx("VNETCNF", 0, key, sizeof key, &unit, sizeof unit, DbOpGetEqual, 0, &req); rc != 0) {
        g_failed = rc;
        return -1;
    }
    // The unit has acknowledged already, so nothing is sent to it. The test comes after the
    // lookup, so the unit must still be found in VNETCNF even in this case.
    if (c.unitAcked == 1) return 0;
    const uint8_t kind = reinterpret_cast<const uint8_t*>(&unit)[sizeof unit - 1];
    // NarrowText writes at most 33 characters and a terminator here. Copying 41 bytes into the
    // zeroed 42 leaves the host name terminated.
    char dest[67] = {}, rnn[67] = {}, host[42] = {};
    NarrowText(unit.ro_sid_szDestName, 33, dest);
    NarrowText(unit.ro_szRNN, 33, rnn);
    std::memcpy(host, unit.ro_szNo, 41);
    // A destination name is enough by itself. Without one, kinds 2 and 3 need ro_szRNN and the
    // other kinds need a non-zero ro_sid_u_uPW. Kind 2 with both names empty therefore returns 2
    // before anything is sent.
    if (!dest[0]) {
        const bool missing = (kind == 2 || kind == 3) ? !rnn[0] : unit.ro_sid_u_uPW == 0;
        if (missing) return 2;
    }
    if (IsTheUnitSM463(unit)) return 8;
    const int ref = std::atoi(row.szFill);
    const int rc = SendAlarmsAcptAcknowledge(row.byAlarmStat, &ref, host, dest,
                                             static_cast<uint16_t>(unit.ro_sid_u_uPW), kind, rnn);
    // Only these three results may pass through. AcceptAlarm hands a non-zero result on to its
    // callers, who read 1 as accepted, so a send result of 1 must become -1.
    if (rc == 4 || rc == 2 || rc == 6) return rc;
    return rc == 0 ? 0 : -1;
}

// Writes the acceptance into exactly the found row of a system manager.
bool SaveAccepted(const std::string& where, ALARLIST& row, const AlarmCopy& c) {
    std::memcpy(row.dtAKvitTid, c.dtAKvitTid, 20);
    std::memcpy(row.BrugInit, c.BrugInit, 25);
    // The priority is added because the selection does not contain it. For priority 2 the update
    // ends in "and APrio = 2", and a row of the same alarm with another priority stays as it is.
    char exact[120];
    std::snprintf(exact, sizeof exact, " and APrio = %d", row.APrio);
    const short u = UpdateRow(where + exact, row);
    // Status 80 makes the save fail without a message and without setting g_failed, so a queued
    // acknowledgement is not repeated for it.
    if (u != 0 && u != 80) DbError(u, "ALARLIST");
    return u == 0;
}

void ShowResultBox(int rc) {
    const HWND owner = Ar().mainWindow;
    if (rc == 2)
        MessageBox(owner, AlrecvText(715).c_str(), AlrecvText(716).c_str(), MB_OK | MB_TOPMOST | MB_ICONWARNING);
    else if (rc == 4)
        MessageBox(owner, AlrecvText(717).c_str(), AlrecvText(718).c_str(), MB_OK | MB_TOPMOST | MB_ICONWARNING);
    else if (rc == 6)
        MessageBox(owner, "Alarm cannot be cleared", "Error", MB_OK | MB_TOPMOST | MB_ICONWARNING);
}

// Call this after AcceptAlarm, which fills in the user and time that the receiving windows get.
void NotifyAccepted(const AlarmCopy& c) {
    AlrecvState& a = Ar();
    AlrecvSendCopy(a.win69, &c, sizeof c, AR_KIND_ALARM_ACCEPTED);
    AlrecvSendCopy(a.win61, &c, sizeof c, AR_KIND_ALARM_ACCEPTED);
}

void StateText(const ALARLIST& row, char* out, size_t size, bool& activeButton) {
    // The inverted kind treats status 1 as the resting state, the normal kind treats 0 so. Status
    // 1 gives text 622 and an active button normally, but text 621 and no active button when
    // inverted. A status outside the named range leaves 16 blanks before the number.
    int s = row.byAlarmStat;
    const bool inverted = InvertedCommText(row.byDeviceType, row.szAlarmTxt);
    std::string name;
    if (inverted) {
        activeButton = s != 1;
        name = s == 1 ? AlrecvText(621) : (s == 0 ? AlrecvText(622) : "");
    } else {
        activeButton = s != 0;
        name = s == 0 ? AlrecvText(621) : (s <= 3 ? AlrecvText(622) : "");
    }
    std::snprintf(out, size, "%-16.16s (%1u)", name.c_str(), static_cast<unsigned>(s));
}

// A static control takes a single ampersand as the mark for an underlined letter. "A&B" becomes
// "A&&B" here and is displayed as "A&B".
std::string Doubled(const char* text, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && text[i]; ++i) {
        out += text[i];
        if (text[i] == '&') out += '&';
    }
    return out;
}

}  // namespace

bool DlgWindowOfTemplateOpen(int templateId) {
    const HWND w = DlgWindowOfTemplate(static_cast<short>(templateId));
    // The lookup can yield null, -1 or the handle of a window that has since been destroyed; each
    // of them counts as not open.
    return w && w != reinterpret_cast<HWND>(-1) && IsWindow(w);
}

void FillTimeAndCount(int templateId, const char* t) {
    const short id = static_cast<short>(templateId);
    char buf[40];
    // The parts are picked by position: year at 0, month at 5, day at 8, then hour, minute and
    // second at 11, 14 and 17. The characters between them do not matter, but the text must have
    // its full 19 characters.
    std::snprintf(buf, sizeof buf, "%.4s.%.2s.%.2s", t, t + 5, t + 8);
    DlgSetField(id, 2, 6, buf);
    std::snprintf(buf, sizeof buf, "%.2s:%.2s:%.2s", t + 11, t + 14, t + 17);
    DlgSetField(id, 2, 7, buf);
    std::snprintf(buf, sizeof buf, "%d", Ar().unaccepted + Ar().systemAlarms);
    DlgSetField(id, 2, 15, buf);
}

bool TakeSignedOnUser(char* brugInit) {
    ZRTBRUG u{};
    const short rc = DbRelGetC("ZRTBRUG", 0, &u, sizeof u, DbOpGetFirst, 0);
    // 4 and 9 mean that there is no record. They fall through to the message that also answers a
    // blank user, while any other failure is reported as a database error.
    if (rc != 0 && rc != 9 && rc != 4) {
        DbError(rc, "ZRTBRUG");
        return false;
    }
    if (rc != 0 || !u.szBrugInit[0]) {
        DlgOpen(IDD_MESSAGE, 0);
        DlgSetField(IDD_MESSAGE, 2, 3, AlrecvText(450).c_str());
        return false;
    }
    // The source is read no further than its field width, and at most 24 characters are written,
    // so the caller's buffer must hold 25 bytes.
    std::snprintf(brugInit, 25, "%.*s", static_cast<int>(sizeof u.szBrugInit), u.szBrugInit);
    return true;
}

void BringAcceptDialog(HWND dlg, bool opened, int bringToFront) {
    if (!dlg) return;
    // Only a dialog opened just now is placed and may take the focus. For one already open the
    // request is dropped, so a refresh does not pull the user out of other work.
    if (opened)
        PlaceAcceptDialog(dlg);
    else
        bringToFront = 0;
    if (bringToFront) {
        SetFocus(dlg);
        return;
    }
    // Making the window topmost and then normal again lifts it above the other windows without
    // activating it or leaving it permanently on top.
    SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(dlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CountUnaccepted() {
    DbExRequest req{};
    req.iSqlMode = AlarListExCount;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where dtakvitTid = '%s'", kUnaccepted);
    ALARLIST row{};
    char key[64] = {};
    // With this mode the return value is the number of rows, not a status. A negative value is a
    // failure and counts as none.
    const short n = DbGetCEx("ALARLIST", 13, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req);
    // Sets the counter afresh from the table; between such counts the arrival and acceptance code
    // only adds or subtracts one.
    Ar().unaccepted = n < 0 ? 0 : n;
}

void RefreshAlarmWindow(int bringToFront) {
    AlrecvState& a = Ar();
    ALARLIST best{};
    bool found = false;
    // Each pass takes the newest waiting row up to a priority limit, then looks below that row's
    // priority. If the newest row has priority 3, the next query asks for 2 or less; finding a 1
    // ends the loop. The limit falls with every pass, so there are at most four.
    for (int limit = 4; limit >= 1;) {
        ALARLIST row{};
        char tail[300];
        std::snprintf(tail, sizeof tail,
                      "where dtAKvitTid = '%s' and APrio <= %d order by dtAOpsTid desc, APrio desc limit 1", kUnaccepted,
                      limit);
        if (FindRow(tail, row) != 0) break;
        // The text form sorts by time, so an older row never replaces the best one. With equal
        // times the later pass wins, which is the row with the lower priority number.
        if (!found || std::memcmp(row.dtAOpsTid, best.dtAOpsTid, 20) >= 0) best = row;
        found = true;
        limit = row.APrio - 1;
    }
    a.redText = found && best.byAlarmStat == 1 && best.byDeviceType == alrecv::kKindSystemManager;
    // Done before the decision about the window, so the icon tells of waiting alarms even while
    // the window is kept closed.
    ShowIcon(found || a.systemAlarms > 0);
    // A larger number than acknoPrio keeps the window away: with a setting of 2, a best row of
    // priority 3 is not shown. Clearing the shown alarm makes AcceptShownAlarm do nothing.
    if ((a.settings.hidePopUp && a.win69) || !found || best.APrio > a.settings.acknoPrio) {
        std::memset(&a.shown, 0, sizeof a.shown);
        DlgClose(IDD_ALARM);
        return;
    }
    // Must be asked before DlgOpen; afterwards the answer would always be open, and
    // BringAcceptDialog could not tell a new window from an old one.
    const bool opened = !DlgWindowOfTemplateOpen(IDD_ALARM);
    if (opened) DlgOpen(IDD_ALARM, 0);
    const HWND dlg = DlgWindowOfTemplate(IDD_ALARM);
    char buf[200];
    FillTimeAndCount(IDD_ALARM, best.dtAOpsTid);
    bool active = false;
    StateText(best, buf, sizeof buf, active);
    DlgSetField(IDD_ALARM, 2, 10, buf);
    if (dlg) {
        // Controls 200 and 201 share the state display: 200 appears for an active alarm, 201 for
        // one at rest. AlrecvDialogProc paints a different picture on each.
        ShowWindow(GetDlgItem(dlg, 200), active ? SW_SHOW : SW_HIDE);
        EnableWindow(GetDlgItem(dlg, 200), FALSE);
        ShowWindow(GetDlgItem(dlg, 201), active ? SW_HIDE : SW_SHOW);
    }
    // The address packs 6, 8, 8 and 10 bits from the top down. 67636228 is 1<<26 plus 2<<18 plus
    // 3<<10 plus 4 and appears as "01.002.003:0004".
    const uint32_t v = best.uVirAddr;
    if (best.byDeviceType == alrecv::kKindMac || best.byDeviceType == alrecv::kKindSystemManager)
        std::snprintf(buf, sizeof buf, "%02u.%03u.%03u:%04u", v >> 26, (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF);
    else
        std::snprintf(buf, sizeof buf, "%03u:%03u", best.saSysAdr_byNetAdr, best.saSysAdr_byBusAdr);
    DlgSetField(IDD_ALARM, 2, 3, buf);
    DlgSetField(IDD_ALARM, 2, 4, Doubled(best.szIdCodeZRA, 17).c_str());
    DlgSetField(IDD_ALARM, 2, 5, Doubled(best.szIdCodeZRC, 17).c_str());
    DlgSetField(IDD_ALARM, 2, 11, best.szAlarmTxt);
    DlgSetField(IDD_ALARM, 2, 12, best.szUserTxt);
    const bool sm = best.byDeviceType == alrecv::kKindSystemManager;
    if (dlg) {
        ShowWindow(GetDlgItem(dlg, 12), best.szUserTxt[0] ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dlg, 16), sm ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dlg, 17), sm ? SW_SHOW : SW_HIDE);
    }
    if (sm) {
        std::snprintf(buf, sizeof buf, "Action Code - %d", best.ActionCode);
        DlgSetField(IDD_ALARM, 2, 16, buf);
        std::snprintf(buf, sizeof buf, "Alarm Condition - %.50s", best.Setting);
        DlgSetField(IDD_ALARM, 2, 17, buf);
        DlgSetField(IDD_ALARM, 2, 107, "-");
    }
    BringAcceptDialog(dlg, opened, bringToFront);
    DlgSlotAlloc(IDD_ALARM);
    DlgMarkChanged(a.mainWindow, IDD_ALARM, 2);
    // Keeps what AcceptAlarm needs to find this row again. User, acceptance time and unitAcked
    // stay zero and are settled when the user accepts.
    std::memset(&a.shown, 0, sizeof a.shown);
    a.shown.APrio = best.APrio;
    std::memcpy(a.shown.dtAOpsTid, best.dtAOpsTid, 20);
    a.shown.byNetAdr = best.saSysAdr_byNetAdr;
    a.shown.byBusAdr = best.saSysAdr_byBusAdr;
    a.shown.byBlockNo = best.byBlockNo;
    a.shown.byAlarmNo = best.byAlarmNo;
    a.shown.byAlarmStat = best.byAlarmStat;
    a.shown.byDeviceType = best.byDeviceType;
}

// Returns 1 when the alarm is accepted or no longer waiting, 0 when nothing could be completed,
// and 2, 4, 6 or 8 when the unit's acknowledgement was not possible. The copy is also output:
// after 1 it holds the user and time that apply.
int AcceptAlarm(AlarmCopy& c, int bringToFront) {
    AlrecvState& a = Ar();
    c.BrugInit[24] = 0;
    TerminateFields(c.dtAOpsTid);
    TerminateFields(c.dtAKvitTid);
    // An acceptance time that is no time would leave the row unaccepted.
    if (!c.dtAKvitTid[0] || std::strcmp(c.dtAKvitTid, "0000") == 0) AddSecondsText(c.dtAKvitTid, 0);
    // A user supplied by the caller is kept; an empty one is replaced by the signed-on user.
    // Without either, the function ends before it touches the alarm list.
    if (!c.BrugInit[0] && !TakeSignedOnUser(c.BrugInit)) return 0;
    const bool sm = c.byDeviceType == alrecv::kKindSystemManager;
    std::string where = std::string("where dtAKvitTid = '") + kUnaccepted + "' and " +
                        Identity(c.dtAOpsTid, c.byNetAdr, c.byBusAdr, c.byBlockNo, c.byAlarmNo);
    // An acknowledgement made on a unit is matched by status, szFill and type. A system-manager
    // alarm needs its status, since its active and cancelled rows are accepted separately. For
    // other alarms the status is left out, so one acceptance covers the rows of every status.
    char more[120];
    if (c.unitAcked == 1)
        std::snprintf(more, sizeof more, " and byAlarmStat = %u and szFill = %s and byDeviceType = %u", c.byAlarmStat,
                      Q(c.szFill, sizeof c.szFill).c_str(), c.byDeviceType);
    else if (sm)
        std::snprintf(more, sizeof more, " and byAlarmStat = %u and byDeviceType = 37", c.byAlarmStat);
    else
        std::snprintf(more, sizeof more, " and byDeviceType != 37");
    where += more;
    ALARLIST row{};
    short rc = FindRow(where, row);
    if (rc != 0) {
        // 1, 4 and 9 are taken as no waiting row, which leads to the lookup of an earlier
        // acceptance instead of an error message.
        if (rc != 9 && rc != 4 && rc != 1) {
            DbError(rc, "ALARLIST");
            return 0;
        }
        ALARLIST_KEY1 k{};
        k.APrio = sm ? c.APrio : 1;
        std::memcpy(k.dtAOpsTid, c.dtAOpsTid, 20);
        k.byNetAdr = c.byNetAdr;
        k.byBusAdr = c.byBusAdr;
        k.byBlockNo = c.byBlockNo;
        k.byAlarmNo = c.byAlarmNo;
        k.byAlarmStat = c.byAlarmStat;
        ALARLIST old{};
        // The selection above saw only waiting rows; this key lookup does not ask for the
        // acceptance time. A row found passes its own user and time to the caller in place of the
        // new ones. The counter is left alone because nothing was accepted here.
        rc = DbGetC("ALARLIST", 1, &k, sizeof k, &old, sizeof old, DbOpGetEqual, 0);
        if (rc == 0) {
            std::memcpy(c.BrugInit, old.BrugInit, 25);
            std::memcpy(c.dtAKvitTid, old.dtAKvitTid, 20);
        } else if (rc == 4 || rc == 9) {
            UnknownAcceptance(c.BrugInit, c.dtAKvitTid);
        } else {
            DbError(rc, "ALARLIST");
            return 0;
        }
        PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, MAKELONG(0, bringToFront));
        return 1;
    }
    if (!sm) {
        // This row and every further row of the same selection.
        for (int guard = 0; rc == 0 && guard < 10000; ++guard) {
            // Saving a real time removes the row from the selection, so the FindRow at the end of
            // the pass brings the next one. Rows with status 1 and 0 take two passes and lower the
            // counter by two. The guard ends the loop if rows never stop matching.
            std::memcpy(row.dtAKvitTid, c.dtAKvitTid, 20);
            std::memcpy(row.BrugInit, c.BrugInit, 25);
            char exact[120];
            std::snprintf(exact, sizeof exact, " and byAlarmStat = %u", row.byAlarmStat);
            const short u = UpdateRow(where + exact, row);
            // Rows saved in earlier passes stay accepted, printed and counted, although the caller
            // gets 0.
            if (u != 0) {
                if (u != 80) DbError(u, "ALARLIST");
                return 0;
            }
            PrintAcceptance(row, c);
            --a.unaccepted;
            rc = FindRow(where, row);
        }
    } else if (row.szFill[0]) {
        // The unit is asked before the table is written. If it refuses or cannot be reached, the
        // row keeps waiting and can be accepted again.
        const int unit = UnitAcknowledge(row, c);
        if (unit == -1) return 0;
        if (unit != 0) return unit;
        row.AckState = 1;
        row.ActiveState = row.byAlarmStat != 0 ? 1 : 0;
        row.ClearState = row.byAlarmStat != 0 ? 0 : 1;
        if (!SaveAccepted(where, row, c)) return 0;
        // For action codes 1 to 8, accepting the active alarm also marks the cancelled row with
        // the same szFill and the same address or MAC as acknowledged. The statement leaves that
        // row's dtAKvitTid alone, so it still has to be accepted itself.
        if (row.byAlarmStat == 1 && row.ActionCode >= 1 && row.ActionCode <= 8) {
            DbExRequest req{};
            req.iSqlMode = 2;
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                          "Update ALARLIST set ActiveState=0, AckState=1, ClearState=0 where  szFill=%s and "
                          "byAlarmStat=%d and( uVirAddr=%u or (byMAC_0=%d and byMAC_1=%d and byMAC_2=%d and byMAC_3=%d "
                          "and byMAC_4=%d and byMAC_5=%d))",
                          Q(row.szFill, sizeof row.szFill).c_str(), 0, row.uVirAddr, row.byMAC_0, row.byMAC_1,
                          row.byMAC_2, row.byMAC_3, row.byMAC_4, row.byMAC_5);
            DbUpdateCEx("ALARLIST", 0, &row, sizeof row, &req);
        }
        --a.unaccepted;
    } else {
        // Without a szFill there is no reference to send to the unit, so the acceptance is
        // recorded in the table only.
        if (!SaveAccepted(where, row, c)) return 0;
        --a.unaccepted;
    }
    DlgClose(IDD_MESSAGE);
    // The other kinds were printed row by row in their loop; printing them here too would double
    // the last one.
    if (sm) PrintAcceptance(row, c);
    // Posted rather than called, so the window is rebuilt after the caller has finished.
    // AcceptShownAlarm closes the window after this, and the refresh then opens it for the next
    // alarm.
    PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, MAKELONG(0, bringToFront));
    if (DlgWindowOfTemplateOpen(IDD_SYSTEM_ALARM)) PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, 0);
    return 1;
}

namespace {

// The active counterpart of a cancelled system-manager alarm that still
// waits for its acknowledgement.
bool ActiveCounterpart(const AlarmCopy& c, ALARLIST& active) {
    // The shown alarm carries no szFill, so the cancelled row is read first to obtain it. The
    // active row is then found by the same szFill and virtual address with status 1.
    ALARLIST cancelled{};
    std::string where = std::string("where dtAKvitTid = '") + kUnaccepted + "' and " +
                        Identity(c.dtAOpsTid, c.byNetAdr, c.byBusAdr, c.byBlockNo, c.byAlarmNo) +
                        " and byAlarmStat = 0 and byDeviceType = 37";
    if (FindRow(where, cancelled) != 0) return false;
    char tail[200];
    std::snprintf(tail, sizeof tail, "where szFill = %s and uVirAddr = %u and byAlarmstat = 1",
                  Q(cancelled.szFill, sizeof cancelled.szFill).c_str(), cancelled.uVirAddr);
    if (FindRow(tail, active) != 0) return false;
    // An active row that is already acknowledged or no longer active does not stand in the way,
    // and the cancelled alarm is accepted directly.
    return active.AckState == 0 && active.ActiveState == 1;
}

// User, szFill and unitAcked stay zero, so AcceptAlarm enters the signed-on user and contacts the
// unit if the row has a reference.
AlarmCopy CopyOf(const ALARLIST& r, const char* acceptTime) {
    AlarmCopy c{};
    c.APrio = r.APrio;
    std::memcpy(c.dtAOpsTid, r.dtAOpsTid, 20);
    c.byNetAdr = r.saSysAdr_byNetAdr;
    c.byBusAdr = r.saSysAdr_byBusAdr;
    c.byBlockNo = r.byBlockNo;
    c.byAlarmNo = r.byAlarmNo;
    c.byAlarmStat = r.byAlarmStat;
    c.byDeviceType = r.byDeviceType;
    std::memcpy(c.dtAKvitTid, acceptTime, 20);
    return c;
}

INT_PTR CALLBACK BothProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        const auto* active = reinterpret_cast<const ALARLIST*>(lParam);
        // Above action code 8 there is one choice: button 1004 is hidden and 1003 is labelled
        // "Accept". Otherwise 1003 accepts both alarms and 1004 the active one alone.
        const bool single = active->ActionCode > 8;
        const char* t = active->dtAOpsTid;
        char date[20], time[20], text[400];
        std::snprintf(date, sizeof date, "%.4s.%.2s.%.2s", t, t + 5, t + 8);
        std::snprintf(time, sizeof time, "%.2s:%.2s:%.2s", t + 11, t + 14, t + 17);
        std::snprintf(text, sizeof text,
                      "Alarm %.30s \tReceived On: %s \t %s \nmust be accepted before accepting cancelled alarm! \n%s",
                      active->szAlarmTxt, date, time, AlrecvText(single ? 204 : 203).c_str());
        SetDlgItemText(dlg, 100, text);
        SetWindowText(dlg, AlrecvText(205).c_str());
        if (single) SetDlgItemText(dlg, 1003, "Accept");
        ShowWindow(GetDlgItem(dlg, 1004), single ? SW_HIDE : SW_SHOW);
        return TRUE;
    }
    // Escape and the close box arrive as command 2, which is not handled, so the dialog stays
    // until one of these three buttons is pressed.
    if (msg == WM_COMMAND && (LOWORD(wParam) == 1003 || LOWORD(wParam) == 1004 || LOWORD(wParam) == 1001)) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void AcceptShownAlarm() {
    AlrecvState& a = Ar();
    // Work on a copy: the question dialog below runs its own message loop, and a refresh during it
    // can overwrite the shown alarm.
    AlarmCopy c = a.shown;
    if (!c.dtAOpsTid[0]) return;
    // Taken once, so that both alarms get the same acceptance time when they are accepted
    // together.
    AddSecondsText(c.dtAKvitTid, 0);
    std::memset(c.BrugInit, 0, sizeof c.BrugInit);
    c.unitAcked = 0;
    std::vector<AlarmCopy> accepted;
    int rc = 0;
    if (c.byDeviceType == alrecv::kKindSystemManager && c.byAlarmStat == 0) {
        ALARLIST active{};
        if (ActiveCounterpart(c, active)) {
            // The modal dialog lets messages through, so a second accept can arrive while the
            // question is open. It is dropped instead of opening another dialog.
            if (a.askingBoth) return;
            a.askingBoth = true;
            const INT_PTR answer = DialogBoxParam(a.instance, MAKEINTRESOURCE(IDD_ACCEPT_BOTH), a.mainWindow, BothProc,
                                                  reinterpret_cast<LPARAM>(&active));
            a.askingBoth = false;
            // 1001 is the refusal, and 0 or -1 means the dialog could not be shown; nothing is
            // accepted in these cases.
            if (answer == 1001 || answer <= 0) return;
            AlarmCopy act = CopyOf(active, c.dtAKvitTid);
            rc = AcceptAlarm(act, 1);
            if (rc == 1) accepted.push_back(act);
            // The cancelled alarm follows only if the active one was accepted and the user chose
            // both. If the unit refuses the active alarm, the cancelled one keeps waiting.
            if (rc == 1 && answer == 1003) {
                rc = AcceptAlarm(c, 1);
                if (rc == 1) accepted.push_back(c);
            }
        } else {
            rc = AcceptAlarm(c, 1);
            if (rc == 1) accepted.push_back(c);
        }
    } else {
        rc = AcceptAlarm(c, 1);
        if (rc == 1) accepted.push_back(c);
    }
    ShowResultBox(rc);
    DlgClose(IDD_ALARM);
    for (const AlarmCopy& x : accepted) NotifyAccepted(x);
}

void AcceptRequest(WPARAM sender, uint16_t handle) {
    AlrecvState& a = Ar();
    const HWND to = reinterpret_cast<HWND>(sender);
    const WPARAM me = reinterpret_cast<WPARAM>(a.mainWindow);
    AlarmCopy c{};
    if (ZRGlobalGetStructC(handle, &c, sizeof c) != 0) {
        PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(0, AR_ACCEPT_ALARM));
        return;
    }
    // The acceptance carries the user signed on here; only the receiver's own
    // system-manager path reports acknowledgements made on a unit.
    std::memset(c.BrugInit, 0, sizeof c.BrugInit);
    c.unitAcked = 0;
    // The zero keeps the accept dialog from taking the focus for a request that came from another
    // program.
    const int rc = AcceptAlarm(c, 0);
    switch (rc) {
    // A refusal names its reason in the low word: 0 for result 2, then 11111, 11112 and 11114 for
    // 4, 6 and 8.
    case 2: PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(0, AR_ACCEPT_REFUSED)); return;
    case 4: PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(11111, AR_ACCEPT_REFUSED)); return;
    case 6: PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(11112, AR_ACCEPT_REFUSED)); return;
    case 8: PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(11114, AR_ACCEPT_REFUSED)); return;
    case 0: PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(0, AR_ACCEPT_ALARM)); return;
    default:
        // Written back before the answer is posted, so the sender finds the final user and
        // acceptance time behind its handle.
        ZRGlobalUpdateStructC(handle, &c, sizeof c);
        PostMessage(to, WM_SVC_ANSWER, me, MAKELONG(FB_ACCEPTED, AR_ACCEPT_ALARM));
        return;
    }
}

static void SendUnitAckCopies(const AlarmCopy& copy) {
    AlrecvState& a = Ar();
    const AlarmCopy* c = &copy;
    AlarmCopy out{};
    std::memcpy(&out, c, sizeof out);
    // In the outgoing copy the priority field carries unitAcked, so receivers must not read it as
    // a priority.
    out.APrio = c->unitAcked;
    COPYDATASTRUCT cd{};
    cd.dwData = 0;
    cd.cbData = sizeof out;
    cd.lpData = &out;
    for (HWND* w : {&a.copy69, &a.copy61}) {
        // The send waits for the receiver, which keeps the local buffer valid for the transfer. A
        // zero answer clears the stored window handle, and later copies skip that window.
        if (*w && !SendMessage(*w, WM_COPYDATA, reinterpret_cast<WPARAM>(a.mainWindow), reinterpret_cast<LPARAM>(&cd)))
            *w = nullptr;
    }
}

IntakeStep TakeUnitAcknowledgement(const AlarmCopy& queued) {
    // AcceptAlarm changes its argument, so the queued entry stays as it came for another attempt.
    AlarmCopy copy = queued;
    g_queued = true;
    g_failed = 0;
    const int rc = AcceptAlarm(copy, 0);
    g_queued = false;
    // Only an outage keeps the entry in the queue. After any other result, a refusal included, the
    // copies go out and the entry is finished.
    if (rc == 0 && g_failed != 0 && IsOutage(g_failed)) return IntakeStep::Later;
    SendUnitAckCopies(copy);
    return IntakeStep::Done;
}

void SmUnitAcknowledge(AlarmCopy* copy) {
    // The result is not used: the copies are sent whatever came of it. Because g_queued is false
    // here, an outage does bring the error message.
    AcceptAlarm(*copy, 0);
    SendUnitAckCopies(*copy);
}


INT_PTR CALLBACK AlrecvDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlrecvState& a = Ar();
    a.currentDialog = dlg;
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: {
        const short tmpl = DlgTemplateOfWindow(dlg);
        // Controls flagged for notification are forwarded to the main window with control id,
        // template and notification code; the others are just marked as changed.
        if (DlgChangeFlag(tmpl, LOWORD(wParam)) == DlgFlagNotify)
            PostMessage(a.mainWindow, WM_USER, LOWORD(wParam), MAKELONG(tmpl, HIWORD(wParam)));
        else
            DlgSetChanged(tmpl, LOWORD(wParam));
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID != 200 && item->CtlID != 201) return FALSE;
        TeskDrawButton(item, a.pictures, item->CtlID == 200 ? 2511 : 2512, 48);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        if (DlgTemplateOfWindow(dlg) == IDD_ALARM) {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            // The fixed controls 13, 14 and 101 to 104 stay black. The remaining static texts turn
            // red while RefreshAlarmWindow shows an active system-manager alarm.
            const bool black = id == 13 || id == 14 || (id >= 101 && id <= 104) || !a.redText;
            SetTextColor(reinterpret_cast<HDC>(wParam), black ? RGB(0, 0, 0) : RGB(255, 0, 0));
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            // For the colour messages a dialog procedure returns the brush itself as its result,
            // not TRUE.
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
    case WM_CTLCOLORDLG:
        if (DlgTemplateOfWindow(dlg) == IDD_ALARM) return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        return FALSE;
    default: return FALSE;
    }
}
