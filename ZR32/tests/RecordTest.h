// A database test whose program uses the record interface in server mode 0
// on the suite's schema: the tables it opens are emptied before each test,
// and the statements the classes trace can be looked at.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTypes.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace zrtest {

class RecordTest : public SchemaTest {
protected:
    // The tables each test opens (and empties first).
    explicit RecordTest(std::vector<std::string> tables) : tables_(std::move(tables)) {}

    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        old_sink_ = zr32::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        for (const std::string& t : tables_) {
            ASSERT_TRUE(db().exec("DELETE FROM " + t)) << db().error();
            ASSERT_EQ(DbOpenC(t.c_str(), 0), 0) << t;
        }
    }
    void TearDown() override {
        for (const std::string& t : tables_) DbCloseC(t.c_str());
        zr32::SetTraceSink(std::move(old_sink_));
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    // The last traced line that begins with `tag`, without the tag.
    std::string LastTraced(const std::string& tag) const {
        for (auto it = trace_.rbegin(); it != trace_.rend(); ++it) {
            if (it->rfind(tag, 0) == 0) return it->substr(tag.size());
        }
        return std::string();
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) { return db().rows(sql); }
    bool Exec(const std::string& sql) { return db().exec(sql); }

    // A request naming the physical table, with a tail and (1024 bytes into
    // the tail) a second statement.
    static DbExRequest Request(const char* phys, const char* table, int16_t mode, const std::string& tail = "",
                               const std::string& second = "") {
        DbExRequest r{};
        std::strncpy(r.szPhysTable, phys, sizeof r.szPhysTable - 1);
        std::strncpy(r.szTable, table, sizeof r.szTable - 1);
        r.iSqlMode = mode;
        std::memcpy(r.szSqlTail, tail.data(), std::min<size_t>(tail.size(), 1023));
        std::memcpy(r.szSqlTail + 1024, second.data(), std::min<size_t>(second.size(), 2047));
        return r;
    }

    std::vector<std::string> trace_;

private:
    std::vector<std::string> tables_;
    zr32::TraceSink old_sink_;
};

// Copies a text into a fixed field (at most width - 1 characters).
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace zrtest
