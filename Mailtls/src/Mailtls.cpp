// The mail library's exports: one alarm mail over SMTP with STARTTLS and
// AUTH LOGIN, and the test of the configured server.
#include "Mailtls.h"

#include "MailSession.h"

extern "C" int32_t SendSMTPmail(const MailRequest* request) {
    return mailsession::SendRequest(request, smtpkit::kModeStartTls);
}

extern "C" int32_t CheckSMTPConnectionSSL(int32_t* unreachable) {
    return mailsession::CheckConnection(unreachable, smtpkit::kModeStartTls);
}
