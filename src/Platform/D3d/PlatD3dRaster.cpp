// The drawing half of the device: fixed-function vertex processing, clipping,
// rasterisation with 8 bits of sub-pixel precision and the top-left rule,
// texture sampling, the stage cascade and the pixel pipeline (fog, alpha
// test, stencil, depth, blending, write mask) into the bound surfaces.
//
// Conventions the back ends rely on: pixel centres lie at integer screen
// coordinates; a pixel is covered when its centre is inside the triangle or
// on a top or left edge; attributes are interpolated perspective-correctly,
// screen depth linearly; colours are floats in 0..1 stored to unsigned
// normalised formats by rounding to nearest.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/D3d/PlatD3dCore.h"
#include "Platform/D3d/PlatD3dRaster.h"
#include "Platform/D3d/PlatD3dRasterFast.h"

using namespace IPlatD3d;

namespace IPlatD3d {

// Texels ---------------------------------------------------------------------------
namespace {

inline float Unorm(uint32_t v, uint32_t bits) { return float(v) / float((1u << bits) - 1); }

void Rgb565(uint16_t c, uint32_t rgb[3]) {
    uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    rgb[0] = r << 3 | r >> 2;
    rgb[1] = g << 2 | g >> 4;
    rgb[2] = b << 3 | b >> 2;
}

// One texel of a 4x4 block: the colour part is 8 bytes at colour, the alpha
// part (DXT2 to DXT5) the 8 bytes before it.
void DecodeBlockTexel(const uint8_t *block, D3DFORMAT format, uint32_t x, uint32_t y, float out[4]) {
    const uint8_t *colour = format == D3DFMT_DXT1 ? block : block + 8;
    uint16_t c0 = uint16_t(colour[0] | colour[1] << 8), c1 = uint16_t(colour[2] | colour[3] << 8);
    uint32_t bits = uint32_t(colour[4]) | uint32_t(colour[5]) << 8 | uint32_t(colour[6]) << 16 |
                    uint32_t(colour[7]) << 24;
    uint32_t index = bits >> (2 * (y * 4 + x)) & 3;
    uint32_t a[3], b[3], rgb[3];
    Rgb565(c0, a);
    Rgb565(c1, b);
    uint32_t alpha = 255;
    bool three = format == D3DFMT_DXT1 && c0 <= c1;
    for (int i = 0; i < 3; ++i) {
        switch (index) {
        case 0: rgb[i] = a[i]; break;
        case 1: rgb[i] = b[i]; break;
        case 2: rgb[i] = three ? (a[i] + b[i]) / 2 : (2 * a[i] + b[i]) / 3; break;
        default: rgb[i] = three ? 0 : (a[i] + 2 * b[i]) / 3; break;
        }
    }
    if (three && index == 3)
        alpha = 0;  // the three-colour block's fourth entry is transparent black
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        uint32_t n = y * 4 + x;
        alpha = (block[n / 2] >> (4 * (n & 1)) & 15) * 17;
    } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        uint32_t a0 = block[0], a1 = block[1];
        uint64_t codes = 0;
        for (int i = 0; i < 6; ++i)
            codes |= uint64_t(block[2 + i]) << (8 * i);
        uint32_t code = uint32_t(codes >> (3 * (y * 4 + x)) & 7);
        if (code == 0)
            alpha = a0;
        else if (code == 1)
            alpha = a1;
        else if (a0 > a1)
            alpha = ((8 - code) * a0 + (code - 1) * a1) / 7;
        else if (code < 6)
            alpha = ((6 - code) * a0 + (code - 1) * a1) / 5;
        else
            alpha = code == 6 ? 0 : 255;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = float(rgb[i]) / 255.0f;
    out[3] = float(alpha) / 255.0f;
}

}  // namespace

void ReadTexel(const Image &image, uint32_t x, uint32_t y, float out[4]) {
    const FormatInfo &f = *image.format;
    if (f.block) {
        const uint8_t *block =
            image.bytes.data() + size_t(y / 4) * image.layout.pitch + size_t(x / 4) * f.bytes;
        // Neighbouring samples (a bilinear footprint, the next pixel) mostly
        // read the same block: the thread keeps the texels of the last block
        // it read, keyed by the block's bytes and format, each decoded when
        // first asked for.
        struct LastBlock {
            uint8_t bytes[16];
            D3DFORMAT format = D3DFMT_UNKNOWN;
            uint32_t decoded = 0;  // bit n: texel n below holds its value
            float texel[16][4];
        };
        thread_local LastBlock last;
        // Blocks are 8 or 16 bytes: compared as words, this check runs for
        // every texel read and a library call costs more than the compare.
        uint64_t now[2] = {0, 0}, was[2] = {0, 0};
        memcpy(&now[0], block, 8);
        memcpy(&was[0], last.bytes, 8);
        if (f.bytes == 16) {
            memcpy(&now[1], block + 8, 8);
            memcpy(&was[1], last.bytes + 8, 8);
        }
        if (last.format != f.format || now[0] != was[0] || now[1] != was[1]) {
            memcpy(last.bytes, block, f.bytes);
            last.format = f.format;
            last.decoded = 0;
        }
        const uint32_t n = (y & 3) * 4 + (x & 3);
        if (!(last.decoded >> n & 1)) {
            DecodeBlockTexel(block, f.format, x & 3, y & 3, last.texel[n]);
            last.decoded |= 1u << n;
        }
        memcpy(out, last.texel[n], sizeof last.texel[n]);
        return;
    }
    const uint8_t *p = image.bytes.data() + size_t(y) * image.layout.pitch + size_t(x) * f.bytes;
    uint32_t v = 0;
    memcpy(&v, p, f.bytes);
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (f.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
        out[0] = Unorm(v >> 16 & 255, 8);
        out[1] = Unorm(v >> 8 & 255, 8);
        out[2] = Unorm(v & 255, 8);
        if (f.format == D3DFMT_A8R8G8B8)
            out[3] = Unorm(v >> 24, 8);
        break;
    case D3DFMT_R5G6B5:
        out[0] = Unorm(v >> 11 & 31, 5);
        out[1] = Unorm(v >> 5 & 63, 6);
        out[2] = Unorm(v & 31, 5);
        break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        out[0] = Unorm(v >> 10 & 31, 5);
        out[1] = Unorm(v >> 5 & 31, 5);
        out[2] = Unorm(v & 31, 5);
        if (f.format == D3DFMT_A1R5G5B5)
            out[3] = float(v >> 15 & 1);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        out[0] = Unorm(v >> 8 & 15, 4);
        out[1] = Unorm(v >> 4 & 15, 4);
        out[2] = Unorm(v & 15, 4);
        if (f.format == D3DFMT_A4R4G4B4)
            out[3] = Unorm(v >> 12 & 15, 4);
        break;
    case D3DFMT_A8: out[3] = Unorm(v & 255, 8); break;
    case D3DFMT_L8: out[0] = out[1] = out[2] = Unorm(v & 255, 8); break;
    case D3DFMT_A8L8:
        out[0] = out[1] = out[2] = Unorm(v & 255, 8);
        out[3] = Unorm(v >> 8 & 255, 8);
        break;
    case D3DFMT_A4L4:
        out[0] = out[1] = out[2] = Unorm(v & 15, 4);
        out[3] = Unorm(v >> 4 & 15, 4);
        break;
    case D3DFMT_V8U8:
        // Signed: du in the low byte, dv in the high one; -128 reads as -1.
        out[0] = std::max(-1.0f, float(int8_t(v & 255)) / 127.0f);
        out[1] = std::max(-1.0f, float(int8_t(v >> 8 & 255)) / 127.0f);
        out[2] = 1.0f;
        break;
    default: break;
    }
}

namespace {
inline uint32_t Round(float v, uint32_t max) {
    if (!(v > 0.0f))
        return 0;  // also what a value that is not a number stores
    v = std::min(v, 1.0f);
    return uint32_t(v * float(max) + 0.5f);
}
}  // namespace

void WriteTarget(Image &image, uint32_t x, uint32_t y, const float c[4], uint32_t mask) {
    const FormatInfo &f = *image.format;
    uint8_t *p = image.bytes.data() + size_t(y) * image.layout.pitch + size_t(x) * f.bytes;
    uint32_t old = 0;
    memcpy(&old, p, f.bytes);
    uint32_t v = 0, keep = 0;
    switch (f.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        v = Round(c[3], 255) << 24 | Round(c[0], 255) << 16 | Round(c[1], 255) << 8 | Round(c[2], 255);
        if (f.format == D3DFMT_X8R8G8B8)
            v |= 0xFF000000u;
        keep = (mask & 1 ? 0 : 0xFF0000u) | (mask & 2 ? 0 : 0xFF00u) | (mask & 4 ? 0 : 0xFFu) |
               (mask & 8 || f.format == D3DFMT_X8R8G8B8 ? 0 : 0xFF000000u);
        break;
    }
    case D3DFMT_R5G6B5:
        v = Round(c[0], 31) << 11 | Round(c[1], 63) << 5 | Round(c[2], 31);
        keep = (mask & 1 ? 0 : 0xF800u) | (mask & 2 ? 0 : 0x07E0u) | (mask & 4 ? 0 : 0x1Fu);
        break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        v = Round(c[3], 1) << 15 | Round(c[0], 31) << 10 | Round(c[1], 31) << 5 | Round(c[2], 31);
        if (f.format == D3DFMT_X1R5G5B5)
            v |= 0x8000u;
        keep = (mask & 1 ? 0 : 0x7C00u) | (mask & 2 ? 0 : 0x03E0u) | (mask & 4 ? 0 : 0x1Fu) |
               (mask & 8 || f.format == D3DFMT_X1R5G5B5 ? 0 : 0x8000u);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        v = Round(c[3], 15) << 12 | Round(c[0], 15) << 8 | Round(c[1], 15) << 4 | Round(c[2], 15);
        if (f.format == D3DFMT_X4R4G4B4)
            v |= 0xF000u;
        keep = (mask & 1 ? 0 : 0x0F00u) | (mask & 2 ? 0 : 0x00F0u) | (mask & 4 ? 0 : 0x0Fu) |
               (mask & 8 || f.format == D3DFMT_X4R4G4B4 ? 0 : 0xF000u);
        break;
    default: return;
    }
    v = (v & ~keep) | (old & keep);
    memcpy(p, &v, f.bytes);
}

// Sampling -------------------------------------------------------------------------
namespace {

int32_t Address(int32_t i, int32_t size, DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        int32_t period = 2 * size;
        int32_t m = ((i % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
    case D3DTADDRESS_MIRRORONCE:
        if (mode == D3DTADDRESS_MIRRORONCE && i < 0)
            i = -1 - i;
        return std::clamp(i, 0, size - 1);
    default: return ((i % size) + size) % size;
    }
}

// Texel index from a coordinate, bounded so that huge coordinates cannot
// overflow before the address mode folds them.
inline int32_t Floor(float v) {
    v = std::clamp(v, -1.0e9f, 1.0e9f);
    return int32_t(std::floor(v));
}

}  // namespace

void SampleLevel(const Image &image, float u, float v, bool linear, DWORD addressU, DWORD addressV, float out[4]) {
    int32_t w = int32_t(image.layout.width), h = int32_t(image.layout.height);
    if (!std::isfinite(u) || !std::isfinite(v)) {
        ReadTexel(image, 0, 0, out);
        return;
    }
    float x = u * float(w), y = v * float(h);
    if (!linear) {
        ReadTexel(image, uint32_t(Address(Floor(x), w, addressU)), uint32_t(Address(Floor(y), h, addressV)), out);
        return;
    }
    x -= 0.5f;
    y -= 0.5f;
    int32_t x0 = Floor(x), y0 = Floor(y);
    float fx = x - float(x0), fy = y - float(y0);
    uint32_t xa = uint32_t(Address(x0, w, addressU)), xb = uint32_t(Address(x0 + 1, w, addressU));
    uint32_t ya = uint32_t(Address(y0, h, addressV)), yb = uint32_t(Address(y0 + 1, h, addressV));
    float t[4][4];
    ReadTexel(image, xa, ya, t[0]);
    ReadTexel(image, xb, ya, t[1]);
    ReadTexel(image, xa, yb, t[2]);
    ReadTexel(image, xb, yb, t[3]);
    for (int c = 0; c < 4; ++c) {
        float top = t[0][c] + (t[1][c] - t[0][c]) * fx;
        float bottom = t[2][c] + (t[3][c] - t[2][c]) * fx;
        out[c] = top + (bottom - top) * fy;
    }
}

// Reads one declared element as a four-component register.
void ReadElement(const uint8_t *p, uint32_t type, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
    case D3DVSDT_FLOAT1:
    case D3DVSDT_FLOAT2:
    case D3DVSDT_FLOAT3:
    case D3DVSDT_FLOAT4: memcpy(out, p, (type + 1) * 4); break;
    case D3DVSDT_D3DCOLOR:
        out[0] = float(p[2]) / 255.0f;
        out[1] = float(p[1]) / 255.0f;
        out[2] = float(p[0]) / 255.0f;
        out[3] = float(p[3]) / 255.0f;
        break;
    case D3DVSDT_UBYTE4:
        for (int i = 0; i < 4; ++i)
            out[i] = float(p[i]);
        break;
    case D3DVSDT_SHORT2:
    case D3DVSDT_SHORT4:
        for (uint32_t i = 0; i < (type == D3DVSDT_SHORT2 ? 2u : 4u); ++i) {
            int16_t s;
            memcpy(&s, p + 2 * i, 2);
            out[i] = float(s);
        }
        break;
    default: break;
    }
}

void Normalize3(float v[3]) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}

D3DMATRIX Multiply(const D3DMATRIX &a, const D3DMATRIX &b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

void Transform(const float v[4], const D3DMATRIX &m, float out[4]) {
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
    memcpy(out, r, sizeof r);
}

void NormalCofactors(const D3DMATRIX &matrix, float cof[3][3], float *inv) {
    const float(*m)[4] = matrix.m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    float det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
    *inv = det != 0.0f ? 1.0f / det : 0.0f;
}

}  // namespace IPlatD3d

// ---------------------------------------------------------------------------
// The draw.
// ---------------------------------------------------------------------------
namespace {

// Attribute layout of a processed vertex: homogeneous screen position
// (x and y already scaled by the viewport, z in clip space, w), then the
// interpolated values.
constexpr int kX = 0, kY = 1, kZ = 2, kW = 3, kDiffuse = 4, kSpecular = 8, kFog = 12, kTex = 13;
constexpr int kClip = kTex + 32;  // distances to the six user planes
constexpr int kAttrs = kClip + 6;
struct Vert {
    float a[kAttrs];
};

using Matrix = D3DMATRIX;

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot4(const float a[4], const float b[4]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }



inline float AsFloat(DWORD v) {
    float f;
    memcpy(&f, &v, 4);
    return f;
}

void Unpack(D3DCOLOR c, float out[4]) {
    out[0] = float(c >> 16 & 255) / 255.0f;
    out[1] = float(c >> 8 & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

bool Compare(DWORD func, float a, float b) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < b;
    case D3DCMP_EQUAL: return a == b;
    case D3DCMP_LESSEQUAL: return a <= b;
    case D3DCMP_GREATER: return a > b;
    case D3DCMP_NOTEQUAL: return a != b;
    case D3DCMP_GREATEREQUAL: return a >= b;
    default: return true;
    }
}

uint32_t StencilOp(DWORD op, uint32_t value, uint32_t ref) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref & 255;
    case D3DSTENCILOP_INCRSAT: return std::min(value + 1, 255u);
    case D3DSTENCILOP_DECRSAT: return value ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & 255;
    case D3DSTENCILOP_INCR: return (value + 1) & 255;
    case D3DSTENCILOP_DECR: return (value - 1) & 255;
    default: return value;
    }
}

void BlendFactor(DWORD factor, const float src[4], const float dst[4], float out[4]) {
    switch (factor) {
    case D3DBLEND_ZERO: out[0] = out[1] = out[2] = out[3] = 0.0f; return;
    case D3DBLEND_ONE: out[0] = out[1] = out[2] = out[3] = 1.0f; return;
    case D3DBLEND_SRCCOLOR:
        for (int i = 0; i < 4; ++i)
            out[i] = src[i];
        return;
    case D3DBLEND_INVSRCCOLOR:
        for (int i = 0; i < 4; ++i)
            out[i] = 1.0f - src[i];
        return;
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA: out[0] = out[1] = out[2] = out[3] = src[3]; return;
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - src[3]; return;
    case D3DBLEND_DESTALPHA: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
    case D3DBLEND_INVDESTALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - dst[3]; return;
    case D3DBLEND_DESTCOLOR:
        for (int i = 0; i < 4; ++i)
            out[i] = dst[i];
        return;
    case D3DBLEND_INVDESTCOLOR:
        for (int i = 0; i < 4; ++i)
            out[i] = 1.0f - dst[i];
        return;
    case D3DBLEND_SRCALPHASAT: {
        float f = std::min(src[3], 1.0f - dst[3]);
        out[0] = out[1] = out[2] = f;
        out[3] = 1.0f;
        return;
    }
    default: out[0] = out[1] = out[2] = out[3] = 1.0f; return;
    }
}

// The state a draw reads, gathered once.
struct Texture {
    CTextureData *data = nullptr;
    uint32_t firstLevel = 0;
    DWORD addressU = 1, addressV = 1;
    DWORD mag = 1, min = 1, mip = 0;
    float bias = 0.0f;
    uint32_t maxAnisotropy = 1;
};

struct Command;

struct Quad {
    float attr[4][kAttrs];  // perspective-corrected, per pixel of the 2x2 quad
    float z[4];
};

class CDraw {
  public:
    CDraw(const DWORD *rs, const DWORD (*ss)[kStageStates], const DWORD (*samp)[kSamplerStates],
          CTextureData *const *textures, Image *target, Image *depth, const D3DVIEWPORT8 &vp)
        : m_rs(rs), m_ss(ss), m_target(target), m_depth(depth), m_vp(vp) {
        for (uint32_t s = 0; s < kStages; ++s) {
            Texture &t = m_tex[s];
            t.data = textures[s];
            t.addressU = samp[s][kSampAddressU];
            t.addressV = samp[s][kSampAddressV];
            t.mag = samp[s][kSampMagFilter];
            t.min = samp[s][kSampMinFilter];
            t.mip = samp[s][kSampMipFilter];
            t.bias = AsFloat(samp[s][kSampMipLodBias]);
            t.maxAnisotropy = std::min<DWORD>(samp[s][kSampMaxAnisotropy], 16);
            if (t.data) {
                t.firstLevel = std::min<uint32_t>(std::max<uint32_t>(samp[s][kSampMaxMipLevel], t.data->lod),
                                                  t.data->levels - 1);
            }
        }
        m_stages = 0;
        while (m_stages < kStages && m_ss[m_stages][D3DTSS_COLOROP] != D3DTOP_DISABLE)
            ++m_stages;
        Unpack(m_rs[D3DRS_TEXTUREFACTOR], m_factor);
        Unpack(m_rs[D3DRS_FOGCOLOR], m_fogColor);
        m_userPlanes = m_rs[D3DRS_CLIPPLANEENABLE] & 63;
        m_zFunc = m_depth && m_rs[D3DRS_ZENABLE] ? m_rs[D3DRS_ZFUNC] : D3DCMP_ALWAYS;
        m_zWrite = m_depth && m_rs[D3DRS_ZENABLE] && m_rs[D3DRS_ZWRITEENABLE];
        m_stencil = m_depth && m_depth->format->stencil && m_rs[D3DRS_STENCILENABLE];
        m_zMax = m_depth ? (m_depth->format->bytes == 4 ? 0xFFFFFF : 0xFFFF) : 0;
        // ZBIAS (Direct3D 8) pulls depth closer in steps of 1/65536;
        // DEPTHBIAS (Direct3D 9) is added as a float. Each face refuses the
        // other's state, so one of them is 0.
        float depthBias = AsFloat(m_rs[D3DRS_DEPTHBIAS]);
        m_zBias = float(m_rs[D3DRS_ZBIAS] & 31) / 65536.0f - (std::isfinite(depthBias) ? depthBias : 0.0f);
        m_clipLeft = int32_t(std::min(vp.X, target->layout.width));
        m_clipTop = int32_t(std::min(vp.Y, target->layout.height));
        m_clipRight = int32_t(std::min<uint64_t>(uint64_t(vp.X) + vp.Width, target->layout.width));
        m_clipBottom = int32_t(std::min<uint64_t>(uint64_t(vp.Y) + vp.Height, target->layout.height));
        if (m_depth) {
            m_clipRight = std::min(m_clipRight, int32_t(m_depth->layout.width));
            m_clipBottom = std::min(m_clipBottom, int32_t(m_depth->layout.height));
        }
    }

    void Triangle(const Vert &a, const Vert &b, const Vert &c, bool pretransformed);
    void SetPixelProgram(const Shader *program, const float (*constants)[4]) {
        m_ps = program;
        m_psConstants = constants;
    }
    // The vertices came from a vertex program (not the fixed pipeline).
    void SetProgramVertices(bool on) { m_programVertices = on; }

    void Line(const Vert &a, const Vert &b, bool pretransformed);
    void Point(const Vert &a, bool pretransformed);

    // Chooses a specialised pixel loop when the state is one it covers
    // (after the pixel program is known); off, everything takes the general
    // path, which is the specialised loops' oracle.
    void ChooseFastPath();
    void ChooseStageLoops();
    void ChooseStageQuads();

    // Recording: primitives go into the command (and its tiles) instead of
    // being drawn.
    void Record(Command *command) { m_record = command; }
    // Replaying one tile: pixels outside it are left alone.
    void ClipTo(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_clipLeft = std::max(m_clipLeft, left);
        m_clipTop = std::max(m_clipTop, top);
        m_clipRight = std::min(m_clipRight, right);
        m_clipBottom = std::min(m_clipBottom, bottom);
    }
    void ReplayTriangle(const Vert *v[3], const float s[3][4], bool point) {
        m_point = point;
        Rasterise(v, s);
        m_point = false;
    }
    void ReplayLine(const Vert &a, const Vert &b, const float sa[4], const float sb[4]) { LineScreen(a, b, sa, sb); }
    int32_t ClipLeft() const { return m_clipLeft; }
    int32_t ClipTop() const { return m_clipTop; }
    int32_t ClipRight() const { return m_clipRight; }
    int32_t ClipBottom() const { return m_clipBottom; }

  private:
    // A copy of a vertex that lives as long as the recorded command (clipped
    // and line vertices are locals of the clipper).
    const Vert *Keep(const Vert &v);
    void RecordPrimitive(int kind, const Vert *const v[3], const float s[][4], int corners);
    void Rasterise(const Vert *v[3], const float screen[3][4]);
    void LineScreen(const Vert &a, const Vert &b, const float sa[4], const float sb[4]);
    void Project(const Vert &v, bool pretransformed, float out[4]) const {
        float rhw = 1.0f / v.a[kW];
        out[0] = v.a[kX] * rhw;
        out[1] = v.a[kY] * rhw;
        float z = v.a[kZ] * rhw;
        out[2] = pretransformed ? z : m_vp.MinZ + z * (m_vp.MaxZ - m_vp.MinZ);
        out[3] = rhw;
    }
    void ShadeQuad(Quad &q, uint32_t covered, int32_t x, int32_t y);
    void Sample(uint32_t stage, const Quad &q, int pixel, float out[4]);
    // Samples a stage at coordinates given per pixel of the quad (s, t and,
    // for cube maps, the direction in s, t, r); the quad's differences choose
    // the level.
    void SampleAt(uint32_t stage, const float c[4][4], int pixel, float out[4]);
    // Runs a pixel program's texture instructions for the whole quad: the
    // texture registers per pixel (dependent reads need the neighbours'
    // coordinates for their level of detail).
    void PixelTextures(const Quad &q, float t[4][kStages][4]);
    void Pixel(const float attr[kAttrs], const float tex[kStages][4], float z, int32_t x, int32_t y);
    void Arg(DWORD arg, const float cur[4], const float tex[4], const float attr[kAttrs], const float temp[4],
             float out[4]) const;

    bool RunPixelProgram(const float attr[kAttrs], const float tex[kStages][4], float colour[4]) const;
    // The depth buffer's value for an interpolated z, bias included. The
    // far plane itself rounds up to 2^24 in 24 bits (float steps there are
    // 1), which would wrap to 0 when shifted into place: held to the
    // largest value, the one a clear to 1.0 stores.
    uint32_t DepthValue(float z) const {
        return std::min(Round(std::clamp(z - m_zBias, 0.0f, 1.0f), m_zMax), m_zMax);
    }

    const Shader *m_ps = nullptr;
    const float (*m_psConstants)[4] = nullptr;
    const DWORD *m_rs;
    const DWORD (*m_ss)[kStageStates];
    uint32_t m_userPlanes = 0;
    float m_bump[4][4] = {};  // a bump stage's samples for the next stage
    Image *m_target;
    Image *m_depth;
    D3DVIEWPORT8 m_vp;
    Texture m_tex[kStages];
    uint32_t m_stages = 0;
    float m_factor[4];
    float m_fogColor[4];
    DWORD m_zFunc;
    bool m_zWrite;
    bool m_stencil;
    uint32_t m_zMax;
    float m_zBias;
    int32_t m_clipLeft, m_clipTop, m_clipRight, m_clipBottom;
    bool m_point = false;  // a point's square: neither culled nor outlined
    bool m_programVertices = false;
    Command *m_record = nullptr;

  public:
    // A triangle set up for the pixel loops.
    struct FastSetup {
        int64_t x[3], y[3], ex[3], ey[3], bias[3];
        int32_t x0, x1, y0, y1;
        float rhw[3];
        const Vert *v[3];
        float area;
        float z[3];  // screen depth of each vertex
    };
    // Stage0: the row and quad loops of one stage; Stages: the stage quads
    // (StageQuads), which sample every stage and leave the rest to Pixel.
    enum class FastKind : uint8_t { None, Stage0, Stages };
    // One stage's sampling in the stage quads: a level by point or linear
    // filtering, by format (null: the stage samples nothing).
    using LevelSampler = void (*)(const Image &image, FastBlocks *blocks, float u, float v, DWORD addressU,
                                  DWORD addressV, float out[4]);
    struct Fast {
        FastKind kind = FastKind::None;
        void (*run)(const CDraw &draw, const FastSetup &setup) = nullptr;
        const Image *texture = nullptr;  // stage 0's level, or null (TEXTURE reads white)
        DWORD addressU = 0, addressV = 0;
        DWORD colorOp = 0, alphaOp = 0;
        uint8_t colorArg[2] = {}, alphaArg[2] = {};  // 0 diffuse, 1 texture, 2 factor
        bool alphaTest = false;
        DWORD alphaFunc = 0;
        float alphaRef = 0.0f;
        FastRun8 run8 = nullptr;  // the eight-wide loop, where the processor has one
        bool depth = false;       // a depth test or depth writes (never stencil)
        // Mip-mapped, or filters that differ: a triangle takes the row loops
        // only where it magnifies everywhere (then the general path samples
        // the first level by the magnification filter too).
        bool magnifyOnly = false;
        // Vertex fog (no table fog): the interpolated fog value blends the
        // colour towards the fog colour; only the quad loop does it.
        bool fog = false;
        // The loop over 2x2 quads, for the triangles the row loops leave
        // (fogged draws, mip-mapped triangles that minify somewhere): each
        // quad works out its level of detail from its pixels' coordinates
        // as the general path does.
        void (*quadRun)(const CDraw &draw, const FastSetup &setup) = nullptr;
        // The quad loop eight pixels wide, for textured draws (null: the
        // processor has no AVX2, or a level it cannot address).
        FastRun8 quadRun8 = nullptr;
        // Stages: each stage's samplers (point, linear) and whether its
        // levels are blocks read through the per-level caches.
        LevelSampler sampler[kStages][2] = {};
        bool cached[kStages] = {};
        bool specular = false;  // the specular colour is added or an argument
    };

    template <D3DFORMAT kTexture, bool kLinear, bool kBlend, D3DFORMAT kTarget>
    static void FastTriangle(const CDraw &draw, const FastSetup &f);
    template <D3DFORMAT kTexture, bool kBlend, D3DFORMAT kTarget>
    static void QuadTriangle(const CDraw &draw, const FastSetup &f);
    bool Magnifies(const FastSetup &f) const;
    // The pixels of the 2x2 quad at (px, py) that the triangle covers within
    // the clip rectangle (bit k: pixel (px + k % 2, py + k / 2)), and every
    // pixel's barycentric weights, as the general path works them out.
    // A pixel's perspective-correct weights from its barycentric ones;
    // returns the interpolated w (0 where 1/w interpolates to 0).
    static float Perspective(const FastSetup &f, const float w[3], float p[3]) {
        const float pw = w[0] * f.rhw[0] + w[1] * f.rhw[1] + w[2] * f.rhw[2];
        const float inv = pw != 0.0f ? 1.0f / pw : 0.0f;
        p[0] = w[0] * f.rhw[0] * inv;
        p[1] = w[1] * f.rhw[1] * inv;
        p[2] = w[2] * f.rhw[2] * inv;
        return inv;
    }
    uint32_t QuadCover(const FastSetup &f, int32_t px, int32_t py, float w[4][3]) const {
        uint32_t covered = 0;
        for (int k = 0; k < 4; ++k) {
            const int64_t cx = int64_t(px + (k & 1)) * 256, cy = int64_t(py + (k >> 1)) * 256;
            int64_t e[3];
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                e[i] = f.ex[i] * (cy - f.y[i]) - f.ey[i] * (cx - f.x[i]);
                if (e[i] + f.bias[i] < 0)
                    inside = false;
            }
            const int32_t qx = px + (k & 1), qy = py + (k >> 1);
            if (inside && qx >= m_clipLeft && qx < m_clipRight && qy >= m_clipTop && qy < m_clipBottom)
                covered |= 1u << k;
            // Barycentric weights: edge 1 (v1 to v2) weighs v0 and so on.
            w[k][0] = float(e[1]) / f.area;
            w[k][1] = float(e[2]) / f.area;
            w[k][2] = float(e[0]) / f.area;
        }
        return covered;
    }
    // The general path's quads for states beyond the loops above: only the
    // values the stages and the pixel pipeline read are interpolated, the
    // level of detail is worked out once a quad and stage, and each stage
    // samples through a sampler of its format; Pixel does the rest.
    void StageQuads(const FastSetup &f);
    // The general path's 2x2 quads of a set-up triangle.
    void RasteriseQuads(const FastSetup &f);
    // Whether stage s reads its texture (ShadeQuad samples it then).
    bool StageSamples(uint32_t s) const;
    const Fast &FastState() const { return m_fast; }
    const float *Factor() const { return m_factor; }
    // The depth test of one pixel without stencil, writing the depth where
    // it passes and writes are on.
    bool DepthTest(float z, int32_t x, int32_t y) const {
        const uint32_t bytes = m_depth->format->bytes;
        uint8_t *p = m_depth->bytes.data() + size_t(y) * m_depth->layout.pitch + size_t(x) * bytes;
        uint32_t dv = 0;
        memcpy(&dv, p, bytes);
        const uint32_t zq = DepthValue(z);
        if (!Compare(m_zFunc, float(zq), float(bytes == 4 ? dv >> 8 : dv)))
            return false;
        if (m_zWrite) {
            dv = bytes == 4 ? (zq << 8 | (dv & 255)) : zq;
            memcpy(p, &dv, bytes);
        }
        return true;
    }

  private:
    Fast m_fast;
};

// Clipping -------------------------------------------------------------------------
// Planes in homogeneous screen space: 0 <= z <= w and a guard band of
// kGuard pixels around the origin, which bounds what the fixed-point
// rasteriser sees however large a triangle is.
constexpr float kGuard = 16384.0f;

float PlaneDistance(int plane, const Vert &v) {
    const float *a = v.a;
    switch (plane) {
    case 0: return a[kZ];
    case 1: return a[kW] - a[kZ];
    case 2: return a[kX] + kGuard * a[kW];
    case 3: return kGuard * a[kW] - a[kX];
    case 4: return a[kY] + kGuard * a[kW];
    case 5: return kGuard * a[kW] - a[kY];
    default: return a[kClip + plane - 6];
    }
}

std::atomic<uint64_t> g_fastTriangles{0};
std::atomic<uint64_t> g_quadTriangles{0};
std::atomic<uint64_t> g_wideQuadTriangles{0};
std::atomic<uint64_t> g_stageTriangles{0};

// Whether every 2x2 quad the general path would shade for the triangle
// (pixels x0 - 1 .. x1 + 2 by y0 - 1 .. y1 + 2 cover them) takes a level of
// detail of at most -1, bias included: such quads sample the first level
// with the magnification filter, which is what the loops do. Bounded from
// above in doubles: 1/w and the coordinates times 1/w are affine in the
// pixel position, so their extremes lie at the box's corners, a coordinate's
// step between neighbours is at most its derivative's bound there, and a
// generous term covers the float rounding of the general path's values.
bool CDraw::Magnifies(const FastSetup &f) const {
    const Texture &t = m_tex[0];
    const Image &top = t.data->images[0];
    const double area = double(f.area);
    // The barycentric weights as the general path orders them: edge 1
    // weighs vertex 0, edge 2 vertex 1, edge 0 vertex 2.
    static const int kEdge[3] = {1, 2, 0};
    double pMin = HUGE_VAL, uvMax[2] = {0, 0}, weightMax[3] = {0, 0, 0};
    for (int corner = 0; corner < 4; ++corner) {
        const double cx = double(corner & 1 ? f.x1 + 2 : f.x0 - 1) * 256.0;
        const double cy = double(corner & 2 ? f.y1 + 2 : f.y0 - 1) * 256.0;
        double p = 0, uv[2] = {0, 0};
        for (int k = 0; k < 3; ++k) {
            const int i = kEdge[k];
            const double e = double(f.ex[i]) * (cy - double(f.y[i])) - double(f.ey[i]) * (cx - double(f.x[i]));
            const double b = e / area;
            weightMax[k] = std::max(weightMax[k], std::fabs(b));
            p += b * f.rhw[k];
            for (int c = 0; c < 2; ++c)
                uv[c] += b * f.rhw[k] * f.v[k]->a[kTex + c];
        }
        pMin = std::min(pMin, p);
        for (int c = 0; c < 2; ++c)
            uvMax[c] = std::max(uvMax[c], std::fabs(uv[c]));
    }
    // 1/w must stay well away from 0 and from cancelling terms.
    double spread = 0;
    for (int k = 0; k < 3; ++k)
        spread += weightMax[k] * std::fabs(f.rhw[k]);
    if (!(pMin > 1e-3 * spread) || !std::isfinite(spread))
        return false;
    const double size[2] = {double(top.layout.width), double(top.layout.height)};
    double step[2][2];  // [x or y][u or v], in texels per pixel
    for (int axis = 0; axis < 2; ++axis) {
        double dp = 0, duv[2] = {0, 0};
        for (int k = 0; k < 3; ++k) {
            const int i = kEdge[k];
            const double db = (axis == 0 ? -double(f.ey[i]) : double(f.ex[i])) * 256.0 / area;
            dp += db * f.rhw[k];
            for (int c = 0; c < 2; ++c)
                duv[c] += db * f.rhw[k] * f.v[k]->a[kTex + c];
        }
        for (int c = 0; c < 2; ++c) {
            const double most = uvMax[c] / pMin;
            double terms = 0;
            for (int k = 0; k < 3; ++k)
                terms += std::fabs(f.v[k]->a[kTex + c]) * weightMax[k] * std::fabs(f.rhw[k]) / pMin;
            const double rounding = 1e-5 * (spread / pMin) * (most + terms);
            step[axis][c] = ((std::fabs(duv[c]) + most * std::fabs(dp)) / pMin + 2 * rounding) * size[c];
        }
    }
    const double rho = 1.01 * std::max(step[0][0] * step[0][0] + step[0][1] * step[0][1],
                                       step[1][0] * step[1][0] + step[1][1] * step[1][1]);
    // Strictly below: a bias so large that the limit underflows to 0 makes
    // even a constant coordinate minify there.
    return rho < 0.25 * std::exp2(-2.0 * double(t.bias));
}

void CDraw::Triangle(const Vert &a, const Vert &b, const Vert &c, bool pretransformed) {
    for (const Vert *v : {&a, &b, &c})
        for (int i = 0; i < kAttrs; ++i)
            if (!std::isfinite(v->a[i]))
                return;  // not finite: the primitive is culled
    // Sutherland-Hodgman against each plane; at most 3 + 12 vertices.
    Vert buffers[2][16];
    int n = 3;
    buffers[0][0] = a;
    buffers[0][1] = b;
    buffers[0][2] = c;
    int cur = 0;
    for (int plane = 0; plane < 12; ++plane) {
        if (plane >= 6 && !(m_userPlanes >> (plane - 6) & 1))
            continue;
        const Vert *in = buffers[cur];
        Vert *out = buffers[cur ^ 1];
        int m = 0;
        bool any = false;
        for (int i = 0; i < n; ++i)
            if (PlaneDistance(plane, in[i]) < 0.0f)
                any = true;
        if (!any)
            continue;
        for (int i = 0; i < n; ++i) {
            const Vert &p = in[i], &q = in[(i + 1) % n];
            float dp = PlaneDistance(plane, p), dq = PlaneDistance(plane, q);
            if (dp >= 0.0f)
                out[m++] = p;
            if ((dp >= 0.0f) != (dq >= 0.0f)) {
                float t = dp / (dp - dq);
                Vert &r = out[m++];
                for (int k = 0; k < kAttrs; ++k)
                    r.a[k] = p.a[k] + (q.a[k] - p.a[k]) * t;
            }
        }
        n = m;
        cur ^= 1;
        if (n < 3)
            return;
    }
    const Vert *poly = buffers[cur];
    // Unclipped triangles keep pointing at the draw's processed vertices.
    const Vert *kept[16];
    for (int i = 0; i < n; ++i)
        kept[i] = cur == 0 && n == 3 ? (i == 0 ? &a : i == 1 ? &b : &c) : Keep(poly[i]);
    // Project: screen x and y, depth through the viewport's range (vertices
    // given in screen space keep their z), and 1/w.
    float screen[16][4];
    for (int i = 0; i < n; ++i) {
        const float *p = poly[i].a;
        if (!(p[kW] > 0.0f))
            return;
        float rhw = 1.0f / p[kW];
        screen[i][0] = p[kX] * rhw;
        screen[i][1] = p[kY] * rhw;
        float z = p[kZ] * rhw;
        screen[i][2] = pretransformed ? z : m_vp.MinZ + z * (m_vp.MaxZ - m_vp.MinZ);
        screen[i][3] = rhw;
        for (float f : screen[i])
            if (!std::isfinite(f))
                return;
        // Clipping leaves x and y inside the guard band up to the rounding
        // of its intersections, which with extreme inputs and a tiny w can
        // be far off: clamped, so the fixed-point edges stay in range.
        for (int k = 0; k < 2; ++k)
            screen[i][k] = std::clamp(screen[i][k], -2.0f * kGuard, 2.0f * kGuard);
    }
    for (int i = 1; i + 1 < n; ++i) {
        const Vert *tri[3] = {kept[0], kept[i], kept[i + 1]};
        const float s[3][4] = {{screen[0][0], screen[0][1], screen[0][2], screen[0][3]},
                               {screen[i][0], screen[i][1], screen[i][2], screen[i][3]},
                               {screen[i + 1][0], screen[i + 1][1], screen[i + 1][2], screen[i + 1][3]}};
        Rasterise(tri, s);
    }
}

void CDraw::Line(const Vert &a, const Vert &b, bool pretransformed) {
    for (const Vert *v : {&a, &b})
        for (int i = 0; i < kAttrs; ++i)
            if (!std::isfinite(v->a[i]))
                return;
    float t0 = 0.0f, t1 = 1.0f;
    for (int plane = 0; plane < 12; ++plane) {
        if (plane >= 6 && !(m_userPlanes >> (plane - 6) & 1))
            continue;
        float da = PlaneDistance(plane, a), db = PlaneDistance(plane, b);
        if (da < 0.0f && db < 0.0f)
            return;
        if (da < 0.0f)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f)
            t1 = std::min(t1, da / (da - db));
    }
    if (t0 >= t1)
        return;
    Vert p, q;
    for (int k = 0; k < kAttrs; ++k) {
        p.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t0;
        q.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t1;
    }
    if (!(p.a[kW] > 0.0f) || !(q.a[kW] > 0.0f))
        return;
    float sp[4], sq[4];
    Project(p, pretransformed, sp);
    Project(q, pretransformed, sq);
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(sp[i]) || !std::isfinite(sq[i]))
            return;
    LineScreen(p, q, sp, sq);
}

// A point is a square of POINTSIZE pixels (within POINTSIZE_MIN and
// POINTSIZE_MAX, at most 64) centred on its vertex, filled by the triangle
// rules with the vertex's attributes throughout; a vertex outside the view
// volume or a user plane drops the whole point.
void CDraw::Point(const Vert &a, bool pretransformed) {
    for (int i = 0; i < kAttrs; ++i)
        if (!std::isfinite(a.a[i]))
            return;
    for (int plane = 0; plane < 12; ++plane) {
        if (plane >= 6 && !(m_userPlanes >> (plane - 6) & 1))
            continue;
        if (PlaneDistance(plane, a) < 0.0f)
            return;
    }
    if (!(a.a[kW] > 0.0f))
        return;
    float s[4];
    Project(a, pretransformed, s);
    for (float f : s)
        if (!std::isfinite(f))
            return;
    float size = AsFloat(m_rs[D3DRS_POINTSIZE]);
    float lo = AsFloat(m_rs[D3DRS_POINTSIZE_MIN]), hi = AsFloat(m_rs[D3DRS_POINTSIZE_MAX]);
    if (!std::isfinite(size))
        size = 1.0f;
    if (std::isfinite(hi))
        size = std::min(size, hi);
    if (std::isfinite(lo))
        size = std::max(size, lo);
    size = std::min(size, 64.0f);
    if (!(size > 0.0f))
        return;
    float h = size * 0.5f;
    // Clockwise on the screen: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    const float x0 = s[0] - h, x1 = s[0] + h, y0 = s[1] - h, y1 = s[1] + h;
    const float corners[4][4] = {{x0, y0, s[2], s[3]}, {x1, y0, s[2], s[3]}, {x1, y1, s[2], s[3]},
                                 {x0, y1, s[2], s[3]}};
    const Vert *v[3] = {&a, &a, &a};
    m_point = true;
    const float first[3][4] = {{corners[0][0], corners[0][1], corners[0][2], corners[0][3]},
                               {corners[1][0], corners[1][1], corners[1][2], corners[1][3]},
                               {corners[2][0], corners[2][1], corners[2][2], corners[2][3]}};
    const float second[3][4] = {{corners[0][0], corners[0][1], corners[0][2], corners[0][3]},
                                {corners[2][0], corners[2][1], corners[2][2], corners[2][3]},
                                {corners[3][0], corners[3][1], corners[3][2], corners[3][3]}};
    Rasterise(v, first);
    Rasterise(v, second);
    m_point = false;
}

// Aliased lines by the diamond-exit rule: a pixel is lit when the line
// leaves its diamond |x - px| + |y - py| < 1/2, so the pixel holding the
// end point is not drawn. Along the major axis each crossed pixel centre
// line names one candidate; the pixel whose diamond holds the start counts
// too.
void CDraw::LineScreen(const Vert &a, const Vert &b, const float sa[4], const float sb[4]) {
    if (m_record) {
        const Vert *v[3] = {Keep(a), Keep(b), nullptr};
        const float ends[2][4] = {{sa[0], sa[1], sa[2], sa[3]}, {sb[0], sb[1], sb[2], sb[3]}};
        RecordPrimitive(2, v, ends, 2);
        return;
    }
    // Snapped to 8 bits of sub-pixel precision in double, which holds any
    // float's snapped value exactly (transformed vertices may lie far off the
    // target).
    auto snap = [](float v) { return std::nearbyint(double(v) * 256.0) / 256.0; };
    double x0 = snap(sa[0]), y0 = snap(sa[1]), x1 = snap(sb[0]), y1 = snap(sb[1]);
    double dx = x1 - x0, dy = y1 - y0;
    if (dx == 0.0 && dy == 0.0)
        return;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    auto inDiamond = [](double x, double y, int64_t px, int64_t py) {
        return std::fabs(x - double(px)) + std::fabs(y - double(py)) < 0.5;
    };
    auto plot = [&](int64_t px, int64_t py, double t) {
        if (px < m_clipLeft || px >= m_clipRight || py < m_clipTop || py >= m_clipBottom)
            return;
        if (inDiamond(x1, y1, px, py))
            return;  // the line ends inside: it never leaves this diamond
        t = std::clamp(t, 0.0, 1.0);
        float ft = float(t);
        // Perspective-correct along the line.
        float w0 = (1.0f - ft) * sa[3], w1 = ft * sb[3];
        float sum = w0 + w1;
        Quad quad;
        for (int k = 0; k < 4; ++k) {
            for (int i = kDiffuse; i < kAttrs; ++i)
                quad.attr[k][i] = sum != 0.0f ? (a.a[i] * w0 + b.a[i] * w1) / sum : a.a[i];
            quad.attr[k][kW] = sum != 0.0f ? 1.0f / sum : 0.0f;
            quad.z[k] = sa[2] + (sb[2] - sa[2]) * ft;
        }
        ShadeQuad(quad, 1, int32_t(px), int32_t(py));
    };
    // Only the centre lines across the clip rectangle can light a pixel, so
    // the walk is bounded by the target whatever the end points; values are
    // clamped before they become integers.
    int64_t lo = xMajor ? m_clipLeft : m_clipTop, hi = (xMajor ? m_clipRight : m_clipBottom) - 1;
    auto toPixel = [](double v) { return int64_t(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
    // Start: the diamond holding the first point, if the line leaves it
    // before reaching the next centre line.
    double major0 = xMajor ? x0 : y0, major1 = xMajor ? x1 : y1;
    double step = major1 > major0 ? 1.0 : -1.0;
    double firstLine = step > 0 ? std::ceil(major0) : std::floor(major0);
    int64_t first = int64_t(std::clamp(firstLine, double(lo) - 1.0, double(hi) + 1.0));
    int64_t sx = toPixel(x0), sy = toPixel(y0);
    if (inDiamond(x0, y0, sx, sy) && (xMajor ? sx : sy) != first)
        plot(sx, sy, 0.0);
    if (step > 0)
        first = std::max(first, lo);
    else
        first = std::min(first, hi);
    for (int64_t m = first; step > 0 ? double(m) <= major1 && m <= hi : double(m) >= major1 && m >= lo;
         m += int64_t(step)) {
        double t = (double(m) - major0) / (major1 - major0);
        int64_t mi = toPixel(xMajor ? y0 + dy * t : x0 + dx * t);
        if (xMajor)
            plot(m, mi, t);
        else
            plot(mi, m, t);
    }
}

// Rasterisation ----------------------------------------------------------------------
// Benchmarks only: on, primitives reach no pixel (every draw still pays its
// device calls and vertex work).
std::atomic<bool> g_skipPixels{false};

// The eight-wide quad loop's levels of detail and lane-by-lane samples
// (with the texturing below).
void PickQuadMips(const void *context, const float u[2][8], const float v[2][8], FastMipPick out[4]);
void SampleQuadLanes(const void *context, uint32_t level, bool linear, const float u[8], const float v[8],
                     float out[4][8]);

void CDraw::Rasterise(const Vert *v[3], const float s[3][4]) {
    if (g_skipPixels.load(std::memory_order_relaxed))
        return;
    if (m_record) {
        RecordPrimitive(m_point ? 1 : 0, v, s, 3);
        return;
    }
    int64_t fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        fx[i] = int64_t(std::lrint(s[i][0] * 256.0f));
        fy[i] = int64_t(std::lrint(s[i][1] * 256.0f));
    }
    // Positive area: clockwise on the screen (y grows downwards).
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
    if (area == 0)
        return;
    DWORD cull = m_point ? DWORD(D3DCULL_NONE) : m_rs[D3DRS_CULLMODE];
    if ((cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0))
        return;
    if (m_rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME && !m_point) {
        for (int i = 0; i < 3; ++i)
            LineScreen(*v[i], *v[(i + 1) % 3], s[i], s[(i + 1) % 3]);
        return;
    }
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = fx[order[i]];
        y[i] = fy[order[i]];
    }
    // Edge i runs from vertex i to vertex i+1 and weighs the opposite vertex.
    int64_t ex[3], ey[3], bias[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        ex[i] = x[j] - x[i];
        ey[i] = y[j] - y[i];
        bool topLeft = ey[i] < 0 || (ey[i] == 0 && ex[i] > 0);
        bias[i] = topLeft ? 0 : -1;
    }
    int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    int32_t x0 = int32_t(std::max<int64_t>(m_clipLeft, (minX + 255) >> 8));
    int32_t x1 = int32_t(std::min<int64_t>(m_clipRight - 1, maxX >> 8));
    int32_t y0 = int32_t(std::max<int64_t>(m_clipTop, (minY + 255) >> 8));
    int32_t y1 = int32_t(std::min<int64_t>(m_clipBottom - 1, maxY >> 8));
    if (x0 > x1 || y0 > y1)
        return;
    x0 &= ~1;
    y0 &= ~1;
    // Perspective: attributes times 1/w and 1/w itself vary linearly.
    float rhw[3], zs[3];
    for (int i = 0; i < 3; ++i) {
        rhw[i] = s[order[i]][3];
        zs[i] = s[order[i]][2];
    }
    const Vert *ov[3] = {v[order[0]], v[order[1]], v[order[2]]};
    float fArea = float(area);
    const FastSetup f{{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {ex[0], ex[1], ex[2]}, {ey[0], ey[1], ey[2]},
                      {bias[0], bias[1], bias[2]}, x0, x1, y0, y1, {rhw[0], rhw[1], rhw[2]}, {ov[0], ov[1], ov[2]},
                      fArea, {zs[0], zs[1], zs[2]}};
    if (m_fast.kind == FastKind::Stages) {
        g_fastTriangles.fetch_add(1, std::memory_order_relaxed);
        g_stageTriangles.fetch_add(1, std::memory_order_relaxed);
        StageQuads(f);
        return;
    }
    // Edge values of the eight-wide loops stay below 2^51 for coordinates
    // and bounds within 2^23 (in 1/256 pixel); the guard band keeps every
    // triangle well inside. The quad loop reaches one row further down.
    constexpr int64_t kBound = int64_t(1) << 23;
    bool small = int64_t(x1 + 8) * 256 < kBound && int64_t(y1 + 1) * 256 < kBound;
    for (int i = 0; i < 3; ++i)
        small = small && x[i] > -kBound && x[i] < kBound && y[i] > -kBound && y[i] < kBound;
    // Of the row loops only the eight-wide one fogs, as the eight-wide quad
    // loop does: a fogged triangle that loop would take and that magnifies
    // everywhere takes the row loop, sparing the quads their levels of
    // detail (a scene's stretched backdrops are most of its pixels).
    const bool rowFog = !m_fast.fog || (m_fast.run8 && m_fast.quadRun8 && small);
    const bool fast = m_fast.kind != FastKind::None && rowFog && (!m_fast.magnifyOnly || Magnifies(f));
    if (!fast && !m_fast.quadRun) {
        RasteriseQuads(f);
        return;
    }
    auto wide = [&](FastTriangle8 &t) {
        for (int i = 0; i < 3; ++i) {
            t.x[i] = x[i], t.y[i] = y[i], t.ex[i] = ex[i], t.ey[i] = ey[i], t.bias[i] = bias[i];
            t.rhw[i] = rhw[i];
            memcpy(t.attr[i], ov[i]->a + kDiffuse, 4 * sizeof(float));
            memcpy(t.attr[i] + 4, ov[i]->a + kTex, 2 * sizeof(float));
            t.attr[i][6] = ov[i]->a[kFog];
        }
        t.x0 = std::max(x0, m_clipLeft), t.x1 = x1, t.y0 = std::max(y0, m_clipTop), t.y1 = y1;
        t.area = fArea;
        auto op = [](DWORD o) { return o == D3DTOP_SELECTARG1 ? 0 : o == D3DTOP_SELECTARG2 ? 1 : 2; };
        t.colorOp = op(m_fast.colorOp);
        t.alphaOp = m_fast.alphaOp == D3DTOP_DISABLE ? -1 : op(m_fast.alphaOp);
        memcpy(t.colorArg, m_fast.colorArg, 2);
        memcpy(t.alphaArg, m_fast.alphaArg, 2);
        memcpy(t.factor, m_factor, sizeof t.factor);
        t.alphaTest = m_fast.alphaTest;
        t.alphaFunc = m_fast.alphaFunc;
        t.alphaRef = m_fast.alphaRef;
        const Image *tex = m_fast.texture;
        t.texels = tex ? tex->bytes.data() : nullptr;
        t.texPitch = tex ? tex->layout.pitch : 0;
        t.texWidth = tex ? tex->layout.width : 0;
        t.texHeight = tex ? tex->layout.height : 0;
        auto mode = [](DWORD m) { return m == D3DTADDRESS_WRAP ? 0 : m == D3DTADDRESS_MIRROR ? 1 : 2; };
        t.addressU = mode(m_fast.addressU);
        t.addressV = mode(m_fast.addressV);
        t.blocks = nullptr;
        t.target = m_target->bytes.data();
        t.targetPitch = m_target->layout.pitch;
        t.depth = m_fast.depth ? m_depth->bytes.data() : nullptr;
        t.depthPitch = m_depth ? m_depth->layout.pitch : 0;
        t.depthBytes = m_depth ? m_depth->format->bytes : 0;
        t.zFunc = m_zFunc;
        t.zWrite = m_zWrite;
        t.zMax = m_zMax;
        t.zBias = m_zBias;
        memcpy(t.z, zs, sizeof t.z);
        t.levels = nullptr;
        t.levelCount = 0;
        t.clipLeft = m_clipLeft;
        t.clipTop = m_clipTop;
        t.fog = false;
        memcpy(t.fogColour, m_fogColor, sizeof t.fogColour);
        t.pickMips = nullptr;
        t.sampleLanes = nullptr;
        t.pickContext = nullptr;
    };
    if (!fast) {
        // The quads start where the general path's do (x0 and y0 even).
        g_fastTriangles.fetch_add(1, std::memory_order_relaxed);
        g_quadTriangles.fetch_add(1, std::memory_order_relaxed);
        if (m_fast.quadRun8 && small) {
            g_wideQuadTriangles.fetch_add(1, std::memory_order_relaxed);
            FastTriangle8 t;
            wide(t);
            t.x0 = x0, t.y0 = y0;
            const Texture &tex = m_tex[0];
            FastLevel8 levels[kFastLevelSlots];
            for (uint32_t l = 0; l < tex.data->levels; ++l) {
                const Image &image = tex.data->images[l];
                FastLevel8 &level = levels[l];
                level.texels = image.bytes.data();
                level.pitch = image.layout.pitch;
                level.width = image.layout.width;
                level.height = image.layout.height;
                level.format = uint32_t(image.format->format);
                level.blocks = nullptr;
                level.lanes = image.bytes.size() < 4;
            }
            t.levels = levels;
            t.levelCount = tex.data->levels;
            t.fog = m_fast.fog;
            t.pickMips = &PickQuadMips;
            t.sampleLanes = &SampleQuadLanes;
            t.pickContext = &tex;
            m_fast.quadRun8(t);
            return;
        }
        m_fast.quadRun(*this, f);
        return;
    }
    g_fastTriangles.fetch_add(1, std::memory_order_relaxed);
    if (m_fast.run8 && small) {
        FastTriangle8 t;
        wide(t);
        const Image *tex = m_fast.texture;
        t.blocks = tex && tex->format->block
                       ? &IPlatD3d::FastBlocksFor(tex->bytes.data(), tex->layout.pitch, tex->format->format)
                       : nullptr;
        t.fog = m_fast.fog;
        m_fast.run8(t);
        return;
    }
    FastSetup clipped = f;
    clipped.x0 = std::max(x0, m_clipLeft);
    clipped.y0 = std::max(y0, m_clipTop);
    m_fast.run(*this, clipped);
}

void CDraw::RasteriseQuads(const FastSetup &f) {
    const float *rhw = f.rhw, *zs = f.z;
    const Vert *const *ov = f.v;
    Quad q;
    for (int32_t py = f.y0; py <= f.y1; py += 2) {
        for (int32_t px = f.x0; px <= f.x1; px += 2) {
            float w[4][3];
            const uint32_t covered = QuadCover(f, px, py, w);
            if (!covered)
                continue;
            for (int k = 0; k < 4; ++k) {
                float pw = w[k][0] * rhw[0] + w[k][1] * rhw[1] + w[k][2] * rhw[2];
                float inv = pw != 0.0f ? 1.0f / pw : 0.0f;
                float p0 = w[k][0] * rhw[0] * inv, p1 = w[k][1] * rhw[1] * inv, p2 = w[k][2] * rhw[2] * inv;
                for (int i = kDiffuse; i < kAttrs; ++i)
                    q.attr[k][i] = ov[0]->a[i] * p0 + ov[1]->a[i] * p1 + ov[2]->a[i] * p2;
                q.attr[k][kW] = inv;
                q.z[k] = zs[0] * w[k][0] + zs[1] * w[k][1] + zs[2] * w[k][2];
            }
            ShadeQuad(q, covered, px, py);
        }
    }
}

// Texturing and the stages ------------------------------------------------------------
// The published cube-face selection: the major axis picks the face, the
// other two components (signed per face) give s and t.
void CubeFace(const float d[3], uint32_t *face, float uv[2]) {
    float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float sc, tc, ma;
    if (ax >= ay && ax >= az) {
        *face = d[0] >= 0 ? 0 : 1;
        sc = d[0] >= 0 ? -d[2] : d[2];
        tc = -d[1];
        ma = ax;
    } else if (ay >= az) {
        *face = d[1] >= 0 ? 2 : 3;
        sc = d[0];
        tc = d[1] >= 0 ? d[2] : -d[2];
        ma = ay;
    } else {
        *face = d[2] >= 0 ? 4 : 5;
        sc = d[2] >= 0 ? d[0] : -d[0];
        tc = -d[1];
        ma = az;
    }
    uv[0] = ma > 0.0f ? (sc / ma + 1.0f) * 0.5f : 0.5f;
    uv[1] = ma > 0.0f ? (tc / ma + 1.0f) * 0.5f : 0.5f;
}

// The bump matrix of a stage moves coordinates by the signed (du, dv) of
// a bump texel: u += M00 du + M10 dv, v += M01 du + M11 dv.
void BumpOffset(const DWORD *st, const float bump[4], float c[4]) {
    float m00 = AsFloat(st[D3DTSS_BUMPENVMAT00]), m01 = AsFloat(st[D3DTSS_BUMPENVMAT01]);
    float m10 = AsFloat(st[D3DTSS_BUMPENVMAT10]), m11 = AsFloat(st[D3DTSS_BUMPENVMAT11]);
    float du = bump[0], dv = bump[1];
    c[0] += m00 * du + m10 * dv;
    c[1] += m01 * du + m11 * dv;
}

// The luminance of a bump texel (its third channel) scaled and offset by
// the stage's LSCALE and LOFFSET, within 0..1; it scales the colour of the
// texture the bump map moves.
float BumpLuminance(const DWORD *st, const float bump[4]) {
    float l = bump[2] * AsFloat(st[D3DTSS_BUMPENVLSCALE]) + AsFloat(st[D3DTSS_BUMPENVLOFFSET]);
    return std::isfinite(l) ? std::clamp(l, 0.0f, 1.0f) : 0.0f;
}

// The levels a sample at a level of detail reads: the first level unless
// the sample minifies a mip-mapped texture, else the nearest level or the
// two around the level, blended by f (linear is left to the caller).
inline FastMipPick PickMip(const Texture &t, uint32_t last, bool minify, float lod) {
    if (!minify || t.mip == D3DTEXF_NONE || last == t.firstLevel)
        return {t.firstLevel, t.firstLevel, 0.0f, false, false};
    // The level counts from the top; SetLOD and MAXMIPLEVEL only bound it.
    const float at = std::clamp(lod, float(t.firstLevel), float(last));
    if (t.mip == D3DTEXF_POINT) {
        // Rounding can pick a level below the first one allowed.
        const uint32_t l = std::max(std::min(uint32_t(std::floor(at + 0.5f)), last), t.firstLevel);
        return {l, l, 0.0f, false, false};
    }
    const uint32_t l0 = uint32_t(std::floor(at)), l1 = std::min(l0 + 1, last);
    return {l0, l1, at - float(l0), true, false};
}

// A sample at a level of detail; level(l, out) samples level l.
template <typename LevelFn>
inline void SampleMip(const Texture &t, uint32_t last, bool minify, float lod, LevelFn &&level, float out[4]) {
    const FastMipPick pick = PickMip(t, last, minify, lod);
    if (!pick.two) {
        level(pick.l0, out);
        return;
    }
    float a[4], b[4];
    level(pick.l0, a);
    level(pick.l1, b);
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] + (b[i] - a[i]) * pick.f;
}

// The level of detail of a quad's texture coordinates (x, y of pixels 0, 1
// and 2) on a level-0 size, bias included.
inline float QuadLod(const float uv0[2], const float uv1[2], const float uv2[2], float w, float h, float bias) {
    const float dux = (uv1[0] - uv0[0]) * w, dvx = (uv1[1] - uv0[1]) * h;
    const float duy = (uv2[0] - uv0[0]) * w, dvy = (uv2[1] - uv0[1]) * h;
    const float rho = std::max(dux * dux + dvx * dvx, duy * duy + dvy * dvy);
    float lod = rho > 0.0f && std::isfinite(rho) ? 0.5f * std::log2(rho) : (rho > 0.0f ? 1000.0f : -1000.0f);
    lod += bias;
    return lod;
}

// A quad's levels and filter from its texture coordinates (pixels 0, 1 and
// 2): SampleAt without anisotropy.
inline FastMipPick QuadPick(const Texture &t, const float uv0[2], const float uv1[2], const float uv2[2]) {
    const Image &top = t.data->images[0];
    const float lod = QuadLod(uv0, uv1, uv2, float(top.layout.width), float(top.layout.height), t.bias);
    const bool minify = lod > 0.0f;
    FastMipPick pick = PickMip(t, t.data->levels - 1, minify, lod);
    pick.linear = (minify ? t.min : t.mag) >= D3DTEXF_LINEAR;
    return pick;
}

// The eight-wide quad loop's picks (context: the stage's Texture).
void PickQuadMips(const void *context, const float u[2][8], const float v[2][8], FastMipPick out[4]) {
    const Texture &t = *static_cast<const Texture *>(context);
    for (int j = 0; j < 4; ++j) {
        const float uv0[2] = {u[0][2 * j], v[0][2 * j]}, uv1[2] = {u[0][2 * j + 1], v[0][2 * j + 1]};
        const float uv2[2] = {u[1][2 * j], v[1][2 * j]};
        out[j] = QuadPick(t, uv0, uv1, uv2);
    }
}

void SampleQuadLanes(const void *context, uint32_t level, bool linear, const float u[8], const float v[8],
                     float out[4][8]) {
    const Texture &t = *static_cast<const Texture *>(context);
    for (int j = 0; j < 8; ++j) {
        float texel[4];
        SampleLevel(t.data->images[level], u[j], v[j], linear, t.addressU, t.addressV, texel);
        for (int c = 0; c < 4; ++c)
            out[c][j] = texel[c];
    }
}

void CDraw::Sample(uint32_t stage, const Quad &q, int pixel, float out[4]) {
    // Each stage's coordinates were chosen, generated and transformed per
    // vertex.
    const int base = kTex + int(stage) * 4;
    float c[4][4];
    for (int k = 0; k < 4; ++k)
        memcpy(c[k], q.attr[k] + base, sizeof c[k]);
    if (m_tex[stage].data->m_kind != Kind::CubeTexture) {
        DWORD flags = m_ss[stage][D3DTSS_TEXTURETRANSFORMFLAGS];
        if (flags & D3DTTFF_PROJECTED) {
            // A vertex program writes all four components of its texture
            // outputs: the projected flag alone divides by the fourth.
            uint32_t count = flags & 0xFF;
            if (count == 0 && m_programVertices)
                count = 4;
            for (int k = 0; k < 4; ++k) {
                float d = count >= 2 && count <= 4 ? c[k][count - 1] : 1.0f;
                c[k][0] /= d;
                c[k][1] /= d;
            }
        }
        // A bump-mapping stage before this one moves the coordinates.
        if (!m_ps && stage > 0 && (m_ss[stage - 1][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP ||
                                   m_ss[stage - 1][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)) {
            for (int k = 0; k < 4; ++k)
                BumpOffset(m_ss[stage - 1], m_bump[k], c[k]);
        }
    }
    SampleAt(stage, c, pixel, out);
}

void CDraw::SampleAt(uint32_t stage, const float coords[4][4], int pixel, float out[4]) {
    const Texture &t = m_tex[stage];
    float uv[4][2];
    uint32_t face = 0;
    DWORD addressU = t.addressU, addressV = t.addressV;
    if (t.data->m_kind == Kind::CubeTexture) {
        uint32_t faces[4];
        for (int k = 0; k < 4; ++k)
            CubeFace(coords[k], &faces[k], uv[k]);
        face = faces[pixel];
        addressU = addressV = D3DTADDRESS_CLAMP;  // a face's edge meets the next face
    } else {
        for (int k = 0; k < 4; ++k) {
            uv[k][0] = coords[k][0];
            uv[k][1] = coords[k][1];
        }
    }
    const Image &top = t.data->images[face * t.data->levels];
    float w = float(top.layout.width), h = float(top.layout.height);
    // Level of detail from the quad's differences.
    float dux = (uv[1][0] - uv[0][0]) * w, dvx = (uv[1][1] - uv[0][1]) * h;
    float duy = (uv[2][0] - uv[0][0]) * w, dvy = (uv[2][1] - uv[0][1]) * h;
    float lx = dux * dux + dvx * dvx, ly = duy * duy + dvy * dvy;
    float rho = std::max(lx, ly);
    // Anisotropic minification: up to MAXANISOTROPY taps along the longer
    // axis of the footprint, each filtered at the level of the shorter one.
    uint32_t taps = 1;
    float stepU = 0.0f, stepV = 0.0f;
    if (t.min == D3DTEXF_ANISOTROPIC && std::isfinite(rho) && rho > 1.0f) {
        float shorter = std::min(lx, ly);
        float ratio = shorter > 0.0f ? std::sqrt(rho / shorter) : float(t.maxAnisotropy);
        taps = std::min<uint32_t>(std::max<uint32_t>(t.maxAnisotropy, 1), uint32_t(std::ceil(std::min(ratio, 16.0f))));
        if (taps > 1) {
            rho /= float(taps * taps);
            bool alongX = lx >= ly;
            stepU = (alongX ? dux : duy) / w / float(taps);
            stepV = (alongX ? dvx : dvy) / h / float(taps);
        }
    }
    float lod = rho > 0.0f && std::isfinite(rho) ? 0.5f * std::log2(rho) : (rho > 0.0f ? 1000.0f : -1000.0f);
    lod += t.bias;
    bool minify = lod > 0.0f;
    bool linear = (minify ? t.min : t.mag) >= D3DTEXF_LINEAR;
    uint32_t last = t.data->levels - 1;
    const Image *levels = &t.data->images[face * t.data->levels];
    auto filtered = [&](float u, float v, float result[4]) {
        SampleMip(
            t, last, minify, lod,
            [&](uint32_t l, float *o) { SampleLevel(levels[l], u, v, linear, addressU, addressV, o); }, result);
    };
    const float *c = uv[pixel];
    if (taps == 1) {
        filtered(c[0], c[1], out);
        return;
    }
    float sum[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < taps; ++i) {
        float offset = float(i) + 0.5f - float(taps) * 0.5f;
        float tap[4];
        filtered(c[0] + stepU * offset, c[1] + stepV * offset, tap);
        for (int k = 0; k < 4; ++k)
            sum[k] += tap[k];
    }
    for (int k = 0; k < 4; ++k)
        out[k] = sum[k] / float(taps);
}

void CDraw::Arg(DWORD arg, const float cur[4], const float tex[4], const float attr[kAttrs], const float temp[4],
                float out[4]) const {
    const float *src;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: src = attr + kDiffuse; break;
    case D3DTA_CURRENT: src = cur; break;
    case D3DTA_TEXTURE: src = tex; break;
    case D3DTA_TFACTOR: src = m_factor; break;
    case D3DTA_SPECULAR: src = attr + kSpecular; break;
    default: src = temp; break;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = src[i];
    if (arg & D3DTA_COMPLEMENT)
        for (int i = 0; i < 4; ++i)
            out[i] = 1.0f - out[i];
    if (arg & D3DTA_ALPHAREPLICATE)
        out[0] = out[1] = out[2] = out[3];
}

// One operation on one channel group; alpha-using operations read alpha
// from the arguments' fourth components.
float Operate(DWORD op, const float a1[4], const float a2[4], const float a0[4], int i, const float diffuseA,
              const float textureA, const float factorA, const float currentA) {
    float x = a1[i], y = a2[i];
    switch (op) {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return x * y;
    case D3DTOP_MODULATE2X: return 2.0f * x * y;
    case D3DTOP_MODULATE4X: return 4.0f * x * y;
    case D3DTOP_ADD: return x + y;
    case D3DTOP_ADDSIGNED: return x + y - 0.5f;
    case D3DTOP_ADDSIGNED2X: return 2.0f * (x + y - 0.5f);
    case D3DTOP_SUBTRACT: return x - y;
    case D3DTOP_ADDSMOOTH: return x + y - x * y;
    case D3DTOP_BLENDDIFFUSEALPHA: return x * diffuseA + y * (1.0f - diffuseA);
    case D3DTOP_BLENDTEXTUREALPHA: return x * textureA + y * (1.0f - textureA);
    case D3DTOP_BLENDFACTORALPHA: return x * factorA + y * (1.0f - factorA);
    case D3DTOP_BLENDTEXTUREALPHAPM: return x + y * (1.0f - textureA);
    case D3DTOP_BLENDCURRENTALPHA: return x * currentA + y * (1.0f - currentA);
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return i == 3 ? x * y : x + a1[3] * y;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return i == 3 ? x * y : x * y + a1[3];
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return i == 3 ? x * y : (1.0f - a1[3]) * y + x;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return i == 3 ? x * y : (1.0f - x) * y + a1[3];
    case D3DTOP_DOTPRODUCT3: {
        float d = 4.0f * ((a1[0] - 0.5f) * (a2[0] - 0.5f) + (a1[1] - 0.5f) * (a2[1] - 0.5f) +
                          (a1[2] - 0.5f) * (a2[2] - 0.5f));
        return d;
    }
    case D3DTOP_MULTIPLYADD: return a0[i] + x * y;
    case D3DTOP_LERP: return a0[i] * x + (1.0f - a0[i]) * y;
    default: return x;  // PREMODULATE and the bump operations pass the first argument
    }
}

// A pixel program source's modifier, applied after the swizzle.
void SourceModifier(DWORD token, float v[4]) {
    switch (token >> 24 & 0xF) {
    case 1: for (int i = 0; i < 4; ++i) v[i] = -v[i]; break;                     // negate
    case 2: for (int i = 0; i < 4; ++i) v[i] = v[i] - 0.5f; break;               // bias
    case 3: for (int i = 0; i < 4; ++i) v[i] = 0.5f - v[i]; break;               // negated bias
    case 4: for (int i = 0; i < 4; ++i) v[i] = 2.0f * (v[i] - 0.5f); break;      // bx2
    case 5: for (int i = 0; i < 4; ++i) v[i] = -2.0f * (v[i] - 0.5f); break;     // negated bx2
    case 6: for (int i = 0; i < 4; ++i) v[i] = 1.0f - v[i]; break;               // invert
    default: break;
    }
}

// A pixel program's constants as its arithmetic sees them: within -1..1.
void PsConstants(const float (*set)[4], float c[8][4]) {
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 4; ++j)
            c[k][j] = std::clamp(set[k][j], -1.0f, 1.0f);
}

// Steps over a comment, or a def (which sets its constant, within the
// range), at token i; the end token or running out ends the program.
enum class PsStep { Instruction, Skipped, End };
PsStep PsSkip(const std::vector<DWORD> &tk, size_t *i, float c[8][4]) {
    uint32_t op = tk[*i] & 0xFFFF;
    if (op == 0xFFFF)
        return PsStep::End;
    if (op == 0xFFFE) {
        *i += 1 + ((tk[*i] >> 16) & 0x7FFF);
        return PsStep::Skipped;
    }
    if (op == 81) {
        if (*i + 5 < tk.size())
            for (int k = 0; k < 4; ++k)
                c[tk[*i + 1] & 7][k] = std::clamp(AsFloat(tk[*i + 2 + k]), -1.0f, 1.0f);
        *i += 6;
        return PsStep::Skipped;
    }
    return PsStep::Instruction;
}

// The texture instructions of a pixel program come before its arithmetic
// and read only texture registers, coordinates and constants, so they run
// first for the four pixels of a quad together.
void CDraw::PixelTextures(const Quad &q, float t[4][kStages][4]) {
    memset(t, 0, sizeof(float) * 4 * kStages * 4);
    const std::vector<DWORD> &tk = m_ps->tokens;
    static const float kZero[4] = {0, 0, 0, 0};
    auto coords = [&](int k, uint32_t stage) { return q.attr[k] + kTex + stage * 4; };
    auto dot3 = [](const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // Samples stage m at per-pixel coordinates, or leaves 0 without a texture.
    auto sample = [&](uint32_t m, const float c[4][4]) {
        for (int k = 0; k < 4; ++k) {
            if (m_tex[m].data)
                SampleAt(m, c, k, t[k][m]);
            else
                memcpy(t[k][m], kZero, sizeof kZero);
        }
    };
    // Constants as the arithmetic sees them, def included.
    float consts[8][4];
    PsConstants(m_psConstants, consts);
    size_t i = 1;
    while (i < tk.size()) {
        PsStep step = PsSkip(tk, &i, consts);
        if (step == PsStep::End)
            break;
        if (step == PsStep::Skipped)
            continue;
        uint32_t op = tk[i] & 0xFFFF;
        // Operand count from the tokens that follow (parameter tokens have
        // the top bit set); creation validated the program.
        size_t n = 0;
        while (i + 1 + n < tk.size() && (tk[i + 1 + n] & 0x80000000u))
            ++n;
        if (op < 64 || op > 77 || n == 0) {
            i += 1 + n;
            continue;
        }
        uint32_t m = tk[i + 1] & 3;
        DWORD srcToken = n > 1 ? tk[i + 2] : 0;
        uint32_t r = srcToken & 3;
        // The source texture register with its modifier, per pixel.
        float src[4][4];
        for (int k = 0; k < 4; ++k) {
            memcpy(src[k], t[k][r], sizeof src[k]);
            SourceModifier(srcToken, src[k]);
        }
        float c[4][4] = {};
        switch (op) {
        case 64:  // texcoord: the coordinates clamped to 0..1
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 3; ++j)
                    t[k][m][j] = std::clamp(coords(k, m)[j], 0.0f, 1.0f);
                t[k][m][3] = 1.0f;
            }
            break;
        case 66:  // tex: the stage's own coordinates
            for (int k = 0; k < 4; ++k)
                if (m_tex[m].data)
                    Sample(m, q, k, t[k][m]);
            break;
        case 67:    // texbem
        case 68: {  // texbeml
            for (int k = 0; k < 4; ++k) {
                memcpy(c[k], coords(k, m), sizeof c[k]);
                BumpOffset(m_ss[m], src[k], c[k]);
            }
            sample(m, c);
            if (op == 68)
                for (int k = 0; k < 4; ++k) {
                    float l = BumpLuminance(m_ss[m], src[k]);
                    for (int j = 0; j < 3; ++j)
                        t[k][m][j] *= l;
                }
            break;
        }
        case 69:  // texreg2ar: (alpha, red) of the source
        case 70:  // texreg2gb: (green, blue)
            for (int k = 0; k < 4; ++k) {
                c[k][0] = op == 69 ? src[k][3] : src[k][1];
                c[k][1] = op == 69 ? src[k][0] : src[k][2];
            }
            sample(m, c);
            break;
        case 71:  // texm3x2pad, texm3x3pad: one row of the matrix
        case 73:
            for (int k = 0; k < 4; ++k) {
                t[k][m][0] = dot3(coords(k, m), src[k]);
                t[k][m][1] = t[k][m][2] = t[k][m][3] = 0.0f;
            }
            break;
        case 72:  // texm3x2tex: (pad row, this row)
            for (int k = 0; k < 4; ++k) {
                c[k][0] = m >= 1 ? t[k][m - 1][0] : 0.0f;
                c[k][1] = dot3(coords(k, m), src[k]);
            }
            sample(m, c);
            break;
        case 74:    // texm3x3tex: the transformed vector
        case 76:    // texm3x3spec: its reflection of a constant eye ray
        case 77: {  // texm3x3vspec: of the eye ray in the coordinates' fourth components
            for (int k = 0; k < 4; ++k) {
                float nv[3] = {m >= 2 ? t[k][m - 2][0] : 0.0f, m >= 1 ? t[k][m - 1][0] : 0.0f,
                               dot3(coords(k, m), src[k])};
                if (op == 74) {
                    memcpy(c[k], nv, sizeof nv);
                    continue;
                }
                float e[3];
                if (op == 76) {
                    const float *ec = n > 2 ? consts[tk[i + 3] & 7] : kZero;
                    memcpy(e, ec, sizeof e);
                } else {
                    for (uint32_t j = 0; j < 3; ++j)
                        e[j] = m >= 2 ? coords(k, m - 2 + j)[3] : 0.0f;
                }
                // R = 2 (N.E) / (N.N) N - E
                float nn = dot3(nv, nv), scale = nn != 0.0f ? 2.0f * dot3(nv, e) / nn : 0.0f;
                for (int j = 0; j < 3; ++j)
                    c[k][j] = scale * nv[j] - e[j];
            }
            sample(m, c);
            break;
        }
        default: break;  // texkill acts in the arithmetic pass
        }
        i += 1 + n;
    }
}

// The pixel program interpreter (ps_1_0/1_1, validated at creation).
// Arithmetic registers keep the -1..1 range of these versions; texture
// registers hold samples or clamped coordinates.
bool CDraw::RunPixelProgram(const float attr[kAttrs], const float tex[kStages][4], float colour[4]) const {
    float r[2][4] = {}, t[4][4] = {}, v[2][4], c[8][4];
    for (int i = 0; i < 4; ++i) {
        v[0][i] = attr[kDiffuse + i];
        v[1][i] = attr[kSpecular + i];
    }
    PsConstants(m_psConstants, c);
    const std::vector<DWORD> &tk = m_ps->tokens;
    auto reg = [&](DWORD token) -> float * {
        uint32_t type = token >> 28 & 7, num = token & 0x7FF;
        switch (type) {
        case 0: return num < 2 ? r[num] : nullptr;
        case 1: return num < 2 ? v[num] : nullptr;
        case 2: return num < 8 ? c[num] : nullptr;
        case 3: return num < 4 ? t[num] : nullptr;
        default: return nullptr;
        }
    };
    // A co-issued instruction reads the registers as they were before its
    // partner wrote them.
    float before[2][4] = {}, beforeT[4][4] = {};
    bool coissue = false;
    auto source = [&](DWORD token, float out[4]) {
        const float *p = reg(token);
        if (coissue && p) {
            uint32_t type = token >> 28 & 7, n = token & 0x7FF;
            if (type == 0)
                p = before[n];
            else if (type == 3)
                p = beforeT[n];
        }
        static const float kZero[4] = {0, 0, 0, 0};
        if (!p)
            p = kZero;
        for (int i = 0; i < 4; ++i)
            out[i] = p[(token >> (16 + 2 * i)) & 3];
        SourceModifier(token, out);
    };
    size_t i = 1;
    while (i < tk.size()) {
        PsStep step = PsSkip(tk, &i, c);
        if (step == PsStep::End)
            break;
        if (step == PsStep::Skipped)
            continue;
        DWORD ins = tk[i];
        uint32_t op = ins & 0xFFFF;
        int sources = 0;
        switch (op) {
        case 0: sources = -1; break;  // nop: no operands
        case 1: case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 77: sources = 1; break;
        case 2: case 3: case 5: case 8: case 76: sources = 2; break;
        case 4: case 18: case 80: sources = 3; break;
        default: sources = 0; break;  // tex, texcoord, texkill
        }
        if (sources < 0) {
            ++i;
            continue;
        }
        if (i + 1 + size_t(sources) >= tk.size())
            break;
        DWORD dst = tk[i + 1];
        float *d = reg(dst);
        uint32_t num = dst & 3;
        coissue = (ins & 0x40000000u) != 0;
        if (!coissue) {
            memcpy(before, r, sizeof r);
            memcpy(beforeT, t, sizeof t);
        }
        float a[4] = {}, b[4] = {}, e[4] = {}, out[4] = {};
        if (sources > 0)
            source(tk[i + 2], a);
        if (sources > 1)
            source(tk[i + 3], b);
        if (sources > 2)
            source(tk[i + 4], e);
        bool arithmetic = true;
        switch (op) {
        case 64: case 66: case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 76:
        case 77:
            // Texture instructions: their results were computed for the
            // quad before the arithmetic.
            memcpy(out, tex[num], sizeof out);
            arithmetic = false;
            break;
        case 65:  // texkill: any of x, y, z below 0 drops the pixel
            for (int k = 0; k < 3; ++k)
                if (attr[kTex + num * 4 + k] < 0.0f)
                    return false;
            i += 2;
            continue;
        case 1: memcpy(out, a, sizeof out); break;
        case 2: for (int k = 0; k < 4; ++k) out[k] = a[k] + b[k]; break;
        case 3: for (int k = 0; k < 4; ++k) out[k] = a[k] - b[k]; break;
        case 4: for (int k = 0; k < 4; ++k) out[k] = a[k] * b[k] + e[k]; break;
        case 5: for (int k = 0; k < 4; ++k) out[k] = a[k] * b[k]; break;
        case 8: out[0] = out[1] = out[2] = out[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
        case 18: for (int k = 0; k < 4; ++k) out[k] = a[k] * b[k] + (1.0f - a[k]) * e[k]; break;
        case 80: for (int k = 0; k < 4; ++k) out[k] = a[k] > 0.5f ? b[k] : e[k]; break;
        default: arithmetic = false; break;
        }
        if (arithmetic) {
            int shift = int(dst >> 24 & 0xF);
            if (shift >= 8)
                shift -= 16;
            float scale = shift >= 0 ? float(1 << shift) : 1.0f / float(1 << -shift);
            bool saturate = (dst >> 20 & 0xF) == 1;
            for (int k = 0; k < 4; ++k) {
                out[k] *= scale;
                out[k] = saturate ? std::clamp(out[k], 0.0f, 1.0f) : std::clamp(out[k], -1.0f, 1.0f);
            }
        }
        if (d) {
            uint32_t mask = dst >> 16 & 0xF;
            for (int k = 0; k < 4; ++k)
                if (mask & (1u << k))
                    d[k] = out[k];
        }
        i += 2 + size_t(sources);
    }
    for (int k = 0; k < 4; ++k)
        colour[k] = std::clamp(r[0][k], 0.0f, 1.0f);
    return true;
}

bool CDraw::StageSamples(uint32_t s) const {
    if (!m_tex[s].data)
        return false;
    if (m_ss[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP || m_ss[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)
        return true;
    for (DWORD st :
         {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
        if ((m_ss[s][st] & D3DTA_SELECTMASK) == D3DTA_TEXTURE)
            return true;
    return false;
}

void CDraw::ShadeQuad(Quad &q, uint32_t covered, int32_t x, int32_t y) {
    float tex[4][kStages][4] = {};
    if (m_ps)
        PixelTextures(q, tex);
    for (uint32_t s = 0; s < (m_ps ? 0u : m_stages); ++s) {
        if (!StageSamples(s))
            continue;
        // The next stage's bump offsets come from every pixel of the quad.
        bool bump =
            m_ss[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP || m_ss[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE;
        for (int k = 0; k < 4; ++k)
            if (bump || (covered & (1u << k)))
                Sample(s, q, k, tex[k][s]);
        if (s > 0 && m_ss[s - 1][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)
            for (int k = 0; k < 4; ++k) {
                float l = BumpLuminance(m_ss[s - 1], m_bump[k]);
                for (int j = 0; j < 3; ++j)
                    tex[k][s][j] *= l;
            }
        if (bump)
            for (int k = 0; k < 4; ++k)
                memcpy(m_bump[k], tex[k][s], sizeof m_bump[k]);
    }
    for (int k = 0; k < 4; ++k)
        if (covered & (1u << k))
            Pixel(q.attr[k], tex[k], q.z[k], x + (k & 1), y + (k >> 1));
}

void CDraw::Pixel(const float attr[kAttrs], const float tex[kStages][4], float z, int32_t x, int32_t y) {
    static const float kZero[4] = {0, 0, 0, 0};
    float cur[4] = {attr[kDiffuse], attr[kDiffuse + 1], attr[kDiffuse + 2], attr[kDiffuse + 3]};
    float temp[4] = {0, 0, 0, 0};
    if (m_ps && !RunPixelProgram(attr, tex, cur))
        return;  // texkill
    for (uint32_t s = 0; s < (m_ps ? 0u : m_stages); ++s) {
        const DWORD *st = m_ss[s];
        const float *t = m_tex[s].data ? tex[s] : kZero;
        if (!m_tex[s].data) {
            // A stage without a texture reads TEXTURE as opaque white.
            static const float kWhite[4] = {1, 1, 1, 1};
            t = kWhite;
        }
        if (st[D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP || st[D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)
            continue;  // its texture only moves the next stage's coordinates
        float c1[4], c2[4], c0[4], a1[4], a2[4], a0[4];
        Arg(st[D3DTSS_COLORARG1], cur, t, attr, temp, c1);
        Arg(st[D3DTSS_COLORARG2], cur, t, attr, temp, c2);
        Arg(st[D3DTSS_COLORARG0], cur, t, attr, temp, c0);
        Arg(st[D3DTSS_ALPHAARG1], cur, t, attr, temp, a1);
        Arg(st[D3DTSS_ALPHAARG2], cur, t, attr, temp, a2);
        Arg(st[D3DTSS_ALPHAARG0], cur, t, attr, temp, a0);
        float out[4];
        float dA = attr[kDiffuse + 3], tA = t[3], fA = m_factor[3], cA = cur[3];
        DWORD op = st[D3DTSS_COLOROP];
        for (int i = 0; i < 3; ++i)
            out[i] = Operate(op, c1, c2, c0, i, dA, tA, fA, cA);
        if (op == D3DTOP_DOTPRODUCT3) {
            out[3] = out[0];
        } else {
            DWORD aop = st[D3DTSS_ALPHAOP];
            out[3] = aop == D3DTOP_DISABLE ? cur[3] : Operate(aop, a1, a2, a0, 3, dA, tA, fA, cA);
        }
        for (float &o : out)
            o = std::clamp(o, 0.0f, 1.0f);
        float *dest = (st[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? temp : cur;
        memcpy(dest, out, sizeof out);
    }
    float colour[4] = {cur[0], cur[1], cur[2], cur[3]};
    if (m_rs[D3DRS_SPECULARENABLE])
        for (int i = 0; i < 3; ++i)
            colour[i] = std::min(1.0f, colour[i] + attr[kSpecular + i]);
    if (m_rs[D3DRS_FOGENABLE]) {
        float f = attr[kFog];
        DWORD table = m_rs[D3DRS_FOGTABLEMODE];
        if (table != D3DFOG_NONE) {
            // Pixel fog on eye depth, taken as w.
            float d = attr[kW];
            float start = AsFloat(m_rs[D3DRS_FOGSTART]), end = AsFloat(m_rs[D3DRS_FOGEND]);
            float density = AsFloat(m_rs[D3DRS_FOGDENSITY]);
            if (table == D3DFOG_LINEAR)
                f = end != start ? (end - d) / (end - start) : 1.0f;
            else if (table == D3DFOG_EXP)
                f = std::exp(-density * d);
            else
                f = std::exp(-(density * d) * (density * d));
        }
        f = std::clamp(f, 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
            colour[i] = f * colour[i] + (1.0f - f) * m_fogColor[i];
    }
    if (m_rs[D3DRS_ALPHATESTENABLE]) {
        float a = float(Round(colour[3], 255));
        if (!Compare(m_rs[D3DRS_ALPHAFUNC], a, float(m_rs[D3DRS_ALPHAREF] & 255)))
            return;
    }
    // Stencil and depth.
    uint8_t *dp = nullptr;
    uint32_t dv = 0, stored = 0, stencil = 0;
    bool d24 = false;
    if (m_depth) {
        d24 = m_depth->format->bytes == 4;
        dp = m_depth->bytes.data() + size_t(y) * m_depth->layout.pitch + size_t(x) * m_depth->format->bytes;
        memcpy(&dv, dp, m_depth->format->bytes);
        stored = d24 ? dv >> 8 : dv;
        stencil = d24 ? dv & 255 : 0;
    }
    uint32_t zq = m_depth ? DepthValue(z) : 0;
    bool zPass = m_zFunc == D3DCMP_ALWAYS || Compare(m_zFunc, float(zq), float(stored));
    if (m_stencil) {
        uint32_t ref = m_rs[D3DRS_STENCILREF] & 255, mask = m_rs[D3DRS_STENCILMASK] & 255;
        bool sPass = Compare(m_rs[D3DRS_STENCILFUNC], float(ref & mask), float(stencil & mask));
        DWORD op = !sPass ? m_rs[D3DRS_STENCILFAIL] : !zPass ? m_rs[D3DRS_STENCILZFAIL] : m_rs[D3DRS_STENCILPASS];
        uint32_t next = StencilOp(op, stencil, ref);
        uint32_t wmask = m_rs[D3DRS_STENCILWRITEMASK] & 255;
        stencil = (stencil & ~wmask) | (next & wmask);
        dv = (dv & ~0xFFu) | stencil;
        memcpy(dp, &dv, 4);
        if (!sPass)
            return;
    }
    if (!zPass)
        return;
    if (m_zWrite) {
        dv = d24 ? (zq << 8 | (dv & 255)) : zq;
        memcpy(dp, &dv, m_depth->format->bytes);
    }
    DWORD mask = m_rs[D3DRS_COLORWRITEENABLE] & 15;
    if (m_rs[D3DRS_ALPHABLENDENABLE]) {
        float dst[4];
        ReadTexel(*m_target, uint32_t(x), uint32_t(y), dst);
        DWORD sb = m_rs[D3DRS_SRCBLEND], db = m_rs[D3DRS_DESTBLEND];
        if (sb == D3DBLEND_BOTHSRCALPHA) {
            db = D3DBLEND_INVSRCALPHA;
        } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
            sb = D3DBLEND_INVSRCALPHA;
            db = D3DBLEND_SRCALPHA;
        }
        float fs[4], fd[4];
        BlendFactor(sb, colour, dst, fs);
        BlendFactor(db, colour, dst, fd);
        for (int i = 0; i < 4; ++i) {
            float s = colour[i] * fs[i], d = dst[i] * fd[i];
            switch (m_rs[D3DRS_BLENDOP]) {
            case D3DBLENDOP_SUBTRACT: colour[i] = s - d; break;
            case D3DBLENDOP_REVSUBTRACT: colour[i] = d - s; break;
            case D3DBLENDOP_MIN: colour[i] = std::min(colour[i], dst[i]); break;
            case D3DBLENDOP_MAX: colour[i] = std::max(colour[i], dst[i]); break;
            default: colour[i] = s + d; break;
            }
        }
    }
    if (mask)
        WriteTarget(*m_target, uint32_t(x), uint32_t(y), colour, mask);
}


// Specialised pixel loops -------------------------------------------------------------
// For the states most draws use (one texture stage selecting or modulating
// texture, diffuse and factor; point or bilinear sampling of one level of an
// A8R8G8B8, X8R8G8B8, A4R4G4B4 or block texture; optional alpha test;
// optional depth test and depth writes; no stencil, fog or specular; opaque
// or source-alpha blending into an 8-bit target) a loop without the general
// path's choices. It evaluates the very same float expressions in the same
// order, so its bits equal the general path's (the tests draw random scenes
// both ways).
// The states they leave without a pixel program, bump mapping, cube or
// volume textures, projected coordinates or anisotropic filtering (several
// stages, three-byte texels, other blending, table fog: the sky, clouds,
// water and additive props of a map) take the stage quads, which sample each
// stage by a loop of its format and leave the pixel pipeline to Pixel.
std::atomic<bool> g_fastPaths{true};
std::atomic<bool> g_wideLoops{true};

bool HaveAvx2() {
#if defined(__x86_64__)
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
#else
    return false;
#endif
}
std::atomic<uint64_t> g_fastDraws{0};

// Channel values as ReadTexel computes them (v / (2^bits - 1)), looked up.
struct UnormTables {
    float eight[256];
    float four[16];
    UnormTables() {
        for (uint32_t i = 0; i < 256; ++i)
            eight[i] = Unorm(i, 8);
        for (uint32_t i = 0; i < 16; ++i)
            four[i] = Unorm(i, 4);
    }
};
const UnormTables g_unorm;

// The whole block as ARGB bytes, by DecodeBlockTexel's arithmetic (which
// stays the reference the loops are compared against).
void DecodeBlock(const uint8_t *block, D3DFORMAT format, uint32_t out[16]) {
    const uint8_t *colour = format == D3DFMT_DXT1 ? block : block + 8;
    uint16_t c0 = uint16_t(colour[0] | colour[1] << 8), c1 = uint16_t(colour[2] | colour[3] << 8);
    uint32_t bits = uint32_t(colour[4]) | uint32_t(colour[5]) << 8 | uint32_t(colour[6]) << 16 |
                    uint32_t(colour[7]) << 24;
    uint32_t a[3], b[3];
    Rgb565(c0, a);
    Rgb565(c1, b);
    bool three = format == D3DFMT_DXT1 && c0 <= c1;
    auto pack = [](uint32_t alpha, uint32_t r, uint32_t g, uint32_t bl) { return alpha << 24 | r << 16 | g << 8 | bl; };
    uint32_t palette[4];
    palette[0] = pack(255, a[0], a[1], a[2]);
    palette[1] = pack(255, b[0], b[1], b[2]);
    if (three) {
        palette[2] = pack(255, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        palette[3] = 0;  // transparent black
    } else {
        palette[2] = pack(255, (2 * a[0] + b[0]) / 3, (2 * a[1] + b[1]) / 3, (2 * a[2] + b[2]) / 3);
        palette[3] = pack(255, (a[0] + 2 * b[0]) / 3, (a[1] + 2 * b[1]) / 3, (a[2] + 2 * b[2]) / 3);
    }
    for (uint32_t n = 0; n < 16; ++n)
        out[n] = palette[bits >> (2 * n) & 3];
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (uint32_t n = 0; n < 16; ++n)
            out[n] = (out[n] & 0xFFFFFFu) | uint32_t(block[n / 2] >> (4 * (n & 1)) & 15) * 17 << 24;
    } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        uint32_t a0 = block[0], a1 = block[1], alpha[8] = {a0, a1};
        for (uint32_t code = 2; code < 8; ++code) {
            if (a0 > a1)
                alpha[code] = ((8 - code) * a0 + (code - 1) * a1) / 7;
            else if (code < 6)
                alpha[code] = ((6 - code) * a0 + (code - 1) * a1) / 5;
            else
                alpha[code] = code == 6 ? 0 : 255;
        }
        uint64_t codes = 0;
        for (int i = 0; i < 6; ++i)
            codes |= uint64_t(block[2 + i]) << (8 * i);
        for (uint32_t n = 0; n < 16; ++n)
            out[n] = (out[n] & 0xFFFFFFu) | alpha[codes >> (3 * n) & 7] << 24;
    }
}

// Texel (x, y) of a block level through the thread's decoded blocks.
inline uint32_t BlockTexel(FastBlocks &b, uint32_t x, uint32_t y) {
    uint32_t bx = x >> 2, by = y >> 2;
    uint32_t slot = (by % FastBlocks::kSide) * FastBlocks::kSide + bx % FastBlocks::kSide;
    uint64_t key = uint64_t(b.generation) << 32 | (by * b.pitch + bx * b.blockBytes);
    if (b.tag[slot] != key)
        FastDecodeBlock(b, bx, by);
    return b.window[(y % FastBlocks::kWindow) * FastBlocks::kWindow + x % FastBlocks::kWindow];
}

FastBlocks &FastBlocksFor(const Image &image) {
    return IPlatD3d::FastBlocksFor(image.bytes.data(), image.layout.pitch, image.format->format);
}

// kFormat DXT1 stands for every block format, read through blocks.
template <D3DFORMAT kFormat>
inline void FastTexel(const Image &image, FastBlocks *blocks, uint32_t x, uint32_t y, float out[4]) {
    if constexpr (kFormat == D3DFMT_DXT1) {
        uint32_t v = BlockTexel(*blocks, x, y);
        out[0] = g_unorm.eight[v >> 16 & 255];
        out[1] = g_unorm.eight[v >> 8 & 255];
        out[2] = g_unorm.eight[v & 255];
        out[3] = g_unorm.eight[v >> 24];
        return;
    }
    const uint8_t *p = image.bytes.data() + size_t(y) * image.layout.pitch;
    if constexpr (kFormat == D3DFMT_R8G8B8) {
        // Three bytes, blue first; opaque.
        const uint8_t *texel = p + size_t(x) * 3;
        out[0] = g_unorm.eight[texel[2]];
        out[1] = g_unorm.eight[texel[1]];
        out[2] = g_unorm.eight[texel[0]];
        out[3] = 1.0f;
    } else if constexpr (kFormat == D3DFMT_A4R4G4B4) {
        uint16_t v;
        memcpy(&v, p + size_t(x) * 2, 2);
        out[0] = g_unorm.four[v >> 8 & 15];
        out[1] = g_unorm.four[v >> 4 & 15];
        out[2] = g_unorm.four[v & 15];
        out[3] = g_unorm.four[v >> 12 & 15];
    } else {
        uint32_t v;
        memcpy(&v, p + size_t(x) * 4, 4);
        out[0] = g_unorm.eight[v >> 16 & 255];
        out[1] = g_unorm.eight[v >> 8 & 255];
        out[2] = g_unorm.eight[v & 255];
        out[3] = kFormat == D3DFMT_A8R8G8B8 ? g_unorm.eight[v >> 24] : 1.0f;
    }
}

// Address without its divisions where the size is a power of two (the same
// values: for such sizes the folded remainder is the low bits).
inline int32_t FastAddress(int32_t i, int32_t size, DWORD mode) {
    if ((size & (size - 1)) == 0) {
        if (mode == D3DTADDRESS_WRAP)
            return i & (size - 1);
        if (mode == D3DTADDRESS_MIRROR) {
            int32_t m = i & (2 * size - 1);
            return m < size ? m : 2 * size - 1 - m;
        }
    }
    if (mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER)
        return std::clamp(i, 0, size - 1);
    return Address(i, size, mode);
}

// Floor as the general path takes it (bounded to +-1e9, then rounded down),
// by truncation: the same integer for every finite value.
inline int32_t FastFloor(float v) {
    v = std::clamp(v, -1.0e9f, 1.0e9f);
    int32_t t = int32_t(v);
    return float(t) > v ? t - 1 : t;
}

// SampleLevel for one format.
template <D3DFORMAT kFormat, bool kLinear>
__attribute__((always_inline)) inline void FastSample(const Image &image, FastBlocks *blocks, float u, float v, DWORD addressU,
                                                      DWORD addressV, float out[4]) {
    int32_t w = int32_t(image.layout.width), h = int32_t(image.layout.height);
    if (!std::isfinite(u) || !std::isfinite(v)) {
        FastTexel<kFormat>(image, blocks, 0, 0, out);
        return;
    }
    float x = u * float(w), y = v * float(h);
    if constexpr (!kLinear) {
        FastTexel<kFormat>(image, blocks, uint32_t(FastAddress(FastFloor(x), w, addressU)), uint32_t(FastAddress(FastFloor(y), h, addressV)),
                           out);
    } else {
        x -= 0.5f;
        y -= 0.5f;
        int32_t x0 = FastFloor(x), y0 = FastFloor(y);
        float fx = x - float(x0), fy = y - float(y0);
        uint32_t xa = uint32_t(FastAddress(x0, w, addressU)), xb = uint32_t(FastAddress(x0 + 1, w, addressU));
        uint32_t ya = uint32_t(FastAddress(y0, h, addressV)), yb = uint32_t(FastAddress(y0 + 1, h, addressV));
        float t[4][4];
        FastTexel<kFormat>(image, blocks, xa, ya, t[0]);
        FastTexel<kFormat>(image, blocks, xb, ya, t[1]);
        FastTexel<kFormat>(image, blocks, xa, yb, t[2]);
        FastTexel<kFormat>(image, blocks, xb, yb, t[3]);
        for (int c = 0; c < 4; ++c) {
            float top = t[0][c] + (t[1][c] - t[0][c]) * fx;
            float bottom = t[2][c] + (t[3][c] - t[2][c]) * fx;
            out[c] = top + (bottom - top) * fy;
        }
    }
}

inline float FastOperate(DWORD op, float x, float y) {
    return op == D3DTOP_MODULATE ? x * y : op == D3DTOP_SELECTARG1 ? x : y;
}


#if defined(__SSE2__)
// Four pixels of a row at once: the same operations as the scalar loop, lane
// by lane (SSE2 single precision is IEEE single; the int64 edge values are
// converted one by one as there). Samples and the alpha test stay scalar.
inline __m128 ClampUnit(__m128 v) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 below = _mm_cmplt_ps(v, zero), above = _mm_cmplt_ps(one, v);
    // std::clamp: a value that is not a number stays one.
    return _mm_or_ps(_mm_andnot_ps(_mm_or_ps(below, above), v), _mm_and_ps(above, one));
}

// Round(v, 255) of four values: 0 unless v > 0, else min(v, 1) * 255 + 0.5
// truncated.
inline __m128i RoundByte(__m128 v) {
    __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
    __m128 r = _mm_add_ps(_mm_mul_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    return _mm_and_si128(_mm_cvttps_epi32(r), _mm_castps_si128(positive));
}

inline __m128 FastOperate4(DWORD op, __m128 x, __m128 y) {
    return op == D3DTOP_MODULATE ? _mm_mul_ps(x, y) : op == D3DTOP_SELECTARG1 ? x : y;
}

template <D3DFORMAT kTexture, bool kLinear, bool kBlend, D3DFORMAT kTarget>
void FastRowSse(const CDraw &d, const CDraw::FastSetup &f, FastBlocks *blocks, int64_t e[3], const int64_t step[3],
                int32_t py, uint8_t *row) {
    const CDraw::Fast &fp = d.FastState();
    const float *a = f.v[0]->a, *b = f.v[1]->a, *c = f.v[2]->a;
    const __m128 area = _mm_set1_ps(f.area);
    const __m128 r0 = _mm_set1_ps(f.rhw[0]), r1 = _mm_set1_ps(f.rhw[1]), r2 = _mm_set1_ps(f.rhw[2]);
    const __m128 one = _mm_set1_ps(1.0f);
    const float *factor = d.Factor();
    for (int32_t px = f.x0; px <= f.x1; px += 4) {
        alignas(16) float e0[4], e1[4], e2[4];
        unsigned covered = 0;
        for (int j = 0; j < 4; ++j) {
            int64_t a0 = e[0] - j * step[0], a1 = e[1] - j * step[1], a2 = e[2] - j * step[2];
            if (px + j <= f.x1 && a0 + f.bias[0] >= 0 && a1 + f.bias[1] >= 0 && a2 + f.bias[2] >= 0)
                covered |= 1u << j;
        }
        if (covered)
            for (int j = 0; j < 4; ++j) {
                e0[j] = float(e[0] - j * step[0]);
                e1[j] = float(e[1] - j * step[1]);
                e2[j] = float(e[2] - j * step[2]);
            }
        e[0] -= 4 * step[0];
        e[1] -= 4 * step[1];
        e[2] -= 4 * step[2];
        if (!covered)
            continue;
        __m128 w0 = _mm_div_ps(_mm_load_ps(e1), area), w1 = _mm_div_ps(_mm_load_ps(e2), area),
               w2 = _mm_div_ps(_mm_load_ps(e0), area);
        __m128 pw = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, r0), _mm_mul_ps(w1, r1)), _mm_mul_ps(w2, r2));
        __m128 nonzero = _mm_cmpneq_ps(pw, _mm_setzero_ps());
        __m128 inv = _mm_and_ps(_mm_div_ps(one, pw), nonzero);
        __m128 p0 = _mm_mul_ps(_mm_mul_ps(w0, r0), inv), p1 = _mm_mul_ps(_mm_mul_ps(w1, r1), inv),
               p2 = _mm_mul_ps(_mm_mul_ps(w2, r2), inv);
        auto lerp = [&](int i) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[i]), p0), _mm_mul_ps(_mm_set1_ps(b[i]), p1)),
                              _mm_mul_ps(_mm_set1_ps(c[i]), p2));
        };
        __m128 diffuse[4] = {lerp(kDiffuse), lerp(kDiffuse + 1), lerp(kDiffuse + 2), lerp(kDiffuse + 3)};
        __m128 tex[4];
        if constexpr (kTexture == D3DFMT_UNKNOWN) {
            tex[0] = tex[1] = tex[2] = tex[3] = one;
        } else {
            alignas(16) float u[4], v[4], t[4][4] = {};
            _mm_store_ps(u, lerp(kTex));
            _mm_store_ps(v, lerp(kTex + 1));
            for (int j = 0; j < 4; ++j)
                if (covered >> j & 1) {
                    float texel[4];
                    FastSample<kTexture, kLinear>(*fp.texture, blocks, u[j], v[j], fp.addressU, fp.addressV, texel);
                    for (int k = 0; k < 4; ++k)
                        t[k][j] = texel[k];
                }
            for (int k = 0; k < 4; ++k)
                tex[k] = _mm_load_ps(t[k]);
        }
        const __m128 fac[4] = {_mm_set1_ps(factor[0]), _mm_set1_ps(factor[1]), _mm_set1_ps(factor[2]),
                               _mm_set1_ps(factor[3])};
        const __m128 *src[3] = {diffuse, tex, fac};
        __m128 colour[4];
        for (int i = 0; i < 3; ++i)
            colour[i] = ClampUnit(FastOperate4(fp.colorOp, src[fp.colorArg[0]][i], src[fp.colorArg[1]][i]));
        colour[3] = ClampUnit(fp.alphaOp == D3DTOP_DISABLE
                                  ? diffuse[3]
                                  : FastOperate4(fp.alphaOp, src[fp.alphaArg[0]][3], src[fp.alphaArg[1]][3]));
        if (fp.alphaTest) {
            alignas(16) int32_t alpha[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(alpha), RoundByte(colour[3]));
            for (int j = 0; j < 4; ++j)
                if (!Compare(fp.alphaFunc, float(uint32_t(alpha[j])), fp.alphaRef))
                    covered &= ~(1u << j);
            if (!covered)
                continue;
        }
        if (fp.depth) {
            alignas(16) float z[4];
            _mm_store_ps(
                z, _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(f.z[0]), w0), _mm_mul_ps(_mm_set1_ps(f.z[1]), w1)),
                              _mm_mul_ps(_mm_set1_ps(f.z[2]), w2)));
            for (int j = 0; j < 4; ++j)
                if (covered >> j & 1 && !d.DepthTest(z[j], px + j, py))
                    covered &= ~(1u << j);
            if (!covered)
                continue;
        }
        uint8_t *out = row + size_t(px) * 4;
        if constexpr (kBlend) {
            alignas(16) int32_t old[4] = {};
            for (int j = 0; j < 4; ++j)
                if (covered >> j & 1)
                    memcpy(&old[j], out + 4 * j, 4);
            __m128i o = _mm_load_si128(reinterpret_cast<const __m128i *>(old));
            const __m128i byte = _mm_set1_epi32(255);
            const __m128 max = _mm_set1_ps(255.0f);
            __m128 dst[4] = {_mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(o, 16), byte)), max),
                             _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(o, 8), byte)), max),
                             _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(o, byte)), max),
                             kTarget == D3DFMT_A8R8G8B8 ? _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(o, 24)), max) : one};
            __m128 fs = colour[3], fd = _mm_sub_ps(one, colour[3]);
            for (int i = 0; i < 4; ++i)
                colour[i] = _mm_add_ps(_mm_mul_ps(colour[i], fs), _mm_mul_ps(dst[i], fd));
        }
        __m128i value = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(RoundByte(colour[3]), 24), _mm_slli_epi32(RoundByte(colour[0]), 16)),
            _mm_or_si128(_mm_slli_epi32(RoundByte(colour[1]), 8), RoundByte(colour[2])));
        if constexpr (kTarget == D3DFMT_X8R8G8B8)
            value = _mm_or_si128(value, _mm_set1_epi32(int32_t(0xFF000000u)));
        alignas(16) uint32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(values), value);
        if (covered == 15) {
            memcpy(out, values, 16);
        } else {
            for (int j = 0; j < 4; ++j)
                if (covered >> j & 1)
                    memcpy(out + 4 * j, &values[j], 4);
        }
    }
}
#endif

// Stage 0 of the scalar loops: the colour and alpha operations, clamped.
inline void FastStage(const CDraw::Fast &fp, const float *diffuse, const float *tex, const float *factor,
                      float colour[4]) {
    const float *src[3] = {diffuse, tex, factor};
    for (int i = 0; i < 3; ++i)
        colour[i] = std::clamp(FastOperate(fp.colorOp, src[fp.colorArg[0]][i], src[fp.colorArg[1]][i]), 0.0f, 1.0f);
    colour[3] = std::clamp(fp.alphaOp == D3DTOP_DISABLE
                               ? diffuse[3]
                               : FastOperate(fp.alphaOp, src[fp.alphaArg[0]][3], src[fp.alphaArg[1]][3]),
                           0.0f, 1.0f);
}

// The scalar loops' last step: source-alpha blending over the target's
// pixel, then the rounded bytes stored.
template <bool kBlend, D3DFORMAT kTarget>
inline void FastStore(uint8_t *out, float colour[4]) {
    if constexpr (kBlend) {
        uint32_t old;
        memcpy(&old, out, 4);
        const float dst[4] = {float(old >> 16 & 255) / 255.0f, float(old >> 8 & 255) / 255.0f,
                              float(old & 255) / 255.0f, kTarget == D3DFMT_A8R8G8B8 ? float(old >> 24) / 255.0f : 1.0f};
        float fs = colour[3], fd = 1.0f - colour[3];
        for (int i = 0; i < 4; ++i)
            colour[i] = colour[i] * fs + dst[i] * fd;
    }
    uint32_t value =
        Round(colour[3], 255) << 24 | Round(colour[0], 255) << 16 | Round(colour[1], 255) << 8 | Round(colour[2], 255);
    if constexpr (kTarget == D3DFMT_X8R8G8B8)
        value |= 0xFF000000u;
    memcpy(out, &value, 4);
}

template <D3DFORMAT kTexture, bool kLinear, bool kBlend, D3DFORMAT kTarget>
void CDraw::FastTriangle(const CDraw &d, const FastSetup &f) {
    const Fast &fp = d.m_fast;
    Image &target = *d.m_target;
    const float *a = f.v[0]->a, *b = f.v[1]->a, *c = f.v[2]->a;
    const int64_t step[3] = {f.ey[0] * 256, f.ey[1] * 256, f.ey[2] * 256};
    FastBlocks *blocks = nullptr;
    if constexpr (kTexture == D3DFMT_DXT1)
        blocks = &FastBlocksFor(*fp.texture);
    for (int32_t py = f.y0; py <= f.y1; ++py) {
        const int64_t cy = int64_t(py) * 256, cx = int64_t(f.x0) * 256;
        int64_t e[3];
        for (int i = 0; i < 3; ++i)
            e[i] = f.ex[i] * (cy - f.y[i]) - f.ey[i] * (cx - f.x[i]);
        uint8_t *row = target.bytes.data() + size_t(py) * target.layout.pitch;
#if defined(__SSE2__)
        FastRowSse<kTexture, kLinear, kBlend, kTarget>(d, f, blocks, e, step, py, row);
        continue;
#endif
        for (int32_t px = f.x0; px <= f.x1; ++px, e[0] -= step[0], e[1] -= step[1], e[2] -= step[2]) {
            if (e[0] + f.bias[0] < 0 || e[1] + f.bias[1] < 0 || e[2] + f.bias[2] < 0)
                continue;
            // Barycentric weights, then perspective as the general path.
            float w0 = float(e[1]) / f.area, w1 = float(e[2]) / f.area, w2 = float(e[0]) / f.area;
            float pw = w0 * f.rhw[0] + w1 * f.rhw[1] + w2 * f.rhw[2];
            float inv = pw != 0.0f ? 1.0f / pw : 0.0f;
            float p0 = w0 * f.rhw[0] * inv, p1 = w1 * f.rhw[1] * inv, p2 = w2 * f.rhw[2] * inv;
            float diffuse[4], tex[4];
            for (int i = 0; i < 4; ++i)
                diffuse[i] = a[kDiffuse + i] * p0 + b[kDiffuse + i] * p1 + c[kDiffuse + i] * p2;
            if constexpr (kTexture == D3DFMT_UNKNOWN) {
                tex[0] = tex[1] = tex[2] = tex[3] = 1.0f;
            } else {
                float u = a[kTex] * p0 + b[kTex] * p1 + c[kTex] * p2;
                float v = a[kTex + 1] * p0 + b[kTex + 1] * p1 + c[kTex + 1] * p2;
                FastSample<kTexture, kLinear>(*fp.texture, blocks, u, v, fp.addressU, fp.addressV, tex);
            }
            float colour[4];
            FastStage(fp, diffuse, tex, d.m_factor, colour);
            if (fp.alphaTest && !Compare(fp.alphaFunc, float(Round(colour[3], 255)), fp.alphaRef))
                continue;
            if (fp.depth && !d.DepthTest(f.z[0] * w0 + f.z[1] * w1 + f.z[2] * w2, px, py))
                continue;
            FastStore<kBlend, kTarget>(row + size_t(px) * 4, colour);
        }
    }
}

// The quads of the general path (Rasterise), each pixel's values by the
// same expressions in the same order, but only the values one stage reads:
// diffuse, fog, stage 0's coordinates and depth. The level of detail comes
// from the quad's differences as in SampleAt; each level's blocks are
// decoded once per triangle into a cache of their own.
template <D3DFORMAT kTexture, bool kBlend, D3DFORMAT kTarget>
void CDraw::QuadTriangle(const CDraw &d, const FastSetup &f) {
    const Fast &fp = d.m_fast;
    const Texture &t = d.m_tex[0];
    Image &target = *d.m_target;
    const float *a = f.v[0]->a, *b = f.v[1]->a, *c = f.v[2]->a;
    const float *fogColor = d.m_fogColor;
    // Texture levels, their block caches made ready on first use.
    const Image *levels = nullptr;
    FastBlocks *blocks[kFastLevelSlots] = {};
    if constexpr (kTexture != D3DFMT_UNKNOWN)
        levels = t.data->images.data();
    auto sample = [&](uint32_t level, bool linear, float u, float v, float out[4]) {
        const Image &image = levels[level];
        FastBlocks *cache = nullptr;
        if constexpr (kTexture == D3DFMT_DXT1) {
            FastBlocks *&slot = blocks[level % kFastLevelSlots];
            if (!slot)
                slot = &FastLevelBlocksFor(level % kFastLevelSlots, image.bytes.data(), image.layout.pitch,
                                           image.format->format);
            cache = slot;
        }
        if (linear)
            FastSample<kTexture, true>(image, cache, u, v, fp.addressU, fp.addressV, out);
        else
            FastSample<kTexture, false>(image, cache, u, v, fp.addressU, fp.addressV, out);
    };
    for (int32_t py = f.y0; py <= f.y1; py += 2) {
        for (int32_t px = f.x0; px <= f.x1; px += 2) {
            float w[4][3];
            const uint32_t covered = d.QuadCover(f, px, py, w);
            if (!covered)
                continue;
            float p[4][3], uv[4][2];
            for (int k = 0; k < 4; ++k) {
                Perspective(f, w[k], p[k]);
                if constexpr (kTexture != D3DFMT_UNKNOWN)
                    for (int i = 0; i < 2; ++i)
                        uv[k][i] = a[kTex + i] * p[k][0] + b[kTex + i] * p[k][1] + c[kTex + i] * p[k][2];
            }
            FastMipPick pick{};
            if constexpr (kTexture != D3DFMT_UNKNOWN)
                pick = QuadPick(t, uv[0], uv[1], uv[2]);
            for (int k = 0; k < 4; ++k) {
                if (!(covered >> k & 1))
                    continue;
                const int32_t x = px + (k & 1), y = py + (k >> 1);
                float diffuse[4], tex[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                for (int i = 0; i < 4; ++i)
                    diffuse[i] = a[kDiffuse + i] * p[k][0] + b[kDiffuse + i] * p[k][1] + c[kDiffuse + i] * p[k][2];
                if constexpr (kTexture != D3DFMT_UNKNOWN) {
                    const float u = uv[k][0], v = uv[k][1];
                    if (!pick.two) {
                        sample(pick.l0, pick.linear, u, v, tex);
                    } else {
                        float s0[4], s1[4];
                        sample(pick.l0, pick.linear, u, v, s0);
                        sample(pick.l1, pick.linear, u, v, s1);
                        for (int i = 0; i < 4; ++i)
                            tex[i] = s0[i] + (s1[i] - s0[i]) * pick.f;
                    }
                }
                float colour[4];
                FastStage(fp, diffuse, tex, d.m_factor, colour);
                if (fp.fog) {
                    float fog = a[kFog] * p[k][0] + b[kFog] * p[k][1] + c[kFog] * p[k][2];
                    fog = std::clamp(fog, 0.0f, 1.0f);
                    for (int i = 0; i < 3; ++i)
                        colour[i] = fog * colour[i] + (1.0f - fog) * fogColor[i];
                }
                if (fp.alphaTest && !Compare(fp.alphaFunc, float(Round(colour[3], 255)), fp.alphaRef))
                    continue;
                if (fp.depth && !d.DepthTest(f.z[0] * w[k][0] + f.z[1] * w[k][1] + f.z[2] * w[k][2], x, y))
                    continue;
                FastStore<kBlend, kTarget>(target.bytes.data() + size_t(y) * target.layout.pitch + size_t(x) * 4,
                                           colour);
            }
        }
    }
}

namespace {
// The stage quads' samplers: a format the loops read, or (D3DFMT_UNKNOWN)
// the general path's own.
template <D3DFORMAT kFormat, bool kLinear>
void StageSample(const Image &image, FastBlocks *blocks, float u, float v, DWORD addressU, DWORD addressV,
                 float out[4]) {
    if constexpr (kFormat == D3DFMT_UNKNOWN)
        SampleLevel(image, u, v, kLinear, addressU, addressV, out);
    else
        FastSample<kFormat, kLinear>(image, blocks, u, v, addressU, addressV, out);
}
template <D3DFORMAT kFormat>
void StageSamplers(CDraw::LevelSampler out[2]) {
    out[0] = &StageSample<kFormat, false>;
    out[1] = &StageSample<kFormat, true>;
}
}  // namespace

void CDraw::StageQuads(const FastSetup &f) {
    const float *a = f.v[0]->a, *b = f.v[1]->a, *c = f.v[2]->a;
    // What Pixel reads besides the samples: the diffuse colour, 1/w (table
    // fog), the specular colour where it is added or an argument, the fog.
    const bool specular = m_fast.specular, fog = m_rs[D3DRS_FOGENABLE] != 0;
    uint32_t sampled[kStages], count = 0;
    for (uint32_t s = 0; s < m_stages; ++s)
        if (m_fast.sampler[s][0])
            sampled[count++] = s;
    // Block levels of stages 0 and 1 through their own caches, made ready
    // on first use in this triangle.
    FastBlocks *blocks[2][kFastLevelSlots] = {};
    float attr[4][kAttrs] = {};
    float tex[4][kStages][4] = {};
    for (int32_t py = f.y0; py <= f.y1; py += 2) {
        for (int32_t px = f.x0; px <= f.x1; px += 2) {
            float w[4][3];
            const uint32_t covered = QuadCover(f, px, py, w);
            if (!covered)
                continue;
            float p[4][3], z[4];
            for (int k = 0; k < 4; ++k) {
                const float inv = Perspective(f, w[k], p[k]);
                auto at = [&](int i) { return a[i] * p[k][0] + b[i] * p[k][1] + c[i] * p[k][2]; };
                for (int i = kDiffuse; i < kDiffuse + 4; ++i)
                    attr[k][i] = at(i);
                if (specular)
                    for (int i = kSpecular; i < kSpecular + 4; ++i)
                        attr[k][i] = at(i);
                if (fog)
                    attr[k][kFog] = at(kFog);
                attr[k][kW] = inv;
                z[k] = f.z[0] * w[k][0] + f.z[1] * w[k][1] + f.z[2] * w[k][2];
            }
            for (uint32_t n = 0; n < count; ++n) {
                const uint32_t s = sampled[n];
                const Texture &t = m_tex[s];
                const int base = kTex + int(s) * 4;
                float uv[4][2];
                for (int k = 0; k < 4; ++k)
                    for (int i = 0; i < 2; ++i)
                        uv[k][i] = a[base + i] * p[k][0] + b[base + i] * p[k][1] + c[base + i] * p[k][2];
                // The quad's level and filter (SampleAt without anisotropy).
                const Image *levels = t.data->images.data();
                const float lod =
                    QuadLod(uv[0], uv[1], uv[2], float(levels[0].layout.width), float(levels[0].layout.height), t.bias);
                const bool minify = lod > 0.0f;
                const bool linear = (minify ? t.min : t.mag) >= D3DTEXF_LINEAR;
                const LevelSampler sampler = m_fast.sampler[s][linear];
                for (int k = 0; k < 4; ++k) {
                    if (!(covered >> k & 1))
                        continue;
                    const float u = uv[k][0], v = uv[k][1];
                    auto level = [&](uint32_t l, float *out) {
                        FastBlocks *cache = nullptr;
                        if (m_fast.cached[s]) {
                            FastBlocks *&slot = blocks[s][l % kFastLevelSlots];
                            if (!slot)
                                slot = &FastLevelBlocksFor(s * kFastLevelSlots + l % kFastLevelSlots,
                                                           levels[l].bytes.data(), levels[l].layout.pitch,
                                                           levels[l].format->format);
                            cache = slot;
                        }
                        sampler(levels[l], cache, u, v, t.addressU, t.addressV, out);
                    };
                    SampleMip(t, t.data->levels - 1, minify, lod, level, tex[k][s]);
                }
            }
            for (int k = 0; k < 4; ++k)
                if (covered >> k & 1)
                    Pixel(attr[k], tex[k], z[k], px + (k & 1), py + (k >> 1));
        }
    }
}

void CDraw::ChooseStageQuads() {
    if (m_ps || m_stages == 0)
        return;
    Fast fast;
    for (uint32_t s = 0; s < m_stages; ++s) {
        const DWORD *st = m_ss[s];
        // Bump mapping moves the next stage's coordinates by this stage's
        // samples in every pixel of the quad: the general path alone.
        if (st[D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP || st[D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)
            return;
        for (DWORD arg : {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1,
                          D3DTSS_ALPHAARG2})
            if ((st[arg] & D3DTA_SELECTMASK) == D3DTA_SPECULAR)
                fast.specular = true;
        if (!StageSamples(s))
            continue;
        const Texture &t = m_tex[s];
        if (t.data->m_kind != Kind::Texture || (st[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) ||
            t.min == D3DTEXF_ANISOTROPIC)
            return;
        // Block levels go through the per-level caches (offsets in 32 bits)
        // for the first two stages; formats the loops do not read and the
        // other stages' blocks sample as the general path.
        const D3DFORMAT format = t.data->format->format;
        LevelSampler *sampler = fast.sampler[s];
        fast.cached[s] = t.data->format->block && s < 2 && t.data->images[0].bytes.size() < (size_t(1) << 31);
        if (fast.cached[s])
            StageSamplers<D3DFMT_DXT1>(sampler);
        else if (format == D3DFMT_A8R8G8B8)
            StageSamplers<D3DFMT_A8R8G8B8>(sampler);
        else if (format == D3DFMT_X8R8G8B8)
            StageSamplers<D3DFMT_X8R8G8B8>(sampler);
        else if (format == D3DFMT_R8G8B8)
            StageSamplers<D3DFMT_R8G8B8>(sampler);
        else if (format == D3DFMT_A4R4G4B4)
            StageSamplers<D3DFMT_A4R4G4B4>(sampler);
        else
            StageSamplers<D3DFMT_UNKNOWN>(sampler);
    }
    fast.specular = fast.specular || m_rs[D3DRS_SPECULARENABLE] != 0;
    fast.kind = FastKind::Stages;
    m_fast = fast;
    g_fastDraws.fetch_add(1, std::memory_order_relaxed);
}

namespace {
using FastRun = void (*)(const CDraw &, const CDraw::FastSetup &);
template <D3DFORMAT kTexture, bool kLinear>
FastRun PickFast(bool blend, D3DFORMAT target) {
    if (target == D3DFMT_A8R8G8B8)
        return blend ? &CDraw::FastTriangle<kTexture, kLinear, true, D3DFMT_A8R8G8B8>
                     : &CDraw::FastTriangle<kTexture, kLinear, false, D3DFMT_A8R8G8B8>;
    return blend ? &CDraw::FastTriangle<kTexture, kLinear, true, D3DFMT_X8R8G8B8>
                 : &CDraw::FastTriangle<kTexture, kLinear, false, D3DFMT_X8R8G8B8>;
}
template <D3DFORMAT kTexture>
FastRun PickQuad(bool blend, D3DFORMAT target) {
    if (target == D3DFMT_A8R8G8B8)
        return blend ? &CDraw::QuadTriangle<kTexture, true, D3DFMT_A8R8G8B8>
                     : &CDraw::QuadTriangle<kTexture, false, D3DFMT_A8R8G8B8>;
    return blend ? &CDraw::QuadTriangle<kTexture, true, D3DFMT_X8R8G8B8>
                 : &CDraw::QuadTriangle<kTexture, false, D3DFMT_X8R8G8B8>;
}
}  // namespace

void CDraw::ChooseFastPath() {
    m_fast = Fast{};
    if (!g_fastPaths.load(std::memory_order_relaxed))
        return;
    ChooseStageLoops();
    if (m_fast.kind == FastKind::None)
        ChooseStageQuads();
}

void CDraw::ChooseStageLoops() {
    if (m_ps || m_stages != 1)
        return;
    const DWORD *rs = m_rs, *st = m_ss[0];
    D3DFORMAT targetFormat = m_target->format->format;
    // Table fog (on the eye depth) stays with the general path.
    const bool fog = rs[D3DRS_FOGENABLE] != 0;
    if (rs[D3DRS_SPECULARENABLE] || (fog && rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) || m_stencil ||
        (rs[D3DRS_COLORWRITEENABLE] & 15) != 15 ||
        (targetFormat != D3DFMT_A8R8G8B8 && targetFormat != D3DFMT_X8R8G8B8))
        return;
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (blend) {
        DWORD op = rs[D3DRS_BLENDOP];
        bool sourceAlpha = (rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA && rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA) ||
                           rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA;
        if (!sourceAlpha || (op >= D3DBLENDOP_SUBTRACT && op <= D3DBLENDOP_MAX))
            return;
    }
    Fast fast;
    fast.fog = fog;
    fast.depth = m_zFunc != D3DCMP_ALWAYS || m_zWrite;
    auto op = [](DWORD o) { return o == D3DTOP_MODULATE || o == D3DTOP_SELECTARG1 || o == D3DTOP_SELECTARG2; };
    fast.colorOp = st[D3DTSS_COLOROP];
    fast.alphaOp = st[D3DTSS_ALPHAOP];
    if (!op(fast.colorOp) || !(fast.alphaOp == D3DTOP_DISABLE || op(fast.alphaOp)) ||
        (st[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP)
        return;
    // Arguments without modifiers; CURRENT is the diffuse colour at stage 0.
    auto arg = [](DWORD a, uint8_t *out) {
        switch (a) {
        case D3DTA_DIFFUSE:
        case D3DTA_CURRENT: *out = 0; return true;
        case D3DTA_TEXTURE: *out = 1; return true;
        case D3DTA_TFACTOR: *out = 2; return true;
        default: return false;
        }
    };
    if (!arg(st[D3DTSS_COLORARG1], &fast.colorArg[0]) || !arg(st[D3DTSS_COLORARG2], &fast.colorArg[1]))
        return;
    if (fast.alphaOp != D3DTOP_DISABLE &&
        (!arg(st[D3DTSS_ALPHAARG1], &fast.alphaArg[0]) || !arg(st[D3DTSS_ALPHAARG2], &fast.alphaArg[1])))
        return;
    if (rs[D3DRS_ALPHATESTENABLE]) {
        fast.alphaTest = true;
        fast.alphaFunc = rs[D3DRS_ALPHAFUNC];
        fast.alphaRef = float(rs[D3DRS_ALPHAREF] & 255);
    }
    const Texture &t = m_tex[0];
    FastRun run = nullptr, quad = nullptr;
    if (!t.data) {
        run = PickFast<D3DFMT_UNKNOWN, false>(blend, targetFormat);
        quad = PickQuad<D3DFMT_UNKNOWN>(blend, targetFormat);
    } else {
        // The row loops read one level by one filter, chosen without the
        // level of detail: where a level is chosen among several or the
        // minification and magnification filters differ, each triangle is
        // checked to magnify (Magnifies) and the others take the quads.
        bool linear = t.mag >= D3DTEXF_LINEAR;
        if (t.data->m_kind != Kind::Texture || (st[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) ||
            t.min == D3DTEXF_ANISOTROPIC)
            return;
        fast.magnifyOnly = !(t.mip == D3DTEXF_NONE || t.data->levels - 1 == t.firstLevel) ||
                           (t.min >= D3DTEXF_LINEAR) != linear;
        fast.texture = &t.data->images[t.firstLevel];
        fast.addressU = t.addressU;
        fast.addressV = t.addressV;
        switch (t.data->format->format) {
        case D3DFMT_A8R8G8B8:
            run = linear ? PickFast<D3DFMT_A8R8G8B8, true>(blend, targetFormat)
                         : PickFast<D3DFMT_A8R8G8B8, false>(blend, targetFormat);
            quad = PickQuad<D3DFMT_A8R8G8B8>(blend, targetFormat);
            break;
        case D3DFMT_X8R8G8B8:
            run = linear ? PickFast<D3DFMT_X8R8G8B8, true>(blend, targetFormat)
                         : PickFast<D3DFMT_X8R8G8B8, false>(blend, targetFormat);
            quad = PickQuad<D3DFMT_X8R8G8B8>(blend, targetFormat);
            break;
        case D3DFMT_A4R4G4B4:
            run = linear ? PickFast<D3DFMT_A4R4G4B4, true>(blend, targetFormat)
                         : PickFast<D3DFMT_A4R4G4B4, false>(blend, targetFormat);
            quad = PickQuad<D3DFMT_A4R4G4B4>(blend, targetFormat);
            break;
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            // Block offsets are kept in 32 bits.
            if (fast.texture->bytes.size() >= (size_t(1) << 31))
                return;
            run = linear ? PickFast<D3DFMT_DXT1, true>(blend, targetFormat)
                         : PickFast<D3DFMT_DXT1, false>(blend, targetFormat);
            quad = PickQuad<D3DFMT_DXT1>(blend, targetFormat);
            break;
        default: return;
        }
    }
    fast.kind = FastKind::Stage0;
    fast.run = run;
    // The quads take what the row loops leave: fogged draws, and
    // mip-mapped triangles that do not magnify everywhere.
    if (fog || fast.magnifyOnly)
        fast.quadRun = quad;
    if (g_wideLoops.load(std::memory_order_relaxed) && HaveAvx2()) {
        // The eight-wide loop addresses wrap and mirror by masks, so only on
        // power-of-two sizes; it reads two-byte texels four bytes at a time.
        auto wide = [](DWORD mode, uint32_t size) {
            bool pow2 = (size & (size - 1)) == 0;
            return mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER ||
                   (pow2 && (mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_MIRROR));
        };
        int texture = 0;
        bool ok = true;
        if (fast.texture) {
            const Image &image = *fast.texture;
            D3DFORMAT f = t.data->format->format;
            texture = f == D3DFMT_A8R8G8B8 ? 1 : f == D3DFMT_X8R8G8B8 ? 2 : f == D3DFMT_A4R4G4B4 ? 3 : 4;
            ok = wide(fast.addressU, image.layout.width) && wide(fast.addressV, image.layout.height) &&
                 image.bytes.size() >= 4 && image.bytes.size() < (size_t(1) << 31) && image.layout.width < (1u << 24) &&
                 image.layout.height < (1u << 24);
        }
        if (ok)
            fast.run8 = PickFastRun8(texture, t.data && t.mag >= D3DTEXF_LINEAR, blend, targetFormat == D3DFMT_A8R8G8B8);
        // Textured triangles the quad loop takes (mip-mapped ones that
        // minify somewhere, fogged ones): the quad loop eight wide where it
        // can address every level (each keeps its own block cache, one a
        // slot; levels of fewer than four bytes are sampled lane by lane).
        if (fast.texture && (fast.magnifyOnly || fog) && t.data->levels <= kFastLevelSlots) {
            bool levelsOk = true;
            for (uint32_t l = 0; l < t.data->levels; ++l) {
                const Image &image = t.data->images[l];
                levelsOk = levelsOk && wide(fast.addressU, image.layout.width) &&
                           wide(fast.addressV, image.layout.height) && image.bytes.size() < (size_t(1) << 31) &&
                           image.layout.width < (1u << 24) && image.layout.height < (1u << 24);
            }
            if (levelsOk)
                fast.quadRun8 = PickFastRunMips8(texture, blend, targetFormat == D3DFMT_A8R8G8B8);
        }
    }
    m_fast = fast;
    g_fastDraws.fetch_add(1, std::memory_order_relaxed);
}

// Deferred pixel work -----------------------------------------------------------------
// Tiles are squares of kTile pixels on the target; their edges are even, so a
// 2x2 quad (whose differences choose the texture level) never straddles two
// tiles and every pixel comes out the same whichever thread draws its tile.
constexpr int32_t kTile = 64;
// The pixels (of the primitives' clipped bounds) that one raster thread of
// a flush takes: about a third of a millisecond of the general path, many
// times the cost of waking a thread. A flush of a few glyphs or a small quad
// runs on the calling thread; the start-up screen's frame (one flush of 3.2
// million) and a game scene's take all the device's threads. Pixels are a
// coarse measure of work (a pixel of the terrain's general path costs many
// of the interface's), so the share is kept small enough that no scene of
// the game loses threads.
constexpr uint64_t kRasterPixelsPerThread = 1u << 16;

// One draw as the workers see it: a copy of the state it read, its processed
// vertices and its primitives in screen space, each listed in the tiles its
// bounds touch.
struct Command {
    DWORD rs[256];
    DWORD ss[kStages][kStageStates];
    DWORD samp[kStages][kSamplerStates];
    CTextureData *textures[kStages];
    Shader ps;
    float psConstants[8][4];
    Image *target = nullptr;
    Image *depth = nullptr;
    std::vector<Vert> verts;
    std::deque<Vert> kept;  // clipped and line vertices (addresses stay put)
    struct Primitive {
        uint8_t kind;  // 0 triangle, 1 point square, 2 line
        const Vert *v[3];
        float s[3][4];
    };
    std::vector<Primitive> primitives;
    struct Bin {
        uint16_t tx, ty;
        uint32_t primitive;
    };
    std::vector<Bin> bins;
    uint64_t pixels = 0;  // the primitives' clipped bounds: the work's measure
    std::optional<CDraw> draw;  // over the copies above; each tile replays a copy of it
};

const Vert *CDraw::Keep(const Vert &v) {
    if (!m_record)
        return &v;
    m_record->kept.push_back(v);
    return &m_record->kept.back();
}

void CDraw::RecordPrimitive(int kind, const Vert *const v[3], const float s[][4], int corners) {
    if (kind == 0) {
        // Culled and degenerate triangles are dropped here, by the same test
        // the rasteriser makes.
        int64_t fx[3], fy[3];
        for (int i = 0; i < 3; ++i) {
            fx[i] = int64_t(std::lrint(s[i][0] * 256.0f));
            fy[i] = int64_t(std::lrint(s[i][1] * 256.0f));
        }
        int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
        DWORD cull = m_rs[D3DRS_CULLMODE];
        if (area == 0 || (cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0))
            return;
    }
    float minX = s[0][0], maxX = s[0][0], minY = s[0][1], maxY = s[0][1];
    for (int i = 1; i < corners; ++i) {
        minX = std::min(minX, s[i][0]);
        maxX = std::max(maxX, s[i][0]);
        minY = std::min(minY, s[i][1]);
        maxY = std::max(maxY, s[i][1]);
    }
    // Lines and points are not held to the guard band: their far-off ends
    // are bounded before they become integers (the target lies well inside).
    auto bound = [](float v) { return std::clamp(v, -1.0e6f, 1.0e6f); };
    minX = bound(minX), maxX = bound(maxX), minY = bound(minY), maxY = bound(maxY);
    // A pixel beyond the bounds on each side covers lines' diamonds and
    // rounding at the snap.
    int32_t x0 = std::max(m_clipLeft, int32_t(std::floor(minX)) - 1);
    int32_t x1 = std::min(m_clipRight - 1, int32_t(std::ceil(maxX)) + 1);
    int32_t y0 = std::max(m_clipTop, int32_t(std::floor(minY)) - 1);
    int32_t y1 = std::min(m_clipBottom - 1, int32_t(std::ceil(maxY)) + 1);
    if (x0 > x1 || y0 > y1)
        return;
    Command::Primitive p{uint8_t(kind), {v[0], v[1], v[2]}, {}};
    for (int i = 0; i < corners; ++i)
        memcpy(p.s[i], s[i], sizeof p.s[i]);
    auto index = uint32_t(m_record->primitives.size());
    m_record->primitives.push_back(p);
    m_record->pixels += uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1);
    for (int32_t ty = y0 / kTile; ty <= y1 / kTile; ++ty)
        for (int32_t tx = x0 / kTile; tx <= x1 / kTile; ++tx)
            m_record->bins.push_back({uint16_t(tx), uint16_t(ty), index});
}

}  // namespace

namespace IPlatD3d {

// The draws since the last flush, in order. Each tile replays, in draw
// order, the primitives listed in it; tiles own disjoint pixels of every
// target and depth surface, so they run in any order on any thread.
class CRasterQueue {
  public:
    CRasterQueue() : m_threads(RasterThreadCount(&m_forced)) {}

    bool Empty() const { return m_commands.empty(); }

    // Adds a recorded draw; its target and textures become pending.
    void Add(std::unique_ptr<Command> command) {
        if (command->primitives.empty())
            return;
        AddOnce(m_written, command->target);
        if (command->depth)
            AddOnce(m_written, command->depth);
        for (CTextureData *t : command->textures)
            if (t)
                AddOnce(m_read, t);
        m_bins += command->bins.size();
        m_pixels += command->pixels;
        m_commands.push_back(std::move(command));
        // A program that draws on and on without a flush still has its memory
        // bounded (where a flush falls never changes a pixel).
        if (m_commands.size() >= 4096 || m_bins >= (size_t(1) << 22))
            Run();
    }

    // Pending work reads the image as a texture level.
    bool Samples(const Image *image) const {
        for (const CTextureData *t : m_read)
            if (Holds(t, image))
                return true;
        return false;
    }
    // Pending work draws into one of the texture's levels.
    bool Writes(const CTextureData *texture) const {
        for (const Image *w : m_written)
            if (Holds(texture, w))
                return true;
        return false;
    }
    bool Uses(const Image *image) const {
        if (!image || m_commands.empty())
            return false;
        return std::find(m_written.begin(), m_written.end(), image) != m_written.end() || Samples(image);
    }
    bool Uses(const CTextureData *texture) const {
        if (!texture || m_commands.empty())
            return false;
        return std::find(m_read.begin(), m_read.end(), texture) != m_read.end() || Writes(texture);
    }

    void Run() {
        if (m_commands.empty())
            return;
        // Counting sort of the bins by tile, stable, so each tile keeps the
        // draws' order.
        uint32_t across = 1, down = 1;
        for (const auto &c : m_commands)
            for (const Command::Bin &b : c->bins) {
                across = std::max<uint32_t>(across, b.tx + 1u);
                down = std::max<uint32_t>(down, b.ty + 1u);
            }
        m_start.assign(size_t(across) * down + 1, 0);
        size_t total = 0;
        for (const auto &c : m_commands) {
            for (const Command::Bin &b : c->bins)
                ++m_start[size_t(b.ty) * across + b.tx + 1];
            total += c->bins.size();
        }
        for (size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_entries.resize(total);
        std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
        for (uint32_t ci = 0; ci < m_commands.size(); ++ci)
            for (const Command::Bin &b : m_commands[ci]->bins)
                m_entries[fill[size_t(b.ty) * across + b.tx]++] = {ci, b.primitive};
        m_tiles.clear();
        for (uint32_t k = 0; k + 1 < m_start.size(); ++k)
            if (m_start[k + 1] > m_start[k])
                m_tiles.push_back(k);
        m_across = across;
        // As many threads as the flush's pixels keep busy (at a frame cap
        // eight threads spent about 40 % more processor a frame than one),
        // unless the count was forced. Any count gives the same pixels.
        const uint64_t busy = (m_pixels + kRasterPixelsPerThread - 1) / kRasterPixelsPerThread;
        const auto threads = m_forced ? m_threads : uint32_t(std::clamp<uint64_t>(busy, 1, m_threads));
        RasterRun(threads, uint32_t(m_tiles.size()), [](void *self, uint32_t i) {
            static_cast<CRasterQueue *>(self)->RunTile(i);
        }, this);
        m_commands.clear();
        m_written.clear();
        m_read.clear();
        m_bins = 0;
        m_pixels = 0;
    }

  private:
    struct Entry {
        uint32_t command;
        uint32_t primitive;
    };
    template <class T>
    static void AddOnce(std::vector<const T *> &list, const T *item) {
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
    }
    static bool Holds(const CTextureData *t, const Image *image) {
        return !t->images.empty() && image >= t->images.data() && image < t->images.data() + t->images.size();
    }

    void RunTile(uint32_t i) {
        uint32_t key = m_tiles[i];
        int32_t left = int32_t(key % m_across) * kTile, top = int32_t(key / m_across) * kTile;
        std::optional<CDraw> draw;
        uint32_t current = UINT32_MAX;
        for (uint32_t e = m_start[key]; e < m_start[key + 1]; ++e) {
            const Entry &entry = m_entries[e];
            const Command &c = *m_commands[entry.command];
            if (entry.command != current) {
                draw.emplace(*c.draw);
                draw->ClipTo(left, top, left + kTile, top + kTile);
                current = entry.command;
            }
            const Command::Primitive &p = c.primitives[entry.primitive];
            if (p.kind == 2) {
                draw->ReplayLine(*p.v[0], *p.v[1], p.s[0], p.s[1]);
            } else {
                const Vert *v[3] = {p.v[0], p.v[1], p.v[2]};
                draw->ReplayTriangle(v, p.s, p.kind == 1);
            }
        }
    }

    bool m_forced = false;  // set before m_threads (declared first)
    uint32_t m_threads;
    std::vector<std::unique_ptr<Command>> m_commands;
    std::vector<const Image *> m_written;
    std::vector<const CTextureData *> m_read;
    std::vector<uint32_t> m_start;  // per tile key: first entry (one more key at the end)
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_tiles;  // keys of the tiles with work
    uint32_t m_across = 1;
    size_t m_bins = 0;     // bins of the pending commands
    uint64_t m_pixels = 0;  // their pixels (Command::pixels)
};

void RasterQueueDeleter::operator()(CRasterQueue *queue) const { delete queue; }

}  // namespace IPlatD3d

void PlatD3dSetRasterFastPaths(bool on) { g_fastPaths.store(on, std::memory_order_relaxed); }
void PlatD3dSetRasterSkipPixels(bool on) { g_skipPixels.store(on, std::memory_order_relaxed); }
bool PlatD3dSetRasterWideLoops(bool on) {
    g_wideLoops.store(on, std::memory_order_relaxed);
    return HaveAvx2();
}
uint64_t PlatD3dRasterFastDraws() { return g_fastDraws.load(std::memory_order_relaxed); }
uint64_t PlatD3dRasterFastTriangles() { return g_fastTriangles.load(std::memory_order_relaxed); }
uint64_t PlatD3dRasterQuadTriangles() { return g_quadTriangles.load(std::memory_order_relaxed); }
uint64_t PlatD3dRasterWideQuadTriangles() {
    return g_wideQuadTriangles.load(std::memory_order_relaxed);
}
uint64_t PlatD3dRasterStageTriangles() {
    return g_stageTriangles.load(std::memory_order_relaxed);
}

namespace IPlatD3d {

}  // namespace IPlatD3d

void CPlatD3dCore::Flush() {
    if (m_engine)
        m_engine->Finish();
    if (m_raster)
        m_raster->Run();
}

void CPlatD3dCore::FlushFor(const Image *image) {
    if (m_engine)
        m_engine->Sync(image, true);
    if (m_raster && m_raster->Uses(image))
        m_raster->Run();
}

void CPlatD3dCore::FlushFor(const CTextureData *texture) {
    if (m_engine)
        m_engine->SyncTexture(texture);
    if (m_raster && m_raster->Uses(texture))
        m_raster->Run();
}

// ---------------------------------------------------------------------------
// Vertex processing and primitive assembly.
// ---------------------------------------------------------------------------
void CPlatD3dCore::Execute(const DrawInput &in) {
    if (!m_target || !m_target->image || m_target->image->bytes.empty())
        return;
    if (m_engine) {
        m_engine->Draw(in);
        return;
    }
    if (!m_raster)
        m_raster.reset(new CRasterQueue());
    // Render to texture: a draw that samples a surface pending work still
    // writes, or writes one pending work still samples, waits for that work.
    {
        bool hazard = m_raster->Samples(m_target->image) || (m_depth && m_raster->Samples(m_depth->image));
        for (const CTextureData *t : m_textures)
            hazard = hazard || (t && m_raster->Writes(t));
        if (hazard)
            m_raster->Run();
    }
    const Shader *program = (m_vertexShader & 1) ? &m_vertexShaders[(m_vertexShader >> 1) - 1] : nullptr;
    const Declaration &decl = program ? program->declaration : m_fvfDeclaration;
    bool pretransformed = !program && decl.pretransformed;
    // A program's def constants stand over the device's while it runs.
    const float(*constants)[4] = m_vertexConstants;
    float programConstants[96][4];
    if (program && !program->defs.empty()) {
        memcpy(programConstants, m_vertexConstants, sizeof programConstants);
        for (const auto &[reg, value] : program->defs)
            if (reg < 96)
                memcpy(programConstants[reg], value.data(), 16);
        constants = programConstants;
    }
    auto matrix = [&](uint32_t state) {
        auto it = m_transforms.find(state);
        if (it != m_transforms.end())
            return it->second;
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        return identity;
    };
    D3DMATRIX view = matrix(D3DTS_VIEW), projection = matrix(D3DTS_PROJECTION);
    DWORD vertexBlend = m_renderStates[D3DRS_VERTEXBLEND];
    bool indexedBlend = (vertexBlend == 256 || (vertexBlend >= 1 && vertexBlend <= 3)) &&
                        m_renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE];
    uint32_t blendWeights = vertexBlend >= 1 && vertexBlend <= 3 ? vertexBlend : 0;
    D3DMATRIX world = matrix(D3DTS_WORLD);
    D3DMATRIX worldView = Multiply(world, view);
    bool userPlanes = (m_renderStates[D3DRS_CLIPPLANEENABLE] & 63) != 0;
    const float halfW = float(m_viewport.Width) * 0.5f, halfH = float(m_viewport.Height) * 0.5f;
    const float centreX = float(m_viewport.X) + halfW, centreY = float(m_viewport.Y) + halfH;
    bool fogVertex = m_renderStates[D3DRS_FOGENABLE] && m_renderStates[D3DRS_FOGTABLEMODE] == D3DFOG_NONE &&
                     m_renderStates[D3DRS_FOGVERTEXMODE] == D3DFOG_LINEAR;
    float fogStart = AsFloat(m_renderStates[D3DRS_FOGSTART]), fogEnd = AsFloat(m_renderStates[D3DRS_FOGEND]);
    bool lighting = m_renderStates[D3DRS_LIGHTING] && !pretransformed;
    // Enabled lights in eye space.
    struct EyeLight {
        D3DLIGHT8 l;
        float position[4];
        float direction[4];
    };
    std::vector<EyeLight> lights;
    if (lighting)
        for (const auto &[index, light] : m_lights) {
            if (!light.enabled)
                continue;
            EyeLight e{light.light, {}, {}};
            float p[4] = {light.light.Position.x, light.light.Position.y, light.light.Position.z, 1.0f};
            float d[4] = {light.light.Direction.x, light.light.Direction.y, light.light.Direction.z, 0.0f};
            Transform(p, view, e.position);
            Transform(d, view, e.direction);
            Normalize3(e.direction);
            lights.push_back(e);
        }
    float ambient[4];
    Unpack(m_renderStates[D3DRS_AMBIENT], ambient);
    const D3DMATERIAL8 &material = m_material;
    bool specularOn = m_renderStates[D3DRS_SPECULARENABLE] != 0;
    bool localViewer = m_renderStates[D3DRS_LOCALVIEWER] != 0;
    auto lightVertex = [&](const float eye[4], const float n[3], const float reg[16][4], const bool has[16], float *a) {
        // Material colours, from the vertex where COLORVERTEX asks and it has them.
        auto source = [&](uint32_t state, const D3DCOLORVALUE &own, float out[4]) {
            DWORD from = m_renderStates[D3DRS_COLORVERTEX] ? m_renderStates[state] : D3DMCS_MATERIAL;
            if (from == D3DMCS_COLOR1 && has[5])
                memcpy(out, reg[5], 16);
            else if (from == D3DMCS_COLOR2 && has[6])
                memcpy(out, reg[6], 16);
            else
                out[0] = own.r, out[1] = own.g, out[2] = own.b, out[3] = own.a;
        };
        float md[4], ma[4], ms[4], me[4];
        source(D3DRS_DIFFUSEMATERIALSOURCE, material.Diffuse, md);
        source(D3DRS_AMBIENTMATERIALSOURCE, material.Ambient, ma);
        source(D3DRS_SPECULARMATERIALSOURCE, material.Specular, ms);
        source(D3DRS_EMISSIVEMATERIALSOURCE, material.Emissive, me);
        float la[3] = {0, 0, 0}, ld[3] = {0, 0, 0}, ls[3] = {0, 0, 0};
        for (const EyeLight &e : lights) {
            float l[3], atten = 1.0f;
            if (e.l.Type == D3DLIGHT_DIRECTIONAL) {
                for (int i = 0; i < 3; ++i)
                    l[i] = -e.direction[i];
            } else {
                for (int i = 0; i < 3; ++i)
                    l[i] = e.position[i] - eye[i];
                float d = std::sqrt(Dot3(l, l));
                if (d > e.l.Range)
                    continue;
                Normalize3(l);
                float q = e.l.Attenuation0 + e.l.Attenuation1 * d + e.l.Attenuation2 * d * d;
                atten = q > 0.0f ? 1.0f / q : 1.0f;
                if (e.l.Type == D3DLIGHT_SPOT) {
                    float rho = -Dot3(l, e.direction);
                    float cosTheta = std::cos(e.l.Theta * 0.5f), cosPhi = std::cos(e.l.Phi * 0.5f);
                    if (rho <= cosPhi)
                        continue;
                    if (rho < cosTheta && cosTheta > cosPhi)
                        atten *= std::pow((rho - cosPhi) / (cosTheta - cosPhi), e.l.Falloff);
                }
            }
            float nl = std::max(0.0f, Dot3(n, l));
            for (int i = 0; i < 3; ++i) {
                la[i] += atten * (&e.l.Ambient.r)[i];
                ld[i] += atten * nl * (&e.l.Diffuse.r)[i];
            }
            if (specularOn && nl > 0.0f) {
                // Without LOCALVIEWER the view vector is the constant +z
                // of the published half-vector formula H = norm((0,0,1) + L).
                float v[3] = {0.0f, 0.0f, 1.0f};
                if (localViewer) {
                    v[0] = -eye[0], v[1] = -eye[1], v[2] = -eye[2];
                    Normalize3(v);
                }
                float h[3] = {l[0] + v[0], l[1] + v[1], l[2] + v[2]};
                Normalize3(h);
                float nh = std::max(0.0f, Dot3(n, h));
                float power = material.Power > 0.0f ? std::pow(nh, material.Power) : 1.0f;
                for (int i = 0; i < 3; ++i)
                    ls[i] += atten * power * (&e.l.Specular.r)[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            a[kDiffuse + i] = std::clamp(me[i] + ma[i] * (ambient[i] + la[i]) + md[i] * ld[i], 0.0f, 1.0f);
            a[kSpecular + i] = std::clamp(ms[i] * ls[i], 0.0f, 1.0f);
        }
        a[kDiffuse + 3] = std::clamp(md[3], 0.0f, 1.0f);
        a[kSpecular + 3] = std::clamp(ms[3], 0.0f, 1.0f);
    };

    // Vertices are processed now, so their buffers may change after the draw.
    uint32_t first = in.indices ? in.minIndex : in.first;
    uint32_t count = in.indices ? in.vertexCount
                                 : in.type == D3DPT_TRIANGLELIST ? in.primitives * 3
                                 : in.type == D3DPT_LINELIST     ? in.primitives * 2
                                 : in.type == D3DPT_LINESTRIP    ? in.primitives + 1
                                 : in.type == D3DPT_POINTLIST    ? in.primitives
                                                                 : in.primitives + 2;
    std::vector<Vert> verts(count);
    for (uint32_t n = 0; n < count; ++n) {
        float reg[16][4] = {};
        for (auto &r : reg)
            r[3] = 1.0f;  // registers no element loads read (0, 0, 0, 1)
        bool has[16] = {};
        for (const DeclElement &e : decl.elements) {
            int64_t vertex = int64_t(first) + n + (in.indices ? in.baseVertex : 0);
            const uint8_t *p = in.streams[e.stream] + size_t(vertex) * in.strides[e.stream] + e.offset;
            ReadElement(p, e.type, reg[e.reg]);
            has[e.reg] = true;
        }
        Vert &v = verts[n];
        float *a = v.a;
        for (int i = 0; i < kAttrs; ++i)
            a[i] = 0.0f;
        if (program) {
            VsOutput o;
            RunVertexShader(program->tokens.data(), program->tokens.size(), constants, 96, reg, &o);
            a[kX] = o.position[0] * halfW + o.position[3] * centreX;
            a[kY] = -o.position[1] * halfH + o.position[3] * centreY;
            a[kZ] = o.position[2];
            a[kW] = o.position[3];
            if (userPlanes)  // programs clip in clip space
                for (int i = 0; i < 6; ++i)
                    a[kClip + i] = Dot4(m_clipPlanes[i], o.position);
            memcpy(a + kDiffuse, o.colour[0], 16);
            memcpy(a + kSpecular, o.colour[1], 16);
            a[kFog] = o.fog[0];
            for (uint32_t s = 0; s < kStages; ++s)
                memcpy(a + kTex + s * 4, o.tex[m_stageStates[s][D3DTSS_TEXCOORDINDEX] & 7], 16);
            continue;
        }
        float eye[4] = {0, 0, 0, 1};
        float normal[3] = {0, 0, 0};
        if (pretransformed) {
            float w = 1.0f / reg[0][3];
            a[kX] = reg[0][0] * w;
            a[kY] = reg[0][1] * w;
            a[kZ] = reg[0][2] * w;
            a[kW] = w;
        } else {
            float p[4] = {reg[0][0], reg[0][1], reg[0][2], 1.0f};
            // Blending: VERTEXBLEND n (1 to 3) weights the vertex's first n
            // weights and 1 minus their sum over n + 1 world matrices,
            // WORLDMATRIX(i) or, indexed, WORLDMATRIX of the i-th index
            // byte; 256 with indices is one matrix of weight 1. Position,
            // world position and normal are the weighted sums.
            uint32_t matrices = 1;
            float weights[4] = {1, 0, 0, 0};
            uint32_t indices[4] = {0, 1, 2, 3};
            if (blendWeights > 0 && blendWeights <= 3) {
                matrices = blendWeights + 1;
                float last = 1.0f;
                for (uint32_t i = 0; i < blendWeights; ++i) {
                    weights[i] = has[1] ? reg[1][i] : 0.0f;
                    last -= weights[i];
                }
                weights[blendWeights] = last;
            }
            bool indexed = indexedBlend && has[2];
            if (indexed)
                for (uint32_t i = 0; i < 4; ++i)
                    indices[i] = uint32_t(reg[2][i]);
            eye[3] = 0.0f;
            float wp[4] = {0, 0, 0, 0};
            for (uint32_t i = 0; i < matrices; ++i) {
                const D3DMATRIX *w = &world, *wv = &worldView;
                D3DMATRIX blendWorld, blended;
                if (indexed || i > 0) {
                    blendWorld = matrix(D3DTS_WORLDMATRIX(indices[i]));
                    blended = Multiply(blendWorld, view);
                    w = &blendWorld;
                    wv = &blended;
                }
                float e[4];
                Transform(p, *wv, e);
                for (int k = 0; k < 4; ++k)
                    eye[k] += weights[i] * e[k];
                if (userPlanes) {
                    float we[4];
                    Transform(p, *w, we);
                    for (int k = 0; k < 4; ++k)
                        wp[k] += weights[i] * we[k];
                }
                if (has[3]) {
                    // Normals go through the inverse transpose of the upper
                    // 3x3, here its cofactors over the determinant.
                    float cof[3][3], inv;
                    NormalCofactors(*wv, cof, &inv);
                    for (int c = 0; c < 3; ++c)
                        normal[c] += weights[i] *
                                     ((reg[3][0] * cof[0][c] + reg[3][1] * cof[1][c] + reg[3][2] * cof[2][c]) * inv);
                }
            }
            if (userPlanes)  // fixed-function user planes are in world space
                for (int i = 0; i < 6; ++i)
                    a[kClip + i] = Dot4(m_clipPlanes[i], wp);
            if (has[3] && m_renderStates[D3DRS_NORMALIZENORMALS])
                Normalize3(normal);
            float clip[4];
            Transform(eye, projection, clip);
            a[kX] = clip[0] * halfW + clip[3] * centreX;
            a[kY] = -clip[1] * halfH + clip[3] * centreY;
            a[kZ] = clip[2];
            a[kW] = clip[3];
        }
        // Colours: the vertex's, else white and no specular.
        if (has[5])
            memcpy(a + kDiffuse, reg[5], 16);
        else
            a[kDiffuse] = a[kDiffuse + 1] = a[kDiffuse + 2] = a[kDiffuse + 3] = 1.0f;
        if (has[6])
            memcpy(a + kSpecular, reg[6], 16);
        a[kFog] = 1.0f;
        if (pretransformed && has[6])
            a[kFog] = reg[6][3];  // screen-space vertices carry fog in specular alpha
        else if (fogVertex)
            a[kFog] = fogEnd != fogStart ? (fogEnd - eye[2]) / (fogEnd - fogStart) : 1.0f;
        if (lighting)
            lightVertex(eye, normal, reg, has, a);
        for (uint32_t s = 0; s < kStages; ++s) {
            // Slot s holds what stage s samples with: a coordinate set or a
            // generated vector, through the stage's texture matrix.
            DWORD index = m_stageStates[s][D3DTSS_TEXCOORDINDEX];
            float t[4] = {0, 0, 0, 1};
            uint32_t size = 2;
            switch (index & 0xFFFF0000u) {
            case D3DTSS_TCI_CAMERASPACENORMAL:
                memcpy(t, normal, 12);
                size = 3;
                break;
            case D3DTSS_TCI_CAMERASPACEPOSITION:
                memcpy(t, eye, 12);
                size = 3;
                break;
            case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: {
                // R = 2 (E.N) N - E with E the unit vector from the vertex to the eye.
                float e[3] = {-eye[0], -eye[1], -eye[2]};
                Normalize3(e);
                float en = Dot3(e, normal);
                for (int i = 0; i < 3; ++i)
                    t[i] = 2.0f * en * normal[i] - e[i];
                size = 3;
                break;
            }
            default: {
                uint32_t set = index & 7;
                if (has[7 + set]) {
                    memcpy(t, reg[7 + set], 16);
                    for (const DeclElement &e : decl.elements)
                        if (e.reg == 7 + set)
                            size = e.type <= D3DVSDT_FLOAT4 ? e.type + 1 : 2;
                }
                break;
            }
            }
            DWORD flags = m_stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS];
            if ((flags & 0xFF) != D3DTTFF_DISABLE && !pretransformed) {
                // Missing components read 1 after the last given one, then 0,
                // so a 2-D coordinate's translation sits in the third row.
                float in4[4] = {t[0], t[1], t[2], t[3]};
                if (size < 4)
                    in4[size] = 1.0f;
                for (uint32_t i = size + 1; i < 4; ++i)
                    in4[i] = 0.0f;
                Transform(in4, matrix(D3DTS_TEXTURE0 + s), t);
            }
            memcpy(a + kTex + s * 4, t, 16);
        }
    }

    // The pixel work reads copies of the state, so the program may change it
    // (or delete the pixel program) right after the call.
    auto command = std::make_unique<Command>();
    Command &cmd = *command;
    memcpy(cmd.rs, m_renderStates, sizeof cmd.rs);
    memcpy(cmd.ss, m_stageStates, sizeof cmd.ss);
    memcpy(cmd.samp, m_samplerStates, sizeof cmd.samp);
    memcpy(cmd.textures, m_textures, sizeof cmd.textures);
    memcpy(cmd.psConstants, m_pixelConstants, sizeof cmd.psConstants);
    cmd.target = m_target->image;
    cmd.depth = m_depth ? m_depth->image : nullptr;
    cmd.verts = std::move(verts);
    cmd.draw.emplace(cmd.rs, cmd.ss, cmd.samp, cmd.textures, cmd.target, cmd.depth, m_viewport);
    CDraw &draw = *cmd.draw;
    if (m_pixelShader) {
        cmd.ps = m_pixelShaders[m_pixelShader - 1];
        draw.SetPixelProgram(&cmd.ps, cmd.psConstants);
    }
    draw.SetProgramVertices(program != nullptr);
    draw.ChooseFastPath();
    draw.Record(&cmd);
    const std::vector<Vert> &kept = cmd.verts;
    auto vertex = [&](uint64_t i) -> const Vert & {
        if (!in.indices)
            return kept[i];
        uint32_t index;
        if (in.indexSize == 2) {
            uint16_t v;
            memcpy(&v, in.indices + i * 2, 2);
            index = v;
        } else {
            memcpy(&index, in.indices + i * 4, 4);
        }
        return kept[index - in.minIndex];
    };
    for (uint32_t p = 0; p < in.primitives; ++p) {
        switch (in.type) {
        case D3DPT_TRIANGLELIST: draw.Triangle(vertex(3 * p), vertex(3 * p + 1), vertex(3 * p + 2), pretransformed); break;
        case D3DPT_TRIANGLESTRIP:
            // Odd triangles swap their first two vertices to keep the winding.
            if (p & 1)
                draw.Triangle(vertex(p + 1), vertex(p), vertex(p + 2), pretransformed);
            else
                draw.Triangle(vertex(p), vertex(p + 1), vertex(p + 2), pretransformed);
            break;
        case D3DPT_LINELIST: draw.Line(vertex(2 * p), vertex(2 * p + 1), pretransformed); break;
        case D3DPT_LINESTRIP: draw.Line(vertex(p), vertex(p + 1), pretransformed); break;
        case D3DPT_POINTLIST: draw.Point(vertex(p), pretransformed); break;
        default: draw.Triangle(vertex(0), vertex(p + 1), vertex(p + 2), pretransformed); break;
        }
    }
    draw.Record(nullptr);
    m_raster->Add(std::move(command));
}

namespace IPlatD3d {

void DecodeBlockLevel(const uint8_t *blocks, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pitch,
                      uint32_t *out) {
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    uint32_t texels[16];
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            DecodeBlock(blocks + size_t(by) * pitch + size_t(bx) * blockBytes, format, texels);
            for (uint32_t row = 0; row < 4 && by * 4 + row < height; ++row)
                memcpy(out + size_t(by * 4 + row) * width + bx * 4, texels + row * 4,
                       std::min<uint32_t>(4, width - bx * 4) * sizeof(uint32_t));
        }
}

void FastDecodeBlock(FastBlocks &blocks, uint32_t bx, uint32_t by) {
    constexpr uint32_t kSide = FastBlocks::kSide, kWindow = FastBlocks::kWindow;
    uint32_t offset = by * blocks.pitch + bx * blocks.blockBytes;
    uint32_t texels[16];
    DecodeBlock(blocks.level + offset, D3DFORMAT(blocks.format), texels);
    const uint32_t first = (by % kSide) * 4 * kWindow + (bx % kSide) * 4;
    for (uint32_t row = 0; row < 4; ++row) {
        memcpy(blocks.window + first + row * kWindow, texels + row * 4, 4 * sizeof(uint32_t));
        for (uint32_t column = 0; column < 4; ++column) {
            const uint32_t v = texels[row * 4 + column], at = first + row * kWindow + column;
            blocks.channel[0][at] = g_unorm.eight[v >> 16 & 255];
            blocks.channel[1][at] = g_unorm.eight[v >> 8 & 255];
            blocks.channel[2][at] = g_unorm.eight[v & 255];
            blocks.channel[3][at] = g_unorm.eight[v >> 24];
        }
    }
    blocks.tag[(by % kSide) * kSide + bx % kSide] = uint64_t(blocks.generation) << 32 | offset;
    ++blocks.decodes;
}

namespace {
FastBlocks &PrepareBlocks(std::unique_ptr<FastBlocks> &cache, const uint8_t *level, uint32_t pitch, uint32_t format) {
    if (!cache)
        cache = std::make_unique<FastBlocks>();
    FastBlocks &b = *cache;
    b.level = level;
    b.pitch = pitch;
    b.format = format;
    b.blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // A new generation empties every slot; on wrapping the tags are cleared.
    if (++b.generation == 0) {
        std::fill(std::begin(b.tag), std::end(b.tag), uint64_t(0));
        b.generation = 1;
    }
    b.decodes = 0;
    b.stripDecodes = ~uint64_t(0);
    return b;
}
}  // namespace

FastBlocks &FastBlocksFor(const uint8_t *level, uint32_t pitch, uint32_t format) {
    // One cache per raster thread, made when the thread first draws a block
    // texture (it is too large to sit in every thread's static storage).
    thread_local std::unique_ptr<FastBlocks> cache;
    return PrepareBlocks(cache, level, pitch, format);
}

FastBlocks &FastLevelBlocksFor(uint32_t slot, const uint8_t *level, uint32_t pitch, uint32_t format) {
    thread_local std::unique_ptr<FastBlocks> caches[kFastLevelCaches];
    return PrepareBlocks(caches[slot % kFastLevelCaches], level, pitch, format);
}

}  // namespace IPlatD3d
