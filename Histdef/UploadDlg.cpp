// The first step of a gateway's upload: its log status (memory and set-up
// check value). The set-ups themselves are read by the full upload.
#include <cstring>

#include "CommonHelpers.h"
#include "GatewayList.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "ServiceMessage.h"
#include "StartStopDlg.h"
#include "Telegrams.h"

namespace {

struct Upload {
    UploadContext* ctx = nullptr;
    GlobalStructHandle handle = 0;
};
Upload U;

}  // namespace

INT_PTR CALLBACK HISTDEF030UploadLogSetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG: {
        U = Upload{};
        U.ctx = reinterpret_cast<UploadContext*>(lParam);
        U.ctx->editFlag = 1;
        U.ctx->insertFlag = 1;
        std::memset(g_LogInconsistency, 0, sizeof g_LogInconsistency);
        InitDialogWindow(nullptr, dialog, IDD_PROGRESS, 0);
        SetWindowText(dialog, HistdefText(491).c_str());
        SetDlgItemText(dialog, IDC_PG_TEXT, HistdefText(492).c_str());
        const GatewayRecord r = MakeGatewayRecord(U.ctx->address, StatusReadData(), true);
        U.handle = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
        if (!U.handle) {
            ReportGlobalRamError(HISTDEF_MODULE("030"), __LINE__);
            EndDialog(dialog, 0);
            return TRUE;
        }
        PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST2, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(dialog)),
                    SvcHalves(U.handle, kReqGatewayLogRead));
        return TRUE;
    }
    case WM_SVC_DATA: {
        GatewayRecord r{};
        const bool read = ZRGlobalGetStructC(LOWORD(lParam), r.data(), static_cast<WORD>(r.size())) == 0;
        ZRGlobalDeleteStructC(U.handle);
        if (!read) {
            ReportGlobalRamError(HISTDEF_MODULE("030"), __LINE__);
            EndDialog(dialog, 0);
            return TRUE;
        }
        const uint8_t* d = &r[19];
        U.ctx->totalMemory = d[7] * 1024;
        U.ctx->availableMemory = d[8] * 1024;
        std::memcpy(&U.ctx->checkValue, d + 52, 4);
        if (U.ctx->totalMemory == 0) {
            ShowTextMessage(dialog, 19, MB_OK | MB_ICONWARNING);
            EndDialog(dialog, 0);
            return TRUE;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    case WM_SVC_ANSWER:
        ZRGlobalDeleteStructC(U.handle);
        ShowTextMessage(dialog, 8, MB_OK | MB_ICONERROR);
        EndDialog(dialog, 0);
        return TRUE;
    }
    (void)wParam;
    return FALSE;
}
