// The reading of ALARLIST for an alarm list dialog and the filter of the
// view options: one query per reading, walked in the order of its key; every
// active row is paired with the cancel row that ends it by reading ahead in
// the same result, and cancel rows that found no active row are remembered
// by key and read back one by one at the end.
#include <cstdio>
#include <zrplatform/tz.h>
#include <cstring>
#include <climits>
#include <cstddef>
#include <ctime>
#include <string>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "SqlText.h"
#include "ZR32.h"

namespace {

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


namespace {

// The search that ran the last query (or read back a row) under each of the
// two keys: the record interface keeps one result per key number for the
// whole program, so a second dialog reading meanwhile takes it over.
const CAlarmSearch* g_keyUser[2] = {};

bool SameAlarm(const ALARLIST& a, const ALARLIST& b) {
    return a.saSysAdr_byNetAdr == b.saSysAdr_byNetAdr && a.saSysAdr_byBusAdr == b.saSysAdr_byBusAdr &&
           a.byBlockNo == b.byBlockNo && a.byAlarmNo == b.byAlarmNo;
}

// Event times compared to the second. The stored fields are fixed-width
// digits, so equal or ascending bytes are equal or ascending times and the
// calendar difference is only computed for the other texts.
bool SameSecond(const char* a, const char* b) { return std::memcmp(a, b, 20) == 0 || DiffTimeText(a, b) == 0; }
bool NotEarlier(const char* a, const char* b) { return std::memcmp(a, b, 20) >= 0 || DiffTimeText(a, b) >= 0; }

// An accept time that is the zero date becomes six empty fields.
void ClearZeroAccept(ALARLIST* r) {
    if (IsZeroDateTime(r->dtAKvitTid)) std::memset(r->dtAKvitTid, 0, sizeof r->dtAKvitTid);
}

// A DateTimeText as a local calendar time (daylight saving left to the
// library); false for a text that does not convert.
bool CalendarTime(const char* t, int64_t* out) {
    if (!t[0]) return false;
    // A cancel row is counted and uncounted in turn: its time is converted
    // once (the conversion asks the library for the time zone every time).
    thread_local char lastText[20] = {};
    thread_local int64_t lastValue = -1;
    if (lastValue != -1 && std::memcmp(t, lastText, sizeof lastText) == 0) {
        *out = lastValue;
        return true;
    }
    std::tm tm{};
    tm.tm_year = std::atoi(t) - 1900;
    tm.tm_mon = std::atoi(t + 5) - 1;
    tm.tm_mday = std::atoi(t + 8);
    tm.tm_hour = std::atoi(t + 11);
    tm.tm_min = std::atoi(t + 14);
    tm.tm_sec = std::atoi(t + 17);
    tm.tm_isdst = -1;
    const std::time_t v = zrm_mktime(&tm);
    if (v == static_cast<std::time_t>(-1)) return false;
    *out = static_cast<int64_t>(v);
    std::memcpy(lastText, t, sizeof lastText);
    lastValue = *out;
    return true;
}

bool TimeText(int64_t v, char* out) {
    const std::time_t t = static_cast<std::time_t>(v);
    std::tm tm{};
    if (!zrm_localtime(&t, &tm)) return false;
    const int year = tm.tm_year + 1900;
    if (year < 0 || year > 9999) return false;
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(year) % 10000u,
                  static_cast<unsigned>(tm.tm_mon + 1) % 100u, static_cast<unsigned>(tm.tm_mday) % 100u,
                  static_cast<unsigned>(tm.tm_hour) % 100u, static_cast<unsigned>(tm.tm_min) % 100u,
                  static_cast<unsigned>(tm.tm_sec) % 100u);
    std::memset(out, 0, 20);
    for (int f : {0, 5, 8, 11, 14, 17}) std::memcpy(out + f, text + f, f == 0 ? 4 : 2);
    return true;
}

bool KeyOf(const ALARLIST& r, CancelKey* k) {
    k->address = static_cast<uint16_t>(r.saSysAdr_byNetAdr | (r.saSysAdr_byBusAdr << 8));
    k->blockNo = r.byBlockNo;
    k->alarmNo = r.byAlarmNo;
    k->state = r.byAlarmStat;
    k->priority = static_cast<uint8_t>(r.APrio & 0xFF);
    k->acceptTime = 0;
    if (!CalendarTime(r.dtAOpsTid, &k->eventTime)) return false;
    return !r.dtAKvitTid[0] || CalendarTime(r.dtAKvitTid, &k->acceptTime);
}

// A period limit of the view as the query writes it: the numbers of the
// fields, so that nothing but digits reaches the statement.
std::string Stamp(const char* t) { return zrsql::DateTimeFromFields(t, '-'); }

}  // namespace

size_t CancelKeyHash::operator()(const CancelKey& k) const {
    uint64_t h = k.address | (uint64_t{k.blockNo} << 16) | (uint64_t{k.alarmNo} << 24) | (uint64_t{k.state} << 32) |
                 (uint64_t{k.priority} << 40);
    h ^= static_cast<uint64_t>(k.eventTime) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(k.acceptTime) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
}

CAlarmSearch::CAlarmSearch() { cancels_.reserve(200); }

CAlarmSearch::~CAlarmSearch() {
    EndReading();
    for (const CAlarmSearch*& user : g_keyUser)
        if (user == this) user = nullptr;
}

bool CAlarmSearch::MatchesFilter(const LISTKRIT& k, const ALARLIST& r) {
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
    if (k.bUseAlarmText && FieldSet(k.szAlarmText) && !TextMatches(k.szAlarmText, 31, r.szAlarmTxt)) return false;
    if (k.bUseCustomText && FieldSet(k.szCustomText) && !TextMatches(k.szCustomText, 31, r.szUserTxt)) return false;
    return true;
}

std::string CAlarmSearch::QueryText(const LISTKRIT& k) {
    const std::string to = Stamp(k.dtTilTid), from = Stamp(k.dtFraTid);
    char text[4000];
    if (k.bActiveAlarms) {
        std::snprintf(
            text, sizeof text,
            "SELECT  active.saSysAdr_byNetAdr, active.saSysAdr_byBusAdr, active.byBlockType, active.byBlockNo, "
            "active.byAlarmNo, active.byAlarmStat, active.dtAOpsTid,active.dtAModTid,\t\t\t\t\tactive.dtAKvitTid, "
            "active.szIdCodeZRC, active.szIdCodeZRA, active.szAlarmTxt, active.szUserTxt, active.BrugInit, "
            "active.APrio, active.byDeviceType,active.bAlarmSuppressed, active.uVirAddr, active.szFill,\t\t\t\t\t"
            "active.ipAddr, active.tUnique, active.CancelledBy, active.ActiveState, active.AckState, "
            "active.ClearState,active.ActionCode, active.byMAC_0, active.byMAC_1, active.byMAC_2, active.byMAC_3, "
            "active.byMAC_4,\t\t\t\t\tactive.byMAC_5, active.Value, active.Setting, active.AlarmId \t                "
            "FROM \t\t\t\t\t(select * from alarlist  where  APrio <= %d AND dtAOpsTid <=  '%s' AND dtAOpsTid >=  "
            "'%s' AND saSysAdr_byNetAdr <= %d\t\t\t\t\tAND saSysAdr_byBusAdr <= %d\tAND byBlockNo <= %d AND "
            "byAlarmNo <= %d AND byAlarmstat <= %d AND byAlarmStat>=1 ORDER BY\t\t\t\t\tAPrio ASC, "
            "saSysAdr_byNetAdr ASC, saSysAdr_byBusAdr ASC,byBlockNo ASC, byAlarmNo ASC, dtAOpsTid ASC ) as active"
            "\t\t\t\t\tleft join \t\t\t\t\t(select * from alarlist  where APrio <= %d AND dtAOpsTid >=  '%s' AND "
            "saSysAdr_byNetAdr <= %d AND saSysAdr_byBusAdr <= %d \t\t\t\t\t AND byBlockNo <= %d AND byAlarmNo <= %d "
            "AND byAlarmstat <= %d AND byAlarmStat=0 ORDER BY APrio ASC, saSysAdr_byNetAdr ASC, saSysAdr_byBusAdr "
            "ASC,\t\t\t\t\tbyBlockNo ASC, byAlarmNo ASC, dtAOpsTid ASC) as cancelled \t\t\t\t\ton ( "
            "active.byAlarmNo=cancelled.byAlarmNo and active.szFill=cancelled.szFill and "
            "cancelled.dtAOpsTid>=active.dtAOpsTid and active.saSysAdr_byNetAdr=cancelled.saSysAdr_byNetAdr and "
            "active.saSysAdr_byBusAdr= cancelled.saSysAdr_byBusAdr \t\t\t\t\tand "
            "active.byBlockType=cancelled.byBlockType and active.byBlockNo=cancelled.byBlockNo and "
            "active.szIdCodeZRA=cancelled.szIdCodeZRA) where((cancelled.byAlarmNo) is null and "
            "(cancelled.szFill) is null)",
            4, to.c_str(), from.c_str(), 255, 255, 255, 255, 255, 4, from.c_str(), 255, 255, 255, 255, 255);
        return text;
    }
    const bool unaccepted = k.bKvtAlarmer == 0 && k.bUkvtAlarmer != 0;
    const bool accepted = k.bKvtAlarmer != 0 && k.bUkvtAlarmer == 0;
    const char* head = unaccepted ? "WHERE dtAKvitTid = '0000-00-00 00-00-00' AND APrio <= %d" : "WHERE APrio <= %d";
    const char* tail =
        unaccepted ? " ORDER BY\t\t\t\t\tbyDeviceType ASC, ByAlarmStat ASC, dtAOpsTid ASC, saSysAdr_byNetAdr ASC, "
                     "saSysAdr_byBusAdr ASC,\t\t\t\t\tbyBlockNo ASC, byAlarmNo ASC "
                   : " ORDER BY\t\t\t\t\tAPrio ASC, saSysAdr_byNetAdr ASC, saSysAdr_byBusAdr ASC,\t\t\t\t\t"
                     "byBlockNo ASC, byAlarmNo ASC, dtAOpsTid ASC";
    const std::string format =
        std::string(head) +
        " AND dtAOpsTid <=  '%s' \t\t\t\t\tAND dtAOpsTid >=  '%s' AND saSysAdr_byNetAdr <= %d AND "
        "saSysAdr_byBusAdr <= %d \t\t\t\t\tAND byBlockNo <= %d AND byAlarmNo <= %d AND byAlarmstat <= %d" +
        (accepted ? " AND dtAKvitTid!='0000-00-00 00:00:00'" : "") + tail;
    std::snprintf(text, sizeof text, format.c_str(), 4, to.c_str(), from.c_str(), 255, 255, 255, 255, 255);
    return text;
}

bool CAlarmSearch::PrepareSearch(const LISTKRIT& k, int rowMode, HWND progress) {
    krit_ = k;
    found_ = delivered_ = 0;
    EndReading();
    leftOut_ = hiddenSkipped_ = stop_ = failed_ = false;
    rowByRow_ = rowMode == kRowByRowMode;
    progress_ = progress;
    phase_ = kReading;
    queryOpen_ = drainStarted_ = rowStarted_ = false;
    drainCount_ = 0;
    cancels_.clear();
    drainPos_ = cancels_.cend();
    scan_ = Scan{};
    ahead_.clear();
    read_ = 0;
    queryEnded_ = false;
    return true;
}

void CAlarmSearch::ShowProgress() {
    if (!progress_ || found_ % 10 != 0) return;
    char text[32];
    if (UnacceptedOnly()) std::snprintf(text, sizeof text, "%u ", found_);
    else std::snprintf(text, sizeof text, "%u [%u]", found_, delivered_);
    SetWindowText(progress_, text);
}

// The query's rows that were not read stay at the server, holding the
// table, until the record interface's next statement: they are let go as
// soon as the reading is over.
void CAlarmSearch::EndReading() {
    if (queryOpen_ && !queryEnded_ && g_keyUser[keyNo_] == this) {
        DbExRequest req{};
        req.iSqlMode = AlarListExRelease;
        DbGetCEx("ALARLIST", keyNo_, nullptr, 0, nullptr, 0, 11, 0, &req);
        queryEnded_ = true;
        endStatus_ = 9;
    }
    queryOpen_ = false;
    ahead_.clear();
}

short CAlarmSearch::ReadRow(ALARLIST* row) {
    if (queryEnded_) return endStatus_;
    *row = ALARLIST{};
    const short st = DbRelGetC("ALARLIST", keyNo_, row, sizeof(ALARLIST), 7, 0);
    if (st == 0) {
        ClearZeroAccept(row);
        ++read_;
    } else {
        queryEnded_ = true;
        endStatus_ = st;
    }
    return st;
}

short CAlarmSearch::NextRow(ALARLIST* row) {
    if (!queryOpen_ && ahead_.empty()) return 9;
    if (g_keyUser[keyNo_] != this) {
        // Another reading replaced the query: what it had not read yet is left out.
        leftOut_ = true;
        queryOpen_ = false;
        ahead_.clear();
        return 9;
    }
    if (!ahead_.empty()) {
        *row = ahead_.front();
        ahead_.pop_front();
        return 0;
    }
    return ReadRow(row);
}

const ALARLIST* CAlarmSearch::AheadRow(size_t i, short* status) {
    short st = 9;
    if (queryOpen_ && g_keyUser[keyNo_] == this) {
        while (ahead_.size() <= i) {
            ALARLIST r;
            st = ReadRow(&r);
            if (st != 0) break;
            ahead_.push_back(r);
        }
        if (ahead_.size() > i) st = 0;
    }
    if (status) *status = st;
    return st == 0 ? &ahead_[i] : nullptr;
}

void CAlarmSearch::CountCancel(const ALARLIST& r) {
    CancelKey k;
    if (!KeyOf(r, &k)) return;
    uint16_t& n = cancels_[k];
    if (n < 65535) ++n;
}

void CAlarmSearch::UncountCancel(const ALARLIST& r) {
    CancelKey k;
    if (!KeyOf(r, &k)) return;
    auto it = cancels_.find(k);
    if (it == cancels_.end()) return;
    if (--it->second == 0) cancels_.erase(it);
}

short CAlarmSearch::SameSecondAhead(short st, ALARLIST* row, ALARLIST* cancel, bool* cancelKnown) {
    if (st != 0 || row->byAlarmStat != 0 || rowByRow_ || krit_.bActiveAlarms) return st;
    // A cancel row followed by a new activation of its alarm in the same
    // second is that activation's cancel.
    const ALARLIST* next = AheadRow(0);
    if (next && SameAlarm(*next, *row) && next->byAlarmStat > 0 && SameSecond(next->dtAOpsTid, row->dtAOpsTid)) {
        *cancel = *row;
        *row = *next;
        ahead_.pop_front();
        *cancelKnown = true;
    }
    return st;
}

int CAlarmSearch::FindCancelRow(const ALARLIST& r, ALARLIST* cancel, bool* found) {
    *found = false;
    if (NeverCancelled(r) || ActiveSense(r) == 0) return 0;
    // An inverted link row is ended by a row of state 1.
    const uint8_t wanted = r.byAlarmStat == 0 ? 1 : 0;
    // A row copied in from outside has no rows after it.
    if (!queryOpen_ || g_keyUser[keyNo_] != this) return 1;
    // The rows after this one are read once and kept until the reading
    // reaches them, so a look-ahead that finds no cancel leaves the reading
    // where it was.
    const int64_t from = read_ - static_cast<int64_t>(ahead_.size());
    // The rows up to the first one of the wanted state that an earlier
    // look-ahead passed over hold none of that state: when that row is of
    // another alarm, this row has no cancel either, and nothing is looked at.
    if (scan_.valid && scan_.reading == reading_ && scan_.wanted == wanted && from >= scan_.from &&
        from <= scan_.to && (!scan_.hasRow || !SameAlarm(scan_.row, r)))
        return 1;
    size_t at = 0;
    const ALARLIST* s = AheadRow(at);
    int64_t read = s != nullptr;
    bool adjacent = s && SameAlarm(*s, r) && s->byAlarmStat == wanted;
    if (adjacent && Pairing()) CountCancel(*s);
    while (s && s->byAlarmStat != wanted) {
        s = AheadRow(++at);
        read += s != nullptr;
    }
    scan_.valid = true;
    scan_.reading = reading_;
    scan_.wanted = wanted;
    scan_.from = from;
    scan_.to = s ? from + read - 1 : INT64_MAX;
    scan_.hasRow = s != nullptr;
    if (s) scan_.row = *s;
    bool exists = s && SameAlarm(*s, r) && s->byAlarmStat == wanted && NotEarlier(s->dtAOpsTid, r.dtAOpsTid);
    ALARLIST cancelRow = s ? *s : ALARLIST{};
    size_t last = at;  // the cancel (the last of its copies) among the rows ahead
    if (exists && Pairing()) {
        // Rows of the same second after the cancel: copies of it, or the
        // new activation that it belongs to.
        const ALARLIST first = *s;
        size_t j = at + 1;
        const ALARLIST* n = AheadRow(j);
        bool copies = false;
        while (n && SameAlarm(*n, first) && n->byAlarmStat == wanted && SameSecond(n->dtAOpsTid, first.dtAOpsTid)) {
            if (adjacent) CountCancel(*n);
            cancelRow = *n;
            last = j;
            copies = true;
            n = AheadRow(++j);
        }
        if (!copies && n && SameAlarm(*n, first) && n->byAlarmStat > 0 && SameSecond(n->dtAOpsTid, first.dtAOpsTid)) {
            exists = false;
            if (adjacent) UncountCancel(first);
            adjacent = false;
        } else if (copies && adjacent) {
            UncountCancel(cancelRow);
        }
    }
    // An adjacent cancel and its copies are consumed: the reading goes on
    // after them. Otherwise it goes on right after the active row.
    if (adjacent) ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    if (!exists) return 1;
    ClearZeroAccept(&cancelRow);
    *cancel = cancelRow;
    *found = true;
    return 0;
}

int CAlarmSearch::ConsiderRow(ALARLIST* r, ALARLIST* active, ALARLIST* cancel, bool cancelKnown) {
    const bool repeated = std::memcmp(r, cancel, sizeof(ALARLIST)) == 0;
    if (UnacceptedOnly() && r->dtAKvitTid[0]) return 1;
    if (std::memcmp(r->dtAOpsTid, krit_.dtFraTid, 20) < 0 || std::memcmp(r->dtAOpsTid, krit_.dtTilTid, 20) > 0)
        return 1;
    ShowProgress();
    const int sense = ActiveSense(*r);
    const bool match = MatchesFilter(krit_, *r);
    if (!rowByRow_ && sense == 0) {
        if (!repeated && match && !krit_.bActiveAlarms) CountCancel(*r);
        if (!match) leftOut_ = true;
        return 2;
    }
    ++found_;
    if (!match) {
        leftOut_ = true;
        return 2;
    }
    ALARLIST p{};
    bool hasP = false;
    int answer = 1;
    if (cancelKnown) {
        p = *cancel;
        hasP = true;
        answer = 0;
    } else if (!rowByRow_ || krit_.bActiveAlarms) {
        answer = FindCancelRow(*r, &p, &hasP);
    }
    if (Pairing() && hasP) UncountCancel(p);
    if (krit_.bActiveAlarms && answer == 0) {
        leftOut_ = true;
        return 2;
    }
    if (!rowByRow_) {
        const bool bothTimes = r->dtAOpsTid[0] && hasP && p.dtAOpsTid[0];
        const bool suppressed = r->bAlarmSuppressed || (hasP && p.bAlarmSuppressed);
        if (krit_.nSuppressedAlarms == 0 && !bothTimes && suppressed) {
            hiddenSkipped_ = true;
            return 2;
        }
        if (krit_.nSuppressedAlarms == 2 && (bothTimes || !suppressed)) return 2;
    }
    const bool accepted = r->dtAKvitTid[0] || (hasP && p.dtAKvitTid[0]);
    const bool unaccepted = (r->dtAOpsTid[0] && !r->dtAKvitTid[0]) || (hasP && p.dtAOpsTid[0] && !p.dtAKvitTid[0]);
    if (!((krit_.bKvtAlarmer && accepted) || (krit_.bUkvtAlarmer && unaccepted))) {
        leftOut_ = true;
        return 2;
    }
    *active = *r;
    *cancel = hasP ? p : ALARLIST{};
    ++delivered_;
    return 0;
}

int CAlarmSearch::DrainCancelMap(ALARLIST* cancel, bool resume) {
    if (!resume) {
        drainPos_ = cancels_.cbegin();
        drainCount_ = 0;
    }
    while (drainCount_ > 0 || drainPos_ != cancels_.cend()) {
        if (drainCount_ == 0) {
            drainKey_ = drainPos_->first;
            drainCount_ = drainPos_->second;
            ++drainPos_;
        }
        --drainCount_;
        ALARLIST_KEY0 key{};
        if (!TimeText(drainKey_.eventTime, key.dtAOpsTid)) continue;
        if (drainKey_.acceptTime > 0) {
            if (!TimeText(drainKey_.acceptTime, key.dtAKvitTid)) continue;
        } else {
            std::memcpy(key.dtAKvitTid, "0000\0" "00\0" "00\0" "00\0" "00\0" "00", 20);
        }
        key.APrio = drainKey_.priority;
        key.byNetAdr = static_cast<uint8_t>(drainKey_.address & 0xFF);
        key.byBusAdr = static_cast<uint8_t>(drainKey_.address >> 8);
        key.byBlockNo = drainKey_.blockNo;
        key.byAlarmNo = drainKey_.alarmNo;
        key.byAlarmStat = drainKey_.state;
        g_keyUser[0] = this;
        *cancel = ALARLIST{};
        const short st = DbGetC("ALARLIST", 0, &key, sizeof key, cancel, sizeof(ALARLIST), 5, 0);
        ClearZeroAccept(cancel);
        if (st == 4 || st == 9) continue;
        if (st != 0) {
            ShowDatabaseError("ALARLIST", st);
            failed_ = true;
            return 2;
        }
        if (!TakeCancelAlone(*cancel)) continue;
        ShowProgress();
        return 0;
    }
    return 1;
}

bool CAlarmSearch::TakeCancelAlone(const ALARLIST& r) {
    if (krit_.nSuppressedAlarms == 0 && r.bAlarmSuppressed) {
        hiddenSkipped_ = true;
        return false;
    }
    if (krit_.nSuppressedAlarms == 2 && !r.bAlarmSuppressed) return false;
    ++found_;
    ++delivered_;
    return true;
}

bool CAlarmSearch::FetchNext(ALARLIST* active, ALARLIST* cancel, bool next) {
    drainingCopy = phase_ == kDraining;
    if (phase_ == kReading) {
        bool known = false;
        short st;
        if (!next) {
            const bool unaccepted = UnacceptedOnly() && !krit_.bActiveAlarms;
            // Priority 4, the period's end and 255 for the alarm and its
            // state (key 0 with an empty accept time).
            auto highest = [&](auto& key) {
                key = {};
                key.APrio = 4;
                std::memcpy(key.dtAOpsTid, krit_.dtTilTid, 20);
                key.byNetAdr = key.byBusAdr = key.byBlockNo = key.byAlarmNo = key.byAlarmStat = 255;
            };
            keyNo_ = unaccepted ? 0 : 1;
            void* key = unaccepted ? static_cast<void*>(&key0_) : static_cast<void*>(&key1_);
            const short keyLen = unaccepted ? sizeof key0_ : sizeof key1_;
            if (unaccepted) highest(key0_);
            else highest(key1_);
            // The reading walks the rows once (the look-ahead keeps what it
            // read), so they are read forward as they come.
            DbExRequest req{};
            if (krit_.bActiveAlarms) {
                req.iSqlMode = AlarListExWholeForward;
            } else {
                req.iSqlMode = AlarListExTailForward;
                std::strcpy(req.szPhysTable, "ALARLIST");
                std::strcpy(req.szTable, "ALARLIST");
            }
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", QueryText(krit_).c_str());
            g_keyUser[keyNo_] = this;
            queryOpen_ = true;
            ahead_.clear();
            ++reading_;
            row_ = ALARLIST{};
            st = DbGetCEx("ALARLIST", keyNo_, key, keyLen, &row_, sizeof row_, 11, 0, &req);
            read_ = st == 0;
            queryEnded_ = st != 0;
            endStatus_ = st;
            if (st == 0) ClearZeroAccept(&row_);
        } else {
            st = NextRow(&row_);
        }
        st = SameSecondAhead(st, &row_, cancel, &known);
        int result = 2;
        while (st == 0) {
            result = ConsiderRow(&row_, active, cancel, known);
            if (result == 0 || result == 1 || stop_) break;
            known = false;
            st = SameSecondAhead(NextRow(&row_), &row_, cancel, &known);
            PumpMessages();
        }
        if (st != 0 && st != 9) {
            ShowDatabaseError("ALARLIST", st);
            failed_ = true;
            result = 2;
        } else if (st == 9 || stop_) {
            result = 1;
        }
        if (result == 1) EndReading();
        if (st != 0) queryOpen_ = false;
        drainStarted_ = true;
        if (result != 1) return result != 0;
        phase_ = kDraining;
        drainStarted_ = false;
        // From here on every result is a cancel row read back by its key.
        drainingCopy = true;
    }
    *active = ALARLIST{};
    const int result = DrainCancelMap(cancel, drainStarted_);
    drainStarted_ = true;
    return result != 0;
}

bool CAlarmSearch::FetchRow(ALARLIST* row) {
    ALARLIST cancel{};
    const bool end = FetchNext(row, &cancel, rowStarted_);
    rowStarted_ = true;
    return !end;
}

int CAlarmSearch::CheckRow(const LISTKRIT& k, const ALARLIST& in, ALARLIST* active, ALARLIST* cancel) {
    krit_ = k;
    rowByRow_ = false;
    queryOpen_ = false;
    *active = ALARLIST{};
    *cancel = ALARLIST{};
    cancels_.clear();
    ALARLIST row = in;
    ClearZeroAccept(&row);
    if (ConsiderRow(&row, active, cancel, false) == 0) return 0;
    // A cancel row that passed was counted. The copy is the row as the
    // receiver stored it, so it is handed back as it came rather than read
    // again by its key (which would also find nothing for a copy whose row
    // is not stored yet).
    const bool counted = !cancels_.empty();
    cancels_.clear();
    if (!counted || !TakeCancelAlone(row)) return 1;
    *cancel = row;
    return 0;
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
