// The plain mail path (Mailcore): the same [SMTP] settings on a plain SMTP
// connection. STARTTLS is taken when the server offers it; the log-on goes
// only inside TLS, and a server without TLS gets mail without a log-on when
// no user is set.
#include "Mailcore.h"

#include "MailSession.h"

extern "C" int32_t Sendmail(const MailRequest* request) {
    return mailsession::SendRequest(request, smtpkit::kModePlain);
}
