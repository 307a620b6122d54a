// The hand-off's file writes, opens and launch line inside one process, with
// faults through the platform seam.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "Base/os/OsApi.h"
#include "Base/os/OsLockPriv.h"
#include "Base/os/OsPatch.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A system path as the program writes it ("\" separators).
std::string Backslashed(std::string path) {
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

class OsPatchFile : public testing::Test {
protected:
    std::string At(const std::string &name) const { return dir.Path() + "/" + name; }
    uint32_t Patch(const std::string &name, const std::string &data, uint32_t waitMs = 0) {
        return OsPatch(ProgramPath(At(name)).c_str(), data.data(), static_cast<uint32_t>(data.size()), waitMs);
    }
    void TearDown() override { OsPatchResetForTest(); }

    TempDir dir;
    EnvScope runtime{"XDG_RUNTIME_DIR", dir.Path()};
};

// The open of the watched file for writing fails once with this errno.
int g_failOpenOnce = 0;
int FailFirstOpen(PlatSite site) {
    if (site != PlatSite::kOpenWrite || !g_failOpenOnce)
        return 0;
    const int err = g_failOpenOnce;
    g_failOpenOnce = 0;
    return err;
}
int FailWrites(PlatSite site) {
    return site == PlatSite::kWrite ? ENOSPC : 0;
}
int ShortWrites(PlatSite site) {
    return site == PlatSite::kShortWrite ? 1 : 0;
}
int RefuseOpens(PlatSite site) {
    return site == PlatSite::kOpenWrite ? EACCES : 0;
}
int RefuseSpawn(PlatSite site) {
    return site == PlatSite::kSpawn ? ENOEXEC : 0;
}

}  // namespace

TEST_F(OsPatchFile, WritesAnExecutableImageOverALongerReadOnlyFile) {
    std::ofstream(At("Vd")) << std::string(200000, 'x');
    fs::permissions(At("Vd"), fs::perms(0444));
    std::string image(70000, '\0');  // more than one 65,536-byte piece
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    EXPECT_EQ(Patch("Vd", image), 1u);
    EXPECT_EQ(ReadWholeFile(At("Vd")), image) << "the end of file is set after the data";
    EXPECT_EQ(fs::status(At("Vd")).permissions(), fs::perms(0755));
    EXPECT_EQ(Patch("Vd.tmp", ""), 1u) << "no bytes create an empty file";
    EXPECT_EQ(fs::file_size(At("Vd.tmp")), 0u);
}

TEST_F(OsPatchFile, AFailedOrShortWriteIsLoggedAndFails) {
    for (PlatFaultHook hook : {FailWrites, ShortWrites}) {
        PlatFake fake;
        fake.WatchPaths(At("Vd"));
        fake.SetHook(hook);
        LogCapture log;
        EXPECT_EQ(Patch("Vd", std::string(1000, 'a')), 0u);
        EXPECT_NE(log.Take().find("OsPatch: write failed ["), std::string::npos);
    }
}

TEST_F(OsPatchFile, AFileThatCannotBeOpenedIsMovedAsideAndReplaced) {
    struct Row {
        const char *cause;
        int injected;     // errno at the first open, or 0 ...
        bool holdShared;  // ... another opener denies every sharing
    };
    for (const Row &row : {Row{"a running program (ETXTBSY)", ETXTBSY, false},
                           Row{"a sharing violation", 0, true}}) {
        SCOPED_TRACE(row.cause);
        std::ofstream(At("Vd")) << "old";
        std::ofstream(At("Vd.000")) << "stale";  // deleted to make room
        OsFileHandle holder = kOsInvalidFile;
        if (row.holdShared) {
            holder = OsFileCreate(ProgramPath(At("Vd")).c_str(), kOsGenericRead, 0, nullptr, kOsOpenExisting, 0,
                                  nullptr);
            ASSERT_NE(holder, kOsInvalidFile);
        }
        PlatFake fake;
        fake.WatchPaths(At("Vd"));
        g_failOpenOnce = row.injected;
        fake.SetHook(FailFirstOpen);
        EXPECT_EQ(Patch("Vd", "new"), 1u);
        EXPECT_EQ(ReadWholeFile(At("Vd")), "new");
        EXPECT_EQ(ReadWholeFile(At("Vd.000")), "old");
        if (holder != kOsInvalidFile)
            OsFileClose(holder);
        fs::remove(At("Vd.000"));
    }
}

TEST_F(OsPatchFile, ASharingViolationIsWaitedOutWhenNothingCanBeMovedAside) {
    // Folders that hold something under every aside name: none can be
    // deleted or replaced by the move.
    for (int n = 0; n < 100; ++n) {
        char name[16];
        snprintf(name, sizeof name, "Vd.%03d", n);
        fs::create_directories(At(name) + "/keep");
    }
    std::ofstream(At("Vd")) << "old";
    for (uint32_t waitMs : {0u, 2000u}) {
        SCOPED_TRACE(waitMs);
        OsFileHandle holder =
            OsFileCreate(ProgramPath(At("Vd")).c_str(), kOsGenericRead, 0, nullptr, kOsOpenExisting, 0, nullptr);
        ASSERT_NE(holder, kOsInvalidFile);
        std::thread release([holder] {
            PlatSleepMs(150);
            OsFileClose(holder);
        });
        EXPECT_EQ(Patch("Vd", "new", waitMs), waitMs ? 1u : 0u);
        release.join();
    }
    EXPECT_EQ(ReadWholeFile(At("Vd")), "new");
}

TEST_F(OsPatchFile, ReadsAWholeFileAndRefusesAMissingOne) {
    std::ofstream(At("image")) << std::string(100000, 'q');
    CArray<uint8_t> bytes;
    EXPECT_EQ(OsPatchReadFile(ProgramPath(At("image")).c_str(), &bytes), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes.data), bytes.count), std::string(100000, 'q'));
    CArray<uint8_t> none;
    EXPECT_EQ(OsPatchReadFile(ProgramPath(At("missing")).c_str(), &none), 0u);
}

TEST_F(OsPatchFile, TheLaunchLineQuotesThePathAndKeepsTheArgumentsOnly) {
    const OsCmdLine saved = OsCmdLineRecord();
    struct Row {
        std::vector<std::string> argv;
        std::u16string line;
    };
    const Row rows[] = {
        {{"/old/name/Vd"}, u"\"C:\\New\\Vd.tmp\""},
        {{"/old/name/Vd", "-email", "a b"}, u"\"C:\\New\\Vd.tmp\" -email \"a b\""},
        {{"/old dir/Vd", "-x"}, u"\"C:\\New\\Vd.tmp\" -x"},  // a quoted program name
    };
    for (const Row &row : rows) {
        std::vector<std::string> args = row.argv;
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        OsCmdLineInit(static_cast<int>(args.size()), argv.data());
        char16_t line[kOsPatchMaxCommandLine + 1];
        EXPECT_TRUE(OsPatchBuildCommandLine(u"C:\\New\\Vd.tmp", line, kOsPatchMaxCommandLine + 1));
        EXPECT_EQ(std::u16string(line), row.line);
    }
    // A line that does not fit is refused, never cut.
    std::string longArg(600, 'a');
    char *argv[] = {const_cast<char *>("/Vd"), longArg.data(), nullptr};
    OsCmdLineInit(2, argv);
    {
        PlatFake fake;
        fake.SetHook(RefuseSpawn);  // nothing may start at all
        LogCapture log;
        EXPECT_EQ(OsPatchLaunch(u"\\bin\\true"), 0u);
        const std::string lines = log.Take();
        EXPECT_NE(lines.find("CreateProcess(\\bin\\true) failed [206]"), std::string::npos) << lines;
    }
    OsCmdLineInit(saved.argc, saved.argv);
}

TEST_F(OsPatchFile, FailingToWriteOrStartTheSideImageIsAFailedAssertion) {
    std::ofstream(At("Vd")) << "program";
    const std::u16string target = ProgramPath(At("Vd"));
    {
        PlatFake fake;
        fake.WatchPaths(At("Vd."));
        fake.SetHook(RefuseOpens);
        try {
            OsPatchStart("image", 5, target.c_str());
            ADD_FAILURE() << "no assertion";
        } catch (const EdAssertError &e) {
            EXPECT_TRUE(std::string(e.what()).ends_with("Unable to write patch file '" + Backslashed(At("Vd.tmp")) + "'"))
                << e.what();
        }
        EXPECT_FALSE(fs::exists(At("Vd.tmp")));
    }
    {
        PlatFake fake;
        fake.SetHook(RefuseSpawn);
        try {
            OsPatchStart("image", 5, target.c_str());
            ADD_FAILURE() << "no assertion";
        } catch (const EdAssertError &e) {
            EXPECT_TRUE(std::string(e.what()).ends_with("Unable to execute patch file '" + Backslashed(At("Vd.tmp")) + "'"))
                << e.what();
        }
        EXPECT_EQ(ReadWholeFile(At("Vd.tmp")), "image");
    }
}
