// The road's vendor-store stage, headless: first the character Shopper,
// which the world's account lists for this stage only, enters the
// merchant's outpost (tests/Net/Peer/WorldShop.h) and its state lines are
// checked; then the in-game store from character select. The installed Vd logs in with the road's account
// (-email=tester@vendral.test -password=secret7 -character=Hero) and stops
// at character select, where the input script's "store" line (a test
// build's; the release road's program is built with the tests) has the
// pre-game open the store. The store asks the world's auth server to open
// (answered 0) and for its price list (a few product codes in currency 1);
// its start page is captured with its frame tree (the house's capture
// list), and the program quits after the capture, which closes the store.
// vendor_store_check.py checks the log and the tree (the start page's
// children: logo, navigation bar with checkout disabled, start page, top
// bar); the stage checks the peer's counts of the open, the price list and
// the close. The picture is docs/screens/store-start.png.
//
// Release road only, as the other picture stages.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStoreRunSeconds = 60;
// The world's merchant (tests/Net/Peer/WorldShop.h).
constexpr uint32_t kMerchantAgent = 22;
// Frames after the store window first shows: its page fades in and the
// price list arrives well within them.
constexpr uint32_t kStoreStartFrames = 40;

// The peer's counter name, waited for until it reaches at least value.
uint64_t PeerCountAtLeast(RoadContext &road, const std::string &name, uint64_t value, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    uint64_t now = 0;
    while (true) {
        const auto counts = RoadPeerCounts(road);
        const auto found = counts.find(name);
        now = found == counts.end() ? 0 : found->second;
        if (now >= value || std::chrono::steady_clock::now() >= until)
            return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string StoreInput(RoadContext &road) {
    const std::string path = road.root + "/store-at-select.input";
    std::ofstream(path, std::ios::binary) << "# The pre-game opens the store at character select\n"
                                             "UiCharSelect+5 store\n";
    return "VD_INPUT=" + path;
}

void StoreStart(RoadContext &road) {
    const auto before = RoadPeerCounts(road);
    const auto count = [](const std::map<std::string, uint64_t> &c, const char *name) {
        const auto found = c.find(name);
        return found == c.end() ? uint64_t(0) : found->second;
    };
    const std::string base = road.root + "/vendor-store-start";
    const RoadPicture picture = RoadPictureRunAt(
        road, base, "the store's start page", "StoreStartPage+" + std::to_string(kStoreStartFrames), RoadPlayArgs(),
        {StoreInput(road)}, kStoreRunSeconds, [&](const RoadRun &run) {
            RoadCheck(road, run.output.find("Ui: screen store") != std::string::npos, "the store screen showed");
        });
    if (!picture.ok)
        return;
    // The close goes out as the program ends; the peer counts it once read.
    const uint64_t opened = PeerCountAtLeast(road, "storeopen", count(before, "storeopen") + 1, 5);
    const uint64_t priced = PeerCountAtLeast(road, "storeprices", count(before, "storeprices") + 1, 5);
    const uint64_t closed = PeerCountAtLeast(road, "storeclose", count(before, "storeclose") + 1, 5);
    RoadCheck(road, opened == count(before, "storeopen") + 1, "the peer answered one store open");
    RoadCheck(road, priced == count(before, "storeprices") + 1, "the peer answered one price list");
    RoadCheck(road, closed == count(before, "storeclose") + 1, "the peer answered the store's close");
    const RoadRun check = RoadStart(road, VD_ROAD_PYTHON,
                                    {VD_ROAD_DIR "/vendor_store_check.py", picture.log, picture.png}, {}, 120);
    RoadCheckerLines(road, check, "store: ", "store checker");
}

// A start as Shopper with an input script of lines after Enter at
// character select, captured at each of captures {when, base}; its log in
// the first base + ".log".
struct ShopCapture {
    std::string when, base;
};
RoadRun ShopRun(RoadContext &road, const std::string &name, const std::vector<std::string> &lines,
                const std::vector<ShopCapture> &captures) {
    const std::string input = road.root + "/vendor-" + name + ".input";
    {
        std::ofstream script(input, std::ios::binary);
        script << "# Enter at character select plays Shopper\nUiCharSelect+5 key Return\n";
        for (const std::string &line : lines)
            script << line << "\n";
    }
    std::string list;
    for (const ShopCapture &c : captures) {
        fs::remove(c.base + ".png");
        list += (list.empty() ? "" : ",") + c.when + ":" + c.base + ".png";
    }
    printf("   -- %s: Vd", name.c_str());
    for (const std::string &a : RoadPlayArgs("Shopper"))
        printf(" %s", a.c_str());
    printf(", captures %s\n", list.c_str());
    fflush(stdout);
    const long long report = ReportSize(road);
    const RoadRun run = RoadStart(road, road.installed, RoadPlayArgs("Shopper"),
                                  {"VD_INPUT=" + input, "VD_CAPTURE=" + list}, kStoreRunSeconds);
    std::ofstream(captures.front().base + ".log", std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut && run.exitCode == 0, name + ": exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, name + ": no crash report");
    bool written = true;
    for (const ShopCapture &c : captures)
        written = written && fs::exists(c.base + ".png");
    RoadCheck(road, written, name + ": every picture written");
    if (run.timedOut || run.exitCode != 0 || !written)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return run;
}

// Shopper enters the merchant's outpost: the entry, the inventory the
// server gave and the merchant's point on the screen, from the state lines
// of the game view's frame 20. The merchant's server counts the client.
void VendorHalf(RoadContext &road) {
    RoadCheck(road, RoadPeerSay(road, "shopper on", "shopper") == "shopper on", "the account lists Shopper");
    const auto count = [&](const char *name) {
        const auto counts = RoadPeerCounts(road);
        const auto found = counts.find(name);
        return found == counts.end() ? uint64_t(0) : found->second;
    };
    const uint64_t shopBefore = count("shop");
    const RoadRun look = ShopRun(road, "look", {}, {{kRoadGameView + "+20", road.root + "/vendor-look"}});
    RoadCheck(road, RoadPeerSay(road, "shopper off", "shopper") == "shopper off", "the account no longer lists Shopper");
    RoadCheck(road, count("shop") == shopBefore + 1, "the merchant's server served one client");
    const auto logged = [&](const std::string &line) { return look.output.find(line) != std::string::npos; };
    RoadCheck(road, logged("Ui: roster Hero, Mirel, Shopper"), "the roster lists Shopper last");
    RoadCheck(road, logged("Game: map 41 open") && logged(" map 41 instance 0 "),
              "Shopper entered the merchant's outpost (map 41, instance type 0)");
    RoadCheck(road, logged("Game: gold 1000"), "the state lines show gold 1000");
    for (const char *item : {"Game: item 101 in bag 0 quantity 7", "Game: item 102 in bag 0 quantity 1"})
        RoadCheck(road, logged(item), std::string("the state lines show \"") + item + "\"");
    // Where the merchant shows at the game view's frame 20.
    const std::string mark = "Game: agent " + std::to_string(kMerchantAgent) + " on screen at ";
    const size_t at = look.output.find(mark);
    int x = -1, y = -1;
    if (at != std::string::npos)
        sscanf(look.output.c_str() + at + mark.size(), "%d %d", &x, &y);
    RoadCheck(road, x >= 0 && y >= 0,
              "the merchant's screen point is logged (" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

void VendorStore(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    VendorHalf(road);
    StoreStart(road);
    const double took =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()) /
        1000.0;
    printf("   -- the stage took %.2f s\n", took);
    RoadCheck(road, took < 60.0, "the stage took under 60 s");
}

RoadStageAdd s_vendorStore("frontend",
                           "vendor-store: Shopper at the merchant's outpost, the in-game store opened at character "
                           "select, headless",
                           VendorStore, RoadRuns::ReleaseOnly);

}  // namespace
