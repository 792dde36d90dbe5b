// A fixture for the editors' database tests: empty function, network and
// event tables open through the structure server, message boxes noted
// (questions answered No), the program's resources linked.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plantfunc.h"
#include "ZR32.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace plantfunctest {

class EditorDbTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"NETCNF", "EVENTLOG", "MCDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        for (const char* t : {"NETCNF", "EVENTLOG", "MCDEF"}) ASSERT_LE(DbOpenC(t, 0), 0) << t;
        // Questions are answered No: the editor closes without saving.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_OK ? IDOK : IDNO;
        });
        LinkPlantfuncResources();
    }
    void TearDown() override {
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    static void Insert(McfRow r) { ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0); }

    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

}  // namespace plantfunctest
