// The access areas of the gateways as this process knows them: when the
// password was last accepted, the password given in this process (scrambled)
// and the access level the gateway reported; the saved state shared by the
// programs of the user.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zr32::area {

constexpr unsigned kAreas = 256;
constexpr int kPasswordLength = 6;
using Password = std::array<uint8_t, kPasswordLength>;

struct Entry {
    uint32_t entered = 0;  // seconds since 1970 of local time; 0 = none
    Password password{};   // scrambled; all zero = none
    uint8_t level = 0;     // access level reported by the gateway
};

// The entry of an area (the low 8 bits of `area`).
Entry& At(unsigned area);
// Takes entered and level of the area from the saved state (an entry that is
// not there clears the area).
void Load(unsigned area);
// Writes the area's entry to the saved state while it holds an accepted
// password of a protected area (entered set, level above 3), else removes it.
void Save(unsigned area);
// The path of the saved state file.
std::string SavedStatePath();

// The gateways' stored password file APL.ZRA in [Install] ZRADir: true with
// the area's scrambled password when the file holds a record for it. The
// file is made owner-only when it is read; one that others can still read
// is not used.
bool StoredGatewayPassword(unsigned area, Password& scrambled);
// The path of the gateways' stored password file ("" without [Install] ZRADir).
std::string GatewayPasswordPath();

// The re-ask time-out in seconds.
int TimeOut();

// The scrambling shared with the gateways.
Password Scramble(const Password& plain);
Password Unscramble(const Password& scrambled);
// The first six characters of a text, NUL-padded.
Password FromText(const std::string& text);

}  // namespace zr32::area
