// Packs a file into one compressed block with the program's own compressor
// and writes the block to standard output (scripts/make_dialog_pictures.py).
#include <cstdio>
#include <vector>

#include "Base/compress/CmpApi.h"

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    FILE *f = fopen(argv[1], "rb");
    if (!f)
        return 1;
    std::vector<unsigned char> data;
    int c;
    while ((c = fgetc(f)) != EOF)
        data.push_back(static_cast<unsigned char>(c));
    fclose(f);
    std::vector<unsigned char> block(data.size());
    uint32_t size = 0;
    CmpCompress(block.data(), &size, data.data(), uint32_t(data.size()), nullptr, 0, 0);
    fwrite(block.data(), 1, size, stdout);
    return 0;
}
