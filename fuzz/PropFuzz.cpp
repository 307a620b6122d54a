// Props chunks over any bytes. PrLoad imports arbitrary full payloads;
// PrBloat expands arbitrary compact payloads and the import reads back what
// it wrote, with the path tables. The first byte generates the dependency
// list: each of its low four bits adds one name, out of two model files
// with path shapes (written once at start-up), a path that names no file,
// and an archive name of a file no archive holds. The rest is the chunk.
// Seeds: fuzz/make_prop_seeds.py (the map generator's Props chunks).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Map/PropInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

using Bytes = std::vector<uint8_t>;

void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}

void PutF(Bytes *b, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    Put32(b, bits);
}

// A collision stream with a path shape of count points on planes 0..2 and
// one extent record.
Bytes Shape(uint32_t count, float radius) {
    Bytes shape;
    Put32(&shape, 2);
    Put32(&shape, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t plane = uint8_t(i % 3), flags = uint8_t(i % 4 == 3 ? 2 : 0), link = uint8_t(i % 5 == 1);
        shape.insert(shape.end(), {plane, flags, link, uint8_t(link ? 2 : 0)});
        PutF(&shape, float(i) * 7.5f - 20.0f);
        PutF(&shape, float(i % 3) * 1.5f);
        PutF(&shape, -float(i));
    }
    Bytes extents;
    Put32(&extents, 1);
    Put32(&extents, 1);
    Put32(&extents, 0);
    PutF(&extents, radius);
    PutF(&extents, 10.0f);
    PutF(&extents, 0.0f);
    Bytes file{'f', 'f', 'v', 'r', 2};
    Put32(&file, 4004);
    Put32(&file, uint32_t(shape.size()));
    file.insert(file.end(), shape.begin(), shape.end());
    Put32(&file, 4007);
    Put32(&file, uint32_t(extents.size()));
    file.insert(file.end(), extents.begin(), extents.end());
    return file;
}

std::u16string ProgramName(const std::string &native) {
    std::vector<char16_t> out(native.size() + 1);
    uint32_t length = 0;
    Check(OsPathFromNative(native.c_str(), out.data(), uint32_t(out.size()), &length) != 0);
    return std::u16string(out.data(), length);
}

struct Names {
    std::u16string names[4];
    Names() {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vd_prop_fuzz";
        std::filesystem::create_directories(dir);
        const Bytes shapes[2] = {Shape(12, 30.0f), Shape(40, 5.5f)};
        for (int i = 0; i < 2; ++i) {
            const std::filesystem::path file = dir / ("shape" + std::to_string(i) + ".col");
            const Bytes &b = shapes[i];
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
            names[i] = ProgramName(file.string());
        }
        names[2] = ProgramName((dir / "none.col").string());
        char16_t pseudo[3];
        FileIdToName(0x7ffff0, pseudo);
        names[3] = std::u16string(pseudo, 2);
    }
};

// The closed list of the names the selector's bits pick (null: none).
std::u16string List(uint8_t selector) {
    static const Names names;
    std::u16string list;
    for (int i = 0; i < 4; ++i)
        if (selector & (1 << i))
            list += names.names[i] + u'\0';
    return list + u'\0';
}

const MapParams kSettings{{-8192.0f, -8192.0f, 8192.0f, 8192.0f}, 0, {0, 0, 0, 0}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const std::u16string list = List(data[0]);
    const char16_t *deps = (data[0] & 0x10) ? nullptr : list.c_str();
    const uint32_t n = uint32_t(size - 1);
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(n, 0));
    memcpy(bytes, data + 1, n);
#if defined(VD_PROP_FUZZ_BLOAT)
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> out;
    if (PrBloat(bytes, n, deps, &progress, &out)) {
        Check(out.count >= kPrHeaderSize && out.data[4] == kPrVersion);
        if (PrProps *props = PrLoad(&kSettings, out.data, out.count, deps, 1)) {
            for (uint32_t i = 0; i < props->pathPoints.count; ++i)
                Check(props->pathPoints.data[i].plane < props->planeOwners.count ||
                      props->pathPoints.data[i].plane == 0);
            PrDestroy(props);
        }
    }
#else
    if (PrProps *props = PrLoad(&kSettings, bytes, n, deps, data[0] & 0x20)) {
        Check(uint64_t(PrGetCount(props)) * kPrFullRecord <= n);
        PrDestroy(props);
    }
#endif
    MemFree(bytes);
    return 0;
}
