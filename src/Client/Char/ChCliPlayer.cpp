// Players and NPC definitions as the server names them: the player and NPC
// tables, the group owners' member lists, titles, the own player's override
// name, and the character keys that point a character agent at an NPC
// definition. Every number the server sends is checked against the table
// bound before a table grows; a message that names a record it needs and
// that is missing is logged and dropped whole.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Text/TextApi.h"

namespace {

// The display name: text 2729 with the raw name as its literal parameter.
constexpr uint32_t kPlayerDisplayNameText = 2729;

PlayerRecord *TouchPlayer(ChCliContext *context, uint32_t playerNumber, const char *handler) {
    if (!ChCliTableIndexOk(playerNumber)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: player number %u past the table bound %u, dropped", handler,
                       playerNumber, kChCliMaxTableIndex);
        return nullptr;
    }
    return ChCliIndexedTouch(&context->players, playerNumber);
}

ChCliNpcRecord *TouchNpc(ChCliContext *context, uint32_t npcNumber, const char *handler) {
    if (!ChCliTableIndexOk(npcNumber)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: NPC number %u past the table bound %u, dropped", handler, npcNumber,
                       kChCliMaxTableIndex);
        return nullptr;
    }
    return ChCliIndexedTouch(&context->npcs, npcNumber);
}

// The display name carries the raw name as a literal run: characters below
// the lowest literal character would end the run early or break the text.
bool NameIsLiteral(const char16_t *name, uint32_t playerNumber, const char *handler) {
    for (const char16_t *c = ChCliTextOrEmpty(name); *c; ++c) {
        if (*c < STRING_CHAR_FIRST) {
            LogRateLimited(2, __FILE__, __LINE__, "%s: player %u name holds control character %u, dropped", handler,
                           playerNumber, uint32_t(*c));
            return false;
        }
    }
    return true;
}

void SetPlayerNames(PlayerRecord *record, const char16_t *name) {
    const char16_t *raw = ChCliTextOrEmpty(name);
    ChCliTextAssign(&record->rawName, raw);
    TextWords display;
    ChCliTextAssign(&record->displayName,
                    TextArrayEncodeIdParams(&display, kPlayerDisplayNameText, {{kTextParamFirstLiteral, raw}}));
}

// A word list of a record, made on first use.
CArray<uint32_t> *WordList(CArray<uint32_t> **list, uint32_t step) {
    if (!*list)
        *list = new CArray<uint32_t>(step);
    return *list;
}

void PostPlayerGroup(ChCliContext *context, uint32_t playerNumber) {
    context->world->postUi(UI_MSG_PLAYER_LINK_CHANGED, playerNumber);
}

}  // namespace

void ChCliOnMsg56(uint32_t npcNumber, const uint32_t *block, const char16_t *name) {
    ChCliNpcRecord *npc = TouchNpc(ChCliGetContext(), npcNumber, "ChCliOnMsg56");
    if (!npc)
        return;
    std::memcpy(npc->block, block, sizeof npc->block);
    // The name is an encoded text the windows decode; one that is not a
    // valid string is kept empty, as no name.
    if (name && *name && !TextIsEncoded(name)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg56: NPC %u named by a text that is not encoded, kept unnamed",
                       npcNumber);
        name = nullptr;
    }
    ChCliTextAssign(&npc->name, ChCliTextOrEmpty(name));
    if (npc->words)
        ArrayTruncate(npc->words, 0);
}

void ChCliOnMsg57(uint32_t npcNumber, uint32_t count, const uint32_t *models) {
    if (count > kChCliNpcModelsMax) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg57: NPC %u with %u models, more than %u, dropped", npcNumber,
                       count, kChCliNpcModelsMax);
        return;
    }
    ChCliNpcRecord *npc = TouchNpc(ChCliGetContext(), npcNumber, "ChCliOnMsg57");
    if (!npc)
        return;
    CArray<uint32_t> *list = WordList(&npc->words, kChCliNpcModelsMax);
    ArrayTruncate(list, 0);
    for (uint32_t i = 0; i < count; ++i)
        ArrayPush(list, models[i]);
}

void ChCliOnMsg58(uint32_t playerNumber, const char16_t *name) {
    if (!NameIsLiteral(name, playerNumber, "ChCliOnMsg58"))
        return;
    PlayerRecord *player = TouchPlayer(ChCliGetContext(), playerNumber, "ChCliOnMsg58");
    if (!player)
        return;
    player->agentId = 0;
    std::memset(player->appearance, 0, sizeof player->appearance);
    SetPlayerNames(player, name);
}

void ChCliOnMsg59(uint32_t playerNumber, uint32_t agentId, const uint32_t *appearance, const char16_t *name) {
    if (!NameIsLiteral(name, playerNumber, "ChCliOnMsg59"))
        return;
    PlayerRecord *player = TouchPlayer(ChCliGetContext(), playerNumber, "ChCliOnMsg59");
    if (!player)
        return;
    player->agentId = agentId;
    std::memcpy(player->appearance, appearance, sizeof player->appearance);
    player->appearance[kChCliPlayerFlagsWord] |= kChCliPlayerFlagAppearanceKnown;
    SetPlayerNames(player, name);
    if (agentId != 0)
        AvSetCharProfessions(agentId, player->appearance[5], player->appearance[6]);
}

void ChCliOnMsg5a(uint32_t playerNumber) {
    ChCliContext *context = ChCliGetContext();
    PlayerRecord *player = TouchPlayer(context, playerNumber, "ChCliOnMsg5a");
    if (!player)
        return;
    if (player->agentId != 0) {
        ChCliAgentForget(player->agentId);
        player = ChCliIndexedFind(&context->players, playerNumber);
    }
    // Everything but the two names goes back to the empty record.
    char16_t *rawName = player->rawName;
    char16_t *displayName = player->displayName;
    player->rawName = player->displayName = nullptr;
    ChCliRecordFree(player);
    std::memset(static_cast<void *>(player), 0, sizeof *player);
    player->rawName = rawName;
    player->displayName = displayName;
}

void ChCliOnMsgaf(uint32_t agentId, uint32_t npcNumber) {
    ChCliCharacter *character = ChCliCharacterFromAgent(agentId);
    if (!character) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgaf: agent %u is no character, NPC %u dropped", agentId,
                       npcNumber);
        return;
    }
    // A number past the bound would carry into the key's kind nibble.
    if (!ChCliTableIndexOk(npcNumber)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgaf: NPC number %u past the table bound %u, dropped", npcNumber,
                       kChCliMaxTableIndex);
        return;
    }
    // A transformation shows the NPC's definition: one the server never
    // sent leaves the character as it was.
    if (npcNumber != 0 && !ChCliIndexedFind(&ChCliGetContext()->npcs, npcNumber)) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliOnMsgaf: a transformation into an NPC without a definition, dropped");
        return;
    }
    const bool shown = AvCharExists(agentId);
    if (npcNumber != 0) {
        character->characterKey = kCharKeyNpc + npcNumber;
        if (shown)
            AvCharSetCharacterKey(agentId, character->characterKey);
    } else {
        character->characterKey = 0;
        if (shown)
            AvCharClearCharacterKey(agentId);
    }
}

void ChCliOnMsgb0(const char16_t *name) {
    ChCliTextAssign(&ChCliGetContext()->ownNameOverride, ChCliTextOrEmpty(name));
}

// Later duplicates stay.
void ChCliPlayerLinkRemove(CArray<uint32_t> *members, uint32_t number) {
    if (!members)
        return;
    for (uint32_t i = 0; i < members->count; ++i) {
        if (members->data[i] == number) {
            members->data[i] = members->data[members->count - 1];
            ArrayTruncate(members, members->count - 1);
            return;
        }
    }
}

void ChCliOnMsgb1(uint32_t playerNumber, uint32_t value) {
    ChCliPlayerLinkSet(playerNumber, value);
}

void ChCliPlayerLinkSet(uint32_t playerNumber, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    PlayerRecord *player = TouchPlayer(context, playerNumber, "ChCliOnMsgb1");
    if (!player)
        return;
    player->groupNumber = playerNumber;
    player->groupValue = value;
    if (!player->members)
        return;
    for (uint32_t i = 0; i < player->members->count; ++i)
        PostPlayerGroup(context, player->members->data[i]);
}

void ChCliOnMsgb2(uint32_t playerNumber, uint32_t owner) {
    ChCliContext *context = ChCliGetContext();
    if (!ChCliTableIndexOk(playerNumber)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgb2: player number %u past the table bound %u, dropped",
                       playerNumber, kChCliMaxTableIndex);
        return;
    }
    // Both owners must have records once the table reaches the player.
    const uint32_t count = playerNumber < context->players.count ? context->players.count : playerNumber + 1;
    const PlayerRecord *known = ChCliIndexedFind(&context->players, playerNumber);
    const uint32_t oldOwner = known ? known->groupOwner : 0;
    if (owner >= count || oldOwner >= count) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgb2: player %u moves from owner %u to %u, %u records: dropped",
                       playerNumber, oldOwner, owner, count);
        return;
    }
    ChCliIndexedTouch(&context->players, playerNumber);
    if (oldOwner == owner)
        return;
    if (oldOwner != 0)
        ChCliPlayerLinkRemove(context->players[oldOwner].members, playerNumber);
    context->players[playerNumber].groupOwner = owner;
    // Players without an owner stay out of record 0's list, so it never
    // holds stale entries; the group query answers record 0 for them.
    if (owner != 0)
        ArrayPush(WordList(&context->players[owner].members, kChCliMemberListStep), playerNumber);
    PostPlayerGroup(context, playerNumber);
}

void ChCliOnMsgf5(uint32_t playerNumber, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    PlayerRecord *player = TouchPlayer(context, playerNumber, "ChCliOnMsgf5");
    if (!player)
        return;
    player->title = value;
    const uint32_t payload[2] = {playerNumber, value};
    context->world->postUi(UI_MSG_PLAYER_TITLE, UiWord<UI_MSG_PLAYER_TITLE>(payload));
}
