// Saving the picture being edited: the head row and the object rows that
// differ from what is stored, under the picture's id or, with Save As,
// under a new id or the id of the picture whose name is taken.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <vector>

#include "VuvudRecords.h"

class CMainFrame;
class CVuvudObjOverviewIF;

#pragma pack(push, 1)
// What saving knows of one placed object.
struct UPD_DATA {
    uint8_t byObjectRefType;
    union {
        uint16_t wVuvudObjectId;
        char szZRCId[14];
    };
    char szZrcAppl[17];
    char szApplTitle[17];
    int32_t nUpdState;  // 0 unchanged, 1 title or link changed, 2 new
};
#pragma pack(pop)
static_assert(sizeof(UPD_DATA) == 53);

// The steps of one save, worked out before anything is written.
struct SavePlan {
    bool headNew = false, headChanged = false;
    std::vector<std::pair<APPLKEY, UPD_DATA>> objects;
    std::vector<APPLKEY> deleted;
    int Steps() const;
};

class CSaveVuvudObjectDlg : public CDialog {
public:
    enum { IDD = 133 };
    CSaveVuvudObjectDlg(CMainFrame* frame, CVuvudObjOverviewIF* overview);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Save(false); }

    // Saves the frame's picture under the id; false (with the reason shown) when it failed.
    bool SavePicture(uint16_t id);
    // The range of the last save's progress bar.
    int m_nLastSteps = -1;

private:
    void Save(bool saveAs);
    bool CheckName(int control, size_t limit, char* out);
    bool Plan(uint16_t id, SavePlan& plan);
    bool Write(uint16_t id, const SavePlan& plan, CWnd* progress);
    CMainFrame* m_pFrame;
    CVuvudObjOverviewIF* m_pOverview;
};
