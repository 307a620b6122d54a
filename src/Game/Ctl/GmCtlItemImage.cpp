// The item image: a background cell, the item's icon, its marks, a hotkey
// and the quantity's digits, each one model over module-wide materials and
// geometry that a texture transform moves to its cell; the icon's material
// is rebuilt on every full drawing from the front end's icon cache.
#include <cstring>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiIconApi.h"

namespace {
namespace gmctl_itemimage {

constexpr uint32_t kSlots = 10;
enum Slot : uint32_t {
    kSlotBackground = 0,
    kSlotHotkey = 1,
    kSlotIcon = 2,
    kSlotFrame = 3,
    kSlotMarkA = 4,
    kSlotMarkB = 5,
    // The first of four digit slots, 6 to 9; the digit at position i is drawn in slot kSlotDigits
    // + i.
    kSlotDigits = 6,
};
// These values index kMaterials and g_module.materials, so the order here must match the table
// below.
enum Material : uint32_t {
    kMatBackground,
    kMatMarkA,
    kMatHotkey,
    kMatGeneric,
    kMatMarkB,
    kMatFrame,
    kMatDigits,
    kMatCount,
};
struct MaterialDef {
    uint32_t file, stage;
};
constexpr MaterialDef kMaterials[kMatCount] = {
    {108152, 0x99a}, {107278, 0x19a}, {143031, 0x99a}, {197730, 0x19a},
    {337391, 0x19a}, {108154, 0x99a}, {107278, 0x99a},
};
// The material each slot draws with (the icon's is its own).
constexpr uint32_t kSlotMaterial[kSlots] = {kMatBackground, kMatHotkey, kMatCount, kMatFrame, kMatMarkA,
                                            kMatMarkB,      kMatDigits, kMatDigits, kMatDigits, kMatDigits};
// The numbers differ from the slot order: the icon in layer 2 lies between the background in 1 and
// the frame in 4, the hotkey and marks share 5, and the digits have 6.
constexpr uint32_t kSlotLayer[kSlots] = {1, 5, 2, 4, 5, 5, 6, 6, 6, 6};
constexpr uint32_t kTextureOp = 7, kMaterialFlags = 994, kIconStage = 0x19a, kTextureFlags = 48;
constexpr uint32_t kRenderClass = 6;
// Applied to the frame's width to give the size of a unit quad: a frame 45 wide draws its quads at
// a scale of 50.
constexpr float kScale = 1.1111112f;
constexpr uint32_t kPlaceholderArt = 257172;
constexpr float kPlaceholderPoll = 0.1f, kPlaceholderFade = 0.75f;

// Shared by all item images. ClassStart fills it and ClassEnd closes it; each image builds its own
// models from these handles.
struct Module {
    HGrMaterial materials[kMatCount] = {};
    HGrGeoset geosets[kSlots] = {};
    HFrameImageList placeholder = nullptr;
};
Module g_module;
// Only the pointer is kept, so the table must outlive the images that read it in RefreshTip. While
// it is null, no tips are set.
const GmCtlItemTips *g_tips = nullptr;

// Positions are fractions of the size that Add scales by. The texture rectangle describes the
// first cell of a sheet, and Add shifts it to the wanted one.
struct Quad {
    float x0, y0, x1, y1;  // position
    float u0, v0, u1, v1;  // texture rectangle
};
// The slots' quads; the digits' x moves by 0.1875 a slot.
constexpr Quad kQuads[kSlots] = {
    {0, 0, 0.734375f, 1, 0, 0, 51.0f / 128, 63.0f / 128},
    {0.34375f, -0.03125f, 0.84375f, 0.46875f, 0, 0, 0.1875f, 0.1875f},
    {0, 0, 0.8125f, 1, 0, 0, 0.8125f, 1},
    {0, 0, 0.734375f, 1, 0, 0, 51.0f / 128, 63.0f / 128},
    {0.4375f, 0.0625f, 0.75f, 0.375f, 0.78125f, 0.3125f, 0.9375f, 0.625f},
    {0.3125f, 0, 0.8125f, 0.5f, 0, 0, 1, 1},
    {0.1875f * 0, 0.625f, 0.1875f * 0 + 0.3125f, 0.9375f, 0, 0, 0.15625f, 0.3125f},
    {0.1875f * 1, 0.625f, 0.1875f * 1 + 0.3125f, 0.9375f, 0, 0, 0.15625f, 0.3125f},
    {0.1875f * 2, 0.625f, 0.1875f * 2 + 0.3125f, 0.9375f, 0, 0, 0.15625f, 0.3125f},
    {0.1875f * 3, 0.625f, 0.1875f * 3 + 0.3125f, 0.9375f, 0, 0, 0.15625f, 0.3125f},
};

// v runs down the texture while y runs up the frame, so the lower corners take v1 and the upper
// ones v0.
HGrGeoset SlotGeoset(const Quad &q) {
    struct V {
        float x, y, z, u, v;
    };
    const V v[4] = {
        {q.x0, q.y0, 0, q.u0, q.v1},
        {q.x1, q.y0, 0, q.u1, q.v1},
        {q.x0, q.y1, 0, q.u0, q.v0},
        {q.x1, q.y1, 0, q.u1, q.v0},
    };
    // Two triangles over the four corners, both wound the same way.
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    return GrGeosetCreate(4, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 6, kIndices, 0);
}

// The texture handle stays the caller's; both callers close theirs once the material is made.
HGrMaterial OneTexture(HGrTexture texture, uint32_t stage) {
    return GrMaterialCreate(1, &texture, &kTextureOp, &stage, nullptr, nullptr, kMaterialFlags, 0);
}

// Must run once before any image draws. The asserts catch a second start without a ClassEnd
// between, which would overwrite handles that are still open.
void ClassStart() {
    for (uint32_t m = 0; m < kMatCount; ++m) {
        ASSERT(!g_module.materials[m]);
        HGrTexture t = GrTextureCreateFromFile(FileIdName(kMaterials[m].file).name, kTextureFlags);
        g_module.materials[m] = OneTexture(t, kMaterials[m].stage);
        HandleCloseClear(&t);
    }
    for (uint32_t s = 0; s < kSlots; ++s) {
        ASSERTMSG(!g_module.geosets[s], "GmCtlItemImage: a slot's geometry made twice");
        g_module.geosets[s] = SlotGeoset(kQuads[s]);
    }
    const FrCellSize cell{56, 56}, image{64, 64};
    g_module.placeholder = FrImgListCreateGrid(19, 7, 410, &cell, &image, FileIdName(kPlaceholderArt).name, 1);
}

// Clearing each handle as it is closed also lets a later ClassStart pass its asserts.
void ClassEnd() {
    for (HGrMaterial &m : g_module.materials)
        HandleCloseClear(&m);
    for (HGrGeoset &g : g_module.geosets)
        HandleCloseClear(&g);
    HandleCloseClear(&g_module.placeholder);
}

// Grid cells: W div cw columns, cell n at column n mod columns and row n div
// columns; the corner is inset by half a texel or plain.
void CellCorner(uint32_t cw, uint32_t ch, uint32_t w, uint32_t h, uint32_t n, bool inset, float *u, float *v) {
    // Whole cells only. For 52 by 64 cells in a 128 by 128 sheet there are 2 columns, so cell 3 is
    // column 1, row 1, with its corner at texel (52, 64); with the inset, u = 52.5 / 128 and v =
    // 64.5 / 128. The sheet must be at least one cell wide, or columns would be 0.
    const uint32_t columns = w / cw;
    const float x = float(cw * (n % columns)), y = float(ch * (n / columns));
    *u = x / float(w) + (inset ? 0.5f / float(w) : 0);
    *v = y / float(h) + (inset ? 0.5f / float(h) : 0);
}

// The item's icon file and whether the archive holds it yet (composite
// items wait for their geometry's file).
uint32_t IconFile(uint32_t index, uint32_t source) {
    // A result of 0 means no file is known, and both callers then have nothing to wait for. The
    // index must not be 0.
    ASSERTMSG(index && source <= kGmItemSourcePvpItem, "GmCtlItemImage: an icon look-up without an item");
    uint32_t file = 0, kind = 0;
    switch (source) {
    case kGmItemSourceItem:
        if (const ItCliItemData *d = ItCliItemGetData(index))
            file = d->file, kind = d->flags & 0xFF;
        break;
    case kGmItemSourcePvpUpgrade:
        // The limit keeps the table look-up in range; a larger index leaves file at 0.
        if (index < 340) {
            const PvpUpgradeDef *d = ConstGetPvpUpgrade(index);
            file = d->modelFile, kind = d->flags & 0xFF;
        }
        break;
    default:
        if (index < 390) {
            const PvpItemDef *d = ConstGetPvpItem(index);
            file = d->modelFile, kind = d->kindBits & 0xFF;
        }
        break;
    }
    // With bit 4 set in the low byte of the flags, the file found so far is only the key for the
    // composite look-up, whose result replaces it.
    if (file && (kind & 4))
        file = CpsGetItemGeometry(file);
    return file;
}

// PvP items and unknown items give 0, which GmCtlItemRarityColor turns into white.
uint32_t RarityFlags(uint32_t index, uint32_t source) {
    if (source == kGmItemSourceItem) {
        const ItCliItemData *d = ItCliItemGetData(index);
        return d ? d->flags : 0;
    }
    if (source == kGmItemSourcePvpUpgrade && index < 340)
        return ConstGetPvpUpgrade(index)->flags;
    return 0;
}

class CGmItemImage : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlItemImage";

    uint32_t flags = 0;
    uint32_t key = 0;
    // Owned by this image. It is null whenever no icon could be made, and then the icon slot draws
    // nothing.
    HGrMaterial iconMaterial = nullptr;
    // Made by Model on first use and kept between drawings, except the icon's, which OnDraw
    // discards every time.
    HGrModel models[kSlots] = {};
    uint32_t index = 0;
    float desired[2] = {1, 1};
    uint32_t extra = 0;
    // kGmItemOwnCount means the item's own quantity is read; any other value overrides it.
    uint32_t count = kGmItemOwnCount;
    uint32_t source = kGmItemSourceNone;
    // Limits the quantity message to one per control, since OnDraw would otherwise log it on each
    // drawing.
    uint32_t loggedCount = 0;

    // param points to a word that holds the descriptor's address. The fields are copied, and with
    // no descriptor the image starts empty with index 0.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *desc = word ? reinterpret_cast<const GmItemImageDesc *>(*word) : nullptr) {
            flags = desc->flags;
            extra = desc->extra;
            index = desc->index;
            source = desc->source;
        }
    }
    void OnInitialize() { RefreshTip(); }
    ~CGmItemImage() {
        HandleCloseClear(&iconMaterial);
        for (HGrModel &m : models)
            HandleCloseClear(&m);
    }

    uint32_t Quantity() const {
        if (count != kGmItemOwnCount)
            return count;
        // Only real items have a quantity to read. The other sources give 0, for which no digits
        // are drawn.
        return index && source == kGmItemSourceItem ? ItCliItemGetQuantity(index) : 0;
    }

    // Expects iconMaterial to be closed already, because it assigns over it; OnDraw sees to that.
    // On failure it stays null.
    void BuildIconMaterial() {
        if (flags & kGmItemGenericIcon) {
            // Duplicated so that closing iconMaterial at the next drawing gives up only this
            // image's handle and leaves the module's open.
            if (HGrMaterial g = g_module.materials[kMatGeneric])
                iconMaterial = HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(g)));
            return;
        }
        HGrTexture t = nullptr;
        switch (source) {
        case kGmItemSourceItem: t = UiIconGetItem(index); break;
        case kGmItemSourcePvpUpgrade: t = UiIconGetPvpUpgrade(index, extra); break;
        case kGmItemSourcePvpItem: t = UiIconGetPvpItem(index); break;
        default: break;
        }
        // The picture comes from the item's data, which the server sends: an
        // item with none is drawn without its icon rather than stopping the
        // program.
        if (!t) {
            LogPrintf(2, "GmCtlItemImage: no icon for item %u of source %u", index, source);
            return;
        }
        iconMaterial = OneTexture(t, kIconStage);
        HandleCloseClear(&t);
    }

    // Returns null when the slot has no material or geometry. Nothing is cached in that case, so
    // the next drawing tries again.
    HGrModel Model(uint32_t slot) {
        if (!models[slot]) {
            const HGrMaterial material =
                slot == kSlotIcon ? iconMaterial : g_module.materials[kSlotMaterial[slot]];
            const HHandle geometry = HandleOf(g_module.geosets[slot]);
            if (material && geometry) {
                models[slot] = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
                if (models[slot])
                    GrModelSetRenderClass(models[slot], kRenderClass);
            }
        }
        return models[slot];
    }

    // Places one slot's model at scale s and queues it in its layer. A slot without a model is
    // skipped, so a missing texture or icon costs only that part of the picture.
    void Add(uint32_t slot, float s, const float *cell = nullptr) {
        HGrModel m = Model(slot);
        if (!m)
            return;
        // Each call starts from the identity, so the scale of the previous slot is not multiplied
        // in.
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransScale(GR_TRANS_MODEL, Vec3{s, s, 1});
        GrModelSetTransform(m, 0);
        // Without a cell, the texture transform is left alone and the quad's own texture rectangle
        // applies, as for the icon and the marks.
        if (cell) {
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{cell[0], cell[1], 0});
            GrModelSetTextureTransform(m, 0);
        }
        FrAddModels(frame, 1, &m, kSlotLayer[slot]);
    }

    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 0x20))
            return;
        // 1. and 2. The icon is built again from the cache on every drawing.
        HandleCloseClear(&iconMaterial);
        // The model was made with the old material, and Model would keep returning it, so it has
        // to go together with the material.
        HandleCloseClear(&models[kSlotIcon]);
        if (index)
            BuildIconMaterial();
        // 3. Every model at the frame's width.
        const float s = p.width * kScale;
        float cell[2];
        // 4. The background.
        if (!(flags & kGmItemNoBackground)) {
            // The second background cell takes precedence over cell 3 when both flags are set.
            const uint32_t a = (flags & kGmItemBackgroundCell2) ? 2 : (flags & kGmItemCell3) ? 3 : 0;
            CellCorner(52, 64, 128, 128, a, true, &cell[0], &cell[1]);
            Add(kSlotBackground, s, cell);
            // The model outlives the drawing, so white is set explicitly too; otherwise the rarity
            // colour of an earlier item would remain.
            uint32_t color = 0xFFFFFFFFu;
            // Only background cell 0 is tinted, and only for an item while the preference is on.
            if (index && a == 0 && PrefGetFlag(88))
                color = GmCtlItemRarityColor(RarityFlags(index, source));
            if (models[kSlotBackground])
                GrModelSetColor(models[kSlotBackground], &color);
        }
        // 5. The frame.
        const uint32_t b = (flags & kGmItemCell3)         ? 3
                           : (flags & kGmItemDim)         ? 2
                           : (flags & kGmItemFrameCell1)  ? 1
                                                          : 0;
        CellCorner(52, 64, 128, 128, b, true, &cell[0], &cell[1]);
        Add(kSlotFrame, s, cell);
        // 6. Without an index that is all.
        if (!index)
            return;
        // 7. The icon and a mark.
        Add(kSlotIcon, s);
        // The icon's model is new in each drawing, so its alpha has to be set again each time.
        // Dimmed icons get 192 of 255, about three quarters.
        if (models[kSlotIcon])
            GrModelSetAlpha(models[kSlotIcon], (flags & kGmItemDim) ? 192 : 255);
        // At most one mark is drawn; mark B wins if both flags are set.
        if (flags & kGmItemMarkB)
            Add(kSlotMarkB, s);
        else if (flags & kGmItemMarkA)
            Add(kSlotMarkA, s);
        // 8. The hotkey.
        if (key) {
            const int32_t c = GmCtlHotkeyCell(key);
            // A negative cell means there is no picture for this key, and the hotkey is left out.
            if (c >= 0) {
                CellCorner(24, 24, 128, 128, uint32_t(c), true, &cell[0], &cell[1]);
                Add(kSlotHotkey, s, cell);
            }
        }
        // 9. The quantity.
        if (flags & kGmItemQuantity) {
            uint32_t q = Quantity();
            // The cap comes before GmCtlItemDigits, which asserts a value below 10000: a quantity
            // of 12500 is drawn as 9999.
            if (q >= 10000) {
                // The item's own count is the server's: beyond four digits
                // the image shows the largest it can.
                if (!loggedCount) {
                    LogPrintf(1, "GmCtlItemImage: item %u has a quantity of %u, shown as 9999", index, q);
                    loggedCount = 1;
                }
                q = 9999;
            }
            uint32_t digits[4];
            const uint32_t n = GmCtlItemDigits(q, digits);
            for (uint32_t i = 0; i < n; ++i) {
                // The digit is also its cell number. The sheet has 128 / 20 = 6 columns, so digit
                // 7 is column 1, row 1, with its corner at u = 20 / 128 and v = 20 / 64.
                CellCorner(20, 20, 128, 64, digits[i], false, &cell[0], &cell[1]);
                Add(kSlotDigits + i, s, cell);
            }
        }
        // 10. The placeholder while the icon's file is on its way.
        const uint32_t file = IconFile(index, source);
        // The test for child 0 keeps repeated drawings from stacking placeholders while the file
        // is still absent.
        if (file && !FileIdExists(nullptr, file, 0) && !FrGetChild(frame, 0))
            MakePlaceholder();
    }

    void MakePlaceholder();

    void RefreshTip() {
        // With either flag set, the frame's present tip is left untouched, even when the index is
        // 0.
        if (flags & (kGmItemOwnTip | kGmItemDim))
            return;
        if (!index) {
            FrClearTip(frame);
            return;
        }
        if (!g_tips)
            return;
        const uint32_t withCount[3] = {index, count, 255};
        const uint32_t plain[2] = {index, 255};
        // The tip with a count is used only for an overridden quantity. If the table has no entry
        // for it, an item falls back to the plain tip.
        if (source == kGmItemSourceItem && count != kGmItemOwnCount && g_tips->itemCount)
            FrSetTip(frame, 4096, g_tips->itemCount, withCount, sizeof withCount);
        else if (source == kGmItemSourceItem && g_tips->item)
            FrSetTip(frame, 4096, g_tips->item, plain, sizeof plain);
        else if (source == kGmItemSourcePvpUpgrade && g_tips->pvpUpgrade)
            FrSetTip(frame, 4096, g_tips->pvpUpgrade, plain, sizeof plain);
        else if (source == kGmItemSourcePvpItem && g_tips->pvpItem)
            FrSetTip(frame, 4096, g_tips->pvpItem, plain, sizeof plain);
        const FrPoint offset{0, 0};
        if (flags & kGmItemTipNear)
            FrSetTipParams(frame, 10, 5, &offset);
        else
            FrSetTipParams(frame, 12, 3, &offset);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // The redraw builds the icon material again, which is how the arrived picture replaces the
        // missing one.
        if (n.childId == 0 && n.code == kGmItemNotifyIconReady)
            FrInvalidate(frame);
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = FrSize{desired[0], desired[1]};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmItemImageIndex:
            ASSERT(out);
            *static_cast<uint32_t *>(out) = index;
            return true;
        case kGmItemImageGetCount:
            ASSERT(out);
            *static_cast<uint32_t *>(out) = Quantity();
            return true;
        case kGmItemImageSetCount: {
            const uint32_t q = UiArg<kGmItemImageSetCount>(value);
            // Either a real override within the limit or kGmItemOwnCount, which returns the image
            // to the item's own quantity.
            ASSERTMSG(q <= kGmItemMaxOverride || q == kGmItemOwnCount, "GmCtlItemImage: a quantity above 250");
            count = q;
            FrInvalidate(frame);
            RefreshTip();
            return true;
        }
        case kGmItemImageFlagsMsg:
            flags = UiArg<kGmItemImageFlagsMsg>(value);
            FrInvalidate(frame);
            return true;
        case kGmItemImageKey:
            key = UiArg<kGmItemImageKey>(value);
            FrInvalidate(frame);
            return true;
        case kGmItemImageItem: {
            const uint32_t *item = UiArg<kGmItemImageItem>(value);
            ASSERTMSG(item, "GmCtlItemImage: an item record of null");
            // The record is three words in the order extra, index, source.
            extra = item[0];
            index = item[1];
            source = item[2];
            // An upgrade outside the table or without a model is shown as an empty slot. The range
            // test comes first, so the look-up never sees an index of 340 or more.
            if (source == kGmItemSourcePvpUpgrade && (index >= 340 || !ConstGetPvpUpgrade(index)->modelFile))
                index = 0;
            FrInvalidate(frame);
            // A placeholder is polling for the previous item's file. The next drawing makes a new
            // one if the new item needs it.
            if (HFrame placeholder = FrGetChild(frame, 0))
                FrDestroy(placeholder);
            RefreshTip();
            return true;
        }
        case kGmItemImageSize: {
            const float *size = UiArg<kGmItemImageSize>(value);
            ASSERTMSG(size, "GmCtlItemImage: a size of null");
            desired[0] = size[0];
            desired[1] = size[1];
            // OnMeasure reports desired, so the frame has to be measured again and not merely
            // redrawn.
            FrInvalidateSize(frame);
            return true;
        }
        default:
            return false;
        }
    }
};

// ---------------------------------------------------------------------------
// Child 0: the download placeholder.
// ---------------------------------------------------------------------------
struct PlaceholderDesc {
    uint32_t index;
    // Lent by the item image and possibly null; the placeholder duplicates it for itself.
    HGrMaterial material;
    uint32_t source;
};

class CPlaceholder : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlItemImage";
    PlaceholderDesc desc{};

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *d = word ? reinterpret_cast<const PlaceholderDesc *>(*word) : nullptr;
        ASSERTMSG(d && d->index && d->source <= kGmItemSourcePvpItem,
                  "GmCtlItemImage: a placeholder without an item");
        desc = *d;
        // The image closes its iconMaterial at its next drawing, so the copied descriptor needs a
        // handle of its own.
        if (desc.material)
            desc.material = HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(desc.material)));
        FrSetTimer(frame, 0, kPlaceholderPoll);
    }
    ~CPlaceholder() { HandleCloseClear(&desc.material); }
    void OnTimer(const FrTimerMsg &t) {
        if (t.id != 0)
            return;
        // Looked up afresh on every poll, because the item's data may have changed or gone since.
        // A file of 0 also ends the wait.
        const uint32_t file = IconFile(desc.index, desc.source);
        if (!file || FileIdExists(nullptr, file, 0)) {
            FrFadeAlpha(frame, 1, 1, 0, kPlaceholderFade);
            FrNotifyParent(frame, kGmItemNotifyIconReady, 0, nullptr);
        } else {
            // The timer is set again only on a miss, so polling stops once the parent has been
            // notified.
            FrSetTimer(frame, 0, kPlaceholderPoll);
        }
    }
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 1) || !g_module.placeholder)
            return;
        const FrQuadRect r{p.local[0], p.local[1], p.local[2], p.local[3]};
        FrAddImgListImage(frame, &r, g_module.placeholder, 0, 0, nullptr);
    }
};

uintptr_t PlaceholderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CPlaceholder>::Proc(msg, value, out);
}

// Defined here because it needs PlaceholderDesc and PlaceholderProc, which are declared after the
// image class.
void CGmItemImage::MakePlaceholder() {
    // Can live on the stack because CPlaceholder::OnCreate copies it during creation.
    const PlaceholderDesc d{index, iconMaterial, source};
    const HFrame child = FrCreate(frame, 128, 0, PlaceholderProc, reinterpret_cast<uintptr_t>(&d), nullptr);
    if (!child)
        return;
    FrSetOrder(child, 1);
    FrSetMouseFlags(child, 0, 0xFFFFFFFFu);
    FrSize size{};
    // The placeholder is laid over the whole image, using the size the frame has at this moment.
    FrGetRects(frame, nullptr, &size, nullptr, nullptr);
    const FrPoint at{0, 0};
    FrSetRect(child, &at, &size);
}

}  // namespace gmctl_itemimage
}  // namespace

uintptr_t GmCtlItemImageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The shared materials and geometry are made or closed first, and the message then still goes
    // on to the control's own procedure.
    if (msg->id == kFrMsgClassInit)
        gmctl_itemimage::ClassStart();
    else if (msg->id == kFrMsgClassShutdown)
        gmctl_itemimage::ClassEnd();
    return CtlInstance<gmctl_itemimage::CGmItemImage>::Proc(msg, value, out);
}

void GmCtlItemImageSetTips(const GmCtlItemTips *tips) {
    gmctl_itemimage::g_tips = tips;
}

uint32_t GmCtlItemRarityColor(uint32_t flags) {
    // The tests run in order of precedence: flags of 0x420000 give 0xFFAF78FF because 0x400000 is
    // tested before 0x20000. Bit 0x10000000 counts only together with 0x10.
    if (flags & 0x10)
        return (flags & 0x10000000) ? 0xFFED1C24u : 0xFF00FF00u;
    if (flags & 0x400000)
        return 0xFFAF78FFu;
    if (flags & 0x20000)
        return 0xFFFFD232u;
    return 0xFFFFFFFFu;
}

// Writes the digits from the highest down and returns how many there are. Quantities of 0 and 1
// give none, so a single item shows no number. 250 gives 2, 5, 0.
uint32_t GmCtlItemDigits(uint32_t q, uint32_t digits[4]) {
    ASSERTMSG(q < 10000, "GmCtlItemImage: a quantity of more than four digits");
    uint32_t n = 0;
    // Each test compares the whole quantity, not the digit, so inner zeros are kept: 1005 gives 1,
    // 0, 0, 5.
    if (q >= 1000)
        digits[n++] = q / 1000 % 10;
    if (q >= 100)
        digits[n++] = q / 100 % 10;
    if (q > 9)
        digits[n++] = q / 10 % 10;
    if (q > 1)
        digits[n++] = q % 10;
    return n;
}
