// A session with the suite's schema, TESK.INI naming the program folder as
// the install folder, and message boxes answered and recorded.
#pragma once

#include <dirent.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Setup.h"
#include "ZR32.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/profile.h"
#include "zrtest/db_fixture.h"

namespace setuptest {

// The base session comes up first, because the INI paths and the install folder come from it, and
// goes down last.
class SetupTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        ::Setup() = SetupState{};
        WritePrivateProfileString("Systeminfo", "ZRServerMode", "0", TeskIniFile());
        WritePrivateProfileString("Install", "DefaultDir", (install() + "\\").c_str(), TeskIniFile());
        // The handler keeps a pointer to this fixture, so TearDown removes it before anything
        // else.
        boxes_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            captions.push_back(r.caption);
            // The low four bits hold the button set and the icon flags lie above them: MB_YESNO
            // with a question icon is 0x24, which leaves 4. Boxes without a No button get IDOK.
            const UINT buttons = r.type & 0xF;
            return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? answer : IDOK;
        });
    }
    void TearDown() override {
        boxes_.reset();
        DbCloseAllC();
        ::Setup() = SetupState{};
        SchemaTest::TearDown();
    }
    std::string install() const { return session().program_dir(); }
    std::string file(const std::string& name) const { return install() + "/" + name; }
    static std::string Read(const std::string& path) {
        // Binary mode keeps "\r\n" as it was written. A file that does not exist reads as empty
        // text.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Mlnk(const char* section, const char* key) {
        // The default text tells a missing key from one that is present but empty.
        char buf[512] = {};
        GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, GetINIFullPath("MLNK.INI"));
        return buf;
    }
    std::string Tesk(const char* section, const char* key) {
        char buf[512] = {};
        GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, TeskIniFile());
        return buf;
    }
    // Names in the program folder, to see that a save leaves nothing behind.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(install().c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            closedir(d);
        }
        // readdir gives names in no fixed order, so they are sorted to make two listings
        // comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The working record read as the settings dialog reads it.
    SetupConfig& ReadWork() {
        // The defaults come first because the read takes them as its input.
        SetupDefaults(::Setup().defaults);
        SetupReadConfig(::Setup().work, ::Setup().defaults, nullptr);
        return ::Setup().work;
    }

    std::vector<std::string> boxes, captions;
    // Looked up when a box appears, so a test can change it between two clicks.
    int answer = IDYES;

private:
    std::unique_ptr<zrm::ScopedMessageBoxHandler> boxes_;
};

}  // namespace setuptest
