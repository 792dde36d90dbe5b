// The copies the alarm receiver sends an open alarm list: new rows and
// acceptances, merged at once or queued while the dialog is busy.
#include <cstdio>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "SqlText.h"
#include "ZR32.h"

// Merges copies of new alarm rows and acceptances into an open alarm list. OnRowCopy and
// OnAcceptCopy hand a copy straight to TakeRow or TakeAccept, or queue it while the dialog is busy
// or has a modal child; ApplyQueues later works the queues off through the same two methods. In a
// view of active alarms, a row is first checked against the table, with the condition built here,
// for a cancel event that is already stored.
std::string CancelLookupClause(const ALARLIST& a) {
    const std::string tabs(8, '\t');
    char head[512];
    std::snprintf(head, sizeof head,
                  "WHERE saSysAdr_byNetAdr = %d  and  saSysAdr_byBusAdr = %d and  byBlockType = %d and %s"
                  "byBlockNo = %d and  byAlarmNo = %d and  byAlarmStat = 0 and  dtAOpsTid >= '%s' %s",
                  a.saSysAdr_byNetAdr, a.saSysAdr_byBusAdr, a.byBlockType, tabs.c_str(), a.byBlockNo, a.byAlarmNo,
                  zrsql::DateTimeFromFields(a.dtAOpsTid).c_str(), tabs.c_str());
    std::string clause = head;
    // For these two device types the priority and szFill tell alarms apart; for the others the
    // device type itself does.
    if (a.byDeviceType == 36 || a.byDeviceType == 37) {
        // The unit's own text goes into the condition quoted.
        const std::string fill(a.szFill, strnlen(a.szFill, sizeof a.szFill));
        clause += "and aPrio = " + std::to_string(a.APrio) + " and szFill = " + zrsql::QuoteText(fill);
    } else {
        clause += "and byDeviceType = " + std::to_string(a.byDeviceType);
    }
    return clause;
}

// Only status 0 counts as found. Any other status, errors included, answers false, so the active
// alarm is shown rather than lost.
bool CancelRowStored(const ALARLIST& active) {
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", CancelLookupClause(active).c_str());
    ALARLIST row{};
    // Under key 3, where the lookups of single rows are kept, so that a
    // reading of another dialog under key 0 or 1 goes on undisturbed.
    return DbGetCEx("ALARLIST", 3, nullptr, 0, &row, sizeof row, 9, 0, &req) == 0;
}

// Brings the window in front of the others without giving it the focus. Making it topmost and then
// normal again lifts it without leaving it pinned; a window that is already topmost is left alone,
// since the second call would end that.
void CAlarmHistoryDlg::Raise() {
    if (!Av().hidePopUp || !hwnd) return;
    if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) return;
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

// Sorts one row into the list and returns whether the list changed. CheckRow splits the row into
// an active and a cancel part; an active part without a start time means that only a cancel event
// came.
bool CAlarmHistoryDlg::TakeRow(ALARLIST row, const LISTKRIT& k) {
    // An acceptance time written as zeros is cleared to zero bytes, so that unaccepted has one
    // form in the list.
    if (IsZeroDateTime(row.dtAKvitTid)) std::memset(row.dtAKvitTid, 0, sizeof row.dtAKvitTid);
    ALARLIST active{}, cancel{};
    const bool passes = search.CheckRow(k, row, &active, &cancel) == 0;
    bool changed = false;
    if (passes && active.dtAOpsTid[0]) {
        // A copy can arrive after its cancel event was stored; such an alarm is over and must not
        // enter a view of active alarms.
        if (!(k.bActiveAlarms && CancelRowStored(active)))
            changed = list.AddAlarm(&active, &cancel, CAlarmSearch::ActiveSense(active)) >= 0;
    } else if (passes) {
        // The cancel event first looks for its alarm in the list; only if none takes it does it
        // get a row of its own.
        changed = list.ApplyCancel(cancel) || list.AddAlarm(&active, &cancel, 1) >= 0;
    } else if (k.bActiveAlarms && CAlarmSearch::ActiveSense(row) == 0) {
        // The view rejects this cancel event, yet the alarm it ends may still be shown and has to
        // go.
        changed = list.RemoveCancelledActive(row);
    }
    if (changed) {
        RefreshCounter();
        Raise();
    }
    return changed;
}

void CAlarmHistoryDlg::OnRowCopy(GlobalStructHandle h) {
    const LISTKRIT k = views.GetCriteria(0);
    ALARLIST row{};
    const short st = ZRGlobalGetStructC(h, &row, sizeof row);
    // The handle is released here whether or not the read succeeded, so it must not be used
    // afterwards.
    ZRGlobalDeleteStructC(h);
    if (st != 0) return;
    if (IsZeroDateTime(row.dtAKvitTid)) std::memset(row.dtAKvitTid, 0, sizeof row.dtAKvitTid);
    if (busy || modalChild) {
        Queues().rows.push_back(row);
        changesPending = true;
        return;
    }
    TakeRow(row, k);
}

void CAlarmHistoryDlg::TakeAccept(const alrecv::AlarmCopy& c, const LISTKRIT& k) {
    // An acceptance for an alarm that isn't listed is dropped.
    const int i = list.FindItemForCopy(EventKeyOf(c));
    if (i < 0) return;
    const bool left = list.ApplyAcceptance(i, c, UnacceptedOnly(k) || mode == kUnacceptedMode);
    RefreshCounter();
    // The index i is used again only when ApplyAcceptance answered false. The character '%' is 37,
    // one of the two device types CancelLookupClause treats apart.
    if (!left && c.byAlarmStat != 0 && c.byDeviceType == '%' && (mode == kUnacceptedMode || UnacceptedOnly(k))) {
        list.KeepCancelOnly(i, c);
        RefreshCounter();
    }
}

void CAlarmHistoryDlg::OnAcceptCopy(const alrecv::AlarmCopy& c, bool) {
    if (busy || modalChild) {
        // Every acceptance waits for the end of the reading, whichever road
        // it came by, so that no accepted alarm stays shown unaccepted.
        Queues().accepts.push_back(c);
        changesPending = true;
        return;
    }
    TakeAccept(c, views.GetCriteria(0));
}

// Rows go before acceptances, because an acceptance finds nothing until its row is in the list.
// Within each queue the order of arrival is kept.
void CAlarmHistoryDlg::ApplyQueues() {
    AlviewQueues& q = Queues();
    const LISTKRIT k = views.GetCriteria(0);
    while (!q.rows.empty()) {
        // Copied, not referenced, since pop_front destroys the element.
        const ALARLIST row = q.rows.front();
        q.rows.pop_front();
        TakeRow(row, k);
    }
    while (!q.accepts.empty()) {
        const alrecv::AlarmCopy c = q.accepts.front();
        q.accepts.pop_front();
        TakeAccept(c, k);
    }
}
