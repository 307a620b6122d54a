// Models: the switches and the start and end of the model module that the
// application shell drives. Model instances, their build cache, level of
// detail and the composite character tables come with the model module;
// the switches and the composite data file are kept here until then.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/files/File.h"

// The archive file that holds the composite character data.
inline constexpr uint32_t kMdlCompositeFileId = 13290;

// While nonzero, destroying the last model instance keeps the built data.
void ModelSetKeepCache(uint32_t flag);
uint32_t ModelGetKeepCache();
// Counted switches: raise with true, lower with false; on while the count is
// nonzero. REQUIRES: never lowered below zero.
void ModelForceHighestLod(bool on);
void ModelSuppressImpostors(bool on);
uint32_t ModelIsHighestLodForced();
uint32_t ModelAreImpostorsSuppressed();
// The material variant switch (0 or 1), process-wide: the map sets 1 for a
// map of level 3 or more, the pre-game scene while it shows. Idle material
// sets are built for one value; they come with the model module, so a change
// has nothing to destroy yet.
void ModelSetMaterialVariant(uint32_t value);
uint32_t ModelGetMaterialVariant();
// The capture counter: nonzero raises it, 0 lowers it; the one-off renders
// of a map hold it above 0 so that materials count as ready at once.
// REQUIRES: never lowered below zero.
void ModelSetCaptureMode(uint32_t flag);
uint32_t ModelGetCaptureCount();
// Closes the preloaded models and purges the model build cache; value is
// what CpsShutdown returned.
void ModelShutdown(uint32_t value);

// Frees the composite tables and loads archive file fileId whole. A missing
// file is a failed assertion ("Failed to open composite data file"); with no
// archive open at all (before the downloader has opened one) the load is
// skipped and logged.
void CpsDataLoad(uint32_t fileId);
// Releases the composite character data; the result goes to ModelShutdown.
uint32_t CpsShutdown();
// Bytes of composite data held (0 when none is loaded).
uint32_t CpsDataSize();

// Expands a compact model file (chunk-file types 2 and 5) of archive file
// fileId; pending (may be null) keeps the work record of an expansion done
// in steps. Until the model builder exists the compact form stays as it is:
// a line is logged and the expansion reports success (nonzero).
int MdlBloat(uint32_t fileId, uint32_t size, const void *data, void **pending);

// ---------------------------------------------------------------------------
// Model files: the shared records of a model file, parsed once per run and
// kept in one cache by kind and name (ASCII case folded). A name is an
// archive file name (stream 0) or an ordinary path to a bloated file.
// ---------------------------------------------------------------------------
struct MdlMeshRecord;
struct MdlSkelRecord;

inline constexpr uint32_t kMdlKindSkeleton = 0;
inline constexpr uint32_t kMdlKindMesh = 1;

// Fills the requested records from the cache, or creates, caches and loads
// them from the file's bloated form; a record whose file fails stays cached,
// empty. fileOut (when given) is set to null first and receives the open
// bloated file when one was read; the caller closes it.
void MdlLoad(FileName name, MdlMeshRecord **meshOut, MdlSkelRecord **skeletonOut, HFile *fileOut);
// 1 when the cache holds a record of the kind and name.
uint32_t MdlIsLoaded(uint32_t kind, FileName name);
// The bloated form: stream 2 of an archive file (expanding stream 0 into it
// first unless flags ask for writing), or the ordinary file of a path.
HFile MdlOpenBloated(FileName name, uint32_t flags);
// Logs the load failure of name with its result code.
void MdlLoadReportError(FileName name, uint32_t result);

// ---------------------------------------------------------------------------
// Model preloading: callers announce a model they will soon need and poll
// until it is ready; the archive fetches the data in the background.
// ---------------------------------------------------------------------------
// Nonzero when the model is ready or need not be preloaded (a path name, a
// model already loaded, an archive file without a bloated stream); 0 while
// its data are on their way.
uint32_t ModelPreload(FileName name);
// Finishes entries whose data have arrived, then drops the least recently
// requested finished entries beyond 32. Run once a frame by ModelAdvanceTime.
void ModelPreloadPump();
// Closes and frees every preload entry.
void ModelPreloadFlush();
// Advances the model clock by the frame's elapsed seconds (in units of
// 1e-5 s, truncated) and runs the preload step.
void ModelAdvanceTime(float seconds);
// The model clock in units of 1e-5 s.
uint32_t ModelGetTime();
// Drops the preloaded models first, then the model caches. Run at shutdown.
void ModelFlushCaches();
