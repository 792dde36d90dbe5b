// The master control functions a gateway stand-in holds: it accepts the
// write telegrams of a download (command code 33, marker 0x80), answers the
// reads of an upload from what it holds, and starts, stops, deletes and
// resets functions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace zrtest {

class GatewayFunctions {
public:
    struct Function {
        uint8_t type = 0xFF, status = 0;
        int32_t stamp = 0;
        uint8_t config[56] = {};
        std::map<int, std::vector<std::vector<uint8_t>>> refs;  // block * 256 + index: items by position
        std::map<int, std::vector<uint8_t>> schedules;           // slot: referenced numbers
        std::map<int, std::vector<std::array<uint8_t, 104>>> settings;
        // The settings slot written last: the first row of a slot sent anew
        // (a download of the changed settings alone) replaces what the slot held.
        int lastSettingsSlot = -1;
    };
    Function functions[106];
    uint16_t netChecksum = 0x1234;
    uint16_t totalKiB = 64, freeKiB = 32;
    uint8_t limits[9] = {10, 10, 10, 10, 10, 10, 10, 10, 10};
    uint8_t refuseWith = 0;  // the result code of every write when not 0
    int32_t stamps = 1000;   // the last stamp handed out

    static bool IsMcfTelegram(const uint8_t* r) {
        const uint8_t* d = r + 19;
        const uint8_t fc = d[0];
        return r[8] == 33 && d[1] == 0x80 &&
               (fc == 0x7C || fc == 0x60 || fc == 0x80 || fc == 0x20 || fc == 0x40 || fc == 0xA0);
    }

    // Turns the 134-byte record into the gateway's answer; false when it is none.
    bool Answer(uint8_t* r) {
        if (!IsMcfTelegram(r)) return false;
        uint8_t* d = r + 19;
        uint8_t q[115];
        std::memcpy(q, d, sizeof q);  // the request as it came
        std::memset(d + 5, 0, 110);
        int32_t length = 115;
        const uint8_t fc = q[0], block = q[2], n = q[5];
        Function* f = n >= 1 && n <= 105 ? &functions[n] : nullptr;
        auto written = [&](Function* fn) {
            d[5] = n;
            d[6] = refuseWith;
            if (fn && !refuseWith) fn->stamp = ++stamps;
            const int32_t s = fn ? fn->stamp : 0;
            std::memcpy(d + 7, &s, 4);
            length = 11;
        };
        switch (fc) {
        case 0x7C: std::memcpy(d + 5, &netChecksum, 2); break;
        case 0x20:
        case 0x40:
            for (int k = 0; k < q[5] && 6 + k < 115; ++k)
                if (q[6 + k] >= 1 && q[6 + k] <= 105 && !refuseWith) {
                    uint8_t& st = functions[q[6 + k]].status;
                    st = static_cast<uint8_t>(fc == 0x20 ? st | 0x04 : st & ~0x04);
                    // One new stamp for the functions of the telegram.
                    functions[q[6 + k]].stamp = stamps + 1;
                }
            if (!refuseWith) {
                const int32_t s = ++stamps;
                std::memcpy(d + 7, &s, 4);
            }
            d[5] = refuseWith;
            length = 11;
            break;
        case 0xA0:
            if (block == 1) {
                for (Function& fn : functions) fn = Function{};
            } else if (!refuseWith) {
                // Delete: a count, then the function numbers.
                for (int k = 0; k < q[5] && 6 + k < 115; ++k)
                    if (q[6 + k] >= 1 && q[6 + k] <= 105) functions[q[6 + k]] = Function{};
            }
            d[5] = refuseWith;
            length = 11;
            break;
        case 0x80:
            if (!f) {
                d[6] = 255;
                length = 11;
                break;
            }
            if (!refuseWith) Write(*f, q);
            written(f);
            break;
        case 0x60: Read(q, d); break;
        }
        std::memcpy(r + 11, &length, 4);
        return true;
    }

    int Count() const {
        int c = 0;
        for (int i = 1; i <= 105; ++i) c += functions[i].type != 0xFF;
        return c;
    }

private:
    static int ItemSize(uint8_t block) { return block == 0x10 ? 2 : block == 0x11 ? 8 : 36; }

    void Write(Function& f, const uint8_t* q) {
        const uint8_t block = q[2], index = q[4];
        if (block == 0x10 && index == 0) {
            f = Function{};
            f.type = q[3];
            std::memcpy(f.config, q + 6, 56);
        } else if ((index & 0xE0) == 0x20 || (index & 0xE0) == 0x40) {
            const int size = ItemSize(block);
            auto& items = f.refs[block * 256 + index];
            for (int k = 0; k < q[6] && 7 + (k + 1) * size <= 115; ++k) {
                const uint8_t* it = q + 7 + k * size;
                if (items.size() <= it[0]) items.resize(it[0] + 1u);
                items[it[0]].assign(it + 1, it + size);
            }
        } else if ((index & 0xE0) == 0x60) {
            auto& s = f.schedules[index & 0x1F];
            for (int k = 0; k < q[6] && 7 + k < 115; ++k) s.push_back(q[7 + k]);
        } else if ((index & 0xE0) == 0x80) {
            std::array<uint8_t, 104> row{};
            std::memcpy(row.data(), q + 6, 104);
            if (f.lastSettingsSlot != (index & 0x1F)) f.settings[index & 0x1F].clear();
            f.lastSettingsSlot = index & 0x1F;
            f.settings[index & 0x1F].push_back(row);
        }
    }

    void Read(const uint8_t* q, uint8_t* d) {
        const uint8_t block = q[2], index = q[4], n = q[5];
        if (block == 0x02) {
            std::memcpy(d + 5, &totalKiB, 2);
            std::memcpy(d + 7, &freeKiB, 2);
            d[9] = static_cast<uint8_t>(Count());
            d[10] = 9;
            std::memcpy(d + 11, limits, 9);
            return;
        }
        if (block == 0x00) {
            for (int i = 0; i < 105; ++i) d[9 + i] = functions[i + 1].type;
            return;
        }
        if (block == 0x01) {
            d[5] = 0;
            for (int k = 0; k < q[5] && k < 18; ++k) {
                const uint8_t m = q[6 + k];
                if (m < 1 || m > 105) continue;
                uint8_t* e = d + 6 + 6 * d[5]++;
                e[0] = m;
                e[1] = functions[m].status;
                std::memcpy(e + 2, &functions[m].stamp, 4);
            }
            return;
        }
        if (n < 1 || n > 105) return;
        const Function& f = functions[n];
        d[3] = f.type;  // the answers about a function carry its type
        d[5] = n;
        if (index == 0) {
            d[6] = f.status;
            std::memcpy(d + 7, &f.stamp, 4);
            std::memcpy(d + 11, f.config, 56);
        } else if ((index & 0xE0) == 0x20 || (index & 0xE0) == 0x40) {
            const int size = ItemSize(block) + 1;  // a byte not read, then the item with its marks
            auto it = f.refs.find(block * 256 + index);
            d[6] = 0;
            for (int k = 0; k < q[6] && 7 + (k + 1) * size <= 115; ++k) {
                const int pos = q[7 + k];
                if (it == f.refs.end() || pos >= static_cast<int>(it->second.size())) continue;
                const std::vector<uint8_t>& item = it->second[pos];
                uint8_t* out = d + 7 + d[6]++ * size;
                out[0] = static_cast<uint8_t>(pos);
                out[1] = item[0];  // the reference
                if (block == 0x11) {
                    std::memcpy(out + 2, &item[1], 4);
                    std::memcpy(out + 7, &item[5], 2);
                } else if (block == 0x12) {
                    std::memcpy(out + 2, &item[1], 32);
                    std::memcpy(out + 35, &item[33], 2);
                }
            }
        } else if ((index & 0xE0) == 0x60) {
            auto it = f.schedules.find(index & 0x1F);
            d[6] = 0;
            if (it != f.schedules.end())
                for (uint8_t ref : it->second) {
                    if (7 + 2 * (d[6] + 1) > 115) break;
                    d[7 + 2 * d[6]++] = ref;
                }
        } else if ((index & 0xE0) == 0x80) {
            auto it = f.settings.find(index & 0x1F);
            // A yearly schedule's forced periods are read ten at a time by
            // their positions: the row holding them, nothing past the last.
            size_t row = 0;
            if (f.type == 0 && (index & 0x1F) == 4 && q[6] > 0) row = q[7] / 10u;
            // An optimiser's evaporator slots are read twenty entries at a
            // time from the start position: one row per twenty.
            if (f.type == 8 && (index & 0x1F) >= 2 && q[6] > 0) row = q[7] / 20u;
            if (it != f.settings.end() && row < it->second.size()) std::memcpy(d + 11, it->second[row].data(), 104);
        }
    }
};

}  // namespace zrtest
