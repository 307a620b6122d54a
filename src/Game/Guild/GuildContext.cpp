// The guild context: the guild window's UI state kept across its openings
// (the tab last chosen, the collapsed categories).
#include "Base/rtl/ExeBase.h"
#include "Game/Guild/GuildApi.h"

namespace {

struct GuildContextState {
    GuildContext record;
    bool exists;
};
GuildContextState g_guildContext;

}  // namespace

void GuildContextCreate() {
    ASSERTMSG(!g_guildContext.exists, "GuildContext: created twice");
    g_guildContext.record = GuildContext{};
    g_guildContext.exists = true;
}

void GuildContextDestroy() {
    g_guildContext.record = GuildContext{};
    g_guildContext.exists = false;
}

void GuildContextReset() {
    ASSERTMSG(g_guildContext.exists, "GuildContext: no context to reset");
    g_guildContext.record = GuildContext{};
}

GuildContext *GuildContextGet() {
    ASSERTMSG(g_guildContext.exists, "GuildContext: no context");
    return g_guildContext.exists ? &g_guildContext.record : nullptr;
}
