// The record interface in server mode 0 over a database that holds the
// suite's schema: the fixture of the alarm table tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MySQLDataBase.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace alarmtest {

// A text into a fixed field, zero-filled, cut to the field's width less one.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A DateTimeText from "YYYY-MM-DD HH:MM:SS"; an empty text gives the zero
// date-time ("0000", "00", ...), the mark of an unacknowledged alarm.
inline void PutTime(char* field, const char* text) {
    CMySQLDataBase::SplitDateTime(*text ? text : "0000-00-00 00:00:00", field);
}

// "YYYY-MM-DD HH:MM:SS" of a DateTimeText.
inline std::string TimeText(const char* dt) {
    return std::string(dt, strnlen(dt, 4)) + "-" + std::string(dt + 5, strnlen(dt + 5, 2)) + "-" +
           std::string(dt + 8, strnlen(dt + 8, 2)) + " " + std::string(dt + 11, strnlen(dt + 11, 2)) + ":" +
           std::string(dt + 14, strnlen(dt + 14, 2)) + ":" + std::string(dt + 17, strnlen(dt + 17, 2));
}

// A caller's buffer filled with a marker, so that bytes a read leaves show.
template <class R>
struct Marked {
    union {
        R rec;
        unsigned char bytes[sizeof(R)];
    };
    Marked() { std::memset(bytes, 0xEE, sizeof bytes); }
};

// Texts that must stay values whatever a statement does with them.
inline const std::vector<std::string>& HostileTexts() {
    static const std::vector<std::string> texts = {
        "it's", "a\\'b", "\\", "x' OR '1'='1", "'); DROP TABLE t; --", "\"dq\"", "50% _", "\xe6\xf8\xe5\xc6\xd8\xc5\xb0",
        "tab\there", "back`quote",
    };
    return texts;
}

class RecordTableTest : public zrtest::SchemaTest {
protected:
    // The record names the test opens and the SQL tables it empties first.
    virtual std::vector<const char*> RecordNames() const = 0;
    virtual std::vector<const char*> SqlTables() const = 0;

    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : SqlTables()) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        old_sink_ = zr32::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        for (const char* n : RecordNames()) {
            ASSERT_EQ(DbOpenC(n, 0), 0);
            opened_.push_back(n);
        }
    }
    void TearDown() override {
        for (const char* n : opened_) DbCloseC(n);
        zr32::SetTraceSink(std::move(old_sink_));
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    // The statement of the last SELECT traced.
    std::string LastSelect() const {
        static const std::string tag = "\n Select Query is ";
        for (auto it = trace_.rbegin(); it != trace_.rend(); ++it) {
            if (it->rfind(tag, 0) == 0) return it->substr(tag.size(), it->size() - tag.size() - 1);
        }
        return std::string();
    }
    bool Traced(const std::string& line) const {
        return std::find(trace_.begin(), trace_.end(), line) != trace_.end();
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) { return db().rows(sql); }
    int Count(const std::string& table, const std::string& where = "") {
        auto r = Rows("SELECT COUNT(*) FROM " + table + " " + where);
        return r.empty() ? -1 : std::stoi(r[0][0]);
    }
    // An Ex request with a mode and a tail.
    static DbExRequest Request(int16_t mode, const std::string& tail = "") {
        DbExRequest r{};
        r.iSqlMode = mode;
        std::memcpy(r.szSqlTail, tail.data(), std::min(tail.size(), sizeof r.szSqlTail - 1));
        return r;
    }

    std::vector<std::string> trace_;

private:
    zr32::TraceSink old_sink_;
    std::vector<const char*> opened_;
};

}  // namespace alarmtest
