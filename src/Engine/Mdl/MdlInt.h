// The model module's shared file records: the mesh record and the skeleton
// record that every instance of one model file uses, filled by the loader
// from the bloated chunks and kept in the loaded-file cache.
//
// Records hold a private copy of their chunk; the views below point into it
// or into the record's own arrays, so they live exactly as long as the record
// stays filled. An emptied record (a failed parse) holds no data at all.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrFx.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Sound/SndApi.h"
#include "Img/ImgApi.h"

// Load results (0 success); the chunk parsers name their failing section.
enum : uint32_t {
    kMdlOk = 0,
    kMdlErrCombinedNoSequences = 2,
    kMdlErrShort = 3,
    kMdlErrTrailing = 4,  // mesh: bytes after the last section; skeleton: a combined file failed
    kMdlErrFormat = 6,
    kMdlErrSequences = 8,
    kMdlErrLinks = 9,
    kMdlErrMaterials = 11,
    kMdlErrBoneTracks = 12,
    kMdlErrTexTransforms = 13,
    kMdlErrGeosets = 14,
    kMdlErrClouds = 15,  // mesh particle clouds and skeleton cloud scale tracks
    kMdlErrCloth = 16,
    kMdlErrToggleTracks = 17,
    kMdlErrColourTracks = 18,
    kMdlErrExtents = 19,
    kMdlErrLights = 20,
    kMdlErrMarkers = 23,
    kMdlErrSounds = 25,
    kMdlErrLightning = 27,
    kMdlErrToggleLists = 28,
    kMdlErrStreaks = 29,
    kMdlErrScalarTracks = 30,
    kMdlErrByteTracks = 31,
    kMdlErrVectorTracks = 32,
    kMdlErrDeformers = 33,
    kMdlErrAttachEvents = 34,
};

inline constexpr uint32_t kMdlFormatNumber = 38;

// Three little-endian floats of a model stream.
inline Vec3 MdlReadVec3(const uint8_t *p) {
    return Vec3{LeF32(p), LeF32(p + 4), LeF32(p + 8)};
}
// The 1-based row of the keyed track whose first word is id, 0 when absent;
// the tracks are {u32 id, u32 k, k x u32 times, k x valueBytes}.
inline uint32_t MdlTrackRow(const uint8_t *tracks, uint32_t count, uint32_t valueBytes, uint32_t id) {
    const uint8_t *t = tracks;
    for (uint32_t row = 0; row < count; ++row) {
        if (LeU32(t) == id)
            return row + 1;
        t += 8 + uint64_t(LeU32(t + 4)) * (4 + valueBytes);
    }
    return 0;
}
inline constexpr uint32_t kMdlMeshHeaderSize = 84;
inline constexpr uint32_t kMdlSkeletonHeaderSize = 88;

// Chunk ids of the bloated form.
enum : uint32_t {
    kMdlChunkMesh = 4000,
    kMdlChunkSkeleton = 4001,
    kMdlChunkTextureNames = 4005,
    kMdlChunkSkeletonNames = 4006,
    kMdlChunkCombined = 4008,
    kMdlChunkMeshNames = 4013,
    kMdlChunkSkeletonNames2 = 4014,
};

// Section flags of the mesh header word 8.
enum : uint32_t {
    kMdlMeshLights = 0x2,
    kMdlMeshClouds = 0x4,
    kMdlMeshGeosets = 0x8,
    kMdlMeshCollision = 0x10,
    kMdlMeshCloth = 0x20,
    kMdlMeshLightTracks = 0x40,
    kMdlMeshLightning = 0x80,
    kMdlMeshToggles = 0x100,
    kMdlMeshStreaks = 0x200,
    kMdlMeshSection400 = 0x400,
};

// Section flags of the skeleton header word 8.
enum : uint32_t {
    kMdlSkelLinks = 0x8,
    kMdlSkelBoneTracks = 0x10,
    kMdlSkelTexTransforms = 0x20,
    kMdlSkelColourTracks = 0x40,
    kMdlSkelToggleTracks = 0x80,
    kMdlSkelMarkers = 0x100,
    kMdlSkelSounds = 0x200,
    kMdlSkelCloudScale = 0x400,
    kMdlSkelScalarTracks = 0x800,
    kMdlSkelVectorTracks = 0x1000,
    kMdlSkelByteTracks = 0x2000,
    kMdlSkelDeformers = 0x4000,
    kMdlSkelAttachEvents = 0x8000,
};

// Mesh record flags.
enum : uint32_t {
    kMdlMeshFlagBoneless = 0x1,   // lightning, or a streak on no bone
    kMdlMeshFlagEffects = 0x2,    // particle clouds, cloth or lightning
    kMdlMeshFlagZeroConst = 0x4,  // a shader constant value of 0 (or file flag 0x8000)
    kMdlMeshFlagBuiltinTex = 0x8, // a stage on a built-in texture (or file flag 0x10000)
    kMdlMeshFlagFile1000 = 0x20,
    kMdlMeshFlagFromDisk = 0x40,
};

// Skeleton record flags.
enum : uint32_t {
    kMdlSkelFlagImpostor = 0x1,
    kMdlSkelFlagMotion = 0x2,
    kMdlSkelFlagHeader1 = 0x4,
};

// The head of both shared record kinds: the cache key {kind, name}, the
// use count and the idle list membership.
struct MdlCacheEntry {
    CHashLink link;
    uint32_t kind;  // 1 mesh record, 0 skeleton record
    std::u16string name;
    uint32_t refCount;  // users: instances, the preload cache, combining skeletons
    uint32_t expiry;    // TimeGetMs value after which an idle record may go
    CListLink idleLink;
    uint32_t cached;    // 1 while the loaded-file cache holds it (clones and built empty meshes are not)
};

struct MdlNameList {
    std::vector<char16_t> text;           // the strings back to back, each terminated
    std::vector<const char16_t *> names;  // into text
};

struct MdlMaterial {
    uint32_t blend;      // graphics blend bits
    uint32_t second;     // bit 0 animated stage, 0x2 and 0xC from the blend byte, 0x8 particle material
    uint32_t sortOrder;  // mapped
    uint32_t colourTrack;
    uint8_t flags;
    uint8_t stageCount;
    uint32_t firstStage;
    // 1 or 2: built through the program builder first. The file's record
    // carries none, so a loaded material has 0.
    uint32_t programKind = 0;
};

struct MdlStage {
    uint32_t flags;  // graphics material flags, tidied
    int32_t slot;    // texture slot, -1..-3 built-in
    uint32_t transformTrack;
    uint32_t op;     // graphics texture operation
    uint8_t nameIndex;
    uint32_t blit;   // mapped blit value with 0x20 kept
};

struct MdlShaderMaterial {
    uint32_t blend;
    uint32_t second;
    uint8_t byte1;
    uint32_t colourTrack;
    uint8_t byte6;
    uint8_t constCount;
    uint8_t byte8;
};

struct MdlShaderStage {
    uint32_t flags;
    int32_t slot;
    uint32_t blit;
};

struct MdlShaderConst {
    uint32_t kind;
    uint32_t track;
    uint32_t id;  // the graphics core's constant id of its name
};

struct MdlGeosetView {
    uint16_t material;
    uint16_t flag;
    uint32_t indexCount[3];
    uint32_t vertexCount;
    GrFvf format;  // graphics encoding
    uint32_t vertexSize;
    uint32_t groupCount;
    uint32_t boneEntryCount;
    uint32_t seamCount;
    const uint8_t *indices[3];  // u16 lists; equal levels share one list
    const uint8_t *vertices;
    const uint8_t *groupBones;  // groupCount x u32
    const uint8_t *boneIndices; // boneEntryCount x u32
    const uint8_t *seams;       // seamCount x 12 bytes
};

struct MdlLightTrackView {
    uint32_t light;
    uint32_t keys[4];           // colour, intensity, first range, second range
    const uint8_t *times[4];    // i32 counts of 1e-5 s (converted in place)
    const uint8_t *values[4];
};

struct MdlMaterialSet;

struct MdlMeshRecord : MdlCacheEntry {

    std::vector<uint8_t> data;  // the chunk copy the views point into
    MdlNameList textureNames;   // 4005
    MdlNameList names2;         // 4013
    uint32_t flags;
    uint32_t modelSignature, visibilitySignature, fileFlags;
    uint32_t boneCount;
    const uint8_t *header;
    const uint8_t *lights;  // lightCount x 28 bytes
    uint32_t lightCount;
    std::vector<MdlLightTrackView> lightTracks;
    std::vector<MdlMaterial> materials;
    std::vector<MdlStage> stages;
    std::vector<MdlShaderMaterial> shaderMaterials;
    std::vector<MdlShaderStage> shaderStages;
    std::vector<MdlShaderConst> shaderConsts;
    std::vector<uint32_t> constIndex, constValue;
    const uint8_t *cloth;  // the cloth records
    std::vector<const uint8_t *> clothRecords;
    const uint8_t *lightning;  // a x 48 bytes then the 24- and 16-byte records
    uint32_t lightningCount, lightningSourceCount, lightningTargetCount;
    std::vector<MdlGeosetView> geosets;
    std::vector<HGrGeoset> collisionGeosets;
    const uint8_t *streaks;  // streakCount x 16 then linkCount x 84 bytes
    uint32_t streakCount, streakLinkCount;
    std::vector<std::vector<uint32_t>> toggleLists;  // {kind, index} pairs
    const uint8_t *clouds;  // cloud records (88 bytes each)
    uint32_t cloudCount;
    std::vector<uint8_t> emitters;  // emitterCount x 80 bytes, sorted by byte 16
    std::vector<uint8_t> emitterCloud, emitterNumber;
    std::vector<uint8_t> obstacles;  // obstacleCount x 20 bytes
    std::vector<uint32_t> obstacleTypes;

    // Made by the first instance build and shared by every later one.
    std::vector<HGrGeoset> built;      // three per geoset part, one per level of detail
    std::vector<HGrTexture> textures;  // per texture name, loaded on first use
    HGrTexture slotTextures[6][2];     // the file's own texture of each slot and its second one
    std::vector<MdlMaterialSet *> sets;  // the material sets built for it, in use or idle
    uint32_t bound;                    // 1 once the animated references are bound
    std::vector<uint32_t> materialColourRow;  // per material: 1-based part colour track row, 0 none
    std::vector<uint32_t> stageTransformRow;  // per stage: 1-based texture-transform row, 0 none
    std::vector<uint32_t> shaderColourRow;    // per shader material: 1-based part colour track row, 0 none
    std::vector<uint32_t> constRow;           // per constant: 1-based row of the tracks its kind bits choose
    std::vector<uint32_t> shaderConstFirst;   // per shader material: its first constant
    // The diagnostic views' textures and geometry (MdlDiag), made on first use.
    std::vector<HGrTexture> mipTextures;  // per texture name: its mip levels recoloured
    std::vector<HGrGeoset> normalLines;   // per geoset part (overlay kind 5)
    std::vector<HGrGeoset> boneWeights;   // per geoset part (overlay kind 6)
    std::vector<HGrGeoset> hulls;         // per collision shape (overlay kind 1)
    std::vector<uint32_t> hullKinds;      // per collision shape: its kind
    uint32_t hullsRead = 0;               // 1 once the collision shapes were read
    std::vector<HGrGeoset> walls;         // path walls (overlay kinds 2 and 3)
    std::vector<HGrGeoset> markers;       // path markers (overlay kind 4)
    std::vector<uint32_t> wallColours, markerColours;  // ARGB, per geoset
    uint32_t pathRead = 0;                // 1 once the path points were read
    // Combining: 1 once every geoset's data was found to fit, 2 when some
    // geoset's does not (the record serves many combines).
    uint32_t geosetsFit = 0;
};

struct MdlMarkerKey {
    uint32_t value;
    float seconds;
};

struct MdlSequence {
    uint32_t id;
    uint32_t animationSet;
    int32_t start;
    int32_t end;
    uint32_t data;
    int32_t loopStart;
    uint32_t keyCount;
    const MdlMarkerKey *firstKey;
};

struct MdlSkelRecord : MdlCacheEntry {

    std::vector<uint8_t> data;
    MdlNameList names;     // 4006
    MdlNameList combinedNames;  // 4008
    MdlNameList names2;    // 4014
    std::vector<MdlSkelRecord *> combined;  // one slot per 4008 name
    uint32_t flags;
    uint32_t modelSignature, visibilitySignature, fileFlags, carried36, carried40;
    float extents[3][3];  // by kind: radius, top, bottom
    float impostorDistance;
    const uint8_t *header;
    const uint8_t *links;
    uint32_t linkCount;
    const uint8_t *boneTable;  // boneTrackCount x 16 bytes
    std::vector<const uint8_t *> boneTracks;
    const uint8_t *toggleTracks;
    uint32_t toggleTrackCount;
    std::vector<MdlMarkerKey> markerKeys;
    std::vector<MdlSequence> sequences;
    const uint8_t *deformers;
    uint32_t deformerCount;
    const uint8_t *sounds;
    uint32_t soundCount, soundTailCount;
    const uint8_t *texTransformTable;
    std::vector<const uint8_t *> texTransforms;
    const uint8_t *colourTracks, *cloudScaleTracks, *scalarTracks, *byteTracks, *vectorTracks;
    uint32_t colourTrackCount, cloudScaleCount, scalarCount, byteCount, vectorCount;
    const uint8_t *attachEvents;
    uint32_t attachEventCount;
    MdlSkelRecord *source;  // a clone's source (one use held), else null
    uint32_t loading;       // 1 while its combined files load
};

// The cache look-up without loading: null when absent.
MdlMeshRecord *MdlFindMesh(const char16_t *name);
MdlSkelRecord *MdlFindSkeleton(const char16_t *name);

// The chunk parsers: fill the record from the chunk (its private copy) and
// answer a load result. REQUIRES: the record is empty.
uint32_t MdlParseMesh(MdlMeshRecord *record, const void *chunk, uint32_t size);
uint32_t MdlParseSkeleton(MdlSkelRecord *record, const void *chunk, uint32_t size);
void MdlEmptyMesh(MdlMeshRecord *record);
// What the graphics core trusts of a geoset's data (indices, positions,
// blend groups of 1..4 bones within the bone entries, bone indices below
// kMdlMaxBones); checked at the first build, which is the only reader.
inline constexpr uint32_t kMdlMaxBones = 65536;
bool MdlGeosetDataFits(const MdlGeosetView &geoset);
void MdlEmptySkeleton(MdlSkelRecord *record);
// A name list chunk {u32 count, count terminated UTF-16 strings}; a missing,
// empty or malformed chunk gives an empty list.
void MdlReadNameList(MdlNameList *list, const void *chunk, uint32_t size);

// One expanded cloth record's size from its 46-byte head (left bytes
// available); 0 when the head does not fit or its counts contradict each other.
uint64_t MdlClothRecordSize(const uint8_t *record, uint64_t left);
// Merges the part meshes made for skeleton S into the empty mesh M and
// rewrites S (a clone, like its combined records) to keep only what M uses.
// slots: the instance's six texture slots; results[i] gets part i's file
// flags word, or 0 when the part was left out (another skeleton's part, or
// content the merge cannot take, which is logged).
void MdlCombineMeshes(MdlMeshRecord *M, uint32_t count, MdlMeshRecord *const *parts, MdlSkelRecord *S,
                      const HGrTexture *slots, uint32_t *results);

// The file's name as messages show it: "%#08x" of an archive file id, else
// the path.
std::u16string MdlDisplayName(FileName name);
// A combined skeleton name relative to the directory of owner: an archive
// file name as it is, a path joined to owner's directory. A name that would
// leave that directory (absolute, with a drive or a ".." step) is refused
// (false).
bool MdlCombinedName(FileName owner, const char16_t *name, std::u16string *out);
// A file's texture operation and stage flags words to the graphics core's
// values (the model loader's tables; an unknown operation becomes 0).
uint32_t MdlConvertTextureOp(uint32_t file);
uint32_t MdlConvertStageFlags(uint32_t file);
// The file's vertex format word to the graphics core's: bits 0 to 3 stay,
// 12 and 13 move to 4 and 5, 4 to 11 to 8 to 15.
GrFvf MdlFvfFileToGraphics(uint32_t file);

// ---------------------------------------------------------------------------
// Expansion of the compact form (MdlBloat): chunk ids, the two codes, the
// vertex format helpers and the skeleton expansion.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kMdlCompactMesh = 3000,
    kMdlCompactSkeleton = 3001,
    kMdlCompactPathShape = 3002,
    kMdlCompactTextureNames = 3003,
    kMdlCompactSkeletonNames = 3004,
    kMdlCompactCombine = 3005,
    kMdlCompactBlob = 3006,
    kMdlCompactShapes = 3007,
    kMdlCompactMeshNames = 3008,
    kMdlCompactSkeletonNames2 = 3009,
    kMdlChunkUiImpostor = 4003,
    kMdlChunkPathShape = 4004,
    kMdlChunkExtents = 4007,
    kMdlChunkBlob = 4009,
    kMdlChunkUiImpostor2 = 4010,
    kMdlChunkShapes = 4011,
    kMdlChunkFlags = 4012,
};
inline constexpr uint8_t kMdlStreamBloated = 2;
inline constexpr uint8_t kMdlStreamCollision = 11;
inline constexpr uint8_t kMdlStreamUiImpostor = 1;
inline constexpr uint8_t kMdlStreamUiImpostor2 = 12;
// The sequence id of a sound placed with the model, and its resolved index.
inline constexpr uint32_t kMdlPlacedSoundId = 3552441033u;
inline constexpr uint32_t kMdlPlacedSoundIndex = 65536;

// The unsigned delta-delta code of a never decreasing sequence: the value
// after p1 (the previous one) and p2 (the one before). Advances *cursor;
// false on missing bytes, a bad last byte or a decreasing value (logged).
// REQUIRES: p1 >= p2.
bool ExpandUnsignedDeltaDeltaVLEToDword(const uint8_t **cursor, const uint8_t *end, uint32_t *out, uint32_t p1,
                                        uint32_t p2);
// The signed delta code of a 16-bit value after previous.
bool ExpandSignedDeltaVLEToWord(const uint8_t **cursor, const uint8_t *end, uint16_t *out, uint16_t previous);
// Logs the failed chunk with its diagnostic checksum and empties out.
void MdlDecompReportFailure(FileName name, uint32_t chunkId, CArray<uint8_t> *out, uint32_t size, const void *data,
                            uint32_t flags);
uint32_t MdlDecompChecksum(const void *data, uint32_t size);
// The file-encoded vertex format of a geoset: position, normal, the optional
// second and third vectors, a group index when forced or for more than one
// group, texSets coordinate sets. REQUIRES: texSets <= 8.
uint32_t MdlFvfFromFile(bool second, bool third, bool forceGroups, uint32_t texSets, uint32_t groups);
// Decoded vertex streams of one geoset: 3 floats a vertex (positions and
// the vectors), coordinate pairs set after set, a group index a vertex.
struct MdlVertexStreams {
    std::vector<float> positions, normals, seconds, thirds, coordinates;
    std::vector<uint32_t> groups;
};
// Interleaves the streams the (graphics) format holds into count vertices of
// vertexSize bytes. REQUIRES: every stream the format names is filled.
void MdlFvfBuildVertices(GrFvf format, uint32_t vertexSize, uint32_t count, const MdlVertexStreams &streams,
                         std::vector<uint8_t> *out);
// Copies count values of size bytes to offset in each vertex.
// REQUIRES: the component ends within the vertex; size is a multiple of 4.
void MdlFvfCopyComponent(uint8_t *vertices, uint32_t count, uint32_t vertexSize, uint32_t offset, const void *values,
                         uint32_t size);
// 1 when every coordinate pair of the two vertices agrees within 1/256.
// REQUIRES: the (graphics) format holds a coordinate set.
uint32_t MdlFvfSameUvs(GrFvf format, uint32_t vertexSize, const void *a, const void *b);

// Expands every chunk of compact into bloated and collision; 1 when none
// failed (a failed chunk is reported and left out).
int MdlBloatChunks(FileName name, HRiff compact, HRiff bloated, HRiff collision);
// Copies chunk 4003 (and 4010 when present) of the compact stream into
// streams 1 (and 12); 1 when chunk 4003 was found.
uint32_t IMdlDecompUnpackUiImpostor(uint32_t fileId);

// Little-endian appends to an expansion's output and the checked reads of
// its input.
inline void MdlPut(std::vector<uint8_t> *out, const void *data, uint64_t size) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + size);
}
inline void MdlPutU32(std::vector<uint8_t> *out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    MdlPut(out, b, 4);
}
inline void MdlPutU16(std::vector<uint8_t> *out, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    MdlPut(out, b, 2);
}
inline void MdlSetU32(std::vector<uint8_t> *out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = uint8_t(v >> (8 * i));
}
inline void MdlSetU16(std::vector<uint8_t> *out, size_t at, uint32_t v) {
    (*out)[at] = uint8_t(v);
    (*out)[at + 1] = uint8_t(v >> 8);
}
// Takes bytes and appends them to out; false when fewer are left.
inline bool MdlCopy(ByteReader *in, std::vector<uint8_t> *out, uint64_t bytes) {
    const uint8_t *p = in->Take(bytes);
    if (!p)
        return false;
    MdlPut(out, p, bytes);
    return true;
}
inline bool MdlTakeU32(ByteReader *in, uint32_t *v) {
    if (!in->Has(4))
        return false;
    *v = in->U32();
    return true;
}

// ---------------------------------------------------------------------------
// Mesh adjacency and vertex welding (before a mesh is reduced).
// ---------------------------------------------------------------------------
struct MeshAdjacency {
    // Three a triangle (edges v0-v1, v1-v2, v2-v0): the triangle across the
    // edge by vertex indices, and by welded positions; -1 for none.
    CArray<int32_t> attribute, positional;
    // For every set of two or more co-located vertices: its member count,
    // then the members (the most recently welded first), sets in creation
    // order.
    CArray<uint16_t> weldSets;
};
struct MeshAdjacencyInput {
    const void *vertices;  // the first 12 bytes of each vertex are its position
    uint32_t indexCount;
    const uint16_t *indices;
    float tolerance;
    MeshAdjacency *adjacency;
};
// Welds the vertices and fills the adjacency; 1 when some directed edge
// occurs twice between the same two welded positions (a non-manifold or
// duplicated triangle), else 0. REQUIRES: vertexSize >= 12; 1 <= vertexCount
// <= 65536; indexCount a nonzero multiple of 3; every index below
// vertexCount; vertices, indices and adjacency given.
uint32_t MeshAdjacencyBuild(uint32_t vertexSize, uint32_t vertexCount, const MeshAdjacencyInput &input);

// ---------------------------------------------------------------------------
// Mesh reduction: edge collapses over an indexed triangle list; the result is
// a new index list over the same vertices.
// ---------------------------------------------------------------------------
struct MeshReduceInput {
    GrFvf format;  // graphics encoding; coordinates are read from set 0
    uint32_t vertexCount;
    const void *vertices;
    uint32_t indexCount;
    const uint16_t *indices;
    uint32_t lockedCount;
    const uint16_t *locked;  // vertices never removed
    const MeshAdjacency *adjacency;
    float boundaryWeight, seamWeight;
};
// Collapses until the cheapest collapse costs at least threshold; appends
// the remaining triangles to out. REQUIRES: indices below vertexCount; the
// adjacency built over the same mesh.
void MeshReduceToError(const MeshReduceInput &input, float threshold, CArray<uint16_t> *out);
// At most (triangles - target) / 2 collapses (none for a target at or above
// the triangle count).
void MeshReduceCount(const MeshReduceInput &input, uint32_t targetTriangles, CArray<uint16_t> *out);

// ---------------------------------------------------------------------------
// A cloth record's flags, read by the expansion and by the attachment.
inline constexpr uint32_t kMdlClothNoReduced = 0x2;
inline constexpr uint32_t kMdlClothEveryVertexWord = 0x40;

// Cloth expansion (MdlCloth): the cloth block of the mesh chunk.
// ---------------------------------------------------------------------------
// head: the block's 8 bytes {u32 byte size, u32 record count}; records: that
// many bytes of compact cloth records. Appends the expanded records (not the
// head) to out. false when the block is malformed (no record, a record
// past the block or not filling it, counts or indices the mesh cannot hold,
// a free vertex no triangle uses, an edge of no length, a lock weight on a
// locked vertex).
bool MdlDecompCloth(const uint8_t *head, const uint8_t *records, std::vector<uint8_t> *out);
// 1 when every locked vertex 0..lockedCount-1 takes part in the triangles
// and every edge is reachable from one; otherwise logs the first unreachable
// edge (level 2) and returns 0. REQUIRES: indexCount a nonzero multiple of
// 3; indices given, each below vertexCount; lockedCount nonzero.
uint32_t MdlClothValidate(uint32_t vertexCount, uint32_t indexCount, const uint16_t *indices, uint32_t lockedCount);

// What the skeleton expansion hands back to the driver.
struct MdlSkeletonOut {
    uint32_t flags = 0;  // header word 28
    uint32_t extentCount = 0;
    std::vector<uint8_t> extents;  // 16-byte records
    uint32_t combinedCount = 0;
    std::vector<uint8_t> combinedNames;  // terminated UTF-16 names back to back
};
// Chunk 3001 into 4001 (out), merging the sequences of the files chunk 3005
// of compact names. false when the chunk is malformed.
bool MdlDecompSkeleton(const uint8_t *chunk, uint32_t size, std::vector<uint8_t> *out, FileName name,
                       MdlSkeletonOut *result, HRiff compact);

// ---------------------------------------------------------------------------
// Shared record lifetime: users take and release uses; a record without
// users waits on the idle list for at least a second (a cached one) or goes
// at once (a clone or a built empty mesh, which no look-up can find again).
// ---------------------------------------------------------------------------
void MdlRecordUse(MdlCacheEntry *record);
// atOnce: destroy at 0 uses instead of idling.
void MdlRecordRelease(MdlCacheEntry *record, bool atOnce = false);
// Destroys the idle records whose time has passed, oldest first.
void MdlRecordSweep();
// Destroys every idle record.
void MdlRecordFlushIdle();
// Frees the record's data and built objects, releases what it holds and
// takes it out of every list. REQUIRES: no users.
void MdlRecordDestroy(MdlCacheEntry *record);
// Takes the record out of the loaded-file cache.
void MdlCacheRemove(MdlCacheEntry *record);
// A new skeleton record of the same name that shares the source's data,
// with every combined record cloned one level deep; one use taken of the
// source. The clone itself has no users yet.
MdlSkelRecord *MdlSkelClone(MdlSkelRecord *source);
// Copies the sources' body fields back into the clone and its combined clones.
void MdlSkelReshare(MdlSkelRecord *clone);
// A new mesh record outside the cache, empty, with the given name.
MdlMeshRecord *MdlMeshCreateEmpty(const char16_t *name);
// Closes what the instance builds made for the mesh (geosets, textures).
void MdlMeshFreeBuilt(MdlMeshRecord *record);
// The mesh's graphics geosets, made once and shared by every user: three
// per geoset part, one per level of detail; a level with the previous
// level's index count shares that geoset. REQUIRES: every geoset's data
// fits (MdlGeosetDataFits).
void MdlCreateGeosets(MdlMeshRecord *record);
// The cluster test of one loaded mesh: one geoset part of one blend group,
// one material in all (plain or shader), no blit bytes, and a plain
// material that draws one stage of operation 7 without more than culling
// and opaque-layer flags.
// On success 1 with the file name and its first texture name (pointers into
// the record); else 0 (logged) with both null.
uint32_t GetClusterInfo(const MdlMeshRecord *mesh, const char16_t **modelName, const char16_t **textureName);

// ---------------------------------------------------------------------------
// Model textures and material sets (MdlTex, MdlMaterialSet). A set holds
// one graphics material per mesh material and shader material; instances
// of one mesh with equal keys, slot textures and build flags share it, and
// a set without users waits on the idle list until the purge.
// ---------------------------------------------------------------------------
// Special keys of a set; any other value is an effect key (0 no effect).
struct MdlInstance;
inline constexpr int32_t kMdlSetKeyTranslucent = 1;
inline constexpr int32_t kMdlSetKeyBlackStage = 2;
// Set flags handed to the users' instance flags.
inline constexpr uint32_t kMdlSetTranslucent = 0x20000000;
// Idle sets live this long in model clock units (10 s).
inline constexpr int32_t kMdlSetIdleUnits = 1000000;

struct MdlMaterialSet {
    CListLink idleLink;
    MdlMeshRecord *mesh;  // whose list holds it
    int32_t key;
    const void *slots[6];  // the slot textures' identities, compared only
    uint32_t buildFlags;
    uint32_t flags;  // set flags
    std::vector<HGrMaterial> materials;  // materials, then shader materials
    std::vector<uint32_t> rangeStart, rangeEnd;  // per material: its range in extra
    std::vector<const uint8_t *> effectEntries;  // per material: its effect file entry, or null
    const uint8_t *effectFile;  // the effect file header in use at the build
    CArray<uint32_t> extra;  // mesh constant indices the shader materials name
    uint32_t users;
    int32_t releaseTime;  // set clock at the last release
};

// The twelve built-in 4 x 4 textures (colour bytes blue, green, red, alpha).
enum : uint32_t {
    kMdlTexClear,        // 0, 0, 0, 0
    kMdlTexGrey160,      // 160, 160, 160, 255
    kMdlTexGrey200,      // 200, 200, 200, 255
    kMdlTexMissingName,  // 0, 0, 48, 255: a stage whose name is outside the list
    kMdlTexDarkGreen,    // 0, 48, 0, 255
    kMdlTexWhite,        // 255, 255, 255, 255
    kMdlTexShade,        // 0, 0, 0, 153
    kMdlTexBlueGlass,    // 0, 0, 255, 96
    kMdlTexGreenGlass,   // 0, 255, 0, 96
    kMdlTexRedGlass,     // 255, 0, 0, 96
    kMdlTexRed,          // 0, 0, 255, 255
    kMdlTexGreen,        // 0, 255, 0, 255
    kMdlBuiltinTexCount,
};
// Built-ins are made on the first material build and closed by
// MdlTexShutdown; the accessors make them when needed.
HGrTexture MdlBuiltinTexture(uint32_t which);
// The white material, also given whenever an effect cannot be applied.
HGrMaterial MdlWhiteMaterial();
// The built-in material program of the two-texture program materials.
HGrMaterialProgram MdlBuiltinProgram();
// Closes the built-in textures, materials and program.
void MdlTexShutdown();
// The built-in material program and descriptions of the program builder
// (MdlMaterialBuiltin): two-texture blends made for the device's program
// capabilities. Released with the other built-ins.
void MdlReleaseBuiltinMaterials();
enum : uint32_t {
    kMdlDescriptionOpaque,  // two stages of an opaque sort-order-2 material
    kMdlDescriptionBlend,   // two stages of any other material
    kMdlDescriptionThree,   // three stages ending in operation 14 (variant switch on)
    kMdlDescriptionCount,
};
// A material of the built-in program over two textures; argument 0 draws
// opaque, 7 blended.
HGrMaterial MdlBuiltinProgramMaterial(const HGrTexture *textures, const uint32_t *stageFlags, const int32_t *slots,
                                      const int32_t *values, uint32_t argument, uint32_t materialFlags,
                                      uint32_t sortOrder);
// A material of built-in description which (its variant chosen by the
// material variant switch) over n textures.
HGrMaterial MdlBuiltinDescriptionMaterial(uint32_t which, uint32_t n, const HGrTexture *textures,
                                          uint32_t materialFlags);
// The bytes of a built-in description (tests read them back).
const uint8_t *MdlBuiltinDescription(uint32_t which, uint32_t variant, uint32_t *size);

// The texture a stage draws with: the dark built-in for a name index
// outside the list, the instance slot of a blit id 0..5 when set, else the
// mesh's fixed texture of the index (loaded by MdlTexPrepareSlots).
HGrTexture MdlStageTexture(MdlMeshRecord *mesh, uint32_t nameWord, uint32_t blit, const HGrTexture *slots);
// A texture or material name as the model's stages mean it: a disk model's
// relative name joined to its directory, made absolute and lower-cased;
// any other name as it stands. false when the result does not fit.
bool MdlResolveTextureName(FileName modelName, const char16_t *name, std::u16string *out);
// Resolves the texture name against the model's name (a disk model's
// relative name joins its directory, made absolute and lower-cased) and
// loads it, as a cube texture when cube is set.
HGrTexture MdlTexLoadStageTexture(FileName modelName, const char16_t *textureName, uint32_t cube, uint32_t flags);
// Fills every empty slot that some stage uses with a new handle on the
// mesh's own texture of that slot (none while instance flag 0x1 is set), and
// loads the fixed textures the stages name.
void MdlTexPrepareSlots(MdlMeshRecord *mesh, uint32_t option, HGrTexture *slots, uint32_t instanceFlags);
// The material step: n stages with the variant switch's stage handling.
// stageFlags is changed in place.
HGrMaterial MdlMaterialStep(uint32_t n, const HGrTexture *textures, const uint32_t *ops, uint32_t *stageFlags,
                            const int32_t *slots, const int32_t *values, uint32_t materialFlags, uint32_t sortOrder);
// Finds or builds the set of key for the mesh, makes it *set's (releasing
// the previous one) and ors its set flags into *instanceFlags.
void MdlMaterialSetAcquire(MdlMeshRecord *mesh, int32_t key, const HGrTexture *slots, uint32_t transformSlot,
                           MdlMaterialSet **set, uint32_t *instanceFlags);
// Drops one user; the last one sends the set to the idle list.
void MdlMaterialSetRelease(MdlMeshRecord *mesh, MdlMaterialSet *set);
// Advances the set clock by step; destroys idle sets released 10 s or more
// ago, every idle set at a negative step.
void MdlMaterialSetPurge(int32_t step);
void MdlMaterialSetPurgeAll();
// Destroys the mesh's idle sets (the mesh is going). REQUIRES: none in use.
void MdlMaterialSetFreeMesh(MdlMeshRecord *mesh);
// 1 when every part's material of the opaque set is prepared, or while the
// capture counter is above 0.
uint32_t MdlMaterialsReady(MdlInstance *instance);
// The part colour from constant 0 on the geoset parts and the parts after
// the particle clouds.
void MdlApplyPartColour(MdlInstance *instance);
// The ARGB colour on the same parts.
void MdlSetPartColour(MdlInstance *instance, uint32_t colour);
// The projection texture transform into slot (plus 1 with mesh flag 4);
// nothing with mesh flag 8.
void MdlApplyProjectionTransform(MdlInstance *instance, uint32_t slot);
// Hands the instance's current sets to its graphics model.
void MdlHandSetsToModel(MdlInstance *instance);
// The texture transform slot the sets of the instance use.
uint32_t MdlTransformSlot(const MdlInstance *instance);

// ---------------------------------------------------------------------------
// The model effect file (Qmet) and material effects (MdlEffect).
// ---------------------------------------------------------------------------
// Header words of an effect file (byte offsets); "rel" words hold an
// offset counted from the word's own position.
enum : uint32_t {
    kQmetVersion = 1,
    kQmetSizeWord = 8,
    kQmetFlags = 12,  // bit 0: the texture and material tables hold archive file ids
    kQmetKeyCount = 16,
    kQmetKeyTable = 20,
    kQmetStageTable = 28,
    kQmetMaterialCount = 32,
    kQmetMaterialTable = 36,
    kQmetEntryTables = 40,
    kQmetConstNames = 48,
    kQmetTextureCount = 52,
    kQmetTextureTable = 56,
    kQmetColourCount = 60,
    kQmetColourTable = 64,
    kQmetConstValues = 72,
    kQmetHeaderSize = 76,
    kQmetStageRecordSize = 28,
    kQmetEntrySize = 32,
};
// Bounded reads of effect file bytes: every position is checked against the
// size in 64-bit arithmetic before a byte is read.
struct QmetReader {
    const uint8_t *base = nullptr;
    uint64_t size = 0;
    bool U32(uint64_t at, uint32_t *v) const {
        if (at > size || size - at < 4)
            return false;
        *v = LeU32(base + at);
        return true;
    }
    // The position a relative offset at field names (signed), within the bytes.
    bool Rel(uint64_t field, uint64_t *target) const {
        uint32_t v;
        if (!U32(field, &v))
            return false;
        const int64_t t = int64_t(field) + int32_t(v);
        if (t < 0 || uint64_t(t) > size)
            return false;
        *target = uint64_t(t);
        return true;
    }
    // The table of count entries of width bytes that the offset at field
    // names; true for an empty table without looking at the offset.
    bool Table(uint64_t field, uint64_t count, uint64_t width, uint64_t *start) const {
        *start = 0;
        if (count == 0)
            return true;
        return Rel(field, start) && count <= (size - *start) / width;
    }
    // A zero-terminated UTF-16 string at at, at most maxChars before its end.
    bool Wide(uint64_t at, uint64_t maxChars) const {
        for (uint64_t i = 0; i <= maxChars; ++i) {
            if (at > size || size - at < 2)
                return false;
            if (base[at] == 0 && base[at + 1] == 0)
                return true;
            at += 2;
        }
        return false;
    }
    bool Narrow(uint64_t at) const {
        for (; at < size; ++at) {
            if (base[at] == 0)
                return true;
        }
        return false;
    }
};
inline QmetReader QmetReaderOf(const CArray<uint8_t> &bytes) {
    return QmetReader{bytes.data, bytes.count};
}

struct MdlEffectSet {
    CArray<uint8_t> bytes;
    const uint8_t *header = nullptr;  // into bytes; null when nothing is loaded
    std::vector<HGrTexture> textures;  // of the texture table
    std::vector<HGrTexture> colours;   // of the colour table
};
// Reads the file whole into bytes and validates it; 1 on success.
uint32_t QmetLoad(FileName name, CArray<uint8_t> *bytes, const uint8_t **header);
// 1 when bytes hold a whole, consistent effect file: every table, record,
// entry and name inside the bytes, every slot -3 or above.
uint32_t QmetValidate(CArray<uint8_t> *bytes, const uint8_t **header);
// The loaded file's stage words into the graphics core's values, in place.
void QmetConvertStages(const uint8_t *header, uint32_t size);
// The archive set (archive models) and the disk set (disk models).
MdlEffectSet *MdlEffectSetArchive();
MdlEffectSet *MdlEffectSetDisk();
MdlEffectSet *MdlEffectSetOf(const MdlMeshRecord *mesh);
// Loads set from the file; on failure logs and empties the set. 1 on success.
uint32_t ModelEffectsInitialize(MdlEffectSet *set, FileName name);
void MdlEffectSetEmpty(MdlEffectSet *set);
// The art root: "ArtRoot" when set, else the program folder's "art" folder,
// ending with a separator. false when longer than 260 units.
bool MdlArtRoot(std::u16string *root);
// Appends key's stages (while fewer than 16) to the arrays from *count on.
// 1 when found.
uint32_t MdlEffectFindStages(const MdlEffectSet *set, uint32_t key, uint32_t *count, HGrTexture *textures,
                             uint32_t *ops, uint32_t *stageFlags, int32_t *slots, int32_t *values,
                             uint32_t transformSlot, uint32_t *materialFlags, const uint8_t **record);
HGrMaterial MdlMaterialBuild(MdlMeshRecord *mesh, uint32_t material, uint32_t firstStage, uint32_t key,
                             const HGrTexture *slots, uint32_t transformSlot, uint32_t buildFlags,
                             uint32_t *setFlags);
// mode: an effect key, or 1 (translucent) or 2 (the black-stage set).
// extra receives the mesh constant indices the set keeps for the material.
HGrMaterial MdlShaderMaterialBuild(MdlMeshRecord *mesh, uint32_t shader, uint32_t firstEntry, const HGrTexture *slots,
                                   uint32_t firstConst, uint32_t buildFlags, int32_t mode, const MdlEffectSet *effects,
                                   const uint8_t **entry, CArray<uint32_t> *extra);
// The program builder: a program or built-in description material for n
// stages as the device's capability word allows, else the fixed-function
// combination; null when none can be made. record: the effect stage record.
HGrMaterial MdlProgramBuild(uint32_t n, const HGrTexture *textures, const uint32_t *ops, uint32_t *stageFlags,
                            const int32_t *slots, const int32_t *values, uint32_t materialFlags, uint32_t sortOrder,
                            const uint8_t *record, bool translucent);
// The stage value (texture-transform slot, -1 none) of stage index s.
int32_t MdlStageValue(const MdlMeshRecord *mesh, uint32_t stage);
// The stage entries of shader material j.
uint32_t MdlShaderStageCount(const MdlMeshRecord *mesh, uint32_t shader);
HGrMaterial MdlTranslucentMaterialBuild(MdlMeshRecord *mesh, uint32_t firstStage, uint32_t material,
                                        const HGrTexture *slots, uint32_t transformSlot, uint32_t buildFlags,
                                        uint32_t *setFlags);
void MdlApplyEffectConstants(MdlInstance *instance, MdlMaterialSet *set);

// ---------------------------------------------------------------------------
// Diagnostic views (MdlDiag): the mip-level and part-count material modes
// and the overlay models.
// ---------------------------------------------------------------------------
inline constexpr int32_t kMdlSetKeyMipLevels = -1;
inline constexpr int32_t kMdlSetKeyPartCount = -2;
// Instance flag: the secondary model receives the part transforms and
// toggles too (overlays drawn over the mesh's own parts).
inline constexpr uint32_t kMdlInstOverlayMirrors = 0x400;
inline constexpr uint32_t kMdlOverlayUserValue = 0xD0000000u;
// The length of a vertex normal's line in overlay kind 5, in world units.
inline constexpr float kMdlNormalLineLength = 8.0f;
// The key of the opaque set the instance's material mode asks for.
int32_t MdlOpaqueKey(const MdlInstance *instance);
// A material of a diagnostic set (key -1 or -2): index counts the
// materials, then the shader materials.
HGrMaterial MdlDiagMaterialBuild(MdlMeshRecord *mesh, uint32_t index, int32_t key, uint32_t buildFlags);
// The ARGB colour (alpha 255) of a part count n: white to green to yellow
// to red.
uint32_t MdlPartCountColour(uint32_t n);
// The mip-level texture of texture name index (read once per mesh record);
// the white built-in's copy for a file that does not read or whose sides
// are not powers of two of at least 4. REQUIRES: index inside the list.
HGrTexture MdlMipLevelTexture(MdlMeshRecord *mesh, uint32_t index);
// The block colours of levels 1 and deeper of a DXT1, DXT3 or DXT5 image,
// down to the level whose halved side would fall below 2; false for any
// other format.
bool MdlRecolourMipLevels(ImgImage image, ImgFormat format, ImgSize size, uint32_t levels);
// 0 for a mode above 2.
uint32_t MdlSetMaterialMode(MdlInstance *instance, uint32_t mode);
// Releases the overlay model, stores the kind and builds its overlay.
void MdlSetOverlayKind(MdlInstance *instance, uint32_t kind);
// Closes what the diagnostic views made for the mesh.
void MdlDiagFreeMesh(MdlMeshRecord *mesh);

// Destroys the idle records and the built-in textures (the preload cache is
// left alone).
void MdlFlush();
uint32_t MdlLiveInstanceCount();
// A counted switch: true raises, false lowers. REQUIRES: never below zero.
void MdlCountSwitch(uint32_t *count, bool on);

// ---------------------------------------------------------------------------
// Model instances.
// ---------------------------------------------------------------------------
// Instance flags set by the system (the low byte comes from creation).
enum : uint32_t {
    kMdlInstNoSlotTextures = 0x1,
    kMdlInstNoImpostor = 0x2,
    kMdlInstNoSounds = 0x4,
    kMdlInstHighestLod = 0x10,
    kMdlInstTexturesSettled = 0x20,
    kMdlInstTextureOption = 0x80,
    kMdlInstPartColouring = 0x1000,
    kMdlInstOriented = 0x20000,
    kMdlInstAnimated = 0x40000,
    kMdlInstStopped = 0x100000,
    kMdlInstSounds = 0x400000,
    kMdlInstLinked = 0x800000,
    kMdlInstBuilt = 0x1000000,
    kMdlInstUpdated = 0x2000000,
    kMdlInstDirty = 0x4000000,
    kMdlInstImpostorAllowed = 0x8000000,
    kMdlInstRecolour = 0x20000000,
    kMdlInstColourTracks = 0x40000000,
    kMdlInstShaderMaterials = 0x80000000,
};

// State word bits.
enum : uint32_t {
    kMdlStateLodMask = 0x7,
    kMdlStateClothReduced = 0x8,
    kMdlStateFadePending = 0x10,
    kMdlStateTexturesReady = 0x20,
    kMdlStateCloudsHidden = 0x40,
    kMdlStateGeosetsHidden = 0x80,
};

struct MdlInstance;

struct MdlLinkLocation {
    Vec3 position;   // +infinity until first computed
    Vec3 direction;
    uint32_t visible;
    uint32_t id;
    std::vector<MdlInstance *> *children;  // made on the first link
};

struct MdlSequenceState {
    uint32_t flags;
    int32_t time;
    const MdlSequence *sequence;
};

struct MdlPlacedSound {
    HSound sound;
    Vec3 position;  // model space
};

// A partial sequence driving one bone on top of the pose.
struct MdlDeformer {
    MdlSequenceState state;
    uint32_t bone;  // 0-based
    float weight;   // 0..1
};

// The per-instance state of the attachments.
struct MdlCloudState {
    uint32_t emitting;
    HGrCloud cloud;
};
struct MdlStreakLinkState {
    uint32_t colourRow;  // bound colour track row, 0 none
    float ends[6];       // the two end vectors, rotated by the bone
};
struct MdlSoundVariable {
    uint32_t id;
    int32_t value;
};

struct ModelGroup;

struct MdlInstance : CHandleObject {
    ~MdlInstance() override;

    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    Vec3 position{};
    Vec3 forward{0.0f, 1.0f, 0.0f};
    Vec3 up{0.0f, 0.0f, -1.0f};
    float scale = 1.0f;
    HGrModel model = nullptr;
    HGrModel secondary = nullptr;
    uint32_t impostor = 0;
    float impostorDistance = 0.0f;  // squared
    int32_t blendElapsed = 0;
    float blendWeight = 0.0f;
    int32_t blendDuration = 0, fadeIn = 0, fadeOut = 0;
    uint64_t fadeStart = 0;  // model clock at which the fade-in began, 0 none
    uint32_t linkedChildren = 0;
    MdlSequenceState current{}, blendSource{};
    std::vector<MdlCloudState> clouds;
    std::vector<HGrCloth> cloth;
    std::vector<HGrLight> lights;
    std::vector<HGrLightning> lightning;
    std::vector<HGrStreak> streaks;
    std::vector<MdlStreakLinkState> streakLinks;
    int32_t cloudClock = 0;  // units since the clouds last advanced
    std::vector<MdlDeformer> deformers;  // sorted by bone
    std::vector<MdlSoundVariable> soundVariables;  // sorted by id
    std::vector<uint32_t> streakTrails;  // per streak link: its trail within its streak (-1 none)
    std::vector<uint32_t> partMaterial;  // per part of the graphics model: its material index
    std::vector<MdlLinkLocation> links;
    MdlMaterialSet *opaque = nullptr;
    MdlMaterialSet *translucent = nullptr;
    uint32_t effectKey = 0;  // up to four effect ids, descending, the largest the low byte
    HGrTexture slots[6] = {};
    uint32_t toggles = 0xFFFFFFFFu;
    uint32_t userAlpha = 255, alpha = 255;
    uint32_t flags = 0, state = 0;
    std::vector<MdlPlacedSound> sequenceSounds, placedSounds;
    float constants[4][4] = {{}, {}, {}, {0.4f, 0.4f, 0.5f, 1.0f}};
    // The diagnostic views (MdlDiag): material mode 0..2 and overlay kind
    // 0..10, whose model is the secondary model.
    uint32_t materialMode = 0, overlayKind = 0;
    // The group the instance is updated with (MdlGroup.cpp), and its place
    // in the group's member list.
    ModelGroup *group = nullptr;
    uint32_t groupIndex = 0;
};

// Groups of instances updated as one (MdlGroup.cpp, public face in MdlApi.h).
// Any use of a member's handle through MdlInstanceOf touches the member, so
// that every setter, present and future, sends it through its own update.
void MdlGroupTouch(MdlInstance *instance);
// A member leaves its group (its destruction).
void MdlGroupForget(MdlInstance *instance);
#if VD_TEST_BUILD
// Updates that appended every resting member's models from the block.
uint32_t ModelGroupBlockUpdatesForTest(const ModelGroup *group);
#endif

// The instance behind a model handle; a null or foreign handle is a failed
// assertion.
MdlInstance *MdlInstanceOf(HModel model);
// Rebuilds the placement transform on the model stack; with apply, writes it
// into slot 0 of both graphics models.
void ModelUpdateTransforms(MdlInstance *instance, bool apply);
// Level of detail 1, 2 or 4 for a squared distance and extent triple 0.
uint32_t MdlLodFor(float distanceSquared, const float *extent);
// The same rule in two steps: the extent's scale, then the level of a
// squared distance at that scale.
// Inline: the groups check thousands a frame.
float MdlLodScale(const float *extent);
inline constexpr float kMdlLevel2From = 250000.0f;
inline constexpr float kMdlLevel4From = 1562500.0f;
// The level as 0, 1, 2 for levels 1, 2, 4: written as the two tests "below
// level 2's distance, below level 4's", so that a distance that is not a
// number takes level 4.
inline uint32_t MdlLodBand(float distanceSquared, float scale) {
    const float e = distanceSquared * scale;
    return uint32_t(!(e < kMdlLevel2From)) + uint32_t(!(e < kMdlLevel4From));
}
inline uint32_t MdlLodLevel(float distanceSquared, float scale) {
    return 1u << MdlLodBand(distanceSquared, scale);
}
// The squared distance of a position from a view position.
inline float MdlViewDistanceSquared(const float *view, float x, float y, float z) {
    const float dx = view[0] - x, dy = view[1] - y, dz = view[2] - z;
    return dx * dx + dy * dy + dz * dz;
}
// Applies the level of detail to a built instance (the per-update step),
// unless the update flags keep it, then the update flags' part hiding.
void MdlApplyLod(MdlInstance *instance, uint32_t updateFlags = 0);

#if VD_TEST_BUILD
// Records on the idle list.
uint32_t MdlIdleCountForTest();
// Destroys every cached record.
void MdlCacheResetForTest();
// Files opened by the loader since the last reset.
uint32_t MdlOpenCountForTest();
// Replaces the preload cache's readability poll (null: the file's own).
void MdlPreloadSetReadableForTest(uint32_t (*isReadable)(HFile));
// The preload entry of an archive file id: 0 none, 1 pending, 2 finished.
uint32_t MdlPreloadStateForTest(uint32_t fileId);
uint32_t MdlPreloadCountForTest();
// Sets the model clock (a run across 2^31 units without six hours of frames).
void MdlSetClockForTest(uint64_t clock);
// Sweeps of the idle records since the last reset.
uint32_t MdlSweepCountForTest();
// Replaces the materials' readiness answer (null: the materials' own).
void MdlSetTexturesReadyForTest(uint32_t (*ready)(MdlInstance *));
// Idle material sets and the set clock.
uint32_t MdlIdleSetCountForTest();
int32_t MdlSetClockForTest();
// Forgets the fallback table and the event hook.
void MdlSeqResetForTest();
// Called with every event window a sequence state passes: kind 0 sounds,
// 1 attach events, the window [from, to) in absolute key time.
void MdlSetEventHookForTest(void (*hook)(const MdlInstance *, const MdlSequence *, int32_t from, int32_t to,
                                         uint32_t kind));
#endif

// ---------------------------------------------------------------------------
// Key tracks and the skeleton evaluation (MdlAnim). A track of count keys is
// count i32 times followed by count values. Tracks are downloaded data: a
// track of one key yields that key, a segment whose times do not increase
// yields its first value, so no track shape stops the game.
// ---------------------------------------------------------------------------
struct MdlTrack {
    const uint8_t *times = nullptr;
    const uint8_t *values = nullptr;
    uint32_t count = 0;  // 0: absent
};
// The track of count keys of valueSize bytes at data; the first byte after it in *end.
MdlTrack MdlTrackAt(const uint8_t *data, uint32_t count, uint32_t valueSize, const uint8_t **end);
// The segment s and blend factor u of time t. REQUIRES: count >= 1.
void MdlTrackLocate(const MdlTrack &track, int32_t t, uint32_t *segment, float *u);
// Vector, scalar and vector4 values: floats per key.
void MdlTrackSampleFloats(const MdlTrack &track, uint32_t floats, int32_t t, float *out);
// Byte, colour and colour with alpha values; with alphaFactor >= 0 the last
// of the four bytes is scaled by it before truncation.
void MdlTrackSampleBytes(const MdlTrack &track, uint32_t bytes, int32_t t, float alphaFactor, uint8_t *out);
// Rotations {x, y, z, w}: the normalised blend of the segment's two keys.
void MdlTrackSampleRotation(const MdlTrack &track, int32_t t, float *out);
// Normalisation by two Newton steps near unit length, else a square root.
void MdlQuatNormalize(float *q);
// The normalised blend on the short path.
void MdlQuatNlerp(const float *a, const float *b, float u, float *out);
// The rows of the rotation q with translation p.
void MdlQuatRows(const float *q, const Vec3 &p, float rows[3][4]);

// A bone's three tracks (position, rotation, scale) from its track header.
struct MdlBoneTracks {
    MdlTrack position, rotation, scale;
};
MdlBoneTracks MdlBoneTracksOf(const uint8_t *header);
// The skeleton record that animation set k of the instance's skeleton names
// (0 its own, k >= 1 combined record k - 1); the own record when k names none.
const MdlSkelRecord *MdlAnimationSet(const MdlSkelRecord *skeleton, uint32_t set);

struct MdlDeformerPose {
    uint32_t bone;
    const MdlSkelRecord *set;
    int32_t time;
    float weight;
};
struct MdlSkeletonPose {
    // The instance whose lights are aimed and whose link locations are
    // evaluated on the way (null: bones only).
    MdlInstance *instance = nullptr;
    const MdlSkelRecord *a = nullptr;  // the current sequence's animation set
    int32_t ta = 0;
    const MdlSkelRecord *b = nullptr;  // the blend source's, read while w is nonzero
    int32_t tb = 0;
    float w = 0.0f;
    const MdlDeformerPose *deformers = nullptr;  // sorted by bone
    uint32_t deformerCount = 0;
};
// Walks the bones of set a under the model stack's top and writes their
// transforms into the slots of model and of second (either may be null; an
// instance passes its secondary model under its flag 0x400). The stack is
// left as found: climb counts that would leave the walk are kept inside it.
void MdlEvaluateSkeleton(HGrModel model, HGrModel second, const MdlSkeletonPose &pose);
// The texture transforms of set a at ta (blended towards b at tb only at
// w = 1; looping records on clock) into the graphics model's texture slots.
void MdlEvaluateTexTransforms(HGrModel model, const MdlSkeletonPose &pose, uint64_t clock);

// ---------------------------------------------------------------------------
// Sequences (MdlSeq): the current sequence, its cross-fade or overlay, the
// seam blend of loops and the deformers, advanced once per full update.
// Sequence and key times are 32-bit, as the files hold them.
// ---------------------------------------------------------------------------
// Instance flags of the sequence and link machinery.
enum : uint32_t {
    kMdlInstFollowAlpha = 0x2000,
    kMdlInstFollowSequence = 0x4000,
    kMdlInstPlacedChild = 0x8000,
    kMdlInstOverlay = 0x10000,
    kMdlInstOneShot = 0x80000,
    kMdlInstShownHidden = 0x200000,
    kMdlInstParticles = 0x10000000,
};
// The first record of the id, else (through the fallback table, one step)
// the first record of its fallback, else the first record of the table.
// Null only for a table without records.
const MdlSequence *MdlFindSequenceById(const MdlSkelRecord *skeleton, uint32_t id);
// Starts the record (cross-fading unless the flags say otherwise) and hands
// its id on to the children that follow the sequence.
void MdlStartSequence(MdlInstance *instance, const MdlSequence *sequence, uint32_t flags);
// Nothing for an instance without sequences.
void MdlStartSequenceById(MdlInstance *instance, uint32_t id, uint32_t flags);
// Advances every state by units, firing the events of the windows passed;
// returns this frame's blend weight of the blend source.
float MdlAdvanceSequences(MdlInstance *instance, int32_t units);
// The pose of this frame: the current and blend source animation sets and
// times with weight w, and the deformers (into *deformers, which the pose
// points into).
void MdlSequencePose(MdlInstance *instance, float w, MdlSkeletonPose *pose, std::vector<MdlDeformerPose> *deformers);

// ---------------------------------------------------------------------------
// The per-frame update (MdlUpdate).
// ---------------------------------------------------------------------------
// Seconds to clock units: truncated; 0 for a negative frame time, at most
// 2^30 - 1.
int32_t MdlUnitsOf(float seconds);
// The full update of one instance; returns its flags word.
uint32_t MdlFullUpdate(MdlInstance *instance, int32_t units, CArray<HGrModel> *list, uint32_t updateFlags);
// ModelUpdate of an instance already resolved.
void MdlUpdate(MdlInstance *instance, CArray<HGrModel> *list, float seconds, uint32_t updateFlags);
// Instance flags that send an update through the full path.
inline constexpr uint32_t kMdlFullUpdateFlags = 0xFC000000u;
// user: the caller's alpha (kept for the next update); else the alpha in
// effect, switching material sets across 255. Children that follow the
// alpha get the same call.
void MdlSetAlpha(MdlInstance *instance, uint32_t value, bool user);
// Hides the geometry (hide) of the instance and its children; the longest
// remaining particle life in seconds.
float MdlStopEffects(MdlInstance *instance, bool hide);
// Nonzero while impostor sheets exist (MdlImpostor); the rest of the
// impostor interface is in MdlImpostorInt.h.
uint32_t ImpostorIsEnabled();

// ---------------------------------------------------------------------------
// Link locations and attach events (MdlLink).
// ---------------------------------------------------------------------------
// During the skeleton walk, with the bone on top of the model stack: the
// count link locations from first on (the file's bone flags give the
// counts: they may run past the instance's link locations).
void MdlEvaluateLinkLocations(MdlInstance *instance, uint32_t first, uint32_t count);
// The attach events of the record's animation set with times in [from, to).
void MdlFireAttachEvents(MdlInstance *instance, const MdlSequence *sequence, int32_t from, int32_t to);
// Unlinks child from link location index location of parent (ModelUnlink).
void MdlUnlinkChild(MdlInstance *parent, uint32_t location, MdlInstance *child);

// ---------------------------------------------------------------------------
// Animated materials (MdlMatAnim) and attachments (MdlAttach).
// ---------------------------------------------------------------------------
void MdlUpdatePartColours(MdlInstance *instance);
void MdlUpdateShaderConstants(MdlInstance *instance);
// During the skeleton walk: aims light number light of the mesh with the
// model stack's top (the bone flags give the numbers: they may run past the
// mesh's lights).
void MdlAimLight(MdlInstance *instance, uint32_t light);
// The sound events of the sequence with times (absolute) in [from, to).
void MdlFireSoundEvents(MdlInstance *instance, const MdlSequence *sequence, int32_t from, int32_t to);
// Keeps the instance's sounds at their places (instance flag 0x400000).
void MdlKeepSoundsPlaced(MdlInstance *instance);
// Toggles, particle clouds, cloth, lightning, streaks and lights of one full
// update.
void MdlUpdateAttachments(MdlInstance *instance, int32_t units, uint32_t updateFlags);
// The longest remaining particle life of the instance's own clouds, seconds.
float MdlCloudLife(MdlInstance *instance);
// The cloth parts take the materials of their material indices from set.
void MdlSetClothMaterials(MdlInstance *instance, const MdlMaterialSet *set);

// ---------------------------------------------------------------------------
// Effect records of the mesh as the runtime reads them. The loader fixes
// their sizes and the words it checks (a cloud's bone, material, emitter
// count and word 5, an emitter's location byte, a lightning record's end
// point counts, a streak's bone); the rest of each record is handed to the
// graphics core as it stands, every index checked where it is used.
// ---------------------------------------------------------------------------
// Cloud record, 88 bytes: u32 cloud flags, u32 bone, u32 material, u32
// scale track id (0 none), f32 drag, f32 puff size, 3 x f32 force, 3 x f32
// acceleration, 2 x f32 lifetime, f32 fraction, the animation block {u32
// columns (0: no block), u32 rows, u32 first cell, u32 frame count, f32
// frames per second}, u32 emitter count, u32 unused.
enum : uint32_t {
    kMdlCloudFlags = 0,
    kMdlCloudBone = 4,
    kMdlCloudMaterial = 8,
    kMdlCloudScaleTrack = 12,
    kMdlCloudDrag = 16,
    kMdlCloudPuffSize = 20,
    kMdlCloudForce = 24,
    kMdlCloudAcceleration = 36,
    kMdlCloudLifetime = 48,
    kMdlCloudFraction = 56,
    kMdlCloudFrames = 60,
};
// Emitter record, 80 bytes: byte shape (3 words of padding), f32 interval,
// 2 x f32 spawn radius, byte link location (the sort key), 3 x f32
// velocity, 2 x f32 inherited velocity, 2 x f32 radial speed, 2 x f32
// random velocity, 2 x f32 mass, 16 bytes unused.
enum : uint32_t {
    kMdlEmitterShape = 0,
    kMdlEmitterInterval = 4,
    kMdlEmitterRadius = 8,
    kMdlEmitterLocation = 16,
    kMdlEmitterVelocity = 20,
    kMdlEmitterInherit = 32,
    kMdlEmitterRadial = 40,
    kMdlEmitterRandom = 48,
    kMdlEmitterMass = 56,
};
// Lightning record, 48 bytes: 2 x f32 lifetime, u32 flags (0x1 target z
// from constant 2, 0x2 end points from constants 1 and 2, 0x4 handed to the
// core), f32 flicker rate, u32 segments, f32 scroll rate, f32 texture
// length, f32 half width, f32 amplitude, u32 material, u32 source count, u32
// target count. Source end point, 24 bytes: u32 shape, u32 link location,
// f32 period, 2 x f32 radius, u32 target mask. Target end point, 16 bytes:
// u32 shape, u32 link location, 2 x f32 radius.
enum : uint32_t {
    kMdlLightningFlags = 8,
    kMdlLightningSegments = 16,
    kMdlLightningMaterial = 36,
    kMdlLightningSources = 40,
    kMdlLightningTargets = 44,
};
// Streak record, 16 bytes: u32 unused, u32 material, u32 bone (-1 none), u32
// unused. Streak link record, 84 bytes: u32 streak, u32 type (low 3 bits),
// f32 lifetime, f32 interval, f32 texture scale, u32 link location it is
// evaluated at, two u32 link locations of its end points, 6 x f32 end
// vectors, u32 colour track id, u32 flags (0x8: coloured at the sequence
// time), 20 bytes unused.
enum : uint32_t {
    kMdlStreakMaterial = 4,
    kMdlStreakBone = 8,
    kMdlStreakLinkStreak = 0,
    kMdlStreakLinkType = 4,
    kMdlStreakLinkArgs = 8,
    kMdlStreakLinkLocation = 20,
    kMdlStreakLinkEndLocations = 24,
    kMdlStreakLinkEnds = 32,
    kMdlStreakLinkColourTrack = 56,
    kMdlStreakLinkFlags = 60,
};
// Cloth record words the runtime reads besides those of its expansion: f32 mass
// at 8, u32 material at 13, byte iteration count at 17.
enum : uint32_t {
    kMdlClothMass = 8,
    kMdlClothMaterial = 13,
    kMdlClothIterations = 17,
};
inline const uint8_t *MdlStreakLinkRecord(const MdlMeshRecord *m, uint32_t link) {
    return m->streaks + 16 * uint64_t(m->streakCount) + 84 * uint64_t(link);
}

// ---------------------------------------------------------------------------
// Link locations and linked models (MdlLink).
// ---------------------------------------------------------------------------
// ModelLink on instances: options 0x1 one-shot, 0x2 own alpha, 0x4 drawn
// while the location is hidden, 0x8 placed at the location, 0x10 own
// sequence. An already linked child, a missing location or a one-shot link
// of an unbuilt child is logged and changes nothing.
void MdlLinkInstance(MdlInstance *parent, uint32_t id, MdlInstance *child, uint32_t options);
// Takes child out of link's list and drops the link's reference (which may
// destroy it); nothing when the list does not hold it.
void MdlUnlinkInstance(MdlInstance *parent, MdlLinkLocation *link, MdlInstance *child);
// Binds child's surface emitters to parent's geoset parts (null: unbinds).
void MdlBindSurfaceEmitters(MdlInstance *child, MdlInstance *parent);
// Runs attach event number event of set.
void MdlRunAttachEvent(MdlInstance *I, const MdlSkelRecord *set, uint32_t event);
// The build's run of the permanent event (the last, at time 0x7FFFFFFF).
void MdlRunPermanentEvent(MdlInstance *I);

// ---------------------------------------------------------------------------
// Lights, sounds, particles, cloth, lightning, streaks and toggles
// (MdlAttach).
// ---------------------------------------------------------------------------
// Creates the effect objects of the mesh in part order and appends each as
// a part (its geometry and its material index into the material sets).
// false when the mesh's effect data cannot be built (logged); nothing is
// left made then.
bool MdlBuildEffects(MdlInstance *I, std::vector<HHandle> *geometry, std::vector<uint32_t> *materials);
void MdlReleaseEffects(MdlInstance *I);
// The build's placed sounds: the sound events of no sequence.
void MdlStartPlacedSounds(MdlInstance *I);
// Part index of the first cloud, cloth, lightning and streak part.
uint32_t MdlFirstCloudPart(const MdlInstance *I);
uint32_t MdlFirstClothPart(const MdlInstance *I);
uint32_t MdlFirstLightningPart(const MdlInstance *I);
uint32_t MdlFirstStreakPart(const MdlInstance *I);
// The force on a cloth of mass m in the wind: wind / m, plus 980 m down z.
Vec3 MdlClothForce(const Vec3 &wind, float mass);
// The state of a toggle track at t: -1 when the track is passed over (its
// bit masked), else 0 or 1.
int32_t MdlToggleState(const uint8_t *track, uint32_t toggles, int32_t t);

// ---------------------------------------------------------------------------
// Animated materials (MdlMatAnim).
// ---------------------------------------------------------------------------
// The keyed track of 1-based row (tracks {u32 id, u32 k, k times, k values
// of valueBytes}); an absent track for row 0 or a row past count.
MdlTrack MdlKeyedTrack(const uint8_t *tracks, uint32_t count, uint32_t valueBytes, uint32_t row);
// The time of a track that loops on the clock: clock mod (last - first key
// time), 0 when they are equal.
int32_t MdlLoopTime(const MdlTrack &track, uint64_t clock);
#if VD_TEST_BUILD
// Sees every sound variable handed to a sound of an instance (null: none).
void MdlSetSoundVarHookForTest(void (*hook)(HSound, uint32_t, int32_t));
#endif
