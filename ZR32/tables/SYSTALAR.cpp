/*
 * Maps SYSTALAR records to rows of the systalar table, with reads, inserts and deletes handed to
 * the shared table helpers. Get runs a select and copies its first row; RelGet and Delete then
 * work from the rows kept under the key number.
 */
#include "SYSTALAR.h"

#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLSYSTALAR);

namespace {

// Name, offset and, for text, width: each text column starts where the one before ends, as 20 + 3
// = 23 and 23 + 133 = 156.
constexpr Column kColumns[] = {
    DateTimeCol("dtAOpsTid", 0),
    TextCol("szEventNo", 20, 3),
    TextCol("szEventTxt", 23, 133),
    TextCol("szEventTypeTxt", 156, 21),
    TextCol("szReserved", 177, 23),
};
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(SYSTALAR), kKeys};
// First reads the oldest event first, last the newest first.
constexpr OrderRule kOrder{"DESC", "ASC", "ASC", "DESC", nullptr};

}  // namespace

const Layout& CMySQLSYSTALAR::RowLayout() { return kLayout; }

short CMySQLSYSTALAR::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    DbRow row = nullptr;
    if (!SelectFirstByKey(*this, table, "SELECT * FROM systalar ", kLayout, keyNo, key, op,
                          KeyOrder(kLayout, kOrder, op), row)) {
        return 1;
    }
    if (!row) return op == 5 || op == 55 ? 4 : 9;  // 4 for a get-equal
    if (record && recordLen != 0) CopyWholeRow(*this, kLayout, row, record);
    return 0;
}

short CMySQLSYSTALAR::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    return RelGetByCursorMode(*this, kLayout, table, keyNo, record, recordLen, op, 0);
}

short CMySQLSYSTALAR::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "systalar", record);
}

// One event of the first kept row's time, whatever the key number.
short CMySQLSYSTALAR::Delete(const char* table, short keyNo, short) {
    // Several events can share one time, so the limit keeps the others from being deleted along
    // with it.
    return DeleteFirstKept(*this, kLayout, table, "systalar", keyNo, &kKeys[0], " Limit 1");
}
