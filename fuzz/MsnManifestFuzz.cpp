// The manifest's phase buffer decoder over arbitrary bytes: it answers
// decoded or malformed without a read outside the buffer; a malformed buffer
// appends nothing, and a decoded one no more ids than its steps allow.
#include <cstdint>
#include <cstdlib>

#include "Client/Mission/MsnManifestApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0xFFFFFF)
        return 0;
    CArray<uint32_t> ids(64);
    ArrayPush(&ids, 0xA5A5A5A5u);  // what the caller had already
    const uint32_t ok = MsnManifestDecode(size ? data : nullptr, uint32_t(size), &ids);
    const uint32_t added = ids.Count() - 1;
    if (ids[0] != 0xA5A5A5A5u || ok > 1 || (!ok && added) || (size >= 6 && added > size - 5) ||
        (size < 6 && added))
        abort();
    return 0;
}
