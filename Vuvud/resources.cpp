// The plant-picture program's resources: its dialogs, texts, icon, cursor
// and version.
#include <windows.h>

#include <commctrl.h>

// Called by the helpers so that the table is linked into every program.
void LinkVuvudResources() {}
// Declared at file scope, outside the unnamed namespace below: inside it, the name would stand for
// another function, local to this file, and the call at the end of the table would not link.
void AddPictureResources(zrm::Resources& r);

namespace {
// A strip of buttons that lies inside another window, so it has no caption or frame of its own.
// DS_CONTROL lets Tab move between these buttons and the controls of a parent dialog.
const DWORD kBar = WS_CHILD | DS_CONTROL;
// BS_PUSHBUTTON is 0, so this adds just the tab stop. The button that Enter presses takes
// BS_DEFPUSHBUTTON in its place.
const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// The lambda is called on the spot, by the empty parentheses after its closing brace, and its
// result goes to the constructor. This runs while globals are being initialized, in no fixed order
// against those of other source files, so neither the lambda nor AddPictureResources may count on
// another file's globals being ready.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    // The buttons stand 63 units apart: 55 wide and a gap of 8, at 7, 70, 133 and 196. Cancel is
    // 79 here, not IDCANCEL, while Windows reports Escape and the close box as IDCANCEL (2), so a
    // refusal can arrive under either number. Enter gives 78 through BS_DEFPUSHBUTTON.
    r.dialogs.push_back({147, "Overwrite conflicts", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 260, 90,
                         {
                             {75, "STATIC", "This file/record  :", 0, 0, 7, 7, 80, 10},
                             {49, "EDIT", "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 90, 5, 160, 14},
                             {77, "STATIC", "Is allready on the destination . Do You want to update ?", 0, 0, 7, 28, 246, 10},
                             {78, "BUTTON", "Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 7, 66, 55, 14},
                             {73, "BUTTON", "Yes to All", kButton, 0, 70, 66, 55, 14},
                             {74, "BUTTON", "Skip", kButton, 0, 133, 66, 55, 14},
                             {79, "BUTTON", "Cancel", kButton, 0, 196, 66, 55, 14},
                         }});
    // A BS_RADIOBUTTON does not change its mark when clicked: the dialog's code has to set and
    // clear the marks. The auto style would clear the other radio buttons of the group, and as no
    // item here starts a group with WS_GROUP, picking 93 would also clear 1003. The check boxes do
    // toggle by themselves.
    const DWORD kRadio = BS_RADIOBUTTON | WS_TABSTOP, kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    // A read-only edit instead of a static text: a path longer than the field can be scrolled and
    // copied. It has no tab stop, so Tab passes over it.
    const DWORD kLine = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
    // Save and Cancel are 1 and 2, IDOK and IDCANCEL, so Enter and Escape reach them. The tree
    // ends at 56 + 130 = 186, which leaves the room from 192 down for the lines the loop below
    // appends. TVS_SHOWSELALWAYS keeps the chosen item marked while the focus is on another
    // control.
    r.dialogs.push_back({200, "Export Objects", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 330, 250,
                         {
                             {65, "STATIC", "Save in:", 0, 0, 7, 9, 40, 10},
                             {67, "EDIT", "", kLine, 0, 50, 7, 210, 12},
                             {3, "BUTTON", "Browse", kButton, 0, 266, 6, 55, 14},
                             {66, "STATIC", "File &name:", 0, 0, 7, 27, 40, 10},
                             {1002, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 25, 210, 12},
                             {68, "STATIC", "Objects in :", 0, 0, 7, 44, 80, 10},
                             {1000, WC_TREEVIEW, "", TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS |
                                                         WS_BORDER | WS_TABSTOP, 0, 7, 56, 180, 130},
                             {93, "BUTTON", "ZRA", kRadio, 0, 196, 56, 50, 10},
                             {94, "BUTTON", "ZRSC", kRadio, 0, 250, 56, 50, 10},
                             {1003, "BUTTON", "Controller Object", kRadio, 0, 196, 74, 120, 10},
                             {1008, "BUTTON", "Show Standard objects", kCheck, 0, 206, 88, 115, 10},
                             {1009, "BUTTON", "Show Application objects", kCheck, 0, 206, 100, 115, 10},
                             {1004, "BUTTON", "Vuvud Object", kRadio, 0, 196, 118, 120, 10},
                             {1006, "BUTTON", "Include layout (bitmap)", kCheck, 0, 206, 132, 115, 10},
                             {1007, "BUTTON", "Include reference", kCheck, 0, 206, 144, 115, 10},
                             {1, "BUTTON", "Save", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 206, 228, 55, 14},
                             {2, "BUTTON", "Cancel", kButton, 0, 266, 228, 55, 14},
                         }});
    // Shares control numbers with dialog 200, but not their meaning: 1000 is a list box here and a
    // tree there, and 1007 is the symbols here and the reference there. Code common to both must
    // ask which dialog it serves. The list allows several rows to be selected and, without
    // LBS_SORT, keeps them in the order they were added.
    r.dialogs.push_back({201, "Import Object", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 330, 250,
                         {
                             {65, "STATIC", "Look &in:", 0, 0, 7, 9, 40, 10},
                             {67, "EDIT", "", kLine, 0, 50, 7, 271, 12},
                             {68, "STATIC", "Objects in :", 0, 0, 7, 26, 80, 10},
                             {1000, "LISTBOX", "", LBS_EXTENDEDSEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 7,
                              38, 180, 148},
                             {1003, "BUTTON", "&Always...", kRadio, 0, 196, 38, 125, 10},
                             {1004, "BUTTON", "Ask always &before...", kRadio, 0, 196, 52, 125, 10},
                             {1005, "BUTTON", "Ask &only before...", kRadio, 0, 196, 66, 125, 10},
                             {1006, "BUTTON", "&Layout (bitmap)", kCheck, 0, 206, 80, 115, 10},
                             {1007, "BUTTON", "&Symbol (icon)", kCheck, 0, 206, 92, 115, 10},
                             {1008, "BUTTON", "&Controller Object", kCheck, 0, 206, 104, 115, 10},
                             {1009, "BUTTON", "&Vuvud Object", kCheck, 0, 206, 116, 115, 10},
                             {1, "BUTTON", "Import", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 206, 228, 55, 14},
                             {2, "BUTTON", "Cancel", kButton, 0, 266, 228, 55, 14},
                         }});
    // The status line, the item line and the progress bar of both archive dialogs.
    for (size_t d = r.dialogs.size() - 2; d < r.dialogs.size(); ++d) {
        // A reference, so the items go into the table and not into a copy. The loop takes the last
        // two dialogs, at this point 200 and 201 (indexes 1 and 2 of 3); a dialog pushed between
        // them and the loop would get the lines in place of 200.
        auto& items = r.dialogs[d].items;
        // The lines are 314 wide from 7 and end at 321, level with the Cancel button (266 + 55).
        // The bar stops at 187 because it shares its height with the Save button, which starts at
        // 206.
        items.insert(items.end(), {{49, "EDIT", "", kLine, 0, 7, 192, 314, 12},
                                   {50, "EDIT", "", kLine, 0, 7, 207, 314, 12},
                                   {72, PROGRESS_CLASS, "", WS_BORDER, 0, 7, 222, 180, 10}});
    }
    // Without WS_SYSMENU the caption has no close box, and there is no button either, so the
    // running work has to take the window down itself. Its number 2 is a dialog number and does
    // not clash with the control number 2 of the Cancel and Close buttons.
    r.dialogs.push_back({2, "Progress", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 200, 50,
                         {
                             {3, PROGRESS_CLASS, "", WS_BORDER, 0, 7, 7, 186, 12},
                             {4, "STATIC", "", 0, 0, 7, 26, 186, 10},
                         }});
    // A list view in report mode shows no rows until it has columns, and a template cannot hold
    // them: the code that opens the dialog has to insert them. The selected row stays marked when
    // the focus goes to Change, so the user still sees what will be changed.
    r.dialogs.push_back({9, "Change Setpoint", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 180,
                         {
                             {33, WC_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0,
                              7, 7, 186, 140},
                             {21, "BUTTON", "&Change", kButton, 0, 7, 156, 50, 14},
                             {95, "BUTTON", "Setpoint Only", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 64, 158, 70, 10},
                             {2, "BUTTON", "Close", kButton, 0, 143, 156, 50, 14},
                         }});
    // Buttons are 48 wide at a step of 52, so the ninth starts at 4 + 8 * 52 = 420 and ends at
    // 468, inside the width of 480. A further button needs a wider bar.
    r.dialogs.push_back({103, "", kBar, 0, 0, 0, 480, 20,
                         {
                             {10, "BUTTON", "Load Pic..", kButton, 0, 4, 3, 48, 14},
                             {11, "BUTTON", "Edit", kButton, 0, 56, 3, 48, 14},
                             {13, "BUTTON", "Delete", kButton, 0, 108, 3, 48, 14},
                             {14, "BUTTON", "Test", kButton, 0, 160, 3, 48, 14},
                             {15, "BUTTON", "Save...", kButton, 0, 212, 3, 48, 14},
                             {2, "BUTTON", "Close", kButton, 0, 264, 3, 48, 14},
                             {12, "BUTTON", "Back", kButton, 0, 316, 3, 48, 14},
                             {16, "BUTTON", "Normal", kButton, 0, 368, 3, 48, 14},
                             {83, "BUTTON", "Info.", kButton, 0, 420, 3, 48, 14, true},
                         }});
    // Numbers 2, 12 and 16 mean the same as in bar 103, and 8, 23, 19 and 21 the same as in menu
    // 140, so one command handler can serve both places.
    r.dialogs.push_back({132, "", kBar, 0, 0, 0, 530, 20,
                         {
                             {8, "BUTTON", "Logs...", kButton, 0, 4, 3, 48, 14},
                             {23, "BUTTON", "Alarms...", kButton, 0, 56, 3, 48, 14},
                             {19, "BUTTON", "Service...", kButton, 0, 108, 3, 48, 14},
                             {20, "BUTTON", "Zoom", kButton, 0, 160, 3, 48, 14},
                             {21, "BUTTON", "Change...", kButton, 0, 212, 3, 48, 14},
                             {2, "BUTTON", "Close", kButton, 0, 264, 3, 48, 14},
                             {12, "BUTTON", "Back", kButton, 0, 316, 3, 48, 14},
                             {16, "BUTTON", "Normal", kButton, 0, 368, 3, 48, 14},
                             {22, "BUTTON", "Log Off", kButton, 0, 420, 3, 48, 14},
                             {84, "BUTTON", "Print", kButton, 0, 472, 3, 48, 14},
                         }});
    // This assignment replaces the whole list, so strings from elsewhere must be added after it.
    // The rows are not in strict number order: search the whole list before taking a new number.
    // Text 4 needs one string argument for its %s, and a text that ends in a colon expects the
    // caller to add the detail. Limits named in texts, such as 1 to 1999 in 317, are plain words
    // and do not follow a change in the code.
    r.strings = {
        {1, "Error opening database"},
        {2, "Edit"},
        {3, "Browse"},
        {4, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
        {5, "Information"},
        {6, "Start Test"},
        {9, "Normal"},
        {10, "Fit"},
        {14, "Zoom in"},
        {15, "Zoom out"},
        {18, "Log Off"},
        {59, "Vuvud Editor"},
        {60, "Vuvud Viewer"},
        {58, "Load of background picture failed. Is not found or is not a valid bitmap file."},
        {62, "Load Background Picture"},
        {63, "Bitmap Files"},
        {64, "Filename too long. Max characters allowed:"},
        {65, "Changing folder not allowed. Must be the folder"},
        {70, "*** Unknown ***"},
        {74, "Error inserting mimic application object"},
        {75, "Error starting timer to plant simulation."},
        {76, "Error accessing Parameter list. Connect not possible."},
        {77, "No connection to ZRC driver. Communication to Torlink not  possible."},
        {80, "Not possible to start the ZRM program:"},
        {81, "Name"},
        {82, "Value"},
        {87, "A filename cannot contain one of the following characters:"},
        {88, "ON"},
        {89, "OFF"},
        {90, "The following symbols could not be loaded:"},
        {94, "This file cannot be found."},
        {95, "An object with another Code no. is already inserted for the system address:"},
        {96, "Memory allocation error."},
        {98, "Export Objects"},
        {99, "Import Objects"},
        {100, "OLE 2.0 init. failed. Make sure that the OLE lib. are the correct version."},
        {101, "Unable to create \"ZRServer.Data.1\" object."},
        {102, "Error detected while allocating RAM."},
        {128, "Graphic plant overview"},
        {200, "Version"},
        {208, "Error on database"},
        {209, "Return code"},
        {210, "The bitmap is using more colors than the screen."},
        {211, "The bitmap is using less colors than the screen."},
        {212, "For the best results in displaying bitmaps"},
        {213, "the bitmaps should use the same color depth as the screen."},
        {214, "Unable to show the Vuvud."},
        {216, "Renderings fault detected while viewing Vuvud."},
        {300, "Controller Objects"},
        {301, "Symbols"},
        {302, "Vuvud Objects"},
        {304, "Compressing files"},
        {305, "Copying files"},
        {306, "Decompressing files"},
        {307, "Closing files"},
        {308, "Processing decompress of files...."},
        {310, "Missing name for the export session."},
        {313, "Save Archive As"},
        {314, "Archive files"},
        {316, "The export name must be a plain file name (no \\, /, : or \"..\")."},
        {317, "A picture is saved under an id from 1 to 1999: this picture cannot be saved."},
        {320, "The archive is not imported: it holds a file whose name is not a plain file name."},
        {323, "The archive is not imported: it holds more files, or they unpack to more, than an archive of "
              "pictures may (20000 files, 1 GB)."},
        {321, "The archive holds an SQL script. Only the rows it adds to the import's work tables are taken from it; "
              "nothing else of it is run:"},
        {322, "The archive is not imported: its SQL script holds more than rows for the import's work tables "
              "(INSERT ... VALUES into _ZRCOBJ_ or _MIMICOBJ_). Nothing of it was run. It holds:"},
        {411, "Vuvud"},
        {413, "Printed by:"},
        {5009, "WARNING"},
        {5000, "Convert Vuvud database"},
        {5001, "Converting from version 0 -> 1"},
        {5002, "Error renaming MIMICOBJ.DAT to MIMICOBJ.CV1"},
        {5003, "Error renaming MIMICOBN.DAT to MIMICOBJ.DAT"},
        {5026, "Connection To : "},
        {5027, "Disconnected From : "},
        {5028, "Following characters are not allowed "},
        {5050, "Error"},
        {57350, "*.*"},
    };
    // The outer entry carries no command, just the submenu; code that shows the menu at the mouse
    // has to take submenu 0.
    r.menus.push_back({139, {{"Edit", 0, 0, {{"Edit Object", 57347}, {"New Object", 57349}, {"Guides", 57348},
                                               {"View Object", 83}, {"Info", 87}}}}});
    r.menus.push_back({140, {{"Unit", 0, 0, {{"Logs...", 8}, {"Alarms...", 23}, {"Service...", 19}, {"Change...", 21},
                                               {"View Object", 83}, {"Info", 87}}}}});
    // Numbers alone: the images themselves are not part of this table.
    r.icons = {1, 150, 151};
    r.cursors = {143};
    // The same version stands here as numbers and below as text, so both must be changed together.
    // The text ends in a space, which matters to an exact comparison.
    r.version.file = {1, 23, 0};
    r.version.strings = {{"FileVersion", "1, 23, 0 "}, {"ProductName", "Vuvud"}};
    r.file_name = "VUVUD.EXE";
    // Comes last because the strings, icons and cursors above are assigned whole and would wipe
    // out earlier additions, and because the loop over the two archive dialogs counts from the end
    // of the list.
    AddPictureResources(r);
    return r;
}());
}  // namespace
