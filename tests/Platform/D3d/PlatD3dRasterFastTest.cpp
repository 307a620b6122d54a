// The specialised pixel loops eight pixels wide (AVX2, where the processor
// has it), four wide (SSE2) and the general path draw the same bytes: random
// states in and around what the loops take, random triangles (partly off
// the target, texture coordinates far outside or not finite, tiny and huge
// w, rows of every length), every texture size class the wide loop takes or
// leaves (powers of two, others, one texel), block formats among them, with
// one level and with mip-mapped chains (minified triangles, whose level of
// detail the quad loop works out per 2x2 quad), with and without a depth
// test and depth writes, with and without vertex fog; and states those
// loops leave (two stages, three-byte texels, other blend factors), which
// the stage quads draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "Platform/D3d/PlatD3dRasterFast.h"

namespace {

struct FastState {
    D3DFORMAT target, texture;
    UINT width, height;
    DWORD filter, addressU, addressV, colorOp, alphaOp, arg1, arg2, blend, alphaTest, alphaFunc, alphaRef;
    UINT levels = 1;
    DWORD mipFilter = D3DTEXF_NONE;
    float lodBias = 0.0f;
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    DWORD zFunc = D3DCMP_LESSEQUAL, zWrite = 0, zBias = 0;
    float clearZ = 1.0f;
    bool fog = false;
    D3DCOLOR fogColour = 0;
    // A second stage and other blend factors (D3dStageDraw's).
    DWORD colorOp1 = D3DTOP_DISABLE, alphaOp1 = D3DTOP_SELECTARG2, arg1_1 = D3DTA_TEXTURE, arg2_1 = D3DTA_CURRENT;
    D3DFORMAT texture1 = D3DFMT_UNKNOWN;
    UINT width1 = 1, height1 = 1, levels1 = 1;
    DWORD srcBlend = 0, destBlend = 0;
    DWORD magFilter = 0;  // 0: filter
};

enum class Path { Wide, Narrow, General };

}  // namespace

class D3dRasterFast : public D3dTest {
  protected:
    // Depth buffers of every width, one of them lockable to read back.
    void SetUp() override {
        D3dTest::SetUp();
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
        profile.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D16_LOCKABLE};
        PlatD3dSetProfile(profile);
        m_d3d->Release();  // it holds the profile it was made with
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }
    void TearDown() override {
        PlatD3dSetRasterFastPaths(true);
        PlatD3dSetRasterWideLoops(true);
        D3dTest::TearDown();
    }

    std::vector<uint32_t> DrawAll(Path path, const std::vector<FastState> &setups, const std::vector<D3dTv> &tris,
                                  size_t perSetup) {
        PlatD3dSetRasterFastPaths(path != Path::General);
        PlatD3dSetRasterWideLoops(path == Path::Wide);
        std::vector<uint32_t> all;
        IDirect3DDevice8 *device = MakeDevice();
        std::vector<IUnknown *> held;
        for (size_t k = 0; k < setups.size(); ++k) {
            const FastState &s = setups[k];
            const D3dStageDraw stage{s.target,    s.texture,   s.width,    s.height,
                                     s.filter,    s.addressU,  s.addressV, s.colorOp,
                                     s.alphaOp,   s.arg1,      s.arg2,     s.blend,
                                     s.alphaTest, s.alphaFunc, s.alphaRef, 0x9060C030u + uint32_t(k) * 0x01030507u,
                                     s.levels,    s.mipFilter, s.lodBias,  s.depth,
                                     s.zFunc,     s.zWrite,    s.zBias,    s.clearZ,
                                     s.fog,       s.fogColour, s.colorOp1, s.alphaOp1,
                                     s.arg1_1,    s.arg2_1,    s.texture1, s.width1,
                                     s.height1,   s.levels1,   s.srcBlend, s.destBlend,
                                     s.magFilter};
            std::vector<uint32_t> pixels = D3dDrawStage(device, stage, 101, 67, 0x80402010u * uint32_t(k + 1),
                                                        uint32_t(k), &tris[k * perSetup * 3], UINT(perSetup), &held);
            all.insert(all.end(), pixels.begin(), pixels.end());
        }
        device->SetTexture(0, nullptr);
        for (IUnknown *o : held)
            o->Release();
        device->Release();
        return all;
    }
};

TEST_F(D3dRasterFast, EightWideFourWideAndGeneralLoopsGiveTheSameBytes) {
    uint32_t seed = 9173;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto unit = [&] { return float(next() % 100000) / 100000.0f; };
    static const D3DFORMAT kTextures[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN,
                                          D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5,     D3DFMT_DXT2};
    static const UINT kSizes[][2] = {{16, 8}, {64, 64}, {1, 1}, {2, 1}, {12, 10}, {256, 4}};
    static const DWORD kAddress[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                                     D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE};
    static const DWORD kOps[] = {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2};
    static const DWORD kArgs[] = {D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TFACTOR};
    static const DWORD kMipFilters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE};
    static const float kBiases[] = {0.0f, -1.5f, 2.0f, 0.0f};
    std::vector<FastState> setups;
    // Every format with every size and filter, one level and a whole chain
    // of levels (mip-mapped triangles take the loops where they magnify);
    // the rest at random.
    for (int i = 0; i < 192; ++i) {
        const UINT *size = kSizes[i / 8 % 6];
        FastState s{next() % 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, kTextures[i % 8], size[0], size[1],
                    i / 48 % 2 ? D3DTEXF_POINT : D3DTEXF_LINEAR, kAddress[next() % 6], kAddress[next() % 6],
                    kOps[next() % 3], next() % 5 == 0 ? DWORD(D3DTOP_DISABLE) : kOps[next() % 3],
                    kArgs[next() % 4], kArgs[next() % 4], next() % 3, next() % 3 == 0, 1 + next() % 8,
                    next() % 256};
        if (i >= 96) {
            // The device gives sizes other than powers of two one level.
            bool pow2 = !(size[0] & (size[0] - 1)) && !(size[1] & (size[1] - 1));
            while (pow2 && std::max(size[0], size[1]) >> s.levels)
                ++s.levels;
            s.mipFilter = kMipFilters[next() % 3];
            s.lodBias = kBiases[next() % 4];
        }
        setups.push_back(s);
    }
    // Mip-mapped textures large enough that most triangles minify them,
    // trilinear and nearest-level, biased both ways.
    static const D3DFORMAT kMipTextures[] = {D3DFMT_DXT3, D3DFMT_DXT1, D3DFMT_DXT5, D3DFMT_A8R8G8B8,
                                             D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_DXT2, D3DFMT_DXT4};
    static const UINT kMipSizes[][2] = {{128, 128}, {256, 64}, {64, 64}, {32, 16}};
    static const DWORD kMipOnly[] = {D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR};
    for (int i = 0; i < 64; ++i) {
        const UINT *size = kMipSizes[i / 8 % 4];
        FastState s{next() % 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, kMipTextures[i % 8], size[0], size[1],
                    i / 32 % 2 ? D3DTEXF_POINT : D3DTEXF_LINEAR, kAddress[next() % 6], kAddress[next() % 6],
                    kOps[next() % 3], next() % 5 == 0 ? DWORD(D3DTOP_DISABLE) : kOps[next() % 3],
                    kArgs[next() % 4], kArgs[next() % 4], next() % 3, next() % 3 == 0, 1 + next() % 8,
                    next() % 256};
        while (std::max(size[0], size[1]) >> s.levels)
            ++s.levels;
        if (next() % 4 == 0)
            s.levels -= 1 + next() % 3;  // a chain cut short
        s.mipFilter = kMipOnly[next() % 3];
        s.lodBias = kBiases[next() % 4];
        setups.push_back(s);
    }
    // States the one-stage loops leave, drawn by the stage quads: two
    // stages (blending by the texture's alpha, adding, modulating), textures
    // of three-byte texels and of formats sampled as the general path does
    // (R5G6B5), additive and colour blending, mip chains in either stage.
    static const D3DFORMAT kStageTextures[] = {D3DFMT_R8G8B8,   D3DFMT_X8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT5,
                                               D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_DXT3, D3DFMT_A4R4G4B4};
    static const D3DFORMAT kSecondTextures[] = {D3DFMT_DXT1,     D3DFMT_DXT5, D3DFMT_R8G8B8,
                                                D3DFMT_X8R8G8B8, D3DFMT_DXT3, D3DFMT_UNKNOWN};
    static const DWORD kStageOps[] = {D3DTOP_MODULATE,   D3DTOP_BLENDTEXTUREALPHA, D3DTOP_ADD,
                                      D3DTOP_SELECTARG1, D3DTOP_MODULATE2X,        D3DTOP_DISABLE};
    static const DWORD kBlends[][2] = {
        {D3DBLEND_ONE, D3DBLEND_ONE}, {D3DBLEND_SRCALPHA, D3DBLEND_ONE}, {0, 0}, {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}};
    static const UINT kStageSizes[][2] = {{4, 4}, {64, 32}, {8, 8}, {12, 10}};
    const size_t loopStates = setups.size();
    for (int i = 0; i < 64; ++i) {
        const UINT *size = kStageSizes[i / 8 % 4];
        FastState s{next() % 2 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                    kStageTextures[i % 8],
                    size[0],
                    size[1],
                    next() % 3 ? D3DTEXF_LINEAR : D3DTEXF_POINT,
                    kAddress[next() % 6],
                    kAddress[next() % 6],
                    kOps[next() % 3],
                    next() % 5 == 0 ? DWORD(D3DTOP_DISABLE) : kOps[next() % 3],
                    kArgs[next() % 4],
                    kArgs[next() % 4],
                    next() % 3,
                    next() % 3 == 0,
                    1 + next() % 8,
                    next() % 256};
        const bool pow2 = !(size[0] & (size[0] - 1)) && !(size[1] & (size[1] - 1));
        while (pow2 && std::max(size[0], size[1]) >> s.levels)
            ++s.levels;
        s.mipFilter = kMipFilters[next() % 3];
        s.lodBias = kBiases[next() % 4];
        s.colorOp1 = kStageOps[next() % 6];
        s.alphaOp1 = next() % 3 ? DWORD(D3DTOP_SELECTARG2) : kOps[next() % 3];
        s.arg1_1 = kArgs[next() % 4];
        s.arg2_1 = kArgs[next() % 4];
        s.texture1 = kSecondTextures[next() % 6];
        s.width1 = s.height1 = 4u << next() % 6;
        while (s.width1 >> s.levels1)
            ++s.levels1;
        const DWORD *blend = kBlends[next() % 4];
        s.srcBlend = blend[0];
        s.destBlend = blend[1];
        setups.push_back(s);
    }
    const size_t perSetup = 24;
    std::vector<D3dTv> tris;
    bool huge = false;
    for (size_t i = 0; i < setups.size() * perSetup * 3; ++i) {
        if (i % 3 == 0)
            huge = next() % 8 == 0;
        float big = next() % 8 == 0 ? 300.0f : 2.0f;
        float spread = next() % 6 == 0 ? 400.0f : 130.0f;  // some reach far off the target
        float u = (unit() - 0.3f) * big, v = (unit() - 0.3f) * big;
        // Vertices that are not finite cull their triangle; near the top of
        // the range coordinates times the texture size are infinite.
        switch (next() % 24) {
        case 0: u = std::nanf(""); break;
        case 1: v = 3.0e38f; break;
        case 2: u = -3.0e38f; break;
        case 3: u = 3.0e38f; break;
        case 4: u = 3.0e9f; break;
        default: break;
        }
        if (huge)  // the whole triangle: times the texture size, infinities
            (next() % 2 ? u : v) = next() % 3 ? 3.0e38f : -3.0e38f;
        float rhw = next() % 16 == 0 ? 1e-6f : next() % 3 == 0 ? 1.0f : 0.1f + unit() * 4;
        tris.push_back({unit() * spread - spread / 4, unit() * spread * 0.7f - spread / 4, unit(), rhw,
                        next() | (next() % 2 ? 0xFF000000u : 0u), u, v});
    }
    // A third of the states test depth, by every function, against 16 and
    // 24 bits, with and without writes, bias and stencil bits; their
    // triangles overlap, and their depths include both planes, values
    // beyond them and a depth shared by a whole triangle.
    uint32_t depthSeed = 4421;
    auto depthNext = [&] {
        depthSeed = depthSeed * 1664525u + 1013904223u;
        return depthSeed >> 8;
    };
    static const D3DFORMAT kDepths[] = {D3DFMT_D24S8, D3DFMT_D16_LOCKABLE, D3DFMT_D24X8};
    static const float kClears[] = {1.0f, 0.5f, 0.0f, 0.25f};
    static const float kPlanes[] = {0.0f, 1.0f, 1.25f, -0.5f, 0.75f};
    for (size_t k = 0; k < setups.size(); ++k) {
        if (depthNext() % 3)
            continue;
        FastState &s = setups[k];
        s.depth = kDepths[depthNext() % 3];
        s.zFunc = 1 + depthNext() % 8;
        s.zWrite = depthNext() % 4 != 0;
        s.zBias = depthNext() % 4 == 0 ? depthNext() % 17 : 0;
        s.clearZ = kClears[depthNext() % 4];
        for (size_t i = k * perSetup * 3; i < (k + 1) * perSetup * 3; i += 3) {
            const uint32_t kind = depthNext() % 4;
            for (size_t j = i; j < i + 3; ++j) {
                if (kind == 1)
                    tris[j].z = kPlanes[depthNext() % 5];
                else if (kind == 2)
                    tris[j].z = tris[i].z;
            }
        }
    }
    // Vertex fog on a third of the states, towards colours of every kind.
    uint32_t fogSeed = 7717;
    auto fogNext = [&] {
        fogSeed = fogSeed * 1664525u + 1013904223u;
        return fogSeed >> 8;
    };
    static const D3DCOLOR kFogColours[] = {0xFF000000u, 0xFFFFFFFFu, 0x80C04020u, 0x00123456u};
    for (FastState &s : setups) {
        if (fogNext() % 3)
            continue;
        s.fog = true;
        s.fogColour = kFogColours[fogNext() % 4];
    }
    // A quarter of the states magnify by the other filter: their triangles
    // take the row loops only where they magnify everywhere.
    uint32_t filterSeed = 3301;
    for (FastState &s : setups) {
        filterSeed = filterSeed * 1664525u + 1013904223u;
        if ((filterSeed >> 8) % 4 == 0)
            s.magFilter = s.filter == D3DTEXF_LINEAR ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    }
    uint64_t before = PlatD3dRasterFastDraws(), quadsBefore = PlatD3dRasterQuadTriangles();
    const uint64_t stagesBefore = PlatD3dRasterStageTriangles(), wideQuadsBefore = PlatD3dRasterWideQuadTriangles();
    std::vector<uint32_t> general = DrawAll(Path::General, setups, tris, perSetup);
    EXPECT_EQ(PlatD3dRasterFastDraws(), before);
    EXPECT_EQ(PlatD3dRasterQuadTriangles(), quadsBefore);
    EXPECT_EQ(PlatD3dRasterStageTriangles(), stagesBefore);
    std::vector<uint32_t> narrow = DrawAll(Path::Narrow, setups, tris, perSetup);
    EXPECT_EQ(PlatD3dRasterWideQuadTriangles(), wideQuadsBefore);
    const uint64_t narrowQuads = PlatD3dRasterQuadTriangles() - quadsBefore;
    uint64_t taken = PlatD3dRasterFastDraws() - before;
    // The stage quads drew the states the loops leave, and most of the last
    // group's triangles.
    EXPECT_GT(PlatD3dRasterStageTriangles() - stagesBefore, (setups.size() - loopStates) * perSetup / 2);
    EXPECT_GT(taken, setups.size() / 2);  // most states take a specialised loop
    bool wide = PlatD3dSetRasterWideLoops(true);
    std::vector<uint32_t> eight = DrawAll(Path::Wide, setups, tris, perSetup);
    EXPECT_EQ(PlatD3dRasterFastDraws() - before, 2 * taken);
    // Fogged and minified triangles took the quad loop; in the eight-wide
    // run fogged ones that magnify everywhere took the row loop instead.
    const uint64_t quads = PlatD3dRasterQuadTriangles() - quadsBefore, eightQuads = quads - narrowQuads;
    EXPECT_GT(narrowQuads, setups.size() * perSetup / 16);
    EXPECT_LE(eightQuads, narrowQuads);
    if (!wide) {
        EXPECT_EQ(eightQuads, narrowQuads);
    }
    // Minified and partly minified mip-mapped triangles without fog took
    // the quad loop eight wide in the second run.
    const uint64_t wideQuads = PlatD3dRasterWideQuadTriangles() - wideQuadsBefore;
    if (wide) {
        EXPECT_GT(wideQuads, quads / 16);
    }
    ASSERT_EQ(narrow.size(), general.size());
    ASSERT_EQ(eight.size(), general.size());
    size_t narrowDiffer = 0, wideDiffer = 0;
    for (size_t i = 0; i < general.size(); ++i) {
        narrowDiffer += narrow[i] != general[i];
        wideDiffer += eight[i] != general[i];
    }
    EXPECT_EQ(narrowDiffer, 0u);
    EXPECT_EQ(wideDiffer, 0u);
    if (!wide)
        GTEST_SKIP() << "no AVX2 here: the eight-wide loop was not compared";
}

// A mip-mapped texture: triangles that magnify everywhere (bias included)
// take the row loops, the others (and fogged ones) the quad loop (eight
// wide where the processor has AVX2, where fogged ones that magnify take
// the eight-wide row loop), and the bytes are the general path's either
// way. A
// 64x64 square textured by a 16x16 chain, receding where the far side's
// 1/w is small: its quads then run from magnified to the last level.
TEST_F(D3dRasterFast, MipMappedTrianglesTakeTheLoopsOnlyWhereTheyMagnify) {
    struct Case {
        float uvScale, rhwFar, lodBias;
        D3DFORMAT texture;
        DWORD filter, mipFilter;
        bool loops;
        bool fog = false;
        DWORD magFilter = 0;  // 0: filter
        bool wideRows = false;  // fogged and magnified: the eight-wide row loop where there is AVX2
    };
    static const Case kCases[] = {
        {1.0f, 1.0f, 0.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, true},    // a quarter texel a pixel
        {1.0f, 0.8f, 0.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, true},    // in perspective, still magnified
        {8.0f, 1.0f, 0.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},   // two texels a pixel
        {1.0f, 1.0f, 3.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},   // the bias minifies it
        {3.0f, 1.0f, -2.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, true},   // the bias magnifies it
        {1.0f, 1e-3f, 0.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},  // the far side minifies
        {0.0f, 1.0f, 1e30f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},  // one texel, biased past any level
        // Receding from magnified to the last level: every level and blend
        // fraction, nearest level and two blended, each filter, biased.
        {6.0f, 0.05f, 0.0f, D3DFMT_DXT1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},
        {6.0f, 0.05f, 0.0f, D3DFMT_DXT1, D3DTEXF_POINT, D3DTEXF_POINT, false},
        {6.0f, 0.05f, -0.7f, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTEXF_LINEAR, false},
        {6.0f, 0.05f, 0.6f, D3DFMT_X8R8G8B8, D3DTEXF_LINEAR, D3DTEXF_POINT, false},
        {4.0f, 0.02f, 0.3f, D3DFMT_DXT3, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},
        // The last level of two-byte texels is too small for the wide
        // loop's reads and is sampled lane by lane.
        {6.0f, 0.01f, 0.0f, D3DFMT_A4R4G4B4, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},
        // Vertex fog: the quad loops draw what is not magnified everywhere,
        // the four-wide run's quad loop everything.
        {6.0f, 0.05f, 0.0f, D3DFMT_DXT1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false, true},
        {1.0f, 1.0f, 0.0f, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTEXF_NONE, false, true, 0, true},
        {1.0f, 0.8f, 0.0f, D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false, true, 0, true},
        // Minification and magnification filters that differ: each quad's
        // level of detail picks the filter, with or without a mip filter.
        {6.0f, 0.05f, 0.0f, D3DFMT_DXT1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false, false, D3DTEXF_POINT},
        {6.0f, 0.05f, 0.0f, D3DFMT_DXT5, D3DTEXF_POINT, D3DTEXF_NONE, false, false, D3DTEXF_LINEAR},
        {1.0f, 1.0f, 0.0f, D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTEXF_NONE, true, false, D3DTEXF_LINEAR},
    };
    for (const Case &c : kCases) {
        const float far = c.rhwFar;
        const D3dTv square[6] = {{4, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {68, 4, 0.5f, far, 0xFFFFFFFF, c.uvScale, 0},
                                 {4, 68, 0.5f, 1, 0xFFFFFFFF, 0, c.uvScale},
                                 {68, 4, 0.5f, far, 0xFFFFFFFF, c.uvScale, 0},
                                 {68, 68, 0.5f, far, 0xFFFFFFFF, c.uvScale, c.uvScale},
                                 {4, 68, 0.5f, 1, 0xFFFFFFFF, 0, c.uvScale}};
        FastState state{D3DFMT_A8R8G8B8, c.texture, 16, 16, c.filter, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP,
                        D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0, D3DCMP_ALWAYS,
                        0, 5, c.mipFilter, c.lodBias};
        state.fog = c.fog;
        state.magFilter = c.magFilter;
        state.fogColour = 0xFF3060A0u;
        std::vector<uint32_t> general = DrawAll(Path::General, {state}, {square, square + 6}, 2);
        const uint64_t before = PlatD3dRasterFastTriangles(), quadsBefore = PlatD3dRasterQuadTriangles();
        const uint64_t wideBefore = PlatD3dRasterWideQuadTriangles();
        std::vector<uint32_t> narrow = DrawAll(Path::Narrow, {state}, {square, square + 6}, 2);
        const uint64_t narrowWide = PlatD3dRasterWideQuadTriangles() - wideBefore;
        const uint64_t narrowQuads = PlatD3dRasterQuadTriangles() - quadsBefore;
        const bool haveWide = PlatD3dSetRasterWideLoops(true);
        std::vector<uint32_t> wide = DrawAll(Path::Wide, {state}, {square, square + 6}, 2);
        const uint64_t quads = PlatD3dRasterQuadTriangles() - quadsBefore;
        const uint64_t wideQuads = PlatD3dRasterWideQuadTriangles() - wideBefore;
        const std::string label =
            std::to_string(c.uvScale) + " " + std::to_string(c.rhwFar) + " " + std::to_string(c.lodBias);
        const bool wideRows = haveWide && c.wideRows;
        EXPECT_EQ(PlatD3dRasterFastTriangles() - before > quads, c.loops || wideRows) << label;
        EXPECT_EQ(narrowQuads > 0, !c.loops) << label;
        EXPECT_EQ(quads - narrowQuads, wideRows ? 0u : narrowQuads) << label;
        // The four-wide run keeps the scalar quad loop; the eight-wide run
        // takes the wide one for every quad triangle.
        EXPECT_EQ(narrowWide, 0u) << label;
        EXPECT_EQ(wideQuads, haveWide && !wideRows ? narrowQuads : 0u) << label;
        ASSERT_EQ(narrow.size(), general.size());
        ASSERT_EQ(wide.size(), general.size());
        size_t narrowDiffer = 0, wideDiffer = 0;
        for (size_t i = 0; i < general.size(); ++i) {
            narrowDiffer += narrow[i] != general[i];
            wideDiffer += wide[i] != general[i];
        }
        EXPECT_EQ(narrowDiffer, 0u) << label;
        EXPECT_EQ(wideDiffer, 0u) << label;
    }
}

// Depth exactly at the far plane passes LESSEQUAL against a buffer cleared
// to it and stores the largest value: in 24 bits 1.0 rounds to 2^24, which
// must neither fail the test nor wrap to 0 when stored (a second quad at
// the same depth then still passes). Every path agrees.
TEST_F(D3dRasterFast, FarPlaneDepthPassesAndStoresTheLargestValue) {
    std::vector<D3dTv> tris = D3dQuadList(8, 6, 90, 60, 0xFF804020u, 1.0f);
    const std::vector<D3dTv> second = D3dQuadList(8, 6, 90, 60, 0xFF2040C0u, 1.0f);
    tris.insert(tris.end(), second.begin(), second.end());
    for (D3DFORMAT depth : {D3DFMT_D24S8, D3DFMT_D16_LOCKABLE}) {
        FastState s{D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, 1, 1, D3DTEXF_POINT, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP,
                    D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, 0, 0, D3DCMP_ALWAYS, 0};
        s.depth = depth;
        s.zWrite = 1;
        for (Path path : {Path::General, Path::Narrow, Path::Wide}) {
            const std::vector<uint32_t> out = DrawAll(path, {s}, tris, 4);
            ASSERT_GE(out.size(), size_t(101) * 67);
            EXPECT_EQ(out[size_t(30) * 101 + 40], 0xFF2040C0u) << int(path) << " " << depth;
            if (depth == D3DFMT_D16_LOCKABLE) {
                ASSERT_EQ(out.size(), size_t(2) * 101 * 67);
                EXPECT_EQ(out[size_t(101) * 67 + size_t(30) * 101 + 40], 0xFFFFu) << int(path);
                EXPECT_EQ(out[size_t(101) * 67 + size_t(2) * 101 + 2], 0xFFFFu) << int(path);  // the clear's
            }
        }
    }
}

// The eight-wide loop turns channel bytes into floats without dividing; the
// bits must still be the division's (a difference of one unit in the last
// place seldom reaches a stored byte, so the drawings above cannot show it).
TEST(D3dRasterFastUnorm, EightWideChannelValuesAreTheDivisionsBits) {
    if (!PlatD3dSetRasterWideLoops(true))
        GTEST_SKIP() << "no AVX2 here";
    for (int32_t base = 0; base < 256; base += 8) {
        int32_t in[8];
        float out[8];
        for (int i = 0; i < 8; ++i)
            in[i] = base + i;
        IPlatD3d::WideUnorm8(in, out);
        for (int i = 0; i < 8; ++i) {
            volatile float divided = float(in[i]) / 255.0f;
            float d = divided;
            uint32_t want, got;
            memcpy(&want, &d, 4);
            memcpy(&got, &out[i], 4);
            EXPECT_EQ(got, want) << "byte " << in[i];
        }
    }
}
