// The 3D model view: one model, lit by one light of its own zone, seen from
// an eye towards a target inside the frame. The frame draws itself on the
// render cache's message 49: the model's graphics models are refreshed with
// the elapsed time and rendered over a depth-only clear, with the screen's
// fog and haze held back for the draw. The light is enabled only for that
// draw, so it never reaches the rest of the scene.
//
// The model calls go through Ctl3dModelOps, which the program binds to the
// models subsystem; the controls library itself does not link it.
#include <cstdint>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/Ctl3dModel.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

// The model view's own messages that carry a record.
enum Ctl3dModelMsg : uint32_t {
    // The setters at the end send these ids as plain numbers, so the two must be changed together.
    kCtl3dModelMsgEye = 70,
    kCtl3dModelMsgLight = 71,
    kCtl3dModelMsgModel = 73,
    kCtl3dModelMsgSequence = 74,
    kCtl3dModelMsgTarget = 75,
};
// Ties each message to the type that UiArg reads from its value. The senders cast to uintptr_t, so
// the compiler does not check that they pass a pointer to that type.
VD_UI_PAYLOAD(kCtl3dModelMsgEye, const Vec3 *)
VD_UI_PAYLOAD(kCtl3dModelMsgLight, const Ctl3dModelLight *)
VD_UI_PAYLOAD(kCtl3dModelMsgModel, const Ctl3dModelFile *)
VD_UI_PAYLOAD(kCtl3dModelMsgSequence, const Ctl3dModelSequence *)
VD_UI_PAYLOAD(kCtl3dModelMsgTarget, const Vec3 *)

namespace {

constexpr uint32_t kModelFlags = 50;
constexpr float kFieldOfView = 0.5236f;  // a sixth of a half turn
constexpr float kFarDistance = 1000.0f;
constexpr uint32_t kClearDepth = 2;

// Shared by all model views and not owned: the bound table must outlive its use.
const Ctl3dModelOps *g_ops = nullptr;

const Ctl3dModelOps *Ops() {
    ASSERTMSG(g_ops, "Ctl3dModel: no model operations bound");
    return g_ops;
}

// Owns its model, light and zone through plain handles, which the destructor gives back. The
// setters replace them one at a time, so a view may exist with a model but no light, or the
// reverse.
class Ctl3dModel : public CCtl {
public:
    Ctl3dModel() = default;
    ~Ctl3dModel() {
        ReleaseLight();
        ReleaseModel();
    }

    void OnCreate(uintptr_t) { FrRegisterMsg(frame, kFrMsgCachedDraw); }

    // Needs both a model and a light. The checks repeat the assertions as plain returns, and they
    // stand before the first push, so that each transform and fog push meets its pop.
    void OnCachedDraw(uintptr_t value) {
        const bool ready = model && light;
        ASSERTMSG(model, "Ctl3dModel: drawn without a model");
        ASSERTMSG(light, "Ctl3dModel: drawn without a light");
        const Ctl3dModelOps *ops = Ops();
        if (!ready || !ops)
            return;
        const float elapsed = UiArg<kFrMsgCachedDraw>(value)->fraction;
        // The list is emptied before each update, so that handles from the last frame are not
        // rendered again.
        ArrayTruncate(&models, 0);
        ops->update(model, &models, elapsed, 0);

        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        // The up vector is (0, 0, -1): in this world negative z points up.
        GrTransLookAt(GR_TRANS_VIEW, eye, target, Vec3{0.0f, 0.0f, -1.0f});
        FrSetProjection(frame, 0, kFieldOfView, kFarDistance);
        GrModelsSetView(models.count, models.data);
        GrModelSetLightZone(models.count, models.data, zone);

        const uint32_t black = 0;
        GrDeviceClear(nullptr, kClearDepth, &black);
        GrLightEnable(light);
        // The push must come before the fog is set to zero, so that the pop below brings the
        // screen's own fog back.
        GrDeviceFogPush(nullptr);
        GrDeviceSetFog(nullptr, &black, 0.0f, 0.0f);
        GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
        if (models.count)
            GrDeviceRenderModels(nullptr, models.count, models.data, 0);
        GrLightDisable(light);
        GrDeviceFogPop(nullptr);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }

    void OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // Eye and target both carry a Vec3, so one branch reads either and the id picks the field.
        // The vector is copied, so the sender's need not live on.
        case 70:
        case kCtl3dModelMsgTarget: {
            const auto *v = UiArg<kCtl3dModelMsgTarget>(value);
            ASSERTMSG(v, "Ctl3dModel: no position");
            if (v)
                (msg->id == kCtl3dModelMsgEye ? eye : target) = *v;
            break;
        }
        case kCtl3dModelMsgLight:
            SetLight(UiArg<kCtl3dModelMsgLight>(value));
            break;
        case kCtl3dModelMsgModel:
            SetModel(UiArg<kCtl3dModelMsgModel>(value));
            break;
        case kCtl3dModelMsgSequence: {
            const auto *r = UiArg<kCtl3dModelMsgSequence>(value);
            ASSERTMSG(r && model, "Ctl3dModel: a sequence without a model");
            // A sequence is not remembered: one sent before the model is set is dropped, so the
            // model must come first.
            if (r && model && Ops())
                Ops()->playSequenceById(model, r->sequenceId, r->flags);
            break;
        }
        default:
            break;
        }
    }

private:
    // Closes the light before the zone it was created in. The handles are cleared afterwards, so a
    // second call does nothing.
    void ReleaseLight() {
        if (light)
            HandleClose(HandleOf(light));
        if (zone)
            HandleClose(HandleOf(zone));
        light = nullptr;
        zone = nullptr;
    }
    void ReleaseModel() {
        // Reads g_ops directly, because Ops() would assert when a view is destroyed with no
        // operations bound.
        if (model && g_ops)
            g_ops->release(model);
        model = nullptr;
        ArrayTruncate(&models, 0);
    }

    // Replaces the light and its zone. A record with both intensities at 0 only removes the old
    // light, and OnCachedDraw then draws nothing until another is set. One nonzero intensity is
    // enough: 0 and 0.4 still make a light.
    void SetLight(const Ctl3dModelLight *r) {
        ASSERTMSG(r, "Ctl3dModel: no light record");
        ReleaseLight();
        if (!r || (r->intensity == 0.0f && r->secondIntensity == 0.0f))
            return;
        zone = GrLightZoneCreate(0);
        light = GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, r->color, r->intensity);
        GrLightSetDirection(light, &r->direction, 0);
        // The second colour is the light's ambient part.
        GrLightSetSecondaryColor(light, r->secondColor, r->secondIntensity);
        // The light stays off until OnCachedDraw turns it on around its own render call.
        GrLightDisable(light);
    }

    void SetModel(const Ctl3dModelFile *r) {
        ASSERTMSG(r && r->name, "Ctl3dModel: no model file name");
        // The old model goes first, even if the new record is then refused, so a failed call
        // leaves the view empty.
        ReleaseModel();
        const Ctl3dModelOps *ops = Ops();
        if (!r || !r->name || !ops)
            return;
        model = ops->create(r->name, Vec3{0.0f, 0.0f, 0.0f}, kModelFlags, nullptr);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // An update with no elapsed time fills the list without advancing the model, so that there
        // is a first graphics model whose transform can be set.
        ops->update(model, &models, 0.0f, 0);
        ASSERTMSG(models.count, "Ctl3dModel: the model has no graphics models");
        if (models.count)
            GrModelSetTransform(models.data[0], 0);
    }

public:
    // Eye and target both start at the origin, which gives no viewing direction, so at least one
    // must be set before the first draw.
    Vec3 eye{0.0f, 0.0f, 0.0f};
    Vec3 target{0.0f, 0.0f, 0.0f};
    HGrLight light = nullptr;
    HGrLightZone zone = nullptr;
    HModel model = nullptr;
    CArray<HGrModel> models{64};
};

}  // namespace

// Keeps the pointer and does not copy the table. Null unbinds it.
void Ctl3dModelBindOps(const Ctl3dModelOps *ops) {
    g_ops = ops;
}

// Lets a caller ask first, since Ops() asserts when nothing is bound.
uint32_t Ctl3dModelHasOps() {
    return g_ops ? 1 : 0;
}

uintptr_t Ctl3dModelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<Ctl3dModel>::Proc(msg, value, out);
}

void Ctl3dModelSetEye(HFrame frame, const Vec3 &position) {
    FrSendMsg(frame, 70, reinterpret_cast<uintptr_t>(&position), nullptr);
}

// The second, ambient colour comes before the main one in the parameters. Three bytes are read
// from each colour array.
void Ctl3dModelSetLight(HFrame frame, const Vec3 &direction, const uint8_t *secondColor, float secondIntensity,
                        const uint8_t *color, float intensity) {
    Ctl3dModelLight r{};
    for (int i = 0; i < 3; ++i) {
        r.color[i] = color[i];
        r.secondColor[i] = secondColor[i];
    }
    r.intensity = intensity;
    r.direction = direction;
    r.secondIntensity = secondIntensity;
    // The record is a local variable, so the handler must be done with it when FrSendMsg returns.
    // The same holds for the model and sequence records below.
    FrSendMsg(frame, 71, reinterpret_cast<uintptr_t>(&r), nullptr);
}

void Ctl3dModelSetModel(HFrame frame, const char16_t *name) {
    // Only the pointer to the name goes into the record, so the string must stay valid during the
    // call.
    const Ctl3dModelFile r{name};
    FrSendMsg(frame, 73, reinterpret_cast<uintptr_t>(&r), nullptr);
}

void Ctl3dModelPlaySequence(HFrame frame, uint32_t sequenceId, uint32_t flags) {
    // The record holds the flags first and the id second, the reverse of the parameters. Both are
    // uint32_t here, so a swap would compile unnoticed.
    const Ctl3dModelSequence r{flags, sequenceId};
    FrSendMsg(frame, 74, reinterpret_cast<uintptr_t>(&r), nullptr);
}

void Ctl3dModelSetTarget(HFrame frame, const Vec3 &position) {
    FrSendMsg(frame, 75, reinterpret_cast<uintptr_t>(&position), nullptr);
}
