// The card-select control: a row of 3D cards swinging along a curved path
// in front of the control's own camera. Every card shares one body model
// (a rounded frame skinned to four corner bones, stretched onto the card's
// size by the bones), shows its face inside it, a running border when it is
// the selected one and a label laid out by the frame system. The cards flip
// in one after another, grow when hovered or selected and scroll sideways
// when there are more cards than places. The rules (the body, the path, the
// places, the scroll and the stepping) are UiCardSelectRules.cpp's.
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCardSelectInt.h"
#include "Ui/UiPregameInt.h"

// One namespace of the file's own: the front end builds as one unit.
namespace ui_card_select {

constexpr float kPi = 3.14159265358979f;
constexpr float kInnerScale = 0.875f;
// The eye looks along +z from negative z, so a more negative depth is nearer to it: on an upright
// card the border at -0.015 lies over the face at -0.005, and both lie over the bones' plane at 0.
constexpr float kFaceDepth = -0.005f, kBorderDepth = -0.015f, kBorderGrowth = 0.0234375f;
constexpr float kBorderSpeed = 0.5f;
constexpr float kEyeDistance = 1.3032253f, kFar = 100.0f;
// Targets for a card's smoothed scale. Tick tests the selected flag first, so a card that is both
// selected and hovered grows to 1.2 and not to 1.1.
constexpr float kScaleSelected = 1.2f, kScaleHovered = 1.1f;
constexpr float kHitSlope = 0.01f;
constexpr float kSettled = 0.001f;
// A share of the label area's height or width, measured from the card's centre. The area's edge is
// at 0.5, so 0.46875 leaves a margin of 0.03125 of that size.
constexpr float kLabelDrop = 0.46875f;
constexpr uint32_t kLabelGrey = 0xFFA0A0A0, kLabelWhite = 0xFFFFFFFF;
constexpr uint32_t kLabelAlign = kFrAlignCentre, kLabelTextFlags = 64;
// LayOutLabel and Pose both test this language for a vertical label. The two tests must agree,
// because Pose walks the glyph models in the arrangement that LayOutLabel built them for.
constexpr uint32_t kStackedLanguage = 7;
constexpr uint32_t kFirstKey = 28, kLastKey = 31, kKeyFlags = 4;
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kBodyTexture = 164307, kBorderTexture = 164397;
// Two-sided, no fog: the cards stand alone in their own small scene.
constexpr uint32_t kCardMaterialFlags = kGrMatTwoSided | kGrMatNoFog;

// Bits of UiCard::flags. Tick rewrites kVisible from the scroll and the flip, Hover toggles
// kHovered, MarkSelected alone writes kSelected, and SetText alone writes kVertical. kAppeared
// keeps the appear sound to one per run until Restart clears it.
constexpr uint32_t kAppeared = 0x01, kSelectable = 0x02, kHovered = 0x04, kSelected = 0x08, kVertical = 0x10,
                   kVisible = 0x20;

// The body every card clones: made with the first card of any control,
// released with the last.
struct SharedBody {
    HGrModel model = nullptr;
    // Counts the BodyAcquire calls not yet matched by a BodyRelease. The first acquire builds the
    // model, and the release that brings the count back to 0 closes it, so the next card after
    // that builds it anew.
    int32_t uses = 0;
};
SharedBody g_body;

// Draws the glow into a one-level image and hands that image to the texture with the take flag,
// which is why nothing here frees it. Without an image the result is null.
HGrTexture GlowTexture() {
    ImgImage image = GrImageCreate(kImgFmtArgb8888, ImgSize{kCardGlowSize, kCardGlowSize}, 1, nullptr);
    if (!image)
        return nullptr;
    UiCardGlowBuild(reinterpret_cast<uint32_t *>(image[0]));
    return GrTextureCreate(image, kImgFmtArgb8888, ImgSize{kCardGlowSize, kCardGlowSize}, 1, GR_TEX_TAKE_IMAGE);
}

// Returns a clone that belongs to the caller. The master in g_body is only ever cloned, so posing
// one card's bones leaves the other cards alone. A BodyRelease has to follow when the clone is
// given up, as ~UiCard does.
HGrModel BodyAcquire() {
    if (g_body.uses++ > 0)
        return GrModelClone(g_body.model);
    CardBodyVertex built[kCardBodyVertices];
    uint16_t builtIndices[kCardBodyIndices];
    UiCardBodyBuild(built, builtIndices);
    // The geometry keeps its vertices by bone, each bone a blend group.
    CardBodyVertex vertices[kCardBodyVertices];
    // Maps a vertex's built position to its place after sorting by bone. If built vertex 5 is the
    // first one found for bone 0, it lands at 0, moved[5] is 0, and an index of 5 becomes 0 below.
    uint16_t moved[kCardBodyVertices];
    uint32_t n = 0;
    for (uint32_t bone = 0; bone < 4; ++bone)
        for (uint32_t i = 0; i < kCardBodyVertices; ++i)
            if (built[i].bone == bone) {
                moved[i] = uint16_t(n);
                vertices[n++] = built[i];
            }
    uint16_t indices[kCardBodyIndices];
    for (uint32_t i = 0; i < kCardBodyIndices; ++i)
        indices[i] = moved[builtIndices[i]];
    // Four blend groups of one transform each, so a vertex follows a single bone rigidly.
    // Transform b is the one that Pose sets with GrModelSetTransform(body, b), so the numbering
    // has to stay the same in both places.
    const uint32_t blendCounts[4] = {1, 1, 1, 1}, transforms[4] = {0, 1, 2, 3};
    const HGrGeoset geoset = GrGeosetCreateEx(kCardBodyVertices, kCardBodyFormat, vertices, kCardBodyIndices, indices,
                                              4, blendCounts, 4, transforms, 0);
    const HGrTexture textures[2] = {GrTextureCreateFromFile(FileIdName(kBodyTexture).name, 0), GlowTexture()};
    const uint32_t ops[2] = {0, 4}, stageFlags[2] = {0, kGrStageTransform};
    // The first texture has no transform (-1). The glow uses texture transform 0, which Pose sets
    // on the body before drawing.
    const int32_t textureTransforms[2] = {-1, 0};
    HGrMaterial material =
        GrMaterialCreate(2, textures, ops, stageFlags, nullptr, textureTransforms, kCardMaterialFlags, 0);
    const HHandle geometry = HandleOf(geoset);
    g_body.model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // The geometry, material and textures were only needed to make the model, so the local handles
    // are closed here and the model is what remains to be released.
    HandleCloseSafe(HandleOf(geoset));
    HandleCloseSafe(HandleOf(material));
    for (HGrTexture t : textures)
        HandleCloseSafe(HandleOf(t));
    return GrModelClone(g_body.model);
}

// The counterpart of BodyAcquire, called by ~UiCard once its own clone is closed. A call with no
// use outstanding is asserted and then ignored, so the count cannot go negative.
void BodyRelease() {
    ASSERTMSG(g_body.uses > 0, "UiCardSelect 696");
    if (g_body.uses <= 0)
        return;
    if (--g_body.uses == 0)
        HandleCloseClear(&g_body.model);
}

// The face: a quad over the card's inner rectangle with the parent's
// material and texture rectangle.
HGrModel FaceCreate(const float rect[4], HGrMaterial material, const float uv[4]) {
    // The texture's v runs against y: the lower edge, rect[1], takes uv[3] and the upper edge
    // takes uv[1]. With uv 0, 0, 1, 1 the lower left corner gets (0, 1). The normal points to -z,
    // where the camera is.
    const GrBuildVertex v[4] = {
        {rect[0], rect[1], kFaceDepth, 0.0f, 0.0f, -1.0f, uv[0], uv[3]},
        {rect[2], rect[1], kFaceDepth, 0.0f, 0.0f, -1.0f, uv[2], uv[3]},
        {rect[2], rect[3], kFaceDepth, 0.0f, 0.0f, -1.0f, uv[2], uv[1]},
        {rect[0], rect[3], kFaceDepth, 0.0f, 0.0f, -1.0f, uv[0], uv[1]},
    };
    static const uint16_t kIndices[6] = {0, 2, 1, 0, 3, 2};
    // The material stays the caller's: it is passed on to the model and not closed here, unlike
    // the materials that this file creates for the body and the border.
    return GrBuildModelFromVertices(4, v, GrBuildIndexArgs{6, kIndices, material});
}

// The border: two strips around the inner rectangle, the inner one on the
// upper half of the texture, the outer one on the lower half; u runs once
// around the card.
HGrModel BorderCreate(const float rect[4]) {
    const float g = kBorderGrowth;
    const float inner[4] = {rect[0], rect[1], rect[2], rect[3]};
    // Each strip is g/2 wide: the first spans inner to middle, the second middle to outer, so the
    // border grows outwards by g and leaves the inner rectangle uncovered.
    const float middle[4] = {rect[0] - g / 2, rect[1] - g / 2, rect[2] + g / 2, rect[3] + g / 2};
    const float outer[4] = {rect[0] - g, rect[1] - g, rect[2] + g, rect[3] + g};
    const float w = rect[2] - rect[0], h = rect[3] - rect[1], around = 2.0f * (w + h);
    // Corners counter-clockwise from the lower left, and the first again.
    const auto corner = [](const float r[4], uint32_t k) {
        const uint32_t c = k % 4;
        return Vec2{c == 1 || c == 2 ? r[2] : r[0], c >= 2 ? r[3] : r[1]};
    };
    // Distance walked along the edge divided by the perimeter, so the pattern keeps one density on
    // long and short sides. For w 0.6 and h 0.9 the perimeter is 3 and u is 0, 0.2, 0.5, 0.7, 1.
    // The closing corner repeats the first position but needs u 1; with u 0 the last side would
    // run the whole texture backwards.
    const float u[5] = {0.0f, w / around, (w + h) / around, (2.0f * w + h) / around, 1.0f};
    // Two triangles per side. Even vertices lie on the strip's near edge and odd ones on its far
    // edge, so side k uses vertices 2k to 2k + 3.
    static const uint16_t kStrip[24] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6, 6, 7, 8, 7, 9, 8};
    HHandle geometry[2] = {};
    for (uint32_t s = 0; s < 2; ++s) {
        const float *from = s == 0 ? inner : middle, *to = s == 0 ? middle : outer;
        const float v0 = s == 0 ? 0.0f : 0.5f, v1 = v0 + 0.5f;
        GrBuildVertex v[10];
        for (uint32_t k = 0; k < 5; ++k) {
            const Vec2 a = corner(from, k), b = corner(to, k);
            v[2 * k] = GrBuildVertex{a.x, a.y, kBorderDepth, 0.0f, 0.0f, -1.0f, u[k], v0};
            v[2 * k + 1] = GrBuildVertex{b.x, b.y, kBorderDepth, 0.0f, 0.0f, -1.0f, u[k], v1};
        }
        geometry[s] = HandleOf(GrGeosetCreate(10, kGrBuildFormat, v, 24, kStrip, 0));
    }
    const HGrTexture texture = GrTextureCreateFromFile(FileIdName(kBorderTexture).name, 0);
    const uint32_t op = 7, stage = kGrStageTransform;
    const int32_t transform = 0;
    const HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, &transform,
                                                  kCardMaterialFlags | kGrMatNoDepthWrite, 0);
    // Both strips share one material, and with it one texture transform, so the single offset that
    // Pose sets moves them together.
    const HGrMaterial materials[2] = {material, material};
    HGrModel model = GrModelCreate(2, geometry, materials, nullptr, nullptr);
    for (HHandle h : geometry)
        HandleCloseSafe(h);
    HandleCloseSafe(HandleOf(material));
    HandleCloseSafe(HandleOf(texture));
    return model;
}

struct GlyphRect {
    float r[4];
};

// One card with the models it owns. The control's cards array holds it by pointer from Append
// until RemoveAll deletes it, so the address stays put when the array grows.
struct UiCard {
    HGrModel body = nullptr;
    uint32_t flags = 0;
    HGrModel face = nullptr;
    float rect[4] = {};
    UiSmoothed scale{0.1f, 1.0f, 1.0f, 0.0f};
    // Where the border's pattern stands along the card's edge, as a fraction of one lap. Tick
    // advances it and Pose turns it into a shift of u.
    float borderOffset = 0.0f;
    HGrModel border = nullptr;
    // The encoded label, then its decoded form from decodedStart (-1: none).
    CArray<char16_t> text{16};
    // An index and not a pointer, because pushing more characters may move the array's storage. An
    // encoded label of three characters takes four places with its terminator, so its decoded form
    // starts at 4.
    int32_t decodedStart = -1;
    CArray<HGrModel> glyphs{16};
    // Runs parallel to glyphs, one rectangle per model, and Pose's stacked branch indexes both
    // with the same number. ReleaseGlyphs therefore empties the two together.
    CArray<GlyphRect> glyphRects{16};
    Vec3 labelOffset{};
    GrTransform place{};  // the card's placement on the path

    void ReleaseGlyphs() {
        for (uint32_t i = 0; i < glyphs.count; ++i)
            HandleCloseSafe(HandleOf(glyphs.data[i]));
        ArrayTruncate(&glyphs, 0);
        ArrayTruncate(&glyphRects, 0);
    }
    ~UiCard() {
        ReleaseGlyphs();
        HandleCloseSafe(HandleOf(face));
        HandleCloseSafe(HandleOf(border));
        if (body) {
            // The clone is closed before the shared count drops, so the master outlives the clones
            // made from it.
            HandleCloseSafe(HandleOf(body));
            BodyRelease();
        }
    }
    const char16_t *Decoded() const { return decodedStart >= 0 ? text.data + decodedStart : nullptr; }
};

class CUiCardSelect : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCardSelect";

    // Its mouse positions come normalised, -1 .. 1 across the frame.
    static void OnQueryBase(FrProcQuery &query) {
        if (query.style)
            *query.style |= kFrStyleClipClient;
    }

    // Takes a copy of the parameter and repairs what later code relies on: at least two slots, and
    // a label divisor that OnArranged can divide by. The path is laid out here with an aspect of
    // 1, since the frame has no size yet; OnArranged does it again with the real one.
    void OnCreate(uintptr_t word) override {
        const uintptr_t *given = UiArg<kFrMsgAttached>(word);
        const auto *p = given ? reinterpret_cast<const CardSelectParam *>(*given) : nullptr;
        ASSERTMSG(p, "UiCardSelect: no parameter");
        if (p)
            param = *p;
        ASSERTMSG(param.slots >= 2, "UiCardSelect 1176");
        if (param.slots < 2)
            param.slots = 2;
        if (param.labelDivisor == 0.0f)
            param.labelDivisor = 1.0f;
        // The rectangle is centred on the card's origin, which is also the point it scales and
        // flips about. A width of 0.4 gives -0.175 to 0.175.
        innerRect[0] = -kInnerScale * param.width / 2.0f;
        innerRect[1] = -kInnerScale * param.height / 2.0f;
        innerRect[2] = kInnerScale * param.width / 2.0f;
        innerRect[3] = kInnerScale * param.height / 2.0f;
        LayOutPath();
        FrRegisterMsg(frame, kFrMsgLanguage);
        // The render message is what drives Tick. Without it no card would be placed, flipped in
        // or made visible.
        FrRegisterMsg(frame, kFrMsgRender);
        for (uint32_t k = kFirstKey; k <= kLastKey; ++k)
            FrAddHotkey(frame, k, kKeyFlags);
    }

    ~CUiCardSelect() { RemoveAll(); }

    // ---------------------------------------------------------------- frame
    void OnKeyDown(const FrKeyMsg &key) override {
        const uint32_t n = cards.count;
        if (!n || key.key < kFirstKey || key.key > kLastKey)
            return;
        const int32_t direction = key.key >= 30 ? 1 : -1;
        // The first two hotkeys, 28 and 29, step back and 30 and 31 step forward. The temporary
        // list from Selectable() lives until the end of this full expression, so its data is valid
        // during the call but must not be kept. A negative result means there is no card to go to.
        const int32_t next = UiCardStep(Selectable().data, n, selected, direction);
        if (next >= 0)
            Choose(uint32_t(next), 0);
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        // Ray works from the current transforms, so the camera has to be on the stacks before it
        // is called. The matching PopCamera is reached on both ways out of the loop.
        SetCamera();
        Vec3 origin{}, direction{};
        Ray(m.x, m.y, &origin, &direction);
        for (uint32_t i = 0; i < cards.count; ++i) {
            // Cards outside the window still carry the transform of the last tick that placed
            // them, so they are ruled out before the hit test. The first card hit in index order
            // takes the click, whatever the distance.
            if (!InWindow(i) || !Hit(cards.data[i], origin, direction))
                continue;
            if (cards.data[i]->flags & kSelectable)
                Choose(i, m.doubleClick & 1);
            else
                FrNotifyParent(frame, kCardSelectRefused, i, nullptr);
            // Stops right after the parent was told: the parent may answer by changing the cards,
            // so the loop does not go back to them.
            break;
        }
        PopCamera();
    }

    // Only stores the position; Tick does the hit test. That way a card that scrolls under a
    // resting pointer is hovered too.
    void OnMouseMove(const FrMouseMsg &m) override { mousePos = Vec2{m.x, m.y}; }

    // Draws with the transforms that the last Tick left on the models and moves nothing itself.
    // The list borrows the handles and is refilled on each draw, so it must not be read after a
    // card or a label has been released.
    void OnCachedDraw(const FrCachedDrawMsg &) override {
        ArrayTruncate(&drawList, 0);
        for (uint32_t i = 0; i < cards.count; ++i) {
            const UiCard *c = cards.data[i];
            if (!(c->flags & kVisible))
                continue;
            ArrayPush(&drawList, c->face);
            for (uint32_t g = 0; g < c->glyphs.count; ++g)
                ArrayPush(&drawList, c->glyphs.data[g]);
            if (int32_t(i) == selected && c->border)
                ArrayPush(&drawList, c->border);
            ArrayPush(&drawList, c->body);
        }
        if (!drawList.count)
            return;
        SetCamera();
        GrModelGroup(drawList.count, drawList.data);
        const uint32_t black = 0;
        // Clears the depth buffer first, so that depths drawn earlier, with another camera, cannot
        // hide the cards.
        GrDeviceClear(nullptr, kClearDepth, &black);
        GrDeviceRenderModels(nullptr, drawList.count, drawList.data, 0);
        PopCamera();
    }

    void OnArranged(const FrArrangedMsg &a) override {
        frameSize[0] = a.clientWidth;
        frameSize[1] = a.clientHeight;
        // Comes before SetCamera, which uses the field of view worked out here from the new frame
        // size.
        LayOutPath();
        // The card's size in pixels where the path is deepest.
        SetCamera();
        Vec3 corners[2] = {{innerRect[0], innerRect[1], param.depthMid}, {innerRect[2], innerRect[3], param.depthMid}};
        GrTransTransformPoints(GR_TRANS_VIEW, 0, 2, corners);
        Vec4 p[2];
        for (int k = 0; k < 2; ++k)
            p[k] = Vec4{corners[k].x, corners[k].y, corners[k].z, 1.0f};
        GrTransProjectPoints(2, p);
        float screen[2][2] = {};
        for (int k = 0; k < 2; ++k) {
            screen[k][0] = p[k].w != 0.0f ? p[k].x / p[k].w : 0.0f;
            screen[k][1] = p[k].w != 0.0f ? p[k].y / p[k].w : 0.0f;
        }
        PopCamera();
        // Projected positions span 2 units across the frame, hence the half. Corners 0.4 apart in
        // a frame 1000 wide make 200 pixels, and a label divisor of 2 turns that into a label area
        // 100 wide.
        labelSize[0] = std::fabs(screen[1][0] - screen[0][0]) * frameSize[0] * 0.5f / param.labelDivisor;
        labelSize[1] = std::fabs(screen[1][1] - screen[0][1]) * frameSize[1] * 0.5f / param.labelDivisor;
        const float iw = innerRect[2] - innerRect[0], ih = innerRect[3] - innerRect[1];
        // Brings label units back to card units. An inner width of 0.35 over a label width of 100
        // gives 0.0035, so the label area covers the inner rectangle exactly. A size of 0 gives
        // scale 0 in place of a division by zero.
        labelScale = Vec3{labelSize[0] > 0.0f ? iw / labelSize[0] : 0.0f,
                            labelSize[1] > 0.0f ? ih / labelSize[1] : 0.0f, 1.0f};
        for (uint32_t i = 0; i < cards.count; ++i)
            if (cards.data[i]->Decoded())
                LayOutLabel(i);
    }

    // The answer to FrDecodeText, which was given the card's index as the slot. The cards may have
    // changed since, so the index is checked again before use.
    void OnTextDecoded(const FrTextDecodedMsg &d) override {
        if (d.slot >= cards.count || !d.text)
            return;
        UiCard *c = cards.data[d.slot];
        // The decoded text goes behind the encoded one.
        const uint32_t encoded = c->decodedStart >= 0 ? uint32_t(c->decodedStart) : c->text.count;
        // Drops an earlier decoded form and keeps the encoded one, which OnLanguage needs in order
        // to decode again. The loop below runs to length inclusive, so the terminator is copied
        // too.
        ArrayTruncate(&c->text, encoded);
        c->decodedStart = int32_t(encoded);
        const uint32_t length = uint32_t(StrLenW(d.text));
        for (uint32_t i = 0; i <= length; ++i)
            ArrayPush(&c->text, d.text[i]);
        LayOutLabel(d.slot);
    }

    // Asks again for each label that has text. The array starts with the encoded form and its
    // terminator, so passing its start hands over that form alone. The labels are rebuilt when the
    // answers reach OnTextDecoded.
    void OnLanguage(const FrLanguageMsg &) override {
        for (uint32_t i = 0; i < cards.count; ++i)
            if (const UiCard *c = cards.data[i]; c->text.count)
                FrDecodeText(frame, c->text.data, i);
    }

    void OnRender(const FrRenderMsg &r) override { Tick(r.fraction); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kCardSelectMsgAdd:
            Append(UiArg<kCardSelectMsgAdd>(value));
            return true;
        case kCardSelectMsgRemoveAll:
            RemoveAll();
            return true;
        case kCardSelectMsgDisable:
            Disable(UiArg<kCardSelectMsgDisable>(value));
            return true;
        case kCardSelectMsgEnable:
            if (const uint32_t k = UiArg<kCardSelectMsgEnable>(value); k < cards.count) {
                cards.data[k]->flags |= kSelectable;
                // The label's colour is fixed when its glyphs are built, so a change between grey
                // and white needs a new layout.
                LayOutLabel(k);
            }
            return true;
        case kCardSelectMsgSelected:
            if (out)
                *static_cast<int32_t *>(out) = selected;
            return true;
        case kCardSelectMsgInWindow:
            if (out) {
                const float p = UiCardPathPosition(UiArg<kCardSelectMsgInWindow>(value), Count(), param.slots,
                                                   scroll.current);
                *static_cast<uint32_t *>(out) = p >= 0.0f && p <= 1.0f ? 1u : 0u;
            }
            return true;
        case kCardSelectMsgRestart:
            Restart();
            return true;
        // Selection by the parent: no sound and no notice back, unlike Choose. An index past the
        // end clears the selection, and the scroll target then stays where it is. Whether the card
        // is selectable is not checked.
        case kCardSelectMsgSelect: {
            const uint32_t k = UiArg<kCardSelectMsgSelect>(value);
            selected = k < cards.count ? int32_t(k) : -1;
            MarkSelected();
            ScrollIntoView();
            return true;
        }
        case kCardSelectMsgMaterial:
            SetMaterial(UiArg<kCardSelectMsgMaterial>(value));
            return true;
        case kCardSelectMsgText:
            SetText(UiArg<kCardSelectMsgText>(value));
            return true;
        default:
            return false;
        }
    }

private:
    // Gives 1 for an empty control, so the question whether a place is in the window can be asked
    // before a card has been added.
    uint32_t Count() const { return cards.count ? cards.count : 1; }
    bool InWindow(uint32_t i) const {
        const float p = UiCardPathPosition(i, cards.count, param.slots, scroll.current);
        return p >= 0.0f && p <= 1.0f;
    }
    // One byte per card, 1 or 0, in card order, which is the form that UiCardStep takes.
    CArray<uint8_t> Selectable() const {
        CArray<uint8_t> out{16};
        for (uint32_t i = 0; i < cards.count; ++i)
            ArrayPush(&out, uint8_t(cards.data[i]->flags & kSelectable ? 1 : 0));
        return out;
    }

    // --------------------------------------------------------------- camera
    void LayOutPath() {
        const float aspect = frameSize[0] > 0.0f && frameSize[1] > 0.0f ? frameSize[0] / frameSize[1] : 1.0f;
        UiCardPathLayout(aspect, param.width, param.height, param.depthEnds, param.depthMid, param.slots,
                         &pathWidth, &fov, &pathPoints);
    }
    float Aspect() const {
        return frameSize[0] > 0.0f && frameSize[1] > 0.0f ? frameSize[0] / frameSize[1] : 1.0f;
    }
    // The camera on pushed stacks 0 and 1; PopCamera restores them.
    void SetCamera() const {
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3{0.0f, 0.0f, -kEyeDistance}, Vec3{}, Vec3{0.0f, 1.0f, 0.0f});
        // The half width of the view at distance kFar; the field of view is the horizontal one and
        // the height follows from the aspect. With d at 50 and an aspect of 2 the half height is
        // 25.
        const float d = kFar * std::tan(fov / 2.0f), a = Aspect();
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{-d, -d / a, d, d / a}, kFar);
    }
    static void PopCamera() {
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
    }
    static void Ray(float x, float y, Vec3 *origin, Vec3 *direction) {
        *origin = GrTransMapPoint(0, x, y);
        *direction = GrTransScreenDirection(x, y);
    }
    // Tests the face and not the body, so the frame around the inner rectangle does not react. The
    // transform used is the one Pose last set, and the starting distance is simply larger than any
    // in this scene.
    static bool Hit(const UiCard *c, const Vec3 &origin, const Vec3 &direction) {
        if (!c->face)
            return false;
        const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
        float distance = 1e30f;
        return GrModelIntersectRay(c->face, o, d, kHitSlope, &distance, 0) != 0;
    }

    // ----------------------------------------------------------------- tick
    void Tick(float t) {
        const uint32_t n = cards.count;
        // 1. The appearance starts one frame late, so the first frame's
        // time is not counted.
        if (appearPhase < 2)
            ++appearPhase;
        else
            appearTime += t;
        // 2. The cards flip in one after another.
        for (uint32_t i = 0; i < n && i < appear.count; ++i) {
            // A card waits for its own delay and then starts to flip. The loop covers cards
            // outside the window too, so they have flipped in by their own time and not when they
            // are first scrolled to.
            if (appearTime - UiCardAppearDelay(i, n) <= 0.0f)
                continue;
            UiSmoothStep(&appear.data[i], t);
            UiCard *c = cards.data[i];
            if (!(c->flags & kAppeared)) {
                c->flags |= kAppeared;
                UiPlaySound(FileIdName(kCardSelectSoundAppear).name, 0);
            }
        }
        // 3. The camera and the pointer's ray.
        SetCamera();
        Vec3 origin{}, direction{};
        Ray(mousePos.x, mousePos.y, &origin, &direction);
        // 4. The scroll, and the edge scroll once it has settled.
        UiSmoothStep(&scroll, t);
        const bool over = FrIsMouseOver(frame) != 0;
        if (over && std::fabs(scroll.current - scroll.target) < kSettled) {
            // The edge scroll moves current and target by the same amount. The difference between
            // them stays below kSettled, so the scroll can go on in the next tick; moving the
            // target alone would start a smoothed move and hold the edge scroll back until that
            // had settled.
            const float edge = UiCardEdgeScroll(mousePos.x, param.slots, t);
            scroll.current += edge;
            scroll.target += edge;
        }
        // 5. The limit.
        const float limit = UiCardScrollLimit(n, param.slots);
        // Current and target are both limited. With the target left outside, the smoothing would
        // keep pulling against the limit, and the settled test above would fail at the ends of the
        // row.
        scroll.current = std::fmin(std::fmax(scroll.current, -limit), limit);
        scroll.target = std::fmin(std::fmax(scroll.target, -limit), limit);
        // 6. and 7. The cards in the window: placed, scaled and hovered.
        for (uint32_t i = 0; i < n; ++i) {
            UiCard *c = cards.data[i];
            const float p = UiCardPathPosition(i, n, param.slots, scroll.current);
            if (p < 0.0f || p > 1.0f) {
                c->flags &= ~kVisible;
                continue;
            }
            const float shown = i < appear.count ? appear.data[i].current : 0.0f;
            // A card in the window whose flip has not begun is placed all the same, but it is not
            // drawn.
            c->flags = shown > 0.0f ? c->flags | kVisible : c->flags & ~kVisible;
            // The hovered flag read here dates from the previous tick, because Hover runs at the
            // end of this loop.
            c->scale.target = (c->flags & kSelected) ? kScaleSelected : (c->flags & kHovered) ? kScaleHovered : 1.0f;
            UiSmoothStep(&c->scale, t);
            // Half a lap per unit of t, wrapped below 1: 0.9 with a t of 0.4 gives 1.1 and so 0.1.
            // The offset stands still while the card is outside the window.
            c->borderOffset = std::fmod(c->borderOffset + kBorderSpeed * t, 1.0f);
            Place(c, p, shown);
            Hover(i, over && Hit(c, origin, direction));
        }
        PopCamera();
    }

    void Place(UiCard *c, float p, float shown) {
        Vec3 position{}, tangent{};
        if (pathPoints.count)
            UiCardCurve(pathPoints.data, pathPoints.count, p, &position, &tangent);
        // Builds the card's axes from the path: x along the tangent, z horizontal and square to x,
        // y from their cross product. The x tangent (1, 0, 0) gives z (0, 0, 1) and y (0, 1, 0),
        // an upright card square to the view. A tangent too short to normalise falls back to that
        // same pose.
        Vec3 x = Vec3LengthSq(tangent) < 1e-8f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3GetNormalized(tangent);
        Vec3 z{-x.z, 0.0f, x.x};
        z = Vec3LengthSq(z) > 0.0f ? Vec3GetNormalized(z) : Vec3{0.0f, 0.0f, 1.0f};
        const Vec3 y = Vec3Cross(z, x);
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        const float r0[4] = {x.x, y.x, z.x, position.x}, r1[4] = {x.y, y.y, z.y, position.y},
                    r2[4] = {x.z, y.z, z.z, position.z};
        GrTransMultiply(GR_TRANS_MODEL, r0, r1, r2);
        // The flip about the card's horizontal axis: shown 0 gives -90 degrees, edge-on to the
        // path's plane, 0.5 gives -45 and 1 gives 0, upright. It comes after the path's matrix so
        // that it turns the card in its own place.
        GrTransRotate(GR_TRANS_MODEL, Vec3{1.0f, 0.0f, 0.0f}, shown * kPi / 2.0f - kPi / 2.0f);
        c->place = *GrTransGetTop(GR_TRANS_MODEL);
        Pose(c);
        GrTransPop(GR_TRANS_MODEL, 1);
    }

    // The body's bones, the face, the border and the label under the
    // card's placement (on the model stack's top) and its scale.
    void Pose(UiCard *c) {
        GrTransPush(GR_TRANS_TEXTURE);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        // Takes coordinates from -1 .. 1 to 0 .. 1 with v turned over: (-1, -1) becomes (0, 1) and
        // (1, 1) becomes (1, 0). It is set on the body before the same stack level is reset for
        // the border's shift.
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 0.0f});
        GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, -0.5f, 1.0f});
        GrModelSetTextureTransform(c->body, 0);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{c->borderOffset, 0.0f, 0.0f});
        if (c->border)
            GrModelSetTextureTransform(c->border, 0);
        GrTransPop(GR_TRANS_TEXTURE, 1);

        // Scales before the bones, the face, the border and the label are set, so they grow
        // together about the card's centre. Place pops this level afterwards.
        GrTransScaleUniform(GR_TRANS_MODEL, c->scale.current);
        const float k = kCardBoneCorner;
        // In bone order: upper left, upper right, lower left, lower right, each set in from the
        // corner by kCardBoneCorner. The bones are only moved, not scaled one by one, so the
        // corners keep their shape and the sides between them take up the card's size.
        const Vec3 bones[4] = {{c->rect[0] + k, c->rect[3] - k, 0.0f},
                               {c->rect[2] - k, c->rect[3] - k, 0.0f},
                               {c->rect[0] + k, c->rect[1] + k, 0.0f},
                               {c->rect[2] - k, c->rect[1] + k, 0.0f}};
        for (uint32_t b = 0; b < 4; ++b) {
            GrTransPush(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, bones[b]);
            GrModelSetTransform(c->body, b);
            GrTransPop(GR_TRANS_MODEL, 1);
        }
        GrModelSetTransform(c->face, 0);
        if (c->border)
            GrModelSetTransform(c->border, 0);
        if (!c->glyphs.count)
            return;
        GrTransPush(GR_TRANS_MODEL);
        GrTransScale(GR_TRANS_MODEL, labelScale);
        const bool vertical = (c->flags & kVertical) != 0;
        if (vertical && TextGetLanguage() == kStackedLanguage) {
            // Each glyph stacked below the one before, by its own height.
            GrTransTranslate(GR_TRANS_MODEL, c->labelOffset);
            for (uint32_t g = 0; g < c->glyphs.count; ++g) {
                const float *r = c->glyphRects.data[g].r;
                // The inner level keeps the sideways centring to this glyph: a rectangle from 2 to
                // 10 is shifted by -6. The step down happens after the pop, so it adds up from
                // glyph to glyph.
                GrTransPush(GR_TRANS_MODEL);
                GrTransTranslate(GR_TRANS_MODEL, Vec3{-(r[0] + r[2]) / 2.0f, 0.0f, 0.0f});
                GrModelSetTransform(c->glyphs.data[g], 0);
                GrTransPop(GR_TRANS_MODEL, 1);
                GrTransTranslate(GR_TRANS_MODEL, Vec3{0.0f, -(r[3] - r[1]), 0.0f});
            }
        } else {
            // A quarter turn clockwise, so the line runs down the card. LayOutLabel has measured
            // it in a box with width and height exchanged, and the offset that follows is in the
            // turned axes.
            if (vertical)
                GrTransRotate(GR_TRANS_MODEL, Vec3{0.0f, 0.0f, 1.0f}, -kPi / 2.0f);
            GrTransTranslate(GR_TRANS_MODEL, c->labelOffset);
            for (uint32_t g = 0; g < c->glyphs.count; ++g)
                GrModelSetTransform(c->glyphs.data[g], 0);
        }
        GrTransPop(GR_TRANS_MODEL, 1);
    }

    // Reports only changes: the flag is toggled, and the parent told and the sound played, once on
    // entering and once on leaving. The array told holds the new state and the index, and lives
    // only as long as this call.
    void Hover(uint32_t i, bool hit) {
        UiCard *c = cards.data[i];
        // Off the card, only the selected card keeps the look it has.
        const bool hovered = hit || ((c->flags & kHovered) && int32_t(i) == selected);
        if (hovered == ((c->flags & kHovered) != 0))
            return;
        c->flags ^= kHovered;
        const uint32_t told[2] = {hovered ? 1u : 0u, i};
        FrNotifyParent(frame, kCardSelectHovered, uintptr_t(told), nullptr);
        // The phase is 1 only during the first tick after creation or Restart, so cards that turn
        // up under a resting pointer then make no hover sound.
        if (appearPhase != 1)
            UiPlaySound(FileIdName(kCardSelectSoundHover).name, 0);
    }

    // -------------------------------------------------------------- choices
    void Choose(uint32_t k, uint32_t repeat) {
        UiPlaySound(FileIdName(kCardSelectSoundChoose).name, 0);
        selected = int32_t(k);
        const uint32_t told[2] = {repeat, k};
        FrNotifyParent(frame, kCardSelectChosen, uintptr_t(told), nullptr);
        if (repeat)
            return;
        MarkSelected();
        ScrollIntoView();
    }
    void MarkSelected() {
        for (uint32_t i = 0; i < cards.count; ++i) {
            UiCard *c = cards.data[i];
            c->flags = int32_t(i) == selected ? c->flags | kSelected : c->flags & ~kSelected;
        }
    }
    void ScrollIntoView() {
        if (selected < 0)
            return;
        scroll.target = UiCardScrollIntoView(selected, cards.count, param.slots, scroll.current);
    }
    void Disable(uint32_t k) {
        if (k >= cards.count)
            return;
        // Cleared before the search below, so that UiCardStep sees the card as not selectable. If
        // the disabled card was the selected one, the choice moves on with the usual sound and
        // notice; if no other card is found, the selection stays.
        cards.data[k]->flags &= ~kSelectable;
        LayOutLabel(k);
        if (int32_t(k) != selected)
            return;
        const int32_t next = UiCardStep(Selectable().data, cards.count, int32_t(k), 1);
        if (next >= 0)
            Choose(uint32_t(next), 0);
    }

    // ---------------------------------------------------------------- cards
    void Append(const CardAddParam *a) {
        ASSERTMSG(a, "UiCardSelect: a card without its parameter");
        if (!a)
            return;
        auto *c = new UiCard;
        memcpy(c->rect, innerRect, sizeof c->rect);
        c->body = BodyAcquire();
        const float uv[4] = {a->u0, a->v0, a->u1, a->v1};
        c->face = FaceCreate(c->rect, a->material, uv);
        c->border = BorderCreate(c->rect);
        c->flags = a->selectable ? kSelectable : 0;
        ArrayPush(&cards, c);
        // One entry per card at the same index, flipping from 0 to 1. Tick and Restart rely on
        // cards and appear growing and emptying together.
        ArrayPush(&appear, UiSmoothed{0.2f, 0.0f, 1.0f, 0.0f});
    }
    void RemoveAll() {
        for (uint32_t i = 0; i < cards.count; ++i)
            delete cards.data[i];
        ArrayTruncate(&cards, 0);
        ArrayTruncate(&appear, 0);
        // No card is left to be selected: an old index would name whichever
        // card is appended in its place.
        selected = -1;
    }
    // Plays the appearance again from the start. The selection, the scroll and the labels stay as
    // they are; clearing kAppeared lets each card's sound play once more.
    void Restart() {
        ASSERTMSG(cards.count == appear.count, "UiCardSelect 1536");
        appearPhase = 0;
        appearTime = 0.0f;
        for (uint32_t i = 0; i < appear.count; ++i) {
            appear.data[i].current = 0.0f;
            appear.data[i].target = 1.0f;
        }
        for (uint32_t i = 0; i < cards.count; ++i)
            cards.data[i]->flags &= ~kAppeared;
    }
    void SetMaterial(const CardMaterialParam *m) {
        ASSERTMSG(m && m->index < cards.count, "UiCardSelect 1555");
        if (!m || m->index >= cards.count)
            return;
        GrModelSetMaterial(cards.data[m->index]->face, 0, m->material);
    }
    void SetText(const CardTextParam *t) {
        ASSERTMSG(t && t->index < cards.count, "UiCardSelect 1564");
        if (!t || t->index >= cards.count)
            return;
        UiCard *c = cards.data[t->index];
        // The old label goes at once, decoded form and glyphs included, so the card shows none
        // until the new text has been decoded. A null text simply leaves the card without a label.
        // The characters are copied, so the caller's string need not outlive the call.
        ArrayTruncate(&c->text, 0);
        c->decodedStart = -1;
        c->ReleaseGlyphs();
        c->flags = (t->flags & kCardTextVertical) ? c->flags | kVertical : c->flags & ~kVertical;
        if (!t->text)
            return;
        const uint32_t length = uint32_t(StrLenW(t->text));
        for (uint32_t i = 0; i <= length; ++i)
            ArrayPush(&c->text, t->text[i]);
        FrDecodeText(frame, c->text.data, t->index);
    }

    // ---------------------------------------------------------------- label
    void LayOutLabel(uint32_t i) {
        UiCard *c = cards.data[i];
        const char16_t *text = c->Decoded();
        if (frameSize[0] <= 0.0f || frameSize[1] <= 0.0f || !text)
            return;
        c->ReleaseGlyphs();
        const uint32_t color = (c->flags & kSelectable) ? kLabelWhite : kLabelGrey;
        const float lw = labelSize[0], lh = labelSize[1];
        float bounds[4] = {};
        FrTextInfo info{kFrTextInfoBounds, bounds, nullptr, nullptr, nullptr};
        const bool vertical = (c->flags & kVertical) != 0;
        if (vertical && TextGetLanguage() == kStackedLanguage) {
            // Every character alone, stacked downwards.
            float total = 0.0f, top = 0.0f, left = 0.0f, right = 0.0f;
            for (const char16_t *at = text; *at; ++at) {
                const float box[4] = {0.0f, 0.0f, lw, lh};
                float b[4] = {};
                FrTextInfo one{kFrTextInfoBounds, b, nullptr, nullptr, nullptr};
                // A build may add any number of models for one character, so the rectangle is
                // pushed once for each model added and the two arrays stay in step.
                const uint32_t before = c->glyphs.count;
                FrTextBuild(frame, at, 1, box, kLabelAlign, kFrStyleOwn, kLabelTextFlags, color, &one, &c->glyphs);
                for (uint32_t g = before; g < c->glyphs.count; ++g)
                    ArrayPush(&c->glyphRects, GlyphRect{{b[0], b[1], b[2], b[3]}});
                if (at == text) {
                    top = b[1];
                    left = b[0];
                    right = b[2];
                }
                total += b[3] - b[1];
            }
            // The summed heights lift the start, since Pose steps down from it. Three characters
            // 10 high, the first with its lower bound at 5, in an area 100 high start at 30 - 5 -
            // 46.875 = -21.875.
            c->labelOffset = Vec3{-(left + right) / 2.0f, total - top - kLabelDrop * lh, 0.0f};
            return;
        }
        // A vertical line runs along the card's height, so its box is as wide as the label area is
        // high.
        const float box[4] = {0.0f, 0.0f, vertical ? lh : lw, vertical ? lw : lh};
        FrTextBuild(frame, text, kFrTextToEnd, box, kLabelAlign, kFrStyleOwn, kLabelTextFlags, color, &info,
                    &c->glyphs);
        for (uint32_t g = 0; g < c->glyphs.count; ++g)
            ArrayPush(&c->glyphRects, GlyphRect{{bounds[0], bounds[1], bounds[2], bounds[3]}});
        if (vertical)
            c->labelOffset = Vec3{-bounds[0] - kLabelDrop * lh, -bounds[1] - kLabelDrop * lw, 0.0f};
        else
            c->labelOffset = Vec3{-(bounds[0] + bounds[2]) / 2.0f, -bounds[1] - kLabelDrop * lh, 0.0f};
    }

    CardSelectParam param{};
    float innerRect[4] = {};
    CArray<UiCard *> cards{64};
    float frameSize[2] = {};
    CArray<UiSmoothed> appear{16};
    float fov = kCardWideFov;
    Vec2 mousePos{};
    CArray<HGrModel> drawList{64};
    int32_t selected = -1;
    UiSmoothed scroll{0.5f, 0.0f, 0.0f, 0.0f};
    CArray<Vec3> pathPoints{8};
    // Goes from 0 to 1 to 2, one step per tick, and appearTime only grows once it is 2. Restart
    // sets it back to 0.
    uint32_t appearPhase = 0;
    float labelSize[2] = {};
    Vec3 labelScale{1.0f, 1.0f, 1.0f};
    float appearTime = 0.0f;
    float pathWidth = 2.0f;
};

}  // namespace ui_card_select

// The entry point for the frame system, outside the namespace so that other code can name it. The
// instance template passes the messages on to the control's handlers.
uintptr_t UiCardSelectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_card_select::CUiCardSelect>::Proc(msg, value, out);
}
