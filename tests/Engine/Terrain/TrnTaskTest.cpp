/*
 * Tests the terrain task queue: one FIFO list per kind of task, and a current kind whose head is
 * due next. The fixture gives each test an initialised queue; Add fills it, and Drain empties it
 * while recording what ran. Small tests fix the rules for order, cancelling, running dry and
 * rejected kinds. The last test replays operations from a python model and compares the queue's
 * visible state after each one.
 */
#include <string>
#include <vector>

#include "Engine/Terrain/TrnTask.h"
#include "TrnTestSupport.h"

namespace {

// What a test adds and what Drain reports, in one shape so that the two can be compared. Add
// passes 0 for cy, so cx alone tells tasks of equal kind and stamp apart.
struct Queued {
    uint32_t kind, priority, cx;
};

struct TrnTasks : testing::Test {
    TrnTaskQueue queue;
    void SetUp() override { TrnTaskQueueInit(&queue); }
    void TearDown() override { TrnTaskQueueDestroy(&queue); }

    // A decimate task carries no chunk: its cx is dropped here and Drain reports 0, so expected
    // decimate entries must have cx 0.
    void Add(const Queued &t) {
        if (t.kind == kTrnTaskDecimate)
            TrnTaskQueueAddDecimate(&queue, t.kind, t.priority);
        else
            TrnTaskQueueAdd(&queue, t.kind, t.priority, t.cx, 0);
    }
    // Runs the tasks as the scheduler does (the current kind's head, then
    // pop) and returns them in run order.
    std::vector<Queued> Drain() {
        std::vector<Queued> order;
        // The guard ends the loop if popping ever failed to lower queue.total.
        for (int guard = 0; guard < 100 && queue.total; ++guard) {
            const uint32_t lowest = TrnTaskQueueLowest(&queue);
            const uint32_t kind = queue.current;
            const TrnTaskHead *head = TrnTaskQueueHead(&queue, kind);
            if (!head) {
                // ADD_FAILURE and a break instead of an ASSERT, because gtest's fatal macros only
                // compile in functions that return void.
                ADD_FAILURE() << "current kind " << kind << " has no task";
                break;
            }
            EXPECT_EQ(head->priority, lowest);
            // Decimate records have no cx, so only the other kinds are cast to TrnChunkTask. The
            // fields are copied before the pop takes the record off the queue.
            const uint32_t cx = kind == kTrnTaskDecimate ? 0 : static_cast<const TrnChunkTask *>(head)->cx;
            order.push_back({kind, head->priority, cx});
            TrnTaskQueuePop(&queue, kind);
        }
        return order;
    }
};

// Both operators sit in Queued's namespace so that argument-dependent lookup finds them from
// std::vector and gtest; EXPECT_EQ can then compare whole run orders and print them.
bool operator==(const Queued &a, const Queued &b) {
    return a.kind == b.kind && a.priority == b.priority && a.cx == b.cx;
}

std::ostream &operator<<(std::ostream &os, const Queued &t) {
    return os << "{kind " << t.kind << ", stamp " << t.priority << ", cx " << t.cx << "}";
}

}  // namespace

// Only heads compete: the lowest head stamp wins, and a tie goes by kind in the order build,
// predecimate, decimate, light, texture. In the last case stamp 0 runs first, then P before L at
// stamp 1, then B before L at stamp 2.
TEST_F(TrnTasks, RunOrderIsOldestStampThenKindThenQueueOrder) {
    const uint32_t B = kTrnTaskBuild, P = kTrnTaskPredecimate, D = kTrnTaskDecimate, L = kTrnTaskLight,
                   T = kTrnTaskTexture;
    const struct {
        const char *name;
        std::vector<Queued> added, run;
    } cases[] = {
        {"equal stamps run kind by kind", {{B, 5, 0}, {T, 5, 0}, {B, 6, 0}}, {{B, 5, 0}, {T, 5, 0}, {B, 6, 0}}},
        {"a lower stamp beats a lower kind", {{T, 3, 0}, {B, 4, 0}}, {{T, 3, 0}, {B, 4, 0}}},
        {"all kinds of one stamp in kind order",
         {{T, 2, 1}, {L, 2, 1}, {D, 2, 0}, {P, 2, 1}, {B, 2, 1}, {B, 2, 2}},
         {{B, 2, 1}, {B, 2, 2}, {P, 2, 1}, {D, 2, 0}, {L, 2, 1}, {T, 2, 1}}},
        // Queues are FIFO, not sorted: the head's stamp decides for the
        // whole queue.
        {"a queue keeps its order behind a newer head",
         {{B, 7, 1}, {B, 2, 2}, {L, 3, 0}},
         {{L, 3, 0}, {B, 7, 1}, {B, 2, 2}}},
        {"stamps interleave across kinds",
         {{L, 1, 0}, {B, 2, 0}, {L, 2, 1}, {P, 1, 0}, {T, 0, 0}},
         {{T, 0, 0}, {P, 1, 0}, {L, 1, 0}, {B, 2, 0}, {L, 2, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Queued &t : c.added)
            Add(t);
        EXPECT_EQ(Drain(), c.run);
        EXPECT_EQ(queue.total, 0u);
        // A drained queue reports a lowest stamp of 0, which is also a valid stamp; current being
        // kTrnTaskNone is what tells the two apart.
        EXPECT_EQ(TrnTaskQueueLowest(&queue), 0u);
        EXPECT_EQ(queue.current, kTrnTaskNone);
    }
}

TEST_F(TrnTasks, NewRecordsStartAtStepZeroWithTheirCoordinates) {
    TrnTaskQueueAdd(&queue, kTrnTaskBuild, 4, 7, 9);
    TrnTaskQueueAdd(&queue, kTrnTaskTexture, 4, 2, 3);
    // The result, 3, equals the number of tasks now queued over all kinds.
    EXPECT_EQ(TrnTaskQueueAddDecimate(&queue, kTrnTaskDecimate, 4), 3u);
    const auto *build = static_cast<const ITerrain::BuildTask *>(TrnTaskQueueHead(&queue, kTrnTaskBuild));
    const auto *texture = static_cast<const ITerrain::TextureTask *>(TrnTaskQueueHead(&queue, kTrnTaskTexture));
    const auto *decimate = static_cast<const ITerrain::DecimateTask *>(TrnTaskQueueHead(&queue, kTrnTaskDecimate));
    ASSERT_TRUE(build && texture && decimate);
    EXPECT_EQ(build->cx, 7u);
    EXPECT_EQ(build->cy, 9u);
    EXPECT_EQ(build->step, 0u);
    EXPECT_EQ(texture->cx, 2u);
    EXPECT_EQ(texture->cy, 3u);
    EXPECT_EQ(texture->step, 0u);
    EXPECT_EQ(texture->progress, 0u);
    EXPECT_EQ(decimate->state, 0u);
    EXPECT_EQ(TrnTaskQueueHead(&queue, kTrnTaskLight), nullptr);
    // Popping an empty queue changes nothing.
    TrnTaskQueuePop(&queue, kTrnTaskLight);
    EXPECT_EQ(queue.total, 3u);
}

TEST_F(TrnTasks, CancelDropsEveryTaskOfTheChunkAndMovesTheCurrentKindOn) {
    TrnTaskQueueAdd(&queue, kTrnTaskBuild, 1, 0, 0);
    TrnTaskQueueAdd(&queue, kTrnTaskBuild, 2, 1, 0);
    TrnTaskQueueAdd(&queue, kTrnTaskBuild, 2, 0, 0);
    // Same chunk as the cancelled build tasks but another kind, so it must survive.
    TrnTaskQueueAdd(&queue, kTrnTaskLight, 1, 0, 0);
    TrnTaskQueueAdd(&queue, kTrnTaskLight, 1, 5, 5);
    EXPECT_EQ(TrnTaskQueueLowest(&queue), 1u);
    EXPECT_EQ(queue.current, kTrnTaskBuild);
    // The build head for (0, 0) goes; the next build task has stamp 2, so
    // the light tasks of stamp 1 come next.
    TrnTaskQueueCancel(&queue, kTrnTaskBuild, 0, 0);
    EXPECT_EQ(queue.queues[kTrnTaskBuild].count, 1u);
    EXPECT_EQ(queue.queues[kTrnTaskBuild].headPriority, 2u);
    EXPECT_EQ(queue.current, kTrnTaskLight);
    EXPECT_EQ(TrnTaskQueueLowest(&queue), 1u);
    // Cancelling a kind that is not current leaves the choice alone.
    TrnTaskQueueCancel(&queue, kTrnTaskBuild, 1, 0);
    EXPECT_EQ(queue.current, kTrnTaskLight);
    // With no task left, the list's head stamp falls back to 0.
    EXPECT_EQ(queue.queues[kTrnTaskBuild].headPriority, 0u);
    EXPECT_EQ(queue.total, 2u);
    const std::vector<Queued> rest = {{kTrnTaskLight, 1, 0}, {kTrnTaskLight, 1, 5}};
    EXPECT_EQ(Drain(), rest);
}

TEST_F(TrnTasks, TasksQueuedAfterTheQueueRanDryAreChosenAfresh) {
    TrnTaskQueueAdd(&queue, kTrnTaskTexture, 3, 0, 0);
    EXPECT_EQ(TrnTaskQueueLowest(&queue), 3u);
    TrnTaskQueuePop(&queue, kTrnTaskTexture);
    EXPECT_EQ(queue.current, kTrnTaskNone);
    TrnTaskQueueAdd(&queue, kTrnTaskBuild, 0, 1, 1);
    EXPECT_EQ(TrnTaskQueueLowest(&queue), 0u);
    EXPECT_EQ(queue.current, kTrnTaskBuild);
}

TEST_F(TrnTasks, DestroyFreesQueuedTasksAndLeavesAnEmptyQueue) {
    for (uint32_t i = 0; i < 300; ++i)
        TrnTaskQueueAdd(&queue, i % 2 ? kTrnTaskLight : kTrnTaskTexture, i, i, i);
    TrnTaskQueueDestroy(&queue);
    EXPECT_EQ(queue.total, 0u);
    // TearDown destroys the queue once more, so it is initialised again here. The stamp 8 below
    // then has to come out as the lowest, with nothing left over from the old tasks.
    TrnTaskQueueInit(&queue);
    EXPECT_EQ(TrnTaskQueueLowest(&queue), 0u);
    TrnTaskQueueAdd(&queue, kTrnTaskLight, 8, 0, 0);
    EXPECT_EQ(TrnTaskQueueLowest(&queue), 8u);
}

TEST_F(TrnTasks, KindsOutsideTheirEntryPointFailAndQueueNothing) {
    EXPECT_ASSERTS(TrnTaskQueueAdd(&queue, kTrnTaskDecimate, 0, 0, 0));
    // queue.queues holds five lists, so kind 7 lies outside them.
    EXPECT_ASSERTS(TrnTaskQueueAdd(&queue, 7, 0, 0, 0));
    EXPECT_ASSERTS(TrnTaskQueueAddDecimate(&queue, kTrnTaskBuild, 0));
    EXPECT_EQ(queue.total, 0u);
}

TEST_F(TrnTasks, RandomOperationsMatchTheModel) {
    for (const int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        const TrnRecords records = RunTerrainModel("terrain_tasks_model.py", std::to_string(seed) + " 3000");
        const std::vector<uint32_t> ops = RecordAs<uint32_t>(records, "ops");
        const std::vector<uint32_t> expected = RecordAs<uint32_t>(records, "expected");
        // Each operation is five words (code, kind, stamp, cx, cy) and each expected state
        // fourteen: current, lowest, total, five counts, five head stamps and the result.
        ASSERT_EQ(ops.size() / 5 * 14, expected.size());
        ASSERT_FALSE(ops.empty());
        for (size_t i = 0; i * 5 < ops.size(); ++i) {
            const uint32_t *op = &ops[5 * i];
            uint32_t result = 0;
            switch (op[0]) {
            case 0:
                TrnTaskQueueAdd(&queue, op[1], op[2], op[3], op[4]);
                break;
            case 1:
                result = TrnTaskQueueAddDecimate(&queue, op[1], op[2]);
                break;
            case 2:
                TrnTaskQueuePop(&queue, op[1]);
                break;
            case 3:
                TrnTaskQueueCancel(&queue, op[1], op[3], op[4]);
                break;
            default:
                // Codes other than 0 to 3 ask for the lowest stamp. Code 5 then also pops the
                // current kind, with result keeping the stamp from before the pop.
                result = TrnTaskQueueLowest(&queue);
                if (op[0] == 5 && queue.current != kTrnTaskNone)
                    TrnTaskQueuePop(&queue, queue.current);
                break;
            }
            std::vector<uint32_t> got = {queue.current, queue.lowest, queue.total};
            for (const TrnTaskList &list : queue.queues)
                got.push_back(list.count);
            for (const TrnTaskList &list : queue.queues)
                got.push_back(list.headPriority);
            got.push_back(result);
            const std::vector<uint32_t> want(expected.begin() + 14 * i, expected.begin() + 14 * (i + 1));
            // Fatal, because after one difference the queue and the model hold different tasks and
            // later mismatches would mean nothing.
            ASSERT_EQ(got, want) << "operation " << i << " (" << op[0] << ", kind " << op[1] << ")";
        }
        // Tasks may be left over, and the next seed's operations have to start from an empty
        // queue.
        TrnTaskQueueDestroy(&queue);
        TrnTaskQueueInit(&queue);
    }
}
