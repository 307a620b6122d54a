// The transform, view, bounds and ground-cell code against the numpy model
// of make_trans_ref.py (data/trans_ref.txt): bit for bit where the steps are
// fixed, within 2 ulp for the field-of-view conversions, within 1e-5 of a
// float64 inverse for the kept projection inverse, and conservatively for the
// view tests and ground cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "GrTransTestDevice.h"
#include "TestSupport/TestPaths.h"

namespace {

// One line of the reference file: its first word is the name of the case, and the others are kept
// as text until Words reads them. The number counts from 1 so that a failure points to the line in
// the file.
struct RefLine {
    int number;
    std::string name;
    std::vector<std::string> words;
};

// The file is read and split once, on the first call, and all tests share the result. RefLine
// references stay valid for the rest of the run.
const std::vector<RefLine> &RefLines() {
    static const std::vector<RefLine> lines = [] {
        std::vector<RefLine> out;
        FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/trans_ref.txt").c_str(), "r");
        // A missing file is reported here without ending the test, because ASSERT cannot be used
        // in a lambda that returns a value. The empty list then fails the size check in Replay.
        EXPECT_NE(f, nullptr);
        if (!f)
            return out;
        std::string text;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Counted before the line is split, so blank lines count too and the numbers agree
            // with the file. A blank line gets an empty name, which no check picks up.
            ++number;
            std::istringstream words(line);
            RefLine r{number, {}, {}};
            words >> r.name;
            for (std::string w; words >> w;)
                r.words.push_back(w);
            out.push_back(std::move(r));
        }
        return out;
    }();
    return lines;
}

// Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 differ, and two NaNs with
// the same bits are equal. memcpy is the defined way to get at the bits.
uint32_t Bits(float x) {
    uint32_t u;
    memcpy(&u, &x, 4);
    return u;
}

// Reads a line's words from left to right, each call moving on by what it takes, so the order of
// the calls must follow the layout of the line. It keeps a reference to the line, which has to
// outlive it.
class Words {
public:
    explicit Words(const RefLine &line) : m_line(line) {}
    // Words are hexadecimal with no prefix. Floats are stored as their bits and so lose nothing in
    // the text: 3f800000 read through F() is exactly 1.0f.
    uint32_t U() { return static_cast<uint32_t>(std::stoul(Next(), nullptr, 16)); }
    // Negative numbers are stored as 32-bit two's complement, so ffffffff reads as -1.
    int32_t I() { return static_cast<int32_t>(U()); }
    float F() {
        const uint32_t u = U();
        float x;
        memcpy(&x, &u, 4);
        return x;
    }
    double D() {
        const uint64_t u = std::stoull(Next(), nullptr, 16);
        double x;
        memcpy(&x, &u, 8);
        return x;
    }
    // Inside braces the calls are made from left to right, so x is read before y. Arguments of a
    // function call have no such order, which is why code below reads all but the last value into
    // variables first.
    Vec2 V2() { return {F(), F()}; }
    Vec3 V3() { return {F(), F(), F()}; }
    Vec4 V4() { return {F(), F(), F(), F()}; }
    RectF Rect() { return {F(), F(), F(), F()}; }
    Plane Pl() { return {F(), F(), F(), F()}; }
    // Takes 13 words: three rows of four floats, then the flags.
    GrTransform Tr() {
        GrTransform t;
        for (auto &row : t.m) {
            for (float &x : row)
                x = F();
        }
        t.flags = U();
        return t;
    }
    // Takes 7 words: the sphere's centre and radius, then the three half sizes.
    GrBound Bound() {
        GrBound b;
        b.sphere.center = V3();
        b.sphere.radius = F();
        b.half = V3();
        return b;
    }
    bool Done() const { return m_at == m_line.words.size(); }

private:
    const std::string &Next() {
        // Names the line that ran out of words. The at() below then throws, so a short line ends
        // the test instead of reading past the vector.
        EXPECT_LT(m_at, m_line.words.size()) << "line " << m_line.number;
        return m_line.words.at(m_at++);
    }
    const RefLine &m_line;
    size_t m_at = 0;
};

// Bit-exact comparisons that name the reference line.
void ExpectSame(float got, float want, const RefLine &l) {
    EXPECT_EQ(Bits(got), Bits(want)) << l.name << " at line " << l.number << ": " << got << " vs " << want;
}
void ExpectSame(const Vec3 &got, const Vec3 &want, const RefLine &l) {
    ExpectSame(got.x, want.x, l);
    ExpectSame(got.y, want.y, l);
    ExpectSame(got.z, want.z, l);
}
void ExpectSame(const Plane &got, const Plane &want, const RefLine &l) {
    ExpectSame(got.a, want.a, l);
    ExpectSame(got.b, want.b, l);
    ExpectSame(got.c, want.c, l);
    ExpectSame(got.d, want.d, l);
}
void ExpectSame(const GrTransform &got, const GrTransform &want, const RefLine &l) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            ExpectSame(got.m[i][j], want.m[i][j], l);
    }
    // The flags are part of the expected result: a matrix with the right numbers but other flags
    // fails too.
    EXPECT_EQ(got.flags, want.flags) << l.name << " at line " << l.number;
}
void ExpectSame(const GrBound &got, const GrBound &want, const RefLine &l) {
    ExpectSame(got.sphere.center, want.sphere.center, l);
    ExpectSame(got.sphere.radius, want.sphere.radius, l);
    ExpectSame(got.half, want.half, l);
}

// Applies one stack operation of an "op" line; returns the stack.
uint32_t ApplyOp(Words &w) {
    const uint32_t k = w.U(), code = w.U();
    // Each case below knows how many words it takes, so the count is read just to step over it.
    // After the operation the reader stands at the expected matrices.
    w.U();  // the argument word count
    switch (code) {
    case 1: GrTransTranslate(k, w.V3()); break;
    case 2: {
        // Read before the call, since the axis comes ahead of the angle in the line and the order
        // of evaluation inside the call is not fixed.
        const Vec3 axis = w.V3();
        GrTransRotate(k, axis, w.F());
        break;
    }
    case 3: GrTransScaleUniform(k, w.F()); break;
    case 4: GrTransScale(k, w.V3()); break;
    case 5: {
        const Vec3 s = w.V3();
        GrTransScaleTranslate(k, s, w.V3());
        break;
    }
    case 6: {
        float rows[3][4];
        for (auto &row : rows) {
            for (float &x : row)
                x = w.F();
        }
        GrTransMultiply(k, rows[0], rows[1], rows[2]);
        break;
    }
    case 7: {
        const Vec3 eye = w.V3(), target = w.V3();
        GrTransLookAt(k, eye, target, w.V3());
        break;
    }
    case 8: {
        const RectF r = w.Rect();
        GrTransFrustum(k, r, w.F());
        break;
    }
    case 9: {
        const RectF r = w.Rect();
        GrTransOrtho(k, r, w.F());
        break;
    }
    case 10: {
        const uint32_t mode = w.U();
        const float angle = w.F(), distance = w.F();
        GrTransPerspective(k, mode, angle, distance, w.F());
        break;
    }
    case 11: {
        const RectF s = w.Rect(), t = w.Rect();
        const Vec2 o = w.V2(), q = w.V2();
        GrTransFitRect(k, s, t, o, q, w.U());
        break;
    }
    case 12: GrTransStrip(k, w.U()); break;
    case 13: GrTransPush(k); break;
    case 14: GrTransPop(k, w.U()); break;
    case 15: GrTransLoadIdentity(k); break;
    case 16: GrTransRewind(k, w.U()); break;
    case 17: GrTransPopMultiplyInverse(k); break;
    case 18: GrTransMultiplyInverseView(k); break;
    // An unknown code leaves its arguments unread, so whatever the check reads after this would be
    // out of step.
    default: ADD_FAILURE() << "operation " << code;
    }
    return k;
}

class GrTransRef : public ::testing::Test {
protected:
    // The stacks are global, so each test starts from the same device size and a fresh reset.
    // Replay depends on this, because it applies operations on top of the current state.
    void SetUp() override {
        GrTestUseDevice(1024, 768);
        GrTransResetForTest();
    }
    void TearDown() override { GrTestEndDevice(); }

    // Replays the stack operations of the whole file in order and hands
    // every line, with its words after the operation's arguments, to check.
    static void Replay(const std::function<void(const RefLine &, Words &)> &check) {
        // An assertion here returns from Replay alone and the test goes on. The case counts at the
        // end of the tests then fail as well.
        ASSERT_GT(RefLines().size(), 1000u);
        for (const RefLine &l : RefLines()) {
            // A new reader for each line. For an "op" line ApplyOp moves it past the arguments,
            // and the check receives the same reader, standing at the expected results.
            Words w(l);
            if (l.name == "reset") {
                GrTransResetForTest();
            } else if (l.name == "op") {
                // Operations run before the check and in every test, including those that compare
                // something else, because a query line is only right for the stacks left by all
                // the operations above it.
                ApplyOp(w);
            }
            check(l, w);
        }
    }
};

TEST_F(GrTransRef, MatrixOperationsMatchTheModelBitForBit) {
    uint32_t cases = 0;
    Replay([&](const RefLine &l, Words &w) {
        GrTransform out;
        if (l.name == "mul") {
            const GrTransform a = w.Tr(), b = w.Tr();
            GrMatrixMultiply(&out, &a, &b);
        } else if (l.name == "mulrows") {
            const GrTransform a = w.Tr();
            float r[12];
            // Twelve floats are read into one array. The pointers r, r + 4 and r + 8 then pass it
            // on as three rows of four.
            for (float &x : r)
                x = w.F();
            GrMatrixMultiplyRows(&out, &a, r, r + 4, r + 8, w.U());
        } else if (l.name == "premulrows") {
            float r[12];
            for (float &x : r)
                x = w.F();
            const uint32_t flags = w.U();
            const GrTransform b = w.Tr();
            GrMatrixPreMultiplyRows(&out, r, r + 4, r + 8, flags, &b);
        } else if (l.name == "tlocal") {
            const GrTransform a = w.Tr();
            GrMatrixTranslateLocal(&out, &a, w.V3());
        } else if (l.name == "tworld") {
            const Vec3 v = w.V3();
            const GrTransform a = w.Tr();
            GrMatrixTranslateWorld(&out, v, &a);
        } else if (l.name == "inv") {
            // The inversions and the strip work in place, so the input is read straight into out
            // and is overwritten by the result.
            out = w.Tr();
            GrMatrixInvert(&out);
        } else if (l.name == "invu") {
            out = w.Tr();
            GrMatrixInvertUniform(&out);
        } else if (l.name == "strip") {
            out = w.Tr();
            GrMatrixStrip(&out, w.U());
        } else if (l.name == "maxscale") {
            const GrTransform a = w.Tr();
            // The answer is a single float, so this case compares and counts for itself and leaves
            // before the matrix comparison at the end.
            ExpectSame(GrMatrixGetMaxScale(&a), w.F(), l);
            ++cases;
            return;
        } else if (l.name == "fromrows") {
            float r[12];
            for (float &x : r)
                x = w.F();
            GrMatrixFromRows(&out, r, r + 4, r + 8);
        } else if (l.name == "from2d") {
            const GrRow2D a{w.F(), w.F(), w.F()}, b{w.F(), w.F(), w.F()};
            GrMatrixFrom2D(&out, a, b);
        } else if (l.name == "lookalong") {
            const Vec3 p = w.V3(), d = w.V3();
            GrMatrixLookAlong(&out, p, d, w.V3());
        } else {
            // Lines of other kinds belong to other tests. Returning here keeps them out of the
            // count and away from the comparison.
            return;
        }
        // Whichever branch ran, the words left in the line are the expected matrix.
        ExpectSame(out, w.Tr(), l);
        ++cases;
    });
    // An exact total, so a data file that lost lines, or a case name that no branch matches, does
    // not pass unnoticed.
    EXPECT_EQ(cases, 60u * 14);
}

TEST_F(GrTransRef, FieldOfViewConversionsMatchWithinTwoUlp) {
    uint32_t cases = 0;
    Replay([&](const RefLine &l, Words &w) {
        if (l.name != "fov")
            return;
        const uint32_t from = w.U(), to = w.U();
        const float angle = w.F(), aspect = w.F();
        const float got = GrTransConvertFov(from, to, angle, aspect), want = w.F();
        // For finite floats of one sign the bit patterns are numbered in order, so their
        // difference counts the steps between them: 3f800000 and 3f800002 are 2 apart. The
        // subtraction is done in 64 bits because an unsigned one would wrap when got is the
        // smaller.
        EXPECT_LE(std::abs(int64_t(Bits(got)) - int64_t(Bits(want))), 2) << "line " << l.number;
        ++cases;
    });
    EXPECT_EQ(cases, 60u);
}

TEST_F(GrTransRef, StackOperationsAndQueriesMatchTheModelBitForBit) {
    uint32_t ops = 0, queries = 0;
    Replay([&](const RefLine &l, Words &w) {
        if (l.name == "op") {
            // The words left are the expected top of the stack and of the inverse.
            const uint32_t k = static_cast<uint32_t>(std::stoul(l.words[0], nullptr, 16));
            // The stack number is taken from the line's first word again, since ApplyOp has
            // already consumed it from the reader. The expected top comes first in the line and
            // the inverse after it.
            ExpectSame(*GrTransGetTop(k), w.Tr(), l);
            ExpectSame(*GrTransGetInverseTopForTest(), w.Tr(), l);
            ++ops;
        } else if (l.name == "points" || l.name == "vectors") {
            const uint32_t k = w.U(), mode = w.U(), n = w.U();
            // The points are transformed in place, so this copy is both input and result. The
            // expected values follow in the line, in the same order.
            std::vector<Vec3> p(n);
            for (Vec3 &v : p)
                v = w.V3();
            if (l.name == "points")
                GrTransTransformPoints(k, mode, n, p.data());
            else
                GrTransTransformVectors(k, mode, n, p.data());
            for (const Vec3 &v : p)
                ExpectSame(v, w.V3(), l);
            ++queries;
        } else if (l.name == "project") {
            const uint32_t n = w.U();
            std::vector<Vec4> p(n);
            for (Vec4 &v : p)
                v = w.V4();
            GrTransProjectPoints(n, p.data());
            for (const Vec4 &v : p) {
                const Vec4 want = w.V4();
                ExpectSame(Vec3{v.x, v.y, v.z}, Vec3{want.x, want.y, want.z}, l);
                ExpectSame(v.w, want.w, l);
            }
            ++queries;
        } else if (l.name == "projscale") {
            const Vec2 s = GrTransGetProjectionScale();
            ExpectSame(s.x, w.F(), l);
            ExpectSame(s.y, w.F(), l);
            ++queries;
        } else if (l.name == "mappoint") {
            const uint32_t far = w.U();
            const float x = w.F(), y = w.F();
            ExpectSame(GrTransMapPoint(far, x, y), w.V3(), l);
            ++queries;
        } else if (l.name == "screendir") {
            const float x = w.F(), y = w.F();
            ExpectSame(GrTransScreenDirection(x, y), w.V3(), l);
            ++queries;
        }
    });
    // Lower limits rather than exact totals: they make sure the replay really reached a large
    // number of operations and queries.
    EXPECT_GT(ops, 1900u);
    EXPECT_GT(queries, 200u);
}

TEST_F(GrTransRef, KeptInverseOfProjectionsMatchesAFloat64Inverse) {
    uint32_t cases = 0;
    double worst = 0.0;
    Replay([&](const RefLine &l, Words &w) {
        if (l.name != "invcheck")
            return;
        double want[12], scale = 0.0;
        for (double &x : want) {
            x = w.D();
            // The largest element of the expected inverse. Errors are measured against it and not
            // against each element, which could be zero: with a scale of 100 every element may be
            // off by 0.001.
            scale = std::max(scale, std::abs(x));
        }
        const GrTransform *got = GrTransGetInverseTopForTest();
        for (int k = 0; k < 12; ++k) {
            // k runs through the 3x4 matrix row by row, so k = 7 is row 1, column 3.
            const double error = std::abs(double(got->m[k / 4][k % 4]) - want[k]) / scale;
            worst = std::max(worst, error);
            EXPECT_LE(error, 1e-5) << "line " << l.number << " element " << k;
        }
        ++cases;
    });
    EXPECT_GT(cases, 100u);
    printf("kept inverse: largest error %.3g of the largest element\n", worst);
}

TEST_F(GrTransRef, ViewRecordsAndOccluderPlanesMatchTheModelBitForBit) {
    uint32_t records = 0, occluders = 0;
    Replay([&](const RefLine &l, Words &w) {
        if (l.name == "record") {
            const GrFrustum *f = GrTransGetFrustum();
            const Plane *planes;
            const Vec3 *corners;
            // The record lists five corners, then five planes, then the depth. Both loops must run
            // in that order, as they read from the same line.
            GrTransGetFrustumPlanes(f, &planes, &corners);
            for (int k = 0; k < 5; ++k)
                ExpectSame(corners[k], w.V3(), l);
            for (int k = 0; k < 5; ++k)
                ExpectSame(planes[k], w.Pl(), l);
            uint32_t id, count;
            float depth;
            const Plane *occ;
            GrTransGetFrustumInfo(f, &id, &planes, &depth, &count, &occ);
            ExpectSame(depth, w.F(), l);
            // A record is compared before any occluder is added to its view, so the list has to be
            // empty here.
            EXPECT_EQ(count, 0u);
            ++records;
        } else if (l.name == "occluder") {
            Vec3 quad[4];
            for (Vec3 &p : quad)
                p = w.V3();
            GrTransAddOccluders(1, quad);
            uint32_t id, count;
            float depth;
            const Plane *planes, *occ;
            GrTransGetFrustumInfo(GrTransGetFrustum(), &id, &planes, &depth, &count, &occ);
            // Stops before count - 5 could wrap below zero. One quad adds five planes at the end
            // of the list, so the last five belong to the quad just added, whatever earlier quads
            // left in front of them.
            ASSERT_GE(count, 5u);
            for (uint32_t k = count - 5; k < count; ++k)
                ExpectSame(occ[k], w.Pl(), l);
            ++occluders;
        }
    });
    EXPECT_EQ(records, 40u);
    EXPECT_EQ(occluders, 80u);
}

TEST_F(GrTransRef, BoundsAndViewTestsMatchTheModelBitForBit) {
    uint32_t cases = 0, visible = 0;
    Replay([&](const RefLine &l, Words &w) {
        GrBound got;
        if (l.name == "bpoints") {
            const uint32_t n = w.U();
            std::vector<Vec3> p(n);
            for (Vec3 &v : p)
                v = w.V3();
            GrBoundFromPoints(&got, n, p.data(), sizeof(Vec3));
        } else if (l.name == "bbox") {
            // The low corner is read first and on its own; the high corner is then the one read
            // inside the call.
            const Vec3 lo = w.V3();
            GrBoundFromBox(&got, lo, w.V3());
        } else if (l.name == "bspheres") {
            const uint32_t n = w.U();
            std::vector<GrSphere> s(n);
            for (GrSphere &v : s)
                v = {w.V3(), w.F()};
            GrBoundFromSpheres(&got, n, s.data());
        } else if (l.name == "ray" || l.name == "cone") {
            const GrSphere s{w.V3(), w.F()};
            const Vec3 o = w.V3(), d = w.V3();
            if (l.name == "ray") {
                ExpectSame(GrBoundRayDistance(s, o, d), w.F(), l);
            } else {
                const float slope = w.F();
                EXPECT_EQ(GrBoundHitCone(s, o, d, slope), w.U()) << "line " << l.number;
            }
            ++cases;
            return;
        } else if (l.name == "testview") {
            const GrBound b = w.Bound();
            Plane planes[5];
            for (Plane &p : planes)
                p = w.Pl();
            const float depth = w.F();
            // The number of occluder planes stands in the line ahead of the planes. View, depth
            // and occluders all come from the file, so this case does not depend on the current
            // stacks.
            std::vector<Plane> occ(w.U());
            for (Plane &p : occ)
                p = w.Pl();
            float key = -1.0f;
            const uint32_t result = GrBoundTestView(&b, planes, depth, uint32_t(occ.size()), occ.data(), &key);
            EXPECT_EQ(result, w.U()) << "line " << l.number;
            // Read even for a bound that is not visible. The key itself is compared just for
            // visible ones, as the reference gives it a meaning only there.
            const float want = w.F();
            if (result) {
                ExpectSame(key, want, l);
                ++visible;
            }
            ++cases;
            return;
        } else {
            return;
        }
        ExpectSame(got, w.Bound(), l);
        ++cases;
    });
    EXPECT_EQ(cases, 60u * 5 + 600u);
    // Both outcomes are exercised.
    EXPECT_GT(visible, 100u);
    EXPECT_LT(visible, 500u);
}

TEST_F(GrTransRef, ViewTestNeverCullsABoundWithAVisiblePoint) {
    uint32_t mustKeep = 0, outside = 0, keptOutside = 0;
    Replay([&](const RefLine &l, Words &w) {
        if (l.name == "vcam") {
            const uint32_t n = w.U();
            std::vector<Vec3> quads(4 * n);
            for (Vec3 &p : quads)
                p = w.V3();
            // The quads are added to the view that the operations above this line have set up, and
            // the "vbound" lines that follow are tested against it.
            GrTransAddOccluders(n, quads.data());
        } else if (l.name == "vbound") {
            const GrBound b = w.Bound();
            const uint32_t seen = w.U(), inside = w.U();
            uint32_t id, count;
            float depth, key;
            const Plane *planes, *occ;
            GrTransGetFrustumInfo(GrTransGetFrustum(), &id, &planes, &depth, &count, &occ);
            const uint32_t kept = GrBoundTestView(&b, planes, depth, count, occ, &key);
            // The test is one-sided: a bound with a visible point must be kept, but keeping one
            // that cannot be seen is no error. Such cases are counted and printed as a measure of
            // how tight the test is.
            if (seen) {
                ++mustKeep;
                EXPECT_EQ(kept, 1u) << "line " << l.number;
            }
            if (!inside) {
                ++outside;
                keptOutside += kept;
            }
        }
    });
    // Makes sure that both groups are well filled, so the one-sided check has bounds to fail on
    // and the printed share rests on more than a few.
    EXPECT_GT(mustKeep, 100u);
    EXPECT_GT(outside, 100u);
    printf("view test: %u of %u bounds wholly outside the view kept (%.1f %%)\n", keptOutside, outside,
           100.0 * keptOutside / outside);
}

TEST_F(GrTransRef, GroundCellsCoverEveryCellTheOutlineTouches) {
    uint32_t cases = 0;
    uint64_t needed = 0, returned = 0;
    Replay([&](const RefLine &l, Words &w) {
        if (l.name != "cgrid")
            return;
        const Vec2 cell = w.V2();
        const int32_t range[2] = {w.I(), w.I()};
        const RectI want{w.I(), w.I(), w.I(), w.I()};
        // One span for each row from range[0] up to, but not including, range[1]. The starting
        // value -7, -7 is an empty span, so a row the code forgets to fill counts no cells and
        // shows up where cells are needed.
        std::vector<GrCullSpan> rows(size_t(range[1] - range[0]), GrCullSpan{-7, -7});
        RectI rect;
        GrCullGrid(cell, range, rows.data(), &rect);
        EXPECT_EQ(rect.left, want.left) << "line " << l.number;
        EXPECT_EQ(rect.top, want.top) << "line " << l.number;
        EXPECT_EQ(rect.right, want.right) << "line " << l.number;
        EXPECT_EQ(rect.bottom, want.bottom) << "line " << l.number;
        for (size_t r = 0; r < rows.size(); ++r) {
            const int32_t first = w.I(), end = w.I();
            const GrCullSpan &s = rows[r];
            // Counted before the empty rows are skipped, so cells returned for a row that needs
            // none add to the surplus. A span that ends before it starts counts as zero.
            returned += uint64_t(std::max(0, s.end - s.first));
            if (first == end)
                continue;
            needed += uint64_t(end - first);
            // The returned span must contain the needed one and may be wider. For needed cells 3
            // to 6, a span of 2 to 8 passes, while 4 to 8 fails because cell 3 is missing.
            EXPECT_LE(s.first, first) << "line " << l.number << " row " << range[0] + int32_t(r);
            EXPECT_GE(s.end, end) << "line " << l.number << " row " << range[0] + int32_t(r);
        }
        ++cases;
    });
    EXPECT_EQ(cases, 24u);
    // The surplus is given as a share of the cells returned: 100 returned for 80 touched prints 20
    // %.
    printf("ground cells: %llu returned for %llu touched (%.1f %% extra)\n", (unsigned long long)returned,
           (unsigned long long)needed, 100.0 * double(returned - needed) / double(returned));
}

}  // namespace
