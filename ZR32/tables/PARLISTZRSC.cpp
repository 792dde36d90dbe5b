/*
 * Describes a list table with 1200 bytes of entries plus a domain and a subnet, for the shared
 * zrpar functions to work on.
 */
#include "PARLISTZRSC.h"

#include "DBMySQL.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLPARLISTZRSC);

namespace {

constexpr Column kColumns[] = {
    TextCol("szParListName", 0, 17), TextCol("szParListTitle", 17, 31), NumCol("byCnt", 48, Kind::UInt8),
    BytesCol("pa", 49, 1200),        TextCol("domain", 1249, 8),        TextCol("subnet", 1257, 8),
};
const Layout kLayout{kColumns, sizeof(PARLISTZRSC), {}};
// The final true makes UpdateEx write the entries whatever the request's SQL mode.
const zrpar::ListTable kTable{"PARLISTZRSC", kLayout, 1200, true};

}  // namespace

const zrpar::ListTable& CMySQLPARLISTZRSC::Table() { return kTable; }
