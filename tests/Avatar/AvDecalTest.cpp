// Decals through a recording overlay port: the fades of both kinds over
// their lifetimes, removal moving the last record into the gap (aged in the
// same pass), and the shutdown closing what is left.
#include <gtest/gtest.h>

#include <vector>

#include "Avatar/AvTrailInt.h"
#include "TestSupport/TestSupport.h"

namespace {

struct OverlayCall {
    char op;  // 's' show, 'h' hide, 'a' alpha, 'c' close, 'f' size fraction
    uintptr_t overlay;
    uint32_t alpha;  // the alpha, or the fraction in thousandths
};
std::vector<OverlayCall> g_calls;

HMapOverlay Fake(uintptr_t n) {
    return reinterpret_cast<HMapOverlay>(n);
}

class AvDecals : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        static const AvDecalOverlayPort port = {
            [](HMapOverlay o) { g_calls.push_back({'s', uintptr_t(o), 0}); },
            [](HMapOverlay o) { g_calls.push_back({'h', uintptr_t(o), 0}); },
            [](HMapOverlay o, uint8_t a) { g_calls.push_back({'a', uintptr_t(o), a}); },
            [](HMapOverlay o) { g_calls.push_back({'c', uintptr_t(o), 0}); },
            [](HMapOverlay o, float f) { g_calls.push_back({'f', uintptr_t(o), uint32_t(f * 1000.0f)}); },
        };
        AvDecalSetOverlayPort(&port);
        AvDecalInit();
    }
    void TearDown() override {
        AvDecalShutdown();
        AvDecalSetOverlayPort(nullptr);
    }
    // The last alpha set on the overlay, -1 when none.
    static int32_t LastAlpha(uintptr_t overlay) {
        for (auto it = g_calls.rbegin(); it != g_calls.rend(); ++it)
            if (it->op == 'a' && it->overlay == overlay)
                return int32_t(it->alpha);
        return -1;
    }
    static uint32_t Count(char op, uintptr_t overlay) {
        uint32_t n = 0;
        for (const OverlayCall &c : g_calls)
            n += c.op == op && c.overlay == overlay;
        return n;
    }
};

constexpr uint32_t kAllPhases = kAvDecalShow | kAvDecalFadeIn | kAvDecalFadeOut | kAvDecalGrow;

TEST_F(AvDecals, BothKindsFadeInHoldFadeOutAndGo) {
    AvDecalTick(0.5f);  // an empty list: nothing
    EXPECT_TRUE(g_calls.empty());
    AvDecalAppend(0, Fake(1), kAllPhases);
    AvDecalAppend(1, Fake(2), kAllPhases);
    const struct {
        float to;
        int32_t alpha0, alpha1;  // the last alpha set
        uint32_t count;          // decals left
    } rows[] = {
        {0.25f, 64, 128, 2},     // kind 0 fading in over a second; kind 1 at once
        {2.0f, 255, 128, 2},     // held
        {25.0f, 255, 64, 2},     // kind 1 half through its fade out: round(0.5 x 128)
        {31.0f, 255, 64, 1},     // kind 1 gone after 30 s
        {165.0f, 191, -1, 1},    // kind 0 a quarter out: round(0.75 x 255)
        {181.0f, 191, -1, 0},
    };
    float age = 0.0f;
    for (const auto &r : rows) {
        AvDecalTick(r.to - age);
        age = r.to;
        EXPECT_EQ(LastAlpha(1), r.alpha0) << r.to;
        if (r.alpha1 >= 0) {
            EXPECT_EQ(LastAlpha(2), r.alpha1) << r.to;
        }
        EXPECT_EQ(AvDecalListForTest()->count, r.count) << r.to;
    }
    for (uintptr_t o : {uintptr_t(1), uintptr_t(2)}) {
        EXPECT_EQ(Count('s', o), 1u) << "shown once";
        EXPECT_EQ(Count('h', o), 1u) << "hidden at the fade's end";
        EXPECT_EQ(Count('c', o), 1u) << "closed when removed";
        EXPECT_EQ(Count('f', o), 1u) << "grown to its full size at the first tick";
    }
    EXPECT_EQ(g_calls[0].op, 'f');
    EXPECT_EQ(g_calls[0].alpha, 1000u);
}

TEST_F(AvDecals, RemovalMovesTheLastRecordInAndAgesIt) {
    AvDecalAppend(1, Fake(1), kAllPhases);
    AvDecalTick(29.0f);
    AvDecalAppend(1, Fake(2), kAllPhases);
    AvDecalAppend(0, Fake(3), kAllPhases);
    AvDecalTick(2.0f);  // the first goes; the last takes its place and is aged once
    const CArray<AvDecal> *list = AvDecalListForTest();
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(uintptr_t(list->data[0].overlay), 3u);
    EXPECT_FLOAT_EQ(list->data[0].age, 2.0f);
    EXPECT_FLOAT_EQ(list->data[1].age, 2.0f);
    EXPECT_EQ(list->capacity, 2u) << "the storage shrinks to what is left";
    AvDecalAppend(1, Fake(4), kAllPhases);
    AvDecalTick(40.0f);  // the last record of the list goes: the pass ends
    ASSERT_EQ(list->count, 1u);
    EXPECT_EQ(uintptr_t(list->data[0].overlay), 3u);
    AvDecalShutdown();
    EXPECT_EQ(Count('c', 3), 1u) << "the shutdown closes what is left";
    EXPECT_EQ(list->count, 0u);
}

}  // namespace
