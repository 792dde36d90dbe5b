// The serial line layer of the modem drivers.
#include "SerialLine.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>

namespace comdrv {

namespace {

// Carries the modem dialogue over a serial port: a reader thread gathers bytes until a line end,
// cuts them into lines, numbers each by the answer it contains and hands it to the line handler.
// Commands go the other way one at a time, each arming a response timer that TimerTick counts
// down. Handlers and timer slots share one recursive lock, so a handler called by the reader may
// start or stop timers itself. SetHandlers belongs before Open, because it stores the handlers
// without the lock and the reader uses them as soon as it runs.
const char* const kPhonelinkAnswers[] = {"IGNORE", "OK",   "CONNECT",      "RING",           "NO CARRIER", "ERROR",
                                         "NO DIALTONE", "BUSY", "+CPIN: READY", "+CPIN: SIM PIN", "+CMGS:",     "+CPMS:"};
const char* const kGatelinkAnswers[] = {"IGNORE",      "OK",   "CONNECT",   "RING",    "NO CARRIER", "ERROR",
                                        "NO DIALTONE", "BUSY", "NO ANSWER", "DELAYED", "BLACKLISTED"};

bool TracePunctuation(Flavour f, unsigned char c) {
    const char* allowed = f == Flavour::Phonelink ? "\"?&=\\%*()_-+,.:>/\x04" : "&=\\%*)-+,:>/\x04";
    // strchr also finds the closing zero of the set, so a zero byte is ruled out first.
    return c && std::strchr(allowed, c) != nullptr;
}

}  // namespace

// The position in the table is the result, so reordering a table changes what the line handlers
// receive, and a longer one needs a higher loop start. The text may stand anywhere in the line:
// "CONNECT 9600" gives 2.
int AnswerIndex(Flavour f, const std::string& line) {
    if (f == Flavour::Phonelink) {
        for (int i = 11; i >= 1; --i)
            if (line.find(kPhonelinkAnswers[i]) != std::string::npos) return i;
        return 0;
    }
    for (int i = 10; i >= 0; --i)
        if (line.find(kGatelinkAnswers[i]) != std::string::npos) return i;
    return -1;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        // A last piece without CR LF is kept too, which lets the prompt "> " through. "OK\r\r\n"
        // is cut at its second CR, and the first is then dropped from the text.
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

std::string NextCommand(const std::string& given, std::string* rest) {
    const std::string commands = given;  // rest may be the string given
    if (rest) rest->clear();
    if (commands.compare(0, 2, "AT") != 0) return {};
    // Searching from 2 steps over the command's own "AT": in "AT&FATE0" the next one is found at
    // 4, giving "AT&F" and the rest "ATE0".
    size_t next = commands.find("AT", 2);
    if (next == std::string::npos) return commands;
    if (rest) *rest = commands.substr(next);
    return commands.substr(0, next);
}

std::string AfterFirstComma(const std::string& setting) {
    size_t comma = setting.find(',');
    return comma == std::string::npos ? std::string() : setting.substr(comma + 1);
}

SerialLine::SerialLine(Flavour f) : flavour_(f) { record_.byChannel = f == Flavour::Phonelink ? 4 : 3; }

SerialLine::~SerialLine() { Close(); }

void SerialLine::SetHandlers(LineHandler lines, RawHandler raw, CarrierHandler carrier) {
    lines_ = std::move(lines);
    raw_ = std::move(raw);
    carrier_ = std::move(carrier);
}

bool SerialLine::Open(int port, uint32_t baud) {
    // An open line keeps its port and baud whatever is passed; call Close first to change them.
    if (running_) return true;
    port_ = port;
    if (!port_dev_.Open("COM" + std::to_string(port))) return false;
    zrplat::SerialSettings s;
    s.baud = baud ? baud : 9600;
    if (!port_dev_.Configure(s)) {
        port_dev_.Close();
        return false;
    }
    port_dev_.SetEventMask(zrplat::kEvRxChar | zrplat::kEvRlsd);
    port_dev_.Purge();
    // Set before the thread starts, because Reader leaves its loop as soon as it sees false.
    running_ = true;
    port_dev_.SetDtr(true);
    port_dev_.SetRts(true);
    reader_ = std::thread([this] { Reader(); });
    return true;
}

// A second call does nothing. Call it neither from a reader handler nor with Lock() held: join
// waits for the reader, which may itself be waiting for that lock.
void SerialLine::Close() {
    if (!running_ && !reader_.joinable()) return;
    // Cleared before the event mask, so that the reader finds the stop when its wait ends.
    running_ = false;
    port_dev_.SetEventMask(0);  // ends the reader's wait
    if (reader_.joinable()) reader_.join();
    port_dev_.SetDtr(false);
    port_dev_.Purge();
    port_dev_.Close();
}

void SerialLine::Reader() {
    std::string held;
    uint8_t buf[kReceiveBuffer];
    while (running_) {
        uint32_t ev = port_dev_.WaitEvent();
        if (!running_) break;
        if (ev == 0) {
            // the mask was cleared or the port went away
            if (!running_) break;
            // The pause keeps the loop from spinning while the wait returns at once with no event.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (ev & zrplat::kEvRlsd) {
            bool on = (port_dev_.ModemStatus() & zrplat::kMsRlsdOn) != 0;
            std::lock_guard<std::recursive_mutex> g(lock_);
            if (carrier_) carrier_(on);
        }
        if (!(ev & zrplat::kEvRxChar)) continue;
        // Asking only for the room left keeps the text within kReceiveBuffer: with 2000 bytes
        // held, at most 48 are read.
        long n = port_dev_.Read(buf, kReceiveBuffer - held.size(), 0);
        if (n <= 0) continue;
        held.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        std::lock_guard<std::recursive_mutex> g(lock_);
        // A raw handler that returns true must also empty held when it is done, since the reader
        // goes on adding to it.
        if (raw_ && raw_(held)) continue;
        // Only the very end is tested: "OK\r\nRI" waits until "NG\r\n" has come and then gives two
        // lines. Phonelink's "> " prompt has no line end, so it counts as an end itself.
        bool end = held.size() >= 2 && held.compare(held.size() - 2, 2, "\r\n") == 0;
        if (flavour_ == Flavour::Phonelink && held.size() >= 2 && held.compare(held.size() - 2, 2, "> ") == 0)
            end = true;
        if (end) {
            Process(held);
            held.clear();
        } else if (held.size() >= kReceiveBuffer) {
            held.clear();  // a full buffer without a line end is dropped
        }
    }
}

void SerialLine::Process(std::string& held) {
    for (const std::string& line : SplitLines(held)) {
        int index = AnswerIndex(flavour_, line);
        if (!traceFilter_ || traceFilter_(false)) TraceText(line);
        if (lines_) lines_(line, index);
    }
}

bool SerialLine::WritePort(const std::string& bytes) {
    if (!port_dev_.IsOpen()) return false;
    if (flavour_ == Flavour::Phonelink) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Traced before the write, so text whose write fails still shows in the trace.
    if (!traceFilter_ || traceFilter_(true)) TraceText(bytes);
    return port_dev_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           flavour_ == Flavour::Phonelink ? 5000 : 500);
}

// "AT+CPIN?AT+CMGF=1" sends "AT+CPIN?", leaves "AT+CMGF=1" and returns 0; the next call sends that
// and returns 1. The last command stays in the string, so calling again repeats it.
int SerialLine::SendNextCommand(std::string& commands) {
    std::string rest;
    std::string cmd = NextCommand(commands, &rest);
    if (cmd.empty()) return 0;
    WritePort(cmd + "\r\n");
    if (flavour_ == Flavour::Phonelink) {
        StartTimer(1, 5, 2);
    } else {
        StartTimer(1001, 5, 2);
    }
    if (!rest.empty()) {
        commands = rest;
        return 0;
    }
    if (flavour_ == Flavour::Gatelink) StartTimer(1002, 1800, 2);
    return 1;
}

// Looking for -1 finds a free slot. It takes no lock itself; StartTimer calls it under the lock.
int SerialLine::FindTimer(int id) const {
    for (int i = 0; i < kTimerSlots; ++i)
        if (slots_[i].id == id) return i;
    return -1;
}

int SerialLine::StartTimer(int id, int seconds, int count) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    int i = FindTimer(id);
    if (i < 0) i = FindTimer(-1);
    if (i < 0) return 1;
    TimerSlot& s = slots_[i];
    if (seconds == -1) {
        // a stopped slot starts afresh with the count it is given next
        s = TimerSlot{-1, 0, -1};
        return 1;
    }
    s.id = id;
    s.seconds = seconds;
    // Starting an id that still has a slot uses up one repeat: three starts with count 2 leave 2,
    // 1 and 0. The count passed in matters only for a fresh slot.
    s.count = s.count == -1 ? count : s.count - 1;
    return 1;
}

void SerialLine::TimerTick(const TimerHandler& expired) {
    std::vector<int> ran;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (auto& s : slots_) {
            if (s.id == -1 || s.seconds <= 0) continue;
            if (--s.seconds == 0) {
                // The slot keeps its id and count after running out, so a restart goes on counting
                // down; StopTimer is what frees it.
                s.seconds = -1;
                ran.push_back(s.id);
            }
        }
    }
    // Called from a copied list after the lock is released, so the handler can change timers
    // without disturbing the walk over the slots or holding up the reader.
    for (int id : ran) expired(id);
}

void SerialLine::TraceText(const std::string& text) {
    if (!trace_ || !IsWindow(trace_)) return;
    std::string t = text;
    // Masking comes first: blanking characters or cutting at 255 could break up the secret so that
    // it is no longer found.
    if (!secret_.empty())
        for (size_t at = t.find(secret_); at != std::string::npos; at = t.find(secret_, at + secret_.size()))
            t.replace(at, secret_.size(), std::string(secret_.size(), '*'));
    for (char& c : t) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && !TracePunctuation(flavour_, u)) c = ' ';
    }
    if (t.size() > 255) t.resize(255);
    commtrace::SetText(record_, t.c_str());
    commtrace::Send(trace_, owner_, CD_COMMSPY_LINE, record_);
}

void SerialLine::TraceRecord(ULONG_PTR code) {
    if (!trace_ || !IsWindow(trace_)) return;
    if (code == CD_COMMSPY_NEWCHANNEL) {
        // A new channel is announced with a blank record that holds the channel alone, without the
        // call times kept in record_.
        CommTraceRecord r{};
        r.byChannel = record_.byChannel;
        commtrace::Send(trace_, owner_, code, r);
        return;
    }
    commtrace::SetText(record_, "");
    commtrace::Send(trace_, owner_, code, record_);
}

// The first call sets the time and later ones leave it, until ClearTimes resets the flag.
void SerialLine::SetTimeA() {
    if (!record_.bCallStartSet) record_.tCallStart = std::time(nullptr), record_.bCallStartSet = 1;
}
void SerialLine::SetTimeB() {
    if (!record_.bConnectSet) record_.tConnect = std::time(nullptr), record_.bConnectSet = 1;
}
void SerialLine::ClearTimes() {
    record_.tCallStart = record_.tConnect = 0;
    record_.bCallStartSet = record_.bConnectSet = 0;
}

}  // namespace comdrv
