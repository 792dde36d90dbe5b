#include "UnitLink/Transport.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "Library.h"
#include "zrplatform/paths.h"
#include "zrplatform/profile.h"
#include "zrplatform/session.h"

namespace ulk_detail {

void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string IniPathOf(const char* name) {
    std::string dir = zrm::program_dir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return zrm::map_path(dir + name);
}

}  // namespace ulk_detail

namespace Transport {

const char* ReplyFileOf(HTTPConnType kind) {
    switch (kind) {
        case 0: return "Response.xml";
        case 1: case 4: return "VUVUDResponse.xml";
        case 5: return "SetMonResponse.xml";
        default: return "ZRCBResponse.xml";
    }
}

const char* ReplyFileOfName(const char* name) {
    if (!name) return nullptr;
    if (strcasecmp(name, "ALARMS") == 0) return "AlarmsResponse.xml";
    if (strcasecmp(name, "READDEVICEALARMS") == 0) return "DeviceResponse.xml";
    if (strcasecmp(name, "READUNITS") == 0) return "ReadUnitsResponse.xml";
    return nullptr;
}

namespace {

// The reply files this thread has used; removed when the thread ends (the
// main thread's at the end of the program), so none outlives its exchanges.
struct ThreadReplyFiles {
    unsigned serial;
    std::set<std::string> paths;
    ThreadReplyFiles() {
        static std::atomic<unsigned> next{1};
        serial = next++;
    }
    ~ThreadReplyFiles() {
        for (const std::string& p : paths) std::remove(p.c_str());
    }
};

ThreadReplyFiles& ThisThreadsReplyFiles() {
    thread_local ThreadReplyFiles files;
    return files;
}

}  // namespace

std::string ReplyFilePath(const char* fileName) {
    char dir[1024];
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir,
                            ulk_detail::IniPathOf("TESK.INI").c_str());
    // Without an installation folder the replies go beside the programs.
    std::string base = dir[0] ? std::string(dir) : zrm::program_dir();
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    // An exchange writes its reply and parses it in the same thread, one after
    // the other; naming the file after the process and the thread keeps the
    // replies of other programs and of other threads out of it.
    std::string name = fileName ? fileName : "";
    std::string stem = name, ext;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    ThreadReplyFiles& files = ThisThreadsReplyFiles();
    std::string path = zrm::map_path(base + stem + "." + std::to_string(getpid()) + "-" +
                                     std::to_string(files.serial) + ext);
    files.paths.insert(path);
    return path;
}

std::string EscapeReply(const std::string& raw) {
    // Rules in order; each applied to the result of the one before. After a
    // replacement the search resumes one character after the start of the
    // replaced text, so " >>" gives "gthngthn ".
    struct Rule { const char* from; const char* to; };
    static const Rule rules[] = {
        {"&amp;", "aprsd"}, {"&", "aprsd"}, {"< ", "lthn "}, {" >", "gthn "}, {"\xE0", "agrv"}};
    std::string text = raw;
    for (const Rule& r : rules) {
        std::string from(r.from), to(r.to);
        size_t pos = 0;
        while ((pos = text.find(from, pos)) != std::string::npos) {
            text.replace(pos, from.size(), to);
            pos += 1;
        }
    }
    return text;
}

namespace {

// No unit's answer comes near this; a peer that sends more (or a body that
// unpacks to more) ends the exchange as failed.
constexpr size_t kMaxReplyBytes = 8u << 20;

size_t Collect(char* piece, size_t size, size_t count, void* user) {
    size_t n = size * count;
    auto* reply = static_cast<std::string*>(user);
    if (reply->size() + n > kMaxReplyBytes) return 0;  // the transfer fails with a write error
    if (piece) reply->append(piece, n);
    return n;
}

// Stores a complete reply: written under a name of its own, then renamed to
// the reply file's name, so a reader never sees half a reply.
void StoreReply(const std::string& path, const std::string& body) {
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + "." + std::to_string(getpid()) + "." +
                      std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 1000000) +
                      "." + std::to_string(counter++) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return;
    bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) std::remove(tmp.c_str());
}

}  // namespace

struct HTTPConnection::Exchange {
    const char* body;
    const char* fileName;   // nullptr: no reply file
    const char* encoding;   // nullptr: not set
    long timeout;
    bool decoding;          // transfer/content decoding and no progress meter
    bool writeReply;
};

HTTPConnection::HTTPConnection(const char* host) {
    ulk_detail::EnsureCurl();
    handle = curl_easy_init();
    url_ = std::string("http://") + (host ? host : "") + "/html/xml.cgi";
    if (handle) lastCode = curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_URL, url_.c_str());
}

HTTPConnection* SharedHistoryConnection = nullptr;

HTTPConnection::~HTTPConnection() {
    if (SharedHistoryConnection == this) SharedHistoryConnection = nullptr;
    if (handle) curl_easy_cleanup(static_cast<CURL*>(handle));
}

int32_t HTTPConnection::Run(const Exchange& ex) {
    std::string path;
    if (ex.fileName) {
        path = ReplyFilePath(ex.fileName);
        std::remove(path.c_str());
    }
    CURL* h = static_cast<CURL*>(handle);
    if (!h) return lastCode = CURLE_FAILED_INIT;
    std::string reply;
    if (ex.body) curl_easy_setopt(h, CURLOPT_POSTFIELDS, ex.body);
    if (ex.encoding) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ex.encoding);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, ex.timeout);
    if (ex.decoding) {
        curl_easy_setopt(h, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
        curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 1L);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    }
    // The answer is always taken in; it is stored only where the kind names a file.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    lastCode = curl_easy_perform(h);
    for (int retry = 0; lastCode != CURLE_OK && retry < kMaxRetries &&
                        (lastCode == CURLE_GOT_NOTHING || lastCode == CURLE_RECV_ERROR);
         ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
        reply.clear();  // each attempt starts its reply afresh
        lastCode = curl_easy_perform(h);
    }
    if (lastCode == CURLE_OK && ex.writeReply && ex.fileName) StoreReply(path, EscapeReply(reply));
    return lastCode;
}

int32_t HTTPConnection::Send(const char* body, HTTPConnType kind) {
    Exchange ex{body, ReplyFileOf(kind), "gzip", kind == CONN_VUVUD ? 20L : 30L, true, true};
    return Run(ex) == CURLE_OK ? 1 : 0;
}

int32_t HTTPConnection::SendNamed(const char* body, const char* kindName) {
    const char* file = ReplyFileOfName(kindName);
    Exchange ex{body, file, "identity", 30L, true, file != nullptr};
    return Run(ex) == CURLE_OK ? 0 : 1;
}

int32_t HTTPConnection::SendSchedule(const char* body) {
    Exchange ex{body, "ScheduleResponse.xml", "identity", 30L, true, true};
    return Run(ex) == CURLE_OK ? 0 : 1;
}

int32_t HTTPConnection::Probe(const char* body, HTTPConnType) {
    Exchange ex{body, "ConnectionResponse.xml", nullptr, 20L, body != nullptr, body != nullptr};
    return Run(ex);
}

}  // namespace Transport
