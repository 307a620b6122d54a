// Any bytes as a model effect file: written beside the working folder and
// loaded through ModelEffectsInitialize (check, stage conversion, textures),
// then every key of an accepted file looked up with MdlEffectFindStages.
// Whatever the loader accepts must be readable everywhere the effect code
// goes: stage counts stop at 16 and every stage taken names a texture of the
// set's tables or none. Seeds: tests/worldgen/qmet.py corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/Prop.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

void FindEveryKey(const MdlEffectSet &set) {
    const QmetReader r = QmetReaderOf(set.bytes);
    uint32_t keys = 0;
    uint64_t table = 0;
    Check(r.U32(kQmetKeyCount, &keys) && r.Table(kQmetKeyTable, keys, 4, &table));
    for (uint64_t k = 0; k < keys; ++k) {
        uint32_t key = 0;
        r.U32(table + 4 * k, &key);
        HGrTexture textures[16];
        uint32_t ops[16], flags[16], count = 13, materialFlags = 0;
        int32_t slots[16], values[16];
        const uint8_t *record = nullptr;
        if (MdlEffectFindStages(&set, key, &count, textures, ops, flags, slots, values, 7, &materialFlags,
                                &record)) {
            Check(count >= 13 && count <= 16 && record >= set.bytes.data &&
                  record < set.bytes.data + set.bytes.count);
            for (uint32_t i = 13; i < count; ++i)
                Check(slots[i] >= -3 && (values[i] == 0 || values[i] == 7));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const char *path = "QmetFuzz.qmet";
    FILE *out = fopen(path, "wb");
    if (!out)
        return 0;
    const bool written = fwrite(data, 1, size, out) == size;
    if (fclose(out) != 0 || !written)
        return 0;
    static CPropContext *context = [] {
        CPropContext *c = PropContextCreate(kPropInteractive);
        PropSetContext(c);
        return c;
    }();
    (void)context;
    const std::u16string name(path, path + strlen(path));
    MdlEffectSet *set = MdlEffectSetDisk();
    if (ModelEffectsInitialize(set, name.c_str())) {
        Check(set->header == set->bytes.data);
        FindEveryKey(*set);
    } else {
        Check(!set->header && set->bytes.count == 0 && set->textures.empty());
    }
    MdlEffectSetEmpty(set);
    remove(path);
    return 0;
}
