/*
 * Shows the stored pictures as a sortable list or as a tree grouped by network, and lets the user
 * open, create and delete them. Both views build on one store of picture heads keyed by id, and
 * the dialog reaches the active one through Current(), so each view has to be filled after it
 * becomes active. Database rows flow through AddPicture into the store and the control; opening
 * goes the other way, as a message with the id posted to the frame. The editor can also mark one
 * start picture, which is kept both as a flag in its head and as an ini setting.
 */
#include "Overview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Helpers.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "PictureHelpers.h"
#include "PictureRecords.h"
#include "SqlText.h"
#include "Toolbox.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {

const char kMimic[] = "MIMICOBJ";
const char kAllUnits[] = "255:255";

std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// The array reference supplies the size, so longer text is cut to N - 1 characters and the last
// byte stays NUL. A null text empties the field.
template <size_t N>
void PutField(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    if (text) std::strncpy(field, text, N - 1);
}

int IniInt(const char* section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, TeskIniFile()));
}

void IniWrite(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileString(section, key, value.c_str(), TeskIniFile());
}

// The four state images: unchecked box, checked box, network, network
// holding the start picture (index 0 stays empty).
HIMAGELIST MakeStateImages() {
    // Five images of 16 pixels, cut from one strip 80 pixels wide. Index 0 is left blank because a
    // state index of 0 means "no state image" to the tree control. The caller owns the list, and
    // the tree destroys it in its destructor.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, 80, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all{0, 0, 80, 16};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    for (int i = 1; i <= 2; ++i) {
        // Image i starts at x = i * 16, so the second box runs from 34 to 46 and the tick drawn
        // below, from 36 to 44, falls inside it.
        RECT box{i * 16 + 2, 2, i * 16 + 14, 14};
        FrameRect(dc, &box, black);
    }
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 36, 8, nullptr);
    LineTo(dc, 39, 11);
    LineTo(dc, 44, 4);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    for (int i = 3; i <= 4; ++i) {
        HBRUSH fill = CreateSolidBrush(i == 3 ? RGB(0, 0, 160) : RGB(200, 0, 0));
        RECT net{i * 16 + 3, 3, i * 16 + 13, 13};
        FillRect(dc, &net, fill);
        DeleteObject(fill);
    }
    DeleteObject(black);
    DeleteObject(white);
    // The strip has to leave the device context first, as a bitmap that is still selected cannot
    // be added to an image list.
    SelectObject(dc, old);
    DeleteDC(dc);
    // White becomes the transparent colour, so only frames, tick and filled squares are drawn.
    ImageList_AddMasked(list, strip, RGB(255, 255, 255));
    DeleteObject(strip);
    return list;
}

}  // namespace

// ---- the entries ----

uint16_t CVuvudObjOverviewStore::FindByName(const char* name) {
    for (auto& [id, e] : m_heads)
        if (std::strncmp(e->szVuvudName, name, sizeof e->szVuvudName) == 0) return id;
    return 0;
}

// Appends to the caller's vector without clearing it.
void CVuvudObjOverviewStore::GetPictureIds(std::vector<uint16_t>& ids) {
    for (auto& [id, e] : m_heads) ids.push_back(id);
}

// Callers pass null for the values they don't want; when the id is unknown the outputs stay
// untouched.
bool CVuvudObjOverviewStore::GetPictureInfo(uint16_t id, std::string* name, std::string* title, std::string* pictFile,
                                            uint16_t* version) {
    PictureHead* e = Entry(id);
    if (!e) return false;
    if (name) *name = Text(e->szVuvudName, sizeof e->szVuvudName);
    if (title) *title = Text(e->szVuvudTitle, sizeof e->szVuvudTitle);
    if (pictFile) *pictFile = Text(e->szPictFileName, sizeof e->szPictFileName);
    if (version) *version = e->wObjVerNo;
    return true;
}

// Finds the lowest free id from 1 to 1999: with 1, 2 and 4 taken the result is 3. Ids from 2000 up
// are ignored, and 0 means that the range is full.
uint16_t CVuvudObjOverviewStore::NewPictureId() {
    bool used[2000] = {};
    for (auto& [id, e] : m_heads)
        if (id < 2000) used[id] = true;
    for (uint16_t id = 1; id < 2000; ++id)
        if (!used[id]) return id;
    return 0;
}

uint16_t CVuvudObjOverviewStore::GetStartPicture() {
    for (auto& [id, e] : m_heads)
        if (e->byStartPicture == 1) return id;
    return 0;
}

// The pointer is borrowed from the store and dies when the entry is erased, so code that removes
// and adds a picture has to copy the head first.
PictureHead* CVuvudObjOverviewStore::Entry(uint16_t id) {
    auto it = m_heads.find(id);
    return it == m_heads.end() ? nullptr : it->second.get();
}

// An existing id is not overwritten but answered with null. The block passed in begins at the name
// field; the id is not part of it and is set separately.
PictureHead* CVuvudObjOverviewStore::NewEntry(uint16_t id, const void* head81) {
    if (m_heads.count(id)) return nullptr;
    auto e = std::make_unique<PictureHead>();
    std::memset(e.get(), 0, sizeof(PictureHead));
    e->wVuvudObjectId = id;
    if (head81) std::memcpy(e->szVuvudName, head81, kPictureHeadBlock);
    // The copied block may fill its fields completely, so terminators are forced after 16, 30 and
    // 30 characters.
    e->szVuvudName[16] = e->szVuvudTitle[30] = e->szPictFileName[30] = 0;
    PictureHead* p = e.get();
    m_heads[id] = std::move(e);
    return p;
}

// Null leaves a field as it is, whereas an empty string clears it.
void CVuvudObjOverviewStore::CopyTexts(PictureHead& e, const char* name, const char* title, const char* pictFile) {
    if (name) PutField(e.szVuvudName, name);
    if (title) PutField(e.szVuvudTitle, title);
    if (pictFile) PutField(e.szPictFileName, pictFile);
}

uint16_t CVuvudObjOverviewStore::ReadStartSetting() {
    return static_cast<uint16_t>(IniInt("Vuvud", "StartPicture", 0));
}

void CVuvudObjOverviewStore::WriteStartSetting(uint16_t id) { IniWrite("Vuvud", "StartPicture", Formatted("%hu", id)); }

// ---- the list ----

namespace {
// Gets only the two item values, which are picture ids, and looks the texts up in the store. Case
// is ignored, and negating the result gives the descending order.
int CALLBACK CompareListItems(LPARAM a, LPARAM b, LPARAM self) {
    auto* list = reinterpret_cast<CVuvudObjOverviewList*>(self);
    std::string na, ta, nb, tb;
    list->GetPictureInfo(static_cast<uint16_t>(a), &na, &ta, nullptr, nullptr);
    list->GetPictureInfo(static_cast<uint16_t>(b), &nb, &tb, nullptr, nullptr);
    const int c = list->m_nSortColumn == 0 ? strcasecmp(na.c_str(), nb.c_str()) : strcasecmp(ta.c_str(), tb.c_str());
    return list->m_bAscending ? c : -c;
}
}  // namespace

// The check boxes are chosen here from m_bStartMarks, so EnableStartMarks has to be called before.
bool CVuvudObjOverviewList::Attach(CWnd* dialog, UINT id) {
    if (!m_ctrl.SubclassDlgItem(id, dialog)) return false;
    m_hWnd = m_ctrl.m_hWnd;
    DWORD ex = LVS_EX_FULLROWSELECT;
    if (m_bStartMarks) ex |= LVS_EX_CHECKBOXES;
    ListView_SetExtendedListViewStyle(m_hWnd, ex);
    const int texts[2] = {50, 51}, widths[2] = {140, 225};
    for (int c = 0; c < 2; ++c) {
        std::string t = VuvudText(texts[c]);
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = LVCFMT_LEFT;
        col.cx = widths[c];
        col.pszText = t.data();
        ListView_InsertColumn(m_hWnd, c, &col);
    }
    return true;
}

void CVuvudObjOverviewList::RemoveAll() {
    if (m_hWnd) ListView_DeleteAllItems(m_hWnd);
    m_heads.clear();
}

// Sorting moves the rows, so an index is never stored but found again through the id in the item's
// lParam.
int CVuvudObjOverviewList::IndexOf(uint16_t id) const {
    LVFINDINFO f{};
    f.flags = LVFI_PARAM;
    f.lParam = id;
    return ListView_FindItem(m_hWnd, -1, &f);
}

// Returns 0 when added, -2 when the id is already there and -1 on failure. The filling loops stop
// only at -1, so an id offered twice is simply skipped.
int CVuvudObjOverviewList::AddPicture(uint16_t id, const void* head81) {
    if (ContainsPicture(id)) return -2;
    // The entry must exist before the item, because the control asks for its text through a
    // callback that reads the store. If the insertion fails, the entry is taken out again.
    if (!NewEntry(id, head81)) return -1;
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(m_hWnd);
    item.pszText = LPSTR_TEXTCALLBACK;
    item.lParam = id;
    if (ListView_InsertItem(m_hWnd, &item) < 0) {
        m_heads.erase(id);
        return -1;
    }
    Sort();
    return 0;
}

bool CVuvudObjOverviewList::UpdatePicture(uint16_t id, const char* name, const char* title, const char* pictFile, bool) {
    PictureHead* e = Entry(id);
    if (!e) return false;
    CopyTexts(*e, name, title, pictFile);
    // Only a change in the sort column can move the row; a new title in a list sorted by name
    // needs just a redraw.
    if ((m_nSortColumn == 0 && name) || (m_nSortColumn == 1 && title)) Sort();
    else {
        const int i = IndexOf(id);
        if (i >= 0) ListView_RedrawItems(m_hWnd, i, i);
    }
    return true;
}

bool CVuvudObjOverviewList::RemovePicture(uint16_t id) {
    if (!ContainsPicture(id)) return false;
    const int i = IndexOf(id);
    if (i >= 0) ListView_DeleteItem(m_hWnd, i);
    m_heads.erase(id);
    return true;
}

uint16_t CVuvudObjOverviewList::GetSelectedPicture() {
    if (!m_hWnd) return 0;
    const int i = ListView_GetNextItem(m_hWnd, -1, LVNI_SELECTED);
    if (i < 0) return 0;
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    ListView_GetItem(m_hWnd, &item);
    return static_cast<uint16_t>(item.lParam);
}

// Changing a box raises LVN_ITEMCHANGED at once. The flag tells Notify that this is not the user,
// so the start setting is not written again.
void CVuvudObjOverviewList::SetCheck(int index, bool on) {
    m_bSettingCheck = true;
    ListView_SetCheckState(m_hWnd, index, on);
    m_bSettingCheck = false;
}

// The setting may name a picture that is not in the view, for example when only one network is
// shown; then nothing is marked.
void CVuvudObjOverviewList::LoadStartPicture() {
    PictureHead* e = Entry(ReadStartSetting());
    if (!e) return;
    e->byStartPicture = 1;
    const int i = IndexOf(e->wVuvudObjectId);
    if (i >= 0 && m_bStartMarks) SetCheck(i, true);
}

void CVuvudObjOverviewList::Sort() { ListView_SortItems(m_hWnd, CompareListItems, reinterpret_cast<LPARAM>(this)); }

bool CVuvudObjOverviewList::Notify(NMHDR* hdr, LRESULT* result) {
    switch (hdr->code) {
    case LVN_GETDISPINFO: {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
        if (!(di->item.mask & LVIF_TEXT)) return true;
        PictureHead* e = Entry(static_cast<uint16_t>(di->item.lParam));
        // If the id delivered with the request finds no entry, the item itself is asked for its
        // lParam.
        if (!e) {
            LVITEM item{};
            item.mask = LVIF_PARAM;
            item.iItem = di->item.iItem;
            ListView_GetItem(m_hWnd, &item);
            e = Entry(static_cast<uint16_t>(item.lParam));
        }
        const std::string t = !e ? "" : di->item.iSubItem == 0 ? Text(e->szVuvudName, 17) : Text(e->szVuvudTitle, 31);
        std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", t.c_str());
        *result = 0;
        return true;
    }
    case LVN_COLUMNCLICK: {
        auto* lv = reinterpret_cast<NMLISTVIEW*>(hdr);
        // A second click on the same column turns the order round, while another column starts
        // ascending.
        if (lv->iSubItem == m_nSortColumn) m_bAscending = !m_bAscending;
        else m_nSortColumn = lv->iSubItem, m_bAscending = true;
        Sort();
        return true;
    }
    case LVN_ITEMCHANGED: {
        auto* lv = reinterpret_cast<NMLISTVIEW*>(hdr);
        if (m_bSettingCheck || !m_bStartMarks || !(lv->uChanged & LVIF_STATE)) return false;
        if (((lv->uNewState ^ lv->uOldState) & LVIS_STATEIMAGEMASK) == 0) return false;
        if ((lv->uOldState & LVIS_STATEIMAGEMASK) == 0) return false;  // the box being set up
        const uint16_t id = static_cast<uint16_t>(lv->lParam);
        // The state image index sits in bits 12 to 15: 1 is the empty box and 2 the ticked one, so
        // 0x2000 >> 12 gives 2.
        const bool checked = ((lv->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
        if (checked) {
            // There is at most one start picture, so the former one loses its flag and its tick
            // before the new one is recorded.
            const uint16_t old = GetStartPicture();
            if (old && old != id) {
                Entry(old)->byStartPicture = 0;
                const int i = IndexOf(old);
                if (i >= 0) SetCheck(i, false);
            }
            if (PictureHead* e = Entry(id)) e->byStartPicture = 1;
            WriteStartSetting(id);
        } else {
            if (PictureHead* e = Entry(id)) e->byStartPicture = 0;
            // 0 is the setting for "no start picture".
            WriteStartSetting(0);
        }
        return true;
    }
    default: return false;
    }
}

// ---- the tree ----

CVuvudObjOverviewTree::~CVuvudObjOverviewTree() {
    // A tree control does not free its state image list, so the owner has to.
    if (m_hStateImages) ImageList_Destroy(m_hStateImages);
}

bool CVuvudObjOverviewTree::Attach(CWnd* dialog, UINT id) {
    if (!m_ctrl.SubclassDlgItem(id, dialog)) return false;
    m_hWnd = m_ctrl.m_hWnd;
    // 0 shows the network that holds the start picture by its icon; another value shows it in bold
    // type.
    m_nHighlightMode = IniInt("Vuvud", "HighlightMode", 0);
    m_hStateImages = MakeStateImages();
    TreeView_SetImageList(m_hWnd, m_hStateImages, TVSIL_STATE);
    return true;
}

void CVuvudObjOverviewTree::RemoveAll() {
    if (m_hWnd) TreeView_DeleteAllItems(m_hWnd);
    m_heads.clear();
}

std::string CVuvudObjOverviewTree::ItemText(HTREEITEM item) {
    char buf[128] = {};
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buf;
    tv.cchTextMax = sizeof buf;
    TreeView_GetItem(m_hWnd, &tv);
    return buf;
}

int CVuvudObjOverviewTree::StateImage(HTREEITEM item) {
    return static_cast<int>((TreeView_GetItemState(m_hWnd, item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

void CVuvudObjOverviewTree::SetStateImage(HTREEITEM item, int image) {
    TVITEM tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.state = INDEXTOSTATEIMAGEMASK(image);
    TreeView_SetItem(m_hWnd, &tv);
}

// One picture can hang under several networks, so the result is a list. It is complete before it
// is returned, which lets RemovePicture delete nodes while going through it.
std::vector<HTREEITEM> CVuvudObjOverviewTree::ChildrenOf(uint16_t id) {
    std::vector<HTREEITEM> out;
    for (HTREEITEM n = TreeView_GetRoot(m_hWnd); n; n = TreeView_GetNextSibling(m_hWnd, n))
        for (HTREEITEM c = TreeView_GetChild(m_hWnd, n); c; c = TreeView_GetNextSibling(m_hWnd, c)) {
            TVITEM tv{};
            tv.mask = TVIF_PARAM;
            tv.hItem = c;
            TreeView_GetItem(m_hWnd, &tv);
            if (static_cast<uint16_t>(tv.lParam) == id) out.push_back(c);
        }
    return out;
}

HTREEITEM CVuvudObjOverviewTree::FindOrCreateNetwork(const std::string& digits, uint16_t id) {
    std::string name;
    short status = 0;
    if (digits == "???") name = VuvudText(71);
    else if (digits == "***") name = VuvudText(103);
    else {
        // The head unit of the network, found through the picture's first object.
        MIMICOBJ first{};
        NETCNF head{};
        status = FirstObjectRow(id, first);
        if (status == 0 && first.byReserved1 != 0) {
            NETCNF unit{};
            status = UnitRow(Formatted("where szZRCId = '%s' and DomainAdr=%d and SubnetAdr=%d and szSysAdr='%s'",
                                      TableText(Text(first.moad.apk.szZRCId, 14)).c_str(), first.byReserved2,
                                      first.byReserved3, zrsql::EscapeText(Text(first.moad.apk.szSysAdr, 8)).c_str()),
                               unit);
            if (status == 0)
                status = UnitRow(Formatted("where uVirAddr = %lu AND (szSysAdr like '%s:000' AND iUSTYPE=%d) OR "
                                          "(szSysAdr like '%s:125' AND iUSTYPE=%d)",
                                          static_cast<unsigned long>(unit.uVirAddr), zrsql::EscapeText(digits).c_str(), 37,
                                          zrsql::EscapeText(digits).c_str(), 33),
                                   head);
        } else if (status == 0) {
            status = UnitRow(Formatted("where szSysAdr like '%s:125' AND iUSType = %d", zrsql::EscapeText(digits).c_str(), 33), head);
        }
        if (status == 0) name = Text(head.szIdCode, sizeof head.szIdCode);
        else if (status == 4 || status == 9) name = VuvudText(71);
        else {
            SHOW_DB_ERROR("NETCNF", status);
            return nullptr;
        }
    }
    for (HTREEITEM n = TreeView_GetRoot(m_hWnd); n; n = TreeView_GetNextSibling(m_hWnd, n)) {
        const std::string t = ItemText(n);
        // Node texts are three digits, three blanks and the name, so in "012   Plant" the name
        // starts at position 6.
        if (t.compare(0, 3, digits) == 0 && t.size() >= 6 && t.substr(6) == name) return n;
    }
    const std::string text = Formatted("%3.3s   %s", digits.c_str(), name.c_str());
    TVINSERTSTRUCT ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_SORT;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    ins.item.pszText = const_cast<char*>(text.c_str());
    ins.item.lParam = 0;
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    ins.item.state = INDEXTOSTATEIMAGEMASK(m_nHighlightMode == 0 ? 3 : 0);
    return TreeView_InsertItem(m_hWnd, &ins);
}

// Accepts a null network, so the result of FindOrCreateNetwork can be passed in directly and its
// failure becomes false here.
bool CVuvudObjOverviewTree::PutUnder(HTREEITEM network, uint16_t id) {
    PictureHead* e = Entry(id);
    if (!network || !e) return false;
    const std::string text = Formatted("%s - %s", Text(e->szVuvudName, 17).c_str(), Text(e->szVuvudTitle, 31).c_str());
    TVINSERTSTRUCT ins{};
    ins.hParent = network;
    ins.hInsertAfter = TVI_SORT;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    ins.item.pszText = const_cast<char*>(text.c_str());
    ins.item.lParam = id;
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    ins.item.state = INDEXTOSTATEIMAGEMASK(m_bStartMarks ? 1 : 0);
    return TreeView_InsertItem(m_hWnd, &ins) != nullptr;
}

// Files the picture under each network its objects belong to. Objects at 012:001 and 013:004 give
// two nodes; text objects at 255:255 count only when there is nothing else, and then the picture
// goes under "***".
int CVuvudObjOverviewTree::AddPicture(uint16_t id, const void* head81) {
    if (ContainsPicture(id)) return -2;
    if (!NewEntry(id, head81)) return -1;
    std::vector<MIMICOBJ> rows;
    if (ReadObjectRows(id, rows) != 0) {  // shown by the reader
        RemovePicture(id);
        return -1;
    }
    bool ok = true, textObjects = false, unitObjects = false;
    std::string previous;
    if (rows.empty()) ok = PutUnder(FindOrCreateNetwork("???", id), id);
    for (const MIMICOBJ& row : rows) {
        const std::string adr = Text(row.moad.apk.szSysAdr, 8);
        if (adr == kAllUnits) {
            textObjects = true;
            continue;
        }
        unitObjects = true;
        const std::string digits = adr.substr(0, 3);
        // Compares with the preceding unit row only, so the rows of one network have to follow
        // each other for the picture to appear once under it.
        if (digits == previous) continue;
        previous = digits;
        if (!(ok = PutUnder(FindOrCreateNetwork(digits, id), id))) break;
    }
    if (ok && textObjects && !unitObjects) ok = PutUnder(FindOrCreateNetwork("***", id), id);
    if (!ok) {
        // Also removes nodes already placed under earlier networks, so a failed picture leaves no
        // part behind.
        RemovePicture(id);
        return -1;
    }
    return 0;
}

bool CVuvudObjOverviewTree::RemovePicture(uint16_t id) {
    if (!ContainsPicture(id)) return false;
    for (HTREEITEM c : ChildrenOf(id)) {
        HTREEITEM network = TreeView_GetParent(m_hWnd, c);
        TreeView_DeleteItem(m_hWnd, c);
        // A network node without pictures goes too.
        if (network && !TreeView_GetChild(m_hWnd, network)) TreeView_DeleteItem(m_hWnd, network);
    }
    m_heads.erase(id);
    return true;
}

bool CVuvudObjOverviewTree::UpdatePicture(uint16_t id, const char* name, const char* title, const char* pictFile,
                                          bool rowsWritten) {
    PictureHead* e = Entry(id);
    if (!e) return false;
    CopyTexts(*e, name, title, pictFile);
    // Newly written rows may belong to other networks, so the picture is taken out and filed
    // again.
    if (rowsWritten) {
        const bool wasStart = e->byStartPicture == 1;
        // RemovePicture frees the entry that e points to, and AddPicture needs the head block
        // afterwards.
        PictureHead copy = *e;
        RemovePicture(id);
        if (AddPicture(id, copy.szVuvudName) != 0) return false;
        // The new nodes start with empty boxes, so the mark is drawn again from the stored
        // setting.
        if (wasStart) LoadStartPicture();
        return true;
    }
    if (name || title) {
        const std::string text = Formatted("%s - %s", Text(e->szVuvudName, 17).c_str(), Text(e->szVuvudTitle, 31).c_str());
        for (HTREEITEM c : ChildrenOf(id)) {
            TVITEM tv{};
            tv.mask = TVIF_TEXT;
            tv.hItem = c;
            tv.pszText = const_cast<char*>(text.c_str());
            TreeView_SetItem(m_hWnd, &tv);
            // TVI_SORT places a node only when it is inserted; after a renaming the siblings have
            // to be sorted again.
            TreeView_SortChildren(m_hWnd, TreeView_GetParent(m_hWnd, c), 0);
        }
    }
    return true;
}

uint16_t CVuvudObjOverviewTree::GetSelectedPicture() {
    if (!m_hWnd) return 0;
    HTREEITEM sel = TreeView_GetSelection(m_hWnd);
    // Network nodes have no parent and stand for no picture, so selecting one counts as no
    // selection.
    if (!sel || !TreeView_GetParent(m_hWnd, sel)) return 0;
    TVITEM tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = sel;
    TreeView_GetItem(m_hWnd, &tv);
    return static_cast<uint16_t>(tv.lParam);
}

// Ticks all nodes of the picture and then goes through all networks, so the one that held the
// previous start picture loses its highlight too. With id 0 no network holds it and all are reset.
// Ticks of the previous picture are not removed here; Toggle does that first.
void CVuvudObjOverviewTree::MarkStart(uint16_t id) {
    if (!m_bStartMarks) return;
    for (HTREEITEM c : ChildrenOf(id)) SetStateImage(c, 2);
    for (HTREEITEM n = TreeView_GetRoot(m_hWnd); n; n = TreeView_GetNextSibling(m_hWnd, n)) {
        bool holds = false;
        for (HTREEITEM c = TreeView_GetChild(m_hWnd, n); c && !holds; c = TreeView_GetNextSibling(m_hWnd, c)) {
            TVITEM tv{};
            tv.mask = TVIF_PARAM;
            tv.hItem = c;
            TreeView_GetItem(m_hWnd, &tv);
            holds = id != 0 && static_cast<uint16_t>(tv.lParam) == id;
        }
        if (m_nHighlightMode != 0) {
            TVITEM tv{};
            tv.mask = TVIF_STATE;
            tv.hItem = n;
            tv.stateMask = TVIS_BOLD;
            tv.state = holds ? TVIS_BOLD : 0;
            TreeView_SetItem(m_hWnd, &tv);
        } else {
            SetStateImage(n, holds ? 4 : 3);
        }
    }
}

void CVuvudObjOverviewTree::LoadStartPicture() {
    PictureHead* e = Entry(ReadStartSetting());
    if (!e) return;
    e->byStartPicture = 1;
    MarkStart(e->wVuvudObjectId);
}

// Works on the picture and not just on the clicked node, as the same picture may stand under
// several networks. If 3 is the start and the box of 5 is clicked, 3 loses its ticks, 5 gets them
// and 5 is stored. Clicking the ticked 3 stores 0.
void CVuvudObjOverviewTree::Toggle(HTREEITEM child) {
    if (!child || !TreeView_GetParent(m_hWnd, child)) return;  // network nodes never toggle
    TVITEM tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = child;
    TreeView_GetItem(m_hWnd, &tv);
    const uint16_t id = static_cast<uint16_t>(tv.lParam);
    const uint16_t old = GetStartPicture();
    if (PictureHead* e = Entry(old)) e->byStartPicture = 0;
    uint16_t now = 0;
    // Has to be read before the loop below, which resets the boxes of the old start picture and so
    // perhaps this very node.
    if (StateImage(child) == 1) {
        now = id;
        if (PictureHead* e = Entry(id)) e->byStartPicture = 1;
    }
    for (HTREEITEM c : ChildrenOf(old)) {
        // The state is left at 0 while the mask names the bold bit, which switches bold off.
        TVITEM b{};
        b.mask = TVIF_STATE;
        b.hItem = c;
        b.stateMask = TVIS_BOLD;
        TreeView_SetItem(m_hWnd, &b);
        SetStateImage(c, 1);
    }
    MarkStart(now);
    WriteStartSetting(now);
}

bool CVuvudObjOverviewTree::Notify(NMHDR* hdr, LRESULT*) {
    if (!m_bStartMarks) return false;
    if (hdr->code == NM_CLICK) {
        // NM_CLICK carries no position, so it is taken from the message. The casts to short keep
        // coordinates negative on a monitor to the left of or above the main one.
        const DWORD pos = GetMessagePos();
        TVHITTESTINFO hit{};
        hit.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        ::ScreenToClient(m_hWnd, &hit.pt);
        if (TreeView_HitTest(m_hWnd, &hit) && (hit.flags & TVHT_ONITEMSTATEICON)) Toggle(hit.hItem);
        return false;
    }
    if (hdr->code == TVN_KEYDOWN && reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_SPACE) {
        Toggle(TreeView_GetSelection(m_hWnd));
        return true;
    }
    return false;
}

// ---- the dialog ----

CVuvudObjOverviewDlg::CVuvudObjOverviewDlg(int startMode, CWnd* frame, CWnd* collector)
    : CDialog(IDD, frame), m_nStartMode(startMode), m_pFrame(frame), m_pCollector(collector) {}

BOOL CVuvudObjOverviewDlg::CreateOverview() { return CDialog::Create(IDD, m_pFrame); }

// The last call a window object gets, so an instance made with new can free itself here; nothing
// may touch the object afterwards.
void CVuvudObjOverviewDlg::PostNcDestroy() {
    if (m_bAutoDelete) delete this;
}

BOOL CVuvudObjOverviewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bList = IniInt("Vuvud", "ListView", 0) != 0;
    const bool editor = m_nStartMode == 1;
    // The marks must be set before Attach, which in the list decides on the check boxes.
    m_list.EnableStartMarks(editor);
    m_tree.EnableStartMarks(editor);
    m_list.Attach(this, 48);
    m_tree.Attach(this, 89);
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // The tree takes over the rectangle of the list, so switching between them only means hiding
    // one and showing the other.
    CRect r;
    ::GetWindowRect(m_list.m_hWnd, &r);
    ScreenToClient(&r);
    ::MoveWindow(m_tree.m_hWnd, r.left, r.top, r.Width(), r.Height(), TRUE);
    m_list.Show(SW_HIDE);
    m_tree.Show(SW_HIDE);
    CheckDlgButton(90, m_bList ? BST_CHECKED : BST_UNCHECKED);
    Current()->Show(SW_SHOW);
    if (editor) {
        ::ShowWindow(::GetDlgItem(m_hWnd, 25), SW_HIDE);
        HWND list = ::GetDlgItem(m_hWnd, 86);
        const char* entries[] = {nullptr, "15", "30", "60", "120", "240", "480"};
        // The first entry is a text from the program's resources, the rest are minutes. The
        // position is what gets stored, so the clamp from 0 to 6 matches these seven entries and a
        // new one would have to change both.
        for (const char* e : entries) ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e ? e : VuvudText(49).c_str()));
        ::SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(ReadDisconnectMode(), 0, 6)), 0);
    } else {
        for (int id : {24, 1, 13, 30, 86, 87, 88}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    }
    if (!FillPictures()) m_pFrame->PostMessage(WM_CLOSE);
    CheckRadioButton(46, 47, IniInt("ZRCCtrl", "TxtMode", 0) != 0 ? 47 : 46);
    // Needs the filled view, because a start picture that has no entry cannot be marked.
    Current()->LoadStartPicture();
    UpdateButtons();
    ::SetCursor(old);
    // A viewer with a start picture goes straight to it and this dialog stays hidden. The device
    // type is written before the message is posted, so that it is in place when the picture is
    // loaded.
    const uint16_t start = Current()->GetStartPicture();
    if (!editor && start != 0) {
        const int family = PictureFamily(start);
        IniWrite("Vuvud", "DeviceType", family == '%' || family == '$' ? "1" : "0");
        m_pFrame->PostMessage(WM_VUVUD_SHOW_PICTURE, start);
    } else {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

bool CVuvudObjOverviewDlg::FillPictures() {
    char network[4] = {};
    GetPrivateProfileString("Connection", "Network", "", network, sizeof network, TeskIniFile());
    // Outside the editor a configured network limits the view to its pictures; the editor lists
    // all.
    if (m_nStartMode != 1 && network[0]) return FillByNetwork(network);
    Current()->SetRedraw(false);
    std::vector<MIMICOBJ> heads;
    const short st = ListPictures(heads);  // failures shown by the reader
    Current()->SetRedraw(true);
    if (st != 0) return false;
    for (MIMICOBJ& h : heads)
        if (Current()->AddPicture(h.wVuvudObjectId, &h.mobd) == -1) {
            ShowTextMessage(102, MB_OK | MB_ICONWARNING);
            return false;
        }
    return true;
}

// Works in two rounds: the first collects ids from the object rows, the second reads their heads.
// That way the head lookups do not come between the get-next calls of the first round.
bool CVuvudObjOverviewDlg::FillByNetwork(const std::string& network) {
    Current()->SetRedraw(false);
    unsigned char key[6] = {1};
    std::memcpy(key + 1, network.data(), std::min<size_t>(3, network.size()));
    const uint16_t one = 1;
    std::memcpy(key + 4, &one, 2);
    MIMICOBJ row{};
    std::vector<uint16_t> ids;
    // The object rows in the order of key 1 (row type, picture), each row's own address.
    short st = DbGet(kMimic, 1, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0);
    while (st == 0) {
        const std::string adr(row.moad.apk.szSysAdr, strnlen(row.moad.apk.szSysAdr, 3));
        // For network "012", rows whose address begins with "012" are taken, and also those with
        // "255", so pictures with text objects are kept whatever the network. An id may be
        // collected several times; AddPicture turns the repeats away.
        if (row.byRecType == 1 && (adr.compare(0, network.size(), network) == 0 || adr == "255"))
            ids.push_back(row.wVuvudObjectId);
        st = DbRelGet(kMimic, 1, &row, sizeof row, DbOpGetNext, 0, 0);
    }
    Current()->SetRedraw(true);
    if (st != 0 && st != 9 && st != 4) {
        SHOW_DB_ERROR(kMimic, st);
        return false;
    }
    for (uint16_t id : ids) {
        MIMICOBJ head{};
        unsigned char k0[48];
        ObjectKey(id, nullptr, k0);
        // Type 0 in the third key byte aims at the head row.
        k0[2] = 0;
        st = DbGet(kMimic, 0, k0, sizeof k0, &head, sizeof head, DbOpGetGreaterOrEqual, 0, 0);
        // A greater-or-equal read may land on the next picture when this one has no head, so the
        // id has to be compared.
        if (st == 0 && head.wVuvudObjectId == id) {
            if (Current()->AddPicture(id, &head.mobd) == -1) {
                ShowTextMessage(102, MB_OK | MB_ICONWARNING);
                return false;
            }
        } else if (st != 0 && st != 4 && st != 9) {
            SHOW_DB_ERROR(kMimic, st);
            return false;
        }
    }
    return true;
}

void CVuvudObjOverviewDlg::UpdateButtons() {
    const bool selected = Current()->GetSelectedPicture() != 0;
    for (int id : {1, 13, 25}) ::EnableWindow(::GetDlgItem(m_hWnd, id), selected);
    ::EnableWindow(::GetDlgItem(m_hWnd, 24), TRUE);
}

// The stored family byte decides the device type, and both the setting and the toolbox are
// switched before the frame is told to show the picture. If no matching head is found, type 0 is
// used.
void CVuvudObjOverviewDlg::OpenSelected() {
    const uint16_t id = Current()->GetSelectedPicture();
    if (!id) return;
    std::string name, title;
    Current()->GetPictureInfo(id, &name, &title, nullptr, nullptr);
    DbExRequest r{};
    r.iSqlMode = 1;
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail,
                  " WHERE wVuvudObjectId = %d AND mobd_szVuvudName = '%s' AND mobd_szVuvudTitle = '%s'", id,
                  TableText(name).c_str(), TableText(title).c_str());
    unsigned char key[48] = {};
    MIMICOBJ head{};
    const short st = DbGetEx(kMimic, 0, key, sizeof key, &head, sizeof head, DbOpGetGreaterOrEqual, 0, 0, &r);
    if (st != 0 && st != 4 && st != 9) SHOW_DB_ERROR(kMimic, st);
    const bool systemManager = st == 0 && (head.byReserved1 == '%' || head.byReserved1 == '$');
    IniWrite("Vuvud", "DeviceType", systemManager ? "1" : "0");
    if (m_pToolbox) m_pToolbox->SwitchFamily(systemManager ? 1 : 0, true);
    m_pFrame->PostMessage(WM_VUVUD_SHOW_PICTURE, id);
}

void CVuvudObjOverviewDlg::NewPicture() {
    const uint16_t id = Current()->NewPictureId();
    if (!id) {
        ShowTextMessage(93, MB_OK | MB_ICONWARNING);
        return;
    }
    m_pFrame->PostMessage(WM_VUVUD_SHOW_PICTURE, id);
}

// Deletes only a picture that no other picture links to; otherwise the linking ones are listed and
// nothing changes. The user is asked only after this test.
void CVuvudObjOverviewDlg::DeletePicture() {
    const uint16_t id = Current()->GetSelectedPicture();
    if (!id) return;
    std::string name, title;
    Current()->GetPictureInfo(id, &name, &title, nullptr, nullptr);
    // The pictures that link to it.
    std::vector<uint16_t> linking;
    DbExRequest r{};
    r.iSqlMode = 1;
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail,
                  " WHERE byRecType >= %d AND moad_byObjectRefType >= %d \t\t\t\t\t\t\t   AND wVuvudObjectId >= %d AND "
                  "moad_u_wVuvudObjectId  = %d ",
                  1, 0, 0, id);
    unsigned char key[6] = {};
    MIMICOBJ row{};
    short st = DbGetEx(kMimic, 2, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0, &r);
    while (st == 0 && row.moad.u.wVuvudObjectId == id) {
        // A link from the picture to itself does not count, and a picture with several links is
        // listed once.
        if (row.moad.byObjectRefType == 0 && row.wVuvudObjectId != id &&
            std::find(linking.begin(), linking.end(), row.wVuvudObjectId) == linking.end())
            linking.push_back(row.wVuvudObjectId);
        st = DbGet(kMimic, 2, key, sizeof key, &row, sizeof row, DbOpGetGreater, 0, 0);
    }
    if (st != 0 && st != 4 && st != 9) {
        SHOW_DB_ERROR(kMimic, st);
        return;
    }
    if (!linking.empty()) {
        CVuvudObjReferencedDlg dlg(name, linking, this);
        dlg.DoModal();
        return;
    }
    const std::string question = Formatted("%s\n\n%s\n%s", VuvudText(56).c_str(), name.c_str(), title.c_str());
    if (MessageBox(question.c_str(), VuvudText(55).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    std::vector<MIMICOBJ> rows;
    int count = 1 + (ReadObjectRows(id, rows) == 0 ? static_cast<int>(rows.size()) : 0);
    auto* progress = new CProgressDlg(this);
    progress->m_bAutoDelete = true;
    if (!progress->Create()) {
        delete progress;
        ShowTextMessage(102, MB_OK | MB_ICONWARNING);
        ::SetCursor(old);
        return;
    }
    progress->SetWindowText(VuvudText(57).c_str());
    progress->SetDlgItemText(4, name.c_str());
    ::SendDlgItemMessage(progress->m_hWnd, 3, PBM_SETRANGE32, 0, count);
    ::SendDlgItemMessage(progress->m_hWnd, 3, PBM_SETSTEP, 1, 0);
    EnableWindow(FALSE);
    DbExRequest del{};
    del.iSqlMode = 1;
    std::snprintf(del.szSqlTail, sizeof del.szSqlTail, " where wVuvudObjectId = %d", id);
    st = DbDeleteEx(kMimic, 0, 0, &del);
    ::SendDlgItemMessage(progress->m_hWnd, 3, PBM_STEPIT, 0, 0);
    // Enabled again before SetFocus below, because a disabled window cannot take the focus.
    EnableWindow(TRUE);
    // Statuses 4 and 9 mean there was nothing left to delete, so the picture leaves the view and
    // the toolbox as after a success.
    if (st == 0 || st == 9 || st == 4) {
        Current()->RemovePicture(id);
        if (m_pToolbox) m_pToolbox->DropPicture(id);
        UpdateButtons();
        Current()->SetFocus();
    } else {
        SHOW_DB_ERROR(kMimic, st);
    }
    progress->DestroyWindow();
    ::SetCursor(old);
}

void CVuvudObjOverviewDlg::SwitchView(bool list) {
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    Current()->Show(SW_HIDE);
    // Must happen before m_bList changes, since Current() follows that flag and would then empty
    // the other view.
    Current()->RemoveAll();
    m_bList = list;
    Current()->Show(SW_SHOW);
    IniWrite("Vuvud", "ListView", list ? "1" : "0");
    // The new view starts empty, so its pictures are read from the database again.
    FillPictures();
    Current()->LoadStartPicture();
    UpdateButtons();
    ::SetCursor(old);
}

void CVuvudObjOverviewDlg::Close() {
    // Control 30 is hidden outside the editor, so its visibility tells whether the choice of
    // minutes was offered and should be stored. No selection, reported as -1, is stored as 0.
    if (::IsWindowVisible(::GetDlgItem(m_hWnd, 30))) {
        const LRESULT i = ::SendDlgItemMessage(m_hWnd, 86, CB_GETCURSEL, 0, 0);
        IniWrite("Vuvud", "DisConnectMode", std::to_string(i < 0 ? 0 : static_cast<int>(i)));
    }
    // The collector has to let go first: it is sent this window's handle, and WindowProc closes
    // the frame when the answer arrives. Without a collector window the frame is closed directly.
    if (m_pCollector && m_pCollector->m_hWnd)
        m_pCollector->PostMessage(WM_COLLECT_RELEASE, reinterpret_cast<WPARAM>(m_hWnd));
    else
        m_pFrame->PostMessage(WM_CLOSE);
}

BOOL CVuvudObjOverviewDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    switch (id) {
    case 1:
    case 25: OpenSelected(); return TRUE;
    case 24: NewPicture(); return TRUE;
    case 13: DeletePicture(); return TRUE;
    case 90: SwitchView(IsDlgButtonChecked(90) == BST_CHECKED); return TRUE;
    case 46:
    case 47: {
        HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        IniWrite("ZRCCtrl", "TxtMode", id == 47 ? "1" : "0");
        ::SetCursor(old);
        return TRUE;
    }
    // Handled here because the base class would call EndDialog, which only hides a modeless dialog
    // and would not end the program.
    case IDCANCEL: Close(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CVuvudObjOverviewDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->idFrom == 48 && m_list.m_hWnd) {
        // The view sees the notification first; what it reports as handled, such as a changed
        // start mark, does not reach the selection and double-click code.
        if (m_list.Notify(hdr, result)) return TRUE;
        if (hdr->code == LVN_ITEMCHANGED) {
            auto* lv = reinterpret_cast<NMLISTVIEW*>(hdr);
            // Item changes are also reported for focus and check boxes, so only a changed
            // selection bit updates the buttons.
            if ((lv->uNewState ^ lv->uOldState) & LVIS_SELECTED) UpdateButtons();
        } else if (hdr->code == NM_DBLCLK) {
            OpenSelected();
        }
        return TRUE;
    }
    if (hdr->idFrom == 89 && m_tree.m_hWnd) {
        if (m_tree.Notify(hdr, result)) return TRUE;
        if (hdr->code == TVN_SELCHANGED) UpdateButtons();
        else if (hdr->code == NM_DBLCLK) OpenSelected();
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

LRESULT CVuvudObjOverviewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COLLECT_RELEASED) {
        m_pFrame->PostMessage(WM_CLOSE);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CVuvudObjReferencedDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(4, m_name.c_str());
    for (uint16_t id : m_ids) {
        unsigned char key[48];
        ObjectKey(id, nullptr, key);
        key[2] = 0;
        MIMICOBJ head{};
        const short st = DbGet(kMimic, 0, key, sizeof key, &head, sizeof head, DbOpGetGreaterOrEqual, 0, 0);
        if (st != 0 && st != 4 && st != 9) {
            SHOW_DB_ERROR(kMimic, st);
            EndDialog(0);
            return TRUE;
        }
        const std::string entry = st == 0 && head.wVuvudObjectId == id ? Text(head.mobd.szVuvudName, 17) : "???";
        ::SendDlgItemMessage(m_hWnd, 48, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    return TRUE;
}
