// The plant-picture program's own records. The table rows (MIMICOBJ,
// ZRCOBJ, APPLKEY) are the core library's (MIMICOBJ.h, ZRCOBJ.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "MIMICOBJ.h"
#include "ZRCOBJ.h"

#pragma pack(push, 1)
// A picture head as the program keeps it: the head row's first 84 bytes,
// the row-type byte used as the start-picture flag.
struct PictureHead {
    uint16_t wVuvudObjectId;
    uint8_t byStartPicture;
    char szVuvudName[17];
    char szVuvudTitle[31];
    uint16_t wObjVerNo;
    char szPictFileName[31];
};
#pragma pack(pop)
static_assert(sizeof(PictureHead) == 84);
static_assert(offsetof(PictureHead, szVuvudName) == offsetof(MIMICOBJ, mobd.szVuvudName));
static_assert(offsetof(PictureHead, szPictFileName) == offsetof(MIMICOBJ, mobd.szPictFileName));

// The 81 bytes from the name to the end of the picture file name.
constexpr size_t kPictureHeadBlock = 81;

// Device families of a picture (byReserved1).
enum : uint8_t { kFamilyFieldbus = 0, kFamilySystemManager = 37 };

// Private window messages of the program.
enum : UINT {
    WM_VUVUD_BUILD = 1124,
    WM_VUVUD_SHOW_PICTURE = 1125,
    WM_COLLECT_START = 1126,
    WM_COLLECT_STARTED = 1127,
    WM_COLLECT_STOP = 1128,
    WM_COLLECT_STOPPED = 1129,
    WM_COLLECT_RELEASE = 1130,
    WM_COLLECT_RELEASED = 1131,
    WM_VUVUD_FOLLOW_LINK = 1132,
    WM_VUVUD_EXPORT = 1133,
    WM_VUVUD_IMPORT = 1134,
    // The collection thread's mark behind the messages of one round of
    // exports (wParam the mark's number).
    WM_VUVUD_PASS_READ = 1135,
};
