// Matrix operations and the transform stacks: flag rules, entry use, the
// kept inverse, preconditions and the point queries, on hand-made cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "GrTransTestDevice.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;

// Fills the matrix row by row, the fourth value of a row being its translation. The iterator is
// not checked against the end, so a list must hold all twelve values. Flags are taken as given and
// not worked out from the values, which lets a test pair a matrix with flags that contradict it.
GrTransform Rows(std::initializer_list<float> v, uint32_t flags = 0) {
    GrTransform t{};
    auto it = v.begin();
    for (auto &row : t.m) {
        for (float &x : row)
            x = *it++;
    }
    t.flags = flags;
    return t;
}

// Applies the matrix to a column vector and ignores the flags. In a product a x b, b therefore
// acts on the point first. Expected results are computed here, apart from the library's own point
// queries.
Vec3 Map(const GrTransform &t, const Vec3 &p) {
    return {t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][2] * p.z + t.m[0][3],
            t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][2] * p.z + t.m[1][3],
            t.m[2][0] * p.x + t.m[2][1] * p.y + t.m[2][2] * p.z + t.m[2][3]};
}

void ExpectNear(const Vec3 &got, const Vec3 &want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Largest absolute element, but at least 1, so a tolerance multiplied by it grows with big
// matrices and never shrinks below its base value.
float Magnitude(const GrTransform &t) {
    float m = 1.0f;
    for (auto &row : t.m) {
        for (float x : row)
            m = std::max(m, std::fabs(x));
    }
    return m;
}

uint32_t TopIndex(uint32_t stack) {
    uint32_t top, level;
    GrTransGetPositionForTest(stack, &top, &level);
    return top;
}

// The stacks outlive a single test, so each test starts from a reset. The device size is 16:9
// unless a test selects another one.
class GrTransStacks : public ::testing::Test {
protected:
    void SetUp() override {
        GrTestUseDevice(1600, 900);
        GrTransResetForTest();
    }
    void TearDown() override { GrTestEndDevice(); }
};

// ---------------------------------------------------------------------------
// Matrix operations
// ---------------------------------------------------------------------------
TEST(GrMatrix, FromRowsSetsScaleFlagsWithATolerance) {
    // Lengths are squared. A deviation of 0.005 still counts as unit length, one of 0.02 does not.
    // Flag 2 means scaled and 4 means the rows differ, so one stretched row gives 2 + 4 = 6.
    struct Case {
        float row0LengthSq, row1LengthSq;
        uint32_t flags;
    } cases[] = {
        {1.0f, 1.0f, 0}, {1.005f, 1.0f, 0}, {0.995f, 1.0f, 0}, {1.02f, 1.0f, 6},
        {4.0f, 4.0f, 6},  // row 2 stays at length 1
        {1.02f, 1.015f, 6}, {0.98f, 1.0f, 6},
    };
    for (const Case &c : cases) {
        // Rows 0 and 1 lie along their axes with the square root of the wanted squared length, so
        // no rotation flag can appear. The fourth elements 5, 6 and 7 are the translation, which
        // sets no flag either.
        const float r0[4] = {std::sqrt(c.row0LengthSq), 0, 0, 5}, r1[4] = {0, std::sqrt(c.row1LengthSq), 0, 6},
                    r2[4] = {0, 0, 1, 7};
        GrTransform t;
        GrMatrixFromRows(&t, r0, r1, r2);
        EXPECT_EQ(t.flags, c.flags) << c.row0LengthSq << " " << c.row1LengthSq;
        EXPECT_EQ(t.m[2][3], 7.0f);
    }
    // Three rows scaled alike: scaled, uniform.
    const float a[4] = {2, 0, 0, 0}, b[4] = {0, 2, 0, 0}, c[4] = {0, 0, 2, 0};
    GrTransform t;
    GrMatrixFromRows(&t, a, b, c);
    EXPECT_EQ(t.flags, 2u);
    // Any off-diagonal term is a rotation.
    const float r[4] = {0, 1, 0, 0}, s[4] = {-1, 0, 0, 0}, z[4] = {0, 0, 1, 0};
    // These rows have unit length, so the scale bits stay clear and only bit 1 is set.
    GrMatrixFromRows(&t, r, s, z);
    EXPECT_EQ(t.flags, 1u);
}

// The third value of each row goes to the translation column, so {1, 0, 3} puts 3 in m[0][3]. Row
// (0.6, 0.8) has squared length 0.36 + 0.64 = 1 and counts as pure rotation. Uniformity is judged
// from the two given rows alone: lengths 2 and 2 give flag 2, whereas GrMatrixFromRows reports 6
// when its third row stays at 1.
TEST(GrMatrix, From2DFlagsFollowTheTwoRows) {
    GrTransform t;
    GrMatrixFrom2D(&t, {1, 0, 3}, {0, 1, 4});
    EXPECT_EQ(t.flags, 0u);
    EXPECT_EQ(t.m[0][3], 3.0f);
    EXPECT_EQ(t.m[2][2], 1.0f);
    GrMatrixFrom2D(&t, {0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0});
    EXPECT_EQ(t.flags, 1u);
    GrMatrixFrom2D(&t, {2, 0, 0}, {0, 2, 0});
    EXPECT_EQ(t.flags, 2u);
    GrMatrixFrom2D(&t, {2, 0, 0}, {0, 1, 0});
    EXPECT_EQ(t.flags, 6u);
}

// The three determinants are -1, 0 and 1e-9. In each case all twelve elements become zero while
// the flags stay as they were, so a caller cannot recognise a failed inversion by the flags.
TEST(GrMatrix, InvertGivesZerosForAMirrorOrASingularPart) {
    for (const GrTransform &m : {Rows({-1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}, 6),
                                 Rows({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 3}, 6),
                                 Rows({1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0}, 2)}) {
        GrTransform t = m;
        GrMatrixInvert(&t);
        for (auto &row : t.m) {
            for (float x : row)
                EXPECT_EQ(x, 0.0f);
        }
        EXPECT_EQ(t.flags, m.flags);
    }
    // A determinant just above the limit still inverts.
    GrTransform t = Rows({2.2e-3f, 0, 0, 1, 0, 2.2e-3f, 0, 0, 0, 0, 2.2e-3f, 0}, 2);
    GrMatrixInvert(&t);
    EXPECT_NEAR(t.m[0][0], 1 / 2.2e-3f, 1e-1f);
    EXPECT_NEAR(t.m[0][3], -1 / 2.2e-3f, 1e-1f);
}

TEST(GrMatrix, InvertUniformUndoesScaledRotation) {
    // 90 degrees about z, scale 2, then (2, 0, 0).
    GrTransform t = Rows({0, -2, 0, 2, 2, 0, 0, 0, 0, 0, 2, 0}, 3);
    GrMatrixInvertUniform(&t);
    ExpectNear(Map(t, {2, 0, 0}), {0, 0, 0}, 1e-6f);
    ExpectNear(Map(t, {2, 2, 0}), {1, 0, 0}, 1e-6f);
    EXPECT_EQ(t.flags, 3u);
}

// The matrix is the identity in every case, so the refusal comes from the flags alone: bit 4 for
// non-uniform scale or bit 8 for an off-centre projection.
TEST(GrMatrix, InvertUniformRefusesNonUniformAndOffCentre) {
    for (uint32_t flags : {4u, 6u, 8u, 14u}) {
        GrTransform t = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, flags);
        EXPECT_ASSERTS(GrMatrixInvertUniform(&t)) << flags;
    }
}

// The strip bits are numbered differently from the flags: 1 removes translation, 2 rotation and 4
// scale. Removing rotation clears flag 1, and removing scale clears flags 2 and 4 together. The
// rows have lengths 2, 3 and 4, so without rotation those lengths stand on the diagonal, and with
// scale gone as well the diagonal is all ones.
TEST(GrMatrix, StripRemovesWhatItsBitsName) {
    const GrTransform scaledRotation = Rows({0, -2, 0, 5, 3, 0, 0, 6, 0, 0, 4, 7}, 7);
    struct Case {
        uint32_t bits;
        float diagonal[3];  // NaN: the rotation stays
        bool keepsTranslation;
        uint32_t flags;
    } cases[] = {
        {1, {NAN, 0, 0}, false, 7},
        {2, {2, 3, 4}, true, 6},
        {6, {1, 1, 1}, true, 0},
        {7, {1, 1, 1}, false, 0},
        {4, {NAN, 0, 0}, true, 1},
    };
    for (const Case &c : cases) {
        GrTransform t = scaledRotation;
        GrMatrixStrip(&t, c.bits);
        EXPECT_EQ(t.flags, c.flags) << c.bits;
        EXPECT_EQ(t.m[0][3], c.keepsTranslation ? 5.0f : 0.0f) << c.bits;
        // NaN compares unequal to everything, itself included, so it needs isnan. With the
        // rotation kept, row 0 must still point along y, and there is no diagonal to compare.
        if (std::isnan(c.diagonal[0])) {
            EXPECT_EQ(t.m[0][0], 0.0f);
            EXPECT_NE(t.m[0][1], 0.0f);
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The tolerance is half a percent of the expected length, so 4 may be off by 0.02.
                // Off-diagonal terms must be exactly zero.
                if (i == j)
                    EXPECT_NEAR(t.m[i][j], c.diagonal[i], c.diagonal[i] * 0.005f) << c.bits;
                else
                    EXPECT_EQ(t.m[i][j], 0.0f) << c.bits;
            }
        }
    }
    // Scale stripped alone leaves unit rows.
    GrTransform t = scaledRotation;
    // Each row is divided by its own length: (0, -2, 0) by 2 and (3, 0, 0) by 3. The direction and
    // sign of a row survive.
    GrMatrixStrip(&t, 4);
    EXPECT_NEAR(t.m[0][1], -1.0f, 0.005f);
    EXPECT_NEAR(t.m[1][0], 1.0f, 0.005f);
    EXPECT_NEAR(t.m[2][2], 1.0f, 0.005f);
}

// The flags decide how much is read. With 0 the answer is 1 whatever the rows hold, with 2 row 0
// stands for all three and gives 2, and with 6 the largest of 2, 5 and 3 is taken. Stale flags
// would therefore give a wrong scale.
TEST(GrMatrix, MaxScaleReadsTheRowsOnlyWhenScaled) {
    GrTransform t = Rows({2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 3, 0}, 0);
    EXPECT_EQ(GrMatrixGetMaxScale(&t), 1.0f);
    t.flags = 2;
    EXPECT_NEAR(GrMatrixGetMaxScale(&t), 2.0f, 0.01f);
    t.flags = 6;
    EXPECT_NEAR(GrMatrixGetMaxScale(&t), 5.0f, 0.025f);
}

TEST(GrMatrix, LookAlongPutsThePositionAtTheOrigin) {
    GrTransform t;
    const Vec3 p{10, 20, 30};
    // Row 0 is up x direction: (0, 0, 1) x (0, 2, 0) points along -x, so one step in +x maps to
    // -1. Row 1 is up. The flags say pure rotation even though the direction has length 2, so a
    // caller that relies on them must pass a unit direction.
    GrMatrixLookAlong(&t, p, {0, 2, 0}, {0, 0, 1});
    EXPECT_EQ(t.flags, 1u);
    ExpectNear(Map(t, p), {0, 0, 0}, 1e-5f);
    // The direction row is not normalised; the other two are, exactly.
    EXPECT_EQ(t.m[2][1], 2.0f);
    ExpectNear(Map(t, {10, 20, 31}), {0, 1, 0}, 1e-6f);
    ExpectNear(Map(t, {11, 20, 30}), {-1, 0, 0}, 1e-6f);
}

// Writing elements straight into the destination would spoil values of an aliased operand that are
// still needed. Both the left and the right operand are tried, and the comparison is bit for bit.
TEST(GrMatrix, ProductsMayOverwriteAnOperand) {
    const GrTransform a = Rows({0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3}, 1);
    const GrTransform b = Rows({2, 0, 0, 4, 0, 2, 0, 5, 0, 0, 2, 6}, 2);
    GrTransform want, t = a;
    GrMatrixMultiply(&want, &a, &b);
    GrMatrixMultiply(&t, &t, &b);
    EXPECT_EQ(memcmp(&t, &want, sizeof t), 0);
    t = b;
    GrMatrixMultiply(&t, &a, &t);
    EXPECT_EQ(memcmp(&t, &want, sizeof t), 0);
    // The product carries the flags of both operands, 1 and 2. Point (1, 0, 0) goes through b to
    // (6, 5, 6) and through a to (-4, 8, 9). Small whole numbers are exact in float, hence the
    // zero tolerance.
    EXPECT_EQ(want.flags, 3u);
    ExpectNear(Map(want, {1, 0, 0}), Map(a, Map(b, {1, 0, 0})), 0);
}

// ---------------------------------------------------------------------------
// Stacks: entries and levels
// ---------------------------------------------------------------------------
TEST_F(GrTransStacks, TranslationsReuseTheLevelsEntryAndRotationsTakeNewOnes) {
    // The count covers the push and the step together. A level must not write to the entry it
    // started on, so its first operation costs one entry. After that a translation or strip works
    // in place, while a rotation or scale takes a new entry: scale then translation costs 1,
    // translation then scale costs 2.
    struct Case {
        const char *name;
        std::function<void()> step;
        uint32_t entriesTaken;
    } cases[] = {
        {"two translations", [] {
             GrTransTranslate(2, {1, 0, 0});
             GrTransTranslate(2, {0, 1, 0});
         }, 1},
        {"two rotations", [] {
             GrTransRotate(2, {0, 0, 1}, 1);
             GrTransRotate(2, {0, 0, 1}, 1);
         }, 2},
        {"two strips", [] {
             GrTransStrip(2, 1);
             GrTransStrip(2, 2);
         }, 1},
        {"scale then translation", [] {
             GrTransScaleUniform(2, 2);
             GrTransTranslate(2, {1, 1, 1});
         }, 1},
        {"translation then scale", [] {
             GrTransTranslate(2, {1, 1, 1});
             GrTransScaleUniform(2, 2);
         }, 2},
        {"identity then translation", [] {
             GrTransLoadIdentity(2);
             GrTransTranslate(2, {1, 1, 1});
         }, 1},
    };
    for (const Case &c : cases) {
        GrTransResetForTest();
        GrTransTranslate(2, {5, 6, 7});
        const GrTransform enclosing = *GrTransGetTop(2);
        const uint32_t start = TopIndex(2);
        GrTransPush(2);
        c.step();
        EXPECT_EQ(TopIndex(2), start + c.entriesTaken) << c.name;
        // Popping must bring back the enclosing matrix byte for byte, which fails if any step
        // wrote into the entry shared with the outer level.
        GrTransPop(2, 1);
        EXPECT_EQ(TopIndex(2), start) << c.name;
        EXPECT_EQ(memcmp(GrTransGetTop(2), &enclosing, sizeof enclosing), 0) << c.name;
    }
}

// The rotation before the push takes entry 1, the identity entry 2 and the rotation after it entry
// 3. Each later round goes back to entry 2, so the index stays at 3 after 200 rounds instead of
// climbing with every one.
TEST_F(GrTransStacks, LoadIdentityReusesTheLevelsSpace) {
    GrTransRotate(2, {1, 0, 0}, 0.5f);
    GrTransPush(2);
    for (int i = 0; i < 200; ++i) {
        GrTransLoadIdentity(2);
        GrTransRotate(2, {0, 1, 0}, 0.1f);
    }
    EXPECT_EQ(TopIndex(2), 3u);
    GrTransLoadIdentity(2);
    EXPECT_EQ(GrTransGetTop(2)->flags, 0u);
    GrTransPop(2, 1);
    EXPECT_EQ(GrTransGetTop(2)->flags, 1u);
}

TEST_F(GrTransStacks, RewindReturnsToTheEntryTheLevelStartedOn) {
    // A skeleton walk: each bone is a child (0), a sibling (1) or a sibling
    // of its parent (2) of the previous one.
    GrTransTranslate(2, {100, 0, 0});
    // Mode 0 opens a level that starts on the current top, so what follows is relative to the
    // previous bone.
    GrTransRewind(2, 0);
    GrTransTranslate(2, {0, 10, 0});  // bone 1 under the root
    GrTransRewind(2, 0);
    GrTransTranslate(2, {0, 0, 1});  // bone 2 under bone 1
    ExpectNear(Map(*GrTransGetTop(2), {0, 0, 0}), {100, 10, 1}, 0);
    // Mode 1 stays in the level and returns to its starting entry, here bone 1 at (100, 10, 0).
    // Bone 2's offset of 1 is dropped, so z becomes 2 and not 3.
    GrTransRewind(2, 1);
    GrTransTranslate(2, {0, 0, 2});  // bone 3: sibling of bone 2
    ExpectNear(Map(*GrTransGetTop(2), {0, 0, 0}), {100, 10, 2}, 0);
    // Mode 2 closes the inner level and restarts the one above it, which began at (100, 0, 0).
    // Bone 1's offset of 10 is gone, so y becomes 20 and not 30, and one level is still open.
    GrTransRewind(2, 2);
    GrTransTranslate(2, {0, 20, 0});  // bone 4: sibling of bone 1
    ExpectNear(Map(*GrTransGetTop(2), {0, 0, 0}), {100, 20, 0}, 0);
    uint32_t top, level;
    GrTransGetPositionForTest(2, &top, &level);
    EXPECT_EQ(level, 1u);
    GrTransPop(2, 1);
    ExpectNear(Map(*GrTransGetTop(2), {0, 0, 0}), {100, 0, 0}, 0);
}

// Stack numbers run from 0 to 4. A pop must close at least one level and no more than are open,
// and the rewind modes end at 2.
TEST_F(GrTransStacks, LimitsAreFailedAssertions) {
    EXPECT_ASSERTS(GrTransGetTop(5));
    EXPECT_ASSERTS(GrTransPush(5));
    EXPECT_ASSERTS(GrTransPop(2, 1));
    GrTransPush(2);
    EXPECT_ASSERTS(GrTransPop(2, 0));
    EXPECT_ASSERTS(GrTransPop(2, 2));
    EXPECT_ASSERTS(GrTransRewind(2, 3));
    GrTransResetForTest();
    // The count starts at 1 because the base level already uses one of the kGrTransLevels places.
    // The entry loop below starts at 1 for the same reason.
    for (uint32_t i = 1; i < kGrTransLevels; ++i)
        GrTransPush(3);
    EXPECT_ASSERTS(GrTransPush(3));
    GrTransResetForTest();
    for (uint32_t i = 1; i < kGrTransEntries; ++i)
        GrTransRotate(4, {0, 0, 1}, 0.1f);
    EXPECT_ASSERTS(GrTransRotate(4, {0, 0, 1}, 0.1f));
    // Stack 2 has no open level after the reset, so there is nothing to pop.
    EXPECT_ASSERTS(GrTransPopMultiplyInverse(2));
}

TEST_F(GrTransStacks, ScaleAndUnitVectorLimitsDependOnTheStack) {
    // The unit vector limit applies to the squared length and allows about 0.02 either way. The
    // look-at cases give plain lengths: 1.009 squared is 1.018 and passes, 1.011 squared is 1.022
    // and fails. Scale limits depend on both stack and function: the bump stack takes a negative
    // axis in GrTransScale but refuses one in GrTransScaleUniform and GrTransScaleTranslate.
    struct Case {
        const char *name;
        std::function<void()> op;
        bool accepted;
    } cases[] = {
        {"rotation axis 1.019", [] { GrTransRotate(2, {std::sqrt(1.019f), 0, 0}, 1); }, true},
        {"rotation axis 1.021", [] { GrTransRotate(2, {std::sqrt(1.021f), 0, 0}, 1); }, false},
        {"rotation axis 0.981", [] { GrTransRotate(2, {std::sqrt(0.981f), 0, 0}, 1); }, true},
        {"look-at up of length 1.009", [] { GrTransLookAt(1, {0, 0, 0}, {0, 1, 0}, {0, 0, 1.009f}); }, true},
        {"look-at up of length 1.011", [] { GrTransLookAt(1, {0, 0, 0}, {0, 1, 0}, {0, 0, 1.011f}); }, false},
        {"uniform 9999 on the model", [] { GrTransScaleUniform(2, 9999); }, true},
        {"uniform 10000 on the model", [] { GrTransScaleUniform(2, 10000); }, false},
        {"uniform 0 on the model", [] { GrTransScaleUniform(2, 0); }, false},
        {"uniform 0 on the texture", [] { GrTransScaleUniform(3, 0); }, true},
        {"uniform -3 on the texture", [] { GrTransScaleUniform(3, -3); }, true},
        {"uniform 20000 on the texture", [] { GrTransScaleUniform(3, 20000); }, true},
        {"uniform -1 on the bump", [] { GrTransScaleUniform(4, -1); }, false},
        {"uniform on the camera", [] { GrTransScaleUniform(1, 2); }, false},
        {"zero axis on the texture", [] { GrTransScale(3, {1, 0, 1}); }, true},
        {"negative axis on the bump", [] { GrTransScale(4, {1, -1, 1}); }, true},
        {"zero axis on the model", [] { GrTransScale(2, {1, 0, 1}); }, false},
        {"zero axis on the projection", [] { GrTransScale(0, {1, 0, 1}); }, false},
        {"scale on the camera", [] { GrTransScale(1, {1, 1, 1}); }, false},
        {"scale-offset zero on the texture", [] { GrTransScaleTranslate(3, {0, 1, 1}, {1, 1, 1}); }, true},
        {"scale-offset negative on the bump", [] { GrTransScaleTranslate(4, {-1, 1, 1}, {1, 1, 1}); }, false},
        {"scale-offset on the camera", [] { GrTransScaleTranslate(1, {1, 1, 1}, {0, 0, 0}); }, false},
        {"frustum on the camera", [] { GrTransFrustum(1, {-1, -1, 1, 1}, 10); }, false},
        {"perspective on the camera", [] { GrTransPerspective(1, 0, 1, 10, 1); }, false},
        {"rectangle fit on the camera",
         [] { GrTransFitRect(1, {0, 0, 1, 1}, {0, 0, 2, 2}, {0, 0}, {1, 1}, 0); }, false},
        {"perspective mode 3", [] { GrTransPerspective(0, 3, 1, 10, 1); }, false},
    };
    for (const Case &c : cases) {
        // An accepted operation changes its stack, so each case starts from a reset and cannot
        // influence the next.
        GrTransResetForTest();
        if (c.accepted)
            EXPECT_NO_THROW(c.op()) << c.name;
        else
            EXPECT_ASSERTS(c.op()) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Stacks: flags and projections
// ---------------------------------------------------------------------------
TEST_F(GrTransStacks, ProjectionFlagsTellPerspectiveOffCentreAndOrthographic) {
    // Flag 8 marks an off-centre projection and 16 an orthographic one, so 22 is 16 + 4 + 2. The
    // shifted frustum spans x from -1 to 3, has its centre at 1 and gets 8 on top of the 6 of the
    // centred one. Equal rectangles at different places give 0 because a plain translation has no
    // flag. In the perspective fit the same kind of shift does count as off-centre.
    struct Case {
        const char *name;
        std::function<void()> op;
        uint32_t flags;
    } cases[] = {
        {"centred frustum", [] { GrTransFrustum(0, {-2, -1, 2, 1}, 100); }, 6},
        {"shifted frustum", [] { GrTransFrustum(0, {-1, -1, 3, 1}, 100); }, 14},
        {"orthographic", [] { GrTransOrtho(0, {0, 0, 640, 480}, 1); }, 22},
        {"fit of equal rectangles", [] { GrTransFitRect(0, {0, 0, 2, 2}, {5, 5, 7, 7}, {0, 0}, {1, 1}, 0); }, 0},
        {"uniform fit", [] { GrTransFitRect(0, {0, 0, 2, 2}, {0, 0, 4, 4}, {0, 0}, {1, 1}, 0); }, 2},
        {"stretching fit", [] { GrTransFitRect(0, {0, 0, 2, 2}, {0, 0, 4, 2}, {0, 0}, {1, 1}, 0); }, 6},
        {"centred perspective fit", [] { GrTransFitRect(0, {-1, -1, 1, 1}, {-2, -2, 2, 2}, {0, 0}, {1, 1}, 1); }, 2},
        {"shifted perspective fit", [] { GrTransFitRect(0, {-1, -1, 1, 1}, {-1, -1, 1, 1}, {0.5f, 0}, {1, 1}, 1); },
         8},
        {"uniform scale", [] { GrTransScaleUniform(0, 3); }, 2},
        {"near-uniform scale", [] { GrTransScale(0, {1, 1.005f, 1}); }, 2},
        {"non-uniform scale", [] { GrTransScale(0, {1, 1.011f, 1}); }, 6},
    };
    for (const Case &c : cases) {
        GrTransResetForTest();
        c.op();
        EXPECT_EQ(GrTransGetTop(0)->flags, c.flags) << c.name;
    }
}

TEST_F(GrTransStacks, DiagonalFieldOfViewStopsWideningAtSixteenByNine) {
    GrTransPerspective(0, GR_FOV_DIAGONAL, 1.2f, 1000, 1.777778f);
    // The projection scale holds the tangents of the horizontal and vertical half angles. Above
    // the cap y stays fixed and x alone grows with the aspect, so a wider screen shows more at the
    // sides and loses nothing in height.
    const Vec2 at169 = GrTransGetProjectionScale();
    // Projection calls multiply onto the current top, so without this reset the second perspective
    // would be combined with the first.
    GrTransLoadIdentity(0);
    GrTransPerspective(0, GR_FOV_DIAGONAL, 1.2f, 1000, 2.0f);
    const Vec2 wide = GrTransGetProjectionScale();
    EXPECT_FLOAT_EQ(wide.y, at169.y);
    EXPECT_FLOAT_EQ(wide.x, wide.y * 2.0f);
    // Below the cap the diagonal angle is the screen's diagonal.
    GrTransLoadIdentity(0);
    GrTransPerspective(0, GR_FOV_DIAGONAL, 1.2f, 1000, 4.0f / 3.0f);
    // Half of 1.2 is 0.6, and the two tangents are the legs of a right triangle whose hypotenuse
    // is tan(0.6).
    const Vec2 s = GrTransGetProjectionScale();
    EXPECT_NEAR(std::hypot(s.x, s.y), std::tan(0.6), 1e-5);
    // The other modes name one axis.
    GrTransLoadIdentity(0);
    GrTransPerspective(0, GR_FOV_HORIZONTAL, 1.2f, 1000, 2.0f);
    EXPECT_NEAR(GrTransGetProjectionScale().x, std::tan(0.6), 1e-6);
    GrTransLoadIdentity(0);
    GrTransPerspective(0, GR_FOV_VERTICAL, 1.2f, 1000, 2.0f);
    EXPECT_NEAR(GrTransGetProjectionScale().y, std::tan(0.6), 1e-6);
}

TEST_F(GrTransStacks, PerspectiveForTheDeviceUsesItsWidthAndHeight) {
    struct Case {
        // A device with zero width or height falls back to an aspect of 1, which avoids a division
        // by zero. Both paths must then produce identical bytes.
        uint32_t width, height;
        float aspect;
    } cases[] = {{1600, 900, 1600.0f / 900.0f}, {800, 600, 800.0f / 600.0f}, {0, 600, 1.0f}, {800, 0, 1.0f}};
    for (const Case &c : cases) {
        GrTestUseDevice(c.width, c.height);
        GrTransResetForTest();
        GrTransPerspectiveForDevice(0, GR_FOV_VERTICAL, 1.0f, 500);
        const GrTransform fromDevice = *GrTransGetTop(0);
        GrTransLoadIdentity(0);
        GrTransPerspective(0, GR_FOV_VERTICAL, 1.0f, 500, c.aspect);
        EXPECT_EQ(memcmp(&fromDevice, GrTransGetTop(0), sizeof fromDevice), 0) << c.width << "x" << c.height;
    }
}

TEST(GrTransFov, ConversionsRoundTripWithoutTheSixteenByNineCap) {
    // An aspect of 2.5 lies beyond 16:9. The conversion does not apply the cap that
    // GrTransPerspective puts on the diagonal mode, so the two disagree there for diagonal angles.
    for (float aspect : {0.75f, 1.333333f, 2.5f}) {
        for (uint32_t from = 0; from < 3; ++from) {
            for (uint32_t to = 0; to < 3; ++to) {
                const float there = GrTransConvertFov(from, to, 1.1f, aspect);
                EXPECT_NEAR(GrTransConvertFov(to, from, there, aspect), 1.1f, 2e-6f) << from << to << aspect;
            }
        }
    }
    // Vertical to horizontal at 2.5:1 uses the whole width.
    EXPECT_NEAR(std::tan(GrTransConvertFov(2, 1, 1.0f, 2.5f) / 2), 2.5 * std::tan(0.5), 1e-5);
    // Equal modes must return the angle itself. A trip through tan and atan could change the last
    // bit, and this comparison is exact.
    EXPECT_EQ(GrTransConvertFov(1, 1, 0.7f, 2.0f), 0.7f);
    EXPECT_ASSERTS(GrTransConvertFov(3, 0, 1, 1));
    EXPECT_ASSERTS(GrTransConvertFov(2, 3, 1, 1));
}

// Stack 0 keeps the inverse of its top up to date alongside the matrix. Random chains of
// operations check that inverse x top still maps a point to itself after every step, including
// steps that open, close or rewind levels. A new operation on this stack belongs in the list as
// well.
TEST_F(GrTransStacks, KeptInverseFollowsEveryInvertibleOperation) {
    std::mt19937 rng(40);
    std::uniform_real_distribution<float> u(-1, 1);
    auto axis = [&] {
        // The z part lies between 1 and 3 before normalising, so the vector can never be close to
        // zero length.
        Vec3 a{u(rng), u(rng), u(rng) + 2};
        Vec3Normalize(&a);
        return a;
    };
    using Op = std::function<void()>;
    // The random ranges keep each operation invertible. Scales lie between 0.5 and 2.5, for
    // example, because the inverse of a scale near zero would blow up.
    const std::vector<Op> ops = {
        [&] { GrTransTranslate(0, {u(rng) * 10, u(rng) * 10, u(rng) * 10}); },
        [&] { GrTransRotate(0, axis(), u(rng) * 3); },
        [&] { GrTransScaleUniform(0, 1.5f + u(rng)); },
        [&] { GrTransScale(0, {1.5f + u(rng), 1.5f + u(rng), 1.5f + u(rng)}); },
        [&] { GrTransScaleTranslate(0, {1.5f + u(rng), 1.2f, 1.5f + u(rng)}, {u(rng), u(rng), u(rng)}); },
        [&] { GrTransFrustum(0, {-2 + u(rng), -1 + u(rng), 2 + u(rng), 1 + u(rng)}, 50 + u(rng)); },
        [&] { GrTransOrtho(0, {-2 + u(rng), -1 + u(rng), 2 + u(rng), 1 + u(rng)}, 20); },
        [&] { GrTransPerspective(0, 0, 1 + u(rng) * 0.5f, 30, 1.5f); },
        [&] { GrTransFitRect(0, {0, 0, 2, 3}, {1, 1, 3 + u(rng), 2}, {u(rng), u(rng)}, {1, 1.2f}, rng() & 1); },
        [&] { GrTransLookAt(0, {u(rng), u(rng), u(rng)}, {5, 5, 5}, axis()); },
        [&] {
            const float a = u(rng) * 3, c = std::cos(a), s = std::sin(a);
            const float r0[4] = {c, -s, 0, 1}, r1[4] = {s, c, 0, 2}, r2[4] = {0, 0, 1, 3};
            GrTransMultiply(0, r0, r1, r2);
        },
        [&] { GrTransMultiplyInverseView(0); },
        [&] { GrTransPush(0); },
        [&] {
            // Popping at level 0 is a failed assertion, so this step does nothing when no level is
            // open. The plain pop below has the same guard.
            uint32_t top, level;
            GrTransGetPositionForTest(0, &top, &level);
            if (level)
                GrTransPopMultiplyInverse(0);
        },
        [&] {
            uint32_t top, level;
            GrTransGetPositionForTest(0, &top, &level);
            if (level)
                GrTransPop(0, 1);
        },
        [&] { GrTransRewind(0, 1); },
    };
    GrTransLookAt(1, {3, 4, 5}, {0, 0, 0}, {0, 0, 1});
    for (int chain = 0; chain < 40; ++chain) {
        GrTransResetForTest();
        // The reset covers the camera stack too. The camera is set again so that the inverse-view
        // step multiplies by a real rotation and offset, not by an identity.
        GrTransLookAt(1, {3, 4, 5}, {0, 0, 0}, {0, 0, 1});
        for (int step = 0; step < 8; ++step) {
            ops[rng() % ops.size()]();
            GrTransform product;
            GrMatrixMultiply(&product, GrTransGetInverseTopForTest(), GrTransGetTop(0));
            const Vec3 p{u(rng), u(rng), u(rng)};
            // Within float rounding of the magnitudes multiplied.
            ExpectNear(Map(product, p), p, 1e-5f * Magnitude(*GrTransGetTop(0)) * Magnitude(*GrTransGetInverseTopForTest()));
        }
    }
}

TEST_F(GrTransStacks, PopMultiplyInverseUndoesWhatTheLevelBuilt) {
    for (uint32_t stack : {0u, 2u, 3u}) {
        GrTransResetForTest();
        GrTransTranslate(stack, {1, 2, 3});
        const GrTransform enclosing = *GrTransGetTop(stack);
        GrTransPush(stack);
        // Starting from identity keeps the enclosing translation out of the level, so the top
        // holds only what the level itself built.
        GrTransLoadIdentity(stack);
        GrTransRotate(stack, {0, 0, 1}, 0.7f);
        if (stack == 3)
            GrTransScale(stack, {2, 3, 4});  // non-uniform: the general inverse
        else
            GrTransScaleUniform(stack, 2);
        GrTransTranslate(stack, {4, 5, 6});
        // The copy has to be taken before the pop, which discards the level's entries.
        const GrTransform built = *GrTransGetTop(stack);
        GrTransPopMultiplyInverse(stack);
        // enclosing x built^-1 x built = enclosing.
        const Vec3 p{0.5f, -1, 2};
        ExpectNear(Map(*GrTransGetTop(stack), Map(built, p)), Map(enclosing, p), 1e-4f);
        uint32_t top, level;
        GrTransGetPositionForTest(stack, &top, &level);
        EXPECT_EQ(level, 0u);
    }
}

// The texture stack starts as identity, so after the call its top is the inverse view alone and
// takes a camera-space point back to p. On the projection stack the kept inverse has to absorb the
// view as well, which the second half checks.
TEST_F(GrTransStacks, MultiplyInverseViewExpressesInCameraSpace) {
    GrTransLookAt(1, {10, 0, 5}, {0, 0, 0}, {0, 0, 1});
    GrTransMultiplyInverseView(3);
    const GrTransform view = *GrTransGetTop(1);
    const Vec3 p{1, 2, 3};
    ExpectNear(Map(*GrTransGetTop(3), Map(view, p)), p, 1e-5f);
    GrTransFrustum(0, {-1, -1, 1, 1}, 10);
    GrTransMultiplyInverseView(0);
    GrTransform product;
    GrMatrixMultiply(&product, GrTransGetInverseTopForTest(), GrTransGetTop(0));
    ExpectNear(Map(product, p), p, 1e-4f);
}

TEST_F(GrTransStacks, PointQueriesMapBothWays) {
    // Later calls act on the point first. (1, 0, 0) is scaled to (2, 0, 0), turned to (0, -2, 0)
    // and moved to (1, 0, 3), while (0, 0, 1) ends at (1, 2, 5).
    GrTransTranslate(2, {1, 2, 3});
    GrTransRotate(2, {0, 0, 1}, kPi / 2);
    GrTransScaleUniform(2, 2);
    Vec3 p[2] = {{1, 0, 0}, {0, 0, 1}};
    // A positive angle turns x towards -y (the camera is left-handed).
    GrTransTransformPoints(2, 0, 2, p);
    ExpectNear(p[0], {1, 0, 3}, 1e-5f);
    ExpectNear(p[1], {1, 2, 5}, 1e-5f);
    // The second argument selects the direction, 0 forward and 1 inverse. Points are replaced in
    // place, so this call must return the starting values.
    GrTransTransformPoints(2, 1, 2, p);
    ExpectNear(p[0], {1, 0, 0}, 1e-5f);
    ExpectNear(p[1], {0, 0, 1}, 1e-5f);
    Vec3 v{1, 0, 0};
    // Vectors are scaled and turned but not moved, so the result lacks the (1, 2, 3) offset that a
    // point receives.
    GrTransTransformVectors(2, 0, 1, &v);
    ExpectNear(v, {0, -2, 0}, 1e-5f);
    GrTransTransformVectors(2, 1, 1, &v);
    ExpectNear(v, {1, 0, 0}, 1e-5f);
    // The inverse mode refuses a non-uniform top.
    GrTransScale(2, {1, 2, 3});
    EXPECT_ASSERTS(GrTransTransformPoints(2, 1, 1, &v));
    // On the projection stack the inverse mode uses the kept inverse.
    GrTransFrustum(0, {-100, -100, 100, 100}, 100);
    // This frustum is 100 wide to each side at distance 100, so the corner (1, -1) at depth 1 goes
    // back to (100, -100, 100).
    Vec3 q{1, -1, 1};
    GrTransTransformPoints(0, 1, 1, &q);
    ExpectNear(q, {100, -100, 100}, 0);
}

TEST_F(GrTransStacks, ScreenQueriesFollowTheCamera) {
    GrTransFrustum(0, {-100, -100, 100, 100}, 100);
    EXPECT_EQ(GrTransGetProjectionScale().x, 1.0f);
    // Camera at (0, 0, 50) looking along +y, z up.
    GrTransLookAt(1, {0, 0, 50}, {0, 10, 50}, {0, 0, 1});
    ExpectNear(GrTransMapPoint(1, 0, 0), {0, 100, 50}, 1e-4f);
    // The camera's x axis is up x forward: -x here.
    ExpectNear(GrTransMapPoint(1, 1, 1), {-100, 100, 150}, 1e-4f);
    // The first argument is the depth, 1 at the far distance of 100 and 0 at the near one, which
    // is 100 / 1024. The other two are screen positions, with 0 at the centre and 1 at the edge.
    ExpectNear(GrTransMapPoint(0, 1, 0), {-100.0f / 1024, 100.0f / 1024, 50}, 1e-4f);
    // The right edge lies 45 degrees from the view axis, so x and y have equal size. The squared
    // length is only held to within 0.01 of 1.
    const Vec3 d = GrTransScreenDirection(1, 0);
    EXPECT_NEAR(Vec3LengthSq(d), 1.0f, 0.01f);
    EXPECT_NEAR(d.x, -d.y, 1e-5f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    // Projected points: depth 0 at the near plane, 1 at the far one, x/w = 1 at x = z.
    Vec4 pts[3] = {{0, 0, 100.0f / 1024, 1}, {0, 0, 100, 1}, {50, 0, 50, 1}};
    // The points are already in camera space, so the look-at above plays no part. The results are
    // left undivided, and the caller divides by w.
    GrTransProjectPoints(3, pts);
    EXPECT_NEAR(pts[0].z / pts[0].w, 0.0f, 1e-6f);
    EXPECT_NEAR(pts[1].z / pts[1].w, 1.0f, 1e-6f);
    EXPECT_NEAR(pts[2].x / pts[2].w, 1.0f, 1e-6f);
}

TEST(GrTransDevice, IdentityProjectionConvertsWithoutDivision) {
    GrTransform p;
    GrMatrixIdentity(&p);
    float m[16];
    GrTransformToDeviceProjection(&p, m);
    // Depth is z * m[10] + m[14], divided by w, and m[11] = 1 makes w equal to z. At z = 1 this
    // gives 1.0009775 - 0.0009775 = 1, and at z = 1 / 1024 it gives 0, which matches the near
    // plane at 1 / 1024 of the far distance.
    EXPECT_EQ(m[10], 1.0009775f);
    EXPECT_FLOAT_EQ(m[14], -0.0009775171f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
}

}  // namespace
