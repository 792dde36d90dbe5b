// The Select Log dialog: the logs of one unit, presenting them and asking
// the log collectors for a collection.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "HistviewRecords.h"
#include "Frame.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "Period.h"
#include "ModelCheck.h"
#include "NETCNF.h"
#include "SelectLog.h"
#include "ServiceMessage.h"
#include "Settings.h"
#include "SqlText.h"
#include "UserLists.h"
#include "ZR32.h"
#include "ZRTAPPL.h"

void LinkHistviewResources();

SelectLogState g_SelectLog;
UINT g_CollectTimeoutMs = 30000;

namespace {

constexpr int kCollectControls[] = {IDC_SL_COLLECT, IDOK, IDCANCEL, IDC_SL_LOGS, IDC_SL_TYPE, IDC_SL_PARAMS};

int Family() { return GetPrivateProfileInt("ZRCCtrl", "DeviceType", 0, TeskIniFile()); }

void EnableCollectControls(HWND dialog, BOOL on) {
    for (int id : kCollectControls) EnableWindow(GetDlgItem(dialog, id), on);
}

bool FillLogs(HWND dialog) {
    SelectLogState& s = g_SelectLog;
    if (s.family == 0) {
        if (!FillFirstGenLogCombo(dialog, s.unitAddress)) return false;
        FillFirstGenParameterList(dialog, s.unitAddress);
    } else if (s.family == 1) {
        if (!FillSecondGenLogCombo(dialog, s.unitAddress, s.unitName, s.family)) return false;
        FillSecondGenParameterList(dialog, s.unitAddress, s.unitName, s.family);
    } else {
        return false;
    }
    UpdateCollectButton(dialog);
    return true;
}

void ReadManagerUnit(HWND dialog) {
    SelectLogState& s = g_SelectLog;
    char tail[256];
    const std::string adr = zrsql::QuoteText(s.unitAddress);
    std::snprintf(tail, sizeof tail,
                  "where szSysAdr = %s AND (iUsType = %d OR iUsType = %d) AND DomainAdr = '%02d' AND SubNetAdr = '%03d'",
                  adr.c_str(), 36, 37, s.domain, s.subnet);
    NETCNF unit{};
    short st = ReadWhere("NETCNF", nullptr, 0, &unit, sizeof unit, DbOpGetEqual, tail);
    if (st != 0) {
        std::snprintf(tail, sizeof tail, "where szSysAdr = %s AND (iUsType = %d OR iUsType = %d)", adr.c_str(), 36, 37);
        st = ReadWhere("NETCNF", nullptr, 0, &unit, sizeof unit, DbOpGetEqual, tail);
    }
    s.virtualAddress = st == 0 ? unit.uVirAddr : 0;
    if (st == 0 && !s.unitName[0]) std::snprintf(s.unitName, sizeof s.unitName, "%.16s", unit.szIdCode);
    std::string name;
    for (const char* p = s.unitName; *p; ++p) name += *p == '&' ? std::string("&&") : std::string(1, *p);
    SetDlgItemText(dialog, IDC_SL_TITLE, (std::string(s.unitAddress) + " " + name).c_str());
}

void Ask(HWND dialog, bool* yes) {
    char first[96] = {}, second[96] = {};
    LoadTextString(dialog, nullptr, 2003, first, sizeof first);
    LoadTextString(dialog, nullptr, 2004, second, sizeof second);
    std::string text = std::string(first) + "\n\n" + second;
    *yes = MessageBox(dialog, text.c_str(), "", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Present(HWND dialog) {
    SelectLogState& s = g_SelectLog;
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_SL_COLLECT), FALSE);
    EnableWindow(dialog, FALSE);
    PeriodKind = static_cast<uint16_t>(GetPeriodChoice(dialog, IDC_SL_PERIOD, 16));
    int64_t start = 0, end = 0;
    PeriodWindowNow(PeriodKind, 64, &start, &end);
    if (s.family == 0) {
        SetDbSelect(0);
        TakeFirstGenSelection(dialog);
    } else {
        SetDbSelect(2);
        TakeSecondGenSelection(dialog);
    }
    OpenGraphFromSelection(dialog, s.family, start, end, IDC_SL_PARAMS);
    EnableWindow(dialog, TRUE);
    UpdateCollectButton(dialog);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
}

void StartCollect(HWND dialog) {
    SelectLogState& s = g_SelectLog;
    if (s.family == 1 && IsVirtualAddressForZSM463_C(&s.virtualAddress) == 1) {
        ShowSM463BlockMessageBox();
        return;
    }
    EnableCollectControls(dialog, FALSE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    if (s.family == 0) {
        char line[128] = {};
        int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_GETCURSEL, 0, 0));
        SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(line));
        char type = std::strlen(line) > 34 ? line[34] : '0';
        if (type == '0') {
            SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("ZRLogDef"));
            bool yes = false;
            Ask(dialog, &yes);
            if (yes) PostMessage(dialog, WM_COMMAND, IDOK, 0);
            EnableCollectControls(dialog, TRUE);
            SetFocus(GetDlgItem(dialog, IDC_SL_COLLECT));
            return;
        }
        // Until a collector answers and ends the conversation.
        SetTimer(dialog, kCollectTimer, g_CollectTimeoutMs, nullptr);
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<uintptr_t>(dialog), MAKELONG(0, SVC_LOGCOLLECT));
        return;
    }
    s.collectorWindow = dialog;
    SecondGenCollectRequest req{};
    std::string lines[MAX_CURVES];
    int items[MAX_CURVES];
    int n = static_cast<int>(SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_GETSELITEMS, MAX_CURVES,
                                                reinterpret_cast<LPARAM>(items)));
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_GETTEXT, items[i], reinterpret_cast<LPARAM>(buf));
        if (std::strlen(buf) < 75) continue;
        SecondGenCollectEntry& e = req.entries[i];
        e.uVirAddr = s.virtualAddress;
        e.wLogGrp = static_cast<uint16_t>(LineNumber(buf, 36));
        e.wLogProbe = static_cast<uint16_t>(LineNumber(buf, 58));
        e.wLogDid = static_cast<uint16_t>(LineNumber(buf, 40));
        e.wCid = static_cast<uint16_t>(LineNumber(buf, 44));
        e.wVid = static_cast<uint16_t>(LineNumber(buf, 50));
        e.byLogType = static_cast<uint8_t>(buf[56] - '0');
    }
    ZRTAPPL appl{};
    char key[9] = "ZR2LOGC";
    HWND collector = nullptr;
    if (DbGetC("ZRTAPPL", 0, key, 8, &appl, sizeof appl, DbOpGetEqual, 0) == 0)
        collector = reinterpret_cast<HWND>(static_cast<uintptr_t>(appl.hWnd));
    SetTimer(dialog, kCollectTimer, g_CollectTimeoutMs, nullptr);
    s.collectHandle = ZRGlobalAddStructC(&req, sizeof req);
    if (s.collectHandle && collector)
        PostMessage(collector, WM_COLLECT_NOW, reinterpret_cast<WPARAM>(dialog), MAKELONG(s.collectHandle, REQ_COLLECT_NOW));
}

void DropRequest() {
    if (g_SelectLog.collectHandle) ZRGlobalDeleteStructC(g_SelectLog.collectHandle);
    g_SelectLog.collectHandle = 0;
}

void OnAnswer(HWND dialog, WPARAM wParam, LPARAM lParam) {
    SelectLogState& s = g_SelectLog;
    HWND from = reinterpret_cast<HWND>(wParam);
    switch (HIWORD(lParam)) {
    case SVC_ZRCB_LOGVIEW:
        s.starterWindow = from;
        break;
    case SVC_LOGCOLLECT: {
        if (s.collectorWindow) break;  // the first collector that answers
        s.collectorWindow = from;
        char line[128] = {};
        int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_GETCURSEL, 0, 0));
        SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(line));
        FirstGenCollectRequest req{};
        req.byNetwork = static_cast<uint8_t>(LineNumber(line, 26));
        req.wLogNo = static_cast<uint16_t>(LineNumber(line, 35));
        s.collectHandle = ZRGlobalAddStructC(&req, sizeof req);
        if (s.collectHandle)
            PostMessage(from, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(dialog),
                        MAKELONG(s.collectHandle, REQ_COLLECT_BEFORE_CHANGE));
        else
            PostMessage(dialog, WM_SVC_ANSWER, 0, MAKELONG(0, REQ_COLLECT_BEFORE_CHANGE));
        break;
    }
    case REQ_COLLECT_BEFORE_CHANGE: {
        KillTimer(dialog, kCollectTimer);
        DropRequest();
        if (LOWORD(lParam) == 0) {
            ShowTextMessageCaption(dialog, 2002, 0, MB_ICONEXCLAMATION);
        } else {
            SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("ZRA61Log"));
            bool yes = false;
            Ask(dialog, &yes);
            if (yes) s.presentAfterCollect = true;
        }
        HWND collector = s.collectorWindow ? s.collectorWindow : dialog;
        SendMessage(collector, WM_SVC_END, reinterpret_cast<WPARAM>(dialog), 0);
        break;
    }
    default:
        break;
    }
}

void OnEnd(HWND dialog) {
    SelectLogState& s = g_SelectLog;
    if (!s.collectorWindow) {
        if (HWND main = GetParent(dialog)) PostMessage(main, WM_CLOSE, 0, 0);
        DestroyWindow(dialog);
        s.dialog = nullptr;
        return;
    }
    s.collectorWindow = nullptr;
    KillTimer(dialog, kCollectTimer);
    EnableCollectControls(dialog, TRUE);
    UpdateCollectButton(dialog);
    SetFocus(GetDlgItem(dialog, IDC_SL_COLLECT));
    if (s.presentAfterCollect) PostMessage(dialog, WM_COMMAND, IDOK, 0);
    s.presentAfterCollect = false;
}

void OnInit(HWND dialog, const char* address) {
    SelectLogState& s = g_SelectLog;
    g_DbSelect = 0;
    s.collectHandle = 0;
    s.collectorWindow = s.starterWindow = nullptr;
    s.presentAfterCollect = false;
    std::memset(s.unitAddress, 0, sizeof s.unitAddress);
    std::snprintf(s.unitAddress, sizeof s.unitAddress, "%.7s", address ? address : "");
    s.unitName[0] = 0;
    s.dialog = dialog;
    s.family = Family();
    int stop = 250;
    SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    InitDialogWindow(nullptr, dialog, IDD_SELECTLOG, 0);
    ReadCurveColors(0);
    FillPeriodCombo(dialog, IDC_SL_PERIOD, 16);
    if (s.family == 1) {
        FillLogTypeCombo(dialog, 1);
        ReadManagerUnit(dialog);
    } else {
        FillLogTypeCombo(dialog, 0);
        SetDlgItemText(dialog, IDC_SL_TITLE, (std::string(s.unitAddress) + " " + s.unitName).c_str());
    }
    FillLogs(dialog);
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<uintptr_t>(dialog), MAKELONG(0, SVC_ZRCB_LOGVIEW));
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
}

}  // namespace

// A unit address is three digits, a colon and three digits.
static bool IsUnitAddress(const char* text) {
    if (!text || std::strlen(text) < 7) return false;
    for (int i = 0; i < 7; ++i) {
        if (i == 3 ? text[i] != ':' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

INT_PTR CALLBACK SelectLogDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_SelectLog.family = Family();
    switch (msg) {
    case WM_INITDIALOG:
        OnInit(dialog, reinterpret_cast<const char*>(lParam));
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SL_TYPE:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                char text[8];
                std::snprintf(text, sizeof text, "%d",
                              static_cast<int>(SendDlgItemMessage(dialog, IDC_SL_TYPE, CB_GETCURSEL, 0, 0)));
                WriteHistviewText("iType", text);
                if (!FillLogs(dialog)) EnableWindow(GetDlgItem(dialog, IDC_SL_COLLECT), FALSE);
            }
            return 1;
        case IDC_SL_LOGS:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                if (g_SelectLog.family == 0)
                    FillFirstGenParameterList(dialog, g_SelectLog.unitAddress);
                else
                    FillSecondGenParameterList(dialog, g_SelectLog.unitAddress, g_SelectLog.unitName, 1);
                UpdateCollectButton(dialog);
            }
            return 1;
        case IDC_SL_PARAMS:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                EnableWindow(GetDlgItem(dialog, IDOK),
                             SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_GETSELCOUNT, 0, 0) > 0);
            return 1;
        case IDOK:
            Present(dialog);
            return 1;
        case IDC_SL_COLLECT:
            StartCollect(dialog);
            return 1;
        case IDCANCEL:
            EnableWindow(GetDlgItem(dialog, IDC_SL_COLLECT), FALSE);
            EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            if (!g_SelectLog.starterWindow) g_SelectLog.starterWindow = dialog;
            PostMessage(g_SelectLog.starterWindow, WM_SVC_END, reinterpret_cast<WPARAM>(dialog),
                        MAKELONG(0, SVC_ZRCB_LOGVIEW));
            return 1;
        default:
            return 0;
        }
    case WM_TIMER:
        if (wParam == kCollectTimer && g_SelectLog.collectorWindow != nullptr) {
            // The collector never answered: give the controls back.
            KillTimer(dialog, kCollectTimer);
            DropRequest();
            ShowTextMessageCaption(dialog, 2002, 0, MB_ICONEXCLAMATION);
            g_SelectLog.presentAfterCollect = false;
            OnEnd(dialog);
            return 1;
        }
        if (wParam == kCollectTimer) {
            // A first-generation collect that no collector answered.
            KillTimer(dialog, kCollectTimer);
            ShowTextMessageCaption(dialog, 2002, 0, MB_ICONEXCLAMATION);
            EnableCollectControls(dialog, TRUE);
            UpdateCollectButton(dialog);
            return 1;
        }
        return 0;
    case WM_SVC_ANSWER:
        OnAnswer(dialog, wParam, lParam);
        return 1;
    case WM_SVC_END:
    case WM_SVC_DDE_TERMINATE:
        OnEnd(dialog);
        return 1;
    default:
        return 0;
    }
}

HWND CreateSelectLogDialog(HWND owner, const char* unitAddress, uint8_t domain, uint8_t subnet) {
    LinkHistviewResources();  // the dialog template
    g_SelectLog.domain = domain;
    g_SelectLog.subnet = subnet;
    // An address that is not "nnn:nnn" lists nothing rather than reaching a query.
    const char* address = IsUnitAddress(unitAddress) ? unitAddress : "";
    return CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SELECTLOG), owner, SelectLogDlgProc,
                             reinterpret_cast<LPARAM>(address));
}

// ---- hand-over to the graph ----

namespace {
GraphData* g_lastGraph = nullptr;
GraphData* g_unshownGraph = nullptr;
}

GraphData* LastGraph() { return g_lastGraph; }

namespace {

int16_t LoadSelection(HWND dialog, GraphData* g, int family) {
    return family == 0 ? LoadFirstGenCurves(dialog, g, 1, &PeriodStart, &PeriodEnd)
                       : LoadSecondGenCurves(dialog, g, 1, &PeriodStart, &PeriodEnd);
}

// The samples of a load go before the block is loaded again.
void DropSamples(GraphData* g) {
    if (g->hSamples) SampleBlocks::Free(g->hSamples);
    g->hSamples = 0;
}

bool Drawable(int16_t flags) { return flags >= 0 && (flags & LOAD_DRAWABLE); }
bool MoreBefore(int16_t flags) { return flags >= 0 && (flags & LOAD_MORE_BEFORE); }

void ReportTruncated(HWND dialog, int16_t flags) {
    if (flags >= 0 && (flags & LOAD_TRUNCATED)) ShowTextMessageCaption(dialog, 520, 576, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

int16_t OpenGraphFromSelection(HWND dialog, int family, int64_t start, int64_t end, int modeId) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The graph shown before goes with its window.
    if (g_GraphWindow) CloseGraphView(g_MainWindow);
    ReadCurveColors(0);
    g_lastGraph = CreateGraphData();
    if (!g_lastGraph) return -1;
    if (family == -1) {
        // The selected user list names the curves and their database.
        const uint8_t index = LoadUserListSelection(dialog);
        SetDbSelect(index);
        family = GetTableKind(index) == 0 ? 0 : 1;
    }
    g_lastGraph->byLogGeneration = static_cast<uint8_t>(family == 0 ? 0 : 1);
    PeriodStart = start;
    PeriodEnd = end;
    int16_t flags = LoadSelection(dialog, g_lastGraph, family);
    ReportTruncated(dialog, flags);
    if (!Drawable(flags) && MoreBefore(flags)) {
        PeriodWindowAt(PeriodKind, &PeriodStart, &PeriodEnd);
        DropSamples(g_lastGraph);
        flags = LoadSelection(dialog, g_lastGraph, family);
    }
    // The log viewer goes back period by period to the samples before; the
    // loader reports nothing before 1990, which ends the walk.
    while (modeId == 106 && !Drawable(flags) && MoreBefore(flags)) {
        DropSamples(g_lastGraph);
        StepPeriodWindow(PeriodKind, &PeriodStart, &PeriodEnd, 1);
        flags = LoadSelection(dialog, g_lastGraph, family);
        ReportTruncated(dialog, flags);
    }
    if (!g_MainWindow) {
        // Without a main window the block is only kept.
        FreeGraphData(g_unshownGraph);
        g_unshownGraph = g_lastGraph;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return flags;
    }
    const uint32_t handle = RegisterGraphBlock(g_lastGraph);
    HWND graph = CreateGraphWindow(g_lastGraph, flags < 0 ? 0 : flags, SW_SHOW);
    if (!graph) {
        FreeGraphBlock(handle);
        g_lastGraph = nullptr;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return flags;
    }
    ShowGraphBlock(graph, handle);
    LayoutGraphView(g_MainWindow);
    EnableGraphButtons(g_MainWindow, 1, IDC_GV_CANCEL);
    ShowWindow(dialog, SW_HIDE);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return flags;
}
