// Composite character models: the composite data file and its tables, the
// composites (a model assembled from part files and kept up to date as
// equipment changes), their textures, components and emblems, and the item
// icon textures of the user interface.
//
// Thread rules: the game's event context's thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"
#include "Engine/Mdl/MdlApi.h"

// ---------------------------------------------------------------------------
// The composite data file: race rows of composite lists by profession and
// kind, and one record per composite id.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCpsProfessionCount = 11;  // professions 0..10
inline constexpr uint32_t kCpsListKindCount = 20;    // list kinds 0..19
inline constexpr uint32_t kCpsClassNone = 20;        // class of an unknown id
inline constexpr uint32_t kCpsClassFirstItem = 14;

// List kinds the composite code reads.
inline constexpr uint32_t kCpsListSkeleton = 1;
inline constexpr uint32_t kCpsListSkeletonAlt = 2;
inline constexpr uint32_t kCpsListEmblem = 9;
inline constexpr uint32_t kCpsListFaceSex1 = 10;
inline constexpr uint32_t kCpsListFaceSex0 = 11;
inline constexpr uint32_t kCpsListHairSex1 = 12;
inline constexpr uint32_t kCpsListHairSex0 = 13;

// Header word bits.
inline constexpr uint32_t kCpsRecordPresentMask = 0x7FF;      // words 1..11 in the file
inline constexpr uint32_t kCpsRecordDyeableB = 0x800;         // texture B dyeable without a mask
inline constexpr uint32_t kCpsRecordKeepsBase = 0x4000;       // shown beside the body part
inline constexpr uint32_t kCpsRecordDevelopment = 0x20000;    // refused and never downloaded

// One composite: header word, five files of sex 0 (geometry, texture A, its
// dye mask, texture B, its dye mask), the same five of sex 1, and the item's
// own model file. A texture file id + 1 is that texture at half resolution.
struct CompositeRecord {
    uint32_t words[12];
};
static_assert(sizeof(CompositeRecord) == 48);
inline constexpr uint32_t kCpsRecordSexBase[2] = {0, 5};
inline constexpr uint32_t kCpsWordStandalone = 11;

inline uint32_t CpsRecordClass(const CompositeRecord &r) {
    return r.words[0] >> 22;
}
inline uint32_t CpsRecordProfession(const CompositeRecord &r) {
    return (r.words[0] >> 18) & 0xF;
}

// Loads the composite data file of archive file 13290.
void CpsInitialize();
// Frees the tables and loads archive file fileId: 1 when loaded (or, with
// no archive open at all, skipped and logged), 0 when the file is missing,
// does not read or does not parse, with a warning. A file that does not
// parse is deleted from the archive and the archive's state committed, so
// that it is fetched again (by the caller, or by a later run).
uint32_t CpsDataLoad(uint32_t fileId);
// The list of kind (0..19) for race row and profession (0..10), falling back
// to the profession's chapter row when empty; null and *count 0 when none.
// REQUIRES: kind <= 19, profession <= 10, count.
const uint16_t *CpsGetCompositeList(uint32_t kind, uint32_t race, uint32_t profession, uint32_t *count);
// REQUIRES: 0 < id < the record count.
const CompositeRecord *CpsDataGetRecord(uint32_t id);
// Every record, id 0 included; null and 0 before a load.
const CompositeRecord *CpsDataGetRecords(uint32_t *count);
// Appends the record's non-zero files (texture files + 1 with lowRes); a
// development-only record adds nothing. REQUIRES: record, files.
void CpsDataAddFiles(const CompositeRecord *record, uint32_t lowRes, CArray<uint32_t> *files);
// The class (header >> 22); 20 for id 0 and unknown ids.
uint32_t CpsGetCompositeClass(uint32_t id);
uint32_t CpsIsItemComposite(uint32_t id);
uint32_t CpsCompositeMatches(uint32_t id, uint32_t profession, uint32_t cls);
// Full-resolution files of the ids (a non-item id is logged and added too).
// REQUIRES: ids unless count is 0; manifest.
void CpsManifestAdd(uint32_t count, const uint32_t *ids, CArray<uint32_t> *manifest);
// Half-resolution files of every record from id 1 on. REQUIRES: manifest.
void CpsManifestAddAll(CArray<uint32_t> *manifest);
// Bytes of the composite data file last loaded (0 when none is loaded).
uint32_t CpsDataSize();

// ---------------------------------------------------------------------------
// Composites. Handles carry the key 'comp' and the type name "HComposite"
// ("HCompositePlayer" for player composites). Operations that accept a null
// handle work on the current composite.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HComposite);
inline constexpr HandleAccessKey kCompositeKey = HandleKey("comp");
inline constexpr uint32_t kCpsSlotCount = 9;
inline constexpr uint32_t kCpsSlotCostume = 7;
inline constexpr uint32_t kCpsSlotHeadgear = 8;
inline constexpr uint32_t kCpsLinkSlotCount = 4;

// Runs one build step of every queued composite; the argument is not read.
void CpsUpdate(uint32_t unused);
// Takes a reference on composite (or none), drops the previous current one.
void CpsSetCurrent(HComposite composite);
// Empties the texture caches and drops the current composite.
void CpsReleaseAll();
// CpsReleaseAll at program end; the result goes to ModelShutdown.
uint32_t CpsShutdown();

// A composite over the skeleton (or model) file with geometryId combined
// into it (0: the file itself as a model). *scale is 1.0.
HComposite CpsCreate(uint32_t skeletonId, uint32_t geometryId, const Vec3 &position, HModel *model, float *scale);
// A non-player character's composite: the definition's model, skin texture
// (shared per character key) and hue, scaled by the agent's scale percent.
HComposite CpsMonsterCreate(uint32_t agentId, uint32_t characterKey, const Vec3 &position, HModel *model,
                            float *scale);

// REQUIRES below: composite not null, slot <= 8.
HModel CpsGetModel(HComposite composite);
uint32_t CpsGetSlotItem(HComposite composite, uint32_t slot);
// itemId 0 empties the slot; a non-zero dye replaces the item's.
void CpsSetSlotItem(HComposite composite, uint32_t slot, uint32_t itemId, uint32_t dye);
HModel CpsGetSlotModel(HComposite composite, uint32_t slot);
uint32_t CpsGetSlotClassFlags(HComposite composite, uint32_t slot);
// The link location id at which the slot's item model hangs on the
// composite's model; 0 while none is linked for the slot.
uint32_t CpsGetSlotLinkLocation(HComposite composite, uint32_t slot);
// Re-reads item itemId (not 0) in every composite that shows it.
void CpsItemChanged(uint32_t itemId);
// Replaces the model's geometry with the agent's composite ids (at most 8).
// REQUIRES: composite, agentId.
void CpsSetGeometryFromAgent(HComposite composite, uint32_t agentId);

// ---------------------------------------------------------------------------
// Player composites: a body chosen by the appearance word (race, sex and
// profession, with the next race, sex or profession that has assets when
// they have none), composite items over it, and an emblem.
// ---------------------------------------------------------------------------
// flags: bit 0 the alternative skeleton list, bit 1 model flag 0x10, bit 2
// link part models only once loaded. *scale: the height scale.
HComposite CpsPlayerCreate(uint32_t flags, uint32_t detail, uint32_t appearance, const Vec3 &position, HModel *model,
                           float *scale);
// 1 when applied; 0 when race, sex or profession differ (make a new one).
uint32_t CpsPlayerSetAppearance(HComposite composite, uint32_t appearance, float *scale);
// REQUIRES: id. Without a composite nothing happens.
void CpsSetItem(HComposite composite, uint32_t id, uint32_t dye, uint32_t colorPart);
void CpsClearItems(HComposite composite);
// REQUIRES: composite.
void CpsSetPartMasks(HComposite composite, uint32_t showBase, uint32_t hideBase, uint32_t showItems,
                     uint32_t hideItems);
// 17 words: appearance, count n, five files, five dyes, five colour parts;
// 0 (all zero) without a composite. REQUIRES: record.
uint32_t CpsGetEquipment(HComposite composite, uint32_t record[17]);
// The item's geometry file for the current composite's sex; 0 when none.
uint32_t CpsGetItemGeometry(uint32_t id);
// A composite item shown by itself. REQUIRES: itemId, a composite item.
HModel CpsCreateItemModel(uint32_t itemId);
struct CpsEmblem;
// REQUIRES: composite (and team for CpsSetTeamEmblem).
void CpsSetEmblem(HComposite composite, const CpsEmblem *emblem, uint32_t team);
void CpsSetTeamEmblem(HComposite composite, uint32_t team);
void CpsClearEmblem(HComposite composite);

// ---------------------------------------------------------------------------
// Composite textures, emblems and item icons.
// ---------------------------------------------------------------------------
// Emblem record: colour ids, background (0..8), symbol (0..31), second
// symbol (0..173) and border kind (0 none, 1..13).
struct CpsEmblem {
    uint32_t backgroundColor;
    uint32_t symbolColor;
    uint32_t symbol2Color;
    uint32_t background;
    uint32_t symbol;
    uint32_t symbol2;
    uint32_t border;
};
static_assert(sizeof(CpsEmblem) == 28);

// Composite texture id 0..5 (0 skin, 1 armour, 2 emblem), detail 0..1.
HGrTexture CpsCreateCompositeTexture(uint32_t id, uint32_t detail, uint32_t flags);
HGrTexture CpsCreateEmblemTexture(uint32_t detail);
// Slots 0..2 the composite textures (0 and 2 left out with model flag bit
// 0), slot 4 the current map's cube map or the cube of file 296939.
HModel CpsCreateModel(uint32_t skeletonId, uint32_t detail, const Vec3 &position, uint32_t modelFlags);
// The map's cube-map query, which sits on a higher floor: the main routine
// registers MapGetCubeMap at start-up (null: the fallback cube only).
VD_DECLARE_HANDLE(HGrTextureCube);
void CpsSetCubeMapQuery(HGrTextureCube (*query)(uint32_t which));
// flags bit 0 half resolution; bit 1: with bit 0 the full file less its top
// level, without it a provisional texture may answer. REQUIRES: fileId.
HGrTexture CpsTextureCacheGet(uint32_t fileId, uint32_t flags, uint32_t *provisional);
// REQUIRES: emblem or team.
void CpsDrawEmblem(HGrTexture texture, uint32_t detail, const CpsEmblem *emblem, uint32_t team);
HGrTexture LoadUiTexture(uint32_t fileId, uint32_t flags, uint32_t dye, uint32_t colorPart);
HGrTexture CpsLoadItemUiTexture(uint32_t itemId);
HGrTexture CpsLoadUiTexture(uint32_t fileId);
HGrTexture CpsLoadUiTextureFlags(uint32_t fileId, uint32_t flags);
HGrTexture CpsLoadUiTextureDyed(uint32_t fileId, uint32_t flags, uint32_t dye, uint32_t colorPart);

// ---------------------------------------------------------------------------
// What composites ask of the agent and world client state, which sit on
// higher floors: the main routine registers these at start-up. Without a
// registration (or a null entry) every query answers "none".
// ---------------------------------------------------------------------------
// An item's shared data: file id (a composite id for composite items),
// {hold kind, colour part, dye}, a carried word, the flag word.
struct CpsItemData {
    uint32_t file;
    uint8_t holdKind;
    uint8_t colorPart;
    uint16_t dye;
    uint32_t reserved;
    uint32_t flags;
};
static_assert(sizeof(CpsItemData) == 16);
inline constexpr uint32_t kCpsItemComposite = 0x4;
inline constexpr uint32_t kCpsItemCustomColor = 0x20000000;

struct CpsClientQueries {
    // 1 and the next composite id of the agent's definition, 0 at the end.
    uint32_t (*enumCompositeData)(uint32_t agentId, uint32_t *cursor, uint32_t *id) = nullptr;
    // Byte 0 hue, 1 saturation, 2 brightness (signed), 3 scale percent.
    uint32_t (*agentGetHue)(uint32_t agentId) = nullptr;
    // The agent's character data words (word 4 the flag word), or null.
    const uint32_t *(*agentGetCharacterData)(uint32_t agentId) = nullptr;
    // A definition: word 0 model file, word 1 skin texture file; or null.
    const uint32_t *(*getCharacterData)(uint32_t characterKey) = nullptr;
    // Field 0..7 of an appearance word.
    uint32_t (*appearanceDecodeField)(uint32_t field, uint32_t appearance) = nullptr;
    // 1 and the item's data in *out; 0 when the item is unknown.
    uint32_t (*itemGetData)(uint32_t itemId, CpsItemData *out) = nullptr;
    uint32_t (*getInstanceType)() = nullptr;
    // 1 and the guild's emblem in *out; 0 when it has none.
    uint32_t (*guildGetEmblem)(uint32_t guild, CpsEmblem *out) = nullptr;
};
// Copies the table (null entries answer "none").
void CpsSetClientQueries(const CpsClientQueries &queries);
