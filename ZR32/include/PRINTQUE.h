// Print requests waiting for a printer: a file to print, or report data of
// an alarm or a system alarm.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct PRINTQUE_FILE {  // AnfordType 0
    char u_PrintFile_DokumNavn[40];
    char u_PrintFile_RappFil[171];
};

struct PRINTQUE_REPORT {  // AnfordType 1
    int16_t u_ARappData_iARappType;  // 203, 205 unit alarm data; 204, 208 system alarm data
    uint8_t u_ARappData_byData0;     // a 16-bit value of the alarm receiver, low byte
    uint8_t u_ARappData_byData1;     // its high byte
    char u_ARappData_dtTidStemp[20];  // DateTimeText
    char u_ARappData_BrugInit[25];
    union {
        struct {
            uint8_t u_ARappData_u_struct_US_byAlarmStat;
            char u_ARappData_u_struct_US_szIdCodeZRC[17];
            char u_ARappData_u_struct_US_szIdCodeZRA[17];
            char u_ARappData_u_struct_US_szAlarmTxt[31];
            char u_ARappData_u_struct_US_szUserTxt[31];
        } us;
        struct {
            char u_ARappData_u_struct_sys_SYSLOGTP[3];
            char u_ARappData_u_struct_sys_SYSLOGTPTX[21];
            char u_ARappData_u_struct_sys_SYSLOGTX[133];
        } sys;
    };
    uint32_t u_ARappData_uVirAddr;
    uint8_t byDeviceType;
};

struct PRINTQUE {
    char AnfordTid[20];  // DateTimeText: time of the request; key 0
    int16_t AnfordType;  // 0 print a file, 1 print report data
    int16_t PrinterDest;
    union {
        PRINTQUE_FILE file;
        PRINTQUE_REPORT report;
    };
    char Fill[31];
};
#pragma pack(pop)

static_assert(sizeof(PRINTQUE_FILE) == 211);
static_assert(sizeof(PRINTQUE_REPORT) == 211);
static_assert(sizeof(PRINTQUE) == 266);
static_assert(offsetof(PRINTQUE, file) == 24);
static_assert(offsetof(PRINTQUE, file.u_PrintFile_RappFil) == 64);
static_assert(offsetof(PRINTQUE, report.u_ARappData_dtTidStemp) == 28);
static_assert(offsetof(PRINTQUE, report.u_ARappData_BrugInit) == 48);
static_assert(offsetof(PRINTQUE, report.us.u_ARappData_u_struct_US_byAlarmStat) == 73);
static_assert(offsetof(PRINTQUE, report.us.u_ARappData_u_struct_US_szIdCodeZRC) == 74);
static_assert(offsetof(PRINTQUE, report.us.u_ARappData_u_struct_US_szIdCodeZRA) == 91);
static_assert(offsetof(PRINTQUE, report.us.u_ARappData_u_struct_US_szAlarmTxt) == 108);
static_assert(offsetof(PRINTQUE, report.us.u_ARappData_u_struct_US_szUserTxt) == 139);
static_assert(offsetof(PRINTQUE, report.sys.u_ARappData_u_struct_sys_SYSLOGTPTX) == 76);
static_assert(offsetof(PRINTQUE, report.sys.u_ARappData_u_struct_sys_SYSLOGTX) == 97);
static_assert(offsetof(PRINTQUE, report.u_ARappData_uVirAddr) == 230);
static_assert(offsetof(PRINTQUE, report.byDeviceType) == 234);
static_assert(offsetof(PRINTQUE, Fill) == 235);

class CMySQLPRINTQUE : public CMySQLTableClass<CMySQLPRINTQUE> {
public:
    short CopyFrom(const char* sourceTable, const char* targetTable) override;
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    // Set while a read of the queue is under way (process-wide, like the instance).
    bool QueueRead() const { return m_queueRead != 0; }
    static const zrtab::Layout& RowLayout();

private:
    int32_t m_queueRead = 0;
};
