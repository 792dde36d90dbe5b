// The controller object library: keeps, draws, hit-tests and drags the
// objects placed on one plant picture. Each object is a unit's controller
// type and application at a place, shown by its views (symbols, value
// fields) from ZRCOBJ rows; the program feeds it values and flags.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "MIMICOBJ.h"
#include "ZRCOBJ.h"

typedef ZRCOBJ ZRCOBJECT;

#pragma pack(push, 1)
// One parameter of a unit.
struct ZRCPARID {
    char szSysAdr[8];
    uint16_t wBlockType;
    uint16_t wBlockNo;
    uint16_t wParNo;
    uint8_t byParType;
    uint8_t byDomainAdr;  // 0 on the field bus
    uint8_t bySubNetAdr;
    uint8_t byUnused[3];
};
#pragma pack(pop)
static_assert(sizeof(ZRCPARID) == 20);

union ZRCVAL {
    float fValue;
    int32_t lValue;
    int16_t iValue;
};

// Parameter flags.
enum : int { ZRCPAR_STALE = 4, ZRCPAR_UNREADABLE = 512 };
// Object flags (SetParmCoordFlags).
enum : int { ZRCOBJ_NOVIEWS = 0x800 };
// GetNextParmCoord: selected objects only.
enum : int { ZRCNEXT_SELECTED = 32 };

class CZrcParIdList {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    const ZRCPARID& GetAt(int i) const { return m_items[static_cast<size_t>(i)]; }
    void Add(const ZRCPARID& id) { m_items.push_back(id); }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<ZRCPARID> m_items;
};

// The text of a value with `decimals` decimals.
CString ftoa(double value, int decimals);
// A view point as a picture point, by the ratio SetLogicRatio set last.
void LogToReal(CPoint& point);

class CZrcObject {
public:
    explicit CZrcObject(CWnd* owner);
    ~CZrcObject();

    void SetSymbolPath(const char* folder);
    void SetBoolText(const char* onText, const char* offText);
    void ActivateToolTip(int on);
    void RelayEvent(const MSG* msg);
    // The tooltip text under the mouse (empty: none).
    CString GetToolTipText() const { return m_tip; }

    // 0, -3 already there, -4 memory, -5 another type at the same address.
    int CreateZrcObj(const APPLKEY* key);
    int Create(const APPLKEY* key) { return CreateZrcObj(key); }
    // A view of the object; < 0 when the object is missing or the view is not one this library draws.
    int AddNewView(const ZRCOBJECT* view, const APPLKEY* key, int redraw, int loadSymbols);
    int DeleteParmCoord(const APPLKEY* key, CDC* dc);
    void DeleteAllViews(int redraw);
    int IsEmpty() const;

    // A zeroed key rewinds; a selector ("255:255" all, or an address) gives
    // the next object into the key, 0 after the last (and rewinds).
    int GetNextParmCoord(APPLKEY* key, int flags);
    int GetParmCoordCount(const char* selector) const;
    int GetSelParmCoordCount(const char* selector) const;
    int SetVuvudRef(const APPLKEY* key, int pictureId, const char* name);
    // The texts out are cut to the caller's `size` bytes; an array is taken with its size.
    int GetVuvudRef(const APPLKEY* key, int* pictureId, char* name, size_t size) const;
    template <size_t N>
    int GetVuvudRef(const APPLKEY* key, int* pictureId, char (&name)[N]) const {
        return GetVuvudRef(key, pictureId, name, N);
    }
    int SetParmCoordTitle(const APPLKEY* key, const char* title);
    int GetParmCoordTitle(const APPLKEY* key, char* title, size_t size) const;
    template <size_t N>
    int GetParmCoordTitle(const APPLKEY* key, char (&title)[N]) const {
        return GetParmCoordTitle(key, title, N);
    }
    int SetParmCoordFlags(const APPLKEY* key, int flags);

    void DrawZrc(CDC* dc, const CRect* clip);
    void RedrawObj(CWnd* view);
    // The rectangle of all objects (empty when there are none).
    void GetMinVuvudSize(CRect* rect) const;
    void SetLogicRatio(float x, float y);
    void NewScrollPos(CPoint pos) { m_scroll = pos; }
    // Non-zero on a hit, which becomes the one selected object (flags MK_CONTROL adds it).
    int GetMouseHit(UINT mouseFlags, CPoint point, APPLKEY* key);
    // Drags the selected objects until the button is released; non-zero when they moved.
    int Moving(CWnd* view, UINT mouseFlags, CPoint point, CDC* memDC, CSize pictureSize);
    void SetMoveParmView(int on) { m_moveAllowed = on != 0; }

    void UpdateZRCParameter(const ZRCPARID* id, float value, CRect* repaint);
    void SetParmFlags(const ZRCPARID* id, int flags);
    void GetInvalidRect(CRect* repaint);
    int GetParameterData(const ZRCPARID* id, ZRCVAL* value) const;
    int GetParmFlags(const ZRCPARID* id) const;
    // Each second: advances symbol sequences; the rectangle to repaint.
    void TestViewSequences(CWnd* view, int unused, CRect* repaint);
    // The parameters of the placed objects the selector (or key) names.
    int GetZRCParamList(CZrcParIdList* list, int flags, const char* selector);
    int GetZRCParamList(CZrcParIdList* list, int flags, const APPLKEY* key);
    // Image `index` of the symbol's .ico file; null when it does not load.
    HICON GetImage(const char* symbol, int index);
    // > 0: symbols failed to load, named in the text; a list longer than
    // `size` bytes is cut and ends in "...".
    int GetLastError(int clear, char* text, size_t size);
    template <size_t N>
    int GetLastError(int clear, char (&text)[N]) {
        return GetLastError(clear, text, N);
    }

    struct View {
        ZRCOBJ row{};
        float value = 0;
        bool hasValue = false;
        int flags = 0;
        int step = 0, ticks = 0;  // symbol sequence
        CRect rect;               // picture coordinates, as last laid out
    };
    struct Object {
        APPLKEY key{};
        std::vector<View> views;
        std::string title, refName;
        int refId = 0;
        int flags = 0;
        bool selected = false;
        CRect Bounds() const;
    };

private:
    Object* Find(const APPLKEY* key);
    const Object* Find(const APPLKEY* key) const;
    bool Matches(const Object& o, const char* selector) const;
    bool MatchesPar(const Object& o, const View& v, const ZRCPARID& id) const;
    void Layout(HDC dc, Object& o);
    void DrawObject(HDC dc, Object& o, bool laidOut = false);
    HFONT Font(const char* face, int height);
    static std::string ParKey(const char* adr, uint8_t domain, uint8_t subnet, unsigned type, unsigned no, unsigned par);
    void IndexParameters();
    CString ValueText(const View& v) const;
    int SymbolIndex(const View& v) const;
    HICON Symbol(const char* name, int index);
    CPoint ToPicture(CPoint p) const;

    CWnd* m_owner;
    std::vector<std::unique_ptr<Object>> m_objects;
    size_t m_cursor = 0;
    std::string m_symbolPath;
    std::string m_on = "ON", m_off = "OFF";
    bool m_tooltips = false;
    CString m_tip;
    bool m_moveAllowed = false;
    CPoint m_scroll{0, 0};
    CRect m_invalid;
    std::map<std::string, std::vector<HICON>> m_icons;
    std::string m_failedSymbols;
    int m_failedCount = 0;
    std::map<std::pair<std::string, int>, HFONT> m_fonts;  // value fonts by face and height
    std::unordered_multimap<std::string, std::pair<Object*, size_t>> m_parIndex;
    bool m_parIndexDirty = true;
};
