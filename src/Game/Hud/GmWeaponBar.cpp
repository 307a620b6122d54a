// The weapon set bar and its slots.
//
// The player's HUD layout may give the bar no height at all; the grid then
// has slots of size 0, which draw nothing rather than build a model of no
// size.
#include <algorithm>
#include <cmath>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Game/Hud/GmTipApi.h"
#include "Game/Hud/GmWeaponBarApi.h"
#include "Ui/Controls/UiIconApi.h"

// Shows the weapon sets as overlapping slots and switches between them ahead of the server's
// answer. The free functions hold the arithmetic for grid, pose, animation and cycling, and the
// two control classes use them for layout and drawing. A click travels from slot to bar as a
// notification; the bar's Select then tells every slot the new set, marks it pending and calls the
// registered service. A later selection event confirms the switch, while a bar notice puts the
// slots back to the last confirmed set. Bars share one slot frame texture, counted by the number
// of bars using it.
GmWeaponGrid GmWeaponBarGrid(float width, float height) {
    if (height <= 0)
        return {4, 1, 0};
    const float shape = width / height;
    uint32_t best = 1;
    float bestOff = std::fabs(shape - 0.25f);
    // The ideal shapes of 1, 2 and 4 columns are 0.25, 1 and 4. An area of 200 by 50 has shape 4
    // and gets 4 columns; a tie, as at 2.5, keeps the fewer columns because the test is strict.
    for (uint32_t c : {2u, 4u}) {
        const float off = std::fabs(shape - float(c * c) / 4);
        if (off < bestOff) {
            best = c;
            bestOff = off;
        }
    }
    const uint32_t rows = 4 / best;
    const float c = float(best), r = float(rows);
    // Each slot after the first adds only three quarters of its side, so 4 columns span 3.25
    // sides. For 200 by 50 the width allows about 61.5 and the height 50, so the side is 50.
    const float size = std::min(width / (c - (c - 1) / 4), height / (r - (r - 1) / 4));
    return {best, rows, std::max(size, 0.0f)};
}

// The exact extent of the overlapping slots, often less than the area offered: 4 columns and 1 row
// of side 50 measure 162.5 by 50.
FrSize GmWeaponBarMeasure(const GmWeaponGrid &g) {
    const float c = float(g.columns), r = float(g.rows), s = g.size;
    return {c * s - (c - 1) * s / 4, r * s - (r - 1) * s / 4};
}

FrPoint GmWeaponBarSlotAt(const GmWeaponGrid &g, uint32_t set, float height) {
    // In a 2 by 2 grid of side 40 and height 100 the step is 30, so set 3 lands at x 30 and y 100
    // - 30 - 40 = 30.
    const float step = 0.75f * g.size;
    return {float(set % g.columns) * step, height - step * float(set / g.columns) - g.size};
}

uint32_t GmWeaponKeyGlyph(uint32_t key) {
    // The first two ranges share cells 0 to 8, 48 and 95 share cell 9, and 32 to 43 take cells 10
    // to 21. Every other id, including kKeyNone, ends at the empty cell.
    if (key >= 49 && key <= 57)
        return key - 49;
    if (key >= 96 && key <= 104)
        return key - 96;
    if (key >= 32 && key <= 43)
        return key - 22;
    if (key == 48 || key == 95)
        return 9;
    return kGmWeaponGlyphNone;
}

GmWeaponSlotPose GmWeaponSlotPoseOf(float scale, float width, float height) {
    // Maps the scale range 0.75 to 1 onto 0 to 255; 0.875 gives 127.5, which rounds to 128. The
    // clamp keeps the value within the eight bits that Draw shifts into the colour.
    const float alpha = std::clamp((scale - kGmWeaponScaleInactive) * 4 * 255, 0.0f, 255.0f);
    return {(1 - scale) * width / 2, (1 - scale) * height / 2, scale * std::min(width, height),
            uint32_t(std::lround(alpha))};
}

float GmWeaponSlotStep(float scale, bool active, float dt, bool *done) {
    // The clamp lands exactly on the end value, so the arrival test can't miss it. The full way of
    // 0.25 takes an eighth of a second.
    const float next = active ? std::min(scale + 2 * dt, kGmWeaponScaleActive)
                              : std::max(scale - 2 * dt, kGmWeaponScaleInactive);
    *done = active ? next >= kGmWeaponScaleActive : next <= kGmWeaponScaleInactive;
    return next;
}

uint32_t GmWeaponBarCycleTarget(uint32_t from, bool upward, uint32_t shownMask) {
    for (uint32_t i = 1; i < kGmWeaponSets; ++i) {
        // Adding kGmWeaponSets - i steps downward without going below zero in unsigned arithmetic:
        // from set 0 the first step down is (0 + 3) % 4 = 3.
        const uint32_t set = (from + (upward ? i : kGmWeaponSets - i)) % kGmWeaponSets;
        if (shownMask & (1u << set))
            return set;
    }
    return from % kGmWeaponSets;
}

namespace gm_weapon {

// This is a notification code from slot to bar, while kDropEquip is a drag reply; the equal values
// never meet.
constexpr uint32_t kNotifySelect = 6;
constexpr uint32_t kDropEquip = 6;
// A bit index, as is kLayer: both are shifted before use as a mask.
constexpr uint32_t kSlotMouseFlag = 8;
constexpr uint32_t kTipAnchor = 10, kTipAlign = 3, kTipTextFlags = 255;
// Sets 0 to 3 answer to the key actions 129 to 132.
constexpr uint32_t kKeyActionFirst = 129, kKeyNone = 117;
constexpr uint32_t kLayer = 4;
constexpr uint32_t kTextureFlags = 16, kMaterialFlags = 992, kTextureOp = 7;
constexpr uint32_t kStage = kGrStageCombineMul | kGrStageDrawColour | kGrStageDrawAlpha;
constexpr float kUnitSide = 52, kLabelSide = 24;
// The main icon sits this much of the slot to the left of the off-hand's.
constexpr float kMainShift = 0.09375f;

const GmWeaponBarServices *g_services = nullptr;
// Without registered services this yields a table of null entries, so callers test the entry they
// need but never the table itself.
const GmWeaponBarServices &S() {
    static constexpr GmWeaponBarServices kNone{};
    return g_services ? *g_services : kNone;
}

// The slot frame image, shared by every bar.
HGrTexture g_slotImage = nullptr;
// Counts bars, not slots: the first bar loads the image and the last one closes it.
uint32_t g_slotImageUsers = 0;

bool Shown(uint32_t set) {
    return set < kGmWeaponSets && PrefGetFlag(kGmWeaponPrefFirst + set);
}

bool IsWeapon(uint32_t item) {
    return item && ItCliItemIsTypeUsable(item) && (ItCliItemGetTypeFlags(item) & 0x3);
}

// The texture stays the caller's to close. A null texture gives a null material, which Quad skips,
// so an image that fails to load costs only its own quad.
HGrMaterial Material(HGrTexture texture) {
    return texture ? GrMaterialCreate(1, &texture, &kTextureOp, &kStage, nullptr, nullptr, kMaterialFlags, 0)
                   : nullptr;
}

// Items and key are read at initialisation and on change messages, but the materials wait for the
// first draw with a real size. The slot never switches sets itself: it asks the bar and follows
// the selection message that the bar sends back.
class CGmWeaponSlot : public CCtl {
public:
    static constexpr const char *kProcName = "GmWeaponSlot";

    FrSize drawn{0, 0};
    int32_t set = -1;
    uint32_t active = 0;
    // Here unit is the pixel size of one of the slot's 52 design units, kept from the last arrange
    // for the hit test.
    float unit = 1.0f, scale = kGmWeaponScaleInactive;
    uint32_t items[2] = {0, 0};
    uint32_t key = uint32_t(-1);
    HGrMaterial frameMaterial = nullptr, iconMain = nullptr, iconOff = nullptr, glyphs = nullptr;
    // Says that Build has run, not that each material exists.
    bool built = false;

    ~CGmWeaponSlot() { Free(); }

    void OnCreate(uintptr_t value) {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value))
            set = int32_t(std::min<uintptr_t>(*word, kGmWeaponSets - 1));
    }

    void OnInitialize() {
        FrSetMouseFlags(frame, 1u << kSlotMouseFlag, 0);
        const FrPoint none{0, 0};
        FrSetTipParams(frame, kTipAnchor, kTipAlign, &none);
        // The tick is left out on purpose of idle slots: it is registered when a selection message
        // arrives. That message needs no registration here, since the bar sends it to each slot
        // directly.
        FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
        FrRegisterMsg(frame, UI_MSG_ITEM_WEAPON_SET_CHANGED);
        FrRegisterMsg(frame, kFrMsgKeyMapChanged);
        ReadItems();
        LookUpKey();
    }

    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & (1u << kLayer)))
            return;
        if (p.width != drawn.w || p.height != drawn.h)
            Free();
        // Stored before the empty-size return, so that a slot given room again sees a changed
        // size.
        drawn = {p.width, p.height};
        if (drawn.w <= 0 || drawn.h <= 0)
            return;  // a bar given no room: nothing to draw
        if (!built) {
            // A new model starts from the item client's set; later draws
            // keep the animation, which follows the bar's optimistic
            // switches and the server's answers.
            Build();
            active = uint32_t(set) == ItCliGetActiveWeaponSet() ? 1 : 0;
            scale = active ? kGmWeaponScaleActive : kGmWeaponScaleInactive;
            // Neighbouring slots overlap by a quarter, so the active one is given a different
            // order from the rest.
            FrSetOrder(frame, int32_t(active));
        }
        // Initialisation sets no tip, so this call gives the slot its first one.
        Tip();
        Draw();
    }

    void OnTick(const FrTickMsg &t) {
        bool done = false;
        scale = GmWeaponSlotStep(scale, active != 0, t.smoothed, &done);
        // The slot stops its own ticks on arrival; the invalidate below still runs, so the final
        // pose gets drawn.
        if (done)
            FrUnregisterMsg(frame, kFrMsgTick);
        FrInvalidate(frame);
    }

    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button == 0)
            FrNotifyParent(frame, kNotifySelect, uintptr_t(set), nullptr);
    }

    void OnDrop(const FrDragMsg &d) {
        const uint32_t item = uint32_t(reinterpret_cast<uintptr_t>(d.data));
        if (d.type != kGmWeaponDragItem || !IsWeapon(item))
            return;
        // A weapon dropped on an inactive slot only asks for that set; the item is not equipped by
        // this drop.
        if (!active) {
            FrNotifyParent(frame, kNotifySelect, uintptr_t(set), nullptr);
            return;
        }
        const uint32_t equip[2] = {item, S().controlledAgent ? S().controlledAgent() : 0};
        FrPostUi<UI_MSG_ITEM_EQUIP>(equip);
    }

    void OnDragOver(const FrDragMsg &d) {
        // The accept field is the reply to the drag, hence the cast. Inactive slots accept too,
        // because a drop there selects their set.
        if (d.type == kGmWeaponDragItem && IsWeapon(uint32_t(reinterpret_cast<uintptr_t>(d.data))))
            const_cast<FrDragMsg &>(d).accept = kDropEquip;
    }

    void OnArranged(const FrArrangedMsg &a) { unit = std::min(a.right - a.left, a.top - a.bottom) / kUnitSide; }

    void OnKeyMapChanged() {
        LookUpKey();
        FrInvalidate(frame);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kFrMsgHitTestClient: {
            const FrHitRecord *r = UiArg<kFrMsgHitTestClient>(value);
            if (r && r->result) {
                // Only the drawn square takes the mouse. A 52 unit slot at scale 0.75 covers 6.5
                // to 45.5, and its neighbour, 39 further on, starts at 45.5; the half-open test
                // gives that shared edge to just one of them.
                const float side = unit * scale * kUnitSide;
                const float x0 = (r->width - side) / 2, y0 = (r->height - side) / 2;
                *r->result = r->x >= x0 && r->x < x0 + side && r->y >= y0 && r->y < y0 + side ? 1 : 0;
            }
            return true;
        }
        case UI_MSG_ITEM_WEAPON_SET_SELECTED:
            if (const uint32_t *words = UiArg<UI_MSG_ITEM_WEAPON_SET_SELECTED>(value)) {
                active = words[1] == uint32_t(set) ? 1 : 0;
                FrSetOrder(frame, int32_t(active));
                // Every slot starts ticking, even one whose state did not change; that one arrives
                // on its first tick and stops.
                FrRegisterMsg(frame, kFrMsgTick);
            }
            return true;
        case UI_MSG_ITEM_WEAPON_SET_CHANGED:
            if (const uint32_t *words = UiArg<UI_MSG_ITEM_WEAPON_SET_CHANGED>(value); words && words[1] == uint32_t(set)) {
                ReadItems();
                Rebuild();
            }
            return false;
        case UI_MSG_ITEM_ICON_CHANGED: {
            const uint32_t item = UiArg<UI_MSG_ITEM_ICON_CHANGED>(value);
            // Before the first build there is no icon to replace, and Build will fetch the current
            // one. An empty hand is item 0, so a zero id must not match.
            if (built && item && (item == items[0] || item == items[1]))
                Rebuild();
            return false;
        }
        default:
            return false;
        }
    }

private:
    void ReadItems() {
        // Cleared first, so an entry that the call leaves unwritten reads as an empty hand.
        items[0] = items[1] = 0;
        if (set >= 0)
            ItCliGetWeaponSet(uint32_t(set), items);
    }

    void LookUpKey() {
        uint32_t map[kFrKeyCount] = {};
        FrGetKeyMap(kFrKeyCount, map);
        key = kKeyNone;
        // When several keys are bound to the action, the lowest key id supplies the label.
        for (uint32_t k = 0; k < kFrKeyCount; ++k)
            if (map[k] == kKeyActionFirst + uint32_t(set)) {
                key = k;
                break;
            }
    }

    // Overwrites the frame and glyph handles without closing them, so it may run only while built
    // is false. The sheet's texture handle is closed here, but g_slotImage belongs to the bars.
    void Build() {
        frameMaterial = Material(g_slotImage);
        HGrTexture sheet = GrTextureCreateFromFile(kGmWeaponGlyphSheet, kTextureFlags);
        glyphs = Material(sheet);
        HandleCloseClear(&sheet);
        BuildIcons();
        built = true;
    }

    void BuildIcons() {
        // The old icons go first because this also runs on item changes; a hand that became empty
        // then keeps a null handle.
        HandleCloseClear(&iconMain);
        HandleCloseClear(&iconOff);
        for (uint32_t i = 0; i < 2; ++i) {
            if (!items[i])
                continue;
            HGrTexture t = UiIconGetItem(items[i]);
            (i == 0 ? iconMain : iconOff) = Material(t);
            HandleCloseClear(&t);
        }
    }

    // Replaces just the icons and leaves built set, so the next draw does not restart the
    // animation.
    void Rebuild() {
        if (built)
            BuildIcons();
        Tip();
        FrInvalidate(frame);
    }

    // Keeps items and key; the next draw with a real size rebuilds the materials and sets active
    // and scale afresh.
    void Free() {
        HandleCloseClear(&frameMaterial);
        HandleCloseClear(&iconMain);
        HandleCloseClear(&iconOff);
        HandleCloseClear(&glyphs);
        built = false;
    }

    void Tip() {
        if (items[0] && items[1]) {
            const ItemTipPairRecord r{items[0], items[1], kTipTextFlags};
            FrSetTip(frame, 0, GmTipItemPairProc, &r, sizeof r);
        } else if (items[0] || items[1]) {
            // A set with only one item gets the single-item tip, whichever hand holds it.
            const ItemTipRecord r{items[0] ? items[0] : items[1], kTipTextFlags};
            FrSetTip(frame, 0, GmTipItemProc, &r, sizeof r);
        } else {
            FrClearTip(frame);
        }
    }

    void Quad(const FrQuadRect &rect, HGrMaterial material, FrTexCoord size, FrTexCoord origin, uint32_t colour) {
        if (!material)
            return;
        HGrModel model = nullptr;
        FrAddImage(frame, &rect, material, &size, &origin, kLayer, &model);
        if (model) {
            GrModelSetColor(model, &colour);
            HandleCloseClear(&model);
        }
    }

    void Draw() {
        const GmWeaponSlotPose p = GmWeaponSlotPoseOf(scale, drawn.w, drawn.h);
        const FrQuadRect square{p.x, p.y, p.x + p.side, p.y + p.side};
        constexpr uint32_t kWhite = 0xFFFFFFFFu;
        // The left half of the frame image, then its right half as the
        // highlight, faded in as the slot grows.
        Quad(square, frameMaterial, {0.5f, 1}, {0, 0}, kWhite);
        // Alpha 128 gives the colour 0x80FFFFFF, and an inactive slot at rest has alpha 0.
        Quad(square, frameMaterial, {0.5f, 1}, {0.5f, 0}, (p.alpha << 24) | 0xFFFFFFu);
        Quad(square, iconOff, {1, 1}, {0, 0}, kWhite);
        // At a side of 64 the main icon moves 6 to the left.
        const float shift = (items[0] || items[1]) ? kMainShift * p.side : 0;
        Quad({square.x0 - shift, square.y0, square.x1 - shift, square.y1}, iconMain, {1, 1}, {0, 0}, kWhite);
        // The key label: a 24-unit cell in the upper left.
        const uint32_t g = GmWeaponKeyGlyph(key);
        // Taken from the scaled side, so the label grows with the slot: 18 at side 39, 24 at side
        // 52.
        const float label = p.side * kLabelSide / kUnitSide;
        // Glyph 11 is column 1, row 2, so its origin is 0.1875 + 0.0390625 across and 0.375 +
        // 0.0390625 down.
        const FrTexCoord origin{float(g % 5) * kGmWeaponGlyphCell + kGmWeaponGlyphInset,
                                float(g / 5) * kGmWeaponGlyphCell + kGmWeaponGlyphInset};
        Quad({square.x0, square.y1 - label, square.x0 + label, square.y1}, glyphs,
             {kGmWeaponGlyphCell, kGmWeaponGlyphCell}, origin, kWhite);
    }
};

class CGmWeaponBar : public CCtl {
public:
    static constexpr const char *kProcName = "GmWeaponBar";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The last confirmed set. Select leaves it alone, which makes it the set to return to when a
    // switch is dropped.
    uint32_t current = 0;
    // The set whose switch awaits an answer, or -1. While it is set, Select refuses further
    // requests.
    int32_t pending = -1;

    ~CGmWeaponBar() {
        if (g_slotImageUsers && --g_slotImageUsers == 0)
            HandleCloseClear(&g_slotImage);
    }

    void OnInitialize() {
        current = std::min(ItCliGetActiveWeaponSet(), kGmWeaponSets - 1);
        if (g_slotImageUsers++ == 0)
            g_slotImage = GrTextureCreateFromFile(kGmWeaponSlotImage, kTextureFlags);
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
        FrRegisterMsg(frame, UI_MSG_ITEM_WEAPON_SET_SELECTED);
        FrRegisterMsg(frame, UI_MSG_ITEM_WEAPON_BAR_NOTICE);
        FrSetMouseFlags(frame, 0, ~0u);
        // A hidden set has no child at all, so each user of Slot must expect null.
        for (uint32_t set = 0; set < kGmWeaponSets; ++set)
            if (Shown(set))
                MakeSlot(set);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.code == kNotifySelect && n.childId >= kGmWeaponSlotBase && n.childId < kGmWeaponSlotBase + kGmWeaponSets)
            Select(uint32_t(n.data));
    }

    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = GmWeaponBarMeasure(GmWeaponBarGrid(m.width, m.height));
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const GmWeaponGrid g = GmWeaponBarGrid(w, h);
        const FrSize size{g.size, g.size};
        for (uint32_t set = 0; set < kGmWeaponSets; ++set)
            if (const HFrame slot = Slot(set)) {
                // Placed by set index, so hiding set 1 leaves a gap and does not move sets 2 and
                // 3.
                const FrPoint at = GmWeaponBarSlotAt(g, set, h);
                FrSetRect(slot, &at, &size);
            }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmWeaponBarSelect:
            if (value < kGmWeaponSets)
                Select(uint32_t(value));
            else
                LogPrintf(2, "GmWeaponBar: set %u does not exist", uint32_t(value));
            return true;
        case kGmWeaponBarCycle: {
            uint32_t shown = 0;
            for (uint32_t set = 0; set < kGmWeaponSets; ++set)
                shown |= Shown(set) ? 1u << set : 0;
            Select(GmWeaponBarCycleTarget(current, value != 0, shown));
            return true;
        }
        case UI_MSG_ITEM_WEAPON_SET_SELECTED:
            if (const uint32_t *words = UiArg<UI_MSG_ITEM_WEAPON_SET_SELECTED>(value);
                words && pending >= 0 && words[1] == uint32_t(pending)) {
                // The event confirms the pending switch, so the set becomes current. The
                // comparison has to come before pending is cleared below.
                current = words[1];
                TellSlots(current);
            }
            pending = -1;
            return false;
        case UI_MSG_ITEM_WEAPON_BAR_NOTICE:
            pending = -1;
            // Select did not touch current, so this sends the slots back to the set shown before
            // the switch.
            TellSlots(current);
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *words = UiArg<UI_MSG_PREF_FLAG>(value);
                words && words[0] >= kGmWeaponPrefFirst && words[0] < kGmWeaponPrefFirst + kGmWeaponSets) {
                const uint32_t set = words[0] - kGmWeaponPrefFirst;
                const HFrame slot = Slot(set);
                // Comparing the preference with the existing child keeps a repeated notice from
                // making a second slot.
                if (Shown(set) && !slot)
                    MakeSlot(set);
                else if (!Shown(set) && slot)
                    FrDestroy(slot);
                // A slot just made has no rectangle until the bar is arranged again.
                FrInvalidateLayout(frame);
            }
            return false;
        default:
            return false;
        }
    }

private:
    HFrame Slot(uint32_t set) const { return FrGetChild(frame, int32_t(kGmWeaponSlotBase + set)); }

    void MakeSlot(uint32_t set) {
        char16_t name[8] = u"pSlot0";
        // Names count from one: sets 0 to 3 become pSlot1 to pSlot4. The set also goes in as the
        // creation value, which the slot's OnCreate reads.
        name[5] = char16_t(u'1' + set);
        FrCreate(frame, 0, int32_t(kGmWeaponSlotBase + set), GmWeaponSlotProc, set, name);
    }

    void TellSlots(uint32_t set) const {
        const uint32_t words[2] = {0, set};
        for (uint32_t s = 0; s < kGmWeaponSets; ++s)
            if (const HFrame slot = Slot(s))
                FrSendMsg(slot, UI_MSG_ITEM_WEAPON_SET_SELECTED, UiWord<UI_MSG_ITEM_WEAPON_SET_SELECTED>(words),
                          nullptr);
    }

    void Select(uint32_t set) {
        if (pending >= 0 || !Shown(set))
            return;
        if (set != current) {
            TellSlots(set);
            // Set before the service is called, so that an answer arriving during the call already
            // finds it.
            pending = int32_t(set);
            if (S().selectSet)
                S().selectSet(set);
        } else if (S().dropBundle) {
            // Choosing the set already in use switches nothing and asks to drop a carried bundle
            // instead.
            S().dropBundle();
        }
        uint32_t ids[2] = {0, 0};
        ItCliGetWeaponSet(set, ids);
        // Runs for a reselected current set too, but an empty set is not announced.
        if (S().announceKeyHeld && S().announceKeyHeld() && (ids[0] || ids[1]) && S().announceSet)
            S().announceSet(S().controlledAgent ? S().controlledAgent() : 0, ids[0], ids[1]);
    }
};

}  // namespace gm_weapon

void GmWeaponBarSetServices(const GmWeaponBarServices *services) {
    // Only the pointer is kept, so the table must outlive its use; null brings back the empty
    // table.
    gm_weapon::g_services = services;
}

uintptr_t GmWeaponBarProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_weapon::CGmWeaponBar>::Proc(msg, value, out);
}

uintptr_t GmWeaponSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_weapon::CGmWeaponSlot>::Proc(msg, value, out);
}
