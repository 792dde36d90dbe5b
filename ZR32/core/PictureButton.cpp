// Owner-drawn push buttons from four-image picture strips.
#include <atomic>

#include "ZRWindowServices.h"

namespace {

// The picture library, loaded on first need and kept.
HMODULE PictureLibrary() {
    static std::atomic<HMODULE> library{nullptr};
    if (!library.load()) {
        HMODULE loaded = LoadLibrary("PICBANK32.DLL");
        HMODULE none = nullptr;
        if (loaded && !library.compare_exchange_strong(none, loaded)) FreeLibrary(loaded);
    }
    return library.load();
}

}  // namespace

extern "C" void TeskDrawButton(const DRAWITEMSTRUCT* item, HINSTANCE module, UINT bitmapId, int imageHeight) {
    if (!item || item->CtlType != ODT_BUTTON) return;
    HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(bitmapId));
    if (!bitmap) {
        if (HMODULE library = PictureLibrary()) bitmap = LoadBitmap(library, MAKEINTRESOURCE(bitmapId));
    }
    if (!bitmap) return;
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS)) {
        HDC memory = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        POINT size{info.bmWidth, info.bmHeight};
        DPtoLP(item->hDC, &size, 1);
        // Normal, focused, pressed, disabled: the later test wins.
        int row = 0;
        if (item->itemState & ODS_FOCUS) row = imageHeight;
        if (item->itemState & ODS_SELECTED) row = 2 * imageHeight;
        if (item->itemState & ODS_DISABLED) row = 3 * imageHeight;
        const RECT& rc = item->rcItem;
        StretchBlt(item->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, memory, 0, row, size.x, size.y / 4,
                   SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    DeleteObject(bitmap);
}
