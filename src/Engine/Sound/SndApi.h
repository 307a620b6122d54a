// Sound: the settings and the start and end of the sound system that the
// application shell drives.
//
// Only the null device exists so far: sound is off until the devices come
// with the sound module, and SndInit says so in the log. The device-type
// setting, the focus flag and the global script variables are kept.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The sound-device setting that SndInit reads.
enum SndDeviceType : uint32_t {
    kSndDeviceAuto = 0,
    kSndDeviceKit = 1,
    kSndDeviceDirectSound = 2,
    kSndDeviceSilent = 3,
    kSndDeviceOff = 4,
};

// The archive files of the category table and the environment presets.
inline constexpr uint32_t kSndCategoryFileId = 175192;
inline constexpr uint32_t kSndEnvironmentFileId = 175191;

void SndSetDeviceType(uint32_t type);
// Starts the sound system on the device the setting chooses; a device that
// cannot start leaves sound off on the null device and is logged. seed 0:
// the context's random generator supplies one.
void SndInit(uint32_t seed);
// Stops all sound, frees the global variables and makes the null device
// current. Safe when SndInit never ran.
void SndShutdown();
// True while the null device is current (before SndInit, after SndShutdown,
// with sound off or after a failed start).
uint32_t SndIsOff();

// The category table (a profile file); logs "Sound: Failed to load category
// init file %s" when it cannot be read. An empty name loads nothing.
void SndLoadCategories(const char16_t *fileName);
// The environment presets file.
void SndLoadEnvironments(const char16_t *fileName);

// Whether the application has the focus.
void SndSetFocus(uint32_t focused);
uint32_t SndGetFocus();

// Global sound-script variables by their 32-bit name hash; added on first
// use, 0 when absent.
void SndSetGlobalVar(uint32_t id, int32_t value);
int32_t SndGetGlobalVar(uint32_t id);
uint32_t SndGlobalVarCount();

// The music context that the music scripts read through two global
// variables: the music kind and the context id (a hash the scripts know).
void SndSetMusicContext(uint32_t kind, uint32_t id);
uint32_t SndGetMusicKind();
