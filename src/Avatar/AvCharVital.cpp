// The status bar over a character: a health bar of four quads facing the
// camera, wider while the character carries a selection marker, and a
// bobbing marker over the primary selection. The bar's art is one texture:
// rows of 32 pixels in a 256 x 128 image (two part rows for the filled and
// empty run, two style rows), read through two texture stages.
#include <algorithm>
#include <cmath>
#include <new>

#include "Avatar/AvIfaceInt.h"
#include "Base/files/File.h"
#include "Engine/Gr/GrApi.h"

namespace IAgentView {

struct CharStatusBar {
    HGrDynaset vertices{};
    HGrModel bar{};
    HGrModel marker{};
    float fraction = 1.0f;
    uint32_t style = 0;
    uint32_t color = 0xffffffffu;
    uint32_t dirty = 1;  // the quads wait for the vertex set
};

}  // namespace IAgentView

namespace {

constexpr GrFvf kBarFormat = GR_FVF_POSITION | GR_FVF_TEX0 | (GR_FVF_TEX0 << 1);  // 0x301
constexpr uint32_t kBarTextureFile = 95099;
constexpr uint32_t kBarMarkerTextureFile = 104587;
constexpr float kBarHalfWidth = 13.5f;   // 27 units wide
constexpr float kBarHalfHeight = 1.5f;
constexpr float kBarCap = 0.015873f;     // the end caps' width (2 of 126 texels)
constexpr float kBarRebuildStep = 0.005f;
constexpr float kBarLift = 16.0f;
constexpr float kBarMarkerLift = 29.0f;
constexpr float kBarMarkerBob = 2.5f;
constexpr float kBarMarkerScale = 1.5f;
constexpr float kBarMarkedScale = 2.25f;
constexpr float kBarBobRate = 8.0f;  // radians per second
constexpr float kBarNearest = 100.0f;
constexpr float kBarFarthest = 3000.0f;
constexpr uint32_t kBarMarkerBits = kAvFlagSelected | kAvFlagPrimaryMarker | kAvFlagSecondaryMarker;  // 0x190
constexpr float kBarMarkerHalf = 4.0f;

constexpr uint16_t kBarIndices[24] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15};

struct BarShared {
    HGrMaterial material{};
    HGrModel marker{};
    float angle = 0.0f;
};

BarShared &Bars() {
    static BarShared shared;
    return shared;
}

AvCharStatusBar *BarOf(AvChar *c) {
    if (!c->statusBar)
        c->statusBar = new IAgentView::CharStatusBar{};
    return c->statusBar;
}

void BarWriteQuads(AvCharStatusBar *b) {
    if (!b->vertices)
        return;
    auto *v = static_cast<float(*)[kCharBarFloats]>(GrDynasetLockVertices(b->vertices, kCharBarVertices));
    CharStatusBarBuildQuads(b->fraction, b->style, v);
    GrDynasetUnlockVertices(b->vertices, Vec3{0.0f, -kBarHalfWidth, -kBarHalfHeight},
                            Vec3{0.0f, kBarHalfWidth, kBarHalfHeight});
    b->dirty = 0;
}

void BarSharedMake();

// The bar's graphics, made with the first draw (a device is needed).
void BarBuild(AvCharStatusBar *b) {
    BarShared &s = Bars();
    if (b->bar)
        return;
    BarSharedMake();
    if (!s.material)
        return;
    b->vertices = GrDynasetCreate(kBarFormat, 0);
    GrDynasetSetIndices(b->vertices, 24, kBarIndices);
    const HHandle geometry = HandleOf(b->vertices);
    b->bar = GrModelCreate(1, &geometry, &s.material, nullptr, &b->color);
    if (s.marker) {
        b->marker = GrModelClone(s.marker);
        GrModelSetPartColor(b->marker, 0, &b->color);
    }
    b->dirty = 1;
}

// The camera-facing placement at p, turned about the vertical by the
// camera heading. The quads lie in the model's plane x = 0, so the model's
// x axis must turn towards the camera (minus the heading) and its y axis,
// along which the bar runs from the empty side to the full one, to the
// camera's right, (h.y, -h.x) under the view's altitude axis -z. Taken
// with cx = h.x and cy = h.y these rows would lay the bar along the line
// of sight, edge-on and invisible from every heading off the diagonals:
// they face the camera with the heading's components the other way round.
void BarPlace(HGrModel model, const Vec3 &p, float z, float scale) {
    const Vec2 *heading = AvGetViewerGroundDirection();
    const float cx = heading->y, cy = heading->x;
    const float row0[4] = {-cy, cx, 0.0f, p.x};
    const float row1[4] = {-cx, -cy, 0.0f, p.y};
    const float row2[4] = {0.0f, 0.0f, -1.0f, z};
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransMultiply(GR_TRANS_MODEL, row0, row1, row2);
    if (scale != 1.0f)
        GrTransScaleUniform(GR_TRANS_MODEL, scale);
    GrModelSetTransform(model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
}

HGrModel BarMarkerModel(HGrMaterial material) {
    // A square over the bar, both coordinate sets spanning the texture.
    const float h = kBarMarkerHalf;
    const float quad[4][kCharBarFloats] = {{0.0f, -h, h, 0.0f, 0.0f, 0.0f, 0.0f},
                                           {0.0f, h, h, 1.0f, 0.0f, 1.0f, 0.0f},
                                           {0.0f, h, -h, 1.0f, 1.0f, 1.0f, 1.0f},
                                           {0.0f, -h, -h, 0.0f, 1.0f, 0.0f, 1.0f}};
    HGrGeoset geoset = GrGeosetCreate(4, kBarFormat, quad, 6, kBarIndices, 0);
    if (!geoset)
        return HGrModel{};
    const HHandle geometry = HandleOf(geoset);
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleCloseSafe(HandleOf(geoset));
    return model;
}

// The shared material and marker model; none without a device (they are
// made with the first bar drawn once there is one).
void BarSharedMake() {
    BarShared &s = Bars();
    if (s.material || !GrDeviceExists())
        return;
    HGrTexture bar = GrTextureCreateFromFile(FileIdName(kBarTextureFile).name, 0);
    const HGrTexture textures[2] = {bar, bar};
    const uint32_t ops[2] = {4, 4};
    const int32_t sets[2] = {0, 1};
    s.material = GrMaterialCreate(2, textures, ops, nullptr, sets, nullptr, kGrMatNoDepthWrite, 0);
    HandleCloseSafe(HandleOf(bar));
    HGrTexture dot = GrTextureCreateFromFile(FileIdName(kBarMarkerTextureFile).name, 0);
    const uint32_t op = 4;
    HGrMaterial markerMaterial = GrMaterialCreate(1, &dot, &op, nullptr, nullptr, nullptr, kGrMatNoDepthWrite, 0);
    HandleCloseSafe(HandleOf(dot));
    if (markerMaterial)
        s.marker = BarMarkerModel(markerMaterial);
    HandleCloseSafe(HandleOf(markerMaterial));
}

}  // namespace

void CharStatusBarBuildQuads(float f, uint32_t style, float out[kCharBarVertices][kCharBarFloats]) {
    const float w = f >= 2.0f * kBarCap ? kBarCap : f / 2.0f;
    const float s = static_cast<float>(style);
    // (start, texture start, width, part row) of the left cap, the filled
    // run, the right cap and the empty rest.
    const float quads[4][4] = {{0.0f, 0.0f, w, 2.0f}, {w, w, f - 2.0f * w, 2.0f}, {f - w, 1.0f - w, w, 2.0f},
                               {f, f, 1.0f - f, 3.0f}};
    constexpr float kRowSpan = 0.21875f;  // 28 of 128 texels
    for (uint32_t q = 0; q < 4; ++q) {
        const float a = quads[q][0], b = quads[q][1], c = quads[q][2], part = quads[q][3];
        const float y0 = a * 27.0f - kBarHalfWidth, y1 = y0 + c * 27.0f;
        const float u0 = (b * 252.0f + 2.0f) / 256.0f, u0End = u0 + c * 252.0f / 256.0f;
        const float u1 = (a * 252.0f + 2.0f) / 256.0f, u1End = u1 + c * 252.0f / 256.0f;
        const float v0 = (part * 32.0f + 2.0f) / 128.0f, v1 = (s * 32.0f + 2.0f) / 128.0f;
        // Corners: top left, top right, bottom right, bottom left.
        const float corner[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (uint32_t k = 0; k < 4; ++k) {
            const float cu = corner[k][0], cv = corner[k][1];
            float *o = out[q * 4 + k];
            o[0] = 0.0f;
            o[1] = cu ? y1 : y0;
            o[2] = cv ? -kBarHalfHeight : kBarHalfHeight;
            o[3] = cu ? u0End : u0;
            o[4] = v0 + cv * kRowSpan;
            o[5] = cu ? u1End : u1;
            o[6] = v1 + cv * kRowSpan;
        }
    }
}

void CharStatusBarInit() {
    Bars().angle = 0.0f;
    BarSharedMake();
}

void CharStatusBarShutdown() {
    BarShared &s = Bars();
    HandleCloseClear(&s.marker);
    HandleCloseClear(&s.material);
    s.angle = 0.0f;
}

void CharStatusBarAdvance(float elapsed) {
    BarShared &s = Bars();
    constexpr float kTwoPi = 6.2831853f;
    s.angle = std::fmod(s.angle + kBarBobRate * elapsed, kTwoPi);
    if (!(s.angle >= 0.0f))
        s.angle = 0.0f;
}

void CharStatusBarRelease(AvChar *c) {
    AvCharStatusBar *b = c->statusBar;
    if (!b)
        return;
    HandleCloseClear(&b->marker);
    HandleCloseClear(&b->bar);
    HandleCloseClear(&b->vertices);
    delete b;
    c->statusBar = nullptr;
}

void CharStatusBarSetFraction(AvChar *c, float fraction) {
    AvCharStatusBar *b = BarOf(c);
    const float f = std::clamp(std::isnan(fraction) ? 0.0f : fraction, 0.0f, 1.0f);
    if (std::fabs(f - b->fraction) < kBarRebuildStep && !(f == 0.0f && b->fraction != 0.0f))
        return;
    b->fraction = f;
    b->dirty = 1;
}

float CharStatusBarGetFraction(const AvChar *c) {
    return c->statusBar ? c->statusBar->fraction : 1.0f;
}

void CharStatusBarSetStyle(AvChar *c, uint32_t style) {
    AvCharStatusBar *b = BarOf(c);
    if (b->style == style)
        return;
    b->style = style;
    b->dirty = 1;
}

void CharStatusBarSetColor(AvChar *c, uint32_t color) {
    AvCharStatusBar *b = BarOf(c);
    b->color = color;
    if (b->bar)
        GrModelSetPartColor(b->bar, 0, &color);
    if (b->marker)
        GrModelSetPartColor(b->marker, 0, &color);
}

uint32_t CharStatusBarWanted(const AvChar *c) {
    if ((c->charFlags & (kCharFlagOwnPlayer | kCharFlagDead)) || AvMapGetMode() == 0)
        return 0;
    if (!g_av.manager || !AvManagerIsShown())
        return 0;
    const float d = AvDistanceToViewer(c->position);
    if (!(d >= kBarNearest && d <= kBarFarthest))
        return 0;
    return (c->flags & kBarMarkerBits) || CharVitalShown(c->copy.health) < 1.0f;
}

uint32_t CharStatusBarStep(AvChar *c, CArray<HGrModel> *models) {
    if (!CharStatusBarWanted(c))
        return 0;
    const uint32_t marks = c->flags & kBarMarkerBits;
    CharStatusBarSetStyle(c, marks ? 1 : 0);
    AvCharStatusBar *b = BarOf(c);
    BarBuild(b);
    if (!b->bar)
        return 0;
    if (b->dirty)
        BarWriteQuads(b);
    const Vec3 p = {c->position.x, c->position.y, c->position.z - c->extents[1][1]};
    BarPlace(b->bar, p, p.z - kBarLift, marks ? kBarMarkedScale : 1.0f);
    ArrayPush(models, b->bar);
    if ((c->flags & kAvFlagPrimaryMarker) && b->marker) {
        const float z = p.z - kBarMarkerLift + kBarMarkerBob * std::sin(Bars().angle);
        BarPlace(b->marker, p, z, kBarMarkerScale);
        ArrayPush(models, b->marker);
    }
    return 1;
}
