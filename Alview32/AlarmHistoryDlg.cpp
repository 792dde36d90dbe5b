// The alarm list dialog in its three modes (history, one unit, unaccepted):
// opening and registration with the alarm receiver, the reading with its
// message pump, the counter and title, the selection rules, the buttons,
// the layout and the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "commctrl.h"
#include "CommonHelpers.h"
#include "MySQLDirect.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"
#include "ZRWindowServices.h"

namespace {

constexpr int kLeftAnchored[] = {IDC_STATUS, IDC_COUNTER, IDC_PERIOD};
constexpr int kRightAnchored[] = {IDC_SERVICE, IDC_HIDE, IDC_NEXT_PERIOD, IDC_PREV_PERIOD, IDC_VIEWS,
                                  IDC_PRINT,   IDC_ACCEPT, IDCANCEL};
constexpr int kReadingButtons[] = {IDC_HIDE, IDC_SERVICE, IDC_VIEWS, IDC_ACCEPT, IDC_PRINT, IDC_NEXT_PERIOD,
                                   IDC_PREV_PERIOD};

void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

std::string Ini(const char* section, const char* key, const char* def, const std::string& file) {
    char buf[300] = {};
    GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
    return buf;
}

}  // namespace

std::string CountClause(const LISTKRIT& k, const std::string& from, const std::string& to) {
    char clause[256] = "";
    if (k.bUkvtAlarmer && !k.bKvtAlarmer)
        std::snprintf(clause, sizeof clause,
                      "where dtAKvitTid = '0000-00-00 00:00:00' AND dtAOpsTid > '%s' AND dtAOpsTid < '%s' ",
                      from.c_str(), to.c_str());
    else if (!k.bUkvtAlarmer && k.bKvtAlarmer)
        std::snprintf(clause, sizeof clause,
                      "where dtAKvitTid != '0000-00-00 00:00:00'  AND dtAOpsTid > '%s' AND dtAOpsTid < '%s' ",
                      from.c_str(), to.c_str());
    else if (k.bUkvtAlarmer && k.bKvtAlarmer)
        std::snprintf(clause, sizeof clause, "where  dtAOpsTid > '%s' AND dtAOpsTid < '%s' ", from.c_str(),
                      to.c_str());
    return clause;
}

uint32_t CountAlarmRows(const std::string& clause) {
    DbExRequest req{};
    req.iSqlMode = AlarListExCount;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", clause.c_str());
    const short rc = DbGetCEx("ALARLIST", 13, nullptr, 0, nullptr, 0, 11, 0, &req);
    if (rc >= 0 && rc < 32767) return static_cast<uint32_t>(rc);
    // The record interface carries 16 bits: the full number from the server.
    CMySQLDirect direct;
    if (direct.Execute("SELECT COUNT(*) FROM ALARLIST " + clause, 1) != 0) return rc > 0 ? rc : 0;
    zrsql::Row row = direct.FetchRow();
    const uint32_t n = row && row[0] ? static_cast<uint32_t>(std::strtoul(row[0], nullptr, 10)) : 0;
    direct.FreeResult();
    return n;
}

bool ServiceArguments(const char* address, std::string* argument) {
    const std::string a = address;
    const size_t first = a.find('.'), last = a.rfind('.'), colon = a.find(':');
    if (first == std::string::npos || colon == std::string::npos || colon < last) return false;
    const std::string p1 = a.substr(0, first);
    const std::string p2 = first < last ? a.substr(first + 1, last - first - 1) : std::string();
    const std::string p3 = a.substr(last + 1, colon - last - 1);
    const std::string after = a.substr(colon + 1);
    const std::string p4 = after == "1001" ? std::string("000") : (after.empty() ? after : after.substr(1));
    *argument = "7," + p3 + ":" + p4 + "," + p1 + "," + p2 + ",ALARMLIST";
    return true;
}

bool CAlarmHistoryDlg::Create(HWND parent) {
    hwnd = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_ALARM_HISTORY), parent, DlgProc,
                             reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr && !destroying;
}

INT_PTR CALLBACK CAlarmHistoryDlg::DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    CAlarmHistoryDlg* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CAlarmHistoryDlg*>(lParam);
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        self->hwnd = dlg;
    } else {
        self = reinterpret_cast<CAlarmHistoryDlg*>(GetWindowLongPtr(dlg, DWLP_USER));
    }
    if (!self) return FALSE;
    const INT_PTR r = self->Handle(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(dlg, DWLP_USER, 0);
        self->hwnd = nullptr;
        // A reading or acceptance that pumped the destruction ends first.
        if (self->inRead) self->deleteLater = true;
        else delete self;
    }
    return r;
}

void CAlarmHistoryDlg::OnInit() {
    if (mode == kUnacceptedMode) list.SetListMode(true);
    list.Attach(GetDlgItem(hwnd, IDC_ALARMS));
    CenterWindow(hwnd);
    ZRShowDlgTxtTaskName(kAlviewTask, IDD_ALARM_HISTORY, hwnd);
    ZRSetAnsiFont(hwnd, 0);
    hideText = AlviewText(180);
    unhideText = AlviewText(181);
    pictures = LoadLibrary("PICBANK32.DLL");
    const std::string ini = AlviewIni();
    maxRows = static_cast<int>(GetPrivateProfileInt("MaxLines", "Alarm", 20000, ini.c_str()));
    if (maxRows < 1) maxRows = 20000;
    if (GetPrivateProfileInt("ALARM_LIST_CONFIG", "DISABLE_ALARM", 0, TeskIniFile()) == 1) {
        serviceLock = true;
        WritePrivateProfileString("ALARM_LIST_CONFIG", "DISABLE_ALARM", "0", TeskIniFile());
    }
    if (mode == kUnacceptedMode) {
        Av().unacceptedCountComplete = false;
        regCode = 69, unregCode = 70;
        baseTitle = AlviewText(115);
        section = "KritAlarmReceiver";
        views.SetReceiverDefaults();
        for (int id : {IDC_HIDE, IDC_PREV_PERIOD, IDC_NEXT_PERIOD, IDC_VIEWS, IDC_SERVICE})
            ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
    } else {
        regCode = 61, unregCode = 63;
        baseTitle = AlviewText(114);
        section = mode == kUnitMode ? "KritAlarmService" : "Krit";
        views.ReadViewOptions(section.c_str());
        if (mode == kUnitMode) {
            views.SetUnitAddress(unitAddress);
            SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_ZRCB_ALARMS));
        }
    }
    views.section = section;
    views.singleUnit = mode == kUnitMode;
    InstallKeepOnTop(hwnd, section.c_str());
    MeasureLayout();
    WINDOWPLACEMENT wp{};
    int col = 0, dir = 0;
    if (LoadWindowState(section.c_str(), &wp, &col, &dir)) {
        SetWindowPlacement(hwnd, &wp);
        list.SetSort(col, dir);
    }
    SetDlgItemText(hwnd, IDC_PERIOD, "");
    ShowWindow(hwnd, SW_SHOW);
    // Registration with the alarm receiver.
    receiver = nullptr;
    SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_ALARMRECV_VIEW));
    if (receiver) {
        PostMessage(receiver, AV_COPY_REGISTER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, regCode));
        PostMessage(receiver, WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, regCode));
    }
    list.DeleteAllItems();
    for (AlviewQueues& q : Av().queues) q.Clear();
    PostMessage(hwnd, WM_COMMAND, IDM_READ, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void CAlarmHistoryDlg::MeasureLayout() {
    layout.Measure(hwnd, IDC_ALARMS, {std::begin(kLeftAnchored), std::end(kLeftAnchored)},
                   {std::begin(kRightAnchored), std::end(kRightAnchored)});
}

void CAlarmHistoryDlg::OnSize() { layout.Apply(hwnd); }

void CAlarmHistoryDlg::RefreshTitle() {
    std::string t = baseTitle;
    if (!listNote.empty()) t += " - " + listNote;
    if (!hiddenNote.empty()) t += " - " + hiddenNote;
    SetWindowText(hwnd, t.c_str());
}

void CAlarmHistoryDlg::RefreshCounter(bool query) {
    const LISTKRIT k = views.krit;
    char text[64];
    if (mode != kUnacceptedMode) {
        if (!k.bActiveAlarms && query) {
            std::string from, to;
            views.GetSqlPeriod(&from, &to);
            dbCount = CountAlarmRows(CountClause(k, from, to));
        }
        std::snprintf(text, sizeof text, "%u [%u]", dbCount, static_cast<unsigned>(list.GetItemCount()));
    } else if (Av().unacceptedCountComplete) {
        if (query) dbCount = CountAlarmRows("where dtakvitTid = '0000-00-00 00:00:00'");
        std::snprintf(text, sizeof text, "%u", dbCount);
    } else {
        std::snprintf(text, sizeof text, "%u ", static_cast<unsigned>(search.FoundCount()));
    }
    SetDlgItemText(hwnd, IDC_COUNTER, text);
}

void CAlarmHistoryDlg::Read(const LISTKRIT* stepped) {
    if (inRead) return;
    inRead = true;
    ReadOnce(stepped);
    inRead = false;
    if (deleteLater) delete this;
}

void CAlarmHistoryDlg::ReadOnce(const LISTKRIT* stepped) {
    const LISTKRIT k = stepped ? *stepped : views.GetCriteria(0);
    if (mode != kUnacceptedMode) {
        std::string name, from, to;
        views.GetPeriodTexts(&name, &from, &to);
        SetDlgItemText(hwnd, IDC_PERIOD, (from + " -> " + to).c_str());
    }
    changesPending = false;
    Av().unacceptedCountComplete = false;
    // 1.
    if (GetAsyncKeyState(VK_F5)) {
        list.DeleteAllItems();
        Queues().Clear();
    }
    // 2.
    list.SetRedraw(false);
    SetDlgItemText(hwnd, IDC_STATUS, AlviewText(142).c_str());
    SetDlgItemText(hwnd, IDCANCEL, AlviewText(144).c_str());
    for (int id : kReadingButtons) Enable(hwnd, id, false);
    stopRequested = false;
    busy = true;
    list.bulk = true;
    // 3.
    search.PrepareSearch(k, 0, GetDlgItem(hwnd, IDC_COUNTER));
    list.SetFilterSettings(k.bActiveAlarms != 0, UnacceptedOnly(k) || mode == kUnacceptedMode);
    // 4.
    SetDlgItemText(hwnd, IDC_STATUS, AlviewText(mode == kUnacceptedMode ? 171 : 143).c_str());
    SetDlgItemText(hwnd, IDCANCEL, AlviewText(145).c_str());
    RefreshTitle();
    RefreshCounter();
    // 5.
    const std::string cmdline = Ini("ALARM_LIST_CONFIG", "CMDLINE", "", TeskIniFile()).substr(0, 99);
    std::string unitKind;
    if (mode == kUnitMode && cmdline.find("ZRCB") != std::string::npos) {
        std::vector<std::string> pieces;
        size_t start = 0;
        for (size_t p; (p = cmdline.find('`', start)) != std::string::npos; start = p + 1)
            pieces.push_back(cmdline.substr(start, p - start));
        pieces.push_back(cmdline.substr(start));
        if (pieces.size() > 3) unitKind = pieces[3].substr(0, 3);
    }
    // 6.
    bool full = false;
    ALARLIST active{}, cancel{};
    for (bool next = false; !stopRequested && !search.FetchNext(&active, &cancel, next); next = true) {
        const bool checkCancel = unitKind == "36" || unitKind == "37" || search.drainingCopy;
        if (!checkCancel || !cancel.dtAOpsTid[0] || list.FindByCancel(cancel) < 0) {
            const int sense = active.dtAOpsTid[0] ? CAlarmSearch::ActiveSense(active) : 1;
            if (list.AddAlarm(&active, &cancel, sense) < 0) {
                full = true;
                break;
            }
        }
        if (search.FoundCount() % 10 == 0) RefreshCounter(false);
        if (list.GetItemCount() >= maxRows) {
            full = true;
            break;
        }
        PumpMessages();
        if (!hwnd || destroying) return;
    }
    const bool stopped = stopRequested;
    search.EndReading();
    // 7.
    busy = false;
    ApplyQueues();
    // 8.
    if (!Av().userStoppedReading && (mode == kUnacceptedMode || k.bUkvtAlarmer))
        Av().unacceptedCountComplete = true;
    // 9.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (mode != kUnacceptedMode && UnacceptedOnly(k)) list.eventCount = search.FoundCount();
    RefreshCounter();
    // 10.
    if (stopped) ShowWarningText(137, MB_ICONINFORMATION);
    else if (full) ShowWarningText(164, MB_ICONINFORMATION);
    // 11.
    // A reading cut by a database error lacks rows as a full list does.
    listNote = full || stopped || search.Failed() ? AlviewText(147)
                                                  : (search.RowsLeftOut() ? AlviewText(148) : std::string());
    hiddenNote = search.HiddenSkipped() ? AlviewText(182) : std::string();
    RefreshTitle();
    // 12.
    Enable(hwnd, IDC_NEXT_PERIOD, k.nPeriodType != 5);
    Enable(hwnd, IDC_PREV_PERIOD, k.nPeriodType != 5);
    Enable(hwnd, IDC_VIEWS, true);
    Enable(hwnd, IDC_PRINT, list.GetItemCount() > 0);
    list.Sort();
    list.SetRedraw(true);
}

void CAlarmHistoryDlg::UpdateSelection() {
    selectionPosted = false;
    bool acceptable = false;
    int counted = 0, hidden = 0;
    const std::vector<int> sel = list.Selected();
    for (int i : sel) {
        const uint32_t f = list.GetItemFlags(i);
        if (((f & ITEM_ACTIVE) && !(f & ITEM_ACTIVE_ACCEPTED)) || ((f & ITEM_CANCELLED) && !(f & ITEM_CANCEL_ACCEPTED)))
            acceptable = true;
        if ((f & (ITEM_ACTIVE | ITEM_CANCELLED)) != (ITEM_ACTIVE | ITEM_CANCELLED)) {
            ++counted;
            if (f & ITEM_HIDDEN) ++hidden;
        }
    }
    Enable(hwnd, IDC_ACCEPT, acceptable);
    Enable(hwnd, IDC_HIDE, counted > 0);
    const std::string& want = counted > 0 && hidden == counted ? unhideText : hideText;
    char now[64] = {};
    GetDlgItemText(hwnd, IDC_HIDE, now, sizeof now);
    if (want != now) SetDlgItemText(hwnd, IDC_HIDE, want.c_str());
    if (lastChanged >= 0 && list.GetItemCount() > 0 && sel.size() == 1) {
        AlarmListItem it;
        if (list.CopyItem(sel[0], &it)) {
            const ALARLIST& r = (it.flags & ITEM_ACTIVE) ? it.active : it.cancel;
            std::snprintf(kindText, sizeof kindText, "%u", static_cast<unsigned>(r.byDeviceType));
        }
    }
    Enable(hwnd, IDC_SERVICE, sel.size() == 1 && std::strcmp(kindText, "34") != 0 &&
                                  std::strcmp(kindText, "35") != 0 && !serviceLock);
}

void CAlarmHistoryDlg::StepPeriod(int step) {
    if (mode == kUnacceptedMode) return;  // no periods in the unaccepted list
    const LISTKRIT k = views.GetCriteria(step);
    list.DeleteAllItems();
    Queues().Clear();
    Read(&k);
}

void CAlarmHistoryDlg::OnService() {
    const std::string ini = TeskIniFile();
    const std::string program = Ini("TaskList", "ZRCB", "ZRCB.EXE", ini).substr(0, 32);
    const std::string dir = Ini("INSTALL", "DefaultDir", "C:\\ZRM", ini).substr(0, 260);
    int row = lastChanged;
    if (row < 0) {
        const std::vector<int> sel = list.Selected();
        if (sel.empty()) return;
        row = lastChanged = sel[0];
    }
    AlarmListItem it;
    if (!list.CopyItem(row, &it)) return;
    std::string argument;
    if (!ServiceArguments(it.addressText, &argument)) return;
    if (!std::strcmp(kindText, "36") || !std::strcmp(kindText, "37"))
        WritePrivateProfileString("ZRCCtrl", "DeviceType", "1", ini.c_str());
    else if (!std::strcmp(kindText, "31") || !std::strcmp(kindText, "32") || !std::strcmp(kindText, "33"))
        WritePrivateProfileString("ZRCCtrl", "DeviceType", "0", ini.c_str());
    // The program and its one argument, each quoted: row texts never become
    // further arguments.
    const std::string path = dir.empty() ? program : dir + "\\" + program;
    std::string line = QuoteArgument(path) + " " + QuoteArgument(argument);
    STARTUPINFO si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (CreateProcess(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        ShowWindow(hwnd, SW_HIDE);
    }
}

void CAlarmHistoryDlg::OnClose() {
    if (busy) {
        stopRequested = true;
        Av().userStoppedReading = true;
        search.StopSearch();
        return;
    }
    if (mode == kUnitMode && partner) {
        if (!PostMessage(partner, WM_SVC_END, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_ZRCB_ALARMS)))
            Destroy();
        return;
    }
    if (receiver) {
        PostMessage(receiver, AV_COPY_REGISTER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, unregCode));
        PostMessage(receiver, WM_SVC_REQUEST4, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, unregCode));
    }
    Destroy();
}

void CAlarmHistoryDlg::Destroy() {
    if (destroying) return;
    destroying = true;
    if (hwnd) DestroyWindow(hwnd);
}

void CAlarmHistoryDlg::OnAccept() {
    modalChild = true;
    const bool nested = inRead;
    inRead = true;
    RunAlarmAccept(this);
    inRead = nested;
    modalChild = false;
    if (deleteLater && !nested) {
        delete this;
        return;
    }
    if (hwnd) {
        PostMessage(hwnd, AV_SELECTION, 0, 0);
        RefreshCounter();
    }
}

INT_PTR CAlarmHistoryDlg::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND from = reinterpret_cast<HWND>(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_SVC_FIND:
        if (HIWORD(lParam) == SVC_ALARMVIEW_DLG)
            PostMessage(from, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, SVC_ALARMVIEW_DLG));
        return TRUE;
    case WM_SVC_ANSWER:
        switch (HIWORD(lParam)) {
        case SVC_ALARMRECV_VIEW: receiver = from; break;
        case 63:
        case 70: Destroy(); break;
        case SVC_ZRCB_ALARMS: partner = from; break;
        default: break;
        }
        return TRUE;
    case WM_SVC_DATA:
        if (HIWORD(lParam) == AV_KIND_ROW) {
            OnRowCopy(LOWORD(lParam));
        } else if (HIWORD(lParam) == AV_KIND_ACCEPTED || HIWORD(lParam) == AV_KIND_ACCEPT_COPY) {
            alrecv::AlarmCopy c{};
            const short st = ZRGlobalGetStructC(LOWORD(lParam), &c, sizeof c);
            ZRGlobalDeleteStructC(LOWORD(lParam));
            if (st == 0) OnAcceptCopy(c, true);
        }
        return TRUE;
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds && cds->cbData == sizeof(alrecv::AlarmCopy) && cds->lpData) {
            alrecv::AlarmCopy c{};
            std::memcpy(&c, cds->lpData, sizeof c);
            OnAcceptCopy(c, true);
        }
        SetWindowLongPtr(hwnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_SVC_END:
    case WM_SVC_DDE_TERMINATE:
        if (HIWORD(lParam) == SVC_ALARMVIEW_DLG) {
            ShowWindow(hwnd, SW_SHOW);
        } else if (from && from == partner) {
            partner = nullptr;
            if (!receiver || !PostMessage(receiver, WM_SVC_REQUEST4, reinterpret_cast<WPARAM>(hwnd),
                                          MAKELONG(0, unregCode)))
                Destroy();
        }
        return TRUE;
    case AV_SELECTION:
        UpdateSelection();
        return TRUE;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        LRESULT r = 0;
        if (hdr->idFrom == IDC_ALARMS && list.OnNotify(hdr, &r)) {
            SetWindowLongPtr(hwnd, DWLP_MSGRESULT, r);
            return TRUE;
        }
        if (hdr->idFrom == IDC_ALARMS && hdr->code == LVN_ITEMCHANGED) {
            const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((nm->uChanged & LVIF_STATE) && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED)) {
                lastChanged = nm->iItem;
                if (!selectionPosted) {
                    selectionPosted = true;
                    PostMessage(hwnd, AV_SELECTION, 0, 0);
                }
            } else {
                lastChanged = -1;
            }
            return TRUE;
        }
        return FALSE;  // the dialog's default answer
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_READ: Read(); break;
        case IDM_SELECT_ALL:
            list.SetRedraw(false);
            for (int i = 0; i < list.GetItemCount(); ++i) list.Select(i, true);
            list.SetRedraw(true);
            break;
        case IDC_ACCEPT: OnAccept(); break;
        case IDC_PRINT: PrintAlarmList(this); break;
        case IDC_VIEWS:
            // On OK the list is read again with the new criteria.
            if (views.RunDialog(hwnd) != IDOK) return TRUE;
            MeasureLayout();
            list.DeleteAllItems();
            Queues().Clear();
            PostMessage(hwnd, WM_COMMAND, IDM_READ, 0);
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        case IDC_NEXT_PERIOD: StepPeriod(1); break;
        case IDC_PREV_PERIOD: StepPeriod(2); break;
        case IDC_HIDE: OnHide(); break;
        case IDC_SERVICE: OnService(); break;
        case IDCANCEL: OnClose(); break;
        case IDOK: break;  // Enter does nothing
        default: break;
        }
        return TRUE;
    case WM_SETCURSOR:
        if (busy) {
            SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
            SetWindowLongPtr(hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND: return ToggleKeepOnTop(hwnd, wParam, section.c_str());
    case WM_SIZE:
        if (GetDlgItem(hwnd, IDC_ALARMS) && !layout.anchors.empty()) OnSize();
        return FALSE;
    case WM_GETMINMAXINFO: {
        if (!layout.MinTrackSize(hwnd, reinterpret_cast<MINMAXINFO*>(lParam))) return FALSE;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam == IDC_NEXT_PERIOD || wParam == IDC_PREV_PERIOD) {
            TeskDrawButton(di, pictures, wParam == IDC_NEXT_PERIOD ? 2501 : 2502, 24);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY: {
        destroying = true;
        busy = false;
        stopRequested = true;
        if (pictures) FreeLibrary(pictures);
        pictures = nullptr;
        if (mode != kUnacceptedMode) views.WriteViewOptions();
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        if (GetWindowPlacement(hwnd, &wp)) SaveWindowState(section.c_str(), &wp, list.sortColumn, list.sortDirection);
        list.window = nullptr;
        DialogClosed(this);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
