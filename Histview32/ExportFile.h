// The export and import file dialogs: the export folder, the file list with
// its mask, the name rules of an export file, the "Save Export file" and
// "Export logs" dialogs, and a static control turned into a progress bar.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int IDD_EXPORT = 27;
constexpr int IDD_EXPORTPROGRESS = 28;

// Shared by the export and the import, one each per process.
extern char g_ExportDirectory[257];  // empty until a file dialog first opens
extern char g_FileMask[257];         // "*.csv"
extern char g_DefaultExtension[8];   // ".csv"
extern char g_ExportPath[257];       // the file chosen last
extern char g_ListSelection[129];    // the entry taken last from a file list
extern char g_SavedEditText[257];    // the name typed, kept once before a list selection
extern bool g_SavedEditFlag;
extern HWND g_ExportDialog;          // the "Export logs" dialog while an export runs
// The folder the file lists stand in (the directory a relative name means).
extern char g_CurrentDirectory[257];

// Directory (always ending in a backslash, empty when the path holds
// neither a colon nor a backslash) and file part of a path.
void SplitPath(char* directory, char* file, const char* path);
// The file part's extension (from its last '.') replaced, or appended.
void ReplaceExtension(char* path, const char* extension);
// The name rules; false after a message (the path may have been corrected).
bool CheckExportFileName(HWND dialog, char* path);
// The export folder (or the current one) listed with the mask into the list
// box, the folder shown in 202; the name text put into 201.
void FillFileList(HWND dialog, int listId, const char* nameText);
// The selected entry of a file list: a folder ("name\"), a drive ("c:")
// or a file; true for a folder or a drive.
bool SelectFileListEntry(HWND dialog, int listId, char* entry, int size);
// The export folder read from [Install] EXPDIR when still empty, shown in 202.
void ShowExportDirectory(HWND dialog);
// The folder of a relative or absolute directory text, as an absolute text.
std::string ResolveDirectory(const std::string& directory);

// A static control as a progress bar of the given range and back.
void AttachProgressBar(HWND dialog, int controlId, int32_t range);
void DetachProgressBar(HWND dialog, int controlId);
void SetProgressBarPos(int32_t position);
void StepProgressBar(int32_t step);
int32_t ProgressBarPos();

// A message box of a text of the program with an empty caption.
int ShowTextBox(HWND owner, int textId, UINT style);

INT_PTR CALLBACK ExportFileDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ExportProgressDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
