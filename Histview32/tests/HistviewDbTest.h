// The fixture of the log presentation's database tests: the suite's schema
// in a private database, the record interface started in server mode 0 and
// the tables the program opens at start-up. The library keeps its one
// connection for the process, so each test program holds one suite.
#pragma once

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CurveData.h"
#include "Settings.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "ZRLOG.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"
#include "windows.h"
#include "zrplatform/gdi.h"

class HistviewDbTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (auto& row : db().rows("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                                   "AND (table_name LIKE 'zrlog\\_%' OR table_name LIKE 'zr2log\\_%')"))
            ASSERT_TRUE(db().exec("DELETE FROM `" + row[0] + "`"));
        for (const char* t : {"ZRLOG", "ZR2LOG", "NETCNF", "VNETCNF", "ZRCDES", "ZRLIST_ZRLOGLST", "ZRLIST_ZRLOGLST_PARADR"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        if (getenv("HV_TRACE")) zr32::SetTraceSink([](const std::string& l) { fprintf(stderr, "%s", l.c_str()); });
        SetLogTableList("ZRLOG,ZR2LOG");
        for (const char* t : {"ZRLOG", "ZR2LOG", "NETCNF", "VNETCNF", "ZRCDES", "ZRLIST"}) ASSERT_LE(DbOpenC(t, 0), 0);
        ClearCurveSelection();
    }
    void TearDown() override {
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    static std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
};

// Width and height in points of a PDF's pages (pdfinfo), 0 x 0 when unreadable.
inline std::pair<double, double> PdfPageSize(const std::string& pdf) {
    std::pair<double, double> size{0, 0};
    FILE* p = popen(("pdfinfo '" + pdf + "'").c_str(), "r");
    if (!p) return size;
    char line[256];
    while (fgets(line, sizeof line, p))
        if (std::sscanf(line, "Page size: %lf x %lf", &size.first, &size.second) == 2) break;
    pclose(p);
    return size;
}

template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}
// The wide fields stand at odd addresses inside the packed rows: passed as a pointer with the
// length (sizeof, not a reference to the array) and written bytewise.
#define PutWide(field, text) PutWideAt(field, sizeof(field) / sizeof(char16_t), text)
inline void PutWideAt(char16_t* field, size_t n, const char* text) {
    std::memset(field, 0, n * sizeof(char16_t));
    for (size_t i = 0; i + 1 < n && text[i]; ++i) {
        const char16_t c = static_cast<unsigned char>(text[i]);
        std::memcpy(field + i, &c, sizeof c);
    }
}

// A first-generation log row of controller block 3/1 (the head: block 0/0).
inline ZRLOG Row(const char* owner, uint16_t logNo, uint8_t type, uint8_t recType, int16_t parNo, int32_t start,
                 const char* ctrl = "001:007") {
    ZRLOG r{};
    r.byRecType = recType;
    Put(r.szZRASysAdr, owner);
    Put(r.szZRCSysAdr, ctrl);
    r.wLogNo = logNo;
    r.byLogType = type;
    r.iBlockType = recType ? 3 : 0;
    r.iBlockNo = recType ? 1 : 0;
    r.iParNo = parNo;
    r.lStartTime = start;
    return r;
}

// The pairs of visible controls of a dialog that lie on each other, as
// "id/id" (group boxes hold others; a drop-down combo box is its field).
inline std::vector<std::string> OverlappingControls(HWND dialog) {
    std::vector<std::pair<std::string, RECT>> placed;
    std::vector<std::string> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
        char cls[64] = {};
        GetClassName(c, cls, sizeof cls);
        const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
        if (strcasecmp(cls, "BUTTON") == 0 && (st & 0xF) == BS_GROUPBOX) continue;
        RECT r{};
        GetWindowRect(c, &r);
        if (strcasecmp(cls, "COMBOBOX") == 0 && (st & 3) != CBS_SIMPLE)
            r.bottom = std::min<LONG>(r.bottom, r.top + static_cast<LONG>(SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6);
        // A control made without an id (the period pickers) by its class.
        const std::string name = GetDlgCtrlID(c) ? std::to_string(GetDlgCtrlID(c)) : std::string(cls);
        for (const auto& [other, o] : placed)
            if (std::max(r.left, o.left) < std::min(r.right, o.right) && std::max(r.top, o.top) < std::min(r.bottom, o.bottom))
                out.push_back(other + "/" + name);
        placed.emplace_back(name, r);
    }
    return out;
}

// A picture of a dialog as it is laid out, for people to look at.
inline void SavePicture(HWND dialog, const std::string& name) {
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(zrm::gdi::render_window_png(dialog, dir + "/" + name + ".png"));
}
