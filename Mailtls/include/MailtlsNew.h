// Exports of the second mail library: mail and connection test over SMTP
// in TLS from the start, with the TESK.INI [SMTP] settings.
#pragma once

#include <cstdint>

#include "Mailtls.h"

extern "C" {
// 1 when the mail was handed to the server, 0 otherwise.
int32_t SendSMTPmailNew(const MailRequest* request);
// 1 when the server was reached in TLS and the log-on taken; *unreachable
// (when not null) set to 1 when the server did not answer.
int32_t CheckSMTPConnectionTLS(int32_t* unreachable);
}
