// The guild client's context in slot 15: its world, its making and
// freeing with the property context, the broadcasts, and the resets the
// game flow calls.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Frame/FrApi.h"

namespace {

void GuRealPostUi(uint32_t code, const uintptr_t *words, uint32_t count) {
    FrSendUiMsg(code, count ? reinterpret_cast<uintptr_t>(words) : 0, nullptr);
}

// The character's name lives in the mission client, a floor above: the
// client's cross-module floor installs its query (GuCliInstallQueries);
// until then there is no name.
const char16_t *GuNoPlayerName() {
    return nullptr;
}

GuCliWorld g_guRealWorld = {
    .postUi = GuRealPostUi,
    .send = CharMsgSendRecord,
    .postText = CommCliPostText,
    .playerName = GuNoPlayerName,
    .nowMs = TimeGetMs,
};

const GuCliWorld *GuWorld() {
    return GuCliGetContext()->world;
}

}  // namespace

const GuCliWorld &GuCliRealWorld() {
    return g_guRealWorld;
}

void GuCliInstallQueries(const char16_t *(*playerName)()) {
    g_guRealWorld.playerName = playerName ? playerName : GuNoPlayerName;
}

GuCliContext::GuCliContext() : world(&g_guRealWorld) {}

GuCliContext::~GuCliContext() {
    GuildTableEmpty(&guilds);
}

void *GuCliCreate() {
    return new GuCliContext;
}

void GuCliDestroy(void *context) {
    // Freeing the context frees every collection with it; nothing is
    // broadcast while the property context is being torn down.
    delete static_cast<GuCliContext *>(context);
}

GuCliContext *GuCliGetContext() {
    auto *context = static_cast<GuCliContext *>(PropGet(kGuCliPropSlot));
    ASSERTMSG(context, "guild client used without its context");
    return context;
}

GuCliContext *GuCliFindContext() {
    return static_cast<GuCliContext *>(PropGet(kGuCliPropSlot));
}

void GuCliPost(uint32_t code, std::initializer_list<uintptr_t> words) {
    GuWorld()->postUi(code, words.begin(), uint32_t(words.size()));
}

void GuCliPostNone(uint32_t code) {
    GuWorld()->postUi(code, nullptr, 0);
}

void GuCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    PropRegisterCreate(kGuCliPropSlot, GuCliCreate);
    PropRegisterDestroy(kGuCliPropSlot, GuCliDestroy);
}

// ---------------------------------------------------------------------------
// Resets
// ---------------------------------------------------------------------------
void GuCliReset() {
    GuCliContext *c = GuCliFindContext();
    if (!c)
        return;
    c->playerName[0] = 0;
    c->ready = 0;
    c->ownGuildIndex = 0;
    c->travelStamp = 0;
    c->ownRank = 0;
    c->guildHallMapId = kGuCliNoGuildHall;
    c->announcement[0] = 0;
    c->announcementAuthor[0] = 0;
    c->ownGuildKey = {};
    AllianceClear();
    EventClear();
    GuildTableEmpty(&c->guilds);
    InviteClear();
    MemberClear();
    GuCliPostNone(UI_MSG_GUILD_LEFT);
}

void GuCliClearOwnGuild() {
    GuCliContext *c = GuCliFindContext();
    if (!c)
        return;
    c->ownGuildIndex = 0;
    c->ownRank = 0;
}

void GuCliClearGuildTable() {
    GuCliContext *c = GuCliFindContext();
    if (!c)
        return;
    c->ownGuildIndex = 0;
    c->ownRank = 0;
    AllianceZeroIndexes();
    GuildTableEmpty(&c->guilds);
}

#if VD_TEST_BUILD
void GuCliSetWorldForTest(const GuCliWorld *world) {
    GuCliGetContext()->world = world ? world : &g_guRealWorld;
}
#endif
