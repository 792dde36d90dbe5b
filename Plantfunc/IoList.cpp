// The input/output list of the function editors and the reference picker.
#include "IoList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "FixedText.h"
#include "MCPARDEF.h"
#include "NETCNF.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "zrplatform/profile.h"

namespace {

// The direction of the most recent column click in any list of the process.
bool g_IoSortAscending = true;

int ReadTextMode() { return GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile()); }

// The NETCNF data of a controller of the network (node nnn): 0 found, else the status.
short ReadUnitNetInfo(const char* network, int node, NETCNF& unit) {
    char key[8] = {};
    // Network "ABC" and node 7 give "ABC:007", seven characters that fill the buffer together with
    // the terminator. The remainder keeps the node to three digits.
    std::snprintf(key, sizeof key, "%.3s:%03d", network, node % 1000);
    return DbGetC("NETCNF", 0, key, sizeof key, &unit, sizeof unit, DbOpGetEqual, 0);
}

void FillUnitData(IoListEntry& e, const NETCNF& unit) {
    zrfixed::Put(e.idCode, zrfixed::Text(unit.szIdCode));
    zrfixed::Put(e.zrcId, zrfixed::Text(unit.szZRCId));
    zrfixed::Put(e.desId, zrfixed::Text(unit.szDesId));
    e.unitType = static_cast<uint8_t>(unit.iUSType);
}

// The value 255 in all three parameter fields marks an entry that names a controller without a
// parameter. IoEntryFromRow and IoEntryToRow recognise it by blockType alone.
IoListEntry AutomaticEntry(const char* address) {
    IoListEntry e{};
    e.blockType = e.blockNo = e.parNo = 255;
    zrfixed::Put(e.address, address);
    zrfixed::Put(e.defaultText, LoadMcfText(218));
    zrfixed::Put(e.customText, LoadMcfText(218));
    return e;
}

}  // namespace

// Derives message and state from the flags, so both are overwritten; without flags the message
// becomes empty and the state kIoOk. The order of the tests sets the precedence: a missing unit
// keeps its text 213 even if kRefNoDescription is set too, while 0x100 replaces the warning of
// 0x10 with text 291 and a conflict.
void ApplyIoFlags(IoListEntry& e) {
    std::string message;
    int state = kIoOk;
    const uint16_t f = e.flags;
    if (f & kRefUnitMissing) message = LoadMcfText(213), state = kIoConflict;
    if ((f & kRefNoDescription) && state != kIoConflict) message = LoadMcfText(214), state = kIoConflict;
    if (f & kRefOldVersion) message = LoadMcfText(215), state = kIoConflict;
    if (f & 0x08) message = LoadMcfText(216), state = kIoConflict;
    if (f & 0x10) message = LoadMcfText(217), state = kIoWarning;
    if ((f & 0x100) && state != kIoConflict) message = LoadMcfText(291), state = kIoConflict;
    if ((f & 0x200) && state != kIoConflict) message = LoadMcfText(292), state = kIoConflict;
    zrfixed::Put(e.message, message);
    e.state = state;
}

// Serves both the display and the sort, so the order always follows what is shown. For column 0 an
// ascending sort gives the empty text first, then "!", then "-". In text mode an entry without a
// custom text still shows its default text.
std::string IoColumnText(const IoListEntry& e, int column, int textMode) {
    switch (column) {
        case 0: return e.state == kIoConflict ? "!" : e.state == kIoWarning ? "-" : "";
        case 1: return zrfixed::Text(e.address);
        case 2: return zrfixed::Text(e.idCode);
        case 3: return textMode && e.customText[0] ? zrfixed::Text(e.customText) : zrfixed::Text(e.defaultText);
        case 4: return zrfixed::Text(e.message);
        case 5: return zrfixed::Text(e.zrcId);
    }
    return {};
}

std::string IoLine(const IoListEntry& e, int textMode) {
    std::string line;
    for (int c = 0; c < 6; ++c) line += (c ? "\t" : "") + IoColumnText(e, c, textMode);
    return line;
}

// Returns 0 when found, 1 when there is no such parameter and 2 after a database error that has
// already been reported. The output texts are changed only on 0.
int LookupParamTexts(const char* desId, uint8_t blockType, uint8_t blockNo, uint8_t parNo, std::string& defText,
                     std::string& customText, uint8_t* parType) {
    ZRCDES key{}, row{};
    std::strncpy(key.szDesId, desId, sizeof key.szDesId - 1);
    key.iBlockType = blockType, key.iBlockNo = blockNo, key.iParNo = parNo, key.iGrp = 0;
    // The search lands on the first row at or after the key, which may belong to another
    // parameter, hence the field comparison below. The group is not compared, so the first group
    // found from 0 upwards is accepted. Statuses 4 and 9 count as not found rather than as errors.
    const short st = DbGetC("ZRCDES", 1, &key, 22, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("ZRCDES", st);
        return 2;
    }
    if (st != 0 || zrfixed::Text(row.szDesId) != zrfixed::Text(key.szDesId) || row.iBlockType != blockType ||
        row.iBlockNo != blockNo || row.iParNo != parNo)
        return 1;
    defText = zrfixed::Text(row.szParText);
    customText = row.szParDefText[0] ? zrfixed::Text(row.szParDefText) : defText;
    if (parType) *parType = row.byParType;
    return 0;
}

CInputOutputList::CInputOutputList() : textMode(ReadTextMode()) {}

// Returns the new entry's index, or -1 with the list unchanged when capacity is reached. The
// vectors entries and selected run in parallel, so whatever adds, removes or moves an element must
// do so in both.
int CInputOutputList::AddIoEntry(const IoListEntry& e, bool select) {
    if (entries.size() >= capacity) return -1;
    entries.push_back(e);
    selected.push_back(select);
    modified = true;
    return static_cast<int>(entries.size()) - 1;
}

void CInputOutputList::ClearIoList() {
    if (!entries.empty()) modified = true;
    entries.clear();
    selected.clear();
    Redraw();
}

// Returns the first match or -1. The address is compared as text, so it needs its three digits:
// "007" matches, "7" does not. With anyParameter the three parameter fields are ignored.
int CInputOutputList::FindIoEntry(const char* address, uint8_t blockType, uint8_t blockNo, uint8_t parNo,
                                  bool anyParameter) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        const IoListEntry& e = entries[i];
        if (zrfixed::Text(e.address) != address) continue;
        if (anyParameter || (e.blockType == blockType && e.blockNo == blockNo && e.parNo == parNo))
            return static_cast<int>(i);
    }
    return -1;
}

void CInputOutputList::ApproveIoEntries() {
    for (IoListEntry& e : entries) {
        if (!(e.flags & 0x10)) continue;
        e.flags &= static_cast<uint16_t>(~0x10);
        e.state = kIoOk;
        e.message[0] = 0;
        modified = true;
    }
    Redraw();
}

// Judges by the flags and not by the state: an entry waiting for approval (0x10) is displayed as a
// warning but still makes this false, until ApproveIoEntries clears the bit. Flag values 0 and 1
// pass, and so does an empty list.
bool CInputOutputList::ListHasNoConflict() const {
    return std::none_of(entries.begin(), entries.end(), [](const IoListEntry& e) { return e.flags > 1; });
}

void CInputOutputList::ReloadTextMode() {
    const int mode = ReadTextMode();
    if (mode == textMode) return;
    textMode = mode;
    // Only column 3 depends on the text mode, so only then can the order change. Sort redraws by
    // itself.
    if (sortColumn == 3) Sort();
    else Redraw();
}

void CInputOutputList::ColumnClick(int column) {
    if (column == sortColumn) sortAscending = !sortAscending;
    else sortColumn = column, sortAscending = 1;
    // Sort reads this shared direction rather than the member, so a click in one list also decides
    // the direction of the next sort in any other.
    g_IoSortAscending = sortAscending != 0;
    Sort();
}

void CInputOutputList::Sort() {
    // Sorts indexes instead of entries so that the same permutation can be applied to the
    // selection. An order of 2, 0, 1 moves entry 2 and its selected mark to the front together.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const int column = sortColumn, mode = textMode;
    const bool ascending = g_IoSortAscending;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = strcasecmp(IoColumnText(entries[a], column, mode).c_str(),
                                 IoColumnText(entries[b], column, mode).c_str());
        return ascending ? c < 0 : c > 0;
    });
    std::vector<IoListEntry> e;
    std::vector<bool> s;
    for (size_t i : order) e.push_back(entries[i]), s.push_back(selected[i]);
    entries = std::move(e);
    selected = std::move(s);
    Redraw();
}

// Rebuilds the box from the entries; without a box it does nothing, so the list also works with no
// window. The selection is set by index, which requires row i of the box to be entry i.
void CInputOutputList::Redraw() const {
    if (!box) return;
    SendMessage(box, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string line = IoLine(entries[i], textMode);
        SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (selected[i]) SendMessage(box, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    }
}

// The source must be a different list, because this one is emptied before the source is read. If
// capacity runs out the result is false, and the entries copied so far stay, sorted and displayed.
bool CInputOutputList::CopyIoList(const CInputOutputList& source, bool select, bool selectedOnly) {
    entries.clear();
    selected.clear();
    bool ok = true;
    for (size_t i = 0; i < source.entries.size(); ++i) {
        if (selectedOnly && !source.selected[i]) continue;
        if (AddIoEntry(source.entries[i], select) < 0) {
            ok = false;
            break;
        }
    }
    Sort();
    return ok;
}

// Builds a list entry from a stored row. Returns 0 when the controller cannot be read or the
// parameter lookup fails in the database; a parameter that is merely not found still gives an
// entry and 1.
int IoEntryFromRow(const char* network, const McfRow& row, IoListEntry& e) {
    e = IoListEntry{};
    e.flags = row.wValue;
    e.blockType = row.byContent[0];
    e.blockNo = row.byContent[1];
    e.parNo = row.byContent[2];
    e.parType = row.byContent[3];
    // With the unit flagged as missing there is nothing to read, so the identification fields stay
    // empty and the entry goes on to get its conflict message.
    if (!(e.flags & kRefUnitMissing)) {
        NETCNF unit{};
        if (ReadUnitNetInfo(network, row.byIORef, unit) != 0) return 0;
        FillUnitData(e, unit);
    }
    // These flags already say that the lookup cannot succeed. Skipping it spares the user a
    // message box for each such row.
    if (e.blockType != 255 && !(e.flags & (kRefUnitMissing | kRefNoDescription | 0x08))) {
        std::string def, custom;
        const int found = LookupParamTexts(e.desId, e.blockType, e.blockNo, e.parNo, def, custom);
        if (found == 2) return 0;
        if (found == 1) {
            char text[200];
            std::snprintf(text, sizeof text, "%s '%s'.\n%s", LoadMcfText(239).c_str(), e.desId,
                          LoadMcfText(240).c_str());
            MessageBeep(MB_ICONHAND);
            MessageBox(g_MainWindow, text, LoadMcfText(128).c_str(), MB_OK | MB_ICONERROR);
            // The entry is kept with a placeholder text, so that one damaged description does not
            // stop the whole list from loading.
            def = custom = "???";
        }
        zrfixed::Put(e.defaultText, def);
        zrfixed::Put(e.customText, custom);
    } else if (e.blockType == 255) {
        zrfixed::Put(e.defaultText, LoadMcfText(218));
        zrfixed::Put(e.customText, LoadMcfText(218));
    }
    ApplyIoFlags(e);
    char address[8];
    // Three digits, as in the node part of NETCNF addresses, so that FindIoEntry can match loaded
    // entries with controllers: reference 7 becomes "007".
    std::snprintf(address, sizeof address, "%03d", row.byIORef);
    zrfixed::Put(e.address, address);
    return 1;
}

// Puts the entry into the first slot that suits it. The slots end at a zero or after four. On
// false, r is left as it was.
bool IoEntryToRow(int type, uint8_t slotType, const uint8_t* slots, const IoListEntry& e, McfRow& r) {
    for (int i = 0; i < 4 && slots[i]; ++i) {
        const McfIoDescriptor& d = GetMcfIoDescriptor(type, slotType == kSlotInputs, slots[i]);
        const bool parameterSlot = d.byKind != 0;
        // A slot with a nonzero byKind takes only a parameter of its own byParType; a slot with
        // byKind 0 takes only automatic entries, those with blockType 255.
        if (parameterSlot ? (e.blockType == 255 || e.parType != d.byParType) : e.blockType != 255) continue;
        r = McfRow{};
        r.bySlotType = slotType;
        r.bySlotNo = slots[i];
        r.byIORef = static_cast<uint8_t>(std::atoi(zrfixed::Text(e.address).c_str()));
        r.byContent[0] = e.blockType;
        r.byContent[1] = e.blockNo;
        r.byContent[2] = e.parNo;
        r.byContent[3] = e.parType;
        if (parameterSlot) {
            // The checksum over unit type and ZRC id goes into content bytes 4 and 5, behind the
            // four parameter bytes, in the machine's byte order. Automatic entries get none.
            const uint16_t check = McfIdChecksum(e.unitType, zrfixed::Text(e.zrcId).c_str());
            std::memcpy(r.byContent + 4, &check, 2);
        }
        return true;
    }
    return false;
}

// Replaces the list with the stored references of the given slots, in slot order. Returns 0 after
// a failure, in which case the entries read so far remain.
int CInputOutputList::LoadIoList(const char* network, uint8_t number, uint8_t slotType, const uint8_t* slots) {
    entries.clear();
    selected.clear();
    bool lastRefused = false;
    for (int i = 0; i < 4 && slots[i]; ++i) {
        McfRow row{};
        uint8_t key[4] = {number, slotType, slots[i], 0};
        short st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
        // The key only gives the starting point. The walk has to stop by itself once a row belongs
        // to another function, slot type or slot.
        while (st == 0 && row.byMCFNo == number && row.bySlotType == slotType && row.bySlotNo == slots[i]) {
            IoListEntry e{};
            if (!IoEntryFromRow(network, row, e)) {
                Redraw();
                return 0;
            }
            // Remembering the last result is enough: nothing is removed during the load, so once
            // the list is full each later entry is refused as well. The message then appears once,
            // after the slot, instead of for each row.
            lastRefused = AddIoEntry(e) < 0;
            st = DbRelGetC("MCDEF", 0, &row, sizeof row, DbOpGetNext, 0);
        }
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("MCDEF", st);
            Redraw();
            return 0;
        }
        if (lastRefused) {
            McfMessageBox(212, MB_OK | MB_ICONERROR);
            Redraw();
            return 0;
        }
    }
    // Adding the entries has set the mark, but a freshly loaded list has no changes of the user's
    // yet.
    modified = false;
    Redraw();
    return 1;
}

// Does the same as LoadIoList for rows already in memory, but stops at the first entry refused and
// leaves the redraw to the caller.
int CInputOutputList::LoadIoRows(const char* network, const std::vector<McfRow>& rows) {
    entries.clear();
    selected.clear();
    for (const McfRow& row : rows) {
        IoListEntry e{};
        if (!IoEntryFromRow(network, row, e)) return 0;
        if (AddIoEntry(e) < 0) {
            McfMessageBox(212, MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    modified = false;
    return 1;
}

// Rewrites the slots one after the other: the old rows are removed first, then the matching
// entries inserted. On false, earlier slots have already been rewritten. The modified mark is not
// touched, as the method is const.
bool CInputOutputList::SaveIoList(int type, uint8_t number, uint8_t slotType, const uint8_t* slots) const {
    for (int i = 0; i < 4 && slots[i]; ++i) {
        const uint8_t slot = slots[i];
        // Remove the slot's rows.
        McfRow row{};
        uint8_t key[4] = {number, slotType, slot, 0};
        short st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
        while (st == 0 && row.byMCFNo == number && row.bySlotType == slotType && row.bySlotNo == slot) {
            st = DbDeleteC("MCDEF", 0);
            if (st != 0) break;
            // Searches again from the key instead of stepping on, since the current row has just
            // been deleted. The loop ends when the search finds no further row of this slot.
            st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
        }
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("MCDEF", st);
            return false;
        }
        // A list of one slot, ended by the zero, makes IoEntryToRow accept only entries that suit
        // the slot being written.
        const uint8_t only[2] = {slot, 0};
        for (const IoListEntry& e : entries) {
            McfRow r{};
            if (!IoEntryToRow(type, slotType, only, e, r)) continue;
            r.byMCFNo = number;
            st = DbInsertC("MCDEF", 0, &r, sizeof r);
            if (st != 0) {
                ReportDbError("MCDEF", st);
                return false;
            }
        }
    }
    return true;
}

// Starts with a copy of source and adds what the network offers beyond it: automatic entries,
// parameters of the wanted kind and types, and message lines for controllers that offer nothing
// usable. Returns 0 when the list is full or a database call fails. Duplicates are looked for in
// source, so it must be another list than this one.
int CInputOutputList::FillIoListFromNetwork(const char* network, bool automatic, uint8_t lowestVersion,
                                            bool parameters, uint8_t kind, const std::vector<uint8_t>& parTypes,
                                            const CInputOutputList& source, bool selectCopied) {
    if (!CopyIoList(source, selectCopied, false)) return 0;
    char pattern[8] = {};
    std::snprintf(pattern, sizeof pattern, "%.3s:???", network);
    NETCNF unit{};
    short st = DbWildCardGetC("NETCNF", 0, pattern, sizeof pattern, &unit, sizeof unit, DbOpGetFirst, 0);
    auto fail = [&](int text) {
        if (text) McfMessageBox(text, MB_OK | MB_ICONERROR);
        Redraw();
        return 0;
    };
    for (; st == 0; st = DbWildCardGetC("NETCNF", 0, pattern, sizeof pattern, &unit, sizeof unit, DbOpGetNext, 0)) {
        if (unit.iUSType != 32) continue;
        const std::string sys = zrfixed::Text(unit.szSysAdr);
        // The node follows the network and the colon: "ABC:007" gives "007". An address shorter
        // than seven characters gives an empty node.
        const std::string node = sys.size() >= 7 ? sys.substr(4, 3) : std::string();
        // Tracks whether the controller already has a line, so that the "Not defined" line at the
        // end is added only for one without.
        bool listed = source.FindIoEntry(node.c_str(), 0, 0, 0, true) >= 0;
        // A controller below lowestVersion gets no new automatic entry, though one already in
        // source has been copied and stays.
        if (automatic && unit.byMCBVersNo >= lowestVersion) {
            listed = true;
            if (source.FindIoEntry(node.c_str(), 255, 255, 255, false) < 0) {
                IoListEntry e = AutomaticEntry(node.c_str());
                FillUnitData(e, unit);
                if (AddIoEntry(e) < 0) return fail(212);
            }
        }
        if (parameters) {
            ZRCDES key{}, des{};
            std::memcpy(key.szDesId, unit.szDesId, sizeof key.szDesId);
            key.iGrp = 0;
            // Checks first whether the controller's description exists at all. If it does not, a
            // single message line takes the place of a failed lookup for each parameter.
            const short ds = DbGetC("ZRCDES", 0, &key, 16, &des, sizeof des, DbOpGetGreaterOrEqual, 0);
            if (ds != 0 && ds != 4 && ds != 9) {
                ReportDbError("ZRCDES", ds);
                return fail(0);
            }
            const bool present = ds == 0 && zrfixed::Text(des.szDesId) == zrfixed::Text(unit.szDesId);
            if (present) {
                std::vector<uint32_t> seen;
                // Definitions can be stored under the general address "255:255" or under the
                // controller's own, so both are walked. The seen list drops a parameter that
                // occurs under both.
                for (const char* owner : {"255:255", sys.c_str()}) {
                    MCPARDEF k{}, d{};
                    std::memcpy(k.szZRCId, unit.szZRCId, sizeof k.szZRCId);
                    std::strncpy(k.szSysAdr, owner, sizeof k.szSysAdr - 1);
                    k.byMCParType = kind;
                    short ms = DbGetC("MCPARDEF", 0, &k, 26, &d, sizeof d, DbOpGetGreaterOrEqual, 0);
                    while (ms == 0 && zrfixed::Text(d.szZRCId) == zrfixed::Text(unit.szZRCId) &&
                           zrfixed::Text(d.szSysAdr) == owner) {
                        // Packs the three bytes into one comparable number: block type 2, block 3
                        // and parameter 4 give 0x020304.
                        const uint32_t ref = (d.byBlockType << 16) | (d.byBlockNo << 8) | d.byParNo;
                        // The search starts at the wanted kind, but the walk runs to the end of
                        // this owner's rows, so rows of other kinds have to be passed over here.
                        if (d.byMCParType == kind && std::find(seen.begin(), seen.end(), ref) == seen.end()) {
                            seen.push_back(ref);
                            IoListEntry e{};
                            zrfixed::Put(e.address, node);
                            FillUnitData(e, unit);
                            e.blockType = d.byBlockType, e.blockNo = d.byBlockNo, e.parNo = d.byParNo;
                            std::string def, custom;
                            uint8_t parType = 0;
                            const int found = LookupParamTexts(e.desId, e.blockType, e.blockNo, e.parNo, def,
                                                               custom, &parType);
                            if (found == 2) return fail(0);
                            if (found == 0) {
                                // An empty parTypes lets no parameter through. The type is known
                                // only after the lookup, which is why this test comes so late.
                                if (std::find(parTypes.begin(), parTypes.end(), parType) != parTypes.end() &&
                                    source.FindIoEntry(node.c_str(), e.blockType, e.blockNo, e.parNo, false) < 0) {
                                    zrfixed::Put(e.defaultText, def);
                                    zrfixed::Put(e.customText, custom);
                                    e.parType = parType;
                                    if (AddIoEntry(e) < 0) return fail(212);
                                    listed = true;
                                }
                            } else {
                                e.state = kIoConflict;
                                e.flags = 0x08;
                                zrfixed::Put(e.defaultText, "???");
                                zrfixed::Put(e.customText, "???");
                                zrfixed::Put(e.message, LoadMcfText(220) + " " + zrfixed::Text(unit.szDesId));
                                if (AddIoEntry(e) < 0) return fail(212);
                            }
                        }
                        ms = DbRelGetC("MCPARDEF", 0, &d, sizeof d, DbOpGetNext, 0);
                    }
                    if (ms != 0 && ms != 4 && ms != 9) {
                        ReportDbError("MCPARDEF", ms);
                        return fail(0);
                    }
                }
            } else {
                listed = true;
                // Entries for a missing description keep 0 in all three parameter fields, so 0, 0,
                // 0 finds such a line already copied from source.
                if (source.FindIoEntry(node.c_str(), 0, 0, 0, false) < 0) {
                    IoListEntry e{};
                    zrfixed::Put(e.address, node);
                    FillUnitData(e, unit);
                    e.state = kIoConflict;
                    e.flags = kRefNoDescription;
                    zrfixed::Put(e.message, LoadMcfText(214) + " " + zrfixed::Text(unit.szDesId));
                    if (AddIoEntry(e) < 0) return fail(212);
                }
            }
            if (!listed) {
                IoListEntry e{};
                zrfixed::Put(e.address, node);
                FillUnitData(e, unit);
                e.state = kIoWarning;
                e.flags = kIoNotDefined;
                zrfixed::Put(e.message, LoadMcfText(219));
                if (AddIoEntry(e) < 0) return fail(212);
            }
        }
    }
    // The loop also ends on an error. Statuses 4 and 9 mean that there are no more controllers,
    // which is the normal end.
    if (st != 4 && st != 9) {
        ReportDbError("NETCNF", st);
        return fail(0);
    }
    Sort();
    return 1;
}

// The numbers must agree with those passed to LoadMcfText in the list code; 218, for example, is
// the text of an automatic entry.
void AddIoListResources(zrm::Resources& r) {
    const std::pair<UINT, const char*> texts[] = {
        {213, "ZRC not found or unknown type."},
        {214, "No ZRC description:"},
        {215, "Parameter does not exist (MCB)."},
        {216, "Parameter does not exist."},
        {217, "Parameter needs approval."},
        {218, "--Automatic--"},
        {219, "Not defined"},
        {220, "ZRC description corrupted."},
        {239, "Corrupted ZRC description"},
        {240, "Please upload a new version."},
        {291, "Communication error"},
        {292, "ZRC type conflict"},
        {312, "Parameter"},
        {313, "Message"},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
