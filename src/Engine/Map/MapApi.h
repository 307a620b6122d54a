// Map, environment, props and zones: what the rest of the client asks of
// the map module before it exists. Only the expansion of fetched map files
// is here so far.
//
// Thread rules: any thread (the expansions touch only their arguments).
#pragma once

#include <cstdint>

template <typename T>
struct CArray;

// Expands a compact client map (chunk-file type 3) of archive file fileId
// and writes the expanded form back into the archive; 0 on failure. Until
// the map module exists the compact form stays as it is: a line is logged
// and the expansion reports success. The last three arguments are kept for
// the progress record and must be null/0.
int MapBloatFile(uint32_t fileId, uint32_t size, const void *data, void *progress, void *reserved, uint32_t flags);
// Expands a compact terrain texture ("QTTX") into output. The compact form
// stays as it is for now (output left empty); the result is 1.
int MapTerrainTextureBloat(uint32_t size, const void *data, CArray<uint8_t> *output);
