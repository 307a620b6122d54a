// Shared set-up of the device tests: a window, the default profile, a log
// sink that keeps the refusal lines, and a windowed device; for the drawing
// tests, pre-transformed vertices, a private target and read-back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/D3d/PlatD3d8.h"

class D3dTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A windowed device (desktop format, 640x480, D24S8 auto depth).
    IDirect3DDevice8 *MakeDevice(DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    D3DPRESENT_PARAMETERS WindowedParams() const;
    // Log lines since the last call.
    std::vector<std::string> TakeLog();
    bool LogHas(const char *fragment);

    IDirect3D8 *m_d3d = nullptr;
    IDirect3DDevice8 *m_device = nullptr;
    PlatWindow *m_window = nullptr;
    std::vector<std::string> m_log;
};

// A pre-transformed vertex with one colour and one coordinate pair.
struct D3dTv {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kD3dTvFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A quad as a list of two triangles sharing the diagonal (x0,y0)-(x1,y1).
std::vector<D3dTv> D3dQuadList(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f, float u0 = 0,
                               float v0 = 0, float u1 = 1, float v1 = 1);
// The primitive count of `vertices` vertices drawn as `type`.
UINT D3dPrimitiveCount(D3DPRIMITIVETYPE type, size_t vertices);
// A 32-bit surface's texels, row after row, without the pitch.
std::vector<uint32_t> D3dReadSurface(IDirect3DSurface8 *surface);
// An A8R8G8B8 texture of `levels` levels (0: the full chain), every level
// filled by texel(level, x, y).
IDirect3DTexture8 *D3dFilledTexture(IDirect3DDevice8 *device, UINT size, UINT levels, D3DPOOL pool,
                                    const std::function<uint32_t(UINT level, UINT x, UINT y)> &texel);
// A texture of the shader table's kinds (golden/shader_cases.inc): 1 an
// A8R8G8B8 4x4, 2 a V8U8 4x4 (texels' low 16 bits), 3 a cube of 1x1
// A8R8G8B8 faces (+X -X +Y -Y +Z -Z, texels 0-5); anything else none.
IDirect3DBaseTexture8 *D3dTableTexture(IDirect3DDevice8 *device, uint32_t kind, const uint32_t texels[16]);
// Stage 0 passes the texture's colour and alpha through.
void D3dTextureOnly(IDirect3DDevice8 *device);

// One texture stage over the vertex colour and the texture factor, under
// the states the specialised pixel loops choose by.
struct D3dStageDraw {
    D3DFORMAT target, texture;  // texture D3DFMT_UNKNOWN: none
    UINT width, height;         // the texture's
    DWORD filter, addressU, addressV, colorOp, alphaOp, arg1, arg2;
    DWORD blend;  // 0 off, 1 SRCALPHA over INVSRCALPHA, 2 BOTHSRCALPHA
    DWORD alphaTest, alphaFunc, alphaRef;
    D3DCOLOR factor;
    UINT levels = 1;  // each level a pattern of its own
    DWORD mipFilter = D3DTEXF_NONE;
    float lodBias = 0.0f;
    // A depth buffer of this format (D3DFMT_UNKNOWN: none) cleared to clearZ
    // (and stencil 0x5A), tested by zFunc, written when zWrite is set, with
    // ZBIAS zBias.
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    DWORD zFunc = D3DCMP_LESSEQUAL, zWrite = 0, zBias = 0;
    float clearZ = 1.0f;
    // Vertex fog towards fogColour: each vertex's fog value is the alpha of
    // a specular colour made from its diffuse one (specular itself stays
    // off).
    bool fog = false;
    D3DCOLOR fogColour = 0;
    // A second stage (colorOp1 D3DTOP_DISABLE: none) on the same coordinates
    // over its own texture (texture1 D3DFMT_UNKNOWN: none) of its own size
    // and levels, filtered as the first; its alpha arguments are its colour
    // arguments swapped.
    DWORD colorOp1 = D3DTOP_DISABLE, alphaOp1 = D3DTOP_SELECTARG2, arg1_1 = D3DTA_TEXTURE, arg2_1 = D3DTA_CURRENT;
    D3DFORMAT texture1 = D3DFMT_UNKNOWN;
    UINT width1 = 1, height1 = 1, levels1 = 1;
    // Blend factors other than blend's (0: blend's).
    DWORD srcBlend = 0, destBlend = 0;
    // Stage 0's magnification filter where it differs from filter (0: filter).
    DWORD magFilter = 0;
};
// Draws `count` triangles of `tris` with `s` into a new w x h target cleared
// to `clear`, the texture's bytes a pattern of `seed`, and returns the
// target's pixels; the target, texture and depth buffer are added to `held`.
// A lockable 16-bit depth buffer's values follow the pixels; where the depth
// buffer has stencil, a last quad paints the pixels whose stencil is no
// longer the clear's.
std::vector<uint32_t> D3dDrawStage(IDirect3DDevice8 *device, const D3dStageDraw &s, UINT w, UINT h, D3DCOLOR clear,
                                   uint32_t seed, const D3dTv *tris, UINT count, std::vector<IUnknown *> *held);

// A device drawing D3dTv vertices into an m_edge x m_edge A8R8G8B8 target
// with D24S8 depth: no lighting, no culling, no depth test set here, stage 0
// showing the vertex colour, inside a scene.
class D3dTargetTest : public D3dTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    UINT m_edge = 64;  // the target's width and height
    IDirect3DSurface8 *m_rt = nullptr;
    IDirect3DSurface8 *m_ds = nullptr;
};
