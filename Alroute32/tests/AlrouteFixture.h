// The routing schedule program in the test's process beside the alarm
// receiver's windows (the receiver fixture: real database, structure
// server, dispatcher stand-in), its dialogs driven as a user drives them.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "Alroute32.h"
#include "EVENTLOG.h"
#include "ReceiverFixture.h"
#include "zrplatform/dialog_driver.h"

namespace aotest {

namespace drv = zrm::driver;

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

inline std::vector<std::string> Lines(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[1024] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        out.push_back(b);
    }
    return out;
}

inline std::string Text(HWND dlg, int id) {
    char b[512] = {};
    GetDlgItemText(dlg, id, b, sizeof b);
    return b;
}

class Alroute : public artest::Receiver {
protected:
    void SetUp() override {
        Receiver::SetUp();
        for (const char* t : {"EVENTLOG", "NETCNF", "ZRTBRUG_iFktAutTb"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
    }
    void TearDown() override {
        if (Rs().mainWindow && IsWindow(Rs().mainWindow)) DestroyWindow(Rs().mainWindow);
        Rs().mainWindow = nullptr;
        Receiver::TearDown();
    }
    // Runs the program with a command line until it ends; its exit code.
    int Run(const char* line) {
        bool running = false;
        const int refused = AlrouteStart(nullptr, line, &running);
        if (!running) return refused;
        const int code = AlrouteLoop();
        // The record interface stays with the fixture; OLE is the program's.
        OleUninitialize();
        return code;
    }
    // A signed-on user holding (or not) the routing rights.
    void SignOnWith(bool rights, const char* initials = "OPR") {
        ZRTBRUG u{};
        std::strcpy(u.szBrugNavn, "Operator");
        std::strcpy(u.szBrugInit, initials);
        GetTimeStamp(u.dtLogon);
        if (rights) u.iFktAutTb[kRightRouting] = u.iFktAutTb[kRightHolidayPeriod] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }
    std::vector<std::string> EventTexts() {
        std::vector<std::string> out;
        for (auto& r : db().rows("SELECT szEventTxt FROM EVENTLOG ORDER BY dtTidStemp")) out.push_back(r[0]);
        return out;
    }
    static std::string Ini(const char* section, const char* key) {
        char b[256] = {};
        GetPrivateProfileString(section, key, "<none>", b, sizeof b, TeskIniFile());
        return b;
    }
};

// The schedule editor's fields for one line and its destinations.
struct LineInput {
    std::string name, startDay, startHrs, startMin, stopDay, stopHrs, stopMin, ranges;
    std::string primaryNet, primaryNode, copyNet, copyNode, phone1, email1;
};

// Types a line into the editor and presses Add; the destination dialog that
// opens gets the destinations and OK.
inline void AddLine(HWND dlg, const LineInput& in) {
    drv::set_field(dlg, IDC_NAME, in.name);
    if (IsDlgButtonChecked(dlg, IDC_PRIO1) != BST_CHECKED) drv::click(dlg, IDC_PRIO1);
    drv::choose(GetDlgItem(dlg, IDC_START_DAY), in.startDay);
    drv::set_field(dlg, IDC_START_HRS, in.startHrs);
    drv::set_field(dlg, IDC_START_MIN, in.startMin);
    drv::choose(GetDlgItem(dlg, IDC_STOP_DAY), in.stopDay);
    drv::set_field(dlg, IDC_STOP_HRS, in.stopHrs);
    drv::set_field(dlg, IDC_STOP_MIN, in.stopMin);
    SetDlgItemText(dlg, IDC_RANGES, in.ranges.c_str());
    drv::OnDialog dest(IDD_DESTINATION, [&](const drv::OpenedDialog& d) {
        if (!in.primaryNet.empty()) drv::set_field(d.dialog, IDC_PRIMARY_NET, in.primaryNet);
        if (!in.primaryNode.empty()) drv::set_field(d.dialog, IDC_PRIMARY_NODE, in.primaryNode);
        if (!in.copyNet.empty()) drv::set_field(d.dialog, IDC_COPY_NET, in.copyNet);
        if (!in.copyNode.empty()) drv::set_field(d.dialog, IDC_COPY_NODE, in.copyNode);
        if (!in.phone1.empty()) drv::set_field(d.dialog, IDC_PHONE1, in.phone1);
        if (!in.email1.empty()) drv::set_field(d.dialog, IDC_EMAIL1, in.email1);
        drv::click(d.dialog, IDOK);
        if (!RowAccepted()) drv::click(d.dialog, IDCANCEL);
    });
    drv::click(dlg, IDC_ADD);
}

}  // namespace aotest
