// The stored form of the users' passwords in BRUGER. Every program that
// writes or checks a user's password uses these two routines, so the field
// keeps one form: each printable character is turned on the printable range
// by a term of its position; other bytes stay as they are. The stored value
// has the length of the password and fits the 7-byte field.
#include <cstring>

#include "CommonHelpers.h"

namespace {

constexpr int kFirst = 0x21, kRange = 94;  // '!' .. '~'
constexpr int kTerms[kUserPasswordMax] = {17, 41, 5, 73, 29, 61};

void Turn(const char* in, char* out, int direction) {
    size_t n = strnlen(in, kUserPasswordMax);
    for (size_t i = 0; i < n; ++i) {
        const int c = static_cast<unsigned char>(in[i]);
        if (c < kFirst || c >= kFirst + kRange) {
            out[i] = in[i];
            continue;
        }
        const int turned = (c - kFirst + direction * kTerms[i] + kRange) % kRange;
        out[i] = static_cast<char>(kFirst + turned);
    }
    std::memset(out + n, 0, kUserPasswordMax + 1 - n);
}

}  // namespace

void ScrambleUserPassword(const char* plain, char* stored) { Turn(plain, stored, 1); }

void UnscrambleUserPassword(const char* stored, char* plain) { Turn(stored, plain, -1); }
