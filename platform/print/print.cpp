// Printers, device modes and printer contexts that write PDF jobs.
#include <cairo-pdf.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "../gdi/internal.h"
#include "zrplatform/print.h"
#include "zrplatform/printdlg.h"
#include "zrplatform/profile.h"
#include "zrplatform/session.h"

extern char** environ;
void zrm_set_devices_refresh(void (*refresh)());

namespace zrm::print {
namespace {

std::mutex g_mutex;  // jobs, defaults, policy, open printers
constexpr size_t kKeptJobs = 100;  // a printer that prints all day must not fill the memory
// Oldest first; finish appends and drops from the front.
std::vector<Job> g_jobs;
std::map<std::string, DEVMODEA> g_defaults;  // by lower-case printer name
SettingsPolicy g_policy;
// Handles given out by OpenPrinterA and not yet closed. A handle is looked up here before it is
// used as a pointer.
std::set<const void*> g_open;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// When nothing but blanks is left, both searches find no position and the answer is empty.
std::string trim(std::string s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Runs a program (no shell) and collects its output, ending it after the deadline.
struct RunResult {
    bool started = false;
    int status = -1;
    std::string out;
};

// Output and error text share one pipe, so a program's complaint ends up in out. started stays
// false when the program could not be launched, and then there is no process to wait for.
RunResult run(const std::vector<std::string>& args, int timeout_ms) {
    RunResult r;
    int fds[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the new program; the copies made on 1 and
    // 2 do not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into args, which lives until the call returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While this process held the writing end, the read below would not see the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return r;
    }
    r.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    char buf[4096];
    for (;;) {
        // Worked out again on each pass, so a program that writes in small pieces cannot stretch
        // the total time.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or a signal leads back to the deadline test above.
        if (poll(&p, 1, left) <= 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // An end by signal, such as the kill at the deadline, gives -1 and so differs from exit status
    // 0.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// CUPS destinations, when the CUPS server (CUPS_SERVER, else its client
// configuration) answers with some.
bool cups_printers(std::vector<Printer>& out, std::string* def) {
    cupsSetServer(nullptr);  // the environment is read again: it may have changed
    // Connecting first, with a limit of three seconds, keeps an absent server from holding up the
    // caller for long.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
    if (!http) return false;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http, &dests);
    for (int i = 0; i < n; ++i) {
        std::string name = dests[i].name;
        // An instance is written queue/instance, the form lp accepts after -d.
        if (dests[i].instance) name += std::string("/") + dests[i].instance;
        out.push_back(Printer{name, "CUPS", "CUPS:", name});
        if (def && dests[i].is_default) *def = name;
    }
    cupsFreeDests(n, dests);
    httpClose(http);
    // A server without queues counts as no CUPS, so load goes on to the WIN.INI entries.
    return n > 0;
}

// Without a key the answer is the list of key names, each closed by a zero byte. The extra byte
// keeps the empty name that ends the list, which ini_printers stops at and sync_ini compares.
std::string profile(const char* section, const char* key) {
    std::vector<char> buf(8192);
    DWORD n = GetProfileString(section, key, "", buf.data(), static_cast<DWORD>(buf.size()));
    return std::string(buf.data(), key ? n : n + 1);
}

// "winspool,CUPS:office" gives the driver winspool and the queue office; a bare "CUPS:" takes the
// printer's own name as the queue. With another port the queue stays empty, and finish leaves the
// job in the spool folder. Without a comma the whole value is the driver.
Printer from_entry(const std::string& name, const std::string& value) {
    Printer p;
    p.name = name;
    size_t comma = value.find(',');
    p.driver = trim(value.substr(0, comma));
    p.port = comma == std::string::npos ? "" : trim(value.substr(comma + 1));
    if (strncasecmp(p.port.c_str(), "CUPS:", 5) == 0) p.queue = p.port.size() > 5 ? p.port.substr(5) : name;
    return p;
}

// The configured printers: WIN.INI [Devices] name=driver,port and the
// default printer of [windows] device=name,driver,port.
void ini_printers(std::vector<Printer>& out, std::string* def) {
    std::string keys = profile("Devices", nullptr);
    // Stops at the empty name that closes the list.
    for (size_t at = 0; at < keys.size() && keys[at];) {
        std::string key = keys.c_str() + at;
        at += key.size() + 1;
        out.push_back(from_entry(key, profile("Devices", key.c_str())));
    }
    if (def) {
        std::string d = profile("windows", "device");
        *def = trim(d.substr(0, d.find(',')));
    }
}

// Where CUPS runs, WIN.INI's printer entries follow its queues; a write
// happens only when something changed.
void sync_ini(const std::vector<Printer>& list, const std::string& def) {
    // lines collects the section as it would be written, want_keys the name list as profile
    // returns it, so the test below is a plain comparison.
    std::string lines, want_keys;
    for (const auto& p : list) {
        lines += p.name + "=" + p.driver + "," + p.port;
        lines += '\0';
        want_keys += p.name;
        want_keys += '\0';
    }
    // Order counts too: the same printers in another order cause a write. Values are compared only
    // when the names agree.
    bool same = profile("Devices", nullptr) == want_keys + std::string(1, '\0');
    for (size_t i = 0; same && i < list.size(); ++i)
        same = profile("Devices", list[i].name.c_str()) == list[i].driver + "," + list[i].port;
    if (!same) {
        // The section text ends with an empty string after the last entry.
        lines += '\0';
        WriteProfileSection("Devices", lines.c_str());
    }
    for (const auto& p : list)
        if (p.name == def) {
            std::string entry = p.name + "," + p.driver + "," + p.port;
            if (profile("windows", "device") != entry) WriteProfileString("windows", "device", entry.c_str());
        }
}

// CUPS wins when it offers a printer, and WIN.INI is then made to follow; otherwise WIN.INI is the
// source. A default that is not in the list is dropped and the first printer taken, so *def ends
// up empty only when there are no printers.
void load(std::vector<Printer>& list, std::string* def) {
    std::string cups_def;
    if (cups_printers(list, &cups_def)) {
        if (cups_def.empty() && !list.empty()) cups_def = list.front().name;
        sync_ini(list, cups_def);
        if (def) *def = cups_def;
    } else {
        ini_printers(list, def);
    }
    if (def && !def->empty()) {
        bool known = std::any_of(list.begin(), list.end(), [&](const Printer& p) { return lower(p.name) == lower(*def); });
        if (!known) def->clear();
    }
    if (def && def->empty() && !list.empty()) *def = list.front().name;
}

// Names match without regard to letter case, and out is written only on success. Configured
// printers are searched first, so one with the spool printer's name wins over the built-in entry.
bool find_printer(const std::string& name, Printer& out) {
    std::vector<Printer> list;
    load(list, nullptr);
    for (const auto& p : list)
        if (lower(p.name) == lower(name)) {
            out = p;
            return true;
        }
    // The print dialog's PDF spool: the job stays in the spool folder.
    if (lower(name) == lower(kSpoolPrinter)) {
        // The empty queue is what keeps finish from calling lp.
        out = Printer{kSpoolPrinter, "winspool", "PDF:", ""};
        return true;
    }
    return false;
}

// WIN.INI's printer entries follow CUPS also for programs that read them
// directly, not through the printer functions.
void refresh_devices_entries() {
    // One flag per thread stops the recursion through load and its profile reads, without blocking
    // a refresh on another thread.
    thread_local bool busy = false;  // the refresh reads the entries itself
    if (busy) return;
    busy = true;
    std::vector<Printer> list;
    std::string def;
    load(list, &def);
    busy = false;
}

DEVMODEA base_devmode(const std::string& name) {
    DEVMODEA dm{};
    // One byte less than the field: the zero from the initialisation stays as the terminator of a
    // long name.
    std::strncpy(reinterpret_cast<char*>(dm.dmDeviceName), name.c_str(), CCHDEVICENAME - 1);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEA);
    // Names the fields filled in below, as merge and finish go by these flags.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmPrintQuality = 300;
    dm.dmYResolution = 300;
    dm.dmColor = DMCOLOR_COLOR;
    return dm;
}

// Until DocumentPropertiesA stores settings for the printer, the built-in ones apply. The result
// is a copy, so the caller needs no lock.
DEVMODEA defaults_of(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_defaults.find(lower(name));
    return it != g_defaults.end() ? it->second : base_devmode(name);
}

// Copies the fields the source names into the target.
void merge(DEVMODEA& to, const DEVMODEA& from) {
    // Fields without their flag keep the target's value: a source that names just DM_COPIES with 3
    // changes the number of copies and leaves paper and resolution alone. Flags without a row
    // here, apart from DM_FORMNAME below, are not taken over.
    static const struct {
        DWORD flag;
        SHORT DEVMODEA::*field;
    } kFields[] = {
        {DM_ORIENTATION, &DEVMODEA::dmOrientation}, {DM_PAPERSIZE, &DEVMODEA::dmPaperSize},
        {DM_PAPERLENGTH, &DEVMODEA::dmPaperLength}, {DM_PAPERWIDTH, &DEVMODEA::dmPaperWidth},
        {DM_SCALE, &DEVMODEA::dmScale},             {DM_COPIES, &DEVMODEA::dmCopies},
        {DM_DEFAULTSOURCE, &DEVMODEA::dmDefaultSource}, {DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality},
        {DM_COLOR, &DEVMODEA::dmColor},             {DM_DUPLEX, &DEVMODEA::dmDuplex},
        {DM_YRESOLUTION, &DEVMODEA::dmYResolution}, {DM_TTOPTION, &DEVMODEA::dmTTOption},
        {DM_COLLATE, &DEVMODEA::dmCollate},
    };
    DWORD f = from.dmFields;
    for (const auto& k : kFields)
        if (f & k.flag) {
            to.*k.field = from.*k.field;
            to.dmFields |= k.flag;
        }
    if (f & DM_FORMNAME) {
        std::memcpy(to.dmFormName, from.dmFormName, CCHFORMNAME);
        to.dmFields |= DM_FORMNAME;
    }
}

// The named qualities get fixed values; other numbers count as dots per inch from 50 to 2400, and
// outside that range 300 is used, so 20 gives 300.
int resolution(SHORT q) {
    switch (q) {
        case DMRES_HIGH: return 600;
        case DMRES_MEDIUM: return 300;
        case DMRES_LOW: return 150;
        case DMRES_DRAFT: return 75;
        default: return q >= 50 && q <= 2400 ? q : 300;
    }
}

// Paper in tenths of a millimetre.
void paper_size(const DEVMODEA& dm, int& w, int& h) {
    switch (dm.dmPaperSize) {
        case DMPAPER_LETTER: w = 2159, h = 2794; break;
        case DMPAPER_LEGAL: w = 2159, h = 3556; break;
        case DMPAPER_A3: w = 2970, h = 4200; break;
        case DMPAPER_A5: w = 1480, h = 2100; break;
        default: w = 2100, h = 2970; break;
    }
    // A size given in numbers goes over the named paper, for each side on its own.
    if ((dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0) w = dm.dmPaperWidth;
    if ((dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperLength > 0) h = dm.dmPaperLength;
    // The swap comes last, so it also turns custom sizes: A4 goes from 2100 by 2970 to 2970 by
    // 2100.
    if (dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
}

void write_text_file(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The stream was closed at the end of the block, so the text has left its buffer before the
    // rename. A reader of the record does not meet a half-written one under the final name.
    std::rename(tmp.c_str(), path.c_str());
}

using zrm::gdi::Dc;

// Printer state hung on a device context as its listener. StartDocA sets in_doc and pdf, StartPage
// sets in_page, and finish clears them again, so pdf is valid only while in_doc holds. The object
// belongs to the context and deletes itself in closing.
struct PrinterDc : zrm::gdi::DcListener {
    Printer printer;
    DEVMODEA dm{};
    ABORTPROC abort_proc = nullptr;
    bool in_doc = false, in_page = false;
    Job job;
    cairo_surface_t* pdf = nullptr;
    cairo_surface_t* idle = nullptr;  // target outside a document

    // Notes text for the job record, one entry per line of the current page; "a\r\nb" gives "a"
    // and "b". Text outside a page is ignored.
    void text(const std::string& utf8) override {
        if (!in_page || job.pages.empty()) return;
        std::string line;
        std::istringstream in(utf8);
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            job.pages.back().push_back(line);
        }
    }

    void closing(Dc* dc) override {
        // A document still open is treated as aborted. This must come before idle is destroyed,
        // since finish makes idle the target again. After the delete below no member may be
        // touched.
        if (in_doc) finish(dc, true);
        if (idle) cairo_surface_destroy(idle);
        dc->listener = nullptr;
        delete this;
    }

    // The common end of a document for EndDoc, AbortDoc, an abort procedure that says stop, and a
    // context closed too early. It closes the PDF, hands it to lp when there is a queue, writes
    // the record and adds the job to the list.
    void finish(Dc* dc, bool aborted) {
        // A page left open by EndDoc without EndPage is still put out.
        if (in_page && !aborted) cairo_show_page(dc->cr);
        in_page = false;
        in_doc = false;
        // The context moves to the idle surface before the PDF is finished, as a finished surface
        // takes no more drawing.
        zrm::gdi::set_target(dc, idle);
        cairo_surface_finish(pdf);
        // Finishing writes the rest of the file, so write errors show up after it, and the status
        // must be read before the surface is destroyed.
        cairo_status_t st = cairo_surface_status(pdf);
        cairo_surface_destroy(pdf);
        pdf = nullptr;
        job.aborted = aborted;
        if (aborted) {
            // The unfinished PDF goes, but the record is still written with the status "aborted".
            std::remove(job.pdf.c_str());
        } else if (st != CAIRO_STATUS_SUCCESS) {
            job.error = cairo_status_to_string(st);
        } else if (!printer.queue.empty()) {
            std::vector<std::string> lp = {"lp", "-d", printer.queue, "-t", job.document};
            if ((dm.dmFields & DM_COPIES) && dm.dmCopies > 1) {
                lp.push_back("-n");
                lp.push_back(std::to_string(dm.dmCopies));
            }
            // After "--" lp reads no more options, so the path is taken as a file however it
            // begins.
            lp.insert(lp.end(), {"--", job.pdf});
            // EndDoc waits here for lp, for up to 30 seconds of output. No lock is held, so other
            // threads can go on using the printer functions.
            RunResult r = run(lp, 30000);
            job.handed_to_lp = r.started && r.status == 0;
            if (!job.handed_to_lp) {
                // What lp printed becomes the error text; the exit status serves when it said
                // nothing.
                std::string said = trim(r.out);
                job.error = !r.started ? "lp could not be started"
                            : said.empty() ? "lp ended with status " + std::to_string(r.status)
                                           : said;
            }
        }
        // A line break in a title or printer name would break the record's form of one entry per
        // line. Page text needs no such care, since text() has already split it.
        auto one_line = [](std::string v) {
            for (char& c : v)
                if (c == '\n' || c == '\r') c = ' ';
            return v;
        };
        std::ostringstream rec;
        rec << "document: " << one_line(job.document) << "\n"
            << "printer: " << one_line(job.printer) << "\n"
            << "pages: " << job.pages.size() << "\n";
        for (size_t i = 0; i < job.pages.size(); ++i)
            for (const auto& l : job.pages[i]) rec << "page " << (i + 1) << ": " << l << "\n";
        // The first state that holds wins: aborted, failed, sent, and otherwise spooled.
        rec << "status: "
            << (aborted ? "aborted" : !job.error.empty() ? "failed: " + job.error
                                      : job.handed_to_lp ? "sent to " + printer.queue
                                                         : "spooled")
            << "\n";
        // Written before the job enters the list, so whoever finds the job through jobs() can look
        // for its record.
        write_text_file(job.record, rec.str());
        std::lock_guard<std::mutex> lock(g_mutex);
        g_jobs.push_back(job);
        // Drops the oldest job when the 101st comes in.
        if (g_jobs.size() > kKeptJobs) g_jobs.erase(g_jobs.begin());
    }
};

// Null for an unknown context as well as for one that is not a printer's. out receives the context
// in both cases, which lets Escape tell the two apart.
PrinterDc* printer_of(HDC hdc, Dc** out = nullptr) {
    Dc* dc = zrm::gdi::dc_of(hdc);
    if (out) *out = dc;
    return dc ? dynamic_cast<PrinterDc*>(dc->listener) : nullptr;
}

// Settings build up in order: built-in or stored defaults first, then the fields the caller names.
// Sizes, margins and scale are all derived from the result.
HDC make_printer_dc(const Printer& p, const DEVMODEA* given, bool info_only) {
    auto* pd = new PrinterDc();
    pd->printer = p;
    pd->dm = defaults_of(p.name);
    if (given) merge(pd->dm, *given);
    Dc* dc = zrm::gdi::new_dc(info_only ? zrm::gdi::DcKind::Info : zrm::gdi::DcKind::Printer);
    int dpi = resolution(pd->dm.dmPrintQuality);
    int w10, h10;
    paper_size(pd->dm, w10, h10);
    dc->technology = DT_RASPRINTER;
    dc->dpi_x = dc->dpi_y = dpi;
    // 254 tenths of a millimetre make an inch. A4 at 300 dpi gives 2100 / 254 * 300 = 2480 by 3508
    // dots; with an offset of 75 on each side, 2330 by 3358 remain for drawing.
    dc->phys_w = static_cast<int>(std::lround(w10 / 254.0 * dpi));
    dc->phys_h = static_cast<int>(std::lround(h10 / 254.0 * dpi));
    dc->off_x = dc->off_y = dpi / 4;  // a quarter inch the printer cannot reach
    dc->width = dc->phys_w - 2 * dc->off_x;
    dc->height = dc->phys_h - 2 * dc->off_y;
    // PDF works in points of 1/72 inch: at 300 dpi the scale is 0.24, so 300 dots become 72
    // points.
    dc->base_scale = 72.0 / dpi;
    dc->vector = true;
    // A one-dot image gives the context a surface to work on before StartDocA and after the
    // document ends.
    pd->idle = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    zrm::gdi::set_target(dc, pd->idle);
    // From here on the context owns pd, which is freed in closing.
    dc->listener = pd;
    return reinterpret_cast<HDC>(dc);
}

// Numbers the jobs of the whole process, not of one printer.
std::atomic<int> g_job_seq{0};

}  // namespace
int settings_dialog(HWND owner, const std::string& printer, DEVMODEA& dm);  // printdlg.cpp
namespace {

// Exists for its side effect: while the program starts up, the refresh function is registered with
// the profile code.
[[maybe_unused]] const bool g_devices_hook = (zrm_set_devices_refresh(&refresh_devices_entries), true);

}  // namespace

std::vector<Printer> printers() {
    std::vector<Printer> list;
    load(list, nullptr);
    return list;
}

// Empty only when there is no printer. As it goes through load, a query can also bring WIN.INI up
// to date with CUPS.
std::string default_printer() {
    std::vector<Printer> list;
    std::string def;
    load(list, &def);
    return def;
}

std::string spool_dir() {
    const char* env = std::getenv("ZRM_SPOOL_DIR");
    std::string dir = (env && *env) ? env : zrm::session_dir() + "/spool";
    // Tried on each call; a folder that is there already is no problem. Only the last folder of
    // the path is made, and with access for the owner alone, since the jobs hold the printed
    // documents.
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Hands out a copy, so the caller can walk it while other threads finish jobs.
std::vector<Job> jobs() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_jobs;
}

void set_settings_policy(SettingsPolicy policy) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_policy = std::move(policy);
}

std::vector<std::pair<std::string, std::string>> devices_entries() {
    std::vector<std::pair<std::string, std::string>> out;
    // The same "driver,port" form that from_entry takes apart.
    for (const auto& p : printers()) out.emplace_back(p.name, p.driver + "," + p.port);
    return out;
}

std::string windows_device_entry() {
    std::vector<Printer> list;
    std::string def;
    load(list, &def);
    for (const auto& p : list)
        if (p.name == def) return p.name + "," + p.driver + "," + p.port;
    return {};
}

}  // namespace zrm::print

using namespace zrm::print;

namespace {
struct PrinterHandle {
    Printer printer;
};

// The set is asked before the pointer is used, so a closed or foreign handle gives null and is not
// read.
PrinterHandle* handle_of(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_open.count(h) ? static_cast<PrinterHandle*>(h) : nullptr;
}

// Naming neither driver nor device also means the screen.
bool is_display(LPCSTR driver, LPCSTR device) {
    auto eq = [](LPCSTR s) { return s && strcasecmp(s, "DISPLAY") == 0; };
    return eq(driver) || eq(device) || (!driver && !device);
}

// Writes records and their strings into a caller's buffer, strings after the records.
struct Packer {
    LPBYTE base;
    DWORD size;
    // records is the size of the block at the front, strings the bytes used after it. strings
    // grows even when nothing fits any more, so after a full pass the sum is the size the caller
    // has to provide.
    size_t records, strings = 0;
    Packer(LPBYTE b, DWORD s, size_t rec_bytes) : base(b), size(s), records(rec_bytes) {}
    bool fits() const { return base && records + strings <= size; }
    LPSTR str(const std::string& s) {
        size_t at = records + strings;
        // Counted before the test for room; a string that does not fit gives a null pointer but
        // still adds to the needed size.
        strings += s.size() + 1;
        if (!fits()) return nullptr;
        std::memcpy(base + at, s.c_str(), s.size() + 1);
        return reinterpret_cast<LPSTR>(base + at);
    }
    LPDEVMODEA devmode(const DEVMODEA& dm) {
        // Rounds the offset up to a multiple of 8 for the structure: with 121 bytes used it starts
        // at 128.
        size_t at = (records + strings + 7) & ~size_t(7);
        // Sets the count so that records plus strings ends right behind the structure, with the
        // padding included.
        strings = at + sizeof dm - records;
        if (!fits()) return nullptr;
        std::memcpy(base + at, &dm, sizeof dm);
        return reinterpret_cast<LPDEVMODEA>(base + at);
    }
};

}  // namespace

extern "C" {

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA* dm) {
    if (is_display(driver, device)) return GetDC(nullptr);
    Printer p;
    // The device name alone picks the printer; the driver served only to recognise the screen.
    if (!device || !find_printer(device, p)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    return make_printer_dc(p, dm, false);
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* dm) {
    if (is_display(driver, device)) return CreateDCA(driver, device, port, dm);
    Printer p;
    if (!device || !find_printer(device, p)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // An information context has the same measures as a printer context, but StartDocA refuses it.
    return make_printer_dc(p, dm, true);
}

BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA) {
    if (!printer) return FALSE;
    *printer = nullptr;
    Printer p;
    if (!name || !find_printer(name, p)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // The handle is the address of this object. ClosePrinter frees it.
    auto* h = new PrinterHandle{p};
    std::lock_guard<std::mutex> lock(g_mutex);
    g_open.insert(h);
    *printer = h;
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    PrinterHandle* h = handle_of(printer);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Taken out of the set before the object is freed, so a later lookup of the same handle
        // fails and does not reach freed memory.
        g_open.erase(h);
    }
    delete h;
    return TRUE;
}

// Settings pass through in a fixed order: the printer's defaults, the caller's fields, the dialog
// or policy, then the output buffer and the stored defaults. An open handle goes before the device
// name. Mode 0 just asks for the size of the structure.
LONG DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, PDEVMODEA out, PDEVMODEA in, DWORD mode) {
    Printer p;
    if (PrinterHandle* h = handle_of(printer)) p = h->printer;
    else if (!device || !find_printer(device, p)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    if (mode == 0) return sizeof(DEVMODEA);
    DEVMODEA dm = defaults_of(p.name);
    if ((mode & DM_IN_BUFFER) && in) merge(dm, *in);
    LONG answer = IDOK;
    if (mode & DM_IN_PROMPT) {
        SettingsPolicy policy;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // Copied so that the policy runs without the lock; it may then call functions that
            // take g_mutex themselves.
            policy = g_policy;
        }
        // The dialog and the policy work on a copy, so a refusal leaves dm as it was.
        DEVMODEA asked = dm;
        const int shown = settings_dialog(owner, p.name, asked);
        if (shown == IDOK) {
            dm = asked;
        } else if (shown == IDCANCEL) {
            answer = IDCANCEL;
        } else if (!policy) {
            std::fprintf(stderr, "print settings of \"%s\" confirmed unchanged (no screen)\n", p.name.c_str());
        } else if (policy(p.name, asked)) {
            dm = asked;
            // The policy may have altered name and size, so both are set again to match the
            // printer.
            std::strncpy(reinterpret_cast<char*>(dm.dmDeviceName), p.name.c_str(), CCHDEVICENAME - 1);
            dm.dmSize = sizeof(DEVMODEA);
        } else {
            answer = IDCANCEL;
        }
    }
    // After a cancel neither the caller's buffer nor the stored defaults change.
    if (answer == IDOK && (mode & DM_OUT_BUFFER) && out) std::memcpy(out, &dm, sizeof dm);
    if (answer == IDOK && (mode & DM_OUT_DEFAULT)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Uses the lower-case name as defaults_of does, so later contexts for this printer start
        // from these settings.
        g_defaults[lower(p.name)] = dm;
    }
    return answer;
}

// Meant to be called twice: first to learn the size from needed, then with a buffer of that size.
// Both passes run the same packing code, so the size cannot differ from what is written for the
// same printers.
BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    if (!needed || !returned || (level != 1 && level != 2 && level != 4 && level != 5)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Printer> all, list;
    std::string def;
    load(all, &def);
    for (const auto& p : all)
        if (!(flags & PRINTER_ENUM_DEFAULT) || p.name == def) list.push_back(p);
    size_t rec = level == 1 ? sizeof(PRINTER_INFO_1A) : level == 2 ? sizeof(PRINTER_INFO_2A)
               : level == 4 ? sizeof(PRINTER_INFO_4A) : sizeof(PRINTER_INFO_5A);
    Packer pk(buffer, size, rec * list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Printer& p = list[i];
        DWORD attrs = PRINTER_ATTRIBUTE_LOCAL | (p.name == def ? PRINTER_ATTRIBUTE_DEFAULT : 0);
        void* at = buffer ? buffer + i * rec : nullptr;
        // The records go in when their block fits, even if the strings do not; such a call still
        // ends in failure below with a count of zero.
        bool room = pk.base && pk.records <= size;
        if (level == 1) {
            PRINTER_INFO_1A r{};
            r.Flags = 0x00800000;  // PRINTER_ENUM_ICON8
            r.pDescription = pk.str(p.name + "," + p.driver + "," + p.port);
            r.pName = pk.str(p.name);
            // An empty string still takes one byte, so the pointer leads to a real terminator and
            // is not null when there is room.
            r.pComment = pk.str("");
            if (room) std::memcpy(at, &r, sizeof r);
        } else if (level == 2) {
            PRINTER_INFO_2A r{};
            r.pServerName = nullptr;
            r.pPrinterName = pk.str(p.name);
            r.pShareName = pk.str("");
            r.pPortName = pk.str(p.port);
            r.pDriverName = pk.str(p.driver);
            r.pComment = pk.str("");
            r.pLocation = pk.str("");
            r.pSepFile = pk.str("");
            r.pPrintProcessor = pk.str("winprint");
            r.pDatatype = pk.str("RAW");
            r.pParameters = pk.str("");
            r.pDevMode = pk.devmode(defaults_of(p.name));
            r.Attributes = attrs;
            r.Priority = 1;
            if (room) std::memcpy(at, &r, sizeof r);
        } else if (level == 4) {
            PRINTER_INFO_4A r{};
            r.pPrinterName = pk.str(p.name);
            r.Attributes = attrs;
            if (room) std::memcpy(at, &r, sizeof r);
        } else {
            PRINTER_INFO_5A r{};
            r.pPrinterName = pk.str(p.name);
            r.pPortName = pk.str(p.port);
            r.Attributes = attrs;
            r.DeviceNotSelectedTimeout = 15000;
            r.TransmissionRetryTimeout = 45000;
            if (room) std::memcpy(at, &r, sizeof r);
        }
    }
    *needed = static_cast<DWORD>(pk.records + pk.strings);
    // Tested after the loop because the full size is known only then.
    if (!pk.fits()) {
        *returned = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *returned = static_cast<DWORD>(list.size());
    return TRUE;
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string def = default_printer();
    if (def.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // *size is the room on the way in and the used or needed length on the way out, with the
    // terminator: the name "Office" needs 7.
    DWORD need = static_cast<DWORD>(def.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, def.c_str(), need);
    *size = need;
    return TRUE;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    PrinterDc* pd = printer_of(hdc);
    if (!pd) return SP_ERROR;
    // Kept for the life of the context and asked in EndPage after each page.
    pd->abort_proc = proc;
    return 1;
}

int StartDocA(HDC hdc, const DOCINFOA* info) {
    Dc* dc = nullptr;
    PrinterDc* pd = printer_of(hdc, &dc);
    // Information contexts cannot print, and a second document cannot start while one is open.
    if (!pd || dc->kind != zrm::gdi::DcKind::Printer || pd->in_doc) return SP_ERROR;
    std::string dir = spool_dir();
    int seq = ++g_job_seq;
    // The process id keeps programs that share a spool folder apart, the number keeps this
    // program's jobs apart: job-4711-1.pdf and job-4711-1.txt belong together.
    std::string stem = dir + "/job-" + std::to_string(getpid()) + "-" + std::to_string(seq);
    Job job;
    job.id = seq;
    job.document = (info && info->lpszDocName) ? zrm::gdi::cp1252_to_utf8(info->lpszDocName, std::strlen(info->lpszDocName)) : "";
    job.printer = pd->printer.name;
    job.pdf = stem + ".pdf";
    job.record = stem + ".txt";
    // The page size is given in points: 2480 dots at 300 dpi are 595.2.
    cairo_surface_t* pdf = cairo_pdf_surface_create(job.pdf.c_str(), dc->phys_w * 72.0 / dc->dpi_x,
                                                    dc->phys_h * 72.0 / dc->dpi_y);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        // A failed surface must be released too. The context has not been changed yet, so a new
        // StartDocA is possible.
        cairo_surface_destroy(pdf);
        return SP_ERROR;
    }
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, job.document.c_str());
    pd->pdf = pdf;
    // Replaces the job before as a whole, so its pages and error do not carry over.
    pd->job = job;
    pd->in_doc = true;
    zrm::gdi::set_target(dc, pdf);
    return seq;
}

int StartPage(HDC hdc) {
    PrinterDc* pd = printer_of(hdc);
    if (!pd || !pd->in_doc || pd->in_page) return SP_ERROR;
    pd->in_page = true;
    // The page entry must exist before text is drawn, as text() adds to the last one.
    pd->job.pages.emplace_back();
    return 1;
}

int EndPage(HDC hdc) {
    Dc* dc = nullptr;
    PrinterDc* pd = printer_of(hdc, &dc);
    if (!pd || !pd->in_page) return SP_ERROR;
    // Puts the page out before the abort procedure is asked; if that says stop, finish removes the
    // whole PDF.
    cairo_show_page(dc->cr);
    pd->in_page = false;
    if (pd->abort_proc && !pd->abort_proc(hdc, 0)) {
        pd->finish(dc, true);
        return SP_APPABORT;
    }
    return 1;
}

int EndDoc(HDC hdc) {
    Dc* dc = nullptr;
    PrinterDc* pd = printer_of(hdc, &dc);
    if (!pd || !pd->in_doc) return SP_ERROR;
    pd->finish(dc, false);
    // finish leaves the job in place, so its error can still be read here. A failed hand-over to
    // lp is therefore an error of EndDoc too.
    return pd->job.error.empty() ? 1 : SP_ERROR;
}

int AbortDoc(HDC hdc) {
    Dc* dc = nullptr;
    PrinterDc* pd = printer_of(hdc, &dc);
    if (!pd || !pd->in_doc) return SP_ERROR;
    pd->finish(dc, true);
    return 1;
}

// Serves the older escape codes through the functions above, so both ways of printing share one
// state. The context may be a screen; the printer queries then answer 0, for not supported.
int Escape(HDC hdc, int escape, int in_size, LPCSTR in, LPVOID out) {
    Dc* dc = nullptr;
    PrinterDc* pd = printer_of(hdc, &dc);
    if (!dc) return SP_ERROR;
    auto put = [&](LONG x, LONG y) {
        if (!out) return SP_ERROR;
        POINT p{x, y};
        std::memcpy(out, &p, sizeof p);
        return 1;
    };
    switch (escape) {
        case QUERYESCSUPPORT: {
            if (!in || in_size < static_cast<int>(sizeof(int))) return 0;
            int q;
            // Copied byte by byte because the caller's buffer need not be aligned for an int.
            std::memcpy(&q, in, sizeof q);
            switch (q) {
                case QUERYESCSUPPORT: case GETPHYSPAGESIZE: case GETPRINTINGOFFSET: case GETSCALINGFACTOR:
                    return pd ? 1 : 0;
                case NEWFRAME: case STARTDOC: case ENDDOC: case ABORTDOC: case SETABORTPROC:
                    // Job escapes are offered on a real printer context only; an information
                    // context supports just the queries above.
                    return pd && dc->kind == zrm::gdi::DcKind::Printer ? 1 : 0;
                default: return 0;
            }
        }
        case GETPHYSPAGESIZE: return pd ? put(dc->phys_w, dc->phys_h) : 0;
        case GETPRINTINGOFFSET: return pd ? put(dc->off_x, dc->off_y) : 0;
        // The factors are powers of two, so 0 and 0 mean no scaling.
        case GETSCALINGFACTOR: return pd ? put(0, 0) : 0;
        // Ends the page and opens the next, since callers of this escape do not call StartPage
        // themselves. An error or abort from EndPage is passed on and no page is opened.
        case NEWFRAME: {
            int r = EndPage(hdc);
            return r > 0 ? StartPage(hdc) : r;
        }
        case STARTDOC: {
            if (!pd) return SP_ERROR;
            // The name may come without a terminator, so in_size limits how far it is read; a size
            // of zero or less gives an empty name.
            std::string name = in ? std::string(in, strnlen(in, in_size > 0 ? static_cast<size_t>(in_size) : 0)) : "";
            DOCINFOA di{sizeof(DOCINFOA), name.c_str(), nullptr, nullptr, 0};
            int r = StartDocA(hdc, &di);
            return r > 0 ? StartPage(hdc) : r;
        }
        case ENDDOC: return EndDoc(hdc);
        case ABORTDOC: return AbortDoc(hdc);
        case SETABORTPROC: {
            ABORTPROC proc = nullptr;
            // The procedure's address is passed as the pointer in itself, so the pointer's own
            // bytes are copied and not what it leads to.
            if (in) std::memcpy(&proc, &in, sizeof proc);
            return SetAbortProc(hdc, proc);
        }
        default: return 0;
    }
}

}  // extern "C"
