// The creation screen's step bar: a row of six markers, one per step, the
// passed steps marked, the current one stretched under its name. Clicking a
// marker jumps to its step; every step change sets the pre-game camera for
// the step (the close view for the appearance, the whole body for the body
// and the character-select view for the name).
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiInt.h"
#include "Ui/UiPregameApi.h"

namespace ui_cr_state {

// Also the bound on child ids: the bar creates its markers with ids 0 to kMarkers - 1, so a
// marker's id is its step.
constexpr uint32_t kMarkers = kCrStepCount;
constexpr uint32_t kMarkerStyle = 256, kMarkerFont = 8;
constexpr uint32_t kLabelStyle = 0x20300, kLabelFont = 7, kLabelId = 1;
// Text ids indexed by step. A smaller step count fails to compile, but a larger one would quietly
// leave the added steps with id 0.
constexpr uint32_t kLabels[kMarkers] = {348, 349, 351, 346, 347, 350};
// The two caps together equal kSide, so the current marker's extra width is exactly its label's
// and the label fits between the caps.
constexpr float kSide = 32.0f, kCap = 16.0f, kLabelDrop = 9.0f;
constexpr uint32_t kCellsFile = 144533, kBarFile = 164424;
constexpr uint32_t kCellEmpty = 2, kCellPassed = 1;
constexpr uint32_t kBarLayer = 1, kBarOp = 7;
constexpr uint32_t kMaxKind = 2;

// The camera of the pre-game for a step; the creation's close views once
// the appearance has been seen, else the log-in view for the first steps.
uint32_t CameraFor(uint32_t step, uint32_t *closeViewSeen) {
    switch (step) {
    case 5:
        *closeViewSeen = 1;
        return 3;
    case 3:
        *closeViewSeen = 1;
        return 2;
    case 4:
        *closeViewSeen = 1;
        return 1;
    default:
        // The flag is sticky: step 1 gives 0 on a fresh screen, but 3 once step 3, 4 or 5 has been
        // visited.
        return *closeViewSeen ? 3 : 0;
    }
}

// The image list of the markers, shared by every marker while any lives.
HFrameImageList g_cells = nullptr;

// Lives on the creating loop's stack, so a marker must copy what it needs during OnCreate and keep
// no pointer to it.
struct MarkerParam {
    uint32_t index, step, kind;
};

// One step's marker. It learns the current step only through kCrMarkerMsgStep, and its size, label
// and drawing all follow from comparing that with its own step.
class CrMarker : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrStateMarker";

    void OnCreate(uintptr_t word) override {
        const auto *p = reinterpret_cast<const MarkerParam *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(p && p->step < kMarkers && p->kind <= kMaxKind, "CrState: a marker's step or kind");
        // A rejected parameter leaves ownStep at 0, which keeps the label lookup in OnInitialize
        // within the table.
        if (!p || p->step >= kMarkers)
            return;
        ownStep = p->step;
        kind = p->kind <= kMaxKind ? p->kind : 0;
    }
    void OnInitialize() {
        const HFrame label = FrCreate(frame, kLabelStyle, kLabelId, CtlTextProc, 0, nullptr);
        FrSetFont(label, kLabelFont);
        CtlTextSetText(label, TextEncodeId(kLabels[ownStep]));
        // Hidden until a step message names this marker's step.
        FrShow(label, 0);
    }
    void OnHover(uintptr_t on) override { hover = on ? 1 : 0; }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize size{kSide, kSide};
        // With a label 80 wide the current marker asks for 112 by 32, the others for 32 by 32.
        if (current == ownStep)
            size.w += LabelSize().w;
        *m.desired = size;
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame label = FrGetChild(frame, kLabelId);
        if (!label)
            return;
        const FrSize size = LabelSize();
        const float top = (a.clientHeight - kSide) / 2.0f + kLabelDrop;
        // Turns the drop from the upper edge into a y counted from the lower one: in a marker 32
        // high, a label 12 high gets top 9 and y 32 - 9 - 12 = 11.
        const FrPoint at{(a.clientWidth - size.w) / 2.0f, a.clientHeight - top - size.h};
        FrSetRect(label, &at, &size);
    }
    void OnDraw(const FrDrawParams &d) override {
        // The current marker draws only its bar, on layer 1; the others draw only cells, on layer
        // 0.
        if (current == ownStep) {
            if (d.layers & (1u << kBarLayer))
                DrawBar(d.width, d.height);
            return;
        }
        if (!(d.layers & 1) || !g_cells)
            return;
        const FrQuadRect q{(d.width - kSide) / 2.0f, (d.height - kSide) / 2.0f, (d.width + kSide) / 2.0f,
                           (d.height + kSide) / 2.0f};
        // The empty cell goes down first for passed and coming steps alike; a passed step then
        // adds its mark over it.
        FrAddImgListImage(frame, &q, g_cells, kCellEmpty, 0, nullptr);
        if (ownStep < current)
            FrAddImgListImage(frame, &q, g_cells, kCellPassed, 0, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // A click on the label is a click on the marker.
        if (n.code == kFrNotifyMouseDown)
            FrNotifyParent(frame, kFrNotifyMouseDown, n.data, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kCrMarkerMsgStep)
            return false;
        current = UiArg<kCrMarkerMsgStep>(value);
        if (const HFrame label = FrGetChild(frame, kLabelId))
            FrShow(label, current == ownStep ? 1 : 0);
        FrInvalidate(frame);
        // Repainting alone is not enough: becoming or ceasing to be the current step changes the
        // marker's width.
        FrInvalidateSize(frame);
        return true;
    }

private:
    FrSize LabelSize() const {
        FrSize size{0.0f, 0.0f};
        if (const HFrame label = FrGetChild(frame, kLabelId))
            FrMeasureUnbounded(&size, label);
        return size;
    }
    // Three quads across the marker: the caps keep the picture's ends, the
    // middle stretches its centre column.
    void DrawBar(float width, float height) {
        // At width 112 the edges are 0, 16, 96 and 112. Both inner edges sample u 0.5, so only the
        // middle quad stretches; at width 32 it shrinks to nothing.
        const float xs[4] = {0.0f, kCap, width - kCap, width};
        const float us[4] = {1.0f / 64.0f, 0.5f, 0.5f, 63.0f / 64.0f};
        FrMeshVertex v[8];
        for (uint32_t k = 0; k < 4; ++k) {
            v[2 * k] = FrMeshVertex{xs[k], 0.0f, us[k], 63.0f / 64.0f};
            v[2 * k + 1] = FrMeshVertex{xs[k], height, us[k], 1.0f / 64.0f};
        }
        // Even vertices lie at y 0 and odd ones at the full height; each quad takes two
        // neighbouring pairs and splits into two triangles.
        static const uint16_t kIndices[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
        FrAddMesh(frame, 8, v, 18, kIndices, FileIdName(kBarFile).name, kBarOp, 0, kBarLayer, nullptr);
    }

    uint32_t current = kCrStepNone;
    uint32_t hover = 0;
    uint32_t kind = 0;
    uint32_t ownStep = 0;
};

// The class messages must reach the image list helper as well as the instance code, since the list
// belongs to the class and not to one marker.
uintptr_t MarkerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    UiClassImageList(
        msg, &g_cells,
        UiClassImageListArt{kCellsFile, {32, 32}, {64, 64}, 0, 4, "CrState: the marker cells exist already"});
    return UiCtlInstance<CrMarker>::Proc(msg, value, out);
}

// Owns the row of markers and keeps no step of its own: a click writes the step to the context,
// and Refresh reads it back for the markers and the camera.
class CrState : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrState";

    void OnCreate(uintptr_t word) override {
        cr = reinterpret_cast<CrContext *>(*reinterpret_cast<const uintptr_t *>(word));
    }
    void OnInitialize() {
        for (uint32_t i = 0; i < kMarkers; ++i) {
            const MarkerParam p{i, i, 1};
            const HFrame m = FrCreate(frame, kMarkerStyle, i, MarkerProc, uintptr_t(&p), nullptr);
            FrSetFont(m, kMarkerFont);
        }
        // Needs the markers to exist already: it gives them their first step, as they have heard
        // none yet.
        Refresh();
        FrRegisterMsg(frame, CR_MSG_STEP);
        FrRegisterMsg(frame, CR_MSG_PROFESSION);
        FrSetOrder(frame, 1);
    }
    void OnDraw(const FrDrawParams &d) override {
        if (d.layers & (1u << kUiArtBandLayer))
            UiArtDrawBand(frame, d.width, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // Measures the whole row before placing anything, since centring needs the total. Five
        // markers of 32 and one of 112 make 272; in a width of 800 they start at x 264. A missing
        // marker counts as width 0.
        FrSize sizes[kMarkers] = {};
        float total = 0.0f;
        for (uint32_t i = 0; i < kMarkers; ++i) {
            if (const HFrame m = FrGetChild(frame, int32_t(i)))
                FrMeasureUnbounded(&sizes[i], m);
            total += sizes[i].w;
        }
        FrPoint at{(a.clientWidth - total) / 2.0f, 0.0f};
        for (uint32_t i = 0; i < kMarkers; ++i) {
            if (const HFrame m = FrGetChild(frame, int32_t(i)))
                FrSetRect(m, &at, &sizes[i]);
            at.x += sizes[i].w;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId >= kMarkers || n.code != kFrNotifyMouseDown || !cr)
            return;
        // Only the main button's press: the frame system tells the press
        // with its mouse record.
        if (const auto *m = reinterpret_cast<const FrMouseMsg *>(n.data); m && m->button != 0)
            return;
        CrSetStep(cr, n.childId);
        Refresh();
        UiPlaySound(FileIdName(kCrClickSound).name, 0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != CR_MSG_STEP && msg->id != CR_MSG_PROFESSION)
            return false;
        Refresh();
        return false;  // the other creation frames hear it too
    }

private:
    void Refresh() {
        if (!cr)
            return;
        const uint32_t step = CrGetStep(cr);
        // A step outside the row leaves the markers as they were, but the camera is still set
        // below.
        if (step < kMarkers) {
            for (uint32_t i = 0; i < kMarkers; ++i)
                if (const HFrame m = FrGetChild(frame, int32_t(i)))
                    FrSendMsg(m, kCrMarkerMsgStep, UiWord<kCrMarkerMsgStep>(step), nullptr);
            // The markers' widths have changed, so the row has to be centred again.
            FrInvalidateLayout(frame);
        }
        const uint32_t mode = CameraFor(step, &closeViewSeen);
        if (const HFrame pregame = CrGetPreGame(cr))
            FrSendMsg(pregame, kUiPregameMsgCameraMode, UiWord<kUiPregameMsgCameraMode>(mode), nullptr);
    }

    CrContext *cr = nullptr;
    // Kept for the life of the bar and never reset, so going back to an early step does not bring
    // back camera mode 0.
    uint32_t closeViewSeen = 0;
};

}  // namespace ui_cr_state

uintptr_t CrStateProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<ui_cr_state::CrState, CrStateProc>(msg, value, out);
}

// Ties an image list to a frame class: built on class init, closed on class shutdown, other
// messages ignored. The caller supplies the variable, which must be null at init; a list already
// there is kept rather than overwritten, which would lose its handle.
void UiClassImageList(const FrameMsg *msg, HFrameImageList *list, const UiClassImageListArt &art) {
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!*list, art.owner);
        if (!*list)
            *list = FrImgListCreateGrid(kImgFmtArgb8888, 7, art.stageFlags, &art.cell, &art.image,
                                        FileIdName(art.fileId).name, art.cells);
    } else if (msg->id == kFrMsgClassShutdown) {
        if (*list)
            HandleClose(HandleOf(*list));
        *list = nullptr;
    }
}
