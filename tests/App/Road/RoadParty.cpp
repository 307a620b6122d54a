// The road's party stage: one start of the installed Vd enters the world's
// game through the front end (the automatic log-in of the road's account,
// Enter at character select) while the travel's game server plays the
// party game (tests/Net/Peer/WorldParty.h: a town where the Hero leads its
// own party and Mirel's party asks to join it, two listed parties, two
// quests). The map's row comes through the test build's constant-rows seam
// (VD_TEST_MAP): a map of a type without a start button and parties of up
// to eight. The input script then plays the party windows with the mouse
// and the keys bound by default (read from the key table, src/Const/data/
// Key.inc, not written here): a click on the join panel's accept button
// takes Mirel's request, a click on the formation page's party search
// button opens the party search, a click on the first listed party's row
// selects it and a click on the window's ask-to-join button asks it; the
// party search's key closes the window, the quest log's key opens the log,
// a click on the second quest's entry chooses it (the server tells its
// details when the log asks) and the key closes the log again; the world
// map's key opens the world map, where the location the game makes known
// (its row through VD_TEST_LOCATION) opens its panel, whose cancel button
// closes it. Every click names its control (the input script's
// "click <name> <child>": real pointer events at the control's centre
// wherever its layout put it).
//
// The stage then starts Vd once more on a virtual X server, where the
// accept click, the quest log's key and the quest entry's click are real
// input (xdotool) into the program's window, each click at the control's
// centre read from the frame tree that run wrote beside its picture
// before it, and checks that run as the headless one.
//
// Each step is captured with its frame tree; party_check.py checks the
// trees, the state lines, the pictures and the server's records of the
// client's requests: exactly one accept (163) of Mirel's party, one
// request to join (179) the first listed party, one request of the second
// quest's details (0x13) and one choice of it (0x16), and no other party
// or quest request. The stage prints its time.
//
// Release road only, as the other picture stages.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPartyRunSeconds = 60;
// The town's map row: map 40 of type 2 (no start button), no flags,
// parties of one to eight players.
const std::string kPartyMap = "VD_TEST_MAP=40 2 0 1 8";
// The quest log's entry clicked: the first shown in the frame tree's
// order is the second quest's (its secondary group heads the list; the
// checker reads which quest the server was told). The chosen quest is
// captured that many frames after the log opened, long enough for a real
// click read from the frame tree at its opening to land first.
const char *const kQuestEntry = "QuestChallengeEntry";
constexpr int kQuestChosenFrames = 180;
// The default bindings' actions: the quest log and the party search.
constexpr uint32_t kActionQuestLog = 142, kActionPartySearch = 191, kActionWorldMap = 140;
// The world map's one location: the party game's known map 41 on page 0
// (the town's, whose row the data lacks) as a map of type 3, its icon at
// the world's middle, where the far view shows it.
const std::string kPartyLocation = "VD_TEST_LOCATION=41 0 3 4096 4608";
// The world map's child of that location's tag: the map id past the
// screen's first eight children.
constexpr uint32_t kLocationTag = 41 + 8;

// The SDL name of the key bound to action by default: the key table's row
// "KEY(key, name, action)" whose key id is a letter's or a digit's code;
// "" when none is.
std::string DefaultKey(uint32_t action) {
    std::ifstream in(VD_ROAD_DIR "/../../../src/Const/data/Key.inc");
    const std::regex row(R"(^KEY\((\d+), *\d+, *(\d+)\))");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, row) && std::stoul(m[2]) == action) {
            const unsigned long key = std::stoul(m[1]);
            if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
                return std::string(1, char(key));
        }
    return "";
}

// The centre of a shown frame of the tree beside png: the frame named
// proc (its child childId when not negative), as "x y"; "" when none.
// The tree is written just after the picture's line is logged: it is
// waited for (at most ten seconds).
std::string CentreOf(RoadContext &road, const std::string &png, const std::string &proc, int childId) {
    const std::string tree = png.substr(0, png.size() - 4) + ".json";
    for (int tries = 0; tries < 100 && !fs::exists(tree); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const RoadRun got = RoadStart(
        road, VD_ROAD_PYTHON, {VD_ROAD_DIR "/party_check.py", "--centre", tree, proc, std::to_string(childId)}, {}, 30);
    std::smatch m;
    const std::regex point(R"((\d+) (\d+))");
    return got.exitCode == 0 && std::regex_search(got.output, m, point) ? m[0].str() : "";
}

void PartyRun(RoadContext &road, const std::string &display) {
    const bool xvfb = !display.empty();
    const std::string base = road.root + (xvfb ? "/party-xvfb" : "/party");
    const std::string label = xvfb ? "party-xvfb: " : "party: ";
    const std::string questKey = DefaultKey(kActionQuestLog), searchKey = DefaultKey(kActionPartySearch),
                      mapKey = DefaultKey(kActionWorldMap);
    RoadCheck(road, !questKey.empty() && !searchKey.empty() && !mapKey.empty(),
              label + "the key table binds the quest log (" + questKey + "), the party search (" + searchKey +
                  ") and the world map (" + mapKey + ") to keys");
    if (questKey.empty() || searchKey.empty() || mapKey.empty())
        return;
    RoadPeerGame game(road, "party", label);
    // The request's row appears with the join list; after the accept it
    // goes, and each later step counts frames from a window's coming or
    // going: a step that does not happen leaves the rest of the run as it
    // was.
    const std::string request = "PtPartyEntry";
    const auto at = [](const std::string &name, int frames, const char *sign = "+") {
        return name + sign + std::to_string(frames);
    };
    const std::vector<RoadCaptureAt> captures = {
        {at(request, 20), "request"},
        {at(request, 20, "-"), "members"},
        {at("PartySearch", 20), "search"},
        {at("PartySearch", 45), "search-asked"},
        {at("PartySearch", 10, "-"), "search-gone"},
        {at("QuestLog", 20), "quests"},
        {at("QuestLog", kQuestChosenFrames), "quest-chosen"},
        {at("QuestLog", 10, "-"), "quests-gone"},
        {at("WorldMap", 30), "map"},
        {at("GmMapInfo", 20), "map-panel"},
        {at("GmMapInfo", 10, "-"), "map-panel-gone"},
    };
    std::vector<std::string> lines = {
        "# Enter at character select plays Hero",
        "UiCharSelect+5 key Return",
        at(request, 22) + " click PtJoin 1\n# the join panel's accept button",
        at(request, 22, "-") + " click PtFormation 4\n# the formation page's party search button",
        at("PartySearch", 22) + " click PtSearchPartyRow 1\n# the first listed party's row",
        at("PartySearch", 30) + " click PartySearch 5\n# the ask-to-join button",
        at("PartySearch", 47) + " key " + searchKey + "\n# the party search's key closes it",
        at("PartySearch", 12, "-") + " key " + questKey + "\n# the quest log's key",
        at("QuestLog", 22) + " click " + kQuestEntry + "\n# the second quest's entry",
        at("QuestLog", kQuestChosenFrames + 2) + " key " + questKey,
        at("QuestLog", 12, "-") + " key " + mapKey + "\n# the world map's key",
        at("WorldMap", 32) + " press WorldMap " + std::to_string(kLocationTag) +
            " 0\n# the fixture location's icon (the road's data draws it without size: a press)",
        at("GmMapInfo", 22) + " press GmMapInfo 1\n# the location panel's cancel button (its buttons overlap without "
                              "the panel's layout in the road's data: a press)",
    };
    // On the virtual X server the accept, the quest log's key and the
    // quest entry's click come from xdotool.
    if (xvfb) {
        lines.erase(lines.begin() + 8);
        lines.erase(lines.begin() + 7);
        lines.erase(lines.begin() + 2);
    }
    const std::string input = base + ".input";
    RoadWriteInput(input, lines);
    std::vector<std::string> pictures;
    std::string list = RoadCaptureList(base, captures, &pictures);
    std::vector<std::string> args = RoadPlayArgs();
    args.push_back("-fps=60");
    printf("   -- %s: Vd", xvfb ? ("on " + display).c_str() : "headless");
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf(", the input script %s, captures %s\n", input.c_str(), list.c_str());
    fflush(stdout);
    const long long report = ReportSize(road);
    std::vector<std::string> env = {"VD_INPUT=" + input, "VD_CAPTURE=" + list, kPartyMap, kPartyLocation};
    if (xvfb)
        env.push_back("DISPLAY=" + display);
    RoadProcess process = RoadSpawn(road, road.installed, args, env);
    RoadCheck(road, process.pid > 0, label + "started");
    if (process.pid <= 0)
        return;
    bool ok = true;
    if (xvfb) {
        ok = RoadWaitForOutput(process, " into " + pictures[0], kPartyRunSeconds);
        RoadCheck(road, ok, label + "the join list showed Mirel's request");
        const std::string accept = ok ? CentreOf(road, pictures[0], "PtJoin", 1) : "";
        RoadCheck(road, !accept.empty(), label + "the accept button's centre from the frame tree: " + accept);
        ok = !accept.empty() &&
             RoadXdotool(road, process, display, "mousemove --window \"$w\" " + accept + " click --window \"$w\" 1");
        RoadCheck(road, ok, label + "xdotool clicked the accept button");
        ok = ok && RoadWaitForOutput(process, " into " + pictures[4], kPartyRunSeconds);
        RoadCheck(road, ok, label + "the party search closed");
        ok = ok && RoadXdotool(road, process, display, "key --window \"$w\" " + questKey);
        RoadCheck(road, ok, label + "xdotool pressed " + questKey + " in the program's window");
        ok = ok && RoadWaitForOutput(process, " into " + pictures[5], kPartyRunSeconds);
        RoadCheck(road, ok, label + "the quest log opened");
        const std::string entry = ok ? CentreOf(road, pictures[5], kQuestEntry, -1) : "";
        RoadCheck(road, !entry.empty(), label + "the second quest entry's centre from the frame tree: " + entry);
        ok = !entry.empty() &&
             RoadXdotool(road, process, display, "mousemove --window \"$w\" " + entry + " click --window \"$w\" 1");
        RoadCheck(road, ok, label + "xdotool clicked the second quest entry");
    }
    RoadFinishPlay(road, process, ok ? kPartyRunSeconds : 1, report, label, base + ".log", pictures);
    RoadRunChecker(road, "party_check.py", base + ".log", game.End(), pictures, label, "party checker");
}

void Party(RoadContext &road) {
    RoadPlayTwice(road, "party", 30.0, [&road](const std::string &display) { PartyRun(road, display); });
}

RoadStageAdd s_party("windows",
                     "party: Vd -email=tester@vendral.test -password=secret7 -character=Hero in a town takes a "
                     "request to join its party, asks a listed party in the party search and reads its quest log, "
                     "with the mouse and keys, headless and on a virtual X server",
                     Party, RoadRuns::ReleaseOnly);

}  // namespace
