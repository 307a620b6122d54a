// The terrain update: the window around the viewer, urgencies, generations
// and the tasks run per frame, against a python model of the update over
// scripted viewer paths; and the update's own cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"
#include "Engine/Terrain/TrnTestSupport.h"

namespace {

constexpr float kTrnUpdateChunk = 3072.0f;

struct TrnUpdateTerrain {
    CTerrain *t;
    explicit TrnUpdateTerrain(uint32_t chunks) {
        TrnResetForTest();
        const float rect[4] = {0.0f, 0.0f, kTrnUpdateChunk * float(chunks), kTrnUpdateChunk * float(chunks)};
        t = TrnTerrainCreate(rect, 0);
    }
    ~TrnUpdateTerrain() {
        TrnUpdateTraceForTest(nullptr);
        TrnTerrainDestroy(t);
        TrnResetForTest();
    }
    TrnUpdateTerrain(const TrnUpdateTerrain &) = delete;
    TrnUpdateTerrain &operator=(const TrnUpdateTerrain &) = delete;
};

// A point at (x, y) chunk units from the top-left corner.
Vec3 At(const CTerrain *t, float x, float y) {
    return Vec3{t->rect[0] + x * kTrnUpdateChunk, t->rect[3] - y * kTrnUpdateChunk, -100.0f};
}

// One frame of a scripted path: where the viewer is, whether tasks run,
// and the budget level set first (-1: unchanged).
struct Frame {
    Vec3 position;
    uint32_t run;
    int32_t budgetLevel;
};

void Append(std::string *out, const char *format, long long a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    *out += text;
}

// Runs the path and writes what the model needs and what it checks as JSON.
std::string RunPath(CTerrain *t, const std::vector<Frame> &frames, uint32_t radiusScale) {
    TrnSetRadiusScale(radiusScale);
    CArray<TrnUpdateTraceEntry> trace;
    TrnUpdateTraceForTest(&trace);
    std::string json = "{\"chunksX\": ";
    Append(&json, "%lld", t->chunksX);
    json += ", \"chunksY\": ";
    Append(&json, "%lld", t->chunksY);
    json += ", \"radius\": ";
    Append(&json, "%lld", t->viewRadius);
    json += ", \"scale\": ";
    Append(&json, "%lld", radiusScale);
    char rect[128];
    std::snprintf(rect, sizeof rect, ", \"x0\": %.9g, \"y1\": %.9g, \"frames\": [", t->rect[0], t->rect[3]);
    json += rect;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame &frame = frames[f];
        // What the level of detail decided before the frame: the chunks whose
        // neighbourhood is changing detail.
        std::string entered;
        TrnChunkTableWalk(&t->chunks, 0, 0, t->chunksX, t->chunksY, [&](uint32_t x, uint32_t y, TrnChunk *c) {
            if (c && (c->flags & kTrnChunkNearEntered)) {
                entered += entered.empty() ? "[" : ", [";
                Append(&entered, "%lld", x);
                Append(&entered, ", %lld]", y);
            }
        });
        if (frame.budgetLevel >= 0)
            TrnTerrainSetBudgetLevel(t, uint32_t(frame.budgetLevel));
        ArrayTruncate(&trace, 0);
        TrnTerrainSetView(t, frame.position, nullptr, frame.run);
        char head[256];
        std::snprintf(head, sizeof head, "%s{\"x\": %.9g, \"y\": %.9g, \"run\": %u, \"level\": %d, \"entered\": [%s], ",
                      f ? ", " : "", frame.position.x, frame.position.y, frame.run, frame.budgetLevel, entered.c_str());
        json += head;
        json += "\"trace\": [";
        for (uint32_t i = 0; i < trace.count; ++i) {
            const TrnUpdateTraceEntry &e = trace[i];
            char line[200];
            std::snprintf(line, sizeof line, "%s[%u, %u, %u, %u, %u, %u, %u, %u, %lld]", i ? ", " : "", e.what, e.kind,
                          e.cx, e.cy, e.step, e.flags, e.ok, e.popped, static_cast<long long>(e.cost));
            json += line;
        }
        const TrnUpdateState &u = t->update;
        char after[320];
        std::snprintf(after, sizeof after,
                      "], \"window\": [%u, %u, %u, %u], \"urgency\": %u, \"generation\": %u, \"flags\": %u, "
                      "\"lastLowest\": %u, \"counts\": [%u, %u, %u, %u, %u]}",
                      u.window.x0, u.window.y0, u.window.x1, u.window.y1, u.urgency, u.generation,
                      t->updateFlags & 0xF, u.lastLowest, t->tasks.queues[0].count, t->tasks.queues[1].count,
                      t->tasks.queues[2].count, t->tasks.queues[3].count, t->tasks.queues[4].count);
        json += after;
    }
    json += "]}";
    TrnUpdateTraceForTest(nullptr);
    ArrayDestroy(&trace);
    return json;
}

// The model's verdict on the path: "ok" or the first difference.
std::string ModelVerdict(const std::string &json) {
    TempDir dir;
    const std::string path = dir.Path() + "/path.json";
    std::ofstream(path) << json;
    const TrnRecords records = RunTerrainModel("terrain_update_model.py", path);
    const auto it = records.find("verdict");
    if (it == records.end())
        return "no verdict";
    return std::string(it->second.begin(), it->second.end());
}

std::vector<Frame> Straight(CTerrain *t, float x, float y, float dx, float dy, uint32_t count) {
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < count; ++i)
        frames.push_back(Frame{At(t, x + dx * float(i), y + dy * float(i)), 1, -1});
    return frames;
}

}  // namespace

// ---------------------------------------------------------------------------
// Against the model.
// ---------------------------------------------------------------------------
TEST(TrnUpdate, FlightAcrossChunksMatchesTheModel) {
    TrnUpdateTerrain terrain(20);
    // 1000 units a frame eastwards across several chunks, some frames that
    // only gather urgency, then hovering while the work goes on.
    std::vector<Frame> frames = Straight(terrain.t, 6.2f, 9.5f, 1000.0f / kTrnUpdateChunk, 0.0f, 24);
    frames[5].run = 0;
    frames[6].run = 0;
    const std::vector<Frame> hover = Straight(terrain.t, 6.2f + 24000.0f / kTrnUpdateChunk, 9.5f, 0.0f, 0.0f, 30);
    frames.insert(frames.end(), hover.begin(), hover.end());
    EXPECT_EQ(ModelVerdict(RunPath(terrain.t, frames, 1)), "ok");
}

TEST(TrnUpdate, JumpsCornersAndBudgetLevelsMatchTheModel) {
    TrnUpdateTerrain terrain(16);
    std::vector<Frame> frames;
    // The top-left corner, clipped at 0; a 2000-unit jump; back and forth
    // across a half-chunk line; the far corner, clipped at the chunk counts.
    for (uint32_t i = 0; i < 6; ++i)
        frames.push_back(Frame{At(terrain.t, 0.1f, 0.1f), 1, -1});
    frames.push_back(Frame{At(terrain.t, 0.1f + 2000.0f / kTrnUpdateChunk, 0.1f), 1, -1});
    for (uint32_t i = 0; i < 6; ++i)
        frames.push_back(Frame{At(terrain.t, i % 2 ? 1.45f : 1.55f, 0.8f), 1, i == 2 ? 0 : -1});
    for (uint32_t i = 0; i < 8; ++i)
        frames.push_back(Frame{At(terrain.t, 15.9f, 15.9f), 1, i == 0 ? 1 : -1});
    // Unlimited: the queue runs empty and the idle frames after it only let
    // the urgency decay.
    for (uint32_t i = 0; i < 6; ++i)
        frames.push_back(Frame{At(terrain.t, 15.9f, 15.9f), 1, i == 0 ? 2 : -1});
    EXPECT_EQ(ModelVerdict(RunPath(terrain.t, frames, 1)), "ok");
}

TEST(TrnUpdate, DoubledRadiusMatchesTheModel) {
    TrnUpdateTerrain terrain(30);
    const std::vector<Frame> frames = Straight(terrain.t, 15.5f, 15.5f, 0.4f, 0.3f, 8);
    EXPECT_EQ(ModelVerdict(RunPath(terrain.t, frames, 2)), "ok");
}

// ---------------------------------------------------------------------------
// The update's own cases.
// ---------------------------------------------------------------------------
TEST(TrnUpdate, WindowRadiusIsCappedAtTwelve) {
    const struct {
        uint32_t chunks, scale;
        float x, y;
        TrnChunkRect window;
    } cases[] = {
        {30, 2, 15.5f, 15.5f, {3, 3, 28, 28}},   // 8 x 2 capped at 12: 25 x 25
        {30, 1, 15.5f, 15.5f, {7, 7, 24, 24}},   // 17 x 17
        {30, 0, 0.5f, 29.5f, {0, 21, 9, 30}},    // scale 0 counts as 1; clipped
        {10, 2, 4.5f, 4.5f, {0, 0, 10, 10}},     // the whole terrain
    };
    for (const auto &c : cases) {
        TrnUpdateTerrain terrain(c.chunks);
        TrnSetRadiusScale(c.scale);
        TrnTerrainSetView(terrain.t, At(terrain.t, c.x, c.y), nullptr, 0);
        const TrnChunkRect &w = terrain.t->update.window;
        EXPECT_EQ((std::vector<uint32_t>{w.x0, w.y0, w.x1, w.y1}),
                  (std::vector<uint32_t>{c.window.x0, c.window.y0, c.window.x1, c.window.y1}))
            << c.chunks << " " << c.scale;
    }
}

TEST(TrnUpdate, AJumpGivesOneUnlimitedRunThenTheUrgencyFalls) {
    TrnUpdateTerrain terrain(12);
    CArray<TrnUpdateTraceEntry> trace;
    TrnUpdateTraceForTest(&trace);
    auto spent = [&] {
        int64_t sum = 0;
        for (uint32_t i = 0; i < trace.count; ++i)
            sum += trace[i].cost;
        ArrayTruncate(&trace, 0);
        return sum;
    };
    // From the start position far off: a jump, 5,000,000 units where the
    // level value gives 3000.
    TrnTerrainSetView(terrain.t, At(terrain.t, 6.5f, 6.5f), nullptr, 1);
    EXPECT_GT(spent(), 100000);
    EXPECT_EQ(terrain.t->update.urgency, 3u);
    // Standing still: 3000 units at most.
    TrnTerrainSetView(terrain.t, At(terrain.t, 6.5f, 6.5f), nullptr, 1);
    EXPECT_LE(spent(), 3000);
    TrnUpdateTraceForTest(nullptr);
    ArrayDestroy(&trace);
}

TEST(TrnUpdate, MovingInsideAHalfChunkCellChangesOnlyThePosition) {
    TrnUpdateTerrain terrain(8);
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.1f, 4.1f), nullptr, 1);
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.1f, 4.1f), nullptr, 1);
    const uint32_t generation = terrain.t->update.generation;
    const TrnChunkRect window = terrain.t->update.window;
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.1f + 1000.0f / kTrnUpdateChunk, 4.1f), nullptr, 0);
    EXPECT_EQ(terrain.t->update.generation, generation);
    EXPECT_EQ(terrain.t->update.window.x0, window.x0);
    EXPECT_EQ(terrain.t->update.viewer.x, At(terrain.t, 4.1f + 1000.0f / kTrnUpdateChunk, 4.1f).x);
    EXPECT_EQ(terrain.t->updateFlags & kTrnUpdateRerate, 0u);
    // Across the half-chunk line: a new generation and a rating refresh.
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.6f, 4.1f), nullptr, 0);
    EXPECT_EQ(terrain.t->update.generation, generation + 1);
    EXPECT_NE(terrain.t->updateFlags & kTrnUpdateRerate, 0u);
}

TEST(TrnUpdate, ReleasingAChunkAfterItsFirstBuildStepDropsItsBuildTask) {
    TrnUpdateTerrain terrain(20);
    CTerrain *t = terrain.t;
    TrnTerrainSetView(t, At(t, 5.5f, 5.5f), nullptr, 0);
    // 3000 units: two chunks built (120 + 970 each) and build step 0 of a
    // third, whose step 1 (970) is beyond the 700 left.
    t->update.urgency = 3;
    t->updateFlags &= ~kTrnUpdateAccumulate;
    CArray<TrnUpdateTraceEntry> trace;
    TrnUpdateTraceForTest(&trace);
    TrnTerrainSetView(t, At(t, 5.5f, 5.5f), nullptr, 1);
    TrnUpdateTraceForTest(nullptr);
    ASSERT_EQ(trace.count, 6u);
    EXPECT_EQ(trace[4].cost, 120);
    EXPECT_FALSE(trace[5].ok);
    const uint32_t cx = trace[4].cx, cy = trace[4].cy;
    ArrayDestroy(&trace);
    const TrnChunk *half = TrnChunkTableGet(&t->chunks, cx, cy);
    ASSERT_TRUE(half && (half->flags & kTrnChunkBuildHalf));
    // Far away: the whole window goes, the half-built chunk with it.
    TrnTerrainSetView(t, At(t, 18.5f, 18.5f), nullptr, 0);
    EXPECT_EQ(TrnChunkTableGet(&t->chunks, cx, cy), nullptr);
    const auto *head = static_cast<const ITerrain::BuildTask *>(TrnTaskQueueHead(&t->tasks, kTrnTaskBuild));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->step, 0u) << "the half-done task left with its chunk";
    EXPECT_GE(head->cx, 10u);
}

TEST(TrnUpdate, WaitingOnAChunkWithNothingQueuedEnds) {
    TrnUpdateTerrain terrain(8);
    LogCapture log;
    // No view yet: nothing is queued, and the chunk has no record.
    TrnTerrainWaitChunk(terrain.t, 2, 2, 3);
    EXPECT_NE(log.Take().find("waited on with no work queued"), std::string::npos);
    EXPECT_EQ(terrain.t->tasks.total, 0u);
}

TEST(TrnUpdate, BudgetLevelsAndSuspension) {
    TrnUpdateTerrain terrain(8);
    const struct {
        uint32_t level, value;
    } levels[] = {{0, 3000}, {1, 5000}, {2, 5000000}};
    for (const auto &l : levels) {
        TrnTerrainSetBudgetLevel(terrain.t, l.level);
        EXPECT_EQ(terrain.t->update.levelValue, l.value);
    }
    EXPECT_ASSERTS(TrnTerrainSetBudgetLevel(terrain.t, 3));
    TrnTerrainEnable(terrain.t, 0);
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.5f, 4.5f), nullptr, 1);
    const uint32_t queued = terrain.t->tasks.total;
    EXPECT_GT(queued, 0u);
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.5f, 4.5f), nullptr, 1);
    EXPECT_EQ(terrain.t->tasks.total, queued) << "suspended: nothing runs";
    TrnTerrainEnable(terrain.t, 1);
    TrnTerrainSetView(terrain.t, At(terrain.t, 4.5f, 4.5f), nullptr, 1);
    EXPECT_LT(terrain.t->tasks.total, queued);
}
