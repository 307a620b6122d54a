// Expansion of compact model files (archive stream 0) into the bloated
// stream the loader reads (stream 2) and the collision stream (stream 11);
// files of type 5 also give the two UI impostor images (streams 1 and 12).
//
// Every compact file is downloaded data: each section's counts are checked
// against the bytes left before anything is read, in 64 bits, and a chunk
// that fails is reported and left out while the others are still written.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

using Bytes = std::vector<uint8_t>;



// ---------------------------------------------------------------------------
// The mesh chunk.
// ---------------------------------------------------------------------------
struct MeshWalk {
    ByteReader in;
    const uint8_t *h;  // the compact 48-byte header
    Bytes *out;
};

// u16 a, u16 b: a unit vector with z from the unit length. False when the
// pair lies so far off the unit circle that no unit vector packs to it.
bool UnpackVector(const uint8_t *p, float *v) {
    // The first value gives x with all 16 bits, 0 to 65535 mapped onto -1 to 1. The second gives y
    // with its low 15 bits, and its top bit holds the sign of z.
    const uint32_t a = LeU16(p), b = LeU16(p + 2);
    const double x = a * 2.0 / 65535.0 - 1.0;
    const double y = (b & 0x7FFF) * 2.0 / 32767.0 - 1.0;
    const double xy = x * x + y * y;
    // Rounding can push x and y slightly past the unit circle, so the sum is capped at 1 to keep
    // the square root's argument from going negative; z is then 0.
    double z = std::sqrt(1.0 - std::min(1.0, xy));
    if (b & 0x8000)
        z = -z;
    // Inside the circle the three squares add up to 1 by construction, so this test bites when x
    // and y alone reach 1.14 or more. The pair 65535 and 0x7FFF gives x = 1 and y = 1, a sum of 2,
    // and is refused.
    if (std::fabs(xy + z * z - 1.0) >= 0.14)
        return false;
    v[0] = float(x);
    v[1] = float(y);
    v[2] = float(z);
    return true;
}

// n records {u32 k, k x entry bytes}.
bool CopyCountedLists(ByteReader *in, Bytes *out, uint32_t n, uint32_t entry) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t k = 0;
        if (!in->Has(4))
            return false;
        // The count is peeked without moving the cursor, so the copy below carries it along with
        // its entries. The product is taken in 64 bits because a 32-bit one could wrap to a small
        // size and pass the length check.
        k = LeU32(in->cursor);
        if (!MdlCopy(in, out, 4 + uint64_t(k) * entry))
            return false;
    }
    return true;
}

struct Vec3f {
    float v[3];
};

// One compact geoset into its bloated form.
// Reduced index lists of a geoset for the two level targets (0: none); each
// level keeps level 0's count unless its reduction is below 0.9 of it. False
// when the geoset cannot be reduced (indices outside the vertices, or a
// reduced list too long for its count).
bool ReduceLevels(GrFvf format, uint32_t vertexCount, const Bytes &vertices,
                  const uint8_t *indexBytes, uint32_t indexCount, const uint8_t *seamRecords, uint32_t seams,
                  const float targets[2], uint32_t levels[3], std::vector<uint16_t> lists[2]) {
    // Equal counts tell ExpandGeoset that there is no separate list to write, so returning here
    // with empty lists is a complete answer.
    levels[0] = levels[1] = levels[2] = indexCount;
    if (targets[0] == 0.0f && targets[1] == 0.0f)
        return true;
    std::vector<uint16_t> indices(indexCount);
    for (uint32_t i = 0; i < indexCount; ++i) {
        indices[i] = LeU16(indexBytes + 2 * uint64_t(i));
        if (indices[i] >= vertexCount)
            return false;
    }
    // Reduction works on whole triangles, three indices each, and a 16-bit index cannot name a
    // vertex beyond 0xFFFF.
    if (indexCount % 3 || vertexCount > 0x10000)
        return false;
    MeshAdjacency adjacency;
    MeshAdjacencyBuild(GrFvfStrideOf(format), vertexCount,
                       MeshAdjacencyInput{vertices.data(), indexCount, indices.data(), 0.1f, &adjacency});
    // The leading u16 of each 12-byte seam record is a vertex index; these vertices are handed to
    // the reducer as its locked set.
    std::vector<uint16_t> locked(seams);
    for (uint32_t r = 0; r < seams; ++r)
        locked[r] = LeU16(seamRecords + 12 * uint64_t(r));
    const MeshReduceInput input{format, vertexCount, vertices.data(), indexCount, indices.data(), seams,
                                locked.data(), &adjacency, 100.0f, 100.0f};
    for (uint32_t level = 1; level <= 2; ++level) {
        // Level 2 starts as a copy of level 1, so when it has no target, or its own reduction
        // saves too little, it repeats level 1 rather than level 0.
        if (level == 2) {
            levels[2] = levels[1];
            lists[1] = lists[0];
        }
        if (targets[level - 1] == 0.0f)
            continue;
        CArray<uint16_t> reduced;
        // Both levels are reduced from the full level 0 indices in input, so errors of level 1 do
        // not add up in level 2.
        MeshReduceToError(input, targets[level - 1], &reduced);
        // A list this long would not fit its count (from a level 0 this long).
        if (reduced.count >= 65535)
            return false;
        // A list must save more than a tenth to be worth storing. With 3000 indices, a result of
        // 2700 is dropped and one of 2697 is kept.
        if (double(reduced.count) < 0.9 * indexCount) {
            levels[level] = reduced.count;
            lists[level - 1].assign(reduced.data, reduced.data + reduced.count);
        }
    }
    return true;
}

// Works in three passes: take a pointer to each section of the geoset, decode into scratch
// buffers, then append the result. Nothing is appended until every check has passed, and the
// cursor ends on the next geoset, so a section of the wrong length would throw off all that
// follow.
bool ExpandGeoset(ByteReader *in, Bytes *out, bool forceGroups, const float meshTargets[2]) {
    const uint8_t *head = in->Take(32);
    if (!head)
        return false;
    const uint32_t flags = LeU32(head), material = LeU32(head + 4) & 0xFFFF;
    const uint32_t indexCount = LeU32(head + 8), vertexCount = LeU32(head + 12), texSets = LeU32(head + 16);
    const uint32_t groups = LeU32(head + 20), boneEntries = LeU32(head + 24), seams = LeU32(head + 28);
    // More than eight coordinate sets would overflow the format's bits.
    if (!indexCount || !vertexCount || texSets > 8)
        return false;
    // From here the sections must be taken in exactly the order they are stored. Each Take depends
    // on the one before it, so a single null test after a chain covers every link in it.
    const uint8_t *indices = in->Take(uint64_t(indexCount) * 2);
    const uint8_t *positions = indices ? in->Take(uint64_t(vertexCount) * 12) : nullptr;
    const uint8_t *packed[3] = {positions ? in->Take(uint64_t(vertexCount) * 4) : nullptr, nullptr, nullptr};
    if (!packed[0])
        return false;
    // The first packed vector is present for every geoset; flag bits 0x8 and 0x10 announce the
    // second and third.
    for (uint32_t s = 1; s < 3; ++s) {
        if (flags & (s == 1 ? 0x8 : 0x10)) {
            if (!(packed[s] = in->Take(uint64_t(vertexCount) * 4)))
                return false;
        }
    }
    const uint8_t *runCounts = in->Take(4);
    if (!runCounts)
        return false;
    // The integer parts of u and v are run-length coded separately, so each has its own number of
    // runs. Both length tables come before both value tables.
    const uint32_t uRuns = LeU16(runCounts), vRuns = LeU16(runCounts + 2);
    const uint8_t *uLengths = in->Take(uint64_t(uRuns) * 2);
    const uint8_t *vLengths = uLengths ? in->Take(uint64_t(vRuns) * 2) : nullptr;
    const uint8_t *uValues = vLengths ? in->Take(uint64_t(uRuns) * 2) : nullptr;
    const uint8_t *vValues = uValues ? in->Take(uint64_t(vRuns) * 2) : nullptr;
    // One pair for each vertex in each coordinate set, in 64 bits because the product of two
    // 32-bit counts can exceed 32.
    const uint64_t pairCount = uint64_t(vertexCount) * texSets;
    const uint8_t *fractions = vValues ? in->Take(pairCount * 4) : nullptr;
    const uint8_t *groupRuns = fractions ? in->Take(uint64_t(groups) * 2) : nullptr;
    const uint8_t *bonesPerGroup = groupRuns ? in->Take(groups) : nullptr;
    const uint8_t *boneIds = bonesPerGroup ? in->Take(boneEntries) : nullptr;
    const uint8_t *seamRecords = boneIds ? in->Take(uint64_t(seams) * 12) : nullptr;
    if (!seamRecords)
        return false;

    // Two format words are in play: fileFormat goes into the output record, while format is its
    // graphics counterpart and decides the stride and layout of the vertices built below.
    const uint32_t fileFormat =
        MdlFvfFromFile(flags & 0x8, flags & 0x10, forceGroups, texSets, groups);
    const GrFvf format = MdlFvfFileToGraphics(fileFormat);
    const uint32_t vertexSize = GrFvfStrideOf(format);

    // The integer parts of the coordinates, run by run, in pair order.
    std::vector<int16_t> whole[2];
    const uint8_t *lengths[2] = {uLengths, vLengths}, *values[2] = {uValues, vValues};
    const uint32_t runCount[2] = {uRuns, vRuns};
    for (uint32_t c = 0; c < 2; ++c) {
        // The fraction section has already supplied four bytes for each pair, so this reservation
        // is bounded by the size of the chunk and not by a bare count from the header.
        whole[c].reserve(pairCount);
        for (uint32_t r = 0; r < runCount[c] && whole[c].size() < pairCount; ++r) {
            // A run that goes past the last pair is cut short. With 4 pairs, lengths 3 and 2 and
            // values 0 and 5, the result is 0, 0, 0, 5. Runs that end too early fail the size test
            // after the loop.
            const uint64_t length = std::min<uint64_t>(LeU16(lengths[c] + 2 * r), pairCount - whole[c].size());
            whole[c].insert(whole[c].end(), length, int16_t(LeU16(values[c] + 2 * r)));
        }
        if (whole[c].size() != pairCount)
            return false;
    }
    // The group of every vertex from the run lengths.
    std::vector<uint32_t> groupOf(vertexCount, 0);
    uint64_t first = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint64_t length = LeU16(groupRuns + 2 * g);
        // Unlike the coordinate runs, a group run that passes the last vertex is an error and is
        // not cut; the fill below relies on this bound.
        if (first + length > vertexCount)
            return false;
        std::fill(groupOf.begin() + first, groupOf.begin() + first + length, g);
        first += length;
    }

    // The decoded streams, scratch of this geoset only.
    MdlVertexStreams streams;
    streams.positions.resize(uint64_t(vertexCount) * 3);
    memcpy(streams.positions.data(), positions, uint64_t(vertexCount) * 12);
    std::vector<float> *vectors[3] = {&streams.normals, &streams.seconds, &streams.thirds};
    for (uint32_t s = 0; s < 3; ++s) {
        // An absent vector leaves its stream empty. That is harmless because the same flag bits
        // also leave the component out of the format, so MdlFvfBuildVertices does not read it.
        if (!packed[s])
            continue;
        vectors[s]->resize(uint64_t(vertexCount) * 3);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            if (!UnpackVector(packed[s] + 4 * uint64_t(v), vectors[s]->data() + 3 * uint64_t(v)))
                return false;
        }
    }
    streams.coordinates.resize(pairCount * 2);
    // Pairs run set by set, not vertex by vertex: with 100 vertices, vertex 5 of set 1 is pair
    // 105. MdlFvfBuildVertices counts on the same order.
    for (uint64_t pair = 0; pair < pairCount; ++pair) {
        const uint8_t *f = fractions + 4 * pair;
        // The fraction is added to a signed whole part, so it counts upwards for negative values
        // too: whole -1 with fraction 65535 gives 0.0, and whole 2 with fraction 0 gives 2.0.
        streams.coordinates[2 * pair] = float(whole[0][pair] + LeU16(f) / 65535.0);
        streams.coordinates[2 * pair + 1] = float(whole[1][pair] + LeU16(f + 2) / 65535.0);
    }
    streams.groups = std::move(groupOf);
    Bytes vertices;
    MdlFvfBuildVertices(format, vertexSize, vertexCount, streams, &vertices);

    // Flag bits 0x2 and 0x4 switch off the reduction of level 1 and level 2 for this geoset,
    // whatever targets the mesh header sets; a target of 0 means no reduction.
    const float targets[2] = {(flags & 0x2) ? 0.0f : meshTargets[0], (flags & 0x4) ? 0.0f : meshTargets[1]};
    uint32_t levels[3];
    std::vector<uint16_t> lists[2];
    if (!ReduceLevels(format, vertexCount, vertices, indices, indexCount, seamRecords, seams, targets, levels,
                      lists))
        return false;
    // The output record starts with 36 bytes of fixed fields, followed by the index lists, the
    // vertices, the bone tables and the seam records. The three level counts must come first
    // because they decide which index lists follow.
    MdlPutU16(out, uint16_t(material));
    MdlPutU16(out, (flags & 0x20) ? 1 : 0);
    for (uint32_t l : levels)
        MdlPutU32(out, l);
    MdlPutU32(out, vertexCount);
    MdlPutU32(out, fileFormat);
    MdlPutU32(out, groups);
    MdlPutU32(out, boneEntries);
    MdlPutU32(out, seams);
    MdlPut(out, indices, uint64_t(indexCount) * 2);
    // A level's list is stored when its count differs from that of the level before; equal counts
    // stand for a shared list.
    if (levels[1] != levels[0])
        MdlPut(out, lists[0].data(), uint64_t(levels[1]) * 2);
    if (levels[2] != levels[1])
        MdlPut(out, lists[1].data(), uint64_t(levels[2]) * 2);
    MdlPut(out, vertices.data(), vertices.size());
    // Bone counts and bone ids are single bytes in the compact form and are widened to 32 bits
    // here.
    for (uint32_t g = 0; g < groups; ++g)
        MdlPutU32(out, bonesPerGroup[g]);
    for (uint32_t e = 0; e < boneEntries; ++e)
        MdlPutU32(out, boneIds[e]);
    MdlPut(out, seamRecords, uint64_t(seams) * 12);
    return true;
}

// Walks the optional sections in their stored order, copying most of them unchanged and expanding
// the cloth and the geosets. The output must be empty on entry, because the counts are patched in
// at fixed offsets from its start. On failure it may hold a partial result, which Emit does not
// use.
bool ExpandMesh(const uint8_t *chunk, uint32_t size, Bytes *out) {
    // An absent or nearly empty chunk is a model without a mesh, which is a success with no
    // output.
    if (!chunk || size <= 4)
        return true;
    if (size < 48)
        return false;
    MeshWalk w{ByteReader(chunk, size), chunk, out};
    const uint8_t *h = w.in.Take(48);
    MdlPut(out, h, 48);
    // The space after the copied 48 bytes holds the section counts. It is zeroed first, so a
    // section missing from the chunk reads as a count of 0.
    out->resize(kMdlMeshHeaderSize, 0);
    ByteReader &in = w.in;
    const uint32_t sections = LeU32(h + 8);
    uint32_t n = 0;
    if (sections & 0x2) {
        // The count must stay below 5; it is stored in the single header byte 48.
        if (!MdlTakeU32(&in, &n) || n >= 5 || !MdlCopy(&in, out, uint64_t(n) * 28))
            return false;
        (*out)[48] = uint8_t(n);
    }
    if (sections & 0x40) {
        if (!MdlTakeU32(&in, &n) || n > 0xFFFF)
            return false;
        for (uint32_t t = 0; t < n; ++t) {
            // The pointer stays on the input while the copy moves the cursor, so the counts can
            // still be read from it once the copy has proved that the 24 bytes are there.
            const uint8_t *head = in.cursor;
            if (!MdlCopy(&in, out, 24))
                return false;
            // The first count has 7 bytes an entry and the next three have 8. Counts of 10, 1, 2
            // and 3 make 70 + 48 = 118 bytes.
            const uint64_t bytes = uint64_t(LeU32(head + 8)) * 7 +
                                   (uint64_t(LeU32(head + 12)) + LeU32(head + 16) + LeU32(head + 20)) * 8;
            if (!MdlCopy(&in, out, bytes))
                return false;
        }
        MdlSetU16(out, 80, n);
    }
    // Materials, then shader materials, with the header checks before each.
    if (h[24] == 255 || h[28] >= 128 || LeU32(h + 32) > 7)
        return false;
    // A nonzero word at offset 32 makes certain records one byte longer, here and in the shader
    // material block. Two records of 8 bytes and three of 9 + 1 give 46 bytes.
    const uint32_t blit = LeU32(h + 32) ? 1 : 0;
    if (!MdlCopy(&in, out, uint64_t(h[24]) * 8 + uint64_t(h[28]) * (9 + blit)))
        return false;
    const uint32_t constants = LeU16(h + 26), constantValues = LeU16(h + 30);
    if (h[25] == 255 || constants > 255 || constantValues > 255)
        return false;
    if (!MdlCopy(&in, out, uint64_t(h[25]) * 9 + uint64_t(h[29]) * (3 + blit) + uint64_t(constants) * 8))
        return false;
    for (uint32_t c = 0; c < constants; ++c) {
        // Each constant has a zero-terminated string. The search is limited to the bytes left, so
        // a missing terminator fails instead of running past the chunk, and the + 1 copies the
        // terminator too.
        const uint8_t *end = static_cast<const uint8_t *>(memchr(in.cursor, 0, in.Left()));
        if (!end || !MdlCopy(&in, out, uint64_t(end - in.cursor) + 1))
            return false;
    }
    if (!MdlCopy(&in, out, uint64_t(constantValues) * 8))
        return false;
    if (sections & 0x20) {
        const uint8_t *head = in.Take(8);
        const uint8_t *records = head ? in.Take(LeU32(head)) : nullptr;
        if (!records)
            return false;
        // The position is kept as an index and not as a pointer, since appending can move the
        // buffer.
        const size_t at = out->size();
        MdlPut(out, head, 8);
        if (!MdlDecompCloth(head, records, out) || out->size() - at - 8 > 0xFFFFFFFFu)
            return false;
        // The first word of the head gave the compact size and must now give the expanded one,
        // without the 8-byte head. If the head sits at 100 and the output has grown to 408 bytes,
        // the word becomes 300.
        MdlSetU32(out, at, uint32_t(out->size() - at - 8));
    }
    if (sections & 0x80) {
        uint32_t a = 0, b = 0, c = 0;
        // None of the three counts may be zero, and the first must also fit the 16-bit header
        // field at offset 82.
        if (!MdlTakeU32(&in, &a) || !MdlTakeU32(&in, &b) || !MdlTakeU32(&in, &c) || !a || !b || !c || a > 0xFFFF)
            return false;
        if (!MdlCopy(&in, out, uint64_t(a) * 48 + uint64_t(b) * 24 + uint64_t(c) * 16))
            return false;
        MdlSetU16(out, 82, a);
    }
    if (sections & 0x8) {
        if (!MdlTakeU32(&in, &n) || n > 254)
            return false;
        // These mesh-wide settings apply to each geoset: bit 0 of the word at 36 forces group
        // indices into the vertex format, and the floats at 40 and 44 are the reduction targets of
        // levels 1 and 2.
        const bool forceGroups = LeU32(h + 36) & 0x1;
        const float targets[2] = {LeF32(h + 40), LeF32(h + 44)};
        for (uint32_t g = 0; g < n; ++g) {
            if (!ExpandGeoset(&in, out, forceGroups, targets))
                return false;
        }
        MdlSetU32(out, 68, n);
    }
    // Both sections share one record layout, except that the 0x400 kind has 4 more bytes in front
    // of its two counts. The order of the list is the order in the chunk.
    for (uint32_t flag : {0x10u, 0x400u}) {
        if (!(sections & flag))
            continue;
        if (!MdlTakeU32(&in, &n) || n > 0xFFFF)
            return false;
        const uint32_t extra = flag == 0x400 ? 4 : 0;
        for (uint32_t r = 0; r < n; ++r) {
            if (!in.Has(extra + 8))
                return false;
            // The counts are peeked, so the copy includes them. With i = 6 and v = 4, a record of
            // the 0x10 kind takes 8 + 12 + 48 = 68 bytes.
            const uint32_t i = LeU32(in.cursor + extra), v = LeU32(in.cursor + extra + 4);
            if (!i || !v || !MdlCopy(&in, out, extra + 8 + uint64_t(i) * 2 + uint64_t(v) * 12))
                return false;
        }
        MdlSetU16(out, flag == 0x10 ? 76 : 78, n);
    }
    if (sections & 0x200) {
        uint32_t a = 0, b = 0;
        // The upper limits keep both counts within the single header bytes 49 and 50 that receive
        // them.
        if (!MdlTakeU32(&in, &a) || !MdlTakeU32(&in, &b) || a < 1 || a > 32 || b < 1 || b > 255)
            return false;
        if (!MdlCopy(&in, out, uint64_t(a) * 16 + uint64_t(b) * 84))
            return false;
        (*out)[49] = uint8_t(a);
        (*out)[50] = uint8_t(b);
    }
    if (sections & 0x100) {
        if (!MdlTakeU32(&in, &n) || !CopyCountedLists(&in, out, n, 8))
            return false;
        MdlSetU32(out, 72, n);
    }
    if (sections & 0x4) {
        uint32_t bytes = 0, clouds = 0, emitters = 0, obstacles = 0;
        // The byte size and the three counts all precede the data. Clouds and emitters must be
        // nonzero, while a section without obstacles is accepted.
        if (!MdlTakeU32(&in, &bytes) || !MdlTakeU32(&in, &clouds) || !MdlTakeU32(&in, &emitters) ||
            !MdlTakeU32(&in, &obstacles) || !clouds || !emitters || !MdlCopy(&in, out, bytes))
            return false;
        MdlSetU32(out, 52, bytes);
        MdlSetU32(out, 56, clouds);
        MdlSetU32(out, 60, emitters);
        MdlSetU32(out, 64, obstacles);
    }
    // Every byte has to be accounted for. Bytes left over mean that a section was misread or is
    // unknown, so the chunk is refused.
    return in.Left() == 0;
}

// ---------------------------------------------------------------------------
// The driver.
// ---------------------------------------------------------------------------
struct Compact {
    // Holds one chunk of the compact file for the length of a scope and releases it at the end. A
    // chunk that is not there leaves data null and needs no release. Copying is disabled because
    // two copies would release the same chunk twice. The riff handle is borrowed and must outlive
    // this object.
    HRiff riff;
    uint32_t id;
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    Compact(HRiff r, uint32_t chunkId) : riff(r), id(chunkId) {
        data = static_cast<const uint8_t *>(RiffGetChunk(riff, id, &size));
    }
    ~Compact() {
        if (data)
            RiffReleaseChunk(riff, id);
    }
    Compact(const Compact &) = delete;
    Compact &operator=(const Compact &) = delete;
};

// Fills chunk id of target from bytes, or reports the failure (flags as the
// report shows them) and leaves the chunk out.
bool Emit(FileName name, HRiff target, uint32_t id, const Compact &source, bool ok, const Bytes &bytes,
          uint32_t flags) {
    // The chunk is begun and ended on both paths. On failure the report empties it, so partial
    // output never reaches the target.
    CArray<uint8_t> *out = RiffChunkBegin(target, id);
    if (ok)
        ArrayAppendBytes(out, bytes.data(), uint32_t(bytes.size()));
    else
        MdlDecompReportFailure(name, source.id, out, source.size, source.data, flags);
    RiffChunkEnd(target, id);
    return ok;
}

// {u32 version, rest}: the rest, or with prefix the version's 1 and the rest.
bool CopyVersioned(const Compact &c, uint32_t version, bool keepVersion, Bytes *out) {
    // A missing list is not an error; the caller emits it as a success without bytes.
    if (!c.data)
        return true;
    if (c.size < 4 || LeU32(c.data) != version)
        return false;
    // A 20-byte chunk yields all 20 bytes when the version is kept and the last 16 when it is not.
    MdlPut(out, keepVersion ? c.data : c.data + 4, keepVersion ? c.size : c.size - 4);
    return true;
}

// A chunk the expansion derives (no compact chunk behind it).
void AddChunk(HRiff target, uint32_t id, const Bytes &bytes) {
    CArray<uint8_t> *out = RiffChunkBegin(target, id);
    ArrayAppendBytes(out, bytes.data(), uint32_t(bytes.size()));
    RiffChunkEnd(target, id);
}

// Everything that has to survive between two calls of MdlBloat for one file. A null bloatedFile
// marks a state that is not set up yet, and written marks that the two main streams are done. The
// byte buffers stay allocated until Release.
struct BloatState {
    uint8_t type = 0;
    HRiff compact = nullptr;
    HFile bloatedFile = nullptr;
    HRiff bloated = nullptr;
    CArray<uint8_t> bloatedBytes{256};
    HFile collisionFile = nullptr;
    HRiff collision = nullptr;
    CArray<uint8_t> collisionBytes{256};
    char16_t name[3] = {};
    bool failed = false;
    bool written = false;
};

void WriteChunkToStream(HRiff riff, uint32_t id, uint32_t fileId, uint8_t stream) {
    uint32_t size = 0;
    const void *chunk = RiffGetChunk(riff, id, &size);
    // Leaving before the stream is opened means that a model without this image does not get an
    // empty stream.
    if (!chunk)
        return;
    uint32_t error = 0;
    if (HFile file = FileOpenStream(nullptr, fileId, stream, kFileWrite, &error)) {
        FileWrite(file, chunk, size);
        HandleClose(HandleOf(file));
    }
    // Reached whether or not the stream could be opened, so the chunk is released on both paths.
    RiffReleaseChunk(riff, id);
}

// Skips null handles, so it also serves a state whose setup stopped halfway. The pointer is
// invalid afterwards.
void Release(BloatState *s) {
    for (HRiff r : {s->compact, s->bloated, s->collision}) {
        if (r)
            HandleClose(HandleOf(r));
    }
    for (HFile f : {s->bloatedFile, s->collisionFile}) {
        if (f)
            HandleClose(HandleOf(f));
    }
    delete s;
}

}  // namespace

// Reads one value of a non-decreasing sequence, stored as its distance from the straight-line
// guess 2 * p1 - p2, where p1 is the previous value and p2 the one before. With p1 = 10 and p2 = 7
// the guess is 13: byte 0x42 gives 15 and byte 0x02 gives 11. The cursor and the output change
// only on success.
bool ExpandUnsignedDeltaDeltaVLEToDword(const uint8_t **cursor, const uint8_t *end, uint32_t *out, uint32_t p1,
                                        uint32_t p2) {
    const uint8_t *c = *cursor;
    if (c >= end)
        return false;
    uint8_t b = *c++;
    // In the first byte, bit 7 means that more bytes follow, a set bit 6 means add, and six bits
    // start the magnitude. The bytes 0xC1 0x02 mean plus 1 + (2 << 6) = 129.
    const bool plus = b & 0x40;
    uint32_t magnitude = b & 0x3F;
    for (uint32_t n = 1; (b & 0x80) && n <= 4; ++n) {
        if (c >= end) {
            LogPrintf(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", int(n - 1));
            return false;
        }
        b = *c++;
        if (n == 4) {
            // Four bytes have filled bits 0 to 26, so the fifth may supply just 5 more. Larger
            // values would overflow 32 bits, and this also rules out a continuation bit.
            if (b >= 32) {
                LogPrintf(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", 4);
                return false;
            }
            magnitude |= uint32_t(b) << 27;
            break;
        }
        magnitude |= uint32_t(b & 0x7F) << (6 + 7 * (n - 1));
    }
    ASSERT(p1 >= p2);
    const uint32_t base = 2 * p1 - p2;
    const uint32_t value = plus ? base + magnitude : base - magnitude;
    // A value below its predecessor breaks the order. With p1 = 10 and p2 = 7, minus 4 gives 9 and
    // is refused. The same test catches a sum that wrapped round to below p1, and it keeps p1 >=
    // p2 true when the caller feeds the result back in.
    if (value < p1) {
        LogPrintf(2, "ExpandUnsignedDeltaDeltaVLEToDword() decomp error %u %u %u %u", value, p1, p2, magnitude);
        LogPrintf(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", 5);
        return false;
    }
    *out = value;
    *cursor = c;
    return true;
}

// Reads the change from the previous 16-bit value in one to three bytes, holding 6, 7 and 3 bits
// of magnitude. The bytes 0xC1 0x01 give minus 65, so 100 becomes 35. As above, the cursor and the
// output are left alone on failure.
bool ExpandSignedDeltaVLEToWord(const uint8_t **cursor, const uint8_t *end, uint16_t *out, uint16_t previous) {
    const uint8_t *c = *cursor;
    uint32_t magnitude = 0;
    bool minus = false;
    for (uint32_t n = 0; n < 3; ++n) {
        if (c >= end) {
            LogPrintf(2, "ExpandSignedDeltaVLEToWord() parse error lvl(%d)", int(n));
            return false;
        }
        const uint8_t b = *c++;
        if (n == 0) {
            magnitude = b & 0x3F;
            // Here a set bit 6 means subtract, the opposite of its meaning in the unsigned reader.
            minus = b & 0x40;
        } else if (n == 1) {
            magnitude |= uint32_t(b & 0x7F) << 6;
        } else {
            // Thirteen bits are already filled, so the third byte may bring three; any higher bit,
            // the continuation bit included, is an error.
            if (b & 0xF8) {
                LogPrintf(2, "ExpandSignedDeltaVLEToWord() parse error lvl(%d)", 3);
                return false;
            }
            magnitude |= uint32_t(b) << 13;
        }
        if (n < 2 && !(b & 0x80))
            break;
    }
    *out = uint16_t(minus ? previous - magnitude : previous + magnitude);
    *cursor = c;
    // The result is cut to 16 bits and wraps without an error: 5 minus 10 gives 65531.
    return true;
}

uint32_t MdlDecompChecksum(const void *data, uint32_t size) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t c = 0xa20b56f5u;
    // The terms are joined by exclusive or, not by addition. A single byte 1 gives (5 ^
    // 0xa20b56f5) << 1 = 0x4416ade0, and no bytes at all give the start value.
    for (uint32_t i = 0; i < size; ++i)
        c = ((4u * p[i]) ^ p[i] ^ c) << 1;
    return c;
}

void MdlDecompReportFailure(FileName name, uint32_t chunkId, CArray<uint8_t> *out, uint32_t size, const void *data,
                            uint32_t flags) {
    LogPrintf(2, "Model Decomp failed on '%S' chunk %u size %u flags %x", MdlDisplayName(name).c_str(), chunkId, size,
              flags);
    // Without data the size is forced to 0, so the start value is logged and the null pointer is
    // not read.
    LogPrintf(2, "checksum %x", data ? MdlDecompChecksum(data, size) : MdlDecompChecksum(nullptr, 0));
    if (out)
        out->count = 0;
}

uint32_t MdlFvfFromFile(bool second, bool third, bool forceGroups, uint32_t texSets, uint32_t groups) {
    ASSERT(texSets <= 8);
    // One bit for each coordinate set, from 0x10 upwards. Two sets give 0x31, the next line makes
    // it 0x35, and more than one group makes it 0x37. Eight sets fill 0xFF0; a ninth would run
    // into 0x1000, the bit for the second vector.
    uint32_t format = 16 * ((1u << texSets) - 1) + 1;
    format |= 0x4;
    if (forceGroups || groups > 1)
        format |= 0x2;
    if (second)
        format |= 0x1000;
    if (third)
        format |= 0x2000;
    return format;
}

// Spreads a tightly packed array over interleaved vertices. With a vertex size of 32 and an offset
// of 12, the value of vertex 2 lands at byte 76. The other bytes of each vertex are untouched, so
// components can be added in separate calls.
void MdlFvfCopyComponent(uint8_t *vertices, uint32_t count, uint32_t vertexSize, uint32_t offset, const void *values,
                         uint32_t size) {
    ASSERT(offset + size <= vertexSize && size % 4 == 0);
    const uint8_t *from = static_cast<const uint8_t *>(values);
    for (uint32_t v = 0; v < count; ++v)
        memcpy(vertices + uint64_t(v) * vertexSize + offset, from + uint64_t(v) * size, size);
}

void MdlFvfBuildVertices(GrFvf format, uint32_t vertexSize, uint32_t count, const MdlVertexStreams &streams,
                         std::vector<uint8_t> *out) {
    out->assign(uint64_t(count) * vertexSize, 0);
    // Components at the graphics core's offsets: in ascending bit order
    // without gaps.
    auto offsetOf = [&](GrFvf bit) { return GrFvfStrideOf(format & (bit - 1)); };
    auto copy = [&](GrFvf bit, const void *values, uint32_t size) {
        if (format & bit)
            MdlFvfCopyComponent(out->data(), count, vertexSize, offsetOf(bit), values, size);
    };
    copy(GR_FVF_POSITION, streams.positions.data(), 12);
    copy(GR_FVF_NORMAL, streams.normals.data(), 12);
    // Each set holds two floats for each vertex and the sets follow one another, so with 100
    // vertices set 1 starts at float 200.
    for (uint32_t t = 0; t < 8; ++t)
        copy(GrFvf(GR_FVF_TEX0) << t, streams.coordinates.data() + 2 * uint64_t(t) * count, 8);
    copy(GR_FVF_TANGENT, streams.seconds.data(), 12);
    copy(GR_FVF_BINORMAL, streams.thirds.data(), 12);
    if (format & GR_FVF_MATRIX_INDEX) {
        ASSERT(streams.groups.size() == count);
        copy(GR_FVF_MATRIX_INDEX, streams.groups.data(), 4);
    }
}

uint32_t MdlFvfSameUvs(GrFvf format, uint32_t vertexSize, const void *a, const void *b) {
    ASSERT(format & GR_FVF_TEX_MASK);
    const uint32_t start = GrFvfStrideOf(format & ~GrFvf(GR_FVF_TEX_MASK));
    const uint32_t end = std::min(vertexSize, GrFvfStrideOf(format));
    for (uint32_t at = start; at + 4 <= end; at += 4) {
        float x, y;
        memcpy(&x, static_cast<const uint8_t *>(a) + at, 4);
        memcpy(&y, static_cast<const uint8_t *>(b) + at, 4);
        // Differences up to 1/256 count as equal, so 0.500 matches 0.503 but not 0.505. The first
        // larger one settles the answer.
        if (std::fabs(x - y) > 1.0f / 256.0f)
            return 0;
    }
    return 1;
}

// Expands each chunk on its own and gathers the results in ok, so one failure does not stop those
// after it. The skeleton has to be expanded before the combined, flags and extents chunks, which
// are built from what it reports.
int MdlBloatChunks(FileName name, HRiff compact, HRiff bloated, HRiff collision) {
    bool ok = true;
    uint32_t meshFlags = 0;
    {
        Compact c(compact, kMdlCompactMesh);
        Bytes out;
        const bool done = ExpandMesh(c.data, c.size, &out);
        // Read straight from the compact header, even when the expansion failed, because the flags
        // chunk below needs it. The word at offset 36 takes at least 40 bytes.
        meshFlags = c.size >= 40 ? LeU32(c.data + 36) : 0;
        ok &= Emit(name, bloated, kMdlChunkMesh, c, done, out, meshFlags);
    }
    const uint32_t lists[4][2] = {{kMdlCompactTextureNames, kMdlChunkTextureNames},
                                  {kMdlCompactSkeletonNames, kMdlChunkSkeletonNames},
                                  {kMdlCompactMeshNames, kMdlChunkMeshNames},
                                  {kMdlCompactSkeletonNames2, kMdlChunkSkeletonNames2}};
    for (const auto &pair : lists) {
        Compact c(compact, pair[0]);
        Bytes out;
        const bool done = CopyVersioned(c, 1, false, &out);
        ok &= Emit(name, bloated, pair[1], c, done, out, 0);
    }
    {
        Compact c(compact, kMdlCompactBlob);
        Bytes out;
        ok &= Emit(name, bloated, kMdlChunkBlob, c, CopyVersioned(c, 1, true, &out), out, 0);
    }
    MdlSkeletonOut skeleton;
    {
        Compact c(compact, kMdlCompactSkeleton);
        Bytes out;
        // Besides the chunk itself this fills skeleton, which the following blocks read; a count
        // of 0 there means that the derived chunk is not added.
        const bool done = MdlDecompSkeleton(c.data, c.size, &out, name, &skeleton, compact);
        ok &= Emit(name, bloated, kMdlChunkSkeleton, c, done, out, skeleton.flags);
    }
    if (skeleton.combinedCount) {
        Bytes out;
        MdlPutU32(&out, skeleton.combinedCount);
        MdlPut(&out, skeleton.combinedNames.data(), skeleton.combinedNames.size());
        AddChunk(bloated, kMdlChunkCombined, out);
    }
    {
        Bytes out;
        MdlPutU32(&out, 1);
        MdlPutU32(&out, meshFlags);
        MdlPutU32(&out, skeleton.flags);
        AddChunk(collision, kMdlChunkFlags, out);
    }
    {
        Compact c(compact, kMdlCompactPathShape);
        Bytes out;
        bool done = true;
        if (c.data) {
            ByteReader in(c.data, c.size);
            uint32_t version = 0, n = 0;
            // The version must be 2 and the 16-byte entries must fit in the bytes left. With n = 3
            // the chunk needs 8 + 48 bytes, and anything after them is not copied.
            done = MdlTakeU32(&in, &version) && version == 2 && MdlTakeU32(&in, &n) && in.Has(uint64_t(n) * 16);
            if (done) {
                MdlPutU32(&out, 2);
                MdlPutU32(&out, n);
                MdlPut(&out, in.cursor, uint64_t(n) * 16);
            }
        }
        ok &= Emit(name, collision, kMdlChunkPathShape, c, done, out, 0);
    }
    if (skeleton.extentCount) {
        Bytes out;
        MdlPutU32(&out, 1);
        MdlPutU32(&out, skeleton.extentCount);
        MdlPut(&out, skeleton.extents.data(), skeleton.extents.size());
        AddChunk(collision, kMdlChunkExtents, out);
    }
    {
        Compact c(compact, kMdlCompactShapes);
        Bytes out;
        bool done = true;
        // A chunk too short to hold more than a version word is treated as empty, not as a
        // failure.
        if (c.data && c.size >= 5) {
            ByteReader in(c.data, c.size);
            uint32_t version = 0, n = 0;
            done = MdlTakeU32(&in, &version) && version == 1 && MdlTakeU32(&in, &n) && n != 0;
            // This loop measures and checks without copying. Each record has 8 bytes with a count
            // in the second word, then 16 bytes an entry, so counts of 2 and 1 move the cursor by
            // 40 + 24 = 64 bytes.
            for (uint32_t r = 0; done && r < n; ++r) {
                done = in.Has(8) && in.Take(8 + uint64_t(LeU32(in.cursor + 4)) * 16);
            }
            if (done) {
                MdlPutU32(&out, 1);
                MdlPutU32(&out, n);
                // The version and the count have just been written, so the copy starts after their
                // 8 bytes and ends where the loop stopped.
                MdlPut(&out, c.data + 8, uint64_t(in.cursor - (c.data + 8)));
            }
        }
        ok &= Emit(name, collision, kMdlChunkShapes, c, done, out, 0);
    }
    return ok ? 1 : 0;
}

// Returns 0 when a chunk failed to expand and 1 otherwise, including when the file is no usable
// model or a stream cannot be opened. Given pending, a type 5 file takes two calls: the first
// writes the two main streams and leaves its state in *pending, the second writes the images and
// clears it. Without pending, one call does it all.
int MdlBloat(uint32_t fileId, uint32_t size, const void *data, void **pending) {
    BloatState *s = pending ? static_cast<BloatState *>(*pending) : nullptr;
    if (!s) {
        s = new BloatState{};
        if (pending)
            *pending = s;
    }
    // Every exit but the one between the two calls must go through here, or the state and its
    // handles leak. Clearing *pending stops the caller from passing in a deleted state.
    auto finish = [&](int result) {
        Release(s);
        if (pending)
            *pending = nullptr;
        return result;
    };
    // True on the first call only, since a setup that fails from here on ends in finish and takes
    // the state with it.
    if (!s->bloatedFile) {
        s->type = data && size ? RiffGetType(size, data) : 0;
        if (s->type != 2 && s->type != 5) {
            NoOp("MdlBloat: invalid model file");
            return finish(1);
        }
        uint32_t error = 0;
        s->bloatedFile = FileOpenStream(nullptr, fileId, kMdlStreamBloated, kFileWrite, &error);
        if (!s->bloatedFile) {
            NoOp("MdlBloat: unable to open MDL_STREAM_BLOATED_MODEL");
            return finish(1);
        }
        FileIdToName(fileId, s->name);
        // A private copy: with a state the caller's bytes may be gone by the
        // second call.
        s->compact = RiffOpen(0, size, data);
        s->bloated = RiffCreate(s->type);
        s->collisionFile = FileOpenStream(nullptr, fileId, kMdlStreamCollision, kFileWrite, &error);
        if (!s->collisionFile || !s->compact) {
            NoOp("MdlBloat: unable to open MDL_STREAM_COLLISION");
            return finish(1);
        }
        // The collision stream is built as type 2 whatever the type of the source file.
        s->collision = RiffCreate(2);
    }
    if (!s->written) {
        s->written = true;
        if (!MdlBloatChunks(s->name, s->compact, s->bloated, s->collision))
            s->failed = true;
        // The streams are written even when a chunk failed, with the chunks that did expand.
        RiffWrite(s->bloated, &s->bloatedBytes);
        FileWrite(s->bloatedFile, s->bloatedBytes.data, s->bloatedBytes.count);
        RiffWrite(s->collision, &s->collisionBytes);
        FileWrite(s->collisionFile, s->collisionBytes.data, s->collisionBytes.count);
        // Leaves without finish on purpose: the second call needs the open compact file for the
        // images, and the failed flag for its own result.
        if (pending && s->type == 5)
            return s->failed ? 0 : 1;
    }
    if (s->type == 5) {
        WriteChunkToStream(s->compact, kMdlChunkUiImpostor, fileId, kMdlStreamUiImpostor);
        WriteChunkToStream(s->compact, kMdlChunkUiImpostor2, fileId, kMdlStreamUiImpostor2);
    }
    return finish(s->failed ? 0 : 1);
}

uint32_t IMdlDecompUnpackUiImpostor(uint32_t fileId) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, fileId, 0, kFileRead, &error);
    uint32_t size = 0;
    void *data = file ? FileReadAll(file, &size) : nullptr;
    uint32_t found = 0;
    if (!data || !size) {
        LogPrintf(2, "IMdlDecompUnpackUiImpostor: unable to lock file %x", fileId);
    } else if (HRiff riff = RiffOpen(kRiffInPlace, size, data)) {
        uint32_t chunkSize = 0;
        // The chunk is fetched just to see whether it exists and is released at once, because
        // WriteChunkToStream fetches it again. The second image is tried only when the first is
        // present.
        if (RiffGetChunk(riff, kMdlChunkUiImpostor, &chunkSize)) {
            found = 1;
            RiffReleaseChunk(riff, kMdlChunkUiImpostor);
            WriteChunkToStream(riff, kMdlChunkUiImpostor, fileId, kMdlStreamUiImpostor);
            WriteChunkToStream(riff, kMdlChunkUiImpostor2, fileId, kMdlStreamUiImpostor2);
        }
        // The riff was opened in place over data, so it has to be closed before the data is freed,
        // and the file is closed last because freeing the data still needs it.
        HandleClose(HandleOf(riff));
    }
    if (data)
        FileFreeData(file, data);
    if (file)
        HandleClose(HandleOf(file));
    // Tells whether the first image exists in the file, not whether its stream could be written.
    return found;
}
