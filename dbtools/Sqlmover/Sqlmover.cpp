// The schema upgrader: works through the table names of Sqlmover.txt in the
// current folder, writes Sqlmover_Status.txt there and ends. It stops at the
// first upgrade that fails, so a later run takes up from there.
#include <windows.h>
#include <zrplatform/paths.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TableUpgrader.h"

namespace {

constexpr size_t kWordMax = 19;

std::string Stamp() {
    const dbtool::Stamp t = dbtool::LocalStamp();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%d-%d  %d:%d:%d", t.day, t.month, t.year, t.hour, t.minute, t.second);
    return buf;
}

}  // namespace

class CSqlmoverApp {
public:
    int Run() {
        InitCommonControls();
        std::vector<std::string> words;
        std::ifstream list("Sqlmover.txt");
        for (std::string w; list >> w;) {
            if (w.size() <= kWordMax) words.push_back(w);
        }
        FILE* status = std::fopen("Sqlmover_Status.txt", "wb");
        if (status) {
            const std::string line(111, '_');
            std::fprintf(status,
                         "Sqlmover_Status\n\n\n%s\n Start Time\t\tTableName\t\t\t Status\t\t\t\t\tEnd Time"
                         "\n (DD-MM-YYYY HH:MM:SS)\t\t\t\t\t\t\t\t\t(DD-MM-YYYY HH:MM:SS)\n%s\n",
                         line.c_str(), line.c_str());
        }
        auto put = [&](const std::string& text) {
            if (status) {
                std::fputs(text.c_str(), status);
                std::fflush(status);
            }
        };
        int result = 0;
        for (const std::string& word : words) {
            std::unique_ptr<ITableUpgrader> upgrader = MakeUpgrader(word, status);
            if (!upgrader) continue;
            put(Stamp() + "\t");
            int16_t rc = upgrader->Migrate();
            // The reference counts are corrected as part of the same upgrade.
            if (rc == 0 && zrm::equal_nocase(word, "AUTOLOGD")) rc = upgrader->AfterMigrate();
            put(word + "\t\t\t" + (rc == 0 ? "SUCCESS" : "FAILED") + "\t\t\t\t" + Stamp() + "\n");
            upgrader.reset();
            if (rc != 0) {
                put("Stopped: the tables after " + word + " were not upgraded\n");
                result = 1;
                break;
            }
        }
        if (status) std::fclose(status);
        return result;
    }
};

int main() {
    CSqlmoverApp app;
    return app.Run();
}
