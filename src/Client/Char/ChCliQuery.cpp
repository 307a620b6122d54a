// The character queries: who an agent is, read from the context's player,
// NPC and agent tables and the character objects.
#include "Client/Char/ChCliQuery.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/CharData.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {

// Resolves an agent id to its character object, then to a character key, and by the kind of key to
// an NPC or a player record. Questions about looks and flags mostly use the display key when one
// is set, while names and player numbers use the character's own key. A missing record is mostly
// answered with a shared constant empty record, a zero or a null, while some queries assert that
// the agent is a character. The party and hero name answers come through a replaceable table of
// callbacks. Some look-ups by player number can add blank records to the player table, so not
// every query leaves the context unchanged.
constexpr uint32_t kQueryPlayerBound = 0x10000000;
constexpr uint32_t kQueryTextUnknownAgent = 3;
constexpr uint32_t kQueryItemTypeBundle = 6;
constexpr uint32_t kQueryCharCannotAct = 0x10;
constexpr uint32_t kQueryCharFlag4 = 0x4;
// Equipment slot as the windows number it -> slot of the character object.
constexpr uint32_t kQueryEquipSlotMap[kChEquipmentSlots] = {0, 1, 2, 4, 6, 3, 5, 7, 8};

uint32_t QueryPartyNone(uint32_t) {
    return 0;
}
constexpr ChCliQueryWorld kQueryLeastWorld = {QueryPartyNone, QueryPartyNone, ChCliHeroNameOfAgent};
// Starts at the least table and returns to it on null, so the callers below use it without a null
// check.
const ChCliQueryWorld *g_queryWorld = &kQueryLeastWorld;

const uint32_t kQueryEmptyBlock[8] = {};
constexpr uint32_t kChCliHenchmanFlag = 0x10;  // character flag word: a hireable henchman

// For queries that require a character: the callers dereference the result without testing it.
ChCliCharacter *QueryCharacter(uint32_t agentId, const char *what) {
    ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    ASSERTMSG(c, what);
    return c;
}

// A display key of 0 means that none is set, and the character's own key is used.
uint32_t QueryShownKey(const ChCliCharacter *c) {
    return c->displayKey ? c->displayKey : c->characterKey;
}

// The server names the characters, their records and their keys, in any
// order and at any time (a record taken back while its agent stays, an
// agent that comes before its record, a key changed to an NPC nobody
// defined): a character without its record reads as the empty record, and
// its avatar shows it so, until the record comes.
const ChCliNpcRecord kQueryEmptyNpc = {};

// The result is never null, so callers read block, words and name from it directly. The empty
// record is one shared constant for all keys.
const ChCliNpcRecord *QueryNpc(ChCliContext *context, uint32_t key) {
    const ChCliNpcRecord *npc = ChCliIndexedFind(&context->npcs, CharacterKeyIndex(key));
    if (!npc) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliQuery: an NPC without its record reads as the empty record");
        return &kQueryEmptyNpc;
    }
    return npc;
}

// Null stands both for a number past the bound and for a number without a record, so callers can't
// tell the two apart except by the log line. Unlike the touching look-up below, this one adds
// nothing to the table.
PlayerRecord *QueryPlayerFind(ChCliContext *context, uint32_t playerNumber) {
    if (playerNumber >= kQueryPlayerBound) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliQuery: a player number past 0x10000000 names no player");
        return nullptr;
    }
    return ChCliIndexedFind(&context->players, playerNumber);
}

// The growing look-ups: a number the table bound refuses reads as an empty
// record instead of growing the table by gigabytes.
PlayerRecord *QueryPlayerTouch(ChCliContext *context, uint32_t playerNumber) {
    if (playerNumber >= kQueryPlayerBound) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliQuery: a player number past 0x10000000 names no player");
        return nullptr;
    }
    // A number under 0x10000000 can still be too large for the table. It is refused here without a
    // log line, before the touch could grow the table.
    if (!ChCliTableIndexOk(playerNumber))
        return nullptr;
    return ChCliIndexedTouch(&context->players, playerNumber);
}

ChCliAgentRecord *QueryAgentRecord(ChCliContext *context, uint32_t agentId) {
    return ChCliIndexedFind(&context->agents, agentId);
}

// Only relation 3 is hostile; any other value, 0 included, counts as allied.
uint32_t QueryIsAllied(uint32_t relation) {
    return relation != 3;
}

}  // namespace

// The hero id comes from the server: one that names no hero gives no name.
const char16_t *ChCliHeroNameOfAgent(uint32_t agentId) {
    const ActiveHero *hero = ChCliHeroGetByAgent(agentId);
    // The id is checked before it is used to look up the hero constants: 0 and anything from
    // kConstHeroCount up stop here.
    if (!hero || hero->heroId == 0 || hero->heroId >= kConstHeroCount)
        return nullptr;
    return TextEncodeId(ConstGetHero(hero->heroId)->nameId);
}

void ChCliSetQueryWorld(const ChCliQueryWorld *world) {
    // Only the pointer is kept, so the table passed in must stay alive for as long as it is
    // installed.
    g_queryWorld = world ? world : &kQueryLeastWorld;
}

const uint32_t *ChCliGetCharacterData(uint32_t characterKey) {
    ChCliContext *context = ChCliGetContext();
    if (CharacterKeyIsNpc(characterKey))
        return QueryNpc(context, characterKey)->block;
    // A key that is neither an NPC's nor a player's skips the look-up and ends in the same empty
    // block as a player whose record has not come.
    const PlayerRecord *player =
        CharacterKeyIsPlayer(characterKey) ? QueryPlayerFind(context, CharacterKeyIndex(characterKey)) : nullptr;
    if (!player) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliQuery: a character without its player record reads as the empty record");
        return kQueryEmptyBlock;
    }
    return player->appearance;
}

const uint32_t *ChCliAgentGetCharData(uint32_t agentId) {
    return ChCliGetCharacterData(QueryShownKey(QueryCharacter(agentId, "character data of a non-character")));
}

uint32_t ChCliAgentGetPlayerNumber(uint32_t agentId) {
    const ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    // This reads the character's own key and not the display key, so a player shown as an NPC
    // still gives the player number.
    return c && CharacterKeyIsPlayer(c->characterKey) ? CharacterKeyIndex(c->characterKey) : 0;
}

uint32_t ChCliAgentIsHenchman(uint32_t agentId) {
    const ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    // The flag word is read through the shown key, so a character displayed as an NPC is judged by
    // that NPC's record.
    return c && (ChCliGetCharacterData(QueryShownKey(c))[4] & kChCliHenchmanFlag) ? 1 : 0;
}

const uint32_t *ChCliAgentGetCharDataByKey(uint32_t agentId) {
    return ChCliGetCharacterData(QueryCharacter(agentId, "character data of a non-character")->characterKey);
}

uint32_t ChCliAgentGetModelWord(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t key = QueryShownKey(QueryCharacter(agentId, "model of a non-character"));
    if (CharacterKeyIsNpc(key)) {
        const ChCliAgentRecord *record = QueryAgentRecord(context, agentId);
        // The top byte decides whether the agent's own word counts: 0x64000000 has 0x64 there and
        // is returned, while 0x00123456 has 0 and falls through to word 2 of the character data.
        if (record && (record->modelWord >> 24) != 0)
            return record->modelWord;
    }
    return ChCliGetCharacterData(key)[2];
}

uint32_t ChCliAgentGetHue(uint32_t agentId) {
    return ChCliAgentGetModelWord(agentId);
}

const uint32_t *ChCliAgentGetCharacterData(uint32_t agentId) {
    return ChCliAgentGetCharData(agentId);
}

uint32_t ChCliNpcEnumModels(uint32_t agentId, uint32_t *cursor, uint32_t *entry) {
    ChCliContext *context = ChCliGetContext();
    const ChCliCharacter *c = QueryCharacter(agentId, "models of a non-character");
    const uint32_t key = QueryShownKey(c);
    if (!CharacterKeyIsNpc(key))
        return 0;
    const CArray<uint32_t> *models = QueryNpc(context, key)->words;
    // The cursor moves only when an entry is returned, so calls after the end keep answering 0.
    // With four entries and mask 0b101, a cursor starting at 0 yields entry 1 and becomes 2, then
    // yields entry 3 and becomes 4.
    for (uint32_t i = *cursor; models && i < models->count; ++i) {
        // The mask has 32 bits to give, so entries from 32 on can't be hidden. The range test
        // comes first because shifting a 32-bit value by 32 or more is undefined.
        if (i < 32 && (c->npcListMask >> i) & 1)
            continue;
        *entry = models->data[i];
        *cursor = i + 1;
        return 1;
    }
    return 0;
}

const char16_t *ChCliAgentGetName(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    // The order of these steps is the order of precedence. The override, the agent record's name
    // and the hero name are tried before the existence check, so they can name an agent the world
    // does not report.
    if (context->controlled && context->controlled->agentId == agentId && context->ownNameOverride)
        return context->ownNameOverride;
    // An empty string in the record counts as no name and lets the later sources answer.
    if (const ChCliAgentRecord *record = QueryAgentRecord(context, agentId); record && record->name && record->name[0])
        return record->name;
    if (const char16_t *hero = g_queryWorld->heroName(agentId))
        return hero;
    if (!context->world->agentExists(agentId))
        return TextEncodeId(kQueryTextUnknownAgent);
    // The windows name agents the server lists (a capture offer's, a feat
    // board's): one that is no character is named as an unknown one.
    const ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    if (!c) {
        LogRateLimited(1, __FILE__, __LINE__, "ChCliAgentGetName: agent %u is no character", agentId);
        return TextEncodeId(kQueryTextUnknownAgent);
    }
    // The name follows the character's own key, so a display key changes the look but not the name
    // taken here.
    const uint32_t key = c->characterKey;
    if (CharacterKeyIsNpc(key))
        return QueryNpc(context, key)->name;
    ASSERTMSG(CharacterKeyIsPlayer(key), "name of a character without a key");
    const PlayerRecord *player = QueryPlayerFind(context, CharacterKeyIndex(key));
    // The result is null while the player's record is missing, so callers must be ready for no
    // text at all.
    return player ? player->displayName : nullptr;
}

uint32_t ChCliGetControlledAgentId() {
    const ChCliContext *context = ChCliGetContext();
    // The own player number as the character client learnt it from the
    // server's assignment of the own character.
    const uint32_t own = context->ownPlayerNumber;
    // Stopping at 0 also keeps the look-up below, which can grow the player table, from being
    // asked for record 0.
    if (!own)
        return 0;
    // The player record learns its agent from the server's player message;
    // until then the controlled character, assigned by the agent's own
    // report, is the same agent.
    if (const uint32_t agentId = ChCliPlayerGetAgentId(own))
        return agentId;
    return context->controlled ? context->controlled->agentId : 0;
}

uint32_t ChCliAgentGetEquipSlot(uint32_t agentId, uint32_t slot) {
    ASSERTMSG(slot < kChEquipmentSlots, "equipment slot outside 0..8");
    return QueryCharacter(agentId, "equipment of a non-character")->equipment[kQueryEquipSlotMap[slot]];
}

uint32_t ChCliAgentGetWieldedItem(uint32_t agentId, uint32_t slot) {
    ASSERTMSG(slot < 2, "wielded item of a slot other than the two hands");
    const ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    if (!c) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliAgentGetWieldedItem: agent %u is no character", agentId);
        return 0;
    }
    // Equipment slots 0 and 1 are the two hands.
    return c->equipment[slot];
}

uint32_t ChCliAgentGetBundle(uint32_t agentId) {
    const ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    // The item in slot 0 is reported only while the held item's type is the bundle type; any other
    // item there answers 0.
    return c && c->heldItemType == kQueryItemTypeBundle ? c->equipment[0] : 0;
}

uint32_t ChCliAgentGetStatA(uint32_t agentId, uint32_t i) {
    ASSERTMSG(i < kChCliStatSlots, "statistic slot outside 0..4");
    const ChCliAgentRecord *record = QueryAgentRecord(ChCliGetContext(), agentId);
    // A reads statistic 15 and B reads statistic 14, so the letters run against the numbers.
    return record ? record->stat15[i] : 0;
}

uint32_t ChCliAgentGetStatB(uint32_t agentId, uint32_t i) {
    ASSERTMSG(i < kChCliStatSlots, "statistic slot outside 0..4");
    const ChCliAgentRecord *record = QueryAgentRecord(ChCliGetContext(), agentId);
    return record ? record->stat14[i] : 0;
}

uint32_t ChCliAgentGetRecordValue(uint32_t agentId) {
    const ChCliAgentRecord *record = QueryAgentRecord(ChCliGetContext(), agentId);
    return record ? record->recordValue : 0;
}

uint32_t ChCliAgentGetLevelWord(uint32_t agentId) {
    const ChCliAgentRecord *record = QueryAgentRecord(ChCliGetContext(), agentId);
    // A stored level of 0 counts as not set. The fallback asserts that the agent is a character,
    // while an agent with a stored level needs no character object.
    if (record && record->levelValue)
        return record->levelValue;
    return ChCliAgentGetCharData(agentId)[7];
}

// Gathers the facts about the target once, then lets each kind combine them. Agent 0, a missing
// own player number and an invalid kind are caller errors and assert, while a target or own agent
// that is not there answers 0.
uint32_t ChCliAgentTestRelation(uint32_t kind, uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    ASSERTMSG(agentId != 0, "relation test of agent 0");
    ASSERTMSG(context->ownPlayerNumber != 0, "relation test without an own player");
    ASSERTMSG(kind <= 19 && kind != 17, "relation test kind 17 or above 19");
    const uint32_t own = ChCliGetControlledAgentId();
    const ChCliWorld &world = *context->world;
    if (!world.agentExists(agentId) || !own || !world.agentExists(own))
        return 0;
    const ChCliCharacter *t = ChCliCharacterFromAgent(agentId);
    if (!t)
        return 0;
    // The result is not used; the call only asserts that the own agent is a character.
    QueryCharacter(own, "the controlled agent is not a character");
    const bool able = !(t->agentFlags & kQueryCharCannotAct);
    const bool isOwn = agentId == own;
    // The flags come from the shown key but isPlayer from the character's own key, so a player
    // displayed as an NPC still counts as a player while having the NPC's flags.
    const uint32_t dataFlags = ChCliAgentGetCharData(agentId)[kChCliPlayerFlagsWord];
    const bool isPlayer = CharacterKeyIsPlayer(t->characterKey);
    // The relation is asked only where a test needs it: it grows the agent
    // table.
    auto allied = [&] { return QueryIsAllied(ChCliAgentGetRelation(agentId)); };
    // Wherever allied() appears it stands last in its chain, so it runs only after the cheaper
    // tests have passed. Moving it forward would grow the agent table for more agents.
    switch (kind) {
    case 0:
        return able && isOwn;
    case 1:
        return able;
    case 2:
        return able && !isOwn;
    case 3:
        return able && allied();
    case 4:
        return able && !isOwn && allied();
    case 5:
    case 16:
        return able && !allied();
    // Party membership is asked only about other agents that cannot act. Players are looked up by
    // player number and everyone else by agent id, and with the least table the answer is 0.
    case 6:
        if (able || isOwn)
            return 0;
        return isPlayer ? g_queryWorld->partyHasPlayer(CharacterKeyIndex(t->characterKey)) != 0
                        : g_queryWorld->partyHasAgent(agentId) != 0;
    case 7: {
        PetRecord pet;
        // The pet record is filled by ChCliPetGet, so its owner may be read only after that call
        // has succeeded.
        return !able && ChCliPetGet(agentId, &pet) && pet.owner == own;
    }
    case 9:
        return able && (dataFlags & 0x200);
    case 11:
        // Asked only of agents that cannot act; an able one answers 0.
        return !able && !(t->agentFlags & kQueryCharFlag4) && (dataFlags & 0x8);
    case 12:
        return able && isPlayer;
    case 13:
        return able && isPlayer && !isOwn;
    case 14:
        return able && (dataFlags & 0x100) && allied();
    case 15:
        return !able && !isOwn && allied();
    case 18:
        return able && (dataFlags & 0x4000) && allied();
    case 19:
        return able && (dataFlags & 0x4000);
    default:  // 8, 10
        return 0;
    }
}

uint32_t ChCliMinionIsKnown(uint32_t key) {
    return ChCliSortedFind(&ChCliGetContext()->minions, key) != nullptr;
}

const uint32_t *ChCliMinionGetNpc(uint32_t key) {
    ChCliContext *context = ChCliGetContext();
    const ChCliMinionRecord *minion = ChCliSortedFind(&context->minions, key);
    // An unknown key asserts, so callers that are not sure of it ask ChCliMinionIsKnown first.
    ASSERTMSG(minion, "NPC of an unknown minion");
    ASSERTMSG(CharacterKeyIsNpc(minion->teamKey), "a minion without an NPC key");
    return QueryNpc(context, minion->teamKey)->block;
}

uint32_t ChCliPlayerGetAgentId(uint32_t playerNumber) {
    // Asking can itself create a blank record for the number. A refused number answers 0, the same
    // as no agent.
    const PlayerRecord *player = QueryPlayerTouch(ChCliGetContext(), playerNumber);
    return player ? player->agentId : 0;
}

const uint32_t *ChCliPlayerGetAppearance(uint32_t playerNumber) {
    const PlayerRecord *player = QueryPlayerTouch(ChCliGetContext(), playerNumber);
    return player ? player->appearance : kQueryEmptyBlock;
}

const char16_t *ChCliPlayerGetDisplayName(uint32_t playerNumber) {
    ChCliContext *context = ChCliGetContext();
    const PlayerRecord *player = QueryPlayerFind(context, playerNumber);
    // The override wins even when the own player has no record yet.
    if (playerNumber == context->ownPlayerNumber && context->ownNameOverride)
        return context->ownNameOverride;
    return player ? player->displayName : nullptr;
}

const char16_t *ChCliPlayerGetName(uint32_t playerNumber) {
    const PlayerRecord *player = QueryPlayerFind(ChCliGetContext(), playerNumber);
    return player ? player->rawName : nullptr;
}

const char16_t *ChCliPlayerGetCharName(uint32_t playerNumber) {
    return ChCliPlayerGetName(playerNumber);
}

uint32_t ChCliPlayerFindByName(const char16_t *name) {
    if (!name)
        return 0;
    // The lowest number whose name matches; blank records have none.
    uint32_t found = 0;
    // The visit goes on after a match, but the test on found keeps the first one. Record 0 is
    // skipped, so a result of 0 can only mean that nobody matched.
    ChCliGetContext()->players.ForEachMade([&](uint32_t n, const PlayerRecord &player) {
        if (!found && n >= 1 && player.rawName && StrCompareW(player.rawName, name) == 0)
            found = n;
    });
    return found;
}

uint32_t ChCliPlayerGetTitle(uint32_t playerNumber) {
    const PlayerRecord *player = ChCliIndexedFind(&ChCliGetContext()->players, playerNumber);
    return player ? player->title : 0;
}

ChCliGroupRecord ChCliPlayerGetGroupRecord(uint32_t playerNumber) {
    ChCliContext *context = ChCliGetContext();
    const PlayerRecord *player = QueryPlayerFind(context, playerNumber);
    ASSERTMSG(player, "group of a player outside the player table");
    // The group's data lives in its owner's record: if player 7 has group owner 3, the number,
    // value and members all come from record 3. An owner of 0 reads record 0, which must therefore
    // exist.
    const PlayerRecord *owner = QueryPlayerFind(context, player->groupOwner);
    ASSERTMSG(owner, "group owner outside the player table");
    const CArray<uint32_t> *members = owner->members;
    // The member pointer refers to the owner's own list and is no copy, so it should be used
    // before that list changes. An owner without a list gives a count of 0 and a null pointer.
    return {owner->groupNumber, owner->groupValue, members ? members->count : 0, members ? members->data : nullptr};
}

const char16_t *ChCliGetOwnNameOverride() {
    return ChCliGetContext()->ownNameOverride;
}

uint32_t ChCliGetPlayerFlags() {
    return ChCliGetContext()->playerFlags;
}

uint32_t ChCliTestPlayerFlag(uint32_t bit) {
    ASSERTMSG(bit < 8, "player flag outside 0..7");
    // Shifting and masking gives exactly 0 or 1: with flags 0x0A, bit 3 answers 1 and bit 2
    // answers 0.
    return (ChCliGetContext()->playerFlags >> bit) & 1;
}

uint32_t ChCliOwnPlayerGetFlag11() {
    ChCliContext *context = ChCliGetContext();
    if (!context->ownPlayerNumber)
        return 0;
    const PlayerRecord *player = ChCliIndexedFind(&context->players, context->ownPlayerNumber);
    // Bit 11 is mask 0x800 of the flag word in the own player's appearance block, a different word
    // from the context's playerFlags.
    return player ? (player->appearance[kChCliPlayerFlagsWord] >> 11) & 1 : 0;
}

uint32_t ChCliControlledStampIsRecent() {
    const ChCliCharacter *c = ChCliGetContext()->controlled;
    return c && ChCliCharacterHasRecentTarget(c);
}

uint32_t ChCliControlledTestFlag0() {
    const ChCliCharacter *c = ChCliGetContext()->controlled;
    return c ? c->flags & 1 : 0;
}

// This function and the two after it only forward to the character data routines and read nothing
// from the context.
uint32_t ChCliAppearanceEncodeField(uint32_t field, uint32_t value) {
    return CharAppearanceEncodeField(field, value);
}

uint32_t ChCliAppearanceDecodeField(uint32_t field, uint32_t word) {
    return CharAppearanceDecodeField(field, word);
}

void ChCliXpLevelBounds(uint32_t experience, uint32_t *start, uint32_t *end) {
    CharXpLevelBounds(experience, start, end);
}
