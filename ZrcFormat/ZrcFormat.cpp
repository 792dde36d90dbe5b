// Controller parameter files: their checksum, value entries, reading,
// writing and the index of their entries.
#include "ZrcFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zrplatform/paths.h"

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}
uint32_t Length(const FieldbusRequest& r) { return r.h.length; }
std::string NativeFile(const std::string& path) { return zrm::map_path(path); }

}  // namespace

int ZrcValueBytes(uint8_t t) {
    switch (t) {
    case 246: case 247: case 250: return 4;
    case 248: return 1;
    case 249: case 251: case 252: case 253: return 2;
    default: return -1;
    }
}

int ZrcEntryWidth(uint8_t t) {
    const int v = ZrcValueBytes(t);
    return 4 + (v < 0 ? 0 : v);
}

uint32_t ZrcChecksum(const char id[14], const FieldbusRequest* records, size_t count) {
    uint32_t sum = 0;
    for (int i = 0; i < 14; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(id[i])));
    const auto* bytes = reinterpret_cast<const uint8_t*>(records);
    for (size_t i = 0; i < count * kZrcRecordSize; ++i) sum += bytes[i];
    return sum;
}

bool ZrcRecordWellFormed(const FieldbusRequest& r) {
    const uint32_t length = Length(r);
    if (length < 2 || length > kFieldbusGen1Data) return false;
    const int n = r.data[1];
    if (n > kZrcMaxEntries) return false;
    uint32_t at = 2;
    for (int k = 0; k < n; ++k) {
        if (at + 4 > length) return false;
        at += static_cast<uint32_t>(ZrcEntryWidth(r.data[at + 3]));
        if (at > length) return false;
    }
    return true;
}

int ReadZrcFile(const std::string& path, ZrcParamFile* out) {
    FILE* f = std::fopen(NativeFile(path).c_str(), "rb");
    if (!f) return 252;
    ZrcParamFile file;
    std::vector<uint8_t> rest;
    const bool head = std::fread(&file.header, 1, sizeof file.header, f) == sizeof file.header;
    uint8_t buf[4096];
    for (size_t n; head && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) rest.insert(rest.end(), buf, buf + n);
    std::fclose(f);
    if (!head || file.header.type != kZrcFileType) return 233;
    if (rest.size() % kZrcRecordSize != 0) return 233;
    file.records.resize(rest.size() / kZrcRecordSize);
    if (!rest.empty()) std::memcpy(file.records.data(), rest.data(), rest.size());
    if (ZrcChecksum(file.header.id, file.records.data(), file.records.size()) != file.header.checksum) return 232;
    for (const FieldbusRequest& r : file.records)
        if (!ZrcRecordWellFormed(r)) return 233;
    if (out) *out = std::move(file);
    return 0;
}

int CheckZrcFile(const std::string& path) { return ReadZrcFile(path, nullptr); }

namespace {

int WriteFailureText() { return errno == ENOSPC || errno == EDQUOT ? 257 : 259; }

}  // namespace

int ZrcWriteNow(FILE* file, const void* data, size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0) return 0;
    return WriteFailureText();
}

int ZrcCloseFile(FILE* file) {
    errno = 0;
    return std::fclose(file) == 0 ? 0 : WriteFailureText();
}

int ZrcWriteTypeAndChecksum(const std::string& path, uint32_t checksum) {
    FILE* f = std::fopen(NativeFile(path).c_str(), "r+b");
    if (!f) return 252;
    uint8_t head[6];
    std::memcpy(head, &kZrcFileType, 2);
    std::memcpy(head + 2, &checksum, 4);
    const int failure = ZrcWriteNow(f, head, sizeof head);
    const int closed = ZrcCloseFile(f);
    return failure ? failure : closed;
}

int WriteZrcFile(const std::string& path, const char id[14], const std::vector<FieldbusRequest>& records) {
    const std::string native = NativeFile(path);
    FILE* f = std::fopen(native.c_str(), "wb");
    if (!f) return 252;
    ZrcFileHeader h{};
    h.type = kZrcFileType;
    std::memcpy(h.id, id, sizeof h.id);
    int failure = ZrcWriteNow(f, &h, sizeof h);
    for (size_t i = 0; !failure && i < records.size(); ++i) failure = ZrcWriteNow(f, &records[i], kZrcRecordSize);
    const int closed = ZrcCloseFile(f);
    if (!failure) failure = closed;
    if (!failure) failure = ZrcWriteTypeAndChecksum(path, ZrcChecksum(id, records.data(), records.size()));
    if (failure) std::remove(native.c_str());
    return failure;
}

uint16_t EncodeFixedPoint(float value) {
    const bool negative = value < 0;
    const double units = std::min(32767.0, std::round(std::fabs(static_cast<double>(value)) * 128.0));
    const uint16_t w = static_cast<uint16_t>(units);
    return negative && w != 0 ? static_cast<uint16_t>(65535 - w) : w;
}

float FixedPointValue(uint16_t w) {
    if (w & 0x8000) return -static_cast<float>(65535 - w) / 128.0f;
    return static_cast<float>(w) / 128.0f;
}

const uint8_t* FindFileEntry(const FieldbusRequest* records, size_t count, const ZRCDES& row) {
    for (size_t r = 0; r < count; ++r) {
        const FieldbusRequest& rec = records[r];
        const int n = rec.data[1];
        if (n == 0) return nullptr;
        const uint32_t length = std::min<uint32_t>(Length(rec), kFieldbusGen1Data);
        uint32_t at = 2;
        for (int k = 0; k < n && at + 4 <= length; ++k) {
            const uint8_t* e = rec.data + at;
            const int width = ZrcEntryWidth(e[3]);
            if (at + static_cast<uint32_t>(width) > length) break;
            if (e[0] == static_cast<uint8_t>(row.iBlockType) && e[1] == static_cast<uint8_t>(row.iBlockNo) &&
                e[2] == static_cast<uint8_t>(row.iParNo))
                return e;
            at += static_cast<uint32_t>(width);
        }
    }
    return nullptr;
}

bool AppendValueEntry(FieldbusRequest* r, const ZRCDES& row) {
    const int n = r->data[1];
    if (n >= kZrcMaxEntries) return false;
    const uint32_t at = r->h.length < 2 ? 2 : r->h.length;
    const uint8_t type = row.byParType;
    const int width = ZrcEntryWidth(type);
    if (at + static_cast<uint32_t>(width) > kFieldbusGen1Data) return false;
    uint8_t* e = r->data + at;
    r->data[0] = kZrcReadParamsCommand;
    e[0] = static_cast<uint8_t>(row.iBlockType);
    e[1] = static_cast<uint8_t>(row.iBlockNo);
    e[2] = static_cast<uint8_t>(row.iParNo);
    e[3] = type;
    switch (type) {
    case 246: case 247: case 250: std::memcpy(e + 4, row.Data.bytes, 4); break;
    case 248: e[4] = row.Data.bytes[0]; break;
    case 249: case 251: case 252: PutBe16(e + 4, row.Data.wVal); break;
    case 253: PutBe16(e + 4, EncodeFixedPoint(row.Data.flVal)); break;
    default: break;
    }
    r->data[1] = static_cast<uint8_t>(n + 1);
    r->h.length = at + static_cast<uint32_t>(width);
    return true;
}

void ApplyEntryToData(const uint8_t* e, DesValue* d) {
    const uint8_t* v = e + 4;
    switch (e[3]) {
    case 246: case 247: case 250: std::memcpy(d->bytes, v, 4); break;
    case 248: d->wVal = v[0]; break;
    case 249: case 251: case 252: d->wVal = Be16(v); break;
    case 253: d->flVal = FixedPointValue(Be16(v)); break;
    default: break;
    }
}


void ZrcEntryIndex::Build(const FieldbusRequest* records, size_t count) {
    entries_.clear();
    ForEachZrcEntry(records, count, [&](const uint8_t* e) {
        Entry entry{};
        std::memcpy(entry.bytes, e, static_cast<size_t>(ZrcEntryWidth(e[3])));
        entries_.emplace(Key(e[0], e[1], e[2], e[3]), entry);
    });
}

const uint8_t* ZrcEntryIndex::Find(uint8_t blockType, uint8_t blockNo, uint8_t parNo, uint8_t parType) const {
    const auto it = entries_.find(Key(blockType, blockNo, parNo, parType));
    return it == entries_.end() ? nullptr : it->second.bytes;
}
