// The channels of the trace window: each one's lines, jobs, call times and
// statistics, driven by the records the drivers send.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Commspy32.h"
#include "ServiceMessage.h"

namespace commspy {
namespace {

// The group button of a channel (0: none).
int GroupButton(int c) {
    if (c >= 30) return IDC_SM_MDM;
    if (c >= 20) return IDC_ZRA_TCP;
    if (c >= 10) return IDC_ZRA_MDM;
    switch (c) {
    case 2: return IDC_ZRA_WINSOCK;
    case 3: return IDC_J5;
    case 4: return IDC_GSM;
    case 5: return IDC_SM_WINSOCK;
    case 8: return IDC_SC_WINSOCK;
    default: return 0;
    }
}

// The last line in view.
void ScrollToEnd(HWND list) {
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    const int height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    RECT r{};
    GetClientRect(list, &r);
    const int rows = height > 0 ? (r.bottom - r.top) / height : 1;
    const int top = count - (rows > 0 ? rows : 1);
    SendMessage(list, LB_SETTOPINDEX, top > 0 ? top : 0, 0);
}

}  // namespace

ChannelLists& Lists() {
    static ChannelLists lists;
    return lists;
}

const std::string& ChannelLists::Separator() {
    static const std::string separator(40, '=');
    return separator;
}

void ChannelLists::Clear() {
    for (Channel& c : channels_) {
        if (c.list && IsWindow(c.list)) DestroyWindow(c.list);
        c = Channel{};
    }
    shown_ = -1;
}

bool ChannelLists::OnRecord(ULONG_PTR code, const void* data, size_t size) {
    if (!data || size != sizeof(CommTraceRecord)) return false;
    CommTraceRecord r;
    std::memcpy(&r, data, sizeof r);
    r.szText[sizeof r.szText - 1] = 0;
    const int c = commtrace::ChannelOf(r.byChannel);
    if (c >= commtrace::kChannels) return false;
    Channel& ch = channels_[c];
    switch (code) {
    case CD_COMMSPY_NEWCHANNEL:
        Show(c);
        if (dialog_) {
            if (int button = GroupButton(c)) ShowWindow(GetDlgItem(dialog_, button), SW_SHOW);
        }
        NewChannel(c);
        CloseJob(c);
        if (dialog_) LayOutDialog(dialog_);
        return true;
    case CD_COMMSPY_STATE:
        ch.last = r;
        if (strcasecmp(r.szText, commtrace::kSystemManagerState) == 0) ch.job = 1;
        CloseJob(c);
        return true;
    case CD_COMMSPY_LINE:
        ch.last = r;
        if (CurrentSettings().options & kOptFollow) Show(c);
        AddLine(c, r.szText);
        if (ch.list) ScrollToEnd(ch.list);
        return true;
    default:
        return false;
    }
}

void ChannelLists::NewChannel(int c) {
    Channel& ch = channels_[c];
    if (ch.list && IsWindow(ch.list)) DestroyWindow(ch.list);
    ch.list = nullptr;
    if (!dialog_) return;
    DWORD style = WS_CHILD | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT;
    if (c == shown_) style |= WS_VISIBLE;
    ch.list = CreateWindowEx(0, "LISTBOX", "", style, 0, 0, 10, 10, dialog_,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_FIRST_LIST + c)), nullptr, nullptr);
    if (!ch.list) return;
    SendMessage(ch.list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), FALSE);
    SendMessage(ch.list, LB_INITSTORAGE, static_cast<WPARAM>(CurrentSettings().jobLimit) * 15, 50);
}

void ChannelLists::AddLine(int c, const std::string& text) {
    if (HWND list = channels_[c].list) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ChannelLists::CloseJob(int c) {
    Channel& ch = channels_[c];
    HWND list = ch.list;
    if (list) SendMessage(list, WM_SETREDRAW, FALSE, 0);
    if (list && ch.job > CurrentSettings().jobLimit) {
        // The oldest job goes: every line up to its separator.
        const LRESULT end = SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(Separator().c_str()));
        if (end != LB_ERR) {
            for (LRESULT i = end; i >= 0; --i) SendMessage(list, LB_DELETESTRING, 0, 0);
        }
    }
    if (ch.job > 0) {
        const time_t now = time(nullptr);
        if (ch.last.tConnect > 0) {
            const int64_t duration = static_cast<int64_t>(now) - ch.last.tConnect;
            AddLine(c, commtrace::TimeStamp(static_cast<time_t>(ch.last.tConnect)) + ", <-> " +
                           commtrace::Duration(duration));
            if (ch.last.tCallStart > 0) ch.setupTotal += static_cast<int64_t>(now) - ch.last.tCallStart - duration;
            ch.connectedTotal += duration;
            ++ch.connections;
        } else if (ch.last.bCallStartSet) {
            ++ch.failedCalls;
        }
        AddLine(c, Separator());
    }
    ++ch.job;
    if (CurrentSettings().options & kOptShowTime) AddLine(c, commtrace::TimeStamp(time(nullptr)));
    if (list) {
        ScrollToEnd(list);
        SendMessage(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
    if (c == shown_) UpdateStatistics();
}

void ChannelLists::Show(int c) {
    if (c < 0 || c >= commtrace::kChannels) return;
    if (c != shown_) {
        shown_ = c;
        for (int i = 0; i < commtrace::kChannels; ++i) {
            if (channels_[i].list) ShowWindow(channels_[i].list, i == c ? SW_SHOW : SW_HIDE);
        }
        if (dialog_) {
            char text[16] = {};
            if (c >= 30) {
                std::snprintf(text, sizeof text, "MDM-%d", c - 29);
                SetDlgItemText(dialog_, IDC_SM_MDM, text);
            } else if (c >= 20) {
                std::snprintf(text, sizeof text, "TCP-%d", c - 19);
                SetDlgItemText(dialog_, IDC_ZRA_TCP, text);
            } else if (c >= 10) {
                std::snprintf(text, sizeof text, "MDM-%d", c - 9);
                SetDlgItemText(dialog_, IDC_ZRA_MDM, text);
            }
        }
    }
    UpdateStatistics();
}

void ChannelLists::Cycle(int first, int last) {
    const int from = shown_ >= first && shown_ <= last ? shown_ : last;
    for (int step = 1; step <= last - first + 1; ++step) {
        const int c = first + (from - first + step) % (last - first + 1);
        if (channels_[c].list) {
            Show(c);
            return;
        }
    }
}

void ChannelLists::ClearShown() {
    if (shown_ < 0) return;
    Channel& ch = channels_[shown_];
    if (ch.list) SendMessage(ch.list, LB_RESETCONTENT, 0, 0);
    ch.last.tCallStart = ch.last.tConnect = 0;
    ch.last.bCallStartSet = ch.last.bConnectSet = 0;
    ch.connections = ch.failedCalls = 0;
    ch.setupTotal = ch.connectedTotal = 0;
    UpdateStatistics();
}

std::string ChannelLists::StatisticsLine(int c) const {
    const Channel& ch = channels_[c];
    char text[128];
    std::snprintf(text, sizeof text, "%s  /  %s  /  %ld  /  %ld", commtrace::Duration(ch.setupTotal, 3, false).c_str(),
                  commtrace::Duration(ch.connectedTotal, 3, false).c_str(), static_cast<long>(ch.connections),
                  static_cast<long>(ch.failedCalls));
    return text;
}

void ChannelLists::UpdateStatistics() {
    if (!dialog_ || shown_ < 0 || !(CurrentSettings().options & kOptCommStatistics)) return;
    const Channel& ch = channels_[shown_];
    if (ch.setupTotal < 0 || ch.connectedTotal < 0) return;
    SetDlgItemText(dialog_, IDC_COMM_STATISTICS, StatisticsLine(shown_).c_str());
}

}  // namespace commspy
