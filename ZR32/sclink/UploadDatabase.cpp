// One MySQL connection per process for the configuration upload program's
// own statements. It uses the account of DATABASE.INI and is made on first
// use; a connection that could not be made, or that was lost, is made again
// by the next statement.
#include "UploadDatabase.h"

#include <memory>
#include <string>

#include "DbSettings.h"
#include "ZR32Internal.h"

namespace {

struct UploadConnection {
    std::unique_ptr<zrsql::Connection> connection;
    std::unique_ptr<zrsql::Result> result;
};

UploadConnection& Upload() {
    static UploadConnection state;
    return state;
}

// 0 when the connection stands, else the return number of the failed connect.
int Connect(UploadConnection& u) {
    if (!u.connection) {
        DbSettings settings;
        settings.Load();
        u.connection = std::make_unique<zrsql::Connection>(settings.ConnectParams());
    }
    if (u.connection->connected()) return zrsql::kOk;
    const int rc = u.connection->connect();
    if (rc != zrsql::kOk) {
        zr32::DebugText(("Cfgload connection: " + u.connection->error() + "\n").c_str());
        // The settings are read again for the next try.
        u.connection.reset();
    }
    return rc;
}

}  // namespace

extern "C" int Cfgload_1_Execute(const char* sql) {
    UploadConnection& u = Upload();
    u.result.reset();
    if (!sql) return zrsql::kInvalidArgument;
    if (const int rc = Connect(u); rc != zrsql::kOk) return rc;
    zrsql::Outcome outcome = u.connection->query(sql, true);
    if (outcome.rc == zrsql::kOk) u.result = std::move(outcome.result);
    return outcome.rc;
}

extern "C" char** Cfgload_1_GetFirstRecord(void) {
    UploadConnection& u = Upload();
    return u.result ? u.result->next_row() : nullptr;
}

extern "C" char** Cfgload_1_GetNextRecord(void) { return Cfgload_1_GetFirstRecord(); }

extern "C" void Cfgload_1_ClearSQLResult(void) { Upload().result.reset(); }
