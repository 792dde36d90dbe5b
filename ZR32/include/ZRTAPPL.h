// The running-program table ZRTAPPL: one row per running program of the
// suite, under its task name, with its main window and a title.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZRTAPPL {
    char szApplNavn[9];  // task name, at most 8 characters; key 0
    uint16_t hWnd;       // the low word of the program's main window
    int16_t iApplType;   // the programs register with 1
    char szApplTitel[100];
};
#pragma pack(pop)

static_assert(sizeof(ZRTAPPL) == 113);
static_assert(offsetof(ZRTAPPL, hWnd) == 9);
static_assert(offsetof(ZRTAPPL, iApplType) == 11);
static_assert(offsetof(ZRTAPPL, szApplTitel) == 13);

// Table ZRTAPPL. Every key number selects by the task name; a get that finds
// no row and a read past the last kept row answer 9. The table has no unique
// key: two programs with one task name give two rows.
//
// Update runs as a plain statement and answers 0 also when no row has the
// task name. The Ex forms do nothing: the main menu's DeleteEx at its start
// (mode 1, the tail "DELETE ALL RECORDS") leaves the rows of the programs
// that still run, and those of programs that ended without deregistering.
class CMySQLZRTAPPL : public CMySQLTableClass<CMySQLZRTAPPL> {
public:
    static constexpr const char* kDeleteAllTail = "DELETE ALL RECORDS";

    short CopyFrom(const char* sourceTable, const char* targetTable) override;
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();

private:
    int32_t m_walkState = 0;  // 0 when created and after a walk ends
};
