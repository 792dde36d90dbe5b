// A window that keeps what the system-manager exports post to it, the
// program folder's TESK.INI sending reply files into it, and points of
// plant pictures for two units of the stand-in.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SCLiveData.h"
#include "UnitLink/Commands.h"
#include "zrtest/session_fixture.h"
#include "zrtest/unit_peer.h"

namespace plantpeer {

inline std::vector<MSG> g_msgs;

// Live responses belong to the window: it destroys them.
inline LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= 1280 && msg <= 1700) {
        // A live response is destroyed here; the number of its values is
        // kept in the message's time field.
        MSG m{hwnd, msg, wParam, lParam, 0, {}};
        const bool response = wParam && static_cast<uint64_t>(lParam) > 0xFFFF;
        if (msg == WM_VUVUD_GENERIC_LIVE && response) {
            auto* r = reinterpret_cast<ulk::ReadValResponse*>(lParam);
            m.time = static_cast<DWORD>(r->values.size());
            delete r;
        }
        if (msg == WM_VUVUD_IO_LIVE && response) {
            auto* r = reinterpret_cast<ulk::ReadIOValueResponse*>(lParam);
            m.time = static_cast<DWORD>(r->values.size());
            delete r;
        }
        if (msg == WM_VUVUD_METERS_LIVE && response) {
            auto* r = reinterpret_cast<ulk::ReadMetersResponse*>(lParam);
            m.time = static_cast<DWORD>(r->meters.size());
            delete r;
        }
        g_msgs.push_back(m);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace plantpeer

template <class Base>
class PlantPeerBase : public Base {
protected:
    using Base::program_file;
    void SetUp() override {
        Base::SetUp();
        WriteIni("");
        WNDCLASS wc{};
        wc.lpfnWndProc = plantpeer::Proc;
        wc.lpszClassName = "PlantPeerWindow";
        RegisterClass(&wc);
        window_ = CreateWindowEx(0, "PlantPeerWindow", "picture", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        plantpeer::g_msgs.clear();
    }
    void TearDown() override {
        Pump();
        DestroyWindow(window_);
        Base::TearDown();
    }
    void WriteIni(const std::string& extra) const {
        std::ofstream(program_file("TESK.INI"), std::ios::binary)
            << "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nDefaultDir=" << program_dir() << "\r\n" << extra;
    }
    std::string program_dir() const { return program_file(""); }
    // Serves the window's queue until it is empty.
    void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // The messages that arrived since the last call, in order.
    std::vector<MSG> Take() {
        Pump();
        std::vector<MSG> out;
        out.swap(plantpeer::g_msgs);
        return out;
    }
    static size_t Count(const std::vector<MSG>& msgs, UINT msg) {
        size_t n = 0;
        for (const MSG& m : msgs) n += m.message == msg;
        return n;
    }
    static std::vector<MSG> Only(const std::vector<MSG>& msgs, UINT msg) {
        std::vector<MSG> out;
        for (const MSG& m : msgs)
            if (m.message == msg) out.push_back(m);
        return out;
    }
    // A point of a unit: words 0 to 7, the host, the monitor kind.
    static VuvudPointRecord Point(const std::string& host, std::initializer_list<int32_t> words, uint8_t kind = 0) {
        VuvudPointRecord p{};
        int i = 0;
        for (int32_t w : words) p.lWord[i++] = w;
        std::strncpy(p.szHost, host.c_str(), sizeof p.szHost - 1);
        p.byMonKind = kind;
        return p;
    }
    // Requests that address i received since the mark.
    static std::vector<std::string> NewRequests(const zrtest::UnitPeer& peer, size_t i, size_t& mark) {
        auto all = peer.requests(i);
        std::vector<std::string> out(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return out;
    }
    static size_t Occurrences(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    HWND window_ = nullptr;
};

using PlantPeerTest = PlantPeerBase<zrtest::SessionTest>;
