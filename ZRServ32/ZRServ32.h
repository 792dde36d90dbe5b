// The global structure server: an automation server keeping the session's
// global-structure store for every program of the suite.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <afxwin.h>

#include "GlobalStructStore.h"
#include "zrplatform/automation.h"

// Dispatch ids of the document object.
enum ZRServ32DispId : int32_t {
    DISPID_GLOBALADDSTRUCT = 1,
    DISPID_GLOBALGETSTRUCT = 2,
    DISPID_GLOBALUPDATESTRUCT = 3,
    DISPID_GLOBALDELETESTRUCT = 4,
    DISPID_GLOBALREADSTRUCT = 5,
};

// The names the server answers to: the one the clients ask for and the type id
// of its own registration.
inline const std::vector<std::string>& ZRServ32ProgIds() {
    static const std::vector<std::string> ids{"ZRServ32.Document", "ZRServer32.data.1"};
    return ids;
}

#define IDS_TYPE_MISMATCH 131
#define IDS_TYPE_MISMATCH_TEXT "Type Mismatch in databuf parameter. Pass a SAFEARRAY of BYTES by reference."
#define IDS_ALLOCATED_HANDLES_FMT "Allocated memory handles: %d"
#define IDR_MAINFRAME 128
#define ID_ANALYZE_ALLOCATED 32771

// The main frame owns the store; every document (one per client) works on it.
class CMainFrame : public CMDIFrameWnd {
public:
    GlobalStructStore& Store() { return m_store; }
    // "Allocated memory handles" of the Analyze menu.
    std::string AllocatedHandlesText() const;
    void OnAnalyzeAllocated();
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

private:
    GlobalStructStore m_store;
    DECLARE_MESSAGE_MAP()
};

// The automation object, one per client connection.
class CZRServ32Doc : public CDocument, public zrm::automation::Object {
public:
    explicit CZRServ32Doc(CMainFrame& frame) : m_frame(frame) {}
    HRESULT Invoke(int32_t dispid, std::vector<zrm::automation::Variant>& args, zrm::automation::Variant& result,
                   zrm::automation::Exception& exc) override;

    short GlobalAddStruct(zrm::automation::Variant& data);
    short GlobalGetStruct(short handle, zrm::automation::Variant& buffer);
    short GlobalUpdateStruct(short handle, zrm::automation::Variant& data);
    short GlobalDeleteStruct(short handle);
    // Reads like GlobalGetStruct and answers the block's length, -1 when there is none.
    int32_t GlobalReadStruct(short handle, zrm::automation::Variant& buffer);

private:
    CMainFrame& m_frame;
};

class CZRServ32App : public CWinApp {
public:
    CZRServ32App() : CWinApp("ZRServ32") {}
    // Registers (started by hand), or claims the names and, in debug mode, shows the main window.
    BOOL InitInstance() override;
    // Serves the clients: until the last one has gone, or in debug mode until the window is closed.
    int Run() override;
    int ExitInstance() override;

private:
    bool m_debug = false;
    int m_result = 0;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<CMainFrame> m_hiddenFrame;  // the store's owner when no window is shown
    std::unique_ptr<zrm::automation::Server> m_server;
};
