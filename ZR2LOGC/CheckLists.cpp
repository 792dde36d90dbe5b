// What the job keeps of a unit's description (components and parameter
// groups) and the check lists that ask a unit about its log groups, with the
// reading of the unit's answers and the requests built from the lists.
#include <cstdlib>
#include <cstring>

#include "ByteCursor.h"
#include "ZR2LOGC.h"

// ---------------------------------------------------------------- components

void CompContainer::ClearComponents() {
    groups.clear();
    components.clear();
}

bool CompContainer::GetLogGroup(int n, DeviceComponent& component) const {
    int count = 0;
    for (const DeviceComponent& c : components) {
        if (c.className != "cLogGroup") continue;
        if (count++ == n) {
            component = c;
            return true;
        }
    }
    return false;
}

uint16_t CompContainer::CountLogGroups() const {
    uint16_t n = 0;
    for (const DeviceComponent& c : components)
        if (c.className == "cLogGroup") ++n;
    return n;
}

bool CompContainer::FindParameterName(uint16_t first, uint16_t second, std::string& text) const {
    for (const ParameterGroup& g : groups) {
        for (const GroupParameter& p : g.parameters) {
            if (p.address.empty()) continue;
            std::string copy = p.address.substr(0, 203);
            std::vector<std::string> tokens;
            for (char* t = std::strtok(copy.data(), ".\t\n"); t; t = std::strtok(nullptr, ".\t\n")) tokens.push_back(t);
            if (tokens.size() < 4 || tokens[0] != "zr2" || tokens[1] != "0") continue;
            if (static_cast<uint16_t>(std::strtol(tokens[2].c_str(), nullptr, 10)) != first ||
                static_cast<uint16_t>(std::strtol(tokens[3].c_str(), nullptr, 10)) != second)
                continue;
            text = g.name.substr(0, 15) + ", " + p.text;
            return true;
        }
    }
    text = "OK";
    return false;
}

// ---------------------------------------------------------------- check lists

void cConsCheckInfo::ResetCheck() {
    askList.clear();
    storedList.clear();
    heldCount = deviceNumber = askCount = requestCount = storedCount = readPosition = 0;
}

void cConsCheckInfo::AddAsk(const ConsCheckItem& item) {
    askList.push_back(item);
    askCount = static_cast<uint16_t>(askList.size());
}

void cConsCheckInfo::AddStored(const ConsCheckItem& item) {
    storedList.push_back(item);
    storedCount = static_cast<uint16_t>(storedList.size());
}

bool cConsCheckInfo::NextItem(uint16_t& id) {
    if (readPosition >= askCount || readPosition >= askList.size()) {
        id = 0;
        return false;
    }
    id = askList[readPosition++].id;
    return true;
}

bool cConsCheckInfo::NextItemWithKind(uint16_t& id, uint16_t& kind) {
    kind = 0;
    if (!NextItem(id)) return false;
    kind = 2;
    for (size_t i = 0; i < storedCount && i < storedList.size(); ++i)
        if (storedList[i].id == id) kind = 30;
    return true;
}

namespace {

// The records of an answer: what the length announces, never beyond the record.
ByteCursor Records(const uint8_t* answer, size_t length) {
    if (length < 33) return ByteCursor{answer, answer};
    uint32_t announced = 0;
    std::memcpy(&announced, answer + 11, 4);
    const int remaining = static_cast<int>(announced & 0xFFFF) - 10;
    const size_t room = std::min(length, kGen2RecordSize) - 33;
    const size_t n = remaining > 0 ? std::min(static_cast<size_t>(remaining), room) : 0;
    return ByteCursor{answer + 33, answer + 33 + n};
}

void Raise(uint8_t* flag) {
    if (flag) *flag = 1;
}

}  // namespace

bool cConsCheckInfo::ReadCheckAnswer(const uint8_t* answer, size_t length, uint8_t* complete, uint8_t* checksumDiffers,
                                     uint8_t* flagSeen) {
    bool consistent = true;
    int records = 0;
    ByteCursor c = Records(answer, length);
    uint16_t id, kind, skipped;
    while (c.Has(6)) {
        c.Word(id);
        c.Word(kind);
        c.Word(skipped);
        if (kind == 30) {
            uint32_t sum;
            if (!c.Long(sum)) break;
            for (size_t i = 0; i < storedCount && i < storedList.size(); ++i) {
                ConsCheckItem& item = storedList[i];
                if (item.id != id) continue;
                if (item.checksum != static_cast<int32_t>(sum)) {
                    consistent = false;
                    item.state = 1;
                    Raise(checksumDiffers);
                } else {
                    item.state = 0;
                }
            }
        } else if (kind == 2) {
            uint8_t flag;
            if (!c.Byte(flag)) break;
            if (flag != 0) {
                consistent = false;
                for (size_t i = 0; i < askCount && i < askList.size(); ++i) {
                    if (askList[i].id != id) continue;
                    askList[i].state = 2;
                    Raise(flagSeen);
                }
            }
        } else {
            if (complete) *complete = 0;
            return false;
        }
        ++records;
    }
    if (complete) *complete = records == requestCount ? 1 : 0;
    return consistent;
}

bool cConsCheckInfo::ReadFlagAnswer(const uint8_t* answer, size_t length) {
    int records = 0;
    ByteCursor c = Records(answer, length);
    uint16_t id, kind, skipped;
    uint8_t flag;
    while (c.Has(7)) {
        c.Word(id);
        c.Word(kind);
        c.Word(skipped);
        if (kind != 2) return false;
        c.Byte(flag);
        for (size_t i = 0; i < askCount && i < askList.size(); ++i) {
            if (askList[i].id != id) continue;
            askList[i].state = flag ? 2 : 4;
            if (!flag) ++heldCount;
        }
        ++records;
    }
    return records == requestCount;
}

bool cConsCheckInfo::IsChanged(uint16_t id) const {
    for (size_t i = 0; i < storedCount && i < storedList.size(); ++i)
        if (storedList[i].id == id) return storedList[i].state != 0;
    return true;
}

bool cConsCheckInfo::IsFlagged(uint16_t id) const {
    for (size_t i = 0; i < askCount && i < askList.size(); ++i)
        if (askList[i].id == id) return askList[i].state == 2;
    return false;
}

int cConsCheckInfo::CountFlagged() const {
    int n = 0;
    for (size_t i = 0; i < askCount && i < askList.size(); ++i)
        if (askList[i].state == 2) ++n;
    return n;
}

// ---------------------------------------------------------------- requests from the lists

namespace {

template <typename Next>
void BuildPairs(uint8_t* r, const UnitCollectRequest& unit, uint16_t device, cConsCheckInfo& list, Next next) {
    uint8_t data[45 * 4];
    uint8_t* p = data;
    list.requestCount = 0;
    uint16_t id, kind;
    while (list.requestCount < 45 && next(id, kind)) {
        p = WriteWord(WriteWord(p, id), kind);
        ++list.requestCount;
    }
    const size_t n = static_cast<size_t>(p - data);
    MessageGen::Head(r, unit.uVirAddr, 0x2C, 0x02, device, 0xD3, 0x01, 0x04, 44, n);
    std::memcpy(r + 33, data, n);
}

}  // namespace

void MessageGen::BuildCheckedParameterRequest(uint8_t* r, const UnitCollectRequest& unit, uint16_t device,
                                              cConsCheckInfo& list) {
    BuildPairs(r, unit, device, list, [&](uint16_t& id, uint16_t& kind) { return list.NextItemWithKind(id, kind); });
}

void MessageGen::BuildListedParameterRequest(uint8_t* r, const UnitCollectRequest& unit, uint16_t device,
                                             cConsCheckInfo& list) {
    BuildPairs(r, unit, device, list, [&](uint16_t& id, uint16_t& kind) {
        kind = 2;
        return list.NextItem(id);
    });
}
