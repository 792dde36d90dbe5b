// The archive export: chosen controller types and applications, or chosen
// pictures with their object rows, the controller applications placed on
// them, their bitmaps and (optionally) every picture and application they
// link to, staged into the work tables and the work folder, dumped and packed
// into one archive "<folder>\<name>.arq". The dialog "Export Objects" drives it.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveWork.h"
#include "TreeCtrlEx.h"

// Bits of [Vuvud] ExportOption.
enum : int {
    kExportController = 1,
    kExportStandard = 2,
    kExportApplication = 4,
    kExportPictures = 16,
    kExportLayout = 32,
    kExportReference = 64,
};

class CArchiveExporter {
public:
    // The export name as typed and the ExportOption bits.
    CArchiveExporter(std::string name, int options);

    // The work folder made ready (emptied) and the work tables emptied.
    bool Begin();
    // One controller application, or every application of the type when `appl` is empty.
    void StageApplication(const std::string& type, const std::string& appl);
    // A picture with its rows, and the pictures it links to (to any depth,
    // each once) when the option says so. The status of the head row's staging.
    short StagePicture(uint16_t id);
    // The work tables into the dump files of the MYSQL folder (client side).
    void WriteDumps();
    // The work folder into "<saveIn less one trailing backslash>\<name>.arq"; the packer's result.
    int Pack(const std::string& saveIn);
    // The work folder and the work tables emptied.
    void End();

    // The number of applications of a type (for the progress range).
    static int ApplicationCount(const std::string& type);
    const vuarc::WorkFolder& Work() const { return m_work; }
    const std::string& Name() const { return m_name; }

private:
    void StageOneApplication(const std::string& type, const std::string& appl);
    short StageOnePicture(uint16_t id, std::set<uint16_t>& linked);
    void CopyIn(const std::string& from, const std::string& folder, const std::string& name);

    std::string m_name;
    int m_options;
    vuarc::WorkFolder m_work;
    std::string m_symbolDir, m_applDir, m_pictureDir;
    std::set<std::pair<std::string, std::string>> m_stagedAppls;
    std::set<uint16_t> m_stagedPictures;
};

// The export dialog (resource 200), modal.
class CExportObjectsDlg : public CDialog {
public:
    enum { IDD = 200 };
    explicit CExportObjectsDlg(CWnd* parent = nullptr);
    ~CExportObjectsDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override { Save(); }
    void OnTimer(UINT_PTR id);

    // The listed items: a picture, or a controller type (empty application) or one of its applications.
    struct Item {
        uint16_t picture = 0;
        std::string type, appl;
    };
    std::vector<Item> m_items;
    CTreeCtrlEx m_tree;
    CImageList m_images;

    // "Save", phase 1: staging and dumps; phase 2 (packing) follows from timer 1.
    bool Save();
    void FillTree();
    void Browse();

private:
    int ReadOptions() const;
    void WriteOptions() const;
    void EnableOptions();
    HTREEITEM AddItem(const Item& item, const char* text, HTREEITEM parent, int image = 0);
    std::unique_ptr<CArchiveExporter> m_export;
    std::string m_saveIn;
    bool m_prepared = false;
    DECLARE_MESSAGE_MAP()
};
