// The routines every dialog of the master control program shares: texts,
// message boxes, the user's right, the event log and the MCDEF header row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "SqlText.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"
#include "zrplatform/resource.h"

int g_Mode = 0;
GatewayMemory g_Memory;
HWND g_Dispatcher = nullptr;
HWND g_MainWindow = nullptr;
char g_Version[32] = "??";
uint8_t g_LastSettingsKey[4] = {};
unsigned g_PauseMs = 100;
McfEditorHook g_EditorHook = nullptr;

namespace {
// The task name: the frame's class name, upper case, cut to 8 characters.
constexpr const char* kTask = "PLANTFUN";
}  // namespace

std::string LoadMcfText(int id) {
    char text[201] = {};
    ZRGetStringTxtTaskName(kTask, id, text, sizeof text);
    return text;
}

namespace {

// The row of the text table for one control of a dialog; false without one.
bool DialogItemRow(int dialogId, int controlId, std::string& text, short& status) {
    status = DbOpen("TESKTEXT", -2, 0);
    if (status != 0) return false;
    TESKTEXT_KEY key{};
    std::memcpy(key.szTaskName, kTask, std::strlen(kTask));
    key.iTextType = TeskTextDialog;
    key.iIndex = static_cast<uint16_t>(dialogId);
    key.iSubIndex = static_cast<uint16_t>(controlId);
    TESKTEXT row{};
    const short rc = DbGet("TESKTEXT", 0, &key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0);
    const short close = DbClose("TESKTEXT", 0);
    status = rc == 2 ? 2 : close;
    if (rc != 0) return false;
    text.assign(row.szText, strnlen(row.szText, sizeof row.szText));
    return true;
}

// The control's text in the program's dialog, without its accelerator mark
// and button decorations (">> ", ".."); false when the dialog has no such control.
bool TemplateItemText(int dialogId, int controlId, std::string& out) {
    zrm::DialogTemplate t;
    if (!zrm::find_dialog_template(nullptr, MAKEINTRESOURCE(dialogId), t)) return false;
    for (const zrm::DialogItemTemplate& item : t.items) {
        if (item.id != controlId) continue;
        std::string text;
        for (char c : item.text)
            if (c != '&') text += c;
        const size_t first = text.find_first_not_of("> ");
        if (first == std::string::npos) return false;
        const size_t last = text.find_last_not_of(". ");
        out = text.substr(first, last - first + 1);
        return true;
    }
    return false;
}

}  // namespace

short LoadDialogItemText(int dialogId, int controlId, char* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    std::string text;
    short status = 0;
    if (!DialogItemRow(dialogId, controlId, text, status) && !TemplateItemText(dialogId, controlId, text)) {
        buffer[0] = 0;
        LoadString(nullptr, static_cast<UINT>(controlId), buffer, length);
        return status;
    }
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return status;
}

std::string LoadDialogItemText(int dialogId, int controlId, const char* fallback) {
    std::string text;
    short status = 0;
    if (DialogItemRow(dialogId, controlId, text, status)) return text;
    if (fallback) return fallback;
    char buffer[256] = {};
    LoadDialogItemText(dialogId, controlId, buffer, sizeof buffer);
    return buffer;
}

int McfMessageBox(int id, UINT style) {
    MessageBeep(MB_OK);
    return MessageBox(nullptr, LoadMcfText(id).c_str(), LoadMcfText(128).c_str(), style);
}

void ReportDbError(const char* table, short status) {
    char text[200];
    std::snprintf(text, sizeof text, "%s '%s' %s = %hd", LoadMcfText(208).c_str(), table, LoadMcfText(209).c_str(),
                  status);
    MessageBeep(MB_OK);
    MessageBox(nullptr, text, LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR);
}

int CheckUserFunctionRight(int function) {
    ZRTBRUG user{};
    const short st = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    if (st == 9 || st == 4) return 3;
    if (st != 0) return 2;
    if (function < 0 || function >= kUserRightCount) return 1;
    return user.iFktAutTb[function] == 1 ? 0 : 1;
}

bool EditorsViewOnly(bool setupInStep) {
    // Only a granted right lets the editors change anything; a failed read,
    // nobody signed on and the view-only mode keep them browsing.
    return !setupInStep || g_Mode == kModeView || CheckUserFunctionRight(kRightMasterControl) != 0;
}

int LookupFieldbusUnit(const char* network, int node, std::string* idCode, std::string* zrcId, std::string* desId,
                       uint8_t* usType) {
    char address[16];
    std::snprintf(address, sizeof address, "%-3.3s:%03d", network ? network : "", node);
    NETCNF row{};
    const short st = ReadGatewayUnit(address, row);
    if (st == 4 || st == 9) return 1;
    if (st != 0) {
        ReportDbError("NETCNF", st);
        return 2;
    }
    if (idCode) *idCode = std::string(row.szIdCode, strnlen(row.szIdCode, sizeof row.szIdCode));
    if (zrcId) *zrcId = std::string(row.szZRCId, strnlen(row.szZRCId, sizeof row.szZRCId));
    if (desId) *desId = std::string(row.szDesId, strnlen(row.szDesId, sizeof row.szDesId));
    if (usType) *usType = static_cast<uint8_t>(row.iUSType & 0xFF);
    return 0;
}

namespace {

// The gateway's own row (the field bus's, of its unit types) names it.
std::string GatewayName(const char* gateway) {
    std::string id;
    const char* colon = std::strchr(gateway, ':');
    const int node = colon ? std::atoi(colon + 1) : 0;
    return LookupFieldbusUnit(gateway, node, &id, nullptr, nullptr, nullptr) == 0 ? id : std::string("???");
}

bool InsertEvent(const std::string& header, const std::string& body) {
    EVENTLOG e{};
    e.byEventType = 16;
    ZRTBRUG user{};
    if (DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0) == 0)
        std::memcpy(e.szBrugInit, user.szBrugInit, sizeof e.szBrugInit - 1);
    else
        std::strcpy(e.szBrugInit, "???");
    GetNowText(e.dtTidStemp);
    const std::string text = (header + body).substr(0, 300);
    std::memcpy(e.szEventTxt, text.data(), text.size());
    const short st = DbInsertC("EVENTLOG", 0, &e, sizeof e);
    if (st != 0) ReportDbError("EVENTLOG", st);
    return st == 0;
}

}  // namespace

bool LogMcfEvent(const char* gateway, const std::vector<std::string>& names, int textId) {
    const std::string header = std::string(gateway) + " " + GatewayName(gateway) + "\n";
    const std::string tail = " " + LoadMcfText(textId);
    const size_t room = header.size() + tail.size() < 300 ? 300 - header.size() - tail.size() : 0;
    std::string body;
    for (size_t i = 0; i < names.size(); ++i) {
        body += (body.empty() ? "" : ", ") + names[i];
        const bool last = i + 1 == names.size();
        if (last || body.size() + 2 + names[i + 1].size() > room) {
            if (!InsertEvent(header, body + tail)) return false;
            body.clear();
        }
    }
    return true;
}

short ReadMcfRow(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref, McfRow& row, short op) {
    uint8_t key[4] = {number, slotType, slot, ref};
    return DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, op, 0);
}

McfRow McfRowKey(uint8_t number, uint8_t slotType, uint8_t slot, uint8_t ref) {
    McfRow row{};
    row.byMCFNo = number;
    row.bySlotType = slotType;
    row.bySlotNo = slot;
    row.byIORef = ref;
    return row;
}

bool SaveMcfHeader(uint8_t number, uint8_t type, const std::string& name, uint8_t* status) {
    McfRow h{};
    const short st = ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual);
    const bool insert = st == 4 || st == 9;
    if (insert) {
        h = McfRowKey(number, 0, 0, 0);
        reinterpret_cast<uint8_t*>(&h)[kRowType] = type;
    } else if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    uint8_t* b = reinterpret_cast<uint8_t*>(&h);
    b[kRowStatus] &= 0xF5;
    std::memset(b + kRowName, 0, 17);
    std::memcpy(b + kRowName, name.data(), std::min<size_t>(name.size(), 16));
    const short ws = insert ? DbInsertC("MCDEF", 0, &h, sizeof h) : DbUpdateC("MCDEF", 0, &h, sizeof h);
    if (ws != 0) {
        ReportDbError("MCDEF", ws);
        return false;
    }
    if (status) *status = b[kRowStatus];
    return true;
}

uint8_t HeaderType(const McfRow& row) { return reinterpret_cast<const uint8_t*>(&row)[kRowType]; }
uint8_t HeaderStatus(const McfRow& row) { return reinterpret_cast<const uint8_t*>(&row)[kRowStatus]; }
int32_t HeaderStamp(const McfRow& row) {
    int32_t s;
    std::memcpy(&s, reinterpret_cast<const uint8_t*>(&row) + kRowStamp, 4);
    return s;
}
std::string HeaderName(const McfRow& row) {
    const char* p = reinterpret_cast<const char*>(&row) + kRowName;
    return std::string(p, strnlen(p, 16));
}

// ---- change log of the editors ----

bool LogMcfLines(const char* gateway, const std::vector<std::string>& lines) {
    if (lines.empty()) return true;
    const std::string header = std::string(gateway) + " " + GatewayName(gateway) + "\n";
    // Every row repeats the header and the first line (what the lines are about).
    const std::string& first = lines[0];
    if (lines.size() == 1) return InsertEvent(header, first);
    std::string body;
    for (size_t i = 1; i < lines.size(); ++i) {
        body += "\n" + lines[i];
        const bool last = i + 1 == lines.size();
        if (last || header.size() + first.size() + body.size() + 1 + lines[i + 1].size() > 300) {
            if (!InsertEvent(header, first + body)) return false;
            body.clear();
        }
    }
    return true;
}
