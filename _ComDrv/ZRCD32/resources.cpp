// The dispatcher's resources: its texts, icon, menu and version.
#include <cstdio>

#include "ZRCD32.h"

namespace {
const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.strings = {{IDS_CANNOT_CLOSE, "This application(%s) cannot be closed.\nPlease exit ZRM to close the application."},
                 {IDS_INFORMATION, "Information"},
                 {IDS_NETWORK, "Network"},
                 {IDS_VERSION, "version"},
                 {IDS_ZRC_DRIVER, "ZRC Driver"},
                 {IDS_FATAL_ERROR, "FATAL ERROR"},
                 {IDS_COMM_RECORD, "FATAL ERROR: Communication record"},
                 {IDS_MEMORY_ACCESS, "FATAL ERROR: Memory acces failed"},
                 {IDS_WINDOW_NOT_CREATED, "Window Not Created"},
                 {IDS_LOG_OUT_OF_MEMORY, "Can not start Log Collection. ZRM is out of memory!"},
                 {IDS_LOG_NOT_FOUND, "Can not start Log Collection. File not found!"},
                 {IDS_LOG_NOT_STARTED, "Can not start Log Collection!"},
                 {IDS_BLOCK_TEXTS, "Alarms"}};
    for (int i = 1; i < 16; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "Group %2d", i);
        r.strings[static_cast<UINT>(IDS_BLOCK_TEXTS + i)] = text;
    }
    r.version.file = {3, 2, 0, 1};
    r.version.strings = {{"FileDescription", "ZRC Driver"}, {"FileVersion", "3.2.0.1"}, {"ProductName", "ZRM"}};
    r.file_name = "ZRCD32.exe";
    return r;
}());
}  // namespace
