// Screen post-processing: the update against a numpy float32 model
// (postproc_model.py), the effect rules' own cases, the frame's render order
// on the recording back end, the targets' size rules, and the embedded pass
// materials read by an independent python reader (postproc_qmat_reader.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrModelScene.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Mdl/PostProcInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Drives the post-processing module through its setters, steps it with PostProcUpdate and checks
// what its test accessors report. The first test logs random calls and the resulting state for a
// Python model to replay; other state tests compare with values worked out here. The frame tests
// render on a test device and look at the list of drawn passes, the targets and the material build
// count. Module state lasts from call to call, so the fixtures reset it before and after each
// test. Floats are logged as their bit patterns, so that decimal rounding can neither hide nor
// cause a mismatch.
std::string Hex(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    char text[12];
    snprintf(text, sizeof text, "%08x", bits);
    return text;
}

// Same eight-digit form as Hex, for colours that are already 32-bit words.
std::string HexWord(uint32_t w) {
    char text[12];
    snprintf(text, sizeof text, "%08x", w);
    return text;
}

// Every test starts from a shut-down module in its start state.
class PostProcState : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // Reset afterwards too, so that tests outside this fixture do not inherit channels or fades.
    void TearDown() override { Fresh(); }
    static void Fresh() { PostProcResetForTest(); }
};

TEST_F(PostProcState, UpdateMatchesTheFloat32ModelBitForBit) {
    TempDir dir;
    const std::string path = dir.Path() + "/postproc_cases.txt";
    std::ofstream out(path);
    // The script never has to reproduce these random numbers: each argument is logged with its
    // call, so a library whose distribution yields other values still gives a valid run.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Writes two lines per step: the time step, then "=" with eleven floats and the two flag words
    // in hexadecimal. The order of the fields is the format the script reads.
    auto update = [&](float dt) {
        PostProcUpdate(dt);
        const PostProcStateForTest s = PostProcGetStateForTest();
        out << "update " << Hex(dt) << "\n=";
        for (float v : {s.master, s.masterVelocity, s.bloomAmount, s.motion[0], s.motion[1], s.tint[0], s.tint[1],
                        s.tintColor[0], s.tintColor[1], s.tintColor[2], s.phase})
            out << ' ' << Hex(v);
        char tail[32];
        snprintf(tail, sizeof tail, " %x %x\n", s.channelFlags, s.effectBits);
        out << tail;
    };
    for (int round = 0; round < 40; ++round) {
        // Picks 0 to 7 call a setter; 8 falls to the default, a round in which the state just runs
        // on.
        const uint32_t pick = rng() % 9;
        const float a = unit(rng), b = unit(rng) * 2.0f, c = unit(rng) * 3.0f;
        const uint32_t color = rng();
        switch (pick) {
        case 0:
            // The added 0.2 keeps the fade time away from zero.
            PostProcFadeIn(0.2f + a);
            out << "fadein " << Hex(0.2f + a) << '\n';
            break;
        case 1: {
            // Rounds divisible by 3 use a time of exactly 0, the immediate fade-out, which random
            // values would hardly ever hit; the others stay below half a second.
            const float t = round % 3 ? 0.5f * a : 0.0f;
            PostProcFadeOut(t);
            out << "fadeout " << Hex(t) << '\n';
            break;
        }
        case 2: {
            const uint32_t mode = rng() % 2;
            PostProcSetBase(mode, a * 0.3f);
            out << "base " << mode << ' ' << Hex(a * 0.3f) << '\n';
            break;
        }
        case 3:
            // b runs up to 2, so amounts above 1 are covered.
            PostProcSetBloom(b);
            out << "bloom " << Hex(b) << '\n';
            break;
        case 4:
            PostProcSetDistortion(a * 0.05f, b, c);
            out << "distort " << Hex(a * 0.05f) << ' ' << Hex(b) << ' ' << Hex(c) << '\n';
            break;
        case 5:
            PostProcSetMotionBlur(a, 1.0f + a);
            out << "motion " << Hex(a) << ' ' << Hex(1.0f + a) << '\n';
            break;
        case 6:
            PostProcSetTint(color, a, b * 0.5f);
            out << "tint " << HexWord(color) << ' ' << Hex(a) << ' ' << Hex(b * 0.5f) << '\n';
            break;
        case 7:
            PostProcSetDefaults(color, a * 0.2f, 1.0f - a * 0.1f);
            out << "defaults " << HexWord(color) << ' ' << Hex(a * 0.2f) << ' ' << Hex(1.0f - a * 0.1f) << '\n';
            break;
        default:
            break;
        }
        // Six short steps of under 0.1 s each, so the next setter often arrives while values are
        // still moving.
        for (int frame = 0; frame < 6; ++frame)
            update(unit(rng) * 0.1f);
    }
    out.close();
    const std::string script = VdSourcePath("/tests/Engine/Mdl/postproc_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    // 40 rounds of 6 updates make the 240 compared steps; changing either loop changes this text.
    EXPECT_EQ(run.output, "ok 240\n");
}

TEST_F(PostProcState, TheEffectRulesOwnCases) {
    // Two updates of 0.5 s with master time 1: four smoothing steps in all.
    PostProcFadeIn(1.0f);
    PostProcSetBloom(0.5f);
    PostProcUpdate(0.5f);
    PostProcUpdate(0.5f);
    float x = 0.0f, v = 0.0f;
    // Four steps for two updates means that each update smooths twice. The comparison is exact, so
    // the module must take the same steps in the same order, not one longer step. v is used again
    // below.
    for (int i = 0; i < 4; ++i)
        SmoothCD(&x, 1.0f, &v, 1.0f, 0.5f);
    EXPECT_EQ(PostProcGetStateForTest().master, x);
    EXPECT_EQ(PostProcGetStateForTest().masterVelocity, v);

    // Fading out at once keeps the velocity; with velocity 0 the next update
    // clears every channel.
    PostProcFadeOut(0.0f);
    EXPECT_EQ(PostProcGetStateForTest().master, 0.0f);
    EXPECT_EQ(PostProcGetStateForTest().masterVelocity, v);
    // Starting afresh gives the second case: no update runs between fading in and fading out, so
    // the velocity is still 0. The bloom flag survives the fade-out call itself and goes with the
    // next update.
    Fresh();
    PostProcFadeIn(1.0f);
    PostProcSetBloom(0.5f);
    PostProcFadeOut(0.0f);
    EXPECT_EQ(PostProcGetStateForTest().channelFlags, 1u);
    PostProcUpdate(0.1f);
    EXPECT_EQ(PostProcGetStateForTest().channelFlags, 0u);

    // A tint of amount 0 and saturation 0.97 still asks for the tint effect.
    Fresh();
    PostProcFadeIn(1.0f);
    PostProcSetTint(0xFF808080u, 0.0f, 0.97f);
    // Three seconds in all, enough for the smoothed saturation to drop below 0.98 while the tint
    // amount stays at 0. Effect bit 8 must then come from the saturation alone.
    for (int i = 0; i < 6; ++i)
        PostProcUpdate(0.5f);
    EXPECT_EQ(PostProcGetStateForTest().tint[0], 0.0f);
    EXPECT_LT(PostProcGetStateForTest().tint[1], 0.98f);
    EXPECT_EQ(PostProcGetStateForTest().effectBits, 8u);
}

TEST_F(PostProcState, FallbackGlowBytesFollowBloomAndMode) {
    // The mode 0 bytes fit 255 * (0.5 + bloom / 4): 0.5 gives 159.4, so 159; 0 gives 127.5,
    // rounded to 128; 4 goes past the top and stops at 255. Mode 1 fits half that slope: 255 *
    // (0.5 + 0.5 / 8) = 143.4, so 143.
    struct Case {
        uint32_t mode;
        float bloom;
        uint32_t byte;
    } cases[] = {{0, 0.5f, 159}, {1, 0.5f, 143}, {0, 0.0f, 128}, {0, 4.0f, 255}};
    for (const Case &c : cases) {
        Fresh();
        PostProcSetBase(c.mode, c.bloom);  // with no channel the bloom amount is the base
        PostProcUpdate(0.1f);
        EXPECT_EQ(PostProcGetStateForTest().bloomAmount, c.bloom);
        EXPECT_EQ(PostProcFallbackByteForTest(), c.byte) << c.mode << " " << c.bloom;
    }
}

// The frame on the recording back end, with the capabilities that switch
// the passes on.
class PostProcFrame : public GrModelScene {
protected:
    void SetUp() override {
        GrModelScene::SetUp();
        PostProcResetForTest();
        HGrDevice d = GrTestDevice();
        // These are written before PostProcInit, which each test calls itself, so a test can still
        // change them first. With this value the capability mask comes out as all ones.
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamCaps, 0x84000);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamVideoMemory, 0x4000000);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamShaderQuality, 1);
    }
    // Undone in reverse order: the module is reset while the scene fixture is still up.
    void TearDown() override {
        PostProcResetForTest();
        GrModelScene::TearDown();
    }
    // Renders one frame with no models and returns the passes it drew, in order. The list is
    // copied out of the module, so a result stays valid after later frames. An empty result means
    // that the plain path was taken.
    std::vector<uint32_t> Frame() {
        CArray<HGrModel> models;
        const uint32_t black = 0;
        PostProcRender(&models, nullptr, 1, &black);
        const CArray<uint32_t> &drawn = PostProcDrawnPassesForTest();
        std::vector<uint32_t> out(drawn.begin(), drawn.end());
        ArrayDestroy(&models);
        return out;
    }
};

TEST_F(PostProcFrame, PassesRunInTheFrameOrderAndTargetsAreQuarterAndFullSize) {
    PostProcInit();
    ASSERT_EQ(PostProcGetStateForTest().capabilityMask, 0xFFFFFFFFu);
    PostProcFadeIn(0.01f);
    PostProcSetBloom(0.8f);
    for (int i = 0; i < 4; ++i)
        PostProcUpdate(0.1f);
    ASSERT_EQ(PostProcGetStateForTest().effectBits, 1u);
    // The horizontal and vertical blurs run as a pair, twice over, between the downsample and the
    // composite.
    const std::vector<uint32_t> bloom = {kPostProcDownsample, kPostProcBlurH, kPostProcBlurV,
                                         kPostProcBlurH,      kPostProcBlurV, kPostProcBloom};
    EXPECT_EQ(Frame(), bloom);
    uint32_t w, h, failed;
    PostProcTargetsForTest(&w, &h, &failed);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    EXPECT_EQ(failed, 0u);
    // Targets 1 to 3 exist once a frame has run; the indices on either side, 0 and 4, must give
    // null.
    EXPECT_TRUE(PostProcGetTarget(1) && PostProcGetTarget(2) && PostProcGetTarget(3));
    EXPECT_FALSE(PostProcGetTarget(0));
    EXPECT_FALSE(PostProcGetTarget(4));

    // A tint picks the tint composite; distortion wins over it; motion draws
    // its trail first.
    PostProcSetTint(0xFF2040C0u, 0.0f, 0.9f);
    PostProcUpdate(0.1f);
    EXPECT_EQ(Frame().back(), kPostProcSaturation) << "no tint amount: the saturation composite";
    PostProcSetTint(0xFF2040C0u, 0.5f, 0.9f);
    for (int i = 0; i < 4; ++i)
        PostProcUpdate(0.1f);
    EXPECT_EQ(Frame().back(), kPostProcTint);
    PostProcSetDistortion(0.02f, 3.0f, 1.0f);
    PostProcUpdate(0.1f);
    EXPECT_EQ(Frame().back(), kPostProcDistortion);
    PostProcSetMotionBlur(0.5f, 1.5f);
    PostProcUpdate(0.1f);
    EXPECT_EQ(Frame().front(), kPostProcMotion);
}

TEST_F(PostProcFrame, PassMaterialsAreRebuiltOnlyWhenTheCompositeChanges) {
    PostProcInit();
    PostProcFadeIn(0.01f);
    PostProcSetBloom(0.8f);
    for (int i = 0; i < 4; ++i)
        PostProcUpdate(0.1f);
    Frame();
    // The build count is cumulative, so later checks are relative to this one: 4, then 5 with the
    // tint, then 6 with the distortion.
    const uint32_t first = PostProcMaterialBuildsForTest();
    EXPECT_EQ(first, 4u) << "downsample, the two blurs (each drawn twice), the bloom composite";
    Frame();
    EXPECT_EQ(PostProcMaterialBuildsForTest(), first) << "a steady frame builds nothing";
    PostProcSetTint(0xFF2040C0u, 0.5f, 0.9f);
    PostProcUpdate(0.1f);
    Frame();
    EXPECT_EQ(PostProcMaterialBuildsForTest(), first + 1) << "slot 0 to the tint composite, once";
    Frame();
    EXPECT_EQ(PostProcMaterialBuildsForTest(), first + 1);
    PostProcSetDistortion(0.02f, 3.0f, 1.0f);
    PostProcUpdate(0.1f);
    Frame();
    EXPECT_EQ(PostProcMaterialBuildsForTest(), first + 2);
    // The distortion composite has slot 1 and draws the grid, while slot 0, last built for the
    // tint, does not.
    EXPECT_EQ(PostProcSlotUsesGridForTest(1), 1u) << "the distortion composite draws the grid";
    EXPECT_EQ(PostProcSlotUsesGridForTest(0), 0u);
}

TEST_F(PostProcFrame, AZeroSizedDeviceLeavesPostProcessingOffUntilItHasASize) {
    HGrDevice d = GrTestDevice();
    // The size is zeroed before PostProcInit, so the module starts with nothing to build targets
    // from.
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 0);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 0);
    PostProcInit();
    PostProcFadeIn(0.01f);
    PostProcSetBloom(0.8f);
    for (int i = 0; i < 4; ++i)
        PostProcUpdate(0.1f);
    for (int frame = 0; frame < 2; ++frame)  // the second frame too: nothing remembered makes it ready
        EXPECT_TRUE(Frame().empty()) << frame;
    EXPECT_FALSE(PostProcGetTarget(3));
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 1024);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 768);
    // PostProcInit is not called again: the next frame has to notice the new size and create the
    // targets by itself.
    EXPECT_FALSE(Frame().empty());
    uint32_t w, h, failed;
    PostProcTargetsForTest(&w, &h, &failed);
    // The reported size is the full one; shifting by 2 gives the quarter size, 1024 / 4 = 256 and
    // 768 / 4 = 192.
    EXPECT_EQ(w >> 2, 256u);
    EXPECT_EQ(h >> 2, 192u);
}

TEST_F(PostProcFrame, WithoutTheCapabilitiesEveryFrameTakesThePlainPath) {
    GrDeviceSetModeParam(GrTestDevice(), kGrModeWindowed, kGrParamCaps, 0x84200);  // 0x200: refused
    PostProcInit();
    // Being ready and being capable are separate: the module reports ready although its capability
    // mask is 0.
    EXPECT_EQ(PostProcIsReady(), 1u);
    EXPECT_EQ(PostProcGetStateForTest().capabilityMask, 0u);
    // A base bloom gives the frame something to draw, so the empty pass list comes from the
    // missing capabilities and not from a lack of effects.
    PostProcSetBase(0, 0.5f);
    PostProcUpdate(0.1f);
    EXPECT_TRUE(Frame().empty());
    EXPECT_FALSE(PostProcGetTarget(3));
}

// Needs no fixture, as it just copies the embedded bytes to files.
TEST(PostProcMaterials, AnIndependentReaderAcceptsEveryEmbeddedPassMaterial) {
    TempDir dir;
    for (uint32_t pass = 0; pass < kPostProcPassCount; ++pass) {
        const PostProcMaterialFile f = PostProcPassMaterial(pass);
        // Binary mode keeps newline bytes unchanged. The stream closes at the end of each turn of
        // the loop, so the files are complete before the script starts.
        std::ofstream out(dir.Path() + "/pass" + std::to_string(pass) + ".qmat", std::ios::binary);
        out.write(reinterpret_cast<const char *>(f.bytes), f.size);
    }
    const std::string script = VdSourcePath("/tests/Engine/Mdl/postproc_qmat_reader.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + dir.Path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok 10\n");
}

}  // namespace
