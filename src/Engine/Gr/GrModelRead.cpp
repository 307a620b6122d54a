// The back end's reads of views and models: matrices in the row-vector 4x4
// form the device expects, through callback slots 38..43 and the direct row
// read. Results live in one scratch array per function: an address handed
// out stays valid until the next call of the same function.
#include <cstring>

#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTransInt.h"

namespace {

// The array comes in by reference to its pointer, so the first call stores the new array in the
// caller's global and later calls reuse that storage.
template <typename T>
T *Scratch(CArray<T> *&array, uint32_t count) {
    if (!array)
        array = new CArray<T>(16);  // kept for the whole run
    // A count of 0 still asks for room for one entry.
    ArrayGrow(array, count ? count : 1, count);
    return array->data;
}

// Each wrapper holds nothing but its floats, so an array of them can be handed out as a plain
// float[N] table by the casts below.
struct Row4 {
    float v[4];
};
struct Mat16 {
    float v[16];
};
struct Row12 {
    float v[12];
};

CArray<Row4> *g_depthRows = nullptr;
CArray<Mat16> *g_matrices = nullptr;
CArray<Row4> *g_bump = nullptr;
CArray<Mat16> *g_texture = nullptr;
CArray<Row12> *g_rows = nullptr;

// The result is used without a null test, so the id must belong to a live model.
CGrModel *ModelOfId(uint32_t modelId) {
    return static_cast<CGrModel *>(GrIdLookup(kGrIdModel, modelId));
}

}  // namespace

// Transposes the 3x4 column-vector transform: translation (5, 6, 7), held in column 3 of t, lands
// in out[12..14], and the fourth column becomes 0, 0, 0, 1.
void GrTransformToDeviceMatrix(const GrTransform *t, float out[16]) {
    for (uint32_t c = 0; c < 3; ++c) {
        out[4 * c + 0] = t->m[0][c];
        out[4 * c + 1] = t->m[1][c];
        out[4 * c + 2] = t->m[2][c];
        out[4 * c + 3] = 0.0f;
    }
    out[12] = t->m[0][3];
    out[13] = t->m[1][3];
    out[14] = t->m[2][3];
    out[15] = 1.0f;
}

// Keeps the 2D part of the transform and puts the translation in the third row, not the fourth, so
// it takes effect through a third coordinate of 1. With x scale 2 and x offset 0.5, u = 0.25 gives
// 0.25 * 2 + 0.5 = 1.0.
void GrTransformToTextureMatrix(const GrTransform *t, float out[16]) {
    for (uint32_t i = 0; i < 16; ++i)
        out[i] = 0.0f;
    out[0] = t->m[0][0];
    out[1] = t->m[1][0];
    out[4] = t->m[0][1];
    out[5] = t->m[1][1];
    out[8] = t->m[0][3];
    out[9] = t->m[1][3];
    out[10] = 1.0f;
    out[15] = 1.0f;
}

// The upper 2x2 block, transposed like the other matrices; translation is dropped.
void GrTransformToBumpMatrix(const GrTransform *t, float out[4]) {
    out[0] = t->m[0][0];
    out[1] = t->m[1][0];
    out[2] = t->m[0][1];
    out[3] = t->m[1][1];
}

void DdiViewGetMatrices(uint32_t viewId, float *view, float *projection, float *eye) {
    const auto *f = static_cast<const GrFrustum *>(GrIdLookup(kGrIdView, viewId));
    GrTransformToDeviceMatrix(&f->view, view);
    // An orthographic projection is affine, so the plain conversion with its 0, 0, 0, 1 column
    // fits; other projections need their own conversion.
    if (f->projection.flags & GR_TRANSFORM_ORTHO)
        GrTransformToDeviceMatrix(&f->projection, projection);
    else
        GrTransformToDeviceProjection(&f->projection, projection);
    // The eye position is the camera-space origin carried back to world space.
    const Vec3 e = GrTransCameraToWorld(f->view, Vec3{0.0f, 0.0f, 0.0f}, 1);
    eye[0] = e.x;
    eye[1] = e.y;
    eye[2] = e.z;
}

// Yields one row per blend group: the third row of projection * view * group transform, whose dot
// product with (x, y, z, 1) is the projected z before any divide.
void DdiModelGetDepthRows(uint32_t viewId, uint32_t modelId, uint32_t part, const float (**rows)[4]) {
    const auto *f = static_cast<const GrFrustum *>(GrIdLookup(kGrIdView, viewId));
    CGrModel *m = ModelOfId(modelId);
    uint32_t count = 0;
    const GrTransform *x = nullptr;
    GrModelGetTransforms(m, part, &count, &x);
    const GrTransform &p = f->projection, &v = f->view;
    float r[4];
    for (uint32_t i = 0; i < 3; ++i)
        r[i] = p.m[2][0] * v.m[0][i] + p.m[2][1] * v.m[1][i] + p.m[2][2] * v.m[2][i];
    // The view's implied last row is 0, 0, 0, 1, so the projection's own offset is added here
    // alone. Projection row (0, 0, 1, -1) and view z offset 10 give 9; a group z offset of 5 then
    // makes 14 below.
    r[3] = p.m[2][0] * v.m[0][3] + p.m[2][1] * v.m[1][3] + p.m[2][2] * v.m[2][3] + p.m[2][3];
    Row4 *out = Scratch(g_depthRows, count);
    for (uint32_t k = count; k-- > 0;) {
        const GrTransform &t = x[k];
        for (uint32_t i = 0; i < 3; ++i)
            out[k].v[i] = r[0] * t.m[0][i] + r[1] * t.m[1][i] + r[2] * t.m[2][i];
        out[k].v[3] = r[0] * t.m[0][3] + r[1] * t.m[1][3] + r[2] * t.m[2][3] + r[3];
    }
    *rows = reinterpret_cast<const float(*)[4]>(out);
}

// Unlike its neighbours, this hands out the transforms without copying them to scratch, and it
// drops the group count.
void DdiModelGetTransforms(uint32_t modelId, uint32_t part, const GrTransform **first) {
    uint32_t count = 0;
    GrModelGetTransforms(ModelOfId(modelId), part, &count, first);
}

void DdiModelGetMatrices(uint32_t modelId, uint32_t part, uint32_t *count, const float (**matrices)[16]) {
    const GrTransform *x = nullptr;
    GrModelGetTransforms(ModelOfId(modelId), part, count, &x);
    Mat16 *out = Scratch(g_matrices, *count);
    for (uint32_t k = 0; k < *count; ++k)
        GrTransformToDeviceMatrix(&x[k], out[k].v);
    *matrices = reinterpret_cast<const float(*)[16]>(out);
}

namespace {

// Entry i of the scratch array from transform (index[i] AND 0xFF) of the
// array; 0xFFFFFFFF leaves the entry unwritten.
template <typename Entry, typename Convert>
void ReadIndexed(const CArray<GrTransform> &transforms, uint32_t count, const uint32_t *indices, Entry *out,
                 Convert convert) {
    for (uint32_t i = 0; i < count; ++i) {
        // Tested before the mask, which would turn this marker into index 255. The skipped entry
        // may hold values from an earlier call.
        if (indices[i] == 0xFFFFFFFFu)
            continue;
        // Index 0x102 reads transform 2, while the result still goes to entry i, so the output
        // stays parallel to the indices.
        const uint32_t j = indices[i] & 0xFF;
        ASSERTMSG(j < transforms.count, "transform index of a bump or texture matrix");
        convert(i, &transforms.data[j], out[i].v);
    }
}

}  // namespace

void DdiModelGetBumpMatrices(uint32_t modelId, uint32_t count, const uint32_t *indices, const float (**out)[4]) {
    CGrModel *m = ModelOfId(modelId);
    Row4 *r = Scratch(g_bump, count);
    ReadIndexed(m->bumpTransforms, count, indices, r,
                [](uint32_t, const GrTransform *t, float *v) { GrTransformToBumpMatrix(t, v); });
    *out = reinterpret_cast<const float(*)[4]>(r);
}

void DdiModelGetTextureMatrices(uint32_t modelId, uint32_t count, const uint32_t *indices, const uint32_t *full,
                                const float (**out)[16]) {
    CGrModel *m = ModelOfId(modelId);
    Mat16 *r = Scratch(g_texture, count);
    ReadIndexed(m->textureTransforms, count, indices, r, [full](uint32_t i, const GrTransform *t, float *v) {
        // full runs parallel to indices, not to the model's transforms: nonzero selects the whole
        // 3D transform, zero the 2D form.
        if (full[i])
            GrTransformToDeviceMatrix(t, v);
        else
            GrTransformToTextureMatrix(t, v);
    });
    *out = reinterpret_cast<const float(*)[16]>(r);
}

// The rows are copied untransposed, so each group's translation sits at floats 3, 7 and 11, unlike
// in DdiModelGetMatrices.
void DdiModelGetTransformRows(uint32_t modelId, uint32_t part, uint32_t *count, const float (**rows)[12]) {
    const GrTransform *x = nullptr;
    GrModelGetTransforms(ModelOfId(modelId), part, count, &x);
    Row12 *out = Scratch(g_rows, *count);
    for (uint32_t k = 0; k < *count; ++k)
        memcpy(out[k].v, x[k].m, sizeof out[k].v);
    *rows = reinterpret_cast<const float(*)[12]>(out);
}
