// The record-access exports: each call goes by the server mode to the table
// dispatcher (mode 0) or to the registry routines (modes 1 and 2).
#include <windows.h>

#include "DBMySQL.h"
#include "ZR32.h"
#include "ServerModes.h"
#include "ZR32Internal.h"

namespace {

CDBMYSQL& Dispatcher() { return *CDBMYSQLGetInstance(0); }

// Mode 0 goes to the dispatcher, modes 1 and 2 to the open-table registry;
// every other mode is not served (41).
template <class Local, class Registry>
DbStatus Route(short mode, Local local, Registry registry) {
    if (mode == 0) return local(Dispatcher());
    if (mode == 1 || mode == 2) return registry();
    return zr32::NotServed(mode);
}

// What mode 0 answers for calls it does not serve.
auto Answer(DbStatus s) {
    return [s](CDBMYSQL&) { return s; };
}

}  // namespace

extern "C" {

// ---- explicit-mode forms: everything else leads here ----

DbStatus GetDatabaseRec(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                        short lockBias, short ownerId, short mode) {
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Get(table, keyNo, key, data, dataLen, op); },
        [&] {
            return zr32::RegGet(table, keyNo, key, keyLen, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus GetNextDatabaseRec(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                            short ownerId, short mode) {
    return Route(
        mode, [&](CDBMYSQL& d) { return d.RelGet(table, keyNo, data, dataLen, op); },
        [&] {
            return zr32::RegRelGet(table, keyNo, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus OpenDatabasePath(const char* path, short openMode, short ownerId, short mode) {
    return Route(mode, Answer(DbStatusNoServer),
                 [&] {
            return zr32::RegOpenPath(path, openMode, ownerId, mode); });
}

DbStatus CloseDatabase(const char* table, short ownerId, short mode) {
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Close(table); },
        [&] {
            return zr32::RegClose(table, ownerId, mode); });
}

// ---- plain forms ----

DbStatus DbGet(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
               short lockBias, short ownerId) {
    return GetDatabaseRec(table, keyNo, key, keyLen, data, dataLen, op, lockBias, ownerId, zr32::ServerMode());
}

DbStatus DbRelGet(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                  short ownerId) {
    return GetNextDatabaseRec(table, keyNo, data, dataLen, op, lockBias, ownerId, zr32::ServerMode());
}

DbStatus DbInsert(const char* table, short keyNo, void* record, short length, short ownerId) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Insert(table, record); },
        [&] {
            return zr32::RegInsert(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbUpdate(const char* table, short keyNo, void* record, short length, short ownerId) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Update(table, keyNo, record); },
        [&] {
            return zr32::RegUpdate(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbDelete(const char* table, short keyNo, short ownerId) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Delete(table, keyNo, 0); },
        [&] {
            return zr32::RegDelete(table, keyNo, ownerId, mode); });
}

DbStatus DbOpen(const char* table, short openMode, short ownerId) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Open(table); },
        [&] {
            return zr32::RegOpen(table, openMode, ownerId, mode); });
}

DbStatus DbOpenPath(const char* path, short openMode, short ownerId) {
    return OpenDatabasePath(path, openMode, ownerId, zr32::ServerMode());
}

DbStatus DbClose(const char* table, short ownerId) { return CloseDatabase(table, ownerId, zr32::ServerMode()); }

DbStatus DbCloseAll(void) {
    const short mode = zr32::ServerMode();
    return Route(mode, Answer(DbStatusOk), [&] {
            return zr32::RegCloseAll(mode); });
}

DbStatus DbWildCardGet(const char* table, short keyNo, void* pattern, short, void* data, short dataLen, short op,
                       short lockBias, short) {
    return Dath000MaskeHent(table, keyNo, pattern, data, dataLen, op, lockBias);
}

DbStatus Dath000MaskeHent(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                          short lockBias) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.WildCardGet(table, keyNo, pattern, data, dataLen, op); },
        [&] {
            return zr32::RegWildCardGet(table, keyNo, static_cast<const char*>(pattern), data, dataLen, op, lockBias, mode);
        });
}

DbStatus DbStat(void*, void*) {
    return Route(zr32::ServerMode(), Answer(DbStatusOk), [] { return DbStatus{0}; });
}



// ---- Ex forms: the request reaches mode 0; modes 1 and 2 ignore it ----

DbStatus DbGetEx(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                 short lockBias, short ownerId, DbExRequest* request) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.GetEx(table, keyNo, key, data, dataLen, op, request); },
        [&] {
            return zr32::RegGet(table, keyNo, key, keyLen, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus DbRelGetEx(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                    short ownerId, DbExRequest* request) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.RelGetEx(table, keyNo, data, dataLen, op, request); },
        [&] {
            return zr32::RegRelGet(table, keyNo, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus DbUpdateEx(const char* table, short keyNo, void* record, short length, short ownerId, DbExRequest* request) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.UpdateEx(table, keyNo, record, request); },
        [&] {
            return zr32::RegUpdate(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbInsertEx(const char* table, short keyNo, void* record, short length, short ownerId, DbExRequest* request) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.InsertEx(table, record, request); },
        [&] {
            return zr32::RegInsert(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbDeleteEx(const char* table, short keyNo, short ownerId, DbExRequest* request) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.DeleteEx(table, keyNo, 0, request); },
        [&] {
            return zr32::RegDelete(table, keyNo, ownerId, mode); });
}

DbStatus Dath000MaskeHentEx(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                            short lockBias, DbExRequest* request) {
    const short mode = zr32::ServerMode();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.WildCardGetEx(table, keyNo, pattern, data, dataLen, op, request); },
        [&] {
            return zr32::RegWildCardGet(table, keyNo, static_cast<const char*>(pattern), data, dataLen, op, lockBias, mode);
        });
}

// ---- short forms: owner id 0 ----

DbStatus DbGetC(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                short lockBias) {
    return DbGet(table, keyNo, key, keyLen, data, dataLen, op, lockBias, 0);
}
DbStatus DbRelGetC(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias) {
    return DbRelGet(table, keyNo, data, dataLen, op, lockBias, 0);
}
DbStatus DbUpdateC(const char* table, short keyNo, void* record, short length) {
    return DbUpdate(table, keyNo, record, length, 0);
}
DbStatus DbInsertC(const char* table, short keyNo, void* record, short length) {
    return DbInsert(table, keyNo, record, length, 0);
}
DbStatus DbDeleteC(const char* table, short keyNo) { return DbDelete(table, keyNo, 0); }
DbStatus DbOpenC(const char* table, short openMode) { return DbOpen(table, openMode, 0); }
DbStatus DbOpenPathC(const char* path, short openMode) { return DbOpenPath(path, openMode, 0); }
DbStatus DbCloseC(const char* table) { return DbClose(table, 0); }
DbStatus DbCloseAllC(void) { return DbCloseAll(); }
DbStatus DbWildCardGetC(const char* table, short keyNo, void* pattern, short patternLen, void* data, short dataLen,
                        short op, short lockBias) {
    return DbWildCardGet(table, keyNo, pattern, patternLen, data, dataLen, op, lockBias, 0);
}
DbStatus DbStatC(const char*, void* buffer, short) { return DbStat(buffer, nullptr); }

DbStatus DbGetCEx(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                  short lockBias, DbExRequest* request) {
    return DbGetEx(table, keyNo, key, keyLen, data, dataLen, op, lockBias, 0, request);
}
DbStatus DbRelGetCEx(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                     DbExRequest* request) {
    return DbRelGetEx(table, keyNo, data, dataLen, op, lockBias, 0, request);
}
DbStatus DbUpdateCEx(const char* table, short keyNo, void* record, short length, DbExRequest* request) {
    return DbUpdateEx(table, keyNo, record, length, 0, request);
}
DbStatus DbInsertCEx(const char* table, short keyNo, void* record, short length, DbExRequest* request) {
    return DbInsertEx(table, keyNo, record, length, 0, request);
}
DbStatus DbDeleteCEx(const char* table, short keyNo, DbExRequest* request) {
    return DbDeleteEx(table, keyNo, 0, request);
}

short ReplaceCharacter(const char* table, void* text, short kind, unsigned short from, unsigned short to) {
    return Dispatcher().ReplaceCharacter(table, text, kind, from, to);
}

}  // extern "C"
