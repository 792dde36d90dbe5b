// Pushed alarm documents turned into alarm records through Xerces-C.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"
#include "zrtest/push_client.h"

using namespace ulk;
using zrtest::AlarmDocument;

namespace {

// One reading's outcome: the parser's verdict beside the record it filled. The tests check ok
// before they look at most fields, since a refused document says nothing dependable about r.
struct Parsed {
    bool ok;
    AlarmDetailResponse r;
};

// Every call starts from a freshly constructed record, so a field that differs from its
// construction value was set by this document or by state the shared parser instance kept.
Parsed Parse(const std::string& doc) {
    Parsed p;
    // The document goes in as a plain C string, so its length is known only from the terminator.
    // Many callers pass a temporary that is gone once Parse returns; the record therefore has to
    // hold its own text.
    p.ok = Transform::XmlTransform::Instance()->ParsePushedAlarm(doc.c_str(), p.r);
    return p;
}

// Joins the parts as they stand, without padding or range checks. The first part is made a
// std::string so that each plus concatenates. A block of zero bytes comes out as "-- ::", which
// differs from the "0000-00-00 00:00:00" of an unset date.
std::string Date(const DateTextBlock& d) {
    return std::string(d.year) + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.minute + ":" + d.second;
}

// Compares raw bytes, not text: a date of '0' digits is not all zero here, because the digit
// character has a nonzero code. This tells a block never written from one holding the placeholder
// date.
bool AllZero(const DateTextBlock& d) {
    DateTextBlock zero{};
    return std::memcmp(&d, &zero, sizeof d) == 0;
}

TEST(PushedAlarm, SmallestDocumentOfAStandingAlarm) {
    auto p = Parse("<alarm><ref>42</ref><name>High</name><ipAddr>10.0.0.5</ipAddr><active_state>1</active_state>"
                   "<epoch>0</epoch></alarm>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.ref, 42);
    EXPECT_EQ(p.r.standing, 1);
    EXPECT_EQ(Date(p.r.epoch_text), "1970-01-01 00:00:00");
    // While active_state is 1 the second date is left unwritten, even though the epoch was given
    // and the first date was formatted from it.
    EXPECT_TRUE(AllZero(p.r.epoch_text2));
    // Fields the document does not name keep their construction values.
    EXPECT_EQ(Date(p.r.epoch_cleared_text), "0000-00-00 00:00:00");
    EXPECT_EQ(p.r.acknowledgement, "");
    EXPECT_EQ(p.r.detail_error, 0);

    p = Parse("<alarm><ref>42</ref><name>High</name><ipAddr>10.0.0.5</ipAddr><active_state>0</active_state>"
              "<epoch>0</epoch></alarm>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.standing, 0);
    // The same epoch of 0 now fills the second date, but with the year 1990 where the first date
    // says 1970. Month, day and time are unchanged.
    EXPECT_EQ(Date(p.r.epoch_text2), "1990-01-01 00:00:00");

    // Without an epoch the second date stays all zero.
    p = Parse("<alarm><ref>1</ref><active_state>0</active_state></alarm>");
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(AllZero(p.r.epoch_text2));
}

TEST(PushedAlarm, EveryElementFillsItsField) {
    // The times are offsets from 1262304000, midnight UTC on 1 January 2010: 1800 seconds more for
    // acked, 3600 for cleared and 5400 for inactive. The unknown element at the end must neither
    // fail the reading nor disturb a field.
    std::string doc = AlarmDocument({
        {"ref", "4711"}, {"storeName", "Store &amp; Co"}, {"unitNumber", "300"}, {"unitName", "Unit A"},
        {"deviceName", "Case 1"}, {"deviceModel", "CC200"}, {"nodetype", "16"}, {"addr", "12-7"},
        {"name_id", "33"}, {"class", "Temp"}, {"name", "High Temp"}, {"status", "INACTIVE"},
        {"action", "Alarm"}, {"acked_clearable", "1"}, {"value", "12.5"}, {"setting", "10.0"},
        {"acknowledgement", "Yes"}, {"epoch", "1262304000"}, {"epoch_cleared", "1262307600"},
        {"macAddr", "00:d0:EA:12:34:5f"}, {"ipAddr", "10.0.0.5"}, {"severity", "2"}, {"storeId1", "S1"},
        {"storeId2", "S2"}, {"xmitNum", "8"}, {"routingAction", "9"}, {"active_state", "0"},
        {"acked_state", "1"}, {"cleared_state", "1"}, {"epoch_acked", "1262305800"}, {"listed_as", "3"},
        {"ackUserAcct", "op"}, {"clearUserAcct", "Auto"}, {"epoch_inactive", "1262309400"},
        {"unknown", "ignored"}});
    auto p = Parse(doc);
    ASSERT_TRUE(p.ok);
    const AlarmDetailResponse& r = p.r;
    EXPECT_EQ(r.ref, 4711);
    EXPECT_EQ(r.storeName, "Store & Co");
    // The unit number keeps only its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(r.unitNumber, 44);
    EXPECT_EQ(r.unitName, "Unit A");
    EXPECT_EQ(r.deviceName, "Case 1");
    EXPECT_EQ(r.deviceModel, "CC200");
    EXPECT_EQ(r.nodetype, 16);
    // The number stops at the hyphen, while addr_text keeps the whole "12-7".
    EXPECT_EQ(r.addr, 12);
    EXPECT_EQ(r.addr_text, "12-7");
    EXPECT_EQ(r.name_id, 33);
    EXPECT_EQ(r.class_, "Temp");
    EXPECT_EQ(r.name, "High Temp");
    EXPECT_EQ(r.action, "Alarm");
    EXPECT_EQ(r.acked_clearable, 1);
    EXPECT_EQ(r.value, "12.5");
    EXPECT_EQ(r.setting, "10.0");
    EXPECT_EQ(r.acknowledgement_no, 1);
    EXPECT_EQ(r.epoch, 1262304000);
    EXPECT_EQ(Date(r.epoch_text), "2010-01-01 00:00:00");
    // With a 2010 epoch the second date keeps its own year, unlike the epoch of 0 in the test
    // above, which is shown as 1990.
    EXPECT_EQ(Date(r.epoch_text2), "2010-01-01 00:00:00");
    EXPECT_EQ(r.epoch_cleared, 1262307600);
    EXPECT_EQ(Date(r.epoch_cleared_text), "2010-01-01 01:00:00");
    // The element mixes upper and lower case hex digits; both must give the same bytes.
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x5F};
    EXPECT_EQ(std::memcmp(r.macAddr, mac, 6), 0);
    EXPECT_EQ(r.ipAddr, "10.0.0.5");
    EXPECT_EQ(r.severity, "2");
    EXPECT_EQ(r.storeId1, "S1");
    EXPECT_EQ(r.storeId2, "S2");
    EXPECT_EQ(r.xmitNum, 8);
    EXPECT_EQ(r.routingAction, 9);
    EXPECT_EQ(r.active_state, 0);
    EXPECT_EQ(r.standing, 0);
    EXPECT_EQ(r.acked_state, 1);
    EXPECT_EQ(r.cleared_state, 1);
    EXPECT_EQ(r.epoch_acked, 1262305800);
    EXPECT_EQ(Date(r.epoch_acked_text), "2010-01-01 00:30:00");
    EXPECT_EQ(r.listed_as, 3);
    EXPECT_EQ(r.ackUserAcct, "op");
    EXPECT_EQ(r.clearUserAcct, "Auto");
    EXPECT_EQ(r.epoch_inactive, 1262309400);
    EXPECT_EQ(Date(r.epoch_inactive_text), "2010-01-01 01:30:00");
}

TEST(PushedAlarm, ConversionRules) {
    // Each row is one element, its text, and the expected result as "field=value". The addr "-7"
    // becomes 249, that is 256 - 7, as the value is held in eight unsigned bits. Only the exact
    // spelling "No" gives 0 for the acknowledgement, so "no" gives 1. Numbers skip leading blanks
    // and stop at the first other character, and text without digits gives 0. A short MAC address
    // leaves its remaining bytes zero.
    struct { const char* element; const char* text; const char* check; } cases[] = {
        {"addr", "12-7", "addr=12"}, {"addr", "3-4-5", "addr=3"}, {"addr", "-7", "addr=249"}, {"addr", "7", "addr=7"},
        {"acknowledgement", "No", "ack=0"}, {"acknowledgement", "no", "ack=1"}, {"acknowledgement", "Yes", "ack=1"},
        {"unitNumber", "300", "unit=44"}, {"ref", "  17abc", "ref=17"}, {"ref", "x", "ref=0"},
        {"macAddr", "00-D0-EA-08-AB-cd", "mac=00d0ea08abcd"}, {"macAddr", "00:D0", "mac=00d000000000"},
    };
    for (const auto& k : cases) {
        auto p = Parse(AlarmDocument({{k.element, k.text}}));
        ASSERT_TRUE(p.ok) << k.text;
        std::string got;
        // The prefix of the expected string picks the field to read back, so a row for a new field
        // needs a branch here; without one it falls through to the MAC formatting.
        if (std::string(k.check).rfind("addr", 0) == 0) got = "addr=" + std::to_string(p.r.addr);
        else if (std::string(k.check).rfind("ack", 0) == 0) got = "ack=" + std::to_string(p.r.acknowledgement_no);
        else if (std::string(k.check).rfind("unit", 0) == 0) got = "unit=" + std::to_string(p.r.unitNumber);
        else if (std::string(k.check).rfind("ref", 0) == 0) got = "ref=" + std::to_string(p.r.ref);
        else {
            // Twelve hex digits and a terminator. Each pass writes two digits and a terminator at
            // offset 2 * i, and the next pass overwrites that terminator; the last one lands on
            // index 12.
            char hex[13];
            for (int i = 0; i < 6; ++i) std::snprintf(hex + 2 * i, 3, "%02x", p.r.macAddr[i]);
            got = std::string("mac=") + hex;
        }
        EXPECT_EQ(got, k.check) << k.element << " " << k.text;
    }
}

TEST(PushedAlarm, ClearingTimeOfAStandingAlarmIsIgnored) {
    // Here the status text alone marks the alarm as standing, with no active_state present. It
    // comes ahead of the clearing time in both documents that carry it.
    auto p = Parse(AlarmDocument({{"status", "Active"}, {"epoch_cleared", "100"}}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.epoch_cleared, 0);
    EXPECT_EQ(Date(p.r.epoch_cleared_text), "0000-00-00 00:00:00");
    p = Parse(AlarmDocument({{"status", "INACTIVE"}, {"epoch_cleared", "100"}}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.epoch_cleared, 100);
    // 100 seconds are 1 minute 40, and the year is replaced by 1990 as for the second alarm date.
    EXPECT_EQ(Date(p.r.epoch_cleared_text), "1990-01-01 00:01:40");  // no alarm time yet
    // After the alarm time, the year is the clearing time's own.
    p = Parse(AlarmDocument({{"epoch", "1262304000"}, {"epoch_cleared", "1262307600"}}));
    EXPECT_EQ(Date(p.r.epoch_cleared_text), "2010-01-01 01:00:00");
}

TEST(PushedAlarm, WhiteSpaceAfterAnEndTagKeepsTheValue) {
    // The line breaks and indents between elements are character data too, and must not replace
    // the text just taken for ref or name.
    auto p = Parse("<alarm>\n  <ref>42</ref>\n  <name>High</name>\n</alarm>\n");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.ref, 42);
    EXPECT_EQ(p.r.name, "High");
}

TEST(PushedAlarm, TextsAreHeldToTheirFieldWidths) {
    std::string longText(200, 'x');
    auto p = Parse(AlarmDocument({{"name", longText}, {"setting", longText}, {"ipAddr", longText},
                                  {"storeName", longText}, {"addr", "12-" + longText}}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.name.size(), 30u);
    EXPECT_EQ(p.r.setting.size(), 49u);
    EXPECT_EQ(p.r.ipAddr.size(), 24u);
    EXPECT_EQ(p.r.storeName.size(), 19u);
    EXPECT_EQ(p.r.addr_text, "12-xxxxxxxxxxxxxxxx");
    // The cut applies to the stored text only; the number before the hyphen still reads as 12.
    EXPECT_EQ(p.r.addr, 12);
}

TEST(PushedAlarm, EscapedAndEightBitCharacters) {
    // A Latin-1 a-grave passes the escape words; the UTF-8 degree sign is
    // read as the character.
    auto p = Parse(AlarmDocument({{"name", "D\xE0 &amp; < b"}, {"value", "5\xC2\xB0""F"}}));
    ASSERT_TRUE(p.ok);
    // The space after the less-than sign is not in the result: "< b" comes back as "<b".
    EXPECT_EQ(p.r.name, "D\xE0 & <b");
    // The two UTF-8 bytes C2 B0 become the single byte B0. The literal is split because F is a hex
    // digit and would otherwise be taken into the escape.
    EXPECT_EQ(p.r.value, "5\xB0""F");
}

TEST(PushedAlarm, BrokenDocumentsAreRejected) {
    const char* docs[] = {
        "<alarm><ref>1</ref><name>x</name>",             // truncated
        "<alarm><ref>1</rf></alarm>",                    // mismatched tag
        "<alarm><name>Caf\xE9</name></alarm>",           // not UTF-8
        "junk<alarm></alarm>",                           // text before the element
        "",
    };
    for (const char* d : docs) EXPECT_FALSE(Parse(d).ok) << d;
    // A good document after them is read as usual.
    EXPECT_EQ(Parse(AlarmDocument({{"ref", "9"}})).r.ref, 9);
}

// Documents whose reading turns on the rules of the XML reader: document
// type declarations, namespaces, encodings and well-formedness. Each is
// read alone, then again after a plain document, so that neither the reader
// a thread keeps nor the order of the kinds changes what is taken.
TEST(PushedAlarm, ReaderRulesDecideAcceptance) {
    const std::string head = "<ref>4</ref><ipAddr>1.2.3.4</ipAddr>";
    // Well-formedness decides, not validity: a document type that declares no elements is
    // accepted, a malformed element declaration is not. A prefix must be bound, so p:alarm and
    // xsi:type are refused, while p:name under a declared p fills name by its local part. The xml
    // prefix needs no declaration.
    struct Case {
        std::string doc;
        bool ok;
        const char* name;
    } cases[] = {
        {"<!DOCTYPE alarm [<!ELEMENT alarm garbage>]><alarm>" + head + "<name>N</name></alarm>", false, ""},
        {"<!DOCTYPE alarm [<!ENTITY e \"x\">]><alarm>" + head + "<name>N</name></alarm>", true, "N"},
        {"<!DOCTYPE alarm [<!ATTLIST alarm a CDATA \"x\">]><alarm>" + head + "<name>N</name></alarm>", true, "N"},
        {"<alarm xmlns:p=\"\">" + head + "<name>N</name></alarm>", false, ""},
        {"<alarm xmlns:p=\"urn:x\">" + head + "<p:name>N</p:name></alarm>", true, "N"},
        {"<alarm xmlns=\"urn:x\">" + head + "<name>N</name></alarm>", true, "N"},
        {"<p:alarm>" + head + "<name>N</name></p:alarm>", false, ""},
        {"<alarm xsi:type=\"t\">" + head + "<name>N</name></alarm>", false, ""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><alarm>" + head + "<name>Caf\xE9</name></alarm>", true,
         "Caf\xE9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><alarm>" + head + "<name>Caf\xC3\xA9</name></alarm>", true,
         "Caf\xE9"},
        {"<?xml version=\"1.0\"?><alarm>" + head + "<name>N</name></alarm>", true, "N"},
        {"\xEF\xBB\xBF<alarm>" + head + "<name>N</name></alarm>", true, "N"},
        {"<alarm a=\"1\" a=\"2\">" + head + "<name>N</name></alarm>", false, ""},
        {"<alarm xml:lang=\"en\">" + head + "<name>N</name></alarm>", true, "N"},
        {"<alarm>" + head + "<name>a]]>b</name></alarm>", false, ""},
        {"<alarm>" + head + "<name>a\x01z</name></alarm>", false, ""},
        {"<alarm>" + head + "<name>N</name><?xml x?></alarm>", false, ""},
        {"<alarm>" + head + "<name>N</name><!-- a -- b --></alarm>", false, ""},
        {"<alarm>" + head + "<name><![CDATA[a<b]]></name></alarm>", true, "a<b"},
        {"<alarm>" + head + "<name>N</name></alarm><?pi?>", true, "N"},
        {"<alarm>" + head + "<name>N</name></alarm>x", false, ""},
        {"<alarm>" + head + "<name a='<'>N</name></alarm>", false, ""},
        {"<alarm>" + head + "<name>N</name><1x/></alarm>", false, ""},
    };
    const std::string plain = AlarmDocument({{"ref", "1"}, {"name", "P"}});
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            if (round) {
                ASSERT_TRUE(Parse(plain).ok);
            }
            auto p = Parse(c.doc);
            EXPECT_EQ(p.ok, c.ok) << c.doc;
            // Fields are compared only when acceptance was both expected and given, so the name in
            // a refused row is never looked at.
            if (p.ok && c.ok) {
                EXPECT_EQ(p.r.name, c.name) << c.doc;
                EXPECT_EQ(p.r.ref, 4) << c.doc;
            }
        }
}

// A document of XML 1.1 leaves the next one on the thread, which declares
// no version, to the rules of 1.0, under which a DEL character may stand in
// an attribute as it is; on both ways a document is read (a namespace or an
// encoding named takes the full reader).
TEST(PushedAlarm, AnXml11DocumentLeavesTheNextToTheRulesOf10) {
    const struct {
        const char *plain, *declared;
    } ways[] = {{"<alarm>", "<?xml version='1.1'?><alarm>"},
                {"<alarm xmlns=\"urn:x\">", "<?xml version='1.1' encoding='UTF-8'?><alarm>"}};
    for (const auto& w : ways) {
        const std::string plain = std::string(w.plain) + "<ref>4</ref><name a=\"x\x7Fy\">N</name></alarm>";
        // Shows that the document is accepted to begin with, so that a failure of the same text
        // below can only come from the reading in between.
        ASSERT_TRUE(Parse(plain).ok) << plain;
        // The result is dropped on purpose; this reading matters only for the state it may leave
        // in the reader.
        Parse(std::string(w.declared) + "<ref>5</ref><name>M</name></alarm>");
        EXPECT_TRUE(Parse(plain).ok) << "after XML 1.1: " << plain;
    }
}

// The first document's ACTIVE status would suppress the clearing time of the second if it were
// remembered, giving 0 instead of 100.
TEST(PushedAlarm, NothingCarriesOverBetweenDocuments) {
    auto a = Parse(AlarmDocument({{"ref", "1"}, {"name", "A"}, {"status", "ACTIVE"}, {"epoch", "5"}}));
    auto b = Parse(AlarmDocument({{"epoch_cleared", "100"}}));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(b.r.ref, 0);
    EXPECT_EQ(b.r.name, "");
    EXPECT_EQ(b.r.epoch_cleared, 100);  // the first document's status does not reach it
}

TEST(PushedAlarm, TheRefusedModelIsTheFourthByte) {
    uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x08, 0, 0};
    EXPECT_TRUE(IsRefusedModelMac(mac));
    // Refusal is not tied to the single value 8: 9 is refused as well, and 7 is the first value
    // below that passes.
    mac[3] = 9;
    EXPECT_TRUE(IsRefusedModelMac(mac));
    mac[3] = 7;
    EXPECT_FALSE(IsRefusedModelMac(mac));
    // The first three bytes play no part: a different prefix with 8 in the fourth byte is refused
    // too.
    uint8_t other[6] = {0x00, 0x11, 0x22, 0x08, 0, 0};
    EXPECT_TRUE(IsRefusedModelMac(other));
}

}  // namespace
