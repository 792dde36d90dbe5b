// The export of the selected alarms into a list-separated text file (file
// kind 71): a checksummed header line, then one line per alarm row. Two
// passes over the search: the first counts the bytes for the space check
// and the bar, the second writes.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"
#include "commctrl.h"
#include "commdlg.h"

namespace {

// Posted by WM_INITDIALOG to the dialog itself, so the long run starts only after initialisation
// has returned.
constexpr UINT kMsgRunExport = WM_APP + 3;
constexpr unsigned kAlarmExportKind = 71;

// The width bounds the read, so a field filled to its last byte without a terminating zero is
// still read correctly.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// "year.month.day hour:minute:second" of a DateTimeText, its six fields as they stand.
std::string ExportTime(const char* t) {
    // The characters between the fields are skipped unread: "2024-03-05 14:07:09" becomes
    // "2024.03.05 14:07:09".
    return Field(t, 4) + "." + Field(t + 5, 2) + "." + Field(t + 8, 2) + " " + Field(t + 11, 2) + ":" +
           Field(t + 14, 2) + ":" + Field(t + 17, 2);
}

// Without cut, width is only a minimum: "abcdef" at width 4 stays whole, with cut it becomes
// "abcd".
std::string Padded(std::string s, size_t width, bool cut) {
    if (cut && s.size() > width) s.resize(width);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A text a unit supplied, as one quoted cell that a spreadsheet takes as
// text: quotes doubled, and a leading '=', '+', '-', '@', tab or carriage
// return behind an apostrophe so it never starts a formula.
std::string TextCell(const std::string& text) {
    std::string out = "\"";
    // The test for empty text is needed because strchr also finds the terminating zero. As an
    // example, =A"1 comes out as "'=A""1".
    if (!text.empty() && std::strchr("=+-@\t\r", text[0])) out += '\'';
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string StateText(uint8_t stat) {
    // Both texts are fetched once, at the first call. Cut to 15 characters, they leave at least
    // one blank in the 16 wide state column.
    static const std::string cancelled = AlviewText(172).substr(0, 15), active = AlviewText(173).substr(0, 15);
    if (stat == 0) return cancelled;
    if (stat <= 3) return active;
    return " ";
}

}  // namespace

std::string ExportAddressText(const ALARLIST& r) {
    if (TeskZRMmMode() != 0 && r.szIdCodeZRA[0] && r.szIdCodeZRC[0]) return "";
    char out[32];
    if (r.byDeviceType == '#' || r.byDeviceType == '%') {
        // The address splits into 6, 8, 8 and 10 bits from the top: 0x04080C05 gives
        // "01.002.003:0005".
        const uint32_t v = r.uVirAddr;
        std::snprintf(out, sizeof out, "%02u.%03u.%03u:%04u", (v >> 26) & 0x3F, (v >> 18) & 0xFF, (v >> 10) & 0xFF,
                      v & 0x3FF);
    } else {
        std::snprintf(out, sizeof out, "00.000.%03u:_%03u", r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr);
    }
    return out;
}

std::string FormatAcceptColumn(const ALARLIST& r) {
    // Fixed layout of 80 characters: date from 12, time from 23, initials in brackets from 32.
    // Each replace puts in as many characters as it takes out, so the later positions stay valid.
    std::string col(80, ' ');
    if (IsZeroDateTime(r.dtAKvitTid)) return col;
    static const std::string accepted = AlviewText(174).substr(0, 14);
    col.replace(1, accepted.size(), accepted);
    const char* k = r.dtAKvitTid;
    const std::string date = Field(k, 4) + "." + Field(k + 5, 2) + "." + Field(k + 8, 2) + " ";
    // The first 11 characters cover the date and the character after it. When they match dtAOpsTid
    // the date is left blank and only the time is shown.
    const bool sameDay = std::memcmp(k, r.dtAOpsTid, 11) == 0;
    col.replace(12, 11, sameDay ? std::string(11, ' ') : Padded(date, 11, true));
    col.replace(23, 8, Padded(Field(k + 11, 2) + ":" + Field(k + 14, 2) + ":" + Field(k + 17, 2), 8, true));
    col[31] = ' ';
    const std::string who = "(" + Field(r.BrugInit, sizeof r.BrugInit) + ")";
    col.replace(32, std::min<size_t>(who.size(), 48), who.substr(0, 48));
    return col;
}

std::string AlarmExportLine(const ALARLIST& r, char separator) {
    const std::string s(1, separator);
    std::string alarm = Field(r.szAlarmTxt, sizeof r.szAlarmTxt);
    // With a blank in front, TextCell adds no apostrophe: "--- x" is exported as " -- x".
    if (alarm.rfind("---", 0) == 0) alarm[0] = ' ';
    const std::string zrc = Field(r.szIdCodeZRC, sizeof r.szIdCodeZRC);
    // Both codes are padded and cut to 17, so the cell is 36 characters wide whether or not the
    // second code is there.
    const std::string codes = Padded(Field(r.szIdCodeZRA, sizeof r.szIdCodeZRA), 17, true) + (zrc.empty() ? ' ' : '-') +
                              " " + Padded(zrc, 17, true);
    char state[40];
    std::snprintf(state, sizeof state, "%-16s [%u]", StateText(r.byAlarmStat).c_str(), r.byAlarmStat);
    return " " + Padded(ExportAddressText(r), 16, true) + s + ExportTime(r.dtAOpsTid) + s + " " +
           ExportTime(r.dtAModTid) + s + TextCell(Padded(alarm, 30, false)) + s +
           TextCell(Field(r.szUserTxt, sizeof r.szUserTxt)) + s + TextCell(codes) + s + state + s +
           std::to_string(r.APrio) + s + TextCell(FormatAcceptColumn(r)) + s + "\n";
}

namespace {

// Dialog object that does the export inside its own message handler. Run calls WriteAlarmExport
// twice with the same criteria, first to count and then to write. Both passes pump messages after
// each row, which lets a cancel reach Handle and set the flag that their loop tests.
struct CAlarmExport {
    HWND hwnd = nullptr;
    std::string path;
    LISTKRIT krit{};
    char listSep = ',', decimalSep = '.';
    bool cancelled = false;
    CAlarmSearch search;
    // Starts at -1, so that even 0 KB differs from it and is shown.
    long shownKb = -1;

    // Static, so the separators can be checked before a dialog exists. Only the first character of
    // each setting counts, and an empty setting falls back to ',' or '.'.
    static void ReadSeparators(char* list, char* decimal) {
        char a[8] = {}, b[8] = {};
        GetProfileString("intl", "sList", ",", a, sizeof a);
        GetProfileString("intl", "sDecimal", ".", b, sizeof b);
        *list = a[0] ? a[0] : ',';
        *decimal = b[0] ? b[0] : '.';
    }

    void Progress(long bytes, bool writing) {
        const long kb = bytes / 1024;
        // Many rows fall within one kilobyte; the control is touched only when the whole number
        // changes, as from 2047 to 2048 bytes.
        if (kb == shownKb) return;
        shownKb = kb;
        if (writing) SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_STEPIT, 0, 0);
        else SetDlgItemText(hwnd, IDC_EXPORT_SIZE, std::to_string(kb).c_str());
    }

    // One pass; the byte count, 0 when nothing could be written.
    long WriteAlarmExport(bool writing) {
        FILE* f = nullptr;
        if (writing && !(f = std::fopen(path.c_str(), "w+b"))) {
            MessageBeep(MB_OK);
            MessageBox(hwnd, (AlviewText(152) + "\n" + path).c_str(), AlviewText(161).c_str(), MB_OK | MB_ICONWARNING);
            return 0;
        }
        // The header line is 14 characters plus carriage return and line feed. Starting here also
        // keeps the result above 0 when no row is found, so 0 can stand for failure.
        long bytes = 16;
        int32_t sum = 0;
        // Holds the place of the header, whose sum is known only after the last row. The final
        // text must have exactly the same length.
        bool failed = f && std::fputs("xx xxxxxxxxxxx\r\n", f) < 0;
        shownKb = -1;
        PumpMessages();
        search.PrepareSearch(krit, kRowByRowMode, nullptr);
        ALARLIST row{};
        while (!failed && !cancelled && search.FetchRow(&row)) {
            const std::string line = AlarmExportLine(row, listSep);
            // Adds each byte as 0 to 255, in unsigned arithmetic so that an overflow wraps in a
            // defined way. The header line is not part of the sum.
            for (unsigned char c : line) sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + c);
            bytes += static_cast<long>(line.size());
            if (f && std::fwrite(line.data(), 1, line.size(), f) != line.size()) failed = true;
            Progress(bytes, writing);
            PumpMessages();
        }
        search.EndReading();
        // A reading ended by the database is not every alarm asked for: no
        // file (the error was shown by the search).
        if (search.Failed() && !failed) {
            if (f) std::fclose(f);
            return 0;
        }
        if (f) {
            char header[16];
            // A sum of 5000 gives "71 00000005000". The 11 places also hold the lowest 32-bit
            // value with its sign, so the header is always 14 characters.
            std::snprintf(header, sizeof header, "%02u %011ld", kAlarmExportKind, static_cast<long>(sum));
            failed = failed || std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 14, f) != 14;
            // fclose stands first so that it runs even after a failure; it can itself fail when
            // the last buffered bytes are written.
            failed = std::fclose(f) != 0 || failed;
        }
        if (failed) {
            ShowWarningText(153, MB_ICONSTOP);
            return 0;
        }
        return bytes;
    }

    void Run() {
        ReadSeparators(&listSep, &decimalSep);
        cancelled = false;
        const long counted = WriteAlarmExport(false);
        // A cancelled count still returns its bytes so far, so the flag has to be tested as well.
        if (counted == 0 || cancelled) return End(0);
        // "/tmp/a.csv" gives "/tmp/". Without a slash, npos + 1 wraps to 0 and the result is
        // empty, which means the current directory.
        std::string dir = path.substr(0, path.find_last_of('/') + 1);
        if (dir.empty()) dir = ".";
        if (FreeBytesOfPath(dir.c_str()) < static_cast<uint32_t>(counted)) {
            ShowWarningText(151, MB_ICONEXCLAMATION);
            return End(0);
        }
        SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETRANGE32, 0, counted / 1024);
        for (int id : {IDC_EXPORT_SIZE, IDC_EXPORT_CALCULATING, IDC_EXPORT_KBYTES})
            ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
        ShowWindow(GetDlgItem(hwnd, IDC_ACCEPT_PROGRESS), SW_SHOW);
        if (WriteAlarmExport(true) != 0 && !cancelled) return End(IDOK);
        // A failed or cancelled second pass can leave a partial file behind, so it is removed.
        unlink(path.c_str());
        End(0);
    }

    void End(int code) { EndDialog(hwnd, code); }

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM) {
        switch (msg) {
        case WM_INITDIALOG:
            ZRShowDlgTxtTaskName(kAlviewTask, IDD_EXPORTING, hwnd);
            ZRSetAnsiFont(hwnd, 0);
            SetDlgItemText(hwnd, IDC_EXPORT_PATH, path.c_str());
            SendDlgItemMessage(hwnd, IDC_ACCEPT_PROGRESS, PBM_SETSTEP, 1, 0);
            ShowWindow(GetDlgItem(hwnd, IDC_ACCEPT_PROGRESS), SW_HIDE);
            PostMessage(hwnd, kMsgRunExport, 0, 0);
            return TRUE;
        case kMsgRunExport: Run(); return TRUE;
        // Reached during a run through PumpMessages; the export loop stops before fetching another
        // row.
        case WM_COMMAND: return OnCancelCommand(hwnd, wParam, &cancelled);
        default: return FALSE;
        }
    }
};

}  // namespace

int RunAlarmExport(HWND owner, const LISTKRIT& krit, const std::string& path) {
    CAlarmExport e;
    e.krit = krit;
    e.path = path;
    // Gives IDOK only for a completely written file; a failure or a cancel during the run gives 0.
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_EXPORTING), owner, ObjectDialogProc<CAlarmExport>,
                       reinterpret_cast<LPARAM>(&e)));
}

bool AlarmExportSeparatorsDiffer(HWND owner) {
    char list = ',', decimal = '.';
    CAlarmExport::ReadSeparators(&list, &decimal);
    // With the same character for both, a decimal number could not be told from two cells, so the
    // export is refused with a message.
    if (list != decimal) return true;
    MessageBeep(MB_OK);
    MessageBox(owner, (AlviewText(155) + " " + AlviewText(156)).c_str(), AlviewText(161).c_str(),
               MB_OK | MB_ICONWARNING);
    return false;
}

int StartAlarmExport(HWND owner, const LISTKRIT& collected) {
    if (!AlarmExportSeparatorsDiffer(owner)) return 0;
    std::string filter = AlviewText(150) + " (*.csv)|*.csv||";
    // The file dialog expects its filter parts separated by zeros and closed by two of them; the
    // string keeps these inside its length.
    for (char& c : filter)
        if (c == '|') c = '\0';
    // file must start out empty, because the dialog takes its content as the suggested name.
    char dir[261] = {}, file[261] = {};
    GetPrivateProfileString("Install", "EXPDir", "", dir, sizeof dir, TeskIniFile());
    // Kept in a local variable because ofn stores only the pointer, which must stay valid until
    // GetSaveFileName returns.
    const std::string title = AlviewText(149);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file - 1;
    ofn.lpstrInitialDir = dir;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = "csv";
    // The overwrite question matters because the writing pass opens the file with "w+b", which
    // empties an existing one.
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!GetSaveFileName(&ofn)) return 0;
    return RunAlarmExport(owner, collected, file);
}
