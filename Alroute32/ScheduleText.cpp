// The text forms of a routing schedule row: the list line that carries a row
// while the editor is open, the address ranges as typed and shown, and the
// conversion of rows of the old layout.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "FixedText.h"

namespace {

constexpr int kToMondayFirst[7] = {6, 0, 1, 2, 3, 4, 5};
constexpr int kToSundayFirst[7] = {1, 2, 3, 4, 5, 6, 0};

std::string Trimmed(std::string s) {
    std::vector<char> b(s.begin(), s.end());
    b.push_back(0);
    TrimBlanks(b.data());
    return b.data();
}

// The fixed-width field of a line, trimmed; empty beyond its end.
std::string Field(const std::string& line, size_t at, size_t width) {
    if (at >= line.size()) return std::string();
    return Trimmed(line.substr(at, width));
}

uint32_t Address(int a, int b, int c, int d) {
    return (static_cast<uint32_t>(a) << 26) | (static_cast<uint32_t>(b) << 18) | (static_cast<uint32_t>(c) << 10) |
           static_cast<uint32_t>(d);
}

}  // namespace

int MondayFirst(int d) { return d >= 0 && d < 7 ? kToMondayFirst[d] : 0; }
int SundayFirst(int i) { return i >= 0 && i < 7 ? kToSundayFirst[i] : 0; }

std::string WeekdayText(int i) {
    std::string t = Txt(300 + (i >= 0 && i < 7 ? i : 0));
    if (t.size() > 4) t.resize(4);  // at most 4 characters each
    return t;
}

std::string FormatScheduleText(const ARUTEDEF& r) {
    const char* prio[4] = {r.fAPrio1 ? "1" : "-", r.fAPrio2 ? "2" : "-", r.fAPrio3 ? "3" : "-", r.fAPrio4 ? "4" : "-"};
    const int states = r.fStatus0 + 2 * r.fStatus1 + 4 * r.fStatus2 + 8 * r.fStatus3;
    const int options = r.u_sms_Options1 | r.u_sms_Options2 << 1 | r.u_sms_Options3 << 2 | r.u_sms_Options4 << 3 |
                        r.u_sms_Options5 << 4;
    const int kinds = r.fPrimaryChoice + 4 * r.fAlternateChoice + 16 * r.fCopyChoice;
    char line[1024] = {};
    std::snprintf(line, sizeof line,
                  " %-16s\t%-3s\t%02d:%02d\t%-3s\t%02d:%02d\t%s \t%s \t%s \t%s\t %03d:%03d %03d:%03d %03d:%03d %d %d "
                  "%02d %02d %02d "
                  "%02d %02d\t%u-%u %u-%u %u-%u %u-%u %u-%u * %-30s %-30s %-30s %-30s | %-62s %-62s %-62s %-62s **%s",
                  zrfixed::Text(r.szARouteName).c_str(), WeekdayText(r.towStart_day).c_str(), r.towStart_hrs,
                  r.towStart_min, WeekdayText(r.towStop_day).c_str(), r.towStop_hrs, r.towStop_min, prio[0], prio[1],
                  prio[2], prio[3], r.saPrimaryDest_byNetAdr, r.saPrimaryDest_byBusAdr, r.saAlternateDest_byNetAdr,
                  r.saAlternateDest_byBusAdr, r.saCopyDest_byNetAdr, r.saCopyDest_byBusAdr, r.bLocalZRA, r.bAutoAcce,
                  states, options, kinds, r.u_sms_byInterval, r.u_sms_byRetries, r.sa[0].uLo, r.sa[0].uHi, r.sa[1].uLo,
                  r.sa[1].uHi, r.sa[2].uLo, r.sa[2].uHi, r.sa[3].uLo, r.sa[3].uHi, r.sa[4].uLo, r.sa[4].uHi,
                  zrfixed::Text(r.u_sms_zPhoneNo1).c_str(), zrfixed::Text(r.u_sms_zPhoneNo2).c_str(),
                  zrfixed::Text(r.u_sms_zPhoneNo3).c_str(), zrfixed::Text(r.u_sms_zPhoneNo4).c_str(),
                  zrfixed::Text(r.u_sms_zEmailID0).c_str(), zrfixed::Text(r.u_sms_zEmailID1).c_str(),
                  zrfixed::Text(r.u_sms_zEmailID2).c_str(), zrfixed::Text(r.u_sms_zEmailID3).c_str(),
                  zrfixed::Text(r.szRoutingActionSC).c_str());
    return line;
}

bool ParseScheduleText(const std::string& line, int16_t routeType, ARUTEDEF& r) {
    if (line.size() < 17) return false;
    r = ARUTEDEF{};
    zrfixed::Put(r.szARouteName, Field(line, 1, 16));
    char startDay[8] = {}, stopDay[8] = {}, p[4][8] = {};
    short v[19] = {};
    unsigned range[10] = {};
    std::sscanf(
        line.c_str() + 17,
        "%7s %hd:%hd %7s %hd:%hd %7s %7s %7s %7s %hd:%hd %hd:%hd %hd:%hd %hd %hd %hd %hd %hd %hd %hd %u-%u %u-%u "
        "%u-%u %u-%u %u-%u",
        startDay, &r.towStart_hrs, &r.towStart_min, stopDay, &r.towStop_hrs, &r.towStop_min, p[0], p[1], p[2], p[3],
        &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &range[0],
        &range[1], &range[2], &range[3], &range[4], &range[5], &range[6], &range[7], &range[8], &range[9]);
    r.fAPrio1 = p[0][0] && p[0][0] != '-';
    r.fAPrio2 = p[1][0] && p[1][0] != '-';
    r.fAPrio3 = p[2][0] && p[2][0] != '-';
    r.fAPrio4 = p[3][0] && p[3][0] != '-';
    r.saPrimaryDest_byNetAdr = static_cast<uint8_t>(v[0]);
    r.saPrimaryDest_byBusAdr = static_cast<uint8_t>(v[1]);
    r.saAlternateDest_byNetAdr = static_cast<uint8_t>(v[2]);
    r.saAlternateDest_byBusAdr = static_cast<uint8_t>(v[3]);
    r.saCopyDest_byNetAdr = static_cast<uint8_t>(v[4]);
    r.saCopyDest_byBusAdr = static_cast<uint8_t>(v[5]);
    r.bLocalZRA = v[6];
    r.bAutoAcce = v[7];
    r.fStatus0 = v[8] & 1;
    r.fStatus1 = (v[8] >> 1) & 1;
    r.fStatus2 = (v[8] >> 2) & 1;
    r.fStatus3 = (v[8] >> 3) & 1;
    r.u_sms_Options1 = v[9] & 1;
    r.u_sms_Options2 = (v[9] >> 1) & 1;
    r.u_sms_Options3 = (v[9] >> 2) & 1;
    r.u_sms_Options4 = (v[9] >> 3) & 1;
    r.u_sms_Options5 = (v[9] >> 4) & 1;
    r.fPrimaryChoice = v[10] & 3;
    r.fAlternateChoice = (v[10] >> 2) & 3;
    r.fCopyChoice = (v[10] >> 4) & 3;
    r.u_sms_byInterval = static_cast<uint8_t>(v[11]);
    r.u_sms_byRetries = static_cast<uint8_t>(v[12]);
    for (int i = 0; i < 5; ++i) {
        r.sa[i].uLo = range[2 * i];
        r.sa[i].uHi = range[2 * i + 1];
    }
    // Phones and e-mail ids stand in fixed-width fields behind " * " and " | ".
    size_t tabs = 0, pos = 0;
    for (; pos < line.size() && tabs < 10; ++pos)
        if (line[pos] == '\t') ++tabs;
    const size_t star = line.find(" * ", pos);
    if (star != std::string::npos) {
        const size_t base = star + 2;
        char* phones[4] = {r.u_sms_zPhoneNo1, r.u_sms_zPhoneNo2, r.u_sms_zPhoneNo3, r.u_sms_zPhoneNo4};
        for (int n = 0; n < 4; ++n) {
            const std::string ph = Field(line, base + 1 + 31 * n, 30);
            if (!ph.empty() && std::isdigit(static_cast<unsigned char>(ph[0])))
                std::memcpy(phones[n], ph.c_str(), ph.size());
        }
        const size_t bar = line.find(" | ", base + 4 * 31);
        if (bar != std::string::npos) {
            const size_t b = bar + 2;
            char* mails[4] = {r.u_sms_zEmailID0, r.u_sms_zEmailID1, r.u_sms_zEmailID2, r.u_sms_zEmailID3};
            for (int n = 0; n < 4; ++n) {
                const std::string m = Field(line, b + 1 + 63 * n, 62);
                std::memcpy(mails[n], m.c_str(), std::min<size_t>(m.size(), 62));
            }
            const size_t sc = line.find("**", b + 4 * 63);
            if (sc != std::string::npos) zrfixed::Put(r.szRoutingActionSC, line.substr(sc + 2, 16));
        }
    }
    r.towStart_day = 0;
    r.towStop_day = 0;
    for (int i = 0; i < 7; ++i) {
        if (WeekdayText(i) == startDay) r.towStart_day = static_cast<int16_t>(i);
        if (WeekdayText(i) == stopDay) r.towStop_day = static_cast<int16_t>(i);
    }
    r.iARouteType = routeType;
    return true;
}

bool IsBadAddressField(const std::string& f) {
    if (f.empty()) return true;
    static const char kBad[] = ".,;\"'\\|<>{}:[]~!#^`+%?$@_-/()&";
    for (char c : f)
        if (std::isalpha(static_cast<unsigned char>(c)) || std::strchr(kBad, c)) return true;
    return false;
}

std::string NormalizeRanges(const std::string& text, bool* replaced) {
    if (replaced) *replaced = false;
    if (text.empty() || text == " " || text == "*") return "*";
    std::vector<std::string> lines;
    size_t from = 0;
    while (lines.size() < 5 && from <= text.size()) {
        const size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    static const int kMax[4] = {63, 255, 255, 1023};
    static const char* kMaxText[4] = {"63", "255", "255", "1023"};
    static const int kWidth[4] = {2, 3, 3, 3};
    auto part = [&](const std::string& p) {
        std::string fields[4];
        size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t dot = i < 3 ? p.find('.', at) : std::string::npos;
            fields[i] = at <= p.size() ? p.substr(at, dot == std::string::npos ? std::string::npos : dot - at) : "";
            at = dot == std::string::npos ? p.size() + 1 : dot + 1;
            std::string f;
            for (char c : fields[i])
                if (c != ' ') f += c;
            if (IsBadAddressField(f) || std::atoi(f.c_str()) > kMax[i]) {
                f = kMaxText[i];
                if (replaced) *replaced = true;
            }
            if (f.size() < static_cast<size_t>(kWidth[i])) f.insert(0, kWidth[i] - f.size(), '0');
            fields[i] = f;
        }
        return fields[0] + "." + fields[1] + "." + fields[2] + "." + fields[3];
    };
    std::string out;
    for (const std::string& l : lines) {
        const size_t arrow = l.find("->");
        if (arrow == std::string::npos) continue;
        const std::string hi = part(l.substr(arrow + 2));
        out += part(l.substr(0, arrow)) + "->" + hi;
        if (hi.find('\n') == std::string::npos) out += "\n";
    }
    return out;
}

void RangesFromText(const std::string& t, ARUTEDEF& r) {
    for (auto& s : r.sa) s = ARUTEDEF_RANGE{};
    short a[10] = {}, b[10] = {}, c[10] = {};
    int d[10] = {};
    int n = std::sscanf(t.c_str(),
                        "%hd.%hd.%hd.%d -> %hd.%hd.%hd.%d\r\n%hd.%hd.%hd.%d -> %hd.%hd.%hd.%d\r\n"
                        "%hd.%hd.%hd.%d -> %hd.%hd.%hd.%d\r\n%hd.%hd.%hd.%d -> %hd.%hd.%hd.%d\r\n"
                        "%hd.%hd.%hd.%d -> %hd.%hd.%hd.%d\r\n",
                        &a[0], &b[0], &c[0], &d[0], &a[1], &b[1], &c[1], &d[1], &a[2], &b[2], &c[2], &d[2], &a[3],
                        &b[3], &c[3], &d[3], &a[4], &b[4], &c[4], &d[4], &a[5], &b[5], &c[5], &d[5], &a[6], &b[6],
                        &c[6], &d[6], &a[7], &b[7], &c[7], &d[7], &a[8], &b[8], &c[8], &d[8], &a[9], &b[9], &c[9],
                        &d[9]);
    if (n < 0) n = 0;
    if (n == 0 || t.rfind("*", 0) == 0) {
        r.sa[0] = {1, kWholeRange};
        return;
    }
    if (n == 1 && std::atoi(t.c_str()) == 0) {
        r.sa[0] = {1, 0x3FF};
        return;
    }
    for (int i = 0; i < 5; ++i)
        if (8 * i < n) {
            r.sa[i].uLo = Address(a[2 * i], b[2 * i], c[2 * i], d[2 * i]);
            r.sa[i].uHi = Address(a[2 * i + 1], b[2 * i + 1], c[2 * i + 1], d[2 * i + 1]);
        }
}

std::string AddressText(uint32_t v) {
    char t[24];
    std::snprintf(t, sizeof t, "%02u.%03u.%03u.%04u", v >> 26, (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF);
    return t;
}

std::string RangesText(const ARUTEDEF& r) {
    for (const auto& s : r.sa)
        if (s.uLo == 1 && s.uHi == kWholeRange) return "*";
    std::string out;
    for (const auto& s : r.sa)
        if (s.uLo || s.uHi) out += AddressText(s.uLo) + " -> " + AddressText(s.uHi) + "\r\n";
    return out;
}

void ConvertOldRanges(ARUTEDEF& r) {
    uint8_t* b = reinterpret_cast<uint8_t*>(&r);
    uint8_t old[20];
    std::memcpy(old, b + 50, sizeof old);
    std::memmove(b + 50, b + 70, 406);
    for (int i = 0; i < 5; ++i) {
        const uint8_t* o = old + 4 * i;
        if (o[0] == 0 && o[1] == 1 && o[2] == 255 && o[3] == 125) {
            r.sa[i] = {1, kWholeRange};
        } else {
            r.sa[i].uLo = o[0] * 1024u + o[1];
            r.sa[i].uHi = o[2] * 1024u + o[3];
        }
    }
}
