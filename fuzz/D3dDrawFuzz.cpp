// Draws on the software device with fuzzed states, vertices, indices and
// shader tokens into a small target. Whatever the input, a draw either
// draws or is refused: never a crash, a hang or a read outside a buffer
// (every array handed over is an exactly sized heap block, so the
// sanitizers see any overrun). Each input gets a fresh device, so a run
// replays alone.
//
// Input:
//   byte 0: bits 0-2 primitive type (1 + value % 6), bit 3 vertex program
//           from tokens, bit 4 pixel program from tokens, bit 5 vertices
//           already transformed (XYZRHW), bit 6 software vertex processing,
//           bit 7 indexed draw
//   byte 1: number of state records; byte 2: vertex program tokens;
//   byte 3: pixel program tokens; byte 4: indices (indexed draws)
//   then the state records (7 bytes: kind, u16 index, u32 value), the
//   vertex program tokens, the pixel program tokens, the indices (u16),
//   and the vertices (whole vertices only, at most 96).
// Kinds of record (kind % 6): render state, stage state, one element of a
// transform, a vertex program constant, a pixel program constant, a light.
// Seeds: fuzz/make_d3d_draw_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindow.h"

namespace {

constexpr UINT kSize = 32;
// Position, normal, two colours, two coordinate pairs; the transformed
// form drops the normal and carries rhw.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
constexpr DWORD kFvfRhw = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
constexpr UINT kStride = 12 * 4;
constexpr UINT kStrideRhw = 10 * 4;
constexpr size_t kMaxVertices = 96;

void Check(bool ok) {
    if (!ok)
        abort();
}

class Reader {
  public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    size_t Left() const { return m_size - m_at; }
    bool Take(void *out, size_t n) {
        if (Left() < n)
            return false;
        memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    // An exactly sized copy of up to count items of n bytes.
    std::vector<uint8_t> Items(size_t count, size_t n) {
        count = count < Left() / n ? count : Left() / n;
        std::vector<uint8_t> out(m_data + m_at, m_data + m_at + count * n);
        m_at += count * n;
        return out;
    }

  private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

PlatWindow *Window() {
    static PlatWindow *window = PlatWindowCreate(
        [](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; }, PlatRect{0, 0, 64, 64});
    return window;
}

void Fill(IDirect3DTexture8 *texture, UINT levels, UINT bytes, uint8_t seed) {
    for (UINT level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        if (texture->LockRect(level, &locked, nullptr, 0) != D3D_OK)
            continue;
        // Block formats: rows of 4x4 blocks.
        UINT rows = bytes ? desc.Height : (desc.Height + 3) / 4;
        UINT rowBytes = bytes ? desc.Width * bytes : (desc.Width + 3) / 4 * 8;
        auto *base = static_cast<uint8_t *>(locked.pBits);
        for (UINT y = 0; y < rows; ++y)
            for (UINT x = 0; x < rowBytes; ++x)
                base[y * locked.Pitch + x] = uint8_t(seed + x * 37 + y * 91 + level * 13);
        texture->UnlockRect(level);
    }
}

struct Scene {
    IDirect3DDevice8 *device = nullptr;
    std::vector<IDirect3DBaseTexture8 *> textures;

    explicit Scene(bool software) {
        static IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = p.BackBufferHeight = kSize;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = Window();
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        Check(d3d->CreateDevice(0, D3DDEVTYPE_HAL, Window(),
                                software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &p, &device) == D3D_OK);
        // One texture of each kind the stages sample differently: a mip
        // chain, a bump map, a block format and a cube.
        const struct {
            D3DFORMAT format;
            UINT edge, levels, bytes;
        } kinds[] = {{D3DFMT_A8R8G8B8, 8, 4, 4}, {D3DFMT_V8U8, 4, 1, 2}, {D3DFMT_DXT1, 8, 2, 0},
                     {D3DFMT_A4R4G4B4, 4, 1, 2}};
        for (const auto &k : kinds) {
            IDirect3DTexture8 *t = nullptr;
            Check(device->CreateTexture(k.edge, k.edge, k.levels, 0, k.format, D3DPOOL_MANAGED, &t) == D3D_OK);
            Fill(t, k.levels, k.bytes, uint8_t(textures.size() * 50));
            textures.push_back(t);
        }
        IDirect3DCubeTexture8 *cube = nullptr;
        Check(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube) == D3D_OK);
        for (int face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked{};
            Check(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0) == D3D_OK);
            for (UINT y = 0; y < 4; ++y)
                memset(static_cast<uint8_t *>(locked.pBits) + y * locked.Pitch, 40 * face + int(y), 16);
            cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
        }
        textures.push_back(cube);
        for (DWORD stage = 0; stage < 8; ++stage)
            device->SetTexture(stage, textures[stage % textures.size()]);
    }
    ~Scene() {
        for (DWORD stage = 0; stage < 8; ++stage)
            device->SetTexture(stage, nullptr);
        for (IDirect3DBaseTexture8 *t : textures)
            t->Release();
        device->Release();
    }
};

float AsFloat(uint32_t bits) {
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

void ApplyRecord(IDirect3DDevice8 *device, uint8_t kind, uint16_t index, uint32_t value, D3DMATRIX *matrices) {
    static const D3DTRANSFORMSTATETYPE kTransforms[8] = {
        D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0, D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + 1),
        D3DTS_WORLDMATRIX(1), D3DTS_WORLDMATRIX(2), D3DTS_WORLDMATRIX(255)};
    float f = AsFloat(value);
    switch (kind % 6) {
    case 0:
        device->SetRenderState(D3DRENDERSTATETYPE(index), value);
        break;
    case 1:
        device->SetTextureStageState(index >> 8, D3DTEXTURESTAGESTATETYPE(index & 0xFF), value);
        break;
    case 2: {
        D3DMATRIX &m = matrices[(index >> 4) & 7];
        m.m[(index >> 2) & 3][index & 3] = f;
        device->SetTransform(kTransforms[(index >> 4) & 7], &m);
        break;
    }
    case 3: {
        const float c[4] = {f, f * 0.5f, -f, 1.0f};
        device->SetVertexShaderConstant(index, c, 1 + (index >> 12));
        break;
    }
    case 4: {
        const float c[4] = {f, 1.0f - f, f * f, 0.5f};
        device->SetPixelShaderConstant(index, c, 1 + (index >> 12));
        break;
    }
    default: {
        D3DLIGHT8 light{};
        light.Type = D3DLIGHTTYPE(1 + value % 3);
        light.Diffuse = {1, f, 0.5f, 1};
        light.Specular = {f, 1, 1, 1};
        light.Ambient = {0.1f, 0.1f, f, 1};
        light.Position = {f, -f, 2};
        light.Direction = {0.3f, f, 1};
        light.Range = (value >> 8) & 1 ? f : 100.0f;
        light.Attenuation0 = (value & 0x10) ? f : 1.0f;
        light.Attenuation1 = (value & 0x20) ? f : 0.0f;
        light.Attenuation2 = (value & 0x40) ? f : 0.0f;
        light.Falloff = 1;
        light.Theta = 0.5f;
        light.Phi = 1.0f;
        device->SetLight(index & 7, &light);
        device->LightEnable(index & 7, (value & 0x80) == 0);
        D3DMATERIAL8 material{{1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, {0, 0, f, 0}, AsFloat(value ^ 0x5A)};
        device->SetMaterial(&material);
        break;
    }
    }
}

UINT PrimitiveCount(D3DPRIMITIVETYPE type, size_t vertices) {
    switch (type) {
    case D3DPT_POINTLIST: return UINT(vertices);
    case D3DPT_LINELIST: return UINT(vertices / 2);
    case D3DPT_LINESTRIP: return vertices > 1 ? UINT(vertices - 1) : 0;
    case D3DPT_TRIANGLELIST: return UINT(vertices / 3);
    default: return vertices > 2 ? UINT(vertices - 2) : 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t head[5];
    Reader in(data, size);
    if (!in.Take(head, sizeof head))
        return 0;
    D3DPRIMITIVETYPE type = D3DPRIMITIVETYPE(1 + head[0] % 8 % 6);
    bool vertexProgram = head[0] & 8, pixelProgram = head[0] & 16, transformed = head[0] & 32;
    bool indexed = head[0] & 128;
    Scene scene((head[0] & 64) != 0);
    IDirect3DDevice8 *device = scene.device;

    D3DMATRIX matrices[8];
    for (D3DMATRIX &m : matrices) {
        memset(&m, 0, sizeof m);
        m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
    }
    // The identity projection puts the unit square on the target.
    for (uint8_t r = 0; r < head[1]; ++r) {
        uint8_t record[7];
        if (!in.Take(record, sizeof record))
            break;
        uint32_t value;
        memcpy(&value, record + 3, 4);
        ApplyRecord(device, record[0], uint16_t(record[1] | record[2] << 8), value, matrices);
    }

    std::vector<uint8_t> vsBytes = in.Items(head[2], 4), psBytes = in.Items(head[3], 4);
    std::vector<DWORD> vs(vsBytes.size() / 4), ps(psBytes.size() / 4);
    if (!vs.empty())
        memcpy(vs.data(), vsBytes.data(), vsBytes.size());
    if (!ps.empty())
        memcpy(ps.data(), psBytes.data(), psBytes.size());
    DWORD vsHandle = 0, psHandle = 0;
    if (vertexProgram && !transformed) {
        const DWORD decl[] = {D3DVSD_STREAM(0),
                              D3DVSD_REG(0, D3DVSDT_FLOAT3),
                              D3DVSD_REG(3, D3DVSDT_FLOAT3),
                              D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                              D3DVSD_REG(6, D3DVSDT_D3DCOLOR),
                              D3DVSD_REG(7, D3DVSDT_FLOAT2),
                              D3DVSD_REG(8, D3DVSDT_FLOAT2),
                              D3DVSD_END};
        if (PlatD3dCreateVertexShaderSized(device, decl, std::size(decl), vs.data(), vs.size(), &vsHandle, 0) !=
            D3D_OK)
            vsHandle = 0;
    }
    device->SetVertexShader(vsHandle ? vsHandle : transformed ? kFvfRhw : kFvf);
    if (pixelProgram && PlatD3dCreatePixelShaderSized(device, ps.data(), ps.size(), &psHandle) == D3D_OK)
        device->SetPixelShader(psHandle);

    std::vector<uint8_t> indexBytes = indexed ? in.Items(head[4], 2) : std::vector<uint8_t>();
    UINT stride = transformed ? kStrideRhw : kStride;
    std::vector<uint8_t> vertices = in.Items(kMaxVertices, stride);
    size_t vertexCount = vertices.size() / stride;

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1.0f, 0);
    device->BeginScene();
    if (vertexCount) {
        if (indexed) {
            UINT count = PrimitiveCount(type, indexBytes.size() / 2);
            // The index range is stated by the caller; out-of-range indices
            // must be refused or ignored, never followed.
            HRESULT hr = device->DrawIndexedPrimitiveUP(type, 0, UINT(vertexCount), count, indexBytes.data(),
                                                        D3DFMT_INDEX16, vertices.data(), stride);
            Check(hr == D3D_OK || hr == D3DERR_INVALIDCALL);
        } else {
            HRESULT hr = device->DrawPrimitiveUP(type, PrimitiveCount(type, vertexCount), vertices.data(), stride);
            Check(hr == D3D_OK || hr == D3DERR_INVALIDCALL);
        }
    }
    device->EndScene();

    // Reading the target back finishes any pending work on it.
    IDirect3DSurface8 *back = nullptr;
    Check(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK);
    D3DLOCKED_RECT locked{};
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        volatile uint32_t sum = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize * 4; ++x)
                sum = sum + static_cast<const uint8_t *>(locked.pBits)[y * locked.Pitch + x];
        back->UnlockRect();
    }
    back->Release();
    device->SetVertexShader(kFvf);
    device->SetPixelShader(0);
    if (vsHandle)
        Check(device->DeleteVertexShader(vsHandle) == D3D_OK);
    if (psHandle)
        Check(device->DeletePixelShader(psHandle) == D3D_OK);
    return 0;
}
