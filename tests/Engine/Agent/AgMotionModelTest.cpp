// Random order scripts on display agents against the python model of the
// movement and clock rules (agent_motion_model.py): the same positions,
// headings, end times and notifications at every sample.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "Engine/Agent/AgMoveScope.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Nine significant digits bring a float back to the same value when read again, so the trace loses
// nothing to rounding. Infinite values come out as inf or -inf.
std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

class AgMotionModel : public ::testing::Test {
protected:
    std::vector<AgHeard> &heard = AgMoveScope::heard();
    std::ostringstream trace;

    // Events still queued reach heard through the dispatch, so it comes first. heard and clocks
    // grow in step, entry i of one belonging to entry i of the other, and must be cleared
    // together.
    void Flush() {
        AgNotifyDispatch();
        std::vector<uint32_t> &clocks = AgMoveScope::heardAt();
        for (size_t i = 0; i < heard.size(); ++i)
            trace << "ev " << heard[i].kind << ' ' << heard[i].agent << ' ' << heard[i].value << ' ' << clocks[i]
                  << '\n';
        heard.clear();
        clocks.clear();
    }

    void Sample(AgMoveScope &scope, uint32_t agents) {
        const uint32_t now = AgGetContext()->sets[kAgSetDisplay].clock.clock;
        for (uint32_t id = 1; id <= agents; ++id) {
            CAgent *a = scope.Display(id);
            const AgentPosition p = CAgentPositionAt(a, now);
            const float h = CAgentHeadingAt(a, now);
            trace << "obs " << id << ' ' << now << ' ' << Num(p.x) << ' ' << Num(p.y) << ' ' << Num(h) << ' '
                  << a->moveEnd << ' ' << a->rotationEnd << '\n';
        }
    }

    // Draws a script from the seed, gives the orders to the display copies and writes each order
    // with its drawn values into the trace. The script can therefore be followed from the trace
    // alone, without the random generator. All draws share one generator, so an added or moved
    // draw changes what comes after it.
    void Play(uint32_t seed, uint32_t steps) {
        AgMoveScope scope;
        std::mt19937 random(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
        const uint32_t agents = 3;
        heard.clear();
        for (uint32_t id = 1; id <= agents; ++id) {
            AgSpawn s = AgMoveScope::Still(id, uniform(0.0f, 10000.0f), uniform(0.0f, 10000.0f));
            s.flags = pick(2) ? kAgFlagRotateMoving : 0;  // not solid: no contacts here
            const float angle = uniform(-3.0f, 3.0f);
            s.facing = {std::cos(angle), std::sin(angle)};
            s.facingMode = 1;
            s.baseSpeed = uniform(50.0f, 400.0f);
            AgMoveScope::Spawn(s);
            trace << "spawn " << id << ' ' << Num(s.position.x) << ' ' << Num(s.position.y) << ' ' << Num(s.facing.x)
                  << ' ' << Num(s.facing.y) << ' ' << s.facingMode << ' ' << Num(s.baseSpeed) << ' ' << s.flags
                  << '\n';
        }
        // Spawn dispatches as it goes, so whatever was heard while spawning is dropped here and
        // the first Flush writes only events of the script.
        heard.clear();
        AgMoveScope::heardAt().clear();
        const uint32_t modes[] = {0, 1, 4, 7, 8, 9, 15};
        for (uint32_t step = 0; step < steps; ++step) {
            const uint32_t id = 1 + pick(agents);
            CAgent *a = scope.Display(id);
            const uint32_t tag = pick(100);
            switch (pick(10)) {
            case 0:
            case 1: {
                const int32_t ms = pick(4) == 0 ? 0 : int32_t(pick(1500));
                // Only the display clock moves. Events told during the advance carry the clock of
                // that moment, which may be earlier than the clock of the sample below.
                AgClockAdvance(scope.Clock(kAgSetDisplay), ms);
                trace << "adv " << ms << '\n';
                break;
            }
            case 2: {
                const float modifier = uniform(0.01f, 1.0f);
                const uint32_t mode = modes[pick(7)];
                CAgentSetSpeedModifier(a, modifier, mode);
                trace << "mod " << id << ' ' << Num(modifier) << ' ' << mode << '\n';
            }
                // A new modifier is followed by a move of the same agent, so draws 2, 3 and 4 all
                // order a move, and draw 2 leaves both a mod and a move line.
                [[fallthrough]];
            case 3:
            case 4: {
                // x can lie up to 2000 units beyond either side of the 10000-unit world, while y
                // stays inside.
                AgentPosition goal = AgMoveScope::At(uniform(-2000.0f, 12000.0f), uniform(0.0f, 10000.0f));
                // One goal in eight lies close to the agent instead, at most 0.7 away on each
                // axis, or about 0.99 units in a straight line.
                if (pick(8) == 0) {
                    const AgentPosition here = CAgentPositionAt(a, CAgentNow(a));
                    goal = AgMoveScope::At(here.x + uniform(-0.7f, 0.7f), here.y + uniform(-0.7f, 0.7f));
                }
                // Set before the call, so the order already runs with the tag that the trace line
                // names.
                a->moveTag = tag;
                CAgentMoveTo(a, goal, 0, 0xFFFFFFFFu);
                trace << "move " << id << ' ' << Num(goal.x) << ' ' << Num(goal.y) << ' ' << tag << '\n';
                break;
            }
            case 5:
                a->moveTag = tag;
                CAgentStop(a);
                trace << "stop " << id << ' ' << tag << '\n';
                break;
            case 6: {
                const float speed = pick(10) == 0 ? 0.0f : uniform(20.0f, 500.0f);
                CAgentSetSpeed(a, speed);
                trace << "speed " << id << ' ' << Num(speed) << '\n';
                break;
            }
            case 7: {
                const float inf = std::numeric_limits<float>::infinity();
                // One target in six is infinite, with either sign equally likely; the finite ones
                // stay just inside plus or minus pi.
                const float target = pick(6) == 0 ? (pick(2) ? inf : -inf) : uniform(-3.14159f, 3.14159f);
                const float rate = uniform(0.031415928f, 62.831856f);
                a->rotationTag = tag;
                CAgentRotateTo(a, target, rate);
                trace << "rot " << id << ' ' << Num(target) << ' ' << Num(rate) << ' ' << tag << '\n';
                break;
            }
            case 8:
                a->rotationTag = tag;
                CAgentStopRotation(a);
                trace << "stoprot " << id << ' ' << tag << '\n';
                break;
            default: {
                const float angle = uniform(-3.0f, 3.0f);
                const Vec2 v = {std::cos(angle), std::sin(angle)};
                const uint32_t kind = modes[pick(7)];
                CAgentFace(a, v, kind);
                trace << "face " << id << ' ' << Num(v.x) << ' ' << Num(v.y) << ' ' << kind << '\n';
                break;
            }
            }
            // Events go into the trace before the sample, so a step reads as the order, what was
            // heard, then where the agents stand.
            Flush();
            trace << "sample\n";
            Sample(scope, agents);
        }
    }

    void Check() {
        TempDir dir;
        const std::string path = dir.Path() + "/motion.txt";
        // The unnamed stream closes the file at the end of this statement, so the script finds it
        // complete.
        std::ofstream(path) << trace.str();
        const std::string script = VdSourcePath("/tests/Engine/Agent/agent_motion_model.py");
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + path);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.rfind("ok ", 0), 0u) << run.output;
    }
};

}  // namespace

TEST_F(AgMotionModel, RandomOrderScriptsMatchTheModel) {
    for (uint32_t seed : {1u, 86u, 2026u}) {
        // Each seed is checked on a trace of its own, and a mismatch doesn't stop the later seeds.
        trace.str("");
        Play(seed, 400);
        Check();
    }
}
