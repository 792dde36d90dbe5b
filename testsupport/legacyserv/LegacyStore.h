// An in-memory keyed record store speaking the legacy record server's call
// shape (operation, 128-byte position block, data buffer, data length, key
// buffer, key number). A stand-in for the server of the old record files.
//
// Tables are named by the path given at open. Key number k of a record is
// the 20 bytes at offset 20*k (shorter records are padded with NUL); keys
// compare as bytes. Key 0 is unique. The first-generation log files
// (ZRLOG, ZRZRALOG, ZRBUFLOG, ZRTMPLOG) keep their own key 0: the unit
// address, log type, log number, controller address, block, parameter,
// start time and record type.
//
// A damaged area for tests: a read that would deliver a record whose key 0
// holds the text "DAMAGED" answers 2 (the server's read error) instead.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LegacyStore {
public:
    static constexpr size_t kKeyLen = 20;
    static constexpr size_t kPosLen = 128;
    static constexpr size_t kLogKeyLen = 30;  // key 0 of the log files
    static constexpr const char* kDamaged = "DAMAGED";

    // One call. `data`/`key` are the caller's buffers with their lengths; the
    // data length word is updated for reads. Returns the status.
    int16_t Call(int16_t op, uint8_t* pos, uint8_t* data, uint16_t* data_len, size_t data_cap, uint8_t* key,
                 size_t key_len, int16_t key_no);

    const std::vector<std::string>& Log() const { return log_; }

private:
    struct Record {
        uint32_t id;
        std::vector<uint8_t> bytes;
    };
    struct Table {
        std::vector<Record> rows;
        bool logLayout = false;
    };
    struct Position {
        uint32_t table = 0;
        uint32_t row = 0;  // record id, 0 = none
        int16_t key_no = 0;
    };

    static std::string key_of(const Table& t, const std::vector<uint8_t>& rec, int16_t key_no);
    std::vector<size_t> order(const Table& t, int16_t key_no) const;

    std::map<std::string, uint32_t> by_path_;
    std::map<uint32_t, Table> tables_;
    uint32_t next_table_ = 1;
    uint32_t next_row_ = 1;
    std::vector<std::string> log_;
};
