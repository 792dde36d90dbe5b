// Numbers that a modem reported as blacklisted, with the date and time they
// were put on the list.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "zrplatform/resource.h"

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

namespace ipdrv2 {

// The "Show Blacklisted numbers" dialog and its controls.
constexpr int kBlacklistDialog = 101;
constexpr int kBlacklistList = 101;
constexpr int kBlacklistHint = 104;
// The one item of the blacklist window's system menu.
constexpr UINT kShowBlacklistedCommand = 0x0010;

zrm::DialogTemplate BlacklistDialogTemplate();

// The blacklist window "BLST": minimised, topmost and never opened, it
// exists while the list holds numbers. Its system menu shows the list in a
// dialog, whose "Reset" empties the list and ends the window.
class BlacklistWindow {
public:
    explicit BlacklistWindow(Blacklist& list) : list_(list) {}
    ~BlacklistWindow() { Destroy(); }

    // Adds the number with the date and time; the window appears with the
    // first number.
    void Add(const std::string& number, const std::string& when, HWND owner);
    // A number whose call succeeded; the window goes with the last number.
    void Remove(const std::string& number);
    HWND window() const { return window_; }

private:
    void Show(HWND owner);
    void Destroy();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

    Blacklist& list_;
    HWND window_ = nullptr;
};

}  // namespace ipdrv2
