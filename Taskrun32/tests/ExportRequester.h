// A window of the test that asks the export service for an export, as a
// program of the suite does: it keeps every answer, notice and end it gets.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "GlobalStruct.h"
#include "LogExporter.h"
#include "ServiceMessage.h"
#include "ZR32.h"

namespace exportrequester {

struct Note {
    UINT msg;
    WORD low, code;
    AutoLogExportRequest record{};
};
inline std::vector<Note>& Got() {
    static std::vector<Note> g;
    return g;
}
inline LRESULT CALLBACK RequesterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_ANSWER || msg == WM_SVC_NOTIFY || msg == WM_SVC_END) {
        Note n{msg, LOWORD(lParam), HIWORD(lParam)};
        if (msg == WM_SVC_NOTIFY) {
            ZRGlobalGetStructC(LOWORD(lParam), &n.record, sizeof n.record);
            ZRGlobalDeleteStructC(LOWORD(lParam));
        }
        Got().push_back(n);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
// The status notices, as (status code, text), in order.
inline std::vector<std::pair<int, std::string>> Notes() {
    std::vector<std::pair<int, std::string>> out;
    for (const Note& n : Got())
        if (n.msg == WM_SVC_NOTIFY) out.emplace_back(+n.record.result, n.record.text);  // packed: by value
    return out;
}
// The first answer with the code, or none.
inline const Note* Answer(WORD code) {
    for (const Note& n : Got())
        if (n.msg == WM_SVC_ANSWER && n.code == code) return &n;
    return nullptr;
}

}  // namespace exportrequester
