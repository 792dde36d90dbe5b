// The language-text importer: resource ids and the program's windows.
#pragma once

#include <windows.h>

#include <string>

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_ZRMDBIMPORT_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_FILEOPEN 200
#define IDC_PATH 1000
#define IDC_BROWSE 1001
#define IDC_IMPORTDATA 1002
#define IDC_FILENAME 1152
#define IDC_FILTER 1153
#define IDM_ABOUTBOX 0x0010

// The main dialog: the path of a file or folder, Browse and ImportData.
class CZRMDBIMPORTDlg {
public:
    explicit CZRMDBIMPORTDlg(HINSTANCE instance) : m_instance(instance) {}
    INT_PTR DoModal();

private:
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    BOOL OnInitDialog();
    void OnBrowse();
    void OnImportData();
    void OnPaint();

    HINSTANCE m_instance;
    HWND m_hWnd = nullptr;
    HICON m_hIcon = nullptr;
    bool m_folder = false;  // the path in the box is a folder chosen by Browse
};

// The about box, dialog 100.
class CAboutDlg {
public:
    explicit CAboutDlg(HINSTANCE instance) : m_instance(instance) {}
    INT_PTR DoModal(HWND owner);

private:
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    HINSTANCE m_instance;
};

// The file-open dialog of Browse: a file name (the suggested "Folder
// Selection" chooses the folder it stands in) with the default extension
// ".dat". Empty when cancelled.
std::string ChooseDatFile(HWND owner, HINSTANCE instance);

// True when the main menu's program runs in this session.
bool MainMenuRunning();
