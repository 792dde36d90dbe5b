// The fixture of the second-generation log table tests: the suite's schema
// in a private database, the record interface started in server mode 0 as
// a program starts it, and the trace lines of the statements run.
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

namespace zr2logtest {

using Rows = std::vector<std::vector<std::string>>;

class Zr2LogTest : public zrtest::SchemaTest {
protected:
    // The tables a test opens and starts empty with.
    virtual std::vector<const char*> Tables() const = 0;
    // Side tables a test starts empty with.
    virtual std::vector<const char*> SideTables() const { return {}; }
    // Closes the tables of the test class until their objects are gone.
    virtual void CloseAll() = 0;

    void SetUp() override {
        SchemaTest::SetUp();
        std::vector<const char*> cleared = Tables();
        for (const char* t : SideTables()) cleared.push_back(t);
        for (const char* t : cleared) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        old_sink_ = zr32::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        for (const char* t : Tables()) ASSERT_EQ(DbOpenC(t, 0), 0);
    }
    void TearDown() override {
        CloseAll();
        zr32::SetTraceSink(std::move(old_sink_));
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    static Rows Query(const std::string& sql) { return db().rows(sql); }
    static std::string Value(const std::string& sql) {
        Rows r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("(none)") : r[0][0];
    }

    // The statements traced since the last call whose text contains `part`.
    std::vector<std::string> Traced(const std::string& part) {
        std::vector<std::string> out;
        for (const std::string& line : trace_) {
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        trace_.clear();
        return out;
    }
    std::string LastSelect() const {
        static const std::string tag = "\n Select Query is ";
        for (auto it = trace_.rbegin(); it != trace_.rend(); ++it) {
            if (it->rfind(tag, 0) == 0) return it->substr(tag.size(), it->size() - tag.size() - 1);
        }
        return std::string();
    }

    static DbExRequest Request(const char* tail, int16_t mode, const char* phys = "", const char* table = "") {
        DbExRequest r{};
        std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", phys);
        std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
        r.iSqlMode = mode;
        std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", tail);
        return r;
    }

    std::vector<std::string> trace_;
    zr32::TraceSink old_sink_;
};

// Copies an ASCII text into a wide field of `chars` characters (cut to chars - 1).
inline void PutWide(char16_t* field, size_t chars, const char* text) {
    std::memset(field, 0, chars * 2);
    for (size_t i = 0; text[i] && i + 1 < chars; ++i) {  // the field may stand at an odd address
        const char16_t c = static_cast<unsigned char>(text[i]);
        std::memcpy(field + i, &c, sizeof c);
    }
}

inline std::string Narrow(const char16_t* field, size_t chars) {
    std::string s;
    for (size_t i = 0; i < chars && field[i]; ++i) s += static_cast<char>(field[i]);
    return s;
}

}  // namespace zr2logtest
