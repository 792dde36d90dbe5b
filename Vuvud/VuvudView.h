// The picture view: composes the background and the controller objects of
// the open plant picture into a picture buffer and paints it 1:1 or
// stretched; loads pictures and places their objects; applies live values;
// turns mouse and keys into selection, placing and moving of objects or into
// opening linked pictures; keeps the guide lines and prints the picture.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "GuideLine.h"
#include "PictureBitmaps.h"
#include "VuvudRecords.h"
#include "ZRCObj.h"

class CMainFrame;

// The toolbox as the view uses it: the placement description of the
// object chosen there, and the object selected on the picture.
class IVuvudToolbox {
public:
    virtual ~IVuvudToolbox() = default;
    virtual bool GetPlacement(MimicObject& part) = 0;
    virtual void ShowObject(const MimicObject& part) = 0;
};

// A view point in picture units.
CPoint LogToReal(CPoint p, float ratioX, float ratioY);

class CVuvudView : public CWnd {
public:
    CVuvudView();
    ~CVuvudView() override;

    // The frame whose state the view reads and the picture object it draws.
    void SetFrame(CMainFrame* frame) { m_pFrame = frame; }
    void SetObjectLibrary(CZrcObject* picture) { m_pZrcObj = picture; }

    // ---- layout, zoom, composition, painting ----
    void SetLayout(int fit);
    bool ZoomAt(bool zoomIn, int x, int y);
    unsigned UpdateView(const CRect& rect, bool full);
    void RefreshView(bool erase);
    void RealizeAndInvalidate();
    bool UpdateValue(const ZRCPARID& id, float value, uint8_t invalid);
    void FreePictureBitmaps();
    int PaintPicture(CDC* target, const CRect& extent);
    // Paints the view's picture into a context as on the screen (printing).
    void OnDraw(CDC* dc);

    // ---- loading and placing ----
    bool LoadBackground(const char* fileName);
    bool LoadPictureObjects(uint16_t pictureId, int width, int height);
    bool PlaceObject(const MimicObject& part);
    short LoadObjectViews(const APPLKEY& key, int& found);
    bool ShowApplicationPicture(uint16_t pictureId);

    // ---- guide lines ----
    void LoadGuides();
    void SaveGuides();
    bool TrackGuides(CPoint p);
    bool SnapToGuides(int& x, int& y);

    void PrintPicture();

    // ---- input ----
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnAlarms();

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CPoint GetScrollPosition() const { return m_scroll; }
    void ScrollTo(CPoint p);
    CSize ScrollSizes() const { return m_scrollSize; }

    CZrcObject* m_pZrcObj = nullptr;
    CDibHandler m_background;
    CGuideLine m_vGuide, m_hGuide;
    CMainFrame* m_pFrame = nullptr;
    APPLKEY m_selected{};
    float m_ratioX = 1.0f, m_ratioY = 1.0f;
    CRect m_extent;
    HCURSOR m_hWait, m_hArrow;
    CRect m_bufferRect, m_pictureRect;
    int m_nEraseOnce = 0;
    CBitmap* m_pBuffer = nullptr;
    CBitmap* m_pBackBitmap = nullptr;
    IVuvudToolbox* m_pToolbox = nullptr;
    // The first paint fault of the run, as the system event's text (the collector sends it on).
    std::function<void(const std::string&)> m_faultReport;

    // One view per process: the state the program keeps for it.
    static CRect s_firstClient;
    static CSize s_growth;
    static CRect s_pending;
    static bool s_bPending;
    static int64_t s_lastCompose;
    static int s_updateCounter;
    static bool s_faultReported;
    static bool s_clickBusy;
    static uint16_t s_nextTempId;

private:
    int BuildBackground(const CRect& rect);
    int EditState() const;
    bool GuidesOn() const;
    int DeviceType() const;
    void ReportPaintFault(int code);
    void ShowInToolbox(const APPLKEY& key);
    bool PlaceFrom(const APPLKEY& key, const MimicObject* model);
    CPoint m_scroll{0, 0};
    CSize m_scrollSize{100, 100};
    DECLARE_MESSAGE_MAP()
};
