// Writes random DXT1 and DXT5 blocks (a fixed seed) with libsquish's RGBA
// decoding of each to standard output: per record the kind byte (1 or 5),
// the block (8 or 16 bytes) and 64 bytes of RGBA. A third of the DXT1 blocks
// are in three-colour mode (some with equal endpoints), a third of the DXT5
// alpha halves in six-value mode.
#include <squish.h>

#include <cstdint>
#include <cstdio>
#include <random>

int main() {
    std::mt19937 rng(130);
    auto colour = [&](uint8_t *b) {
        uint32_t c0 = rng() & 0xFFFF, c1 = rng() & 0xFFFF;
        const uint32_t mode = rng() % 6;
        if (mode < 2) {
            if (c0 > c1)
                std::swap(c0, c1);
            if (mode == 0)
                c1 = c0;
        } else if (c0 < c1) {
            std::swap(c0, c1);
        } else if (c0 == c1) {
            c0 = c1 | 1;
            c1 = c0 - 1;
        }
        const uint32_t idx = rng();
        const uint8_t bytes[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
                                  uint8_t(idx), uint8_t(idx >> 8), uint8_t(idx >> 16), uint8_t(idx >> 24)};
        for (int i = 0; i < 8; ++i)
            b[i] = bytes[i];
    };
    for (int kind : {1, 5}) {
        for (int n = 0; n < 512; ++n) {
            uint8_t block[16], rgba[64];
            if (kind == 1) {
                colour(block);
            } else {
                uint32_t a0 = rng() & 0xFF, a1 = rng() & 0xFF;
                if (rng() % 3 == 0 && a0 > a1)
                    std::swap(a0, a1);
                block[0] = uint8_t(a0);
                block[1] = uint8_t(a1);
                for (int i = 2; i < 8; ++i)
                    block[i] = uint8_t(rng());
                colour(block + 8);
                if (block[8] + 256 * block[9] <= block[10] + 256 * block[11]) {
                    // A 16-byte block's colour half is written in four-colour mode.
                    std::swap(block[8], block[10]);
                    std::swap(block[9], block[11]);
                    if (block[8] == block[10] && block[9] == block[11])
                        block[8] ^= 1;
                    if (block[8] + 256 * block[9] < block[10] + 256 * block[11]) {
                        std::swap(block[8], block[10]);
                        std::swap(block[9], block[11]);
                    }
                }
            }
            squish::Decompress(rgba, block, kind == 1 ? squish::kDxt1 : squish::kDxt5);
            std::fputc(kind, stdout);
            std::fwrite(block, 1, kind == 1 ? 8 : 16, stdout);
            std::fwrite(rgba, 1, 64, stdout);
        }
    }
    return 0;
}
