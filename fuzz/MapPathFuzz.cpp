// Dependency chunks of map files over any bytes: a read that succeeds gives
// names of 1 to 259 characters that write and read back unchanged; one
// that fails leaves the list as it was.
// Seeds: fuzz/make_map_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    CArray<char16_t> names;
    ArrayPush(&names, u'x');
    if (MapPathRead(static_cast<uint32_t>(size), bytes, &names)) {
        ArrayPush(&names, char16_t(0));
        for (const char16_t *name = names.data + 1; *name; name += StrLenW(name) + 1) {
            uint32_t length = 0;
            Check(MapPathCheckName(name, &length) == 1);
        }
        CArray<uint8_t> written;
        MapPathWrite(names.data + 1, &written);
        CArray<char16_t> again;
        Check(MapPathRead(written.count, written.data, &again) == 1);
        Check(again.count + 2 == names.count);
        Check(again.count == 0 || memcmp(again.data, names.data + 1, again.count * sizeof(char16_t)) == 0);
    } else {
        Check(names.count == 1 && names.data[0] == u'x');
    }
    MemFree(bytes);
    return 0;
}
