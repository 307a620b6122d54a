// 4x4 matrices in the row-vector form Direct3D takes (a point is a row,
// multiplied from the left). Shared by both back ends.
#include <cmath>

#include "Engine/Dx/DxInt.h"

void DxMatrixMultiply(float out[4][4], const float a[4][4], const float b[4][4]) {
    float r[4][4];  // out may be a or b
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = r[i][j];
}

void DxMatrixTranspose(float m[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const float t = m[i][j];
            m[i][j] = m[j][i];
            m[j][i] = t;
        }
}

void DxMatrixIdentity(float m[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
}

// The inverse of a 4x4 matrix by its cofactors; a singular matrix gives
// the identity (nothing sensible is clipped by it either way).
void DxMatrixInvert(float out[4][4], const float in[4][4]) {
    const float *m = &in[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) {
        DxMatrixIdentity(out);
        return;
    }
    for (uint32_t i = 0; i < 16; ++i)
        (&out[0][0])[i] = inv[i] / det;
}

void DxMatrixClipTransform(const float view[4][4], const float projection[4][4], float out[4][4]) {
    float vp[4][4];
    DxMatrixMultiply(vp, view, projection);
    DxMatrixInvert(out, vp);
    DxMatrixTranspose(out);
}

void DxMatrixObliqueNear(float projection[4][4], const float plane[4]) {
    // The third column of the factor holds the plane: clip z becomes the
    // plane's distance, so the near plane is the clip plane.
    float oblique[4][4];
    DxMatrixIdentity(oblique);
    for (int r = 0; r < 4; ++r)
        oblique[r][2] = plane[r];
    DxMatrixMultiply(projection, projection, oblique);
}

void DxMatrixObliqueNearFitted(float projection[4][4], const float plane[4]) {
    // The plane's largest value over the old frustum, at w = 1: at a corner
    // of x, y in -1..1 and z in 0..1. The new far plane (depth 1) goes
    // through that corner; a plane in front of no point of the frustum
    // clips everything either way and is taken as it is.
    const float most = std::fabs(plane[0]) + std::fabs(plane[1]) + std::fmax(plane[2], 0.0f) + plane[3];
    const float k = most > 0.0f ? 1.0f / most : 1.0f;
    const float fitted[4] = {plane[0] * k, plane[1] * k, plane[2] * k, plane[3] * k};
    DxMatrixObliqueNear(projection, fitted);
}
