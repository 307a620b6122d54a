// The animated selection band, the product's slider skin and the titled
// panel.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {
namespace uictl_anim {

// ---------------------------------------------------------------------------
// Animated selection
// ---------------------------------------------------------------------------
constexpr uint32_t kBandArt = 164397, kBandTextureFlags = 32;
constexpr uint32_t kBandOp = 4, kBandStage = 794, kBandGlowStage = 794 | 0x800, kBandFlags = 480, kBandSort = 15;
// Band thickness as a fraction of the frame's size. The ring is built in a unit square and
// stretched when drawn, so 4/77 gives a band 4 units thick on a 77-unit side and 8 on a 154-unit
// one; the horizontal and vertical parts differ in thickness when the frame is not square.
constexpr float kNarrowBand = 4.0f / 77, kWideBand = 10.0f / 77;
constexpr float kSlowSpeed = 0.2f, kFastSpeed = 0.5f;  // turns a second
constexpr float kTimerSeconds = 0.015f;
constexpr uint32_t kBandLayer = 9, kRenderClass = 6;

struct BandVertex {
    float x, y, z, s, t;
};

// Both parts over the one ring: the first takes the texture's lower half
// across the band, the second its upper half in a glowing material.
HGrModel MakeBand(float width) {
    HGrTexture texture = GrTextureCreateFromFile(FileIdName(kBandArt).name, kBandTextureFlags);
    const uint32_t op = kBandOp, stages[2] = {kBandStage, kBandGlowStage}, sorts[2] = {kBandSort, 0};
    // Vertices 0..4 run round the outer edge and 5..9 round the inner one, so side i is the quad
    // (i, i + 5, i + 1), (i + 1, i + 5, i + 6). Four sides of two triangles make the 24 indices.
    static constexpr uint16_t kIndices[24] = {0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7,
                                              2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 9};
    HHandle geometry[2];
    HGrMaterial materials[2];
    for (uint32_t part = 0; part < 2; ++part) {
        UiAnimBandVertex ring[10];
        UiAnimSelectionBand(width, part, ring);
        BandVertex v[10];
        for (uint32_t i = 0; i < 10; ++i)
            v[i] = BandVertex{ring[i].x, ring[i].y, 0, ring[i].u, ring[i].v};
        geometry[part] = HandleOf(GrGeosetCreate(10, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 24, kIndices, 0));
        materials[part] = GrMaterialCreate(1, &texture, &op, &stages[part], nullptr, nullptr, kBandFlags, sorts[part]);
    }
    HGrModel model = GrModelCreate(2, geometry, materials, nullptr, nullptr);
    for (uint32_t part = 0; part < 2; ++part) {
        // The local handles are closed on success and on failure alike, so the model is the one
        // thing the caller has to close. The texture and the materials may be null here, hence the
        // tests.
        HandleClose(geometry[part]);
        if (materials[part])
            HandleClose(HandleOf(materials[part]));
    }
    if (texture)
        HandleClose(HandleOf(texture));
    if (model)
        GrModelSetRenderClass(model, kRenderClass);
    return model;
}

// One instance per frame. Each timer tick moves the position, writes it into the band's texture
// transform and invalidates the frame; drawing then only sets the size and adds the model, so the
// animation never rebuilds geometry.
class CUiCtlAnimSelection : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlAnimSelection";

    void OnCreate(uintptr_t) override {
        const bool slow = FrTestStyle(frame, kUiAnimSelectionSlow);
        speed = slow ? kSlowSpeed : kFastSpeed;
        band = MakeBand(slow ? kNarrowBand : kWideBand);
        // A step of zero time leaves the position at 0 but gives the band a texture transform
        // before the first tick. It needs speed and band, so it comes after both.
        Advance(0);
        FrSetTimer(frame, 0, kTimerSeconds);
    }
    void OnDestroy() override {
        if (band)
            HandleClose(HandleOf(band));
        band = nullptr;
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != 0)
            return;
        // The timer keeps running while the frame is hidden: the band is where
        // the time says when it shows again.
        FrSetTimer(frame, 0, kTimerSeconds);
        // The step uses the time that really passed, not the timer's nominal 0.015 s, so late
        // ticks do not slow the band.
        Advance(t.elapsed);
        FrInvalidate(frame);
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!band || !(p.layers & (1u << kBandLayer)))
            return;
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // The unit square takes the frame's size at every draw, so a resized frame needs no new
        // band.
        GrTransScale(GR_TRANS_MODEL, Vec3{p.width, p.height, 1});
        GrModelSetTransform(band, 0);
        FrAddModels(frame, 1, &band, kBandLayer);
    }

    // Fraction of a turn already made, from 0 up to but not including 1.
    float position = 0;

private:
    void Advance(float dt) {
        // Only the fraction is kept, so the value does not grow and lose precision over time. At
        // the fast speed 0.95 plus 0.2 s * 0.5 is 1.05, which becomes 0.05; a full turn takes 2 s,
        // or 5 s at the slow speed.
        position = std::fmod(position + dt * speed, 1.0f);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        // Subtracting the position from u moves the pattern towards larger u, that is along the
        // ring's corner order (0,0), (1,0), (1,1), (0,1).
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{-position, 0, 0});
        if (band)
            GrModelSetTextureTransform(band, 0);
    }

    float speed = kFastSpeed;
    HGrModel band = nullptr;
};

// ---------------------------------------------------------------------------
// Slider skin
// ---------------------------------------------------------------------------
enum : uint32_t { kSliderTrack = 1, kSliderThumb = 2 };
constexpr uint32_t kTrackArt = 134729, kTrackOffArt = 205451, kThumbArt = 134730, kThumbOffArt = 205452;
constexpr CtlSliderMetrics kSliderMetrics{16, 32, 32};

// ---------------------------------------------------------------------------
// Titled panel
// ---------------------------------------------------------------------------
constexpr uint32_t kPanelArt = 134732;
constexpr FrTexSize kPanelArtSize{128, 32};
constexpr float kStripInside = 20, kStripOutside = 12, kStripSides = 5, kTitleSides = 32;
constexpr uint32_t kTitleAlign = 20, kTitleStyle = 1, kTitleFlags = 64, kTitleColor = 0xFFDCDCDC, kTitleLayer = 3;
// The second member is the bottom inset. It equals the part of the strip inside the frame, so
// content stays clear of the title; change the two together.
constexpr FrInsets kPanelInsets{0, kStripInside, 0, 0};

// The strip lies along the panel's bottom edge: the title in the band the
// insets keep free, the strip's art a little past the edge.
void DrawTitledPanel(HFrame frame, const FrDrawParams &p) {
    const FrRectF o = UiSkinOuter(frame, &p);
    if (p.layers & 1) {
        // y grows upwards: the strip reaches 12 below the bottom edge and 20 above it, 32 in all,
        // which is the height of its art.
        const FrQuadRect q{o.left + kStripSides, o.bottom - kStripOutside, o.right - kStripSides,
                           o.bottom + kStripInside};
        FrAddNineGridThirds(frame, &q, FileIdName(kPanelArt).name, &kPanelArtSize, 7, 0, 0, nullptr);
    }
    if (p.layers & (1u << kTitleLayer)) {
        const char16_t *title = FrGetNonclientText(frame);
        if (title && *title) {
            // The title uses only the 20 units inside the frame and stands further in than the
            // strip: on a frame from 0 to 200 the strip spans 5..195 and the text 32..168.
            const float rect[4] = {o.left + kTitleSides, o.bottom, o.right - kTitleSides, o.bottom + kStripInside};
            FrAddText(frame, title, kFrTextToEnd, rect, kTitleAlign, kTitleStyle, kTitleFlags, kTitleColor, nullptr,
                      nullptr, kTitleLayer);
        }
    }
}

}  // namespace uictl_anim
}  // namespace

// Fills out with five outer corners, then the five inner corners facing them, in a unit square.
// The fifth pair repeats the first corner's place with u = 1; joining back to the first pair would
// run the last side from 0.75 to 0. The width must stay below 0.5, or the inner edges cross.
void UiAnimSelectionBand(float width, uint32_t geoset, UiAnimBandVertex out[10]) {
    using namespace uictl_anim;
    const float t = width;
    const float outer[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const float inner[5][2] = {{t, t}, {1 - t, t}, {1 - t, 1 - t}, {t, 1 - t}, {t, t}};
    const float vOuter = geoset ? 0.0f : 0.5f, vInner = geoset ? 0.5f : 1.0f;
    for (uint32_t i = 0; i < 5; ++i) {
        // Each side takes a quarter of the texture whatever its length, so on a wide frame the
        // pattern is stretched along the long sides and passes them faster.
        const float u = 0.25f * float(i);
        out[i] = UiAnimBandVertex{outer[i][0], outer[i][1], u, vOuter};
        out[5 + i] = UiAnimBandVertex{inner[i][0], inner[i][1], u, vInner};
    }
}

uintptr_t UiCtlAnimSelectionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_anim;
    return UiCtlInstance<CUiCtlAnimSelection>::Proc(msg, value, out);
}

// Keeps no state of its own: it names the slider control as its base, draws the track and the
// thumb, and leaves other elements and messages to the default handling.
uintptr_t UiCtlSliderSkinProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_anim;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlSliderProc;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        const bool enabled = FrIsEnabled(frame);
        const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
        if (e->kind == kSliderTrack) {
            const FrTexSize size{32, 16};
            FrAddNineGridThirds(frame, &q, FileIdName(enabled ? kTrackArt : kTrackOffArt).name, &size, 7, 0,
                                e->layer, nullptr);
            return 0;
        }
        if (e->kind == kSliderThumb) {
            const FrTexSize size{32, 32};
            const FrPixelPos from{0, 0};
            FrAddTexture(frame, &q, FileIdName(enabled ? kThumbArt : kThumbOffArt).name, &size, &from, &size, 7, 0,
                         e->layer, nullptr);
            return 0;
        }
        break;
    }
    case kFrMsgEnableChanged:
        // The art is chosen by the enabled state at draw time, so a change shows only after a
        // redraw.
        FrInvalidate(frame);
        break;
    case 73:
        if (auto *m = static_cast<CtlSliderMetrics *>(out))
            *m = kSliderMetrics;
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlTitledPanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_anim;
    switch (msg->id) {
    case kFrMsgDraw:
        DrawTitledPanel(msg->frame, *UiArg<kFrMsgDraw>(value));
        // The default handling still runs after the strip and title are added, while the insets
        // below are answered here for good.
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kPanelInsets);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

#if VD_TEST_BUILD
float UiAnimSelectionPositionForTest(HFrame frame) {
    using namespace uictl_anim;
    const CUiCtlAnimSelection *s = CtlInstanceOf<CUiCtlAnimSelection>(frame);
    // A position is never negative, so -1 clearly means that the frame has no instance.
    return s ? s->position : -1.0f;
}
#endif
