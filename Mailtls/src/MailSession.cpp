// The mail session shared by the mail libraries: settings, log and the
// exchange with the server over the SMTP kit.
#include "MailSession.h"
#include <zrplatform/tz.h>

#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "ZR32.h"
#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

namespace mailsession {
namespace {

using smtpkit::SmtpError;

// The debugger output of this system: standard error.
void DebugText(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

std::string Profile(const char* section, const char* key, size_t width, const std::string& ini) {
    std::string buf(width + 1, '\0');
    DWORD n = GetPrivateProfileString(section, key, "", buf.data(), static_cast<DWORD>(buf.size()), ini.c_str());
    buf.resize(n);
    return buf;
}

// Reads a text of a request field up to its NUL, never past the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// "<DefaultDir>\SMTP.txt": each entry a line break, MM/DD/YY, a tab,
// HH:MM:SS, a tab, the text and a line break. An entry that cannot be
// written is dropped. Several mail exchanges may log at once.
void AppendLog(const std::string& logPath, const std::string& text) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    FILE* f = std::fopen(logPath.c_str(), "ab");
    if (!f) return;
    time_t now = std::time(nullptr);
    struct tm t;
    zrm_localtime(&now, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m/%d/%y\t%H:%M:%S", &t);
    std::fprintf(f, "\r\n%s\t%s\r\n", stamp, text.c_str());
    std::fclose(f);
}

// The settings file holds the mail password in the clear (there is no data
// protection service here): it is kept readable by its owner only. False
// when the file is open to others and cannot be closed to them.
bool KeepPrivate(const std::string& ini) {
    std::string path = zrm::map_path(ini);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return true;
    if ((st.st_mode & 077) == 0) return true;
    return chmod(path.c_str(), st.st_mode & 0700 & ~0100) == 0;
}

// OpenSSL's initialisation, once per process. OpenSSL 3 takes its own locks,
// so no locking callback is needed.
void InitOpenSsl() {
    static std::once_flag once;
    std::call_once(once, [] { OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr); });
}

}  // namespace

bool CMailtlsSendDlg::Prepare(const std::string& ini) {
    std::string password = Profile("SMTP", "password", 254, ini);
    if (!password.empty() && !KeepPrivate(ini)) {
        Log(0x80070005, "The settings file holding the mail password is readable by others and cannot be "
                        "made private");
        return false;
    }
    settings.user = Profile("SMTP", "Username", 254, ini);
    settings.password = password;
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    settings.heloName = host;
    senderAddress = std::string("Donotreply") + "@" + host + ".com";
    settings.server = Profile("SMTP", "IPADDRESS", 254, ini);
    std::string port = Profile("SMTP", "PORT", 5, ini);
    settings.port = std::atoi(port.c_str());
    settings.authMethod = smtpkit::kAuthLogin;
    int timeout = static_cast<int>(GetPrivateProfileInt("SMTP", "TimeOut", 30, ini.c_str()));
    settings.timeoutSeconds = timeout > 0 ? timeout : 30;
    settings.caFile = zrm::map_path(Profile("SMTP", "CAFile", 1023, ini));
    settings.verifyCertificate = GetPrivateProfileInt("SMTP", "VerifyCertificate", 1, ini.c_str()) != 0;
    return true;
}

void CMailtlsSendDlg::Connect() {
    if (!settings.verifyCertificate && settings.mode != smtpkit::kModePlain)
        AppendLog(logPath_, "SSL: the certificate of " + settings.server +
                                " is not verified ([SMTP] VerifyCertificate=0)");
    connection_.Connect(settings);
}

void CMailtlsSendDlg::Send() {
    smtpkit::SmtpMessage message;
    message.SetRecipients(recipients);
    if (!subject.empty()) message.SetSubject(subject);
    if (!body.empty()) message.SetBody(body);
    message.SetCharset(charset);
    message.SetSender(senderName, senderAddress);
    Connect();
    connection_.Send(message);
}

void CMailtlsSendDlg::Report(const SmtpError& e) {
    char text[1024];
    if (((e.code >> 16) & 0x1FFF) == 4)
        std::snprintf(text, sizeof text, "An error occured sending the message, Error:%08X\nDescription:%s", e.code,
                      e.description.c_str());
    else
        std::snprintf(text, sizeof text, "An error occured sending the message, Error:%08X\nDescription:%s, Response:%s",
                      e.code, e.description.c_str(), e.response.c_str());
    DebugText(text);
    Log(e.code, e.description);
}

void CMailtlsSendDlg::Log(uint32_t code, const std::string& description) {
    char text[600];
    std::snprintf(text, sizeof text, "SSL: %08X\t %s", code, description.c_str());
    AppendLog(logPath_, text);
}

std::unique_ptr<CMailtlsSendDlg> Prepare(int mode) {
    std::string ini = GetINIFullPath("TESK.INI");
    if (GetPrivateProfileInt("SMTP", "type", 0, ini.c_str()) != 1) return nullptr;
    std::string logPath = zrm::map_path(Profile("Install", "DefaultDir", 1023, ini) + "\\SMTP.txt");
    InitOpenSsl();
    auto dlg = std::make_unique<CMailtlsSendDlg>(logPath);
    if (!dlg->Prepare(ini)) return nullptr;
    dlg->settings.mode = mode;
    return dlg;
}

int32_t SendRequest(const MailRequest* request, int mode) {
    if (!request) return 0;
    auto dlg = Prepare(mode);
    if (!dlg) return 0;
    dlg->recipients = FieldText(request->recipient);
    dlg->body = FieldText(request->body);
    dlg->subject = FieldText(request->subject);
    if (dlg->settings.server.empty() || dlg->senderAddress.empty()) {
        DebugText("You need to configure your settings first");
        return 0;
    }
    try {
        dlg->Send();
    } catch (const SmtpError& e) {
        dlg->Report(e);
        return 0;
    }
    return 1;
}

int32_t CheckConnection(int32_t* unreachable, int mode) {
    auto dlg = Prepare(mode);
    if (!dlg) return 0;
    // The library's own profile: a local address to bind. A dial-up
    // connection (Autodial) has no counterpart here.
    std::string own = GetINIFullPath("MAILTLS.INI");
    dlg->settings.boundIp = Profile("Settings", "BoundIP", 254, own);
    try {
        dlg->Connect();
    } catch (const SmtpError& e) {
        dlg->Report(e);
        if (unreachable && (e.code == smtpkit::kTimedOut || e.code == smtpkit::kBadGreeting)) *unreachable = 1;
        return 0;
    }
    return 1;
}

}  // namespace mailsession
