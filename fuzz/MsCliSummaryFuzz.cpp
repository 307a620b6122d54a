// The character summary record's reader over arbitrary bytes: whatever the
// record holds, the reader answers without a read past its end, and every
// record it accepts writes back as the current version and reads again as
// the same summary.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Client/Mission/MsnApi.h"

namespace {

void SumCheck(bool condition) {
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    // An exact copy, so that a read past the end shows.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    MsCliSummary summary;
    uint32_t upgraded = 9;
    const uint32_t ok = MsCliSummaryDecode(uint32_t(size), bytes.get(), &summary, &upgraded);
    SumCheck(upgraded <= 1);
    if (!ok) {
        const MsCliSummary zero{};
        SumCheck(std::memcmp(&summary, &zero, sizeof zero) == 0);
        return 0;
    }
    SumCheck(summary.entryCount <= kMsCliSummaryEntries);
    CArray<uint8_t> again;
    MsCliSummaryEncode(&summary, &again);
    MsCliSummary back;
    SumCheck(MsCliSummaryDecode(again.count, again.data, &back, &upgraded) == 1 && upgraded == 0);
    SumCheck(std::memcmp(&summary, &back, sizeof back) == 0);
    return 0;
}
