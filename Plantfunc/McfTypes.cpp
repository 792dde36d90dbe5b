// The nine built-in function types and the accessors of their table.
#include <cstring>

#include "Plantfunc.h"

namespace {

// The kind in the first argument decides how GetMcfIoRequirements reads the rest: 1 and 2 describe
// a parameter, any other value an automatic connection.
constexpr McfIoDescriptor D(uint8_t k, uint8_t mp, uint8_t pt, uint8_t sc, uint8_t al, uint8_t mr, uint8_t ex) {
    return McfIoDescriptor{k, mp, pt, sc, al, mr, ex};
}
// Fills the unused places of the eight descriptors; its kind 0 makes SaveToMcdef refuse such a
// slot.
constexpr McfIoDescriptor N{};
constexpr McfIoDescriptor kAuto120 = D(0, 0, 0, 0, 1, 120, 0);

// Type, memory, no run state, inputs, outputs, schedules, data slots.
const McfTypeRecord kTypes[9] = {
    {0, 486, 1, 0, {}, 0, {}, 0, {}, 0x0F, {1, 2, 2, 2}},
    {1, 2252, 0, 0x03, {D(0, 0, 0, 0, 1, 1, 1), D(1, 4, 248, 2, 0, 1, 1), N, N, N, N, N, N}, 0x03,
     {kAuto120, D(1, 5, 248, 2, 0, 120, 0), N, N, N, N, N, N}, 0, {}, 0x01, {2, 0, 0, 0}},
    {2, 818, 0, 0x03, {D(1, 1, 250, 1, 0, 1, 0), D(1, 2, 250, 1, 0, 1, 0), N, N, N, N, N, N}, 0x01,
     {kAuto120, N, N, N, N, N, N, N}, 0, {}, 0x03, {2, 2, 0, 0}},
    {3, 2236, 0, 0, {}, 0x03, {kAuto120, D(1, 6, 248, 2, 0, 120, 0), N, N, N, N, N, N}, 0x01, {1, 0, 0, 0}, 0x01,
     {2, 0, 0, 0}},
    {4, 1084, 0, 0, {}, 0x01, {kAuto120, N, N, N, N, N, N, N}, 0x07, {1, 1, 1, 0}, 0x0F, {2, 2, 1, 1}},
    {5, 1538, 0, 0x03, {D(1, 1, 250, 1, 0, 1, 0), D(1, 2, 250, 1, 0, 1, 0), N, N, N, N, N, N}, 0x03,
     {D(1, 3, 250, 1, 0, 120, 0), D(1, 3, 249, 1, 0, 120, 0), N, N, N, N, N, N}, 0, {}, 0x03, {2, 2, 0, 0}},
    {6, 2248, 0, 0x01, {D(1, 11, 248, 1, 0, 1, 0), N, N, N, N, N, N, N}, 0x03,
     {kAuto120, D(1, 6, 248, 2, 0, 120, 0), N, N, N, N, N, N}, 0x01, {1, 0, 0, 0}, 0x03, {2, 2, 0, 0}},
    {7, 1226, 0, 0x03, {D(1, 7, 248, 1, 0, 1, 0), D(1, 8, 248, 1, 0, 120, 0), N, N, N, N, N, N}, 0x03,
     {D(1, 9, 248, 1, 0, 120, 0), D(1, 10, 248, 1, 0, 120, 0), N, N, N, N, N, N}, 0, {}, 0x07, {2, 2, 2, 0}},
    {8, 5568, 0, 0x03, {D(2, 0, 0, 0, 0, 1, 0), D(2, 0, 0, 0, 0, 1, 0), N, N, N, N, N, N}, 0x03,
     {D(1, 0, 0, 0, 0, 1, 0), D(1, 0, 0, 0, 0, 1, 0), N, N, N, N, N, N}, 0, {}, 0x0F, {2, 2, 2, 2}},
};

}  // namespace

// Only the low byte counts, so 0x108 finds type 8 and -1 is looked up as 255, which is not in the
// table.
int FindMcfTypeIndex(int type) {
    const uint8_t code = static_cast<uint8_t>(type & 0xFF);
    for (int i = 0; i < 9; ++i)
        if (kTypes[i].byType == code) return i;
    return -1;
}

const McfTypeRecord* FindMcfTypeRecord(int type) {
    const int i = FindMcfTypeIndex(type);
    return i < 0 ? nullptr : &kTypes[i];
}

bool IsKnownMcfType(int type) { return FindMcfTypeIndex(type) >= 0; }

std::vector<uint8_t> GetMcfTypeList() {
    std::vector<uint8_t> out;
    for (const McfTypeRecord& t : kTypes) out.push_back(t.byType);
    return out;
}

// The names are loaded on the first call and kept for the life of the process, cut to 16
// characters. For an unknown type the name is still set, to text 210, and the result is false.
bool GetMcfTypeName(int type, std::string& name) {
    static std::string cache[9];
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < 9; ++i) cache[i] = LoadMcfText(1000 + kTypes[i].byType).substr(0, 16);
        filled = true;
    }
    const int i = FindMcfTypeIndex(type);
    if (i < 0) {
        name = LoadMcfText(210);
        return false;
    }
    name = cache[i];
    return true;
}

// Slots count from 1 to 8. The reference points to static data in each case and stays valid; a bad
// type or slot gives an all-zero descriptor instead of an error.
const McfIoDescriptor& GetMcfIoDescriptor(int type, bool input, int n) {
    static const McfIoDescriptor none{};
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    if (!t || n < 1 || n > 8) return none;
    return input ? t->inputs[n - 1] : t->outputs[n - 1];
}

// Single values are overwritten by later numbers, while parTypes collects one entry per parameter
// slot. Outputs 1 and 2 of type 5 give mcParType 3, parTypes {250, 249} and maxParamRefs 120. An
// invalid number takes the automatic branch and sets its limits back to 0.
McfIoRequirements GetMcfIoRequirements(int type, bool input, const std::vector<uint8_t>& numbers) {
    McfIoRequirements r;
    for (uint8_t n : numbers) {
        const McfIoDescriptor& d = GetMcfIoDescriptor(type, input, n);
        if (d.byKind == 1 || d.byKind == 2) {
            r.mcParType = d.byMCParType;
            r.parTypes.push_back(d.byParType);
            r.scope = d.byScope;
            r.maxParamRefs = d.byMaxRefs;
        } else {
            r.autoLimit = d.byAutoLimit;
            r.maxAutoRefs = d.byMaxRefs;
        }
        r.exclusive = d.byExclusive;
    }
    return r;
}

// With n = 0 this returns the schedule mask, with 1 to 4 the limit of that schedule: type 4 gives
// 7 for n = 0, 1 for n = 3 and 0 for n = 4.
int GetMcfTypeMaxRefs(int type, int n) {
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    if (!t || n < 0 || n > 4) return 0;
    return n == 0 ? t->byScheduleMask : t->byScheduleRefs[n - 1];
}

int GetMcfTypeSetupSize(int type) {
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    return t ? t->wMemSize : 0;
}

bool IsMcfScheduleType(int type) {
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    return t && t->byNoRunState;
}

// Sets only the masks and the first byte of each input and output; the other bytes of the block
// keep their values. An unknown type leaves the block as it was.
bool FillMcfConfigFromType(int type, McfConfigBlock& b) {
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    if (!t) return false;
    b.inputMask = t->byInputMask;
    b.outputMask = t->byOutputMask;
    for (int i = 0; i < 8; ++i) {
        b.inputs[i][0] = t->inputs[i].byKind;
        b.outputs[i][0] = t->outputs[i].byKind;
    }
    b.scheduleMask = t->byScheduleMask;
    b.settingsMask = t->byDataSlotMask;
    return true;
}

// A slot gets its own number when it exists and bit 0 of its kind is clear, otherwise 0. Type 4
// has the kinds 2, 2, 1, 1 and gives {1, 2, 0, 0}.
bool GetMcfTypeCommandSet(int type, uint8_t slots[4]) {
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    if (!t) return false;
    for (int i = 0; i < 4; ++i)
        slots[i] = (t->byDataSlotMask >> i & 1) && !(t->byDataSlotKind[i] & 1) ? static_cast<uint8_t>(i + 1) : 0;
    return true;
}

// Unlike GetMcfTypeCommandSet this takes kind 1 as well as kind 2 and returns a list without gaps:
// type 4 gives 1, 2, 3, 4. The list is emptied even for an unknown type.
bool GetMcfRereadSlots(int type, std::vector<uint8_t>& slots) {
    slots.clear();
    const McfTypeRecord* t = FindMcfTypeRecord(type);
    if (!t) return false;
    for (int i = 0; i < 4; ++i)
        if ((t->byDataSlotMask >> i & 1) && (t->byDataSlotKind[i] & 3)) slots.push_back(static_cast<uint8_t>(i + 1));
    return true;
}

// The sum covers 14 bytes in every case: the code, then up to 13 characters padded with zeros, so
// longer texts differing only after the 13th character have the same sum.
uint16_t McfIdChecksum(uint8_t code, const char* text) {
    uint8_t block[14] = {code};
    if (text) std::memcpy(block + 1, text, strnlen(text, 13));
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : block) {
        crc = static_cast<uint16_t>(crc ^ byte);
        // Sixteen shifts per byte, with the byte put into the low half, equal a CRC with
        // polynomial 0x1021 over a zero byte followed by the data byte. A usual routine with eight
        // shifts per byte gives other values, which would not match the sums stored by
        // SaveToMcdef.
        for (int k = 0; k < 16; ++k) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// "001:005" gives 1 * 128 + 5 = 133. The character between the two numbers is not checked, and
// each number ends at its first non-digit. Null or fewer than seven characters give 0.
int SystemAddressFromText(const char* text) {
    auto three = [](const char* p) {
        int v = 0;
        for (int i = 0; i < 3 && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
        return v;
    };
    if (!text || std::strlen(text) < 7) return 0;
    return three(text) * 128 + three(text + 4);
}
