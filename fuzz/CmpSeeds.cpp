// Writes the seed corpus of the compressed-block fuzz target into the folder
// given: blocks of both modes from the program's encoder, and hand-damaged
// copies. Run through fuzz/make_cmp_seeds.sh when the format's tests change.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "CmpFuzzTarget.h"
#include "CmpTestData.h"

// Takes each size through two rounds, first plain blocks with damaged copies, then blocks built
// against a reference, and passes them all to one writer that numbers the files in call order.
// Adding a size or moving a write therefore renames every later seed.
int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int n = 0;
    auto write = [&](const Bytes &in) {
        char name[32];
        snprintf(name, sizeof name, "seed-%03d", n++);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char *>(in.data()),
                                                             static_cast<std::streamsize>(in.size()));
    };
    // The fixed seed makes each run damage the same bytes, so the corpus can be reproduced.
    std::mt19937 rng(5);
    const size_t sizes[] = {1, 7, 100, 600, 4096, 5000, 20000};
    for (size_t size : sizes) {
        Bytes text = TextLike(size, static_cast<uint32_t>(size));
        Bytes run(size, 'r');
        for (const Bytes &src : {text, run}) {
            Bytes block = Compress(src);
            write(CmpFuzzInput(block, static_cast<uint32_t>(src.size()), false, 0, 0));
            // Sizes 1 and 7 can never pass both tests, so they get no damaged copy.
            if (block.size() < src.size() && block.size() > 8) {
                Bytes bad = block;
                // Flips one bit and keeps the length, so the stated output size still matches the
                // source.
                bad[rng() % bad.size()] ^= 0x40;
                write(CmpFuzzInput(bad, static_cast<uint32_t>(src.size()), false, 0, 0));
            }
        }
        // The clamp keeps the sum within 16 bits; size 600 gives 650, with fill seed 88 (600 mod
        // 256).
        uint16_t refSize = static_cast<uint16_t>(std::min<size_t>(size + 50, 65535));
        Bytes ref = CmpFuzzReference(refSize, static_cast<uint8_t>(size));
        Bytes newer = Edited(ref, 3, 1);
        Bytes block = Compress(newer, &ref);
        write(CmpFuzzInput(block, static_cast<uint32_t>(newer.size()), true, refSize, static_cast<uint8_t>(size)));
        // The same block again, first without its reference, then with an empty one.
        write(CmpFuzzInput(block, static_cast<uint32_t>(newer.size()), false, 0, 0));
        write(CmpFuzzInput(block, static_cast<uint32_t>(newer.size()), true, 0, 0));
    }
    printf("%d seeds in %s\n", n, folder.string().c_str());
    return 0;
}
