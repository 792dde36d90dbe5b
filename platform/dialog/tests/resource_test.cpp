// Resource tables, menus and accelerator tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zrplatform/resource.h"

namespace {

// Checks resource lookups through the Win32-style calls against tables built in code. A fixture
// registers the program's table under the null instance and a small library table under a made-up
// handle, and its tests ask under these, an unknown handle or a real module handle to pin down
// which table answers. The loaded menus, icons and accelerator tables are then read back through
// the ordinary calls. Menu editing is tested without the fixture, on menus built by hand, where
// the order of the steps matters because later checks rely on the edits before them.
HINSTANCE lib_instance() { return reinterpret_cast<HINSTANCE>(0x5000); }

// Lengths, ids and texts expected in the tests below come from these entries, so a change here has
// to be carried over to them.
zrm::Resources program_table() {
    zrm::Resources r;
    // The escape ends at the 't', which is no hex digit, so the name is six bytes long with a
    // single byte for the accented letter.
    r.strings = {{101, "Connection lost"}, {102, "Ga\xe9tan"}};
    r.dialogs.push_back({1110, "Login", 0, 0, 0, 0, 186, 95, {{1, "BUTTON", "OK", 0, 0, 30, 70, 50, 14}}});
    r.dialogs.back().name = "LOGIN";
    // "&File" is a pop-up of three items with a separator in the middle, while "&Help" is a plain
    // command on the bar itself.
    r.menus.push_back({300,
                       {{"&File", 0, 0, {{"&Open", 10}, {"", 0, MF_SEPARATOR}, {"E&xit", 11, MF_GRAYED}}},
                        {"&Help", 20}}});
    // With FVIRTKEY the key is a virtual key code; without it, as for 'x', it is a character and
    // its case counts.
    r.accelerators.push_back({130, {{FVIRTKEY | FCONTROL, 'S', 40}, {FVIRTKEY, 0x72 /* F3 */, 41}, {0, 'x', 42}}});
    r.icons = {105, 106};
    r.icon_names = {"TASKRUN1"};
    r.cursors = {7};
    // Four 16-bit parts, which the version test reads back packed in pairs: 3 and 2 as 0x00030002,
    // 0 and 7 as 0x00000007.
    r.version.file = {3, 2, 0, 7};
    r.version.strings = {{"FileVersion", "3.2.0.7"}, {"ProductName", "Supervision"}};
    r.file_name = "ZRCB.EXE";
    return r;
}

// gtest builds the fixture anew for each test, so both tables are registered before a test body
// runs and their registrations are destroyed after it. Inside the class the plain name means the
// fixture, which is why the table type is written with its namespace.
class Resources : public ::testing::Test {
protected:
    zrm::ResourceRegistration own{nullptr, program_table()};
    // String 101 exists in both tables with different texts, so the length and text returned show
    // which table was used.
    zrm::ResourceRegistration lib{lib_instance(), [] {
                                      zrm::Resources r;
                                      r.strings = {{101, "library text"}};
                                      return r;
                                  }()};
};

TEST_F(Resources, StringsTruncateAndFallBackToTheProgramTable) {
    char buf[64];
    // The result counts characters without the terminator: "Connection lost" has 15.
    EXPECT_EQ(LoadString(nullptr, 101, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "Connection lost");
    EXPECT_EQ(LoadString(reinterpret_cast<HINSTANCE>(0x1234), 102, buf, sizeof buf), 6);  // an unknown handle
    EXPECT_STREQ(buf, "Ga\xe9tan");
    EXPECT_EQ(LoadString(lib_instance(), 101, buf, sizeof buf), 12);
    // The size includes the terminator, so a buffer of 5 takes 4 characters and the text is cut to
    // "Conn".
    EXPECT_EQ(LoadString(nullptr, 101, buf, 5), 4);
    EXPECT_STREQ(buf, "Conn");
    // A missing id must empty the buffer as well; it still holds "Conn" from the call before.
    EXPECT_EQ(LoadString(nullptr, 999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // With no room even for a terminator the result is 0, although the string exists.
    EXPECT_EQ(LoadString(nullptr, 101, buf, 0), 0);
}

TEST_F(Resources, ModuleHandlesAreTheProgramsAndTheLibrariesAsTheTablesUseThem) {
    HMODULE program = GetModuleHandle(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, zrm::this_module());
    EXPECT_EQ(program, GetModuleHandle("platform_resource_test.exe"));  // the program by its own name
    // The platform library under its Windows-style name, its file name or in another case.
    HMODULE platform = GetModuleHandle("ZRPLATFORM.DLL");
    ASSERT_NE(platform, nullptr);
    EXPECT_NE(platform, program);
    // The address of a function inside the platform library has to lead to the same handle as the
    // library's name does.
    EXPECT_EQ(platform, zrm::module_of(reinterpret_cast<const void*>(&GetModuleHandleA)));
    EXPECT_EQ(platform, GetModuleHandle("libzrplatform.so"));
    EXPECT_EQ(platform, GetModuleHandle("zrPlatform"));
    // Cleared first, so the error code checked below must come from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(GetModuleHandle("PICBANK32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // The program's table answers for its own handle; a library's table for the library's.
    zrm::ResourceRegistration in_library{platform, [] {
                                             zrm::Resources r;
                                             r.strings = {{101, "from the platform"}};
                                             return r;
                                         }()};
    char buf[64];
    // The program's table was registered under a null instance, yet it must also answer for the
    // program's real module handle.
    EXPECT_EQ(LoadString(program, 101, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "Connection lost");
    EXPECT_GT(LoadString(GetModuleHandle("zrplatform.dll"), 101, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "from the platform");
}

TEST_F(Resources, DialogTemplatesByIdNumberTextAndName) {
    zrm::DialogTemplate t;
    ASSERT_TRUE(zrm::find_dialog_template(nullptr, MAKEINTRESOURCE(1110), t));
    EXPECT_EQ(t.caption, "Login");
    ASSERT_EQ(t.items.size(), 1u);
    // "#1110" is the text form of the number 1110 and finds the same template as MAKEINTRESOURCE.
    EXPECT_TRUE(zrm::find_dialog_template(nullptr, "#1110", t));
    EXPECT_TRUE(zrm::find_dialog_template(nullptr, "login", t));
    EXPECT_FALSE(zrm::find_dialog_template(nullptr, MAKEINTRESOURCE(1111), t));
    // A module with a table of its own answers from that table alone.
    EXPECT_FALSE(zrm::find_dialog_template(lib_instance(), MAKEINTRESOURCE(1110), t));
}

TEST_F(Resources, IconsAndCursorsAreStableHandlesOfTheirIds) {
    HICON a = LoadIcon(nullptr, MAKEINTRESOURCE(105));
    ASSERT_NE(a, nullptr);
    // Loading an icon twice gives the same handle, so callers may compare handles.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(105)), a);
    EXPECT_EQ(zrm::icon_resource_id(a), 105);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(107)), nullptr);
    // The program's table does not list this stock icon; it is found by its system id all the
    // same.
    HICON stock = LoadIcon(nullptr, IDI_EXCLAMATION);
    EXPECT_EQ(zrm::icon_resource_id(stock), 32515);
    // Icons named by a text, found without regard to case.
    HICON named = LoadIcon(nullptr, "taskrun1");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, "TASKRUN1"), named);
    EXPECT_EQ(zrm::icon_resource_name(named), "TASKRUN1");
    // An icon known by number has an empty name, which tells the two kinds apart.
    EXPECT_EQ(zrm::icon_resource_name(a), "");
    EXPECT_EQ(LoadIcon(nullptr, "TASKRUN2"), nullptr);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(wait, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_NE(LoadCursor(nullptr, MAKEINTRESOURCE(7)), nullptr);
    // SetCursor returns the cursor it replaces, so putting the old one back must return the wait
    // cursor.
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(SetCursor(before), wait);
    EXPECT_EQ(GetCursor(), before);
}

TEST_F(Resources, VersionInformationOfTheProgramFile) {
    // Starts at 1 so that the check for 0 below proves the call writes it.
    DWORD h = 1;
    DWORD size = GetFileVersionInfoSize("C:\\ZRM\\PROGRAM\\zrcb.exe", &h);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(h, 0u);
    std::vector<char> block(size);
    // A buffer one byte too small is refused rather than filled in part.
    EXPECT_FALSE(GetFileVersionInfo("ZRCB", 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfo("ZRCB", 0, size, block.data()));
    void* p;
    UINT len;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &p, &len));
    EXPECT_STREQ(static_cast<char*>(p), "3.2.0.7");
    // The length includes the terminator: seven characters and one more make 8.
    EXPECT_EQ(len, 8u);
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\productname", &p, &len));
    EXPECT_STREQ(static_cast<char*>(p), "Supervision");
    // The table's strings are offered under 040904B0, so asking for another language block fails.
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\04070000\\FileVersion", &p, &len));
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\Comments", &p, &len));
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", &p, &len));
    auto* fi = static_cast<VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fi->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fi->dwFileVersionMS, 0x00030002u);
    EXPECT_EQ(fi->dwFileVersionLS, 0x00000007u);
    // The table sets just the file version; the product version is expected to repeat it.
    EXPECT_EQ(fi->dwProductVersionMS, 0x00030002u);
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &len));
    // Language first, then code page: the two words that spell the 040904B0 block name used above.
    EXPECT_EQ(static_cast<WORD*>(p)[0], 0x0409);
    EXPECT_EQ(static_cast<WORD*>(p)[1], 0x04B0);
    EXPECT_EQ(GetFileVersionInfoSize("OTHER.EXE", nullptr), 0u);
    char junk[64] = {};
    EXPECT_FALSE(VerQueryValue(junk, "\\", &p, &len));
}

TEST_F(Resources, LoadedMenuHasTheTemplateShape) {
    HMENU m = LoadMenu(nullptr, MAKEINTRESOURCE(300));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemCount(m), 2);
    // A pop-up has no command id, which is reported as -1.
    EXPECT_EQ(GetMenuItemID(m, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(m, 1), 20u);
    HMENU file = GetSubMenu(m, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);  // separator
    EXPECT_EQ(GetMenuState(m, 11, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);  // found inside the pop-up
    // For a pop-up the state carries its item count in the high byte, here 3, and the flags in the
    // low one.
    EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), (3u << 8) | MF_POPUP);
    char buf[32];
    EXPECT_EQ(GetMenuString(m, 10, buf, sizeof buf, MF_BYCOMMAND), 5);
    EXPECT_STREQ(buf, "&Open");
    // Without a buffer the call returns the length of the text, 5 for "&File".
    EXPECT_EQ(GetMenuString(m, 0, nullptr, 0, MF_BYPOSITION), 5);
    // Destroying the bar takes its pop-up along, so both handles must be dead afterwards.
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(m));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(301)), nullptr);
}

TEST(Menus, EditingByCommandAndByPosition) {
    HMENU bar = CreateMenu();
    HMENU pop = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(pop, MF_STRING, 1, "One"));
    ASSERT_TRUE(AppendMenu(pop, MF_STRING, 3, "Three"));
    ASSERT_TRUE(InsertMenu(pop, 3, MF_BYCOMMAND | MF_STRING, 2, "Two"));  // before "Three"
    // Position -1 appends, so the pop-up now holds 1, 2, 3 and the separator.
    ASSERT_TRUE(InsertMenu(pop, static_cast<UINT>(-1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "&Edit"));
    EXPECT_EQ(GetMenuItemCount(pop), 4);
    EXPECT_EQ(GetMenuItemID(pop, 1), 2u);
    EXPECT_FALSE(InsertMenu(pop, 99, MF_BYCOMMAND, 5, "x"));

    // Enable and check return the previous state, -1 for a missing item.
    EXPECT_EQ(EnableMenuItem(bar, 2, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // Returns the state before the call, here the grey set by the previous line.
    EXPECT_EQ(EnableMenuItem(bar, 2, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(pop, 0, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(bar, 77, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
    EXPECT_EQ(CheckMenuItem(bar, 3, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 3, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // MF_BYCOMMAND is zero, so leaving it out still searches by command.
    EXPECT_EQ(CheckMenuItem(bar, 77, MF_CHECKED), static_cast<DWORD>(-1));
    // Positions 0 to 2 form the group and position 1 gets the mark, which is the item with id 2;
    // the mark elsewhere in the group is cleared.
    ASSERT_TRUE(CheckMenuRadioItem(pop, 0, 2, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(pop, 2, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(pop, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Renaming a pop-up by position, keeping the pop-up.
    ASSERT_TRUE(ModifyMenu(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "&Bearbeiten"));
    EXPECT_EQ(GetSubMenu(bar, 0), pop);
    EXPECT_TRUE(IsMenu(pop));
    char buf[32];
    GetMenuString(bar, 0, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, "&Bearbeiten");
    ASSERT_TRUE(ModifyMenu(pop, 1, MF_BYCOMMAND | MF_STRING, 11, "Uno"));
    EXPECT_EQ(GetMenuItemID(pop, 0), 11u);

    // Remove keeps a pop-up alive, Delete destroys it.
    ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(pop));
    EXPECT_EQ(GetMenuItemCount(bar), 0);
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "&Edit"));
    // Searching by command from the bar reaches into the pop-up, whose count drops from 4 to 3.
    ASSERT_TRUE(DeleteMenu(bar, 3, MF_BYCOMMAND));  // an item inside the pop-up
    EXPECT_EQ(GetMenuItemCount(pop), 3);
    EXPECT_FALSE(DeleteMenu(bar, 3, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(pop));
    EXPECT_FALSE(AppendMenu(pop, MF_STRING, 1, "gone"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    // A destroyed pop-up cannot be attached, and the refused call must leave the bar empty.
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "dangling"));
    EXPECT_EQ(GetMenuItemCount(bar), 0);
    DestroyMenu(bar);
}

TEST_F(Resources, AcceleratorsMatchKeyAndModifiersExactly) {
    HACCEL a = LoadAccelerators(nullptr, MAKEINTRESOURCE(130));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(130)), a);
    // A command of 0 means that no entry matches. Ctrl+Shift+S must miss the Ctrl+S entry, because
    // extra modifiers count as a mismatch.
    struct Case {
        bool virt;
        WORD key;
        BYTE mods;
        WORD cmd;
    } cases[] = {
        {true, 'S', FCONTROL, 40},  {true, 'S', 0, 0},      {true, 'S', FCONTROL | FSHIFT, 0},
        {true, 0x72, 0, 41},        {true, 0x72, FALT, 0},  {false, 'x', 0, 42},
        {false, 'X', 0, 0},         {true, 'X', 0, 0},      {false, 'S', FCONTROL, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(zrm::accelerator_command(a, c.virt, c.key, c.mods), c.cmd) << c.key << " " << int(c.mods);
    ACCEL copy[4];
    // Without a destination the call returns the number of entries, so a caller can size its
    // array.
    EXPECT_EQ(CopyAcceleratorTable(a, nullptr, 0), 3);
    EXPECT_EQ(CopyAcceleratorTable(a, copy, 4), 3);
    EXPECT_EQ(copy[1].cmd, 41);
    ACCEL own[] = {{FVIRTKEY | FSHIFT, 0x74, 7}};
    HACCEL b = CreateAcceleratorTable(own, 1);
    EXPECT_EQ(zrm::accelerator_command(b, true, 0x74, FSHIFT), 7);
    EXPECT_TRUE(DestroyAcceleratorTable(b));
    // The first call ended the handle, so destroying it again has to fail.
    EXPECT_FALSE(DestroyAcceleratorTable(b));
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(131)), nullptr);
}

}  // namespace
