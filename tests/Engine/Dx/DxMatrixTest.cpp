// The oblique projection by which the default back end clips at the
// water's plane, against the standard construction in float64
// (oblique_near_model.py), for mirrored cameras from nearly level to steep.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Dx/DxInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

struct ObliqueVec {
    double x, y, z;
};
ObliqueVec ObliqueCross(const ObliqueVec &a, const ObliqueVec &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double ObliqueDot(const ObliqueVec &a, const ObliqueVec &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The row-vector view of an eye looking along yaw and pitch, with altitude
// up (-z): columns right, up, forward.
void ObliqueLookFrom(const ObliqueVec &eye, double yawDegrees, double pitchDegrees, float view[4][4]) {
    const double yaw = yawDegrees * M_PI / 180.0, pitch = pitchDegrees * M_PI / 180.0;
    const ObliqueVec f{std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), -std::sin(pitch)};
    ObliqueVec r = ObliqueCross({0, 0, -1}, f);
    const double n = std::sqrt(ObliqueDot(r, r));
    r = {r.x / n, r.y / n, r.z / n};
    const ObliqueVec u = ObliqueCross(f, r);
    const ObliqueVec basis[3] = {r, u, f};
    for (int j = 0; j < 3; ++j) {
        view[0][j] = float(basis[j].x);
        view[1][j] = float(basis[j].y);
        view[2][j] = float(basis[j].z);
        view[3][j] = float(-ObliqueDot(eye, basis[j]));
        view[j][3] = 0.0f;
    }
    view[3][3] = 1.0f;
}

TEST(DxMatrix, TheObliqueNearPlaneKeepsTheFrustumInFrontOfTheWaterWithinDepthOneAndRising) {
    // The device projection of a 40,000-unit view (near plane at 1/1024 of
    // it), and the water's plane at altitude 78.96 (z = -78.96) keeping
    // what lies above it; the mirrored eye 90 units below the water.
    const float projection[4][4] = {
        {2.42454576f, 0, 0, 0}, {0, 3.23272777f, 0, 0}, {0, 0, 1.00097752f, 1}, {0, 0, -39.1006851f, 0}};
    const float plane[4] = {0.0f, 0.0f, -1.0f, -78.96f};
    struct Case {
        double yaw, pitch;
    } cases[] = {{0, 5}, {30, 20}, {-60, 45}, {10, 75}};
    double plainWorst = 0.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        float view[4][4], toClip[4][4], clipPlane[4], fitted[4][4];
        ObliqueLookFrom({0, -600, 90}, c.yaw, c.pitch, view);
        DxMatrixClipTransform(view, projection, toClip);
        DxTransformPlane(plane, toClip, clipPlane);
        memcpy(fitted, projection, sizeof fitted);
        DxMatrixObliqueNearFitted(fitted, clipPlane);

        std::ostringstream args;
        args.precision(9);
        const float(*matrices[2])[4] = {view, projection};
        for (const float(*m)[4] : matrices)
            for (int i = 0; i < 16; ++i)
                args << ' ' << m[i / 4][i % 4];
        for (float v : plane)
            args << ' ' << v;
        const CommandRun run =
            RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Engine/Dx/oblique_near_model.py") +
                       args.str() + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::string matrixLine, inRange, rising, plain;
        std::getline(lines, matrixLine);
        std::getline(lines, inRange);
        std::getline(lines, rising);
        lines >> plain >> plain;
        std::istringstream numbers(matrixLine);
        for (int i = 0; i < 16; ++i) {
            double want = 0.0;
            ASSERT_TRUE(numbers >> want) << run.output;
            const float got = fitted[i / 4][i % 4];
            EXPECT_NEAR(got, want, 2e-5 * std::fmax(1.0, std::fabs(want))) << "element " << i;
        }
        EXPECT_EQ(inRange.rfind("ok", 0), 0u) << inRange;
        EXPECT_EQ(rising.rfind("ok", 0), 0u) << rising;
        plainWorst = std::fmax(plainWorst, std::stod(plain));
    }
    // The plane put in unscaled would push part of the steep views' sky past
    // depth 1, where it is clipped.
    EXPECT_GT(plainWorst, 1.0);
}

}  // namespace
