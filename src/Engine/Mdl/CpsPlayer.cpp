// Player composites: the body chosen by race, sex, profession and the
// appearance word, composite items over it, emblems, and the build step
// that combines the visible parts' geometry and paints their textures.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Const/ConstApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

// A position is both an index into the base and items arrays and a bit number in the dirty, shown
// and pending masks. Position 0 takes the face, 2 the hair style, 3 to 6 the body parts and 7 the
// emblem; position 1 has no base part here.
constexpr uint32_t kPositions = kCpsComponentPositions;  // 8
constexpr uint32_t kNoPosition = kConstCompositeNotComposited;
// Eight positions with at most one base and one item geometry give 16 entries, so the combine list
// in Update fits even when both layers are shown everywhere.
constexpr uint32_t kMaxGeometry = 16;
// Lies outside the list indices 0 to 15, so it can mark a position whose item added no geometry.
constexpr uint8_t kNoGeometry = 255;
constexpr uint32_t kRaces = 3;
constexpr uint32_t kFlagAltSkeleton = 0x1;
constexpr uint32_t kFlagModelFlag10 = 0x2;
constexpr uint32_t kFlagLinkLoaded = 0x4;
// Compared with the file id held in the costume slot, not with an item id.
constexpr uint32_t kCostumeHidesHead = 2801;
constexpr uint32_t kHeadgearHidingHair[5] = {2784, 2795, 2804, 3548, 3668};
// Indexed by profession; the value is the middle of the height range that HeightScale spans.
constexpr float kHeightFactor[kCpsProfessionCount] = {1.0f, 1.05f, 1.0f, 0.95f, 1.03f, 1.05f,
                                                      1.05f, 1.0f, 1.03f, 1.0f, 1.0f};
// Appearance fields.
enum : uint32_t { kFace = 0, kHairColor = 1, kHairStyle = 2, kProfession = 3, kRace = 4, kHeight = 5, kSex = 6,
                  kSkinColor = 7 };

using ColorTableFn = const DyeRecord *(*)(uint32_t set, uint32_t sex, uint32_t profession, uint32_t *count);
// Held through pointers so that a test build can swap the tables; SkinColor, HairColor and
// MissingAsset all read through them and so agree on what exists.
ColorTableFn g_skinColors = ConstSkinColorGet;
ColorTableFn g_hairColors = ConstHairColorGet;

// The field number doubles as a bit number in the change mask of CpsPlayerSetAppearance.
uint32_t Field(uint32_t field, uint32_t appearance) {
    return CpsQueries().appearanceDecodeField(field, appearance);
}

uint32_t FaceKind(uint32_t sex) {
    return sex ? kCpsListFaceSex1 : kCpsListFaceSex0;
}
uint32_t HairKind(uint32_t sex) {
    return sex ? kCpsListHairSex1 : kCpsListHairSex0;
}

// An empty list gives 0, which the callers treat as no id at all.
uint32_t FirstOf(uint32_t kind, uint32_t race, uint32_t profession) {
    uint32_t count = 0;
    const uint16_t *ids = CpsGetCompositeList(kind, race, profession, &count);
    return count ? ids[0] : 0;
}

// A list may name an id the file holds no record for: such an id has no
// geometry, like a missing asset.
uint32_t GeometryOf(uint32_t id, uint32_t sex) {
    uint32_t count = 0;
    const CompositeRecord *records = CpsDataGetRecords(&count);
    // Id 0 and ids past the record table are stopped before the table is indexed. The geometry is
    // the word just after the start of the block for this sex, and 0 there also means none.
    return id && id < count ? records[id].words[kCpsRecordSexBase[sex] + 1] : 0;
}

// Returns 0 when the list is empty or its first id has no geometry for this sex, so one test
// covers both cases.
uint32_t Skeleton(uint32_t flags, uint32_t race, uint32_t sex, uint32_t profession) {
    const uint32_t kind = (flags & kFlagAltSkeleton) ? kCpsListSkeletonAlt : kCpsListSkeleton;
    return GeometryOf(FirstOf(kind, race, profession), sex);
}

// The first missing asset of (race, sex, profession), or null when all are
// there.
const char *MissingAsset(uint32_t flags, uint32_t race, uint32_t sex, uint32_t profession) {
    // The values index tables, so the caller must bring them into range first; CpsPlayerCreate
    // does so before it asks.
    ASSERT(race < kRaces && sex <= 1 && profession < kCpsProfessionCount);
    if (!Skeleton(flags, race, sex, profession))
        return "Missing skeleton";
    uint32_t count = 0;
    if (!CpsGetCompositeList(FaceKind(sex), race, profession, &count))
        return "Missing face";
    if (!CpsGetCompositeList(HairKind(sex), race, profession, &count))
        return "Missing hair";
    g_skinColors(race, sex, profession, &count);
    if (!count)
        return "Missing skin color";
    g_hairColors(race, sex, profession, &count);
    if (!count)
        return "Missing hair color";
    // These are the four lists from which SetBase fills positions 3 to 6. Each needs a first id
    // and a geometry for this sex, otherwise the body would have a hole.
    for (uint32_t kind = 3; kind <= 6; ++kind) {
        const uint32_t id = FirstOf(kind, race, profession);
        if (!id)
            return "Missing base composite";
        if (!GeometryOf(id, sex))
            return "Missing base geometry";
    }
    return nullptr;
}

// Maps the height field linearly onto 0.08 either side of the profession's factor, with the range
// moved down by 0.06 for sex 1. For factor 1.0 and sex 0 the range is 0.92 to 1.08, and a field of
// 0 gives 0.92 + 8 * 0.16 / 15, about 1.005.
float HeightScale(uint32_t appearance, uint32_t profession, uint32_t sex) {
    const float base = kHeightFactor[profession < kCpsProfessionCount ? profession : 0];
    float low = base - 0.08f, high = base + 0.08f;
    if (sex == 1) {
        low -= 0.06f;
        high -= 0.06f;
    }
    // Field 5 is a signed 4-bit value.
    const int32_t signedHeight = int32_t(Field(kHeight, appearance) << 28) >> 28;
    // Moves -8..7 to 0..15, so that dividing by 15 reaches both ends of the range. Stored bits
    // 1111 mean -1 and become 7; stored bits 1000 mean -8 and become 0, the lowest height.
    const uint32_t h = uint32_t(signedHeight + 8);
    return low + float(h) * (high - low) / 15.0f;
}

// The result is a new heap object that the receiver owns; it is meant to go straight into a
// component's colour slot through SetColor.
CompositeColorOp *ColorOf(const DyeRecord &record) {
    ColorShift shift{};
    ConstDyeToShift(&record, &shift);
    return new CompositeColorOp(shift);
}

// Allocates on each call. Callers that fill colorA and colorB call it twice, because SetColor
// deletes each slot's object separately and a shared one would be deleted twice.
CompositeColorOp *ItemColor(uint32_t dye, uint32_t flags, uint32_t colorPart) {
    ColorShift shift{};
    ConstItemColorGet(dye, flags, colorPart, &shift);
    return new CompositeColorOp(shift);
}

// Takes ownership of the new colour and frees the one it replaces. An empty slot is fine, since
// deleting null does nothing, but passing the object already in the slot would leave a dangling
// pointer.
void SetColor(CompositeColorOp **slot, CompositeColorOp *color) {
    delete *slot;
    *slot = color;
}

// Works on the file id of the headgear slot. Callers act on a true result by hiding mask bit 0 in
// both the base and the item layer.
bool HidesHair(uint32_t file) {
    for (uint32_t w : kHeadgearHidingHair)
        if (w == file)
            return true;
    return false;
}

// Keeps two layers of parts, the body in base and worn composite items in items, under the same
// position numbers. Setters change components and mark dirty bits, then Queue asks for a build;
// Update turns the marks into a combined mesh and painted textures. Race, sex and profession are
// the ones actually used, which can differ from those in the appearance word when CpsPlayerCreate
// had to substitute.
class CICompositePlayer : public CIComposite {
public:
    CICompositePlayer(uint32_t appearance, uint32_t flags, uint32_t detail);
    ~CICompositePlayer() override;

    uint32_t GetItemClassFlags(uint32_t slot) override;
    void AddItem(uint32_t slot) override;
    void RefreshItem(uint32_t slot) override;
    void RemoveItem(uint32_t slot) override;
    uint32_t Update() override;
    uint32_t AcceptPartModel(HModel part) override;
    uint32_t GetProfession() override { return profession; }

    void SetItem(uint32_t id, uint32_t dye, uint32_t flags, uint32_t colorPart);
    void SetMasks(uint32_t showBase, uint32_t hideBase, uint32_t showItems, uint32_t hideItems);
    void SetBase(uint32_t appearance, bool trackPending);
    void SetFace(uint32_t appearance, const DyeRecord &hair, const DyeRecord &skin, bool trackPending);
    void SetHair(uint32_t appearance, const DyeRecord &hair, bool trackPending);
    void SetEmblem(uint32_t team, const CpsEmblem *emblem);
    void ClearItem(uint32_t position);
    void CostumeRule();
    DyeRecord SkinColor(uint32_t appearance) const;
    DyeRecord HairColor(uint32_t appearance) const;

    uint32_t appearance;
    CompositeComponent base[kPositions] = {};
    // Filled by the combine call, one entry per geometry in the list; read back through
    // geometryIndex.
    uint32_t combineResults[kMaxGeometry] = {};
    // For each position, where its item's geometry stands in the combined list, or kNoGeometry.
    // Base geometry is not recorded here.
    uint8_t geometryIndex[kPositions];
    CompositeComponent items[kPositions] = {};
    // One bit per position whose mesh choice changed. Both dirty masks start full so that the
    // first Update builds everything.
    uint16_t geometryDirty = 0xFFFF;
    uint16_t textureDirty = 0xFFFF;
    // One bit per position with assets still to arrive. The base part and the item at a position
    // share the bit, so Update clears it when both are done.
    uint32_t pending = 0;
    // Visibility is separate from content: a hidden part keeps its component and comes back when
    // its bit is set again.
    uint16_t baseShown = 0xFFFF;
    uint16_t itemsShown = 0xFFFF;
    uint32_t flags;
    uint32_t profession = 0;
    uint32_t detail;
    uint32_t race = 0;
    // The geometry list last combined, for the tests.
    uint32_t combined[kMaxGeometry] = {};
    uint32_t combinedCount = 0;
};

CICompositePlayer::CICompositePlayer(uint32_t appearanceWord, uint32_t creationFlags, uint32_t textureDetail)
    : appearance(appearanceWord), flags(creationFlags), detail(textureDetail) {
    // PlayerOf relies on this flag before it casts down from CIComposite.
    player = true;
    // The array has no initializer, and GetItemClassFlags may read it before the first Update,
    // when it must say that nothing has been combined.
    for (uint8_t &g : geometryIndex)
        g = kNoGeometry;
}

CICompositePlayer::~CICompositePlayer() {
    for (uint32_t p = 0; p < kPositions; ++p) {
        CompositeComponentClear(&base[p]);
        CompositeComponentClear(&items[p]);
    }
}

// The flag is tested before the static_cast, because casting another kind of composite to this
// class would read fields it does not have.
CICompositePlayer *PlayerOf(CIComposite *c) {
    ASSERTMSG(c && c->player, "not a player composite");
    return c && c->player ? static_cast<CICompositePlayer *>(c) : nullptr;
}

DyeRecord CICompositePlayer::SkinColor(uint32_t word) const {
    // The row starts at the character's race and is passed by address with the index, so the
    // conversion can choose another row of the table.
    uint32_t index = 0, row = race, count = 0;
    ConstCharSkinColorFromGlobal(Field(kSkinColor, word), profession, &index, &row);
    const DyeRecord *records = g_skinColors(row, sex, profession, &count);
    if (!count)
        LogRateLimited(2, __FILE__, __LINE__, "Composite: no skin colours for race %u, sex %u, profession %u", row, sex,
                       profession);
    // The index wraps round the table, so a value past the end still picks a colour: index 9 among
    // 7 records gives record 2. The count is tested first because a modulo by zero is undefined.
    return count ? records[index % count] : kConstDyeNeutral;
}

DyeRecord CICompositePlayer::HairColor(uint32_t word) const {
    uint32_t index = 0, row = race, count = 0;
    ConstCharHairColorFromGlobal(Field(kHairColor, word), profession, &index, &row);
    const DyeRecord *records = g_hairColors(row, sex, profession, &count);
    // An empty row falls back to the neutral dye, so the caller still gets a usable colour.
    if (!count)
        LogRateLimited(2, __FILE__, __LINE__, "Composite: no hair colours for race %u, sex %u, profession %u", row, sex,
                       profession);
    return count ? records[index % count] : kConstDyeNeutral;
}

// Chooses the face asset for position 0 and gives it both colours. The number in the word runs
// through three rows of faces one after another, so it is split into a row and an index within
// that row.
void CICompositePlayer::SetFace(uint32_t word, const DyeRecord &hair, const DyeRecord &skin, bool trackPending) {
    uint32_t f = Field(kFace, word), row = race;
    const uint32_t c0 = ConstCharGetStyleCount(0, 0, profession, sex);
    const uint32_t c1 = ConstCharGetStyleCount(0, 1, profession, sex);
    const uint32_t c2 = ConstCharGetStyleCount(0, 2, profession, sex);
    // With counts 10, 5 and 3, face 12 becomes row 1, index 2, and face 16 becomes row 2, index 1.
    // Face 20 matches no row, so it stays whole in the race's own row and is wrapped by the modulo
    // below.
    if (f < c0) {
        row = 0;
    } else if (f < c0 + c1) {
        row = 1;
        f -= c0;
    } else if (f < c0 + c1 + c2) {
        row = 2;
        f -= c0 + c1;
    }
    uint32_t count = 0;
    const uint16_t *faces = CpsGetCompositeList(FaceKind(sex), row, profession, &count);
    // Leaves the component as it was, and keeps the modulo below from dividing by zero.
    if (!count) {
        LogRateLimited(2, __FILE__, __LINE__, "Composite: no faces in row %u for profession %u", row, profession);
        return;
    }
    uint32_t wait = 0;
    CompositeComponentSet(&base[0], faces[f % count], sex, detail, &wait);
    // Creation tracks missing assets so that Update picks them up later; CpsPlayerSetAppearance
    // passes false and sets the dirty bits itself.
    if (trackPending && wait)
        pending |= 1u << 0;
    // On the face colorA carries the hair colour and colorB the skin colour, so a change of either
    // one has to come through here.
    SetColor(&base[0].colorA, ColorOf(hair));
    SetColor(&base[0].colorB, ColorOf(skin));
}

// Works like SetFace for position 2, but the table conversion supplies both row and index, and
// only colorA is set.
void CICompositePlayer::SetHair(uint32_t word, const DyeRecord &hair, bool trackPending) {
    uint32_t index = 0, row = race, count = 0;
    ConstCharFeature2FromGlobal(Field(kHairStyle, word), profession, &index, &row, sex);
    const uint16_t *styles = CpsGetCompositeList(HairKind(sex), row, profession, &count);
    if (!count) {
        LogRateLimited(2, __FILE__, __LINE__, "Composite: no hair styles in row %u for profession %u", row, profession);
        return;
    }
    uint32_t wait = 0;
    CompositeComponentSet(&base[2], styles[index % count], sex, detail, &wait);
    if (trackPending && wait)
        pending |= 1u << 2;
    SetColor(&base[2].colorA, ColorOf(hair));
}

// The body: face, hair style and the four body parts in skin colour. The
// style and colour choices exist for professions 1..10: a character of
// profession 0 shows the body parts alone, uncoloured.
void CICompositePlayer::SetBase(uint32_t word, bool trackPending) {
    const DyeRecord skin = profession ? SkinColor(word) : kConstDyeNeutral;
    const DyeRecord hair = profession ? HairColor(word) : kConstDyeNeutral;
    if (profession) {
        SetFace(word, hair, skin, trackPending);
        SetHair(word, hair, trackPending);
    }
    constexpr uint32_t kKindOfPosition[4] = {3, 5, 6, 4};  // positions 3..6
    // The lists do not follow the order of the positions: position 3 takes list 3, position 4 list
    // 5, position 5 list 6 and position 6 list 4.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t p = 3 + i;
        uint32_t wait = 0;
        CompositeComponentSet(&base[p], FirstOf(kKindOfPosition[i], race, profession), sex, detail, &wait);
        if (trackPending && wait)
            pending |= 1u << p;
        // Each position gets its own colour object, because each slot frees its own.
        SetColor(&base[p].colorB, ColorOf(skin));
    }
}

void CICompositePlayer::SetMasks(uint32_t showBase, uint32_t hideBase, uint32_t showItems, uint32_t hideItems) {
    const uint16_t oldBase = baseShown, oldItems = itemsShown;
    // Hiding is applied before showing, so a bit given in both masks ends up shown.
    baseShown = uint16_t((baseShown & ~hideBase) | showBase);
    itemsShown = uint16_t((itemsShown & ~hideItems) | showItems);
    // Only bits that really flipped become dirty. With everything shown, hiding 7 in the base
    // turns 0xFFFF into 0xFFF8 and marks positions 0 to 2; repeating the call marks nothing.
    const uint16_t changed = uint16_t((oldBase ^ baseShown) | (oldItems ^ itemsShown));
    geometryDirty |= changed;
    textureDirty |= changed;
    Queue();
}

// Puts a composite item into the position its class belongs to, replacing what was there. An id
// without a record is ignored silently; a wrong profession, a development record or a class
// without a position is logged. All these checks come before any state changes, so a refused item
// leaves the current one in place.
void CICompositePlayer::SetItem(uint32_t id, uint32_t dye, uint32_t itemFlags, uint32_t colorPart) {
    const CompositeRecord *r = CpsDataGetRecord(id);
    if (!r)
        return;
    if (CpsRecordProfession(*r) != profession) {
        LogPrintf(2, "Composite item %u is not compatible with character profession %u", id, profession);
        return;
    }
    if (r->words[0] & kCpsRecordDevelopment) {
        LogPrintf(2, "Composite::ValidateComposite(): Composite item %u marked with DEV flag used in LIVE build", id);
        return;
    }
    const uint32_t p = ConstCompositeGetPartColumn(CpsRecordClass(*r));
    // The position becomes an array index and a shift count below, so values of 8 and up must be
    // stopped here.
    if (p >= kPositions) {
        LogPrintf(2, "CICompositePlayer::SetItem(): Undefined component for composite item %u.", id);
        return;
    }
    // Setting the same id again skips the asset load and the mesh rebuild, so a mere change of dye
    // costs only a repaint.
    if (items[p].id != id) {
        uint32_t wait = 0;
        CompositeComponentSet(&items[p], id, sex, detail, &wait);
        if (wait)
            pending |= 1u << p;
        geometryDirty |= uint16_t(1u << p);
    }
    if (!ConstItemColorIsNone(dye, itemFlags)) {
        SetColor(&items[p].colorA, ItemColor(dye, itemFlags, colorPart));
        SetColor(&items[p].colorB, ItemColor(dye, itemFlags, colorPart));
    }
    // The costume tables are indexed from 0 for profession 1, hence the subtraction; profession 0
    // would wrap to a huge index. Mask 7 hides positions 0 to 2, mask 1 hides position 0 alone, in
    // both layers.
    if (profession >= 1 && profession <= 10) {
        // The first table's row 15 and some headgear rows cover the head.
        if (ConstCostumeGetPart(15, 0, profession - 1) == id)
            SetMasks(0, 7, 0, 7);
        const uint32_t row = ConstCostume2Find(id, profession - 1);
        if (row == 10 || row == 12 || row == 13 || row == 16 || row == 17)
            SetMasks(0, 1, 0, 1);
    }
    // Set even when the id is unchanged, because the dye may be the only thing that differs.
    textureDirty |= uint16_t(1u << p);
    Queue();
}

// Works out the visibility of positions 0 to 2 afresh from the costume and headgear slots. The
// costume is asked first, as it hides all three whatever the headgear is.
void CICompositePlayer::CostumeRule() {
    if (slots[kCpsSlotCostume].file == kCostumeHidesHead) {
        SetMasks(0, 7, 0, 7);
        return;
    }
    // Shows all three again before the headgear rule, so hiding left over from an earlier item
    // does not stay.
    SetMasks(7, 0, 7, 0);
    if (HidesHair(slots[kCpsSlotHeadgear].file))
        SetMasks(0, 1, 0, 1);
}

// Only marks the position; the caller has to queue the build. AddItem gets that through
// CostumeRule and SetMasks, RemoveItem calls Queue itself.
void CICompositePlayer::ClearItem(uint32_t p) {
    CompositeComponentClear(&items[p]);
    geometryDirty |= uint16_t(1u << p);
    textureDirty |= uint16_t(1u << p);
}

// Headgear and costume slots affect this composite through visibility, not through SetItem. Other
// slots go by their flag: composite items become parts here, the rest are left to the base class.
void CICompositePlayer::AddItem(uint32_t slot) {
    if (slot == kCpsSlotHeadgear) {
        ClearItem(1);
        ClearItem(2);
        CostumeRule();
        return;
    }
    if (slot == kCpsSlotCostume) {
        CostumeRule();
        return;
    }
    const CompositeSlot &s = slots[slot];
    if (!s.file) {
        LogRateLimited(2, __FILE__, __LINE__, "Composite: item %u in slot %u has no composite file", itemIds[slot],
                       slot);
        return;
    }
    if (s.flags & kCpsItemComposite)
        SetItem(s.file, s.dye, s.flags, s.colorPart);
    else
        CIComposite::AddItem(slot);
}

// Reads the slot to learn what has to be undone, so the slot must still hold the outgoing item
// when this runs.
void CICompositePlayer::RemoveItem(uint32_t slot) {
    if (slot == kCpsSlotCostume) {
        if (slots[kCpsSlotCostume].file == kCostumeHidesHead)
            SetMasks(7, 0, 7, 0);
        // Has to follow the show mask above: taking off the costume reveals positions 0 to 2, and
        // the headgear still worn may then hide position 0 again.
        if (HidesHair(slots[kCpsSlotHeadgear].file))
            SetMasks(0, 1, 0, 1);
        return;
    }
    if (slot == kCpsSlotHeadgear) {
        if (HidesHair(slots[kCpsSlotHeadgear].file))
            SetMasks(1, 0, 1, 0);
        // The mirror case: showing position 0 must not override a costume that still hides the
        // head.
        if (slots[kCpsSlotCostume].file == kCostumeHidesHead)
            SetMasks(0, 7, 0, 7);
        return;
    }
    const CompositeSlot &s = slots[slot];
    if (!(s.flags & kCpsItemComposite)) {
        CIComposite::RemoveItem(slot);
        return;
    }
    // The class is held below kCpsClassNone for the table lookup; the test after it then rejects a
    // class that had to be limited.
    const uint32_t p = ConstCompositeGetPartColumn(CpsGetCompositeClass(s.file) < kCpsClassNone
                                                       ? CpsGetCompositeClass(s.file)
                                                       : kCpsClassNone - 1);
    if (CpsGetCompositeClass(s.file) >= kCpsClassNone || p >= kPositions) {
        LogPrintf(2, "CICompositePlayer::RemoveItem(): Undefined component for composite item %u.", s.file);
        return;
    }
    ClearItem(p);
    // Hair and the item-only position share the head.
    if (p == 2)
        ClearItem(1);
    else if (p == 1)
        ClearItem(2);
    Queue();
}

// Takes the same way as adding. For a composite item with an unchanged id, SetItem keeps the
// component and renews only colours and textures.
void CICompositePlayer::RefreshItem(uint32_t slot) {
    const CompositeSlot &s = slots[slot];
    if (s.flags & kCpsItemComposite)
        SetItem(s.file, s.dye, s.flags, s.colorPart);
    else
        CIComposite::RefreshItem(slot);
}

// Reports what the last combine returned for this item's geometry. The result is 0 for an empty
// slot, for a class without a position and for an item that is hidden or not yet built.
uint32_t CICompositePlayer::GetItemClassFlags(uint32_t slot) {
    ASSERT(slot < kCpsSlotCount);
    const CompositeSlot &s = slots[slot];
    if (s.file == 0)
        return 0;
    if (!(s.flags & kCpsItemComposite))
        return CIComposite::GetItemClassFlags(slot);
    const uint32_t cls = CpsGetCompositeClass(s.file);
    const uint32_t p = cls < kCpsClassNone ? ConstCompositeGetPartColumn(cls) : kNoPosition;
    if (p >= kPositions) {
        LogPrintf(2, "CICompositePlayer::GetItemClassFlags(): Undefined component for composite item %u.", s.file);
        return 0;
    }
    return geometryIndex[p] == kNoGeometry ? 0 : combineResults[geometryIndex[p]];
}

// With kFlagLinkLoaded set, a part is accepted only once its model is loaded; otherwise it is
// accepted at once.
uint32_t CICompositePlayer::AcceptPartModel(HModel part) {
    return (flags & kFlagLinkLoaded) ? ModelIsLoaded(part) : 1;
}

// First retries assets still on their way, then rebuilds mesh and textures from the dirty bits.
// Returns 1 when no position is waiting any more, and 0 otherwise.
uint32_t CICompositePlayer::Update() {
    // Face, hair and the item-only position share texture areas.
    if (textureDirty & 0x7)
        textureDirty |= 0x7;
    CIComposite::Update();
    // The shift ends the loop as soon as no waiting bit is left at or above p.
    for (uint32_t p = 0; p < kPositions && (pending >> p); ++p) {
        if (!(pending & (1u << p)))
            continue;
        uint32_t left = 0, waitBase = 0, waitItem = 0;
        if (base[p].id)
            left |= CompositeComponentRefresh(&base[p], &waitBase);
        if (items[p].id)
            left |= CompositeComponentRefresh(&items[p], &waitItem);
        // Both layers must be finished, since they share the bit. Marking the position dirty here
        // lets the build below use the new assets in the same call.
        if (!left && !waitBase && !waitItem) {
            pending &= ~(1u << p);
            geometryDirty |= uint16_t(1u << p);
            textureDirty |= uint16_t(1u << p);
        }
    }
    if (geometryDirty || textureDirty) {
        uint32_t list[kMaxGeometry];
        uint32_t count = 0;
        // The list is built anew each time, so old indices would point at other parts' results.
        for (uint8_t &g : geometryIndex)
            g = kNoGeometry;
        // Positions are taken in rising order, base before item. With bases at 0, 2 and 3 and an
        // item at 3 that replaces its base, the list is base 0, base 2, item 3, and
        // geometryIndex[3] is 2.
        for (uint32_t p = 0; p < kPositions; ++p) {
            const bool baseCounts = (baseShown & (1u << p)) && base[p].id;
            const bool itemCounts = (itemsShown & (1u << p)) && items[p].id;
            uint32_t itemGeometry = 0, keepsBase = 0;
            // The item is asked before the base is added, because its keepsBase answer decides
            // whether the base geometry stays.
            if (itemCounts)
                itemGeometry = CompositeComponentGetGeometry(&items[p], &keepsBase);
            if (baseCounts) {
                uint32_t baseKeeps = 0;
                const uint32_t geometry = CompositeComponentGetGeometry(&base[p], &baseKeeps);
                // An item without geometry does not displace the body part, so the position is not
                // left empty.
                if (geometry && (!itemGeometry || keepsBase) && count < kMaxGeometry)
                    list[count++] = geometry;
                // The base is painted even when its geometry gave way to the item's, and before
                // the item, so the item's texture goes on top.
                if (textureDirty & (1u << p))
                    CompositeComponentBlit(&base[p], model, profession, sex, p, detail);
            }
            if (itemCounts && itemGeometry && count < kMaxGeometry) {
                geometryIndex[p] = uint8_t(count);
                list[count++] = itemGeometry;
            }
            if (itemCounts && (textureDirty & (1u << p)))
                CompositeComponentBlit(&items[p], model, profession, sex, p, detail);
        }
        // Changes of colour alone skip the combine and keep the earlier results. An empty list is
        // not combined either, so the model keeps the mesh it had.
        if (count && geometryDirty) {
            ModelSetCombinedMeshIds(model, count, list, combineResults);
            for (uint32_t i = 0; i < count; ++i)
                combined[i] = list[i];
            combinedCount = count;
        }
        geometryDirty = 0;
        textureDirty = 0;
    }
    return pending == 0;
}

// Paints the emblem into a texture the model already has, then puts the emblem part on base
// position 7. With no emblem asset or no texture it returns before the composite changes.
void CICompositePlayer::SetEmblem(uint32_t team, const CpsEmblem *emblem) {
    const uint32_t id = FirstOf(kCpsListEmblem, race, profession);
    if (!id) {
        LogPrintf(2, "Composite: no emblems found for profession %u", profession);
        return;
    }
    HGrTexture texture = nullptr, second = nullptr;
    ModelGetTexture(model, 2, &texture, &second);
    // Both returned handles have to be closed here; the second one is not needed, so it goes at
    // once.
    if (second)
        HandleClose(HandleOf(second));
    if (!texture) {
        LogPrintf(2, "Composite: emblem texture not found in model for profession %u", profession);
        return;
    }
    CpsDrawEmblem(texture, detail, emblem, team);
    HandleClose(HandleOf(texture));
    // Team 0 leaves the model's colour constant as it is.
    if (team) {
        uint32_t bgr = 0;
        // The constant takes bits 16 to 23 first, then 8 to 15, then 0 to 7, each scaled to 0..1:
        // 0xFF8000 gives 1.0, about 0.502 and 0.
        ConstTeamGetColor(&bgr, team);
        const float constant[4] = {float((bgr >> 16) & 0xFF) / 255.0f, float((bgr >> 8) & 0xFF) / 255.0f,
                                   float(bgr & 0xFF) / 255.0f, 0.0f};
        ModelSetConstant(model, 3, constant);
    }
    // Must be read before the component is set, which would overwrite the old id. The texture is
    // marked in either case, the mesh only for a new part.
    const bool changed = base[7].id != id;
    uint32_t wait = 0;
    CompositeComponentSet(&base[7], id, sex, detail, &wait);
    textureDirty |= 1u << 7;
    if (changed)
        geometryDirty |= 1u << 7;
    Queue();
}

// Accepts a handle that leads to no object and returns null, so callers must test the result;
// RequiredPlayer asserts on an empty handle instead.
CICompositePlayer *PlayerOrCurrent(HComposite composite) {
    CIComposite *c = CpsObjectOf(composite);
    return c ? PlayerOf(c) : nullptr;
}

CICompositePlayer *RequiredPlayer(HComposite composite) {
    ASSERTMSG(composite, "composite handle required");
    return PlayerOf(CpsObjectOf(composite));
}

}  // namespace

// Picks a race, sex and profession that have all assets, creates and scales the skeleton model,
// and queues the body for its first build. Model and scale are optional outputs; a returned model
// is a duplicate handle that the caller must close, separate from the composite's own.
HComposite CpsPlayerCreate(uint32_t flags, uint32_t detail, uint32_t appearance, const Vec3 &position, HModel *model,
                           float *scale) {
    ASSERTMSG(detail <= 1, "texture detail 0 or 1");
    auto *c = new CICompositePlayer(appearance, flags, detail);
    const uint32_t race0 = Field(kRace, appearance), sex0 = Field(kSex, appearance);
    const uint32_t profession0 = Field(kProfession, appearance);
    // The word comes from the server: a race or profession past the tables
    // has no assets and is searched from the first one, as a missing asset.
    uint32_t race = race0 < kRaces ? race0 : 0, sex = sex0 & 1;
    uint32_t profession = profession0 < kCpsProfessionCount ? profession0 : 0;
    // Out-of-range values are reported as missing without being looked up. For race 5 the search
    // starts from race 0 with the same sex and profession, if that one is in range.
    const char *missing = race != race0 || profession != profession0 ? "Missing skeleton"
                                                                      : MissingAsset(flags, race, sex, profession);
    bool found = true;
    if (missing) {
        LogPrintf(1, "Composite: %s [race %u, sex %u, profession %u]", missing, race0, sex, profession0);
        found = false;
        // Succeeds when only the range was wrong: the limited values may have their assets, and
        // then no search is needed.
        if (!MissingAsset(flags, race, sex, profession)) {
            found = true;
            LogPrintf(1, "Composite: %s [race %u, sex %u, profession %u]", "Substituting", race, sex, profession);
        }
    }
    if (!found) {
        const uint32_t r0 = race, s0 = sex, p0 = profession;
        // Race changes fastest, then sex, then profession, to stay near the wanted character. From
        // race 1, sex 0, profession 4 it tries races 2 and 0, then sex 1 with races 1, 2 and 0,
        // then profession 5. It gives up when the profession comes round to its start.
        for (;;) {
            race = (race + 1) % kRaces;
            if (race == r0) {
                sex ^= 1;
                if (sex == s0) {
                    profession = (profession + 1) % kCpsProfessionCount;
                    if (profession == p0)
                        break;
                }
            }
            if (!MissingAsset(flags, race, sex, profession)) {
                found = true;
                LogPrintf(1, "Composite: %s [race %u, sex %u, profession %u]", "Substituting", race, sex, profession);
                break;
            }
        }
    }
    // Stores the values found, not those in the word. They must be in place before SetBase, which
    // chooses lists by them.
    c->race = race;
    c->sex = sex;
    c->profession = profession;
    if (!found) {
        // Downloaded data that holds no usable body: the composite stands on
        // the placeholder model instead of stopping the program.
        LogPrintf(2, "Failed to find any composite assets");
        c->model = ModelCreate(u"", position, 0, nullptr);
        // With nothing pending and nothing dirty, Update makes no attempt to combine parts on the
        // placeholder.
        c->pending = 0;
        c->geometryDirty = c->textureDirty = 0;
        if (scale)
            *scale = 1.0f;
        if (model)
            *model = HandleAs<HModel>(HandleDuplicate(HandleOf(c->model)));
        return CpsHandleCreate(c);
    }
    const uint32_t skeleton = Skeleton(flags, race, sex, profession);
    c->model = CpsCreateModel(skeleton, detail, position, 0x100 | ((flags & kFlagModelFlag10) ? 0x10 : 0));
    ASSERTMSG(c->model, "composite model not created");
    // The height comes from the word, but its range follows the profession and sex actually used.
    const float height = HeightScale(appearance, profession, sex);
    ModelSetScale(c->model, height);
    if (scale)
        *scale = height;
    if (model)
        *model = HandleAs<HModel>(HandleDuplicate(HandleOf(c->model)));
    c->SetBase(appearance, true);
    c->Queue();
    return CpsHandleCreate(c);
}

// Applies a new appearance to an existing player. Returns 1 when it is applied or nothing differs,
// and 0 when there is no composite or when profession, race or sex differ, as those decide
// skeleton and body and need a new composite.
uint32_t CpsPlayerSetAppearance(HComposite composite, uint32_t word, float *scale) {
    CIComposite *object = CpsObjectOf(composite);
    ASSERTMSG(object, "no composite");
    if (!object)
        return 0;
    CICompositePlayer *c = PlayerOf(object);
    // Written first, so that the early returns below still report the current scale.
    if (scale)
        *scale = ModelGetScale(c->model);
    uint32_t changed = 0;
    // Compares decoded fields and collects them as bits; a new hair colour alone gives the mask 2.
    for (uint32_t f = 0; f < 8; ++f)
        if (Field(f, word) != Field(f, c->appearance))
            changed |= 1u << f;
    if (!changed)
        return 1;
    // Nothing has been altered yet, so a refusal leaves the player with its old look and its old
    // word.
    if (changed & ((1u << kProfession) | (1u << kRace) | (1u << kSex)))
        return 0;
    const float height = HeightScale(word, c->profession, c->sex);
    if (changed & (1u << kHeight))
        ModelSetScale(c->model, height);
    if (scale)
        *scale = height;
    if (c->profession >= 1) {
        const DyeRecord skin = c->SkinColor(word), hair = c->HairColor(word);
        if (changed & (1u << kSkinColor)) {
            // The positions that show skin; the hair at position 2 has no skin colour.
            for (uint32_t p : {0u, 3u, 4u, 5u, 6u})
                SetColor(&c->base[p].colorB, ColorOf(skin));
            c->textureDirty = 0xFFFF;
        }
        // A change of hair or skin colour also comes here, because SetFace sets both colours. The
        // mesh is marked only when the face itself changed.
        if (changed & ((1u << kFace) | (1u << kHairColor) | (1u << kSkinColor))) {
            c->SetFace(word, hair, skin, false);
            c->textureDirty |= 1u << 0;
            if (changed & (1u << kFace))
                c->geometryDirty |= 1u << 0;
        }
        if (changed & ((1u << kHairColor) | (1u << kHairStyle))) {
            c->SetHair(word, hair, false);
            c->textureDirty |= 1u << 2;
            if (changed & (1u << kHairStyle))
                c->geometryDirty |= 1u << 2;
        }
    }
    // A change of height alone acts on the model directly and needs no build.
    if (c->textureDirty)
        c->Queue();
    // Stored last, because the comparison above needs the old word.
    c->appearance = word;
    return 1;
}

void CpsSetItem(HComposite composite, uint32_t id, uint32_t dye, uint32_t colorPart) {
    ASSERTMSG(id, "CpsSetItem: composite id required");
    CICompositePlayer *c = PlayerOrCurrent(composite);
    // A nonzero colour part also sets the custom colour flag; 0 leaves the dye to be used without
    // one.
    if (c)
        c->SetItem(id, dye, colorPart ? kCpsItemCustomColor : 0, colorPart);
}

// Empties the item layer but not the equipment slots or the visibility masks, then marks
// everything for a rebuild so the body shows where items covered it.
void CpsClearItems(HComposite composite) {
    CICompositePlayer *c = PlayerOrCurrent(composite);
    if (!c)
        return;
    for (CompositeComponent &item : c->items)
        CompositeComponentClear(&item);
    c->geometryDirty = c->textureDirty = 0xFFFF;
    c->Queue();
}

void CpsSetPartMasks(HComposite composite, uint32_t showBase, uint32_t hideBase, uint32_t showItems,
                     uint32_t hideItems) {
    // The masks are kept in 16 bits, so higher bits are cut off first.
    RequiredPlayer(composite)->SetMasks(showBase & 0xFFFF, hideBase & 0xFFFF, showItems & 0xFFFF, hideItems & 0xFFFF);
}

// Fills word 0 with the appearance, word 1 with the number of items, then three groups of five:
// files from 2, dyes from 7, colour parts from 12. The record is zeroed first, so unused places
// read 0 even when there is no composite.
uint32_t CpsGetEquipment(HComposite composite, uint32_t record[17]) {
    ASSERTMSG(record, "CpsGetEquipment: record required");
    for (uint32_t i = 0; i < 17; ++i)
        record[i] = 0;
    CIComposite *object = CpsObjectOf(composite);
    if (!object)
        return 0;
    CICompositePlayer *c = PlayerOf(object);
    record[0] = c->appearance;
    uint32_t n = 0;
    // Items are packed without gaps in this slot order. If only slots 2 and 6 hold composite
    // items, they go to words 2 and 3 and the count is 2, so a place in the record does not tell
    // the slot.
    for (uint32_t slot : {4u, 2u, 6u, 3u, 5u}) {
        const CompositeSlot &s = c->slots[slot];
        if (!s.file || !(s.flags & kCpsItemComposite))
            continue;
        record[2 + n] = s.file;
        record[7 + n] = s.dye;
        // Tells a custom colour without a part, written as 43, from no custom colour, written as
        // 0.
        record[12 + n] = (s.flags & kCpsItemCustomColor) ? (s.colorPart ? s.colorPart : 43u) : 0u;
        ++n;
    }
    record[1] = n;
    return 1;
}

void CpsSetEmblem(HComposite composite, const CpsEmblem *emblem, uint32_t team) {
    RequiredPlayer(composite)->SetEmblem(team, emblem);
}

void CpsSetTeamEmblem(HComposite composite, uint32_t team) {
    ASSERTMSG(team, "CpsSetTeamEmblem: team required");
    RequiredPlayer(composite)->SetEmblem(team, nullptr);
}

// Takes the emblem part off position 7; the dirty bits make the next Update build the mesh without
// it.
void CpsClearEmblem(HComposite composite) {
    CICompositePlayer *c = RequiredPlayer(composite);
    CompositeComponentClear(&c->base[7]);
    c->geometryDirty |= 1u << 7;
    c->textureDirty |= 1u << 7;
    c->Queue();
}

// Returns the record's standalone geometry if it has one, otherwise the one for the player's sex.
// Without a player sex 0 is assumed, and 0 is returned when nothing fits.
uint32_t CpsPlayerGetCompositeGeometry(uint32_t id, CIComposite *player) {
    if (CpsGetCompositeClass(id) < kCpsClassFirstItem) {
        LogPrintf(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.", id);
        return 0;
    }
    const CompositeRecord *r = CpsDataGetRecord(id);
    if (!r) {
        // The id is the server's item data; without the composite data
        // loaded (or for an id it lacks) there is no record to read.
        LogPrintf(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u has no record.", id);
        return 0;
    }
    uint32_t geometry = r->words[kCpsWordStandalone];
    if (!geometry)
        geometry = r->words[kCpsRecordSexBase[player && player->sex == 1 ? 1 : 0] + 1];
    if (!geometry)
        LogPrintf(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a geometry file.", id);
    return geometry;
}

uint32_t CpsGetItemGeometry(uint32_t id) {
    return CpsPlayerGetCompositeGeometry(id, CpsCurrent());
}

// Builds a model of one item outside any player. Item 0 gives null; an item that cannot be shown
// gives an empty default model, so the caller still has something to place.
HModel CpsCreateItemModel(uint32_t itemId) {
    ASSERTMSG(itemId, "CpsCreateItemModel: item required");
    if (!itemId)
        return nullptr;
    const CpsItemData item = CpsItemGet(itemId);
    const uint32_t id = item.file;
    CIComposite *current = CpsCurrent();
    auto empty = [] { return ModelCreateDefault(u"", Vec3{0, 0, 0}); };
    if (!(item.flags & kCpsItemComposite)) {
        LogRateLimited(2, __FILE__, __LINE__, "CICompositePlayer::CreateItemModel(): Item %u is not a composite item.",
                       itemId);
        return empty();
    }
    if (CpsGetCompositeClass(id) < kCpsClassFirstItem) {
        LogPrintf(2, "CICompositePlayer::CreateItemModel(): Composite id %u is not an item.", id);
        return empty();
    }
    const CompositeRecord *r = CpsDataGetRecord(id);
    if (const uint32_t own = r->words[kCpsWordStandalone]) {
        char16_t name[3];
        FileIdToName(own, name);
        return ModelCreateDefault(name, Vec3{0, 0, 0});
    }
    uint32_t sex = current && current->sex == 1 ? 1 : 0;
    uint32_t geometry = r->words[kCpsRecordSexBase[sex] + 1];
    // An item made for one sex is shown on the other's body form. The sex variable is switched
    // too, because skeleton, component and painting below must match the geometry.
    if (!geometry) {
        sex ^= 1;
        geometry = r->words[kCpsRecordSexBase[sex] + 1];
    }
    if (!geometry) {
        LogPrintf(2, "CICompositePlayer::CreateItemModel(): No geometry defined for composite id %u.", id);
        return empty();
    }
    const uint32_t profession = CpsRecordProfession(*r);
    // Chapters count from 1 while the race rows count from 0, so chapter 2 uses row 1; chapter 0
    // uses row 0.
    const uint32_t chapter = ConstProfessionGetChapter(profession < kCpsProfessionCount ? profession : 0);
    const uint32_t skeleton = Skeleton(0, chapter ? chapter - 1 : 0, sex, profession % kCpsProfessionCount);
    if (!skeleton) {
        LogPrintf(2, "Composite: Failed to find skeleton for composite item %u", id);
        return empty();
    }
    HModel model = CpsCreateModel(skeleton, 1, Vec3{0, 0, 0}, 1);
    ASSERTMSG(model, "item model not created");
    ModelSetCombinedMeshIds(model, 1, &geometry, nullptr);
    CompositeComponent temporary{};
    CompositeComponentSet(&temporary, id, sex, 1, nullptr);
    if (!ConstItemColorIsNone(item.dye, item.flags)) {
        temporary.colorA = ItemColor(item.dye, item.flags, item.colorPart);
        temporary.colorB = ItemColor(item.dye, item.flags, item.colorPart);
    }
    const uint32_t position = ConstCompositeGetPartColumn(CpsRecordClass(*r) < kCpsClassNone ? CpsRecordClass(*r) : 0);
    // Painting comes after the mesh is set and before the temporary component is cleared, since it
    // reads that component's colours.
    if (position < kPositions)
        CompositeComponentBlit(&temporary, model, profession, sex, position, 1);
    CompositeComponentClear(&temporary);
    return model;
}

#if VD_TEST_BUILD
void CpsPlayerStateForTest(HComposite composite, uint32_t *geometryDirty, uint32_t *textureDirty, uint32_t *combined,
                           uint32_t *combinedCount) {
    CICompositePlayer *c = RequiredPlayer(composite);
    *geometryDirty = c->geometryDirty;
    *textureDirty = c->textureDirty;
    // The caller's array needs room for up to 16 entries, the most that Update combines.
    for (uint32_t i = 0; i < c->combinedCount; ++i)
        combined[i] = c->combined[i];
    *combinedCount = c->combinedCount;
}

// A null argument puts the real table back, so a test can undo its change by passing null for
// both.
void CpsSetColorTablesForTest(CpsColorTableForTest skin, CpsColorTableForTest hair) {
    g_skinColors = skin ? skin : ConstSkinColorGet;
    g_hairColors = hair ? hair : ConstHairColorGet;
}
#endif
