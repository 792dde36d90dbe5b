// The index rebuilder of the per-unit log tables: its dialog runs the work
// and closes itself when it is done.
#include "IndexDlg.h"

class CKeybuildApp {
public:
    int Run() {
        InitCommonControls();
        CZR2LOG_Table_Prg dlg;
        return dlg.DoModal() == 0 ? 0 : 1;
    }
};

int main() {
    CKeybuildApp app;
    return app.Run();
}
