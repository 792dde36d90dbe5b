/*
 * Turns a mail into text and hands it to a server over SMTP, on a plain socket or through OpenSSL.
 * Connect reaches the server, brings up TLS as the mode asks and logs on where needed; Send works
 * only after that and goes through MAIL FROM, RCPT TO and DATA with the text the message object
 * formats. Commands leave through Write, and ReadReply builds each answer from lines that ReadLine
 * cuts out of one receive buffer. The TLS handle and the flag for a finished handshake decide how
 * bytes travel. Failures are thrown as SmtpError, and the destructor says QUIT where it still can
 * before it frees the handles.
 */
#include "SmtpClient.h"
#include <zrplatform/tz.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace smtpkit {

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters; one or two bytes left over are padded with '=' to a full
// group. "M" (0x4D) gives v = 0x4D0000, indices 19 and 16, and so "TQ==". Empty input gives empty
// output, which LogOn then sends as an empty line.
std::string Base64(const std::string& in) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], kB64[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {kB64[v >> 18], kB64[(v >> 12) & 63], kB64[(v >> 6) & 63], '='};
    }
    return out;
}

// Text made only of blanks gives an empty string, by which SetRecipients skips empty entries. Only
// spaces and tabs go: a CR left at the end of an address stays and gets the address refused.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A text for a description: control characters shown as '?'.
std::string Printable(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7F) c = '?';
    return out;
}

// A blocking socket whose SO_RCVTIMEO or SO_SNDTIMEO runs out reports EAGAIN, so EAGAIN counts as
// a time-out here. CheckConnection depends on that code to set its unreachable flag.
uint32_t SocketCode(int err) {
    switch (err) {
        case ETIMEDOUT: case EAGAIN: return kTimedOut;
        case ECONNREFUSED: return kRefused;
        case ECONNRESET: case EPIPE: return kReset;
        // An errno without a code of its own is kept in the low 16 bits, so that the log still
        // shows which one it was.
        default: return kSocketFailed | (static_cast<uint32_t>(err) & 0xFFFF);
    }
}

// OpenSSL writes to the socket without MSG_NOSIGNAL: while it writes, a
// server that has gone must not end the process with SIGPIPE. The signal is
// held for this thread and a SIGPIPE that came meanwhile is taken away.
class NoSigPipe {
public:
    // Remembers whether a SIGPIPE was already waiting before the block, because that one belongs
    // to somebody else and must survive the destructor.
    NoSigPipe() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~NoSigPipe() {
        sigset_t pending;
        sigpending(&pending);
        // The signal has to be taken before the old mask returns; unblocking with it still pending
        // would deliver it and by default end the process. The zero time-out keeps sigtimedwait
        // from waiting.
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec zero{0, 0};
            sigtimedwait(&pipe, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_;
    bool wasPending_ = false;
};

// Shared by the body and the subject encoding, both of which call for capital hex digits.
const char kHex[] = "0123456789ABCDEF";

// Quoted-printable lines of a text (RFC 2045), CR LF between them.
std::string QuotedPrintable(const std::string& text) {
    std::string out, line;
    // A hard break is a line break of the text itself; a soft one ends in '=', which the reader
    // removes together with the break to join the two lines again.
    auto flushLine = [&](bool hard) {
        out += line;
        out += hard ? "\r\n" : "=\r\n";
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, while a lone CR or a lone LF is a break by itself.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // A blank at the end of a line would be lost on the way.
            if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                char b = line.back();
                line.pop_back();
                line += {'=', kHex[b >> 4], kHex[b & 15]};
            }
            flushLine(true);
            continue;
        }
        std::string piece;
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') piece = std::string(1, (char)c);
        else piece = {'=', kHex[c >> 4], kHex[c & 15]};
        // The limit of 75 leaves room for the '=' of a soft break within the 76 characters a line
        // may have. A piece is added whole, so an "=E4" is never split over two lines.
        if (line.size() + piece.size() > 75) flushLine(false);
        line += piece;
    }
    // A last line without a break gets one, so non-empty text ends in CR LF. Empty text stays
    // empty, and text that already ended in a break gains no extra line.
    if (!line.empty()) {
        if (line.back() == ' ' || line.back() == '\t') {
            char b = line.back();
            line.pop_back();
            line += {'=', kHex[b >> 4], kHex[b & 15]};
        }
        out += line;
        out += "\r\n";
    }
    return out;
}

// A domain usable in a message identifier (letters, digits, hyphens and
// single dots between them); "localhost" for anything else.
std::string IdDomain(const std::string& address) {
    // The last '@' counts; an address without one yields an empty domain and so "localhost". A
    // host name with an underscore ends up there too.
    const size_t at = address.rfind('@');
    const std::string d = at == std::string::npos ? std::string() : address.substr(at + 1);
    bool ok = !d.empty() && d.front() != '.' && d.back() != '.' && d.find("..") == std::string::npos;
    for (char c : d)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) ok = false;
    return ok ? d : "localhost";
}

// A message identifier no other mail has: the time, the process, a count of
// this process's mails and 64 random bits.
std::string MessageId(time_t now, const std::string& sender) {
    // Atomic because several threads may send at once; each increment gives its mail a number of
    // its own within the process.
    static std::atomic<unsigned long> count{0};
    unsigned char random[8] = {};
    if (RAND_bytes(random, sizeof random) != 1) {
        // Without the generator the other parts still keep it apart.
        for (unsigned char& b : random) b = 0;
    }
    char id[128];
    // Hex time, process number and count, joined by dots: the first mail of process 1234 at time
    // 0x65000000 starts "65000000.1234.1.", and 16 hex digits follow.
    std::snprintf(id, sizeof id, "%llx.%ld.%lu.", static_cast<unsigned long long>(now), static_cast<long>(getpid()),
                  ++count);
    std::string text = id;
    for (unsigned char b : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    return "<" + text + "@" + IdDomain(sender) + ">";
}

// Control characters, DEL and bytes from 0x80 up cannot stand in a header as they are; a subject
// without them stays readable as plain text.
bool NeedsEncoding(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return true;
    return false;
}

// A header text as encoded words (RFC 2047, Q encoding), folded between words.
std::string EncodedWords(const std::string& text, const std::string& charset) {
    std::string out, word;
    const std::string open = "=?" + charset + "?Q?";
    for (unsigned char c : text) {
        std::string piece;
        if (c == ' ') piece = "_";
        else if (c >= 33 && c <= 126 && c != '=' && c != '?' && c != '_') piece = std::string(1, (char)c);
        else piece = {'=', kHex[c >> 4], kHex[c & 15]};
        // An encoded word may have 75 characters, counting its frame. With iso-8859-1 the opening
        // takes 15 and the closing "?=" 2, which leaves 58 for text. The check covers the whole
        // piece, so an escape stays within one word.
        if (open.size() + word.size() + piece.size() + 2 > 75) {
            out += (out.empty() ? "" : "\r\n ") + open + word + "?=";
            word.clear();
        }
        word += piece;
    }
    // Words are separated by CR LF and a blank, the form of a folded header; a reader drops that
    // gap between encoded words, so no blank appears in the subject.
    if (!word.empty() || out.empty()) out += (out.empty() ? "" : "\r\n ") + open + word + "?=";
    return out;
}

}  // namespace

// ---- message ----

void SmtpMessage::SetRecipients(const std::string& text) {
    to_.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string::npos) end = text.size();
        std::string addr = Trim(text.substr(start, end - start));
        if (!addr.empty()) {
            // The address later goes unchanged into "RCPT TO:<...>" and the To header. A line
            // break in it would start a new command or header, and an angle bracket would close
            // the address early, so the first such character throws.
            for (unsigned char c : addr)
                if (c <= 0x20 || c == 0x7F || c == '<' || c == '>')
                    throw SmtpError{kBadArgument, "Recipient address not valid: " + Printable(addr), ""};
            to_.push_back(addr);
        }
        start = end + 1;
    }
}

void SmtpMessage::SetSender(const std::string& displayName, const std::string& address) {
    senderName_ = displayName;
    senderAddress_ = address;
}

std::string SmtpMessage::Format(time_t now) const {
    // The text is Windows-1252; where it uses the characters that ISO 8859-1
    // lacks (0x80 to 0x9F) it is labelled as what it is.
    std::string charset = charset_;
    // One such byte in either the subject or the body relabels both, since both use the same
    // charset in the finished mail.
    for (unsigned char c : subject_ + body_)
        if (c >= 0x80 && c <= 0x9F) charset = "windows-1252";
    struct tm t;
    zrm_localtime(&now, &t);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is in seconds east of UTC. The sign is printed separately and the rest computed
    // from the absolute value: -12600 seconds are -210 minutes and print as "-0330".
    long off = t.tm_gmtoff / 60;
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[t.tm_wday], t.tm_mday,
                  months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, off < 0 ? '-' : '+',
                  (off < 0 ? -off : off) / 60, (off < 0 ? -off : off) % 60);
    std::string m = std::string("Date: ") + date + "\r\n";
    m += "From: \"" + senderName_ + "\" <" + senderAddress_ + ">\r\n";
    m += "Message-ID: " + MessageId(now, senderAddress_) + "\r\n";
    std::string to;
    // One address per line; the blank after the break marks the line as a continuation of the To
    // header.
    for (const std::string& r : to_) to += (to.empty() ? "" : ",\r\n ") + r;
    if (!to.empty()) m += "To: " + to + "\r\n";
    if (!subject_.empty()) {
        // Line breaks in a subject never start a header of their own.
        std::string s = subject_;
        // This runs before the check for encoding, so a line break alone does not force encoded
        // words: "Alarm" CR LF "Room 3" becomes "Alarm", two blanks and "Room 3".
        for (char& c : s)
            if (c == '\r' || c == '\n') c = ' ';
        m += "Subject: " + (NeedsEncoding(s) ? EncodedWords(s, charset) : s) + "\r\n";
    }
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=\"" + charset + "\"\r\n";
    // The second line break makes the empty line that ends the headers; everything after it is
    // body.
    m += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    m += QuotedPrintable(body_);
    return m;
}

// ---- connection ----

SmtpConnection::~SmtpConnection() { Disconnect(); }

void SmtpConnection::Disconnect() {
    // After a failed handshake nothing more can be said on the connection.
    if (ready_ && (!ssl_ || tlsUp_)) {
        // Cleared before QUIT is sent, so that a further call goes straight to Close even if QUIT
        // fails. The destructor runs through here, which is why the error is swallowed.
        ready_ = false;
        try {
            Command("QUIT");  // 221 expected; nothing depends on it
        } catch (const SmtpError&) {
        }
    }
    Close();
}

// May be called at any time and repeatedly, as each handle is reset once it is freed. SSL_set_fd
// does not pass ownership of the socket to the TLS object, so the socket is closed separately,
// after TLS has used it for its goodbye.
void SmtpConnection::Close() {
    if (ssl_) {
        if (tlsUp_) {
            NoSigPipe guard;
            SSL_shutdown(ssl_);
        }
        SSL_free(ssl_);
        ssl_ = nullptr;
        tlsUp_ = false;
    }
    if (ctx_) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Bytes left over from this connection must not be read as the first reply of the next one.
    inbuf_.clear();
}

// The error carries the last reply received, which may belong to an earlier command when the
// connection broke before a new answer came.
void SmtpConnection::Fail(uint32_t code, const std::string& description) const {
    throw SmtpError{code, description, last_};
}

// Returns only when all bytes are handed over; a partial send continues at the new offset, and
// anything else throws.
void SmtpConnection::Write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n;
        if (ssl_) {
            // Between the creation of the TLS object and the end of the handshake nothing may be
            // sent, neither in the clear nor as TLS data.
            if (!tlsUp_) Fail(kTlsFailed, "TLS is not set up");
            NoSigPipe guard;
            // Cleared so that a value left by an earlier call is not taken for the cause. If
            // OpenSSL fails without setting it, the failure is reported as a reset.
            errno = 0;
            int r = SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done));
            if (r <= 0) {
                int err = errno;
                Fail(err ? SocketCode(err) : kReset, "Sending to the server failed");
            }
            n = r;
        } else {
            n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Copied at once, because building the message may change errno.
                int err = errno;
                Fail(SocketCode(err), std::string("Sending to the server failed: ") + std::strerror(err));
            }
        }
        done += static_cast<size_t>(n);
    }
}

// Takes bytes from the buffer first and reads from the server only when no full line is there. If
// one read brings "250-a" and "250 b", the second line waits for the next call. A bare LF ends a
// line as well.
std::string SmtpConnection::ReadLine() {
    for (;;) {
        size_t nl = inbuf_.find('\n');
        if (nl != std::string::npos) {
            std::string line = inbuf_.substr(0, nl);
            inbuf_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        // Without this bound a server that never sends a line end could fill the memory.
        if (inbuf_.size() > 64 * 1024) Fail(kBadReply, "The server's reply line is too long");
        char buf[4096];
        ssize_t n;
        errno = 0;
        if (ssl_) {
            NoSigPipe guard;  // a read may answer the server too
            int r = SSL_read(ssl_, buf, sizeof buf);
            if (r <= 0) {
                int kind = SSL_get_error(ssl_, r);
                int err = errno;
                // A proper TLS goodbye and a connection that simply ends (no errno) both count as
                // closed by the server, unlike a time-out or a reset.
                if (kind == SSL_ERROR_ZERO_RETURN || (kind == SSL_ERROR_SYSCALL && err == 0))
                    Fail(kClosed, "The server closed the connection");
                Fail(err ? SocketCode(err) : kReset, err == EAGAIN || err == ETIMEDOUT
                                                         ? "The server did not answer in time"
                                                         : "Receiving from the server failed");
            }
            n = r;
        } else {
            n = ::recv(fd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int err = errno;
                Fail(SocketCode(err), err == EAGAIN ? "The server did not answer in time"
                                                    : std::string("Receiving failed: ") + std::strerror(err));
            }
            if (n == 0) Fail(kClosed, "The server closed the connection");
        }
        inbuf_.append(buf, static_cast<size_t>(n));
    }
}

// Collects one reply: "250-a", "250-b", "250 c" give code 250 and the texts a, b and c. A hyphen
// after the code announces another line; a blank or a bare three-digit line ends the reply. What
// is returned holds at least one line.
SmtpConnection::Reply SmtpConnection::ReadReply() {
    Reply r;
    std::string all;
    for (;;) {
        std::string line = ReadLine();
        // A reply of continuation lines without end is no server's answer.
        if (all.size() + line.size() > 64 * 1024) Fail(kBadReply, "The server's reply is too long");
        all += (all.empty() ? "" : "\r\n") + line;
        // Stored before the checks, so that an error about a malformed line also carries that
        // line.
        last_ = all;
        if (line.size() < 3 || !isdigit((unsigned char)line[0]) || !isdigit((unsigned char)line[1]) ||
            !isdigit((unsigned char)line[2]) || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            Fail(kBadReply, "The server's reply is not an SMTP reply");
        int code = std::atoi(line.substr(0, 3).c_str());
        // All lines of a reply must agree on the code; zero stands for no line read yet.
        if (r.code && code != r.code) Fail(kBadReply, "The server's reply changes its code");
        r.code = code;
        r.lines.push_back(line.size() > 4 ? line.substr(4) : "");
        if (line.size() == 3 || line[3] == ' ') return r;
    }
}

SmtpConnection::Reply SmtpConnection::Command(const std::string& line) {
    Write(line + "\r\n");
    return ReadReply();
}

void SmtpConnection::Ehlo(std::vector<std::string>& extensions) {
    Reply r = Command("EHLO " + heloName_);
    if (r.code != 250) Fail(kBadReply, "The server refused EHLO");
    // The first line is the server's own greeting text, not an extension. The list is overwritten,
    // so the EHLO after STARTTLS leaves nothing of what was offered in the clear.
    extensions.assign(r.lines.begin() + 1, r.lines.end());
}

namespace {
// Whether EHLO named the extension (alone or with arguments).
bool Offers(const std::vector<std::string>& extensions, const char* name) {
    // Case does not matter, but the name must end where the entry ends or a blank follows:
    // "STARTTLSX" is no match for "STARTTLS".
    const size_t n = std::strlen(name);
    for (const std::string& e : extensions)
        if (strncasecmp(e.c_str(), name, n) == 0 && (e.size() == n || e[n] == ' ')) return true;
    return false;
}
}  // namespace

// Drops an earlier connection and checks the settings before it touches the network. When it
// returns normally, Send may follow; when it throws later on, the socket may still be open, and
// Disconnect cleans up.
void SmtpConnection::Connect(const Settings& s) {
    Close();
    last_.clear();
    heloName_ = s.heloName.empty() ? "localhost" : s.heloName;
    if (s.server.empty()) Fail(kBadArgument, "No mail server is configured");
    if (s.mode != kModeStartTls && s.mode != kModeTls && s.mode != kModePlain)
        Fail(kBadArgument, "Connection mode not supported");
    if (s.authMethod != kAuthLogin) Fail(kBadArgument, "Authentication method not supported");

    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    std::string port = std::to_string(s.port);
    if (getaddrinfo(s.server.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        Fail(kHostNotFound, "The mail server's name could not be resolved: " + Printable(s.server));
    // Reported if no socket could even be created; otherwise the reason of the last address that
    // failed takes its place.
    int err = ECONNREFUSED;
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (!s.boundIp.empty()) {
            addrinfo bh{}, *local = nullptr;
            // The local address must be of the same family as the server address. An IPv4 address
            // to bind thus rules out the server's IPv6 addresses, and the loop moves on to the
            // next one.
            bh.ai_family = a->ai_family;
            bh.ai_socktype = SOCK_STREAM;
            bh.ai_flags = AI_NUMERICHOST;
            bool bound = getaddrinfo(s.boundIp.c_str(), nullptr, &bh, &local) == 0 && local &&
                         ::bind(fd, local->ai_addr, local->ai_addrlen) == 0;
            if (local) freeaddrinfo(local);
            if (!bound) {
                err = errno ? errno : EADDRNOTAVAIL;
                ::close(fd);
                continue;
            }
        }
        // A connection attempt bounded by the time-out.
        int flags = fcntl(fd, F_GETFL);
        // A blocking connect would wait as long as the system likes; non-blocking, poll can bound
        // it. Each address gets the full time: three silent ones at 30 seconds take up to 90.
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, s.timeoutSeconds * 1000);
            if (rc == 0) {
                errno = ETIMEDOUT;
                rc = -1;
            } else if (rc > 0) {
                // poll also reports the socket as writable when the attempt has failed; SO_ERROR
                // tells the two apart.
                int soerr = 0;
                socklen_t len = sizeof soerr;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
                errno = soerr;
                rc = soerr ? -1 : 0;
            }
        }
        if (rc != 0) {
            err = errno;
            ::close(fd);
            continue;
        }
        // Back to blocking, as the time-outs set next work only on blocking calls. They bound each
        // single wait, not the whole exchange.
        fcntl(fd, F_SETFL, flags);
        timeval tv{s.timeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        fd_ = fd;
    }
    // Freed before the check below, which may throw.
    freeaddrinfo(found);
    if (fd_ < 0) Fail(SocketCode(err), std::string("Connecting to the mail server failed: ") + std::strerror(err));

    // With TLS from the start the server sends its greeting inside TLS, so the handshake has to
    // come before the first read.
    if (s.mode == kModeTls) Handshake(s);
    Reply greeting = ReadReply();
    if (greeting.code != 220) {
        ready_ = true;  // the server talks: it is owed a QUIT
        Fail(kBadGreeting, "The server's greeting was not the expected 220");
    }
    ready_ = true;
    std::vector<std::string> extensions;
    Ehlo(extensions);
    // In STARTTLS mode the call is made even when nothing was offered, and StartTls then throws;
    // in plain mode a missing offer just leaves the connection as it is.
    if (s.mode == kModeStartTls || (s.mode == kModePlain && Offers(extensions, "STARTTLS"))) {
        StartTls(s, extensions);
        // Asked again because the offers made before TLS no longer count, and a server may name
        // its log-on methods only inside TLS.
        Ehlo(extensions);
    }
    // This mode logs on even when no user is set; the user check below applies to the other two.
    if (s.mode == kModeStartTls) {
        LogOn(s, extensions);
        return;
    }
    // The other paths log on when a user is set ("0" is anonymous), and
    // never outside TLS: a password is not sent in the clear.
    if (s.user.empty() || s.user == "0") return;
    if (!tlsUp_) Fail(kLogonRefused, "The server offers no TLS: the log-on is not sent in the clear");
    LogOn(s, extensions);
}

void SmtpConnection::StartTls(const Settings& s, const std::vector<std::string>& extensions) {
    // Plain TCP up to here; STARTTLS must be offered and taken before anything
    // else is said, the log-on above all.
    if (!Offers(extensions, "STARTTLS")) Fail(kNoStartTls, "The server does not offer STARTTLS");
    // The reply is read up to its final line, so whatever is still in the buffer afterwards
    // arrived in the clear behind the 220. Left there, it would be read as the answer to the first
    // command inside TLS.
    Reply r = Command("STARTTLS");
    if (r.code != 220) Fail(kStartTlsRefused, "The server refused STARTTLS");
    // Nothing said before the handshake may count as said inside TLS.
    if (!inbuf_.empty()) Fail(kTlsFailed, "The server sent data ahead of the TLS handshake");
    Handshake(s);
}

void SmtpConnection::Handshake(const Settings& s) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) Fail(kTlsFailed, "TLS could not be set up");
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    if (s.verifyCertificate) {
        // With this setting OpenSSL itself breaks off the handshake on a bad chain or a wrong
        // name, so a handshake that succeeds needs no further check.
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        bool loaded = s.caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx_) == 1
                                       : SSL_CTX_load_verify_locations(ctx_, s.caFile.c_str(), nullptr) == 1;
        if (!loaded) Fail(kTlsFailed, "The CA certificates could not be read: " + Printable(s.caFile));
    } else {
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
    }
    // From here until the handshake is done the TLS object exists without being usable; Write and
    // Disconnect recognise that state and send nothing.
    ssl_ = SSL_new(ctx_);
    if (!ssl_) Fail(kTlsFailed, "TLS could not be set up");
    SSL_set_fd(ssl_, fd_);
    in6_addr a6;
    in_addr a4;
    bool literal = inet_pton(AF_INET, s.server.c_str(), &a4) == 1 || inet_pton(AF_INET6, s.server.c_str(), &a6) == 1;
    if (s.verifyCertificate) {
        // The certificate must name the server we were told to reach.
        if (literal) X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), s.server.c_str());
        else SSL_set1_host(ssl_, s.server.c_str());
    }
    // Server name indication carries host names only, so it is left out for an IP address.
    if (!literal) SSL_set_tlsext_host_name(ssl_, s.server.c_str());
    // Old entries in this thread's error queue would otherwise be mistaken for the cause of a
    // failure here.
    ERR_clear_error();
    int handshake;
    {
        NoSigPipe guard;
        handshake = SSL_connect(ssl_);
    }
    if (handshake != 1) {
        const int why = SSL_get_error(ssl_, handshake), err = errno;
        // A server that says nothing at all (TLS from the start) did not answer.
        if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE ||
            (why == SSL_ERROR_SYSCALL && (err == EAGAIN || err == EWOULDBLOCK)))
            Fail(kTimedOut, "The mail server did not answer the TLS handshake");
        long verify = SSL_get_verify_result(ssl_);
        // Looked at only when verification is on, since the result can name a problem even when
        // nobody asked for the certificate to be checked.
        if (s.verifyCertificate && verify != X509_V_OK)
            Fail(kUntrustedCertificate,
                 std::string("The server's certificate was refused: ") + X509_verify_cert_error_string(verify));
        char text[256] = "";
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        Fail(kTlsFailed, std::string("The TLS handshake failed") + (text[0] ? std::string(": ") + text : ""));
    }
    tlsUp_ = true;
}

void SmtpConnection::LogOn(const Settings& s, const std::vector<std::string>& extensions) {
    bool login = false;
    for (const std::string& e : extensions) {
        if (strncasecmp(e.c_str(), "AUTH", 4) != 0 || (e.size() > 4 && e[4] != ' ' && e[4] != '=')) continue;
        // Blanks at both ends let the search match whole words only. "AUTH PLAIN login" becomes "
        // PLAIN LOGIN " and matches " LOGIN "; the older form "AUTH=LOGIN" matches through "=LOGIN
        // ".
        std::string rest = " " + e.substr(4) + " ";
        for (char& c : rest) c = static_cast<char>(toupper((unsigned char)c));
        if (rest.find(" LOGIN ") != std::string::npos || rest.find("=LOGIN ") != std::string::npos) login = true;
    }
    if (!login) Fail(kLogonRefused, "The server does not offer the log-on method LOGIN");
    // The log-in name and password travel only inside TLS and appear in no
    // description.
    Reply r = Command("AUTH LOGIN");
    // 334 asks for the next item. Any other answer skips the remaining steps and is judged by the
    // check for 235, so the password is not sent after a refused name.
    if (r.code == 334) r = Command(Base64(s.user));
    if (r.code == 334) r = Command(Base64(s.password));
    if (r.code != 235) Fail(kLogonRefused, "The server refused the log-on");
}

void SmtpConnection::Send(const SmtpMessage& message) {
    if (!ready_ || fd_ < 0) Fail(kBadArgument, "Not connected");
    if (message.recipients().empty()) Fail(kBadArgument, "The message has no recipient");
    Reply r = Command("MAIL FROM:<" + message.sender() + ">");
    if (r.code != 250) Fail(kSenderRefused, "The server refused the sender");
    // All or nothing: one refused recipient throws before DATA, and nobody gets the mail. 251 also
    // counts as accepted, as the server then forwards the mail.
    for (const std::string& to : message.recipients()) {
        r = Command("RCPT TO:<" + to + ">");
        if (r.code != 250 && r.code != 251) Fail(kRecipientRefused, "The server refused the recipient " + to);
    }
    r = Command("DATA");
    if (r.code != 354) Fail(kMessageRefused, "The server refused DATA");
    // Dots are doubled after formatting, because the line breaks that quoted-printable adds can
    // themselves put a dot at the start of a line.
    std::string text = message.Format(std::time(nullptr)), out;
    // Dot-stuffing: a line that starts with a dot gets a second one.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // A body line ".5 bar" goes out as "..5 bar", and the server removes the extra dot.
        // Unchanged, a line holding just a dot would end the mail early.
        if (text[start] == '.') out += '.';
        out.append(text, start, end - start);
        out += "\r\n";
        start = end + 2;
    }
    // The text before it ends in CR LF, so this dot stands alone on its line and ends the mail.
    // The 250 that follows is the server's acceptance; without it the mail counts as not sent.
    Write(out + ".\r\n");
    r = ReadReply();
    if (r.code != 250) Fail(kMessageRefused, "The server refused the message");
}

}  // namespace smtpkit
