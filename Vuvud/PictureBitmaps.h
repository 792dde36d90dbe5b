// The background of a plant picture: an 8-bit device-independent bitmap
// with its palette on palette screens, a plain bitmap otherwise, and the
// file dialog through which a background is chosen.
#pragma once

#include <afxwin.h>

#include <commdlg.h>

#include <cstdint>
#include <string>
#include <vector>

// Results of loading a background (1 = loaded).
enum : int {
    kBmpCannotOpen = -1,
    kBmpCancelled = -2,
    kBmpNoMemory = -3,
    kBmpNoPaletteHeader = -4,
    kBmpBadHeader = -5,
    kBmpShortPixels = -6,
    kBmpTooManyColours = -7,
    kBmpCompressed = -8,
    kBmpNoPalette = -9,
    kBmpNothingToMap = -10,
    kBmpTooFewColours = -11,
};

class CDIBPal;

// One 8-bit bitmap: a 40-byte header, 256 colour-table entries and the
// pixel rows bottom-up, each row padded to 4 bytes, in one block.
class CDIB {
public:
    CDIB() { Create(16, 16); }
    bool Create(int width, int height);
    // A BMP file's bytes; 1 or one of the codes above. Every size and offset
    // is checked against the bytes given: nothing beyond them is read.
    int Load(const unsigned char* bytes, size_t size);
    int Load(const char* path);
    int Width() const { return Header()->biWidth; }
    int Height() const { return Header()->biHeight; }
    int Stride() const { return (Width() + 3) & ~3; }
    // Entries of the colour table the file brought (2, 16, 256 or its colours-used).
    int NumColors() const { return m_colours; }
    bool IsEmpty() const { return m_block.empty(); }
    int MapColorsToPalette(CDIBPal* palette);

    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(m_block.data()); }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(m_block.data()); }
    RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(m_block.data() + sizeof(BITMAPINFOHEADER)); }
    unsigned char* Bits() { return m_block.data() + sizeof(BITMAPINFOHEADER) + 1024; }
    size_t DataSize() const { return m_dataSize; }

private:
    void Clear() { m_block.clear(); m_dataSize = 0; m_colours = 0; }
    std::vector<unsigned char> m_block;
    size_t m_dataSize = 0;
    int m_colours = 0;
};

// A logical palette made from a bitmap's colour table.
class CDIBPal : public CGdiObject {
public:
    bool Create(CDIB* dib);
    int SetSystemIdentity(CWnd* owner);
    HPALETTE Handle() const { return static_cast<HPALETTE>(m_hObject); }
};

// The picture view's background.
class CDibHandler {
public:
    CDibHandler();
    ~CDibHandler() { Clear(); }
    CDibHandler(const CDibHandler&) = delete;
    CDibHandler& operator=(const CDibHandler&) = delete;

    // 1 or a code above (0: bitmap mode, the file is not a bitmap the system loads).
    int LoadPicture(CWnd* owner, const char* path, bool force);
    int CreateBlank(CWnd* owner, const CSize* size);
    int Width() const;
    int Height() const;
    CSize Size() const { return CSize(Width(), Height()); }
    void Draw(CDC* dc, const CRect& rect);
    CDIBPal* Palette() { return m_pPalette; }
    void Clear();
    bool HasBitmap() const { return m_pBitmap != nullptr; }
    bool HasDib() const { return m_pDib != nullptr; }

    // NUMCOLORS of the screen: below 0 a true-colour screen (bitmap mode).
    int m_nScreenColors = -1;

private:
    int LoadWithPalette(CWnd* owner, const char* path);
    int LoadAsBitmap(const char* path);
    int MakePalette(CWnd* owner, CDIB* dib);

    std::vector<unsigned char> m_paletteHeader;  // 40-byte header and 256 palette indices
    CDIBPal* m_pPalette = nullptr;
    CDIB* m_pDib = nullptr;
    CBitmap* m_pBitmap = nullptr;
};

// The file dialog of backgrounds: with an open dialog the folder is the
// picture folder and a Clear button (control 61) asks for a blank background;
// names are checked before they are taken.
class CLoadPictFileDlg {
public:
    CLoadPictFileDlg(bool open, const char* defExt, const char* fileName, DWORD flags, const char* filter,
                     CWnd* parent);
    // IDOK with a checked name, IDCANCEL otherwise (m_bClear: the background is to be cleared).
    int DoModal();
    // Clear: the clear flag set, the dialog closed as cancelled.
    void ClearBackground(HWND part);
    // 0 when the name passes, else the text id that refuses it (the warning shown).
    int CheckName(const std::string& path);
    std::string GetPathName() const { return m_path; }
    std::string GetFileName() const;

    bool m_bOpen, m_bMustExist, m_bClear = false;
    std::string m_pictureDir;  // the folder an open dialog stays in

private:
    static UINT_PTR CALLBACK Hook(HWND part, UINT msg, WPARAM wp, LPARAM lp);

    std::string m_defExt, m_fileName, m_filter, m_path;
    DWORD m_flags;
    CWnd* m_pParent;
};
