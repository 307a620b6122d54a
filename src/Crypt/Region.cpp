// Region tables: which regions share districts and which languages a region
// offers.
#include "Base/rtl/ExeBase.h"
#include "Crypt/CptApi.h"

namespace {

constexpr int32_t kRegionCount = 7;
// District group of each region.
constexpr uint32_t kRegionGroup[kRegionCount] = {0, 0, 0, 0, 0, 6, 7};
// Region 2 offers several languages; every other region language 0 only.
constexpr int32_t kMultiLanguageRegion = 2;
constexpr uint32_t kMultiLanguages[] = {0, 2, 3, 4, 5, 9, 10};
constexpr uint32_t kDefaultLanguages[] = {0};

bool IsRegion(int32_t region) {
    return region >= 0 && region < kRegionCount;
}

}  // namespace

uint32_t RegionCompatible(int32_t region, int32_t otherRegion) {
    if (!IsRegion(region))
        return 0;
    if (otherRegion == kRegionInternational)
        return kRegionGroup[region] == 0 ? 1 : 0;
    if (!IsRegion(otherRegion))
        return 0;
    return kRegionGroup[region] == kRegionGroup[otherRegion] ? 1 : 0;
}

const uint32_t *RegionGetLanguages(int32_t region, uint32_t *count) {
    ASSERT(count);
    if (region == kMultiLanguageRegion) {
        *count = sizeof kMultiLanguages / sizeof kMultiLanguages[0];
        return kMultiLanguages;
    }
    *count = 1;
    return kDefaultLanguages;
}

uint32_t RegionLanguageValid(int32_t region, uint32_t language) {
    if (region != kMultiLanguageRegion)
        return 0;
    for (uint32_t offered : kMultiLanguages) {
        if (offered == language)
            return language;
    }
    return 0;
}
