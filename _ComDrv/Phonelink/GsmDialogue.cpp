// The GSM modem dialogue: initialisation, the PIN stage, the ready phase and
// the sending of a text message, as state tables by phase and step.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Phonelink.h"

namespace phonelink {

namespace {

using A = GsmDialogue::Action;

// One transition: when phase, step and event all match, the step becomes next and the action runs.
struct Row {
    int phase;
    int step;
    int event;
    A action;
    int next;
};

// PT: the response timer ran out in the PIN stage.
constexpr A PT = static_cast<A>(100);

// The first matching row is used, and an event without a row is dropped. Phase 2 has no rows
// because Event handles it directly. Event 2 is posted by the dialogue itself to start a phase at
// step 0.
const Row kRows[] = {
    // initialise
    {0, 0, kEvTimer, A::I1, 1},
    {0, 1, kEvOk, A::I2, 1},
    {0, 1, kEvError, A::I3, 1},
    {0, 1, kEvTimer, A::I3, 1},
    // PIN check
    {1, 0, kEvOk, A::P5, 0},
    {1, 0, 2, A::P1, 0},
    {1, 0, kEvPinAsked, A::kNone, 1},
    {1, 1, kEvOk, A::P2, 2},
    {1, 2, kEvOk, A::P3, 3},
    {1, 2, kEvError, A::P2, 2},
    {1, 3, kEvOk, A::P4, 4},
    {1, 3, kEvError, A::P3, 3},
    {1, 4, kEvOk, A::P5, 0},
    {1, 4, kEvError, A::P4, 4},
    {1, 0, kEvTimer, PT, 0},
    {1, 1, kEvTimer, PT, 0},
    {1, 2, kEvTimer, PT, 0},
    {1, 3, kEvTimer, PT, 0},
    {1, 4, kEvTimer, PT, 0},
    // send
    {3, 0, kEvOk, A::S2, 1},
    {3, 0, 2, A::S1, 0},
    {3, 0, kEvTimer, A::S9, 0},
    {3, 1, kEvNone, A::S3, 2},
    {3, 1, kEvError, A::S9, 0},
    {3, 1, kEvTimer, A::S9, 0},
    {3, 2, kEvNone, A::S4, 2},
    {3, 2, kEvOk, A::S5, 3},
    {3, 2, kEvCmgs, A::S4, 2},
    {3, 2, kEvError, A::S9, 0},
    {3, 2, kEvTimer, A::S9, 0},
    {3, 3, kEvOk, A::S7, 4},
    {3, 3, kEvCpms, A::S6, 3},
    {3, 3, kEvError, A::S9, 0},
    {3, 3, kEvTimer, A::S9, 0},
    {3, 4, kEvNone, A::S8, 0},
    {3, 4, kEvOk, A::S7, 4},
    {3, 4, kEvError, A::S9, 0},
    {3, 4, kEvTimer, A::S9, 0},
};

// Waits of the send phase for the prompt and for the confirmation of the text.
constexpr int kPromptSeconds = 5;
constexpr int kConfirmSeconds = 30;

// Reads the number behind the first c and gives -1 when c is absent. Leading blanks are skipped,
// so ": 12" gives 12; text without digits gives 0.
int NumberAfter(const std::string& s, char c) {
    size_t at = s.find(c);
    return at == std::string::npos ? -1 : std::atoi(s.c_str() + at + 1);
}

}  // namespace

// Both are kept as references and have to outlive the dialogue.
GsmDialogue::GsmDialogue(comdrv::SerialLine& line, GsmHost& host) : line_(line), host_(host) {}

// Both arrays must hold five entries. init_[0] is the initialisation and 1 to 4 are the PIN
// commands; send_ holds the start-up text, the preparing command, the number command, the storage
// query and the delete command.
void GsmDialogue::Configure(const std::string init[5], const std::string send[5], bool startUpAlarm,
                            const std::string& convSrc, const std::string& convDst) {
    for (int i = 0; i < 5; ++i) {
        init_[i] = comdrv::AfterFirstComma(init[i]);
        send_[i] = comdrv::AfterFirstComma(send[i]);
    }
    startUpAlarm_ = startUpAlarm;
    convSrc_ = convSrc;
    convDst_ = convDst;
}

// The message is queued in any phase, but the event starts it only in phase 2. Otherwise it waits
// until kEvInitDone calls StartNext.
void GsmDialogue::Take(const AlarmTextMessage& m) {
    queue_.push_back(m);
    Event(kEvMessage, 0);
}

// Queues the last message started once more; if there has been none, the caller gets the answer 0
// at once.
void GsmDialogue::Resend() {
    if (!haveMessage_) {
        host_.Answer(0);
        return;
    }
    Take(message_);
}

// A message already being sent carries on, but its result is no longer answered.
void GsmDialogue::Forget() {
    queue_.clear();
    answerOwed_ = false;
}

void GsmDialogue::Event(int event, int arg, const std::string& line) {
    const int phase = line_.phase;
    if (phase == 2) {
        if (event == kEvTimer && arg == 2) {
            // hourly re-initialisation with the PIN stage
            pinStage_ = true;
            Rest(1);
        } else if (event == kEvTimer && arg == 9) {
            // Timer 9 is the pause after a failed try; the message is still pending and is sent
            // again.
            line_.phase = 3;
            host_.PostEvent(2, 0);
        } else if (event == kEvTimer && arg == 10) {
            if (startUpAlarm_) {
                line_.phase = 3;
                host_.PostEvent(2, 0);
            } else {
                host_.Notify(0);
                StartNext();
            }
        } else if (event == kEvInitDone) {
            // The result is held back until the modem has been initialised again after the
            // sending. pending_ has to be cleared before StartNext, which would otherwise return
            // at once.
            if (pending_) {
                if (answerOwed_) host_.Answer(result_);
                pending_ = false;
                answerOwed_ = false;
            }
            StartNext();
        } else if (event == kEvMessage) {
            StartNext();
        }
        return;
    }
    for (const Row& r : kRows)
        if (r.phase == phase && r.step == step_ && r.event == event) {
            // The step is set before the action runs, because actions such as I2 and PinCommand
            // may put it back to 0.
            step_ = r.next;
            Run(r.action, event, arg, line);
            return;
        }
}

// The next text message waiting, when none is being handled.
void GsmDialogue::StartNext() {
    if (pending_ || queue_.empty() || line_.phase != 2) return;
    message_ = queue_.front();
    haveMessage_ = true;
    queue_.pop_front();
    pending_ = true;
    answerOwed_ = true;
    result_ = FB_ACCEPTED;
    failures_ = 0;  // each message has its own tries
    line_.phase = 3;
    host_.PostEvent(2, 0);
}

void GsmDialogue::Mark() { line_.TraceRecord(CD_COMMSPY_STATE); }

// Drops to phase 0 for a moment; when timer 14 runs out, the row for phase 0, step 0 starts the
// initialisation afresh, and its end delivers any pending result.
void GsmDialogue::Rest(int seconds) {
    line_.phase = 0;
    step_ = 0;
    Mark();
    line_.StartTimer(14, seconds, 0);
}

void GsmDialogue::PinCommand(int which, int event) {
    // Only errors add up; any other event starts the count again. A command is thus sent at most
    // three times in a row, and the third error gives up.
    failures_ = event == kEvError ? failures_ + 1 : 0;
    if (failures_ > 2) {
        step_ = 0;
        line_.phase = 2;
        line_.StopTimer(1);
        // 132 is reported for the two commands that carry the PIN, 130 for the others.
        host_.Report(which == 2 || which == 3 ? 132 : 130);
        return;
    }
    std::string cmd = init_[which];
    if (which == 2 || which == 3) cmd += host_.Setting("PinCode");
    line_.WritePort(cmd + "\r\n");
    line_.StartTimer(1, 5, 2);
}

void GsmDialogue::Run(Action a, int event, int arg, const std::string& line) {
    switch (a) {
        case kNone:
            break;
        case I1:
            line_.ClearTimes();
            // A working copy, since SendNextCommand takes the commands off the buffer one by one.
            buffer_ = init_[0];
            allSent_ = false;
            [[fallthrough]];
        case I2:
            // Each OK sends the next command. After SendNextCommand has returned 1, the following
            // OK finds allSent_ set and ends the phase.
            if (!allSent_) {
                allSent_ = line_.SendNextCommand(buffer_) == 1;
                break;
            }
            line_.StopTimer(1);
            step_ = 0;
            allSent_ = false;
            if (pinStage_) {
                // The PIN stage is asked for once; the initialisation after a message goes
                // straight to phase 2.
                pinStage_ = false;
                line_.phase = 1;
                host_.PostEvent(2, 0);
            } else {
                line_.phase = 2;
                host_.PostEvent(kEvInitDone, 0);
            }
            line_.StartTimer(2, 3600, 0);
            break;
        case I3:
            // Other timers can run out in this phase too; only arg 1, the response timer, counts
            // here.
            if (arg != 1) break;
            // No repeats are left, so the dialogue goes to phase 2 regardless and still posts
            // kEvInitDone; without it a pending message would get no answer.
            if (line_.Slot(line_.FindTimer(1)).count == 0) {
                line_.phase = 2;
                line_.StopTimer(1);
                if (!failureReported_) {
                    failureReported_ = true;
                    host_.Report(130);
                }
                step_ = 0;
                host_.PostEvent(kEvInitDone, 0);
            } else {
                Mark();
                allSent_ = line_.SendNextCommand(buffer_) == 1;
            }
            break;
        case P1:
            PinCommand(1, event);
            break;
        case P2:
            PinCommand(2, event);
            break;
        case P3:
            PinCommand(3, event);
            break;
        case P4:
            PinCommand(4, event);
            break;
        case P5:
            failures_ = 0;
            // A finished PIN stage allows the next failure to be reported again; until then it is
            // reported once.
            failureReported_ = false;
            line_.phase = 2;
            line_.StopTimer(1);
            line_.StartTimer(2, 3600, 0);
            line_.StartTimer(10, 3, 0);
            break;
        case S1: {
            line_.SetTimeB();
            // The start-up alarm gets here without StartNext, so the flag is set here as well to
            // hold back queued messages.
            pending_ = true;
            // The send rows take any timer for a failed try, so the hourly timer must not run out
            // during the sending.
            line_.StopTimer(2);
            std::string first = send_[1];  // the setting itself stays whole
            line_.SendNextCommand(first);
            break;
        }
        case S2: {
            line_.StopTimer(1);
            // Both message fields may be filled to the end without a terminating zero, so strnlen
            // limits the length to the array.
            std::string number = startUpAlarm_ ? host_.Setting("PhoneNo")
                                               : std::string(message_.destination,
                                                             strnlen(message_.destination, sizeof message_.destination));
            line_.WritePort(send_[2] + number + "\r\n");
            line_.StartTimer(1, kPromptSeconds, 2);
            break;
        }
        case S3: {
            response_.clear();
            // -1 means that no count is known; S7 then deletes nothing.
            count_ = -1;
            deleted_ = 0;
            std::string text = startUpAlarm_ ? send_[0]
                                             : std::string(message_.text, strnlen(message_.text, sizeof message_.text));
            // The modem takes 0x1A as the end of the text, so it is added before the conversion,
            // which keeps it.
            buffer_ = ConvertText(text + "\x1A", convSrc_, convDst_);
            line_.WritePort(buffer_);
            line_.StartTimer(1, kConfirmSeconds, 2);
            break;
        }
        case S4:
            response_ += line;
            break;
        case S5: {
            // The number in the confirmation is the first guess at how many messages to delete; a
            // storage reply handled by S6 replaces it.
            if (response_.find(':') != std::string::npos) count_ = NumberAfter(response_, ':');
            std::string query = send_[3];
            line_.SendNextCommand(query);
            break;
        }
        case S6:
            response_ = line;
            deleted_ = 0;
            // In a reply such as +CPMS: "SM",3,10 the number behind the first comma is 3, the
            // messages stored.
            if (line.find(',') != std::string::npos) count_ = NumberAfter(line, ',');
            break;
        case S7:
            // Deletes one message per OK. With a count of 3 it sends 1, 2 and 3; the next OK posts
            // kEvNone, which leads to S8. A count of 0 or -1 goes there at once.
            if (deleted_ < count_) {
                ++deleted_;
                line_.WritePort(send_[4] + std::to_string(deleted_) + "\r\n");
                line_.StartTimer(1, 5, 2);
            } else {
                host_.PostEvent(kEvNone, 0);
            }
            break;
        case S8:
            if (startUpAlarm_) {
                host_.Notify(FB_ACCEPTED);
                // The start-up alarm has no requester, so pending_ is cleared here and kEvInitDone
                // has no result to answer.
                pending_ = false;
            }
            startUpAlarm_ = false;
            result_ = FB_ACCEPTED;
            line_.StopTimer(1);
            Rest(1);
            break;
        case S9:
            line_.StopTimer(1);
            // The first two failures go back to phase 2 and try again after 5 seconds, with
            // pending_ still set so that no other message slips in. The third ends the message
            // with result 0.
            if (++failures_ > 2) {
                result_ = 0;
                Rest(1);
            } else {
                line_.phase = 2;
                line_.StartTimer(9, 5, 0);
            }
            break;
        default:
            // PT lies outside the enumerators of Action and is therefore handled under default.
            if (a == PT && arg == 1) {
                // the modem stopped answering in the PIN stage
                line_.phase = 2;
                step_ = 0;
                line_.StopTimer(1);
                if (!failureReported_) {
                    failureReported_ = true;
                    host_.Report(130);
                }
                host_.PostEvent(kEvInitDone, 0);
            }
            break;
    }
}

std::string ConvertText(const std::string& text, const std::string& src, const std::string& dst) {
    // Without a source list nothing is converted and the text is only cut to 254 characters.
    if (src.empty()) return text.substr(0, 254);
    std::vector<std::string> fields;
    // Splits dst at its commas. Empty fields are kept, so the positions still match those in src.
    for (size_t at = 0;;) {
        size_t comma = dst.find(',', at);
        fields.push_back(dst.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    std::string out;
    for (char c : text) {
        std::string piece(1, c);
        // Plain ASCII, the end mark included, passes unchanged. The cast is needed because char
        // may be signed, and the comparison would then never be true.
        if (static_cast<unsigned char>(c) >= 0x80) {
            size_t pos = src.find(c);
            // An entry in src takes two places, the character and a separator, so the positions 0,
            // 2 and 4 lead to the fields 0, 1 and 2.
            size_t entry = pos == std::string::npos ? fields.size() : pos / 2;
            if (entry >= fields.size()) {
                piece = "?";
            } else if (fields[entry].size() > 2 && (fields[entry].compare(0, 2, "0x") == 0 ||
                                                     fields[entry].compare(0, 2, "0X") == 0)) {
                // A field such as 0xE4 becomes that single byte. Any other field is inserted as it
                // stands and may be longer than one character, so the result can outgrow the text.
                piece = std::string(1, static_cast<char>(std::strtol(fields[entry].c_str() + 2, nullptr, 16)));
            } else {
                piece = fields[entry];
            }
        }
        out += piece;
    }
    // the end mark stays when the text is cut
    if (out.size() > 254) {
        // Has to be looked at before the cut, which would remove the mark; the last character kept
        // then gives way to it.
        bool marked = !out.empty() && out.back() == '\x1A';
        out.resize(254);
        if (marked) out.back() = '\x1A';
    }
    return out;
}

}  // namespace phonelink
