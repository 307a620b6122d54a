// The product's small drawing routines and decoration procs.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Random.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

// Border images by flags: index 0 only the second, 1 only the first, 2 both.
constexpr uint32_t kBorderImages[3] = {122679, 122681, 122683};
constexpr uint32_t kBorderSide = 16, kBorderGrow = 2, kBorderOp = 7;

constexpr uint32_t kMarker = 192402, kMarkerSide = 16, kMarkerLayer = 4;

// The band: op 7 with no stage flags of its own, as the frame system's
// texture quads already take the texture faded by the draw alpha (adding
// that word again turns the colour source to the lit colour, black here).
// Its layer lies below the caret layer, whose models show only
// while the frame holds the focus, which a band that lets the mouse pass
// never does.
constexpr uint32_t kBand = 164426, kBandWidth = 256, kBandHeight = 64;

constexpr uint32_t kArtPanel = 164437, kArtPanelSide = 128, kArtPanelLayer = 0;
constexpr FrInsets kArtPanelInsets{8, 14, 16, 10};

// The tab image: 64 x 32 cut into 32 x 16 cells.
constexpr uint32_t kTab = 151338;
constexpr FrCellSize kTabCell{32, 16}, kTabImage{64, 32};
constexpr uint32_t kTabCells = 3;
enum : uint32_t { kTabRest = 0, kTabLit = 1, kTabDisabled = 2 };

// The window buttons: 128 x 32 cut into 21 x 21 cells, two a button.
constexpr uint32_t kWindowButtons = 143762;
constexpr FrCellSize kWindowCell{21, 21}, kWindowImage{128, 32};
constexpr uint32_t kWindowCells = 6;

// The load screen's strip: 1024 x 128, ends of 384 and a middle of 256;
// texture coordinates inset by 1/256 at the image's edges.
constexpr uint32_t kStrip = 205455;
constexpr float kStripHeight = 128.0f, kStripEnd = 384.0f, kStripNarrow = 768.0f;
constexpr float kStripInset = 1.0f / 256.0f, kStripEndS = 0.375f;
constexpr uint32_t kStripOp = 7;

// The fan's index list: the outer wedge, then the inner one.
constexpr uint16_t kFanIndices[6] = {0, 1, 2, 0, 3, 4};
constexpr uint32_t kFanPoints = 2;

struct ArtSkin {
    HFrameImageList tab = nullptr;     // from the first tab to the last one's end
    HFrameImageList window = nullptr;  // likewise for the window buttons
};
ArtSkin g_art;

const UiSkinCellButton kTabButton{
    &g_art.tab,
    kImgFmtDxt5,
    0,
    kTabCell,
    kTabImage,
    kTab,
    kTabCells,
    "UiArt: the tab's image list exists already",
    [](const FrameMsg *msg) {
        const HFrame f = msg->frame;
        return UiArtTabCell({!FrIsEnabled(f), FrIsMouseOver(f) != 0, CtlMsg72Get(f) != 0, CtlMsg73Get(f) != 0});
    }};
const UiSkinCellButton kWindowButton{
    &g_art.window,
    kImgFmtDxt3,
    18,
    kWindowCell,
    kWindowImage,
    kWindowButtons,
    kWindowCells,
    "UiArt: the window buttons' image list exists already",
    [](const FrameMsg *msg) { return UiArtWindowButtonCell(msg->style, CtlMsg73Get(msg->frame) != 0); }};

// The strip's quads, left to right, for a rectangle of that size with its
// lower-left corner at (0, 0).
struct StripQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};
constexpr uint32_t kStripQuads = 3;
void StripQuads(float width, float height, StripQuad *out) {
    const float end = width < kStripNarrow ? width * 0.5f : kStripEnd;
    const float y0 = height - kStripHeight, y1 = height;
    const float t0 = kStripInset, t1 = 1.0f - kStripInset;
    out[0] = {0.0f, y0, end, y1, kStripInset, t0, kStripEndS, t1};
    out[1] = {end, y0, width - end, y1, kStripEndS, t0, 1.0f - kStripEndS, t1};
    out[2] = {width - end, y0, width, y1, 1.0f - kStripEndS, t0, 1.0f - kStripInset, t1};
}

}  // namespace

uint32_t UiArtBorderImage(uint32_t first, uint32_t second) {
    if (!first && !second)
        return 0;
    return kBorderImages[(first && second) ? 2 : first ? 1 : 0];
}

void UiArtDrawBorder(HFrame frame, const FrRectF &rect, uint32_t layer, uint32_t first, uint32_t second,
                     HGrModel *out) {
    const uint32_t image = UiArtBorderImage(first, second);
    if (!image)
        return;
    const float g = float(kBorderGrow);
    UiSkinNineGrid(frame, {rect.left - g, rect.bottom - g, rect.right + g, rect.top + g}, image, kBorderSide,
                   kBorderSide, kBorderOp, layer, out);
}

void UiArtDrawBand(HFrame frame, float width, HGrModel *out) {
    UiArtDrawBandAt(frame, width, 0.0f, out);
}

void UiArtDrawBandAt(HFrame frame, float width, float bottom, HGrModel *out) {
    const FrQuadRect q{0.0f, bottom, width, bottom + float(kBandHeight)};
    const FrTexSize size{kBandWidth, kBandHeight};
    const FrPixelPos from{0, 0};
    FrAddTexture(frame, &q, FileIdName(kBand).name, &size, &from, &size, 7, 0, kUiArtBandLayer, out);
}

void UiArtDrawLoadDecoration(HFrame frame, const FrRectF &rect, uint32_t layer) {
    StripQuad quads[kStripQuads];
    StripQuads(rect.right - rect.left, rect.top - rect.bottom, quads);
    FrMeshVertex v[4 * kStripQuads];
    uint16_t indices[6 * kStripQuads];
    for (uint32_t i = 0; i < kStripQuads; ++i) {
        const StripQuad &q = quads[i];
        const float x0 = rect.left + q.x0, x1 = rect.left + q.x1, y0 = rect.bottom + q.y0, y1 = rect.bottom + q.y1;
        // Texture t grows downward: the image's top row is the strip's upper edge.
        v[4 * i + 0] = {x0, y0, q.s0, q.t1};
        v[4 * i + 1] = {x1, y0, q.s1, q.t1};
        v[4 * i + 2] = {x1, y1, q.s1, q.t0};
        v[4 * i + 3] = {x0, y1, q.s0, q.t0};
        const uint16_t b = uint16_t(4 * i);
        const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)};
        std::copy(std::begin(quad), std::end(quad), indices + 6 * i);
    }
    FrAddMesh(frame, uint32_t(std::size(v)), v, uint32_t(std::size(indices)), indices, FileIdName(kStrip).name,
              kStripOp, 0, layer, nullptr);
}

HGrGeoset UiArtBuildFan(const Vec3 &position, uint32_t count, const Vec3 *offsets, const Vec3 *points) {
    ASSERTMSG(count == kFanPoints && offsets && points, "UiArt: a fan has two points with their offsets");
    if (count != kFanPoints || !offsets || !points)
        return nullptr;
    struct Vertex {
        float x, y, z;
        uint32_t group;
        float s, t;
    };
    // Group 0 the apex, group 1 the points moved by their offsets, group 2
    // the points: the start menu moves the groups apart.
    auto moved = [&](uint32_t i) {
        return Vec3{points[i].x + offsets[i].x, points[i].y + offsets[i].y, points[i].z + offsets[i].z};
    };
    const Vec3 m0 = moved(0), m1 = moved(1);
    const Vertex v[1 + 2 * kFanPoints] = {
        {position.x, position.y, position.z, 0, 0.0f, 0.5f},
        {m0.x, m0.y, m0.z, 1, 1.0f, 0.0f},
        {m1.x, m1.y, m1.z, 1, 1.0f, 1.0f},
        {points[0].x, points[0].y, points[0].z, 2, 0.5f, 0.0f},
        {points[1].x, points[1].y, points[1].z, 2, 0.5f, 1.0f},
    };
    // One transform a group: the model's transform slots 0, 1 and 2.
    const uint32_t blendCounts[3] = {1, 1, 1};
    const uint32_t transforms[3] = {0, 1, 2};
    return GrGeosetCreateEx(uint32_t(std::size(v)), kUiArtFanFormat, v, uint32_t(std::size(kFanIndices)), kFanIndices,
                            3, blendCounts, 3, transforms, 0);
}

uint32_t UiArtTabCell(const UiArtTabState &s) {
    if (s.disabled)
        return kTabDisabled;
    return (s.hover || s.checked || s.pushed) ? kTabLit : kTabRest;
}

uint32_t UiArtWindowButtonCell(uint32_t style, bool pushed) {
    const uint32_t cell = (style & kUiArtWindowButtonMinimise) ? 5 : (style & kUiArtWindowButtonRestore) ? 3 : 1;
    return pushed ? cell : cell - 1;
}

uint32_t UiChooseAnchors(const FrPoint &position, const FrSize &size, const FrSize &container, uint32_t noCentre) {
    struct Axis {
        float at, extent, whole;
        uint32_t nearEdge, farEdge;
    };
    const Axis axes[2] = {{position.x, size.w, container.w, kFrAnchorLeft, kFrAnchorRight},
                          {position.y, size.h, container.h, kFrAnchorBottom, kFrAnchorTop}};
    uint32_t anchors = 0;
    for (const Axis &a : axes) {
        const float nearGap = std::fabs(a.at), farGap = std::fabs(a.at + a.extent - a.whole);
        if (!noCentre && std::fabs(a.at + a.extent / 2 - a.whole / 2) < std::min(nearGap, farGap))
            continue;
        anchors |= farGap >= nearGap ? a.nearEdge : a.farEdge;
    }
    return anchors;
}

void UiRandomBytes(uint8_t *out) {
    ASSERT(out);
    for (uint32_t i = 0; i < kUiRandomBytes; ++i)
        out[i] = uint8_t((RandomGet() >> 2) & 0x7f);
}

uintptr_t UiArtMarkerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw) {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // Drawn with its layer: the frame system takes models only for the
        // layers being rebuilt.
        if (p->layers & (1u << kMarkerLayer)) {
            const float x0 = p->local[0], y1 = p->local[3], side = float(kMarkerSide);
            const FrQuadRect q{x0 - side, y1 - 12.0f, x0, y1 + 4.0f};
            const FrTexSize size{kMarkerSide, kMarkerSide};
            const FrPixelPos from{0, 0};
            FrAddTexture(msg->frame, &q, FileIdName(kMarker).name, &size, &from, &size, 7, 0, kMarkerLayer, nullptr);
        }
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiArtBandProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw)
        if (const FrDrawParams *d = UiArg<kFrMsgDraw>(value))
            UiArtDrawBand(msg->frame, d->width, nullptr);
    return FrDefProc(msg, value, out);
}

uintptr_t UiArtPanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out))
            *in = kArtPanelInsets;
        return 0;
    case kFrMsgHitTestFrame:
        // Never hit: the mouse goes to what lies beneath.
        if (const FrHitRecord *r = UiArg<kFrMsgHitTestFrame>(value); r && r->result)
            *r->result = 0;
        return 0;
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        if (p->layers & (1u << kArtPanelLayer))
            UiSkinNineGrid(msg->frame, {p->local[0], p->local[1], p->local[2], p->local[3]}, kArtPanel, kArtPanelSide,
                           kArtPanelSide, 7, kArtPanelLayer, nullptr);
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiArtTabProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        if (FrSize *desired = UiArg<kFrMsgMeasure>(value)->desired)
            *desired = FrSize{float(kTabCell.width), float(kTabCell.height)};
        return 0;
    }
    if (UiSkinCellButtonMessage(kTabButton, msg, value, out))
        return 0;
    return FrDefProc(msg, value, out);
}

uintptr_t UiArtWindowButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlBtnProc;
    if (UiSkinCellButtonMessage(kWindowButton, msg, value, out))
        return 0;
    return FrDefProc(msg, value, out);
}
