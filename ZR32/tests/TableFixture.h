// The fixture of the table class tests: the suite's schema in a private
// database, the record interface in server mode 0 as a program starts it,
// and the trace lines of the test collected.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZR32.h"
#include "ZR32Internal.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace zrtest {

using RowTexts = std::vector<std::vector<std::string>>;

class TableTest : public SchemaTest {
protected:
    // Empties the tables and opens them through the record interface.
    void SetUpTables(std::initializer_list<const char*> tables) {
        for (const char* t : tables) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        StartRecordInterface();
        for (const char* t : tables) Open(t);
    }
    void StartRecordInterface() {
        if (started_) return;
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        if (!tesk_ini_written_) std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        old_sink_ = zr32::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        started_ = true;
    }
    // Writes TESK.INI (server mode 0 and the given sections) before the start.
    void WriteTeskIni(const std::string& sections) {
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n" << sections;
        tesk_ini_written_ = true;
    }
    void Open(const char* table) {
        ASSERT_EQ(DbOpenC(table, 0), 0) << table;
        opened_.push_back(table);
    }
    // Closes a table opened by Open once, so that its object goes at the last close.
    void Close(const char* table) {
        auto it = std::find(opened_.begin(), opened_.end(), std::string(table));
        if (it != opened_.end()) opened_.erase(it);
        DbCloseC(table);
    }
    void TearDown() override {
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) DbCloseC(it->c_str());
        opened_.clear();
        if (started_) {
            zr32::SetTraceSink(std::move(old_sink_));
            ZRServerUnInitC();
        }
        started_ = false;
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
    // Whether any trace line holds the text.
    bool Traced(const std::string& text) const {
        return std::any_of(trace_.begin(), trace_.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    RowTexts Rows(const std::string& sql) { return db().rows(sql); }
    std::string Value(const std::string& sql) {
        RowTexts r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

    std::vector<std::string> trace_;

private:
    zr32::TraceSink old_sink_;
    std::vector<std::string> opened_;
    bool started_ = false;
    bool tesk_ini_written_ = false;
};

// Copies at most width - 1 bytes of a text into a zeroed field.
inline void Put(char* field, const char* text, size_t width) {
    std::memset(field, 0, width);
    std::memcpy(field, text, strnlen(text, width - 1));
}

// A caller's buffer filled with a marker, so that bytes left untouched show.
template <size_t N>
struct Marked {
    unsigned char bytes[N];
    Marked() { std::memset(bytes, 0xEE, N); }
    template <class R>
    R& As() {
        return *reinterpret_cast<R*>(bytes);
    }
};

}  // namespace zrtest
