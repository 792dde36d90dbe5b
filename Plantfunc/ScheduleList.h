// The schedule references of one schedule slot of a function: which yearly
// schedules it follows, one line per reference ("mark, number, name").
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Plantfunc.h"

class CScheduleList {
public:
    struct Entry {
        std::string text;
        uint32_t data = 0;  // bits 0-7 function number, 8-15 reference flags, 16 stored (while saving)
        bool selected = false;
    };
    static constexpr uint32_t kStored = 0x10000;
    static constexpr size_t kCapacity = 105;

    // Attaches a list box (tab stops at 10 and 30) and shows the entries.
    void Attach(HWND box);
    HWND Box() const { return box_; }

    // The references of (function, slot) from MCDEF; false after a reported failure.
    bool LoadReferences(uint8_t function, uint8_t slot);
    // The references held in rows (an editor's list); names as LoadReferences gives them.
    bool LoadRows(const std::vector<McfRow>& rows);
    // The list index, or -1 when the list is full.
    int AddEntry(bool conflict, const std::string& name, uint8_t function, uint8_t flags, bool select = false);
    // The source's entries, then every yearly schedule of the gateway not yet listed.
    bool FillWithSchedules(const CScheduleList& source, bool select);
    bool CopyFrom(const CScheduleList& source, bool select, bool onlySelected);
    // Deletes the stored rows no longer listed and inserts the new ones.
    bool SaveReferences(uint8_t function, uint8_t slot);
    bool AllReferencesValid() const;
    int FindReference(uint8_t function) const;
    bool GetEntry(int index, uint8_t& number, bool& hasFlags) const;
    // After the referenced function was edited: its entry with the current name.
    bool RefreshEntry(uint8_t function);
    void Clear();
    bool GetChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    // The box's selection into the entries, and the selected indexes.
    std::vector<int> Selected();
    const std::vector<Entry>& Entries() const { return entries_; }
    // The referenced numbers as reference rows of the slot (other bytes 0).
    std::vector<McfRow> Rows(uint8_t slot, bool onlySelected);

private:
    void Show() const;
    HWND box_ = nullptr;
    std::vector<Entry> entries_;
    bool changed_ = false;
};

constexpr uint8_t kRefNotSchedule = 0x40;
// The name a reference shows: texts 253/252 for the conflict flags, else the
// referenced function's name. A reference not checked since its function
// went (or changed type) gets the flag here. False after a reported read failure.
bool ScheduleReferenceName(uint8_t number, uint8_t& flags, std::string& name);
