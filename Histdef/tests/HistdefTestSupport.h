// Small pieces the log definition's tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOGCOL.h"
#include "ZRLOG.h"
#include "ZRLOGDEF.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

// N comes from the array itself, so a plain pointer does not compile and the size cannot be given
// wrongly.
template <size_t N>
void Put(char (&field)[N], const char* text) {
    // Clearing the whole field first leaves zeros behind a short text and guarantees the
    // terminator.
    std::memset(field, 0, N);
    // At most N - 1 characters are taken: "GATEWAY-2" in a field of 8 becomes "GATEWAY".
    std::memcpy(field, text, strnlen(text, N - 1));
}

// Runs the log selection list of a gateway (or the PC) as the gateway list opens it.
inline INT_PTR RunLogList(uint8_t kind, const char* address, int insertFlag = 1, int32_t available = 0) {
    // The context may live on the stack because DialogBoxParam returns only after the dialog has
    // closed.
    LogListContext ctx{};
    ctx.kind = kind;
    Put(ctx.address, address);
    ctx.editFlag = 1;
    ctx.insertFlag = insertFlag;
    // In bytes. With 3000 available, 65536 - 3000 = 62536 count as used.
    ctx.totalMemory = 64 * 1024;
    ctx.availableMemory = available;
    return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_LOGLIST), nullptr, HISTDEF001CmdLogLstProc,
                          reinterpret_cast<LPARAM>(&ctx));
}

// The log definition's tables over the suite's database, the structure server
// and the program's INI file, with message boxes answered OK and kept.
class HistdefFixture : public zrtest::SchemaTest {
protected:
    // Order matters: the base class provides the database, and the INI file and structure server
    // must be there before the client connects and the tables are opened.
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"NETCNF", "ZRCDES", "ZRLOGCOL", "ZRLOGDEF", "ZRA61LOG", "ZRLOG", "ZRTAPPL"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // The split tables, such as ZRLOG_002, are looked up by name instead of listed. The
        // escaped underscore matches only itself, so ZRLOG is left to the loop above.
        for (auto& row : db().rows("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                                   "AND table_name LIKE 'zrlog\\_%'"))
            ASSERT_TRUE(db().exec("DELETE FROM `" + row[0] + "`"));
        // The closing slash is needed, as file names are appended directly.
        zradir_ = session().program_dir() + "/zra/";
        ASSERT_EQ(system(("mkdir -p " + zradir_).c_str()), 0);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[Connection]\r\nNetwork=002\r\n"
                                                << "[Install]\r\nZRADir=" << zradir_ << "\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        ASSERT_EQ(ZRServerInitC(), 0);
        std::snprintf(g_TeskIni, sizeof g_TeskIni, "%s", TeskIniFile());
        ASSERT_TRUE(OpenHistdefTables());
        WNDCLASS wc{};
        // Window classes last for the whole process, so a later test finds them registered and
        // must not register them again.
        if (!GetClassInfo(nullptr, "stext", &wc)) {
            ASSERT_TRUE(Pgrs000RegisterClasses(0, nullptr));
        }
        boxes_.clear();
    }
    void TearDown() override {
        // EXPECT rather than ASSERT, so that the clean-up below still runs.
        EXPECT_EQ(Pgrs000Window(), nullptr);  // no progress dialog left behind
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    static void Unit(const char* address, const char* id, int type, const char* zrcId, const char* desId) {
        NETCNF u{};
        Put(u.szSysAdr, address);
        Put(u.szIdCode, id);
        // Eight characters of type and five of version fill 13 bytes; no terminator is copied.
        std::memcpy(u.szZRCId, zrcId, strnlen(zrcId, 13));
        Put(u.szDesId, desId);
        u.iUSType = static_cast<int16_t>(type);
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
    // With the defaults the row only makes the description exist; tests that need parameters add
    // rows with block, number and text.
    static void Description(const char* desId, int blockNo = 0, int parNo = 0, const char* text = "") {
        ZRCDES d{};
        Put(d.szDesId, desId);
        d.iBlockType = 1;
        d.iBlockNo = static_cast<int16_t>(blockNo);
        d.iParNo = static_cast<int16_t>(parNo);
        d.iGrp = 1;
        d.byParType = 250;
        Put(d.szParText, text);
        Put(d.szParDefText, text);
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &d, sizeof d), 0);
    }
    // A head row and its parameter rows.
    static void Log(const char* table, const char* gateway, uint8_t logType, uint16_t n, const char* controller,
                    bool started, int params = 2, int interval = 300, bool food = false) {
        // ASSERT in these helpers leaves only the helper, and the calling test goes on.
        ZRLOGDEF h{};
        h.byRecType = 0;
        Put(h.szZRASysAdr, gateway);
        h.wLogNo = n;
        h.byLogType = logType;
        Put(h.u_StmDat.szZRCSysAdr, controller);
        Put(h.u_StmDat.szZRAIdCode, "GATEWAY-2");
        // The name as the upload stores it: 16 columns, a blank and the log number.
        std::snprintf(h.u_StmDat.szLogName, sizeof h.u_StmDat.szLogName, "%-16.16s %03u",
                      ("Room " + std::to_string(n)).c_str(), n);
        std::memcpy(h.u_StmDat.szZRCId, "ZRC03001" "1.20 ", 13);
        h.u_StmDat.iUSType = 32;
        // Seconds for an ordinary log, so 300 is 5 minutes; minutes for a food-safety log. The
        // periods below are minutes: 1440 is 24 hours, 2880 is 48.
        h.u_StmDat.wLogInterval = static_cast<uint16_t>(interval);
        h.u_StmDat.lZRALogPeriod = 1440;
        h.u_StmDat.lDiskPeriod = 2880;
        h.u_StmDat.bFoodSafety = food;
        h.u_StmDat.fStarted = started;
        ASSERT_EQ(DbInsertC(table, 0, &h, sizeof h), 0);
        // Parameter p gets block p and number 10 + p, so two parameters are 1/11 and 2/12. With
        // params 0 only the head is written.
        for (int p = 1; p <= params; ++p) {
            ZRLOGDEF r{};
            r.byRecType = 1;
            Put(r.szZRASysAdr, gateway);
            r.wLogNo = n;
            r.byLogType = logType;
            r.iBlockType = 1;
            r.iBlockNo = static_cast<int16_t>(p);
            r.iParNo = static_cast<int16_t>(10 + p);
            r.u_ParDat.iParType = 250;
            ASSERT_EQ(DbInsertC(table, 0, &r, sizeof r), 0);
        }
    }
    static short Head(const char* table, const char* gateway, uint8_t type, uint16_t n, ZRLOGDEF* h) {
        return ReadLogHead(table, gateway, type, n, h);
    }
    static ZRLOGCOL CollectionRow(const char* address, short* status = nullptr) {
        char key[8] = {};
        // The address must have at least 7 characters; the eighth byte stays zero.
        std::memcpy(key, address, 7);
        ZRLOGCOL row{};
        const short st = DbGetC("ZRLOGCOL", 0, key, sizeof key, &row, sizeof row, 5, 0);
        // A caller that needs to know whether the row exists has to pass status; 0 means it was
        // found.
        if (status) *status = st;
        return row;
    }
    // The standard plant: gateway 002:125 with controller 002:017 described.
    void Plant() {
        Unit("002:125", "GATEWAY-2", 33, "ZRA61000" "1.00 ", "");
        Unit("002:017", "COLD-17", 32, "ZRC03001" "1.20 ", "ZRC03001.12");
        Description("ZRC03001.12");
    }

    // Message boxes answered with OK and kept.
    zrm::ScopedMessageBoxHandler boxHandler_{[this](const zrm::MessageBoxRequest& r) {
        boxes_.push_back(r.text);
        // Yes/No questions get IDOK too, so a test that needs a real answer puts its own handler
        // on top.
        return IDOK;
    }};
    std::vector<std::string> boxes_;
    std::string zradir_;
};
