// 4x4 matrices in the row-vector form Direct3D takes (a point is a row,
// multiplied from the left). Shared by both back ends.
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
