// The fixture of the system-manager export tests: the record interface on a
// private database with the suite's schema, the system-manager stand-in on
// two loopback addresses, a TESK.INI that puts the reply files into the
// test's program folder, and a window that receives the exports' messages.
#pragma once

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "VNETCNF.h"
#include "zrplatform/msgbox.h"
#include "zrtest/unit_peer.h"

namespace zrtest {

class SCUnitTest : public TableTest {
public:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        peer_ = new UnitPeer({"127.0.0.2", "127.0.0.3"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        DbTest::TearDownTestSuite();
    }

protected:
    void StartWith(std::initializer_list<const char*> tables, const std::string& sections = "") {
        WriteTeskIni("[Install]\r\nDefaultDir=" + session().program_dir() + "\r\n" + sections);
        SetUpTables(tables);
        WNDCLASS wc{};
        wc.lpfnWndProc = &SCUnitTest::Proc;
        wc.lpszClassName = "SCExportTest";
        RegisterClass(&wc);
        window_ = CreateWindowEx(0, "SCExportTest", "exports", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        current_ = this;
    }
    void TearDown() override {
        // Messages left in the queue would reach the next test's window.
        if (window_) TakePosted();
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        current_ = nullptr;
        TableTest::TearDown();
    }

    // What the window is sent (the handler runs during the call).
    std::function<void(UINT, WPARAM, LPARAM)> onSent;
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The messages posted to the window so far, taken from the queue.
    std::vector<Posted> TakePosted() {
        std::vector<Posted> out;
        MSG msg;
        while (PeekMessage(&msg, window_, 1000, 3000, PM_REMOVE)) out.push_back({msg.message, msg.wParam, msg.lParam});
        return out;
    }

    // A system manager's row in VNETCNF.
    static VNETCNF UnitRow(uint32_t va, const std::string& host, std::initializer_list<uint8_t> mac = {},
                           uint8_t version = 0) {
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = va;
        row.vn_u_Did_u_wDid = 11265;
        row.vn_MsgType = 37;
        row.ro_byCh = 8;
        std::strncpy(row.ro_szNo, host.c_str(), sizeof row.ro_szNo - 1);
        size_t i = 0;
        for (uint8_t b : mac) row.byMAC[i++] = b;
        row.VersionInfo = version;
        const char16_t name[] = u"Store";
        std::memcpy(row.szGrp3, name, sizeof name);
        return row;
    }
    void AddUnit(const VNETCNF& row) {
        VNETCNF copy = row;
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &copy, sizeof copy), 0);
    }

    static UnitPeer& peer() { return *peer_; }
    HWND window_ = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (current_ && current_->onSent && m >= 1000 && m < 3000) {
            // Only sent messages come here: the posted ones stay queued for TakePosted.
            current_->onSent(m, w, l);
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }
    static inline UnitPeer* peer_ = nullptr;
    static inline SCUnitTest* current_ = nullptr;
};

// Message boxes answered and kept for a look.
struct BoxLog {
    std::vector<zrm::MessageBoxRequest> boxes;
    zrm::ScopedMessageBoxHandler handler{[this](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    }};
};

}  // namespace zrtest
