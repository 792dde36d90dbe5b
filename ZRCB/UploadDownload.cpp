// Upload and download of a controller's settings through the field-bus
// dispatcher: the type check by the identification read, the reads of every
// settable parameter into a parameter file, and the writes of a file's records.
#include <cstring>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZrcFile.h"
#include "Zrcb.h"

TransferState g_Transfer;
HWND g_BackupDialog = nullptr;

namespace {

constexpr WPARAM kStepTransfer = 3;  // 1026 wParam: start the transfer
constexpr WPARAM kStepCheck = 5;     // 1026 wParam: run the type check first
constexpr int kBar = 201;
constexpr int kMaxRequests = 255;
constexpr int kFirstBurst = 10;

void ResetTransfer() {
    if (g_Transfer.file) std::fclose(g_Transfer.file);
    g_Transfer = TransferState{};
}

void SetTransferCaption(HWND dialog, int textNo) {
    const std::string caption = ZrcbText(textNo) + "  <" + std::string(g_Unit.szSysAdr, strnlen(g_Unit.szSysAdr, 8)) + ">";
    SetWindowText(dialog, caption.c_str());
}

bool BackupDirection(int radio) {
    return g_BackupDialog && IsWindow(g_BackupDialog) && IsDlgButtonChecked(g_BackupDialog, radio) == BST_CHECKED;
}

std::string ListLine(HWND dialog, int list, int line) {
    char b[300] = {};
    SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(b));
    return b;
}

std::string Trimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

void LoadSettableRows() {
    g_Transfer.rows.clear();
    g_Transfer.nextRow = 0;
    ForEachDescriptionRow(g_Unit.szDesId, 1, -1, [](const ZRCDES& d) {
        if (d.fAtt == 1 && d.iGrp >= 1) g_Transfer.rows.push_back(d);
        return true;
    });
    g_Transfer.rowsRead = true;
}

void CloseTransferFile() {
    if (g_Transfer.file) std::fclose(g_Transfer.file);
    g_Transfer.file = nullptr;
}

void DeleteTransferFile() {
    CloseTransferFile();
    std::remove(NativePath(g_Transfer.path).c_str());
}

// A write to the upload file that failed: its message, the file closed and
// deleted, no further writes or requests.
void WriteFailed(HWND dialog, int text) {
    ShowTextMessage(dialog, text, MB_OK | MB_ICONINFORMATION);
    DeleteTransferFile();
    g_Transfer.writeStatus = -1;
    g_Transfer.cancelled = true;
}

// The rest of the file written out and closed, then the type and checksum over its start.
int FinishFile() {
    FILE* f = g_Transfer.file;
    g_Transfer.file = nullptr;
    const int closed = ZrcCloseFile(f);
    return closed ? closed : ZrcWriteTypeAndChecksum(g_Transfer.path, g_Transfer.checksum);
}

void EndUpload(HWND dialog) {
    if (g_Transfer.writeStatus > 0 && !g_Transfer.failed && !g_Transfer.cancelled)
        if (const int failure = FinishFile()) WriteFailed(dialog, failure == 252 ? 259 : failure);
    if (g_Transfer.failed) ShowTextMessage(dialog, 215, MB_OK | MB_ICONERROR);
    if (g_Transfer.failed || g_Transfer.cancelled) DeleteTransferFile();
    CloseTransferFile();
    StopTransferBar(dialog, kBar);
    EndDialog(dialog, !g_Transfer.failed && !g_Transfer.cancelled ? 1 : 0);
}

void StartUpload(HWND dialog) {
    g_Transfer.path = BackupDirection(701) ? Trimmed(ListLine(g_BackupDialog, 101, 0)) : TempParamFilePath();
    g_Transfer.file = std::fopen(NativePath(g_Transfer.path).c_str(), "wb");
    if (!g_Transfer.file) {
        ShowTextMessage(dialog, 252, MB_OK | MB_ICONERROR);
        StopTransferBar(dialog, kBar);
        EndDialog(dialog, 0);
        return;
    }
    ZrcFileHeader h{};
    h.type = kZrcFileType;
    std::memcpy(h.id, g_Unit.szZRCId, sizeof h.id);
    if (const int failure = ZrcWriteNow(g_Transfer.file, &h, sizeof h)) {
        // Nothing has been asked yet: the upload ends here.
        WriteFailed(dialog, failure);
        StopTransferBar(dialog, kBar);
        EndDialog(dialog, 0);
        return;
    }
    g_Transfer.writeStatus = static_cast<int>(sizeof h);
    g_Transfer.checksum = ZrcChecksum(h.id, nullptr, 0);
    g_Transfer.needed = CountReadRequests();
    StartTransferBar(dialog, kBar, g_Transfer.needed);
    if (g_Transfer.rows.size() > static_cast<size_t>(kMaxRequests) * kZrcMaxEntries) {
        // More settings than an upload can ask for.
        g_Transfer.failed = true;
        EndUpload(dialog);
        return;
    }
    BuildParamReadRequests(dialog);
    if (g_Transfer.sent == 0) {
        ShowTextMessage(dialog, 231, MB_OK | MB_ICONERROR);
        // The file keeps its header.
        FILE* f = g_Transfer.file;
        g_Transfer.file = nullptr;
        if (const int failure = ZrcCloseFile(f)) WriteFailed(dialog, failure);
        StopTransferBar(dialog, kBar);
        EndDialog(dialog, 0);
    }
}

void UploadAnswer(HWND dialog, GlobalStructHandle h, bool data) {
    StepTransferBar(dialog, kBar);
    ++g_Transfer.answers;
    if (data) {
        FieldbusRequest r{};
        const bool read = ZRGlobalGetStructC(h, &r, sizeof r) == 0;
        ZRGlobalDeleteStructC(h);
        // An answer that is not a record of entries would make the file unreadable.
        if (!read || !ZrcRecordWellFormed(r)) g_Transfer.failed = true;
        if (!g_Transfer.failed && g_Transfer.writeStatus > 0) {
            if (const int failure = ZrcWriteNow(g_Transfer.file, &r, sizeof r)) {
                WriteFailed(dialog, failure);
            } else {
                g_Transfer.writeStatus = static_cast<int>(sizeof r);
                if (!g_Transfer.cancelled) BuildParamReadRequests(dialog);
            }
        }
        g_Transfer.checksum += ZrcChecksum("\0\0\0\0\0\0\0\0\0\0\0\0\0", &r, 1);
    } else {
        g_Transfer.failed = true;
        ZRGlobalDeleteStructC(h);
    }
    if (g_Transfer.answers == g_Transfer.sent) EndUpload(dialog);
}

FieldbusRequest WriteRequestOf(const FieldbusRequest& record) {
    FieldbusRequest r = record;
    const FieldbusRequest t = MakeTelegram(g_Unit, false, record.data, 0);
    r.h.flags = static_cast<uint8_t>((record.h.flags & 0xC0) | (t.h.flags & 0x3F));
    r.h.dest = t.h.dest;
    r.h.command = t.h.command;
    r.h.typeSub = 0;
    r.data[0] = ZRC_CMD_WRITE_PARAMS;
    return r;
}

void EndDownload(HWND dialog) {
    for (int i = 0; i < g_Transfer.sent; ++i) ZRGlobalDeleteStructC(g_Transfer.handles[i]);
    if (g_Transfer.failed) ShowTextMessage(dialog, 216, MB_OK | MB_ICONERROR);
    StopTransferBar(dialog, kBar);
    EndDialog(dialog, !g_Transfer.failed && !g_Transfer.cancelled ? 1 : 0);
}

void StartDownload(HWND dialog) {
    g_Transfer.path = BackupDirection(703) ? Trimmed([] {
        char b[260] = {};
        GetDlgItemText(g_BackupDialog, 201, b, sizeof b);
        return std::string(b);
    }())
                                           : TempParamFilePath();
    // The file is read and checked whole before anything is written to the controller.
    ZrcParamFile file;
    int refusal = ReadZrcFile(g_Transfer.path, &file);
    if (!refusal && file.records.size() > static_cast<size_t>(kMaxRequests)) refusal = 233;
    if (refusal) {
        ShowTextMessage(dialog, refusal, MB_OK | MB_ICONEXCLAMATION);
        EndDialog(dialog, 0);
        return;
    }
    std::memcpy(g_Transfer.referenceId, file.header.id, sizeof g_Transfer.referenceId);
    const INT_PTR check = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_CHECKTYPE), dialog, ZRCB013CheckZRCType, 0);
    if (check != 1) {
        EndDialog(dialog, check == 2 ? kTransferOtherType : kTransferFailed);
        return;
    }
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(dialog));
    for (const FieldbusRequest& record : file.records) {
        const FieldbusRequest r = WriteRequestOf(record);
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        if (!h) {
            g_Transfer.failed = true;
            break;
        }
        g_Transfer.handles[g_Transfer.sent++] = h;
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, me, SvcHalves(h, kReqWriteTelegram));
    }
    StartTransferBar(dialog, kBar, g_Transfer.sent);
    // Nothing to acknowledge: the download is over.
    if (g_Transfer.sent == 0) EndDownload(dialog);
}

}  // namespace

// ---- the type check ----

INT_PTR CALLBACK ZRCB013CheckZRCType(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(g_Instance, dialog, IDD_CHECKTYPE, 0);
        if (std::strncmp(g_Transfer.referenceId, g_Unit.szZRCId, sizeof g_Transfer.referenceId) != 0) {
            EndDialog(dialog, kTransferOtherType);
            return TRUE;
        }
        const uint8_t data[5] = {ZRC_CMD_READ_IDENT};
        if (!SendTelegram(dialog, MakeTelegram(g_Unit, true, data, sizeof data), true)) EndDialog(dialog, 0);
        return TRUE;
    }
    case WM_SVC_DATA: {
        FieldbusRequest answer{};
        const bool ok = ZRGlobalGetStructC(LOWORD(lParam), &answer, sizeof answer) == 0;
        ZRGlobalDeleteStructC(LOWORD(lParam));
        const bool same = ok && std::memcmp(answer.data + 13, g_Transfer.referenceId, 8) == 0 &&
                          std::memcmp(answer.data + 32, g_Transfer.referenceId + 8, 5) == 0;
        EndDialog(dialog, same ? kTransferDone : kTransferOtherType);
        return TRUE;
    }
    case WM_SVC_ANSWER:
        ZRGlobalDeleteStructC(LOWORD(lParam));
        EndDialog(dialog, 0);
        return TRUE;
    case WM_ZRCB_STEP:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// ---- the read requests ----

uint8_t CountReadRequests() {
    LoadSettableRows();
    const size_t n = (g_Transfer.rows.size() + kZrcMaxEntries - 1) / kZrcMaxEntries;
    return static_cast<uint8_t>(n > 255 ? 255 : n);
}

int BuildParamReadRequests(HWND dialog) {
    if (!g_Transfer.rowsRead) LoadSettableRows();
    while (g_Transfer.nextRow < g_Transfer.rows.size() && g_Transfer.sent < kMaxRequests) {
        uint8_t data[2 + 3 * kZrcMaxEntries] = {ZRC_CMD_READ_PARAMS};
        int n = 0;
        for (; n < kZrcMaxEntries && g_Transfer.nextRow < g_Transfer.rows.size(); ++n) {
            const ZRCDES& d = g_Transfer.rows[g_Transfer.nextRow++];
            data[2 + 3 * n] = static_cast<uint8_t>(d.iBlockType);
            data[3 + 3 * n] = static_cast<uint8_t>(d.iBlockNo);
            data[4 + 3 * n] = static_cast<uint8_t>(d.iParNo);
        }
        data[1] = static_cast<uint8_t>(n);
        g_Transfer.entries = static_cast<uint8_t>(n);
        const GlobalStructHandle h =
            SendTelegram(dialog, MakeTelegram(g_Unit, true, data, static_cast<uint32_t>(3 * n + 2)), true);
        if (!h) {
            g_Transfer.failed = true;
            return 0;
        }
        g_Transfer.handles[g_Transfer.sent++] = h;
        if (g_Transfer.sent >= kFirstBurst) return g_Transfer.nextRow < g_Transfer.rows.size() ? 1 : 0;
    }
    return 0;
}

// ---- the bar ----

void StartTransferBar(HWND dialog, int control, int range) {
    g_Transfer.barRange = range;
    g_Transfer.barPos = 0;
    SendDlgItemMessage(dialog, control, PBM_SETRANGE, 0, MAKELPARAM(0, range));
    SendDlgItemMessage(dialog, control, PBM_SETPOS, 0, 0);
}

void StepTransferBar(HWND dialog, int control) {
    ++g_Transfer.barPos;
    SendDlgItemMessage(dialog, control, PBM_SETPOS, static_cast<WPARAM>(g_Transfer.barPos), 0);
}

void StopTransferBar(HWND dialog, int control) { SendDlgItemMessage(dialog, control, PBM_SETPOS, 0, 0); }

// ---- upload ----

INT_PTR CALLBACK ZRCB013UploadZRCProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_TRANSFER, 0);
        ResetTransfer();
        SetTransferCaption(dialog, 240);
        std::memcpy(g_Transfer.referenceId, g_Unit.szZRCId, sizeof g_Transfer.referenceId);
        PostMessage(dialog, WM_ZRCB_STEP, kStepCheck, 0);
        return TRUE;
    case WM_ZRCB_STEP:
        if (wParam == kStepCheck) {
            const INT_PTR check = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_CHECKTYPE), dialog, ZRCB013CheckZRCType, 0);
            if (check == 1) {
                PostMessage(dialog, WM_ZRCB_STEP, kStepTransfer, 0);
            } else {
                ShowTextMessage(dialog, check == 2 ? 230 : 201, MB_OK | MB_ICONEXCLAMATION);
                EndDialog(dialog, 0);
            }
        } else if (wParam == kStepTransfer) {
            StartUpload(dialog);
        } else if (wParam == kStepFailed) {
            // A request that could not be stored.
            g_Transfer.failed = true;
            if (g_Transfer.answers == g_Transfer.sent) EndUpload(dialog);
        }
        return TRUE;
    case WM_SVC_DATA:
        UploadAnswer(dialog, LOWORD(lParam), true);
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == kReqReadTelegram) UploadAnswer(dialog, LOWORD(lParam), false);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            g_Transfer.cancelled = true;
            if (g_Transfer.answers == g_Transfer.sent && g_Transfer.file) EndUpload(dialog);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- download ----

INT_PTR CALLBACK ZRCB013DownloadZRCProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_TRANSFER, 0);
        ResetTransfer();
        SetTransferCaption(dialog, 241);
        PostMessage(dialog, WM_ZRCB_STEP, kStepCheck, 0);
        return TRUE;
    case WM_ZRCB_STEP:
        if (wParam == kStepCheck) {
            if (TeskZRMmMode() == 0) {
                uint8_t adr[2];
                ParseSysAdrText(adr, g_Unit.szSysAdr);
                if (!CheckUserPassword(dialog, adr[0], 1)) {
                    EndDialog(dialog, 0);
                    return TRUE;
                }
            }
            PostMessage(dialog, WM_ZRCB_STEP, kStepTransfer, 0);
        } else if (wParam == kStepTransfer) {
            StartDownload(dialog);
        }
        return TRUE;
    case WM_SVC_ANSWER:
        if (g_Transfer.sent == 0) return TRUE;
        if (LOWORD(lParam) == 0) g_Transfer.failed = true;
        StepTransferBar(dialog, kBar);
        if (++g_Transfer.answers == g_Transfer.sent) EndDownload(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            g_Transfer.cancelled = true;
        }
        return TRUE;
    }
    return FALSE;
}

// ---- units of the copy dialogs ----

bool ReadCopyUnit(const char* sysAdr, NETCNF* unit) {
    if (!IsSysAdrText(sysAdr)) return false;
    DbExRequest req{};
    req.iSqlMode = 1;
    const std::string adr = zrsql::EscapeText(std::string(sysAdr, strnlen(sysAdr, 7)));
    if (DeviceType() != 0)
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                      "where szSysAdr = '%s' AND (iUsType = %d OR iUsType = %d) AND DomainAdr='%s' AND SubNetAdr='%s'",
                      adr.c_str(), 36, 37, zrsql::EscapeText(g_DomainText).c_str(),
                      zrsql::EscapeText(g_SubnetText).c_str());
    else
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                      "where szSysAdr = '%s' AND (iUsType = %d OR iUsType = %d OR iUsType = %d) AND DomainAdr='00' "
                      "AND SubNetAdr='000'",
                      adr.c_str(), 32, 33, 31);
    char key[8] = {};
    std::memcpy(key, sysAdr, 7);
    return DbGetCEx("NETCNF", 0, key, sizeof key, unit, sizeof(NETCNF), DbOpGetEqual, 0, &req) == 0;
}

std::string CopyUnitLine(const NETCNF& u) {
    char line[96];
    std::snprintf(line, sizeof line, "%-7.7s   %-16.16s   %-8.8s  %5.5s", u.szSysAdr, u.szIdCode, u.szZRCId,
                  u.szZRCId + 8);
    return line;
}
