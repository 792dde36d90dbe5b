// DDE: the conversation messages, their packed long parameters, the data
// headers and the session's global atoms.
//
// The messages travel as ordinary window messages between the processes of
// the session. The memory they hand over (WM_DDE_DATA, WM_DDE_POKE,
// WM_DDE_ADVISE, WM_DDE_EXECUTE) must be GlobalAlloc blocks made with
// GMEM_DDESHARE: those are shared memory of the session, and their handles
// mean the same block in every process (see commdlg.h). Who frees a block
// follows the DDE rules: the receiver of a WM_DDE_DATA or WM_DDE_POKE with
// fRelease set frees it once it has used it, unless it answers with a
// negative WM_DDE_ACK, in which case the sender frees it; a sender whose post
// fails frees it itself.
//
// A packed long parameter holds its low value in the low 32 bits and its high
// value in the high 32 bits, so it crosses processes as it stands;
// FreeDDElParam has nothing to release but is called where Windows needs it.
//
// Global atoms are the session's names (the numbers RegisterWindowMessage
// gives): one number per name whatever its case, from 0xC000 up; integer
// atoms ("#123" or MAKEINTATOM) below 0xC000 stand for themselves. Names stay
// registered for the whole session, so GlobalDeleteAtom only answers success.
#pragma once

#include "zrplatform/commdlg.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WM_DDE_FIRST 0x03E0
#define WM_DDE_INITIATE (WM_DDE_FIRST)
#define WM_DDE_TERMINATE (WM_DDE_FIRST + 1)
#define WM_DDE_ADVISE (WM_DDE_FIRST + 2)
#define WM_DDE_UNADVISE (WM_DDE_FIRST + 3)
#define WM_DDE_ACK (WM_DDE_FIRST + 4)
#define WM_DDE_DATA (WM_DDE_FIRST + 5)
#define WM_DDE_REQUEST (WM_DDE_FIRST + 6)
#define WM_DDE_POKE (WM_DDE_FIRST + 7)
#define WM_DDE_EXECUTE (WM_DDE_FIRST + 8)
#define WM_DDE_LAST (WM_DDE_FIRST + 8)

typedef struct {
    unsigned short bAppReturnCode : 8, reserved : 6, fBusy : 1, fAck : 1;
} DDEACK;

typedef struct {
    unsigned short unused : 12, fResponse : 1, fRelease : 1, reserved : 1, fAckReq : 1;
    short cfFormat;
    BYTE Value[1];
} DDEDATA;

typedef struct {
    unsigned short unused : 13, fRelease : 1, fReserved : 2;
    short cfFormat;
    BYTE Value[1];
} DDEPOKE;

typedef struct {
    unsigned short reserved : 14, fDeferUpd : 1, fAckReq : 1;
    short cfFormat;
} DDEADVISE;

#ifdef __cplusplus
static_assert(sizeof(DDEACK) == 2 && sizeof(DDEADVISE) == 4, "DDE headers");
#endif

typedef UINT_PTR* PUINT_PTR;
LPARAM PackDDElParam(UINT msg, UINT_PTR lo, UINT_PTR hi);
BOOL UnpackDDElParam(UINT msg, LPARAM lParam, PUINT_PTR lo, PUINT_PTR hi);
BOOL FreeDDElParam(UINT msg, LPARAM lParam);
LPARAM ReuseDDElParam(LPARAM lParam, UINT msgIn, UINT msgOut, UINT_PTR lo, UINT_PTR hi);

#ifndef MAKEINTATOM
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#endif
ATOM GlobalAddAtomA(LPCSTR name);
ATOM GlobalFindAtomA(LPCSTR name);
// 0 on success.
ATOM GlobalDeleteAtom(ATOM atom);
// The name's length, 0 for an unknown atom.
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);
#define GlobalAddAtom GlobalAddAtomA
#define GlobalFindAtom GlobalFindAtomA
#define GlobalGetAtomName GlobalGetAtomNameA

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace zrm::dde {
// How many GMEM_DDESHARE blocks of the session are not freed yet.
int shared_blocks();
}  // namespace zrm::dde
#endif
