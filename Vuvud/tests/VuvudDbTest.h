// The fixture of the plant-picture database tests: the suite's schema in a
// private database, the record interface in server mode 0 and the tables
// the program opens, emptied before each test.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"

class VuvudDbTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"MIMICOBJ", "ZRCOBJ", "ZRTAPPL", "ZRTBRUG", "ZRTBRUG_iFktAutTb"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n" << TeskIni();
        if (OpenTables()) {
            ASSERT_EQ(ZRServerInitC(), 0);
            for (const char* t : {"MIMICOBJ", "ZRCOBJ"}) ASSERT_EQ(DbOpen(t, 0, 0), 0) << t;
        }
    }
    void TearDown() override {
        DbCloseAll();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    virtual std::string TeskIni() const { return ""; }
    virtual bool OpenTables() const { return true; }
};

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Every message box answered with OK and written down as "caption: text".
struct Boxes {
    std::vector<std::string> seen;
    zrm::ScopedMessageBoxHandler handler{[this](const zrm::MessageBoxRequest& r) {
        seen.push_back(r.caption + ": " + r.text);
        return IDOK;
    }};
};
