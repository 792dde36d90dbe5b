// The quick read of pushed alarms against the XML library's read: every
// document the quick reader takes must be taken or refused as the library
// does, into the same record.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"
#include "zrtest/push_client.h"

using namespace ulk;

namespace {

std::string Date(const DateTextBlock& d) {
    return std::string(d.year, sizeof d.year) + std::string(d.month, sizeof d.month) +
           std::string(d.day, sizeof d.day) + std::string(d.hour, sizeof d.hour) +
           std::string(d.minute, sizeof d.minute) + std::string(d.second, sizeof d.second);
}

// The fields of a record, one a line, for a comparison that names them.
std::string Fields(const AlarmDetailResponse& r) {
    std::ostringstream o;
    o << "ref " << r.ref << "\nstoreName " << r.storeName << "\nunitNumber " << int(r.unitNumber) << "\nunitName "
      << r.unitName << "\ndeviceName " << r.deviceName << "\ndeviceModel " << r.deviceModel << "\nnodetype "
      << r.nodetype << "\naddr " << int(r.addr) << "\nclass " << r.class_ << "\nname " << r.name << "\nstanding "
      << int(r.standing) << "\naction " << r.action << "\nacked_clearable " << int(r.acked_clearable)
      << "\nsetting " << r.setting << "\nreserved1 " << r.reserved1 << "\nacknowledgement_no "
      << int(r.acknowledgement_no) << "\nacknowledgement " << r.acknowledgement << "\nepoch_text "
      << Date(r.epoch_text) << "\nepoch_cleared_text " << Date(r.epoch_cleared_text) << "\nreserved2 "
      << r.reserved2 << "\nseverity " << r.severity << "\nstoreId1 " << r.storeId1 << "\nstoreId2 " << r.storeId2
      << "\nxmitNum " << r.xmitNum << "\nroutingAction " << r.routingAction << "\nactive_state "
      << int(r.active_state) << "\nacked_state " << int(r.acked_state) << "\ncleared_state "
      << int(r.cleared_state) << "\nepoch_text2 " << Date(r.epoch_text2) << "\nepoch_acked_text "
      << Date(r.epoch_acked_text) << "\nepoch_acked " << r.epoch_acked << "\nreserved3 " << r.reserved3
      << "\nepoch " << r.epoch << "\nepoch_cleared " << r.epoch_cleared << "\nipAddr " << r.ipAddr << "\nmacAddr ";
    for (uint8_t b : r.macAddr) o << int(b) << ' ';
    o << "\nepoch_inactive_text " << Date(r.epoch_inactive_text) << "\nepoch_inactive " << r.epoch_inactive
      << "\nlisted_as " << r.listed_as << "\nackUserAcct " << r.ackUserAcct << "\nclearUserAcct "
      << r.clearUserAcct << "\ndetail_error " << r.detail_error << "\naddr_text " << r.addr_text << "\nvalue "
      << r.value << "\nname_id " << r.name_id << "\n";
    return o.str();
}

struct Reads {
    bool taken = false, quickOk = false, libraryOk = false, chosenOk = false;
    std::string quick, library, chosen;
};

Reads ReadBoth(const std::string& doc) {
    auto* t = Transform::XmlTransform::Instance();
    Reads r;
    AlarmDetailResponse q, l, c;
    r.quickOk = t->ParsePushedAlarmQuickly(doc.c_str(), q, &r.taken);
    r.libraryOk = t->ParsePushedAlarmByLibrary(doc.c_str(), l);
    r.chosenOk = t->ParsePushedAlarm(doc.c_str(), c);
    r.quick = Fields(q);
    r.library = Fields(l);
    r.chosen = Fields(c);
    return r;
}

// Both readers agree where the quick one takes the document, and the
// reader chosen answers as the library does.
void ExpectAlike(const std::string& doc, const Reads& r) {
    EXPECT_EQ(r.chosenOk, r.libraryOk) << doc;
    if (r.libraryOk) {
        EXPECT_EQ(r.chosen, r.library) << doc;
    }
    if (!r.taken) return;
    EXPECT_EQ(r.quickOk, r.libraryOk) << doc;
    if (r.libraryOk) {
        EXPECT_EQ(r.quick, r.library) << doc;
    }
}

std::string Unit(int ref = 7) { return zrtest::UnitAlarm("10.0.0.5", ref, "High temp"); }

std::string Body() {  // the elements of a unit's alarm, without the root's tags
    std::string d = Unit();
    return d.substr(7, d.size() - 15);
}

TEST(QuickPushedRead, BorderDocumentsAreReadAsTheLibraryReadsThem) {
    const std::string b = Body();
    // 32 elements open at most: the root, 30 around, the ref within.
    std::string deepest = "<ref>5</ref>", deep;
    for (int k = 0; k < 30; ++k) deepest = "<e>" + deepest + "</e>";
    deep = "<e>" + deepest + "</e>";
    struct Case { std::string doc; bool taken; bool ok; };
    const Case cases[] = {
        {Unit(), true, true},
        {"<?xml version=\"1.0\"?>" + Unit(), true, true},
        {"<?xml version='1.0'?>\r\n" + Unit() + "\r\n", true, true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Unit(), false, true},
        {"<?xml version=\"1.1\"?>" + Unit(), false, true},
        {" <?xml version=\"1.0\"?>" + Unit(), false, false},
        {"\n\t " + Unit() + " \n", true, true},
        {"<alarm>\r\n<ref>5</ref>\r\n<name>a\r\nb\rc\r</name>\r</alarm>", true, true},
        {"<alarm><ref>5</ref><name>\tx  y\t</name><value/><setting /></alarm\n>", true, true},
        {"<alarm><ref>5</ref><name>x</name\t></alarm>", true, true},
        {"<alarm><ref>5</ref><name>x</name ></alarm>", false, false},  // " >" is escaped to a word
        {"<alarm><ref>5</ref><name>x</nam></alarm>", false, false},
        {"<alarm><ref>5</ref><name>x</name>", false, false},
        {"<alarm><ref>5</ref></alarm><alarm/>", false, false},
        {"<alarm><ref>5</ref></alarm>x", false, false},
        {"x<alarm><ref>5</ref></alarm>", false, false},
        {"", false, false},
        {"<?xml version=\"1.0\"?>", false, false},
        {"<alarm ref=\"5\">" + b + "</alarm>", false, true},
        {"<alarm><!-- note -->" + b + "</alarm>", false, true},
        {"<alarm><?pi x?>" + b + "</alarm>", false, true},
        {"<alarm><name><![CDATA[a<b]]></name>" + b + "</alarm>", false, true},
        {"<!DOCTYPE alarm>" + Unit(), false, true},
        {"<u:alarm xmlns:u=\"urn:x\"><u:ref>5</u:ref></u:alarm>", false, true},
        {"<alarm><u:ref>5</u:ref></alarm>", false, false},
        {"<alarm><ref>5</ref><name>A & B &amp; C &lt;D&gt; &#65;</name></alarm>", true, true},
        {"<alarm><ref>5</ref><name>a > b</name></alarm>", true, true},  // " >" is escaped to a word
        {"<alarm><ref>5</ref><name>a>b</name></alarm>", false, true},
        {"<alarm><ref>5</ref><name>a]]>b</name></alarm>", false, false},
        {"<alarm><ref>5</ref><name>caf\xC3\xA9</name></alarm>", false, true},
        {"<alarm><ref>5</ref><name>voil\xE0</name></alarm>", true, true},  // escaped to a word
        {"<alarm><ref>5</ref><name>\x01</name></alarm>", false, false},
        {"<alarm><ref>5</ref><my-el.2>x</my-el.2><_x>y</_x></alarm>", true, true},
        {"<alarm><ref>5</ref><2x>y</2x></alarm>", false, false},
        {"<alarm><ref>5</ref><xmlish>y</xmlish></alarm>", false, true},
        {"<alarm><ref>99999999999</ref></alarm>", true, false},
        {"<alarm><ref>2147483647</ref><epoch>-5</epoch><epoch_cleared>12</epoch_cleared></alarm>", true, true},
        {"<alarm><outer><ref>5</ref><inner><name>x</name></inner></outer></alarm>", true, true},
        {"<resp><alarm><ref>5</ref></alarm></resp>", true, true},
        {"<alarm><ref>5</ref>< name>x</name></alarm>", false, false},  // "< " is escaped to a word
        {"<alarm><ref>5</ref><name>x</name></alarm", false, false},
        {"<alarm><ref>5</ref><name/ ></alarm>", false, false},
        {"<alarm><ref>5</ref><name>" + std::string(300, 'n') + "\r\n" + std::string(300, 'm') + "</name></alarm>",
         true, true},
        {"<alarm>" + deepest + "</alarm>", true, true},
        {"<alarm>" + deep + "</alarm>", false, true},
    };
    for (const Case& c : cases) {
        const Reads r = ReadBoth(c.doc);
        EXPECT_EQ(r.taken, c.taken) << "taken: " << c.doc;
        EXPECT_EQ(r.libraryOk, c.ok) << "library: " << c.doc;
        ExpectAlike(c.doc, r);
    }
}

// Unit documents of random texts and elements, then each cut, spliced or
// with characters of XML's markup put in, taken out or changed.
TEST(QuickPushedRead, MutatedDocumentsAreReadAsTheLibraryReadsThem) {
    std::mt19937 rng(131);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const char* names[] = {"ref", "storeName", "unitName", "name", "status", "value", "epoch", "epoch_cleared",
                           "epoch_acked", "epoch_inactive", "macAddr", "addr", "active_state", "acked_state",
                           "acknowledgement", "severity", "unitNumber", "xmitNum", "other", "ipAddr"};
    const char* texts[] = {"0", "1", "-3", "12", "2147483648", "1262304000", " 42 ", "ACTIVE", "active", "No",
                           "Yes", "3-12", "-7", "00:D0:EA:12:34:56", "zz:1", "a&b", "x > y", "", "\r\n", "\t"};
    const std::string markup[] = {"<", ">", "/", "&", " ", "\r", "\n", "\t", "\"", "=", "?", "!", "a", "1",
                                  ":", "\xC3\xA9", "]", "-", "</", "/>", "<x>", "</x>", "&amp;", "\xE0", "\x01"};
    int taken = 0, takenOk = 0, takenRefused = 0;
    const int kDocuments = 20000;
    for (int n = 0; n < kDocuments; ++n) {
        std::vector<std::pair<std::string, std::string>> elements;
        const size_t count = 1 + pick(12);
        for (size_t k = 0; k < count; ++k) elements.push_back({names[pick(std::size(names))], texts[pick(std::size(texts))]});
        std::string doc = zrtest::AlarmDocument(elements);
        if (pick(4) == 0) doc = (pick(2) ? "<?xml version=\"1.0\"?>" : "\r\n") + doc;
        const size_t edits = pick(4);
        for (size_t e = 0; e < edits && !doc.empty(); ++e) {
            const size_t at = pick(doc.size());
            switch (pick(4)) {
                case 0: doc.insert(at, markup[pick(std::size(markup))]); break;
                case 1: doc.erase(at, 1 + pick(3)); break;
                case 2: doc[at] = markup[pick(std::size(markup))][0]; break;
                default: doc.insert(at, doc.substr(pick(doc.size()), pick(12))); break;
            }
        }
        const Reads r = ReadBoth(doc);
        ExpectAlike(doc, r);
        if (r.taken) {
            ++taken;
            (r.libraryOk ? takenOk : takenRefused)++;
        }
        if (HasFailure()) return;
    }
    // The corpus reaches both sides of the quick reader's border.
    EXPECT_GT(taken, kDocuments / 5);
    EXPECT_GT(takenOk, 100);
    EXPECT_GT(takenRefused, 10);
    EXPECT_GT(kDocuments - taken, kDocuments / 5);
}

}  // namespace
