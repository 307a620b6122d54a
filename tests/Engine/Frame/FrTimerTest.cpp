// Frame timers: one-shot timers advanced by the render passes' time, message
// 55 when due, and handlers that set, kill and destroy during the walk.
#include <algorithm>
#include <functional>
#include <random>
#include <limits>
#include <optional>
#include <vector>

#include "FrFixture.h"

namespace {

// One logged message 55. The defaulted == compares elapsed exactly, so expected values must come
// from the same float additions as the timer's.
struct Fired {
    int frame;  // index into the case's frames
    uint32_t id;
    float elapsed;
    bool operator==(const Fired &) const = default;
};

// gtest finds this overload by argument lookup and uses it to print mismatching vectors readably.
void PrintTo(const Fired &f, std::ostream *os) {
    *os << "{frame " << f.frame << ", id " << f.id << ", " << f.elapsed << " s}";
}

class FrTimer : public FrFixture {
protected:
    // The frames of a case: created with a procedure that logs message 55
    // and hands it to the case's handler.
    struct Env {
        std::vector<HFrame> frames;
        std::vector<Fired> fired;
        std::function<void(Env &, int frame, const FrTimerMsg &)> handler;
        // Turns a handle into its position in frames, so that expectations do not depend on handle
        // values; -1 means a frame outside the case. Destroyed frames stay in the vector, so their
        // indices do not shift.
        int IndexOf(HFrame f) const {
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i] == f)
                    return int(i);
            return -1;
        }
    };

    // Creates the frames first and then installs the logging handler. The lambda keeps the pointer
    // and uses it at each message 55, so env must outlive the last of those messages.
    void Watch(Env *env, int count) {
        for (int i = 0; i < count; ++i)
            env->frames.push_back(Create(0, FrTestProc<1>));
        script.on = [env](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id != kFrMsgTimer)
                return std::nullopt;
            const auto &timer = *reinterpret_cast<const FrTimerMsg *>(value);
            const int index = env->IndexOf(msg->frame);
            // Logged before the case's handler runs, so the handler already sees this message in
            // fired. The bounds on fired.size() in the renewing cases count on that.
            env->fired.push_back({index, timer.id, timer.elapsed});
            if (env->handler)
                env->handler(*env, index, timer);
            return 0;
        };
    }
};

// Adds from 0.0f in pass order, as a timer accumulates its time. A product such as 3 * 0.4f could
// round differently and fail the exact comparison.
float Sum(std::initializer_list<float> steps) {
    float s = 0.0f;
    for (float step : steps)
        s += step;
    return s;
}

TEST_F(FrTimer, PassesFireDueTimersOnceEach) {
    struct Case {
        const char *what;
        int frames;
        std::function<void(Env &)> set;
        std::function<void(Env &, int, const FrTimerMsg &)> handler;
        std::vector<float> passes;
        // One entry per pass, in firing order; an empty entry demands that the pass fires nothing.
        std::vector<std::vector<Fired>> expected;  // per pass
    };
    const Case cases[] = {
        {"a 1.0 s timer with 0.4 s passes fires on the third, elapsed the float sum",
         1,
         [](Env &e) { FrSetTimer(e.frames[0], 1, 1.0f); },
         nullptr,
         {0.4f, 0.4f, 0.4f, 0.4f},
         {{}, {}, {{0, 1, Sum({0.4f, 0.4f, 0.4f})}}, {}}},
        {"the same id set twice runs twice",
         1,
         [](Env &e) {
             // Both timers keep id 5 and count separately: the 0.1 s one fires after 0.2 s, the
             // 0.3 s one after 0.2 + 0.2 = 0.4 s.
             FrSetTimer(e.frames[0], 5, 0.1f);
             FrSetTimer(e.frames[0], 5, 0.3f);
         },
         nullptr,
         {0.2f, 0.2f},
         {{{0, 5, 0.2f}}, {{0, 5, 0.4f}}}},
        {"killing a timer inside another's handler removes it before it fires",
         1,
         [](Env &e) {
             // Id 2 is set twice, so the kill has to remove both. The first would be due in the
             // same pass as timer 1, the second at 0.2 + 0.5 = 0.7 s in the next pass.
             FrSetTimer(e.frames[0], 1, 0.1f);
             FrSetTimer(e.frames[0], 2, 0.1f);
             FrSetTimer(e.frames[0], 2, 0.5f);
         },
         [](Env &e, int frame, const FrTimerMsg &t) {
             if (t.id == 1)
                 FrKillTimer(e.frames[frame], 2);
         },
         {0.2f, 0.5f},
         {{{0, 1, 0.2f}}, {}}},
        {"a frame destroyed by its own handler hears nothing more; the others do",
         2,
         [](Env &e) {
             // Timer 2 is due in the very pass that destroys the frame and timer 3 only in the
             // next one; neither may arrive. Timer 4 shows that the walk still goes on to the
             // other frame.
             FrSetTimer(e.frames[0], 1, 0.1f);
             FrSetTimer(e.frames[0], 2, 0.1f);
             FrSetTimer(e.frames[0], 3, 0.5f);
             FrSetTimer(e.frames[1], 4, 0.1f);
         },
         [](Env &e, int frame, const FrTimerMsg &t) {
             if (frame == 0 && t.id == 1)
                 FrDestroy(e.frames[0]);
         },
         {0.2f, 0.5f},
         {{{0, 1, 0.2f}, {1, 4, 0.2f}}, {}}},
        {"a handler renewing its 0.1 s timer after a slow pass fires once a pass",
         1,
         [](Env &e) { FrSetTimer(e.frames[0], 7, 0.1f); },
         [](Env &e, int frame, const FrTimerMsg &t) {
             // Bounded, so that a pass that keeps firing fails instead of hanging.
             if (e.fired.size() < 20)
                 FrSetTimer(e.frames[frame], t.id, 0.1f);
         },
         {0.5f, 0.5f, 0.05f, 0.05f},
         {{{0, 7, 0.5f}}, {{0, 7, 0.5f}}, {}, {{0, 7, 0.1f}}}},
        {"a renewed timer moves its frame to the end; the frame's other timers advance once",
         2,
         [](Env &e) {
             // The renewal in pass 1 puts frame 0 behind frame 1 while the walk is under way.
             // Meeting frame 0 again must not advance timer 2 a second time: it fires in pass 3
             // with three steps of 0.4, not earlier. Pass 3 also shows the new order, with timer 3
             // of frame 1 first and the renewed timer 1 last.
             FrSetTimer(e.frames[0], 1, 0.1f);
             FrSetTimer(e.frames[0], 2, 1.0f);
             FrSetTimer(e.frames[1], 3, 1.0f);
         },
         [](Env &e, int frame, const FrTimerMsg &t) {
             if (t.id == 1 && e.fired.size() < 20)
                 FrSetTimer(e.frames[frame], 1, 0.1f);
         },
         {0.4f, 0.4f, 0.4f},
         {{{0, 1, 0.4f}},
          {{0, 1, 0.4f}},
          {{1, 3, Sum({0.4f, 0.4f, 0.4f})}, {0, 2, Sum({0.4f, 0.4f, 0.4f})}, {0, 1, 0.4f}}}},
        {"an interval of 0 set in a handler is due on the next pass",
         1,
         [](Env &e) { FrSetTimer(e.frames[0], 1, 0.0f); },
         [](Env &e, int frame, const FrTimerMsg &t) {
             // An elapsed time of 0 already meets an interval of 0, so only the rule that a timer
             // set during a pass waits for the next one keeps timer 2 out of the first pass.
             if (t.id == 1)
                 FrSetTimer(e.frames[frame], 2, 0.0f);
         },
         {0.0f, 0.0f, 0.0f},
         {{{0, 1, 0.0f}}, {{0, 2, 0.0f}}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Env env;
        Watch(&env, c.frames);
        env.handler = c.handler;
        c.set(env);
        for (size_t pass = 0; pass < c.passes.size(); ++pass) {
            // Cleared per pass, so each comparison covers the messages of that pass alone, and the
            // handlers' bound of 20 applies per pass.
            env.fired.clear();
            FrTimerTick(c.passes[pass]);
            EXPECT_EQ(env.fired, c.expected[pass]) << "pass " << pass + 1;
        }
        // The handler points at this iteration's env, which is about to go out of scope.
        script.on = nullptr;
        // A frame that its handler already destroyed is destroyed again here; FrDestroy accepts a
        // stale handle.
        for (HFrame f : env.frames)
            FrDestroy(f);
        // Makes the destroyed frames' handles available to the next case without running a tick.
        FrReleaseHandles();
    }
}

// Handlers and the code between passes set, kill, create and destroy at
// random; a shadow of every timer checks each message 55: the timer is
// neither killed nor on a destroyed frame, it fires once, on the first pass
// that makes it due, with the float sum of the passes since it was set (one
// set during a pass counts from the next).
TEST_F(FrTimer, UnderRandomChangesEveryTimerFiresOnceWhenItsPassesSumToItsInterval) {
    // What the test expects of one timer. firstPass is the index in steps of the first pass whose
    // time counts for it, and fired must end at 1 unless gone is set.
    struct Shadow {
        HFrame frame;
        float interval;
        uint32_t firstPass;
        bool setInPass;
        bool gone = false;  // killed, or its frame destroyed
        int fired = 0;
    };
    // A fixed seed gives the same walk on each run, so a failure can be repeated.
    std::mt19937 rng(1965);
    // Ids are never reused, so the id in a message leads straight to its shadow, even after the
    // frame's handle has been given to a new frame.
    std::vector<Shadow> timers;  // by id
    std::vector<HFrame> live;
    std::vector<float> steps;
    bool inPass = false, quiet = false;
    const float kIntervals[] = {0.0f, 0.05f, 0.1f, 0.3f, 1.0f, 2.5f};
    const float kSteps[] = {0.0f, 0.016f, 0.05f, 0.2f, 0.5f};

    auto set = [&](HFrame f) {
        // Taken before the push, so it is the index that the new shadow gets. During the third
        // pass steps holds 3 entries, so firstPass becomes 3, the fourth pass.
        const uint32_t id = uint32_t(timers.size());
        const float interval = kIntervals[rng() % 6];
        // The pass after the one under way (whose step is already pushed).
        timers.push_back({f, interval, uint32_t(steps.size()), inPass});
        FrSetTimer(f, id, interval);
    };
    // One random change to a live frame. It runs both between passes and inside message 55, so it
    // may change the timer lists while FrTimerTick walks them.
    auto act = [&] {
        if (quiet || live.empty())
            return;
        const HFrame f = live[rng() % live.size()];
        switch (rng() % 6) {
        case 0:
        case 1:
            set(f);
            break;
        // A kill counts in the shadow only if the id belongs to this frame and has not fired. With
        // another frame's id, or one already spent, the call must change nothing, and later checks
        // would show it if it did.
        case 2: {
            // Mostly one of the frame's pending timers, else any id.
            std::vector<uint32_t> pending;
            for (uint32_t id = 0; id < timers.size(); ++id)
                if (timers[id].frame == f && !timers[id].fired && !timers[id].gone)
                    pending.push_back(id);
            const uint32_t id =
                pending.empty() || rng() % 4 == 0 ? uint32_t(rng() % timers.size()) : pending[rng() % pending.size()];
            FrKillTimer(f, id);
            if (timers[id].frame == f && !timers[id].fired)
                timers[id].gone = true;
            break;
        }
        case 3:
            FrDestroy(f);
            // Matching by handle stays right when a handle is reused, since the earlier frame's
            // timers are all fired or gone by then.
            for (Shadow &t : timers)
                if (t.frame == f && !t.fired)
                    t.gone = true;
            live.erase(std::find(live.begin(), live.end(), f));
            break;
        case 4:
            if (live.size() < 40)
                live.push_back(Create(0, FrTestProc<1>));
            break;
        default:
            break;
        }
    };
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id != kFrMsgTimer)
            return std::nullopt;
        const auto &m = *reinterpret_cast<const FrTimerMsg *>(value);
        EXPECT_TRUE(inPass);
        EXPECT_LT(m.id, timers.size());
        // EXPECT_LT does not leave the function, so this return keeps an unknown id from indexing
        // past the end.
        if (m.id >= timers.size())
            return 0;
        Shadow &t = timers[m.id];
        EXPECT_EQ(t.frame, msg->frame) << m.id;
        EXPECT_FALSE(t.gone) << m.id;
        EXPECT_EQ(t.fired, 0) << m.id;
        // Counted before the random changes below, so that killing this timer or destroying its
        // frame does not mark a fired timer as gone.
        ++t.fired;
        // Repeats the timer's additions in order. For an interval of 0.3 and steps 0.2, 0.05, 0.2,
        // before is 0.25 and sum 0.45: not yet due a pass ago, due now.
        float sum = 0.0f, before = 0.0f;
        for (uint32_t q = t.firstPass; q < steps.size(); ++q) {
            before = sum;
            sum += steps[q];
        }
        EXPECT_EQ(m.elapsed, sum) << m.id;
        EXPECT_GE(m.elapsed, t.interval) << m.id;
        // On its first counted pass a timer had no earlier chance to fire, and with an interval of
        // 0 the check 0 < 0 would fail wrongly.
        if (steps.size() - t.firstPass > 1) {
            EXPECT_LT(before, t.interval) << m.id << " was due a pass earlier";
        }
        // Changes may append to timers and move its storage, so the reference t must not be used
        // from here on.
        for (uint32_t n = rng() % 3; n > 0; --n)
            act();
        return 0;
    };
    for (int i = 0; i < 30; ++i) {
        live.push_back(Create(0, FrTestProc<1>));
        set(live.back());
        set(live.back());
    }
    auto pass = [&](float step) {
        // The step goes in before the tick, because set and the message handler both rely on steps
        // already holding the pass under way.
        steps.push_back(step);
        inPass = true;
        FrTimerTick(step);
        inPass = false;
    };
    for (int i = 0; i < 600; ++i) {
        pass(kSteps[rng() % 5]);
        act();
        act();
    }
    // With changes stopped, three passes of 1.0 s exceed the longest interval of 2.5 s, so each
    // timer still pending has to fire.
    quiet = true;
    for (int i = 0; i < 3; ++i)
        pass(1.0f);
    uint32_t fired = 0, firedSetInPass = 0, gone = 0;
    for (uint32_t id = 0; id < timers.size(); ++id) {
        // Timers marked gone need no check here: the handler has already refused any message for
        // them.
        if (!timers[id].gone) {
            EXPECT_EQ(timers[id].fired, 1) << id;
        }
        fired += uint32_t(timers[id].fired);
        firedSetInPass += timers[id].setInPass ? uint32_t(timers[id].fired) : 0u;
        gone += timers[id].gone ? 1u : 0u;
    }
    // The walk met every kind of change.
    EXPECT_GT(fired, 300u);
    EXPECT_GT(firedSetInPass, 100u);
    EXPECT_GT(gone, 50u);
    // The handler refers to locals of this test and must not outlive them.
    script.on = nullptr;
}

TEST_F(FrTimer, KilledTimersAndDestroyedFramesLeaveNothingBehind) {
    Env env;
    Watch(&env, 2);
    FrSetTimer(env.frames[0], 1, 0.1f);
    FrSetTimer(env.frames[0], 2, 0.1f);
    FrSetTimer(env.frames[1], 1, 0.1f);
    FrKillTimer(env.frames[0], 1);
    FrKillTimer(env.frames[0], 9);  // an id the frame does not have
    FrDestroy(env.frames[1]);
    FrReleaseHandles();
    // The destroyed frame's handle names a new frame now; none of the old
    // frame's timers reach it.
    const HFrame reused = Create(0, FrTestProc<1>);
    EXPECT_EQ(reused, env.frames[1]);
    env.frames[1] = reused;
    FrTimerTick(1.0f);
    // Only timer 2 of the first frame is left. A timer surviving from the destroyed frame would
    // show up as {1, 1, 1.0}, since the new frame has the same handle.
    EXPECT_EQ(env.fired, (std::vector<Fired>{{0, 2, 1.0f}}));
    env.fired.clear();
    FrTimerTick(1.0f);
    EXPECT_TRUE(env.fired.empty());
}

TEST_F(FrTimer, TimersRunOnTheRenderPassWithItsRawTime) {
    Env env;
    Watch(&env, 1);
    FrSetTimer(env.frames[0], 3, 0.05f);
    Frame(40);  // 0.04 s
    EXPECT_TRUE(env.fired.empty());
    Frame(30);
    ASSERT_EQ(env.fired.size(), 1u);
    // The first pass leaves 0.04 s, below 0.05, and the second brings it to 0.07 s. The exact sum
    // of the two steps shows that unsmoothed time reaches the timers.
    EXPECT_EQ(env.fired[0].elapsed, 40 * 0.001f + 30 * 0.001f);
}

TEST_F(FrTimer, NegativeOrInfiniteIntervalsAndNullFramesAreRefused) {
    const HFrame f = Create(0, FrTestProc<1>);
    EXPECT_ASSERTS(FrSetTimer(f, 1, -0.5f));
    EXPECT_ASSERTS(FrSetTimer(f, 1, std::numeric_limits<float>::infinity()));
    // NaN compares false with everything, so a plain test for negative values would let it
    // through. An interval of 0 is allowed, as the cases above use it.
    EXPECT_ASSERTS(FrSetTimer(f, 1, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_ASSERTS(FrSetTimer(0, 1, 1.0f));
    EXPECT_ASSERTS(FrKillTimer(0, 1));
}

}  // namespace
