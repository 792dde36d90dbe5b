// Text comparison as the Windows user locale orders Windows-1252 text:
// case ignored, symbols before digits before letters, accented letters beside
// their base letters (accents break ties), hyphens and apostrophes counting
// only when all else is equal (word sort).
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "zrplatform/collate.h"

namespace {

// How one byte sorts: up to two primary weights (a ligature expands), the
// accent, and whether only the last tie-break sees it.
struct Weight {
    unsigned short primary[2] = {0, 0};
    unsigned char accent = 0;
    bool ignorable = false;
};

constexpr unsigned short kSymbol = 0x100, kDigit = 0x300, kLetter = 0x400;

unsigned short letter(char c) { return static_cast<unsigned short>(kLetter + (c - 'a') * 2); }

std::array<Weight, 256> make_table() {
    std::array<Weight, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)].primary[0] = static_cast<unsigned short>(kSymbol + b);
    auto set = [&](int b, char base, int accent, char second = 0) {
        Weight& w = t[static_cast<size_t>(b)];
        w.primary[0] = letter(base);
        w.primary[1] = second ? letter(second) : 0;
        w.accent = static_cast<unsigned char>(accent);
    };
    for (int b = 0; b < 0x20; ++b) t[static_cast<size_t>(b)].primary[0] = static_cast<unsigned short>(b + 1);
    for (int d = 0; d < 10; ++d) t[static_cast<size_t>('0' + d)].primary[0] = static_cast<unsigned short>(kDigit + d);
    for (char c = 'a'; c <= 'z'; ++c) {
        set(c, c, 0);
        set(c - 'a' + 'A', c, 0);
    }
    // The accented letters of both cases (upper half of the code page).
    const char* bases = "aaaaaa\0ceeeeiiiidnooooo\0ouuuuy";
    for (int k = 0; k < 0x1F; ++k) {
        char base = bases[k];
        if (!base) continue;
        int accent = 1;
        for (int j = k - 1; j >= 0 && bases[j] == base; --j) ++accent;
        if (base == 'd' || (base == 'o' && k == 0x18)) accent = 8;  // the stroke of Ð and Ø
        set(0xC0 + k, base, accent);
        set(0xE0 + k, base, accent);
    }
    set(0xC6, 'a', 0, 'e');
    set(0xE6, 'a', 0, 'e');
    set(0xDF, 's', 0, 's');
    set(0xDE, 'z', 0);  // thorn after z
    t[0xDE].primary[0] = t[0xFE].primary[0] = static_cast<unsigned short>(letter('z') + 1);
    t[0xFE].accent = 0;
    set(0xFF, 'y', 4);
    set(0x9F, 'y', 4);
    set(0x8A, 's', 9);
    set(0x9A, 's', 9);
    set(0x8E, 'z', 9);
    set(0x9E, 'z', 9);
    set(0x8C, 'o', 0, 'e');
    set(0x9C, 'o', 0, 'e');
    set(0x83, 'f', 9);
    set(0xAA, 'a', 10);
    set(0xBA, 'o', 10);
    for (auto [b, d] : {std::pair<int, int>{0xB9, 1}, {0xB2, 2}, {0xB3, 3}}) {
        t[static_cast<size_t>(b)].primary[0] = static_cast<unsigned short>(kDigit + d);
        t[static_cast<size_t>(b)].accent = 10;
    }
    for (int b : {0x2D, 0x27, 0xAD, 0x96, 0x97}) t[static_cast<size_t>(b)].ignorable = true;
    return t;
}

const std::array<Weight, 256>& table() {
    static const std::array<Weight, 256> t = make_table();
    return t;
}

struct Keys {
    std::vector<unsigned short> primary;
    std::vector<unsigned char> accents;
    std::vector<unsigned short> all;  // every character in its case-free form, for the last tie-break
};

Keys keys_of(const char* s, int n) {
    Keys k;
    const auto& t = table();
    for (int i = 0; i < n; ++i) {
        const Weight& w = t[static_cast<unsigned char>(s[i])];
        // A hyphen or apostrophe sorts after what stands in its place in the other text.
        k.all.push_back(w.ignorable ? static_cast<unsigned short>(0xFF00 + static_cast<unsigned char>(s[i])) : w.primary[0]);
        if (w.ignorable) continue;
        k.primary.push_back(w.primary[0]);
        k.accents.push_back(w.accent);
        if (w.primary[1]) {
            k.primary.push_back(w.primary[1]);
            k.accents.push_back(0);
        }
    }
    return k;
}

template <class V>
int compare_seq(const V& a, const V& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

namespace zrm {

int collate_nocase(const char* a, int alen, const char* b, int blen) {
    Keys ka = keys_of(a, alen), kb = keys_of(b, blen);
    if (int c = compare_seq(ka.primary, kb.primary)) return c;
    if (int c = compare_seq(ka.accents, kb.accents)) return c;
    return compare_seq(ka.all, kb.all);
}

int collate_nocase(const std::string& a, const std::string& b) {
    return collate_nocase(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

}  // namespace zrm

extern "C" int lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    return zrm::collate_nocase(a, static_cast<int>(std::strlen(a)), b, static_cast<int>(std::strlen(b)));
}
