// The map manifest's server messages: the stubs' fields handed to the
// manifest's entry points, signed fields with their sign.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsnManifestApi.h"

namespace {

// Sizes the two stack arrays below, so the count must be checked against it before the loop fills
// them.
constexpr uint32_t kMsnKnownVersionsMax = 16;

}  // namespace

void MsCliOnMsg1a1(const MsnMsgGroup *group) {
    // A row needs two words, map id and version; with fewer, row[1] would belong to the next row.
    if (group->count > kMsnKnownVersionsMax || group->rowWords < 2) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg1a1: %u rows of %u words, message dropped", group->count,
                       group->rowWords);
        return;
    }
    int32_t mapIds[kMsnKnownVersionsMax];
    uint32_t versions[kMsnKnownVersionsMax];
    for (uint32_t i = 0; i < group->count; ++i) {
        // Stepping by rowWords skips any further words of a wider row.
        const uint32_t *row = group->rows + i * group->rowWords;
        // The narrowing restores the sign: 0xffff becomes -1, which the manifest refuses as a map
        // id.
        mapIds[i] = int16_t(row[0]);
        versions[i] = row[1];
    }
    MsnManifestOnKnownVersions(group->count, mapIds, versions);
}

void MsCliOnMsg19a(uint32_t phase) {
    MsnManifestOnPhase(int8_t(phase));
}

void MsCliOnMsg198(uint32_t count, const uint8_t *bytes) {
    MsnManifestOnPhaseBytes(count, bytes);
}

void MsCliOnMsg199(uint32_t kind, uint32_t mapId, uint32_t version) {
    // A kind of 0xff likewise arrives as -1 and is refused.
    MsnManifestOnEnd(int8_t(kind), int16_t(mapId), version);
}
