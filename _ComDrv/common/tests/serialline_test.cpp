// The serial line layer: answer lines, command strings, timers, and the
// reader and trace on a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SerialLine.h"

using namespace comdrv;

namespace {

// Feeds fixed texts to the parsing functions and compares exact results, steps the timers by
// calling TimerTick by hand so that no real seconds pass, and plays the modem on the master end of
// a pseudo-terminal whose slave end is mapped as port 7. The reader test shares its list of
// received lines with the reader thread under a mutex and polls for the expected count before
// going on. No trace window is set, so nothing is sent to one.
TEST(SplitLines, PassesOverEmptyLinesAndDropsTheCrBeforeTheEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"\r\n+CPIN: READY\r\n\r\nOK\r\n", {"+CPIN: READY", "OK"}},
        {"\r\n\r\nOK\r\n", {"OK"}},  // two line ends before the answer
        {"OK\r\r\n", {"OK"}},
        {"+CMGS: 12\r\n\r\nOK\r\n\r\n\r\nRING", {"+CMGS: 12", "OK", "RING"}},
        {"\r\n> ", {"> "}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(AnswerIndex, HighestMatchingAnswerWins) {
    // Both OK (1) and ERROR (5) occur in this text, so it shows which of two matches is taken.
    EXPECT_EQ(5, AnswerIndex(Flavour::Phonelink, "ERROR OK"));
    EXPECT_EQ(8, AnswerIndex(Flavour::Phonelink, "+CPIN: READY"));
    EXPECT_EQ(9, AnswerIndex(Flavour::Phonelink, "+CPIN: SIM PIN"));
    EXPECT_EQ(10, AnswerIndex(Flavour::Phonelink, "+CMGS: 4"));
    EXPECT_EQ(11, AnswerIndex(Flavour::Phonelink, "+CPMS: \"SM\",3,30"));
    EXPECT_EQ(0, AnswerIndex(Flavour::Phonelink, "> "));
    EXPECT_EQ(10, AnswerIndex(Flavour::Gatelink, "BLACKLISTED"));
    EXPECT_EQ(0, AnswerIndex(Flavour::Gatelink, "IGNORE"));
    EXPECT_EQ(-1, AnswerIndex(Flavour::Gatelink, "+CPMS:"));
}

TEST(NextCommand, SplitsAtEachAt) {
    std::string rest;
    EXPECT_EQ("AT&F", NextCommand("AT&FATE0S0=1&D2V1", &rest));
    EXPECT_EQ("ATE0S0=1&D2V1", rest);
    // The same string is input and output here; clearing the output before copying the input would
    // lose the command.
    EXPECT_EQ("ATE0S0=1&D2V1", NextCommand(rest, &rest));
    EXPECT_EQ("", rest);
    EXPECT_EQ("", NextCommand("+CMGF=1", &rest));
    EXPECT_EQ("AT+CMGF=1", AfterFirstComma("Mode,AT+CMGF=1"));
    EXPECT_EQ("", AfterFirstComma("no comma"));
}

TEST(Timers, ReArmingCountsDownAndAStopGivesTheCountBack) {
    SerialLine line(Flavour::Phonelink);
    line.StartTimer(1, 5, 2);
    line.StartTimer(1, 5, 2);
    line.StartTimer(1, 5, 2);
    // The first start sets 2 and the two restarts take it to 1 and 0.
    EXPECT_EQ(0, line.Slot(line.FindTimer(1)).count);
    line.StopTimer(1);
    EXPECT_EQ(-1, line.FindTimer(1));
    line.StartTimer(1, 5, 2);
    EXPECT_EQ(2, line.Slot(line.FindTimer(1)).count);
    // runs out after its seconds, once
    line.StartTimer(7, 2, 0);
    std::vector<int> ran;
    // Timer 7 runs out on the second tick and stays silent on the next two; timer 1 still has one
    // of its 5 seconds left.
    for (int k = 0; k < 4; ++k) line.TimerTick([&](int id) { ran.push_back(id); });
    EXPECT_EQ(std::vector<int>{7}, ran);
    // ten slots and no more
    for (int id = 20; id < 40; ++id) line.StartTimer(id, 9, 0);
    // Timers 1 and 7 still hold slots, 7 even though it ran out, so ids 20 to 27 fill the other
    // eight and 28 onwards find none.
    EXPECT_EQ(-1, line.FindTimer(39));
}

// The reader on a pseudo-terminal: lines with their answer index, the text
// prompt without a line end, and a full buffer without one dropped.
TEST(SerialLineReader, HandsOverLinesAndDropsAFullBuffer) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
    zrplat::MapComPort(7, name);
    SerialLine line(Flavour::Phonelink);
    std::mutex m;
    std::vector<std::pair<std::string, int>> got;
    line.SetHandlers([&](const std::string& text, int index) {
        std::lock_guard<std::mutex> g(m);
        got.emplace_back(text, index);
    });
    ASSERT_TRUE(line.Open(7, 9600));
    auto put = [&](const std::string& s) { ASSERT_EQ(ssize_t(s.size()), write(master, s.data(), s.size())); };
    // Polls for up to about three seconds (300 times 10 ms) and gives up with false.
    auto wait = [&](size_t n) {
        for (int k = 0; k < 300; ++k) {
            {
                std::lock_guard<std::mutex> g(m);
                if (got.size() >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    put("\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    ASSERT_TRUE(wait(2));
    put("\r\n> ");
    ASSERT_TRUE(wait(3));
    // Exactly kReceiveBuffer bytes without a line end. Were they kept, the fourth line could not
    // be the bare "ERROR".
    put(std::string(2048, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    put("ERROR\r\n");
    ASSERT_TRUE(wait(4));
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(got[0], std::make_pair(std::string("+CPIN: SIM PIN"), 9));
        EXPECT_EQ(got[1], std::make_pair(std::string("OK"), 1));
        EXPECT_EQ(got[2], std::make_pair(std::string("> "), 0));
        EXPECT_EQ(got[3], std::make_pair(std::string("ERROR"), 5));
    }
    // a command goes out with CR LF and arms the response timer
    std::string cmds = "AT+CPIN?AT+CMGF=1";
    EXPECT_EQ(0, line.SendNextCommand(cmds));
    EXPECT_EQ("AT+CMGF=1", cmds);
    EXPECT_NE(-1, line.FindTimer(1));
    char buf[64] = {};
    // SendNextCommand has already written when it returns, so the bytes can be read at once.
    ssize_t n = read(master, buf, sizeof buf);
    EXPECT_EQ("AT+CPIN?\r\n", std::string(buf, n > 0 ? size_t(n) : 0));
    // Joins the reader while got and m still exist. They are declared after line and so destroyed
    // before it, which makes its destructor too late for this.
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    close(master);
    close(slave);
}

}  // namespace
