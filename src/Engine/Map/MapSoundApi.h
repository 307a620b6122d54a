// Map sounds: the looping background sounds of the Sound chunk. Each source
// is a circle on the ground with up to two sound names; the map also has two
// default names. Every frame the map hands the camera's target and the
// module decides which sounds play and how loud, in two layers:
//   - the first layer mixes up to four sounds, each source weighted by how
//     deep the target stands in its circle, the first default name filling
//     what the sources leave;
//   - the second layer plays one sound: the second name of the best-placed
//     source, handing over to the second default name farther out.
// Cinematics switch the second layer off while they run (MapSoundEnable).
//
// Thread rules: the calling event context's thread.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"

struct MapSound;

// An empty object without default names.
MapSound *MapSoundCreate();
// The chunk payload; dependencies: null or the chunk's list of terminated
// file names closed by an empty one. Null on malformed data (nothing is
// logged); records with unusable radii are skipped.
MapSound *MapSoundLoad(uint32_t size, const void *data, const char16_t *dependencies);
// Stops and releases every sound of both layers, releases the names.
// Null does nothing.
void MapSoundDestroy(MapSound *sounds);
// Once a frame: the camera's target (its x and y count).
void MapSoundUpdate(MapSound *sounds, const Vec3 &target);
// Switches the layers; a layer switched off fades its sounds out over
// 500 ms and forgets them.
void MapSoundEnable(MapSound *sounds, uint32_t secondOn, uint32_t firstOn);
