// What the routing executor sends for the row under work: the line hold, the
// station query, printouts and alarm telegrams for other stations through
// the field-bus dispatcher, the SMS text for the GSM driver, and the mail.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <zrplatform/tz.h>

#include "Alrecv32.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "Mailcore.h"
#include "Mailtls.h"
#include "MailtlsNew.h"
#include "Routing.h"
#include "SCAlarms.h"
#include "ServiceMessage.h"
#include "ZR32.h"

namespace {

// Turns the row in Rt().current into stored records or a mail, and leaves in the shared RouteState
// what is needed to match the answer. Station traffic goes in steps: QueryStation asks, then
// ChooseStationFrame picks an alarm telegram or a printout from the type byte of the answer.
// Records travel as store handles, posted by StoreAndPost and kept in hold, station, print or
// text. Entries with a phone number or mail address go through SendTextRoute instead. Where an
// answer is awaited, ExpectAnswer follows the successful hand-over, because it also sets busy.
constexpr const char kModule[] = ".\\alrecv041s";
constexpr DWORD kSmsLookAgainMs = 60000;

std::string F(const char* t, int offset, int width) { return std::string(t + offset, strnlen(t + offset, width)); }

// A text that fills its whole array has no terminator, so the length is bounded by N before the
// value reaches a %s.
template <size_t N>
std::string T(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A stored record posted to the dispatcher; 0 when it could not be stored.
uint16_t StoreAndPost(const void* data, int length, UINT msg, int code, HWND to, int line) {
    const uint16_t h = ZRGlobalAddStructC(data, length);
    if (!h) {
        ReportStoreFailure(kModule, line);
        return 0;
    }
    // The message carries the handle in the low word and the request code in the high word: handle
    // 7 with RT_ALARM (2052) is 0x08040007. A null window is refused first, since PostMessage
    // would put the message in this thread's own queue and report success. After a failed post
    // nobody will collect the record, so it is deleted here.
    if (!to || !PostMessage(to, msg, reinterpret_cast<WPARAM>(Ar().routerWindow), MAKELONG(h, code))) {
        ZRGlobalDeleteStructC(h);
        return 0;
    }
    return h;
}

FieldbusRequest StationRequest(const ARUTEBUF_ROUTE& e, uint8_t command) {
    FieldbusRequest q{};
    q.h.flags = 0x20;
    // The bus address takes the low seven bits: network 3, bus 5 gives 3 * 128 + 5 = 389. A bus
    // address of 128 or more would carry into the network part.
    q.h.dest = static_cast<uint16_t>(e.saDestAdr_byNetAdr * 128 + e.saDestAdr_byBusAdr);
    q.h.command = command;
    return q;
}

// The data bytes of a telegram, bounded by the record.
struct Data {
    FieldbusRequest& q;
    size_t n = 0;
    void Byte(uint8_t b) {
        // A byte that no longer fits is dropped and n stays as it is, so n equals the bytes really
        // written and can serve as the length in the header.
        if (n < sizeof q.data) q.data[n++] = b;
    }
    // Writes the text without its padding, then one zero: "AB" in a 20-byte field takes three
    // bytes. What follows a text therefore has no fixed offset in the telegram.
    void Text(const char* t, size_t width) {
        const size_t len = strnlen(t, width);
        for (size_t i = 0; i < len; ++i) Byte(static_cast<uint8_t>(t[i]));
        Byte(0);
    }
    void U16(uint16_t v) {
        Byte(v & 0xFF);
        Byte(v >> 8);
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte((v >> (8 * i)) & 0xFF);
    }
};

bool Packed(uint8_t kind) { return kind == '#' || kind == '%'; }

// Packs the address as it is shown, not as it is stored. A '%' row with bytes 44 and 1 is shown as
// 11:1 and becomes 11 * 128 + 1 = 1409.
uint16_t SourceAddress(const ARUTEBUF& row) {
    unsigned net = 0, node = 0;
    DisplayAddress(row, net, node);
    return static_cast<uint16_t>(net * 128 + node);
}

void TelegramHead(Data& d, const ARUTEBUF& row, uint16_t source, uint8_t kindByte) {
    for (uint8_t b : {0xFA, 0x80, 0x00, 0xFF, 0xFF}) d.Byte(b);
    d.U16(source);
    d.Byte(kindByte);
    for (uint8_t b : {row.byBlockType, row.byBlockNo, row.byAlarmNo, row.byAlarmStat}) d.Byte(b);
    d.Text(row.szAlarmTxt, sizeof row.szAlarmTxt);
    d.Text(row.szIdCodeZRA, sizeof row.szIdCodeZRA);
    d.Text(row.szIdCodeZRC, sizeof row.szIdCodeZRC);
    d.U32(static_cast<uint32_t>(AlarmTimeSeconds(row.TidStemp)));
}

// The record is stored at its full size, and the header's length tells how much of the data is
// filled. Busy is left alone when the post fails, as no answer will come.
int PostTelegram(FieldbusRequest& q, size_t length, int line) {
    RouteState& r = Rt();
    q.h.length = static_cast<uint32_t>(length);
    r.station = StoreAndPost(&q, sizeof q, WM_SVC_REQUEST, RT_ALARM, Ar().dispatcher, line);
    if (!r.station) return 0;
    ExpectAnswer(RT_ALARM);
    return 1;
}

// The plain telegram: command 33 and kind byte 0x21 whatever the kind of the row, and nothing
// after the time. A 0 from here is booked as a failed try by ChooseStationFrame.
int SendStationAlarm() {
    ARUTEBUF& row = Rt().current;
    const ARUTEBUF_ROUTE& e = ActiveEntry(row);
    // An alarm is not sent back into its own network.
    if (row.saSysAdr_byNetAdr == e.saDestAdr_byNetAdr) return 0;
    FieldbusRequest q = StationRequest(e, 33);
    Data d{q};
    TelegramHead(d, row, SourceAddress(row), 0x21);
    return PostTelegram(q, d.n, 101);
}

// The extended telegram. Kinds '#' and '%' keep their kind as command and kind byte, and their
// source word goes as stored: bytes 44 and 1 give 44 * 256 + 1 = 11265, where SendStationAlarm
// sends 1409. Other kinds use 33 and the seven-bit form.
int SendStationAlarmExt() {
    ARUTEBUF& row = Rt().current;
    const ARUTEBUF_ROUTE& e = ActiveEntry(row);
    const bool packed = Packed(row.byDevType);
    FieldbusRequest q = StationRequest(e, packed ? row.byDevType : 33);
    Data d{q};
    const uint16_t source = packed ? static_cast<uint16_t>(row.saSysAdr_byNetAdr * 256 + row.saSysAdr_byBusAdr)
                                   : static_cast<uint16_t>(row.saSysAdr_byNetAdr * 128 + row.saSysAdr_byBusAdr);
    TelegramHead(d, row, source, packed ? row.byDevType : 0x21);
    if (packed) d.Text(row.szUserTxt, sizeof row.szUserTxt);
    d.Byte(static_cast<uint8_t>(row.APrio & 0xFF));
    for (uint8_t b : row.byMAC) d.Byte(b);
    if (row.byDevType == '%') {
        d.Byte(row.byReserved[13]);
        d.Byte(row.byReserved[14]);
    }
    return PostTelegram(q, d.n, 102);
}

// Labels of up to nine characters come out ten wide with the colon: "Alarm" gets the colon and
// four spaces.
std::string PadLabel(const std::string& label) {
    std::string s = label + ":";
    if (label.size() < 9) s.append(9 - label.size(), ' ');
    return s;
}

std::string PrintDestLabel(const ARUTEBUF& row) {
    switch (row.iARouteGroup) {
    case 1: return RouteLabel(614);
    case 2: return RouteLabel(row.iActRouteTabIdx == 1 ? 616 : 615);
    case 3: return RouteLabel(617);
    default: return "???";
    }
}

// Builds the printout as one string with its own line breaks and printer escapes, cuts it at 250
// characters and slices it without regard to those breaks: 250 characters become pieces of 110,
// 110 and 30.
int SendStationPrint() {
    RouteState& r = Rt();
    const ARUTEBUF& row = r.current;
    const ARUTEBUF_ROUTE& e = ActiveEntry(r.current);
    unsigned net = 0, node = 0;
    DisplayAddress(row, net, node);
    const char* t = row.TidStemp;
    char buf[600];
    // The literal is split after \x1b because a hex escape takes in each hex digit that follows;
    // "\x1b4" would be read as one number.
    std::string text = "\n\r" + PadLabel(RouteLabel(620)) + "\x1b" "4 \x1b" "2\x1b*" + std::string(18, ' ') +
                       PrintDestLabel(row) + "\x1b+";
    std::snprintf(buf, sizeof buf, "\n\r%-14.14s: %3.3u:%3.3u      %-20s%s", RouteLabel(602).c_str(), net, node,
                  T(row.szIdCodeZRA).c_str(), T(row.szIdCodeZRC).c_str());
    text += buf;
    std::snprintf(buf, sizeof buf, "%s-%s-%s  %s:%s:%s%25.6s: %u", F(t, 0, 4).c_str(), F(t, 5, 2).c_str(),
                  F(t, 8, 2).c_str(), F(t, 11, 2).c_str(), F(t, 14, 2).c_str(), F(t, 17, 2).c_str(),
                  RouteLabel(605).c_str(), row.byAlarmStat);
    text += "\n\r" + PadLabel(RouteLabel(603)) + buf;
    std::snprintf(buf, sizeof buf, "\n\r%s\n\r%s\n\r", T(row.szAlarmTxt).c_str(), T(row.szUserTxt).c_str());
    text += buf;
    if (text.size() > 250) text.resize(250);
    RemotePrintRecord p{};
    p.dest[0] = e.saDestAdr_byNetAdr;
    p.dest[1] = e.saDestAdr_byBusAdr;
    p.kind = 253;
    size_t at = 0;
    while (at < text.size() && p.lines < 5) {
        const size_t len = std::min<size_t>(110, text.size() - at);
        std::memcpy(p.line[p.lines].text, text.data() + at, len);
        p.line[p.lines].length = static_cast<uint8_t>(len);
        ++p.lines;
        at += len;
    }
    r.print = StoreAndPost(&p, sizeof p, WM_SVC_REQUEST, RT_PRINT, Ar().dispatcher, 103);
    if (!r.print) return 0;
    ExpectAnswer(RT_PRINT);
    return 1;
}

// The alarm text of a text destination: the custom text when the entry asks
// for it and it is not empty.
std::string ChosenText(const ARUTEBUF& row, const ARUTEBUF_ROUTE& e) {
    return e.fOptions5 && row.szUserTxt[0] ? T(row.szUserTxt) : T(row.szAlarmTxt);
}

// Splits the virtual address into 6, 8, 8 and 10 bits from the top. 67636228 is 1 << 26 | 2 << 18
// | 3 << 10 | 4, which the SMS shows as 01.002.003:0004.
void AddressParts(uint32_t v, unsigned p[4]) {
    p[0] = v >> 26;
    p[1] = (v >> 18) & 0xFF;
    p[2] = (v >> 10) & 0xFF;
    p[3] = v & 0x3FF;
}

// The GSM driver is looked for again when it has gone or was never found
// (it may have been started again), at most once a minute. A driver that
// runs but is not ready yet is left alone: a second hand-shake would start
// its line again.
void LookForSmsDriver() {
    RouteState& r = Rt();
    if (r.sms && IsWindow(r.sms)) return;
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. A zero in smsLookedFor means
    // no search yet, so a search at tick 0 is noted as 1.
    if (r.smsLookedFor && now - r.smsLookedFor < kSmsLookAgainMs) return;
    r.smsLookedFor = now ? now : 1;
    r.sms = nullptr;
    r.smsReady = false;
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(Ar().routerWindow),
                     MAKELONG(0, RT_SMS_FIND));
}

int SendSms(const ARUTEBUF& row, const ARUTEBUF_ROUTE& e) {
    RouteState& r = Rt();
    if (!r.sms || !r.smsReady || !IsWindow(r.sms)) {
        LookForSmsDriver();
        return 0;
    }
    const char* t = row.TidStemp;
    unsigned a[4];
    AddressParts(row.uVirAddr, a);
    char line[512];
    int n = std::snprintf(line, sizeof line, "%02d/%02d %02d:%02d:%02d %.2d.%.3d.%.3d:%.4d %s - %s %s (%d)",
                          std::atoi(t + 5), std::atoi(t + 8), std::atoi(t + 11), std::atoi(t + 14), std::atoi(t + 17),
                          a[0], a[1], a[2], a[3], T(row.szIdCodeZRA).c_str(), T(row.szIdCodeZRC).c_str(),
                          ChosenText(row, e).c_str(), row.byAlarmStat);
    // snprintf returns the length it wanted, which may exceed the buffer. With n = 600 the offset
    // is held at 511 and the size at 1, so only the terminator is written.
    if (row.byDevType == '%' || row.byDevType == '$')
        std::snprintf(line + std::min<int>(n, sizeof line - 1), sizeof line - std::min<int>(n, sizeof line - 1),
                      " Action Code: %d  Value: %s Setting: %s", row.byReserved[13], T(row.szValue).c_str(),
                      T(row.szSetting).c_str());
    AlarmTextMessage m{};
    std::snprintf(m.destination, sizeof m.destination, "%.31s", e.szPhoneNo);
    std::memcpy(m.text, line, std::min(std::strlen(line), sizeof m.text - 1));  // at most 160 characters
    r.text = ZRGlobalAddStructC(&m, sizeof m);
    if (!r.text) {
        ReportStoreFailure(kModule, 104);
        return 0;
    }
    if (!PostMessage(r.sms, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(Ar().routerWindow), MAKELONG(r.text, RT_SMS_TEXT))) {
        ZRGlobalDeleteStructC(r.text);
        r.text = 0;
        return 0;
    }
    ExpectAnswer(RT_SMS_TEXT);
    return 1;
}

void FillMail(const ARUTEBUF& row, const ARUTEBUF_ROUTE& e, MailRequest& m) {
    std::memset(&m, 0, sizeof m);
    std::snprintf(m.recipient, sizeof m.recipient, "%.100s", e.szEmailId);
    const bool manager = row.byDevType == '%' || row.byDevType == '$';
    const char* source = manager ? "ZRSC" : (row.byDevType == '#' || row.byDevType == 0x22) ? "ZR-SM" : "ZRA";
    const char* state = row.byAlarmStat ? "ACTIVE" : "CANCELLED";
    const char* t = row.TidStemp;
    unsigned a[4];
    AddressParts(row.uVirAddr, a);
    char body[1024];
    int n;
    if (row.szUserTxt[0])
        n = std::snprintf(body, sizeof body,
                          " Month : %02d Day: %02d Hour: %02d  Minute: %02d Second: %02d   \n System address: "
                          "%.2d:%.3d:%.3d:%d \n %s: %s \n ZRC id: %s \n Alarm Text: '%s' \n Custom Text: '%s' \n "
                          "Alarm State: %s",
                          std::atoi(t + 5), std::atoi(t + 8), std::atoi(t + 11), std::atoi(t + 14), std::atoi(t + 17),
                          a[0], a[1], a[2], a[3], source, T(row.szIdCodeZRA).c_str(), T(row.szIdCodeZRC).c_str(),
                          T(row.szAlarmTxt).c_str(), T(row.szUserTxt).c_str(), state);
    else
        n = std::snprintf(body, sizeof body,
                          " Month : %02d Day: %02d Hour: %02d  Minute: %02d Second: %02d   \n System address: "
                          "%.2d:%.3d:%.3d:%d \n %s: %s \n ZRC id: %s \n Alarm Text: '%s' \n Alarm State: %s",
                          std::atoi(t + 5), std::atoi(t + 8), std::atoi(t + 11), std::atoi(t + 14), std::atoi(t + 17),
                          a[0], a[1], a[2], a[3], source, T(row.szIdCodeZRA).c_str(), T(row.szIdCodeZRC).c_str(),
                          T(row.szAlarmTxt).c_str(), state);
    if (manager && n >= 0 && n < static_cast<int>(sizeof body))
        std::snprintf(body + n, sizeof body - n, "\n Action Code: %d \n Value: %s \n Setting: %s", row.byReserved[13],
                      T(row.szValue).c_str(), T(row.szSetting).c_str());
    // Composed in 1024 bytes, then cut to 254 characters. With long texts the end is lost first:
    // the alarm state, then action code, value and setting.
    std::snprintf(m.body, sizeof m.body, "%.254s", body);
    std::snprintf(m.subject, sizeof m.subject, " %s %s %s Alarm text : %s", source, T(row.szIdCodeZRA).c_str(),
                  T(row.szIdCodeZRC).c_str(), ChosenText(row, e).c_str());
}

// Clearing the flag lets the next failure show its box again. The next round is posted as a
// message, after busy is off, so it does not run nested inside this call.
void MailDelivered(bool& warned) {
    FinishTextRoute();
    warned = false;
    SetBusy(false);
    PostMessage(Ar().routerWindow, AR_INTERNAL, 0, MAKELONG(0, AR_ROUTE));
}

void WarnOnce(bool& warned, int text) {
    if (!warned) MessageBox(nullptr, AlrecvText(text).c_str(), AlrecvText(723).c_str(), MB_OK | MB_ICONWARNING);
    warned = true;
}

// A mail that could not go: a failed try of the row whatever started the
// exchange, so the row cannot be taken again at once by the next alarm.
void MailFailed(bool& warned, int text) {
    WarnOnce(warned, text);
    BookFailedTry(0);
    SetBusy(false);
}

// The SMTP sender of the configured mail path; null for an unknown path.
MailSender SmtpSender(int type) {
    switch (type) {
    case 1: return SendSMTPmailNew;
    case 2: return SendSMTPmail;
    case 3: return Sendmail;
    default: return nullptr;
    }
}

// SMTP (COMM = 1) runs on a worker thread and is settled later by MailExchangeDone; the local mail
// interface is settled before the return. The result is 1 on failure too, since the failed try is
// already booked here. The settings are read anew for each mail.
int SendMail(const ARUTEBUF& row, const ARUTEBUF_ROUTE& e) {
    RouteState& r = Rt();
    MailRequest m;
    FillMail(row, e, m);
    const char* ini = TeskIniFile();
    if (GetPrivateProfileInt("SMTP", "COMM", 0, ini) == 1) {
        const int type = static_cast<int>(GetPrivateProfileInt("SMTP", "CONNTYPE", 0, ini));
        const MailSender send = SmtpSender(type);
        r.mailExchange = send ? StartMailExchange(m, send) : 0;
        if (!r.mailExchange) {
            MailFailed(r.smtpWarned, 722);
            return 1;
        }
        ExpectAnswer(AR_MAIL_DONE);
        return 1;
    }
    if (r.mapiAvailable < 0) r.mapiAvailable = InitialiseMapiComponents();
    if (!r.mapiAvailable) {
        MailFailed(r.mapiWarned, 724);
        return 1;
    }
    MailRequestRecord local{};
    // Recipient and body are copied at the size of the local record, so the fields of MailRequest
    // must not be shorter than these.
    std::memcpy(local.recipient, m.recipient, sizeof local.recipient);
    std::memcpy(local.body, m.body, sizeof local.body);
    std::memcpy(local.subject, m.subject, std::min(std::strlen(m.subject), sizeof local.subject - 1));
    if (AlrouteDataAccept(&local)) {
        MailDelivered(r.mapiWarned);
        return 1;
    }
    // A hand-over the local mail interface refused counts as a failed try,
    // so the row cannot hold up the rows behind it.
    BookFailedTry(0);
    SetBusy(false);
    return 1;
}

}  // namespace

// Packed kinds hold one 16-bit word: the network in bits 10 to 15, the node in bits 0 to 7. Bytes
// 44 and 1 make 11265, shown as 11:1.
void DisplayAddress(const ARUTEBUF& row, unsigned& net, unsigned& node) {
    if (Packed(row.byDevType)) {
        const unsigned v = row.saSysAdr_byNetAdr * 256u + row.saSysAdr_byBusAdr;
        net = (v >> 10) & 63;
        node = v & 255;
    } else {
        net = row.saSysAdr_byNetAdr;
        node = row.saSysAdr_byBusAdr;
    }
}

int64_t AlarmTimeSeconds(const char* t) {
    struct tm tm = TimeFields(t);
    // With 0 instead of -1 the conversion does not look for daylight saving, so a summer time text
    // is not shifted by an hour.
    tm.tm_isdst = 0;
    return static_cast<int64_t>(zrm_mktime(&tm));
}

int HoldNetwork() {
    RouteState& r = Rt();
    NetworkHoldRecord h{};
    h.kind = 32;
    std::snprintf(h.network, sizeof h.network, "%03u", ActiveEntry(r.current).saDestAdr_byNetAdr);
    r.hold = StoreAndPost(&h, sizeof h, WM_SVC_REQUEST, RT_HOLD, Ar().dispatcher, 100);
    return r.hold ? 1 : 0;
}

int QueryStation() {
    RouteState& r = Rt();
    const ARUTEBUF_ROUTE& e = ActiveEntry(r.current);
    FieldbusRequest q = StationRequest(e, 253);
    q.h.typeSub = 1;
    const uint8_t data[] = {0x73, 0x80, 0x05, 0xFF, 0xFF};
    std::memcpy(q.data, data, sizeof data);
    q.h.length = sizeof data;
    // The handle is about to be overwritten; a record still held would stay in the store with
    // nobody to delete it.
    if (r.station) ZRGlobalDeleteStructC(r.station);
    // With fAlmFrm 0 the station is asked. Otherwise the request itself is posted to the router
    // window as WM_SVC_DATA: it fills five data bytes, so data[5] is 0, the type
    // ChooseStationFrame takes as a printout for frame 1 and a plain telegram for frame 2.
    r.station = e.fAlmFrm == 0
                    ? StoreAndPost(&q, sizeof q, WM_SVC_REQUEST2, RT_QUERY, Ar().dispatcher, 105)
                    : StoreAndPost(&q, sizeof q, WM_SVC_DATA, RT_QUERY, Ar().routerWindow, 105);
    if (!r.station) return 0;
    ExpectAnswer(RT_QUERY);
    return 1;
}

int ChooseStationFrame(uint16_t handle) {
    RouteState& r = Rt();
    FieldbusRequest answer{};
    const short rc = ZRGlobalGetStructC(handle, &answer, sizeof answer);
    // Deleted whether or not the read worked. If it was our own record, r.station is cleared too,
    // so the handle cannot be deleted a second time.
    ZRGlobalDeleteStructC(handle);
    if (handle == r.station) r.station = 0;
    if (rc != 0) {
        ReportStoreFailure(kModule, 106);
        BookFailedTry(0);
        return 0;
    }
    // Type 3 gets the extended telegram whatever the entry's frame. Type 0 gets a printout for
    // frames 0 and 1, and the plain telegram for frame 2, which also accepts type 16. Other pairs,
    // such as type 16 with frame 0, leave result at 0 and count as a failed try.
    const int type = answer.data[5];
    const int frame = ActiveEntry(r.current).fAlmFrm;
    int result = 0;
    if (type == 3) {
        r.sendCode = RT_ALARM;
        result = SendStationAlarmExt();
    } else if (type == 0 && (frame == 0 || frame == 1)) {
        r.sendCode = RT_PRINT;
        result = SendStationPrint();
    } else if (frame == 2 && (type == 0 || type == 16)) {
        r.sendCode = type == 0 ? RT_PRINT : RT_ALARM;
        result = SendStationAlarm();
    }
    if (!result) BookFailedTry(0);
    return result;
}

void MailExchangeDone(uint16_t number, bool sent) {
    RouteState& r = Rt();
    EndMailExchange(number);
    // The result of an exchange given up after its guard time: booked already.
    if (number != r.mailExchange) return;
    r.mailExchange = 0;
    if (!r.busy || !ExpectingAnswer(AR_MAIL_DONE)) return;
    // ExpectAnswer sets busy even with code 0, so it has to come before MailDelivered or
    // MailFailed, which switch busy off.
    ExpectAnswer(0);
    if (sent) MailDelivered(r.smtpWarned);
    else MailFailed(r.smtpWarned, 722);
    UpdateRouteIcon();
    RefreshRouteList();
}

// A phone number wins: an entry that has both a number and a mail address is sent as SMS and not
// mailed.
int SendTextRoute() {
    ARUTEBUF& row = Rt().current;
    const ARUTEBUF_ROUTE& e = ActiveEntry(row);
    Rt().sendCode = RT_TEXT_DEST;
    if (e.szPhoneNo[0]) return SendSms(row, e);
    // A row without any destination is a failed try: it cannot stay first
    // and hold up the rows behind it.
    if (!e.szEmailId[0]) return 0;
    return SendMail(row, e);
}
