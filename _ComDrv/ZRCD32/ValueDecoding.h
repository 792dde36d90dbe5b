// The values of a cyclic reading's answer ('x' typed values, 'z' text points).
#pragma once

#include <cstdint>
#include <vector>

#include "FieldbusRequest.h"

namespace zrcd {

// The ValueRecords of a 134-byte answer, each carrying `point` with the
// item's point bytes; never reads past the answer's data. False when an item
// of an unknown type ended the parsing (the records before it are kept).
bool DecodeValueAnswer(const uint8_t* answer, const PointDescriptor& point, uint16_t decimalsMask,
                       std::vector<ValueRecord>& out);
// A fixed-point value with 7 fraction bits as text, with one or two decimals.
void FormatFixedPoint(uint16_t raw, bool two, char* text);

}  // namespace zrcd
