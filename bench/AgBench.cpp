// 10,000 agents moving for 60 s of clock in 16 ms frames: the agent clock,
// which wakes an agent only at its predicted moments (move end, next map
// cell), beside a plain loop that extrapolates every agent every frame.
// Then the agent map's rectangle query over a busy grid beside a scan of
// every agent's position.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgInt.h"

namespace {

// Two benchmark pairs share one seeded population, so both sides of a comparison work on the same
// agents. Movers makes the start points and goals; AgBenchContext turns them into agents in a
// property context of its own, while the plain loops read the array directly. The engine side
// works on the display set: its clock in the first pair, its map in the second. Setup stays
// outside the timed part throughout.
constexpr uint32_t kAgents = 10000;
constexpr int32_t kFrameMs = 16;
// 60000 / 16 is exactly 3750, so the last frame ends on 60 s with no remainder.
constexpr int32_t kFrames = 60000 / kFrameMs;
constexpr float kWorld = 200000.0f;

// Position in world units, velocity in units per second, start and end in milliseconds, then the
// goal. Velocity and end stay zero until the plain loop's setup fills them; the engine takes only
// the position and goal.
struct Mover {
    float x, y, vx, vy;
    uint32_t start, end;
    float gx, gy;
};

std::vector<Mover> Movers() {
    std::mt19937 random(86);
    // Starts keep 10000 from the edges and steps reach at most 9000 per axis, so every goal lies
    // within 1000 to 199000, inside the world.
    std::uniform_real_distribution<float> coord(10000.0f, kWorld - 10000.0f), step(-9000.0f, 9000.0f);
    std::vector<Mover> movers;
    for (uint32_t i = 0; i < kAgents; ++i) {
        const float x = coord(random), y = coord(random);
        movers.push_back({x, y, 0.0f, 0.0f, 0, 0, x + step(random), y + step(random)});
    }
    return movers;
}

void AgNoEvents(const AgEventFields *) {}
AgEventHandler AgBenchCreate(uint32_t, uint32_t, uint32_t *data) {
    *data = 0;
    return AgNoEvents;
}

// A fresh agent context with the movers spawned into the display set (their
// server copies stand still).
class AgBenchContext {
public:
    AgBenchContext() {
        AgModuleRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        AgRegisterType(1, AgBenchCreate);
        const float rect[4] = {0.0f, 0.0f, kWorld, kWorld};
        AgSetWorldRect(rect);
    }
    // The agents are removed while their context is still current, and the previous one is put
    // back before this one is destroyed, so the current context is not left dangling.
    ~AgBenchContext() {
        AgRemoveAll(1);
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    void Spawn(const std::vector<Mover> &movers, bool moving) {
        for (uint32_t i = 0; i < movers.size(); ++i) {
            AgSpawn s{};
            // Ids start at 1, so index 0 becomes agent 1.
            s.agentId = i + 1;
            s.type = 1;
            s.flags = kAgFlagSolid;
            s.collisionRadius = 20.0f;
            s.position = {movers[i].x, movers[i].y, 0, 0};
            s.facing = {1.0f, 0.0f};
            s.baseSpeed = 150.0f;
            s.speedModifier = 1.0f;
            s.goal = s.destination = kAgNoPosition;
            CAgentInit(kAgSetServer, s);
            CAgent *a = CAgentInit(kAgSetDisplay, s);
            if (moving)
                CAgentMoveTo(a, {movers[i].gx, movers[i].gy, 0, 0}, 0, kAgKeepPlane);
        }
        AgNotifyDispatch();
    }

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

void BM_AgClockAdvanceTenThousandMovers(benchmark::State &state) {
    const std::vector<Mover> movers = Movers();
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Advancing uses up the moves, so each iteration needs a fresh context. The inner
            // scope makes its destructor run while timing is paused.
            AgBenchContext context;
            context.Spawn(movers, true);
            AgClock *clock = &AgGetContext()->sets[kAgSetDisplay].clock;
            state.ResumeTiming();
            for (int32_t frame = 0; frame < kFrames; ++frame)
                benchmark::DoNotOptimize(AgClockAdvance(clock, kFrameMs));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_PlainExtrapolateEveryAgentEveryFrame(benchmark::State &state) {
    std::vector<Mover> movers = Movers();
    for (Mover &m : movers) {
        const float dx = m.gx - m.x, dy = m.gy - m.y, d = std::sqrt(dx * dx + dy * dy);
        m.vx = dx / d * 150.0f;
        m.vy = dy / d * 150.0f;
        // Milliseconds to the goal at 150 units a second: a distance of 3000 gives 20000.
        m.end = uint32_t(d * 1000.0f / 150.0f);
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t frame = 1; frame <= kFrames; ++frame) {
            const uint32_t t = uint32_t(frame * kFrameMs);
            for (const Mover &m : movers) {
                // Time is capped at the arrival, so a mover stops at its goal. With end 20000,
                // frame 1250 and every later one give dt = 20 s, which is 3000 units.
                const float dt = float((t < m.end ? t : m.end) - m.start) * 0.001f;
                const float x = std::min(std::max(m.x + m.vx * dt, -1024.0f), kWorld + 1024.0f);
                const float y = std::min(std::max(m.y + m.vy * dt, -1024.0f), kWorld + 1024.0f);
                sum += x + y;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Three by three cells around random points of a map with 10,000 agents.
std::vector<AgCellRect> QueryRects() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(1, int(kWorld / kAgCellSize) - 3);
    std::vector<AgCellRect> rects;
    for (int i = 0; i < 256; ++i) {
        const int8_t x = int8_t(cell(random)), y = int8_t(cell(random));
        // The upper bounds are exclusive: x = 5 gives 5 to 8, covering cells 5, 6 and 7. The
        // largest start still leaves room for three cells inside the world.
        rects.push_back({x, y, int8_t(x + 3), int8_t(y + 3)});
    }
    return rects;
}

void BM_AgMapQueryRectBusyGrid(benchmark::State &state) {
    const std::vector<Mover> movers = Movers();
    AgBenchContext context;
    // Nobody moves, so the map stays the same across iterations and one context serves them all.
    context.Spawn(movers, false);
    const AgMap *map = &AgGetContext()->sets[kAgSetDisplay].map;
    const std::vector<AgCellRect> rects = QueryRects();
    CBitArray near;
    uint64_t found = 0;
    for (auto _ : state) {
        for (const AgCellRect &r : rects) {
            AgMapQueryRect(map, &near, 1, r);
            // The result is a bit set; counting its bits word by word reads the whole answer, as a
            // caller would.
            for (uint32_t w = 0; w < near.count; ++w)
                found += uint32_t(__builtin_popcount(near[w]));
        }
    }
    benchmark::DoNotOptimize(found);
}

void BM_BruteForceScanOfAllAgents(benchmark::State &state) {
    const std::vector<Mover> movers = Movers();
    const std::vector<AgCellRect> rects = QueryRects();
    uint64_t found = 0;
    for (auto _ : state) {
        for (const AgCellRect &r : rects) {
            // The same reach as the map: a circle of 48 units (radius 20
            // and half the contact gap) touching the rectangle's cells.
            const float x0 = r.minX * kAgCellSize - 48.0f, x1 = r.maxX * kAgCellSize + 48.0f;
            // maxY is exclusive, so multiplying it by the cell size gives the far edge of the last
            // cell.
            const float y0 = r.minY * kAgCellSize - 48.0f, y1 = r.maxY * kAgCellSize + 48.0f;
            for (const Mover &m : movers)
                found += m.x >= x0 && m.x <= x1 && m.y >= y0 && m.y <= y1;
        }
    }
    benchmark::DoNotOptimize(found);
}

}  // namespace

BENCHMARK(BM_AgClockAdvanceTenThousandMovers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainExtrapolateEveryAgentEveryFrame)->Unit(benchmark::kMillisecond);
// One iteration here is all 256 rectangles, not a single query; in the pair above it is the full
// 60 s of frames.
BENCHMARK(BM_AgMapQueryRectBusyGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceScanOfAllAgents)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
