// The rectangle blit across mip levels.
//
// At level i the rectangle's edges lie at level-0 coordinates / 2^i, which
// fall inside pixels, or inside 4x4 blocks, once the level is small enough.
// Each moving edge is kept exactly as an integer E plus a fraction n/D of a
// block of its own side's format. Per level the blit converts the interior
// whose cells are whole on both sides and start at matching positions, and
// rebuilds the strips around it from the destination's own level above;
// after the first level where the two sides stop lining up, every further
// level's rectangle is rebuilt whole.
#include "Base/rtl/ExeBase.h"
#include "Img/ImgApi.h"
#include "Img/ImgBltBody.h"
#include "Img/ImgInt.h"

namespace {

bool PowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// An edge at E + n/D blocks of the current level.
struct Edge {
    uint64_t e, n, d;
};

// The same edge one level down: the exact position halves.
void Halve(Edge *edge) {
    if (edge->e & 1) {
        edge->n += edge->d;
        edge->d *= 2;
    } else if (edge->n != 0) {
        edge->d *= 2;
    }
    edge->e >>= 1;
}

// One axis of the blit: the destination's moving edge and its far edge's
// floor and ceiling, the source's moving edge, and both block sides.
struct Axis {
    Edge dst, src;
    uint64_t floor, ceil;
    uint32_t dstBlock, srcBlock;
};

// The first whole destination and source cells of the interior, the source
// start moved to the position of the destination start when their blocks
// differ in size (exact while the edges line up).
void InteriorStarts(const Axis &a, uint64_t *dstStart, uint64_t *srcStart) {
    uint64_t sd = a.dst.e + (a.dst.n != 0), ss = a.src.e + (a.src.n != 0);
    const int64_t dd = a.dst.n ? int64_t(a.dst.d - a.dst.n) : 0;
    const int64_t ds = a.src.n ? int64_t(a.src.d - a.src.n) : 0;
    const int64_t dD = int64_t(a.dst.d), sD = int64_t(a.src.d);
    if (a.dstBlock > a.srcBlock) {
        const int64_t k = a.dstBlock / a.srcBlock;
        const int64_t move = (dd * sD * k - ds * dD) / (dD * sD);
        ASSERTMSG(move >= 0, "ImgBlt: edges out of line");
        ss += uint64_t(move);
    } else if (a.srcBlock > a.dstBlock) {
        const int64_t k = a.srcBlock / a.dstBlock;
        const int64_t move = (ds * dD * k - dd * sD) / (dD * sD);
        ASSERTMSG(move >= 0, "ImgBlt: edges out of line");
        sd += uint64_t(move);
    }
    *dstStart = sd;
    *srcStart = ss;
}

// The exact destination and source edges fall at the same place within a
// pixel (the fractional parts of their positions in pixels, n x block / D,
// are equal), and, between two block formats, at the same place within a
// block.
bool LinedUp(const Axis &a, bool bothBlocks) {
    if ((a.dst.n * a.dstBlock % a.dst.d) * a.src.d != (a.src.n * a.srcBlock % a.src.d) * a.dst.d)
        return false;
    return !bothBlocks || a.dst.n * a.src.d == a.src.n * a.dst.d;
}

uint32_t BlockBytes(ImgFormat format, ImgSize block) {
    return ImgFmtGetBitsPerPixel(format) * block.width * block.height / 8;
}

}  // namespace

void ImgBltRegenerateRect(uint8_t *const *destination, ImgFormat destinationFormat, ImgSize destinationSize,
                          const uint32_t *destinationPitches, ImgSize blockSize, uint32_t blockBytes, ImgRect rect,
                          uint32_t level) {
    ASSERTMSG(PowerOfTwo(destinationSize.width) && PowerOfTwo(destinationSize.height),
              "ImgBlt: rebuilt image side not a power of two");
    ASSERTMSG(rect.right > rect.left && rect.bottom > rect.top, "ImgBlt: empty rectangle to rebuild");
    ASSERTMSG(level >= 1 && level < kImgMaxLevels, "ImgBlt: no level above to rebuild from");
    uint32_t pitch[kImgMaxLevels];
    IImg::FillPitches(pitch, destinationFormat, destinationSize.width, level + 1, destinationPitches);

    // The rectangle must lie inside level i, counted in whole blocks.
    const ImgSize child = IImg::LevelSize(destinationSize, level);
    ASSERTMSG(rect.right <= (uint64_t(child.width) + blockSize.width - 1) / blockSize.width &&
                  rect.bottom <= (uint64_t(child.height) + blockSize.height - 1) / blockSize.height,
              "ImgBlt: rectangle outside the level");
    ASSERTMSG(destination[level - 1] != nullptr && destination[level] != nullptr, "ImgBlt: missing level");

    // The parent area, cut to the whole level above where the rectangle
    // covers more than that level has (levels narrower than a block).
    uint64_t width = uint64_t(rect.right - rect.left) * blockSize.width * 2;
    uint64_t height = uint64_t(rect.bottom - rect.top) * blockSize.height * 2;
    if ((width << (level - 1)) > destinationSize.width)
        width = IImg::LevelSize(destinationSize, level - 1).width;
    if ((height << (level - 1)) > destinationSize.height)
        height = IImg::LevelSize(destinationSize, level - 1).height;

    uint8_t *const view[2] = {
        destination[level - 1] + 2 * (size_t(rect.left) * blockBytes + size_t(rect.top) * pitch[level - 1]),
        destination[level] + size_t(rect.top) * pitch[level] + size_t(rect.left) * blockBytes};
    const uint32_t viewPitches[2] = {pitch[level - 1], pitch[level]};
    ImgMipGenerate(view, destinationFormat, {uint32_t(width), uint32_t(height)}, viewPitches, 1, 2);
}

void ImgBltConvertRect(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                       ImgPoint position, ImgSize destinationSize, const uint32_t *destinationPitches,
                       const uint8_t *const *source, const uint32_t *sourcePalette, ImgFormat sourceFormat,
                       ImgRect sourceRect, ImgSize sourceSize, const uint32_t *sourcePitches, uint32_t levelCount,
                       uint32_t flags, uint32_t *path) {
    // Checks and clipping.
    destinationPalette = IImg::SidePalette(destinationFormat, destinationPalette);
    sourcePalette = IImg::SidePalette(sourceFormat, sourcePalette);
    ImgSize db, sb;
    ImgFmtGetBlockSize(destinationFormat, &db);
    ImgFmtGetBlockSize(sourceFormat, &sb);
    ASSERTMSG(PowerOfTwo(destinationSize.width) && PowerOfTwo(destinationSize.height) &&
                  destinationSize.width % db.width == 0 && destinationSize.height % db.height == 0,
              "ImgBlt: destination size");
    ASSERTMSG(PowerOfTwo(sourceSize.width) && PowerOfTwo(sourceSize.height) && sourceSize.width % sb.width == 0 &&
                  sourceSize.height % sb.height == 0,
              "ImgBlt: source size");
    ASSERTMSG(position.x <= destinationSize.width && position.y <= destinationSize.height,
              "ImgBlt: position outside the destination");
    ASSERTMSG(sourceRect.left <= sourceSize.width && sourceRect.top <= sourceSize.height &&
                  sourceRect.right >= sourceRect.left && sourceRect.bottom >= sourceRect.top,
              "ImgBlt: source rectangle");
    ASSERTMSG(!((flags & IMG_BLT_PRESERVE_RGB) && (flags & IMG_BLT_PRESERVE_ALPHA)),
              "ImgBlt: colour and alpha both kept");
    const uint32_t dstFlags = ImgFmtGetFlags(destinationFormat);
    ASSERTMSG(!(flags & IMG_BLT_PRESERVE_RGB) || (dstFlags & IMG_FMT_COLOR), "ImgBlt: keeping colour it has not");
    ASSERTMSG(!(flags & IMG_BLT_PRESERVE_ALPHA) || (dstFlags & IMG_FMT_ALPHA), "ImgBlt: keeping alpha it has not");
    ASSERTMSG(levelCount >= 1 && levelCount <= kImgMaxLevels, "ImgBlt: level count");

    const uint32_t srcWidth = sourceRect.right - sourceRect.left, srcHeight = sourceRect.bottom - sourceRect.top;
    const uint32_t width = srcWidth < destinationSize.width - position.x ? srcWidth : destinationSize.width - position.x;
    const uint32_t height =
        srcHeight < destinationSize.height - position.y ? srcHeight : destinationSize.height - position.y;
    ASSERTMSG(position.x % db.width == 0 && position.y % db.height == 0 && (position.x + width) % db.width == 0 &&
                  (position.y + height) % db.height == 0,
              "ImgBlt: destination edge inside a block");
    ASSERTMSG(sourceRect.left % sb.width == 0 && sourceRect.top % sb.height == 0 &&
                  sourceRect.right % sb.width == 0 && sourceRect.bottom % sb.height == 0,
              "ImgBlt: source edge inside a block");
    // The area read must lie inside the source image.
    ASSERTMSG(uint64_t(sourceRect.left) + width <= sourceSize.width &&
                  uint64_t(sourceRect.top) + height <= sourceSize.height,
              "ImgBlt: source rectangle outside the source");

    // Preparation.
    const CImgConverter *second = nullptr;
    const CImgConverter *first =
        ImgBltFindConverter(destinationFormat, sourceFormat, flags, destinationPalette == sourcePalette, &second);
    uint8_t *scratch = IImg::NewScratch(second, uint64_t(width) * height);
    uint32_t dstPitch[kImgMaxLevels], srcPitch[kImgMaxLevels];
    IImg::FillPitches(dstPitch, destinationFormat, destinationSize.width, levelCount, destinationPitches);
    IImg::FillPitches(srcPitch, sourceFormat, sourceSize.width, levelCount, sourcePitches);
    uint8_t *map = destinationPalette ? ImgPalMapCreate(destinationPalette) : nullptr;
    const uint32_t dstBytes = BlockBytes(destinationFormat, db), srcBytes = BlockBytes(sourceFormat, sb);
    const bool bothBlocks = db.width > 1 && sb.width > 1;

    Axis ax{{position.x / db.width, 0, 1},
            {sourceRect.left / sb.width, 0, 1},
            (uint64_t(position.x) + width) / db.width,
            (uint64_t(position.x) + width) / db.width,
            db.width,
            sb.width};
    Axis ay{{position.y / db.height, 0, 1},
            {sourceRect.top / sb.height, 0, 1},
            (uint64_t(position.y) + height) / db.height,
            (uint64_t(position.y) + height) / db.height,
            db.height,
            sb.height};

    auto regenerate = [&](uint64_t left, uint64_t top, uint64_t right, uint64_t bottom, uint32_t level) {
        if (right > left && bottom > top)
            ImgBltRegenerateRect(destination, destinationFormat, destinationSize, dstPitch, db, dstBytes,
                                 {uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)}, level);
    };

    // Converting while the edges line up; `rebuildFrom` is the first level
    // left to rebuild whole (levelCount when none is).
    uint32_t rebuildFrom = levelCount;
    for (uint32_t i = 0; i < levelCount; ++i) {
        uint64_t sdx, ssx, sdy, ssy;
        InteriorStarts(ax, &sdx, &ssx);
        InteriorStarts(ay, &sdy, &ssy);
        if (sdx >= ax.floor || sdy >= ay.floor) {
            ASSERTMSG(i != 0, "ImgBlt: empty rectangle");
            rebuildFrom = i;
            break;
        }
        ASSERTMSG(destination[i] != nullptr && source[i] != nullptr, "ImgBlt: missing level");
        const ImgSize area{uint32_t((ax.floor - sdx) * db.width), uint32_t((ay.floor - sdy) * db.height)};
        // Both areas must lie inside their levels (counted in whole cells).
        const ImgSize dl = IImg::LevelSize(destinationSize, i), sl = IImg::LevelSize(sourceSize, i);
        ASSERTMSG(ax.floor * db.width <= (uint64_t(dl.width) + db.width - 1) / db.width * db.width &&
                      ay.floor * db.height <= (uint64_t(dl.height) + db.height - 1) / db.height * db.height,
                  "ImgBlt: area outside the destination level");
        ASSERTMSG(ssx * sb.width + area.width <= (uint64_t(sl.width) + sb.width - 1) / sb.width * sb.width &&
                      ssy * sb.height + area.height <= (uint64_t(sl.height) + sb.height - 1) / sb.height * sb.height,
                  "ImgBlt: area outside the source level");
        IImg::RunConverters(first, second, scratch, destination[i] + sdx * dstBytes + sdy * dstPitch[i],
                            destinationPalette, map, dstPitch[i], source[i] + ssx * srcBytes + ssy * srcPitch[i],
                            sourcePalette, srcPitch[i], area);

        if (i >= 1) {
            // The strips around the interior, from the level above.
            regenerate(ax.dst.e, ay.dst.e, ax.ceil, sdy, i);
            regenerate(ax.dst.e, ay.floor, ax.ceil, ay.ceil, i);
            regenerate(ax.dst.e, sdy, sdx, ay.floor, i);
            regenerate(ax.floor, sdy, ax.ceil, ay.floor, i);
        }
        if (i + 1 == levelCount)
            break;
        for (Axis *a : {&ax, &ay}) {
            Halve(&a->dst);
            Halve(&a->src);
            a->floor >>= 1;
            a->ceil = (a->ceil + 1) >> 1;
        }
        if (!(ax.floor > ax.dst.e && ay.floor > ay.dst.e && LinedUp(ax, bothBlocks) && LinedUp(ay, bothBlocks))) {
            rebuildFrom = i + 1;
            break;
        }
    }

    // The remaining levels: the rectangle widened to whole cells.
    for (uint32_t j = rebuildFrom; j < levelCount; ++j) {
        regenerate(ax.dst.e, ay.dst.e, ax.ceil, ay.ceil, j);
        ax.dst.e >>= 1;
        ay.dst.e >>= 1;
        ax.ceil = (ax.ceil + 1) >> 1;
        ay.ceil = (ay.ceil + 1) >> 1;
    }

    if (map)
        ImgPalMapDestroy(map);
    MemFree(scratch);
    if (path)
        *path = second ? 2 : 1;
}
