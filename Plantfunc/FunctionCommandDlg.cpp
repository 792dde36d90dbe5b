// Deleting, starting and stopping functions in the gateway, and the file
// dialog that refuses invalid file names.
#include <algorithm>
#include <cstring>

#include "FieldbusRequest.h"
#include "Plantfunc.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"
#include <commctrl.h>
#include <commdlg.h>

namespace {

McfListItem* FindItem(std::vector<McfListItem>& items, uint8_t number) {
    auto it = std::find_if(items.begin(), items.end(), [&](const McfListItem& i) { return i.number == number; });
    return it == items.end() ? nullptr : &*it;
}

// ---- the question about a referenced yearly schedule ----

struct ReferencedBy {
    std::string subject;
    std::vector<std::string> lines;
};

INT_PTR CALLBACK ReferencedProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const ReferencedBy* r = reinterpret_cast<const ReferencedBy*>(lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_REFERENCED, dialog);
        SetDlgItemText(dialog, IDC_REFSUBJECT, r->subject.c_str());
        HWND list = GetDlgItem(dialog, IDC_REFLIST);
        int tab = 15;
        SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
        for (const std::string& l : r->lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kRefSkip:
        case IDCANCEL: EndDialog(dialog, kRefSkip); return TRUE;
        case kRefStop: EndDialog(dialog, kRefStop); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

short FunctionsUsingSchedule(uint8_t schedule, std::vector<uint8_t>& users) {
    users.clear();
    uint8_t key[2] = {kSlotSchedules, schedule};
    McfRow row{};
    short st = DbGetC("MCDEF", 1, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    while (st == 0 && row.bySlotType == kSlotSchedules && row.byIORef == schedule) {
        users.push_back(row.byMCFNo);
        st = DbGetC("MCDEF", 1, key, sizeof key, &row, sizeof row, DbOpGetNext, 0);
    }
    return st == 0 || st == 9 || st == 4 ? 0 : st;
}

int CheckScheduleReferences(HWND owner, const McfListItem& item) {
    if (item.type != 0) return kRefPass;
    std::vector<uint8_t> users;
    if (const short st = FunctionsUsingSchedule(item.number, users); st != 0) {
        ReportDbError("MCDEF", st);
        return kRefPass;
    }
    if (users.empty()) return kRefPass;
    ReferencedBy r;
    char text[80];
    std::snprintf(text, sizeof text, "%d   %s", item.number, item.name.c_str());
    r.subject = text;
    for (uint8_t n : users) {
        McfRow h{};
        const short st = ReadMcfRow(n, 0, 0, 0, h, DbOpGetEqual);
        if (st != 0 && st != 4) {
            ReportDbError("MCDEF", st);
            return kRefSkip;
        }
        std::snprintf(text, sizeof text, "%d\t%s", n, st == 0 ? HeaderName(h).c_str() : "???");
        r.lines.push_back(text);
    }
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_REFERENCED), owner, ReferencedProc, reinterpret_cast<LPARAM>(&r)));
}

bool DeleteFunctionRows(uint8_t number, std::string& name) {
    McfRow row{};
    short st = ReadMcfRow(number, 0, 0, 0, row, DbOpGetGreaterOrEqual);
    while (st == 0 && row.byMCFNo == number) {
        if (row.bySlotType == 0 && row.bySlotNo == 0 && row.byIORef == 0) name = HeaderName(row);
        if ((st = DbDeleteC("MCDEF", 0)) != 0) break;
        st = ReadMcfRow(number, 0, 0, 0, row, DbOpGetGreaterOrEqual);
    }
    if (st != 0 && st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return false;
    }
    return true;
}

namespace {

constexpr UINT WM_DELETE_NEXT = 1127;

struct CommandRun {
    char gateway[8] = {};
    std::vector<uint8_t> numbers;
    std::vector<McfListItem>* items = nullptr;
    int mode = 0;  // start/stop: 12 or 13
    int index = -1;
    bool cancelled = false;
    std::vector<std::string> names;
    GlobalStructHandle handle = 0;
    HWND dialog = nullptr;
};

bool PostCommand(CommandRun& c, int command, const std::vector<uint8_t>& body) {
    uint8_t r[kMcfRecordSize] = {};
    if (!BuildMcfRequest(r, c.gateway, command, static_cast<int>(body.size()), 255, 0)) return false;
    std::memcpy(r + kFieldbusHeaderSize + 5, body.data(), std::min<size_t>(body.size(), 110));
    return PostMcfRequest(c.dialog, c.handle, r);
}

bool OpenCommand(CommandRun& c, HWND dialog, LPARAM lParam) {
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    c.dialog = dialog;
    c.handle = ZRGlobalAddStructC(nullptr, kMcfRecordSize);
    if (!c.handle) McfMessageBox(202, MB_ICONERROR);
    return c.handle != 0;
}

void CloseCommand(CommandRun* c) {
    if (c && c->handle) ZRGlobalDeleteStructC(c->handle);
    if (c) c->handle = 0;
}

void CommunicationError() {
    MessageBox(nullptr, LoadMcfText(203).c_str(), LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void Step(CommandRun& c, int steps = 1) {
    for (int i = 0; i < steps; ++i) SendDlgItemMessage(c.dialog, IDC_PROGRESS, PBM_STEPIT, 0, 0);
}

void DeleteNext(CommandRun& c) {
    ++c.index;
    if (c.index >= static_cast<int>(c.numbers.size()) || c.cancelled) {
        EndDialog(c.dialog, 0);
        return;
    }
    const uint8_t n = c.numbers[static_cast<size_t>(c.index)];
    char text[120];
    std::snprintf(text, sizeof text, "%s %d", LoadMcfText(263).c_str(), static_cast<int>(c.numbers.size()) - c.index);
    SetWindowText(c.dialog, text);
    McfListItem item;
    item.number = n;
    if (const McfListItem* it = FindItem(*c.items, n)) item = *it;
    std::snprintf(text, sizeof text, "%-16s   %03d", item.name.c_str(), n);
    SetDlgItemText(c.dialog, IDC_LABEL, text);
    switch (CheckScheduleReferences(c.dialog, item)) {
    case kRefStop: EndDialog(c.dialog, 0); return;
    case kRefSkip:
        Step(c, 2);
        PostMessage(c.dialog, WM_DELETE_NEXT, 0, 0);
        return;
    default: break;
    }
    if (!PostCommand(c, 90, {1, n})) EndDialog(c.dialog, 2);
}

void DeleteAnswered(CommandRun& c) {
    Step(c);
    if (CheckMcfWriteAnswer(c.handle, nullptr, nullptr) != 0) {
        EndDialog(c.dialog, 1);
        return;
    }
    const uint8_t n = c.numbers[static_cast<size_t>(c.index)];
    McfListItem* it = FindItem(*c.items, n);
    g_Memory.free += GetMcfTypeSetupSize(it ? it->type : 0xFF);
    std::string name;
    if (!DeleteFunctionRows(n, name)) {
        EndDialog(c.dialog, 2);
        return;
    }
    c.names.push_back(name);
    if (it) c.items->erase(c.items->begin() + (it - c.items->data()));
    Step(c);
    PostMessage(c.dialog, WM_DELETE_NEXT, 0, 0);
}

INT_PTR CALLBACK DeleteProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    CommandRun* c = reinterpret_cast<CommandRun*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        c = reinterpret_cast<CommandRun*>(lParam);
        if (!OpenCommand(*c, dialog, lParam)) {
            EndDialog(dialog, 2);
            return TRUE;
        }
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_TRANSFER, dialog);
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(2 * c->numbers.size()));
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
        PostMessage(dialog, WM_DELETE_NEXT, 0, 0);
        return TRUE;
    case WM_DELETE_NEXT: DeleteNext(*c); return TRUE;
    case WM_SVC_DATA: DeleteAnswered(*c); return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == MCF_REQ_WRITE) {
            CommunicationError();
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            c->cancelled = true;
        }
        return TRUE;
    case WM_DESTROY:
        if (c && !c->names.empty()) LogMcfEvent(c->gateway, c->names, 1123);
        CloseCommand(c);
        return FALSE;
    }
    return FALSE;
}

// Applies a start or stop the gateway accepted to each function's header.
int StartStopAnswered(CommandRun& c) {
    int32_t stamp = 0;
    if (CheckMcfWriteAnswer(c.handle, &stamp, nullptr) != 0) return 2;
    const bool start = c.mode == kCommandStart;
    for (uint8_t n : c.numbers) {
        McfRow h{};
        short st = ReadMcfRow(n, 0, 0, 0, h, DbOpGetEqual);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return 3;
        }
        bool marksLeft = false;
        if (!start && (HeaderStatus(h) & (kHeaderError | kHeaderConflict))) {
            // The reference rows are collected first, so the rewrites do not
            // disturb the scan.
            std::vector<McfRow> refs;
            McfRow r{};
            st = ReadMcfRow(n, kSlotInputs, 1, 0, r, DbOpGetGreaterOrEqual);
            while (st == 0 && r.byMCFNo == n && (r.bySlotType == kSlotInputs || r.bySlotType == kSlotOutputs)) {
                refs.push_back(r);
                st = ReadMcfRow(r.byMCFNo, r.bySlotType, r.bySlotNo, r.byIORef, r, DbOpGetGreater);
            }
            for (McfRow& ref : refs) {
                if (st != 0 && st != 9 && st != 4) break;
                st = 0;
                if (ref.wValue & 0x300) {
                    ref.wValue = static_cast<uint16_t>(ref.wValue & ~0x100);
                    st = ReadMcfRow(ref.byMCFNo, ref.bySlotType, ref.bySlotNo, ref.byIORef, r, DbOpGetEqual);
                    if (st == 0) st = DbUpdateC("MCDEF", 0, &ref, sizeof ref);
                }
                marksLeft = marksLeft || ref.wValue != 0;
            }
            if (st != 0 && st != 9 && st != 4) {
                ReportDbError("MCDEF", st);
                return 3;
            }
        }
        if ((st = ReadMcfRow(n, 0, 0, 0, h, DbOpGetEqual)) != 0) {
            ReportDbError("MCDEF", st);
            return 3;
        }
        c.names.push_back(HeaderName(h));
        uint8_t* b = reinterpret_cast<uint8_t*>(&h);
        McfListItem* it = FindItem(*c.items, n);
        if (start) {
            b[kRowStatus] |= kHeaderStarted;
            if (it) it->state |= kListStarted;
        } else {
            b[kRowStatus] &= static_cast<uint8_t>(~kHeaderStarted);
            if (it) it->state &= static_cast<uint16_t>(~kListStarted);
            if (!marksLeft) {
                b[kRowStatus] &= static_cast<uint8_t>(~(kHeaderError | kHeaderConflict));
                if (it) it->state &= static_cast<uint16_t>(~kListError);
            }
        }
        std::memcpy(b + kRowStamp, &stamp, 4);
        if ((st = DbUpdateC("MCDEF", 0, &h, sizeof h)) != 0) {
            ReportDbError("MCDEF", st);
            return 3;
        }
    }
    LogMcfEvent(c.gateway, c.names, start ? 1121 : 1122);
    return 0;
}

INT_PTR CALLBACK StartStopProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    CommandRun* c = reinterpret_cast<CommandRun*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        c = reinterpret_cast<CommandRun*>(lParam);
        ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, 2);
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
        if (!OpenCommand(*c, dialog, lParam)) {
            EndDialog(dialog, 3);
            return TRUE;
        }
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_TRANSFER, dialog);
        SetWindowText(dialog, LoadMcfText(c->mode == kCommandStart ? 258 : 259).c_str());
        SetDlgItemText(dialog, IDC_LABEL, LoadMcfText(257).c_str());
        std::vector<uint8_t> body{static_cast<uint8_t>(c->numbers.size())};
        body.insert(body.end(), c->numbers.begin(), c->numbers.end());
        if (!PostCommand(*c, c->mode == kCommandStart ? 70 : 80, body)) EndDialog(dialog, 3);
        return TRUE;
    }
    case WM_SVC_DATA:
        Step(*c);
        EndDialog(dialog, StartStopAnswered(*c));
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == MCF_REQ_WRITE) {
            CommunicationError();
            EndDialog(dialog, 2);
        }
        return TRUE;
    case WM_DESTROY: CloseCommand(c); return FALSE;
    }
    return FALSE;
}

int RunCommand(HWND owner, DLGPROC proc, CommandRun& c) {
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_TRANSFER), owner, proc, reinterpret_cast<LPARAM>(&c)));
}

}  // namespace

int RunDeleteFunctions(HWND owner, const char* gateway, const std::vector<uint8_t>& numbers,
                       std::vector<McfListItem>& items) {
    CommandRun c;
    std::snprintf(c.gateway, sizeof c.gateway, "%.7s", gateway);
    c.numbers = numbers;
    c.items = &items;
    return RunCommand(owner, DeleteProc, c);
}

int RunStartStopFunctions(HWND owner, int mode, const char* gateway, const std::vector<uint8_t>& numbers,
                          std::vector<McfListItem>& items) {
    CommandRun c;
    std::snprintf(c.gateway, sizeof c.gateway, "%.7s", gateway);
    c.numbers = numbers;
    c.items = &items;
    c.mode = mode;
    return RunCommand(owner, StartStopProc, c);
}

bool IsAcceptedFileName(const char* path) {
    CString name(path);
    RemoveSpaces(name);
    const std::string s = static_cast<const char*>(name);
    const size_t cut = s.find_last_of("\\:/");
    const std::string last = cut == std::string::npos ? s : s.substr(cut + 1);
    if (IsValidFileName(CString(last.c_str()))) return true;
    MessageBeep(MB_OK);
    const std::string text = last + "\n" + LoadMcfText(282);
    MessageBox(nullptr, text.c_str(), LoadMcfText(303).c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

bool RunFileDialog(HWND owner, bool open, const char* defaultExt, std::string& fileName, DWORD flags,
                   const char* filter, const char* initialDir, const char* title) {
    char buffer[MAX_PATH] = {};
    std::snprintf(buffer, sizeof buffer, "%s", fileName.c_str());
    for (;;) {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = sizeof buffer;
        ofn.lpstrDefExt = defaultExt;
        ofn.lpstrInitialDir = initialDir;
        ofn.lpstrTitle = title;
        ofn.Flags = flags;
        if (!(open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn))) return false;
        if (IsAcceptedFileName(buffer)) {
            fileName = buffer;
            return true;
        }
    }
}
