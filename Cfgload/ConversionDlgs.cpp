// The update dialog that chooses source, target and result of a conversion,
// and the dialog that runs it and shows its status list.
#include <commctrl.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "Conversion.h"
#include "DescriptionFile.h"
#include "ZR32.h"

namespace {

// The buffer holds max characters plus the terminator, so longer text is cut at max. It starts
// zeroed, which turns an empty or unreadable control into "".
std::string DlgText(HWND dialog, int id, size_t max) {
    std::vector<char> b(max + 1, 0);
    GetDlgItemText(dialog, id, b.data(), static_cast<int>(b.size()));
    return b.data();
}

// Strips blanks at the end but no other white space; a string of blanks becomes empty.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// LB_GETCURSEL gives a negative value when nothing is selected. The result is then "", which the
// list handlers take as "no choice".
std::string SelectedText(HWND dialog, int list) {
    const LRESULT sel = SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return "";
    char b[300] = {};
    SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(b));
    return b;
}

// A folder typed or chosen, taken from the current folder: absolute with a
// drive or a leading separator, else below the current one; ".." goes up.
std::string ResolveFolder(const std::string& current, const std::string& typed) {
    // With current "C:\data\" and typed "sub\x", the parts "sub" and "x" are appended in turn and
    // the result is "C:\data\sub\x\".
    std::string folder = current, rest = typed;
    // A drive starts again at its root, whether or not a separator follows: "D:sub" and "D:\sub"
    // both give "D:\sub\".
    if (rest.size() >= 2 && rest[1] == ':') {
        folder = rest.substr(0, 2) + "\\";
        rest = rest.substr(2);
    } else if (!rest.empty() && IsSeparator(rest[0])) {
        folder = std::string(1, rest[0]);
        rest = rest.substr(1);
    }
    std::string part;
    // Consumes one path component. Empty ones, from doubled separators, and "." change nothing. An
    // appended one gets its backslash here, so a file pattern can be put straight behind the
    // folder.
    auto take = [&] {
        if (part == "..") folder = ParentFolder(folder);
        else if (!part.empty() && part != ".") folder += part + "\\";
        part.clear();
    };
    for (char c : rest) {
        if (IsSeparator(c)) take();
        else part += c;
    }
    // The last component has no separator after it to trigger the call in the loop; without this
    // one, "a\b" would lose "b".
    take();
    return folder;
}

// The text DlgDirSelectEx gives for a list entry: "sub\" for "[sub]",
// "c:" for "[-c-]"; a file's name as it stands.
std::string DirSelection(const std::string& entry) {
    // The drive form has to be tested first, because "[-c-]" also satisfies the folder test below
    // and would come out as "-c-\".
    if (entry.size() == 5 && entry.rfind("[-", 0) == 0 && entry.substr(3) == "-]") return entry.substr(2, 1) + ":";
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']')
        return entry.substr(1, entry.size() - 2) + "\\";
    return entry;
}

// True for drives as well as folders, since both are bracketed; DirSelection tells them apart.
bool IsDirEntry(const std::string& entry) { return entry.size() > 2 && entry.front() == '[' && entry.back() == ']'; }

// For parameter files the edit field carries the state between two notifications: a selection
// writes a file name or a path with the pattern into it, and a double click reads it back and
// changes folder when it holds a wildcard. For custom descriptions a selection just copies the
// entry.
void OnSourceList(HWND dialog, int code) {
    if (g_Convert.type == kConvertParamFile) {
        if (code == LBN_SELCHANGE) {
            const std::string entry = SelectedText(dialog, IDC_SOURCELIST);
            if (entry.empty()) return;
            // With the pattern "*.zrc", "[sub]" becomes "sub\*.zrc" and "[-c-]" becomes "c:*.zrc".
            // The wildcard is what lets the double click recognise a place to open.
            const std::string text = IsDirEntry(entry) ? DirSelection(entry) + g_Convert.pattern : entry;
            SetDlgItemText(dialog, IDC_SOURCE, text.c_str());
        } else if (code == LBN_DBLCLK) {
            const std::string text = DlgText(dialog, IDC_SOURCE, 256);
            // A plain file name has nothing to open, so a double click on it leaves the list as it
            // is.
            if (text.find_first_of("*?") == std::string::npos) return;
            // The colon counts as a cut too, so "c:*.zrc" splits into "c:" and "*.zrc".
            const size_t cut = text.find_last_of(":\\/");
            const std::string folder = cut == std::string::npos ? "" : text.substr(0, cut + 1);
            const std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
            if (!folder.empty()) g_Convert.folder = ResolveFolder(g_Convert.folder, folder);
            g_Convert.pattern = pattern;
            // The default extension follows the pattern from its last dot; a pattern without a dot
            // keeps the previous extension.
            if (const size_t dot = pattern.rfind('.'); dot != std::string::npos) g_Convert.defaultExt = pattern.substr(dot);
            ListFolder(dialog, IDC_SOURCELIST, IDC_SOURCE, IDC_CONVFOLDER, g_Convert.folder, g_Convert.pattern);
        }
    } else if (code == LBN_SELCHANGE) {
        SetDlgItemText(dialog, IDC_SOURCE, SelectedText(dialog, IDC_SOURCELIST).c_str());
    }
}

// Keeps the field and targetShown in step with the list. Without a selection both stay untouched,
// so a typed target survives.
void OnTargetList(HWND dialog) {
    const std::string entry = SelectedText(dialog, IDC_TARGETLIST);
    if (entry.empty()) return;
    g_Convert.targetShown = entry;
    SetDlgItemText(dialog, IDC_TARGET, entry.c_str());
}

// The order matters: ListDescriptionsForConversion empties both lists, so the parameter files have
// to be added after it.
void FillLists(HWND dialog) {
    ListDescriptionsForConversion(dialog, g_Convert.type);
    if (g_Convert.type == kConvertParamFile) ListParamFiles(dialog);
}

// Validates source, target and result in that order and returns at the first refusal, before
// g_Convert takes over any of the checked values. Then it loads the target into TMPDES, runs the
// converting dialog on g_Convert and clears TMPDES again.
void OnOk(HWND dialog) {
    const int type = g_Convert.type;
    char sourceZrcId[14] = {}, targetId[14] = {};
    if (!CheckConvertField(dialog, IDC_SOURCE, false, type == kConvertParamFile ? kKindParamFile : kDesCustom,
                           sourceZrcId))
        return;
    if (!CheckConvertField(dialog, IDC_TARGET, false, kDesDefault, targetId)) return;
    // A parameter file needs a file name that may be written; a custom description needs a name
    // that is not yet in use.
    if (type == kConvertParamFile ? !CheckParamFileTarget(dialog, IDC_RESULT)
                                  : !CheckConvertField(dialog, IDC_RESULT, true, kDesCustom, nullptr))
        return;
    {
        // The block ends this object's life before the modal dialog opens.
        WaitCursor wait;
        std::memcpy(g_Convert.sourceZrcId, sourceZrcId, sizeof sourceZrcId);
        std::memcpy(g_Convert.targetId, targetId, sizeof targetId);
        g_Convert.sourceText = TrimRight(DlgText(dialog, IDC_SOURCE, 33));
        if (type == kConvertCustom) {
            // For a custom source the stored id is parsed from the shown name, while sourceZrcId
            // stays the controller id found by the check. A parameter file has just the controller
            // id, so it serves as both.
            int kind = 0;
            ParseDesIdFromDisplay(kind, g_Convert.sourceId, g_Convert.sourceText.c_str());
        } else {
            std::memcpy(g_Convert.sourceId, sourceZrcId, sizeof sourceZrcId);
        }
        // The suffix may be added only now, because the parse above needs the bare name.
        g_Convert.sourceText += " [" + Trimmed(sourceZrcId, 13) + "]";
        g_Convert.targetShown = TrimRight(DlgText(dialog, IDC_TARGET, 33));
        g_Convert.resultName = TrimRight(DlgText(dialog, IDC_RESULT, 33));
        int kind = 0;
        ParseDesIdFromDisplay(kind, g_Convert.resultId, g_Convert.resultName.c_str());
        // Ids in their stored form, without trailing blanks.
        for (char* id : {g_Convert.sourceId, g_Convert.resultId}) TrimTrailingBlanks(id);
        // TMPDES is emptied before the target's rows are copied in, so nothing left from an
        // earlier run mixes with them. The copy's result becomes the range of the progress bar.
        ClearTempDescription(dialog);
        g_Convert.range = CopyDescriptionToTemp(g_Convert.targetId);
    }
    RunModalDialog(Cfgload020UpdateingFileProc, IDD_CONVERTING, g_Instance, dialog, 0);
    PumpWaitingMessages();
    ClearTempDescription(dialog);
    // A custom conversion stores a new description, which the lists should now offer; a parameter
    // file adds none.
    if (type == kConvertCustom) FillLists(dialog);
}

}  // namespace

// Refills the list with files, folders and one drive entry, then shows the folder and puts the
// pattern back into the edit field, ready for the next choice.
void ListFolder(HWND dialog, int list, int edit, int pathStatic, const std::string& folder, const std::string& pattern) {
    HWND box = GetDlgItem(dialog, list);
    SendMessage(box, LB_RESETCONTENT, 0, 0);
    const FolderListing listing = ListFolderEntries(folder, pattern, false);
    for (const auto* group : {&listing.files, &listing.folders})
        for (const std::string& s : *group) SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[-c-]"));
    SetDlgItemText(dialog, pathStatic, ShownFolder(folder).c_str());
    SetDlgItemText(dialog, edit, pattern.c_str());
}

void ListParamFiles(HWND dialog) {
    g_Convert.pattern = "*.zrc";
    // A remembered folder that still contains ".." is dropped, and the configured one is read
    // again below.
    if (g_Convert.folder.find("..") != std::string::npos) g_Convert.folder.clear();
    if (g_Convert.folder.empty()) {
        char dir[257] = {};
        GetPrivateProfileString("Install", "ZRCDIR", "C:\\", dir, sizeof dir, TeskIniFile());
        g_Convert.folder = dir;
        // Later code appends names directly to the folder, so it must end with a separator; an
        // empty setting becomes "\".
        if (g_Convert.folder.empty() || !IsSeparator(g_Convert.folder.back())) g_Convert.folder += '\\';
    }
    ListFolder(dialog, IDC_SOURCELIST, IDC_SOURCE, IDC_CONVFOLDER, g_Convert.folder, g_Convert.pattern);
}

// Fills the target list, and for custom conversions the source list as well. For parameter files
// the source list is left empty for ListParamFiles.
void ListDescriptionsForConversion(HWND dialog, int type) {
    HWND sources = GetDlgItem(dialog, IDC_SOURCELIST), targets = GetDlgItem(dialog, IDC_TARGETLIST);
    for (HWND list : {sources, targets}) {
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        SendMessage(list, WM_SETREDRAW, FALSE, 0);
    }
    for (const std::string& id : FirstColumn("SELECT szDesId FROM ZRCDES WHERE szDesId > '0' GROUP BY szDesId")) {
        int kind = 0;
        const std::string shown = FormatDesIdForDisplay(kind, id.c_str());
        // A parameter file may be converted to a description of any kind. A custom conversion
        // splits the kinds: default descriptions become targets, custom ones sources, and other
        // kinds are left out.
        if (type == kConvertParamFile || kind == kDesDefault)
            SendMessage(targets, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        else if (type == kConvertCustom && kind == kDesCustom)
            SendMessage(sources, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    for (HWND list : {sources, targets}) {
        SendMessage(list, WM_SETREDRAW, TRUE, 0);
        EndRedraw(list, nullptr, TRUE);
    }
}

INT_PTR CALLBACK Cfgload020UpdateDesFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        WaitCursor wait;
        InitDialogWindow(g_Instance, dialog, IDD_UPDATEDES, 0);
        g_Convert.offText = CfgText(100, 9);
        g_Convert.onText = CfgText(101, 9);
        // The order of these two texts matters, since the index in the combo box is used as the
        // ConversionType.
        for (int text : {720, 721})
            SendDlgItemMessage(dialog, IDC_CONVTYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CfgText(text).c_str()));
        const int type = GetPrivateProfileInt("Configuration", "ConvertFileType", 0, TeskIniFile());
        // Any stored value other than 1 falls back to the custom conversion.
        g_Convert.type = type == kConvertParamFile ? kConvertParamFile : kConvertCustom;
        SendDlgItemMessage(dialog, IDC_CONVTYPE, CB_SETCURSEL, static_cast<WPARAM>(g_Convert.type), 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the lists have to be filled explicitly.
        FillLists(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CONVTYPE:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // The old source names a thing of the other type, so it must not carry over.
                SetDlgItemText(dialog, IDC_SOURCE, "");
                const LRESULT sel = SendDlgItemMessage(dialog, IDC_CONVTYPE, CB_GETCURSEL, 0, 0);
                g_Convert.type = sel == kConvertParamFile ? kConvertParamFile : kConvertCustom;
                WritePrivateProfileString("Configuration", "ConvertFileType", std::to_string(g_Convert.type).c_str(),
                                          TeskIniFile());
                FillLists(dialog);
            }
            return TRUE;
        case IDC_SOURCELIST:
            OnSourceList(dialog, HIWORD(wParam));
            // Puts the selected target back into its field when the source changes.
            if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK) OnTargetList(dialog);
            return TRUE;
        case IDC_TARGETLIST:
            OnTargetList(dialog);
            return TRUE;
        case IDOK:
            OnOk(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK Cfgload020UpdateingFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        AttachInlineProgress(dialog, IDC_CONVBAR, g_Convert.range);
        InitDialogWindow(g_Instance, dialog, IDD_CONVERTING, 0);
        // The control's own text from the template serves as the label, and the source is appended
        // to it.
        const std::string source = DlgText(dialog, IDC_SOURCEBOX, 40) + g_Convert.sourceText;
        const std::string target =
            DlgText(dialog, IDC_TARGETBOX, 40) + g_Convert.resultName + " [" + g_Convert.targetShown + "]";
        SetDlgItemText(dialog, IDC_SOURCEBOX, source.c_str());
        SetDlgItemText(dialog, IDC_TARGETBOX, target.c_str());
        // Wide enough for the longest status line.
        char sample[200];
        // The sample is 108 characters long: 30 + 1 + 20 + 2 + 10 + 4 + 40 + 1. It is measured in
        // the list's own font because the horizontal extent is set in pixels and the list box does
        // not work it out from its lines.
        std::snprintf(sample, sizeof sample, "%-30.30s,%-20.20s, %-10.10s : [%s]", std::string(30, 'X').c_str(),
                      std::string(20, 'X').c_str(), std::string(10, 'X').c_str(), std::string(40, 'X').c_str());
        HWND list = GetDlgItem(dialog, IDC_STATUSLIST);
        if (HDC dc = GetDC(list)) {
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(list, WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32(dc, sample, static_cast<int>(std::strlen(sample)), &size);
            SelectObject(dc, old);
            ReleaseDC(list, dc);
            SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(size.cx), 0);
        }
        // Posted rather than run here, so that initialisation finishes before the long conversion
        // starts.
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        return TRUE;
    }
    case WM_CFG_EVENT:
        // Both buttons stay off during the run; otherwise waiting messages could close the dialog
        // or print a half-filled status list.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_CONVPRINT), FALSE);
        PumpWaitingMessages();
        ConvertIntoTemp(dialog, g_Convert.sourceId, g_Convert.targetId, g_Convert.type);
        // A parameter file is written from the rows that ConvertIntoTemp has just rebuilt in
        // TMPDES, so it has to come second. A custom conversion needs no such step.
        if (g_Convert.type == kConvertParamFile) WriteParamFileFromDescription(dialog);
        DetachInlineProgress(dialog, IDC_CONVBAR);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
        EnableWindow(GetDlgItem(dialog, IDC_CONVPRINT), TRUE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_CONVPRINT) {
            // Disabled while printing, so that a second click cannot start another report.
            EnableWindow(GetDlgItem(dialog, IDC_CONVPRINT), FALSE);
            PrintConversionReport(dialog);
            EnableWindow(GetDlgItem(dialog, IDC_CONVPRINT), TRUE);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
