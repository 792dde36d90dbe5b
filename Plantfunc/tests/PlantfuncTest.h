// Helpers of the master control program's tests: fixed text fields, the
// lines of a list box and the header row of a function.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NETCNF.h"
#include "Plantfunc.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/printdlg.h"

namespace plantfunctest {

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

inline bool IsListView(HWND list) {
    char cls[64] = {};
    GetClassName(list, cls, sizeof cls);
    return strcasecmp(cls, WC_LISTVIEW) == 0;
}

// A line of a list box or a list view row clicked as the user does it.
inline bool Choose(HWND list, int index, UINT mods = 0) {
    return IsListView(list) ? zrm::driver::click_item(list, index, mods) : zrm::driver::choose(list, index, mods);
}
inline bool DoubleClick(HWND list, int index) {
    return IsListView(list) ? zrm::driver::double_click_item(list, index) : zrm::driver::double_click(list, index);
}

// The lines of a list box, or the rows of a list view with their cells
// separated by tabs.
inline std::vector<std::string> Lines(HWND list) {
    std::vector<std::string> out;
    if (IsListView(list)) {
        const int columns = Header_GetItemCount(ListView_GetHeader(list));
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            std::string line;
            for (int c = 0; c < columns; ++c) {
                char b[160] = {};
                ListView_GetItemText(list, i, c, b, sizeof b);
                line += (c ? "\t" : "") + std::string(b);
            }
            out.push_back(line);
        }
        return out;
    }
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[160] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        out.push_back(b);
    }
    return out;
}

// Stores the header row of a function.
inline void Header(uint8_t number, uint8_t type, const char* name, uint8_t status = 0) {
    McfRow r{};
    r.byMCFNo = number;
    uint8_t* b = reinterpret_cast<uint8_t*>(&r);
    b[kRowType] = type;
    b[kRowStatus] = status;
    std::memcpy(b + kRowName, name, std::strlen(name));
    ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
}

// A reference row (automatic: block type 255) or another row of a function.
inline McfRow RefRow(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref, uint16_t flags = 0) {
    McfRow r{};
    r.byMCFNo = number;
    r.bySlotType = slotType;
    r.bySlotNo = slot;
    r.byIORef = ref;
    r.wValue = flags;
    if (slotType == kSlotInputs || slotType == kSlotOutputs) std::memset(r.byContent, 255, 3);
    return r;
}

// The NETCNF row of a unit of network 12's kind (unit types 32 and 33).
inline void NetUnit(const char* adr, int16_t type, const char* idCode, uint16_t checksum = 0x1234, uint8_t version = 1) {
    NETCNF u{};
    Put(u.szSysAdr, adr);
    Put(u.szIdCode, idCode);
    Put(u.szZRCId, "08412345V1.02");
    Put(u.szDesId, "DES-A");
    u.iUSType = type;
    u.byMCBVersNo = version;
    u.wNetCnfCheckSum = checksum;
    Put(u.DomainAdr, "00");
    Put(u.SubNetAdr, "000");
    ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
}

// Puts function `number` of MCDEF into the gateway of the first-generation
// line-driver stand-in (window `standin`) as a download would leave it;
// the telegrams built go to `telegrams` when given.
inline void PutIntoGateway(HWND standin, const char* gateway, uint8_t number, uint8_t type,
                           std::vector<std::vector<uint8_t>>* built = nullptr) {
    McfDownloadInput in;
    std::strcpy(in.gateway, gateway);
    in.number = number;
    GetMcfTypeCommandSet(type, in.slots);
    std::vector<std::vector<uint8_t>> telegrams;
    ASSERT_TRUE(BuildFunctionTelegrams(in, telegrams));
    for (auto& t : telegrams) {
        COPYDATASTRUCT cd{3, static_cast<DWORD>(t.size()), t.data()};
        SendMessage(standin, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    }
    if (built) *built = std::move(telegrams);
}

// An optimiser picker as a user leaves it: the first `count` loops with
// letter "A" of its list (column 1 shows the letter in both pickers) chosen, then OK.
inline void PickLoops(HWND picker, int listId, int count) {
    HWND list = GetDlgItem(picker, listId);
    for (int i = 0, n = 0; i < ListView_GetItemCount(list) && n < count; ++i) {
        char t[8] = {};
        ListView_GetItemText(list, i, 1, t, sizeof t);
        if (std::string(t) != "A") continue;
        ListView_SetItemState(list, i, LVIS_SELECTED, LVIS_SELECTED);
        ++n;
    }
    zrm::driver::click(picker, IDOK);
}

// A report's printer choice: the print dialog opens with the flags the
// reports use, owned by the "Printing MCF blocks" dialog; cancelled, it
// prints nothing.
// The text of a printed PDF (through `scratch`), each run of blanks folded to one.
inline std::string PdfText(const std::string& pdf, const std::string& scratch) {
    EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + scratch + "'").c_str()), 0) << pdf;
    std::ifstream file(scratch);
    std::string all;
    for (char ch; file.get(ch);)
        if (ch != ' ' || all.empty() || all.back() != ' ') all += ch;
    return all;
}

// The page count of a printed PDF (through `scratch`).
inline int PdfPages(const std::string& pdf, const std::string& scratch) {
    EXPECT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + scratch + "'").c_str()), 0) << pdf;
    std::ifstream file(scratch);
    const std::string info((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t pages = info.find("Pages:");
    return pages == std::string::npos ? -1 : std::atoi(info.c_str() + pages + 6);
}

inline void ExpectReportPrinterChoice(const std::function<bool()>& print) {
    DWORD flags = 0;
    std::string owner;
    zrm::print::set_print_dialog_policy([&](const PRINTDLGA& call, std::string&, DEVMODEA&) {
        flags = call.Flags;
        char caption[64] = {};
        GetWindowText(call.hwndOwner, caption, sizeof caption);
        owner = caption;
        return false;
    });
    const size_t before = zrm::print::jobs().size();
    EXPECT_FALSE(print());
    zrm::print::set_print_dialog_policy(nullptr);
    EXPECT_EQ(zrm::print::jobs().size(), before);
    EXPECT_EQ(flags, static_cast<DWORD>(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE |
                                        PD_USEDEVMODECOPIESANDCOLLATE));
    EXPECT_EQ(owner, "Printing MCF blocks");
}

}  // namespace plantfunctest
