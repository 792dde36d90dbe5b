// The readers of a unit's description files: the components of device.xml,
// the parameter groups of groups.xml, groups.xml written from pview.xml byte
// for byte, and files the collector refuses (a document type with an
// external entity, nesting beyond its bound).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ZR2LOGC.h"
#include "zrtest/session_fixture.h"

namespace {

// Each test in a session and folder of its own (the readers trace).
class Description : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        dir_ = std::filesystem::path(session().root()) / "unit";
        std::filesystem::create_directories(dir_);
        job_.Uploading().SetFolder(dir_.string());
    }
    int32_t Parse(const char* kind, const std::string& text) {
        std::ofstream(dir_ / kind, std::ios::binary) << text;
        return parser_.ParseDescriptionFile(kind, (dir_ / kind).string());
    }
    std::string Written() const {
        std::ifstream in(dir_ / "groups.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool HasGroupsFile() const { return std::filesystem::exists(dir_ / "groups.xml"); }

    std::filesystem::path dir_;
    ZR2MsgServer job_;
    xmlParserClass parser_{&job_};
};

TEST_F(Description, DeviceComponentsInDocumentOrder) {
    ASSERT_EQ(Parse("device.xml", "<?xml version=\"1.0\"?>\n<COMPONENT name=\"x\" cid=\"9\">"
                                  "<COMP name=\"Unit\" className=\"cDevice\" cid=\"1\"/>"
                                  "<VAR/><COMP className=\"cLogGroup\" name=\"Temperatures\" cid=\" +3\"/>"
                                  "<COMP name=\"Alarms\" className=\"cLogGroup\"/></COMPONENT>"),
              0);
    const auto& c = job_.Components().components;
    ASSERT_EQ(c.size(), 3u) << "the COMPONENT element's attributes are never read";
    EXPECT_EQ(c[0].name, "Unit");
    EXPECT_EQ(c[1].className, "cLogGroup");
    EXPECT_EQ(c[1].cid, 3);
    EXPECT_EQ(c[2].cid, 0) << "no cid";
    EXPECT_EQ(job_.Components().CountLogGroups(), 2);
}

TEST_F(Description, ParameterGroupsAndTheirEdgeRules) {
    ASSERT_EQ(Parse("groups.xml",
                    "<?xml version=\"1.0\"?>\n<groups xmlns:zr2=\"urn:zrm:zr2\">"
                    "<groupname zr2:name=\"Alarms\" zr2:groupsdisable=\"no\">"
                    "<parameter zr2:parametertext=\"High\" zr2:dbid=\"17\" zr2:address=\"zr2.0.1.17\"/>"
                    "<parameter zr2:dbid=\"18\" zr2:parametertext=\"Low\"/>"  // dbid before the text: lost
                    "</groupname>"
                    "<groupname zr2:groupsdisable=\"all\" zr2:name=\"Hidden\"><parameter zr2:parametertext=\"X\"/></groupname>"
                    "<groupname zr2:name=\"Gone\" zr2:groupsdisable=\"all\"><parameter zr2:parametertext=\"Y\"/></groupname>"
                    "<parameter zr2:parametertext=\"Outside\"/>"
                    "</groups>"),
              0);
    const auto& g = job_.Components().groups;
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].name, "Alarms");
    ASSERT_EQ(g[0].parameters.size(), 2u);
    EXPECT_EQ(g[0].parameters[0].address, "zr2.0.1.17");
    EXPECT_EQ(g[0].parameters[1].text, "Low");
    EXPECT_EQ(g[0].parameters[1].dbid, "17") << "keeps the dbid of the parameter before";
    std::string name;
    EXPECT_TRUE(job_.Components().FindParameterName(1, 17, name));
    EXPECT_EQ(name, "Alarms, High");
}

// A parameter view with the example section, a disabled section and the edge rules.
const char* const kPview =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<html xmlns:zr2=\"urn:unit\"><head><title>t</title></head><body><servicetool>"
    "<div zr2:groupsdisable=\"no\"><form>"
    "<span>Before any heading</span>"
    "<h2>Alarms</h2>"
    "<table><tr><td><span>High alarm</span></td>"
    "<td><input type=\"text\" zr2:dbid=\"41\" zr2:address=\"zr2.0.2.41\" name=\"x\"/></td></tr>"
    "<tr><td><span>Low</span><span>Low &amp; &lt;delay&gt;</span></td>"
    "<td><input zr2:dbid=\"42\" value=\"a&quot;b\"/></td></tr></table>"
    "<h2></h2>"
    "<h2>Defrost 5%</h2>"
    "</form></div>"
    "<div zr2:groupsdisable=\"all\"><form><h2>Service</h2>"
    "<table><tr><td><span>Hidden</span></td><td><input type=\"text\" zr2:dbid=\"50\"/></td></tr></table>"
    "</form></div>"
    "</servicetool></body></html>\n";

TEST_F(Description, GroupsFileWrittenFromTheParameterViewByteForByte) {
    ASSERT_EQ(Parse("pview.xml", kPview), 0);
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
        "<groups xmlns:zr2=\"urn:zrm:zr2\">\r\n"
        "<groupname zr2:name=\"Alarms\" zr2:groupsdisable=\"no\">\r\n"
        "<parameter zr2:parametertext=\"High alarm\" type=\"text\" zr2:dbid=\"41\"/>\r\n"
        "<parameter zr2:parametertext=\"Low\"/>\r\n"
        "<parameter zr2:parametertext=\"Low &amp; &lt;delay&gt;\" zr2:dbid=\"42\" value=\"a&quot;b\"/>\r\n"
        " </groupname>\r\n"
        "<groupname zr2:name=\"Defrost 5&#37;\">\r\n"
        " </groupname>\r\n"
        "<groupname zr2:name=\"Service\">\r\n"
        " </groupname>\r\n"
        "</groups>\r\n";
    EXPECT_EQ(Written(), expected);

    // The file it wrote reads back as the parameter groups.
    ASSERT_EQ(parser_.ParseDescriptionFile("groups.xml", (dir_ / "groups.xml").string()), 0);
    const auto& g = job_.Components().groups;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].parameters.size(), 3u);
    EXPECT_EQ(g[0].parameters[2].text, "Low & <delay>");
}

TEST_F(Description, FilesTheCollectorRefuses) {
    // An external entity: nothing outside the file is read, the file is refused.
    std::ofstream(dir_ / "secret.txt") << "secret";
    const std::string entity = "<?xml version=\"1.0\"?>\n<!DOCTYPE COMPONENT [<!ENTITY s SYSTEM \"" +
                               (dir_ / "secret.txt").string() +
                               "\">]>\n<COMPONENT><COMP name=\"&s;\" className=\"cLogGroup\" cid=\"1\"/></COMPONENT>";
    EXPECT_NE(Parse("device.xml", entity), 0);
    EXPECT_TRUE(job_.Components().components.empty());
    // An internal document type is refused as well (no entity is ever expanded).
    EXPECT_NE(Parse("device.xml", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>"), 0);

    // A hundred levels deep: refused, and no half-written groups.xml stays behind.
    std::string deep = "<?xml version=\"1.0\"?>\n<html><body><servicetool><div><form><h2>G</h2>";
    for (int i = 0; i < 100; ++i) deep += "<span>";
    for (int i = 0; i < 100; ++i) deep += "</span>";
    deep += "</form></div></servicetool></body></html>";
    EXPECT_NE(Parse("pview.xml", deep), 0);
    EXPECT_FALSE(HasGroupsFile());
    std::string deepDevice = "<?xml version=\"1.0\"?>\n";
    for (int i = 0; i < 100; ++i) deepDevice += "<COMP>";
    for (int i = 0; i < 100; ++i) deepDevice += "</COMP>";
    EXPECT_NE(Parse("device.xml", deepDevice), 0);

    // A file that is not well-formed counts its errors; a missing one fails.
    EXPECT_NE(Parse("groups.xml", "<groups><groupname></groups>"), 0);
    EXPECT_NE(parser_.ParseDescriptionFile("groups.xml", (dir_ / "none.xml").string()), 0);
    // And the readers still work afterwards.
    job_.Components().components.clear();
    EXPECT_EQ(Parse("device.xml", "<COMPONENT><COMP name=\"a\" className=\"cLogGroup\" cid=\"4\"/></COMPONENT>"), 0);
    EXPECT_EQ(job_.Components().CountLogGroups(), 1);
}

// Every parameter view starts at the top, however the one before it ended and
// whether or not groups.xml can be written: a view refused for its depth, then
// a deep view into a folder that does not exist, then the example view.
TEST_F(Description, EachParameterViewStartsAtTheTopAfterARefusedOne) {
    std::string refused = "<?xml version=\"1.0\"?>\n<html><body><servicetool><div><form>";
    for (int i = 0; i < 41; ++i) refused += "<span>";
    for (int i = 0; i < 41; ++i) refused += "</span>";
    refused += "</form></div></servicetool></body></html>";
    EXPECT_NE(Parse("pview.xml", refused), 0);

    std::string deep = "<?xml version=\"1.0\"?>\n<html><head/><body><servicetool><div><form><h2>Deep</h2><table><tr><td>";
    for (int i = 0; i < 30; ++i) deep += "<span>x";
    for (int i = 0; i < 30; ++i) deep += "</span>";
    deep += "</td></tr></table></form></div></servicetool></body></html>";
    std::ofstream(dir_ / "deep.xml", std::ios::binary) << deep;
    job_.Uploading().SetFolder((dir_ / "missing" / "folder").string());
    EXPECT_EQ(parser_.ParseDescriptionFile("pview.xml", (dir_ / "deep.xml").string()), 0)
        << "the view is read even where groups.xml cannot be written";
    EXPECT_FALSE(HasGroupsFile());

    job_.Uploading().SetFolder(dir_.string());
    ASSERT_EQ(Parse("pview.xml", "<?xml version=\"1.0\"?>\n<html xmlns:zr2=\"urn:unit\"><head/><body><servicetool><div><form><h2>Alarms</h2>"
                                 "<table><tr><td><span>High</span></td><td><input zr2:dbid=\"41\"/></td></tr></table>"
                                 "</form></div></servicetool></body></html>"),
              0);
    EXPECT_NE(Written().find("<groupname zr2:name=\"Alarms\">\r\n<parameter zr2:parametertext=\"High\" zr2:dbid=\"41\"/>"),
              std::string::npos)
        << Written();
}

// The description folders lie under the working folder: the test's own.
class Folders : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(session().root());
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        SessionTest::TearDown();
    }
    std::filesystem::path old_;
};

TEST_F(Folders, VersionTextsAndUnitFolders) {
    struct Case {
        uint32_t version;
        uint8_t letter;
        const char* text;
    } cases[] = {
        {3 | 20 << 8, 'B', "3.2xB"},
        {3 | 20 << 8, 0, "3.2x"},
        {3 | 20 << 8, 200, "3.2x"},
        {3 | 20 << 8, '<', "3.2x"},  // only letters and digits name a folder
        {7 | 255 << 8, '9', "7.25x9"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZR2MsgServer::VersionText(c.version, c.letter), c.text) << c.text;
    ZR2MsgServer job;
    job.SetDescriptionBase();
    const std::string base = job.DescriptionBase();
    EXPECT_EQ(base.substr(base.size() - 16), "/ZR2DesFile/Data");
    EXPECT_EQ(job.VersionFolder("003A012", 5, 0), base + "/003A012/5.0x");
    EXPECT_EQ(job.VersionFolder("../..", 5, 0), base + "/unit/5.0x") << "no dots, no separators";
    EXPECT_EQ(job.VersionFolder("0/3.A-1", 5, 'x'), base + "/03A1/5.0xx");
}

}  // namespace
