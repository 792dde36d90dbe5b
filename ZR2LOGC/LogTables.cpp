// The collector's table routines: record calls that report storage errors,
// the collection-state and definition row writers, the working table, the
// group test, the next-time recomputation and the unit version text.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ZR2LOGC.h"
#include "ZR32.h"

namespace {
// Hands the status back unchanged, so callers still see ends of rows and errors. Only 2 and 18 are
// reported, under the name ZR2LOG whichever table was used.
DbStatus Reported(DbStatus status, const ZR2MsgServer* owner) {
    if (status == 2 || status == 18) ReportStorageError(status, "ZR2LOG", owner);
    return status;
}
}  // namespace

// The request starts zeroed, so without tableNames both name fields stay empty. Text too long for
// a field is cut without notice, which matters most for the tail.
DbExRequest MakeExRequest(int16_t kind, const std::string& text, const char* tableNames) {
    DbExRequest r{};
    if (tableNames) {
        std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", tableNames);
        std::snprintf(r.szTable, sizeof r.szTable, "%s", tableNames);
    }
    r.iSqlMode = kind;
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", text.c_str());
    return r;
}

DbStatus DBZR2Log::Get(const char* table, short keyNo, void* key, short keyLen, void* record, short recordLen,
                       short op, short lockBias, const ZR2MsgServer* owner) {
    return Reported(DbGetC(table, keyNo, key, keyLen, record, recordLen, op, lockBias), owner);
}

DbStatus DBZR2Log::RelGet(const char* table, short keyNo, void* record, short recordLen, short op, short lockBias,
                          const ZR2MsgServer* owner) {
    return Reported(DbRelGetC(table, keyNo, record, recordLen, op, lockBias), owner);
}

DbStatus DBZR2Log::Update(const char* table, short keyNo, void* record, short recordLen, const ZR2MsgServer* owner) {
    return Reported(DbUpdateC(table, keyNo, record, recordLen), owner);
}

DbStatus DBZR2Log::Insert(const char* table, short keyNo, void* record, short recordLen, const ZR2MsgServer* owner) {
    return Reported(DbInsertC(table, keyNo, record, recordLen), owner);
}

DbStatus DBZR2Log::Delete(const char* table, short keyNo, const ZR2MsgServer* owner) {
    return Reported(DbDeleteC(table, keyNo), owner);
}

// The record is a copy, so the caller's own stays as it was. Failures come back only as false and
// aren't reported.
bool DBZr2LogCol::UpdateCollectRow(short keyNo, ZR2LOGCL record) {
    return DbUpdateC("ZR2LOGCL", keyNo, &record, sizeof record) == 0;
}

bool DBZR2LogDef::UpdateDefinitionRow(ZR2LOGDF record) {
    return DbUpdateC("ZR2LOGDF", 0, &record, sizeof record) == 0;
}

bool EmptyTempTable() {
    DbExRequest r = MakeExRequest(1, "where uVirAddr >= 0");
    return DbDeleteCEx("ZR2LOGTM", 0, &r) == 0;
}

// One matching row is enough. A failed read also counts as not defined.
bool IsGroupDefined(uint32_t uVirAddr, int group) {
    char tail[200];
    std::snprintf(tail, sizeof tail,
                  " where uVirAddr = %u and wloggrp = %d and byLogType >= 0 and wlogprob > 0 and byRecType > 0",
                  uVirAddr, group);
    DbExRequest r = MakeExRequest(1, tail);
    ZR2LOGDF row{};
    ZR2LOGDF_KEY0 key{};
    return DbGetCEx("ZR2LOGDF", 0, &key, sizeof key, &row, sizeof row, 5, 0, &r) == 0;
}

// Finds the earliest time among the defined groups; 0 means none. Times 0, 500 and 300 give 500
// and then 300, but if group 3 isn't defined the result stays 500. Only the record in memory
// changes, so the caller has to store it.
void RecomputeNextCollection(ZR2LOGCL& record) {
    record.lNextTimeToCollect = 0;
    for (int g = 1; g <= kZR2LogGroups; ++g) {
        const int32_t t = record.lTimeToCollect[g - 1];
        if (t == 0) continue;
        // The cheap comparison comes first, so the database is asked only about a group that would
        // become the new earliest.
        if (record.lNextTimeToCollect != 0 && t >= record.lNextTimeToCollect) continue;
        if (IsGroupDefined(record.uVirAddr, g)) record.lNextTimeToCollect = t;
    }
}

void FormatUnitVersion(char* text, size_t size, char suffix, uint16_t version) {
    // The low byte is the major number and the high byte, divided by ten, the minor: 0x1E05 gives
    // 5 and 30 / 10 = 3, so suffix b makes "5.3xb".
    const int major = version & 0xFF, minor = (version >> 8) / 10;
    const unsigned char c = static_cast<unsigned char>(suffix);
    if ((c >= 0x30 && c <= 0x43) || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A))
        std::snprintf(text, size, "%d.%dx%c", major, minor, suffix);
    else
        std::snprintf(text, size, "%d.%dx", major, minor);
}

// The result is cut at 1023 characters. Strings must be passed as plain character pointers, hence
// the c_str() in the calls.
std::string FormatText(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

// Reads the first match; further rows come from DbRelGetC with the same table and key number, as
// in ExpandUnit.
DbStatus ReadByTail(const char* table, short keyNo, void* key, short keyLen, void* record, short recordLen, short op,
                    const std::string& tail) {
    DbExRequest r = MakeExRequest(1, tail);
    return DbGetCEx(table, keyNo, key, keyLen, record, recordLen, op, 0, &r);
}
