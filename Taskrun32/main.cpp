// The program entry.
#include "Taskrun32.h"

int main() { return TaskrunWinMain(GetModuleHandle(nullptr)); }
