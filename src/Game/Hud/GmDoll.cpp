// The character doll's frame: its composite (its own, or one handed in),
// the slots, dyes, emblem and part mask kept for it, the pedestal, the
// mouse turning and zooming, and the render pass under its own camera and
// lights.
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Ui/Controls/UiChModelApi.h"

// Frame messages, mouse input and the cached draw all act on one CGmDoll, and its handles decide
// what a request may change. While a handed-in composite is shown, appearance, part mask and
// emblem requests are only stored. Otherwise the first request that needs a composite creates one,
// and creation replays the stored emblem, mask and slots. Each draw advances the camera and
// pedestal, refreshes the view targets from the loaded model, poses the model into a draw list and
// renders that list. The functions at the end reach the same instance through its frame handle.
VD_UI_PAYLOAD(kGmDollMsgFreeze, const float *)
VD_UI_PAYLOAD(kGmDollMsgAlpha, const float *)
VD_UI_PAYLOAD(kGmDollMsgPedestal, const GmDollPedestalColour *)
VD_UI_PAYLOAD(kGmDollMsgShow, const HComposite *)
VD_UI_PAYLOAD(kGmDollMsgSlot, const GmDollSlotRecord *)
VD_UI_PAYLOAD(kGmDollMsgMouse, const GmDollMouseRecord *)
VD_UI_PAYLOAD(kGmDollMsgEmblem, const CpsEmblem *)
VD_UI_PAYLOAD(kGmDollMsgDisplay, const GmDollDisplayRecord *)
VD_UI_PAYLOAD(kGmDollMsgView, const GmDollViewRecord *)
VD_UI_PAYLOAD(kGmDollMsgItemModel, const GmDollItemModelRecord *)

namespace {

constexpr uint32_t kSelfDraw = 0x40;
constexpr uint32_t kMouseBase = 0x11, kMouseRotate = 0x04, kMouseZoom = 0x22;
constexpr uint32_t kCursorFile = 122693;
constexpr FrCursorHotSpot kCursorHot{16, 16};
constexpr uint32_t kPedestalTextures[2] = {122669, 122670};
constexpr uint32_t kFinalSlot = 0x2;
// Exclusive upper bound: an item model message with 3803 or more sets nothing.
constexpr uint32_t kItemModels = 3803;
constexpr uint32_t kClearDepth = 2, kBlack = 0xFF000000u;
constexpr uint32_t kLinkFitted = 2;
constexpr float kPedestalRadius = 131.26253f;
constexpr uint32_t kPedestalSides = 32;
constexpr uint32_t kPedestalMaterialFlags = 992, kPedestalPassEndBlend = 7;
constexpr Vec3 kPedestalEye{0.0f, 220.22021f, 0.0f};
constexpr float kPedestalFov = 0.907571f, kPedestalFar = 48000.0f;
constexpr Vec3 kUp{0.0f, 0.0f, -1.0f};
constexpr uint32_t kAllParts = 0xFFFFFFFFu;
// A part mask with all bits set makes the render skip ModelUpdate, so the draw list gets no
// character models. The pedestal can still be drawn.
constexpr uint32_t kStopped = 0xFFFFFFFFu;

// Lowest byte first: 0x11223344 gives 44, 33, 22, 11 in hex.
void ColourBytes(uint32_t c, uint8_t out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(c >> (8 * i));
}

// The glow in three stages of one blended pass: the base ring, then the
// second texture twice under the two scrolling transforms, the last stage
// tinted by the pedestal's colour.
HGrMaterial PedestalStagedMaterial(const HGrTexture textures[2]) {
    const uint32_t passEnd = kPedestalPassEndBlend, stages = 3;
    const uint32_t args[3] = {kGrArgTexColour | kGrArgTexAlpha, kGrArgTexColour | kGrArgTexAlpha,
                              kGrArgTexColour | kGrArgTexAlpha};
    const HGrTexture layers[3] = {textures[0], textures[1], textures[1]};
    const uint32_t colourOps[3] = {0, 4, 4}, alphaOps[3] = {0, kGrOpDisabled, kGrOpDisabled};
    const uint32_t tint = kGrStageCombineMul | kGrStageDrawColour | kGrStageDrawAlpha;
    const uint32_t flags[3] = {tint, kGrStageTransform, kGrStageTransform | tint};
    // Stage 0 has no transform; indices 0 and 1 are the layers that Pedestal::Update moves through
    // TextureLayer, so the two must stay in step.
    const int32_t sets[3] = {0, 0, 0}, transforms[3] = {-1, 0, 1};
    return GrMaterialCreateFromStages(1, &passEnd, &stages, 3, args, layers, colourOps, alphaOps, flags, sets,
                                      transforms, kPedestalMaterialFlags, 0);
}

// The plain form keeps the layer order and transform indices of the staged one, so Update can
// scroll either without knowing which was built.
HGrMaterial PedestalMaterial(const HGrTexture textures[2]) {
    const HGrTexture layers[3] = {textures[0], textures[1], textures[1]};
    const uint32_t ops[3] = {0, 4, 4};
    const uint32_t stageFlags[3] = {1536, 3610, 3610};
    const int32_t sets[3] = {0, 0, 0}, transforms[3] = {-1, 0, 1};
    return GrMaterialCreate(3, layers, ops, stageFlags, sets, transforms, kPedestalMaterialFlags, 1);
}

// The springs are indexed by colour byte, lowest first. Opacity doesn't come from them: the doll's
// alpha message writes the alpha field directly. Of the handles made in the constructor, only the
// model's is kept.
struct Pedestal {
    GmDollSpring colour[4];
    float alpha = 1.0f;
    float phase = 0.0f;
    HGrModel model = nullptr;
    bool staged = false;

    explicit Pedestal(bool twoTextures) {
        for (GmDollSpring &s : colour)
            s = {0.0f, 0.0f, 0.0f, 1.0f};
        HGrTexture textures[2] = {CpsLoadUiTexture(kPedestalTextures[0]), CpsLoadUiTexture(kPedestalTextures[1])};
        HGrMaterial material = nullptr;
        // A device that cannot run the staged form gets the plain one.
        if (twoTextures && GrDeviceExists()) {
            material = PedestalStagedMaterial(textures);
            // A failed prepare closes and nulls the handle, which leads to the plain form below
            // and leaves staged false.
            if (material && !GrDevicePrepareMaterial(nullptr, material))
                HandleCloseClear(&material);
            staged = material != nullptr;
        }
        if (!material)
            material = PedestalMaterial(textures);
        for (HGrTexture &t : textures)
            HandleCloseClear(&t);
        // The disc takes its transform from an identity pushed here, so whatever the caller had on
        // the model stack doesn't place it.
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        model = GrBuildDisc(Vec3{0.0f, 0.0f, 0.0f}, kPedestalSides, kPedestalRadius, 1, material);
        if (model)
            GrModelSetTransform(model, 0);
        GrTransPop(GR_TRANS_MODEL, 1);
        HandleCloseClear(&material);
        for (GmDollSpring &s : colour)
            s.time = 0.25f;
    }
    ~Pedestal() { HandleCloseClear(&model); }

    // Sets the four byte targets; with snap the colour jumps there instead of moving over time.
    // For 0x00804020 the targets are 32, 64, 128 and 0. The fourth is stepped too, but Update
    // never puts it in the final colour.
    void SetTarget(uint32_t c, uint32_t snap) {
        for (int i = 0; i < 4; ++i) {
            colour[i].target = float((c >> (8 * i)) & 0xFF);
            if (snap)
                colour[i].current = colour[i].target;
        }
    }

    void Update(float dt) {
        for (GmDollSpring &s : colour)
            GmDollSpringStep(&s, dt);
        phase = GmDollPedestalPhase(phase, dt);
        if (!model)
            return;
        // The layers slide in opposite directions at different rates: at phase 0.5 the first is
        // moved by 0.2 and the second by -0.3.
        TextureLayer(0, 0.4f * phase, 6.141414f);
        TextureLayer(1, -0.6f * phase, 3.8787879f);
        uint32_t c = 0;
        // Each value is clamped before packing, because one above 255 would spill into the next
        // byte and converting a float of -1 or less to unsigned is undefined.
        for (int i = 0; i < 3; ++i)
            c |= uint32_t(std::fmin(std::fmax(colour[i].current, 0.0f), 255.0f)) << (8 * i);
        // Alpha fills the top byte, rounded down: 0.5 gives 127.5 and so 127.
        c |= uint32_t(std::floor(std::fmin(std::fmax(alpha, 0.0f), 1.0f) * 255.0f)) << 24;
        GrModelSetColor(model, &c);
    }

    void TextureLayer(uint32_t layer, float move, float scale) const {
        GrTransPush(GR_TRANS_TEXTURE);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransScaleTranslate(GR_TRANS_TEXTURE, Vec3{scale, scale, 1.0f}, Vec3{move, 0.0f, 0.0f});
        GrModelSetTextureTransform(model, layer);
        GrTransPop(GR_TRANS_TEXTURE, 1);
    }

    // Its own view, ungrouped from the character's objects.
    void Append(CArray<HGrModel> *list) const {
        // The ungroup call has to stay between the pushes and pops, while the pedestal's own view
        // and projection are current; after the pops it would run under the doll's camera. The
        // model must not be null, which the render checks before calling.
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, kPedestalEye, Vec3{0.0f, 0.0f, 0.0f}, kUp);
        GrTransPerspectiveForDevice(GR_TRANS_PROJECTION, 0, kPedestalFov, kPedestalFar);
        GrModelUngroup(model);
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        ArrayPush(list, model);
    }
};

// The handles have three states. With neither set there is nothing to draw. With own set, shown is
// a second handle to the same composite. With shown alone, the composite was handed in. The
// appearance, slots, mask, emblem and display bits live outside the handles, so they survive a
// change of composite.
class CGmDoll : public CCtl {
public:
    static constexpr const char *kProcName = "GmDoll";

    static void OnQueryBase(FrProcQuery &query) {
        if (query.style)
            *query.style |= kSelfDraw;
    }

    // No composite is made here, so a new doll draws nothing until a message brings one. The
    // lights start black because the render sets their colour and direction on each draw.
    void OnCreate(uintptr_t) {
        const uint32_t style = FrTestStyle(frame, ~0u);
        camera.distance = (style & kGmDollNormalise) ? 34.0f : 40.12f;
        zone = GrLightZoneCreate(0);
        const uint8_t black[4] = {0, 0, 0, 0};
        for (HGrLight &l : lights)
            l = GrLightCreateInZone(zone, 0, black, 0.0f);
        // The pedestal is constructed in MEM_ALLOC memory, so the destructor must call ~Pedestal
        // itself and then MemFree; a plain delete would not match.
        if (style & kGmDollPedestal)
            pedestal = new (MEM_ALLOC(sizeof(Pedestal), 0)) Pedestal((style & kGmDollDepthFirst) != 0);
        SetMouseFlags();
    }

    ~CGmDoll() {
        for (HGrLight &l : lights)
            HandleCloseClear(&l);
        HandleCloseClear(&zone);
        CloseComposites();
        if (pedestal) {
            pedestal->~Pedestal();
            MemFree(pedestal);
        }
        if (emblem)
            MemFree(emblem);
    }

    // The parent hears of each press, but the mouse is captured only for buttons 0 to 2 and only
    // while rotation is allowed.
    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button <= 2 && rotation)
            FrCaptureMouse(m.button);
        FrNotifyParent(frame, kGmDollNotifyPress, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    void OnHover(uintptr_t data) { FrNotifyParent(frame, kGmDollNotifyHover, data, nullptr); }
    void OnWheel(const FrMouseMsg &m) {
        if (camera.zoomView == kGmDollNoView)
            return;
        GmDollViewResult r{};
        const bool have = GmDollViewGet(camera.zoomView, &r);
        // For the wheel, the button field carries a signed amount: 0xFFFFFFFF is read as -1 and
        // zooms the opposite way from 1. A null view goes along when the model isn't loaded yet.
        GmDollZoom(float(int32_t(m.button)) * kGmDollDragZoom, have ? &r : nullptr);
    }
    void OnCachedDraw(const FrCachedDrawMsg &m) { GmDollRender(m.fraction); }
    void OnArranged(const FrArrangedMsg &m) { size = FrSize{m.clientWidth, m.clientHeight}; }

    // Doll messages return true, while mouse look returns false even after it has turned the
    // camera. A null payload is mostly ignored, but it has a meaning in three cases: Show drops
    // the current composite, Emblem removes the stored record, and Alpha counts as 1.0.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kFrMsgMouseLook:
            if (const auto *m = UiArg<kFrMsgMouseLook>(value)) {
                GmDollViewResult r{};
                const bool have = camera.zoomView != kGmDollNoView && GmDollViewGet(camera.zoomView, &r);
                camera.Drag(m->x, m->y, m->captured, have ? &r : nullptr);
            }
            return false;
        case kGmDollMsgFreeze:
            if (const float *seconds = UiArg<kGmDollMsgFreeze>(value))
                freeze = *seconds;
            return true;
        case kGmDollMsgAppearance:
            GmDollSetAppearance(uint32_t(value));
            return true;
        case kGmDollMsgPedestal: {
            ASSERTMSG(FrTestStyle(frame, ~0u) & kGmDollPedestal, "GmDoll: a pedestal colour without the pedestal style");
            const auto *c = UiArg<kGmDollMsgPedestal>(value);
            if (pedestal && c)
                pedestal->SetTarget(c->colour, c->snap);
            return true;
        }
        case kGmDollMsgPartMask:
            SetPartMask(uint32_t(value));
            return true;
        case kGmDollMsgShow:
        case kGmDollMsgShowFixed:
            // The flag is set before Show because the slot replay inside Show passes fixedFov on
            // when it measures the model.
            if (msg->id == kGmDollMsgShowFixed)
                camera.fixedFov = 1;
            Show(UiArg<kGmDollMsgShow>(value));
            return true;
        case kGmDollMsgSlot:
            if (const auto *s = UiArg<kGmDollMsgSlot>(value))
                GmDollSetSlot(s->slot, s->item, s->dye, 0);
            return true;
        case kGmDollMsgMouse:
            if (const auto *m = UiArg<kGmDollMsgMouse>(value))
                SetMouse(*m);
            return true;
        case kGmDollMsgAlpha: {
            const float *given = UiArg<kGmDollMsgAlpha>(value);
            const float alpha = given ? *given : 1.0f;
            if (model)
                ModelSetAlpha(model, uint32_t(std::floor(std::fmin(std::fmax(alpha, 0.0f), 1.0f) * 255.0f)));
            // The pedestal gets the unclamped value and clamps it in its own Update, whereas the
            // model's alpha is clamped here.
            if (pedestal)
                pedestal->alpha = alpha;
            return true;
        }
        case kGmDollMsgEmblem:
            SetEmblem(UiArg<kGmDollMsgEmblem>(value));
            return true;
        case kGmDollMsgEmblemColour:
            if (uint32_t(value) != emblemColour) {
                emblemColour = uint32_t(value);
                ReapplyEmblem();
            }
            return true;
        case kGmDollMsgDisplay:
            if (const auto *d = UiArg<kGmDollMsgDisplay>(value))
                SetDisplay(*d);
            return true;
        case kGmDollMsgView:
            if (const auto *v = UiArg<kGmDollMsgView>(value))
                GmDollSetView(v->view, v->snap);
            return true;
        case kGmDollMsgItemModel:
            // Item models go only onto the doll's own composite, never onto one handed in.
            // Creation can fail, so own is tested again after EnsureComposite.
            if (const auto *m = UiArg<kGmDollMsgItemModel>(value); m && !External()) {
                EnsureComposite();
                if (m->itemModel < kItemModels && own)
                    CpsSetItem(own, m->itemModel, m->dye, m->flag);
            }
            return true;
        default:
            return false;
        }
    }

    // Public because GmDollGetCamera hands out a pointer to it; that pointer is good only as long
    // as the doll instance lives.
    GmDollCamera camera;
    bool PedestalStaged() const { return pedestal && pedestal->staged; }
    uint32_t OwnAppearance() const { return External() ? 0 : appearance; }

private:
    // False when nothing is shown at all, which lets the setters go on and create the doll's own
    // composite.
    bool External() const { return shown && !own; }

    void SetMouseFlags() {
        // Rotation alone gives 0x15, and rotation with a zoom view gives 0x37. The complement goes
        // along as the second argument, so a bit that was on before and is now off is named too.
        uint32_t flags = kMouseBase | (rotation ? kMouseRotate : 0) | (camera.zoomView != kGmDollNoView ? kMouseZoom : 0);
        FrSetMouseFlags(frame, flags, ~flags);
    }

    void SetMouse(const GmDollMouseRecord &m) {
        rotation = m.rotation;
        // An out-of-range view becomes kGmDollNoView, which turns the wheel zoom off. Both fields
        // must be set before SetMouseFlags reads them.
        camera.zoomView = m.zoomView < kGmDollViews ? m.zoomView : kGmDollNoView;
        SetMouseFlags();
        if (m.cursor)
            FrSetCursor(frame, FileIdName(kCursorFile).name, &kCursorHot);
        else
            FrClearCursor(frame);
    }

    // Drops the handles but keeps the stored settings for the next composite. The draw list is
    // emptied as well, so no entry of the closed model stays in it.
    void CloseComposites() {
        HandleCloseClear(&shown);
        HandleCloseClear(&own);
        HandleCloseClear(&model);
        ArrayTruncate(&drawList, 0);
    }

    // The emblem rule every emblem change follows.
    void ApplyEmblem() {
        if (!own)
            return;
        // A stored record wins over the colour; a nonzero colour without a record gives the team
        // emblem. Having neither, or the hide bit, clears the emblem.
        if (!(display & kDollNoEmblem) && emblem)
            CpsSetEmblem(own, emblem, emblemColour);
        else if (!(display & kDollNoEmblem) && emblemColour)
            CpsSetTeamEmblem(own, emblemColour);
        else
            CpsClearEmblem(own);
    }
    void ReapplyEmblem() {
        if (External())
            return;
        EnsureComposite();
        // While the emblem is hidden, a change is only stored. SetDisplay applies it when the hide
        // bit goes off.
        if (!(display & kDollNoEmblem))
            ApplyEmblem();
    }

    void EnsureComposite() {
        if (own)
            return;
        CreateComposite();
    }

    // Needs own and model to be null, so callers close the old composite first. If creation fails,
    // own and shown both stay null and the next EnsureComposite tries again.
    void CreateComposite() {
        ASSERTMSG(!own && !model, "GmDoll: a composite made over another");
        HandleCloseClear(&shown);
        HandleCloseClear(&model);
        const uint32_t style = FrTestStyle(frame, ~0u);
        // An unset appearance gets a default word for creation only; the stored value stays 0, and
        // that is what OwnAppearance reports.
        const uint32_t word = appearance ? appearance : ChCliAppearanceEncodeField(3, 1);
        const uint32_t kind = (style & kGmDollAltKind) ? 7 : 6;
        own = CpsPlayerCreate(kind, (style & kGmDollDetail) ? 1 : 0, word, Vec3{0.0f, 0.0f, 0.0f}, &model, nullptr);
        if (!own)
            return;
        ApplyEmblem();
        // The mask is passed inverted: 0x5 goes out as 0xFFFFFFFA. A mask of 0 leaves the new
        // composite's parts as they were created.
        if (partMask)
            CpsSetPartMasks(own, ~partMask, kAllParts, ~partMask, kAllParts);
        // A duplicate gives shown its own handle, so CloseComposites can close both. It must exist
        // before the slots are replayed, because ApplySlot returns early without it.
        shown = HandleAs<HComposite>(HandleDuplicate(HandleOf(own)));
        ReapplySlots();
    }

    void ReapplySlots() {
        for (uint32_t s = 0; s < kCpsSlotCount; ++s) {
            // An item that no longer exists is zeroed in the stored array, so later replays don't
            // bring it back.
            if (items[s] && !ItCliItemExists(items[s]))
                items[s] = 0;
            ApplySlot(s, 0);
        }
        // The height is measured after the slots have been applied. A height of exactly zero is
        // skipped without a log line, while a height that GmDollNormalScale refuses is logged and
        // the model keeps its scale.
        if ((FrTestStyle(frame, ~0u) & kGmDollNormalise) && model) {
            float radius = 0.0f, top = 0.0f, bottom = 0.0f, scale = 0.0f;
            ModelGetExtents(model, camera.fixedFov, &radius, &top, &bottom);
            if (top - bottom != 0.0f) {
                if (GmDollNormalScale(top, bottom, &scale))
                    ModelSetScale(model, scale);
                else
                    LogPrintf(0, "GmDoll: a model of height %g cannot be scaled to 72 units; its own scale kept",
                              double(top - bottom));
            }
        }
        // One closing call on slot 0 carries kFinalSlot, after the loop has applied each slot
        // without it.
        ApplySlot(0, kFinalSlot);
    }

    void ApplySlot(uint32_t slot, uint32_t flags) {
        if (!shown)
            return;
        ASSERTMSG(model, "GmDoll: a slot set on a composite without its model");
        if (!model)
            return;
        // The display bits join whatever the caller passed: hiding slots 4 and 8 on the final call
        // gives 0x1 | 0x8 | 0x2 = 0xB.
        flags |= (display & kDollHideSlot4) ? 0x1 : 0;
        flags |= (display & kDollHideSlot7) ? 0x4 : 0;
        flags |= (display & kDollHideSlot8) ? 0x8 : 0;
        uint32_t passed[kCpsSlotCount];
        // The whole item array goes along even when one slot changes. For a handed-in composite
        // only items 0 and 1 are passed and the rest read as 0, though the stored values are kept.
        for (uint32_t s = 0; s < kCpsSlotCount; ++s)
            passed[s] = External() && s >= 2 ? 0 : items[s];
        UiCharModelSetItem(shown, model, passed, dyes, slot, flags);
    }

    // A slot set before there is a composite is stored and applied when one arrives; this call
    // doesn't create one. With the fixed-slots style the request is dropped without being stored.
    void GmDollSetSlot(uint32_t slot, uint32_t item, uint32_t dye, uint32_t flags) {
        if ((FrTestStyle(frame, ~0u) & kGmDollFixedSlots) || slot >= kCpsSlotCount)
            return;
        items[slot] = item;
        dyes[slot] = dye;
        ApplySlot(slot, flags);
    }

    void GmDollSetAppearance(uint32_t word) {
        const uint32_t old = appearance;
        appearance = word;
        if (External())
            return;
        EnsureComposite();
        // When the composite can't take the new word in place, it is closed and rebuilt from the
        // stored settings, which already hold that word.
        if (own && !CpsPlayerSetAppearance(own, word, nullptr)) {
            CloseComposites();
            CreateComposite();
        }
        const auto field = [](uint32_t w, uint32_t f) { return ChCliAppearanceDecodeField(f, w); };
        // Only a change of field 5 with field 3 unchanged, on a loaded model, makes the camera
        // jump. Other changes leave it to move to its targets over later draws.
        if (model && ModelIsLoaded(model) && field(old, 3) == field(word, 3) && field(old, 5) != field(word, 5)) {
            ArrayTruncate(&drawList, 0);
            // A zero-time update refreshes the model before the view is measured from it; the list
            // it fills is scratch and is thrown away.
            ModelUpdate(model, &drawList, 0.0f, 4);
            ArrayTruncate(&drawList, 0);
            RefreshZoomTargets();
            camera.fov.current = camera.fov.target;
            camera.aim = camera.aimTarget;
        }
    }

    void SetPartMask(uint32_t mask) {
        if (mask == partMask)
            return;
        partMask = mask;
        if (External())
            return;
        EnsureComposite();
        if (own)
            CpsSetPartMasks(own, ~mask, kAllParts, ~mask, kAllParts);
    }

    // The doll keeps its own copy, so the caller's record may go away after the message.
    void SetEmblem(const CpsEmblem *record) {
        if (emblem)
            MemFree(emblem);
        emblem = nullptr;
        if (record) {
            emblem = static_cast<CpsEmblem *>(MEM_ALLOC(28, 0));
            std::memcpy(emblem, record, 28);
        }
        ReapplyEmblem();
    }

    void SetDisplay(const GmDollDisplayRecord &d) {
        const uint32_t old = display;
        // Bits outside the mask keep their old value, and d.bits is added without being masked.
        // With old 0x3, mask 0x2 and bits 0x4 the result is 0x5 and the changed bits are 0x6. Only
        // slots whose hide bit changed are applied again.
        display = d.bits | (old & ~d.mask);
        const uint32_t changed = old ^ display;
        if ((changed & kDollNoEmblem) && own)
            ApplyEmblem();
        if (!shown)
            return;
        if (changed & kDollHideSlot4)
            ApplySlot(4, 0);
        if (changed & kDollHideSlot7)
            ApplySlot(7, 0);
        if (changed & kDollHideSlot8)
            ApplySlot(8, 0);
    }

    void Show(const HComposite *handle) {
        // Must be read before the handles are closed, since External looks at them. An empty
        // handle after a handed-in composite rebuilds the doll's own at once; after an own
        // composite it leaves nothing until a later request creates one.
        const bool wasExternal = External();
        CloseComposites();
        if (handle && *handle) {
            shown = HandleAs<HComposite>(HandleDuplicate(HandleOf(*handle)));
            model = CpsGetModel(shown);
            ReapplySlots();
        } else if (wasExternal) {
            CreateComposite();
        }
    }

    void GmDollZoom(float amount, const GmDollViewResult *zoomViewNow) { camera.Zoom(amount, zoomViewNow); }

    // The view's camera record; false without a loaded model.
    bool GmDollViewGet(uint32_t row, GmDollViewResult *r) {
        if (!model || row >= kGmDollViews || !ModelIsLoaded(model))
            return false;
        // A model that has never updated gets one zero-time step before its anchor and links are
        // read. The draw list is used only as scratch.
        if (!ModelHasUpdated(model)) {
            ModelUpdate(model, &drawList, 0.0f, 0);
            ArrayTruncate(&drawList, 0);
        }
        const GmDollViewRow &v = GmDollCameraView[row];
        r->fov = v.fov;
        r->faceLink = v.faceLink;
        // fmod keeps the sign: a yaw of 7.0 wraps to about 0.717, and -7.0 to about -0.717.
        r->wrappedYaw = std::fmod(camera.yaw.current, 6.2831855f);
        r->targetYaw = camera.yaw.target;
        float fitted = 0.0f;
        const bool fit = ModelGetViewAnchor(model, kLinkFitted, &r->focus, &fitted) != 0;
        Vec3 position{}, direction{0.0f, 1.0f, 0.0f};
        // The link is read only when the fitted anchor is missing or the view must face it. If it
        // yields no direction, +y is used.
        if (!fit || v.faceLink) {
            ModelGetLinkLocations(model, v.link, &linkPositions, &linkDirections);
            if (linkPositions.count)
                position = linkPositions.data[0];
            if (linkDirections.count)
                direction = linkDirections.data[0];
            // Up is negative z here, so subtracting the offset raises the focus: z of -100 with an
            // offset of 10 gives -110.
            if (!fit)
                r->focus = Vec3{position.x, position.y, position.z - v.focusOffset};
            if (v.faceLink)
                r->targetYaw = GmDollFaceYaw(r->wrappedYaw, direction.x, direction.y);
        }
        // An infinite field of view in the table means "fit to the model".
        if (std::isinf(v.fov)) {
            float h = 0.0f;
            if (fit) {
                h = ModelGetScale(model) * fitted;
            } else {
                float radius = 0.0f, top = 0.0f, bottom = 0.0f;
                ModelGetExtents(model, 1, &radius, &top, &bottom);
                // Top is measured upwards and z downwards, hence the minus sign. With scale 1, top
                // 70 and a link at z -40, the distance is |-70 + 40| = 30 and h is 21.
                h = std::fabs(-(ModelGetScale(model) * top) - position.z) * 0.7f;
            }
            r->fov = GmDollFitFov(h);
        }
        // Comes last so that it overrides both the table's value and a fitted one.
        if (camera.fixedFov)
            r->fov = kGmDollMinFov;
        r->eyeOffset = v.eyeOffset;
        return true;
    }

    // Without a loaded model the camera is given a null result. The render calls this again with
    // the camera's pending view once the model has loaded and updated.
    void GmDollSetView(uint32_t row, uint32_t snap) {
        if (row >= kGmDollViews)
            return;
        GmDollViewResult r{};
        camera.SetView(row, snap, GmDollViewGet(row, &r) ? &r : nullptr);
    }

    // Runs on each draw, so the aim follows a focus that moves with the model. A zoom view takes
    // precedence; the portrait view sets aim and target together, so the camera doesn't lag
    // behind.
    void RefreshZoomTargets() {
        GmDollViewResult r{};
        if (camera.zoomView != kGmDollNoView) {
            if (GmDollViewGet(camera.zoomView, &r))
                camera.ZoomTargets(r, false);
        } else if (camera.applied == kGmDollPortraitView && GmDollViewGet(kGmDollPortraitView, &r)) {
            camera.aim = camera.aimTarget = r.focus;
        }
    }

    void Lights() {
        // A nonzero material variant halves both lights: a secondary intensity of 1 becomes 0.5 *
        // 1 * 1.5 = 0.75.
        const float s = ModelGetMaterialVariant() ? 0.5f : 1.0f;
        for (uint32_t i = 0; i < 2; ++i) {
            const GmDollLightRow &row = kGmDollLights[i];
            uint8_t secondary[4], primary[4];
            ColourBytes(row.secondary, secondary);
            ColourBytes(row.primary, primary);
            GrLightSetSecondaryColor(lights[i], secondary, s * row.secondaryIntensity * 1.5f);
            GrLightSetColor(lights[i], primary, s * row.primaryIntensity);
            // The direction depends on the current yaw, so it has to be computed again whenever
            // the camera turns.
            const Vec3 d = GmDollLightDirection(camera.yaw.current, row.turn, row.tilt);
            GrLightSetDirection(lights[i], &d, 0);
        }
    }

    // Without a model nothing advances, neither the camera nor the pedestal. Every push below has
    // its pop at the end, so an early return added in between would leave the stacks unbalanced.
    void GmDollRender(float dt) {
        if (!model)
            return;
        camera.Advance(dt);
        if (pedestal)
            pedestal->Update(dt);
        if (ModelIsLoaded(model) && ModelHasUpdated(model) && camera.pending != kGmDollNoView)
            GmDollSetView(camera.pending, camera.pendingSnap);
        RefreshZoomTargets();
        const Vec3 eye = camera.Eye();
        Lights();
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, camera.aim, kUp);
        FrSetProjection(frame, 0, camera.fov.current, kGmDollFar);

        ArrayTruncate(&drawList, 0);
        ModelViewPush();
        // The ray through the screen centre depends on the view and projection just loaded, so
        // this must come after them and before ModelUpdate.
        const Vec3 origin = GrTransMapPoint(0, 0.0f, 0.0f), dir = GrTransScreenDirection(0.0f, 0.0f);
        ModelViewChanged(origin.x, origin.y, origin.z, dir.x, dir.y, dir.z);
        float step = dt;
        // A frozen model is still updated, with a step of 0, so it stays in the draw list. The
        // draw in which the freeze runs out is held entirely: 0.05 s left and a dt of 0.1 still
        // gives a step of 0.
        if (freeze > 0.0f) {
            freeze -= dt;
            step = 0.0f;
        }
        if (partMask != kStopped)
            ModelUpdate(model, &drawList, step, 0);
        ModelViewPop();

        // Taken before the pedestal is appended, so grouping and the light zone touch only the
        // character's models, and this number is also the pedestal's index.
        const uint32_t characters = drawList.count;
        if (characters) {
            GrModelGroup(characters, drawList.data);
            GrModelSetLightZone(characters, drawList.data, zone);
        }
        GrDeviceFogPush(nullptr);
        const uint32_t black = 0;
        GrDeviceSetFog(nullptr, &black, 0.0f, 0.0f);
        GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
        const uint32_t style = FrTestStyle(frame, ~0u);
        // The pedestal waits while the device still has creations to send.
        const bool withPedestal =
            (style & kGmDollPedestal) && pedestal && pedestal->model && !GrDeviceHasPendingList(nullptr);
        // Here the pedestal is drawn alone before the character. With 3 character models it sits
        // at index 3, is rendered as a single model, and the list is cut back to 3. In the other
        // branch everything goes out in one call.
        if (style & kGmDollDepthFirst) {
            GrDeviceClear(nullptr, kClearDepth, &kBlack);
            if (withPedestal) {
                pedestal->Append(&drawList);
                GrDeviceRenderModels(nullptr, 1, &drawList.data[characters], 0);
                ArrayTruncate(&drawList, characters);
            }
            if (characters)
                GrDeviceRenderModels(nullptr, characters, drawList.data, 0);
        } else {
            if (withPedestal)
                pedestal->Append(&drawList);
            GrDeviceClear(nullptr, kClearDepth, &kBlack);
            if (drawList.count)
                GrDeviceRenderModels(nullptr, drawList.count, drawList.data, 0);
        }
        GrDeviceFogPop(nullptr);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }

    uint32_t appearance = 0;
    Pedestal *pedestal = nullptr;
    HComposite shown = nullptr;
    uint32_t partMask = 0;
    HComposite own = nullptr;
    FrSize size{};
    uint32_t items[kCpsSlotCount] = {};
    uint32_t dyes[kCpsSlotCount] = {};
    HGrLight lights[2] = {};
    HGrLightZone zone = nullptr;
    HModel model = nullptr;
    uint32_t rotation = 1;
    // Refilled by each render and borrowed as scratch by the zero-time updates, so nothing in it
    // may be relied on between calls.
    CArray<HGrModel> drawList{64};
    // Seconds of animation still to be held, counted down by the render.
    float freeze = 0.0f;
    CpsEmblem *emblem = nullptr;
    uint32_t emblemColour = 0;
    uint32_t display = 0;
    CArray<Vec3> linkPositions, linkDirections;
};

}  // namespace

uintptr_t GmDollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The dolls of the speech windows, blurbs and cards are found by name in
    // the captures' frame trees and triggers.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(GmDollProc, CGmDoll::kProcName);
    return CtlInstance<CGmDoll>::Proc(msg, value, out);
}

const GmDollCamera *GmDollGetCamera(HFrame doll) {
    const CGmDoll *d = doll ? CtlInstanceOf<CGmDoll>(doll) : nullptr;
    return d ? &d->camera : nullptr;
}

uint32_t GmDollPedestalStaged(HFrame doll) {
    const CGmDoll *d = doll ? CtlInstanceOf<CGmDoll>(doll) : nullptr;
    return d && d->PedestalStaged() ? 1u : 0u;
}

// 0 can mean no doll, a handed-in composite, or an appearance that was never set.
uint32_t GmDollGetAppearance(HFrame doll) {
    const CGmDoll *d = doll ? CtlInstanceOf<CGmDoll>(doll) : nullptr;
    return d ? d->OwnAppearance() : 0;
}

uint32_t GmDollShowAgentRecord(HFrame doll, uint32_t agentId) {
    // The record's first word is the appearance; words 1..5 the visible
    // items (model in the low half, colouring in the high half), 6..10
    // each item's second value.
    const uint32_t appearance = ChCliAgentGetRecordValue(agentId);
    // Returns before any message is sent, so the doll keeps what it was showing.
    if (!appearance)
        return 0;
    // Must come first: it drops a handed-in composite, under which the appearance would only be
    // stored and the item models ignored. It also closes an own composite, so item models set on
    // that one don't carry over.
    FrSendMsg(doll, kGmDollMsgShow, 0, nullptr);
    FrSendMsg(doll, kGmDollMsgAppearance, appearance, nullptr);
    for (uint32_t i = 0; i < kGmDollVisibleItems; ++i) {
        const uint32_t entry = ChCliAgentGetStatB(agentId, i);
        // An entry of 0x00030102 gives item model 0x102 (258) and colouring 3. Entries whose model
        // is 0 are skipped. The record lives on the stack for one send, and the handler reads it
        // during the call.
        if (const GmDollItemModelRecord item{entry & 0xFFFFu, entry >> 16, ChCliAgentGetStatA(agentId, i)};
            item.itemModel)
            FrSendMsg(doll, kGmDollMsgItemModel, reinterpret_cast<uintptr_t>(&item), nullptr);
    }
    return 1;
}
