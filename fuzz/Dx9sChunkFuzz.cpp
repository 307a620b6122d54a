// Arbitrary bytes as the "DX9S" chunk of a material program on the software
// device: the checks, the technique choice and reading, and the program
// object's creation, then every pass applied with its vertex shader made,
// and the object destroyed. Whatever the input, nothing asserts, crashes or
// reads outside the chunk (it is handed over in an exactly sized heap
// block), and destruction leaves no program in the shader cache. The
// chunk's length word is set to the input's size, as the core only hands
// out chunks that lie inside their file. Seeds:
// tests/Engine/Dx/make_dx9s_fixtures.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Dx/Dx9Int.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/PlatWindow.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

std::vector<uint8_t> g_chunk;
PlatWindow *g_window = nullptr;
uint32_t g_flags = 0;
const uint32_t kTransforms[3] = {4, 5, 6};

const void *FindChunk(uint32_t, uint32_t, uint32_t *flags, uint32_t *count, const uint32_t **map) {
    *flags = g_flags;
    *count = 3;
    *map = kTransforms;
    return g_chunk.data();
}
uint32_t GetParam(uint32_t, uint32_t param, uint32_t *value) {
    if (param == kGrParamTexFilter) {
        *value = 1;
        return 1;
    }
    if (param == kGrParamCaps) {
        *value = kDxCapsAniso8 | kDxCapsAniso4;
        return 1;
    }
    return 0;
}
void Held(uint32_t, uint32_t, uint32_t) {}
uint32_t ConstantId(const char *name, uint32_t) {
    return uint32_t(strlen(name)) % 8;  // a few ids, as the core's table would give
}
void DeviceConstants(uint32_t, uint32_t *count, const DdiVec4 **table) {
    static const DdiVec4 values[8] = {};
    *count = 8;
    *table = values;
}

Dx9Device *Device() {
    static Dx9Device *device = [] {
        PlatWindow *window = PlatWindowCreate(
            [](PlatWindow *, uint32_t, PlatWParam, PlatLParam) -> intptr_t { return 0; }, PlatRect{0, 0, 64, 64});
        Check(window && Dx9BindAcquire());
        D3DPRESENT_PARAMETERS9 p{};
        p.BackBufferWidth = 32;
        p.BackBufferHeight = 32;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        IDirect3DDevice9 *d3d = nullptr;
        Check(Dx9BindGet()->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d3d) ==
              D3D_OK);
        DdiCallbacks &c = Dx9Global().callbacks;
        c.findMaterialChunk = &FindChunk;
        c.deviceGetParam = &GetParam;
        c.idCreated = &Held;
        c.shaderConstantRegister = &ConstantId;
        c.deviceGetShaderConstants = &DeviceConstants;
        auto *x = new Dx9Device{};
        x->deviceId = 1;
        x->d3dDevice = d3d;
        x->maxBones = 14;
        x->adapter.pixelShaderVersion = 0xFFFF0101;
        x->adapter.vertexShaderVersion = 0xFFFE0101;
        x->adapter.vertexShaderConstants = 96;
        x->adapter.textureStages = 4;
        Dx9ResetStates(x);
        g_window = window;
        // The library must not be in use when the program ends.
        atexit([] {
            Dx9Device *d = Device();
            Dx9ReleaseShaderState(d);
            Dx9FvfFreeDeclarations(d);
            ComRelease(d->d3dDevice);
            delete d;
            Dx9BindRelease();
            Dx9BindFree();
            PlatWindowDestroy(g_window);
        });
        return x;
    }();
    return device;
}

uint32_t LivePrograms(const Dx9Device *x) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < x->shaderCache->programs.count; ++i)
        n += x->shaderCache->programs.data[i] != nullptr;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8 || size > (1u << 20))
        return 0;
    Dx9Device *x = Device();
    g_chunk.assign(data, data + size);
    const uint32_t length = uint32_t(size - 8);
    memcpy(g_chunk.data() + 4, &length, 4);
    // The input's own bytes pick the quality and the material's flags, so
    // every technique choice and cull rule is reachable.
    x->shaderQuality = size % 4;
    g_flags = (data[size - 1] & 0x1C) | ((data[size - 1] & 1) ? 0x1000u : 0u);
    x->fogEnabled = size & 1;
    Dx9MaterialProgram *p = Dx9ShaderBinaryCreate(x, 1);
    for (uint32_t pass = 0; pass < p->PassCount(); ++pass) {
        Dx9PassOutputs out{};
        Check(p->ApplyPass(pass, &out) == 1);
        Check(out.stageCount <= kDx9StateStages && out.coordStageCount <= 7);
        uint32_t map[kDx9ConstBuiltInCount];
        const uint32_t lights = data[size / 2] % 8;  // up to the seven of each kind a key holds
        Dx9SelectVertexShader(x, 1, 0, pass, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, lights, lights, nullptr, 0,
                              map);
    }
    Dx9PassOutputs out{};
    Check(p->ApplyPass(p->PassCount(), &out) == 0);
    delete p;
    Check(LivePrograms(x) == 0);
    return 0;
}
