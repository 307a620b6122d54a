// The expansion of a compact Terrain chunk into its full form: the compact
// records (a packed header, coded heights, bit-packed lists, an optional
// shadow table) are read in order and the full-form payload is appended to
// the map's output. Every byte read here came from the file servers.
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

struct Bloat {
    const float *rect;  // x0, y0, x1, y1
    const uint8_t *cursor;
    const uint8_t *end;
    CArray<uint8_t> *out;
    uint32_t width;
    uint32_t height;
    float angle;
    uint32_t heightsAt;  // offset of the heights' payload in the output
};

uint64_t Left(const Bloat *b) {
    return uint64_t(b->end - b->cursor);
}

int ReadCompactTag(Bloat *b, uint32_t tag) {
    return MsChunkReadTag(kMapFormStripped, &b->cursor, b->end, tag, nullptr);
}

void WriteRecord(Bloat *b, uint32_t tag, const void *bytes, uint32_t size) {
    MsChunkWriteTag(kMapFormBloated, tag, size, nullptr, b->out);
    ArrayAppendBytes(b->out, bytes, size);
}

int BloatMagic(Bloat *b) {
    if (Left(b) < 8 || LeU32(b->cursor) != kTrnMagic || LeU32(b->cursor + 4) != kTrnVersion)
        return 0;
    ArrayAppendBytes(b->out, b->cursor, 8);
    b->cursor += 8;
    return 1;
}

int BloatHeader(Bloat *b) {
    if (!ReadCompactTag(b, 0) || Left(b) < 9)
        return 0;
    ByteReader r(b->cursor, 9);
    const uint32_t word = r.U32();
    const uint32_t angleCode = r.U8();
    const uint16_t shadowColor = r.U16();
    const uint32_t ambientCode = r.U8();
    const uint32_t diffuseCode = r.U8();
    b->cursor += 9;
    if (((word >> 6) & 3) != 2 || ((word >> 8) & 0xFF) != 96)
        return 0;
    b->width = ((word >> 24) + 1) * kTrnTileSide;
    b->height = (((word >> 16) & 0xFF) + 1) * kTrnTileSide;
    if (!TrnCheckRect(b->rect, b->width, b->height))
        return 0;
    // c * pi / 508 by the format's two constants, in extended precision.
    b->angle = static_cast<float>(static_cast<long double>(angleCode) * 282.74335 * 0.000021872265);
    CArray<uint8_t> header;
    ByteWriteU32(&header, b->width);
    ByteWriteU32(&header, b->height);
    ByteWriteF32(&header, static_cast<float>(word & 0x3F) * 3072.0f);
    ByteWriteF32(&header, b->angle);
    ByteWriteU16(&header, shadowColor);
    ByteWriteF32(&header, static_cast<float>(ambientCode) / 127.5f);
    ByteWriteF32(&header, static_cast<float>(diffuseCode) / 127.5f);
    ASSERT(header.count == kTrnHeaderSize);
    WriteRecord(b, 0, header.data, header.count);
    return 1;
}

// Every 4 x 4 block of a coded tile takes at least 15 bits that lie within
// the input (the decoder fails a block once no bits are left), so a tile
// needs well over this many bytes; fewer cannot decode.
constexpr uint64_t kMinTileBytes = 64;

int BloatHeights(Bloat *b) {
    if (!ReadCompactTag(b, 1))
        return 0;
    const uint64_t tiles = uint64_t(b->width / kTrnTileSide) * (b->height / kTrnTileSide);
    const uint64_t bytes = uint64_t(b->width) * b->height * 4;
    // Checked before the output grows by the heights: a 9-byte header may
    // promise 256 MB of them.
    if (Left(b) < tiles * kMinTileBytes || uint64_t(b->out->count) + bytes + kMsChunkFullHeader > 0xFFFFFFFFu)
        return 0;
    MsChunkWriteTag(kMapFormBloated, 1, static_cast<uint32_t>(bytes), nullptr, b->out);
    b->heightsAt = b->out->count;
    return TrnHeightDecode(b->width, b->height, &b->cursor, b->end, b->out);
}

int BloatTextureIndex(Bloat *b) {
    const uint64_t bytes = uint64_t(b->width) * b->height;
    if (!ReadCompactTag(b, 2) || Left(b) < bytes)
        return 0;
    WriteRecord(b, 2, b->cursor, static_cast<uint32_t>(bytes));
    b->cursor += bytes;
    return 1;
}

// A bit-packed byte list: 8 bits n, then (when n is not 0) 3 bits w and n
// values of w bits, ending at a byte boundary. Written as n and the n values.
int BloatList(Bloat *b, uint32_t tag) {
    if (!ReadCompactTag(b, tag) || Left(b) < 1)
        return 0;
    TrnBitReader reader;
    TrnBitReaderInit(&reader, b->cursor, b->end);
    const uint32_t n = TrnBitRead(&reader, 8);
    uint8_t values[256];
    values[0] = static_cast<uint8_t>(n);
    uint64_t bytes = 1;
    if (n) {
        const uint32_t w = TrnBitRead(&reader, 3);
        // Values of no bits carry nothing; the reader does not take them.
        bytes = (8 + 3 + uint64_t(n) * w + 7) / 8;
        if (!w || Left(b) < bytes)
            return 0;
        for (uint32_t i = 0; i < n; ++i)
            values[1 + i] = static_cast<uint8_t>(TrnBitRead(&reader, w));
    }
    b->cursor += bytes;
    // An empty list is a record holding n = 0, which the import reads as an
    // empty list.
    WriteRecord(b, tag, values, n + 1);
    return 1;
}

int BloatPriorities(Bloat *b) {
    return BloatList(b, 4);
}

int BloatSurfaceCodes(Bloat *b) {
    return BloatList(b, 5);
}

int BloatVariants(Bloat *b) {
    const uint64_t bytes = uint64_t(b->width) * b->height / 4;
    if (!ReadCompactTag(b, 3) || Left(b) < bytes)
        return 0;
    WriteRecord(b, 3, b->cursor, static_cast<uint32_t>(bytes));
    b->cursor += bytes;
    return 1;
}

int BloatIntensity(Bloat *b) {
    const uint64_t samples = uint64_t(b->width) * b->height;
    if (uint64_t(b->out->count) + samples + kMsChunkFullHeader > 0xFFFFFFFFu)
        return 0;
    MsChunkWriteTag(kMapFormBloated, 9, static_cast<uint32_t>(samples), nullptr, b->out);
    // The build copies the heights out before it appends.
    TrnIntensityBuild(TrnSize{b->width, b->height}, TrnLightDirection(b->angle), b->out->data + b->heightsAt, b->out);
    return 1;
}

int BloatShadows(Bloat *b) {
    TrnShadowStore store;
    TrnShadowStoreInit(&store, b->width / kTrnTileSide, b->height / kTrnTileSide);
    int ok = 1;
    if (Left(b) >= 1 && b->cursor[0] == 7) {
        ++b->cursor;
        ok = TrnShadowStoreRead(&store, &b->cursor, b->end);
    }
    if (ok) {
        uint32_t lengthAt = 0;
        MsChunkWriteTag(kMapFormBloated, 7, 0, &lengthAt, b->out);
        TrnShadowStoreWrite(&store, b->out);
        MsChunkPatchLength(kMapFormBloated, lengthAt, b->out);
    }
    TrnShadowStoreDestroy(&store);
    return ok;
}

int BloatDetail(Bloat *b) {
    if (Left(b) < 1 || b->cursor[0] != 3)
        return 1;
    if (Left(b) < 1 + kTrnDetailSize)
        return 0;
    uint32_t lengthAt = 0;
    MsChunkWriteTag(kMapFormBloated, 3, 0, &lengthAt, b->out);
    ArrayAppendBytes(b->out, b->cursor + 1, kTrnDetailSize);
    MsChunkPatchLength(kMapFormBloated, lengthAt, b->out);
    b->cursor += 1 + kTrnDetailSize;
    return 1;
}

int BloatEnd(Bloat *b) {
    if (!ReadCompactTag(b, kMsChunkEndTag))
        return 0;
    MsChunkWriteTag(kMapFormBloated, kMsChunkEndTag, 0, nullptr, b->out);
    return 1;
}

struct BloatStep {
    int (*run)(Bloat *b);
    float weight;
};

constexpr BloatStep kBloatSteps[] = {
    {BloatMagic, 0.04f},        {BloatHeader, 0.1f},       {BloatHeights, 0.1f}, {BloatTextureIndex, 0.1f},
    {BloatPriorities, 0.1f},    {BloatSurfaceCodes, 0.1f}, {BloatVariants, 0.1f}, {BloatIntensity, 0.1f},
    {BloatShadows, 0.1f},       {BloatDetail, 0.04f},      {BloatEnd, 0.04f},
};

}  // namespace

int TrnDataBloat(const float rect[4], uint32_t size, const void *data, MsProgress *progress, CArray<uint8_t> *out) {
    ASSERT(!size || data);
    ASSERT(rect && out && progress);
    Bloat b{};
    b.rect = rect;
    b.cursor = static_cast<const uint8_t *>(data);
    b.end = b.cursor + (data ? size : 0);
    b.out = out;
    for (const BloatStep &step : kBloatSteps) {
        MsProgressPush(progress, step.weight);
        const int ok = step.run(&b);
        MsProgressPop(progress);
        // Nothing is taken back from the output: the map drops it.
        if (!ok)
            return 0;
    }
    return 1;
}
