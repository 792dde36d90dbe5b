// The trend program's entry: start, message loop, end.
#include "Curveplot.h"

int main() {
    if (!CurveplotStart(GetModuleHandle(nullptr))) return 0;
    MSG m{};
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    CurveplotEnd();
    return static_cast<int>(m.wParam);
}
