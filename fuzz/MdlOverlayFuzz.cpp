// Any bytes as a model file on disk whose collision data (shapes in chunk
// 4011, path points in 4004) and skeleton feed the diagnostic overlays:
// every overlay kind is built for an instance of it, whatever the planes,
// points and extents hold. Seeds: the collision containers of
// fuzz/corpus/MdlCollision and the hull model of
// tests/Engine/Mdl/mdl_diag_model.py (make_overlay_seeds.py).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/Prop.h"
#include "Engine/Mdl/MdlApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const char *path = "MdlOverlayFuzz.mdl";
    FILE *out = fopen(path, "wb");
    if (!out)
        return 0;
    const bool written = size == 0 || fwrite(data, 1, size, out) == size;
    if (fclose(out) != 0 || !written)
        return 0;
    static CPropContext *context = [] {
        CPropContext *c = PropContextCreate(kPropInteractive);
        PropSetContext(c);
        return c;
    }();
    (void)context;
    const std::u16string name(path, path + strlen(path));
    HModel model = ModelCreate(name.c_str(), Vec3{}, 0, nullptr);
    for (uint32_t kind = 1; kind <= 10; ++kind)
        ModelSetOverlayMode(model, kind);
    ModelRefreshOverlay(model);
    ModelSetOverlayMode(model, 0);
    // The last instance going takes the file's records (and what the
    // overlays built for them) along, so the next input is read afresh.
    HandleClose(HandleOf(model));
    remove(path);
    return 0;
}
