// The mail server settings of TESK.INI [SMTP] and, for servers with
// authentication, the connection test before they are kept.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "Alroute32.h"
#include "Mailtls.h"
#include "MailtlsNew.h"
#include "Trace.h"
#include "ZR32.h"

namespace {

void Write(const char* key, const std::string& value) {
    WritePrivateProfileString("SMTP", key, value.c_str(), TeskIniFile());
}

// The settings file holds the mail password: readable by its owner only.
void KeepPrivate() { chmod(TeskIniFile(), S_IRUSR | S_IWUSR); }

void EnableFields(HWND dlg, bool on) {
    for (int id : {IDC_SMTP_SERVER, IDC_SMTP_PORT, IDC_SMTP_USER, IDC_SMTP_PASSWORD, IDOK, IDCANCEL})
        EnableWindow(GetDlgItem(dlg, id), on);
}

void Init(HWND dlg) {
    const std::string ini = TeskIniFile();  // the path buffer is shared with other look-ups
    char v[80] = {};
    if (GetPrivateProfileInt("SMTP", "Comm", 0, ini.c_str()) == 1) {
        const struct {
            const char* key;
            int id, size;
        } fields[] = {{"IPADDRESS", IDC_SMTP_SERVER, 65},
                      {"PORT", IDC_SMTP_PORT, 6},
                      {"Username", IDC_SMTP_USER, 65},
                      {"password", IDC_SMTP_PASSWORD, 65}};
        for (const auto& f : fields) {
            GetPrivateProfileString("SMTP", f.key, "", v, static_cast<DWORD>(f.size), ini.c_str());
            SetDlgItemText(dlg, f.id, v);
        }
        GetPrivateProfileString("SMTP", "Username", "0", v, sizeof v, ini.c_str());
        CheckRadioButton(dlg, IDC_SMTP_ANONYMOUS, IDC_SMTP_BASIC,
                         std::strcmp(v, "0") != 0 ? IDC_SMTP_BASIC : IDC_SMTP_ANONYMOUS);
    } else {
        CheckRadioButton(dlg, IDC_SMTP_ANONYMOUS, IDC_SMTP_BASIC, IDC_SMTP_ANONYMOUS);
    }
    DialogTexts(IDD_SMTP, dlg);
    EnableWindow(GetDlgItem(dlg, IDC_SMTP_USER), FALSE);
    EnableWindow(GetDlgItem(dlg, IDC_SMTP_PASSWORD), FALSE);
    EnableWindow(GetDlgItem(dlg, IDOK), !Rs().readOnly);
    SendDlgItemMessage(dlg, IDC_SMTP_PORT, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessage(dlg, IDC_SMTP_USER, EM_LIMITTEXT, 65, 0);
    SendDlgItemMessage(dlg, IDC_SMTP_SERVER, EM_LIMITTEXT, 65, 0);
}

void Ok(HWND dlg) {
    if (Rs().readOnly) return;
    const std::string server = ItemText(dlg, IDC_SMTP_SERVER, 65), port = ItemText(dlg, IDC_SMTP_PORT, 5);
    if (server.empty()) {
        Warn(dlg, Txt(530));
        SetDlgItemText(dlg, IDC_SMTP_SERVER, "");
        SetFocus(GetDlgItem(dlg, IDC_SMTP_SERVER));
        return;
    }
    if (port.empty()) {
        Warn(dlg, Txt(531));
        SetFocus(GetDlgItem(dlg, IDC_SMTP_PORT));
        return;
    }
    if (IsDlgButtonChecked(dlg, IDC_SMTP_BASIC) != BST_CHECKED) {
        Write("IPADDRESS", server);
        Write("PORT", port);
        Write("Username", "0");
        Write("password", "0");
        Write("Type", "0");
        Write("Comm", "1");
        Write("CONNTYPE", "3");
        EndDialog(dlg, IDOK);
        return;
    }
    const std::string user = ItemText(dlg, IDC_SMTP_USER, 65), password = ItemText(dlg, IDC_SMTP_PASSWORD, 65);
    if (user.empty()) {
        Warn(dlg, Txt(532));
        SetFocus(GetDlgItem(dlg, IDC_SMTP_USER));
        return;
    }
    if (password.empty()) {
        Warn(dlg, Txt(533));
        SetFocus(GetDlgItem(dlg, IDC_SMTP_PASSWORD));
        return;
    }
    Write("IPADDRESS", server);
    Write("PORT", port);
    Write("Username", user);
    KeepPrivate();
    Write("password", password);
    KeepPrivate();
    Write("Type", "1");
    Write("Comm", "1");

    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EnableFields(dlg, false);
    std::string status = Txt(307);
    if (status.size() > 29) status.resize(29);
    SetDlgItemText(dlg, IDC_SMTP_STATUS, status.c_str());
    int32_t sslFlag = 0, tlsFlag = 0;
    const char* conn = nullptr;
    int32_t rc = CheckSMTPConnectionSSL(&sslFlag);
    if (rc == 1) {
        conn = "2";
    } else if (rc == 0) {
        rc = CheckSMTPConnectionTLS(&tlsFlag);
        if (rc == 1) {
            conn = "1";
        } else if (rc == 0) {
            Write("CONNTYPE", "0");
            MessageBox(dlg, Txt(sslFlag == 1 || tlsFlag == 1 ? 309 : 107).c_str(), Txt(308).c_str(),
                       MB_OK | MB_ICONEXCLAMATION);
        }
    }
    SetDlgItemText(dlg, IDC_SMTP_STATUS, "");
    if (conn) {
        Write("CONNTYPE", conn);
        EndDialog(dlg, IDOK);
        return;
    }
    EnableFields(dlg, true);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace

extern "C" INT_PTR CALLBACK ALROUTE002smtpProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: Init(dlg); return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SMTP_ANONYMOUS:
            EnableWindow(GetDlgItem(dlg, IDC_SMTP_USER), FALSE);
            EnableWindow(GetDlgItem(dlg, IDC_SMTP_PASSWORD), FALSE);
            if (GetWindowTextLength(GetDlgItem(dlg, IDC_SMTP_SERVER)) > 0 &&
                GetWindowTextLength(GetDlgItem(dlg, IDC_SMTP_PORT)) > 0)
                EnableWindow(GetDlgItem(dlg, IDOK), !Rs().readOnly);
            return 0;
        case IDC_SMTP_BASIC:
            EnableWindow(GetDlgItem(dlg, IDC_SMTP_USER), TRUE);
            EnableWindow(GetDlgItem(dlg, IDC_SMTP_PASSWORD), TRUE);
            return 0;
        case IDC_SMTP_USER:
            if (HIWORD(wParam) == EN_CHANGE) EnableWindow(GetDlgItem(dlg, IDOK), !Rs().readOnly);
            return 0;
        case IDOK: Ok(dlg); return 0;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return 0;
        default: return 0;
        }
    default: return 0;
    }
}
