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

#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"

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

// ---------------------------------------------------------------------------
// Sound objects. On the null device a sound never makes a sound: the handle
// is an object that keeps what it was told (position, variables, volume)
// until its owner closes it with HandleClose. Every call below is written to
// the call record that the sound tests read (SndPriv.h).
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HSound);

// Flag 0x40 plays once without a handle (the result is null). REQUIRES: no
// bit of 0xF0001F80.
HSound SndPlay(const char16_t *name, uint32_t flags);
// A sound at a world position; a distance of 0 is the device's default.
// Flag 0x40 as for SndPlay. REQUIRES: no bit of 0xF0000380.
HSound SndPlayAt(const char16_t *name, uint32_t flags, const Vec3 &position, float distance);
// 0 when the sound has ended (stopped) or sound is null, else 1 after moving it.
uint32_t SndSetPosition(HSound sound, const Vec3 &position);
// A variable of the sound's script, by its 32-bit name hash.
void SndSetVar(HSound sound, uint32_t id, int32_t value);
// Ends the sound over fadeMs; the handle stays valid but empty until closed.
void SndStop(HSound sound, uint32_t fadeMs);
// REQUIRES: volume in 0..1.
void SndSoundSetVolume(HSound sound, float volume);
// Where the listener stands and looks (a unit direction).
void SndSetListener(const Vec3 &position, const Vec3 &direction);
// The per-frame update.
void SndUpdate();
// Ends every sound of a map that goes away, over the given milliseconds.
void SndMapReset(uint32_t fadeMs);
