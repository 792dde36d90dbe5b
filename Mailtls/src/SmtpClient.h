// The SMTP client kit of the mail libraries: one connection (plain, TLS from
// the start or STARTTLS) and AUTH LOGIN over OpenSSL, and a plain-text message. Every failure is thrown
// as an SmtpError carrying an HRESULT-shaped code, a description and the
// server's last reply.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

namespace smtpkit {

// Codes of the kit. Facility 7 carries a socket error number as Windows
// numbers it; facility 4 the kit's own protocol failures.
enum : uint32_t {
    kTimedOut = 0x8007274C,           // socket time-out (10060)
    kRefused = 0x8007274D,            // connection refused (10061)
    kReset = 0x80072746,              // connection reset by the server (10054)
    kHostNotFound = 0x80072AF9,       // name resolution failed (11001)
    kSocketFailed = 0x80070000,       // other socket failures: | errno
    kBadArgument = 0x80070057,        // an address or setting the kit cannot use
    kBadGreeting = 0x80040200,        // greeting not 220
    kNoStartTls = 0x80040201,         // STARTTLS not offered
    kStartTlsRefused = 0x80040202,    // STARTTLS answered other than 220
    kTlsFailed = 0x80040203,          // TLS handshake failed
    kLogonRefused = 0x80040204,       // AUTH LOGIN not offered or refused
    kSenderRefused = 0x80040205,      // MAIL FROM refused
    kRecipientRefused = 0x80040206,   // RCPT TO refused
    kMessageRefused = 0x80040207,     // DATA or the message refused
    kClosed = 0x80040208,             // the server closed the connection
    kBadReply = 0x80040209,           // a reply that is no SMTP reply
    kUntrustedCertificate = 0x800B0109,  // the server's certificate failed the check
};

enum AuthMethod { kAuthNone = 0, kAuthCramMd5 = 1, kAuthLogin = 2, kAuthPlain = 3, kAuthNtlm = 4 };
// Plain SMTP (STARTTLS when offered), TLS from the first byte, or STARTTLS
// required.
enum ConnectionMode { kModePlain = 0, kModeTls = 1, kModeStartTls = 2 };

struct SmtpError {
    uint32_t code;
    std::string description;
    std::string response;  // the server's last reply, empty when none came
};

class SmtpMessage {
public:
    // Recipients separated by "," or ";", each trimmed; an address with a
    // blank, a control character or an angle bracket is refused (it could
    // add protocol commands or header lines).
    void SetRecipients(const std::string& text);
    void SetSubject(const std::string& s) { subject_ = s; }
    void SetBody(const std::string& s) { body_ = s; }
    void SetCharset(const std::string& s) { charset_ = s; }
    void SetSender(const std::string& displayName, const std::string& address);

    const std::vector<std::string>& recipients() const { return to_; }
    const std::string& sender() const { return senderAddress_; }
    // The message as it goes after DATA: headers, a blank line and the
    // quoted-printable body, CR LF line ends, no dot-stuffing yet.
    std::string Format(time_t now) const;

private:
    std::vector<std::string> to_;
    std::string subject_, body_, charset_ = "iso-8859-1", senderName_, senderAddress_;
};

class SmtpConnection {
public:
    struct Settings {
        std::string server;
        int port = 0;
        std::string user, password;
        int authMethod = kAuthLogin;
        int mode = kModeStartTls;
        std::string boundIp;    // local address to bind, empty: any
        std::string heloName;   // our name in EHLO
        int timeoutSeconds = 30;
        bool verifyCertificate = true;
        std::string caFile;     // empty: the system's CA store
    };
    SmtpConnection() = default;
    ~SmtpConnection();  // sends QUIT (expecting 221) when connected
    SmtpConnection(const SmtpConnection&) = delete;
    SmtpConnection& operator=(const SmtpConnection&) = delete;

    void Connect(const Settings& settings);  // throws SmtpError
    void Send(const SmtpMessage& message);   // throws SmtpError
    void Disconnect();

private:
    struct Reply {
        int code = 0;
        std::vector<std::string> lines;  // texts after the code
    };
    void Fail(uint32_t code, const std::string& description) const;
    void Write(const std::string& data);
    std::string ReadLine();
    Reply ReadReply();
    Reply Command(const std::string& line);
    void Ehlo(std::vector<std::string>& extensions);
    void StartTls(const Settings& s, const std::vector<std::string>& extensions);
    void Handshake(const Settings& s);
    void LogOn(const Settings& s, const std::vector<std::string>& extensions);
    void Close();

    int fd_ = -1;
    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
    bool ready_ = false;   // greeted: QUIT is owed
    bool tlsUp_ = false;   // the TLS handshake completed
    std::string inbuf_;
    std::string last_;     // last reply, its lines joined by CR LF
    std::string heloName_;
};

}  // namespace smtpkit
