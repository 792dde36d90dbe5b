// Stopping the automatic log collection of a unit family from the advanced
// settings, and the event rows that setup writes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "LogCollection.h"
#include "Setup.h"
#include "VNETCNF.h"
#include "ZR2LOGDF.h"
#include "ZR32.h"
#include "ZRLOGCOL.h"
#include "ZRLOGDEF.h"
#include "ZRTBRUG.h"
#include "zrplatform/profile.h"

namespace {

// The first row of "SELECT * FROM table <tail>" into row; false when none.
template <class Row>
bool First(const char* table, Row& row, const std::string& tail) {
    // The copy is bounded by szSqlTail, so a longer tail is cut and would reach the database as a
    // shortened condition. Keep tails well below that size.
    DbExRequest request{};
    std::snprintf(request.szSqlTail, sizeof request.szSqlTail, "%s", tail.c_str());
    char key[64] = {};
    return DbGetCEx(table, 0, key, 0, &row, sizeof row, 0, 0, &request) == 0;
}
template <class Row>
bool Next(const char* table, Row& row) {
    // It takes no tail, so First must have made the selection on the same table before. A non-zero
    // status ends the caller's loop, whether the rows ran out or the read failed.
    return DbRelGetC(table, 0, &row, sizeof row, 0, 0) == 0;
}

// Status -1 is accepted along with 0; callers treat other values as a table that cannot be used.
bool Opened(const char* table) {
    const DbStatus rc = DbOpenC(table, 0);
    return rc == 0 || rc == -1;
}

// The row buffer must have the table's own type, because First passes its size on. Names other
// than ZRLOGCOL are read as ZRLOGDEF, so a third table needs a branch of its own. False can also
// mean that the table did not open.
bool AnyRow(const char* table, const std::string& tail) {
    if (!Opened(table)) return false;
    if (std::strcmp(table, "ZRLOGCOL") == 0) {
        ZRLOGCOL row{};
        return First(table, row, tail);
    }
    ZRLOGDEF row{};
    return First(table, row, tail);
}

const char* FamilyTypes(int family) { return family == 3 ? "(36, 37)" : "(34, 35)"; }

bool Frontend() {
    char front[10] = {};
    GetPrivateProfileString("ZR2LOGC", "szFrontend", "", front, sizeof front, TeskIniFile());
    return std::strcmp(front, "ZRSC") == 0 || std::strcmp(front, "ZRSM") == 0;
}

void Box(HWND owner, int text, const std::string& caption, UINT style) {
    MessageBox(owner, SetupText(text).c_str(), caption.c_str(), style);
}

// Text 45 begins with its own line break, so the two texts are joined without a separator.
bool AskStop(HWND owner, const std::string& caption) {
    const std::string text = SetupText(37) + SetupText(45);
    return MessageBox(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

// These conditions are narrower than the ones StopZraCollect selects by, which leave out the
// address and byRecType tests, so what enables the button here is also cleared there.
bool StopZraEnabled() {
    return AnyRow("ZRLOGCOL", "where lNextTimeToCollect > 0 and szZRASysAdr > '0'") ||
           AnyRow("ZRLOGDEF", "where byRecType = 0 and u_StmDat_lTimeToCollect > 0");
}

// Walks the units of the family and asks ZR2LOGDF about one unit at a time, returning at the first
// definition with a collect time. StopUnitCollect calls it again after the stop to see whether
// something is left.
bool StopUnitEnabled(int family) {
    if (!Opened("VNETCNF") || !Opened("ZR2LOGDF")) return false;
    VNETCNF unit{};
    for (bool have = First("VNETCNF", unit, std::string("where vn_MsgType in ") + FamilyTypes(family)); have;
         have = Next("VNETCNF", unit)) {
        if (unit.vn_u_vna_uVirAddr == 0) break;
        char tail[256];
        // The cast makes the argument match %lu whatever integer type the address has. Address
        // 1405 gives " where uviraddr = 1405 and byRectype = 0 ...", which fits the buffer with
        // room to spare.
        std::snprintf(tail, sizeof tail,
                      " where uviraddr = %lu and byRectype = 0 and u_StmDat_ltimeToCollect > 0 group by "
                      "u_StmDat_ltimeToCollect ",
                      static_cast<unsigned long>(unit.vn_u_vna_uVirAddr));
        ZR2LOGDF def{};
        if (First("ZR2LOGDF", def, tail)) return true;
    }
    return false;
}

void StopButtonsRefresh(HWND dialog) {
    if (HWND b = GetDlgItem(dialog, IDC_STOP_ZRA)) EnableWindow(b, StopZraEnabled());
    if (HWND b = GetDlgItem(dialog, IDC_STOP_ZRSM)) EnableWindow(b, StopUnitEnabled(2));
    if (HWND b = GetDlgItem(dialog, IDC_STOP_ZRSC)) EnableWindow(b, StopUnitEnabled(3));
}

void StopZraCollect(HWND dialog) {
    SetupState& s = Setup();
    if (!AskStop(dialog, SetupText(36))) return;
    SetupWaitCursor();
    // A failed update is remembered but does not end the loops, so the remaining rows are still
    // stopped.
    bool failed = false;
    // Gateways.
    int gateways = 0;
    if (Opened("ZRLOGCOL")) {
        ZRLOGCOL row{};
        for (bool have = First("ZRLOGCOL", row, "where lNextTimeToCollect > 0"); have; have = Next("ZRLOGCOL", row)) {
            std::memset(row.lTimeToCollect, 0, sizeof row.lTimeToCollect);
            row.lNextTimeToCollect = 0;
            if (DbUpdateC("ZRLOGCOL", 0, &row, sizeof row) == 0)
                ++gateways;
            else
                failed = true;
        }
    } else {
        failed = true;
    }
    if (gateways) {
        char text[32] = {};
        GetPrivateProfileString("ZRALOGC_HWND", "hWndZR2LogCol", "", text, sizeof text, TeskIniFile());
        // The handle is stored as hexadecimal text. A missing entry parses to 0 and becomes a null
        // handle, and IsWindow turns away the handle of a window that has closed since.
        const HWND collector = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(text, nullptr, 16)));
        if (collector && IsWindow(collector)) PostMessage(collector, WM_COMMAND, 709, 0);
    }
    // Log definitions.
    int definitions = 0;
    if (Opened("ZRLOGDEF")) {
        ZRLOGDEF row{};
        for (bool have = First("ZRLOGDEF", row, " where u_StmDat_lTimeToCollect > 0"); have;
             have = Next("ZRLOGDEF", row)) {
            row.u_StmDat.lTimeToCollect = 0;
            row.u_StmDat.fStarted = 0;
            if (DbUpdateC("ZRLOGDEF", 0, &row, sizeof row) == 0)
                ++definitions;
            else
                failed = true;
        }
    } else {
        failed = true;
    }
    // Sent as soon as one definition was changed, even if other updates failed, so that listeners
    // reread what did change.
    if (definitions) SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("ZRLOGDEF"));
    // The stop is written to the event log only when it was done.
    if (!failed) {
        s.stopFamily = 1;
        SetupEventEntry();
    }
    s.stopFamily = 0;
    StopButtonsRefresh(dialog);
    SetupArrowCursor();
}

void StopUnitCollect(HWND dialog, int family) {
    SetupState& s = Setup();
    const std::string caption = SetupText(family == 3 ? 42 : 41).substr(0, 9);
    if (Frontend()) {
        Box(dialog, 43, SetupText(44), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!AskStop(dialog, caption)) return;
    // The collection window may have been opened while the question was on the screen, so the test
    // is repeated before anything is stopped.
    if (Frontend()) {
        Box(dialog, 43, SetupText(44), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetupWaitCursor();
    s.stopFamily = family;
    // The library answers 0 also when it stopped everything but found no
    // collector window to tell; what counts is that nothing is left to collect.
    const int16_t stopped = SC_SMStopAutoCollect(static_cast<int16_t>(family));
    if (stopped != 0 || !StopUnitEnabled(family)) SetupEventEntry();
    // Matters when no event was written: a family left here would make the next call of
    // SetupEventEntry write a stop row instead of the changed settings.
    s.stopFamily = 0;
    StopButtonsRefresh(dialog);
    SetupArrowCursor();
}

void SetupEventEntry() {
    SetupState& s = Setup();
    const int family = s.stopFamily;
    // Cleared before the early return below, so the value is used up even when the event log
    // cannot be opened.
    s.stopFamily = 0;
    if (!Opened("EVENTLOG")) return;
    ZRTBRUG user{};
    if (Opened("ZRTBRUG")) {
        DbGetC("ZRTBRUG", 0, nullptr, 0, &user, sizeof user, DbOpGetFirst, 0);
        DbCloseC("ZRTBRUG");
    }
    std::string name(user.szBrugNavn, strnlen(user.szBrugNavn, sizeof user.szBrugNavn));
    std::string initials(user.szBrugInit, strnlen(user.szBrugInit, sizeof user.szBrugInit));
    // Copied before the fallback: the row's own column keeps the initials from the table, possibly
    // empty, while the text names the installer.
    const std::string rowInitials = initials;
    if (name.empty()) {
        name = "ZRM";
        initials = "Installer";
    }
    auto write = [&](const std::string& text) {
        EVENTLOG e{};
        e.byEventType = 15;
        GetNowText(e.dtTidStemp);
        std::snprintf(e.szEventTxt, sizeof e.szEventTxt, "%s", text.c_str());
        std::snprintf(e.szBrugInit, sizeof e.szBrugInit, "%s", rowInitials.c_str());
        DbInsertC("EVENTLOG", 0, &e, sizeof e);
    };
    // Without a user name the first line reads "ZRM Setup changed by: ZRM - Installer". For family
    // 2 the second line is "Auto log collect of all ZR-SM logs have been stopped."
    const std::string head = SetupText(1) + " " + SetupText(321) + ": " + name + " - " + initials + "\n";
    if (family >= 1 && family <= 3) {
        write(head + SetupText(38) + " " + SetupText(family == 1 ? 40 : family == 2 ? 41 : 42) + " " + SetupText(39));
    } else if (family == 0) {
        // Here defaults holds the values before the edit. Address and cache are compared apart, so
        // one save can write two rows, or none. Going from 255:124 to 255:100 gives "255:124 -->
        // 255:100".
        const SetupConfig& w = s.work;
        const SetupConfig& d = s.defaults;
        if (std::strcmp(w.PCNet, d.PCNet) != 0 || std::strcmp(w.PCNode, d.PCNode) != 0)
            write(head + SetupText(322) + " " + d.PCNet + ":" + d.PCNode + " --> " + w.PCNet + ":" + w.PCNode);
        if ((w.HarddiskCache != 0) != (d.HarddiskCache != 0))
            write(head + SetupText(392) + " [" + SetupText(w.HarddiskCache ? 293 : 292) + "]");
    }
    DbCloseC("EVENTLOG");
}
