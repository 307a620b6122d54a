// A whole UI frame side by side in one run: 2,000 labelled boxes (a
// background quad and a 12-character label) at 1024 x 768, the frame
// system's retained screen (render pass through the graphics core and the
// Direct3D 8 back end) beside Dear ImGui building the same boxes every frame
// with its own font, drawn by a small renderer below. Both draw on the
// software device with its pixel work switched off
// (PlatD3dSetRasterSkipPixels), so both pay UI work and device calls only.
// Goals: a steady frame within 1.0x of ImGui's frame; a frame with one label
// changed within 1.2x; a resize (full layout and redraw) reported. With
// pixel work on and one raster thread the steady frame stays within 16 ms
// (ImGui's same screen with pixels is measured beside it: what the software
// device itself costs).
// Then the pointer moved over the 2,000-frame screen (the hit test through
// the draw order), reported in microseconds.
//
// ImGui is a benchmark reference only; without it the frame system's
// figures still run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchDevice.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDdi.h"

#if VD_HAVE_IMGUI
#include <imgui.h>
#endif

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr uint32_t kColumns = 50;
constexpr uint32_t kRows = 40;
constexpr uint32_t kBoxes = kColumns * kRows;

std::u16string Label(uint32_t i, uint32_t version) {
    char text[16];
    snprintf(text, sizeof text, "Vendral %04u", (i + version * 7) % 10000);  // 12 characters
    return std::u16string(text, text + 12);
}

// ---------------------------------------------------------------------------
// The frame system's screen
// ---------------------------------------------------------------------------
std::vector<std::pair<uint32_t, EvtHandlerProc>> g_handlers;
std::vector<std::u16string> g_labels;
HGrMaterial g_material = nullptr;

const FrEvtOps kOps = {
    [](uint32_t type, EvtHandlerProc handler, int32_t) { g_handlers.push_back({type, handler}); },
    [] { return uint32_t(0); },
    [](EvtWindowSize *out) { *out = {int32_t(kWidth), int32_t(kHeight)}; },
    [](HGrDevice) {},
};

// A box: its background quad in layer 0 and its label in layer 6.
uintptr_t BoxProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id != kFrMsgDraw)
        return FrDefProc(msg, value, out);
    const auto *p = reinterpret_cast<const FrDrawParams *>(value);
    if (p->layers & 1) {
        const FrQuadRect r{p->local[0], p->local[1], p->local[2], p->local[3]};
        const FrTexCoord size{1, 1}, origin{0, 0};
        FrAddImage(msg->frame, &r, g_material, &size, &origin, 0, nullptr);
    }
    if (p->layers & (1u << 6)) {
        const std::u16string &text = g_labels[FrGetUserData(msg->frame)];
        float bounds[4] = {};
        FrTextInfo info{kFrTextInfoBounds, bounds, nullptr, nullptr, nullptr};
        FrAddText(msg->frame, text.c_str(), int32_t(text.size()), p->local, 0, kFrStyleOwn, 0, 0, &info, nullptr,
                  6);
    }
    return 0;
}

class FrScreen {
public:
    explicit FrScreen(bool skipPixels) {
        PlatD3dSetRasterSkipPixels(skipPixels);
        PlatD3dProfile profile;
        PlatD3dProfileByName("default", &profile);
        PlatD3dSetProfile(profile);
        DxDdiRegister();
        device = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kHeight);
        GrDeviceApplySettings(device);
        g_handlers.clear();
        FrResetForTest();
        FrSetEvtOpsForTest(&kOps);
        FrApiInit(device);
        g_material = GrBuildColorMaterial(0xFF304060u, kFrElementMaterialFlags, 0);
        g_labels.clear();
        float sw = 0.0f, sh = 0.0f;
        FrGetScreenSize(&sw, &sh);
        const FrSize size{sw / kColumns - 2.0f, sh / kRows - 2.0f};
        for (uint32_t i = 0; i < kBoxes; ++i) {
            g_labels.push_back(Label(i, 0));
            const HFrame f = FrCreate(0, 0, 0, BoxProc, 0, nullptr);
            FrSetUserData(f, i);
            const FrPoint at{float(i % kColumns) * sw / kColumns, float(i / kColumns) * sh / kRows};
            FrSetRect(f, &at, &size);
            boxes.push_back(f);
        }
        Pass();
    }
    ~FrScreen() {
        FrShutdown();
        HandleClose(HandleOf(g_material));
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        HandleClose(HandleOf(device));
        PlatD3dSetRasterSkipPixels(false);
    }
    FrScreen(const FrScreen &) = delete;
    FrScreen &operator=(const FrScreen &) = delete;

    void Send(uint32_t type, uint32_t size, const void *payload, void *extra = nullptr) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
        for (auto &[t, handler] : g_handlers) {
            if (t == type)
                handler(&info, payload);
        }
    }
    // One frame of the event context: tick, then the render pass.
    void Pass() {
        const uint32_t ms = 16;
        Send(kEvtTick, sizeof ms, &ms);
        EvtFrameRecord record{};
        Send(kEvtRender, sizeof ms, &ms, &record);
    }
    void Relabel(uint32_t i, uint32_t version) {
        g_labels[i] = Label(i, version);
        FrInvalidateLayers(boxes[i], 1u << 6);
    }
    void Resize(uint32_t w, uint32_t h) {
        const EvtWindowSize size{int32_t(w), int32_t(h)};
        Send(kEvtResize, sizeof size, &size);
    }

    HGrDevice device = nullptr;
    std::vector<HFrame> boxes;
};

void BM_FrScreenSteady(benchmark::State &state) {
    FrScreen screen(true);
    for (auto _ : state)
        screen.Pass();
}

void BM_FrScreenOneLabelChanged(benchmark::State &state) {
    FrScreen screen(true);
    uint32_t version = 0;
    for (auto _ : state) {
        screen.Relabel(977, ++version);
        screen.Pass();
    }
}

void BM_FrScreenResize(benchmark::State &state) {
    FrScreen screen(true);
    bool big = false;
    for (auto _ : state) {
        big = !big;
        screen.Resize(big ? kWidth + 64 : kWidth, big ? kHeight + 48 : kHeight);
        screen.Pass();
    }
}

// The whole frame with pixels drawn by one raster thread (goal: 16 ms).
void BM_FrScreenSteadyWithPixelsOneThread(benchmark::State &state) {
    PlatD3dSetRasterThreads(1);
    FrScreen screen(false);
    for (auto _ : state)
        screen.Pass();
    PlatD3dSetRasterThreads(0);
}

// The pointer moved to a new box each time: the hit test through the draw
// order, the hover change and the move message.
void BM_FrPointerMoveOver2000Frames(benchmark::State &state) {
    FrScreen screen(true);
    uint32_t i = 0;
    for (auto _ : state) {
        i = (i + 37) % kBoxes;
        const float x = (float(i % kColumns) + 0.5f) / kColumns;
        const float y = (float(i / kColumns) + 0.5f) / kRows;
        const EvtMouseRecord move{kEvtButtonMove, 0, x, y, 0, 0};
        screen.Send(kEvtMouseMove, sizeof move, &move);
    }
    state.counters["hover"] = double(FrGetMouseOverFrame() != 0);
}

BENCHMARK(BM_FrScreenSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrScreenOneLabelChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrScreenResize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrScreenSteadyWithPixelsOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrPointerMoveOver2000Frames)->Unit(benchmark::kMicrosecond);

#if VD_HAVE_IMGUI
// ---------------------------------------------------------------------------
// Dear ImGui: the same boxes built every frame, drawn by a small renderer
// on the software device's Direct3D 8 face.
// ---------------------------------------------------------------------------
struct ImVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kImFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class ImScreen {
public:
    explicit ImScreen(bool skipPixels) : device(kWidth, kHeight, false) {
        PlatD3dSetRasterSkipPixels(skipPixels);
        ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
        io.IniFilename = nullptr;
        // More than 65,536 vertices in one list: the renderer honours the
        // commands' vertex offsets.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char *pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        device.device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &font);
        D3DLOCKED_RECT locked{};
        font->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < w; ++x) {
                const unsigned char *p = pixels + (y * w + x) * 4;
                row[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        }
        font->UnlockRect(0);
        io.Fonts->SetTexID(font);
        for (uint32_t i = 0; i < kBoxes; ++i)
            labels.push_back(std::string("Vendral ") + std::to_string(1000 + i).substr(0, 4));
    }
    ~ImScreen() {
        font->Release();
        ImGui::DestroyContext();
        PlatD3dSetRasterSkipPixels(false);
    }
    ImScreen(const ImScreen &) = delete;
    ImScreen &operator=(const ImScreen &) = delete;

    void Pass() {
        ImGuiIO &io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImDrawList *list = ImGui::GetBackgroundDrawList();
        const float w = float(kWidth) / kColumns, h = float(kHeight) / kRows;
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const ImVec2 a(float(i % kColumns) * w, float(i / kColumns) * h);
            const ImVec2 b(a.x + w - 2.0f, a.y + h - 2.0f);
            list->AddRectFilled(a, b, IM_COL32(0x60, 0x40, 0x30, 0xFF));
            list->AddText(a, IM_COL32_WHITE, labels[i].c_str(), labels[i].c_str() + labels[i].size());
        }
        ImGui::Render();
        Draw(ImGui::GetDrawData());
    }

    void Draw(const ImDrawData *data) {
        IDirect3DDevice8 *d = device.device;
        d->BeginScene();
        d->SetVertexShader(kImFvf);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetRenderState(D3DRS_ZENABLE, 0);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList *list = data->CmdLists[n];
            vertices.resize(size_t(list->VtxBuffer.Size));
            for (int i = 0; i < list->VtxBuffer.Size; ++i) {
                const ImDrawVert &v = list->VtxBuffer[i];
                const uint32_t c = v.col;  // A B G R from the high byte
                vertices[size_t(i)] = {v.pos.x - 0.5f, v.pos.y - 0.5f, 0.0f, 1.0f,
                                       (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF), v.uv.x, v.uv.y};
            }
            for (const ImDrawCmd &cmd : list->CmdBuffer) {
                d->SetTexture(0, static_cast<IDirect3DTexture8 *>(cmd.GetTexID()));
                d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size() - cmd.VtxOffset),
                                          cmd.ElemCount / 3, list->IdxBuffer.Data + cmd.IdxOffset, D3DFMT_INDEX16,
                                          vertices.data() + cmd.VtxOffset, sizeof(ImVertex));
            }
        }
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }

    BenchDevice device;
    IDirect3DTexture8 *font = nullptr;
    std::vector<std::string> labels;
    std::vector<ImVertex> vertices;
};

void BM_ImGuiScreenSteady(benchmark::State &state) {
    ImScreen screen(true);
    for (auto _ : state)
        screen.Pass();
}

void BM_ImGuiScreenOneLabelChanged(benchmark::State &state) {
    ImScreen screen(true);
    uint32_t version = 0;
    for (auto _ : state) {
        screen.labels[977] = "Vendral " + std::to_string(1000 + (++version % 9000)).substr(0, 4);
        screen.Pass();
    }
}

// The same boxes with pixels drawn by one raster thread: what the software
// device itself costs for this screen.
void BM_ImGuiScreenSteadyWithPixelsOneThread(benchmark::State &state) {
    PlatD3dSetRasterThreads(1);
    ImScreen screen(false);
    for (auto _ : state)
        screen.Pass();
    PlatD3dSetRasterThreads(0);
}

BENCHMARK(BM_ImGuiScreenSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiScreenSteadyWithPixelsOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImGuiScreenOneLabelChanged)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
