// The alarm documents the tests' units push.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zrtest/push_client.h"

namespace artest {

// A unit's active alarm (MAC 00:D0:EA:12:34:56) as it pushes it.
inline std::string ActiveAlarm(int ref, const std::string& unit, const std::string& setting = "10.0",
                               const std::string& addr = "") {
    // A vector keeps the fields in the order written here, which the insert below relies on: ref
    // has index 0, setting 7 and epoch 8. The three state fields describe an alarm that is active,
    // not yet acknowledged and not cleared.
    std::vector<std::pair<std::string, std::string>> fields{{"ref", std::to_string(ref)},
                                                     {"storeName", "Store 12"},
                                                     {"unitName", "Unit A"},
                                                     {"deviceName", "Case 1"},
                                                     {"nodetype", "1"},
                                                     {"name", "High Temp"},
                                                     {"value", "12.5"},
                                                     {"setting", setting},
                                                     {"epoch", "1262304000"},
                                                     {"macAddr", "00:D0:EA:12:34:56"},
                                                     {"ipAddr", unit},
                                                     {"routingAction", "1"},
                                                     {"active_state", "1"},
                                                     {"acked_state", "0"},
                                                     {"cleared_state", "0"}};
    // With an empty addr the field is left out altogether, not sent with an empty value. Otherwise
    // it goes in at index 8, between setting and epoch; a field added to or removed from the first
    // eight moves that place, so the 8 has to change with it.
    if (!addr.empty()) fields.insert(fields.begin() + 8, {"addr", addr});
    return zrtest::AlarmDocument(fields);
}

}  // namespace artest
