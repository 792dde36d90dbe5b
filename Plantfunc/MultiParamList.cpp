// The multi-parameter list of the suction-pressure optimiser.
#include "MultiParamList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "FixedText.h"
#include "IoList.h"
#include "NETCNF.h"
#include "ZR32.h"
#include "zrplatform/profile.h"

namespace {

// IsUsedByOtherOptimiser compares this with the type in each function header to find the functions
// whose loops are taken.
constexpr uint8_t kOptimiserType = 8;

void SetText32(char (&field)[32], const std::string& t) { zrfixed::Put(field, t); }

}  // namespace

std::string GetZrcTypeIniPath() { return GetINIFullPath("ZrcType.ini"); }

// A missing section or key looks the same as an empty value, and a value is cut at 100 characters.
std::string ZrcTypeValue(const std::string& section, const std::string& key) {
    char value[101] = {};
    GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value, GetZrcTypeIniPath().c_str());
    return value;
}

std::string Funct8Section(const char* zrcId) { return std::string(zrcId) + " Funct 8"; }

int DefaultDefrostDelayMinutes() {
    return static_cast<int>(
        GetPrivateProfileInt("P0Optimizer", "DefaultDefrostDelay", 20, GetZrcTypeIniPath().c_str()));
}

// "3,12,7" gives 3, 12 and 7. The numbers are written one after the other, so a text whose last
// part is bad returns false with the first two outputs already changed.
bool ParseParamRef(const std::string& text, uint8_t& blockType, uint8_t& blockNo, uint8_t& parNo) {
    const size_t last = text.rfind(',');
    // A comma in first place must end here: last - 1 would wrap around and the next search would
    // run over the whole text.
    if (text.empty() || last == std::string::npos || last == 0) return false;
    const size_t middle = text.rfind(',', last - 1);
    if (middle == std::string::npos) return false;
    auto number = [](const std::string& s, uint8_t& out) {
        char* end = nullptr;
        const long v = std::strtol(s.c_str(), &end, 10);
        while (end && *end == ' ') ++end;
        // The whole part must be a number from 0 to 255, apart from blanks around it. With four
        // parts, as in "1,3,12,7", the first piece is "1,3" and is refused here.
        if (end == s.c_str() || *end != 0 || v < 0 || v > 255) return false;
        out = static_cast<uint8_t>(v);
        return true;
    };
    return number(text.substr(0, middle), blockType) && number(text.substr(middle + 1, last - middle - 1), blockNo) &&
           number(text.substr(last + 1), parNo);
}

// ScanNetwork leaves out a controller with result 0 but still lists one with -1, as not
// selectable.
int ClassifyUnitType(const char* zrcId, int kind) {
    const std::string section = Funct8Section(zrcId);
    if (ZrcTypeValue(section, "Input1A").empty() || (kind != 1 && kind != 2)) return -1;
    const bool output = !ZrcTypeValue(section, "Output1A").empty();
    return kind == 1 ? (output ? 0 : 1) : (output ? 1 : 0);
}

// For results 1 and 2 neither the entry nor unitType is written.
int FindFunct8Unit(const char* network, int node, EXTRALISTBOXDATA& e, int* unitType) {
    char key[8] = {};
    // Seven characters and the terminator fill the key exactly: the network is padded or cut to
    // three characters and the node kept to three digits, as in "001:005".
    std::snprintf(key, sizeof key, "%-3.3s:%03u", network, static_cast<unsigned>(node) % 1000u);
    NETCNF unit{};
    const short st = DbGetC("NETCNF", 0, key, sizeof key, &unit, sizeof unit, DbOpGetEqual, 0);
    // Status 4 and 9 mean that no such row exists. A controller of another type is treated the
    // same way, without a message.
    if (st == 4 || st == 9 || (st == 0 && unit.iUSType != 32 && unit.iUSType != 33)) return 1;
    if (st != 0) {
        ReportDbError("NETCNF", st);
        return 2;
    }
    zrfixed::Put(e.idCode, zrfixed::Text(unit.szIdCode));
    zrfixed::Put(e.zrcId, zrfixed::Text(unit.szZRCId));
    zrfixed::Put(e.desId, zrfixed::Text(unit.szDesId));
    if (unitType) *unitType = unit.iUSType;
    return 0;
}

// The reference is changed only on success, so a failed lookup keeps the texts and the type it
// had. ResolveParam builds on this.
int LookupMultiParmTexts(const char* desId, MultiParmRef& ref) {
    std::string def, custom;
    uint8_t parType = ref.parType;
    const int r = LookupParamTexts(desId, ref.blockType, ref.blockNo, ref.parNo, def, custom, &parType);
    if (r == 0) {
        SetText32(ref.defaultText, def);
        SetText32(ref.customText, custom);
        ref.parType = parType;
    }
    return r;
}

// Builds keys such as "Input3B" from word, number and loop letter. Returns 1 when the parameter is
// usable; a missing or unreadable value gives 0 and leaves the texts alone.
int ResolveParam(EXTRALISTBOXDATA& e, const char* word, int number, MultiParmRef& ref) {
    char key[24];
    std::snprintf(key, sizeof key, "%s%d%c", word, number, e.letter);
    const std::string value = ZrcTypeValue(Funct8Section(zrfixed::Text(e.zrcId).c_str()), key);
    if (!ParseParamRef(value, ref.blockType, ref.blockNo, ref.parNo)) return 0;
    const std::string desId = zrfixed::Text(e.desId);
    if (LookupMultiParmTexts(desId.c_str(), ref) == 0 || ref.defaultText[0]) return 1;
    SetText32(ref.defaultText, "???");
    SetText32(ref.customText, "???");
    return 0;
}

// An input without a key is simply unused and does no harm; only one that is named and fails turns
// the result to 0, which makes ScanNetwork lock the entry. The output is resolved for display, and
// its failure does not count.
int ResolveEntryParams(EXTRALISTBOXDATA& e) {
    int result = 1;
    const std::string section = Funct8Section(zrfixed::Text(e.zrcId).c_str());
    for (int i = 0; i < 8; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "Input%d%c", i + 1, e.letter);
        const bool named = !ZrcTypeValue(section, key).empty();
        if (ResolveParam(e, "Input", i + 1, e.inputs[i]) == 0 && named) result = 0;
    }
    ResolveParam(e, "Output", 1, e.output);
    return result;
}

// Works out the letter from the parameters. All eight inputs must agree; with LoopId "ABC" and an
// entry that fits B the result is 1. Without any letters it is 255.
int FindLoopLetter(const EXTRALISTBOXDATA& e) {
    const std::string section = Funct8Section(zrfixed::Text(e.zrcId).c_str());
    const std::string letters = ZrcTypeValue(section, "LoopId").substr(0, 7);
    for (size_t l = 0; l < letters.size(); ++l) {
        bool all = true;
        for (int i = 0; i < 8 && all; ++i) {
            char key[24];
            std::snprintf(key, sizeof key, "Input%d%c", i + 1, letters[l]);
            uint8_t t = 0, b = 0, p = 0;
            const std::string v = ZrcTypeValue(section, key);
            // Clears what ParseParamRef may have written before it failed. An unused input then
            // compares as 0,0,0, just as it stands in a zeroed entry.
            if (!ParseParamRef(v, t, b, p)) t = b = p = 0;
            const MultiParmRef& r = e.inputs[i];
            all = r.blockType == t && r.blockNo == b && r.parNo == p;
        }
        if (all) return static_cast<int>(l);
    }
    return 255;
}

// Each pass searches again from reference 0 and deletes the row it has just read, until the next
// row belongs to another key prefix. Having nothing to delete is a success.
bool DeleteMcdefRows(uint8_t number, uint8_t slotType, uint8_t slot) {
    for (;;) {
        McfRow row{};
        // The read does more than check the key: it makes the row current, and DbDeleteC acts on
        // the current row.
        short st = ReadMcfRow(number, slotType, slot, 0, row, DbOpGetGreaterOrEqual);
        if (st == 4 || st == 9) return true;
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
        if (row.byMCFNo != number || row.bySlotType != slotType || row.bySlotNo != slot) return true;
        st = DbDeleteC("MCDEF", 0);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
    }
}

// The count stands in byte 0 of the content and the five-byte entries follow directly, so a full
// row uses 1 + 20 * 5 = 101 bytes.
std::vector<LoadEntry> RowEntries(const McfRow& row) {
    // The count comes from the gateway: more than a row holds is taken as full.
    const int count = std::min<int>(row.byContent[0], kEntriesPerRow);
    std::vector<LoadEntry> out(static_cast<size_t>(count));
    if (count) std::memcpy(out.data(), row.byContent + 1, static_cast<size_t>(count) * sizeof(LoadEntry));
    return out;
}

// Entries beyond 20 are dropped and a negative count is stored as 0. Content bytes behind the last
// entry are not cleared.
void PutRowEntries(McfRow& row, const LoadEntry* entries, int count) {
    count = std::clamp(count, 0, kEntriesPerRow);
    row.byContent[0] = static_cast<uint8_t>(count);
    std::memcpy(row.byContent + 1, entries, static_cast<size_t>(count) * sizeof(LoadEntry));
}

// ---- the list ----

CMultiParmList::CMultiParmList(int kind) : listKind(kind) {}

// Returns the index of the new entry. The not-selectable mark wins over select, and selectedCount
// is kept in step here as in SelectItem.
int CMultiParmList::AddMultiParmEntry(const EXTRALISTBOXDATA& e, int select, int mark) {
    if (items.size() >= capacity) {
        lastAddRefused_ = true;
        return -1;
    }
    lastAddRefused_ = false;
    Item it;
    it.data = e;
    it.disabled = mark == static_cast<int>(kItemNotSelectable);
    it.selected = select == 1 && !it.disabled;
    if (it.selected) ++selectedCount;
    items.push_back(it);
    // While syncing_ is set, ScanNetwork and LoadFromMcdef add many entries and draw once at the
    // end instead of once per entry.
    if (view && !syncing_) Redraw();
    return static_cast<int>(items.size()) - 1;
}

// Takes over the kept entries of the source as unselected ones and returns how many found room.
// Without append the source must be another list, because clearing also empties kept.
int CMultiParmList::RestoreSelection(const CMultiParmList& source, bool append) {
    if (!append) ClearMultiParmList();
    int n = 0;
    for (const EXTRALISTBOXDATA& e : source.kept)
        if (AddMultiParmEntry(e, 0, 0) >= 0) ++n;
    if (n > 0) restored = 1;
    return n;
}

// Also drops the kept copies, so anything still needed from KeepSelection has to be taken first.
void CMultiParmList::ClearMultiParmList() {
    kept.clear();
    items.clear();
    selectedCount = 0;
    if (view) Redraw();
}

// Deselecting is not refused. Selecting fails for the 61st loop, a locked entry, an entry without
// a loop letter and a second loop of the same controller.
bool CMultiParmList::SelectItem(int index, bool on) {
    if (index < 0 || index >= Count()) return false;
    Item& it = items[static_cast<size_t>(index)];
    // A repeated notice for the same state must not change selectedCount a second time.
    if (it.selected == on) return true;
    // A function stores one row per controller (its node is the row's key):
    // a second loop of a controller already chosen cannot be stored.
    const bool nodeTaken = on && std::any_of(items.begin(), items.end(), [&](const Item& o) {
        return &o != &it && o.selected && o.data.node == it.data.node;
    });
    if (on && (selectedCount + 1 > kMaxLoopSelection || it.disabled || it.data.letter == '?' || nodeTaken)) {
        MessageBeep(MB_ICONEXCLAMATION);
        if (view) {
            // The control has already highlighted the row, so the highlight is taken back. The
            // flag stops OnItemChanged from treating this as another change by the user.
            syncing_ = true;
            ListView_SetItemState(view, index, 0, LVIS_SELECTED | LVIS_FOCUSED);
            syncing_ = false;
        }
        return false;
    }
    it.selected = on;
    selectedCount += on ? 1 : -1;
    return true;
}

// The copies replace those of an earlier call and do not follow later changes of items.
// RestoreSelection of another list reads them.
void CMultiParmList::KeepSelection() {
    kept.clear();
    for (const Item& it : items)
        if (it.selected) kept.push_back(it.data);
}

std::vector<int> CMultiParmList::SelectedIndexes() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i)
        if (items[static_cast<size_t>(i)].selected) out.push_back(i);
    return out;
}

// The item index is not checked and must be valid. A kind that is not listed gives an empty text.
std::string CMultiParmList::CellText(int item, int kind) const {
    const EXTRALISTBOXDATA& e = items[static_cast<size_t>(item)].data;
    char t[48] = {};
    switch (kind) {
        case kColPosition: std::snprintf(t, sizeof t, "%02d", item + 1); return t;
        case kColNode: std::snprintf(t, sizeof t, "%03d", e.node); return t;
        case kColLetter: return std::string(1, e.letter ? e.letter : '?');
        case kColIdCode: return zrfixed::Text(e.idCode);
        // The delay is held in seconds and shown in whole minutes: 1200 gives "20", 90 gives "1".
        case kColDefrostDelay: std::snprintf(t, sizeof t, "%d", e.defrostDelay / 60); return t;
        case kColZrcId: return zrfixed::Text(e.zrcId);
        case kColMessage: return zrfixed::Text(e.message);
        case kColInput1: case kColInput1b: return zrfixed::Text(e.inputs[0].defaultText);
        case kColInput2: case kColInput2b: return zrfixed::Text(e.inputs[1].defaultText);
        case kColInput3: case kColInput3b: return zrfixed::Text(e.inputs[2].defaultText);
        case kColInput4: case kColInput4b: return zrfixed::Text(e.inputs[3].defaultText);
        case kColInput5: return zrfixed::Text(e.inputs[4].defaultText);
        case kColOutput: return zrfixed::Text(e.output.defaultText);
    }
    return {};
}

// Columns and columnMask must be set before this call, since Redraw fills rows only and does not
// insert columns. A null window detaches the list, which then works without display.
void CMultiParmList::Attach(HWND v) {
    view = v;
    if (!view) return;
    ListView_SetExtendedListViewStyle(view, LVS_EX_FULLROWSELECT);
    int shown = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columnMask & (1u << c)) continue;
        // Header texts are read once per process.
        static std::map<int, std::string> titles;
        auto known = titles.find(columns[c].textId);
        if (known == titles.end()) known = titles.emplace(columns[c].textId, LoadMcfText(columns[c].textId)).first;
        const std::string& title = known->second;
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = LVCFMT_LEFT;
        col.cx = columns[c].width;
        col.pszText = const_cast<char*>(title.c_str());
        // Hidden columns take no place, so the window's column number can be lower than c: with
        // mask 2, column 2 of the list becomes column 1 of the window.
        ListView_InsertColumn(view, shown++, &col);
    }
    Redraw();
}

// Rebuilds the rows in the order of items, so that a row number can be used as an item index in
// OnItemChanged. The flag is cleared at the end whatever it was before; a caller that needs it set
// must not draw in between.
void CMultiParmList::Redraw() {
    if (!view) return;
    syncing_ = true;
    ListView_DeleteAllItems(view);
    for (int i = 0; i < Count(); ++i) {
        int shown = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columnMask & (1u << c)) continue;
            const std::string text = CellText(i, columns[c].kind);
            // The first visible column creates the row; the others can only be filled once it
            // exists.
            if (shown == 0) {
                LVITEM it{};
                it.mask = LVIF_TEXT;
                it.iItem = i;
                it.pszText = const_cast<char*>(text.c_str());
                ListView_InsertItem(view, &it);
            } else {
                ListView_SetItemText(view, i, shown, const_cast<char*>(text.c_str()));
            }
            ++shown;
        }
        const Item& item = items[static_cast<size_t>(i)];
        UINT state = item.selected ? LVIS_SELECTED : 0;
        if (item.disabled) state |= kItemNotSelectable;
        // The mask names both bits, so a bit that is not wanted is cleared as well.
        ListView_SetItemState(view, i, state, LVIS_SELECTED | kItemNotSelectable);
    }
    syncing_ = false;
}

// Reacts only when the selected bit changes, not to focus moves. A negative row number stands for
// all rows together and names no single item.
void CMultiParmList::OnItemChanged(const NMLISTVIEW& nm) {
    if (syncing_ || !(nm.uChanged & LVIF_STATE) || nm.iItem < 0) return;
    const bool was = (nm.uOldState & LVIS_SELECTED) != 0, now = (nm.uNewState & LVIS_SELECTED) != 0;
    if (was != now) SelectItem(nm.iItem, now);
}

// The function being edited is passed over, so its own loops stay on offer. A database status
// other than 0 ends the search with false.
bool CMultiParmList::IsUsedByOtherOptimiser(uint8_t node, char letter) const {
    for (int n = 1; n <= kMaxFunctions; ++n) {
        McfRow h{};
        short st = ReadMcfRow(static_cast<uint8_t>(n), 0, 0, 0, h, DbOpGetGreaterOrEqual);
        if (st != 0) return false;
        // Jumps to the function found, which skips gaps: with functions 3 and 9 the first read
        // from 1 gives 3 and the next, from 4, gives 9.
        n = h.byMCFNo;
        if (h.bySlotType != 0 || h.bySlotNo != 0 || HeaderType(h) != kOptimiserType || n == functionNumber) continue;
        if (listKind == 1) {
            McfRow r{};
            st = ReadMcfRow(h.byMCFNo, kSlotSettings, 2, 0, r, DbOpGetGreaterOrEqual);
            while (st == 0 && r.byMCFNo == h.byMCFNo && r.bySlotType == kSlotSettings && r.bySlotNo == 2) {
                // Sections count from 0, so section 1 is loop 'B'.
                for (const LoadEntry& e : RowEntries(r))
                    if (e.node == node && e.section + 'A' == letter) return true;
                st = DbRelGetC("MCDEF", 0, &r, sizeof r, DbOpGetNext, 0);
            }
        } else {
            McfRow r{};
            st = ReadMcfRow(h.byMCFNo, kSlotInputs, 2, 0, r, DbOpGetGreaterOrEqual);
            // The nodes are collected first because the ReadMcfRow calls below move the position
            // in the table from which DbOpGetNext goes on.
            std::vector<uint8_t> nodes;
            while (st == 0 && r.byMCFNo == h.byMCFNo && r.bySlotType == kSlotInputs && r.bySlotNo == 2) {
                nodes.push_back(r.byIORef);
                st = DbRelGetC("MCDEF", 0, &r, sizeof r, DbOpGetNext, 0);
            }
            for (uint8_t compressor : nodes) {
                McfRow s{};
                // In this kind the loop letter is not in the input row; byte 17 of the settings
                // row for slot 1 holds it as a section.
                if (ReadMcfRow(h.byMCFNo, kSlotSettings, 1, 0, s, DbOpGetEqual) == 0 && compressor == node &&
                    s.byContent[17] + 'A' == letter)
                    return true;
            }
        }
    }
    return false;
}

// Adds one entry per loop letter of each fitting controller with node 1 to 124; entries already in
// the list stay. Loops of a previous list are selected again with their delay. With function
// number 255 nothing is scanned.
int CMultiParmList::ScanNetwork(const char* network, const CMultiParmList* previous) {
    if (functionNumber == 255) return 0;
    if (view) SendMessage(view, WM_SETREDRAW, FALSE, 0);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int delay = DefaultDefrostDelayMinutes() * 60;
    syncing_ = true;
    for (int node = 1; node <= 124; ++node) {
        EXTRALISTBOXDATA unit{};
        int unitType = 0;
        // FindFunct8Unit also accepts type 33, but only type 32 is listed here.
        if (FindFunct8Unit(network, node, unit, &unitType) != 0 || unitType != 32) continue;
        const int fit = ClassifyUnitType(unit.zrcId, listKind);
        if (fit == 0) continue;
        std::string letters = ZrcTypeValue(Funct8Section(zrfixed::Text(unit.zrcId).c_str()), "LoopId").substr(0, 7);
        // A controller without loop letters still gets one entry, which SelectItem refuses because
        // of the '?'.
        if (letters.empty()) letters.push_back('?');
        for (char letter : letters) {
            EXTRALISTBOXDATA e{};
            e.node = static_cast<uint8_t>(node);
            e.letter = letter;
            std::memcpy(e.idCode, unit.idCode, sizeof e.idCode);
            std::memcpy(e.zrcId, unit.zrcId, sizeof e.zrcId);
            std::memcpy(e.desId, unit.desId, sizeof e.desId);
            e.defrostDelay = static_cast<uint16_t>(delay);
            bool selectable = fit == 1;
            if (ResolveEntryParams(e) == 0) selectable = false;
            int select = 0;
            if (previous)
                for (const Item& q : previous->items)
                    if (q.data.node == e.node && q.data.letter == e.letter) {
                        select = 1;
                        e.defrostDelay = q.data.defrostDelay;
                    }
            // A loop taken by another function is left out altogether, not shown as locked.
            if (IsUsedByOtherOptimiser(e.node, e.letter)) continue;
            AddMultiParmEntry(e, select, selectable ? 0 : static_cast<int>(kItemNotSelectable));
        }
    }
    // Cleared before Redraw, which sets and clears the flag itself.
    syncing_ = false;
    SetCursor(old);
    if (view) {
        Redraw();
        SendMessage(view, WM_SETREDRAW, TRUE, 0);
    }
    return 0;
}

// Returns 1 when all rows were read and 0 after a failure; entries added before a failure stay in
// the list. Rows are matched by function, slot type and listKind as slot number.
int CMultiParmList::LoadFromMcdef(const char* network, uint8_t number, uint8_t slotType) {
    McfRow row{};
    short st = ReadMcfRow(number, slotType, static_cast<uint8_t>(listKind), 0, row, DbOpGetGreaterOrEqual);
    syncing_ = true;
    bool refused = false;
    while (st == 0 && row.byMCFNo == number && row.bySlotType == slotType && row.bySlotNo == listKind) {
        const McfRow current = row;
        EXTRALISTBOXDATA e{};
        e.node = current.byIORef;
        // These rows supply neither delay nor letter here, so the entry gets 20 minutes in seconds
        // and '?'.
        e.defrostDelay = 1200;
        e.letter = '?';
        // For a controller marked as missing the search is skipped; otherwise, not finding it
        // would end the whole load.
        if (current.wValue & kRefUnitMissing) {
            zrfixed::Put(e.message, LoadMcfText(213));
        } else if (FindFunct8Unit(network, current.byIORef, e, nullptr) > 0) {
            syncing_ = false;
            return 0;
        }
        for (int i = 0; i < 8; ++i) {
            // The four bytes are block type, block, parameter and parameter type, the packed start
            // of MultiParmRef. The lookup may then replace the type.
            std::memcpy(&e.inputs[i], current.byContent + 4 * i, 4);
            const std::string desId = zrfixed::Text(e.desId);
            LookupMultiParmTexts(desId.c_str(), e.inputs[i]);
        }
        const std::pair<uint16_t, int> marks[] = {{0x02, 214}, {0x04, 215}, {0x08, 216},
                                                  {0x10, 217}, {0x100, 291}, {0x200, 292}};
        // Each set bit overwrites the message, so the last one in the list wins: 0x02 together
        // with 0x100 shows text 291.
        for (const auto& [bit, text] : marks)
            if (current.wValue & bit) zrfixed::Put(e.message, LoadMcfText(text));
        // A full list stays full during the load, so the value of the last row is enough to tell
        // whether any was refused.
        refused = AddMultiParmEntry(e, 0, 0) < 0;
        // The lookups moved the table's cursor: read on from this row's key.
        st = ReadMcfRow(current.byMCFNo, current.bySlotType, current.bySlotNo, current.byIORef, row, DbOpGetGreater);
    }
    syncing_ = false;
    // Status 0 means that the next row belongs to another key; 4 and 9 mean that there are no more
    // rows. Each is a normal end.
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("MCDEF", st);
        return 0;
    }
    if (refused) {
        McfMessageBox(212, MB_OK | MB_ICONERROR);
        return 0;
    }
    modified = false;
    Redraw();
    return 1;
}

// Writes every entry, selected or not, as one row with the node as its reference, so the list
// should hold only the chosen loops and each controller once. The descriptor is checked before the
// old rows are deleted, so an unsuitable type changes nothing.
int CMultiParmList::SaveToMcdef(int type, uint8_t number, uint8_t slotType) {
    if (GetMcfIoDescriptor(type, slotType == kSlotInputs, listKind).byKind == 0) return 0;
    if (!DeleteMcdefRows(number, slotType, static_cast<uint8_t>(listKind))) return 0;
    for (const Item& it : items) {
        McfRow r = McfRowKey(number, slotType, static_cast<uint8_t>(listKind), it.data.node);
        for (int i = 0; i < 8; ++i) std::memcpy(r.byContent + 4 * i, &it.data.inputs[i], 4);
        const std::string zrcId = zrfixed::Text(it.data.zrcId);
        const uint16_t check = McfIdChecksum(32, zrcId.c_str());
        // The eight references fill bytes 0 to 31, and the checksum of the controller id follows
        // in bytes 32 and 33.
        std::memcpy(r.byContent + 32, &check, 2);
        const short st = DbInsertC("MCDEF", 0, &r, sizeof r);
        // The old rows are already gone at this point, and the rows inserted before the failure
        // remain.
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return 0;
        }
    }
    return 1;
}
