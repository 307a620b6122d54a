// The mission team table: one entry a party id, filed under its side key
// (several parties may share a side), with the player or guild record the
// server attaches. Every field comes from the server: a message that would
// take an occupied party id, or attach a record to a missing entry or one
// whose flags do not allow it, is logged and dropped.
#include <cstddef>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

namespace {

// Text ids of the entry names.
constexpr uint32_t kTeamTextNone = 3;
constexpr uint32_t kTeamTextPlayer = 8;
constexpr uint32_t kTeamTextGuild = 2654;
constexpr uint32_t kTeamTextEntry = 2656;
// Party ids come as 16-bit fields.
constexpr uint32_t kTeamIndexLimit = 0x10000;

uint32_t TeamHash(uint32_t key) {
    return HashBytes(&key, sizeof key);
}

MsnTeam &Teams() {
    return MsCliGetContext()->teams;
}

// The queries the match windows ask only in a team instance.
MsnTeam &TeamsInTeamInstance() {
    MsCliContext *context = MsCliGetContext();
    ASSERTMSG(context->instanceType == 1, "MsCliApi.cpp: team query outside a team instance");
    return context->teams;
}

MsnTeamEntry *TeamAt(const MsnTeam &teams, uint32_t index) {
    return index < teams.byIndex.count ? teams.byIndex[index] : nullptr;
}

// The n-th entry filed under key, oldest first.
MsnTeamEntry *TeamFind(const MsnTeam &teams, uint32_t key, uint32_t n) {
    return HashFind(&teams.byKey, TeamHash(key), [key, &n](const MsnTeamEntry *e) {
        return e->key == key && n-- == 0;
    });
}

void TeamEntryFree(MsnTeamEntry *entry) {
    delete entry->player;
    delete entry->guild;
    delete entry;
}

// The entry a record message names, or null (logged) when it is missing or
// its flags do not take the record.
MsnTeamEntry *TeamRecordTarget(uint32_t index, uint32_t flag, const char *handler) {
    MsnTeamEntry *entry = TeamAt(Teams(), index);
    if (!entry || !(entry->flags & flag)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: team entry %u %s: dropped", handler, index,
                       entry ? "does not take the record" : "is missing");
        return nullptr;
    }
    return entry;
}

// Values 1 and 2 of the player record when the entry's flags name one and
// it arrived, else of the guild record likewise; zeros otherwise.
struct TeamValuePair {
    int32_t value1, value2;
};
TeamValuePair TeamValues(uint32_t index) {
    const MsnTeamEntry *entry = TeamAt(TeamsInTeamInstance(), index);
    if (!entry)
        return {};
    if (entry->flags & kMsnTeamPlayer)
        return entry->player ? TeamValuePair{entry->player->value1, entry->player->value2} : TeamValuePair{};
    if (entry->flags & kMsnTeamGuild)
        return entry->guild ? TeamValuePair{entry->guild->value1, entry->guild->value2} : TeamValuePair{};
    return {};
}

void TeamClear(MsnTeam *teams) {
    for (MsnTeamEntry *entry : teams->byIndex)
        if (entry) {
            HashRemove(&teams->byKey, entry);
            TeamEntryFree(entry);
        }
    ArrayDestroy(&teams->byIndex);
    teams->count = 0;
}

}  // namespace

MsnTeam::MsnTeam() : byKey(offsetof(MsnTeamEntry, link), 8) {}

MsnTeam::~MsnTeam() {
    TeamClear(this);
}

void MsCliTeamReset(MsCliContext *context) {
    TeamClear(&context->teams);
    MsCliScoreReset(context);
}

const MsnTeamEntry *MsCliTeamEntryAt(uint32_t partyId) {
    return TeamAt(Teams(), partyId);
}

uint32_t MsCliTeamGetCount() {
    return TeamsInTeamInstance().count;
}

uint32_t MsCliTeamFindEntry(uint32_t key, uint32_t n) {
    MsCliContext *context = MsCliGetContext();
    if (context->instanceType != 1)
        return 0;
    const MsnTeamEntry *entry = TeamFind(context->teams, key, n);
    return entry ? entry->index : 0;
}

void MsCliTeamListKeys(CArray<uint32_t> *keys) {
    for (const MsnTeamEntry *entry : TeamsInTeamInstance().byIndex)
        if (entry)
            ArrayPush(keys, entry->key);
}

uint32_t MsCliIsTeamKey(uint32_t key) {
    MsCliContext *context = MsCliFindContext();
    return context && context->instanceType == 1 && TeamFind(context->teams, key, 0) ? 1 : 0;
}

TextString MsCliTeamEntryGetName(uint32_t index) {
    const MsnTeamEntry *entry = TeamAt(TeamsInTeamInstance(), index);
    if (!entry)
        return TextEncodeId(kTeamTextNone);
    if ((entry->flags & kMsnTeamPlayer) && entry->player)
        return TextEncodeIdParams(kTeamTextPlayer, {{7, entry->player->name}});
    if (!(entry->flags & kMsnTeamPlayer) && (entry->flags & kMsnTeamGuild) && entry->guild)
        return TextEncodeIdParams(kTeamTextGuild, {{7, entry->guild->name}, {8, entry->guild->tag}});
    return TextEncodeIdParams(kTeamTextEntry, {{7, entry->name}});
}

uint32_t MsCliTeamEntryGetGroup(uint32_t index) {
    const MsnTeamEntry *entry = TeamAt(TeamsInTeamInstance(), index);
    return entry ? entry->group : 0;
}

int32_t MsCliTeamEntryGetValue1(uint32_t index) {
    return TeamValues(index).value1;
}

int32_t MsCliTeamEntryGetValue2(uint32_t index) {
    return TeamValues(index).value2;
}

const uint32_t *MsCliTeamEntryGetExtra(uint32_t index) {
    const MsnTeamEntry *entry = TeamAt(TeamsInTeamInstance(), index);
    return entry && (entry->flags & kMsnTeamGuildExtra) && entry->guild ? entry->guild->values : nullptr;
}

uint32_t MsCliTeamEntryGetKind(uint32_t index) {
    const MsnTeamEntry *entry = TeamAt(TeamsInTeamInstance(), index);
    return entry ? entry->kind : kMsnTeamKindNone;
}

// 0x1af: a new entry.
void MsCliOnMsg1af(uint32_t index, uint32_t key, uint32_t flags, uint32_t group, uint32_t kind,
                   const char16_t *name) {
    MsnTeam &teams = Teams();
    if (index >= kTeamIndexLimit || TeamAt(teams, index)) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg1af: team entry %u out of range or taken: dropped", index);
        return;
    }
    auto *entry = new MsnTeamEntry{};
    entry->key = key;
    entry->index = index;
    entry->flags = flags;
    entry->group = group;
    entry->kind = kind;
    StrCopyW(entry->name, name, kMsnTeamNameChars);
    HashInsert(&teams.byKey, entry, TeamHash(key));
    ++teams.count;
    if (index >= teams.byIndex.count)
        ArraySetCount(&teams.byIndex, index + 1, 1);
    teams.byIndex[index] = entry;
}

// 0x1ae: the entry's player record.
void MsCliOnMsg1ae(uint32_t index, uint32_t value1, uint32_t value2, const char16_t *name) {
    MsnTeamEntry *entry = TeamRecordTarget(index, kMsnTeamPlayer, "MsCliOnMsg1ae");
    if (!entry)
        return;
    if (!entry->player)
        entry->player = new MsnTeamPlayer{};
    entry->player->value1 = int32_t(value1);
    entry->player->value2 = int32_t(value2);
    StrCopyW(entry->player->name, name, kMsnTeamNameChars);
}

// 0x1b0: the entry's guild record.
void MsCliOnMsg1b0(uint32_t index, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5,
                   uint32_t v6, uint32_t value1, uint32_t value2, const char16_t *name, const char16_t *tag) {
    MsnTeamEntry *entry = TeamRecordTarget(index, kMsnTeamGuild, "MsCliOnMsg1b0");
    if (!entry)
        return;
    if (!entry->guild)
        entry->guild = new MsnTeamGuild{};
    MsnTeamGuild &guild = *entry->guild;
    const uint32_t values[kMsnTeamGuildValues] = {v0, v1, v2, v3, v4, v5, v6};
    for (uint32_t i = 0; i < kMsnTeamGuildValues; ++i)
        guild.values[i] = values[i];
    guild.value1 = int32_t(value1);
    guild.value2 = int32_t(value2);
    StrCopyW(guild.name, name, kMsnTeamGuildNameChars);
    StrCopyW(guild.tag, tag, kMsnTeamTagKept + 1);
}
