// A plant picture live in the plant day: the installation's start picture
// shows a cold room's controller with value fields of four types and a
// second controller that cannot be reached; the operator opens the picture
// viewer from the main menu, the viewer opens the start picture and its
// collector has the dispatcher read the controllers' values through the
// first-generation line driver. The readings are counted in the line
// driver's log, the values the viewer shows are read back from its printed
// picture, closing the picture stops the readings, and the operator ends
// the viewer before the suite is shut down.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "../../Vuvud/tests/PictureRows.h"
#include "../../Vuvud/tests/TestPictures.h"
#include "NETCNF.h"
#include "Suite.h"
#include "ZRCObj.h"
#include "zrplatform/gdi.h"

namespace {

using namespace scenario;

// The main menu's command that starts the picture viewer.
constexpr UINT kMenuPlantPicture = 10;
// The viewer's commands: Close and Print.
constexpr UINT kViewerClose = 2, kViewerPrint = 84;
constexpr uint16_t kPicture = 5;
// The cold room's controller 001:002: network 1, address 2.
constexpr const char* kAddress = "001:002";
constexpr uint16_t kUnit = 1 * 128 + 2;
// Its value fields: parameters of block 3/1 with their types. The line
// driver's stand-in answers a reading of a point by its type (the parameter
// number, when it is one of the types) with the block type and the number
// n of the unit's reading: a float 3 + n / 4, minutes 300 + n, an integer
// 3000 + n.
struct Field {
    uint16_t par;
    uint8_t type;
};
constexpr Field kFields[] = {{7, 250}, {8, 250}, {251, 251}, {246, 246}};
float FieldValue(uint8_t type, size_t reading) {
    const float n = static_cast<float>(reading);
    return type == 250 ? 3.0f + 0.25f * n : type == 251 ? 300.0f + n : 3000.0f + n;
}
// The field's view, one below the other.
ZRCOBJ FieldView(size_t i) {
    ZRCOBJ v = ValueView("EKC.202", "appl1", kFields[i].par, 0, static_cast<uint16_t>(20 * i));
    v.byParType = kFields[i].type;
    return v;
}
// A second controller of the picture, 001:003, whose line returns every request undelivered.
constexpr const char* kUnreachable = "001:003";
constexpr uint16_t kUnreachableUnit = 1 * 128 + 3;
// Where the controllers' fields are on the picture: the first controller
// at 10,10, the second at 10,kSecondY; the fields of each within the size
// below from 10 pixels left of and above the controller.
constexpr int kSecondY = 120, kFieldsWidth = 120, kFieldsHeight = 100;

// A picture as pixels, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The part of the size given from a top-left corner.
    Image Part(int left, int top, int w, int h) const {
        Image c{w, h, {}};
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) c.pixels.push_back(At(x, y));
        return c;
    }
};

// The picture of a printed page: its one image as the PDF holds it.
Image PrintedPicture(const std::string& pdf, const std::string& prefix) {
    Image out;
    if (std::system(("pdfimages '" + pdf + "' '" + prefix + "'").c_str()) != 0) return out;
    std::ifstream in(prefix + "-000.ppm", std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> out.width >> out.height >> max;
    in.get();
    if (magic != "P6" && magic != "P5") return Image{};
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<unsigned char> raw(static_cast<size_t>(out.width) * out.height * channels);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!in) return Image{};
    for (size_t i = 0; i < raw.size(); i += channels)
        out.pixels.push_back(channels == 3 ? RGB(raw[i], raw[i + 1], raw[i + 2]) : RGB(raw[i], raw[i], raw[i]));
    return out;
}

// A controller's fields as the object library draws them for a controller
// placed at 10,10, showing the values of a reading (0: none yet), stale or
// not, on the picture's background.
Image DrawnFields(int w, int h, COLORREF background, size_t reading, bool stale = false) {
    CZrcObject picture(nullptr);
    APPLKEY key = Key(kAddress, "EKC.202", "appl1", 10, 10);
    picture.CreateZrcObj(&key);
    for (size_t i = 0; i < std::size(kFields); ++i) {
        ZRCOBJ v = FieldView(i);
        picture.AddNewView(&v, &key, 1, 1);
        ZRCPARID id = Par(kAddress, kFields[i].par);
        CRect changed;
        if (reading) picture.UpdateZRCParameter(&id, FieldValue(kFields[i].type, reading), &changed);
        if (stale) picture.SetParmFlags(&id, ZRCPAR_STALE);
    }
    HDC dc = zrm::gdi::create_surface_dc(w, h);
    RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    picture.DrawZrc(CDC::FromHandle(dc), nullptr);
    Image out{w, h, {}};
    for (int yy = 0; yy < h; ++yy)
        for (int x = 0; x < w; ++x) out.pixels.push_back(GetPixel(dc, x, yy));
    DeleteDC(dc);
    return out;
}

class PlantPicture : public Suite {
protected:
    void Insert(const char* table, void* record, size_t size) {
        const short opened = DbOpenC(table, 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << table << " " << opened;
        ASSERT_EQ(DbInsertC(table, 0, record, static_cast<short>(size)), 0) << table;
        DbCloseC(table);
    }
    // The controller as the network set-up stores it.
    void AddController(const char* address = kAddress) {
        NETCNF u{};
        Put(u.szSysAdr, address);
        Put(u.szIdCode, "COLDROOM1");
        Put(u.szZRCId, "EKC.202");
        Put(u.szDesId, "DES-A");
        u.iUSType = 32;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        Insert("NETCNF", &u, sizeof u);
    }
    // The picture as the editor saves it: the object description of the
    // controller's application (its value fields), the picture's head
    // and the controller placed on it; the viewer's start picture.
    void AddPicture() {
        for (const char* t : {"MIMICOBJ", "ZRCOBJ"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        for (size_t i = 0; i < std::size(kFields); ++i) {
            ZRCOBJ v = FieldView(i);
            Insert("ZRCOBJ", &v, sizeof v);
        }
        MIMICOBJ head{};
        head.wVuvudObjectId = kPicture;
        Put(head.mobd.szVuvudName, "Cold room 1");
        Put(head.mobd.szVuvudTitle, "Machine room");
        head.mobd.wObjVerNo = 1;
        Insert("MIMICOBJ", &head, sizeof head);
        MIMICOBJ object = Row(kPicture, kAddress, "EKC.202", "appl1", 10, 10);
        Insert("MIMICOBJ", &object, sizeof object);
        MIMICOBJ other = Row(kPicture, kUnreachable, "EKC.202", "appl1", 10, kSecondY);
        Insert("MIMICOBJ", &other, sizeof other);
        Setting("Vuvud", "StartPicture", std::to_string(kPicture));
    }

    // The value readings ('x') the line driver got for a controller, with
    // the points each asked for.
    std::vector<std::string> Readings(uint16_t of = kUnit) {
        std::vector<std::string> out;
        std::istringstream in(ReadFile(prog_ + "/ipdrv1.log"));
        const std::string unit = " unit=" + std::to_string(of) + " ";
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("rx ", 0) != 0 || line.find(unit) == std::string::npos) continue;
            const size_t d = line.find(" data=78");
            if (d != std::string::npos) out.push_back(line.substr(d + 6));
        }
        return out;
    }
    std::string ViewerTitle() {
        char title[128] = {};
        GetWindowText(viewer_, title, sizeof title);
        return title;
    }

    // The records of the viewer's print jobs written so far.
    std::set<std::string> PrintRecords() {
        std::set<std::string> out;
        const std::string spool = session().session_dir() + "/spool";
        if (!fs::exists(spool)) return out;
        for (const auto& e : fs::directory_iterator(spool))
            if (e.path().extension() == ".txt" && ReadFile(e.path().string()).find("status: ") != std::string::npos)
                out.insert(e.path().string());
        return out;
    }
    // Prints the picture from the viewer: the picture of the printed page.
    Image Print() {
        const std::set<std::string> before = PrintRecords();
        PostMessage(viewer_, WM_COMMAND, kViewerPrint, 0);
        std::set<std::string> now;
        EXPECT_TRUE(WaitFor([&] { return (now = PrintRecords()).size() > before.size(); }, 15000)) << Boxes();
        std::string job;
        for (const std::string& r : now)
            if (!before.count(r)) job = r;
        if (job.empty()) return Image{};
        const std::string record = ReadFile(job);
        EXPECT_NE(record.find("page 1: Graphic plant overview: Cold room 1 Machine room\n"), std::string::npos) << record;
        EXPECT_NE(record.find("page 1: Printed by: Operator [OPR]  "), std::string::npos) << record;
        const std::string pdf = job.substr(0, job.size() - 4) + ".pdf";
        Image printed = PrintedPicture(pdf, pdf.substr(0, pdf.size() - 4) + "-image");
        EXPECT_GT(printed.width, kFieldsWidth) << "no picture printed in " << pdf;
        EXPECT_GT(printed.height, kSecondY + kFieldsHeight) << "no picture printed in " << pdf;
        return printed;
    }
    // The readings whose values the live controller's fields show on a
    // printed picture, field by field, as the object library draws them (0:
    // none). The values of one reading come one after the other, so a print
    // may show some fields of the latest reading and the others of the one
    // before.
    std::vector<size_t> ShownReadings(const Image& printed) {
        std::vector<size_t> shown(std::size(kFields), 0);
        if (printed.width <= kFieldsWidth || printed.height <= kSecondY + kFieldsHeight) return shown;
        const COLORREF background = Background(printed);
        const size_t readings = Readings().size();
        for (size_t n = 1; n <= readings + 1; ++n) {
            const Image drawn = DrawnFields(kFieldsWidth, kFieldsHeight, background, n);
            for (size_t i = 0; i < shown.size(); ++i) {
                const int top = 10 + 20 * static_cast<int>(i);
                if (drawn.Part(0, top, kFieldsWidth, 20).pixels == printed.Part(0, top, kFieldsWidth, 20).pixels)
                    shown[i] = n;
            }
        }
        return shown;
    }
    // Whether the unreachable controller's fields are printed as stale, without a value.
    bool StaleShown(const Image& printed) {
        if (printed.width <= kFieldsWidth || printed.height <= kSecondY + kFieldsHeight) return false;
        return DrawnFields(kFieldsWidth, kFieldsHeight, Background(printed), 0, true).pixels ==
               printed.Part(0, kSecondY - 10, kFieldsWidth, kFieldsHeight).pixels;
    }
    static COLORREF Background(const Image& printed) { return printed.At(kFieldsWidth - 1, kFieldsHeight - 1); }
    // The viewer's picture overview: a window of its process with the
    // list-view check box and the Close button.
    HWND Overview() {
        DWORD pid = 0;
        GetWindowThreadProcessId(viewer_, &pid);
        const std::function<bool(HWND)> isOverview = [](HWND w) { return GetDlgItem(w, 90) && GetDlgItem(w, IDCANCEL); };
        if (HWND top = ProcessWindow(pid, isOverview)) return top;
        // Or a child of the viewer's frame.
        struct Look {
            const std::function<bool(HWND)>* is;
            HWND found;
        } look{&isOverview, nullptr};
        EnumChildWindows(
            viewer_,
            [](HWND w, LPARAM lp) -> BOOL {
                auto* l = reinterpret_cast<Look*>(lp);
                if (!IsWindowVisible(w) || !(*l->is)(w)) return TRUE;
                l->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&look));
        return look.found;
    }

    HWND viewer_ = nullptr;
};

TEST_F(PlantPicture, TheStartPictureShowsTheControllersLiveValues) {
    AddController();
    AddController(kUnreachable);
    unitModes_ = {std::to_string(kUnreachableUnit) + "=return"};
    AddPicture();
    // The plant PC's printer, and the dispatcher's cycle of list readings.
    std::ofstream(std::string(std::getenv("ZRM_CONFIG_DIR")) + "/WIN.INI")
        << "[Devices]\r\nPlant Printer=winspool,LPT1:\r\n[windows]\r\ndevice=Plant Printer,winspool,LPT1:\r\n";
    Setting("Setup", "CyclicDelay", "1");
    StartPlant();

    // The operator opens the picture viewer; it shows the start picture.
    PostMessage(menu_, WM_COMMAND, kMenuPlantPicture, 0);
    ASSERT_TRUE(WaitFor([&] { return (viewer_ = Window("VUVUD")) != nullptr && Registered("VUVUD"); }, 30000))
        << Boxes();
    EXPECT_TRUE(WaitFor([&] { return ViewerTitle().find("Cold room 1") != std::string::npos; }, 15000))
        << ViewerTitle() << "\n" << Boxes();
    EXPECT_NE(ViewerTitle().find("Machine room"), std::string::npos) << ViewerTitle();

    // Live values: the dispatcher reads the controller's points again and again.
    ASSERT_TRUE(WaitFor([&] { return Readings().size() >= 3; }, 30000)) << Boxes();

    // Printed: the picture with its values as the viewer shows them, and
    // the unreachable controller's fields stale; a later print shows a
    // later value.
    const Image printed = Print();
    const std::vector<size_t> first = ShownReadings(printed);
    const size_t atFirst = Readings().size();
    const auto [firstLow, firstHigh] = std::minmax_element(first.begin(), first.end());
    EXPECT_GE(*firstLow, 1u) << "a printed field shows none of the readings";
    EXPECT_LE(*firstHigh - *firstLow, 1u);
    EXPECT_TRUE(StaleShown(printed));
    // The unreachable controller's list was dropped: it is read no more.
    const size_t unreachableReadings = Readings(kUnreachableUnit).size();
    EXPECT_GE(unreachableReadings, 1u);
    ASSERT_TRUE(WaitFor([&] { return Readings().size() >= atFirst + 2; }, 30000)) << Boxes();
    const std::vector<size_t> second = ShownReadings(Print());
    const auto [secondLow, secondHigh] = std::minmax_element(second.begin(), second.end());
    EXPECT_GT(*secondLow, *firstHigh);
    EXPECT_LE(*secondHigh - *secondLow, 1u);
    EXPECT_EQ(Readings(kUnreachableUnit).size(), unreachableReadings);

    // Closed: the readings stop; the overview is shown again.
    PostMessage(viewer_, WM_COMMAND, kViewerClose, 0);
    EXPECT_TRUE(WaitFor([&] { return ViewerTitle().find("Cold room 1") == std::string::npos; }, 15000)) << ViewerTitle();
    WaitFor([] { return false; }, 2000);
    const size_t afterClose = Readings().size();
    WaitFor([] { return false; }, 12000);  // more than two cycles of the dispatcher's list readings
    EXPECT_EQ(Readings().size(), afterClose);

    // The operator closes the viewer from its overview; it ends.
    HWND overview = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (overview = Overview()) != nullptr; }, 15000));
    PostMessage(overview, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(overview, IDCANCEL)));
    EXPECT_TRUE(WaitFor([&] { return !Running("Vuvud"); }, 30000)) << "Vuvud still runs\n" << Boxes();
    EXPECT_FALSE(Registered("VUVUD"));

    std::printf("record: picture %u live, %zu readings of unit %u while shown, %zu fields, 2 prints showing readings "
                "%zu-%zu and %zu-%zu, the unreachable controller stale after %zu reading(s), no reading after close\n",
                kPicture, afterClose, kUnit, std::size(kFields), *firstLow, *firstHigh, *secondLow, *secondHigh,
                unreachableReadings);
    ShutDown();
}

// The dispatcher killed while the picture is shown and started again as the
// main menu's auto-start list starts it: the viewer finds the new one and
// has it read the picture's values again.
TEST_F(PlantPicture, TheDispatcherKilledAndStartedAgainReadsThePictureAgain) {
    AddController();
    AddPicture();
    Setting("Setup", "CyclicDelay", "1");
    StartPlant();
    PostMessage(menu_, WM_COMMAND, kMenuPlantPicture, 0);
    ASSERT_TRUE(WaitFor([&] { return (viewer_ = Window("VUVUD")) != nullptr && Registered("VUVUD"); }, 30000))
        << Boxes();
    ASSERT_TRUE(WaitFor([&] { return Readings().size() >= 2; }, 30000)) << "the picture is not read\n" << Boxes();

    const std::vector<pid_t> old = SessionProcesses("ZRCD32");
    ASSERT_EQ(old.size(), 1u);
    ASSERT_EQ(kill(old[0], SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return SessionProcesses("ZRCD32").empty() && Window("ZRCD") == nullptr; }, 10000))
        << "ZRCD32 did not end";
    ASSERT_GT(zrtest::SpawnProgram(prog_ + "/ZRCD32", {}), 0);
    ASSERT_TRUE(WaitFor([&] { return Window("ZRCD") != nullptr; }, 30000)) << Boxes();

    const size_t atRestart = Readings().size();
    EXPECT_TRUE(WaitFor([&] { return Readings().size() >= atRestart + 2; }, 90000))
        << "the picture is not read after the dispatcher's restart (" << Readings().size() - atRestart
        << " readings)\n" << Boxes();

    PostMessage(viewer_, WM_COMMAND, kViewerClose, 0);
    HWND overview = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (overview = Overview()) != nullptr; }, 15000));
    PostMessage(overview, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(overview, IDCANCEL)));
    EXPECT_TRUE(WaitFor([&] { return !Running("Vuvud"); }, 30000)) << "Vuvud still runs\n" << Boxes();
    ShutDown();
}

}  // namespace

namespace {

// The main menu's command that starts the alarm view.
constexpr UINT kMenuAlarms = 8;

// The picture viewer and the alarm view end on SIGTERM (as the session's
// end at a log-off): each leaves the running-program table, and the main
// menu's Exit then closes the suite at the first try.
TEST_F(PlantPicture, ProgramsEndedBySignalLeaveNoRowAndTheMenuExitsAtOnce) {
    AddController();
    AddPicture();
    StartPlant();
    // One after the other: the menu starts neither while the other runs.
    struct Started {
        UINT command;
        const char* windowClass;
        const char* task;
        const char* process;
    };
    for (const Started& p : {Started{kMenuAlarms, "ALVIEW32", "ALVIEW32", "Alview32"},
                             Started{kMenuPlantPicture, "VUVUD", "VUVUD", "Vuvud"}}) {
        PostMessage(menu_, WM_COMMAND, p.command, 0);
        ASSERT_TRUE(WaitFor([&] { return Window(p.windowClass) != nullptr && Registered(p.task); }, 30000))
            << p.process << "\n" << Boxes();
        const std::vector<pid_t> pids = SessionProcesses(p.process);
        ASSERT_EQ(pids.size(), 1u) << p.process;
        ASSERT_EQ(kill(pids[0], SIGTERM), 0);
        EXPECT_TRUE(WaitFor([&] { return !Running(p.process); }, 30000)) << p.process << " still runs\n" << Boxes();
        EXPECT_FALSE(Registered(p.task)) << p.process << " left its row";
        EXPECT_EQ(Window(p.windowClass), nullptr) << p.process << " left its window";
    }
    const size_t refusals = Occurs(Boxes(), "All active programs must be terminated");
    ShutDown();
    EXPECT_EQ(Occurs(Boxes(), "All active programs must be terminated"), refusals) << Boxes();
}

}  // namespace
