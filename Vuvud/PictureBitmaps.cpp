/*
 * Loads, maps and draws the background of a plant picture and runs the dialog that picks its file.
 * CDibHandler goes by the screen's NUMCOLORS: from 0 up, a file becomes a CDIB, a CDIBPal is made
 * from its colour table and fitted to the system palette, and the pixels are rewritten as indices
 * into that palette. Below 0, or when forced, the system loads a plain bitmap instead. The handler
 * owns what it holds and has a CDIB or a CBitmap, not both; drawing and size queries use the one
 * present. A palette must be finished before pixels are mapped to it.
 */
#include "PictureBitmaps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Helpers.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/paths.h"

namespace {

// With a 40-byte header and a full table of 4-byte entries, a file's pixels start at 14 + 40 +
// 1024 = 1078 at the earliest. In the memory block, which has no file header, they start at 1064.
constexpr size_t kFileHeader = 14, kInfoHeader = 40, kCoreHeader = 12, kTable = 1024;
// The largest background taken: far beyond any screen, small enough that
// the 8-bit block cannot overflow.
constexpr int kMaxSide = 16384;
const COLORREF kGrey = RGB(130, 130, 130);

// Little-endian and free of alignment needs: the bytes 42 4D give 0x4D42. The caller must have
// checked that the bytes exist, and four is the most the result can hold.
uint32_t Le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

// ---- the 8-bit bitmap ----

bool CDIB::Create(int width, int height) {
    // Tested before the block is touched, so a refused size leaves the old bitmap as it was.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    // Rounds a row up to a multiple of 4: width 17 gives (17 + 3) & ~3 = 20 bytes. At the largest
    // size the pixels take 16384 * 16384 = 268435456 bytes, which a 32-bit size_t still holds.
    const size_t stride = static_cast<size_t>((width + 3) & ~3);
    m_block.assign(kInfoHeader + kTable + stride * static_cast<size_t>(height), 0);
    BITMAPINFOHEADER h{};
    h.biSize = kInfoHeader;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biClrUsed = 256;
    std::memcpy(m_block.data(), &h, sizeof h);
    // Zero tells MapColorsToPalette that no file set a pixel count, so it maps all rows.
    m_dataSize = 0;
    m_colours = 256;
    return true;
}

int CDIB::Load(const unsigned char* bytes, size_t size) {
    // On any failure the bitmap is left empty, the old block freed too.
    auto fail = [this](int code) {
        Clear();
        return code;
    };
    // The size test stands first so that an empty file, whose data pointer may be null, is refused
    // before a byte is read.
    if (size < kFileHeader || Le(bytes, 2) != 0x4D42) return fail(kBmpBadHeader);
    const size_t dataOffset = Le(bytes + 10, 4);
    if (size < kFileHeader + 4) return fail(kBmpBadHeader);
    const uint32_t headerSize = Le(bytes + kFileHeader, 4);
    BITMAPINFOHEADER h{};
    size_t tableAt = 0, entry = 4;
    // The core header has 16-bit sides and 3-byte table entries. Its fields are moved into a
    // 40-byte header so that the rest of the method deals with one layout; biCompression and
    // biClrUsed stay 0, which means uncompressed and 256 colours.
    if (headerSize == kCoreHeader) {
        if (size < kFileHeader + kCoreHeader) return fail(kBmpBadHeader);
        const unsigned char* c = bytes + kFileHeader;
        h.biWidth = static_cast<LONG>(Le(c + 4, 2));
        h.biHeight = static_cast<LONG>(Le(c + 6, 2));
        h.biPlanes = static_cast<WORD>(Le(c + 8, 2));
        h.biBitCount = static_cast<WORD>(Le(c + 10, 2));
        tableAt = kFileHeader + kCoreHeader;
        entry = 3;
    } else if (headerSize == kInfoHeader) {
        if (size < kFileHeader + kInfoHeader) return fail(kBmpBadHeader);
        std::memcpy(&h, bytes + kFileHeader, sizeof h);
        tableAt = kFileHeader + kInfoHeader;
    } else {
        return fail(kBmpBadHeader);
    }
    h.biSize = kInfoHeader;
    // Dimensions: a bottom-up bitmap of a sane size.
    if (h.biWidth < 1 || h.biHeight < 1 || h.biWidth > kMaxSide || h.biHeight > kMaxSide) return fail(kBmpBadHeader);
    // The depth decides before the pixels are read: a bitmap of another depth
    // or a compressed one holds fewer bytes than an 8-bit one of its size.
    if (h.biBitCount > 8) return fail(kBmpTooManyColours);
    if (h.biBitCount < 8) return fail(kBmpTooFewColours);
    if (h.biCompression != 0) return fail(kBmpCompressed);
    // Zero stands for the full 256. A file with 16 entries keeps 16 in m_colours, from which the
    // palette is sized, while the header in the block says 256 because its table has that many;
    // the entries not filled stay black.
    const uint32_t colours = h.biClrUsed != 0 ? h.biClrUsed : 256;
    if (colours > 256) return fail(kBmpBadHeader);
    h.biClrUsed = 256;

    const size_t stride = static_cast<size_t>((h.biWidth + 3) & ~3);
    const size_t pixels = stride * static_cast<size_t>(h.biHeight);
    std::vector<unsigned char> block;
    // The header alone can ask for 256 MB here, before the file's length is compared with it, so
    // running out of memory is answered with a code.
    try {
        block.assign(kInfoHeader + kTable + pixels, 0);
    } catch (const std::bad_alloc&) {
        return fail(kBmpNoMemory);
    }
    std::memcpy(block.data(), &h, sizeof h);
    // The colour table, entry by entry (core entries are blue, green, red).
    if (tableAt + colours * entry > size) return fail(kBmpBadHeader);
    // Three bytes are copied even from 4-byte entries, which leaves the reserved byte 0.
    for (uint32_t i = 0; i < colours; ++i) std::memcpy(block.data() + kInfoHeader + i * 4, bytes + tableAt + i * entry, 3);
    // The pixels at the file's offset, which lies behind the table, all in the file.
    if (dataOffset < tableAt + colours * entry || dataOffset > size) return fail(kBmpBadHeader);
    // Rows are taken with their padding: a bitmap of 17 by 10 needs 20 * 10 = 200 bytes. Bytes
    // behind the last row are ignored.
    if (size - dataOffset < pixels) return fail(kBmpShortPixels);
    std::memcpy(block.data() + kInfoHeader + kTable, bytes + dataOffset, pixels);
    m_block.swap(block);
    m_dataSize = pixels;
    m_colours = static_cast<int>(colours);
    return 1;
}

int CDIB::Load(const char* path) {
    std::ifstream in(zrm::map_path(path ? path : ""), std::ios::binary);
    if (!in) {
        Clear();
        return kBmpCannotOpen;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Load(bytes.data(), bytes.size());
}

// Finds the nearest palette entry for each table colour, sends the pixels through that map, then
// replaces the table with the palette's own colours. The map must be complete before the table is
// overwritten. If table colour 5 is nearest to palette entry 40, pixels of value 5 become 40, and
// table entry 40 then holds the colour to draw.
int CDIB::MapColorsToPalette(CDIBPal* palette) {
    if (!palette || !palette->Handle() || IsEmpty()) return kBmpNothingToMap;
    unsigned char map[256];
    RGBQUAD* table = Colors();
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<unsigned char>(
            GetNearestPaletteIndex(palette->Handle(), RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue)));
    size_t n = static_cast<size_t>(Stride()) * static_cast<size_t>(Height());
    if (m_dataSize != 0 && m_dataSize < n) n = m_dataSize;
    unsigned char* bits = Bits();
    for (size_t i = 0; i < n; ++i) bits[i] = map[bits[i]];
    PALETTEENTRY entries[256] = {};
    const UINT got = GetPaletteEntries(palette->Handle(), 0, 256, entries);
    // Table entries beyond the end of the palette become black.
    for (UINT i = 0; i < 256; ++i) {
        table[i] = RGBQUAD{};
        if (i < got) table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    return 1;
}

// ---- the palette ----

bool CDIBPal::Create(CDIB* dib) {
    // The old palette goes first, so a failed call leaves this object without one.
    DeleteObject();
    if (!dib || dib->IsEmpty()) return false;
    const int count = dib->NumColors();
    if (count <= 0) return false;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<unsigned char> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    const RGBQUAD* table = dib->Colors();
    for (int i = 0; i < count; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    HPALETTE pal = CreatePalette(lp);
    return pal && Attach(pal);
}

// Makes the logical palette equal to the system palette, entry for entry. On a screen without a
// palette it returns 0 and leaves the palette as Create made it; MakePalette goes on in either
// case.
int CDIBPal::SetSystemIdentity(CWnd* owner) {
    if (!owner || !owner->m_hWnd || !Handle()) return 0;
    HDC dc = ::GetDC(owner->m_hWnd);
    const int numColors = GetDeviceCaps(dc, NUMCOLORS);
    if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) || numColors < 0 || numColors > 256) {
        ::ReleaseDC(owner->m_hWnd, dc);
        return 0;
    }
    // Giving up the static colours and taking them back is the customary way to reset the system
    // palette before a new one is realized.
    SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
    SetSystemPaletteUse(dc, SYSPAL_STATIC);
    HPALETTE old = SelectPalette(dc, Handle(), FALSE);
    RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    // Read after RealizePalette, since only then can the system entries include this palette's
    // colours.
    const int size = GetDeviceCaps(dc, SIZEPALETTE);
    std::vector<PALETTEENTRY> entries(static_cast<size_t>(std::max(size, 0)));
    if (size > 0) GetSystemPaletteEntries(dc, 0, static_cast<UINT>(size), entries.data());
    // The static colours lie half at each end. With 20 of them among 256 entries, 10 to 245 get
    // PC_NOCOLLAPSE, which keeps them from being merged with equal colours, and 0 to 9 and 246 to
    // 255 get 0.
    for (int i = 0; i < size; ++i)
        entries[static_cast<size_t>(i)].peFlags = (i >= numColors / 2 && i < size - numColors / 2) ? PC_NOCOLLAPSE : 0;
    // Resized first, because a palette made from a 16-colour table has no room for 256 entries.
    if (size > 0) {
        ResizePalette(Handle(), static_cast<UINT>(size));
        SetPaletteEntries(Handle(), 0, static_cast<UINT>(size), entries.data());
    }
    ::ReleaseDC(owner->m_hWnd, dc);
    return 1;
}

// ---- the background ----

CDibHandler::CDibHandler() {
    HDC screen = ::GetDC(nullptr);
    m_nScreenColors = GetDeviceCaps(screen, NUMCOLORS);
    ::ReleaseDC(nullptr, screen);
}

// The pointers are reset because this also runs during the object's life, from LoadAsBitmap, and
// not just at its end.
void CDibHandler::Clear() {
    delete m_pPalette;
    m_pPalette = nullptr;
    m_paletteHeader.clear();
    delete m_pBitmap;
    m_pBitmap = nullptr;
    delete m_pDib;
    m_pDib = nullptr;
}

int CDibHandler::Width() const {
    // A forced load leaves a plain bitmap and no CDIB on a palette screen too, so the screen test
    // alone would not do; the code then falls through to the bitmap.
    if (m_nScreenColors >= 0 && m_pDib) return m_pDib->Width();
    BITMAP bm{};
    if (m_pBitmap && m_pBitmap->GetBitmap(&bm)) return bm.bmWidth;
    return 0;
}

int CDibHandler::Height() const {
    if (m_nScreenColors >= 0 && m_pDib) return m_pDib->Height();
    BITMAP bm{};
    if (m_pBitmap && m_pBitmap->GetBitmap(&bm)) return bm.bmHeight;
    return 0;
}

int CDibHandler::LoadPicture(CWnd* owner, const char* path, bool force) {
    std::string file = path ? path : "";
    if (file.empty()) {
        CLoadPictFileDlg dlg(true, "*.bmp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                             "Bitmap files (*.BMP)|*.BMP|All files (*.*)|*.*||", owner);
        if (dlg.DoModal() != IDOK) return kBmpCancelled;
        file = dlg.GetPathName();
    }
    // `force` chooses the plain bitmap even on a palette screen.
    if (m_nScreenColors >= 0 && !force) return LoadWithPalette(owner, file.c_str());
    return LoadAsBitmap(file.c_str());
}

// The palette is created from the bitmap's table and then refitted by SetSystemIdentity, which may
// move colours to other indices. Callers therefore map the pixels after this call, not before.
int CDibHandler::MakePalette(CWnd* owner, CDIB* dib) {
    m_paletteHeader.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(uint16_t), 0);
    std::memcpy(m_paletteHeader.data(), dib->Header(), sizeof(BITMAPINFOHEADER));
    auto* indices = reinterpret_cast<uint16_t*>(m_paletteHeader.data() + sizeof(BITMAPINFOHEADER));
    for (uint16_t i = 0; i < 256; ++i) indices[i] = i;
    delete m_pPalette;
    m_pPalette = new CDIBPal;
    if (!m_pPalette->Create(dib)) {
        delete m_pPalette;
        m_pPalette = nullptr;
        return kBmpNoPalette;
    }
    m_pPalette->SetSystemIdentity(owner);
    return 1;
}

// Each step runs only if the one before gave 1, and their order is fixed: MakePalette reads the
// file's colour table, which MapColorsToPalette overwrites.
int CDibHandler::LoadWithPalette(CWnd* owner, const char* path) {
    auto* dib = new CDIB;
    int r = dib->Load(path);
    if (r == 1) r = MakePalette(owner, dib);
    if (r == 1) r = dib->MapColorsToPalette(m_pPalette);
    if (r != 1) {
        delete dib;
        return r;
    }
    delete m_pDib;
    delete m_pBitmap;
    m_pBitmap = nullptr;
    m_pDib = dib;
    return 1;
}

int CDibHandler::LoadAsBitmap(const char* path) {
    HANDLE h = LoadImage(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    if (!h) return 0;
    auto* bitmap = new CBitmap;
    // From here the CBitmap owns the handle, and deleting it frees the bitmap as well.
    bitmap->Attach(h);
    BITMAP bm{};
    if (!bitmap->GetBitmap(&bm) || bm.bmWidth < 1 || bm.bmHeight < 1) {
        delete bitmap;
        return 0;
    }
    // The old background is freed only once the new bitmap has proved usable, so a bad file leaves
    // the picture as it was.
    Clear();
    m_pBitmap = bitmap;
    return 1;
}

int CDibHandler::CreateBlank(CWnd* owner, const CSize* size) {
    // A plain bitmap held on a palette screen is replaced by another plain one. Without a size the
    // screen's is taken, and 20 rows come off in both cases: 1024 by 768 gives 1024 by 748.
    if (m_nScreenColors < 0 || m_pBitmap) {
        CSize s = size ? *size : CSize(0, 0);
        if (!size) {
            HDC screen = ::GetDC(nullptr);
            s = CSize(GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES));
            ::ReleaseDC(nullptr, screen);
        }
        s.cx = std::max<LONG>(s.cx, 0);
        s.cy = std::max<LONG>(s.cy - 20, 0);
        delete m_pDib;
        m_pDib = nullptr;
        delete m_pBitmap;
        m_pBitmap = nullptr;
        // Made for the desktop's DC, since a bitmap made for a fresh memory DC would be
        // monochrome.
        HDC desktop = ::GetDC(::GetDesktopWindow());
        HBITMAP bm = CreateCompatibleBitmap(desktop, std::max<LONG>(s.cx, 1), std::max<LONG>(s.cy, 1));
        ::ReleaseDC(::GetDesktopWindow(), desktop);
        if (!bm) return 0;
        m_pBitmap = new CBitmap;
        m_pBitmap->Attach(bm);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, bm);
        HBRUSH grey = CreateSolidBrush(kGrey);
        RECT all{0, 0, s.cx, s.cy};
        FillRect(mem, &all, grey);
        DeleteObject(grey);
        // The bitmap must leave this DC before Draw can select it into another.
        SelectObject(mem, old);
        DeleteDC(mem);
        return 1;
    }
    if (!size) return 0;
    auto* dib = new CDIB;
    if (!dib->Create(size->cx, size->cy)) {
        delete dib;
        return 0;
    }
    // All pixels are 0 and all entries the same grey, so after mapping each pixel holds the index
    // of the palette's nearest colour to it.
    for (int i = 0; i < 256; ++i) dib->Colors()[i] = RGBQUAD{127, 127, 127, 0};
    if (MakePalette(owner, dib) != 1 || dib->MapColorsToPalette(m_pPalette) != 1) {
        delete dib;
        return 0;
    }
    delete m_pDib;
    m_pDib = dib;
    return 1;
}

void CDibHandler::Draw(CDC* dc, const CRect& rect) {
    if (!dc) return;
    // A plain bitmap is drawn in its own size from the top left corner of the rectangle, whose
    // width and height count only for the CDIB.
    if (m_nScreenColors < 0 || m_pBitmap || !m_pDib) {
        if (!m_pBitmap) return;
        HDC mem = CreateCompatibleDC(dc->m_hDC);
        HGDIOBJ old = SelectObject(mem, m_pBitmap->m_hObject);
        BitBlt(dc->m_hDC, rect.left, rect.top, Width(), Height(), mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    HPALETTE old = m_pPalette ? SelectPalette(dc->m_hDC, m_pPalette->Handle(), FALSE) : nullptr;
    if (m_pPalette) RealizePalette(dc->m_hDC);
    // The colour table holds the palette's colours after mapping: the pixels
    // are drawn through it, which gives the colours the palette indices name.
    StretchDIBits(dc->m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, rect.Width(), rect.Height(),
                  m_pDib->Bits(), m_pDib->Info(), DIB_RGB_COLORS, SRCCOPY);
    if (m_pPalette) SelectPalette(dc->m_hDC, old, FALSE);
}

// ---- the file dialog ----

CLoadPictFileDlg::CLoadPictFileDlg(bool open, const char* defExt, const char* fileName, DWORD flags,
                                   const char* filter, CWnd* parent)
    : m_bOpen(open),
      m_bMustExist((flags & OFN_FILEMUSTEXIST) != 0),
      m_defExt(defExt ? defExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""),
      m_flags(flags),
      m_pParent(parent) {
    // Without an entry the folder stays empty, and DoModal then names no initial folder.
    char dir[261] = {};
    GetPrivateProfileString("Install", "ZRPictureDir", "", dir, sizeof dir, TeskIniFile());
    m_pictureDir = dir;
}

std::string CLoadPictFileDlg::GetFileName() const {
    const size_t cut = m_path.find_last_of("\\/");
    return cut == std::string::npos ? m_path : m_path.substr(cut + 1);
}

namespace {
std::string Lower(std::string s) {
    // The cast keeps characters above 127 from reaching tolower as negative values, for which it
    // is undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}
std::string Folder(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? "" : path.substr(0, cut);
}
// A folder as the picture folder is written: mapped, without a trailing separator.
std::string SameForm(std::string dir) {
    dir = zrm::map_path(dir);
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return Lower(dir);
}
}  // namespace

// The first check that fails shows its text and ends the method: folder (open dialogs only),
// characters, existence where required, then length. Lower case and the added ending apply to a
// local copy; m_path does not change.
int CLoadPictFileDlg::CheckName(const std::string& path) {
    auto refuse = [](int id, const std::string& text) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(nullptr, text.c_str(), VuvudText(5009).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return id;
    };
    char buf[600];
    if (m_bOpen && SameForm(Folder(path)) != SameForm(m_pictureDir)) {
        std::snprintf(buf, sizeof buf, "%s\n\n'%s'", VuvudText(65).c_str(), m_pictureDir.c_str());
        return refuse(65, buf);
    }
    const size_t cut = path.find_last_of("\\/");
    std::string name = Trim(cut == std::string::npos ? path : path.substr(cut + 1));
    const char kBad[] = "\\/:*?\"<>|";
    if (name.find_first_of(kBad) != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%s\n%s", VuvudText(87).c_str(), kBad);
        return refuse(87, buf);
    }
    name = Lower(name);
    std::string ext = Lower(m_defExt);
    // Both "*.bmp" and "bmp" lead to the ending ".bmp". The name "plant" then becomes "plant.bmp",
    // and "plant.txt" becomes "plant.txt.bmp".
    if (const size_t dot = ext.find_last_of('.'); dot != std::string::npos) ext = ext.substr(dot + 1);
    const std::string ending = "." + ext;
    if (name.size() < ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        name += ending;
    if (m_bMustExist) {
        const std::string file = Folder(path).empty() ? name : Folder(path) + "/" + name;
        std::ifstream probe(zrm::map_path(file));
        if (!probe) {
            std::snprintf(buf, sizeof buf, "%s\n %s", name.c_str(), VuvudText(94).c_str());
            return refuse(94, buf);
        }
    }
    // Counted with the ending: 26 letters and ".bmp" make 30 and pass, 27 letters make 31 and are
    // refused.
    if (name.size() > 30) {
        std::snprintf(buf, sizeof buf, "%s %d", VuvudText(64).c_str(), 30);
        return refuse(64, buf);
    }
    return 0;
}

namespace {
// Template 144: the Clear button and its label, below the file dialog's own controls.
const zrm::DialogTemplate& ClearTemplate() {
    // Static because DoModal hands out its address, which must stay valid while the dialog is
    // open.
    static const zrm::DialogTemplate t(144, "", DS_CONTROL | WS_CHILD | DS_3DLOOK, 0, 0, 0, 260, 24,
                                       {
                                           {-1, "STATIC", "Clear Background Picture:", 0, 0, 7, 7, 100, 8},
                                           {61, "BUTTON", "&Clear", BS_PUSHBUTTON | WS_TABSTOP, 0, 146, 4, 50, 14},
                                       });
    return t;
}
}  // namespace

// `part` is a child window inside the file dialog, so its parent is the one to end. DoModal
// returns IDCANCEL for Clear as for Cancel, and m_bClear tells them apart.
void CLoadPictFileDlg::ClearBackground(HWND part) {
    m_bClear = true;
    EndDialog(GetParent(part), IDCANCEL);
}

// A static callback has no object of its own: DoModal passes `this` in lCustData, and
// WM_INITDIALOG stores it in the window for the messages that follow.
UINT_PTR CALLBACK CLoadPictFileDlg::Hook(HWND part, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<LPOPENFILENAME>(lp);
        SetWindowLongPtr(part, DWLP_USER, ofn->lCustData);
        auto* self = reinterpret_cast<CLoadPictFileDlg*>(ofn->lCustData);
        if (self->m_bOpen) {
            ZRShowDlgTxtTaskName("VUVUD", 144, part);
            // The folder cannot be changed: its list and label are hidden.
            CommDlg_OpenSave_HideControl(GetParent(part), 1137);
            CommDlg_OpenSave_HideControl(GetParent(part), 1091);
        }
        return TRUE;
    }
    auto* self = reinterpret_cast<CLoadPictFileDlg*>(GetWindowLongPtr(part, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no object yet and are left to the default
    // handling.
    if (!self) return FALSE;
    if (msg == WM_COMMAND && LOWORD(wp) == 61 && HIWORD(wp) == BN_CLICKED) {
        self->ClearBackground(part);
        return TRUE;
    }
    if (msg == WM_NOTIFY && reinterpret_cast<LPOFNOTIFY>(lp)->hdr.code == CDN_FILEOK) {
        // A refused name keeps the dialog open with the name typed.
        const bool refused = self->CheckName(reinterpret_cast<LPOFNOTIFY>(lp)->pszFile) != 0;
        // The answer travels in DWLP_MSGRESULT, where nonzero rejects the name; TRUE only says
        // that the message was handled.
        SetWindowLongPtr(part, DWLP_MSGRESULT, refused ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

int CLoadPictFileDlg::DoModal() {
    std::string filter = m_filter;
    // The system wants pairs of texts, each ended by a zero, and an empty text at the end. The
    // closing "||" of the filter supplies that end.
    std::replace(filter.begin(), filter.end(), '|', '\0');
    char file[MAX_PATH] = {};
    std::strncpy(file, m_fileName.c_str(), sizeof file - 1);
    m_bClear = false;
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_pParent ? m_pParent->m_hWnd : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = m_pictureDir.empty() ? nullptr : m_pictureDir.c_str();
    ofn.Flags = m_flags | OFN_EXPLORER | OFN_ENABLEHOOK;
    if (m_bOpen) {
        ofn.Flags |= OFN_ENABLETEMPLATEHANDLE;
        // With OFN_ENABLETEMPLATEHANDLE this field carries the template and not a module.
        ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<zrm::DialogTemplate*>(&ClearTemplate()));
    }
    ofn.lpfnHook = Hook;
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    std::string ext = m_defExt;
    if (const size_t dot = ext.find_last_of('.'); dot != std::string::npos) ext = ext.substr(dot + 1);
    ofn.lpstrDefExt = ext.c_str();
    const BOOL ok = m_bOpen ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    if (!ok) return IDCANCEL;
    // Set only on success, so after a cancel the path of an earlier run remains.
    m_path = file;
    return IDOK;
}
