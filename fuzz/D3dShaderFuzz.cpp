// Shader and declaration tokens into creation on the software device. The
// creation reads only the stated number of tokens (each array is an exactly
// sized heap block); an accepted shader can be selected and deleted, a
// refused one leaves the current shader as it was, and creation decides the
// same way twice.
//
// Input: byte 0 selects (bit 0 pixel shader, bit 1 software vertex
// processing, bit 2 the Direct3D 9 face: vs_1_1 tokens with dcl and def, and
// a declaration of elements, two tokens each), bytes 1-2 the declaration's
// length in tokens (little-endian), then the declaration tokens, then the
// function tokens (a partial last token is dropped). Seeds:
// fuzz/make_d3d_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/D3d/PlatD3d9.h"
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

IDirect3DDevice9 *Device9() {
    static IDirect3DDevice9 *device = nullptr;
    if (!device) {
        static PlatWindow *window =
            PlatWindowCreate([](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; },
                             PlatRect{0, 0, 64, 64});
        static IDirect3D9 *d3d = Direct3DCreate9(D3D9_SDK_VERSION);
        D3DPRESENT_PARAMETERS9 p{};
        p.BackBufferWidth = p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        Check(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) ==
              D3D_OK);
    }
    return device;
}

// The Direct3D 9 face: a declaration and a vs_1_1 program with dcl and def,
// each decided the same way twice; accepted ones can be set and unset.
void Nine(const std::vector<DWORD> &declTokens, const std::vector<DWORD> &function) {
    IDirect3DDevice9 *device = Device9();
    std::vector<D3DVERTEXELEMENT9> elements(declTokens.size() / 2);
    if (!elements.empty())
        memcpy(elements.data(), declTokens.data(), elements.size() * sizeof(D3DVERTEXELEMENT9));
    IDirect3DVertexDeclaration9 *decl = nullptr, *decl2 = nullptr;
    HRESULT hd = PlatD3dCreateVertexDeclaration9Sized(device, elements.data(), elements.size(), &decl);
    HRESULT hd2 = PlatD3dCreateVertexDeclaration9Sized(device, elements.data(), elements.size(), &decl2);
    Check(hd == hd2 && (hd == D3D_OK || hd == D3DERR_INVALIDCALL));
    IDirect3DVertexShader9 *shader = nullptr, *shader2 = nullptr;
    HRESULT hs = PlatD3dCreateVertexShader9Sized(device, function.data(), function.size(), &shader);
    HRESULT hs2 = PlatD3dCreateVertexShader9Sized(device, function.data(), function.size(), &shader2);
    Check(hs == hs2 && (hs == D3D_OK || hs == D3DERR_INVALIDCALL));
    if (decl) {
        Check(device->SetVertexDeclaration(decl) == D3D_OK);
        Check(device->SetVertexDeclaration(nullptr) == D3D_OK);
        decl->Release();
        decl2->Release();
    }
    if (shader) {
        UINT size = 0;
        Check(shader->GetFunction(nullptr, &size) == D3D_OK && size <= function.size() * 4);
        Check(device->SetVertexShader(shader) == D3D_OK);
        Check(device->SetVertexShader(nullptr) == D3D_OK);
        shader->Release();
        shader2->Release();
    }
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
    size_t declCount = data[1] | size_t(data[2]) << 8;
    size_t rest = (size - 3) / 4;
    if (declCount > rest)
        declCount = rest;
    std::vector<DWORD> decl = Tokens(data + 3, declCount);
    std::vector<DWORD> function = Tokens(data + 3 + declCount * 4, rest - declCount);
    if (data[0] & 4) {
        Nine(decl, function);
        return 0;
    }
    IDirect3DDevice8 *device = Device((data[0] & 2) != 0);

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
