// Any bytes as the cloth block of a compact mesh chunk ({u32 byte size, u32
// record count}, then the records) through MdlDecompCloth. Whatever the
// expansion accepts must be readable by the mesh loader: the expanded
// records, put into a bloated mesh chunk, parse into exactly as many cloth
// records, each inside the chunk. Seeds: tests/Engine/Mdl/mdl_cloth_model.py
// seeds (fuzz/corpus/MdlCloth).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

void PutU32(std::vector<uint8_t> *out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8 || size > (1u << 20) || LeU32(data) > size - 8)
        return 0;
    std::vector<uint8_t> records;
    if (!MdlDecompCloth(data, data + 8, &records))
        return 0;
    const uint32_t count = LeU32(data + 4);
    std::vector<uint8_t> chunk(kMdlMeshHeaderSize + 8, 0);
    PutU32(&chunk, 0, kMdlFormatNumber);
    PutU32(&chunk, 8, kMdlMeshCloth);
    PutU32(&chunk, kMdlMeshHeaderSize, uint32_t(records.size()));
    PutU32(&chunk, kMdlMeshHeaderSize + 4, count);
    chunk.insert(chunk.end(), records.begin(), records.end());
    auto *mesh = new MdlMeshRecord{};
    Check(MdlParseMesh(mesh, chunk.data(), uint32_t(chunk.size())) == kMdlOk);
    Check(mesh->clothRecords.size() == count);
    for (const uint8_t *r : mesh->clothRecords)
        Check(r >= mesh->data.data() + kMdlMeshHeaderSize + 8 && r + 46 <= mesh->data.data() + mesh->data.size());
    MdlEmptyMesh(mesh);
    delete mesh;
    return 0;
}
