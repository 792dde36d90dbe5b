// The data side of the gateway scan: its settings and schedule, the scan
// rows and the units behind them, the search for the next unit, the
// bookkeeping of successes and failures and the dial-up test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "DbTypes.h"
#include "ModelCheck.h"
#include "MySQLDataBase.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "Taskrun32.h"
#include "ZR32.h"

namespace {

constexpr const char kSection[] = "TASKRUN";

// Reads the settings file on every call, so a value written by the dialog takes effect at the next
// read without any notification.
int Int(const char* key, int def) { return static_cast<int>(GetPrivateProfileInt(kSection, key, def, TeskIniFile())); }

// "a,b,c,d,e" into five numbers; missing values keep their defaults.
template <class T>
void ReadList(const char* key, const char* def, T (&out)[5]) {
    char text[128] = {};
    GetPrivateProfileString(kSection, key, def, text, sizeof text, TeskIniFile());
    const char* p = text;
    // Ends after five numbers or at the end of the text. Slots not reached keep what the caller's
    // array already held, so "3,4" changes the first two and leaves the other three alone.
    for (int i = 0; i < 5 && *p; ++i) {
        out[i] = static_cast<T>(std::strtol(p, nullptr, 10));
        const char* comma = std::strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
}

// Goes through text because the profile functions store strings; Int reads the decimal digits
// back.
void WriteInt(const char* key, long value) {
    const std::string v = std::to_string(value);
    WritePrivateProfileString(kSection, key, v.c_str(), TeskIniFile());
}

// Builds the request that the scan table calls share. A tail switches on SQL mode 1 and is carried
// along as the end of the statement; without one the request just names the tables.
DbExRequest ScanRequest(const char* tail = nullptr) {
    DbExRequest r{};
    std::strcpy(r.szPhysTable, "ZRASCANNEXT");
    std::strcpy(r.szTable, "ZRASCAN");
    if (tail) {
        r.iSqlMode = 1;
        std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", tail);
    }
    return r;
}

// Any status other than DbStatusOk counts as not found, and UnitOfRow then takes its path for a
// missing unit row.
bool ReadUnitWhere(const std::string& tail, VNETCNF& row) {
    DbExRequest r{};
    std::strcpy(r.szPhysTable, "VNETCNF");
    std::strcpy(r.szTable, "VNETCNF");
    r.iSqlMode = 1;
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", tail.c_str());
    return DbGetCEx("VNETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &r) == DbStatusOk;
}


}  // namespace

// Database text may fill its field completely, so a terminator is added before the conversion. The
// output allows two bytes per character plus a reserve: a field of 33 gives 34 characters and 70
// bytes. The returned string ends at the first zero.
std::string NarrowText(const char16_t* text, size_t size) {
    std::vector<char16_t> w(text, text + size);
    w.push_back(0);
    std::vector<char> out(2 * w.size() + 2, 0);
    CMySQLDataBase::ToNarrow(reinterpret_cast<const WCHAR*>(w.data()), out.data());
    return out.data();
}

// ---- settings and schedule ----

int32_t ScanSettings::RetryMinutes() const {
    // A frequency outside 0 to 4 uses slot 0, which keeps the array access in range.
    const int f = frequency >= 0 && frequency < 5 ? frequency : 0;
    // Zero minutes would make a failed unit due again at once, so the user-defined schedule falls
    // back to a quarter of an hour.
    if (f == 4 && retryCycle[4] == 0) return 15;
    return retryCycle[f];
}

// Builds the settings afresh from the file, with a default for each missing key. The two lists
// have one slot per frequency: with the defaults, frequency 1 has the values 4 and 60.
ScanSettings ReadScanSettings() {
    ScanSettings s;
    s.frequency = Int("Frequency", 0);
    s.time = Int("Time", 0);
    s.day = Int("Day", 0);
    s.date = Int("Date", 1);
    s.userDefine = Int("UserDefine", 120);
    ReadList("Retries", "2,4,6,6,2", s.retries);
    ReadList("RetryCycle", "15,60,240,480,15", s.retryCycle);
    s.scanDisabled = Int("ScanDisabled", 0);
    s.useCallBack = Int("UseCallBack", 0);
    s.busyDelay = Int("BusyDelay", 30);
    s.alarmType = Int("iAlarmType", 0);
    s.frontEnd = Int("FrontEnd", 0);
    return s;
}

// Must use the same keys and list layout as ReadScanSettings; a setting added to one of them has
// to be added to the other or it is lost on the next save.
void WriteScanSettings(const ScanSettings& s) {
    WriteInt("Frequency", s.frequency);
    WriteInt("Time", s.time);
    WriteInt("Day", s.day);
    WriteInt("Date", s.date);
    WriteInt("UserDefine", s.userDefine);
    char text[128];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", s.retries[0], s.retries[1], s.retries[2], s.retries[3],
                  s.retries[4]);
    WritePrivateProfileString(kSection, "Retries", text, TeskIniFile());
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld,%ld", static_cast<long>(s.retryCycle[0]),
                  static_cast<long>(s.retryCycle[1]), static_cast<long>(s.retryCycle[2]),
                  static_cast<long>(s.retryCycle[3]), static_cast<long>(s.retryCycle[4]));
    WritePrivateProfileString(kSection, "RetryCycle", text, TeskIniFile());
    WriteInt("ScanDisabled", s.scanDisabled);
    WriteInt("UseCallBack", s.useCallBack);
    WriteInt("BusyDelay", s.busyDelay);
    WriteInt("iAlarmType", s.alarmType);
    WriteInt("FrontEnd", s.frontEnd);
}

// Works out the next regular time in local time. s.time counts minutes from midnight, so 870 means
// 14:30. Frequency 0 is hourly, 2 weekly, 3 monthly and 4 a fixed number of minutes from now;
// every other value is treated as daily.
time_t NextScanTime(const ScanSettings& s, time_t now) {
    struct tm t {};
    zrm_localtime(&now, &t);
    t.tm_sec = 0;
    t.tm_isdst = -1;
    // Works on a copy, so the normalising done by the conversion doesn't touch t. The -1 leaves it
    // to the conversion to find out whether summer time applies at that moment.
    auto at = [&](struct tm x) {
        x.tm_isdst = -1;
        return zrm_mktime(&x);
    };
    switch (s.frequency) {
    case 0: {
        // Only the minute counts here. With minute 45 and the clock at 10:50, 10:45 has passed and
        // the result is 11:45.
        t.tm_min = s.time % 60;
        time_t x = at(t);
        return x < now ? x + 3600 : x;
    }
    case 4: {
        struct tm n {};
        zrm_localtime(&now, &n);
        n.tm_sec = 0;
        // The minute may run far past 59; the conversion carries it over. With 120 minutes,
        // 10:05:40 leads to 12:05:00 because the seconds were dropped.
        n.tm_min += s.userDefine;
        return at(n);
    }
    default: break;
    }
    t.tm_hour = s.time / 60;
    t.tm_min = s.time % 60;
    // When today's time has passed, the search for a weekday or date starts from tomorrow.
    if (at(t) < now) ++t.tm_mday;
    time_t x = at(t);
    // Converting back refreshes the weekday and the day of the month after the step to tomorrow;
    // without it the weekly and monthly branches would compare against stale values.
    zrm_localtime(&x, &t);
    t.tm_isdst = -1;
    if (s.frequency == 2) {
        const int wd = t.tm_wday;
        // Weekdays count from Sunday as 0. If Wednesday (3) is wanted and its time has just
        // passed, x lies on Thursday (4), and 7 - 4 + 3 = 6 days lead to the next Wednesday. An
        // equal weekday needs no shift.
        if (s.day > wd)
            t.tm_mday += s.day - wd;
        else if (s.day < wd)
            t.tm_mday += 7 - wd + s.day;
        return at(t);
    }
    if (s.frequency == 3) {
        // With date 5 and x on the 20th, the 5th of this month is over, so the month moves on
        // before the day is set.
        if (t.tm_mday > s.date) ++t.tm_mon;  // mktime carries December into January
        t.tm_mday = s.date;
        return at(t);
    }
    return x;
}

// ---- units ----

int ScanUnit::Network() const { return std::atoi(sysAdr); }
// The digits after the colon, so "003:125" gives 125; an address without a colon gives 0.
int ScanUnit::Node() const {
    const char* c = std::strchr(sysAdr, ':');
    return c ? std::atoi(c + 1) : 0;
}
// Other kinds already hold this form in address. For a gateway, domain 1, subnet 2, network 3 and
// node 125 give 67108864 + 524288 + 3072 + 125 = 67636349. This is not the gateway's own address
// field, which UnitOfRow packs differently.
uint32_t ScanUnit::VirtualAddress() const {
    if (kind != kKindGateway) return address;
    return static_cast<uint32_t>(std::atoi(domain)) << 26 | static_cast<uint32_t>(std::atoi(subnet)) << 18 |
           static_cast<uint32_t>(Network()) << 10 | static_cast<uint32_t>(Node());
}

// Turns a scan row into a unit by looking up its unit row. The result is false, with valid unset,
// when the unit row's vn_MsgType is none of 33, 35 and 37. A caller passing netOut gets a zeroed
// record when no unit row exists, so vn_MsgType 0 means just that.
bool UnitOfRow(const ZRASCANNEXT& row, ScanUnit& u, VNETCNF* netOut) {
    u = ScanUnit{};
    std::memcpy(u.sysAdr, row.szZRASysAdr, 7);
    std::memcpy(u.domain, row.szDomainAdr, 7);
    std::memcpy(u.subnet, row.szSubNetAdr, 7);
    u.timeToScan = row.lTimeToScan;
    u.scanRetry = row.byScanRetryCnt;
    u.cbRetry = row.byCbRetryCnt;
    const unsigned dom = static_cast<unsigned>(std::atoi(u.domain)), sub = static_cast<unsigned>(std::atoi(u.subnet));
    char tail[200];
    VNETCNF net{};
    bool found;
    // A colon marks a network and node pair, which needs all four address parts in the search; a
    // plain number is matched on three.
    if (std::strchr(u.sysAdr, ':')) {
        std::snprintf(tail, sizeof tail,
                      "where vn_u_vnag_uGrp1=%u and vn_u_vnag_uGrp2 =%u and vn_u_vnag_uGrp3=%u and vn_u_vnag_uGrp4=%u",
                      dom, sub, static_cast<unsigned>(u.Network()), static_cast<unsigned>(u.Node()));
        found = ReadUnitWhere(tail, net);
    } else {
        std::snprintf(tail, sizeof tail, "where vn_u_vnag_uGrp1=%u and vn_u_vnag_uGrp2 =%u and vn_u_vnag_uGrp3=%u",
                      dom, sub, static_cast<unsigned>(std::atoi(u.sysAdr)));
        found = ReadUnitWhere(tail, net);
    }
    if (netOut) *netOut = net;
    if (!found) {
        // Without a unit row: a first-generation gateway, named by its NETCNF row.
        u.kind = kKindGateway;
        u.msgType = 33;
        // Network in the low byte, node in the next: "003:125" gives 3 + 125 * 256 = 32003.
        u.address = static_cast<uint32_t>(u.Network() & 0xFF) | static_cast<uint32_t>(u.Node() & 0xFF) << 8;
        NETCNF gw{};
        char key[8] = {};
        std::snprintf(key, sizeof key, "%03d:%03d", u.Network(), u.Node());
        // The name is taken only from rows of type 32 or 33, and its length is bounded because the
        // field may lack a terminator. Without such a row the name stays empty, yet the unit still
        // counts as valid.
        if (DbGetC("NETCNF", 0, key, sizeof key, &gw, sizeof gw, DbOpGetEqual, 0) == DbStatusOk &&
            (gw.iUSType == 32 || gw.iUSType == 33))
            u.name.assign(gw.szIdCode, strnlen(gw.szIdCode, sizeof gw.szIdCode));
        u.valid = true;
        return true;
    }
    u.msgType = net.vn_MsgType;
    u.name = NarrowText(net.szGrp3, 33);
    switch (net.vn_MsgType) {
    case 33:
        u.kind = kKindGateway;
        u.address = static_cast<uint32_t>(u.Network() & 0xFF) | static_cast<uint32_t>(u.Node() & 0xFF) << 8;
        break;
    case 35: u.kind = kKindUnit; u.address = net.vn_u_vna_uVirAddr; break;
    case 37:
        u.kind = kKindManager;
        u.address = net.vn_u_vna_uVirAddr;
        u.ip.assign(net.ro_szNo, strnlen(net.ro_szNo, sizeof net.ro_szNo));
        break;
    // Leaves valid unset, so callers that test the result pass over this row.
    default: return false;
    }
    u.valid = true;
    return true;
}

// Reads the whole table before anyone works on it, so callers can delete rows while going through
// the result. The first status other than DbStatusOk ends the reading.
std::vector<ScanRow> ReadScanRows() {
    std::vector<ScanRow> rows;
    DbExRequest req = ScanRequest();
    ScanRow r{};
    DbStatus st = DbRelGetCEx("ZRASCAN", 0, &r, sizeof r, DbOpGetFirst, 0, &req);
    while (st == DbStatusOk) {
        rows.push_back(r);
        r = ScanRow{};
        st = DbRelGetCEx("ZRASCAN", 0, &r, sizeof r, DbOpGetNext, 0, &req);
    }
    // Sorts by address text, where "003" comes before "003:125"; the stable sort keeps equal
    // addresses in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const ScanRow& a, const ScanRow& b) {
        return std::strncmp(a.r.szZRASysAdr, b.r.szZRASysAdr, 8) < 0;
    });
    return rows;
}

// Returns non-zero when a unit is due and leaves that unit in next. Otherwise it returns 0 and
// next holds the unit with the earliest time, or stays invalid when no row gave a unit.
uint32_t SearchNextUnit(ScanUnit& next) {
    const time_t now = TrNow();
    next = ScanUnit{};
    for (const ScanRow& row : ReadScanRows()) {
        ScanUnit u;
        if (!UnitOfRow(row.r, u)) continue;
        if (!next.valid || u.timeToScan < next.timeToScan) next = u;
        // The first due row in address order wins, not the one longest overdue. With now at 1000
        // and times 1200, 900 and 800, the second row is returned and the third isn't examined.
        if (u.timeToScan < now) {
            next = u;
            // Zero already means that nothing is due, so a due unit whose address is 0 is reported
            // as all ones.
            return u.address ? u.address : 0xFFFFFFFFu;
        }
    }
    return 0;
}

// Removes the rows of those type 37 units that IsTheUnitSM463 picks out and tells whether any row
// remains. A row counts as gone only if its deletion succeeded.
bool ScanTableCheck() {
    const std::vector<ScanRow> rows = ReadScanRows();
    size_t left = rows.size();
    for (const ScanRow& row : rows) {
        ScanUnit u;
        VNETCNF net{};
        // The colon test comes first and spares gateway rows the database lookup in UnitOfRow.
        if (std::strchr(row.r.szZRASysAdr, ':') || !UnitOfRow(row.r, u, &net) || net.vn_MsgType != 37) continue;
        if (IsTheUnitSM463(net) && DeleteScanRow(u.sysAdr, u.domain, u.subnet)) --left;
    }
    return left > 0;
}

// Finds the stored row through one of two indexes: gateways by their address text on index 0,
// others by domain, subnet and address on index 2. The row is cleared beforehand, so nothing of an
// earlier read survives a miss.
bool FindScanRow(const ScanUnit& u, ScanRow& row) {
    row = ScanRow{};
    DbExRequest req = ScanRequest();
    if (u.kind == kKindGateway) {
        char key[8] = {};
        std::snprintf(key, sizeof key, "%03d:%03d", u.Network(), u.Node());
        return DbGetCEx("ZRASCAN", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req) == DbStatusOk;
    }
    // Three texts at fixed steps of eight bytes, each ended by the zeros already there. An address
    // made of 1, 2 and 3 gives "01", "002" and "003"; the low ten bits take no part in the key.
    char key[24] = {};
    const uint32_t a = u.address;
    std::snprintf(key, 8, "%02u", a >> 26);
    std::snprintf(key + 8, 8, "%03u", (a >> 18) & 0xFF);
    std::snprintf(key + 16, 8, "%03u", (a >> 10) & 0xFF);
    return DbGetCEx("ZRASCAN", 2, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req) == DbStatusOk;
}

bool WriteScanRow(ScanRow& row) {
    DbExRequest req = ScanRequest();
    return DbUpdateCEx("ZRASCAN", 2, &row, sizeof row, &req) == DbStatusOk;
}

bool InsertScanRow(ScanRow& row) {
    DbExRequest req = ScanRequest();
    return DbInsertCEx("ZRASCAN", 0, &row, sizeof row, &req) == DbStatusOk;
}

// Compares the texts exactly, so the caller must pass them padded as they are stored, for example
// "01", "002" and "003".
bool DeleteScanRow(const char* sysAdr, const char* domain, const char* subnet) {
    char tail[200];
    std::snprintf(tail, sizeof tail, "WHERE szZRASysAdr = '%s'  AND szDomainAdr ='%s' AND szSubNetAdr = '%s'",
                  zrsql::EscapeText(sysAdr).c_str(), zrsql::EscapeText(domain).c_str(),
                  zrsql::EscapeText(subnet).c_str());
    DbExRequest req = ScanRequest(tail);
    return DbDeleteCEx("ZRASCAN", 2, &req) == DbStatusOk;
}

// ---- bookkeeping ----

void ScanSuccess(const ScanUnit& u, bool callback) {
    ScanRow row;
    // The unit may have been taken off the list in the meantime; then there is nothing to record.
    if (!FindScanRow(u, row)) return;
    const time_t now = TrNow();
    // Remembers the alarm flag before it is cleared, so that the end of an alarm is reported once
    // and not after every good scan.
    bool had;
    if (callback) {
        had = row.r.fCbAlarmTrn;
        row.r.fCbAlarmTrn = 0;
        row.r.byCbRetryCnt = 0;
        row.r.tScanTimeRcv = now;
    } else {
        had = row.r.fAlarmTrn;
        row.r.fAlarmTrn = 0;
        row.r.byScanRetryCnt = 0;
        row.r.tScanTimeTrn = now;
    }
    // Scan and callback keep separate flags, counts and times but share this due time, so a
    // success of either kind moves the unit to the next regular time.
    row.r.lTimeToScan = static_cast<int32_t>(NextScanTime(ReadScanSettings(), now));
    if (!WriteScanRow(row)) return;
    if (had && ReadScanSettings().alarmType == 1) SendScanAlarm(u, false, callback ? 431 : 423);
}

void ScanFailure(const ScanUnit& u, bool callback, int failText) {
    const ScanSettings s = ReadScanSettings();
    ScanRow row;
    if (!FindScanRow(u, row)) return;
    const time_t now = TrNow();
    uint8_t count = callback ? row.r.byCbRetryCnt : row.r.byScanRetryCnt;
    ++count;
    // Assumes a retry; the branch below replaces this time once the retries are used up.
    row.r.lTimeToScan = static_cast<int32_t>(now + static_cast<time_t>(s.RetryMinutes()) * 60);
    bool raise = false;
    // If Retries() gives 2, the first two failures lead to retries, and the third resets the count
    // and waits for the regular schedule.
    if (count > s.Retries()) {
        count = 0;
        row.r.lTimeToScan = static_cast<int32_t>(NextScanTime(s, now));
        // The flag stays set until ScanSuccess clears it, so a unit that keeps failing raises one
        // alarm, not one per round.
        if (callback ? !row.r.fCbAlarmTrn : !row.r.fAlarmTrn) {
            (callback ? row.r.fCbAlarmTrn : row.r.fAlarmTrn) = 1;
            raise = true;
        }
    }
    (callback ? row.r.byCbRetryCnt : row.r.byScanRetryCnt) = count;
    // The alarm goes out only after the row is stored, so no alarm is sent whose flag was not
    // saved.
    if (WriteScanRow(row) && raise) SendScanAlarm(u, true, failText);
}

void CallbackNotPossible(const ScanUnit& u) {
    ScanRow row;
    if (!FindScanRow(u, row)) return;
    // Neither the alarm flag nor the failure count advances here: the count restarts and the unit
    // simply comes up again after the retry interval.
    row.r.byCbRetryCnt = 0;
    row.r.lTimeToScan = static_cast<int32_t>(TrNow() + static_cast<time_t>(ReadScanSettings().RetryMinutes()) * 60);
    WriteScanRow(row);
}

// ---- dial-up router lines ----

bool IsDialUpNetwork(int network) {
    const char* mlnk = GetINIFullPath("MLNK.INI");
    const int count = static_cast<int>(GetPrivateProfileInt("Router", "LineCount", 1, mlnk));
    // Reads Line1 up to LineCount - 2, so a count of 5 covers Line1 to Line3 and the default of 1
    // reads no line.
    for (int i = 1; i <= count - 2; ++i) {
        char key[16], value[512] = {};
        std::snprintf(key, sizeof key, "Line%u", static_cast<unsigned>(i));
        GetPrivateProfileString("Router", key, "", value, sizeof value, mlnk);
        std::vector<std::string> pieces;
        std::string cur;
        // The terminating zero is handled as a separator too, so the last piece is stored before
        // the loop ends.
        for (const char* p = value;; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == 0 || c == 0xA6 || c == ';' || c == ':' || c == '-' || c == '>') {
                // Empty pieces are dropped; "->" therefore separates just once and the piece
                // numbers used below don't shift.
                if (!cur.empty()) pieces.push_back(cur);
                cur.clear();
                if (c == 0) break;
            } else {
                cur += static_cast<char>(c);
            }
        }
        if (pieces.size() < 8) continue;
        const uint8_t first = static_cast<uint8_t>(std::atoi(pieces[5].c_str()));
        const uint8_t last = static_cast<uint8_t>(std::atoi(pieces[7].c_str()));
        // Pieces 5 and 7 bound the networks of this line, both ends included; with 10 and 20,
        // network 15 belongs to it.
        if (network < first || network > last) continue;
        const int channel = std::atoi(pieces[2].c_str());
        // The first line covering the network decides, and later lines are not consulted. Channel
        // 12 gives true here, channel 5 false.
        return channel == 2 || channel == 3 || channel == 4 || (channel >= 10 && channel <= 39);
    }
    return false;
}
