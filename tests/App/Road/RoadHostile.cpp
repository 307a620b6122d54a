// The road's hostile game server: the installed Vd logs in, travels to the
// world's game and plays it headless while the game server turns hostile
// (tests/Net/Peer/WorldHostile.h). First for about a minute: from the
// first second random well-formed messages of every layout the client
// receives, 80 a second; at 20 s a flood of 5,000 chat lines of one code;
// at 45 s a malformed message, which ends the client's receiving. Then a
// second game whose server closes the connection 3 s after the spawns.
// Each time the game ends in order (the screens leave the game view for
// character select), no assertion is hit, and SIGTERM then ends the
// program in order with exit code 0 and no crash report.
//
// It runs in every road: its worth is the sanitizers' as much as the
// release build's. It draws no picture, and the minute is the server's
// script's, not the frames'.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Road.h"

namespace {

constexpr int kHostileRunSeconds = 300;

void HostileRun(RoadContext &road, const std::string &what, const std::string &plan, const std::string &ending) {
    const std::string answer = RoadPeerSay(road, "hostile " + plan, "hostile ");
    RoadCheck(road, answer == "hostile ready", what + ": the world's game server plays " + plan);
    if (answer != "hostile ready")
        return;
    const long long reportBefore = ReportSize(road);
    RoadProcess process = RoadSpawn(road, road.installed, RoadPlayArgs(), {RoadEnterAtSelect(road)});
    // Back at character select once the game ended.
    if (process.pid > 0 && RoadWaitForOutput(process, ending, kHostileRunSeconds))
        RoadWaitForOutput(process, "Ui: screen character-select", 30);
    if (process.pid > 0)
        kill(process.pid, SIGTERM);
    const RoadRun run = RoadFinish(process, 60);
    const bool entered = run.output.find("Game: map 40 open") != std::string::npos;
    const bool ended = run.output.find(ending) != std::string::npos;
    const bool asserted = run.output.find("Assertion") != std::string::npos;
    RoadCheck(road, entered, what + ": Vd entered the game's map");
    RoadCheck(road, ended, what + ": the game ended in order (\"" + ending + "\")");
    RoadCheck(road, !run.timedOut && run.exitCode == 0,
              what + ": SIGTERM then ends Vd in order, exit code 0 (" + std::to_string(run.exitCode) + ")");
    RoadCheck(road, !asserted, what + ": no assertion");
    RoadCheck(road, ReportSize(road) == reportBefore, what + ": no crash report");
    if (!entered || !ended || asserted || run.exitCode != 0) {
        const size_t from = run.output.size() > 4000 ? run.output.size() - 4000 : 0;
        printf("   -- the end of its output:\n%s\n", run.output.substr(from).c_str());
    }
}

void Hostile(RoadContext &road) {
    if (road.installed.empty()) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    HostileRun(road, "random, flood, malformed", "random=80@1000,flood=0x5e:5000@20000,malformed=45000,seed=134",
               "Ui: the game ended (status");
    HostileRun(road, "closed", "close=3000", "Ui: the game ended (status");
    // The world's own game again for whatever comes after.
    RoadCheck(road, RoadPeerSay(road, "hostile ", "hostile ") == "hostile ready", "the world's game plays again");
    RoadPrintCounts(road);
}

RoadStageAdd s_hostile("image", "hostile: Vd plays the world's game against a hostile game server, headless",
                       Hostile);

}  // namespace
