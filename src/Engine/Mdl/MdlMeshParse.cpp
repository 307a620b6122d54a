// The mesh chunk of a bloated model file into its mesh record.
//
// Every count and offset comes from a downloaded file: each section is
// measured against the bytes left before anything is read or pointed at,
// and every index the runtime would trust (material, light, toggle kind,
// texture slot, bone) is checked here so that a bad file fails its section
// instead of reaching an assertion later.
#include <algorithm>
#include <bit>
#include <cmath>

#include "Engine/Gr/GrApi.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Sort orders, texture operations and blit ids of the file to the graphics
// core's values.
constexpr uint8_t kSortOrders[11] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15};
// The file's number is the index and the entry is the core's value: file operation 2 becomes 4.
// MdlTextureOp and MdlConvertTextureOp both test against a literal 13, so a change of length here
// must reach both tests.
constexpr uint8_t kTextureOps[13] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6};
// Id 0 maps to 6, the same value as kBlitNone, so an id of 0 and an unknown id end up alike.
constexpr uint8_t kBlits[7] = {6, 0, 1, 2, 3, 4, 5};
constexpr uint32_t kBlitNone = 6;

// File stage flag bit i becomes kStageFlags[i].
constexpr uint32_t kStageFlags[17] = {0x1,    0x2,    0x8,   0x20,  0x200000, 0x40000, 0x800,   0x80,   0x100,
                                      0x200,  0x400,  0x10,  0x40,  0x4000,   0x8000,  0x20000, 0x80000};

constexpr uint32_t kMaxToggleKind = 5;
// A slot is a signed byte in the file. The values -3 to -1 stand for built-in slots and have their
// own transform rules in ReadMaterials and Bind.
constexpr int32_t kLowestSlot = -3;

// Bits 1 and 2 of the file byte set one bit each, and both together add 0x40000, so 0x06 gives
// 0xE0000. Bit 3 gives 64 and bit 0 gives 128, so 0x09 gives 192.
uint32_t MdlBlendBits(uint8_t b) {
    uint32_t bits = 0;
    if (b & 2)
        bits |= 0x20000;
    if (b & 4)
        bits |= 0x80000;
    if ((b & 6) == 6)
        bits |= 0x40000;
    if ((b & 8) && (b & 1))
        bits |= 192;
    else if (b & 8)
        bits |= 64;
    else if (b & 1)
        bits |= 128;
    return bits;
}

// Bit 1 stays in place while bits 4 and 5 move down to 2 and 3: 0x32 becomes 0xE. Bit 0 of the
// result is left clear for the material readers to set, and ReadClouds may add 8 later.
uint32_t MdlBlendSecond(uint8_t b) {
    return (b & 0x2u) | ((b >> 2) & 0xCu);
}

// Translates bit by bit, then removes combinations that cannot stand together. The cancelling
// pairs go first, because losing a pair can also remove the reason for another group. File value
// 0x7 becomes 0xB, loses 0x3 as a pair, then loses 0x8 and ends as 0.
uint32_t MdlStageFlags(uint32_t file) {
    uint32_t f = 0;
    for (uint32_t i = 0; i < 17; ++i) {
        if (file & (1u << i))
            f |= kStageFlags[i];
    }
    if ((f & 0x3) == 0x3)
        f &= ~0x3u;
    if ((f & 0x28) == 0x28)
        f &= ~0x28u;
    if ((f & 0x50) == 0x50)
        f &= ~0x50u;
    // The groups 0x3 and 0x78 survive together or not at all. File value 0x5 gives 0x9 and keeps
    // both parts, while 0x1 alone is reduced to 0.
    if (!(f & 0x3))
        f &= ~0x78u;
    if (!(f & 0x78))
        f &= ~0x3u;
    return f;
}

// The top bit of the byte is dropped before the lookup, so 0x88 reads entry 8 and gives 11.
uint32_t MdlSortOrder(uint8_t file) {
    const uint32_t v = file & 0x7f;
    // An unknown order is shown only on the debug trace, which shows nothing.
    return v < 11 ? kSortOrders[v] : 0;
}

uint32_t MdlTextureOp(uint8_t file) {
    return file < 13 ? kTextureOps[file] : 0;
}

// The low five bits pick the id and 0x20 passes through unchanged, so 0x23 becomes 0x22. Bits 0x40
// and 0x80 are dropped.
uint32_t MdlBlit(uint8_t file) {
    const uint32_t id = file & 0x1f;
    return (id < 7 ? kBlits[id] : kBlitNone) | (file & 0x20u);
}

// State handed from one section reader to the next. The reader `in` moves forward through the
// record's own copy of the chunk, while `h` stays at the header, where the readers fetch counts by
// fixed offset.
struct MeshParse {
    MdlMeshRecord *r;
    ByteReader in;
    const uint8_t *h;
    uint32_t sections;
};

// The light records stay in place as 28-byte entries. Tracks come after them and refer to lights
// by number, so lightCount has to be known before the first track is checked.
uint32_t ReadLights(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    if (p->sections & kMdlMeshLights) {
        r->lightCount = p->h[48];
        if (!(r->lights = p->in.Take(uint64_t(r->lightCount) * 28)))
            return kMdlErrLights;
    }
    if (!(p->sections & kMdlMeshLightTracks))
        return kMdlOk;
    const uint32_t n = LeU16(p->h + 80);
    for (uint32_t i = 0; i < n; ++i) {
        // The head holds the light number at byte 0 and four key counts from byte 8 on.
        const uint8_t *head = p->in.Take(24);
        if (!head)
            return kMdlErrLights;
        MdlLightTrackView t{};
        // Light numbers count from 1.
        t.light = LeU32(head);
        if (t.light < 1 || t.light > r->lightCount)
            return kMdlErrLights;
        for (uint32_t k = 0; k < 4; ++k) {
            t.keys[k] = LeU32(head + 8 + 4 * k);
            // A list is a run of 4-byte times followed by its values. Values are 3 bytes in list 0
            // and 4 in the others, so 5 keys take 20 + 15 bytes there and 20 + 20 elsewhere.
            const uint64_t valueBytes = uint64_t(t.keys[k]) * (k == 0 ? 3 : 4);
            // Writing through this pointer is allowed because the reader walks r->data, a copy the
            // record owns. The times are converted in place below, so the same bytes must not pass
            // through here twice.
            uint8_t *times = const_cast<uint8_t *>(p->in.Take(uint64_t(t.keys[k]) * 4));
            t.values[k] = times ? p->in.Take(valueBytes) : nullptr;
            if (!times || !t.values[k])
                return kMdlErrLights;
            t.times[k] = times;
            // Seconds in the file, counts of 1e-5 s in the record; a time
            // no count can hold fails the section.
            for (uint32_t j = 0; j < t.keys[k]; ++j) {
                const float ticks = LeF32(times + 4 * j) * 100000.0f;
                // The negated range test also refuses a value that is not a number, since both
                // comparisons are then false. It has to come before the cast, because converting a
                // float outside the int32_t range is undefined.
                if (!(ticks > -2147483648.0f && ticks < 2147483648.0f))
                    return kMdlErrLights;
                // The cast cuts toward zero; 0.5 seconds becomes 50000.
                const uint32_t count = uint32_t(int32_t(ticks));
                memcpy(times + 4 * j, &count, 4);
            }
        }
        r->lightTracks.push_back(t);
    }
    return kMdlOk;
}

// Runs whatever the section bits say, with its counts taken straight from the header. ReadGeosets
// and ReadClouds check material numbers against the list built here, so it must run before them.
uint32_t ReadMaterials(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    const uint32_t count = p->h[24], stageCount = p->h[28], blitWord = LeU32(p->h + 32);
    if (count == 255 || stageCount >= 128 || blitWord > 7)
        return kMdlErrMaterials;
    const uint8_t *recs = p->in.Take(uint64_t(count) * 8);
    // A stage takes 2 bytes of flags, 1 of slot, 4 of track, 1 of operation and 1 of name, which
    // makes 9. The tenth, the blit byte, is present when the header's blit word is not zero.
    const uint32_t stageBytes = blitWord ? 10 : 9;
    const uint8_t *st = recs ? p->in.Take(uint64_t(stageCount) * stageBytes) : nullptr;
    if (!st)
        return kMdlErrMaterials;
    // Stage data is stored as parallel arrays, not as records. With 3 stages the flags start at 0,
    // slots at 6, tracks at 9, operations at 21, names at 24 and blits at 27. Without a blit word
    // `blits` points past the stage data and must not be read.
    const uint8_t *flags = st, *slots = st + 2 * stageCount, *tracks = slots + stageCount;
    const uint8_t *ops = tracks + 4 * stageCount, *names = ops + stageCount, *blits = names + stageCount;
    // The parse does not fill textureNames itself; the record has to carry the names before it
    // starts, or stages that need a name are refused.
    const uint32_t nameCount = uint32_t(r->textureNames.names.size());
    uint32_t first = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *m = recs + 8 * i;
        MdlMaterial mat{MdlBlendBits(m[0]), MdlBlendSecond(m[0]), MdlSortOrder(m[1]), LeU32(m + 2), m[6], m[7],
                        first};
        // Flag value 8 is refused by the animation runtime; so is a stage
        // count that runs past the stage arrays.
        // More than 15 stages is more than a material can draw.
        if (mat.flags == 8 || mat.stageCount > 15 || uint64_t(first) + mat.stageCount > stageCount)
            return kMdlErrMaterials;
        for (uint32_t s = first; s < first + mat.stageCount; ++s) {
            const uint32_t fileFlags = LeU16(flags + 2 * s);
            MdlStage stage{MdlStageFlags(fileFlags), int8_t(slots[s]), LeU32(tracks + 4 * s),
                           MdlTextureOp(ops[s]), names[s], kBlitNone};
            if (stage.slot < kLowestSlot)
                return kMdlErrMaterials;
            // The low seven bits are the name number and 0x80 is a separate mark, so 0x83 means
            // name 3. File flag 0x10 lifts the check, which is why the untranslated flags are
            // tested.
            if ((stage.nameIndex & 0x7f) >= nameCount && !(fileFlags & 0x10))
                return kMdlErrMaterials;
            if (blitWord) {
                stage.blit = MdlBlit(blits[s]);
                // Blit id 5 is kept when the name byte carries 0x80. Otherwise it falls back to
                // none, with the 0x20 bit preserved.
                if ((blits[s] & 0x1f) == 5 && !(stage.nameIndex & 0x80))
                    stage.blit = kBlitNone | (blits[s] & 0x20u);
            }
            if (stage.flags & 0x60)
                mat.second |= 1;
            // Bind gives such a stage the extra projection transform that SetTextureTransforms
            // uploads, so a transform track of its own would have no row to use and fails the
            // section.
            if (stage.slot < 0 && !(stage.flags & 0x800)) {
                r->flags |= kMdlMeshFlagBuiltinTex;
                if (stage.transformTrack != 0)
                    return kMdlErrMaterials;
            }
            r->stages.push_back(stage);
        }
        first += mat.stageCount;
        r->materials.push_back(mat);
    }
    // The materials must use up the stage arrays exactly. With 5 stages in the header, two
    // materials of 2 stages each leave one without an owner, and the section fails.
    return first == stageCount ? kMdlOk : kMdlErrMaterials;
}

// The shader counterpart of ReadMaterials: records, stage arrays, constant words, constant names
// and finally index and value pairs, read in that order. Its materials are numbered after the
// fixed ones when a geoset or cloud names them.
uint32_t ReadShaderMaterials(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    const uint32_t count = p->h[25], stageCount = p->h[29], constCount = LeU16(p->h + 26);
    const uint32_t valueCount = LeU16(p->h + 30), blitWord = LeU32(p->h + 32);
    if (count == 255 || constCount > 255 || valueCount > 255)
        return kMdlErrMaterials;
    const uint8_t *recs = p->in.Take(uint64_t(count) * 9);
    const uint8_t *st = recs ? p->in.Take(uint64_t(stageCount) * (blitWord ? 4 : 3)) : nullptr;
    const uint8_t *kinds = st ? p->in.Take(uint64_t(constCount) * 8) : nullptr;
    if (!kinds)
        return kMdlErrMaterials;
    uint32_t constSum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *m = recs + 9 * i;
        r->shaderMaterials.push_back(
            MdlShaderMaterial{MdlBlendBits(m[0]), MdlBlendSecond(m[0]) | 1u, m[1], LeU32(m + 2), m[6], m[7], m[8]});
        constSum += m[7];
    }
    // Bind turns the per-material counts into running start positions in shaderConsts. The equal
    // sum keeps those ranges inside the list.
    if (constSum != constCount)
        return kMdlErrMaterials;
    for (uint32_t s = 0; s < stageCount; ++s) {
        // Parallel arrays again: flags fill the first 2 * stageCount bytes, slots the next
        // stageCount, and blit bytes, when present, the last stageCount.
        MdlShaderStage stage{MdlStageFlags(LeU16(st + 2 * s)), int8_t(st[2 * stageCount + s]), kBlitNone};
        if (stage.slot < kLowestSlot)
            return kMdlErrMaterials;
        if (blitWord) {
            const uint8_t b = st[3 * stageCount + s];
            stage.blit = MdlBlit(b);
            // Here the slot decides instead of the name byte: blit id 5 is kept for the built-in,
            // negative slots and becomes none for slot 0 and up.
            if ((b & 0x1f) == 5 && stage.slot >= 0)
                stage.blit = kBlitNone | (b & 0x20u);
        }
        r->shaderStages.push_back(stage);
    }
    for (uint32_t c = 0; c < constCount; ++c) {
        const uint8_t *text = p->in.cursor;
        // The search is limited to the bytes left, so GrMatConstGetId is handed a name whose
        // terminator lies inside the chunk.
        const uint8_t *nul = static_cast<const uint8_t *>(memchr(text, 0, p->in.Left()));
        if (!nul)
            return kMdlErrMaterials;
        // The terminator is consumed too: a name of 3 characters moves the reader by 4 bytes.
        p->in.Take(uint64_t(nul - text) + 1);
        r->shaderConsts.push_back(MdlShaderConst{LeU32(kinds + 4 * c), LeU32(kinds + 4 * (constCount + c)),
                                                 GrMatConstGetId(reinterpret_cast<const char *>(text))});
    }
    const uint8_t *values = p->in.Take(uint64_t(valueCount) * 8);
    if (!values)
        return kMdlErrMaterials;
    for (uint32_t v = 0; v < valueCount; ++v) {
        r->constIndex.push_back(LeU32(values + 4 * v));
        r->constValue.push_back(LeU32(values + 4 * (valueCount + v)));
        // A value of 0 makes SetTextureTransforms upload an extra identity transform, which also
        // moves the projection transform up by one slot.
        if (r->constValue.back() == 0)
            r->flags |= kMdlMeshFlagZeroConst;
    }
    return kMdlOk;
}

// One cloth record's size from its 46-byte head; 0 when the head does not
// fit or the counts contradict each other.
uint64_t ClothRecordSize(const uint8_t *c, uint64_t left) {
    if (left < 46)
        return 0;
    const uint64_t a0 = LeU32(c), a1 = LeU32(c + 4), flags = c[12], sets = c[19];
    const uint64_t v = LeU16(c + 20), i = LeU32(c + 22), l = LeU32(c + 26), k = LeU32(c + 30);
    const uint64_t f = LeU16(c + 34), e = LeU16(c + 36), e2 = LeU16(c + 38), reduced = LeU16(c + 40);
    const uint64_t i2 = LeU32(c + 42);
    // Flag 0x40 chooses which count sizes the run of 4-byte words: the 16-bit count at byte 20, or
    // else the one at byte 26.
    const uint64_t words = (flags & 0x40) ? v : l;
    // Without flag 0x2 the difference v - reduced is taken below. A larger `reduced` would wrap it
    // to a huge unsigned number, so it is refused first.
    if (!(flags & 0x2) && reduced > v)
        return 0;
    const uint64_t bindings = (flags & 0x2) ? 0 : v - reduced;
    // The operands were widened to 64 bits, so the largest counts cannot wrap the sum. With v =
    // 10, sets = 1, reduced = 4 and the rest 0, the size is 46 + 10 * 20 + 18 * 6 = 354.
    return 46 + 4 * a0 + 4 * a1 + 4 * words + v * (12 + 8 * sets) + 2 * i + 36 * k + 4 * f + 8 * e + 8 * e2 +
           2 * i2 + 18 * bindings;
}

uint32_t ReadCloth(MeshParse *p) {
    if (!p->in.Has(8))
        return kMdlErrCloth;
    const uint32_t size = p->in.U32(), count = p->in.U32();
    const uint8_t *block = p->in.Take(size);
    if (!block || count == 0)
        return kMdlErrCloth;
    p->r->cloth = block;
    // A second reader limited to the block keeps a record from reaching into the next section. The
    // main reader already stands behind the block, so bytes left over after the last record are
    // passed over.
    ByteReader records(block, size);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t bytes = ClothRecordSize(records.cursor, records.Left());
        const uint8_t *rec = bytes ? records.Take(bytes) : nullptr;
        if (!rec)
            return kMdlErrCloth;
        p->r->clothRecords.push_back(rec);
    }
    return kMdlOk;
}

uint32_t ReadLightning(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    r->lightningCount = LeU16(p->h + 82);
    const uint8_t *recs = p->in.Take(uint64_t(r->lightningCount) * 48);
    if (!recs)
        return kMdlErrLightning;
    // At most 65535 32-bit counts are added, which a 64-bit sum holds without wrapping. The test
    // below then brings both sums back within 32 bits before they are stored.
    uint64_t sources = 0, targets = 0;
    for (uint32_t i = 0; i < r->lightningCount; ++i) {
        sources += LeU32(recs + 48 * i + 40);
        targets += LeU32(recs + 48 * i + 44);
    }
    if (sources == 0 || targets == 0 || sources > UINT32_MAX || targets > UINT32_MAX ||
        !p->in.Take(sources * 24 + targets * 16))
        return kMdlErrLightning;
    r->lightning = recs;
    r->lightningSourceCount = uint32_t(sources);
    r->lightningTargetCount = uint32_t(targets);
    // Asks Build to set transform 0 of the model to identity.
    r->flags |= kMdlMeshFlagBoneless;
    return kMdlOk;
}

// boneCount is the highest bone number met plus one: bones 3 and 7 give 8. Streaks and clouds use
// UINT32_MAX for "no bone" and pass 0 instead, which still reserves one transform.
void RaiseBones(MdlMeshRecord *r, uint32_t bone) {
    r->boneCount = std::max(r->boneCount, bone + 1);
}

uint32_t ReadGeosets(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    const uint32_t count = LeU32(p->h + 68);
    if (count >= 255)
        return kMdlErrGeosets;
    // A geoset's material number runs through the fixed materials first and the shader materials
    // after them, so both lists must be complete by now.
    const uint32_t materialCount = uint32_t(r->materials.size() + r->shaderMaterials.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *g = p->in.Take(36);
        if (!g)
            return kMdlErrGeosets;
        MdlGeosetView v{};
        v.material = LeU16(g);
        v.flag = LeU16(g + 2);
        for (uint32_t l = 0; l < 3; ++l)
            v.indexCount[l] = LeU32(g + 4 + 4 * l);
        v.vertexCount = LeU32(g + 16);
        v.format = MdlFvfFileToGraphics(LeU32(g + 20));
        v.vertexSize = GrFvfStrideOf(v.format);
        v.groupCount = LeU32(g + 24);
        v.boneEntryCount = LeU32(g + 28);
        v.seamCount = LeU32(g + 32);
        // The index counts may shrink or stay equal from level to level but not grow, and level 0
        // may not be empty.
        if (!v.indexCount[0] || !v.vertexCount || !v.groupCount || !v.boneEntryCount ||
            v.indexCount[1] > v.indexCount[0] || v.indexCount[2] > v.indexCount[1] || v.material >= materialCount ||
            !(v.format & GR_FVF_POSITION))
            return kMdlErrGeosets;
        v.indices[0] = p->in.Take(uint64_t(v.indexCount[0]) * 2);
        // A level with the same count as the one before has no list in the file and shares the
        // earlier pointer. Counts of 300, 300 and 120 mean one list of 300 followed by one of 120.
        // MdlGeosetDataFits recognises sharing by this equal pointer.
        v.indices[1] = v.indexCount[1] == v.indexCount[0] ? v.indices[0] : p->in.Take(uint64_t(v.indexCount[1]) * 2);
        v.indices[2] = v.indexCount[2] == v.indexCount[1] ? v.indices[1] : p->in.Take(uint64_t(v.indexCount[2]) * 2);
        v.vertices = p->in.Take(uint64_t(v.vertexCount) * v.vertexSize);
        v.groupBones = p->in.Take(uint64_t(v.groupCount) * 4);
        v.boneIndices = p->in.Take(uint64_t(v.boneEntryCount) * 4);
        v.seams = p->in.Take(uint64_t(v.seamCount) * 12);
        if (!v.indices[0] || !v.indices[1] || !v.indices[2] || !v.vertices || !v.groupBones || !v.boneIndices ||
            (v.seamCount && !v.seams))
            return kMdlErrGeosets;
        for (uint32_t b = 0; b < v.boneEntryCount; ++b)
            RaiseBones(r, LeU32(v.boneIndices + 4 * b));
        r->geosets.push_back(v);
    }
    return kMdlOk;
}

// {u32 i, u32 v, i x u16, v x 12 bytes} records, optionally after one u32;
// out gets each record's indices and positions.
template <typename Each>
uint32_t ReadIndexedRecords(ByteReader *in, uint32_t count, uint32_t lead, Each &&each) {
    // Returns 1 on failure, which is no kMdlErr code; callers translate it. With a lead of 1 the
    // head is 12 bytes and the two counts sit at bytes 4 and 8.
    for (uint32_t n = 0; n < count; ++n) {
        const uint8_t *head = in->Take(4 * (lead + 2));
        if (!head)
            return 1;
        const uint32_t i = LeU32(head + 4 * lead), v = LeU32(head + 4 * lead + 4);
        const uint8_t *indices = in->Take(uint64_t(i) * 2);
        const uint8_t *positions = indices ? in->Take(uint64_t(v) * 12) : nullptr;
        if (!i || !v || !positions || !each(i, indices, v, positions))
            return 1;
    }
    return 0;
}

uint32_t ReadCollision(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    const uint32_t count = LeU16(p->h + 76);
    const uint32_t failed = ReadIndexedRecords(
        &p->in, count, 0, [r](uint32_t i, const uint8_t *indices, uint32_t v, const uint8_t *positions) {
            // Copies: the chunk's bytes need not be aligned, and the core
            // must never see an index past the vertices.
            std::vector<uint16_t> idx(i);
            memcpy(idx.data(), indices, size_t(i) * 2);
            // Indices are 16 bits wide, so vertices beyond 65536 could not be named.
            if (v > 65536 || std::any_of(idx.begin(), idx.end(), [v](uint16_t x) { return x >= v; }))
                return false;
            std::vector<float> pos(size_t(v) * 3);
            memcpy(pos.data(), positions, size_t(v) * 12);
            HGrGeoset g = GrGeosetCreate(v, GR_FVF_POSITION, pos.data(), i, idx.data(), 0);
            if (!g)
                return false;
            // The record owns the handle from here on, and MdlEmptyMesh closes it. Geosets made
            // before a later record fails stay in this list for the same cleanup.
            r->collisionGeosets.push_back(g);
            return true;
        });
    return failed ? kMdlErrGeosets : kMdlOk;
}

uint32_t ReadStreaks(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    r->streakCount = p->h[49];
    r->streakLinkCount = p->h[50];
    if (r->streakCount < 1 || r->streakCount > 32 || r->streakLinkCount < 1)
        return kMdlErrStreaks;
    // Streaks and links are taken as one piece, streaks first: 2 streaks and 3 links need 2 * 16 +
    // 3 * 84 = 284 bytes.
    if (!(r->streaks = p->in.Take(uint64_t(r->streakCount) * 16 + uint64_t(r->streakLinkCount) * 84)))
        return kMdlErrStreaks;
    for (uint32_t i = 0; i < r->streakCount; ++i) {
        const uint32_t bone = LeU32(r->streaks + 16 * i + 8);
        if (bone == UINT32_MAX) {
            r->flags |= kMdlMeshFlagBoneless;
            RaiseBones(r, 0);
        } else {
            RaiseBones(r, bone);
        }
    }
    return kMdlOk;
}

uint32_t ReadToggleLists(MeshParse *p) {
    const uint32_t count = LeU32(p->h + 72);
    for (uint32_t n = 0; n < count; ++n) {
        if (!p->in.Has(4))
            return kMdlErrToggleLists;
        const uint32_t k = p->in.U32();
        const uint8_t *e = p->in.Take(uint64_t(k) * 8);
        if (!e)
            return kMdlErrToggleLists;
        // Take has already shown that k * 8 bytes lie in the chunk, so k is small enough that 2 *
        // k cannot wrap in 32 bits.
        std::vector<uint32_t> list(size_t(k) * 2);
        for (uint32_t j = 0; j < 2 * k; ++j)
            list[j] = LeU32(e + 4 * j);
        for (uint32_t j = 0; j < k; ++j) {
            if (list[2 * j] > kMaxToggleKind)
                return kMdlErrToggleLists;
        }
        p->r->toggleLists.push_back(std::move(list));
    }
    return kMdlOk;
}

uint32_t ReadClouds(MeshParse *p) {
    MdlMeshRecord *r = p->r;
    const uint64_t size = LeU32(p->h + 52), clouds = LeU32(p->h + 56), emitters = LeU32(p->h + 60);
    const uint64_t obstacles = LeU32(p->h + 64);
    // The stated size must match the three counts exactly: 1 cloud, 2 emitters and 1 obstacle make
    // 88 + 160 + 24 = 272. The operands are 64 bits wide, so large counts cannot wrap into a
    // match.
    if (!clouds || !emitters || size != clouds * 88 + emitters * 80 + obstacles * 24 || emitters > 255 * 256)
        return kMdlErrClouds;
    const uint8_t *bytes = p->in.Take(size);
    if (!bytes)
        return kMdlErrClouds;
    r->clouds = bytes;
    r->cloudCount = uint32_t(clouds);
    const uint8_t *em = bytes + clouds * 88;
    // Cloud and running numbers are stored in bytes: more than 255 clouds,
    // or more emitters in one cloud, cannot be recorded.
    if (clouds > 255)
        return kMdlErrClouds;
    struct Emitter {
        uint32_t index;
        uint8_t cloud;
    };
    std::vector<Emitter> order;
    const uint32_t materialCount = uint32_t(r->materials.size()), shaderCount = uint32_t(r->shaderMaterials.size());
    for (uint32_t c = 0; c < clouds; ++c) {
        const uint8_t *rec = bytes + 88 * c;
        const uint32_t bone = LeU32(rec + 4), material = LeU32(rec + 8), own = LeU32(rec + 80);
        if (LeF32(rec + 20) < 0.0f)
            return kMdlErrClouds;
        RaiseBones(r, bone == UINT32_MAX ? 0 : bone);
        if (bone == UINT32_MAX)
            r->flags |= kMdlMeshFlagBoneless;
        // Being drawn by a cloud changes the material itself: it gains bit 8, and sort orders 0
        // and 11 become 15. Other parts that use the same material see the change.
        if (material < materialCount) {
            MdlMaterial &m = r->materials[material];
            m.second |= 8;
            if (m.sortOrder == 0 || m.sortOrder == 11)
                m.sortOrder = 15;
        } else if (material - materialCount < shaderCount) {
            r->shaderMaterials[material - materialCount].second |= 8;
        } else {
            return kMdlErrClouds;
        }
        // A cloud may claim no more than the emitters still unclaimed. order.size() therefore
        // stays at or below `emitters`, and the subtraction cannot go below zero.
        if (own > emitters - order.size())
            return kMdlErrClouds;
        for (uint32_t e = 0; e < own; ++e)
            order.push_back(Emitter{uint32_t(order.size()), uint8_t(c)});
    }
    if (order.size() != emitters)
        return kMdlErrClouds;
    // Emitters are ordered by their byte 16 across all clouds. The sort works on index and cloud
    // pairs, so each emitter keeps its owner when it moves.
    std::sort(order.begin(), order.end(),
              [em](const Emitter &a, const Emitter &b) { return em[80 * a.index + 16] < em[80 * b.index + 16]; });
    // Numbers are given in sorted order, separately for each cloud. If a cloud's first emitter has
    // key 5 and its second has key 2, the second becomes number 0 and the first number 1.
    std::vector<uint32_t> running(clouds, 0);
    for (const Emitter &e : order) {
        if (running[e.cloud] > 255)
            return kMdlErrClouds;
        r->emitters.insert(r->emitters.end(), em + 80 * e.index, em + 80 * e.index + 80);
        r->emitterCloud.push_back(e.cloud);
        r->emitterNumber.push_back(uint8_t(running[e.cloud]++));
    }
    // The obstacle area is split in two: 20-byte records first, then one 4-byte type for each.
    const uint8_t *ob = em + emitters * 80;
    r->obstacles.assign(ob, ob + obstacles * 20);
    for (uint64_t o = 0; o < obstacles; ++o) {
        const uint32_t type = LeU32(ob + obstacles * 20 + 4 * o);
        // An unknown type is shown only on the debug trace, which shows nothing.
        r->obstacleTypes.push_back(type <= 3 ? type : 0);
    }
    return kMdlOk;
}

}  // namespace

uint32_t MdlParseMesh(MdlMeshRecord *r, const void *chunk, uint32_t size) {
    if (size < kMdlMeshHeaderSize)
        return kMdlErrShort;
    // The geoset, light, cloth, streak and cloud pointers lead into this copy, so r->data must not
    // be resized or freed while they are in use. The caller's chunk is not needed after the call.
    r->data.assign(static_cast<const uint8_t *>(chunk), static_cast<const uint8_t *>(chunk) + size);
    MeshParse p{r, ByteReader(r->data.data(), size), r->data.data(), 0};
    p.in.Take(kMdlMeshHeaderSize);
    r->header = p.h;
    p.sections = LeU32(p.h + 8);
    // The readers share one cursor, and each section starts where the one before ended. The order
    // of these calls is therefore the layout of the file, and a failed reader stops the rest.
    uint32_t result = ReadLights(&p);
    if (result == kMdlOk)
        result = ReadMaterials(&p);
    if (result == kMdlOk)
        result = ReadShaderMaterials(&p);
    if (result == kMdlOk && (p.sections & kMdlMeshCloth))
        result = ReadCloth(&p);
    if (result == kMdlOk && (p.sections & kMdlMeshLightning))
        result = ReadLightning(&p);
    if (result == kMdlOk && (p.sections & kMdlMeshGeosets))
        result = ReadGeosets(&p);
    if (result == kMdlOk && (p.sections & kMdlMeshCollision))
        result = ReadCollision(&p);
    // Section 0x400 has no runtime use: it is passed over by its layout.
    if (result == kMdlOk && (p.sections & kMdlMeshSection400))
        result = ReadIndexedRecords(&p.in, LeU16(p.h + 78), 1,
                                    [](uint32_t, const uint8_t *, uint32_t, const uint8_t *) { return true; })
                     ? kMdlErrGeosets
                     : kMdlOk;
    if (result == kMdlOk && (p.sections & kMdlMeshStreaks))
        result = ReadStreaks(&p);
    if (result == kMdlOk && (p.sections & kMdlMeshToggles))
        result = ReadToggleLists(&p);
    if (result == kMdlOk && (p.sections & kMdlMeshClouds))
        result = ReadClouds(&p);
    // Bytes left over mean that the counts and the chunk disagree, so they are an error even when
    // the sections read well.
    if (result == kMdlOk && p.in.Left() != 0)
        result = kMdlErrTrailing;
    // After a failure the record keeps what the earlier readers stored, including collision geoset
    // handles. MdlEmptyMesh brings it back to an empty state.
    if (result != kMdlOk)
        return result;
    if (r->cloudCount || !r->clothRecords.empty() || r->lightningCount)
        r->flags |= kMdlMeshFlagEffects;
    r->fileFlags = LeU32(p.h + 36);
    if (r->fileFlags & 0x1000)
        r->flags |= kMdlMeshFlagFile1000;
    if (r->fileFlags & 0x10000)
        r->flags |= kMdlMeshFlagBuiltinTex;
    // The file can ask for the extra identity transform directly, even when no constant value is
    // 0.
    if (r->fileFlags & 0x8000)
        r->flags |= kMdlMeshFlagZeroConst;
    r->modelSignature = LeU32(p.h + 12);
    r->visibilitySignature = LeU32(p.h + 16);
    return kMdlOk;
}

// Turns the record into a mesh without parts, for which Build makes a placeholder. Handles in
// `built` are not closed here, so a caller whose record has some must run MdlMeshFreeBuilt first.
void MdlEmptyMesh(MdlMeshRecord *r) {
    for (HGrGeoset g : r->collisionGeosets)
        HandleClose(HandleOf(g));
    // The cache entry part is moved out and back because the assignment resets the whole record.
    // Instances and the cache still refer to it through that part.
    MdlCacheEntry head = std::move(static_cast<MdlCacheEntry &>(*r));
    const uint32_t kept = r->flags & kMdlMeshFlagFromDisk;
    *r = MdlMeshRecord{};
    static_cast<MdlCacheEntry &>(*r) = std::move(head);
    r->flags = kept;
}

// Coordinates beyond 1e18 would overflow the squared sizes of the bounds
// the graphics core keeps; no model comes near it. Compared by magnitude
// bits, where every value that is not a number lies above infinity.
namespace {
constexpr uint32_t kMaxCoordinateBits = std::bit_cast<uint32_t>(1.0e18f);
}  // namespace

// What the graphics core trusts of a geoset: every position is a number
// within 1e18, every index names a vertex, every vertex's blend group
// exists, and no group is empty of bones.
bool MdlGeosetDataFits(const MdlGeosetView &v) {
    // Indices are 16 bits wide, hence the vertex limit. More than one blend group makes sense only
    // if the vertices carry a group number.
    if (v.vertexCount > 65536 || (v.groupCount > 1 && !(v.format & GR_FVF_MATRIX_INDEX)))
        return false;
    for (uint32_t l = 0; l < 3; ++l) {
        if (l > 0 && v.indices[l] == v.indices[l - 1])
            continue;  // a level sharing the list before it
        // Comparisons ored together: no step waits for the one before.
        uint32_t beyond = 0;
        const uint8_t *p = v.indices[l];
        for (uint32_t i = 0; i < v.indexCount[l]; ++i)
            beyond |= uint32_t(LeU16(p + 2 * i) >= v.vertexCount);
        if (beyond)
            return false;
    }
    uint32_t outside = 0;
    const bool grouped = (v.format & GR_FVF_MATRIX_INDEX) != 0;
    for (uint32_t i = 0; i < v.vertexCount; ++i) {
        const uint8_t *vertex = v.vertices + uint64_t(i) * v.vertexSize;
        for (uint32_t c = 0; c < 3; ++c)
            outside |= uint32_t((LeU32(vertex + 4 * c) & 0x7FFFFFFFu) > kMaxCoordinateBits);
        // The group number is the word right after the 12-byte position.
        if (grouped)
            outside |= uint32_t(LeU32(vertex + 12) >= v.groupCount);
    }
    if (outside)
        return false;
    // A group blends 1..4 bones, read in order from the bone entries: the
    // groups may not ask for more entries than the file carries, and a bone
    // index sizes the core's transform tables, so it is bounded too.
    uint64_t entries = 0;
    // Groups of 1, 2 and 4 bones need 7 entries; a file with 6 is refused below.
    for (uint32_t g = 0; g < v.groupCount; ++g) {
        const uint32_t blend = LeU32(v.groupBones + 4 * g);
        if (blend == 0 || blend > 4)
            return false;
        entries += blend;
    }
    if (entries > v.boneEntryCount)
        return false;
    for (uint32_t b = 0; b < v.boneEntryCount; ++b) {
        if (LeU32(v.boneIndices + 4 * b) >= kMdlMaxBones)
            return false;
    }
    return true;
}

// Bits 0 to 3 stay, bits 12 and 13 move down to 4 and 5, and bits 4 to 11 move up to 8 to 15. File
// value 0x1015 becomes 0x5 | 0x10 | 0x100 = 0x115.
GrFvf MdlFvfFileToGraphics(uint32_t file) {
    return (file & 0xF) | ((file >> 8) & 0x30) | ((file << 4) & 0xFF00);
}

// Takes the full 32 bits, so 256 gives 0 as out of range instead of being cut to a byte first.
uint32_t MdlConvertTextureOp(uint32_t file) {
    return file < 13 ? kTextureOps[file] : 0;
}

uint32_t MdlConvertStageFlags(uint32_t file) {
    return MdlStageFlags(file);
}

// Gives the cloth code outside this parser the same size rule ReadCloth uses; 0 means the record
// must not be read.
uint64_t MdlClothRecordSize(const uint8_t *record, uint64_t left) {
    return ClothRecordSize(record, left);
}
