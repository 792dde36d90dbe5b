// Trend curves of the parameter view: the records handed to the trend program
// (read back through the trend program's own record layouts), the limit of
// eight curves, changed values, the release when the trend program closes and
// the notice when the view stops; and the real trend program started, found
// and closed with the view.
#include <unistd.h>

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "GlobalStruct.h"

// The trend program's own view of the records.
namespace cp {
#include "../../Curveplot/Curveplot.h"
}
#undef IDC_LOGS

#include "ZrcbProgramTest.h"

using cp::TrendCurveRecord;
using cp::TrendCurveSource;
using cp::TrendTitleRecord;

namespace {

using namespace zrcbtest;

struct TrendPeer {
    std::vector<std::pair<WORD, GlobalStructHandle>> notices;
    std::vector<TrendCurveRecord> curves, values;
    std::vector<TrendCurveSource> sources;
    std::vector<std::string> titles;
    int finds = 0;
    bool answer = true;
};
TrendPeer g_trend;

LRESULT CALLBACK TrendPeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    if (msg == WM_SVC_FIND && code == kSvcTrend) {
        ++g_trend.finds;
        if (g_trend.answer)
            PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER,
                        static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)), SvcHalves(0x8000, code));
        return 0;
    }
    if (msg == WM_SVC_NOTIFY) {
        g_trend.notices.push_back({code, low});
        if (code == kTrendCurve || code == kTrendValue) {
            TrendCurveRecord r{};
            EXPECT_EQ(ZRGlobalGetStructC(low, &r, sizeof r), 0);
            (code == kTrendCurve ? g_trend.curves : g_trend.values).push_back(r);
        } else if (code == cp::kTrendSource) {
            TrendCurveSource s{};
            EXPECT_EQ(ZRGlobalGetStructC(low, &s, sizeof s), 0);
            ZRGlobalDeleteStructC(low);
            g_trend.sources.push_back(s);
        } else if (code == kTrendTitle) {
            TrendTitleRecord t{};
            EXPECT_EQ(ZRGlobalGetStructC(low, &t, sizeof t), 0);
            ZRGlobalDeleteStructC(low);
            g_trend.titles.push_back(t.text);
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ZrcbTrend : public ZrcbProgram {
protected:
    void SetUp() override {
        ZrcbProgram::SetUp();
        g_trend = TrendPeer{};
        Unit("012:002", 32, "Cabinet 2", "DES-T");
        Unit("012:125", 33, "Gateway 12", "");
        // Nine real measurements, a time, a boolean and a setting.
        for (int i = 0; i < 9; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "Probe %d", i + 1);
            Description(Row("DES-T", 1, 1, static_cast<int16_t>(i + 1), 1, 250, 0, name, "Thermostat"));
        }
        Description(Row("DES-T", 1, 2, 1, 1, 251, 0, "Defrost at", "Thermostat"));
        Description(Row("DES-T", 1, 3, 1, 1, 248, 0, "Fan", "Thermostat"));
        Description(Row("DES-T", 1, 4, 1, 1, 250, 1, "Cut in", "Thermostat"));
        User(1, {});
        StartPeer();
        CurrentUnit("DES-T");
    }
    void TearDown() override {
        if (trendPeer_) DestroyWindow(trendPeer_);
        ZrcbProgram::TearDown();
    }
    void StartTrendPeer() {
        trendPeer_ = zrtest::MakeHarnessWindow("ZrcbTrendPeer", TrendPeerProc);
        ASSERT_NE(trendPeer_, nullptr);
    }
    // Every row gets a value; the measurement lines are chosen.
    void Fill(HWND view) {
        ASSERT_TRUE(PumpUntil([] { return !g_peer.lists.empty(); }));
        for (int i = 0; i < 9; ++i) Deliver(view, 1, i + 1, 1, std::to_string(-20 + i).append(".5").c_str());
        Deliver(view, 2, 1, 1, "7:5");
        Deliver(view, 3, 1, 1, "", true, 1);
        Deliver(view, 4, 1, 1, "  4.0");
        ASSERT_TRUE(PumpUntil([] { return g_View.rows == 12 && (g_View.table[11].trend & 0x10); }));
    }
    static void Choose(HWND view, std::vector<int> lines) {
        HWND list = GetDlgItem(view, IDC_LIST);
        SendMessage(list, LB_SETSEL, FALSE, -1);
        for (int l : lines) SendMessage(list, LB_SETSEL, TRUE, l);
        SendMessage(view, WM_COMMAND, MAKEWPARAM(IDC_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static size_t Count(WORD code) {
        size_t n = 0;
        for (auto& [c, h] : g_trend.notices) n += c == code;
        return n;
    }
    void Program(const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), program_file("CURVEPLOT.EXE").c_str()), 0);
    }
    HWND trendPeer_ = nullptr;
};

TEST_F(ZrcbTrend, EightCurvesGoToTheTrendProgramFollowTheirValuesAndAreReleasedWhenItCloses) {
    Program("/bin/true");
    StartTrendPeer();
    bool trendBefore = true, trendAfter = false, textModeDuring = true;
    std::vector<GlobalStructHandle> kept;
    std::vector<int> slots;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        Fill(d.dialog);
        trendBefore = IsWindowEnabled(GetDlgItem(d.dialog, IDC_TREND));
        // All nine probes and the time: eight curves, the time never one.
        Choose(d.dialog, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        trendAfter = IsWindowEnabled(GetDlgItem(d.dialog, IDC_TREND));
        zrm::driver::click(d.dialog, IDC_TREND);
        ASSERT_TRUE(PumpUntil([] { return g_trend.curves.size() == 9; }));
        textModeDuring = IsWindowEnabled(GetDlgItem(d.dialog, IDC_DEFAULT_TEXTS));
        for (int i = 0; i < g_View.rows; ++i) slots.push_back(g_View.table[i].trend & 15);
        // A changed value of a curve's row; an unchanged one sends nothing.
        Deliver(d.dialog, 1, 2, 1, "-7.5");
        Deliver(d.dialog, 1, 3, 1, "-18.5");
        Deliver(d.dialog, 1, 4, 1, "    -1.$");
        ASSERT_TRUE(PumpUntil([] { return g_trend.values.size() == 2; }));
        for (int s = 0; s < kTrendSlots; ++s) kept.push_back(g_Trend.slots[s]);
        kept.push_back(g_Trend.head);
        // The trend program closes: the view lets go of the records.
        PostMsgLong(d.dialog, WM_SVC_NOTIFY, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(trendPeer_)),
                    SvcHalves(g_Trend.head, kTrendClose));
        ASSERT_TRUE(PumpUntil([] { return !g_Trend.connected && g_Trend.curves == 0; }));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_DEFAULT_TEXTS)));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});

    EXPECT_FALSE(trendBefore);
    EXPECT_TRUE(trendAfter);
    EXPECT_FALSE(textModeDuring);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Maximum of 8 trend curves exceded"});
    ASSERT_EQ(g_trend.curves.size(), 9u);  // eight curves, then the head record
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_trend.curves[i].curveIndex, i);
        EXPECT_EQ(std::string(g_trend.curves[i].name), "Probe " + std::to_string(i + 1));
        EXPECT_STREQ(g_trend.curves[i].valueText, "");  // reals go as numbers
        EXPECT_FLOAT_EQ(g_trend.curves[i].value, -20.5f + static_cast<float>(i));
    }
    EXPECT_EQ(g_trend.curves[8].curveIndex, 255);
    EXPECT_EQ(std::string(g_trend.curves[8].name), "");
    // The order of the notices: each curve with its source, then the title and the head.
    ASSERT_GE(g_trend.notices.size(), 18u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(g_trend.notices[2 * i].first, kTrendCurve);
        EXPECT_EQ(g_trend.notices[2 * i + 1].first, cp::kTrendSource);
    }
    EXPECT_EQ(g_trend.notices[16].first, kTrendTitle);
    EXPECT_EQ(g_trend.notices[17].first, kTrendCurve);
    ASSERT_EQ(g_trend.sources.size(), 8u);
    const TrendCurveSource& s = g_trend.sources[1];
    EXPECT_EQ(std::string(s.gateway), "255:255");
    EXPECT_EQ(std::string(s.controller), "012:002");
    EXPECT_EQ(+s.blockType, 1);
    EXPECT_EQ(+s.blockNo, 2);
    EXPECT_EQ(+s.parNo, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.unused)), "Gateway 12");
    EXPECT_EQ(std::string(s.idCode), "Cabinet 2");
    EXPECT_EQ(s.parType, 250);
    EXPECT_EQ(std::string(s.parText), "Probe 2");
    ASSERT_EQ(g_trend.titles.size(), 1u);
    EXPECT_EQ(g_trend.titles[0], "012:002  Cabinet 2 - Thermostat");
    // Slots by row: the eight probes, none for the ninth, the time and the rest.
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 15, 15, 15, 15}));
    // Probe 2 changed to -7.5 and probe 4 lost its value; probe 3 kept its -18.5.
    ASSERT_EQ(g_trend.values.size(), 2u);
    EXPECT_EQ(g_trend.values[0].curveIndex, 1);
    EXPECT_FLOAT_EQ(g_trend.values[0].value, -7.5f);
    EXPECT_EQ(g_trend.values[1].curveIndex, 3);
    EXPECT_STREQ(g_trend.values[1].valueText, "********");  // the field keeps eight and its end
    // The records are gone after the release; nothing was sent on the view's end.
    for (GlobalStructHandle h : kept) {
        char b[36];
        EXPECT_NE(ZRGlobalGetStructC(h, b, sizeof b), 0) << h;
    }
    EXPECT_EQ(Count(kTrendClose), 0u);
}

TEST_F(ZrcbTrend, ABooleanCurveAndTheViewsEndTellTheTrendProgram) {
    Program("/bin/true");
    StartTrendPeer();
    GlobalStructHandle head = 0;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        Fill(d.dialog);
        Choose(d.dialog, {10});
        zrm::driver::click(d.dialog, IDC_TREND);
        ASSERT_TRUE(PumpUntil([] { return g_trend.curves.size() == 2; }));
        // The time alone makes no curve: the trend program is only brought to the front.
        Choose(d.dialog, {9});
        zrm::driver::click(d.dialog, IDC_TREND);
        EXPECT_TRUE(PumpUntil([] { return g_trend.curves.size() == 3; }));
        EXPECT_EQ(g_Trend.curves, 1);
        Deliver(d.dialog, 3, 1, 1, "", true, 0);
        ASSERT_TRUE(PumpUntil([] { return g_trend.values.size() == 1; }));
        head = g_Trend.head;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    PumpUntil([] { return Count(kTrendClose) == 1; }, 5000);
    EXPECT_EQ(g_trend.curves[0].curveIndex, 0);
    EXPECT_EQ(std::string(g_trend.curves[0].name), "Fan");
    EXPECT_STREQ(g_trend.curves[0].valueText, "1");
    EXPECT_STREQ(g_trend.values[0].valueText, "0");
    EXPECT_EQ(g_trend.finds, 1);
    ASSERT_EQ(Count(kTrendClose), 1u);
    EXPECT_EQ(g_trend.notices.back(), std::make_pair(kTrendClose, head));
    EXPECT_FALSE(g_Trend.connected);
}

TEST_F(ZrcbTrend, ATrendProgramThatCannotStartOrNeverAnswersIsTold) {
    g_TrendFindMs = 20;
    bool enabled = false;
    int stage = 0;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        Fill(d.dialog);
        Choose(d.dialog, {0});
        zrm::driver::click(d.dialog, IDC_TREND);  // no CURVEPLOT.EXE
        stage = 1;
        Program("/bin/true");                    // started, but nobody answers
        zrm::driver::click(d.dialog, IDC_TREND);
        PumpUntil([this] { return boxes_.size() == 2; }, 5000);
        enabled = IsWindowEnabled(GetDlgItem(d.dialog, IDC_TREND)) && IsWindowEnabled(GetDlgItem(d.dialog, IDC_CUSTOM_TEXTS));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    g_TrendFindMs = 500;
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Cannot execute CURVEPLOT task!", "Cannot execute CURVEPLOT task!"}));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(g_Trend.connected);
}

TEST_F(ZrcbTrend, TheRealTrendProgramIsStartedFoundAndClosedWithTheView) {
    Program(std::string(ZRM_TEST_BIN_DIR) + "/Curveplot");
    bool found = false, closed = false;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        Fill(d.dialog);
        Choose(d.dialog, {0, 1, 10});
        zrm::driver::click(d.dialog, IDC_TREND);
        found = PumpUntil([] { return g_Trend.curveplot != nullptr && g_Trend.curves == 3; });
        // The trend program holds the curves: its window stays up while the view reads.
        PumpUntil([] { return false; }, 500);
        EXPECT_TRUE(IsWindow(g_Trend.curveplot));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    ASSERT_TRUE(found);
    closed = PumpUntil([] { return FindWindow("CURVEPLOT", nullptr) == nullptr; }, 10000);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(PumpUntil([] { return One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'CURVEPLOT'") == "0"; }, 10000));
}

}  // namespace
