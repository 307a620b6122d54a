// Model files the model benchmarks write beside the working folder: a still
// skeleton (one bone, one sequence without length) and the container of a
// mesh chunk and a skeleton chunk.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Base/files/Riff.h"
#include "Base/rtl/Prop.h"
#include "Engine/Mdl/MdlInt.h"

inline void BenchPutF(std::vector<uint8_t> *out, float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    MdlPutU32(out, b);
}

// headerFlags: the skeleton header's flags word (0x2 asks for impostors).
inline std::vector<uint8_t> BenchStillSkeleton(uint8_t headerFlags) {
    std::vector<uint8_t> skel(88, 0);
    skel[0] = 38;
    skel[8] = 0x10;
    skel[24] = 1;  // one sequence
    skel[28] = headerFlags;
    skel[44] = 1;  // one bone
    MdlPutU32(&skel, 0);
    for (int i = 0; i < 3; ++i)
        BenchPutF(&skel, 0.0f);
    skel.insert(skel.end(), 16, 0);
    for (int k = 0; k < 3; ++k)
        MdlPutU16(&skel, 0);
    skel.push_back(0);    // animation set
    MdlPutU32(&skel, 1);  // id
    MdlPutU32(&skel, 0);  // start
    MdlPutU32(&skel, 0);  // end
    skel.push_back(0);
    skel.push_back(0);
    MdlPutU32(&skel, 0);
    MdlPutU32(&skel, 0);
    return skel;
}

// The interactive property context the model code reads while it lives.
struct BenchInteractiveScope {
    CPropContext *context = PropContextCreate(kPropInteractive);
    BenchInteractiveScope() { PropSetContext(context); }
    ~BenchInteractiveScope() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    BenchInteractiveScope(const BenchInteractiveScope &) = delete;
    BenchInteractiveScope &operator=(const BenchInteractiveScope &) = delete;
};

// A mesh chunk of one geoset (positions only) under one material without
// stages: the indices and the positions (three floats a vertex).
inline std::vector<uint8_t> BenchGeosetMesh(const std::vector<uint16_t> &indices, const std::vector<float> &positions) {
    std::vector<uint8_t> mesh(84, 0);
    mesh[0] = 38;
    mesh[8] = 0x8;  // geosets
    mesh[24] = 1;   // one material without stages
    mesh[68] = 1;   // one geoset
    mesh.insert(mesh.end(), 8, 0);
    MdlPutU16(&mesh, 0);
    MdlPutU16(&mesh, 0);
    const auto n = uint32_t(indices.size());
    for (uint32_t v : {n, n, n, uint32_t(positions.size() / 3), 0x1u, 1u, 1u, 0u})
        MdlPutU32(&mesh, v);
    for (uint16_t i : indices)
        MdlPutU16(&mesh, i);
    for (float f : positions)
        BenchPutF(&mesh, f);
    MdlPutU32(&mesh, 1);
    MdlPutU32(&mesh, 0);
    return mesh;
}

// Writes the container to path; the path as a file name.
inline std::u16string BenchWriteModelFile(const char *path, const std::vector<uint8_t> &mesh,
                                          const std::vector<uint8_t> &skeleton) {
    HRiff riff = RiffCreate(2);
    for (auto [id, chunk] : {std::pair{kMdlChunkMesh, &mesh}, std::pair{kMdlChunkSkeleton, &skeleton}}) {
        CArray<uint8_t> *o = RiffChunkBegin(riff, id);
        ArrayAppendBytes(o, chunk->data(), uint32_t(chunk->size()));
        RiffChunkEnd(riff, id);
    }
    CArray<uint8_t> image;
    RiffWrite(riff, &image);
    HandleClose(HandleOf(riff));
    FILE *f = fopen(path, "wb");
    if (f) {
        fwrite(image.data, 1, image.count, f);
        fclose(f);
    }
    ArrayDestroy(&image);
    return std::u16string(path, path + strlen(path));
}
