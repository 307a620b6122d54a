// The game flow's inside: the rejoin record's byte form, and the table of
// what the flow reaches outside the module (the auth-server layer, the event
// context, the map, the preferences, archive file 11, the game messages it
// sends and the resets of the other client-state modules). Only the mission
// client and its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/exe/ExeNet.h"
#include "Client/Mission/MsCliFlowApi.h"

// ---------------------------------------------------------------------------
// The rejoin record: 73 bytes, little-endian, packed
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMsCliRejoinFileId = 11;
inline constexpr uint32_t kMsCliRejoinBytes = 73;
inline constexpr uint32_t kMsCliRejoinVersion = 1;
inline constexpr uint32_t kMsCliRejoinMinutes = 10;  // valid from the minute written to ten after

struct MsCliRejoinRecord {
    uint32_t build;
    uint32_t serviceKind;
    uint32_t mapId;
    uint32_t flag;
    uint8_t address[24];
    uint32_t wordA;
    uint32_t wordB;
    uint8_t key[16];
    uint32_t minutes;  // since 2001-01-01
};
// Writes the version, the fields and the CRC-32 of bytes 0..68.
void MsCliRejoinEncode(const MsCliRejoinRecord &record, uint8_t out[kMsCliRejoinBytes]);
// 1 and the fields when the bytes are a record of exactly 73 bytes, version
// 1, of this build, with a matching CRC, written at most ten minutes before
// now (and not after it); else 0 and out untouched.
uint32_t MsCliRejoinDecode(const uint8_t *bytes, uint32_t size, uint32_t build, uint32_t nowMinutes,
                           MsCliRejoinRecord *out);

// ---------------------------------------------------------------------------
// The flow's world
// ---------------------------------------------------------------------------
// The modules the leave-game reset reaches after the mission context, in
// order.
inline constexpr uint32_t kMsCliResetSteps = 8;

struct MsCliFlowWorld {
    // Word 3 of the map's record. REQUIRES: mapId < 877.
    uint32_t (*mapType)(uint32_t mapId);
    uint32_t (*mapIsLoaded)();
    uint32_t (*minutes)();
    uint32_t (*build)();
    uint32_t (*prefEnum)(uint32_t index);
    // The auth-server layer.
    void (*requestEnter)();
    void (*requestTravel)(uint32_t serviceKind, uint32_t mapId, uint32_t target, int32_t district, const char16_t *name,
                          const uint8_t key[16], const uint8_t block[16], uint32_t connectWord);
    void (*requestConnect)(uint32_t serviceKind, uint32_t mapId, const ExeNetAddr *address, uint32_t wordA,
                           uint32_t travelStamp, uint32_t wordB);
    void (*cancel)(uint32_t kind);  // 15 travel, 16 connect
    int (*gameLeave)();
    void (*setRegion)(int32_t region);
    // The event context.
    void (*setMapId)(uint32_t mapId);
    void (*timerStart)();  // the rejoin timer: 60 s, repeating
    void (*timerStop)();
    // Client messages 143, 144, 151 (no arguments) and 152 {a, b}.
    void (*send)(uint32_t code, uint32_t a, uint32_t b);
    // Archive file 11: the size read (at most room bytes copied; 0 when
    // absent), a write (false when the file cannot be opened), a delete.
    uint32_t (*readRejoin)(uint8_t *out, uint32_t room);
    bool (*writeRejoin)(const uint8_t *bytes, uint32_t size);
    void (*deleteRejoin)();
    // AcctCliGameEnd, CiCliReset, CommCliReset, PyCliReset, ChCliReset,
    // ItCliReset, GuCliClearGuildTable, TrdCliReset.
    void (*resets[kMsCliResetSteps])();
};
const MsCliFlowWorld &MsCliFlowRealWorld();
// The table in force.
const MsCliFlowWorld &MsCliFlowGetWorld();

// The rejoin timer's work: the record is written again.
void MsCliRejoinTimerFired();

#if VD_TEST_BUILD
// Installs a table (null: the real one).
void MsCliFlowSetWorldForTest(const MsCliFlowWorld *world);
// The notification handler as the event context runs it: code, then data.
void MsCliFlowNotifyForTest(uint32_t code, const void *data, uint32_t size);
#endif
