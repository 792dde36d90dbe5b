// The multi-parameter list: whole controller loops (up to eight input
// parameters and one output parameter each, named by ZrcType.ini) for the
// suction-pressure optimiser: the free loops of a network, their MCDEF rows
// and the limits of a selection.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Plantfunc.h"

#pragma pack(push, 1)
// One parameter of a loop: its key and texts.
struct MultiParmRef {
    uint8_t blockType, blockNo, parNo, parType;
    char defaultText[32];
    char customText[32];
};
struct EXTRALISTBOXDATA {
    uint8_t node;
    char letter;  // "A", "B" ... ; '?' = no loop letter
    char letterEnd;
    char idCode[17];
    char zrcId[14];
    char message[41];
    char desId[14];
    uint16_t defrostDelay;  // seconds
    uint8_t pad;
    MultiParmRef inputs[8];
    uint8_t unused;
    MultiParmRef output;
};
#pragma pack(pop)
static_assert(sizeof(MultiParmRef) == 68);
static_assert(sizeof(EXTRALISTBOXDATA) == 705);
static_assert(offsetof(EXTRALISTBOXDATA, idCode) == 3 && offsetof(EXTRALISTBOXDATA, zrcId) == 20);
static_assert(offsetof(EXTRALISTBOXDATA, message) == 34 && offsetof(EXTRALISTBOXDATA, desId) == 75);
static_assert(offsetof(EXTRALISTBOXDATA, defrostDelay) == 89 && offsetof(EXTRALISTBOXDATA, inputs) == 92);
static_assert(offsetof(EXTRALISTBOXDATA, output) == 637);

// What a column shows (MultiParmColumnKind).
enum MultiParmColumnKind : int {
    kColPosition = 1, kColNode = 2, kColLetter = 4, kColIdCode = 8, kColDefrostDelay = 16, kColZrcId = 32,
    kColMessage = 64, kColInput1 = 128, kColInput2 = 256, kColInput3 = 512, kColInput4 = 1024, kColOutput = 2048,
    kColInput1b = 4096, kColInput2b = 8192, kColInput3b = 0x4000, kColInput4b = 0x8000, kColInput5 = 0x10000,
};

constexpr int kMaxLoopSelection = 60;
constexpr uint32_t kItemNotSelectable = 0x10;

// ZrcType.ini beside the program.
std::string GetZrcTypeIniPath();
// A value of ZrcType.ini ("" when missing).
std::string ZrcTypeValue(const std::string& section, const std::string& key);
// The section of a controller type: its ZRC id and " Funct 8".
std::string Funct8Section(const char* zrcId);
// [P0Optimizer] DefaultDefrostDelay, minutes (20).
int DefaultDefrostDelayMinutes();

// Splits "type,block,parameter" at its last two commas; false for an empty or bad text.
bool ParseParamRef(const std::string& text, uint8_t& blockType, uint8_t& blockNo, uint8_t& parNo);
// -1 when the type has no Input1A or the kind is not 1 or 2; else whether the
// type fits the kind (1 inputs only, 2 with an output).
int ClassifyUnitType(const char* zrcId, int kind);
// The NETCNF data of a controller "nnn:nnn" (types 32, 33): 0 found, 1 not found, 2 read error (reported).
int FindFunct8Unit(const char* network, int node, EXTRALISTBOXDATA& e, int* unitType);
// Default and custom text and the type of a parameter: 0, 1 not found, 2 read error (reported).
int LookupMultiParmTexts(const char* desId, MultiParmRef& ref);
// Resolves one parameter of the entry from ZrcType.ini (word "Input"/"Output").
int ResolveParam(EXTRALISTBOXDATA& e, const char* word, int number, MultiParmRef& ref);
// Inputs 1..8 and output 1: 0 when an input is named but not found.
int ResolveEntryParams(EXTRALISTBOXDATA& e);
// The index of the loop letter whose input keys all equal the entry's; 255 when none.
int FindLoopLetter(const EXTRALISTBOXDATA& e);
// Deletes every MCDEF row of the key prefix: false after a reported failure.
bool DeleteMcdefRows(uint8_t number, uint8_t slotType, uint8_t slot);

class CMultiParmList {
public:
    struct Item {
        EXTRALISTBOXDATA data;
        bool selected = false;
        bool disabled = false;  // state bit 0x10: not selectable
    };
    struct Column {
        int textId;
        int width;
        int kind;
    };

    explicit CMultiParmList(int kind);
    virtual ~CMultiParmList() = default;
    CMultiParmList(const CMultiParmList&) = delete;
    CMultiParmList& operator=(const CMultiParmList&) = delete;

    virtual int ScanNetwork(const char* network, const CMultiParmList* previous);
    virtual int LoadFromMcdef(const char* network, uint8_t number, uint8_t slotType);
    virtual int SaveToMcdef(int type, uint8_t number, uint8_t slotType);

    // Appends the entry: selected when `select` (and no mark), not selectable with mark 16; -1 when full.
    int AddMultiParmEntry(const EXTRALISTBOXDATA& e, int select, int mark);
    int RestoreSelection(const CMultiParmList& source, bool append);
    void ClearMultiParmList();
    // A selection change of an item as the user makes it; false when refused (beep).
    bool SelectItem(int index, bool on);
    // What the window keeps when it closes: copies of the selected entries.
    void KeepSelection();
    bool IsUsedByOtherOptimiser(uint8_t node, char letter) const;

    // The list-view window: columns and rows; selection changes come back
    // through OnItemChanged.
    void Attach(HWND view);
    void Redraw();
    void OnItemChanged(const NMLISTVIEW& nm);
    std::string CellText(int item, int kind) const;
    std::vector<int> SelectedIndexes() const;
    int Count() const { return static_cast<int>(items.size()); }

    uint8_t functionNumber = 255;
    int restored = 0;
    int selectedCount = 0;
    int listKind;
    bool modified = false;
    size_t capacity = 2000;
    unsigned columnMask = 0;  // a set bit n hides column n
    std::vector<Column> columns;
    std::vector<Item> items;
    std::vector<EXTRALISTBOXDATA> kept;
    HWND view = nullptr;

protected:
    bool syncing_ = false;
    // The base load can end in a refused add (text 212).
    bool lastAddRefused_ = false;
};

// One entry of a loop row or history row: position, node, section, 16-bit value.
#pragma pack(push, 1)
struct LoadEntry {
    uint8_t position;
    uint8_t node;
    uint8_t section;
    uint16_t value;
};
#pragma pack(pop)
static_assert(sizeof(LoadEntry) == 5);
constexpr int kEntriesPerRow = 20;
// The entries of a row (count at row offset 6, clamped to 20).
std::vector<LoadEntry> RowEntries(const McfRow& row);
void PutRowEntries(McfRow& row, const LoadEntry* entries, int count);
