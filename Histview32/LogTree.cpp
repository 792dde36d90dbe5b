/*
 * Fills a tree control with units, their logs and the parameters of each log, and translates
 * between checked parameters and the entries of g_CurveSelection. Units are inserted first; the
 * logs and parameters of a unit follow when it is opened or when a selection entry belongs to it.
 * Addresses, numbers and type marks are parsed back out of the item texts and item data, so the
 * formats written by the fill functions and those read by the collect and check functions must
 * change together. Collecting can stop after one log and resume there on a later call through the
 * remembered walk position.
 */
#include "LogTree.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CurveData.h"
#include "Frame.h"
#include "LogLoader.h"
#include "Period.h"
#include "Settings.h"
#include "SelectLog.h"
#include "SqlText.h"
#include "ZR2LOG.h"
#include "ZR2LOGDF.h"
#include "ZR32.h"
#include "ZRLOG.h"

namespace {

// The log item inserted last. InsertTreeItem hangs parameters below it, so a log must be inserted
// directly before its own parameters.
HTREEITEM g_lastLog = nullptr;
// Where the last collection stopped: the unit and the log already delivered. A walk with flag 2
// goes on after that log, so both handles must still exist in the tree then.
HTREEITEM g_walkUnit = nullptr, g_walkLog = nullptr;

// For TVGN_ROOT the control ignores the item, which is why callers pass nullptr there.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM Child(HWND tree, HTREEITEM item) { return Next(tree, item, TVGN_CHILD); }
HTREEITEM Sibling(HWND tree, HTREEITEM item) { return Next(tree, item, TVGN_NEXT); }

// Index of the state image, held in bits 12 to 15 of the item state: 1 is an empty check box, 2 a
// checked one. A state of 0x2000 gives 2.
int State(HWND tree, HTREEITEM item) {
    return static_cast<int>(
        (SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >>
        12);
}

// Text and data may each be null if not wanted. Texts are cut at 255 characters, and on failure
// neither output is touched.
bool Item(HWND tree, HTREEITEM item, std::string* text, uint32_t* data) {
    char buf[256] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_PARAM;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    if (!SendMessage(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return false;
    if (text) *text = buf;
    if (data) *data = static_cast<uint32_t>(it.lParam);
    return true;
}

std::string PcAddress() {
    // Room for seven characters and the terminator, exactly one address such as 255:124; a longer
    // entry is cut.
    char pc[8] = {};
    GetPrivateProfileString("PC", "PCSysAdr", "255:124", pc, sizeof pc, GetINIFullPath("MLNK.INI"));
    return pc;
}

// A selection beyond the table list falls back to the first table.
const char* LogTable() { return LogTableList[g_DbSelect < LogTableCount ? g_DbSelect : 0]; }

// For these two tables the fill functions query the units differently: the first generation drops
// its lDelTime condition, the second takes the units from the log table itself.
bool ReadBack(const char* table) {
    return strcasecmp(table, "ZRLOGXP") == 0 || strcasecmp(table, "ZR2LOGXP") == 0;
}

// One where-tail read, then the rows after it.
struct Rows {
    // Only the pointer is kept, so the name must outlive the object.
    const char* table;
    ZRLOG_KEY0 key{};
    ZRLOG row{};
    // False at the end of the rows and likewise after an error; row may be used only while this is
    // true.
    bool ok = false;
    Rows(const char* t, const std::string& tail) : table(t) {
        ok = ReadWhere(table, &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, tail) == 0;
    }
    // The step passes no where-tail, so the loops test the fields of each row again themselves.
    void next() { ok = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, DbOpGetNext, 0) == 0; }
};

// Record fields have a fixed width and may fill it without a terminator; strnlen keeps the copy
// inside the field.
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Inserts the logs of one unit with their parameters. The unit item supplies both keys: the
// address is the first seven characters of its text, the log type the second byte of its data.
void FillLogsOfUnit(HWND tree, HTREEITEM unit) {
    std::string text;
    uint32_t data = 0;
    if (!Item(tree, unit, &text, &data)) return;
    const int unitType = static_cast<int>((data >> 8) & 0xFF);
    std::string address = text.substr(0, 7);
    // The PC's own logs are stored under 255:255, while the tree shows the address from the INI
    // file.
    if (address == PcAddress()) address = "255:255";
    const std::string quoted = zrsql::QuoteText(address);
    // The PC can appear as two units, type 0 and type 1, that share this address; only the type
    // tells their logs apart.
    const std::string typeCond = address == "255:255" ? " AND byLogType = " + std::to_string(unitType) : "";
    int from = 0;
    // Each pass looks up the lowest log number not yet handled, so nothing depends on where the
    // head read stands after the parameter rows were read from the same table. Further heads with
    // the same number are passed over.
    for (;;) {
        Rows heads(LogTable(), "where szZRASysAdr = " + quoted + " AND wLogNo >= " + std::to_string(from) +
                                   " AND byRecType = 0 AND lStartTime = 0" + typeCond +
                                   " ORDER BY wLogNo ASC, iParNo ASC, byRecType ASC");
        if (!heads.ok || std::strncmp(heads.row.szZRASysAdr, address.c_str(), 3) != 0) return;
        const ZRLOG& h = heads.row;
        HTREEITEM parent = unit;
        if (unitType > 1 || unitType == h.byLogType) {
            std::string name = Field(h.u_LogStmDat.szLogName, sizeof h.u_LogStmDat.szLogName);
            // The last three characters of the stored name are dropped, then trailing blanks:
            // "Boiler 001" becomes "Boiler". A name of three characters or fewer becomes empty.
            name = Trimmed(name.size() > 3 ? name.substr(0, name.size() - 3) : std::string());
            char item[160];
            // The number in braces is what LogNoFromItemText reads back later; log 7 ends in
            // {007}.
            std::snprintf(item, sizeof item, "%c %s, %s  %c%03d%c", h.byLogType == 3 ? '~' : ' ',
                          Field(h.szZRCSysAdr, 8).c_str(), name.c_str(), '{', h.wLogNo, '}');
            // Level 2 in the low bits, log type in the second byte: type 3 gives 0x302. The call
            // also makes this item the parent for the parameters below.
            InsertTreeItem(tree, &parent, item, static_cast<uint32_t>(h.byLogType) * 256 + 2);
            Rows lines(LogTable(), "where szZRASysAdr = " + quoted + " AND wLogNo = " + std::to_string(h.wLogNo) +
                                       " AND byRecType = 1 AND lStartTime = 0" + typeCond + " ORDER BY iParNo ASC");
            int number = 1;
            for (; lines.ok; lines.next()) {
                const ZRLOG& l = lines.row;
                if (std::strncmp(l.szZRASysAdr, address.c_str(), 3) != 0 || l.wLogNo != h.wLogNo) break;
                // Types 2 and above count as one kind, types 0 and 1 must match exactly. The first
                // row of another kind ends the list.
                const bool kind = unitType >= 2 ? l.byLogType >= 2 : l.byLogType == unitType;
                if (!kind) break;
                // Skipped rows use up no number, so the numbers shown run without gaps and can
                // differ from iParNo.
                if (l.byRecType != 1 || l.lStartTime != 0 || l.lDelTime == 0) continue;
                // szParDefText is preferred; szParText serves only when that is empty.
                const char* par = l.u_ParStmDat.szParDefText[0] ? l.u_ParStmDat.szParDefText : l.u_ParStmDat.szParText;
                char ptext[160];
                // After a two-digit number and ", " the address starts at character 4, where
                // collecting and checking cut out seven characters.
                std::snprintf(ptext, sizeof ptext, "%02d, %s, %s", number++, Field(l.szZRCSysAdr, 8).c_str(),
                              Field(par, 32).c_str());
                // Packs the block type, block number and parameter number, one byte each, above
                // level 3. Type 2, block 5, parameter 7 give 0x02050703. Only the low byte of each
                // survives, so values from 0 to 255 come back unchanged.
                const uint32_t pdata = (static_cast<uint32_t>(l.iBlockType & 0xFF) << 24) |
                                       (static_cast<uint32_t>(l.iBlockNo & 0xFF) << 16) |
                                       (static_cast<uint32_t>(l.iParNo & 0xFF) << 8) | 3;
                InsertTreeItem(tree, &parent, ptext, pdata);
            }
        }
        // Also reached when the log was not shown because of its type; without this step the loop
        // would find the same head again.
        from = h.wLogNo + 1;
    }
}

}  // namespace

// The low two bits of data choose the level and with it the parent: 1 goes to the root and returns
// its handle in levelParent, 2 goes below levelParent, 3 below the log inserted last. For level 3
// levelParent is not used.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM* levelParent, const char* text, uint32_t data) {
    TVINSERTSTRUCTA ins{};
    const int level = static_cast<int>(data & 3);
    ins.hParent = level == 1 ? TVI_ROOT : level == 2 ? *levelParent : g_lastLog;
    // Siblings are sorted by text, so the order on screen comes from the formatted texts and not
    // from the order of insertion.
    ins.hInsertAfter = TVI_SORT;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
    ins.item.pszText = const_cast<char*>(text);
    ins.item.lParam = static_cast<LPARAM>(data);
    // Units and logs get an expand button although they have no children yet; that is what lets a
    // unit be opened and filled later.
    ins.item.cChildren = level < 3 ? 1 : 0;
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    // State image 1, the empty check box, which State and Walk rely on as "not checked".
    ins.item.state = INDEXTOSTATEIMAGEMASK(1);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    if (level == 1) *levelParent = item;
    if (level == 2) g_lastLog = item;
    return item;
}

// Bit 1 of levels lists the units; bit 2 or 4 fills the given unit item with logs and parameters.
void FillFirstGenLogTree(HWND dialog, HTREEITEM item, int levels) {
    HWND tree = GetDlgItem(dialog, IDC_LOGTREE);
    if (levels & 1) {
        const char* table = LogTable();
        std::string tail = "where byRecType = 0 AND lStartTime = 0";
        if (!ReadBack(table)) tail += " AND lDelTime = 0";
        tail += " ORDER BY szZRASysAdr ASC";
        // One flag for each PC log type, since each type gets a single unit however many heads it
        // has.
        bool pcType[2] = {false, false};
        std::string lastNetwork;
        for (Rows heads(table, tail); heads.ok; heads.next()) {
            const ZRLOG& h = heads.row;
            if (h.byRecType != 0 || h.lStartTime != 0) continue;
            char text[64];
            const std::string id = Field(h.u_LogStmDat.szZRAIdCode, sizeof h.u_LogStmDat.szZRAIdCode);
            HTREEITEM parent = nullptr;
            if (h.byLogType <= 1) {
                if (pcType[h.byLogType]) continue;
                pcType[h.byLogType] = true;
                std::snprintf(text, sizeof text, "%s, %s", PcAddress().c_str(), id.c_str());
                // 0x81 is level 1 plus bit 0x80, the mark of a PC unit that CheckListEntriesInTree
                // tests. The level mask of 3 still yields 1.
                InsertTreeItem(tree, &parent, text, static_cast<uint32_t>(h.byLogType) * 256 + 0x81);
                ZRTrace("B:%s\n", text);
                continue;
            }
            // Units are told apart by the first three characters of the address alone: after
            // 012:001 a head of 012:124 adds nothing. The order by address brings equal ones
            // together, so remembering the last is enough.
            const std::string network(h.szZRASysAdr, strnlen(h.szZRASysAdr, 3));
            if (network == lastNetwork) continue;
            lastNetwork = network;
            std::snprintf(text, sizeof text, "%s, %s", Field(h.szZRASysAdr, 8).c_str(), id.c_str());
            InsertTreeItem(tree, &parent, text, static_cast<uint32_t>(h.byLogType) * 256 + 1);
            ZRTrace("B:%s\n", text);
        }
    }
    // A unit that already has children is left alone, otherwise opening it twice would double its
    // logs.
    if ((levels & 6) && item && !Child(tree, item)) FillLogsOfUnit(tree, item);
}

// Reads the number behind the first brace; atoi stops at the closing one, so {012} gives 12. Null,
// empty or brace-free text gives -1.
int LogNoFromItemText(const char* text) {
    if (!text || !*text) return -1;
    const char* brace = std::strchr(text, '{');
    return brace ? std::atoi(brace + 1) : -1;
}

// Answers only for items without children. That covers parameters, but also a unit whose logs have
// not been loaded. The text is cut to size.
bool GetTreeItemInfo(HWND tree, HTREEITEM item, char* text, int size, uint32_t* data) {
    if (Child(tree, item)) return false;
    std::string t;
    if (!Item(tree, item, &t, data)) return false;
    std::snprintf(text, static_cast<size_t>(size), "%s", t.c_str());
    return true;
}

namespace {

// The walk over units, logs and parameters shared by collecting and counting.
template <class OnParameter>
uint32_t Walk(HWND tree, int flags, OnParameter on) {
    // With flag 2 the walk resumes in the remembered unit at the log after the one delivered. If
    // that was the unit's last log, log is null and the outer loop moves on to the next unit.
    HTREEITEM unit = (flags & 2) && g_walkUnit ? g_walkUnit : Next(tree, nullptr, TVGN_ROOT);
    HTREEITEM log = (flags & 2) && g_walkLog ? Sibling(tree, g_walkLog) : (unit ? Child(tree, unit) : nullptr);
    // RunMode is a letter: 'd' gives 0, 'f' gives 2 and 'g' gives 3.
    const int mode = RunMode - 'd';
    uint32_t logs = 0;
    // After the log that ends the collection the walk only counts the
    // checked logs still to come (the print jobs).
    bool collecting = true, stopped = false;
    // The unit must advance before log is set, because log takes the first child of the new unit.
    for (; unit; unit = Sibling(tree, unit), log = unit ? Child(tree, unit) : nullptr) {
        for (; log; log = Sibling(tree, log)) {
            bool any = false;
            for (HTREEITEM p = Child(tree, log); p; p = Sibling(tree, p)) {
                if (State(tree, p) == 1) continue;
                any = true;
                // A false result ends the collection but not the walk; later logs with checked
                // parameters are still counted.
                if (collecting && !on(unit, log, p)) collecting = false;
            }
            if (!any) continue;
            ++logs;
            // Modes 2 and 3 deliver one log per call. With three checked logs the first call
            // counts 3, the next one with flag 2 counts 2, then 1, as the log just delivered is
            // included. Flag 4 switches this stop off.
            if (collecting && (mode == 2 || mode == 3) && !(flags & 4)) {
                g_walkUnit = unit;
                g_walkLog = log;
                collecting = false;
                stopped = true;
            }
        }
    }
    // A walk that did not stop at a log forgets the position, so a following call with flag 2
    // starts again at the root.
    if (!stopped) g_walkUnit = g_walkLog = nullptr;
    // The log count sits in the high word; the callers put their parameter count into the low
    // word.
    return logs << 16;
}

}  // namespace

uint32_t CollectCheckedSecondGen(HWND tree, int flags);

// Copies the checked parameters into g_CurveSelection and returns logs in the high word, entries
// written in the low word. Entries are written from index 0 on each call; with flag 2 the list is
// not cleared first, so the low word tells how many belong to this call.
uint32_t CollectCheckedParameters(HWND tree, int flags) {
    if (GetTableKind(g_DbSelect) != 0) return CollectCheckedSecondGen(tree, flags);
    if (!(flags & 2)) ClearCurveSelection();
    int n = 0;
    uint32_t r = Walk(tree, flags, [&](HTREEITEM unit, HTREEITEM log, HTREEITEM p) {
        // A full list ends the collection before anything is written past its end.
        if (n >= MAX_CURVES) return false;
        std::string ut, lt, pt;
        uint32_t ud = 0, ld = 0, pd = 0;
        Item(tree, unit, &ut, &ud);
        Item(tree, log, &lt, &ld);
        Item(tree, p, &pt, &pd);
        CurveSelection& s = g_CurveSelection[n++];
        const int type = static_cast<int>((ld >> 8) & 0xFF);
        // The reverse of the step in FillLogsOfUnit: for types 0 and 1 the unit text shows the
        // PC's address, but the records are keyed by 255:255.
        std::snprintf(s.szZRASysAdr, sizeof s.szZRASysAdr, "%s", type >= 2 ? ut.substr(0, 7).c_str() : "255:255");
        std::snprintf(s.szZRCSysAdr, sizeof s.szZRCSysAdr, "%s", pt.size() > 4 ? pt.substr(4, 7).c_str() : "");
        s.wLogNo = static_cast<uint16_t>(LogNoFromItemText(lt.c_str()));
        s.byLogType = static_cast<uint8_t>(type);
        // pd is unsigned, so the top byte comes down without a sign: 0x02050703 yields 2, 5 and 7.
        s.iBlockType = static_cast<int16_t>(pd >> 24);
        s.iBlockNo = static_cast<int16_t>((pd >> 16) & 0xFF);
        s.iParNo = static_cast<int16_t>((pd >> 8) & 0xFF);
        return true;
    });
    return (r & 0xFFFF0000u) | static_cast<uint32_t>(n);
}

uint32_t CountCheckedParameters(HWND tree, int flags) {
    // Walk clears the remembered position when it runs through, so it is saved and put back;
    // counting between two collections does not disturb the resume point.
    HTREEITEM keepUnit = g_walkUnit, keepLog = g_walkLog;
    int n = 0;
    // Counting ends one past the limit, so a low word of MAX_CURVES + 1 means too many are
    // checked, not how many.
    uint32_t r = Walk(tree, flags | 4, [&](HTREEITEM, HTREEITEM, HTREEITEM) { return ++n <= MAX_CURVES; });
    g_walkUnit = keepUnit;
    g_walkLog = keepLog;
    return (r & 0xFFFF0000u) | static_cast<uint32_t>(n);
}

// Goes by the logs' own check boxes, unlike Walk, which goes by their parameters.
int CountCheckedLogs(HWND tree) {
    int n = 0;
    for (HTREEITEM u = Next(tree, nullptr, TVGN_ROOT); u; u = Sibling(tree, u))
        for (HTREEITEM l = Child(tree, u); l; l = Sibling(tree, l)) n += State(tree, l) == 2;
    return n;
}

// Carries a changed check box to related items; the item must already show its new state. Only
// children present in the tree are reached, so a unit not yet filled passes nothing down.
void PropagateTreeCheck(HWND tree, HTREEITEM item) {
    uint32_t data = 0;
    if (!Item(tree, item, nullptr, &data)) return;
    // Turns image index 1 or 2 into 0 or 1.
    const int checked = State(tree, item) - 1;
    const int level = static_cast<int>(data & 3);
    const int mode = RunMode - 'd';
    if (level == 1 && (mode == 2 || mode == 3)) {
        for (HTREEITEM l = Child(tree, item); l; l = Sibling(tree, l)) {
            SetTreeItemCheck(tree, l, checked);
            for (HTREEITEM p = Child(tree, l); p; p = Sibling(tree, p)) SetTreeItemCheck(tree, p, checked);
        }
    } else if (level == 2) {
        for (HTREEITEM p = Child(tree, item); p; p = Sibling(tree, p)) SetTreeItemCheck(tree, p, checked);
    } else if (level == 3) {
        HTREEITEM log = Next(tree, item, TVGN_PARENT);
        // A log stays checked as long as one of its parameters is, so clearing one of two leaves
        // it checked.
        const int any = AnyChildChecked(tree, log);
        for (HTREEITEM up = log; up; up = Next(tree, up, TVGN_PARENT)) SetTreeItemCheck(tree, up, any);
    }
}

HTREEITEM TreeHitTest(HWND tree, int x, int y) {
    RECT r{};
    GetWindowRect(tree, &r);
    TVHITTESTINFO hit{};
    // x and y are screen coordinates, while the hit test wants them relative to the control.
    hit.pt = POINT{x - r.left, y - r.top};
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A point in the indentation left of an item counts as its parent, which is null for a unit.
    if (item && (hit.flags & TVHT_ONITEMINDENT)) return Next(tree, item, TVGN_PARENT);
    return item;
}

void CheckSecondGenEntries(HWND tree);

// The reverse of collecting: checks the items that match the entries of g_CurveSelection, and
// loads logs only for units an entry belongs to.
void CheckListEntriesInTree(HWND tree) {
    if (GetTableKind(g_DbSelect) != 0) {
        CheckSecondGenEntries(tree);
        return;
    }
    // Drawing is off while items are collapsed, filled and checked; every path from here must
    // reach the matching TRUE at the end, or the tree stays frozen.
    SendMessage(tree, WM_SETREDRAW, FALSE, 0);
    UncheckAllTreeItems(tree);
    const std::string pc = PcAddress();
    for (HTREEITEM u = Next(tree, nullptr, TVGN_ROOT); u; u = Sibling(tree, u)) {
        // Collapsing comes before the matching, because TVM_ENSUREVISIBLE below opens the parents
        // of each match again.
        SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(u));
        std::string ut;
        uint32_t ud = 0;
        Item(tree, u, &ut, &ud);
        const bool pcUnit = (ud & 0x80) != 0;
        bool belongs = false;
        for (const CurveSelection& s : g_CurveSelection) {
            // An empty address marks an unused entry.
            if (!s.szZRASysAdr[0]) continue;
            // For a PC unit the text holds the INI address and would not equal the stored 255:255,
            // so the prefix decides.
            belongs = belongs || (pcUnit ? std::strncmp(s.szZRASysAdr, "255", 3) == 0
                                         : std::strncmp(s.szZRASysAdr, ut.c_str(), 7) == 0);
        }
        if (!belongs) continue;
        if (!Child(tree, u)) FillLogsOfUnit(tree, u);
        for (HTREEITEM l = Child(tree, u); l; l = Sibling(tree, l)) {
            SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(l));
            std::string lt;
            uint32_t ld = 0;
            Item(tree, l, &lt, &ld);
            for (HTREEITEM p = Child(tree, l); p; p = Sibling(tree, p)) {
                std::string pt;
                uint32_t pd = 0;
                Item(tree, p, &pt, &pd);
                const std::string address = ((ld >> 8) & 0xFF) >= 2 ? ut.substr(0, 7) : std::string("255:255");
                for (const CurveSelection& s : g_CurveSelection) {
                    if (!s.szZRASysAdr[0]) continue;
                    // Each part is cut from the texts and data exactly as CollectCheckedParameters
                    // does it; a change to one needs the same change here.
                    const bool match = address == Field(s.szZRASysAdr, 8) && pt.size() > 4 &&
                                       pt.substr(4, 7) == Field(s.szZRCSysAdr, 8) &&
                                       s.wLogNo == LogNoFromItemText(lt.c_str()) && s.byLogType == ((ld >> 8) & 0xFF) &&
                                       s.iBlockType == static_cast<int16_t>(pd >> 24) &&
                                       s.iBlockNo == static_cast<int16_t>((pd >> 16) & 0xFF) &&
                                       s.iParNo == static_cast<int16_t>((pd >> 8) & 0xFF);
                    if (!match) continue;
                    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(p));
                    SetTreeItemCheck(tree, p, 1);
                    SetTreeItemCheck(tree, l, 1);
                }
            }
        }
    }
    SendMessage(tree, WM_SETREDRAW, TRUE, 0);
}

namespace {

std::string UnitText(uint32_t v) {
    char text[32];
    // The address holds fields of 6, 8, 8 and 10 bits: 67636228 becomes 01.002.003:0004.
    std::snprintf(text, sizeof text, "%02u.%03u.%03u:%04u", v >> 26, (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF);
    return text;
}

// The inverse of UnitText. Scanning stops after the fourth number, so the site name behind it does
// no harm; text without four numbers gives 0.
uint32_t UnitOfText(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u:%u", &a, &b, &c, &d) != 4) return 0;
    return (a << 26) | (b << 18) | (c << 10) | d;
}

const char* SecondTable() { return LogTableList[LogTableCount > 1 ? 1 : 0]; }

// The text of a second-generation log item; empty for the case the rules leave without one.
std::string LogText(const ZR2LOG& h) {
    char text[160];
    // Type 0 gets the tilde here, whereas the first generation marks type 3. TypeOfTexts reads
    // this first character back.
    const char mark = h.byLogType > 0 ? ' ' : '~';
    const std::string group = NarrowText(h.u_LogStmDat.szLogGrpName, 32);
    unsigned a = 0, b = 0;
    // 11264 is 11 * 1024, so numbers from 11265 split into 11 and up plus a remainder: 11269 shows
    // as 11:005.
    if (h.wLogDid >= 11265) {
        a = h.wLogDid / 1024;
        b = h.wLogDid % 1024;
    } else if (h.wSMDid > 11264) {
        a = h.wLogDid / 1024;
        b = h.wLogDid % 1024;
    } else if (h.wSMDid < 1000) {
        // Here the first part is wSMDid itself: 5 with a wLogDid of 2051 shows as 5:003.
        a = h.wSMDid;
        b = h.wLogDid % 1024;
    } else {
        return std::string();
    }
    std::snprintf(text, sizeof text, "%c %.1u:%03u %s  %c%03u%c", mark, a, b, group.c_str(), '{', h.wLogGrp, '}');
    return text;
}

// The probes of a system manager's log: the log group devices (16) by their
// group; the unit's own device rows (not 16) whatever their group.
void FillManagerProbes(HWND tree, HTREEITEM parent, uint32_t v, const ZR2LOG& h) {
    const bool groupDevice = h.wLogDid == 16;
    const std::string ptail = "where uVirAddr = " + std::to_string(v) + " AND byRecType = 1" +
                              (groupDevice ? " AND wLogGrp = " + std::to_string(h.wLogGrp) + " AND wLogDid = 16"
                                           : std::string(" AND wLogDid != 16")) +
                              " AND lStartTime = 0 ORDER BY wLogProbe ASC";
    ZR2LOG line{};
    bool ok = ReadWhere(SecondTable(), nullptr, 0, &line, sizeof line, DbOpGetGreaterOrEqual, ptail) == 0;
    // The group ends the loop only for device 16; rows of the other devices may change group from
    // one to the next.
    for (; ok && line.uVirAddr == v && (!groupDevice || line.wLogGrp == h.wLogGrp);
         ok = DbGetC(SecondTable(), 0, nullptr, 0, &line, sizeof line, DbOpGetNext, 0) == 0) {
        if (line.byRecType != 1 || line.lStartTime != 0 || line.lDelTime == 0) continue;
        if (groupDevice != (line.wLogDid == 16)) continue;
        char ptext[160];
        // The mark and a blank come before the number, so ProbeOfText starts at character 2 for
        // these texts.
        std::snprintf(ptext, sizeof ptext, "%c %02d, %s, %s", line.byLogType > 0 ? ' ' : '~', line.wLogProbe,
                      NarrowText(line.u_ParStmDat.szParText, 32).c_str(),
                      NarrowText(line.u_ParStmDat.szParDefText, 32).c_str());
        // The data holds just the level; number and type are recovered from the text.
        InsertTreeItem(tree, &parent, ptext, 3);
        ZRTrace("B:%s\n", ptext);
    }
}

// The logs of a system manager: one per log group and device.
void FillLogsOfManager(HWND tree, HTREEITEM unit, uint32_t v) {
    const std::string tail = "where uVirAddr = " + std::to_string(v) +
                             " AND byRecType = 0 AND lStartTime = 0 ORDER BY wLogGrp ASC, wLogDid ASC";
    ZR2LOG h{};
    // The heads are gathered first, so this read is finished before FillManagerProbes starts its
    // own reads on the same table.
    std::vector<ZR2LOG> heads;
    bool ok = ReadWhere(SecondTable(), nullptr, 0, &h, sizeof h, DbOpGetGreaterOrEqual, tail) == 0;
    for (; ok && h.uVirAddr == v; ok = DbGetC(SecondTable(), 0, nullptr, 0, &h, sizeof h, DbOpGetNext, 0) == 0) {
        if (h.byRecType != 0) continue;
        // The order by group and device puts duplicates next to each other, so comparing with the
        // last one kept is enough.
        if (!heads.empty() && heads.back().wLogGrp == h.wLogGrp && heads.back().wLogDid == h.wLogDid) continue;
        heads.push_back(h);
    }
    for (const ZR2LOG& head : heads) {
        char text[160];
        std::snprintf(text, sizeof text, "%02u.%03u.%03u:%03u %s  %c%03u%c", v >> 26, (v >> 18) & 0xFF, (v >> 10) & 0xFF,
                      head.wLogGrp, NarrowText(head.u_LogStmDat.szLogGrpName, 32).c_str(), '{', head.wLogGrp, '}');
        HTREEITEM parent = unit;
        InsertTreeItem(tree, &parent, text, 2);
        FillManagerProbes(tree, parent, v, head);
    }
}

void FillLogsOfSecondGenUnit(HWND tree, HTREEITEM unit) {
    std::string text;
    uint32_t data = 0;
    if (!Item(tree, unit, &text, &data)) return;
    const uint32_t v = UnitOfText(text);
    // Selection 2 stands for system managers, whose logs are split by group and device and whose
    // type mark sits on the probe.
    if (g_DbSelect == 2) {
        FillLogsOfManager(tree, unit, v);
        return;
    }
    unsigned from = 0;
    for (;;) {
        ZR2LOG h{};
        const std::string tail = "where uVirAddr = " + std::to_string(v) + " AND byRecType = 0 AND wLogGrp >= " +
                                 std::to_string(from) + " AND lStartTime = 0 ORDER BY wLogGrp ASC";
        if (ReadWhere(SecondTable(), nullptr, 0, &h, sizeof h, DbOpGetGreaterOrEqual, tail) != 0 || h.uVirAddr != v) return;
        HTREEITEM parent = unit;
        InsertTreeItem(tree, &parent, LogText(h).c_str(), 2);
        ZR2LOG line{};
        const std::string ptail = "where uVirAddr = " + std::to_string(v) + " AND byRecType = 1 AND wLogGrp = " +
                                  std::to_string(h.wLogGrp) + " AND lStartTime = 0 ORDER BY wLogProbe ASC";
        bool ok = ReadWhere(SecondTable(), nullptr, 0, &line, sizeof line, DbOpGetGreaterOrEqual, ptail) == 0;
        for (; ok && line.wLogGrp == h.wLogGrp && line.uVirAddr == v;
             ok = DbGetC(SecondTable(), 0, nullptr, 0, &line, sizeof line, DbOpGetNext, 0) == 0) {
            if (line.byRecType != 1 || line.lStartTime != 0 || line.lDelTime == 0) continue;
            char ptext[160];
            std::snprintf(ptext, sizeof ptext, "%02d, %s, %s", line.wLogProbe,
                          NarrowText(line.u_ParStmDat.szParText, 32).c_str(),
                          NarrowText(line.u_ParStmDat.szParDefText, 32).c_str());
            InsertTreeItem(tree, &parent, ptext, 3);
            ZRTrace("B:%s\n", ptext);
        }
        // Moves past this group, so several heads of one group give one log and the loop makes
        // progress.
        from = h.wLogGrp + 1u;
    }
}

}  // namespace

void FillSecondGenLogTree(HWND dialog, HTREEITEM item, int levels) {
    HWND tree = GetDlgItem(dialog, IDC_LOGTREE);
    if (levels & 1) {
        DbOpenC("ZR2LOGDF", -2);
        const bool readBack = ReadBack(SecondTable());
        const int usType = g_DbSelect == 2 ? 37 : 35;
        ZR2LOGDF def{};
        ZR2LOG row{};
        const char* table = readBack ? SecondTable() : "ZR2LOGDF";
        const std::string tail = readBack ? "where uVirAddr > 0 AND byRecType = 0 ORDER BY uVirAddr ASC"
                                          : "where u_StmDat_iUSType = " + std::to_string(usType) + " ORDER BY uVirAddr ASC";
        // One loop serves both record types through a common pointer and length; the address must
        // then be taken from the record that was really read.
        void* rec = readBack ? static_cast<void*>(&row) : static_cast<void*>(&def);
        const short len = readBack ? static_cast<short>(sizeof row) : static_cast<short>(sizeof def);
        // Rows come sorted by address, so the previous one is enough to find repeats. Starting at
        // 0 also leaves out an address of 0.
        uint32_t last = 0;
        bool ok = ReadWhere(table, nullptr, 0, rec, len, DbOpGetGreaterOrEqual, tail) == 0;
        for (; ok; ok = DbGetC(table, 0, nullptr, 0, rec, len, DbOpGetNext, 0) == 0) {
            const uint32_t v = readBack ? row.uVirAddr : def.uVirAddr;
            // A unit of several logs is listed once.
            if (v == last) continue;
            last = v;
            // Cleared for each unit, so the site name of the previous one cannot carry over.
            ZR2LOG head{};
            const std::string htail = "where uVirAddr " + std::string(readBack ? ">= " : "= ") + std::to_string(v) +
                                      " AND byRecType = 0 AND lStartTime = 0";
            ReadWhere("ZR2LOG", nullptr, 0, &head, sizeof head, DbOpGetEqual, htail);
            // The address must stay in front, since UnitOfText parses it from the start of the
            // item text.
            const std::string text = UnitText(v) + ", " + NarrowText(head.u_LogStmDat.szSiteName, 32);
            HTREEITEM parent = nullptr;
            InsertTreeItem(tree, &parent, text.c_str(), 1);
        }
    }
    if ((levels & 6) && item && !Child(tree, item)) FillLogsOfSecondGenUnit(tree, item);
}

// A system manager's log named by one of the controller words "SC617",
// "CS617" or "SC717": the word, else empty.
std::string GroupWord(const std::string& logText) {
    std::string upper = logText;
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // such as accented letters.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* w : {"SC617", "CS617", "SC717"})
        if (upper.find(w) != std::string::npos) return w;
    return std::string();
}

// The probe's row of a system manager: of its own devices (not 16, the
// latest first), or of the group's device 16.
bool ManagerProbeRow(uint32_t v, int probe, int group, bool ownDevice, ZR2LOG& row) {
    // For the unit's own devices the group takes no part in the search, so callers pass 0 and read
    // the group from the row found.
    const std::string tail =
        ownDevice ? "where uVirAddr = " + std::to_string(v) + " AND wLogProbe = " + std::to_string(probe) +
                        " AND wLogDid != 16 ORDER BY lDelTime DESC"
                  : "where uVirAddr = " + std::to_string(v) + " AND wLogProbe = " + std::to_string(probe) +
                        " AND wLogGrp = " + std::to_string(group) + " AND wLogDid = 16";
    return ReadWhere(SecondTable(), nullptr, 0, &row, sizeof row, DbOpGetEqual, tail) == 0;
}

// The probe number of a parameter text: after the mark for a system manager.
int ProbeOfText(const std::string& text) { return std::atoi(text.c_str() + (g_DbSelect == 2 && text.size() > 2 ? 2 : 0)); }
// Only the tilde gives 0; any other text, even an empty one, gives 1.
uint8_t TypeOfTexts(const std::string& logText, const std::string& parText) {
    const std::string& marked = g_DbSelect == 2 ? parText : logText;
    return !marked.empty() && marked[0] == '~' ? 0 : 1;
}

// The group of a system manager's log item: its controller word's row, else the number in braces.
int ManagerGroupOf(uint32_t v, const std::string& logText, int probe) {
    ZR2LOG row{};
    // A controller word without a matching row falls through to the number in braces, the same
    // result CollectCheckedSecondGen arrives at.
    if (!GroupWord(logText).empty() && ManagerProbeRow(v, probe, 0, true, row)) return row.wLogGrp;
    return LogNoFromItemText(logText.c_str());
}

// Second-generation counterpart of CollectCheckedParameters with the same flags and result. The
// items carry no keys in their data, so everything comes from the texts and, for a system manager,
// from a probe row.
uint32_t CollectCheckedSecondGen(HWND tree, int flags) {
    if (!(flags & 2)) ClearCurveSelection();
    int n = 0;
    uint32_t r = Walk(tree, flags, [&](HTREEITEM unit, HTREEITEM log, HTREEITEM p) {
        if (n >= MAX_CURVES) return false;
        std::string ut, lt, pt;
        Item(tree, unit, &ut, nullptr);
        Item(tree, log, &lt, nullptr);
        Item(tree, p, &pt, nullptr);
        CurveSelection& s = g_CurveSelection[n++];
        s.v2.uVirAddr = UnitOfText(ut);
        s.byLogType = TypeOfTexts(lt, pt);
        // For a system manager's log with a controller word this is provisional: the group of the
        // row found below replaces it.
        s.wLogNo = static_cast<uint16_t>(LogNoFromItemText(lt.c_str()));
        s.iParNo = static_cast<int16_t>(ProbeOfText(pt));
        if (g_DbSelect == 2) {
            const std::string word = GroupWord(lt);
            ZR2LOG row{};
            if (!word.empty()) {
                std::snprintf(s.szText50, sizeof s.szText50, "%s", word.c_str());
                if (ManagerProbeRow(s.v2.uVirAddr, s.iParNo, 0, true, row)) {
                    s.wLogNo = row.wLogGrp;
                    s.v2.wLogDid = row.wLogDid;
                    s.iBlockType = static_cast<int16_t>(row.wCid);
                    s.iBlockNo = static_cast<int16_t>(row.wVid);
                }
            } else {
                // Logs without a controller word are taken as the group's device 16, and the
                // number in braces is the group to search in.
                s.v2.wLogDid = 16;
                if (ManagerProbeRow(s.v2.uVirAddr, s.iParNo, s.wLogNo, false, row)) {
                    s.iBlockType = static_cast<int16_t>(row.wCid);
                    s.iBlockNo = static_cast<int16_t>(row.wVid);
                }
            }
        }
        return true;
    });
    return (r & 0xFFFF0000u) | static_cast<uint32_t>(n);
}

// The second generation's entries: unit address, log type mark, group and probe.
void CheckSecondGenEntries(HWND tree) {
    SendMessage(tree, WM_SETREDRAW, FALSE, 0);
    UncheckAllTreeItems(tree);
    for (HTREEITEM u = Next(tree, nullptr, TVGN_ROOT); u; u = Sibling(tree, u)) {
        SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(u));
        std::string ut;
        Item(tree, u, &ut, nullptr);
        const uint32_t v = UnitOfText(ut);
        bool belongs = false;
        // UnitOfText gives 0 for text it cannot read, so entries with address 0 must not count as
        // a match.
        for (const CurveSelection& s : g_CurveSelection) belongs = belongs || (s.v2.uVirAddr && s.v2.uVirAddr == v);
        if (!belongs) continue;
        if (!Child(tree, u)) FillLogsOfSecondGenUnit(tree, u);
        for (HTREEITEM l = Child(tree, u); l; l = Sibling(tree, l)) {
            SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(l));
            std::string lt;
            Item(tree, l, &lt, nullptr);
            for (HTREEITEM p = Child(tree, l); p; p = Sibling(tree, p)) {
                std::string pt;
                Item(tree, p, &pt, nullptr);
                const int probe = ProbeOfText(pt);
                // For a system manager the group may come from the probe's row, so it is worked
                // out per probe and in the same way as when collecting; otherwise saved entries
                // would not be found again.
                const int group = g_DbSelect == 2 ? ManagerGroupOf(v, lt, probe) : LogNoFromItemText(lt.c_str());
                for (const CurveSelection& s : g_CurveSelection) {
                    if (s.v2.uVirAddr != v || s.byLogType != TypeOfTexts(lt, pt) || s.wLogNo != group ||
                        s.iParNo != probe)
                        continue;
                    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(p));
                    SetTreeItemCheck(tree, p, 1);
                    SetTreeItemCheck(tree, l, 1);
                }
            }
        }
    }
    SendMessage(tree, WM_SETREDRAW, TRUE, 0);
}
