// The cinematic client's context, the handlers of the server's cinematic
// messages and the world the client reaches, for the module's own files and
// its tests.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Engine/Agent/AgApi.h"

inline constexpr uint32_t kCiCliScriptGrowth = 256;
inline constexpr uint32_t kCiCliChunkBytes = 1024;
inline constexpr uint32_t kCiCliNameChars = 80;  // room, terminator included
// The script buffer's bound: chunks come from the server, and one script
// may not ask for more memory than this. A script past it is dropped whole
// when its empty chunk arrives.
inline constexpr uint32_t kCiCliMaxScriptBytes = 4u << 20;

// Slot 12: zero at creation.
struct CiCliContext {
    uint32_t cinematicAgent = 0;
    CiCliScript *script = nullptr;
    CArray<uint8_t> scriptBuffer{kCiCliScriptGrowth};
    // The chunks of the script being collected ran past the bound.
    bool scriptTooLong = false;
    // The running cinematic has begun (its modes are on and must go off).
    bool begun = false;
    // The running cinematic's camera was unusable once and said so.
    bool cameraLogged = false;
};

// The current context's record; null when there is none.
CiCliContext *CiCliFindContext();

// Handlers, one a server code (int8 and int16 fields arrive zero-extended).
void CiCliOnMsg100();
void CiCliOnMsg101(uint32_t a, uint32_t b);
void CiCliOnMsg102(uint32_t scene);
void CiCliOnMsg103(uint32_t flag);
void CiCliOnMsg104(uint32_t token, uint32_t agentId, const char16_t *name);
void CiCliOnMsg105();
void CiCliOnMsg106(uint32_t count, const uint8_t *bytes);
void CiCliOnMsg107();
// Client message 105: the skip request.
void CiCliMsgSend105();

// The agent-type callback of type 5.
AgEventHandler CiCliAgentCreate(uint32_t agentId, uint32_t flag, uint32_t *data);

// What the client switches and tells when a cinematic begins and ends.
struct CiCliClientWorld {
    // data: a pointer to the payload, or the start value itself.
    void (*postUi)(uint32_t code, uintptr_t data);
    uint32_t (*mapId)();
    void (*mapCinematicMode)(uint32_t on);
    void (*avatarsBegin)();
    void (*avatarsEnd)();
    void (*downloaderCinematicMode)(uint32_t on);
    void (*sendSkip)();
    // A script object from the collected bytes (never null).
    CiCliScript *(*createScript)(const uint8_t *bytes, uint32_t size);
};

#if VD_TEST_BUILD
// Null members keep the real one; null table: back to the real world.
void CiCliSetWorldForTest(const CiCliClientWorld *world);
// The stubs hand their fields to the probe in place of the handlers.
using CiCliMsgProbe = void (*)(const void *handler, const uint32_t *words, uint32_t count);
void CiCliMsgSetProbeForTest(CiCliMsgProbe probe);
#endif
