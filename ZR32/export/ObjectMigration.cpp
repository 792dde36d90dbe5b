// Controller and plant-picture objects from the old record files into
// MySQL, and the archive tables of those objects as an SQL script.
#include "ObjectMigration.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "ExportText.h"
#include "MIMICOBJ.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCOBJ.h"
#include "zrplatform/paths.h"

using zrexport::Fmt;

namespace {

// Turns controller and picture records into SQL rows and stores them in MySQL or writes them as a
// script. Old records are read by ReadFile, decoded by OldController or OldPicture into plain
// values, written as text by ControllerText or PictureText, and sent by InsertRows. ExportToDump
// does this through a work table that is dumped and dropped, while MigrateControllerObjects fills
// the real table inside a transaction. ExportZRCObjectDataToSqlFile decodes archive table rows
// into the same values and shares the text functions. One lock guards the running migration and
// the figures published after a run.
constexpr size_t kControllerRecord = 180, kControllerKey = 31;
constexpr size_t kPictureRecord = 100, kPictureKey = 46;
// Rows in one INSERT at most: 2500 rows go out as 1001, 1001 and 498.
constexpr size_t kRowsPerStatement = 1001;
// Eight entries of 17 bytes, each a 9-byte name and two 4-byte values.
constexpr size_t kSymbolBytes = 136;

// ---- the running migration and the figures of the last one ----

std::mutex g_lock;
// Set only while MigrateZRCObjectBtrieveDataToMySQL works, so a stop request does not reach the
// dump export.
CObjectMigration* g_running = nullptr;
bool g_reported = false;
ZRCObjectMigrationReport g_report{};
std::vector<std::string> g_refused;

// The low byte comes first whatever the machine's own order: the bytes 34 12 (hex) give 0x1234. No
// alignment is needed, which matters because the records hold numbers at odd offsets.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t I32(const uint8_t* p) {
    // The bytes are joined as unsigned, since shifting a set top bit into a signed int is best
    // avoided; the cast then gives negative values back.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// Ends at the first zero byte or at width, so a field filled to its last byte needs no terminator.
std::string Field(const void* p, size_t width) {
    const char* c = static_cast<const char*>(p);
    return std::string(c, strnlen(c, width));
}
std::string Q(const std::string& text) { return zrsql::QuoteText(text); }

// The 8 symbols of a symbol view: each name up to its end (at most
// `maxName` characters) with zeros after it, the two values as they are.
std::string SymbolBlock(const uint8_t* p, size_t maxName) {
    // Built with an explicit length because the block holds zero bytes, which would end a plain C
    // string.
    std::string block(reinterpret_cast<const char*>(p), kSymbolBytes);
    for (size_t e = 0; e < 8; ++e) {
        char* name = block.data() + e * 17;
        // With maxName 9 a name may fill all nine bytes and nothing is cleared; with 8 the ninth
        // byte is always set to zero. Clearing the tail keeps leftover bytes behind a short name
        // out of the database.
        const size_t n = strnlen(name, maxName);
        std::memset(name + n, 0, 9 - n);
    }
    return block;
}

// ---- the values of an object, whichever record they come from ----

struct ControllerValues {
    // Which of the later members are filled depends on kind; the others keep their empty or zero
    // defaults.
    std::string id, appl;
    unsigned viewIdx = 0, version = 0, blockType = 0, blockNo = 0, parNo = 0, group = 0, parType = 0, x = 0, y = 0;
    int kind = -1;  // 0 symbols, 1 a value, 3 an application background, -1 none of them
    std::string pre, post, font, background, symbols;
    int32_t fontSize = 0, colour = 0;
};

// Several stored codes stand for one kind: 0, 82 and 87 all give 0. A code outside the list, such
// as 2, gives -1.
int ViewKind(uint8_t code) {
    switch (code) {
    case 0: case 82: case 87: return 0;
    case 1: case 78: case 85: return 1;
    case 3: case 67: case 83: return 3;
    default: return -1;
    }
}

// Builds the values of one row without the brackets, which the callers add. The INSERT statements
// name no columns, so order and number of values must match the table. A null tag leaves the first
// value out altogether, while an empty one is still written.
std::string ControllerText(const ControllerValues& v, const std::string* tag, bool withKind) {
    std::string out = tag ? Q(*tag) + "," : std::string();
    out += Q(v.id) + "," + Q(v.appl) +
           Fmt(",%u,%u,%u,%u,%u,%u,%u,%u,%u", v.viewIdx, v.version, v.blockType, v.blockNo, v.parNo, v.group,
               v.parType, v.x, v.y);
    // Without a known kind the row ends after y and so is shorter than the others.
    if (v.kind < 0) return out;
    if (withKind) out += Fmt(",%d", v.kind);
    // Each branch writes seven values after the kind, with fillers for those the kind does not
    // use, so the columns stay in step.
    switch (v.kind) {
    case 0: return out + ",' ',' ',' ',0,0,0,'" + zrsql::EscapeText(v.symbols) + "'";
    case 1: return out + "," + Q(v.pre) + "," + Q(v.post) + "," + Q(v.font) + Fmt(",%d,%d,0,''", v.fontSize, v.colour);
    default: return out + ",' ',' ',' ',0,0," + Q(v.background) + ",''";
    }
}

// The old controller object record (180 bytes).
ControllerValues OldController(const uint8_t* r) {
    ControllerValues v;
    v.id = Field(r, 14);
    v.appl = Field(r + 14, 17);
    v.viewIdx = r[31];
    v.version = U16(r + 32);
    v.blockType = r[34];
    v.blockNo = r[35];
    v.parNo = r[36];
    v.group = r[37];
    v.parType = r[38];
    v.x = U16(r + 39);
    v.y = U16(r + 41);
    v.kind = ViewKind(r[43]);
    if (v.kind == 0) v.symbols = SymbolBlock(r + 44, 9);
    if (v.kind == 1) {
        v.pre = Field(r + 44, 33);
        v.post = Field(r + 77, 33);
        v.font = Field(r + 110, 33);
        v.fontSize = I32(r + 143);
        v.colour = I32(r + 147);
    }
    if (v.kind == 3) v.background = Field(r + 44, kSymbolBytes);
    return v;
}

// The record of the archive table _ZRCOBJ_ (184 bytes).
ControllerValues TableController(const ZRCOBJ& r) {
    ControllerValues v;
    v.id = Field(r.szZRCId, sizeof r.szZRCId);
    v.appl = Field(r.szZrcAppl, sizeof r.szZrcAppl);
    // Apostrophes become backquotes, as MigratedControllerObjectRow does for old records, so both
    // ways give the same application text.
    std::replace(v.appl.begin(), v.appl.end(), '\'', '`');
    v.viewIdx = r.byViewIdx;
    v.version = r.wObjVerNo;
    v.blockType = r.byBlockType;
    v.blockNo = r.byBlockNo;
    v.parNo = r.byParNo;
    v.group = r.byGrp;
    v.parType = r.byParType;
    v.x = r.wViewX;
    v.y = r.wViewY;
    // The table stores the kind itself, not the codes ViewKind knows; values other than 0, 1 and 3
    // become -1.
    v.kind = r.byViewType == 0 || r.byViewType == 1 || r.byViewType == 3 ? r.byViewType : -1;
    // Only 8 name characters count here, against 9 in the old record.
    if (v.kind == 0) v.symbols = SymbolBlock(reinterpret_cast<const uint8_t*>(&r.u), 8);
    if (v.kind == 1) {
        v.pre = Field(r.u.value.szPreText, 33);
        v.post = Field(r.u.value.szPostText, 33);
        v.font = Field(r.u.value.szFontName, 33);
        v.fontSize = r.u.value.iFontSize;
        v.colour = r.u.value.crColor;
    }
    if (v.kind == 3) v.background = Field(r.u.szApplBkGnd, sizeof r.u.szApplBkGnd);
    return v;
}

struct PictureValues {
    // Holds the values of both record types at once; PictureText decides by recType, and then
    // refType, which of them are written.
    unsigned id = 0, recType = 0;
    std::string name, title, pictFile;
    unsigned version = 0;
    std::string sysAdr, zrcId, zrcAppl;
    unsigned x = 0, y = 0, refType = 0, refPicture = 0;
    std::string refId, refAppl, applTitle;
    unsigned reserved[5] = {};
};

std::string PictureText(const PictureValues& v, const std::string* tag) {
    std::string out = tag ? Q(*tag) + "," : std::string();
    out += Fmt("%u,%u", v.id, v.recType);
    // Type 0 fills the name, title, version and file columns, type 1 the object columns. The other
    // group gets blanks and zeros, so the number of values is the same for both.
    const bool head = v.recType == 0, object = v.recType == 1;
    out += head ? "," + Q(v.name) + "," + Q(v.title) + Fmt(",%u,", v.version) + Q(v.pictFile) : ",' ',' ',0,' '";
    out += object ? "," + Q(v.sysAdr) + "," + Q(v.zrcId) + "," + Q(v.zrcAppl) + Fmt(",%u,%u,%u", v.x, v.y, v.refType)
                  : ",' ',' ',' ',0,0,0";
    // An object refers either to a picture number (refType 0) or to an id and application (refType
    // 1); the columns of the other form get fillers.
    out += Fmt(",%u", object && v.refType == 0 ? v.refPicture : 0u);
    out += object && v.refType == 1 ? "," + Q(v.refId) + "," + Q(v.refAppl) : ",' ',' '";
    out += object ? "," + Q(v.applTitle) : ",' '";
    for (unsigned b : v.reserved) out += Fmt(",%u", b);
    return out;
}

// The old plant-picture object record (100 bytes).
PictureValues OldPicture(const uint8_t* r) {
    PictureValues v;
    v.id = U16(r);
    v.recType = r[2];
    v.name = Field(r + 3, 17);
    v.title = Field(r + 20, 31);
    v.version = U16(r + 51);
    v.pictFile = Field(r + 53, 42);
    v.sysAdr = Field(r + 3, 8);
    v.zrcId = Field(r + 11, 14);
    v.zrcAppl = Field(r + 25, 17);
    v.x = U16(r + 42);
    v.y = U16(r + 44);
    v.refType = r[46];
    v.refPicture = U16(r + 47);
    v.refId = Field(r + 47, 14);
    v.refAppl = Field(r + 61, 17);
    v.applTitle = Field(r + 78, 17);
    for (int i = 0; i < 5; ++i) v.reserved[i] = r[95 + i];
    return v;
}

// The record of the archive table _MIMICOBJ_ (102 bytes).
PictureValues TablePicture(const MIMICOBJ& r) {
    PictureValues v;
    v.id = r.wVuvudObjectId;
    v.recType = r.byRecType;
    v.name = Field(r.mobd.szVuvudName, sizeof r.mobd.szVuvudName);
    v.title = Field(r.mobd.szVuvudTitle, sizeof r.mobd.szVuvudTitle);
    v.version = r.mobd.wObjVerNo;
    v.pictFile = Field(r.mobd.szPictFileName, sizeof r.mobd.szPictFileName);
    v.sysAdr = Field(r.moad.apk.szSysAdr, sizeof r.moad.apk.szSysAdr);
    v.zrcId = Field(r.moad.apk.szZRCId, sizeof r.moad.apk.szZRCId);
    v.zrcAppl = Field(r.moad.apk.szZrcAppl, sizeof r.moad.apk.szZrcAppl);
    v.x = r.moad.apk.wVuvudX;
    v.y = r.moad.apk.wVuvudY;
    v.refType = r.moad.byObjectRefType;
    v.refPicture = r.moad.u.wVuvudObjectId;
    v.refId = Field(r.moad.u.ZRCId.szZRCId, sizeof r.moad.u.ZRCId.szZRCId);
    v.refAppl = Field(r.moad.u.ZRCId.szZrcAppl, sizeof r.moad.u.ZRCId.szZrcAppl);
    v.applTitle = Field(r.moad.szApplTitle, sizeof r.moad.szApplTitle);
    const uint8_t reserved[5] = {r.byReserved1, r.byReserved2, r.byReserved3, r.byReserved4, r.byReserved5};
    for (int i = 0; i < 5; ++i) v.reserved[i] = reserved[i];
    return v;
}

// Names a record in the list of refused rows, for example A1/Heat/2/82. The last part is the
// stored view code, not the kind made from it.
std::string ControllerKey(const uint8_t* r) {
    return Fmt("%s/%s/%u/%u", Field(r, 14).c_str(), Field(r + 14, 17).c_str(), unsigned(r[31]), unsigned(r[43]));
}
std::string PictureKey(const uint8_t* r) {
    return Fmt("%u/%u/%s", unsigned(U16(r)), unsigned(r[2]), Field(r + 11, 14).c_str());
}

// Done ranks lowest, refused next, and all other results share the top rank. On a tie the first
// one stays, so kMigrationNoFile followed by kMigrationDbFailed remains kMigrationNoFile.
int16_t Worst(int16_t a, int16_t b) {
    auto rank = [](int16_t r) { return r == kMigrationDone ? 0 : r == kMigrationRefused ? 1 : 2; };
    return rank(b) > rank(a) ? b : a;
}

}  // namespace

// ---- the worker object ----

CObjectMigration::CObjectMigration() { ZRServerInitCEx(serverMode); }

// Pairs with the constructor's call, so serverMode must still have the value it had there.
CObjectMigration::~CObjectMigration() { ZRServerUnInitCEx(serverMode); }

// Tests by opening for reading, so a file that is there but may not be read counts as absent and
// Run passes it over.
bool CObjectMigration::FileExists(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(zrm::map_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string CObjectMigration::DoubleBackslashes(const std::string& path) {
    std::string out;
    // The cut to 254 characters comes before the doubling, so the result can be up to 508 long.
    for (char c : path.substr(0, 254)) {
        out += c;
        if (c == '\\') out += c;
    }
    return out;
}

// Stops at width or at the first zero byte, whichever comes first, and does nothing for a null
// text. The length never changes, so it can work inside a fixed record field.
void CObjectMigration::ReplaceChar(char* text, size_t width, char from, char to) {
    for (size_t i = 0; text && i < width && text[i]; ++i)
        if (text[i] == from) text[i] = to;
}

short CObjectMigration::CreateWorkTable(const std::string& model, const std::string& workTable) {
    return sqlDb.CreateTableLike(model, workTable, std::string(), 1);
}

std::string CObjectMigration::ControllerObjectRow(const uint8_t* r) const {
    return ControllerText(OldController(r), nameTag.empty() ? nullptr : &nameTag, true);
}

// Changes the application field inside the record it is given, so the caller passes a copy. The
// row carries no name tag.
std::string CObjectMigration::MigratedControllerObjectRow(uint8_t* r) const {
    ReplaceChar(reinterpret_cast<char*>(r) + 14, 17, '\'', '`');
    return ControllerText(OldController(r), nullptr, true);
}

std::string CObjectMigration::PictureObjectRow(const uint8_t* r) const {
    return PictureText(OldPicture(r), nameTag.empty() ? nullptr : &nameTag);
}

template <class RowOf>
int16_t CObjectMigration::ReadFile(const std::string& path, size_t recordLen, size_t keyLen, RowOf rowOf,
                                   bool watchStop) {
    // Sized once and reused for each record; rowOf must take what it needs before the next read.
    std::vector<uint8_t> record(recordLen), key(keyLen);
    const char* file = path.c_str();
    short st = OpenDatabasePath(file, -2, 0, serverMode);
    if (st != 0) return st;
    st = GetDatabaseRec(file, 0, key.data(), static_cast<short>(keyLen), record.data(), static_cast<short>(recordLen),
                        DbOpGetFirst, 0, 0, serverMode);
    // Ends with the status that stopped it. DbStatusNoFurtherRow means the file was read to its
    // end, and 0 can only mean that a stop request broke the loop.
    while (st == 0 && !(watchStop && stopRequest.load())) {
        ++report.recordsRead;
        rows.push_back("(" + rowOf(record.data()) + ")");
        // Cleared so that a shorter record does not show the tail of the one before.
        std::fill(record.begin(), record.end(), 0);
        st = GetNextDatabaseRec(file, 0, record.data(), static_cast<short>(recordLen), DbOpGetNext, 0, 0, serverMode);
    }
    CloseDatabase(file, 0, serverMode);
    return st;
}

// Returns false only for a stop. A lost connection returns true and sets report.result to
// kMigrationDbFailed, so callers have to look at both. The keys run parallel to the values and
// serve only to name refused rows.
bool CObjectMigration::InsertRows(const std::string& table, const std::vector<std::string>& values,
                                  const std::vector<std::string>& keys) {
    // IGNORE makes the server pass over a row whose key already exists instead of failing the
    // whole statement.
    const std::string head = "INSERT IGNORE INTO " + table + " VALUES ";
    for (size_t i = 0; i < values.size(); i += kRowsPerStatement) {
        // Checked before each statement and, in the slow path below, before each row, so a stop
        // takes effect within one call to the server.
        if (stopRequest.load()) return false;
        const size_t n = std::min(kRowsPerStatement, values.size() - i);
        std::string sql = head;
        for (size_t j = 0; j < n; ++j) {
            sql += values[i + j];
            if (j + 1 < n) sql += ",\n";
        }
        const short st = sqlDb.Execute(sql, 0);
        if (st == 0) {
            report.rowsStored += static_cast<int32_t>(n);
            continue;
        }
        if (st != 4) {  // no connection: the rows of the run cannot be stored at all
            report.result = kMigrationDbFailed;
            sqlDb.FreeResult();
            return true;
        }
        // The server refused the statement: each row on its own, so that a
        // bad record spoils only itself.
        for (size_t j = 0; j < n; ++j) {
            if (stopRequest.load()) return false;
            if (sqlDb.Execute(head + values[i + j], 0) == 0) {
                ++report.rowsStored;
                continue;
            }
            ++report.rowsRefused;
            refusedKeys.push_back(i + j < keys.size() ? keys[i + j] : std::string());
            ZRTrace("\nObject row refused by %s: %s\n", table.c_str(), refusedKeys.back().c_str());
        }
    }
    sqlDb.FreeResult();
    return true;
}

// Fills a temporary table shaped like the model, dumps it and drops it. An empty path counts as
// nothing to do. Rows read before a read error are still stored and dumped, and the result then
// says kMigrationNoFile.
int16_t CObjectMigration::ExportToDump(const std::string& path, size_t recordLen, size_t keyLen,
                                       const std::string& model, const std::string& work, const std::string& dump,
                                       bool pictures) {
    if (path.empty() || work.empty()) return kMigrationDone;
    // A work table left by an earlier run that ended half way holds rows of
    // another archive: it goes first.
    sqlDb.Execute("DROP TABLE IF EXISTS " + work, 0);
    if (CreateWorkTable(model, work) != 0) return kMigrationDbFailed;
    rows.clear();
    rowKeys.clear();
    const int16_t st = ReadFile(
        path, recordLen, keyLen,
        [&](const uint8_t* r) {
            rowKeys.push_back(pictures ? PictureKey(r) : ControllerKey(r));
            return pictures ? PictureObjectRow(r) : ControllerObjectRow(r);
        },
        false);
    report.readStatus = st;
    int16_t result = st == DbStatusNoFurtherRow ? kMigrationDone : kMigrationNoFile;
    // InsertRows sets this only on failure, so it is reset first; otherwise the failure of an
    // earlier export by the same object would count again.
    report.result = kMigrationDone;
    InsertRows(work, rows, rowKeys);
    result = Worst(result, report.result);
    if (report.rowsRefused > 0) result = Worst(result, kMigrationRefused);
    // The dump is written by this client, in the server's text form.
    if (!dump.empty() && sqlDb.ExportTable(work, zrm::map_path(dump)) != 0) result = Worst(result, kMigrationDbFailed);
    sqlDb.DropTable(work);
    sqlDb.FreeResult();
    rows.clear();
    rowKeys.clear();
    return result;
}

int16_t CObjectMigration::ExportControllerObjects() {
    return ExportToDump(controllerObjectFile, kControllerRecord, kControllerKey, "_ZRCOBJ_", "_ZRCOBJ_TMP",
                        controllerDumpFile, false);
}

int16_t CObjectMigration::ExportPictureObjects() {
    return ExportToDump(pictureObjectFile, kPictureRecord, kPictureKey, "_MIMICOBJ_", "_MIMICOBJ_TMP",
                        pictureDumpFile, true);
}

// Each file is optional, and a failure with the pictures does not keep the controllers from being
// exported. The counts in the report add up over both, while readStatus is that of the later one.
int16_t CObjectMigration::Run() {
    int16_t result = kMigrationDone;
    if (FileExists(pictureObjectFile)) result = Worst(result, ExportPictureObjects());
    if (FileExists(controllerObjectFile)) result = Worst(result, ExportControllerObjects());
    return result;
}

// Reads the whole file into memory first, so the transaction is open only while the rows are
// inserted.
int16_t CObjectMigration::MigrateControllerObjects(const std::string& table) {
    const std::string target = CMySQLDirect::TableIdentifier(table);
    if (controllerObjectFile.empty() || target.empty()) return kMigrationBadArgument;
    rows.clear();
    rowKeys.clear();
    const int16_t st = ReadFile(
        controllerObjectFile, kControllerRecord, kControllerKey,
        [&](const uint8_t* r) {
            // Taken from the untouched record, so the reported key keeps an apostrophe that the
            // stored row has as a backquote.
            rowKeys.push_back(ControllerKey(r));
            std::vector<uint8_t> copy(r, r + kControllerRecord);
            return MigratedControllerObjectRow(copy.data());
        },
        true);
    report.readStatus = st;
    report.result = kMigrationDone;
    // Status 0 is accepted because it means the read was stopped, which is dealt with just below.
    int16_t result = st == DbStatusNoFurtherRow || st == 0 ? kMigrationDone : kMigrationNoFile;
    if (stopRequest.load()) {
        result = kMigrationStopped;
    } else if (!rows.empty()) {
        // The rows of the run go in together: a stop takes them all back and
        // leaves what the table held before.
        if (sqlDb.Execute("START TRANSACTION", 0) != 0) {
            result = Worst(result, kMigrationDbFailed);
        } else if (!InsertRows(target, rows, rowKeys)) {
            sqlDb.Execute("ROLLBACK", 0);
            result = kMigrationStopped;
        } else if (report.result == kMigrationDbFailed) {
            sqlDb.Execute("ROLLBACK", 0);
            result = Worst(result, kMigrationDbFailed);
        } else if (sqlDb.Execute("COMMIT", 0) != 0) {
            result = Worst(result, kMigrationDbFailed);
        } else if (report.rowsRefused > 0) {
            // Refused rows do not undo the others: the rest is committed and the result says that
            // some are left out.
            result = Worst(result, kMigrationRefused);
        }
    }
    // The rollback has removed the rows counted so far.
    if (result == kMigrationStopped) report.rowsStored = 0;
    sqlDb.FreeResult();
    rows.clear();
    rowKeys.clear();
    return result;
}

// ---- the exports ----

namespace {

// Called after the run and without g_lock held, since a std::mutex must not be locked twice by one
// thread. The overall result replaces the one in the copied report, which covers the last insert
// only.
void Publish(const CObjectMigration& m, int16_t result) {
    std::lock_guard<std::mutex> lk(g_lock);
    g_report = m.Report();
    g_report.result = result;
    g_refused = m.RefusedKeys();
    g_reported = true;
}

}  // namespace

extern "C" int16_t ExportVuvudBtriveDataToMySQL(const char* nameTag, const char* pictureObjectFile,
                                                const char* controllerObjectFile, const char* pictureDumpFile,
                                                const char* controllerDumpFile) {
    // A null tag means rows without a tag value, whereas an empty one is turned down.
    if (nameTag && !*nameTag) return kMigrationBadArgument;
    CObjectMigration m;
    if (nameTag) m.nameTag = nameTag;
    if (pictureObjectFile && *pictureObjectFile) m.pictureObjectFile = pictureObjectFile;
    if (controllerObjectFile && *controllerObjectFile) m.controllerObjectFile = controllerObjectFile;
    if (pictureDumpFile && *pictureDumpFile) m.pictureDumpFile = pictureDumpFile;
    if (controllerDumpFile && *controllerDumpFile) m.controllerDumpFile = controllerDumpFile;
    const int16_t result = m.Run();
    Publish(m, result);
    return result;
}

extern "C" int16_t MigrateZRCObjectBtrieveDataToMySQL(const char* controllerObjectFile) {
    CObjectMigration m;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        // The lock is held only to set the pointer, not during the run, or a stop request would
        // have to wait until the migration was over.
        g_running = &m;
    }
    int16_t result = kMigrationBadArgument;
    if (controllerObjectFile && *controllerObjectFile) {
        m.controllerObjectFile = controllerObjectFile;
        m.nameTag = controllerObjectFile;
        result = m.MigrateControllerObjects("ZRCOBJ");
    }
    {
        std::lock_guard<std::mutex> lk(g_lock);
        // Cleared under the lock before m goes out of scope, so Notify_StopZRCOBJMigration cannot
        // reach a destroyed object.
        g_running = nullptr;
    }
    Publish(m, result);
    return result;
}

// Only raises a flag; the read loop and InsertRows act on it later. With no migration running
// nothing happens, and the request is not kept for the next one.
extern "C" void Notify_StopZRCOBJMigration(void) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (g_running) g_running->RequestStop();
}

// Returns 1 until a first run has been published. During a later run it still gives the figures of
// the one before.
extern "C" int16_t GetZRCOBJMigrationReport(ZRCObjectMigrationReport* report) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_reported || !report) return 1;
    *report = g_report;
    return 0;
}

// The index starts at 0, so a caller can count up until 1 comes back. A key longer than the buffer
// is cut and still terminated: size 4 leaves three characters.
extern "C" int16_t GetZRCOBJMigrationRefused(int32_t index, char* text, int32_t size) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (index < 0 || static_cast<size_t>(index) >= g_refused.size() || !text || size <= 0) return 1;
    std::snprintf(text, static_cast<size_t>(size), "%s", g_refused[static_cast<size_t>(index)].c_str());
    return 0;
}

// ---- the SQL script ----

extern "C" int16_t ExportZRCObjectDataToSqlFile(const char* scriptPath, const char* tableName, const char* nameTag) {
    if (!scriptPath || !*scriptPath) return 9;
    // Opened for appending, so repeated calls can gather several tables in one script, each part
    // starting with its own use line.
    FILE* f = std::fopen(zrm::map_path(scriptPath).c_str(), "ab");
    if (!f) return 9;
    const std::string tag = nameTag ? nameTag : "";
    auto put = [&](const std::string& text) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); };
    bool ok = put("use zrm_migration;\n");
    const std::string table = tableName ? tableName : "";
    // The name is compared without regard to case. A name other than the two known ones leaves
    // just the use line in the script.
    if (ok && strcasecmp(table.c_str(), "_ZRCOBJ_") == 0) {
        ZRCOBJ r{};
        for (DbStatus st = DbGet("_ZRCOBJ_", 3, nullptr, 0, &r, sizeof r, DbOpGetGreaterOrEqual, 0, 0); ok && st == 0;
             st = DbGet("_ZRCOBJ_", 3, nullptr, 0, &r, sizeof r, 60, 0, 0)) {
            // The tag is passed even when it is empty, so the rows here always begin with a tag
            // value.
            const ControllerValues v = TableController(r);
            // A row of no stored view form would be refused where the script runs.
            if (v.kind >= 0) ok = put("INSERT INTO _ZRCOBJ_ VALUES (" + ControllerText(v, &tag, true) + ");");
            // Cleared before the next read so that no bytes of this row remain in the next.
            r = ZRCOBJ{};
        }
    } else if (ok && strcasecmp(table.c_str(), "_MIMICOBJ_") == 0) {
        MIMICOBJ r{};
        for (DbStatus st = DbGet("_MIMICOBJ_", 3, nullptr, 0, &r, sizeof r, DbOpGetGreater, 0, 0); ok && st == 0;
             st = DbRelGet("_MIMICOBJ_", 3, &r, sizeof r, DbOpGetNext, 0, 0)) {
            ok = put("INSERT INTO _MIMICOBJ_ VALUES (" + PictureText(TablePicture(r), &tag) + ");");
            r = MIMICOBJ{};
        }
    }
    // Text may sit in the stream's buffer until now, so a full disk can first show up here; a
    // failed close must therefore count as a failed export.
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : 9;
}
