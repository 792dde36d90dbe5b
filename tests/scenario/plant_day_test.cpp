// A plant day on the suite as a plant PC runs it: the launcher starts the
// main menu, an operator signs on, the auto-start list brings up the
// dispatcher, the line driver, the alarm receiver, the SMS driver, the
// automatic program server and the log collectors; units report alarms of
// both kinds the suite takes in (first-generation units and system
// managers), the receiver stores them once and routes each to the mail
// server and the GSM modem; at the end of the day the operator exits from the
// main menu and every program of the suite ends.
#include "Suite.h"

namespace {

using namespace scenario;

class PlantDay : public Suite {};

TEST_F(PlantDay, TheSuiteRunsADayOfAlarmsAndShutsDownFromTheMainMenu) {
    StartPlant();

    // Alarms of the day: first-generation units and system managers.
    const uint16_t units[] = {3 * 128 + 9, 3 * 128 + 10};
    int sent = 0;
    for (uint16_t u : units)
        for (uint8_t a : {7, 8}) {
            EXPECT_TRUE(UnitAlarm(u, a, "Temp  high " + std::to_string(a)));
            ++sent;
        }
    for (int unit = 1; unit <= 2; ++unit)
        for (int ref = 1; ref <= 2; ++ref) {
            EXPECT_EQ(Push(unit, unit * 100 + ref, "High Temp"), unit * 100 + ref);
            ++sent;
        }
    EXPECT_TRUE(WaitFor([&] { return Count("ALARLIST") >= sent; }, 60000)) << Count("ALARLIST") << "\n" << Boxes();
    // Routed: one mail and one text message each.
    EXPECT_TRUE(WaitFor([&] { return Mails() >= static_cast<size_t>(sent); }, 40000)) << Mails();
    EXPECT_TRUE(WaitFor([&] { return Occurs(GsmLog(), "sms ") >= static_cast<size_t>(sent); }, 20000)) << GsmLog();
    WaitFor([] { return false; }, 2000);
    EXPECT_EQ(Count("ALARLIST"), sent);
    EXPECT_EQ(Mails(), static_cast<size_t>(sent));
    // Each alarm once: rows of one unit routed in the same second are told apart.
    for (const char* text : {"Store 81 Cabinet Alarm text : Temp high 7", "Store 81 Cabinet Alarm text : Temp high 8"})
        EXPECT_EQ(Mails(text), 2u) << text;
    for (const char* text : {"Manager 1 Case 101", "Manager 1 Case 102", "Manager 2 Case 201", "Manager 2 Case 202"})
        EXPECT_EQ(Mails(text), 1u) << text;
    EXPECT_EQ(Count("ARUTEBUF"), 0);
    EXPECT_EQ(Occurs(GsmLog(), "sms "), static_cast<size_t>(sent));
    std::printf("record: alarms in %d, alarms routed %zu mails %zu sms\n", Count("ALARLIST"), Mails(),
                Occurs(GsmLog(), "sms "));

    // The end of the day: Exit from the main menu ends every program.
    ShutDown();
}

}  // namespace
