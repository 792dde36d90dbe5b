// HTTP client of a system-manager unit: one libcurl easy handle per unit host.
// Every exchange POSTs one request document to "http://<host>/html/xml.cgi"
// and stores the unit's answer, with the escape words applied, in the reply
// file of its kind in the installation folder (one per process and thread).
#pragma once

#include <cstdint>
#include <string>

namespace Transport {

// Reply-file kind of Send; the numbers are the interface.
enum HTTPConnType : int32_t {
    CONN_RESPONSE = 0,   // "Response.xml", 30 s
    CONN_VUVUD = 1,      // "VUVUDResponse.xml", 20 s
    CONN_ZRCB = 3,       // "ZRCBResponse.xml" (any value without a row of its own)
    CONN_DEVICES = 4,    // "VUVUDResponse.xml", 30 s
    CONN_SETMON = 5,     // "SetMonResponse.xml", 30 s
};

// Reply file of a kind and of a named kind ("ALARMS", "READDEVICEALARMS",
// "READUNITS", compared without regard to case); nullptr for an unknown name.
const char* ReplyFileOf(HTTPConnType kind);
const char* ReplyFileOfName(const char* name);
// Full path of a reply file of this process and thread: [Install] DefaultDir
// of the TESK.INI beside the programs, then the file name with the process id
// and a serial number of the calling thread before its extension
// ("Response.<pid>-<n>.xml"). Replies are never shared between programs or
// threads; a thread's reply files are removed when it ends.
std::string ReplyFilePath(const char* fileName);

// The escape words that keep the XML parse of a reply whole: applied to a
// complete reply, never to a piece of one.
std::string EscapeReply(const std::string& raw);

class HTTPConnection {
public:
    explicit HTTPConnection(const char* host);
    virtual ~HTTPConnection();
    HTTPConnection(const HTTPConnection&) = delete;
    HTTPConnection& operator=(const HTTPConnection&) = delete;

    int32_t Send(const char* body, HTTPConnType kind);             // 1 ok, 0 failed
    int32_t SendNamed(const char* body, const char* kindName);     // 0 ok, 1 failed
    int32_t SendSchedule(const char* body);                        // 0 ok, 1 failed
    int32_t Probe(const char* body, HTTPConnType kind);            // curl code, 0 ok

    int32_t lastCode = 0;
    void* handle = nullptr;  // CURL*

    // Pause before each retry in milliseconds (1000).
    static constexpr int kRetryPauseMs = 1000;
    // Retries after the first attempt when it failed with 52 or 56.
    static constexpr int kMaxRetries = 10;

private:
    struct Exchange;
    int32_t Run(const Exchange& ex);
    std::string url_;
};

// The connection that the history commands and the clock read share; null
// while absent. Destroying it, by whatever road, leaves it absent.
extern HTTPConnection* SharedHistoryConnection;

}  // namespace Transport
