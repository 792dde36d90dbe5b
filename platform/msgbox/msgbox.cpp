// Message boxes without a screen: the presenter seam, the handler a test
// installs, and the log of unattended boxes.
#include "zrplatform/msgbox.h"
#include "zrplatform/dialog.h"
#include "zrplatform/presentation.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "zrplatform/session.h"
#include "../win/internal.h"
#include "../dialog/internal.h"

namespace zrm {

namespace {

// Windows-1252 bytes 0x80..0x9F as Unicode; the five unassigned bytes keep
// their own value, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The range test keeps the index within the table's 32 entries. Bytes outside it are their own
// Unicode value, so 0xAE gives U+00AE while 0x80 takes entry 0, U+20AC.
char32_t cp1252_to_unicode(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
}

// The reverse of cp1252_to_unicode, by searching the same table: U+20AC is found at index 0 and
// becomes byte 0x80. A character the code page lacks, such as U+4E2D, becomes a question mark.
char unicode_to_cp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Null and empty both give an empty string, so a caller that treats a null text differently must
// test for it first, as MessageBoxW does for the caption.
std::string narrow_from_wide(LPCWSTR w) {
    std::string out;
    if (!w) return out;
    for (; *w; ++w) {
        char16_t c = *w;
        // Surrogates are caught before the table lookup so that a pair yields one question mark,
        // not two. Reading w[1] stays inside the string: at worst it is the terminating zero,
        // which fails the range test, so a lone half also yields one mark.
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair stands for one character outside the code page.
            if (c <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) ++w;
            out += '?';
            continue;
        }
        out += unicode_to_cp1252(c);
    }
    return out;
}

// Three bytes are the longest form needed, because log_field passes only results of
// cp1252_to_unicode, none above U+FFFF. U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A text as one readable log field: UTF-8, quotes, backslashes and control
// characters escaped, so a box always takes exactly one line.
std::string log_field(const std::string& s) {
    std::string out = "\"";
    // Taking each byte as unsigned keeps 0x80 and above positive; as signed values they would
    // compare below 0x20 and be escaped as control characters.
    for (unsigned char b : s) {
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                out += hex;
            } else {
                append_utf8(out, cp1252_to_unicode(b));
            }
        }
    }
    out += '"';
    return out;
}

// Both zero-based and 1900-based fields of tm are corrected here, and nanoseconds are cut, not
// rounded, to milliseconds: 999999999 gives 999, so the field stays at three digits.
std::string utc_stamp() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 1000000L));
    return buf;
}

// Held over both outputs, so lines from this process's threads do not mix and appear in the same
// order on stderr and in the file.
std::mutex g_log_mutex;

// One line to stderr and to the session's log. A single write with
// O_APPEND keeps lines of several processes whole.
void write_log_line(const std::string& body) {
    std::string line = utc_stamp() + " pid " + std::to_string(getpid()) + " " + body + "\n";
    std::lock_guard<std::mutex> lock(g_log_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // The path is asked for and the file opened anew for each line, so a changed session folder
    // takes effect at once. If the open fails, the line has still reached stderr.
    int fd = open(message_box_log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char* p = line.data();
    size_t left = line.size();
    // A short write moves the pointer on and the loop sends the rest.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
}

std::string box_description(const MessageBoxRequest& r) {
    char style[16];
    std::snprintf(style, sizeof style, "0x%08X", r.type);
    return "MessageBox caption=" + log_field(r.caption) + " text=" + log_field(r.text) + " style=" + style;
}

// Guards g_handler, which is a callable object and cannot be read while another thread swaps it.
std::mutex g_handler_mutex;
MessageBoxHandler g_handler;

// Only headless_beep counts here; beeps that go to another presenter leave both values as they
// are.
std::atomic<unsigned> g_beep_count{0};
std::atomic<UINT> g_beep_last{0};

// The handler is copied under the lock and called after its release. A handler may therefore open
// a box itself or install another handler without blocking on the mutex, and the copy stays valid
// if the installed one is replaced meanwhile.
int headless_show(const MessageBoxRequest& r) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handler_mutex);
        handler = g_handler;
    }
    if (handler) return handler(r);
    int answer = message_box_default_button(r.type);
    write_log_line(box_description(r) + " answer=" + message_box_answer_name(answer) + " (unattended: default button)");
    return answer;
}

void headless_beep(UINT type) {
    g_beep_last.store(type);
    g_beep_count.fetch_add(1);
    char buf[40];
    std::snprintf(buf, sizeof buf, "MessageBeep 0x%08X", type);
    write_log_line(buf);
}

// Neither pointer is ever null, since set_message_box_presenter puts the headless function in
// place of a null one; callers can call through them without a test.
std::atomic<int (*)(const MessageBoxRequest&)> g_show{&headless_show};
std::atomic<void (*)(UINT)> g_beep{&headless_beep};

bool has_button(UINT type, int id) {
    for (int b : message_box_buttons(type)) {
        if (b == id) return true;
    }
    return false;
}

}  // namespace

// The order within a set matters: message_box_default_button uses the default-button bits as an
// index into it. An unknown set gives an empty list, which show_box takes as an invalid style.
std::vector<int> message_box_buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
    }
}

// The default-button bits, shifted down, are a zero-based index. MB_OKCANCEL | MB_DEFBUTTON2 gives
// 1 and so IDCANCEL; with MB_DEFBUTTON3 the index 2 is past the two buttons and the first, IDOK,
// is taken. An unknown set gives 0.
int message_box_default_button(UINT type) {
    std::vector<int> buttons = message_box_buttons(type);
    if (buttons.empty()) return 0;
    size_t n = (type & MB_DEFMASK) >> 8;
    return n < buttons.size() ? buttons[n] : buttons[0];
}

// The table is indexed by the ID value itself, so its order must follow the constants. Other
// values are written as numbers, 42 as ID42.
std::string message_box_answer_name(int id) {
    static const char* const names[] = {nullptr,   "IDOK",   "IDCANCEL", "IDABORT",    "IDRETRY",   "IDIGNORE",
                                        "IDYES",   "IDNO",   "IDCLOSE",  "IDHELP",     "IDTRYAGAIN", "IDCONTINUE"};
    if (id >= 1 && id <= 11) return names[id];
    return "ID" + std::to_string(id);
}

// Returns the pair that was installed, so a caller can hand it back later to restore it. A null
// member selects the headless function for that half alone.
MessageBoxPresenter set_message_box_presenter(MessageBoxPresenter p) {
    MessageBoxPresenter old{g_show.exchange(p.show ? p.show : &headless_show),
                            g_beep.exchange(p.beep ? p.beep : &headless_beep)};
    return old;
}

MessageBoxPresenter headless_message_box_presenter() { return {&headless_show, &headless_beep}; }

// The swap leaves the former handler in the parameter, which is returned for a later restore. An
// empty handler brings back the unattended default answers.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_handler_mutex);
    std::swap(g_handler, handler);
    return handler;
}

MessageBeepRecord message_beeps() { return {g_beep_count.load(), g_beep_last.load()}; }

void reset_message_beeps() {
    g_beep_count.store(0);
    g_beep_last.store(0);
}

std::string message_box_log_path() { return session_dir() + "/messagebox.log"; }

}  // namespace zrm

namespace {

// Both MessageBoxA and MessageBoxW end here. The style is checked first, then the owner is
// disabled, the current presenter asked, the owner's state and focus restored, and last the answer
// checked against the box's own buttons, whoever gave it.
int show_box(zrm::MessageBoxRequest r) {
    using namespace zrm;
    // Must come before g_show is read, so that a presenter installed by this call already serves
    // this box.
    presentation();  // a chosen desktop presentation takes over the boxes once it runs
    // Rejected before the owner is touched, so this early return has nothing to restore.
    if (message_box_buttons(r.type).empty()) {
        write_log_line(box_description(r) + " answer=0 (no such button set; box not shown)");
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    // While the box is open its owner (a window of this process) takes no input, as under a modal box.
    HWND owner = r.owner && zrm::win::local_window_thread(r.owner) ? GetAncestor(r.owner, GA_ROOT) : nullptr;
    // If no root window was found, the owner itself is the one to disable.
    if (!owner && r.owner && zrm::win::local_window_thread(r.owner)) owner = r.owner;
    // An owner that was already disabled, say by an outer box, is left alone here and so is not
    // enabled too early afterwards.
    bool disable = owner && IsWindowEnabled(owner);
    // Where the keys went: they go there again when the box is gone, as after a modal dialog.
    HWND had_focus = owner ? GetFocus() : nullptr;
    // Focus and activation are read before EnableWindow, because disabling a window can change
    // them.
    bool was_active = owner && GetActiveWindow() == owner;
    if (disable) EnableWindow(owner, FALSE);
    int answer = g_show.load()(r);
    // The owner may have been destroyed while the box was open. It is enabled before the focus
    // goes back, since a disabled window cannot take keyboard input.
    if (disable && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (owner) zrm::dlg::give_back_focus(owner, had_focus, was_active && GetActiveWindow() != owner);
    if (!has_button(r.type, answer)) {
        int fallback = message_box_default_button(r.type);
        write_log_line(box_description(r) + " answer=" + message_box_answer_name(fallback) +
                       " (error: the answer " + std::to_string(answer) +
                       " is not a button of this box; default button taken)");
        answer = fallback;
    }
    return answer;
}

}  // namespace

extern "C" {

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // Without a caption Windows titles the box "Error".
    return show_box({hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "Error", uType});
}

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    // Only the caption needs a null test here: a null text already converts to an empty string,
    // while a null caption must not, and an empty caption stays empty.
    return show_box({hWnd, zrm::narrow_from_wide(lpText), lpCaption ? zrm::narrow_from_wide(lpCaption) : "Error", uType});
}

BOOL MessageBeep(UINT uType) {
    zrm::g_beep.load()(uType);
    return TRUE;
}

}  // extern "C"
