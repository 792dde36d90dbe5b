/*
 * Stores the edited picture as one head row plus one row per placed object. Save settles which id
 * to use, SavePicture moves the dialog's names into the frame's head record, Plan compares the
 * picture with the stored rows, and Write carries out the resulting SavePlan. Plan only reads, so
 * a failure there leaves the table untouched. The frame's head is shared state: it is filled
 * before planning because Plan and Write both read it, and it is put back if the save fails. The
 * frame, toolbox and overview are updated only after Write has succeeded.
 */
#include "SaveDlg.h"

#include <afxcmn.h>

#include <cstdio>
#include <cstring>

#include "FixedText.h"
#include "Helpers.h"
#include "MIMICOBJ.h"
#include "MainFrm.h"
#include "Overview.h"
#include "PictureHelpers.h"
#include "PictureRecords.h"
#include "Toolbox.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {

const char kMimic[] = "MIMICOBJ";

// The field may use all n bytes without a terminator, so the length is bounded by n.
std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// byObjectRefType selects the valid union member, so the types must agree before either link is
// compared.
bool SameLink(const UPD_DATA& a, const UPD_DATA& b) {
    if (a.byObjectRefType != b.byObjectRefType) return false;
    if (a.byObjectRefType == 0) return a.wVuvudObjectId == b.wVuvudObjectId;
    return std::strncmp(a.szZrcAppl, b.szZrcAppl, sizeof a.szZrcAppl) == 0;
}

// The link and title of a stored object row.
UPD_DATA Stored(const MIMICOBJ& row) {
    UPD_DATA d{};
    d.byObjectRefType = row.moad.byObjectRefType;
    if (d.byObjectRefType == 0) d.wVuvudObjectId = row.moad.u.wVuvudObjectId;
    else {
        std::memcpy(d.szZRCId, row.moad.u.ZRCId.szZRCId, sizeof d.szZRCId);
        std::memcpy(d.szZrcAppl, row.moad.u.ZRCId.szZrcAppl, sizeof d.szZrcAppl);
    }
    std::memcpy(d.szApplTitle, row.moad.szApplTitle, sizeof d.szApplTitle);
    return d;
}

// Sets only the title and link, so a row read from the table keeps its other fields. The union is
// cleared first: a link that changes from an application text to a picture number would otherwise
// keep bytes of the old text behind the number.
void PutLink(MIMICOBJ& row, const UPD_DATA& d) {
    std::memcpy(row.moad.szApplTitle, d.szApplTitle, sizeof row.moad.szApplTitle);
    std::memset(&row.moad.u, 0, sizeof row.moad.u);
    row.moad.byObjectRefType = d.byObjectRefType;
    if (d.byObjectRefType == 0) row.moad.u.wVuvudObjectId = d.wVuvudObjectId;
    else {
        std::memcpy(row.moad.u.ZRCId.szZRCId, d.szZRCId, sizeof row.moad.u.ZRCId.szZRCId);
        std::memcpy(row.moad.u.ZRCId.szZrcAppl, d.szZrcAppl, sizeof row.moad.u.ZRCId.szZrcAppl);
    }
}

// The writes of one save go in one transaction of the table's connection
// when the table lives in this process.
class SaveTransaction {
public:
    // Without a table object in this process the && stops before Run, which would dereference the
    // null pointer. m_open then stays false and the other methods send nothing.
    SaveTransaction() : m_table(CMySQLMIMICOBJ::Existing()) {
        m_open = m_table && Run("START TRANSACTION");
    }
    // Covers every early return in Write: whatever was not committed is rolled back when the
    // object leaves scope.
    ~SaveTransaction() {
        if (m_open) Run("ROLLBACK");
    }
    // With no transaction open there is nothing to commit, and that counts as success. m_open is
    // cleared before COMMIT runs, so the destructor sends no ROLLBACK afterwards.
    bool Commit() {
        if (!m_open) return true;
        m_open = false;
        return Run("COMMIT");
    }

private:
    bool Run(const char* statement) {
        return m_table->ExecuteSelect(kMimic, statement, CMySQLDataBase::kKeyTypeTest) == 0;
    }
    CMySQLMIMICOBJ* m_table;
    bool m_open = false;
};

}  // namespace

// Must agree with the step() calls in Write, since the result is the progress bar's range. A
// changed head, objects in states 0, 1 and 2, and one deleted key give 1 + 2 + 1 = 4.
int SavePlan::Steps() const {
    int n = headNew || headChanged ? 1 : 0;
    for (const auto& [key, d] : objects) n += d.nUpdState != 0;
    return n + static_cast<int>(deleted.size());
}

CSaveVuvudObjectDlg::CSaveVuvudObjectDlg(CMainFrame* frame, CVuvudObjOverviewIF* overview)
    : CDialog(IDD, frame), m_pFrame(frame), m_pOverview(overview) {}

BOOL CSaveVuvudObjectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SendDlgItemMessage(m_hWnd, 49, EM_LIMITTEXT, 16, 0);
    ::SendDlgItemMessage(m_hWnd, 50, EM_LIMITTEXT, 30, 0);
    // The fields hold 17 and 31 bytes with their terminator, hence the entry limits of 16 and 30
    // characters.
    SetDlgItemText(49, Text(m_pFrame->m_head.szVuvudName, 17).c_str());
    SetDlgItemText(50, Text(m_pFrame->m_head.szVuvudTitle, 31).c_str());
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    CenterWindow();
    return TRUE;
}

BOOL CSaveVuvudObjectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Control 51 is Save As. The plain save arrives through OnOK, which calls Save(false).
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 51) {
        Save(true);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// out must hold limit + 1 bytes, and limit must stay below the 64 bytes of buf. out is overwritten
// even when the name is refused, so a caller passing live data has to restore it.
bool CSaveVuvudObjectDlg::CheckName(int control, size_t limit, char* out) {
    char buf[64] = {};
    ::GetDlgItemText(m_hWnd, control, buf, static_cast<int>(limit + 1));
    // The zero fill matters beyond termination: Plan compares the whole name and title fields with
    // memcmp, so leftover bytes after a shorter name would count as a change.
    std::memset(out, 0, limit + 1);
    std::memcpy(out, buf, std::min(std::strlen(buf), limit));
    if (!CheckPictureName(out)) {
        ::SetFocus(::GetDlgItem(m_hWnd, control));
        return false;
    }
    return true;
}

void CSaveVuvudObjectDlg::Save(bool saveAs) {
    char name[17] = {};
    ::GetDlgItemText(m_hWnd, 49, name, sizeof name);
    if (!name[0]) {
        ShowTextMessage(66, MB_OK | MB_ICONWARNING);
        ::SetFocus(::GetDlgItem(m_hWnd, 49));
        return;
    }
    if (!CheckName(49, 16, name)) return;
    // 0 stands for a name that no listed picture has, and also for a missing overview.
    const uint16_t other = m_pOverview ? m_pOverview->FindByName(name) : 0;
    uint16_t id = m_pFrame->m_nPicture;
    if (!saveAs) {
        // A plain save may keep the picture's own name but not take one that belongs to another
        // picture.
        if (other != 0 && other != id) {
            ShowTextMessage(68, MB_OK | MB_ICONWARNING);
            ::SetFocus(::GetDlgItem(m_hWnd, 49));
            return;
        }
    } else if (other == id) {
        // Save As under the picture's own name saves in place.
    } else if (other != 0) {
        char question[200];
        std::snprintf(question, sizeof question, "%s\n'%s'.", VuvudText(92).c_str(), name);
        if (MessageBox(question, VuvudText(5).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // Taking over the other id makes Plan compare against that picture's rows, so its objects
        // that are not in this picture get deleted.
        id = other;
    } else {
        id = m_pOverview ? m_pOverview->NewPictureId() : 0;
        if (id == 0) {
            ShowTextMessage(93, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    // On failure the dialog stays open, so the user can correct the entry and try again.
    if (SavePicture(id)) EndDialog(IDOK);
}

// Fills the plan from the picture first, with every object marked new, and then lets the stored
// rows correct those marks. Returns false if a read fails, before anything has been written.
bool CSaveVuvudObjectDlg::Plan(uint16_t id, SavePlan& plan) {
    CZrcObject* picture = m_pFrame->m_pPicture.get();
    if (picture) {
        for (const APPLKEY& key : PlacedKeys(*picture)) {
            UPD_DATA d{};
            char title[64] = {}, text[64] = {};
            picture->GetParmCoordTitle(&key, title);
            int ref = 0;
            picture->GetVuvudRef(&key, &ref, text);
            // A number below 0x8000 without text links to a picture: ref 12 with an empty text
            // becomes type 0 with id 12. Otherwise the link is the application text together with
            // the key's szZRCId.
            if (ref < 0x8000 && !text[0]) {
                d.byObjectRefType = 0;
                d.wVuvudObjectId = static_cast<uint16_t>(ref);
            } else {
                d.byObjectRefType = 1;
                std::memcpy(d.szZRCId, key.szZRCId, sizeof d.szZRCId);
                zrfixed::Put(d.szZrcAppl, text);
            }
            zrfixed::Put(d.szApplTitle, title);
            d.nUpdState = 2;
            plan.objects.emplace_back(key, d);
        }
    }
    MIMICOBJ head{};
    const short st = ReadHead(id, head);  // failures are shown by the reader
    // Statuses 4 and 9 are taken as "no such row" and make the head new, as does a row that comes
    // back with a different id. Other errors end the planning.
    if (st == 4 || st == 9 || (st == 0 && head.wVuvudObjectId != id)) plan.headNew = true;
    else if (st != 0) return false;
    else {
        const PictureHead& h = m_pFrame->m_head;
        plan.headChanged = std::memcmp(head.mobd.szVuvudName, h.szVuvudName, 17) != 0 ||
                           std::memcmp(head.mobd.szVuvudTitle, h.szVuvudTitle, 31) != 0 ||
                           std::strncmp(head.mobd.szPictFileName, h.szPictFileName, 31) != 0 ||
                           head.mobd.wObjVerNo != h.wObjVerNo;
    }
    std::vector<MIMICOBJ> rows;
    if (ReadObjectRows(id, rows) != 0) return false;
    // A delete goes by the key and takes every row of it: a key is deleted
    // once, and an object stored twice is deleted and written again as one row.
    std::vector<size_t> matched(plan.objects.size(), 0);
    auto deleteKey = [&](const APPLKEY& k) {
        for (const APPLKEY& d : plan.deleted)
            if (SameObject(d, k)) return;
        plan.deleted.push_back(k);
    };
    for (const MIMICOBJ& row : rows) {
        bool found = false;
        for (size_t i = 0; i < plan.objects.size() && !found; ++i) {
            auto& [key, d] = plan.objects[i];
            if (!SameObject(key, row.moad.apk)) continue;
            found = true;
            // For an object stored three times, the first row sets state 0 or 1, the second sets 2
            // and lists the key for deletion, and the third finds the key already listed. The
            // result is one delete and one insert.
            if (++matched[i] > 1) {
                d.nUpdState = 2;
                deleteKey(row.moad.apk);
                continue;
            }
            const UPD_DATA s = Stored(row);
            d.nUpdState = std::strncmp(s.szApplTitle, d.szApplTitle, sizeof d.szApplTitle) == 0 && SameLink(s, d) ? 0 : 1;
        }
        // A stored object that is no longer placed in the picture is removed.
        if (!found) deleteKey(row.moad.apk);
    }
    return true;
}

// Runs the plan in the order head, deletes, objects, and stops at the first failure. Each planned
// change moves the progress bar by one, including one that fails.
bool CSaveVuvudObjectDlg::Write(uint16_t id, const SavePlan& plan, CWnd* progress) {
    const bool systemManager = GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile()) != 0;
    auto step = [&] { ::SendDlgItemMessage(progress->m_hWnd, 3, PBM_STEPIT, 0, 0); };
    SaveTransaction transaction;
    const PictureHead& h = m_pFrame->m_head;
    short st = 0;
    if (plan.headChanged) {
        MIMICOBJ head{};
        // The stored row is read first so that its fields outside the copied head block survive
        // the update.
        st = ReadHead(id, head);
        if (st == 0) {
            std::memcpy(head.mobd.szVuvudName, h.szVuvudName, kPictureHeadBlock);
            st = UpdateObjectRow(head);
        }
        step();
    } else if (plan.headNew) {
        MIMICOBJ head{};
        head.wVuvudObjectId = id;
        head.byRecType = 0;
        std::memcpy(head.mobd.szVuvudName, h.szVuvudName, kPictureHeadBlock);
        if (systemManager) head.byReserved1 = kFamilySystemManager;
        st = InsertRow(head);
        step();
    }
    if (st != 0) return false;  // shown by the writer
    // Deletes must come before the inserts: a key stored twice is both in deleted and in objects
    // with state 2, and a later delete would take the newly written row as well.
    for (const APPLKEY& key : plan.deleted) {
        st = DeleteObjectRow(id, key);
        step();
        if (st != 0) {
            if (st == 4 || st == 9) SHOW_DB_ERROR(kMimic, st);
            return false;
        }
    }
    for (const auto& [key, d] : plan.objects) {
        if (d.nUpdState == 0) continue;
        MIMICOBJ row{};
        if (d.nUpdState == 1) {
            // As with the head, the row is read again so that only its title and link change. The
            // row was there when the plan was made, so its absence is now an error.
            st = ReadObjectRow(id, key, row);
            if (st == 0) {
                PutLink(row, d);
                st = UpdateObjectRow(row);
            } else if (st == 4 || st == 9) {
                SHOW_DB_ERROR(kMimic, st);
            }
        } else {
            row.wVuvudObjectId = id;
            row.byRecType = 1;
            row.moad.apk = key;
            PutLink(row, d);
            if (systemManager) row.byReserved1 = kFamilySystemManager;
            st = InsertRow(row);
        }
        step();
        if (st != 0) return false;
    }
    if (!transaction.Commit()) {
        SHOW_DB_ERROR(kMimic, 1);
        return false;
    }
    return true;
}

bool CSaveVuvudObjectDlg::SavePicture(uint16_t id) {
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    PictureHead& h = m_pFrame->m_head;
    const PictureHead before = h;
    // Common exit for failures: restores the head that CheckName may have overwritten. Focus 0
    // leaves the focus alone, as CheckName has already placed it on the refused field.
    auto fail = [&](int focus) {
        h = before;
        if (focus) ::SetFocus(::GetDlgItem(m_hWnd, focus));
        ::SetCursor(old);
        return false;
    };
    // Ids from 0x8000 up name application pictures, which are never stored.
    if (id < 1 || id > kLastPictureId) {
        ShowTextMessage(317, MB_OK | MB_ICONWARNING);
        return fail(0);
    }
    if (!CheckName(49, 16, h.szVuvudName)) return fail(0);
    if (!CheckName(50, 30, h.szVuvudTitle)) return fail(0);
    SavePlan plan;
    if (!Plan(id, plan)) return fail(0);
    m_nLastSteps = plan.Steps();
    auto* progress = new CProgressDlg(this);
    progress->m_bAutoDelete = true;
    if (!progress->Create()) {
        delete progress;
        ShowTextMessage(102, MB_OK | MB_ICONWARNING);
        return fail(0);
    }
    progress->SetWindowText(VuvudText(67).c_str());
    progress->SetDlgItemText(4, Text(h.szVuvudName, 17).c_str());
    ::SendDlgItemMessage(progress->m_hWnd, 3, PBM_SETRANGE32, 0, m_nLastSteps);
    ::SendDlgItemMessage(progress->m_hWnd, 3, PBM_SETSTEP, 1, 0);
    EnableWindow(FALSE);
    const bool ok = Write(id, plan, progress);
    progress->DestroyWindow();
    // Enabled again before fail(49), because a disabled window's controls cannot take the focus.
    EnableWindow(TRUE);
    if (!ok) return fail(49);
    // The picture now stands under this id.
    m_pFrame->m_nPicture = static_cast<int16_t>(id);
    h.wVuvudObjectId = id;
    m_pFrame->HeadToFields();
    // Takes the head's step off the total, leaving object writes and deletes. With 4 steps and a
    // changed head, 3 remain and the result is true; a head change alone leaves 0.
    const bool rowsWritten = plan.Steps() - (plan.headNew || plan.headChanged ? 1 : 0) > 0;
    if (plan.headNew || plan.headChanged) m_pFrame->SetFrameTitle();
    const std::string name = Text(h.szVuvudName, 17);
    if (plan.headNew) {
        if (m_pOverview) {
            // An entry already listed under this id is removed first, so the id does not appear
            // twice.
            if (m_pOverview->ContainsPicture(id)) m_pOverview->RemovePicture(id);
            m_pOverview->AddPicture(id, h.szVuvudName);
        }
        if (m_pFrame->m_pToolbox) m_pFrame->m_pToolbox->RefreshPictureEntry(id, name.c_str());
    } else {
        if (plan.headChanged && m_pFrame->m_pToolbox) m_pFrame->m_pToolbox->RefreshPictureEntry(id, name.c_str());
        if ((plan.headChanged || rowsWritten) && m_pOverview)
            m_pOverview->UpdatePicture(id, h.szVuvudName, h.szVuvudTitle, h.szPictFileName, rowsWritten);
    }
    m_pFrame->m_bPictureChanged = false;
    ::SetCursor(old);
    return true;
}
