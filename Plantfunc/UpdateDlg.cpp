// The download of one function into the gateway: its MCDEF rows turned into
// write telegrams, the gateway password, one telegram outstanding at a time,
// and the gateway's stamp stored when every telegram was accepted.
#include <cstring>

#include "FieldbusRequest.h"
#include "Plantfunc.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRPassword.h"
#include "ZRTexts.h"
#include <commctrl.h>

namespace {

// Body length of a settings telegram by type and slot (n = data byte 0); a
// negative entry -k means k × n + 2.
int SettingsLength(int type, int slot, uint8_t n) {
    static const int kLengths[9][4] = {
        {3, 29, 85, -10}, {3, 1, 1, 1}, {4, 8, 1, 1}, {3, 1, 1, 1}, {6, 22, 1, 1},
        {4, 10, 1, 1},    {3, 2, 1, 1}, {2, 3, 56, 1}, {23, -5, -5, -5},
    };
    const int i = FindMcfTypeIndex(type);
    if (i < 0 || slot < 1 || slot > 4) return 1;
    const int v = kLengths[i][slot - 1];
    if (v > 0) return v;
    // The row's count cannot carry the telegram past its 110-byte body.
    const int length = -v * n + 2;
    return length > 105 ? 105 : length;
}

// The reference forms: item size, items per telegram, write command (input/output).
struct Form {
    int itemSize, perTelegram, inputCommand, outputCommand;
};
constexpr Form kForms[3] = {{2, 51, 13, 15}, {8, 13, 17, 19}, {36, 2, 23, 25}};

int FormOf(const McfRow& row) {
    if (row.byContent[0] == 255) return 0;
    uint16_t extended;
    std::memcpy(&extended, row.byContent + 32, 2);
    return extended == 0 ? 1 : 2;
}

struct Pending {
    std::vector<uint8_t> record = std::vector<uint8_t>(kMcfRecordSize, 0);
    int command = 0, length = 0, count = 0, slot = 0;
    bool full = false, skipped = false;
    uint8_t* body() { return record.data() + kFieldbusHeaderSize + 5; }
};

}  // namespace

bool BuildFunctionTelegrams(const McfDownloadInput& in, std::vector<std::vector<uint8_t>>& out) {
    out.clear();
    uint8_t type = 0;
    McfRow row{};
    uint8_t start[4] = {in.number, 0, 0, 0};
    if (!in.wholeFunction) {
        const short st = ReadMcfRow(in.number, 0, 0, 0, row, DbOpGetEqual);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
        type = HeaderType(row);
        start[1] = kSlotSettings;
    }
    McfConfigBlock config{};
    Pending t;
    int position = 0;
    short st = DbGetC("MCDEF", 0, start, sizeof start, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    auto belongs = [&](const McfRow& r) {
        return r.byMCFNo == in.number && (in.wholeFunction || r.bySlotType == kSlotSettings);
    };
    while (st == 0 && belongs(row)) {
        uint8_t* b = t.body();
        b[0] = in.number;
        t.slot = row.bySlotNo;
        t.skipped = false;
        switch (row.bySlotType) {
        case kSlotHeader:
            type = HeaderType(row);
            std::memcpy(config.name, row.byContent + 5, 16);
            t.command = 11;
            t.length = 57;
            t.slot = 0;
            break;
        case kSlotInputs:
        case kSlotOutputs: {
            const int f = FormOf(row);
            const Form& form = kForms[f];
            const bool input = row.bySlotType == kSlotInputs;
            t.command = input ? form.inputCommand : form.outputCommand;
            if (row.bySlotNo >= 1 && row.bySlotNo <= 8) {
                uint8_t& counted = (input ? config.inputs : config.outputs)[row.bySlotNo - 1][1];
                ++counted;
            }
            uint8_t* item = b + 2 + t.count * form.itemSize;
            item[0] = static_cast<uint8_t>(position++);
            item[1] = row.byIORef;
            if (f == 1) {
                std::memcpy(item + 2, row.byContent, 4);
                std::memcpy(item + 6, row.byContent + 4, 2);
            } else if (f == 2) {
                std::memcpy(item + 2, row.byContent, 32);
                std::memcpy(item + 34, row.byContent + 32, 2);
            }
            ++t.count;
            b[1] = static_cast<uint8_t>(t.count);
            t.full = t.count >= form.perTelegram;
            t.length = 2 + t.count * form.itemSize;
            break;
        }
        case kSlotSchedules:
            t.command = 21;
            b[2 + t.count] = row.byIORef;
            if (row.bySlotNo >= 1 && row.bySlotNo <= 4) ++config.scheduleCounts[row.bySlotNo - 1];
            ++t.count;
            ++position;
            b[1] = static_cast<uint8_t>(t.count);
            t.full = t.count >= 10;
            t.length = t.count + 2;
            break;
        case kSlotSettings: {
            bool sent = false;
            for (uint8_t s : in.slots) sent = sent || (s != 0 && s == row.bySlotNo);
            if (sent) {
                t.command = 31;
                std::memcpy(b + 1, row.byContent, 104);
                t.length = SettingsLength(type, row.bySlotNo, row.byContent[0]);
                // One row per telegram; a row of a variable slot would not fit beside another.
                t.full = true;
            } else {
                t.skipped = true;
            }
            break;
        }
        default: t.skipped = true; break;
        }
        const uint8_t lastType = row.bySlotType, lastSlot = row.bySlotNo;
        st = DbRelGetC("MCDEF", 0, &row, sizeof row, DbOpGetNext, 0);
        const bool changed = st != 0 || !belongs(row) || row.bySlotType != lastType || row.bySlotNo != lastSlot;
        if (changed || t.full) {
            if (!t.skipped && t.command != 0) {
                BuildMcfRequest(t.record.data(), in.gateway, t.command, t.length, type,
                                static_cast<uint8_t>(t.command == 11 ? 0 : t.slot));
                out.push_back(t.record);
            }
            t = Pending{};
        }
        if (changed) position = 0;
    }
    if (st != 0 && st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return false;
    }
    if (in.wholeFunction && !out.empty()) {
        FillMcfConfigFromType(type, config);
        std::memcpy(out[0].data() + kFieldbusHeaderSize + 6, &config, sizeof config);
    }
    return true;
}

bool StoreFunctionStamp(uint8_t number, int32_t stamp) {
    McfRow row{};
    short st = ReadMcfRow(number, 0, 0, 0, row, DbOpGetEqual);
    if (st == 0) {
        std::memcpy(row.byContent, &stamp, 4);
        st = DbUpdateC("MCDEF", 0, &row, sizeof row);
    }
    if (st != 0) ReportDbError("MCDEF", st);
    return st == 0;
}

namespace {

constexpr UINT_PTR kPauseTimer = 7;

struct Download {
    McfDownloadInput in;
    std::vector<std::vector<uint8_t>> telegrams;
    size_t accepted = 0;
    GlobalStructHandle handle = 0;
    GlobalStructHandle answer = 0;  // the answer waiting for its pause
    HWND dialog = nullptr;
};

void Finish(Download& d, int result) {
    KillTimer(d.dialog, kPauseTimer);
    EndDialog(d.dialog, result);
}

void SendNext(Download& d) {
    if (!PostMcfRequest(d.dialog, d.handle, d.telegrams[d.accepted].data())) Finish(d, kUpdateLocal);
}

// After the pause that paces the gateway: judge the answer and go on.
void OnAnswer(Download& d) {
    SendDlgItemMessage(d.dialog, IDC_PROGRESS, PBM_STEPIT, 0, 0);
    int32_t stamp = 0;
    switch (CheckMcfWriteAnswer(d.answer, &stamp, nullptr)) {
    case 1: Finish(d, kUpdateLocal); return;
    case 2: Finish(d, kUpdateRefused); return;
    default: break;
    }
    if (++d.accepted == d.telegrams.size()) {
        Finish(d, StoreFunctionStamp(d.in.number, stamp) ? kUpdateDone : kUpdateLocal);
        return;
    }
    SendNext(d);
}

INT_PTR CALLBACK UpdateProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Download* d = reinterpret_cast<Download*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<Download*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        d->dialog = dialog;
        ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
        SetWindowText(dialog, LoadMcfText(278).c_str());
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_TRANSFER, dialog);
        d->handle = ZRGlobalAddStructC(nullptr, kMcfRecordSize);
        if (!d->handle) {
            McfMessageBox(202, MB_ICONERROR);
            EndDialog(dialog, kUpdateLocal);
            return TRUE;
        }
        const bool built = BuildFunctionTelegrams(d->in, d->telegrams) && !d->telegrams.empty();
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(d->telegrams.size()));
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
        PasswordTexts texts{};
        auto put = [](char* field, size_t size, int id) { std::strncpy(field, LoadMcfText(id).c_str(), size - 1); };
        put(texts.szTitle, sizeof texts.szTitle, 500);
        put(texts.szSupportText, sizeof texts.szSupportText, 501);
        put(texts.szCheckText, sizeof texts.szCheckText, 502);
        put(texts.szLabel, sizeof texts.szLabel, 503);
        put(texts.szOk, sizeof texts.szOk, 505);
        put(texts.szCancel, sizeof texts.szCancel, 506);
        HWND owner = GetWindow(dialog, GW_OWNER);
        const unsigned area = static_cast<unsigned>(SystemAddressFromText(d->in.gateway) / 128);
        if (!ZRPasCheckPassword(owner, area, &texts)) {
            MessageBox(nullptr, LoadMcfText(504).c_str(), LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR);
            EndDialog(dialog, kUpdateLocal);
            if (owner) {
                PostMessage(owner, WM_CLOSE, 0, 0);
                if (HWND below = GetWindow(owner, GW_OWNER)) PostMessage(below, WM_CLOSE, 0, 0);
            }
            return TRUE;
        }
        if (!built) {
            EndDialog(dialog, kUpdateLocal);
            return TRUE;
        }
        SendNext(*d);
        return TRUE;
    }
    case WM_SVC_DATA:
        // The gateway is given its pause before the answer is judged; the
        // window keeps running meanwhile.
        d->answer = d->handle;
        SetTimer(dialog, kPauseTimer, g_PauseMs, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wParam == kPauseTimer) {
            KillTimer(dialog, kPauseTimer);
            OnAnswer(*d);
        }
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == MCF_REQ_WRITE || HIWORD(lParam) == MCF_REQ_READ || HIWORD(lParam) == MCF_REQ_CHECK) {
            MessageBox(nullptr, LoadMcfText(203).c_str(), LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
            Finish(*d, d->accepted ? kUpdateLineAfter : kUpdateLineBefore);
        }
        return TRUE;
    case WM_DESTROY:
        if (d && d->handle) ZRGlobalDeleteStructC(d->handle);
        if (d) d->handle = 0;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

int RunDownload(HWND owner, const McfDownloadInput& in) {
    // Nothing reaches the gateway without the right to change functions.
    if (g_Mode == kModeView || CheckUserFunctionRight(kRightMasterControl) != 0) {
        McfMessageBox(281, MB_OK | MB_ICONERROR);
        return kUpdateLocal;
    }
    Download d;
    d.in = in;
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_TRANSFER), owner, UpdateProc,
                                           reinterpret_cast<LPARAM>(&d)));
}
