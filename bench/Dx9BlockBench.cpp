// The Direct3D 9 back end's state blocks on the software device (recorder
// off): a block of 12 texture-stage states of which 2 differ from the block
// applied before it, beside the 12 plain SetTextureStageState calls that
// set the same values; and the 11 managed render states as one block with 2
// changed, beside 11 plain SetRenderState calls.
#include <benchmark/benchmark.h>

#include "BenchDevice.h"
#include "Engine/Dx/Dx9Int.h"

namespace {

struct Fixture : BenchDevice9 {
    Dx9Device dx{};
    Fixture() : BenchDevice9(64, 64, false) {
        dx.d3dDevice = device;
        Dx9ResetStates(&dx);
    }
    ~Fixture() { Dx9ReleaseShaderState(&dx); }
};

// Two stage blocks naming the same 12 states; the colour operation and the
// second colour argument differ.
constexpr uint32_t kStageMask = 0x01000FFEu;  // types 1..11 and 24
constexpr uint32_t kStageBlocks[2][13] = {
    {kStageMask, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 1, 2,
     3, 4, 0, D3DTTFF_PROJECTED},
    {kStageMask, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 1, 2, 3,
     4, 0, D3DTTFF_PROJECTED},
};
constexpr uint32_t kStageTypes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 24};

void BM_Dx9StageBlock12With2Changed(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state)
        Dx9ApplyStageStates(&f.dx, 1, 13, kStageBlocks[i++ & 1]);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9StageBlock12With2Changed);

void BM_Dx9StagePlain12Calls(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t *values = kStageBlocks[i++ & 1] + 1;
        for (uint32_t k = 0; k < 12; ++k)
            f.device->SetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(kStageTypes[k]), values[k]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9StagePlain12Calls);

// The managed render states in type order; the blend factors differ.
constexpr uint32_t kRenderMask0 = (1u << D3DRS_FILLMODE) | (1u << D3DRS_ALPHATESTENABLE) | (1u << D3DRS_SRCBLEND) |
                                  (1u << D3DRS_DESTBLEND) | (1u << D3DRS_CULLMODE) | (1u << D3DRS_ALPHAREF) |
                                  (1u << D3DRS_ALPHAFUNC) | (1u << D3DRS_ALPHABLENDENABLE);
constexpr uint32_t kRenderMask1 = (1u << (D3DRS_FOGCOLOR - 32)) | (1u << (D3DRS_STENCILPASS - 32)) |
                                  (1u << (D3DRS_STENCILFUNC - 32));
constexpr uint32_t kRenderTypes[11] = {D3DRS_FILLMODE,  D3DRS_ALPHATESTENABLE, D3DRS_SRCBLEND,
                                       D3DRS_DESTBLEND, D3DRS_CULLMODE,        D3DRS_ALPHAREF,
                                       D3DRS_ALPHAFUNC, D3DRS_ALPHABLENDENABLE, D3DRS_FOGCOLOR,
                                       D3DRS_STENCILPASS, D3DRS_STENCILFUNC};
constexpr uint32_t kRenderBlocks[2][13] = {
    {kRenderMask0, kRenderMask1, D3DFILL_SOLID, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DCULL_NONE, 128,
     D3DCMP_GREATEREQUAL, 1, 0, D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS},
    {kRenderMask0, kRenderMask1, D3DFILL_SOLID, 1, D3DBLEND_ONE, D3DBLEND_ONE, D3DCULL_NONE, 128,
     D3DCMP_GREATEREQUAL, 1, 0, D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS},
};

void BM_Dx9RenderBlock11With2Changed(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state)
        Dx9ApplyRenderStates(&f.dx, 13, kRenderBlocks[i++ & 1]);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9RenderBlock11With2Changed);

void BM_Dx9RenderPlain11Calls(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t *values = kRenderBlocks[i++ & 1] + 2;
        for (uint32_t k = 0; k < 11; ++k)
            f.device->SetRenderState(D3DRENDERSTATETYPE(kRenderTypes[k]), values[k]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9RenderPlain11Calls);

}  // namespace

BENCHMARK_MAIN();
