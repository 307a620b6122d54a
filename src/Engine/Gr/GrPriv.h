// The graphics core's test seams. For the folder and its tests only.
#pragma once

#include <cstdint>

#include "Base/files/File.h"

#if VD_TEST_BUILD
// Empties every id table and device record. REQUIRES: no graphics object alive.
void GrIdResetForTest();
// 1 when the device's back end reported a resource for the id.
uint32_t GrIdCreatedForTest(uint32_t deviceId, uint32_t kind, uint32_t id);
// Forgets every registered entry and the chosen type.
void GrDdiResetForTest();
// Forgets the chosen type only.
void GrDdiChooseTypeResetForTest();
// The counters, the sample window and the frame-time filter as at start.
void GrPerfResetForTest();
// The frame-time filter's state as at start (A 0.03, E 0).
void GrFrameTimeFilterResetForTest();
// The binding as at start (no device bound).
void EvtGrResetForTest();
// Colour textures (GrBuildColorTexture and the materials over it) built as
// A8R8G8B8 levels instead of blocks: the benchmarks' uncompressed twin.
void GrBuildSetColorTexturesUncompressedForTest(bool uncompressed);
#endif
// The assembled slow-blit diagnostic, as handed to the trace.
uint32_t GrPerfSlowBlitText(char *buffer, uint32_t capacity, const char *function, uint32_t sourceFormat,
                            uint32_t destinationFormat, uint32_t flags);
// The number of samples in the window and the time of sample i (0 oldest).
uint32_t GrPerfWindowCount();

// The file layer the texture name caches read through (null: the real one).
struct GrTexFileOps {
    HFile (*open)(FileName name, uint32_t flags, uint32_t *error);
    uint32_t (*isReadable)(HFile file);
    void *(*readAll)(HFile file, uint32_t *size);
    void (*freeData)(HFile file, void *data);
    void (*close)(HFile file);
};
#if VD_TEST_BUILD
void GrTexSetFileOpsForTest(const GrTexFileOps *ops);
#endif
// The real file layer (the texture and material files read through it).
const GrTexFileOps *GrFileLayer();
#if VD_TEST_BUILD
// The file layer material files are read through (null: the real one).
void GrMatSetFileOpsForTest(const GrTexFileOps *ops);
#endif
