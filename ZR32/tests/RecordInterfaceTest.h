// A database test with the suite's schema and the record interface started
// in server mode 0, as a program starts it; the trace lines of the library
// are kept for the test.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZR32.h"
#include "ZR32Internal.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

class RecordInterfaceTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        old_sink_ = zr32::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
    }
    void TearDown() override {
        zr32::SetTraceSink(std::move(old_sink_));
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // Empties the tables a test uses.
    void Empty(std::initializer_list<const char*> tables) {
        for (const char* t : tables) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
    }
    // The statement of the last SELECT traced.
    std::string LastSelect() const {
        static const std::string tag = "\n Select Query is ";
        for (auto it = trace_.rbegin(); it != trace_.rend(); ++it) {
            if (it->rfind(tag, 0) == 0) return it->substr(tag.size(), it->size() - tag.size() - 1);
        }
        return std::string();
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) { return db().rows(sql); }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

    std::vector<std::string> trace_;
    zr32::TraceSink old_sink_;
};

// Puts a text into a fixed field, the rest of the field zeroed.
template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}
