/*
 * Wraps the window messages by which a dialog talks to the log servers: a broadcast find that
 * carries the dialog's handle, a collect request that passes its record as a global-memory handle,
 * and an end message. A separate broadcast, sent rather than posted, announces changed log
 * definitions.
 */
#include "Collector.h"

#include "GlobalStruct.h"
#include "Helpers.h"
#include "HistdefRecords.h"
#include "ServiceMessage.h"

namespace {
unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }
}

void FindLogServers(HWND dialog) {
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(dialog), MAKELONG(0, SVC_FIELDBUS));
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(dialog), MAKELONG(0, kSvcLogCollect));
}

bool RequestCollectBeforeChange(HWND collector, HWND from, uint8_t network, uint16_t logNo) {
    const CollectBeforeChange rec{network, logNo};
    const GlobalStructHandle h = ZRGlobalAddStructC(&rec, sizeof rec);
    if (!h) {
        ReportGlobalRamError(HISTDEF_MODULE("021"), __LINE__);
        return false;
    }
    if (!PostMsgLong(collector, WM_SVC_REQUEST, Word(from), SvcHalves(h, kReqCollectBeforeChange))) {
        // When the post fails no message carries the handle, so the record is deleted here or it
        // would stay allocated.
        ZRGlobalDeleteStructC(h);
        return false;
    }
    return true;
}

bool CollectAnswerOk(LPARAM lParam) { return LOWORD(lParam) == FB_ACCEPTED; }

void EndServerConversation(HWND server, HWND from, WORD service) {
    if (server) PostMsgLong(server, WM_SVC_END, Word(from), SvcHalves(0, service));
}

void BroadcastLogDefinitionsChanged() {
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("ZRLOGDEF"));
}
