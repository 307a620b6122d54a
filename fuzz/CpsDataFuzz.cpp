// Any bytes as the composite data file, through the parser and every
// look-up over the tables it builds. The tables must agree with themselves:
// every list lies inside the id pool, records are whole, and a rejected file
// leaves nothing behind. Seeds: tests/worldgen/composite.py seeds
// (fuzz/corpus/CpsData).
#include <cstdint>
#include <cstdlib>

#include "Base/rtl/Array.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const bool parsed = CpsDataParse(data, static_cast<uint32_t>(size));
    uint32_t records = 0;
    const CompositeRecord *all = CpsDataGetRecords(&records);
    Check(parsed || (records == 0 && all == nullptr && CpsDataSize() == 0));
    if (!parsed)
        return 0;
    Check(CpsDataSize() == size);
    // Whole records: each takes its header and one word per present bit.
    uint64_t recordBytes = 0;
    for (uint32_t i = 0; i < records; ++i)
        recordBytes += 4 + 4 * uint64_t(__builtin_popcount(all[i].words[0] & kCpsRecordPresentMask));
    Check(recordBytes <= size);
    const uint32_t rows = size ? data[0] : 0;
    for (uint32_t race = 0; race <= rows; ++race)
        for (uint32_t p = 0; p < kCpsProfessionCount; ++p)
            for (uint32_t k = 0; k < kCpsListKindCount; ++k) {
                uint32_t count = 7;
                const uint16_t *ids = CpsGetCompositeList(k, race, p, &count);
                Check((ids == nullptr) == (count == 0));
                Check(race < rows || count == 0);
                for (uint32_t i = 0; i < count; ++i)
                    CpsGetCompositeClass(ids[i]);
            }
    CArray<uint32_t> manifest;
    CpsManifestAddAll(&manifest);
    Check(ArrayGetCount(&manifest) <= records * 11u);
    for (uint32_t id = 0; id <= records; ++id)
        Check(CpsIsItemComposite(id) == (id != 0 && id < records && CpsRecordClass(all[id]) >= kCpsClassFirstItem));
    ArrayDestroy(&manifest);
    return 0;
}
