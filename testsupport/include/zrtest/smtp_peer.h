// The SMTP stand-in (testsupport/smtppeer/smtppeer.py, on aiosmtpd) run as a
// process on loopback for one test: STARTTLS and AUTH on a certificate made
// for it, and fault modes (see the script).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zrtest {

class SmtpPeer {
public:
    // mode: ok, nostarttls, smtps, greeting, silent, drop, droptls. user and password: the
    // one account AUTH accepts. It listens on address; its certificate is
    // issued for 127.0.0.1 and localhost, and for the address too when
    // certified is set.
    explicit SmtpPeer(const std::string& mode = "ok", const std::string& user = "", const std::string& password = "",
                      const std::string& address = "127.0.0.1", bool certified = false);
    // A loopback address no other test process listens on: a client that
    // goes on sending after this process's server has gone (or while it is
    // down) never reaches the server of another test on the same port.
    static std::string OwnAddress();
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    // Ends the server; what it received stays readable until the object goes.
    void Stop();

    int port() const { return port_; }
    const std::string& address() const { return address_; }
    // The server's self-signed certificate (PEM), the CA file a client trusts.
    std::string certificate() const { return dir_ + "/cert.pem"; }

    struct Mail {
        std::string from;
        std::vector<std::string> recipients;
        std::string data;  // the message as received, CR LF line ends
    };
    // Mails accepted so far, in order.
    std::vector<Mail> mails() const;
    // A mail's subject and text body decoded from their transfer encodings,
    // in Windows-1252 (the mail parser of Python does the decoding).
    struct Decoded {
        std::string subject, body;
    };
    Decoded decode(const Mail& mail) const;
    // Lines that clients sent in the raw fault modes, and the address each
    // client connected from (one a line).
    std::string lines() const;
    std::string clients() const;

private:
    std::string dir_, address_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zrtest
