// ExecUnzip against archives made by the zip tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "zrplatform/zipdll.h"
#include "zrtest/session_fixture.h"

namespace {

class Unzip : public zrtest::SessionTest {
protected:
    std::string Dir() const { return session().program_dir(); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(Dir() + "/" + name) << text; }
    std::string Read(const std::string& name) {
        std::ifstream in(Dir() + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Zip(const std::string& archive, const std::string& files) {
        ASSERT_EQ(std::system(("cd '" + Dir() + "' && zip -q " + archive + " " + files).c_str()), 0);
    }
};

TEST_F(Unzip, TakesTheNamedEntryElseTheOnlyOne) {
    Write("device.xml", "<device/>");
    Write("other.xml", "<other/>");
    Zip("two.zip", "other.xml device.xml");
    std::remove((Dir() + "/device.xml").c_str());
    EXPECT_EQ(ExecUnzip((Dir() + "/two.zip").c_str(), (Dir() + "/DEVICE.XML").c_str()), 0);
    EXPECT_EQ(Read("DEVICE.XML"), "<device/>");

    Write("pview.dat", "<pview/>");
    Zip("one.zip", "pview.dat");
    EXPECT_EQ(ExecUnzip((Dir() + "/one.zip").c_str(), (Dir() + "/pview.xml").c_str()), 0);
    EXPECT_EQ(Read("pview.xml"), "<pview/>");
}

TEST_F(Unzip, RefusesWhatItCannotTakeAndLeavesNothingHalf) {
    Write("a.xml", "a");
    Write("b.xml", "b");
    Zip("ab.zip", "a.xml b.xml");
    EXPECT_NE(ExecUnzip((Dir() + "/ab.zip").c_str(), (Dir() + "/c.xml").c_str()), 0) << "no such entry, two others";
    Write("broken.zip", "not an archive");
    EXPECT_NE(ExecUnzip((Dir() + "/broken.zip").c_str(), (Dir() + "/a2.xml").c_str()), 0);
    EXPECT_NE(ExecUnzip((Dir() + "/missing.zip").c_str(), (Dir() + "/a3.xml").c_str()), 0);
    EXPECT_NE(ExecUnzip((Dir() + "/ab.zip").c_str(), (Dir() + "/nofolder/a.xml").c_str()), 0);
    EXPECT_NE(ExecUnzip(nullptr, "x"), 0);
    std::ifstream none(Dir() + "/c.xml");
    EXPECT_FALSE(none.good());
    // An entry above the cap is refused (a sparse file of cap + 1 bytes compresses to little).
    ASSERT_EQ(std::system(("truncate -s " + std::to_string(zrm::kUnzipMaxBytes + 1) + " '" + Dir() + "/big.xml'").c_str()), 0);
    Zip("big.zip", "big.xml");
    std::remove((Dir() + "/big.xml").c_str());
    EXPECT_NE(ExecUnzip((Dir() + "/big.zip").c_str(), (Dir() + "/big.xml").c_str()), 0);
    std::ifstream big(Dir() + "/big.xml");
    EXPECT_FALSE(big.good());
}

}  // namespace
