// The menus: the launch table and the command tables of both modes, the
// menu texts from the text table, greying by the user's rights, the check
// for running programs and the start of a menu's program.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "Frontdesk.h"
#include "PlaceholderMessages.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRTAPPL.h"

namespace {

// Mode 0 / mode 1 columns; kNoRow: no row in that mode. A null argument is the mode word.
const std::vector<FrontdeskLaunchRow> kLaunch = {
    {4, "ALROUTE", "ALROUTE.EXE", {" 0", " 0"}, {3, kNoRow}, {103, 0}, {1, 1}},
    {6, "HISTVIEW", "HISTVIEW.EXE", {" 1", " 1"}, {6, 6}, {106, 252}, {0, 0}},
    {7, "HISTVIEW", "HISTVIEW.EXE", {" 2", " 2"}, {7, kNoRow}, {107, 0}, {0, 1}},
    {8, "ALVIEW", "ALVIEW.EXE", {" ALARMLIST", " ALARMLIST"}, {0, 0}, {251, 251}, {0, 0}},
    {9, "ZRCB", "ZRCB.EXE", {" 4", " 4"}, {2, 2}, {250, 250}, {0, 0}},
    {10, "VUVUD", "VUVUD.EXE", {" 2", " 2"}, {2, 2}, {249, 249}, {0, 0}},
    {51, "ZRCB", "ZRCB.EXE", {" 0", " 0"}, {30, kNoRow}, {130, 0}, {0, 1}},
    {53, "ZRAB", "ZRAB.EXE", {" 2", " 2"}, {kNoRow, 63}, {0, 136}, {1, 1}},
    {54, "ZRAB", "ZRAB.EXE", {" 3", " 3"}, {31, kNoRow}, {137, 0}, {0, 1}},
    {55, "SERVICEKIT", "SERVICEKIT.EXE", {" 1", " 1"}, {33, kNoRow}, {133, 0}, {1, 1}},
    {56, "SERVICEKIT", "SERVICEKIT.EXE", {" 2", " 2"}, {34, kNoRow}, {134, 0}, {1, 1}},
    {61, "EVBOOK", "EVBOOK.EXE", {nullptr, nullptr}, {36, 36}, {135, 253}, {1, 1}},
    {102, "CFGLOAD", "CFGLOAD.EXE", {" 1", " 1"}, {60, 60}, {160, 160}, {0, 1}},
    {104, "CFGLOAD", "CFGLOAD.EXE", {" 2", " 2"}, {34, 60}, {175, 175}, {1, 1}},
    {105, "CFGLOAD", "CFGLOAD.EXE", {" 3", " 3"}, {34, 60}, {176, 176}, {1, 1}},
    {106, "CFGLOAD", "CFGLOAD.EXE", {" 4", " 4"}, {60, 60}, {177, 177}, {1, 1}},
    {107, "CFGLOAD", "CFGLOAD.EXE", {" 5", " 5"}, {34, 60}, {178, 178}, {1, 1}},
    {108, "CFGLOAD", "CFGLOAD.EXE", {" 6", " 6"}, {34, 60}, {181, 181}, {1, 1}},
    {110, "ZRCB", "ZRCB.EXE", {" 1", " 1"}, {61, kNoRow}, {161, 0}, {1, 1}},
    {111, "ZRCB", "ZRCB.EXE", {" 2", " 2"}, {62, kNoRow}, {162, 0}, {1, 1}},
    {112, "ZRCB", "ZRCB.EXE", {" 3", " 3"}, {69, kNoRow}, {163, 0}, {1, 1}},
    {113, "ZRAB", "ZRAB.EXE", {" 9", " 9"}, {63, kNoRow}, {184, 0}, {1, 1}},
    {121, "ALROUTE", "ALROUTE.EXE", {" 3", " 3 ZRMm"}, {70, 70}, {164, 121}, {1, 1}},
    {122, "ALROUTE", "ALROUTE.EXE", {" 4", " 4"}, {70, kNoRow}, {165, 0}, {1, 1}},
    {123, "ZRMSETUP", "ZRMSETUP.EXE", {nullptr, nullptr}, {64, 64}, {166, 166}, {1, 1}},
    {127, "HISTDEF", "HISTDEF.EXE", {"", ""}, {71, 71}, {182, 182}, {1, 1}},
    {128, "HISTVIEW", "HISTVIEW.EXE", {" 3", " 3"}, {72, 72}, {183, 183}, {0, 0}},
    {131, "CFGLOAD", "CFGLOAD.EXE", {" 7", " 7"}, {34, 60}, {187, 187}, {1, 1}},
    {133, "ZRAB", "ZRAB.EXE", {" 8", " 8"}, {74, 63}, {185, 185}, {1, 1}},
    {160, "ALROUTE", "ALROUTE.EXE", {" 5", " 5"}, {70, kNoRow}, {189, 0}, {1, 1}},
    {181, "HISTDEF", "HISTDEF.EXE", {"", ""}, {kNoRow, kNoRow}, {0, 0}, {1, 1}},
    {182, "ZRAB", "ZRAB.EXE", {" 8", " 8"}, {kNoRow, kNoRow}, {0, 0}, {1, 1}},
    {303, "ZRCB", "ZRCB.EXE", {" 5", " 5"}, {75, 75}, {254, 254}, {1, 1}},
    {305, "AUTO", "AUTO.EXE", {" 1", " 1"}, {67, 67}, {256, 256}, {1, 1}},
    {306, "HISTVIEW", "HISTVIEW.EXE", {" 6", " 6"}, {6, 6}, {188, 188}, {0, 0}},
    {308, "HISTVIEW", "HISTVIEW.EXE", {" 7", " 7"}, {7, 6}, {257, 257}, {0, 0}},
    {309, "PLANTFUNC", "PLANTFUNC.EXE", {" 1", " 2"}, {63, 30}, {131, 131}, {0, 0}},
    {310, "ZRAB", "ZRAB.EXE", {" 10", " 10"}, {63, kNoRow}, {132, 0}, {0, 1}},
    {312, "VUVUD", "VUVUD.EXE", {" 1", " 1"}, {75, 75}, {258, 258}, {1, 1}},
    {313, "VUVUD", "VUVUD.EXE", {" 4", " 4"}, {75, kNoRow}, {259, 0}, {1, 1}},
    {314, "VUVUD", "VUVUD.EXE", {" 3", " 3"}, {75, kNoRow}, {260, 0}, {1, 1}},
    {315, "SHAPEKIT", "SHAPEKIT.EXE", {" SHAPEKIT", " SHAPEKIT"}, {75, kNoRow}, {261, 0}, {1, 1}},
    {316, "ZRLD", "PULLSET.EXE", {"", ""}, {87, 87}, {262, 262}, {1, 1}},
    {317, "ZRMS", "ZRMS.EXE", {"", ""}, {65, 65}, {167, 167}, {1, 1}},
    {318, "ZRCB", "ZRCB.EXE", {" 0 ZRSCCONTROL", " 0 ZRSCCONTROL"}, {77, kNoRow}, {223, 0}, {0, 1}},
    {319, "PLANTFUNC", "PLANTFUNC.EXE", {" 1 ZRSC", " 1 ZRSC"}, {78, kNoRow}, {226, 0}, {0, 1}},
    {322, "Bellboard", "Bellboard.exe", {" 2 ZRSC", " 2 ZRSC"}, {79, kNoRow}, {228, 0}, {0, 1}},
};

// The programs of the suite that may run from the menu, compared exactly.
const char* const kKnownTasks[] = {"ALVIEW",    "ALVIEW32",   "ALVIEW32H", "ALVIEW32U", "ZRCB",      "ZRAB",
                                   "ALROUTE",   "ALROUTE32",  "EVBOOK",    "SERVICEKIT", "CFGLOAD",  "AUTO",
                                   "HISTVIEW",  "HISTVIEW32", "HISTDEF",   "ZRAS",      "SEUP",      "PLANTFUNC",
                                   "VUVUD",     "SHAPEKIT",   "PULLSET",   "ZRMS",      "Bellboard"};

std::vector<FrontdeskCommandRow> BuildCommandTable(int mode) {
    std::vector<FrontdeskCommandRow> t;
    for (const FrontdeskLaunchRow& r : kLaunch) {
        if (r.right[mode] == kNoRow) continue;
        t.push_back({r.command, r.title[mode], r.right[mode], r.notStartModule[mode]});
    }
    t.push_back({IDM_EXIT, mode == 0 ? 170 : 168, 66, 1});
    t.push_back({IDM_SCAN, 186, 86, 1});
    t.push_back({-1, 0, -1, 1});
    return t;
}

constexpr int16_t kFirstPopupKey = 400;
constexpr UINT kPrunedBarItem = 331, kPrunedConfigItem = 330;

// The rows of a mode's menu, with the positions the menu has once its two
// single entries are pruned.
std::vector<FrontdeskMenuTextRow> BuildMenuTexts(int mode) {
    std::vector<FrontdeskMenuTextRow> rows;
    HMENU menu = LoadMenu(nullptr, mode == 0 ? "FRONTDESK" : "FRONTDESK1");
    int16_t nextPopup = kFirstPopupKey;
    auto keyOf = [&](HMENU m, int pos) -> int16_t {
        return GetSubMenu(m, pos) ? nextPopup++ : static_cast<int16_t>(GetMenuItemID(m, pos));
    };
    auto count = [](HMENU m) {
        int n = 0;
        for (int i = 0; i < GetMenuItemCount(m); ++i)
            if (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) != static_cast<UINT>(-1) &&
                !(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR))
                ++n;
        return n;
    };
    int bar = 0;
    for (int b = 0; menu && b < GetMenuItemCount(menu); ++b) {
        HMENU pop = GetSubMenu(menu, b);
        const int16_t key = keyOf(menu, b);
        if (!pop && GetMenuItemID(menu, b) == kPrunedBarItem) {
            rows.push_back({key, 0xFF, 0, 0, 0, 1, -1, 0});
            continue;
        }
        rows.push_back({key, static_cast<uint8_t>(bar), 0, 0, static_cast<uint8_t>(pop ? count(pop) : 0), 1, -1, 1});
        int item = 0;
        for (int i = 0; pop && i < GetMenuItemCount(pop); ++i) {
            if (GetMenuState(pop, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
                ++item;
                continue;
            }
            HMENU sub = GetSubMenu(pop, i);
            const int16_t k = keyOf(pop, i);
            if (!sub && GetMenuItemID(pop, i) == kPrunedConfigItem) {
                rows.push_back({k, 0xFF, 0, 0, 0, 0, -1, 0});
                continue;
            }
            rows.push_back({k, static_cast<uint8_t>(bar), static_cast<uint8_t>(item), 0,
                            static_cast<uint8_t>(sub ? count(sub) : 0), 0, -1, 1});
            int subItem = 0;
            for (int j = 0; sub && j < GetMenuItemCount(sub); ++j, ++subItem) {
                if (GetMenuState(sub, static_cast<UINT>(j), MF_BYPOSITION) & MF_SEPARATOR) continue;
                rows.push_back({static_cast<int16_t>(GetMenuItemID(sub, j)), static_cast<uint8_t>(bar),
                                static_cast<uint8_t>(item), static_cast<uint8_t>(subItem), 0, 0, -1, 1});
            }
            ++item;
        }
        ++bar;
    }
    if (menu) DestroyMenu(menu);
    return rows;
}

bool Allowed(int right) { return right >= 0 && CheckFunctionRight(static_cast<short>(right)) == 0; }

bool AnyAllowed(std::initializer_list<int> rights) {
    for (int r : rights)
        if (Allowed(r)) return true;
    return false;
}

void EnableCommand(HMENU menu, int command, bool on) {
    EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void EnableBar(HMENU menu, int pos, bool on) {
    EnableMenuItem(menu, static_cast<UINT>(pos), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

// The pop-up of the Configuration entry whose text row has this position.
void EnablePopupAt(HMENU menu, int bar, int item, bool on) {
    if (HMENU pop = GetSubMenu(menu, bar)) EnableBar(pop, item, on);
}

std::string LoadText(int number) {
    char text[100] = {};
    LoadTextString(Fd().mainWindow, Fd().instance, number, text, sizeof text);
    return text;
}

std::string ReadProfile(const char* section, const char* key, const char* def, int size) {
    std::vector<char> buf(static_cast<size_t>(size) + 1, 0);
    GetPrivateProfileString(section, key, def, buf.data(), static_cast<DWORD>(size + 1), Fd().iniPath.c_str());
    return buf.data();
}

struct ApplWalk {
    // Calls fn for each ZRTAPPL row from the first; the final status (9 at the end).
    template <class Fn>
    static short Run(Fn fn) {
        ZRTAPPL row{};
        short rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetFirst, 0);
        while (rc == 0) {
            if (!fn(row)) return 0;
            rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetNext, 0);
        }
        return rc;
    }
};

}  // namespace

const std::vector<FrontdeskLaunchRow>& FrontdeskLaunchTable() { return kLaunch; }

const FrontdeskLaunchRow* FrontdeskFindLaunchRow(int command) {
    for (const FrontdeskLaunchRow& r : kLaunch)
        if (r.command == command) return &r;
    return nullptr;
}

const std::vector<FrontdeskCommandRow>& FrontdeskCommandTable(int mode) {
    static const std::vector<FrontdeskCommandRow> tables[2] = {BuildCommandTable(0), BuildCommandTable(1)};
    return tables[mode == 1 ? 1 : 0];
}

const FrontdeskCommandRow* FrontdeskFindCommandRow(int mode, int command) {
    for (const FrontdeskCommandRow& r : FrontdeskCommandTable(mode)) {
        if (r.command == -1) break;
        if (r.command == command) return &r;
    }
    return nullptr;
}

std::vector<FrontdeskMenuTextRow>& FrontdeskMenuTexts(int mode) {
    static std::vector<FrontdeskMenuTextRow> tables[2];
    std::vector<FrontdeskMenuTextRow>& t = tables[mode == 1 ? 1 : 0];
    if (t.empty()) t = BuildMenuTexts(mode == 1 ? 1 : 0);
    return t;
}

bool FrontdeskKnownTask(const char* taskName) {
    for (const char* t : kKnownTasks)
        if (std::strcmp(t, taskName) == 0) return true;
    return false;
}

void FrontdeskPrepareMenu(HWND mainWindow) {
    HMENU menu = GetMenu(mainWindow);
    if (!menu) return;
    DeleteMenu(menu, 0, MF_BYPOSITION);
    if (HMENU config = GetSubMenu(menu, 2)) DeleteMenu(config, 5, MF_BYPOSITION);
    for (FrontdeskMenuTextRow& r : FrontdeskMenuTexts(Fd().mode))
        if (r.key == static_cast<int16_t>(kPrunedBarItem) || r.key == static_cast<int16_t>(kPrunedConfigItem))
            r.active = 0;
    FrontdeskTranslateMenu(mainWindow);
    FrontdeskGreyMenu(mainWindow);
}

void FrontdeskTranslateMenu(HWND mainWindow) {
    HMENU menu = GetMenu(mainWindow);
    if (!menu) return;
    const short open = DbOpenC("TESKTEXT", -2);
    if (open != 0 && open != -1) {
        FrontdeskDatabaseError(open, "TESKTEXT", "SKRM000G");
        return;
    }
    auto rename = [](HMENU m, int pos, const char* text) {
        const UINT state = GetMenuState(m, static_cast<UINT>(pos), MF_BYPOSITION);
        if (state == static_cast<UINT>(-1)) return;
        HMENU sub = GetSubMenu(m, pos);
        const UINT flags = MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED)) | (sub ? MF_POPUP : 0);
        const UINT_PTR item = sub ? reinterpret_cast<UINT_PTR>(sub) : GetMenuItemID(m, pos);
        ModifyMenu(m, static_cast<UINT>(pos), flags, item, text);
    };
    auto lookup = [](int16_t key, TESKTEXT& row) {
        TESKTEXT_KEY k{};
        std::memcpy(k.szTaskName, "FRONTDES", 8);
        k.iTextType = TeskTextMenu;
        k.iIndex = static_cast<uint16_t>(Fd().mode);
        k.iSubIndex = static_cast<uint16_t>(key);
        if (DbGetC("TESKTEXT", 0, &k, sizeof k, &row, sizeof row, DbOpGetEqual, 0) != 0) return false;
        row.szText[sizeof row.szText - 1] = 0;
        return true;
    };
    std::vector<FrontdeskMenuTextRow>& rows = FrontdeskMenuTexts(Fd().mode);
    for (size_t i = 0; i < rows.size(); ++i) {
        const FrontdeskMenuTextRow& r = rows[i];
        if (!r.active) continue;
        TESKTEXT row{};
        const bool found = lookup(r.key, row);
        if (r.topLevel) {
            if (found) rename(menu, r.barPos, row.szText);
            continue;
        }
        HMENU pop = GetSubMenu(menu, r.barPos);
        if (!pop) continue;
        if (found) rename(pop, r.itemPos, row.szText);
        HMENU sub = GetSubMenu(pop, r.itemPos);
        if (!sub || !r.children) continue;
        for (size_t c = 0; c < r.children && i + 1 < rows.size(); ++c) {
            const FrontdeskMenuTextRow& child = rows[++i];
            TESKTEXT childRow{};
            if (child.active && lookup(child.key, childRow)) rename(sub, child.subPos, childRow.szText);
        }
    }
    DrawMenuBar(mainWindow);
    if (open == 0) DbCloseC("TESKTEXT");
}

void FrontdeskGreyMenu(HWND mainWindow) {
    HMENU menu = GetMenu(mainWindow);
    if (menu) {
        for (const FrontdeskCommandRow& r : FrontdeskCommandTable(Fd().mode)) {
            if (r.command == -1) break;
            EnableCommand(menu, r.command, false);
        }
        EnableCommand(menu, IDM_SCREENSAVER, false);
    }
    for (HWND b : Fd().buttons)
        if (b) ShowWindow(b, SW_HIDE);
}

void FrontdeskEnableMenu(HWND mainWindow) {
    HMENU menu = GetMenu(mainWindow);
    if (!menu) return;
    std::string saver = ReadProfile("ScreenSave", "Aktiv", "", 18);
    for (char& c : saver) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (saver == "ALL") EnableCommand(menu, IDM_SCREENSAVER, true);
    const std::vector<FrontdeskCommandRow>& table = FrontdeskCommandTable(Fd().mode);
    if (Fd().mode == 0) {
        EnableBar(menu, 0, Allowed(2));
        EnableBar(menu, 1, AnyAllowed({0, 6, 72, 7}));
        EnableBar(menu, 2, AnyAllowed({60, 34, 75, 3, 70, 64, 65, 67, 86, 87}));
        EnableBar(menu, 3, AnyAllowed({31, 33, 61, 62, 69, 30, 63, 71, 74}));
        EnableBar(menu, 4, AnyAllowed({77, 78, 79}));
        EnableBar(menu, 5, true);
        EnableBar(menu, 6, true);
        // Inside Configuration (positions after pruning): Advanced 2, Setup Plant overview 5, Alarm Schedule 6.
        EnablePopupAt(menu, 2, 2, Allowed(34));
        EnablePopupAt(menu, 2, 5, Allowed(75));
        EnablePopupAt(menu, 2, 6, AnyAllowed({3, 70}));
        for (const FrontdeskCommandRow& r : table) {
            if (r.command == -1) break;
            if (Allowed(r.right)) EnableCommand(menu, r.command, true);
        }
        if (Fd().buttons[1]) ShowWindow(Fd().buttons[1], SW_SHOW);
    } else {
        EnableBar(menu, 3, AnyAllowed({74, 71}));
        EnableBar(menu, 4, true);
        EnableBar(menu, 5, true);
        if (Allowed(2)) EnableBar(menu, 0, true);
        size_t i = 0;
        for (; i < table.size() && i < 10 && table[i].command != -1; ++i)
            if (Allowed(table[i].right)) EnableCommand(menu, table[i].command, true);
        EnableBar(menu, 1, AnyAllowed({0, 6, 72}));
        bool setup = false;
        for (; i < table.size() && table[i].command != -1; ++i) {
            if (!Allowed(table[i].right)) continue;
            EnableCommand(menu, table[i].command, true);
            if (table[i].command != IDM_EXIT) setup = true;
        }
        EnableBar(menu, 2, setup);
    }
    if (HWND logoff = Fd().buttons[0]) {
        ShowWindow(logoff, SW_SHOW);
        SetFocus(logoff);
    }
}

int FrontdeskCommandEvent(int command) {
    if (const FrontdeskLaunchRow* row = FrontdeskFindLaunchRow(command)) {
        if (command == 9 || command == 51 || command == 110 || command == 111 || command == 112 || command == 303)
            WritePrivateProfileString("ZRCCtrl", "DeviceType", "0", Fd().iniPath.c_str());
        if (command == 318) WritePrivateProfileString("ZRCCtrl", "DeviceType", "1", Fd().iniPath.c_str());
        Fd().launchProgram = ReadProfile("TaskList", row->key, row->program, 99);
        return 14;
    }
    switch (command) {
    case IDM_SCAN:
    case IDM_SCREENSAVER:
    case IDM_VERSIONS:
    case IDM_ABOUT:
    case 200: Fd().launchProgram.clear(); return 14;
    case IDM_EXIT: return 16;
    case IDM_SIGNON: return 1;
    case IDM_LOGOFF: return 3;
    case IDM_PASSWORD: return 2;
    case IDM_STARTMODULE: return 18;
    default: return -1;
    }
}

bool FrontdeskCommandAllowed(int command) {
    if (command == IDM_VERSIONS || command == IDM_ABOUT) return true;
    if (command == IDM_SCREENSAVER) {
        std::string saver = ReadProfile("ScreenSave", "Aktiv", "", 18);
        for (char& c : saver) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return saver == "ALL";
    }
    // Only a command of the mode's table carries a right; the others (the
    // mode-1 log definition, its restore, the picture import and export)
    // stay enabled on the menu and run for every signed-on user.
    const FrontdeskCommandRow* row = FrontdeskFindCommandRow(Fd().mode, command);
    return !row || row->right == -1 || Allowed(row->right);
}

int FrontdeskCommandArgs(HWND mainWindow, int, WPARAM wParam, int next) {
    const int command = LOWORD(wParam);
    // The menu greys what the user may not run, but a command can also be
    // posted by another window of the session.
    if (!FrontdeskCommandAllowed(command)) return next;
    FrontdeskTranslateMenu(mainWindow);
    Fd().launchArgs[0].clear();
    Fd().launchArgs[1].clear();
    switch (command) {
    case IDM_SCREENSAVER: FrontdeskSaverStartNow(); return next;
    case IDM_VERSIONS: FrontdeskRunRunningPrograms(mainWindow); return next;
    case IDM_ABOUT: FrontdeskRunAbout(mainWindow); return next;
    case IDM_SCAN:
        Fd().launchProgram.clear();
        Fd().launchArgs[0] = "TASKRUN";
        Fd().launchArgs[1] = "1";
        break;
    default:
        if (const FrontdeskLaunchRow* row = FrontdeskFindLaunchRow(command)) {
            const char* a = row->args[Fd().mode == 1 ? 1 : 0];
            Fd().launchArgs[0] = a ? a : Fd().modeWord;
            if (command == 305) Fd().launchArgs[1] = Fd().modeWord;
        }
        break;
    }
    if (FrontdeskRunningProgramCheck(command)) return next;
    FrontdeskLaunch(mainWindow, Fd().launchProgram.c_str(), 1);
    return next;
}

bool FrontdeskRunningProgramCheck(int command) {
    bool running = false;
    const short rc = ApplWalk::Run([&](const ZRTAPPL& row) {
        if (row.iApplType != 0) return true;
        char task[sizeof row.szApplNavn + 1] = {};
        std::memcpy(task, row.szApplNavn, sizeof row.szApplNavn);
        if (!FrontdeskKnownTask(task)) {
            ShowPlaceholderMessage(TXT_UNKNOWN_TASK, 1, task);
            return true;
        }
        HWND w = FrontdeskRowWindow(row.hWnd);
        char title[81] = {};
        if (IsWindow(w)) GetWindowText(w, title, sizeof title);
        if (title[0]) {
            std::string target;
            if (command == IDM_PASSWORD) {
                target = LoadText(TXT_CHANGE_PASSWORD);
            } else if (const FrontdeskCommandRow* r = FrontdeskFindCommandRow(Fd().mode, command)) {
                target = LoadText(r->titleText);
            }
            const std::string active = LoadText(TXT_IS_ACTIVE);
            ShowPlaceholderMessage(TXT_TERMINATE_FIRST, 3, title, active.c_str(), target.c_str());
            BringWindowToTop(FrontdeskLastActivePopup(w));
        }
        running = true;
        return false;
    });
    if (rc != 0 && rc != DbStatusNoFurtherRow) FrontdeskDatabaseError(rc, "ZRTAPPL", "FRONTDESK005S");
    FrontdeskDeleteStaleRows();
    return running;
}

bool FrontdeskProgramRowExists() {
    bool found = false;
    ApplWalk::Run([&](const ZRTAPPL& row) {
        found = row.iApplType == 0;
        return !found;
    });
    return found;
}

void FrontdeskDeleteStaleRows() {
    std::vector<std::string> stale;
    ApplWalk::Run([&](const ZRTAPPL& row) {
        if (!IsWindow(FrontdeskRowWindow(row.hWnd))) stale.emplace_back(row.szApplNavn, strnlen(row.szApplNavn, 9));
        return true;
    });
    for (const std::string& task : stale) {
        char key[9] = {};
        std::strncpy(key, task.c_str(), 8);
        ZRTAPPL row{};
        if (DbGetC("ZRTAPPL", 1, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == 0) DbDeleteC("ZRTAPPL", 1);
    }
}

std::string FrontdeskCommandLine(const char* program, int withDirectory) {
    std::string line;
    if (withDirectory) {
        const std::string dir = ReadProfile("Install", "DefaultDir", "", 239);
        line = dir;
        if (!dir.empty()) line += "\\";
    }
    line += program ? program : "";
    line += Fd().launchArgs[0];
    line += Fd().launchArgs[1];
    return line;
}

void FrontdeskReportStartFailure(UINT rc) {
    std::string reason;
    switch (rc) {
    case 0: reason = LoadText(TXT_OUT_OF_MEMORY); break;
    case 2: reason = LoadText(TXT_FILE_NOT_FOUND); break;
    case 8: reason = LoadText(TXT_INSUFFICIENT_MEMORY); break;
    default: reason = std::to_string(rc); break;
    }
    ShowPlaceholderMessage(TXT_CANNOT_START, 1, reason.c_str());
}

void FrontdeskLaunch(HWND owner, const char* program, int withDirectory) {
    (void)owner;
    if (program && program[0]) {
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        const std::string line = FrontdeskCommandLine(program, withDirectory);
        if (line.find("ZRCB") != std::string::npos)
            WritePrivateProfileString("ZRCCtrl", "DeviceType", line.find("ZRSC") != std::string::npos ? "1" : "0",
                                      Fd().iniPath.c_str());
        const UINT rc = WinExec(line.c_str(), SW_SHOWNORMAL);
        SetCursor(old);
        if (rc < 32) FrontdeskReportStartFailure(rc);
        return;
    }
    if (Fd().launchArgs[0] == "TASKRUN") {
        if (HWND taskrun = FindWindow("TASKRUN", nullptr))
            PostMessage(taskrun, WM_COMMAND, static_cast<WPARAM>(std::atoi(Fd().launchArgs[1].c_str())), 0);
    }
}
