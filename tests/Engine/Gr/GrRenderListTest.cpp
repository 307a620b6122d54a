// The render list against the recording back end: batches, state records,
// sort orders, groups, light slots and byte counts, over the Part's cases
// and random scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "Engine/Gr/GrDebugInt.h"
#include "Engine/Gr/GrModelScene.h"
#include "Engine/Gr/GrPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Renders small scenes through the core into the recording back end, then decodes the recorded
// draw batches and checks their order, state, groups, lights and sizes. Each test places cubes
// with chosen materials and calls Render, which clears the recorder, draws the models, ends the
// scene and hands the bytes to Batches. That walk turns every batch into a list of draws, each
// carrying the material and texture set in force when it was reached. The tests compare those
// draws with the expected order or with the model parts looked up by id. The recorder is shared,
// so whatever must not count has to be cleared before the calls under test.
struct Draw {
    uint32_t code, model, part, geometry, view, flags, color, group, lightMask;
    uint32_t material, textureSet;  // the state records before it
};
// One decoded DDI_CMD_DRAW_BATCH. Its size should follow from the other members:
// DdiDrawBatchSize(records, number of draws).
struct Batch {
    std::vector<Draw> draws;
    uint32_t byteCount;
    uint32_t records;  // material and texture-set records
    std::set<uint32_t> lightsBefore;  // slots sent before the batch in its scene
};

// The batches of everything the recorder saw, read by the record rules.
std::vector<Batch> Batches(const GrRecorder &r) {
    std::vector<Batch> out;
    // Gathers slots across the whole recording and is copied into each batch, so a light sent
    // between two batches counts for the second but not the first.
    std::set<uint32_t> sent;
    for (const GrSeen &s : r.seen) {
        if (s.code == DDI_CMD_SET_LIGHT)
            sent.insert(s.As<DdiCmdSetLight>().slot);
        if (s.code != DDI_CMD_DRAW_BATCH)
            continue;
        Batch b{};
        b.byteCount = s.As<DdiCmdDrawBatch>().byteCount;
        b.lightsBefore = sent;
        EXPECT_EQ(b.byteCount, s.bytes.size());
        // The nested records start after the 16-byte batch header. All ones means that no state
        // record has come yet, so a draw written before its material would show up as 0xFFFFFFFF.
        uint32_t at = 16, material = 0xFFFFFFFF, set = 0xFFFFFFFF;
        while (at < s.bytes.size()) {
            DdiCommand h;
            memcpy(&h, s.bytes.data() + at, 8);
            EXPECT_TRUE(h.size == 16 || h.size == 64) << h.size;
            // The expectation above does not stop the walk, so this must: a size of 0 would loop
            // forever and one that is too large would read past the bytes. The check after the
            // loop then fails, because the end was not reached.
            if (h.size < 8 || at + h.size > s.bytes.size())
                break;
            if (h.code == DDI_CMD_DRAW_MATERIAL) {
                DdiCmdDrawMaterial m;
                memcpy(&m, s.bytes.data() + at, sizeof m);
                // Stays in force until the next material record, so one record can serve many
                // draws.
                material = m.implementationId;
                ++b.records;
            } else if (h.code == DDI_CMD_DRAW_TEXTURE_SET) {
                DdiCmdDrawTextureSet t;
                memcpy(&t, s.bytes.data() + at, sizeof t);
                set = t.textureSetId;
                ++b.records;
            } else {
                EXPECT_TRUE(h.code == DDI_CMD_DRAW_GEOSET || h.code == DDI_CMD_DRAW_DYNASET) << h.code;
                DdiCmdDraw d;
                memcpy(&d, s.bytes.data() + at, sizeof d);
                EXPECT_EQ(h.size, 64u);
                b.draws.push_back({h.code, d.modelId, d.partIndex, d.geometryId, d.viewId, d.drawFlags, d.color,
                                   d.group, d.lightMask, material, set});
            }
            at += h.size;
        }
        EXPECT_EQ(at, s.bytes.size());
        out.push_back(b);
    }
    return out;
}

// Adds material building, rendering and part lookup to the model scene fixture.
class GrRenderListTest : public GrModelScene {
protected:
    // A material of one colour texture: op 0 or 7 (translucent), lit through
    // stage flags 0x22 when asked.
    HGrMaterial Material(uint32_t argb, uint32_t sortOrder, bool lit = false, uint32_t publicFlags = 0) {
        HGrTexture t = GrBuildColorTexture(argb);
        // The top byte of the colour is its alpha: 0xFFFFFFFF gives op 0, 0x80FFFFFF gives op 7.
        const uint32_t op = (argb >> 24) == 255 ? 0 : 7;
        const uint32_t stage = lit ? 0x22 : 0;
        HGrMaterial m = GrMaterialCreate(1, &t, &op, &stage, nullptr, nullptr, publicFlags, sortOrder);
        // The material has been made from the texture by now, so the local handle is no longer
        // needed; the material itself is handed to the fixture.
        HandleClose(HandleOf(t));
        return Keep(m);
    }
    std::vector<Batch> Render(std::vector<HGrModel> models, uint32_t flags = 0) {
        // Without this the batches of an earlier render would be decoded again. The recorder is
        // read only after EndScene.
        GrTestBackEnd().Clear();
        GrDeviceRenderModels(nullptr, uint32_t(models.size()), models.data(), flags);
        EndScene();
        return Batches(GrTestBackEnd());
    }
    static const GrModelPart &PartOf(uint32_t model, uint32_t part) {
        // Refers into the live model, so the model must still exist while the result is used.
        return static_cast<CGrModel *>(GrIdLookup(kGrIdModel, model))->parts[part];
    }
};

}  // namespace

TEST_F(GrRenderListTest, WritesNothingWhenNothingIsQueued) {
    EXPECT_TRUE(Render({}).empty());
    // The cube lies behind the viewer, so a model is passed but none of its parts is queued.
    const HGrModel behind = Placed({Cube({0, 0, -50}, 1)}, {Material(0xFFFFFFFF, 2)});
    const auto batches = Render({behind});
    EXPECT_TRUE(batches.empty());
    // Other records may still be sent for the scene; only a batch is ruled out.
    for (const GrSeen &s : GrTestBackEnd().seen)
        EXPECT_NE(s.code, DDI_CMD_DRAW_BATCH);
}

TEST_F(GrRenderListTest, OneMaterialAndSetWithThreeDrawsCountsItsBytes) {
    const HGrMaterial m = Material(0xFFFFFFFF, 2);
    const HGrModel a = Placed({Cube({0, 0, 10}, 1), Cube({0, 0, 20}, 1), Cube({0, 0, 30}, 1)}, {m, m, m});
    const auto batches = Render({a});
    ASSERT_EQ(batches.size(), 1u);
    // One material and one texture-set record serve all three draws, which gives 16 + 16 + 16 +
    // 192 = 240 bytes.
    EXPECT_EQ(batches[0].records, 2u);
    EXPECT_EQ(batches[0].draws.size(), 3u);
    EXPECT_EQ(batches[0].byteCount, 16u + 16u + 16u + 3u * 64u);
    EXPECT_EQ(batches[0].byteCount, DdiDrawBatchSize(2, 3));
}

TEST_F(GrRenderListTest, BackToFrontBucketsDrawFarthestFirstThenByImplementation) {
    const HGrMaterial glass = Material(0x80FFFFFF, 0);
    const HGrModel m = Placed({Cube({0, 0, 50}, 1), Cube({0, 0, 90}, 1)}, {glass, glass});
    const auto batches = Render({m});
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].draws.size(), 2u);
    // Part 1 is the cube at z 90. It was added second, so this order cannot come from the order of
    // the parts.
    EXPECT_EQ(batches[0].draws[0].part, 1u) << "depth 9 before depth 5";
    EXPECT_EQ(batches[0].draws[0].group, 1u);
    EXPECT_EQ(batches[0].draws[1].group, 2u) << "each back-to-front part its own group";

    const HGrMaterial glassA = Material(0x80FF0000, 0);
    const HGrMaterial glassB = Material(0x8000FF00, 0, true);  // another implementation
    // Both cubes sit at the same place, so depth cannot decide and the implementation id must. The
    // strict comparison below also fails if the two materials share an implementation.
    const HGrModel same = Placed({Cube({0, 0, 70}, 1), Cube({0, 0, 70}, 1)}, {glassA, glassB});
    const auto equal = Render({same});
    ASSERT_EQ(equal[0].draws.size(), 2u);
    const uint32_t first = PartOf(equal[0].draws[0].model, equal[0].draws[0].part).implId;
    const uint32_t second = PartOf(equal[0].draws[1].model, equal[0].draws[1].part).implId;
    EXPECT_LT(first, second) << "equal depths in implementation order";
}

TEST_F(GrRenderListTest, FrontToBackGroupsPutTheNearestMaterialFirst) {
    // Material a has the nearest part and a far one; b lies in between.
    const HGrMaterial a = Material(0xFFFF0000, 2), b = Material(0xFF00FF00, 2, true);
    // Sorting by distance alone would give parts 2, 1, 0 and switch material twice. Ranking
    // materials by their nearest part puts both parts of a (nearest at 10) ahead of b (at 50),
    // even the one at 900.
    const HGrModel m = Placed({Cube({0, 0, 900}, 1), Cube({0, 0, 50}, 1), Cube({0, 0, 10}, 1)}, {a, b, a});
    const auto batches = Render({m});
    ASSERT_EQ(batches[0].draws.size(), 3u);
    std::vector<uint32_t> parts;
    for (const Draw &d : batches[0].draws)
        parts.push_back(d.part);
    // The order of the two parts within material a is left open; only b has to come last.
    EXPECT_TRUE(parts == (std::vector<uint32_t>{0, 2, 1}) || parts == (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(batches[0].records, 4u) << "one material and one set record per change";
    for (const Draw &d : batches[0].draws)
        EXPECT_EQ(d.group, 1u) << "one front-to-back bucket, one group";
}

TEST_F(GrRenderListTest, GroupsRiseWithTheBucketAndStayInsideStateOrder) {
    // Sort order 12 is a state-order bucket, so its two parts share group 2, whereas back-to-front
    // parts would each get their own.
    const HGrMaterial first = Material(0xFFFFFFFF, 1), stencil = Material(0xFF808080, 12);
    const HGrModel m = Placed({Cube({0, 0, 10}, 1), Cube({0, 0, 20}, 1), Cube({0, 0, 30}, 1)},
                              {first, stencil, stencil});
    const auto batches = Render({m});
    ASSERT_EQ(batches.size(), 1u);
    std::vector<uint32_t> groups;
    for (const Draw &d : batches[0].draws)
        groups.push_back(d.group);
    EXPECT_EQ(groups, (std::vector<uint32_t>{1, 2, 2}));
}

TEST_F(GrRenderListTest, HalvesColoursUnderTheHalfColourFlag) {
    const HGrModel m = Placed({Cube({0, 0, 10}, 1)}, {Material(0xFFFFFFFF, 2, false, 0x2000)});
    const uint32_t c = 0xFF8040FE;
    GrModelSetColor(m, &c);
    const auto batches = Render({m});
    ASSERT_EQ(batches[0].draws.size(), 1u);
    // Each byte is halved on its own and rounded down, alpha included: FF to 7F, 80 to 40, 40 to
    // 20 and FE to 7F.
    EXPECT_EQ(batches[0].draws[0].color, 0x7F40207Fu);
}

TEST_F(GrRenderListTest, ThirtyThreeLightsSplitTheBatch) {
    HGrLightZone zone = Keep(GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE));
    const uint8_t white[3] = {255, 255, 255};
    // One light more than the 32 bits of a draw's light mask can name.
    for (int i = 0; i < 33; ++i) {
        HGrLight l = Keep(GrLightCreateInZone(zone, GR_LIGHT_POINT, white, 1.0f));
        const Vec3 p{float(i), 0, 0};
        GrLightSetPosition(l, &p, 0);
    }
    const HGrMaterial lit = Material(0xFFFFFFFF, 2, true);
    const HGrModel m = Placed({Cube({0, 0, 10}, 1), Cube({0, 0, 20}, 1)}, {lit, lit});
    GrModelSetLightZone(1, &m, zone);
    const auto batches = Render({m});
    // The first part fills all 32 slots, so the second can be lit only after slots are given out
    // again, which takes a new batch.
    ASSERT_EQ(batches.size(), 2u) << "the part whose light finds no slot starts a new batch";
    for (const Batch &b : batches) {
        ASSERT_EQ(b.draws.size(), 1u);
        EXPECT_NE(b.draws[0].lightMask, 0u);
        for (uint32_t s = 0; s < 32; ++s)
            if (b.draws[0].lightMask >> s & 1) {
                // Holds for each set bit: the slot was sent at some point before this batch, so
                // the mask does not name a light the back end has never received.
                EXPECT_TRUE(b.lightsBefore.count(s)) << "every light record precedes its batch";
            }
    }
    EXPECT_EQ(batches[0].draws[0].lightMask, 0xFFFFFFFFu) << "a single part gets the lights that found slots";
}

TEST_F(GrRenderListTest, KeptDepthTablesGiveNewSetsDepthZero) {
    // Starts without depth tables, so the render of a below is what sizes them.
    GrRenderListResetForTest();
    const HGrModel a = Placed({Cube({0, 0, 100}, 1)}, {Material(0xFFFF0000, 2)});
    auto first = Render({a});
    // Made after the first call: its texture set id lies beyond the tables.
    const HGrModel b = Placed({Cube({0, 0, 100}, 1)}, {Material(0xFF0000FF, 2)});
    std::vector<DdiCmdDrawTextureSet> sets;
    GrTestBackEnd().Clear();
    // Flag 0x1 keeps the depth tables of the previous call instead of building new ones, so the
    // set of b has no entry and reports depth 0.
    GrDeviceRenderModels(nullptr, 1, &b, 0x1);
    EndScene();
    for (const GrSeen &s : GrTestBackEnd().seen)
        if (s.code == DDI_CMD_DRAW_BATCH) {
            DdiCmdDrawTextureSet t;
            // Byte 32 is the texture-set record: 16 bytes of batch header and 16 of material come
            // before it.
            memcpy(&t, s.bytes.data() + 32, sizeof t);
            sets.push_back(t);
        }
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].nearestDepth, 0.0f);
    // Rendered without the flag, so the tables are built again and the same kind of cube reports a
    // real depth.
    auto again = Render({a});
    DdiCmdDrawTextureSet t;
    // Relies on the batch being the last record of the scene.
    memcpy(&t, GrTestBackEnd().seen.back().bytes.data() + 32, sizeof t);
    EXPECT_GT(t.nearestDepth, 0.0f);
}

TEST_F(GrRenderListTest, DebugModesSubstituteMaterialsAndForceTheClear) {
    // Part 0 is opaque and one-sided; part 1 is translucent and, through flag 0x80, two-sided.
    // They must pick different substitutes.
    const HGrModel m = Placed({Cube({0, 0, 10}, 1), Cube({0, 0, 20}, 1)},
                              {Material(0xFFFFFFFF, 2), Material(0x80FFFFFF, 0, false, 0x80)});
    GrDeviceSetDebugMode(nullptr, 5);
    EXPECT_EQ(GrDeviceGetDebugMode(nullptr), 5u);
    auto *debug = static_cast<CGrDebugMaterials *>(GrDeviceResolve(nullptr)->debugObject);
    ASSERT_TRUE(debug);
    ASSERT_EQ(debug->entries.count, 6u);
    const auto batches = Render({m});
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].draws.size(), 2u);
    EXPECT_EQ(batches[0].draws[0].material, debug->entries[0].implId) << "opaque one-sided: light grey";
    EXPECT_EQ(batches[0].draws[1].material, debug->entries[3].implId) << "translucent two-sided: the second red";
    // The draw takes its flags from the substitute as well, not from the material it replaces.
    EXPECT_EQ(batches[0].draws[1].flags, debug->entries[3].publicFlags);

    // The clear asks for flags 2 only. Modes 2 and 3 widen that to 3 and set the colour
    // 0x00000080; mode 4 passes the request through unchanged.
    for (uint32_t mode : {2u, 3u, 4u}) {
        GrDeviceSetDebugMode(nullptr, mode);
        GrTestBackEnd().Clear();
        GrDeviceClear(nullptr, 2, nullptr);
        EndScene();
        std::vector<DdiCmdClear> clears;
        for (const GrSeen &s : GrTestBackEnd().seen)
            if (s.code == DDI_CMD_CLEAR)
                clears.push_back(s.As<DdiCmdClear>());
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].flags, mode < 4 ? 3u : 2u) << mode;
        EXPECT_EQ(clears[0].color, mode < 4 ? 0x00000080u : 0u) << mode;
    }
    GrTestBackEnd().Clear();
    // Mode 1 needs no substitute materials: the debug object goes away and the overlay is switched
    // on by a single record.
    GrDeviceSetDebugMode(nullptr, 1);
    EXPECT_FALSE(GrDeviceResolve(nullptr)->debugObject);
    EndScene();
    std::vector<uint32_t> on;
    for (const GrSeen &s : GrTestBackEnd().seen)
        if (s.code == DDI_CMD_PERF_HUD)
            on.push_back(s.As<DdiCmdPerfHud>().on);
    EXPECT_EQ(on, std::vector<uint32_t>{1});
    EXPECT_ASSERTS(GrDeviceSetDebugMode(nullptr, 6));
    // Puts the device back to no debug mode after the refused value.
    GrDeviceSetDebugMode(nullptr, 0);
}

// Random scenes: every part drawn once, buckets ascending, depths never
// rising in back-to-front buckets, state never falling in state-order
// buckets, every light sent before its batch.
TEST_F(GrRenderListTest, RandomScenesKeepTheOrderingRules) {
    // A fixed seed gives the same raw numbers on each run; the float distribution may still map
    // them differently from one standard library to another.
    std::mt19937 rng(104);
    std::vector<HGrMaterial> pool;
    const uint32_t orders[] = {1, 2, 3, 0, 12, 13, 14, 2};
    for (uint32_t i = 0; i < 8; ++i) {
        const bool translucent = i == 3 || i == 7;
        // The largest product, 0x102030 * 8 = 0x810180, fits in 24 bits, so the colour never
        // disturbs the alpha byte.
        pool.push_back(Material((translucent ? 0x80000000u : 0xFF000000u) | (0x102030u * (i + 1)),
                                translucent ? 0 : orders[i], i % 2 == 0, (i % 3) ? 0x100 : 0));
    }
    HGrLightZone zone = Keep(GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE));
    const float rect[4] = {-3072, -3072, 3072, 3072};
    GrLightZoneSetBounds(zone, rect, 2);
    const uint8_t white[3] = {255, 255, 255};
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int i = 0; i < 50; ++i) {
        HGrLight l = Keep(GrLightCreateInZone(zone, GR_LIGHT_POINT, white, 1.0f));
        // The lights lie between z 50 and 350 and reach 60 to 260, which overlaps the space where
        // the cubes are placed.
        const Vec3 p{unit(rng) * 300, unit(rng) * 300, 200 + unit(rng) * 150};
        GrLightSetPosition(l, &p, 0);
        GrLightSetRange(l, 10, 60 + 100 * (unit(rng) + 1));
    }
    uint32_t litDraws = 0, batchCount = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<HGrModel> models;
        const uint32_t n = 2 + rng() % 8;
        for (uint32_t k = 0; k < n; ++k) {
            std::vector<HGrGeoset> g;
            std::vector<HGrMaterial> mats;
            for (uint32_t p = 0, parts = 1 + rng() % 4; p < parts; ++p) {
                // Depth runs from 30 to 630, and x and y stay within half of it, so the cubes
                // spread out with distance but remain in view. The final count relies on no part
                // being culled.
                const float z = 30 + (unit(rng) + 1) * 300;
                g.push_back(Cube({unit(rng) * z * 0.5f, unit(rng) * z * 0.5f, z}, 2));
                mats.push_back(pool[rng() % pool.size()]);
            }
            if (k == n / 2) {  // a second view for the rest
                // Models from the middle one on are placed under a view one unit further back, so
                // a round mixes view ids while depths stay comparable.
                GrTransLoadIdentity(GR_TRANS_VIEW);
                GrTransLookAt(GR_TRANS_VIEW, Vec3{0, 0, -1}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
            }
            HGrModel m = Placed(g, mats);
            GrModelSetLightZone(1, &m, zone);
            models.push_back(m);
        }
        // Goes back to the first view before rendering, which is also the view the next round
        // starts with.
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
        const auto batches = Render(models);
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> drawn;
        // Declared outside the batch loop on purpose: the order must also hold from the last draw
        // of one batch to the first of the next.
        const GrModelPart *previous = nullptr;
        for (const Batch &b : batches) {
            std::set<uint32_t> slots;
            for (const Draw &d : b.draws) {
                ++drawn[{d.model, d.part}];
                litDraws += d.lightMask != 0;
                const GrModelPart &p = PartOf(d.model, d.part);
                EXPECT_EQ(d.material, p.implId);
                EXPECT_EQ(d.textureSet, p.textureSetId);
                EXPECT_EQ(d.view, p.viewId);
                for (uint32_t s = 0; s < 32; ++s)
                    if (d.lightMask >> s & 1) {
                        slots.insert(s);
                        EXPECT_TRUE(b.lightsBefore.count(s)) << "a light record precedes its batch";
                    }
                if (previous) {
                    ASSERT_LE(previous->sortOrder, p.sortOrder) << "buckets ascend";
                    if (previous->sortOrder == p.sortOrder) {
                        const uint32_t o = p.sortOrder;
                        // Orders 4 to 11 and from 15 up are back to front, 12 to 14 go by state.
                        // Orders below 4 get neither check, since there only the bucket order is
                        // tested.
                        if ((o >= 4 && o <= 11) || o >= 15) {
                            EXPECT_GE(previous->depth, p.depth) << "back to front";
                        }
                        if (o >= 12 && o <= 14) {
                            // Compared from left to right: the texture set matters only for equal
                            // implementations, and the view only when both are equal.
                            EXPECT_LE(std::make_tuple(previous->implId, previous->textureSetId, previous->viewId),
                                      std::make_tuple(p.implId, p.textureSetId, p.viewId))
                                << "state order";
                        }
                    }
                }
                previous = &p;
            }
            EXPECT_LE(slots.size(), 32u);
            ++batchCount;
            EXPECT_EQ(b.byteCount, DdiDrawBatchSize(b.records, uint32_t(b.draws.size())));
        }
        uint32_t parts = 0;
        for (HGrModel m : models)
            parts += GrModelFromHandle(m)->partCount;
        // Together with the loop below this rules out both a missing part and a repeated one:
        // there are as many distinct keys as parts, and each is counted once.
        EXPECT_EQ(drawn.size(), parts) << "every part of the view drawn";
        for (const auto &[key, times] : drawn)
            EXPECT_EQ(times, 1u);
    }
    // Guards the light checks above, which would pass without testing anything if no draw were
    // lit.
    EXPECT_GT(litDraws, 20u) << "the scenes reach their lights";
    EXPECT_GE(batchCount, 12u);
}
