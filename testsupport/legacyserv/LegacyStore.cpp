#include "LegacyStore.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
enum : int16_t {
    OpOpen = 0, OpClose = 1, OpInsert = 2, OpUpdate = 3, OpDelete = 4, OpEqual = 5, OpNext = 6, OpPrev = 7,
    OpGreater = 8, OpGreaterEq = 9, OpLess = 10, OpLessEq = 11, OpFirst = 12, OpLast = 13, OpStat = 15,
    OpBegin = 19, OpEnd = 20, OpAbort = 21, OpUnlock = 27, OpReset = 28, KeyOnly = 50,
};
enum : int16_t { StOk = 0, StReadError = 2, StNotOpen = 3, StNotFound = 4, StDuplicate = 5, StBadKey = 6, StNoPosition = 8,
                 StEndOfFile = 9, StBadOp = 1, StNoFile = 12 };
}  // namespace

namespace {
// The first-generation log files by the name of their path.
bool IsLogFile(const std::string& path) {
    std::string base = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* name : {"ZRLOG", "ZRZRALOG", "ZRBUFLOG", "ZRTMPLOG"})
        if (base.rfind(name, 0) == 0) return true;
    return false;
}
}  // namespace

std::string LegacyStore::key_of(const Table& t, const std::vector<uint8_t>& rec, int16_t key_no) {
    if (t.logLayout && key_no == 0) {
        // Address, log type, log number, controller, block type, block,
        // parameter, start time, record type.
        static const std::pair<size_t, size_t> parts[] = {{1, 8}, {25, 1}, {9, 2}, {11, 8}, {19, 6}, {26, 4}, {0, 1}};
        std::string k;
        for (auto [off, n] : parts)
            for (size_t i = 0; i < n; ++i) k += static_cast<char>(off + i < rec.size() ? rec[off + i] : 0);
        return k;
    }
    std::string k(kKeyLen, '\0');
    size_t off = static_cast<size_t>(key_no) * kKeyLen;
    for (size_t i = 0; i < kKeyLen && off + i < rec.size(); ++i) k[i] = static_cast<char>(rec[off + i]);
    return k;
}

std::vector<size_t> LegacyStore::order(const Table& t, int16_t key_no) const {
    std::vector<size_t> idx(t.rows.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        return key_of(t, t.rows[a].bytes, key_no) < key_of(t, t.rows[b].bytes, key_no);
    });
    return idx;
}

int16_t LegacyStore::Call(int16_t op_with_bias, uint8_t* pos_bytes, uint8_t* data, uint16_t* data_len,
                          size_t data_cap, uint8_t* key, size_t key_len, int16_t key_no) {
    // Lock biases come in hundreds; the store does not lock.
    int16_t op = static_cast<int16_t>(op_with_bias % 100);
    bool key_only = op >= KeyOnly + OpEqual && op <= KeyOnly + OpLast;
    if (key_only) op = static_cast<int16_t>(op - KeyOnly);

    std::string key_text;
    for (size_t i = 0; i < key_len && key[i]; ++i) key_text += static_cast<char>(key[i]);
    log_.push_back(std::to_string(op_with_bias) + " " + std::to_string(key_no) + " " + std::to_string(*data_len) +
                   " " + std::to_string(key_len) + " " + key_text);

    Position pos;
    std::memcpy(&pos, pos_bytes, sizeof pos);
    auto save = [&] { std::memcpy(pos_bytes, &pos, sizeof pos); };

    switch (op) {
    case OpOpen: {
        // A read-only open (a negative mode) finds only a file that exists:
        // one that was made by an open of another mode.
        if (key_no < 0 && !by_path_.count(key_text)) return StNoFile;
        auto [it, fresh] = by_path_.emplace(key_text, next_table_);
        if (fresh) tables_[next_table_++].logLayout = IsLogFile(key_text);
        std::memset(pos_bytes, 0, kPosLen);
        pos = Position{};
        pos.table = it->second;
        save();
        return StOk;
    }
    case OpReset:
    case OpStat:
    case OpBegin:
    case OpEnd:
    case OpAbort:
    case OpUnlock:
        return StOk;
    default:
        break;
    }

    auto t_it = tables_.find(pos.table);
    if (t_it == tables_.end()) return StNotOpen;
    Table& t = t_it->second;
    if (op == OpClose) {
        std::memset(pos_bytes, 0, kPosLen);
        return StOk;
    }
    if (key_no < 0 || key_no > 5) return StBadKey;

    auto current = [&]() -> long {
        for (size_t i = 0; i < t.rows.size(); ++i)
            if (t.rows[i].id == pos.row && pos.row) return static_cast<long>(i);
        return -1;
    };
    auto deliver = [&](size_t i) -> int16_t {
        const auto& rec = t.rows[i].bytes;
        pos.row = t.rows[i].id;
        pos.key_no = key_no;
        save();
        if (key_of(t, rec, 0).find(kDamaged) != std::string::npos) return StReadError;
        std::string k = key_of(t, rec, key_no);
        std::memcpy(key, k.data(), std::min(key_len, k.size()));
        if (!key_only) {
            size_t n = std::min(rec.size(), data_cap);
            std::memcpy(data, rec.data(), n);
            *data_len = static_cast<uint16_t>(n);
        }
        return StOk;
    };

    std::vector<uint8_t> record;
    if (op == OpInsert || op == OpUpdate) record.assign(data, data + std::min<size_t>(*data_len, data_cap));

    switch (op) {
    case OpInsert: {
        std::string k0 = key_of(t, record, 0);
        for (const auto& r : t.rows)
            if (key_of(t, r.bytes, 0) == k0) return StDuplicate;
        t.rows.push_back({next_row_++, record});
        pos.row = t.rows.back().id;
        save();
        return StOk;
    }
    case OpUpdate: {
        long c = current();
        if (c < 0) return StNoPosition;
        std::string k0 = key_of(t, record, 0);
        for (size_t i = 0; i < t.rows.size(); ++i)
            if (static_cast<long>(i) != c && key_of(t, t.rows[i].bytes, 0) == k0) return StDuplicate;
        t.rows[static_cast<size_t>(c)].bytes = record;
        return StOk;
    }
    case OpDelete: {
        long c = current();
        if (c < 0) return StNoPosition;
        t.rows.erase(t.rows.begin() + c);
        pos.row = 0;
        save();
        return StOk;
    }
    default:
        break;
    }

    auto idx = order(t, key_no);
    std::string want(t.logLayout && key_no == 0 ? kLogKeyLen : kKeyLen, '\0');
    std::memcpy(want.data(), key, std::min(key_len, want.size()));
    auto k_at = [&](size_t n) { return key_of(t, t.rows[idx[n]].bytes, key_no); };
    switch (op) {
    case OpEqual:
        for (size_t n = 0; n < idx.size(); ++n)
            if (k_at(n) == want) return deliver(idx[n]);
        return StNotFound;
    case OpGreater:
    case OpGreaterEq:
        for (size_t n = 0; n < idx.size(); ++n)
            if (op == OpGreater ? k_at(n) > want : k_at(n) >= want) return deliver(idx[n]);
        return StEndOfFile;
    case OpLess:
    case OpLessEq:
        for (size_t n = idx.size(); n-- > 0;)
            if (op == OpLess ? k_at(n) < want : k_at(n) <= want) return deliver(idx[n]);
        return StEndOfFile;
    case OpFirst:
        return idx.empty() ? StEndOfFile : deliver(idx.front());
    case OpLast:
        return idx.empty() ? StEndOfFile : deliver(idx.back());
    case OpNext:
    case OpPrev: {
        long c = current();
        if (c < 0) return StNoPosition;
        size_t n = static_cast<size_t>(std::find(idx.begin(), idx.end(), static_cast<size_t>(c)) - idx.begin());
        if (op == OpNext) return n + 1 < idx.size() ? deliver(idx[n + 1]) : StEndOfFile;
        return n > 0 ? deliver(idx[n - 1]) : StEndOfFile;
    }
    default:
        return StBadOp;
    }
}
