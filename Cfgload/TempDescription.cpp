// The temporary copy of a description being edited (TMPDES under the
// temporary id), its rows, and the naming dialog that writes it back into
// ZRCDES under a name of the user's choice.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "SqlText.h"
#include "UploadDatabase.h"
#include "ZR32.h"

namespace {

// Every column after szDesId, in the table's order.
constexpr const char* kColumnsAfterId =
    "iBlockType, iBlockNo, iParNo, iGrp, byParType, Data_bVal, Data_iVal, Data_flVal, Data_tVal, Data_wVal, "
    "Data_lVal, Data_dwVal, Min_bVal, Min_iVal, Min_flVal, Min_tVal, Min_wVal, Min_lVal, Min_dwVal, Max_bVal, "
    "Max_iVal, Max_flVal, Max_tVal, Max_wVal, Max_lVal, Max_dwVal, fAtt, fDec, fEEprom, fReserved, iUSType, "
    "szParText, szParDefText, szGrpText, szGrpDefText, szZRCId, iGrpAut, fAPrio, fCustom1, fCustom2, fReserved1, "
    "byReserved_0, byReserved_1, byReserved_2";

std::string QuoteId(const char* id) { return zrsql::QuoteText(Trimmed(id, 13)); }

bool Execute(const std::string& sql) { return Cfgload_1_Execute(sql.c_str()) == 0; }

// The count a "SELECT COUNT(*)" gives; -1 when the statement failed.
long Count(const std::string& sql) {
    if (!Execute(sql)) return -1;
    char** row = Cfgload_1_GetFirstRecord();
    const long n = row && row[0] ? std::atol(row[0]) : 0;
    Cfgload_1_ClearSQLResult();
    return n;
}

long CountRows(const char* table, const char* id) {
    return Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE szDesId = " + QuoteId(id));
}


}  // namespace

std::vector<std::string> FirstColumn(const char* sql) {
    std::vector<std::string> out;
    if (Cfgload_1_Execute(sql) != 0) return out;
    for (char** row = Cfgload_1_GetFirstRecord(); row; row = Cfgload_1_GetNextRecord()) out.push_back(row[0] ? row[0] : "");
    Cfgload_1_ClearSQLResult();
    return out;
}

void ClearTempDescription(HWND) {
    WaitCursor wait;
    DbCloseC("TMPDES");
    DbOpenC("TMPDES", -1);
    // Every row of the table goes, whatever its id.
    ZRCDES row{};
    while (DbRelGetC("TMPDES", 0, &row, sizeof row, DbOpGetFirst, 0) == 0 && DbDeleteC("TMPDES", 0) == 0) {
    }
    Execute("DELETE FROM TMPDES");
}

int LoadGroupIntoTemp(HWND, const char* desId, const GroupLine& line) {
    WaitCursor wait;
    const std::string text = zrsql::QuoteText(Trimmed(line.szGrpText, sizeof line.szGrpText));
    const std::string level = std::to_string(line.iGrpAut);
    const std::string groupOf = " WHERE szGrpText = " + text + " AND iGrpAut = " + level + " ORDER BY iGrp DESC";
    std::vector<std::string> loaded =
        FirstColumn(("SELECT iGrp FROM TMPDES" + std::string(" WHERE szDesId = ") + zrsql::QuoteText(TEMP_DES_ID) +
                     " AND" + groupOf.substr(6))
                        .c_str());
    if (!loaded.empty()) return std::atoi(loaded[0].c_str());
    const std::string id = QuoteId(desId);
    std::vector<std::string> group =
        FirstColumn(("SELECT iGrp FROM ZRCDES WHERE szDesId = " + id + " AND" + groupOf.substr(6)).c_str());
    const int number = group.empty() ? 0 : std::atoi(group[0].c_str());
    const std::string from = " FROM ZRCDES WHERE szDesId = " + id + " AND szGrpText = " + text + " AND iGrpAut = " + level;
    Execute("INSERT IGNORE INTO TMPDES SELECT " + zrsql::QuoteText(TEMP_DES_ID) + ", " + kColumnsAfterId + from);
    return number;
}

int UpdateTempGroupTexts(HWND, const GroupSelection& s) {
    WaitCursor wait;
    const std::string where = " WHERE szDesId = " + zrsql::QuoteText(TEMP_DES_ID) + " AND iGrp = " + std::to_string(s.iGrp);
    const std::string text = zrsql::QuoteText(Trimmed(s.szGrpDefText, sizeof s.szGrpDefText));
    const long differing = Count("SELECT COUNT(*) FROM TMPDES" + where + " AND (NOT (szGrpDefText <=> " + text +
                                 ") OR iGrpAut <> " + std::to_string(s.iGrpAut) + ")");
    Execute("UPDATE TMPDES SET szGrpDefText = " + text + ", iGrpAut = " + std::to_string(s.iGrpAut) + where);
    return differing > 0 ? 1 : 0;
}

int RowToDescriptionRecord(ZRCDES* record, const std::vector<std::string>* row) {
    if (!record || !row || row->size() < 45) return 1;
    const auto& r = *row;
    auto i = [&](size_t k) { return std::atoi(r[k].c_str()); };
    ZRCDES d{};
    std::snprintf(d.szDesId, sizeof d.szDesId, "%s", r[0].c_str());
    d.iBlockType = static_cast<int16_t>(i(1));
    d.iBlockNo = static_cast<int16_t>(i(2));
    d.iParNo = static_cast<int16_t>(i(3));
    d.iGrp = static_cast<int16_t>(i(4));
    d.byParType = static_cast<uint8_t>(i(5));
    DesValue* values[3] = {&d.Data, &d.Min, &d.Max};
    for (size_t v = 0; v < 3; ++v) {
        const size_t base = 6 + 7 * v;  // bVal iVal flVal tVal wVal lVal dwVal
        DesValue& x = *values[v];
        switch (d.byParType) {
        case 0: case 249: x.iVal = static_cast<int16_t>(i(base + 1)); break;
        case 246: x.lVal = std::atol(r[base + 5].c_str()); break;
        case 247: x.dwVal = static_cast<uint32_t>(std::strtoul(r[base + 6].c_str(), nullptr, 10)); break;
        case 248: x.bVal = static_cast<int16_t>(i(base)); break;
        case 250: case 253: x.flVal = static_cast<float>(std::atof(r[base + 2].c_str())); break;
        case 251: x.tVal = static_cast<int16_t>(i(base + 3)); break;
        case 252: x.wVal = static_cast<uint16_t>(i(base + 4)); break;
        default: break;
        }
    }
    d.fAtt = static_cast<uint8_t>(i(27) & 3);
    d.fDec = static_cast<uint8_t>(i(28) & 3);
    d.fEEprom = static_cast<uint8_t>(i(29) & 1);
    d.fReserved = static_cast<uint8_t>(i(30) & 7);
    d.iUSType = static_cast<int16_t>(i(31));
    std::snprintf(d.szParText, sizeof d.szParText, "%s", r[32].c_str());
    std::snprintf(d.szParDefText, sizeof d.szParDefText, "%s", r[33].c_str());
    std::snprintf(d.szGrpText, sizeof d.szGrpText, "%s", r[34].c_str());
    std::snprintf(d.szGrpDefText, sizeof d.szGrpDefText, "%s", r[35].c_str());
    std::snprintf(d.szZRCId, sizeof d.szZRCId, "%s", r[36].c_str());
    d.iGrpAut = static_cast<int16_t>(i(37));
    d.fAPrio = static_cast<uint8_t>(i(38) & 3);
    d.fCustom1 = static_cast<uint8_t>(i(39) & 1);
    d.fCustom2 = static_cast<uint8_t>(i(40) & 1);
    d.fReserved1 = static_cast<uint8_t>(i(41) & 15);
    for (size_t k = 0; k < 3; ++k) d.byReserved[k] = static_cast<uint8_t>(i(42 + k));
    *record = d;
    return 0;
}

int CheckNewDescriptionName(HWND dialog, const char* currentId, char* newId) {
    char text[40] = {};
    GetDlgItemText(dialog, IDC_NAME, text, 34);
    TrimTrailingBlanks(text);
    int kind = 0;
    ParseDesIdFromDisplay(kind, newId, text);
    switch (kind) {
    case kDesDefault: {
        if (IsDlgButtonChecked(dialog, IDC_ASDEFAULT) != BST_CHECKED) return 5;
        const long n = CountRows("ZRCDES", newId);
        return n < 0 || n > 0 ? 4 : 5;
    }
    case kDesCustom: {
        TrimTrailingBlanks(newId);
        const long n = CountRows("ZRCDES", newId);
        if (n < 0) return 4;
        if (n > 0 && Trimmed(newId, 13) != Trimmed(currentId, 13)) return 6;
        return 4;
    }
    case kDesIllegal: case kDesTooLong:
        CfgMessageBoxId(dialog, kind == kDesIllegal ? 526 : 748, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, IDC_NAME));
        return 0;
    default: return 0;
    }
}

int SaveTempDescription(HWND dialog, const char* currentId, const char* newIdIn) {
    char newId[14] = {};
    std::memcpy(newId, newIdIn, strnlen(newIdIn, 13));
    TrimTrailingBlanks(newId);
    int kind = 0;
    if (CountRows("ZRCDES", newId) > 0) {
        const std::string q = CfgText(539) + " " + FormatDesIdForDisplay(kind, newId);
        if (CfgMessageBox(dialog, q, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    }
    PumpWaitingMessages();
    WaitCursor wait;
    for (int id : {int(IDOK), int(IDCANCEL), int(IDC_NAME)}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    const bool differ = Trimmed(currentId, 13) != Trimmed(newId, 13);
    const long count = differ ? CountRows("ZRCDES", currentId) : CountRows("TMPDES", TEMP_DES_ID);
    AttachInlineProgress(dialog, IDC_BAR, static_cast<int>(std::max(0L, count)));
    ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, true);
    const std::string temp = zrsql::QuoteText(TEMP_DES_ID);
    // Under a new name the groups that were not edited come along unchanged.
    if (differ)
        Execute("INSERT IGNORE INTO TMPDES SELECT " + temp + ", " + kColumnsAfterId + " FROM ZRCDES WHERE szDesId = " +
                QuoteId(currentId) + " AND iGrp NOT IN (SELECT iGrp FROM (SELECT DISTINCT iGrp FROM TMPDES WHERE "
                "szDesId = " + temp + ") AS edited)");
    Execute("REPLACE INTO ZRCDES SELECT " + QuoteId(newId) + ", " + kColumnsAfterId + " FROM TMPDES WHERE szDesId = " +
            temp);
    ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
    WriteEventLogEntry((CfgText(605) + ": " + FormatDesIdForDisplay(kind, newId)).c_str());
    for (int id : {int(IDOK), int(IDCANCEL), int(IDC_NAME)}) EnableWindow(GetDlgItem(dialog, id), TRUE);
    return 1;
}

namespace {

struct Naming {
    char* callerId = nullptr;
    char current[14] = {};
    char next[14] = {};
    int result = 0;
};
Naming g_naming;

void SaveDialogAction(HWND dialog, int event) {
    switch (event) {
    case 0:
        DetachInlineProgress(dialog, IDC_BAR);
        EndDialog(dialog, g_naming.result);
        break;
    case IDOK + 100:
        if (const int r = CheckNewDescriptionName(dialog, g_naming.current, g_naming.next))
            PostMessage(dialog, WM_CFG_EVENT, static_cast<WPARAM>(r), 0);
        break;
    case IDCANCEL + 100: PostMessage(dialog, WM_CFG_EVENT, 0, 0); break;
    case 4:
        g_naming.result = SaveTempDescription(dialog, g_naming.current, g_naming.next);
        if (g_naming.result == 1 && g_naming.callerId) {
            std::memset(g_naming.callerId, 0, 14);
            std::memcpy(g_naming.callerId, g_naming.next, strnlen(g_naming.next, 13));
            TrimTrailingBlanks(g_naming.callerId);
        }
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        break;
    case 5: case 6:
        CfgMessageBoxId(dialog, event == 5 ? 523 : 524, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, IDC_NAME));
        break;
    default: break;
    }
}

}  // namespace

INT_PTR CALLBACK Cfgload012Cmd_save_des_file_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    int kind = 0;
    switch (msg) {
    case WM_INITDIALOG:
        g_naming = Naming{};
        g_naming.callerId = reinterpret_cast<char*>(lParam);
        if (g_naming.callerId) std::memcpy(g_naming.current, g_naming.callerId, 13);
        AttachInlineProgress(dialog, IDC_BAR, 100);
        ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
        InitDialogWindow(g_Instance, dialog, IDD_SAVEDES, 0);
        SendDlgItemMessage(dialog, IDC_NAME, EM_LIMITTEXT, 32, 0);
        {
            const std::string shown = FormatDesIdForDisplay(kind, g_naming.current);
            if (kind == kDesCustom) SetDlgItemText(dialog, IDC_NAME, shown.c_str());
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_ASDEFAULT) {
            const bool set = IsDlgButtonChecked(dialog, IDC_ASDEFAULT) == BST_CHECKED;
            if (set) SetDlgItemText(dialog, IDC_NAME, FormatDesIdForDisplay(kind, g_EditedZrcId).c_str());
            EnableWindow(GetDlgItem(dialog, IDC_NAME), set ? FALSE : TRUE);
        } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            SaveDialogAction(dialog, LOWORD(wParam) + 100);
        }
        return TRUE;
    case WM_CFG_EVENT:
        if (wParam == 0 || wParam == 4 || wParam == 5 || wParam == 6) SaveDialogAction(dialog, static_cast<int>(wParam));
        return TRUE;
    }
    return FALSE;
}

int CopyDescriptionToTemp(const char* desId) {
    // The rows keep their own id: the conversion walks them by the target's id.
    if (!Execute("INSERT INTO TMPDES SELECT * FROM ZRCDES WHERE szDesId = " + QuoteId(desId))) return 0;
    const long copied = CountRows("TMPDES", desId);
    return copied < 0 ? 0 : static_cast<int>(copied);
}
