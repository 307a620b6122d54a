// The generated world's composite data file and part models
// (tests/worldgen/composite.py, in VD_BENCH_COMPOSITE_DIR) put into the
// default archive for the benchmarks: the data file loaded, the parts'
// geometry expanded into the model cache.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace bench_world {

inline std::vector<uint8_t> WorldFile(uint32_t id) {
    std::ifstream in(std::string(VD_BENCH_COMPOSITE_DIR) + "/" + std::to_string(id), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Put(uint32_t id, const std::vector<uint8_t> &bytes) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
    if (!file || bytes.empty())
        return false;
    const bool ok = FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    HandleClose(HandleOf(file));
    return ok;
}

// False when a file is missing or does not load.
inline bool PutCompositeWorld() {
    bool ok = Put(kMdlCompositeFileId, WorldFile(kMdlCompositeFileId));
    CpsDataLoad(kMdlCompositeFileId);
    uint32_t count = 0;
    const CompositeRecord *records = CpsDataGetRecords(&count);
    ok = ok && count > 1;
    for (uint32_t id = 1; ok && id < count; ++id)
        for (uint32_t w = 1; w <= 11; ++w) {
            const uint32_t f = records[id].words[w];
            if (!f)
                continue;
            const std::vector<uint8_t> bytes = WorldFile(f);
            ok = ok && Put(f, bytes);
            if (w == 1 || w == 6)
                ok = ok && MdlBloat(f, uint32_t(bytes.size()), bytes.data(), nullptr) == 1;
            else
                ok = ok && Put(f + 1, WorldFile(f + 1));
        }
    return ok;
}

}  // namespace bench_world
