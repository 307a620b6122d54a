// Several threads waiting on one work item: waiters that time out leave the
// item's waiter list on their own, the others are all woken when it ends.
#include <atomic>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

struct GatedObject {
    ExeWorkObject base;
    OsCritSect lock;
    PlatEvent *gate;
};

void GatedDestroy(ExeWorkObject *, uint32_t) {}

void GatedExecute(ExeWorkObject *o, void *, OsCritSect *queueLock, uint32_t) {
    auto *g = reinterpret_cast<GatedObject *>(o);
    OsCritEnter(&g->lock);
    OsCritLeave(queueLock);
    PlatEventWait(g->gate, kPlatInfinite);
    OsCritLeave(&g->lock);
}

void GatedFreeRequest(ExeWorkObject *, void *) {}

const ExeWorkOps kGatedOps = {GatedDestroy, GatedExecute, GatedFreeRequest};

TEST(ExecutiveWorkWait, TimedOutWaitersLeaveAndTheRestAreWokenTogether) {
    GatedObject object;
    object.base.ops = &kGatedOps;
    object.base.refCount.store(1);
    OsCritInit(&object.lock);
    object.gate = PlatEventCreate(true, false);
    ExeIoStart();

    const uint32_t id = ExeWorkQueue(&object.base, nullptr);
    // Pending or running, the item is waited for by eight threads; the odd
    // ones give up after a short time, leaving the list in any order.
    std::atomic<int> finished{0}, timedOut{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i) {
        waiters.emplace_back([&, i] {
            const uint32_t wait = i % 2 ? 20u + 5u * i : kPlatInfinite;
            if (ExeWorkWait(&object.base, id, wait) == 1)
                finished.fetch_add(1);
            else
                timedOut.fetch_add(1);
        });
    }
    while (timedOut.load() < 4)
        PlatSleepMs(5);
    EXPECT_EQ(finished.load(), 0);
    PlatEventSet(object.gate);
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(ExeWorkWait(&object.base, id, 0), 1u);

    ExeIoStopWorkers(kPlatInfinite);
    PlatEventDestroy(object.gate);
    OsCritDestroy(&object.lock);
}

}  // namespace
