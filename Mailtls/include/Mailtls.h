// Exports of the mail library: one alarm mail over SMTP with STARTTLS and
// AUTH LOGIN, and a test of the configured mail server. Settings come from
// TESK.INI [SMTP] at every call.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The request of one mail, filled by the alarm receiver; three NUL-terminated
// ANSI texts at fixed offsets.
struct MailRequest {
    char recipient[110];  // addresses separated by "," or ";"
    char body[255];
    char subject[267];
};
#pragma pack(pop)
static_assert(sizeof(MailRequest) == 632);
static_assert(offsetof(MailRequest, body) == 110);
static_assert(offsetof(MailRequest, subject) == 365);

extern "C" {
// 1 when the mail was handed to the server, 0 otherwise.
int32_t SendSMTPmail(const MailRequest* request);
// 1 when the server was reached, STARTTLS completed and the log-on taken, 0
// otherwise. *unreachable (when not null) is set to 1 on a time-out or a
// greeting other than 220; it is never cleared.
int32_t CheckSMTPConnectionSSL(int32_t* unreachable);
}
