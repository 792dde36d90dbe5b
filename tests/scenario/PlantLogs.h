// A plant whose system manager keeps a log, for the scenario tests of the
// logs: the rows a real installation has before the suite starts (the unit
// in the network setup, its log group and point as the log definition and
// the log configuration upload leave them, its row in the collection
// table), the system-manager stand-in serving the log's history, and the
// samples the log collector stores from it.
#pragma once

#include <cstdlib>

#include "Suite.h"
#include "VNETCNF.h"
#include "ZR2LOG.h"
#include "ZR2LOGCL.h"
#include "ZR2LOGDF.h"
#include "zrtest/unit_peer.h"

namespace scenario {

// The system managers' collection family and channel of the collector.
constexpr int16_t kSystemManagers = 37;
constexpr uint8_t kSystemManagerChannel = 8;
// The system manager 01.002.003.0005 of the plant.
constexpr uint32_t kLoggedUnit = (1u << 26) | (2u << 18) | (3u << 10) | 5u;

class LoggedPlant : public Suite {
protected:
    void TearDown() override {
        Suite::TearDown();
        unit_.reset();
    }
    void Exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql)) << db().error() << "\n" << sql; }
    std::string One(const std::string& sql) {
        auto rows = db().rows(sql);
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }

    // The plant PC's regional settings, no log rows of an earlier run, and
    // the logged system manager.
    void PrepareLoggedPlant() {
        // The list and decimal separators, as the plant PC's regional settings give them.
        std::ofstream(std::string(std::getenv("ZRM_CONFIG_DIR")) + "/WIN.INI") << "[intl]\r\nsList=,\r\nsDecimal=.\r\n";
        for (const char* t : {"AUTOLOGD", "ZR2LOG", "ZR2LOGDF", "ZR2LOGCL"}) Exec(std::string("DELETE FROM ") + t);
        Exec("DROP TABLE IF EXISTS " + SplitTable());
        AddLoggedSystemManager();
    }

    // A system manager of the plant with one logged point whose log covers
    // the last two hours (a sample every 30 s, the values 1.5 + 0.5 x the
    // sample number), configured as the network setup and the log
    // definition leave it: its network row, its log group due for
    // collection now, and its row in the collection table.
    void AddLoggedSystemManager() {
        unit_ = std::make_unique<zrtest::UnitPeer>(std::vector<std::string>{PushNet(83) + ".1"});
        const int64_t clock = std::time(nullptr);
        logEnd_ = clock;
        unit_->set("clock=" + std::to_string(clock) + "&hist_base=" + std::to_string(clock - 2 * 3600) +
                   "&hist_end=" + std::to_string(clock) + "&hist_page=100&stall=0");
        VNETCNF net{};
        net.vn_u_vna_uVirAddr = kLoggedUnit;
        net.vn_MsgType = kSystemManagers;
        std::snprintf(net.ro_szNo, sizeof net.ro_szNo, "%s", unit_->host().c_str());
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x01, 2, 3};
        std::memcpy(net.byMAC, mac, 6);
        net.ro_byCh = kSystemManagerChannel;
        const char* name = "Cold room";
        for (size_t i = 0; name[i]; ++i) net.szGrp3[i] = static_cast<unsigned char>(name[i]);
        Insert("VNETCNF", &net, sizeof net);
        ZR2LOGDF head{};
        head.uVirAddr = kLoggedUnit;
        head.wLogGrp = 1;
        head.wGrpCid = 16;
        head.byLogType = 1;
        head.u_StmDat.iUSType = kSystemManagers;
        head.u_StmDat.lTimeToCollect = 1;
        // The unit's history configuration gives no interval, period or
        // checksum: the upload leaves them 0 (each data row carries its own
        // interval).
        head.u_StmDat.wLogPeriod = 0;
        head.u_StmDat.lLogInterval = 0;
        head.u_StmDat.lDiskPeriod = 525600;
        head.u_StmDat.fStarted = 1;
        const std::u16string site = u"Store 81", device = u"Case 7", group = u"Cold room";
        std::copy(site.begin(), site.end(), head.u_StmDat.szSiteName);
        std::copy(device.begin(), device.end(), head.u_StmDat.szDeviceName);
        std::copy(group.begin(), group.end(), head.u_StmDat.szLogGrpName);
        Insert("ZR2LOGDF", &head, sizeof head);
        ZR2LOGDF point{};
        point.uVirAddr = kLoggedUnit;
        point.wLogGrp = 1;
        point.wLogProb = 2;
        point.wGrpCid = 16;
        point.wVid = 2;
        point.byLogType = 1;
        point.byRecType = 1;
        point.UniqueId = 1;
        Insert("ZR2LOGDF", &point, sizeof point);
        // The log's head and the point's parameter line, stored through the
        // record interface as the log configuration upload stores them (in
        // the log table and in the unit's own table).
        ZR2LOG logHead{};
        logHead.uVirAddr = kLoggedUnit;
        logHead.wLogGrp = 1;
        logHead.wLogDid = 16;
        logHead.byLogType = 1;
        std::copy(site.begin(), site.end(), logHead.u_LogStmDat.szSiteName);
        std::copy(device.begin(), device.end(), logHead.u_LogStmDat.szDeviceName);
        std::copy(group.begin(), group.end(), logHead.u_LogStmDat.szLogGrpName);
        Insert("ZR2LOG", &logHead, sizeof logHead);
        ZR2LOG line{};
        line.byRecType = 1;
        line.uVirAddr = kLoggedUnit;
        line.wLogGrp = 1;
        line.wLogProbe = 2;
        line.wLogDid = 16;
        line.wVid = 2;
        line.byLogType = 1;
        line.lDelTime = 1;
        line.UniqueId = 1;
        line.u_ParStmDat.byParType = 2;
        const std::u16string text = u"Temp, case", defText = u"T1";
        std::copy(text.begin(), text.end(), line.u_ParStmDat.szParText);
        std::copy(defText.begin(), defText.end(), line.u_ParStmDat.szParDefText);
        Insert("ZR2LOG", &line, sizeof line);
        auto row = std::make_unique<ZR2LOGCL>();
        row->uVirAddr = kLoggedUnit;
        row->lTimeToCollect[0] = 1;
        row->lNextTimeToCollect = 1;
        Insert("ZR2LOGCL", row.get(), sizeof *row);
        // The line of the system managers.
        mlnk_ << "[WinSock-C]\nPort=1\n";
    }
    void Insert(const char* table, void* record, size_t size) {
        const short opened = DbOpenC(table, 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << table << " " << opened;
        ASSERT_EQ(DbInsertC(table, 0, record, static_cast<short>(size)), 0) << table;
        DbCloseC(table);
    }

    // The collector's schedule finds the unit due and collects its log:
    // true when samples are stored and the unit's next collection planned.
    bool WaitForCollection(int ms = 60000) {
        return WaitFor([&] { return SamplesStored() > 0 && One("SELECT lNextTimeToCollect FROM ZR2LOGCL WHERE uVirAddr = " +
                                                              std::to_string(kLoggedUnit)) != "1"; },
                       ms);
    }

    // The unit's log table and the samples stored in it.
    static std::string SplitTable() { return "ZR2LOG_" + std::to_string(kLoggedUnit); }
    long SamplesStored() {
        if (One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND LOWER(table_name) = "
                "LOWER('" + SplitTable() + "')") != "1")
            return 0;
        return std::atol(One("SELECT COALESCE(SUM(u_LogDat_byMaxIdxUsed), 0) FROM " + SplitTable() + " WHERE lStartTime > 0").c_str());
    }
    long SampleRows() {
        auto rows = db().rows("SELECT COUNT(*) FROM " + SplitTable() + " WHERE lStartTime > 0");
        return rows.empty() ? 0 : std::atol(rows[0][0].c_str());
    }

    std::unique_ptr<zrtest::UnitPeer> unit_;
    // The unit's clock when the plant was set up: its log ends there.
    int64_t logEnd_ = 0;
};

}  // namespace scenario
