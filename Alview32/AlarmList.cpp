// The alarm list of an alarm list dialog: the items with their active and
// cancel events, their flags, and the look-ups that merge rows and copies
// into them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "commctrl.h"
#include "ZRCommon.h"

namespace {

// The fields that name one event of an alarm, into a copy record or a key.
template <class T>
void CopyEventFields(const ALARLIST& r, T* out) {
    out->APrio = r.APrio;
    std::memcpy(out->dtAOpsTid, r.dtAOpsTid, sizeof out->dtAOpsTid);
    out->byNetAdr = r.saSysAdr_byNetAdr;
    out->byBusAdr = r.saSysAdr_byBusAdr;
    out->byBlockNo = r.byBlockNo;
    out->byAlarmNo = r.byAlarmNo;
    out->byAlarmStat = r.byAlarmStat;
}

bool SameAlarm(const ALARLIST& a, const ALARLIST& b) {
    return a.saSysAdr_byNetAdr == b.saSysAdr_byNetAdr && a.saSysAdr_byBusAdr == b.saSysAdr_byBusAdr &&
           a.byBlockType == b.byBlockType && a.byBlockNo == b.byBlockNo && a.byAlarmNo == b.byAlarmNo &&
           a.byDeviceType == b.byDeviceType;
}

bool SameTime(const char* a, const char* b) { return std::memcmp(a, b, 20) == 0; }

bool Empty(const ALARLIST& r) { return r.dtAOpsTid[0] == 0; }

std::string Time(const char* t) { return t[0] && !IsZeroDateTime(t) ? DateTimeSql(t) : std::string(); }

// The newer event of an item decides its place.
const char* LatestTime(const AlarmListItem& it) {
    return (it.flags & ITEM_CANCELLED) ? it.cancel.dtAOpsTid : it.active.dtAOpsTid;
}

constexpr const char* kColumns[] = {"Address", "Site", "Controller", "Alarm", "Text",
                                    "Active", "Cancelled", "Accepted", "User", "Prio"};

}  // namespace

void CAlarmHistoryList::Attach(HWND list) {
    window = list;
    // State colours: ALVIEW.INI [AlarmColors].
    const std::string ini = AlviewIni();
    useColors = static_cast<int>(GetPrivateProfileInt("AlarmColors", "UseColors", 1, ini.c_str()));
    constexpr int kDefaults[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 128}, {0, 255, 0}};
    for (int k = 0; k < 4; ++k) {
        char key[8], def[16], value[32] = {};
        std::snprintf(key, sizeof key, "Stat%d", k);
        std::snprintf(def, sizeof def, "%d,%d,%d", kDefaults[k][0], kDefaults[k][1], kDefaults[k][2]);
        GetPrivateProfileString("AlarmColors", key, def, value, sizeof value, ini.c_str());
        int r = 0, g = 0, b = 0;
        stateColours[k] = std::sscanf(value, "%d,%d,%d", &r, &g, &b) == 3 ? RGB(r % 256, g % 256, b % 256) : RGB(0, 0, 0);
    }
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    int widths[] = {110, 90, 90, 140, 110, 120, 120, 120, 50, 40};
    for (int c = 0; c < 10; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.cx = widths[c];
        col.pszText = const_cast<char*>(kColumns[c]);
        col.iSubItem = c;
        SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
}

void CAlarmHistoryList::DeleteAllItems() {
    items.clear();
    if (window) SendMessage(window, LVM_DELETEALLITEMS, 0, 0);
}

bool CAlarmHistoryList::CopyItem(int i, AlarmListItem* out) const {
    if (i < 0 || i >= GetItemCount()) return false;
    *out = items[i];
    return true;
}

bool CAlarmHistoryList::GetAcceptCopy(int i, bool cancel, alrecv::AlarmCopy* out) const {
    if (i < 0 || i >= GetItemCount()) return false;
    const AlarmListItem& it = items[i];
    const uint32_t has = cancel ? ITEM_CANCELLED : ITEM_ACTIVE;
    const uint32_t done = cancel ? ITEM_CANCEL_ACCEPTED : ITEM_ACTIVE_ACCEPTED;
    if (!(it.flags & has) || (it.flags & done)) return false;
    const ALARLIST& r = cancel ? it.cancel : it.active;
    *out = alrecv::AlarmCopy{};
    CopyEventFields(r, out);
    out->byDeviceType = r.byDeviceType;
    return true;
}

void CAlarmHistoryList::RowTexts(const AlarmListItem& it, std::vector<std::string>& cols) const {
    const ALARLIST& r = (it.flags & ITEM_ACTIVE) ? it.active : it.cancel;
    const bool accepted = (it.flags & ITEM_ACTIVE) ? (it.flags & ITEM_ACTIVE_ACCEPTED) : (it.flags & ITEM_CANCEL_ACCEPTED);
    const ALARLIST& acc = (it.flags & ITEM_CANCEL_ACCEPTED) ? it.cancel : it.active;
    char prio[8];
    std::snprintf(prio, sizeof prio, "%d", r.APrio);
    cols = {it.addressText,
            std::string(r.szIdCodeZRA, strnlen(r.szIdCodeZRA, sizeof r.szIdCodeZRA)),
            std::string(r.szIdCodeZRC, strnlen(r.szIdCodeZRC, sizeof r.szIdCodeZRC)),
            std::string(r.szAlarmTxt, strnlen(r.szAlarmTxt, sizeof r.szAlarmTxt)),
            std::string(r.szUserTxt, strnlen(r.szUserTxt, sizeof r.szUserTxt)),
            (it.flags & ITEM_ACTIVE) ? Time(it.active.dtAOpsTid) : std::string(),
            (it.flags & ITEM_CANCELLED) ? Time(it.cancel.dtAOpsTid) : std::string(),
            accepted || (it.flags & ITEM_CANCEL_ACCEPTED) ? Time(acc.dtAKvitTid) : std::string(),
            accepted || (it.flags & ITEM_CANCEL_ACCEPTED) ? std::string(acc.BrugInit, strnlen(acc.BrugInit, 25))
                                                          : std::string(),
            prio};
}

void CAlarmHistoryList::RefreshRow(int i) {
    if (!window || bulk || i < 0 || i >= GetItemCount()) return;
    std::vector<std::string> cols;
    RowTexts(items[i], cols);
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        LVITEM lv{};
        lv.iSubItem = c;
        lv.pszText = const_cast<char*>(cols[c].c_str());
        SendMessage(window, LVM_SETITEMTEXT, i, reinterpret_cast<LPARAM>(&lv));
    }
}

void CAlarmHistoryList::InsertRow(int i) {
    LVITEM lv{};
    lv.mask = LVIF_TEXT;
    lv.iItem = i;
    lv.pszText = const_cast<char*>("");
    SendMessage(window, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lv));
    RefreshRow(i);
}

void CAlarmHistoryList::Refill() {
    bulk = false;
    if (!window) return;
    SendMessage(window, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < GetItemCount(); ++i) InsertRow(i);
}

int CAlarmHistoryList::AddAlarm(const ALARLIST* active, const ALARLIST* cancel, int sense) {
    AlarmListItem it;
    if (active && !Empty(*active)) {
        it.active = *active;
        it.flags |= ITEM_ACTIVE;
        if (!IsZeroDateTime(active->dtAKvitTid)) it.flags |= ITEM_ACTIVE_ACCEPTED;
        if (active->bAlarmSuppressed) it.flags |= ITEM_HIDDEN;
    }
    if (cancel && !Empty(*cancel)) {
        it.cancel = *cancel;
        it.flags |= ITEM_CANCELLED;
        if (!IsZeroDateTime(cancel->dtAKvitTid)) it.flags |= ITEM_CANCEL_ACCEPTED;
        if (!(it.flags & ITEM_ACTIVE) && cancel->bAlarmSuppressed) it.flags |= ITEM_HIDDEN;
    }
    if (!it.flags) return -1;
    if (sense == 0) it.flags |= ITEM_STATE_INVERTED;
    const ALARLIST& r = (it.flags & ITEM_ACTIVE) ? it.active : it.cancel;
    std::snprintf(it.addressText, sizeof it.addressText, "%02u.%03u.%03u:%04u", 0u, 0u,
                  static_cast<unsigned>(r.saSysAdr_byNetAdr), static_cast<unsigned>(r.saSysAdr_byBusAdr));
    // Unaccepted lists keep only what is still to be accepted.
    if (unacceptedOnly && (it.flags & (ITEM_ACTIVE | ITEM_ACTIVE_ACCEPTED)) != ITEM_ACTIVE &&
        (it.flags & (ITEM_CANCELLED | ITEM_CANCEL_ACCEPTED)) != ITEM_CANCELLED)
        return 0;
    items.push_back(it);
    const int i = GetItemCount() - 1;
    if (window && !bulk) InsertRow(i);
    return i;
}

bool CAlarmHistoryList::TextColour(int i, COLORREF* colour) const {
    if (i < 0 || i >= GetItemCount()) return false;
    const AlarmListItem& it = items[i];
    if (it.flags & ITEM_HIDDEN) {
        *colour = RGB(125, 125, 125);
        return true;
    }
    if (!useColors) return false;
    const bool both = (it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) == (ITEM_ACTIVE | ITEM_CANCELLED);
    const int state = both ? 0 : ((it.flags & ITEM_ACTIVE) ? it.active : it.cancel).byAlarmStat;
    if (state >= 4) return false;
    *colour = stateColours[state];
    return true;
}

int CAlarmHistoryList::FindByCancel(const ALARLIST& cancel) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if ((items[i].flags & ITEM_CANCELLED) && SameAlarm(items[i].cancel, cancel) &&
            SameTime(items[i].cancel.dtAOpsTid, cancel.dtAOpsTid))
            return i;
    return -1;
}

bool CAlarmHistoryList::ApplyCancel(const ALARLIST& cancel) {
    bool took = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        AlarmListItem& it = items[i];
        if ((it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) != ITEM_ACTIVE || !SameAlarm(it.active, cancel)) continue;
        if (std::memcmp(it.active.dtAOpsTid, cancel.dtAOpsTid, 20) > 0) continue;
        it.cancel = cancel;
        it.flags |= ITEM_CANCELLED;
        if (!IsZeroDateTime(cancel.dtAKvitTid)) it.flags |= ITEM_CANCEL_ACCEPTED;
        RefreshRow(i);
        took = true;
    }
    return took;
}

int CAlarmHistoryList::FindItemForCopy(const alrecv::AlarmCopy& c) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        for (int ev = 0; ev < 2; ++ev) {
            const ALARLIST& r = ev ? items[i].cancel : items[i].active;
            if (!(items[i].flags & (ev ? ITEM_CANCELLED : ITEM_ACTIVE))) continue;
            if (r.APrio == c.APrio && SameTime(r.dtAOpsTid, c.dtAOpsTid) && r.saSysAdr_byNetAdr == c.byNetAdr &&
                r.saSysAdr_byBusAdr == c.byBusAdr && r.byBlockNo == c.byBlockNo && r.byAlarmNo == c.byAlarmNo &&
                r.byAlarmStat == c.byAlarmStat)
                return i;
        }
    }
    return -1;
}

bool CAlarmHistoryList::ApplyAcceptance(int i, const alrecv::AlarmCopy& c, bool onlyUnaccepted) {
    if (i < 0 || i >= GetItemCount()) return false;
    AlarmListItem& it = items[i];
    for (int ev = 0; ev < 2; ++ev) {
        ALARLIST& r = ev ? it.cancel : it.active;
        if (!(it.flags & (ev ? ITEM_CANCELLED : ITEM_ACTIVE)) || !SameTime(r.dtAOpsTid, c.dtAOpsTid) ||
            r.byAlarmStat != c.byAlarmStat)
            continue;
        std::memcpy(r.dtAKvitTid, c.dtAKvitTid, 20);
        std::memcpy(r.BrugInit, c.BrugInit, 25);
        it.flags |= ev ? ITEM_CANCEL_ACCEPTED : ITEM_ACTIVE_ACCEPTED;
    }
    const bool activeOpen = (it.flags & (ITEM_ACTIVE | ITEM_ACTIVE_ACCEPTED)) == ITEM_ACTIVE;
    const bool cancelOpen = (it.flags & (ITEM_CANCELLED | ITEM_CANCEL_ACCEPTED)) == ITEM_CANCELLED;
    if (onlyUnaccepted && !activeOpen && !cancelOpen) {
        items.erase(items.begin() + i);
        if (window && !bulk) SendMessage(window, LVM_DELETEITEM, i, 0);
        return true;
    }
    RefreshRow(i);
    return false;
}

void CAlarmHistoryList::KeepCancelOnly(int i) {
    if (i < 0 || i >= GetItemCount() || !(items[i].flags & ITEM_CANCELLED)) return;
    items[i].flags &= ~(ITEM_ACTIVE | ITEM_ACTIVE_ACCEPTED);
    items[i].active = ALARLIST{};
    RefreshRow(i);
}

bool CAlarmHistoryList::RemoveCancelledActive(const ALARLIST& cancel) {
    bool removed = false;
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        const AlarmListItem& it = items[i];
        if ((it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) == ITEM_ACTIVE && SameAlarm(it.active, cancel)) {
            items.erase(items.begin() + i);
            if (window && !bulk) SendMessage(window, LVM_DELETEITEM, i, 0);
            removed = true;
        }
    }
    return removed;
}

void CAlarmHistoryList::Sort() {
    std::stable_sort(items.begin(), items.end(), [this](const AlarmListItem& a, const AlarmListItem& b) {
        const int c = std::memcmp(LatestTime(a), LatestTime(b), 20);
        return sortDirection >= 0 ? c > 0 : c < 0;
    });
    Refill();
}

std::vector<int> CAlarmHistoryList::Selected() const {
    std::vector<int> out;
    if (!window) return out;
    int i = -1;
    while ((i = static_cast<int>(SendMessage(window, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0) out.push_back(i);
    return out;
}

void CAlarmHistoryList::Select(int i, bool on) {
    LVITEM lv{};
    lv.stateMask = LVIS_SELECTED;
    lv.state = on ? LVIS_SELECTED : 0;
    SendMessage(window, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&lv));
}

void CAlarmHistoryList::SetRedraw(bool on) {
    if (!window) return;
    SendMessage(window, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(window, nullptr, TRUE);
}

bool CAlarmHistoryList::GetEventKey(int i, bool cancel, ALARLIST_KEY0* key) const {
    if (i < 0 || i >= GetItemCount()) return false;
    const AlarmListItem& it = items[i];
    if (!(it.flags & (cancel ? ITEM_CANCELLED : ITEM_ACTIVE))) return false;
    const ALARLIST& r = cancel ? it.cancel : it.active;
    *key = ALARLIST_KEY0{};
    std::memcpy(key->dtAKvitTid, r.dtAKvitTid, sizeof key->dtAKvitTid);
    CopyEventFields(r, key);
    return true;
}

void CAlarmHistoryList::DeleteItem(int i) {
    if (i < 0 || i >= GetItemCount()) return;
    items.erase(items.begin() + i);
    if (window && !bulk) SendMessage(window, LVM_DELETEITEM, i, 0);
}

void CAlarmHistoryList::SetHidden(int i, bool hidden) {
    if (i < 0 || i >= GetItemCount()) return;
    if (hidden) items[i].flags |= ITEM_HIDDEN;
    else items[i].flags &= ~ITEM_HIDDEN;
    RefreshRow(i);
}
