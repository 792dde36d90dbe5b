// The session's text clipboard.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "zrplatform/commdlg.h"
#include "zrplatform/session.h"
#include "zrplatform/window.h"

namespace {

std::mutex g_mu;
HWND g_open_by = nullptr;
bool g_open = false;
HGLOBAL g_read = nullptr;  // the block GetClipboardData handed out

std::string clipboard_file() { return zrm::session_dir() + "/clipboard"; }

void free_read_block() {
    if (g_read) {
        GlobalFree(g_read);
        g_read = nullptr;
    }
}

}  // namespace

extern "C" {

BOOL OpenClipboard(HWND owner) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_open = true;
    g_open_by = owner;
    return TRUE;
}

BOOL CloseClipboard(void) {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (!g_open) return FALSE;
        g_open = false;
        g_open_by = nullptr;
    }
    free_read_block();
    return TRUE;
}

BOOL EmptyClipboard(void) {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (!g_open) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    ::unlink(clipboard_file().c_str());
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (!g_open || format != CF_TEXT) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    const auto* bytes = static_cast<const char*>(GlobalLock(mem));
    if (!bytes) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The text up to its NUL, written beside and renamed into place.
    size_t n = strnlen(bytes, GlobalSize(mem));
    std::string path = clipboard_file(), tmp = path + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && ::write(fd, bytes, n) == static_cast<ssize_t>(n);
    if (fd >= 0) ::close(fd);
    GlobalUnlock(mem);
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return nullptr;
    }
    GlobalFree(mem);
    return mem;
}

HANDLE GetClipboardData(UINT format) {
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (!g_open || format != CF_TEXT) return nullptr;
    }
    std::ifstream f(clipboard_file(), std::ios::binary);
    if (!f) return nullptr;
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    free_read_block();
    g_read = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!g_read) return nullptr;
    auto* p = static_cast<char*>(GlobalLock(g_read));
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return g_read;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return format == CF_TEXT && ::access(clipboard_file().c_str(), F_OK) == 0;
}

}  // extern "C"
