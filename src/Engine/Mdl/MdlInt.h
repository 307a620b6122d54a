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
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrGeo.h"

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

// The cache's head of both record kinds: key {kind, name}.
struct MdlCacheEntry {
    CHashLink link;
    uint32_t kind;  // 1 mesh record, 0 skeleton record
    std::u16string name;
    uint32_t refCount;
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
};

// The cache look-up without loading: null when absent.
MdlMeshRecord *MdlFindMesh(const char16_t *name);
MdlSkelRecord *MdlFindSkeleton(const char16_t *name);

// The chunk parsers: fill the record from the chunk (its private copy) and
// answer a load result. REQUIRES: the record is empty.
uint32_t MdlParseMesh(MdlMeshRecord *record, const void *chunk, uint32_t size);
uint32_t MdlParseSkeleton(MdlSkelRecord *record, const void *chunk, uint32_t size);
void MdlEmptyMesh(MdlMeshRecord *record);
void MdlEmptySkeleton(MdlSkelRecord *record);
// A name list chunk {u32 count, count terminated UTF-16 strings}; a missing,
// empty or malformed chunk gives an empty list.
void MdlReadNameList(MdlNameList *list, const void *chunk, uint32_t size);

#if VD_TEST_BUILD
// Destroys every cached record.
void MdlCacheResetForTest();
// Files opened by the loader since the last reset.
uint32_t MdlOpenCountForTest();
// Replaces the preload cache's readability poll (null: the file's own).
void MdlPreloadSetReadableForTest(uint32_t (*isReadable)(HFile));
// The preload entry of an archive file id: 0 none, 1 pending, 2 finished.
uint32_t MdlPreloadStateForTest(uint32_t fileId);
uint32_t MdlPreloadCountForTest();
#endif
