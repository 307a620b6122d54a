// The objects of the device's debug modes: solid-colour debug materials
// with the rule that picks one for any part, and the forced colour clear.
// Mode 1 only switches the back end's performance overlay on.
#include "Engine/Gr/GrDebugInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

constexpr uint32_t kFogOff = 0x100;
constexpr uint32_t kTwoSided = 0x80;
// Any one of these three bits puts a part into the sorted group of mode 5.
constexpr uint32_t kSortedFlags = 0x20000 | 0x40000 | 0x80000;
constexpr uint32_t kImplTranslucent = 0x4000000;
// As ARGB this is a half-bright blue with zero alpha.
constexpr uint32_t kForcedClearColor = 0x00000080;

struct Layers {
    uint32_t count;
    uint32_t colors[2];
    uint32_t ops[2];
    uint32_t stageFlags[2];
};

// A one-level 4x4 DXT1 texture of the colour.
CIGrTexture *SolidTexture(uint32_t color) {
    // 4x4 pixels are exactly one DXT1 block, so encoding a single block fills the whole image.
    ImgImage image = ImgCreate(kImgFmtDxt1, ImgSize{4, 4}, 1, nullptr);
    ImgDxtEncodeSolidColor(image[0], color, false);
    return IGrTextureCreate(image, kImgFmtDxt1, ImgSize{4, 4}, 1, GR_TEX_TAKE_IMAGE | GR_TEX_LEVEL_COUNT);
}

// Entries are found by index alone, so the order of the AddEntry calls decides which material
// Substitute picks.
void AddEntry(CGrDebugMaterials *d, const Layers &l, uint32_t publicFlags) {
    CIGrTexture *textures[2] = {};
    for (uint32_t i = 0; i < l.count; ++i)
        textures[i] = SolidTexture(l.colors[i]);
    const int32_t arrays[2] = {-1, -1};
    CGrMaterial *m = GrMaterialCreateObject(l.count, textures, l.ops, l.stageFlags, arrays, nullptr, publicFlags, 0);
    for (uint32_t i = 0; i < l.count; ++i)
        textures[i]->Release();  // the material keeps them
    GrDebugEntry e{};
    e.material = m;
    uint32_t sortOrder = 0;
    // The ids and flags are read once and kept in the entry, so Substitute only copies values. The
    // sort order is fetched because the call returns it, then dropped.
    GrMaterialGetRenderInfo(m, &e.implId, &e.implFlags, &e.textureSetId, &e.publicFlags, &sortOrder);
    ArrayPush(&d->entries, e);
}

}  // namespace

CGrDebugMaterials::~CGrDebugMaterials() {
    // Gives back the one reference each entry has held since AddEntry.
    for (GrDebugEntry &e : entries)
        e.material->Release();
    entries.count = 0;
}

void CGrDebugMaterials::Substitute(uint32_t *implId, uint32_t *implFlags, uint32_t *textureSetId,
                                   uint32_t *publicFlags) {
    // Both inputs are read before the outputs overwrite them, since the same pointers serve for
    // both.
    const uint32_t h = (*publicFlags & kTwoSided) ? 1 : 0;
    uint32_t pick = h;
    if (mode == 5) {
        // Sorted wins over translucent. Public flags 0x20080 give h = 1 and g = 2, so pick = 5,
        // the last of the six entries.
        const uint32_t g = (*publicFlags & kSortedFlags) ? 2 : (*implFlags & kImplTranslucent) ? 1 : 0;
        pick = 2 * g + h;
    }
    ASSERTMSG(pick < entries.count, "debug material entry");
    const GrDebugEntry &e = entries[pick];
    *implId = e.implId;
    *implFlags = e.implFlags;
    *textureSetId = e.textureSetId;
    *publicFlags = e.publicFlags;
}

CGrDebugMaterials *GrDebugCreate(uint32_t mode) {
    if (GrDeviceExists()) {
        // Sent before the mode is checked, so modes that build no object still switch the overlay:
        // on for mode 1, off for any other.
        auto *r = reinterpret_cast<DdiCmdPerfHud *>(
            GrDeviceAppendRecord(GrDeviceGetCurrentId(), 1, sizeof(DdiCmdPerfHud)));
        r->header.code = DDI_CMD_PERF_HUD;
        r->on = mode == 1;
    }
    if (mode < 2 || mode > 5)
        return nullptr;
    auto *d = new CGrDebugMaterials;
    // This reference passes to the caller, who must release it.
    d->AddRef();
    d->mode = mode;
    if (mode == 5) {
        // Laid out in pairs as Substitute computes 2 * g + h: plain, translucent, sorted, with the
        // two-sided variant at each odd index.
        constexpr uint32_t kColors[6] = {0xFFE0E0E0, 0xFF00A0FF, 0xFFFF0000, 0xFFFF0000, 0xFFE000E0, 0xFFE000E0};
        for (uint32_t i = 0; i < 6; ++i)
            AddEntry(d, Layers{1, {kColors[i], 0}, {0, 0}, {0x22, 0}}, (i & 1) ? kFogOff | kTwoSided : kFogOff);
        return d;
    }
    Layers l{};
    switch (mode) {
    case 2:
        l = Layers{1, {0xFF202020, 0}, {3, 0}, {0, 0}};
        d->forceClear = 1;
        break;
    case 3:
        l = Layers{2, {0xFF202020, 0xFF202020}, {3, 3}, {0, 0x400000}};
        d->forceClear = 1;
        break;
    // Only mode 4 gets here: 5 has returned and the rest were rejected above.
    default:
        l = Layers{2, {0xFFE0E0FF, 0xFF303040}, {0, 0}, {0x22, 0x400000}};
        break;
    }
    // One-sided must come first, because outside mode 5 the pick is simply h, 0 or 1.
    AddEntry(d, l, kFogOff);
    AddEntry(d, l, kFogOff | kTwoSided);
    return d;
}

// Needs a non-null object. Other clear bits survive, so flags 6 become 7, but the caller's colour
// is replaced; without forceClear both stay untouched.
void GrDebugForceClear(const CGrDebugMaterials *debug, uint32_t *flags, uint32_t *color) {
    if (debug->forceClear) {
        *flags |= 1;
        *color = kForcedClearColor;
    }
}
