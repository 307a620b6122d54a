// The post-processing pass programs run on the software Direct3D 9 device
// over a 64 x 48 source (and a 16 x 12 blur image for the composites; the
// four-sample passes read their one texture through four samplers, as their
// materials bind it) and
// compared with a numpy model of each pass's formula (postproc_pass_model.py)
// within 2 per colour channel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Mdl/PostProcInt.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatWindow.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Draws the post-processing passes one at a time into a fresh render target, reads the pixels back
// and writes them as text for a Python script, which does the judging. The fixture builds a
// window, device and vertex declaration for each test, and its held list owns the textures,
// targets and shaders until teardown. The test makes its noise images, then hands Run a table of
// cases and appends each result to the file. The file carries images and the clear colour but no
// shader constants, so values changed here need the same change in the script.
constexpr UINT kW = 64, kH = 48;

struct Image {
    UINT w, h;
    std::vector<uint32_t> px;  // A8R8G8B8
};

// Takes raw mt19937 output, whose sequence the standard fixes, so a seed gives the same image with
// any library. Alpha is forced to 255; the noise is in the colour channels alone.
Image Noise(UINT w, UINT h, uint32_t seed) {
    std::mt19937 rng(seed);
    Image img{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (uint32_t &p : img.px)
        p = 0xFF000000u | (rng() & 0xFFFFFF);
    return img;
}

// The context must be the string vector registered in SetUp, since the cast is unchecked. The text
// is copied, so the line need not outlive the call.
void Sink(void *context, const char *line) {
    static_cast<std::vector<std::string> *>(context)->push_back(line);
}

class PostProcShaders : public ::testing::Test {
protected:
    // A failed ASSERT leaves this function and skips the test body, but TearDown still runs; that
    // is why the pointers start null and are tested there.
    void SetUp() override {
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
        PlatD3dSetProfile(profile);
        // Hooked up before the device exists, so lines logged while it is being created are kept
        // as well.
        PlatD3dSetLogHook(&Sink, &m_log);
        m_window = PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                                    PlatRect{0, 0, 640, 480});
        ASSERT_NE(m_window, nullptr);
        m_d3d = Direct3DCreate9(D3D9_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        D3DPRESENT_PARAMETERS9 p{};
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = m_window;
        p.Windowed = 1;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_dev),
                  D3D_OK);
        // One float3 position at offset 0, 12 bytes in all, which is the stride both draw calls in
        // Run pass.
        const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END()};
        ASSERT_EQ(m_dev->CreateVertexDeclaration(decl, &m_decl), D3D_OK);
    }
    // Releases run from the device's children up to the window. The log hook goes last, so a line
    // logged during a release still finds m_log alive, and it must go before the fixture and its
    // m_log are destroyed.
    void TearDown() override {
        for (IUnknown *u : m_held)
            u->Release();
        if (m_decl)
            m_decl->Release();
        if (m_dev)
            m_dev->Release();
        if (m_d3d)
            m_d3d->Release();
        if (m_window)
            PlatWindowDestroy(m_window);
        PlatD3dSetLogHook(nullptr, nullptr);
    }
    std::string LastLog() const { return m_log.empty() ? "" : m_log.back(); }
    // The held list owns the texture; callers borrow the pointer until TearDown and must not
    // release it.
    IDirect3DTexture9 *Texture(const Image &img) {
        IDirect3DTexture9 *t = nullptr;
        EXPECT_EQ(m_dev->CreateTexture(img.w, img.h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        // Copied row by row because Pitch may exceed the row's own bytes, which are 64 for the
        // 16-wide images.
        for (UINT y = 0; y < img.h; ++y)
            memcpy(static_cast<uint8_t *>(r.pBits) + y * r.Pitch, &img.px[size_t(y) * img.w], img.w * 4);
        t->UnlockRect(0);
        m_held.push_back(t);
        return t;
    }
    // Draws the pass's programs over the unit square (or the 40 x 40 grid)
    // into a w x h target cleared to `clear`; returns its pixels.
    Image Run(uint32_t pass, UINT w, UINT h, const std::vector<IDirect3DTexture9 *> &textures,
              const std::vector<std::pair<UINT, std::array<float, 4>>> &vsConsts,
              const std::vector<std::pair<UINT, std::array<float, 4>>> &psConsts, uint32_t clear, bool blend) {
        IDirect3DSurface9 *rt = nullptr;
        // The argument before &rt makes the target lockable, which the read-back at the end of Run
        // depends on.
        EXPECT_EQ(m_dev->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &rt, nullptr), D3D_OK);
        m_held.push_back(rt);
        EXPECT_EQ(m_dev->SetRenderTarget(0, rt), D3D_OK);
        const D3DVIEWPORT9 vp{0, 0, w, h, 0.0f, 1.0f};
        m_dev->SetViewport(&vp);
        // Clear reaches no further than the viewport, so the viewport is set first.
        EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0), D3D_OK);
        uint32_t count = 0;
        // The second argument picks the vertex (0) or pixel (1) program. The count goes unused,
        // since Direct3D finds the end of a program by its end token.
        const uint32_t *vsTokens = PostProcPassTokensForTest(pass, 0, &count);
        const uint32_t *psTokens = PostProcPassTokensForTest(pass, 1, &count);
        IDirect3DVertexShader9 *vs = nullptr;
        IDirect3DPixelShader9 *ps = nullptr;
        EXPECT_EQ(m_dev->CreateVertexShader(reinterpret_cast<const DWORD *>(vsTokens), &vs), D3D_OK)
            << pass << " " << LastLog();
        EXPECT_EQ(m_dev->CreatePixelShader(reinterpret_cast<const DWORD *>(psTokens), &ps), D3D_OK)
            << pass << " " << LastLog();
        // The shaders are not in m_held yet, so the one that was created is released here. The
        // empty image then trips the caller's size check and ends the test.
        if (!vs || !ps) {
            if (vs)
                vs->Release();
            if (ps)
                ps->Release();
            return {};
        }
        m_held.push_back(vs);
        m_held.push_back(ps);
        m_dev->SetVertexDeclaration(m_decl);
        m_dev->SetVertexShader(vs);
        m_dev->SetPixelShader(ps);
        // The cases share one device, and constants, textures and states persist between draws. A
        // register or sampler that a case does not list keeps what an earlier case left there, so
        // a case must list what its programs read.
        for (const auto &c : vsConsts)
            m_dev->SetVertexShaderConstantF(c.first, c.second.data(), 1);
        for (const auto &c : psConsts)
            m_dev->SetPixelShaderConstantF(c.first, c.second.data(), 1);
        for (DWORD s = 0; s < textures.size(); ++s) {
            m_dev->SetTexture(s, textures[s]);
            m_dev->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            m_dev->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            m_dev->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            m_dev->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        }
        m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_dev->SetRenderState(D3DRS_ZENABLE, 0);
        // Set on each call, because the motion case turns blending on and later cases need it off.
        // With blending, a source channel of 200 at alpha 0.6 over a cleared 96 gives 120 + 38.4,
        // about 158.
        m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? 1 : 0);
        m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(m_dev->BeginScene(), D3D_OK);
        if (pass == kPostProcDistortion) {
            std::vector<float> v;
            std::vector<uint16_t> idx;
            // The step is 1/39, so the 40th vertex of a row or column lands on 1 and the grid
            // spans the same unit square as the quad.
            for (uint32_t j = 0; j < 40; ++j)
                for (uint32_t i = 0; i < 40; ++i)
                    v.insert(v.end(), {float(i) * 0.025641026f, float(j) * 0.025641026f, 0.0f});
            for (uint16_t j = 0; j < 39; ++j)
                for (uint16_t i = 0; i < 39; ++i) {
                    // d is the cell's first corner in row-major order. Cell (0, 0) gives 0, 1, 40
                    // and 40, 1, 41; the last cell has d = 38 * 40 + 38 = 1558, and d + 41 = 1599
                    // is the last of the 1600 vertices. The 39 * 39 cells make 3042 triangles.
                    const uint16_t d = uint16_t(j * 40 + i);
                    idx.insert(idx.end(), {d, uint16_t(d + 1), uint16_t(d + 40), uint16_t(d + 40), uint16_t(d + 1),
                                           uint16_t(d + 41)});
                }
            EXPECT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 1600, UINT(idx.size() / 3), idx.data(),
                                                    D3DFMT_INDEX16, v.data(), 12),
                      D3D_OK);
        } else {
            // Split along the diagonal from (1, 0) to (0, 1), as the grid cells are.
            const float quad[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
            EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, 12), D3D_OK);
        }
        EXPECT_EQ(m_dev->EndScene(), D3D_OK);
        Image out{w, h, std::vector<uint32_t>(size_t(w) * h)};
        D3DLOCKED_RECT r;
        EXPECT_EQ(rt->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            memcpy(&out.px[size_t(y) * w], static_cast<uint8_t *>(r.pBits) + y * r.Pitch, w * 4);
        rt->UnlockRect();
        return out;
    }

    PlatWindow *m_window = nullptr;
    IDirect3D9 *m_d3d = nullptr;
    IDirect3DDevice9 *m_dev = nullptr;
    IDirect3DVertexDeclaration9 *m_decl = nullptr;
    // Holds one reference to each texture, target and shader, dropped in TearDown.
    std::vector<IUnknown *> m_held;
    std::vector<std::string> m_log;
};

// One line per image: name, width, height, then the pixels row by row as decimal 32-bit words,
// alpha in the top byte.
void Write(std::ofstream &out, const char *name, const Image &img) {
    out << name << ' ' << img.w << ' ' << img.h;
    for (uint32_t p : img.px)
        out << ' ' << p;
    out << '\n';
}

TEST_F(PostProcShaders, EveryPassMatchesItsFormula) {
    const Image scene = Noise(kW, kH, 1), blur = Noise(kW / 4, kH / 4, 2), quarter = Noise(kW / 4, kH / 4, 3);
    IDirect3DTexture9 *tScene = Texture(scene), *tBlur = Texture(blur), *tQuarter = Texture(quarter);
    // Texel size of the full-size source: 1/64 and 1/48.
    const std::array<float, 4> dims = {1.0f / kW, 1.0f / kH, 0, 0};
    // Texel size of the 16 x 12 image: 4/64 = 1/16 and 4/48 = 1/12.
    const std::array<float, 4> quarterBlur = {4.0f / kW, 4.0f / kH, 0, 1.0f};
    // The mapping squeezes 0..1 into 0.008..0.988, so 0.3 becomes 0.302 and 0.6 becomes 0.596.
    const float bloom = 0.3f * 0.98f + 0.008f, sat = 0.6f * 0.98f + 0.008f;
    const std::array<float, 4> k = {bloom, bloom, bloom, bloom}, s = {sat, sat, sat, sat};
    // tintComp is one minus tint in the first three components; the fourth is the same 0.7 in
    // both. Change them together.
    const std::array<float, 4> tint = {0.9f, 0.4f, 0.2f, 0.7f}, tintComp = {0.1f, 0.6f, 0.8f, 0.7f};
    const std::array<float, 4> motion = {0.25f, 0.5f, 0.0f, 0.6f};  // blend 1.5, amount 0.6
    const std::array<float, 4> distort = {0.03f, 2.5f * 3.14159265f, 0.7f, 0.0f};
    // Shared by the five composite cases, from bloom to distortion. Register 2 is not set.
    const std::vector<std::pair<UINT, std::array<float, 4>>> composite = {{0, k}, {1, s}, {3, tint}, {4, tintComp}};
    const uint32_t clear = 0xFF3060A0u;

    TempDir dir;
    const std::string path = dir.Path() + "/passes.txt";
    std::ofstream out(path);
    Write(out, "scene", scene);
    Write(out, "blur", blur);
    Write(out, "quarter", quarter);
    out << "clear " << clear << '\n';
    struct Case {
        const char *name;
        // w and h below are the target's size, not the source's: downsample reads 64 x 48 and
        // writes 16 x 12.
        uint32_t pass;
        UINT w, h;
        std::vector<IDirect3DTexture9 *> textures;
        std::vector<std::pair<UINT, std::array<float, 4>>> vs, ps;
        bool blend;
    };
    // Each case reads the noise images, never another pass's output, so an error in one pass
    // cannot spread to the next.
    const Case cases[] = {
        {"copy", kPostProcCopy, kW, kH, {tScene}, {{0, dims}}, {}, false},
        {"downsample", kPostProcDownsample, kW / 4, kH / 4, {tScene, tScene, tScene, tScene}, {{0, dims}}, {}, false},
        {"blurh",
         kPostProcBlurH,
         kW / 4,
         kH / 4,
         {tQuarter, tQuarter, tQuarter, tQuarter},
         {{1, quarterBlur}},
         {},
         false},
        {"blurv",
         kPostProcBlurV,
         kW / 4,
         kH / 4,
         {tQuarter, tQuarter, tQuarter, tQuarter},
         {{1, quarterBlur}},
         {},
         false},
        {"motion", kPostProcMotion, kW, kH, {tScene}, {{0, dims}, {2, motion}}, {{0, motion}}, true},
        {"bloom", kPostProcBloom, kW, kH, {tScene, tBlur}, {{0, dims}}, composite, false},
        {"bloomalt", kPostProcBloomAlt, kW, kH, {tScene, tBlur}, {{0, dims}}, composite, false},
        {"saturation", kPostProcSaturation, kW, kH, {tScene, tBlur}, {{0, dims}}, composite, false},
        {"tint", kPostProcTint, kW, kH, {tScene, tBlur}, {{0, dims}}, composite, false},
        {"distortion", kPostProcDistortion, kW, kH, {tScene, tBlur}, {{0, dims}, {3, distort}}, composite, false},
    };
    for (const Case &c : cases) {
        const Image img = Run(c.pass, c.w, c.h, c.textures, c.vs, c.ps, clear, c.blend);
        ASSERT_EQ(img.px.size(), size_t(c.w) * c.h) << c.name;
        Write(out, c.name, img);
    }
    // Closing flushes the file before another process reads it.
    out.close();
    const std::string script = VdSourcePath("/tests/Engine/Mdl/postproc_pass_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    // The script's whole output must match, and 10 is the number of cases above, so a new case
    // changes this line as well.
    EXPECT_EQ(run.output, "ok 10\n");
}

}  // namespace
