// The Path chunk's expansion over map input made from any bytes: a height
// field of 32 x 32 samples (a tilted plane with a bump), the ground seeds,
// and up to 48 pathing points of collision outlines and props (positions,
// map indices, flags and portal fields as the bytes give them). The build
// either fails with its lines or writes a chunk; a written chunk is read
// back. Nothing may crash, overrun or leak.
// Seeds: fuzz/make_path_bloat_seeds.py.
//
// Input: u8 terrain mode, u8 flags (bit 0 the floor), i8 slope x, i8 slope
// y, i8 bump x, i8 bump y, i16 bump height, u8 seed count (at most 4) and
// that many {i16 x, i16 y}, then pathing points of 8 bytes each {i16 x,
// i16 y, u8 map (at most 7), u8 flags (5 bits), u8 portal id, u8 target}.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

constexpr uint32_t kSamples = 32;
constexpr float kHalf = 96.0f * kSamples / 2;
constexpr uint32_t kMaxPoints = 48;

int16_t S16(const uint8_t *p) {
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 9)
        return 0;
    PathBloatInput input;
    input.terrainMode = data[0] & 3;
    input.flags = data[1];
    input.floodFlag = data[1] & 1;
    input.rect = MapRect{-kHalf, -kHalf, kHalf, kHalf};
    input.width = input.height = kSamples;
    const float slopeX = float(int8_t(data[2])), slopeY = float(int8_t(data[3]));
    const float bumpX = float(int8_t(data[4])) / 8, bumpY = float(int8_t(data[5])) / 8;
    const float bumpHeight = float(S16(data + 6));
    for (uint32_t row = 0; row < kSamples; ++row) {
        for (uint32_t column = 0; column < kSamples; ++column) {
            const float dx = float(column) - 16 - bumpX, dy = float(row) - 16 - bumpY;
            const float h = -100.0f + slopeX * float(column) + slopeY * float(row) +
                            bumpHeight * std::exp(-(dx * dx + dy * dy) / 8.0f);
            ArrayPush(&input.heights, h);
        }
    }
    size_t at = 8;
    const uint32_t seedCount = data[at++] % 5;
    CArray<PathSeed> seeds;
    for (uint32_t i = 0; i < seedCount && at + 4 <= size; ++i, at += 4)
        ArrayPush(&seeds, PathSeed{float(S16(data + at)) / 16, float(S16(data + at + 2)) / 16});
    for (; at + 8 <= size && input.points.count < kMaxPoints; at += 8) {
        const PathPropPoint p{float(S16(data + at)) / 16, float(S16(data + at + 2)) / 16, 0.0f,
                              uint32_t(data[at + 4] & 7), uint32_t(data[at + 5] & 0x1F), data[at + 6], data[at + 7]};
        ArrayPush(&input.points, p);
    }
    uint32_t maps = 1;
    for (const PathPropPoint &p : input.points)
        maps = p.map + 1 > maps ? p.map + 1 : maps;
    for (uint32_t i = 0; i < maps; ++i)
        ArrayPush(&input.propList, uint16_t(i));

    // The compact form: header, the seeds, an expected checksum, the end.
    CArray<uint8_t> compact;
    ByteWriteU32(&compact, 0xEEFE704C);
    const uint8_t version = 12, zero = 0;
    ArrayAppendBytes(&compact, &version, 1);
    ByteWriteU32(&compact, 7);
    MsChunkWriteTag(kMapFormStripped, 7, 0, nullptr, &compact);
    ByteWriteU16(&compact, uint16_t(seeds.count));
    for (const PathSeed &s : seeds) {
        ByteWriteF32(&compact, s.x);
        ByteWriteF32(&compact, s.y);
    }
    MsChunkWriteTag(kMapFormStripped, 14, 0, nullptr, &compact);
    ByteWriteU32(&compact, 0);
    ArrayAppendBytes(&compact, &zero, 1);
    MsChunkWriteTag(kMapFormStripped, kMsChunkEndTag, 0, nullptr, &compact);

    CArray<uint8_t> out;
    if (PathDataBloat(compact.count, compact.data, input, nullptr, &out)) {
        const uint32_t guid[4] = {1, 2, 3, 4};
        if (PathContext *context = PathImport(guid, out.count, out.data, nullptr))
            PathDestroy(context);
    }
    return 0;
}
