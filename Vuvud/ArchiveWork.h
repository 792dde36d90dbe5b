// What the archive export and import share: the settings of the folders,
// the work folder "<EXPDir>__TEMP__" with its sub-folders, the work tables
// _ZRCOBJ_ and _MIMICOBJ_, the dialog lines the packer's progress writes
// into, and the packer's sequences for packing and unpacking.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vuarc {

// Sub-folders of the work folder.
inline constexpr char kMysql[] = "MYSQL";
inline constexpr char kLayout[] = "ZRLayout";
inline constexpr char kAppl[] = "ZRLayout\\ZRAppl";
inline constexpr char kSymbol[] = "ZRSymbol";
inline constexpr char kDatab[] = "Datab";

// A TESK.INI setting ("NULL" when missing, as the folders' default).
std::string Setting(const char* section, const char* key, const char* fallback = "NULL");

class WorkFolder {
public:
    // EXPDir followed by "__TEMP__".
    WorkFolder();
    explicit WorkFolder(std::string root) : m_root(std::move(root)) {}
    const std::string& Root() const { return m_root; }
    // A sub-folder, with a trailing backslash when `slash`.
    std::string Sub(const char* name, bool slash = false) const;
    // Creates the folder and its four sub-folders; an existing one is cleaned up first.
    bool Prepare(bool withDatab);
    // Deletes the archive's files in the sub-folders (with "Datab", and
    // every file of "MYSQL", for an import) and empties the work tables. The folders stay; a file that
    // cannot be deleted is left.
    void CleanUp(bool withDatab) const;

private:
    std::string m_root;
};

// Names of the files of a folder (a Windows path) matching a pattern, without regard to case, sorted.
std::vector<std::string> ListFiles(const std::string& folder, const char* pattern);
// Copies a file; with `overwrite` false an existing target is kept (false then).
bool CopyArchiveFile(const std::string& from, const std::string& to, bool overwrite);
bool FileExists(const std::string& path);
// Opens the work tables and deletes all their rows.
void EmptyWorkTables();
// The export name as the dumps' first column holds it: apostrophes as grave accents.
std::string StoredName(const std::string& name);

// The option bits of a dialog's check boxes and radio buttons (bit, control id).
int OptionsFromControls(HWND dialog, const std::pair<int, int>* controls, size_t count);
void ControlsFromOptions(HWND dialog, const std::pair<int, int>* controls, size_t count, int options);

// The dialog whose status line (49), item line (50) and progress bar (72)
// the archive work writes into; null for none.
void SetArchiveDialog(HWND dialog);
HWND ArchiveDialog();
void ShowStatus(int textId);
void ShowItem(const std::string& text);
void ProgressRange(int count);
void ProgressStep();

// The packer's export sequence: the work folder's icons, bitmaps,
// application pictures and dumps into the archive. The packer's result.
int PackWorkFolder(const WorkFolder& work, const std::string& archive);
// The import sequence: the members into the work folder by their patterns.
int UnpackArchive(const std::string& archive, const WorkFolder& work);

}  // namespace vuarc
