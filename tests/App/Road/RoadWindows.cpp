// The road's windows stage, headless: one start of the installed Vd enters
// the world's game through the front end (the automatic log-in of the
// road's account, Enter at character select) while the travel's game
// server plays the windows game (tests/Net/Peer/WorldWindows.h: the Hero
// carries two bags of items and gold). The input script then plays the
// game windows with the keys bound by default and the mouse: I opens the
// inventory, F5 (the backpack's key) opens the backpack whichever bag the
// window showed last, the backpack's third item is dragged onto the bag
// bar's second place and held there until that bag opens, and dropped on
// its third cell (the server moves it there); a click on the bar's first
// place shows the backpack again; I closes the inventory; K, H and G open
// and close the deck builder, the attributes and the guild window, and
// while the deck builder shows a click on its third attribute's raise
// button raises it (the server answers with the new rank and points); M
// shows the world map, a click lands in its far view and its close button
// closes it. Once the world map has gone the
// stage asks the windows game for its NPC page (the Wolf with two
// answers), and the run clicks the second answer; the server's empty page
// closes the window, and the capture after that ends the run.
//
// The stage then starts Vd once more on a virtual X server, where the
// keys (I and F5, K, H, G, M), the drag and the NPC answer are real input
// (xdotool) into the program's window, each sent once the picture of the
// state before it has been taken (XvfbPlan), and checks that run as the
// headless one.
//
// The run is capped at 60 frames a second (-fps=60), so a count of frames
// is at least that long in real time.
//
// Each step is captured with its frame tree (the house's capture list);
// windows_check.py checks the trees, the state lines, the pictures and the
// server's records of the client's requests: one move of that item to the
// second bag's third cell, one raise of the third attribute, one answer of
// the second answer's value and no other item, attribute or gadget
// request. The stage prints its time.
//
// Release road only, as the other picture stages.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWindowsRunSeconds = 60;

// Window pixels of the controls the run clicks, from the inventory's tree
// at the road's screen (the window's place and layout are the defaults:
// no preference moves it).
struct Point {
    const char *what;
    int x, y;
};
constexpr Point kBagPlace1{"the bag bar's second place", 80, 577};
constexpr Point kBackpackCell2{"the backpack's third cell", 143, 643};
// With bag 1 open the window is shorter, its bar and grid lower.
constexpr Point kBagPlace0Lower{"the bag bar's first place", 37, 627};
constexpr Point kBagCell2{"bag 1's third cell", 143, 693};
// The deck builder's raise button of the third attribute (the window in
// the middle of the screen, the attribute list under its selector row).
constexpr Point kRaiseThird{"the raise button of the deck builder's third attribute", 262, 315};
constexpr Point kWorldMapFar{"a point of the world map's far view", 512, 384};
constexpr Point kWorldMapClose{"the world map's close button", 960, 752};
constexpr Point kSecondAnswer{"the NPC window's second answer", 150, 740};

std::string At(const std::string &when, const std::string &event) {
    return when + " " + event;
}
std::string Move(const std::string &when, const Point &p) {
    return when + " move " + std::to_string(p.x) + " " + std::to_string(p.y) + (*p.what ? "\n# " : "") + p.what;
}
std::string Click(const std::string &when, const Point &p) {
    return when + " click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n# " + p.what;
}

// What a run does on a virtual X server with xdotool once the program's
// log says a picture was taken (" into <base>-<after>.png"): the states
// the real input waits on.
struct RealInput {
    std::string after, args, what;  // args: xdotool's, "$w" the program's window
};

std::string XdoMove(const Point &p) {
    return "mousemove --window \"$w\" " + std::to_string(p.x) + " " + std::to_string(p.y);
}

// The plan of one start: its captures, its input script's lines and, on a
// virtual X server, its real input.
struct WindowsPlan {
    std::vector<RoadCaptureAt> captures;
    std::vector<std::string> lines;
    std::vector<RealInput> real;
};

// Headless: every event from the input script, counted in frames from the
// windows the keys open and close.
WindowsPlan HeadlessPlan() {
    const std::string inv = "Inventory+";
    const auto i = [&](int frames) { return inv + std::to_string(frames); };
    // After the inventory has gone, every step counts frames from then:
    // a window that does not show leaves the rest of the run as it was.
    const auto gone = [](int frames) { return "Inventory-" + std::to_string(frames); };
    WindowsPlan plan;
    plan.captures = {
        {i(6), "inventory-backpack"},  {i(78), "inventory-drag"},   {i(90), "inventory-bag"},
        {i(100), "inventory"},         {gone(25), "skills"},        {gone(50), "character"},
        {gone(75), "guild"},           {gone(110), "world-map"},    {gone(140), "world-map-close"},
        {gone(160), "world-map-gone"}, {"NpcWindowProc+10", "npc"}, {"NpcWindowProc-5", "npc-gone"},
    };
    plan.lines = {
        "# Enter at character select plays Hero",
        "UiCharSelect+5 key Return",
        kRoadGameView + "+20 key I\n# the inventory window",
        // F5, the backpack's key, opens it whichever bag the window last
        // showed.
        At(i(3), "key F5"),
        // The drag: pressed on the backpack's third item, moved past the
        // drag's threshold and over the bar's second place in steps, held
        // there over a second (the bag opens after half of one; the window
        // is shorter then, its grid lower), and dropped on that bag's third
        // cell.
        Move(i(9), kBackpackCell2),
        At(i(10), "button down 1"),
        Move(i(11), {"", kBackpackCell2.x + 6, kBackpackCell2.y}),
        Move(i(12), {"", kBackpackCell2.x - 20, kBackpackCell2.y - 20}),
        Move(i(13), {"", kBackpackCell2.x - 45, kBackpackCell2.y - 45}),
        Move(i(14), kBagPlace1),
        Move(i(15), {"", kBagPlace1.x + 1, kBagPlace1.y}),
        Move(i(80), kBagCell2),
        At(i(82), "button up 1"),
        // A click on the first place (lower now) shows the backpack again,
        // its third cell empty.
        Click(i(92), kBagPlace0Lower),
        At(i(101), "key I\n# closes the inventory"),
        At(gone(5), "key K\n# the deck builder"),
        Click(gone(12), kRaiseThird),
        At(gone(26), "key K"),
        At(gone(30), "key H\n# the attributes"),
        At(gone(51), "key H"),
        At(gone(55), "key G\n# the guild window"),
        At(gone(76), "key G"),
        At(gone(80), "key M\n# the world map"),
        Click(gone(111), kWorldMapFar),
        Click(gone(141), kWorldMapClose),
        Click("NpcWindowProc+11", kSecondAnswer),
    };
    return plan;
}

// On a virtual X server: the keys, the drag and the NPC answer are real
// presses and pointer moves (xdotool), each sent once the picture of the
// state before it was taken; the captures and the remaining clicks (the
// bar's first place, the raise button, the world map's) count frames from
// the windows and the drag picture the real input makes appear or go. Keys
// sent together reach the program in their order: "h g" closes the
// attributes and opens the guild window, so the guild's picture counts
// from the attributes' going.
WindowsPlan XvfbPlan() {
    WindowsPlan plan;
    plan.captures = {
        {"Inventory+6", "inventory-backpack"},
        {"InvDragImage+70", "inventory-drag"},
        {"InvDragImage-10", "inventory-bag"},
        {"InvDragImage-22", "inventory"},
        {"GmDeckBuilder+20", "skills"},
        {"AttribFrame+20", "character"},
        {"AttribFrame-20", "guild"},
        {"WorldMap+30", "world-map"},
        {"WorldMap+60", "world-map-close"},
        {"WorldMap-19", "world-map-gone"},
        {"NpcWindowProc+10", "npc"},
        {"NpcWindowProc-5", "npc-gone"},
    };
    plan.lines = {
        "# Enter at character select plays Hero",
        "UiCharSelect+5 key Return",
        Click("InvDragImage-12", kBagPlace0Lower),
        Click("GmDeckBuilder+7", kRaiseThird),
        Click("WorldMap+31", kWorldMapFar),
        Click("WorldMap+61", kWorldMapClose),
    };
    // The drag's threshold passed in steps, then the bar's second place:
    // held there (the bag opens after half a second) until its picture.
    std::string drag = XdoMove(kBackpackCell2) + " mousedown 1";
    for (const Point &p : {Point{"", kBackpackCell2.x + 6, kBackpackCell2.y},
                           Point{"", kBackpackCell2.x - 20, kBackpackCell2.y - 20},
                           Point{"", kBackpackCell2.x - 45, kBackpackCell2.y - 45}, kBagPlace1,
                           Point{"", kBagPlace1.x + 1, kBagPlace1.y}})
        drag += " " + XdoMove(p);
    plan.real = {
        {"view", "key --window \"$w\" i F5", "I opens the inventory, F5 its backpack"},
        {"inventory-backpack", drag, "the backpack's third item dragged over the bar's second place"},
        {"inventory-drag", XdoMove(kBagCell2) + " mouseup 1", "dropped on bag 1's third cell"},
        {"inventory", "key --window \"$w\" i k", "I closes the inventory, K opens the deck builder"},
        {"skills", "key --window \"$w\" k h", "K closes the deck builder, H opens the attributes"},
        {"character", "key --window \"$w\" h g", "H closes the attributes, G opens the guild window"},
        {"guild", "key --window \"$w\" g m", "G closes the guild window, M shows the world map"},
        {"npc", XdoMove(kSecondAnswer) + " click 1", "a click on the NPC window's second answer"},
    };
    return plan;
}

// One start of the installed Vd playing the windows game, checked. On a
// virtual X server (display not empty) the keys, the drag and the NPC
// answer are real input (XvfbPlan); headless all comes from the input
// script (HeadlessPlan).
void WindowsRun(RoadContext &road, const std::string &display) {
    const bool xvfb = !display.empty();
    const std::string base = road.root + (xvfb ? "/windows-xvfb" : "/windows");
    const std::string label = xvfb ? "windows-xvfb: " : "windows: ";
    RoadPeerGame game(road, "windows", label);
    const WindowsPlan plan = xvfb ? XvfbPlan() : HeadlessPlan();
    // The game view's frame the first real press waits for (not one of
    // the checker's pictures).
    const std::string viewShot = base + "-view.png";
    const std::string input = base + ".input";
    RoadWriteInput(input, plan.lines);
    std::vector<std::string> pictures;
    std::string list = RoadCaptureList(base, plan.captures, &pictures);
    if (xvfb) {
        fs::remove(viewShot);
        list += "," + kRoadGameView + "+20:" + viewShot;
    }
    // At most 60 frames a second: the input script's frame counts are then
    // at least that long in real time, as the held drag's half second needs.
    std::vector<std::string> args = RoadPlayArgs();
    args.push_back("-fps=60");
    printf("   -- %s: Vd", xvfb ? ("on " + display).c_str() : "headless");
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf(", the input script %s, captures %s\n", input.c_str(), list.c_str());
    fflush(stdout);
    const long long report = ReportSize(road);
    std::vector<std::string> env = {"VD_INPUT=" + input, "VD_CAPTURE=" + list};
    if (xvfb)
        env.push_back("DISPLAY=" + display);
    RoadProcess process = RoadSpawn(road, road.installed, args, env);
    RoadCheck(road, process.pid > 0, label + "started");
    if (process.pid <= 0)
        return;
    // The real input, each step once its state's picture is taken; the
    // NPC page comes once the world map's last picture is (the map closes
    // a click later): the window then opens over an empty view.
    const auto taken = [&](const std::string &name) {
        return RoadWaitForOutput(process, " into " + base + "-" + name + ".png", kWindowsRunSeconds);
    };
    bool going = true;
    const auto xdo = [&](const RealInput &step) {
        const bool ran = RoadXdotool(road, process, display, step.args);
        RoadCheck(road, ran, label + "xdotool: " + step.what);
        return ran;
    };
    bool mapped = false;
    for (size_t n = 0; going && n <= plan.real.size(); ++n) {
        // The world map's last picture asks for the NPC page before the
        // steps after it.
        const bool pageNext = n == plan.real.size() || plan.real[n].after == "npc";
        if (pageNext && !mapped) {
            mapped = taken("world-map-gone");
            RoadCheck(road, mapped, label + "the log says the world map's pictures were taken");
            if (!mapped)
                break;
            RoadCheck(road, RoadPeerSay(road, "windows page", "windows page") == "windows page",
                      label + "the windows game sends its NPC page");
        }
        if (n == plan.real.size())
            break;
        const RealInput &step = plan.real[n];
        going = taken(step.after);
        RoadCheck(road, going, label + "the picture \"" + step.after + "\" was taken before: " + step.what);
        going = going && xdo(step);
    }
    RoadFinishPlay(road, process, mapped ? kWindowsRunSeconds : 1, report, label, base + ".log", pictures);
    RoadRunChecker(road, "windows_check.py", base + ".log", game.End(), pictures, label, "windows checker");
}

void Windows(RoadContext &road) {
    RoadPlayTwice(road, "windows", 60.0, [&road](const std::string &display) { WindowsRun(road, display); });
}

RoadStageAdd s_windows("game view",
                       "windows: Vd -email=tester@vendral.test -password=secret7 -character=Hero plays the game "
                       "windows with keys and the mouse: inventory, skills, attributes, guild, world map and an NPC's "
                       "page, headless and on a virtual X server",
                       Windows, RoadRuns::ReleaseOnly);

}  // namespace
