// Controller parameter files (".zrc"): the header, the records of value
// entries as the controller answered them, the checksum, the value bytes of
// an entry, reading and writing a whole file, and an index of the entries of
// a file by their address and type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "FieldbusRequest.h"
#include "ZRCDES.h"

#pragma pack(push, 1)
struct ZrcFileHeader {
    uint16_t type;      // always 11
    uint32_t checksum;  // id bytes signed, record bytes unsigned
    char id[14];        // code number (8) and version (5), NUL-padded
};
#pragma pack(pop)
static_assert(sizeof(ZrcFileHeader) == 20);

constexpr uint16_t kZrcFileType = 11;
constexpr size_t kZrcRecordSize = sizeof(FieldbusRequest);
static_assert(kZrcRecordSize == 134);
constexpr int kZrcMaxEntries = 13;
// The command byte of a record of a file: the answer to "read parameters".
constexpr uint8_t kZrcReadParamsCommand = 0x78;

struct ZrcParamFile {
    ZrcFileHeader header{};
    std::vector<FieldbusRequest> records;
};

// Value bytes of an entry of a parameter type; -1 for a type that is none.
int ZrcValueBytes(uint8_t byParType);
// The bytes an entry takes: 4 and its value bytes; an entry of a type that is
// none has no value bytes.
int ZrcEntryWidth(uint8_t byParType);
uint32_t ZrcChecksum(const char id[14], const FieldbusRequest* records, size_t count);
// Whether the entries of a record lie within its data length.
bool ZrcRecordWellFormed(const FieldbusRequest& record);
// Reads and checks a file: 0, or the number of the text that refuses it
// (252 cannot open, 233 not a file of this kind or malformed, 232 checksum).
int ReadZrcFile(const std::string& path, ZrcParamFile* out);
// Checks a file without keeping its records.
int CheckZrcFile(const std::string& path);
// Writes a file (the header first with a provisional checksum, the records,
// then the type and checksum over the start): 0, or 252 when it cannot be
// created, 257 when a write wrote nothing, 259 when one failed; on a failed
// write the file is deleted.
int WriteZrcFile(const std::string& path, const char id[14], const std::vector<FieldbusRequest>& records);
// Writes bytes to a parameter file and hands them to the system at once, so
// that a disk that refuses them is noticed at this write: 0, or 257 when the
// disk has no room for them, 259 when the write failed otherwise.
int ZrcWriteNow(FILE* file, const void* data, size_t size);
// Closes a parameter file: 0, or the text of the failure (257, 259) of what
// was still to be written.
int ZrcCloseFile(FILE* file);
// Writes the file type and the checksum over the start of a file already
// written: 0, or the text of the failure (252 it cannot be opened, 257, 259).
int ZrcWriteTypeAndChecksum(const std::string& path, uint32_t checksum);

// The fixed-point kind (253): 1/128 units, ones' complement for negatives.
uint16_t EncodeFixedPoint(float value);
float FixedPointValue(uint16_t word);
// The entry of a row's parameter (block type, number and parameter number)
// in the records, or nullptr.
const uint8_t* FindFileEntry(const FieldbusRequest* records, size_t count, const ZRCDES& row);
// A row's value (its Data) as an entry appended to a record; false when full.
bool AppendValueEntry(FieldbusRequest* record, const ZRCDES& row);
// An entry's value into a description row's Data (two-byte and one-byte
// values into its low 16 bits).
void ApplyEntryToData(const uint8_t* entry, DesValue* data);

// Calls fn(entry) for each entry of the records in file order, as far as the
// records' lengths allow.
template <class Fn>
void ForEachZrcEntry(const FieldbusRequest* records, size_t count, Fn fn) {
    for (size_t r = 0; r < count; ++r) {
        const FieldbusRequest& rec = records[r];
        const int n = rec.data[1];
        const uint32_t length = rec.h.length < kFieldbusGen1Data ? rec.h.length : kFieldbusGen1Data;
        uint32_t at = 2;
        for (int k = 0; k < n && at + 4 <= length; ++k) {
            const uint8_t* e = rec.data + at;
            const uint32_t width = static_cast<uint32_t>(ZrcEntryWidth(e[3]));
            if (at + width > length) break;
            fn(e);
            at += width;
        }
    }
}

// The entries of a file by block type, block number, parameter number and
// parameter type, built once; the first entry of an address and type counts.
// Any order of look-ups finds every entry the file holds.
class ZrcEntryIndex {
public:
    ZrcEntryIndex() = default;
    explicit ZrcEntryIndex(const ZrcParamFile& file) { Build(file.records.data(), file.records.size()); }
    void Build(const FieldbusRequest* records, size_t count);
    // The entry (its 4 address bytes, then its value bytes), or nullptr.
    const uint8_t* Find(uint8_t blockType, uint8_t blockNo, uint8_t parNo, uint8_t parType) const;
    size_t size() const { return entries_.size(); }

private:
    static uint32_t Key(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 | d;
    }
    struct Entry {
        uint8_t bytes[8];
    };
    std::unordered_map<uint32_t, Entry> entries_;
};
