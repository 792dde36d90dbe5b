// The reading of ALARLIST for an alarm list dialog and the filter of the
// view options: one query per reading, the rows paired into occurrences
// (an active event with the cancel event that ends it), newest first.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "Alview32.h"
#include "SqlText.h"
#include "ZR32.h"

namespace {

using AlarmKey = std::tuple<int, int, int, int, int, int>;
AlarmKey KeyOf(const ALARLIST& r) {
    return {r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockType, r.byBlockNo, r.byAlarmNo, r.byDeviceType};
}

bool FieldSet(const char* text) { return text[0] && std::strspn(text, "?* ") != std::strlen(text); }

}  // namespace

std::string CAlarmSearch::Condition(const LISTKRIT& k) {
    std::string where;
    auto add = [&](const std::string& c) { where += (where.empty() ? "WHERE " : " AND ") + c; };
    const std::string from = DateTimeSql(k.dtFraTid), to = DateTimeSql(k.dtTilTid);
    if (k.nPeriodType != 5 && !from.empty()) add("dtAOpsTid >= " + zrsql::QuoteText(from));
    if (k.nPeriodType != 5 && !to.empty()) add("dtAOpsTid <= " + zrsql::QuoteText(to));
    if (k.bUseSysAdr && k.szNetAdr[0] && k.szBusAdr[0]) {
        add("saSysAdr_byNetAdr = " + std::to_string(std::atoi(k.szNetAdr)));
        add("saSysAdr_byBusAdr = " + std::to_string(std::atoi(k.szBusAdr)));
    }
    return where;
}

bool CAlarmSearch::Passes(const LISTKRIT& k, const ALARLIST& r, bool* hidden) const {
    *hidden = false;
    if (k.bUseSysAdr && k.szNetAdr[0] && k.szBusAdr[0] &&
        (r.saSysAdr_byNetAdr != std::atoi(k.szNetAdr) || r.saSysAdr_byBusAdr != std::atoi(k.szBusAdr)))
        return false;
    const bool accepted = !IsZeroDateTime(r.dtAKvitTid);
    if (accepted && !k.bKvtAlarmer) return false;
    if (!accepted && !k.bUkvtAlarmer) return false;
    if (k.bUseAlarmText && FieldSet(k.szAlarmText) && !MatchWildcardText(r.szAlarmTxt, k.szAlarmText)) return false;
    if (k.bUseCustomText && FieldSet(k.szCustomText) && !MatchWildcardText(r.szUserTxt, k.szCustomText)) return false;
    if (r.bAlarmSuppressed && k.nSuppressedAlarms == 0) {
        *hidden = true;
        return false;
    }
    // DateTimeText fields are fixed-width digits, so the bytes compare as the times do.
    if (k.nPeriodType != 5) {
        if ((k.dtFraTid[0] && std::memcmp(r.dtAOpsTid, k.dtFraTid, 20) < 0) ||
            (k.dtTilTid[0] && std::memcmp(r.dtAOpsTid, k.dtTilTid, 20) > 0))
            return false;
    }
    return true;
}

bool CAlarmSearch::PrepareSearch(const LISTKRIT& k, int rowMode, HWND counter) {
    krit_ = k;
    all_.clear();
    pairs_.clear();
    byRow_.clear();
    next_ = 0;
    found_ = 0;
    stopped_ = leftOut_ = hiddenSkipped_ = false;
    if (counter) SetWindowText(counter, "");
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    const std::string tail = Condition(k) + " ORDER BY dtAOpsTid, byAlarmStat DESC";
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    all_.emplace_back();
    short st = DbGetCEx("ALARLIST", 1, nullptr, 0, &all_.back(), sizeof(ALARLIST), 9, 0, &req);
    while (st == 0) {
        all_.emplace_back();
        st = DbRelGetC("ALARLIST", 1, &all_.back(), sizeof(ALARLIST), 6, 0);
    }
    all_.pop_back();
    const int n = static_cast<int>(all_.size());
    if (rowMode == kRowByRowMode) {
        for (int i = 0; i < n; ++i) {
            bool hidden = false;
            if (Passes(k, all_[i], &hidden)) byRow_.push_back(i);
        }
        return true;
    }
    // Pairs, oldest first: an active event waits for the cancel of its alarm.
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(all_.size());
    std::map<AlarmKey, size_t> open;
    for (int i = 0; i < n; ++i) {
        const ALARLIST& row = all_[i];
        bool hidden = false;
        const bool passes = Passes(k, row, &hidden);
        if (hidden) hiddenSkipped_ = true;
        if (row.byAlarmStat != 0) {
            if (!passes) {
                leftOut_ = leftOut_ || !hidden;
                continue;
            }
            open[KeyOf(row)] = pairs.size();
            pairs.push_back({i, -1});
        } else {
            auto it = open.find(KeyOf(row));
            if (it != open.end()) {
                pairs[it->second].second = i;
                open.erase(it);
            } else if (passes) {
                pairs.push_back({-1, i});
            } else {
                leftOut_ = leftOut_ || !hidden;
            }
        }
    }
    pairs_.reserve(pairs.size());
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (!k.bActiveAlarms || (it->first >= 0 && it->second < 0)) pairs_.push_back(*it);
    return true;
}

bool CAlarmSearch::FetchNext(ALARLIST* active, ALARLIST* cancel) {
    if (stopped_ || next_ >= pairs_.size()) return false;
    const auto [a, c] = pairs_[next_++];
    *active = a >= 0 ? all_[a] : ALARLIST{};
    *cancel = c >= 0 ? all_[c] : ALARLIST{};
    ++found_;
    return true;
}

bool CAlarmSearch::CheckRow(const LISTKRIT& k, const ALARLIST& row, ALARLIST* active, ALARLIST* cancel) {
    bool hidden = false;
    *active = ALARLIST{};
    *cancel = ALARLIST{};
    // A list of active alarms takes no cancel event: the row is handed back
    // as it is, for the caller to remove what it ends.
    if (!Passes(k, row, &hidden) || (k.bActiveAlarms && row.byAlarmStat == 0)) {
        *active = row;
        return false;
    }
    if (row.byAlarmStat != 0) *active = row;
    else *cancel = row;
    return true;
}

bool CAlarmSearch::FetchRow(ALARLIST* row) {
    if (stopped_ || next_ >= byRow_.size()) return false;
    *row = all_[byRow_[next_++]];
    ++found_;
    return true;
}
