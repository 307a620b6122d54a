// The gadget client's context, its gadget records and the handlers of the
// server messages, for the module's own files and its tests.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/Gadget/GdCliApi.h"
#include "Engine/Agent/AgApi.h"

inline constexpr uint32_t kGdCliPropSlot = 14;
inline constexpr uint32_t kGdCliDefGrowth = 16;
// Definition indices come from the server: the table never grows past this
// many entries, so one message cannot ask for gigabytes.
inline constexpr uint32_t kGdCliMaxDefs = 65536;
// The long text buffer's bound in UTF-16 units, terminator included.
inline constexpr uint32_t kGdCliMaxLongText = 65536;
inline constexpr uint32_t kGdCliNameChars = 32;  // room, terminator included
inline constexpr uint32_t kGdCliTextChars = 122;

// One per agent of type 2, from its creation to its removal event.
struct GdCliGadget {
    uint32_t agentId;
    uint32_t defFlags;  // the definition's flags at creation; bit 0: no avatar calls
    uint32_t defIndex;
    uint32_t state;     // the last 0x118 value
    char16_t *name;     // owned, null = none
};

// Slot 14: zero at creation.
struct GdCliContext {
    CArray<GdCliGadgetDef> defs{kGdCliDefGrowth};
    CArray<GdCliGadget *> byAgent{64};  // indexed by agent id
};

// The current context's record; fatal when there is none.
GdCliContext *GdCliGetContext();
// The gadget record of a type-2 agent the agent client knows; null (the
// message is then ignored) otherwise.
GdCliGadget *GdCliGadgetOf(uint32_t agentId);

// What the client asks of the agents, the mission teams and the map, and
// where its UI messages go.
struct GdCliWorld {
    void (*postUi)(uint32_t code, const void *payload);
    // The character client's poster of UI message 0x100000a0.
    void (*postNotice)(uint32_t a, const char16_t *text, uint32_t c, uint32_t d);
    // The agent's type, 0 when the agent client does not know it.
    uint32_t (*agentType)(uint32_t agentId);
    uint32_t (*mapLoaded)();
    uint32_t (*isTeamKey)(uint32_t key);
    uint32_t (*teamFindEntry)(uint32_t key, uint32_t n);
    uint32_t (*teamEntryGroup)(uint32_t index);
    const uint32_t *(*teamEntryExtra)(uint32_t index);
    void (*propPlayAnimation)(uint32_t propId, uint32_t animationId, uint32_t flags);
    void (*propSetTeamColor)(uint32_t propId, const ColorShift *record);
    void (*propResetColor)(uint32_t propId, uint32_t channel);
    void (*propSetPaintCallback)(uint32_t propId, uint32_t data, void (*callback)(HGrTexture, uint32_t, uint32_t));
    void (*propSetPathFlag)(uint32_t propId, uint32_t element, uint32_t clear);
    void (*propSetSightState)(uint32_t propId, uint32_t state);
    void (*drawEmblem)(HGrTexture texture, const uint32_t emblem[7], uint32_t team);
    void (*adjustColors)(HGrTexture texture, const ColorShift *record);
};

#if VD_TEST_BUILD
// Null members keep the real one; null table: back to the real world.
void GdCliSetWorldForTest(const GdCliWorld *world);
// The stubs hand their fields to the probe in place of the handlers.
using GdCliMsgProbe = void (*)(const void *handler, const uint32_t *words, uint32_t count);
void GdCliMsgSetProbeForTest(GdCliMsgProbe probe);
#endif

// The world the client reaches (the test build can replace it).
const GdCliWorld &GdCliGetWorld();

// The gadget prop animation table: sequence ids by the message's animation
// number (entry 0 is 0; entry 9 the idle sequence gadget avatars start with).
inline constexpr uint32_t kGdCliPropAnimations[] = {
    0, 0x35e6ae29, 0x6ebf21c4, 0, 0, 0, 0, 0, 0, 0x36f05e31,
};

// Handlers, one a server code (int8 and int16 fields arrive zero-extended).
void GdCliOnMsg10a(uint32_t defIndex, uint32_t modelFileId, uint32_t flags, uint32_t scale, const char16_t *name);
void GdCliOnMsg10b(uint32_t defIndex);
void GdCliOnMsg10c(uint32_t value, const char16_t *text);
void GdCliOnMsg10d(uint32_t a, const char16_t *text, uint32_t c, uint32_t d);
void GdCliOnMsg10e(const char16_t *chunk);
void GdCliOnMsg10f(uint32_t value);
void GdCliOnMsg110(uint32_t agentId);
void GdCliOnMsg111(uint32_t prop, uint32_t animation, uint32_t flags);
void GdCliOnMsg112(uint32_t prop, uint32_t team);
void GdCliOnMsg113(uint32_t prop, uint32_t teamKey);
void GdCliOnMsg114(uint32_t prop, uint32_t states, uint32_t mask);
void GdCliOnMsg115(uint32_t agentId, uint32_t team);
void GdCliOnMsg116(uint32_t agentId, const char16_t *name);
void GdCliOnMsg117(uint32_t agentId, uint32_t teamKey);
void GdCliOnMsg118(uint32_t agentId, uint32_t state);

// The agent-type callback of type 2 or 3.
AgTypeCreateFn GdCliAgentFactory(uint32_t type);

#if VD_TEST_BUILD
// The long text collected so far (null when empty).
const char16_t *GdCliLongTextForTest();
#endif
