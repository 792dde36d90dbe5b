// The schedule references of a schedule slot.
#include "ScheduleList.h"

#include <algorithm>
#include <cstdio>

#include "McfEditor.h"
#include "ZR32.h"

bool ScheduleReferenceName(uint8_t number, uint8_t& flags, std::string& name) {
    if (!(flags & (kRefScheduleMissing | kRefNotSchedule))) {
        // Not checked yet (or since): the header row tells.
        McfRow h{};
        const short st = ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual);
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("MCDEF", st);
            return false;
        }
        if (st != 0) flags |= kRefScheduleMissing;
        else if (!IsMcfScheduleType(HeaderType(h))) flags |= kRefNotSchedule;
        else name = HeaderName(h);
    }
    if (flags & kRefScheduleMissing) name = LoadMcfText(253);
    else if (flags & kRefNotSchedule) name = LoadMcfText(252);
    return true;
}

void CScheduleList::Attach(HWND box) {
    box_ = box;
    int tabs[2] = {10, 30};
    SendMessage(box_, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
    Show();
}

void CScheduleList::Show() const {
    if (!box_) return;
    SendMessage(box_, WM_SETREDRAW, FALSE, 0);
    SendMessage(box_, LB_RESETCONTENT, 0, 0);
    const bool multi = (GetWindowLong(box_, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        SendMessage(box_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries_[i].text.c_str()));
        SendMessage(box_, LB_SETITEMDATA, i, entries_[i].data);
        if (entries_[i].selected) {
            if (multi) SendMessage(box_, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
            else SendMessage(box_, LB_SETCURSEL, i, 0);
        }
    }
    SendMessage(box_, WM_SETREDRAW, TRUE, 0);
}

std::vector<int> CScheduleList::Selected() {
    std::vector<int> out;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (box_) entries_[i].selected = SendMessage(box_, LB_GETSEL, i, 0) > 0;
        if (entries_[i].selected) out.push_back(static_cast<int>(i));
    }
    return out;
}

int CScheduleList::AddEntry(bool conflict, const std::string& name, uint8_t function, uint8_t flags, bool select) {
    if (entries_.size() >= kCapacity) return -1;
    char text[80];
    std::snprintf(text, sizeof text, "%s\t%03d\t%s", conflict ? "!" : " ", function, name.c_str());
    entries_.push_back({text, static_cast<uint32_t>(function | (flags << 8)), select});
    changed_ = true;
    Show();
    return static_cast<int>(entries_.size()) - 1;
}

bool CScheduleList::LoadRows(const std::vector<McfRow>& rows) {
    for (const McfRow& r : rows) {
        uint8_t flags = static_cast<uint8_t>(r.wValue);
        std::string name;
        if (!ScheduleReferenceName(r.byIORef, flags, name)) return false;
        const bool conflict = (flags & (kRefScheduleMissing | kRefNotSchedule)) != 0;
        if (AddEntry(conflict, name, r.byIORef, flags) < 0) {
            McfMessageBox(212, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

bool CScheduleList::LoadReferences(uint8_t function, uint8_t slot) {
    McfRefList stored;
    const uint8_t slots[2] = {slot, 0};
    if (!stored.Load(function, kSlotSchedules, slots)) return false;
    if (stored.rows.size() > kCapacity) stored.rows.resize(kCapacity);
    return LoadRows(stored.rows);
}

bool CScheduleList::CopyFrom(const CScheduleList& source, bool select, bool onlySelected) {
    Clear();
    for (const Entry& e : source.entries_) {
        if (onlySelected && !e.selected) continue;
        if (entries_.size() >= kCapacity) {
            Show();
            return false;
        }
        entries_.push_back({e.text, e.data & ~kStored, select});
        changed_ = true;
    }
    Show();
    return true;
}

bool CScheduleList::FillWithSchedules(const CScheduleList& source, bool select) {
    if (!CopyFrom(source, select, false)) {
        McfMessageBox(212, MB_OK | MB_ICONERROR);
        return false;
    }
    McfRow h{};
    short st = ReadMcfRow(0, 0, 0, 0, h, DbOpGetGreaterOrEqual);
    while (st == 0) {
        if (h.bySlotType == 0 && h.bySlotNo == 0 && h.byIORef == 0 && HeaderType(h) == 0 &&
            FindReference(h.byMCFNo) < 0 && AddEntry(false, HeaderName(h), h.byMCFNo, 0) < 0) {
            McfMessageBox(212, MB_OK | MB_ICONERROR);
            return false;
        }
        if (h.byMCFNo == 255) break;
        st = ReadMcfRow(static_cast<uint8_t>(h.byMCFNo + 1), 0, 0, 0, h, DbOpGetGreaterOrEqual);
    }
    if (st != 0 && st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return false;
    }
    return true;
}

bool CScheduleList::SaveReferences(uint8_t function, uint8_t slot) {
    McfRow row{};
    uint8_t key[4] = {function, kSlotSchedules, slot, 0};
    short st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    bool ok = true;
    while (st == 0 && row.byMCFNo == function && row.bySlotType == kSlotSchedules && row.bySlotNo == slot) {
        const int at = FindReference(row.byIORef);
        if (at < 0) st = DbDeleteC("MCDEF", 0);
        else entries_[static_cast<size_t>(at)].data |= kStored;
        if (st != 0) break;
        uint8_t next[4] = {row.byMCFNo, row.bySlotType, row.bySlotNo, row.byIORef};
        st = DbGetC("MCDEF", 0, next, sizeof next, &row, sizeof row, DbOpGetGreater, 0);
    }
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("MCDEF", st);
        ok = false;
    }
    for (Entry& e : entries_) {
        if (ok && !(e.data & kStored)) {
            McfRow r = McfRowKey(function, kSlotSchedules, slot, static_cast<uint8_t>(e.data & 0xFF));
            if ((st = DbInsertC("MCDEF", 0, &r, sizeof r)) != 0) {
                ReportDbError("MCDEF", st);
                ok = false;
            }
        }
        e.data &= ~kStored;
    }
    return ok;
}

bool CScheduleList::AllReferencesValid() const {
    return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return (e.data & 0xFF00) != 0; });
}

int CScheduleList::FindReference(uint8_t function) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if ((entries_[i].data & 0xFF) == function) return static_cast<int>(i);
    return -1;
}

bool CScheduleList::GetEntry(int index, uint8_t& number, bool& hasFlags) const {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
    number = static_cast<uint8_t>(entries_[static_cast<size_t>(index)].data & 0xFF);
    hasFlags = (entries_[static_cast<size_t>(index)].data & 0xFF00) != 0;
    return true;
}

bool CScheduleList::RefreshEntry(uint8_t function) {
    const int at = FindReference(function);
    if (at >= 0 && (entries_[static_cast<size_t>(at)].data & 0x0100)) return false;
    McfRow h{};
    if (const short st = ReadMcfRow(function, 0, 0, 0, h, DbOpGetEqual); st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    Selected();
    char text[80];
    std::snprintf(text, sizeof text, " \t%03d\t%s", function, HeaderName(h).c_str());
    // The new entry takes the old one's place and is selected there.
    if (at >= 0) entries_[static_cast<size_t>(at)] = {text, function, true};
    else if (AddEntry(false, HeaderName(h), function, 0, true) < 0) return false;
    Show();
    return true;
}

void CScheduleList::Clear() {
    if (!entries_.empty()) changed_ = true;
    entries_.clear();
    Show();
}

std::vector<McfRow> CScheduleList::Rows(uint8_t slot, bool onlySelected) {
    if (onlySelected) Selected();
    std::vector<McfRow> rows;
    for (const Entry& e : entries_)
        if (!onlySelected || e.selected) rows.push_back(McfRowKey(0, kSlotSchedules, slot, static_cast<uint8_t>(e.data & 0xFF)));
    return rows;
}
