// The fixtures of the program's tests: a session with the suite schema, the
// structure server and the program's resources, message boxes collected;
// and a stored description DES-A of two groups.
#pragma once

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>
#include "Cfgload.h"
#include "DescriptionFile.h"
#include "NETCNF.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace cfgtest {


template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

class CfgloadRoutines : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        LinkCfgloadResources();
        for (const char* t : {"NETCNF", "EVENTLOG", "ZRTBRUG"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

class CfgloadDescriptions : public CfgloadRoutines {
protected:
    void SetUp() override {
        CfgloadRoutines::SetUp();
        for (const char* t : {"ZRCDES", "TMPDES"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        ASSERT_EQ(OpenUploadTables(), 0);
        // Description DES-A of a controller: groups 1 ("Temp", level 75) and 2 ("Alarm", 99).
        for (const auto& [grp, text, level, par] : std::vector<std::tuple<int, const char*, int, int>>{
                 {1, "Temp", 75, 1}, {1, "Temp", 75, 2}, {2, "Alarm", 99, 1}}) {
            ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, "
                                  "szGrpText, szGrpDefText, iGrpAut, szZRCId) VALUES ('DES-A', 0, 0, " +
                                  std::to_string(par) + ", " + std::to_string(grp) + ", 250, '" + text + "', '" +
                                  text + "', " + std::to_string(level) + ", '0841234501.00')"))
                << db().error();
        }
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
};

}  // namespace cfgtest
