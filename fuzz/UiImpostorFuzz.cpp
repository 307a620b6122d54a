// Any bytes as chunk 4003 of a type-5 model file on disk, through the disk
// road of UiImpostorLoad: a chunk with the expected head always gives a
// texture (the picture or the placeholder), any other chunk none, and the
// second output stays empty. Seeds: make_ui_impostor_seeds.py, from the
// generator's disk models (tests/worldgen/model_ui.py).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

void PutU32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}

bool HeadAccepted(const uint8_t *data, size_t size) {
    if (size < 16 || LeU32(data) != 1 || LeU32(data + 8) != 1)
        return false;
    const uint32_t offset = LeU32(data + 12);
    return offset >= 16 && offset <= size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> file = {'f', 'f', 'v', 'r', 5};
    PutU32(&file, 4003);
    PutU32(&file, uint32_t(size));
    file.insert(file.end(), data, data + size);
    const char *path = "UiImpostorFuzz.mdl";
    FILE *out = fopen(path, "wb");
    if (!out)
        return 0;
    const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    if (fclose(out) != 0 || !written)
        return 0;
    static CPropContext *context = [] {
        CPropContext *c = PropContextCreate(kPropInteractive);
        PropSetContext(c);
        return c;
    }();
    (void)context;
    const std::u16string name(path, path + strlen(path));
    HGrTexture first = nullptr, second = nullptr;
    UiImpostorLoad(name.c_str(), &first, 0x70, &second, 2);
    // An empty chunk is no chunk to the container reader.
    Check((first != nullptr) == (size != 0 && HeadAccepted(data, size)));
    Check(second == nullptr);
    if (first) {
        Check(GrTextureIdentity(first) != nullptr);
        HandleClose(HandleOf(first));
    }
    remove(path);
    return 0;
}
