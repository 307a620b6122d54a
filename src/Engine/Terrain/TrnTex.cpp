// The terrain's texture context: its list of terrain textures and their
// atlas, the lighting values, the render mode, the shiny (wet ground)
// settings, and the last texture stage of a chunk, which turns the work images
// into the chunk's light texture and material.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// The terminating zero is copied too, so each name in the array can be read as a plain string and
// the next one starts right behind it.
void CopyName(CArray<char16_t> *names, const char16_t *name) {
    const uint32_t length = StrLenW(name);
    for (uint32_t i = 0; i <= length; ++i)
        ArrayPush(names, name[i]);
}

bool SameName(const TrnTexture *texture, const char16_t *name) {
    return StrCompareNoCaseW(texture->name.data, name) == 0;
}

TrnChunkRect Window(const CTerrain *terrain) {
    return terrain->update.window;
}

// Lets the queued work finish, stores the value, has the window's chunks
// textured again (near ones rebuilt) and finishes that too.
template <typename Store>
void ChangeAndRetexture(CTerrain *terrain, Store store) {
    // Work queued under the old value is finished under it; otherwise a chunk could have its early
    // texture stages done with one value and its last with another.
    TrnTerrainFinishWork(terrain);
    store();
    TrnTerrainRequeue(terrain, Window(terrain), 1);
    TrnTerrainFinishWork(terrain);
}

void SetConstant(const char *name, const float value[4]) {
    // Without a device the value is dropped, not kept for later.
    if (GrDeviceExists())
        GrDeviceSetShaderConstant(nullptr, GrMatConstGetId(name), value);
}

void SetShinyConstants(const TrnTex *tex) {
    // A zero scale is sent as 0 instead of being divided by. The height is sent as a negative
    // factor: 2 becomes -0.25.
    const float inverseScale = tex->shinyScale != 0.0f ? 1.0f / tex->shinyScale : 0.0f;
    const float scale[4] = {inverseScale, inverseScale, inverseScale, inverseScale};
    const float strength[4] = {tex->shinyStrength, tex->shinyStrength, tex->shinyStrength, tex->shinyStrength};
    const float height[4] = {-1.0f / (2.0f * tex->shinyHeight), 0.0f, 0.0f, 0.0f};
    const float nScale[4] = {tex->nScale, 0.0f, 0.0f, 0.0f};
    const float one[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // A smooth step over [0.472, 0.528]: offset, 1 / 0.056, and the two
    // smooth-step coefficients.
    const float step[4] = {-0.472f, 17.857141f, -2.0f, 3.0f};
    SetConstant("trnShinyScale", scale);
    SetConstant("trnShinyStrength", strength);
    SetConstant("trnShinyHeight", height);
    SetConstant("trnNScale", nScale);
    SetConstant("trnConst0", one);
    SetConstant("trnShinyStep", step);
}

// The starting value equals what TrnTexSetQualityFlags stores for a quality below 3.
uint32_t g_textureFlags = 0x180;

}  // namespace

// ---------------------------------------------------------------------------
// Life.
// ---------------------------------------------------------------------------
Vec3 TrnLightDirection(float elevation) {
    // Rounded to f32 from the double results, so that the expansion and the
    // tools that check it agree to the bit.
    const double a = elevation;
    // A unit vector in the x-z plane, with the elevation in radians: 0 gives (1, 0, 0), and a
    // right angle points along z.
    return Vec3{static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a))};
}

// Overwrites the whole context without closing any handle, so tex must be new or already
// destroyed. When not interactive it stops before the blank texture and the work buffer, which
// TrnTexDestroy then skips as well.
void TrnTexInit(TrnTex *tex) {
    *tex = TrnTex{};
    RandomSeed(&tex->random, 0);
    // A context made away from the screen (the expansion of a map file)
    // keeps the same lighting defaults, so a flat terrain is lit alike.
    tex->sunDir = TrnLightDirection(tex->sunElevation);
    tex->interactive = PropIsInteractive();
    if (!tex->interactive)
        return;
    tex->blankTexture = GrBuildColorTexture(0);
    tex->workBuffer = new uint8_t[kTrnTexWorkBytes]();
}

void TrnTexDestroy(TrnTex *tex) {
    if (tex->interactive) {
        HandleCloseClear(&tex->overlayTexture);
        HandleCloseClear(&tex->blankTexture);
        HandleCloseClear(&tex->shinyTexture);
        HandleCloseClear(&tex->greyCube);
        delete[] tex->workBuffer;
        tex->workBuffer = nullptr;
    }
    TrnTexFreeWorkImages(tex);
    // Each texture is in this list once, while textures may hold the same pointer in several
    // slots; its elements must therefore not be destroyed as well.
    for (uint32_t i = 0; i < tex->all.count; ++i)
        TrnTextureDestroy(tex->all[i]);
    ArrayDestroy(&tex->all);
    ArrayDestroy(&tex->textures);
    TrnTexAtlasDestroy(&tex->atlas);
    ArrayDestroy(&tex->averageColors);
    ArrayDestroy(&tex->textureNames);
    ArrayDestroy(&tex->detailName);
}

void TrnTexFreeWorkImages(TrnTex *tex) {
    if (tex->lightImage)
        GrImageDestroy(tex->lightImage);
    if (tex->colorImage)
        GrImageDestroy(tex->colorImage);
    tex->lightImage = tex->colorImage = nullptr;
}

// The normal of level ground is the z axis, so its share of the sunlight is the sine of the
// elevation. With a sine of 0.5, diffuse 0.8 and ambient 0.2 the light is 0.6 and the result 153.
// The cap at 1 keeps the result from exceeding 255.
uint8_t TrnTexFlatIntensity(const TrnTex *tex) {
    float light = std::sin(tex->sunElevation) * tex->diffuse + tex->ambient;
    if (light > 1.0f)
        light = 1.0f;
    return static_cast<uint8_t>(MathRoundToUint(255.0f * light));
}

// ---------------------------------------------------------------------------
// The texture list.
// ---------------------------------------------------------------------------
void TrnTexSetTextures(TrnTex *tex, uint32_t count, const char16_t *const *names) {
    // Works in two passes: each name is matched or its file opened first, then the atlas and the
    // lists are reset and refilled. Textures a new list drops stay in tex->all, so naming one
    // again reuses it. The names must not point into tex->textureNames, which is rewritten while
    // they are still read.
    ASSERT(count == 0 || names);
    if (count > kTrnMaxTextures) {
        // The list comes from the map file; the atlas holds no more.
        LogPrintf(2, "Terrain: %u texture names, the first %u kept", count, kTrnMaxTextures);
        count = kTrnMaxTextures;
    }
    struct Entry {
        TrnTexture *texture;  // an existing one, or null: create
        HFile file;
        uint32_t same;  // index of an earlier equal name, or count
    };
    CArray<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        // same == count means that no earlier name is equal. For the names A, B, a the third entry
        // gets same = 0, opens no file and later takes textures[0].
        Entry e{nullptr, nullptr, count};
        for (uint32_t k = 0; k < i && e.same == count; ++k)
            if (StrCompareNoCaseW(names[k], names[i]) == 0)
                e.same = k;
        for (uint32_t k = 0; e.same == count && k < tex->all.count && !e.texture; ++k)
            if (SameName(tex->all[k], names[i]))
                e.texture = tex->all[k];
        if (e.same == count && !e.texture) {
            uint32_t error = 0;
            // If this open fails, TrnTextureCreate is still called, with a null file. If only the
            // second open fails, as for a read-only file, the read handle stays in use.
            e.file = FileOpen(names[i], kFileRead, &error);
            if (e.file) {
                // Read and write, so that an expansion can rewrite the file.
                if (HFile both = FileOpen(names[i], kFileRead | kFileWrite, &error)) {
                    HandleClose(HandleOf(e.file));
                    e.file = both;
                }
            }
        }
        ArrayPush(&entries, e);
    }
    TrnTexAtlasReset(&tex->atlas, count ? count : 1);
    const uint32_t slots = count ? count : 1;
    ArraySetCount(&tex->textures, slots, 0);
    ArraySetCount(&tex->averageColors, slots, 0);
    ArrayTruncate(&tex->textureNames, 0);
    if (!count) {
        TrnTexture *solid = TrnTextureCreateSolid();
        ArrayPush(&tex->all, solid);
        tex->textures[0] = solid;
        TrnTexAtlasAdd(&tex->atlas, solid);
        tex->averageColors[0] = solid->averageColor;
        CopyName(&tex->textureNames, solid->name.data);
    }
    for (uint32_t i = 0; i < count; ++i) {
        Entry &e = entries[i];
        // same is below i, so that slot of textures has been filled by an earlier round.
        TrnTexture *texture = e.same != count ? tex->textures[e.same] : e.texture;
        if (!texture) {
            texture = TrnTextureCreate(names[i], e.file);
            ArrayPush(&tex->all, texture);
        }
        tex->textures[i] = texture;
        // A name met earlier in the list is in the atlas already (its full
        // image went there); it keeps that slot.
        if (texture->fullImage)
            TrnTexAtlasAdd(&tex->atlas, texture);
        tex->averageColors[i] = texture->averageColor;
        CopyName(&tex->textureNames, names[i]);
    }
    for (uint32_t i = 0; i < entries.count; ++i)
        if (entries[i].file)
            HandleClose(HandleOf(entries[i].file));
    ArrayDestroy(&entries);
    // Stays 0 for an empty list, although slot 0 of textures and averageColors then holds the
    // solid texture.
    tex->textureCount = count;
}

void TrnTexSetTextureList(TrnTex *tex, const char16_t *names) {
    CArray<const char16_t *> list;
    // The input is a run of terminated strings ended by an empty one; null or an immediate end
    // gives an empty list and so the solid texture. The list stores pointers into names, which
    // must stay valid until the call returns.
    for (const char16_t *name = names; name && *name; name += StrLenW(name) + 1)
        ArrayPush(&list, name);
    TrnTexSetTextures(tex, list.count, list.data);
    ArrayDestroy(&list);
}

// ---------------------------------------------------------------------------
// Settings.
// ---------------------------------------------------------------------------
void TrnTexSetMode(CTerrain *terrain, uint32_t mode) {
    ASSERT(terrain && terrain->reserved == 0);
    // Setting the same mode again would otherwise finish the queue twice and texture the whole
    // window for nothing.
    if (mode == terrain->tex.mode)
        return;
    ChangeAndRetexture(terrain, [&] { terrain->tex.mode = mode; });
}

void TrnTexSetAltMaterials(CTerrain *terrain, uint32_t on) {
    ASSERT(terrain && terrain->reserved == 0);
    if (on == terrain->tex.altMaterials)
        return;
    ChangeAndRetexture(terrain, [&] { terrain->tex.altMaterials = on; });
}

void TrnTexSetOverlay(CTerrain *terrain, HGrTexture texture) {
    ASSERT(terrain && terrain->reserved == 0);
    // Duplicated before the old handle is closed, because the caller may pass the very texture
    // held here. Null just removes the overlay.
    HGrTexture kept = texture ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture))) : nullptr;
    HandleCloseClear(&terrain->tex.overlayTexture);
    terrain->tex.overlayTexture = kept;
    TrnTerrainRequeue(terrain, Window(terrain), 1);
}

// The lighting setters have every built chunk lit and textured again.
void TrnTexSetAmbient(CTerrain *terrain, float ambient) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.ambient = ambient;
    // Only queues the work, unlike the mode setters, which finish it before they return.
    TrnTerrainRequeue(terrain, Window(terrain), 2);
}

void TrnTexSetDiffuse(CTerrain *terrain, float diffuse) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.diffuse = diffuse;
    TrnTerrainRequeue(terrain, Window(terrain), 2);
}

void TrnTexSetSunElevation(CTerrain *terrain, float elevation) {
    ASSERT(terrain && terrain->reserved == 0);
    terrain->tex.sunElevation = elevation;
    // The direction is derived from the elevation and must be stored with it, since
    // TrnTexFlatIntensity reads the angle itself.
    terrain->tex.sunDir = TrnLightDirection(elevation);
    TrnTerrainRequeue(terrain, Window(terrain), 2);
}

void TrnTexSetShadowColor(CTerrain *terrain, uint16_t rgb565) {
    ASSERT(terrain && terrain->reserved == 0);
    // The colour fills both halves of the word: 0x28A1 becomes 0x28A128A1.
    terrain->tex.shadowColor = uint32_t(rgb565) | uint32_t(rgb565) << 16;
    TrnTerrainRequeue(terrain, Window(terrain), 2);
}

void TrnTexSetShadowColorRgb(CTerrain *terrain, uint8_t r, uint8_t g, uint8_t b) {
    // Shadows are never brighter than 15% of full intensity.
    uint32_t c[3] = {r, g, b};
    // One factor scales all three channels, which keeps the tint. (200, 100, 50) becomes (38, 19,
    // 10), then 5, 5 and 1 in the 5-6-5 fields, packed as 0x28A1. Black has a top of 0 and so
    // skips the division.
    const uint32_t largest = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float top = float(largest) / 255.0f;
    if (top > 0.15f)
        for (uint32_t &v : c)
            v = MathRoundToUint(float(v) * (0.15f / top));
    const uint32_t r5 = (c[0] * 31 + 128) / 255, g6 = (c[1] * 63 + 128) / 255, b5 = (c[2] * 31 + 128) / 255;
    TrnTexSetShadowColor(terrain, static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5));
}

void TrnTexSetShiny(TrnTex *tex, const char16_t *name, float strength, float scale, float nScale, float height) {
    tex->shinyStrength = strength;
    tex->shinyScale = scale;
    tex->nScale = nScale;
    tex->shinyHeight = height;
    // The settings are stored in either case, but the texture and the shader constants are touched
    // only when interactive.
    if (!tex->interactive)
        return;
    HandleCloseClear(&tex->shinyTexture);
    if (name)
        tex->shinyTexture = GrTextureCreateFromFile(name, 0);
    SetShinyConstants(tex);
}

void TrnTexSetDetail(CTerrain *terrain, const char16_t *name, const float values[4]) {
    ASSERT(terrain && terrain->reserved == 0 && values);
    TrnTex *tex = &terrain->tex;
    for (int i = 0; i < 4; ++i)
        tex->detail[i] = values[i];
    // A null name keeps the one from an earlier call.
    if (name) {
        ArrayTruncate(&tex->detailName, 0);
        CopyName(&tex->detailName, name);
    }
    // values holds nScale, height, scale and strength in that order, while TrnTexSetShiny takes
    // them in another.
    TrnTexSetShiny(tex, tex->detailName.count ? tex->detailName.data : nullptr, values[3], values[2], values[0],
                   values[1]);
}

void TrnTexLightConstantValues(const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3],
                               float ambientScale, const Vec3 &direction, float outAmbient[4], float outSum[4]) {
    // Colours come as {b, g, r}; the constants hold r, g, b.
    for (int i = 0; i < 3; ++i) {
        outAmbient[i] = float(ambient[2 - i]) * ambientScale / 255.0f;
        // Only direction.z counts, which is the sunlight on level ground. For red, diffuse 255 at
        // scale 0.8 with z = 0.5 and ambient 51 at scale 1 give 0.2 in outAmbient and 0.6 in
        // outSum. The sum is capped at 1, the ambient part is not.
        const float v = diffuseScale * direction.z * float(diffuse[2 - i]) / 255.0f + outAmbient[i];
        outSum[i] = v < 1.0f ? v : 1.0f;
    }
    outAmbient[3] = outSum[3] = 1.0f;
}

void TrnTexSetLightConstants(const uint8_t diffuse[3], float diffuseScale, const uint8_t ambient[3],
                             float ambientScale, const Vec3 &direction) {
    static uint32_t ambientId = 0xFFFFFFFFu, sumId = 0xFFFFFFFFu;
    // Both ids are looked up on the first call and kept for the process; 0xFFFFFFFF marks them as
    // not looked up yet.
    if (ambientId == 0xFFFFFFFFu) {
        ambientId = GrMatConstGetId("lightAmbient");
        sumId = GrMatConstGetId("lightDiffusePlusAmbient");
    }
    float a[4], sum[4];
    TrnTexLightConstantValues(diffuse, diffuseScale, ambient, ambientScale, direction, a, sum);
    if (!GrDeviceExists())
        return;
    GrDeviceSetShaderConstant(nullptr, ambientId, a);
    GrDeviceSetShaderConstant(nullptr, sumId, sum);
}

// ---------------------------------------------------------------------------
// Preferences' share: the texture flag word.
// ---------------------------------------------------------------------------
uint32_t TrnTexFlags() {
    return g_textureFlags;
}

void TrnTexSetQualityFlags(uint32_t quality) {
    // The two words differ in one bit, 0x2000, which is set from quality 3 upward.
    g_textureFlags = quality < 3 ? 0x180 : 0x2180;
}

// ---------------------------------------------------------------------------
// Stage 5.
// ---------------------------------------------------------------------------
int TrnTexFinishAtlas(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    TrnTex *tex = &terrain->tex;
    TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, task->cx, task->cy);
    ASSERTMSG(chunk && chunk->textureLevel == 0, "atlas finish of a chunk at texture level 0");
    // Returning 0 leaves the budget and the work image untouched, so the stage can be tried again
    // with a later budget; 1 means it is done.
    if (*budget < 500)
        return 0;
    *budget -= 500;
    HGrTexture light = nullptr;
    if (tex->lightImage) {
        light = GrTextureCreate(tex->lightImage, kImgFmtDxt5, ImgSize{256, 256}, 9, GR_TEX_TAKE_IMAGE);
        // The texture has taken the image over, so the pointer is cleared; TrnTexFreeWorkImages
        // would otherwise destroy the image again.
        tex->lightImage = nullptr;
    }
    const HGrMaterial material = TrnTexChunkMaterial(tex, chunk, nullptr, light, true);
    TrnChunkSetLightTexture(chunk, light);
    TrnChunkSetPendingMaterial(chunk, material);
    HandleCloseClear(&light);
    // HandleCloseClear clears the variable it is given, so the const handle is copied first.
    HGrMaterial held = material;
    HandleCloseClear(&held);
    return 1;
}

int TrnTexFinishComposite(CTerrain *terrain, TrnTexTask *task, TrnBudget *budget) {
    ASSERT(terrain && task && budget);
    TrnTex *tex = &terrain->tex;
    TrnChunk *chunk = TrnChunkTableGet(&terrain->chunks, task->cx, task->cy);
    ASSERTMSG(chunk && chunk->textureLevel >= 0 && chunk->textureLevel <= 3, "composite finish of a chunk");
    // The cost by texture level. Level 0 needs 1000 but takes 1300, so a budget of 1000 ends at
    // -300; level 2 needs and takes 90.
    static constexpr TrnBudget kCost[4] = {1300, 900, 90, 50};
    const uint32_t level = uint32_t(chunk->textureLevel);
    // Level 0 needs the whole frame's share and may leave the budget below
    // zero, which ends the run.
    if (*budget < (kCost[level] < 1000 ? kCost[level] : 1000))
        return 0;
    *budget -= kCost[level];
    const uint32_t size = 1024u >> level;
    // The mip chain runs down to one pixel: level 0 is 1024 wide with 11 levels, level 3 is 128
    // wide with 8. The light texture has a quarter of the side, 256 or 32, and hence two levels
    // fewer.
    const uint32_t levels = 31 - uint32_t(__builtin_clz(size)) + 1;
    HGrTexture colour = nullptr, light = nullptr;
    if (tex->colorImage) {
        colour = GrTextureCreate(tex->colorImage, kImgFmtDxt1, ImgSize{size, size}, levels, 17);
        tex->colorImage = nullptr;
    }
    if (tex->lightImage) {
        light = GrTextureCreate(tex->lightImage, kImgFmtDxt5, ImgSize{size / 4, size / 4}, levels - 2,
                                GR_TEX_TAKE_IMAGE);
        tex->lightImage = nullptr;
    }
    // Either texture may be null here, when its work image was absent.
    const HGrMaterial material = TrnTexChunkMaterial(tex, chunk, colour, light, false);
    TrnChunkSetLightTexture(chunk, light);
    TrnChunkSetPendingMaterial(chunk, material);
    HandleCloseClear(&light);
    HandleCloseClear(&colour);
    HGrMaterial held = material;
    HandleCloseClear(&held);
    return 1;
}
