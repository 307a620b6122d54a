// The software device beside Mesa's llvmpipe on the same two scenes, in one
// run, each frame timed to completion:
//   - Scene 1: one bilinear-textured quad over 800x600 from a 512x512
//     A8R8G8B8 texture.
//   - Scene 2: 2,000 alpha-blended quads of 8 to 64 pixels from a 256x256
//     A4R4G4B4 sheet, point sampling, 1024x768.
//   - Scene 3: scene 1 with a 512x512 DXT1 texture (llvmpipe samples S3TC
//     natively).
// Each with the device's worker count (VD_RASTER_THREADS, else min(cores, 8))
// and LP_NUM_THREADS set to it, and both single-threaded. llvmpipe runs in
// the reference program bench/gl/GlRef.cpp, a child process, so this
// benchmark links no GL; built without Mesa, the reference rows are skipped.
// The run ends with the device's frame time over llvmpipe's per scene (the
// median of the repetitions where --benchmark_repetitions asks for them).
//
// Figures (Release; AMD EPYC with AVX2, 8 cores; medians of 5, randomly
// interleaved; device rows of 1 thread are CPU time):
//   scene | threads | before (ba8a73c) | eight-wide loops (340af2b) | llvmpipe | ratio
//   1     | 8       | 3.40 ms          | 1.13 ms                    | 0.96 ms  | 1.17x
//   1     | 1       | 13.2 ms          | 4.47 ms                    | 2.79 ms  | 1.60x
//   2     | 8       | 19.1 ms          | 8.45 ms                    | 8.02 ms  | 1.05x
//   2     | 1       | 75.3 ms          | 27.5 ms                    | 22.7 ms  | 1.21x
// taken at a load average of 2 to 3 (a test suite running beside); at 9 to
// 10 the ratios were 1.4x, 1.4 to 1.6x, 0.8 to 0.9x and 0.9x. The goal of at
// most 2x llvmpipe's frame time holds in both scenes, with 8 threads and
// with 1.
//
// Scene 3 (load average 32 to 36, medians of 3 to 5 interleaved, real
// time): general path 234 ms (1 thread) and 207 ms (8); with DXT blocks
// decoded once per tile in the loops 11.0 ms beside llvmpipe's 9.1 ms
// (1.22x) and 13.4 ms beside 7.7 ms (1.75x, the host's load dominating).
// Again at a load average of 6 to 10 (medians of 5): 9.38 ms beside 6.87 ms
// at 1 thread (1.37x) and 2.11 ms beside 1.62 ms at 8 (1.30x); scene 1 took
// 5.76 ms and 1.55 ms in the same run (1.41x and 1.29x llvmpipe). Two
// thirds of scene 3's one-thread profile is the eight-wide loop's sampling
// (Sample<4, true>: per lane, the block's slot, its tag check and four
// texel loads), block decoding 5 %: the blocks are decoded once per tile
// already, and what remains is finding them lane by lane. At a load average
// of 7 to 11 the same build gave 1.10x at 1 thread and 1.21x to 1.99x at 8
// (device 5.3 to 5.7 ms, of which the calling thread's CPU is 1.5 ms: the
// frame waits for eight workers on eight cores that other builds share).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchMedians.h"

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindow.h"

namespace {

int Workers() {
    if (const char *env = getenv("VD_RASTER_THREADS"); env && atoi(env) > 0)
        return atoi(env);
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Sets an environment variable for the scope, then puts the old value back.
struct EnvScope {
    std::string name, old;
    bool had;
    EnvScope(const char *n, int value) : name(n) {
        const char *o = getenv(n);
        had = o != nullptr;
        old = o ? o : "";
        setenv(n, std::to_string(value).c_str(), 1);
    }
    ~EnvScope() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
};

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

// The scene's triangles as the reference program builds them (the same
// layout generator and texture bytes).
std::vector<Vertex> SceneVertices(int scene) {
    std::vector<Vertex> out;
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, D3DCOLOR c) {
        const Vertex q[4] = {{x0, y0, 0.5f, 1, c, u0, v0},
                             {x1, y0, 0.5f, 1, c, u1, v0},
                             {x0, y1, 0.5f, 1, c, u0, v1},
                             {x1, y1, 0.5f, 1, c, u1, v1}};
        for (int i : {0, 1, 2, 2, 1, 3})
            out.push_back(q[i]);
    };
    if (scene != 2) {
        quad(-0.5f, -0.5f, 799.5f, 599.5f, 0, 0, 1, 1, 0xFFC0E0FF);
        return out;
    }
    uint32_t s = 12345;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    for (int i = 0; i < 2000; ++i) {
        float w = float(8 + next() % 57), h = float(8 + next() % 57);
        float x = float(next() % (1024 - 64)), y = float(next() % (768 - 64));
        float u = float(next() % 192) / 256.0f, t = float(next() % 192) / 256.0f;
        quad(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, u, t, u + w / 256.0f, t + h / 256.0f, 0xC0FFFFFF);
    }
    return out;
}

void D3dScene(benchmark::State &state) {
    const int scene = int(state.range(0)), threads = int(state.range(1));
    EnvScope env("VD_RASTER_THREADS", threads);
    const UINT width = scene != 2 ? 800 : 1024, height = scene != 2 ? 600 : 768;
    PlatWindow *window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                          PlatRect{0, 0, int32_t(width), int32_t(height)});
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;  // the desktop format; GL's target is RGBA8
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = 1;
    p.Flags = 1;  // lockable: a read of the target is what completes a frame
    IDirect3DDevice8 *device = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) != D3D_OK) {
        state.SkipWithError("no device");
        d3d->Release();
        PlatWindowDestroy(window);
        return;
    }
    const UINT edge = scene != 2 ? 512 : 256;
    // Bytes per row and rows of the level (a row of 4x4 blocks for DXT1).
    const UINT rowBytes = scene == 1 ? edge * 4 : edge * 2, rows = scene == 3 ? edge / 4 : edge;
    const D3DFORMAT format = scene == 1 ? D3DFMT_A8R8G8B8 : scene == 2 ? D3DFMT_A4R4G4B4 : D3DFMT_DXT1;
    IDirect3DTexture8 *texture = nullptr;
    device->CreateTexture(edge, edge, 1, 0, format, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < rows; ++y)
        for (UINT x = 0; x < rowBytes; ++x)
            static_cast<uint8_t *>(locked.pBits)[y * locked.Pitch + x] = uint8_t(x * 7 + y * 13 + (x >> 3));
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    const DWORD filter = scene != 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (scene == 2) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const std::vector<Vertex> v = SceneVertices(scene);
    const D3DCOLOR clear = scene == 1 ? 0 : 0xFF203040;
    IDirect3DSurface8 *back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    uint32_t centre = 0;
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        device->BeginScene();
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(Vertex));
        device->EndScene();
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            memcpy(&centre, static_cast<uint8_t *>(locked.pBits) + (height / 2) * locked.Pitch + width * 2, 4);
            back->UnlockRect();
        }
    }
    if ((centre & 0xFFFFFF) == (clear & 0xFFFFFF))
        state.SkipWithError("the scene drew nothing");
    back->Release();
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
    d3d->Release();
    PlatWindowDestroy(window);
}

constexpr int kGlFrames = 40;

void GlScene(benchmark::State &state) {
#ifdef VD_GL_REF
    const int scene = int(state.range(0)), threads = int(state.range(1));
    EnvScope env("LP_NUM_THREADS", threads);
    std::string command = std::string(VD_GL_REF) + " bench " + std::to_string(scene) + " " +
                          std::to_string(kGlFrames);
    FILE *child = popen(command.c_str(), "r");
    std::vector<double> ms;
    char line[64];
    while (child && fgets(line, sizeof line, child))
        ms.push_back(atof(line));
    int status = child ? pclose(child) : -1;
    if (status != 0 || ms.size() != size_t(kGlFrames)) {
        state.SkipWithError("the GL reference program failed (is Mesa's llvmpipe installed?)");
        return;
    }
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(ms[i++ % ms.size()] / 1000.0);
#else
    state.SkipWithError("built without Mesa's EGL and GL: no llvmpipe reference");
#endif
}

void Arguments(benchmark::internal::Benchmark *b) {
    for (int scene : {1, 2, 3})
        for (int threads : {Workers(), 1})
            b->Args({scene, threads});
    b->ArgNames({"scene", "threads"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(D3dScene)->Apply(Arguments);
BENCHMARK(GlScene)->Apply(Arguments)->UseManualTime()->Iterations(kGlFrames);

}  // namespace

// Prints as usual, then the device's frame time over llvmpipe's per row,
// each the median of its repetitions.
int main(int argc, char **argv) {
    return bench_median::Main(argc, argv, [](const bench_median::Medians &m) {
        for (const auto &[name, ms] : m.real) {
            if (name.rfind("D3dScene/", 0) != 0)
                continue;
            if (const double *gl = m.Real("GlScene/" + name.substr(9)))
                printf("%s: device %.2f ms, llvmpipe %.2f ms, ratio %.2f (medians of the repetitions)\n",
                       name.substr(9).c_str(), ms, *gl, ms / *gl);
        }
    });
}
