// The global structure server's resources: the main frame's menu and title.
#include "ZRServ32.h"

namespace {
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.strings = {{IDR_MAINFRAME, "ZRServ32"},
                 {IDS_TYPE_MISMATCH, IDS_TYPE_MISMATCH_TEXT}};
    r.menus.push_back({IDR_MAINFRAME, {{"Analyze", 0, MF_POPUP, {{"Allocated memory handles", ID_ANALYZE_ALLOCATED}}}}});
    return r;
}());
}  // namespace
