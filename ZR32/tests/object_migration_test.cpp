// The object migration: old record files in the legacy record server's
// stand-in (server mode 1), read into ZRCOBJ or into dumped work tables;
// the archive tables written as an SQL script and run back by the client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveDump.h"
#include "ExportFiles.h"
#include "ObjectMigration.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace {

using exporttest::HexBytes;
using exporttest::ReadFile;

// An old controller object record (180 bytes).
std::vector<uint8_t> Controller(const std::string& id, const std::string& appl, uint8_t viewIdx, uint8_t kind) {
    // The vector starts as zeros, so each text ends in a zero byte: at most 13 characters go into
    // the 14 bytes of the id and at most 16 into the 17 of the application. Fields of two bytes,
    // such as the version at 32, have their low byte first.
    std::vector<uint8_t> r(180, 0);
    std::memcpy(&r[0], id.data(), std::min<size_t>(id.size(), 13));
    std::memcpy(&r[14], appl.data(), std::min<size_t>(appl.size(), 16));
    r[31] = viewIdx;
    r[32] = 2;  // version 2
    r[34] = 4, r[35] = 1, r[36] = static_cast<uint8_t>(viewIdx + 10), r[37] = 3, r[38] = 1;
    r[39] = 100, r[41] = 200;
    r[43] = kind;
    // The kind decides how the bytes from 44 on are laid out; three numbers share each form.
    // Another kind, like the 5 used below, leaves them zero.
    switch (kind) {
    case 0: case 82: case 87:
        for (int e = 0; e < 8; ++e) {
            // An entry is 17 bytes: 9 of name and two floats of 4. Eight of them are 136 bytes and
            // fill the record exactly from 44 to 179.
            uint8_t* s = &r[44 + 17 * e];
            std::snprintf(reinterpret_cast<char*>(s), 9, "SYM%d", e);
            s[7] = 'x';  // after the name's end: not carried over
            const float a = 1.0f * e, b = -0.5f;  // 0.0 is four zero bytes
            std::memcpy(s + 9, &a, 4);
            std::memcpy(s + 13, &b, 4);
        }
        break;
    case 1: case 78: case 85:
        std::strcpy(reinterpret_cast<char*>(&r[44]), "It's");
        // The literal is split because C is a hex digit and would otherwise be read into the \xB0
        // escape. The apostrophe above, this byte over 127 and the backslash each have to survive
        // the way through SQL.
        std::strcpy(reinterpret_cast<char*>(&r[77]), "\xB0" "C\\");
        std::strcpy(reinterpret_cast<char*>(&r[110]), "Arial");
        r[143] = 12;
        r[147] = 0xFF, r[148] = 0, r[149] = 0x80;
        break;
    case 3: case 67: case 83:
        std::strcpy(reinterpret_cast<char*>(&r[44]), "BACK\tGROUND.BMP");
        break;
    }
    return r;
}

// An old plant-picture object record (100 bytes).
std::vector<uint8_t> Picture(uint16_t id, uint8_t recType, uint8_t refType, const std::string& text) {
    // Record type 0 describes a picture, any other an object placed on one. Both use bytes 3 to
    // 94, each for its own fields, and share the id in front and the five bytes at the end. The
    // snprintf sizes cut long texts so that none runs into the next field.
    std::vector<uint8_t> r(100, 0);
    std::memcpy(&r[0], &id, 2);
    r[2] = recType;
    if (recType == 0) {
        std::snprintf(reinterpret_cast<char*>(&r[3]), 17, "%s", text.c_str());
        std::snprintf(reinterpret_cast<char*>(&r[20]), 31, "Title of %s", text.c_str());
        r[51] = 3;
        std::snprintf(reinterpret_cast<char*>(&r[53]), 42, "%s.BMP", text.c_str());
    } else {
        std::strcpy(reinterpret_cast<char*>(&r[3]), "001:005");
        std::snprintf(reinterpret_cast<char*>(&r[11]), 14, "ZRC%s", text.c_str());
        std::strcpy(reinterpret_cast<char*>(&r[25]), "APPL");
        r[42] = 10, r[44] = 20;
        // What the object refers to decides the bytes from 47 on: with 0 the number of another
        // picture, 9 here, otherwise a controller's id at 47 and its application at 61.
        r[46] = refType;
        if (refType == 0) {
            r[47] = 9;
        } else {
            std::strcpy(reinterpret_cast<char*>(&r[47]), "LINKED");
            std::strcpy(reinterpret_cast<char*>(&r[61]), "L'APPL");
        }
        std::snprintf(reinterpret_cast<char*>(&r[78]), 17, "%s title", text.c_str());
    }
    r[95] = 1, r[99] = 5;
    return r;
}

std::string Id(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "ZRC%05d", i);
    return b;
}

class ObjectMigrationTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The automation servers are registered before a test connects, and TESK.INI starts at
        // server mode 0; OldFile moves to mode 1 itself. The tables are emptied so that the row
        // counts in the tests are exact.
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        zrm::automation::Server::Register({"ZRServer.data.1"}, std::string(ZRM_TEST_BIN_DIR) + "/ZRSERV");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        for (const char* t : {"ZRCOBJ", "_ZRCOBJ_", "_MIMICOBJ_"}) Exec(std::string("DELETE FROM ") + t);
    }
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql.substr(0, 300); }
    std::string One(const std::string& sql) {
        auto rows = db().rows(sql);
        return rows.empty() || rows[0].empty() ? std::string("(none)") : rows[0][0];
    }

    // Writes the records into an old file of the legacy server; the
    // connection stays for the migration that reads them.
    void OldFile(const std::string& path, const std::vector<std::vector<uint8_t>>& records) {
        ASSERT_EQ(ZRServerInitCEx(1), 0);
        ASSERT_EQ(zr32::RegOpenPath(path.c_str(), 0, 7, 1), 0);
        for (const auto& r : records) {
            std::vector<uint8_t> copy = r;
            ASSERT_EQ(zr32::RegInsert(path.c_str(), 0, copy.data(), static_cast<short>(copy.size()), 7, 1), 0);
        }
        ASSERT_EQ(zr32::RegClose(path.c_str(), 7, 1), 0);
    }
    size_t LegacyCalls() {
        std::ifstream f(session().session_dir() + "/legacyserv.log");
        size_t n = 0;
        for (std::string l; std::getline(f, l);) ++n;
        return n;
    }
    // Used on ZRCOBJ and _ZRCOBJ_ alike, and so without the archive's file name, which differs
    // between a table and its copy. The tests index the result by position: 11 is the kind of
    // view, 12 and 13 the texts, 15 the font size, 16 the colour. Symbol is read as hex because it
    // holds zero bytes.
    static std::string Columns() {
        return "szZRCId, szZrcAppl, byViewIdx, wObjVerNo, byBlockType, byBlockNo, byParNo, byGrp, byParType, wViewX, "
               "wViewY, byViewType, u_value_szPreText, u_value_szPostText, u_value_szFontName, u_value_iFontSize, "
               "u_value_crColor, u_appl_szApplBkGnd, HEX(Symbol)";
    }
};

}  // namespace

TEST_F(ObjectMigrationTest, EveryGoodRecordReachesZRCOBJAndTheBadOneIsReported) {
    // 2 500 records in every view form; one of a form no row can hold.
    const uint8_t kinds[] = {0, 1, 3, 82, 78, 67, 87, 85, 83};
    std::vector<std::vector<uint8_t>> records;
    // Id, application, view and kind follow from i. Record 1234 is even, so APPL; 1234 % 4 is 2;
    // its kind would have been kinds[1], but it gets 5. That gives the refused key
    // ZRC01234/APPL/2/5.
    for (int i = 0; i < 2500; ++i)
        records.push_back(Controller(Id(i), i % 2 ? "APP'L" : "APPL", static_cast<uint8_t>(i % 4),
                                     i == 1234 ? 5 : kinds[i % 9]));
    // The table holds a row of its own, and one the old file repeats.
    Exec("INSERT INTO ZRCOBJ VALUES ('EARLIER', 'APPL', 0, 1, 4, 1, 10, 3, 1, 5, 5, 3, ' ', ' ', ' ', 0, 0, 'KEEP', '')");
    // The same key as record 2: even, so APPL, and view 2 % 4 = 2. The row in the table has to win
    // over the one from the file.
    Exec("INSERT INTO ZRCOBJ VALUES ('ZRC00002', 'APPL', 2, 1, 4, 1, 12, 3, 1, 5, 5, 3, ' ', ' ', ' ', 0, 0, 'OLD', '')");
    const std::string path = session().root() + "/data/ZRCOBJ.DAT";
    OldFile(path, records);

    // One bad record turns the result into refused, but the others are stored all the same.
    EXPECT_EQ(MigrateZRCObjectBtrieveDataToMySQL(path.c_str()), kMigrationRefused);
    ZRCObjectMigrationReport report{};
    ASSERT_EQ(GetZRCOBJMigrationReport(&report), 0);
    EXPECT_EQ(report.recordsRead, 2500);
    EXPECT_EQ(report.rowsRefused, 1);
    // Record 2 counts as stored although the earlier row stays. The table ends with 2500 rows:
    // EARLIER, the old ZRC00002 and 2498 new ones.
    EXPECT_EQ(report.rowsStored, 2499);
    EXPECT_EQ(report.readStatus, 9);
    char key[64] = {};
    ASSERT_EQ(GetZRCOBJMigrationRefused(0, key, sizeof key), 0);
    EXPECT_STREQ(key, "ZRC01234/APPL/2/5");
    EXPECT_EQ(GetZRCOBJMigrationRefused(1, key, sizeof key), 1);

    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCOBJ"), "2500");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCOBJ WHERE szZRCId = 'ZRC01234'"), "0");
    EXPECT_EQ(One("SELECT u_appl_szApplBkGnd FROM ZRCOBJ WHERE szZRCId = 'EARLIER'"), "KEEP");
    EXPECT_EQ(One("SELECT u_appl_szApplBkGnd FROM ZRCOBJ WHERE szZRCId = 'ZRC00002'"), "OLD");
    // Apostrophes of the application become back-quotes; the forms' columns as the records hold them.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCOBJ WHERE szZrcAppl = 'APP`L'"), "1250");
    // 10 % 9 is 1, so this record has kind 1, the form with texts, font and colour.
    auto row = db().rows("SELECT " + Columns() + " FROM ZRCOBJ WHERE szZRCId = 'ZRC00010'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][11], "1");
    EXPECT_EQ(row[0][12], "It's");
    EXPECT_EQ(row[0][13], "\xB0" "C\\");
    EXPECT_EQ(row[0][15], "12");
    EXPECT_EQ(row[0][16], std::to_string(0x008000FF));
    // A symbol view: the names cut at their end, the values as they were.
    std::vector<uint8_t> symbols;
    {
        // Record 9 has kind 0. Only its bytes 44 to 179 are compared, so it does not matter that
        // the file holds it under APP'L. The x that Controller puts behind each name, at 17 * e +
        // 7, is expected as zero.
        const auto r = Controller(Id(9), "APPL", 1, 0);
        symbols.assign(r.begin() + 44, r.begin() + 44 + 136);
        for (int e = 0; e < 8; ++e) symbols[17 * e + 7] = 0;
    }
    EXPECT_EQ("0x" + One("SELECT HEX(Symbol) FROM ZRCOBJ WHERE szZRCId = 'ZRC00009'"), HexBytes(symbols, ""));
    EXPECT_EQ(One("SELECT u_appl_szApplBkGnd FROM ZRCOBJ WHERE szZRCId = 'ZRC00011'"), "BACK\tGROUND.BMP");

    // A file without records: nothing to store.
    OldFile(session().root() + "/data/EMPTY.DAT", {});
    EXPECT_EQ(MigrateZRCObjectBtrieveDataToMySQL((session().root() + "/data/EMPTY.DAT").c_str()), kMigrationDone);
    ASSERT_EQ(GetZRCOBJMigrationReport(&report), 0);
    EXPECT_EQ(report.recordsRead, 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCOBJ"), "2500");
}

TEST_F(ObjectMigrationTest, AStopLeavesTheRowsTheTableHeldBefore) {
    Exec("INSERT INTO ZRCOBJ VALUES ('EARLIER', 'APPL', 0, 1, 4, 1, 10, 3, 1, 5, 5, 3, ' ', ' ', ' ', 0, 0, 'KEEP', '')");
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 2500; ++i) records.push_back(Controller(Id(i), "APPL", 0, 3));
    const std::string path = session().root() + "/data/ZRCOBJ.DAT";
    OldFile(path, records);
    const size_t before = LegacyCalls();
    // -1 means still running. The migration gets its own thread because the stop has to arrive
    // while it works. The wait for 300 more log lines also ends if the migration finishes early.
    std::atomic<int16_t> result{-1};
    std::thread migration([&] { result = MigrateZRCObjectBtrieveDataToMySQL(path.c_str()); });
    // The wizard's cancel, while the records are read.
    while (LegacyCalls() < before + 300 && result.load() == -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Notify_StopZRCOBJMigration();
    migration.join();
    EXPECT_EQ(result.load(), kMigrationStopped);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCOBJ"), "1");
    EXPECT_EQ(One("SELECT u_appl_szApplBkGnd FROM ZRCOBJ WHERE szZRCId = 'EARLIER'"), "KEEP");
    ZRCObjectMigrationReport report{};
    ASSERT_EQ(GetZRCOBJMigrationReport(&report), 0);
    EXPECT_EQ(report.result, kMigrationStopped);
    EXPECT_LT(report.recordsRead, 2500);
    EXPECT_EQ(report.rowsStored, 0);
    // No stop is kept for the next run.
    Notify_StopZRCOBJMigration();
    OldFile(path, {Controller(Id(1), "APPL", 0, 3)});
    EXPECT_EQ(MigrateZRCObjectBtrieveDataToMySQL(path.c_str()), kMigrationDone);
    // EARLIER and the one new record: the stop sent while nothing ran had no effect, and OldFile
    // began a new file, or the 2500 old records would have come in as well.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCOBJ"), "2");
}

TEST_F(ObjectMigrationTest, ArchiveDumpsAndTheScriptRunBackIntoAnEmptyDatabase) {
    const std::string data = session().root() + "/data";
    const std::string pictures = data + "/MIMICOBJ.DAT", controllers = data + "/ZRCOBJ.DAT";
    // The archive's old files as the program unpacked them; the record server reads them.
    std::filesystem::create_directories(data);
    std::ofstream(pictures) << "old";
    std::ofstream(controllers) << "old";
    OldFile(pictures, {Picture(1, 0, 0, "Shop"), Picture(1, 1, 0, "A1"), Picture(1, 1, 1, "A2")});
    OldFile(controllers, {Controller(Id(1), "APP'L", 0, 0), Controller(Id(2), "APPL", 1, 1),
                          Controller(Id(3), "APPL", 2, 3)});
    const std::string picDump = session().root() + "/out/pictures.txt", ctlDump = session().root() + "/out/objects.txt";
    std::filesystem::create_directories(session().root() + "/out");
    EXPECT_EQ(ExportVuvudBtriveDataToMySQL("", pictures.c_str(), controllers.c_str(), picDump.c_str(), ctlDump.c_str()),
              kMigrationBadArgument);
    EXPECT_EQ(ExportVuvudBtriveDataToMySQL("Shop'1.zip", pictures.c_str(), controllers.c_str(), picDump.c_str(),
                                           ctlDump.c_str()),
              kMigrationDone);
    // The dumps are written by this client; the work tables are gone.
    EXPECT_EQ(db().rows("SHOW TABLES LIKE '%\\_TMP'").size(), 0u);
    // The first field of a dumped row is the archive name, so each position is one higher than in
    // Columns(): the application is 2, the background 18, the symbols 19.
    const auto objects = zrtab::ParseDump(ReadFile(ctlDump));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0][0].value_or(""), "Shop'1.zip");
    EXPECT_EQ(objects[0][2].value_or(""), "APP'L");  // the archive keeps the text as it was
    EXPECT_EQ(objects[0][19]->size(), 136u);
    // Byte 9 follows the nine bytes of the first name and starts its first float, 0.0.
    EXPECT_EQ((*objects[0][19])[9], '\0');  // a zero byte inside the symbol block survives
    EXPECT_EQ(objects[2][18].value_or(""), "BACK\tGROUND.BMP");
    const auto picRows = zrtab::ParseDump(ReadFile(picDump));
    ASSERT_EQ(picRows.size(), 3u);
    EXPECT_EQ(picRows[0][3].value_or(""), "Shop");
    EXPECT_EQ(picRows[1][13].value_or(""), "9");       // refers to picture 9
    EXPECT_EQ(picRows[2][15].value_or(""), "L'APPL");  // refers to a controller

    // The program loads the dumps into the archive tables.
    for (const auto& [table, rows] : {std::pair{"_ZRCOBJ_", objects}, std::pair{"_MIMICOBJ_", picRows}}) {
        for (const auto& r : rows) {
            std::string values;
            for (const auto& v : r) {
                if (!values.empty()) values += ",";
                // Keeps NULL, empty and filled fields apart. Filled ones go in as hex, so that
                // quotes, tabs, zero bytes and 0xB0 need no escaping; substr(2) drops the 0x
                // because the X'...' form takes digits alone.
                values += v ? (v->empty() ? std::string("''")
                                          : "_latin1 X'" + HexBytes(std::vector<uint8_t>(v->begin(), v->end()), "").substr(2) + "'")
                            : std::string("NULL");
            }
            Exec(std::string("INSERT INTO ") + table + " VALUES (" + values + ")");
        }
    }
    ASSERT_EQ(ZRServerInit(), 0);
    const std::string script = session().root() + "/out/objects.sql";
    ASSERT_EQ(ExportZRCObjectDataToSqlFile(script.c_str(), "_ZRCOBJ_", "Copy'2"), 0);
    // Writes to the same script as the call before and has to add to it: the rows of both tables
    // are looked for in the copy later.
    ASSERT_EQ(ExportZRCObjectDataToSqlFile(script.c_str(), "_MIMICOBJ_", "Copy'2"), 0);
    ZRServerUnInitC();
    std::string text = ReadFile(script);
    ASSERT_EQ(text.rfind("use zrm_migration;\n", 0), 0u);

    // Run back by the database's own client into an empty database.
    const std::string copy = database() + "_c";
    Exec("CREATE DATABASE " + copy);
    Exec("CREATE TABLE " + copy + "._ZRCOBJ_ LIKE _ZRCOBJ_");
    Exec("CREATE TABLE " + copy + "._MIMICOBJ_ LIKE _MIMICOBJ_");
    // Points each "use" line at the copy, else the script would run into the database
    // zrm_migration. The loop ends because the new line no longer matches.
    for (size_t at; (at = text.find("use zrm_migration;\n")) != std::string::npos;)
        text.replace(at, std::strlen("use zrm_migration;\n"), "use " + copy + ";\n");
    const std::string run = session().root() + "/out/run.sql", cnf = session().root() + "/out/client.cnf";
    std::ofstream(run, std::ios::binary) << text;
    {
        // The inner block closes the file, so it is written out before the client reads it.
        // Passing the login this way keeps the password off the command line.
        std::ofstream c(cnf);
        c << "[client]\nhost=" << server().host << "\nport=" << server().port << "\nuser=" << server().user
          << "\npassword=" << server().password << "\n";
    }
    chmod(cnf.c_str(), 0600);
    // The mysql client accepts --defaults-extra-file only as its first option. With latin1 it
    // takes bytes such as 0xB0 as single characters.
    EXPECT_EQ(std::system(("mysql --defaults-extra-file=" + cnf + " --default-character-set=latin1 < " + run).c_str()),
              0);
    const std::string order = " ORDER BY szZRCId, byViewIdx";
    auto source = db().rows("SELECT " + Columns() + " FROM _ZRCOBJ_" + order);
    auto copied = db().rows("SELECT " + Columns() + " FROM " + copy + "._ZRCOBJ_" + order);
    ASSERT_EQ(source.size(), 3u);
    // The script turns apostrophes in the application into back-quotes, so APP'L comes back as
    // APP`L. The other columns are compared as they are: It's keeps its apostrophe.
    for (auto& r : source) std::replace(r[1].begin(), r[1].end(), '\'', '`');
    EXPECT_EQ(copied, source);
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + copy + "._ZRCOBJ_ WHERE szArqFileName = 'Copy''2'"), "3");
    const std::string pictureColumns =
        "wVuvudObjectId, byRecType, mobd_szVuvudName, mobd_szVuvudTitle, mobd_wObjVerNo, mobd_szPictFileName, "
        "moad_apk_szSysAdr, moad_apk_szZRCId, moad_apk_szZrcAppl, moad_apk_wVuvudX, moad_apk_wVuvudY, "
        "moad_byObjectRefType, moad_u_wVuvudObjectId, moad_u_ZRCId_szZRCId, moad_u_ZRCId_szZrcAppl, moad_szApplTitle, "
        "byReserved1, byReserved2, byReserved3, byReserved4, byReserved5";
    const std::string pictureOrder = " ORDER BY byRecType, moad_szApplTitle";
    // Picture rows are compared unchanged: L'APPL keeps its apostrophe here, unlike the
    // application in the controller rows.
    EXPECT_EQ(db().rows("SELECT " + pictureColumns + " FROM " + copy + "._MIMICOBJ_" + pictureOrder),
              db().rows("SELECT " + pictureColumns + " FROM _MIMICOBJ_" + pictureOrder));
    Exec("DROP DATABASE " + copy);

    // An empty table gives the "use" line alone; a script that cannot be opened, 9.
    Exec("DELETE FROM _ZRCOBJ_");
    const std::string empty = session().root() + "/out/empty.sql";
    ASSERT_EQ(ZRServerInit(), 0);
    EXPECT_EQ(ExportZRCObjectDataToSqlFile(empty.c_str(), "_ZRCOBJ_", "X"), 0);
    EXPECT_EQ(ExportZRCObjectDataToSqlFile((session().root() + "/none/x.sql").c_str(), "_ZRCOBJ_", "X"), 9);
    ZRServerUnInitC();
    EXPECT_EQ(ReadFile(empty), "use zrm_migration;\n");
}
