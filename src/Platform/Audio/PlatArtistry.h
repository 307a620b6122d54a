// The loader of the optional adaptive-music library. The library is a
// separate product that this platform never has; its loader answers no file
// by default, so the client goes without adaptive music.
//
// With VD_ADAPTIVEMUSIC=builtin in the environment, loading a file named
// "ds_Vendral.dll" that exists as a regular file answers with a built-in
// stand-in (the file's contents are not read): it composes a deterministic
// 22,050 Hz mono tone sequence chosen by the start block's six words, as
// docs/adaptive-music.md describes. Its exports are the library's eight
// entry points by their names. Paths are narrow (UTF-8) with "\" or "/"
// separators.
//
// Thread rules: load and free from any one thread at a time; the stand-in's
// entry points serialise themselves.
#pragma once

#include <cstdint>

struct PlatArtistryModule;

// Null when the file is no library this platform can load.
PlatArtistryModule *PlatArtistryLoadLibrary(const char *path);
// Null for a name the module does not export (names compare exactly).
void *PlatArtistryGetProcAddress(PlatArtistryModule *module, const char *name);
void PlatArtistryFreeLibrary(PlatArtistryModule *module);

// The stand-in's composition, sample by sample: the 16-bit value at index
// position of the stream that the start block's words choose.
int16_t PlatArtistryToneSample(const uint32_t words[6], uint64_t position);
// The most the stand-in delivers in one data call, in bytes.
inline constexpr uint32_t kPlatArtistryChunkBytes = 1000;

#if VD_TEST_BUILD
// Data calls the stand-in has answered since the process started.
uint32_t PlatArtistryDataCallsForTest();
#endif
