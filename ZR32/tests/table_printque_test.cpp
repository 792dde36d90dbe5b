// The print queue served through the record exports in server mode 0,
// against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlarmTableTest.h"
#include "DBMySQL.h"
#include "PRINTQUE.h"

using namespace alarmtest;

namespace {

constexpr short kLen = sizeof(PRINTQUE);

PRINTQUE FileRequest(const char* when, const std::string& doc) {
    PRINTQUE r{};
    PutTime(r.AnfordTid, when);
    r.AnfordType = 0;
    r.PrinterDest = 2;
    Put(r.file.u_PrintFile_DokumNavn, doc);
    Put(r.file.u_PrintFile_RappFil, "/reports/" + doc + ".txt");
    Put(r.Fill, "fill");
    return r;
}

PRINTQUE ReportRequest(const char* when, int16_t reportType, const std::string& text) {
    PRINTQUE r{};
    PutTime(r.AnfordTid, when);
    r.AnfordType = 1;
    r.PrinterDest = 2;
    PRINTQUE_REPORT& p = r.report;
    p.u_ARappData_iARappType = reportType;
    const uint16_t value = 0x1234;  // the receiver's 16-bit value in the two bytes
    std::memcpy(&p.u_ARappData_byData0, &value, 2);
    PutTime(p.u_ARappData_dtTidStemp, "2024-06-01 08:00:00");
    Put(p.u_ARappData_BrugInit, text);
    if (reportType == 203 || reportType == 205) {
        p.us.u_ARappData_u_struct_US_byAlarmStat = 1;
        Put(p.us.u_ARappData_u_struct_US_szIdCodeZRC, "ZRC");
        Put(p.us.u_ARappData_u_struct_US_szIdCodeZRA, "ZRA");
        Put(p.us.u_ARappData_u_struct_US_szAlarmTxt, text);
        Put(p.us.u_ARappData_u_struct_US_szUserTxt, text);
    } else {
        Put(p.sys.u_ARappData_u_struct_sys_SYSLOGTP, "12");
        Put(p.sys.u_ARappData_u_struct_sys_SYSLOGTPTX, "type text");
        Put(p.sys.u_ARappData_u_struct_sys_SYSLOGTX, text);
    }
    p.u_ARappData_uVirAddr = 0x80000001u;
    p.byDeviceType = '%';
    Put(r.Fill, text);
    return r;
}

class PrintQue : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"PRINTQUE"}; }
    std::vector<const char*> SqlTables() const override { return {"PRINTQUE"}; }

    // The queue as the receiver works it: read, print, delete, until no request is left.
    std::vector<std::string> Drain(short op) {
        std::vector<std::string> served;
        PRINTQUE r{};
        short st;
        while ((st = DbRelGetC("PRINTQUE", 0, &r, kLen, op, 0)) == 0 && served.size() < 20) {
            served.push_back(r.AnfordType == 0 ? r.file.u_PrintFile_DokumNavn : r.Fill);
            EXPECT_EQ(DbDeleteC("PRINTQUE", 0), 0);
        }
        EXPECT_EQ(st, 9);
        return served;
    }
};

TEST_F(PrintQue, ServedFirstInFirstOut) {
    // Queued out of time order, two of the same second; one request taken out
    // in between, so that a later one may take its place in the table.
    for (auto [when, doc] : {std::pair{"2024-06-01 10:00:05", "A"}, {"2024-06-01 10:00:01", "B"},
                             {"2024-06-01 10:00:05", "C"}}) {
        PRINTQUE r = FileRequest(when, doc);
        ASSERT_EQ(DbInsertC("PRINTQUE", 0, &r, kLen), 0);
    }
    ASSERT_TRUE(db().exec("DELETE FROM PRINTQUE WHERE u_PrintFile_DokumNavn = 'B'"));
    for (const char* doc : {"D", "E"}) {
        PRINTQUE r = FileRequest("2024-06-01 09:00:00", doc);
        ASSERT_EQ(DbInsertC("PRINTQUE", 0, &r, kLen), 0);
    }
    EXPECT_EQ(Drain(6), (std::vector<std::string>{"A", "C", "D", "E"}));
    // Whatever the DbOp, the same.
    for (const char* doc : {"F", "G"}) {
        PRINTQUE r = FileRequest("2024-06-01 09:00:00", doc);
        ASSERT_EQ(DbInsertC("PRINTQUE", 0, &r, kLen), 0);
    }
    EXPECT_EQ(Drain(13), (std::vector<std::string>{"F", "G"}));
    EXPECT_EQ(DbDeleteC("PRINTQUE", 0), 1);  // nothing kept
}

TEST_F(PrintQue, RequestsRoundTrip) {
    std::vector<PRINTQUE> requests = {FileRequest("2024-06-01 10:00:00", "doc")};
    for (const std::string& text : HostileTexts()) {
        requests.push_back(FileRequest("2024-06-01 10:00:00", text));
        requests.push_back(ReportRequest("2024-06-01 10:00:00", 203, text));
        requests.push_back(ReportRequest("2024-06-01 10:00:00", 208, text));
    }
    for (const PRINTQUE& in : requests) {
        SCOPED_TRACE(in.AnfordType == 0 ? in.file.u_PrintFile_DokumNavn : in.Fill);
        ASSERT_TRUE(db().exec("DELETE FROM PRINTQUE"));
        PRINTQUE sent = in;
        ASSERT_EQ(DbInsertC("PRINTQUE", 0, &sent, kLen), 0);
        Marked<PRINTQUE> out;
        ASSERT_EQ(DbRelGetC("PRINTQUE", 0, out.bytes, kLen, 6, 0), 0);
        // Only the union member of the request's type is read.
        PRINTQUE expect = in;
        unsigned char* e = reinterpret_cast<unsigned char*>(&expect);
        if (in.AnfordType == 1 && in.report.u_ARappData_iARappType == 203) {
            // Apostrophes of the alarm text are stored as back-quotes (the caller's
            // record holds them too) and read as apostrophes.
            EXPECT_EQ(std::strchr(sent.report.us.u_ARappData_u_struct_US_szAlarmTxt, '\''), nullptr);
            std::string t = in.report.us.u_ARappData_u_struct_US_szAlarmTxt;
            std::replace(t.begin(), t.end(), '`', '\'');
            Put(expect.report.us.u_ARappData_u_struct_US_szAlarmTxt, t);
            // Bytes of the part that no unit alarm field covers keep the buffer's marker.
            std::memset(e + 170, 0xEE, 230 - 170);
        }
        const unsigned char* got = out.bytes;
        for (size_t i = 0; i < sizeof(PRINTQUE); ++i) ASSERT_EQ(got[i], e[i]) << "byte " << i;
        ASSERT_EQ(DbDeleteC("PRINTQUE", 0), 0);
        EXPECT_EQ(Count("PRINTQUE"), 0);
    }
}

TEST_F(PrintQue, ColumnsOfEachRequestType) {
    PRINTQUE sys = ReportRequest("2024-06-01 10:00:00", 204, "system text");
    ASSERT_EQ(DbInsertC("PRINTQUE", 0, &sys, kLen), 0);
    // The two bytes go into the columns they are read from; the unit alarm columns stay empty.
    auto row = Rows("SELECT u_ARappData_byData0, u_ARappData_byData1, u_ARappData_u_struct_US_byAlarmStat, "
                    "u_ARappData_u_struct_US_szAlarmTxt, u_PrintFile_DokumNavn, u_ARappData_u_struct_sys_SYSLOGTX "
                    "FROM PRINTQUE")[0];
    EXPECT_EQ(row, (std::vector<std::string>{"52", "18", "0", "", "", "system text"}));
    // A file request stores the report columns empty, its time stamp the zero date.
    ASSERT_TRUE(db().exec("DELETE FROM PRINTQUE"));
    PRINTQUE file = FileRequest("2024-06-01 10:00:00", std::string(39, '\''));
    const PRINTQUE before = file;
    ASSERT_EQ(DbInsertC("PRINTQUE", 0, &file, kLen), 0);
    EXPECT_EQ(std::memcmp(&file, &before, kLen), 0);  // escaped on a copy, not in the record
    row = Rows("SELECT u_PrintFile_DokumNavn, u_ARappData_dtTidStemp, u_ARappData_iARappType FROM PRINTQUE")[0];
    EXPECT_EQ(row, (std::vector<std::string>{std::string(39, '\''), "0000-00-00 00:00:00", "0"}));
    // A report of no known type is refused and stores nothing.
    PRINTQUE odd = ReportRequest("2024-06-01 10:00:00", 207, "x");
    EXPECT_NE(DbInsertC("PRINTQUE", 0, &odd, kLen), 0);
    odd.AnfordType = 3;
    EXPECT_NE(DbInsertC("PRINTQUE", 0, &odd, kLen), 0);
    EXPECT_EQ(Count("PRINTQUE"), 1);
    // Get by time: at or after, ascending.
    PRINTQUE r{};
    char key[20];
    PutTime(key, "2024-06-01 09:00:00");
    EXPECT_EQ(DbGetC("PRINTQUE", 0, key, 20, &r, kLen, 9, 0), 0);
    EXPECT_EQ(DbGetC("PRINTQUE", 0, key, 20, &r, kLen, 5, 0), 9);
}

TEST_F(PrintQue, RestoresFromItsBackup) {
    PRINTQUE live = FileRequest("2024-06-01 10:00:00", "live");
    ASSERT_EQ(DbInsertC("PRINTQUE", 0, &live, kLen), 0);
    char source[] = "data/PRINTQUE.BAK", target[] = "data/PRINTQUE.DAT";
    // Without a backup the live table stays as it was.
    ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS PRINTQUE_BAK"));
    EXPECT_NE(CDBMYSQLGetInstance(1)->CopyTable(source, target), 0);
    EXPECT_EQ(Count("PRINTQUE"), 1);
    ASSERT_TRUE(db().exec("CREATE TABLE PRINTQUE_BAK LIKE PRINTQUE"));
    ASSERT_TRUE(db().exec("INSERT INTO PRINTQUE_BAK SELECT * FROM PRINTQUE"));
    ASSERT_TRUE(db().exec("UPDATE PRINTQUE_BAK SET u_PrintFile_DokumNavn = 'from backup'"));
    char source2[] = "data/PRINTQUE.BAK", target2[] = "data/PRINTQUE.DAT";
    EXPECT_EQ(CDBMYSQLGetInstance(1)->CopyTable(source2, target2), 0);
    EXPECT_EQ(Rows("SELECT u_PrintFile_DokumNavn FROM PRINTQUE")[0][0], "from backup");
    ASSERT_TRUE(db().exec("DROP TABLE PRINTQUE_BAK"));
}

}  // namespace
