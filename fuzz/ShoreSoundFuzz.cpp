// The Shore and Sound chunk loads over any bytes; the target is chosen at
// build time (VD_FUZZ_SHORE_SOUND 0 the Shore chunk, 1 the Sound chunk).
// Accepted shore chains are cut into strips over the tiles around their
// first point; an accepted sound object runs a few updates through a
// sound seam that plays nothing. Seeds: fuzz/make_shore_sound_seeds.py,
// from the map generator.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapSoundInt.h"
#include "Engine/Map/ShoreInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

const char16_t kNames[] = u"one.wav\0two.wav\0three.wav\0four.wav\0";

[[maybe_unused]] void Shore(uint32_t size, const uint8_t *data) {
    MapParams settings{};
    settings.rect = MapRect{-12288.0f, -12288.0f, 12288.0f, 12288.0f};
    ShoreLines *shore = ShoreLoad(&settings, size, data, kNames);
    if (!shore)
        return;
    CArray<ShoreVertex> vertices;
    CArray<uint16_t> indices;
    for (ShoreChain *c : shore->chains) {
        Check(c->points.count >= 2 && c->opacity >= 0.0f && c->opacity <= 1.0f);
        c->textureWidth = c->textureHeight = kShoreDefaultTextureSide;
        const ShorePoint &p = c->points[0];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e7f || std::fabs(p.y) > 1e7f)
            continue;
        const float x0 = std::floor(p.x / kShoreTileSide) * kShoreTileSide;
        const float y0 = std::floor(p.y / kShoreTileSide) * kShoreTileSide;
        const ShoreRect tile{x0, y0, x0 + kShoreTileSide, y0 + kShoreTileSide};
        if (ShoreStripGeometry(tile, *c, &vertices, &indices)) {
            Check(indices.count % 6 == 0);
            for (uint16_t i : indices)
                Check(i < vertices.count);
        }
    }
    ShoreDestroy(shore);
}

HSound Play(const char16_t *, uint32_t) {
    return nullptr;
}
void Stop(HSound, uint32_t) {}
void Volume(HSound, float v) {
    Check(v >= 0.0f && v <= 1.0f);
}
void Close(HSound) {}
constexpr MapSoundOps kSilent{Play, Stop, Volume, Close};

[[maybe_unused]] void Sound(uint32_t size, const uint8_t *data) {
    MapSoundSetOpsForTest(&kSilent);
    MapSound *sounds = MapSoundLoad(size, data, kNames);
    if (sounds) {
        for (const MapSoundSource &s : sounds->sources)
            Check(s.inner2 > 0.0f && s.inner2 <= s.middle2 && s.middle2 <= s.outer2);
        for (int i = 0; i < 4; ++i)
            MapSoundUpdate(sounds, Vec3{float(i * 300), float(-i * 200), 0.0f});
        MapSoundEnable(sounds, 0, 1);
        MapSoundUpdate(sounds, Vec3{});
        MapSoundDestroy(sounds);
    }
    Check(MapSoundInternCountForTest() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exactly sized copy, so a read past the chunk is caught.
    const uint32_t n = static_cast<uint32_t>(size);
    auto *chunk = static_cast<uint8_t *>(MEM_ALLOC(n ? n : 1, 0));
    if (n)
        memcpy(chunk, data, n);
#if VD_FUZZ_SHORE_SOUND == 0
    Shore(n, chunk);
#else
    Sound(n, chunk);
#endif
    MemFree(chunk);
    return 0;
}
