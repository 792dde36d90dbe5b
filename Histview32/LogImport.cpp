/*
 * Reads a log export file back into database tables. ImportLogFile takes the file name from a
 * dialog, finds the file's kind, empties the tables for it and hands over to ImportFile, which
 * checks separator and checksum before it inserts a row. The file is then worked block by block: a
 * column line gives a parameter row, a head row where one is due, and a Column; Reader::Samples
 * turns the data lines into rows of up to 100 values. Messages are pumped along the way, so
 * g_PrintCancelled can change during an import and is tested between lines and blocks.
 */
#include "LogImport.h"
#include "LogLoader.h"
#include "LogExportFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "ExportFile.h"
#include "ExtLogSelection.h"
#include "Printing.h"
#include "Settings.h"
#include "ZR2LOG.h"
#include "ZR32.h"
#include "ZRLOG.h"
#include "zrplatform/paths.h"

void LinkHistviewResources();

namespace {

using zrlogfile::Field;
using zrlogfile::Fields;
using zrlogfile::IsTableHeader;
using zrlogfile::MissingValue;

constexpr int kMaxColumns = zrlogfile::kMaxColumns;
constexpr const char* kFirstGenTable = "ZRLOGXP";
constexpr const char* kSecondGenTable = "ZR2LOGXP";

bool g_running = false;
// Text id of the last refusal, needed because ImportFile returns true for a refused file too.
// ImportFile clears it at its start; the early returns of ImportLogFile for a wildcard or a bad
// name leave the older id standing.
int g_lastMessage = 0;

// Clears the whole array, then copies at most N - 1 bytes, so the field ends in a zero and keeps
// nothing of its former text.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}
// The field stands at an odd address inside a packed row: it is passed as a pointer with its length
// (binding the array itself by reference is an odd-address access) and written bytewise.
void PutWide(char16_t* field, size_t n, const std::string& text) {
    std::memset(field, 0, n * sizeof(char16_t));
    for (size_t i = 0; i + 1 < n && i < text.size(); ++i) {
        // The cast keeps a byte above 127 from being sign-extended: 0xE4 becomes 0x00E4, not
        // 0xFFE4.
        const char16_t c = static_cast<unsigned char>(text[i]);
        std::memcpy(field + i, &c, sizeof c);
    }
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Reads digits from position at up to the first other character, so callers can pick numbers out
// of fixed-position text without cutting it up. A position past the end, an empty string or a
// leading sign gives 0.
long Number(const std::string& s, size_t at = 0) {
    long v = 0;
    for (size_t i = at; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// Dispatches what is waiting and returns without blocking. Dialog handlers therefore run in the
// middle of the import loops, and g_PrintCancelled may have changed after any call.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

void Refuse(HWND dialog, int textId, int secondId, UINT icon) {
    g_lastMessage = textId;
    char text[512] = {}, second[256] = {}, caption[64] = {};
    LoadTextString(dialog, nullptr, textId, text, sizeof text);
    if (secondId) {
        LoadTextString(dialog, nullptr, secondId, second, sizeof second);
        // strncat takes the number of characters to append, not the buffer size, and adds the zero
        // itself; hence the free space less one.
        std::strncat(text, "\n", sizeof text - std::strlen(text) - 1);
        std::strncat(text, second, sizeof text - std::strlen(text) - 1);
    }
    LoadTextString(dialog, nullptr, 575, caption, sizeof caption);
    MessageBox(dialog, text, caption, MB_OK | icon);
}

// Reads year, month, day, hour, minute and second at the fixed positions 0, 5, 8, 11, 14 and 17;
// the characters between them are not checked. struct tm counts years from 1900 and months from 0,
// so month 03 is stored as 2.
int64_t LineTime(const std::string& line) {
    struct tm t {};
    t.tm_year = static_cast<int>(Number(line, 0)) - 1900;
    t.tm_mon = static_cast<int>(Number(line, 5)) - 1;
    t.tm_mday = static_cast<int>(Number(line, 8));
    t.tm_hour = static_cast<int>(Number(line, 11));
    t.tm_min = static_cast<int>(Number(line, 14));
    t.tm_sec = static_cast<int>(Number(line, 17));
    return SecondsSince1970(&t);
}

// ---- one column of a block ----

enum class Kind {
    First = zrlogfile::kFirstGeneration,
    Second = zrlogfile::kSecondGeneration,
    Manager = zrlogfile::kSystemManager
};

// Running state of one column through its block. The row in first or second starts as the
// parameter row and is reused for each data row, so its identifying fields carry over. next is the
// time the next value is due, rowStart the time of the first value in the open row, and count the
// values in that row.
struct Column {
    int64_t interval = 0;
    int64_t next = 0;
    int64_t previousSlot = 0;  // kind 21
    bool started = false;
    int logType = 0;
    ZRLOG first{};   // kind 21: the data row being filled
    ZR2LOG second{};  // kinds 23 and 25
    unsigned count = 0;
    int64_t rowStart = 0;
};

struct Reader {
    HWND dialog;
    Kind kind;
    char sep;
    int dbSelect;  // 0, 1 or 2
    std::vector<Column> cols;

    float* Values(Column& c) { return kind == Kind::First ? c.first.u_LogDat.flDataTab : c.second.u_LogDat.flDataTab; }

    // Writes the open row, if it holds values and the interval is known, and empties it in either
    // case. Calling it with no open row is harmless, which lets Samples close rows freely.
    void Store(Column& c) {
        if (c.interval > 0 && c.count > 0) {
            if (kind == Kind::First) {
                ZRLOG& r = c.first;
                r.byRecType = 1;
                r.lStartTime = static_cast<int32_t>(c.rowStart);
                r.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(c.count);
                // The first-generation interval field takes 16 bits, so the long intervals go in
                // as minutes: 86400 s becomes 1440 and 2628000 s becomes 43800, where the seconds
                // would not fit.
                const bool minutes = c.logType == 3 || c.logType == 9;
                r.u_LogDat.wLogInterval = static_cast<uint16_t>(minutes ? c.interval / 60 : c.interval);
                DbInsertC(kFirstGenTable, 0, &r, sizeof r);
            } else {
                ZR2LOG& r = c.second;
                r.byRecType = 1;
                r.lStartTime = static_cast<int32_t>(c.rowStart);
                r.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(c.count);
                // The whole interval: a daily log keeps its 86 400 s.
                const bool minutes = dbSelect != 2 && c.logType == 0;
                r.u_LogDat.wLogInterval = static_cast<int32_t>(minutes ? c.interval / 60 : c.interval);
                // The time its values reach, as in every second-generation data row: the
                // loader and the exporter read no value of a row that ends at time 1.
                r.lDelTime = static_cast<int32_t>(c.rowStart + int64_t(c.count - 1) * c.interval);
                DbInsertC(kSecondGenTable, 0, &r, sizeof r);
            }
        }
        c.count = 0;
    }

    // Opens a row at slot when none is open and stores it once it holds 100 values. The next call
    // then starts a new row at its own slot, so 250 values in sequence give two full rows and one
    // of 50, which the caller has to store.
    void Append(Column& c, float v, int64_t slot) {
        if (c.count == 0) {
            c.rowStart = slot;
            std::memset(Values(c), 0, 100 * sizeof(float));
        }
        std::memcpy(Values(c) + c.count++, &v, sizeof v);  // the samples stand unaligned in the packed row
        if (c.count == 100) Store(c);
    }

    // The interval estimate over the block's data lines.
    void Estimate(const std::vector<std::string>& data) {
        bool scan = true;
        for (auto& c : cols) {
            if (kind == Kind::First) {
                // Defaults that the scan below can only lower: a day, a twelfth of a 365-day year,
                // or four hours.
                c.interval = c.logType == 3 ? 86400 : c.logType == 9 ? 2628000 : 14400;
                c.first.u_LogDat.fFoodSafety = (c.logType == 3 || c.logType == 9) ? 1 : 0;
                // One column of type 9 switches the scan off for the whole block; the other
                // columns then keep their defaults too.
                if (c.logType == 9) scan = false;
            } else {
                c.interval = c.logType == 0 ? 86400 : c.logType == 1 ? 14400 : 0;
                c.second.u_LogDat.fFoodSafety = c.logType == 0 ? 1 : 0;
            }
        }
        if (!scan) return;
        std::vector<int64_t> previous(cols.size(), 0);
        std::vector<bool> seen(cols.size(), false);
        for (const auto& line : data) {
            Pump();
            const int64_t t = LineTime(line);
            const auto f = Fields(line, 0, sep);
            for (size_t j = 0; j < cols.size(); ++j) {
                if (Field(f, j + 1).empty()) continue;
                seen[j] = true;
                if (t != previous[j]) {
                    // previous starts at 0, so the first difference is the whole time since 1970
                    // and lowers no default. After that the smallest step between non-empty
                    // samples wins: with a default of 14400 and samples 0, 900 and 3600 s after
                    // the first, the steps 900 and 2700 leave 900.
                    const int64_t d = t - previous[j];
                    // A log of no default interval takes its first step as the interval.
                    if (d < cols[j].interval || (cols[j].interval == 0 && previous[j] != 0)) cols[j].interval = d;
                }
                previous[j] = t;
            }
        }
        // A log of no default interval with one sample keeps it at the hourly default of its kind.
        for (size_t j = 0; j < cols.size(); ++j)
            if (cols[j].interval <= 0 && seen[j]) cols[j].interval = 14400;
    }

    // The data lines of a block; false when the import of the file must end.
    bool Samples(const std::string& header, const std::vector<std::string>& data) {
        if (data.empty()) return true;
        if (kind == Kind::Second) {
            // Counts the separators after the first one, that is, past the time column. Only the
            // first data line is compared with the header; if it has fewer, the import of the file
            // ends here.
            const auto count = [&](const std::string& s) {
                const size_t first = s.find(sep);
                return first == std::string::npos ? 0 : std::count(s.begin() + first + 1, s.end(), sep);
            };
            if (count(data.front()) < count(header)) {
                Refuse(dialog, 20, 0, MB_ICONEXCLAMATION);
                return false;
            }
        }
        Estimate(data);
        for (const auto& line : data) {
            Pump();
            if (g_PrintCancelled) break;
            const int64_t t = LineTime(line);
            const auto f = Fields(line, 0, sep);
            for (size_t j = 0; j < cols.size(); ++j) {
                Column& c = cols[j];
                // Type 9 columns have no fixed grid: each line counts, at its own time, and no
                // gaps are filled.
                const bool noSlots = kind == Kind::First && c.logType == 9;
                // The line is later than the value that was due; k is the number of whole
                // intervals missed. With an interval of 900, a value due at 1000 and a line at
                // 3000, k is 2.
                if (c.started && c.interval > 0 && !noSlots && t > c.next) {
                    const int64_t k = (t - c.next) / c.interval;
                    // A system manager's gap ends the row instead of being filled, and next stays
                    // on the old grid: in the same example it moves to 2800, not 3000.
                    if (kind == Kind::Manager) {
                        Store(c);
                        c.next += k * c.interval;
                    } else {
                        // The missed slots get the missing-value marker, here at 1000 and 1900,
                        // and the grid is then set anew to the line's own time.
                        for (int64_t i = 0; i < k; ++i) Append(c, MissingValue(), c.next + i * c.interval);
                        c.next = t;
                    }
                }
                const bool ended = j + 1 >= f.size();
                const std::string field = ended ? std::string() : f[j + 1];
                // A column starts at its first non-empty field, so leading blanks produce no
                // values, and the time of that line becomes the origin of its grid.
                if (c.count == 0 && !c.started && c.interval > 0 && !field.empty()) {
                    c.started = true;
                    c.next = t;
                }
                if (kind == Kind::First) {
                    // previousSlot holds next as it stood on the line before, so a regular step
                    // differs by exactly one interval. Any other jump means the grid was moved to
                    // a late line; the row, with its filled-in markers, is closed so that the next
                    // one starts at the new time. Equal values mean the previous line was too
                    // early and took no slot.
                    if (c.previousSlot && c.next && c.previousSlot != c.next && c.next - c.previousSlot != c.interval)
                        Store(c);
                    c.previousSlot = c.next;
                }
                bool take = noSlots;
                int64_t slot = noSlots ? t : c.next;
                // A line earlier than the due time is dropped for this column. Otherwise the value
                // is booked at the due time, which for a system manager may lie up to one interval
                // before the line's own time.
                if (!noSlots && t >= c.next) {
                    take = true;
                    slot = c.next;
                    c.next += c.interval;
                }
                if (!take || !c.started) continue;
                if (field.empty()) {
                    // An empty field is kept as a marker inside an open row but does not open one;
                    // next has moved on already, so the time stays right.
                    if (c.count > 0) Append(c, MissingValue(), slot);
                } else {
                    Append(c, zrlogfile::ParseValue(field, sep), slot);
                }
            }
        }
        // Rows still short of 100 values are written here, after a cancelled loop as well.
        for (auto& c : cols) Store(c);
        return true;
    }
};

// ---- column lines ----

void FirstGenColumn(Reader& r, const std::vector<std::string>& f, ZRLOG& head) {
    // The column's parameter row is built in c.first and travels on in r.cols, while the head row
    // belongs to the caller and is reused for the block's next column line.
    Column c;
    ZRLOG& p = c.first;
    Put(head.u_LogStmDat.szLogName, TrimRight(Field(f, 0)));
    const std::string zra = Field(f, 1), zrc = Field(f, 2);
    Put(head.szZRASysAdr, zra);
    Put(p.szZRASysAdr, zra);
    Put(head.szZRCSysAdr, zrc);
    Put(p.szZRCSysAdr, zrc);
    Put(head.u_LogStmDat.szZRAIdCode, TrimRight(Field(f, 3)).substr(0, 16));
    Put(head.u_LogStmDat.szZRCIdCode, TrimRight(Field(f, 4)).substr(0, 16));
    Put(p.u_ParStmDat.szParText, TrimRight(Field(f, 5)).substr(0, 31));
    Put(p.u_ParStmDat.szParDefText, TrimRight(Field(f, 6)).substr(0, 31));
    p.wLogNo = static_cast<uint16_t>(Number(Field(f, 7)));
    p.byLogType = static_cast<uint8_t>(Number(Field(f, 8)));
    p.iBlockType = static_cast<int16_t>(Number(Field(f, 9)));
    p.iBlockNo = static_cast<int16_t>(Number(Field(f, 10)));
    p.iParNo = static_cast<int16_t>(Number(Field(f, 11)));
    p.u_ParStmDat.byParType = static_cast<uint8_t>(Number(Field(f, 12)));
    if (zra == "N/A:N/A") p.byLogType = 255;
    // Without a log number, the parameter number holds both, ten parameters to a log: 23 gives log
    // 2, parameter 3, and 20 gives log 1, parameter 10. The subtraction of 1 keeps multiples of
    // ten in the lower log.
    if (p.wLogNo == 0) {
        p.wLogNo = static_cast<uint16_t>((p.iParNo - 1) / 10);
        p.iParNo = static_cast<int16_t>(p.iParNo - 10 * p.wLogNo);
        head.iParNo = p.iParNo;
    }
    head.byRecType = 0;
    head.wLogNo = p.wLogNo;
    head.byLogType = p.byLogType;
    head.lDelTime = 1;
    p.byRecType = 1;
    p.lDelTime = 1;
    DbInsertC(kFirstGenTable, 0, &head, sizeof head);
    DbInsertC(kFirstGenTable, 0, &p, sizeof p);
    c.logType = p.byLogType;
    // The data rows are copies of the parameter row.
    std::memset(&p.u_LogDat, 0, sizeof p.u_LogDat);
    r.cols.push_back(c);
}

// Packs four numbers at positions 0, 3, 7 and 11 into one word, shifted by 26, 18, 10 and 0 bits.
// The numbers 1, 2, 3 and 4 give 67108864 + 524288 + 3072 + 4 = 67636228.
uint32_t UnitAddress(const std::string& text) {
    return static_cast<uint32_t>(Number(text, 0)) << 26 | static_cast<uint32_t>(Number(text, 3)) << 18 |
           static_cast<uint32_t>(Number(text, 7)) << 10 | static_cast<uint32_t>(Number(text, 11));
}

// Remembers, across the column lines of one block, which head rows were written. It must start
// fresh for each block and is used for system manager files only.
struct ManagerBlock {
    bool first = true;
    uint16_t keptGroup = 0;
    bool deviceHeadDone = false;
    bool anyGroupHead = false;
    uint16_t lastGroup = 0;
};

void SecondGenColumn(Reader& r, const std::vector<std::string>& f, bool twoAddress, ManagerBlock& mb) {
    // Fields are read in file order through i, so each i++ and each skipped field matters: one too
    // many or too few shifts all that follow.
    Column c;
    ZR2LOG head{};
    ZR2LOG& p = c.second;
    PutWide(head.u_LogStmDat.szLogGrpName, sizeof head.u_LogStmDat.szLogGrpName / sizeof(char16_t), TrimRight(Field(f, 0)));
    head.uVirAddr = p.uVirAddr = UnitAddress(Field(f, 1));
    size_t i = 2;
    if (r.kind == Kind::Manager) {
        ++i;  // the device address is not used
        // Once per block, the group number is looked up in the ZR2LOG table, in a head row of the
        // same unit address whose wLogDid is not 16. Without such a row it is 0.
        if (mb.first) {
            char tail[128];
            std::snprintf(tail, sizeof tail, "where uVirAddr = %u AND byRecType=%d AND wLogDid != %d", head.uVirAddr, 0,
                          16);
            ZR2LOG live{};
            mb.keptGroup =
                ReadWhere("ZR2LOG", nullptr, 0, &live, sizeof live, DbOpGetEqual, tail) == 0 ? live.wLogGrp : 0;
            mb.first = false;
        }
        PutWide(head.u_LogStmDat.szSiteName, sizeof head.u_LogStmDat.szSiteName / sizeof(char16_t), TrimRight(Field(f, i++)));
        PutWide(head.u_LogStmDat.szDeviceName, sizeof head.u_LogStmDat.szDeviceName / sizeof(char16_t), TrimRight(Field(f, i++)).substr(0, 16));
        PutWide(p.u_ParStmDat.szParText, sizeof p.u_ParStmDat.szParText / sizeof(char16_t), TrimRight(Field(f, i++)));
        PutWide(p.u_ParStmDat.szParDefText, sizeof p.u_ParStmDat.szParDefText / sizeof(char16_t), TrimRight(Field(f, i++)));
        p.wLogGrp = static_cast<uint16_t>(Number(Field(f, i++)));
        p.wLogDid = static_cast<uint16_t>(Number(Field(f, i++)) & 0xFF);
        p.wCid = static_cast<uint16_t>(Number(Field(f, i++)));
        p.wVid = static_cast<uint16_t>(Number(Field(f, i++)));
        p.wLogProbe = static_cast<uint16_t>(Number(Field(f, i++)));
        // The last field is the line's parameter type (0 on a system
        // manager's lines), not a log type: the rows are of the type the
        // collector gives a system manager's logs.
        ++i;
        p.byLogType = 1;
        head.wLogGrp = p.wLogGrp;
        head.wLogDid = p.wLogDid;
        head.wCid = p.wCid;
        head.wVid = p.wVid;
        head.wLogProbe = 0;
        head.byLogType = p.byLogType;
        head.byRecType = 0;
        head.lDelTime = 0;
        // Columns whose wLogDid is not 16 share one head row per block, under the group looked up
        // above. Columns with 16 get a head whenever the group differs from that of the last head
        // written: groups 3, 3, 5 give two.
        if (head.wLogDid != 16) {
            if (!mb.deviceHeadDone) {
                head.wLogGrp = mb.keptGroup;
                DbInsertC(kSecondGenTable, 0, &head, sizeof head);
                mb.deviceHeadDone = true;
                mb.anyGroupHead = true;
                mb.lastGroup = head.wLogGrp;
            }
        } else if (!mb.anyGroupHead || head.wLogGrp != mb.lastGroup) {
            DbInsertC(kSecondGenTable, 0, &head, sizeof head);
            mb.anyGroupHead = true;
            mb.lastGroup = head.wLogGrp;
        }
    } else {
        long device = 0;
        if (twoAddress) device = Number(Field(f, i++), 11);
        PutWide(head.u_LogStmDat.szSiteName, sizeof head.u_LogStmDat.szSiteName / sizeof(char16_t), TrimRight(Field(f, i++)));
        // Maps the device number to a wLogDid: 5 becomes 1029, 1001 becomes 11265, and numbers
        // from 11265 up are kept. At 0 the field stays 0. Only the lowest range also derives
        // wSMDid, from the low ten bits of the unit address.
        if (device > 0 && device < 1001) {
            head.wLogDid = static_cast<uint16_t>(device + 1024);
            head.wSMDid = static_cast<uint16_t>((head.uVirAddr & 1023) - 1000);
        } else if (device >= 1001 && device <= 11264) {
            head.wLogDid = static_cast<uint16_t>(device + 10264);
        } else if (device >= 11265) {
            head.wLogDid = static_cast<uint16_t>(device);
        }
        PutWide(head.u_LogStmDat.szDeviceName, sizeof head.u_LogStmDat.szDeviceName / sizeof(char16_t), TrimRight(Field(f, i++)).substr(0, 16));
        PutWide(p.u_ParStmDat.szParText, sizeof p.u_ParStmDat.szParText / sizeof(char16_t), TrimRight(Field(f, i++)));
        PutWide(p.u_ParStmDat.szParDefText, sizeof p.u_ParStmDat.szParDefText / sizeof(char16_t), TrimRight(Field(f, i++)));
        // The shorter line form has one more field at this place when the separator is a comma; it
        // is passed over.
        if (!twoAddress && r.sep == ',') ++i;
        p.wLogGrp = head.wLogGrp = static_cast<uint16_t>(Number(Field(f, i++)));
        p.byLogType = head.byLogType = static_cast<uint8_t>(Number(Field(f, i++)));
        if (twoAddress) {
            p.wCid = head.wCid = static_cast<uint16_t>(Number(Field(f, i++)));
            p.wVid = head.wVid = static_cast<uint16_t>(Number(Field(f, i++)));
            p.wLogDid = head.wLogDid;
        } else {
            p.wLogDid = head.wLogDid = static_cast<uint16_t>(Number(Field(f, i++)));
        }
        p.wLogProbe = static_cast<uint16_t>(Number(Field(f, i++)));
        p.wSMDid = head.wSMDid;
        head.byRecType = 0;
        DbInsertC(kSecondGenTable, 0, &head, sizeof head);
    }
    p.u_ParStmDat.byParType = r.kind == Kind::Manager ? 0 : static_cast<uint8_t>(Number(Field(f, i)));
    p.byRecType = 1;
    p.lDelTime = 1;
    DbInsertC(kSecondGenTable, 0, &p, sizeof p);
    c.logType = p.byLogType;
    std::memset(&p.u_LogDat, 0, sizeof p.u_LogDat);
    r.cols.push_back(c);
}

// ---- the file ----

char ListSeparator(bool mapped) {
    // System manager files use GetListSeparator; the other kinds use the Windows list separator,
    // of which only the first character counts, with a comma if it is empty.
    if (mapped) return GetListSeparator();
    char buf[3] = {};
    GetProfileString("intl", "sList", ",", buf, sizeof buf);
    return buf[0] ? buf[0] : ',';
}

// The result tells whether the import ran on uncancelled, not whether rows were stored: a wrong
// separator or checksum also returns true. Blocks imported before a stop stay in the tables.
bool ImportFile(HWND dialog, const char* path, Kind kind) {
    g_lastMessage = 0;
    zrlogfile::Reader file;
    switch (file.Open(path)) {
    case zrlogfile::Reader::kOpened: break;
    case zrlogfile::Reader::kCannotOpen: Refuse(dialog, 252, 0, MB_ICONEXCLAMATION); return !g_PrintCancelled;
    case zrlogfile::Reader::kNoMemory: Refuse(dialog, 271, 0, MB_ICONEXCLAMATION); return !g_PrintCancelled;
    }
    const size_t size = file.Size();
    const int dbSelect = kind == Kind::First ? 0 : kind == Kind::Second ? 1 : 2;
    char sep = ListSeparator(kind != Kind::First && dbSelect == 2);
    // With the ini switch on, the last five bytes of the file are consulted for the separator. The
    // size test keeps size - 5 from wrapping around on a shorter file.
    if (GetPrivateProfileInt("Histview", "AutoListSepDetect", 0, TeskIniFile()) != 0 && size >= 5)
        sep = zrlogfile::SeparatorOfFileEnd(file.Bytes(size - 5, 5), sep);
    AttachProgressBar(dialog, 202, static_cast<int32_t>(size / 1024));
    // From here on, each return goes through finish, so that the progress bar is detached.
    auto finish = [&](bool result) {
        DetachProgressBar(dialog, 202);
        return result;
    };
    file.Load(zrlogfile::kDataOffset);
    const std::string head = file.Bytes(0, 199);
    // With a comma as separator, a semicolon, bar, quote or backslash in the first 199 bytes
    // refuses the file, except for a system manager's. A head that lacks the separator altogether
    // is refused for any kind.
    const bool foreignCheck = kind == Kind::First || dbSelect == 1;
    if ((sep == ',' && foreignCheck && head.find_first_of(";|\"\\") != std::string::npos) ||
        head.find(sep) == std::string::npos) {
        Refuse(dialog, 264, 22, MB_ICONINFORMATION);
        return finish(true);
    }
    const uint32_t sum = file.Sum([](size_t window) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        StepProgressBar(static_cast<int32_t>(window / 1024));
        Pump();
    });
    // The sum is compared before the first insert, so a damaged file adds no rows; when called
    // from ImportLogFile, the tables have been emptied by then.
    if (!zrlogfile::ChecksumMatches(sum, zrlogfile::ParseChecksum(file.Bytes(3, 11)))) {
        Refuse(dialog, 270, 0, MB_ICONINFORMATION);
        return finish(true);
    }
    SetProgressBarPos(0);
    zrlogfile::Reader& lines = file;
    size_t consumed = zrlogfile::kDataOffset;
    while (!g_PrintCancelled && lines.Remaining() >= 6) {
        Pump();
        if ((lines.Offset() - consumed) >= 1000) {
            StepProgressBar(static_cast<int32_t>((lines.Offset() - consumed) / 1000));
            consumed = lines.Offset();
        }
        // The title line of the block, its empty line, the column titles.
        std::string title = lines.Next();
        if (title.empty()) continue;
        lines.Next();
        lines.Next();
        Reader r{dialog, kind, sep, dbSelect, {}};
        ZRLOG firstHead{};
        ManagerBlock mb;
        bool twoAddress = true;
        bool firstLine = true;
        // Peek leaves the line in place, so an empty line or a table header ends the loop unread
        // and is still there for the steps below.
        while (!lines.End() && static_cast<int>(r.cols.size()) < kMaxColumns) {
            const std::string line = lines.Peek();
            if (line.empty()) break;
            const auto f = Fields(line, std::min<size_t>(5, line.size()), sep);
            if (kind != Kind::First && IsTableHeader(Field(f, 0))) break;
            lines.Next();
            if (f.size() < 2 || (f.size() == 2 && f[1].empty())) break;  // nothing after the log name
            // The block's first column line decides the form for all of them. With a second
            // address a line has 13 fields and so 12 separators; without it, 11 fields, or 12 with
            // a comma. Counting starts at the first ']' so that separators in front of it do not
            // count.
            if (firstLine && kind != Kind::First) {
                const size_t bracket = line.find(']');
                twoAddress = std::count(line.begin() + (bracket == std::string::npos ? 0 : bracket), line.end(), sep) >= 12;
            }
            firstLine = false;
            if (kind == Kind::First) FirstGenColumn(r, f, firstHead);
            else SecondGenColumn(r, f, twoAddress, mb);
        }
        // Column lines beyond the 13th are not read.
        while (!lines.End() && !lines.Peek().empty() && !IsTableHeader(Field(Fields(lines.Peek(), 0, sep), 0)))
            lines.Next();
        if (!lines.End() && lines.Peek().empty()) lines.Next();
        const std::string header = lines.Next();
        // The whole block is gathered first because Estimate must see all its lines before the
        // first value is placed.
        std::vector<std::string> data;
        try {
            while (!lines.End()) {
                std::string line = lines.Next();
                if (line.empty()) break;
                data.push_back(std::move(line));
            }
        } catch (const std::bad_alloc&) {
            Refuse(dialog, 271, 0, MB_ICONEXCLAMATION);
            return finish(!g_PrintCancelled);
        }
        if (!r.Samples(header, data)) break;
    }
    return finish(!g_PrintCancelled);
}

}  // namespace

int LastImportMessage() { return g_lastMessage; }
bool ImportRunning() { return g_running; }

// The kind stands in the first two bytes; 0 means the file could not be opened.
int ReadExportKind(const char* path) {
    zrlogfile::Reader file;
    if (file.Open(path) != zrlogfile::Reader::kOpened) return 0;
    return zrlogfile::ParseKind(file.Bytes(0, 2));
}

short EmptyImportTables(uint16_t kind, bool reopen) {
    const short rc = ResetReadBackTables(kind, reopen);
    if (zrlogfile::IsKind(kind)) SelectDatabaseChoice(g_DbSelect);
    return rc;
}

bool ImportFirstGenFile(HWND dialog, const char* path) { return ImportFile(dialog, path, Kind::First); }
// Reads the kind again from the file; whatever is not a system manager's file is imported as
// second generation.
bool ImportSecondGenFile(HWND dialog, const char* path) {
    return ImportFile(dialog, path, ReadExportKind(path) == int(zrlogfile::kSystemManager) ? Kind::Manager : Kind::Second);
}

void InitImportFileList(HWND dialog) {
    LinkHistviewResources();
    std::strcpy(g_FileMask, "*.csv");
    std::strcpy(g_DefaultExtension, ".csv");
    ShowExportDirectory(dialog);
    // The limit of 256 characters matches the 257-byte path buffers in ImportLogFile.
    SendDlgItemMessage(dialog, 201, EM_LIMITTEXT, 256, 0);
    SetDlgItemText(dialog, 201, g_SavedEditText);
    SetFocus(GetDlgItem(dialog, 201));
    FillFileList(dialog, IDC_IMPORTLIST, g_SavedEditText);
}

void SelectImportListEntry(HWND dialog, int listId) {
    char entry[129] = {};
    std::string text = SelectFileListEntry(dialog, listId, entry, sizeof entry) ? std::string(entry) + g_FileMask : entry;
    // The typed text is saved only at the first selection; later ones would overwrite it with a
    // list entry. ImportLogFile clears the flag again.
    if (!g_SavedEditFlag) {
        GetDlgItemText(dialog, 201, g_SavedEditText, sizeof g_SavedEditText);
        g_SavedEditFlag = true;
    }
    std::snprintf(g_ListSelection, sizeof g_ListSelection, "%s", text.c_str());
    SetDlgItemText(dialog, 201, g_ListSelection);
    SendDlgItemMessage(dialog, 201, EM_SETSEL, 0, -1);
}

// Returns 0 only when the file's kind is not recognised; a refused name, a missing file and a
// finished or cancelled import all return 1.
int ImportLogFile(HWND dialog, int listId) {
    g_SavedEditFlag = false;
    if (g_ListSelection[0]) {
        SetDlgItemText(dialog, 201, g_ListSelection);
        SendDlgItemMessage(dialog, 201, EM_SETSEL, 0, -1);
    }
    char path[257] = {};
    GetDlgItemText(dialog, 201, path, sizeof path);
    // A text with wildcards is a filter, not a file: it refills the list, the mask goes back to
    // *.csv, and nothing is imported.
    if (std::strpbrk(path, "*?")) {
        char dir[257], file[257];
        SplitPath(dir, file, path);
        if (dir[0]) std::snprintf(g_ExportDirectory, sizeof g_ExportDirectory, "%s", dir);
        std::snprintf(g_FileMask, sizeof g_FileMask, "%s", file);
        FillFileList(dialog, listId, file);
        std::strcpy(g_FileMask, "*.csv");
        g_ListSelection[0] = 0;
        return 1;
    }
    // A bare file name is taken from the current directory, which also becomes the export
    // directory.
    if (!std::strpbrk(path, "\\:")) {
        std::string p = g_CurrentDirectory;
        std::snprintf(g_ExportDirectory, sizeof g_ExportDirectory, "%s", p.c_str());
        if (!p.empty() && p.back() != '\\') p += '\\';
        p += path;
        std::snprintf(path, sizeof path, "%s", p.c_str());
    }
    if (!CheckExportFileName(dialog, path)) {
        SetDlgItemText(dialog, 201, path);
        SetFocus(GetDlgItem(dialog, 201));
        return 1;
    }
    char dir[257], file[257];
    SplitPath(dir, file, path);
    const std::string whole = std::string(dir[0] ? dir : g_ExportDirectory) + file;
    std::snprintf(path, sizeof path, "%.256s", whole.c_str());
    g_ListSelection[0] = 0;
    struct stat st {};
    if (stat(zrm::map_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // A file that cannot be opened is said so; nothing is emptied.
        Refuse(dialog, 252, 0, MB_ICONEXCLAMATION);
        return 1;
    }
    const int kind = ReadExportKind(path);
    if (!zrlogfile::IsKind(kind)) {
        g_lastMessage = 263;
        char text[128] = {}, caption[64] = {};
        LoadTextString(dialog, nullptr, 263, text, sizeof text);
        LoadTextString(dialog, nullptr, 576, caption, sizeof caption);
        MessageBox(dialog, text, caption, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // The tables are emptied only now, after the name, the file and its kind have passed, so a
    // refused choice leaves their rows alone.
    EmptyImportTables(static_cast<uint16_t>(kind), true);
    g_running = true;
    g_PrintCancelled = false;
    // Pump keeps the dialog live during the import, so the OK button and the list are disabled to
    // prevent a second import from starting inside the first. The cancel button stays enabled,
    // gets another label and takes the focus.
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, listId), FALSE);
    char label[64] = {};
    LoadTextString(dialog, nullptr, 104, label, sizeof label);
    SetDlgItemText(dialog, IDCANCEL, label);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    if (kind == int(zrlogfile::kFirstGeneration)) ImportFirstGenFile(dialog, path);
    else ImportSecondGenFile(dialog, path);
    g_running = false;
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, listId), TRUE);
    LoadTextString(dialog, nullptr, 103, label, sizeof label);
    SetDlgItemText(dialog, IDCANCEL, label);
    std::strcpy(g_FileMask, "*.csv");
    ShowExportDirectory(dialog);
    return 1;
}
