// Any bytes as a model's collision stream, written beside the working folder
// and read through both readers, ModelReadCollisionInfo and
// ModelReadCollisionShapes. What they hand out must agree with itself: one
// count per kind, the kinds from the known set, and as many planes as the
// counts add up to. Seeds: tests/Engine/Mdl/mdl_collision_model.py model
// (fuzz/corpus/MdlCollision).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/files/File.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const char *path = "MdlCollisionFuzz.col";
    FILE *out = fopen(path, "wb");
    if (!out)
        return 0;
    const bool written = size == 0 || fwrite(data, 1, size, out) == size;
    if (fclose(out) != 0 || !written)
        return 0;
    const std::u16string name(path, path + strlen(path));
    uint32_t error = 0;
    HFile file = FileOpen(name.c_str(), kFileRead, &error);
    if (!file)
        return 0;
    uint32_t skeleton = 1, mesh = 1;
    CArray<ModelPathPoint> points;
    CArray<ModelExtentRecord> extents;
    ModelReadCollisionInfo(file, &skeleton, &mesh, &points, &extents);
    Check(points.count <= size / 16 && extents.count <= size / 16);
    CArray<uint32_t> kinds, counts;
    CArray<Plane> planes;
    ModelReadCollisionShapes(file, &kinds, &counts, &planes);
    Check(kinds.count == counts.count);
    uint64_t total = 0;
    for (uint32_t i = 0; i < kinds.count; ++i) {
        const uint32_t k = kinds.data[i];
        Check(k == 12 || k == 13 || k == 14 || k == 4 || k == 8);
        total += counts.data[i];
    }
    Check(total == planes.count && planes.count <= size / 16);
    HandleClose(HandleOf(file));
    remove(path);
    return 0;
}
