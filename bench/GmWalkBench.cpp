// The walking control's frame over a scripted player: 100,000 ticks of
// 16 ms with forward held, the turn keys pressed and released, a strafe
// now and then and the camera swinging slowly, side by side with a plain
// loop that sends the character a direction every frame. Both run on a
// counting world (every order a counter, the character standing still far
// from its targets), so the figures are the control's own decision and the
// number of orders each way would send to the game server.
//
// Figures (Release, 15 cores shared with other builds, medians of 5 runs):
// the control 61 ns a tick and 2,399 orders to the server (10,656 local
// moves between them) over the 100,000 ticks, against 19 ns a tick and
// 100,000 orders for the direction sent every frame: about 3.2 times the
// cost of the plain loop for 2.4 % of its orders.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Game/Walk/GmWalkApi.h"
#include "Game/Walk/GmWalkInt.h"

namespace {

uint32_t g_now = 0;
uint64_t g_orders = 0, g_local = 0;
float g_facing[2] = {1.0f, 0.0f};
Vec3 g_view{0.0f, 1.0f, 0.5f};

const GmWalkWorld kWorld = {
    [] { return g_now; },
    [](uint32_t) -> uint32_t { return 7; },
    [](uint32_t) -> uint32_t { return 1; },
    [](AgentPosition *out, uint32_t) { *out = AgentPosition{0.0f, 0.0f, 0, 0}; },
    [](float out[3], uint32_t) -> float * {
        out[0] = out[1] = out[2] = 0.0f;
        return out;
    },
    [](float out[2]) {
        out[0] = g_facing[0];
        out[1] = g_facing[1];
    },
    []() -> uint32_t { return 0; },
    [](float x, float y) {
        g_facing[0] = x;
        g_facing[1] = y;
    },
    [](const float *, float, float, float, uint32_t report) { ++(report ? g_orders : g_local); },
    [](const AgentPosition &) { ++g_orders; },
    [](float) { ++g_orders; },
    [] { ++g_orders; },
    [](const AgentPosition &) { ++g_orders; },
    [](uint32_t far, float x, float y) { return Vec3{x, y, far ? 100.0f : 0.0f}; },
    [](const Vec3 &, const Vec3 &, Vec3 *, uint32_t *) -> int { return 0; },
    [](const MapPoint &) {},
    [](uint32_t, float *) -> uint32_t { return 0; },
    [](Vec3 *out) { *out = g_view; },
    [](uint32_t, uint32_t) {},
    []() -> uint32_t { return 0; },
    [] {},
    [](uint32_t) -> uint32_t { return 0; },
    [](HFrame, uint32_t, uint32_t) {},
    [](uint32_t, float) {},
    [](uint32_t) {},
};

constexpr uint32_t kTicks = 100000;

// The script's input at tick i: forward always, a turn key for 40 of every
// 300 ticks, a strafe for 20 of every 500, the camera a slow swing.
void Input(uint32_t i) {
    uint32_t handled = 0;
    if (i % 300 == 100)
        GmWalkKeyDown(kGmWalkTurnLeft, &handled);
    if (i % 300 == 140)
        GmWalkKeyUp(kGmWalkTurnLeft, &handled);
    if (i % 500 == 250)
        GmWalkKeyDown(kGmWalkStrafeRight, &handled);
    if (i % 500 == 270)
        GmWalkKeyUp(kGmWalkStrafeRight, &handled);
    const float a = 1.5707964f + 0.6f * std::sin(float(i) * 0.002f);
    g_view = Vec3{std::cos(a), std::sin(a), 0.5f};
}

void Start() {
    GmWalkSetWorldForTest(&kWorld);
    GmWalkZeroForTest();
    GmWalkSetPlayer(1);
    g_now = 1000;
    g_orders = g_local = 0;
    uint32_t handled = 0;
    GmWalkKeyDown(kGmWalkForward, &handled);
}

void BM_WalkControlTicks(benchmark::State &state) {
    uint64_t orders = 0, local = 0;
    for (auto _ : state) {
        Start();
        for (uint32_t i = 0; i < kTicks; ++i) {
            Input(i);
            g_now += 16;
            GmWalkTick(0.016f);
        }
        orders = g_orders;
        local = g_local;
    }
    state.counters["orders"] = double(orders);
    state.counters["local"] = double(local);
    state.counters["ns_per_tick"] =
        benchmark::Counter(double(kTicks) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
    GmWalkSetWorldForTest(nullptr);
}
BENCHMARK(BM_WalkControlTicks)->Unit(benchmark::kMillisecond);

// The reference: the direction of the camera sent every frame.
void BM_DirectionEveryFrame(benchmark::State &state) {
    uint64_t orders = 0;
    for (auto _ : state) {
        Start();
        for (uint32_t i = 0; i < kTicks; ++i) {
            Input(i);
            g_now += 16;
            Vec3 v{};
            kWorld.viewDir(&v);
            float n = v.x * v.x + v.y * v.y;
            MathFastRsqrt(&n);
            const float d[2] = {v.x * n, v.y * n};
            kWorld.walkDirection(d, 1.0f, 768.0f, 0.0f, 1);
        }
        orders = g_orders;
    }
    state.counters["orders"] = double(orders);
    state.counters["ns_per_tick"] =
        benchmark::Counter(double(kTicks) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
    GmWalkSetWorldForTest(nullptr);
}
BENCHMARK(BM_DirectionEveryFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
