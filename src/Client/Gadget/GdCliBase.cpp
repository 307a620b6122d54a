// The gadget agents (types 2 and 3) and the handlers of the server's gadget
// messages: definitions, texts, gadget states and names, and the commands
// for gadgets built into the map. Every field is outside input: a message
// about an agent that is no known gadget is ignored, and one that breaks a
// handler's rule is logged at level 2 and dropped.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Gadget/GdCliInt.h"
#include "Const/ConstApi.h"

namespace {

// The text accumulation buffer: lives from the first chunk to the 0x10f
// that hands it out; one terminated string at all times.
CArray<char16_t> g_gdLongText(128);

// Turns gadget messages into context records, avatar calls, UI posts and map prop commands.
// Definitions are kept by index; when a type 2 agent is created, its record copies the
// definition's flags, and that copy decides for the record's whole life whether avatar calls are
// made. Later messages find the record by agent id, and the agent's removal event frees it. Text
// chunks gather in a buffer that lives outside the context until a closing message posts and
// empties it. Prop commands use no gadget record but need a loaded map.
uint32_t GdHasAvatar(const GdCliGadget *gadget) {
    return (gadget->defFlags & kGdCliDefNoAvatar) ? 0 : 1;
}

// A definition that exists from now on; null (with a line) past the bound.
GdCliGadgetDef *GdDefCovering(const char *handler, uint32_t defIndex) {
    // Index 65535 is the last one accepted and asks for a count of 65536, the bound itself.
    if (defIndex >= kGdCliMaxDefs) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: gadget definition %u beyond the %u kept, dropped", handler, defIndex,
                       kGdCliMaxDefs);
        return nullptr;
    }
    GdCliContext *context = GdCliGetContext();
    ArraySetCount(&context->defs, defIndex + 1, 1);
    return &context->defs[defIndex];
}

// The name is replaced only by a name with characters.
void GdTakeName(char16_t **slot, const char16_t *name) {
    if (!name || !*name)
        return;
    // Copied before the old name is freed, so the slot's old text may even be the source.
    char16_t *copy = StrDupW(name);
    MemFree(*slot);
    *slot = copy;
}

// Shared gate of the prop handlers: the map's prop functions are not called unless a map is
// loaded.
uint32_t GdPropCommandsOk(const char *handler) {
    if (GdCliGetWorld().mapLoaded())
        return 1;
    LogRateLimited(2, __FILE__, __LINE__, "%s: a prop command without a map, dropped", handler);
    return 0;
}

void GdGadgetOnEvent(const AgEventFields *event) {
    // Reads the slot directly instead of through GdCliGetContext, so an event that arrives without
    // a context is logged and not fatal.
    auto *context = static_cast<GdCliContext *>(PropGet(kGdCliPropSlot));
    const uint32_t agentId = event->agentId;
    GdCliGadget *gadget = context && agentId < context->byAgent.count ? context->byAgent[agentId] : nullptr;
    if (!gadget) {
        LogRateLimited(2, __FILE__, __LINE__, "GdCliBase.cpp: an event of gadget agent %u without its record", agentId);
        return;
    }
    if (event->kind == kAgEventCreated) {
        if (GdHasAvatar(gadget))
            AvGadgetAgentCreate(agentId, gadget->defIndex);
    } else if (event->kind == kAgEventRemoved) {
        // The flags were copied at creation, so this test gives the same answer as at the created
        // event, and avatar creation and removal stay paired even if the definition's flags
        // changed in between.
        if (GdHasAvatar(gadget))
            AvGadgetAgentRemove(agentId);
        // The entry is cleared before the record is freed: lookups then find null, and a new agent
        // with the same id passes the creation assertion.
        context->byAgent[agentId] = nullptr;
        MemFree(gadget->name);
        delete gadget;
    }
}

// Runs before the created event, which needs the record made here. An unknown definition is logged
// but not refused: the gadget gets flags 0, and so an avatar, and keeps the index, so its name can
// still be found once the definition arrives.
AgEventHandler GdGadgetCreate(uint32_t agentId, uint32_t defIndex, uint32_t *data) {
    GdCliContext *context = GdCliGetContext();
    // The agent module refuses larger ids at the message boundary.
    ASSERTMSG(agentId != 0 && agentId <= kAgMaxAgentId, "GdCliBase.cpp: gadget agent id outside the agent tables");
    ArraySetCount(&context->byAgent, agentId + 1, 1);
    ASSERTMSG(!context->byAgent[agentId], "GdCliBase.cpp: a second gadget for one agent");
    const GdCliGadgetDef *def = GdCliGadgetFindDef(defIndex);
    if (!def)
        LogRateLimited(2, __FILE__, __LINE__, "GdCliBase.cpp: gadget agent %u of definition %u, which does not exist",
                       agentId, defIndex);
    context->byAgent[agentId] = new GdCliGadget{agentId, def ? def->flags : 0, defIndex, 0, nullptr};
    *data = agentId;
    return GdGadgetOnEvent;
}

void GdInertOnEvent(const AgEventFields *) {}

// Agents of type 3 get no record and a handler that ignores events, so the gadget lookups answer
// null for them.
AgEventHandler GdInertCreate(uint32_t, uint32_t, uint32_t *data) {
    *data = 0;
    return GdInertOnEvent;
}

}  // namespace

AgTypeCreateFn GdCliAgentFactory(uint32_t type) {
    return type == 2 ? GdGadgetCreate : GdInertCreate;
}

// ---------------------------------------------------------------------------
// Definitions and texts
// ---------------------------------------------------------------------------
void GdCliOnMsg10a(uint32_t defIndex, uint32_t modelFileId, uint32_t flags, uint32_t scale, const char16_t *name) {
    GdCliGadgetDef *def = GdDefCovering("GdCliOnMsg10a", defIndex);
    if (!def)
        return;
    def->modelFileId = modelFileId;
    def->flags = flags;
    def->scale = scale;
    GdTakeName(&def->name, name);
}

// Replaces the whole flag word, so the selectable bits 0x2 and 0x4 go too. Model, scale and name
// stay as they were.
void GdCliOnMsg10b(uint32_t defIndex) {
    if (GdCliGadgetDef *def = GdDefCovering("GdCliOnMsg10b", defIndex))
        def->flags = kGdCliDefNoAvatar;
}

void GdCliOnMsg10c(uint32_t value, const char16_t *text) {
    const GdCliTextMsg msg{value, text};
    GdCliGetWorld().postUi(UI_MSG_GADGET_TEXT, &msg);
}

void GdCliOnMsg10d(uint32_t a, const char16_t *text, uint32_t c, uint32_t d) {
    GdCliGetWorld().postNotice(a, text, c, d);
}

// Appends one chunk. With "ab" stored the count is 3 and the write position 2; the chunk "cd"
// makes the count 5, fills positions 2 and 3 and puts the terminator at 4. An empty buffer starts
// at position 0.
void GdCliOnMsg10e(const char16_t *chunk) {
    const uint32_t length = StrLenW(chunk);
    // The chunk goes where the terminator stood.
    const uint32_t at = g_gdLongText.count ? g_gdLongText.count - 1 : 0;
    // Summed in 64 bits so that the addition cannot wrap. A chunk that doesn't fit is dropped
    // whole, and the text gathered so far stays.
    if (uint64_t(at) + length + 1 > kGdCliMaxLongText) {
        LogRateLimited(2, __FILE__, __LINE__, "GdCliOnMsg10e: a long text past %u units, chunk dropped",
                       kGdCliMaxLongText);
        return;
    }
    ArrayGrow(&g_gdLongText, at + length + 1, at + length + 1);
    for (uint32_t i = 0; i < length; ++i)
        g_gdLongText[at + i] = chunk[i];
    g_gdLongText[at + length] = 0;
}

// With no chunk gathered, the message goes out with a null text.
void GdCliOnMsg10f(uint32_t value) {
    // The speech message of the character client, with the value as its kind.
    const ChCliAgentSpeechMsg msg{value, 0, g_gdLongText.count ? g_gdLongText.data : nullptr};
    GdCliGetWorld().postUi(UI_MSG_AGENT_SPEECH, &msg);
    // Emptied after the post, because the message points straight into the buffer. The next chunk
    // then starts a new text.
    ArrayDestroy(&g_gdLongText);
}

// ---------------------------------------------------------------------------
// Gadget agents
// ---------------------------------------------------------------------------
void GdCliOnMsg110(uint32_t agentId) {
    GdCliGadget *gadget = GdCliGadgetOf(agentId);
    if (!gadget || !GdHasAvatar(gadget))
        return;
    AvGadgetAgentLaunch(agentId);
    // Clears bit 0, the bit that selects the activate animation in the state handler; the other
    // state bits stay.
    gadget->state &= ~1u;
}

void GdCliOnMsg115(uint32_t agentId, uint32_t team) {
    const GdCliGadget *gadget = GdCliGadgetOf(agentId);
    if (gadget && GdHasAvatar(gadget))
        AvGadgetAgentSetTeam(agentId, team);
}

void GdCliOnMsg116(uint32_t agentId, const char16_t *name) {
    if (GdCliGadget *gadget = GdCliGadgetOf(agentId))
        GdTakeName(&gadget->name, name);
}

void GdCliOnMsg117(uint32_t agentId, uint32_t teamKey) {
    const GdCliGadget *gadget = GdCliGadgetOf(agentId);
    if (!gadget)
        return;
    // Tested before the avatar flag, so an unknown team is logged even for a gadget without an
    // avatar.
    if (!GdCliGetWorld().isTeamKey(teamKey)) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "GdCliOnMsg117: gadget %u of mission team %u, which does not exist, dropped", agentId, teamKey);
        return;
    }
    if (GdHasAvatar(gadget))
        AvGadgetAgentSetFlags(agentId, teamKey);
}

void GdCliOnMsg118(uint32_t agentId, uint32_t state) {
    GdCliGadget *gadget = GdCliGadgetOf(agentId);
    if (!gadget)
        return;
    // The old value is needed below to see whether bit 0x20 changed. The new one is stored even
    // for a gadget without an avatar.
    const uint32_t previous = gadget->state;
    gadget->state = state;
    if (!GdHasAvatar(gadget))
        return;
    if (state & 1)
        AvGadgetAgentPlayActivate(agentId, state);
    else
        AvGadgetAgentPlayIdle(agentId, state);
    // The switch call is made just when bit 0x20 flips. From 0 to 0x20 the gadget plays idle and
    // is switched with 1; from 0x20 to 0x21 it plays activate and no switch call follows.
    if ((state ^ previous) & 0x20)
        AvGadgetAgentSwitchOff(agentId, (state & 0x20) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Gadgets built into the map
// ---------------------------------------------------------------------------
void GdCliOnMsg111(uint32_t prop, uint32_t animation, uint32_t flags) {
    // The animation field is a single byte, so it can reach 255, while the table ends at entry 9.
    if (animation >= std::size(kGdCliPropAnimations)) {
        LogRateLimited(2, __FILE__, __LINE__, "GdCliOnMsg111: prop animation %u beyond the table, dropped", animation);
        return;
    }
    if (!GdPropCommandsOk("GdCliOnMsg111"))
        return;
    // Translates message bits to map flags: bit 0 becomes 3 and bit 1 becomes 4, so flags 3 gives
    // 7 and flags 2 gives 4.
    const uint32_t propFlags = ((flags & 1) ? 3u : 0u) + ((flags & 2) ? 4u : 0u);
    GdCliGetWorld().propPlayAnimation(prop, kGdCliPropAnimations[animation], propFlags);
}

void GdCliOnMsg112(uint32_t prop, uint32_t team) {
    if (!GdPropCommandsOk("GdCliOnMsg112"))
        return;
    const GdCliWorld &world = GdCliGetWorld();
    // Team 0 means no team: both colour channels, 1 and 2, go back instead of being set.
    if (team) {
        world.propSetTeamColor(prop, ConstTeamGetColorRecord(team));
    } else {
        world.propResetColor(prop, 1);
        world.propResetColor(prop, 2);
    }
}

// Key 0 takes the callback off. Other keys are not checked here, since GdCliPaintTeamProp looks
// the team up when the prop is painted.
void GdCliOnMsg113(uint32_t prop, uint32_t teamKey) {
    if (!GdPropCommandsOk("GdCliOnMsg113"))
        return;
    GdCliGetWorld().propSetPaintCallback(prop, teamKey, teamKey ? GdCliPaintTeamProp : nullptr);
}

void GdCliOnMsg114(uint32_t prop, uint32_t states, uint32_t mask) {
    if (!GdPropCommandsOk("GdCliOnMsg114"))
        return;
    const GdCliWorld &world = GdCliGetWorld();
    // Elements whose mask bit is 0 are left alone. A set state bit passes 0 as the clear argument
    // and sight state 2; an unset one passes 1 and 1. With mask 3 and states 1, element 0 gets 0
    // and sight 2, then element 1 gets 1 and sight 1.
    for (uint32_t i = 0; i < 32; ++i) {
        if (!(mask >> i & 1))
            continue;
        const uint32_t set = states >> i & 1;
        world.propSetPathFlag(prop, i, set ? 0 : 1);
        world.propSetSightState(prop, set ? 2 : 1);
    }
}

#if VD_TEST_BUILD
const char16_t *GdCliLongTextForTest() {
    return g_gdLongText.count ? g_gdLongText.data : nullptr;
}
#endif
