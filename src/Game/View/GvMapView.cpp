// The map view: with the option "map" the program shows that map in place
// of the start-up screen. It opens the map, looks from the map's start view
// under the map environment's lights and, each frame, clears to the scene's
// clear colour, updates the map and the model clock, and draws the map's
// models. A frame filling the root draws the scene when the frame system
// draws it (after the cursor is set, which must happen outside the
// device's scene), and offers each frame's end to the capture seam; under a capture every frame lasts 1/60 s, so
// pictures of the same frame repeat.
#include <cstdio>
#include <cstring>

#include "App/EvtApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/View/GvInt.h"

namespace {

constexpr float kCaptureFrameTime = 1.0f / 60.0f;
const Vec3 kUp{0.0f, 0.0f, -1.0f};  // altitude grows towards -z

struct View {
    HFrame frame = 0;
    bool fixedTime = false;
    uint32_t frames = 0;  // frames drawn
    uint32_t clearColor = kGvMapClearColor;
    Vec3 eye{}, target{};
    GrTransform view{}, projection{};  // the camera's as last drawn
    float elapsed = 0.0f;  // of the frame updated and not yet drawn
    bool updated = false;
    bool quitting = false;
};
View g_view;
// The capture seam the program registered; without one nothing is captured.
const GvCaptureSeam kNoCapture = {
    [] {}, [](uint32_t, const char *) -> uint32_t { return 0; }, []() -> uint32_t { return 0; },
    []() -> uint32_t { return 0; }, [] {},
};
const GvCaptureSeam *g_capture = &kNoCapture;
// The frame's draw lists, kept across frames.
CArray<void *> g_drawList{256};
CArray<void *> g_second{16};

// The scene's numbers as the last frame drew them, for whoever checks a
// picture of it: the clear colour, the fog the device was given, the
// environment's lighting at the camera's target (colours blue, green, red),
// and the camera's view and projection rows.
}  // namespace

void GvSceneNote(char *note, size_t size) {
    GvSceneNoteOf(note, size, g_view.clearColor, g_view.view, g_view.projection);
}

void GvSceneNoteOf(char *note, size_t size, uint32_t clearColor, const GrTransform &view,
                   const GrTransform &projection) {
    const GrTransform *v = &view;
    const GrTransform *p = &projection;
    uint32_t fog = 0;
    float fogStart = 0.0f, fogEnd = 0.0f;
    GrDeviceGetFog(nullptr, &fog, &fogStart, &fogEnd);
    EnvLightParams light{};
    if (MapIsLoaded())
        MapGetLightParams(0, &light);
    const uint8_t *a = light.ambientColour, *s = light.sunColour;
    int n = snprintf(note, size,
                     "map view: clear %08x fog %08x from %.9g to %.9g sun angle %.9g colour %u %u %u intensity %.9g "
                     "ambient %u %u %u intensity %.9g view",
                     clearColor, fog, double(fogStart), double(fogEnd), double(light.sunAngle), s[0], s[1],
                     s[2], double(light.sunIntensity), a[0], a[1], a[2], double(light.ambientIntensity));
    for (const GrTransform *m : {v, p}) {
        if (m == p && n > 0 && size_t(n) < size)
            n += snprintf(note + n, size - size_t(n), " projection");
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                if (n > 0 && size_t(n) < size)
                    n += snprintf(note + n, size - size_t(n), " %.9g", double(m->m[r][c]));
    }
}

namespace {

void (*g_quit)() = EvtQuit;

void Quit() {
    if (g_view.quitting)
        return;
    g_view.quitting = true;
    g_quit();
}

// The camera's projection and view on their stacks (pushed first).
void SetCamera() {
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransPush(GR_TRANS_VIEW);
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransPerspectiveForDevice(GR_TRANS_PROJECTION, GR_FOV_VERTICAL, kGvMapFieldOfView, kGvMapFarDistance);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, g_view.eye, g_view.target, kUp);
    g_view.projection = *GrTransGetTop(GR_TRANS_PROJECTION);
    g_view.view = *GrTransGetTop(GR_TRANS_VIEW);
}

void RestoreCamera() {
    GrTransPop(GR_TRANS_PROJECTION, 1);
    GrTransPop(GR_TRANS_VIEW, 1);
}

// Before the device's scene opens: the map and the model clock move on, and
// whatever draws into textures of its own (impostor pictures among them)
// does so now. A captured run's map and models keep the fixed capture time
// (its frame N shows the same water, sky and props whatever the renderer's
// speed).
void UpdateScene(float real) {
    const float elapsed = g_view.fixedTime ? kCaptureFrameTime : real;
    if (!MapIsLoaded())
        return;
    GvWalkStep(elapsed, g_view.fixedTime, g_view.eye, Vec3Sub(g_view.target, g_view.eye));
    SetCamera();
    Vec3 direction{};
    MapUpdate(g_view.eye, g_view.target, elapsed, kUp, &direction);
    GvWalkListen(g_view.eye, direction);
    ModelViewChanged(g_view.eye.x, g_view.eye.y, g_view.eye.z, direction.x, direction.y, direction.z);
    ModelAdvanceTime(elapsed);
    // The mirrored scene goes into the water's reflection target now, with
    // no models of the view's own (the map tells the models the mirrored
    // view, so they hear of the camera's again).
    MapRenderReflection(0, nullptr, elapsed);
    ModelViewChanged(g_view.eye.x, g_view.eye.y, g_view.eye.z, direction.x, direction.y, direction.z);
    g_view.elapsed = elapsed;
    g_view.updated = true;
    RestoreCamera();
}

// The zone instances and tufts the map put in the frame's draw list, a
// line each, for whoever checks the captured picture.
void LogZonesDrawn() {
    CArray<ZnDrawn> drawn;
    MapGetZonesDrawn(&drawn);
    uint32_t tufts = 0;
    for (uint32_t k = 0; k < drawn.count; ++k)
        tufts += drawn.data[k].level == 0;
    LogPrintf(1, "map view: zones drew %u instances and %u tufts", drawn.count - tufts, tufts);
    for (uint32_t k = 0; k < drawn.count; ++k) {
        const ZnDrawn &d = drawn.data[k];
        if (d.level)
            LogPrintf(1, "map view: zone instance level %u model %u at %.9g %.9g %.9g alpha %.9g models %u", d.level,
                      d.modelIndex, double(d.position.x), double(d.position.y), double(d.position.z),
                      double(d.alpha), d.models);
        else
            LogPrintf(1, "map view: zone tuft model %u at %.9g %.9g %.9g alpha %.9g cluster %.9g %.9g", d.modelIndex,
                      double(d.position.x), double(d.position.y), double(d.position.z), double(d.alpha),
                      double(d.cluster.x), double(d.cluster.y));
    }
}

// Inside the scene: the clear and the map's models.
void DrawScene() {
    if (!g_view.updated || !MapIsLoaded())
        return;
    g_view.updated = false;
    SetCamera();
    ArrayTruncate(&g_drawList, 0);
    ArrayTruncate(&g_second, 0);
    GvWalkDraw(&g_drawList, g_view.elapsed);
    uint32_t present = 0, color = 0;
    MapRender(&g_drawList, &g_second, g_view.elapsed, &present, &color);
    if (present)
        g_view.clearColor = color;
    if (g_view.frames + 1 == g_capture->frameAsked())
        LogZonesDrawn();
    GrDeviceClear(nullptr, 3, &g_view.clearColor);
    if (g_drawList.count)
        GrDeviceRenderModels(nullptr, g_drawList.count, reinterpret_cast<const HGrModel *>(g_drawList.data), 0);
    RestoreCamera();
}

uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgRender: {
        UpdateScene(UiArg<kFrMsgRender>(value)->fraction);
        break;
    }
    case kFrMsgCachedDraw:
        DrawScene();
        break;
    case kFrMsgRenderDone: {
        char note[1024];
        GvSceneNote(note, sizeof note);
        if (g_capture->frame(++g_view.frames, note))
            Quit();
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace

uint32_t GvMapViewName(const char16_t *option, char16_t *out, uint32_t units) {
    if (!option || !*option || units < 3)
        return 0;
    uint64_t id = 0;
    const char16_t *p = option;
    for (; *p >= u'0' && *p <= u'9' && id <= kFileMaxId; ++p)
        id = id * 10 + uint64_t(*p - u'0');
    if (!*p && id >= 1 && id <= kFileMaxId) {
        FileIdToName(uint32_t(id), out);
        return 1;
    }
    const size_t length = std::char_traits<char16_t>::length(option);
    if (length >= units)
        return 0;
    memcpy(out, option, (length + 1) * sizeof(char16_t));
    return 1;
}

namespace {

// The view's capture and frame, with or without a map.
void ViewStart() {
    g_capture->begin();
    g_view.fixedTime = g_capture->requested();
    // A frame that clips to its client area is asked to draw itself.
    g_view.frame = FrCreate(0, kFrStyleFillParent | kFrStyleClipClient, 0, ViewProc, 0, nullptr);
    FrRegisterMsg(g_view.frame, kFrMsgRender);
    FrRegisterMsg(g_view.frame, kFrMsgCachedDraw);
    FrRegisterMsg(g_view.frame, kFrMsgRenderDone);
}

}  // namespace

void GvSetCaptureSeam(const GvCaptureSeam *seam) {
    g_capture = seam ? seam : &kNoCapture;
}

uint32_t GvMapViewBegin(const char16_t *option) {
    ASSERTMSG(!g_view.frame, "the map view runs once");
    g_view = View{};
    char utf8[1024] = {};
    StrToUtf8(utf8, option, sizeof utf8);
    char16_t name[kGvMapNameUnits] = {};
    if (!GvMapViewName(option, name, kGvMapNameUnits) || !MapOpen(name, 0, nullptr, 0)) {
        LogPrintf(2, "Ui: the map \"%s\" does not open", utf8);
        return 0;
    }
    Vec3 direction{};
    MapGetStartView(&g_view.eye, &direction);
    g_view.target = Vec3{g_view.eye.x + direction.x, g_view.eye.y + direction.y, g_view.eye.z + direction.z};
    ViewStart();
    LogPrintf(1, "Ui: map view of \"%s\" from (%g, %g, %g) towards (%g, %g, %g) on a %ux%u target", utf8,
              double(g_view.eye.x), double(g_view.eye.y), double(g_view.eye.z), double(direction.x),
              double(direction.y), double(direction.z), GrDeviceGetParam(nullptr, kGrParamWidth),
              GrDeviceGetParam(nullptr, kGrParamHeight));
    return 1;
}

void GvMapViewEnd() {
    GvWalkEnd();
    if (g_view.frame)
        FrDestroy(g_view.frame);
    if (MapIsLoaded())
        MapUnload();
    g_capture->end();
    ArrayTruncate(&g_drawList, 0);
    ArrayTruncate(&g_second, 0);
    g_view = View{};
}

#if VD_TEST_BUILD
void GvMapViewSetQuitForTest(void (*quit)()) {
    g_quit = quit ? quit : EvtQuit;
}
#endif

uint32_t GvMapViewFrames() {
    return g_view.frames;
}
