// The network choice (dialog 1111).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "GatewayList.h"
#include "Helpers.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRLOG.h"

namespace {

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_NW_LIST); }

// LB_FINDSTRING compares the start of each line, so the search text needs the same leading space
// and three characters that AddNetwork writes: " 012" finds " 012    Dairy".
bool HasNetwork(HWND list, const std::string& net) {
    char line[8];
    std::snprintf(line, sizeof line, " %3.3s", net.c_str());
    return SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line)) != LB_ERR;
}

void AddNetwork(HWND list, const std::string& net, const std::string& text) {
    if (HasNetwork(list, net)) return;
    char line[64];
    std::snprintf(line, sizeof line, " %3.3s    %s", net.c_str(), text.c_str());
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

// The order of the sources decides the text, because AddNetwork skips a network that is already
// listed: a configured unit's name wins over the log data, and this PC comes last. Without log
// data the function returns early, so the PC's own line is left out too.
void Fill(HWND dialog, bool withLogData) {
    HWND list = List(dialog);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    ForEachUnit(true, "???:125", [&](const NETCNF& u) { AddNetwork(list, std::string(u.szSysAdr, 3), u.szIdCode); });
    if (!withLogData) return;
    // The networks of the log data, one after another.
    std::string from = "";
    for (bool first = true;; first = false) {
        DbExRequest req{};
        req.iSqlMode = 1;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                      "where szZRASysAdr %s %s AND byRecType = %d AND lStartTime = %d order by szZRASysAdr limit 1",
                      first ? ">=" : ">", zrsql::QuoteText(from).c_str(), 0, 0);
        ZRLOG head{};
        ZRLOG_KEY2 key{};
        if (DbGetCEx("ZRLOG", 2, &key, sizeof key, &head, sizeof head, 9, 0, &req) != 0) break;
        char a[8] = {};
        std::memcpy(a, head.szZRASysAdr, 7);
        // Three-digit addresses of network 012 sort no higher than "012:999", so the next query
        // with ">" passes all of them and lands on the following network. One row is read per
        // network, however many logs it has.
        from = std::string(a, 3) + ":999";  // the next network
        if (std::strcmp(a, "255:255") != 0) AddNetwork(list, std::string(a, 3), HistdefText(410));
        if (std::string(a, 3) >= "999") break;
    }
    char pc[8], pcName[17];
    ReadPcAddress(pc, pcName);
    AddNetwork(list, std::string(pc, 3), pcName);
}

}  // namespace

INT_PTR CALLBACK HISTDEF014CmdSelNetProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(nullptr, dialog, IDD_NETWORK, 0);
        const int* flag = reinterpret_cast<const int*>(lParam);
        Fill(dialog, flag && *flag == 1);
        char last[8] = {};
        GetPrivateProfileString("Connection", "LastNetwork", "", last, sizeof last, TeskIniFile());
        if (last[0]) {
            char line[8];
            std::snprintf(line, sizeof line, " %3.3s", last);
            SendMessage(List(dialog), LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line));
        }
        // LB_GETCURSEL gives -1 while nothing is selected, so OK stays disabled until a remembered
        // or clicked line is current.
        EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(List(dialog), LB_GETCURSEL, 0, 0) >= 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NW_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(List(dialog), LB_GETCURSEL, 0, 0) >= 0);
            // A selection change ends here; a double-click runs on into the OK branch and accepts
            // the line.
            if (HIWORD(wParam) != LBN_DBLCLK) return TRUE;
            [[fallthrough]];
        case IDOK: {
            const int sel = static_cast<int>(SendMessage(List(dialog), LB_GETCURSEL, 0, 0));
            if (sel < 0) return TRUE;
            char line[64] = {};
            SendMessage(List(dialog), LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
            // Position 0 holds the leading space, so " 012    Dairy" gives "012", which is
            // remembered as text and returned as 12. Network 000 returns 0, which the caller can
            // tell from the -1 of Cancel.
            const std::string net(line + 1, 3);
            WritePrivateProfileString("Connection", "LastNetwork", net.c_str(), TeskIniFile());
            EndDialog(dialog, std::atoi(net.c_str()));
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, -1); return TRUE;
        default: return TRUE;
        }
    }
    return FALSE;
}
