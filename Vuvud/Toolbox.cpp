/*
 * Runs the editor's toolbox dialog, whose dependent combo boxes (network, unit, type, application,
 * link) describe the next object to place. A choice flows downwards: a network fills the units, a
 * unit picks its type, and a type fills the applications and the links. GetPlacement turns the
 * choices into a MimicObject, and ShowObjectPart goes the other way, setting the lists from an
 * object. The strings m_network and m_typeId remember what the unit and application lists were
 * filled for, so a refill is skipped until they are cleared. The family decides which rows the
 * lists are read from, so it has to be set before they are filled.
 */
#include "Toolbox.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FixedText.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "Overview.h"
#include "PictureHelpers.h"
#include "PictureRecords.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {

// The address of an object that belongs to no unit. GetPlacement writes it, and ShowObjectPart
// recognises it. It is copied with its terminator, eight bytes in all.
const char kAllUnits[] = "255:255";
const int kNetworks = 53, kUnits = 54, kTypes = 55, kAppls = 56, kLinks = 57, kTitle = 49;

// Record fields may fill their whole width without a terminator, so the length is bounded by n.
std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

std::string None() { return VuvudText(69); }
std::string Unknown() { return VuvudText(70); }

int IniInt(const char* key, int def) { return static_cast<int>(GetPrivateProfileInt("Vuvud", key, def, TeskIniFile())); }
void IniWrite(const char* key, const std::string& v) { WritePrivateProfileString("Vuvud", key, v.c_str(), TeskIniFile()); }

// Reads decimal digits, so "007" gives 7; text without leading digits gives 0.
int Number(const std::string& digits) { return std::atoi(digits.c_str()); }

}  // namespace

CEditVuvudObjToolbox::CEditVuvudObjToolbox(CMainFrame* frame) : CDialog(IDD, frame), m_pFrame(frame) {}

BOOL CEditVuvudObjToolbox::CreateToolbox() { return CDialog::Create(IDD, m_pFrame); }

void CEditVuvudObjToolbox::PostNcDestroy() {
    // The dialog is modeless and owns itself, so it must be created with new. The pointers held by
    // the frame and its view are cleared before the delete, and only if the frame still refers to
    // this toolbox.
    if (m_pFrame && m_pFrame->m_pToolbox == this) {
        m_pFrame->m_pToolbox = nullptr;
        m_pFrame->m_view.m_pToolbox = nullptr;
    }
    delete this;
}

CVuvudObjOverviewIF* CEditVuvudObjToolbox::Overview() const { return m_pFrame ? m_pFrame->Overview() : nullptr; }

BOOL CEditVuvudObjToolbox::OnInitDialog() {
    CDialog::OnInitDialog();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    // 1. Placement, kept on the screen.
    char place[32] = {};
    GetPrivateProfileString("Vuvud", "ToolBoxPlacement", "0,0", place, sizeof place, TeskIniFile());
    int left = 0, top = 0;
    // Text that does not parse leaves the position at 0,0.
    std::sscanf(place, "%d,%d", &left, &top);
    CRect client;
    GetClientRect(&client);
    CRect screen;
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    // Only the right and lower edges are limited here: with a screen 1920 wide and a client area
    // 300 wide, left is at most 1620. Negative positions are already raised to 0 when the
    // placement is saved.
    left = std::min(left, static_cast<int>(screen.Width() - client.Width()));
    top = std::min(top, static_cast<int>(screen.Height() - client.Height()));
    SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // 2. Title limit, fixed font on the network and unit lists.
    ::SendMessage(Item(kTitle), EM_LIMITTEXT, 16, 0);
    HFONT fixed = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    for (int id : {kNetworks, kUnits}) ::SendMessage(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(fixed), FALSE);
    // 3. Modes.
    const int comm = IniInt("PlantCommMode", 1) == 2 ? 2 : 1;
    // Set before the lists are filled, because their queries depend on the family and on the
    // offline switch.
    m_nFamily = IniInt("DeviceType", 0) != 0 ? 1 : 0;
    m_bOffline = IniInt("OfflineProg", 1) != 0;
    CheckRadioButton(58, 59, comm == 2 ? 59 : 58);
    CheckRadioButton(95, 96, m_nFamily ? 96 : 95);
    CheckDlgButton(2001, m_bOffline ? BST_CHECKED : BST_UNCHECKED);
    if (m_pFrame) m_pFrame->m_nPlantCommMode = comm;
    // 4.-6.
    FillNetworks();
    // The types come before ResetChoices, which selects an entry in them; the links come after it,
    // because ResetChoices empties that list.
    FillTypes();
    ResetChoices();
    FillLinks();
    return TRUE;
}

std::string CEditVuvudObjToolbox::Selected(int id, size_t limit) const {
    HWND list = Item(id);
    const LRESULT i = ::SendMessage(list, CB_GETCURSEL, 0, 0);
    // Without a selection the result is empty, which is different from the text of the "none"
    // entry. GetPlacement accepts both for the network and the unit.
    if (i < 0) return "";
    char buf[128] = {};
    ::SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return std::string(buf).substr(0, limit);
}

// Returns the new index, or -1 if the list refused the entry. A negative `at` leaves the position
// to the list. Icons are remembered by text, not by index, so an equal text in lists 56 and 57
// shares one icon and the latest call decides which.
int CEditVuvudObjToolbox::AddEntry(int list, const std::string& text, LPARAM data, const char* icon, int at) {
    HWND h = Item(list);
    const LRESULT i = at < 0 ? ::SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))
                             : ::SendMessage(h, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
    if (i < 0) return -1;
    ::SendMessage(h, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
    if (icon) m_icons[text] = icon;
    return static_cast<int>(i);
}

// Finds the first entry that begins with the prefix, case-sensitively. Callers use it to find a
// network or unit by its number alone, whatever name follows; an empty prefix matches the first
// entry.
int CEditVuvudObjToolbox::FindEntry(int list, const std::string& prefix) const {
    HWND h = Item(list);
    const int n = static_cast<int>(::SendMessage(h, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        ::SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        if (std::strncmp(buf, prefix.c_str(), prefix.size()) == 0) return i;
    }
    return -1;
}

// An index of -1 clears the selection, so the result of a failed search can be passed straight in.
void CEditVuvudObjToolbox::Select(int list, int index) { ::SendMessage(Item(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// Compares whole texts: "AB" does not find "ABC", as FindEntry would.
int CEditVuvudObjToolbox::FindExact(int list, const std::string& text) const {
    HWND h = Item(list);
    const int n = static_cast<int>(::SendMessage(h, CB_GETCOUNT, 0, 0));
    for (int k = 0; k < n; ++k) {
        char buf[128] = {};
        ::SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(buf));
        if (text == buf) return k;
    }
    return -1;
}

// Returns false if the text is not in the list. The "unknown" entry is then selected, and is
// inserted at the top only if the list has none yet, so repeated misses do not pile up.
bool CEditVuvudObjToolbox::SelectOrUnknown(int list, const std::string& text) {
    int i = FindExact(list, text);
    if (i >= 0) {
        Select(list, i);
        return true;
    }
    i = FindEntry(list, Unknown());
    if (i < 0) i = AddEntry(list, Unknown(), 0, "transp", 0);
    Select(list, i);
    return false;
}

// ---- the lists ----

void CEditVuvudObjToolbox::FillNetworks() {
    ::SendMessage(Item(kNetworks), CB_RESETCONTENT, 0, 0);
    AddEntry(kNetworks, None(), 0);
    std::vector<NETCNF> rows;
    // The pattern is passed as an argument, so its percent signs reach the statement as LIKE
    // wildcards. One row per network is wanted: addresses ending in :000 for family 1 and in :125
    // for family 0.
    const short st = m_nFamily ? UnitRows(Formatted("where szSysAdr like '%s' AND iUSType = %d order by szSysAdr", "%%%:000", 37), rows)
                               : UnitRows(Formatted("where szSysAdr like '%s' AND iUSType = %d order by szSysAdr", "%%%:125", 33), rows);
    int next = 0;
    // The rows arrive in ascending address order, which the gap filling needs. With networks 2 and
    // 5 and the offline switch on, placeholders are added for 0 and 1, then 3 and 4, and after the
    // loop 6 to 254.
    for (const NETCNF& r : rows) {
        const int net = Number(Text(r.szSysAdr, 3));
        if (m_bOffline)
            for (; next < net; ++next) AddEntry(kNetworks, Formatted(" %03d %s", next, VuvudText(71).c_str()), 0);
        // The layout is fixed: a blank, three digits, a blank, then the name. Other methods cut
        // the number from position 1 and the name from position 5, so a change here must be made
        // there too.
        AddEntry(kNetworks, Formatted(" %3.3s %s", r.szSysAdr, Text(r.szIdCode, 17).c_str()), 0);
        next = net + 1;
    }
    if (m_bOffline)
        for (; next <= 254; ++next) AddEntry(kNetworks, Formatted(" %03d %s", next, VuvudText(71).c_str()), 0);
    // Status 9 is the normal end of the rows; anything else is reported, after the entries read so
    // far have been added.
    if (st != 9) SHOW_DB_ERROR("NETCNF", st);
}

void CEditVuvudObjToolbox::FillUnits() {
    const std::string entry = Selected(kNetworks, 24);
    // Without a real network the lists stay as they are; OnCommand handles the "none" choice
    // through ResetChoices.
    if (entry.size() < 4 || entry == None()) return;
    const std::string digits = entry.substr(1, 3);
    // In family 0 the number identifies the network, so the same number needs no new query. In
    // family 1 the name counts as well, so the list is always read again.
    if (m_nFamily == 0 && digits == m_network) return;
    ::SendMessage(Item(kUnits), CB_RESETCONTENT, 0, 0);
    ::SendMessage(Item(kLinks), CB_RESETCONTENT, 0, 0);
    // The map is keyed by list index, so it must be emptied together with the unit list.
    m_unitTypes.clear();
    AddEntry(kUnits, None(), 0);
    m_unitTypes[0] = None();
    std::vector<NETCNF> rows;
    short st = 9;
    if (m_nFamily == 0) {
        st = UnitRows(Formatted("where szSysAdr like '%s' AND (iUSType = %d OR iUSType = %d) order by szSysAdr",
                               zrsql::EscapeText(digits + ":%").c_str(), 32, 31),
                        rows);
    } else {
        // The name starts after the blank, the three digits and another blank.
        const std::string name = entry.size() > 5 ? entry.substr(5) : "";
        NETCNF head{};
        // Family 1 takes two steps: the row with this number and name is found first, then the
        // units that share its uVirAddr.
        st = UnitRow(Formatted("where szSysAdr like '%s' AND szIdCode = '%s' AND iUSType = %d order by szSysAdr",
                              zrsql::EscapeText(digits + ":%").c_str(), TableText(name).c_str(), 37),
                       head);
        if (st == 0)
            st = UnitRows(Formatted("where szSysAdr like '%s' AND (iUSType = %d OR iUSType = %d) AND uVirAddr = %lu order by szSysAdr",
                                   zrsql::EscapeText(digits + ":%").c_str(), 36, 37, static_cast<unsigned long>(head.uVirAddr)),
                            rows);
        else if (st == 4)
            st = 9;
    }
    // Placeholders start at 1, so no entry is made up for unit 0.
    int next = 1;
    for (const NETCNF& r : rows) {
        // Skips the network number and the colon: "003:012" gives 12.
        const int node = Number(Text(r.szSysAdr + 4, 3));
        // The rows are sorted, so the first number above 123 ends the list for family 0.
        if (m_nFamily == 0 && node > 123) break;
        if (m_bOffline)
            for (; next < node; ++next) AddEntry(kUnits, Formatted(" %03d %s", next, VuvudText(72).c_str()), 0);
        const int i = AddEntry(kUnits, Formatted(" %3.3s %s", r.szSysAdr + 4, Text(r.szIdCode, 17).c_str()), 0);
        // Placeholders get no entry in the map, and that is how OnUnitChosen tells them from
        // configured units.
        if (i >= 0) m_unitTypes[i] = Text(r.szZRCId, 14);
        // The counter never goes back, so a repeated unit number brings no second run of
        // placeholders.
        next = std::max(next, node + 1);
    }
    if (m_bOffline)
        for (; next <= 123; ++next) AddEntry(kUnits, Formatted(" %03d %s", next, VuvudText(72).c_str()), 0);
    if (st != 0 && st != 9) {
        // After a failed read the network is forgotten, so that choosing it again repeats the
        // query instead of keeping a partial list.
        m_network.clear();
        SHOW_DB_ERROR("NETCNF", st);
    } else {
        m_network = digits;
    }
    Select(kUnits, 0);
}

void CEditVuvudObjToolbox::FillTypes() {
    ::SendMessage(Item(kTypes), CB_RESETCONTENT, 0, 0);
    AddEntry(kTypes, Unknown(), 0);
    AddEntry(kTypes, None(), 0);
    std::vector<ZrcType> types;
    ReadZrcTypes(m_nFamily ? kFamilySystemManager : kFamilyFieldbus, types);  // failures shown by the reader
    std::string previous;
    for (const ZrcType& t : types) {
        // The reader gives one row per type and application. Only neighbours are compared, so rows
        // of one type must follow each other: A/x, A/y, B/x gives A and B.
        if (t.id == previous) continue;
        previous = t.id;
        AddEntry(kTypes, t.id, 0);
    }
}

bool CEditVuvudObjToolbox::FillApplications(const std::string& typeId) {
    // The list already belongs to this type. Callers that need a fresh read clear m_typeId first.
    if (typeId == m_typeId) return true;
    // Drops the background entries of the previous type from the links and restarts their counter;
    // this has to happen before new ones are added below.
    FillLinks();
    ::SendMessage(Item(kAppls), CB_RESETCONTENT, 0, 0);
    AddEntry(kAppls, None(), 0, "transp");
    std::vector<ZrcType> types;
    if (ReadZrcTypes(m_nFamily ? kFamilySystemManager : kFamilyFieldbus, types) != 0) {
        // Forgetting the type lets the next call try again rather than take the half-filled list
        // as complete.
        m_typeId.clear();
        return false;
    }
    for (const ZrcType& t : types) {
        if (t.id != typeId) continue;
        std::vector<ZRCOBJ> views;
        if (ReadObjectViews(t.id.c_str(), t.appl.c_str(), views) != 0) {
            m_typeId.clear();
            return false;
        }
        bool background = false;
        // An application counts as having a background picture if one of its views of type 3 names
        // one.
        for (const ZRCOBJ& v : views) background = background || (v.byViewType == 3 && v.u.szApplBkGnd[0]);
        AddEntry(kAppls, t.appl, 0, background ? "casectrl" : "transp");
        // Such an application is also offered as a link. Bit 0x8000 in the item data marks it as
        // an application rather than a picture id, and the counter makes the values differ:
        // 0x18000, 0x18001 and so on. GetPlacement and ShowObjectPart test that bit.
        if (background) AddEntry(kLinks, t.appl, 0x18000 + m_nApplPictures++, "casectrl");
    }
    m_typeId = typeId;
    Select(kLinks, FindEntry(kLinks, None()));
    return true;
}

void CEditVuvudObjToolbox::FillLinks() {
    ::SendMessage(Item(kLinks), CB_RESETCONTENT, 0, 0);
    m_nApplPictures = 0;
    AddEntry(kLinks, None(), 0, "transp");
    CVuvudObjOverviewIF* overview = Overview();
    // Without an overview the list holds only the "none" entry.
    if (!overview) return;
    std::vector<uint16_t> ids;
    overview->GetPictureIds(ids);
    for (uint16_t id : ids) {
        std::string name;
        overview->GetPictureInfo(id, &name, nullptr, nullptr, nullptr);
        MIMICOBJ head{};
        // Pictures without a record in the current family are left out. The item data is the
        // picture id, by which RefreshPictureEntry and DropPicture find the entry again.
        if (FindPictureByName(name.c_str(), m_nFamily ? kFamilySystemManager : kFamilyFieldbus, head) == 0)
            AddEntry(kLinks, name, id, "transp");
    }
}

void CEditVuvudObjToolbox::ResetChoices() {
    Select(kNetworks, FindEntry(kNetworks, None()));
    ::SendMessage(Item(kUnits), CB_RESETCONTENT, 0, 0);
    m_unitTypes.clear();
    AddEntry(kUnits, None(), 0);
    m_unitTypes[0] = None();
    Select(kUnits, 0);
    // With both memories cleared, the next choice of network or type fills its list again, even if
    // it is the same one as before. The link list is left empty below; callers that need it go on
    // to FillLinks.
    m_network.clear();
    m_typeId.clear();
    Select(kTypes, FindEntry(kTypes, None()));
    ::SendMessage(Item(kAppls), CB_RESETCONTENT, 0, 0);
    AddEntry(kAppls, None(), 0, "transp");
    Select(kAppls, 0);
    ::SendMessage(Item(kLinks), CB_RESETCONTENT, 0, 0);
}

void CEditVuvudObjToolbox::OnUnitChosen() {
    const LRESULT i = ::SendMessage(Item(kUnits), CB_GETCURSEL, 0, 0);
    auto it = m_unitTypes.find(static_cast<int>(i));
    // Index 0 is "none", and placeholders have no type in the map; both leave the type and
    // application lists alone.
    if (i <= 0 || it == m_unitTypes.end() || it->second.empty()) return;
    const std::string type = it->second;
    // Rebuilds the application list, so it has to run before an application is selected below.
    FillApplications(type);
    const int exact = FindExact(kTypes, type);
    if (exact < 0) {
        // A type of the unit that the type list lacks is added to it.
        Select(kTypes, AddEntry(kTypes, type, 0));
        Select(kAppls, AddEntry(kAppls, Unknown(), 0, "transp"));
        return;
    }
    Select(kTypes, exact);
    // The application named "Default" is preselected if the type has one, otherwise "none".
    const int d = FindExact(kAppls, "Default");
    Select(kAppls, d >= 0 ? d : FindEntry(kAppls, None()));
}

// ---- placement ----

bool CEditVuvudObjToolbox::GetPlacement(MimicObject& part) {
    // Starts from an empty part, so a field not set below stays zero. The result may be used only
    // when true is returned; each false return has shown a message first.
    part = MimicObject{};
    const std::string net = Selected(kNetworks, 24), unit = Selected(kUnits, 29), type = Selected(kTypes, 19),
                      appl = Selected(kAppls, 19);
    const std::string none = None(), unknown = Unknown();
    const bool unitChosen = !unit.empty() && unit != none;
    APPLKEY& key = part.apk;
    if (unitChosen && unit.size() > 5 && type != unknown && appl != unknown) {
        // The unit must be of this type and the type must have this application.
        const std::string unitName = unit.substr(5, 30);
        // For " 012 PUMP" the name looked up is "PUMP". Status 4 means that no row matches and
        // leads to the same refusal as a missing application; other errors are shown as well.
        NETCNF row{};
        short st = UnitRow("where szIdCode = '" + TableText(unitName) + "' AND szZRCId = '" + TableText(type) + "'", row);
        std::vector<ZRCOBJ> views;
        bool applFound = false;
        if (st == 0) {
            std::vector<ZrcType> types;
            ReadZrcTypes(m_nFamily ? kFamilySystemManager : kFamilyFieldbus, types);
            for (const ZrcType& t : types) applFound = applFound || (t.id == type && t.appl == appl);
        } else if (st != 4) {
            SHOW_DB_ERROR("NETCNF", st);
        }
        if (!applFound) {
            ShowTextMessage(57351, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    if (!net.empty() && net != none && net.size() > 5) {
        NETCNF row{};
        if (UnitRow("where szIdCode = '" + TableText(net.substr(5)) + "'", row) == 0) {
            // The network's domain and subnet numbers travel in these two bytes; they stay zero if
            // the network has no row.
            key.byUnused[0] = static_cast<uint8_t>(std::atoi(row.DomainAdr));
            key.byUnused[1] = static_cast<uint8_t>(std::atoi(row.SubNetAdr));
        }
    }
    // The link.
    HWND links = Item(kLinks);
    const LRESULT li = ::SendMessage(links, CB_GETCURSEL, 0, 0);
    bool hasLink = false;
    if (li >= 0) {
        const LPARAM data = ::SendMessage(links, CB_GETITEMDATA, static_cast<WPARAM>(li), 0);
        // A marked entry is a link to an application, stored by type id and application name. The
        // type comes from the type list, since the entry's text holds only the application.
        if (data & 0x8000) {
            part.byObjectRefType = 1;
            zrfixed::Put(part.u.ZRCId.szZRCId, type.c_str());
            zrfixed::Put(part.u.ZRCId.szZrcAppl, Selected(kLinks, 16).c_str());
            hasLink = true;
        } else {
            part.byObjectRefType = 0;
            // The "none" entry carries 0, which is no link.
            part.u.wVuvudObjectId = data > 65529 ? 0 : static_cast<uint16_t>(data);
            hasLink = part.u.wVuvudObjectId != 0;
        }
    }
    char title[20] = {};
    ::GetDlgItemText(m_hWnd, kTitle, title, sizeof title);
    zrfixed::Put(part.szApplTitle, title);
    // Two outcomes are valid: nothing chosen in the four lists, or a real choice in each of them.
    // The second flag means that none of the four is "none". A mixture falls through to message
    // 73.
    const bool allNone = (net.empty() || net == none) && (unit.empty() || unit == none) && type == none && appl == none;
    const bool noneOfThem = !net.empty() && net != none && unitChosen && type != none && appl != none;
    if (allNone) {
        // An object without a unit must at least have a link or a title.
        if (!hasLink && !title[0]) {
            ShowTextMessage(78, MB_OK | MB_ICONINFORMATION);
            return false;
        }
        std::memcpy(key.szSysAdr, kAllUnits, sizeof kAllUnits);
        const std::string text = VuvudText(5024);
        zrfixed::Put(key.szZRCId, text.c_str());
        zrfixed::Put(key.szZrcAppl, text.c_str());
        return true;
    }
    if (noneOfThem && type != unknown && appl != unknown && net.size() >= 4 && unit.size() >= 4) {
        // Takes the three digits after the leading blank of each entry: " 003 LINE" and " 012
        // PUMP" give "003:012".
        std::snprintf(key.szSysAdr, sizeof key.szSysAdr, "%3.3s:%3.3s", net.c_str() + 1, unit.c_str() + 1);
        zrfixed::Put(key.szZRCId, type.c_str());
        zrfixed::Put(key.szZrcAppl, appl.c_str());
        return true;
    }
    ShowTextMessage(73, MB_OK | MB_ICONWARNING);
    return false;
}

bool CEditVuvudObjToolbox::ShowObjectPart(const MimicObject& part) {
    const APPLKEY& key = part.apk;
    SetDlgItemText(92, Formatted("%d,%d", key.wVuvudX, key.wVuvudY).c_str());
    const std::string adr = Text(key.szSysAdr, 8), type = Text(key.szZRCId, 14), appl = Text(key.szZrcAppl, 17);
    bool inLists = true;
    if (adr == kAllUnits) {
        ResetChoices();
        Select(kTypes, FindEntry(kTypes, None()));
    } else {
        int net = -1;
        // In family 0 the number is enough to find the network. In family 1 the unit's row gives
        // uVirAddr, which leads to the network's row and its name, and the entry must match in
        // number and name.
        if (m_nFamily == 0) {
            net = FindEntry(kNetworks, Formatted(" %3.3s", adr.c_str()));
        } else {
            NETCNF unit{}, head{};
            if (UnitRow("where szSysAdr = '" + zrsql::EscapeText(adr) + "' AND szZRCId = '" + TableText(type) + "'", unit) == 0 &&
                UnitRow(Formatted("where szSysAdr like '%s:%s' AND iUSType = %d AND uVirAddr = %lu order by szSysAdr",
                                 zrsql::EscapeText(adr.substr(0, 3)).c_str(), "%", 37, static_cast<unsigned long>(unit.uVirAddr)),
                          head) == 0)
                net = FindEntry(kNetworks, Formatted(" %3.3s %s", adr.c_str(), Text(head.szIdCode, 17).c_str()));
        }
        // Leaves before the lists, the link and the title are touched; only the coordinates have
        // changed by then.
        if (net < 0) return false;
        Select(kNetworks, net);
        // Forces FillUnits to read the list again even if it was filled for this network.
        m_network.clear();
        FillUnits();
        const int unit = FindEntry(kUnits, Formatted(" %3.3s", adr.c_str() + 4));
        // A missing unit does not stop the display: type, application, link and title are still
        // shown, and false is returned at the end.
        if (unit < 0) inLists = false;
        else Select(kUnits, unit);
        // FillApplications also rebuilds the links, so the applications of this type are in place
        // before the link is searched for.
        m_typeId.clear();
        FillApplications(type);
        SelectOrUnknown(kAppls, appl);
        SelectOrUnknown(kTypes, type);
    }
    // The link.
    HWND links = Item(kLinks);
    // An application link is matched by name among the marked entries, an empty link by the "none"
    // text, and a picture link by its id among the unmarked entries.
    auto findLink = [&]() -> int {
        const int n = static_cast<int>(::SendMessage(links, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            const LPARAM data = ::SendMessage(links, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
            char buf[64] = {};
            ::SendMessage(links, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            if (part.byObjectRefType == 1 && (data & 0x8000) && Text(part.u.ZRCId.szZrcAppl, 17) == buf) return i;
            if (part.byObjectRefType == 0 && part.u.wVuvudObjectId == 0 && None() == buf) return i;
            if (part.byObjectRefType == 0 && part.u.wVuvudObjectId != 0 && !(data & 0x8000) && data == part.u.wVuvudObjectId)
                return i;
        }
        return -1;
    };
    int link = findLink();
    // ResetChoices has just emptied the link list for an object without a unit, so the list is
    // filled and searched a second time.
    if (link < 0 && adr == kAllUnits && part.byObjectRefType == 0 && ::SendMessage(links, CB_GETCOUNT, 0, 0) == 0) {
        FillLinks();
        link = findLink();
    }
    if (link < 0) {
        link = FindEntry(kLinks, Unknown());
        if (link < 0) link = AddEntry(kLinks, Unknown(), 0, "transp");
    }
    Select(kLinks, link);
    SetDlgItemText(kTitle, Text(part.szApplTitle, 17).c_str());
    return inLists;
}

// ---- the frame's calls ----

void CEditVuvudObjToolbox::ResetForPicture(const char* pictFile) {
    ResetChoices();
    SetDlgItemText(kTitle, "");
    // Has to follow ResetChoices, which empties the links.
    FillLinks();
    SetDlgItemText(60, pictFile ? pictFile : "");
}

bool CEditVuvudObjToolbox::RefreshPictureEntry(uint16_t id, const char* name) {
    HWND links = Item(kLinks);
    const LRESULT selected = ::SendMessage(links, CB_GETCURSEL, 0, 0);
    bool wasSelected = false;
    const int n = static_cast<int>(::SendMessage(links, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const LPARAM data = ::SendMessage(links, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (!(data & 0x8000) && data == id) {
            // The entry is replaced to show the new name. Whether it was selected is noted before
            // the deletion, so the selection can move to the new entry. A picture not yet listed
            // is simply added.
            wasSelected = i == selected;
            ::SendMessage(links, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    const int i = AddEntry(kLinks, name, id, "transp");
    if (i < 0) return false;
    if (wasSelected) Select(kLinks, i);
    return true;
}

void CEditVuvudObjToolbox::DropPicture(uint16_t id) {
    HWND links = Item(kLinks);
    const int n = static_cast<int>(::SendMessage(links, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const LPARAM data = ::SendMessage(links, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        // Skips application entries; only a picture entry with this id is removed.
        if (!(data & 0x8000) && data == id) {
            ::SendMessage(links, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

void CEditVuvudObjToolbox::SwitchFamily(int family, bool lock) {
    // Comes first because the Fill methods below read the family.
    m_nFamily = family ? 1 : 0;
    IniWrite("DeviceType", m_nFamily ? "1" : "0");
    CheckRadioButton(95, 96, m_nFamily ? 96 : 95);
    FillNetworks();
    ResetChoices();
    FillTypes();
    // ResetChoices selected "none" before FillTypes rebuilt the type list, so the selection has to
    // be made again.
    for (int id : {kNetworks, kUnits, kTypes}) Select(id, FindEntry(id, None()));
    FillLinks();
    if (lock) EnableFamilyButtons(false);
}

void CEditVuvudObjToolbox::EnableFamilyButtons(bool on) {
    for (int id : {95, 96}) ::EnableWindow(Item(id), on);
}

void CEditVuvudObjToolbox::ReloadObjects() {
    // Without this, FillApplications would return early for the unchanged type and miss changed
    // descriptions.
    m_typeId.clear();
    if (!FillApplications(Selected(kTypes))) return;
    if (m_pFrame && m_pFrame->m_pPicture && m_pFrame->m_pPicture->GetSelParmCoordCount(kAllUnits) == 1) {
        APPLKEY key{};
        m_pFrame->m_pPicture->GetNextParmCoord(&key, 0);
        std::memcpy(key.szSysAdr, kAllUnits, sizeof kAllUnits);
        if (m_pFrame->m_pPicture->GetNextParmCoord(&key, ZRCNEXT_SELECTED)) {
            APPLKEY rewind{};
            m_pFrame->m_pPicture->GetNextParmCoord(&rewind, 0);
            m_pFrame->m_view.m_selected = key;
            MimicObject part{};
            part.apk = key;
            ShowObjectPart(part);
        }
    }
    if (m_pFrame) m_pFrame->RebuildPictureObject();
}

BOOL CEditVuvudObjToolbox::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == CBN_SELCHANGE) {
        switch (id) {
        case kNetworks:
            if (Selected(kNetworks) == None()) {
                ResetChoices();
                FillLinks();
            } else {
                FillUnits();
                Select(kTypes, FindEntry(kTypes, None()));
                // The application list is emptied here outside FillApplications. If the type were
                // still remembered, choosing it again would return early and leave only "none".
                m_typeId.clear();
                ::SendMessage(Item(kAppls), CB_RESETCONTENT, 0, 0);
                AddEntry(kAppls, None(), 0, "transp");
                Select(kAppls, 0);
            }
            return TRUE;
        case kUnits: OnUnitChosen(); return TRUE;
        case kTypes: FillApplications(Selected(kTypes)); return TRUE;
        default: return TRUE;
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case 95:
        case 96: SwitchFamily(id == 96 ? 1 : 0, false); return TRUE;
        case 2001:
            m_bOffline = IsDlgButtonChecked(2001) == BST_CHECKED;
            IniWrite("OfflineProg", m_bOffline ? "1" : "0");
            FillNetworks();
            // The placeholders depend on the switch, so the networks are read again, and the reset
            // makes the next network choice refill its units too.
            ResetChoices();
            return TRUE;
        case 58:
        case 59:
            IniWrite("PlantCommMode", id == 59 ? "2" : "1");
            if (m_pFrame) m_pFrame->m_nPlantCommMode = id == 59 ? 2 : 1;
            return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CEditVuvudObjToolbox::DrawSymbolItem(DRAWITEMSTRUCT* di) {
    // Windows sends item -1 when an empty combo box needs drawing, for example for its focus.
    if (static_cast<int>(di->itemID) < 0) return;
    char buf[128] = {};
    ::SendMessage(di->hwndItem, CB_GETLBTEXT, di->itemID, reinterpret_cast<LPARAM>(buf));
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    HBRUSH back = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(di->hDC, &di->rcItem, back);
    auto it = m_icons.find(buf);
    int x = di->rcItem.left + 2;
    if (it != m_icons.end()) {
        // The picture object is created at the first entry with an icon and then kept for later
        // drawing.
        if (!m_pSymbols) {
            m_pSymbols = std::make_unique<CZrcObject>(this);
            if (m_pFrame) m_pSymbols->SetSymbolPath(m_pFrame->m_settings.symbolDir.c_str());
        }
        if (HICON icon = m_pSymbols->GetImage(it->second.c_str(), 0))
            DrawIconEx(di->hDC, x, di->rcItem.top, icon, 16, 16, 0, nullptr, DI_NORMAL);
    }
    // The text starts 22 pixels from the left edge whether or not an icon was drawn, so all
    // entries line up.
    x += 20;
    SetBkMode(di->hDC, TRANSPARENT);
    SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = di->rcItem;
    text.left = x;
    DrawText(di->hDC, buf, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

LRESULT CEditVuvudObjToolbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (di->CtlID == kAppls || di->CtlID == kLinks) {
            DrawSymbolItem(di);
            return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mi->CtlID == kAppls || mi->CtlID == kLinks) {
            // Room for the 16 pixel icon and two pixels more. For a fixed-height list this message
            // can come before OnInitDialog, so it uses nothing but the control id.
            mi->itemHeight = 18;
            return TRUE;
        }
        break;
    }
    case WM_MOVE:
    case WM_SHOWWINDOW:
        if (m_pFrame) m_pFrame->m_view.m_nEraseOnce = 1;
        break;
    case WM_DESTROY: {
        CRect r;
        GetWindowRect(&r);
        // Saved while the window still has a rectangle. Negative coordinates become 0: a left edge
        // of -12 is stored as 0.
        IniWrite("ToolBoxPlacement", Formatted("%d,%d", std::max(0, static_cast<int>(r.left)), std::max(0, static_cast<int>(r.top))));
        break;
    }
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
