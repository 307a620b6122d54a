// The mission clock and progress bars against a numpy model
// (clock_model.py) on an injected millisecond tick, and the server's
// messages that break what the bars keep, as one table.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Time.h"
#include "MsCliScope.h"
#include "Client/Mission/MsCliMsg.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// A posted message cut down to numbers while its data can still be read. A countdown's text is
// kept only as its length.
struct ClockUi {
    uint32_t code;
    std::vector<uint32_t> words;  // flags and text length, or the index
    bool operator==(const ClockUi &) const = default;
};
// The recorder is a plain function pointer, so it reaches the live scope's list through this. It
// is null when no ClockScope exists.
std::vector<ClockUi> *g_clockUi = nullptr;

// The code decides what data points to: a countdown record, or a single index for progress
// messages. A removed countdown has no words, and its data is not read.
void ClockRecordUi(uint32_t code, uintptr_t data) {
    ClockUi msg{code, {}};
    if (code == UI_MSG_COUNTDOWN_CHANGED) {
        const auto *shown = reinterpret_cast<const MsCliCountdownShown *>(data);
        msg.words = {shown->flag0, shown->flag1, uint32_t(std::char_traits<char16_t>::length(shown->text))};
    } else if (code == UI_MSG_PROGRESS_REMOVED) {
        // The index, and whether the bar can still be read.
        const uint32_t index = *reinterpret_cast<const uint32_t *>(data);
        MsCliProgressInfo info;
        // Asked during the post itself, so the second word is 1 only if the bar is still in the
        // table when its removal is announced.
        msg.words = {index, MsCliProgressGet(index, &info)};
    } else if (code != UI_MSG_COUNTDOWN_REMOVED) {
        msg.words = {*reinterpret_cast<const uint32_t *>(data)};
    }
    g_clockUi->push_back(msg);
}

// The mission context with an event tick the test moves.
class ClockScope : public MsCliScope {
public:
    ClockScope() {
        TimeContextEnable();
        // The table is copied and only postUi replaced, so the base scope's other entries stay in
        // use.
        m_world = *context->world;
        m_world.postUi = ClockRecordUi;
        context->world = &m_world;
        g_clockUi = &ui;
    }
    ~ClockScope() {
        g_clockUi = nullptr;
        TimeContextDisable();
    }
    // The swap leaves the list empty, so each check sees only what was posted since the last one.
    std::vector<ClockUi> Take() {
        std::vector<ClockUi> out;
        out.swap(ui);
        return out;
    }
    uint32_t Shown(uint32_t *ms) { return MsCliGetCountdown(ms); }

    std::vector<ClockUi> ui;

private:
    MsCliWorld m_world;
};

// The bits of a float, both for messages that carry floats as 32-bit words and for comparing
// levels exactly.
uint32_t ClockBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

std::string ClockModelRun(const std::string &args) {
    const CommandRun run =
        RunCommand("/usr/bin/python3 " + VdSourcePath("/tests/Client/Mission/clock_model.py") + " " + args);
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value. After a failure the output is still returned.
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

TEST(MsCliClock, CountdownFollowsTheModelOnTheTick) {
    ClockScope scope;
    uint32_t seen[4] = {};  // starts, stops, syncs that changed, syncs that did not
    for (uint32_t seed : {1u, 2u, 3u}) {
        // Ends the countdown left by the previous seed and drops its posts, so each run starts
        // without a clock.
        MsCliOnMsg184();
        scope.Take();
        // The tick keeps running from seed to seed, so the model is told the current one to start
        // from.
        const std::string out = ClockModelRun("clock " + std::to_string(seed) + " 300 " + std::to_string(TimeGetMs()));
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            // A line holds an operation with three arguments, a separator that is read and
            // ignored, and then the expected state and posts after that operation.
            std::istringstream in(line);
            std::string op, bar;
            uint32_t a = 0, b = 0, c = 0, has = 0, ms = 0, changed = 0, removed = 0;
            in >> op >> a >> b >> c >> bar >> has >> ms >> changed >> removed;
            // The start message takes c, the flags, before a and b, the elapsed and total times. A
            // sync is counted by whether the model expects a change.
            if (op == "start")
                MsCliOnMsg186(u"Hold the gate", c, a, b), ++seen[0];
            else if (op == "adv")
                TimeContextAdvance(a);
            else if (op == "stop")
                MsCliOnMsg187(a), ++seen[1];
            else if (op == "sync")
                MsCliOnMsg185(a), ++seen[changed ? 2 : 3];
            else if (op == "end")
                MsCliOnMsg184();
            else if (op == "text")
                MsCliOnMsg188(u"Hold", a);
            SCOPED_TRACE(line);
            // Starts at 7 so that a call which leaves the time unwritten shows up, even when there
            // is no countdown.
            uint32_t got = 7;
            EXPECT_EQ(scope.Shown(&got), has);
            EXPECT_EQ(got, ms);
            uint32_t posted[2] = {};
            for (const ClockUi &m : scope.Take())
                ++posted[m.code == UI_MSG_COUNTDOWN_REMOVED ? 1 : 0];
            EXPECT_EQ(posted[0], changed);
            EXPECT_EQ(posted[1], removed);
        }
    }
    // Guards against a model run that yields few or no lines, which would otherwise pass without
    // checking much.
    for (uint32_t n : seen)
        EXPECT_GT(n, 5u) << "the model's runs cover every kind";
}

TEST(MsCliClock, CountdownEdges) {
    ClockScope scope;
    uint32_t ms = 0;
    // Flags 0x2 show as flag0 0 and flag1 1, and the text has 4 characters. With 10000 of 60000 ms
    // elapsed, 50000 remain.
    MsCliOnMsg186(u"Gate", 0x2, 10000, 60000);
    EXPECT_EQ(scope.Take(), (std::vector<ClockUi>{{UI_MSG_COUNTDOWN_CHANGED, {0, 1, 4}}}));
    ASSERT_EQ(scope.Shown(&ms), 1u);
    EXPECT_EQ(ms, 50000u);
    TimeContextAdvance(50000);
    scope.Shown(&ms);
    EXPECT_EQ(ms, 0u);
    TimeContextAdvance(5000);
    scope.Shown(&ms);
    EXPECT_EQ(ms, 0u) << "a passed countdown stays at 0";
    // The clock stands at 10000 + 55000 = 65000 elapsed, so 70000 is ahead of it and ignored.
    // Stopping at 20000 leaves 60000 - 20000 = 40000, and none of the three messages posts.
    MsCliOnMsg185(70000);  // more elapsed than the clock shows: nothing
    MsCliOnMsg187(20000);
    MsCliOnMsg185(20000);  // the stopped clock's own value: nothing
    EXPECT_EQ(scope.Take(), std::vector<ClockUi>{});
    scope.Shown(&ms);
    EXPECT_EQ(ms, 40000u);
    // A new text posts even when empty. Its number sets flag0, while flag1 stays as the start
    // message left it.
    MsCliOnMsg188(u"", 1);
    EXPECT_EQ(scope.Take(), (std::vector<ClockUi>{{UI_MSG_COUNTDOWN_CHANGED, {1, 1, 0}}}));
    // A reset frees the clock and says nothing.
    MsCliContextReset();
    EXPECT_EQ(scope.Shown(&ms), 0u);
    // With the clock gone, a late sync or text finds nothing to change and posts nothing.
    MsCliOnMsg185(1);
    MsCliOnMsg188(u"x", 0);
    EXPECT_EQ(scope.Take(), std::vector<ClockUi>{});
}

TEST(MsCliProgress, TicksFollowTheNumpyModel) {
    ClockScope scope;
    const std::string out = ClockModelRun("bars 7 32 40");
    std::istringstream lines(out);
    std::string line;
    uint32_t bars = 0, ticks = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "bar") {
            uint32_t level = 0, rate = 0;
            in >> level >> rate;
            // Bars take indexes in the order the model lists them, so column i of a tick line
            // belongs to bar i. Rate and level arrive as float bits, and 0xff is the byte read
            // back as -1 below.
            MsCliOnMsg1a2(bars, u"Shrine", u"", 0xff, rate, level, 1, 2);
            ++bars;
            continue;
        }
        uint32_t delta = 0;
        in >> delta;
        float d;
        // The delta is passed as bits, so the tick gets exactly the model's float, with no
        // rounding through decimal text.
        std::memcpy(&d, &delta, sizeof d);
        MsCliProgressTick(d);
        ++ticks;
        for (uint32_t i = 0; i < bars; ++i) {
            uint32_t want = 0;
            in >> want;
            MsCliProgressInfo info;
            ASSERT_EQ(MsCliProgressGet(i, &info), 1u);
            // Compared bit for bit, so a change in the order of the float arithmetic can fail here
            // even if the levels look equal.
            EXPECT_EQ(ClockBits(info.level), want) << "bar " << i << " tick " << ticks;
        }
    }
    EXPECT_EQ(bars, 32u);
    EXPECT_EQ(ticks, 40u);
    MsCliProgressInfo info;
    ASSERT_EQ(MsCliProgressGet(0, &info), 1u);
    EXPECT_EQ(info.value, -1) << "the server's byte is signed";
    EXPECT_EQ(info.text2, nullptr) << "an empty text is none";
    EXPECT_EQ(std::u16string(info.text1), u"Shrine");
    EXPECT_EQ(info.word2, 2u);
}

// Each hostile message is logged and dropped: no bar changes, nothing is
// posted, nothing is indexed past the table.
TEST(MsCliProgress, MessagesThatBreakTheBarsAreDropped) {
    ClockScope scope;
    // Bar 3 is the witness: its texts, value and level must come through every case below
    // unchanged.
    MsCliOnMsg1a2(3, u"A", u"B", 5, ClockBits(0.0f), ClockBits(0.5f), 7, 8);
    EXPECT_EQ(scope.Take(), (std::vector<ClockUi>{{UI_MSG_PROGRESS_ADDED, {3}}}));
    struct Case {
        const char *name;
        void (*send)();
    };
    const Case cases[] = {
        {"add at index 40", [] { MsCliOnMsg1a2(40, u"X", u"Y", 1, 0, 0, 0, 0); }},
        {"add at index 255", [] { MsCliOnMsg1a2(255, u"X", u"Y", 1, 0, 0, 0, 0); }},
        {"duplicate add", [] { MsCliOnMsg1a2(3, u"X", u"Y", 1, 0, 0, 0, 0); }},
        {"update of a missing bar", [] { MsCliOnMsg1a4(4, 1, 0, 0, 0, 0); }},
        {"update past the table", [] { MsCliOnMsg1a4(40, 1, 0, 0, 0, 0); }},
        {"texts of a missing bar", [] { MsCliOnMsg1a5(31, u"X", u"Y"); }},
        {"removal of a missing bar", [] { MsCliOnMsg1a3(0); }},
        {"removal past the table", [] { MsCliOnMsg1a3(200); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        EXPECT_EQ(scope.Take(), std::vector<ClockUi>{});
        MsCliProgressInfo info;
        // For the duplicate add this shows that the first bar wins and is not overwritten by the
        // second.
        ASSERT_EQ(MsCliProgressGet(3, &info), 1u);
        EXPECT_EQ(std::u16string(info.text1) + std::u16string(info.text2), u"AB");
        EXPECT_EQ(info.value, 5);
        EXPECT_EQ(info.level, 0.5f);
        for (uint32_t index : {4u, 31u, 40u})
            EXPECT_EQ(MsCliProgressGet(index, &info), 0u);
    }
    // The bar's own changes still go through, and its removal is posted
    // while it can still be read.
    MsCliOnMsg1a5(3, u"", u"C");
    MsCliOnMsg1a4(3, 0x80, ClockBits(1.0f), ClockBits(0.25f), 9, 10);
    MsCliOnMsg1a2(0, u"Z", u"", 0, 0, 0, 0, 0);
    // The four posts keep the order of the calls. The last one's words are index 3 and 1, for
    // still readable.
    MsCliOnMsg1a3(3);
    EXPECT_EQ(scope.Take(), (std::vector<ClockUi>{{UI_MSG_PROGRESS_CHANGED, {3}},
                                                   {UI_MSG_PROGRESS_CHANGED, {3}},
                                                   {UI_MSG_PROGRESS_ADDED, {0}},
                                                   {UI_MSG_PROGRESS_REMOVED, {3, 1}}}));
    MsCliProgressInfo info;
    EXPECT_EQ(MsCliProgressGet(3, &info), 0u);
    // A failed read clears the record, so the caller does not keep a pointer to a removed bar's
    // text.
    EXPECT_EQ(info.text1, nullptr);
    MsCliProgressTick(1.0f);  // only bar 0 is left on the list
    ASSERT_EQ(MsCliProgressGet(0, &info), 1u);
    MsCliOnMsg1a2(3, u"again", u"", 0, 0, 0, 0, 0);
    EXPECT_EQ(MsCliProgressGet(3, &info), 1u) << "a freed index takes a new bar";
    // A reset drops the bars still in use, both the untouched bar 0 and the newly added bar 3.
    MsCliContextReset();
    EXPECT_EQ(MsCliProgressGet(0, &info), 0u);
    EXPECT_EQ(MsCliProgressGet(3, &info), 0u);
}

}  // namespace
