// One frame of 10,000 draws through the graphics core's callbacks, a back
// end's entry and its draw batch, into a 64x64 back buffer of the software
// device: 200 materials (every fifth of two passes, every other one lit), 20
// lights in four masks, 500 two-triangle geosets; through the Direct3D 9
// back end and through the Direct3D 8 one. Beside each, the replay of the
// device calls the recorder captured from that same frame, made directly on
// the device (state, constants, draws, scene and present), the least the
// frame's drawing can cost. Goal: the whole frame within 2x of the replay.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPriv.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindowPriv.h"

namespace {

// Keep this a whole multiple of kMaterials. The draw loop gives each material kDraws / kMaterials
// = 50 draws in a row; with a remainder, say 10,100 draws, the material index would reach 201 and
// pass kMaterials - 1.
constexpr uint32_t kDraws = 10000;
constexpr uint32_t kMaterials = 200;
constexpr uint32_t kLights = 20;
constexpr uint32_t kGeosets = 500;
constexpr uint32_t kSide = 64;

// Serves as model, view and projection matrix alike, so the geosets' coordinates are already clip
// space: x and y from -1 to 1 span the target.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Materials 0, 5, 10 and so on have two passes: 40 of the 200.
uint32_t Passes(uint32_t material) {
    return material % 5 == 0 ? 2 : 1;
}
uint32_t Flags(uint32_t material) {
    return material % 2 ? 0x80000u : 0u;  // lit
}
// Asked for one pass at a time. lastPass ends the material: for material 10 it is 0 at pass 0 and
// 1 at pass 1, for material 7 it is 1 at once. The flags come from the same Flags() that fills the
// draw-material command, so the callback and the batch agree on which materials are lit.
uint32_t MaterialPass(uint32_t implementationId, uint32_t pass, uint32_t *capacities, void *records, uint32_t *flags,
                      uint32_t *lastPass) {
    GrMatDefaultPass(static_cast<GrStageRecord *>(records));
    capacities[pass] = 2;
    *flags = Flags(implementationId);
    *lastPass = pass + 1 >= Passes(implementationId);
    return 1;
}
// Hands out a pointer, not a copy. It may be kept after the call because kIdentity has static
// storage.
void ModelMatrices(uint32_t, uint32_t, uint32_t *count, const float (**matrices)[16]) {
    *count = 1;
    *matrices = reinterpret_cast<const float(*)[16]>(kIdentity);
}
void ViewMatrices(uint32_t, float *view, float *projection, float *eye) {
    memcpy(view, kIdentity, 64);
    memcpy(projection, kIdentity, 64);
    eye[0] = eye[1] = eye[2] = 0.0f;
}

// Any type other than kDdiTypeDx9 gets the Direct3D 8 entry.
DdiEntry EntryOf(uint32_t type) {
    return type == kDdiTypeDx9 ? &Dx9DdiEntry : &DxDdiEntry;
}

// Owns a device, its geosets and one prebuilt command stream. The constructor does the costly work
// once; Run() then sends the same unchanged bytes each time, so a timed frame holds no batch
// building.
struct Frame {
    uint32_t type;
    HGrDevice device = nullptr;
    uint32_t id = 0;
    std::vector<GrGeoset *> geosets;
    // Commands back to back: the batch header, then for each material one draw-material command
    // followed by its 50 draws.
    std::vector<uint8_t> batch;

    explicit Frame(uint32_t backEnd) : type(backEnd) {
        DxDdiRegister();
        Dx9DdiRegister();
        device = GrDeviceCreate(type, 0, nullptr);
        // The mode and its size are set first, since GrDeviceApplySettings is what puts them into
        // effect; the id that addresses the back end is read after that.
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kSide);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kSide);
        GrDeviceApplySettings(device);
        id = GrDeviceResolve(device)->id;
        // Each back end has a callback table of its own, so the one matching type must be filled,
        // and before the Run() that ends this constructor, whose draws depend on it.
        DdiCallbacks &cb = type == kDdiTypeDx9 ? Dx9Global().callbacks : DxGlobal().callbacks;
        cb.getMaterialPass = &MaterialPass;
        // The frame's materials are the bench's own passes, no material
        // object the graphics core holds: none is a compiled program file.
        cb.isMaterialFileBased = [](uint32_t) -> uint32_t { return 0; };
        cb.modelGetMatrices = &ModelMatrices;
        cb.viewGetMatrices = &ViewMatrices;
        // Types alternate by slot, so a mask over neighbouring slots mixes both. At 0.05 each, the
        // diffuse of all 20 lights adds up to 1.0.
        for (uint32_t i = 0; i < kLights; ++i) {
            DdiCmdSetLight l{};
            l.slot = i;
            l.type = i % 2;
            l.diffuse[0] = l.diffuse[1] = l.diffuse[2] = 0.05f;
            l.vector[2] = 1.0f;
            l.rangeEnd = 10.0f;
            Send(id, l, DDI_CMD_SET_LIGHT);
        }
        // Small quads with normals spread over the target.
        for (uint32_t g = 0; g < kGeosets; ++g) {
            // A grid of 25 columns and 20 rows. Geoset 26 is column 1, row 1, with its corner at
            // (-0.92, -0.9). The last one, 499, ends at (0.99, 0.99), so all stay inside the
            // target; more than 500 geosets would run off its top.
            const float x0 = -1.0f + 0.08f * float(g % 25), y0 = -1.0f + 0.1f * float(g / 25);
            const float corners[4][2] = {{x0, y0}, {x0 + 0.07f, y0}, {x0, y0 + 0.09f}, {x0 + 0.07f, y0 + 0.09f}};
            float v[4 * 6];
            for (uint32_t k = 0; k < 4; ++k) {
                // Six floats a vertex: the position at depth 0.5, then a normal along -z.
                const float p[6] = {corners[k][0], corners[k][1], 0.5f, 0.0f, 0.0f, -1.0f};
                memcpy(v + 6 * k, p, sizeof p);
            }
            // Both triangles wind the same way round, so culling treats the two halves of a quad
            // alike. They share the edge between corners 1 and 2.
            const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
            geosets.push_back(GrGeosetNew(4, 0x5, v, 6, indices, 0));
        }
        // The masks hold 2, 4, 5 and 20 lights. They are picked by material % 4 and the lit
        // materials are the odd ones, so lit draws get the second or the fourth mask: 4 lights or
        // all 20.
        const uint32_t masks[4] = {0x3u, 0xF0u, 0x1F00u, 0xFFFFFu};
        // The byte count is 0 for now, as the total is known only after the last draw is appended.
        // It must be filled in before the batch is sent.
        Append(DdiCmdDrawBatch{{sizeof(DdiCmdDrawBatch), DDI_CMD_DRAW_BATCH}, 0xFF202020u, 0});
        for (uint32_t i = 0; i < kDraws; ++i) {
            // Draws 0 to 49 use material 0, draws 50 to 99 material 1, up to 199. The material
            // command goes out only at the first draw of each run, since the draws after it carry
            // no material of their own.
            const uint32_t material = i / (kDraws / kMaterials);
            if (i % (kDraws / kMaterials) == 0)
                Append(DdiCmdDrawMaterial{{sizeof(DdiCmdDrawMaterial), DDI_CMD_DRAW_MATERIAL}, material,
                                          Flags(material)});
            DdiCmdDraw c{};
            c.header = {sizeof c, DDI_CMD_DRAW_GEOSET};
            // 7 and 500 share no factor, so the walk visits all 500 geosets before it repeats: 0,
            // 7, 14 and on. Neighbouring draws thus never share a geoset, and each geoset is drawn
            // 20 times.
            GrGeosetGetIds(geosets[(i * 7) % kGeosets], &c.geometryId, &c.vertexDataId);
            c.viewId = 1;
            c.group = material / 20;
            c.lightMask = masks[material % 4];
            c.color = 0xFFFFFFFFu;
            Append(c);
        }
        // The header is looked up again through data() because the appends may have moved the
        // vector's storage.
        reinterpret_cast<DdiCmdDrawBatch *>(batch.data())->byteCount = uint32_t(batch.size());
        Run();  // geosets uploaded, shaders and passes built
    }
    // The geosets go before the device is closed.
    ~Frame() {
        for (GrGeoset *g : geosets)
            g->Release();
        HandleClose(HandleOf(device));
        // Both back ends name their window class alike (a program runs one):
        // the next frame's back end registers it anew.
        PlatWindowResetForTest();
    }
    // Copies the record's raw bytes, so Record must be trivially copyable. No padding is added
    // between records: the size in a header has to equal the size of its record for the next one
    // to be found.
    template <typename Record>
    void Append(const Record &r) {
        const size_t at = batch.size();
        batch.resize(at + sizeof r);
        memcpy(batch.data() + at, &r, sizeof r);
    }
    // Sends a single command outside the batch. It fills in the header of the caller's record,
    // hence the non-const reference. The first parameter is ignored; the entry gets the member id.
    template <typename Record>
    void Send(uint32_t, Record &r, uint32_t code) {
        r.header = {uint32_t(sizeof r), code};
        EntryOf(type)(id, sizeof r, &r.header);
    }
    // One whole frame in three steps that must keep this order: clear, batch, end of frame.
    void Run() {
        DdiCmdClear clear{};
        clear.flags = 3;
        clear.color = 0xFF000000u;
        Send(id, clear, DDI_CMD_CLEAR);
        EntryOf(type)(id, uint32_t(batch.size()), reinterpret_cast<const DdiCommand *>(batch.data()));
        DdiCmdEndFrame end{};
        Send(id, end, DDI_CMD_END_FRAME);
    }
};

// The recorded calls that set state, draw, or open, close and show the
// frame, made again on the device; queries and resource calls are left out.
void Replay(IDirect3DDevice8 *d, const std::vector<PlatD3dCall> &calls) {
    // The replay passes its own identity matrix and zero constants instead of the recorded
    // contents. The number and size of the calls match the frame; the pixels need not.
    static const D3DMATRIX identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    static const float constants[96 * 4] = {};
    for (const PlatD3dCall &c : calls) {
        const uint64_t *a = c.args;
        // Set* calls by the letter after "Set", the others by their first.
        switch (c.name[0] == 'S' ? c.name[3] : c.name[0]) {
        // The letter only narrows the choice, since several names can share it, so each case still
        // compares the full name. A call that matches no name, such as SetLight under 'L', is
        // dropped.
        case 'R':
            if (!strcmp(c.name, "SetRenderState"))
                d->SetRenderState(D3DRENDERSTATETYPE(a[0]), DWORD(a[1]));
            break;
        case 'T':
            if (!strcmp(c.name, "SetTextureStageState"))
                d->SetTextureStageState(DWORD(a[0]), D3DTEXTURESTAGESTATETYPE(a[1]), DWORD(a[2]));
            else if (!strcmp(c.name, "SetTransform"))
                d->SetTransform(D3DTRANSFORMSTATETYPE(a[0]), &identity);
            else if (!strcmp(c.name, "SetTexture"))
                d->SetTexture(DWORD(a[0]), reinterpret_cast<IDirect3DBaseTexture8 *>(a[1]));
            break;
        // In Direct3D 8 this DWORD is either a shader handle or an FVF code, so there is no
        // separate SetFVF to replay. The constant count is capped at 96 registers, the size of the
        // zero array, so the device never reads past its end.
        case 'V':
            if (!strcmp(c.name, "SetVertexShader"))
                d->SetVertexShader(DWORD(a[0]));
            else if (!strcmp(c.name, "SetVertexShaderConstant"))
                d->SetVertexShaderConstant(DWORD(a[0]), constants, DWORD(a[2] > 96 ? 96 : a[2]));
            break;
        case 'P':
            if (!strcmp(c.name, "SetPixelShader"))
                d->SetPixelShader(DWORD(a[0]));
            else if (!strcmp(c.name, "Present"))
                d->Present(nullptr, nullptr, nullptr, nullptr);
            break;
        // The recorded number is turned back into the buffer's pointer, which is valid only while
        // the Frame that was recorded still exists.
        case 'S':
            if (!strcmp(c.name, "SetStreamSource"))
                d->SetStreamSource(DWORD(a[0]), reinterpret_cast<IDirect3DVertexBuffer8 *>(a[1]), DWORD(a[2]));
            break;
        // Direct3D 8 takes the base vertex index here, as the second argument; Direct3D 9 takes it
        // in DrawIndexedPrimitive instead, so Replay9 reads one argument here and six there.
        case 'I':
            if (!strcmp(c.name, "SetIndices"))
                d->SetIndices(reinterpret_cast<IDirect3DIndexBuffer8 *>(a[0]), DWORD(a[1]));
            break;
        case 'D':
            if (!strcmp(c.name, "DrawIndexedPrimitive"))
                d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(a[0]), UINT(a[1]), UINT(a[2]), UINT(a[3]), UINT(a[4]));
            else if (!strcmp(c.name, "DrawPrimitive"))
                d->DrawPrimitive(D3DPRIMITIVETYPE(a[0]), UINT(a[1]), UINT(a[2]));
            break;
        case 'L':
            if (!strcmp(c.name, "LightEnable"))
                d->LightEnable(DWORD(a[0]), BOOL(a[1]));
            break;
        case 'B':
            if (!strcmp(c.name, "BeginScene"))
                d->BeginScene();
            break;
        case 'E':
            if (!strcmp(c.name, "EndScene"))
                d->EndScene();
            break;
        // The rectangles are left out, so the whole target is cleared. Flags and colour are the
        // recorded ones; depth 1.0 and stencil 0 are fixed.
        case 'C':
            if (!strcmp(c.name, "Clear"))
                d->Clear(0, nullptr, DWORD(a[2]), DWORD(a[3]), 1.0f, 0);
            break;
        default:
            break;
        }
    }
}

// The same for the Direct3D 9 face: its shaders, declarations and buffers
// are the objects the recorder saw, still alive.
void Replay9(IDirect3DDevice9 *d, const std::vector<PlatD3dCall> &calls) {
    // Room for 256 registers of four floats. It serves both shader kinds, with counts capped at
    // 256 for vertex and 8 for pixel constants.
    static const float constants[256 * 4] = {};
    for (const PlatD3dCall &c : calls) {
        const uint64_t *a = c.args;
        const char *n = c.name;
        if (!strcmp(n, "SetRenderState"))
            d->SetRenderState(D3DRENDERSTATETYPE(a[0]), DWORD(a[1]));
        else if (!strcmp(n, "SetTextureStageState"))
            d->SetTextureStageState(DWORD(a[0]), D3DTEXTURESTAGESTATETYPE(a[1]), DWORD(a[2]));
        else if (!strcmp(n, "SetSamplerState"))
            d->SetSamplerState(DWORD(a[0]), D3DSAMPLERSTATETYPE(a[1]), DWORD(a[2]));
        else if (!strcmp(n, "SetTexture"))
            d->SetTexture(DWORD(a[0]), reinterpret_cast<IDirect3DBaseTexture9 *>(a[1]));
        else if (!strcmp(n, "SetVertexShader"))
            d->SetVertexShader(reinterpret_cast<IDirect3DVertexShader9 *>(a[0]));
        else if (!strcmp(n, "SetPixelShader"))
            d->SetPixelShader(reinterpret_cast<IDirect3DPixelShader9 *>(a[0]));
        else if (!strcmp(n, "SetVertexShaderConstantF"))
            d->SetVertexShaderConstantF(UINT(a[0]), constants, UINT(a[2] > 256 ? 256 : a[2]));
        else if (!strcmp(n, "SetPixelShaderConstantF"))
            d->SetPixelShaderConstantF(UINT(a[0]), constants, UINT(a[2] > 8 ? 8 : a[2]));
        else if (!strcmp(n, "SetFVF"))
            d->SetFVF(DWORD(a[0]));
        else if (!strcmp(n, "SetVertexDeclaration"))
            d->SetVertexDeclaration(reinterpret_cast<IDirect3DVertexDeclaration9 *>(a[0]));
        else if (!strcmp(n, "SetStreamSource"))
            d->SetStreamSource(UINT(a[0]), reinterpret_cast<IDirect3DVertexBuffer9 *>(a[1]), UINT(a[2]), UINT(a[3]));
        else if (!strcmp(n, "SetIndices"))
            d->SetIndices(reinterpret_cast<IDirect3DIndexBuffer9 *>(a[0]));
        else if (!strcmp(n, "DrawIndexedPrimitive"))
            d->DrawIndexedPrimitive(D3DPRIMITIVETYPE(a[0]), int32_t(a[1]), UINT(a[2]), UINT(a[3]), UINT(a[4]), UINT(a[5]));
        else if (!strcmp(n, "DrawPrimitive"))
            d->DrawPrimitive(D3DPRIMITIVETYPE(a[0]), UINT(a[1]), UINT(a[2]));
        else if (!strcmp(n, "BeginScene"))
            d->BeginScene();
        else if (!strcmp(n, "EndScene"))
            d->EndScene();
        else if (!strcmp(n, "Present"))
            d->Present(nullptr, nullptr, nullptr, nullptr);
        else if (!strcmp(n, "Clear"))
            d->Clear(0, nullptr, DWORD(a[2]), DWORD(a[3]), 1.0f, 0);
    }
}

// The Frame is built before the loop, so device creation, uploads and the first run are not timed.
void DrawFrame(benchmark::State &state, uint32_t type) {
    Frame f(type);
    uint32_t draws = 0;
    for (auto _ : state) {
        f.Run();
        ++draws;
    }
    state.SetItemsProcessed(int64_t(draws) * kDraws);
}
void BM_Dx9DrawFrame10000(benchmark::State &state) {
    DrawFrame(state, kDdiTypeDx9);
}
void BM_DxDrawFrame10000(benchmark::State &state) {
    DrawFrame(state, kDdiTypeDx8);
}

// Replays a frame recorded after the constructor's own run, so first-time uploads and shader
// creation are not part of it. f must outlive the loop, because the calls hold raw pointers to its
// objects.
void ReplayFrame(benchmark::State &state, uint32_t type) {
    Frame f(type);
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    f.Run();
    // Recording ends before the loop, or the replayed calls would be recorded in turn and add to
    // the time measured.
    PlatD3dRecordStop();
    // The list is copied out before the recorder is cleared.
    const std::vector<PlatD3dCall> calls = PlatD3dRecords();
    PlatD3dRecordClear();
    // Counts device draws, which can exceed kDraws: 40 two-pass materials and 160 one-pass ones at
    // 50 draws each come to 4,000 + 8,000 = 12,000 passes.
    uint64_t drawCalls = 0;
    for (const PlatD3dCall &c : calls)
        drawCalls += !strcmp(c.name, "DrawIndexedPrimitive") || !strcmp(c.name, "DrawPrimitive");
    state.counters["device_calls"] = double(calls.size());
    state.counters["draw_calls"] = double(drawCalls);
    // The replay must run on the back end's own device, the one the recorded pointers belong to.
    if (type == kDdiTypeDx9) {
        IDirect3DDevice9 *d = Dx9DdiDeviceForTest(f.id)->d3dDevice;
        for (auto _ : state)
            Replay9(d, calls);
    } else {
        IDirect3DDevice8 *d = DxDdiDeviceForTest(f.id)->d3dDevice;
        for (auto _ : state)
            Replay(d, calls);
    }
    // Counts the batch's draws, not the device's, so the rate compares directly with DrawFrame's.
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
void BM_D3d9ReplayOfTheFrame(benchmark::State &state) {
    ReplayFrame(state, kDdiTypeDx9);
}
void BM_D3dReplayOfTheFrame(benchmark::State &state) {
    ReplayFrame(state, kDdiTypeDx8);
}
BENCHMARK(BM_Dx9DrawFrame10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_D3d9ReplayOfTheFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxDrawFrame10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_D3dReplayOfTheFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
