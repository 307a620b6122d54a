// The start-up scene. Until the frame system draws the interface, the game
// window shows this: a box lit by one turning white light under a
// perspective camera, a flat green quad under an orthographic one, and a
// line of text with the frame count, so that a run (and its capture) shows
// the whole road from the core through the back end to the window. It goes
// when the frame system renders frames.
//
// The capture seam VD_CAPTURE ("<frame>:<png path>") reads that frame back,
// writes it through the writer the program installed and quits: the tests
// and the documentation take their pictures of the running program so.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/PlatApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kClearColor = 0xFF203040;
constexpr uint32_t kBoxColor = 0xFFC08040;
constexpr uint32_t kQuadColor = 0xFF40C040;
constexpr uint32_t kTextColor = 0xFFFFFFFF;
constexpr uint32_t kClearColourAndDepth = 1 | 2;
constexpr uint32_t kMaterialMultiplyLit = kGrStageCombineMul | kGrStageLitColour;  // 0x22
constexpr uint32_t kPerfOverlay = 1;
constexpr float kLightStepDegrees = 3.0f;
constexpr float kTextInset = 8.0f;
constexpr uint32_t kTextPeriodMs = 1000;
// Flat models sit half way into their orthographic camera's depth.
constexpr float kOrthoDepth = 1.0f;
constexpr float kOrthoZ = 0.5f;

// The box's camera: the centre of the picture is the middle of the face
// the camera looks at, so that pixel shows the lit material itself.
constexpr Vec3 kEye{2.5f, 2.0f, -5.0f};
constexpr Vec3 kTarget{0.0f, 0.0f, -1.0f};
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kFieldOfView = 0.9f;  // radians, vertical
constexpr float kFarDistance = 64.0f;

struct Scene {
    bool started = false;
    bool registered = false;  // the render handler
    HGrModel box = nullptr;
    HGrModel quad = nullptr;
    HGrModel text = nullptr;
    HGrLight light = nullptr;
    HGrFont font = nullptr;
    uint32_t frame = 0;
    uint32_t shownCount = 0xFFFFFFFF;  // the count the text model shows
    uint32_t sinceText = 0;            // ms since the text model was built
    UiStartSceneText line{};
    uint32_t captureFrame = 0;  // 0: no capture
    std::vector<char> capturePath;
};
Scene g_scene;
UiCaptureWriter g_writer = nullptr;

template <typename H>
void CloseHandle(H *h) {
    if (*h)
        HandleClose(HandleOf(*h));
    *h = nullptr;
}

uint32_t TargetWidth() {
    return GrDeviceGetParam(nullptr, kGrParamWidth);
}
uint32_t TargetHeight() {
    return GrDeviceGetParam(nullptr, kGrParamHeight);
}

HGrModel BuildBox() {
    HGrGeoset geoset = GrBuildBox(Vec3{-1.0f, -1.0f, -1.0f}, Vec3{1.0f, 1.0f, 1.0f});
    HGrTexture texture = GrBuildColorTexture(kBoxColor);
    const uint32_t op = 0;
    const uint32_t stageFlags = kMaterialMultiplyLit;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, 0, 0);
    HGrModel model = nullptr;
    if (geoset && material) {
        const HHandle geometry = HandleOf(geoset);
        model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    }
    // The model holds what it draws with.
    CloseHandle(&material);
    CloseHandle(&texture);
    CloseHandle(&geoset);
    return model;
}

// The quad covers x 1/8..3/8 and y 5/8..7/8 of the target (from the top
// left), so no corner pixel is drawn; its camera maps the unit square onto
// the target with y growing upwards (1/8..3/8 from the bottom).
HGrModel BuildQuad() {
    HGrMaterial material = GrBuildColorMaterialDefault(kQuadColor);
    if (!material)
        return nullptr;
    HGrModel model = GrBuildQuadModel(RectF{0.125f, 0.125f, 0.375f, 0.375f}, 1, GrBuildQuadArgs{kOrthoZ, material});
    CloseHandle(&material);
    return model;
}

// The light turns about the vertical axis, 3 degrees a frame, shining down
// at a slant.
Vec3 LightDirection(uint32_t frame) {
    const double a = double(kLightStepDegrees) * frame * 3.14159265358979323846 / 180.0;
    return Vec3{float(std::cos(a)), -0.6f, float(std::sin(a))};
}

void UseModelIdentity(HGrModel model) {
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(model, 0);
    GrModelSetView(model);
}

void DrawBox(uint32_t frame) {
    const Vec3 direction = LightDirection(frame);
    GrLightSetDirection(g_scene.light, &direction, 0);
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransPerspectiveForDevice(GR_TRANS_PROJECTION, GR_FOV_VERTICAL, kFieldOfView, kFarDistance);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, kEye, kTarget, kUp);
    UseModelIdentity(g_scene.box);
    GrDeviceRenderModels(nullptr, 1, &g_scene.box, 0);
}

void DrawQuad() {
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, kOrthoDepth);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    UseModelIdentity(g_scene.quad);
    GrDeviceRenderModels(nullptr, 1, &g_scene.quad, 0);
}

// "Vendral" and the frames of the last second, built again once a second
// when the count changed. A new text model's page reaches its sheet at the
// frame's end, so it shows from the next frame on: building every frame
// would show nothing. The previous model is no longer queued, since the
// last frame's end closed its scene.
void DrawText(uint32_t elapsedMs) {
    if (!g_scene.font)
        return;
    const uint32_t width = TargetWidth(), height = TargetHeight();
    g_scene.sinceText += elapsedMs;
    const uint32_t count = GrPerfGetCounter(kGrPerfFrames, kGrPerfWindow);
    if (!g_scene.text || (g_scene.sinceText >= kTextPeriodMs && count != g_scene.shownCount)) {
        CloseHandle(&g_scene.text);
        g_scene.sinceText = 0;
        UiStartSceneText &line = g_scene.line;
        StrPrintfW(line.text, 32, u"Vendral %u", count);
        const float cell = float(GrFontGetSize(g_scene.font).height);
        uint32_t characters = 0;
        GrFontMeasure(g_scene.font, line.text, 32, 1e10f, cell, 0, &characters, &line.width);
        line.x = kTextInset;
        line.y = kTextInset;
        line.height = cell;
        // Text models place their lower left corner with y growing upwards.
        const float position[3] = {line.x, float(height) - line.y - cell, kOrthoZ};
        const float clip[4] = {0.0f, 0.0f, float(width), float(height)};
        g_scene.text = GrFontBuildModel(g_scene.font, line.text, 32, cell, position, clip, &kTextColor, 0);
        g_scene.shownCount = count;
    }
    if (!g_scene.text)
        return;
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, float(width), float(height)}, kOrthoDepth);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrModelSetView(g_scene.text);
    GrDeviceRenderModels(nullptr, 1, &g_scene.text, 0);
}

// Reads the frame back as ARGB 8888 and hands it to the writer as RGBA rows.
void Capture() {
    const uint32_t width = TargetWidth(), height = TargetHeight();
    const char *path = g_scene.capturePath.data();
    if (!width || !height || !g_writer) {
        LogPrintf(2, "Capture of frame %u into %s skipped: %s", g_scene.captureFrame, path,
                  g_writer ? "no target size" : "no writer");
        return;
    }
    std::vector<uint32_t> argb(size_t(width) * height);
    const DdiReadBackSize size{width, height};
    GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, argb.data());
    std::vector<uint8_t> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t p = argb[i];
        rgba[4 * i + 0] = uint8_t(p >> 16);
        rgba[4 * i + 1] = uint8_t(p >> 8);
        rgba[4 * i + 2] = uint8_t(p);
        rgba[4 * i + 3] = uint8_t(p >> 24);
    }
    const UiStartSceneText &line = g_scene.line;
    if (g_writer(path, rgba.data(), width, height, width * 4, true))
        LogPrintf(1, "Ui: captured frame %u into %s; text line \"%S\" at (%0.0f, %0.0f), %0.2f x %0.2f pixels",
                  g_scene.captureFrame, path, line.text, double(line.x), double(line.y), double(line.width),
                  double(line.height));
    else
        LogPrintf(2, "Capture of frame %u into %s failed", g_scene.captureFrame, path);
}

void ReadCaptureRequest() {
    const char *request = PlatGetEnv("VD_CAPTURE");
    if (!request || !*request)
        return;
    uint32_t frame = 0;
    const char *path = nullptr;
    if (!UiCaptureParse(request, &frame, &path)) {
        LogPrintf(2, "VD_CAPTURE \"%s\" is not <frame>:<png path>; no capture", request);
        return;
    }
    g_scene.captureFrame = frame;
    g_scene.capturePath.assign(path, path + strlen(path) + 1);
    // A captured picture is the same on every host and build: the overlay's
    // frame-time series shows a steady 60 frames a second.
    GrDeviceFixFrameTime(1000.0f / 60.0f);
}

}  // namespace

void UiSetCaptureWriter(UiCaptureWriter writer) {
    g_writer = writer;
}

uint32_t UiCaptureParse(const char *text, uint32_t *frame, const char **path) {
    if (!text)
        return 0;
    uint64_t n = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + uint64_t(*p - '0');
        if (n > 0xFFFFFFFFu)
            return 0;
    }
    if (p == text || *p != ':' || !p[1] || n == 0)
        return 0;
    *frame = uint32_t(n);
    *path = p + 1;
    return 1;
}

void UiStartSceneBuild() {
    ASSERTMSG(!g_scene.started, "the start-up scene runs once");
    g_scene = Scene{};
    g_scene.started = true;
    g_scene.box = BuildBox();
    g_scene.quad = BuildQuad();
    const uint8_t white[3] = {255, 255, 255};
    g_scene.light = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1.0f);
    g_scene.font = GrFontCreateBuiltIn();
}

void UiStartSceneBegin() {
    UiStartSceneBuild();
    if (ParamGetFlag(kParamPerf))
        GrDeviceSetDebugMode(nullptr, kPerfOverlay);
    ReadCaptureRequest();
    EvtRegister(kEvtRender, UiStartSceneRender, 0);
    g_scene.registered = true;
    LogPrintf(1, "Ui: start-up scene on a %ux%u target", TargetWidth(), TargetHeight());
}

void UiStartSceneEnd() {
    if (!g_scene.started)
        return;
    if (g_scene.registered)
        EvtUnregister(kEvtRender, UiStartSceneRender);
    CloseHandle(&g_scene.text);
    CloseHandle(&g_scene.font);
    CloseHandle(&g_scene.light);
    CloseHandle(&g_scene.quad);
    CloseHandle(&g_scene.box);
    g_scene = Scene{};
}

uint32_t UiStartSceneDraw(uint32_t frame, uint32_t elapsedMs) {
    if (!GrDeviceExists())
        return 0;
    g_scene.frame = frame;
    GrDeviceClear(nullptr, kClearColourAndDepth, &kClearColor);
    if (g_scene.box)
        DrawBox(frame);
    if (g_scene.quad)
        DrawQuad();
    DrawText(elapsedMs);
    const bool capture = g_scene.captureFrame && frame == g_scene.captureFrame;
    if (capture)
        Capture();
    GrDeviceEndFrame(nullptr);
    return capture ? 1 : 0;
}

void UiStartSceneRender(EvtInfo *info, const void *payload) {
    uint32_t elapsed = 0;
    if (info && info->size >= sizeof elapsed)
        memcpy(&elapsed, payload, sizeof elapsed);
    if (UiStartSceneDraw(g_scene.frame + 1, elapsed))
        EvtQuit();
}

UiStartSceneText UiStartSceneGetText() {
    return g_scene.line;
}
