// Any bytes as a part file combined twice over a base skeleton made for
// composites (eleven bones by parent numbers, two visibility tracks, three
// link locations, the part files' signatures): the combine must take the
// part or leave it out, never crash, and the built instance must hold one
// graphics geoset per level of each merged geoset (parts with cloth are
// passed over: their build asks for a graphics device). Seeds: the parts of
// tests/worldgen/composite_parts.py.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/files/Riff.h"
#include "Base/rtl/Prop.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kBones = 11;
constexpr uint8_t kParents[kBones] = {0, 1, 2, 2, 4, 2, 6, 1, 1, 9, 1};

void Check(bool ok) {
    if (!ok)
        abort();
}

void PutF(std::vector<uint8_t> *out, float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    MdlPutU32(out, b);
}

std::vector<uint8_t> BaseSkeleton() {
    std::vector<uint8_t> s(88, 0);
    s[0] = 38;
    MdlSetU32(&s, 8, 0x8 | 0x10 | 0x80);
    MdlSetU32(&s, 12, 0x5EC0);
    MdlSetU32(&s, 16, 0x77A1);
    s[24] = 1;  // one sequence
    s[28] = 1;  // header flag 1: a base for combined meshes
    MdlSetU32(&s, 44, kBones);
    MdlSetU32(&s, 52, 3);
    MdlSetU32(&s, 56, 2);
    const uint32_t links[3][3] = {{7, 2, 1}, {0, 4, 0}, {9, 9, 2}};
    for (const auto &l : links) {
        MdlPutU32(&s, l[0]);
        for (int i = 0; i < 3; ++i)
            PutF(&s, 0.0f);
        MdlPutU32(&s, l[1]);
        MdlPutU32(&s, l[2]);
    }
    for (uint32_t j = 0; j < kBones; ++j) {
        for (float f : {float(j), 2.0f * j + 0.5f, -1.0f * j})
            PutF(&s, f);
        MdlPutU32(&s, kParents[j]);
    }
    for (uint32_t j = 0; j < kBones; ++j) {
        for (int k = 0; k < 3; ++k)
            MdlPutU16(&s, 0);
    }
    for (uint32_t t = 0; t < 2; ++t) {
        MdlPutU32(&s, t);
        MdlPutU32(&s, 1);
        MdlPutU32(&s, 0);
        MdlPutU32(&s, 100 * (t + 1));
    }
    s.push_back(0);
    MdlPutU32(&s, 1);
    MdlPutU32(&s, 0);
    MdlPutU32(&s, 1000);
    s.push_back(0);
    s.push_back(0);
    MdlPutU32(&s, 0);
    MdlPutU32(&s, 0);
    return s;
}

bool WriteFile(const char *path, const void *data, size_t size) {
    FILE *out = fopen(path, "wb");
    if (!out)
        return false;
    const bool written = fwrite(data, 1, size, out) == size;
    return fclose(out) == 0 && written;
}

bool WriteBase(const char *path) {
    const std::vector<uint8_t> skeleton = BaseSkeleton();
    HRiff riff = RiffCreate(2);
    CArray<uint8_t> *chunk = RiffChunkBegin(riff, kMdlChunkSkeleton);
    ArrayAppendBytes(chunk, skeleton.data(), uint32_t(skeleton.size()));
    RiffChunkEnd(riff, kMdlChunkSkeleton);
    CArray<uint8_t> image;
    RiffWrite(riff, &image);
    HandleClose(HandleOf(riff));
    const bool ok = WriteFile(path, image.data, image.count);
    ArrayDestroy(&image);
    return ok;
}

// Combines the part twice over the base into a new instance and closes it.
void CombineTwice(const std::u16string &baseName, const std::u16string &partName) {
    HModel model = ModelCreateFromSkeleton(baseName.c_str(), Vec3{}, 0, nullptr);
    Check(model != nullptr);
    const FileName names[2] = {partName.c_str(), partName.c_str()};
    uint32_t results[2] = {1, 1};
    ModelSetCombinedMesh(model, 2, names, results);
    MdlInstance *I = MdlInstanceOf(model);
    Check(results[0] == results[1]);
    Check(I->mesh->built.size() == 3 * I->mesh->geosets.size());
    Check(I->links.size() == I->skeleton->linkCount);
    ModelViewChanged(1.0e4f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    MdlApplyLod(I);
    HandleClose(HandleOf(model));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const char *base = "MdlCombineFuzzBase.mdl", *part = "MdlCombineFuzzPart.mdl";
    if (!WriteBase(base) || !WriteFile(part, data, size))
        return 0;
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    ModelSetKeepCaches(0);
    const std::u16string baseName(base, base + strlen(base)), partName(part, part + strlen(part));
    // Building cloth asks the graphics device, which this program has none
    // of: a part with cloth is passed over.
    MdlMeshRecord *mesh = nullptr;
    MdlLoad(partName.c_str(), &mesh, nullptr, nullptr);
    MdlRecordUse(mesh);
    const bool cloth = !mesh->clothRecords.empty();
    MdlRecordRelease(mesh);
    if (!cloth) {
        CombineTwice(baseName, partName);
    } else {
        MdlFlush();
    }
    PropSetContext(nullptr);
    PropContextDestroy(context);
    remove(part);
    remove(base);
    return 0;
}

