// Materials: the stage packer's splits and invariants, texture-op, stage and
// program materials with their flags, sort orders and sharing, and material
// files over a fake file layer, read from the fixtures that
// fuzz/make_qmat_seeds.py assembles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrPriv.h"
#include "GrFakeFiles.h"
#include "GrRecorder.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using Pass = std::vector<GrStageRecord>;

// Packs pass after pass (budgets[i] for pass i, the last budget for the
// rest) until the last one, as a back end asks for them.
std::vector<Pass> PackAll(const std::vector<uint32_t> &ops, const std::vector<uint32_t> &flags,
                          const std::vector<uint32_t> &budgets) {
    // The pack call takes no state from the previous call except the capacities array, so the loop
    // has to run from pass 0 upwards. The limit of 32 stops it if the last flag is never set; the
    // callers' checks on the number of passes would then fail instead of the test hanging. An
    // empty budgets list is not allowed, because back() is read once the list runs out.
    std::vector<Pass> passes;
    std::vector<uint32_t> capacities;
    for (uint32_t pass = 0; pass < 32; ++pass) {
        const uint32_t budget = pass < budgets.size() ? budgets[pass] : budgets.back();
        // The entry goes in as the room for this pass and comes back as the number of records
        // written. The whole array is handed over with the pass index, so entries before it hold
        // the real counts of earlier passes, not their budgets.
        capacities.push_back(budget);
        // The packer writes through a bare pointer, so the vector must have the full budget before
        // the call and is cut to the returned count afterwards.
        Pass records(budget);
        uint32_t last = 0;
        GrStagePack(uint32_t(ops.size()), ops.data(), flags.data(), pass, capacities.data(), records.data(), &last);
        records.resize(capacities[pass]);
        passes.push_back(records);
        if (last)
            break;
    }
    return passes;
}

// The part of a record that the split table compares. Flags, arguments and coordinates are left
// out, so a change in those does not show in that table; other tests check them.
struct Stage {
    uint32_t colourOp, alphaOp, slot;
};

std::vector<Stage> Ops(const Pass &pass) {
    std::vector<Stage> out;
    for (const GrStageRecord &r : pass)
        out.push_back({r.colourOp, r.alphaOp, r.textureSlot});
    return out;
}

// EXPECT_EQ on vectors of Stage needs this operator. It sits in the same unnamed namespace as the
// type so that argument-dependent lookup finds it from inside the standard library and GoogleTest.
bool operator==(const Stage &a, const Stage &b) {
    return a.colourOp == b.colourOp && a.alphaOp == b.alphaOp && a.slot == b.slot;
}

// GoogleTest calls this hook to print a mismatch; without it a failure would show raw bytes. The
// slot is printed as signed.
void PrintTo(const Stage &s, std::ostream *os) {
    *os << "{" << s.colourOp << ", " << s.alphaOp << ", " << int32_t(s.slot) << "}";
}

constexpr uint32_t kNone = kGrNoSlot;

}  // namespace

// ---------------------------------------------------------------------------
// Stage packing
// ---------------------------------------------------------------------------
TEST(GrStagePack, SplitsLayersAsTheGroupRulesSay) {
    // ops and flags run in parallel, one entry per layer, while budgets has one entry per pass
    // with the last one repeated. In passes, each triple is colour op, alpha op and texture slot.
    struct Case {
        const char *what;
        std::vector<uint32_t> ops, flags, budgets;
        std::vector<std::vector<Stage>> passes;
    };
    const uint32_t W = kGrStageWireframe;
    // Each expected pass closes with a record that has alpha op 24 and no slot, and its colour op
    // is how the pass blends with what is already drawn. Take ops {0, 3}: with budget 3, both
    // texture stages and the end fit, so op 3 is applied inside the pass and the end stays op 0.
    // With budget 2, layer 1 moves to a second pass, where its stage merely selects the texture
    // with op 0 and op 3 goes to the end record.
    const std::vector<Case> cases = {
        {"one opaque layer", {0}, {0}, {8}, {{{0, 16, 0}, {0, 24, kNone}}}},
        {"additive layer shares the pass", {0, 3}, {0, 0}, {3}, {{{0, 16, 0}, {3, 16, 1}, {0, 24, kNone}}}},
        {"additive layer past the budget", {0, 3}, {0, 0}, {2}, {{{0, 16, 0}, {0, 24, kNone}},
                                                                  {{0, 16, 1}, {3, 24, kNone}}}},
        {"texture with draw colour", {0}, {0x9}, {8}, {{{3, 16, 0}, {0, 24, kNone}}}},
        {"alpha blend needs alpha", {7}, {0}, {8}, {{{0, 0, 0}, {7, 24, kNone}}}},
        {"two multiplies", {13, 13}, {0, 0}, {8}, {{{0, 16, 0}, {13, 16, 1}, {13, 24, kNone}}}},
        {"three layers one pass", {0, 3, 13}, {0, 0, 0}, {8}, {{{0, 16, 0}, {3, 16, 1}, {13, 16, 2}, {0, 24, kNone}}}},
        {"three layers over budgets 3 and 8", {0, 3, 13}, {0, 0, 0}, {3, 8},
         {{{0, 16, 0}, {3, 16, 1}, {0, 24, kNone}}, {{0, 16, 2}, {13, 24, kNone}}}},
        {"wireframe layer starts a pass", {0, 3, 3}, {0, 0, W}, {8},
         {{{0, 16, 0}, {3, 16, 1}, {0, 24, kNone}}, {{0, 16, 2}, {3, 24, kNone}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Pass> passes = PackAll(c.ops, c.flags, c.budgets);
        // This has to be an assertion that stops the test: the loop below indexes c.passes by the
        // number of passes packed, and would read past its end if more came back than expected.
        ASSERT_EQ(passes.size(), c.passes.size());
        for (size_t p = 0; p < passes.size(); ++p)
            EXPECT_EQ(Ops(passes[p]), c.passes[p]) << "pass " << p;
    }
}

TEST(GrStagePack, PerPassMarksReachEveryLaterRecordOfThePass) {
    // The third layer's wireframe flag forces the split, so pass 0 holds layers 0 and 1 and pass 1
    // holds layer 2. The loops below include the end records, which must agree with the stages of
    // their pass.
    const std::vector<Pass> passes = PackAll({0, 3, 3}, {0, 0, kGrStageWireframe}, {8});
    ASSERT_EQ(passes.size(), 2u);
    for (const GrStageRecord &r : passes[0])
        EXPECT_FALSE(r.stageFlags & kGrStageWireframe);
    for (const GrStageRecord &r : passes[1])
        EXPECT_TRUE(r.stageFlags & kGrStageWireframe);
    // A depth-equal mark on the first layer reaches the pass end.
    const std::vector<Pass> marked = PackAll({0, 3}, {kGrStageDepthEqual, 0}, {8});
    // Layer 1 has no flags of its own here, so a depth-equal bit on record 1 can only have been
    // carried on from layer 0.
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_TRUE(marked[0].back().stageFlags & kGrStageDepthEqual);
    EXPECT_TRUE(marked[0][1].stageFlags & kGrStageDepthEqual);
}

// Random layer stacks within the caller rules, budgets 2 to 8: every pass
// fits, ends with a pass end, every textured layer gets one texture stage,
// and the same input gives the same records.
TEST(GrStagePack, RandomStacksKeepThePackingInvariants) {
    // The seed is fixed and the standard defines the output of mt19937, so each run sees the same
    // stacks. Plain modulo keeps that true across standard libraries; the std distributions may
    // give different values in different ones.
    std::mt19937 rng(20261214);
    // Nine flag sets: no combination, six with combination bits, and two that add
    // kGrStageNoTexStage to such bits. The flag is not listed by itself, since a layer without a
    // texture stage needs a combination to be drawn with. The modulo 9 below must follow the
    // length of this list.
    const uint32_t combos[] = {0, 0x1 | 0x8, 0x1 | 0x20, 0x2 | 0x8, 0x2 | 0x40, 0x4 | 0x10, 0x4 | 0x20 | 0x40,
                               0x1 | 0x8 | kGrStageNoTexStage, 0x2 | 0x20 | kGrStageNoTexStage};
    uint32_t packed = 0;
    for (uint32_t round = 0; round < 3000; ++round) {
        const uint32_t n = 1 + rng() % 6;
        std::vector<uint32_t> ops(n), flags(n);
        for (uint32_t i = 0; i < n; ++i) {
            ops[i] = rng() % 16;
            flags[i] = combos[rng() % 9];
            if (rng() % 8 == 0)
                flags[i] |= kGrStageWireframe;
            if (rng() % 8 == 0)
                flags[i] |= kGrStageDepthEqual;
        }
        // Random flags can still form a stack that the packer may not be given, so those rounds
        // are skipped. The count checked at the end requires more than 1000 of the 3000 rounds to
        // get through; otherwise a stricter check could empty this test without anyone noticing.
        if (!GrStageLayersPackable(n, ops.data(), flags.data()))
            continue;
        ++packed;
        // Gives 2 to 8. Two is the smallest useful budget, because a pass needs at least one stage
        // and its end record.
        const uint32_t budget = 2 + rng() % 7;
        const std::vector<Pass> first = PackAll(ops, flags, {budget});
        // Counts texture stages per layer over all the passes. The slot of a record is used
        // directly as the layer index, so a layer that is drawn twice shows as 2 and one that got
        // lost as 0.
        std::vector<uint32_t> stagesOf(n, 0);
        for (const Pass &pass : first) {
            ASSERT_LE(pass.size(), budget);
            ASSERT_GE(pass.size(), 2u);
            EXPECT_EQ(pass.back().alphaOp, kGrOpNone);
            // Stops before the last record, which was checked above as the pass end. An alpha op
            // of kGrOpNone any earlier would mean that a pass ends in the middle.
            for (size_t r = 0; r + 1 < pass.size(); ++r) {
                EXPECT_NE(pass[r].alphaOp, kGrOpNone);
                if (pass[r].textureSlot != kNone)
                    ++stagesOf[pass[r].textureSlot];
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            // Layers marked as having no texture stage of their own are exempt from the count; the
            // others must be sampled exactly once, however the stack was split.
            if (!(flags[i] & kGrStageNoTexStage)) {
                EXPECT_EQ(stagesOf[i], 1u) << "layer " << i << " of round " << round;
            }
        }
        // Packs the same input into fresh vectors and compares raw bytes, so a record field that
        // the packer left unset or took from earlier state would show up here.
        const std::vector<Pass> second = PackAll(ops, flags, {budget});
        ASSERT_EQ(second.size(), first.size());
        for (size_t p = 0; p < first.size(); ++p)
            EXPECT_EQ(memcmp(first[p].data(), second[p].data(), first[p].size() * sizeof(GrStageRecord)), 0);
    }
    EXPECT_GT(packed, 1000u);
}

TEST(GrStagePack, RecognisesLayersThePackerCannotPlace) {
    const uint32_t ops[] = {0, 3};
    // The same flag is refused on layer 0 by itself and accepted on layer 1 below, where bits 0x1
    // and 0x8 supply a combination. An empty stack is refused as well, even with valid arrays.
    const uint32_t alone[] = {kGrStageNoTexStage, 0};  // no combination to draw it with
    EXPECT_EQ(GrStageLayersPackable(2, ops, alone), 0u);
    const uint32_t fine[] = {0, kGrStageNoTexStage | 0x1 | 0x8};
    EXPECT_EQ(GrStageLayersPackable(2, ops, fine), 1u);
    EXPECT_EQ(GrStageLayersPackable(0, ops, fine), 0u);
    // Op 16 is one past the range 0 to 15 that the random stacks draw from. The layer uses
    // fine[0], which is 0, so the op alone causes the refusal.
    const uint32_t badOp[] = {16};
    EXPECT_EQ(GrStageLayersPackable(1, badOp, fine), 0u);
}

// ---------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------
namespace {

using Bytes = std::vector<uint8_t>;

using FakeFile = GrFakeFile;
// These are references to static state of the fake, not copies, so what a test puts in is what the
// engine reads. Tests further down compare g_reads with absolute numbers and so depend on the
// count starting at zero for each test; TearDown calls Clear between them.
auto &g_files = GrFakeFiles::files;
const uint32_t &g_reads = GrFakeFiles::reads;
constexpr const GrTexFileOps &kFake = GrFakeFiles::kOps;

// A fixture that cannot be opened is recorded as a failure with its path, but the test goes on
// with empty bytes.
Bytes Fixture(const std::string &name) {
    const std::string path = VdSourcePath("/fuzz/corpus/Qmat/") + name + ".qmat";
    FILE *f = fopen(path.c_str(), "rb");
    EXPECT_TRUE(f) << path;
    Bytes b;
    if (!f)
        return b;
    // Must be an int: in a byte-sized variable, a data byte of 0xFF could not be told from EOF and
    // would cut the fixture short.
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back(uint8_t(c));
    fclose(f);
    return b;
}

// Each test gets a fresh device on a recording back end, four small blank textures and the fake
// file layer under both materials and textures. Whatever a test creates through Keep is closed in
// TearDown.
class GrMaterial : public ::testing::Test {
protected:
    // The order matters: the global state is reset first, the back end registered next, and only
    // then can a device of that type be created. A failed device creation leaves SetUp before any
    // texture is made.
    void SetUp() override {
        GrDdiResetForTest();
        GrPerfResetForTest();
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        ASSERT_TRUE(device);
        GrMatSetFileOpsForTest(&kFake);
        GrTexSetFileOpsForTest(&kFake);
        for (uint32_t i = 0; i < 4; ++i)
            tex[i] = Keep(GrTextureCreateBlank(kImgFmtArgb8888, {4, 4}, 0, 0));
        // Drops the commands recorded while the device and textures were set up, so that tests can
        // treat backEnd.seen as the result of their own calls.
        backEnd.Clear();
    }
    // Handles are closed first, while the file layer and the device that their objects may still
    // use are in place; the device goes last.
    void TearDown() override {
        for (HHandle h : handles)
            HandleClose(h);
        GrMatSetFileOpsForTest(nullptr);
        GrTexSetFileOpsForTest(nullptr);
        GrFakeFiles::Clear();
        GrRecordedDeviceClose(device);
    }
    // Passes the handle through and remembers it for TearDown. Null is returned but not stored, so
    // a failed creation can still be checked by the test. A handle that a test closes itself must
    // not go through here, or it would be closed twice.
    template <typename H>
    H Keep(H h) {
        if (h)
            handles.push_back(HandleOf(h));
        return h;
    }
    static CGrMaterial *M(HGrMaterial h) { return GrMaterialResolve(h); }
    // Builds a material from ops with the fixture's textures, layer i using tex[i]. As there are
    // four textures, ops may have at most four entries, and flags must be empty or have one entry
    // per op. Empty flags are passed as null.
    HGrMaterial Layers(std::vector<uint32_t> ops, std::vector<uint32_t> flags = {}, uint32_t publicFlags = 0,
                       uint32_t sortOrder = 0) {
        return Keep(GrMaterialCreate(uint32_t(ops.size()), tex, ops.data(), flags.empty() ? nullptr : flags.data(),
                                     nullptr, nullptr, publicFlags, sortOrder));
    }
    // Every pass of a material through slot 23 with one budget.
    std::vector<Pass> Passes(CGrMaterial *m, uint32_t budget, uint32_t *result = nullptr) {
        // Works like PackAll, but goes through the callback table by implementation id, which is
        // how a back end asks. That covers materials built from layers, stages, programs and files
        // alike.
        uint32_t implId = 0;
        GrMaterialGetRenderInfo(m, &implId, nullptr, nullptr, nullptr, nullptr);
        std::vector<Pass> out;
        std::vector<uint32_t> capacities;
        for (uint32_t pass = 0; pass < 16; ++pass) {
            capacities.push_back(budget);
            Pass records(budget);
            uint32_t flags = 0, last = 0;
            const uint32_t r = GrDdiGetCallbacks()->getMaterialPass(implId, pass, capacities.data(), records.data(),
                                                                     &flags, &last);
            // Overwritten on each round, so the caller gets the return value of the last pass
            // asked for. A default pass reports 0 and also sets the last flag, which ends the
            // loop.
            if (result)
                *result = r;
            records.resize(capacities[pass]);
            out.push_back(records);
            if (last)
                break;
        }
        return out;
    }
    HGrMaterial FromMemory(const std::string &fixture, uint32_t textures, uint32_t transforms = 0,
                           uint32_t flags = 0) {
        // The map entries differ from their own indices so that a test can see the mapping happen:
        // file index 1 has to come out as 6. It has four entries, which limits the transforms
        // argument to 4.
        static const uint32_t kMap[4] = {5, 6, 7, 8};
        // Kept in a member so that the bytes outlive this call. The next FromMemory in the same
        // test replaces them.
        fixtureBytes = Fixture(fixture);
        return Keep(GrMaterialCreateFromMemory(uint32_t(fixtureBytes.size()), fixtureBytes.data(), textures, tex,
                                               transforms, transforms ? kMap : nullptr, flags));
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    HGrTexture tex[4] = {};
    std::vector<HHandle> handles;
    Bytes fixtureBytes;
};

// The outputs of GrMaterialGetRenderInfo are optional, and null is passed for the ones not wanted
// here.
uint32_t ImplFlags(CGrMaterial *m) {
    uint32_t f = 0;
    GrMaterialGetRenderInfo(m, nullptr, &f, nullptr, nullptr, nullptr);
    return f;
}

uint32_t SortOrder(CGrMaterial *m) {
    uint32_t s = 0;
    GrMaterialGetRenderInfo(m, nullptr, nullptr, nullptr, nullptr, &s);
    return s;
}

}  // namespace

TEST_F(GrMaterial, LayersBelowTheHighestOpaqueLayerAreDropped) {
    // Layer 1 has op 0 and is opaque, so layer 0 beneath it cannot be seen. The texture set
    // therefore starts at tex[1], and the single pass has three records: two stages and the end.
    HGrMaterial h = Layers({7, 0, 7});
    ASSERT_TRUE(h);
    CGrMaterial *m = M(h);
    ASSERT_EQ(m->textureSet->textures.count, 2u);
    EXPECT_EQ(m->textureSet->textures.data[0], GrTextureResolve(HandleOf(tex[1])));
    EXPECT_EQ(m->textureSet->textures.data[1], GrTextureResolve(HandleOf(tex[2])));
    // Layers {0, 7}: an opaque bottom, not translucent.
    EXPECT_FALSE(ImplFlags(m) & (kGrImplTranslucent | kGrImplNotOpaque));
    const std::vector<Pass> passes = Passes(m, 8);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].size(), 3u);
}

TEST_F(GrMaterial, SortOrderFollowsTranslucencyAndStencilFlags) {
    struct Case {
        uint32_t op, publicFlags, requested, expected;
        const char *log;
    };
    // A request of 0 lets the material choose: 2 when opaque, 11 when translucent, or 12 to 14 by
    // stencil flag, which also wins over translucency in the last row. A request that does not
    // suit the material is logged and replaced by that choice: an opaque layer asking for 5 gets
    // 2, while a translucent one keeps its 5.
    const Case cases[] = {
        {0, 0, 0, 2, nullptr},
        {7, 0, 0, 11, nullptr},
        {7, 0, 2, 11, "Sort order 2 not valid for translucent material"},
        {7, 0, 1, 11, "Sort order 1 not valid for translucent material"},
        {7, 0, 5, 5, nullptr},
        {0, 0, 5, 2, "Sort order 5 not valid for opaque material"},
        {0, 0, 16, 2, "Sort order 16 not valid for opaque material"},
        {0, 0, 13, 13, nullptr},
        {0, 0, 3, 3, nullptr},
        {0, kGrMatStencilInc, 0, 12, nullptr},
        {0, kGrMatStencilDec, 0, 13, nullptr},
        {7, kGrMatStencilLess, 0, 14, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " requested " + std::to_string(c.requested));
        LogCapture log;
        HGrMaterial h = Layers({c.op}, {}, c.publicFlags, c.requested);
        ASSERT_TRUE(h);
        EXPECT_EQ(SortOrder(M(h)), c.expected);
        const std::string lines = log.Take();
        if (c.log)
            EXPECT_NE(lines.find(c.log), std::string::npos) << lines;
        else
            EXPECT_EQ(lines.find("Sort order"), std::string::npos) << lines;
    }
}

TEST_F(GrMaterial, OpMaterialFlagsFollowTheLayers) {
    // Bits in set must all be present and bits in clear all absent; flags in neither are not
    // looked at, so a row pins down just the rule it is about.
    struct Case {
        std::vector<uint32_t> ops, flags;
        uint32_t publicFlags, set, clear;
    };
    const uint32_t T = kGrImplTranslucent, X = kGrImplMixedBlend, N = kGrImplNotOpaque;
    // Two layers with op 3 blend the same way and are translucent without being mixed, whereas ops
    // 3 and 13 differ and count as mixed. Op 7 is mixed even by itself.
    const Case cases[] = {
        {{7}, {}, 0, T | X | N | kGrImplCullCcw, 0},
        {{3, 3}, {}, 0, T | N, X},
        {{3, 13}, {}, 0, T | X | N, 0},
        {{0}, {}, kGrMatTwoSided | kGrMatAlphaTest, kGrImplCullNone | kGrImplAlphaTest, T | N | kGrImplCullCcw},
        {{7}, {kGrStageOpaqueLayer}, 0, N, T},  // honoured on op 7
        {{3}, {kGrStageOpaqueLayer}, 0, T, 0},  // not on op 3
        {{0}, {0x1 | 0x20}, 0, kGrImplLighting, kGrImplDrawColour},
        {{0}, {0x2 | 0x8}, 0, kGrImplDrawColour, kGrImplLighting},
        {{0}, {kGrStageBlendDraw}, 0, kGrImplBlendDraw, 0},
        {{0, 3}, {0, kGrStageWireframe}, 0, kGrImplWireframe, 0},
        {{0}, {}, kGrMatStencilDec, kGrImplCullCw | 0x1000000, 0},
    };
    for (const Case &c : cases) {
        HGrMaterial h = Layers(c.ops, c.flags, c.publicFlags);
        ASSERT_TRUE(h);
        const uint32_t f = ImplFlags(M(h));
        EXPECT_EQ(f & c.set, c.set) << std::hex << f;
        EXPECT_EQ(f & c.clear, 0u) << std::hex << f;
    }
}

TEST_F(GrMaterial, SortFlagsKeptOnlyWhenPassesCannotShareABlend) {
    // Follows the mixed-blend rule of the flag table above: op 7 is mixed and keeps the sort flag,
    // while two layers with op 3 blend alike and have it cleared.
    EXPECT_EQ(M(Layers({7}, {}, 0x40000))->flags, 0x40000u);
    EXPECT_EQ(M(Layers({3, 3}, {}, 0x40000))->flags, 0u);
}

TEST_F(GrMaterial, EqualArgumentsShareOneObject) {
    HGrMaterial a = Layers({0, 3});
    HGrMaterial b = Layers({0, 3});
    HGrMaterial c = Layers({0, 13});
    // Sharing works on three levels. This flag makes a separate material, but it does not change
    // how the layers are drawn, so the implementation stays common. Material c has other ops and
    // so its own implementation, yet uses the same two textures and thus the same texture set.
    HGrMaterial d = Layers({0, 3}, {}, kGrMatNoFog);  // a public flag outside the mapping
    EXPECT_EQ(M(a), M(b));
    EXPECT_NE(M(a), M(c));
    EXPECT_NE(M(a), M(d));
    EXPECT_EQ(M(a)->impl, M(d)->impl);  // the implementation is still shared
    EXPECT_EQ(M(a)->textureSet, M(c)->textureSet);
    // One reference each for handles a and b. Neither c nor d adds to it, although they share
    // parts of the material.
    EXPECT_EQ(M(a)->RefCount(), 2u);
}

TEST_F(GrMaterial, CallerStageFlagRulesAreAssertions) {
    const uint32_t ops[] = {0, 3};
    // One broken rule per row: no texture stage without a combination, half a combination (0x1 or
    // 0x8 alone), three combination bits at once, kGrStageBlendDraw together with a combination on
    // the same layer, and the same clash spread over two layers.
    const uint32_t bad[][2] = {{kGrStageNoTexStage, 0}, {0x1, 0}, {0x8, 0}, {0x1 | 0x8 | 0x20, 0},
                               {kGrStageBlendDraw | 0x1 | 0x8, 0}, {kGrStageBlendDraw, 0x2 | 0x10}};
    for (const auto &flags : bad)
        EXPECT_ASSERTS(GrMaterialCreate(2, tex, ops, flags, nullptr, nullptr, 0, 0));
    const uint32_t badOp[] = {16};
    EXPECT_ASSERTS(GrMaterialCreate(1, tex, badOp, nullptr, nullptr, nullptr, 0, 0));
    // The sort-order table shows 16 being logged and replaced; 17 is outside the range altogether
    // and is treated as a caller error.
    EXPECT_ASSERTS(GrMaterialCreate(1, tex, ops, nullptr, nullptr, nullptr, 0, 17));
}

TEST_F(GrMaterial, DescribedStagesTakeTheirArgumentsFromTheStageFlags) {
    // Texture with the draw colour through op 3: one stage 0x101.
    const std::vector<Pass> passes = Passes(M(Layers({0}, {0x9})), 8);
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].size(), 2u);
    EXPECT_EQ(passes[0][0].colourArgs, 0x101u);
    EXPECT_EQ(passes[0][0].colourOp, 3u);
    EXPECT_EQ(passes[0][0].alphaOp, 16u);
    EXPECT_EQ(passes[0][0].texArray, 0u);
    EXPECT_EQ(passes[0][1].texArray, kGrNoTexArray);
    // Op 7 reads texture colour and alpha, both selected.
    const Pass blend = Passes(M(Layers({7})), 8)[0];
    EXPECT_EQ(blend[0].colourArgs, 0x3u);
    EXPECT_EQ(blend[0].colourOp, 0u);
    EXPECT_EQ(blend[0].alphaOp, 0u);
    EXPECT_EQ(blend[1].colourOp, 7u);
    // Texture coordinates and transforms reach the records.
    const uint32_t ops[] = {0, 3};
    const uint32_t flags[] = {0, kGrStageTransform};
    const int32_t arrays[] = {1, -2};
    // Layer 0 lacks kGrStageTransform, so its index 9 must be ignored. The ranges below are the
    // highest index in use plus one: transform 4 gives 5, not 10, and array 1 gives 2. The -2
    // names generated coordinates, so it sets the generated flags and does not count towards the
    // range.
    const int32_t transforms[] = {9, 4};
    HGrMaterial h = Keep(GrMaterialCreate(2, tex, ops, flags, arrays, transforms, 0, 0));
    const Pass p = Passes(M(h), 8)[0];
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].texArray, 1u);
    EXPECT_EQ(p[0].transform, 0xFFFFFFFFu);  // no transform without the flag
    EXPECT_EQ(int32_t(p[1].texArray), -2);
    EXPECT_EQ(p[1].transform, 4u);
    EXPECT_TRUE(p[1].stageFlags & kGrStageGenerated);
    EXPECT_EQ(GrMaterialGetTexArrayRange(M(h)), 2u);
    EXPECT_EQ(GrMaterialGetTexTransformRange(M(h)), 5u);
    EXPECT_TRUE(ImplFlags(M(h)) & kGrImplGenerated);
}

TEST_F(GrMaterial, StagePassesAndTheirTranslucency) {
    // One stage in each of two passes. The stage arrays are flat over all passes, two entries in
    // total, while the end ops have one entry per pass.
    const uint32_t perPass[] = {1, 1};
    const uint32_t args[] = {0x1, 0x1};
    const uint32_t colourOps[] = {0, 0};
    const uint32_t alphaOps[] = {0, 0};
    HGrTexture textures[] = {tex[0], nullptr};
    struct Case {
        uint32_t ends[2];
        uint32_t set, clear;
    };
    // The end ops alone decide. In {0, 3} the first pass is opaque, so later blending does not
    // make the material translucent. The row {1, 2} shows that not being opaque and being
    // translucent are separate properties.
    const Case cases[] = {
        {{3, 13}, kGrImplTranslucent | kGrImplMixedBlend | kGrImplNotOpaque, 0},
        {{3, 3}, kGrImplTranslucent | kGrImplNotOpaque, kGrImplMixedBlend},
        {{0, 3}, 0, kGrImplTranslucent | kGrImplNotOpaque},
        {{1, 2}, kGrImplNotOpaque, kGrImplTranslucent},
    };
    for (const Case &c : cases) {
        HGrMaterial h = Keep(GrMaterialCreateFromStages(2, c.ends, perPass, 2, args, textures, colourOps, alphaOps,
                                                        nullptr, nullptr, nullptr, 0, 0));
        ASSERT_TRUE(h);
        const uint32_t f = ImplFlags(M(h));
        EXPECT_EQ(f & c.set, c.set) << c.ends[0] << " " << c.ends[1];
        EXPECT_EQ(f & c.clear, 0u) << c.ends[0] << " " << c.ends[1];
    }
    // The passes as built: a stage and the pass end, the null texture without slot.
    const uint32_t ends[] = {19, 3};  // 19 is the mirrored form of 4
    HGrMaterial h = Keep(GrMaterialCreateFromStages(2, ends, perPass, 2, args, textures, colourOps, alphaOps, nullptr,
                                                    nullptr, nullptr, 0, 0));
    const std::vector<Pass> passes = Passes(M(h), 4);
    ASSERT_EQ(passes.size(), 2u);
    // The slot is an index into the texture set. The null texture is not stored there, which is
    // why the second stage has no slot and the set holds one texture, not two.
    EXPECT_EQ(passes[0][0].textureSlot, 0u);
    EXPECT_EQ(passes[1][0].textureSlot, kNone);
    EXPECT_EQ(passes[0][1].colourOp, 4u);
    EXPECT_EQ(passes[0][1].colourArgs, 0x7FFFFFFFu);
    EXPECT_EQ(M(h)->textureSet->textures.count, 1u);
}

TEST_F(GrMaterial, APassThatDoesNotFitGetsTheDefaultPass) {
    // Three stages and the end record need room for four. With a budget of 3 the pass does not
    // fit, so the callback returns 0 and supplies the two-record default pass; the same material
    // with a budget of 4 returns 1.
    const uint32_t perPass[] = {3};
    const uint32_t args[] = {1, 1, 1};
    const uint32_t ops[] = {0, 3, 3};
    const uint32_t ends[] = {0};
    HGrTexture textures[] = {tex[0], tex[1], tex[2]};
    HGrMaterial h = Keep(GrMaterialCreateFromStages(1, ends, perPass, 3, args, textures, ops, ops, nullptr, nullptr,
                                                    nullptr, 0, 0));
    uint32_t result = 1;
    const std::vector<Pass> passes = Passes(M(h), 3, &result);
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].size(), 2u);
    const GrStageRecord expected[2] = {{0x10, 0, 0x10, 0, kNone, kNone, kNone, kNone, kNone},
                                       {0, 0, 24, 0, kNone, kNone, kNone, kNone, kNone}};
    EXPECT_EQ(memcmp(passes[0].data(), expected, sizeof expected), 0);
    EXPECT_EQ(Passes(M(h), 4, &result).size(), 1u);
    EXPECT_EQ(result, 1u);
    // A pass past the last one of a packed material is not there either.
    uint32_t implId = 0;
    GrMaterialGetRenderInfo(M(Layers({0})), &implId, nullptr, nullptr, nullptr, nullptr);
    // Entry 0 stands for the finished pass 0 with its two records, entry 1 is the room offered for
    // pass 1. The material has a single pass, so the answer is the default pass: entry 1 drops
    // from 8 to 2 and the last flag is set, which keeps a back end from asking on.
    uint32_t capacities[2] = {2, 8};
    GrStageRecord records[8];
    uint32_t flags = 0, last = 0;
    EXPECT_EQ(GrDdiGetCallbacks()->getMaterialPass(implId, 1, capacities, records, &flags, &last), 0u);
    EXPECT_EQ(capacities[1], 2u);
    EXPECT_EQ(last, 1u);
}

TEST_F(GrMaterial, ReadinessWaitsForTexturesOnlyWhenAsked) {
    // The file exists but is not readable yet, so the texture stays pending for the whole test.
    // The two materials made from it differ in kGrMatWaitReady alone.
    g_files[u"slow.dds"] = FakeFile{Bytes(16, 0), true, false};
    HGrTexture slow = Keep(GrTextureCreateFromFile(u"slow.dds", 0));
    const uint32_t ops[] = {0};
    HGrMaterial eager = Keep(GrMaterialCreate(1, &slow, ops, nullptr, nullptr, nullptr, 0, 0));
    HGrMaterial waiting = Keep(GrMaterialCreate(1, &slow, ops, nullptr, nullptr, nullptr, kGrMatWaitReady, 0));
    EXPECT_EQ(GrMaterialIsReady(eager), 1u);
    EXPECT_EQ(GrMaterialIsReady(waiting), 0u);
    HGrMaterial ready = Keep(GrMaterialCreate(1, tex, ops, nullptr, nullptr, nullptr, kGrMatWaitReady, 0));
    EXPECT_EQ(GrMaterialIsReady(ready), 1u);
}

TEST_F(GrMaterial, TextureSetIdsFollowTextureChanges) {
    HGrMaterial h = Layers({0, 3});
    uint32_t setId = 0;
    GrMaterialGetRenderInfo(M(h), nullptr, nullptr, &setId, nullptr, nullptr);
    uint32_t count = 0;
    const uint32_t *ids = nullptr;
    GrDdiGetCallbacks()->getTextureSet(setId, &count, &ids);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ids[0], GrTextureResolve(HandleOf(tex[0]))->data->id);
    // Copy on write gives the second texture new data and a new id.
    HGrTexture copy = Keep(GrTextureDuplicate(tex[1]));
    GrTextureMakePrivate(GrTextureResolve(HandleOf(tex[1])));
    // Same set id as before, but the ids are fetched again, since the set has to report the data
    // its textures have now and not what they had when it was built.
    GrDdiGetCallbacks()->getTextureSet(setId, &count, &ids);
    EXPECT_EQ(ids[1], GrTextureResolve(HandleOf(tex[1]))->data->id);
    EXPECT_NE(ids[1], GrTextureResolve(HandleOf(copy))->data->id);
}

TEST_F(GrMaterial, PrepareSendsTheImplementationOfValidMaterials) {
    HGrMaterial h = Layers({0});
    uint32_t implId = 0;
    GrMaterialGetRenderInfo(M(h), &implId, nullptr, nullptr, nullptr, nullptr);
    GrDevicePrepareMaterial(device, h);
    // An assertion that stops the test, because calling back() on an empty list is undefined.
    ASSERT_FALSE(backEnd.seen.empty());
    EXPECT_EQ(backEnd.seen.back().code, uint32_t(DDI_CMD_PREPARE_PROGRAM));
    EXPECT_EQ(backEnd.seen.back().As<DdiCmdPrepareProgram>().implementationId, implId);
    backEnd.Clear();
    // This fixture loads as an invalid material, so preparing it must return 0 and send nothing.
    // The record was cleared just before so that the earlier command does not count.
    HGrMaterial invalid = FromMemory("header_only", 0);
    EXPECT_EQ(GrDevicePrepareMaterial(device, invalid), 0u);
    EXPECT_TRUE(backEnd.seen.empty());
}

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------
TEST_F(GrMaterial, ProgramsAreSharedByBytesAndKind) {
    const uint32_t bytes[] = {0xFFFF0101, 1, 2};
    const uint32_t other[] = {0xFFFF0101, 1, 3};
    const char *names1[] = {"fogColour"};
    const char *names2[] = {"waterTint", "time"};
    // a and b have the same bytes and kind but different names, and resolve to one program, so
    // names do not take part in the match. c differs in kind alone and d in its last word, and
    // both get programs of their own.
    HGrMaterialProgram a = Keep(GrMaterialProgramCreate(0, sizeof bytes, bytes, 1, names1));
    HGrMaterialProgram b = Keep(GrMaterialProgramCreate(0, sizeof bytes, bytes, 2, names2));
    HGrMaterialProgram c = Keep(GrMaterialProgramCreate(1, sizeof bytes, bytes, 0, nullptr));
    HGrMaterialProgram d = Keep(GrMaterialProgramCreate(0, sizeof other, other, 1, names1));
    CGrMatProgram *pa = GrMatProgramResolve(a);
    EXPECT_EQ(pa, GrMatProgramResolve(b));
    EXPECT_NE(pa, GrMatProgramResolve(c));
    EXPECT_NE(pa, GrMatProgramResolve(d));
    uint32_t size = 0, nameCount = 0;
    const uint8_t *data = nullptr;
    const char *const *names = nullptr;
    GrDdiGetCallbacks()->getMaterialProgram9(GrMatProgramId(pa), &size, &data, &nameCount, &names);
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_EQ(memcmp(data, bytes, size), 0);
    ASSERT_EQ(nameCount, 1u);  // the first list stays
    EXPECT_STREQ(names[0], "fogColour");
    GrDdiGetCallbacks()->getMaterialProgram10(GrMatProgramId(GrMatProgramResolve(c)), &size, &data, &nameCount,
                                              &names);
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_EQ(nameCount, 0u);
    EXPECT_EQ(names, nullptr);
    EXPECT_TRUE(GrIdFind(kGrIdProgramArg, GrMatProgramId(GrMatProgramResolve(c))));
    EXPECT_ASSERTS(GrMaterialProgramCreate(0, 0, bytes, 0, nullptr));
}

TEST_F(GrMaterial, ProgramMaterialsPrebuildTheirPasses) {
    const uint32_t pixel[] = {0xFFFF0101, 7};
    const uint32_t vertex[] = {0xFFFE0101, 7};
    HGrMaterialProgram p0 = Keep(GrMaterialProgramCreate(0, sizeof pixel, pixel, 0, nullptr));
    HGrMaterialProgram p1 = Keep(GrMaterialProgramCreate(1, sizeof vertex, vertex, 0, nullptr));
    HGrMaterialProgram programs[] = {p0, p1};
    HGrMaterialProgram fallbacks[] = {nullptr, p0};
    // The first pass takes two textures and the second none, so tex and arrays are read as one
    // flat list of two. Each pass gets a record per texture plus the end, which gives sizes 3 and
    // 1. The program and fallback ids sit in the end record.
    const uint32_t counts[] = {2, 0};
    const uint32_t ends[] = {0, 3};
    const int32_t arrays[] = {0, 1};
    HGrMaterial h = Keep(GrMaterialCreateFromPrograms(2, programs, fallbacks, counts, tex, nullptr, arrays, nullptr,
                                                      ends, kGrMatUseLighting, 0));
    ASSERT_TRUE(h);
    const std::vector<Pass> passes = Passes(M(h), 4);
    ASSERT_EQ(passes.size(), 2u);
    ASSERT_EQ(passes[0].size(), 3u);
    ASSERT_EQ(passes[1].size(), 1u);
    EXPECT_EQ(passes[0][1].textureSlot, 1u);
    EXPECT_EQ(passes[0][1].colourArgs, 3u);
    EXPECT_EQ(passes[0][2].programId, GrMatProgramId(GrMatProgramResolve(p0)));
    EXPECT_EQ(passes[0][2].fallbackProgramId, kNone);
    EXPECT_EQ(passes[1][0].fallbackProgramId, GrMatProgramId(GrMatProgramResolve(p0)));
    const uint32_t f = ImplFlags(M(h));
    EXPECT_EQ(f & (kGrImplProgram | kGrImplFallbacks | kGrImplLighting),
              kGrImplProgram | kGrImplFallbacks | kGrImplLighting);
    // The first end op is 0, so the material counts as opaque although the second pass uses op 3,
    // just as with stage materials.
    EXPECT_FALSE(f & kGrImplTranslucent);
    EXPECT_EQ(GrMaterialGetTexArrayRange(M(h)), 2u);
    HGrMaterial again = Keep(GrMaterialCreateFromPrograms(2, programs, fallbacks, counts, tex, nullptr, arrays,
                                                          nullptr, ends, kGrMatUseLighting, 0));
    EXPECT_EQ(M(again), M(h));
}

// ---------------------------------------------------------------------------
// Material files
// ---------------------------------------------------------------------------
TEST_F(GrMaterial, FileProblemsAreLoggedAndLeaveTheMaterialInvalid) {
    struct Case {
        const char *fixture;
        uint32_t textures, transforms;
        const char *log;
        uint32_t valid;
    };
    // Too few textures or transforms make the material invalid, while too many are logged and
    // tolerated: a file that wants 3 textures fails with 2 and is valid with 4. Rows with a null
    // log expect silence, and some of those still end up invalid.
    const Case cases[] = {
        {"short7", 1, 0, "Failed to load material from 'm.qmat': No or insufficient data", 0},
        {"bad_signature", 1, 0, "Failed to load material from 'm.qmat': Incorrect signature", 0},
        {"version3", 1, 0, "Failed to load material from 'm.qmat': Incorrect version", 0},
        {"header_only", 1, 0, nullptr, 0},
        {"array_range9", 1, 0, "Material texArrayRange 9 invalid.", 0},
        {"transform_range9", 1, 0, "Material texTransformRange 9 invalid.", 0},
        {"three_textures", 2, 0, "Material expected 3 textures but got 2.", 0},
        {"three_textures", 4, 0, "Material expected 3 textures but got 4.", 1},
        {"three_textures", 3, 0, nullptr, 1},
        {"collage", 1, 0, "Material 'm.qmat' texture types 0x1 don't match collage 0x0!", 1},
        {"two_transforms", 1, 1, "Material m.qmat expected 2 texture transform indices but got 1.", 0},
        {"two_transforms", 1, 3, "Material m.qmat expected 2 texture transform indices but got 3.", 1},
        {"chunk_overrun", 1, 0, nullptr, 0},
        {"grmt_short", 1, 0, nullptr, 0},
        {"basic", 1, 0, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " with " + std::to_string(c.textures) + " textures");
        g_files[u"m.qmat"] = FakeFile{Fixture(c.fixture)};
        static const uint32_t kMap[3] = {0, 1, 2};
        LogCapture log;
        // Not passed to Keep, because the handle is closed at the end of each round.
        HGrMaterial h = GrMaterialCreateFromFile(u"m.qmat", c.textures, tex, c.transforms, kMap, 0);
        ASSERT_TRUE(h);
        // Asked before the log is taken, since a query may be what completes the load and the
        // messages belong to that load.
        EXPECT_EQ(GrMaterialIsValid(M(h)), c.valid);
        const std::string lines = log.Take();
        // The silent rows search for "aterial" so that both "Material" and "material" are caught.
        if (c.log)
            EXPECT_NE(lines.find(c.log), std::string::npos) << lines;
        else
            EXPECT_EQ(lines.find("aterial"), std::string::npos) << lines;
        HandleClose(HandleOf(h));  // the entry goes with its data: the next case reads anew
    }
}

TEST_F(GrMaterial, MissingFilesAndArchiveNames) {
    LogCapture log;
    HGrMaterial h = Keep(GrMaterialCreateFromFile(u"none.qmat", 1, tex, 0, nullptr, 0));
    EXPECT_NE(log.Take().find("Material 'none.qmat' file not found"), std::string::npos);
    EXPECT_EQ(GrMaterialIsValid(M(h)), 0u);
    // An archive file that has not arrived: no message, invalid.
    char16_t archiveName[4];
    // Turns a numeric file id into the short name under which archive files are looked up. Nothing
    // is stored for this id, which counts as not arrived yet, unlike the plain name above, which
    // is reported as not found.
    FileIdToName(0x1234, archiveName);
    HGrMaterial a = Keep(GrMaterialCreateFromFile(archiveName, 1, tex, 0, nullptr, 0));
    // Relies on Take having emptied the capture above; otherwise the first message would still be
    // in it.
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(GrMaterialIsValid(M(a)), 0u);
    // A bad archive file is named by its id.
    char16_t other[4];
    FileIdToName(0x2345, other);
    g_files[other] = FakeFile{Fixture("version3")};
    Keep(GrMaterialCreateFromFile(other, 1, tex, 0, nullptr, 0));
    // Archive names are not readable text, so the message shows the id in six hex digits: 0x2345
    // becomes 0x002345.
    EXPECT_NE(log.Take().find("Failed to load material from '0x002345': Incorrect version"), std::string::npos);
}

TEST_F(GrMaterial, FilesLoadAsynchronouslyAndShareOneRead) {
    g_files[u"slow.qmat"] = FakeFile{Fixture("translucent"), true, false};
    HGrMaterial a = Keep(GrMaterialCreateFromFile(u"slow.qmat", 1, tex, 0, nullptr, 0));
    // The extra flag makes a second material on the same file. Both wait for the same data, so the
    // file may be read just once.
    HGrMaterial b = Keep(GrMaterialCreateFromFile(u"slow.qmat", 1, tex, 0, nullptr, kGrMatTwoSided));
    EXPECT_NE(M(a), M(b));
    EXPECT_EQ(static_cast<CGrMatImpl *>(M(a)->impl)->IsFileBased(), 1u);
    GrMaterialFrameUpdate();
    EXPECT_EQ(g_reads, 0u);  // not readable yet
    // Simulates the arrival of the file. The earlier frame update had to leave it alone, and the
    // next frame end picks it up without anyone querying the material.
    g_files[u"slow.qmat"].readable = true;
    GrDeviceEndFrame(device);  // the frame end polls the files
    EXPECT_EQ(g_reads, 1u);
    EXPECT_EQ(SortOrder(M(a)), 11u);
    EXPECT_EQ(SortOrder(M(b)), 11u);
    EXPECT_TRUE(ImplFlags(M(a)) & kGrImplTranslucent);
    EXPECT_EQ(g_reads, 1u);
    const std::vector<Pass> passes = Passes(M(a), 8);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].back().colourOp, 7u);  // file op 6 is the alpha blend
}

TEST_F(GrMaterial, AQueryWaitsForTheFile) {
    g_files[u"wait.qmat"] = FakeFile{Fixture("basic"), true, false};
    HGrMaterial h = Keep(GrMaterialCreateFromFile(u"wait.qmat", 1, tex, 0, nullptr, 0));
    EXPECT_EQ(g_reads, 0u);
    // No frame update runs in this test, so the query itself has to bring the file in, even though
    // the fake still reports it as not readable. The read count goes from 0 to 1 across this call.
    EXPECT_EQ(GrMaterialIsValid(M(h)), 1u);
    EXPECT_EQ(g_reads, 1u);
    uint32_t implId = 0;
    GrMaterialGetRenderInfo(M(h), &implId, nullptr, nullptr, nullptr, nullptr);
    // The count starts at 9 so that the 0 expected below shows that the callback wrote it.
    uint32_t flags = 0, count = 9;
    const uint32_t *map = nullptr;
    const auto *chunk = static_cast<const uint8_t *>(
        GrDdiGetCallbacks()->findMaterialChunk(implId, GrMatTag("DX9S"), &flags, &count, &map));
    ASSERT_TRUE(chunk);
    // The returned pointer is to the start of the chunk; its text begins eight bytes in.
    EXPECT_EQ(memcmp(chunk + 8, "high", 4), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GrDdiGetCallbacks()->isMaterialFileBased(implId), 1u);
}

TEST_F(GrMaterial, FileLayersAreMappedAndNormalised) {
    // Combination bits 0x1 and 0x2 together: both go, then the draw colour.
    Pass p = Passes(M(FromMemory("two_combinations", 1)), 8)[0];
    ASSERT_EQ(p.size(), 2u);
    // The mask keeps the low seven flag bits, which hold the combination bits, so other stage
    // flags do not disturb the comparison.
    EXPECT_EQ(p[0].stageFlags & 0x7F, 0u);
    EXPECT_EQ(p[0].colourArgs, 0x1u);
    EXPECT_EQ(p[0].colourOp, 0u);
    // One combination with the draw colour: stage flags 0x9.
    p = Passes(M(FromMemory("draw_combination", 1)), 8)[0];
    EXPECT_EQ(p[0].stageFlags & 0x7F, 0x9u);
    EXPECT_EQ(p[0].colourArgs, 0x101u);
    EXPECT_EQ(p[0].colourOp, 3u);
    // A texArray outside -3.. becomes the camera-space normal.
    p = Passes(M(FromMemory("generated", 1)), 8)[0];
    EXPECT_EQ(int32_t(p[0].texArray), -2);
    // The transform index goes through the caller's map.
    p = Passes(M(FromMemory("two_transforms", 1, 2)), 8)[0];
    // FromMemory maps {0, 1} to {5, 6}, so 6 means that the file's index was 1 and went through
    // the map.
    EXPECT_EQ(p[0].transform, 6u);
    // An unknown op is op 0, an unknown sort code sort order 2.
    CGrMaterial *m = M(FromMemory("unknown_op", 1));
    EXPECT_EQ(SortOrder(m), 2u);
    EXPECT_EQ(Passes(m, 8)[0].back().colourOp, 0u);
}

// A layer whose only stage flag is "no texture stage of its own" keeps its
// plain stage: the flag goes when no combination bit survives, instead of
// reaching the packer, which cannot place such a layer.
TEST_F(GrMaterial, FileLayerWithoutCombinationKeepsItsTextureStage) {
    uint32_t result = 0;
    LogCapture log;
    const std::vector<Pass> passes = Passes(M(FromMemory("no_stage_alone", 1)), 8, &result);
    EXPECT_EQ(result, 1u);
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].size(), 2u);
    EXPECT_EQ(passes[0][0].textureSlot, 0u);
    EXPECT_FALSE(passes[0][0].stageFlags & kGrStageNoTexStage);
    EXPECT_EQ(log.Take(), "");
    // With a combination the flag stays and the layer gets no texture stage.
    const std::vector<Pass> two = Passes(M(FromMemory("no_stage_two_layers", 2)), 8, &result);
    // A result of 1 shows that these are the material's own passes. Without it the loop below
    // would prove nothing, since the default pass has no texture slots either.
    EXPECT_EQ(result, 1u);
    for (const Pass &pass : two) {
        for (const GrStageRecord &r : pass)
            EXPECT_NE(r.textureSlot, 1u);
    }
}

// Layers that break what the packer and the records rely on take the
// default pass, logged with the material's name, never an assertion or a
// read past the data.
TEST_F(GrMaterial, UnplaceableFileLayersGetTheDefaultPass) {
    const struct {
        const char *fixture;
        uint32_t textures, transforms;
    } cases[] = {
        {"texture_index_beyond", 1, 0}, {"transform_index_beyond", 1, 1}, {"grsn_outside", 1, 0},
        {"grsn_huge_count", 1, 0},      {"grsn_wrapping_offset", 1, 0},   {"grsn_short", 1, 0},
        {"no_layers", 1, 0},            {"many_layers", 4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        // The same name is used for each case. The handle is closed at the end of the round so
        // that the next one reads the new bytes and not the entry of the case before.
        g_files[u"bad.qmat"] = FakeFile{Fixture(c.fixture)};
        LogCapture log;
        static const uint32_t kMap[1] = {0};
        HGrMaterial h = GrMaterialCreateFromFile(u"bad.qmat", c.textures, tex, c.transforms, kMap, 0);
        ASSERT_TRUE(h);
        // Starts at 1, so the 0 checked below must have come from the callback.
        uint32_t result = 1;
        const std::vector<Pass> passes = Passes(M(h), 8, &result);
        EXPECT_EQ(result, 0u);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].size(), 2u);
        EXPECT_EQ(passes[0][0].colourArgs, 0x10u);
        HandleClose(HandleOf(h));
        const std::string lines = log.Take();
        // Compares the start of the name: rfind from position 0 can match nowhere else. Fixtures
        // starting with "grsn" are checked for the default pass but not for this message.
        if (std::string(c.fixture).rfind("grsn", 0) != 0) {
            EXPECT_NE(lines.find("Material 'bad.qmat' has texture layers that cannot be drawn"), std::string::npos)
                << lines;
        }
    }
}

TEST_F(GrMaterial, WantedTexturesFollowTheFileMasks) {
    HGrMaterial h = FromMemory("masks", 2);
    CGrMaterial *m = M(h);
    uint32_t deviceId = GrDeviceGetCurrentId();
    const uint32_t id0 = GrTextureResolve(HandleOf(tex[0]))->data->id;
    const uint32_t id1 = GrTextureResolve(HandleOf(tex[1]))->data->id;
    // Marks the textures for one level, flushes, and returns the ids in the resulting create
    // commands. The record is cleared between the two steps, so just what the flush sends is
    // counted.
    auto wanted = [&](uint32_t level) {
        GrMaterialMarkTexturesWanted(m, deviceId, level, 0);
        backEnd.Clear();
        GrDeviceFlush(device);
        std::vector<uint32_t> ids;
        for (const GrSeen &s : backEnd.seen) {
            if (s.code != DDI_CMD_CREATE_TEXTURES)
                continue;
            const uint32_t words = s.As<DdiCmdCreateTextures>().wordCount;
            // The command header is followed by a bit mask, one bit per texture id: bit b of word
            // w means id 32 * w + b, so bit 3 of word 1 is id 35. The words are copied out with
            // memcpy because the recorded bytes need not be aligned for a uint32_t.
            for (uint32_t w = 0; w < words; ++w) {
                uint32_t bits;
                memcpy(&bits, s.bytes.data() + sizeof(DdiCmdCreateTextures) + 4 * w, 4);
                for (uint32_t b = 0; b < 32; ++b) {
                    if (bits >> b & 1)
                        ids.push_back(32 * w + b);
                }
            }
        }
        return ids;
    };
    // The two textures are wanted at opposite levels, and level 3 wants neither, so a result that
    // ignored the level or swapped the masks would fail.
    EXPECT_EQ(wanted(0), std::vector<uint32_t>{id1});
    EXPECT_EQ(wanted(1), std::vector<uint32_t>{id0});
    EXPECT_EQ(wanted(3), std::vector<uint32_t>{});
}

TEST_F(GrMaterial, MemoryDataIsSharedByContent) {
    HGrMaterial a = FromMemory("basic", 1);
    HGrMaterial b = FromMemory("basic", 1);
    HGrMaterial c = FromMemory("collage", 1);
    // The second call loads the fixture into a new buffer, so the two materials are matched by
    // their bytes and not by the address of the data.
    EXPECT_EQ(M(a), M(b));
    EXPECT_NE(M(a)->impl, M(c)->impl);
    EXPECT_EQ(SortOrder(M(a)), 2u);  // sort code 1
    // Layer materials lose their sort flags when the passes blend alike; a material from file data
    // keeps them even when opaque.
    EXPECT_EQ(M(FromMemory("basic", 1, 0, 0x20000))->flags, 0x20000u);  // the sort rule is not theirs
    EXPECT_ASSERTS(FromMemory("basic", 1, 0, kGrMatDualLight));
}
