// The preference blob reader over any bytes (blobs come from the servers):
// the first byte picks the storage (even: account, odd: character), the rest
// is the blob. Reading must never run past the blob, and whatever it stores
// must survive a write and a second read unchanged.
// Seeds: fuzz/make_pref_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"

namespace {

void NoTimer(uint32_t, float) {}
void NoRemove(uint32_t) {}
const PrefSaveHooks kHooks = {[] { return 0u; }, NoTimer, NoRemove};

std::vector<uint8_t> Build(uint32_t storage) {
    CArray<uint8_t> out;
    PrefBlobBuild(storage, &out);
    std::vector<uint8_t> v(out.data, out.data + out.count);
    ArrayDestroy(&out);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    PrefResetForTest();
    PrefSetSaveHooksForTest(&kHooks);
    PrefLoad();
    const uint32_t storage = data[0] & 1;
    // An exact-size copy, so a read past the end is a sanitizer finding.
    std::vector<uint8_t> blob(data + 1, data + size);
    PrefBlobRead(storage, static_cast<uint32_t>(blob.size()), blob.empty() ? nullptr : blob.data());
    const std::vector<uint8_t> first = Build(storage);
    PrefBlobRead(storage, static_cast<uint32_t>(first.size()), first.data());
    if (Build(storage) != first)
        abort();
    return 0;
}
