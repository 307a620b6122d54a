// The capture seam: VD_CAPTURE ("<frame>:<png path>") asks the running
// program to read that frame back, write it through the writer the program
// installed and quit. The tests and the documentation take their pictures
// of the running program so. Whatever draws the frames (the start-up screen
// today) calls UiCaptureFrame at each frame's end, before it is presented.
#include <cstring>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/PlatApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

namespace {

struct Capture {
    uint32_t frame = 0;  // 0: no capture
    std::vector<char> path;
};
Capture g_capture;
UiCaptureWriter g_writer = nullptr;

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

void UiCaptureBegin() {
    g_capture = Capture{};
    const char *request = PlatGetEnv("VD_CAPTURE");
    if (!request || !*request)
        return;
    uint32_t frame = 0;
    const char *path = nullptr;
    if (!UiCaptureParse(request, &frame, &path)) {
        LogPrintf(2, "VD_CAPTURE \"%s\" is not <frame>:<png path>; no capture", request);
        return;
    }
    g_capture.frame = frame;
    g_capture.path.assign(path, path + strlen(path) + 1);
    // A captured picture is the same on every host and build: the overlay's
    // frame-time series shows a steady 60 frames a second.
    GrDeviceFixFrameTime(1000.0f / 60.0f);
}

uint32_t UiCaptureFrame(uint32_t frame, const char *note) {
    if (!g_capture.frame || frame != g_capture.frame)
        return 0;
    const uint32_t width = GrDeviceGetParam(nullptr, kGrParamWidth);
    const uint32_t height = GrDeviceGetParam(nullptr, kGrParamHeight);
    const char *path = g_capture.path.data();
    if (!width || !height || !g_writer) {
        LogPrintf(2, "Capture of frame %u into %s skipped: %s", frame, path,
                  g_writer ? "no target size" : "no writer");
        return 1;
    }
    // Read back as ARGB 8888, handed to the writer as RGBA rows.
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
    if (g_writer(path, rgba.data(), width, height, width * 4, true))
        LogPrintf(1, "Ui: captured frame %u into %s; %s", frame, path, note ? note : "");
    else
        LogPrintf(2, "Capture of frame %u into %s failed", frame, path);
    return 1;
}

uint32_t UiCaptureRequested() {
    return g_capture.frame ? 1 : 0;
}

uint32_t UiCaptureFrameAsked() {
    return g_capture.frame;
}

void UiCaptureEnd() {
    g_capture = Capture{};
}
