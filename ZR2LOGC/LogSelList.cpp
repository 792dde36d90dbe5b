// The unit tree of the manual collection dialog: units with log definitions,
// their log groups and (system managers) their logged points, loaded on
// demand, with three-state check boxes and the automatic and food-safety marks.
#include <climits>
#include <cstring>
#include <memory>

#include "WideText.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

#include <commctrl.h>

// Clicks and the space key both end in ToggleCheck, and an expansion in ExpandUnit. The three
// notifications are reflected: the control sends them to the dialog and MFC hands them back here,
// so the dialog needs no handlers of its own.
BEGIN_MESSAGE_MAP(CLogSelList, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnItemExpanding)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT(TVN_GETDISPINFO, OnGetDispInfo)
END_MESSAGE_MAP()

namespace {

// The four state pictures: none, unchecked, checked, partly checked.
HIMAGELIST MakeStatePictures() {
    // The position in the list is the state number. A tree view draws no state picture for index
    // 0, so the loop below starts at 1 and leaves the first 16 pixels blank.
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 1);
    HDC screen = GetDC(nullptr);
    // The bitmap is made for the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the grey.
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 16);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 64, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    for (int k = 1; k < 4; ++k) {
        // For k = 2 the box spans x = 34 to 46 and its mark x = 37 to 43.
        RECT box{k * 16 + 2, 2, k * 16 + 14, 14};
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT mark{k * 16 + 5, 5, k * 16 + 11, 11};
        if (k == 2) FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (k == 3) FillRect(dc, &mark, grey);
    }
    // The bitmap must be out of the DC before the image list reads it and before it is deleted.
    SelectObject(dc, old);
    // White is the mask colour, so the inside of a box shows the tree's background. The pixels are
    // copied into the list, which is why the bitmap can go afterwards.
    ImageList_AddMasked(il, bm, RGB(255, 255, 255));
    DeleteObject(grey);
    DeleteObject(bm);
    DeleteDC(dc);
    return il;
}

// Only status 0 counts as found. A storage error therefore reads like a missing row, and FillUnits
// shows the unit in red.
bool HasNetworkRow(uint32_t address) {
    VNETCNF row{};
    uint32_t key = address;
    return DbGetC("VNETCNF", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0;
}

// The first two columns are fixed: food mark, then automatic mark. Group 7 named Cold with both
// marks gives "~+ 007 - Cold". RefreshModeMarks overwrites column 1 in place and the sort in
// InsertNode skips both columns, so a change of layout must be made in all three places.
std::string GroupLine(bool sc, const ZR2LOGDF& head, const ZR2LOGCL* collect) {
    char food = ' ', automatic = ' ';
    if (sc) {
        automatic = head.u_StmDat.lTimeToCollect > 0 ? '+' : ' ';
    } else {
        food = head.byLogType == 0 ? '~' : ' ';
        // Group numbers start at 1 and the time slots at 0. The range test keeps the index inside
        // the array, and a group outside it, or a unit without a collection row, gets no automatic
        // mark.
        const bool slot = collect && head.wLogGrp >= 1 && head.wLogGrp <= kZR2LogGroups &&
                          collect->lTimeToCollect[head.wLogGrp - 1] > 0;
        automatic = head.u_StmDat.lTimeToCollect > 0 && slot ? '+' : ' ';
    }
    return FormatText("%c%c %03u - %s", food, automatic, head.wLogGrp,
                      NarrowText(head.u_StmDat.szLogGrpName, 33).c_str());
}

// A unit's collection row made anew from its definitions: the earliest due
// time and the per-group times of its head rows.
void RebuildCollectRow(uint32_t address, uint16_t device, int32_t next) {
    auto row = std::make_unique<ZR2LOGCL>();
    uint32_t key = address;
    // A row that can't be read is created and then read again, so the update below works on what
    // is really stored. If either step fails, nothing is changed.
    if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0) != 0) {
        if (!CreateCollectStateRow(address, device)) return;
        if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, row.get(), sizeof *row, 5, 0) != 0) return;
    }
    row->lNextTimeToCollect = next;
    DbUpdateC("ZR2LOGCL", 0, row.get(), sizeof *row);
    ZR2LOGDF head{};
    ZR2LOGDF_KEY1 hk{address, 0, 0, 0};
    DbExRequest r = MakeExRequest(1, FormatText("where uVirAddr = %u AND byRecType = 0", address));
    // The head rows are read to the end before the first update, so no other database call comes
    // between the relative reads.
    std::vector<std::pair<int32_t, uint16_t>> times;
    for (DbStatus s = DbGetCEx("ZR2LOGDF", 1, &hk, sizeof hk, &head, sizeof head, 5, 0, &r); s == 0;
         s = DbRelGetC("ZR2LOGDF", 1, &head, sizeof head, 6, 0))
        times.emplace_back(decltype(head.u_StmDat.lTimeToCollect){head.u_StmDat.lTimeToCollect}, decltype(head.wLogGrp){head.wLogGrp});
    for (const auto& [t, g] : times) {
        // The request holds a whole statement, unlike the WHERE tails used elsewhere, hence kind 0
        // and the empty record below. Group 3 is written to the row with wLogGrp = 2, the same
        // shift by one as in GroupLine.
        DbExRequest u = MakeExRequest(
            0, FormatText(" UPDATE zr2logcl_ltimetocollect set lTimeToCollect = %d \t\t\t\t\t\t\t\t\t\t   where\t\t uVirAddr "
                          "=  %lu and wLogGrp = %d ",
                          t, static_cast<unsigned long>(address), g - 1));
        ZR2LOGCL none{};
        DbUpdateCEx("ZR2LOGCL", 4, &none, sizeof none, &u);
    }
}

}  // namespace

// Reads the number back out of a point line made by ExpandUnit: "~012 Temp" gives 12. The search
// for the blank starts at 1 because the mark in column 0 may itself be a blank. Text shorter than
// two characters, or without digits there, gives 0.
int ProbeFromPointText(const std::string& text) {
    if (text.size() < 2) return 0;
    return std::atoi(text.substr(1, text.find(' ', 1) - 1).c_str());
}

// A tree view doesn't destroy the image lists it is given, so this class owns the state pictures.
CLogSelList::~CLogSelList() {
    if (m_states) ImageList_Destroy(m_states);
}

BOOL CLogSelList::Attach(CWnd* dialog, UINT id) {
    if (!SubclassDlgItem(id, dialog)) return FALSE;
    // The check box style comes first because the control makes its own state pictures for it. The
    // list set afterwards is the one that stays and adds the partly checked picture.
    ModifyStyle(0, TVS_CHECKBOXES);
    if (!m_states) m_states = MakeStatePictures();
    SendMessage(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(m_states));
    return TRUE;
}

// The item data is the heap node that InsertNode attached. It belongs to the item, so callers must
// not keep the pointer once the item is deleted. A null item gives null, which lets lookup results
// be passed in directly.
LogTreeNode* CLogSelList::Node(HTREEITEM item) const {
    return item ? reinterpret_cast<LogTreeNode*>(GetItemData(item)) : nullptr;
}

// The state picture's index sits in bits 12 to 15 of the item state: 0x2000 gives 2.
int CLogSelList::CheckState(HTREEITEM item) const {
    return static_cast<int>(GetItemState(item, TVIS_STATEIMAGEMASK) >> 12);
}

void CLogSelList::SetCheckState(HTREEITEM item, int state) {
    if (item && CheckState(item) != state) SetItemState(item, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK);
}

// The control doesn't know when a node's text or colour changes, so the line has to be invalidated
// by hand. An item under a closed parent has no rectangle and needs no repaint.
void CLogSelList::Redraw(HTREEITEM item) {
    RECT rc{};
    if (item && GetItemRect(item, &rc, FALSE)) InvalidateRect(&rc, FALSE);
}

// One definition row with a collection time is enough. A failed read counts as not automatic.
bool CLogSelList::UnitIsAutomatic(uint32_t address) const {
    ZR2LOGDF row{};
    ZR2LOGDF_KEY0 k{address, 0, 0, 0, 0};
    return ReadByTail("ZR2LOGDF", 0, &k, sizeof k, &row, sizeof row, 5,
                      FormatText(" WHERE uVirAddr = %u and u_StmDat_iUSType > 0 and u_StmDat_lTimeToCollect >0",
                                 address)) == 0;
}

std::string CLogSelList::UnitLine(uint32_t address, const char16_t* name, bool automatic) const {
    return FormatText("%s - %s  %c", FormatVirtualAddress(address).c_str(), NarrowText(name, 33).c_str(),
                      automatic ? '+' : ' ');
}

// Copies the node to the heap and hands the copy to the new item. The copies are freed by
// WalkItems in mode 0 and by DeleteSubtree, so an item removed with a bare DeleteItem would leak
// its node.
HTREEITEM CLogSelList::InsertNode(HTREEITEM parent, const LogTreeNode& node, bool sort, bool childrenButton) {
    auto* copy = new LogTreeNode(node);
    TVINSERTSTRUCT ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    // The button is declared before there are any children. Clicking it sends the expanding
    // notification, and that is what loads them.
    if (node.level == 0 || (node.level == 1 && m_sc)) {
        ins.item.mask |= TVIF_CHILDREN;
        ins.item.cChildren = childrenButton ? 1 : 0;
    }
    // The control asks for the text through OnGetDispInfo whenever it draws, so changing node.text
    // and repainting is enough to change a line.
    ins.item.pszText = LPSTR_TEXTCALLBACK;
    ins.item.lParam = reinterpret_cast<LPARAM>(copy);
    HTREEITEM item = InsertItem(&ins);
    if (!item) {
        delete copy;
        return nullptr;
    }
    if (sort) {
        TVSORTCB cb{};
        cb.hParent = GetParentItem(item);
        cb.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) -> int {
            const auto* x = reinterpret_cast<const LogTreeNode*>(a);
            const auto* y = reinterpret_cast<const LogTreeNode*>(b);
            // The comparison leaves out the mark columns, two for groups and one for points;
            // otherwise marked and unmarked lines would sort apart. The numbers are padded to
            // three digits, so text order matches number order up to 999: "009" comes before
            // "010".
            const size_t from = x->level == 1 ? 2 : x->level == 2 ? 1 : 0;
            const std::string l = x->text.size() > from ? x->text.substr(from) : std::string();
            const std::string r = y->text.size() > from ? y->text.substr(from) : std::string();
            return l.compare(r) < 0 ? -1 : l == r ? 0 : 1;
        };
        // A top-level item has no parent handle, and its siblings are sorted under TVI_ROOT
        // instead.
        if (!cb.hParent) cb.hParent = TVI_ROOT;
        SortChildrenCB(&cb);
    }
    return item;
}

// Builds the top level, one item for each address. The rows are gathered into a vector first, so
// the relative reads on ZR2LOGDF aren't mixed with those of UnitIsAutomatic on the same table. No
// rows at all is a success with an empty tree.
bool CLogSelList::FillUnits() {
    ZR2LOGDF def{};
    ZR2LOGDF_KEY2 key{};
    DbExRequest r = MakeExRequest(1, m_sc ? " WHERE u_StmDat_iUSType = 37 GROUP BY uVirAddr"
                                          : " WHERE u_StmDat_iUSType !=37 AND byRectype = 0 GROUP BY uVirAddr");
    DbStatus st = DbGetCEx("ZR2LOGDF", 2, &key, sizeof key, &def, sizeof def, 9, 0, &r);
    std::vector<ZR2LOGDF> units;
    for (; st == 0; st = DbRelGetC("ZR2LOGDF", 2, &def, sizeof def, 6, 0)) units.push_back(def);
    // The end of the rows: 9, or 4 from the row-by-row read.
    if (st != 9 && st != 4) {
        ShowDatabaseError("ZR2LOGDF", st);
        return false;
    }
    std::string lastLine, lastAddress;
    for (const ZR2LOGDF& u : units) {
        const uint32_t address = u.uVirAddr;
        bool automatic = UnitIsAutomatic(address);
        if (!m_sc) {
            auto row = std::make_unique<ZR2LOGCL>();
            uint32_t k = address;
            const DbStatus cs = DbGetC("ZR2LOGCL", 0, &k, sizeof k, row.get(), sizeof *row, 5, 0);
            // Statuses 0 and 4 leave the mark as the definitions gave it. Any other status has the
            // collection row rebuilt and read again.
            if (cs != 0 && cs != 4) {
                RebuildCollectRow(address, u.wSMDid, u.u_StmDat.lTimeToCollect);
                const int32_t next = DbGetC("ZR2LOGCL", 0, &k, sizeof k, row.get(), sizeof *row, 5, 0) == 0
                                         ? row->lNextTimeToCollect
                                         : 0;
                // The collection row can only take the mark away: a next time of 0 or INT_MAX
                // clears it, and a second failed read counts as 0.
                automatic = automatic && next != 0 && next != INT_MAX;
            }
        }
        LogTreeNode node;
        node.text = UnitLine(address, u.u_StmDat.szSiteName, automatic);
        node.level = 0;
        node.key = address;
        node.red = HasNetworkRow(address) ? 0 : 1;
        const std::string addressText = FormatVirtualAddress(address);
        // Only the unit inserted last is compared, so repeats are dropped when they follow one
        // another directly.
        if (node.text == lastLine || addressText == lastAddress) continue;
        if (!InsertNode(nullptr, node, false, true)) return false;
        lastLine = node.text;
        lastAddress = addressText;
    }
    return true;
}

// Loads a unit's groups, and for m_sc their points, the first time they are needed. New items take
// the state given by checked and the unit's red flag. The loaded flag is set before any read, so a
// unit that is empty or failed to read isn't tried again until RefreshUnit replaces its item.
void CLogSelList::ExpandUnit(HTREEITEM item, bool checked) {
    LogTreeNode* unit = Node(item);
    if (!unit || unit->level != 0 || unit->loaded) return;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    unit->loaded = 1;
    const uint32_t address = unit->key;
    auto collect = std::make_unique<ZR2LOGCL>();
    uint32_t ck = address;
    const bool haveCollect = DbGetC("ZR2LOGCL", 0, &ck, sizeof ck, collect.get(), sizeof *collect, 5, 0) == 0;
    ZR2LOGDF head{};
    ZR2LOGDF_KEY2 hk{address, 0};
    DbExRequest r = MakeExRequest(1, FormatText(" where uVirAddr = %u AND byRecType =0 order by wlogGrp", address));
    std::vector<ZR2LOGDF> heads;
    DbStatus st = DbGetCEx("ZR2LOGDF", 2, &hk, sizeof hk, &head, sizeof head, 9, 0, &r);
    for (; st == 0 && head.uVirAddr == address; st = DbRelGetC("ZR2LOGDF", 2, &head, sizeof head, 6, 0))
        heads.push_back(head);
    for (const ZR2LOGDF& h : heads) {
        LogTreeNode g;
        g.text = GroupLine(m_sc != 0, h, haveCollect ? collect.get() : nullptr);
        g.level = 1;
        // The group goes in the low 16 bits and wGrpCid in the high 16: group 7 with 16 gives 7 +
        // 16 * 65536 = 1048583. CollectSelection and RefreshModeMarks take the halves apart again.
        g.key = h.wLogGrp | (static_cast<uint32_t>(h.wGrpCid) << 16);
        g.logType = h.byLogType;
        // The flag follows the head row's time alone, whereas the '+' that GroupLine shows outside
        // m_sc also needs a time in the collection row. CollectSelection filters by this flag.
        g.automatic = h.u_StmDat.lTimeToCollect > 0 ? 1 : 0;
        g.red = unit->red;
        HTREEITEM gi = InsertNode(item, g, true, m_sc != 0);
        if (!gi) continue;
        if (m_sc) {
            ZR2LOG line{};
            uint8_t key13[13] = {};
            // The tail for a wGrpCid other than 16 names no group, so it matches the unit's points
            // whose wLogDid isn't 16. For 16 it is limited to the points of this very group.
            const std::string tail =
                h.wGrpCid != 16
                    ? FormatText("where uVirAddr = %u AND byRecType = %d AND lStartTime = %d  \t\t\t\t\t\t\t\t\t\t\t   AND "
                                 "wLogDid !=%d ORDER BY wlogProbe ASC",
                                 address, 1, 0, 16)
                    : FormatText("where uVirAddr = %u AND byRecType = %d AND wLogDid = %d AND wLogGrp = %d AND "
                                 "\t\t\t\t\t\t\t\t\t\t\t   lStartTime = %d  ORDER BY wlogProbe ASC",
                                 address, 1, 16, h.wLogGrp, 0);
            std::vector<ZR2LOG> lines;
            for (DbStatus ls = ReadByTail("ZR2LOG", 1, key13, sizeof key13, &line, sizeof line, 9, tail); ls == 0;
                 ls = DbRelGetC("ZR2LOG", 1, &line, sizeof line, 6, 0))
                lines.push_back(line);
            for (const ZR2LOG& l : lines) {
                if (l.wLogProbe == 0) continue;
                LogTreeNode p;
                p.text = FormatText("%c%03u %s", l.byLogType == 0 ? '~' : ' ', l.wLogProbe,
                                    NarrowText(l.u_ParStmDat.szParText, 33).c_str());
                // The mark, three digits and a blank make five characters, so "~012 " has no name
                // behind it and is left out.
                if (p.text.size() <= 5) continue;  // no parameter text
                p.level = 2;
                // In a point's key the high half is the point's wLogDid, not the group's wGrpCid.
                p.key = h.wLogGrp | (static_cast<uint32_t>(l.wLogDid) << 16);
                p.logType = l.byLogType;
                p.automatic = g.automatic;
                p.red = unit->red;
                HTREEITEM pi = InsertNode(gi, p, true, false);
                if (!pi) break;
                if (checked) SetCheckState(pi, kChecked);
            }
        }
        if (checked) SetCheckState(gi, kChecked);
    }
    if (st != 0 && st != 9 && st != 4) ShowDatabaseError("ZR2LOGDF", st);
    SetCursor(old);
}

// Mode 0 deletes, 1 checks and anything else unchecks. It covers first, its later siblings and
// everything below them. A null first means the whole tree, so callers that mean one subtree must
// make sure there is a child.
void CLogSelList::WalkItems(HTREEITEM first, int mode) {
    HTREEITEM item = first ? first : GetRootItem();
    while (item) {
        // The sibling is fetched first because the item's handle is no longer valid after
        // DeleteItem. Children go before their parent, since DeleteItem would take them along
        // without freeing their nodes.
        HTREEITEM next = GetNextSiblingItem(item);
        if (HTREEITEM child = GetChildItem(item)) WalkItems(child, mode);
        if (mode == 0) {
            delete Node(item);
            DeleteItem(item);
        } else {
            SetCheckState(item, mode == 1 ? kChecked : kUnchecked);
        }
        item = next;
    }
}

void CLogSelList::DeleteSubtree(HTREEITEM item) {
    if (!item) return;
    if (HTREEITEM child = GetChildItem(item)) WalkItems(child, 0);
    delete Node(item);
    DeleteItem(item);
}

// Recounts the children of each ancestor up to the root. Two checked and one unchecked give partly
// checked. A partly checked child is in neither count, so its parent becomes partly checked too. A
// parent turns red only when all its children are red.
void CLogSelList::PropagateUp(HTREEITEM item) {
    for (HTREEITEM parent = GetParentItem(item); parent; parent = GetParentItem(parent)) {
        int checked = 0, unchecked = 0, all = 0, red = 0;
        for (HTREEITEM c = GetChildItem(parent); c; c = GetNextSiblingItem(c)) {
            ++all;
            const int s = CheckState(c);
            if (s == kChecked) ++checked;
            if (s == kUnchecked) ++unchecked;
            if (LogTreeNode* n = Node(c); n && n->red) ++red;
        }
        SetCheckState(parent, checked == all ? kChecked : unchecked == all ? kUnchecked : kPartly);
        if (LogTreeNode* n = Node(parent)) {
            const uint8_t wasRed = n->red;
            n->red = all > 0 && red == all ? 1 : 0;
            if (n->red != wasRed) Redraw(parent);
        }
    }
}

// Only an unchecked item is switched on; a partly checked one is cleared. The children follow
// before the ancestors are recounted. The dialog is told by a posted message, so its handler runs
// after the tree has settled.
void CLogSelList::ToggleCheck(HTREEITEM item) {
    if (!item) return;
    const bool on = CheckState(item) == kUnchecked;
    SetCheckState(item, on ? kChecked : kUnchecked);
    if (HTREEITEM child = GetChildItem(item)) WalkItems(child, on ? 1 : 2);
    PropagateUp(item);
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_APP, on ? 1 : 0, 0);
}

void CLogSelList::OnLButtonDown(UINT, CPoint point) {
    UINT where = 0;
    HTREEITEM item = HitTest(point, &where);
    // The click isn't passed on, because the control would switch the check box itself through its
    // own style. The space key is held back for the same reason.
    if (item && (where & TVHT_ONITEMSTATEICON)) {
        ToggleCheck(item);
        return;
    }
    Default();
}

void CLogSelList::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_SPACE) {
        ToggleCheck(GetSelectedItem());
        return;
    }
    Default();
}

void CLogSelList::OnDestroy() {
    {
        // The items are cleared under the lock and before the base handler, while the window still
        // has them.
        std::lock_guard<std::mutex> hold(m_mutex);
        DeleteAll();
    }
    CTreeCtrl::OnDestroy();
}

void CLogSelList::OnItemExpanding(NMHDR* hdr, LRESULT* result) {
    auto* tv = reinterpret_cast<NMTREEVIEW*>(hdr);
    // A unit checked while still closed had no children to mark, so its state is handed over when
    // they are loaded.
    if (tv->action == TVE_EXPAND) ExpandUnit(tv->itemNew.hItem, CheckState(tv->itemNew.hItem) != kUnchecked);
    *result = 0;
}

void CLogSelList::OnCustomDraw(NMHDR* hdr, LRESULT* result) {
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(hdr);
    *result = CDRF_DODEFAULT;
    // Without this answer at the start of painting, the control wouldn't ask about single items
    // and no line would turn red.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
    } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const auto* n = reinterpret_cast<const LogTreeNode*>(cd->nmcd.lItemlParam);
        if (n && n->red) cd->clrText = RGB(255, 0, 0);
    }
}

void CLogSelList::OnGetDispInfo(NMHDR* hdr, LRESULT* result) {
    auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
    const auto* n = reinterpret_cast<const LogTreeNode*>(di->item.lParam);
    if ((di->item.mask & TVIF_TEXT) && n && di->item.pszText && di->item.cchTextMax > 0)
        std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", n->text.c_str());
    *result = 0;
}

// Appends copies of the nodes to the list without emptying it first. A partly checked unit counts
// as checked.
void CLogSelList::CollectUnits(std::vector<LogTreeNode>& list, bool checkedOnly) const {
    for (HTREEITEM u = GetRootItem(); u; u = GetNextSiblingItem(u))
        if (const LogTreeNode* n = Node(u); n && (!checkedOnly || CheckState(u) != kUnchecked)) list.push_back(*n);
}

HTREEITEM CLogSelList::FindUnitItem(uint32_t address, bool checkedOnly) const {
    for (HTREEITEM u = GetRootItem(); u; u = GetNextSiblingItem(u)) {
        const LogTreeNode* n = Node(u);
        if (n && n->key == address && (!checkedOnly || CheckState(u) != kUnchecked)) return u;
    }
    return nullptr;
}

// An address that isn't in the tree clears the selection and returns false.
bool CLogSelList::SelectUnit(uint32_t address) {
    HTREEITEM u = FindUnitItem(address, false);
    SelectItem(u);
    if (u) EnsureVisible(u);
    return u != nullptr;
}

// Climbs from a selected group or point to its unit. With nothing selected it returns 0 and leaves
// node untouched.
uint32_t CLogSelList::GetSelectedUnit(LogTreeNode* node) const {
    HTREEITEM item = GetSelectedItem();
    while (item && GetParentItem(item)) item = GetParentItem(item);
    const LogTreeNode* n = Node(item);
    if (!n) return 0;
    if (node) *node = *n;
    return n->key;
}

// Turns the check boxes of one unit into a selection list. The list is also an input: a first
// entry with logType 1 asks for point numbers in place of log types, so it must be read before the
// list is cleared. A unit never opened is loaded here with everything checked.
bool CLogSelList::CollectSelection(uint32_t address, int mode, GroupSelectionList& list) {
    HTREEITEM unit = FindUnitItem(address, true);
    if (!unit) return false;
    const bool probeFromText = !list.empty() && list.front().logType == 1;
    if (LogTreeNode* n = Node(unit); n && !n->loaded) ExpandUnit(unit, true);
    list.clear();
    // Mode 0 keeps automatic entries, 1 those that aren't automatic, and any other value keeps
    // both.
    auto passes = [mode](const LogTreeNode& n) { return mode == 0 ? n.automatic != 0 : mode == 1 ? n.automatic == 0 : true; };
    for (HTREEITEM g = GetChildItem(unit); g; g = GetNextSiblingItem(g)) {
        const LogTreeNode* gn = Node(g);
        if (!gn) continue;
        const int gs = CheckState(g);
        if (m_sc && !m_groupLevel) {
            for (HTREEITEM p = GetChildItem(g); p; p = GetNextSiblingItem(p)) {
                const LogTreeNode* pn = Node(p);
                // A checked group brings in all its points, whatever their own boxes say.
                if (!pn || (CheckState(p) != kChecked && gs != kChecked) || !passes(*pn)) continue;
                const uint8_t probe = probeFromText ? static_cast<uint8_t>(ProbeFromPointText(pn->text)) : pn->logType;
                list.push_back({gn->Group(), probe, pn->High()});
            }
        } else if (m_sc) {
            // With m_groupLevel set, a partly checked group is listed as a whole; outside m_sc
            // only a fully checked group counts.
            if (gs != kUnchecked && passes(*gn)) list.push_back({gn->Group(), gn->logType, gn->High()});
        } else if (gs == kChecked && passes(*gn)) {
            list.push_back({gn->Group(), gn->logType, 0});
        }
    }
    // The group level holds for one run and has to be set again before the next.
    m_groupLevel = 0;
    return !list.empty();
}

bool CLogSelList::RefreshModeMarks(uint32_t address, bool manual, const GroupSelectionList& list) {
    HTREEITEM unit = FindUnitItem(address, false);
    if (!unit) return false;
    if (LogTreeNode* n = Node(unit); n && !n->loaded) ExpandUnit(unit, false);
    bool changed = false;
    auto mark = [&](HTREEITEM g, LogTreeNode& n) {
        n.automatic = manual ? 0 : 1;
        if (n.text.size() > 1) n.text[1] = manual ? ' ' : '+';
        Redraw(g);
        changed = true;
    };
    if (m_sc) {
        // List and tree are walked side by side, so the entries must stand in tree order. With
        // groups 1, 3, 4, 5 the list 3, 5 is marked in full, but for 5, 3 the walk ends before 3
        // is found. Outside m_sc any order works.
        size_t next = 0;
        for (HTREEITEM g = GetChildItem(unit); g && next < list.size(); g = GetNextSiblingItem(g)) {
            LogTreeNode* n = Node(g);
            if (n && n->Group() == list[next].group && n->High() == list[next].grpCid) {
                mark(g, *n);
                ++next;
            }
        }
    } else {
        for (const GroupSelection& s : list)
            for (HTREEITEM g = GetChildItem(unit); g; g = GetNextSiblingItem(g))
                if (LogTreeNode* n = Node(g); n && n->Group() == s.group) mark(g, *n);
    }
    // The unit's own mark is read from the tables, not from the items just changed, so the new
    // definitions must be stored before this call. If the read fails, the old line stays.
    if (changed) {
        ZR2LOGDF def{};
        ZR2LOGDF_KEY2 k{address, 0};
        if (ReadByTail("ZR2LOGDF", 2, &k, sizeof k, &def, sizeof def, 9,
                       m_sc ? FormatText(" WHERE u_StmDat_iUSType = 37 and uVirAddr = %u", address)
                            : FormatText(" WHERE u_StmDat_iUSType !=37 AND byRectype = 0 and uVirAddr = %u", address)) ==
            0) {
            if (LogTreeNode* n = Node(unit)) n->text = UnitLine(address, def.u_StmDat.szSiteName, UnitIsAutomatic(address));
        }
        Redraw(unit);
    }
    return true;
}

// Replaces a unit's item with a fresh one, so its check marks and loaded groups are lost. If the
// unit can't be read any more, the old item is already gone and the result is false.
bool CLogSelList::RefreshUnit(uint32_t address) {
    if (HTREEITEM old = FindUnitItem(address, false)) {
        SetRedraw(FALSE);
        DeleteSubtree(old);
        SetRedraw(TRUE);
    }
    VNETCNF net{};
    UnitCollectRequest unit{};
    if (!ReadUnitRequest(address, unit, &net)) return false;
    const bool automatic = UnitIsAutomatic(address);
    if (net.vn_MsgType == 35 || net.vn_MsgType == 34) {
        ZR2LOGDF row{};
        ZR2LOGDF_KEY0 k{address, 0, 0, 0, 0};
        const int32_t next =
            ReadByTail("ZR2LOGDF", 0, &k, sizeof k, &row, sizeof row, 5,
                       FormatText(" WHERE uVirAddr = %u and u_StmDat_iUSType > 0 and u_StmDat_lTimeToCollect >0",
                                  address)) == 0
                ? row.u_StmDat.lTimeToCollect
                : 0;
        RebuildCollectRow(address, unit.wDid, next);
    }
    LogTreeNode node;
    node.text = UnitLine(address, unit.szName, automatic);
    node.key = address;
    HTREEITEM item = InsertNode(nullptr, node, true, true);
    if (!item) return false;
    if (GetCount() == 1) {
        SetRedraw(FALSE);
        // Expanding the new item sends the notification that loads its groups, and collapsing it
        // leaves it closed. Redrawing is off so that neither shows.
        Expand(item, TVE_EXPAND);
        Expand(item, TVE_COLLAPSE);
        SetRedraw(TRUE);
    }
    SelectUnit(address);
    return true;
}
