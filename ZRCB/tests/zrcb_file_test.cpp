// Controller parameter files: the entries of each value kind, the file bytes
// and checksum, malformed files refused, the fixed-point texts, the naming
// rules, and the open and save dialogs.
#include <filesystem>

#include "ZrcFile.h"
#include "ZrcbDbTest.h"
#include "ZrcbFilesTest.h"

namespace {

namespace fs = std::filesystem;
using zrm::driver::OpenedDialog;

// The whole file comes back as raw bytes, since binary mode keeps line ends as they are. A file
// that cannot be opened gives an empty vector, so a size check has to come before any indexing.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next call reads it. An existing file is replaced.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The 32 bits of data are copied unchanged into the value union, so a real has to be passed
// through Bits(). Passing 4.5f itself would convert it to the integer 4.
ZRCDES Setting(int bt, int bn, int pn, uint8_t type, uint32_t data, int dec = 1) {
    ZRCDES d{};
    d.iBlockType = static_cast<int16_t>(bt);
    d.iBlockNo = static_cast<int16_t>(bn);
    d.iParNo = static_cast<int16_t>(pn);
    d.byParType = type;
    std::memcpy(&d.Data, &data, 4);
    d.fAtt = 1;
    d.fDec = static_cast<uint8_t>(dec);
    return d;
}

// Gives the bit pattern of a float without converting it: 1.5f becomes 0x3FC00000, stored in
// little-endian order as 00 00 C0 3F.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Thirteen characters and the ending zero fill the 14 id bytes of the file header exactly.
const char kId[14] = "08412345V1.02";

TEST(ZrcFileFormat, EachValueKindIsCodedInItsOrderAndReadBack) {
    // The text of kind 248 is taken from these two globals, so they are set here instead of
    // relying on what another test left in them.
    std::strcpy(g_OnText, "ON");
    std::strcpy(g_OffText, "OFF");
    struct Case {
        uint8_t type;
        uint32_t data;
        std::vector<uint8_t> value;  // the bytes after the entry's four
        std::string text;
    };
    // A negative fixed-point word is the complement of the positive one: 2.5 * 128 = 320 = 0x0140,
    // and -2.5 is 0xFEBF, not the two's complement 0xFEC0. Kind 251 counts minutes, so 90 reads
    // 01:30. The words of 249 and 252 differ in sign: 0xFFFE reads -2, while 0xABCD reads 43981.
    const Case cases[] = {
        {246, static_cast<uint32_t>(-2), {0xFE, 0xFF, 0xFF, 0xFF}, "       -2"},           // little-endian
        {247, 0x01020304, {0x04, 0x03, 0x02, 0x01}, " 16909060"},
        {248, 1, {0x01}, "       ON"},
        {249, 0xFFFE, {0xFF, 0xFE}, "       -2"},                                    // big-endian
        {250, Bits(1.5f), {0x00, 0x00, 0xC0, 0x3F}, "     1.5"},
        {251, 90, {0x00, 0x5A}, "   01:30"},
        {252, 0xABCD, {0xAB, 0xCD}, "    43981"},
        {253, Bits(2.5f), {0x01, 0x40}, "2.5"},                                         // fixed point, 1/128
        {253, Bits(-2.5f), {0xFE, 0xBF}, "-2.5"},
    };
    for (const Case& c : cases) {
        // The cast makes the trace show the kind as a number; a uint8_t would be printed as a
        // character.
        SCOPED_TRACE(int(c.type));
        // A fresh request for each case keeps the entry count at 1 and the entry at data[2].
        FieldbusRequest r{};
        const ZRCDES row = Setting(7, 2, 9, c.type, c.data);
        ASSERT_TRUE(AppendValueEntry(&r, row));
        // The data starts with 0x78 and the number of entries; the entry follows with block type,
        // block number, parameter number and kind, then its value bytes.
        std::vector<uint8_t> want = {0x78, 1, 7, 2, 9, c.type};
        want.insert(want.end(), c.value.begin(), c.value.end());
        EXPECT_EQ(std::vector<uint8_t>(r.data, r.data + want.size()), want);
        EXPECT_EQ(+r.h.length, +want.size());
        EXPECT_EQ(FindFileParamValue(&r, 1, row), c.text);
        DesValue back{};
        // The entry starts behind the two leading bytes, hence data + 2.
        ApplyEntryToData(r.data + 2, &back);
        // Three comparisons are needed. Kind 253 goes through a 1/128 word and is compared as a
        // real, the four-byte kinds must match in all 32 bits, and the rest carry only the low 16
        // bits.
        if (c.type == 253)
            EXPECT_FLOAT_EQ(back.flVal, row.Data.flVal);
        else if (c.type == 246 || c.type == 247 || c.type == 250)
            EXPECT_EQ(back.dwVal, c.data);
        else
            EXPECT_EQ(back.wVal, c.data & 0xFFFF);
    }
}

TEST(ZrcFileFormat, FixedPointTexts) {
    struct Case {
        uint16_t word;
        int dec;
        const char* text;
    } cases[] = {
        {320, 0, "2.50"},  {320, 1, "2.5"}, {65535 - 320, 0, "-2.50"},
        {3 << 7 | 127, 1, "4.0"},  // 127/128: the tenths reach 10 and carry
        {2, 0, "0.01"},            // t = 15: a remainder of exactly 5 does not round up
        {3 << 7 | 127, 0, "3.99"}, {0, 0, "0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeFixedPoint(c.word, c.dec), c.text) << c.word << "/" << c.dec;
}

class ZrcFileTest : public ZrcbDbTest {
protected:
    // ZRCDIR gets the folder with a slash at its end, while dir_ is kept without one, so the tests
    // add the slash themselves. The dialogs resolve a bare file name against this folder.
    void SetUp() override {
        ZrcbDbTest::SetUp();
        dir_ = zrcbtest::ParamFolder(program_file("zrc"));
        Tesk("[Install]\r\nZRCDIR=" + dir_ + "/\r\n");
    }
    std::string dir_;
};

TEST_F(ZrcFileTest, AFileIsWrittenByteForByteAndItsChecksumChecked) {
    // An id byte of 0x80 or above lowers the sum; the same byte in a record raises it.
    char id[14] = "08412345V1.0";
    // The text before it has 12 characters, so index 12 is the last byte before the ending zero at
    // index 13.
    id[12] = static_cast<char>(0x90);
    FieldbusRequest a{}, b{};
    ASSERT_TRUE(AppendValueEntry(&a, Setting(1, 0, 1, 250, Bits(4.5f))));
    ASSERT_TRUE(AppendValueEntry(&a, Setting(1, 0, 2, 249, 600)));
    ASSERT_TRUE(AppendValueEntry(&b, Setting(2, 1, 1, 248, 1)));
    // Record b has one entry of five bytes, so its data ends at index 7. The byte at 100 lies
    // behind it and shows that the checksum covers the whole record, not just the used part.
    b.data[100] = 0x90;
    const std::string path = dir_ + "/unit.zrc";
    ASSERT_EQ(WriteZrcFile(path, id, {a, b}), 0);
    const std::vector<uint8_t> bytes = Bytes(path);
    // The header takes 20 bytes and each record 134, whatever number of entries it holds.
    ASSERT_EQ(bytes.size(), 20u + 2 * 134);
    uint32_t sum = 0;
    // The id bytes are added with their sign: 0x90 counts as -112 here and as 144 in a record.
    // Summing both parts alike would give another checksum.
    for (int i = 0; i < 14; ++i) sum += static_cast<uint32_t>(static_cast<int8_t>(id[i]));
    for (size_t i = 20; i < bytes.size(); ++i) sum += bytes[i];
    // The file starts with the type 11 and a 0, then the checksum with its lowest byte first. The
    // id follows at offset 6.
    const std::vector<uint8_t> head = {11, 0, static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                                       static_cast<uint8_t>(sum >> 16), static_cast<uint8_t>(sum >> 24)};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), head);
    EXPECT_EQ(std::memcmp(bytes.data() + 6, id, 14), 0);
    // Record 0: data length 2 + 8 + 6 at offset 11, the entries from 19.
    EXPECT_EQ(bytes[20 + 11], 16);
    // 4.5f is 0x40900000 and is stored lowest byte first; 600 is 0x0258 and is stored highest byte
    // first.
    const std::vector<uint8_t> entries = {0x78, 2, 1, 0, 1, 250, 0x00, 0x00, 0x90, 0x40, 1, 0, 2, 249, 0x02, 0x58};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20 + 19, bytes.begin() + 20 + 19 + 16), entries);

    ZrcParamFile file;
    ASSERT_EQ(ReadZrcFile(path, &file), 0);
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(std::memcmp(file.records.data(), bytes.data() + 20, 2 * 134), 0);
    // The rows passed for the lookup hold the value 0, so the texts can only come from the file. A
    // parameter the file does not have gives an empty text.
    EXPECT_EQ(FindFileParamValue(file.records.data(), 2, Setting(2, 1, 1, 248, 0)), "       ON");
    EXPECT_EQ(FindFileParamValue(file.records.data(), 2, Setting(1, 0, 2, 249, 0)), "      600");
    EXPECT_EQ(FindFileParamValue(file.records.data(), 2, Setting(9, 9, 9, 249, 0)), "");

    // The 20 header bytes alone pass when the checksum is the signed sum of the id.
    ASSERT_EQ(WriteZrcFile(dir_ + "/empty.zrc", id, {}), 0);
    EXPECT_EQ(Bytes(dir_ + "/empty.zrc").size(), 20u);
    EXPECT_EQ(CheckZrcFile(dir_ + "/empty.zrc"), 0);
}

TEST_F(ZrcFileTest, MalformedFilesAreRefused) {
    FieldbusRequest a{};
    ASSERT_TRUE(AppendValueEntry(&a, Setting(1, 0, 1, 250, Bits(4.5f))));
    const std::string good = dir_ + "/good.zrc";
    ASSERT_EQ(WriteZrcFile(good, kId, {a}), 0);
    const std::vector<uint8_t> bytes = Bytes(good);
    // Writes a changed copy of the good file and returns the code of its check. With resum the
    // checksum is made to fit again, so a refusal must come from the structure. That needs at
    // least 20 bytes, which is why the 10-byte variant leaves it off.
    auto variant = [&](const char* name, const std::function<void(std::vector<uint8_t>&)>& change, bool resum) {
        std::vector<uint8_t> b = bytes;
        change(b);
        if (resum) {
            uint32_t sum = 0;
            for (int i = 6; i < 20; ++i) sum += static_cast<uint32_t>(static_cast<int8_t>(b[i]));
            for (size_t i = 20; i < b.size(); ++i) sum += b[i];
            std::memcpy(b.data() + 2, &sum, 4);
        }
        const std::string path = dir_ + "/" + name;
        WriteBytes(path, b);
        return CheckZrcFile(path);
    };
    // Data starts at offset 19 of a record, so offset 25 is data[6], the first value byte of the
    // entry. One changed bit there gives 232, the code for a wrong checksum.
    EXPECT_EQ(variant("flip.zrc", [](auto& b) { b[20 + 25] ^= 1; }, false), 232);
    // The type byte is not part of the checksum, so the 233 comes from the type alone.
    EXPECT_EQ(variant("type.zrc", [](auto& b) { b[0] = 12; }, false), 233);
    EXPECT_EQ(variant("short.zrc", [](auto& b) { b.pop_back(); }, true), 233);
    EXPECT_EQ(variant("tiny.zrc", [](auto& b) { b.resize(10); }, false), 233);
    // More entries than the record's data holds, with a checksum that fits.
    EXPECT_EQ(variant("count.zrc", [](auto& b) { b[20 + 20] = 13; }, true), 233);
    // Offset 11 holds the data length. From offset 19 a 134-byte record has room for 115 bytes, so
    // 200 would run past its end.
    EXPECT_EQ(variant("long.zrc", [](auto& b) { b[20 + 11] = 200; }, true), 233);
    EXPECT_EQ(CheckZrcFile(dir_ + "/none.zrc"), 252);
}

TEST(ZrcFileFormat, AnEntryOfAnUnknownKindIsSteppedOverWithoutValueBytes) {
    FieldbusRequest r{};
    r.data[0] = 0x78;
    r.data[1] = 2;
    // Kind 7 is none of the known kinds and counts as four bytes. If the walk skipped value bytes
    // for it, it would miss the start of the next entry.
    const uint8_t entries[] = {5, 5, 5, 7, /* next */ 2, 1, 1, 248, 1};
    std::memcpy(r.data + 2, entries, sizeof entries);
    r.h.length = 2 + sizeof entries;
    EXPECT_TRUE(ZrcRecordWellFormed(r));
    std::strcpy(g_OnText, "ON");
    EXPECT_EQ(FindFileParamValue(&r, 1, Setting(2, 1, 1, 248, 0)), "       ON");
}

// The check changes the text in place. A missing extension is added silently, a wrong one is
// replaced but still refused with 236, and the other refusals leave the text alone. Eight letters
// pass and eleven give 256. The extension is compared without regard to case.
TEST(ZrcFileNames, TheNameRules) {
    struct Case {
        std::string text;
        int refusal;
        std::string after;
    } cases[] = {
        {"backup", 0, "backup.zrc"},
        {"BACKUP.ZRC", 0, "BACKUP.ZRC"},
        {"backup.txt", 236, "backup.zrc"},
        {"abcdefghijk", 256, "abcdefghijk"},
        {"abcdefgh.zrc", 0, "abcdefgh.zrc"},
        {"ab*.zrc", 255, "ab*.zrc"},
        {"a?", 255, "a?"},
        {"..\\up.zrc", 254, "..\\up.zrc"},
        {"sub/../../up", 254, "sub/../../up"},
        {"C:\\\\x", 254, "C:\\\\x"},
        {"", 253, ""},
        {"C:\\dir\\", 253, "C:\\dir\\"},
        {".zrc", 253, ".zrc"},
    };
    for (Case c : cases) {
        // The check writes into its argument, so it gets a copy and c.text stays intact for the
        // messages.
        std::string t = c.text;
        EXPECT_EQ(CheckParamFileName(t, ".zrc"), c.refusal) << c.text;
        EXPECT_EQ(t, c.after) << c.text;
    }
    bool custom = false;
    // A default id gets a blank between its eight digits and the version. A custom id stays as it
    // is, apart from a dot at its end, which is dropped.
    EXPECT_EQ(DescIdToListText("08412345V1.02", &custom), "08412345 V1.02");
    EXPECT_FALSE(custom);
    EXPECT_EQ(DescIdToListText("MYDESC  .AB", &custom), "MYDESC  .AB");
    EXPECT_TRUE(custom);
    EXPECT_EQ(DescIdToListText("ABCDEFGH.", &custom), "ABCDEFGH");
}

TEST_F(ZrcFileTest, TheSaveDialogCorrectsTheExtensionAndTheOpenDialogChecksTheFile) {
    std::string afterRefusal;
    {
        // The handler runs inside DialogBoxParam while the dialog is open. The first OK is refused
        // and leaves the dialog open with the corrected name; the second OK accepts that name, and
        // the call returns 1.
        zrm::driver::OnDialog save(IDD_SAVEFILE, [&](const OpenedDialog& d) {
            zrm::driver::set_field(d.dialog, 201, "backup.txt");
            zrm::driver::click(d.dialog, IDOK);
            char b[64] = {};
            GetDlgItemText(d.dialog, 201, b, sizeof b);
            afterRefusal = b;
            zrm::driver::click(d.dialog, IDOK);
        });
        EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SAVEFILE), nullptr, ZRCB012SaveFileProc, 0), 1);
    }
    EXPECT_EQ(afterRefusal, "backup.zrc");
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], "Illegal file extension");
    EXPECT_EQ(g_FileDlg.selected, dir_ + "/backup.zrc");
    EXPECT_FALSE(fs::exists(dir_ + "/backup.zrc"));  // only proven writable

    FieldbusRequest a{};
    ASSERT_TRUE(AppendValueEntry(&a, Setting(1, 0, 1, 250, Bits(4.5f))));
    ASSERT_EQ(WriteZrcFile(dir_ + "/good.zrc", kId, {a}), 0);
    std::vector<uint8_t> bad = Bytes(dir_ + "/good.zrc");
    // Byte 40 is the entry count of record 0, so the count turns from 1 into 17. The message
    // expected below is still the checksum one, so the sum is judged before the entries.
    bad[40] ^= 0x10;
    WriteBytes(dir_ + "/bad.zrc", bad);
    WriteBytes(dir_ + "/other.bak", Bytes(dir_ + "/good.zrc"));
    boxes_.clear();
    std::vector<std::string> listed, bakListed;
    zrm::driver::OnDialog open(IDD_OPENFILE, [&](const OpenedDialog& d) {
        listed = Lines(GetDlgItem(d.dialog, 101));
        // A bare name is taken from the folder the list shows.
        zrm::driver::set_field(d.dialog, 201, "bad.zrc");
        zrm::driver::click(d.dialog, IDOK);
        // OK on a pattern does not close the dialog but fills the list again with the matching
        // files. The refused bad.zrc before it leaves the dialog open as well.
        zrm::driver::set_field(d.dialog, 201, "*.bak");
        zrm::driver::click(d.dialog, IDOK);
        bakListed = Lines(GetDlgItem(d.dialog, 101));
        zrm::driver::set_field(d.dialog, 201, "good.zrc");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OPENFILE), nullptr, ZRCB012OpenFileProc, 0), 1);
    // The list holds only files of the current extension and ends with the parent folder. There is
    // no backup.zrc in it, since the save dialog left no file behind.
    EXPECT_EQ(listed, (std::vector<std::string>{"bad.zrc", "good.zrc", "[..]"}));
    EXPECT_EQ(bakListed, (std::vector<std::string>{"other.bak", "[..]"}));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Checksum error! Not a valid file"});
    EXPECT_EQ(g_FileDlg.selected, dir_ + "/good.zrc");
    // The typed pattern's extension is the one the save dialog now asks for.
    std::string t = "x.zrc";
    EXPECT_EQ(CheckParamFileName(t, g_FileDlg.defaultExt), 236);
    EXPECT_EQ(t, "x.bak");
}

}  // namespace
