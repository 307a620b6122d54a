// Lights and light zones: colours, filing in zones and grids, reach, the 32
// shared slots in least-recently-used order, sends per scene, and the
// frame's light count.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransTestDevice.h"
#include "TestSupport/TestSupport.h"

namespace {

// A point light has this range until GrLightSetRange gives it a finite one, and the record of a
// directional light carries it as its range start.
constexpr float kInf = std::numeric_limits<float>::infinity();
const uint8_t kWhite[3] = {255, 255, 255};

// Lights and zones made through the helpers are recorded here and closed in TearDown. A test that
// calls GrLightCreate itself has to add the handle to lights.
class GrLightTest : public ::testing::Test {
protected:
    // The device must be in use before its id can be asked for. The light state is reset here and
    // again in TearDown, so slots and their order do not carry over between tests.
    void SetUp() override {
        GrTestUseDevice(640, 480);
        GrLightResetForTest();
        device = GrDeviceGetCurrentId();
    }
    void TearDown() override {
        // Lights are closed before the zones that hold them, and both while the device still
        // exists.
        for (HGrLight l : lights)
            HandleClose(HandleOf(l));
        for (HGrLightZone z : zones)
            HandleClose(HandleOf(z));
        GrLightResetForTest();
        GrTestEndDevice();
    }
    // Without a zone the light goes into the default zone.
    HGrLight Light(uint32_t type, HGrLightZone zone = nullptr) {
        HGrLight l = zone ? GrLightCreateInZone(zone, type, kWhite, 1.0f) : GrLightCreate(type, kWhite, 1.0f);
        lights.push_back(l);
        return l;
    }
    // The range begins at half its end, so a range of 50 runs from 25 to 50. The light already has
    // a place in its zone when position and range are set, so both calls may file it anew.
    HGrLight PointAt(float x, float y, float range, HGrLightZone zone) {
        HGrLight l = Light(GR_LIGHT_POINT, zone);
        const Vec3 p{x, y, 0};
        GrLightSetPosition(l, &p, 0);
        GrLightSetRange(l, range * 0.5f, range);
        return l;
    }
    HGrLightZone Zone(uint32_t flags) {
        zones.push_back(GrLightZoneCreate(flags));
        return zones.back();
    }
    // The slots of the SET_LIGHT records sent since the last call.
    std::vector<uint32_t> Sent() {
        // Flushes what is queued, picks out the light records and then clears everything the back
        // end has seen. Calling it just to drop the result is how tests keep one case's records
        // out of the next.
        CGrDevice *d = GrDeviceResolve(nullptr);
        GrDeviceBegin(d);
        GrDeviceSendBuffers(d);
        std::vector<uint32_t> slots;
        for (const GrSeen &s : GrTestBackEnd().seen)
            if (s.code == DDI_CMD_SET_LIGHT)
                slots.push_back(s.As<DdiCmdSetLight>().slot);
        GrTestBackEnd().Clear();
        return slots;
    }
    // Passes a single bound and allows point lights. The result is 1 when every light found a slot
    // and 0 when the batch overflowed; part receives the slots of this call, while batch gathers
    // them over calls until the test sets it to 0.
    uint32_t Bind(CGrLightZone *zone, const GrBound &b, uint32_t *part, uint32_t *batch) {
        return GrLightBindPart(device, zone, &b, 1, part, batch);
    }
    // A box around (x, y, 0) reaching r to each side: At(110, 110, 5) covers 105 to 115 in x and
    // y.
    static GrBound At(float x, float y, float r) {
        GrBound b;
        GrBoundFromBox(&b, {x - r, y - r, -r}, {x + r, y + r, r});
        return b;
    }

    uint32_t device = 0;
    std::vector<HGrLight> lights;
    std::vector<HGrLightZone> zones;
};

}  // namespace

TEST_F(GrLightTest, SendsColoursAsScaledBytesOncePerScene) {
    const uint8_t color[3] = {10, 128, 255};
    HGrLight l = GrLightCreate(GR_LIGHT_DIRECTIONAL, color, 2.0f);
    lights.push_back(l);
    // Length 5, so the record should hold the unit vector (0, 0.6, 0.8).
    const Vec3 dir{0, 3, 4};
    GrLightSetDirection(l, &dir, 0);
    uint32_t part = 0, batch = 0;
    const GrBound b = At(0, 0, 1);
    ASSERT_EQ(Bind(nullptr, b, &part, &batch), 1u);
    ASSERT_EQ(Bind(nullptr, b, &part, &batch), 1u);
    // Sent() would return only slot numbers; this test needs the whole records.
    GrDeviceSendBuffers(GrDeviceResolve(nullptr));
    std::vector<DdiCmdSetLight> records;
    for (const GrSeen &s : GrTestBackEnd().seen)
        if (s.code == DDI_CMD_SET_LIGHT)
            records.push_back(s.As<DdiCmdSetLight>());
    ASSERT_EQ(records.size(), 1u) << "bound twice, sent once";
    const DdiCmdSetLight r = records[0];
    EXPECT_EQ(r.header.size, 60u + 4u);
    EXPECT_EQ(r.type, 0u);
    for (uint32_t i = 0; i < 3; ++i) {
        // The comparison is exact, so the constant and the order of the multiplications must match
        // the library's. With an intensity of 2 the last channel comes to about 2, which shows
        // that nothing is clamped to 1.
        EXPECT_EQ(r.diffuse[i], float(color[i]) * 0.003921569f * 2.0f);
        EXPECT_EQ(r.ambient[i], 0.0f);
    }
    EXPECT_FLOAT_EQ(r.vector[1], 0.6f);
    EXPECT_FLOAT_EQ(r.vector[2], 0.8f);
    EXPECT_EQ(r.rangeStart, kInf);
    EXPECT_EQ(part, 1u << r.slot);
    GrTestBackEnd().Clear();
    GrLightEndScene(device);
    part = batch = 0;
    Bind(nullptr, b, &part, &batch);
    EXPECT_EQ(Sent().size(), 1u) << "the next scene sends it again";
}

TEST_F(GrLightTest, AChangeFreesTheSlotAndTheLightIsSentAgain) {
    HGrLight a = Light(GR_LIGHT_DIRECTIONAL);
    uint32_t part = 0, batch = 0;
    const GrBound b = At(0, 0, 1);
    Bind(nullptr, b, &part, &batch);
    const std::vector<uint32_t> first = Sent();
    ASSERT_EQ(first.size(), 1u);
    GrLightSetColor(a, kWhite, 0.5f);
    batch = 0;
    Bind(nullptr, b, &part, &batch);
    EXPECT_EQ(Sent(), first) << "the freed slot is taken again";

    // Another light takes the freed slot in between: the changed one moves.
    HGrLight other = Light(GR_LIGHT_DIRECTIONAL, Zone(GR_LIGHT_ZONE_EXCLUSIVE));
    // The change puts the slot of a back at the front of the order. The exclusive zone keeps a out
    // of the next bind, so only the other light can take that slot.
    GrLightSetSecondaryColor(a, kWhite, 1.0f);
    CGrLightZone *otherZone = GrLightFromHandle(other)->zone;
    batch = 0;
    Bind(otherZone, b, &part, &batch);
    EXPECT_EQ(Sent(), first);
    batch = 0;
    Bind(nullptr, b, &part, &batch);
    const std::vector<uint32_t> again = Sent();
    ASSERT_EQ(again.size(), 1u);
    // The light finds its last slot held by another, so it takes the least recently used one
    // instead.
    EXPECT_NE(again[0], first[0]);
}

TEST_F(GrLightTest, ThirtyThreeLightsOverflowABatch) {
    for (uint32_t i = 0; i < 33; ++i)
        Light(GR_LIGHT_POINT);
    uint32_t part = 0, batch = 0;
    // All 33 lights have infinite range and reach the part, but there are only 32 slots. The bind
    // reports 0 after filling the batch mask.
    EXPECT_EQ(Bind(nullptr, At(0, 0, 1), &part, &batch), 0u);
    EXPECT_EQ(batch, 0xFFFFFFFFu);
    // Point lights are filed at the front: the first one made is the 33rd.
    EXPECT_EQ(GrLightBindSlot(GrLightFromHandle(lights.front()), device, batch), kGrLightNoSlot);
    EXPECT_EQ(Sent().size(), 32u);
    batch = 0;
    EXPECT_EQ(GrLightBindSlot(GrLightFromHandle(lights.front()), device, batch), 0u)
        << "with an empty batch mask the least recently used slot is taken";
}

TEST_F(GrLightTest, ZonesAddTheDefaultZoneUnlessExclusive) {
    HGrLight inDefault = Light(GR_LIGHT_DIRECTIONAL);
    HGrLightZone open = Zone(0), exclusive = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    HGrLight inOpen = Light(GR_LIGHT_POINT, open);
    HGrLight inExclusive = Light(GR_LIGHT_POINT, exclusive);
    const GrBound b = At(0, 0, 1);
    struct Case {
        CGrLightZone *zone;
        std::vector<HGrLight> reached;
    } cases[] = {
        {GrLightZoneFromHandle(open), {inOpen, inDefault}},
        {GrLightZoneFromHandle(exclusive), {inExclusive}},
        {GrLightZoneGetDefault(), {inDefault}},
        {nullptr, {inDefault}},  // the current zone: the default one
    };
    for (const Case &c : cases) {
        // Ending the scene empties the slots, so each case starts with no light bound.
        GrLightEndScene(device);
        uint32_t part = 0, batch = 0;
        EXPECT_EQ(Bind(c.zone, b, &part, &batch), 1u);
        // The slots can be read from the lights only after the bind has assigned them. The count
        // of bits is checked as well, since two lights sharing a slot would merge into one bit.
        uint32_t want = 0;
        for (HGrLight l : c.reached)
            want |= 1u << GrLightFromHandle(l)->slot;
        EXPECT_EQ(part, want);
        EXPECT_EQ(uint32_t(__builtin_popcount(part)), c.reached.size());
        Sent();
    }
    GrLightZoneSetCurrent(exclusive);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneFromHandle(exclusive));
    // The bind below passes no zone, so it depends on the default zone being current again.
    GrLightZoneUseDefault();
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
    uint32_t part = 0, batch = 0;
    EXPECT_EQ(GrLightBindPart(device, nullptr, &b, 0, &part, &batch), 1u);
    EXPECT_EQ(part, 1u << GrLightFromHandle(inDefault)->slot) << "point lights not allowed";
}

TEST_F(GrLightTest, BoundedZonesFileFiniteLightsInTheirGrid) {
    HGrLightZone zone = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    HGrLight near = PointAt(100, 100, 50, zone);  // placed before the bounds: re-filed
    const float rect[4] = {0, 0, 3072, 3072};
    GrLightZoneSetBounds(zone, rect, 2);  // 16 x 16 cells of 192
    HGrLight far = PointAt(2000, 2000, 50, zone);
    HGrLight everywhere = Light(GR_LIGHT_POINT, zone);  // infinite range: stays in the list
    CGrLightZone *z = GrLightZoneFromHandle(zone);
    // The zone's own list holds just the lights that are not filed in the grid, so near and far
    // must be missing from it.
    std::vector<CGrLight *> listed;
    for (GrLightPlace *p = ListFirst(&z->lights); p; p = ListNext(&z->lights, p))
        listed.push_back(p->light);
    EXPECT_EQ(listed, std::vector<CGrLight *>{GrLightFromHandle(everywhere)});
    // A light filed in the grid has tags in its place entry; an empty tag list means it is in no
    // cell.
    EXPECT_FALSE(ListIsEmpty(&GrLightFromHandle(near)->place.entry.tags));
    EXPECT_FALSE(ListIsEmpty(&GrLightFromHandle(far)->place.entry.tags));

    struct Case {
        GrBound bounds;
        std::vector<HGrLight> reached;
    } cases[] = {
        {At(110, 110, 5), {everywhere, near}},
        {At(2010, 1990, 5), {everywhere, far}},
        {At(1000, 1000, 5), {everywhere}},
        {At(9000, 9000, 5), {everywhere}},  // outside the grid
    };
    for (const Case &c : cases) {
        GrLightEndScene(device);
        uint32_t part = 0, batch = 0;
        EXPECT_EQ(Bind(z, c.bounds, &part, &batch), 1u);
        EXPECT_EQ(uint32_t(__builtin_popcount(part)), c.reached.size());
        for (HGrLight l : c.reached)
            EXPECT_TRUE(part & (1u << GrLightFromHandle(l)->slot));
        Sent();
    }
    GrLightDisable(near);
    EXPECT_TRUE(ListIsEmpty(&GrLightFromHandle(near)->place.entry.tags));
    GrLightEnable(near);
    EXPECT_FALSE(ListIsEmpty(&GrLightFromHandle(near)->place.entry.tags));
    // A light of infinite range cannot stay in the cells, so it leaves the grid and joins the
    // zone's list, ahead of the point light already there.
    GrLightSetRange(near, kInf, kInf);
    EXPECT_TRUE(ListIsEmpty(&GrLightFromHandle(near)->place.entry.tags));
    EXPECT_EQ(ListFirst(&z->lights)->light, GrLightFromHandle(near)) << "point lights at the front";
}

TEST_F(GrLightTest, RefusesWrongTypesForTheirSetters) {
    // Directions belong to directional lights, positions and ranges to point lights. Each setter
    // gets the other type, and the last call asks for a type that does not exist.
    HGrLight point = Light(GR_LIGHT_POINT), directional = Light(GR_LIGHT_DIRECTIONAL);
    const Vec3 v{1, 0, 0};
    EXPECT_ASSERTS(GrLightSetDirection(point, &v, 0));
    EXPECT_ASSERTS(GrLightSetPosition(directional, &v, 0));
    EXPECT_ASSERTS(GrLightSetRange(directional, 1, 2));
    EXPECT_ASSERTS(GrLightCreate(2, kWhite, 1.0f));
}

TEST_F(GrLightTest, FrameEndAddsTheLargestPerPartCount) {
    Light(GR_LIGHT_DIRECTIONAL);
    Light(GR_LIGHT_POINT);
    Light(GR_LIGHT_POINT);
    uint32_t part = 0, batch = 0;
    Bind(nullptr, At(0, 0, 1), &part, &batch);
    // The counter may already hold a value from earlier work, so only the difference is compared.
    const uint32_t before = GrPerfGetCounter(5, kGrPerfCurrent);
    GrLightFrameEnd();
    EXPECT_EQ(GrPerfGetCounter(5, kGrPerfCurrent) - before, 3u);
    // Nothing was bound since the last frame end, so this one has nothing to add.
    GrLightFrameEnd();
    EXPECT_EQ(GrPerfGetCounter(5, kGrPerfCurrent) - before, 3u) << "the count starts again";
}

// Random binds, changes and scene ends against a plain model of the
// least-recently-used slot list.
TEST_F(GrLightTest, SlotsFollowTheLeastRecentlyUsedOrder) {
    // More lights than the 32 slots, so lights keep pushing each other out.
    constexpr uint32_t kLights = 48;
    std::vector<HGrLightZone> own;
    for (uint32_t i = 0; i < kLights; ++i)
        own.push_back(Zone(GR_LIGHT_ZONE_EXCLUSIVE));
    for (uint32_t i = 0; i < kLights; ++i)
        Light(GR_LIGHT_DIRECTIONAL, own[i]);
    // Light i is in a slot exactly when holder[last[i]] is i. The last slot is remembered after
    // the light has lost it, because the light tries it first when it is bound again.
    struct Model {
        std::vector<int> order;   // slots, least recently used first
        std::vector<int> holder;  // light per slot, -1 empty
        std::vector<int> last;    // slot per light
    } m;
    for (int i = 0; i < 32; ++i)
        m.order.push_back(i);
    m.holder.assign(32, -1);
    // Every light starts with slot 0 as its last one, so the first light bound finds it empty and
    // takes it.
    m.last.assign(kLights, 0);
    auto toBack = [&](int s) {
        m.order.erase(std::find(m.order.begin(), m.order.end(), s));
        m.order.push_back(s);
    };
    std::mt19937 rng(44);
    uint32_t batch = 0;
    for (int step = 0; step < 4000; ++step) {
        // Of 20 values, 0 ends the scene, 1 and 2 change a light, 3 and 4 begin a new batch before
        // binding, and the rest bind within the current batch.
        const uint32_t what = rng() % 20;
        const int i = int(rng() % kLights);
        if (what == 0) {
            GrLightEndScene(device);
            // The end of a scene empties all the slots but keeps their order and each light's last
            // slot.
            std::fill(m.holder.begin(), m.holder.end(), -1);
            batch = 0;
            continue;
        }
        if (what < 3) {
            GrLightSetColor(lights[i], kWhite, float(step));
            // Only a light that holds its slot gives it up. The slot then moves to the front and
            // is the next to be used; a change to any other light leaves the order alone.
            if (m.holder[m.last[i]] == i) {
                m.holder[m.last[i]] = -1;
                m.order.erase(std::find(m.order.begin(), m.order.end(), m.last[i]));
                m.order.insert(m.order.begin(), m.last[i]);
            }
            continue;
        }
        if (what < 5)
            batch = 0;
        int want = 32;
        bool send = false;
        if (m.holder[m.last[i]] == i) {
            // Still in its slot: it is used again without a send, whether or not the batch already
            // has it.
            want = m.last[i];
        } else if (m.holder[m.last[i]] == -1) {
            // The last slot stands empty, so the light returns to it even if other slots were used
            // less recently.
            want = m.last[i];
            send = true;
        } else {
            // The light must push another out: it takes the first slot in the order that this
            // batch does not use. With all 32 in use want stays 32, which means no slot and no
            // send.
            for (int s : m.order)
                if (!((batch >> s) & 1)) {
                    want = s;
                    break;
                }
            send = want != 32;
        }
        // A bind that found no slot changes neither the order nor any holder.
        if (want != 32) {
            m.holder[want] = i;
            toBack(want);
            m.last[i] = want;
        }
        const uint32_t got = GrLightBindSlot(GrLightFromHandle(lights[i]), device, batch);
        ASSERT_EQ(got, uint32_t(want)) << "step " << step;
        // Shifting a 32-bit value by 32 is undefined, so the result for no slot must not reach the
        // mask.
        if (got != 32)
            batch |= 1u << got;
        // Emptied at each bind, so the count covers this step alone.
        const std::vector<uint32_t> sent = Sent();
        ASSERT_EQ(sent.size(), send ? 1u : 0u) << "step " << step;
        uint32_t order[32];
        const CGrLight *holders[32];
        GrLightGetSlotsForTest(order, holders);
        // The whole order is compared, not just the slot returned, so a wrong move shows at once
        // and not many steps later.
        for (int k = 0; k < 32; ++k)
            ASSERT_EQ(int(order[k]), m.order[k]) << "step " << step;
    }
}
