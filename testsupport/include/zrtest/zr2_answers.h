// What a second-generation unit holds and how it answers the requests of a
// log collection: the log-on and its identity, the unit information, the
// check of the log groups and their parameter lists, the file transfer of
// the description files and the log pages. Each answer is the 573-byte
// record the dispatcher hands to the client; the unit stand-in on the
// message bus and the gateway stand-in on the TCP line both answer with it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zrtest {

// What a unit tells of one of its log groups (a component) when asked for
// its parameter list.
struct Zr2Component {
    std::u16string name;
    uint8_t started = 2;  // 1 stopped, 2 started
    uint8_t logType = 1;
    uint32_t interval = 300, value2 = 0;
    uint16_t period = 168, logDid = 0;
    std::vector<std::pair<uint16_t, uint16_t>> points;  // up to 10 address pairs
    uint32_t value5 = 0, value6 = 0, checksum = 0;
};

struct Zr2Series {
    int32_t base = 0;      // time of sample 0 (the unit's clock, seconds)
    int32_t interval = 60;
    int32_t end = 0;       // time of the last sample
    uint8_t type = 4;      // data type of the values
    // Raw value of sample i; 0xFFFFFFFF stands for a missing sample.
    std::function<uint32_t(int64_t)> value = [](int64_t i) { return static_cast<uint32_t>((i * 7) % 1000); };
};

class Zr2UnitContent {
public:
    // The series of a log channel ((group - 1) x 10 + point).
    void series(uint16_t channel, const Zr2Series& s) { series_[channel] = s; }
    // A file the unit serves by the file transfer: read request, then blocks
    // of 512 bytes, each sent after the acknowledgement of the one before.
    void file(const std::string& name, const std::string& bytes) { files_[name] = bytes; }
    // Blocks sent so far.
    int blocksSent() const { return blocksSent_; }
    // The page starts asked for, in order.
    const std::vector<int32_t>& starts() const { return starts_; }
    int samplesPerPage = 300;
    // The check of the log groups: the checksum the unit has for a group id,
    // and the flag it reports for it.
    void checksum(uint16_t id, int32_t sum) { checksums_[id] = sum; }
    void flag(uint16_t id, uint8_t value) { flags_[id] = value; }
    int checks = 0;
    // The parameter list of a component (asked with its cid).
    void component(uint16_t cid, const Zr2Component& c) { components_[cid] = c; }
    // The unit information: its name and the 16 bytes of its identity.
    std::u16string unitName = u"Cold room";
    uint8_t identity[16] = {'B', 0, 7, 0, 0, 0, 0, 0, 0, 4, 30, 0, 'C', 0, 3, 0};

    // The 573-byte answer to a page request of `channel` from `from`.
    static std::vector<uint8_t> EncodePage(const Zr2Series& s, uint32_t unit, uint16_t channel, int32_t from,
                                           int maxSamples, const std::string& fault = "ok");

    // The answers to the request records (573 bytes, function at 32).
    // Log-on (function 1): logged on.
    static std::vector<uint8_t> LogOnAnswer(const uint8_t* r);
    // The identity (function 170, 254): network 3, unit A 0 12, status 5.
    static std::vector<uint8_t> IdentityAnswer(const uint8_t* r);
    // The unit information (function 5).
    std::vector<uint8_t> UnitInfoAnswer(const uint8_t* r) const;
    // The check of log groups or a parameter list (function 44).
    std::vector<uint8_t> CheckAnswer(const uint8_t* r);
    // A log page (function 170); records the start asked for.
    std::vector<uint8_t> PageAnswer(const uint8_t* r, const std::string& fault = "ok");
    // The file transfer (functions 102 and 103): the next block, the error
    // answer for an unknown file, or nothing after the last block.
    std::vector<uint8_t> TransferAnswer(const uint8_t* r);

    // The answer a unit gives to a request record, by its function code;
    // empty when it gives none.
    std::vector<uint8_t> Answer(const uint8_t* r, const std::string& pageFault = "ok");

private:
    std::vector<uint8_t> Block(uint16_t block);
    std::vector<uint8_t> ParameterList(const uint8_t* r) const;

    std::map<uint16_t, Zr2Component> components_;
    std::map<uint16_t, int32_t> checksums_;
    std::map<uint16_t, uint8_t> flags_;
    std::map<uint16_t, Zr2Series> series_;
    std::vector<int32_t> starts_;
    std::map<std::string, std::string> files_;
    std::string sending_;
    uint32_t unit_ = 0;
    int blocksSent_ = 0;
};

}  // namespace zrtest
