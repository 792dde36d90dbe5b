// Numbers that a modem reported as blacklisted, with the date and time they
// were put on the list.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace ipdrv2 {

class Blacklist {
public:
    static constexpr size_t kSlots = 65535;

    // False when the number is on the list already or the list is full.
    bool Add(const std::string& number, const std::string& when);
    // False when the number was not on the list.
    bool Remove(const std::string& number);
    void Clear();
    size_t Count() const;
    // One line per number: "<date and time>  <number>".
    std::vector<std::string> Lines() const;

private:
    struct Slot {
        std::string number;  // at most 40 characters
        std::string when;    // at most 21
    };
    mutable std::mutex m_;
    std::vector<Slot> slots_;
};

}  // namespace ipdrv2
