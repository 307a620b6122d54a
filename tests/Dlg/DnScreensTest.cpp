// The golden screens: every window of the downloader and the alerts,
// rendered headless and fixed by a hash of its canvas after one review by
// eye (the PNGs in docs/screens). With VD_SCREENS_OUT set, each screen is
// also written there as PNG (ImageMagick), which is how the PNGs were made.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Dlg/DlgApi.h"
#include "App/InApi.h"
#include "TestSupport/InstallerScope.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsWindowPriv.h"
#include "Base/files/File.h"
#include "Dlg/DnScript.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Net/download/DnSplash.h"
#include "Net/filecache/FcApi.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kDnScreensScanEnter = 0x1C;

class DnScreens : public testing::Test {
protected:
    void SetUp() override {
        seams = DnDefaultSeams();
        seams.sleep = [](uint32_t) {};
        DnSetSeamsForTest(&seams);
    }
    void TearDown() override { DnSetSeamsForTest(nullptr); }
    // Compares a canvas with its golden hash, and keeps it as PNG on request.
    void Check(const char *name, const std::string &canvas, uint32_t w, uint32_t h, uint64_t golden) {
        ASSERT_EQ(canvas.size(), size_t(w) * h * 3) << name;
        if (golden) {  // 0: a screen that shows a temporary path has no fixed hash
            EXPECT_EQ(DnCanvasHash(canvas), golden) << name << ": 0x" << std::hex << DnCanvasHash(canvas);
        }
        const char *out = getenv("VD_SCREENS_OUT");
        if (!out || !*out)
            return;
        const std::string ppm = dumps.Path() + "/" + name + ".ppm";
        std::ofstream(ppm, std::ios::binary) << "P6\n" << w << " " << h << "\n255\n" << canvas;
        EXPECT_EQ(system(("convert " + ppm + " " + out + "/" + name + ".png").c_str()), 0);
    }
    DialogScope dialogs;
    DnSeams seams;
    TempDir dumps;
    TempDir dir;
    EnvScope env{{"LC_ALL", "en_US.UTF-8"},      {"LC_MESSAGES", nullptr},
                 {"DISPLAY", nullptr},           {"WAYLAND_DISPLAY", nullptr},
                 {"VD_CANVAS_DIR", nullptr},     {"VD_PROGRAM_FOLDER", nullptr},
                 {"XDG_CONFIG_HOME", nullptr},   {"VD_MACHINE_CONFIG", nullptr}};
    InstallerScope installer;
};

// Lets the window paint once, then presses Enter.
std::vector<DnScript::Step> PaintThenEnter() {
    return {[n = 0](PlatWindow *) mutable { return ++n >= 3; },  // the idle paint comes between polls
            [](PlatWindow *) {
                DnScript::Key(kDnScreensScanEnter);
                return true;
            }};
}

}  // namespace

TEST_F(DnScreens, ErrorBox) {
    EnvScope canvas("VD_CANVAS_DIR", dumps.Path());
    OsWindowSetHeadlessEnterForTest(0);
    DnShowError("Unable To Open Archive File\n\nVendral is unable to access its archive file "
                "\\home\\player\\Vendral\\Vd.dat. Please verify that this file is accessible and writeable, and "
                "that no other program is currently using it.");
    Check("error", DnLastCanvas(dumps.Path()), 512, 360, 0x3f6573db5d4bb53aull);
}

TEST_F(DnScreens, AlertMessageQuestionAndMessageBox) {
    EnvScope canvas("VD_CANVAS_DIR", dumps.Path());
    {
        DnScript script(PaintThenEnter());
        AlertShow("Unable to initialize 3D output.\n\nVendral could not start its 3D display.", 1);
        Check("alert", DnLastCanvas(dumps.Path()), 600, 200, 0x3dd706cc777b5de7ull);
    }
    {
        DnScript script(PaintThenEnter());
        AlertAsk("Your video card is not supported.", "Would you like to continue anyway?", 2);
        Check("question", DnLastCanvas(dumps.Path()), 600, 200, 0x9634513100408efull);
    }
    {
        DnScript script(PaintThenEnter());
        AlertMessageBox("Uninstall Successful", "Vendral", 0);
        Check("messagebox", DnLastCanvas(dumps.Path()), 600, 200, 0x121d5c2dee87f287ull);
    }
}

TEST_F(DnScreens, RepairWindowDiscDialogAndPrompt) {
    EnvScope program("VD_PROGRAM_FOLDER", dir.Path() + "/program");
    std::filesystem::create_directories(dir.Path() + "/program");
    std::filesystem::create_directories(dir.Path() + "/set/disc");
    // A damaged local archive: the repair window's last paint.
    {
        uint32_t error = 0;
        HArchive a = ArchiveOpen(ProgramPath(dir.Path() + "/program/Vd.dat").c_str(), kFileRead | kFileWrite, &error,
                                 nullptr);
        ASSERT_NE(a, nullptr);
        HFile f = FileOpenStream(a, 4, 0, kFileWrite, &error);
        FileWrite(f, "four", 4);
        HandleClose(HandleOf(f));
        HandleClose(HandleOf(a));
        WaitForFileWork();
        std::fstream file(dir.Path() + "/program/Vd.dat", std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t corrupt = 2;
        file.seekp(28);
        file.write(reinterpret_cast<const char *>(&corrupt), 4);
    }
    {
        EnvScope canvas("VD_CANVAS_DIR", dumps.Path());
        ASSERT_EQ(DnArchiveOpen(1), 1u);
        Check("repair", DnLastCanvas(dumps.Path()), 512, 360, 0x4bfd448a03d06ec9ull);
    }
    // Two discs: the prompt for the second, then the dialog at 100 %.
    EnvScope config({{"XDG_CONFIG_HOME", (dir.Path() + "/user").c_str()},
                     {"VD_MACHINE_CONFIG", (dir.Path() + "/machine").c_str()}});
    OsRegKey *key = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
    OsRegWriteString(key, u"CD", ProgramPath(dir.Path() + "/set/disc").c_str());
    OsRegCloseKey(key);
    auto describe = [&](const char *disc) {
        std::ofstream(dir.Path() + "/set/CDROM.ini") << "[CDROM]\nBytes=1000,2000\nDisc=" << disc << "\nChapter=1\n";
    };
    describe("1,2");
    for (const char *name : {"Vd.dat", "Vd2.dat"}) {
        uint32_t error = 0;
        HArchive a = ArchiveOpen(ProgramPath(dir.Path() + "/set/disc/" + name).c_str(), kFileRead | kFileWrite,
                                 &error, nullptr);
        ASSERT_NE(a, nullptr);
        HFile f = FileOpenStream(a, name[2] == '2' ? 12 : 11, 0, kFileWrite, &error);
        FileWrite(f, name, 6);
        HandleClose(HandleOf(f));
        HandleClose(HandleOf(a));
    }
    WaitForFileWork();
    std::string prompt;
    int polls = 0;
    DnScript script({[&](PlatWindow *w) {
        if (DnDiscPromptingForTest() != 2 || ++polls < 3)
            return false;
        prompt = DnLastCanvas(dumps.Path());
        describe("2,2");
        DnScript::Click(w, 400, 320);
        return true;
    }});
    EnvScope canvas("VD_CANVAS_DIR", dumps.Path());
    EXPECT_EQ(DnDiscInstall(), 1u);
    Check("discprompt", prompt, 512, 360, 0x90b12bb0e4f122baull);
    Check("disc", DnLastCanvas(dumps.Path()), 512, 360, 0xeb08b8a95c028eedull);
    DnArchiveRelease();
}

namespace {

// The size of the newest canvas dump (its header).
std::pair<uint32_t, uint32_t> LastCanvasSize(const std::string &dir) {
    std::string lastName;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("canvas-", 0) == 0 && name > lastName)
            lastName = name;
    }
    std::ifstream in(dir + "/" + lastName);
    std::string magic;
    uint32_t w = 0, h = 0;
    in >> magic >> w >> h;
    return {w, h};
}

}  // namespace

// The screens a start without a server never reaches: the install splash
// asking for the folder and downloading, the folder chooser, the install
// prompt and the update splash.
TEST_F(DnScreens, InstallRoadScreensChooserPromptAndUpdateSplash) {
    OsWindowSetHeadlessEnterForTest(0);
    seams.archiveCommit = [](uint32_t) {};  // no archive here
    EnvScope canvas("VD_CANVAS_DIR", dumps.Path());
    const auto check = [&](const char *name, uint64_t golden) {
        const auto [w, h] = LastCanvasSize(dumps.Path());
        Check(name, DnLastCanvas(dumps.Path()), w, h, golden);
    };
    {
        // The folder field shows the default folder, as the system spells it.
        EnvScope program("VD_PROGRAM_FOLDER", "/opt/Vendral");
        DnSplashInstall w;
        w.Screen(DnSplashInstall::kScreenFolder);
        OsWindowRepaint(&w);
        check("splash-folder", 0xc2bf0bc4cfcd491cull);
        w.Screen(DnSplashInstall::kScreenDownloading);
        OsWindowRepaint(&w);
        check("splash-downloading", 0xcc366ca22f63d99ull);
    }
    {
        DnSplashUpdate w;
        FcStats stats = {};
        stats.entriesCreated = 10;
        stats.entriesReceived = 4;
        w.Update(2, &stats);
        w.Update(2, &stats);
        OsWindowRepaint(&w);
        check("splash-update", 0x519d81fd457d7635ull);
    }
    const std::string games = dir.Path() + "/Games";
    std::filesystem::create_directories(games + "/Older");
    std::filesystem::create_directories(games + "/Puzzles");
    std::filesystem::create_directories(games + "/.hidden");
    char16_t chosen[kOsMaxPath];
    const std::u16string start = ProgramPath(games);
    std::copy(start.begin(), start.end() + 1, chosen);
    EXPECT_EQ(DnChooseFolder(kOsMaxPath, chosen), 1u);
    EXPECT_EQ(LastCanvasSize(dumps.Path()), std::make_pair(520u, 360u));
    check("chooser", 0);
    {
        // Both buttons carry their labels ("OK", "Cancel") in black ink
        // inside their frames, wherever the installer's services send texts.
        const std::string canvas = DnLastCanvas(dumps.Path());
        const auto inkIn = [&](int x0, int y0, int x1, int y1) {
            uint32_t ink = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    ink += canvas.compare(size_t(y * 520 + x) * 3, 3, std::string(3, '\0')) == 0;
            return ink;
        };
        EXPECT_GT(inkIn(430, 36, 494, 49), 10u) << "OK";
        EXPECT_GT(inkIn(430, 68, 494, 81), 10u) << "Cancel";
        EXPECT_GT(inkIn(12, 12, 200, 28), 10u) << "the location's label";
    }
    EXPECT_EQ(DnShowInstallPrompt(u"\\opt\\Vendral\\Vd", 0), 0u);
    check("installprompt", 0x5a5f6ad18a014cf2ull);
}
