// The printed lists: a parameter description group by group, or the unit
// list of the upload dialog line by line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "DescriptionFile.h"
#include "ListPrint.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"

namespace {

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }


void Line(const std::string& text) { Prnt000PrintLine(text.c_str(), static_cast<int>(text.size())); }

std::string RowLine(const ZRCDES& r) {
    const char mark = r.fCustom1 || r.fCustom2 ? '*' : '-';
    const std::string priority = r.iGrp == 0 ? std::to_string(r.fAPrio + 1) : " ";
    const std::string custom = Field(r.szParDefText, sizeof r.szParDefText);
    if (!custom.empty()) return CfgFormat("     %-31s  %c             %s", custom.c_str(), mark, priority.c_str());
    return CfgFormat("  %-31s     %c             %s", Field(r.szParText, sizeof r.szParText).c_str(), mark,
                  priority.c_str());
}

std::string DetailLine(const ZRCDES& r) {
    const char* head = "  ----------------------- %02d, %02d, %02d, %02d, ";
    const std::string h = CfgFormat(head, r.iBlockType, r.iBlockNo, r.iParNo, r.byParType);
    switch (r.byParType) {
    case 0: case 248: case 249: case 251: return h + CfgFormat("%7d, %7d", r.Min.iVal, r.Max.iVal);
    case 246: case 247: return h + CfgFormat("%7ld, %7ld", static_cast<long>(r.Min.lVal), static_cast<long>(r.Max.lVal));
    case 252: return h + CfgFormat("%7u, %7u", r.Min.wVal, r.Max.wVal);
    default: return h + CfgFormat("%7.7g, %7g", r.Min.flVal, r.Max.flVal);
    }
}

}  // namespace

std::vector<ZRCDES> DescriptionPrintRows(const char* desId) {
    // Groups ascending; in each the measurements, then the settings, in key order.
    std::vector<ZRCDES> ordered;
    const std::vector<ZRCDES> all = ReadDescriptionRows(desId);
    for (size_t i = 0; i < all.size();) {
        size_t end = i;
        while (end < all.size() && all[end].iGrp == all[i].iGrp) ++end;
        for (int phase = 0; phase < 2; ++phase)
            for (size_t k = i; k < end; ++k)
                if (all[k].fAtt == phase) ordered.push_back(all[k]);
        i = end;
    }
    return ordered;
}

void PrintingUser(std::string& user, std::string& initials) {
    user.assign(20, '?');
    initials.assign(8, '?');
    ZRTBRUG u{};
    DbOpenC("ZRTBRUG", -2);
    if (DbRelGetC("ZRTBRUG", 0, &u, sizeof u, DbOpGetFirst, 0) == 0) {
        user = Field(u.szBrugNavn, sizeof u.szBrugNavn);
        initials = Field(u.szBrugInit, sizeof u.szBrugInit);
    }
    DbCloseC("ZRTBRUG");
}

int UsablePrintLines(int linesPerPage) { return ((linesPerPage - 3) / 4) * 4 + 3; }

int PrintDescriptionOrUnitList(HWND window, int mode, const char* desId, const char* shownName) {
    char face[32] = {};
    GetPrivateProfileString("Fonts", "DefaultFont", "MS Sans Serif", face, sizeof face, TeskIniFile());
    const bool extended = GetPrivateProfileInt("Configuration", "ZRCLayOut", 0, TeskIniFile()) != 0;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int opened = Prnt000OpenPrinter(1, TeskIniFile());
    HFONT font = nullptr;
    if (opened == 0 || opened == 1) font = Prnt000SelectFont(Prnt000GetDC(), 10, 400, 0x31, face);
    if (opened != 0 && opened != 1) {
        if (opened == 2) Prnt000ClosePrinter();
        CfgMessageBox(window, CfgText(opened == 2 ? 485 : 484), MB_OK | MB_ICONWARNING);
        SetCursor(old);
        return opened;
    }
    const std::string header =
        mode == 1 ? CfgFormat("  %-31s %-15s %-15s", CfgText(591, 31).c_str(), CfgText(594, 16).c_str(),
                           CfgText(593, 16).c_str())
                  : CfgFormat(" %-10s %-16s %-14s  %-14s%s", CfgText(490, 21).c_str(), CfgText(491, 36).c_str(),
                           CfgText(492, 17).c_str(), CfgText(493, 17).c_str(), CfgText(494, 6).c_str());
    std::string user, initials;
    PrintingUser(user, initials);
    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    const std::string title =
        (mode == 1 ? CfgText(582) + " " + (shownName ? shownName : "") : CfgText(401)).substr(0, 80);
    int status = Prnt000StartDoc(title.c_str());
    if (status != 0) {
        if (font) DeleteObject(font);
        Prnt000ClosePrinter();
        SetCursor(old);
        return status;
    }
    std::vector<std::string> lines;
    std::vector<ZRCDES> rows;
    if (mode == 1) {
        rows = DescriptionPrintRows(desId);
    } else {
        HWND list = GetDlgItem(window, IDC_UNITS);
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char b[200] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
            lines.emplace_back(b);
        }
    }
    const size_t count = mode == 1 ? rows.size() : lines.size();
    const int usable = UsablePrintLines(Prnt000GetLinesPerPage());
    int current = usable - 1, page = 0, lastGroup = -1, lastPhase = -1;
    for (size_t i = 0; i < count; ++i) {
        const ZRCDES* r = mode == 1 ? &rows[i] : nullptr;
        if (r && r->iGrp != lastGroup) current += 8;
        bool newPage = false;
        if (current >= usable - 1) {
            if (page > 0) {
                lastGroup = -1;
                if (Prnt000NewPage() < 0) break;
            }
            ++page;
            Line(title);
            Line(CfgFormat("%-20.20s %-20.20s %-8.8s  %2s.%2s.%2s %2s:%2s %5.6s %d", CfgText(480, 24).c_str(),
                        user.c_str(), initials.c_str(), now.szYear, now.szMonth, now.szDay, now.szHour,
                        now.szMinute, CfgText(481, 10).c_str(), page));
            Line("");
            Line(header);
            Line(std::string(header.size(), '='));
            newPage = true;
        }
        if (r) {
            if (r->iGrp != lastGroup) {
                if (!newPage) Line(""), Line("");
                const std::string custom = Field(r->szGrpDefText, sizeof r->szGrpDefText);
                const std::string plain = Field(r->szGrpText, sizeof r->szGrpText);
                Line(extended ? CfgFormat("%-32s %03d", plain.c_str(), r->iGrp) : custom.empty() ? plain : custom);
                lastPhase = -1;
            }
            if (r->fAtt != lastPhase && r->iGrp != 0) {
                Line("");
                Line(CfgFormat(" '%s' %s", CfgText(r->fAtt == 0 ? 595 : 596, 35).c_str(),
                            extended ? " -- B.Type, B.No, P.No, P.Type, Min, Max" : ""));
                lastPhase = r->fAtt;
            }
            Line(RowLine(*r).substr(0, 80));
            if (extended) Line(DetailLine(*r).substr(0, 80));
            lastGroup = r->iGrp;
        } else {
            Line(lines[i].substr(0, 80));
        }
        current = Prnt000GetLineNo();
    }
    Prnt000EndDoc();
    SetCursor(old);
    Prnt000ClosePrinter();
    if (font) DeleteObject(font);
    return 0;
}
