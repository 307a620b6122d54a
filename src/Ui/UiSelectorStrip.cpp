// The selector strip of character select: one card per character slot on
// the card-select control (its child 0), each filled card showing a live
// portrait of its character, rendered every frame into a small target in
// front of a backdrop of the region of the character's last map, and a
// band of its own under the cards.
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCardSelectInt.h"
#include "Ui/UiGameApi.h"

namespace ui_selector_strip {

// Keeps a list of character entries in step with the cards of a child control and paints a
// portrait for each filled card on view. Messages from the parent reach OnMessage, which changes
// the entries and sends the matching message to the cards; a choice made on a card travels back
// through OnNotifyChild to the parent. On each render message OnRender draws portraits into a ring
// of shared targets and gives each card the material of its target. An entry's index is also its
// card's index, so both lists must grow and empty together. Without usable render targets the
// cards simply keep their frame material.
constexpr uint32_t kRingSize = 8;
constexpr uint32_t kPortraitSide = 128;
constexpr uint32_t kDeviceCaps = 19, kCapsTargets = 0x80000;
constexpr uint32_t kFrameTextureFlags = 0x20;
// One opaque layer, clamped, two-sided and without fog.
constexpr uint32_t kFaceStage = 384, kFaceFlags = 384, kBackdropFlags = 448;
constexpr uint32_t kBandTextureFlags = 0x30, kBandOp = 7, kBandStage = 402, kBandFlags = 992;
constexpr uint32_t kBandFormat = 257;  // position, one texture pair
constexpr uint32_t kBandLayer = 0;
constexpr uint32_t kCardsStyle = 128;
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kNoMap = 877, kLastRegion = 26, kFallbackRegion = 7;
constexpr float kPortraitFov = 0.21055f, kPortraitFar = 1000.0f;
const Vec3 kHeadFallback{0.0f, 0.0f, -60.0f};
const Vec3 kEyeOffset{0.0f, 77.0771f, 27.7277f};
const Vec3 kPortraitUp{0.0f, 0.0f, -1.0f};
const CardSelectParam kCards{0.4f, 0.4f, 0.0f, 1.0f, 1.0f, 8};

// The backdrop of each region of the last map.
constexpr uint32_t kBackdrops[kLastRegion + 1] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420, 164408, 164416, 164412, 256676, 256674,
    256670, 256672, 256678, 283980, 283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};

// The region of a stored summary's last map (7 when it does not decode or
// names no known map).
uint32_t RegionOf(uint32_t size, const uint8_t *bytes) {
    // The tests run in order, so the summary is decoded only when there are bytes, and the map is
    // looked up only for a number below kNoMap. Every result is at most kLastRegion, so callers
    // index kBackdrops with it unchecked.
    UiChSummary s{};
    uint32_t error = 0;
    if (!bytes || !size || !UiChSummaryDecode(&s, size, bytes, &error) || s.mapId >= kNoMap)
        return kFallbackRegion;
    const MissionDef *m = ConstGetMission(s.mapId);
    return m && m->region <= kLastRegion ? m->region : kFallbackRegion;
}

// The caller owns the returned material. Users of file textures close their texture handle
// straight afterwards, relying on the material to hold its own reference.
HGrMaterial FaceMaterial(HGrTexture texture, uint32_t flags) {
    const uint32_t op = 0, stage = kFaceStage;
    return GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, flags, 0);
}

// One filled card. It holds a reference on the model and owns the backdrop, and the destructor
// gives up both; a copy would release them twice, so entries are handled by pointer. The two
// arrays at the end are scratch space for Portrait, kept to reuse their storage from frame to
// frame.
struct Entry {
    char16_t name[kUiSelectorNameUnits] = {};
    CArray<uint8_t> summary{64};
    UiChModel *model = nullptr;
    HGrModel backdrop = nullptr;
    CArray<HGrModel> drawList{64};
    CArray<Vec3> headPositions{4};

    Entry(const UiSelectorSlot &slot) {
        // The array starts zeroed, so a shorter name ends in a terminator. One that fills every
        // unit has none, which is why Named limits its comparison to the same count. slot.name
        // must not be null; Append checks that.
        for (uint32_t i = 0; i < kUiSelectorNameUnits && slot.name[i]; ++i)
            name[i] = slot.name[i];
        for (uint32_t i = 0; slot.summary && i < slot.summarySize; ++i)
            ArrayPush(&summary, slot.summary[i]);
        model = slot.model;
        // Taken here and released in the destructor, so the model outlives the caller's own
        // reference.
        if (model)
            UiChModelAddRef(model);
        const uint32_t region = RegionOf(summary.count, summary.data);
        HGrTexture texture = GrTextureCreateFromFile(FileIdName(kBackdrops[region]).name, 0);
        HGrMaterial material = FaceMaterial(texture, kBackdropFlags);
        backdrop = GrBuildQuadModel(RectF{-1.0f, -1.0f, 1.0f, 1.0f}, 0, GrBuildQuadArgs{0.0f, material});
        HandleCloseSafe(HandleOf(texture));
        HandleCloseSafe(HandleOf(material));
        // The backdrop fills whatever target it is drawn into: its own
        // orthographic group over the unit square.
        GrTransPush(GR_TRANS_MODEL);
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(backdrop, 0);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        // These are the same bounds as the quad's, so the quad covers the whole target whatever
        // camera the portrait uses. The pops below put back the transforms that were current
        // before.
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{-1.0f, -1.0f, 1.0f, 1.0f}, 1.0f);
        GrModelGroup(1, &backdrop);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_MODEL, 1);
    }
    ~Entry() {
        if (model)
            UiChModelRelease(model);
        HandleCloseSafe(HandleOf(backdrop));
    }
    bool Named(const char16_t *other) const { return StrCompareW(name, other, kUiSelectorNameUnits) == 0; }
};

class CUiSelectorStrip : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiSelectorStrip";

    CUiSelectorStrip() {
        HGrTexture texture = GrTextureCreateFromFile(FileIdName(kUiSelectorFrameTexture).name, kFrameTextureFlags);
        frameMaterial = FaceMaterial(texture, kFaceFlags);
        HandleCloseSafe(HandleOf(texture));
        // Targets are tried only when the device reports the capability; otherwise
        // portraitsEnabled stays false and OnRender does nothing.
        if (GrDeviceGetParam(nullptr, kDeviceCaps) & kCapsTargets)
            MakeRing();
    }
    ~CUiSelectorStrip() {
        ClearEntries();
        ReleaseRing();
        HandleCloseSafe(HandleOf(frameMaterial));
    }

    void OnInitialize() {
        // The parameter is a local passed by address, so it is valid only during the FrCreate
        // call.
        CardSelectParam cards = kCards;
        FrCreate(frame, kCardsStyle, 0, UiCardSelectProc, uintptr_t(&cards), nullptr);
        FrRegisterMsg(frame, kFrMsgRender);
    }

    void OnDraw(const FrDrawParams &d) override {
        if (d.layers & (1u << kBandLayer))
            DrawBand(d.width, d.height);
    }

    void OnShowChanged(uintptr_t shown) override {
        // Restarts the cards each time the strip appears; hiding it sends nothing.
        if (shown)
            if (const HFrame cards = Cards())
                FrSendMsg(cards, kCardSelectMsgRestart, 0, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Only a choice from child 0 that carries data is passed on.
        if (n.childId != 0 || n.code != kCardSelectChosen || !n.data)
            return;
        const auto *words = reinterpret_cast<const uint32_t *>(n.data);
        const uint32_t slot = words[1];
        ASSERTMSG(slot < entries.count, "UiSelectorStrip: a choice past the slots");
        if (slot >= entries.count)
            return;
        // An empty slot is reported too, with a null name, so the parent can tell it from a
        // character. The choice lives on the stack and the name belongs to the entry, so a
        // receiver that needs them later must copy them.
        const Entry *e = entries.data[slot];
        const UiSelectorChoice choice{e ? e->name : nullptr, words[0], slot};
        FrNotifyParent(frame, kUiSelectorChosen, uintptr_t(&choice), nullptr);
    }

    void OnRender(const FrRenderMsg &) override {
        if (!FrIsShown(frame) || !portraitsEnabled)
            return;
        const HFrame cards = Cards();
        for (uint32_t i = 0; cards && i < entries.count; ++i) {
            Entry *e = entries.data[i];
            // Reset for each card, so a query that is left unanswered counts as out of view.
            uint32_t on = 0;
            FrSendMsg(cards, kCardSelectMsgInWindow, UiWord<kCardSelectMsgInWindow>(i), &on);
            if (!e || !on)
                continue;
            // The ring moves on only for portraits that are drawn. With three cards on view,
            // successive frames use targets 0 to 2, then 3 to 5, then 6, 7 and 0. A card's target
            // therefore changes, and its material must be sent again each time. More than eight
            // portraits in one frame would draw over the first ones.
            ring = (ring + 1) % kRingSize;
            Portrait(e, targets[ring]);
            const CardMaterialParam material{i, targetMaterials[ring]};
            FrSendMsg(cards, kCardSelectMsgMaterial, UiWord<kCardSelectMsgMaterial>(&material), nullptr);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kUiSelectorMsgAppend:
            Append(UiArg<kUiSelectorMsgAppend>(value));
            return true;
        case kUiSelectorMsgClear:
            // The cards and the entries are emptied together, so the next append is slot 0 in
            // both.
            if (const HFrame cards = Cards())
                FrSendMsg(cards, kCardSelectMsgRemoveAll, 0, nullptr);
            ClearEntries();
            return true;
        case kUiSelectorMsgSelect: {
            const char16_t *name = UiArg<kUiSelectorMsgSelect>(value);
            // A null name gives -1, which is sent on to the cards as 0xFFFFFFFF. A name that is
            // not found also gives -1, but returns before anything is sent.
            const int32_t slot = name ? Find(name) : -1;
            if (name && slot < 0)
                return true;  // not listed: the selection stays
            if (const HFrame cards = Cards())
                FrSendMsg(cards, kCardSelectMsgSelect, UiWord<kCardSelectMsgSelect>(uint32_t(slot)), nullptr);
            return true;
        }
        case kUiSelectorMsgSelected: {
            // Stays -1 when there is no card control to ask.
            int32_t selected = -1;
            if (const HFrame cards = Cards())
                FrSendMsg(cards, kCardSelectMsgSelected, 0, &selected);
            if (out)
                *static_cast<int32_t *>(out) = selected;
            return true;
        }
        case kUiSelectorMsgEmpty:
            Empty(UiArg<kUiSelectorMsgEmpty>(value));
            return true;
        case kUiSelectorMsgRename:
            if (const UiSelectorRename *r = UiArg<kUiSelectorMsgRename>(value)) {
                const int32_t slot = Find(r->oldName);
                // Copies every unit, including those after the terminator, so no tail of a longer
                // old name remains. The model, the summary and the backdrop are left as they are.
                if (slot >= 0)
                    for (uint32_t i = 0; i < kUiSelectorNameUnits; ++i)
                        entries.data[slot]->name[i] = r->newName[i];
            }
            return true;
        default:
            return false;
        }
    }

private:
    HFrame Cards() const { return FrGetChild(frame, 0); }
    // Skips empty slots and returns the lowest match, so of two equal names only the first can be
    // selected, renamed or emptied.
    int32_t Find(const char16_t *name) const {
        for (uint32_t i = 0; i < entries.count; ++i)
            if (entries.data[i] && entries.data[i]->Named(name))
                return int32_t(i);
        return -1;
    }

    // ---------------------------------------------------------------- slots
    void Append(const UiSelectorSlot *slot) {
        // A null slot or name still adds a null entry and a card, because leaving it out would
        // shift the index of every later character. The card starts with the frame material, which
        // the first portrait replaces.
        ArrayPush(&entries, slot && slot->name ? new Entry(*slot) : static_cast<Entry *>(nullptr));
        const CardAddParam card{1, frameMaterial, 0.0f, 0.0f, 1.0f, 1.0f};
        if (const HFrame cards = Cards())
            FrSendMsg(cards, kCardSelectMsgAdd, UiWord<kCardSelectMsgAdd>(&card), nullptr);
    }
    void Empty(const char16_t *name) {
        const int32_t slot = name ? Find(name) : -1;
        if (slot < 0)
            return;
        // The slot stays in the list as null, so later slots keep their numbers. The card must get
        // the frame material back, since OnRender skips null entries and the last portrait would
        // stay on it.
        delete entries.data[slot];
        entries.data[slot] = nullptr;
        const CardMaterialParam material{uint32_t(slot), frameMaterial};
        if (const HFrame cards = Cards())
            FrSendMsg(cards, kCardSelectMsgMaterial, UiWord<kCardSelectMsgMaterial>(&material), nullptr);
    }
    // Entries are owned here, and deleting the null ones does nothing.
    void ClearEntries() {
        for (uint32_t i = 0; i < entries.count; ++i)
            delete entries.data[i];
        ArrayTruncate(&entries, 0);
    }

    // ------------------------------------------------------------ portraits
    void MakeRing() {
        GrDeviceFlush(nullptr);
        uint32_t made = 0;
        bool ok = true;
        for (; made < kRingSize && ok; ++made) {
            targets[made] = GrTextureCreateTarget(ImgSize{kPortraitSide, kPortraitSide}, 1);
            GrDeviceSetRenderTarget(nullptr, targets[made], 1);
            ok = targets[made] && GrDeviceFlush(nullptr);
        }
        // Binds the null target again before any return, so later drawing does not go to the last
        // one tried.
        GrDeviceSetRenderTarget(nullptr, nullptr, 1);
        GrDeviceFlush(nullptr);
        if (!ok) {
            LogPrintf(2, "UiSelectorStrip: the portrait targets could not be made; the cards keep their frames");
            ReleaseRing();
            return;
        }
        for (uint32_t i = 0; i < kRingSize; ++i)
            targetMaterials[i] = FaceMaterial(targets[i], kFaceFlags);
        portraitsEnabled = true;
    }
    // Also runs from the destructor when the ring was never made, and after a partial one, so it
    // relies on both arrays starting as null.
    void ReleaseRing() {
        for (uint32_t i = 0; i < kRingSize; ++i) {
            HandleCloseClear(&targetMaterials[i]);
            HandleCloseClear(&targets[i]);
        }
        portraitsEnabled = false;
    }
    // Draws one entry into target with a camera of its own, then puts back the render target and
    // the three transforms. An entry without a model shows just its backdrop.
    void Portrait(Entry *e, HGrTexture target) {
        ArrayTruncate(&e->headPositions, 0);
        CArray<Vec3> directions{4};
        if (e->model)
            UiChModelGetLinkLocations(e->model, kUiSelectorHeadLink, &e->headPositions, &directions);
        // The first head link position is the point looked at. With the fallback the eye is at (0,
        // 77.0771, -32.2723); as up is negative z, the camera sits below the head and looks
        // slightly upwards.
        const Vec3 at = e->headPositions.count ? e->headPositions.data[0] : kHeadFallback;
        const Vec3 eye = Vec3Add(at, kEyeOffset);
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, at, kPortraitUp);
        // Half the width of the view at the far distance: tan(0.105275) * 1000 is about 105.7. The
        // eye is about 81.9 from the head, so roughly 8.7 units show on each side of it.
        const float w = std::tan(kPortraitFov / 2.0f) * kPortraitFar;
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{-w, -w, w, w}, kPortraitFar);
        // The level of detail follows the portrait's camera.
        const Vec3 from = GrTransMapPoint(0, 0.0f, 0.0f), along = GrTransScreenDirection(0.0f, 0.0f);
        ModelViewChanged(from.x, from.y, from.z, along.x, along.y, along.z);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        ArrayTruncate(&e->drawList, 0);
        if (e->model)
            UiChModelGetDrawList(e->model, &e->drawList);
        // Grouped under the portrait's camera before the backdrop joins the list, because the
        // backdrop already has its own orthographic group from the Entry constructor.
        if (e->drawList.count)
            GrModelGroup(e->drawList.count, e->drawList.data);
        ArrayPush(&e->drawList, e->backdrop);
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, target, 1);
        const uint32_t black = 0;
        GrDeviceClear(nullptr, kClearDepth, &black);
        GrDeviceRenderModels(nullptr, e->drawList.count, e->drawList.data, 0);
        GrDeviceSetRenderTarget(nullptr, nullptr, 1);
        GrDeviceFlush(nullptr);
        GrTransPop(GR_TRANS_MODEL, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }

    // ----------------------------------------------------------------- band
    // Four columns of two vertices: the band's ends stretch, its middle
    // repeats; a frame narrower than two ends shows two halves meeting in
    // the middle.
    void DrawBand(float width, float height) {
        // Five floats in this order match kBandFormat; the geoset is built straight from this
        // memory.
        struct Vertex {
            float x, y, z, u, v;
        };
        float c = 502.0f, u = 0.98046875f;
        // True below a width of 1004, where two ends of 502 no longer fit. At 800, c is 400 and u
        // about 0.797, so the columns stand at 0, 400, 400 and 800 and the middle quad has no
        // width.
        if (width - 502.0f < 502.0f) {
            c = width / 2.0f;
            u = c * 0.001992032f;
        }
        // At a width of 1200 the columns stand at 0, 502, 698 and 1200. Both inner columns share
        // one u, so the middle shows a single texture column all the way across, and u falls again
        // on the right, which mirrors the left end.
        const float xs[4] = {0.0f, c, width - c, width}, us[4] = {1.0f / 1024.0f, u, u, 0.0f};
        Vertex v[8];
        for (uint32_t k = 0; k < 4; ++k) {
            v[2 * k] = Vertex{xs[k], height, 0.0f, us[k], 1.0f / 512.0f};
            v[2 * k + 1] = Vertex{xs[k], height - 256.0f, 0.0f, us[k], 511.0f / 512.0f};
        }
        // Two triangles for each of three quads; quad k uses vertices 2k to 2k + 3, so neighbours
        // share an edge.
        static const uint16_t kIndices[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
        HGrTexture texture = GrTextureCreateFromFile(FileIdName(kUiSelectorBandTexture).name, kBandTextureFlags);
        const uint32_t op = kBandOp, stage = kBandStage;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kBandFlags, 0);
        const HHandle geometry = HandleOf(GrGeosetCreate(8, kBandFormat, v, 18, kIndices, 0));
        HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        GrTransPush(GR_TRANS_MODEL);
        // The transform is set under an identity matrix, so the vertices stay in the frame's own
        // coordinates.
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(model, 0);
        GrTransPop(GR_TRANS_MODEL, 1);
        FrAddModels(frame, 1, &model, kBandLayer);
        // Everything is built anew for each draw, so these handles are dropped once the frame has
        // been given the model.
        HandleCloseSafe(HandleOf(model));
        HandleCloseSafe(geometry);
        HandleCloseSafe(HandleOf(material));
        HandleCloseSafe(HandleOf(texture));
    }

    // Owned pointers, indexed like the cards; null marks an empty card.
    CArray<Entry *> entries{8};
    HGrMaterial frameMaterial = nullptr;
    // Starts at the last index so that the first portrait uses target 0.
    uint32_t ring = kRingSize - 1;
    HGrTexture targets[kRingSize] = {};
    HGrMaterial targetMaterials[kRingSize] = {};
    bool portraitsEnabled = false;
};

}  // namespace ui_selector_strip

uintptr_t UiSelectorStripProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_selector_strip::CUiSelectorStrip>::Proc(msg, value, out);
}

// Uses the same lookup as Entry, so the file named here is the one shown behind the portrait. A
// null or empty summary gives region 7, which is file 164404.
uint32_t UiSelectorBackdropFile(uint32_t size, const uint8_t *summary) {
    return ui_selector_strip::kBackdrops[ui_selector_strip::RegionOf(size, summary)];
}
