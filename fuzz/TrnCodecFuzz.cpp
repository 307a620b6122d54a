// The terrain decoders over any bytes. The first byte picks the decoder.
// Even: shadow rows; the next byte and the low bit of the one after it give
// the row length 1..272, the rest of that byte the row count 1..128, rows
// packed at their own stride. Odd: the heights of one to four tiles (the
// next byte's two low bits). A decode may fail but never reads or writes
// past its buffers; shadow rows that decode encode back to bytes that decode
// to the same rows.
// Seeds: fuzz/make_terrain_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Terrain/TrnCodec.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

void Shadows(const uint8_t *data, size_t size) {
    if (size < 2)
        return;
    const uint32_t length = 1 + (data[0] + 256u * (data[1] & 1)) % 272;
    const uint32_t rows = 1 + data[1] / 2 % 256;
    const uint32_t stride = (length + 7) / 8;
    data += 2;
    size -= 2;
    std::vector<uint8_t> coded(data, data + size);  // exactly the bytes given
    std::vector<uint8_t> image(size_t(stride) * rows);
    if (!TrnShadowDecode(coded.data(), uint32_t(coded.size()), image.data(), length, stride, rows))
        return;
    std::vector<uint8_t> again(size_t(2) * length * rows + 2);
    again.resize(TrnShadowEncode(image.data(), length, stride, rows, again.data(), again.data() + again.size()));
    std::vector<uint8_t> back(image.size());
    Check(TrnShadowDecode(again.data(), uint32_t(again.size()), back.data(), length, stride, rows) == 1);
    Check(back == image);
}

void Heights(const uint8_t *data, size_t size) {
    if (size < 1)
        return;
    const uint32_t tilesX = 1 + (data[0] & 1), tilesY = 1 + (data[0] >> 1 & 1);
    std::vector<uint8_t> coded(data + 1, data + size);
    CArray<uint8_t> out;
    const uint8_t *cursor = coded.data();
    const uint8_t *end = coded.data() + coded.size();
    if (TrnHeightDecode(32 * tilesX, 32 * tilesY, &cursor, end, &out)) {
        Check(out.count == 4096u * tilesX * tilesY);
        Check(cursor >= coded.data() && cursor <= end);
    } else {
        Check(out.count == 0 && cursor == coded.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    if (data[0] % 2 == 0)
        Shadows(data + 1, size - 1);
    else
        Heights(data + 1, size - 1);
    return 0;
}
