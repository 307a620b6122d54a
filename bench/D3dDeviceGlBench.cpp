// The OpenGL device beside the software device, frame by frame on the same
// scenes at 1024x768 (a clear, the draws and Present, whose read-back of
// the OpenGL device's frame is part of its cost). Each iteration draws one
// frame on each device; the figure is the OpenGL device's time and the
// counters give both and their ratio (gl_over_soft below 1: the OpenGL
// device is faster). The software device uses its usual raster threads
// (VD_RASTER_THREADS); llvmpipe its own (LP_NUM_THREADS).
//   - sprites: a bilinear-textured quad over the screen and 2,000 alpha-
//     blended quads of 8 to 64 pixels (the interface's kind of frame);
//   - terrain: a 64x48 grid in perspective, a DXT1 layer times an R8G8B8
//     light texture, depth-tested, with vertex fog (the map's kind);
//   - lit: a lit 48x48 mesh under two lights with specular, drawn four
//     times with depth (the avatars' kind, without skinning).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "BenchDevice.h"
#include "Platform/D3d/PlatD3dEngine.h"
#include "Platform/Gl/PlatGl.h"

namespace {

// Renders one scene through two devices in turn and times whole frames of each. Frames builds a
// Scene per device choice, each with its own BenchDevice, textures and vertices, draws one untimed
// frame on both, then alternates timed frames and reports only the OpenGL time as the iteration's.
// The Scene constructor sets the state that stays fixed, Frame sets what varies within a frame.
// The device choice is set through a free function, so the constructor sets it just before
// creating the device and returns it to Auto straight after.
constexpr UINT kWidth = 1024, kHeight = 768;

// Field order and size must match the D3DFVF_XYZRHW, DIFFUSE, TEX1 layout that Frame selects,
// because the draws pass sizeof(Tv) as the stride.
struct Tv {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};
// Laid out for D3DFVF_XYZ, NORMAL, DIFFUSE, TEX1, in that order.
struct Mv {
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
    float u, v;
};

// Render states take a DWORD, so the fog distances travel as the float's bit pattern: 4.0f becomes
// 0x40800000, not 4.
DWORD Bits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

// The caller owns the returned reference. rowBytes and rows count stored data, not texels: a
// 256-texel DXT1 edge is 64 blocks of 8 bytes, hence 512 bytes by 64 rows. Rows are stepped by
// Pitch, which may be wider than rowBytes.
IDirect3DTexture8 *Texture(IDirect3DDevice8 *device, UINT edge, D3DFORMAT format, UINT rowBytes, UINT rows) {
    IDirect3DTexture8 *t = nullptr;
    device->CreateTexture(edge, edge, 1, 0, format, D3DPOOL_MANAGED, &t);
    D3DLOCKED_RECT r{};
    t->LockRect(0, &r, nullptr, 0);
    for (UINT y = 0; y < rows; ++y)
        for (UINT x = 0; x < rowBytes; ++x)
            static_cast<uint8_t *>(r.pBits)[y * r.Pitch + x] = uint8_t(x * 7 + y * 13 + (x >> 3));
    t->UnlockRect(0);
    return t;
}

void Camera(IDirect3DDevice8 *device) {
    D3DMATRIX view{}, proj{};
    view.m[0][0] = 1;
    view.m[1][1] = 0.866f, view.m[1][2] = 0.5f;
    view.m[2][1] = -0.5f, view.m[2][2] = 0.866f;
    view.m[3][1] = -0.2f, view.m[3][2] = 4.0f, view.m[3][3] = 1;
    const float zn = 1.0f, zf = 20.0f;
    // The scales are 3 to 4, the inverse of the 1024x768 aspect, so shapes keep their proportions.
    proj.m[0][0] = 1.2f, proj.m[1][1] = 1.6f;
    // Maps view depth 1 to 0 and 20 to 1 after the divide by z: at 20, (20 * 20/19 - 20/19) / 20 =
    // 1.
    proj.m[2][2] = zf / (zf - zn), proj.m[2][3] = 1, proj.m[3][2] = -zn * zf / (zf - zn);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &proj);
}

// Appends (n + 1) squared vertices row by row, then two triangles per cell. The indices count from
// 0, so verts must be empty on entry, and n may not exceed 255 or they overflow 16 bits; n = 64
// gives 4,225 vertices.
void Grid(int n, float size, std::vector<Mv> *verts, std::vector<uint16_t> *indices) {
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = (float(i) / n - 0.5f) * size, z = (float(j) / n - 0.5f) * size;
            float y = 0.2f * std::sin(x * 2.0f) * std::cos(z * 1.5f);
            verts->push_back({x, y, z, 0, 1, 0, 0xFF000000u | uint32_t(i * 255 / n) << 16 | uint32_t(j * 255 / n) << 8,
                              float(i) / 8, float(j) / 8});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a and b are neighbours in a row, c and d lie one row on. With n = 64, i = 0, j = 1
            // they are 65, 66, 130 and 131.
            uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
            indices->insert(indices->end(), {a, c, b, b, c, d});
        }
}

// One scene on one device: set up once, then a frame per call.
class Scene {
  public:
    Scene(int scene, PlatD3dDeviceChoice choice) : m_scene(scene) {
        PlatD3dSetDeviceChoice(choice);
        m_bench = new BenchDevice(kWidth, kHeight, true);
        PlatD3dSetDeviceChoice(PlatD3dDeviceChoice::Auto);
        IDirect3DDevice8 *d = m_bench->device;
        // Leaves the object without textures or geometry; Ready then returns false and Frame must
        // not be called.
        if (!d)
            return;
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        if (scene == 0) {
            m_textures.push_back(Texture(d, 512, D3DFMT_A8R8G8B8, 512 * 4, 512));
            m_textures.push_back(Texture(d, 256, D3DFMT_A4R4G4B4, 256 * 2, 256));
            auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, D3DCOLOR c) {
                const Tv q[4] = {{x0, y0, 0.5f, 1, c, u0, v0}, {x1, y0, 0.5f, 1, c, u1, v0},
                                 {x0, y1, 0.5f, 1, c, u0, v1}, {x1, y1, 0.5f, 1, c, u1, v1}};
                // Six vertices per quad, two triangles sharing the edge 1-2. Frame steps through
                // m_sprites by six and relies on this.
                for (int i : {0, 1, 2, 2, 1, 3})
                    m_sprites.push_back(q[i]);
            };
            // The background must go in first, since Frame draws the first six vertices with
            // m_textures[0]. The half-pixel shift puts texel centres on pixel centres under
            // Direct3D 8's rasterisation rules.
            quad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0, 0, 1, 1, 0xFFC0E0FF);
            // A fixed seed gives both devices the same sprites.
            uint32_t s = 12345;
            auto next = [&s] {
                s = s * 1664525u + 1013904223u;
                // Drops the low bits, which repeat with short periods in a generator that wraps at
                // a power of two.
                return s >> 8;
            };
            for (int i = 0; i < 2000; ++i) {
                float w = float(8 + next() % 57), h = float(8 + next() % 57);
                // The largest x is 959, so even a 64-pixel sprite ends at 1023, inside the screen.
                float x = float(next() % (kWidth - 64)), y = float(next() % (kHeight - 64));
                // At most 191/256 plus 64/256, so the coordinates stay below 1 and a sprite maps
                // one texel to one pixel.
                float u = float(next() % 192) / 256.0f, t = float(next() % 192) / 256.0f;
                quad(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, u, t, u + w / 256.0f, t + h / 256.0f, 0xC0FFFFFF);
            }
            return;
        }
        Camera(d);
        Grid(scene == 1 ? 64 : 48, scene == 1 ? 8.0f : 3.0f, &m_verts, &m_indices);
        d->SetRenderState(D3DRS_ZENABLE, 1);
        d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        if (scene == 1) {
            m_textures.push_back(Texture(d, 256, D3DFMT_DXT1, 256 * 2, 64));
            m_textures.push_back(Texture(d, 64, D3DFMT_R8G8B8, 64 * 3, 64));
            // Doubles the product, so a light texel near mid-grey leaves the first layer about as
            // it was.
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
            d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            d->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            d->SetRenderState(D3DRS_FOGENABLE, 1);
            d->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0u);
            d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
            d->SetRenderState(D3DRS_FOGSTART, Bits(4.0f));
            // Fog grows linearly from none at 4 to full at 9; a vertex at 6.5 is half fogged.
            d->SetRenderState(D3DRS_FOGEND, Bits(9.0f));
        } else {
            m_textures.push_back(Texture(d, 256, D3DFMT_A8R8G8B8, 256 * 4, 256));
            D3DMATERIAL8 m{};
            m.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
            m.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
            m.Specular = {0.6f, 0.6f, 0.6f, 1.0f};
            m.Power = 12.0f;
            d->SetMaterial(&m);
            D3DLIGHT8 sun{};
            sun.Type = D3DLIGHT_DIRECTIONAL;
            sun.Diffuse = {0.8f, 0.8f, 0.7f, 1.0f};
            sun.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
            sun.Direction = {0.3f, -1.0f, 0.4f};
            D3DLIGHT8 lamp{};
            lamp.Type = D3DLIGHT_POINT;
            lamp.Diffuse = {0.2f, 0.4f, 1.0f, 1.0f};
            lamp.Position = {0.5f, 0.6f, -0.5f};
            lamp.Range = 3.0f;
            // With the other attenuation terms zero, the lamp is scaled by 1 / 0.5 = 2 at every
            // distance up to Range.
            lamp.Attenuation0 = 0.5f;
            d->SetLight(0, &sun);
            d->SetLight(1, &lamp);
            d->LightEnable(0, 1);
            d->LightEnable(1, 1);
            d->SetRenderState(D3DRS_LIGHTING, 1);
            d->SetRenderState(D3DRS_SPECULARENABLE, 1);
            d->SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
        }
    }
    ~Scene() {
        // Stages are unbound before the textures are released, and the device goes last because
        // both steps need it. Without a device m_textures is empty, so only m_bench is left to
        // delete.
        if (m_bench->device)
            for (DWORD s = 0; s < 8; ++s)
                m_bench->device->SetTexture(s, nullptr);
        for (IDirect3DTexture8 *t : m_textures)
            t->Release();
        delete m_bench;
    }
    bool Ready() const { return m_bench->device != nullptr; }
    void Frame() {
        IDirect3DDevice8 *d = m_bench->device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        d->BeginScene();
        if (m_scene == 0) {
            d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            d->SetTexture(0, m_textures[0]);
            d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, m_sprites.data(), sizeof(Tv));
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            d->SetTexture(0, m_textures[1]);
            // One draw per sprite, as an interface draws its windows.
            for (size_t i = 6; i < m_sprites.size(); i += 6)
                d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, &m_sprites[i], sizeof(Tv));
        } else {
            d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            // Texture t goes to stage t, so the order of the push_back calls in the constructor
            // decides which layer is which.
            for (size_t t = 0; t < m_textures.size(); ++t)
                d->SetTexture(DWORD(t), m_textures[t]);
            int copies = m_scene == 1 ? 1 : 4;
            for (int k = 0; k < copies; ++k) {
                D3DMATRIX world{};
                for (int i = 0; i < 4; ++i)
                    world.m[i][i] = 1;
                // The four lit copies stand at x = -1 or 1 and z = 0 or 2: k = 3 lands at (1, 2).
                world.m[3][0] = m_scene == 1 ? 0.0f : float(k % 2) * 2.0f - 1.0f;
                world.m[3][2] = m_scene == 1 ? 3.0f : float(k / 2) * 2.0f;
                d->SetTransform(D3DTS_WORLD, &world);
                d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(m_verts.size()), UINT(m_indices.size() / 3),
                                          m_indices.data(), D3DFMT_INDEX16, m_verts.data(), sizeof(Mv));
            }
        }
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }

  private:
    int m_scene;
    BenchDevice *m_bench;
    std::vector<IDirect3DTexture8 *> m_textures;
    std::vector<Tv> m_sprites;
    std::vector<Mv> m_verts;
    std::vector<uint16_t> m_indices;
};

// Wall time, so it includes any wait for work done on other threads.
double Seconds(Scene &scene) {
    auto start = std::chrono::steady_clock::now();
    scene.Frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Frames(benchmark::State &state) {
    PlatGlInstall();
    Scene soft(int(state.range(0)), PlatD3dDeviceChoice::Soft);
    Scene gl(int(state.range(0)), PlatD3dDeviceChoice::Gl);
    // The name belongs to the device created last, so gl must be built after soft. Requiring the
    // prefix "OpenGL" stops the run if another kind of device was created instead.
    if (!soft.Ready() || !gl.Ready() || PlatD3dLastDeviceName().rfind("OpenGL", 0) != 0) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    soft.Frame();  // warm: first uploads and shader builds
    gl.Frame();
    double softTotal = 0, glTotal = 0;
    for (auto _ : state) {
        softTotal += Seconds(soft);
        double g = Seconds(gl);
        glTotal += g;
        // Each pass draws on both devices; handing over g alone keeps the software frame out of
        // the reported time.
        state.SetIterationTime(g);
    }
    double n = double(state.iterations());
    state.counters["soft_ms"] = softTotal / n * 1e3;
    state.counters["gl_ms"] = glTotal / n * 1e3;
    state.counters["gl_over_soft"] = softTotal > 0 ? glTotal / softTotal : 0;
    state.SetLabel(state.range(0) == 0 ? "sprites" : state.range(0) == 1 ? "terrain" : "lit");
}

}  // namespace

// The arguments 0 to 2 are the scene numbers that Scene and SetLabel test. UseManualTime is what
// makes the benchmark use SetIterationTime's figure.
BENCHMARK(Frames)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
