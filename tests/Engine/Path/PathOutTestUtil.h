// Hand-made build input for the pathing-map build (segments, portal
// definitions, seeds) and its expansion through PathBloat into a full form
// that the import reads.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Crc.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Services/MsChunk.h"

namespace pathout {

// A segment between two points, oriented as the build takes it (the end
// with the larger y, then the larger x, first).
inline PathSegment Seg(double ax, double ay, double bx, double by, uint32_t map, uint16_t portal = kPathNoPortal) {
    if (by > ay || (by == ay && bx >= ax)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    return PathSegment{ax, ay, bx, by, bx - ax, by - ay, uint16_t(map), portal};
}

// The four sides of an axis-aligned rectangle.
inline void Rect(CArray<PathSegment> *out, double x0, double y0, double x1, double y1, uint32_t map) {
    ArrayPush(out, Seg(x0, y1, x1, y1, map));
    ArrayPush(out, Seg(x1, y1, x1, y0, map));
    ArrayPush(out, Seg(x1, y0, x0, y0, map));
    ArrayPush(out, Seg(x0, y0, x0, y1, map));
}

inline PathBuildSeed Seed(double x, double y, uint32_t map) {
    return PathBuildSeed{x, y, uint16_t(map)};
}

// The compact form: header, the ground seeds, the expected checksum, end.
inline std::vector<uint8_t> Compact(uint32_t expectedChecksum, const std::vector<PathSeed> &seeds = {}) {
    CArray<uint8_t> out;
    ByteWriteU32(&out, 0xEEFE704C);
    const uint8_t version = 12;
    ArrayAppendBytes(&out, &version, 1);
    ByteWriteU32(&out, 0x1234);
    MsChunkWriteTag(kMapFormStripped, 7, 0, nullptr, &out);
    ByteWriteU16(&out, uint16_t(seeds.size()));
    for (const PathSeed &s : seeds) {
        ByteWriteF32(&out, s.x);
        ByteWriteF32(&out, s.y);
    }
    MsChunkWriteTag(kMapFormStripped, 14, 0, nullptr, &out);
    ByteWriteU32(&out, expectedChecksum);
    const uint8_t ignored = 0;
    ArrayAppendBytes(&out, &ignored, 1);
    MsChunkWriteTag(kMapFormStripped, kMsChunkEndTag, 0, nullptr, &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The checksum of a full-form Path payload: the CRC-32 of the maps'
// record payload XOR that of the obstacle grid's.
inline uint32_t PathPayloadChecksum(const std::vector<uint8_t> &full) {
    uint32_t checksum = 0;
    for (size_t at = 12; at + 5 <= full.size();) {
        const uint32_t tag = full[at], length = LeU32(&full[at + 1]);
        if (tag == 8 || tag == 13)
            checksum ^= CrcCompute(0, &full[at + 5], length);
        at += 5 + length;
    }
    return checksum;
}

// The build procs of PathBloat over hand-made input: the driver builds it.
struct HandBuild {
    CArray<PathSegment> segments;
    CArray<PathPortalDef> portals;
    CArray<PathBuildSeed> seeds;
    std::vector<uint16_t> owners;  // one per map index

    static int Gather(void *, uint32_t, const PathSeed *, MsProgress *) { return 1; }
    static int Build(void *user, MsProgress *progress, CArray<uint8_t> *out, CArray<uint16_t> *owners) {
        auto *self = static_cast<HandBuild *>(user);
        for (uint16_t o : self->owners)
            ArrayPush(owners, o);
        return PathBuildMaps(kMapFormBloated, uint32_t(self->owners.size()), self->segments.count,
                             self->segments.data, self->portals.count, self->portals.data, self->seeds.count,
                             self->seeds.data, progress, out);
    }
    PathBuildProcs Procs() { return PathBuildProcs{this, Gather, Build}; }
};

// The full form of the hand-made build; empty when the expansion fails.
inline std::vector<uint8_t> Expand(HandBuild *build, uint32_t expectedChecksum = 0) {
    const std::vector<uint8_t> compact = Compact(expectedChecksum);
    CArray<uint8_t> out;
    const MapRect rect{-4096, -4096, 4096, 4096};
    if (!PathBloat(uint32_t(compact.size()), compact.data(), rect, 0, nullptr, build->Procs(), nullptr, &out))
        return {};
    return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace pathout
