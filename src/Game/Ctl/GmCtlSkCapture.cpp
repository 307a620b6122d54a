// The capture burst over a skill image: three textured quads that turn and
// shrink over three seconds while their brightness rises, holds and fades,
// after which the frame destroys itself.
#include <algorithm>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Ctl/GmCtlSkImageInt.h"

namespace {
namespace gmctl_skcapture {

constexpr uint32_t kTexture = 85012;
constexpr float kSeconds = 3;
constexpr uint32_t kLayer = 4;

// The transform field picks the matrix its vertex is placed by: quad i writes i there, and Pose
// fills slot i, so the three quads can move apart within one model.
struct Vertex {
    float x, y, z;
    uint32_t transform;
    float u, v;
};

// Returns null when the geoset or material fails. A model that is returned belongs to the caller,
// and CCapture closes it in its destructor.
HGrModel BuildModel() {
    HGrTexture texture = GrTextureCreateFromFile(FileIdName(kTexture).name, 0);
    static constexpr float kRects[3][4] = {
        {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
        {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
        {0.390625f, 0.375f, 1.015625f, 1},
    };
    Vertex v[12];
    uint16_t indices[18];
    for (uint32_t i = 0; i < 3; ++i) {
        const float u0 = kRects[i][0], v0 = kRects[i][1], u1 = kRects[i][2], v1 = kRects[i][3];
        // The corners span -1 to 1 around the origin, so Pose can turn a quad about its own centre
        // and its scale is half the side. The y = 1 edge takes the larger v.
        v[4 * i + 0] = Vertex{-1, 1, 0, i, u0, v1};
        v[4 * i + 1] = Vertex{1, 1, 0, i, u1, v1};
        v[4 * i + 2] = Vertex{1, -1, 0, i, u1, v0};
        v[4 * i + 3] = Vertex{-1, -1, 0, i, u0, v0};
        // Two triangles per quad, moved on by four vertices each time: quad 2 gets 8, 10, 9, 8,
        // 11, 10.
        static constexpr uint16_t kQuad[6] = {0, 2, 1, 0, 3, 2};
        for (uint32_t k = 0; k < 6; ++k)
            indices[6 * i + k] = uint16_t(kQuad[k] + 4 * i);
    }
    static constexpr uint32_t kTransforms[3] = {0, 1, 2};
    HGrGeoset geoset = GrGeosetCreateEx(12, GrFvf(GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_TEX0), v, 18,
                                        indices, 3, nullptr, 3, kTransforms, 0);
    const uint32_t op = 4, stage = 410;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 992, 0);
    HGrModel model = nullptr;
    if (geoset && material) {
        const HHandle geometry = HandleOf(geoset);
        model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        if (model)
            GrModelSetRenderClass(model, 6);
    }
    // These closes run on success and failure alike, so none of the three local handles outlives
    // the call.
    HandleCloseClear(&geoset);
    HandleCloseClear(&material);
    HandleCloseClear(&texture);
    return model;
}

class CCapture : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkCapture";
    HGrModel model = nullptr;
    float time = 0;

    void OnCreate(uintptr_t) {
        model = BuildModel();
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        FrRegisterMsg(frame, kFrMsgRender);
        Pose();
    }
    ~CCapture() { HandleCloseClear(&model); }

    void Pose() {
        if (!model)
            return;
        const uint32_t b = GmCtlSkCaptureByte(time);
        // One byte fills all four channels, so alpha and colour fade together: 127 gives
        // 0x7F7F7F7F.
        const uint32_t color = b << 24 | b << 16 | b << 8 | b;
        // Set before the size check, so a frame without a size still gets its brightness.
        GrModelSetColor(model, &color);
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        const float c = std::min(time * 0.33333334f, 1.0f);
        const float m = (size.w + size.h) / 2;
        if (!(m > 0))
            return;  // not laid out yet: posed on the next render
        // The first two quads shrink from 1 to 0.75 and the third from 1.5 to 0.75, so all three
        // end at one size.
        const float scales[3] = {1 - 0.25f * c, 1 - 0.25f * c, (2 - c) * 0.75f};
        // Over the full time these are turns of 180, -108 and 90 degrees; the second quad runs
        // against the others.
        const float angles[3] = {3.1415927f * c, -1.8849556f * c, 1.5707964f * c};
        for (uint32_t i = 0; i < 3; ++i) {
            GrTransLoadIdentity(GR_TRANS_MODEL);
            // In a 64 by 64 frame m is 64, so the first quad starts with a half side of 51.2 and
            // ends with 38.4.
            const float s = m * scales[i] * 0.8f;
            GrTransScaleTranslate(GR_TRANS_MODEL, Vec3{s, s, s}, Vec3{size.w / 2, size.h / 2, 0});
            GrTransRotate(GR_TRANS_MODEL, Vec3{0, 0, -1}, angles[i]);
            GrModelSetTransform(model, i);
        }
    }

    void OnRender(const FrRenderMsg &r) {
        time += r.fraction;
        Pose();
        if (time > kSeconds)
            FrDestroy(frame);
    }
    void OnDraw(const FrDrawParams &p) {
        if (model && (p.layers & (1u << kLayer)))
            FrAddModels(frame, 1, &model, kLayer);
    }
};

}  // namespace gmctl_skcapture
}  // namespace

float GmCtlSkCaptureEnvelope(float time) {
    const float x = std::min(time * 0.33333334f, 1.0f);
    // Rises over the first tenth and falls over the last: 0.15 s gives x = 0.05 and 0.5, and 2.85
    // s gives 0.5 again.
    const float e = x <= 0.1f ? 10 * x : x <= 0.9f ? 1 : 1 - 10 * (x - 0.9f);
    return std::clamp(e, 0.0f, 1.0f);
}

uint32_t GmCtlSkCaptureByte(float time) {
    // Rounds down, so an envelope of 0.5 gives 127.
    return uint32_t(std::floor(GmCtlSkCaptureEnvelope(time) * 255));
}

uintptr_t GmCtlSkCaptureProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_skcapture::CCapture>::Proc(msg, value, out);
}
