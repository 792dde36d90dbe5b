// The optimiser editor (dialog 158), its advanced settings (166) and the
// evaporator and compressor pickers (159, 160).
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "EditCtrlEx.h"
#include "FixedText.h"
#include "McfEditor.h"
#include "Optimiser.h"
#include "OptimiserHistory.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

// Ids are unique only within one dialog: 1134 is the offset check in the editor and the alarm
// check in the advanced settings. The button ids start at 3 because 1 and 2 are IDOK and IDCANCEL.
enum : int {
    kName = 1129, kOffsetDisable = 1134, kOffsetShown = 1130, kEvaporators = 1146, kCompressor = 1147,
    kEvapCaption = 1149, kCompCaption = 1150,
    kHistory = 3, kSelectEvap = 4, kSelectComp = 5, kDefineDelay = 6, kAdvanced = 7,
    // advanced
    kPeriod = 1131, kFilter = 1132, kKp = 1133, kTn = 1135, kAlarmDelay = 1136, kAlarmEnable = 1134,
    kCommOption = 1171,
};
// Posted by the editor to itself, so that it is handled after the focus change that caused it has
// finished.
constexpr UINT kCheckDelayButton = WM_APP + 63;

// Text beyond 119 characters is cut; an empty field gives an empty string.
std::string ItemText(HWND dialog, int id) {
    char t[120] = {};
    GetDlgItemText(dialog, id, t, sizeof t);
    return t;
}

// Connects a dialog window to its C++ object. T needs a `dialog` member and a Handle method, and
// the object must outlive the window, which holds for the callers here because DialogBoxParam
// returns only after the dialog has closed.
template <typename T>
INT_PTR CALLBACK ObjectProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) SetWindowLongPtr(h, DWLP_USER, l);
    auto* self = reinterpret_cast<T*>(GetWindowLongPtr(h, DWLP_USER));
    // Windows sends some messages, WM_SETFONT for one, before WM_INITDIALOG; no object is stored
    // yet at that point.
    if (!self) return FALSE;
    // Set before Handle runs, since the initialisation there already addresses controls through
    // it.
    if (msg == WM_INITDIALOG) self->dialog = h;
    return self->Handle(msg, w, l);
}

// ---- advanced settings ----

struct AdvancedDlg {
    HWND dialog = nullptr;
    // A working copy. The opener takes it over after IDOK and drops it after Cancel.
    OptimiserAdvancedValues v;
    CEditCtrlEx edits[5];
    // The order matters: edits and the ranges table in Handle are indexed in step with this array.
    static constexpr int kEdits[5] = {kPeriod, kFilter, kKp, kTn, kAlarmDelay};

    void Show() {
        SetDlgItemInt(dialog, kPeriod, static_cast<UINT>(v.period), TRUE);
        SetDlgItemInt(dialog, kFilter, static_cast<UINT>(v.filter), TRUE);
        // OK reads these texts back, so the shown precision is what remains: a kp of 1.26 appears
        // as "1.3" and returns as 1.3.
        char t[32];
        std::snprintf(t, sizeof t, "%.1f", v.kp);
        SetDlgItemText(dialog, kKp, t);
        std::snprintf(t, sizeof t, "%.0f", v.tn);
        SetDlgItemText(dialog, kTn, t);
        SetDlgItemInt(dialog, kAlarmDelay, static_cast<UINT>(v.alarmDelay), TRUE);
        CheckDlgButton(dialog, kAlarmEnable, v.alarmEnable ? BST_CHECKED : BST_UNCHECKED);
        // Compared with 1 and not with zero, because 255 marks an option that the gateway does not
        // offer and must show unchecked.
        CheckDlgButton(dialog, kCommOption, v.commOption == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    // A field left: zero (also empty or not a number) asks for a value; another value is taken.
    void Take(int id) {
        const std::string text = ItemText(dialog, id);
        const double value = std::atof(text.c_str());
        // The early return leaves v with its former value, while the field keeps the text that was
        // typed.
        if (value == 0.0) {
            MessageBox(dialog, LoadMcfText(250).c_str(), LoadMcfText(57374).c_str(), MB_OK);
            return;
        }
        // The three int16_t fields lose a fraction in the cast, so 7.9 is taken as 7; kp and tn
        // keep theirs.
        switch (id) {
            case kPeriod: v.period = static_cast<int16_t>(value); break;
            case kFilter: v.filter = static_cast<int16_t>(value); break;
            case kKp: v.kp = static_cast<float>(value); break;
            case kTn: v.tn = static_cast<float>(value); break;
            case kAlarmDelay: v.alarmDelay = static_cast<int16_t>(value); break;
        }
    }
    void TakeChecks() {
        v.alarmEnable = IsDlgButtonChecked(dialog, kAlarmEnable) == BST_CHECKED;
        // An option that is not available keeps its 255, so the marker is not overwritten with 0.
        if (v.optionAvailable) v.commOption = IsDlgButtonChecked(dialog, kCommOption) == BST_CHECKED;
        EnableWindow(GetDlgItem(dialog, kAlarmDelay), v.alarmEnable && !v.readOnly);
    }
    INT_PTR Handle(UINT msg, WPARAM w, LPARAM) {
        if (msg == WM_INITDIALOG) {
            // Limits in the order of kEdits. The pair for kp is a filler, because its range of 0.2
            // to 2.0 does not fit in integers and is set separately in the loop.
            const int ranges[5][2] = {{5, 30}, {300, 3000}, {0, 0}, {300, 3000}, {0, 1440}};
            for (int i = 0; i < 5; ++i) {
                edits[i].SubclassWindow(GetDlgItem(dialog, kEdits[i]));
                if (kEdits[i] == kKp) edits[i].SetNumRange(0.2f, 2.0f, false, false);
                else edits[i].SetNumRange(ranges[i][0], ranges[i][1], false, false);
            }
            Show();
            EnableWindow(GetDlgItem(dialog, kAlarmDelay), v.alarmEnable && !v.readOnly);
            EnableWindow(GetDlgItem(dialog, kCommOption), v.optionAvailable && !v.readOnly);
            // OK is disabled as well, so a read-only dialog can be left only through Cancel and
            // hands nothing back.
            if (v.readOnly)
                for (int id : std::initializer_list<int>{kAlarmEnable, kAlarmDelay, kPeriod, kFilter, kTn, kKp, IDOK})
                    EnableWindow(GetDlgItem(dialog, id), FALSE);
            ZRShowDlgTxtTaskName("PLANTFUN", IDD_OPTIMISER_ADVANCED, dialog);
            return TRUE;
        }
        if (msg != WM_COMMAND) return FALSE;
        const int id = LOWORD(w), code = HIWORD(w);
        for (int e : kEdits)
            if (id == e && code == EN_KILLFOCUS) Take(id);
        if (code != BN_CLICKED) return TRUE;
        if (id == kAlarmEnable || id == kCommOption) TakeChecks();
        else if (id == IDOK) {
            // Pressing Enter can trigger OK while an edit still has the focus, so no EN_KILLFOCUS
            // has come for it. The fields are therefore read once more. Those that read as zero
            // are passed over without a message and keep their last accepted value.
            for (int e : kEdits)
                if (std::atof(ItemText(dialog, e).c_str()) != 0.0) Take(e);
            TakeChecks();
            EndDialog(dialog, IDOK);
        } else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
};

// ---- pickers ----

struct PickerDlg {
    HWND dialog = nullptr;
    int id = 0;
    const char* gateway = nullptr;
    // 255 stands for no function; the picker then closes at once as cancelled.
    uint8_t number = 255;
    std::string name;
    // The editor's own list, not owned here and handed to the scan. The choice is collected in
    // `list`, so a cancelled picker leaves the editor's selection to the caller.
    CMultiParmList* editorList = nullptr;
    std::unique_ptr<CMultiParmList> list;

    INT_PTR Handle(UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_INITDIALOG) {
            if (number == 255) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            list->functionNumber = number;
            ZRShowDlgTxtTaskName("PLANTFUN", id, dialog);
            SendDlgItemMessage(dialog, kName, EM_LIMITTEXT, 16, 0);
            // EM_LIMITTEXT restricts typing but not text set by the program, so the name is cut to
            // 16 characters here as well.
            SetDlgItemText(dialog, kName, name.substr(0, 16).c_str());
            // Each picker dialog holds just one of the two list views, and the dialog id tells
            // which.
            list->Attach(GetDlgItem(dialog, id == IDD_OPTIMISER_EVAPORATORS ? kEvaporators : kCompressor));
            list->ScanNetwork(gateway, editorList);
            return TRUE;
        }
        if (msg == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
            if (nm->hdr.code == LVN_ITEMCHANGED) list->OnItemChanged(*nm);
            return TRUE;
        }
        if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
            if (LOWORD(w) == IDOK) {
                // Has to happen while the list view still exists; Pick reads the result from
                // `list` after the dialog has gone.
                list->KeepSelection();
                EndDialog(dialog, IDOK);
            } else if (LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
        }
        return FALSE;
    }
};

// ---- the editor ----

class OptimiserEditor {
public:
    explicit OptimiserEditor(const McfEditContext& c) : ctx_(c) {}
    HWND dialog = nullptr;

    // The result is IDOK, IDCANCEL, kEditorRefused or kEditorDbFailure, as passed to EndDialog in
    // Handle and Ok.
    int Run(HWND owner) {
        return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OPTIMISER), owner,
                                               ObjectProc<OptimiserEditor>, reinterpret_cast<LPARAM>(this)));
    }

    INT_PTR Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_INITDIALOG:
                if (!Open()) EndDialog(dialog, kEditorDbFailure);
                return TRUE;
            case WM_NOTIFY: {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
                if (nm->hdr.idFrom == static_cast<UINT_PTR>(kEvaporators)) {
                    if (nm->hdr.code == LVN_ITEMCHANGED) {
                        evaporators_.OnItemChanged(*nm);
                        EnableWindow(GetDlgItem(dialog, kDefineDelay),
                                     !ctx_.viewOnly && evaporators_.selectedCount > 0);
                    } else if (nm->hdr.code == NM_CLICK) {
                        // A click on a row that is already selected changes no item and sends no
                        // LVN_ITEMCHANGED. Without this branch the button would stay disabled
                        // after the list had lost the focus once.
                        EnableWindow(GetDlgItem(dialog, kDefineDelay),
                                     !ctx_.viewOnly && evaporators_.selectedCount > 0);
                    } else if (nm->hdr.code == NM_KILLFOCUS) {
                        // Where the focus went is known once the change is through.
                        PostMessage(dialog, kCheckDelayButton, 0, 0);
                    } else if (nm->hdr.code == NM_DBLCLK) {
                        const bool any = evaporators_.selectedCount > 0;
                        EnableWindow(GetDlgItem(dialog, kDefineDelay), any && !ctx_.viewOnly);
                        if (any && !ctx_.viewOnly) DefineDelay();
                    }
                } else if (nm->hdr.idFrom == static_cast<UINT_PTR>(kCompressor) && nm->hdr.code == LVN_ITEMCHANGED) {
                    compressor_.OnItemChanged(*nm);
                }
                return TRUE;
            }
            case kCheckDelayButton:
                // If the focus moved to the button itself it has to stay enabled, or the click
                // that took the focus there would have no effect.
                if (GetFocus() != GetDlgItem(dialog, kDefineDelay)) EnableWindow(GetDlgItem(dialog, kDefineDelay), FALSE);
                return TRUE;
            case WM_COMMAND: {
                const int id = LOWORD(w), code = HIWORD(w);
                if (id == kName && code == EN_KILLFOCUS) {
                    const std::string t = ItemText(dialog, kName).substr(0, 16);
                    // whole_ is not reset when the old name is typed in again, so such an edit
                    // still leads to a save and a send.
                    if (t != name_) whole_ = true, name_ = t;
                    return TRUE;
                }
                if (code != BN_CLICKED) return TRUE;
                switch (id) {
                    case kOffsetDisable:
                        s_.offsetDisable = IsDlgButtonChecked(dialog, kOffsetDisable) == BST_CHECKED;
                        // From the first click on, a new function shows its offset too.
                        ShowOffset(true);
                        break;
                    case kHistory: RunOptimiserHistory(dialog, ctx_.gateway, ctx_.number); break;
                    case kSelectEvap: Pick(IDD_OPTIMISER_EVAPORATORS, evaporators_); break;
                    case kSelectComp: Pick(IDD_OPTIMISER_COMPRESSOR, compressor_); break;
                    case kDefineDelay: DefineDelay(); break;
                    case kAdvanced: Advanced(); break;
                    case IDOK: Ok(); break;
                    // After a failed send the stored definition differs from the gateway's.
                    case IDCANCEL: EndDialog(dialog, sendFailed_ ? kEditorRefused : IDCANCEL); break;
                }
                return TRUE;
            }
        }
        return FALSE;
    }

private:
    McfEditContext ctx_;
    // isNew_ means that no header row was found at opening. whole_ asks for the whole function to
    // be sent and, like the two changed flags, stays set once it is set, also after a failed send.
    bool isNew_ = false, sendFailed_ = false, whole_ = false, advancedChanged_ = false, delaysChanged_ = false;
    uint8_t headerStatus_ = 0;
    // name_ follows the edit field, nameAtStart_ is the name at opening and nameSaved_ the one
    // last written by Save; the log compares the last two.
    std::string name_, nameAtStart_, nameSaved_;
    // atOpening_ is the state before any edit. State compares the offset check with it, and the
    // log takes its old values from it.
    OptimiserSettings s_, atOpening_;
    CEvaporatorList evaporators_;
    CCompList compressor_;
    bool offsetShown_ = false;

    // Returns false after a database failure, and Handle then ends the dialog with
    // kEditorDbFailure. A missing header or settings row is no failure: the defaults of the
    // members stand in for it.
    bool Open() {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", ctx_.number);
        SetDlgItemText(dialog, IDC_ED_NUMBER, number);
        // Both lists need the function number before they are loaded.
        evaporators_.functionNumber = compressor_.functionNumber = ctx_.number;
        SendDlgItemMessage(dialog, kName, EM_LIMITTEXT, 16, 0);
        std::string typeName;
        GetMcfTypeName(ctx_.type, typeName);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_OPTIMISER, dialog);
        evaporators_.Attach(GetDlgItem(dialog, kEvaporators));
        compressor_.Attach(GetDlgItem(dialog, kCompressor));
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        McfRow h{};
        const short st = ReadMcfRow(ctx_.number, 0, 0, 0, h, DbOpGetEqual);
        if (st == 4 || st == 9) {
            isNew_ = true;
            name_ = LoadMcfText(1008);
        } else if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        } else {
            name_ = HeaderName(h);
            headerStatus_ = HeaderStatus(h);
            // The order counts: mode 1 creates the compressor item, and mode 2 adds the output to
            // it. The first failure skips the remaining loads.
            if (!evaporators_.LoadFromMcdef(ctx_.gateway, ctx_.number, kSlotInputs) ||
                !compressor_.LoadFromMcdef(ctx_.gateway, ctx_.number, 1) ||
                !compressor_.LoadFromMcdef(ctx_.gateway, ctx_.number, 2))
                return false;
            McfRow r{};
            const short rs = ReadMcfRow(ctx_.number, kSlotSettings, 1, 0, r, DbOpGetEqual);
            if (rs == 0) s_ = OptimiserSettingsOfRow(r);
            else if (rs != 4 && rs != 9) {
                ReportDbError("MCDEF", rs);
                return false;
            }
            // The section in the settings row overrides the letter found during the load: section
            // 1 shows as B. Save turns the letter back into the number.
            if (compressor_.Count() == 1) {
                compressor_.items[0].data.letter = static_cast<char>('A' + s_.compressorSection);
                compressor_.Redraw();
            }
        }
        SetCursor(old);
        // Taken after loading and before the user can change anything, so later differences are
        // edits and not loaded values.
        atOpening_ = s_;
        nameAtStart_ = name_;
        SetDlgItemText(dialog, kName, name_.c_str());
        CheckDlgButton(dialog, kOffsetDisable, s_.offsetDisable ? BST_CHECKED : BST_UNCHECKED);
        // A new function shows its offset only once the check was clicked.
        ShowOffset(!isNew_);
        EnableWindow(GetDlgItem(dialog, kDefineDelay), FALSE);
        // While the function is started, its name and its controllers are locked; the offset check
        // and the advanced settings remain open to change.
        if (headerStatus_ & kHeaderStarted)
            for (int id : {kName, kSelectEvap, kSelectComp}) EnableWindow(GetDlgItem(dialog, id), FALSE);
        // Advanced and History stay usable when viewing. Advanced opens read-only then, and Cancel
        // is the way out of the editor.
        if (ctx_.viewOnly)
            for (int id : std::initializer_list<int>{IDOK, kOffsetDisable, kName, kEvaporators, kCompressor, kSelectEvap, kSelectComp})
                EnableWindow(GetDlgItem(dialog, id), FALSE);
        if (isNew_) EnableWindow(GetDlgItem(dialog, kHistory), FALSE);
        return true;
    }

    void ShowOffset(bool on) {
        // The trailing void() discards the result of the call, so that a function without a return
        // value can leave in the same statement.
        if (!on) return SetDlgItemText(dialog, kOffsetShown, ""), void();
        char t[32];
        // A disabled offset is shown as 0 whatever the gateway reported last; s_.actualOffset
        // itself is kept and shows again when the check is cleared.
        if (s_.offsetDisable) std::snprintf(t, sizeof t, "0");
        else std::snprintf(t, sizeof t, "%.1f", s_.actualOffset);
        SetDlgItemText(dialog, kOffsetShown, t);
    }

    void Pick(int id, CMultiParmList& target) {
        PickerDlg p;
        p.id = id;
        p.gateway = ctx_.gateway;
        p.number = ctx_.number;
        // Read from the field and not from name_, so the picker shows the text as it stands now.
        p.name = ItemText(dialog, kName);
        p.editorList = &target;
        if (id == IDD_OPTIMISER_EVAPORATORS) p.list = std::make_unique<CEvaporatorList>();
        else p.list = std::make_unique<CCompList>();
        p.list->columnMask = id == IDD_OPTIMISER_EVAPORATORS ? 17u : 0u;
        if (DialogBoxParam(nullptr, MAKEINTRESOURCE(id), dialog, ObjectProc<PickerDlg>, reinterpret_cast<LPARAM>(&p)) !=
            IDOK)
            return;
        // Reached only after OK. `modified` later decides whether the list rows are rewritten,
        // whether the whole function is sent and whether the log gets an input or output entry.
        if (target.RestoreSelection(*p.list, false) > 0) target.modified = true;
    }

    void DefineDelay() {
        const std::vector<int> sel = evaporators_.SelectedIndexes();
        if (sel.empty()) return;
        // The first selected evaporator supplies the starting value; the answer then goes to the
        // whole selection. Delays are held in seconds and asked for in minutes, so 1800 shows as
        // 30.
        int minutes = evaporators_.items[static_cast<size_t>(sel[0])].data.defrostDelay / 60;
        if (!RunDefrostDelay(dialog, minutes)) return;
        delaysChanged_ = true;
        // The seconds must fit in 16 bits, which allows 1092 minutes at most (65520 seconds).
        for (int i : sel) evaporators_.items[static_cast<size_t>(i)].data.defrostDelay = static_cast<uint16_t>(minutes * 60);
        evaporators_.Redraw();
    }

    void Advanced() {
        AdvancedDlg a;
        a.v.readOnly = ctx_.viewOnly;
        a.v.period = s_.period, a.v.filter = s_.filter, a.v.kp = s_.kp, a.v.tn = s_.tn;
        a.v.alarmEnable = s_.alarmEnable, a.v.alarmDelay = s_.alarmDelay, a.v.commOption = s_.commOption;
        // 255 marks the option as not offered. The dialog then disables its check, and the value
        // is not copied back below.
        a.v.optionAvailable = s_.commOption != 255;
        if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OPTIMISER_ADVANCED), dialog, ObjectProc<AdvancedDlg>,
                           reinterpret_cast<LPARAM>(&a)) != IDOK)
            return;
        // Copies a value only if it differs and notes the change. The flag is not cleared when a
        // later visit restores the old value.
        auto take = [&](auto& field, auto value) {
            if (field != value) field = value, advancedChanged_ = true;
        };
        take(s_.alarmEnable, a.v.alarmEnable);
        take(s_.alarmDelay, a.v.alarmDelay);
        take(s_.kp, a.v.kp);
        take(s_.tn, a.v.tn);
        take(s_.filter, a.v.filter);
        take(s_.period, a.v.period);
        if (a.v.optionAvailable) take(s_.commOption, a.v.commOption);
    }

    // Bit 0 stands for changed settings or delays, bit 1 for a changed name or controller list. A
    // new delay alone gives 1, with a new name as well 3; a value of 2 or more therefore means
    // that bit 1 is set.
    int State() const {
        int state = (advancedChanged_ || delaysChanged_ || s_.offsetDisable != atOpening_.offsetDisable) ? 1 : 0;
        if (evaporators_.modified || compressor_.modified || whole_) state |= 2;
        return state;
    }

    void Warn(int text, int focus) {
        McfMessageBox(text, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, focus));
    }

    // Checks the entries, saves to the database, sends to the gateway and writes the change log,
    // in that order. A failed check returns with the editor still open and nothing written.
    void Ok() {
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // OK pressed with Enter may arrive before the name field has lost the focus, so the name
        // is fetched again.
        const std::string t = ItemText(dialog, kName).substr(0, 16);
        if (t != name_) whole_ = true, name_ = t;
        SetCursor(old);
        if (name_.empty()) return Warn(237, kName);
        if (evaporators_.Count() == 0) return Warn(427, kEvaporators);
        // Exactly one compressor is needed, as Save and the settings row know a single section for
        // it.
        if (compressor_.Count() != 1) return Warn(428, kCompressor);
        const int state = State();
        // State was read before this line, so a new function without other edits still saves with
        // state 0, and isNew_ covers it there. At a second OK whole_ shows up as bit 1.
        if (isNew_ || evaporators_.modified || compressor_.modified || state >= 2) whole_ = true;
        // Without changes nothing is saved, sent or logged.
        if (state == 0 && !isNew_) return EndDialog(dialog, IDOK), void();
        if (!Save(state)) return EndDialog(dialog, IDCANCEL), void();
        McfDownloadInput in;
        std::memcpy(in.gateway, ctx_.gateway, sizeof in.gateway);
        in.number = ctx_.number;
        // With 0 the change concerns settings or delays alone; a new function, another name or
        // another controller list sends 1.
        in.wholeFunction = whole_ ? 1 : 0;
        GetMcfTypeCommandSet(ctx_.type, in.slots);
        const int result = RunDownload(dialog, in);
        if (result == kUpdateRefused) return EndDialog(dialog, kEditorRefused), void();
        // Nothing (or not all) reached the gateway, also after a local failure
        // or a refused password: the definition is stored but not sent, the
        // editor stays open so that OK can send it again.
        if (result == kUpdateLineBefore || result == kUpdateLineAfter || result == kUpdateLocal) {
            sendFailed_ = true;
            return;
        }
        sendFailed_ = false;
        int written = 0;
        // A change log that writes nothing (a name edited and restored) ends
        // the editor as a failed log does, though the definition was saved
        // and sent.
        if (!Log(written) || written == 0) return EndDialog(dialog, kEditorDbFailure), void();
        EndDialog(dialog, IDOK);
    }

    // Writes the header, the controller rows, the settings row and the evaporator rows in turn and
    // stops at the first failure. Ok then ends the editor with IDCANCEL and sends nothing.
    bool Save(int state) {
        if (!SaveMcfHeader(ctx_.number, ctx_.type, name_)) return false;
        nameSaved_ = name_;
        // The controller rows are rewritten only when the function is new or its name or lists
        // changed; the settings row and evaporator rows below are written each time.
        if (isNew_ || state >= 2) {
            if (!evaporators_.SaveToMcdef(ctx_.type, ctx_.number, 1) || !compressor_.SaveToMcdef(ctx_.type, ctx_.number, 1) ||
                !compressor_.SaveToMcdef(ctx_.type, ctx_.number, 2))
                return false;
        }
        McfRow r{};
        // The existing row is read first so that bytes the editor does not set, such as the
        // reported offset, survive the update.
        short rs = ReadMcfRow(ctx_.number, kSlotSettings, 1, 0, r, DbOpGetEqual);
        const bool rowNew = rs == 4 || rs == 9;
        if (rowNew) r = McfRowKey(ctx_.number, kSlotSettings, 1, 0);
        else if (rs != 0) {
            ReportDbError("MCDEF", rs);
            return false;
        }
        // '?' sorts before 'A' and gives section 0; the letter C gives 2.
        const uint8_t section =
            compressor_.Count() == 1 && compressor_.items[0].data.letter >= 'A'
                ? static_cast<uint8_t>(compressor_.items[0].data.letter - 'A')
                : 0;
        PutOptimiserSettings(r, s_, section);
        rs = rowNew ? DbInsertC("MCDEF", 0, &r, sizeof r) : DbUpdateC("MCDEF", 0, &r, sizeof r);
        if (rs != 0) {
            ReportDbError("MCDEF", rs);
            return false;
        }
        // Needed even when only a delay changed, since that sets no more than bit 0 and the block
        // above is skipped.
        return evaporators_.SaveToMcdef(ctx_.type, ctx_.number, 4) != 0;
    }

    bool Log(int& written) {
        // A new function has no earlier values to compare, so one event replaces the change lines,
        // and `written` is 1 to let Ok finish normally.
        if (isNew_) {
            written = 1;
            return LogMcfEvent(ctx_.gateway, {nameSaved_}, 1120);
        }
        OptimiserLogInput in;
        in.nameAtStart = nameAtStart_, in.nameSaved = nameSaved_;
        in.before = atOpening_, in.after = s_;
        in.advancedChanged = advancedChanged_, in.delaysChanged = delaysChanged_;
        const std::vector<std::string> lines = OptimiserLogLines(in);
        if (!lines.empty() && !LogMcfChanges(ctx_.gateway, nameSaved_, lines)) return false;
        // The captions are read from the dialog, so the log has to be written before EndDialog.
        // The numbers 1 and 2 are the list kinds of the evaporators and the compressor.
        std::vector<McfIoChange> io;
        if (evaporators_.modified) io.push_back({1, ItemText(dialog, kEvapCaption)});
        if (compressor_.modified) io.push_back({2, ItemText(dialog, kCompCaption)});
        if (!io.empty() && !LogMcfIoChanges(ctx_.gateway, nameSaved_, io)) return false;
        // Stays 0 when neither a line nor a list change was found, which Ok tells apart from a
        // completed log.
        written = static_cast<int>(lines.size() + io.size());
        return true;
    }
};

}  // namespace

// The temporary editor lives until Run returns, which is after the dialog has closed.
int RunOptimiserEditor(HWND owner, const McfEditContext& c) { return OptimiserEditor(c).Run(owner); }

// The dialog works on a copy, so v is unchanged unless the result is IDOK.
int RunOptimiserAdvanced(HWND owner, OptimiserAdvancedValues& v) {
    AdvancedDlg a;
    a.v = v;
    const int r = static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OPTIMISER_ADVANCED), owner,
                                                  ObjectProc<AdvancedDlg>, reinterpret_cast<LPARAM>(&a)));
    if (r == IDOK) v = a.v;
    return r;
}

// ---- resources ----

void AddOptimiserResources(zrm::Resources& r) {
    constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    constexpr DWORD kView = LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
    // The templates use the ids of the enum above. Ids 101 to 105 are plain labels that no code
    // here addresses. The compressor view allows a single selection, matching the one compressor
    // that Ok demands.
    r.dialogs.push_back({IDD_OPTIMISER, "Po optimizer setup", kDialog, 0, 0, 0, 420, 290, {
        {IDC_ED_NUMBER, "STATIC", "", SS_LEFT, 0, 8, 8, 20, 10},
        {kName, "EDIT", "", kEdit, 0, 32, 6, 90, 12},
        {kOffsetDisable, "BUTTON", "Po Offset disable", kCheck, 0, 140, 6, 90, 12},
        {101, "STATIC", "Actual offset", SS_LEFT, 0, 240, 8, 50, 10},
        {kOffsetShown, "EDIT", "", ES_READONLY | WS_BORDER, 0, 292, 6, 40, 12},
        {kEvapCaption, "STATIC", "Evaporator Controllers", SS_LEFT, 0, 8, 26, 200, 10},
        {kEvaporators, "SysListView32", "", kView, 0, 8, 38, 330, 120},
        {kCompCaption, "STATIC", "Compressor controller", SS_LEFT, 0, 8, 166, 200, 10},
        {kCompressor, "SysListView32", "", kView | LVS_SINGLESEL, 0, 8, 178, 330, 50},
        {kSelectEvap, "BUTTON", "Input select >>", kButton, 0, 346, 38, 66, 14},
        {kDefineDelay, "BUTTON", "Define Def. Delay", kButton, 0, 346, 56, 66, 14},
        {kSelectComp, "BUTTON", "Select >>", kButton, 0, 346, 178, 66, 14},
        {kHistory, "BUTTON", "History", kButton, 0, 346, 200, 66, 14},
        {kAdvanced, "BUTTON", "Advanced", kButton, 0, 346, 218, 66, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 130, 266, 60, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 210, 266, 60, 14},
    }});
    // Both pickers share one layout and differ in title, list id and selection style: several
    // evaporators may be chosen, but one compressor.
    for (int id : {IDD_OPTIMISER_EVAPORATORS, IDD_OPTIMISER_COMPRESSOR}) {
        const bool evap = id == IDD_OPTIMISER_EVAPORATORS;
        r.dialogs.push_back({id, evap ? "Select Evaporator" : "Select Compressor", kDialog, 0, 0, 0, 360, 200, {
            {kName, "EDIT", "", ES_READONLY | WS_BORDER, 0, 8, 6, 90, 12},
            {evap ? kEvaporators : kCompressor, "SysListView32", "", kView | (evap ? 0 : LVS_SINGLESEL), 0, 8, 24,
             344, 146},
            {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 110, 178, 60, 14},
            {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 190, 178, 60, 14},
        }});
    }
    r.dialogs.push_back({IDD_OPTIMISER_ADVANCED, "Advanced Po options", kDialog, 0, 0, 0, 220, 150, {
        {102, "STATIC", "Period", SS_LEFT, 0, 8, 8, 90, 10},
        {kPeriod, "EDIT", "", kEdit, 0, 110, 6, 50, 12},
        {103, "STATIC", "Filter", SS_LEFT, 0, 8, 24, 90, 10},
        {kFilter, "EDIT", "", kEdit, 0, 110, 22, 50, 12},
        {104, "STATIC", "Kp", SS_LEFT, 0, 8, 40, 90, 10},
        {kKp, "EDIT", "", kEdit, 0, 110, 38, 50, 12},
        {105, "STATIC", "Tn", SS_LEFT, 0, 8, 56, 90, 10},
        {kTn, "EDIT", "", kEdit, 0, 110, 54, 50, 12},
        {kAlarmEnable, "BUTTON", "Alarm enable", kCheck, 0, 8, 72, 90, 12},
        {kAlarmDelay, "EDIT", "", kEdit, 0, 110, 72, 50, 12},
        {kCommOption, "BUTTON", "Enable", kCheck, 0, 8, 90, 90, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 126, 60, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 120, 126, 60, 14},
    }});
    // 400 to 417 are the headings named in the column tables of the two lists, 427 and 428 the
    // warnings of Ok, and 436 to 438 the openings of log lines. 404 serves twice, as a heading and
    // in the line for changed delays.
    const std::pair<UINT, const char*> strings[] = {
        {400, "Case no."}, {402, "Sect."}, {404, "Def. Delay"},
        {406, "Message"}, {407, "RegCond"}, {408, "Ther. Air"}, {409, "Th. Cut in"},
        {410, "Th. Cut out"}, {411, "Circuit"}, {412, "dP0 out"}, {413, "P0 in"}, {414, "P0 SP in"},
        {415, "P0 Ref. in"}, {416, "P0 Ref. min in"}, {417, "P0 Ref. max in"},
        {427, "No Input controllers selected"}, {428, "No Output controllers selected"},
        {436, "Advanced Po optimizer parameters"}, {437, "Po optimizer alarm"}, {438, "Po optimizer alarm delay"},
    };
    for (const auto& [id, text] : strings) r.strings.emplace(id, text);
}
