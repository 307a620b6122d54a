// Material file bytes as a memory material: the data is shared, resolved
// against an empty texture set, and every pass is described with budgets 2
// to 8, the way a back end asks for them. Nothing may assert, crash or read
// outside the data; every pass must fit its budget and end with a pass-end
// record; the chunk look-up over an exactly sized copy must only return
// chunks that lie inside it. Seeds (also the material tests' fixtures):
// fuzz/make_qmat_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrMatInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

void CheckChunks(const uint8_t *bytes, size_t size) {
    const char *tags[] = {"GRMT", "GRSN", "DX9S"};
    std::vector<uint8_t> exact(bytes, bytes + size);
    for (const char *t : tags) {
        uint32_t tag;
        memcpy(&tag, t, 4);
        const uint8_t *chunk = GrMatFindChunk(uint32_t(size), exact.data(), tag);
        if (!chunk)
            continue;
        uint32_t payload;
        memcpy(&payload, chunk + 4, 4);
        Check(chunk >= exact.data() && uint64_t(chunk - exact.data()) + 8 + payload <= size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    CheckChunks(data, size);
    static const uint32_t kMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    CGrMatData *bytes = GrMatDataFromMemory(uint32_t(size), data);
    CGrMatImpl *impl = GrMatFileImplGet(bytes, 8, kMap, 0);
    bytes->Release();
    CGrMatTextureSet *set = GrMatTextureSetGet(0, nullptr);
    CGrMaterial *material = GrMatMaterialGet(set, impl, 0, 2);
    GrMatResolve(material);
    impl->TextureMask(0);
    for (uint32_t budget = 2; budget <= 8; ++budget) {
        std::vector<uint32_t> capacities;
        std::vector<GrStageRecord> records(budget);
        for (uint32_t pass = 0; pass < 64; ++pass) {
            capacities.push_back(budget);
            uint32_t flags = 0, last = 0;
            DdiGetMaterialPass(impl->id, pass, capacities.data(), records.data(), &flags, &last);
            const uint32_t n = capacities[pass];
            Check(n >= 1 && n <= budget);
            Check(records[n - 1].alphaOp == kGrOpNone);
            if (last)
                break;
        }
    }
    material->Release();
    return 0;
}
