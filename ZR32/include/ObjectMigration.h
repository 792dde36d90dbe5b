// The take-over of the controller and plant-picture objects from the old
// record files (read through the legacy record server) into MySQL: work
// tables dumped into text files for a picture archive, the controller
// objects straight into ZRCOBJ, and the archive tables as an SQL script.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "MySQLDirect.h"

// How a migration ended.
enum ObjectMigrationResult : int16_t {
    kMigrationDone = 0,      // every record read was stored
    kMigrationRefused = 1,   // some records could not be stored (GetZRCOBJMigrationReport names them)
    kMigrationStopped = 2,   // stopped on request: nothing of the run was kept
    kMigrationNoFile = 3,    // an old file could not be opened or read
    kMigrationDbFailed = 4,  // the database could not be reached, or a work table or dump failed
    kMigrationBadArgument = 9,
};

#pragma pack(push, 1)
struct ZRCObjectMigrationReport {
    int32_t recordsRead;    // records read from the old file
    int32_t rowsStored;     // rows sent in statements the server took (rows already there are kept as they were)
    int32_t rowsRefused;    // rows the server refused, each on its own
    int16_t readStatus;     // the record status that ended the reading: 9 at the end of the file
    int16_t result;         // ObjectMigrationResult
};
#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif

// The picture object file and the controller object file into the work
// tables _MIMICOBJ_TMP and _ZRCOBJ_TMP, each dumped into its text file and
// dropped. Any argument may be null; a name tag given empty answers 9.
int16_t ExportVuvudBtriveDataToMySQL(const char* nameTag, const char* pictureObjectFile,
                                     const char* controllerObjectFile, const char* pictureDumpFile,
                                     const char* controllerDumpFile);
// The controller object file into ZRCOBJ: an ObjectMigrationResult.
int16_t MigrateZRCObjectBtrieveDataToMySQL(const char* controllerObjectFile);
// Asks the running migration to stop.
void Notify_StopZRCOBJMigration(void);
// The figures of the last migration of this process; 0, or 1 when none ran.
int16_t GetZRCOBJMigrationReport(ZRCObjectMigrationReport* report);
// The key of the index-th refused record (from 0) as "ZRCId/ZrcAppl/view index/view kind"; 0, or 1 when there is none.
int16_t GetZRCOBJMigrationRefused(int32_t index, char* text, int32_t size);
// The rows of _ZRCOBJ_ or _MIMICOBJ_ as INSERT statements appended to the
// script, each tagged with the name tag: 0, or 9 when the script cannot be
// opened or written.
int16_t ExportZRCObjectDataToSqlFile(const char* scriptPath, const char* tableName, const char* nameTag);

#ifdef __cplusplus
}
#endif

class CObjectMigration {
public:
    CObjectMigration();
    ~CObjectMigration();
    CObjectMigration(const CObjectMigration&) = delete;
    CObjectMigration& operator=(const CObjectMigration&) = delete;

    int16_t Run();
    int16_t ExportPictureObjects();
    int16_t ExportControllerObjects();
    int16_t MigrateControllerObjects(const std::string& table);
    // Sends the rows in statements of up to 1001 rows; a statement the server
    // refuses is sent again row by row, so only the bad rows are lost.
    // False when it was stopped.
    bool InsertRows(const std::string& table, const std::vector<std::string>& rows,
                    const std::vector<std::string>& keys);
    std::string PictureObjectRow(const uint8_t* record) const;
    std::string ControllerObjectRow(const uint8_t* record) const;
    std::string MigratedControllerObjectRow(uint8_t* record) const;
    short CreateWorkTable(const std::string& model, const std::string& workTable);
    static bool FileExists(const std::string& path);
    static std::string DoubleBackslashes(const std::string& path);
    static void ReplaceChar(char* text, size_t width, char from, char to);

    void RequestStop() { stopRequest = 1; }
    const ZRCObjectMigrationReport& Report() const { return report; }
    const std::vector<std::string>& RefusedKeys() const { return refusedKeys; }

    std::string pictureObjectFile, controllerObjectFile, pictureDumpFile, controllerDumpFile, nameTag;
    int16_t serverMode = 1;

private:
    // Reads every record of an old file (key 0 order) into rows; the read
    // status that ended it, 9 at the end of the file.
    template <class RowOf>
    int16_t ReadFile(const std::string& path, size_t recordLen, size_t keyLen, RowOf rowOf, bool watchStop);
    int16_t ExportToDump(const std::string& path, size_t recordLen, size_t keyLen, const std::string& model,
                         const std::string& work, const std::string& dump, bool pictures);

    CMySQLDirect sqlDb;
    std::vector<std::string> rows;
    std::vector<std::string> rowKeys;
    std::vector<std::string> refusedKeys;
    ZRCObjectMigrationReport report{};
    std::atomic<uint8_t> stopRequest{0};
};
