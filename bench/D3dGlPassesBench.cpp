// A ground's passes on the OpenGL device: four chunks of 2,048 triangles
// each (the map's kind) drawn in four passes, each pass over every chunk
// before the next (an opaque layer writing depth, two alpha-tested blended
// layers and a light texture, each later pass testing EQUAL), each pass
// through its own vertex program, at 1024x768 with Present. Each iteration
// draws one frame with the passes drawn as one program and one with them
// drawn one by one; the figure is the joint frame's wall time and the
// counters give both devices' wall and processor time (all threads: llvmpipe
// shades on its own) and their ratios (below 1: drawing the passes as one is
// cheaper).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "BenchDevice.h"
#include "Platform/D3d/PlatD3dEngine.h"
#include "Platform/Gl/PlatGl.h"

namespace {

// Ground builds its textures, vertex programs, indices and chunks once in the constructor, and
// Frame replays them, setting the states that differ between passes. Passes picks the OpenGL
// device before it makes a Ground, checks that it got one, then draws two warm frames and counts
// the fused draws they caused. In the measured loop Time draws the same frame with pass fusion on
// and then off, on one device, and adds the costs to two running sums. The fusion switch is set
// without naming a device, so its value carries over from one call to the next.
constexpr UINT kWidth = 1024, kHeight = 768;
constexpr int kChunks = 4, kPasses = 4, kEdge = 32;  // 32 x 32 quads: 2,048 triangles a chunk

// Shader tokens: register types and the parameters' words.
constexpr DWORD kInput = 1, kConst = 2, kRastOut = 4, kAttrOut = 5, kTexOut = 6, kEnd = 0x0000FFFF;
// Bit 31 marks a parameter token; the register type starts at bit 28, the write mask at bit 16,
// and the register number is at the bottom. Dst(kRastOut, 0) gives 0xC00F0000; a mask of 1 writes
// x alone, as for oFog.
constexpr DWORD Dst(DWORD type, DWORD num, DWORD mask = 0xF) { return 0x80000000u | type << 28 | mask << 16 | num; }
// The swizzle takes two bits a component, x lowest: 0xE4 keeps xyzw and 0 repeats x. Src(kInput,
// 2, 0) gives 0x90000002, which is v2.x.
constexpr DWORD Src(DWORD type, DWORD num, DWORD swizzle = 0xE4) {
    return 0x80000000u | type << 28 | swizzle << 16 | num;
}

// Order and sizes must match the declaration in Ground: position at byte 0, colour at 12,
// coordinates at 16, and 24 bytes as the draw's stride.
struct V {
    float x, y, z;
    D3DCOLOR c;
    float u, v;
};

IDirect3DTexture8 *Texture(IDirect3DDevice8 *device, int kind) {
    IDirect3DTexture8 *t = nullptr;
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
    D3DLOCKED_RECT r{};
    t->LockRect(0, &r, nullptr, 0);
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x) {
            // Kind 0 is opaque and kind 3 stays between 96 and 159; the other two run from 0 to
            // 255, so they hold a few texels the alpha test rejects. At x = 10, y = 5 kinds 0 to 3
            // give 255, 45, 45 and 111.
            uint32_t alpha = kind == 0 ? 255u : kind == 3 ? 96u + (x ^ y) : (x * 4 + y) & 255;
            static_cast<uint32_t *>(r.pBits)[y * (r.Pitch / 4) + x] =
                alpha << 24 | (x * 4 + uint32_t(kind) * 50) % 256 << 16 | (y * 4) << 8 | ((x + y) * 2 & 255);
        }
    t->UnlockRect(0);
    return t;
}

class Ground {
  public:
    Ground() {
        m_bench = new BenchDevice(kWidth, kHeight, true);
        IDirect3DDevice8 *d = m_bench->device;
        // Without a device the texture pointers stay null and the geometry empty; callers must ask
        // Ready before Frame.
        if (!d)
            return;
        for (int k = 0; k < kPasses; ++k)
            m_textures[k] = Texture(d, k);
        const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                     D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END};
        for (int k = 0; k < kPasses; ++k) {
            // m4x4 oPos, v0, c0; mov oD0, v1; mov oFog.x, v2.x; mul oT0, v2, c(4 + k)
            const DWORD function[] = {D3DVS_VERSION(1, 1), 20, Dst(kRastOut, 0), Src(kInput, 0), Src(kConst, 0),
                                      1, Dst(kAttrOut, 0), Src(kInput, 1), 1, Dst(kRastOut, 1, 1), Src(kInput, 2, 0),
                                      5, Dst(kTexOut, 0), Src(kInput, 2), Src(kConst, DWORD(4 + k)), kEnd};
            d->CreateVertexShader(declaration, function, &m_programs[k], 0);
        }
        // Rows 0 to 3 are the matrix for m4x4, rows 4 to 7 the texture scale of passes 0 to 3.
        // With z within 0.3 of 0, depth is 0.4z + 0.5 (0.38 to 0.62) and w is 0.2z + 1 (0.94 to
        // 1.06), so the ground stays between the near and far planes.
        const float constants[8][4] = {{1.1f, 0.0f, 0.1f, 0.0f}, {0.0f, 1.1f, 0.35f, 0.0f}, {0.0f, 0.0f, 0.4f, 0.5f},
                                       {0.0f, 0.0f, 0.2f, 1.0f}, {4.0f, 4.0f, 1.0f, 1.0f},  {7.0f, 6.0f, 1.0f, 1.0f},
                                       {3.0f, 5.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
        d->SetVertexShaderConstant(0, constants, 8);
        for (int j = 0; j < kEdge; ++j)
            for (int i = 0; i < kEdge; ++i) {
                // A row holds 33 vertices, so the first quad has a = 0, b = 1, c = 33, e = 34 and
                // gives triangles 0, 1, 33 and 1, 34, 33. The largest index is 33 * 33 - 1 =
                // 1,088, well within 16 bits.
                uint16_t a = uint16_t(j * (kEdge + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kEdge + 1),
                         e = uint16_t(c + 1);
                m_indices.insert(m_indices.end(), {a, b, c, b, e, c});
            }
        for (int chunk = 0; chunk < kChunks; ++chunk)
            for (int j = 0; j <= kEdge; ++j)
                for (int i = 0; i <= kEdge; ++i) {
                    float u = float(i) / kEdge, v = float(j) / kEdge;
                    // The chunks form a 2 x 2 block over -1 to 1. Height comes from these shared
                    // coordinates rather than from u and v, so neighbours agree along their common
                    // edge.
                    float x = float(chunk % 2) + u - 1.0f, y = float(chunk / 2) + v - 1.0f;
                    float z = 0.3f * std::sin(5.0f * x) * std::cos(4.0f * y);
                    const D3DCOLOR colour = 0xFF000000u | uint32_t(i * 7) << 16 | uint32_t(j * 7) << 8 | 0x80;
                    m_chunks[chunk].push_back({x * 1.2f, y * 1.2f, z, colour, u, v});
                }
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_ZENABLE, 1);
        d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        d->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0u);
        // With GREATEREQUAL below, a reference of 1 drops alpha 0 and keeps the rest.
        d->SetRenderState(D3DRS_ALPHAREF, 1);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    ~Ground() {
        if (IDirect3DDevice8 *d = m_bench->device) {
            // The device is made to let go of the last bound texture before the textures are
            // released, and both happen before the device itself goes.
            d->SetTexture(0, nullptr);
            for (IDirect3DTexture8 *t : m_textures)
                if (t)
                    t->Release();
        }
        delete m_bench;
    }
    bool Ready() const { return m_bench->device != nullptr; }
    void Frame() {
        IDirect3DDevice8 *d = m_bench->device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        d->BeginScene();
        for (int k = 0; k < kPasses; ++k) {
            d->SetVertexShader(m_programs[k]);
            // EQUAL works because the four programs run the same m4x4 on the same vertices and
            // differ in the texture scale alone. A pass that computed its position another way
            // could miss the depth that pass 0 wrote.
            d->SetRenderState(D3DRS_ZFUNC, k == 0 ? D3DCMP_LESSEQUAL : D3DCMP_EQUAL);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, k != 0);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, k == 1 || k == 2);
            d->SetRenderState(D3DRS_FOGENABLE, 1);
            d->SetTexture(0, m_textures[k]);
            d->SetTextureStageState(0, D3DTSS_COLOROP, k == 3 ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, k == 0 ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1);
            for (const std::vector<V> &chunk : m_chunks)
                d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(chunk.size()), UINT(m_indices.size() / 3),
                                          m_indices.data(), D3DFMT_INDEX16, chunk.data(), sizeof(V));
        }
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }

  private:
    BenchDevice *m_bench;
    IDirect3DTexture8 *m_textures[kPasses] = {};
    DWORD m_programs[kPasses] = {};
    std::vector<V> m_chunks[kChunks];
    std::vector<uint16_t> m_indices;
};

struct Cost {
    double wall = 0, processor = 0;
};

void Time(Ground &ground, bool joint, Cost *total, double *wall) {
    // Switched before the clocks start, so the figures hold the frame and not the change of mode.
    PlatGlSetPassFusion(joint);
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    ground.Frame();
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total->wall += *wall;
    total->processor += double(std::clock() - c0) / CLOCKS_PER_SEC;
}

void Passes(benchmark::State &state) {
    PlatGlInstall();
    PlatD3dSetDeviceChoice(PlatD3dDeviceChoice::Gl);
    Ground ground;
    // The choice matters while Ground creates its device; it is put back at once, before the early
    // returns below.
    PlatD3dSetDeviceChoice(PlatD3dDeviceChoice::Auto);
    if (!ground.Ready() || PlatD3dLastDeviceName().rfind("OpenGL", 0) != 0) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const uint64_t before = PlatGlFusedDraws();
    ground.Frame();  // warm: uploads and both kinds of programs
    PlatGlSetPassFusion(false);
    ground.Frame();
    // Four chunks in four passes are 16 draws; fused they count as 4, one a chunk. The first warm
    // frame must supply those 4 and the second, with fusion off, none.
    if (PlatGlFusedDraws() - before != uint64_t(kChunks)) {
        state.SkipWithError("the passes were not drawn as one");
        return;
    }
    Cost joint, apart;
    for (auto _ : state) {
        double wall = 0, unused = 0;
        Time(ground, true, &joint, &wall);
        Time(ground, false, &apart, &unused);
        state.SetIterationTime(wall);
    }
    // The library may call this function again with more iterations, and the first warm frame of
    // that call relies on fusion being on.
    PlatGlSetPassFusion(true);
    const double n = double(state.iterations());
    state.counters["joint_ms"] = joint.wall / n * 1e3;
    state.counters["apart_ms"] = apart.wall / n * 1e3;
    state.counters["joint_cpu_ms"] = joint.processor / n * 1e3;
    state.counters["apart_cpu_ms"] = apart.processor / n * 1e3;
    state.counters["joint_over_apart"] = apart.wall > 0 ? joint.wall / apart.wall : 0;
    state.counters["joint_over_apart_cpu"] = apart.processor > 0 ? joint.processor / apart.processor : 0;
}

}  // namespace

BENCHMARK(Passes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
