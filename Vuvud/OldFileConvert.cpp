/*
 * Rewrites the old picture table row by row into a second table and then lets the new data file
 * take the old one's name. ConvertVuvudDb counts the rows for the progress bar, converts each
 * through ConvertOldPictureRow, closes both tables and only then renames the files. The original
 * file is not touched before the last row has been inserted, so an error while reading or
 * inserting leaves it in place. Database statuses 4 and 9 are taken as the normal end of the rows.
 */
#include "OldFileConvert.h"

#include <afxwin.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ArchiveWork.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "ZR32.h"

namespace {

const char kOld[] = "MIMICOBJ";
const char kNew[] = "MIMICOBN";

// The old object row: the placed object's key at 3, the linked picture at 48, the title from 50.
constexpr size_t kOldKey = 3, kOldLink = 48, kOldTitle = 50;

}  // namespace

// The row type decides what is copied: 0 is a picture head, 1 a placed object, and another type
// keeps only the id and the type byte. The array reference makes the compiler insist on exactly 88
// bytes.
void ConvertOldPictureRow(const uint8_t (&old)[88], MIMICOBJ& out) {
    // Clearing first gives the fields without an old counterpart the value 0 and leaves a NUL
    // after the title copied below.
    std::memset(&out, 0, sizeof out);
    std::memcpy(&out.wVuvudObjectId, old, 2);
    out.byRecType = old[2];
    if (out.byRecType == 0) {
        std::memcpy(&out.mobd, old + 3, kPictureHeadBlock);
        // LoadPicture refuses heads whose version is not 1, so the new number has to be set here.
        out.mobd.wObjVerNo = 1;
    } else if (out.byRecType == 1) {
        std::memcpy(&out.moad.apk, old + kOldKey, sizeof(APPLKEY));
        out.moad.byObjectRefType = 0;
        std::memcpy(&out.moad.u.wVuvudObjectId, old + kOldLink, 2);
        // The title ends at its NUL or at the end of the row, and keeps at most 16 characters.
        const size_t len = strnlen(reinterpret_cast<const char*>(old + kOldTitle), sizeof old - kOldTitle);
        // The search covers the 38 bytes from 50 to 87. A title of 20 characters is cut to 16, one
        // of 5 is copied whole.
        std::memcpy(out.moad.szApplTitle, old + kOldTitle, std::min(len, sizeof out.moad.szApplTitle - 1));
    }
}

bool ConvertVuvudDb(CWnd* mainWindow) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // 1. Count the rows (key only).
    unsigned char key[48] = {};
    unsigned long count = 0;
    short st = DbGet(kOld, 0, key, sizeof key, nullptr, 0, 59, 0, 0);
    while (st == 0) {
        ++count;
        st = DbGet(kOld, 0, key, sizeof key, nullptr, 0, 58, 0, 0);
    }
    if (st != 9 && st != 4) {
        SHOW_DB_ERROR(kOld, st);
        return false;
    }
    // 2. The progress dialog.
    CProgressDlg progress(mainWindow);
    if (!progress.Create()) {
        MessageBox(nullptr, VuvudText(102).c_str(), VuvudText(5).c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    HWND main = mainWindow ? mainWindow->m_hWnd : nullptr;
    if (main) EnableWindow(main, FALSE);
    HWND bar = GetDlgItem(progress.m_hWnd, 3);
    SendMessage(bar, PBM_SETSTEP, 1, 0);
    // The range is a 16-bit number.
    SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<uint16_t>(count)));
    SetWindowText(progress.m_hWnd, VuvudText(5000).c_str());
    SetDlgItemText(progress.m_hWnd, 4, VuvudText(5001).c_str());
    auto fail = [&](bool enable) {
        if (enable && main) EnableWindow(main, TRUE);
        progress.DestroyWindow();
        return false;
    };
    // 3. The converted table.
    st = DbOpen(kNew, 0, 0);
    if (st != 0) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %s. RC = %d", kNew, VuvudText(1).c_str(), st);
        MessageBox(nullptr, text, VuvudText(5050).c_str(), MB_OK | MB_ICONERROR);
        return fail(true);
    }
    // 4. Row after row.
    uint8_t old[88] = {};
    st = DbRelGet(kOld, 0, old, sizeof old, DbOpGetFirst, 0, 0);
    while (st == 0) {
        MIMICOBJ row;
        ConvertOldPictureRow(old, row);
        const short ins = DbInsert(kNew, 0, &row, sizeof row, 0);
        if (ins != 0) {
            SHOW_DB_ERROR(kNew, ins);
            DbClose(kNew, 0);
            return fail(true);
        }
        // The loop runs on the window's own thread, so the progress dialog can repaint only when
        // messages are handled here.
        PumpMessages();
        // Cleared between reads, so a row that fills less than 88 bytes cannot inherit the tail of
        // the one before.
        std::memset(old, 0, sizeof old);
        st = DbRelGet(kOld, 0, old, sizeof old, DbOpGetNext, 0, 0);
        SendMessage(bar, PBM_STEPIT, 0, 0);
    }
    DbClose(kNew, 0);
    if (st != 9 && st != 4) {
        SHOW_DB_ERROR(kOld, st);
        return fail(true);
    }
    // Both tables are closed by now, since a file still held open could refuse the renaming.
    DbClose(kOld, 0);
    // 5. The data files change places.
    const std::string data = vuarc::Setting("Install", "DATADir", "");
    const std::string oldFile = data + "MIMICOBJ.DAT", newFile = data + "MIMICOBN.DAT", saved = data + "MIMICOBJ.CV1";
    // The old file has to move away first, because MoveFile fails when the target name exists. Its
    // data stay under the .CV1 name until both renames have succeeded.
    if (!MoveFile(oldFile.c_str(), saved.c_str())) {
        MessageBox(nullptr, VuvudText(5002).c_str(), VuvudText(5050).c_str(), MB_OK | MB_ICONINFORMATION);
        return fail(false);
    }
    if (!MoveFile(newFile.c_str(), oldFile.c_str())) {
        MessageBox(nullptr, VuvudText(5003).c_str(), VuvudText(5050).c_str(), MB_OK | MB_ICONINFORMATION);
        return fail(false);
    }
    DeleteFile(saved.c_str());
    progress.DestroyWindow();
    return true;
}

void CMainFrame::RunConversion() { ConvertVuvudDb(this); }
