// Streaks against the float32 model of av_streak_model.py (the quads of
// every update: fading, dead slots taken again, a long step spreading the
// owed quads along the spline), the sources refused at creation, a detached
// streak drawn until it fades, and holders' handles across the map leave.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Avatar/AvTrailFixture.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::Trail;

class AvStreaks : public avtest::AvTrailFixture {
protected:
    // Replaces both link points of the model's instance. The module sees them at its next query,
    // so they are set before the create or update that should use them.
    void SetPoints(HModel model, const Vec3 &p1, const Vec3 &p2) { Trail().LinksOf(model) = {p1, p2}; }
    // Returns how many models the update put in a fresh draw list, which is not the number of live
    // streaks.
    static uint32_t Update(float dt) {
        CArray<HGrModel> list;
        AvStreakUpdateAll(&list, dt);
        return list.count;
    }
};

// The script writes its vectors to a file that is replayed line by line. SCENARIO, with the line
// after it, creates a streak; STEP moves the source and updates; STATE and V check what that step
// left behind.
TEST_F(AvStreaks, QuadsOfEveryUpdateAgreeWithTheModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/streaks.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_streak_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(vectors);
    std::string line;
    HModel source = Model("still");
    HStreak streak = nullptr;
    uint32_t scenarios = 0, steps = 0, vertices = 0, maxSlots = 0;
    const AvStreakVertex *v = nullptr;
    uint32_t slots = 0, emitted = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "SCENARIO") {
            // Ends the streak of the scenario before. On the first pass the handle is null and the
            // close does nothing.
            AvStreakClose(streak);
            uint32_t k, segments, alpha;
            float fade, duration;
            in >> k >> segments >> fade >> alpha >> duration;
            const StreakDef *def = ConstGetStreak(k);
            // The script's settings are checked against the streak table first, so a changed
            // definition fails here and not later as a puzzling difference in the quads.
            ASSERT_EQ(def->length, segments);
            ASSERT_FLOAT_EQ(def->width, fade);
            ASSERT_EQ(def->word >> 24, alpha);
            // The start points are on a line of their own, which is consumed here and never
            // reaches the dispatch on kind.
            std::getline(file, line);
            std::istringstream start(line);
            Vec3 p1, p2;
            start >> kind >> p1.x >> p1.y >> p1.z >> p2.x >> p2.y >> p2.z;
            SetPoints(source, p1, p2);
            streak = AvStreakCreate(k, source, duration, 0);
            ASSERT_TRUE(streak);
            ++scenarios;
            maxSlots = 0;
        } else if (kind == "STEP") {
            float dt;
            Vec3 p1, p2;
            in >> dt >> p1.x >> p1.y >> p1.z >> p2.x >> p2.y >> p2.z;
            SetPoints(source, p1, p2);
            Update(dt);
            // Vertices and counts are fetched again after each update, and the STATE and V lines
            // that follow read them. A pointer kept from an earlier step could be out of date.
            v = AvStreakVerticesForTest(streak, &slots, &emitted);
            ASSERT_TRUE(v);
            maxSlots = std::max(maxSlots, slots);
            ++steps;
        } else if (kind == "STATE") {
            uint32_t finished, wantSlots, wantEmitted;
            in >> finished >> wantSlots >> wantEmitted;
            ASSERT_EQ(slots, wantSlots) << "step " << steps;
            ASSERT_EQ(emitted, wantEmitted) << "step " << steps;
            // One streak exists at a time, so the count is 0 or 1. The handle stays open after the
            // finish, which is why the vertices can still be read.
            EXPECT_EQ(AvStreakCountForTest(), finished ? 0u : 1u) << "a finished streak leaves the list";
        } else if (kind == "V") {
            uint32_t slot, i, alpha;
            float x, y, z, u, tv;
            in >> slot >> i >> x >> y >> z >> alpha >> u >> tv;
            // Each slot owns six consecutive vertices: slot 2, vertex 3 is entry 15.
            const AvStreakVertex &got = v[slot * 6 + i];
            // The comparison is exact, with no tolerance, because the script computes in float32
            // too. A change in the order of the arithmetic can be enough to fail it.
            ASSERT_EQ(got.x, x) << "step " << steps << " slot " << slot << " vertex " << i;
            ASSERT_EQ(got.y, y) << "step " << steps << " slot " << slot << " vertex " << i;
            ASSERT_EQ(got.z, z) << "step " << steps << " slot " << slot << " vertex " << i;
            ASSERT_EQ(got.color >> 24, alpha) << "step " << steps << " slot " << slot << " vertex " << i;
            ASSERT_EQ(got.u, u);
            ASSERT_EQ(got.v, tv);
            ++vertices;
        }
    }
    EXPECT_EQ(scenarios, 2u);
    // Guards against a short or empty vector file, with which the loop would pass having checked
    // nothing.
    EXPECT_GT(vertices, 128u * 6u);
    // maxSlots is reset by each SCENARIO line, so here it holds the peak of the last one only.
    EXPECT_LT(maxSlots, 40u) << "the short-lived quads of the second scenario reuse their slots";
    AvStreakClose(streak);
}

TEST_F(AvStreaks, UnsuitableSourcesAreRefused) {
    HModel source = Model("still");
    HModel single = Model("child");
    SetPoints(source, {0, 0, 0}, {10, 0, 0});
    // With one point stored, the fixture's linkPoints answers 0 to any request for two.
    Trail().LinksOf(single) = {Vec3{0, 0, 0}};
    HModel far = Model("loner");
    SetPoints(far, {0, 0, 0}, {INFINITY, 0, 0});
    const struct {
        const char *what;
        uint32_t kind;
        HModel model;
        float duration;
    } rows[] = {
        {"no model", 3, nullptr, 1.0f},
        {"zero duration", 3, source, 0.0f},
        {"negative duration", 3, source, -1.0f},
        {"one link point", 3, single, 1.0f},
        {"second point at infinity", 3, far, 1.0f},
        {"a kind without quads", 0, source, 1.0f},
    };
    for (const auto &r : rows) {
        EXPECT_FALSE(AvStreakCreate(r.kind, r.model, r.duration, 0)) << r.what;
        // A refused streak must not stay in the list either, where the updates would go on finding
        // it.
        EXPECT_EQ(AvStreakCountForTest(), 0u) << r.what;
    }
    // An unknown kind or too long a duration is a caller's error and asserts, unlike the quiet
    // refusals above. 50 s is still accepted, as the map leave test shows.
    EXPECT_ASSERTS(AvStreakCreate(12, source, 1.0f, 0));
    EXPECT_ASSERTS(AvStreakCreate(3, source, 60.0f, 0));
}

TEST_F(AvStreaks, DetachedStreakIsDrawnUntilItFadesAndTheSecondPointAtInfinityEndsOne) {
    HModel source = Model("still");
    SetPoints(source, {0, 0, 0}, {10, 0, 0});
    // A detached streak gives no handle even on success, so the count on the next line is what
    // tells it from a refusal.
    EXPECT_FALSE(AvStreakCreate(3, source, 0.5f, kAvStreakDetached));
    ASSERT_EQ(AvStreakCountForTest(), 1u);
    EXPECT_EQ(Update(0.1f), 1u) << "its model is drawn";
    uint32_t frames = 0;
    // The limit of 100 frames turns a streak that never fades into a failed check instead of an
    // endless loop.
    while (AvStreakCountForTest() && frames < 100) {
        SetPoints(source, {float(frames), 0, 0}, {10.0f + float(frames), 0, 0});
        Update(0.1f);
        ++frames;
    }
    EXPECT_EQ(AvStreakCountForTest(), 0u);
    // About 0.8 s in all, of which one step of 0.1 s was spent before the loop, leaves some seven
    // frames. The bounds allow for a few either way.
    EXPECT_GE(frames, 4u) << "0.5 s of emission, then 0.3 s of fading";
    EXPECT_LE(frames, 9u);

    HStreak held = AvStreakCreate(3, source, 0.5f, 0);
    ASSERT_TRUE(held);
    Update(0.1f);
    SetPoints(source, {0, 0, 0}, {INFINITY, 0, 0});
    Update(0.1f);
    EXPECT_EQ(AvStreakCountForTest(), 0u) << "the second point gone to infinity ends it at once";
    uint32_t slots, emitted;
    // Leaving the list does not free a streak that somebody holds; its vertices can be read until
    // AvStreakClose, after which the handle finds nothing.
    EXPECT_TRUE(AvStreakVerticesForTest(held, &slots, &emitted)) << "the holder's handle still stands";
    AvStreakClose(held);
    EXPECT_FALSE(AvStreakVerticesForTest(held, &slots, &emitted));
}

TEST_F(AvStreaks, HandlesHeldAcrossTheMapLeaveCloseAsNothing) {
    HModel source = Model("still");
    SetPoints(source, {0, 0, 0}, {10, 0, 0});
    HStreak held = AvStreakCreate(5, source, 50.0f, 0);
    HStreak finished = AvStreakCreate(2, source, 0.1f, 0);
    HStreak twice = AvStreakCreate(4, source, 50.0f, 0);
    ASSERT_TRUE(held && finished && twice);
    AvStreakCreate(6, source, 50.0f, kAvStreakDetached);
    Update(0.05f);
    Update(0.1f);
    Update(1.0f);  // the short one has emitted and faded: out of the list, still held
    // Those left are held, twice and the detached one. The short streak had 0.1 s to emit and 1.15
    // s have passed.
    EXPECT_EQ(AvStreakCountForTest(), 3u);
    AvStreakClose(twice);
    AvStreakClose(twice);  // a second close of the same handle does nothing
    // Leaving the map drops every streak, the held and the detached alike, so a holder that closes
    // late must find its handle dead and not reach freed memory.
    AvMapLeave();
    EXPECT_EQ(AvStreakCountForTest(), 0u);
    // Their streaks are gone with the map: the holders' closes do nothing.
    AvStreakClose(held);
    AvStreakClose(finished);
    AvStreakClose(nullptr);
    uint32_t slots, emitted;
    EXPECT_FALSE(AvStreakVerticesForTest(held, &slots, &emitted));
}

}  // namespace
