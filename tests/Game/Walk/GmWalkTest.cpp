// The walking control against an independent model of its rules
// (gm_walk_model.py): each input script of walk_scripts.txt drives the
// control on an injected clock, camera, ground and key state, and the
// orders and camera requests it gives must be the model's, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Walk/GmWalkApi.h"
#include "Game/Walk/GmWalkInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_walk_test {

// The state behind kFakeWorld. A script or test sets the inputs (clock, position, facing, view,
// held keys and so on), the control reads them through the callbacks, and whatever it orders is
// appended to out in call order. That makes out the transcript the model's lines are compared
// with.
struct Fake {
    uint32_t now = 0;
    AgentPosition pos{};
    float facing[2] = {1.0f, 0.0f};
    Vec3 view{0.0f, 1.0f, 0.5f};
    uint32_t motion = 0, look = 0, hit = 1;
    std::set<uint32_t> down;
    // Due times are absolute milliseconds on the fake clock. Nothing here fires by itself; an
    // entry waits until FireTimers reaches its time or the control cancels its slot.
    std::vector<std::pair<uint32_t, uint32_t>> timers;  // due, slot
    std::vector<std::string> out;
    std::vector<std::pair<uint32_t, uint32_t>> hotkeys;
};
// The callbacks capture nothing, so this pointer is their only way to the state. It is null
// outside a Session, and they use it unchecked.
Fake *g_fake;

// The buffer has room for any float: the largest one at %.6f, with its sign, takes 47 characters.
std::string Fmt(const char *format, double a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

void Emit(std::string line) {
    g_fake->out.push_back(std::move(line));
}

// The entries are matched to the members of GmWalkWorld by position alone. Neighbours of the same
// signature, such as the second and third, could be swapped without a compile error. Any non-zero
// player maps to agent 7, and 7 is the only agent the third entry accepts.
const GmWalkWorld kFakeWorld = {
    [] { return g_fake->now; },
    [](uint32_t player) -> uint32_t { return player ? 7 : 0; },
    [](uint32_t agent) -> uint32_t { return agent == 7; },
    [](AgentPosition *out, uint32_t) { *out = g_fake->pos; },
    [](float out[3], uint32_t) -> float * {
        out[0] = g_fake->motion ? 1.0f : 0.0f;
        out[1] = out[2] = 0.0f;
        return out;
    },
    [](float out[2]) {
        out[0] = g_fake->facing[0];
        out[1] = g_fake->facing[1];
    },
    []() -> uint32_t { return 0; },
    [](float x, float y) {
        // Stored as well as reported, so the next read of the facing returns what the control last
        // set and turns build on each other.
        g_fake->facing[0] = x;
        g_fake->facing[1] = y;
        Emit("vec " + Fmt("%.6f", x) + " " + Fmt("%.6f", y));
    },
    [](const float d[2], float forward, float distance, float side, uint32_t report) {
        // The forward and side values are rounded to whole numbers here, so a fractional
        // difference in them does not reach the comparison.
        Emit("dir " + Fmt("%.6f", d[0]) + " " + Fmt("%.6f", d[1]) + " " + Fmt("%.0f", forward) + " " +
             Fmt("%.1f", distance) + " " + Fmt("%.0f", side) + " " + std::to_string(report));
    },
    [](const AgentPosition &p) {
        Emit("to " + Fmt("%.4f", p.x) + " " + Fmt("%.4f", p.y) + " " + std::to_string(p.plane));
    },
    [](float rate) { Emit("turn " + Fmt("%.6f", rate)); },
    [] { Emit("stop"); },
    [](const AgentPosition &p) {
        Emit("point " + Fmt("%.4f", p.x) + " " + Fmt("%.4f", p.y) + " " + std::to_string(p.plane));
    },
    [](uint32_t far, float x, float y) { return Vec3{x, y, far ? 100.0f : 0.0f}; },
    [](const Vec3 &origin, const Vec3 &, Vec3 *hit, uint32_t *plane) -> int {
        // A miss leaves both outputs untouched. A hit drops straight down from the origin to
        // height 0 on plane 0, whatever the direction, which keeps expected points easy to work
        // out: a cursor at 40, 80 is expected on the ground at 40, 80.
        if (!g_fake->hit)
            return 0;
        *hit = Vec3{origin.x, origin.y, 0.0f};
        *plane = 0;
        return 1;
    },
    [](const MapPoint &p) { Emit("mark " + Fmt("%.4f", p.x) + " " + Fmt("%.4f", p.y) + " " + std::to_string(p.plane)); },
    [](uint32_t index, float out[2]) -> uint32_t {
        // The list has two points, (100, -50) and (200, -50). From index 2 on the answer is 0 and
        // out is not written.
        if (index >= 2)
            return 0;
        out[0] = 100.0f * float(index + 1);
        out[1] = -50.0f;
        return 1;
    },
    [](Vec3 *out) { *out = g_fake->view; },
    [](uint32_t index, uint32_t value) { Emit("cam " + std::to_string(index) + " " + std::to_string(value)); },
    [] { return g_fake->look; },
    [] { Emit("turntimer"); },
    [](uint32_t action) -> uint32_t { return g_fake->down.count(action) ? 1 : 0; },
    [](HFrame, uint32_t action, uint32_t flags) { g_fake->hotkeys.push_back({action, flags}); },
    [](uint32_t slot, float seconds) {
        // Rounded to whole milliseconds: 0.25 seconds asked for at 1000 falls due at 1250. Arming
        // a slot twice without cancelling it leaves two entries.
        g_fake->timers.push_back({g_fake->now + uint32_t(std::lround(seconds * 1000.0f)), slot});
        Emit("timer " + std::to_string(slot));
    },
    [](uint32_t slot) {
        // Only the first entry of the slot goes, and the loop must stop there because erase
        // invalidates the iterator. The line is written even when nothing was pending, so a
        // needless cancel shows in the transcript too.
        for (auto it = g_fake->timers.begin(); it != g_fake->timers.end(); ++it)
            if (it->second == slot) {
                g_fake->timers.erase(it);
                break;
            }
        Emit("untimer " + std::to_string(slot));
    },
};

// A fresh process's control with player 1 on the fake world.
struct Session {
    Fake fake;
    // The pointer is set first because any later call may reach a callback. Orders given while the
    // player is being set would stay in out as the first lines.
    Session() {
        g_fake = &fake;
        GmWalkSetWorldForTest(&kFakeWorld);
        GmWalkZeroForTest();
        GmWalkSetPlayer(1);
    }
    // The fake world is taken away before g_fake becomes null, so the control is never left with
    // callbacks that would read through a null pointer.
    ~Session() {
        GmWalkSetWorldForTest(nullptr);
        GmWalkZeroForTest();
        g_fake = nullptr;
    }
};

// Fires everything due up to and including t, earliest first; on equal times the entry armed first
// wins. The search restarts after each one because the handler may arm or cancel timers. With
// entries at 300 and 250 and t = 300, the control sees the clock at 250, then at 300, and a timer
// armed on the way for 300 or earlier fires in the same call.
void FireTimers(Fake &f, uint32_t t) {
    for (;;) {
        auto due = f.timers.end();
        for (auto it = f.timers.begin(); it != f.timers.end(); ++it)
            if (it->first <= t && (due == f.timers.end() || it->first < due->first))
                due = it;
        if (due == f.timers.end())
            return;
        // The slot is copied before erase invalidates due. The entry is gone before the handler
        // runs, so a handler that arms the slot again adds a fresh one.
        const uint32_t slot = due->second;
        f.now = due->first;
        f.timers.erase(due);
        GmWalkTapTimer(slot);
    }
}

// A line is a time in milliseconds, an op and its numbers, such as "100 ticks 3 16". The numbers
// are indexed without a check, so a line must carry as many as its op reads, and times should not
// decrease within a script.
void RunEvent(Fake &f, const std::string &line) {
    std::istringstream in(line);
    uint32_t t = 0;
    std::string op;
    in >> t >> op;
    std::vector<float> a;
    for (float v; in >> v;)
        a.push_back(v);
    // Timers go before the event, so one due in the same millisecond is handled first. FireTimers
    // moves the clock, hence the assignment after it.
    FireTimers(f, t);
    f.now = t;
    uint32_t handled = 0;
    if (op == "kd") {
        // The key state changes before the call, here and on release, so a control that asks for
        // the key during the call sees the new state.
        f.down.insert(uint32_t(a[0]));
        GmWalkKeyDown(uint32_t(a[0]), &handled);
    } else if (op == "ku") {
        f.down.erase(uint32_t(a[0]));
        GmWalkKeyUp(uint32_t(a[0]), &handled);
    } else if (op == "tick") {
        GmWalkTick(a[0]);
    } else if (op == "ticks") {
        // "100 ticks 3 16" ticks at 100, 116 and 132 with 0.016 seconds each. Timers falling due
        // in between wait for the next script line.
        for (uint32_t i = 0; i < uint32_t(a[0]); ++i) {
            f.now = t + i * uint32_t(a[1]);
            GmWalkTick(a[1] / 1000.0f);
        }
    } else if (op == "doubletap") {
        GmWalkSetDoubleTap(uint32_t(a[0]));
    } else if (op == "vector") {
        GmWalkSetMoveVector(a[0], a[1]);
    } else if (op == "click") {
        GmWalkClickToMove(a[0], a[1]);
    } else if (op == "steer") {
        GmWalkSteerBegin();
    } else if (op == "release") {
        GmWalkSteerEnd();
    } else if (op == "buttons") {
        GmWalkMouseButtons(uint32_t(a[0]), uint32_t(a[1]));
    } else if (op == "move") {
        GmWalkMouseMove(a[0], a[1]);
    } else if (op == "pos") {
        f.pos.x = a[0], f.pos.y = a[1];
    } else if (op == "view") {
        f.view = Vec3{a[0], a[1], a[2]};
    } else if (op == "motion") {
        f.motion = uint32_t(a[0]);
    } else if (op == "look") {
        f.look = uint32_t(a[0]);
    } else if (op == "hit") {
        f.hit = uint32_t(a[0]);
    } else if (op == "autorunoff") {
        GmWalkAutorunOff();
    } else if (op == "goto") {
        GmWalkGoToPoint(AgentPosition{a[0], a[1], 0, 0});
    } else if (op == "suspend") {
        GmWalkSuspend();
    } else {
        ADD_FAILURE() << "unknown op " << op;
    }
}

// The lines of two streams agree: the same words, numbers within 1e-4
// (relative above 1).
bool SameLine(const std::string &a, const std::string &b) {
    // Compares word by word, so spacing does not matter, but a missing or extra word is a
    // mismatch.
    std::istringstream x(a), y(b);
    std::string p, q;
    while (true) {
        const bool hx = bool(x >> p), hy = bool(y >> q);
        if (hx != hy)
            return false;
        if (!hx)
            return true;
        if (p == q)
            continue;
        char *ep = nullptr, *eq = nullptr;
        const double u = std::strtod(p.c_str(), &ep), v = std::strtod(q.c_str(), &eq);
        // Unequal words must both be numbers to the last character. The tolerance scales with the
        // second value: 0.2 at 2000, 0.0001 at 0.5. This also lets "-0.000000" match "0.000000".
        if (*ep || *eq || std::fabs(u - v) > 1e-4 * std::fmax(1.0, std::fabs(v)))
            return false;
    }
}

using Scripts = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Reads both the script file and the model's output, which share one layout: "== name" opens a
// section and the lines below belong to it. Blank lines, # lines and anything before the first
// header are dropped. A header must carry a name.
Scripts ReadSections(std::istream &in) {
    Scripts s;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("==", 0) == 0)
            s.push_back({line.substr(line.find_first_not_of("= ")), {}});
        else if (!s.empty())
            s.back().second.push_back(line);
    }
    return s;
}

TEST(GmWalk, EveryInputScriptGivesTheModelsOrders) {
    const std::string scripts = VdSourcePath("/tests/Game/Walk/walk_scripts.txt");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Walk/gm_walk_model.py") + " " + scripts);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream modelOut(run.output);
    const Scripts expected = ReadSections(modelOut);
    std::ifstream file(scripts);
    const Scripts inputs = ReadSections(file);
    ASSERT_EQ(inputs.size(), expected.size());
    // Two empty lists would agree with each other; this lower bound keeps an unread file from
    // passing.
    ASSERT_GE(inputs.size(), 15u);
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].first);
        ASSERT_EQ(inputs[i].first, expected[i].first);
        // Each script gets its own session, so no keys, timers or orders carry over.
        Session session;
        for (const std::string &line : inputs[i].second)
            RunEvent(session.fake, line);
        const std::vector<std::string> &want = expected[i].second, &got = session.fake.out;
        EXPECT_FALSE(want.empty());
        const size_t n = std::max(want.size(), got.size());
        // Runs to the longer list so missing and surplus orders both show. It stops at the first
        // difference, since one lost order shifts all that follow.
        for (size_t k = 0; k < n; ++k) {
            const std::string w = k < want.size() ? want[k] : "(none)", g = k < got.size() ? got[k] : "(none)";
            if (!SameLine(w, g)) {
                ADD_FAILURE() << "order " << k << ": model '" << w << "', control '" << g << "'";
                break;
            }
        }
    }
}

TEST(GmWalk, ResendsGrowWithTheTimeSinceTheLastSend) {
    struct Row {
        uint32_t ms;
        float change2;
        uint32_t due;
    };
    // The rows sit on both sides of each limit. Below 250 ms even a change of 4 is not due; from
    // 250 to 499 the limit lies between 0.2679 and 0.268, from 500 between 0.00029 and 0.0003.
    const Row rows[] = {{0, 4.0f, 0},       {249, 4.0f, 0},     {250, 0.268f, 1}, {250, 0.2679f, 0},
                        {499, 0.268f, 1},   {499, 0.01f, 0},    {500, 0.0003f, 1}, {500, 0.00029f, 0},
                        {60000, 0.0003f, 1}};
    for (const Row &r : rows)
        EXPECT_EQ(GmWalkResendDue(r.ms, r.change2), r.due) << r.ms << " ms, change " << r.change2;
}

TEST(GmWalk, PointsGoOnlyWithAPlayerAndKeysAreTheControlsOwn) {
    Session session;
    Fake &f = session.fake;
    GmWalkRegisterKeys(HFrame{3});
    const std::vector<std::pair<uint32_t, uint32_t>> keys = {{145, 4}, {146, 4}, {162, 4}, {163, 4},
                                                             {172, 4}, {177, 4}, {173, 4}, {183, 4}};
    EXPECT_EQ(f.hotkeys, keys);
    // Starts at 7 so that a 0 afterwards proves the control wrote it.
    uint32_t handled = 7;
    GmWalkKeyDown(140, &handled);
    EXPECT_EQ(handled, 0u);
    GmWalkKeyDown(177, &handled);
    EXPECT_EQ(handled, 1u);
    GmWalkKeyUp(177, &handled);
    EXPECT_EQ(handled, 0u) << "releasing turn-around or autorun is not the control's";
    GmWalkKeyUp(146, &handled);
    EXPECT_EQ(handled, 1u);

    GmWalkSendCursorPoint(40.0f, 80.0f);
    GmWalkSendMissionPoint(1);
    GmWalkSendMissionPoint(5);  // past the list: nothing
    // Index 1 gives 100 * (1 + 1) = 200. As out was not cleared before, this also shows that the
    // key calls above gave no orders.
    const std::vector<std::string> sent = {"point 40.0000 80.0000 0", "point 200.0000 -50.0000 0"};
    EXPECT_EQ(f.out, sent);

    // Emptied before GmWalkClear, so an order given by the clearing itself would fail the check
    // below too.
    f.out.clear();
    GmWalkClear();
    GmWalkSendCursorPoint(40.0f, 80.0f);
    GmWalkSendMissionPoint(0);
    GmWalkClickToMove(10.0f, 10.0f);
    GmWalkGoToPoint(AgentPosition{5.0f, 5.0f, 0, 0});
    GmWalkKeyDown(173, &handled);
    GmWalkTick(0.016f);
    EXPECT_TRUE(f.out.empty()) << "without a player nothing goes: " << (f.out.empty() ? "" : f.out[0]);
}

}  // namespace gm_walk_test
