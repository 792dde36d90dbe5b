// The upload of a gateway's set-up into MCDEF: network check, memory and
// function table, states and stamps, the backup check, then per function a
// restore from the backup file or the reads from the gateway, and at the end
// the consistency check. In the reset mode the gateway's set-up is cleared.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "FieldbusRequest.h"
#include "NETCNF.h"
#include "Optimiser.h"
#include "Plantfunc.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

// One run's state, kept on RunUpload's stack and reached through DWLP_USER. The run is driven by
// messages: each gateway answer arrives in OnData, which picks the next request, and posted
// messages lead from one function to the next. The entries are indexed by function number from 1,
// so entry 0 stays unused.
struct Upload {
    char gateway[8] = {};
    HWND dialog = nullptr;
    GlobalStructHandle handle = 0;
    GatewayFunctionEntry entries[kMaxFunctions + 1];
    int functionCount = 0;
    // netInStep decides whether the consistency check runs at the end. cancel is only a flag,
    // which the handlers and loops look at when they next get control.
    bool netInStep = false, cancel = false;
    int statePos = 0;  // where the state requests continue
    std::vector<uint8_t> backup;
    // Both belong to the current function: requests are sent one at a time, and records collects
    // the telegrams in the order in which they are to be stored.
    std::vector<std::vector<uint8_t>> records, requests;
    size_t nextRequest = 0;
    int step = 1, position = 0;
    std::string prefix;
};

// EndDialog only marks the dialog for closing and returns, so a caller must leave its handler
// itself.
void End(Upload& u, int result) { EndDialog(u.dialog, result); }

void Label(Upload& u, const std::string& text) { SetDlgItemText(u.dialog, IDC_LABEL, text.c_str()); }
void Step(Upload& u) { SendDlgItemMessage(u.dialog, IDC_PROGRESS, PBM_STEPIT, 0, 0); }
void Range(Upload& u, int n) {
    SendDlgItemMessage(u.dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, n);
    SendDlgItemMessage(u.dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
}

// The body goes behind the header and five leading bytes, which is where an answer's d[5] lies
// too. The longest body built here has 35 bytes: function number, count and 33 item numbers.
std::vector<uint8_t> Request(const Upload& u, int command, const std::vector<uint8_t>& body, uint8_t value,
                             uint8_t index) {
    std::vector<uint8_t> r(kMcfRecordSize, 0);
    if (!body.empty()) std::memcpy(r.data() + kFieldbusHeaderSize + 5, body.data(), std::min<size_t>(body.size(), 110));
    BuildMcfRequest(r.data(), u.gateway, command, static_cast<int>(body.size()), value, index);
    return r;
}

// A request that cannot be posted ends the dialog with 3, so callers with nothing left to do may
// ignore the result.
bool Send(Upload& u, int command, const std::vector<uint8_t>& body = {}, uint8_t value = 255, uint8_t index = 0) {
    const std::vector<uint8_t> r = Request(u, command, body, value, index);
    if (PostMcfRequest(u.dialog, u.handle, r.data())) return true;
    End(u, 3);
    return false;
}

// Posts only the first request. OnData posts each following one when the answer before it has
// come, with nextRequest as the index of the one outstanding. The list must not be empty.
void SendRequests(Upload& u) {
    u.nextRequest = 0;
    Range(u, static_cast<int>(u.requests.size()));
    if (!PostMcfRequest(u.dialog, u.handle, u.requests[0].data())) End(u, 3);
}

void Box(int first, int second, UINT style) {
    const std::string text = LoadMcfText(first) + "\n" + LoadMcfText(second);
    MessageBeep(MB_OK);
    MessageBox(nullptr, text.c_str(), LoadMcfText(303).c_str(), style | MB_TOPMOST);
}

// The read requests of a settings slot of type 0 slot 4 and type 8 slots 2 to 4.
void SettingsRequests(Upload& u, uint8_t number, uint8_t type, uint8_t slot, int type8Entries) {
    // Thirty entries in three requests of ten, with the item numbers 0 to 9, 10 to 19 and 20 to 29
    // written out in the body.
    if (type == 0 && slot == 4) {
        for (int first = 0; first < 30; first += 10) {
            std::vector<uint8_t> body = {number, 10};
            for (int k = 0; k < 10; ++k) body.push_back(static_cast<uint8_t>(first + k));
            u.requests.push_back(Request(u, 30, body, type, slot));
        }
    } else if (type == 8 && slot >= 2) {
        // 45 entries give three requests: 20 from 0, 20 from 20 and 5 from 40. With no entries no
        // request is added.
        for (int start = 0; start < type8Entries; start += 20) {
            const int n = type8Entries - start < 20 ? type8Entries - start : 20;
            u.requests.push_back(
                Request(u, 30, {number, static_cast<uint8_t>(n), static_cast<uint8_t>(start)}, type, slot));
        }
    } else {
        u.requests.push_back(Request(u, 30, {number}, type, slot));
    }
}

// Asks for the states of up to 18 used functions and remembers in statePos where to go on. 40 used
// functions take requests of 18, 18 and 4, and the next call returns false. body[0] is the count.
bool RequestFunctionStates(Upload& u) {
    std::vector<uint8_t> body = {0};
    for (; u.statePos < kMaxFunctions && body[0] < 18; ++u.statePos)
        if (u.entries[u.statePos + 1].type != 0xFF) {
            body.push_back(static_cast<uint8_t>(u.statePos + 1));
            ++body[0];
        }
    if (body[0] == 0) return false;
    // A failed send still returns true. False means that all states are read, and OnData would
    // then start the backup check in a dialog that is already closing.
    Send(u, 4, body);
    return true;
}

// Decides for each function whether it is restored from the file or read from the gateway. Without
// a usable file the image stays empty and the functions are read.
void CheckBackupFile(Upload& u) {
    std::ifstream in(McfBackupFileName(u.gateway), std::ios::binary);
    if (in) {
        u.backup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const int problem = CheckBackupImage(u.backup);
        if (problem) {
            Box(problem, 268, MB_OK | MB_ICONWARNING);
            u.backup.clear();
        }
    }
    if (!u.backup.empty()) {
        McfBackupHeader h;
        std::memcpy(&h, u.backup.data(), sizeof h);
        bool asked = false;
        for (int n = 1; n <= kMaxFunctions; ++n) {
            GatewayFunctionEntry& e = u.entries[n];
            // The question comes once, at the first stamp that differs. Any answer but Yes ends
            // the upload with 2.
            if (e.stamp != h.stamps[n - 1] && !asked) {
                const std::string text =
                    LoadMcfText(377) + "\n" + LoadMcfText(378) + "\n\n" + LoadMcfText(379);
                if (MessageBox(nullptr, text.c_str(), LoadMcfText(57374).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                    End(u, 2);
                    return;
                }
                asked = true;
            }
            // A restore needs an equal stamp other than 0, a known type and neither status bit
            // 0x02 nor 0x08. A status of 0x09 leaves 0x08 after the mask, so that function is
            // read.
            e.inStep = e.stamp == h.stamps[n - 1] && e.stamp != 0 && IsKnownMcfType(e.type) && !(e.status & 0x0A);
        }
    }
    PostMessage(u.dialog, WM_MCF_NEXT_FUNCTION, 1, 0);
}

// Moves on to the next used function and either reads it or takes it from the backup image. It is
// entered again after StoreRecords until the position passes the last number; restart begins at
// the front.
void NextFunction(Upload& u, bool restart) {
    if (restart) {
        u.prefix = LoadMcfText(275);
        u.position = 0;
        Range(u, u.functionCount);
        u.step = 1;
    }
    char label[120];
    std::snprintf(label, sizeof label, "%s (%d/%d)", u.prefix.c_str(), u.step++, u.functionCount);
    Label(u, label);
    u.records.clear();
    u.requests.clear();
    // Advances at least once, so the function just finished is left behind: from 3, with 4 and 5
    // empty, it stops at 6.
    do ++u.position;
    while (u.position <= kMaxFunctions && u.entries[u.position].type == 0xFF);
    if (u.position > kMaxFunctions) {
        // The check looks the references up in NETCNF, so it runs only when the gateway's checksum
        // matched the stored one. Otherwise the upload ends with 1.
        if (u.netInStep)
            PostMessage(u.dialog, WM_MCF_CHECK_CONSISTENCY, 0, 0);
        else
            End(u, 1);
        return;
    }
    const uint8_t n = static_cast<uint8_t>(u.position);
    GatewayFunctionEntry& e = u.entries[n];
    // The answer to request 10 goes to OnFunctionConfig, which works out the remaining reads.
    if (!e.inStep) {
        Send(u, 10, {n});
        return;
    }
    McfBackupHeader h;
    std::memcpy(&h, u.backup.data(), sizeof h);
    std::vector<uint8_t> reread;
    GetMcfRereadSlots(e.type, reread);
    for (int k = 0; k < h.recordCount[n - 1]; ++k) {
        // Records lie behind the header at a fixed size, numbered across all functions: with a
        // first record of 5, k = 2 is record 7 of the file.
        const size_t at = sizeof h + kMcfRecordSize * (h.firstRecord[n - 1] + k);
        std::vector<uint8_t> r(u.backup.begin() + static_cast<long>(at),
                               u.backup.begin() + static_cast<long>(at + kMcfRecordSize));
        uint8_t index = 0;
        // Write telegrams of slots that are read live are left out, or the slot would be stored
        // once from the file and once more from the gateway.
        if (IdentifyMcfTelegram(r.data() + kFieldbusHeaderSize, nullptr, &index) == 31 &&
            std::find(reread.begin(), reread.end(), index) != reread.end())
            continue;
        u.records.push_back(std::move(r));
    }
    // The live evaporator slots of an optimiser are read whole: three parts of twenty.
    for (uint8_t slot : reread) SettingsRequests(u, n, e.type, slot, kMaxEvaporators);
    // With live slots to read, their answers are appended behind the records from the file and
    // stored together with them.
    if (u.requests.empty())
        PostMessage(u.dialog, WM_MCF_STORE_RECORDS, 0, 0);
    else
        SendRequests(u);
}

// The configuration answer becomes the first record, so the header row is stored first. Its bit
// masks then tell which slots to ask for.
void OnFunctionConfig(Upload& u, const uint8_t* r) {
    const uint8_t* d = r + kFieldbusHeaderSize;
    u.records.emplace_back(r, r + kMcfRecordSize);
    const uint8_t n = d[5];
    // The number is checked before it indexes the table, so the order of these tests matters. A
    // type other than the one in the function table also ends the upload.
    if ((d[6] & 0x10) || n < 1 || n > kMaxFunctions || d[3] != u.entries[n].type) {
        McfMessageBox(272, MB_ICONERROR);
        End(u, 2);
        return;
    }
    // For an unknown type only the header is kept; its slots are not asked for.
    if (!IsKnownMcfType(d[3])) {
        PostMessage(u.dialog, WM_MCF_STORE_RECORDS, 0, 0);
        return;
    }
    const uint8_t type = d[3];
    // Bit i - 1 of the mask stands for slot i, whose form and count lie at formAt + 2i and the
    // byte after. For input slot 1 these are d[28] and d[29].
    auto refs = [&](uint8_t mask, int formAt, const int commands[3]) {
        for (int i = 1; i <= 8; ++i) {
            if (!(mask >> (i - 1) & 1)) continue;
            const uint8_t form = d[formAt + 2 * i] > 2 ? 0 : d[formAt + 2 * i];
            const int count = d[formAt + 2 * i + 1];
            // Items per request for each form. With the 3, 9 and 37 bytes that StoreUploadedRecord
            // takes per item, an answer carries at most 99, 99 or 74 bytes of items. 25 items of
            // form 1 go as 11, 11 and 3.
            const int per[3] = {33, 11, 2};
            for (int first = 0; first < count; first += per[form]) {
                const int items = count - first < per[form] ? count - first : per[form];
                std::vector<uint8_t> body = {n, static_cast<uint8_t>(items)};
                for (int k = 0; k < items; ++k) body.push_back(static_cast<uint8_t>(first + k));
                u.requests.push_back(Request(u, commands[form], body, 255, static_cast<uint8_t>(i)));
            }
        }
    };
    static const int kIn[3] = {12, 16, 22}, kOut[3] = {14, 18, 24};
    refs(d[27], 26, kIn);
    refs(d[44], 43, kOut);
    for (int s = 1; s <= 4; ++s)
        if (d[61] >> (s - 1) & 1) u.requests.push_back(Request(u, 20, {n}, 255, static_cast<uint8_t>(s)));
    // d[29], the item count of input slot 1, also sets how many entries are read for type 8.
    for (int s = 1; s <= 4; ++s)
        if (d[66] >> (s - 1) & 1) SettingsRequests(u, n, type, static_cast<uint8_t>(s), d[29]);
    if (u.requests.empty()) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %d.", LoadMcfText(262).c_str(), n);
        MessageBox(nullptr, text, LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
        End(u, 3);
        return;
    }
    SendRequests(u);
}

// Dispatches the messages waiting (the Cancel button among them); false
// once Cancel was pressed.
bool PumpUntilCancelled(Upload& u) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(u.dialog, &m)) DispatchMessage(&m);
    return !u.cancel;
}

// Stores the current function's telegrams in order and then asks for the next function. Messages
// are pumped before each record, since the loop would otherwise keep Cancel from being noticed.
void StoreRecords(Upload& u) {
    for (const auto& r : u.records) {
        if (!PumpUntilCancelled(u)) {
            End(u, 2);
            return;
        }
        switch (StoreUploadedRecord(r.data(), u.entries)) {
        case 0: break;
        case 2:
            McfMessageBox(272, MB_ICONERROR);
            End(u, 2);
            return;
        case 4:
            // The record could not be placed. Once the file is removed, a later upload finds no
            // image and reads the functions from the gateway.
            if (McfMessageBox(57375, MB_OKCANCEL | MB_ICONERROR) == IDOK)
                std::remove(McfBackupFileName(u.gateway).c_str());
            End(u, 3);
            return;
        default: End(u, 3); return;
        }
    }
    PostMessage(u.dialog, WM_MCF_NEXT_FUNCTION, 0, 0);
}

// The command number of each answer selects the next step: 1, 2, 3, then 4 until all states are
// in, then the reads per function. A pressed Cancel takes effect here, before the answer is used.
void OnData(Upload& u) {
    if (u.cancel) {
        End(u, 2);
        return;
    }
    uint8_t r[kMcfRecordSize] = {};
    if (ZRGlobalGetStructC(u.handle, r, sizeof r) != 0) {
        McfMessageBox(202, MB_ICONERROR);
        End(u, 3);
        return;
    }
    const uint8_t* d = r + kFieldbusHeaderSize;
    switch (IdentifyMcfTelegram(d)) {
    case 1: {
        Step(u);
        NETCNF gw{};
        const short st = ReadGatewayUnit(u.gateway, gw);
        // 4 and 9 mean that no row was found. That counts as a network out of step, not as a
        // database failure.
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("NETCNF", st);
            End(u, 3);
            return;
        }
        uint16_t sum;
        std::memcpy(&sum, d + 5, 2);
        u.netInStep = st == 0 && gw.wNetCnfCheckSum == sum;
        if (!u.netInStep) {
            const std::string text = LoadMcfText(264) + " " + LoadMcfText(265) + "\n" + LoadMcfText(266);
            MessageBeep(MB_OK);
            if (MessageBox(nullptr, text.c_str(), LoadMcfText(57374).c_str(),
                           MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) {
                End(u, 2);
                return;
            }
        }
        Send(u, 2);
        return;
    }
    case 2: {
        Step(u);
        g_Memory = GatewayMemory{};
        uint16_t total, free;
        std::memcpy(&total, d + 5, 2);
        std::memcpy(&free, d + 7, 2);
        // The sizes arrive in units of 1024 bytes: 64 becomes 65536.
        g_Memory.total = total * 1024;
        g_Memory.free = free * 1024;
        // The count from the telegram is cut to 100 and to the room behind d + 11, so the copy
        // stays inside both buffers.
        const int limits = std::min<int>({d[10], 100, static_cast<int>(kFieldbusGen1Data) - 11});
        std::memcpy(g_Memory.limits, d + 11, static_cast<size_t>(limits));
        u.functionCount = d[9];
        if (u.functionCount == 0) {
            End(u, 0);
            return;
        }
        Send(u, 3);
        return;
    }
    case 3:
        Step(u);
        // Function n has its type in d[8 + n]. Replacing the whole entry also drops any earlier
        // status and stamp.
        for (int n = 1; n <= kMaxFunctions; ++n) u.entries[n] = GatewayFunctionEntry{d[8 + n]};
        u.statePos = 0;
        if (!RequestFunctionStates(u)) End(u, 3);
        return;
    case 4:
        Step(u);
        // Six bytes per entry: number, status and a four-byte stamp. Eighteen entries, the most
        // asked for at once, end at byte 114.
        for (int k = 0; k < d[5] && 6 + 6 * k + 6 <= static_cast<int>(kFieldbusGen1Data); ++k) {
            const uint8_t* en = d + 6 + 6 * k;
            if (en[0] < 1 || en[0] > kMaxFunctions) continue;
            u.entries[en[0]].status = en[1];
            std::memcpy(&u.entries[en[0]].stamp, en + 2, 4);
        }
        if (!RequestFunctionStates(u)) CheckBackupFile(u);
        return;
    case 10: OnFunctionConfig(u, r); return;
    case 12: case 14: case 16: case 18: case 20: case 22: case 24: case 30:
        Step(u);
        u.records.emplace_back(r, r + kMcfRecordSize);
        if (++u.nextRequest >= u.requests.size())
            PostMessage(u.dialog, WM_MCF_STORE_RECORDS, 0, 0);
        else if (!PostMcfRequest(u.dialog, u.handle, u.requests[u.nextRequest].data()))
            End(u, 3);
        return;
    case 91: Step(u); End(u, 2); return;
    default:
        McfMessageBox(272, MB_ICONERROR);
        End(u, 2);
        return;
    }
}

// Messages can arrive before WM_INITDIALOG has stored the pointer, and u is null until then.
INT_PTR CALLBACK UploadProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Upload* u = reinterpret_cast<Upload*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        u = reinterpret_cast<Upload*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        u->dialog = dialog;
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
        int first;
        if (g_Mode == kModeReset) {
            Range(*u, 2);
            Label(*u, LoadMcfText(269));
            first = 91;
        } else {
            Range(*u, 4);
            SetWindowText(dialog, LoadMcfText(260).c_str());
            Label(*u, LoadMcfText(274));
            // The table is emptied before the first request and opened again even if the delete
            // failed; only then is the failure looked at.
            DbCloseC("MCDEF");
            DbExRequest all{};
            all.iSqlMode = 1;
            const short st = DbDeleteCEx("MCDEF", 0, &all);
            DbOpenC("MCDEF", -1);
            // Settings rows are numbered on from this key. Function 0 is never stored, so a zeroed
            // key makes the next slot start at 0.
            std::memset(g_LastSettingsKey, 0, sizeof g_LastSettingsKey);
            if (st != 0) {
                EndDialog(dialog, 3);
                return TRUE;
            }
            first = 1;
        }
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_TRANSFER, dialog);
        u->handle = ZRGlobalAddStructC(nullptr, kMcfRecordSize);
        if (!u->handle) {
            McfMessageBox(202, MB_ICONERROR);
            EndDialog(dialog, 3);
            return TRUE;
        }
        Send(*u, first);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // The dialog stays open until the next answer or the next pump sees the flag.
            u->cancel = true;
            Label(*u, LoadMcfText(277));
        }
        return TRUE;
    case WM_SVC_DATA: OnData(*u); return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) >= MCF_REQ_READ && HIWORD(lParam) <= MCF_REQ_CHECK) {
            MessageBox(nullptr, LoadMcfText(203).c_str(), LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
            End(*u, 3);
        }
        return TRUE;
    case WM_MCF_NEXT_FUNCTION: NextFunction(*u, wParam == 1); return TRUE;
    case WM_MCF_STORE_RECORDS: StoreRecords(*u); return TRUE;
    case WM_MCF_CHECK_CONSISTENCY:
        Range(*u, u->functionCount);
        Label(*u, LoadMcfText(276));
        // CheckConsistency's result becomes the dialog's. The callback moves the bar after each
        // function and returns false once Cancel was pressed.
        EndDialog(dialog, CheckConsistency(u->gateway, u->entries, [u](bool advance) {
                      if (advance) Step(*u);
                      return PumpUntilCancelled(*u);
                  }));
        return TRUE;
    case WM_DESTROY:
        // Reached on each way out of the dialog, so the structure is released here and not where
        // the run ends.
        if (u && u->handle) ZRGlobalDeleteStructC(u->handle);
        if (u) u->handle = 0;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// Returns 0 when done or nothing was there to read, 1 when done without the consistency check, 2
// when cancelled or refused, and 3 after a failure. A reset that was answered also ends with 2.
int RunUpload(HWND owner, const char* gateway, const char* /*idCode*/) {
    Upload u;
    std::strncpy(u.gateway, gateway, 7);
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_TRANSFER), owner, UploadProc, reinterpret_cast<LPARAM>(&u)));
}
