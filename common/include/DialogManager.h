// The dialog manager of the plain programs: modeless dialogs opened by
// template id and spoken to by template id only, a registry of the open
// dialogs, change flags for the controls of up to six templates, and
// warnings shown above every open dialog.
//
// The program gives it its main window (owner of every dialog and warning
// box) and the one dialog procedure that every dialog it opens gets. All
// state is per process and used from the main thread only.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kDlgRegistrySize = 30;    // open dialogs
constexpr int kDlgSlotCount = 6;        // change-tracked templates
constexpr int kDlgFlagCount = 400;      // control ids 0..399 have a flag

// Change flags of a control.
enum : int32_t {
    DlgFlagUnchanged = 0,
    DlgFlagChanged = 1,     // the user changed it
    DlgFlagNotify = 2,      // its WM_COMMAND is reported to the owner window
};

// DlgOpen's mode that shows the dialog centred on its parent.
constexpr short kDlgOpenCentred = 4;

// ---- what the program supplies ----
void DlgSetMainWindow(HWND mainWindow);
HWND DlgMainWindow();
// The procedure of every dialog DlgOpen creates; the resources of `instance`
// hold the templates (null: the program's own).
void DlgSetModuleProc(DLGPROC proc, HINSTANCE instance = nullptr);

// ---- change-tracked templates ----
short DlgSlotAlloc(short templateId);
short DlgSlotFree(short templateId);
short DlgFindTemplateSlot(short templateId);

// ---- the registry of open dialogs ----
short DlgRegister(short templateId, HWND window);
short DlgTemplateOfWindow(HWND window);
HWND DlgWindowOfTemplate(short templateId);
short DlgUnregister(short templateId);
// The number of registered dialogs and the window of entry i.
short DlgRegisteredCount();
HWND DlgRegisteredWindow(short entry);

// ---- opening and closing ----
short DlgOpen(short templateId, short mode);
short DlgClose(short templateId);
short DlgActivate(short templateId);
// Whether the last DlgOpen asked for centred mode.
bool DlgCentringFlag();
// The window of the last DlgOpen; INVALID_HANDLE_VALUE-like (HWND)-1 after a DlgClose.
HWND DlgLastCreated();

// ---- fields and controls ----
// type 1: *(const int16_t*)value as a signed number; 2: a text; 3: an int32 check state.
short DlgSetField(short templateId, short type, short item, const void* value);
// type 1: into an int16; 2: the text (at most 5000 characters, the buffer
// holds 5001); 3: the check state into an int32.
short DlgGetField(short templateId, short type, short item, void* value);
short DlgSetRadioGroup(short count, short templateId, short item1, short item2, short item3, short item4,
                       short item5, short item6, short selected);
// action 1 disables, 2 enables, 3 focuses the control.
short DlgItemState(short templateId, short action, short item);

// ---- change flags ----
void DlgMarkChanged(HWND owner, short templateId, short item);
void DlgClearChanged(short templateId, short item);
short DlgTakeChanged(short templateId, short item, short* changed);
// The flag of a control (0 for a template without a slot or an id of 400 and above).
int32_t DlgChangeFlag(short templateId, short item);
// Marks a control as changed by the user (nothing without a slot).
void DlgSetChanged(short templateId, short item);
// The owner window the last DlgMarkChanged recorded.
HWND DlgOwnerWindow();

// ---- redraw and list boxes ----
short DlgItemRedraw(short templateId, short item, short on);
// operation 1 add, 2 insert at index, 3 delete at index, 4 remove all, 5 select, 6 clear the selection.
short DlgListOp(short templateId, short item, short index, const char* text, short operation);
short DlgListGetSel(short templateId, short item, short* index);
short DlgListGetText(short templateId, short item, short index, char* text);

// A warning above every open dialog: they are disabled while it is up.
void DlgMessageBox(const char* text);
