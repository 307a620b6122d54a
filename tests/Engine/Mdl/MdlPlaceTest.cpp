// Placement of model instances, the view stack and level of detail: the
// placement rows on the model stack and the two camera-facing matrices
// against a numpy float32 model (mdl_place_model.py), the log texts of
// non-unit vectors, the level-of-detail thresholds and switches, the
// impostor distance and the render class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Drives placement, the view stack and level of detail through the public calls, then reads the
// results from the instance, the model transform stack and the graphics model. The matrix test
// writes inputs and results as bit patterns to a text file, which a script recomputes. The current
// view is shared between instances: level of detail uses the distance from it, so a test sets the
// view before it applies a level. Flags are cleared by hand where a check must show that a call
// sets them.
constexpr float kInf = std::numeric_limits<float>::infinity();

class MdlPlaceTest : public MdlModelFixture {};

std::string Hex(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    char text[12];
    snprintf(text, sizeof text, "%08x", bits);
    return text;
}

// The vector must not be zero: its length would be 0 and the division would give NaN.
Vec3 Unit(float x, float y, float z) {
    const float n = std::sqrt(x * x + y * y + z * z);
    return Vec3{x / n, y / n, z / n};
}

TEST_F(MdlPlaceTest, PlacementRowsAndFacingMatricesMatchTheNumpyModel) {
    HModel model = Create("parts");
    MdlInstance *I = MdlInstanceOf(model);
    const TempDir folder;  // of this run alone
    const std::string casesPath = folder.Path() + "/mdl_place_cases.txt";
    std::ofstream out(casesPath);
    uint32_t seed = 12345;
    // Shifting the seed right by 8 leaves 24 bits, so the remainder is never negative: 0 to 2000,
    // moved to -1000 to 1000 and divided to -1 to 1 in steps of 0.001. The results go into the
    // file, so the script need not repeat the sequence.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return float(int32_t(seed >> 8) % 2001 - 1000) / 1000.0f;
    };
    const float scales[] = {1.0f, 0.5f, 3.25f};
    for (uint32_t n = 0; n < 60; ++n) {
        const Vec3 p{next() * 5000.0f, next() * 5000.0f, next() * 800.0f};
        const Vec3 f = n % 3 == 0 ? Unit(next(), next(), 0.0f) : Unit(next(), next(), next());
        const Vec3 u = n % 4 == 0 ? Vec3{0.0f, 0.0f, -1.0f} : Unit(next(), next(), next());
        switch (n % 3) {
        case 0:
            ModelSetPosition(model, p, f);
            break;
        case 1:
            ModelSetPositionUp(model, p, f, u);
            break;
        default:
            ModelSetPositionOnly(model, p);
        }
        // The first form always gets scale 1 and the second 0.5. The position-only form runs
        // through all three: n = 2, 5 and 8 give 1, 0.5 and 3.25.
        ModelSetScale(model, scales[n % 3 == 2 ? (n / 3) % 3 : n % 3]);
        ModelUpdateTransforms(I, true);
        const GrTransform *top = GrTransGetTop(GR_TRANS_MODEL);
        const GrTransform *slot = GrModelGetTransform(GrModelFromHandle(I->model), 0);
        EXPECT_EQ(memcmp(slot->m, top->m, sizeof top->m), 0) << "applied into slot 0";
        out << "place";
        for (const Vec3 *v : {&I->position, &I->forward, &I->up})
            out << ' ' << Hex(v->x) << ' ' << Hex(v->y) << ' ' << Hex(v->z);
        // The scale and the oriented flag complete the inputs. After the bar come the twelve
        // numbers of the three rows to be checked.
        out << ' ' << Hex(I->scale) << ' ' << Hex((I->flags & kMdlInstOriented) ? 1.0f : 0.0f) << " |";
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t c = 0; c < 4; ++c)
                out << ' ' << Hex(top->m[r][c]);
        }
        out << '\n';
    }
    for (uint32_t n = 0; n < 40; ++n) {
        const float pos[3] = {next() * 3000.0f, next() * 3000.0f, -next() * 500.0f};
        const Vec3 d = Unit(next(), next(), next() * 2.0f);
        ModelViewChanged(pos[0], pos[1], pos[2], d.x, d.y, d.z);
        const ModelView *v = ModelGetView();
        EXPECT_EQ(memcmp(v->position, pos, sizeof pos), 0);
        out << "view";
        for (float x : {pos[0], pos[1], pos[2], d.x, d.y, d.z})
            out << ' ' << Hex(x);
        out << " |";
        for (const auto *m : {&v->facing, &v->upright}) {
            for (uint32_t r = 0; r < 3; ++r) {
                for (uint32_t c = 0; c < 4; ++c)
                    out << ' ' << Hex((*m)[r][c]);
            }
        }
        out << '\n';
    }
    // Closed before the script runs, so that buffered lines have reached the file.
    out.close();
    HandleClose(HandleOf(model));
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_place_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + casesPath);
    EXPECT_EQ(run.status, 0) << run.output;
    // The script counts the lines it checked: 60 placements and 40 views.
    EXPECT_EQ(run.output, "ok 100\n");
}

TEST_F(MdlPlaceTest, NonUnitVectorsAreLoggedAndOnlyTheTwoVectorFormFallsBack) {
    HModel model = Create("parts");
    MdlInstance *I = MdlInstanceOf(model);
    const Vec3 p{1.0f, 2.0f, 3.0f};
    // The check works on the squared length: 0.99 squared is 0.9801, off by 0.0199 and logged, and
    // an up vector of length 2 is reported as mag 4. The one-vector form keeps the vector it
    // complained about. The two-vector form replaces both, even when only one is bad, so the last
    // case loses its good forward (1, 0, 0).
    struct Case {
        Vec3 forward, up;
        bool withUp;
        const char *log;  // "" none
        Vec3 forwardKept;
    } cases[] = {
        {{0.0f, 0.995f, 0.0f}, {}, false, "", {0.0f, 0.995f, 0.0f}},  // 0.990025 is within 0.01
        {{0.0f, 0.99f, 0.0f}, {}, false, "ModelSetPosition: Invalid forward(0.000000,0.990000,0.000000)\n",
         {0.0f, 0.99f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, true, "", {1.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}, true,
         "ModelSetPosition: Invalid forward(1.000000,0.000000,0.000000) mag 1.000000 or "
         "up(0.000000,0.000000,-2.000000) mag 4.000000\n",
         {0.0f, 1.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        LogCapture log;
        // Cleared first, so the check at the end of the turn shows that the call itself set both
        // flags.
        I->flags &= ~(kMdlInstOriented | kMdlInstDirty);
        if (c.withUp)
            ModelSetPositionUp(model, p, c.forward, c.up);
        else
            ModelSetPosition(model, p, c.forward);
        const std::string text = log.Take();
        EXPECT_NE(text.find(c.log), std::string::npos) << text;
        // An empty text is found in any string, so the cases without a log line need this
        // comparison.
        if (!*c.log) {
            EXPECT_EQ(text, "");
        }
        EXPECT_EQ(I->forward.y, c.forwardKept.y);
        EXPECT_EQ(I->forward.x, c.forwardKept.x);
        EXPECT_EQ(I->flags & (kMdlInstOriented | kMdlInstDirty), kMdlInstOriented | kMdlInstDirty);
    }
    EXPECT_EQ(I->up.z, -1.0f) << "the default up replaced the bad one";
    ModelSetPositionOnly(model, Vec3{4.0f, 5.0f, 6.0f});
    EXPECT_EQ(I->flags & kMdlInstOriented, 0u);
    EXPECT_EQ(I->forward.y, 1.0f);
    // The scale must be above 0 and below 10000; both ends are refused, and 9999 is accepted
    // below.
    for (float bad : {0.0f, -1.0f, 10000.0f})
        EXPECT_ASSERTS(ModelSetScale(model, bad)) << bad;
    ModelSetScale(model, 9999.0f);
    EXPECT_EQ(ModelGetScale(model), 9999.0f);
    HandleClose(HandleOf(model));
}

TEST_F(MdlPlaceTest, AVerticalCameraMovesTheViewButKeepsBothFacingMatrices) {
    ModelViewChanged(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    // Copied by value, because the pointer leads to the current record and the next call changes
    // that.
    const ModelView before = *ModelGetView();
    EXPECT_EQ(before.upright[0][0], -1.0f) << "r = (-dy, dx) for a camera looking along y";
    // Looking straight along z leaves dx and dy at 0, so (-dy, dx) has no direction to build a
    // matrix from. Only the position is taken over.
    ModelViewChanged(7.0f, 8.0f, 9.0f, 0.0f, 0.0f, 1.0f);
    const ModelView *after = ModelGetView();
    EXPECT_EQ(after->position[0], 7.0f);
    EXPECT_EQ(after->position[2], 9.0f);
    EXPECT_EQ(memcmp(after->facing, before.facing, sizeof before.facing), 0);
    EXPECT_EQ(memcmp(after->upright, before.upright, sizeof before.upright), 0);
}

TEST_F(MdlPlaceTest, TheViewStackHoldsOneToNineRecords) {
    ModelViewChanged(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    ModelViewPush();
    EXPECT_EQ(ModelGetView()->position[0], 1.0f) << "a push copies the top";
    ModelViewChanged(2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    ModelViewPop();
    EXPECT_EQ(ModelGetView()->position[0], 1.0f) << "a pop restores the saved view";
    EXPECT_ASSERTS(ModelViewPop()) << "the last record stays";
    // One record and eight pushes make nine, the most the stack holds.
    for (int i = 0; i < 8; ++i)
        ModelViewPush();
    EXPECT_ASSERTS(ModelViewPush()) << "a tenth record";
}

TEST_F(MdlPlaceTest, TheLevelOfDetailFollowsTheScaledDistance) {
    // d2 is a squared distance, multiplied by 72 over the divisor. The divisor is the larger of
    // the height (top minus bottom) and twice the radius. The thresholds are 500 and 1250 squared,
    // and the levels are single bits: 1, 2 and 4.
    struct Case {
        float radius, top, bottom, d2;
        uint32_t level;
    } cases[] = {
        {36.0f, 72.0f, 0.0f, 249999.0f, 1},   // divisor 72: the scaled distance is d2
        {36.0f, 72.0f, 0.0f, 250000.0f, 2},   // the first threshold itself is level 2
        {36.0f, 72.0f, 0.0f, 1562499.0f, 2},
        {36.0f, 72.0f, 0.0f, 1562500.0f, 4},  // and the second level 4
        {10.0f, 5.0f, 0.0f, 70000.0f, 2},     // divisor 2 x radius = 20: 252000
        {10.0f, 30.0f, 0.0f, 70000.0f, 1},    // divisor the height 30: 168000
        {10.0f, 30.0f, 10.0f, 70000.0f, 2},   // height 20 <= 2 x radius: 252000
        {0.0f, 0.0f, 0.0f, 1.0f, 4},          // no extents: level 4 at any distance
    };
    for (const Case &c : cases) {
        const float extent[3] = {c.radius, c.top, c.bottom};
        EXPECT_EQ(MdlLodFor(c.d2, extent), c.level) << c.radius << " " << c.top << " " << c.bottom << " " << c.d2;
    }
}

TEST_F(MdlPlaceTest, ALevelChangeSwapsTheGeosetsAndHidesTheFlaggedPartAtTheLowest) {
    HModel model = Create("parts");  // extent triple 0 (10, 30, 0): k = 2.4
    MdlInstance *I = MdlInstanceOf(model);
    CGrModel *g = GrModelFromHandle(I->model);
    // The model stands at the origin, so the view's x is the distance. 400 squared x 2.4 = 384000
    // lies between the thresholds, giving level 2; 900 squared x 2.4 = 1944000 is past the second,
    // giving level 4. The last step returns to level 1 and must show the hidden part again.
    struct Step {
        float distance;
        uint32_t level;
    } steps[] = {{0.0f, 1}, {400.0f, 2}, {900.0f, 4}, {10.0f, 1}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.distance);
        ModelViewChanged(s.distance, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        I->flags &= ~kMdlInstDirty;
        MdlApplyLod(I);
        EXPECT_EQ(I->state & kMdlStateLodMask, s.level);
        // Turns the level bit 1, 2 or 4 into the position 0, 1 or 2 among a part's three geosets.
        const uint32_t third = s.level == 1 ? 0 : s.level == 2 ? 1 : 2;
        for (uint32_t p = 0; p < 3; ++p)
            EXPECT_EQ(g->parts[p].geoset, GrGeosetFromHandle(I->mesh->built[3 * p + third])) << p;
        EXPECT_EQ(g->parts[1].enabled, s.level == 4 ? 0u : 1u) << "the part flagged for hiding";
        EXPECT_EQ(g->parts[0].enabled, 1u);
    }
    // Unchanged level: nothing is marked.
    I->flags &= ~kMdlInstDirty;
    MdlApplyLod(I);
    EXPECT_EQ(I->flags & kMdlInstDirty, 0u);

    ModelViewChanged(900.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    // Forcing is counted: after two calls on and one off it still holds, the second off ends it,
    // and a third asserts.
    ModelForceHighestLod(true);
    ModelForceHighestLod(true);
    ModelForceHighestLod(false);
    MdlApplyLod(I);
    EXPECT_EQ(I->state & kMdlStateLodMask, 1u) << "still forced once";
    ModelForceHighestLod(false);
    MdlApplyLod(I);
    EXPECT_EQ(I->state & kMdlStateLodMask, 4u);
    EXPECT_ASSERTS(ModelForceHighestLod(false));
    I->flags |= kMdlInstHighestLod;
    MdlApplyLod(I);
    EXPECT_EQ(I->state & kMdlStateLodMask, 1u) << "instance flag 0x10";
    HandleClose(HandleOf(model));
}

TEST_F(MdlPlaceTest, TheImpostorDistanceIsSquaredAndZeroRestoresTheFiles) {
    HModel model = Create("effects");  // impostors asked for, distance 500
    MdlInstance *I = MdlInstanceOf(model);
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    EXPECT_EQ(I->impostorDistance, 250000.0f);
    EXPECT_EQ(I->flags & kMdlInstImpostorAllowed, kMdlInstImpostorAllowed);
    // The sign survives the squaring, so -3 becomes -9 and not 9. Zero brings back the file's 500,
    // squared to 250000.
    struct Case {
        float given, squared;
    } cases[] = {{100.0f, 10000.0f}, {-3.0f, -9.0f}, {0.0f, 250000.0f}};
    for (const Case &c : cases) {
        ModelSetImpostorDistance(model, c.given);
        EXPECT_EQ(I->impostorDistance, c.squared) << c.given;
    }
    // Cleared so that the next check covers both effects of an infinite distance: the impostor
    // flag goes off and the instance is marked dirty.
    I->flags &= ~kMdlInstDirty;
    ModelSetImpostorDistance(model, kInf);
    EXPECT_EQ(I->flags & (kMdlInstImpostorAllowed | kMdlInstDirty), kMdlInstDirty) << "impostors off";
    EXPECT_EQ(I->impostorDistance, kInf);
    ModelSetImpostorDistance(model, 100.0f);
    EXPECT_EQ(I->flags & kMdlInstImpostorAllowed, kMdlInstImpostorAllowed) << "its impostor is back on";
    HModel without = Create("effects", kMdlInstNoImpostor);
    ModelSetImpostorDistance(without, kInf);
    ModelSetImpostorDistance(without, 100.0f);
    EXPECT_EQ(MdlInstanceOf(without)->flags & kMdlInstImpostorAllowed, 0u) << "no impostor exists to turn back on";
    HandleClose(HandleOf(without));

    HModel cube = Create("cube");  // a simple mesh: the loader cleared the impostor flag
    // For this mesh the call leaves the distance at infinity and does not store 10000.
    ModelSetImpostorDistance(cube, 100.0f);
    EXPECT_EQ(MdlInstanceOf(cube)->impostorDistance, kInf);
    HandleClose(HandleOf(cube));
    HandleClose(HandleOf(model));
}

TEST_F(MdlPlaceTest, TheLayerIsTheGraphicsModelsRenderClass) {
    HModel model = Create("parts");
    ModelSetLayer(model, 7);
    EXPECT_EQ(GrModelFromHandle(MdlInstanceOf(model)->model)->renderClass, 7u);
    HandleClose(HandleOf(model));
}

}  // namespace
