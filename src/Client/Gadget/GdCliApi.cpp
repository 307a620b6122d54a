// The gadget client's context (slot 14), its queries, the world it reaches
// and the paint callback of the props that show a mission team.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Gadget/GdCliInt.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/CpsApi.h"

namespace {

// Reaches agents, mission teams, the map and textures through one table of function pointers, and
// keeps the context that holds definitions and gadget records. Module registration puts a create
// and a destroy callback on the property slot; creating the context also registers the factories
// for agent types 2 and 3. Lookups and the paint callback go through g_gdWorld, which points at
// the real functions until a test swaps in its own. The Find lookups answer null when the context
// or the record is missing, while their Get counterparts assert.
void GdRealPostUi(uint32_t code, const void *payload) {
    FrSendUiMsg(code, reinterpret_cast<uintptr_t>(payload), nullptr);
}

uint32_t GdRealAgentType(uint32_t agentId) {
    uint32_t type = 0, data = 0;
    return AgGetAgent(agentId, &type, &data) ? type : 0;
}

// Folds the map's answer to exactly 0 or 1, the form the table's uint32_t members use for yes and
// no.
uint32_t GdRealMapLoaded() {
    return MapIsLoaded() ? 1 : 0;
}

void GdRealDrawEmblem(HGrTexture texture, const uint32_t emblem[7], uint32_t team) {
    CpsEmblem record;
    static_assert(sizeof record == 7 * sizeof(uint32_t));
    // The emblem arrives as seven plain words, so it is copied into a real CpsEmblem instead of
    // being cast; the size assertion stops the build if the two layouts drift apart in size.
    std::memcpy(&record, emblem, sizeof record);
    CpsDrawEmblem(texture, 0, &record, team);
}

void GdRealAdjustColors(HGrTexture texture, const ColorShift *record) {
    GrTextureAdjustColors(texture, record->brightness, record->contrast, record->hue, record->saturation,
                          record->value);
}

// Filled by position: the entries must follow the member order of GdCliWorld. Several members
// share a signature, so two swapped entries can still compile.
constexpr GdCliWorld kGdRealWorld = {
    GdRealPostUi,           ChCliPostGadgetNotice, GdRealAgentType,      GdRealMapLoaded,
    MsCliIsTeamKey,         MsCliTeamFindEntry,    MsCliTeamEntryGetGroup, MsCliTeamEntryGetExtra,
    MapPropPlayAnimation,   MapPropSetTeamColor,   MapPropResetColor,    MapPropSetPaintCallback,
    MapPropSetPathFlag,     MapPropSetSightState,  GdRealDrawEmblem,     GdRealAdjustColors,
};
const GdCliWorld *g_gdWorld = &kGdRealWorld;

// The agent type factories are registered here, with each new context, because the type 2 factory
// stores its records in that context.
void *GdCliCreate() {
    AgRegisterType(2, GdCliAgentFactory(2));
    AgRegisterType(3, GdCliAgentFactory(3));
    return new GdCliContext;
}

void GdCliDestroy(void *value) {
    auto *context = static_cast<GdCliContext *>(value);
    // The names are raw pointers that neither a definition nor a gadget record frees itself, so
    // both loops must run before the context is deleted.
    for (GdCliGadgetDef &def : context->defs)
        MemFree(def.name);
    // Gadgets whose agents outlive the context go with it.
    for (GdCliGadget *gadget : context->byAgent) {
        // The array is indexed by agent id, so ids without a gadget leave null entries.
        if (!gadget)
            continue;
        MemFree(gadget->name);
        delete gadget;
    }
    delete context;
}

}  // namespace

void GdCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AgModuleRegister();
    PropRegisterCreate(kGdCliPropSlot, GdCliCreate);
    PropRegisterDestroy(kGdCliPropSlot, GdCliDestroy);
}

// For callers that cannot go on without a context. Code that may run while there is none reads the
// slot with PropGet and tests for null.
GdCliContext *GdCliGetContext() {
    auto *context = static_cast<GdCliContext *>(PropGet(kGdCliPropSlot));
    ASSERTMSG(context, "GdCliApi.cpp: the gadget client used without its context");
    return context;
}

const GdCliWorld &GdCliGetWorld() {
    return *g_gdWorld;
}

// The type is tested first, so an agent of another type, or an unknown one (type 0), yields null
// without touching the context and its assertion. The array reaches no further than the ids stored
// so far, hence the bound check.
GdCliGadget *GdCliGadgetOf(uint32_t agentId) {
    if (g_gdWorld->agentType(agentId) != 2)
        return nullptr;
    const GdCliContext *context = GdCliGetContext();
    return agentId < context->byAgent.count ? context->byAgent[agentId] : nullptr;
}

// The result points into the definition array, so don't hold it across a message that may grow the
// table.
const GdCliGadgetDef *GdCliGadgetFindDef(uint32_t defIndex) {
    const auto *context = static_cast<const GdCliContext *>(PropGet(kGdCliPropSlot));
    return context && defIndex < context->defs.count ? &context->defs[defIndex] : nullptr;
}

const GdCliGadgetDef *GdCliGadgetGetDef(uint32_t defIndex) {
    const GdCliGadgetDef *def = GdCliGadgetFindDef(defIndex);
    ASSERTMSG(def, "GdCliApi.cpp: a gadget definition index beyond the table");
    return def;
}

uint32_t GdCliGadgetDefCount() {
    const auto *context = static_cast<const GdCliContext *>(PropGet(kGdCliPropSlot));
    return context ? context->defs.count : 0;
}

const char16_t *GdCliGadgetFindName(uint32_t agentId) {
    const auto *context = static_cast<const GdCliContext *>(PropGet(kGdCliPropSlot));
    if (!context || g_gdWorld->agentType(agentId) != 2 || agentId >= context->byAgent.count)
        return nullptr;
    const GdCliGadget *gadget = context->byAgent[agentId];
    if (!gadget)
        return nullptr;
    if (gadget->name)
        return gadget->name;
    // The definition is looked up at each call, so a gadget without a name of its own follows
    // later changes to its definition's name.
    const GdCliGadgetDef *def = GdCliGadgetFindDef(gadget->defIndex);
    return def ? def->name : nullptr;
}

const char16_t *GdCliGadgetGetName(uint32_t agentId) {
    ASSERTMSG(g_gdWorld->agentType(agentId) == 2, "GdCliApi.cpp: a gadget name of an agent that is no gadget");
    ASSERTMSG(GdCliGadgetOf(agentId), "GdCliApi.cpp: a gadget name of an agent without gadget record");
    return GdCliGadgetFindName(agentId);
}

// Runs when the map paints the prop, which can be well after the message that set the key, so the
// team is looked up afresh. With withEmblem set and emblem data present, the emblem is drawn even
// for group 0; otherwise group 0 means no colour and the texture stays untouched.
void GdCliPaintTeamProp(HGrTexture texture, uint32_t teamKey, uint32_t withEmblem) {
    const GdCliWorld &world = *g_gdWorld;
    // The key came with a server message: a team the client does not hold
    // leaves the prop as it was.
    if (!world.isTeamKey(teamKey)) {
        LogRateLimited(2, __FILE__, __LINE__, "GdCliPaintTeamProp: no mission team %u", teamKey);
        return;
    }
    const uint32_t entry = world.teamFindEntry(teamKey, 0);
    const uint32_t group = world.teamEntryGroup(entry);
    const uint32_t *extra = world.teamEntryExtra(entry);
    if (withEmblem && extra) {
        world.drawEmblem(texture, extra, group);
        return;
    }
    if (!group) {
        LogRateLimited(2, __FILE__, __LINE__, "GdCliPaintTeamProp: mission team %u has no colour", teamKey);
        return;
    }
    world.adjustColors(texture, ConstTeamGetColorRecord(group));
}

#if VD_TEST_BUILD
void GdCliSetWorldForTest(const GdCliWorld *world) {
    // The merged table is static because g_gdWorld keeps pointing at it after the return; the
    // caller's own table is no longer needed then.
    static GdCliWorld test;
    if (!world) {
        g_gdWorld = &kGdRealWorld;
        return;
    }
    // Each call starts again from the real table, so replacements from an earlier call don't carry
    // over.
    test = kGdRealWorld;
    // Generic because the members have different function pointer types. A member added to
    // GdCliWorld needs its own line below, or a test's replacement for it is ignored.
    auto take = [](auto &member, auto replacement) {
        if (replacement)
            member = replacement;
    };
    take(test.postUi, world->postUi);
    take(test.postNotice, world->postNotice);
    take(test.agentType, world->agentType);
    take(test.mapLoaded, world->mapLoaded);
    take(test.isTeamKey, world->isTeamKey);
    take(test.teamFindEntry, world->teamFindEntry);
    take(test.teamEntryGroup, world->teamEntryGroup);
    take(test.teamEntryExtra, world->teamEntryExtra);
    take(test.propPlayAnimation, world->propPlayAnimation);
    take(test.propSetTeamColor, world->propSetTeamColor);
    take(test.propResetColor, world->propResetColor);
    take(test.propSetPaintCallback, world->propSetPaintCallback);
    take(test.propSetPathFlag, world->propSetPathFlag);
    take(test.propSetSightState, world->propSetSightState);
    take(test.drawEmblem, world->drawEmblem);
    take(test.adjustColors, world->adjustColors);
    g_gdWorld = &test;
}
#endif
