// Sound: the sound system's public face. The sound system chooses and starts
// a device, runs the per-frame update (listener, volume groups with fades,
// voice headroom) and plays sounds by name through HSound handles.
//
// Volumes are i32 hundredths of a decibel: 0 full, -10000 silent. Levels are
// linear 0..1. Positions are world units (one inch); the listener's up is
// (0, 0, -1).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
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

inline constexpr uint32_t kSndGroupCount = 5;
inline constexpr int32_t kSndSilentMb = -10000;

// The archive files of the category table and the environment presets.
inline constexpr uint32_t kSndCategoryFileId = 175192;
inline constexpr uint32_t kSndEnvironmentFileId = 175191;

// Request flags.
enum SndFlags : uint32_t {
    kSndGroupMask = 0x0000000F,
    kSndLoop = 0x00000010,
    kSndUnique = 0x00000020,
    kSndFireAndForget = 0x00000040,
    kSndVolumeOffsetGiven = 0x00000080,
    kSndPanGiven = 0x00000100,
    kSndPitchGiven = 0x00000200,
    kSnd3d = 0x00000400,
    kSndMovable = 0x00000800,
    kSndDistanceGiven = 0x00001000,
    kSndRaisedPriority = 0x00002000,
    kSndTimedLoop = 0x00004000,
    kSndLevelMeter = 0x00010000,
    kSndHeld = 0x00020000,  // waits for SndStart; its variables are set meanwhile
    kSndCategoryGiven = 0x00040000,
    kSndVolumeEnvelope = 0x00080000,
    kSndPitchEnvelope = 0x00100000,
    kSndPanEnvelope = 0x00200000,
    kSndVoiceCounted = 0x20000000,
    kSndStreamed = 0x40000000,
    kSndNoHandle = 0x80000000,
};

// An envelope: points {value, time in ms}, the index of the current point
// and the time run so far.
template <typename V>
struct SndEnvelopePoint {
    V value;
    uint32_t time;
};
template <typename V>
struct SndEnvelope {
    CArray<SndEnvelopePoint<V>> points;
    uint32_t cursor = 0;
    uint32_t elapsed = 0;
};

// The voice settings: what an instance keeps of a play and hands the device.
struct SndVoiceParams {
    uint32_t flags = 0;
    int32_t volumeOffset = 0;    // kept with kSndVolumeOffsetGiven; the volume envelope's value
    int32_t instanceVolume = 0;
    int32_t finalVolume = 0;     // computed by the instance
    float pan = 0.0f;            // -1 .. 1
    float pitch = 0.0f;          // factor on the data's sample rate
    float distance = 0.0f;       // the sound's own 3D distance
    uint32_t playTimeMs = 0;     // play time of a timed loop
    Vec3 position{0, 0, 0};
    uint32_t categoryId = 0;
};

// Everything a play asks for: the voice settings and three envelopes, owned
// by the request and copied into the instance.
struct SndPlayRequest : SndVoiceParams {
    SndEnvelope<int32_t> volumeEnvelope;
    SndEnvelope<float> pitchEnvelope;
    SndEnvelope<float> panEnvelope;
};

// ---------------------------------------------------------------------------
// Start, stop and update (the application shell)
// ---------------------------------------------------------------------------
// Before SndInit; read only by SndInit.
void SndSetDeviceType(uint32_t type);
// The category table and the environment presets (profile files), before
// SndInit. An unreadable category file is logged; an empty name loads nothing.
void SndLoadCategoryFile(const char16_t *path);
void SndLoadEnvironmentFile(const char16_t *path);
// Starts the sound system; a device that cannot start leaves sound off on
// the null device and is logged. seed 0: the random generator supplies one.
void SndInit(uint32_t seed);
// Once per frame. Returns the sound clock when sound was turned off by a
// device failure in this update, else 0.
uint32_t SndUpdate();
// Stops everything and makes the null device current. Safe at any time.
void SndShutdown();
void SndSetAppActive(uint32_t active);
uint32_t SndIsAppActive();
// The window record the devices read when they start (opaque here).
void SndSetWindow(void *window);
void *SndGetWindow();
// True while the null device is current (before SndInit, after SndShutdown,
// with sound off or after a failed start).
uint32_t SndIsOff();

// ---------------------------------------------------------------------------
// Playing
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HSound);

// REQUIRES: name; a fire-and-forget request does not loop. Returns 0 for
// fire and forget, else a handle even when no sound was made.
HSound SndCreate(const char16_t *name, const SndPlayRequest &request);
// REQUIRES: no bit of 0xF0001F80.
HSound SndPlay(const char16_t *name, uint32_t flags);
// A 3D sound at position; distance 0 is the default distance.
// REQUIRES: no bit of 0xF0000380.
HSound SndPlayAt(const char16_t *name, uint32_t flags, const Vec3 &position, float distance);
// Ends the handle's sound, fading its voice over fadeMs; the handle stays
// valid but empty until its owner closes it.
void SndStop(HSound sound, uint32_t fadeMs);
// Ends every sound. REQUIRES: fadeMs >= 1.
void SndStopAll(uint32_t fadeMs);
// 1 when the handle has a sound (which then takes the position), else 0.
uint32_t SndSetPosition(HSound sound, const Vec3 &position);
// A level from a caller: clamped to 0..1, NaN taken as 0.
void SndSetInstanceVolume(HSound sound, float level);
// A variable of the sound's script, by its 32-bit id. Set before the script
// is attached (the data still loading, or the sound held), it is kept and
// handed to the script when it attaches.
void SndSetVar(HSound sound, uint32_t id, int32_t value);
// Lets a sound created with kSndHeld start: at once when its data are ready,
// else when they arrive. Nothing for any other sound.
void SndStart(HSound sound);
// The sound's loudness (0 without a sound).
float SndGetLevel(HSound sound);
uint32_t SndIsAttached(HSound sound);
// The sound plays on without its handle.
void SndDetach(HSound sound);
// Where the listener stands and looks; taken only past the move and turn
// thresholds of the quality level.
void SndSetListener(const Vec3 &position, const Vec3 &facing);
// The map's queries that a voice's occlusion test asks (the map sits above
// the sound system and registers them); null: no map. The queries must
// outlive their registration.
struct SndMapQueries {
    uint32_t (*isLoaded)();
    // true with the fraction of the way at the first hit.
    bool (*lineOfSight)(const Vec3 &from, const Vec3 &to, uint32_t flags, float *fraction);
};
void SndSetMapQueries(const SndMapQueries *queries);

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------
// Levels are clamped to 0..1 and NaN is taken as 0.
void SndSetMasterVolume(float level);
void SndSetVolume(uint32_t group, float level);
float SndGetVolume(uint32_t group);
// REQUIRES: group < 5, level in 0..1.
void SndFadeVolume(uint32_t group, uint32_t ms, float level);
void SndSetQuality(int32_t level);
uint32_t SndGetQuality();
// The distance model of the 3D voices: a fall-off factor, the minimum and
// maximum distance as factors of a voice's distance, and the distance a
// voice without one takes; handed to the current device.
// REQUIRES: 0 <= falloff <= 10.
void SndSetDistanceModel(float falloff, float minFactor, float maxFactor, float defaultDistance);
// The per-category level entry points: categories keep no level of their
// own, so the query answers 0 and the setter leaves everything as it is.
int32_t SndCategoryGetLevel(uint32_t category);
void SndCategorySetLevel(uint32_t category, int32_t level);
void SndSetHardware3d(uint32_t on);
uint32_t SndGetHardware3d();
void SndSetEnvironmentEffects(uint32_t on);
uint32_t SndGetEnvironmentEffects();
void SndSetPlayInBackground(uint32_t on);
uint32_t SndGetPlayInBackground();
void SndSetSpeakerOverride(uint32_t value);
uint32_t SndGetSpeakerOverride();
bool SndHasHardware3d();
bool SndHasEax();
uint32_t SndGetSpeakerConfig();
void SndResetSettings();
uint32_t SndGetMusicLibraryState();
// 0 voices in use, 1 streamed voices, 2 scripted sounds waiting for their
// timer, 4 whole-file decodes in flight; any other kind 0.
uint32_t SndGetStat(uint32_t kind);

// Linear level (REQUIRES: 0..1) to hundredths of a decibel and back.
int32_t SndVolumeToMb(float level);
float SndMbToVolume(int32_t mb);

// ---------------------------------------------------------------------------
// Variables and callbacks
// ---------------------------------------------------------------------------
// Global variables by 32-bit id; added on first use, 0 when absent.
void SndSetGlobalVar(uint32_t id, int32_t value);
int32_t SndGetGlobalVar(uint32_t id);
uint32_t SndGlobalVarCount();
// The music context that the music scripts read. The kind is also the
// music state that the scripts keep (0 to 3; 2 while fight music plays).
void SndSetMusicContext(uint32_t kind, uint32_t id);
uint32_t SndGetMusicKind();
uint32_t SndGetMusicId();
// The effects level that gates optional effect sounds: the quality level
// (0 plays none).
uint32_t SndGetEffectsLevel();

// ---------------------------------------------------------------------------
// Music: streams queued one after another; one plays, at most one waits.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HMusic);
// Music request flags beside the play flags: the stream plays to its end
// before a later one starts; the adaptive-music library is never asked.
inline constexpr uint32_t kSndMusicPlayToEnd = 0x00008000;
inline constexpr uint32_t kSndMusicNoLibrary = 0x10000000;
// Queues the music file name (a stream is made only while sound is on) and
// returns its handle in every case. REQUIRES: name; not fire-and-forget.
HMusic SndMusicCreate(const char16_t *name, const SndPlayRequest &request);
// The stream's own level (clamped to 0..1, NaN as 0).
void SndMusicSetVolume(HMusic music, float level);
// The level a script or its sound's owner gives the stream (as above).
void SndMusicSetInstanceVolume(HMusic music, float level);
// True while the handle has a stream.
bool SndMusicIsAttached(HMusic music);
// Drops the waiting streams and fades the current one out over fadeMs (at
// most 3,500).
void SndMusicStop(uint32_t fadeMs);
// Drops the waiting streams and stops the current one with its own fade.
void SndMusicStopAll();
void SndSetMapVar(uint32_t value);
using SndCallback = void (*)(void *userData);
// REQUIRES: callback.
void SndRegisterCallback(SndCallback callback, uint32_t id, void *userData);
void SndUnregisterCallback(uint32_t id);
void SndInvokeCallback(uint32_t id);
// The same registry under the names the game modules use for the events
// that sound scripts raise (a music script's event id).
inline void SndRegisterEventCallback(SndCallback callback, uint32_t eventId, void *data) {
    SndRegisterCallback(callback, eventId, data);
}
inline void SndUnregisterEventCallback(uint32_t eventId) {
    SndUnregisterCallback(eventId);
}
