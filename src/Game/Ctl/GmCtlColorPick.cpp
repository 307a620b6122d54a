// The colour picker: swatches of the shared fill cell tinted per colour,
// laid out in rows, raised by a spring while highlighted.
#include "Game/Ctl/GmCtlColorPickApi.h"

#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrApi.h"
#include "Img/ImgApi.h"
#include "Ui/Controls/UiCtlInstance.h"

// The swatch's control message: its images.
struct ColorSwatchImages {
    // Both handles stay the sender's. The swatch duplicates them while it handles the message, so
    // the record can live on the sender's stack.
    HFrameImageList shared, own;
    uint32_t cell, plain;
};
enum ColorSwatchMsg : uint32_t { kColorSwatchMsgImages = 81 };
VD_UI_PAYLOAD(kColorSwatchMsgImages, const ColorSwatchImages *)

namespace gm_colorpick {

constexpr uint32_t kSwatchFile = 175123;
constexpr FrCellSize kCell{32, 32}, kSwatchImage{128, 32};
constexpr uint32_t kSwatchCells = 4;
constexpr uint32_t kCellFrame = 0, kCellHighlighted = 2, kCellFill = 3;
constexpr uint32_t kTextureOp = 7, kStageFlags = 402;
constexpr uint32_t kSwatchStyle = 0x70000;  // check button: click on press, radio, no box
constexpr uint32_t kLayerFill = 0, kLayerFrame = 1;
constexpr uint32_t kBehind = 0;

// One list serves every picker. It is created when users goes from 0 to 1 and closed when users
// returns to 0.
struct Shared {
    HFrameImageList list = nullptr;
    uint32_t users = 0;
};
Shared g_shared;

// The shared cells live while a picker does.
void SharedAcquire() {
    // The test sees the count before the increment. With two pickers, 0 to 1 creates the list and
    // 1 to 2 only counts; on release, 2 to 1 keeps it and 1 to 0 closes it.
    if (g_shared.users++ == 0)
        g_shared.list = FrImgListCreateGrid(kImgFmtDxt3, kTextureOp, kStageFlags, &kCell, &kSwatchImage,
                                            FileIdName(kSwatchFile).name, kSwatchCells);
}

void SharedRelease() {
    ASSERTMSG(g_shared.users, "ColorPick: the swatch cells released twice");
    // Testing for zero before the decrement keeps the unsigned count from wrapping to its maximum.
    if (g_shared.users && --g_shared.users == 0)
        HandleCloseClear(&g_shared.list);
}

// Any mode other than kColorPickItem is looked up in the tabard table.
void ColorShiftOf(uint32_t mode, uint32_t color, ColorShift *out) {
    // Item colour 0 is no dye (the plain swatch's): the fill untinted.
    if (mode == kColorPickItem && ConstItemColorIsNone(color, kConstItemFlagDyed))
        ConstDyeToShift(&kConstDyeNeutral, out);
    else if (mode == kColorPickItem)
        ConstItemColorGet(color, kConstItemFlagDyed, 0, out);
    else
        ConstTabardColorByteGetShift(color, out);
}

// ---------------------------------------------------------------------------
// The swatch
// ---------------------------------------------------------------------------
class CColorSwatch : public CUiCtl {
public:
    static constexpr const char *kProcName = "ColorSwatch";
    static constexpr FrProc kBaseProc = CtlBtnProc;
    // The bits are ORed in, so the style the creator passed is kept.
    static void OnQueryBase(FrProcQuery &query) { *query.style |= kSwatchStyle; }

    ColorSwatchImages images{};
    // Scale and target start equal with no velocity, so a new swatch does not move until a drawing
    // finds it highlighted.
    ColorSwatchSpring spring{kColorSwatchRest, kColorSwatchRest, 0.0f};

    void OnInitialize() {
        // Child 0 starts hidden; OnTick shows it while the swatch is pushed or checked. OnTick
        // looks it up by id each time, so a failed creation only means that nothing is shown.
        if (const HFrame behind = FrCreate(frame, 0, kBehind, CtlDefProc, 0, nullptr)) {
            FrSetMouseFlags(behind, 0, ~0u);
            FrSetOrder(behind, -1);
            FrShow(behind, 0);
        }
        // OnTick is the only place that advances the spring, so without this registration the
        // scale would never change.
        FrRegisterMsg(frame, kFrMsgTick);
    }
    void OnDestroy() override {
        HandleCloseClear(&images.shared);
        HandleCloseClear(&images.own);
    }

    bool Checked() const {
        // v starts at 0, so a message that writes no answer reads as unchecked.
        uint32_t v = 0;
        FrSendMsg(frame, 72, 0, &v);
        return v != 0;
    }
    bool Pushed() const {
        uint32_t v = 0;
        FrSendMsg(frame, 73, 0, &v);
        return v != 0;
    }
    bool Highlighted() const { return Pushed() || Checked() || FrIsMouseOver(frame) || FrHasFocus(frame); }

    void OnDraw(const FrDrawParams &p) override {
        const bool lit = Highlighted();
        // Drawing only sets the target. The scale itself moves in OnTick, which asks for the next
        // drawing.
        spring.target = lit ? kColorSwatchRaised : kColorSwatchRest;
        FrSetOrder(frame, lit ? 1 : 0);
        const float cx = p.width * 0.5f, cy = p.height * 0.5f;
        // The images grow about the centre. A swatch 32 wide at scale 0.85 has cx 16 and hw 13.6,
        // so it spans 2.4 to 29.6; at scale 1 it fills the frame exactly.
        const float hw = cx * spring.scale, hh = cy * spring.scale;
        const FrQuadRect rect{cx - hw, cy - hh, cx + hw, cy + hh};
        if (images.shared && (p.layers & (1u << kLayerFrame)))
            FrAddImgListImage(frame, &rect, images.shared, lit ? kCellHighlighted : kCellFrame, kLayerFrame,
                              nullptr);
        // A plain swatch skips only this fill; its frame is still drawn above.
        if (images.own && !images.plain && (p.layers & (1u << kLayerFill)))
            FrAddImgListImage(frame, &rect, images.own, images.cell, kLayerFill, nullptr);
    }
    void OnTick(const FrTickMsg &t) override {
        if (const HFrame behind = FrGetChild(frame, kBehind))
            FrShow(behind, Pushed() || Checked() ? 1 : 0);
        // The exact comparison stops redrawing at rest: with scale on target and zero velocity,
        // the step returns the same scale and nothing is invalidated.
        const float before = spring.scale;
        ColorSwatchStep(&spring, kColorSwatchSmoothing, t.smoothed);
        if (spring.scale != before)
            FrInvalidate(frame);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kColorSwatchMsgImages)
            return false;
        const ColorSwatchImages *r = UiArg<kColorSwatchMsgImages>(value);
        // The previous duplicates go first, as each message replaces both lists. A null record
        // therefore leaves the swatch with nothing to draw.
        HandleCloseClear(&images.shared);
        HandleCloseClear(&images.own);
        images = {};
        if (r) {
            // The swatch holds handles of its own, so it and the picker can close theirs in either
            // order.
            images.shared = r->shared ? HandleAs<HFrameImageList>(HandleDuplicate(HandleOf(r->shared))) : nullptr;
            images.own = r->own ? HandleAs<HFrameImageList>(HandleDuplicate(HandleOf(r->own))) : nullptr;
            images.cell = r->cell;
            images.plain = r->plain;
        }
        FrInvalidate(frame);
        return true;
    }
};

// ---------------------------------------------------------------------------
// The picker
// ---------------------------------------------------------------------------
class CColorPick : public CUiCtl {
public:
    static constexpr const char *kProcName = "ColorPick";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    ColorPickSetup setup{};
    // Holds one tinted cell per swatch; cells[i] is the list's cell number for swatch i.
    HFrameImageList own = nullptr;
    uint32_t *cells = nullptr;
    uint32_t *ids = nullptr;  // the colour each swatch shows
    // Swatch(-1) yields 0, so code that addresses the selected swatch skips the message when there
    // is none.
    int32_t selected = -1;

    void OnCreate(uintptr_t value) override {
        // Taken before the setup is examined, because OnDestroy releases the shared cells whether
        // or not there was a setup.
        SharedAcquire();
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *s = word ? reinterpret_cast<const ColorPickSetup *>(*word) : nullptr;
        ASSERTMSG(s, "ColorPick: no setup");
        if (s)
            setup = *s;
        if (!setup.rows)
            setup.rows = 1;
        setup.colors = nullptr;  // the caller's array is read once, below
        if (s && setup.count) {
            own = FrImgListCreate(kImgFmtDxt3, kTextureOp, kStageFlags, &kCell, 0);
            cells = static_cast<uint32_t *>(MEM_ALLOC(setup.count * sizeof(uint32_t), 0));
            // Zeroed so that ColorPickGetColor reads 0 for each swatch until colours have been
            // given.
            ids = static_cast<uint32_t *>(MEM_ALLOC(setup.count * sizeof(uint32_t), kMemZero));
            // The cells are reserved once. Build puts new images into the same cells, so changing
            // colours does not make the list grow.
            for (uint32_t i = 0; i < setup.count; ++i)
                cells[i] = FrImgListAlloc(own);
        }
        // Build has to wait for the swatches, which OnInitialize creates, so the caller's array
        // must stay valid until then.
        creationColors = s ? s->colors : nullptr;
        creationSelected = s ? s->selected : -1;
    }
    void OnInitialize() {
        // A swatch's child id is its index. Swatch() and OnNotifyChild both rely on this.
        for (uint32_t i = 0; i < setup.count; ++i)
            FrCreate(frame, 0, i, ColorSwatchProc, 0, nullptr);
        // The children must exist by now, since Build sends each one its images. With null colours
        // they stay without images until kColorPickMsgColors arrives.
        if (creationColors)
            Build(creationColors, creationSelected);
        creationColors = nullptr;
    }
    void OnDestroy() override {
        for (uint32_t **p : {&cells, &ids}) {
            if (*p)
                MemFree(*p);
            *p = nullptr;
        }
        HandleCloseClear(&own);
        SharedRelease();
    }

    // Returns 0 for -1 and for an index past the swatches, which callers use as the test for a
    // valid index.
    HFrame Swatch(int32_t i) const { return i >= 0 && uint32_t(i) < setup.count ? FrGetChild(frame, i) : 0; }

    // Tints one copy of the fill per colour, hands every swatch its images and moves the check
    // mark. colors must hold setup.count entries; when it is null, the ids and tinted cells stay
    // as they are but the selection is still applied.
    void Build(const uint32_t *colors, int32_t select) {
        HGrTexture base = GrTextureCreateBlank(kImgFmtDxt3, ImgSize{kCell.width, kCell.height}, 0, GR_TEX_NO_MIPS);
        // The fill is copied out so that tinting never touches the shared cell, which other
        // pickers use too. If the shared list is missing, the base stays blank.
        if (g_shared.list && base) {
            if (HGrTexture fill = FrImgListGetCellRect(g_shared.list, kCellFill, 0)) {
                GrTextureCopy(base, ImgPoint{0, 0}, fill, 0);
                HandleCloseClear(&fill);
            }
        }
        // The old swatch is unchecked before the new one is checked, so choosing the same index
        // again ends with it checked.
        if (const HFrame old = Swatch(selected))
            FrSendMsg(old, 71, 0, nullptr);
        for (uint32_t i = 0; i < setup.count; ++i) {
            if (colors && ids)
                ids[i] = colors[i];
            if (base && colors) {
                // Each colour starts from a fresh duplicate; adjusting base itself would add each
                // shift to the ones before it.
                HGrTexture tinted = GrTextureDuplicate(base);
                ColorShift shift{};
                ColorShiftOf(setup.mode, colors[i], &shift);
                GrTextureAdjustColors(tinted, shift.brightness, shift.contrast, shift.hue, shift.saturation,
                                      shift.value);
                const GrPoint origin{0, 0};
                FrImgListSetImage(own, cells[i], tinted, &origin, 0, 0);
                HandleCloseClear(&tinted);
            }
            // Only swatch 0 can be plain. The record lives for one pass of the loop, which is
            // enough because the swatch duplicates the handles during the send.
            const ColorSwatchImages images{g_shared.list, own, cells[i], i == 0 ? setup.plainFirst : 0};
            FrSendMsg(Swatch(int32_t(i)), kColorSwatchMsgImages, reinterpret_cast<uintptr_t>(&images), nullptr);
        }
        HandleCloseClear(&base);
        // An index outside the swatches becomes -1: with 12 swatches, a select of 12 leaves none
        // selected.
        selected = Swatch(select) ? select : -1;
        if (const HFrame now = Swatch(selected))
            FrSendMsg(now, 71, 1, nullptr);
    }

    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        // An empty client area would give cells without size, so the swatches keep their earlier
        // rectangles.
        if (size.w <= 0 || size.h <= 0)
            return;
        for (uint32_t i = 0; i < setup.count; ++i) {
            const ColorPickCell c = ColorPickCellOf(i, setup.count, setup.rows, size.w, size.h);
            const FrPoint at{c.x, c.y};
            const FrSize side{c.side, c.side};
            FrSetRect(Swatch(int32_t(i)), &at, &side);
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked || n.childId >= setup.count)
            return;
        // A click on the swatch already selected skips the uncheck but still sends the check
        // below, so it remains selected.
        if (selected != int32_t(n.childId))
            if (const HFrame old = Swatch(selected))
                FrSendMsg(old, 71, 0, nullptr);
        selected = int32_t(n.childId);
        FrSendMsg(Swatch(selected), 71, 1, nullptr);
        // Sent after selected is updated, so a parent that asks for the selection while handling
        // this gets the new index. Clicking the selected swatch notifies again.
        FrNotifyParent(frame, kColorPickNotifySelected, n.childId, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kColorPickMsgSelected:
            if (out)
                *static_cast<int32_t *>(out) = selected;
            return true;
        case kColorPickMsgSelect: {
            const uint32_t index = UiArg<kColorPickMsgSelect>(value);
            ASSERTMSG(index < setup.count, "ColorPick: index past the swatches");
            // selected is not written here. The swatch is clicked by message, and the resulting
            // notification goes through OnNotifyChild, so the parent hears of it just as it does
            // of a player's click.
            if (const HFrame swatch = Swatch(int32_t(index)))
                FrSendMsg(swatch, 70, 0, nullptr);
            return true;
        }
        case kColorPickMsgColors:
            if (const ColorPickColors *c = UiArg<kColorPickMsgColors>(value))
                Build(c->colors, c->selected);
            return true;
        default:
            return false;
        }
    }

private:
    const uint32_t *creationColors = nullptr;
    int32_t creationSelected = -1;
};

}  // namespace gm_colorpick

// With 10 swatches in 2 rows and a client of 200 by 64, there are 5 columns and the side is
// min(40, 32) = 32. Index 7 is row 1, column 2, so its corner is x = 64, y = 64 - 2 * 32 = 0.
ColorPickCell ColorPickCellOf(uint32_t index, uint32_t count, uint32_t rows, float width, float height) {
    if (rows == 0)
        rows = 1;
    // Rounds up, so a partly filled last row still fits. A count of 0 gives one column, which
    // keeps the divisions below valid.
    const uint32_t columns = count ? (count + rows - 1) / rows : 1;
    // The rows share the height: a side of the whole height would put
    // every row past the first outside the picker.
    float side = width / float(columns);
    if (height / float(rows) < side)
        side = height / float(rows);
    const uint32_t row = index / columns, column = index % columns;
    return {float(column) * side, height - float(row + 1) * side, side};
}

// Advances a critically damped spring by dt; smoothing must not be zero. With smoothing 0.075 and
// dt 0.015, omega is 26.67, x is 0.4 and e about 0.671. From 0.85 at rest towards 1, change is
// -0.15 and temp -0.06, so the scale becomes 1 - 0.21 * 0.671, about 0.859.
void ColorSwatchStep(ColorSwatchSpring *s, float smoothing, float dt) {
    const float omega = 2.0f / smoothing;
    const float x = omega * dt;
    // Approximates exp(-x) by the reciprocal of its series up to the cubic term. It stays between
    // 0 and 1 for any x of zero or more, so a long step does not blow up.
    const float e = 1.0f / (1.0f + x + x * x * 0.5f + x * x * x / 6.0f);
    const float change = s->scale - s->target;
    // Taken from the old velocity, so it must be computed before the next line overwrites that;
    // the scale needs it as well.
    const float temp = (s->velocity + change * omega) * dt;
    s->velocity = (s->velocity - temp * omega) * e;
    s->scale = s->target + (change + temp) * e;
}

bool ColorPickGetColor(HFrame picker, uint32_t index, uint32_t *color) {
    const auto *p = CtlInstanceOf<gm_colorpick::CColorPick>(picker);
    if (!p || !p->ids || index >= p->setup.count)
        return false;
    // color may be null when the caller only wants to know whether the index is valid.
    if (color)
        *color = p->ids[index];
    return true;
}

uintptr_t ColorPickProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_colorpick::CColorPick, ColorPickProc>(msg, value, out);
}

uintptr_t ColorSwatchProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_colorpick::CColorSwatch, ColorSwatchProc>(msg, value, out);
}
