// The second-generation request telegrams: the record head, the builders,
// the file transfer of description archives with its unpacking and the
// repair of the XML declaration, and the unit-information answer.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ByteCursor.h"
#include "SCServiceReads.h"
#include "SqlText.h"
#include "ZR32.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "zrplatform/zipdll.h"

void MessageGen::Head(uint8_t* r, uint32_t unit, uint8_t object1, uint8_t object2, uint16_t device, uint8_t service1,
                      uint8_t service2, uint8_t service3, uint8_t code, size_t data) {
    std::memset(r, 0, kGen2RecordSize);
    r[1] = 0x02 | 0x20;
    r[8] = 35;
    r[9] = 1;
    const uint32_t length = static_cast<uint32_t>(data);
    std::memcpy(r + 11, &length, 4);
    std::memcpy(r + 19, &unit, 4);
    r[23] = 0x38;
    r[24] = object1;
    r[25] = object2;
    WriteWord(r + 26, device);
    r[29] = service1;
    r[30] = service2;
    r[31] = service3;
    r[32] = code;
}

void MessageGen::BuildUnitInfoRequest(uint8_t* r, const UnitCollectRequest& unit, uint16_t device) {
    Head(r, unit.uVirAddr, 0x2C, 0x02, device, 0xD3, 0x07, 0x04, 5, 0);
}

void MessageGen::BuildParameterListRequest(uint8_t* r, const UnitCollectRequest& unit, uint16_t device,
                                           uint32_t componentCid) {
    Head(r, unit.uVirAddr, 0x2C, 0x02, device, 0xD2, 0x01, 0x02, 44, 120);
    uint8_t* p = r + 33;
    for (uint16_t n = 1; n <= 30; ++n) {
        p = WriteWord(p, static_cast<uint16_t>(componentCid));
        p = WriteWord(p, n);
    }
}

void MessageGen::BuildLogPageRequest(uint8_t* r, const UnitCollectRequest& unit, const ZR2LOGDF& point,
                                     int32_t pageStart) {
    Head(r, unit.uVirAddr, 0x2C, 0x02, unit.wDid, 0xD3, 0x0A, 0x03, 170, 19);
    uint8_t* p = r + 33;
    p = WriteByte(p, 8);
    p = WriteWord(p, 0);
    p = WriteByte(p, 1);
    p = WriteWord(p, static_cast<uint16_t>((point.wLogGrp - 1) * 10 + point.wLogProb));
    p = WriteLong(p, static_cast<uint32_t>(pageStart));
    p = WriteWord(p, 0);
    p = WriteLong(p, static_cast<uint32_t>(pageStart));
    p = WriteWord(p, 0);
    WriteByte(p, 0);
}

// ---- file transfer ----
namespace {

struct FileFetch {
    bool active = false;
    std::string name, folder;
    UnitCollectRequest unit{};
    uint16_t device = 0;
    uint16_t expected = 1;
    FILE* out = nullptr;
    time_t heard = 0;
};

FileFetch& Fetch() {
    static FileFetch f;
    return f;
}

std::string OutputPath(const FileFetch& f) { return f.folder + "/" + f.name; }

}  // namespace

bool FileFetchActive() { return Fetch().active; }

void EndFileFetch() {
    FileFetch& f = Fetch();
    if (f.out) std::fclose(f.out);
    f.out = nullptr;
    f.active = false;
}

std::string FileFetchName() { return Fetch().name; }

bool StartFileFetch(const char* name, const char* folder, const UnitCollectRequest& unit, uint16_t device,
                    uint8_t* r) {
    FileFetch& f = Fetch();
    // A transfer that has not been heard of for a while has ended early.
    if (f.active && CollectorNow() - f.heard > kFileFetchTimeoutSeconds) EndFileFetch();
    if (f.active) return false;
    f.name.assign(name, strnlen(name, 49));
    f.folder = folder ? folder : "";
    f.unit = unit;
    f.device = device;
    f.expected = 1;
    f.active = true;
    f.heard = CollectorNow();
    const size_t n = f.name.size();
    MessageGen::Head(r, unit.uVirAddr, 0x02, 0x2C, device, 0x46, 0x45, 0x01, 102, n + 14);
    uint8_t* p = WriteWord(r + 33, 1);
    std::memcpy(p, f.name.c_str(), n + 1);
    p += n + 1;
    std::memcpy(p, "UNUSED", 7);
    p += 7;
    std::memset(p, 0xFF, 4);
    return true;
}

FileBlock HandleFileBlock(const uint8_t* a, size_t length, uint8_t* ack) {
    FileFetch& f = Fetch();
    if (!a || length < 37) return FileBlock::Ignored;
    const size_t size = length < kGen2RecordSize ? length : kGen2RecordSize;
    uint32_t stated;
    std::memcpy(&stated, a + 11, 4);
    ByteCursor c{a + 33, a + size};
    uint16_t operation = 0;
    if (!c.Word(operation)) return FileBlock::Ignored;
    f.heard = CollectorNow();
    if (a[32] == 104) {
        uint16_t error = 0;
        c.Word(error);
        // The transfer is over: the partial file goes.
        const bool had = f.out != nullptr;
        EndFileFetch();
        if (had) std::remove(OutputPath(f).c_str());
        return FileBlock::Error;
    }
    if (a[32] != 101 || operation != 3 || !f.active) return FileBlock::Ignored;
    uint16_t block = 0;
    if (!c.Word(block)) return FileBlock::Ignored;
    MessageGen::Head(ack, f.unit.uVirAddr, 0x02, 0x2C, f.device, 0x46, a[29], a[31], 103, 4);
    WriteWord(WriteWord(ack + 33, 4), block);
    if (block != f.expected) return FileBlock::Ack;  // a repeated block: acknowledged, not written again
    if (block == 1) {
        if (f.out) std::fclose(f.out);
        f.out = std::fopen(OutputPath(f).c_str(), "wb");
        if (!f.out) {
            EndFileFetch();
            return FileBlock::Failed;
        }
    }
    if (!f.out) return FileBlock::Ack;
    // The block's bytes as the answer states them, never past the record.
    size_t bytes = stated > 14 ? stated - 14 : 0;
    if (bytes > size - 37) bytes = size - 37;
    if (std::fwrite(a + 37, 1, bytes, f.out) != bytes || std::fflush(f.out) != 0) {
        std::remove(OutputPath(f).c_str());
        EndFileFetch();
        return FileBlock::Failed;
    }
    ++f.expected;
    if (stated < 526) {
        EndFileFetch();
        return FileBlock::Last;
    }
    return FileBlock::Ack;
}

int UnpackUnitArchive(const std::string& folder, const std::string& fileName) {
    const std::string base = folder + "/";
    struct Kind {
        const char* archive;
        const char* target;
        int next;
    };
    for (const Kind& k : {Kind{"device.zip", "device.xml", 7}, Kind{"pview.zip", "pview.xml", 6}}) {
        if (fileName != k.archive) continue;
        const std::string target = base + k.target;
        if (ExecUnzip((base + k.archive).c_str(), target.c_str()) != 0) return 61;
        FixXmlDeclaration(target.c_str());
        return k.next;
    }
    return 0;
}

bool FixXmlDeclaration(const char* path, bool anyFile) {
    if (!path || (!anyFile && !std::strstr(path, "pview.xml"))) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream whole;
    whole << in.rdbuf();
    in.close();
    std::string text = whole.str();
    const std::string head = text.substr(0, 256);
    const size_t end = head.find("?>");
    if (end == std::string::npos) return false;
    // Only the declaration's encoding changes; letter case and everything else stay.
    std::string decl = text.substr(0, end);
    std::string lower = decl;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string wanted = "iso-8859-1";
    const size_t at = lower.find("encoding");
    if (at == std::string::npos) {
        decl += " encoding=\"" + wanted + "\"";
    } else {
        const size_t eq = lower.find('=', at);
        const size_t open = eq == std::string::npos ? eq : lower.find_first_of("\"'", eq);
        const size_t close = open == std::string::npos ? open : lower.find(lower[open], open + 1);
        if (close == std::string::npos) return false;
        if (lower.compare(open + 1, close - open - 1, wanted) == 0) return false;
        decl.replace(open + 1, close - open - 1, wanted);
    }
    const std::string work = std::string(path) + "tmp";
    {
        std::ofstream out(work, std::ios::binary | std::ios::trunc);
        out << decl << text.substr(end);
        if (!out) {
            std::remove(work.c_str());
            return false;
        }
    }
    if (std::rename(work.c_str(), path) != 0) {
        std::remove(work.c_str());
        return false;
    }
    return true;
}

// ---- unit information ----
bool UploadingInfo::ReadUnitInformation(const uint8_t* a, size_t length) {
    if (!a || length < 33) return false;
    ByteCursor c{a + 33, a + (length < kGen2RecordSize ? length : kGen2RecordSize)};
    auto item = [&] { return c.Skip(6); };
    if (!item()) return false;
    // The name: up to 67 characters with its zero are read, 32 and a zero kept.
    std::memset(deviceName, 0, sizeof deviceName);
    for (int n = 0; n < 67; ++n) {
        uint16_t ch;
        if (!c.Word(ch)) return false;
        if (ch == 0) break;
        if (n < 32) deviceName[n] = ch;
    }
    bool ok = item() && c.Byte(extendedInfo) && item() && c.Byte(infoByte) && item() && c.Long(value1) && item() &&
              c.Long(value2) && item() && c.Word(value3) && item() && c.Word(value4);
    for (int i = 0; ok && i < 10; ++i) ok = item() && c.Word(subDevices[i][0]) && item() && c.Word(subDevices[i][1]);
    ok = ok && item() && c.Long(value5) && item() && c.Long(value6) && item() && c.Long(value7);
    return ok;
}

bool UploadingInfo::GetSubDevice(int n, uint16_t& first, uint16_t& second) const {
    if (n < 1 || n > 10) return false;
    first = subDevices[n - 1][0];
    second = subDevices[n - 1][1];
    return true;
}

bool PostUnitRequest(HWND dispatcher, HWND from, const uint8_t* record, WORD code, GlobalStructHandle* posted) {
    const GlobalStructHandle h = ZRGlobalAddStructC(record, kGen2RecordSize);
    if (!h) return false;
    if (!dispatcher || !PostMsgLong(dispatcher, WM_SVC_REQUEST2, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(from)),
                                    SvcHalves(h, code))) {
        ZRGlobalDeleteStructC(h);
        return false;
    }
    if (posted) *posted = h;
    return true;
}

void UploadingInfo::LoadSystemManagerVersion(uint32_t address) {
    versionWord = 0xFFFF;
    VNETCNF row{};
    uint32_t key = address;
    DbExRequest r = MakeExRequest(1, FormatText(" where  vn_MsgType = 37 AND vn_u_vna_uVirAddr=%u", address), "VNETCNF");
    if (DbGetCEx("VNETCNF", 0, &key, sizeof key, &row, sizeof row, 5, 0, &r) != 0) return;
    if (row.VersionInfo == 0) {
        ReadMacAddressForSC(&row);
        const std::string host = zrsql::QuoteText(std::string(row.ro_szNo, strnlen(row.ro_szNo, sizeof row.ro_szNo)));
        DbExRequest w = MakeExRequest(
            2, FormatText("UPDATE VNETCNF SET VersionInfo = %u, byMAC_0 = %u, byMAC_1 = %u, byMAC_2 = %u, byMAC_3 = %u, "
                          "byMAC_4 = %u, byMAC_5 = %u WHERE vn_MsgType = 37 AND ro_szNo = %s AND vn_u_vna_uVirAddr = %u",
                          row.VersionInfo, row.byMAC[0], row.byMAC[1], row.byMAC[2], row.byMAC[3], row.byMAC[4],
                          row.byMAC[5], host.c_str(), address),
            "VNETCNF");
        DbUpdateCEx("VNETCNF", 0, &row, sizeof row, &w);
    }
    versionWord = row.VersionInfo;
}
