// The archive import: one archive after the other unpacked into the work
// folder, its dumps (or the old record files it carries) loaded into the
// work tables, then the controller types and applications, the icons, the
// pictures under free or matching ids with their links renumbered, and the
// bitmaps brought into this installation, each overwrite asked as the
// options say. The dialog "Import Object" drives it.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ArchiveWork.h"

// Bits of [Vuvud] ImportOption.
enum : int {
    kImportAlways = 1,
    kImportAskAlways = 2,
    kImportAskOnly = 4,
    kAskLayout = 8,
    kAskSymbol = 16,
    kAskController = 32,
    kAskPicture = 64,
};

// Answers of the overwrite question (the buttons of "Overwrite conflicts").
enum : int { kAnswerYes = 78, kAnswerYesToAll = 73, kAnswerSkip = 74, kAnswerCancel = 79 };

// Why an archive was not imported.
enum ImportResult : int {
    kImported = 0,
    kNothingToLoad = 1,  // no dump and no old record file, or a load failed
    kBadMember = 2,      // a member whose name is not a plain file name
    kNotReadable = 4,    // the archive cannot be read
    kTooLarge = 5,       // too many members, or more unpacked than the bound
};

class CArchiveImporter {
public:
    explicit CArchiveImporter(int options);

    // One archive ("<name>.arq" at `path`): its result. Refusals are shown in a message box.
    ImportResult Import(const std::string& archiveName, const std::string& path);

    // The question; by default the dialog "Overwrite conflicts" with the item's name.
    std::function<int(const std::string& item)> m_ask;
    // The picture ids of the last archive: old (in the archive) to new.
    std::map<uint16_t, uint16_t> m_pictureIds;
    CWnd* m_pParent = nullptr;

private:
    // One loop's answers: "Yes to All" holds for the rest of the loop.
    struct Loop {
        bool yesToAll = false;
    };
    // Whether to overwrite an existing thing of the kind: kAnswerYes,
    // kAnswerSkip or kAnswerCancel, asked when the options say so.
    int Conflict(Loop& loop, int kindBit, const std::string& item);
    // A file copied into a folder, asked for when it is there already; false after "Cancel".
    bool CopyIn(Loop& loop, int kindBit, const std::string& from, const std::string& folder, const std::string& name);
    bool LoadWorkTables(const std::string& archiveName, const std::string& archive);
    void ImportControllers();
    void ImportIcons();
    void ImportPictures();
    void ImportBitmaps(const char* sub, const std::string& target);

    int m_options;
    vuarc::WorkFolder m_work;
};

// The import dialog (resource 201), modal.
class CImportObjectsDlg : public CDialog {
public:
    enum { IDD = 201 };
    explicit CImportObjectsDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    ~CImportObjectsDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { ImportSelected(); }
    void OnCancel() override;

    // The folders ("[name]") and archives of a folder into list 1000; control 67 shows the folder.
    void ListFolder(const std::string& folder);
    // "Import": every selected archive in list order.
    void ImportSelected();
    std::string m_folder;
    // The answer of the overwrite question, for a caller that answers it itself (null: the dialog asks).
    std::function<int(const std::string& item)> m_ask;

private:
    int ReadOptions() const;
    void EnableKinds();
    void OpenEntry(const std::string& entry);
};
