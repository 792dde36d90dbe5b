// The parameter lists of the controller-parameter program: named selections
// of up to 50 controller parameters. PARLIST holds the lists of field-bus
// units, PARLISTZRSC (PARLISTZRSC.h) those of system-manager units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
// One parameter of a field-bus list.
struct ParListEntry {
    char szIdCode[14];
    uint8_t byNet;
    uint8_t byUnit;
    uint8_t byBlockType;
    uint8_t byBlockNo;
    uint8_t byParNo;
    uint8_t byFourth;
};

struct PARLIST {
    char szParListName[17];  // key 0
    char szParListTitle[31];
    uint8_t byCnt;  // entries in use, at most 50
    ParListEntry pa[50];
};
#pragma pack(pop)

static_assert(sizeof(ParListEntry) == 20);
static_assert(sizeof(PARLIST) == 1049);
static_assert(offsetof(PARLIST, byCnt) == 48);
static_assert(offsetof(PARLIST, pa) == 49);

// What the two list tables share; each statement names its own table.
namespace zrpar {

struct ListTable {
    const char* name;            // the table every statement names
    const zrtab::Layout& layout; // the record's columns; the first four are written by an update
    uint16_t paBytes;            // the entry area at offset 49
    bool tailAlwaysWhole;        // UpdateEx runs its tail as a whole statement whatever the mode
};

short Get(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo, void* key, void* record,
          short op);
short RelGet(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo, void* record, short op);
short Insert(CMySQLDataBase& db, const ListTable& t, const char* table, const void* record);
short Update(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo, const void* record);
short Delete(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo);
short UpdateEx(CMySQLDataBase& db, const ListTable& t, const char* table, const void* record,
               const DbExRequest* request);

}  // namespace zrpar

// The operations of a list table class; T::Table() says which table.
template <class T>
class CMySQLParListTable : public CMySQLTableClass<T> {
public:
    short Insert(const char* table, void* record) override { return zrpar::Insert(*this, T::Table(), table, record); }
    short Delete(const char* table, short keyNo, short) override {
        return zrpar::Delete(*this, T::Table(), table, keyNo);
    }
    short Update(const char* table, short keyNo, void* record) override {
        return zrpar::Update(*this, T::Table(), table, keyNo, record);
    }
    // A read writes the whole record into the caller's buffer, whatever length it passes.
    short Get(const char* table, short keyNo, void* key, void* record, short, short op) override {
        return zrpar::Get(*this, T::Table(), table, keyNo, key, record, op);
    }
    short RelGet(const char* table, short keyNo, void* record, short, short op) override {
        return zrpar::RelGet(*this, T::Table(), table, keyNo, record, op);
    }
    short UpdateEx(const char* table, short, void* record, DbExRequest* request) override {
        return zrpar::UpdateEx(*this, T::Table(), table, record, request);
    }
};

class CMySQLPARLIST : public CMySQLParListTable<CMySQLPARLIST> {
public:
    static const zrpar::ListTable& Table();
};
