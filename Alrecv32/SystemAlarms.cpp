// System alarms: stored events of the suite, their accept window and
// acceptance, and the receiver's own reports.
#include <cstdio>
#include <cstring>

#include "Alrecv32.h"
#include "DialogManager.h"
#include "EVENTLOG.h"
#include "GlobalStruct.h"
#include "PlaceholderMessages.h"
#include "SYSTALAR.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"

using alrecv::SystemAlarmCopy;

namespace {

void ReportAcceptError(short rc, const char* table) {
    const std::string s = std::to_string(rc);
    ShowPlaceholderMessage(410, 3, s.c_str(), table, "Alrecv005s");
}

}  // namespace

void CountSystemAlarms() {
    int32_t n = 0;
    SYSTALAR row{};
    for (short rc = DbRelGetC("SYSTALAR", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
         rc = DbRelGetC("SYSTALAR", 0, &row, sizeof row, DbOpGetNext, 0))
        ++n;
    Ar().systemAlarms = n;
}

void StoreSystemEvent(const char* time, const char* text, const char* type, int externalCopy) {
    AlrecvState& a = Ar();
    SYSTALAR row{};
    std::memcpy(row.dtAOpsTid, time, 20);
    TerminateFields(row.dtAOpsTid);
    std::memcpy(row.szEventTxt, text, 133);
    row.szEventTxt[132] = 0;
    std::memcpy(row.szEventNo, type, 3);
    row.szEventNo[2] = 0;
    char name[21] = {};
    ZRGetStringTxtTaskName(kAlrecvTask, 500 + std::atoi(row.szEventNo), name, sizeof name);
    if (!name[0]) std::memset(name, '?', 20);
    std::memcpy(row.szEventTypeTxt, name, 21);
    if (DbInsertC("SYSTALAR", 0, &row, sizeof row) == 0) {
        ++a.systemAlarms;
        AlrecvSendCopy(a.win64, &row, sizeof row, AR_KIND_SYSTEM_ROW);
    }
    PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, 0);
    if (DlgWindowOfTemplateOpen(IDD_ALARM)) PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, 0);
    if (a.settings.alarmPrint) {
        alrecv::PrintRecord pr{};
        pr.iARappType = 204;
        pr.byNetAdr = a.settings.pcNet;
        pr.byBusAdr = a.settings.pcNode;
        std::memcpy(pr.dtTidStemp, row.dtAOpsTid, 20);
        std::memcpy(pr.sys.SYSLOGTP, row.szEventNo, 3);
        std::memcpy(pr.sys.SYSLOGTPTX, row.szEventTypeTxt, 21);
        std::memcpy(pr.sys.SYSLOGTX, row.szEventTxt, 133);
        QueueReport(pr);
    }
    if (a.settings.alarmSound >= 1) a.beep = static_cast<int16_t>(2 * a.settings.beepLength);
    if (externalCopy == 1) {
        alrecv::ExternalAlarmRecord x{};
        x.byNetAdr = a.settings.pcNet;
        x.byBusAdr = a.settings.pcNode;
        std::memcpy(x.dtAOpsTid, row.dtAOpsTid, 20);
        x.byAlarmStat = 1;
        x.system = 1;
        std::memcpy(x.sys.number, row.szEventNo, 3);
        std::memcpy(x.sys.name, row.szEventTypeTxt, 21);
        std::memcpy(x.sys.text, row.szEventTxt, 133);
        SendToExternalClient(x);
    }
}

void StoreReport(const char* type, const std::string& text, int externalCopy) {
    char now[20];
    AddSecondsText(now, 0);
    char buf[133] = {};
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    StoreSystemEvent(now, buf, type, externalCopy);
}

void ReportTableError(const char* table, int status, const char* module) {
    static int position = 0;
    const std::string s = std::to_string(status);
    const std::string m = std::string(module) + " - " + std::to_string(++position);
    StoreReport("06", FormatPlaceholderText(410, 3, s.c_str(), table, m.c_str()));
}

void SystemEventIntake(uint16_t handle) {
    SystemEventRecord r{};
    const short rc = ZRGlobalGetStructC(handle, &r, sizeof r);
    ZRGlobalDeleteStructC(handle);
    if (rc != 0) return;
    StoreSystemEvent(reinterpret_cast<const char*>(&r.time), r.text, r.number, 1);
}

void RefreshSystemWindow(int bringToFront) {
    AlrecvState& a = Ar();
    SYSTALAR row{};
    const short rc = DbRelGetC("SYSTALAR", 0, &row, sizeof row, DbOpGetLast, 0);
    if (rc != 0 && rc != 9 && rc != 4) return;
    if ((a.settings.hidePopUp && a.win64) || rc != 0) {
        DlgClose(IDD_SYSTEM_ALARM);
        std::memset(&a.shownSystem, 0, sizeof a.shownSystem);
        if (a.unaccepted <= 0) ShowIcon(false);
        return;
    }
    ShowIcon(true);
    const bool opened = !DlgWindowOfTemplateOpen(IDD_SYSTEM_ALARM);
    if (opened) DlgOpen(IDD_SYSTEM_ALARM, 0);
    char buf[200];
    std::snprintf(buf, sizeof buf, "%03u:%03u", a.settings.pcNet, a.settings.pcNode);
    DlgSetField(IDD_SYSTEM_ALARM, 2, 3, buf);
    DlgSetField(IDD_SYSTEM_ALARM, 2, 10, "");
    FillTimeAndCount(IDD_SYSTEM_ALARM, row.dtAOpsTid);
    std::snprintf(buf, sizeof buf, "%s   %s", row.szEventNo, row.szEventTypeTxt);
    DlgSetField(IDD_SYSTEM_ALARM, 2, 4, buf);
    DlgSetField(IDD_SYSTEM_ALARM, 2, 11, row.szEventTxt);
    const HWND dlg = DlgWindowOfTemplate(IDD_SYSTEM_ALARM);
    BringAcceptDialog(dlg, opened, bringToFront);
    DlgSlotAlloc(IDD_SYSTEM_ALARM);
    DlgMarkChanged(a.mainWindow, IDD_SYSTEM_ALARM, 2);
    std::memset(&a.shownSystem, 0, sizeof a.shownSystem);
    std::memcpy(a.shownSystem.dtAOpsTid, row.dtAOpsTid, 20);
}

int AcceptSystemAlarm(SystemAlarmCopy& c, int bringToFront) {
    AlrecvState& a = Ar();
    c.BrugInit[24] = 0;
    if (!c.BrugInit[0] && !TakeSignedOnUser(c.BrugInit)) return 0;
    SYSTALAR row{};
    char key[20];
    std::memcpy(key, c.dtAOpsTid, 20);
    short rc = DbGetC("SYSTALAR", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0);
    if (rc == 4 || rc == 9) {
        UnknownAcceptance(c.BrugInit, c.dtAKvitTid);
        PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, MAKELONG(0, bringToFront));
        return 1;
    }
    if (rc != 0) {
        ReportAcceptError(rc, "SYSTALAR");
        return 0;
    }
    rc = DbDeleteC("SYSTALAR", 0);
    if (rc != 0) {
        if (rc != 80) ReportAcceptError(rc, "SYSTALAR");
        return 0;
    }
    DlgClose(IDD_MESSAGE);
    char now[20];
    AddSecondsText(now, 0);
    if (a.settings.acknoPrint) {
        alrecv::PrintRecord pr{};
        pr.iARappType = 208;
        pr.byNetAdr = a.settings.pcNet;
        pr.byBusAdr = a.settings.pcNode;
        std::memcpy(pr.dtTidStemp, now, 20);
        std::memcpy(pr.BrugInit, c.BrugInit, 25);
        std::memcpy(pr.sys.SYSLOGTP, row.szEventNo, 3);
        std::memcpy(pr.sys.SYSLOGTPTX, row.szEventTypeTxt, 21);
        std::memcpy(pr.sys.SYSLOGTX, row.szEventTxt, 133);
        QueueReport(pr);
    }
    --a.systemAlarms;
    if (a.settings.logEvents) {
        EVENTLOG e{};
        e.byEventType = static_cast<uint8_t>(std::atoi(row.szEventNo));
        std::memcpy(e.dtTidStemp, row.dtAOpsTid, 20);
        std::snprintf(e.szEventTxt, sizeof e.szEventTxt, "%s\n%-15.15s %s-%s-%s  %s:%s:%s  (%s)", row.szEventTxt,
                      AlrecvText(604).c_str(), now, now + 5, now + 8, now + 11, now + 14, now + 17, c.BrugInit);
        std::snprintf(e.szBrugInit, sizeof e.szBrugInit, "%.8s", c.BrugInit);
        if (short r2 = DbInsertC("EVENTLOG", 0, &e, sizeof e); r2 != 0) ReportTableError("EVENTLOG", r2, "Alrecv005-1");
    }
    PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, MAKELONG(0, bringToFront));
    if (DlgWindowOfTemplateOpen(IDD_ALARM)) PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, 0);
    return 1;
}

void AcceptShownSystemAlarm() {
    AlrecvState& a = Ar();
    SystemAlarmCopy c = a.shownSystem;
    if (!c.dtAOpsTid[0]) return;
    AddSecondsText(c.dtAKvitTid, 0);
    std::memset(c.BrugInit, 0, sizeof c.BrugInit);
    if (AcceptSystemAlarm(c, 1) == 1) AlrecvSendCopy(a.win64, &c, sizeof c, AR_KIND_SYSTEM_ACCEPTED);
}

void AcceptSystemRequest(WPARAM sender, uint16_t handle) {
    AlrecvState& a = Ar();
    SystemAlarmCopy c{};
    WORD result = 0;
    if (ZRGlobalGetStructC(handle, &c, sizeof c) == 0) {
        // The signed-on user accepts, whatever the request names.
        std::memset(c.BrugInit, 0, sizeof c.BrugInit);
        if (AcceptSystemAlarm(c, 0) == 1) {
            ZRGlobalUpdateStructC(handle, &c, sizeof c);
            result = FB_ACCEPTED;
        }
    }
    PostMessage(reinterpret_cast<HWND>(sender), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(a.mainWindow),
                MAKELONG(result, AR_ACCEPT_SYSTEM));
}
