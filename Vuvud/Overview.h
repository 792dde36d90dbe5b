// The set of all plant pictures as the program reaches it: one interface,
// served by a flat list (name, title, start-picture check box) and by a tree
// that groups the pictures under the networks their objects lie in; the
// "Select Picture" dialog that shows one of them while no picture is open,
// and the box that names the pictures linking to one that is to be deleted.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VuvudRecords.h"

class CEditVuvudObjToolbox;

class CVuvudObjOverviewIF {
public:
    virtual ~CVuvudObjOverviewIF() = default;
    virtual void RemoveAll() = 0;
    // The first picture whose name is exactly this one; 0 for none.
    virtual uint16_t FindByName(const char* name) = 0;
    // 0 added, -1 failure, -2 the id is there already.
    virtual int AddPicture(uint16_t id, const void* head81) = 0;
    // Null texts stay as they are; `rowsWritten` after a save that wrote object rows.
    virtual bool UpdatePicture(uint16_t id, const char* name, const char* title, const char* pictFile, bool rowsWritten) = 0;
    virtual bool RemovePicture(uint16_t id) = 0;
    virtual bool ContainsPicture(uint16_t id) = 0;
    virtual void GetPictureIds(std::vector<uint16_t>& ids) = 0;
    virtual bool GetPictureInfo(uint16_t id, std::string* name, std::string* title, std::string* pictFile,
                                uint16_t* version) = 0;
    virtual uint16_t NewPictureId() = 0;
    virtual uint16_t GetSelectedPicture() = 0;
    virtual uint16_t GetStartPicture() = 0;
    virtual void LoadStartPicture() = 0;
    virtual void EnableStartMarks(bool on) = 0;
    virtual void SetFocus() = 0;
    virtual void SetRedraw(bool on) = 0;
    virtual void Show(int showCommand) = 0;
};

// The entries both controls keep: one picture head per picture.
class CVuvudObjOverviewStore : public CVuvudObjOverviewIF {
public:
    uint16_t FindByName(const char* name) override;
    bool ContainsPicture(uint16_t id) override { return m_heads.count(id) != 0; }
    void GetPictureIds(std::vector<uint16_t>& ids) override;
    bool GetPictureInfo(uint16_t id, std::string* name, std::string* title, std::string* pictFile,
                        uint16_t* version) override;
    uint16_t NewPictureId() override;
    uint16_t GetStartPicture() override;
    void EnableStartMarks(bool on) override { m_bStartMarks = on; }

protected:
    PictureHead* Entry(uint16_t id);
    // A new entry (start flag 0) from the 81 head bytes; null when the id is there.
    PictureHead* NewEntry(uint16_t id, const void* head81);
    void CopyTexts(PictureHead& e, const char* name, const char* title, const char* pictFile);
    static uint16_t ReadStartSetting();
    static void WriteStartSetting(uint16_t id);
    std::map<uint16_t, std::unique_ptr<PictureHead>> m_heads;
    bool m_bStartMarks = true;
};

// The control class is held, not derived from, so that the control's
// messages go to its window and not to the class library's members.
class CVuvudObjOverviewList : public CVuvudObjOverviewStore {
public:
    HWND m_hWnd = nullptr;
    CListCtrl m_ctrl;
    // Takes the dialog's list control (after EnableStartMarks).
    bool Attach(CWnd* dialog, UINT id);
    void RemoveAll() override;
    int AddPicture(uint16_t id, const void* head81) override;
    bool UpdatePicture(uint16_t id, const char* name, const char* title, const char* pictFile, bool rowsWritten) override;
    bool RemovePicture(uint16_t id) override;
    uint16_t GetSelectedPicture() override;
    void LoadStartPicture() override;
    void SetFocus() override { ::SetFocus(m_hWnd); }
    void SetRedraw(bool on) override { ::SendMessage(m_hWnd, WM_SETREDRAW, on, 0); }
    void Show(int cmd) override { ::ShowWindow(m_hWnd, cmd); }
    // The list's notifications, handed on by its dialog; true when taken.
    bool Notify(NMHDR* hdr, LRESULT* result);
    void Sort();
    int m_nSortColumn = 0;
    bool m_bAscending = true;

private:
    int IndexOf(uint16_t id) const;
    void SetCheck(int index, bool on);
    bool m_bSettingCheck = false;
};

class CVuvudObjOverviewTree : public CVuvudObjOverviewStore {
public:
    HWND m_hWnd = nullptr;
    CTreeCtrl m_ctrl;
    ~CVuvudObjOverviewTree() override;
    bool Attach(CWnd* dialog, UINT id);
    void RemoveAll() override;
    int AddPicture(uint16_t id, const void* head81) override;
    bool UpdatePicture(uint16_t id, const char* name, const char* title, const char* pictFile, bool rowsWritten) override;
    bool RemovePicture(uint16_t id) override;
    uint16_t GetSelectedPicture() override;
    void LoadStartPicture() override;
    void SetFocus() override { ::SetFocus(m_hWnd); }
    void SetRedraw(bool on) override { ::SendMessage(m_hWnd, WM_SETREDRAW, on, 0); }
    void Show(int cmd) override { ::ShowWindow(m_hWnd, cmd); }
    bool Notify(NMHDR* hdr, LRESULT* result);
    // The network node for the network digits of the picture; null when none can be made.
    HTREEITEM FindOrCreateNetwork(const std::string& digits, uint16_t id);
    // Every child (picture node) with the id.
    std::vector<HTREEITEM> ChildrenOf(uint16_t id);
    std::string ItemText(HTREEITEM item);
    int StateImage(HTREEITEM item);
    void Toggle(HTREEITEM child);
    int m_nHighlightMode = 0;

private:
    bool PutUnder(HTREEITEM network, uint16_t id);
    void MarkStart(uint16_t id);
    void SetStateImage(HTREEITEM item, int image);
    HIMAGELIST m_hStateImages = nullptr;
};

// "Select Picture": open, new, delete, list or tree, text mode, disconnect time.
class CVuvudObjOverviewDlg : public CDialog {
public:
    enum { IDD = 131 };
    CVuvudObjOverviewDlg(int startMode, CWnd* frame, CWnd* collector);
    BOOL CreateOverview();
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { OpenSelected(); }
    void OnCancel() override { Close(); }
    void PostNcDestroy() override;

    CVuvudObjOverviewIF* Current() { return m_bList ? static_cast<CVuvudObjOverviewIF*>(&m_list) : &m_tree; }
    bool FillPictures();
    void UpdateButtons();
    void OpenSelected();
    void NewPicture();
    void DeletePicture();
    void SwitchView(bool list);
    void Close();

    CVuvudObjOverviewList m_list;
    CVuvudObjOverviewTree m_tree;
    CEditVuvudObjToolbox* m_pToolbox = nullptr;
    bool m_bAutoDelete = false;

private:
    bool FillByNetwork(const std::string& network);
    int m_nStartMode;
    bool m_bList = false;
    CWnd* m_pFrame;
    CWnd* m_pCollector;
};

// "Delete Vuvud Object": the pictures that link to the one to delete.
class CVuvudObjReferencedDlg : public CDialog {
public:
    enum { IDD = 18 };
    CVuvudObjReferencedDlg(const std::string& name, const std::vector<uint16_t>& ids, CWnd* parent)
        : CDialog(IDD, parent), m_name(name), m_ids(ids) {}
    BOOL OnInitDialog() override;

private:
    std::string m_name;
    std::vector<uint16_t> m_ids;
};
