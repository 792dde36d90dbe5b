// The input/output list: the references of a function's inputs or outputs
// (whole controllers or single parameters), loaded from and saved to MCDEF.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Plantfunc.h"
#include "zrplatform/resource.h"

#pragma pack(push, 1)
struct IoListEntry {
    uint16_t flags;
    uint8_t blockType;  // 255: automatic reference
    uint8_t blockNo;
    uint8_t parNo;
    uint8_t parType;
    char address[4];
    char idCode[17];
    char zrcId[14];
    char defaultText[32];
    char customText[32];
    char message[41];
    char desId[14];
    uint8_t unitType;
    int32_t state;  // IoEntryState
};
#pragma pack(pop)
static_assert(sizeof(IoListEntry) == 165);
static_assert(offsetof(IoListEntry, message) == 105);
static_assert(offsetof(IoListEntry, state) == 161);

enum IoEntryState : int32_t { kIoOk = 0, kIoWarning = 1, kIoConflict = 2 };
constexpr uint16_t kIoNotDefined = 0x80;

// Message and state of an entry from its reference flags (rules in order).
void ApplyIoFlags(IoListEntry& e);
// The text of a column as the list shows it.
std::string IoColumnText(const IoListEntry& e, int column, int textMode);
// The display line of an entry (tab-separated columns 0-5).
std::string IoLine(const IoListEntry& e, int textMode);

class CInputOutputList {
public:
    CInputOutputList();
    ~CInputOutputList() = default;

    HWND box = nullptr;  // list box with tab columns (may stay null)
    std::vector<IoListEntry> entries;
    std::vector<bool> selected;
    int sortColumn = 1;
    int sortAscending = 1;
    int textMode = 0;
    bool modified = false;
    size_t capacity = 2000;

    int LoadIoList(const char* network, uint8_t number, uint8_t slotType, const uint8_t* slots);
    // The entries of reference rows held in memory (an editor's list); 0 after a reported failure.
    int LoadIoRows(const char* network, const std::vector<McfRow>& rows);
    bool SaveIoList(int type, uint8_t number, uint8_t slotType, const uint8_t* slots) const;
    int FillIoListFromNetwork(const char* network, bool automatic, uint8_t lowestVersion, bool parameters,
                              uint8_t kind, const std::vector<uint8_t>& parTypes, const CInputOutputList& source,
                              bool selectCopied);
    bool CopyIoList(const CInputOutputList& source, bool select, bool selectedOnly);
    int AddIoEntry(const IoListEntry& e, bool select = false);
    void ClearIoList();
    int FindIoEntry(const char* address, uint8_t blockType, uint8_t blockNo, uint8_t parNo, bool anyParameter) const;
    void ApproveIoEntries();
    bool IsListModified() const { return modified; }
    void SetListModified(bool m) { modified = m; }
    bool ListHasNoConflict() const;
    void ReloadTextMode();
    // A click on a column header: same column toggles, another sorts ascending.
    void ColumnClick(int column);
    void Sort();
    void Redraw() const;
};

// An entry from a reference row of MCDEF: 1, or 0 after a reported failure.
int IoEntryFromRow(const char* network, const McfRow& row, IoListEntry& e);
// The reference row of an entry in the first of the slots that takes its
// kind (number left 0); false when no slot does.
bool IoEntryToRow(int type, uint8_t slotType, const uint8_t* slots, const IoListEntry& e, McfRow& row);

// The default and custom text of a parameter: 0 found, 1 not found, 2 read error (reported).
int LookupParamTexts(const char* desId, uint8_t blockType, uint8_t blockNo, uint8_t parNo, std::string& defText,
                     std::string& customText, uint8_t* parType = nullptr);

void AddIoListResources(zrm::Resources& r);
