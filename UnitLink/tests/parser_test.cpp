// Reply files through the real XML parser: first-line check, reply modes,
// escape words, record rules and broken documents.
#include <cfloat>
#include <string>
#include <thread>

#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"
#include "common.h"

using namespace ulk;
using Transform::XmlTransform;

namespace {

// Fixture for the tests that go through the parser. A test writes a reply text with WriteReply,
// passes a fresh response object to one of the Parse methods and checks the fields it gets back.
// In the calls to ParseReply, ParseMonitorReply, ParseIOReply and ParseMetersReply the last
// argument goes with the file written: 0 for Response.xml, 3 for ZRCBResponse.xml, 4 for
// VUVUDResponse.xml, 5 for SetMonResponse.xml. The number before it goes with the response type.
// Change one of these without the others and the parse no longer meets the reply that the test
// wrote.
class ParserTest : public UnitLinkTest {
protected:
    // One transform object serves all parses of a test, so a test with several replies also shows
    // that nothing of one reply leaks into the next.
    XmlTransform* xt = XmlTransform::Instance();
};

// Needs no reply file and so no fixture: EscapeReply is called directly on a text.
TEST(EscapeWords, AppliedToTheWholeReply) {
    struct Case { const char* raw; const char* escaped; };
    // An ampersand becomes its word whether it stands alone or as the whole entity for an
    // ampersand, but the entity for "less than" loses only its ampersand and keeps "lt;". Blanks
    // beside the angle brackets are not all kept: "a >> b" loses the one before the first bracket.
    // The byte E0 has a word too, and the empty text stays empty.
    const Case cases[] = {
        {"a & b", "a aprsd b"},       {"&amp;", "aprsd"},         {"&lt;", "aprsdlt;"},
        {"x < 5", "x lthn 5"},         {"a >> b", "agthngthn  b"}, {"< >", "lthngthn "},
        {"\xE0t\xE0", "agrvtagrv"},    {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Transport::EscapeReply(c.raw), c.escaped) << c.raw;
}

TEST_F(ParserTest, FirstLineCheck) {
    // Here code is the number that FirstLineOk hands back: the error attribute's value, or -1 when
    // the first line gives none.
    struct Case { const char* text; bool ok; int code; };
    // The third case has error="0" only on its second line, which must not count, so it gives -1
    // like the cut-off line and the empty file. Error 12 is a readable number but still not ok.
    const Case cases[] = {
        {"<resp action=\"read_val\" error=\"0\">\n</resp>", true, 0},
        {"<resp action=\"read_val\" error=\"12\">\n</resp>", false, 12},
        {"<resp action=\"read_val\">\n<x error=\"0\"/></resp>", false, -1},
        {"<resp error=", false, -1},
        {"", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteReply("Response.xml", c.text);
        // Left without a value on purpose of the check below: each case compares code afterwards,
        // so FirstLineOk has to set it on the failing paths as well.
        int32_t code;
        EXPECT_EQ(Transform::FirstLineOk(ReplyFile("Response.xml"), &code), c.ok);
        EXPECT_EQ(code, c.code);
    }
    // A file that is not there gives false, as an empty one does, and the code argument may be
    // left out.
    EXPECT_FALSE(Transform::FirstLineOk(program_file("Missing.xml")));
}

// Checks which mode the action and error attributes select. Some actions keep their mode with an
// error, such as alarm_summary with 10 or set_inhibit with 15; others lose it, such as read_units
// with 1 or alarm_detail with 12.
TEST_F(ParserTest, ReplyModesFromTheRespElement) {
    struct Case { const char* resp; const char* modes; };
    // Several actions share a mode under another name: write_alarm_clear gives write_alarm_ack,
    // read_sensors gives read_inputs and read_var_out gives read_input. The order of the
    // attributes does not matter, but the case of the action does, as Read_Meters gives nothing.
    // An action with no mode, such as write_val, gives the empty text even with error 0.
    const Case cases[] = {
        {R"(<resp action="alarm_summary" error="10">)", "alarm_summary"},
        {R"(<resp action="read_units" error="1">)", ""},
        {R"(<resp action="read_units" error="0">)", "read_units"},
        {R"(<resp error="0" action="read_monitor_detail">)", "read_monitor_detail"},
        {R"(<resp action="read_monitor_detail" error="14">)", ""},
        {R"(<resp action="write_alarm_clear" error="0">)", "write_alarm_ack"},
        {R"(<resp action="read_sensors" error="0">)", "read_inputs"},
        {R"(<resp action="read_menu_groups" error="0">)", "read_menu_groups"},
        {R"(<resp action="read_generic_alarms" error="0">)", "read_generic_alarms"},
        {R"(<resp action="read_alarm_relays" error="7">)", "read_alarm_relays"},
        {R"(<resp action="read_var_out" error="3">)", "read_input"},
        {R"(<resp action="set_inhibit" error="15">)", "set_inhibit"},
        {R"(<resp action="start_history_query" error="2">)", "start_history_query"},
        {R"(<resp action="read_query_status" error="2">)", "read_query_status"},
        {R"(<resp action="read_date_time" error="2">)", "read_date_time"},
        {R"(<resp action="schedule_summary" error="0">)", "schedule_summary"},
        {R"(<resp action="read_holidays" error="0">)", "read_holidays"},
        {R"(<resp action="schedule_detail" error="0">)", "schedule_detail"},
        {R"(<resp action="write_holiday_sch" error="1">)", "write_holiday_sch"},
        {R"(<resp action="read_device_alarms" error="1">)", "read_device_alarms"},
        {R"(<resp action="alarm_detail" error="0">)", "alarm_detail"},
        {R"(<resp action="alarm_detail" error="12">)", ""},
        {R"(<resp action="read_monitor_summary" error="0">)", "read_monitor_summary"},
        {R"(<resp action="set_monitor_point" error="0">)", "set_monitor_point"},
        {R"(<resp action="write_digi_op" error="0">)", "write_digi_op"},
        {R"(<resp action="read_meters" error="0">)", "read_meters"},
        {R"(<resp action="Read_Meters" error="0">)", ""},
        {R"(<resp action="write_val" error="0">)", ""},
        {R"(<resp error="0">)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resp);
        // The table holds only start tags; the end tag is added here so that the file is a
        // complete document and the result depends on the attributes alone.
        Write("x.xml", std::string(c.resp) + "</resp>");
        EXPECT_EQ(XmlTransform::ModesOf(program_file("x.xml")), c.modes);
    }
}

TEST_F(ParserTest, EscapeWordsAndDeviceRecords) {
    // Texts come back with their characters; a device without a type or an
    // attribute has the one before it, its device_id only its own; total caps
    // the list and is cut to what arrived.
    WriteReply("VUVUDResponse.xml",
          "<resp action=\"read_devices\" error=\"0\"><unit_name>Fish aprsd Chips</unit_name><software>E2</software>"
          "<total>3</total><device host=\"1\" nodetype=\"16\" addr=\"12\" node=\"3\"><name>a lthn b</name>"
          "<device_id>D3</device_id><type>CC200</type></device><device node=\"4\"><name>x gthn y</name>"
          "</device><device node=\"5\"><name>caf\xC3\xA9 agrv</name></device></resp>");
    ReadDevicesResponse r;
    xt->ParseReply(&r, 7, 4);
    EXPECT_EQ(r.unit_name, "Fish & Chips");
    EXPECT_EQ(r.software, "E2");
    ASSERT_EQ(r.total, 3);
    ASSERT_EQ(r.devices.size(), 3u);
    auto it = r.devices.begin();
    // The word for a bracket takes the blank after it along: "a lthn b" becomes "a <b", with one
    // blank fewer. The word for the ampersand leaves its blanks, as "Fish & Chips" shows.
    EXPECT_EQ(it->name, "a <b");
    EXPECT_EQ(it->type, "CC200");
    ++it;
    EXPECT_EQ(it->name, "x >y");
    EXPECT_EQ(it->type, "CC200");
    EXPECT_EQ(it->device_id, "");
    EXPECT_EQ(it->nodetype, 16);
    EXPECT_EQ(it->host, 1);
    EXPECT_EQ(it->addr, "12");
    // The second device has its own node, 4, which wins over the 3 before it, while nodetype, host
    // and addr are carried over from the first device.
    EXPECT_EQ(it->node, 4);
    ++it;
    // The reply holds the accented letter as two UTF-8 bytes, C3 A9, and the field holds it as the
    // single byte E9. The escape word next to it comes back as the byte E0.
    EXPECT_EQ(it->name, "caf\xE9 \xE0");

    WriteReply("VUVUDResponse.xml", "<resp action=\"read_devices\" error=\"0\"><total>5</total><device><name>A</name>"
                               "</device></resp>");
    // The reply states five devices and brings one, so total must be 1; code that loops up to
    // total then stays within the list.
    ReadDevicesResponse few;
    xt->ParseReply(&few, 7, 4);
    EXPECT_EQ(few.total, 1);
    EXPECT_EQ(few.devices.size(), 1u);
}

TEST_F(ParserTest, ValuesAndValueWrites) {
    WriteReply("ZRCBResponse.xml",
          "<resp action=\"read_val\" error=\"0\"><val nodetype=\"16\" node=\"1\" cid=\"0\" vid=\"2\" display=\"-1\">"
          "-18.5</val><val vid=\"3\" statcode=\"1\">NaN</val><val vid=\"4\">  7</val></resp>");
    ReadValResponse v;
    xt->ParseReply(&v, 9, 3);
    ASSERT_EQ(v.values.size(), 3u);
    auto it = v.values.begin();
    EXPECT_FLOAT_EQ(it->value, -18.5f);
    // The first value was sent without a statcode attribute, and the field then reads 2 and not 0.
    EXPECT_EQ(it->statcode, 2);
    ++it;
    // FLT_MAX stands for "no valid value". It is compared exactly, because callers have to be able
    // to recognise it.
    EXPECT_EQ(it->value, FLT_MAX);
    EXPECT_EQ(it->statcode, 1);
    EXPECT_EQ(it->node, 0);  // nothing kept from the value before
    ++it;
    // Blanks before the number are skipped; the reply has two of them before the 7.
    EXPECT_FLOAT_EQ(it->value, 7.0f);

    // Texts that are no number read as 0, the words for infinities among
    // them (a value's "nan" is the unit's mark of no valid value, above).
    WriteReply("ZRCBResponse.xml",
               "<resp action=\"read_val\" error=\"0\"><val vid=\"5\">infinity</val><val vid=\"6\">inf</val>"
               "<val vid=\"7\">-Infinity</val><val vid=\"8\">abc</val><val vid=\"9\">1e999</val>"
               "<val vid=\"10\">-nan</val></resp>");
    ReadValResponse odd;
    xt->ParseReply(&odd, 9, 3);
    ASSERT_EQ(odd.values.size(), 6u);
    // The unsigned "nan" is the special case, so "-nan" gives 0 here, and "1e999", too large for a
    // float, gives 0 and neither infinity nor FLT_MAX. The exact comparison would also catch a
    // NaN, since a NaN equals nothing.
    for (const auto& val : odd.values) EXPECT_EQ(val.value, 0.0f) << val.vid;

    struct Case { const char* text; int status; };
    // The error text is not simply read as a number: "0" gives status 0 but "05" gives 2. The
    // fourth reply has a good first line and then breaks off inside val, so it ends with 1, the
    // same as error 15 and the empty reply.
    for (const Case& c : {Case{"<resp action=\"write_val\" error=\"0\"></resp>", 0},
                          Case{"<resp action=\"write_val\" error=\"05\"></resp>", 2},
                          Case{"<resp action=\"write_val\" error=\"15\"></resp>", 1},
                          Case{"<resp action=\"write_val\" error=\"0\"><val>", 1},
                          Case{"", 1}}) {
        SCOPED_TRACE(c.text);
        WriteReply("Response.xml", c.text);
        // Declared inside the loop, so that a status left by the case before cannot pass for this
        // one's.
        WriteValResponse w;
        xt->ParseReply(&w, 10, 0);
        EXPECT_EQ(w.status, c.status);
    }
}

TEST_F(ParserTest, BrokenDocumentsGiveDefaults) {
    // Each text starts with a resp tag whose error is 0, so the first line alone gives no reason
    // to refuse it. The fault comes later: an end tag missing or wrong, a bare ampersand, a
    // DOCTYPE inside the root element, or bytes that are not valid text.
    const char* broken[] = {
        "<resp action=\"read_devices\" error=\"0\"><total>1</total><device><name>A</name>",  // truncated
        "<resp action=\"read_devices\" error=\"0\"><total>1</total></rsp>",                  // mismatched
        "<resp action=\"read_devices\" error=\"0\"><total>1</total><name>a & b</name></resp>",  // raw ampersand
        "<resp action=\"read_devices\" error=\"0\"><!DOCTYPE x SYSTEM \"file:///etc/passwd\"><total>1</total></resp>",
        "<resp action=\"read_devices\" error=\"0\">\xFF\xFE\x00<",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        WriteReply("VUVUDResponse.xml", text);
        ReadDevicesResponse r;
        xt->ParseReply(&r, 7, 4);
        // In the first text the total and a device's name come before the break, yet neither is
        // delivered. A document that fails partway leaves the response at its defaults and not
        // half filled.
        EXPECT_EQ(r.total, 0);
        EXPECT_TRUE(r.devices.empty());
        EXPECT_TRUE(r.unit_name.empty());
    }
}

// Here the DOCTYPE stands before the root element, where XML allows it, so this differs from the
// misplaced one among the broken documents. The entity points to a file that exists and has known
// content, so its text would show up in deviceName if the parser fetched it.
TEST_F(ParserTest, ExternalEntitiesAreNotRead) {
    Write("secret.txt", "SECRET");
    WriteReply("DeviceResponse.xml", "<!DOCTYPE resp [<!ENTITY x SYSTEM \"file://" + program_file("secret.txt") +
                                    "\">]><resp action=\"alarm_detail\" error=\"0\"><ref>5</ref>"
                                    "<deviceName>&x;</deviceName></resp>");
    AlarmDetailResponse d;
    xt->ParseDeviceAlarmsReply(&d, 2);
    // Only the absence of the text is checked, so the test holds whether the parser drops the
    // entity or refuses the whole document.
    EXPECT_EQ(d.deviceName.find("SECRET"), std::string::npos);
}

// An XML parser reports the line breaks between elements as text as well. If the text after an end
// tag still went to the element just closed, the "5" of ref would be replaced by a line break and
// blanks.
TEST_F(ParserTest, TextAfterAnEndTagKeepsTheValue) {
    // Pretty-printed reply: line breaks follow every end tag.
    WriteReply("DeviceResponse.xml",
          "<resp action=\"alarm_detail\" error=\"0\">\n  <ref>5</ref>\n  <deviceName>Case 1</deviceName>\n"
          "  <addr>1-2-3</addr>\n  <epoch>1262304000</epoch>\n  <active_state>0</active_state>\n"
          "  <cleared_state>0</cleared_state>\n  <acked_state>1</acked_state>\n</resp>\n");
    AlarmDetailResponse d;
    xt->ParseDeviceAlarmsReply(&d, 2);
    EXPECT_EQ(d.ref, 5);
    EXPECT_EQ(d.deviceName, "Case 1");
    EXPECT_EQ(d.addr, 1);
    EXPECT_EQ(d.epoch, 1262304000);
    EXPECT_EQ(d.standing, 1);  // acknowledged and not cleared
}

TEST_F(ParserTest, AlarmAddressTexts) {
    struct Case { const char* addr; int expect; };
    // The number up to the first dash is taken, so "3-12" gives 3. A dash at the very start is a
    // sign instead: "-4" is read as minus four and comes out as 256 - 4 = 252, its value as an
    // unsigned byte.
    for (const Case& c : {Case{"7", 7}, Case{"3-12", 3}, Case{"1-2-3", 1}, Case{"-4", 252}}) {
        WriteReply("DeviceResponse.xml", std::string("<resp action=\"alarm_detail\" error=\"0\"><addr>") + c.addr +
                                        "</addr></resp>");
        AlarmDetailResponse d;
        xt->ParseDeviceAlarmsReply(&d, 2);
        EXPECT_EQ(d.addr, c.expect) << c.addr;
    }
}

TEST_F(ParserTest, AlarmSummaryGenericRelaysAndDeviceAlarms) {
    WriteReply("DeviceResponse.xml",
          "<resp action=\"alarm_summary\" error=\"0\"><active><unacknowledged>1</unacknowledged>"
          "<total_active>3</total_active><ref>101</ref><ref>102</ref></active><acked><total_acked>1</total_acked>"
          "<ref>90</ref><ref>91</ref></acked><oldest><ref>90</ref></oldest><total>9</total></resp>");
    AlarmSummaryResponse s;
    xt->ParseDeviceAlarmsReply(&s, 1);
    EXPECT_EQ(s.total_active, 3);
    // total_active says 3 but two refs arrived, and the list holds just those two; the stated
    // count stays as sent.
    EXPECT_EQ(s.active, (std::list<int32_t>{101, 102}));
    EXPECT_EQ(s.total_acked, 1);
    // total_acked is 1, so the second ref, 91, is dropped: the count caps the list. The ref inside
    // oldest must not land here either.
    EXPECT_EQ(s.acked, (std::list<int32_t>{90}));
    EXPECT_EQ(s.unacknowledged, 1);
    // The reply does carry a total of 9 and an oldest ref of 90, but a parse of this reply leaves
    // both fields at 0.
    EXPECT_EQ(s.total, 0);
    EXPECT_EQ(s.oldest_ref, 0);

    WriteReply("DeviceResponse.xml",
          "<resp action=\"read_generic_alarms\" error=\"0\"><count>2</count><alarm alarm_id=\"7\">Sensor</alarm>"
          "<alarm x=\"1\" alarm_id=\"9\">High</alarm></resp>");
    ReadGenericAlarmsResponse g;
    xt->ParseDeviceAlarmsReply(&g, 23);
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.alarms, (std::list<std::string>{"Sensor", "High"}));
    // The id is found by the attribute's name and not by its place, as the second alarm has
    // another attribute before it.
    EXPECT_EQ(g.alarm_ids, (std::list<int16_t>{7, 9}));
    WriteReply("DeviceResponse.xml", "<resp action=\"read_generic_alarms\" error=\"0\"><count>0</count>"
                                "<alarm alarm_id=\"7\">Sensor</alarm></resp>");
    // A count of 0 caps the list at nothing, although an alarm with a text and an id follows.
    ReadGenericAlarmsResponse none;
    xt->ParseDeviceAlarmsReply(&none, 23);
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(none.alarms.empty());

    WriteReply("DeviceResponse.xml",
          "<resp action=\"read_alarm_relays\" error=\"0\"><count>2</count><alarm_relay><name>A</name>"
          "<relay_output><node>2</node><value>On</value></relay_output><enable_input><node>3</node></enable_input>"
          "</alarm_relay><alarm_relay><name>B</name></alarm_relay></resp>");
    ReadAlarmRelaysResponse rel;
    xt->ParseDeviceAlarmsReply(&rel, 24);
    ASSERT_EQ(rel.relays.size(), 2u);
    // Both parts of a relay record have an element called node; the element around it decides the
    // field, 2 from relay_output and 3 from enable_input.
    EXPECT_EQ(rel.relays.front().relay_node, 2);
    EXPECT_EQ(rel.relays.front().input_node, 3);
    EXPECT_EQ(rel.relays.back().name, "B");
    EXPECT_EQ(rel.relays.back().relay_value, "On");  // kept from the record before

    WriteReply("DeviceResponse.xml",
          "<resp action=\"read_device_alarms\" error=\"0\"><active><total_active>1</total_active>"
          "<ref name=\"Door\">31</ref><ref name=\"Fan\">32</ref><total_cleared>4</total_cleared></active>"
          "<cleared><total_cleared>1</total_cleared><ref>12</ref></cleared></resp>");
    DeviceAlarmLists dl;
    xt->ParseDeviceAlarmsReply(&dl, 26);
    EXPECT_EQ(dl.total_active, 1);
    ASSERT_EQ(dl.active.size(), 1u);
    EXPECT_EQ(dl.active.front().name, "Door");
    // total_cleared occurs twice. The 4 inside active must not count; the 1 inside cleared does.
    EXPECT_EQ(dl.total_cleared, 1);
    ASSERT_EQ(dl.cleared.size(), 1u);
    // A ref without a name attribute is still recorded.
    EXPECT_EQ(dl.cleared.front().ref, 12);
}

TEST_F(ParserTest, AcknowledgeAndUnitsReplies) {
    WriteReply("AlarmsResponse.xml", "<resp action=\"write_alarm_ack\" error=\"0\"><alarm ref=\"12\">"
                                "\"acknowledged\" and then some</alarm></resp>");
    AcknowledgeAlarmsResponse a;
    xt->ParseAlarmsOrUnitsReply(&a, 1);
    // The plus turns the field into a plain int value before the macro gets it, so the comparison
    // and any failure message work with a number.
    EXPECT_EQ(+a.ref, 12);
    // The word has 12 letters and the two quotation marks make 14, so the cut leaves exactly the
    // quoted word and drops " and then some".
    EXPECT_STREQ(a.status, "\"acknowledged\"");  // cut at 14 characters
    WriteReply("AlarmsResponse.xml", "<resp action=\"write_alarm_ack\" error=\"15\"><alarm ref=\"12\">x</alarm></resp>");
    AcknowledgeAlarmsResponse e;
    xt->ParseAlarmsOrUnitsReply(&e, 1);
    // With error 15 the alarm element is not used: ref stays 0 although the reply says 12, and
    // error_text explains the refusal.
    EXPECT_EQ(+e.ref, 0);
    EXPECT_STREQ(e.error_text, "Error in User Authorization");

    struct Case { const char* sw; int type; };
    // A software text that is not known, here "X", gets the same type as "C".
    for (const Case& c : {Case{"E2", 1}, Case{"C", 2}, Case{"G5", 3}, Case{"X", 2}}) {
        WriteReply("ReadUnitsResponse.xml", std::string("<resp action=\"read_units\" error=\"0\"><macAddr>"
                                                   "00:D0:EA:08:12:34:56:78:9A:BC</macAddr><software>") +
                                           c.sw + "</software></resp>");
        ReadUnitsResponse u;
        xt->ParseAlarmsOrUnitsReply(&u, 2);
        EXPECT_EQ(u.software_type, c.type) << c.sw;
        // Six pairs with their colons take 17 characters, and ":5" brings the text to 19, so the
        // cut falls inside the seventh pair. The longer address must not run over into the fields
        // that follow.
        EXPECT_STREQ(u.macAddr, "00:D0:EA:08:12:34:5");  // cut at the field's width
    }
}

TEST_F(ParserTest, InputsOutputsAndMeters) {
    // The points have no element around them. The point element completes a record, so I1 and I2
    // are stored, while I3 has no point and also lies beyond the total_count of 2.
    WriteReply("ZRCBResponse.xml",
          "<resp action=\"read_inputs\" error=\"0\"><total_count>2</total_count><name>I1</name><node>1</node>"
          "<point>1</point><name>I2</name><point>2</point><name>I3</name></resp>");
    ReadIOResponse list;
    xt->ParseIOReply(&list, 15, 3);
    EXPECT_EQ(list.kind, 19);
    EXPECT_EQ(list.count, 2);
    ASSERT_EQ(list.points.size(), 2u);
    EXPECT_EQ(list.points.back().name, "I2");
    EXPECT_EQ(list.points.back().node, 0);  // reset after each point

    WriteReply("ZRCBResponse.xml", "<resp action=\"read_relay\" error=\"0\"><relay>On</relay><relay>Off</relay>"
                              "<relay error=\"5\"/><relay>3.5</relay></resp>");
    ReadIOValueResponse vals;
    xt->ParseIOReply(&vals, 20, 3);
    // "On" and "Off" become 1 and 0, other text is read as a number, and a relay with an error
    // attribute gives FLT_MAX. The failed relay keeps its place in the list, so the values after
    // it do not move up.
    EXPECT_EQ(vals.values, (std::list<float>{1.0f, 0.0f, FLT_MAX, 3.5f}));

    WriteReply("Response.xml", "<resp action=\"write_digi_op\" error=\"0\"><relays><relay node=\"1\" mod=\"2\" "
                          "point=\"3\" op_mode=\"1\" error=\"0\">done</relay></relays></resp>");
    WriteDigiOpResponse digi;
    xt->ParseDigiOpReply(&digi, 1);
    // The reply states no count; relay_count follows from the one relay element found, and
    // input_count stays 0 because there are no inputs.
    ASSERT_EQ(digi.relay_count, 1);
    EXPECT_EQ(digi.input_count, 0);
    EXPECT_EQ(digi.relays.front().point, 3);
    EXPECT_EQ(digi.relays.front().text, "done");

    WriteReply("ZRCBResponse.xml",
          "<resp action=\"read_meters\" error=\"0\"><meter><name>Main</name><kwh>1234.5</kwh><pk_epoch>0</pk_epoch>"
          "<pktm>01:05PM</pktm><pk_reset_tm>12:30AM</pk_reset_tm><kwh_reset_tm>12:10PM</kwh_reset_tm>"
          "<pk_reset_epoch>-5</pk_reset_epoch></meter><meter><name>Aux</name><pktm>09:15AM</pktm></meter></resp>");
    ReadMetersResponse m;
    xt->ParseMetersReply(&m, 1, 3);
    ASSERT_EQ(m.count, 2);
    // A reference into the list held by m, so it is good only as long as m and its first entry
    // are.
    const ReadMeters_Data& a = *m.meters.front();
    EXPECT_FLOAT_EQ(a.kwh, 1234.5f);
    // The date texts are worked out from the epoch: 0 gives year 1970 and month 01.
    EXPECT_STREQ(a.pk_date.year, "1970");
    EXPECT_STREQ(a.pk_date.month, "01");
    EXPECT_STREQ(a.pk_tm.hour, "13");
    EXPECT_STREQ(a.pk_tm.minute, "05");
    // Twelve-hour times are turned into 24-hour ones: 12:30AM has hour 00, 12:10PM stays 12, and
    // 01:05PM above becomes 13.
    EXPECT_STREQ(a.pk_reset_tm.hour, "00");
    EXPECT_STREQ(a.kwh_reset_tm.hour, "12");
    EXPECT_EQ(a.pk_reset_epoch, -5);
    // A negative epoch is kept as a number, but no date is derived from it, and the year reads
    // "0000".
    EXPECT_STREQ(a.pk_reset_date.year, "0000");
    EXPECT_STREQ(m.meters.back()->pk_tm.hour, "09");
}

TEST_F(ParserTest, MonitorRepliesWithToleratedErrors) {
    // A refusal on the first line (12) is answered, not left at the defaults.
    struct Case { const char* error; int result; int code; };
    // result and error_code treat the same error differently. Error 15 is passed through as result
    // 15, while 63 and 12 both give result 1. error_code holds the number itself, with -1 and not
    // 0 when the reply reports no error.
    for (const Case& c : {Case{"0", 0, -1}, Case{"15", 15, 15}, Case{"63", 1, 63}, Case{"12", 1, 12}}) {
        SCOPED_TRACE(c.error);
        WriteReply("SetMonResponse.xml", std::string("<resp action=\"set_inhibit\" error=\"") + c.error +
                                        "\"><operation>Success</operation></resp>");
        SetInhibitResponse inh;
        xt->ParseMonitorReply(&inh, 36, 5);
        EXPECT_EQ(inh.result, c.result);
        // Errors 15 and 63 still let the body be read, so "Success" is recorded. With 12 the body
        // is skipped, and operation_ok stays 0 although the reply contains the same word.
        EXPECT_EQ(inh.operation_ok, std::string(c.error) == "12" ? 0 : 1);
        WriteReply("SetMonResponse.xml",
              std::string("<resp action=\"set_monitor_point\" error=\"") + c.error + "\"></resp>");
        SetMonitorPointResponse smp;
        xt->ParseMonitorReply(&smp, 37, 5);
        EXPECT_EQ(smp.error_code, c.code);
    }
}

TEST_F(ParserTest, ClockAndHistoryQueries) {
    WriteReply("Response.xml", "<resp action=\"read_date_time\" error=\"0\"><year>2010</year><month>3</month>"
                          "<epoch>1267949109</epoch></resp>");
    ReadDateTimeResponse t;
    // The fields come from their own elements: year and month are those sent and are not worked
    // out from the epoch.
    xt->ParseReply(&t, 32, 0);
    EXPECT_EQ(t.year, 2010);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.epoch, 1267949109);
    WriteReply("Response.xml", "<resp action=\"start_history_query\" error=\"0\"><query_id>77</query_id></resp>");
    StartHistoryResponse q;
    xt->ParseReply(&q, 33, 0);
    EXPECT_EQ(q.query_id, 77);
}

TEST_F(ParserTest, HistoryConfigurationAndSamples) {
    WriteReply("Response.xml",
          "<resp action=\"read_history_cfg\" error=\"0\"><total_list>3</total_list><total_points>9</total_points>"
          "<history_cfg><devicename>ABCD-1</devicename><name>ABCD:Suction:x</name><node>4</node><mod>2</mod>"
          "<hist_index>5</hist_index></history_cfg>\n<history_cfg><devicename>ABCD-1</devicename>"
          "<name>ABCx:Suction</name><hist_index>6</hist_index></history_cfg></resp>");
    ReadHistoryConfigResponse cfg;
    ASSERT_TRUE(xt->ParseReply(&cfg, 3, 0));
    EXPECT_EQ(cfg.total_list, 3);  // as the unit states it
    EXPECT_EQ(cfg.total_points, 9);
    ASSERT_EQ(cfg.records.size(), 2u);
    // "ABCD" before the first colon matches the start of the devicename, ABCD-1, so it is removed,
    // and the ":x" after the name goes too. "ABCx" does not match, so the second name is kept
    // whole.
    EXPECT_EQ(cfg.records.front().name, "Suction");
    EXPECT_EQ(cfg.records.back().name, "ABCx:Suction");
    EXPECT_EQ(cfg.records.back().devicename, "ABCD-1");
    // Numbers the second entry leaves out are those of the first.
    EXPECT_EQ(cfg.records.back().node, 4);
    EXPECT_EQ(cfg.records.back().mod, 2);
    EXPECT_EQ(cfg.records.back().hist_index, 6);

    // Pretty-printed: the line breaks are no samples. The stop time's date
    // counts only before its epoch.
    WriteReply("Response.xml",
          "<resp action=\"read_history\" error=\"0\" real_sample_rate=\"30\">\n<name>T</name>\n"
          "<total_number>5</total_number>\n<starttime><epoch>100</epoch></starttime>\n"
          "<stoptime><year>2010</year><epoch>220</epoch><month>4</month></stoptime>\n"
          "<x actual_sample_rate=\"15\"/>\n<y>1.5</y>\n<y>--</y>\n<y>2</y>\n<y>**</y>\n<y/>\n<y>3</y>\n</resp>\n");
    ReadHistoryResponse h;
    ASSERT_TRUE(xt->ParseReply(&h, 4, 0));
    // The two rates are attributes of different elements: real_sample_rate stands on resp itself
    // and actual_sample_rate on the x element.
    EXPECT_EQ(h.real_sample_rate, 30);
    EXPECT_EQ(h.actual_sample_rate, 15);
    // Both times use an element named epoch; whether it stands in starttime or stoptime decides
    // the field.
    EXPECT_EQ(h.start_epoch, 100);
    EXPECT_EQ(h.stop_epoch, 220);
    EXPECT_EQ(h.stop_year, 2010);
    EXPECT_EQ(h.stop_month, 0);
    EXPECT_EQ(h.total_number, 5);
    // The first total_number samples; an empty one has no value.
    EXPECT_EQ(h.values, (std::list<float>{1.5f, FLT_MAX, 2.0f, FLT_MAX, FLT_MAX}));
}

TEST_F(ParserTest, ScheduleTimesAndDates) {
    struct Case { const char* text; const char* hour; const char* minute; };
    // Both twelve-hour and 24-hour texts must work, with or without a blank before PM. Midnight
    // has two special forms: 12:30AM becomes 00:30, and 24:00 becomes 00:00.
    const Case cases[] = {{"12:30AM", "00", "30"}, {"12:15PM", "12", "15"}, {"01:05PM", "13", "05"},
                          {"24:00", "00", "00"}, {"07:45", "07", "45"}, {"11:59 PM", "23", "59"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteReply("ScheduleResponse.xml",
              std::string("<resp action=\"schedule_detail\" error=\"0\"><sch_number>3</sch_number><stagger>YES</stagger>"
                          "<enable>maybe</enable><type>a</type><on_time>") + c.text + "</on_time><off_time>" + c.text +
                  "</off_time><weekdays>MT</weekdays><holidays>1</holidays><type>b</type><on_time>06:00</on_time>"
                  "<holidays>0</holidays></resp>");
        ReadScheduleDetailResponse d;
        ASSERT_TRUE(xt->ParseScheduleReply(&d, 2));
        EXPECT_EQ(d.stagger, 1);
        EXPECT_EQ(d.enable, 0);  // another word leaves the preset
        ASSERT_EQ(d.entries.size(), 2u);  // three stated, two complete
        // sch_number ends up as the number of entries collected, 2, and not the 3 in the reply. An
        // entry is complete at its holidays element, and there are two of those.
        EXPECT_EQ(d.sch_number, 2);
        for (const DateTextBlock* b : {&d.entries.front().on_time, &d.entries.front().off_time}) {
            EXPECT_STREQ(b->hour, c.hour);
            EXPECT_STREQ(b->minute, c.minute);
        }
        EXPECT_EQ(d.entries.back().type, "b");
        EXPECT_EQ(d.entries.back().weekdays, "");  // not the first entry's
        // The second entry has no off_time, so its text is empty and not the first entry's time.
        EXPECT_STREQ(d.entries.back().off_time.hour, "");
    }
    WriteReply("ScheduleResponse.xml", "<resp action=\"read_holidays\" error=\"0\"><holiday_count>2</holiday_count><id>1</id>"
                                  "<desc>Xmas aprsd more</desc><start>25/12</start><end>26/12</end><open>08:00</open>"
                                  "<close>01:05PM</close><id>2</id><start>1/1</start><close>10:00</close></resp>");
    ReadHolidaysResponse hol;
    ASSERT_TRUE(xt->ParseScheduleReply(&hol, 3));
    ASSERT_EQ(hol.holiday_count, 2);
    const ReadHolidays_Data& x = hol.holidays.front();
    EXPECT_EQ(x.desc, "Xmas & more");
    EXPECT_STREQ(x.start.day, "25");
    EXPECT_STREQ(x.start.month, "12");
    // A holiday's times are stored with its dates: open fills the hour of start, and close fills
    // the hour of end, where 01:05PM becomes 13.
    EXPECT_STREQ(x.start.hour, "08");
    EXPECT_STREQ(x.end.hour, "13");
    // Day and month are split at the slash as they stand: "1/1" gives "1", without a leading zero.
    EXPECT_STREQ(hol.holidays.back().start.day, "1");
    EXPECT_EQ(hol.holidays.back().desc, "");
    // An error answer: an empty response.
    WriteReply("ScheduleResponse.xml", "<resp action=\"schedule_summary\" error=\"3\"><sch_count>1</sch_count><id>1</id>"
                                  "<status>ON</status></resp>");
    ReadScheduleSummaryResponse sum;
    // The parse itself succeeds even though the unit answered with error 3, so a true result does
    // not mean that there are schedules.
    ASSERT_TRUE(xt->ParseScheduleReply(&sum, 1));
    EXPECT_EQ(sum.sch_count, 0);
    EXPECT_TRUE(sum.schedules.empty());
}

TEST_F(ParserTest, ARecordWithoutItsFirstElementContinuesTheOneBefore) {
    // A new schedule starts at its id, a holiday at its id, a schedule entry
    // at its type and a monitored input at its name; a record that leaves
    // that element out goes on with the record before.
    WriteReply("ScheduleResponse.xml", "<resp action=\"schedule_summary\" error=\"0\"><sch_count>2</sch_count><id>4</id>"
                                      "<desc>A</desc><status>ON</status><desc>B</desc><status>OFF</status></resp>");
    ReadScheduleSummaryResponse sum;
    ASSERT_TRUE(xt->ParseScheduleReply(&sum, 1));
    // Each status element completes a schedule. The second desc and status come without an id and
    // so form a second record that still has id 4.
    ASSERT_EQ(sum.schedules.size(), 2u);
    EXPECT_EQ(sum.schedules.back()->id, 4);
    EXPECT_EQ(sum.schedules.back()->desc, "B");
    // The list holds plain pointers, so the test deletes the records itself, after the last check
    // that reads them.
    for (ReadSchedule_Data* d : sum.schedules) delete d;

    WriteReply("ScheduleResponse.xml", "<resp action=\"read_holidays\" error=\"0\"><holiday_count>2</holiday_count><id>1</id>"
                                      "<desc>Xmas</desc><start>25/12</start><close>10:00</close><close>11:00</close></resp>");
    ReadHolidaysResponse hol;
    ASSERT_TRUE(xt->ParseScheduleReply(&hol, 3));
    // close completes a holiday. The second close has nothing of its own before it, so its record
    // repeats the first and differs only in the end hour, 11 instead of 10.
    ASSERT_EQ(hol.holidays.size(), 2u);
    EXPECT_EQ(hol.holidays.back().id, 1);
    EXPECT_EQ(hol.holidays.back().desc, "Xmas");
    EXPECT_STREQ(hol.holidays.back().start.day, "25");
    EXPECT_STREQ(hol.holidays.back().end.hour, "11");

    WriteReply("ScheduleResponse.xml", "<resp action=\"schedule_detail\" error=\"0\"><sch_number>2</sch_number><type>a</type>"
                                      "<weekdays>MT</weekdays><holidays>1</holidays><holidays>0</holidays></resp>");
    ReadScheduleDetailResponse det;
    ASSERT_TRUE(xt->ParseScheduleReply(&det, 2));
    // Each holidays element completes an entry, so the second one makes an entry of its own with
    // type and weekdays repeated.
    ASSERT_EQ(det.entries.size(), 2u);
    EXPECT_EQ(det.entries.back().type, "a");
    EXPECT_EQ(det.entries.back().weekdays, "MT");
    EXPECT_EQ(det.entries.back().holidays, "0");

    WriteReply("VUVUDResponse.xml", "<resp action=\"read_monitor_summary\" error=\"0\"><monitor><input><name>A</name>"
                                    "<type>T</type><node>3</node><point>1</point></input><input><point>2</point></input>"
                                    "</monitor></resp>");
    ReadMonitorSummaryResponse mon;
    xt->ParseMonitorReply(&mon, 27, 4);
    ASSERT_EQ(mon.inputs.size(), 2u);
    EXPECT_EQ(mon.inputs.back().name, "A");
    EXPECT_EQ(mon.inputs.back().type, "T");
    // The second input sends only its point: node 3 is carried over, while the 1 is replaced by
    // the 2.
    EXPECT_EQ(mon.inputs.back().node, 3);
    EXPECT_EQ(mon.inputs.back().point, 2);
}

TEST_F(ParserTest, MonitorDetailValues) {
    struct Case { const char* text; int inhibit; };
    // A text that is not in the table, here "Unknown", gives 0 just as "N/A" does.
    const Case cases[] = {{"N/A", 0}, {"Pre-Alarm", 1}, {"Wait", 2}, {"Active", 3}, {"Alarm", 4}, {"Unknown", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteReply("ZRCBResponse.xml", std::string("<resp action=\"read_monitor_detail\" error=\"0\"><monitor><inhibit>") +
                                      c.text + "</inhibit></monitor></resp>");
        ReadMonitorDetailResponse r;
        xt->ParseMonitorReply(&r, 28, 3);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records.front()->inhibit, c.inhibit);
        // The mask records that the inhibit element arrived, not what it said: the bit is set for
        // "N/A" and "Unknown" too. That is how a 0 that was sent differs from a field that was
        // not.
        EXPECT_EQ(r.records.front()->value_mask[0], 1 << 16);
    }
    WriteReply("ZRCBResponse.xml",
          "<resp action=\"read_monitor_detail\" error=\"0\">\n <monitor node=\"1\">\n"
          "  <temp_value statcode=\"4\">-3.5</temp_value>\n  <dig_value statcode=\"3\">1</dig_value>\n"
          "  <dig_alm_state>2</dig_alm_state>\n  <almhi_limit units=\"F\">5.25</almhi_limit>\n"
          "  <clean_delay units=\"min\">60</clean_delay>\n </monitor>\n"
          " <monitor node=\"2\" error=\"14\"><temp_value units=\"C\" statcode=\"2\">1</temp_value></monitor>\n"
          " <monitor><def_name>D</def_name></monitor>\n</resp>\n");
    ReadMonitorDetailResponse r;
    xt->ParseMonitorReply(&r, 28, 3);
    ASSERT_EQ(r.count, 3);
    auto it = r.records.begin();
    const ReadMonitorDetail_Data& a = **it++;
    EXPECT_FLOAT_EQ(a.temp_value, -3.5f);
    EXPECT_EQ(a.temp_value_statcode, 0);  // without units its statcode is not read
    // dig_value also comes without units, but its statcode is read all the same, unlike that of
    // temp_value.
    EXPECT_EQ(a.dig_value_statcode, 3);
    EXPECT_FLOAT_EQ(a.dig_alm_state, 2.0f);
    EXPECT_DOUBLE_EQ(a.almhi_limit, 5.25);
    EXPECT_EQ(a.almhi_limit_units, "F");
    EXPECT_EQ(a.clean_delay, 60);
    // The bits add up to 1 + 4 + 64 + 32768 = 32837. The comparison covers the whole word, so a
    // bit set for a value that did not arrive fails it as well.
    EXPECT_EQ(a.value_mask[0], (1 << 0) | (1 << 2) | (1 << 6) | (1 << 15));
    EXPECT_EQ(a.status, 0);
    const ReadMonitorDetail_Data& b = **it++;
    // An error on a monitor element belongs to that point alone: its record gets status 14, its
    // values are still read, and the first record's status stays 0.
    EXPECT_EQ(b.status, 14);
    EXPECT_EQ(b.temp_value_statcode, 2);
    const ReadMonitorDetail_Data& c = **it;
    EXPECT_EQ(c.def_name, "D");
    EXPECT_EQ(c.temp_value, 0.0f);  // a fresh record for each point
    // A missing dig_value reads -1, so it cannot be mistaken for a digital reading of 0.
    EXPECT_EQ(c.dig_value, -1.0f);
    EXPECT_EQ(c.value_mask[0], 0);

    WriteReply("VUVUDResponse.xml",
          "<resp action=\"read_monitor_summary\" error=\"15\"><monitor><input><name>A</name><point>1</point></input>"
          "</monitor><monitor><input><name>B</name><point>2</point></input><input><name>C</name></input></monitor></resp>");
    // The body is the same as in the next reply, so the error of 15 is the one thing that keeps
    // the list empty.
    ReadMonitorSummaryResponse none;
    ASSERT_TRUE(xt->ParseMonitorReply(&none, 27, 4));  // read, but refused: nothing collected
    EXPECT_TRUE(none.inputs.empty());
    WriteReply("VUVUDResponse.xml",
          "<resp action=\"read_monitor_summary\" error=\"0\"><monitor><input><name>A</name><point>1</point></input>"
          "</monitor><monitor><input><name>B</name><point>2</point></input><input><name>C</name></input></monitor></resp>");
    ReadMonitorSummaryResponse sum;
    xt->ParseMonitorReply(&sum, 27, 4);
    EXPECT_EQ(sum.input_count, 3);
    EXPECT_EQ(sum.monitor_count, 2);
    ASSERT_EQ(sum.inputs.size(), 3u);
    // monitor_index counts the monitor elements from 0, so A has 0 and B has 1, while input_count
    // runs over all monitors and gives 3.
    EXPECT_EQ(sum.inputs.front().monitor_index, 0);
    EXPECT_EQ((++sum.inputs.begin())->monitor_index, 1);
    // The third input has a name, which starts a new record, so B's point of 2 is not carried
    // over.
    EXPECT_EQ(sum.inputs.back().point, 0);
}

TEST_F(ParserTest, ParametersMenuGroupsAndSettings) {
    WriteReply("VUVUDResponse.xml", "<resp action=\"read_parm_info\" error=\"0\"><parms count=\"4\"><parm vid=\"1\" "
                               "group=\"3.9\" exp=\"-1.5\" min=\"12.5\" max=\"1e2\"/><parm vid=\"2\" type=\"I\"/>"
                               "</parms></resp>");
    ReadParamInfoResponse p;
    ASSERT_TRUE(xt->ParseReply(&p, 8, 4));
    // The count attribute says 4, but two parameters arrived and 2 is reported.
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.parms.front().group, 3);
    // Fractions are cut off towards zero: 3.9 gives 3 and -1.5 gives -1, where rounding down would
    // give -2.
    EXPECT_EQ(p.parms.front().exp, -1);
    EXPECT_FLOAT_EQ(p.parms.front().min, 12.5f);
    EXPECT_FLOAT_EQ(p.parms.front().max, 100.0f);
    // The first parameter has no type attribute and gets "F".
    EXPECT_EQ(p.parms.front().type, "F");
    EXPECT_EQ(p.parms.back().group, 3);  // kept from the parameter before
    EXPECT_EQ(p.parms.back().type, "I");

    WriteReply("VUVUDResponse.xml", "<resp action=\"read_menu_groups\" error=\"0\"><count>3</count><number>1</number>"
                               "<text>First</text><text>Second</text><number>3</number></resp>");
    ReadMenuGroupsResponse g;
    ASSERT_TRUE(xt->ParseReply(&g, 25, 4));
    ASSERT_EQ(g.count, 2);  // a number without a text appends nothing
    EXPECT_EQ(g.groups.front().number, 1);
    EXPECT_EQ(g.groups.back().number, 1);  // repeats the number before
    EXPECT_EQ(g.groups.back().text, "Second");
    // No error attribute on the first line, so the reply is not accepted and the group in it is
    // not collected.
    WriteReply("VUVUDResponse.xml", "<resp action=\"read_menu_groups\">\n<count>1</count><text>A</text></resp>");
    ReadMenuGroupsResponse none;
    xt->ParseReply(&none, 25, 4);
    EXPECT_EQ(none.count, 0);

    // The kinds 8 to 17 each select one of the ten elements in the reply, which is the same in
    // every round.
    for (int kind = 8; kind <= 17; ++kind) {
        SCOPED_TRACE(kind);
        WriteReply("SetMonResponse.xml",
              "<resp action=\"set_monitor_point\" error=\"0\"><almhi_limit>1.5</almhi_limit><almhi_dur>2</almhi_dur>"
              "<almlo_limit>-3.5</almlo_limit><almlo_dur>4</almlo_dur><def_alm_cond>5</def_alm_cond>"
              "<def_alm_dur>6</def_alm_dur><def_delay>7</def_delay><dig_alm_cond>8</dig_alm_cond>"
              "<dig_alm_dur>9</dig_alm_dur><clean_delay>10</clean_delay></resp>");
        SetMonitorPointResponse r;
        // Set before the parse because it steers it: the reply carries all ten settings, and
        // setting_kind decides which one is taken.
        r.setting_kind = kind;
        ASSERT_TRUE(xt->ParseMonitorReply(&r, 37, 5));
        // The order must match that of sent[], since the position stands for the kind. Kind 10,
        // for example, is position 2: almlo_limit must be -3.5 and the other nine must be 0.
        float taken[] = {r.almhi_limit, float(r.almhi_dur), r.almlo_limit, float(r.almlo_dur), float(r.def_alm_cond),
                         float(r.def_alm_dur), float(r.def_delay), float(r.dig_alm_cond), float(r.dig_alm_dur),
                         float(r.clean_delay)};
        const float sent[] = {1.5f, 2, -3.5f, 4, 5, 6, 7, 8, 9, 10};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(taken[i], i == kind - 8 ? sent[i] : 0.0f) << i;
        EXPECT_EQ(r.error_code, -1);
    }
}

TEST_F(ParserTest, ParsesOnTwoThreadsStayApart) {
    // Both threads use the same transform object with different parse methods. Wrong results are
    // counted and checked after the threads have ended, each thread writing only to its own
    // counter.
    auto work = [&](bool clock, int& bad) {
        // Each thread's exchanges have reply files of their own.
        if (clock) WriteReply("Response.xml", "<resp action=\"read_date_time\" error=\"0\"><year>2010</year></resp>");
        else WriteReply("DeviceResponse.xml", "<resp action=\"alarm_detail\" error=\"0\"><ref>5</ref></resp>");
        // Repeated many times so that parses of the two threads are likely to overlap.
        for (int i = 0; i < 200; ++i) {
            if (clock) {
                ReadDateTimeResponse t;
                xt->ParseReply(&t, 32, 0);
                bad += t.year != 2010;
            } else {
                AlarmDetailResponse d;
                xt->ParseDeviceAlarmsReply(&d, 2);
                bad += d.ref != 5;
            }
        }
    };
    int bad1 = 0, bad2 = 0;
    // std::thread copies its arguments, so the counters need std::ref to reach the int& parameter.
    std::thread a(work, true, std::ref(bad1)), b(work, false, std::ref(bad2));
    // Both joins must come before the counters are read and before they go out of scope, as the
    // threads hold references to them.
    a.join();
    b.join();
    EXPECT_EQ(bad1 + bad2, 0);
}

TEST_F(ParserTest, ShutDownReleasesAndANewParseSetsUpAgain) {
    UnitLink link;
    link.ShutDown();
    WriteReply("Response.xml", "<resp action=\"read_date_time\" error=\"0\"><year>2011</year></resp>");
    ReadDateTimeResponse t;
    // The instance is asked for again after ShutDown; xt was fetched when the fixture was built,
    // before it. Parsing must then work as on first use.
    XmlTransform::Instance()->ParseReply(&t, 32, 0);
    EXPECT_EQ(t.year, 2011);
}

}  // namespace
