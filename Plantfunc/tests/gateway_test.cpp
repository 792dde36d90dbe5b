// The program's dialogs in this process against the real field-bus
// dispatcher, with the first-generation line-driver stand-in playing the
// gateway 012:125 and its master control functions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "DispatcherFixture.h"
#include "FieldbusRequest.h"
#include "MCDEF.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

using zrm::driver::OpenedDialog;
constexpr uint16_t kGatewayUnit = 12 * 128 + 125;

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::vector<std::string> Lines(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[160] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        out.push_back(b);
    }
    return out;
}

class PlantfuncGateway : public zrcdtest::DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        for (const char* t : {"NETCNF", "ZRCDES", "ZRTAPPL", "ZRTBRUG", "ZRTBRUG_iFktAutTb", "EVENTLOG", "MCDEF", "MCPARDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        WriteIni("TESK.INI", "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nZRADir=" + session().program_dir() + "/\r\n");
        for (const auto& [t, mode] : std::vector<std::pair<const char*, short>>{
                 {"NETCNF", -2}, {"ZRCDES", -2}, {"MCPARDEF", 0}, {"ZRTBRUG", -2}, {"EVENTLOG", 0}, {"MCDEF", 0}})
            ASSERT_LE(DbOpenC(t, mode), 0) << t;
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        LinkPlantfuncResources();
        g_Mode = kModeFull;
        g_PauseMs = 5;
        g_EditorHook = nullptr;
        g_Memory = GatewayMemory{};
        Unit("012:125", 33, "Gateway 12", 0x1234, 1);
        Unit("012:001", 32, "Cabinet 1", 0, 1);
        Start({"--unit", std::to_string(kGatewayUnit) + "=gateway:4.00:GATE01"});
    }
    void TearDown() override {
        handler_.reset();
        g_EditorHook = nullptr;
        DbCloseAllC();
        DispatcherTest::TearDown();
    }

    static void Unit(const char* adr, int16_t type, const char* idCode, uint16_t checksum, uint8_t version) {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, idCode);
        Put(u.szZRCId, "08412345V1.02");
        Put(u.szDesId, "DES-A");
        u.iUSType = type;
        u.byMCBVersNo = version;
        u.wNetCnfCheckSum = checksum;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    }
    static void User(bool right) {
        ZRTBRUG u{};
        Put(u.szBrugNavn, "Service");
        Put(u.szBrugInit, "SRV");
        if (right) u.iFktAutTb[kRightMasterControl] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }
    static McfRow Row(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref) {
        McfRow r{};
        r.byMCFNo = number;
        r.bySlotType = slotType;
        r.bySlotNo = slot;
        r.byIORef = ref;
        if (slotType == kSlotInputs || slotType == kSlotOutputs) std::memset(r.byContent, 255, 3);
        return r;
    }
    static void Header(uint8_t number, uint8_t type, const char* name) {
        McfRow r = Row(number, kSlotHeader, 0, 0);
        uint8_t* b = reinterpret_cast<uint8_t*>(&r);
        b[kRowType] = type;
        std::memcpy(b + kRowName, name, std::strlen(name));
        ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    }
    static void Insert(McfRow r) { ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0); }

    // A controller-on function 1: its input on controller 1, its outputs on
    // controllers 1 and 3 (3 is not in the network), one settings row; put
    // into the stand-in's gateway as a download would.
    void SeedGateway() {
        Header(1, 1, "Cabinets on");
        Insert(Row(1, kSlotInputs, 1, 1));
        Insert(Row(1, kSlotOutputs, 1, 1));
        Insert(Row(1, kSlotOutputs, 1, 3));
        McfRow s = Row(1, kSlotSettings, 1, 0);
        s.byContent[0] = 7;
        s.byContent[1] = 30;
        Insert(s);
        McfDownloadInput in;
        std::strcpy(in.gateway, "012:125");
        in.number = 1;
        GetMcfTypeCommandSet(1, in.slots);
        std::vector<std::vector<uint8_t>> telegrams;
        ASSERT_TRUE(BuildFunctionTelegrams(in, telegrams));
        ASSERT_EQ(telegrams.size(), 4u);  // configuration, input 1, output 1, settings 1
        for (auto& t : telegrams) {
            COPYDATASTRUCT cd{3, static_cast<DWORD>(t.size()), t.data()};
            SendMessage(standin_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
        }
        ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
    }
    void Control(const std::string& text) {
        COPYDATASTRUCT cd{4, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        SendMessage(standin_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    }
    // The master control writes the stand-in received for the gateway.
    int Writes() {
        int n = 0;
        for (const auto& l : Log("rx")) {
            const std::string data = l.get("data");
            if (l.num("unit") == kGatewayUnit && data.size() >= 4 && (data.substr(0, 4) == "8080")) ++n;
        }
        return n;
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    // Types the gateway password into each prompt.
    std::unique_ptr<zrm::driver::OnDialog> TypePasswords(const char* password) {
        return std::make_unique<zrm::driver::OnDialog>(1110, [this, password](const OpenedDialog& d) {
            auto shown = [&] { return IsWindowVisible(GetDlgItem(d.dialog, 100)) || !IsWindowVisible(d.dialog); };
            if (!zrtest::PumpUntil(shown, 5000) || !IsWindowVisible(d.dialog)) return;
            ++prompts_;
            zrm::driver::set_field(d.dialog, 100, password);
            zrm::driver::click(d.dialog, IDOK);
        });
    }

    std::vector<std::string> boxes_;
    int prompts_ = 0;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

// The editor as the overview runs it: renames function 1, changes its
// setting and downloads it.
McfEditContext g_seen{};
int EditAndDownload(HWND owner, const McfEditContext& c) {
    g_seen = c;
    McfRow h{};
    if (ReadMcfRow(c.number, 0, 0, 0, h, DbOpGetEqual) != 0) return -1;
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + kRowName, "Cabinets day\0\0\0\0", 16);
    if (DbUpdateC("MCDEF", 0, &h, sizeof h) != 0) return -1;
    McfRow s{};
    if (ReadMcfRow(c.number, kSlotSettings, 1, 0, s, DbOpGetEqual) != 0) return -1;
    s.byContent[1] = 45;
    if (DbUpdateC("MCDEF", 0, &s, sizeof s) != 0) return -1;
    McfDownloadInput in;
    std::memcpy(in.gateway, c.gateway, 8);
    in.number = c.number;
    GetMcfTypeCommandSet(c.type, in.slots);
    return RunDownload(owner, in) == kUpdateDone ? IDOK : -1;
}

TEST_F(PlantfuncGateway, PicksUploadsChecksDownloadsAndRestoresFromTheBackup) {
    SeedGateway();
    User(true);
    auto passwords = TypePasswords("GATE01");
    g_EditorHook = EditAndDownload;
    std::vector<std::string> gateways, firstList, secondList;
    int overviews = 0;
    std::string afterUpload, flags, status;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        if (++overviews == 1) {
            firstList = Lines(list);
            afterUpload = One("SELECT COUNT(*) FROM MCDEF");
            flags = One("SELECT wValue FROM MCDEF WHERE bySlotType = 2 AND byIORef = 3");
            zrm::driver::choose(list, 0);
            zrm::driver::click(d.dialog, IDOK);
        } else {
            secondList = Lines(list);
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog picker(IDD_SELECTNETWORK, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_NETLIST);
        gateways = Lines(list);
        // The dispatcher answers the search; then the chosen gateway connects.
        ASSERT_TRUE(zrtest::PumpUntil([] { return g_Dispatcher != nullptr; }, 10000));
        zrm::driver::choose(list, 0);
        zrm::driver::click(d.dialog, IDOK);
        if (zrtest::PumpUntil([&] { return overviews == 1; }, 30000)) {
            // The same network again: straight to the upload, now from the backup.
            zrm::driver::click(d.dialog, IDOK);
            EXPECT_TRUE(zrtest::PumpUntil([&] { return overviews == 2; }, 30000));
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunSelectNetwork(nullptr), IDOK);

    EXPECT_EQ(gateways, std::vector<std::string>{" 012\tGateway 12"});
    EXPECT_EQ(afterUpload, "5");  // header, input, two outputs, settings
    // The output on controller 3, which the network does not have.
    EXPECT_EQ(flags, std::to_string(kRefUnitMissing));
    ASSERT_EQ(firstList.size(), 1u);
    EXPECT_EQ(firstList[0], "ZRC On\tCabinets on\t001\t\t\tError");
    EXPECT_EQ(g_seen.number, 1);
    EXPECT_EQ(g_seen.viewOnly, 0);
    EXPECT_EQ(prompts_, 1);
    ASSERT_EQ(secondList.size(), 1u);
    EXPECT_EQ(secondList[0], "ZRC On\tCabinets day\t001\t\t\tError");
    // The gateway holds the change: the second upload read the setting back.
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 1, 2)) FROM MCDEF WHERE bySlotType = 4"), "072D");
    // The backup file of the gateway, valid and holding the function's stamp.
    std::ifstream file(session().program_dir() + "/012_125.MC", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(CheckBackupImage(image), 0);
    McfBackupHeader h;
    std::memcpy(&h, image.data(), sizeof h);
    EXPECT_NE(h.stamps[0], 0);
    EXPECT_EQ(h.recordCount[0], 4);
    EXPECT_EQ(boxes_, std::vector<std::string>{});
}

}  // namespace
