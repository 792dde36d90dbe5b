#include "ArchiveExport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <commdlg.h>

#include "Crush32.h"
#include "Helpers.h"
#include "PictureRecords.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

const char kZrcWork[] = "_ZRCOBJ_";
const char kMimicWork[] = "_MIMICOBJ_";

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The request of a staging insert: the work table and the export name.
DbExRequest StagingRequest(const char* table, const std::string& name) {
    DbExRequest r{};
    std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", table);
    std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", vuarc::StoredName(name).c_str());
    r.iSqlMode = 1;
    return r;
}

// A whole statement for the table (flag 0, the statement 1024 bytes into the tail).
short RunStatement(const char* table, const std::string& statement) {
    DbExRequest r{};
    std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", table);
    std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
    std::snprintf(r.szSqlTail + 1024, sizeof r.szSqlTail - 1024, "%s", statement.c_str());
    r.iSqlMode = 0;
    unsigned char key[48] = {};
    return DbGetEx(table, 0, key, sizeof key, nullptr, 0, 0, 0, 0, &r);
}

std::vector<std::string> ApplicationsOf(const std::string& type) {
    std::vector<std::string> out;
    for (uint8_t family : {kFamilyFieldbus, kFamilySystemManager}) {
        std::vector<ZrcType> types;
        ReadZrcTypes(family, types);
        for (const ZrcType& t : types)
            if (t.id == type) out.push_back(t.appl);
    }
    return out;
}

}  // namespace

CArchiveExporter::CArchiveExporter(std::string name, int options)
    : m_name(std::move(name)),
      m_options(options),
      m_symbolDir(vuarc::Setting("Install", "ZRSYMBOLDIR")),
      m_applDir(vuarc::Setting("Install", "ZRApplPicDir")),
      m_pictureDir(vuarc::Setting("Install", "ZRPICTUREDir")) {}

bool CArchiveExporter::Begin() {
    m_stagedAppls.clear();
    m_stagedPictures.clear();
    const bool ok = m_work.Prepare(false);
    vuarc::EmptyWorkTables();
    return ok;
}

int CArchiveExporter::ApplicationCount(const std::string& type) { return static_cast<int>(ApplicationsOf(type).size()); }

void CArchiveExporter::CopyIn(const std::string& from, const std::string& folder, const std::string& name) {
    // Names become member names of the archive: plain file names only.
    if (!CrushMemberNameIsFlat(name.c_str())) return;
    vuarc::CopyArchiveFile(from, m_work.Sub(folder.c_str()) + "\\" + name, false);
}

void CArchiveExporter::StageApplication(const std::string& type, const std::string& appl) {
    vuarc::ShowStatus(300);
    if (!appl.empty()) {
        StageOneApplication(type, appl);
        return;
    }
    for (const std::string& a : ApplicationsOf(type)) StageOneApplication(type, a);
}

void CArchiveExporter::StageOneApplication(const std::string& type, const std::string& appl) {
    PumpMessages();
    vuarc::ProgressStep();
    vuarc::ShowItem(type + " - " + appl);
    std::vector<ZRCOBJ> rows;
    if (ReadObjectViews(type.c_str(), appl.c_str(), rows) != 0 || rows.empty()) return;
    const bool standard = rows.front().u.szApplBkGnd[0] == 0;
    const bool wanted = ((m_options & kExportStandard) && standard) ||
                        ((m_options & kExportApplication) && !standard) || (m_options & kExportPictures);
    if (!wanted) return;
    // An application goes into the archive once.
    if (!m_stagedAppls.insert({type, appl}).second) return;
    DbExRequest req = StagingRequest(kZrcWork, m_name);
    for (ZRCOBJ& row : rows) {
        DbInsertEx(kZrcWork, 0, &row, sizeof row, 0, &req);
        if (row.byViewType == 0) {
            for (const ZrcSymbol& s : row.u.aSymbols) {
                const std::string sym = Field(s.szName, sizeof s.szName);
                if (!sym.empty()) CopyIn(m_symbolDir + sym + ".ico", vuarc::kSymbol, sym + ".ico");
            }
        } else if (row.byViewType == 3) {
            const std::string pic = Field(row.u.szApplBkGnd, sizeof row.u.szApplBkGnd);
            if (!pic.empty()) CopyIn(m_applDir + pic, vuarc::kAppl, pic + "+");
        }
    }
}

short CArchiveExporter::StagePicture(uint16_t id) {
    std::set<uint16_t> linked;
    const short st = StageOnePicture(id, linked);
    if (st != 0) return st;
    // Links are followed to any depth; every picture is staged once.
    while (!linked.empty()) {
        const uint16_t next = *linked.begin();
        linked.erase(linked.begin());
        if (!m_stagedPictures.count(next)) StageOnePicture(next, linked);
    }
    return 0;
}

short CArchiveExporter::StageOnePicture(uint16_t id, std::set<uint16_t>& linked) {
    m_stagedPictures.insert(id);
    char tail[64];
    std::snprintf(tail, sizeof tail, "where wVuvudObjectId=%d", id);
    DbExRequest read{};
    std::snprintf(read.szPhysTable, sizeof read.szPhysTable, "MIMICOBJ");
    std::snprintf(read.szTable, sizeof read.szTable, "MIMICOBJ");
    std::snprintf(read.szSqlTail, sizeof read.szSqlTail, "%s", tail);
    read.iSqlMode = 1;
    unsigned char key[48] = {};
    MIMICOBJ row{};
    short st = DbGetEx("MIMICOBJ", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0, &read);
    if (st != 0) return st;
    if (row.byRecType != 0) return 4;  // no head row
    // The object rows are read before the inserts, so that other reads do not disturb the cursor.
    std::vector<MIMICOBJ> rows{row};
    while ((st = DbRelGet("MIMICOBJ", 0, &row, sizeof row, DbOpGetNext, 0, 0)) == 0 && row.wVuvudObjectId == id)
        rows.push_back(row);
    DbExRequest req = StagingRequest(kMimicWork, m_name);
    MIMICOBJ head = rows.front();
    st = DbInsertEx(kMimicWork, 0, &head, sizeof head, 0, &req);
    if (st != 0) return st;
    if (m_options & kExportLayout) {
        const std::string file = Field(head.mobd.szPictFileName, sizeof head.mobd.szPictFileName);
        if (!file.empty()) CopyIn(m_pictureDir + file, vuarc::kLayout, file);
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        MIMICOBJ r = rows[i];
        vuarc::ShowStatus(302);
        PumpMessages();
        if (r.moad.byObjectRefType > 1) continue;
        DbInsertEx(kMimicWork, 0, &r, sizeof r, 0, &req);
        StageApplication(Field(r.moad.apk.szZRCId, sizeof r.moad.apk.szZRCId),
                         Field(r.moad.apk.szZrcAppl, sizeof r.moad.apk.szZrcAppl));
        if (!(m_options & kExportReference)) continue;
        if (r.moad.byObjectRefType == 0 && r.moad.u.wVuvudObjectId != 0) {
            if (!m_stagedPictures.count(+r.moad.u.wVuvudObjectId)) linked.insert(+r.moad.u.wVuvudObjectId);  // packed: by value
        } else if (r.moad.byObjectRefType == 1 && r.moad.u.ZRCId.szZrcAppl[0]) {
            StageApplication(Field(r.moad.u.ZRCId.szZRCId, sizeof r.moad.u.ZRCId.szZRCId),
                             Field(r.moad.u.ZRCId.szZrcAppl, sizeof r.moad.u.ZRCId.szZrcAppl));
        }
    }
    return 0;
}

void CArchiveExporter::WriteDumps() {
    const std::string mic = vuarc::StoredName(m_work.Sub(vuarc::kMysql) + "\\" + m_name + "_MIC.txt");
    const std::string zrc = vuarc::StoredName(m_work.Sub(vuarc::kMysql) + "\\" + m_name + "_ZRC.txt");
    for (const std::string& p : {mic, zrc}) DeleteFile(p.c_str());
    if (m_options & kExportPictures) RunStatement(kMimicWork, " SELECT * FROM _MIMICOBJ_ INTO OUTFILE '" + mic + "' ");
    RunStatement(kZrcWork, " SELECT * FROM _ZRCOBJ_ INTO OUTFILE '" + zrc + "' ");
}

int CArchiveExporter::Pack(const std::string& saveIn) {
    vuarc::ShowStatus(304);
    vuarc::ShowItem("");
    std::string base = saveIn;
    if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    base += "\\" + m_name;
    return vuarc::PackWorkFolder(m_work, base + ".arq");
}

void CArchiveExporter::End() { m_work.CleanUp(false); }

// ---- the dialog ----

namespace {

constexpr UINT kPackTimer = 1;
// Option controls by bit.
const std::pair<int, int> kOptionControls[] = {{kExportController, 1003}, {kExportStandard, 1008},
                                               {kExportApplication, 1009}, {kExportPictures, 1004},
                                               {kExportLayout, 1006}, {kExportReference, 1007}};

int IniInt(const char* key, int fallback) { return GetPrivateProfileInt("Vuvud", key, fallback, TeskIniFile()); }

}  // namespace

BEGIN_MESSAGE_MAP(CExportObjectsDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CExportObjectsDlg::CExportObjectsDlg(CWnd* parent) : CDialog(IDD, parent) {}

CExportObjectsDlg::~CExportObjectsDlg() { vuarc::SetArchiveDialog(nullptr); }

BOOL CExportObjectsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    m_tree.SubclassDlgItem(1000, this);
    m_images.Create(16, 16, ILC_COLOR4, 2, 0);
    m_images.SetBkColor(RGB(255, 255, 255));
    for (int icon : {151, 150}) m_images.Add(LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(icon)));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    vuarc::SetArchiveDialog(m_hWnd);
    CheckDlgButton(IniInt("DeviceType", 0) == 0 ? 93 : 94, BST_CHECKED);
    const int options = IniInt("ExportOption", 103);
    vuarc::ControlsFromOptions(m_hWnd, kOptionControls, std::size(kOptionControls), options);
    // One of the two kinds is always chosen.
    if (!(options & (kExportController | kExportPictures))) CheckDlgButton(1004, BST_CHECKED);
    EnableOptions();
    m_saveIn = vuarc::Setting("Install", "EXPDir");
    SetDlgItemText(67, m_saveIn.c_str());
    FillTree();
    return TRUE;
}

int CExportObjectsDlg::ReadOptions() const {
    return vuarc::OptionsFromControls(m_hWnd, kOptionControls, std::size(kOptionControls));
}

void CExportObjectsDlg::WriteOptions() const {
    WritePrivateProfileString("Vuvud", "ExportOption", std::to_string(ReadOptions()).c_str(), TeskIniFile());
}

void CExportObjectsDlg::EnableOptions() {
    const bool controller = IsDlgButtonChecked(1003) == BST_CHECKED;
    for (int id : {1008, 1009}) GetDlgItem(id)->EnableWindow(controller);
    for (int id : {1006, 1007}) GetDlgItem(id)->EnableWindow(!controller);
}

HTREEITEM CExportObjectsDlg::AddItem(const Item& item, const char* text, HTREEITEM parent, int image) {
    if (m_items.size() >= 65535) return nullptr;
    m_items.push_back(item);
    HTREEITEM h = m_tree.InsertItem(text, image, image, parent ? parent : TVI_ROOT, TVI_SORT);
    m_tree.SetItemData(h, m_items.size() - 1);
    return h;
}

void CExportObjectsDlg::FillTree() {
    m_tree.SetRedraw(FALSE);
    m_tree.DeleteAllItems();
    m_items.clear();
    const uint8_t family = IniInt("DeviceType", 0) == 0 ? kFamilyFieldbus : kFamilySystemManager;
    const int options = ReadOptions();
    if (options & kExportController) {
        const bool standard = options & kExportStandard, application = options & kExportApplication;
        std::vector<ZrcType> types;
        if (standard || application) ReadZrcTypes(family, types);
        HTREEITEM root = nullptr;
        std::string rootType;
        int n = 0;
        for (const ZrcType& t : types) {
            if (++n % 100 == 0) PumpMessages();
            std::vector<ZRCOBJ> views;
            ReadObjectViews(t.id.c_str(), t.appl.c_str(), views);
            const bool isStandard = views.empty() || views.front().u.szApplBkGnd[0] == 0;
            if (!(isStandard ? standard : application)) continue;
            if (!root || t.id != rootType) {
                root = AddItem({0, t.id, ""}, t.id.c_str(), nullptr);
                rootType = t.id;
            }
            // Applications with a picture of their own show image 1.
            bool picture = false;
            for (const ZRCOBJ& v : views)
                picture = picture || (v.byViewIdx == 1 && v.byViewType == 3 && v.u.szApplBkGnd[0]);
            AddItem({0, t.id, t.appl}, t.appl.c_str(), root, application && picture ? 1 : 0);
        }
    } else {
        std::vector<MIMICOBJ> heads;
        ListPictures(heads);
        for (const MIMICOBJ& h : heads) {
            PumpMessages();
            if (h.byReserved1 != family) continue;
            AddItem({h.wVuvudObjectId, "", ""}, h.mobd.szVuvudName, nullptr);
        }
    }
    m_tree.SetRedraw(TRUE);
}

BOOL CExportObjectsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    switch (id) {
    case 1003:
    case 1004:
        CheckDlgButton(1003, id == 1003 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(1004, id == 1004 ? BST_CHECKED : BST_UNCHECKED);
        for (int r : {1003, 1004}) GetDlgItem(r)->EnableWindow(FALSE);
        EnableOptions();
        FillTree();
        WriteOptions();
        for (int r : {1003, 1004}) GetDlgItem(r)->EnableWindow(TRUE);
        return TRUE;
    case 1008:
    case 1009:
        for (int r : {1008, 1009}) GetDlgItem(r)->EnableWindow(FALSE);
        FillTree();
        for (int r : {1008, 1009}) GetDlgItem(r)->EnableWindow(TRUE);
        return TRUE;
    case 93:
    case 94:
        CheckDlgButton(93, id == 93 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(94, id == 94 ? BST_CHECKED : BST_UNCHECKED);
        WritePrivateProfileString("Vuvud", "DeviceType", id == 93 ? "0" : "1", TeskIniFile());
        FillTree();
        return TRUE;
    case 3:
        Browse();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CExportObjectsDlg::Browse() {
    char file[257] = {};
    std::string filter = VuvudText(314) + " (*.arq)|*.arq||";
    std::replace(filter.begin(), filter.end(), '|', '\0');
    const std::string title = VuvudText(313);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = 256;
    ofn.lpstrInitialDir = m_saveIn.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;  // the platform has no network button;
    if (!GetSaveFileName(&ofn)) return;
    const std::string path = file;
    const size_t cut = path.find_last_of("\\/");
    m_saveIn = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() >= 4 && zrm::equal_nocase(name.substr(name.size() - 4), ".arq")) name.resize(name.size() - 4);
    SetDlgItemText(67, m_saveIn.c_str());
    SetDlgItemText(1002, name.c_str());
}

bool CExportObjectsDlg::Save() {
    char buf[256] = {};
    GetDlgItemText(1002, buf, sizeof buf);
    const std::string name = buf;
    if (name.empty() || !CrushMemberNameIsFlat(name.c_str())) {
        ShowTextMessage(name.empty() ? 310 : 316, MB_OK | MB_ICONWARNING);
        GetDlgItem(1002)->SetFocus();
        return false;
    }
    const int options = ReadOptions();
    if (!(options & (kExportController | kExportPictures))) return false;
    for (int id : {1, 2}) GetDlgItem(id)->EnableWindow(FALSE);
    m_export = std::make_unique<CArchiveExporter>(name, options);
    m_export->Begin();
    m_prepared = true;
    std::vector<const Item*> chosen;
    for (HTREEITEM h = m_tree.GetFirstSelectedItem(); h; h = m_tree.GetNextSelectedItem(h))
        chosen.push_back(&m_items.at(m_tree.GetItemData(h)));
    if (options & kExportController) {
        int total = 0;
        for (const Item* it : chosen) total += CArchiveExporter::ApplicationCount(it->type);
        vuarc::ProgressRange(total);
        for (const Item* it : chosen) m_export->StageApplication(it->type, it->appl);
    } else {
        for (const Item* it : chosen) m_export->StagePicture(it->picture);
    }
    vuarc::ShowStatus(307);
    PumpMessages();
    SetTimer(kPackTimer, 1000, nullptr);
    m_export->WriteDumps();
    return true;
}

void CExportObjectsDlg::OnTimer(UINT_PTR id) {
    if (id != kPackTimer || !m_export) return;
    KillTimer(kPackTimer);
    vuarc::ProgressRange(0);
    char buf[512] = {};
    GetDlgItemText(67, buf, sizeof buf);
    m_export->Pack(buf);
    m_export->End();
    m_export.reset();
    vuarc::ShowStatus(0);
    vuarc::ShowItem("");
    vuarc::ProgressRange(0);
    for (int c : {1, 2}) GetDlgItem(c)->EnableWindow(TRUE);
    GetDlgItem(2)->SetFocus();
}

void CExportObjectsDlg::OnCancel() {
    if (m_export) return;  // packing still to come
    WriteOptions();
    m_items.clear();
    m_tree.SetImageList(nullptr, TVSIL_NORMAL);
    m_images.DeleteImageList();
    if (m_prepared) vuarc::WorkFolder().CleanUp(false);
    vuarc::SetArchiveDialog(nullptr);
    CDialog::OnCancel();
}
