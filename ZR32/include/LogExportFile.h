// The log export file: one description of its form, used by the exporter
// that writes it and by the log view's import that reads it back.
//
//   kk ccccccccccc CR LF     kind (21, 23 or 25) and the checksum: the sum of
//                            every byte from offset 16 on, as signed 32 bits
//   then blocks, each:       title line, empty line, column titles line,
//                            column lines (at most 13), empty line, the table
//                            header line ("Date/Time" and the column numbers),
//                            data lines up to an empty line.
// Fields are cut at the list separator of WIN.INI [intl]; lines end in CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zrlogfile {

// The kinds of the header.
constexpr unsigned kFirstGeneration = 21;
constexpr unsigned kSecondGeneration = 23;
constexpr unsigned kSystemManager = 25;
inline bool IsKind(int kind) {
    return kind == int(kFirstGeneration) || kind == int(kSecondGeneration) || kind == int(kSystemManager);
}

constexpr const char* kLineEnd = "\r\n";
constexpr size_t kHeaderChars = 14;  // "kk ccccccccccc"
constexpr size_t kDataOffset = 16;   // the header and its CR LF
// What stands in the header's place until the checksum is known.
constexpr const char* kHeaderPlaceholder = "xx xxxxxxxxxxx\r\n";
// The checksum is summed in windows of this many bytes.
constexpr size_t kSumWindow = 65534;
// The read window: kSumWindow bytes of the file and a terminating zero; it is
// refilled when fewer than kRefillBelow unread bytes remain in a full window.
constexpr size_t kReadWindow = kSumWindow + 1;
constexpr size_t kRefillBelow = 4096;
// Column lines of a block (and data columns of a line).
constexpr int kMaxColumns = 13;

// The header without its line end.
std::string FormatHeader(unsigned kind, int32_t checksum);
// The kind of a file's first two characters (0 when fewer).
int ParseKind(const std::string& firstBytes);
// The stated checksum of the header's bytes 3..13 (0 when they are missing).
int32_t ParseChecksum(const std::string& number11);
// A sum of 0 never passes.
inline bool ChecksumMatches(uint32_t sum, int32_t stated) { return sum != 0 && static_cast<int32_t>(sum) == stated; }

// The title line of a block (the name padded to 31 characters) with its line end.
std::string TitleLine(const char* name);
// The table header line: " date/time" and the column numbers "[01]".. of at
// most kMaxColumns columns, each followed by the separator, with its line end.
std::string TableHeaderLine(const char* date, const char* time, int columns, const char* sep);

// The separator a file ends with: a file ends in "x CR LF CR LF" (x the
// separator after a block's last cell) or its third-last byte of five is it.
// `last5` holds the file's last five bytes; anything else keeps `current`.
char SeparatorOfFileEnd(const std::string& last5, char current);

// The fields of a line after its first `skip` characters, cut at the separator.
std::vector<std::string> Fields(const std::string& line, size_t skip, char sep);
inline std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }
// The first field of the table header line ("Date/Time" with its padding).
bool IsTableHeader(const std::string& firstField);
// A data cell: "*..." is the largest float, a ',' is the decimal sign when the
// separator is not ','.
float ParseValue(std::string text, char sep);
// The stored missing value (all bits set).
float MissingValue();

// The file read through the window described above. CR LF, or a lone LF, ends a line.
class Reader {
public:
    enum OpenResult { kOpened, kCannotOpen, kNoMemory };

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();

    // The file of a suite path (mapped).
    OpenResult Open(const std::string& path);
    size_t Size() const { return size_; }
    // `n` bytes from `offset`, the window left as it is.
    std::string Bytes(size_t offset, size_t n);
    // The sum of the checksum, window by window; `perWindow` gets each window's size.
    uint32_t Sum(const std::function<void(size_t)>& perWindow = {});
    // The first window, `skip` bytes of it taken as read.
    void Load(size_t skip);
    size_t Offset() const { return base_ + pos_; }
    bool End() const { return Offset() >= size_; }
    size_t Remaining() const { return End() ? 0 : size_ - Offset(); }
    std::string Next() { return Line(true); }
    std::string Peek() { return Line(false); }

private:
    void Fill();
    void RefillWhenLow();
    std::string Line(bool take);

    std::FILE* f_ = nullptr;
    std::vector<char> buf_;
    size_t size_ = 0, base_ = 0, pos_ = 0, len_ = 0;
};

}  // namespace zrlogfile
