// The program on a display: "Vd -diag" shows the diagnostic's window, whose
// screen pixels are its canvas, and ends on SIGTERM once the report is
// written. Runs under Xvfb (label xvfb); skipped without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

std::string Output(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The newest canvas dump (PPM, "P6\nW H\n255\n" and RGB bytes).
bool LastCanvas(const std::string &dir, uint32_t *w, uint32_t *h, std::string *rgb) {
    std::string last;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).rfind("canvas-", 0) == 0 && e->d_name > last)
            last = e->d_name;
    if (d)
        closedir(d);
    if (last.empty())
        return false;
    const std::string data = ReadWholeFile(dir + "/" + last);
    unsigned width = 0, height = 0, max = 0;
    int used = 0;
    if (sscanf(data.c_str(), "P6\n%u %u\n%u\n%n", &width, &height, &max, &used) != 3 || max != 255)
        return false;
    *w = width;
    *h = height;
    *rgb = data.substr(size_t(used));
    return rgb->size() == size_t(width) * height * 3;
}

}  // namespace

TEST(DiagDisplay, TheWindowShowsItsCanvasAndTheProgramEndsOnSigterm) {
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs a display: ctest runs it on a virtual X server (scripts/with_xvfb)";
    if (system("import -version > /dev/null 2>&1") != 0 || system("xdotool version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's import or xdotool is not installed";
    TempDir home;
    std::ofstream(home.Path() + "/hosts") << "";
    mkdir((home.Path() + "/bin").c_str(), 0700);  // no tools, and no desktop opener
    mkdir((home.Path() + "/canvas").c_str(), 0700);
    std::vector<std::string> env = {"HOME=" + home.Path(), "XDG_DATA_HOME=" + home.Path() + "/data",
                                    "XDG_CONFIG_HOME=" + home.Path() + "/config", "TMPDIR=" + home.Path(),
                                    "VD_HOSTS=" + home.Path() + "/hosts", "VD_RESOLVE_STRICT=1",
                                    "PATH=" + home.Path() + "/bin", "DISPLAY=" + std::string(display),
                                    "VD_CANVAS_DIR=" + home.Path() + "/canvas", "VD_HEADLESS_ENTER_MS=600000",
                                    "SDL_RENDER_DRIVER=software", "ASAN_OPTIONS=detect_leaks=0"};
    if (const char *auth = getenv("XAUTHORITY"))
        env.push_back("XAUTHORITY=" + std::string(auth));
    const pid_t pid = StartProgramQuietly(VdProgramPath(), {"-diag"}, env);
    ASSERT_GT(pid, 0);

    // The report is written before the window offers it.
    const std::string report = home.Path() + "/Documents/Vendral/NetworkDiag.log";
    for (int i = 0; i < 600 && access(report.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The window repaints while the report is written: the screen is read
    // back until it shows the newest canvas, or the limit.
    uint32_t w = 0, h = 0;
    std::string canvas, id, size;
    size_t wrong = SIZE_MAX, shotSize = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wrong != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!LastCanvas(home.Path() + "/canvas", &w, &h, &canvas))
            continue;
        // The program's window: the one of the canvas's size (the server
        // runs nothing else).
        size = std::to_string(w) + "x" + std::to_string(h);
        id = Output("for w in $(xdotool search --name '.*'); do xdotool getwindowgeometry $w | grep -q 'Geometry: " +
                    size + "$' && echo $w; done | head -1");
        if (id.empty())
            continue;
        const std::string shot = home.Path() + "/shot.rgb";
        if (system(("import -window " + id + " -depth 8 rgb:" + shot).c_str()) != 0)
            continue;
        const std::string screen = ReadWholeFile(shot);
        shotSize = screen.size();
        if (screen.size() != canvas.size())
            continue;
        wrong = 0;
        for (size_t i = 0; i < screen.size(); ++i)
            wrong += screen[i] != canvas[i];
    }
    EXPECT_TRUE(w && h) << "a canvas was written";
    EXPECT_FALSE(id.empty()) << "no " << size << " window";
    EXPECT_EQ(shotSize, canvas.size()) << w << "x" << h;
    EXPECT_EQ(wrong, 0u) << "bytes that differ from the canvas";

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = ReadWholeFile(report);
    EXPECT_NE(text.find("address lookup failed"), std::string::npos);
    EXPECT_NE(text.find("Test complete"), std::string::npos);
}
