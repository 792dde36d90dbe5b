// The event tables of the dialogs: per state a row of (next state, action)
// cells, one per event. A cell of the same state and action 0 ignores the event.
#include <array>

#include "Cfgload.h"

namespace {

template <int States, int Events>
using Table = std::array<std::array<DialogCell, Events>, States>;

// Every cell "same state, no action", then the listed ones.
template <int States, int Events>
constexpr Table<States, Events> Build(std::initializer_list<std::array<uint8_t, 4>> cells) {
    Table<States, Events> t{};
    for (int s = 0; s < States; ++s)
        for (int e = 0; e < Events; ++e) t[s][e] = {static_cast<uint8_t>(s), 0};
    for (const auto& c : cells) t[c[0]][c[1]] = {c[2], c[3]};
    return t;
}

// The upload dialog: {state, event, next state, action}.
const Table<10, 24> kUploadTable = Build<10, 24>({
    {0, 0, 0, 1},
    {1, 1, 1, 5}, {1, 2, 1, 4}, {1, 3, 6, 21}, {1, 7, 1, 35}, {1, 8, 0, 32}, {1, 9, 0, 33}, {1, 10, 1, 32},
    {1, 11, 2, 6}, {1, 12, 8, 17}, {1, 22, 0, 34},
    {2, 19, 3, 9}, {2, 20, 5, 8}, {2, 21, 4, 7},
    {3, 8, 4, 12}, {3, 9, 1, 11},
    {4, 14, 1, 13}, {4, 15, 7, 16}, {4, 16, 1, 14}, {4, 17, 1, 15}, {4, 18, 7, 16},
    {5, 8, 3, 9}, {5, 9, 1, 10},
    {6, 1, 1, 5}, {6, 2, 1, 22}, {6, 3, 6, 21}, {6, 4, 6, 18}, {6, 5, 6, 19}, {6, 6, 6, 20}, {6, 23, 1, 36},
    {7, 1, 7, 24}, {7, 2, 1, 26}, {7, 3, 7, 21}, {7, 8, 7, 25}, {7, 10, 7, 23}, {7, 15, 1, 26}, {7, 18, 8, 17},
    {8, 2, 9, 30}, {8, 3, 8, 40}, {8, 8, 8, 27}, {8, 10, 8, 28}, {8, 13, 1, 29},
    {9, 8, 9, 31}, {9, 10, 9, 31}, {9, 13, 1, 29},
});

// The description connect dialog.
const Table<2, 8> kConnectTable = Build<2, 8>({
    {0, 1, 1, 1}, {0, 2, 0, 2}, {0, 3, 1, 3}, {0, 6, 0, 7}, {0, 7, 0, 8},
    {1, 1, 1, 1}, {1, 2, 0, 4}, {1, 3, 1, 3}, {1, 4, 0, 5}, {1, 5, 0, 6}, {1, 6, 1, 7}, {1, 7, 1, 8},
});

// The description chooser.
const Table<2, 7> kChooserTable = Build<2, 7>({
    {0, 0, 0, 1}, {0, 1, 1, 6}, {0, 2, 0, 1}, {0, 3, 1, 2}, {0, 4, 1, 3}, {0, 5, 0, 8}, {0, 6, 0, 9},
    {1, 1, 1, 6}, {1, 2, 0, 7}, {1, 3, 1, 5}, {1, 4, 1, 4}, {1, 5, 1, 8}, {1, 6, 1, 9},
});

// The group editor.
const Table<2, 9> kGroupTable = Build<2, 9>({
    {0, 0, 0, 1}, {0, 2, 0, 7}, {0, 3, 0, 5}, {0, 4, 1, 2},
    {1, 1, 1, 4}, {1, 2, 1, 3}, {1, 3, 1, 5}, {1, 4, 1, 2}, {1, 5, 1, 6}, {1, 6, 0, 7}, {1, 7, 1, 5}, {1, 8, 1, 9},
});

const DialogCell* Cell(int table, int state, int event) {
    if (table == 1 && state >= 0 && state < 10 && event >= 0 && event < 24) return &kUploadTable[state][event];
    if (table == 2 && state >= 0 && state < 2 && event >= 0 && event < 8) return &kConnectTable[state][event];
    if (table == 4 && state >= 0 && state < 2 && event >= 0 && event < 7) return &kChooserTable[state][event];
    if (table == 5 && state >= 0 && state < 2 && event >= 0 && event < 9) return &kGroupTable[state][event];
    return nullptr;
}

}  // namespace

uint8_t DialogTableNextState(int table, int state, int event) {
    const DialogCell* c = Cell(table, state, event);
    return c ? c->next : static_cast<uint8_t>(table);
}

uint8_t DialogTableAction(int table, int state, int event) {
    const DialogCell* c = Cell(table, state, event);
    return c ? c->action : static_cast<uint8_t>(table);
}

int TakeDialogEvent(int table, int& state, int event) {
    const DialogCell* c = Cell(table, state, event);
    if (!c) return 0;
    state = c->next;
    return c->action;
}
