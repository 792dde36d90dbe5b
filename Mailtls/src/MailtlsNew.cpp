// The second mail path (MailtlsNew): the same [SMTP] settings, the
// connection in TLS from its first byte (SMTP over TLS) and AUTH LOGIN.
#include "MailtlsNew.h"

#include "MailSession.h"

extern "C" int32_t SendSMTPmailNew(const MailRequest* request) {
    return mailsession::SendRequest(request, smtpkit::kModeTls);
}

extern "C" int32_t CheckSMTPConnectionTLS(int32_t* unreachable) {
    return mailsession::CheckConnection(unreachable, smtpkit::kModeTls);
}
