/*
 * Keeps the numbers in a plain vector searched from the front, with one mutex held for the whole
 * of each method. The mutex is not recursive, so these methods must not call one another.
 */
#include "Blacklist.h"

namespace ipdrv2 {

bool Blacklist::Add(const std::string& number, const std::string& when) {
    std::lock_guard<std::mutex> g(m_);
    // Cut before comparing, as Remove does too, so a long number finds its stored form; numbers
    // that differ only after character 40 count as one.
    const std::string n = number.substr(0, 40);
    for (const auto& s : slots_)
        if (s.number == n) return false;
    if (slots_.size() >= kSlots) return false;
    slots_.push_back({n, when.substr(0, 21)});
    return true;
}

bool Blacklist::Remove(const std::string& number) {
    std::lock_guard<std::mutex> g(m_);
    const std::string n = number.substr(0, 40);
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
        if (it->number == n) {
            slots_.erase(it);
            return true;
        }
    return false;
}

void Blacklist::Clear() {
    std::lock_guard<std::mutex> g(m_);
    slots_.clear();
}

size_t Blacklist::Count() const {
    std::lock_guard<std::mutex> g(m_);
    return slots_.size();
}

std::vector<std::string> Blacklist::Lines() const {
    std::lock_guard<std::mutex> g(m_);
    std::vector<std::string> out;
    for (const auto& s : slots_) out.push_back(s.when + "  " + s.number);
    return out;
}

}  // namespace ipdrv2
