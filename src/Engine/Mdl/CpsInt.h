// The composite module's shared records: the composite objects and their
// slots, the components and colour operations of the texture side, and what
// the model, texture and player sides call of one another.
#pragma once

#include <cstdint>

#include "Base/rtl/Color.h"
#include "Base/rtl/Handle.h"
#include "Engine/Mdl/CpsApi.h"

// Replaces the data tables with those of the file's bytes; false (and the
// tables empty) when the bytes are cut off inside the lists or a record.
bool CpsDataParse(const void *data, uint32_t size);

// ---------------------------------------------------------------------------
// Composites
// ---------------------------------------------------------------------------
// What one equipment slot shows: the item's first four data words, with a
// costume override's file and flags 0x20000006 laid over them.
struct CompositeSlot {
    uint32_t file;  // model file id, or a composite id for composite items
    uint8_t holdKind;
    uint8_t colorPart;
    uint16_t dye;
    uint32_t reserved;
    uint32_t flags;  // bit 2 composite item, bit 29 custom colour
};
static_assert(sizeof(CompositeSlot) == sizeof(CpsItemData));
inline constexpr uint32_t kCpsOverrideFlags = 0x20000006;
inline constexpr uint8_t kCpsLinkSourceNone = 9;
// The link locations of the composite's model that link slots 0..3 use.
inline constexpr uint32_t kCpsLinkLocations[kCpsLinkSlotCount] = {0x0932B878, 0x5F19EA9B, 0x00009A20, 0x002AE38F};

class CIComposite : public CHandleObject {
public:
    CIComposite();
    ~CIComposite() override;

    // The file flags of the part model shown for the slot (0 when none).
    virtual uint32_t GetItemClassFlags(uint32_t slot);
    virtual void AddItem(uint32_t slot);
    virtual void RefreshItem(uint32_t slot);
    virtual void RemoveItem(uint32_t slot);
    // One build step; nonzero when nothing is left to do.
    virtual uint32_t Update();
    virtual uint32_t AcceptPartModel(HModel part);
    // 1..10; 11 (none) switches costume overrides off.
    virtual uint32_t GetProfession();

    void SetSlotItem(uint32_t slot, uint32_t itemId, uint32_t dye);
    void ItemChanged(uint32_t itemId);
    // Link slot 0..3 (or 4: both 0 and 1) shows equipment slot source (9
    // none); the composite is queued.
    void SetLinkSlot(uint32_t link, uint32_t source);
    void Queue();

    HModel model = nullptr;
    uint32_t linkDirty = 0;
    HModel partModels[kCpsLinkSlotCount] = {};
    uint8_t linkSources[kCpsLinkSlotCount] = {kCpsLinkSourceNone, kCpsLinkSourceNone, kCpsLinkSourceNone,
                                              kCpsLinkSourceNone};
    CompositeSlot slots[kCpsSlotCount] = {};
    uint32_t itemIds[kCpsSlotCount] = {};
    uint32_t overrides[kCpsSlotCount] = {};
    bool queued = false;
    bool player = false;  // made by the player side: handle type "HCompositePlayer"
    uint32_t sex = 0;     // the player side's appearance sex; 0 for the others

private:
    bool UpdateOverride(uint32_t slot, uint32_t itemFile);
    void ReevaluateCovered(uint32_t slot);
    void BuildLinkSlot(uint32_t link);
};

// The composites of CpsCreate and CpsMonsterCreate.
class CICompositeMonster : public CIComposite {};

// The hold kind's link slot: 0..3, 4 for both 0 and 1, kCpsNoLink when the
// item is not linked.
inline constexpr uint32_t kCpsLinkBoth = 4;
inline constexpr uint32_t kCpsNoLink = 0xFFFFFFFF;
uint32_t CpsHoldKindLinkSlot(uint32_t holdKind);

// A new handle on the object (type name by its kind); the module's look-up
// of a handle, the current composite when null (null when none).
HComposite CpsHandleCreate(CIComposite *composite);
CIComposite *CpsObjectOf(HComposite composite);
CIComposite *CpsCurrent();
// The client queries, with "none" answers for what nobody registered.
const CpsClientQueries &CpsQueries();
// The item's shared data, zeros when the world state has none.
CpsItemData CpsItemGet(uint32_t itemId);
// The guild's emblem; false (and *out zeroed) when it has none.
bool CpsGuildEmblemGet(uint32_t guild, CpsEmblem *out);

// ---------------------------------------------------------------------------
// Components and textures (the texture side)
// ---------------------------------------------------------------------------
// The five colour-adjustment values applied to a texture.
class CompositeColorOp {
public:
    explicit CompositeColorOp(const ColorShift &shift) : m_shift(shift) {}
    virtual ~CompositeColorOp() = default;
    virtual void Apply(HGrTexture texture);
    const ColorShift &Shift() const { return m_shift; }

private:
    ColorShift m_shift;
};

// Component flags.
inline constexpr uint32_t kCpsCompDyeA = 0x1;
inline constexpr uint32_t kCpsCompDyeB = 0x2;
inline constexpr uint32_t kCpsCompHalfRes = 0x8;
inline constexpr uint32_t kCpsCompKeepsBase = 0x10;
inline constexpr uint32_t kCpsCompProvisionalShift = 5;  // bits 5..8: texture 0..3 provisional
inline constexpr uint32_t kCpsCompProvisionalMask = 0xF << kCpsCompProvisionalShift;
inline constexpr uint32_t kCpsComponentPositions = 8;

// One visible part: texture A (into composite texture 1) and its dye mask,
// texture B (into composite texture 0) and its dye mask.
struct CompositeComponent {
    uint32_t flags;
    uint32_t fileBase;  // 0 for sex 0, 5 for sex 1
    uint32_t id;        // composite id, 0 = empty
    uint32_t geometry;
    HGrTexture textures[4];
    CompositeColorOp *colorA;
    CompositeColorOp *colorB;
};

void CompositeComponentSet(CompositeComponent *component, uint32_t id, uint32_t sex, uint32_t detail,
                           uint32_t *pending);
void CompositeComponentClear(CompositeComponent *component);
// Nonzero while a provisional texture is left. REQUIRES: pending.
uint32_t CompositeComponentRefresh(CompositeComponent *component, uint32_t *pending);
// REQUIRES: keepsBase; the component not empty.
uint32_t CompositeComponentGetGeometry(const CompositeComponent *component, uint32_t *keepsBase);
void CompositeComponentBlit(const CompositeComponent *component, HModel model, uint32_t profession, uint32_t sex,
                            uint32_t position, uint32_t detail);

namespace Composite {
void ITextureBlit(HModel model, HGrTexture source, uint32_t profession, uint32_t sex, uint32_t textureId,
                  uint32_t position, uint32_t detail, uint32_t bltFlags, CompositeColorOp *color,
                  HGrTexture dyeMask);
}  // namespace Composite

// Empties the component texture cache (the model side empties its skin cache
// at the same points).
void CpsTextureCacheEmpty();

// ---------------------------------------------------------------------------
// Player composites
// ---------------------------------------------------------------------------
// The geometry file of composite id for the player composite's sex (sex 0
// without one); 0 when it has none.
uint32_t CpsPlayerGetCompositeGeometry(uint32_t id, CIComposite *player);

#if VD_TEST_BUILD
// The costume and headgear tables the overrides read: rows from 1, profession
// columns 0..9. Null restores the built-in constant tables.
struct CpsCostumeTablesForTest {
    uint32_t costumeRows;            // costume: part 0..3 of each column
    const uint32_t (*costume)[10][4];
    uint32_t headgearRows;
    const uint32_t (*headgear)[10];
};
void CpsSetCostumeTablesForTest(const CpsCostumeTablesForTest *tables);
// Every composite, the queue, the current composite, the caches and the data
// tables back to the start.
void CpsResetForTest();
// The data tables back to empty.
void CpsDataResetForTest();
uint32_t CpsQueueLengthForTest();
// The skin and hair colour tables the player composites read (null: the
// constant tables).
struct DyeRecord;
using CpsColorTableForTest = const DyeRecord *(*)(uint32_t set, uint32_t sex, uint32_t profession, uint32_t *count);
void CpsSetColorTablesForTest(CpsColorTableForTest skin, CpsColorTableForTest hair);
// A player composite's dirty masks and the geometry list it last combined
// (combined holds 16 words).
void CpsPlayerStateForTest(HComposite composite, uint32_t *geometryDirty, uint32_t *textureDirty, uint32_t *combined,
                           uint32_t *combinedCount);
// The region lists the composite textures are painted by (null: the constant
// tables), and the number of cached component textures.
struct CompositeRect;
using CpsRegionsFn = const CompositeRect *(*)(uint32_t profession, uint32_t sex, uint32_t texture,
                                               uint32_t position, uint32_t *count);
void CpsSetRegionsForTest(CpsRegionsFn regions);
uint32_t CpsTextureCacheCountForTest();
#endif
