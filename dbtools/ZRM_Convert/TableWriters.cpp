// The writers of the configuration, routing, list, scan, description and
// log-definition tables: the values of each old record in the column order
// of its table.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ConvertRun.h"
#include "ZR2LOGCL.h"

namespace zrmconvert {

namespace {

// The old records hold their words low byte first, so the two bytes are joined by hand and the
// result does not depend on alignment: 0x34 0x12 gives 0x1234.
uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The same two bytes read as signed: 0xFF 0xFF gives -1 here and 65535 in U16At.
int16_t I16At(const uint8_t* p) { return static_cast<int16_t>(U16At(p)); }

// Fills number columns for which the current kind of record has no bytes. Rows are inserted by
// position, so a skipped column would shift all the values after it.
void Zeros(Row& r, int n) {
    for (int i = 0; i < n; ++i) r.Num(0);
}
void Blanks(Row& r, int n) {
    for (int i = 0; i < n; ++i) r.Blank();
}
// Each bit of a word from `lo` to `hi` as its own number.
void EachBit(Row& r, size_t off, size_t bytes, unsigned lo, unsigned hi) {
    // Bit 0 is the lowest bit of the low-byte-first word. With `lo` 0 and `hi` 3, a word of 0x0005
    // gives the four values 1, 0, 1, 0.
    for (unsigned b = lo; b <= hi; ++b) r.Bits(off, bytes, b, b);
}
// The SQL text is a quoted backslash and 0, which MySQL reads as a single NUL character. It fills
// character columns that have no byte in the old record.
const std::string kNul = "'\\0'";

// ---- routing ----

// The seven schedule numbers and the priority, destination, flag and reserved fields shared by the layouts.
void RouteHead(Row& r, unsigned statusHi) {
    // Seven signed words at 0, 2 and so on up to 12; the schedule's name follows at 14.
    for (size_t off = 0; off <= 12; off += 2) r.I16(off);
    r.Text(14, 17);
    // The word at 31 becomes five values: its four lowest bits one by one, then bits 4 to 15 as
    // one number.
    EachBit(r, 31, 2, 0, 3);
    r.Bits(31, 2, 4, 15).Bytes(33, 6).I16(39).I16(41);
    EachBit(r, 43, 2, 0, 3);
    // The caller sets how far the last group of the status word reaches: bit 12 for the original
    // layout, bit 15 for the old one. The bytes end at 49, and AddressRanges takes over at 50.
    r.Bits(43, 2, 4, statusHi).Bytes(45, 5);
}
void Phones(Row& r) {
    // Four numbers of 31 bytes at 70, 101, 132 and 163; the next step, 194, is the option word and
    // ends the loop. With the text at 199 the block runs to 223, which is why the reserved bytes
    // start at 224.
    for (size_t off = 70; off < 194; off += 31) r.Text(off, 31);
    EachBit(r, 194, 2, 0, 4);
    r.Bits(194, 2, 5, 15).Bytes(196, 3).Text(199, 25);
}
// A side row: the schedule's key values, the index and the further values.
Row& Side(Emit& emit, const std::string& table, const std::string& label, int i) {
    // The reference points into the list of statements that emit is filling. The next emit may
    // move that list, so the row has to be finished before another one is started.
    Row& r = emit(table, label);
    // Four start values and the name tie the side row to its schedule; the three stop values at 8,
    // 10 and 12 are left out. CreateSide declares the columns in this same order.
    return r.I16(0).I16(2).I16(4).I16(6).Text(14, 17).Num(i);
}
void AddressRanges(Emit& emit, const std::string& table, const std::string& label) {
    // Each range is four bytes, low pair then high pair, from 50 on. Index 3 reads 62 to 65, and
    // index 4 ends at 69, just before the phone numbers.
    for (int i = 0; i < 5; ++i) Side(emit, table, label, i).Bytes(50 + 4 * static_cast<size_t>(i), 4);
}
void Reserved(Emit& emit, const std::string& table, const std::string& label, size_t at, int n) {
    // One row per byte, so the index tells where the byte stood. From 224 with 26 rows the last
    // one reads 249, the final byte of the 250-byte record.
    for (int i = 0; i < n; ++i) Side(emit, table, label, i).Byte(at + static_cast<size_t>(i));
}

// The layouts of the tables that only these writers fill, in the order of
// their values. Each is "name TYPE" joined by ",".
using Columns = std::vector<std::string>;
std::string CreateTable(const std::string& table, const Columns& cols, const std::string& key) {
    // An existing table is kept with the layout it has, whatever `cols` says. Changing a column
    // list here therefore affects new tables and leaves present ones alone.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + table + " (";
    // The comma after every column, the last included, is right because the KEY clause follows and
    // closes the list.
    for (const std::string& c : cols) sql += c + ",";
    // The index is a plain KEY and not a unique one, so two records with equal key values are both
    // accepted.
    return sql + " KEY " + table + "_index0 (" + key + ")) ENGINE=InnoDB DEFAULT CHARSET=latin1";
}
void Add(Columns& to, const Columns& more) { to.insert(to.end(), more.begin(), more.end()); }
// "prefix1 TYPE" .. "prefixN TYPE" (from `first`).
Columns Numbered(const std::string& prefix, int first, int last, const std::string& type) {
    Columns c;
    // Both ends are included: prefix "fAPrio" from 1 to 4 gives fAPrio1, fAPrio2, fAPrio3 and
    // fAPrio4.
    for (int i = first; i <= last; ++i) c.push_back(prefix + std::to_string(i) + " " + type);
    return c;
}
// These strings must stay above kRangeColumns. Objects at this level are initialised from top to
// bottom within a source file, and kRangeColumns is built from kTiny.
const std::string kTiny = "TINYINT UNSIGNED NOT NULL";
const std::string kWord = "SMALLINT UNSIGNED NOT NULL";
const std::string kShort = "SMALLINT NOT NULL";

// The schedule's first 31 values, shared by both older layouts.
Columns RouteHeadColumns() {
    // This list has to agree with RouteHead value for value, as rows are inserted by position. A
    // column added here needs its value at the same place there, and the other way round.
    Columns c{"iARouteType " + kShort, "towStart_day " + kShort, "towStart_hrs " + kShort, "towStart_min " + kShort,
              "towStop_day " + kShort, "towStop_hrs " + kShort, "towStop_min " + kShort,
              "szARouteName VARCHAR(17) NOT NULL"};
    Add(c, Numbered("fAPrio", 1, 4, kTiny));
    c.push_back("fReserved " + kWord);
    // Three addresses of two columns each take the six bytes at 33 in their stored order, so the
    // first destination gets 33 and 34 and the last one 37 and 38.
    for (const char* d : {"saPrimaryDest", "saAlternateDest", "saCopyDest"})
        Add(c, {std::string(d) + "_byNetAdr " + kTiny, std::string(d) + "_byBusAdr " + kTiny});
    Add(c, {"bLocalZRA " + kShort, "bAutoAcce " + kShort});
    Add(c, Numbered("fStatus", 0, 3, kTiny));
    c.push_back("fReserved1 " + kWord);
    Add(c, Numbered("byReserved_", 0, 4, kTiny));
    return c;
}
Columns SmsColumns(const std::string& prefix) {
    // Fourteen columns that match what Phones writes: four numbers, five option bits, the
    // remaining eleven bits as one word, three bytes and the info text. The prefix keeps two such
    // groups apart in one table.
    Columns c = Numbered(prefix + "zPhoneNo", 1, 4, "VARCHAR(31) NOT NULL");
    Add(c, Numbered(prefix + "Options", 1, 5, kTiny));
    Add(c, {prefix + "fReserved1 " + kWord, prefix + "byInterval " + kTiny, prefix + "byRetries " + kTiny,
            prefix + "byRetryCnt " + kTiny, prefix + "szInfo VARCHAR(25) NOT NULL"});
    return c;
}
// Start values by which the main tables are indexed. CreateSide adds loop_index to them, so the
// rows of one schedule stand together in index order.
const char kRouteKey[] = "iARouteType, towStart_day, towStart_hrs, towStart_min";
// A side table: the schedule's key values, the index and `more`.
std::string CreateSide(const std::string& table, const Columns& more) {
    // The first six columns are the values Side puts in every row; `more` must name whatever the
    // caller of Side adds after them.
    Columns c{"iARouteType " + kShort, "towStart_day " + kShort, "towStart_hrs " + kShort, "towStart_min " + kShort,
              "szARouteName VARCHAR(17) NOT NULL", "loop_index " + kTiny};
    Add(c, more);
    return CreateTable(table, c, std::string(kRouteKey) + ", loop_index");
}
const Columns kRangeColumns{"sa_uLo_byNetAdr " + kTiny, "sa_uLo_byBusAdr " + kTiny, "sa_uHi_byNetAdr " + kTiny,
                            "sa_uHi_byBusAdr " + kTiny};

std::vector<std::string> OriginalTables() {
    // The main table gets 31 columns from the head and 14 from the phone block, the 45 values that
    // RouteHead and Phones write for one record.
    Columns main = RouteHeadColumns();
    Add(main, SmsColumns("u_sms_"));
    return {CreateTable("arutedef_original_struct", main, kRouteKey),
            CreateSide("arutedef_original_struct_sa", kRangeColumns),
            CreateSide("arutedef_original_struct_byReserved", {"sms_byReserved2 " + kTiny})};
}
// The first view of the old layout has no settled field names: they are
// named by what they are and where they stand.
std::vector<std::string> OldTables() {
    Columns main = RouteHeadColumns();
    // Ten columns stand between the head and the second view: two texts, three flags, the rest of
    // the flag word, three bytes and a text. With 31 before and 14 after them the table has 55.
    Add(main, {"u_sms1_szText1 VARCHAR(61) NOT NULL", "u_sms1_szText2 VARCHAR(61) NOT NULL"});
    Add(main, Numbered("u_sms1_fFlag", 0, 2, kTiny));
    Add(main, {"u_sms1_fReserved " + kWord, "u_sms1_byValue194 " + kTiny, "u_sms1_byValue195 " + kTiny,
               "u_sms1_byValue196 " + kTiny, "u_sms1_szText3 VARCHAR(25) NOT NULL"});
    Add(main, SmsColumns("u_sms2_"));
    return {CreateTable("arutedef_old_struct", main, kRouteKey), CreateSide("arutedef_old_struct_sa", kRangeColumns),
            CreateSide("arutedef_old_struct_sms1_byReserved", {"sms1_byReserved " + kTiny}),
            CreateSide("arutedef_old_struct_sms2_byReserved", {"sms2_byReserved " + kTiny})};
}

void RoutingWriters(std::vector<Writer>& w) {
    // This writer and the next two read the same 250-byte records and differ in how they divide
    // the bytes into columns and tables.
    w.push_back(Multi({"arutedef_extended"}, "ARUTEDEFDAT", 250, {"arutedef_extended_struct"},
                      [](Emit& emit, const std::string&, long) {
                          Row& r = emit("arutedef_extended_struct", "Arutedef_Extended");
                          for (size_t off = 0; off <= 12; off += 2) r.I16(off);
                          r.Text(14, 17);
                          EachBit(r, 31, 2, 0, 3);
                          r.Bits(31, 2, 4, 15).Bytes(33, 6).I16(39).I16(41);
                          EachBit(r, 43, 2, 0, 3);
                          // Here the status word is split fully: bits 4-5, 6-7, 8-9, 10-12 and
                          // 13-15 each become a number. Together with the four single bits before
                          // them they cover all 16.
                          r.Bits(43, 2, 4, 5).Bits(43, 2, 6, 7).Bits(43, 2, 8, 9).Bits(43, 2, 10, 12).Bits(43, 2, 13, 15);
                          r.Bytes(45, 5).Text(50, 31).Text(81, 31).Text(112, 31).Text(143, 31);
                          EachBit(r, 174, 2, 0, 4);
                          r.Bits(174, 2, 5, 15).Bytes(176, 3).Text(179, 25);
                          // Five pairs of 32-bit numbers from 204 on; the last pair reads 236 and
                          // 240 and ends at 243, just before the six bytes at 244.
                          for (size_t k = 0; k < 5; ++k) r.U32(204 + 8 * k).U32(208 + 8 * k);
                          // The four NUL characters fill columns at the end of the row that take
                          // nothing from the old record.
                          r.Bytes(244, 6).Literal(kNul).Literal(kNul).Literal(kNul).Literal(kNul);
                      }));
    // The writer is held in a variable so that its `create` statements can be set before it joins
    // the list. RunWriter runs them before it makes work tables, since a work table is made like
    // an existing table.
    Writer original = Multi({"arutedef_original"}, "ARUTEDEFDAT", 250,
                      {"arutedef_original_struct_sa", "arutedef_original_struct_byReserved", "arutedef_original_struct"},
                      [](Emit& emit, const std::string&, long) {
                          // `r` must get its last value before AddressRanges and Reserved run:
                          // they emit further rows, and that may move the one `r` refers to.
                          Row& r = emit("arutedef_original_struct", "Arutedef_Original");
                          RouteHead(r, 12);
                          Phones(r);
                          AddressRanges(emit, "arutedef_original_struct_sa", "Arutedef_Original_sa");
                          Reserved(emit, "arutedef_original_struct_byReserved", "Arutedef_Original_byreserved", 224, 26);
                      });
    original.create = OriginalTables();
    w.push_back(original);
    Writer old = Multi({"arutedef_old"}, "ARUTEDEFDAT", 250,
                       {"arutedef_old_struct_sa", "arutedef_old_struct_sms1_byReserved",
                        "arutedef_old_struct_sms2_byReserved", "arutedef_old_struct"},
                       [](Emit& emit, const std::string&, long) {
                           Row& r = emit("arutedef_old_struct", "Arutedef_Old");
                           RouteHead(r, 15);
                           // From here the bytes after the address ranges are read in two ways.
                           // The first view takes texts at 70 and 131, the flag word at 192, three
                           // bytes at 194 and a text from 197 to 221; Phones then reads the area
                           // from 70 again as the second view.
                           r.Text(70, 61).Text(131, 61);
                           EachBit(r, 192, 2, 0, 2);
                           r.Bits(192, 2, 3, 15).Bytes(194, 3).Text(197, 25);
                           Phones(r);
                           AddressRanges(emit, "arutedef_old_struct_sa", "Arutedef_Old_sa");
                           // The two views end at different places, so their reserved parts do
                           // too: 28 bytes from 222 for the first and 26 from 224 for the second,
                           // both up to 249.
                           Reserved(emit, "arutedef_old_struct_sms1_byReserved", "Arutedef_Old_sms1_byreserved", 222, 28);
                           Reserved(emit, "arutedef_old_struct_sms2_byReserved", "Arutedef_Old_sms2_byreserved", 224, 26);
                       });
    old.create = OldTables();
    // A writer that sets these gets no transaction from RunWriter itself. The first is sent once
    // before the rows, the second once after them, and that only when the old file was read to its
    // end.
    old.before = "START TRANSACTION";
    old.after = "COMMIT";
    w.push_back(old);
    w.push_back(Multi({"arutebuf"}, "ARUTEBUF", 300, {"arutebuf"}, [](Emit& emit, const std::string&, long) {
        // The name is in capitals while the list of tables to replace has it in small letters. The
        // two are matched without regard to case, so the rows still go to the work table.
        Row& r = emit("ARUTEBUF", "ARUTEBUF");
        r.DateTime(0).I16(20).Byte(23).Byte(22).Bytes(24, 4).DateTime(28);
        r.Text(48, 17).Text(65, 17).Block(82, 31).Text(113, 31).DateTime(144).I16(164).I16(166).I16(168);
        // Two blocks of 55 bytes with the same layout, at 170 and 225. The second one ends at 279,
        // and the number at 280 follows.
        for (size_t b : {size_t{170}, size_t{225}}) {
            r.DateTime(b).Byte(b + 20).Byte(b + 21).Text(b + 22, 31);
            EachBit(r, b + 53, 2, 0, 4);
            r.Bits(b + 53, 2, 5, 6).Bits(b + 53, 2, 7, 15);
        }
        r.U32(280).Byte(284).Bytes(285, 15).Literal(kNul).Literal(kNul);
        // These zeros, like the two NUL characters before them, stand for columns without bytes in
        // the 300-byte record.
        Zeros(r, 6);
    }));
}

// ---- configuration ----

void ConfigWriters(std::vector<Writer>& w) {
    // The empty record type and the empty table name both mean the entry itself, so one writer
    // serves both entries, each with its own old file and table.
    w.push_back(Multi({"vnetcnf", "vnetcnf2"}, "", 1024, {""}, [](Emit& emit, const std::string& entry, long) {
        Row& r = emit(entry, entry, false);
        // The first four bytes are stored in three forms: two signed words, one 32-bit number, and
        // bit groups of 10, 8, 8 and 6 bits. The table has columns for each form, so none may be
        // dropped.
        r.I16(0).I16(2).U32(0).Bits(0, 4, 0, 9).Bits(0, 4, 10, 17).Bits(0, 4, 18, 25).Bits(0, 4, 26, 31);
        // The word at 4 is repeated in the same way. A value of 0x0401 gives 1025, the bytes 1 and
        // 4, then 1 for the low ten bits and 1 for the high six.
        r.U16(4).Byte(4).Byte(5).Bits(4, 2, 0, 9).Bits(4, 2, 10, 15).I16(6);
        r.WideText(8, 33, true).WideText(74, 33, true).WideText(140, 33, true);
        r.Text(206, 14).Text(220, 14).Text(234, 256, true).Text(490, 256, true).Byte(746).Byte(747);
        r.Text(748, 41).Text(789, 66).I32(855);
        // The first byte of the text at 748 decides how the 66 bytes at 859 are read: as 33 wide
        // characters when it is set, as single-byte text when it is zero. One column takes either
        // result.
        if (emit.rec()[748]) r.WideText(859, 33);
        else r.Text(859, 66);
        r.U32(925).Bytes(925, 7).I32(932).Bytes(936, 7).U16(943).Block(945, 79);
    }));
    w.push_back(Multi({"printque"}, "PRINTQUE", 266, {"printque"}, [](Emit& emit, const std::string&, long) {
        Row& r = emit("PRINTQUE", "PRINTQUE");
        const uint8_t* rec = emit.rec();
        // `kind` decides how the bytes from 24 on are to be read, and `report` how those from 73
        // on are, the latter only when kind is 1.
        const int16_t kind = I16At(rec + 20), report = I16At(rec + 24);
        r.DateTime(0).I16(20).I16(22);
        // Both branches must give 17 values. Each part that does not apply is filled with empty
        // texts, zeros or a zero date, so that the closing text lands in its column.
        if (kind == 1) {
            r.Literal("''").Literal("''").I16(24).Byte(27).Byte(26).DateTime(28).Text(48, 25);
            // Reports 203 and 205 read a byte and four texts from 73 on, while 204 and 208 read
            // three other texts from the same place. A report with any other number leaves both
            // groups empty.
            if (report == 203 || report == 205) r.Byte(73).Text(74, 17).Text(91, 17).Text(108, 31).Text(139, 31);
            else r.Num(0).Literal("''").Literal("''").Literal("''").Literal("''");
            if (report == 204 || report == 208) r.Text(73, 3).Text(76, 21).Text(97, 133);
            else r.Literal("''").Literal("''").Literal("''");
            r.U32(230).Byte(234);
        } else {
            // A print file (and any other request): the alarm-report part empty.
            if (kind == 0) r.Text(24, 40).Text(64, 166);
            else r.Literal("''").Literal("''");
            r.Num(0).Num(0).Num(0).Literal("'0000-00-00 00-00-00'").Literal("''");
            r.Num(0).Literal("''").Literal("''").Literal("''").Literal("''");
            r.Literal("''").Literal("''").Literal("''").Num(0).Num(0);
        }
        r.Text(235, 31);
    }));
    Writer parlist = Multi({"parlist"}, "PARLIST", 999, {"parlist"}, [](Emit& emit, const std::string&, long) {
        Row& r = emit("PARLIST", "PARLIST");
        // Fifty entries grow from 19 to 20 bytes each, so the list takes 1000. It starts as all
        // zeros, and whatever is not copied below stays zero.
        std::string pa(1000, '\0');
        for (size_t e = 0; e < 50; ++e) {
            const uint8_t* in = emit.rec() + 49 + 19 * e;
            char* out = pa.data() + 20 * e;
            // The text is copied up to its NUL, so leftovers behind the terminator do not go over.
            // Byte 13 of the new entry stays zero and ends a text that fills all 13 bytes; the
            // other six bytes move from 13 to 14.
            std::memcpy(out, in, strnlen(reinterpret_cast<const char*>(in), 13));
            std::memcpy(out + 14, in + 13, 6);
        }
        r.Text(0, 17).Text(17, 31).Byte(48).BlockOf(pa);
    });
    parlist.before = "START TRANSACTION";
    parlist.afterEach = "COMMIT";
    w.push_back(parlist);
    w.push_back(Multi({"mcdef"}, "MCDEF", 110, {"mcdef"}, [](Emit& emit, const std::string&, long) {
        Row& r = emit("mcdef", "MCDEF");
        const uint8_t type = emit.rec()[1];
        // The type in byte 1 sets how many bytes of the variable part are kept. Type 4 takes 104,
        // which with the six bytes before it is the whole 110-byte record; a type not listed takes
        // 23.
        r.Bytes(0, 4).U16(4).Block(6, type == 1 || type == 2 ? 6 : type == 3 ? 34 : type == 4 ? 104 : 23);
    }));
    w.push_back(Multi({"listkrit"}, "LISTKRIT", 258, {"listkrit"}, [](Emit& emit, const std::string&, long) {
        Row& r = emit("LISTKRIT", "LISTKRIT");
        r.Text(0, 17).Text(17, 41).DateTime(58).DateTime(78).I16(98).I16(100).I16(102);
        r.Text(104, 3).Text(107, 4).Text(111, 4).Text(115, 5).Text(120, 17).Text(137, 17);
        for (size_t off = 154; off <= 164; off += 2) r.I16(off);
        r.Text(166, 32).Text(198, 32).I16(230).Text(232, 26);
    }));
    w.push_back(Multi({"mimicobj", "mimicobn"}, "", 100, {""}, [](Emit& emit, const std::string& entry, long) {
        Row& r = emit(entry, entry);
        // The second type has a meaning only in records of type 1. In a record of type 0 byte 46
        // lies inside the text from 20 to 50, so every test of `refType` also tests `recType`.
        const uint8_t recType = emit.rec()[2], refType = emit.rec()[46];
        r.U16(0).Byte(2);
        // The two record types lay different fields over the same bytes. Each has its own columns,
        // and those of the type not present are filled in, which keeps 21 values in every row.
        if (recType == 0) r.Text(3, 17, true).Text(20, 31, true).U16(51).Text(53, 47, true);
        else r.Blank().Blank().Num(0).Blank();
        if (recType == 1) r.Text(3, 8, true).Text(11, 14, true).Text(25, 17, true).U16(42).U16(44).Byte(46);
        else r.Blank().Blank().Blank().Num(0).Num(0).Num(0);
        if (recType == 1 && refType == 0) r.U16(47);
        else r.Num(0);
        if (recType == 1 && refType == 1) r.Text(47, 14, true).Text(61, 17, true);
        else r.Blank().Blank();
        if (recType == 1) r.Text(78, 17, true);
        else r.Blank();
        r.Bytes(95, 5);
    }));
    w.push_back(Multi({"autologd"}, "AUTOLOGD", 7520, {"autologd"}, [](Emit& emit, const std::string&, long) {
        Row& r = emit("AUTOLOGD", "AUTOLOGD AUTOLOGBASIS");
        const uint8_t* rec = emit.rec();
        const uint8_t exportKind = rec[0], kind = rec[32];
        r.Byte(0).Text(1, 31).Byte(32);
        // Each of the three branches writes 23 values between the common head and the closing
        // reserved bytes. A change to one branch must keep that number.
        if (kind == 0) {
            r.Byte(33).Byte(34).I16(35);
            // The text at 37 goes to the first column of this group for export kind 0 and to the
            // last for kind 1. The two numbers after it exist for kind 0 alone.
            if (exportKind == 0) r.Text(37, 256).I16(293).I16(295).Blank();
            else if (exportKind == 1) r.Blank().Num(0).Num(0).Text(37, 256);
            else r.Blank().Num(0).Num(0).Blank();
            r.Bytes(297, 10).Num(0).Num(0).Blank().Num(0).Num(0).Blank();
        } else if (kind == 1) {
            r.Num(0).Num(0).Num(0).Blank().Num(0).Num(0).Blank();
            Zeros(r, 10);
            const int16_t n = I16At(rec + 34);
            // The stored count is held between 0 and (7515 - 36) / 21 = 356 entries of 21 bytes. A
            // count of 2 copies 42 bytes, -1 copies none, and 1000 copies 7476, which ends before
            // the reserved bytes at 7515.
            r.Byte(33).I16(34).Block(36, static_cast<size_t>(n < 0 ? 0 : std::min<int>(n, (7515 - 36) / 21)) * 21);
            r.Num(0).Num(0).Blank();
        } else {
            r.Num(0).Num(0).Num(0).Blank().Num(0).Num(0).Blank();
            Zeros(r, 12);
            r.Blank();
            // The reference list widened: each old entry of 44 bytes becomes 161.
            const size_t n = rec[34] ? rec[34] : 170;
            std::string wide;
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* old = rec + 35 + 44 * i;
                // Five bytes are kept as they are. The other 39, in 13 groups of three, each turn
                // from a digit character into a 32-bit number, so an entry takes 5 + 39 * 4 = 161
                // bytes.
                wide.append(reinterpret_cast<const char*>(old), 5);
                for (size_t j = 0; j < 13; ++j)
                    for (size_t k = 0; k < 3; ++k) {
                        const char c = static_cast<char>(old[5 + 3 * j + k]);
                        // '7' becomes 7, and a character that is no digit, such as a space or NUL,
                        // becomes 0.
                        const int32_t v = c >= '0' && c <= '9' ? c - '0' : 0;
                        wide.append(reinterpret_cast<const char*>(&v), 4);
                    }
            }
            r.Byte(33).Byte(34).BlockOf(wide);
        }
        r.Bytes(7515, 5).Num(0);
    }));
}

// ---- lists, scans, descriptions and log definitions ----

// The seven value columns of a description value: the one its type selects.
void ValueGroup(Row& r, uint8_t type, size_t off) {
    // One value is stored in a form that depends on its type, and the table has a column for each
    // form. For type 250 and a stored 1.5 the result is 0, 0, 1.500000, 0, 0, 0, 0.
    const uint8_t* p = r.rec() + off;
    // A type not listed leaves this at -1, which matches no column, so all seven values are zero.
    int col = -1;
    switch (type) {
    case 248: col = 0; break;
    case 0: case 249: col = 1; break;
    case 250: case 253: col = 2; break;
    case 251: col = 3; break;
    case 252: col = 4; break;
    case 246: col = 5; break;
    case 247: col = 6; break;
    default: break;
    }
    for (int c = 0; c < 7; ++c) {
        if (c != col) {
            // The zero of the float column is written in the form that Row::Float gives.
            r.Literal(c == 2 ? "0.000000" : "0");
            continue;
        }
        switch (c) {
        case 0: case 1: case 3: r.Num(I16At(p)); break;
        case 2: r.Float(off); break;
        case 4: r.Unsigned(U16At(p)); break;
        case 5: r.I32(off); break;
        default: r.U32(off); break;
        }
    }
}

void ListWriters(std::vector<Writer>& w) {
    w.push_back(Multi({"zrcdes", "zrc47des", "tmpdes"}, "", 186, {""}, [](Emit& emit, const std::string& entry, long) {
        Row& r = emit(entry, entry);
        const uint8_t type = emit.rec()[22];
        r.Text(0, 14).I16(14).I16(16).I16(18).I16(20).Byte(22);
        // The three values of four bytes each share the one type at 22, so the same column of each
        // group is filled.
        for (size_t off : {size_t{23}, size_t{27}, size_t{31}}) ValueGroup(r, type, off);
        r.Bits(35, 1, 0, 1).Bits(35, 1, 2, 3).Bits(35, 1, 4, 4).Bits(35, 1, 5, 7).I16(36);
        r.Block(38, 32).Text(70, 32).Text(102, 32).Text(134, 32).Text(166, 14).I16(180);
        r.Bits(182, 1, 0, 1).Bits(182, 1, 2, 2).Bits(182, 1, 3, 3).Bits(182, 1, 4, 7).Bytes(183, 3);
    }));
    w.push_back(Multi({"ZrlogDef", "zra61log"}, "", 100, {""}, [](Emit& emit, const std::string& entry, long) {
        std::string table = entry;
        // The entry's mixed-case name is turned to small letters for the table, so ZrlogDef is
        // written to zrlogdef. The work table is still found, as that search ignores case.
        for (char& c : table) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Row& r = emit(table, table);
        r.Byte(0).Text(1, 8).U16(9).I16(11).I16(13).I16(15).Byte(17);
        // Both kinds give 14 values. Kind 0 fills all but the last, while the others fill just the
        // last, from the word at 18, where kind 0 has the start of a text.
        if (emit.rec()[0] == 0) {
            r.Text(18, 8).I32(26).Text(30, 17).Text(47, 21).Text(68, 14).I16(82).U16(84).I32(86).I32(90).I16(94);
            r.Bits(96, 1, 0, 0).Bits(96, 1, 1, 1).Bits(96, 1, 2, 7).Num(0);
        } else {
            r.Blank().Num(0);
            Blanks(r, 3);
            Zeros(r, 8);
            r.I16(18);
        }
        r.Bytes(97, 3);
    }));
    w.push_back(Multi({"zrlogcol"}, "ZRLOGCOLL", 717, {"zrlogcol"}, [](Emit& emit, const std::string&, long) {
        emit("ZRLOGCOL", "ZRLOGCOLL BYRESERVED")
            .Text(0, 8).Block(8, 680).I32(688).Bits(692, 1, 0, 6).Bits(692, 1, 7, 7).I32(693).Block(697, 20);
    }));
    w.push_back(Multi({"zrlogst"}, "ZRLIST", 430, {"ZRLIST_ZRLOGLST_PARADR", "ZRLIST_ZRLOGLST"},
                      [](Emit& emit, const std::string&, long no) {
                          // The record's number in the old file, counted from 1, is stored as a
                          // value of its own.
                          emit("ZRLIST_ZRLOGLST", "ZRLIST")
                              .Text(0, 17).I16(17).Byte(17).Byte(18).Text(19, 31).Byte(50).Num(no).I16(428);
                          for (size_t i = 0; i < 13; ++i) {
                              // Thirteen entries of 29 bytes from 51 end at 427, just before the
                              // word at 428. The rows are written for all thirteen, used or not.
                              const size_t e = 51 + 29 * i;
                              emit("ZRLIST_ZRLOGLST_PARADR", "ZRLIST(ZRLOGLSTDAT PARADR array)")
                                  .Text(0, 17).Num(static_cast<long long>(i)).I16(17).Byte(17).Byte(18)
                                  .TextSwap(e, 8, '(', ' ').U32(e).Byte(e + 8).U16(e + 9).TextSwap(e + 11, 8, ',', ' ')
                                  .I16(e + 19).I16(e + 21).I16(e + 23).Float(e + 25);
                          }
                      }));
    Writer groups = Multi({"zrlist"}, "ZRLIST", 561, {"ZRLIST_SYSADR", "ZRLIST"}, [](Emit& emit, const std::string&, long) {
        emit("ZRLIST", "ZRLIST").Text(0, 17).I16(17).Text(19, 31).Byte(50);
        // Every one of the 255 slots gets a row, whatever count byte 50 holds. Slot 254 reads
        // bytes 559 and 560, the last of the record, and the index still fits a TINYINT.
        for (size_t i = 0; i < 255; ++i)
            emit("ZRLIST_SYSADR", "ZRLIST SYSADR array")
                .Text(0, 17).I16(17).Num(static_cast<long long>(i)).Byte(52 + 2 * i).Byte(51 + 2 * i);
    });
    groups.create = {
        CreateTable("ZRLIST", {"szGrpName VARCHAR(17) NOT NULL", "iMode " + kShort, "szGrpTitle VARCHAR(31) NOT NULL",
                               "byCnt " + kTiny},
                    "szGrpName, iMode"),
        CreateTable("ZRLIST_SYSADR", {"szGrpName VARCHAR(17) NOT NULL", "iMode " + kShort, "loopindex " + kTiny,
                                      "byBusAdr " + kTiny, "byNetAdr " + kTiny},
                    "szGrpName, iMode, loopindex")};
    w.push_back(groups);
    // The schedule of the next scans: the table's columns in its order,
    // the domain and subnet texts of the old record among them.
    w.push_back(Multi({"ZraScannext"}, "ZRASCAN", 106, {"ZraScannext"}, [](Emit& emit, const std::string&, long) {
        emit("ZRASCANNEXT", "ZRASCANEXT")
            .Text(0, 8).I32(8).Byte(12).Byte(13).Bits(14, 1, 0, 0).Bits(14, 1, 1, 1).Bits(14, 1, 2, 7)
            .I64(15).I64(23).Text(72, 8).Text(80, 8).Block(31, 41);
    }));
    w.push_back(Multi({"zr2logdf"}, "ZR2LOGDF", 256, {"zr2logdf"}, [](Emit& emit, const std::string&, long) {
        Row& r = emit("ZR2LOGDF", "ZR2LOGDF BYRESERVED ARRAY");
        r.Byte(0).U32(1);
        for (size_t off = 5; off <= 15; off += 2) r.U16(off);
        r.Byte(17).I32(18);
        // The last 27 bytes of the record, 229 to 255, are needed by both kinds below and are
        // taken with their NULs.
        const std::string reserved(reinterpret_cast<const char*>(emit.rec() + 229), 27);
        // Kind 0 reads its fields from 22 on, while the others keep 60 bytes from there as one
        // block. Either way 16 values follow the common ones.
        if (emit.rec()[0] == 0) {
            r.U16(22).I32(24).WideText(28, 33).WideText(94, 17).WideText(128, 33).Text(194, 14);
            r.I16(208).I32(210).U16(214).I32(216).I16(220).Bits(224, 1, 0, 6).Bits(224, 1, 7, 7).I32(225);
            r.Literal("''").BlockOf(reserved);
        } else {
            r.Num(0).Num(0);
            Blanks(r, 4);
            Zeros(r, 8);
            r.Block(22, 60).BlockOf(" " + reserved);
        }
    }));
    // The collection state in the suite's layout: the unit's row, and its
    // 500 group times in the side table, as the table class writes them.
    // The rows of empty slots (unit 0) are removed at the end; their group
    // times are not written.
    Writer cl = Multi({"zr2logcl"}, "ZR2LOGCL", 2035, {"ZR2LOGCL_lTimeToCollect", "zr2logcl"},
                      [](Emit& emit, const std::string&, long) {
                          // The group times at 6 to 2005, 500 numbers of four bytes, are left out
                          // of this row and go to the side table.
                          emit("zr2logcl", "ZR2LOGCL byReserved array", false)
                              .U32(0).U16(4).I32(2006).Bits(2010, 1, 0, 6).Bits(2010, 1, 7, 7).I32(2011).I32(2015)
                              .Block(2019, 16);
                          ZR2LOGCL r;
                          // The copy relies on ZR2LOGCL having the old record's layout byte for
                          // byte and being no longer than the 2035 bytes read.
                          std::memcpy(&r, emit.rec(), sizeof r);
                          if (r.uVirAddr != 0)
                              emit.Tuples("ZR2LOGCL_lTimeToCollect", "ZR2LOGCL lTimeToCollect array",
                                          CMySQLZR2LOGCL::GroupTuples(r));
                      });
    // RunWriter points this at the work table before the tables change places. It replaces whole
    // words between spaces, so the table name must stand as a word by itself.
    cl.after = "delete from zr2logcl where uVirAddr=0";
    w.push_back(cl);
}

}  // namespace

void AddTableWriters(std::vector<Writer>& writers) {
    RoutingWriters(writers);
    ConfigWriters(writers);
    ListWriters(writers);
}

}  // namespace zrmconvert
