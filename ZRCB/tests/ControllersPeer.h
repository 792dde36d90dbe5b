// The field-bus dispatcher as the transfer tests play it: a window that
// answers the search, the network connects, the gateway's password
// dialogs, and the identification reads, parameter reads and parameter
// writes of the controllers behind it, each with a memory of its settings.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "ZrcFile.h"
#include "ZRPassword.h"
#include "ZrcbFilesTest.h"
#include "ZrcbProgramTest.h"

namespace zrcbtest {

using Triple = std::tuple<int, int, int>;

struct Controllers {
    std::map<uint16_t, std::string> ids;                             // type id each answers with
    std::map<Triple, uint8_t> types;                                 // parameter type of each triple
    std::map<uint16_t, std::map<Triple, std::vector<uint8_t>>> memory;  // value bytes, once written or read
    std::set<uint16_t> failReads, refuseWrites, badAnswers;  // badAnswers: more entries than the data holds
    std::vector<std::vector<uint8_t>> reads, writes;  // the records asked and written
    std::vector<std::string> connects;                // "118 012:002"
    bool hold = false;                                // answers held until the requests stop coming
    std::vector<std::pair<HWND, LPARAM>> held;
    size_t mostHeld = 0;
    std::function<void()> onHeld;  // called once, when the first answer is held
    int ends = 0;
};
inline Controllers g_ctl;

inline uint16_t Adr(int network, int node) { return static_cast<uint16_t>(network * 128 + node); }

// The value a controller holds before anything was written to it.
inline std::vector<uint8_t> InitialValue(uint16_t unit, const Triple& t, uint8_t type) {
    const int seed = unit % 97 + std::get<0>(t) * 3 + std::get<2>(t);
    switch (type) {
    case 246: { int32_t v = -seed * 1000; std::vector<uint8_t> b(4); std::memcpy(b.data(), &v, 4); return b; }
    case 247: { uint32_t v = static_cast<uint32_t>(seed) * 70000u; std::vector<uint8_t> b(4); std::memcpy(b.data(), &v, 4); return b; }
    case 250: { float v = static_cast<float>(seed) / 4.0f - 10.0f; std::vector<uint8_t> b(4); std::memcpy(b.data(), &v, 4); return b; }
    case 248: return {static_cast<uint8_t>(seed & 1)};
    case 253: { const uint16_t w = EncodeFixedPoint(static_cast<float>(seed) / 8.0f); return {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)}; }
    default: return {static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed & 0xFF)};
    }
}

inline std::vector<uint8_t>& Held(uint16_t unit, const Triple& t) {
    auto& m = g_ctl.memory[unit];
    auto it = m.find(t);
    if (it == m.end()) it = m.emplace(t, InitialValue(unit, t, g_ctl.types[t])).first;
    return it->second;
}

// Answers of parameter reads are held in hold mode; the identification goes at once.
inline void Answer(HWND hwnd, HWND to, bool read, LPARAM lParam) {
    const UINT msg = WM_SVC_DATA;
    if (g_ctl.hold && read) {
        g_ctl.held.push_back({to, lParam});
        if (g_ctl.onHeld) std::exchange(g_ctl.onHeld, nullptr)();
        g_ctl.mostHeld = std::max(g_ctl.mostHeld, g_ctl.held.size());
        SetTimer(hwnd, 1, 40, nullptr);
        return;
    }
    PostMsgLong(to, msg, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)), lParam);
}

inline LRESULT CALLBACK ControllersProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    switch (msg) {
    case WM_TIMER:
        KillTimer(hwnd, 1);
        for (const auto& [to, l] : g_ctl.held) PostMsgLong(to, WM_SVC_DATA, me, l);
        g_ctl.held.clear();
        return 0;
    case WM_SVC_FIND:
        if (code == SVC_FIELDBUS) PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        return 0;
    case WM_SVC_END:
        ++g_ctl.ends;
        PostMsgLong(from, WM_SVC_END, me, SvcHalves(0, code));
        return 0;
    case WM_SVC_REQUEST:
        if (code == 118 || code == 119) {
            NetworkConnectRecord c{};
            ZRGlobalGetStructC(low, &c, sizeof c);
            g_ctl.connects.push_back(std::to_string(code) + " " + std::string(c.network, 3) + ":" + std::string(c.node, 3));
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        } else if (code == 2012) {
            FieldbusRequest r{};
            ZRGlobalGetStructC(low, &r, sizeof r);
            g_ctl.writes.push_back(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + 134));
            const bool refused = g_ctl.refuseWrites.count(+r.h.dest) > 0;
            for (int k = 0, at = 2; !refused && k < r.data[1]; ++k) {
                const uint8_t* e = r.data + at;
                const int width = ZrcEntryWidth(e[3]);
                Held(r.h.dest, {e[0], e[1], e[2]}).assign(e + 4, e + width);
                at += width;
            }
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(refused ? 0 : 1, code));
        }
        return 0;
    case WM_SVC_REQUEST2: {
        FieldbusRequest r{};
        ZRGlobalGetStructC(low, &r, sizeof r);
        std::vector<uint8_t> raw(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + 134);
        // The identification read of a controller shares its command byte with the gateway's level request.
        const bool controller = g_ctl.ids.count(+r.h.dest) > 0;  // packed: by value
        if (!controller && zrtest::GatewayReply(raw.data(), raw.size(), "4.00", "GATE01")) {
            ZRGlobalDeleteStructC(low);
            const GlobalStructHandle h = ZRGlobalAddStructC(raw.data(), 134);
            PostMsgLong(from, WM_SVC_DATA, me, SvcHalves(h, code));
            return 0;
        }
        const uint16_t unit = r.h.dest;
        if (r.data[0] == 0x78) g_ctl.reads.push_back(raw);
        if (r.data[0] == 0x78 && g_ctl.failReads.count(unit)) {
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(low, code));
            return 0;
        }
        ZRGlobalDeleteStructC(low);
        FieldbusRequest a = r;
        a.h.kind = FB_KIND_FROM_UNIT;
        a.h.typeSub = static_cast<uint8_t>(a.h.typeSub | 3);
        std::memset(a.data, 0, sizeof a.data);
        if (r.data[0] == ZRC_CMD_READ_IDENT) {
            const std::string id = g_ctl.ids.count(unit) ? g_ctl.ids[unit] : "";
            a.data[0] = ZRC_CMD_READ_IDENT;
            std::memcpy(a.data + 13, id.data(), std::min<size_t>(8, id.size()));
            if (id.size() > 8) std::memcpy(a.data + 32, id.data() + 8, std::min<size_t>(5, id.size() - 8));
            a.h.length = 40;
        } else {
            std::vector<uint8_t> out = {0x78, r.data[1]};
            for (int k = 0; k < r.data[1]; ++k) {
                const Triple t{r.data[2 + 3 * k], r.data[3 + 3 * k], r.data[4 + 3 * k]};
                out.insert(out.end(), {r.data[2 + 3 * k], r.data[3 + 3 * k], r.data[4 + 3 * k], g_ctl.types[t]});
                const auto& v = Held(unit, t);
                out.insert(out.end(), v.begin(), v.end());
            }
            std::memcpy(a.data, out.data(), out.size());
            a.h.length = static_cast<uint32_t>(g_ctl.badAnswers.count(unit) ? 8 : out.size());
            // The bytes after the entries are undefined in an answer.
            if (out.size() < sizeof a.data) a.data[sizeof a.data - 1] = 0xA5;
        }
        const GlobalStructHandle h = ZRGlobalAddStructC(&a, sizeof a);
        Answer(hwnd, from, r.data[0] == 0x78, SvcHalves(h, code));
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ZrcbTransfer : public ZrcbProgram {
protected:
    void SetUp() override {
        ZrcbProgram::SetUp();
        g_ctl = Controllers{};
        dir_ = ParamFolder(program_file("zrc"));
        Tesk("[Install]\r\nZRCDIR=" + dir_ + "/\r\n[Connection]\r\nNetwork=012\r\n");
        WNDCLASS wc{};
        wc.lpfnWndProc = ControllersProc;
        wc.lpszClassName = "ZrcbControllers";
        RegisterClass(&wc);
        peer_ = CreateWindowEx(0, "ZrcbControllers", "controllers", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(peer_, nullptr);
        g_Dispatcher = peer_;
        g_MainWindow = nullptr;
        ZRPasResetALLPass();
    }
    // A description of `settable` settings of every kind in groups 1 and 2, a
    // few rows that are not settings, and a setting in group 0.
    void Settings(const char* desId, int settable) {
        static const uint8_t kinds[] = {246, 247, 248, 249, 250, 251, 252, 253};
        for (int i = 0; i < settable; ++i) {
            const uint8_t type = kinds[i % 8];
            char name[24];
            std::snprintf(name, sizeof name, "Setting %03d", i);
            ZRCDES d = Row(desId, static_cast<int16_t>(1 + i % 2), static_cast<int16_t>(1 + i / 200),
                           static_cast<int16_t>(i % 200 / 10), static_cast<int16_t>(i % 10 + 1), type, 1, name,
                           i % 2 ? "Defrost" : "Thermostat");
            d.fDec = static_cast<uint8_t>(i % 3 == 0 ? 0 : 1);
            Description(d);
            g_ctl.types[{d.iBlockType, d.iBlockNo, d.iParNo}] = type;
        }
        Description(Row(desId, 1, 90, 1, 1, 250, 0, "Temperature", "Thermostat"));
        Description(Row(desId, 2, 90, 1, 2, 250, 2, "Alarm limit", "Defrost"));
        Description(Row(desId, 0, 99, 1, 1, 249, 1, "High alarm", "Alarms"));
    }
    void Units() {
        Unit("012:002", 32, "Cabinet 2", "DES-A");
        Unit("012:003", 32, "Cabinet 3", "DES-A");
        Unit("012:004", 32, "Cabinet 4", "DES-A");
        Unit("012:005", 32, "Cabinet 5", "DES-A");
        Unit("013:001", 32, "Cabinet 13", "DES-A");
        Unit("012:125", 33, "Gateway 12", "");
        Unit("013:125", 33, "Gateway 13", "");
        Ids();
    }
    static void Ids() {
        for (uint16_t a : {Adr(12, 2), Adr(12, 3), Adr(12, 4), Adr(12, 5), Adr(13, 1)}) g_ctl.ids[a] = "08412345V1.02";
    }
    int RunTransfer(bool upload) {
        return static_cast<int>(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_TRANSFER), nullptr,
                                               upload ? ZRCB013UploadZRCProc : ZRCB013DownloadZRCProc, 0));
    }
    template <size_t N>
    static std::string Field(const char (&f)[N]) {
        return std::string(f, strnlen(f, N));
    }
    static std::string Text(HWND d, int id) {
        char b[300] = {};
        GetDlgItemText(d, id, b, sizeof b);
        return b;
    }
    void Current(const char* adr) { ASSERT_TRUE(ReadCopyUnit(adr, &g_Unit)) << adr; }
    // The value texts of every setting of the description in a file.
    std::map<Triple, std::string> Values(const std::string& path, const char* desId) {
        ZrcParamFile file;
        EXPECT_EQ(ReadZrcFile(path, &file), 0) << path;
        std::map<Triple, std::string> out;
        ForEachDescriptionRow(desId, 1, -1, [&](const ZRCDES& d) {
            if (d.fAtt == 1)
                out[{d.iBlockType, d.iBlockNo, d.iParNo}] = FindFileParamValue(file.records.data(), file.records.size(), d);
            return true;
        });
        return out;
    }
    std::string dir_;
};

}  // namespace zrcbtest
