#include "LineBase.h"

#include <cstdio>
#include <cstring>

#include "zrplatform/shell.h"

#include "Ipdrv2_32.h"

namespace ipdrv2 {

void LineInbox::Put(HWND window, Chunk c) {
    {
        std::lock_guard<std::mutex> g(m_);
        chunks_.push_back(std::move(c));
    }
    PostMessage(window, WM_LINE_INBOX, 0, 0);
}

bool LineInbox::Take(Chunk& c) {
    std::lock_guard<std::mutex> g(m_);
    if (chunks_.empty()) return false;
    c = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
}

void LineInbox::Clear() {
    std::lock_guard<std::mutex> g(m_);
    chunks_.clear();
}

LineBase::LineBase(FrameQueues& q, Router& r, int line, bool tcp, uint32_t baud)
    : queues_(q), router_(r), link_(*this, tcp, baud), line_(line) {}

uintptr_t LineBase::TakeNext(uint8_t* area) {
    if (!MaySend()) return 0;
    Element e = queues_.Dequeue(line_);
    uint8_t* d = queues_.Data(e);
    if (!d) return 0;
    currentUnit_ = GetU32(d + el::kUnitKey);
    std::memcpy(area, d + el::kFrame, kFrameArea);
    return e;
}

void LineBase::DropUnit() {
    for (int p = 0; p < kPriorities; ++p)
        while (Element e = queues_.RemoveByUnitKey(currentUnit_, line_, p)) queues_.Free(e);
}

bool LineBase::Deliver(const uint8_t* area, size_t count) {
    if (queues_.Total() >= kQueueLimit) return false;
    Element e = queues_.Allocate();
    uint8_t* d = queues_.Data(e);
    if (!d) return false;
    std::memcpy(d + el::kFrame, area, count);
    d[el::kFlags] |= el::kRouteFlag;
    d[el::kLine] = static_cast<uint8_t>(line_);
    PutU16(d + el::kSource, router_.pcAddress());
    const bool closing = d[el::kFunction] == 3;
    uint32_t learned = 0;
    const bool learnt = LearnUnitKey(d, &learned);
    bool kept = false;
    router_.Route(e, 2, &kept);
    if (kept) {
        queues_.Free(e);
        return false;
    }
    if (learnt) LearnedUnit(learned);
    if (closing) ClosingTelegram();
    return true;
}

void LineBase::AddIcon(const std::string& text, const char* word, unsigned port, const std::string& baud, int iconA,
                       int iconB) {
    HWND owner = D().main;
    if (!owner || iconShown_) return;
    icons_[0] = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(iconA));
    icons_[1] = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(iconB));
    NOTIFYICONDATA n{};
    n.cbSize = sizeof n;
    n.hWnd = owner;
    n.uID = static_cast<UINT>(line_);
    n.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    n.uCallbackMessage = WM_CONFIG_CHANGED;  // 1034, which the main window leaves alone
    n.hIcon = icons_[0];
    std::snprintf(n.szTip, sizeof n.szTip, "%s\n%s %u,%s", text.c_str(), word, port == 255 ? 1u : port, baud.c_str());
    iconShown_ = Shell_NotifyIcon(NIM_ADD, &n) != 0;
    iconImage_ = 0;
}

void LineBase::SwapIcon() {
    if (!iconShown_) return;
    iconImage_ ^= 1;
    NOTIFYICONDATA n{};
    n.cbSize = sizeof n;
    n.hWnd = D().main;
    n.uID = static_cast<UINT>(line_);
    n.uFlags = NIF_ICON;
    n.hIcon = icons_[iconImage_];
    Shell_NotifyIcon(NIM_MODIFY, &n);
}

void LineBase::RemoveIcon() {
    if (!iconShown_) return;
    NOTIFYICONDATA n{};
    n.cbSize = sizeof n;
    n.hWnd = D().main;
    n.uID = static_cast<UINT>(line_);
    Shell_NotifyIcon(NIM_DELETE, &n);
    for (HICON& i : icons_) {
        if (i) DestroyIcon(i);
        i = nullptr;
    }
    iconShown_ = false;
}

void LineBase::StartTimer(UINT_PTR id, UINT ms) {
    if (window_) D().timers.Start(window_, static_cast<uint16_t>(id), ms, line_, GetTickCount());
}

void LineBase::StopTimer(UINT_PTR id) { D().timers.Cancel(static_cast<uint16_t>(id), line_); }

void LineBase::StopAllTimers() { D().timers.CancelLine(line_); }

void LineBase::ResetLink() {
    if (uintptr_t cur = link_.currentElement()) queues_.Free(static_cast<Element>(cur));
    link_.Reset();
}

const char* DriverText(int number) {
    switch (number) {
        case 2: return "version";
        case 3: return "IPDRV/2 Communication Driver";
        case 10: return "Blacklisted";
        case 12: return "Show Blacklisted";
        case 100: return "Error opening # ";
        case 101: return "Address error on # ";
        case 102: return "SockOption error on # ";
        case 103: return "Bind error on # ";
        case 110: return "Not possible to initiate # for incomming calls!";
        case 111: return "Not possible to initiate # for dialing up!";
        case 203: return "Window Not Created MAIN";
        case 204: return "FATAL ERROR";
        case 205: return "Window Not Created BRENLOW";
        case 207: return "Warning";
        case 208: return "Window Not Created MDM/2";
        case 209: return "Window Not Created WinSock";
        case 210: return "Error";
        default: return "";
    }
}

void ReportEvent(int text, const std::string& what) {
    HWND main = D().main;
    if (!main) return;
    PostMessage(main, WM_REPORT_EVENT, static_cast<WPARAM>(text), reinterpret_cast<LPARAM>(new std::string(what)));
}

}  // namespace ipdrv2
