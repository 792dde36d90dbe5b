/*
 * Collects what the printed log needs: a title line, up to 13 parameter rows with their column
 * texts, and scaled printer fonts. The focus id picks the source, either the curves of the log
 * tree in g_CurveSelection or the user list selected in the dialog. g_DbSelect then picks the row
 * layout and the way of reading: ZRLOG or ZR2LOG by key, or ZR2LOG through a where clause when it
 * is 2. For the tree, ReadPrintColumns calls GetLogTitle first, because the key and head row left
 * by that call are the base of the columns. For a list, reading the list record also changes
 * g_DbSelect, so it must come before any test of that choice.
 */
#include "PrintColumns.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "CurveData.h"
#include "LogLoader.h"
#include "LogTree.h"
#include "Settings.h"
#include "UserLists.h"
#include "ZR2LOG.h"
#include "ZR32.h"
#include "ZRLIST.h"
#include "ZRLOG.h"

namespace {

// Callers must supply room for 13 rows of 440 bytes (5720 bytes, all cleared on entry) and for 13
// details.
constexpr int kColumns = 13;

// The text stands at an odd address inside a packed row: read bytewise.
std::string Narrow(const char16_t* w, size_t n) {
    std::string s;
    char16_t c;
    // Stops at the first zero or after n characters, so a field filled to its end needs no
    // terminator. A unit below 256 keeps its value as one byte (0x00E9 gives 0xE9); a higher one
    // such as 0x20AC becomes '?'.
    for (size_t i = 0; i < n && (std::memcpy(&c, w + i, sizeof c), c); ++i) s += static_cast<char>(c < 256 ? c : '?');
    return s;
}
// Gives exactly `width` characters, cut or filled with blanks on the right: a 4-letter name at
// width 16 gets 12 blanks. The buffer limits the width to 63.
std::string Padded(const std::string& s, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-*.*s", width, width, s.c_str());
    return buf;
}
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    // Clearing first and copying at most N - 1 bytes keeps the field terminated: 20 characters put
    // into a 17-byte field leave 16 and a zero.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Kind 0 means ZRLOG rows, other kinds ZR2LOG rows. It is asked anew at each use because
// ReadSelectedList can change g_DbSelect.
bool FirstGeneration() { return GetTableKind(g_DbSelect) == 0; }
// An index past the end of the table list falls back to the first table.
const char* Table(int choice) { return LogTableList[choice < LogTableCount ? choice : 0]; }

// The attribute lets the compiler check the arguments against the format; it needs a declaration
// of its own, apart from the definition.
std::string Tail(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Tail(const char* format, ...) {
    char buf[256];
    va_list a;
    va_start(a, format);
    std::vsnprintf(buf, sizeof buf, format, a);
    va_end(a);
    return buf;
}

// The unit's head row of a system-manager log: its group's row for the
// log group devices (16), else the unit's own.
bool ManagerHead(uint32_t unit, uint16_t group, bool deviceOfGroups, ZR2LOG& head) {
    // Both forms ask for probe 0 and record type 0. The group number counts only in the first
    // form; the second matches on the unit alone and excludes device id 16.
    const std::string tail =
        deviceOfGroups
            ? Tail("where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d AND byRecType=%d AND wLogDid = %d", unit,
                   group, 0, 0, 16)
            : Tail("where uVirAddr = %u AND wlogprobe = %d AND byRecType=%d AND wLogDid != %d", unit, 0, 0, 16);
    return ReadWhere(Table(1), nullptr, 0, &head, sizeof head, DbOpGetEqual, tail) == 0;
}

// The list boxes have consecutive ids from 101, so index 2 is control 103.
HWND SelectedList(HWND dialog) { return GetDlgItem(dialog, 101 + g_UserListBoxIndex); }

// The selected user list (its database choice made current); false without one.
bool ReadSelectedList(HWND dialog, ZRLIST& list) {
    HWND box = SelectedList(dialog);
    const LRESULT at = SendMessage(box, LB_GETCURSEL, 0, 0);
    if (at < 0) return false;
    char line[256] = {};
    SendMessage(box, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line));
    const size_t len = std::strlen(line);
    // The character at position 52 of the line is the database choice as a raw byte value, not as
    // a digit. A line of 52 characters or fewer means choice 0. It must be set before the callers
    // look at g_DbSelect.
    SetDbSelect(len > 52 ? static_cast<uint8_t>(line[52]) : 0);
    ZRLIST_KEY key = UserListKeyOfLine(line);
    list = ZRLIST{};
    return DbGetC("ZRLIST", 0, &key, sizeof key, &list, sizeof list, DbOpGetEqual, 0) == 0;
}

// The names come from the head row, the address and the texts from the parameter row, so both must
// be read before.
void FillDetail(PrintColumnDetail& d, const ZR2LOG& head, const ZR2LOG& row) {
    d = PrintColumnDetail{};
    // The unit address takes the first four bytes of the field; the other four stay zero.
    std::memcpy(d.address, &row.uVirAddr, sizeof row.uVirAddr);
    // For choice 2 the group name stands in for the device name. The 16 padded characters and the
    // zero fill the 17 bytes exactly, and an empty name becomes 16 blanks.
    Put(d.name, g_DbSelect == 2 ? Padded(Narrow(head.u_LogStmDat.szLogGrpName, sizeof head.u_LogStmDat.szLogGrpName / sizeof(char16_t)), 16)
                                : Padded(Narrow(head.u_LogStmDat.szDeviceName, sizeof head.u_LogStmDat.szDeviceName / sizeof(char16_t)), 16));
    Put(d.group, Narrow(head.u_LogStmDat.szLogGrpName, sizeof head.u_LogStmDat.szLogGrpName / sizeof(char16_t)));
    Put(d.parText, Padded(Narrow(row.u_ParStmDat.szParText, sizeof row.u_ParStmDat.szParText / sizeof(char16_t)), 31));
    Put(d.customText, Padded(Narrow(row.u_ParStmDat.szParDefText, sizeof row.u_ParStmDat.szParDefText / sizeof(char16_t)), 31));
}

}  // namespace

HFONT CreateScaledFont(HDC dc, int points, int weight, int pitchAndFamily, const char* face) {
    // A negative height asks for the character height without internal leading. 10 points at 600
    // dots per inch give MulDiv(10, 600, 72) = 83, so -83 is passed.
    HFONT f = CreateFont(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                         ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                         static_cast<BYTE>(pitchAndFamily), face);
    // The new font is now selected in the device context. The caller puts the returned font back
    // and deletes the one that this second SelectObject hands over, as PrepareCurvePrinter does.
    return static_cast<HFONT>(SelectObject(dc, f));
}

// What is left in the buffers depends on the path: a user list touches neither `key` nor `row`,
// and the tree with choice 2 fills only `row`.
bool GetLogTitle(HWND dialog, char* title, int titleSize, void* key, void* row, int focusId) {
    title[0] = 0;
    if (focusId != IDC_LOGTREE) {
        ZRLIST list{};
        if (!ReadSelectedList(dialog, list)) return false;
        // The lengths are bounded because a name of 16 or a title of 30 characters may fill its
        // field without a zero.
        const std::string name(list.szLogLstName, strnlen(list.szLogLstName, 16));
        const std::string text(list.szLogLstTitle, strnlen(list.szLogLstTitle, 30));
        // Choice 2 uses the list separator and ends with one too: with a semicolon, name A1 and
        // title Boiler give "A1;Boiler;". Other choices give "A1,Boiler".
        if (g_DbSelect == 2) {
            const char sep = GetListSeparator();
            std::snprintf(title, titleSize, "%s%c%s%c", name.c_str(), sep, text.c_str(), sep);
        } else {
            std::snprintf(title, titleSize, "%s,%s", name.c_str(), text.c_str());
        }
        return true;
    }
    // The first selected curve alone decides the title.
    const CurveSelection& s = g_CurveSelection[0];
    if (FirstGeneration()) {
        auto* k = static_cast<ZRLOG_KEY0*>(key);
        *k = ZRLOG_KEY0{};
        std::memcpy(k->szZRASysAdr, s.szZRASysAdr, 7);
        k->byLogType = s.byLogType;
        k->wLogNo = s.wLogNo;
        std::memcpy(k->szZRCSysAdr, s.szZRCSysAdr, 7);
        auto* r = static_cast<ZRLOG*>(row);
        // Block type, block number, parameter number and record type are still zero in the key, so
        // the exact read asks for the log's head row.
        if (DbGetC(Table(g_DbSelect), 0, k, sizeof *k, r, sizeof *r, DbOpGetEqual, 0) != 0) return false;
        std::snprintf(title, titleSize, "%.20s", r->u_LogStmDat.szLogName);
        return true;
    }
    auto* r = static_cast<ZR2LOG*>(row);
    if (g_DbSelect == 2) {
        // The log's names stand in its head row; the rows from the selected
        // probe on are parameter and data rows, whose name fields are empty.
        *r = ZR2LOG{};
        ZR2LOG named{};
        // A log number other than 0 asks for the group's head row, 0 for the unit's own.
        if (ManagerHead(s.v2.uVirAddr, s.wLogNo, s.wLogNo != 0, *r)) {
            named = *r;
        } else {
            *r = ZR2LOG{};
            // Without a head row the title comes from a row at or after the selected probe. `row`
            // stays zeroed, so the column names built from it later are blank.
            const std::string tail =
                Tail("where uVirAddr=%u AND wLogGrp =%d AND byRecType >= %d AND wLogProbe >=%d AND wLogDid = %d",
                     s.v2.uVirAddr, s.wLogNo, 0, s.iParNo, s.v2.wLogDid);
            if (ReadWhere(Table(1), nullptr, 0, &named, sizeof named, DbOpGetEqual, tail) != 0) return false;
        }
        const std::string name = Narrow(named.u_LogStmDat.szLogGrpName, sizeof named.u_LogStmDat.szLogGrpName / sizeof(char16_t));
        // An empty name gives an empty title instead of 31 blanks, and the call still succeeds.
        std::snprintf(title, titleSize, "%s", name.empty() ? "" : Padded(name, 31).c_str());
        return true;
    }
    auto* k = static_cast<ZR2LOG_KEY0*>(key);
    *k = ZR2LOG_KEY0{};
    k->uVirAddr = s.v2.uVirAddr;
    k->byLogType = s.byLogType;
    k->wLogGrp = s.wLogNo;
    // The log's head row (probe 0) holds its names; a parameter row holds its texts there.
    k->wLogProbe = 0;
    k->wLogDid = s.v2.wLogDid;
    if (DbGetC(Table(g_DbSelect), 0, k, sizeof *k, r, sizeof *r, DbOpGetGreaterOrEqual, 0) != 0) return false;
    std::snprintf(title, titleSize, "%s", Padded(Narrow(r->u_LogStmDat.szLogGrpName, sizeof r->u_LogStmDat.szLogGrpName / sizeof(char16_t)), 31).c_str());
    return true;
}

int ReadPrintColumns(HWND dialog, void* rows, PrintColumnDetail* details, int focusId) {
    auto* out = static_cast<unsigned char*>(rows);
    // Slots beyond the returned count stay zero. `details` is not cleared here; its entries are
    // set only for the columns that are filled.
    std::memset(out, 0, 440 * kColumns);
    int n = 0;
    auto slot = [&](int i) { return out + 440 * i; };
    char title[128];
    if (focusId == IDC_LOGTREE) {
        unsigned char key[32] = {}, head[440] = {};
        // The title itself is not used here. The call is made for the key and the head row, and 32
        // bytes hold either kind of key.
        if (!GetLogTitle(dialog, title, sizeof title, key, head, focusId)) return 0;
        for (int e = 0; e < kColumns && n < kColumns; ++e) {
            const CurveSelection& s = g_CurveSelection[e];
            // The first entry with neither a system address nor a unit address ends the selection.
            if (!s.szZRASysAdr[0] && !s.v2.uVirAddr) break;
            if (FirstGeneration()) {
                // Works on a copy, so that each column starts again from the head row's key.
                auto k = *reinterpret_cast<ZRLOG_KEY0*>(key);
                // The entry's own column: its block type too, so that the read lands on it.
                k.iBlockType = s.iBlockType;
                k.iBlockNo = s.iBlockNo;
                k.iParNo = s.iParNo;
                k.byRecType = 1;
                ZRLOG r{};
                if (DbGetC(Table(g_DbSelect), 0, &k, sizeof k, &r, sizeof r, DbOpGetGreaterOrEqual, 0) != 0) break;
                // A greater-or-equal read can land on the next log, so the row must still belong
                // to this one, be of record type 1 with start time 0, and have a nonzero lDelTime.
                // The first row that fails ends the columns, and those already found are kept.
                if (std::strncmp(r.szZRASysAdr, s.szZRASysAdr, 7) != 0 || r.byLogType != s.byLogType ||
                    r.wLogNo != s.wLogNo || r.lStartTime != 0 || r.lDelTime == 0 || r.byRecType != 1)
                    break;
                std::memcpy(slot(n), &r, sizeof r);
                PrintColumnDetail& d = details[n] = PrintColumnDetail{};
                std::memcpy(d.address, r.szZRCSysAdr, 8);
                Put(d.name, std::string(reinterpret_cast<ZRLOG*>(head)->u_LogStmDat.szZRCIdCode, 16).c_str());
                std::memcpy(d.parText, r.u_ParStmDat.szParText, 32);
                std::memcpy(d.customText, r.u_ParStmDat.szParDefText, 32);
            } else {
                ZR2LOG r{};
                bool found;
                if (g_DbSelect == 2) {
                    // GetLogTitle fills no key for this choice, so the conditions are built from
                    // the selection entry itself.
                    const std::string tail = Tail(
                        "where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d AND byRecType=%d AND wLogDid = %d "
                        "AND byLogType = %d AND lStartTime = 0",
                        s.v2.uVirAddr, s.wLogNo, s.iParNo, 1, s.v2.wLogDid, s.byLogType);
                    found = ReadWhere(Table(1), nullptr, 0, &r, sizeof r, DbOpGetEqual, tail) == 0;
                } else {
                    // Unit, log type, group and device id are kept from the head's key; only the
                    // probe and the record type move on to the parameter row.
                    auto k = *reinterpret_cast<ZR2LOG_KEY0*>(key);
                    k.wLogProbe = static_cast<uint16_t>(s.iParNo);
                    k.lStartTime = 0;
                    k.byRecType = 1;
                    found = DbGetC(Table(g_DbSelect), 0, &k, sizeof k, &r, sizeof r, DbOpGetGreaterOrEqual, 0) == 0;
                }
                if (!found || r.uVirAddr != s.v2.uVirAddr || r.byLogType != s.byLogType || r.wLogGrp != s.wLogNo ||
                    r.lStartTime != 0 || r.lDelTime == 0 || r.byRecType != 1)
                    break;
                std::memcpy(slot(n), &r, sizeof r);
                FillDetail(details[n], *reinterpret_cast<ZR2LOG*>(head), r);
            }
            ++n;
        }
        return n;
    }
    ZRLIST list{};
    if (!ReadSelectedList(dialog, list)) return 0;
    // A list that counts more than 13 entries is cut to the first 13.
    for (int e = 0; e < std::min<int>(list.byCnt, kColumns); ++e) {
        const ZRLIST_ENTRY& x = list.entries[e];
        if (FirstGeneration()) {
            ZRLOG_KEY0 k{};
            std::memcpy(k.szZRASysAdr, x.u_szZRASysAdr, 7);
            k.byLogType = x.byLogType;
            k.wLogNo = x.wLogNo;
            std::memcpy(k.szZRCSysAdr, x.szZRCSysAdr, 7);
            ZRLOG head{}, r{};
            // A missing head row does not drop the column; only the parameter row below decides
            // that.
            DbGetC(Table(g_DbSelect), 0, &k, sizeof k, &head, sizeof head, DbOpGetEqual, 0);
            k.iBlockType = x.iBlockType;
            k.iBlockNo = x.iBlockNo;
            k.iParNo = x.iParNo;
            k.byRecType = 1;
            // Unlike in the tree, an unusable entry is skipped and the next one takes its slot: if
            // the second of three entries fails, slots 0 and 1 hold the first and the third.
            if (DbGetC(Table(g_DbSelect), 0, &k, sizeof k, &r, sizeof r, DbOpGetEqual, 0) != 0 || r.lDelTime == 0) continue;
            std::memcpy(slot(n), &r, sizeof r);
            PrintColumnDetail& d = details[n] = PrintColumnDetail{};
            std::memcpy(d.address, r.szZRCSysAdr, 8);
            Put(d.name, std::string(head.u_LogStmDat.szZRCIdCode, strnlen(head.u_LogStmDat.szZRCIdCode, 16)));
            std::memcpy(d.parText, r.u_ParStmDat.szParText, 32);
            std::memcpy(d.customText, r.u_ParStmDat.szParDefText, 32);
        } else {
            ZR2LOG head{}, r{};
            bool found;
            if (g_DbSelect == 2) {
                // For this choice the entry's block type and block number are matched against wCid
                // and wVid.
                const std::string tail =
                    Tail("where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d AND wCid =%d AND wVid =%d",
                         x.u_uVirAddr, x.wLogNo, x.iParNo, x.iBlockType, x.iBlockNo);
                ZR2LOG entry{};
                found = ReadWhere(Table(1), nullptr, 0, &entry, sizeof entry, DbOpGetEqual, tail) == 0;
                // The entry must be read first, because its device id decides which form of head
                // row is looked up.
                if (found) ManagerHead(x.u_uVirAddr, x.wLogNo, entry.wLogDid == 16, head);
                r = entry;
                found = found && r.byRecType == 1 && r.lStartTime == 0;
            } else {
                ZR2LOG_KEY0 k{};
                k.uVirAddr = x.u_uVirAddr;
                k.byLogType = x.byLogType;
                k.wLogGrp = x.wLogNo;
                // A list entry carries no device id. The head row is therefore read first, and its
                // wLogDid completes the key for the exact read of the parameter row.
                DbGetC(Table(g_DbSelect), 0, &k, sizeof k, &head, sizeof head, DbOpGetGreaterOrEqual, 0);
                k.wLogProbe = static_cast<uint16_t>(x.iParNo);
                k.wLogDid = head.wLogDid;
                k.byRecType = 1;
                found = DbGetC(Table(g_DbSelect), 0, &k, sizeof k, &r, sizeof r, DbOpGetEqual, 0) == 0;
            }
            if (!found || r.lDelTime == 0) continue;
            std::memcpy(slot(n), &r, sizeof r);
            FillDetail(details[n], head, r);
        }
        ++n;
    }
    return n;
}
