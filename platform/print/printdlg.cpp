// The print dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "zrplatform/dialog.h"
#include "zrplatform/presentation.h"
#include "zrplatform/printdlg.h"

namespace zrm::commdlg {
// PrintDlgA sets this to 0 on entry and to a code before each failure return. A cancelled dialog
// also returns FALSE but leaves 0, which is how a caller tells the two apart.
void set_error(DWORD e);
}

namespace {

// Guards g_policy. PrintDlgA copies the policy out under the lock and calls the copy after
// releasing it, so a policy that runs long or installs another one does not block on this mutex.
std::mutex g_mu;
zrm::print::PrintDialogPolicy g_policy;

// The working state of one PrintDlgA call. It lives on that call's stack and reaches print_proc by
// pointer, which works because the dialog is modal and ends before the call returns.
struct Choice {
    LPPRINTDLGA pd = nullptr;
    std::vector<std::string> printers;
    std::string printer;
    DEVMODEA dm{};
    // Kept apart from dm.dmCopies while the choice is being made. PrintDlgA decides at the end
    // whether the count goes into the device mode or into nCopies.
    int copies = 1;
};

// Asks the printer for a full device mode. With `given`, its fields are merged in through
// DM_IN_BUFFER; without it the printer's own defaults come back. The buffer starts zeroed, so a
// call that writes nothing yields an all-zero mode.
DEVMODEA settings_of(const std::string& printer, const DEVMODEA* given) {
    DEVMODEA dm{};
    DocumentPropertiesA(nullptr, nullptr, const_cast<LPSTR>(printer.c_str()), &dm, const_cast<PDEVMODEA>(given),
                        DM_OUT_BUFFER | (given ? DM_IN_BUFFER : 0));
    return dm;
}

std::string port_of(const std::string& printer) {
    for (const auto& p : zrm::print::printers())
        if (p.name == printer) return p.port;
    // A printer that is not in the list still gets a port, so the DEVNAMES block has a non-empty
    // output name.
    return "PDF:";
}

std::string combo_text(HWND dlg, int id) {
    const int sel = static_cast<int>(SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected; the empty string returned here makes
    // print_proc refuse OK.
    if (sel < 0) return {};
    // The reported length leaves out the terminator, hence the extra byte.
    std::vector<char> text(static_cast<size_t>(SendDlgItemMessage(dlg, id, CB_GETLBTEXTLEN, sel, 0)) + 1);
    SendDlgItemMessage(dlg, id, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

INT_PTR CALLBACK print_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer, and some messages arrive before that, so
    // only the cases that run later may use it.
    auto* c = reinterpret_cast<Choice*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(dlg, DWLP_USER, lp);
            c = reinterpret_cast<Choice*>(lp);
            for (const auto& p : c->printers)
                SendDlgItemMessage(dlg, zrm::kPrintPrinterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
            // The -1 start index searches the list from its top. If nothing matches, no entry is
            // selected and OK is refused until the user picks one.
            SendDlgItemMessage(dlg, zrm::kPrintPrinterCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(c->printer.c_str()));
            CheckRadioButton(dlg, zrm::kPrintPortrait, zrm::kPrintLandscape,
                             c->dm.dmOrientation == DMORIENT_LANDSCAPE ? zrm::kPrintLandscape : zrm::kPrintPortrait);
            SetDlgItemInt(dlg, zrm::kPrintCopiesEdit, static_cast<UINT>(c->copies), FALSE);
            const DWORD f = c->pd->Flags;
            // The later test wins: with both PD_PAGENUMS and PD_SELECTION set, the selection
            // button is checked. A PD_NO... flag cancels its counterpart, so a choice the caller
            // forbids is not preselected.
            int range = zrm::kPrintAllPages;
            if ((f & PD_PAGENUMS) && !(f & PD_NOPAGENUMS)) range = zrm::kPrintPageRange;
            if ((f & PD_SELECTION) && !(f & PD_NOSELECTION)) range = zrm::kPrintSelection;
            CheckRadioButton(dlg, zrm::kPrintAllPages, zrm::kPrintPageRange, range);
            SetDlgItemInt(dlg, zrm::kPrintFromEdit, c->pd->nFromPage, FALSE);
            SetDlgItemInt(dlg, zrm::kPrintToEdit, c->pd->nToPage, FALSE);
            return TRUE;
        }
        case WM_COMMAND: {
            if (LOWORD(wp) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            if (LOWORD(wp) != IDOK) return FALSE;
            const std::string printer = combo_text(dlg, zrm::kPrintPrinterCombo);
            BOOL ok = FALSE;
            const UINT copies = GetDlgItemInt(dlg, zrm::kPrintCopiesEdit, &ok, FALSE);
            // Nothing in pd or the Choice is written until the checks have passed, so a refused OK
            // followed by Cancel leaves both as they were. `ok` is FALSE for an empty or
            // unreadable number.
            if (printer.empty() || !ok || copies < 1 || copies > 9999) {
                MessageBeep(MB_ICONEXCLAMATION);
                return TRUE;  // the dialog stays open
            }
            LPPRINTDLGA pd = c->pd;
            // Both range bits are dropped first because "all pages" is expressed by neither being
            // set; at most one is put back below.
            DWORD flags = pd->Flags & ~(PD_PAGENUMS | PD_SELECTION);
            if (IsDlgButtonChecked(dlg, zrm::kPrintPageRange) == BST_CHECKED) {
                BOOL a = FALSE, b = FALSE;
                const UINT from = GetDlgItemInt(dlg, zrm::kPrintFromEdit, &a, FALSE);
                const UINT to = GetDlgItemInt(dlg, zrm::kPrintToEdit, &b, FALSE);
                // A zero nMaxPage means no upper limit beyond what a WORD can hold. With nMinPage
                // 1 and nMaxPage 0, pages 3 to 5 pass, while 5 to 3 or 0 to 2 are refused.
                const UINT lo = pd->nMinPage, hi = pd->nMaxPage ? pd->nMaxPage : 0xffff;
                if (!a || !b || from > to || from < lo || to > hi) {
                    MessageBeep(MB_ICONEXCLAMATION);
                    return TRUE;
                }
                pd->nFromPage = static_cast<WORD>(from);
                pd->nToPage = static_cast<WORD>(to);
                flags |= PD_PAGENUMS;
            } else if (IsDlgButtonChecked(dlg, zrm::kPrintSelection) == BST_CHECKED) {
                flags |= PD_SELECTION;
            }
            pd->Flags = flags;
            // Settings belong to a printer, so a newly picked one starts from its own defaults.
            // Keeping the same printer keeps the device mode the caller handed in. This must come
            // before the orientation is stored, or the reload would overwrite it.
            if (printer != c->printer) c->dm = settings_of(printer, nullptr);
            c->printer = printer;
            c->dm.dmOrientation = IsDlgButtonChecked(dlg, zrm::kPrintLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                               : DMORIENT_PORTRAIT;
            // dmFields tells the driver which members count; without this bit the orientation
            // could be ignored.
            c->dm.dmFields |= DM_ORIENTATION;
            c->copies = static_cast<int>(copies);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Returns IDOK or IDCANCEL from print_proc, or -1 when the dialog could not be created.
INT_PTR run_dialog(Choice& c) {
    const DWORD f = c.pd->Flags;
    const bool pages = !(f & PD_NOPAGENUMS), selection = !(f & PD_NOSELECTION);
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP;
    // Item order matters. An automatic radio button clears the others in its group, and a group
    // runs from one WS_GROUP item to the next, so the edit after each set of buttons carries
    // WS_GROUP to close it. A label's Alt key moves to the control that follows it.
    zrm::DialogTemplate t(
        zrm::kPrintDialogTemplate, "Print", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
        260, 130,
        {
            {-1, "STATIC", "&Name:", 0, 0, 7, 9, 30, 8},
            {zrm::kPrintPrinterCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 40, 7, 213, 80},
            {-1, "BUTTON", "Orientation", BS_GROUPBOX, 0, 7, 26, 120, 42},
            {zrm::kPrintPortrait, "BUTTON", "&Portrait", radio | WS_GROUP, 0, 14, 38, 100, 10},
            {zrm::kPrintLandscape, "BUTTON", "&Landscape", radio, 0, 14, 52, 100, 10},
            {-1, "BUTTON", "Copies", BS_GROUPBOX, 0, 133, 26, 120, 42},
            {-1, "STATIC", "Number of &copies:", 0, 0, 140, 40, 68, 8},
            {zrm::kPrintCopiesEdit, "EDIT", "", ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, 0, 212, 38, 34, 12},
            {-1, "BUTTON", "Print range", BS_GROUPBOX, 0, 7, 72, 246, 32},
            {zrm::kPrintAllPages, "BUTTON", "&All", radio | WS_GROUP, 0, 14, 86, 36, 10},
            {zrm::kPrintSelection, "BUTTON", "S&election", radio, 0, 52, 86, 50, 10, !selection},
            {zrm::kPrintPageRange, "BUTTON", "Pa&ges", radio, 0, 106, 86, 40, 10, !pages},
            {-1, "STATIC", "&from:", 0, 0, 148, 87, 20, 8, !pages},
            {zrm::kPrintFromEdit, "EDIT", "", ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, 0, 170, 85, 28, 12, !pages},
            {-1, "STATIC", "&to:", 0, 0, 202, 87, 12, 8, !pages},
            {zrm::kPrintToEdit, "EDIT", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 216, 85, 30, 12, !pages},
            {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 146, 110, 50, 14},
            {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 203, 110, 50, 14},
        });
    return DialogBoxIndirectParam(nullptr, &t, c.pd->hwndOwner, print_proc, reinterpret_cast<LPARAM>(&c));
}

INT_PTR CALLBACK settings_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Edits the DEVMODEA behind lp directly; settings_dialog passes a copy, so nothing reaches its
    // caller until OK.
    auto* dm = reinterpret_cast<DEVMODEA*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtr(dlg, DWLP_USER, lp);
            dm = reinterpret_cast<DEVMODEA*>(lp);
            CheckRadioButton(dlg, zrm::kPrintPortrait, zrm::kPrintLandscape,
                             dm->dmOrientation == DMORIENT_LANDSCAPE ? zrm::kPrintLandscape : zrm::kPrintPortrait);
            // A mode that carries no copy count, or a negative one, is shown as 1.
            SetDlgItemInt(dlg, zrm::kPrintCopiesEdit, static_cast<UINT>(std::max<int>(dm->dmCopies, 1)), FALSE);
            return TRUE;
        case WM_COMMAND: {
            if (LOWORD(wp) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            if (LOWORD(wp) != IDOK) return FALSE;
            BOOL ok = FALSE;
            const UINT copies = GetDlgItemInt(dlg, zrm::kPrintCopiesEdit, &ok, FALSE);
            // The upper bound also keeps the value within the SHORT that dmCopies is.
            if (!ok || copies < 1 || copies > 9999) {
                MessageBeep(MB_ICONEXCLAMATION);
                return TRUE;
            }
            dm->dmOrientation = IsDlgButtonChecked(dlg, zrm::kPrintLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                            : DMORIENT_PORTRAIT;
            dm->dmCopies = static_cast<SHORT>(copies);
            dm->dmFields |= DM_ORIENTATION | DM_COPIES;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Puts `bytes` into the block `mem` names (made or grown as needed).
void put_block(HGLOBAL& mem, const void* bytes, size_t n) {
    // A block that is too small is freed and replaced, so the caller's handle may change; that is
    // why `mem` is a reference. A block that is large enough is reused, and its bytes past `n`
    // stay as they were.
    if (mem && GlobalSize(mem) < n) {
        GlobalFree(mem);
        mem = nullptr;
    }
    if (!mem) mem = GlobalAlloc(GHND, n);
    if (void* p = mem ? GlobalLock(mem) : nullptr) {
        std::memcpy(p, bytes, n);
        GlobalUnlock(mem);
    }
}

}  // namespace

namespace zrm::print {

// The spool printer is added when the system list lacks it, so the result is never empty.
// PrintDlgA relies on this when it takes front().
std::vector<std::string> dialog_printers() {
    std::vector<std::string> out;
    for (const auto& p : printers()) out.push_back(p.name);
    if (std::find(out.begin(), out.end(), kSpoolPrinter) == out.end()) out.push_back(kSpoolPrinter);
    return out;
}

// The printer's settings on the screen (DocumentProperties with DM_IN_PROMPT):
// IDOK, IDCANCEL, or -1 when there is no screen to ask on.
int settings_dialog(HWND owner, const std::string& printer, DEVMODEA& dm) {
    if (!zrm::presentation()) return -1;
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP;
    zrm::DialogTemplate t(
        zrm::kPrintSettingsTemplate, printer + " Properties", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0, 0, 0, 260, 94,
        {
            {-1, "BUTTON", "Orientation", BS_GROUPBOX, 0, 7, 7, 120, 42},
            {zrm::kPrintPortrait, "BUTTON", "&Portrait", radio | WS_GROUP, 0, 14, 19, 100, 10},
            {zrm::kPrintLandscape, "BUTTON", "&Landscape", radio, 0, 14, 33, 100, 10},
            {-1, "BUTTON", "Copies", BS_GROUPBOX, 0, 133, 7, 120, 42},
            {-1, "STATIC", "Number of &copies:", 0, 0, 140, 21, 68, 8},
            {zrm::kPrintCopiesEdit, "EDIT", "", ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, 0, 212, 19, 34, 12},
            {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 146, 72, 50, 14},
            {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 203, 72, 50, 14},
        });
    // The dialog works on a copy, so cancelling leaves the caller's device mode untouched.
    DEVMODEA work = dm;
    const INT_PTR r = DialogBoxIndirectParam(nullptr, &t, owner, settings_proc, reinterpret_cast<LPARAM>(&work));
    if (r == IDOK) dm = work;
    // Every result but IDOK becomes IDCANCEL, including a dialog that failed to open; -1 stays
    // reserved for having no screen.
    return r == IDOK ? IDOK : IDCANCEL;
}

// Replaces the policy for later PrintDlgA calls; one that has already taken its copy goes on with
// the old one. An empty policy brings back the default-printer answer.
void set_print_dialog_policy(PrintDialogPolicy policy) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_policy = std::move(policy);
}

}  // namespace zrm::print

// Settles printer, settings and copies in a Choice, gets an answer from the dialog, the policy or
// the defaults, then writes the result back as hDevMode, hDevNames and, on request, hDC.
// PD_RETURNDEFAULT skips the asking and ignores any device mode passed in.
extern "C" BOOL PrintDlgA(LPPRINTDLGA pd) {
    zrm::commdlg::set_error(0);
    if (!pd || pd->lStructSize < sizeof(PRINTDLGA)) {
        zrm::commdlg::set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    Choice c;
    c.pd = pd;
    c.printers = zrm::print::dialog_printers();
    const std::string def = zrm::print::default_printer();
    c.printer = def.empty() ? c.printers.front() : def;
    // A device mode handed in chooses its printer and its settings.
    DEVMODEA given{};
    bool have_given = false;
    if (pd->hDevMode && !(pd->Flags & PD_RETURNDEFAULT)) {
        if (const void* p = GlobalLock(pd->hDevMode)) {
            // The caller's block may be shorter or longer than DEVMODEA, so only the smaller size
            // is copied and the rest of `given` stays zero.
            std::memcpy(&given, p, std::min<size_t>(sizeof given, GlobalSize(pd->hDevMode)));
            GlobalUnlock(pd->hDevMode);
            have_given = true;
            // The device name may fill all its bytes without a terminator, so its length is
            // bounded.
            const std::string named(reinterpret_cast<const char*>(given.dmDeviceName),
                                    strnlen(reinterpret_cast<const char*>(given.dmDeviceName), CCHDEVICENAME));
            // An unknown name leaves the default printer chosen, but the settings handed in are
            // still merged below.
            if (std::find(c.printers.begin(), c.printers.end(), named) != c.printers.end()) c.printer = named;
        }
    }
    c.dm = settings_of(c.printer, have_given ? &given : nullptr);
    c.copies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) ? std::max<int>(c.dm.dmCopies, 1) : std::max<int>(pd->nCopies, 1);

    // Starts as IDOK so that the paths that ask nobody go on as accepted.
    INT_PTR answer = IDOK;
    if (!(pd->Flags & PD_RETURNDEFAULT)) {
        zrm::print::PrintDialogPolicy policy;
        {
            std::lock_guard<std::mutex> lk(g_mu);
            policy = g_policy;
        }
        // A screen takes precedence; the policy is consulted only without one.
        if (zrm::presentation()) {
            answer = run_dialog(c);
            if (answer == -1) {
                zrm::commdlg::set_error(CDERR_DIALOGFAILURE);
                return FALSE;
            }
        } else if (policy) {
            std::string printer = c.printer;
            DEVMODEA dm = c.dm;
            // The policy sees the real count in dm, whichever field the caller supplied it in, and
            // its answer is read back from there.
            dm.dmCopies = static_cast<SHORT>(c.copies);
            if (!policy(*pd, printer, dm)) {
                answer = IDCANCEL;
            } else {
                // Either way the policy's dm is merged in, so its settings survive a change of
                // printer, unlike in the dialog.
                if (printer != c.printer) {
                    DEVMODEA asked = dm;
                    c.dm = settings_of(printer, &asked);
                } else {
                    c.dm = settings_of(printer, &dm);
                }
                c.printer = printer;
                c.copies = std::max<int>(dm.dmCopies, 1);
            }
        } else if (def.empty()) {
            zrm::commdlg::set_error(PDERR_NODEFAULTPRN);
            return FALSE;
        } else {
            std::fprintf(stderr, "print dialog answered with the default printer \"%s\" (no screen)\n", c.printer.c_str());
        }
    } else if (def.empty()) {
        zrm::commdlg::set_error(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    if (answer != IDOK) return FALSE;
    // The count goes in one place and the other is set to 1, so that copies are not multiplied.
    // For 3 copies, the flag gives dmCopies 3 and nCopies 1; without it, dmCopies 1 and nCopies 3.
    if (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) {
        c.dm.dmCopies = static_cast<SHORT>(c.copies);
        pd->nCopies = 1;
    } else {
        c.dm.dmCopies = 1;
        pd->nCopies = static_cast<WORD>(c.copies);
    }
    c.dm.dmFields |= DM_COPIES | DM_ORIENTATION;
    // Clearing first and copying one byte less than the field holds keeps the name terminated; a
    // longer name is cut here but stays whole in the DEVNAMES block.
    std::memset(c.dm.dmDeviceName, 0, CCHDEVICENAME);
    std::strncpy(reinterpret_cast<char*>(c.dm.dmDeviceName), c.printer.c_str(), CCHDEVICENAME - 1);
    put_block(pd->hDevMode, &c.dm, sizeof c.dm);

    const std::string driver = "winspool", port = port_of(c.printer);
    // Room for the header comes first, then the terminated strings, with each offset taken just
    // before its string is added. The header is 8 bytes, so the driver starts at 8, the device at
    // 17 ("winspool" plus its terminator is 9), and a three-letter printer puts the port at 21.
    // The filled header is copied over the front last, once the offsets are known.
    std::string names(sizeof(DEVNAMES), '\0');
    DEVNAMES dn{};
    dn.wDriverOffset = static_cast<WORD>(names.size());
    names += driver + '\0';
    dn.wDeviceOffset = static_cast<WORD>(names.size());
    names += c.printer + '\0';
    dn.wOutputOffset = static_cast<WORD>(names.size());
    names += port + '\0';
    dn.wDefault = c.printer == def ? DN_DEFAULTPRN : 0;
    std::memcpy(names.data(), &dn, sizeof dn);
    put_block(pd->hDevNames, names.data(), names.size());

    // Cleared first, so the caller does not read an old handle when no context was asked for or
    // creating one fails.
    pd->hDC = nullptr;
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        // PD_RETURNDC wins when both flags are set.
        pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDCA(driver.c_str(), c.printer.c_str(), nullptr, &c.dm)
                                             : CreateICA(driver.c_str(), c.printer.c_str(), nullptr, &c.dm);
        if (!pd->hDC) {
            zrm::commdlg::set_error(PDERR_CREATEICFAILURE);
            return FALSE;
        }
    }
    return TRUE;
}
