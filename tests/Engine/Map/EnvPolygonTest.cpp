// The polygon tests against the crossing-number answer of a python model on
// random simple polygons of both windings (env_model.py polygon), and the
// small cases of the description.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Engine/Map/EnvTestUtil.h"
#include "Engine/Services/Polygon.h"

namespace {

CArray<Vec2> Poly(std::initializer_list<Vec2> points) {
    CArray<Vec2> p;
    for (const Vec2 &v : points)
        ArrayPush(&p, v);
    return p;
}

}  // namespace

TEST(EnvPolygon, SquareContainsItsInsideInEitherWindingAndLowerEdgeOnly) {
    const CArray<Vec2> ccw = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const CArray<Vec2> cw = Poly({{0, 10}, {10, 10}, {10, 0}, {0, 0}});
    const struct {
        Vec2 p;
        uint32_t inside;
    } cases[] = {
        {{5, 5}, 1}, {{15, 5}, 0}, {{-1, 5}, 0}, {{5, 11}, 0},
        {{5, 0}, 1},   // on the lower edge's line: its upward crossing counts
        {{5, 10}, 0},  // on the upper edge's line: not inside
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PolygonContainsPoint(c.p, ccw), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(PolygonContainsPoint(c.p, cw), c.inside) << c.p.x << "," << c.p.y << " clockwise";
    }
}

TEST(EnvPolygon, SideValuesWithinOneOfZeroDoNotCross) {
    // A thin sliver: the point lies inside it geometrically, but its side
    // value against the right edge is below 1, so that edge is not crossed.
    const CArray<Vec2> sliver = Poly({{0, 0}, {100, 0}, {100.005f, 100}, {0, 100}});
    EXPECT_EQ(PolygonContainsPoint(Vec2{100.001f, 50}, sliver), 0u);
    EXPECT_EQ(PolygonContainsPoint(Vec2{99.0f, 50}, sliver), 1u);
}

TEST(EnvPolygon, CentreIsTheMeanAndRadiusTheLargestSquare) {
    Vec2 centre{};
    float radiusSq = 0;
    PolygonCentre(Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), &centre, &radiusSq);
    EXPECT_EQ(centre.x, 5.0f);
    EXPECT_EQ(centre.y, 5.0f);
    EXPECT_EQ(radiusSq, 50.0f);
    PolygonCentre(Poly({{3, -4}}), &centre, &radiusSq);
    EXPECT_EQ(centre.x, 3.0f);
    EXPECT_EQ(radiusSq, 0.0f);
    PolygonCentre(Poly({{0, 0}, {6, 0}, {0, 3}}), &centre, &radiusSq);
    EXPECT_EQ(centre.x, 2.0f);
    EXPECT_EQ(centre.y, 1.0f);
    EXPECT_EQ(radiusSq, 17.0f);  // (6 - 2)^2 + 1
}

TEST(EnvPolygon, AgreesWithCrossingNumbersOnRandomPolygons) {
    envtest::ModelCases model("polygon");
    ASSERT_EQ(model.status, 0) << model.output;
    std::ifstream in(model.File("polygons.txt"));
    CArray<Vec2> poly;
    uint32_t checked = 0, inside = 0, wrong = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        char kind = 0;
        s >> kind;
        if (kind == 'P') {
            uint32_t n = 0;
            s >> n;
            ArrayTruncate(&poly, 0);
            for (uint32_t i = 0; i < n; ++i) {
                Vec2 v{};
                s >> v.x >> v.y;
                ArrayPush(&poly, v);
            }
            continue;
        }
        Vec2 p{};
        uint32_t want = 0;
        s >> p.x >> p.y >> want;
        const uint32_t got = PolygonContainsPoint(p, poly);
        if (got != want && ++wrong <= 10)
            ADD_FAILURE() << "point " << p.x << "," << p.y << " inside " << got << " want " << want << "\n" << line;
        ++checked;
        inside += want;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(checked, 7200u);
    EXPECT_GT(inside, 1000u) << "the cases hold points inside";
    EXPECT_GT(checked - inside, 1000u) << "and outside";
}
