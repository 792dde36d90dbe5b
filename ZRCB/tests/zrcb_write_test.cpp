// A parameter write through the real field-bus dispatcher and the
// first-generation line-driver stand-in, in a process of its own: the
// gateway's password memory of the process starts empty.
#include "ZrcbProgramTest.h"

namespace {

using namespace zrcbtest;

// The write goes through the real dispatcher to the unit it names, after the
// network gateway checked the area password.
TEST_F(ZrcbProgram, ModeSixWritesThroughTheDispatcherToTheNamedUnit) {
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Unit("012:125", 33, "Gateway 12", "");
    ZRCDES row = Row("DES-A", 4, 1, 5, 7, 250, 1, "Cut in", "Thermostat");
    row.Min.flVal = -10;
    row.Max.flVal = 40;
    Description(row);
    User(2, {});
    // The unit identifies itself as the controller type of its row before the write.
    StartDispatcher({"--gateway", std::to_string(12 * 128 + 125) + ":4.00:GATE01", "--unit",
                     std::to_string(12 * 128 + 2) + "=controller:08412345V1.02"});
    StartPeer();
    g_peer.fieldbus = false;  // the test's window plays only the plant picture
    auto passwords = TypePasswords();
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "20.5");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunZrcb(nullptr, "6,012:002,0,0,1,5,7,  12.5"), 0);
    EXPECT_EQ(prompts_, 1);
    ASSERT_EQ(g_peer.results, 1);
    ParameterChangeResult r;
    std::memcpy(&r, g_peer.result.data(), sizeof r);
    EXPECT_STREQ(r.newValue, "20.5");
    // Function 152, one item: block type 1, block number 5, parameter 7, type 250, the float.
    float f = 20.5f;
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    char want[64];
    std::snprintf(want, sizeof want, "9801010507fa%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
    const auto sent = SentTo(12 * 128 + 2);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [&](const std::string& d) { return d.rfind(want, 0) == 0; }), 1)
        << want;
}

}  // namespace
