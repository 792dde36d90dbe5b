// The class library's foundation: strings, run-time class information and
// the geometry helpers, over the platform layer. Narrow text is
// Windows-1252 bytes, as everywhere in the suite.
#pragma once

#include <cstdarg>
#include <string>
#include <utility>

#include <windows.h>

#ifndef _T
// Text is narrow throughout, so _T leaves a literal as it stands: _T("abc") is plain "abc". The
// guard lets a definition from an earlier header stand.
#define _T(x) x
#endif
#ifndef TEXT
#define TEXT(x) x
#endif

// ---- CString ----
//
// A growable narrow string. Format and AppendFormat follow the Windows
// run-time's printf meaning: "%ld" and "%lu" are 32-bit, "%I64d" 64-bit,
// "%03s" pads with zeros, "%S" is a UTF-16 (char16_t) string.
class CString {
public:
    CString() = default;
    // Not explicit, so a literal can be passed wherever a const CString& is wanted. Null becomes
    // the empty string, because a std::string may not be built from a null pointer.
    CString(const char* s) : s_(s ? s : "") {}
    // Copies exactly `length` bytes, NULs included, so `s` must have that many readable bytes. A
    // negative length counts as 0, and a null `s` gives the empty string whatever the length.
    CString(const char* s, int length) : s_(s ? std::string(s, static_cast<size_t>(length < 0 ? 0 : length)) : "") {}
    // CString('-', 3) is "---"; a negative repeat gives the empty string. Being explicit, it does
    // not let a lone char turn into a string silently.
    explicit CString(char ch, int repeat = 1) : s_(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CString(const std::string& s) : s_(s) {}
    CString(std::string&& s) : s_(std::move(s)) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // The index is not checked and must lie in 0..GetLength(). At GetLength() itself a '\0' comes
    // back, as std::string promises, so a scan may stop on it; SetAt must stay below that.
    char GetAt(int i) const { return s_[static_cast<size_t>(i)]; }
    void SetAt(int i, char c) { s_[static_cast<size_t>(i)] = c; }
    char operator[](int i) const { return GetAt(i); }
    // The pointer belongs to s_ and goes stale when the string is changed or destroyed. An
    // argument passed through `...` is not converted, so a "%s" in Format needs GetString().
    operator const char*() const { return s_.c_str(); }
    const char* GetString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    CString& operator=(const char* s) { s_ = s ? s : ""; return *this; }
    CString& operator=(char c) { s_.assign(1, c); return *this; }
    CString& operator=(const std::string& s) { s_ = s; return *this; }
    CString& operator+=(const CString& o) { s_ += o.s_; return *this; }
    // A null pointer adds nothing; Append ends up here and shares the rule.
    CString& operator+=(const char* s) { if (s) s_ += s; return *this; }
    CString& operator+=(char c) { s_ += c; return *this; }
    void Append(const char* s) { *this += s; }
    void AppendChar(char c) { s_ += c; }

    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char c);
    int Insert(int index, char c);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& Trim(char c);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char c);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char c);
    CString& TrimRight(const char* set);

    int Find(char c, int start = 0) const;
    int Find(const char* s, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;
    // The next token from `start` on (delimiters skipped first); `start`
    // becomes -1 and the result empty when none is left.
    CString Tokenize(const char* delimiters, int& start) const;

    void Format(const char* fmt, ...);
    void AppendFormat(const char* fmt, ...);
    void FormatV(const char* fmt, va_list args);
    // The string of the current resource module's table (AfxGetResourceHandle).
    BOOL LoadString(UINT id);

    // A buffer of at least `min_length` characters (and the terminator)
    // holding the text; ReleaseBuffer ends the text at `new_length`, or at
    // its first NUL for -1.
    char* GetBuffer(int min_length = 0);
    char* GetBufferSetLength(int length);
    // Needed after writing through the GetBuffer pointer: such writes do not change the size kept
    // in s_, which GetLength goes by. Pass the length when the text itself may hold a NUL.
    void ReleaseBuffer(int new_length = -1);

private:
    std::string s_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
// Without this overload `s + 'x'` would turn the string into its const char* and add the character
// code to the pointer, since the constructor from char is explicit.
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);
// The comparison operators reduce to the sign of Compare, so it alone defines the order. The const
// char* forms match a literal exactly; without them the compiler would be torn between building a
// CString and comparing two pointers.
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
inline bool operator!=(const char* a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

namespace zrm::afx {
// printf with the Windows run-time's meaning of the formats (see CString).
std::string format_v(const char* fmt, va_list args);
std::string format(const char* fmt, ...);
}  // namespace zrm::afx

// A place in a list the library keeps (views of a document, documents of a
// template, selected items): null past the end.
typedef struct zrm_position_* POSITION;

// ---- run-time class information ----
class CObject;

// Describes one class at run time. The records form a chain through m_pBaseClass up to CObject's,
// and RUNTIME_CLASS names a class by the address of its record.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    // The class's static CreateObject under IMPLEMENT_DYNCREATE, null under IMPLEMENT_DYNAMIC.
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class (null when the class has no dynamic creation).
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// The virtual destructor lets an object made by CRuntimeClass::CreateObject be deleted through the
// CObject* it comes back as. The protected constructor allows CObject as a base and not as an
// object by itself.
class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};

// RUNTIME_CLASS(CView) becomes (&CView::classCView). The pasting takes the bare class name, so a
// name qualified with a namespace does not work.
#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Leaves the access at public for the members that follow. The matching IMPLEMENT_ macro belongs
// in exactly one source file, or the record is missing or doubled at link time.
#define DECLARE_DYNAMIC(cls)                                          \
public:                                                               \
    static const CRuntimeClass class##cls;                            \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

// The record consists of constants and addresses, so it is ready before any constructor runs, and
// the order in which source files are initialised does not matter to the chain.
#define ZRM_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                                              \
    const CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, create, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) ZRM_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)
// Needs a constructor callable without arguments; it may be protected, since the `new` stands in a
// member function.
#define IMPLEMENT_DYNCREATE(cls, base)                    \
    CObject* cls::CreateObject() { return new cls; }      \
    ZRM_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, cls::CreateObject)

// The exception a failed data exchange ends with (CDataExchange::Fail).
class CUserException {};

// ---- geometry ----
class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    // Each half is sign-extended from 16 bits: 0xFFFE0003 gives cx 3 and cy -2. Without the cast
    // to SHORT the -2 would come out as 65534.
    explicit CSize(DWORD packed) : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}
    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const { return !(*this == o); }
    CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    explicit CPoint(LPARAM packed)
        : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}
    void Offset(int dx, int dy) { x += dx; y += dy; }
    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const { return !(*this == o); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    // Two points differ by a size, while a point and a size give a point, so the types keep
    // positions and distances apart.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint& operator+=(SIZE s) { x += s.cx; y += s.cy; return *this; }
    CPoint& operator-=(SIZE s) { x -= s.cx; y -= s.cy; return *this; }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // Right and bottom lie one past the area: point (10, 20) with size (30, 40) gives (10, 20, 40,
    // 60).
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT tl, POINT br) : RECT{tl.x, tl.y, br.x, br.y} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // A view into this rectangle, not a copy: r.TopLeft().x = 5 moves the left edge. It rests on
    // CPoint adding no data to POINT and on RECT keeping left and top side by side. The const form
    // returns a copy.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator const RECT*() const { return this; }
    // An inverted rectangle counts as empty too. (5, 5, 5, 9) is empty but not null, as IsRectNull
    // wants all four edges at 0.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return !left && !top && !right && !bottom; }
    // Left and top belong to the rectangle, right and bottom do not, so neighbours sharing an edge
    // never both claim a point.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Moves each edge outwards, so the width grows by twice dx: (10, 10, 20, 20) inflated by (2,
    // 3) is (8, 7, 22, 23). DeflateRect passes the negated amounts, and deflating by more than
    // half the size leaves the edges crossed.
    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // The overlap of two rectangles; false (and an empty rectangle) when there is none.
    BOOL IntersectRect(const RECT* a, const RECT* b);
    BOOL UnionRect(const RECT* a, const RECT* b);
    bool operator==(const RECT& o) const { return left == o.left && top == o.top && right == o.right && bottom == o.bottom; }
    bool operator!=(const RECT& o) const { return !(*this == o); }
};
