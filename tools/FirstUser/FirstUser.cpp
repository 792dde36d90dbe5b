// FirstUser: makes the first user of a fresh installation, so that somebody
// can sign on to the main menu and make the others. It stores the user in
// BRUGER through the record interface, with the password in the scrambled
// form the sign-on checks, every right and the highest user level. It only
// ever adds the first user: when BRUGER holds a user already, nothing is
// changed.
//
//   FirstUser --check   exit 0 when BRUGER holds no user, 3 when it does
//   FirstUser           reads three lines on standard input: the initials,
//                       the name and the password; stores the user
//
// Exit codes: 0 done, 1 input refused (the reason on standard error),
// 2 database error, 3 BRUGER holds a user already. The password is read
// from standard input only, never from the command line, and never shown.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "BRUGER.h"
#include "CommonHelpers.h"
#include "ServerModes.h"
#include "ZR32.h"

namespace {

constexpr int kInputRefused = 1, kDatabaseError = 2, kUserExists = 3;
// The highest of the levels a parameter group can ask for.
constexpr int16_t kHighestUserLevel = 99;

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Why the entry cannot be stored, or empty when it can.
std::string Refusal(const std::string& initials, const std::string& name, const std::string& password) {
    if (initials.empty() || initials.size() > sizeof(BRUGER::szBrugInit) - 1)
        return "the initials must have 1 to 8 characters";
    for (unsigned char c : initials)
        if (!Printable(c) || c == ' ') return "the initials must be letters, digits or signs without blanks";
    if (name.empty() || name.size() > sizeof(BRUGER::szBrugNavn) - 1) return "the name must have 1 to 20 characters";
    for (unsigned char c : name)
        if (!Printable(c)) return "the name must be plain characters (no accents)";
    if (password.size() < 3 || password.size() > static_cast<size_t>(kUserPasswordMax))
        return "the password must have 3 to 6 characters";
    for (unsigned char c : password)
        if (!Printable(c) || c == ' ') return "the password must be letters, digits or signs without blanks";
    return {};
}

// 0 when BRUGER holds no user, kUserExists when it does, else kDatabaseError.
int UserState() {
    BRUGER row{};
    const short st = DbRelGetC("BRUGER", 0, &row, sizeof row, DbOpGetFirst, 0);
    if (st == 0) return kUserExists;
    if (st == 4 || st == 9) return 0;
    std::fprintf(stderr, "FirstUser: reading BRUGER failed (status %d)\n", st);
    return kDatabaseError;
}

std::string Line() {
    std::string s;
    if (!std::getline(std::cin, s)) return {};
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

int Store() {
    const std::string initials = Line(), name = Line();
    std::string password = Line();
    const std::string why = Refusal(initials, name, password);
    if (!why.empty()) {
        std::fprintf(stderr, "FirstUser: %s\n", why.c_str());
        return kInputRefused;
    }
    if (const int state = UserState(); state != 0) return state;
    BRUGER u{};
    std::memcpy(u.szBrugNavn, name.data(), name.size());
    std::memcpy(u.szBrugInit, initials.data(), initials.size());
    ScrambleUserPassword(password.c_str(), u.szNglOrd);
    password.assign(password.size(), '\0');
    for (size_t i = 0; i < sizeof u.iFktAutTb / sizeof(int16_t); ++i) u.iFktAutTb[i] = 1;  // packed: no references into it
    u.iUserLevel = kHighestUserLevel;
    const short st = DbInsertC("BRUGER", 0, &u, sizeof u);
    std::memset(&u, 0, sizeof u);
    if (st != 0) {
        std::fprintf(stderr, "FirstUser: storing the user in BRUGER failed (status %d)\n", st);
        return kDatabaseError;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    if (argc > 1 && !check) {
        std::fprintf(stderr, "usage: FirstUser [--check]  (initials, name and password on standard input)\n");
        return kInputRefused;
    }
    if (const short st = ZRServerInitC(); st != 0) {
        std::fprintf(stderr, "FirstUser: the record interface cannot be started (status %d)\n", st);
        return kDatabaseError;
    }
    int rc = kDatabaseError;
    const short opened = DbOpenC("BRUGER", 0);
    if (opened != 0 && opened != -1)
        std::fprintf(stderr, "FirstUser: the user table BRUGER cannot be opened (status %d)\n", opened);
    else
        rc = check ? UserState() : Store();
    DbCloseAllC();
    ZRServerUnInitC();
    return rc;
}
