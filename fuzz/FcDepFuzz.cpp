// The dependency table reader over arbitrary bytes: parse and load agree on
// the result; a table that loads expands (with dependencies, from every id)
// into each of its ids exactly once with the value it lists, and nothing
// else; a table that fails leaves the loaded one as it was.
// Seeds: fuzz/make_fc_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "Net/filecache/FcApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    std::vector<FcDepPair> parsed;
    const uint32_t parseResult = FcDepParse(n, data, &parsed);
    const uint32_t before = FcDepCount();
    const uint32_t result = FcDepLoad(n, data);
    Check(result == parseResult && result <= kFcDepDuplicate);
    if (result != kFcDepOk) {
        Check(FcDepCount() == before && parsed.empty());
        return 0;
    }
    Check(FcDepCount() == parsed.size());
    std::map<uint32_t, uint32_t> values;
    for (const FcDepPair &p : parsed)
        Check(values.emplace(p.fileId, p.value).second && p.value != 0 && p.fileId != 0);
    std::vector<FcDepPair> pairs;
    for (const FcDepPair &p : parsed)
        pairs.push_back({0, p.fileId});
    pairs.push_back({0, 0xFFFFFFFFu});
    FcDepWorkspace *ws = nullptr;
    FcDepExpand(&pairs, &ws, true);
    FcDepWorkspaceFree(&ws);
    Check(pairs.size() == values.size());
    std::map<uint32_t, uint32_t> seen;
    for (const FcDepPair &p : pairs) {
        auto it = values.find(p.fileId);
        Check(it != values.end() && it->second == p.value && seen.emplace(p.fileId, p.value).second);
    }
    return 0;
}
