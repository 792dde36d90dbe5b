// Rows of the picture tests: a value view of block 3/1 and a placed object.
#pragma once

#include <cstdint>

#include "MIMICOBJ.h"
#include "VuvudDbTest.h"
#include "ZRCOBJ.h"
#include "windows.h"

// Builds value views and placed-object rows for the picture tests from zeroed structures, so a
// field not set here is 0; Key takes its key out of a Row, so both agree field for field when
// given the same arguments.
inline ZRCOBJ ValueView(const char* type, const char* appl, uint16_t par, uint16_t x, uint16_t y) {
    ZRCOBJ v{};
    Put(v.szZRCId, type);
    Put(v.szZrcAppl, appl);
    // Keeps the low 8 bits: par 257 gives index 1, the same as par 1, so distinct views need par
    // below 256.
    v.byViewIdx = static_cast<uint8_t>(par);
    v.byBlockType = 3;
    v.byBlockNo = 1;
    v.byParNo = par;
    v.byParType = 250;
    v.wViewX = x;
    v.wViewY = y;
    v.byViewType = 1;
    Put(v.u.value.szPreText, "t ");
    Put(v.u.value.szPostText, " C");
    Put(v.u.value.szFontName, "Arial");
    v.u.value.iFontSize = 14;
    v.u.value.crColor = static_cast<int32_t>(RGB(0, 0, 0));
    return v;
}

inline MIMICOBJ Row(uint16_t picture, const char* adr, const char* type, const char* appl, uint16_t x, uint16_t y) {
    MIMICOBJ r{};
    r.wVuvudObjectId = picture;
    r.byRecType = 1;
    Put(r.moad.apk.szSysAdr, adr);
    Put(r.moad.apk.szZRCId, type);
    Put(r.moad.apk.szZrcAppl, appl);
    r.moad.apk.wVuvudX = x;
    r.moad.apk.wVuvudY = y;
    return r;
}

inline APPLKEY Key(const char* adr, const char* type, const char* appl, uint16_t x, uint16_t y) {
    return Row(1, adr, type, appl, x, y).moad.apk;
}

