// The rows an upload writes into MCDEF: from the gateway's read answers and
// from the write telegrams of the backup file, and the consistency check of
// the stored references against the network and the descriptions.
#include <cstring>
#include <functional>

#include "FieldbusRequest.h"
#include "MCPARDEF.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCDES.h"

namespace {

// Translates the gateway's mark byte into the row's flags: 0x0A gives both, 0x02 the communication
// error alone, and other bits are dropped.
uint16_t MarkFlags(uint8_t mark) {
    return static_cast<uint16_t>((mark & 0x02 ? kRefCommError : 0) | (mark & 0x08 ? kRefTypeConflict : 0));
}

// Writes the row whether or not its key exists yet.
bool PutRow(McfRow& row) {
    const short st = DbUpdateC("MCDEF", 0, &row, sizeof row);
    // Reported here, so callers only have to pass the failure on.
    if (st != 0) ReportDbError("MCDEF", st);
    return st == 0;
}

// The number of items of `size` bytes from d[7] that the record can hold.
int Items(const uint8_t* d, int size) {
    // d[6] is the telegram's own count. Cutting it to the room left keeps the item loops inside
    // the record.
    const int room = (static_cast<int>(kFieldbusGen1Data) - 7) / size;
    return d[6] < room ? d[6] : room;
}

// The reference of the next settings row of a slot: consecutive rows of one
// slot are numbered from 0.
uint8_t NextSettingsRef(uint8_t number, uint8_t slot) {
    // After a row of function 7, slot 2 with reference 1, the next row of that slot gets 2, while
    // slot 3 starts at 0.
    const uint8_t* k = g_LastSettingsKey;
    return k[0] == number && k[1] == kSlotSettings && k[2] == slot ? static_cast<uint8_t>(k[3] + 1) : 0;
}
// The key moves on only after a successful write, so the numbers within a slot have no gaps.
bool PutSettings(McfRow& row) {
    if (!PutRow(row)) return false;
    g_LastSettingsKey[0] = row.byMCFNo;
    g_LastSettingsKey[1] = row.bySlotType;
    g_LastSettingsKey[2] = row.bySlotNo;
    g_LastSettingsKey[3] = row.byIORef;
    return true;
}

}  // namespace

// Takes both kinds of telegram: the gateway's read answers have even commands, the backup's write
// telegrams odd ones. Returns 0 when stored or nothing needed storing, 2 when the type differs
// from the function table, 3 after a database failure and 4 for a telegram it cannot place.
int StoreUploadedRecord(const uint8_t* r, const GatewayFunctionEntry* entries) {
    const uint8_t* d = r + kFieldbusHeaderSize;
    uint8_t value = 0, index = 0;
    const int command = IdentifyMcfTelegram(d, &value, &index);
    const uint8_t number = d[5];
    // Must come before the entry is fetched, since the number is the index.
    if (number < 1 || number > kMaxFunctions) return 4;
    const GatewayFunctionEntry& e = entries[number];
    const bool typeDiffers = e.type != d[3];
    auto fail = [](bool ok) { return ok ? 0 : 3; };
    switch (command) {
    case 10: {
        McfRow row = McfRowKey(number, kSlotHeader, 0, 0);
        uint8_t* b = reinterpret_cast<uint8_t*>(&row);
        b[kRowStatus] = d[6];
        std::memcpy(b + kRowStamp, d + 7, 4);
        b[kRowType] = d[3];
        std::memcpy(b + kRowName, d + 11, 16);
        return fail(PutRow(row));
    }
    // The write telegram brings neither status nor stamp, so both come from what the gateway
    // reported, and the name starts at d + 6 instead of d + 11.
    case 11: {
        McfRow row = McfRowKey(number, kSlotHeader, 0, 0);
        uint8_t* b = reinterpret_cast<uint8_t*>(&row);
        b[kRowStatus] = e.status;
        std::memcpy(b + kRowStamp, &e.stamp, 4);
        b[kRowType] = d[3];
        std::memcpy(b + kRowName, d + 6, 16);
        return fail(PutRow(row));
    }
    case 12: case 14: case 16: case 18: case 22: case 24: {
        if (typeDiffers) return 2;
        // Commands 12 and 14 have 3 bytes per item, 16 and 18 have 9, 22 and 24 have 37. The
        // second byte of an item is its reference number.
        const int size = command <= 14 ? 3 : command <= 18 ? 9 : 37;
        const uint8_t slotType = command == 12 || command == 16 || command == 22 ? kSlotInputs : kSlotOutputs;
        for (int k = 0, n = Items(d, size); k < n; ++k) {
            const uint8_t* it = d + 7 + k * size;
            McfRow row = McfRowKey(number, slotType, index, it[1]);
            if (size == 3) {
                // 255 in the first content byte marks a reference without a parameter of its own;
                // CheckIoReference tests for it.
                std::memset(row.byContent, 255, 3);
                row.wValue = MarkFlags(it[2]);
            } else if (size == 9) {
                // The mark byte sits inside the item and is cut out: bytes 2 to 5 go to content 0
                // to 3, byte 6 to the flags, and bytes 7 and 8 to content 4 and 5.
                std::memcpy(row.byContent, it + 2, 4);
                row.wValue = MarkFlags(it[6]);
                std::memcpy(row.byContent + 4, it + 7, 2);
            } else {
                std::memcpy(row.byContent, it + 2, 32);
                row.wValue = MarkFlags(it[34]);
                std::memcpy(row.byContent + 32, it + 35, 2);
            }
            if (!PutRow(row)) return 3;
        }
        return 0;
    }
    case 13: case 15: case 17: case 19: case 23: case 25: {
        // One byte less per item than in the read answers, as there is no mark. The rest is
        // already in the row's layout and is copied in one piece.
        const int size = command <= 15 ? 2 : command <= 19 ? 8 : 36;
        const uint8_t slotType = command == 13 || command == 17 || command == 23 ? kSlotInputs : kSlotOutputs;
        for (int k = 0, n = Items(d, size); k < n; ++k) {
            const uint8_t* it = d + 7 + k * size;
            McfRow row = McfRowKey(number, slotType, index, it[1]);
            if (size == 2) std::memset(row.byContent, 255, 3);
            else if (size == 8) std::memcpy(row.byContent, it + 2, 6);
            else std::memcpy(row.byContent, it + 2, 34);
            if (!PutRow(row)) return 3;
        }
        return 0;
    }
    case 20: case 21: {
        if (command == 20 && typeDiffers) return 2;
        const int size = command == 20 ? 2 : 1;
        for (int k = 0, n = Items(d, size); k < n; ++k) {
            const uint8_t* it = d + 7 + k * size;
            McfRow row = McfRowKey(number, kSlotSchedules, index, it[0]);
            // Of a schedule's mark only bit 0x02 is kept. The write telegram has no mark byte at
            // all.
            if (command == 20 && (it[1] & 0x02)) row.wValue = kRefCommError;
            if (!PutRow(row)) return 3;
        }
        return 0;
    }
    case 30: {
        if (typeDiffers) return 2;
        McfRow row = McfRowKey(number, kSlotSettings, index, NextSettingsRef(number, index));
        std::memcpy(row.byContent, d + 11, 104);
        if (e.type == 8) {
            int32_t length;
            std::memcpy(&length, r + 11, 4);
            // A slot 1 answer whose length is at most 32 gets 255 in content byte 21 instead of
            // what the buffer holds there.
            if (index == 1 && length <= 32) row.byContent[21] = 255;
            if (index >= 2) {
                // A count and 5-byte entries; the first empty entry ends them.
                const int count = row.byContent[0] < 20 ? row.byContent[0] : 20;
                int kept = 0;
                for (; kept < count; ++kept) {
                    const uint8_t* en = row.byContent + 1 + 5 * kept;
                    uint16_t v;
                    std::memcpy(&v, en + 3, 2);
                    // An entry is empty when it carries its own position, a pair of bytes both 0
                    // or both 255, and the value 0. At position 3, the bytes 3, 255, 255, 0, 0 end
                    // the list, while 3, 0, 255, 0, 0 do not.
                    const bool empty = en[0] == kept && ((en[1] == 0 && en[2] == 0) || (en[1] == 255 && en[2] == 255)) && v == 0;
                    if (empty) break;
                }
                row.byContent[0] = static_cast<uint8_t>(kept);
                // An answer without entries makes no row and leaves the last key alone, so the
                // following row still gets the next number.
                if (kept == 0) return 0;
            }
        }
        return fail(PutSettings(row));
    }
    case 31: {
        // Rows of one slot from the file keep their order as the gateway's answers do.
        McfRow row = McfRowKey(number, kSlotSettings, index, NextSettingsRef(number, index));
        std::memcpy(row.byContent, d + 6, 104);
        return fail(PutSettings(row));
    }
    default: return 4;
    }
}

// Finds the row of a gateway, or of a unit under it when the address has the form gateway:number.
// Returns the database status; callers treat 4 and 9 as not found.
short ReadGatewayUnit(const char* address, NETCNF& unit) {
    DbExRequest req{};
    req.iSqlMode = 1;
    const std::string cond = "where szSysAdr = " + zrsql::QuoteText(address) +
                             " AND (iUsType = 32 OR iUsType = 33) AND DomainAdr='00' AND SubNetAdr='000'";
    std::strncpy(req.szSqlTail, cond.c_str(), sizeof req.szSqlTail - 1);
    char key[8] = {};
    std::strncpy(key, address, 7);
    return DbGetCEx("NETCNF", 0, key, sizeof key, &unit, sizeof unit, DbOpGetEqual, 0, &req);
}

namespace {

// Checks one input or output reference; false after a database failure.
bool CheckIoReference(const char* gateway, McfRow& row, uint8_t type) {
    char address[16];
    // Always seven characters for a reference of 0 to 255: gateway "AB" and reference 5 give "AB
    // :005", with the gateway padded to three.
    std::snprintf(address, sizeof address, "%-3.3s:%03d", gateway, row.byIORef);
    NETCNF unit{};
    const short st = ReadGatewayUnit(address, unit);
    if (st == 4 || st == 9) {
        row.wValue |= kRefUnitMissing;
        return true;
    }
    if (st != 0) {
        ReportDbError("NETCNF", st);
        return false;
    }
    // ReadGatewayUnit also accepts type 33, but a reference must point to a unit of type 32.
    if (unit.iUSType != 32) {
        row.wValue |= kRefUnitMissing;
        return true;
    }
    const McfIoDescriptor& io = GetMcfIoDescriptor(type, row.bySlotType == kSlotInputs, row.bySlotNo);
    // Without a parameter of its own the reference only needs a unit version that is new enough;
    // the description lookups below do not apply.
    if (row.byContent[0] == 255) {
        if (unit.byMCBVersNo < io.byAutoLimit) row.wValue |= kRefOldVersion;
        return true;
    }
    // Descriptions of the unit's type: any row under its id.
    ZRCDES des{};
    DbExRequest req{};
    req.iSqlMode = 1;
    const std::string desId(unit.szDesId, strnlen(unit.szDesId, sizeof unit.szDesId));
    const std::string cond = " WHERE szDesId = " + zrsql::QuoteText(desId) +
                             " AND iGrp >=0 group by szDesId ORDER BY szDesId ASC, iGrp ASC";
    std::strncpy(req.szSqlTail, cond.c_str(), sizeof req.szSqlTail - 1);
    char desKey[16] = {};
    std::memcpy(desKey, unit.szDesId, sizeof unit.szDesId);
    const short ds = DbGetCEx("ZRCDES", 0, desKey, sizeof desKey, &des, sizeof des, DbOpGetGreaterOrEqual, 0, &req);
    if (ds != 0 && ds != 9 && ds != 4) {
        ReportDbError("ZRCDES", ds);
        return false;
    }
    // The search takes the next greater key too, so the row found may belong to another id. The
    // fields need not end in a zero, hence strnlen.
    if (ds != 0 || desId != std::string(des.szDesId, strnlen(des.szDesId, sizeof des.szDesId))) {
        row.wValue |= kRefNoDescription;
        return true;
    }
    char zrcId[14] = {};
    std::memcpy(zrcId, unit.szZRCId, 13);
    uint16_t check, extended;
    std::memcpy(&check, row.byContent + 4, 2);
    std::memcpy(&extended, row.byContent + 32, 2);
    // A matching checksum means that the reference was made for this very unit id, so its
    // parameter is not looked up again.
    if (McfIdChecksum(static_cast<uint8_t>(unit.iUSType & 0xFF), zrcId) == check || extended != 0) return true;
#pragma pack(push, 1)
    // Packed key of 22 bytes: 14 of id and four 16-bit numbers. The group stays 0, so the search
    // starts at the parameter's lowest group from 0 upwards.
    struct {
        char desId[14];
        int16_t blockType, blockNo, parNo, grp;
    } k{};
#pragma pack(pop)
    std::memcpy(k.desId, unit.szDesId, 14);
    k.blockType = row.byContent[0];
    k.blockNo = row.byContent[1];
    k.parNo = row.byContent[2];
    const short ps = DbGetC("ZRCDES", 1, &k, sizeof k, &des, sizeof des, DbOpGetGreaterOrEqual, 0);
    if (ps == 0 && des.iBlockType == row.byContent[0] && des.iBlockNo == row.byContent[1] &&
        des.iParNo == row.byContent[2] && des.byParType == row.byContent[3]) {
        // The parameter exists, but the checksum belongs to a different unit id, so the reference
        // is flagged for approval and a definition is made sure of below.
        row.wValue |= kRefNeedsApproval;
        MCPARDEF def{};
        std::memcpy(def.szZRCId, zrcId, 13);
        def.byMCParType = io.byMCParType;
        def.byBlockType = row.byContent[0];
        def.byBlockNo = row.byContent[1];
        def.byParNo = row.byContent[2];
        MCPARDEF found{};
        // A definition under 255:255 or under the unit's own address is enough. Both strings fill
        // eight bytes with their terminating zero.
        for (const char* where : {"255:255", static_cast<const char*>(address)}) {
            std::memcpy(def.szSysAdr, where, 8);
            MCPARDEF key = def;
            if (DbGetC("MCPARDEF", 0, &key, 26, &found, sizeof found, DbOpGetEqual, 0) == 0) return true;
        }
        std::memcpy(def.szSysAdr, io.byScope == 2 ? "255:255" : address, 8);
        const short is = DbInsertC("MCPARDEF", 0, &def, sizeof def);
        if (is != 0) {
            ReportDbError("MCPARDEF", is);
            return false;
        }
        return true;
    }
    row.wValue |= kRefNoParameter;
    return true;
}

}  // namespace

// Scans all rows and flags references, then writes the changed rows, then marks the headers of
// functions in conflict. Returns 0 when finished, 2 when progress asked to stop and 3 after a
// database failure.
int CheckConsistency(const char* gateway, GatewayFunctionEntry* entries,
                     const std::function<bool(bool advance)>& progress) {
    McfRow row{};
    uint8_t key[4] = {};
    short st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    std::vector<McfRow> changed;
    int function = -1;
    for (; st == 0; st = DbRelGetC("MCDEF", 0, &row, sizeof row, DbOpGetNext, 0)) {
        // True on the first row of a following function, which reports the one before as finished.
        // Rows of functions 1, 1, 2 give false, false, true; the last function is reported after
        // the loop.
        const bool next = function >= 0 && row.byMCFNo != function;
        function = row.byMCFNo;
        if (progress && !progress(next)) return 2;
        if (row.byMCFNo < 1 || row.byMCFNo > kMaxFunctions) continue;
        GatewayFunctionEntry& e = entries[row.byMCFNo];
        const uint16_t before = row.wValue;
        if (row.bySlotType == kSlotInputs || row.bySlotType == kSlotOutputs) {
            // This reads and writes other tables only, so the position of the MCDEF scan is kept.
            if (!CheckIoReference(gateway, row, e.type)) return 3;
        } else if (row.bySlotType == kSlotSchedules) {
            // A schedule reference is itself a function number and must lead to a used entry.
            if (row.byIORef < 1 || row.byIORef > kMaxFunctions || entries[row.byIORef].type == 0xFF)
                row.wValue |= kRefScheduleMissing;
        }
        // The two flags that come from the gateway's marks do not count as a conflict; any other
        // flag does. The conflict is noted even when the row already had the flag and need not be
        // rewritten.
        if ((row.wValue & ~(kRefCommError | kRefTypeConflict)) && row.bySlotType >= 1 && row.bySlotType <= 3) {
            e.conflict = 1;
            if (row.wValue != before) changed.push_back(row);
        }
    }
    if (st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return 3;
    }
    if (progress && function >= 0 && !progress(true)) return 2;
    // Written after the scan, so that the scan's cursor is not disturbed.
    for (McfRow& c : changed)
        if (!PutRow(c)) return 3;
    for (int n = 1; n <= kMaxFunctions; ++n) {
        if (!entries[n].conflict) continue;
        McfRow h{};
        const short hs = ReadMcfRow(static_cast<uint8_t>(n), 0, 0, 0, h, DbOpGetEqual);
        if (hs != 0) {
            ReportDbError("MCDEF", hs);
            return 3;
        }
        uint8_t* b = reinterpret_cast<uint8_t*>(&h);
        // A header that already shows the conflict is not written again.
        if (!(b[kRowStatus] & kHeaderConflict)) {
            b[kRowStatus] |= kHeaderConflict;
            if (!PutRow(h)) return 3;
        }
    }
    return 0;
}
