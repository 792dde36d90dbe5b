// Phonelink's resources: the hidden dialog, its icon, the texts and the version.
#include <windows.h>

#include "Phonelink.h"
#include "zrplatform/resource.h"

namespace {

using namespace phonelink;

// Registers the icon, version data, texts and hidden dialog that the program uses at run time. The
// dialog and icon numbers come from the shared header. The five texts repeat those of Text() in
// Phonelink.cpp, so a change of wording belongs in both places.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.icons = {kIconId};
    r.version.file = {1, 1, 0, 0};
    r.version.strings = {{"FileVersion", "1, 1, 0"}, {"ProductName", "GSM Comm.Driver"}};
    r.file_name = "Phonelink.exe";
    r.strings = {{1, "Version"},
                 {128, "GSM Comm.Driver"},
                 {129, "Communication port no.# for GSM support could not be opened !"},
                 {130, "Not possible to initiate GSM modem for SMS alarm transmission !"},
                 {132, "Not possible to initiate GSM modem with the selected pin code !"}};
    r.dialogs.push_back({kDialogId, "Phonelink", WS_POPUP | WS_DISABLED, 0, 0, 0, 40, 20, {}});
    return r;
}());

}  // namespace
