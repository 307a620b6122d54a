// The OpenGL device against the software device: the same scenes drawn
// through both must agree on at least 99 % of pixels within 8 levels a
// channel (the rest are rasterisation and filtering rules at edges). Each
// scene's figure is printed. Headless: the OpenGL device opens through EGL
// without a surface (Mesa's llvmpipe here and in CI).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PlatD3dTestSupport.h"
#include "PlatD3dTokens.h"
#include "Platform/D3d/PlatD3dEngine.h"
#include "Platform/Gl/PlatGl.h"

namespace {

// Both sides are odd, so no quad or grid edge falls on a round fraction of the target. A scene
// covers 101 * 67 = 6767 pixels; at the 99 % limit 6700 of them must agree, which leaves room for
// 67 that differ.
constexpr UINT kW = 101, kH = 67;

using Scene = std::function<std::vector<uint32_t>(IDirect3DDevice8 *, std::vector<IUnknown *> *)>;

// Pixels within 8 levels on every channel, out of all.
double Agreement(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, size_t count, std::string *first) {
    size_t same = 0;
    for (size_t i = 0; i < count; ++i) {
        int worst = 0;
        // c walks the four 8-bit channels, alpha included. The bytes become int before the
        // subtraction because an unsigned difference would wrap: 3 - 5 has to give a distance of
        // 2. The shift binds tighter than the mask, so no inner brackets are needed.
        for (int c = 0; c < 32; c += 8)
            worst = std::max(worst, std::abs(int(a[i] >> c & 255) - int(b[i] >> c & 255)));
        // The limit is inclusive: a channel that is off by exactly 8 still counts as the same.
        if (worst <= 8)
            ++same;
        else if (first->size() < 200) {
            // Only the first few differing pixels are described, to keep a failure message
            // readable. An entry takes 32 to 35 characters, so first stops growing after six or
            // seven of them, and the buffer of 80 holds any one. The coordinates assume rows
            // packed kW pixels apart.
            char line[80];
            snprintf(line, sizeof line, " (%zu,%zu) soft %08x gl %08x", i % kW, i / kW, a[i], b[i]);
            *first += line;
        }
    }
    // With nothing to compare the result is 0, not a division by zero, so an empty comparison
    // fails the threshold.
    return count ? double(same) / double(count) : 0.0;
}

// Triangles over the target: a quad past its edges, a coloured triangle and
// a smaller one nearer the viewer, texture coordinates running over twice
// the texture.
std::vector<D3dTv> Triangles() {
    // The quad lies at depth 0.6 and reaches past the target on all sides, so both devices have to
    // clip it. Its u runs from -0.3 to 1.7 and its v from -0.2 to 1.9, which brings the addressing
    // modes into play beyond 0 and 1.
    std::vector<D3dTv> v = D3dQuadList(-3, -2, float(kW) + 3, float(kH) + 2, 0xC0806040u, 0.6f, -0.3f, -0.2f, 1.7f, 1.9f);
    // The corner depths 0.3, 0.5 and 0.7 lie on both sides of the quad's 0.6, so a depth test cuts
    // this triangle along a line inside it. The corner alphas FF, 80 and 40 give blending and
    // alpha tests a gradient to work on.
    v.push_back({10.5f, 5.25f, 0.3f, 1, 0xFFFF0000u, 0.1f, 0.2f});
    v.push_back({90.25f, 20.75f, 0.5f, 1, 0x8000FF00u, 1.4f, 0.3f});
    v.push_back({30.0f, 60.5f, 0.7f, 1, 0x400000FFu, 0.5f, 1.3f});
    // The last triangle has a constant depth of 0.2, in front of the other two shapes, and is
    // drawn after them. Under a LESS test it covers them; under GREATER it is hidden.
    v.push_back({50.0f, 10.0f, 0.2f, 1, 0xFFFFFFFFu, 0.0f, 0.0f});
    v.push_back({80.0f, 55.0f, 0.2f, 1, 0x20FF8000u, 1.0f, 1.0f});
    v.push_back({20.0f, 40.0f, 0.2f, 1, 0xA0008080u, 0.0f, 1.0f});
    return v;
}

// Builds the base description of a single-stage draw, which Cases() then adjusts field by field.
// The initialisers are positional, so they depend on the field order of D3dStageDraw: a field
// inserted among these would shift the values after it. Fields past the last one listed keep their
// defaults.
D3dStageDraw Stage(D3DFORMAT texture, DWORD filter, DWORD colorOp, DWORD arg1, DWORD arg2) {
    D3dStageDraw s{D3DFMT_A8R8G8B8, texture,  32, 32, filter, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, colorOp,
                   D3DTOP_MODULATE, arg1,     arg2, 0,      0,                D3DCMP_ALWAYS,    0,       0x80FF8040u};
    return s;
}

// An X8R8G8B8 target with D24S8 depth, both added to held and set on the
// device; null when either could not be made.
IDirect3DSurface8 *TargetWithDepth(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = nullptr, *ds = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a pointer. The scenes below check the pointers themselves for the same reason.
    EXPECT_EQ(device->CreateRenderTarget(kW, kH, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
    EXPECT_EQ(device->CreateDepthStencilSurface(kW, kH, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
    // Whichever surface was made is handed to held even if the other failed, so that Draw releases
    // it also on the null return below.
    for (IUnknown *made : {static_cast<IUnknown *>(rt), static_cast<IUnknown *>(ds)})
        if (made)
            held->push_back(made);
    if (!rt || !ds)
        return nullptr;
    device->SetRenderTarget(rt, ds);
    return rt;
}

// A lit, fogged, depth-tested mesh in 3-D: a wavy grid under a directional
// and a point light with specular highlights, seen in perspective.
// With clipped, two user planes in world space (the world matrix turns the
// grid, so planes taken in object or eye space cut elsewhere) cut it.
std::vector<uint32_t> LitGrid(IDirect3DDevice8 *device, std::vector<IUnknown *> *held, bool tableFog,
                              bool lights = true, bool clipped = false) {
    IDirect3DSurface8 *rt = TargetWithDepth(device, held);
    if (!rt)
        return {};
    D3DVIEWPORT8 vp{0, 0, kW, kH, 0.0f, 1.0f};
    device->SetViewport(&vp);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    // The member order is the one the vertex format used below prescribes: position, normal,
    // diffuse colour. sizeof(V) is passed as the stride, so a member added here without a matching
    // format flag would shift what the device reads.
    struct V {
        float x, y, z, nx, ny, nz;
        D3DCOLOR c;
    };
    std::vector<V> verts;
    std::vector<uint16_t> indices;
    // 16 cells a side make 17 * 17 = 289 vertices, 512 triangles and 1536 indices, well within
    // 16-bit indices.
    const int n = 16;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = float(i) / n * 4 - 2, z = float(j) / n * 4 - 2;
            float y = 0.25f * std::sin(x * 2.0f) * std::cos(z * 1.5f);
            // The normal comes from the exact slopes of the height function: dx is the derivative
            // of y by x (0.25 * 2 = 0.5) and dz the one by z (0.25 * -1.5 = -0.375). The vector
            // (-dx, 1, -dz) divided by its length stands upright on the surface. A change to the
            // height formula needs the same change here, or the lighting no longer fits the shape.
            float dx = 0.5f * std::cos(x * 2.0f) * std::cos(z * 1.5f), dz = -0.375f * std::sin(x * 2.0f) * std::sin(z * 1.5f);
            float len = std::sqrt(dx * dx + 1 + dz * dz);
            // i and j reach 16, so 16 * 15 = 240 stays inside its byte and does not spill into the
            // neighbouring channel.
            verts.push_back({x, y, z, -dx / len, 1 / len, -dz / len, 0xFF000000u | uint32_t(i * 15) << 16 | uint32_t(j * 15) << 8 | 0x80});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a and b are neighbours in one row, c and d the vertices below them, n + 1 further
            // on. The first cell gives 0, 17, 1 and 1, 17, 18. Both triangles wind the same way,
            // which the cull mode set below depends on.
            uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    D3DMATRIX world{}, view{}, proj{};
    for (int i = 0; i < 4; ++i)
        world.m[i][i] = 1;
    // A turn about the y axis: 0.8 and 0.6 are the cosine and sine of one angle (0.64 + 0.36 = 1),
    // so the matrix does not scale and the normals keep their length.
    world.m[0][0] = world.m[2][2] = 0.8f;
    world.m[0][2] = 0.6f, world.m[2][0] = -0.6f;
    // A camera above and behind, looking down the +z axis at 30 degrees.
    view.m[0][0] = 1;
    // 0.866 and 0.5 are the cosine and sine of 30 degrees. Direct3D multiplies row vectors, so the
    // translation sits in the fourth row; its 4.0 puts the grid's centre four units in front of
    // the eye.
    view.m[1][1] = 0.866f, view.m[1][2] = 0.5f;
    view.m[2][1] = -0.5f, view.m[2][2] = 0.866f;
    view.m[3][1] = -0.2f, view.m[3][2] = 4.0f, view.m[3][3] = 1;
    // The horizontal scale is reduced by the target's height over its width, 1.6 * 67 / 101 or
    // about 1.06, so that the grid is not stretched.
    const float zn = 1.0f, zf = 10.0f, h = 1.6f, w = h * float(kH) / float(kW);
    proj.m[0][0] = w, proj.m[1][1] = h;
    // Maps eye depth to Direct3D's range of 0 to 1. With the factor 10 / 9, a point at z = 1 gives
    // 1.111 - 1.111 = 0, and one at z = 10 gives (11.11 - 1.11) / 10 = 1 after the division by w,
    // which is the eye depth itself.
    proj.m[2][2] = zf / (zf - zn), proj.m[2][3] = 1, proj.m[3][2] = -zn * zf / (zf - zn);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &proj);
    D3DMATERIAL8 m{};
    m.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
    m.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
    m.Specular = {0.6f, 0.6f, 0.6f, 1.0f};
    m.Power = 12.0f;
    device->SetMaterial(&m);
    D3DLIGHT8 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.8f, 0.7f, 1.0f};
    sun.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    // The direction is not of unit length (about 1.12), so both devices have to normalise it to
    // agree on the brightness.
    sun.Direction = {0.3f, -1.0f, 0.4f};
    D3DLIGHT8 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.2f, 0.4f, 1.0f, 1.0f};
    lamp.Ambient = {0.1f, 0.0f, 0.0f, 1.0f};
    lamp.Position = {0.5f, 0.6f, -0.5f};
    // The lamp ends at distance 3, which lies within the scene. Up to there it is scaled by 1 /
    // (0.5 + 0.4 * d), about 1.11 at distance 1 and 0.59 at the limit, so its edge shows as a step
    // and not as a fade to nothing.
    lamp.Range = 3.0f;
    lamp.Attenuation0 = 0.5f;
    lamp.Attenuation1 = 0.4f;
    device->SetLight(0, &sun);
    device->SetLight(1, &lamp);
    // With lights false, lighting itself stays on, so the vertices get just the ambient term (0.3
    // of 0x20). What then varies over the grid is mainly the fog.
    device->LightEnable(0, lights);
    device->LightEnable(1, lights);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
    device->SetRenderState(D3DRS_COLORVERTEX, 1);
    // The diffuse reflectance is read from the vertex colour, so the red and green ramps over the
    // grid show in the lit result.
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // the grid winds the other way: all of it stays
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_FOGENABLE, 1);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0u);
    float start = 3.0f, end = 7.0f, density = 0.2f;
    // SetRenderState takes a DWORD, so the float settings go in as their bit patterns: 3.0f must
    // arrive as 0x40400000. A plain conversion would pass the integer 3, which read as a float is
    // almost zero.
    DWORD bits;
    memcpy(&bits, &start, 4);
    device->SetRenderState(D3DRS_FOGSTART, bits);
    memcpy(&bits, &end, 4);
    device->SetRenderState(D3DRS_FOGEND, bits);
    memcpy(&bits, &density, 4);
    device->SetRenderState(D3DRS_FOGDENSITY, bits);
    // The vertex mode is linear in both variants; tableFog adds the exponential mode for each
    // pixel. Start and end serve the linear formula, where distance 5 keeps (7 - 5) / (7 - 3) =
    // 0.5 of the colour. Density serves the other, where it keeps exp(-0.2 * 5), about 0.37.
    device->SetRenderState(D3DRS_FOGTABLEMODE, tableFog ? D3DFOG_EXP : D3DFOG_NONE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    if (clipped) {
        // A point stays where a*x + b*y + c*z + d is not negative: the first plane keeps x + 0.3z
        // >= -0.2, the second y <= 0.1z + 0.12. Slots 0 and 2 are used with a gap at 1, so a
        // device that counted the enabled planes and did not read the bit mask would cut with the
        // wrong ones.
        const float across[4] = {1.0f, 0.0f, 0.3f, 0.2f}, below[4] = {0.0f, -1.0f, 0.1f, 0.12f};
        device->SetClipPlane(0, across);
        device->SetClipPlane(2, below);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1u << 0 | 1u << 2);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(verts.size()), UINT(indices.size() / 3),
                                             indices.data(), D3DFMT_INDEX16, verts.data(), sizeof(V)),
              D3D_OK);
    device->EndScene();
    return D3dReadSurface(rt);
}

// A texture drawn into, then sampled by a quad on the back of a second target.
std::vector<uint32_t> RenderToTexture(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DTexture8 *texture = nullptr;
    EXPECT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    IDirect3DSurface8 *rt = nullptr, *level = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(kW, kH, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
    if (!texture || !rt)
        return {};
    held->push_back(texture);
    held->push_back(rt);
    // GetSurfaceLevel returns a reference of its own, so the level goes into held as well. Draw
    // releases in reverse order, which lets the level go before its texture.
    texture->GetSurfaceLevel(0, &level);
    held->push_back(level);
    // There is no depth surface here, which is why depth testing is switched off below.
    device->SetRenderTarget(level, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetVertexShader(kD3dTvFvf);
    device->BeginScene();
    std::vector<D3dTv> tri = {{2, 2, 0.5f, 1, 0xFFFF0000u, 0, 0}, {30, 6, 0.5f, 1, 0xFF00FF00u, 0, 0},
                              {8, 29, 0.5f, 1, 0xFF0000FFu, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri.data(), sizeof(D3dTv));
    // The target changes while the scene is still open. The triangle must have reached the texture
    // by the time the quad samples it, so a device that puts draws off has to finish them at this
    // point.
    device->SetRenderTarget(rt, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // The texture is bound once it is no longer the target; reading a texture while drawing into
    // it has no defined result.
    device->SetTexture(0, texture);
    D3dTextureOnly(device);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // The quad spreads 32 by 32 texels over 90 by 56 pixels, so the linear magnification filter
    // decides most of what is seen.
    std::vector<D3dTv> quad = D3dQuadList(5, 4, 95, 60, 0xFFFFFFFFu, 0.5f, 0, 0, 1, 1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(D3dTv));
    device->EndScene();
    device->SetTexture(0, nullptr);
    return D3dReadSurface(rt);
}

// A vertex program (a matrix, the colour, coordinates scaled and moved by
// constants) feeding the fixed texture stage, over a textured fan cut by a
// user plane (in clip space, as programs clip).
std::vector<uint32_t> VertexProgram(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(kW, kH, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
    if (!rt)
        return {};
    held->push_back(rt);
    device->SetRenderTarget(rt, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Red and green ramp up to 15 * 16 = 240 along x and y, and blue alternates between 0 and 255
    // from texel to texel. Swapped axes or an offset of one texel therefore change the picture.
    IDirect3DTexture8 *texture = D3dFilledTexture(device, 16, 1, D3DPOOL_MANAGED, [](UINT, UINT x, UINT y) {
        return 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | ((x ^ y) & 1) * 255;
    });
    if (!texture)
        return {};
    held->push_back(texture);
    // The declaration describes struct V below: three floats into v0, the colour into v1, two
    // floats into v2. Both have to change together.
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END};
    // The program is written as raw tokens. In shader version 1.1 an instruction token does not
    // carry its length, so an opcode must be followed by exactly its own operands. The offset c5
    // is first copied to r0 because an instruction of this version may read just one constant
    // register, and the mad already reads c4.
    const DWORD function[] = {D3DVS_VERSION(1, 1),
                              20, Dst(kRastOut, 0), Src(kInput, 0), Src(kConst, 0),         // m4x4 oPos, v0, c0
                              1, Dst(kAttrOut, 0), Src(kInput, 1),                          // mov oD0, v1
                              1, Dst(kTemp, 0), Src(kConst, 5),                             // mov r0, c5
                              4, Dst(kTexOut, 0), Src(kInput, 2), Src(kConst, 4), Src(kTemp, 0),  // mad oT0
                              kEnd};
    DWORD handle = 0;
    EXPECT_EQ(device->CreateVertexShader(declaration, function, &handle, 0), D3D_OK);
    // c0 to c3 are the matrix rows, one dot product for each component of the position. A depth of
    // 0.5 gives 0.5 * 0.5 + 0.25 = 0.5 and w stays 1. c4 scales the texture coordinates and c5
    // moves them: the fan's centre (0.5, 0.5) becomes (1.25, 0.25).
    const float constants[6][4] = {{0.9f, 0.2f, 0, 0}, {-0.1f, 0.8f, 0, 0}, {0, 0, 0.5f, 0.25f}, {0, 0, 0, 1},
                                   {2.0f, 1.5f, 1, 1}, {0.25f, -0.5f, 0, 0}};
    device->SetVertexShaderConstant(0, constants, 6);
    device->SetVertexShader(handle);
    // Since w is 1 here, the plane keeps points where 0.7x + 0.3y + 0.1 is not negative, measured
    // after the program has moved them. Slot 1 alone is enabled, with slot 0 left out of the mask.
    const float plane[4] = {0.7f, 0.3f, 0.0f, 0.1f};
    device->SetClipPlane(1, plane);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1u << 1);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    struct V {
        float x, y, z;
        D3DCOLOR c;
        float u, v;
    };
    // The fan starts at its centre; 13 rim points follow, so 12 triangles use 14 vertices.
    std::vector<V> fan = {{0, 0, 0.5f, 0xFFFFFFFFu, 0.5f, 0.5f}};
    for (int i = 0; i <= 12; ++i) {
        // Even points lie at radius 1 and odd ones at 0.6, which makes a star. The point at i = 12
        // is a full turn on from i = 0 and also even, so the outline closes.
        float a = float(i) / 12 * 6.2831853f, r = i % 2 ? 0.6f : 1.0f;
        fan.push_back({r * std::cos(a), r * std::sin(a), 0.5f, 0xFF000000u | uint32_t(i * 20) << 16 | 0x40C0u,
                       0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 12, fan.data(), sizeof(V)), D3D_OK);
    device->EndScene();
    device->SetTexture(0, nullptr);
    // The program is replaced as the current one before it is deleted. The clip mask is cleared as
    // well, so that no plane stays enabled after the scene.
    device->SetVertexShader(kD3dTvFvf);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->DeleteVertexShader(handle);
    return D3dReadSurface(rt);
}

// A pixel program (two texture reads, the colour) over fixed-function
// vertices: the program's uniforms share one GL program with the fixed
// vertex stage's.
std::vector<uint32_t> PixelProgram(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(kW, kH, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 1, &rt), D3D_OK);
    if (!rt)
        return {};
    held->push_back(rt);
    device->SetRenderTarget(rt, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    // The second texture is smaller and darker: a checkerboard of 0 and 0x40 that the program adds
    // to the first. Sums above full brightness, such as 0xF0 + 0x40, are cut off at 255 on the way
    // to the target.
    IDirect3DTexture8 *textures[2] = {
        D3dFilledTexture(device, 16, 1, D3DPOOL_MANAGED,
                         [](UINT, UINT x, UINT y) { return 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | 0x40; }),
        D3dFilledTexture(device, 8, 1, D3DPOOL_MANAGED,
                         [](UINT, UINT x, UINT y) { return 0x80000000u | ((x ^ y) & 1) * 0x404040u; })};
    for (DWORD s = 0; s < 2; ++s) {
        if (!textures[s])
            return {};
        held->push_back(textures[s]);
        device->SetTexture(s, textures[s]);
        // D3dTv vertices carry one coordinate pair, while stage 1 would read the second set by
        // default. Both stages are therefore pointed at set 0.
        device->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
    // tex t0; tex t1; mad r0, t0, v0, t1
    const DWORD program[] = {D3DPS_VERSION(1, 1), 66, Dst(kTexture, 0), 66, Dst(kTexture, 1),
                             4, Dst(kTemp, 0), Src(kTexture, 0), Src(kInput, 0), Src(kTexture, 1), kEnd};
    DWORD handle = 0;
    EXPECT_EQ(device->CreatePixelShader(program, &handle), D3D_OK);
    device->SetPixelShader(handle);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetVertexShader(kD3dTvFvf);
    std::vector<D3dTv> tris = Triangles();
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(tris.size() / 3), tris.data(), sizeof(D3dTv)), D3D_OK);
    device->EndScene();
    // Shader 0 brings the fixed pixel stage back before the program is deleted.
    device->SetPixelShader(0);
    device->DeletePixelShader(handle);
    return D3dReadSurface(rt);
}

// Stencil counts as the back ends keep them (a pass increments, decrements
// or replaces, one winding culled), then shown: a gouraud floor writes depth;
// clockwise triangles, the counter-clockwise culled, increment where they
// pass the depth test; counter-clockwise ones, the clockwise culled, replace
// with 3 where they pass and increment where they fail it; a quad drawn both
// ways decrements; last, each count from 1 to 4 darkens the floor by a tint
// of its own (STENCILFUNC EQUAL). Culling that took the wrong winding for a
// Direct3D one moves each count to another triangle.
std::vector<uint32_t> StencilCounts(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = TargetWithDepth(device, held);
    if (!rt)
        return {};
    // The stencil starts at 0, so the counts below can be read as absolute values and a count of 0
    // means an untouched floor.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    device->SetVertexShader(kD3dTvFvf);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    const auto draw = [&](const std::vector<D3dTv> &v) {
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(D3dTv)), D3D_OK);
    };
    device->BeginScene();
    // The floor at depth 0.5, four colours in its corners.
    const D3DCOLOR corners[4] = {0xFFF0E0C0u, 0xFF80C0F0u, 0xFFC0F080u, 0xFFF0F0F0u};
    // Bit 0 of i selects the right edge and bit 1 the bottom one: corner(3) is (101, 67). The
    // floor's two triangles share the edge from corner 1 to corner 2.
    const auto corner = [&](int i) {
        return D3dTv{float(i & 1) * float(kW), float(i >> 1) * float(kH), 0.5f, 1, corners[i], 0, 0};
    };
    const std::vector<D3dTv> floor = {corner(0), corner(1), corner(2), corner(1), corner(3), corner(2)};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    draw(floor);
    // The counting passes write neither colour nor depth.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // Colour is switched off for the counting passes, so the triangles leave a trace in the
    // stencil alone.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // While the test is ALWAYS, the reference serves just as the value that REPLACE writes.
    device->SetRenderState(D3DRS_STENCILREF, 3);
    const auto tri = [](float x0, float y0, float x1, float y1, float x2, float y2, float z) {
        return std::vector<D3dTv>{{x0, y0, z, 1, 0xFFFFFFFFu, 0, 0}, {x1, y1, z, 1, 0xFFFFFFFFu, 0, 0},
                                  {x2, y2, z, 1, 0xFFFFFFFFu, 0, 0}};
    };
    // For each winding there is one triangle at 0.3, in front of the floor at 0.5, and one at 0.7
    // behind it. The same list is drawn in both counting passes, so the cull mode alone decides
    // which pair has an effect.
    std::vector<D3dTv> mixed;
    for (const auto &t : {tri(5, 5, 60, 8, 8, 55, 0.3f), tri(40, 20, 95, 25, 45, 62, 0.7f),      // clockwise
                          tri(20, 30, 25, 64, 80, 40, 0.3f), tri(50, 2, 55, 40, 98, 10, 0.7f)})  // counter-clockwise
        mixed.insert(mixed.end(), t.begin(), t.end());
    // First pass: the near clockwise triangle adds 1, while the far one fails the depth test and
    // leaves the stencil as it is.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    draw(mixed);
    // Second pass, in list order: the near triangle writes 3, then the far one adds 1 where the
    // floor hides it. Pixel (54, 10) held 1 from the first pass and goes to 2. Pixel (55, 38) lies
    // in both triangles of this pass and goes from 0 to 3 and then 4.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT);
    draw(mixed);
    // The quad at 0.2 lies in front of the floor and lowers the counts under it by one, so pixel
    // (55, 38) drops from 4 to 3 while (54, 10), above the quad, keeps its 2. The saturating
    // operation leaves a 0 at 0 and does not wrap it to 255.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    draw(D3dQuadList(30, 15, 70, 50, 0xFFFFFFFFu, 0.2f));
    // Each count darkens the floor by its tint.
    device->SetRenderState(D3DRS_ZENABLE, 0);
    // 15 sets the four write bits, one for each of red, green, blue and alpha.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // KEEP matters here: the tints read the counts without changing them, so a pixel matches one
    // reference at most and is darkened once.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // These factors multiply the tint with what the target holds: a channel of 0xF0 under a tint
    // of 0x40 becomes 240 * 64 / 255, about 60.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    const D3DCOLOR tints[4] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFF808080u};
    for (DWORD count = 1; count <= 4; ++count) {
        device->SetRenderState(D3DRS_STENCILREF, count);
        draw(D3dQuadList(0, 0, float(kW), float(kH), tints[count - 1]));
    }
    device->EndScene();
    device->SetRenderState(D3DRS_STENCILENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    return D3dReadSurface(rt);
}

// Passes over the same meshes, as a ground's layers are drawn: each pass
// over every mesh before the next pass, the first opaque and writing depth,
// the later ones testing EQUAL and blended over it (an alpha-tested layer,
// a modulating one without fog, a light texture), each through its own
// vertex program. Two meshes overlap and cross in depth, and the first is
// drawn once more elsewhere.
std::vector<uint32_t> PassesOverMeshes(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = TargetWithDepth(device, held);
    if (!rt)
        return {};
    D3DVIEWPORT8 vp{0, 0, kW, kH, 0.0f, 1.0f};
    device->SetViewport(&vp);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    // One texture for each pass, in pass order. The second runs its alpha from 0 to 15 * 17 = 255
    // along x, so the alpha test has texels to drop; the fourth varies its alpha for the blend of
    // the last pass.
    const std::function<uint32_t(UINT, UINT, UINT)> texels[4] = {
        [](UINT, UINT x, UINT y) { return 0xFF000000u | (x * 15) << 16 | (y * 15) << 8 | ((x + y) & 3) * 60; },
        [](UINT, UINT x, UINT y) { return uint32_t(x * 17) << 24 | (0x40A0E0u ^ (y * 0x0C0C00u)); },
        [](UINT, UINT x, UINT y) { return 0xFF000000u | (255 - x * 8) << 16 | (128 + y * 7) << 8 | 0xC0u; },
        [](UINT, UINT x, UINT y) { return uint32_t(64 + (x ^ y) * 12) << 24 | (y * 16) << 16 | 0xFF00u | x * 16; },
    };
    IDirect3DTexture8 *textures[4] = {};
    for (int t = 0; t < 4; ++t) {
        textures[t] = D3dFilledTexture(device, 16, 1, D3DPOOL_MANAGED, texels[t]);
        if (!textures[t])
            return {};
        held->push_back(textures[t]);
    }
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END};
    // Each pass's program places the vertices alike and moves the
    // coordinates its own way; the fog factor follows u.
    const DWORD coordinates[4][4] = {
        {5, Dst(kTexOut, 0), Src(kInput, 2), Src(kConst, 4)},  // mul oT0, v2, c4
        {2, Dst(kTexOut, 0), Src(kInput, 2), Src(kConst, 5)},  // add oT0, v2, c5
        {1, Dst(kTexOut, 0), Src(kInput, 2), 0},               // mov oT0, v2
        {5, Dst(kTexOut, 0), Src(kInput, 2), Src(kConst, 6)},  // mul oT0, v2, c6
    };
    DWORD handles[4] = {};
    for (int k = 0; k < 4; ++k) {
        // The part shared by the four programs: the position from c0 to c3, the colour, and u
        // written to the fog output. Since the positions are computed by the same instructions,
        // the later passes get exactly the depths that the EQUAL test needs.
        std::vector<DWORD> function = {D3DVS_VERSION(1, 1), 20, Dst(kRastOut, 0), Src(kInput, 0), Src(kConst, 0),
                                       1, Dst(kAttrOut, 0), Src(kInput, 1), 1, Dst(kRastOut, 1, 1),
                                       Src(kInput, 2, 0x00)};
        // A mov has one source and so takes 3 words, where mul and add take 4. The last entry in
        // the mov row is padding for the table and must not end up in the program.
        const int words = coordinates[k][0] == 1 ? 3 : 4;
        function.insert(function.end(), coordinates[k], coordinates[k] + words);
        function.push_back(kEnd);
        EXPECT_EQ(device->CreateVertexShader(declaration, function.data(), &handles[k], 0), D3D_OK) << k;
    }
    // c0 to c3 place the meshes; the 0.15 in c3 makes w depend on z, which gives a true
    // perspective division. c4 and c6 are scales and c5 an offset, each used by the program of one
    // pass.
    const float constants[7][4] = {{1.2f, 0.0f, 0.2f, 0.0f}, {0.0f, 1.2f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.4f, 0.5f},
                                   {0.0f, 0.0f, 0.15f, 1.0f}, {1.7f, 1.3f, 1.0f, 1.0f},  {0.1f, -0.2f, 0.0f, 0.0f},
                                   {2.3f, 0.7f, 1.0f, 1.0f}};
    device->SetVertexShaderConstant(0, constants, 7);
    struct V {
        float x, y, z;
        D3DCOLOR c;
        float u, v;
    };
    // 12 cells a side make 169 vertices and 288 triangles. Both meshes have this layout and share
    // the one index list.
    const int n = 12;
    std::vector<uint16_t> indices;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    std::vector<V> meshes[2];
    // Mesh 0 is a wave between -0.35 and 0.35 in depth over most of the view. Mesh 1 is a smaller
    // ramp from -0.4 to 0.2 lying over part of it, so which of the two is in front changes along a
    // line within the overlap.
    for (int m = 0; m < 2; ++m)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                float u = float(i) / n, v = float(j) / n;
                float x = m ? 0.8f * u - 0.6f : 1.8f * u - 0.9f, y = m ? 0.9f * v - 0.2f : 1.8f * v - 0.9f;
                float z = m ? 0.6f * u - 0.4f : 0.35f * std::sin(6.0f * u) * std::cos(4.0f * v);
                const D3DCOLOR colour = 0xFF000000u | uint32_t(i * 20) << 16 | uint32_t(j * 20) << 8 | 0x60;
                meshes[m].push_back({x, y, z, colour, u, v});
            }
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF90A0B0u);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    // With GREATEREQUAL and a reference of 1, the alpha test drops just the pixels whose alpha is
    // 0.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // The states in which the passes differ; the loop below sets them all again for each pass, so
    // nothing carries over from the one before.
    struct Pass {
        DWORD zFunc, blend, src, dest, alphaTest, fog, colorOp, alphaOp;
    };
    // The first pass takes its alpha from the vertex colour and does not blend. The EQUAL passes
    // then touch just the pixels whose surface won the depth test in the first one, so a hidden
    // part of a mesh gets no layers.
    const Pass passes[4] = {
        {D3DCMP_LESSEQUAL, 0, D3DBLEND_ONE, D3DBLEND_ZERO, 0, 1, D3DTOP_MODULATE, D3DTOP_SELECTARG2},
        {D3DCMP_EQUAL, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 1, D3DTOP_MODULATE, D3DTOP_MODULATE},
        {D3DCMP_EQUAL, 1, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, 0, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1},
        {D3DCMP_EQUAL, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 1, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1},
    };
    device->BeginScene();
    for (int k = 0; k < 4; ++k) {
        const Pass &p = passes[k];
        device->SetVertexShader(handles[k]);
        device->SetRenderState(D3DRS_ZFUNC, p.zFunc);
        // Depth writing can stay on in the later passes, since under an EQUAL test they write back
        // the value already stored.
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, p.blend);
        device->SetRenderState(D3DRS_SRCBLEND, p.src);
        device->SetRenderState(D3DRS_DESTBLEND, p.dest);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, p.alphaTest);
        device->SetRenderState(D3DRS_FOGENABLE, p.fog);
        device->SetTexture(0, textures[k]);
        device->SetTextureStageState(0, D3DTSS_COLOROP, p.colorOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, p.alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // The first mesh, the second, and the first again moved aside: the
        // same bytes placed elsewhere are a draw of their own.
        for (int draw = 0; draw < 3; ++draw) {
            const std::vector<V> &mesh = meshes[draw == 1 ? 1 : 0];
            // place takes the first four rows of constants, the matrix alone. For the third draw
            // the last column moves x by 0.55 and lowers the depth offset from 0.5 to 0.3. The
            // values depend on draw and not on the pass, otherwise the EQUAL test would miss.
            float place[4][4];
            memcpy(place, constants, sizeof place);
            place[0][3] = draw == 2 ? 0.55f : 0.0f;
            place[2][3] = draw == 2 ? 0.3f : 0.5f;
            // Four registers are uploaded, so the coordinate constants c4 to c6 stay as set before
            // the loop.
            device->SetVertexShaderConstant(0, place, 4);
            EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(mesh.size()), UINT(indices.size() / 3),
                                                     indices.data(), D3DFMT_INDEX16, mesh.data(), sizeof(V)),
                      D3D_OK);
        }
    }
    device->EndScene();
    for (DWORD state : {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_FOGENABLE})
        device->SetRenderState(D3DRENDERSTATETYPE(state), 0);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetTexture(0, nullptr);
    // The fixed vertex format takes over first, so that none of the four programs is current when
    // it is deleted.
    device->SetVertexShader(kD3dTvFvf);
    for (DWORD handle : handles)
        device->DeleteVertexShader(handle);
    return D3dReadSurface(rt);
}

// Opaque draws through a vertex program are held back on the OpenGL device
// for the passes that may follow; their texture rewritten between two such
// draws still shows the old texels in the first and the new in the second.
std::vector<uint32_t> HeldDrawTextureRewritten(IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
    IDirect3DSurface8 *rt = TargetWithDepth(device, held);
    if (!rt)
        return {};
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    IDirect3DTexture8 *texture = D3dFilledTexture(device, 16, 1, D3DPOOL_MANAGED, [](UINT, UINT x, UINT y) {
        return 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | 0x20u;
    });
    if (!texture)
        return {};
    held->push_back(texture);
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END};
    // The program copies its three inputs unchanged, so the quads below are given directly in clip
    // space; w is 1 because the declaration supplies three floats.
    const DWORD function[] = {D3DVS_VERSION(1, 1), 1, Dst(kRastOut, 0), Src(kInput, 0), 1, Dst(kAttrOut, 0),
                              Src(kInput, 1),      1, Dst(kTexOut, 0),  Src(kInput, 2), kEnd};
    DWORD handle = 0;
    EXPECT_EQ(device->CreateVertexShader(declaration, function, &handle, 0), D3D_OK);
    device->SetVertexShader(handle);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    struct V {
        float x, y, z;
        D3DCOLOR c;
        float u, v;
    };
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    device->BeginScene();
    for (int half = 0; half < 2; ++half) {
        // The first quad fills the left half and the second the right, with a gap between them.
        // Both texture states can then be seen side by side in the one picture.
        const float x0 = half ? 0.05f : -0.95f, x1 = half ? 0.95f : -0.05f;
        const V quad[4] = {{x0, -0.9f, 0.5f, 0xFFFFFFFFu, 0, 0}, {x1, -0.9f, 0.5f, 0xFFC0FFFFu, 1, 0},
                           {x0, 0.9f, 0.5f, 0xFFFFC0FFu, 0, 1},  {x1, 0.9f, 0.5f, 0xFFFFFFC0u, 1, 1}};
        EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad, sizeof(V)),
                  D3D_OK);
        // The rewrite comes after the first draw was issued and before the second. A device that
        // holds the first draw back has to carry it out, or keep the old texels for it, before the
        // lock changes them.
        if (half == 0) {
            D3DLOCKED_RECT r{};
            EXPECT_EQ(texture->LockRect(0, &r, nullptr, 0), D3D_OK);
            // Pitch is in bytes and the index in 32-bit texels, hence the division by 4: a pitch
            // of 64 puts row 1 at index 16. The new texels have a strong blue (0xF0 against 0x20)
            // and a green pattern of up to 15 * 15 = 225, so old and new are easy to tell apart.
            for (UINT y = 0; y < 16; ++y)
                for (UINT x = 0; x < 16; ++x)
                    static_cast<uint32_t *>(r.pBits)[y * UINT(r.Pitch) / 4 + x] = 0xFF0000F0u | (x ^ y) * 15 << 8;
            texture->UnlockRect(0);
        }
    }
    device->EndScene();
    device->SetTexture(0, nullptr);
    device->SetVertexShader(kD3dTvFvf);
    device->DeleteVertexShader(handle);
    return D3dReadSurface(rt);
}

// A scene is run twice, once on each device, so it must build its resources anew from the device
// it is given and keep no state between runs. What it puts in held is released by Draw.
struct Case {
    const char *name;
    Scene scene;
};

// Collects the scenes in the order they are run and printed. A new one needs a function of the
// Scene form that returns at least kW * kH pixels in packed rows, with 16 or more distinct
// colours.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    // The inner lambda copies s, because it runs long after this function has returned. cases is
    // captured by reference, which is fine as stage itself is not used beyond this function.
    auto stage = [&](const char *name, D3dStageDraw s) {
        cases.push_back({name, [s](IDirect3DDevice8 *device, std::vector<IUnknown *> *held) {
                             std::vector<D3dTv> tris = Triangles();
                             return D3dDrawStage(device, s, kW, kH, 0xFF304050u, 7, tris.data(), UINT(tris.size() / 3),
                                                 held);
                         }});
    };
    stage("gouraud", Stage(D3DFMT_UNKNOWN, D3DTEXF_POINT, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE));
    stage("texture point", Stage(D3DFMT_A8R8G8B8, D3DTEXF_POINT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE));
    // Six levels are the full chain for a 32 texel side: 32, 16, 8, 4, 2, 1. With the quad's
    // coordinates, mirroring reads u = 1.7 as 0.3, while clamping holds v = 1.9 at the last row.
    D3dStageDraw mip = Stage(D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    mip.levels = 6;
    mip.mipFilter = D3DTEXF_LINEAR;
    mip.addressU = D3DTADDRESS_MIRROR;
    mip.addressV = D3DTADDRESS_CLAMP;
    stage("texture bilinear, mip-mapped, mirror and clamp", mip);
    D3dStageDraw dxt1 = Stage(D3DFMT_DXT1, D3DTEXF_LINEAR, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    stage("DXT1", dxt1);
    D3dStageDraw dxt3 = Stage(D3DFMT_DXT3, D3DTEXF_POINT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    dxt3.blend = 1;
    stage("DXT3 blended", dxt3);
    D3dStageDraw dxt5 = Stage(D3DFMT_DXT5, D3DTEXF_LINEAR, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // GREATER is strict, so pixels with an alpha of 0x60 or less are dropped.
    dxt5.alphaTest = 1;
    dxt5.alphaFunc = D3DCMP_GREATER;
    dxt5.alphaRef = 0x60;
    stage("DXT5 alpha-tested", dxt5);
    // Under LESS the quad at 0.6 is drawn first, the sloping triangle then shows where its depth
    // is below 0.6, and the one at 0.2 covers both. This needs the depth writes switched on here.
    D3dStageDraw depth = Stage(D3DFMT_X8R8G8B8, D3DTEXF_POINT, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    depth.depth = D3DFMT_D24X8;
    depth.zFunc = D3DCMP_LESS;
    depth.zWrite = 1;
    stage("depth test", depth);
    // With depth cleared to 0.5 and a GREATER test, the quad at 0.6 passes and the triangle at 0.2
    // fails. The sloping triangle can show in its far part alone.
    D3dStageDraw stencil = Stage(D3DFMT_A4R4G4B4, D3DTEXF_LINEAR, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR);
    stencil.depth = D3DFMT_D24S8;
    stencil.zFunc = D3DCMP_GREATER;
    stencil.clearZ = 0.5f;
    stage("stencil and depth", stencil);
    D3dStageDraw fog = Stage(D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    fog.fog = true;
    fog.fogColour = 0xFF80C0FFu;
    stage("vertex fog", fog);
    // The second stage works on the first one's result with a texture of another format and of
    // unequal sides, 16 by 8, so swapped width and height would show.
    D3dStageDraw two = Stage(D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    two.colorOp1 = D3DTOP_ADDSIGNED;
    two.alphaOp1 = D3DTOP_MODULATE;
    two.texture1 = D3DFMT_R8G8B8;
    two.width1 = 16, two.height1 = 8;
    stage("two stages", two);
    D3dStageDraw factors = Stage(D3DFMT_L8, D3DTEXF_POINT, D3DTOP_SUBTRACT, D3DTA_TFACTOR, D3DTA_TEXTURE);
    factors.srcBlend = D3DBLEND_DESTCOLOR;
    factors.destBlend = D3DBLEND_SRCCOLOR;
    stage("blend factors", factors);
    // LitGrid takes more arguments than a Scene has, and default arguments do not carry over into
    // a std::function, so its variants are wrapped. Functions with just the two parameters are
    // stored directly further down.
    cases.push_back({"lit grid, vertex fog", [](IDirect3DDevice8 *d, std::vector<IUnknown *> *h) {
                         return LitGrid(d, h, false);
                     }});
    cases.push_back({"lit grid, pixel fog", [](IDirect3DDevice8 *d, std::vector<IUnknown *> *h) {
                         return LitGrid(d, h, true);
                     }});
    cases.push_back({"lit grid, no light enabled", [](IDirect3DDevice8 *d, std::vector<IUnknown *> *h) {
                         return LitGrid(d, h, false, false);
                     }});
    cases.push_back({"lit grid, two user clip planes", [](IDirect3DDevice8 *d, std::vector<IUnknown *> *h) {
                         return LitGrid(d, h, false, true, true);
                     }});
    cases.push_back({"render to texture", RenderToTexture});
    cases.push_back({"stencil counts, either winding culled", StencilCounts});
    cases.push_back({"vertex program", VertexProgram});
    cases.push_back({"pixel program over the fixed function", PixelProgram});
    cases.push_back({"passes over meshes, drawn as one", PassesOverMeshes});
    cases.push_back({"a held draw's texture rewritten before the next draw", HeldDrawTextureRewritten});
    return cases;
}

}  // namespace

// The hook installed in SetUp is a lambda without captures, so it reaches the running test's list
// through this pointer. It is valid from SetUp until the hook is removed in TearDown.
static std::vector<std::string> *g_choiceLines;

// Prepares a Direct3D object on which either device can be chosen, and gives the tests Draw to run
// a scene on one of them. The choice, the engine factory and the hook are settings outside the
// fixture, so they outlast a device and have to be put back after each test.
class D3dGlCompare : public D3dTest {
  protected:
    std::vector<std::string> m_choices;  // the lines naming what draws
    void SetUp() override {
        D3dTest::SetUp();
        PlatD3dProfile profile;
        ASSERT_TRUE(PlatD3dProfileByName("default", &profile));
        // The scenes ask for D24S8 and D24X8 depth surfaces, so the profile has to offer them. It
        // must be set before the Direct3D object is made again below.
        profile.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
        PlatD3dSetProfile(profile);
        m_d3d->Release();  // it holds the profile it was made with
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        PlatGlInstall();
        g_choiceLines = &m_choices;
        PlatD3dSetChoiceHook([](const char *line) { g_choiceLines->push_back(line); });
    }
    // Undoes what SetUp installed, before the base class takes down the rest. The hook has to go
    // while m_choices still exists, as a later line would otherwise be written into a destroyed
    // list.
    void TearDown() override {
        PlatD3dSetDeviceChoice(PlatD3dDeviceChoice::Auto);
        IPlatD3d::SetEngineFactory(nullptr);
        PlatD3dSetChoiceHook(nullptr);
        D3dTest::TearDown();
    }
    // Runs one scene on a fresh device of the chosen kind and returns its pixels. The choice is
    // set first because it takes effect when the device is made. Without a device the result is
    // empty and name is left as it was, so callers check the name and the size before they read
    // pixels.
    std::vector<uint32_t> Draw(PlatD3dDeviceChoice choice, const Scene &scene, std::string *name) {
        PlatD3dSetDeviceChoice(choice);
        IDirect3DDevice8 *device = MakeDevice();
        if (!device)
            return {};
        *name = PlatD3dLastDeviceName();
        std::vector<IUnknown *> held;
        std::vector<uint32_t> pixels = scene(device, &held);
        // Textures are unbound from the eight stages first, then the resources are released from
        // the newest to the oldest, and the device goes last.
        for (DWORD s = 0; s < 8; ++s)
            device->SetTexture(s, nullptr);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            (*it)->Release();
        device->Release();
        return pixels;
    }
};

TEST_F(D3dGlCompare, BothDevicesDrawTheSameScenes) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string soft, gl;
        std::vector<uint32_t> a = Draw(PlatD3dDeviceChoice::Soft, c.scene, &soft);
        std::vector<uint32_t> b = Draw(PlatD3dDeviceChoice::Gl, c.scene, &gl);
        // The names are checked with fatal assertions: if both runs had ended up on the software
        // device, they would agree perfectly and prove nothing. rfind with position 0 is a test
        // for a prefix, as the OpenGL name may go on after that word.
        ASSERT_EQ(soft, "software");
        ASSERT_EQ(gl.rfind("OpenGL", 0), 0u) << gl << "; " << (m_choices.empty() ? "" : m_choices.back());
        // Agreement and the copy below index up to kW * kH without checks of their own, so a short
        // or empty result has to end the test here.
        ASSERT_GE(a.size(), size_t(kW) * kH);
        ASSERT_GE(b.size(), size_t(kW) * kH);
        // A scene that drew nothing would agree trivially.
        std::vector<uint32_t> colours(a.begin(), a.begin() + size_t(kW) * kH);
        // unique merges just neighbouring duplicates, so the sort has to come first for the count
        // of distinct colours to be right.
        std::sort(colours.begin(), colours.end());
        EXPECT_GE(std::unique(colours.begin(), colours.end()) - colours.begin(), 16)
            << "log: " << (m_log.empty() ? std::string() : m_log.back());
        EXPECT_TRUE(m_log.empty()) << m_log.front();  // neither device refused a call
        std::string first;
        double agree = Agreement(a, b, size_t(kW) * kH, &first);
        printf("[ figures  ] %-48s %6.2f %% of pixels within 8 levels\n", c.name, agree * 100.0);
        EXPECT_GE(agree, 0.99) << first;
    }
    // What the OpenGL device noted (programs run on the processor, formats
    // it does not carry): not faults, but part of the figures.
    for (const std::string &line : m_choices)
        if (line.rfind("OpenGL device: ", 0) == 0)
            printf("[ figures  ] %s\n", line.c_str());
}

// The environment's VD_DEVICE wins over the program's choice, and a change
// of what draws is logged once.
// The passes drawn as one program leave what they leave drawn one by one on
// the same device, within the driver's own blend rounding: each pass's
// colour is rounded to the target's 8 bits between passes, as the target
// holds it; and they stay as near the software device as the passes one by
// one (nearer: the source is blended unrounded, as it blends).
TEST_F(D3dGlCompare, PassesDrawnAsOneMatchThePassesOneByOne) {
    std::string name;
    // The counter keeps running across devices, so the test looks at differences from this
    // starting value.
    const uint64_t before = PlatGlFusedDraws();
    std::vector<uint32_t> fused = Draw(PlatD3dDeviceChoice::Gl, PassesOverMeshes, &name);
    ASSERT_EQ(name.rfind("OpenGL", 0), 0u) << name;
    EXPECT_EQ(PlatGlFusedDraws() - before, 3u);  // one draw a mesh
    // The switch is not tied to a device, so it is turned back on right after the second run. No
    // fatal assertion stands between the two calls, as leaving the test there would keep fusion
    // off for whatever runs next.
    PlatGlSetPassFusion(false);
    std::vector<uint32_t> passes = Draw(PlatD3dDeviceChoice::Gl, PassesOverMeshes, &name);
    PlatGlSetPassFusion(true);
    // Still 3 in total: the run with fusion off must not have added any, or the comparison would
    // be of two fused pictures.
    EXPECT_EQ(PlatGlFusedDraws() - before, 3u);
    std::vector<uint32_t> soft = Draw(PlatD3dDeviceChoice::Soft, PassesOverMeshes, &name);
    const size_t count = size_t(kW) * kH;
    ASSERT_GE(fused.size(), count);
    ASSERT_GE(passes.size(), count);
    ASSERT_GE(soft.size(), count);
    // Pixels equal on every colour channel, and the largest difference.
    auto compare = [&](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int *worst) {
        size_t equal = 0;
        *worst = 0;
        // Stops at 24 bits and so leaves alpha out: the target is X8R8G8B8, whose top byte carries
        // no colour.
        for (size_t i = 0; i < count; ++i) {
            int diff = 0;
            for (int c = 0; c < 24; c += 8)
                diff = std::max(diff, std::abs(int(a[i] >> c & 255) - int(b[i] >> c & 255)));
            *worst = std::max(*worst, diff);
            equal += diff == 0 ? 1 : 0;
        }
        return double(equal) / double(count);
    };
    int worst = 0, worstFused = 0, worstPasses = 0;
    const double same = compare(fused, passes, &worst);
    const double fusedSoft = compare(fused, soft, &worstFused), passesSoft = compare(passes, soft, &worstPasses);
    printf("[ figures  ] passes as one against one by one: %.2f %% of pixels equal, the rest within %d\n",
           100.0 * same, worst);
    printf("[ figures  ] equal to the software device: as one %.2f %% (within %d), one by one %.2f %% (within %d)\n",
           100.0 * fusedSoft, worstFused, 100.0 * passesSoft, worstPasses);
    // The two OpenGL pictures may differ by 2 levels at most, a tighter bound than the 8 allowed
    // between devices, because the same driver drew both.
    EXPECT_LE(worst, 2);
    EXPECT_GE(fusedSoft, passesSoft);
    EXPECT_LE(worstFused, worstPasses);
}

TEST_F(D3dGlCompare, TheEnvironmentForcesEitherDevice) {
    struct Row {
        const char *env;
        PlatD3dDeviceChoice choice;
        const char *runs;
    };
    // The first two rows set the variable against the program's choice, which shows that the
    // variable wins. With it unset, the choice decides, and Auto is expected to pick OpenGL.
    // Neighbouring rows expect different devices, so each step from one row to the next is a
    // change to be logged.
    const Row rows[] = {{"soft", PlatD3dDeviceChoice::Gl, "software"},
                        {"gl", PlatD3dDeviceChoice::Soft, "OpenGL"},
                        {nullptr, PlatD3dDeviceChoice::Soft, "software"},
                        {nullptr, PlatD3dDeviceChoice::Auto, "OpenGL"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.env ? row.env : "(unset)");
        if (row.env)
            setenv("VD_DEVICE", row.env, 1);
        else
            unsetenv("VD_DEVICE");
        std::string name;
        // The scene draws nothing, since the name of the device that Draw made is all that is
        // looked at.
        Draw(row.choice, [](IDirect3DDevice8 *, std::vector<IUnknown *> *) { return std::vector<uint32_t>{}; }, &name);
        EXPECT_EQ(name.rfind(row.runs, 0), 0u) << name;
    }
    // The variable belongs to the whole process, so it is removed again for the tests that follow.
    unsetenv("VD_DEVICE");
    // The hook receives other notes too, so the lines about the chosen device are picked out by
    // their prefix. Four rows make three changes among themselves, which is the least number
    // expected below.
    std::vector<std::string> lines;
    for (const std::string &line : m_choices)
        if (line.rfind("graphics device: ", 0) == 0)
            lines.push_back(line);
    // Each change once (the first row's depends on what ran before it).
    EXPECT_GE(lines.size(), 3u);
    // Starts at 1 so that each line has one before it; two equal neighbours would mean a line was
    // logged without a change.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i], lines[i - 1]);
}
