// The language-text importer: a silent import of the path on the command
// line, or the dialog, which refuses to run beside the main menu.
#include "LanguageTextImporter.h"
#include "ZRMDBIMPORT.h"

class CZRMDBIMPORTApp {
public:
    int Run(int argc, char** argv) {
        InitCommonControls();
        HINSTANCE instance = nullptr;  // the program's own resources
        if (argc == 2 && argv[1][0] != '\0') {
            // A silent run says only by its log and its exit status that a
            // file was refused.
            LanguageTextImporter importer(true);
            const bool done = importer.Import(argv[1]);
            return done && importer.refused() == 0 ? 0 : 1;
        }
        if (MainMenuRunning()) {
            MessageBox(nullptr, "ZRM is running. Please close ZRM and Retry!", "ZRMDBImport", MB_OK);
            return 2;
        }
        CZRMDBIMPORTDlg dlg(instance);
        dlg.DoModal();
        return 0;
    }
};

int main(int argc, char** argv) {
    CZRMDBIMPORTApp app;
    return app.Run(argc, argv);
}
