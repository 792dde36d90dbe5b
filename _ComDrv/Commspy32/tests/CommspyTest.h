// What the trace window's tests share: the record interface with its
// global-structure server, and the lines a channel's list holds.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Commspy32.h"
#include "ZR32.h"
#include "zrplatform/automation.h"

namespace commspy_test {

inline void StartRecordInterface() {
    zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                      std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
    ASSERT_EQ(ZRServerInit(), 0);
}

inline std::vector<std::string> Lines(int channel) {
    std::vector<std::string> out;
    HWND list = commspy::Lists().Get(channel).list;
    if (!list) return out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[300] = {};
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

}  // namespace commspy_test
