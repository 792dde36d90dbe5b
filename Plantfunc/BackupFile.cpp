// The backup file of a gateway's functions: the write telegrams of every
// function in step with the gateway, the stamps they were written with, and
// the check of a file read back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "FieldbusRequest.h"
#include "Plantfunc.h"
#include "ZR32.h"
#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

// Writes a gateway's functions to one file and checks such a file once it is in memory.
// WriteBackupFile takes the path from McfBackupFileName, lays down a header and then the records,
// and at the end puts the finished header over the first one. The header's stamps, firstRecord and
// recordCount tell which functions the file holds and where their records lie. CheckBackupImage
// relies on the same layout and the same byte sum, so a change to one side needs the same change
// in the other.
std::string McfBackupFileName(const char* gateway) {
    char dir[260] = {};
    GetPrivateProfileString("Install", "ZRADir", "", dir, sizeof dir, TeskIniFile());
    const char* colon = std::strchr(gateway, ':');
    char name[32];
    // Gateway "ABC:5" gives "ABC_5.MC", and "ABC" without a colon gives "ABC_.MC". The name is
    // joined to ZRADir as it stands; no separator is put between them.
    std::snprintf(name, sizeof name, "%-3.3s_%s.MC", gateway, colon ? colon + 1 : "");
    return zrm::map_path(std::string(dir) + name);
}

// Returns 0 for a good image, else a number for the first test that fails: 267 for a short image
// or another file type, 207 for the sum, 205 for records beyond the end. The size test must come
// first, as the header is copied out of the image.
int CheckBackupImage(const std::vector<uint8_t>& image) {
    if (image.size() < sizeof(McfBackupHeader)) return 267;
    McfBackupHeader h;
    std::memcpy(&h, image.data(), sizeof h);
    if (h.fileType != kBackupFileType) return 267;
    uint32_t sum = 0;
    // The sum starts at byte 6, as it does for the header in WriteBackupFile; both must skip the
    // same bytes.
    for (size_t i = 6; i < image.size(); ++i) sum += image[i];
    if (static_cast<int32_t>(sum) != h.checksum) return 207;
    // Every function's records must lie inside the file.
    const size_t records = (image.size() - sizeof h) / kMcfRecordSize;
    for (int n = 0; n < kMaxFunctions; ++n)
        if (h.stamps[n] != 0 && static_cast<size_t>(h.firstRecord[n]) + h.recordCount[n] > records) return 205;
    return 0;
}

namespace {

void CannotWrite(const std::string& path) {
    char text[400];
    std::snprintf(text, sizeof text, "%s %s", LoadMcfText(204).c_str(), path.c_str());
    MessageBeep(MB_OK);
    MessageBox(nullptr, text, LoadMcfText(128).c_str(), MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

}  // namespace

// The header goes out first without its checksum; the checksum is written
// only once every function's records are in the file, so a file whose writing
// stopped half way is refused by the next upload instead of restoring
// functions without their records.
bool WriteBackupFile(const char* gateway, const std::vector<BackupFunction>& functions) {
    const std::string path = McfBackupFileName(gateway);
    // With no functions left the old file is removed; a file that was not there is no error.
    if (functions.empty()) {
        std::remove(path.c_str());
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        CannotWrite(path);
        return false;
    }
    McfBackupHeader h{};
    h.fileType = kBackupFileType;
    std::strncpy(h.gateway, gateway, 7);
    for (const BackupFunction& f : functions) {
        McfRow row{};
        const short st = ReadMcfRow(f.number, 0, 0, 0, row, DbOpGetEqual);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
        if (f.number >= 1 && f.number <= kMaxFunctions) h.stamps[f.number - 1] = HeaderStamp(row);
    }
    const auto write = [&](const uint8_t* bytes, size_t size) {
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        // Flushing after each write makes a full disk show up here and not unnoticed when the
        // stream closes.
        out.flush();
        return static_cast<bool>(out);
    };
    if (!write(reinterpret_cast<const uint8_t*>(&h), sizeof h)) {
        CannotWrite(path);
        return false;
    }
    uint32_t sum = 0;
    const auto add = [&](const std::vector<uint8_t>& record) {
        for (uint8_t b : record) sum += b;
        return write(record.data(), record.size());
    };
    size_t count = 0;
    // Records go out by rising function number, whatever the order of the list; the stamps set
    // above pick the functions.
    for (int n = 1; n <= kMaxFunctions; ++n) {
        if (h.stamps[n - 1] == 0) continue;
        McfDownloadInput in;
        std::strncpy(in.gateway, gateway, 7);
        in.number = static_cast<uint8_t>(n);
        in.wholeFunction = 1;
        McfRow row{};
        const short st = ReadMcfRow(in.number, 0, 0, 0, row, DbOpGetEqual);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
        GetMcfTypeCommandSet(HeaderType(row), in.slots);
        std::vector<std::vector<uint8_t>> telegrams;
        if (!BuildFunctionTelegrams(in, telegrams)) return false;
        // These are record indexes, not bytes: if function 1 has 4 telegrams and function 3 has 2,
        // they start at 0 and 4.
        h.firstRecord[n - 1] = static_cast<uint16_t>(count);
        h.recordCount[n - 1] = static_cast<uint8_t>(telegrams.size());
        for (const auto& t : telegrams)
            if (!add(t)) {
                CannotWrite(path);
                return false;
            }
        count += telegrams.size();
    }
    std::vector<uint8_t> started;
    for (const BackupFunction& f : functions)
        if (f.started) started.push_back(f.number);
    if (!started.empty()) {
        std::vector<uint8_t> r(kMcfRecordSize, 0);
        // For started functions 2 and 5 the body is 2, 2, 5 and the request length 3. This record
        // follows those of the functions, and no header entry points to it.
        uint8_t* body = r.data() + kFieldbusHeaderSize + 5;
        body[0] = static_cast<uint8_t>(started.size());
        std::memcpy(body + 1, started.data(), std::min<size_t>(started.size(), 105));
        BuildMcfRequest(r.data(), gateway, 70, static_cast<int>(started.size()) + 1, 255, 0);
        if (!add(r)) {
            CannotWrite(path);
            return false;
        }
    }
    const uint8_t* hb = reinterpret_cast<const uint8_t*>(&h);
    // The header can be summed only now that its record entries are final. Adding it after the
    // records gives the same total as reading the file from front to back.
    for (size_t i = 6; i < sizeof h; ++i) sum += hb[i];
    h.checksum = static_cast<int32_t>(sum);
    out.seekp(0);
    if (!write(reinterpret_cast<const uint8_t*>(&h), sizeof h)) {
        CannotWrite(path);
        return false;
    }
    return true;
}
