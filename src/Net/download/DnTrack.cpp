// Download progress: one smooth display value for a whole batch of
// downloads from the file cache client's counters.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Net/filecache/FcApi.h"

namespace {

constexpr uint32_t kHoldUntilQueued = 1;
constexpr uint32_t kExclusive = 2;
constexpr uint32_t kFull = 4096;
constexpr uint32_t kDefaultFileBytes = 15360;  // a finished file's assumed size before any has arrived
constexpr uint32_t kCommitMs = 5000;
constexpr uint32_t kSpeedSamples = 8;

// The counters the estimators read, one reading of the file cache client.
struct Counts {
    uint32_t current;    // bytes received of the file in transfer
    uint32_t size;       // size of that file
    uint32_t finished;   // entries received
    uint32_t skipped;    // entries counted as received without a transfer
    uint32_t done;       // entries released
    uint32_t requested;  // entries created
    uint32_t total;      // bytes received in all
    uint32_t waiting;    // a batch still expands, or no dependency id yet
};

// The file cache client counts entries received by transfer and in all; an
// entry is released once it is received, so done follows finished.
Counts FromStats(const FcStats &s) {
    Counts c;
    c.current = s.transferReceived;
    c.size = s.transferExpected;
    c.finished = s.entriesReceived;
    c.skipped = s.entriesReceived >= s.receivedTotal ? s.entriesReceived - s.receivedTotal : 0;
    c.done = s.entriesReceived;
    c.requested = s.entriesCreated;
    c.total = uint32_t(s.totalReceived);
    c.waiting = s.batchWaiting;
    return c;
}

struct Sample {
    uint32_t bytes;
    uint32_t time;
};

struct Tracking {
    uint32_t flags = 0;
    Counts base = {};
    uint32_t lastDone = 0;
    uint32_t lastTime = 0;
    uint32_t credit = 0;
    uint32_t consumed = 0;
    uint32_t fraction = 0;
    Sample ring[kSpeedSamples] = {};
    uint32_t newest = kSpeedSamples - 1;
    uint32_t next = 0;
    uint32_t lastCommit = 0;
};
Tracking g_t;

// All arithmetic of the estimator is unsigned 32-bit, wrapping as the
// counters do.
uint32_t Fraction(const Counts &p) {
    Tracking &t = g_t;
    if ((t.flags & kHoldUntilQueued) || p.waiting)
        return t.fraction;
    // Nothing asked for yet (the splash connecting) is no progress at all,
    // not a full bar.
    if (p.requested == 0)
        return t.fraction;
    if (p.done == p.requested)
        t.fraction = kFull;
    if (t.fraction == kFull)
        return kFull;
    const uint32_t received = p.total - t.base.total;
    const uint32_t files = (p.finished - p.skipped) - (t.base.finished - t.base.skipped);
    uint32_t average = kDefaultFileBytes;
    if (files) {
        average = (received - p.current) / files;
        // Few files say little: pull the average toward the default.
        if (files < 32)
            average = ((average - kDefaultFileBytes) * files + kDefaultFileBytes * 32) >> 5;
    }
    const uint32_t inTransfer = (p.finished != p.requested && p.size != 0) ? 1 : 0;
    ASSERTMSG(p.finished + inTransfer <= p.requested, "DnTrack: more files finished than requested");
    const uint32_t remaining = p.requested - p.finished - inTransfer;
    const uint32_t estimate = remaining * average + (remaining ? 0x20000u : 0u) + p.size - p.current;

    // Files completed faster than one per 10 ms came without transfer time:
    // they count as credit, so the cap below does not jump.
    const uint32_t now = DnSeam().now();
    const uint32_t steps10 = (now - t.lastTime) / 10;
    if (p.done - t.lastDone > steps10)
        t.credit += (p.done - t.lastDone) - steps10;
    t.lastTime = now;
    t.lastDone = p.done;

    const uint32_t doneAdj = p.done - t.credit - t.base.done;
    const uint32_t totalAdj = p.requested - t.credit - t.base.done;
    const uint32_t cap = totalAdj == 0 ? kFull : ((doneAdj + 1) * kFull + totalAdj / 2) / totalAdj;
    while (t.fraction != kFull - 1) {
        const uint32_t step = (received - t.consumed - t.fraction + estimate + 4094) / (kFull - 1 - t.fraction);
        if (received - t.consumed < step || t.fraction >= cap)
            break;
        ++t.fraction;
        t.consumed += step;
    }
    return t.fraction;
}

uint32_t Speed(const Counts &p) {
    Tracking &t = g_t;
    const uint32_t now = DnSeam().now();
    const uint32_t b = p.total - t.base.total;
    if (b > t.ring[t.newest].bytes) {
        t.newest = t.next;
        t.next = (t.next + 1) % kSpeedSamples;
        t.ring[t.newest] = {b, now};
    }
    if (t.next == t.newest)
        return 0;
    uint64_t db = 0, dt = 0;
    uint32_t n = 0;
    for (uint32_t i = t.next; i != t.newest; i = (i + 1) % kSpeedSamples) {
        if (!t.ring[i].bytes)
            continue;
        const Sample &following = t.ring[(i + 1) % kSpeedSamples];
        db += following.bytes - t.ring[i].bytes;
        dt += following.time - t.ring[i].time;
        ++n;
    }
    if (!n)
        return 0;
    // A stalled transfer slows the shown speed down.
    const uint64_t gap = now - t.ring[t.newest].time;
    const uint64_t usual = dt * 2 / n;
    if (gap > usual)
        dt += gap - usual;
    if (!dt)
        return 0;
    return uint32_t((db * 1000 + dt / 2) / dt);
}

}  // namespace

void DnTrackReset(uint32_t holdUntilQueued, uint32_t exclusive) {
    const DnSeams &seam = DnSeam();
    seam.archiveCommit(0);
    Tracking &t = g_t;
    t = Tracking{};
    t.flags = (holdUntilQueued ? kHoldUntilQueued : 0) | (exclusive ? kExclusive : 0);
    seam.fcFlush();
    FcStats stats = {};
    seam.fcGetStats(&stats);
    t.base = FromStats(stats);
    t.lastDone = t.base.done;
    t.lastTime = seam.now();
    t.lastCommit = t.lastTime;
}

void DnTrackStop() {
    DnSeam().archiveCommit(1);
    g_t.flags = 0;
}

void DnTrackRelease() {
    g_t.flags &= ~kHoldUntilQueued;
}

uint32_t DnIsExclusive() {
    return (g_t.flags & kExclusive) ? 1 : 0;
}

uint32_t DnTrackBytes(uint32_t status, const FcStats *progress) {
    ASSERT(progress);
    if (status != kFcStatusConnected && status != kFcStatusDone)
        return 0;
    return FromStats(*progress).total - g_t.base.total;
}

void DnTrackStatus(uint32_t status, const FcStats *progress, uint32_t *signature, uint32_t *percent,
                   uint32_t *fraction, uint32_t *phase, uint32_t *bytes, uint32_t *speed, int32_t *filesLeft) {
    ASSERT(progress && signature && phase && bytes && speed && filesLeft);
    Tracking &t = g_t;
    *bytes = 0;
    *filesLeft = -1;
    *speed = 0;
    if (DnIsDisabled()) {
        const bool hold = t.flags & kHoldUntilQueued;
        const uint32_t pc = hold ? 0 : 100;
        if (percent)
            *percent = pc;
        if (fraction)
            *fraction = hold ? 0 : kFull;
        *phase = 4;
        *signature = pc;
        return;
    }
    const DnSeams &seam = DnSeam();
    const uint32_t now = seam.now();
    if (now - t.lastCommit >= kCommitMs) {
        seam.archiveCommit(0);
        t.lastCommit = now;
    }
    const Counts p = FromStats(*progress);
    const uint32_t f = Fraction(p);
    if (fraction)
        *fraction = f;
    if (percent)
        *percent = f * 100 / kFull;
    const uint32_t speedValue = Speed(p);
    ASSERTMSG(status <= kFcStatusFailed, "DnTrack: unknown status");
    if (status <= kFcStatusKnown) {
        *phase = 0;
    } else if (status <= kFcStatusDone) {
        *bytes = p.total - t.base.total;
        *speed = speedValue;
        if (p.finished != p.requested)
            *phase = 2;
        else if (p.done != p.requested)
            *phase = 3;
        else
            *phase = f == kFull ? 4 : 0;
        if (!(t.flags & kHoldUntilQueued) && !p.waiting)
            *filesLeft = int32_t(p.requested - p.done);
    } else {
        *phase = 5;
    }
    *signature = ((f * 819200u) & 0xFE000000u) + *phase * 0x400000u + *bytes + *speed + uint32_t(*filesLeft);
}
