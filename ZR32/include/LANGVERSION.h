// The text-table version table TESKTEXT_LANGVERSION: which version of the
// texts of each language was loaded into the database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct TESKTEXT_LANGVERSION {
    char szLangName[25];    // "English", ...; key 0
    char szLangVersion[5];  // at most 4 characters
};
#pragma pack(pop)

static_assert(sizeof(TESKTEXT_LANGVERSION) == 30);
static_assert(offsetof(TESKTEXT_LANGVERSION, szLangVersion) == 25);

// Table TESKTEXT_LANGVERSION: a get by language name and an update of the
// version. A get that finds no row answers 4 as an existence test (record
// length 0) and 9 into a record. Insert does nothing: the rows come from the
// database import. The relative get is the base's (0, nothing read), so the
// table is read with Get only.
class CMySQLLANGVERSION : public CMySQLTableClass<CMySQLLANGVERSION> {
public:
    short Insert(const char*, void*) override { return 0; }
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};
