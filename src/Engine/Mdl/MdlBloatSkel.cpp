// Expansion of the compact skeleton chunk, and the merging of the sequences
// of other model files that share the skeleton (named by chunk 3005).
//
// The compact chunk is downloaded data: every count is checked against the
// bytes left before it is read. The files named for combining are read in
// their bloated form, walked section by section before their header is
// trusted, and left out (logged) when anything about them is wrong,
// including a name already taking part (a list naming its own model or
// files naming each other would otherwise never end).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/os/OsPath.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kPi = 3.14159265358979323846;
// At most this many files take part (the source byte of a merged sequence).
constexpr uint32_t kMaxEntries = 256;
constexpr uint32_t kMaxMergedSequences = 65535;

// Goes through memcpy because reading a float through an integer pointer is undefined in C++; the
// bits then leave as a plain u32.
void PutF32(Bytes *out, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    MdlPutU32(out, bits);
}

// n coded times as u32.
bool Times(ByteReader *in, uint32_t n, Bytes *out) {
    // p1 and p2 are the two times before the one being decoded, both 0 for the first key of a
    // track. The decoder moves in->cursor itself, so the next call starts where this one stopped.
    uint32_t p1 = 0, p2 = 0;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t v = 0;
        if (!ExpandUnsignedDeltaDeltaVLEToDword(&in->cursor, in->end, &v, p1, p2))
            return false;
        MdlPutU32(out, v);
        // p2 must take the old p1 before p1 is overwritten, or both would hold the newest time and
        // the next key would decode wrongly.
        p2 = p1;
        p1 = v;
    }
    return true;
}

using Quat = double[4];

// The unit quaternion of the row-vector matrix X(a) Y(b) Z(c).
void RotationFromAngles(const double angles[3], Quat q) {
    // The quaternion is stored x, y, z, w, with w in q[3]. A quarter turn about x alone gives
    // trace 1 and s = sqrt(2), so q[3] and q[0] both come out as about 0.7071.
    const double ca = std::cos(angles[0]), sa = std::sin(angles[0]);
    const double cb = std::cos(angles[1]), sb = std::sin(angles[1]);
    const double cc = std::cos(angles[2]), sc = std::sin(angles[2]);
    const double x[3][3] = {{1, 0, 0}, {0, ca, sa}, {0, -sa, ca}};
    const double y[3][3] = {{cb, 0, -sb}, {0, 1, 0}, {sb, 0, cb}};
    const double z[3][3] = {{cc, sc, 0}, {-sc, cc, 0}, {0, 0, 1}};
    double xy[3][3], m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xy[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = xy[i][0] * z[0][j] + xy[i][1] * z[1][j] + xy[i][2] * z[2][j];
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // A positive trace makes s greater than 1, so the divisions below are well conditioned.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0);
        q[3] = s / 2;
        q[0] = (m[1][2] - m[2][1]) / (2 * s);
        q[1] = (m[2][0] - m[0][2]) / (2 * s);
        q[2] = (m[0][1] - m[1][0]) / (2 * s);
        return;
    }
    // With the trace at or below zero, w may be close to 0 and can't be divided by. The largest
    // diagonal element picks the largest of x, y and z instead, and the rest follow from it. A
    // half turn about x alone has diagonal 1, -1, -1, so i stays 0, s is 2 and q[0] is 1.
    int i = 0;
    if (m[1][1] > m[i][i])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    double s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
    q[i] = s / 2;
    s = 0.5 / s;
    q[3] = (m[j][k] - m[k][j]) * s;
    q[j] = (m[i][j] + m[j][i]) * s;
    q[k] = (m[i][k] + m[k][i]) * s;
}

// r rotation keys: three signed angle codes each, against the previous key.
bool Rotations(ByteReader *in, uint32_t r, Bytes *out) {
    // Each angle is coded against the same angle of the previous key, so the three predictors run
    // through the whole track and start again at 0 for the next one.
    uint16_t previous[3] = {0, 0, 0};
    Quat last = {0, 0, 0, 1};
    for (uint32_t k = 0; k < r; ++k) {
        double angles[3];
        for (int a = 0; a < 3; ++a) {
            if (!ExpandSignedDeltaVLEToWord(&in->cursor, in->end, &previous[a], previous[a]))
                return false;
            // Maps the code range 0..65535 onto -pi..pi, both ends included. Code 0 is therefore
            // -pi, not a zero angle, yet three codes of 0 still give the identity, as three half
            // turns about the three axes cancel out.
            angles[a] = previous[a] * 2.0 * kPi / 65535.0 - kPi;
        }
        Quat q;
        RotationFromAngles(angles, q);
        const double length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        ASSERT(std::fabs(length - 1.0) <= 0.1);
        // q and -q are the same rotation. The first key is given a w that isn't negative, and each
        // later key the sign that puts it on the same side as its predecessor, so that blending
        // neighbouring keys doesn't go the long way round.
        const bool flip = k == 0 ? q[3] < 0
                                 : q[0] * last[0] + q[1] * last[1] + q[2] * last[2] + q[3] * last[3] < 0;
        for (int c = 0; c < 4; ++c) {
            if (flip)
                q[c] = -q[c];
            // Keeps the value after the sign change, because the next key has to be compared with
            // what was written.
            last[c] = q[c];
            PutF32(out, float(q[c]));
        }
    }
    return true;
}

// n tracks {u32 id, u32 k, k times, k x valueBytes}, copied.
bool KeyedTracks(ByteReader *in, uint32_t n, uint32_t valueBytes, Bytes *out) {
    for (uint32_t t = 0; t < n; ++t) {
        // The count sits at offset 4, so the 8 byte head must be present before it is read. The
        // product is formed in 64 bits, since a u32 count times 20 can pass 32 bits.
        if (!in->Has(8) || !MdlCopy(in, out, 8 + uint64_t(LeU32(in->cursor + 4)) * (4 + valueBytes)))
            return false;
    }
    return true;
}

// One animation sequence as both chunk forms describe it. source is the number of the entry it
// came from, 0 for the file's own. The keys are the half-open range firstKey..endKey, so 3 and 5
// mean keys 3 and 4, and equal values mean none. Several sequences may share an id; their order
// then tells them apart.
struct Sequence {
    uint8_t source;
    uint32_t id;
    int32_t start, end;
    uint8_t firstKey, endKey;
    int32_t loop;
    uint32_t data;
};

// Reads the packed 23 byte record, whose fields after the first byte are unaligned. The caller
// must already have checked that 23 bytes are there.
Sequence ReadBloatedSequence(const uint8_t *q) {
    return Sequence{q[0], LeU32(q + 1), int32_t(LeU32(q + 5)), int32_t(LeU32(q + 9)), q[13], q[14],
                    int32_t(LeU32(q + 15)), LeU32(q + 19)};
}

// Must stay the exact mirror of ReadBloatedSequence: the same field order and 23 bytes in all, the
// stride by which WalkBloatedSkeleton steps.
void PutSequence(Bytes *out, const Sequence &s) {
    out->push_back(s.source);
    MdlPutU32(out, s.id);
    MdlPutU32(out, uint32_t(s.start));
    MdlPutU32(out, uint32_t(s.end));
    out->push_back(s.firstKey);
    out->push_back(s.endKey);
    MdlPutU32(out, uint32_t(s.loop));
    MdlPutU32(out, s.data);
}

// One skeleton taking part; entry 0 is the model being expanded.
struct Entry {
    // keyTimes and keyValues point into chunk, or for entry 0 into buffers of the Skel being
    // expanded. Moving an Entry keeps the vector's storage and so the pointers; copying one would
    // leave the copy pointing into the original. index must equal the position in the entries
    // vector, as Merge looks entries up by it.
    std::u16string name;
    Bytes chunk;  // another file's 4001
    uint32_t index = 0;
    std::vector<Sequence> sequences;
    const uint8_t *keyTimes = nullptr;
    const uint8_t *keyValues = nullptr;
    uint32_t keyCount = 0;
};

// A sequence's key range lies inside its key table.
bool KeysFit(const Sequence &s, uint32_t keyCount) {
    // endKey may equal keyCount because it is exclusive.
    return s.firstKey <= s.endKey && s.endKey <= keyCount;
}

// Walks another file's bloated 4001 before its header is used.
bool WalkBloatedSkeleton(Entry *e) {
    // Follows the order in which MdlDecompSkeleton writes its sections, so a change to one needs
    // the same change here. A file without a skeleton chunk arrives with an empty one and fails at
    // the first Take, before h is read.
    const uint8_t *h = e->chunk.data();
    ByteReader in(h, e->chunk.size());
    if (!in.Take(kMdlSkeletonHeaderSize))
        return false;
    const uint32_t sections = LeU32(h + 8);
    // A header count applies only when its section flag is set; otherwise the section takes no
    // bytes. The extents and the sequences have no flag and are counted directly.
    auto count = [&](uint32_t flag, uint32_t n) { return (sections & flag) ? n : 0; };
    if (!in.Take(uint64_t(LeU32(h + 20)) * 16) || !in.Take(uint64_t(count(0x8, LeU32(h + 52))) * 24))
        return false;
    const uint32_t tracks = count(0x10, LeU32(h + 44));
    if (!in.Take(uint64_t(tracks) * 16))
        return false;
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint8_t *keys = in.Take(6);
        // Each key is a 4 byte time plus its value: 12 bytes for the first and third kinds, 16 for
        // a rotation quaternion. Counts of 2, 3 and 1 take 32 + 60 + 16 = 108 bytes.
        if (!keys || !in.Take(uint64_t(LeU16(keys)) * 16 + uint64_t(LeU16(keys + 2)) * 20 +
                              uint64_t(LeU16(keys + 4)) * 16))
            return false;
    }
    for (uint32_t t = 0, n = count(0x80, LeU32(h + 56)); t < n; ++t) {
        const uint8_t *head = in.Take(12);
        if (!head)
            return false;
        if (LeU32(head + 4) > 0xFFFF) {
            LogPrintf(2, "PartialSkeleton decomp error");
            return false;
        }
        if (!in.Take(uint64_t(LeU32(head + 4)) * 4))
            return false;
    }
    e->keyCount = count(0x100, LeU16(h + 60));
    e->keyTimes = in.Take(uint64_t(e->keyCount) * 4);
    // Each Take depends on the one before, so one null check on seq covers the times, the values
    // and the sequences.
    e->keyValues = e->keyTimes ? in.Take(e->keyCount) : nullptr;
    const uint32_t sequences = LeU32(h + 24);
    const uint8_t *seq = e->keyValues ? in.Take(uint64_t(sequences) * 23) : nullptr;
    if (!seq)
        return false;
    for (uint32_t s = 0; s < sequences; ++s) {
        e->sequences.push_back(ReadBloatedSequence(seq + 23 * s));
        // Checked here so that a bad range costs only this file; Merge would fail the whole model
        // for it.
        if (!KeysFit(e->sequences.back(), e->keyCount))
            return false;
    }
    for (uint32_t d = 0, n = count(0x4000, LeU16(h + 82)); d < n; ++d) {
        const uint8_t *head = in.Take(16);
        if (!head || !in.Take(uint64_t(LeU32(head + 12)) * 4))
            return false;
    }
    // A resolved sound is 22 bytes, a 4 byte sequence index and 18 bytes of detail, as
    // ResolveSounds writes them.
    if (!in.Take(uint64_t(count(0x200, LeU32(h + 64))) * 22 + uint64_t(count(0x200, LeU32(h + 68))) * 12))
        return false;
    const uint32_t transforms = count(0x20, LeU32(h + 72));
    if (!in.Take(uint64_t(transforms) * 20))
        return false;
    for (uint32_t t = 0; t < transforms; ++t) {
        const uint8_t *keys = in.Take(4);
        if (!keys || !in.Take((uint64_t(LeU16(keys)) + LeU16(keys + 2)) * 16))
            return false;
    }
    // The rows stand in file order, which is neither the order of the flags nor that of the header
    // fields.
    const struct {
        uint32_t flag, n, value;
    } keyed[] = {{0x40, LeU16(h + 80), 4}, {0x400, h[84], 4}, {0x800, h[85], 4}, {0x2000, h[86], 1},
                 {0x1000, h[87], 16}};
    for (const auto &k : keyed) {
        for (uint32_t t = 0, n = count(k.flag, k.n); t < n; ++t) {
            const uint8_t *head = in.Take(8);
            if (!head || !in.Take(uint64_t(LeU32(head + 4)) * (4 + k.value)))
                return false;
        }
    }
    // The walk must end exactly at the end of the chunk; bytes left over mean that some count was
    // misread.
    return in.Take(uint64_t(count(0x8000, LeU16(h + 62))) * 12) && in.Left() == 0;
}

// The bytes of a model's file: stream `stream` of an archive file, or the
// file of a path. Logs and gives false when it cannot be read.
bool ReadModelFile(const std::u16string &name, uint8_t stream, Bytes *out) {
    // out has to be empty on entry, because success is judged at the end by whether it holds
    // anything.
    uint32_t error = 0;
    HFile file = nullptr;
    const uint32_t id = FileIdFromName(name.c_str());
    if (id) {
        file = FileOpenStream(nullptr, id, stream, kFileRead, &error);
        if (!file) {
            LogPrintf(2, "MdlBloat: unable to find anim file 0x%x", id);
            return false;
        }
    } else {
        file = FileOpen(name.c_str(), kFileRead | kFileSharedRead, &error);  // read only: shared with other readers
        if (!file) {
            LogPrintf(2, "MdlBloat: unable to find anim file %S", name.c_str());
            return false;
        }
    }
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    if (data && size)
        out->assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    else
        LogPrintf(2, "MdlBloat: unable to lock file %x", id);
    // Freed whenever a buffer came back, even one of size 0 that was logged as a failure.
    if (data)
        FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return !out->empty();
}

// A chunk of a file image, copied; false (logged) when no container opens.
bool ChunkOf(const Bytes &image, uint32_t id, Bytes *out) {
    // The container works on the image in place, so the chunk is copied out before the container
    // closes. A chunk that isn't there still gives true with out left empty; callers must cope
    // with that.
    HRiff riff = RiffOpen(kRiffInPlace, uint32_t(image.size()), image.data());
    if (!riff) {
        LogPrintf(2, "failed to create riff");
        return false;
    }
    uint32_t size = 0;
    if (const void *chunk = RiffGetChunk(riff, id, &size)) {
        MdlPut(out, chunk, size);
        RiffReleaseChunk(riff, id);
    }
    HandleClose(HandleOf(riff));
    return true;
}

// What stays the same through the whole recursion: the values every joining file must match, and
// the three results that grow together. Source number s belongs to the name at position s - 1 in
// names, since entry 0 has no name there.
struct Combine {
    std::u16string top;  // the model being expanded
    uint32_t signature, visSignature, trackCount;
    std::vector<Entry> *entries;
    uint32_t *count;
    Bytes *names;
};

// Compares without regard to case and includes entry 0, so the model being expanded can't be drawn
// in again by its own list or another's.
bool Listed(const std::vector<Entry> &entries, const std::u16string &name) {
    for (const Entry &e : entries) {
        if (StrCompareNoCaseW(e.name.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

// Declared ahead because CombineOne and this function call each other.
void MdlDecompCombineSkeletons(const Combine &c, const std::u16string &path, const uint8_t *list, uint32_t size);

// One name of a 3005 list.
void CombineOne(const Combine &c, const std::u16string &path, const char16_t *written) {
    // Every check comes before the count, the names or the entries change, so a refused file
    // leaves no trace in them and the rest of the list goes on.
    std::u16string resolved;
    const bool isArchive = FileIdFromName(written) != 0;
    // A name that isn't an archive file must be relative, and is placed against the file whose
    // list holds it, which must itself have a full path. Absolute names in a list are refused.
    const bool placed = isArchive || (OsPathIsRelative(written) && !OsPathIsRelative(path.c_str()) &&
                                      MdlCombinedName(path.c_str(), written, &resolved));
    if (isArchive)
        resolved = written;
    auto fail = [&](const char *why) {
        if (why)
            LogPrintf(2, "%s", why);
        LogPrintf(2, "failed to combine skeleton %S", written);
    };
    if (!placed)
        return fail(nullptr);
    if (Listed(*c.entries, resolved))
        return fail(nullptr);
    // Entry numbers must fit the source byte, so 255 is the last one.
    if (c.entries->size() >= kMaxEntries)
        return fail("MdlBloat: Parse error");
    Entry e;
    e.name = resolved;
    Bytes image;
    if (!ReadModelFile(resolved, kMdlStreamBloated, &image))
        return fail(nullptr);
    if (!ChunkOf(image, kMdlChunkSkeleton, &e.chunk))
        return fail(nullptr);
    if (!WalkBloatedSkeleton(&e))
        return fail("MdlBloat: Parse error");
    const uint8_t *h = e.chunk.data();
    if (LeU32(h + 12) != c.signature)
        return fail("MdlBloat: Model signatures differ");
    if (LeU32(h + 44) != c.trackCount)
        return fail("MdlBloat: Animation counts differ");
    if (LeU32(h + 16) != c.visSignature)
        return fail("MdlBloat: Vis signatures differ");
    // Merge fails the whole model on an own sequence with id 0. Refusing it here drops just this
    // file. Inherited sequences are not tested, as Merge skips them.
    for (const Sequence &s : e.sequences) {
        if (s.source == 0 && s.id == 0)
            return fail("MdlBloat: Parse error");
    }
    e.index = uint32_t(c.entries->size());
    ++*c.count;
    if (isArchive) {
        MdlPut(c.names, written, (StrLenW(written) + 1) * 2);
    } else {
        // The stored name is relative to the top model, not to the file whose list named it,
        // because all names end up in one flat list. If no relative path can be made, the resolved
        // one is stored.
        char16_t relative[kOsPathPartChars * 4];
        if (!OsPathMakeRelative(relative, 0, c.top.c_str(), resolved.c_str(), kOsPathPartChars * 4))
            StrCopyW(relative, resolved.c_str(), kOsPathPartChars * 4);
        MdlPut(c.names, relative, (StrLenW(relative) + 1) * 2);
    }
    // The entry must be listed before its own list is followed, or a file naming itself would be
    // read again without end. The vector may reallocate during the recursion, so no reference to
    // an entry should be held across it.
    c.entries->push_back(std::move(e));
    // Its own list, recursively: the compact stream of an archive file, the
    // file itself for a path.
    Bytes compact, list;
    // A failure from here on loses only the nested list; the file itself stays combined.
    if (!ReadModelFile(resolved, 0, &compact) || !ChunkOf(compact, kMdlCompactCombine, &list))
        return;
    MdlDecompCombineSkeletons(c, resolved, list.data(), uint32_t(list.size()));
}

void MdlDecompCombineSkeletons(const Combine &c, const std::u16string &path, const uint8_t *list, uint32_t size) {
    // The list starts with a u32 that must be 1 and a u32 count, followed by the names. A file
    // without such a chunk comes here with size 0 and ends at once.
    if (!list || size < 8 || LeU32(list) != 1)
        return;
    const uint32_t n = LeU32(list + 4);
    const uint8_t *cursor = list + 8, *end = list + size;
    for (uint32_t i = 0; i < n; ++i) {
        // A terminated UTF-16 name inside the chunk, copied (it may be
        // unaligned).
        std::u16string name;
        for (;;) {
            // The count n isn't trusted: a list that claims more names than it holds stops here,
            // and a name cut off before its terminator is dropped.
            if (end - cursor < 2)
                return;
            const char16_t ch = char16_t(LeU16(cursor));
            cursor += 2;
            if (!ch)
                break;
            name.push_back(ch);
        }
        CombineOne(c, path, name.c_str());
    }
}

// A sound whose sequence is already resolved to an index, held so that all of them can be sorted
// before writing. position is carried as raw bytes.
struct SoundWork {
    uint32_t sequence;
    int32_t time;
    uint32_t name, distance;
    uint8_t position[6];
};

// The sections of the compact chunk, expanded but kept apart, because they are written in another
// order than they are read. The constructor reads the flags at offset 8, so the caller must check
// the size first.
struct Skel {
    Skel(const uint8_t *chunk, uint32_t size) : in(chunk, size), h(chunk), sections(LeU32(chunk + 8)) {}
    ByteReader in;
    const uint8_t *h;
    uint32_t sections;
    Bytes boneTable, bones, markerTimes, markerValues, deformers, sounds, soundTail, colour, texTable,
        texTracks, scalar, byteTracks, vector, attach, toggles, cloud;
    uint32_t markerCount = 0, soundCount = 0, soundTailCount = 0;
    std::vector<Sequence> sequences;
};

bool ReadCompact(Skel *s, Bytes *out, MdlSkeletonOut *result) {
    // Reads the sections in their fixed compact order. Counts go straight into the header at the
    // front of out, which must already have its full size. Only the extents and the 0x8 section
    // are appended to out here, since they come first in both forms; the rest waits in Skel.
    ByteReader &in = s->in;
    const uint8_t *h = s->h;
    const uint32_t sections = s->sections;
    uint32_t n = 0, m = 0;
    const uint32_t extents = LeU32(h + 20);
    const uint8_t *ext = in.Take(uint64_t(extents) * 16);
    if (!ext)
        return false;
    MdlPut(out, ext, uint64_t(extents) * 16);
    MdlPut(&result->extents, ext, uint64_t(extents) * 16);
    result->extentCount = extents;
    if (sections & 0x8) {
        if (!MdlTakeU32(&in, &n) || !MdlCopy(&in, out, uint64_t(n) * 24))
            return false;
        MdlSetU32(out, 52, n);
    }
    if (sections & 0x10) {
        if (!MdlTakeU32(&in, &n) || !MdlTakeU32(&in, &m))
            return false;
        for (uint32_t t = 0; t < n; ++t) {
            const uint8_t *head = in.Take(22);
            if (!head)
                return false;
            // The 22 byte head is split: its 16 byte part joins a table of all tracks, and the
            // three key counts go in front of the track's own keys.
            MdlPut(&s->boneTable, head, 16);
            MdlPut(&s->bones, head + 16, 6);
            const uint32_t p = LeU16(head + 16), r = LeU16(head + 18), sc = LeU16(head + 20);
            // The order of the calls is the layout of the data, as each moves the shared cursor.
            // Times and rotations are coded and grow on expansion; the 12 byte values are copied
            // as they are.
            if (!Times(&in, p, &s->bones) || !MdlCopy(&in, &s->bones, uint64_t(p) * 12) || !Times(&in, r, &s->bones) ||
                !Rotations(&in, r, &s->bones) || !Times(&in, sc, &s->bones) ||
                !MdlCopy(&in, &s->bones, uint64_t(sc) * 12))
                return false;
        }
        MdlSetU32(out, 44, n);
        MdlSetU32(out, 48, m);
    }
    if (sections & 0x100) {
        // The header holds this count in 16 bits, so a larger one is refused rather than cut
        // short. The other limits of 0xFFFF and 255 in this function follow from their header
        // fields in the same way.
        if (!MdlTakeU32(&in, &n) || n > 0xFFFF || !MdlCopy(&in, &s->markerTimes, uint64_t(n) * 4) ||
            !MdlCopy(&in, &s->markerValues, n))
            return false;
        s->markerCount = n;
    }
    const uint32_t sequences = LeU32(h + 24);
    const uint8_t *seq = in.Take(uint64_t(sequences) * 22);
    if (!seq)
        return false;
    for (uint32_t i = 0; i < sequences; ++i) {
        const uint8_t *q = seq + 22 * i;
        // The compact record is 22 bytes: it has no source byte, and its last two fields stand in
        // the opposite order to the bloated record, data at 14 and loop at 18.
        s->sequences.push_back(Sequence{0, LeU32(q), int32_t(LeU32(q + 4)), int32_t(LeU32(q + 8)), q[12], q[13],
                                        int32_t(LeU32(q + 18)), LeU32(q + 14)});
    }
    if (sections & 0x4000) {
        if (!MdlTakeU32(&in, &n) || n > 0xFFFF)
            return false;
        for (uint32_t d = 0; d < n; ++d) {
            if (!in.Has(16) || !MdlCopy(&in, &s->deformers, 16 + uint64_t(LeU32(in.cursor + 12)) * 4))
                return false;
        }
        MdlSetU16(out, 82, n);
    }
    if (sections & 0x200) {
        uint32_t a = 0;
        if (!MdlTakeU32(&in, &a) || !MdlTakeU32(&in, &m))
            return false;
        // The low 16 bits are the count and bit 16 selects the record size. A value of 0x10003
        // means three records of 21 bytes, and 3 means three of 20.
        s->soundCount = a & 0xFFFF;
        const bool wide = a & 0x10000;
        for (uint32_t i = 0; i < s->soundCount; ++i) {
            const uint8_t *r = in.Take(wide ? 21 : 20);
            if (!r)
                return false;
            MdlPut(&s->sounds, r, 8);
            // The narrow form holds the variant in one byte. Widening it makes every buffered
            // record 21 bytes, the step ResolveSounds uses.
            MdlPutU16(&s->sounds, wide ? LeU16(r + 8) : r[8]);
            MdlPut(&s->sounds, r + (wide ? 10 : 9), 11);
        }
        if (!MdlCopy(&in, &s->soundTail, uint64_t(m) * 12))
            return false;
        s->soundTailCount = m;
    }
    if (sections & 0x40) {
        if (!MdlTakeU32(&in, &n) || n > 0xFFFF || !KeyedTracks(&in, n, 4, &s->colour))
            return false;
        MdlSetU16(out, 80, n);
    }
    if (sections & 0x20) {
        if (!MdlTakeU32(&in, &n) || !MdlTakeU32(&in, &m))
            return false;
        for (uint32_t t = 0; t < n; ++t) {
            const uint8_t *head = in.Take(24);
            if (!head)
                return false;
            MdlPut(&s->texTable, head, 20);
            MdlPut(&s->texTracks, head + 20, 4);
            const uint32_t p = LeU16(head + 20), q = LeU16(head + 22);
            if (!Times(&in, p, &s->texTracks) || !MdlCopy(&in, &s->texTracks, uint64_t(p) * 12) ||
                !Times(&in, q, &s->texTracks) || !MdlCopy(&in, &s->texTracks, uint64_t(q) * 12))
                return false;
        }
        MdlSetU32(out, 72, n);
        MdlSetU32(out, 76, m);
    }
    // at is the header offset of the count, a single byte, hence the limit of 255.
    const struct {
        uint32_t flag, value, at;
        Bytes *to;
    } keyed[] = {{0x800, 4, 85, &s->scalar}, {0x2000, 1, 86, &s->byteTracks}, {0x1000, 16, 87, &s->vector}};
    for (const auto &k : keyed) {
        if (!(sections & k.flag))
            continue;
        if (!MdlTakeU32(&in, &n) || n > 255 || !KeyedTracks(&in, n, k.value, k.to))
            return false;
        (*out)[k.at] = uint8_t(n);
    }
    if (sections & 0x8000) {
        if (!MdlTakeU32(&in, &n) || n > 0xFFFF)
            return false;
        // Three runs follow each other: all times, all kinds, all indices. On output the times
        // stay a run, while kinds and indices are widened to u32 and paired, so two records grow
        // from 12 bytes to 24.
        const uint8_t *times = in.Take(uint64_t(n) * 4);
        const uint8_t *kinds = times ? in.Take(n) : nullptr;
        const uint8_t *indices = kinds ? in.Take(n) : nullptr;
        if (!indices)
            return false;
        MdlPut(&s->attach, times, uint64_t(n) * 4);
        for (uint32_t i = 0; i < n; ++i) {
            MdlPutU32(&s->attach, kinds[i]);
            MdlPutU32(&s->attach, indices[i]);
        }
        MdlSetU16(out, 62, n);
    }
    if (sections & 0x80) {
        if (!MdlTakeU32(&in, &n))
            return false;
        for (uint32_t t = 0; t < n; ++t) {
            if (!in.Has(12) || !MdlCopy(&in, &s->toggles, 12 + uint64_t(LeU32(in.cursor + 4)) * 4))
                return false;
        }
        MdlSetU32(out, 56, n);
    }
    if (sections & 0x400) {
        if (!MdlTakeU32(&in, &n) || n > 255 || !KeyedTracks(&in, n, 4, &s->cloud))
            return false;
        (*out)[84] = uint8_t(n);
    }
    // Bytes left over mean that the sections were misread, so the whole chunk is refused.
    return in.Left() == 0;
}

// Merges the sequences and keys of every entry; false for an id of 0.
bool Merge(const std::vector<Entry> &entries, std::vector<Sequence> *sequences, Bytes *times, Bytes *values) {
    // Losers are marked rather than erased, as the duplicate pass needs to look at its left
    // neighbour, kept or not.
    struct Merged {
        Sequence s;
        uint32_t entry;
        bool kept;
    };
    std::vector<Merged> merged;
    for (const Entry &e : entries) {
        for (const Sequence &s : e.sequences) {
            if (s.source != 0)
                continue;  // inherited by that file through its own combining
            if (s.id == 0 || !KeysFit(s, e.keyCount))
                return false;
            merged.push_back(Merged{s, e.index, true});
        }
    }
    // Sorts by id, then by entry, so the model itself wins over files that joined later. Stability
    // keeps sequences with the same id and entry in file order, which is how ResolveSounds counts
    // variants.
    std::stable_sort(merged.begin(), merged.end(), [](const Merged &a, const Merged &b) {
        return a.s.id != b.s.id ? a.s.id < b.s.id : a.entry < b.entry;
    });
    for (size_t i = 1; i < merged.size(); ++i) {
        // The first entry that has an id keeps all its variants, and later entries lose theirs.
        // For one id from entries 0, 0, 1, 1 the first two stay, the third goes because the entry
        // changes, and the fourth because its neighbour was dropped.
        if (merged[i].s.id == merged[i - 1].s.id && (merged[i].entry != merged[i - 1].entry || !merged[i - 1].kept))
            merged[i].kept = false;
    }
    const size_t kept = size_t(std::count_if(merged.begin(), merged.end(), [](const Merged &m) { return m.kept; }));
    if (kept > kMaxMergedSequences) {
        LogPrintf(2, "skeleton exceeds maximum sequences after combination");
        merged.resize(kMaxMergedSequences);
    }
    uint32_t total = 0;
    for (const Merged &m : merged) {
        if (!m.kept)
            continue;
        const Entry &e = entries[m.entry];
        const uint32_t keys = uint32_t(m.s.endKey - m.s.firstKey);
        // Works on a copy, since the old key range in m.s is still needed to fetch the keys below.
        Sequence s = m.s;
        s.source = uint8_t(m.entry);
        s.firstKey = uint8_t(total);
        s.endKey = uint8_t(total + keys);
        total += keys;
        sequences->push_back(s);
        // Keys are gathered sequence by sequence, so those of dropped sequences disappear and a
        // key shared by two kept sequences is written twice.
        MdlPut(times, e.keyTimes + 4 * uint64_t(m.s.firstKey), uint64_t(keys) * 4);
        MdlPut(values, e.keyValues + m.s.firstKey, keys);
    }
    // The key count has to fit the 16 bit header field at offset 60.
    return total <= 0xFFFF;
}

// Sound effects against the final sequences (sorted by id).
void ResolveSounds(const Skel &s, const std::vector<Sequence> &sequences, FileName name, Bytes *out,
                   uint32_t *kept) {
    // The compact form names a sequence by id and variant, the bloated form by its index in the
    // final list, so this can run only after merging.
    std::vector<SoundWork> work;
    for (uint32_t i = 0; i < s.soundCount; ++i) {
        const uint8_t *r = s.sounds.data() + 21 * uint64_t(i);
        const uint32_t id = LeU32(r + 4), variant = LeU16(r + 8);
        const auto at = std::lower_bound(sequences.begin(), sequences.end(), id,
                                         [](const Sequence &q, uint32_t v) { return q.id < v; });
        // The variant counts on from the first sequence with the id. With ids 3, 7, 7, 9 the sound
        // 7:1 gives 1 + 1 = 2, which is still a 7. 7:2 gives index 3, whose id is 9, so it counts
        // as missing.
        const uint64_t index = uint64_t(at - sequences.begin()) + variant;
        uint32_t resolved;
        if (index < sequences.size() && sequences[index].id == id) {
            resolved = uint32_t(index);
        } else if (id == kMdlPlacedSoundId) {
            // This id needs no sequence and gets a fixed index instead of being dropped.
            resolved = kMdlPlacedSoundIndex;
        } else {
            LogPrintf(2, "Model (%S): Sound effect missing sequence %u:%u", MdlDisplayName(name).c_str(), id,
                      variant);
            continue;
        }
        SoundWork w{resolved, int32_t(LeU32(r)), r[10], LeU32(r + 11), {}};
        memcpy(w.position, r + 15, 6);
        work.push_back(w);
    }
    // Ordered by sequence and then by time; sounds equal in both keep their order in the chunk.
    std::stable_sort(work.begin(), work.end(), [](const SoundWork &a, const SoundWork &b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.time < b.time;
    });
    // All sequence indices are written first as one run, and the 18 byte details follow in the
    // same order, so both loops must go over the same sorted list.
    for (const SoundWork &w : work)
        MdlPutU32(out, w.sequence);
    for (const SoundWork &w : work) {
        MdlPutU32(out, uint32_t(w.time));
        MdlPutU32(out, w.name);
        MdlPutU32(out, w.distance);
        MdlPut(out, w.position, 6);
    }
    MdlPut(out, s.soundTail.data(), s.soundTail.size());
    *kept = uint32_t(work.size());
}

}  // namespace

// Copies the header, reads the compact sections, gathers and merges the sequences of other files,
// and then writes everything in bloated order. out must be empty on entry, because header fields
// are set at offsets from its start. After a false return it may hold part of a skeleton.
bool MdlDecompSkeleton(const uint8_t *chunk, uint32_t size, std::vector<uint8_t> *out, FileName name,
                       MdlSkeletonOut *result, HRiff compact) {
    *result = MdlSkeletonOut{};
    // A missing or nearly empty chunk means no skeleton, which is a success with an empty result.
    // From 5 to 43 bytes it is a broken header and fails.
    if (!chunk || size <= 4)
        return true;
    if (size < 44)
        return false;
    Skel s(chunk, size);
    result->flags = LeU32(chunk + 28);
    MdlPut(out, s.in.Take(44), 44);
    // The compact header is the first 44 bytes of the bloated one. The zeros added here stand as
    // the counts of sections that are absent.
    out->resize(kMdlSkeletonHeaderSize, 0);
    if (!ReadCompact(&s, out, result))
        return false;

    std::vector<Entry> entries(1);
    entries[0].name = name;
    entries[0].sequences = s.sequences;
    // These point into s, which is declared earlier and so outlives the entries.
    entries[0].keyTimes = s.markerTimes.data();
    entries[0].keyValues = s.markerValues.data();
    entries[0].keyCount = s.markerCount;
    {
        uint32_t listSize = 0;
        const void *list = compact ? RiffGetChunk(compact, kMdlCompactCombine, &listSize) : nullptr;
        if (list) {
            // The track count is taken from out because the compact header doesn't carry it;
            // ReadCompact has to run first.
            const Combine c{name, LeU32(chunk + 12), LeU32(chunk + 16), LeU32(out->data() + 44), &entries,
                            &result->combinedCount, &result->combinedNames};
            MdlDecompCombineSkeletons(c, name, static_cast<const uint8_t *>(list), listSize);
            // Released only after the recursion, which reads the names directly from the chunk.
            RiffReleaseChunk(compact, kMdlCompactCombine);
        }
    }
    std::vector<Sequence> sequences = s.sequences;
    Bytes times = s.markerTimes, values = s.markerValues;
    // With no other file taking part, the sequences and keys are passed on unchanged and in their
    // own order.
    if (entries.size() > 1) {
        sequences.clear();
        times.clear();
        values.clear();
        if (!Merge(entries, &sequences, &times, &values))
            return false;
    }
    // From here on the order of the writes is the file layout that WalkBloatedSkeleton expects.
    MdlPut(out, s.boneTable.data(), s.boneTable.size());
    MdlPut(out, s.bones.data(), s.bones.size());
    MdlPut(out, s.toggles.data(), s.toggles.size());
    MdlPut(out, times.data(), times.size());
    MdlPut(out, values.data(), values.size());
    MdlSetU16(out, 60, uint32_t(times.size() / 4));
    // Merged keys are read only under the key section's flag.
    if (!times.empty())
        MdlSetU32(out, 8, LeU32(out->data() + 8) | 0x100);
    for (const Sequence &q : sequences)
        PutSequence(out, q);
    MdlSetU32(out, 24, uint32_t(sequences.size()));
    MdlPut(out, s.deformers.data(), s.deformers.size());
    if (s.sections & 0x200) {
        uint32_t kept = 0;
        // Sounds that find no sequence are left out, so the header gets the number kept and not
        // the number read.
        ResolveSounds(s, sequences, name, out, &kept);
        MdlSetU32(out, 64, kept);
        MdlSetU32(out, 68, s.soundTailCount);
    }
    // This order differs from the one in which the sections were read: the cloud tracks come last
    // in the compact chunk but fourth here.
    for (const Bytes *b : {&s.texTable, &s.texTracks, &s.colour, &s.cloud, &s.scalar, &s.byteTracks, &s.vector,
                           &s.attach})
        MdlPut(out, b->data(), b->size());
    return true;
}
