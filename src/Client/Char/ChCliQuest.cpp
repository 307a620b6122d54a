// The quest log: the server adds, details, moves, activates and removes
// quests, reports them done, and the windows read them and choose the
// active quest. Every change is broadcast for the quest log, the map
// windows and the compass. A message about a quest the log does not hold
// (other than an add or a removal) is logged and dropped whole.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Msg/CharMsg.h"

namespace {

// Returns a reference into the context, so what the handlers change through it is the log that the
// windows' queries read.
ChCliQuestLog &QuestLogOf(ChCliContext *context) {
    return context->questLog;
}

// The quest a server message names, or null (logged: the message is
// dropped).
ChCliQuestRecord *QuestLogFindForMessage(ChCliContext *context, uint32_t questId, const char *handler) {
    // A missing quest comes back as null after the log line, so each handler has to test the
    // result before it touches a field or posts anything.
    ChCliQuestRecord *quest = ChCliSortedFind(&QuestLogOf(context).quests, questId);
    if (!quest)
        LogRateLimited(2, __FILE__, __LINE__, "%s: quest %u is not in the quest log, dropped", handler, questId);
    return quest;
}

// The quest a window names. REQUIRES: it exists.
ChCliQuestRecord *QuestLogGet(uint32_t questId) {
    ChCliQuestRecord *quest = ChCliSortedFind(&QuestLogOf(ChCliGetContext()).quests, questId);
    ASSERTMSG(quest, "ChCliApi: a quest that is not in the quest log");
    return quest;
}

// The message is built on the stack and passed by address, so a receiver has to copy whatever it
// wants to keep after the post. The flags are a separate argument because the add handlers send
// the flags of the server's message, while the later updates send the record's own.
void QuestLogPost(ChCliContext *context, uint32_t code, const ChCliQuestRecord &quest, uint32_t flags) {
    const ChCliQuestMsg msg{quest.questId, quest.marker.x, quest.marker.y, quest.marker.plane, 0, quest.mapId, flags};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(&msg));
}

// Marker and map id are replaced together, so a quest never pairs a new position with the map of
// an old one. The marked flag is left alone; ChCliOnMsg4d sets it itself.
void QuestLogPlace(ChCliQuestRecord *quest, const AgentPosition *point, uint32_t mapId) {
    quest->marker = {point->x, point->y, point->plane, 0};
    quest->mapId = mapId;
}

// Sets the add message's three texts and its value, with a null text stored as the empty text. The
// two descriptions are not touched, so a quest that is added again still holds its old ones.
void QuestLogSetTexts(ChCliQuestRecord *quest, const char16_t *text1, const char16_t *text2, const char16_t *detail,
                      uint32_t detailValue) {
    ChCliTextAssign(&quest->infoText1, ChCliTextOrEmpty(text1));
    ChCliTextAssign(&quest->infoText2, ChCliTextOrEmpty(text2));
    ChCliTextAssign(&quest->detailText, ChCliTextOrEmpty(detail));
    quest->detailValue = detailValue;
}

// A new record has its texts empty, its marker none and no map until the
// message fills them.
ChCliQuestRecord *QuestLogFindOrInsert(ChCliContext *context, uint32_t questId, uint32_t *inserted) {
    ChCliQuestRecord *quest = ChCliSortedFindOrInsert(&QuestLogOf(context).quests, questId, inserted);
    // Only a new record is filled with defaults; a held one comes back with its texts, marker and
    // flags as they were. The flags are not set here, so the caller has to set them when inserted
    // is nonzero.
    if (*inserted) {
        for (char16_t **text :
             {&quest->infoText1, &quest->infoText2, &quest->detailText, &quest->description1, &quest->description2})
            ChCliTextAssign(text, u"");
        quest->marker = kAgNoPosition;
        quest->mapId = kChCliQuestNoMap;
    }
    return quest;
}

}  // namespace

// Frees the same five texts that QuestLogFindOrInsert sets up. A text field added to the record
// has to be added to both lists, or it leaks or starts out unset.
void ChCliRecordFree(ChCliQuestRecord *record) {
    for (char16_t **text :
         {&record->infoText1, &record->infoText2, &record->detailText, &record->description1, &record->description2})
        ChCliTextFree(text);
}

ChCliQuestLog::~ChCliQuestLog() {
    ChCliListClear(&quests);
}

// Whether or not the quest is held, the active quest stops being it and
// the windows hear of the removal.
void ChCliQuestRemove(ChCliContext *context, uint32_t questId) {
    ChCliQuestLog &log = QuestLogOf(context);
    ChCliSortedRemove(&log.quests, questId);
    // The active id falls back to 0 here, not to kChCliQuestCleared, and no message of its own
    // announces it: the removal post below is the only notice. It comes after both changes, so a
    // window that reads the log in response no longer finds the quest.
    if (log.activeQuest == questId)
        log.activeQuest = 0;
    const ChCliIdMsg msg{questId};
    context->world->postUi(UI_MSG_QUEST_REMOVED, UiWord<UI_MSG_QUEST_REMOVED>(&msg));
}

// Empties the log without telling the windows; ChCliReset uses it when the player leaves a map.
// The done bits are kept.
void ChCliQuestLogClear(ChCliContext *context) {
    ChCliQuestLog &log = QuestLogOf(context);
    ChCliListClear(&log.quests);
    log.activeQuest = 0;
}

// ---------------------------------------------------------------------------
// Server messages
// ---------------------------------------------------------------------------
void ChCliOnMsg49(uint32_t questId, const AgentPosition *point, uint32_t mapId, uint32_t flags, const char16_t *text1,
                  const char16_t *text2, const char16_t *detail, uint32_t detailValue) {
    ChCliContext *context = ChCliGetContext();
    uint32_t inserted;
    // Inserts or updates, so a repeated message for a held quest refreshes its texts and marker
    // instead of adding a second record.
    ChCliQuestRecord *quest = QuestLogFindOrInsert(context, questId, &inserted);
    // A quest already held keeps the flags the client added to it.
    if (inserted)
        quest->flags = flags;
    QuestLogSetTexts(quest, text1, text2, detail, detailValue);
    QuestLogPlace(quest, point, mapId);
    // This add also makes the quest the active one, before the broadcast, so a window asking for
    // the active quest while handling it gets this one. ChCliOnMsg50 adds a quest without changing
    // the choice.
    QuestLogOf(context).activeQuest = questId;
    QuestLogPost(context, UI_MSG_QUEST_ADD, *quest, flags);
}

// Adds or refreshes a quest that has no marker and no map, and leaves the active quest as it is.
void ChCliOnMsg50(uint32_t questId, uint32_t flags, const char16_t *text1, const char16_t *text2,
                  const char16_t *detail, uint32_t detailValue) {
    // Only the description message may mark a quest described: a quest
    // claiming it here would show description texts it never received.
    if (flags & kChCliQuestFlagDescribed) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliOnMsg50: quest %u added with flags 0x%x claiming a description, dropped", questId, flags);
        return;
    }
    ChCliContext *context = ChCliGetContext();
    uint32_t inserted;
    ChCliQuestRecord *quest = QuestLogFindOrInsert(context, questId, &inserted);
    // Unlike ChCliOnMsg49, this overwrites the flags of a held quest too. Its described bit is
    // lost, so ChCliQuestGetDescription returns 0 until ChCliOnMsg4c comes again, even though the
    // old description texts are still stored.
    quest->flags = flags;
    QuestLogSetTexts(quest, text1, text2, detail, detailValue);
    // A held quest loses its earlier marker and map here as well.
    QuestLogPlace(quest, &kAgNoPosition, kChCliQuestNoMap);
    QuestLogPost(context, UI_MSG_QUEST_ADD, *quest, flags);
}

void ChCliOnMsg4c(uint32_t questId, const char16_t *description1, const char16_t *description2) {
    ChCliContext *context = ChCliGetContext();
    ChCliQuestRecord *quest = QuestLogFindForMessage(context, questId, "ChCliOnMsg4c");
    if (!quest)
        return;
    // This bit is what opens the descriptions to ChCliQuestGetDescription and lets ChCliOnMsg54
    // replace the second one later.
    quest->flags |= kChCliQuestFlagDescribed;
    ChCliTextAssign(&quest->description1, ChCliTextOrEmpty(description1));
    ChCliTextAssign(&quest->description2, ChCliTextOrEmpty(description2));
    QuestLogPost(context, UI_MSG_QUEST_DETAILS, *quest, quest->flags);
}

void ChCliOnMsg54(uint32_t questId, const char16_t *description2) {
    ChCliContext *context = ChCliGetContext();
    ChCliQuestRecord *quest = QuestLogFindForMessage(context, questId, "ChCliOnMsg54");
    // The second description can only be replaced once both have arrived. A held quest without
    // them is skipped silently; only an unknown quest is logged.
    if (!quest || !(quest->flags & kChCliQuestFlagDescribed))
        return;
    ChCliTextAssign(&quest->description2, ChCliTextOrEmpty(description2));
    QuestLogPost(context, UI_MSG_QUEST_DETAILS, *quest, quest->flags);
}

// Places the marker and records that in the flags, then broadcasts whether or not the quest is the
// active one.
void ChCliOnMsg4d(uint32_t questId, const AgentPosition *point, uint32_t mapId) {
    ChCliContext *context = ChCliGetContext();
    ChCliQuestRecord *quest = QuestLogFindForMessage(context, questId, "ChCliOnMsg4d");
    if (!quest)
        return;
    quest->flags |= kChCliQuestFlagMarked;
    QuestLogPlace(quest, point, mapId);
    QuestLogPost(context, UI_MSG_QUEST_MARKER, *quest, quest->flags);
}

// Moves the marker without setting the marked flag. The new place is stored for any held quest,
// but only the active one is broadcast; for the others it shows up when a window next reads or
// activates them.
void ChCliOnMsg51(uint32_t questId, const AgentPosition *point, uint32_t mapId) {
    ChCliContext *context = ChCliGetContext();
    ChCliQuestRecord *quest = QuestLogFindForMessage(context, questId, "ChCliOnMsg51");
    if (!quest)
        return;
    QuestLogPlace(quest, point, mapId);
    if (QuestLogOf(context).activeQuest == questId)
        QuestLogPost(context, UI_MSG_QUEST_ACTIVE_MOVED, *quest, quest->flags);
}

void ChCliOnMsg53(uint32_t questId, const AgentPosition *point, uint32_t mapId) {
    ChCliContext *context = ChCliGetContext();
    ChCliQuestRecord *quest = QuestLogFindForMessage(context, questId, "ChCliOnMsg53");
    if (!quest)
        return;
    // The server's choice of active quest is stored and announced but not sent back, unlike the
    // player's choice in ChCliQuestSetActive.
    QuestLogOf(context).activeQuest = questId;
    QuestLogPlace(quest, point, mapId);
    QuestLogPost(context, UI_MSG_QUEST_ACTIVE_SET, *quest, quest->flags);
}

void ChCliOnMsg52(uint32_t questId) {
    ChCliQuestRemove(ChCliGetContext(), questId);
}

void ChCliOnMsg4a(uint32_t questId) {
    ChCliContext *context = ChCliGetContext();
    // The done set grows to the quest's word: a far id would make it huge,
    // so only ids below the tables' bound get their bit. The quest still
    // leaves the log.
    if (ChCliTableIndexOk(questId))
        ChCliBitSetSet(&QuestLogOf(context).doneBits, questId);
    else
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliOnMsg4a: quest %u past the done set's bound %u, its done bit dropped", questId,
                       kChCliMaxTableIndex);
    // The removal comes after the done bit is set, so a window that reacts to the removal
    // broadcast by reading the done bits already finds the quest there.
    ChCliQuestRemove(context, questId);
}

void ChCliOnMsg4b(uint32_t bytes, const uint32_t *words) {
    constexpr uint32_t kMaxWords = 64;
    // The limit is 64 words, 256 bytes, which covers quest ids 0 to 2047. A length of 6 fails for
    // not being whole words and 260 for being too long; both leave the old done set in place.
    if (bytes % 4 != 0 || bytes > kMaxWords * 4) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliOnMsg4b: %u bytes of done bits, not at most %u whole words: dropped", bytes, kMaxWords);
        return;
    }
    BitArrayAssign(&QuestLogOf(ChCliGetContext()).doneBits, words, bytes);
}

// The last two values change places in the entry: (1, 2, 3) is posted as value1 1, value2 3,
// value3 2. Three zeros are posted as an empty list, so the windows still hear of the message.
void ChCliOnMsg4e(uint32_t a, uint32_t b, uint32_t c) {
    const ChCliEntryListEntry entry{kChCliEntryKind, a, c, b};
    ChCliEntryList list{0, 0, nullptr};
    if (a != 0 || b != 0 || c != 0)
        list = {0, 1, &entry};
    ChCliGetContext()->world->postUi(UI_MSG_QUEST_VALUES, UiWord<UI_MSG_QUEST_VALUES>(&list));
}

// ---------------------------------------------------------------------------
// The windows' queries and choices
// ---------------------------------------------------------------------------
uint32_t ChCliQuestEnum(uint32_t *cursor) {
    // The cursor is an index into the table, not a quest id, so adding or removing quests between
    // calls can make the walk skip or repeat one. At the end the cursor stays where it is.
    const ChCliQuestTable &quests = QuestLogOf(ChCliGetContext()).quests;
    if (*cursor >= quests.count)
        return 0xFFFFFFFFu;
    return quests[(*cursor)++].questId;
}

void ChCliQuestGetInfo(uint32_t questId, ChCliQuestInfo *out) {
    // The texts are handed out by pointer and still belong to the record, so the caller must not
    // free them.
    const ChCliQuestRecord *quest = QuestLogGet(questId);
    *out = {ChCliTextOrEmpty(quest->infoText1), ChCliTextOrEmpty(quest->infoText2), quest->flags};
}

uint32_t ChCliQuestGetDescription(uint32_t questId, ChCliQuestDescription *out) {
    const ChCliQuestRecord *quest = QuestLogGet(questId);
    if (!(quest->flags & kChCliQuestFlagDescribed))
        return 0;
    *out = {ChCliTextOrEmpty(quest->description1), ChCliTextOrEmpty(quest->description2),
            ChCliTextOrEmpty(quest->detailText), quest->detailValue};
    return 1;
}

uint32_t ChCliQuestGetActive(uint32_t *questId, AgentPosition *position, uint32_t *mapId) {
    const ChCliQuestLog &log = QuestLogOf(ChCliGetContext());
    // The active id may have no record: it is 0 after a removal and kChCliQuestCleared after the
    // player cleared it. The lookup then finds nothing, and the outputs get their defaults.
    const ChCliQuestRecord *quest = ChCliSortedFind(&log.quests, log.activeQuest);
    if (questId)
        *questId = quest ? quest->questId : 0;
    if (position)
        *position = quest ? quest->marker : kAgNoPosition;
    if (mapId)
        *mapId = quest ? quest->mapId : kChCliQuestNoMap;
    return quest ? 1 : 0;
}

const CBitArray *ChCliGetQuestDoneBits() {
    return &QuestLogOf(ChCliGetContext()).doneBits;
}

void ChCliQuestSetActive(uint32_t questId) {
    ChCliContext *context = ChCliGetContext();
    // The lookup comes first so that an unknown id fails the assertion before the active quest is
    // changed.
    const ChCliQuestRecord *quest = QuestLogGet(questId);
    QuestLogOf(context).activeQuest = questId;
    // Without a valid marker there is nothing to show, so the windows get no post and the server
    // message carries 1 as its second value. With a marker the windows are told first and the
    // server gets 0.
    if (!AgPositionIsValid(quest->marker)) {
        CharMsgSend22(questId, 1);
        return;
    }
    QuestLogPost(context, UI_MSG_QUEST_ACTIVE_MOVED, *quest, quest->flags);
    CharMsgSend22(questId, 0);
}

void ChCliQuestClearActive() {
    ChCliContext *context = ChCliGetContext();
    // The record of the quest that was active stays in the log; only the choice is dropped. There
    // is no test for an already cleared choice, so each call posts and sends again.
    QuestLogOf(context).activeQuest = kChCliQuestCleared;
    context->world->postUi(UI_MSG_QUEST_ACTIVE_CLEARED, 0);
    CharMsgSend20();
}

// Only asks the server. The quest stays in the log and may still be active until a server message
// such as ChCliOnMsg52 removes it.
void ChCliQuestSendAbandon(uint32_t questId) {
    CharMsgSend18(questId);
}

void ChCliQuestSendChallenge(uint32_t questId) {
    CharMsgSend19(questId);
}

// ---------------------------------------------------------------------------
// Objectives, available agents and per-agent values
// ---------------------------------------------------------------------------
uint32_t ChCliObjectiveEnum(uint32_t *cursor) {
    const CArray<ChCliObjectiveRecord> &objectives = ChCliGetContext()->objectives;
    // Works like ChCliQuestEnum: start the cursor at 0 and stop at 0xFFFFFFFF, since 0 is not the
    // end value here.
    if (*cursor >= objectives.count)
        return 0xFFFFFFFFu;
    return objectives[(*cursor)++].id;
}

void ChCliObjectiveGet(uint32_t id, ChCliObjectiveInfo *out) {
    const ChCliObjectiveRecord *objective = ChCliSortedFind(&ChCliGetContext()->objectives, id);
    ASSERTMSG(objective, "ChCliApi: an objective that is not in the objective table");
    *out = {ChCliTextOrEmpty(objective->text), objective->flags};
}

uint32_t ChCliAvailableEnum(uint32_t *cursor) {
    const CArray<AgentId> &available = ChCliGetContext()->availableAgents;
    // The end value is 0 here, not the 0xFFFFFFFF that the quest and objective walks return.
    if (*cursor >= available.count)
        return 0;
    return available[(*cursor)++];
}

uint32_t ChCliAgentValueFind(uint32_t agentId) {
    // A linear search in which the first entry for the agent wins. A stored value of 0 cannot be
    // told from a missing entry.
    for (const ChCliAgentValue &entry : ChCliGetContext()->agentValues)
        if (entry.agentId == agentId)
            return entry.value;
    return 0;
}
