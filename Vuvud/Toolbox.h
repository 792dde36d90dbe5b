// The editor's toolbox: what the next placed object is (network, unit,
// controller type, application, link, title), the device family edited,
// the plant-communication mode and whether units that are not configured
// are offered; it shows the properties of the one selected object.
#pragma once

#include <afxwin.h>

#include <map>
#include <memory>
#include <string>

#include "VuvudView.h"

class CMainFrame;
class CVuvudObjOverviewIF;

class CEditVuvudObjToolbox : public CDialog, public IVuvudToolbox {
public:
    enum { IDD = 134 };
    explicit CEditVuvudObjToolbox(CMainFrame* frame);
    BOOL CreateToolbox();
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;

    // ---- as the view uses it ----
    bool GetPlacement(MimicObject& part) override;
    void ShowObject(const MimicObject& part) override { ShowObjectPart(part); }
    // False when the object's network or unit is not in the lists.
    bool ShowObjectPart(const MimicObject& part);

    // ---- as the frame, the overview and the save dialog use it ----
    // A picture was shown: choices reset, title emptied, links refilled, the background's name shown.
    void ResetForPicture(const char* pictFile);
    bool RefreshPictureEntry(uint16_t id, const char* name);
    void DropPicture(uint16_t id);
    // The family of the opened picture; `lock` disables the family buttons.
    void SwitchFamily(int family, bool lock);
    void EnableFamilyButtons(bool on);
    // The object descriptions may have changed: applications refilled, the picture rebuilt.
    void ReloadObjects();

    // ---- the lists ----
    void FillNetworks();
    void FillUnits();
    void FillTypes();
    bool FillApplications(const std::string& typeId);
    void FillLinks();
    void ResetChoices();
    int Family() const { return m_nFamily; }

private:
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    std::string Selected(int id, size_t limit = 64) const;
    int AddEntry(int list, const std::string& text, LPARAM data, const char* icon = nullptr, int at = -1);
    int FindEntry(int list, const std::string& prefix) const;
    int FindExact(int list, const std::string& text) const;
    void Select(int list, int index);
    bool SelectOrUnknown(int list, const std::string& text);
    void OnUnitChosen();
    void DrawSymbolItem(DRAWITEMSTRUCT* di);
    CVuvudObjOverviewIF* Overview() const;

    CMainFrame* m_pFrame;
    int m_nFamily = 0;
    bool m_bOffline = true;
    std::string m_network;  // the network whose units fill the unit list
    std::string m_typeId;   // the type whose applications fill the application list
    std::map<int, std::string> m_unitTypes;  // unit list index -> controller type id
    std::map<std::string, std::string> m_icons;  // list text -> icon name (lists 56, 57)
    int m_nApplPictures = 0;
    // The icons of lists 56 and 57, from a picture object of the toolbox's own
    // (a missing icon is not reported with the next picture's symbols).
    std::unique_ptr<CZrcObject> m_pSymbols;
};
