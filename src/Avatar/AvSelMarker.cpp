// The selection's ground markers (overlays of the map under the avatars)
// and the map flags: effect models marking up to eight positions, one a
// flag index, placed through the avatar interface.
#include "Avatar/AvSelInt.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"

namespace {

// Marker textures A and B (archive file ids), loaded with texture flags 0x20.
constexpr uint32_t kSelTextureFiles[2] = {9091, 9089};
constexpr uint32_t kSelTextureFlags = 0x20;
constexpr uint32_t kSelTextureA = 0;
constexpr uint32_t kSelTextureB = 1;

// A marker kind: its layers with their textures and creation values, and
// the layer values set afterwards.
struct SelMarkerKind {
    uint32_t layers;
    uint32_t textures[2];
    uint32_t values[2];
    uint32_t paramCount;
    MapOverlayStageParam params[5];
};
// 0: the highlight's turning ring; 1: the selection's two pulsing rings out
// of phase; 2: a plain ring.
constexpr SelMarkerKind kSelMarkerKinds[3] = {
    {1, {kSelTextureA, 0}, {18, 0}, 1, {{0, 6, 0.785398f}}},
    {2,
     {kSelTextureB, kSelTextureB},
     {6, 6},
     5,
     {{0, 3, 0.25f}, {0, 5, 0.333333f}, {1, 3, 0.25f}, {1, 5, 0.333333f}, {1, 4, 1.5f}}},
    {1, {kSelTextureB, 0}, {2, 0}, 0, {}},
};

HMapOverlay SelMapOverlayCreate(uint32_t layers, const HGrTexture *textures, float radius, const uint32_t *values) {
    // Overlays lie on a map.
    return MapIsLoaded() ? MapOverlayCreateCircle(layers, textures, radius, values) : HMapOverlay{};
}

constexpr AvSelOverlayPort kSelMapOverlays = {SelMapOverlayCreate, MapOverlaySetStageParams};

struct SelMarkerState {
    AvSelOverlayPort port = kSelMapOverlays;
    HGrTexture textures[2] = {};
    CArray<AvGhost *> flags;  // by flag index; null: no flag there
};

SelMarkerState g_selMarkers;

}  // namespace

void SelSetOverlayPort(const AvSelOverlayPort *port) {
    g_selMarkers.port = port ? *port : kSelMapOverlays;
}

void SelMarkerTexturesLoad() {
    SelMarkerTexturesRelease();
    if (GrDeviceGetCurrentId() == 0xFFFFFFFFu)
        return;  // no device: the markers show no texture
    for (uint32_t i = 0; i < 2; ++i)
        g_selMarkers.textures[i] = GrTextureCreateFromFile(FileIdName(kSelTextureFiles[i]).name, kSelTextureFlags);
}

void SelMarkerTexturesRelease() {
    for (HGrTexture &texture : g_selMarkers.textures)
        HandleCloseClear(&texture);
}

void SelMarkerTextures(HGrTexture out[2]) {
    out[0] = g_selMarkers.textures[0];
    out[1] = g_selMarkers.textures[1];
}

HMapOverlay SelCreateMarker(uint32_t kind, float radius) {
    ASSERTMSG(kind <= 2, "AvSelect: a marker kind past 2");
    const SelMarkerKind &k = kSelMarkerKinds[kind];
    HGrTexture textures[2] = {};
    for (uint32_t i = 0; i < k.layers; ++i)
        textures[i] = g_selMarkers.textures[k.textures[i]];
    const HMapOverlay overlay = g_selMarkers.port.create(k.layers, textures, radius, k.values);
    if (overlay && k.paramCount)
        g_selMarkers.port.setParams(overlay, k.paramCount, k.params);
    return overlay;
}

// ---------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------
void FlagSetGhost(uint32_t index, AvGhost *ghost) {
    ASSERTMSG(index <= 7, "AvFlag: flag index past 7");
    CArray<AvGhost *> &flags = g_selMarkers.flags;
    if (index >= flags.count)
        ArraySetCount(&flags, index + 1, 1);
    flags[index] = ghost;
}

void FlagRemove(uint32_t index) {
    CArray<AvGhost *> &flags = g_selMarkers.flags;
    if (index >= flags.count || !flags[index])
        return;
    AvGhostKill(flags[index]);
    flags[index] = nullptr;
}

void FlagReleased(AvGhost *ghost) {
    CArray<AvGhost *> &flags = g_selMarkers.flags;
    for (uint32_t i = 0; i < flags.count; ++i) {
        if (ghost && flags[i] == ghost) {
            // The slot empties in place: the other flags keep their indexes,
            // so removing one later still removes that flag.
            flags[i] = nullptr;
            return;
        }
    }
    ASSERTMSG(false, "AvFlag: release of a ghost that is no flag");
}

void FlagShutdown() {
    ArrayDestroy(&g_selMarkers.flags);
}

#if VD_TEST_BUILD
uint32_t FlagSlotsForTest(AvGhost *out[8]) {
    const CArray<AvGhost *> &flags = g_selMarkers.flags;
    for (uint32_t i = 0; i < 8; ++i)
        out[i] = i < flags.count ? flags[i] : nullptr;
    return flags.count;
}
#endif
