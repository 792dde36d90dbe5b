// The main menu's resources: the two menus and their accelerators, the
// dialogs and the default texts (the text table's fallback).
#include "Frontdesk.h"

namespace {

// The suite's logo: a blue plate with a white "Z" and a cyan frame on the
// grey that the decoration leaves transparent (a 24-bit bitmap, rows from
// the bottom up).
std::vector<unsigned char> LogoBitmap() {
    constexpr int w = 100, h = 50, stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> bmp(54 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, static_cast<uint32_t>(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t r = 0x80, g = 0x80, b = 0x80;  // transparent grey
            const bool plate = x >= 4 && x < w - 4 && y >= 4 && y < h - 4;
            const bool frame = plate && (x < 7 || x >= w - 7 || y < 7 || y >= h - 7);
            const int top = h - 1 - y;  // from the top
            const bool bar = (top >= 12 && top < 17) || (top >= 33 && top < 38);
            const int diagonal = 62 - (top - 12) * 24 / 25;  // from the top bar's right end down to the left
            const bool zee = x >= 30 && x < 70 && top >= 12 && top < 38 && (bar || (x >= diagonal - 4 && x < diagonal + 3));
            if (frame) r = 0x00, g = 0xC0, b = 0xFF;
            else if (zee) r = g = b = 0xFF;
            else if (plate) r = 0x10, g = 0x30, b = 0xA0;
            unsigned char* px = &bmp[54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
            px[0] = b;
            px[1] = g;
            px[2] = r;
        }
    return bmp;
}

const bool kLogoRegistered = zrm::register_bitmap_resource(nullptr, IDB_ZRMLOGO, LogoBitmap());

using Item = zrm::MenuItemTemplate;

Item Sep() { return Item("", 0, MF_SEPARATOR); }
Item Pop(const char* text, std::vector<Item> items) { return Item(text, 0, MF_POPUP, std::move(items)); }

std::vector<Item> MenuMode0() {
    return {
        Item("&Plant overview...", 331),
        Pop("&Plant overview", {Item("&Graphic Plant overview...", 10), Item("&Plant Lists...", 9)}),
        Pop("H&istory", {Item("&Alarms on ZRM...", 8), Sep(), Item("&Curves...", 6), Item("&Export logs...", 128),
                         Item("&View exported logs...", 306),
                         Pop("&Print logs", {Item("Print log &data...", 7), Item("Print &graph survey...", 308)})}),
        Pop("&Configuration",
            {Item("&Import Description file...", 106), Item("&Upload...", 102),
             Pop("Advanced &Configuration",
                 {Item("Edit &Custom file...", 104), Item("&Delete Descriptionfile...", 105),
                  Item("&Export Description file...", 107), Item("&Print Description file...", 108),
                  Item("Con&vert file (des/zrc)...", 131), Sep(), Item("C&heck System Address...", 56)}),
             Sep(), Item("&Automatic Log Export...", 316), Item("Setup &Plant overview...", 330),
             Pop("Setu&p Plant overview",
                 {Item("Graphic &Plant Overview...", 312), Item("Graphic Plant &Import...", 313),
                  Item("Graphic Plant &Export...", 314), Item("&Object Editor...", 315), Sep(),
                  Item("&Plant Lists...", 303)}),
             Pop("ZRM &Alarm Schedule", {Item("&Weekly...", 121), Item("&Holiday...", 122), Sep(),
                                         Item("Hol&iday Period...", 4), Item("&Delay settings...", 160)}),
             Sep(), Item("ZRM &Setup...", 123), Item("ZRM S&chedule...", 317), Sep(), Item("Sc&an...", 132), Sep(),
             Item("Aut&horization...", 305)}),
        Pop("&ZRA", {Item("Con&trollers...", 51), Item("&Copy Settings...", 110), Item("&Print Settings...", 111),
                     Item("Pr&ogramming", 112), Sep(), Item("Logs Setup...", 127), Item("Restore Logs Setup...", 133),
                     Sep(), Item("&Setup...", 113), Item("&Control function...", 309),
                     Item("&Restore Control function...", 310), Sep(), Item("Alarm List...", 54),
                     Item("&Reset Alarms...", 55)}),
        Pop("ZR-&SC", {Item("&Controllers...", 318), Sep(), Item("Control &Functions...", 319), Sep(),
                       Item("&Alarm List...", 322)}),
        Pop("Acc&ess", {Item("Change ZRM Pass&word...", 153), Item("Change A&utoStart...", 154), Sep(),
                        Item("ZRM &Event Log...", 61), Sep(), Item("&Screen Saver        F4", 159), Sep(),
                        Item("E&xit", 126)}),
        Pop("&Help", {Item("&Versions...", 201), Item("About &ZRM...", 202)}),
    };
}

std::vector<Item> MenuMode1() {
    return {
        Item("&Plant overview...", 331),
        Pop("&Plant overview", {Item("&Graphic Plant overview...", 10), Item("&Plant Lists...", 9)}),
        Pop("&History", {Item("&Alarms...", 8), Item("&Logs...", 6), Item("&Export logs...", 128),
                         Item("&View exported logs...", 306), Item("Print &graph survey...", 308)}),
        Pop("&Setup",
            {Item("&Import Description file...", 106), Item("&Upload...", 102),
             Pop("&Advanced configuration",
                 {Item("Edit &Custom file...", 104), Item("&Delete Descriptionfile...", 105),
                  Item("&Export Description file...", 107), Item("&Print Description file...", 108),
                  Item("Con&vert file (des/zrc)...", 131), Sep(), Item("ZRA Real &Time Clock...", 53),
                  Item("&Control function...", 309)}),
             Sep(), Item("&Automatic Log Export...", 316), Item("Setup &Plant overview...", 330),
             Pop("Setup &Plant overview", {Item("Graphic &Plant Overview...", 312), Item("Graphic Plant &Import...", 313),
                                          Item("Graphic Plant &Export...", 314), Sep(), Item("&Plant Lists...", 303)}),
             Item("ZRM &Alarm Schedule", 121), Sep(), Item("ZRM &Setup...", 123), Item("ZRM S&chedule...", 317), Sep(),
             Item("Scan...", 132), Sep(), Item("Aut&horization...", 305)}),
        Pop("&ZRA", {Item("Define L&ogs...", 181), Item("&Restore ZRA  Logs...", 182)}),
        Pop("&Access Control", {Item("Change pass&word...", 153), Sep(), Item("&Events...", 61), Sep(),
                                Item("&Screen saver         F4", 159), Sep(), Item("E&xit", 126)}),
        Pop("&Help", {Item("&Versions...", 201), Item("&About...", 202)}),
    };
}

constexpr BYTE V = FVIRTKEY, VS = FVIRTKEY | FSHIFT, VC = FVIRTKEY | FCONTROL;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.menus.push_back(zrm::MenuTemplate(1, MenuMode0(), "FRONTDESK"));
    r.menus.push_back(zrm::MenuTemplate(2, MenuMode1(), "FRONTDESK1"));
    r.accelerators.push_back(zrm::AcceleratorTemplate(
        1,
        {{VC, 'C', 102}, {VC, 'X', 126}, {V, VK_F3, 152}, {VS, VK_F2, 8}, {VS, VK_F1, 9}, {VS, VK_F3, 6},
         {VS, VK_F5, 51}, {VS, VK_F6, 54}, {V, VK_F1, 201}, {V, VK_F5, 135}, {V, VK_F6, 136}, {V, VK_F4, 159}},
        "FRONTDESK"));
    r.accelerators.push_back(zrm::AcceleratorTemplate(
        2, {{VC, 'X', 126}, {VS, VK_F2, 8}, {VS, VK_F1, 9}, {VS, VK_F3, 6}, {V, VK_F1, 201}, {V, VK_F3, 152}, {V, VK_F4, 159}},
        "FRONTDESK1"));

    // The splash: the suite's pictures while the menu starts.
    r.dialogs.push_back({IDD_SPLASH, "", DS_MODALFRAME | WS_POPUP | WS_BORDER, 0, 0, 0, 200, 80, {
        {-1, "STATIC", "ZRM", SS_CENTER, 0, 10, 20, 180, 12},
        {-1, "STATIC", "Refrigeration plant supervision", SS_CENTER, 0, 10, 40, 180, 10},
    }});
    r.dialogs.push_back({IDD_AUTOSTART, "", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 50, {
        {301, "STATIC", "ZRM loading...", SS_LEFT, 0, 10, 8, 200, 10},
        {100, "EDIT", "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 10, 24, 200, 14},
    }});

    r.dialogs.push_back({IDD_SIGNON, "", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 180, 90, {
        {7, "STATIC", "Initials", SS_LEFT, 0, 10, 10, 60, 10},
        {4, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 75, 8, 90, 14},
        {3, "STATIC", "Password", SS_LEFT, 0, 10, 30, 60, 10},
        {5, "EDIT", "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, 75, 28, 90, 14},
        {6, "BUTTON", "Autostart", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 50, 120, 12},
        {1, "BUTTON", "Logon", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 65, 68, 50, 16},
    }});
    r.dialogs.push_back({IDD_PASSWORD, "Change password", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 190, 100, {
        {4, "STATIC", "Old password", SS_LEFT, 0, 10, 10, 80, 10},
        {5, "EDIT", "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, 95, 8, 80, 14},
        {6, "STATIC", "New password", SS_LEFT, 0, 10, 30, 80, 10},
        {3, "EDIT", "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, 95, 28, 80, 14},
        {9, "STATIC", "Retype password", SS_LEFT, 0, 10, 50, 80, 10},
        {7, "EDIT", "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, 95, 48, 80, 14},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 75, 50, 16},
        {2, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 75, 50, 16},
    }});
    r.dialogs.push_back({IDD_GOODBYE, "Logoff from ZRM", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 180, 90, {
        {100, "STATIC", "Goodbye, see you later", SS_CENTER, 0, 10, 8, 160, 10},
        {101, "STATIC", "", SS_CENTER, 0, 10, 22, 160, 10},
        {1, "BUTTON", "", BS_OWNERDRAW, 0, 40, 40, 40, 40},
        {2, "BUTTON", "", BS_OWNERDRAW, 0, 100, 40, 40, 40},
    }});
    r.dialogs.push_back({IDD_STARTMODULE, "Choose automatic start module", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0,
                         0, 200, 160, {
        {101, "STATIC", "Start module", SS_LEFT, 0, 10, 8, 180, 10},
        {3, "EDIT", "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 10, 20, 180, 14},
        {7, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 38, 180, 90},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 135, 50, 16},
        {2, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 110, 135, 50, 16},
    }});

    r.dialogs.push_back({IDD_ABOUT, "About ZRM", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 120, {
        {51, "STATIC", "", SS_LEFT, 0, 10, 8, 200, 10},
        {52, "STATIC", "", SS_LEFT, 0, 10, 20, 200, 10},
        {53, "STATIC", "", SS_LEFT, 0, 10, 32, 200, 10},
        {54, "STATIC", "", SS_LEFT, 0, 10, 44, 200, 10},
        {55, "STATIC", "", SS_LEFT, 0, 10, 56, 200, 10},
        {56, "STATIC", "", SS_LEFT, 0, 10, 68, 200, 10},
        {57, "STATIC", "", SS_LEFT, 0, 10, 80, 200, 10},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 85, 98, 50, 16},
    }});
    r.dialogs.push_back({IDD_RUNNING, "ZRM versions", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 260, 140, {
        {101, "STATIC", "Running programs", SS_LEFT, 0, 10, 6, 240, 10},
        {100, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 18, 240, 96},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 105, 118, 50, 16},
    }});

    r.dialogs.push_back({IDD_SAVER_SETTINGS, "Screen Saver", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 110, {
        {-1, "STATIC", "Wait (minutes)", SS_LEFT, 0, 10, 10, 80, 10},
        {201, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 95, 8, 60, 80},
        {102, "BUTTON", "Use Screen Saver at Logoff", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 28, 180, 12},
        {103, "BUTTON", "Always use Screen Saver", BS_AUTORADIOBUTTON, 0, 10, 42, 180, 12},
        {11, "BUTTON", "Password Protected", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 10, 58, 180, 12},
        {12, "BUTTON", "Ignore under Plant Overview", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 72, 180, 12},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 75, 90, 50, 16},
    }});
    r.dialogs.push_back({IDD_SAVER_PASSWORD, "Screen Saver", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 170, 70, {
        {100, "STATIC", "Enter password", SS_LEFT, 0, 10, 10, 150, 10},
        {3, "EDIT", "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, 10, 24, 150, 14},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 25, 46, 50, 16},
        {2, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 95, 46, 50, 16},
    }});
    r.dialogs.push_back({IDD_SYSTEMINFO, "System Information", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 280, 230, {
        {104, "STATIC", "Menu LOGO", SS_LEFT, 0, 10, 8, 100, 10},
        {100, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 20, 200, 14},
        {101, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 36, 200, 14},
        {102, "STATIC", "", SS_LEFT, 0, 10, 53, 200, 10},
        {103, "BUTTON", "LOGO color ->", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 66, 70, 14},
        {115, "ColorField", "", WS_BORDER, 0, 90, 66, 40, 14},
        {107, "STATIC", "System information", SS_LEFT, 0, 10, 86, 200, 10},
        {50, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 98, 260, 13},
        {51, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 112, 260, 13},
        {52, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 126, 260, 13},
        {53, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 140, 260, 13},
        {54, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 154, 260, 13},
        {55, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 168, 260, 13},
        {56, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 182, 260, 13},
        {109, "STATIC", "", SS_LEFT, 0, 10, 198, 200, 10},
        {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 215, 208, 55, 16},
    }});

    r.strings = {
        {1, "ZRM Menu"},
        {4, "Database error # in # database. Module #."},
        {5, "version"},
        {7, "Logoff,  F3"},
        {8, "Plant Archive, F5"},
        {9, "Disconnect,  F6"},
        {10, "Unknown password !"},
        {11, "Unknown initials !"},
        {12, "User logged on:"},
        {13, "All active programs must be terminated before logoff / system close down."},
        {15, "System close down done by:"},
        {16, "User logged off:"},
        {17, "----    ZRM started    ----"},
        {18, "Password must be minimum 3 characters !"},
        {19, "Blanks not allowed in password !"},
        {20, "Password has been altered !"},
        {21, "# not known by the menu system!"},
        {22, "is active."},
        {23, "# # Terminate program before start of #."},
        {26, "Could not start the selected program. Rc = #."},
        {27, "There is no authorization for #, which is selected for autostart"},
        {28, "OUT OF MEMORY"},
        {29, "FILE NOT FOUND"},
        {30, "There is no PRINTER installed"},
        {31, "Program Manager not found"},
        {32, "ZRM startup"},
        {33, "New password and retype password must be equal!"},
        {34, "INSUFFICIENT MEMORY"},
        {50, "Do You want to exit ZRM?"},
        {103, "Holiday period"},
        {104, "Change password"},
        {106, "Log Curves"},
        {107, "Print Logs"},
        {121, "Alarm schedule"},
        {130, "ZRC Controllers"},
        {131, "ZRA Control function"},
        {132, "Restore Control function"},
        {133, "Reset alarms"},
        {134, "Check system address"},
        {135, "ZRM Event Log"},
        {136, "ZRA Gateway Real Time Clock"},
        {137, "ZRA Gateway Alarm list"},
        {160, "Configuration - Upload"},
        {161, "ZRC Copy settings"},
        {162, "ZRC Print settings"},
        {163, "ZRC Programming"},
        {164, "Alarm schedule - Weekly"},
        {165, "Alarm schedule - Holiday"},
        {166, "ZRM setup"},
        {167, "Control"},
        {168, "Exit"},
        {170, "Exit ZRM"},
        {175, "Edit Custom text"},
        {176, "Delete Custom file"},
        {177, "Import Custom file"},
        {178, "Export Custom file"},
        {181, "Print Custom file"},
        {182, "Define Logs"},
        {183, "Export Logs"},
        {184, "ZRA Gateway Setup"},
        {185, "Restore ZRA Log"},
        {186, "ZRA Gateway Scan"},
        {187, "Convert file (des/zrc)"},
        {188, "View exported logs"},
        {189, "Alarm sch. - Delay settings"},
        {211, "Connected to network:"},
        {223, "ZR-SC Controllers"},
        {226, "ZR-SC Control Functions"},
        {228, "ZR-SC Alarm List"},
        {231, "The ZRM menu is already running."},
        {232, "WARNING"},
        {233, "The message queue could not be set."},
        {234, "FATAL ERROR"},
        {235, "Window Not Created"},
        {236, "Timer Not Created"},
        {237, "The setup program # is not installed."},
        {238, "The database server # does not answer."},
        {240, "Timer not set in POLL"},
        {241, "Could not get record"},
        {242, "Sign-on refused for:"},
        {249, "Graphic Plant Overview"},
        {250, "Plant list"},
        {251, "Alarms on ZRM"},
        {252, "Logs"},
        {253, "Events"},
        {254, "Setup Plant overview"},
        {256, "Authorization"},
        {257, "Print graph survey"},
        {258, "Setup Graphic Plant Overview"},
        {259, "Graphic Plant Import"},
        {260, "Graphic Plant Export"},
        {261, "Object Editor"},
        {262, "Automatic Log Export"},
        {1000, "Screen Saver"},
    };
    r.icons = {1, 2};
    r.cursors = {IDCUR_TESK};
    r.version.file = {4, 0, 0, 1};
    r.version.strings = {{"FileVersion", "4.0.0.1"}, {"ProductName", "ZRM"}, {"FileDescription", "ZRM Menu"}};
    r.file_name = "FRONTDESK.EXE";
    return r;
}());

}  // namespace
