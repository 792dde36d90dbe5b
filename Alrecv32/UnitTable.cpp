// Unit-table entries of system managers: the virtual address of the unit a
// pushed alarm comes from, found in VNETCNF or added with a new address.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Alrecv32.h"
#include "SmIntake.h"
#include "SqlText.h"
#include "Trace.h"
#include "VNETCNF.h"
#include "ZR32.h"

namespace {

constexpr int kMaxPasses = 16;  // address passes and insert attempts before giving up

struct UnitState {
    uint8_t mac[6] = {};
    int64_t lastUnique = 0;
    bool databaseError = false;  // a look-up or insert met a database that failed
    // The destination name and password of the manager row that the unit
    // of the look-up under way is reached through; a row added for that
    // unit gets them. They last no longer than that look-up.
    char16_t destName[33] = {};
    uint32_t password = 0;
};
UnitState& Us() {
    static UnitState s;
    return s;
}

// The status of a read: a read that failed (no "not found") is noted.
short Noted(short rc) {
    if (rc != 0 && rc != 4 && rc != 9) Us().databaseError = true;
    return rc;
}

int Class(uint16_t w) { return w >> 10; }
int Number(uint16_t w) { return w & 0x3FF; }


std::string Narrow(const char16_t* w, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && w[i]; ++i) s += w[i] < 256 ? static_cast<char>(w[i]) : '?';
    return s;
}

bool WideEqual(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

void UpdateUnits(const std::string& statement) {
    DbExRequest req{};
    req.iSqlMode = 2;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", statement.c_str());
    VNETCNF dummy{};
    DbUpdateCEx("VNETCNF", 0, &dummy, sizeof dummy, &req);
}

std::string MacSet(const uint8_t* m) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "byMAC_0=%d, byMAC_1=%d, byMAC_2=%d, byMAC_3=%d, byMAC_4=%d, byMAC_5=%d", m[0], m[1],
                  m[2], m[3], m[4], m[5]);
    return buf;
}

bool ReadByMacKey(const uint8_t* mac, uint16_t w, VNETCNF& row) {
    VNETCNF_MACKEY k{};
    std::memcpy(k.byMAC, mac, 6);
    k.wDid = w;
    row = VNETCNF{};
    return Noted(DbGetC("VNETCNF", 1, &k, sizeof k, &row, sizeof row, DbOpGetEqual, 0)) == 0;
}

bool AddressUsed(uint32_t a) {
    VNETCNF row{};
    return Noted(DbGetC("VNETCNF", 0, &a, sizeof a, &row, sizeof row, DbOpGetEqual, 0)) == 0;
}

std::string MacText(const uint8_t* m) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%x-%x-%x-%x-%x-%x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

// The first row of the site name whose word has the class and number of w;
// the scan ends at a row of another site or of a unit that is not a manager.
bool FindBySite(const char16_t* site, uint16_t w, VNETCNF& row) {
    char16_t key[33] = {};
    std::memcpy(key, site, sizeof key);
    key[32] = 0;
    for (short rc = Noted(DbGetC("VNETCNF", 3, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0)); rc == 0;
         rc = Noted(DbGetC("VNETCNF", 3, key, sizeof key, &row, sizeof row, DbOpGetNext, 0))) {
        const uint16_t rw = row.vn_u_Did_u_wDid;
        if (!WideEqual(row.szGrp3, site, 33) || Class(rw) != 11) return false;
        const std::string g1 = Narrow(row.szGrp1, 33), g2 = Narrow(row.szGrp2, 33), g3 = Narrow(row.szGrp3, 33);
        if (Number(rw) == Number(w)) {
            ZRTrace("Search B : %s, %s, %s [%s][%d:%d] \n", g1.c_str(), g2.c_str(), g3.c_str(),
                    MacText(row.byMAC).c_str(), Class(rw), Number(rw));
            return true;
        }
        ZRTrace("Search C : %s, %s, %s ,[%s][%d:%d] %d\n", g1.c_str(), g2.c_str(), g3.c_str(),
                MacText(row.byMAC).c_str(), Class(rw), Number(rw), rc);
    }
    return false;
}

}  // namespace

void WideText(const char* text, char16_t* out, size_t n) {
    std::memset(out, 0, n * sizeof(char16_t));
    for (size_t i = 0; i + 1 < n && text[i]; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

short ReadUnitStatus(const std::string& tail, VNETCNF& row) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    row = VNETCNF{};
    char key[64] = {};
    return Noted(DbGetCEx("VNETCNF", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req));
}

bool ReadUnit(const std::string& tail, VNETCNF& row) { return ReadUnitStatus(tail, row) == 0; }

void SetCurrentUnitMac(const uint8_t* mac) { std::memcpy(Us().mac, mac, 6); }

uint32_t FindFreeAddress(uint32_t a, uint16_t w) {
    const uint32_t c = w & 0xFF;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool found = false;
        int tests = 0;
        for (uint32_t i = 1; i <= 8 && !found; ++i, ++tests) found = AddressUsed(a - c + i);
        ZRTrace("bFound %d, [%d]\n", found ? 1 : 0, tests);
        if (!found) return a;
        a -= 1024;
    }
    return 0;
}

uint32_t InsertUnitRow(const char16_t* name1, const char16_t* name2, const char16_t* name3, uint32_t a, uint16_t w,
                       const char* text) {
    UnitState& s = Us();
    VNETCNF row{};
    std::memcpy(row.szGrp1, name1, sizeof row.szGrp1);
    std::memcpy(row.szGrp2, name2, sizeof row.szGrp2);
    std::memcpy(row.szGrp3, name3, sizeof row.szGrp3);
    row.szGrp1[32] = row.szGrp2[32] = row.szGrp3[32] = 0;
    row.vn_MsgType = 37;
    row.vn_u_Did_u_wDid = w;
    if (!a) a = (254u << 18) | (255u << 10) | ((w + 1000u) % 1024u);
    if (Class(w) == 11 && !(a = FindFreeAddress(a, w))) return 0;
    const int64_t now = static_cast<int64_t>(time(nullptr));
    row.tUnique = now > s.lastUnique ? now : s.lastUnique + 1;
    s.lastUnique = row.tUnique;
    std::memcpy(row.byMAC, s.mac, 6);
    row.ro_byCh = 8;
    std::snprintf(row.ro_szNo, sizeof row.ro_szNo, "%s", text);
    if (s.password) {
        row.ro_sid_u_uPW = s.password;
        std::memcpy(row.ro_sid_szDestName, s.destName, sizeof row.ro_sid_szDestName);
    }
    for (int attempt = 0; attempt < kMaxPasses; ++attempt) {
        row.vn_u_vna_uVirAddr = a;
        const short rc = DbInsertC("VNETCNF", 0, &row, sizeof row);
        if (rc == 0) return a;
        // A failure of the database itself waits; another is worth a lower address.
        if (IsOutage(rc)) s.databaseError = true;
        if (s.databaseError) return 0;
        ZRTrace("Insert %d.%d.%d.%d %d\n", a >> 26, (a >> 18) & 0xFF, (a >> 10) & 0xFF, a & 0x3FF, rc);
        // Only an address already in use is worth another try lower down.
        if (!AddressUsed(a)) return 0;
        a -= 1024;
    }
    return 0;
}

uint32_t AddUnlistedUnit(const char16_t* name3, uint16_t w, const char* text) {
    char16_t n1[33], n2[33];
    WideText("ZR Default", n1, 33);
    WideText("ZRSC Unknown", n2, 33);
    return InsertUnitRow(n1, n2, name3, 0, w, text);
}

bool UnitLookupMetDatabaseError() { return Us().databaseError; }

namespace {
uint32_t FindOrAdd(const char16_t* site, const char16_t* device, uint16_t w, const char* ip);
}  // namespace

uint32_t FindOrAddUnitAddress(const char16_t* site, const char16_t* device, uint16_t w, const char* ip) {
    UnitState& s = Us();
    s.databaseError = false;
    // What one look-up remembered of a manager's row reaches no row of another look-up.
    s.password = 0;
    std::memset(s.destName, 0, sizeof s.destName);
    const uint32_t a = FindOrAdd(site, device, w, ip);
    s.password = 0;
    std::memset(s.destName, 0, sizeof s.destName);
    return a;
}

namespace {
uint32_t FindOrAdd(const char16_t* site, const char16_t* device, uint16_t w, const char* ip) {
    UnitState& s = Us();
    const bool manager = Class(w) == 11;
    const std::string ipq = zrsql::QuoteText(ip);
    const std::string own = "where ro_szNo=" + ipq + " and vn_u_Did_u_wDid = 11265 and vn_MsgType = 37";
    for (int pass = 0; pass < 2; ++pass) {
        VNETCNF mine{};
        if (ReadUnit(own, mine)) {
            static const uint8_t zero[6] = {};
            if (!std::memcmp(mine.byMAC, zero, 6)) {
                UpdateUnits(MacSet(s.mac) + " " + own);
                std::memcpy(mine.byMAC, s.mac, 6);
            }
            if (!WideEqual(mine.szGrp3, site, 33) && !std::memcmp(mine.byMAC, s.mac, 6))
                UpdateUnits("szGrp3=" + zrsql::QuoteText(Narrow(site, 33)) + " " + own);
        }
        VNETCNF row{};
        const uint16_t alt = static_cast<uint16_t>(0x2C00 + (manager ? Number(w) : Class(w)));
        bool found = ReadByMacKey(s.mac, w, row) || ReadByMacKey(s.mac, alt, row);
        if (!found) found = FindBySite(site, alt, row);
        if (!found) {
            const uint32_t added = AddUnlistedUnit(site, alt, ip);
            ZRTrace("CreatedUnknown A: %s, %d.%d.%d.%d %d\n", Narrow(site, 33).c_str(), added >> 26,
                    (added >> 18) & 0xFF, (added >> 10) & 0xFF, added & 0x3FF, added ? 0 : 1);
            if (!added) return 0;
            continue;
        }
        if (!manager) {
            // The unit is reached through the row found: its destination and password.
            s.password = row.ro_sid_u_uPW;
            if (s.password) std::memcpy(s.destName, row.ro_sid_szDestName, sizeof s.destName);
            s.destName[32] = 0;
            const uint32_t a = (row.vn_u_vna_uVirAddr & ~0x3FFu) | static_cast<uint32_t>(Number(w));
            if (AddressUsed(a)) return a;
            return InsertUnitRow(row.szGrp1, row.szGrp2, device, a, w, ip);
        }
        if (WideEqual(site, row.szGrp3, 33) && Class(row.vn_u_Did_u_wDid) == Class(alt)) {
            if (std::memcmp(row.byMAC, s.mac, 6)) {
                char tail[64];
                std::snprintf(tail, sizeof tail, " where vn_u_vna_uVirAddr=%u", row.vn_u_vna_uVirAddr);
                UpdateUnits(MacSet(s.mac) + tail);
            }
            return row.vn_u_vna_uVirAddr;
        }
        return AddUnlistedUnit(site, alt, ip);
    }
    return 0;
}
}  // namespace
