// The fixture of the controller-parameter program's tests: the suite's
// schema in a private database, the structure server, the record interface
// in server mode 0 and helpers that store units, descriptions and the
// signed-on user through the record interface.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZR32.h"
#include "ZRTBRUG.h"
#include "Zrcb.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

class ZrcbDbTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"NETCNF", "VNETCNF", "ZRCDES", "ZRTAPPL", "ZRTBRUG", "ZRTBRUG_iFktAutTb", "EVENTLOG"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        Tesk("");
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        for (const char* t : {"NETCNF", "VNETCNF", "ZRCDES", "ZRTBRUG", "ZRTAPPL"}) ASSERT_LE(DbOpenC(t, 0), 0);
        boxes_.clear();
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        g_MainWindow = nullptr;
        std::memset(&g_Start, 0, sizeof g_Start);
        std::strcpy(g_DomainText, "00");
        std::strcpy(g_SubnetText, "000");
        std::strcpy(g_OnText, "ON");
        std::strcpy(g_OffText, "OFF");
        LinkZrcbResources();
    }
    void TearDown() override {
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }

    // TESK.INI with server mode 0 and the given further lines.
    void Tesk(const std::string& more) {
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n" << more;
    }

    static void Unit(const char* adr, int16_t type, const char* idCode, const char* desId = "DES-A",
                     const char* domain = "00", const char* subnet = "000", uint32_t virAddr = 0,
                     const char* zrcId = "08412345V1.02") {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, idCode);
        Put(u.szZRCId, zrcId);
        Put(u.szDesId, desId);
        u.iUSType = type;
        u.uVirAddr = virAddr;
        Put(u.DomainAdr, domain);
        Put(u.SubNetAdr, subnet);
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }

    static ZRCDES Row(const char* desId, int16_t grp, int16_t bt, int16_t bn, int16_t pn, uint8_t type, int att,
                      const char* parText, const char* grpText, int16_t aut = 0) {
        ZRCDES d{};
        Put(d.szDesId, desId);
        d.iGrp = grp;
        d.iBlockType = bt;
        d.iBlockNo = bn;
        d.iParNo = pn;
        d.byParType = type;
        d.fAtt = static_cast<uint8_t>(att);
        d.fDec = 1;
        d.iUSType = 32;
        Put(d.szParText, parText);
        Put(d.szGrpText, grpText);
        d.iGrpAut = aut;
        return d;
    }
    static void Description(const ZRCDES& d) {
        ZRCDES copy = d;
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &copy, sizeof copy), 0);
    }

    // The signed-on user with a level and the rights held.
    static void User(int16_t level, std::vector<int> rights) {
        ZRTBRUG u{};
        Put(u.szBrugNavn, "Service");
        Put(u.szBrugInit, "SRV");
        Put(u.dtLogon, "2026-01-01 10:00:00");
        u.iUserLevel = level;
        for (int r : rights) u.iFktAutTb[r] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }

    static std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

    static std::vector<std::string> Lines(HWND list) {
        std::vector<std::string> out;
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char b[128] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
            out.push_back(b);
        }
        return out;
    }

    static bool PumpUntil(const std::function<bool()>& done, DWORD ms = 20000) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
            if (done()) return true;
            zrm::driver::pump();
            Sleep(1);
        }
        return done();
    }

    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};
