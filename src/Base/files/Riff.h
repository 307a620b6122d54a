// Chunk container files: the container of the game's structured data files
// (maps, models, terrain textures, sounds and music, tournament data).
//
// A file is the magic "ffvr", one type byte (1..8), then chunks, each a u32
// id, a u32 size and that many bytes, little-endian, with no padding; the
// layout is in docs/formats/riff.md. Chunk payloads belong to their owners.
//
// An HRiff opened over a file image indexes its chunks by id without copying
// them; one created empty collects new chunks and serialises them in the
// order their ids were first added. A later chunk with an id already seen
// replaces the earlier one; zero-size chunks are dropped.
//
// Thread rules: none. An HRiff belongs to the module that opened or created
// it. Handles have key 0 and the type name "HRiff".
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

VD_DECLARE_HANDLE(HRiff);

// The file's first bytes.
inline constexpr uint8_t kRiffMagic[4] = {'f', 'f', 'v', 'r'};
inline constexpr uint32_t kRiffHeaderSize = 5;
inline constexpr uint32_t kRiffChunkHeaderSize = 8;
inline constexpr uint32_t kRiffTypeMax = 8;

// Object flags (RiffOpen takes them too).
inline constexpr uint32_t kRiffInPlace = 1;   // the image is the caller's and must outlive the object
inline constexpr uint32_t kRiffWritable = 2;  // chunks may be added and replaced
inline constexpr uint32_t kRiffAddOnly = 4;   // chunks may be added, never replaced

// The type byte (1..8) when the image is a chunk file of a known type, else
// 0. REQUIRES: data not null.
uint8_t RiffGetType(uint32_t size, const void *data);

// A new empty writable object. REQUIRES: 1 <= type <= 8 (null otherwise).
HRiff RiffCreate(uint32_t type);

// An object over a file image: a private copy, or the caller's bytes with
// kRiffInPlace. Null for an empty or null image and for one whose header
// RiffGetType refuses (images come from disk and the network). Chunks that
// would run past the image end the index silently.
HRiff RiffOpen(uint32_t flags, uint32_t size, const void *data);

// The chunk's data and size, counted as one more reader; null and size 0
// when the id is absent or its chunk is empty.
// REQUIRES: the chunk is not open for writing.
const void *RiffGetChunk(HRiff riff, uint32_t id, uint32_t *size);
// REQUIRES: the chunk exists, has a reader and is not open for writing.
void RiffReleaseChunk(HRiff riff, uint32_t id);

// The emptied byte array that receives the chunk's new content, which takes
// effect at RiffChunkEnd (its size then is the array's count). A new id is
// added after every id already present.
// REQUIRES: the object is writable; an existing chunk is not replaced in
// add-only mode, is not open for writing already and has no reader.
CArray<uint8_t> *RiffChunkBegin(HRiff riff, uint32_t id);
// REQUIRES: the object is writable and the chunk is open for writing.
void RiffChunkEnd(HRiff riff, uint32_t id);

// Appends the serialised file to out. REQUIRES: no chunk is open for
// writing; the file stays below 4 GiB.
void RiffWrite(HRiff riff, CArray<uint8_t> *out);
