// The unit address book in VNETCNF: a unit that reports itself by an alarm
// or a connect telegram is found by its MAC, its device id or its site name,
// or gets a row and a virtual address of its own.
#include <cstring>
#include <ctime>

#include "DbTypes.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZRCD32.h"

namespace zrcd {

namespace {

constexpr uint16_t kGroupNamed = 11;  // units whose identity comes with a destination name
constexpr uint32_t kBaseZR2 = 0x3FFFC00, kBaseSystemManager = 0x3FBFC00;
constexpr uint32_t kGroup3Step = 1024;

uint16_t unit_number(uint16_t word) { return word & 0x3FF; }
uint16_t device_group(uint16_t word) { return static_cast<uint16_t>(word >> 10); }

bool same_wide(const char16_t* a, const char16_t* b, size_t chars) {
    for (size_t i = 0; i < chars; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

void copy_wide(char16_t* to, const char16_t* from, size_t chars) {
    size_t i = 0;
    for (; i + 1 < chars && from[i]; ++i) to[i] = from[i];
    for (; i < chars; ++i) to[i] = 0;
}

bool get(short keyNo, void* key, short keyLen, VNETCNF& row, short op) {
    return DbGetC("VNETCNF", keyNo, key, keyLen, &row, sizeof row, op, 0) == DbStatusOk;
}

bool by_mac(const uint8_t* mac, uint16_t did, VNETCNF& row) {
    VNETCNF_MACKEY key{};
    std::memcpy(key.byMAC, mac, 6);
    key.wDid = did;
    return get(1, &key, sizeof key, row, DbOpGetEqual);
}

void trace_row(const char* what, const VNETCNF& r, int extra) {
    char g1[34], g2[34], g3[34];
    WideToAnsi(r.szGrp1, g1, sizeof g1);
    WideToAnsi(r.szGrp2, g2, sizeof g2);
    WideToAnsi(r.szGrp3, g3, sizeof g3);
    DispatcherTrace("%s : %s, %s, %s [%x-%x-%x-%x-%x-%x][%d:%d] %d\n", what, g1, g2, g3, r.byMAC[0], r.byMAC[1],
                    r.byMAC[2], r.byMAC[3], r.byMAC[4], r.byMAC[5], device_group(r.vn_u_Did_u_wDid),
                    unit_number(r.vn_u_Did_u_wDid), extra);
}

// A row of the site name of device group 11 whose group and unit number are the word's.
bool by_name(const char16_t* site, uint16_t word, VNETCNF& row) {
    char16_t key[33] = {};
    copy_wide(key, site, 33);
    for (short op = DbOpGetEqual;; op = DbOpGetNext) {
        VNETCNF r{};
        // Read errors other than "no further row" count as not found as well.
        if (!get(3, key, sizeof key, r, op)) return false;
        if (!same_wide(r.szGrp3, site, 33) || device_group(r.vn_u_Did_u_wDid) != kGroupNamed) return false;
        if (r.vn_u_Did_u_wDid == word) {
            trace_row("Search B", r, 0);
            row = r;
            return true;
        }
        trace_row("Search C", r, unit_number(word));
    }
}

bool address_exists(uint32_t address) {
    VNETCNF row{};
    return get(0, &address, sizeof address, row, DbOpGetEqual);
}

// The address of a block of eight free addresses around the unit number.
uint32_t find_free_address_block(uint32_t address, uint16_t unitNo) {
    for (int guard = 0; guard < 256; ++guard) {
        const uint32_t base = address - (unitNo & 0xFF);
        int used = 0;
        for (uint32_t i = 1; i <= 8; ++i)
            if (address_exists(base + i)) {
                used = static_cast<int>(i);
                break;
            }
        DispatcherTrace("bFound %d, [%d]\n", used != 0, used);
        if (!used || address < kGroup3Step + 8) return address;
        address = address - kGroup3Step - static_cast<uint32_t>(used) + (unitNo & 0xFF);
    }
    return address;
}

void trace_address(const char* what, uint32_t a, int extra) {
    DispatcherTrace("%s %u.%u.%u.%u %d\n", what, a >> 26, (a >> 18) & 0xFF, (a >> 10) & 0xFF, a & 0x3FF, extra);
}

}  // namespace

// The source may stand at an odd address inside a packed record: read bytewise.
void WideToAnsi(const char16_t* from, char* to, size_t size) {
    size_t i = 0;
    char16_t c;
    for (; i + 1 < size && (std::memcpy(&c, from + i, sizeof c), c); ++i) to[i] = c < 256 ? static_cast<char>(c) : '?';
    for (; i < size; ++i) to[i] = 0;
}

// The target may stand at an odd address inside a packed record: written bytewise.
void AnsiToWide(const char* from, char16_t* to, size_t chars) {
    size_t i = 0;
    for (char16_t c; i + 1 < chars && from[i]; ++i) {
        c = static_cast<unsigned char>(from[i]);
        std::memcpy(to + i, &c, sizeof c);
    }
    if (i < chars) std::memset(to + i, 0, (chars - i) * sizeof(char16_t));
}

uint32_t InsertUnitRow(const char16_t* grp1, const char16_t* grp2, const char16_t* grp3, uint32_t address,
                       uint16_t deviceId, const LidRecord& lid, bool systemManager) {
    VNETCNF row{};
    copy_wide(row.szGrp1, grp1, 33);
    copy_wide(row.szGrp2, grp2, 33);
    copy_wide(row.szGrp3, grp3, 33);
    row.vn_u_Did_u_wDid = deviceId;
    row.vn_MsgType = systemManager ? CMySQLVNETCNF::kMsgTypeZR2Ip : CMySQLVNETCNF::kMsgTypeZR2;
    const uint16_t unitNo = unit_number(deviceId);
    if (!address) address = (systemManager ? kBaseSystemManager : kBaseZR2) | ((unitNo + 1000u) & 0x3FF);
    if (device_group(deviceId) == kGroupNamed) {
        row.ro_sid_u_uPW = lid.uConnectValue;
        char name[34] = {};
        std::memcpy(name, lid.szUnitName, sizeof lid.szUnitName - 1);
        AnsiToWide(name, row.ro_sid_szDestName, 33);
        address = find_free_address_block(address, unitNo);
    }
    row.tUnique = static_cast<int64_t>(std::time(nullptr));
    std::memcpy(row.byMAC, lid.byMAC, 6);
    row.vn_u_vna_uVirAddr = address;
    // An address in use steps one group-3 block down, as far as group 3 goes.
    while (DbInsertC("VNETCNF", 0, &row, sizeof row) != DbStatusOk) {
        if (((row.vn_u_vna_uVirAddr >> 10) & 0xFF) == 0) {
            trace_address("Insert failed at", row.vn_u_vna_uVirAddr, deviceId);
            return 0;
        }
        row.vn_u_vna_uVirAddr -= kGroup3Step;
        trace_address("Insert", row.vn_u_vna_uVirAddr, deviceId);
    }
    std::memcpy(row.byMAC, lid.byMAC, 6);
    DispatcherTrace("Update %d\n", DbUpdateC("VNETCNF", 0, &row, sizeof row));
    return row.vn_u_vna_uVirAddr;
}

uint32_t FindOrCreateUnitAddress(const char16_t* site, const char16_t* unit, uint16_t word, const LidRecord& lid,
                                 bool systemManager) {
    const uint16_t unitNo = unit_number(word), group = device_group(word);
    if (!unitNo) return 0;
    const uint16_t g = group == kGroupNamed ? unitNo : group;
    const uint16_t named = static_cast<uint16_t>(kGroupNamed << 10 | g);
    static const char16_t kDefault[] = u"ZR Default", kZR2[] = u"ZR2 Unknown", kZRSC[] = u"ZRSC Unknown";
    VNETCNF row{};
    bool found = false;
    uint16_t searched = word;
    // An unknown unit gets a row of its own; a second round finds it. A row
    // that cannot be made (no address left) ends the search.
    for (int round = 0; round < 2 && !found; ++round) {
        if (by_mac(lid.byMAC, word, row)) {
            found = true;
        } else if (by_mac(lid.byMAC, named, row)) {
            found = true;
            searched = named;
        } else if (by_name(site, word, row)) {
            found = true;
        } else if (round == 0) {
            const uint32_t made = InsertUnitRow(kDefault, systemManager ? kZRSC : kZR2, site, 0, named, lid, systemManager);
            char name[67];
            WideToAnsi(site, name, sizeof name);
            DispatcherTrace("CreatedUnknown A: %s, %u.%u.%u.%u %d\n", name, made >> 26, (made >> 18) & 0xFF,
                            (made >> 10) & 0xFF, made & 0x3FF, named);
            if (!made) return 0;
        }
    }
    if (!found) return 0;
    if (group == kGroupNamed) {
        const bool otherMac = std::memcmp(row.byMAC, lid.byMAC, 6) != 0;
        const bool otherUnit = row.vn_u_Did_u_wDid != word;
        const bool otherName = systemManager && !same_wide(row.szGrp3, site, 33);
        if ((row.vn_u_Did_u_wDid != searched && otherMac) || otherUnit || otherName)
            return InsertUnitRow(row.szGrp1, row.szGrp2, site, 0, word, lid, systemManager);
        if (otherMac) {
            std::memcpy(row.byMAC, lid.byMAC, 6);
            DbUpdateC("VNETCNF", 0, &row, sizeof row);
        }
        return row.vn_u_vna_uVirAddr;
    }
    const uint32_t address = (row.vn_u_vna_uVirAddr & ~0x3FFu) | unitNo;
    if (address_exists(address)) return address;
    return InsertUnitRow(row.szGrp1, row.szGrp2, unit, address, word, lid, systemManager);
}

}  // namespace zrcd
