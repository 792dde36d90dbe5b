// The main window of the plant-picture program: it owns the live-value
// collector, the picture view, the dialog bar and the picture object,
// carries out the bar's commands, keeps their enabled state and the title,
// and closes an unattended picture after the configured time.
#pragma once

#include <afxwin.h>

#include <memory>
#include <string>
#include <vector>

#include "Collector.h"
#include "VuvudRecords.h"
#include "VuvudView.h"
#include "ZRCObj.h"

// The bar of command buttons along the bottom edge; its commands go to the frame.
class CVuvudBar : public CDialog {
public:
    BOOL CreateBar(CWnd* frame, UINT templateId);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    UINT m_nTemplate = 0;
};

// The settings of [Vuvud] and [Install] with their clamps.
struct VuvudSettings {
    int viewMode = 0, zoomGrade = 25, updateInterval = 1;
    std::string pictureDir, symbolDir;
    void Read();
};
int ReadDisconnectMode();

enum : int { kEditView = 1, kEditBrowse = 2, kEditEdit = 3 };

class CVuvudObjOverviewDlg;
class CVuvudObjOverviewIF;
class CEditVuvudObjToolbox;

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The command's enabled state by the enable table.
    bool IsCommandEnabled(UINT id);
    // Enables the bar's buttons by the table.
    void UpdateBar();
    void SetFrameTitle();
    void LoadTitles();
    // The conversion of the old picture files (mode 5).
    void RunConversion();
    // Minutes of live values after which the picture is closed; 0 never.
    int DisconnectMinutes() const;

    int m_nMode = 2;
    int m_nEditState = kEditView;
    int m_nPlantCommMode = 1;
    int m_nPendingAction = 0;
    int m_nDisconnectMode = 0;
    int m_nDisconnectCount = 0;
    int m_nGuides = 1;
    int m_nBusy = 0;
    bool m_bLiveValues = false, m_bPictureChanged = false, m_bPeerActive = false;
    bool m_bZoomActive = false, m_bZoomPick = false, m_bLoggedOff = false;
    std::vector<int16_t> m_BackList;
    std::string m_titles[4];  // editor, viewer, export, import
    std::string m_pictureName, m_pictureTitle;
    int16_t m_nPicture = 0;
    std::string m_pictFileName;  // the open picture's background file
    int m_nCollectedParams = 0;  // parameters the collector collects
    int m_nCollectBusy = -1;     // the collection thread's busy flag; -1 before the thread made it
    int m_nCollectDeviceType = 0;      // the device family of the running collection
    uint8_t m_collectState[3] = {};    // cleared at each start of the collection thread
    VuvudSettings m_settings;

    CZRCParDatColl m_collector;
    CVuvudView m_view;
    CVuvudBar m_bar;
    std::unique_ptr<CZrcObject> m_pPicture;
    bool m_bBarBuilt = false;
    HCURSOR m_hOldCursor = nullptr;  // the view's class cursor while the zoom pick is armed

    // ---- pictures: overview, toolbox, showing, saving, links, back ----
    bool m_bPictureDialogs = false;  // the build makes the overview and (editor) the toolbox
    CVuvudObjOverviewDlg* m_pOverview = nullptr;
    CEditVuvudObjToolbox* m_pToolbox = nullptr;
    PictureHead m_head{};            // the current picture's head (the start flag unused)
    int16_t m_nTargetPicture = 0;
    int m_nNewPictures = 0;          // pictures opened without being stored, this run
    CVuvudObjOverviewIF* Overview();
    void BuildPictureDialogs();
    // The strings of the current picture from its head.
    void HeadToFields();
    bool LoadPicture(int16_t id);
    // The size warning when the placed objects reach beyond a drawing area of `size`.
    void WarnIfObjectsExceed(CSize size);
    LRESULT OnShowPicture(WPARAM, LPARAM);
    LRESULT OnFollowLink(WPARAM, LPARAM);
    LRESULT OnCollectStoppedAction();
    void OnCloseCommand();
    void OnBack();
    void OnTest();
    void OnSave();
    void OnUpdateObjectCommand(CCmdUI* ui);
    // The unsaved-changes question; false when the user cancelled.
    bool AskSaveChanges(bool clearOnNo);
    void RestartLiveValues();
    // The picture object made again from the current object descriptions.
    void RebuildPictureObject();

    // ---- program starts and peers ----
    std::string m_lastCommandLine;
    HWND m_hMainMenu = nullptr;
    bool StartProgram(const char* programText, int type);
    void StartForAction(int action);
    LRESULT OnSvcFind(WPARAM, LPARAM);
    LRESULT OnSvcEnd(WPARAM, LPARAM);
    LRESULT OnSvcAnswer(WPARAM, LPARAM);
    void OnLogOff();
    void OnEditObject();
    void OnNewObject();

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    LRESULT OnBuild(WPARAM, LPARAM);
    LRESULT OnExport(WPARAM, LPARAM);
    LRESULT OnImport(WPARAM, LPARAM);
    LRESULT OnCollectStarted(WPARAM, LPARAM);
    LRESULT OnCollectStopped(WPARAM, LPARAM);
    void OnEditBrowse();
    void OnDeleteObject();
    void OnNormalFit();
    void OnZoom();
    void OnViewerAction(UINT id);
    void OnGuides();
    void OnLoadPicture();
    void OnPrint();
    void OnUpdateCommand(CCmdUI* ui);
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    bool SelectedUnitObject();
    void SetBarText(int id, int textId);
    bool m_bCloseBoxOpen = false;
    DECLARE_MESSAGE_MAP()
};
