// Size arithmetic of mip chains.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

// Computes how many levels a mip chain has and how many bytes one level takes; the format version
// looks up block size and bit count and passes them to the bits-per-pixel version.
uint32_t ImgCalcLevelCount(ImgSize size) {
    ASSERTMSG(size.width != 0 && size.height != 0, "ImgCalc: zero dimension");
    const uint32_t s = size.width > size.height ? size.width : size.height;
    // A side of 5 (binary 101) gives 3 levels; 6 (110) gives 4.
    const uint32_t k = MathHighBit(s);
    // log2 of s rounded to the nearest power of two, ties up.
    const bool roundsUp = k > 0 && (s & (s - 1)) != 0 && (s >> (k - 1)) & 1;
    return roundsUp ? k + 2 : k + 1;
}

uint64_t ImgCalcLevelSizeBpp(uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t level) {
    ASSERTMSG(blockSize.width && (blockSize.width & (blockSize.width - 1)) == 0, "ImgCalc: block width");
    ASSERTMSG(blockSize.height && (blockSize.height & (blockSize.height - 1)) == 0, "ImgCalc: block height");
    const ImgSize l = IImg::LevelSize(size, level);
    // Partial blocks count as whole: a 1x1 level at 4 bits in 4x4 blocks takes 8 bytes.
    const uint64_t w = (uint64_t(l.width) + blockSize.width - 1) & ~uint64_t(blockSize.width - 1);
    const uint64_t h = (uint64_t(l.height) + blockSize.height - 1) & ~uint64_t(blockSize.height - 1);
    return w * h * bitsPerPixel / 8;
}

uint64_t ImgCalcLevelSize(ImgFormat format, ImgSize size, uint32_t level) {
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    return ImgCalcLevelSizeBpp(ImgFmtGetBitsPerPixel(format), block, size, level);
}
