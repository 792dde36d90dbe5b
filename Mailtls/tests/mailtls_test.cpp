// The mail library against the SMTP stand-in on loopback: STARTTLS, AUTH
// LOGIN, the message as received, and each failure with its code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "Mailcore.h"
#include "Mailtls.h"
#include "MailtlsNew.h"
#include "zrtest/session_fixture.h"
#include "zrtest/smtp_peer.h"

namespace {

const char kUser[] = "alarm@plant";
const char kPassword[] = "Fr0st-Pa55";
// "Fr0st-Pa55" in base64, as AUTH LOGIN sends it.
const char kPasswordB64[] = "RnIwc3QtUGE1NQ==";

class Mailtls : public zrtest::SessionTest {
protected:
    // TESK.INI for the given server port; extra lines go into [SMTP].
    void Settings(int port, const std::string& extra = "", const std::string& password = kPassword,
                  const std::string& type = "1", const std::string& server = "127.0.0.1") {
        std::ofstream f(program_file("TESK.INI"), std::ios::binary);
        f << "[Install]\r\nDefaultDir=" << session().program_dir() << "\r\n[SMTP]\r\nType=" << type
          << "\r\nIPADDRESS=" << server << "\r\nPORT=" << (port ? std::to_string(port) : std::string())
          << "\r\nUsername=" << kUser << "\r\npassword=" << password << "\r\n" << extra;
    }
    void Trusting(const zrtest::SmtpPeer& peer, const std::string& extra = "") {
        Settings(peer.port(), "CAFile=" + peer.certificate() + "\r\n" + extra);
    }
    std::string Log() const {
        std::ifstream f(program_file("SMTP.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static MailRequest Request(const char* to, const char* subject, const char* body) {
        MailRequest r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.recipient, to, sizeof r.recipient - 1);
        std::strncpy(r.subject, subject, sizeof r.subject - 1);
        std::strncpy(r.body, body, sizeof r.body - 1);
        return r;
    }
    static std::string Header(const std::string& data, const std::string& name) {
        size_t end = data.find("\r\n\r\n");
        std::string head = "\r\n" + data.substr(0, end);
        size_t at = head.find("\r\n" + name + ":");
        if (at == std::string::npos) return "";
        size_t stop = head.find("\r\n", at + 2);
        return head.substr(at + 2, stop - at - 2);
    }
};

TEST_F(Mailtls, MailsGoWithStartTlsAndAuthAndArriveWhole) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    Trusting(peer);
    // Windows-1252: o-slash, degree sign and the euro sign (0x80, which
    // ISO 8859-1 lacks); a body line that starts with a dot.
    MailRequest r = Request("first@plant.dk; second@plant.dk ,", "K\xF8lerum 3: alarm 12\xB0" "C \x80",
                            "Temperatur 12\xB0" "C i k\xF8lerum\r\n.punktum\r\nsidste linje");
    ASSERT_EQ(SendSMTPmail(&r), 1) << Log();
    auto mails = peer.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, (std::vector<std::string>{"first@plant.dk", "second@plant.dk"}));
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(mails[0].from, std::string("Donotreply@") + host + ".com");
    EXPECT_NE(Header(mails[0].data, "From").find("\"donotreply\""), std::string::npos);
    auto d = peer.decode(mails[0]);
    EXPECT_EQ(d.subject, "K\xF8lerum 3: alarm 12\xB0" "C \x80");
    EXPECT_EQ(d.body, "Temperatur 12\xB0" "C i k\xF8lerum\n.punktum\nsidste linje\n");
    EXPECT_TRUE(Log().empty()) << "a successful send leaves no entry";

    // Without the characters ISO 8859-1 lacks, the charset stays as given.
    r = Request("first@plant.dk", "Alarm", "K\xF8l");
    ASSERT_EQ(SendSMTPmail(&r), 1);
    mails = peer.mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_NE(Header(mails[1].data, "Content-Type").find("iso-8859-1"), std::string::npos);
    EXPECT_EQ(peer.decode(mails[1]).body, "K\xF8l\n");

    // Empty subject and body: sent all the same, without a subject line.
    r = Request("first@plant.dk", "", "");
    ASSERT_EQ(SendSMTPmail(&r), 1);
    mails = peer.mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(Header(mails[2].data, "Subject"), "");
    EXPECT_EQ(peer.decode(mails[2]).body, "");
}

// Each mail names itself once, in the sender's domain, with an identifier
// no other mail has (RFC 5322 msg-id: "<" dot-atom "@" dot-atom ">").
TEST_F(Mailtls, EveryMailCarriesAMessageIdOfItsOwnInTheSendersDomain) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    Trusting(peer);
    MailRequest r = Request("first@plant.dk", "Alarm", "body");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(SendSMTPmail(&r), 1) << Log();
    ASSERT_EQ(Sendmail(&r), 1) << Log();
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    const std::regex atom("[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*");
    std::set<std::string> ids;
    for (const auto& mail : peer.mails()) {
        size_t count = 0;
        for (size_t at = 0; (at = mail.data.find("\r\nMessage-ID:", at)) != std::string::npos; ++at) ++count;
        EXPECT_EQ(count, 1u) << mail.data;
        const std::string header = Header(mail.data, "Message-ID");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(header, m, std::regex("Message-ID: <([^@<>]+)@([^@<>]+)>"))) << header;
        EXPECT_TRUE(std::regex_match(m[1].str(), atom)) << header;
        EXPECT_EQ(m[2].str(), std::string(host) + ".com") << header;
        ids.insert(m[1].str());
    }
    EXPECT_EQ(ids.size(), 4u) << "every mail its own identifier";
}

TEST_F(Mailtls, TextsFromAlarmsAddNoHeaderAndNoRecipient) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    Trusting(peer);
    MailRequest r = Request("first@plant.dk", "Alarm\r\nBcc: outsider@example.com", "x");
    ASSERT_EQ(SendSMTPmail(&r), 1);
    auto mails = peer.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(Header(mails[0].data, "Bcc"), "");
    EXPECT_EQ(mails[0].recipients.size(), 1u);

    // A recipient that would smuggle a protocol command is refused before
    // anything is sent.
    r = Request("first@plant.dk\r\nRCPT TO:<outsider@example.com>", "Alarm", "x");
    EXPECT_EQ(SendSMTPmail(&r), 0);
    EXPECT_EQ(peer.mails().size(), 1u);
    EXPECT_NE(Log().find("SSL: 80070057\t Recipient address not valid"), std::string::npos) << Log();
}

TEST_F(Mailtls, EachFailureGivesItsCodeAndTheTestItsFlag) {
    struct Case {
        const char* mode;
        const char* settings;  // besides the CA file
        const char* password;
        uint32_t code;
        int flag;
    };
    const Case cases[] = {
        {"greeting", "", kPassword, 0x80040200, 1},
        {"silent", "TimeOut=1\r\n", kPassword, 0x8007274C, 1},
        {"drop", "", kPassword, 0x80040208, 0},
        // Gone once TLS is up: the QUIT after it must not end this process.
        {"droptls", "", kPassword, 0x80040208, 0},
        {"nostarttls", "", kPassword, 0x80040201, 0},
        {"ok", "", "wrong", 0x80040204, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        zrtest::SmtpPeer peer(c.mode, kUser, kPassword);
        Settings(peer.port(), "CAFile=" + peer.certificate() + "\r\n" + c.settings, c.password);
        std::filesystem::remove(program_file("SMTP.txt"));
        char code[16];
        std::snprintf(code, sizeof code, "SSL: %08X\t ", c.code);
        int32_t flag = 0;
        EXPECT_EQ(CheckSMTPConnectionSSL(&flag), 0);
        EXPECT_EQ(flag, c.flag);
        EXPECT_NE(Log().find(code), std::string::npos) << Log();
        // The send fails alike, and sends nothing.
        std::filesystem::remove(program_file("SMTP.txt"));
        MailRequest r = Request("first@plant.dk", "Alarm", "x");
        EXPECT_EQ(SendSMTPmail(&r), 0);
        EXPECT_NE(Log().find(code), std::string::npos) << Log();
        EXPECT_TRUE(peer.mails().empty());
        // A null flag is allowed.
        EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 0);
    }
    // The entry's frame: a line break, date, tab, time, tab, text.
    std::string log = Log();
    ASSERT_GE(log.size(), 22u);
    EXPECT_EQ(log.substr(0, 2), "\r\n");
    EXPECT_EQ(log[4], '/');
    EXPECT_EQ(log[10], '\t');
    EXPECT_EQ(log[19], '\t');
}

// A server whose reply never ends is refused like one that is no SMTP server.
TEST_F(Mailtls, AnEndlessReplyIsRefused) {
    zrtest::SmtpPeer peer("longreply", kUser, kPassword);
    Trusting(peer);
    std::filesystem::remove(program_file("SMTP.txt"));
    EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 0);
    EXPECT_NE(Log().find("SSL: 80040209"), std::string::npos) << Log().substr(0, 300);
    EXPECT_LT(Log().size(), 200u * 1024u);
    MailRequest r = Request("first@plant.dk", "Alarm", "x");
    EXPECT_EQ(SendSMTPmail(&r), 0);
    EXPECT_TRUE(peer.mails().empty());
}

TEST_F(Mailtls, TheServerCertificateIsCheckedUnlessTheSettingSaysOtherwise) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    // A self-signed certificate the system does not trust.
    Settings(peer.port());
    int32_t flag = 0;
    EXPECT_EQ(CheckSMTPConnectionSSL(&flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_NE(Log().find("SSL: 800B0109\t The server's certificate was refused"), std::string::npos) << Log();
    MailRequest r = Request("first@plant.dk", "Alarm", "x");
    EXPECT_EQ(SendSMTPmail(&r), 0);
    EXPECT_TRUE(peer.mails().empty());

    // Trusted, but issued for another address than the one configured.
    zrtest::SmtpPeer elsewhere("ok", kUser, kPassword, "127.0.0.3");
    std::filesystem::remove(program_file("SMTP.txt"));
    Settings(elsewhere.port(), "CAFile=" + elsewhere.certificate() + "\r\n", kPassword, "1", "127.0.0.3");
    EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 0);
    EXPECT_NE(Log().find("SSL: 800B0109\t"), std::string::npos) << Log();
    Settings(elsewhere.port(), "CAFile=" + elsewhere.certificate() + "\r\nVerifyCertificate=0\r\n", kPassword, "1",
             "127.0.0.3");
    EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 1);

    // Verification turned off: the connection is taken, and the log says so.
    std::filesystem::remove(program_file("SMTP.txt"));
    Settings(peer.port(), "VerifyCertificate=0\r\n");
    EXPECT_EQ(CheckSMTPConnectionSSL(&flag), 1);
    EXPECT_EQ(SendSMTPmail(&r), 1);
    EXPECT_EQ(peer.mails().size(), 1u);
    EXPECT_NE(Log().find("is not verified ([SMTP] VerifyCertificate=0)"), std::string::npos) << Log();
}

TEST_F(Mailtls, SettingsDecideWhetherAndWhereToConnect) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    MailRequest r = Request("first@plant.dk", "Alarm", "x");
    // The anonymous server type: nothing is tried and nothing logged.
    Settings(peer.port(), "CAFile=" + peer.certificate() + "\r\n", kPassword, "0");
    int32_t flag = 0;
    EXPECT_EQ(CheckSMTPConnectionSSL(&flag), 0);
    EXPECT_EQ(SendSMTPmail(&r), 0);
    EXPECT_TRUE(peer.mails().empty());
    EXPECT_FALSE(std::filesystem::exists(program_file("SMTP.txt")));
    // An empty port is port 0: the connection fails with an entry.
    Settings(0, "CAFile=" + peer.certificate() + "\r\n");
    EXPECT_EQ(SendSMTPmail(&r), 0);
    EXPECT_NE(Log().find("SSL: 8007274D\t"), std::string::npos) << Log();
    // No server: the settings are not complete; nothing logged.
    std::filesystem::remove(program_file("SMTP.txt"));
    {
        std::ofstream f(program_file("TESK.INI"), std::ios::binary);
        f << "[Install]\r\nDefaultDir=" << session().program_dir() << "\r\n[SMTP]\r\ntype=1\r\n";
    }
    EXPECT_EQ(SendSMTPmail(&r), 0);
    EXPECT_FALSE(std::filesystem::exists(program_file("SMTP.txt")));
}

TEST_F(Mailtls, TheTestBindsTheLocalAddressOfTheLibrarysProfile) {
    zrtest::SmtpPeer peer("greeting");
    Settings(peer.port());
    std::ofstream(program_file("MAILTLS.INI"), std::ios::binary) << "[Settings]\r\nBoundIP=127.0.0.7\r\n";
    EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 0);
    EXPECT_EQ(peer.clients(), "127.0.0.7\n");
    // The greeting refused, the kit says QUIT and nothing else.
    EXPECT_EQ(peer.lines(), "QUIT\r\n");
}

TEST_F(Mailtls, ThePasswordStaysPrivate) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    Trusting(peer);
    chmod(program_file("TESK.INI").c_str(), 0644);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 1);
    // The settings file holding it is made readable by its owner only.
    struct stat st;
    ASSERT_EQ(stat(program_file("TESK.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A refused log-on names neither the password nor its encoded form.
    zrtest::SmtpPeer other("ok", kUser, "another");
    Trusting(other);
    EXPECT_EQ(CheckSMTPConnectionSSL(nullptr), 0);
    std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_NE(debug.find("Error:80040204"), std::string::npos) << debug;
    for (const std::string& text : {Log(), debug}) {
        EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
        EXPECT_EQ(text.find(kPasswordB64), std::string::npos) << text;
    }
}

// The second path speaks TLS from the first byte, the plain path takes
// STARTTLS when offered; neither logs on outside TLS.
TEST_F(Mailtls, TheOtherMailPathsUseTheSameSettingsWithTheirOwnConnection) {
    {
        zrtest::SmtpPeer peer("smtps", kUser, kPassword);
        Trusting(peer, "TimeOut=2\r\n");
        MailRequest r = Request("first@plant.dk", "Alarm", "over TLS");
        EXPECT_EQ(SendSMTPmailNew(&r), 1) << Log();
        int32_t flag = 0;
        EXPECT_EQ(CheckSMTPConnectionTLS(&flag), 1) << Log();
        EXPECT_EQ(flag, 0);
        ASSERT_EQ(peer.mails().size(), 1u);
        EXPECT_EQ(peer.decode(peer.mails()[0]).body, "over TLS\n");
        // The STARTTLS path cannot talk to it.
        EXPECT_EQ(SendSMTPmail(&r), 0);
    }
    {
        zrtest::SmtpPeer peer("ok", kUser, kPassword);
        Trusting(peer);
        MailRequest r = Request("first@plant.dk", "Alarm", "plain");
        EXPECT_EQ(Sendmail(&r), 1) << Log();
        ASSERT_EQ(peer.mails().size(), 1u);
    }
    {
        // No TLS offered: the log-on is not sent in the clear.
        zrtest::SmtpPeer peer("nostarttls", kUser, kPassword);
        Trusting(peer);
        MailRequest r = Request("first@plant.dk", "Alarm", "plain");
        EXPECT_EQ(Sendmail(&r), 0);
        EXPECT_NE(Log().find("SSL: 80040204"), std::string::npos) << Log();
        EXPECT_TRUE(peer.mails().empty());
    }
    {
        zrtest::SmtpPeer peer("silent", kUser, kPassword);
        Trusting(peer, "TimeOut=1\r\n");
        int32_t flag = 0;
        EXPECT_EQ(CheckSMTPConnectionTLS(&flag), 0);
        EXPECT_EQ(flag, 1);
    }
}

}  // namespace
