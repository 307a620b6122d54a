// The skeleton chunk of a bloated model file into its skeleton record.
//
// Sections are measured against the bytes left before they are read; the
// runtime key and sequence tables are built only from checked counts.
#include <algorithm>

#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Stands in for all three kinds when the file has no extent record.
constexpr float kDefaultExtent[3] = {36.0f, 72.0f, 0.0f};

// The reader and the header pointer both refer to the record's own copy of the chunk, so pointers
// taken through them stay valid as long as that copy is not resized.
struct SkelParse {
    MdlSkelRecord *r;
    ByteReader in;
    const uint8_t *h;
    uint32_t sections;
};

// A section whose flag is clear counts as empty whatever the header's count says, so the readers
// take no bytes for it.
uint32_t Count(const SkelParse &p, uint32_t flag, uint32_t count) {
    return (p.sections & flag) ? count : 0;
}

// n tracks of {u32 n or id, u32 k, k x u32 times, k x valueBytes}.
bool ReadKeyedTracks(ByteReader *in, uint32_t n, uint32_t valueBytes, const uint8_t **out) {
    *out = in->cursor;
    // The key count is widened before multiplying: 0x40000000 keys of 8 bytes would wrap to 0 in
    // 32 bits and pass the length check.
    for (uint32_t t = 0; t < n; ++t) {
        const uint8_t *head = in->Take(8);
        if (!head || !in->Take(uint64_t(LeU32(head + 4)) * (4 + valueBytes)))
            return false;
    }
    return true;
}

// A table of 16 bytes a track comes first, then each track's keys behind a 6-byte head of three
// counts. Counts 2, 1 and 0 mean 2 x 16 + 1 x 20 = 52 bytes of keys. A skeleton without bone
// tracks is refused.
uint32_t ReadBoneTracks(SkelParse *p) {
    MdlSkelRecord *r = p->r;
    const uint32_t n = Count(*p, kMdlSkelBoneTracks, LeU32(p->h + 44));
    if (n == 0 || !(r->boneTable = p->in.Take(uint64_t(n) * 16)))
        return kMdlErrBoneTracks;
    for (uint32_t t = 0; t < n; ++t) {
        const uint8_t *keys = p->in.Take(6);
        if (!keys)
            return kMdlErrBoneTracks;
        const uint64_t bytes = uint64_t(LeU16(keys)) * 16 + uint64_t(LeU16(keys + 2)) * 20 +
                               uint64_t(LeU16(keys + 4)) * 16;
        if (!p->in.Take(bytes))
            return kMdlErrBoneTracks;
        r->boneTracks.push_back(keys);
    }
    return kMdlOk;
}

// Each track is a 12-byte head, with its key count at offset 4, and 4 bytes a key. Only the start
// and the number of tracks are kept, so a reader has to walk them in the same steps.
uint32_t ReadToggleTracks(SkelParse *p) {
    MdlSkelRecord *r = p->r;
    r->toggleTrackCount = Count(*p, kMdlSkelToggleTracks, LeU32(p->h + 56));
    r->toggleTracks = p->in.cursor;
    for (uint32_t t = 0; t < r->toggleTrackCount; ++t) {
        const uint8_t *head = p->in.Take(12);
        if (!head || !p->in.Take(uint64_t(LeU32(head + 4)) * 4))
            return kMdlErrToggleTracks;
    }
    return kMdlOk;
}

uint32_t ReadMarkersAndSequences(SkelParse *p, uint32_t *result) {
    MdlSkelRecord *r = p->r;
    const uint32_t keys = Count(*p, kMdlSkelMarkers, LeU16(p->h + 60));
    const uint8_t *times = p->in.Take(uint64_t(keys) * 4);
    const uint8_t *values = times ? p->in.Take(keys) : nullptr;
    if (!values) {
        *result = kMdlErrMarkers;
        return *result;
    }
    // The marker table is completed before any sequence is made, because sequences hold pointers
    // into it and a later push could move it. Times are scaled from file units to seconds: 150000
    // becomes 1.5.
    for (uint32_t k = 0; k < keys; ++k)
        r->markerKeys.push_back(MdlMarkerKey{values[k], float(LeU32(times + 4 * k)) * 0.00001f});
    const uint32_t count = LeU32(p->h + 24);
    const uint8_t *seq = p->in.Take(uint64_t(count) * 23);
    *result = kMdlErrSequences;
    if (count == 0 || !seq)
        return *result;
    for (uint32_t s = 0; s < count; ++s) {
        const uint8_t *q = seq + 23 * s;
        const uint32_t first = q[13], end = q[14];
        // The key range must lie inside the marker table.
        if (end < first || end > keys)
            return *result;
        // First 2 and end 5 give three keys starting at entry 2; equal values give none. Records
        // stay in file order, on which the binary search by id in MdlFindSequenceById depends.
        r->sequences.push_back(MdlSequence{LeU32(q + 1), q[0], int32_t(LeU32(q + 5)), int32_t(LeU32(q + 9)),
                                           LeU32(q + 19), int32_t(LeU32(q + 15)), end - first,
                                           r->markerKeys.data() + first});
    }
    *result = kMdlOk;
    return *result;
}

// FindPartial later walks these records by the same step, 16 bytes plus 4 for each bone, without a
// bound of its own; this pass is what proves that the walk stays inside the chunk.
uint32_t ReadDeformers(SkelParse *p) {
    MdlSkelRecord *r = p->r;
    r->deformerCount = Count(*p, kMdlSkelDeformers, LeU16(p->h + 82));
    r->deformers = p->in.cursor;
    for (uint32_t d = 0; d < r->deformerCount; ++d) {
        const uint8_t *head = p->in.Take(16);
        if (!head || !p->in.Take(uint64_t(LeU32(head + 12)) * 4))
            return kMdlErrDeformers;
    }
    return kMdlOk;
}

// Both key counts of a transform's 4-byte head are for keys of 16 bytes, so counts 3 and 1 take 64
// bytes.
uint32_t ReadTexTransforms(SkelParse *p) {
    MdlSkelRecord *r = p->r;
    const uint32_t n = Count(*p, kMdlSkelTexTransforms, LeU32(p->h + 72));
    if (!(r->texTransformTable = p->in.Take(uint64_t(n) * 20)))
        return kMdlErrTexTransforms;
    for (uint32_t t = 0; t < n; ++t) {
        const uint8_t *keys = p->in.Take(4);
        if (!keys || !p->in.Take((uint64_t(LeU16(keys)) + LeU16(keys + 2)) * 16))
            return kMdlErrTexTransforms;
        r->texTransforms.push_back(keys);
    }
    return kMdlOk;
}

// For each kind the first record of that kind wins, else the first record of any kind, else the
// default. With records of kinds 0 and 2 in that order, kind 1 takes the values of kind 0.
void ReadExtents(MdlSkelRecord *r, const uint8_t *recs, uint32_t count) {
    for (uint32_t kind = 0; kind < 3; ++kind) {
        const uint8_t *pick = nullptr;
        for (uint32_t i = 0; i < count && !pick; ++i) {
            if (LeU32(recs + 16 * i) == kind)
                pick = recs + 16 * i;
        }
        if (!pick && count)
            pick = recs;
        for (uint32_t c = 0; c < 3; ++c)
            r->extents[kind][c] = pick ? LeF32(pick + 4 + 4 * c) : kDefaultExtent[c];
    }
}

}  // namespace

// Expects a fresh record whose name list is already filled, since the tables are appended to and
// the sounds are checked against the names. The chunk is copied, so the caller's buffer is not
// needed afterwards. On an error the record is left partly filled; MdlEmptySkeleton can bring it
// back to an empty body.
uint32_t MdlParseSkeleton(MdlSkelRecord *r, const void *chunk, uint32_t size) {
    if (size < kMdlSkeletonHeaderSize)
        return kMdlErrShort;
    r->data.assign(static_cast<const uint8_t *>(chunk), static_cast<const uint8_t *>(chunk) + size);
    SkelParse p{r, ByteReader(r->data.data(), size), r->data.data(), 0};
    p.in.Take(kMdlSkeletonHeaderSize);
    const uint8_t *h = r->header = p.h;
    p.sections = LeU32(h + 8);

    // Sections follow one another without offsets, so the order of the reads from here on is the
    // file's layout; moving one would make those after it read the wrong bytes.
    const uint32_t extentCount = LeU32(h + 20);
    const uint8_t *extents = p.in.Take(uint64_t(extentCount) * 16);
    if (!extents)
        return kMdlErrExtents;
    ReadExtents(r, extents, extentCount);
    r->linkCount = Count(p, kMdlSkelLinks, LeU32(h + 52));
    if (!(r->links = p.in.Take(uint64_t(r->linkCount) * 24)))
        return kMdlErrLinks;
    uint32_t result = ReadBoneTracks(&p);
    if (result == kMdlOk)
        result = ReadToggleTracks(&p);
    if (result == kMdlOk)
        ReadMarkersAndSequences(&p, &result);
    if (result == kMdlOk)
        result = ReadDeformers(&p);
    if (result == kMdlOk) {
        r->soundCount = Count(p, kMdlSkelSounds, LeU32(h + 64));
        r->soundTailCount = Count(p, kMdlSkelSounds, LeU32(h + 68));
        // A 4-byte entry for each sound comes first, then an 18-byte record for each, hence 22,
        // then the tail entries. With 3 sounds, the record of sound 1 starts at 12 + 18 = 30.
        r->sounds = p.in.Take(uint64_t(r->soundCount) * 22 + uint64_t(r->soundTailCount) * 12);
        if (!r->sounds)
            result = kMdlErrSounds;
        // Each sound names an entry of the skeleton's name list (read before
        // the chunk); one past it would reach an assertion when it plays.
        for (uint32_t i = 0; result == kMdlOk && i < r->soundCount; ++i) {
            const uint8_t *record = r->sounds + 4 * uint64_t(r->soundCount) + 18 * uint64_t(i);
            if (LeU32(record + 4) >= r->names.names.size())
                result = kMdlErrSounds;
        }
    }
    if (result == kMdlOk)
        result = ReadTexTransforms(&p);
    // The rows stand in the order in which the sections lie in the chunk.
    struct Tracks {
        uint32_t flag, count, valueBytes, error;
        const uint8_t **out;
        uint32_t *outCount;
    } tracks[] = {
        {kMdlSkelColourTracks, LeU16(h + 80), 4, kMdlErrColourTracks, &r->colourTracks, &r->colourTrackCount},
        {kMdlSkelCloudScale, h[84], 4, kMdlErrClouds, &r->cloudScaleTracks, &r->cloudScaleCount},
        {kMdlSkelScalarTracks, h[85], 4, kMdlErrScalarTracks, &r->scalarTracks, &r->scalarCount},
        {kMdlSkelByteTracks, h[86], 1, kMdlErrByteTracks, &r->byteTracks, &r->byteCount},
        {kMdlSkelVectorTracks, h[87], 16, kMdlErrVectorTracks, &r->vectorTracks, &r->vectorCount},
    };
    for (const Tracks &t : tracks) {
        if (result != kMdlOk)
            break;
        *t.outCount = Count(p, t.flag, t.count);
        if (!ReadKeyedTracks(&p.in, *t.outCount, t.valueBytes, t.out))
            result = t.error;
    }
    if (result == kMdlOk) {
        r->attachEventCount = Count(p, kMdlSkelAttachEvents, LeU16(h + 62));
        if (!(r->attachEvents = p.in.Take(uint64_t(r->attachEventCount) * 12)))
            result = kMdlErrAttachEvents;
    }
    if (result != kMdlOk)
        return result;

    const uint32_t headerFlags = LeU32(h + 28);
    r->fileFlags = headerFlags;
    if (headerFlags & 0x1)
        r->flags |= kMdlSkelFlagHeader1;
    if (headerFlags & 0x6)
        r->flags |= kMdlSkelFlagImpostor;
    r->impostorDistance = LeF32(h + 32);
    if (r->impostorDistance <= 0.0f) {
        // A distance of zero or less in the file is replaced by one derived from the first extent
        // kind. A reach of 1000 gives about 6788; below about 442 the result is held at 3000, and
        // above about 2357 at 16000.
        const float reach = std::max(2.0f * r->extents[0][0], r->extents[0][1]);
        r->impostorDistance = std::clamp(reach * 5.2083335f * 1.3032253f, 3000.0f, 16000.0f);
    }
    r->modelSignature = LeU32(h + 12);
    r->visibilitySignature = LeU32(h + 16);
    r->carried36 = LeU32(h + 36);
    r->carried40 = LeU32(h + 40);
    r->flags |= kMdlSkelFlagMotion;
    // The motion flag is cleared only when every condition holds: a single sequence, one bone
    // track without keys, no toggle or colour tracks, no texture transforms and a header word at
    // 48 that is not negative as a signed number.
    const bool stillBone = r->boneTracks.size() == 1 && LeU16(r->boneTracks[0]) == 0 &&
                           LeU16(r->boneTracks[0] + 2) == 0 && LeU16(r->boneTracks[0] + 4) == 0;
    if (r->sequences.size() == 1 && r->toggleTrackCount == 0 && stillBone && int32_t(LeU32(h + 48)) >= 0 &&
        r->colourTrackCount == 0 && r->texTransforms.empty())
        r->flags &= ~kMdlSkelFlagMotion;
    return kMdlOk;
}

void MdlEmptySkeleton(MdlSkelRecord *r) {
    // The head is set aside because the assignment would reset it too, and with it the name, the
    // use count and the list links by which others hold this record.
    MdlCacheEntry head = std::move(static_cast<MdlCacheEntry &>(*r));
    *r = MdlSkelRecord{};
    static_cast<MdlCacheEntry &>(*r) = std::move(head);
    for (uint32_t kind = 0; kind < 3; ++kind)
        std::copy(kDefaultExtent, kDefaultExtent + 3, r->extents[kind]);
}
