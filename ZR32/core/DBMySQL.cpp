#include "DBMySQL.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The table list, tested in this order; the first match wins. A rule with a
// prefix also takes every name that begins with it.
struct TableRule {
    const char* names[6];
    const char* prefix;
    const char* cls;
};

const TableRule kTableRules[] = {
    {{"EVENTLOG"}, nullptr, "CMySQLEVENTLOG"},
    {{"ALARLIST"}, nullptr, "CMySQLALARLIST"},
    {{"TESKTEXT"}, nullptr, "CMySQLTESKTEXT"},
    {{"ZRLOG", "ZRZRALOG", "ZRLOGXP", "ZRBUFLOG", "ZRTMPLOG"}, "ZRLOG_", "CMySQLZRLOG"},
    {{"ZRCDES", "ZRC47DES"}, nullptr, "CMySQLZRCDES"},
    {{"TMPDES"}, nullptr, "CMySQLTMPDES"},
    {{"BRUGER"}, nullptr, "CMySQLBRUGER"},
    {{"NETCNF"}, nullptr, "CMySQLNETCNF"},
    {{"PRINTQUE"}, nullptr, "CMySQLPRINTQUE"},
    {{"ZRTBRUG"}, nullptr, "CMySQLZRTBRUG"},
    {{"EVENTTYP"}, nullptr, "CMySQLEVENTTYP"},
    {{"ZRTAPPL"}, nullptr, "CMySQLZRTAPPL"},
    {{"LISTKRIT"}, nullptr, "CMySQLLISTKRIT"},
    {{"SYSTALAR"}, nullptr, "CMySQLSYSTALAR"},
    {{"ZRLOGCOL"}, nullptr, "CMySQLZRLOGCOL"},
    {{"DELAYLST"}, nullptr, "CMySQLDELAYLST"},
    {{"VNETCNF", "VNETCNF2"}, nullptr, "CMySQLVNETCNF"},
    {{"PARLIST"}, nullptr, "CMySQLPARLIST"},
    {{"PARLISTZRSC"}, nullptr, "CMySQLPARLISTZRSC"},
    {{"ZRASCAN"}, nullptr, "CMySQLZRASCAN"},
    {{"ZRASCANNEXT"}, nullptr, "CMySQLZRASCANEX"},
    {{"ZR2LOG", "ZR2LOGTM", "ZR2LOGXP"}, "ZR2LOG_", "CMySQLZR2LOG"},
    {{"ZR2LOGCL"}, nullptr, "CMySQLZR2LOGCL"},
    {{"ZR2LOGD"}, nullptr, "CMySQLAUTOLOGD"},
    {{"ZR2LOGDF"}, nullptr, "CMySQLZR2LOGDF"},
    {{"AUTOLOGD"}, nullptr, "CMySQLAUTOLOGD"},
    {{"ARUTEBUF"}, nullptr, "CMySQLARUTEBUF"},
    {{"ARUTEDEF"}, nullptr, "CMySQLARUTEDEFEXTEND"},
    {{"ZRLIST"}, nullptr, "CMySQLZRLOGLST"},
    {{"ZRLOGDEF", "ZRA61LOG"}, nullptr, "CMYSQLZRLOGDEF"},
    {{"MCPARDEF"}, nullptr, "CMySQLMCPARDEF"},
    {{"MIMICOBJ", "MIMICOBN"}, nullptr, "CMySQLMIMICOBJ"},
    {{"ZRCOBJ"}, nullptr, "CMySQLZRCOBJ"},
    {{"MCDEF"}, nullptr, "CMySQLMCDEF"},
    {{"ZRSCMCDEF"}, nullptr, "CMySQLMCDEFZRSC"},
    {{"_ZRCOBJ_"}, nullptr, "CMySQL_ZRCOBJ_"},
    {{"_MIMICOBJ_"}, nullptr, "CMySQL_MIMICOBJ_"},
    {{"TESKTEXT_LANGVERSION"}, nullptr, "CMySQLLANGVERSION"},
};

// Registered table classes by class name. Filled by static initialisers of
// the table classes, so it is built on first use.
std::map<std::string, TableInstanceFn>& Registry() {
    static std::map<std::string, TableInstanceFn> r;
    return r;
}
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
// Moves on with every change of the registry (under its mutex).
unsigned g_registry_generation = 1;

std::mutex g_instance_mutex;
CDBMYSQL* g_instance = nullptr;

}  // namespace

const char* CDBMYSQL::ClassNameOf(const char* table) {
    if (!table) return nullptr;
    for (const TableRule& rule : kTableRules) {
        for (const char* n : rule.names) {
            if (n && strcasecmp(n, table) == 0) return rule.cls;
        }
        if (rule.prefix && strncasecmp(rule.prefix, table, std::strlen(rule.prefix)) == 0) return rule.cls;
    }
    return nullptr;
}

TableInstanceFn CDBMYSQL::RegisterTableClass(const char* className, TableInstanceFn getInstance) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& r = Registry();
    ++g_registry_generation;
    TableInstanceFn old = nullptr;
    if (auto it = r.find(className); it != r.end()) old = it->second;
    if (getInstance) {
        r[className] = getInstance;
    } else {
        r.erase(className);
    }
    return old;
}

CMySQLDataBase* CDBMYSQL::FindTable(const char* name) {
    m_table = nullptr;
    m_found = false;
    if (!name) return nullptr;
    TableInstanceFn fn = nullptr;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        if (m_lastFn && m_lastGeneration == g_registry_generation && std::strcmp(name, m_lastName) == 0) {
            fn = m_lastFn;
        } else {
            const char* cls = ClassNameOf(name);
            if (!cls) return nullptr;
            auto it = Registry().find(cls);
            if (it != Registry().end()) fn = it->second;
            m_lastFn = nullptr;
            if (fn && std::strlen(name) < sizeof m_lastName) {
                std::strcpy(m_lastName, name);
                m_lastFn = fn;
                m_lastGeneration = g_registry_generation;
            }
        }
    }
    if (!fn) return nullptr;
    m_table = fn();
    m_found = m_table != nullptr;
    return m_table;
}

template <class Op>
short CDBMYSQL::Dispatch(const char* name, short notFound, Op op) {
    CCritSectLock lock(m_cs.Get());
    CMySQLDataBase* t = FindTable(name);
    if (!m_found || !t) return notFound;
    return op(t, name);
}

void CDBMYSQL::ResolveExName(ExKind kind, const char* table, const DbExRequest* req, char* out) {
    std::memset(out, 0, 100);
    if (table) std::memcpy(out, table, strnlen(table, 99));
    if (!req) return;
    // The request's fields are bounded by their widths, whatever a caller put there.
    char phys[109] = {}, rec[109] = {};
    std::memcpy(phys, req->szPhysTable, sizeof req->szPhysTable);
    std::memcpy(rec, req->szTable, sizeof req->szTable);
    bool usePhys;
    if (kind == ExKind::Read) {
        usePhys = phys[0] && rec[0] && std::strcmp(phys, rec) != 0;
    } else {
        usePhys = std::strcmp(phys, rec) != 0;
    }
    if (usePhys) {
        std::memset(out, 0, 100);
        std::memcpy(out, phys, strnlen(phys, 99));
    }
}

short CDBMYSQL::Insert(const char* table, void* record) {
    return Dispatch(table, 1, [&](CMySQLDataBase* t, const char* n) { return t->Insert(n, record); });
}

short CDBMYSQL::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    return Dispatch(table, 1,
                    [&](CMySQLDataBase* t, const char* n) { return t->Get(n, keyNo, key, record, recordLen, op); });
}

short CDBMYSQL::WildCardGet(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                            short op) {
    return Dispatch(table, 1, [&](CMySQLDataBase* t, const char* n) {
        return t->WildCardGet(n, keyNo, pattern, record, recordLen, op);
    });
}

short CDBMYSQL::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    return Dispatch(table, 1,
                    [&](CMySQLDataBase* t, const char* n) { return t->RelGet(n, keyNo, record, recordLen, op); });
}

short CDBMYSQL::Update(const char* table, short keyNo, void* record) {
    return Dispatch(table, 1, [&](CMySQLDataBase* t, const char* n) { return t->Update(n, keyNo, record); });
}

short CDBMYSQL::Delete(const char* table, short keyNo, short ignored) {
    return Dispatch(table, 1, [&](CMySQLDataBase* t, const char* n) { return t->Delete(n, keyNo, ignored); });
}

short CDBMYSQL::InsertEx(const char* table, void* record, DbExRequest* req) {
    if (!req) return 1;
    char name[100];
    ResolveExName(ExKind::Read, table, req, name);
    return Dispatch(name, 1, [&](CMySQLDataBase* t, const char* n) { return t->InsertEx(n, record, req); });
}

short CDBMYSQL::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                      DbExRequest* req) {
    if (!req) return 1;
    char name[100];
    ResolveExName(ExKind::Read, table, req, name);
    return Dispatch(name, 1, [&](CMySQLDataBase* t, const char* n) {
        return t->GetEx(n, keyNo, key, record, recordLen, op, req);
    });
}

short CDBMYSQL::WildCardGetEx(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                              short op, DbExRequest* req) {
    if (!req) return 1;
    char name[100];
    ResolveExName(ExKind::Read, table, req, name);
    return Dispatch(name, 1, [&](CMySQLDataBase* t, const char* n) {
        return t->WildCardGetEx(n, keyNo, pattern, record, recordLen, op, req);
    });
}

short CDBMYSQL::RelGetEx(const char* table, short keyNo, void* record, short recordLen, short op,
                         DbExRequest* req) {
    if (!req) return 1;
    char name[100];
    ResolveExName(ExKind::Read, table, req, name);
    return Dispatch(name, 1, [&](CMySQLDataBase* t, const char* n) {
        return t->RelGetEx(n, keyNo, record, recordLen, op, req);
    });
}

short CDBMYSQL::UpdateEx(const char* table, short keyNo, void* record, DbExRequest* req) {
    char name[100];
    ResolveExName(ExKind::Write, table, req, name);
    return Dispatch(name, 1, [&](CMySQLDataBase* t, const char* n) { return t->UpdateEx(n, keyNo, record, req); });
}

short CDBMYSQL::DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* req) {
    char name[100];
    ResolveExName(ExKind::Write, table, req, name);
    return Dispatch(name, 1,
                    [&](CMySQLDataBase* t, const char* n) { return t->DeleteEx(n, keyNo, ignored, req); });
}

short CDBMYSQL::Open(const char* table) {
    return Dispatch(table, DbStatusUnknownTable, [&](CMySQLDataBase* t, const char*) { return t->Open(); });
}

short CDBMYSQL::Close(const char* table) {
    return Dispatch(table, 1, [&](CMySQLDataBase* t, const char*) {
        short r = t->Close();
        m_table = nullptr;  // the class may have destroyed its object
        return r;
    });
}

char* CDBMYSQL::TableNameOfPath(char* path) {
    CCritSectLock lock(m_cs.Get());
    if (!path) return nullptr;
    char* name = path;
    for (char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    if (char* dot = std::strchr(name, '.')) *dot = '\0';
    return name;
}

short CDBMYSQL::CopyTable(char* sourcePath, char* targetPath) {
    CCritSectLock lock(m_cs.Get());
    const char* source = TableNameOfPath(sourcePath);
    const char* target = TableNameOfPath(targetPath);
    if (!source || !target) return DbStatusUnknownTable;
    CMySQLDataBase* t = FindTable(target);
    if (!m_found || !t) return DbStatusUnknownTable;
    return t->CopyFrom(source, target);
}

short CDBMYSQL::ReplaceCharacter(const char* table, void* text, short kind, unsigned short from,
                                 unsigned short to) {
    // The lookup may create the table object, so it runs under the lock too.
    return Dispatch(table, 1, [&](CMySQLDataBase* t, const char* n) {
        return t->ReplaceCharacter(n, text, kind, from, to);
    });
}

CDBMYSQL* CDBMYSQLGetInstance(int onlyExisting) {
    std::lock_guard<std::mutex> lock(g_instance_mutex);
    if (!g_instance && onlyExisting == 0) g_instance = new CDBMYSQL();
    return g_instance;
}

void CDBMYSQLReleaseInstance() {
    std::lock_guard<std::mutex> lock(g_instance_mutex);
    delete g_instance;
    g_instance = nullptr;
}

CDBFACTORY::CDBFACTORY() : m_db(CDBMYSQLGetInstance(0)) {}

CDBFACTORY::~CDBFACTORY() { CDBMYSQLReleaseInstance(); }

namespace {
// Built while the library loads, so the dispatcher exists before the first record call.
CDBFACTORY g_factory;
}  // namespace
