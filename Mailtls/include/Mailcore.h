// Export of the plain mail library: one mail over SMTP with the TESK.INI
// [SMTP] settings.
#pragma once

#include <cstdint>

#include "Mailtls.h"

extern "C" {
// 1 when the mail was handed to the server, 0 otherwise.
int32_t Sendmail(const MailRequest* request);
}
