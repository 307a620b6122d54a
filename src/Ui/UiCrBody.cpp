// The body step's height slider: a vertical slider standing beside the new
// character in the pre-game scene, laid out every frame from the
// character's height on screen as the scene reports it (so it follows the
// camera), setting the body height of the appearance word from -8 to 7.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiPregameApi.h"

// The slider's message to the page: a new track model (the page keeps a
// handle of its own).
enum CrBodyMsg : uint32_t { kCrBodyMsgTrack = 71 };
VD_UI_PAYLOAD(kCrBodyMsgTrack, HGrModel)

namespace ui_cr_body {

constexpr uint32_t kLabel = 0, kSlider = 1, kMarker = 2;
constexpr uint32_t kLabelText = 418, kLabelStyle = 0x24000, kLabelFont = 8, kLabelColour = 0xFFFFEAB8;
constexpr uint32_t kTextColourMsg = 74, kLabelMsg = 75, kLabelMsgValue = 16;
constexpr int32_t kLowest = -8, kHighest = 7;
constexpr uint32_t kBar = 164461, kTrack = 164459, kMarkerArt = 164463;
constexpr uint32_t kChangeSound = 175332;
constexpr uint32_t kSliderStyle = kCtlSliderVertical;
constexpr float kFade = 1.0f, kShownAlpha = 0.2f, kRelayout = 0.1f;
constexpr float kSwayRate = 5.737337f, kSway = 0.011021f;
constexpr uint32_t kFadeFromStart = 4;
constexpr uint32_t kArtOp = 7, kTrackStage = 2048, kArtMaterial = 992;
constexpr float kBarV = 0.6933594f;
constexpr uint32_t kBarLayer = 1;
constexpr float kTrackU = 0.5f, kCapWidth = 87.0f, kCapU = 0.8300781f, kV0 = 1.0f / 64.0f, kV1 = 63.0f / 64.0f;
constexpr float kMarkerSide = 32.0f, kSliderGrow = 32.0f, kSliderBelow = 16.0f, kLabelAbove = 130.0f;
constexpr float kLabelWidth = 128.0f, kLabelInset = 16.0f;
constexpr FrInsets kMarkerInsets{1, 3, 1, 3};


int32_t Height(const CrContext *cr) {
    // The field's four bits, signed.
    return int32_t(CrGetField(cr, kCrFieldHeight) << 28) >> 28;
}

// Answers a hit test with "nothing here": the mouse goes to what lies
// beneath.
bool NoHit(const FrameMsg *msg, uintptr_t value) {
    if (msg->id != kFrMsgHitTestFrame)
        return false;
    if (const FrHitRecord *r = UiArg<kFrMsgHitTestFrame>(value); r && r->result)
        *r->result = 0;
    return true;
}

// The marker beside the track: a nine-part image of 32 x 32.
uintptr_t MarkerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out))
            *in = kMarkerInsets;
        return 0;
    case kFrMsgDraw:
        if (const FrDrawParams *p = UiArg<kFrMsgDraw>(value); p && (p->layers & 1u)) {
            const FrQuadRect r{p->local[0], p->local[1], p->local[2], p->local[3]};
            const FrTexSize size{32, 32};
            FrAddNineGridThirds(msg->frame, &r, FileIdName(kMarkerArt).name, &size, kArtOp, 0, 0, nullptr);
        }
        break;
    default:
        if (NoHit(msg, value))
            return 0;
        break;
    }
    return FrDefProc(msg, value, out);
}

// The strip along the rectangle {x0, y0, x1, y1}: the texture repeated over
// the long part, its end over the last 87 units.
void AddTrack(HFrame slider, const float rect[4], uint32_t layer, HGrModel *out) {
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    const float width = x1 - x0;
    if (!(width > 0.0f) || !(y1 > y0))
        return;
    const float cap = std::fmin(kCapWidth, width);
    const float split = x1 - cap;
    const float u = (split - x0) * kTrackU / width;
    const FrMeshVertex v[8] = {
        {x0, y0, 0.0f, kV1},   {split, y0, u, kV1},    {split, y1, u, kV0},    {x0, y1, 0.0f, kV0},
        {split, y0, kCapU, kV1}, {x1, y0, 1.0f, kV1}, {x1, y1, 1.0f, kV0}, {split, y1, kCapU, kV0},
    };
    constexpr uint16_t kIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    FrAddMesh(slider, 8, v, 12, kIndices, FileIdName(kTrack).name, kArtOp, kTrackStage, layer, out);
}

// The slider: the controls' slider, vertical, whose thumb is the track
// strip (handed to the page too) and which draws no track of its own.
uintptr_t SliderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = CtlSliderProc;
        q->baseParam = q->param;
        if (q->style)
            *q->style |= kSliderStyle;
        break;
    }
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (!e)
            break;
        if (e->kind == 1)
            return 1;
        if (e->kind == 2) {
            HGrModel model = nullptr;
            AddTrack(msg->frame, e->rect, e->layer, &model);
            if (!model)
                return 1;
            // The page keeps a handle of its own; the slider moves this one.
            FrSendMsg(FrGetParent(msg->frame), kCrBodyMsgTrack, UiWord<kCrBodyMsgTrack>(model), nullptr);
            if (HGrModel *slider = static_cast<HGrModel *>(e->out))
                *slider = model;
            else
                HandleClose(HandleOf(model));
            return 1;
        }
        break;
    }
    case 73:
        if (auto *m = static_cast<CtlSliderMetrics *>(out)) {
            float w = 0.0f, h = 0.0f;
            FrGetScreenSize(&w, &h);
            *m = CtlSliderMetrics{16.0f, 32.0f, w / 2.0f};
        }
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

class CrBodyScale : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrBodyScale";

    ~CrBodyScale() {
        if (track)
            HandleClose(HandleOf(track));
        if (bar)
            HandleClose(HandleOf(bar));
    }
    void OnCreate(uintptr_t word) override {
        cr = reinterpret_cast<CrContext *>(*reinterpret_cast<const uintptr_t *>(word));
    }
    void OnInitialize() {
        const HFrame label = FrCreate(frame, kLabelStyle, kLabel, CtlTextProc, 0, u"Label");
        FrSetFont(label, kLabelFont);
        uint32_t colour = kLabelColour;
        FrSendMsg(label, kTextColourMsg, reinterpret_cast<uintptr_t>(&colour), nullptr);
        CtlTextSetText(label, TextEncodeId(kLabelText));
        FrSendMsg(label, kLabelMsg, kLabelMsgValue, nullptr);
        FrPushProc(label, CrNoHitProc, 0);
        const CtlSliderRange range{kLowest, kHighest};
        FrCreate(frame, 0, kSlider, SliderProc, reinterpret_cast<uintptr_t>(&range), u"ScaleSlider");
        FrCreate(frame, 0, kMarker, MarkerProc, 0, u"SliderMarker");
        const HGrTexture texture = GrTextureCreateFromFile(FileIdName(kBar).name, 0);
        const uint32_t op = kArtOp;
        bar = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kArtMaterial, 0);
        if (texture)
            HandleClose(HandleOf(texture));
        SetValue();
        TakeRightHalf();
        FrSetForm(frame, u"CharCreate-AppearanceBodyScale");
        for (uint32_t id : {uint32_t(kFrMsgRender), uint32_t(CR_MSG_APPEARANCE_FIELD), uint32_t(CR_MSG_SEX),
                            uint32_t(CR_MSG_PROFESSION)})
            FrRegisterMsg(frame, id);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kSlider || (n.code != 7 && n.code != 8) || !cr)
            return;
        // The drag's changes and its release report the same value: one
        // change of the field, one sound.
        const int32_t value = int32_t(uint32_t(n.data));
        if (value == Height(cr) || value < kLowest || value > kHighest)
            return;
        CrSetField(cr, kCrFieldHeight, uint32_t(value));
        CrControlsGet().sound(kChangeSound);
    }
    void OnShowChanged(uintptr_t on) override {
        if (!on)
            return;
        FrFadeAlpha(frame, kFadeFromStart, 0.0f, 1.0f, kFade);
        SetValue();
    }
    void OnArranged(const FrArrangedMsg &) override {
        spanB = 1.0f;
        spanA = 1.0f;
        TakeRightHalf();
        SetValue();
    }
    void OnRender(const FrRenderMsg &r) override {
        float a = 0.0f, b = 0.0f;
        if (Span(&a, &b)) {
            const float change = spanB != 0.0f ? (b - spanB) / spanB : 1.0f;
            const HFrame slider = FrGetChild(frame, kSlider);
            if (change > kRelayout || change < -kRelayout || (slider && FrGetAlpha(slider) < kShownAlpha)) {
                spanA = a;
                spanB = b;
                LayOut();
            }
        } else {
            SetValue();
            LayOut();
        }
        phase += r.fraction;
        if (track) {
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{std::sin(phase * kSwayRate) * kSway, 0.0f, 0.0f});
            GrModelSetTextureTransform(track, 0);
        }
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kBarLayer)) || !bar)
            return;
        // The bar behind the slider's half of the page.
        const FrQuadRect rect{p.local[0], p.local[1], p.local[0] + (p.local[2] - p.local[0]) / 2.0f, p.local[3]};
        const FrTexCoord size{1.0f, kBarV}, origin{0.0f, 0.0f};
        FrAddImage(frame, &rect, bar, &size, &origin, kBarLayer, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kCrBodyMsgTrack: {
            const HGrModel model = UiArg<kCrBodyMsgTrack>(value);
            HandleCloseClear(&track);
            if (model)
                track = HandleAs<HGrModel>(HandleDuplicate(HandleOf(model)));
            return true;
        }
        case CR_MSG_APPEARANCE_FIELD:
        case CR_MSG_SEX:
        case CR_MSG_PROFESSION:
            SetValue();
            return false;
        default:
            return false;
        }
    }

private:
    void TakeRightHalf() {
        float w = 0.0f, h = 0.0f;
        FrGetScreenSize(&w, &h);
        const FrPoint at{w / 2.0f, 0.0f};
        const FrSize size{w / 2.0f, h};
        FrSetRect(frame, &at, &size);
    }
    void SetValue() {
        if (const HFrame slider = cr ? FrGetChild(frame, kSlider) : 0)
            CtlSliderSetValue(slider, Height(cr));
    }
    // The scene's span of the new character's height, valid when there is
    // one on screen.
    bool Span(float *a, float *b) const {
        float span[2] = {0.0f, 0.0f};
        if (const HFrame scene = cr ? CrGetPreGame(cr) : 0)
            FrSendMsg(scene, kUiPregameMsgScreenSpan, 0, span);
        *a = span[0];
        *b = span[1];
        return !(span[0] == 0.0f && span[1] == 0.0f) && span[1] <= 1.0f && span[0] >= -1.0f;
    }
    void LayOut() {
        const HFrame slider = FrGetChild(frame, kSlider);
        if (!slider)
            return;
        float a = 0.0f, b = 0.0f;
        // A fade already under way goes on from where it stands: the
        // layout runs every frame while the span is missing or the slider
        // is faint.
        if (!Span(&a, &b)) {
            FrFadeAlpha(slider, 0, 1.0f, 0.0f, kFade);
            return;
        }
        if (FrGetAlpha(slider) != 1.0f)
            FrFadeAlpha(slider, 0, 0.0f, 1.0f, kFade);
        float sw = 0.0f, sh = 0.0f;
        FrGetScreenSize(&sw, &sh);
        const FrPoint lowScreen{0.0f, (a + 1.0f) / 2.0f * sh}, highScreen{0.0f, (b + 1.0f) / 2.0f * sh};
        FrPoint low{}, high{};
        FrMapPoint(&low, 0, &lowScreen, frame);
        FrMapPoint(&high, 0, &highScreen, frame);
        FrSize page{};
        FrGetRects(frame, nullptr, &page, nullptr, nullptr);
        const float w = page.w / 2.0f;
        const FrPoint at{0.0f, low.y - kSliderGrow - kSliderBelow};
        const FrSize size{w, high.y - low.y + kSliderGrow};
        FrSetRect(slider, &at, &size);
        if (const HFrame marker = FrGetChild(frame, kMarker)) {
            const FrPoint m{w - kMarkerSide, at.y + kSliderBelow};
            const FrSize ms{kMarkerSide, std::fmax(size.h - kMarkerSide, 0.0f)};
            FrSetRect(marker, &m, &ms);
        }
        if (const HFrame label = FrGetChild(frame, kLabel)) {
            FrSize ls{};
            FrMeasureUnbounded(&ls, label);
            const FrPoint l{w - kLabelWidth - kLabelInset, at.y + kLabelAbove};
            FrSetRect(label, &l, &ls);
        }
    }

    CrContext *cr = nullptr;
    float spanA = 1.0f, spanB = 1.0f;
    HGrModel track = nullptr;
    HGrMaterial bar = nullptr;
    float phase = 0.0f;
};

}  // namespace ui_cr_body

bool CrAnswerNoHit(const FrameMsg *msg, uintptr_t value) {
    return ui_cr_body::NoHit(msg, value);
}
uintptr_t CrNoHitProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (CrAnswerNoHit(msg, value))
        return 0;
    return FrDefProc(msg, value, out);
}

uintptr_t CrBodyScaleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The page's own area lets the mouse reach the pre-game scene (the
    // camera); its slider takes it.
    if (CrAnswerNoHit(msg, value))
        return 0;
    return UiCtlNamedProc<ui_cr_body::CrBodyScale, CrBodyScaleProc>(msg, value, out);
}
