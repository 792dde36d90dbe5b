// Zoneinfo zones: TZif files (versions 1 to 4) read by ourselves, with the
// POSIX rule of their footer for times after the last transition. Reading
// them here keeps the C library's single global zone out of the picture.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "zone.h"

namespace zrm::tz {

const char* intern(const std::string& s) {
    static std::mutex m;
    static auto* names = new std::set<std::string>;  // never freed: see zone.h
    std::lock_guard<std::mutex> lock(m);
    return names->insert(s).first->c_str();
}

namespace {

// ---- POSIX TZ rules (the footer of a TZif file) ----
struct RuleDate {
    char kind = 'M';  // 'J': Julian day 1..365 without Feb 29; 'D': day 0..365; 'M': month.week.day
    int month = 0, week = 0, wday = 0, day = 0;
    int32_t time = 7200;  // local time of the change, may be negative or beyond 24 h

    int64_t day_in(int64_t year) const {
        const int64_t jan1 = days_from_civil(year, 1, 1);
        switch (kind) {
        case 'J': return jan1 + day - 1 + (is_leap(year) && day >= 60);
        case 'D': return jan1 + day;
        default: return nth_weekday(year, month, wday, week);
        }
    }
};

struct PosixRule {
    std::string std_name, dst_name;
    int32_t std_off = 0, dst_off = 0;  // east of UTC
    bool has_dst = false;
    RuleDate start, end;

    Offset at(int64_t utc, const char* std_abbr, const char* dst_abbr) const {
        if (!has_dst) return {std_off, false, std_abbr};
        const int64_t y = year_of(utc + std_off);
        const int64_t s = start.day_in(y) * kDay + start.time - std_off;
        const int64_t e = end.day_in(y) * kDay + end.time - dst_off;
        const bool dst = s < e ? (utc >= s && utc < e) : !(utc >= e && utc < s);
        return dst ? Offset{dst_off, true, dst_abbr} : Offset{std_off, false, std_abbr};
    }
};

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}
    bool done() const { return i_ >= s_.size(); }
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    bool peek_is(bool (*pred)(char)) const { return i_ < s_.size() && pred(s_[i_]); }

    bool name(std::string& out) {
        out.clear();
        if (eat('<')) {
            while (i_ < s_.size() && s_[i_] != '>') out += s_[i_++];
            return eat('>') && !out.empty();
        }
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) out += s_[i_++];
        return out.size() >= 3;
    }
    bool number(int64_t& v, int max_digits) {
        int n = 0;
        v = 0;
        while (n < max_digits && i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            v = v * 10 + (s_[i_++] - '0');
            ++n;
        }
        return n > 0;
    }
    // [+|-]hh[:mm[:ss]] in seconds.
    bool hms(int32_t& out) {
        bool neg = false;
        if (eat('-')) neg = true;
        else eat('+');
        int64_t h = 0, m = 0, sec = 0;
        if (!number(h, 3) || h > 167) return false;
        if (eat(':')) {
            if (!number(m, 2) || m > 59) return false;
            if (eat(':') && (!number(sec, 2) || sec > 59)) return false;
        }
        out = static_cast<int32_t>((h * 3600 + m * 60 + sec) * (neg ? -1 : 1));
        return true;
    }
    bool date(RuleDate& d) {
        int64_t a = 0, b = 0, c = 0;
        if (eat('M')) {
            if (!number(a, 2) || !eat('.') || !number(b, 1) || !eat('.') || !number(c, 1)) return false;
            if (a < 1 || a > 12 || b < 1 || b > 5 || c > 6) return false;
            d.kind = 'M';
            d.month = static_cast<int>(a);
            d.week = static_cast<int>(b);
            d.wday = static_cast<int>(c);
        } else if (eat('J')) {
            if (!number(a, 3) || a < 1 || a > 365) return false;
            d.kind = 'J';
            d.day = static_cast<int>(a);
        } else {
            if (!number(a, 3) || a > 365) return false;
            d.kind = 'D';
            d.day = static_cast<int>(a);
        }
        d.time = 7200;
        return !eat('/') || hms(d.time);
    }

private:
    const std::string& s_;
    size_t i_ = 0;
};

std::optional<PosixRule> parse_posix_rule(const std::string& text) {
    Parser p(text);
    PosixRule r;
    int32_t west = 0;
    if (!p.name(r.std_name) || !p.hms(west)) return std::nullopt;
    r.std_off = -west;
    if (p.done()) return r;
    if (!p.name(r.dst_name)) return std::nullopt;
    r.has_dst = true;
    r.dst_off = r.std_off + 3600;
    if (!p.done() && !p.peek_is([](char c) { return c == ','; })) {
        if (!p.hms(west)) return std::nullopt;
        r.dst_off = -west;
    }
    // Without dates: the US rule, as POSIX systems commonly assume.
    r.start = RuleDate{'M', 3, 2, 0, 0, 7200};
    r.end = RuleDate{'M', 11, 1, 0, 0, 7200};
    if (p.eat(',')) {
        if (!p.date(r.start) || !p.eat(',') || !p.date(r.end)) return std::nullopt;
    }
    if (!p.done()) return std::nullopt;
    return r;
}

// ---- picking the UTC time of local fields in any zone ----
int64_t local_to_utc(const Zone& z, int64_t local, int hint) {
    // The offsets in force within two days either side are the candidates.
    std::vector<Offset> cands;
    for (int64_t d = -2; d <= 2; ++d) {
        Offset o = z.at(local + d * kDay);
        if (std::none_of(cands.begin(), cands.end(),
                         [&](const Offset& c) { return c.utoff == o.utoff && c.isdst == o.isdst; }))
            cands.push_back(o);
    }
    std::vector<std::pair<int64_t, Offset>> valid;  // local time that really occurs with this offset
    for (const Offset& c : cands) {
        const int64_t t = local - c.utoff;
        const Offset a = z.at(t);
        if (a.utoff == c.utoff && a.isdst == c.isdst) valid.emplace_back(t, c);
    }
    std::sort(valid.begin(), valid.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (hint >= 0) {
        for (const auto& v : valid)
            if (v.second.isdst == (hint > 0)) return v.first;
        // The fields say the other kind of time: read them with that offset.
        for (const Offset& c : cands)
            if (c.isdst == (hint > 0)) return local - c.utoff;
    }
    if (!valid.empty()) return valid.front().first;
    // In a gap: read the fields with the offset in force before it.
    return local - z.at(local - 2 * kDay).utoff;
}

// ---- TZif ----
struct TypeInfo {
    int32_t utoff;
    bool isdst;
    const char* abbr;
};

class ZoneinfoZone final : public Zone {
public:
    std::vector<int64_t> times;
    std::vector<uint8_t> index;
    std::vector<TypeInfo> types;
    std::optional<PosixRule> rule;
    const char* rule_names[2] = {"", ""};

    Offset at(int64_t utc) const override {
        if (times.empty() || utc < times.front()) {
            if (times.empty() && rule) return rule->at(utc, rule_names[0], rule_names[1]);
            const TypeInfo& t = types[0];
            return {t.utoff, t.isdst, t.abbr};
        }
        if (utc >= times.back() && rule) return rule->at(utc, rule_names[0], rule_names[1]);
        const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), utc) - times.begin()) - 1;
        const TypeInfo& t = types[index[i]];
        return {t.utoff, t.isdst, t.abbr};
    }

    int64_t to_utc(int64_t local, int hint) const override { return local_to_utc(*this, local, hint); }

    bool windows_rule(WindowsRule& start, WindowsRule& end) const override {
        if (!rule || !rule->has_dst || rule->start.kind != 'M' || rule->end.kind != 'M') return false;
        start = {rule->start.month, rule->start.week, rule->start.wday, rule->start.time};
        end = {rule->end.month, rule->end.week, rule->end.wday, rule->end.time};
        return true;
    }

    void set_globals() {
        if (rule) {
            timezone = -rule->std_off;
            daylight = rule->has_dst;
            if (rule->has_dst) dstbias = -(rule->dst_off - rule->std_off);
            names[0] = rule_names[0];
            names[1] = rule_names[1];
            return;
        }
        // No rule: the standard type last in use, and daylight saving when
        // one of the last transitions still goes to daylight time.
        const TypeInfo* std_t = nullptr;
        const TypeInfo* dst_t = nullptr;
        for (size_t i = index.size(), seen = 0; i-- > 0; ++seen) {
            if (std_t && (dst_t || seen >= 4)) break;
            const TypeInfo& t = types[index[i]];
            if (t.isdst && !dst_t && seen < 4) dst_t = &t;
            if (!t.isdst && !std_t) std_t = &t;
        }
        if (!std_t) std_t = &types[0];
        timezone = -std_t->utoff;
        names[0] = std_t->abbr;
        if (dst_t) {
            daylight = 1;
            dstbias = -(dst_t->utoff - std_t->utoff);
            names[1] = dst_t->abbr;
        }
    }
};

class Reader {
public:
    Reader(const std::string& d, size_t pos) : d_(d), p_(pos) {}
    bool have(size_t n) const { return p_ <= d_.size() && d_.size() - p_ >= n; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(d_[p_++]);
        return v;
    }
    int64_t s64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(d_[p_++]);
        return static_cast<int64_t>(v);
    }
    uint8_t u8() { return static_cast<unsigned char>(d_[p_++]); }
    void skip(size_t n) { p_ += n; }
    size_t pos() const { return p_; }

private:
    const std::string& d_;
    size_t p_;
};

struct Header {
    char version;
    uint32_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
    size_t block_size(int time_size) const {
        return size_t{timecnt} * time_size + timecnt + size_t{typecnt} * 6 + charcnt +
               size_t{leapcnt} * (time_size + 4) + isstdcnt + isutcnt;
    }
};

bool read_header(Reader& r, Header& h) {
    if (!r.have(44)) return false;
    char magic[4];
    for (char& c : magic) c = static_cast<char>(r.u8());
    if (std::string(magic, 4) != "TZif") return false;
    h.version = static_cast<char>(r.u8());
    r.skip(15);
    h.isutcnt = r.u32();
    h.isstdcnt = r.u32();
    h.leapcnt = r.u32();
    h.timecnt = r.u32();
    h.typecnt = r.u32();
    h.charcnt = r.u32();
    return h.typecnt >= 1 && h.typecnt <= 256 && h.charcnt >= 1 && (h.isutcnt == 0 || h.isutcnt == h.typecnt) &&
           (h.isstdcnt == 0 || h.isstdcnt == h.typecnt) && h.timecnt <= 1000000 && h.leapcnt <= 100000 &&
           h.charcnt <= 100000;
}

bool read_block(Reader& r, const Header& h, int time_size, ZoneinfoZone& z, std::string& error) {
    if (!r.have(h.block_size(time_size))) return error = "truncated", false;
    z.times.resize(h.timecnt);
    for (auto& t : z.times) t = time_size == 8 ? r.s64() : static_cast<int32_t>(r.u32());
    z.index.resize(h.timecnt);
    for (auto& i : z.index) {
        i = r.u8();
        if (i >= h.typecnt) return error = "bad type index", false;
    }
    for (size_t i = 1; i < z.times.size(); ++i)
        if (z.times[i] <= z.times[i - 1]) return error = "transitions out of order", false;
    std::vector<std::pair<int32_t, std::pair<bool, uint8_t>>> raw(h.typecnt);
    for (auto& t : raw) {
        t.first = static_cast<int32_t>(r.u32());
        t.second.first = r.u8() != 0;
        t.second.second = r.u8();
        if (t.second.second >= h.charcnt) return error = "bad name index", false;
    }
    std::string chars(h.charcnt, '\0');
    for (char& c : chars) c = static_cast<char>(r.u8());
    chars.back() = '\0';
    z.types.clear();
    for (const auto& t : raw) {
        // utoff -2^31 is not allowed; everything else fits.
        if (t.first == INT32_MIN) return error = "bad offset", false;
        z.types.push_back({t.first, t.second.first, intern(std::string(chars.c_str() + t.second.second))});
    }
    r.skip(size_t{h.leapcnt} * (time_size + 4) + h.isstdcnt + h.isutcnt);
    return true;
}

class FixedZone final : public Zone {
public:
    FixedZone(int32_t off, const std::string& name) : off_(off), name_(intern(name)) {
        timezone = -off;
        names[0] = name_;
    }
    Offset at(int64_t) const override { return {off_, false, name_}; }
    int64_t to_utc(int64_t local, int) const override { return local - off_; }

private:
    int32_t off_;
    const char* name_;
};

}  // namespace

std::shared_ptr<const Zone> make_fixed_zone(int32_t utoff, const std::string& name) {
    return std::make_shared<FixedZone>(utoff, name);
}

std::shared_ptr<const Zone> load_zoneinfo(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return error = "cannot open " + path, nullptr;
    std::string data;
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (data.size() > (8u << 20)) return error = path + " is too large", nullptr;

    auto z = std::make_shared<ZoneinfoZone>();
    Reader r(data, 0);
    Header h{};
    if (!read_header(r, h)) return error = path + " is not a zoneinfo file", nullptr;
    if (h.version >= '2') {
        r.skip(h.block_size(4));
        if (!read_header(r, h)) return error = path + ": bad second header", nullptr;
        if (!read_block(r, h, 8, *z, error)) return error = path + ": " + error, nullptr;
        // Footer: "\n<POSIX rule>\n".
        size_t p = r.pos();
        if (p < data.size() && data[p] == '\n') {
            size_t e = data.find('\n', p + 1);
            if (e != std::string::npos && e > p + 1) {
                z->rule = parse_posix_rule(data.substr(p + 1, e - p - 1));
                if (z->rule) {
                    z->rule_names[0] = intern(z->rule->std_name);
                    z->rule_names[1] = intern(z->rule->has_dst ? z->rule->dst_name : "");
                }
            }
        }
    } else if (!read_block(r, h, 4, *z, error)) {
        return error = path + ": " + error, nullptr;
    }
    z->set_globals();
    return z;
}

}  // namespace zrm::tz
