// Emblems and item icons: guild capes and tabards painted from a background,
// a symbol, a border and a second symbol, each coloured on the way; and the
// user-interface icon of an item, dyed through the mask its model file
// carries.
//
// Thread rules: the game's event context's thread only; no locks.
#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

namespace {

constexpr uint32_t kBorderKinds = 13;
// The colour adjustments of border kinds 1..13.
constexpr ColorShift kBorderShifts[kBorderKinds] = {
    {0.15f, 0.6f, 0.0f, 0.0f, 1.0f},  {0.15f, 1.0f, 0.8f, 0.65f, 1.0f}, {0.15f, 1.0f, 0.6f, 0.9f, 0.4f},
    {0.15f, 0.9f, 0.0f, 0.9f, 0.35f}, {0.15f, 1.0f, 3.8f, 0.8f, 0.5f},  {0.15f, 0.8f, 2.2f, 0.6f, 0.7f},
    {0.15f, 0.5f, 5.0f, 1.0f, 0.2f},  {0.15f, 1.0f, 0.5f, 0.8f, 0.7f},  {0.15f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.3f, 0.8f, 0.0f, 0.0f, 1.0f},   {0.15f, 1.0f, 5.8f, 0.7f, 0.6f},  {0.3f, 1.0f, 0.0f, 0.0f, 1.0f},
    {0.9f, 1.0f, 2.8f, 0.9f, 1.0f},
};
// The team colour's symbols are drawn a little darker than its background.
constexpr float kTeamSymbolDarken = 0.25f;
constexpr uint32_t kUiDefaultImage = 54560;
constexpr uint32_t kUiDefaultMask = 54561;
constexpr uint32_t kUiFlags = 0x70;
constexpr uint32_t kUiMaskFlags = 2;
constexpr uint32_t kUiCompositeId = 0x4;
constexpr ImgSize kUiDyedSize{64, 64};

void Adjust(HGrTexture texture, const ColorShift &s) {
    GrTextureAdjustColors(texture, s.brightness, s.contrast, s.hue, s.saturation, s.value);
}

// Emblem colour ids are one byte; the record's words carry them widened.
ColorShift EmblemColor(uint32_t id) {
    ColorShift s;
    ConstTabardColorByteGetShift(id & 0xFF, &s);
    return s;
}

// A private copy of a cached part (editable textures copy on write), so that
// colouring it leaves the cache's texture as it was.
HGrTexture CachedCopy(uint32_t fileId, uint32_t cacheFlags) {
    HGrTexture cached = CpsTextureCacheGet(fileId, cacheFlags, nullptr);
    HGrTexture copy = cached ? GrTextureDuplicate(cached) : nullptr;
    HandleCloseClear(&cached);
    return copy;
}

// A part whose alpha cuts into the emblem and whose coloured texels are then
// blended over it, at x.
void OverlayPart(HGrTexture destination, uint32_t x, uint32_t fileId, uint32_t cacheFlags, const ColorShift &color) {
    HGrTexture part = CachedCopy(fileId, cacheFlags);
    if (!part)
        return;
    GrTextureCopy(destination, {x, 0}, part, 5);
    Adjust(part, color);
    GrTextureUnpack(part, 1);
    GrTextureCopy(destination, {x, 0}, part, 3);
    HandleCloseClear(&part);
}

}  // namespace

void CpsDrawEmblem(HGrTexture texture, uint32_t detail, const CpsEmblem *emblem, uint32_t team) {
    ASSERTMSG(texture && (emblem || team), "CpsDrawEmblem: a texture and a team or an emblem");
    if (!texture || (!emblem && !team))
        return;
    const uint32_t cacheFlags = detail == 1 ? 3 : 0;
    const TabardShapeFiles *entry = ConstTabardGetShapeFiles(emblem ? emblem->background : 0);
    HGrTexture background = CpsTextureCacheGet(entry->shape, cacheFlags, nullptr);
    GrTextureCopy(texture, {0, 0}, background, 0);
    if (team)
        Adjust(texture, *ConstTeamGetColorRecord(team));
    else
        Adjust(texture, EmblemColor(emblem->backgroundColor));
    if (!emblem) {
        HandleCloseClear(&background);
        return;
    }

    if (const uint32_t symbolFile = ConstTabardGetPatternFile(emblem->symbol)) {
        HGrTexture symbol = CpsTextureCacheGet(symbolFile, cacheFlags, nullptr);
        HGrTexture shaped = GrTextureDuplicate(background);
        GrTextureCopy(shaped, {0, 0}, symbol, 4);
        ColorShift color;
        if (team) {
            color = *ConstTeamGetColorRecord(team);
            color.brightness -= kTeamSymbolDarken;
        } else {
            color = EmblemColor(emblem->symbolColor);
        }
        Adjust(shaped, color);
        GrTextureCopy(texture, {0, 0}, shaped, 3);
        HandleCloseClear(&shaped);
        HandleCloseClear(&symbol);
    }

    // A border kind the tables do not know is drawn without a border: the
    // record comes from another player's guild and must not stop this one.
    if (emblem->border > kBorderKinds)
        LogPrintf(2, "CpsDrawEmblem(): border kind %u out of range", emblem->border);
    else if (emblem->border)
        OverlayPart(texture, 0, entry->trim, cacheFlags, kBorderShifts[emblem->border - 1]);

    if (const uint32_t symbol2File = ConstTabardGetEmblemFile(emblem->symbol2)) {
        const uint32_t x = (ConstCompositeGetTextureSize(2).width / 6 * 4 - 64) >> (detail == 1 ? 1 : 0);
        OverlayPart(texture, x, symbol2File, cacheFlags, EmblemColor(emblem->symbol2Color));
    }
    HandleCloseClear(&background);
}

// ---------------------------------------------------------------------------
// Item icons
// ---------------------------------------------------------------------------
HGrTexture LoadUiTexture(uint32_t fileId, uint32_t flags, uint32_t dye, uint32_t colorPart) {
    uint32_t geometry = fileId;
    if (flags & kUiCompositeId)
        geometry = CpsPlayerGetCompositeGeometry(fileId, CpsCurrent());
    if (!geometry) {
        LogPrintf(2, "LoadUiTexture(): Composite %u does not have geometry.", fileId);
        return GrBuildColorTexture(0xFFFFFFFF);
    }
    HGrTexture image = nullptr, mask = nullptr;
    UiImpostorLoad(FileIdName(geometry).name, &image, kUiFlags, &mask, kUiMaskFlags);
    ASSERTMSG(image || !mask, "LoadUiTexture: a dye mask without an image");
    if (!image) {
        HandleCloseClear(&mask);
        image = GrTextureCreateFromFile(FileIdName(kUiDefaultImage).name, kUiFlags);
        mask = GrTextureCreateFromFile(FileIdName(kUiDefaultMask).name, kUiFlags);
        LogPrintf(2, "LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", geometry);
    }
    if (!mask || ConstItemColorIsNone(dye, flags)) {
        HandleCloseClear(&mask);
        return image;
    }
    ColorShift color;
    ConstItemColorGet(dye, flags, colorPart, &color);
    HGrTexture dyed = GrTextureDuplicate(image);
    Adjust(dyed, color);
    GrTextureCopy(dyed, {0, 0}, mask, 4);
    HGrTexture out = GrTextureCreateBlank(kImgFmtDxt3, kUiDyedSize, 0, kUiFlags);
    GrTextureCopy(out, {0, 0}, image, 0);
    GrTextureCopy(out, {0, 0}, dyed, 3);
    HandleCloseClear(&image);
    HandleCloseClear(&dyed);
    HandleCloseClear(&mask);
    return out;
}

HGrTexture CpsLoadItemUiTexture(uint32_t itemId) {
    ASSERTMSG(itemId != 0, "CpsLoadItemUiTexture: item id 0");
    const CpsItemData item = CpsItemGet(itemId);
    return LoadUiTexture(item.file, item.flags, item.dye, item.colorPart);
}

HGrTexture CpsLoadUiTexture(uint32_t fileId) {
    ASSERTMSG(fileId != 0, "CpsLoadUiTexture: file id 0");
    return LoadUiTexture(fileId, kCpsItemCustomColor, 0, 0);
}

HGrTexture CpsLoadUiTextureFlags(uint32_t fileId, uint32_t flags) {
    return CpsLoadUiTextureDyed(fileId, flags, 0, 0);
}

HGrTexture CpsLoadUiTextureDyed(uint32_t fileId, uint32_t flags, uint32_t dye, uint32_t colorPart) {
    ASSERTMSG(fileId != 0 || !(flags & kUiCompositeId), "CpsLoadUiTexture: composite id 0");
    return LoadUiTexture(fileId, flags | kCpsItemCustomColor, dye, colorPart);
}
