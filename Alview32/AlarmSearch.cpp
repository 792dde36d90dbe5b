// The reading of ALARLIST for an alarm list dialog and the filter of the
// view options: one query per reading, the rows paired into occurrences
// (an active event with the cancel event that ends it), newest first.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "SqlText.h"
#include "ZR32.h"

namespace {

using AlarmKey = std::tuple<int, int, int, int, int, int>;
AlarmKey KeyOf(const ALARLIST& r) {
    return {r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockType, r.byBlockNo, r.byAlarmNo, r.byDeviceType};
}

}  // namespace

bool NeverCancelled(const ALARLIST& r) {
    // Device type (0: any), block type, block number, first and last alarm number.
    struct Entry {
        int type, blockType, blockNo, firstAlarm, lastAlarm;
    };
    constexpr Entry kNoCancel[] = {{0, 1, 255, 0, 1}, {33, 255, 255, 1, 15}, {253, 0, 2, 255, 255}, {253, 0, 3, 255, 255}};
    for (const Entry& e : kNoCancel)
        if ((e.type == 0 || e.type == r.byDeviceType) && r.byBlockType == e.blockType && r.byBlockNo == e.blockNo &&
            r.byAlarmNo >= e.firstAlarm && r.byAlarmNo <= e.lastAlarm)
            return true;
    return false;
}

namespace {

bool FieldSet(const char* text) { return text[0] && std::strspn(text, "?* ") != std::strlen(text); }

bool Any(const char* field) { return std::strcmp(field, "*") == 0; }
bool HasWildcard(const char* field) { return std::strpbrk(field, "*?") != nullptr; }

// A text pattern of the view against a row's field (case ignored, '?' one
// character, the first '*' the rest of the field).
bool TextMatches(const char* pattern, int fieldLength, const char* text) {
    char p[40] = {};
    std::snprintf(p, sizeof p, "%s", pattern);
    StarToQuestionMarks(p, fieldLength);
    return MatchWildcardText(text, p);
}

// The address part of the filter: domain, subnet, network and node.
bool AddressMatches(const LISTKRIT& k, const ALARLIST& r) {
    const uint32_t v = r.uVirAddr;
    const unsigned domain = (v >> 26) & 0x3F, subnet = (v >> 18) & 0xFF, network = (v >> 10) & 0xFF;
    const bool sm = r.byDeviceType == '#' || r.byDeviceType == '%';
    const unsigned node = sm && r.saSysAdr_byNetAdr == 44 ? 1001 : r.saSysAdr_byBusAdr;
    const unsigned rowNet = sm ? network : r.saSysAdr_byNetAdr;
    if (!Any(k.szDomAdr) && static_cast<uint8_t>(std::atoi(k.szDomAdr)) != domain) return false;
    if (!Any(k.szSubAdr) && static_cast<uint8_t>(std::atoi(k.szSubAdr)) != subnet) return false;
    const bool pattern = r.byDeviceType < 37;
    auto patternTest = [&] {
        char net[8] = {}, bus[8] = {}, rn[8], rb[8];
        std::snprintf(net, sizeof net, "%s", k.szNetAdr);
        std::snprintf(bus, sizeof bus, "%s", k.szBusAdr);
        ZeroPadWildcardField(net, 3);
        ZeroPadWildcardField(bus, 4);
        std::snprintf(rn, sizeof rn, "%03u", r.saSysAdr_byNetAdr);
        std::snprintf(rb, sizeof rb, "%04u", node);
        return MatchWildcardText(rn, net) && (Any(k.szBusAdr) || MatchWildcardText(rb, bus));
    };
    if (!Any(k.szNetAdr)) {
        if (std::strchr(k.szNetAdr, '?') && pattern) {
            if (!patternTest()) return false;
        } else if (static_cast<uint8_t>(std::atoi(k.szNetAdr)) != rowNet) {
            return false;
        }
    }
    if (!Any(k.szBusAdr)) {
        if (std::strchr(k.szBusAdr, '?') && pattern) return patternTest();
        if (static_cast<unsigned>(std::atoi(k.szBusAdr)) != node) return false;
    }
    return true;
}

}  // namespace

std::string CAlarmSearch::Condition(const LISTKRIT& k) {
    std::string where;
    auto add = [&](const std::string& c) { where += (where.empty() ? "WHERE " : " AND ") + c; };
    const std::string from = DateTimeSql(k.dtFraTid), to = DateTimeSql(k.dtTilTid);
    if (k.nPeriodType != 5 && !from.empty()) add("dtAOpsTid >= " + zrsql::QuoteText(from));
    if (k.nPeriodType != 5 && !to.empty()) add("dtAOpsTid <= " + zrsql::QuoteText(to));
    // A unit given by plain numbers narrows the query; patterns are tested per row.
    if (k.bUseSysAdr && k.szNetAdr[0] && k.szBusAdr[0] && !HasWildcard(k.szNetAdr) && !HasWildcard(k.szBusAdr) &&
        (!k.szDomAdr[0] || Any(k.szDomAdr)) && (!k.szSubAdr[0] || Any(k.szSubAdr))) {
        add("saSysAdr_byNetAdr = " + std::to_string(std::atoi(k.szNetAdr)));
        add("saSysAdr_byBusAdr = " + std::to_string(std::atoi(k.szBusAdr)));
    }
    return where;
}

bool CAlarmSearch::Passes(const LISTKRIT& k, const ALARLIST& r, bool* hidden) const {
    *hidden = false;
    // The unit, or else the site, or else the controller; without any of them
    // no row matches.
    if (k.bUseSysAdr) {
        if (!AddressMatches(k, r)) return false;
    } else if (k.bUseIDKodeNet) {
        if (!TextMatches(k.IdKodeNet, 16, r.szIdCodeZRA)) return false;
    } else if (k.bUseIDKodeBus) {
        if (!TextMatches(k.IdKodeBus, 16, r.szIdCodeZRC)) return false;
    } else {
        return false;
    }
    const bool accepted = !IsZeroDateTime(r.dtAKvitTid);
    if (accepted && !k.bKvtAlarmer) return false;
    if (!accepted && !k.bUkvtAlarmer) return false;
    if (k.bUseAlarmText && FieldSet(k.szAlarmText) && !TextMatches(k.szAlarmText, 31, r.szAlarmTxt)) return false;
    if (k.bUseCustomText && FieldSet(k.szCustomText) && !TextMatches(k.szCustomText, 31, r.szUserTxt)) return false;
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
        if (ActiveSense(row) != 0) {
            if (!passes) {
                leftOut_ = leftOut_ || !hidden;
                continue;
            }
            // An alarm that never gets a cancel is ended as it comes, and
            // so no active alarm.
            if (NeverCancelled(row)) {
                if (k.bActiveAlarms) leftOut_ = true;
                else pairs.push_back({i, -1});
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
    if (!Passes(k, row, &hidden) || (k.bActiveAlarms && ActiveSense(row) == 0)) {
        *active = row;
        return false;
    }
    if (ActiveSense(row) != 0) *active = row;
    else *cancel = row;
    return true;
}

int CAlarmSearch::ActiveSense(const ALARLIST& row) {
    // The link messages of a unit report their good state with state 0.
    if (row.byDeviceType == 254 || row.byDeviceType == 33 || row.byDeviceType == 0) {
        char cut[23] = {};
        std::memcpy(cut, row.szAlarmTxt, 22);
        for (const char* c : {"Communication   ok   (", "Communication   error(", " Integrity scan alarm("})
            if (std::strcmp(cut, c) == 0) return row.byAlarmStat == 0 ? 1 : 0;
    }
    return row.byAlarmStat;
}

bool CAlarmSearch::FetchRow(ALARLIST* row) {
    if (stopped_ || next_ >= byRow_.size()) return false;
    *row = all_[byRow_[next_++]];
    ++found_;
    return true;
}
