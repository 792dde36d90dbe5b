// The state tables of the two modes: for (mode, state, event) the next state
// and the action; an event without a cell is ignored.
#include "Servicekit.h"

namespace {

struct Cell {
    int state, event, next, action;
};

// Mode 0, check system address. Event 13 is taken in every state that can
// get it: in state 6 too, where switching to the next network fails.
const Cell kCheck[] = {
    {1, 1, 1, 1},   {1, 2, 7, 2},   {1, 3, 2, 3},
    {2, 4, 9, 4},   {2, 5, 2, 5},   {2, 6, 12, 50}, {2, 9, 5, 6},  {2, 14, 2, 27},
    {3, 3, 3, 9},   {3, 4, 3, 28},  {3, 8, 6, 10},  {3, 10, 8, 13},
    {5, 3, 3, 8},   {5, 7, 12, 7},  {5, 13, 2, 24},
    {6, 3, 5, 11},  {6, 13, 2, 24},
    {8, 3, 12, 23},
    {9, 12, 7, 22},
    {12, 4, 2, 25}, {12, 5, 5, 6},  {12, 9, 5, 6},  {12, 14, 2, 27},
};

// Mode 1, reset alarms; event 13 likewise in state 11.
const Cell kReset[] = {
    {1, 1, 1, 1},   {1, 2, 7, 2},   {1, 3, 2, 3},
    {2, 4, 9, 4},   {2, 5, 2, 5},   {2, 6, 12, 50}, {2, 9, 10, 14}, {2, 14, 2, 27},
    {4, 3, 4, 20},  {4, 4, 4, 28},  {4, 8, 11, 10}, {4, 10, 8, 13},
    {8, 3, 12, 23},
    {9, 12, 7, 22},
    {10, 3, 4, 19}, {10, 7, 12, 15}, {10, 10, 12, 16}, {10, 13, 2, 24},
    {11, 3, 10, 11}, {11, 13, 2, 24},
    {12, 4, 2, 25}, {12, 5, 10, 14}, {12, 9, 10, 14}, {12, 14, 2, 27},
};

const Cell* Find(int mode, int state, int event) {
    const Cell* begin = mode == 0 ? kCheck : kReset;
    const Cell* end = mode == 0 ? kCheck + std::size(kCheck) : kReset + std::size(kReset);
    for (const Cell* c = begin; c != end; ++c)
        if (c->state == state && c->event == event) return c;
    return nullptr;
}

}  // namespace

bool KitTakes(int mode, int state, int event) { return Find(mode, state, event) != nullptr; }

void KitDispatch(int event) {
    Kit& k = TheKit();
    const Cell* c = Find(k.mode, k.state, event);
    if (!c) return;
    if (KitAction(c->action)) k.state = c->next;
}
