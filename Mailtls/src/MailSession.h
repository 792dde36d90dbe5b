// One mail session of the mail libraries: the [SMTP] settings of TESK.INI,
// the message parts, the kit's connection and the error log SMTP.txt. The
// three mail paths of the receiver differ only in how the connection is
// secured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Mailtls.h"
#include "SmtpClient.h"

namespace mailsession {

class CMailtlsSendDlg {
public:
    explicit CMailtlsSendDlg(std::string logPath) : logPath_(std::move(logPath)) {}

    smtpkit::SmtpConnection::Settings settings;
    std::string senderAddress, senderName = "donotreply", recipients, subject, body, charset = "iso-8859-1";

    // The settings; false (nothing done) when they cannot be used.
    bool Prepare(const std::string& ini);
    void Connect();
    void Send();
    void Report(const smtpkit::SmtpError& e);
    void Log(uint32_t code, const std::string& description);

private:
    std::string logPath_;
    smtpkit::SmtpConnection connection_;  // destroyed last: QUIT and close
};

// The session of one send or test with the given connection mode; null when
// the export returns 0 at once.
std::unique_ptr<CMailtlsSendDlg> Prepare(int mode);
// One mail of the request over a session of the mode: 1 handed to the server.
int32_t SendRequest(const MailRequest* request, int mode);
// The connection test over a session of the mode: 1 passed.
int32_t CheckConnection(int32_t* unreachable, int mode);

}  // namespace mailsession
