// Reads back what a frame model holds: its vertices (position and one
// texture coordinate pair) and its indices, from the graphics core's
// geometry record.
#pragma once

#include <cstring>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelInt.h"

struct FrProbeVertex {
    float x, y, z, s, t;
};

inline const GrGeoset *FrModelGeoset(HGrModel model) {
    CGrModel *m = GrModelFromHandle(model);
    return m ? static_cast<const GrGeoset *>(GrModelGetPartGeometry(m, 0)) : nullptr;
}

inline std::vector<FrProbeVertex> FrModelVertices(HGrModel model) {
    std::vector<FrProbeVertex> out;
    const GrGeoset *g = FrModelGeoset(model);
    if (!g || !g->store || g->store->format != (GR_FVF_POSITION | GR_FVF_TEX0))
        return out;
    out.resize(g->store->vertexCount);
    std::memcpy(out.data(), g->store->bytes.data, out.size() * sizeof(FrProbeVertex));
    return out;
}

inline std::vector<uint16_t> FrModelIndices(HGrModel model) {
    const GrGeoset *g = FrModelGeoset(model);
    return g ? std::vector<uint16_t>(g->indices.data, g->indices.data + g->indices.count) : std::vector<uint16_t>{};
}
