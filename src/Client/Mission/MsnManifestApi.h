// The map manifest: the game server lists the data files a map needs, the
// client queues them with the content downloader before the map is drawn,
// and remembers per map the manifest version it fetched so that it only asks
// for manifests that changed. The remembered versions live in a small chunk
// file in the data archive (archive file 5, type 4, chunks 0, 1 and 2).
//
// The game server's manifest messages reach this module through one entry
// point each, taking the decoded fields; the mission message table calls
// them. Server fields that break the module's rules (a map id above 876, a
// phase above 1, phase bytes with no phase started, a kind above 3, an
// undecodable phase buffer) are logged and the message dropped.
//
// Thread rules: the game's event context only. No locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"

inline constexpr uint32_t kMsnMapCount = 877;          // map ids 0..876
inline constexpr uint32_t kMsnKnownMapsBytes = 112;     // bit n of byte n / 8 for map n
inline constexpr uint32_t kMsnManifestFileId = 5;       // archive file of the cache
inline constexpr uint32_t kMsnManifestRiffType = 4;
inline constexpr uint32_t kMsnManifestKindNone = 4;
inline constexpr uint32_t kMsnPhaseNone = 2;
inline constexpr uint32_t kMsnPhaseBytesMax = 1024;    // bytes of one 0x198

// {count, pointer to the file ids}: the skill files of a team instance's
// manifest, posted when its kind-0 download completed.
struct MsnSkillFilesMsg {
    uint32_t count;
    const uint32_t *fileIds;
};

// ---------------------------------------------------------------------------
// The phase buffer: u16 count (room only), u32 first id, then one step per
// further id: b < 254 adds b + 1; 254 + u16 v adds v + 255; 255 + u32 v adds
// v. Appends the ids to out and returns 1; a malformed buffer (a non-empty
// one of fewer than 2 bytes, fewer than 6 with a non-zero count, a step past
// the end) appends nothing and returns 0. An empty buffer or count 0 is an
// empty list. REQUIRES: out not null; data not null when size is non-zero.
// ---------------------------------------------------------------------------
uint32_t MsnManifestDecode(const uint8_t *data, uint32_t size, CArray<uint32_t> *out);

// ---------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------
// Loads archive file 5 once (after start-up or a reset); a missing or damaged
// file gives an empty cache marked dirty.
void MsnManifestLoad();
// Writes the cache when loaded and dirty.
void MsnManifestSave();
// Versions 0, reset time 0, known set cleared, dirty; the next use loads.
void MsnManifestReset();
// Clears the known set (the chat language changed) and saves.
void MsnManifestClearKnown();
// Sends 154 for the oldest queued map, or 153 with the known set.
void MsnManifestSendNext();
// Leave-game: cancels a download in flight, saves and resets the cache.
void MsnManifestStop();
// Fills the skill file set once: the file ids the skill records name.
void MsnSkillFilesBuild();

// Queries (the message table's 153 and tests).
uint32_t MsnManifestIsKnown(uint32_t mapId);
uint32_t MsnManifestGetVersion(uint32_t mapId);
const uint8_t *MsnManifestGetKnownMaps();  // 112 bytes
uint32_t MsnManifestGetKindInFlight();      // 0..3, 4 none
uint32_t MsnManifestGetPhase();             // 0, 1, 2 none
uint32_t MsnManifestGetQueueCount();
uint32_t MsnSkillFileSetCount();

// ---------------------------------------------------------------------------
// Server messages
// ---------------------------------------------------------------------------
// 0x1a1: count <= 16 pairs {map id, version}.
void MsnManifestOnKnownVersions(uint32_t count, const int32_t *mapIds, const uint32_t *versions);
// 0x19a {int8 phase}.
void MsnManifestOnPhase(int32_t phase);
// 0x198 {count <= 1024, bytes}.
void MsnManifestOnPhaseBytes(uint32_t count, const uint8_t *bytes);
// 0x199 {int8 kind, int16 map id, int32 version}.
void MsnManifestOnEnd(int32_t kind, int32_t mapId, uint32_t version);
// 0x190 in a district instance: loads the cache and sends the first request.
void MsnManifestBegin();

// ---------------------------------------------------------------------------
// What the module reaches outside itself. The real table uses the downloader,
// the composite models, the skill records and archive file 5; its sends go to
// the senders the message table installs (dropped with a log line before).
// Tests install their own.
// ---------------------------------------------------------------------------
struct MsnManifestSender {
    void (*knownMaps)(const uint8_t *bits, uint32_t count);  // 153
    void (*request)(int32_t mapId);                          // 154
    void (*kindDone)();                                      // 142
};
void MsnManifestSetSender(const MsnManifestSender *sender);

struct MsnManifestWorld {
    uint32_t (*instanceType)();
    void (*queueFiles)(uint32_t count, const uint32_t *fileIds, uint32_t flags);
    uint32_t (*addCallback)(uint32_t (*fn)(), uint32_t whenComplete);
    void (*removeCallback)(uint32_t (*fn)());
    void (*cancelQueued)();
    uint32_t (*isRestricted)();
    void (*compositeAddAll)(CArray<uint32_t> *files);
    void (*compositeAdd)(uint32_t count, const uint32_t *ids, CArray<uint32_t> *files);
    // The two archive file ids a skill record names (0 = none).
    void (*skillFiles)(uint32_t skill, uint32_t out[2]);
    // The cache file's whole content: false when it cannot be read.
    bool (*readCache)(CArray<uint8_t> *out);
    // false when the file cannot be opened for writing.
    bool (*writeCache)(const uint8_t *data, uint32_t size);
    uint64_t (*now)();  // FILETIME
    void (*postUi)(uint32_t code, uintptr_t data);
};
const MsnManifestWorld &MsnManifestRealWorld();
// Installs a table (null: the real one) and clears every state.
void MsnManifestSetWorld(const MsnManifestWorld *world);
