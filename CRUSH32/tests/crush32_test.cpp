// The packer: files packed by pattern under their own names, members
// unpacked by pattern to their folders, archives with names that are not
// flat refused before anything is written.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Crush32.h"
#include "zrtest/session_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the packing library through its ordinals and checks both the code it answers and what
// lands on disk. A run is a sequence: 24, the archive with 30, the patterns with 1 or 18, the work
// with 32, then 11 and 10. The first test packs files by pattern, compares the progress calls
// gathered in g_calls and unpacks the same archive. The other two tests feed archives built
// directly with libzip and expect either full success or a refusal that leaves the target folder
// empty.
class Crush32Test : public zrtest::SessionTest {
protected:
    fs::path Dir(const std::string& name) {
        fs::path p = fs::path(session().root()) / name;
        fs::create_directories(p);
        return p;
    }
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A folder that does not exist gives an empty set, because the error_code form starts at the
    // end instead of throwing. An empty set therefore does not prove that the folder is there.
    static std::set<std::string> Names(const fs::path& dir) {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
        return out;
    }
    // The calls as a program makes them: by ordinal.
    template <typename F>
    static F* Call(int ordinal) {
        // The cast takes the signature on trust, so F must fit the ordinal's function exactly. An
        // unknown ordinal gives null, as the test of ordinal 2 expects, and must not be called.
        return reinterpret_cast<F*>(Crush32Ordinal(ordinal));
    }
    // Only the code of 32 is answered; an archive that cannot be opened shows up there too. 11 and
    // 10 run after a refusal as well, since one test makes several runs in the same process.
    int Unpack(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& patterns) {
        Call<int()>(24)();
        Call<int(const char*, int)>(30)(archive.c_str(), 0);
        for (const auto& [pattern, folder] : patterns) Call<int(const char*, const char*)>(18)(pattern.c_str(), folder.c_str());
        const int rc = Call<int()>(32)();
        Call<int()>(11)();
        Call<int()>(10)();
        return rc;
    }
    static void ZipWith(const std::string& path, const std::vector<std::string>& names) {
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(z);
        for (const std::string& n : names) {
            // zip_source_buffer does not copy, and libzip reads the bytes only in zip_close. The
            // data must outlive the loop, hence static; the last argument 0 keeps libzip from
            // freeing it.
            static const char kData[] = "data";
            zip_source_t* s = zip_source_buffer(z, kData, 4, 0);
            ASSERT_GE(zip_file_add(z, n.c_str(), s, 0), 0) << n;
        }
        ASSERT_EQ(zip_close(z), 0);
    }
};

// The callback has no argument for a context, so it records into a global that the test clears
// before packing.
std::vector<std::pair<int, std::string>> g_calls;
int Progress(const CrushFileRecord* file, int code, int flag) {
    EXPECT_EQ(flag, 0);
    g_calls.emplace_back(code, file->szFileName);
    return 0;
}

TEST_F(Crush32Test, FilesArePackedAndUnpackedByPatternUnderTheirOwnNames) {
    const fs::path work = Dir("work"), layout = Dir("work/ZRLayout"), appl = Dir("work/ZRLayout/ZRAppl");
    Write(layout / "plant.bmp", "BMplant");
    // No pattern asks for text files in this folder. The file would turn up in the archive if
    // "*.txt" on the work folder also went down into its subfolders.
    Write(layout / "other.txt", "not packed");
    Write(appl / "tank.bmp+", "BMtank");
    Write(work / "Shop_MIC.txt", "1\t2\n");
    const std::string archive = (fs::path(session().root()) / "Shop.arq").string();

    g_calls.clear();
    ASSERT_EQ(Call<int()>(24)(), 0);
    Call<int(const char*)>(41)("/tmp/");
    ASSERT_EQ(Call<int(const char*, int)>(30)(archive.c_str(), 0), 0);
    Call<int(int, CrushCallback)>(37)(100, &Progress);
    // The patterns use backslashes, and "*.BMP" has to find plant.bmp, so separators and letter
    // case must not matter when packing.
    for (const std::string p : {"ZRLayout\\*.BMP", "ZRLayout\\ZRAppl\\*.bmp+", "*.txt"})
        ASSERT_EQ(Call<int(const char*)>(1)((work.string() + "/" + p).c_str()), 0);
    ASSERT_EQ(Call<int()>(32)(), kCrushOk);
    Call<int()>(11)();
    Call<int(int, CrushCallback)>(37)(100, nullptr);
    Call<int()>(10)();
    // One call with code 1 comes for each file, in the order of the patterns, then a closing 43
    // whose record has an empty name.
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, std::string>>{
                           {1, "plant.bmp"}, {1, "tank.bmp+"}, {1, "Shop_MIC.txt"}, {43, ""}}));

    // "*.bmp" does not take "tank.bmp+"; "*.*" takes only what no earlier pattern took.
    const fs::path out = Dir("out");
    const std::string l = (out / "L").string() + "/", a = (out / "A").string() + "/", m = (out / "M").string() + "/";
    // No member fits "*.dat", so folder D must not even be created. L, A and M do not exist yet
    // either and have to be made by the unpacking.
    ASSERT_EQ(Unpack(archive, {{"*.dat", (out / "D").string() + "/"}, {"*.bmp", l}, {"*.bmp+", a}, {"*.*", m}}), kCrushOk);
    EXPECT_EQ(Names(out / "L"), std::set<std::string>{"plant.bmp"});
    EXPECT_EQ(Names(out / "A"), std::set<std::string>{"tank.bmp+"});
    EXPECT_EQ(Names(out / "M"), std::set<std::string>{"Shop_MIC.txt"});
    EXPECT_FALSE(fs::exists(out / "D"));
    EXPECT_EQ(Read(out / "A" / "tank.bmp+"), "BMtank");
    EXPECT_EQ(Read(out / "M" / "Shop_MIC.txt"), "1\t2\n");

    // An archive that is not there, and calls out of turn.
    EXPECT_EQ(Unpack((fs::path(session().root()) / "none.arq").string(), {{"*.*", m}}), kCrushFailed);
    EXPECT_EQ(CrushRun(), kCrushFailed);
    EXPECT_EQ(Crush32Ordinal(2), nullptr);
}

TEST_F(Crush32Test, AnArchiveWithAMemberNameThatIsNotFlatIsRefusedBeforeAnythingIsWritten) {
    for (const std::string bad : {"../evil.ico", "sub/x.bmp", "a\\b.txt", "..", "C:boot.ini", "x..y.bmp"}) {
        SCOPED_TRACE(bad);
        const std::string archive = (fs::path(session().root()) / "bad.arq").string();
        // The bad name stands between two good ones: first.ico would already be on disk if names
        // were checked one at a time while unpacking.
        ZipWith(archive, {"first.ico", bad, "last.txt"});
        const fs::path out = Dir("bad-out");
        EXPECT_EQ(Unpack(archive, {{"*", out.string() + "/"}, {"*.*", out.string() + "/"}}), kCrushBadMember);
        EXPECT_TRUE(Names(out).empty());
        // From bad-out, "../evil.ico" would land here, outside the folder that the line above
        // looks at.
        EXPECT_FALSE(fs::exists(fs::path(session().root()) / "evil.ico"));
    }
    for (const std::string good : {"tank.bmp+", "Shop's_ZRC.txt", "a b.ico"}) EXPECT_TRUE(CrushMemberNameIsFlat(good.c_str()));
}

// An archive is refused whole when its members are too many or would
// unpack to more than the bound: nothing of it is written.
TEST_F(Crush32Test, AnArchiveOfTooManyMembersOrTooMuchUnpackedIsRefusedBeforeAnythingIsWritten) {
    const std::string archive = (fs::path(session().root()) / "big.arq").string();
    // 250 MB of zeros, a few hundred kB packed.
    static const std::string zeros(250u << 20, '\0');
    struct Case {
        const char* what;
        int members;
        const std::string* data;
        int rc;
    } cases[] = {
        {"five members of 250 MB", 5, &zeros, kCrushTooLarge},
        {"20001 members", 20001, nullptr, kCrushTooLarge},
        {"20000 members", 20000, nullptr, kCrushOk},
    };
    // The 20000 and 20001 members pin the exact limit, while five times 262,144,000 bytes give
    // 1,310,720,000 bytes unpacked from only five members.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int error = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(z);
        for (int i = 0; i < c.members; ++i) {
            static const char kData[] = "data";
            zip_source_t* s = c.data ? zip_source_buffer(z, c.data->data(), c.data->size(), 0)
                                     : zip_source_buffer(z, kData, 4, 0);
            const zip_int64_t at = zip_file_add(z, ("m" + std::to_string(i) + ".txt").c_str(), s, 0);
            ASSERT_GE(at, 0);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 1);
        }
        ASSERT_EQ(zip_close(z), 0);
        const fs::path out = Dir("big-out");
        EXPECT_EQ(Unpack(archive, {{"*.*", out.string() + "/"}}), c.rc);
        if (c.rc == kCrushOk) {
            EXPECT_EQ(Names(out).size(), static_cast<size_t>(c.members));
            // The cases share one folder, so a refused case placed after this one would otherwise
            // find these files and fail.
            fs::remove_all(out);
        } else {
            EXPECT_TRUE(Names(out).empty());
        }
    }
}

}  // namespace
