// The common controls: list view ("SysListView32") with its header
// ("SysHeader32"), tree view ("SysTreeView32"), date-time picker
// ("SysDateTimePick32") and image lists, with the Windows numbers of their
// messages, styles, notifications and structures.
//
// Like the standard controls (dialog.h) they keep their whole state in
// memory and answer the messages and send the notifications (WM_NOTIFY to the
// parent, an NMHDR at the head of every record) a screen's controls do; they
// are registered with the standard classes (InitCommonControls,
// InitCommonControlsEx or the first dialog call). Texts are narrow
// (Windows-1252); the wide message forms are named but not served.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "zrplatform/base.h"
#include "zrplatform/window.h"
#include "zrplatform/dialog.h"
#include "zrplatform/gdi.h"

// ---- class names ----
#define WC_LISTVIEWA "SysListView32"
// The plain names stand for the narrow strings. A dialog template or a window creation call finds
// the control by this exact text, so a changed letter would leave the control without its class.
#define WC_LISTVIEW WC_LISTVIEWA
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWA
#define WC_HEADERA "SysHeader32"
#define WC_HEADER WC_HEADERA
#define DATETIMEPICK_CLASSA "SysDateTimePick32"
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSA
#define MONTHCAL_CLASSA "SysMonthCal32"
#define MONTHCAL_CLASS MONTHCAL_CLASSA
#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA

// ---- up-down control (a spin button beside its buddy window) ----
// A click on its upper half adds one, on its lower half takes one (within the
// range); the parent gets WM_VSCROLL (SB_THUMBPOSITION, the new position), and
// with UDS_SETBUDDYINT the buddy shows the position as decimal text.
// UDS_AUTOBUDDY takes the window before it (in creation order) as the buddy.
#define UDS_WRAP 0x0001
// The UDS_ values are single bits of the window style and can be combined, for example
// UDS_SETBUDDYINT | UDS_AUTOBUDDY = 0x0012.
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
// Both limits share one 32-bit value, 16 bits each: upper 100 and lower 1 pack to 0x00010064.
// Limits outside 16 bits need UDM_SETRANGE32, which carries them unpacked and in the opposite
// order, the lower one first.
#define UDM_SETRANGE (WM_USER + 101)  // lParam MAKELONG(upper, lower)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)    // MAKELONG(pos, 0), HIWORD nonzero when the buddy's text is no number
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111) // wParam lower, lParam upper
#define UDM_GETRANGE32 (WM_USER + 112)
// Carries the position as a full 32-bit number, where UDM_SETPOS has only the low word of lParam
// for it.
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

// ---- InitCommonControlsEx classes (dialog.h has the progress, Win95 and standard ones) ----
#define ICC_LISTVIEW_CLASSES 0x00000001
// The ICC_ values are bits, so one InitCommonControlsEx call can ask for several classes. The gap
// at 0x20 belongs to the progress class.
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800

// ---- message ranges ----
#define LVM_FIRST 0x1000
// The first number of a control's message block. The tree view's messages are offsets from 0x1100
// and the header's from 0x1200, so those two do not meet each other or the list view's.
#define TV_FIRST 0x1100
#define HDM_FIRST 0x1200
// The same base as LVM_FIRST, and MCM_FIRST shares it too. Number 0x1001 is therefore
// LVM_SETBKCOLOR, DTM_GETSYSTEMTIME or MCM_GETCURSEL depending on the class of the window that
// receives it, so a message must go to a window of the right class.
#define DTM_FIRST 0x1000
#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#define CCM_SETUNICODEFORMAT (CCM_FIRST + 5)
#define CCM_GETUNICODEFORMAT (CCM_FIRST + 6)

// ---- notification codes (NMHDR.code; negative numbers held in a UINT) ----
#define NM_FIRST (0U - 0U)
// The subtraction is unsigned and wraps: NM_CLICK is 0xFFFFFFFE, which is -2 held in a UINT.
// Compare codes as UINT, because widening one to a signed 64-bit number gives 4294967294 and no
// longer equals -2.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_NCHITTEST (NM_FIRST - 14)
#define NM_KEYDOWN (NM_FIRST - 15)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)
#define NM_SETCURSOR (NM_FIRST - 17)
#define NM_CHAR (NM_FIRST - 18)

// Codes count downwards, so FIRST is the larger number of the pair: LVN_FIRST is 0xFFFFFF9C and
// LVN_LAST is 0xFFFFFF39. A range test therefore reads code <= LVN_FIRST && code >= LVN_LAST.
#define LVN_FIRST (0U - 100U)
#define LVN_LAST (0U - 199U)
#define HDN_FIRST (0U - 300U)
#define HDN_LAST (0U - 399U)
#define TVN_FIRST (0U - 400U)
#define TVN_LAST (0U - 499U)
// The picker has two separate blocks, -740 to -745 and -753 to -799. The wide text codes below
// count from this one, while the narrow ones and the codes without text count from DTN_FIRST2.
#define DTN_FIRST (0U - 740U)
#define DTN_LAST (0U - 745U)
#define DTN_FIRST2 (0U - 753U)
#define DTN_LAST2 (0U - 799U)

// The head shared by the notification records. A WM_NOTIFY handler first reads lParam as an NMHDR,
// picks the case by code (and the sender by hwndFrom or idFrom), and only then casts the same
// pointer to the larger record. That works only while this struct stays the first member of each
// of those records.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

// ---- custom draw ----
#define CDDS_PREPAINT 0x00000001
// The low values are a number for the moment of drawing and not separate bits: CDDS_PREERASE (3)
// contains the bits of both PREPAINT and POSTPAINT. Compare a stage with ==, not with &.
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
// Added to a stage when it concerns one item and not the whole control: CDDS_ITEMPREPAINT is
// 0x00010001. With CDDS_SUBITEM added as well, the stage for one list view cell is 0x00030001.
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_ITEMPREERASE (CDDS_ITEM | CDDS_PREERASE)
#define CDDS_ITEMPOSTERASE (CDDS_ITEM | CDDS_POSTERASE)
#define CDDS_SUBITEM 0x00020000
// The CDRF_ values are what the parent answers to a custom draw notification. Item stages are sent
// only when the answer to CDDS_PREPAINT asked for them with CDRF_NOTIFYITEMDRAW.
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// Deliberately the same bit as CDRF_NOTIFYITEMDRAW, as in the Windows header: answered at
// CDDS_PREPAINT it asks for items, answered at CDDS_ITEMPREPAINT it asks for the sub-items of that
// item.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
#define CDIS_MARKED 0x0080
#define CDIS_INDETERMINATE 0x0100

typedef struct tagNMCUSTOMDRAWINFO {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    // Pointer-sized because its content depends on the sender: an item index from a list view, an
    // HTREEITEM from a tree view.
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    // The application's own value of the item, so a handler can reach its data without asking the
    // control for the item again.
    LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

// Owner-drawing types of the common controls (dialog.h has the standard ones).
#define ODT_HEADER 100
// Owner-drawing type numbers are compared whole. They sit at 100 and above, clear of the small
// numbers of the standard controls.
#define ODT_TAB 101
#define ODT_LISTVIEW 102

// ---- colours ----
#define CLR_NONE 0xFFFFFFFFu
// RGB() leaves the top byte zero, so 0xFF000000 and 0xFFFFFFFF cannot collide with a real colour.
// Code that takes a COLORREF must test for these two before it splits the value into red, green
// and blue.
#define CLR_DEFAULT 0xFF000000u
#define CLR_HILIGHT CLR_DEFAULT

// =====================================================================
// Image lists
// =====================================================================
typedef struct _IMAGELIST* HIMAGELIST;

// ILC_MASK is a flag to be combined with one of the ILC_COLOR values. Those values are numbers:
// ILC_COLOR24 is 0x18 = 24 and ILC_COLOR32 is 0x20 = 32, the bits per pixel.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
// Four bits that hold an overlay number, not a flag. They have room for 1 to 15, with 0 meaning no
// overlay, which is where the range of ImageList_SetOverlayImage comes from.
#define ILD_OVERLAYMASK 0x00000F00
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
// Moves an overlay number into the bits of ILD_OVERLAYMASK: overlay 3 becomes 0x300. The list
// view's LVIS_OVERLAYMASK and the tree view's TVIS_OVERLAYMASK cover the same bits, so one result
// serves as a drawing style and as an item state.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

#define ILCF_MOVE 0x00000000
#define ILCF_SWAP 0x00000001

typedef struct _IMAGEINFO {
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    // The rectangle of the one image inside hbmImage, since a bitmap of the list can hold many
    // images side by side.
    RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

#ifdef __cplusplus
extern "C" {
#endif

// cx and cy are the size of one image, not of a strip. Initial and grow count images and concern
// only the room reserved, so a new list has no images whatever initial says.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count);
// Adds the images of a strip (its width a multiple of cx), with a mask of the same size or none.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// Adds a strip whose pixels of colour `mask` become transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask);
// An index of -1 appends the icon in place of replacing one, which is how ImageList_AddIcon below
// is made. The answer is the index of the image, or -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// An index of -1 removes every image, as ImageList_RemoveAll uses it. Removing a single image
// moves the later ones down by one, so indices that items have stored for them must be adjusted.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
// Answers the former colour so that a caller can put it back. With CLR_NONE as the background,
// images are drawn transparently through their mask.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// Makes image `image` overlay number `overlay` (1..15), drawn with INDEXTOOVERLAYMASK(overlay).
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style);
// fg: CLR_DEFAULT the highlight colour, CLR_NONE no blend, else the colour blended
// with under ILD_BLEND25/ILD_BLEND50; bk: CLR_DEFAULT the list's, CLR_NONE transparent.
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
// Makes a new icon from the image. By the Windows contract it belongs to the caller, who frees it
// with DestroyIcon.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// By the Windows contract a change of size also empties the list, so set the size before adding
// images.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info);
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags);
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);
HIMAGELIST ImageList_LoadImageA(HINSTANCE inst, LPCSTR bitmap, int cx, int grow, COLORREF mask, UINT type,
                                UINT flags);

#ifdef __cplusplus
}  // extern "C"
#endif

#define ImageList_LoadImage ImageList_LoadImageA
// Fills in the type IMAGE_BITMAP and no load flags. The inst, bmp, cx, grow and mask arguments
// pass through in the order they are given.
#define ImageList_LoadBitmap(inst, bmp, cx, grow, mask) ImageList_LoadImageA(inst, bmp, cx, grow, mask, IMAGE_BITMAP, 0)
#define ImageList_AddIcon(himl, icon) ImageList_ReplaceIcon(himl, -1, icon)
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
#define ImageList_ExtractIcon(inst, himl, i) ImageList_GetIcon(himl, i, 0)

// =====================================================================
// Header
// =====================================================================
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

#define HDI_WIDTH 0x0001
// One bit for both names, because the single member cxy holds the width of a horizontal header's
// item or its height.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_DI_SETITEM 0x0040
// An item's order is its place from left to right and changes when the user drags columns. Its
// index stays the same, so keep indices and not orders to identify columns; HDM_ORDERTOINDEX
// translates.
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Justification is a two-bit number inside fmt. To change it, clear these bits first: OR-ing
// HDF_CENTER onto HDF_RIGHT gives 3, which is neither.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_RTLREADING 0x0004
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
// Tells that the item shows its pszText. It belongs to fmt and is separate from HDI_TEXT, which
// only says that the pszText member of the struct is in use.
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
// The undecorated names stand for the narrow forms, which match the LPSTR members of HDITEM.
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

// Header codes end at the parent of the header. For the header inside a list view that parent is
// the list view itself, not the dialog around it.
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_GETDISPINFOA (HDN_FIRST - 9)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
// The wide codes lie 20 below their narrow partners, for example -320 beside -300. HDN_BEGINDRAG
// and HDN_ENDDRAG carry no text and have one form only.
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICKW (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
#define HDN_GETDISPINFOW (HDN_FIRST - 29)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKA
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA
#define HDN_GETDISPINFO HDN_GETDISPINFOA

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPEN 0x0008
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

typedef struct _HD_ITEMA {
    // Says by HDI_ bits which members count. On a set the others are left alone, and on a get only
    // the requested ones are filled, so set the mask before every call.
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    // Matters when text is fetched: it is the size of the caller's buffer at pszText, counting the
    // closing zero.
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
} HDITEMA, HDITEM, *LPHDITEMA, *LPHDITEM;

typedef struct _HD_HITTESTINFO {
    // Input in client coordinates of the header. The members after it are the answer, with iItem
    // -1 when the point hits no item.
    POINT pt;
    UINT flags;
    int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;

// Used with HDM_LAYOUT: the caller gives the space available in prc, and the header writes into
// pwpos the position it wants. Both pointers must refer to the caller's own live structs.
typedef struct _HD_LAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

typedef struct tagNMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton;
    // Optional in the Windows contract, so test it for null before reading the item, and then read
    // only members named in its mask.
    HDITEMA* pitem;
} NMHEADERA, NMHEADER, *LPNMHEADERA, *LPNMHEADER;

// =====================================================================
// List view
// =====================================================================
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The lowest two bits are a number for the view and not flags. LVS_LIST (3) contains the bit of
// LVS_REPORT (1), so the test for a report is (style & LVS_TYPEMASK) == LVS_REPORT.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
// Decides ownership. By the Windows contract a list view destroys its image lists together with
// itself unless this style is set, so a list used by two controls, or kept by the application,
// needs it.
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
#define LVS_ALIGNMASK 0x0C00
// The list keeps a count instead of item data: LVM_SETITEMCOUNT sets how many rows there are, and
// their contents are requested through LVN_GETDISPINFO when needed.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
#define LVS_TYPESTYLEMASK 0xFC00

// Extended list view styles are not window style bits. They are read and written only with the
// LVM_ messages for them, so SetWindowLong on the style or the extended style does not reach them.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
// Check boxes are drawn as state images: number 1 is unchecked and number 2 is checked.
// ListView_GetCheckState and ListView_SetCheckState depend on this numbering.
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080
#define LVS_EX_FLATSB 0x00000100
#define LVS_EX_REGIONAL 0x00000200
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_UNDERLINEHOT 0x00000800
#define LVS_EX_UNDERLINECOLD 0x00001000
#define LVS_EX_MULTIWORKAREAS 0x00002000
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_BORDERSELECT 0x00008000
#define LVS_EX_DOUBLEBUFFER 0x00010000

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIF_INDENT 0x00000010
#define LVIF_GROUPID 0x00000100
#define LVIF_COLUMNS 0x00000200
#define LVIF_NORECOMPUTE 0x00000800
// Set by the parent in its answer to LVN_GETDISPINFO to have the control store the supplied value
// and stop asking for it.
#define LVIF_DI_SETITEM 0x00001000

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_GLOW 0x0010
#define LVIS_ACTIVATING 0x0020
#define LVIS_OVERLAYMASK 0x0F00
// The state word is three fields: flags in the low byte, an overlay number in bits 8 to 11, and a
// state image number in bits 12 to 15. For example 0x2003 is focused, selected and state image 2.
#define LVIS_STATEIMAGEMASK 0xF000
// State images count from 1, and 0 means none. Number 2 becomes 0x2000, and 15 is the largest that
// fits in LVIS_STATEIMAGEMASK.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

// A marker and not an address: an item whose pszText is this value has its text requested through
// LVN_GETDISPINFO. Compare against it before following a text pointer.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
#define I_IMAGECALLBACK (-1)
// Has to differ from I_IMAGECALLBACK: -1 makes the control ask its parent for the image, while -2
// says there is none.
#define I_IMAGENONE (-2)
#define I_INDENTCALLBACK (-1)

#define LVNI_ALL 0x0000
// The four state bits have the same numbers as their LVIS_ partners. Several bits in one search
// must hold together, so LVNI_FOCUSED | LVNI_SELECTED finds an item that is both.
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040

// Chooses the part of an item whose rectangle is wanted. It travels inside the RECT itself, as
// ListView_GetItemRect below shows.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// The same number as LVHT_ONITEMSTATEICON, as in the Windows header. A result of 0x0008 alone does
// not tell a point above the list from one on a check box, so look at iItem as well, which is -1
// off the items.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES 0x8000

// Negative widths are requests: -1 fits the column to its texts, and -2 also takes the heading
// into account.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVA_DEFAULT 0x0000
#define LVA_ALIGNLEFT 0x0001
#define LVA_ALIGNTOP 0x0002
#define LVA_SNAPTOGRID 0x0005

// These go in the lParam of LVM_SETITEMCOUNT. ListView_SetItemCount passes 0 there, so using them
// takes a direct SendMessage.
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL 0x00000002

#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
// Answers the index the item really got, or -1. In a sorted list this may differ from the
// requested iItem, so use the answer for the later sub-item texts.
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
// Packs x and y into 16 bits each. LVM_SETITEMPOSITION32 takes a pointer to a POINT instead and so
// holds larger coordinates.
#define LVM_SETITEMPOSITION (LVM_FIRST + 15)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_EDITLABELA (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_CREATEDRAGIMAGE (LVM_FIRST + 33)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
// The comparison receives the lParam values of two items, so each item needs a distinct and
// meaningful lParam. LVM_SORTITEMSEX passes item indices instead.
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_SETITEMPOSITION32 (LVM_FIRST + 49)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETITEMSPACING (LVM_FIRST + 51)
#define LVM_GETISEARCHSTRINGA (LVM_FIRST + 52)
#define LVM_SETICONSPACING (LVM_FIRST + 53)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define LVM_SETHOTITEM (LVM_FIRST + 60)
#define LVM_GETHOTITEM (LVM_FIRST + 61)
#define LVM_APPROXIMATEVIEWRECT (LVM_FIRST + 64)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_SETHOVERTIME (LVM_FIRST + 71)
#define LVM_GETHOVERTIME (LVM_FIRST + 72)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_SORTITEMSEX (LVM_FIRST + 81)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETSTRINGWIDTHW (LVM_FIRST + 87)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_EDITLABELW (LVM_FIRST + 118)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHA
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA
#define LVM_GETISEARCHSTRING LVM_GETISEARCHSTRINGA

// Sent before the change, and an answer of TRUE forbids it. LVN_ITEMCHANGED follows the change and
// cannot stop it.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
// Sent while the item's lParam is still known, which makes it the place to free what the
// application attached to the item.
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
// A null pszText means the edit was cancelled. Otherwise the new text is kept only when the parent
// answers TRUE.
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_ODSTATECHANGED (LVN_FIRST - 15)
#define LVN_HOTTRACK (LVN_FIRST - 21)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_SETDISPINFOA (LVN_FIRST - 51)
#define LVN_ODFINDITEMA (LVN_FIRST - 52)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_MARQUEEBEGIN (LVN_FIRST - 56)
#define LVN_GETINFOTIPA (LVN_FIRST - 57)
#define LVN_INCREMENTALSEARCHA (LVN_FIRST - 62)
#define LVN_INCREMENTALSEARCHW (LVN_FIRST - 63)
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
// Unlike the header's codes, the wide list view codes have no fixed distance from the narrow ones:
// this is -177 beside -150, while LVN_BEGINLABELEDITW is -175 beside -105.
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_SETDISPINFOW (LVN_FIRST - 78)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_SETDISPINFO LVN_SETDISPINFOA
#define LVN_ODFINDITEM LVN_ODFINDITEMA
#define LVN_GETINFOTIP LVN_GETINFOTIPA
#define LVN_INCREMENTALSEARCH LVN_INCREMENTALSEARCHA

typedef struct tagLVITEMA {
    // LVIF_ bits that say which members are in use. LVM_SETITEMSTATE and the item text messages do
    // not need it, which is why the wrappers for them leave it zero.
    UINT mask;
    int iItem;
    // 0 is the item itself, and sub-items count from 1. An insertion must use 0; the texts of the
    // other columns are set afterwards.
    int iSubItem;
    UINT state;
    // Selects the bits of state that are meant. With state 0 and stateMask LVIS_SELECTED an item
    // is deselected, and its focus and state image stay as they were.
    UINT stateMask;
    LPSTR pszText;
    // Size of the buffer at pszText when text is fetched; it plays no part when text is set. In
    // LVN_GETDISPINFO it limits how much the parent may copy into the buffer.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
} LVITEMA, LVITEM, LV_ITEM, *LPLVITEMA, *LPLVITEM;

typedef struct tagLVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    // Ties the column to the sub-item it shows.
    int iSubItem;
    int iImage;
    int iOrder;
} LVCOLUMNA, LVCOLUMN, LV_COLUMN, *LPLVCOLUMNA, *LPLVCOLUMN;

typedef struct tagLVFINDINFOA {
    // LVFI_ bits choose which of the following members are the search key: psz for a text, lParam
    // for LVFI_PARAM, pt and vkDirection for LVFI_NEARESTXY.
    UINT flags;
    LPCSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOA, LVFINDINFO, *LPFINDINFOA, *LPFINDINFO;

// LVN_ODFINDITEM and LVN_INCREMENTALSEARCH.
typedef struct tagNMLVFINDITEMA {
    NMHDR hdr;
    int iStart;
    LVFINDINFOA lvfi;
} NMLVFINDITEMA, NMLVFINDITEM, *LPNMLVFINDITEMA, *LPNMLVFINDITEM;

typedef struct tagLVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    // Filled by LVM_SUBITEMHITTEST. LVM_HITTEST finds the item only.
    int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    // LVIF_ bits of what changed. Check it for LVIF_STATE before comparing uNewState with
    // uOldState; an item has just become selected when LVIS_SELECTED is in the new state and not
    // in the old.
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, NM_LISTVIEW, *LPNMLISTVIEW;

// Has the members of NMLISTVIEW in the same order with uKeyFlags added at the end, so a handler
// that needs only the common part can read either.
typedef struct tagNMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

typedef struct tagLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
} NMLVDISPINFOA, NMLVDISPINFO, LV_DISPINFO, *LPNMLVDISPINFOA, *LPNMLVDISPINFO;

#pragma pack(push, 1)
// Packed to match the Windows layout: flags follows wVKey directly, with no padding between them.
// It is therefore not aligned for a UINT; read it through the struct and do not keep a pointer to
// it.
typedef struct tagLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMLVKEYDOWN, LV_KEYDOWN, *LPNMLVKEYDOWN;
#pragma pack(pop)

typedef struct tagNMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    // The two colours go both ways: the parent overwrites them during an item or sub-item stage,
    // and the control draws with what it finds there afterwards.
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;

typedef struct tagNMLVCACHEHINT {
    NMHDR hdr;
    // The first and last row about to be needed, both included: 10 to 19 is ten rows. It is a
    // hint, so the parent must still be able to answer for rows outside it.
    int iFrom;
    int iTo;
} NMLVCACHEHINT, *LPNMLVCACHEHINT;

// Answers negative, zero or positive for the first item before, equal to or after the second. The
// third argument is the application's value given with the sort message. Leave the list unchanged
// from inside it, because the items are being reordered.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// =====================================================================
// Tree view
// =====================================================================
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
// Marks hItem as used. TVM_GETITEM and TVM_SETITEM identify the item by hItem, since a tree has no
// item indices.
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080
#define TVIF_DI_SETITEM 0x1000

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
// Works as in the list view: a one-based image number in bits 12 to 15, so INDEXTOSTATEIMAGEMASK
// serves here too.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Given as cChildren to have the parent asked, through TVN_GETDISPINFO, whether the item has
// children. A branch can then show its button before its children are inserted.
#define I_CHILDRENCALLBACK (-1)

// Markers near the top of the address range and not real items. TVI_ROOT stands for the parent of
// the top-level items; the other three are places for hInsertAfter. They must not be followed as
// pointers.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// The first three are actions and not flags, as TOGGLE (3) equals COLLAPSE | EXPAND.
// TVE_EXPANDPARTIAL and TVE_COLLAPSERESET are bits added to an action, and the latter also removes
// the children.
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

#define TVSIL_NORMAL 0
// The number 1 is left out because a tree has no small image list; the state list has the same
// number as LVSIL_STATE.
#define TVSIL_STATE 2

// Relations for TVM_GETNEXTITEM. Three of them, CARET, DROPHILITE and FIRSTVISIBLE, also tell
// TVM_SELECTITEM what to make of the item.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
// Here the outside positions have bits of their own, so, unlike in the list view, TVHT_ABOVE does
// not overlap with a part of an item.
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_GETISEARCHSTRINGA (TV_FIRST + 23)
#define TVM_SETTOOLTIPS (TV_FIRST + 24)
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_SETINSERTMARK (TV_FIRST + 26)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_SETSCROLLTIME (TV_FIRST + 33)
#define TVM_GETSCROLLTIME (TV_FIRST + 34)
#define TVM_SETINSERTMARKCOLOR (TV_FIRST + 37)
#define TVM_GETINSERTMARKCOLOR (TV_FIRST + 38)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_SETLINECOLOR (TV_FIRST + 40)
#define TVM_GETLINECOLOR (TV_FIRST + 41)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
#define TVM_EDITLABELW (TV_FIRST + 65)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA
#define TVM_GETISEARCHSTRING TVM_GETISEARCHSTRINGA

// Sent before the selection moves, and an answer of TRUE keeps it where it is. TVN_SELCHANGED
// reports the finished move.
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
// The deleted item comes in itemOld, whose lParam is the last chance to free the data attached to
// it.
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_GETINFOTIPA (TVN_FIRST - 13)
#define TVN_GETINFOTIPW (TVN_FIRST - 14)
#define TVN_SINGLEEXPAND (TVN_FIRST - 15)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_SETDISPINFOW (TVN_FIRST - 53)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_BEGINDRAGW (TVN_FIRST - 56)
#define TVN_BEGINRDRAGW (TVN_FIRST - 57)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_BEGINLABELEDITW (TVN_FIRST - 59)
#define TVN_ENDLABELEDITW (TVN_FIRST - 60)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA
#define TVN_GETINFOTIP TVN_GETINFOTIPA

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    // The image shown while the item is selected. It is separate from iImage, so set both, with
    // both mask bits, if the picture is to stay the same.
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA, TVITEM, TV_ITEM, *LPTVITEMA, *LPTVITEM;

// Repeats the members of TVITEM in the same order and adds iIntegral, the item height as a
// multiple of the normal one. Keep the two structs in step, because TVINSERTSTRUCT overlays them.
typedef struct tagTVITEMEXA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
} TVITEMEXA, TVITEMEX, *LPTVITEMEXA, *LPTVITEMEX;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    union {
        // Both forms start at the same address with the same members, so a caller may fill either.
        // Only TVIF_INTEGRAL in the mask gives meaning to the extra member of itemex.
        TVITEMEXA itemex;
        TVITEMA item;
    };
} TVINSERTSTRUCTA, TVINSERTSTRUCT, TV_INSERTSTRUCT, *LPTVINSERTSTRUCTA, *LPTVINSERTSTRUCT;

typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, TV_HITTESTINFO, *LPTVHITTESTINFO;

// Compares the lParam values of two items with the result signs of PFNLVCOMPARE. The third
// argument is the lParam of the TVSORTCB.
typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM, LPARAM, LPARAM);

typedef struct tagTVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
} TVSORTCB, TV_SORTCB, *LPTVSORTCB;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    // Read according to the code: a TVC_ cause for a selection change, a TVE_ action for expanding
    // or collapsing.
    UINT action;
    // Which of the two items is filled depends on the notification: a selection change uses both,
    // an expansion or a drag itemNew, a deletion itemOld. Only members named in the item's mask
    // count.
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, NMTREEVIEW, NM_TREEVIEW, *LPNMTREEVIEWA, *LPNMTREEVIEW;

typedef struct tagTVDISPINFOA {
    NMHDR hdr;
    TVITEMA item;
} NMTVDISPINFOA, NMTVDISPINFO, TV_DISPINFO, *LPNMTVDISPINFOA, *LPNMTVDISPINFO;

#pragma pack(push, 1)
// Packed like NMLVKEYDOWN, with the same consequence for the address of flags.
typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, TV_KEYDOWN, *LPNMTVKEYDOWN;
#pragma pack(pop)

typedef struct tagNMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iLevel;
} NMTVCUSTOMDRAW, *LPNMTVCUSTOMDRAW;

// =====================================================================
// Date-time picker
// =====================================================================
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
// The format styles overlap, so compare the masked value and do not test single bits: 0x000C for
// the century form contains this 0x0004, and DTS_TIMEFORMAT (0x0009) contains DTS_UPDOWN (0x0001).
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_SHORTDATECENTURYFORMAT 0x000C
#define DTS_TIMEFORMAT 0x0009
#define DTS_APPCANPARSE 0x0010
#define DTS_RIGHTALIGN 0x0020

#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_GETRANGE (DTM_FIRST + 3)
#define DTM_SETRANGE (DTM_FIRST + 4)
#define DTM_SETFORMATA (DTM_FIRST + 5)
#define DTM_SETMCCOLOR (DTM_FIRST + 6)
#define DTM_GETMCCOLOR (DTM_FIRST + 7)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)
#define DTM_SETMCFONT (DTM_FIRST + 9)
#define DTM_GETMCFONT (DTM_FIRST + 10)
#define DTM_SETFORMATW (DTM_FIRST + 50)
#define DTM_SETFORMAT DTM_SETFORMATA
// The month calendar: the selected day (MCM_GETCURSEL: TRUE and the day into
// the SYSTEMTIME lParam points to; MCM_SETCURSEL: from it).
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)

// Success is GDT_VALID, which is 0, so an answer cannot be tested as true or false.
// DateTime_GetSystemtime answers a DWORD, in which this error is 0xFFFFFFFF: compare with ==,
// because a test for less than zero cannot succeed.
#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1
// Bits for the two SYSTEMTIME entries of a range, the minimum at index 0 and the maximum at index
// 1. A bit that is not set means no limit on that side.
#define GDTR_MIN 0x0001
#define GDTR_MAX 0x0002

// Works out to -759. The number falls in the second block although the wide codes below use the
// first.
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6)
#define DTN_USERSTRINGA (DTN_FIRST2 - 5)
#define DTN_WMKEYDOWNA (DTN_FIRST2 - 4)
#define DTN_FORMATA (DTN_FIRST2 - 3)
#define DTN_FORMATQUERYA (DTN_FIRST2 - 2)
#define DTN_DROPDOWN (DTN_FIRST2 - 1)
#define DTN_CLOSEUP (DTN_FIRST2 - 0)
#define DTN_USERSTRINGW (DTN_FIRST - 5)
#define DTN_WMKEYDOWNW (DTN_FIRST - 4)
#define DTN_FORMATW (DTN_FIRST - 3)
#define DTN_FORMATQUERYW (DTN_FIRST - 2)
#define DTN_USERSTRING DTN_USERSTRINGA
#define DTN_WMKEYDOWN DTN_WMKEYDOWNA
#define DTN_FORMAT DTN_FORMATA
#define DTN_FORMATQUERY DTN_FORMATQUERYA

typedef struct tagNMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;  // GDT_VALID or GDT_NONE
    // Holds a date only when dwFlags is GDT_VALID; test that first.
    SYSTEMTIME st;
} NMDATETIMECHANGE, *LPNMDATETIMECHANGE;

namespace zrm {
// The form a date-time picker shows its value in: its format string, or the
// one its style stands for. For the presentation.
std::string date_time_format(HWND picker);
// One image of an image list as 0xAARRGGBB pixels, row by row (alpha 0 where
// its mask is transparent). For the presentation.
bool image_list_pixels(HIMAGELIST list, int index, int& cx, int& cy, std::vector<uint32_t>& argb);
}  // namespace zrm

// ---- message wrappers, as the Windows header has them ----
// The answer as the wrapper's type (a call, so a wrapper used as a statement leaves no unused value).
template <class T>
inline T zrm_cc_as(LRESULT r) {
    // The C-style cast is needed because T is a number in some wrappers and a handle in others,
    // and static_cast cannot turn an LRESULT into a pointer.
    return (T)r;
}
#define ListView_GetItemCount(h) zrm_cc_as<int>(SendMessage((h), LVM_GETITEMCOUNT, 0, 0))
#define ListView_InsertItem(h, pitem) zrm_cc_as<int>(SendMessage((h), LVM_INSERTITEM, 0, (LPARAM)(const LVITEM*)(pitem)))
// The detour through int keeps the sign: -1 becomes a WPARAM with all bits set, which the receiver
// casts back to -1.
#define ListView_DeleteItem(h, i) zrm_cc_as<BOOL>(SendMessage((h), LVM_DELETEITEM, (WPARAM)(int)(i), 0))
#define ListView_DeleteAllItems(h) zrm_cc_as<BOOL>(SendMessage((h), LVM_DELETEALLITEMS, 0, 0))
#define ListView_GetItem(h, pitem) zrm_cc_as<BOOL>(SendMessage((h), LVM_GETITEM, 0, (LPARAM)(LVITEM*)(pitem)))
#define ListView_SetItem(h, pitem) zrm_cc_as<BOOL>(SendMessage((h), LVM_SETITEM, 0, (LPARAM)(const LVITEM*)(pitem)))
// Begin with i = -1 and pass each answer back in to walk through the matches until -1 comes back.
// If the loop deletes items, restart from -1, as deletion shifts the indices behind it. The flags
// travel in the low word of lParam.
#define ListView_GetNextItem(h, i, flags) zrm_cc_as<int>(SendMessage((h), LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0)))
#define ListView_GetSelectedCount(h) zrm_cc_as<UINT>(SendMessage((h), LVM_GETSELECTEDCOUNT, 0, 0))
#define ListView_InsertColumn(h, i, pcol) \
    zrm_cc_as<int>(SendMessage((h), LVM_INSERTCOLUMN, (WPARAM)(int)(i), (LPARAM)(const LVCOLUMN*)(pcol)))
#define ListView_DeleteColumn(h, i) zrm_cc_as<BOOL>(SendMessage((h), LVM_DELETECOLUMN, (WPARAM)(int)(i), 0))
#define ListView_GetColumnWidth(h, i) zrm_cc_as<int>(SendMessage((h), LVM_GETCOLUMNWIDTH, (WPARAM)(int)(i), 0))
// MAKELPARAM keeps 16 bits, so LVSCW_AUTOSIZE (-1) arrives as 0x0000FFFF and the receiver must
// read the low word as a signed short to recognise it.
#define ListView_SetColumnWidth(h, i, cx) zrm_cc_as<BOOL>(SendMessage((h), LVM_SETCOLUMNWIDTH, (WPARAM)(int)(i), MAKELPARAM((cx), 0)))
#define ListView_GetHeader(h) zrm_cc_as<HWND>(SendMessage((h), LVM_GETHEADER, 0, 0))
#define ListView_SetImageList(h, himl, which) \
    zrm_cc_as<HIMAGELIST>(SendMessage((h), LVM_SETIMAGELIST, (WPARAM)(which), (LPARAM)(HIMAGELIST)(himl)))
#define ListView_GetImageList(h, which) zrm_cc_as<HIMAGELIST>(SendMessage((h), LVM_GETIMAGELIST, (WPARAM)(int)(which), 0))
#define ListView_SetBkColor(h, c) zrm_cc_as<BOOL>(SendMessage((h), LVM_SETBKCOLOR, 0, (LPARAM)(COLORREF)(c)))
#define ListView_SetTextColor(h, c) zrm_cc_as<BOOL>(SendMessage((h), LVM_SETTEXTCOLOR, 0, (LPARAM)(COLORREF)(c)))
#define ListView_SetTextBkColor(h, c) zrm_cc_as<BOOL>(SendMessage((h), LVM_SETTEXTBKCOLOR, 0, (LPARAM)(COLORREF)(c)))
// The application's value goes in wParam and the function in lParam, the reverse of the order of
// the macro's arguments.
#define ListView_SortItems(h, fn, lp) zrm_cc_as<BOOL>(SendMessage((h), LVM_SORTITEMS, (WPARAM)(LPARAM)(lp), (LPARAM)(PFNLVCOMPARE)(fn)))
#define ListView_EnsureVisible(h, i, partial) zrm_cc_as<BOOL>(SendMessage((h), LVM_ENSUREVISIBLE, (WPARAM)(int)(i), (LPARAM)(partial)))
#define ListView_GetExtendedListViewStyle(h) zrm_cc_as<DWORD>(SendMessage((h), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0))
// The zero in wParam means no mask: the given styles replace the whole set. To switch one style
// and keep the rest, use the Ex form below, where only bits in mask change.
#define ListView_SetExtendedListViewStyle(h, ex) (void)SendMessage((h), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (ex))
#define ListView_SetExtendedListViewStyleEx(h, mask, ex) \
    zrm_cc_as<DWORD>(SendMessage((h), LVM_SETEXTENDEDLISTVIEWSTYLE, (WPARAM)(mask), (LPARAM)(ex)))
// The message has one pointer for both directions, so the wanted LVIR_ part is written into left
// before the call and is overwritten by the answer. On FALSE the RECT can still hold that code and
// is not a rectangle.
inline BOOL ListView_GetItemRect(HWND h, int i, RECT* prc, int code) {
    if (!prc) return FALSE;
    prc->left = code;
    return (BOOL)SendMessage(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)prc);
}
// As in ListView_GetItemRect, the inputs travel in the RECT: the sub-item, counted from 1, in top
// and the part in left.
inline BOOL ListView_GetSubItemRect(HWND h, int i, int sub, int code, RECT* prc) {
    if (!prc) return FALSE;
    prc->top = sub;
    prc->left = code;
    return (BOOL)SendMessage(h, LVM_GETSUBITEMRECT, (WPARAM)i, (LPARAM)prc);
}
#define ListView_HitTest(h, pinfo) zrm_cc_as<int>(SendMessage((h), LVM_HITTEST, 0, (LPARAM)(LVHITTESTINFO*)(pinfo)))
#define ListView_SubItemHitTest(h, pinfo) zrm_cc_as<int>(SendMessage((h), LVM_SUBITEMHITTEST, 0, (LPARAM)(LVHITTESTINFO*)(pinfo)))
// The do/while makes the macro a single statement, so it fits an unbraced if. The arguments are
// used inside the block that declares lvi_, so they must not mention a variable of that name. An
// index of -1 applies the change to every item.
#define ListView_SetItemState(h, i, data, mask)                                         \
    do {                                                                                 \
        LVITEM lvi_ = {};                                                                \
        lvi_.stateMask = (mask);                                                         \
        lvi_.state = (data);                                                             \
        SendMessage((h), LVM_SETITEMSTATE, (WPARAM)(int)(i), (LPARAM)(LVITEM*)&lvi_);    \
    } while (0)
#define ListView_GetItemState(h, i, mask) zrm_cc_as<UINT>(SendMessage((h), LVM_GETITEMSTATE, (WPARAM)(int)(i), (LPARAM)(mask)))
// The buffer must have room for max characters including the closing zero. The copied length that
// the message answers is dropped; send LVM_GETITEMTEXT directly when it is needed.
#define ListView_GetItemText(h, i, sub, text, max)                                      \
    do {                                                                                 \
        LVITEM lvi_ = {};                                                                \
        lvi_.iSubItem = (sub);                                                           \
        lvi_.cchTextMax = (max);                                                         \
        lvi_.pszText = (text);                                                           \
        SendMessage((h), LVM_GETITEMTEXT, (WPARAM)(int)(i), (LPARAM)(LVITEM*)&lvi_);     \
    } while (0)
// Sets the text of an existing item or sub-item and does not insert one. LPSTR_TEXTCALLBACK is
// also accepted as the text.
#define ListView_SetItemText(h, i, sub, text)                                           \
    do {                                                                                 \
        LVITEM lvi_ = {};                                                                \
        lvi_.iSubItem = (sub);                                                           \
        lvi_.pszText = (text);                                                           \
        SendMessage((h), LVM_SETITEMTEXT, (WPARAM)(int)(i), (LPARAM)(LVITEM*)&lvi_);     \
    } while (0)
#define ListView_GetSelectionMark(h) zrm_cc_as<int>(SendMessage((h), LVM_GETSELECTIONMARK, 0, 0))
#define ListView_SetSelectionMark(h, i) zrm_cc_as<int>(SendMessage((h), LVM_SETSELECTIONMARK, 0, (LPARAM)(i)))
#define ListView_EditLabel(h, i) zrm_cc_as<HWND>(SendMessage((h), LVM_EDITLABEL, (WPARAM)(int)(i), 0))
#define ListView_GetEditControl(h) zrm_cc_as<HWND>(SendMessage((h), LVM_GETEDITCONTROL, 0, 0))
#define ListView_RedrawItems(h, first, last) zrm_cc_as<BOOL>(SendMessage((h), LVM_REDRAWITEMS, (WPARAM)(int)(first), (LPARAM)(int)(last)))
#define ListView_GetTopIndex(h) zrm_cc_as<int>(SendMessage((h), LVM_GETTOPINDEX, 0, 0))
#define ListView_GetCountPerPage(h) zrm_cc_as<int>(SendMessage((h), LVM_GETCOUNTPERPAGE, 0, 0))
#define ListView_SetItemCount(h, n) SendMessage((h), LVM_SETITEMCOUNT, (WPARAM)(n), 0)
// The search begins after start, so -1 includes the first item, and passing the last match
// continues behind it.
#define ListView_FindItem(h, start, pfind) zrm_cc_as<int>(SendMessage((h), LVM_FINDITEM, (WPARAM)(int)(start), (LPARAM)(const LVFINDINFO*)(pfind)))
// Undoes the one-based numbering: state 0x2000 gives 2 - 1 = 1 for checked, 0x1000 gives 0 for
// unchecked. An item without a state image gives 0 - 1 in unsigned arithmetic, 0xFFFFFFFF, which
// is nonzero.
#define ListView_GetCheckState(h, i) ((((UINT)(SendMessage((h), LVM_GETITEMSTATE, (WPARAM)(i), LVIS_STATEIMAGEMASK))) >> 12) - 1)
// Writes 0x2000 or 0x1000 under LVIS_STATEIMAGEMASK only, so selection and focus are not touched.
#define ListView_SetCheckState(h, i, check) \
    ListView_SetItemState(h, i, INDEXTOSTATEIMAGEMASK((check) ? 2 : 1), LVIS_STATEIMAGEMASK)

#define Header_GetItemCount(h) zrm_cc_as<int>(SendMessage((h), HDM_GETITEMCOUNT, 0, 0))
#define Header_GetItem(h, i, phdi) zrm_cc_as<BOOL>(SendMessage((h), HDM_GETITEM, (WPARAM)(int)(i), (LPARAM)(HDITEM*)(phdi)))
#define Header_SetItem(h, i, phdi) zrm_cc_as<BOOL>(SendMessage((h), HDM_SETITEM, (WPARAM)(int)(i), (LPARAM)(const HDITEM*)(phdi)))
#define Header_SetImageList(h, himl) zrm_cc_as<HIMAGELIST>(SendMessage((h), HDM_SETIMAGELIST, 0, (LPARAM)(himl)))
#define Header_GetImageList(h) zrm_cc_as<HIMAGELIST>(SendMessage((h), HDM_GETIMAGELIST, 0, 0))
#define Header_GetItemRect(h, i, prc) zrm_cc_as<BOOL>(SendMessage((h), HDM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT*)(prc)))

#define TreeView_InsertItem(h, lpis) zrm_cc_as<HTREEITEM>(SendMessage((h), TVM_INSERTITEM, 0, (LPARAM)(LPTVINSERTSTRUCT)(lpis)))
#define TreeView_DeleteItem(h, hitem) zrm_cc_as<BOOL>(SendMessage((h), TVM_DELETEITEM, 0, (LPARAM)(HTREEITEM)(hitem)))
// Deleting the root marker empties the tree. The parent still hears of the deleted items through
// TVN_DELETEITEM.
#define TreeView_DeleteAllItems(h) zrm_cc_as<BOOL>(SendMessage((h), TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT))
#define TreeView_Expand(h, hitem, code) zrm_cc_as<BOOL>(SendMessage((h), TVM_EXPAND, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem)))
// The handle is copied as raw bytes over the first members of the RECT; with 8-byte pointers it
// covers left and top. memcpy avoids writing a pointer through a LONG member. With textonly the
// answer covers the label alone, otherwise the whole row, and FALSE means the item is not visible.
inline BOOL TreeView_GetItemRect(HWND h, HTREEITEM item, RECT* prc, BOOL textonly) {
    if (!prc) return FALSE;
    std::memcpy(prc, &item, sizeof item);  // the item goes in, its rectangle comes out
    return (BOOL)SendMessage(h, TVM_GETITEMRECT, (WPARAM)textonly, (LPARAM)prc);
}
#define TreeView_GetCount(h) zrm_cc_as<UINT>(SendMessage((h), TVM_GETCOUNT, 0, 0))
#define TreeView_GetIndent(h) zrm_cc_as<UINT>(SendMessage((h), TVM_GETINDENT, 0, 0))
#define TreeView_SetIndent(h, indent) zrm_cc_as<BOOL>(SendMessage((h), TVM_SETINDENT, (WPARAM)(indent), 0))
#define TreeView_GetImageList(h, which) zrm_cc_as<HIMAGELIST>(SendMessage((h), TVM_GETIMAGELIST, (WPARAM)(INT)(which), 0))
#define TreeView_SetImageList(h, himl, which) \
    zrm_cc_as<HIMAGELIST>(SendMessage((h), TVM_SETIMAGELIST, (WPARAM)(which), (LPARAM)(HIMAGELIST)(himl)))
// The base of the walking wrappers below. Those that need no starting item pass NULL, and a null
// answer ends a walk.
#define TreeView_GetNextItem(h, hitem, code) zrm_cc_as<HTREEITEM>(SendMessage((h), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem)))
#define TreeView_GetChild(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_PARENT)
#define TreeView_GetFirstVisible(h) TreeView_GetNextItem(h, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetNextVisible(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_NEXTVISIBLE)
#define TreeView_GetPrevVisible(h, hitem) TreeView_GetNextItem(h, hitem, TVGN_PREVIOUSVISIBLE)
#define TreeView_GetLastVisible(h) TreeView_GetNextItem(h, NULL, TVGN_LASTVISIBLE)
#define TreeView_GetSelection(h) TreeView_GetNextItem(h, NULL, TVGN_CARET)
#define TreeView_GetDropHilight(h) TreeView_GetNextItem(h, NULL, TVGN_DROPHILITE)
#define TreeView_GetRoot(h) TreeView_GetNextItem(h, NULL, TVGN_ROOT)
#define TreeView_Select(h, hitem, code) zrm_cc_as<BOOL>(SendMessage((h), TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem)))
// Moves the selection, which sends the selection notifications to the parent just as a click does;
// a handler that selects items itself has to allow for being entered again.
#define TreeView_SelectItem(h, hitem) TreeView_Select(h, hitem, TVGN_CARET)
#define TreeView_SelectDropTarget(h, hitem) TreeView_Select(h, hitem, TVGN_DROPHILITE)
#define TreeView_SelectSetFirstVisible(h, hitem) TreeView_Select(h, hitem, TVGN_FIRSTVISIBLE)
#define TreeView_GetItem(h, pitem) zrm_cc_as<BOOL>(SendMessage((h), TVM_GETITEM, 0, (LPARAM)(TVITEM*)(pitem)))
#define TreeView_SetItem(h, pitem) zrm_cc_as<BOOL>(SendMessage((h), TVM_SETITEM, 0, (LPARAM)(const TVITEM*)(pitem)))
#define TreeView_EditLabel(h, hitem) zrm_cc_as<HWND>(SendMessage((h), TVM_EDITLABEL, 0, (LPARAM)(HTREEITEM)(hitem)))
#define TreeView_GetEditControl(h) zrm_cc_as<HWND>(SendMessage((h), TVM_GETEDITCONTROL, 0, 0))
#define TreeView_EndEditLabelNow(h, cancel) zrm_cc_as<BOOL>(SendMessage((h), TVM_ENDEDITLABELNOW, (WPARAM)(cancel), 0))
#define TreeView_GetVisibleCount(h) zrm_cc_as<UINT>(SendMessage((h), TVM_GETVISIBLECOUNT, 0, 0))
#define TreeView_HitTest(h, lpht) zrm_cc_as<HTREEITEM>(SendMessage((h), TVM_HITTEST, 0, (LPARAM)(LPTVHITTESTINFO)(lpht)))
#define TreeView_SortChildren(h, hitem, recurse) zrm_cc_as<BOOL>(SendMessage((h), TVM_SORTCHILDREN, (WPARAM)(recurse), (LPARAM)(HTREEITEM)(hitem)))
// psort names the parent whose children are sorted, so no item is passed separately as in
// TreeView_SortChildren.
#define TreeView_SortChildrenCB(h, psort, recurse) zrm_cc_as<BOOL>(SendMessage((h), TVM_SORTCHILDRENCB, (WPARAM)(recurse), (LPARAM)(LPTVSORTCB)(psort)))
#define TreeView_EnsureVisible(h, hitem) zrm_cc_as<BOOL>(SendMessage((h), TVM_ENSUREVISIBLE, 0, (LPARAM)(HTREEITEM)(hitem)))
// Here the item goes in wParam, because lParam is taken by the mask; the other item wrappers pass
// it in lParam.
#define TreeView_GetItemState(h, hti, mask) zrm_cc_as<UINT>(SendMessage((h), TVM_GETITEMSTATE, (WPARAM)(hti), (LPARAM)(mask)))
#define TreeView_SetBkColor(h, c) zrm_cc_as<COLORREF>(SendMessage((h), TVM_SETBKCOLOR, 0, (LPARAM)(c)))
#define TreeView_SetTextColor(h, c) zrm_cc_as<COLORREF>(SendMessage((h), TVM_SETTEXTCOLOR, 0, (LPARAM)(c)))
#define TreeView_GetItemHeight(h) zrm_cc_as<int>(SendMessage((h), TVM_GETITEMHEIGHT, 0, 0))
#define TreeView_SetItemHeight(h, cy) zrm_cc_as<int>(SendMessage((h), TVM_SETITEMHEIGHT, (WPARAM)(cy), 0))

#define DateTime_GetSystemtime(h, pst) zrm_cc_as<DWORD>(SendMessage((h), DTM_GETSYSTEMTIME, 0, (LPARAM)(pst)))
// With GDT_NONE as the flag the picker is set to no date, which requires the style DTS_SHOWNONE;
// with GDT_VALID the value is read from pst.
#define DateTime_SetSystemtime(h, flag, pst) zrm_cc_as<BOOL>(SendMessage((h), DTM_SETSYSTEMTIME, (WPARAM)(flag), (LPARAM)(pst)))
#define DateTime_GetRange(h, rgst) zrm_cc_as<DWORD>(SendMessage((h), DTM_GETRANGE, 0, (LPARAM)(rgst)))
#define DateTime_SetRange(h, flags, rgst) zrm_cc_as<BOOL>(SendMessage((h), DTM_SETRANGE, (WPARAM)(flags), (LPARAM)(rgst)))
// A null format returns the picker to the format of its style.
#define DateTime_SetFormat(h, sz) zrm_cc_as<BOOL>(SendMessage((h), DTM_SETFORMAT, 0, (LPARAM)(sz)))
