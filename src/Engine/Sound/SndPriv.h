// The sound system's test hooks, for its tests only.
#pragma once

#include <cstdint>

#include "Engine/Sound/SndApi.h"

#if VD_TEST_BUILD
// Everything back to the process start (the call record emptied; open sound
// objects stay open).
void SndResetForTest();
// The sound objects' part of it.
void SndObjectsResetForTest();

// One call of the sound objects' interface as the null device saw it.
enum SndCallKind : uint32_t {
    kSndCallPlay,
    kSndCallPlayAt,
    kSndCallSetPosition,
    kSndCallSetVar,
    kSndCallStop,
    kSndCallSetVolume,
    kSndCallSetListener,
    kSndCallUpdate,
    kSndCallMapReset,
};
struct SndCall {
    SndCallKind kind;
    uint32_t sound;          // serial number of the sound object (0: none)
    char16_t name[64];       // Play, PlayAt: the name (cut to 63 units)
    uint32_t flags;          // Play, PlayAt
    Vec3 position;           // PlayAt, SetPosition, SetListener
    Vec3 direction;          // SetListener
    float value;             // PlayAt: distance; SetVolume: volume
    uint32_t id;             // SetVar: variable id
    int32_t varValue;        // SetVar
    uint32_t milliseconds;   // Stop, MapReset
};
// The calls since the last reset, oldest first.
uint32_t SndCallCountForTest();
const SndCall &SndCallForTest(uint32_t index);
// The serial number of a sound object (1 for the first made after a reset).
uint32_t SndSerialForTest(HSound sound);
// The sound object's last variable value of id (0 when never set).
int32_t SndVarForTest(HSound sound, uint32_t id);
// Sound objects not yet closed.
uint32_t SndOpenCountForTest();
// Ends a sound as if its voice had finished playing.
void SndEndForTest(HSound sound);
#endif
