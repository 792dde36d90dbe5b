// Gatelink's resources: the hidden dialog, its icon, the texts and the version.
#include <windows.h>

#include "Gatelink.h"
#include "zrplatform/resource.h"

namespace {

using namespace gatelink;

// Builds the program's resource tables in a lambda that runs once, during static initialisation,
// and hands the result to the registration object, so they are in place before main starts.
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.icons = {kIconId};
    r.version.file = {1, 0, 0, 0};
    r.version.strings = {{"FileVersion", "1, 0, 0"}, {"ProductName", "j5 Communication Driver"}};
    r.file_name = "Gatelink.exe";
    // The numbers are the keys by which texts are found; 130 is also the event number that
    // GatewayDialogue::Report posts, so the two must change together.
    r.strings = {{1, "version"},
                 {128, "j5 Communication Driver"},
                 {129, "Communication port no.# for j5 support could not be opened !"},
                 {130, "Not possible to initiate j5 modem for incomming calls !"},
                 {501, "CGatelinkApp::ZRServerInit - Unable to connect"},
                 {502, "CGatelinkApp::InitInstance - OleInitialize failed"},
                 {503, "CGatelinkApp::ZRServerInit - failed"}};
    r.dialogs.push_back({kDialogId, "Gatelink", WS_POPUP | WS_DISABLED, 0, 0, 0, 40, 20, {}});
    return r;
}());

}  // namespace
