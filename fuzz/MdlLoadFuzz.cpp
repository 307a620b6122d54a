// The model file reader over any bytes as a bloated model file: the chunk
// container, the name lists, the skeleton chunk and the mesh chunk, as the
// loader reads them. Whatever a parse accepts must be consistent: every
// geoset's arrays lie inside the record's copy of the chunk, sequences
// point into their key table, emitters carry their cloud and running
// numbers, and an emptied record holds nothing. The same bytes then go, as a
// file, through a model instance: its creation and build, a placement, a
// level-of-detail change and its destruction, which must free every shared
// record again. Seeds: fuzz/make_mdl_seeds.py.
//
// Built with VD_MDL_FUZZ_BLOAT (target MdlBloat) the bytes are a compact
// model file instead: they are expanded into an archive beside the working
// folder, once in one call and once in two calls with a work record, the
// collision stream must be a chunk file, and the bloated stream goes
// through the checks above.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/files/Riff.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

bool Inside(const std::vector<uint8_t> &data, const uint8_t *p, uint64_t bytes) {
    return p >= data.data() && uint64_t(p - data.data()) + bytes <= data.size();
}

void CheckMesh(const MdlMeshRecord &r) {
    if (r.data.empty()) {
        Check(r.geosets.empty() && r.materials.empty() && r.collisionGeosets.empty());
        return;
    }
    for (const MdlGeosetView &g : r.geosets) {
        Check(g.indexCount[2] <= g.indexCount[1] && g.indexCount[1] <= g.indexCount[0]);
        for (uint32_t l = 0; l < 3; ++l)
            Check(Inside(r.data, g.indices[l], uint64_t(g.indexCount[l]) * 2));
        Check(Inside(r.data, g.vertices, uint64_t(g.vertexCount) * g.vertexSize));
        Check(Inside(r.data, g.boneIndices, uint64_t(g.boneEntryCount) * 4));
        Check(g.material < r.materials.size() + r.shaderMaterials.size());
    }
    uint64_t stages = 0;
    for (const MdlMaterial &m : r.materials)
        stages += m.stageCount;
    Check(stages == r.stages.size());
    for (const MdlStage &s : r.stages)
        Check(s.slot >= -3);
    Check(r.emitters.size() == 80 * r.emitterCloud.size() && r.emitterCloud.size() == r.emitterNumber.size());
    for (uint8_t c : r.emitterCloud)
        Check(c < r.cloudCount);
}

void CheckSkeleton(const MdlSkelRecord &r) {
    if (r.data.empty()) {
        Check(r.sequences.empty() && r.boneTracks.empty());
        return;
    }
    Check(!r.sequences.empty() && !r.boneTracks.empty());
    for (const MdlSequence &s : r.sequences) {
        Check(s.firstKey >= r.markerKeys.data());
        Check(size_t(s.firstKey - r.markerKeys.data()) + s.keyCount <= r.markerKeys.size());
    }
    Check(r.impostorDistance != 0.0f);
}

// The bytes as a model file beside the working folder, built into an
// instance, moved and closed.
void ThroughAnInstance(const uint8_t *data, size_t size) {
    const char *path = "MdlLoadFuzz.mdl";
    FILE *out = fopen(path, "wb");
    if (!out)
        return;
    const bool written = fwrite(data, 1, size, out) == size;
    if (fclose(out) != 0 || !written)
        return;
    const std::u16string name(path, path + strlen(path));
    ModelSetKeepCaches(0);
    HModel model = ModelCreate(name.c_str(), Vec3{1.0f, 2.0f, 3.0f}, 0, nullptr);
    Check(model != nullptr);
    MdlInstance *I = MdlInstanceOf(model);
    if (ModelIsLoaded(model)) {
        Check(I->mesh->built.size() == 3 * I->mesh->geosets.size());
        const CGrModel *g = I->model ? GrModelFromHandle(I->model) : nullptr;
        Check(!g || g->partCount == I->mesh->geosets.size());
    } else {
        Check(I->model && GrModelFromHandle(I->model)->partCount == 1);  // the placeholder quad
    }
    ModelSetPositionUp(model, Vec3{10.0f, 20.0f, -30.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f});
    ModelSetScale(model, 2.0f);
    ModelUpdateTransforms(I, true);
    for (float far : {0.0f, 1.0e4f, 1.0e6f}) {
        ModelViewChanged(far, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        MdlApplyLod(I);
    }
    HandleClose(HandleOf(model));
    // The last instance flushed the idle records: the file is no longer held.
    Check(!MdlIsLoaded(kMdlKindMesh, name.c_str()) && !MdlIsLoaded(kMdlKindSkeleton, name.c_str()));
    remove(path);
}

template <typename Record, typename Parse, typename Empty>
void ParseChunk(HRiff riff, uint32_t id, Record *r, Parse parse, Empty empty) {
    uint32_t size = 0;
    const void *chunk = RiffGetChunk(riff, id, &size);
    if (!chunk)
        return;
    if (size > 3 && parse(r, chunk, size) != kMdlOk)
        empty(r);
    RiffReleaseChunk(riff, id);
}

}  // namespace

static int CheckBloated(const uint8_t *data, size_t size) {
    if (size > (1u << 22))
        return 0;
    const uint8_t type = size ? RiffGetType(uint32_t(size), data) : 0;
    if (type != 2 && type != 5)
        return 0;
    HRiff riff = RiffOpen(kRiffInPlace, uint32_t(size), data);
    if (!riff)
        return 0;
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    for (uint32_t id : {uint32_t(kMdlChunkTextureNames), uint32_t(kMdlChunkCombined)}) {
        uint32_t listSize = 0;
        const void *chunk = RiffGetChunk(riff, id, &listSize);
        MdlNameList list;
        MdlReadNameList(&list, chunk, listSize);
        for (const char16_t *name : list.names)
            Check(name >= list.text.data() && name < list.text.data() + list.text.size());
        if (chunk)
            RiffReleaseChunk(riff, id);
    }
    auto *skeleton = new MdlSkelRecord{};
    MdlEmptySkeleton(skeleton);
    ParseChunk(riff, kMdlChunkSkeleton, skeleton, MdlParseSkeleton, MdlEmptySkeleton);
    CheckSkeleton(*skeleton);
    auto *mesh = new MdlMeshRecord{};
    {
        uint32_t listSize = 0;
        const void *names = RiffGetChunk(riff, kMdlChunkTextureNames, &listSize);
        MdlReadNameList(&mesh->textureNames, names, listSize);
        if (names)
            RiffReleaseChunk(riff, kMdlChunkTextureNames);
    }
    ParseChunk(riff, kMdlChunkMesh, mesh, MdlParseMesh, MdlEmptyMesh);
    CheckMesh(*mesh);
    MdlEmptyMesh(mesh);
    delete mesh;
    delete skeleton;
    HandleClose(HandleOf(riff));
    ThroughAnInstance(data, size);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}

#if VD_MDL_FUZZ_BLOAT
namespace {

std::vector<uint8_t> ReadStream(uint32_t id, uint8_t stream) {
    uint32_t error = 0, size = 0;
    HFile file = FileOpenStream(nullptr, id, stream, kFileRead, &error);
    if (!file)
        return {};
    void *data = FileReadAll(file, &size);
    std::vector<uint8_t> out(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + (data ? size : 0));
    if (data)
        FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 22))
        return 0;
    static HArchive archive = [] {
        remove("MdlBloatFuzz.dat");
        uint32_t error = 0;
        return ArchiveOpen(u"MdlBloatFuzz.dat", kFileRead | kFileWrite, &error, nullptr);
    }();
    Check(archive != nullptr);
    FileSetDefaultArchive(archive);
    static uint32_t id = 0x40000;
    ++id;  // a fresh file id each time: no stream of an earlier input is read back
    MdlBloat(id, uint32_t(size), data, nullptr);
    void *state = nullptr;
    MdlBloat(id + 0x100000, uint32_t(size), data, &state);
    if (state)
        MdlBloat(id + 0x100000, 0, nullptr, &state);
    Check(state == nullptr);
    const std::vector<uint8_t> bloated = ReadStream(id, 2), collision = ReadStream(id, 11);
    Check(ReadStream(id + 0x100000, 2) == bloated);
    if (!collision.empty())
        Check(RiffGetType(uint32_t(collision.size()), collision.data()) == 2);
    if (!bloated.empty())
        CheckBloated(bloated.data(), bloated.size());
    FileSetDefaultArchive(nullptr);
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return CheckBloated(data, size);
}
#endif
