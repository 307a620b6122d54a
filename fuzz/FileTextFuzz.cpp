// The conversion of file contents to text over any bytes (an exactly sized
// block, so a read past it is caught): UTF-16LE with the mark comes back as
// it is; UTF-16BE comes back swapped unit by unit; narrow text must give what
// the system-boundary conversion gives for the same bytes up to the first
// zero (after the mark, and without a UTF-8 signature).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    auto *image = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(image, data, size);
    uint32_t bytes = 0;
    const char16_t *text = ExeFileToText(size ? image : nullptr, static_cast<uint32_t>(size), &bytes);
    Check(bytes >= 2 && text[0] == 0xFEFF);
    if (static_cast<const void *>(text) == image) {
        Check(size >= 2 && data[0] == 0xFF && data[1] == 0xFE && bytes == size);
    } else {
        Check(bytes % 2 == 0 && text[bytes / 2] == 0);
        if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
            Check(bytes == (size & ~size_t{1}));
            for (uint32_t i = 0; i < bytes / 2; ++i)
                Check(text[i] == (data[2 * i] << 8 | data[2 * i + 1]));
        } else {
            std::vector<char> narrow(data, data + size);
            narrow.push_back(0);
            const char *start = narrow.data();
            if (size >= 3 && memcmp(start, "\xEF\xBB\xBF", 3) == 0)
                start += 3;
            std::vector<char16_t> expected(size + 2);
            const uint32_t n = OsAnsiToWide(expected.data(), start, static_cast<int32_t>(expected.size()));
            Check(bytes / 2 == n + 1 && memcmp(text + 1, expected.data(), n * 2) == 0);
        }
        MemFree(const_cast<char16_t *>(text));
    }
    MemFree(image);
    return 0;
}
