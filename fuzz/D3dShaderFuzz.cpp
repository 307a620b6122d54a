// Shader and declaration tokens into creation on the software device. The
// creation reads only the stated number of tokens (each array is an exactly
// sized heap block); an accepted shader can be selected and deleted, a
// refused one leaves the current shader as it was, and creation decides the
// same way twice.
//
// Input: byte 0 selects (bit 0 pixel shader, bit 1 software vertex
// processing), bytes 1-2 the declaration's length in tokens (little-endian),
// then the declaration tokens, then the function tokens (a partial last
// token is dropped). Seeds: fuzz/make_d3d_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindow.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

IDirect3DDevice8 *Device(bool software) {
    static IDirect3DDevice8 *devices[2] = {};
    IDirect3DDevice8 *&device = devices[software ? 1 : 0];
    if (!device) {
        static PlatWindow *window =
            PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                             PlatRect{0, 0, 64, 64});
        static IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        Check(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &p, &device) == D3D_OK);
    }
    return device;
}

std::vector<DWORD> Tokens(const uint8_t *data, size_t count) {
    std::vector<DWORD> tokens(count);
    if (count)
        memcpy(tokens.data(), data, count * 4);
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    bool pixel = data[0] & 1;
    IDirect3DDevice8 *device = Device((data[0] & 2) != 0);
    size_t declCount = data[1] | size_t(data[2]) << 8;
    size_t rest = (size - 3) / 4;
    if (declCount > rest)
        declCount = rest;
    std::vector<DWORD> decl = Tokens(data + 3, declCount);
    std::vector<DWORD> function = Tokens(data + 3 + declCount * 4, rest - declCount);

    if (pixel) {
        DWORD before = 0, after = 0, handle = 0, again = 0;
        device->GetPixelShader(&before);
        HRESULT hr = PlatD3dCreatePixelShaderSized(device, function.data(), function.size(), &handle);
        HRESULT hr2 = PlatD3dCreatePixelShaderSized(device, function.data(), function.size(), &again);
        Check(hr == hr2 && (hr == D3D_OK || hr == D3DERR_INVALIDCALL));
        device->GetPixelShader(&after);
        Check(before == after);
        if (hr == D3D_OK) {
            Check(handle != 0 && again != 0 && handle != again);
            Check(device->SetPixelShader(handle) == D3D_OK);
            Check(device->SetPixelShader(0) == D3D_OK);
            Check(device->DeletePixelShader(handle) == D3D_OK);
            Check(device->DeletePixelShader(again) == D3D_OK);
        }
        return 0;
    }
    DWORD before = 0, after = 0, handle = 0, again = 0;
    device->GetVertexShader(&before);
    const DWORD *fn = function.empty() ? nullptr : function.data();
    HRESULT hr = PlatD3dCreateVertexShaderSized(device, decl.data(), decl.size(), fn, function.size(), &handle, 0);
    HRESULT hr2 = PlatD3dCreateVertexShaderSized(device, decl.data(), decl.size(), fn, function.size(), &again, 0);
    Check(hr == hr2 && (hr == D3D_OK || hr == D3DERR_INVALIDCALL));
    device->GetVertexShader(&after);
    Check(before == after);
    if (hr == D3D_OK) {
        Check((handle & 1) && (again & 1) && handle != again);
        Check(device->SetVertexShader(handle) == D3D_OK);
        Check(device->SetVertexShader(0) == D3D_OK);
        Check(device->DeleteVertexShader(handle) == D3D_OK);
        Check(device->DeleteVertexShader(again) == D3D_OK);
        Check(device->SetVertexShader(handle) == D3DERR_INVALIDCALL);
    }
    return 0;
}
