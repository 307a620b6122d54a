// Client preferences: the process-wide store of user settings.
//
// Every preference belongs to one storage: the account (kept by the auth
// server as the account blob), the character (kept by the game server as the
// character blob) or the local machine (the profile section "Prefs" of
// archive file 3). The store is filled with defaults and the local file by
// PrefLoad, later with the blobs the servers send; setters store, broadcast
// and schedule a save of the item's storage.
//
// Thread rules: the store belongs to the game's event context; PrefLoad runs
// on the main thread before that context exists. No lock. Every public
// operation below asserts that the store is loaded and that its index lies
// inside its table.
#pragma once

#include <cstdint>

#include "App/PrefNeighbours.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"

inline constexpr uint32_t kPrefValueCount = 8;
inline constexpr uint32_t kPrefStringCount = 3;
inline constexpr uint32_t kPrefFlagCount = 93;
inline constexpr uint32_t kPrefEnumCount = 41;
inline constexpr uint32_t kPrefWindowCount = 102;
inline constexpr uint32_t kPrefKeyCount = 117;
inline constexpr uint32_t kPrefStringMax = 256;  // characters with the terminator

enum PrefStorage : uint32_t { kPrefAccount = 0, kPrefCharacter = 1, kPrefLocal = 2 };

// Value selections (indexes of the value table).
enum : uint32_t {
    kPrefValueCharSortOrder = 0,
    kPrefValueMultiSample = 1,
    kPrefValueReflections = 2,
    kPrefValueShaderQuality = 3,
    kPrefValueShadowQuality = 4,
    kPrefValueTerrainQuality = 5,
    kPrefValueUiScale = 6,
    kPrefValueFpsLimit = 7,
};

// Flags (indexes of the flag table), those named outside.
enum : uint32_t {
    kPrefFlagLanguageAudioMatchText = 19,
    kPrefFlagPostProcess = 44,
    kPrefFlagWindowed = 46,
    kPrefFlagSoundEax = 54,
    kPrefFlagSoundGlobalFocus = 55,
    kPrefFlagSoundHardware3d = 56,
    kPrefFlagVerticalSync = 65,
    kPrefFlagSoundOptimizeStereo = 78,
    kPrefFlagWindowedFullscreen = 83,
    kPrefFlagNoLod = 84,
};

enum : uint32_t { kPrefStringEmail = 0, kPrefStringSlotOrder = 1, kPrefStringSecurityCharacterName = 2 };

// Enumerated numbers (indexes of the enumeration table), those named outside.
enum : uint32_t {
    kPrefEnumAutoTournPartySort = 0,
    kPrefEnumDistrictLanguage = 3,  // the last visited district's language
    kPrefEnumDistrictRegion = 4,    // the last visited district's region
    kPrefEnumDistrictLanguageNonInt = 5,  // ... outside the international districts
    kPrefEnumDistrictRegionNonInt = 6,
    kPrefEnumFullscreenGamma = 8,
    kPrefEnumLanguage = 10,
    kPrefEnumLanguageAudio = 11,
    kPrefEnumLastDevice = 12,
    kPrefEnumRefresh = 13,
    kPrefEnumScreenSizeX = 14,
    kPrefEnumScreenSizeY = 15,
    kPrefEnumSoundQuality = 19,
    kPrefEnumTerritory = 21,
    kPrefEnumTextureLod = 22,
    kPrefEnumTexFilterMode = 23,
    kPrefEnumVolBackground = 24,
    kPrefEnumVolDialog = 25,
    kPrefEnumVolEffect = 26,
    kPrefEnumVolMusic = 27,
    kPrefEnumVolUi = 28,
    kPrefEnumWindowPosX = 30,
    kPrefEnumWindowPosY = 31,
    kPrefEnumWindowSizeX = 32,
    kPrefEnumWindowSizeY = 33,
    kPrefEnumCameraFov = 36,
    kPrefEnumCameraRotationSpeed = 37,
    kPrefEnumScreenBorderless = 38,
    kPrefEnumVolMaster = 39,
};

// A window's placement: flag bit 0 shown, bits 1..5 placement mode; two
// coordinates per axis (c1, c3 horizontal; c2, c4 vertical).
struct PrefWindowRecord {
    uint32_t flags;
    float c1, c2, c3, c4;
};
static_assert(sizeof(PrefWindowRecord) == 20, "a window record is 20 bytes");

// UI broadcasts of changed items (UI_MSG_PREF_*): data {index, new value};
// a window's broadcast carries the window and its stored record.
struct PrefWindowMsg {
    uint32_t window;
    const PrefWindowRecord *record;
};

// The first call marks the store loaded, applies the defaults and reads the
// local file; later calls do nothing.
void PrefLoad();
// Drops the pending account and character saves and returns windows and the
// account and character preferences to their defaults; local ones stay.
void PrefResetDefaults();
// Writes the local file at once when the store is loaded and a local save
// is scheduled; otherwise nothing.
void PrefFlushLocal();

uint32_t PrefGetFlag(uint32_t index);
void PrefSetFlag(uint32_t index, uint32_t value);
// The allowed value at the stored selection (a selection outside the list
// reads as position 0).
uint32_t PrefGetValue(uint32_t index);
// Selects the first position holding value, position 0 when none does.
void PrefSetValue(uint32_t index, uint32_t value);
const char16_t *PrefGetString(uint32_t index);
// REQUIRES: text not null. Keeps at most 255 characters.
void PrefSetString(uint32_t index, const char16_t *text);
uint32_t PrefGetEnum(uint32_t index);
// A strict enumeration's value must lie inside its range (asserts after a
// log line otherwise); others are passed through their range.
void PrefSetEnum(uint32_t index, uint32_t value);
// The code of a mapped enumeration's value; the stored value otherwise.
uint32_t PrefGetEnumCode(uint32_t index);
void PrefGetWindow(uint32_t window, PrefWindowRecord *out);
void PrefSetWindow(uint32_t window, const PrefWindowRecord *record);
uint32_t PrefGetWindowShown(uint32_t window);
void PrefSetWindowShown(uint32_t window, uint32_t shown);
void PrefResetWindow(uint32_t window);
uint32_t PrefIsWindowDefault(uint32_t window);
const uint32_t *PrefGetKeyBindings();
// REQUIRES: count == 117.
void PrefSetKeyBindings(uint32_t count, const uint32_t *table);

// 3 in login regions 5 and 6; else 2 with flag 2 set; 1 with flag 3 clear;
// else 0. Setting stores flags 2 and 3 (level 3 cannot be chosen).
uint32_t PrefGetChatFilterLevel();
void PrefSetChatFilterLevel(uint32_t level);

// The hardware probe: settings derived from the graphics device's
// capability word, video memory and two capability counts.
struct PrefHardwareCaps {
    uint32_t caps;
    uint64_t videoMemory;  // bytes
    uint32_t a, b;
};
struct PrefHardwareResults {
    uint32_t reflections, terrainQuality, shadowQuality, postProcess, sixth, textureLod;
};
void PrefProbeFromCaps(const PrefHardwareCaps *caps, PrefHardwareResults *out);
// The registered device query supplies the figures: with a device present
// the device's own; without one the chosen back end's capability word and
// video memory, and both counts are 1. With no query registered every
// figure is 0, which gives the lowest results.
void PrefProbeHardware(uint32_t devicePresent, PrefHardwareResults *out);
// Fills *out (cleared by the caller) from the current device when
// devicePresent is nonzero and one exists, and returns 1; else fills the
// capability word and video memory from the device-less query and returns 0.
using PrefDeviceQuery = uint32_t (*)(uint32_t devicePresent, PrefHardwareCaps *out);
// The graphics core registers its reader with its first back end; null
// takes it away.
void PrefSetDeviceQuery(PrefDeviceQuery query);

// The account session that keeps the account blob and knows the login
// region; the server client layer registers it at its start and clears it
// at its end (null entries: no upload, region 0).
struct PrefSessionServices {
    uint32_t (*uploadAccountBlob)(uint32_t size, const void *bytes);
    int32_t (*loginRegion)();
};
void PrefSetSessionServices(const PrefSessionServices *services);

// The frame system, a floor above the store, hears its changes: the program
// registers the frame system's UI message broadcast (data: the changed
// item's two words, or the window and its record) and its key map, which
// takes the 117 key bindings whenever they are set or loaded. Null entries:
// broadcasts reach no one and the bindings stay in the store.
struct PrefFrameServices {
    void (*sendUiMsg)(uint32_t code, const void *data);
    void (*setKeyMap)(uint32_t count, const uint32_t *table);
};
void PrefSetFrameServices(const PrefFrameServices *services);

// Between a window record and the frame system's placement record.
void PrefWindowToPlacement(const PrefWindowRecord *record, FrPlacement *out);
// Starts from the window's stored record (its shown bit stays).
void PrefWindowFromPlacement(uint32_t window, const FrPlacement *placement, PrefWindowRecord *out);

// Blobs from the servers. REQUIRES: not (size == 0 and blob != null).
void PrefLoadAccountBlob(uint32_t size, const void *blob);
void PrefLoadCharacterBlob(uint32_t size, const void *blob);

// ---------------------------------------------------------------------------
// Preference blobs (docs/formats/prefblob.md).
// ---------------------------------------------------------------------------
inline constexpr uint16_t kPrefBlobAccountVersion = 8;
inline constexpr uint16_t kPrefBlobCharacterVersion = 5;

// Builds the blob of a storage (account or character) from the store into
// out (appended after what it holds).
void PrefBlobBuild(uint32_t storage, CArray<uint8_t> *out);
// Builds the blob of a storage and hands it to its server connection.
void PrefBlobWrite(uint32_t storage);
// Reads a blob of a storage into the store without scheduling saves. A
// damaged blob stops at its first failing record, keeping what was stored; a
// newer or unconvertible version is ignored.
void PrefBlobRead(uint32_t storage, uint32_t size, const void *blob);

// A versioned-blob conversion step: writes the blob of the next version into
// out (found empty); 1, or 0 on failure.
using BlobUpgradeStep = uint32_t (*)(uint32_t size, const uint8_t *bytes, void *context, CArray<uint8_t> *out);
// Runs the steps from version `from` up to `to` (steps[v] converts version v;
// null: none); returns the version reached, the blob of which is in out.
uint32_t BlobUpgrade(uint32_t size, const uint8_t *bytes, uint32_t from, uint32_t to, const BlobUpgradeStep *steps,
                     void *context, CArray<uint8_t> *out);
