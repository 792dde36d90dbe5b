// The second-generation requests byte for byte, the file transfer of a
// description archive into a folder, its unpacking from real archives, the
// repair of the XML declaration and the unit-information answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestClock.h"
#include "ZR2LOGC.h"
#include "zrtest/session_fixture.h"

namespace {

using namespace collectortest;

// Four different bytes, so a request shows their order: bytes 19 to 22 must read 0D 0C 0B 0A, low
// byte first.
const uint32_t kUnit = 0x0A0B0C0D;

UnitCollectRequest Unit() {
    UnitCollectRequest u{};
    u.uVirAddr = kUnit;
    u.wDid = 0x0102;
    return u;
}

// Copies n bytes for a whole-vector compare. The range is not checked against the record, so from
// + n must stay within it.
std::vector<uint8_t> Bytes(const uint8_t* r, size_t from, size_t n) { return std::vector<uint8_t>(r + from, r + from + n); }
// The length field starts at the odd offset 11, so it is copied out instead of read through a cast
// pointer. In a request it counts the data bytes from 33 on, so a head without data gives 0.
uint32_t Length(const uint8_t* r) {
    uint32_t v;
    std::memcpy(&v, r + 11, 4);
    return v;
}

TEST(Requests, HeadsAndDataByteForByte) {
    uint8_t r[kGen2RecordSize];
    // The last argument lands at bytes 26 and 27 high byte first (03 04), unlike the unit address
    // before it.
    MessageGen::BuildUnitInfoRequest(r, Unit(), 0x0304);
    EXPECT_EQ(r[1], 0x22);
    EXPECT_EQ(r[8], 0x23);
    EXPECT_EQ(r[9], 1);
    EXPECT_EQ(Length(r), 0u);
    EXPECT_EQ(Bytes(r, 19, 14),
              (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A, 0x38, 0x2C, 0x02, 0x03, 0x04, 0, 0xD3, 0x07, 0x04, 5}));
    // The array starts uninitialised, so these zeros hold only if the builder writes the unused
    // bytes too. The same array then serves the next two requests, which must leave nothing of the
    // previous one in the bytes compared.
    for (size_t i : {0, 2, 3, 4, 5, 6, 7, 10, 15, 16, 17, 18, 33}) EXPECT_EQ(r[i], 0) << i;

    ZR2LOGDF point{};
    point.wLogGrp = 3;
    point.wLogProb = 2;
    MessageGen::BuildLogPageRequest(r, Unit(), point, 0x11223344);
    EXPECT_EQ(Length(r), 19u);
    EXPECT_EQ(Bytes(r, 26, 7), (std::vector<uint8_t>{0x01, 0x02, 0, 0xD3, 0x0A, 0x03, 170}));
    // The point is sent as one number, (3 - 1) x 10 + 2 = 22. The time follows high byte first and
    // appears twice, each time with two zero bytes behind it.
    EXPECT_EQ(Bytes(r, 33, 19), (std::vector<uint8_t>{8, 0, 0, 1, 0, 22, 0x11, 0x22, 0x33, 0x44, 0, 0, 0x11, 0x22,
                                                      0x33, 0x44, 0, 0, 0}));

    MessageGen::BuildParameterListRequest(r, Unit(), 7, 0x12345);
    EXPECT_EQ(Length(r), 120u);
    EXPECT_EQ(Bytes(r, 29, 4), (std::vector<uint8_t>{0xD2, 0x01, 0x02, 44}));
    // Thirty entries of four bytes make the 120: the low 16 bits of 0x12345, then a running number
    // from 1. The last entry starts 29 x 4 = 116 bytes into the data.
    EXPECT_EQ(Bytes(r, 33, 8), (std::vector<uint8_t>{0x23, 0x45, 0, 1, 0x23, 0x45, 0, 2}));
    EXPECT_EQ(Bytes(r, 33 + 116, 4), (std::vector<uint8_t>{0x23, 0x45, 0, 30}));
}

// The state of a file transfer lives outside the fixture and outlasts a test, so it is ended both
// before and after each one. A transfer left open would make the next StartFileFetch return false.
class Transfer : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SetCollectorClock(TestClock);
        // Time moves only when a test changes g_now, so a transfer cannot time out by itself in a
        // slow run.
        g_now = 1000;
        EndFileFetch();
    }
    void TearDown() override {
        EndFileFetch();
        SetCollectorClock(nullptr);
        SessionTest::TearDown();
    }
    std::string Folder() const { return session().program_dir(); }
    // A missing file reads as an empty string, so tests for absence open a stream and check good()
    // instead.
    std::string Read(const std::string& name) const {
        std::ifstream in(Folder() + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The unit's answer with block n of the text.
    static std::vector<uint8_t> Block(uint16_t n, const std::string& bytes, int statedExtra = 0) {
        // The block number stands at 35 and the text starts at 37. The stated length is the text
        // plus 14, so 512 characters state 526. statedExtra falsifies only that number, not the
        // bytes copied. The text must fit behind offset 37, as nothing here checks it.
        std::vector<uint8_t> a(kGen2RecordSize, 0);
        a[29] = 0x46;
        a[31] = 0x77;
        a[32] = 101;
        WriteWord(WriteWord(&a[33], 3), n);
        std::memcpy(&a[37], bytes.data(), bytes.size());
        const uint32_t stated = static_cast<uint32_t>(bytes.size() + 14 + statedExtra);
        std::memcpy(&a[11], &stated, 4);
        return a;
    }
    FileBlock Send(const std::vector<uint8_t>& a, uint8_t* ack) { return HandleFileBlock(a.data(), a.size(), ack); }
};

TEST_F(Transfer, ReadRequestBlocksAcknowledgementsAndTheFile) {
    uint8_t r[kGen2RecordSize];
    ASSERT_TRUE(StartFileFetch("device.zip", Folder().c_str(), Unit(), 0x0506, r));
    EXPECT_EQ(Length(r), 24u);
    EXPECT_EQ(Bytes(r, 24, 9), (std::vector<uint8_t>{0x02, 0x2C, 0x05, 0x06, 0, 0x46, 0x45, 0x01, 102}));
    // The data is a word 1, the name with its zero (13 bytes together) and 11 fixed bytes, which
    // gives the 24 of the length field.
    EXPECT_EQ(Bytes(r, 33, 13), (std::vector<uint8_t>{0, 1, 'd', 'e', 'v', 'i', 'c', 'e', '.', 'z', 'i', 'p', 0}));
    EXPECT_EQ(Bytes(r, 46, 11), (std::vector<uint8_t>{0x55, 0x4E, 0x55, 0x53, 0x45, 0x44, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(StartFileFetch("pview.zip", Folder().c_str(), Unit(), 1, r)) << "one transfer at a time";

    const std::string a(512, 'a'), b(512, 'b'), c(76, 'c');
    uint8_t ack[kGen2RecordSize];
    EXPECT_EQ(Send(Block(1, a), ack), FileBlock::Ack);
    // The acknowledgement repeats the 0x0506 given at the start and ends with the number of the
    // block it answers.
    EXPECT_EQ(Bytes(ack, 24, 13), (std::vector<uint8_t>{0x02, 0x2C, 0x05, 0x06, 0, 0x46, 0x46, 0x77, 103, 0, 4, 0, 1}));
    EXPECT_EQ(Length(ack), 4u);
    EXPECT_EQ(Send(Block(2, b), ack), FileBlock::Ack);
    EXPECT_EQ(Send(Block(2, b), ack), FileBlock::Ack) << "a repeated block is acknowledged again";
    EXPECT_EQ(ack[36], 2);
    // A block of fewer than 512 characters ends the transfer; here 76 do, after two full ones.
    EXPECT_EQ(Send(Block(3, c), ack), FileBlock::Last);
    EXPECT_FALSE(FileFetchActive());
    EXPECT_EQ(Read("device.zip"), a + b + c) << "and not written twice";
}

TEST_F(Transfer, FullBlocksEndWithAnEmptyOneAndLengthsAreBounded) {
    uint8_t r[kGen2RecordSize], ack[kGen2RecordSize];
    ASSERT_TRUE(StartFileFetch("device.zip", Folder().c_str(), Unit(), 1, r));
    EXPECT_EQ(Send(Block(1, std::string(512, 'x')), ack), FileBlock::Ack);
    // A file whose size is a multiple of 512 has no short block, so an empty one has to mark its
    // end.
    EXPECT_EQ(Send(Block(2, ""), ack), FileBlock::Last);
    EXPECT_EQ(Read("device.zip"), std::string(512, 'x'));

    // A block that states more than the record holds writes what the record holds.
    ASSERT_TRUE(StartFileFetch("pview.zip", Folder().c_str(), Unit(), 1, r));
    // The length states 512 + 14 + 100000, but the write stops at the end of the record. The block
    // still counts as full, so the transfer goes on.
    EXPECT_EQ(Send(Block(1, std::string(512, 'y'), 100000), ack), FileBlock::Ack);
    EXPECT_EQ(Read("pview.zip").size(), kGen2RecordSize - 37);
    // The stated length is 14 - 10 = 4. Subtracting the 14 unchecked would wrap around to a huge
    // unsigned count.
    EXPECT_EQ(Send(Block(2, "", -10), ack), FileBlock::Last) << "a stated length below the head writes nothing";
    EXPECT_EQ(Read("pview.zip").size(), kGen2RecordSize - 37);
}

TEST_F(Transfer, ATransferThatEndsEarlyFreesTheNextOne) {
    uint8_t r[kGen2RecordSize], ack[kGen2RecordSize];
    // The unit's error answer ends it and removes the partial file.
    ASSERT_TRUE(StartFileFetch("device.zip", Folder().c_str(), Unit(), 1, r));
    // One block must arrive first, so that there is a partial file for the error to remove.
    EXPECT_EQ(Send(Block(1, std::string(512, 'x')), ack), FileBlock::Ack);
    std::vector<uint8_t> error(kGen2RecordSize, 0);
    error[32] = 104;
    WriteWord(WriteWord(&error[33], 5), 2);
    EXPECT_EQ(Send(error, ack), FileBlock::Error);
    EXPECT_FALSE(FileFetchActive());
    EXPECT_FALSE(std::ifstream(Folder() + "/device.zip").good());
    // A folder that cannot hold the file.
    ASSERT_TRUE(StartFileFetch("device.zip", (Folder() + "/none").c_str(), Unit(), 1, r));
    // The start does not notice the missing folder; the failure appears with the first block and
    // ends the transfer as well.
    EXPECT_EQ(Send(Block(1, "x"), ack), FileBlock::Failed);
    EXPECT_FALSE(FileFetchActive());
    // A lost answer: after the time-out the next transfer may start.
    ASSERT_TRUE(StartFileFetch("device.zip", Folder().c_str(), Unit(), 1, r));
    // The limit itself still belongs to the running transfer: a start is refused at exactly the
    // time-out and accepted one second later.
    g_now += kFileFetchTimeoutSeconds;
    EXPECT_FALSE(StartFileFetch("pview.zip", Folder().c_str(), Unit(), 1, r));
    g_now += 1;
    EXPECT_TRUE(StartFileFetch("pview.zip", Folder().c_str(), Unit(), 1, r));
    // Answers that are not data build nothing.
    std::vector<uint8_t> other(kGen2RecordSize, 0);
    other[32] = 45;
    EXPECT_EQ(Send(other, ack), FileBlock::Ignored);
    // Twenty bytes end before the code at byte 32, so such an answer is ignored by its size.
    EXPECT_EQ(HandleFileBlock(other.data(), 20, ack), FileBlock::Ignored);
}

TEST_F(Transfer, ArchivesAreUnpackedAndTheDeclarationRepaired) {
    const std::string dir = Folder();
    // Each temporary stream closes at the end of its statement, so the file is complete when zip
    // reads it. The originals are deleted after packing, so the files read later can only come
    // from the archives. The test needs a zip command on the machine.
    std::ofstream(dir + "/device.xml") << "<?xml version=\"1.0\"?><device/>";
    std::ofstream(dir + "/pview.xml") << "<?XML VERSION=\"1.0\"?><PView/>";
    ASSERT_EQ(std::system(("cd '" + dir + "' && zip -q device.zip device.xml && zip -q pview.zip pview.xml && rm "
                           "device.xml pview.xml").c_str()),
              0);
    EXPECT_EQ(UnpackUnitArchive(dir, "device.zip"), 7);
    EXPECT_EQ(Read("device.xml"), "<?xml version=\"1.0\"?><device/>") << "only pview.xml is repaired";
    EXPECT_EQ(UnpackUnitArchive(dir, "pview.zip"), 6);
    // The declaration is found whatever its letter case, and its own spelling is kept.
    EXPECT_EQ(Read("pview.xml"), "<?XML VERSION=\"1.0\" encoding=\"iso-8859-1\"?><PView/>");
    std::ofstream(dir + "/bad.zip") << "not a zip";
    std::rename((dir + "/bad.zip").c_str(), (dir + "/device.zip").c_str());
    EXPECT_EQ(UnpackUnitArchive(dir, "device.zip"), 61);
    EXPECT_EQ(UnpackUnitArchive(dir, "other.zip"), 0);
}

TEST_F(Transfer, DeclarationRepairCases) {
    struct Case {
        const char* before;
        const char* after;  // null: unchanged
    };
    // Text behind the declaration shows that the rest of the file survives when the declaration
    // grows or shrinks.
    const std::string tail(300, 'Z');
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><A/>", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><A/>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><A/>", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><A/>"},
        {"<?xml version='1.0' ENCODING='utf-16' standalone='yes'?><A/>",
         "<?xml version='1.0' ENCODING='iso-8859-1' standalone='yes'?><A/>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A/>", nullptr},
        {"<A>no declaration</A>", nullptr},
    };
    const std::string path = Folder() + "/pview.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        std::ofstream(path, std::ios::trunc) << c.before << tail;
        // The result tells whether the file was changed: an encoding that is already right, in
        // capitals too, gives false, as does a file without a declaration.
        EXPECT_EQ(FixXmlDeclaration(path.c_str()), c.after != nullptr);
        EXPECT_EQ(Read("pview.xml"), std::string(c.after ? c.after : c.before) + tail);
    }
    std::ofstream(Folder() + "/device.xml") << "<?xml version=\"1.0\"?>";
    EXPECT_FALSE(FixXmlDeclaration((Folder() + "/device.xml").c_str()));
    // The repair must not leave a pview.xmltmp behind.
    EXPECT_FALSE(std::ifstream(path + "tmp").good());
}

TEST(UnitInformation, ThirtyItemsAndTheirBounds) {
    std::vector<uint8_t> a(kGen2RecordSize, 0);
    uint8_t* p = &a[33];
    // Each item has six bytes in front of its value, which the test leaves zero. The lambda moves
    // p itself, so it has to be called before every value.
    auto head = [&] { p += 6; };
    head();
    for (int i = 0; i < 40; ++i) p = WriteWord(p, static_cast<uint16_t>('A' + i % 26));
    p = WriteWord(p, 0);
    head();
    p = WriteByte(p, 1);
    head();
    p = WriteByte(p, 9);
    head();
    p = WriteLong(p, 0x01020304);
    head();
    p = WriteLong(p, 5);
    head();
    p = WriteWord(p, 6);
    head();
    p = WriteWord(p, 7);
    // Ten pairs of words: sub-device n, counted from 1, has the values 100 + 2(n - 1) and the one
    // after it, so number 10 gives 118 and 119.
    for (int i = 0; i < 20; ++i) {
        head();
        p = WriteWord(p, static_cast<uint16_t>(100 + i));
    }
    // With these three, the items are 7 + 20 + 3 = 30.
    for (uint32_t v : {11u, 12u, 13u}) {
        head();
        p = WriteLong(p, v);
    }
    UploadingInfo info;
    ASSERT_TRUE(info.ReadUnitInformation(a.data(), a.size()));
    EXPECT_EQ(info.deviceName[0], u'A');
    EXPECT_EQ(info.deviceName[31], static_cast<char16_t>('A' + 31 % 26));
    EXPECT_EQ(info.deviceName[32], 0) << "32 characters kept";
    EXPECT_EQ(info.extendedInfo, 1);
    EXPECT_EQ(info.infoByte, 9);
    EXPECT_EQ(info.value1, 0x01020304u);
    EXPECT_EQ(info.value4, 7);
    uint16_t first = 0, second = 0;
    ASSERT_TRUE(info.GetSubDevice(10, first, second));
    EXPECT_EQ(first, 118);
    EXPECT_EQ(second, 119);
    EXPECT_FALSE(info.GetSubDevice(0, first, second));
    EXPECT_FALSE(info.GetSubDevice(11, first, second));
    EXPECT_EQ(info.value7, 13u);
    // A name without its zero: 67 characters are read, 32 kept, the rest follows.
    std::vector<uint8_t> endless(kGen2RecordSize, 'B');
    EXPECT_TRUE(info.ReadUnitInformation(endless.data(), endless.size()));
    EXPECT_EQ(info.deviceName[31], 0x4242);
    EXPECT_EQ(info.deviceName[32], 0);
    // A record that ends early is refused; nothing is read past it.
    EXPECT_FALSE(info.ReadUnitInformation(endless.data(), 100));
    info.Reset();
    EXPECT_EQ(info.componentCount, 0);
}

}  // namespace
