// The record-access exports: each call goes by the server mode to the table
// dispatcher (mode 0) or to the registry routines (modes 1 and 2).
#include <windows.h>

#include <atomic>

#include "DBMySQL.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace {

std::atomic<short> g_mode{-1};
std::atomic<bool> g_notice_shown{false};
std::atomic<zr32::RegistryRoutines*> g_registry{nullptr};

// MB_ICONERROR | MB_TASKMODAL
constexpr unsigned kNoticeStyle = 0x10 | 0x2000;
const char kNoticeText[] =
    "The ZRServer and it's services\nare unavailible\n\n(Reason: The ZRServerInit was not called)";
const char kNoticeCaption[] = "Message from ZR32.dll to programmer:";

enum class Road { Local, Registry, None };

Road RoadOf(short mode) {
    if (mode == 0) return Road::Local;
    if ((mode == 1 || mode == 2) && g_registry.load()) return Road::Registry;
    // Not started: the programmer is told once per process.
    if (mode < 0 && !g_notice_shown.exchange(true)) zr32::ShowMessage(kNoticeText, kNoticeCaption, kNoticeStyle);
    return Road::None;
}

CDBMYSQL& Dispatcher() { return *CDBMYSQLGetInstance(0); }

template <class Local, class Registry>
DbStatus Route(short mode, Local local, Registry registry) {
    switch (RoadOf(mode)) {
    case Road::Local:
        return local(Dispatcher());
    case Road::Registry:
        return registry(*g_registry.load());
    default:
        return DbStatusNoServer;
    }
}

// What mode 0 answers for calls it does not serve.
auto Answer(DbStatus s) {
    return [s](CDBMYSQL&) { return s; };
}

}  // namespace

namespace zr32 {

short ServerMode() { return g_mode.load(); }
void SetServerMode(short mode) { g_mode.store(mode); }
RegistryRoutines* SetRegistryRoutines(RegistryRoutines* r) { return g_registry.exchange(r); }

}  // namespace zr32

extern "C" {

// ---- explicit-mode forms: everything else leads here ----

DbStatus GetDatabaseRec(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                        short lockBias, short ownerId, short mode) {
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Get(table, keyNo, key, data, dataLen, op); },
        [&](zr32::RegistryRoutines& r) {
            return r.Get(table, keyNo, key, keyLen, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus GetNextDatabaseRec(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                            short ownerId, short mode) {
    return Route(
        mode, [&](CDBMYSQL& d) { return d.RelGet(table, keyNo, data, dataLen, op); },
        [&](zr32::RegistryRoutines& r) {
            return r.RelGet(table, keyNo, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus OpenDatabasePath(const char* path, short openMode, short ownerId, short mode) {
    return Route(mode, Answer(DbStatusNoServer),
                 [&](zr32::RegistryRoutines& r) { return r.OpenPath(path, openMode, ownerId, mode); });
}

DbStatus CloseDatabase(const char* table, short ownerId, short mode) {
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Close(table); },
        [&](zr32::RegistryRoutines& r) { return r.Close(table, ownerId, mode); });
}

// ---- plain forms ----

DbStatus DbGet(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
               short lockBias, short ownerId) {
    return GetDatabaseRec(table, keyNo, key, keyLen, data, dataLen, op, lockBias, ownerId, g_mode.load());
}

DbStatus DbRelGet(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                  short ownerId) {
    return GetNextDatabaseRec(table, keyNo, data, dataLen, op, lockBias, ownerId, g_mode.load());
}

DbStatus DbInsert(const char* table, short keyNo, void* record, short length, short ownerId) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Insert(table, record); },
        [&](zr32::RegistryRoutines& r) { return r.Insert(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbUpdate(const char* table, short keyNo, void* record, short length, short ownerId) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Update(table, keyNo, record); },
        [&](zr32::RegistryRoutines& r) { return r.Update(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbDelete(const char* table, short keyNo, short ownerId) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Delete(table, keyNo, 0); },
        [&](zr32::RegistryRoutines& r) { return r.Delete(table, keyNo, ownerId, mode); });
}

DbStatus DbOpen(const char* table, short openMode, short ownerId) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.Open(table); },
        [&](zr32::RegistryRoutines& r) { return r.Open(table, openMode, ownerId, mode); });
}

DbStatus DbOpenPath(const char* path, short openMode, short ownerId) {
    return OpenDatabasePath(path, openMode, ownerId, g_mode.load());
}

DbStatus DbClose(const char* table, short ownerId) { return CloseDatabase(table, ownerId, g_mode.load()); }

DbStatus DbCloseAll(void) {
    const short mode = g_mode.load();
    return Route(mode, Answer(DbStatusOk), [&](zr32::RegistryRoutines& r) { return r.CloseAll(mode); });
}

DbStatus DbWildCardGet(const char* table, short keyNo, void* pattern, short, void* data, short dataLen, short op,
                       short lockBias, short) {
    return Dath000MaskeHent(table, keyNo, pattern, data, dataLen, op, lockBias);
}

DbStatus Dath000MaskeHent(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                          short lockBias) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.WildCardGet(table, keyNo, pattern, data, dataLen, op); },
        [&](zr32::RegistryRoutines& r) {
            return r.WildCardGet(table, keyNo, pattern, data, dataLen, op, lockBias, mode);
        });
}

DbStatus DbStat(void*, void*) {
    return Route(g_mode.load(), Answer(DbStatusOk), [](zr32::RegistryRoutines&) { return DbStatus{0}; });
}

DbStatus DbBTRVEx(short op, void* positionBlock, void* data, unsigned short* dataLen, void* key, short keyLen,
                  short keyNo, short mode) {
    return Route(mode, Answer(DbStatusNoServer), [&](zr32::RegistryRoutines& r) {
        return r.BTRV(op, positionBlock, data, dataLen, key, keyLen, keyNo, mode);
    });
}

DbStatus DbBTRV(short op, void* positionBlock, void* data, unsigned short* dataLen, void* key, short keyLen,
                short keyNo) {
    return DbBTRVEx(op, positionBlock, data, dataLen, key, keyLen, keyNo, g_mode.load());
}

// ---- Ex forms: the request reaches mode 0; modes 1 and 2 ignore it ----

DbStatus DbGetEx(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                 short lockBias, short ownerId, DbExRequest* request) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.GetEx(table, keyNo, key, data, dataLen, op, request); },
        [&](zr32::RegistryRoutines& r) {
            return r.Get(table, keyNo, key, keyLen, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus DbRelGetEx(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                    short ownerId, DbExRequest* request) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.RelGetEx(table, keyNo, data, dataLen, op, request); },
        [&](zr32::RegistryRoutines& r) {
            return r.RelGet(table, keyNo, data, dataLen, op, lockBias, ownerId, mode);
        });
}

DbStatus DbUpdateEx(const char* table, short keyNo, void* record, short length, short ownerId, DbExRequest* request) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.UpdateEx(table, keyNo, record, request); },
        [&](zr32::RegistryRoutines& r) { return r.Update(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbInsertEx(const char* table, short keyNo, void* record, short length, short ownerId, DbExRequest* request) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.InsertEx(table, record, request); },
        [&](zr32::RegistryRoutines& r) { return r.Insert(table, keyNo, record, length, ownerId, mode); });
}

DbStatus DbDeleteEx(const char* table, short keyNo, short ownerId, DbExRequest* request) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.DeleteEx(table, keyNo, 0, request); },
        [&](zr32::RegistryRoutines& r) { return r.Delete(table, keyNo, ownerId, mode); });
}

DbStatus Dath000MaskeHentEx(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                            short lockBias, DbExRequest* request) {
    const short mode = g_mode.load();
    return Route(
        mode, [&](CDBMYSQL& d) { return d.WildCardGetEx(table, keyNo, pattern, data, dataLen, op, request); },
        [&](zr32::RegistryRoutines& r) {
            return r.WildCardGet(table, keyNo, pattern, data, dataLen, op, lockBias, mode);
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
DbStatus DbBTRVC(short op, void* positionBlock, void* data, unsigned short* dataLen, void* key, short keyLen,
                 short keyNo) {
    return DbBTRV(op, positionBlock, data, dataLen, key, keyLen, keyNo);
}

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
