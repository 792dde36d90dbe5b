// The mail server settings: what the dialog writes to TESK.INI [SMTP], the
// connection test through the mail library against the SMTP stand-in, and
// the clearing button of the destination dialog.
#include "AlrouteFixture.h"
#include "zrtest/smtp_peer.h"

using namespace aotest;

namespace {

// Opens the mail server dialog on its own, fills it through the dialog driver and lets OK test the
// connection against an SMTP peer running beside the test. The peer gets the same user and
// password that Basic types, so a test can make the login succeed or fail. Trust enters the peer's
// certificate in the INI file and has to run before OK is pressed. Results are read back from the
// SMTP section through Ini, from boxes and from the dialog's return value. The last test covers
// the clearing button in the destination dialog.
const char kUser[] = "alarm@plant";
const char kPassword[] = "Fr0st-Pa55";

// Uses the base for its INI file and message boxes but never calls Run; the dialogs are opened
// directly.
class Mail : public Alroute {
protected:
    void SetUp() override {
        Alroute::SetUp();
        // Rs() is shared by the whole process, so a mode left by an earlier test would otherwise
        // still be set.
        Rs() = AlrouteState{};
        Rs().mode = 3;
    }
    // Runs the mail dialog; the action fills it and presses OK.
    // Runs the mail dialog; the action acts on it and, unless it ends the dialog, Cancel follows.
    INT_PTR Edit(const std::function<void(HWND)>& act, bool cancel = true) {
        drv::OnDialog on(IDD_SMTP, [&](const drv::OpenedDialog& d) {
            act(d.dialog);
            // Nothing checks whether the window is still there, so an action that ends the dialog
            // must pass cancel as false.
            if (cancel) drv::click(d.dialog, IDCANCEL);
        });
        // The result is the id that ended the dialog: IDOK after an accepted save, IDCANCEL when
        // OK left it open and Cancel followed.
        const INT_PTR result = DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_SMTP), nullptr, ALROUTE002smtpProc, 0);
        EXPECT_EQ(on.count(), 1);
        return result;
    }
    // Basic is clicked before the account is typed because the user field is disabled until then.
    static void Basic(HWND dlg, int port, const std::string& password) {
        drv::set_field(dlg, IDC_SMTP_SERVER, "127.0.0.1");
        drv::set_field(dlg, IDC_SMTP_PORT, std::to_string(port));
        drv::click(dlg, IDC_SMTP_BASIC);
        drv::set_field(dlg, IDC_SMTP_USER, kUser);
        drv::set_field(dlg, IDC_SMTP_PASSWORD, password);
    }
    void Trust(const zrtest::SmtpPeer& peer) { Setting("SMTP", "CAFile", peer.certificate().c_str()); }
    // The permission bits alone. If stat fails the zeroed struct gives 0, which does not match the
    // expected 0600.
    static unsigned Mode() {
        struct stat st {};
        stat(TeskIniFile(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(Mail, ABasicServerThatPassesTheTestIsKeptWithThePasswordFileLeftPrivate) {
    zrtest::SmtpPeer peer("ok", kUser, kPassword);
    Trust(peer);
    EXPECT_EQ(Edit(
                  [&](HWND dlg) {
                      Basic(dlg, peer.port(), kPassword);
                      drv::click(dlg, IDOK);
                  },
                  false),
              IDOK);
    // The streamed boxes[0] is evaluated only when the check fails, that is, when there is a box
    // to read.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // The connection types seen in these tests: 2 for a Basic server that passed, 0 for one that
    // failed, 3 for anonymous.
    EXPECT_EQ(Ini("SMTP", "CONNTYPE"), "2");
    EXPECT_EQ(Ini("SMTP", "Type"), "1");
    EXPECT_EQ(Ini("SMTP", "Comm"), "1");
    EXPECT_EQ(Ini("SMTP", "Username"), kUser);
    EXPECT_EQ(Ini("SMTP", "password"), kPassword);
    // The file now holds the password, so the save has to leave it readable and writable by its
    // owner only.
    EXPECT_EQ(Mode(), 0600u);

    // Opened again: the stored server, Basic chosen, the account fields disabled until Basic is clicked.
    std::string server, port;
    bool basic = false, userEnabled = true;
    Edit([&](HWND dlg) {
        server = Text(dlg, IDC_SMTP_SERVER);
        port = Text(dlg, IDC_SMTP_PORT);
        basic = IsDlgButtonChecked(dlg, IDC_SMTP_BASIC) == BST_CHECKED;
        userEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_SMTP_USER));
    });
    EXPECT_EQ(server, "127.0.0.1");
    EXPECT_EQ(port, std::to_string(peer.port()));
    EXPECT_TRUE(basic);
    EXPECT_FALSE(userEnabled);
}

// A wrong password and a peer in "greeting" mode give different messages but the same result: the
// settings are stored with CONNTYPE 0 and the dialog stays open.
TEST_F(Mail, AFailedTestKeepsTheNewSettingsWithConnTypeZeroAndTheDialogOpen) {
    struct Case {
        std::string mode, password, message;
    };
    const std::vector<Case> cases = {
        {"ok", "wrong", "Please enter valid SMTP Server Name, Port Number, User Name and Password."},
        {"greeting", kPassword, "SMTP Server is not responding!"},
    };
    for (const Case& c : cases) {
        // Each case has its own peer, so the port and the CAFile entry must be taken from it
        // again.
        zrtest::SmtpPeer peer(c.mode, kUser, kPassword);
        Trust(peer);
        boxes.clear();
        bool fieldsBack = false;
        EXPECT_EQ(Edit([&](HWND dlg) {
                      Basic(dlg, peer.port(), c.password);
                      drv::click(dlg, IDOK);
                      // Read before Edit cancels: after a failed test the user must be able to
                      // correct the fields and press OK again.
                      fieldsBack = IsWindowEnabled(GetDlgItem(dlg, IDOK)) &&
                                   IsWindowEnabled(GetDlgItem(dlg, IDC_SMTP_SERVER));
                  }),
                  IDCANCEL)
            << c.mode;
        EXPECT_TRUE(fieldsBack) << c.mode;
        EXPECT_EQ(boxes, (std::vector<std::string>{c.message})) << c.mode;
        EXPECT_EQ(Ini("SMTP", "CONNTYPE"), "0");
        EXPECT_EQ(Ini("SMTP", "Type"), "1");
        EXPECT_EQ(Ini("SMTP", "Comm"), "1");
        EXPECT_EQ(Ini("SMTP", "PORT"), std::to_string(peer.port()));
        EXPECT_EQ(Mode(), 0600u);
    }
}

TEST_F(Mail, AnonymousIsNeverTestedAndMissingFieldsAreNamed) {
    zrtest::SmtpPeer peer("greeting");  // a raw peer: it notes every client that connects
    std::vector<std::string> seen;
    Edit([&](HWND dlg) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SMTP_ANONYMOUS), BST_CHECKED);  // Comm is not 1 yet
        // Each OK lacks exactly one thing: first the server, then the port, then the user name,
        // and last the password.
        drv::click(dlg, IDOK);
        drv::set_field(dlg, IDC_SMTP_SERVER, "127.0.0.1");
        drv::click(dlg, IDOK);
        drv::click(dlg, IDC_SMTP_BASIC);
        drv::set_field(dlg, IDC_SMTP_PORT, std::to_string(peer.port()));
        drv::click(dlg, IDOK);
        drv::set_field(dlg, IDC_SMTP_USER, kUser);
        drv::click(dlg, IDOK);
        // Copied before the final OK. boxes was not cleared earlier, so these four are the only
        // messages up to here.
        seen = boxes;
        drv::click(dlg, IDC_SMTP_ANONYMOUS);
        drv::click(dlg, IDOK);
    }, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"Sever name missing", "Port missing", "Username missing", "Password missing"}));
    EXPECT_EQ(Ini("SMTP", "CONNTYPE"), "3");
    // The user name typed under Basic is not kept: anonymous stores "0" for both account keys.
    EXPECT_EQ(Ini("SMTP", "Username"), "0");
    EXPECT_EQ(Ini("SMTP", "password"), "0");
    EXPECT_EQ(Ini("SMTP", "Type"), "0");
    // Neither the refused attempts nor the accepted anonymous save opened a connection.
    EXPECT_TRUE(peer.clients().empty());
}

TEST_F(Mail, TheDestinationDialogClearsTheSettingsEvenWhenCancelled) {
    // Real values first, so that the zeros below can only come from the clearing button.
    Setting("SMTP", "IPADDRESS", "mail.example.com");
    Setting("SMTP", "password", "secret");
    WorkingRow() = ARUTEDEF{};
    drv::OnDialog on(IDD_DESTINATION, [&](const drv::OpenedDialog& d) {
        // The button writes at once; the Cancel that follows does not bring the settings back.
        drv::click(d.dialog, IDC_SMTP_CLEAR);
        drv::click(d.dialog, IDCANCEL);
    });
    DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_DESTINATION), nullptr, ALROUTE002DestinationProc, 0);
    for (const char* key : {"IPADDRESS", "PORT", "Username", "password", "Type", "Comm", "CONNTYPE"})
        EXPECT_EQ(Ini("SMTP", key), "0") << key;
    EXPECT_FALSE(RowAccepted());
}

}  // namespace
