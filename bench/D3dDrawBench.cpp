// Drawing on the software device: representative scenes timed to completion
// (each frame ends with a lock of the back buffer, which runs the pending
// pixel work), reported as pixels, triangles or vertices per second, each
// with one drawing thread ("threads:1") and with the default count
// ("threads:0": VD_RASTER_THREADS, else min(processors, 8)); "fast:0" turns
// the specialised pixel loops off (the general path alone).
//   - Textured quad: one bilinear-textured quad over 800x600 from a 512x512
//     A8R8G8B8 texture.
//   - UI quads: 2,000 alpha-blended quads of 8 to 64 pixels from a 256x256
//     A4R4G4B4 sheet, point sampling, 1024x768.
//   - Lit mesh: a grid of textured triangles through the fixed-function
//     transform and one directional light, depth tested, 640x480.
//   - Pixel program: the textured quad through a ps_1_1 program.
//   - Skinned mesh: 50,000 vertices blended between two of 16 matrices by a
//     vs_1_1 program, drawn as small triangles.
//   - Mip ground: a trilinear DXT1 ground plane receding to the horizon.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindow.h"

namespace {

struct Fixture {
    PlatWindow *window = nullptr;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
    IDirect3DSurface8 *back = nullptr;
    Fixture(benchmark::State &state, UINT width, UINT height) {
        PlatD3dSetRasterThreads(uint32_t(state.range(0)));
        PlatD3dSetRasterFastPaths(state.range(1) != 0);
        window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                  PlatRect{0, 0, int32_t(width), int32_t(height)});
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        p.Flags = 1;  // a lockable back buffer, to check what was drawn
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    }
    // Ends a frame: the lock waits for every pixel drawn into the back buffer.
    void Finish() {
        D3DLOCKED_RECT locked{};
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK)
            back->UnlockRect();
    }
    ~Fixture() {
        PlatD3dSetRasterThreads(0);
        PlatD3dSetRasterFastPaths(true);
        back->Release();
        for (DWORD s = 0; s < 8; ++s)
            device->SetTexture(s, nullptr);
        device->Release();
        d3d->Release();
        PlatWindowDestroy(window);
    }
    // The share of the target's pixels that differ from colour (an X8R8G8B8
    // back buffer): a scene that draws nothing would time nothing.
    double Drawn(D3DCOLOR colour) {
        IDirect3DSurface8 *back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        D3DLOCKED_RECT locked{};
        size_t differ = 0;
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x) {
                    uint32_t p;
                    memcpy(&p, static_cast<const uint8_t *>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                    differ += (p & 0xFFFFFF) != (colour & 0xFFFFFF);
                }
            back->UnlockRect();
        }
        back->Release();
        return double(differ) / double(desc.Width * desc.Height);
    }
    // A texture filled with a pattern (bytes per texel: 4 or 2).
    IDirect3DTexture8 *Texture(UINT edge, D3DFORMAT format, UINT bytes) {
        IDirect3DTexture8 *t = nullptr;
        device->CreateTexture(edge, edge, 1, 0, format, D3DPOOL_MANAGED, &t);
        D3DLOCKED_RECT locked{};
        t->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < edge; ++y)
            for (UINT x = 0; x < edge * bytes; ++x)
                static_cast<uint8_t *>(locked.pBits)[y * locked.Pitch + x] = uint8_t(x * 7 + y * 13 + (x >> 3));
        t->UnlockRect(0);
        return t;
    }
};

// One thread and the default count, with the specialised pixel loops; one
// thread through the general path alone, for the loops' gain.
void Counts(benchmark::internal::Benchmark *b) {
    b->ArgNames({"threads", "fast"})->Args({1, 0})->Args({1, 1})->Args({0, 1})->UseRealTime()->Unit(
        benchmark::kMillisecond);
}

// A small deterministic generator for the scenes' layouts.
struct Rng {
    uint32_t s = 12345;
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    float Unit() { return float(Next() & 0xFFFF) / 65535.0f; }
};

struct TlVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

void Quad(std::vector<TlVertex> *out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          D3DCOLOR c) {
    const TlVertex q[4] = {{x0, y0, 0.5f, 1, c, u0, v0},
                           {x1, y0, 0.5f, 1, c, u1, v0},
                           {x0, y1, 0.5f, 1, c, u0, v1},
                           {x1, y1, 0.5f, 1, c, u1, v1}};
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i : order)
        out->push_back(q[i]);
}

// Fails the run when the scene drew nothing (a refused draw times nothing).
void Drew(benchmark::State &state, Fixture &f, D3DCOLOR clear) {
    double share = f.Drawn(clear);
    state.counters["drawn"] = share;
    if (share == 0.0)
        state.SkipWithError("the scene drew nothing");
}

void Rates(benchmark::State &state, double pixels, double triangles) {
    double n = double(state.iterations());
    state.counters["Mpixels/s"] = benchmark::Counter(n * pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter(n * triangles, benchmark::Counter::kIsRate);
}

void TexturedQuad(benchmark::State &state, bool program) {
    Fixture f(state, 800, 600);
    IDirect3DTexture8 *texture = f.Texture(512, D3DFMT_A8R8G8B8, 4);
    f.device->SetTexture(0, texture);
    f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    f.device->SetRenderState(D3DRS_ZENABLE, 0);
    f.device->SetVertexShader(kTlFvf);
    DWORD ps = 0;
    if (program) {
        // tex t0; mul r0, t0, v0
        const DWORD tokens[] = {0xFFFF0101, 66, 0x800F0000 | 3u << 28, 5, 0x800F0000, 0x80E40000 | 3u << 28,
                                0x80E40000 | 1u << 28, 0xFFFF};
        f.device->CreatePixelShader(tokens, &ps);
        f.device->SetPixelShader(ps);
    }
    std::vector<TlVertex> v;
    Quad(&v, -0.5f, -0.5f, 799.5f, 599.5f, 0, 0, 1, 1, 0xFFC0E0FF);
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        f.device->BeginScene();
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(TlVertex));
        f.device->EndScene();
        f.Finish();
    }
    Drew(state, f, 0);
    Rates(state, 800.0 * 600.0, 2);
    if (program) {
        f.device->SetPixelShader(0);
        f.device->DeletePixelShader(ps);
    }
    f.device->SetTexture(0, nullptr);
    texture->Release();
}

void BM_D3dTexturedQuad(benchmark::State &state) { TexturedQuad(state, false); }
BENCHMARK(BM_D3dTexturedQuad)->Apply(Counts);

void BM_D3dPixelProgramQuad(benchmark::State &state) { TexturedQuad(state, true); }
BENCHMARK(BM_D3dPixelProgramQuad)->Apply(Counts);

void BM_D3dBlendedUiQuads(benchmark::State &state) {
    Fixture f(state, 1024, 768);
    IDirect3DTexture8 *sheet = f.Texture(256, D3DFMT_A4R4G4B4, 2);
    f.device->SetTexture(0, sheet);
    f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    f.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    f.device->SetRenderState(D3DRS_ZENABLE, 0);
    f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    f.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    f.device->SetVertexShader(kTlFvf);
    Rng rng;
    std::vector<TlVertex> v;
    double pixels = 0;
    for (int i = 0; i < 2000; ++i) {
        float w = float(8 + rng.Next() % 57), h = float(8 + rng.Next() % 57);
        float x = float(rng.Next() % (1024 - 64)), y = float(rng.Next() % (768 - 64));
        float u = float(rng.Next() % 192) / 256.0f, t = float(rng.Next() % 192) / 256.0f;
        Quad(&v, x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, u, t, u + w / 256.0f, t + h / 256.0f,
             0xC0FFFFFF);
        pixels += double(w) * double(h);
    }
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        f.device->BeginScene();
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(TlVertex));
        f.device->EndScene();
        f.Finish();
    }
    Drew(state, f, 0xFF203040);
    Rates(state, pixels, 4000);
    f.device->SetTexture(0, nullptr);
    sheet->Release();
}
BENCHMARK(BM_D3dBlendedUiQuads)->Apply(Counts);

// A ground plane receding to the horizon: one pre-transformed quad from the
// bottom of an 800x600 target (1/w 1) to a far edge at 1/w 0.02, textured by
// a 256x256 DXT1 chain of nine levels, trilinear, wrapped 4 times across the
// near edge and 200 times across the far one, so its 2x2 quads minify from
// about one texel a pixel to the last levels. "wide:0" keeps the quad loop
// scalar (the loops four wide), the form such triangles took before the
// eight-wide quad loop.
void BM_D3dMipGround(benchmark::State &state) {
    PlatD3dSetRasterWideLoops(state.range(2) != 0);
    Fixture f(state, 800, 600);
    IDirect3DTexture8 *texture = nullptr;
    f.device->CreateTexture(256, 256, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture);
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        texture->LockRect(level, &locked, nullptr, 0);
        const UINT rows = (desc.Height + 3) / 4, bytes = (desc.Width + 3) / 4 * 8;
        for (UINT y = 0; y < rows; ++y)
            for (UINT x = 0; x < bytes; ++x)
                static_cast<uint8_t *>(locked.pBits)[y * locked.Pitch + x] =
                    uint8_t(x * 7 + y * 13 + (x >> 3) + level * 29);
        texture->UnlockRect(level);
    }
    f.device->SetTexture(0, texture);
    f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    f.device->SetRenderState(D3DRS_ZENABLE, 0);
    f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    f.device->SetVertexShader(kTlFvf);
    // World depth z from 1 (the bottom row) to 50 (y 159); u across, v along.
    const float kFar = 50.0f;
    const TlVertex near0{-0.5f, 599.5f, 0.5f, 1.0f, 0xFFC0E0FF, -2.0f, 2.0f};
    const TlVertex near1{799.5f, 599.5f, 0.5f, 1.0f, 0xFFC0E0FF, 2.0f, 2.0f};
    const TlVertex far0{-0.5f, 159.0f, 0.5f, 1.0f / kFar, 0xFFC0E0FF, -2.0f * kFar, 2.0f * kFar};
    const TlVertex far1{799.5f, 159.0f, 0.5f, 1.0f / kFar, 0xFFC0E0FF, 2.0f * kFar, 2.0f * kFar};
    const std::vector<TlVertex> v = {far0, far1, near0, near0, far1, near1};
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        f.device->BeginScene();
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v.data(), sizeof(TlVertex));
        f.device->EndScene();
        f.Finish();
    }
    Drew(state, f, 0);
    Rates(state, 800.0 * 441.0, 2);
    f.device->SetTexture(0, nullptr);
    texture->Release();
    PlatD3dSetRasterWideLoops(true);
}
BENCHMARK(BM_D3dMipGround)
    ->ArgNames({"threads", "fast", "wide"})
    ->Args({1, 0, 1})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};

void BM_D3dLitTexturedMesh(benchmark::State &state) {
    // A 100x100 grid of cells (20,000 triangles) filling the view.
    Fixture f(state, 640, 480);
    IDirect3DTexture8 *texture = f.Texture(256, D3DFMT_A8R8G8B8, 4);
    f.device->SetTexture(0, texture);
    f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    f.device->SetRenderState(D3DRS_LIGHTING, 1);
    f.device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    D3DMATERIAL8 material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    f.device->SetMaterial(&material);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 0.9f, 0.8f, 1};
    light.Direction = {0.3f, -0.4f, 1};
    f.device->SetLight(0, &light);
    f.device->LightEnable(0, 1);
    D3DMATRIX world{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    f.device->SetTransform(D3DTS_WORLD, &world);
    f.device->SetTransform(D3DTS_VIEW, &world);
    f.device->SetTransform(D3DTS_PROJECTION, &world);
    f.device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    constexpr int kCells = 100;
    std::vector<LitVertex> v;
    Rng rng;
    auto at = [&](int i, int j) {
        float x = -1 + 2.0f * float(i) / kCells, y = -1 + 2.0f * float(j) / kCells;
        return LitVertex{x, y, 0.3f + 0.4f * rng.Unit(), 0.2f * x, 0.2f * y, -1, x, y};
    };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            LitVertex a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            for (const LitVertex &p : {a, c, b, b, c, d})  // clockwise on screen
                v.push_back(p);
        }
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 1.0f, 0);
        f.device->BeginScene();
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(LitVertex));
        f.device->EndScene();
        f.Finish();
    }
    Drew(state, f, 0xFF123456);
    Rates(state, 640.0 * 480.0, double(v.size() / 3));
    f.device->SetTexture(0, nullptr);
    texture->Release();
}
BENCHMARK(BM_D3dLitTexturedMesh)->Apply(Counts);

struct SkinVertex {
    float x, y, z;
    uint8_t index[4];
    float w0, w1;
    D3DCOLOR colour;
    float u, v;
};

void BM_D3dSkinnedMeshProgram(benchmark::State &state) {
    Fixture f(state, 640, 480);
    f.device->SetRenderState(D3DRS_ZENABLE, 0);
    f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    constexpr DWORD kTemp = 0u << 28, kInput = 1u << 28, kConst = 2u << 28, kAddr = 3u << 28, kRast = 4u << 28,
                    kAttr = 5u << 28, kTexOut = 6u << 28;
    auto dst = [](DWORD type, DWORD n, DWORD mask) { return 0x80000000u | type | mask << 16 | n; };
    auto src = [](DWORD type, DWORD n, DWORD swizzle) { return 0x80000000u | type | swizzle << 16 | n; };
    constexpr DWORD kXyzw = 0xE4, kX = 0x00, kY = 0x55, kRel = 0x2000;
    std::vector<DWORD> tokens = {0xFFFE0101};
    // r0 = w0 * (bone[i0] * v0) + w1 * (bone[i1] * v0), then oPos = c80..83 * r0.
    for (int bone = 0; bone < 2; ++bone) {
        tokens.insert(tokens.end(), {1, dst(kAddr, 0, 1), src(kInput, 1, bone ? kY : kX)});
        for (DWORD row = 0; row < 4; ++row)
            tokens.insert(tokens.end(), {9, dst(kTemp, 1, 1u << row), src(kInput, 0, kXyzw),
                                         src(kConst, row, kXyzw) | kRel});
        if (bone == 0)
            tokens.insert(tokens.end(), {5, dst(kTemp, 0, 15), src(kTemp, 1, kXyzw), src(kInput, 2, kX)});
        else
            tokens.insert(tokens.end(),
                          {4, dst(kTemp, 0, 15), src(kTemp, 1, kXyzw), src(kInput, 2, kY), src(kTemp, 0, kXyzw)});
    }
    tokens.insert(tokens.end(), {20, dst(kRast, 0, 15), src(kTemp, 0, kXyzw), src(kConst, 80, kXyzw),
                                 1, dst(kAttr, 0, 15), src(kInput, 3, kXyzw),
                                 1, dst(kTexOut, 0, 3), src(kInput, 4, kXyzw), 0xFFFF});
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_UBYTE4),
                          D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_REG(3, D3DVSDT_D3DCOLOR),
                          D3DVSD_REG(4, D3DVSDT_FLOAT2), D3DVSD_END};
    DWORD vs = 0;
    if (f.device->CreateVertexShader(decl, tokens.data(), &vs, 0) != D3D_OK) {
        state.SkipWithError("the skinning program was refused");
        return;
    }
    f.device->SetVertexShader(vs);
    // 16 bones (4 constants each, small rotations about z) and the identity
    // view-projection at c80.
    for (int bone = 0; bone < 16; ++bone) {
        float s = 0.02f * float(bone), c = 1.0f - s * s / 2;
        const float m[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        f.device->SetVertexShaderConstant(DWORD(bone * 4), m, 4);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f.device->SetVertexShaderConstant(80, identity, 4);
    constexpr size_t kVertices = 50001;  // whole triangles
    std::vector<SkinVertex> v(kVertices);
    Rng rng;
    for (size_t i = 0; i < kVertices; i += 3) {
        float cx = rng.Unit() * 1.8f - 0.9f, cy = rng.Unit() * 1.8f - 0.9f;
        for (size_t k = 0; k < 3; ++k) {
            SkinVertex &p = v[i + k];
            p.x = cx + (k == 1 ? 0.02f : 0.0f);
            p.y = cy + (k == 2 ? 0.02f : 0.0f);
            p.z = 0.5f;
            uint8_t a = uint8_t(rng.Next() % 16), b = uint8_t(rng.Next() % 16);
            p.index[0] = uint8_t(a * 4);
            p.index[1] = uint8_t(b * 4);
            p.index[2] = p.index[3] = 0;
            p.w0 = rng.Unit();
            p.w1 = 1 - p.w0;
            p.colour = 0xFF000000 | rng.Next();
            p.u = p.x;
            p.v = p.y;
        }
    }
    for (auto _ : state) {
        f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        f.device->BeginScene();
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(kVertices / 3), v.data(), sizeof(SkinVertex));
        f.device->EndScene();
        f.Finish();
    }
    Drew(state, f, 0);
    state.counters["vertices/s"] =
        benchmark::Counter(double(state.iterations()) * double(kVertices), benchmark::Counter::kIsRate);
    f.device->SetVertexShader(D3DFVF_XYZ);
    f.device->DeleteVertexShader(vs);
}
BENCHMARK(BM_D3dSkinnedMeshProgram)->Apply(Counts);

}  // namespace

BENCHMARK_MAIN();
