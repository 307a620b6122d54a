// Image control: one textured quad on layer 5, stretched, fitted or filled
// and cropped to the frame, and the mapping between frame points and image
// points.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlDisplayInt.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

// The image's own messages that carry a record.
enum CtlImgMsg : uint32_t {
    // Messages 70 and 71 share one record and are inverses: 70 reads a fraction of the image from
    // x and y and answers a frame point, 71 reads a frame point and answers the fraction.
    kCtlImgMsgScreenPoint = 70,
    kCtlImgMsgFraction = 71,
    kCtlImgMsgImage = 72,
    kCtlImgMsgTransforms = 73,
};
VD_UI_PAYLOAD(kCtlImgMsgScreenPoint, const CtlImgPointMsg *)
VD_UI_PAYLOAD(kCtlImgMsgFraction, const CtlImgPointMsg *)
VD_UI_PAYLOAD(kCtlImgMsgImage, const CtlImgImage *)
VD_UI_PAYLOAD(kCtlImgMsgTransforms, const CtlImgTransforms *)

using namespace ctl_display;

namespace {

// ---------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------
struct CtlImg : CCtlOwnDispatch<CtlImg> {
    // The image answers its own messages and passes nothing on.
    static constexpr bool kPassesOnWithoutObject = false;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    float natural[2] = {};
    FrQuadRect placed = {};  // where the whole image lay at the last draw
    HGrMaterial material = {};
    float extent[2] = {};
    float origin[2] = {};
    CArray<CtlImgTransform> transforms{4};
};

void SetImage(HFrame frame, CtlImg *img, const CtlImgImage *image) {
    // Taking the new reference before releasing the old one keeps the material alive when the
    // caller sets the one already held.
    HGrMaterial m = Second(image->material);
    Release(&img->material);
    img->material = m;
    img->extent[0] = image->textureExtent[0];
    img->extent[1] = image->textureExtent[1];
    img->origin[0] = image->textureOrigin[0];
    img->origin[1] = image->textureOrigin[1];
    img->natural[0] = image->naturalSize[0];
    img->natural[1] = image->naturalSize[1];
    FrInvalidate(frame);
    FrInvalidateSize(frame);
}

void DrawImg(const FrameMsg *msg, CtlImg *img, const FrDrawParams *p) {
    if (!img->material || !(p->layers & kMaskImage))
        return;
    FrInvalidateSize(msg->frame);
    const float w = p->width, h = p->height;
    float sx = 1, sy = 1;
    FrQuadRect drawn{0, 0, w, h};
    FrTexCoord extent{img->extent[0], img->extent[1]};
    FrTexCoord origin{img->origin[0], img->origin[1]};
    // Recorded ahead of the size check, so a frame of no width or height leaves an empty
    // rectangle, which message 71 tests for before it divides.
    img->placed = drawn;
    if (!(w > 0 && h > 0))
        return;  // nothing to see, and no aspect to keep
    // Without a natural size there is no aspect either: the image stretches.
    const bool aspect = img->natural[0] > 0 && img->natural[1] > 0;
    const float m = w / h;
    const float o = aspect ? img->natural[0] / img->natural[1] : 1.0f;
    // Fill covers the frame and crops the excess. A square image in a 200 by 100 frame has m = 2
    // and o = 1, so sy = 0.5: full width, half the height. Fill is tested first and wins over fit
    // when the style has both.
    if (aspect && (msg->style & (kCtlImgFillCentred | kCtlImgFillAnchored))) {
        if (m > o)
            sy = o / m;
        else
            sx = m / o;
        // Dividing by the visible share gives the whole image's size, 200 by 200 in that example,
        // which reaches beyond the frame. Anchored it lies at {0, 0, 200, 200}, centred at {0,
        // -50, 200, 150}.
        const float cw = w / sx, ch = h / sy;
        if (msg->style & kCtlImgFillAnchored)
            img->placed = FrQuadRect{0, 0, cw, ch};
        else {
            const float x0 = -(cw - w) / 2, y0 = -(ch - h) / 2;
            img->placed = FrQuadRect{x0, y0, x0 + cw, y0 + ch};
        }
        extent = FrTexCoord{img->extent[0] * sx, img->extent[1] * sy};
        if (!(msg->style & kCtlImgFillAnchored)) {
            // Centred cropping drops equal amounts at both ends: with sy = 0.5 the texture window
            // starts a quarter of the extent further in.
            origin.s += img->extent[0] * (1 - sx) / 2;
            origin.t += img->extent[1] * (1 - sy) / 2;
        }
    } else if (aspect && (msg->style & kCtlImgFit)) {
        // Fit shrinks the quad instead of the texture window: the same square image gets sx = 0.5
        // and is drawn at {50, 0, 150, 100}.
        if (m > o)
            sx = o / m;
        else
            sy = m / o;
        const float x0 = w * (1 - sx) / 2, y0 = h * (1 - sy) / 2;
        drawn = FrQuadRect{x0, y0, x0 + w * sx, y0 + h * sy};
        img->placed = drawn;
    }
    HGrModel model = nullptr;
    FrAddImage(msg->frame, &drawn, img->material, &extent, &origin, kLayerImage, &model);
    if (!model)
        return;
    for (const CtlImgTransform &e : img->transforms) {
        // Each entry starts from identity, so no matrix carries over to the next slot.
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransMultiply(GR_TRANS_TEXTURE, e.rows[0], e.rows[1], e.rows[2]);
        GrModelSetTextureTransform(model, e.slot);
    }
    HandleCloseSafe(HandleOf(model));
}

// Shrinks the natural size to the space on offer, keeping the aspect, and never enlarges it: 400
// by 200 offered 100 by 100 becomes 100 by 50. The other side is scaled first, since the ratio
// needs the old value.
void MeasureImg(const CtlImg *img, const FrMeasureRecord *r) {
    float w = img->natural[0], h = img->natural[1];
    if (w > r->width && w > 0) {
        h = h * r->width / w;
        w = r->width;
    }
    if (h > r->height && h > 0) {
        w = w * r->height / h;
        h = r->height;
    }
    *r->desired = FrSize{w, h};
}

void HandleImg(const FrameMsg *msg, CtlImg *img, uintptr_t value) {
    switch (msg->id) {
    case kCtlImgMsgScreenPoint: {
        const auto *q = UiArg<kCtlImgMsgScreenPoint>(value);
        const FrQuadRect &r = img->placed;
        ASSERTMSG(r.x0 <= r.x1 && r.y0 <= r.y1, "CtlImg: the placed rectangle is inverted");
        ASSERTMSG(q->out, "CtlImg: message 70 without an answer point");
        // The vertical fraction runs against the frame's y: with placed at {0, -50, 200, 150},
        // fractions (0.25, 0.75) give the frame point (50, 0).
        if (q->out)
            *q->out = FrPoint{r.x0 + (r.x1 - r.x0) * q->x, r.y0 + (1 - q->y) * (r.y1 - r.y0)};
        return;
    }
    case kCtlImgMsgFraction: {
        const auto *q = UiArg<kCtlImgMsgFraction>(value);
        const FrQuadRect &r = img->placed;
        ASSERTMSG(q->out, "CtlImg: message 71 without an answer point");
        if (!q->out)
            return;
        // An empty rectangle, as before the first draw, would divide by zero. Points off the image
        // are not clamped and give values outside 0 to 1.
        if (r.x1 == r.x0 || r.y1 == r.y0)
            *q->out = FrPoint{0, 0};
        else
            *q->out = FrPoint{(q->x - r.x0) / (r.x1 - r.x0), 1 - (q->y - r.y0) / (r.y1 - r.y0)};
        return;
    }
    case kCtlImgMsgImage:
        SetImage(msg->frame, img, UiArg<kCtlImgMsgImage>(value));
        return;
    case kCtlImgMsgTransforms: {
        const auto *t = UiArg<kCtlImgMsgTransforms>(value);
        ArrayTruncate(&img->transforms, 0);
        for (uint32_t i = 0; i < t->count; ++i)
            ArrayPush(&img->transforms, t->entries[i]);
        FrInvalidate(msg->frame);
        return;
    }
    case kFrMsgDraw:
        DrawImg(msg, img, UiArg<kFrMsgDraw>(value));
        return;
    case kFrMsgMeasure:
        MeasureImg(img, UiArg<kFrMsgMeasure>(value));
        return;
    default:
        NotifyMouse(msg, value);  // press, hover and drag end; nothing else
        return;
    }
}

}  // namespace

uintptr_t CtlImgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CtlImg>(msg, value, out);
}

uintptr_t CtlImg::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *) {
    switch (msg->id) {
    case kFrMsgAttached:
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        // The creation param may be null; the control then has no material and draws nothing until
        // message 72 brings one.
        if (const auto *image = reinterpret_cast<const CtlImgImage *>(*UiArg<kFrMsgAttached>(value)))
            SetImage(msg->frame, this, image);
        break;
    case kFrMsgDetached:
        Release(&material);
        break;
    default:
        HandleImg(msg, this, value);
        break;
    }
    return 0;
}

void CtlImgSetImage(HFrame frame, HGrMaterial material, const float *textureExtent, const float *textureOrigin,
                    const float *naturalSize) {
    const CtlImgImage image{material,
                            {textureExtent[0], textureExtent[1]},
                            {textureOrigin[0], textureOrigin[1]},
                            {naturalSize[0], naturalSize[1]}};
    // The record lives on this stack, which works because the message is handled before FrSendMsg
    // returns and SetImage keeps no pointer to it.
    FrSendMsg(frame, 72, reinterpret_cast<uintptr_t>(&image), nullptr);
}
