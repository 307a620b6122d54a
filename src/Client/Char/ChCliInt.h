// The character client's own records: its context in slot 11 of every
// CPropContext, the player and NPC tables, the vitals and morale of every
// agent, the character object of every character agent with the controlled
// character's steering, and the seam through which characters reach the
// agent module, the map, the game connection and the windows. Only the
// character client and its tests include this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Client/Char/ChCliObserver.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliBuff.h"
#include "Client/Char/ChCliFwd.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Char/ChCliScore.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Char/ChCliSound.h"
#include "Client/Char/ChCliTable.h"
#include "Client/Char/CharPool.h"
#include "Engine/Agent/AgApi.h"

inline constexpr uint32_t kChCliPropSlot = 11;

// Tables indexed by an id the server sends (agent ids, player numbers, NPC
// indices) grow only below this many entries: real maps hold a few hundred
// agents, and one hostile id must not allocate gigabytes. An index at or
// past it is logged and its message dropped.
inline constexpr uint32_t kChCliMaxTableIndex = kAgMaxAgentId + 1;
// The files a map's server may ask the client to fetch (message 0x6a).
inline constexpr uint32_t kChCliRequestedFilesMax = 16384;
inline bool ChCliTableIndexOk(uint32_t index) {
    return index < kChCliMaxTableIndex;
}

// ---------------------------------------------------------------------------
// Character keys: where a character agent's data lives. 0x20000000 + n is
// NPC definition n, 0x30000000 + n player number n; any other top nibble is
// no key.
// ---------------------------------------------------------------------------
using CharacterKey = uint32_t;
inline constexpr uint32_t kCharKeyNpc = 0x20000000;
inline constexpr uint32_t kCharKeyPlayer = 0x30000000;
inline constexpr uint32_t kCharKeyIndexMask = 0x0FFFFFFF;
inline uint32_t CharacterKeyIsNpc(uint32_t key) {
    return (key >> 28) == 2;
}
inline uint32_t CharacterKeyIsPlayer(uint32_t key) {
    return (key >> 28) == 3;
}
inline uint32_t CharacterKeyIndex(uint32_t key) {
    return key & kCharKeyIndexMask;
}

// ---------------------------------------------------------------------------
// Vitals and morale (their operations are the pool module's)
// ---------------------------------------------------------------------------
struct ChCliMoraleEntry {
    CHashLink link;
    uint32_t agentId;
    uint32_t value;
};

// ---------------------------------------------------------------------------
// Players and NPC definitions
// ---------------------------------------------------------------------------
inline constexpr uint32_t kChCliPlayerAppearanceWord = 3;  // of the appearance block
inline constexpr uint32_t kChCliPlayerFlagsWord = 4;
inline constexpr uint32_t kChCliPlayerFlagAppearanceKnown = 1u << 3;

// One per player number; the table grows with zeroed records whenever a
// number past its end is touched. Names and the member list are owned
// (names exactly length + 1 characters); the table moves records bitwise.
struct PlayerRecord {
    AgentId agentId;          // 0 when none
    // 3 words kept 0, the appearance word, the flag word (bit 3: appearance
    // known), primary profession (appearance field 3), secondary, 0.
    uint32_t appearance[8];
    char16_t *displayName;    // text 2729 with the raw name
    char16_t *rawName;        // as the server sent it
    uint32_t groupOwner;      // player number this one is linked to, 0 = none
    uint32_t title;           // message 0xf5
    // The group record: this player's number and a byte value (message
    // 0xb1), and the players whose group owner this player is.
    uint32_t groupNumber;
    uint32_t groupValue;
    CArray<uint32_t> *members;  // player numbers (growth step 64), null until used
};
inline constexpr uint32_t kChCliMemberListStep = 64;

// NPC definition n of key 0x20000000 + n: the 8-word block (word 4 its flag
// word), an owned name and its model list of up to 8 words.
inline constexpr uint32_t kChCliNpcFlagsWord = 4;
inline constexpr uint32_t kChCliNpcFlagNeverTurns = 0x1000;
inline constexpr uint32_t kChCliNpcModelsMax = 8;
struct ChCliNpcRecord {
    uint32_t block[8];
    char16_t *name;
    CArray<uint32_t> *words;  // the model list; null until used
};

// What the server reports of one agent, by agent id.
inline constexpr uint32_t kChCliStatSlots = 5;
struct ChCliAgentRecord {
    uint32_t recordValue;              // statistic 0
    uint32_t stat14[kChCliStatSlots];  // statistic 14 by slot
    uint32_t stat15[kChCliStatSlots];  // statistic 15 by slot
    uint32_t levelValue;               // statistics 36 and 37
    uint32_t modelWord;                // message 0x9b
    char16_t *name;                    // message 0x9c; owned
};

// A minion (sorted by agent id).
struct ChCliMinionRecord {
    AgentId agentId;
    uint32_t teamKey;
    uint32_t value;
};

// A per-agent value (at most one entry an agent, in arrival order).
struct ChCliAgentValue {
    AgentId agentId;
    uint32_t value;
};

// A damage list entry and an objective (sorted by id): one owned text each.
struct ChCliDamageEntry {
    uint32_t value;
    char16_t *text;
};
struct ChCliLocationEntry {
    uint32_t words[8];
};
struct ChCliObjectiveRecord {
    uint32_t id;
    char16_t *text;
    uint32_t flags;
};

// A member of the sorted listed agents.
struct ChCliListedAgent {
    AgentId agentId;
    uint32_t words[2];
};

// An entry of the block list, emptied when the own agent reports in.
struct ChCliBlockEntry {
    uint32_t word0;
    void *block;  // owned (MemAlloc)
    uint32_t word2;
};

// ---------------------------------------------------------------------------
// Attributes and professions
// ---------------------------------------------------------------------------
// A change the player made that the server has not retired yet: its deltas
// as applied (clamped).
struct AttribChange {
    uint32_t changeId;
    uint32_t attributeId;
    int32_t rankDelta;   // +1 or -1, clamped
    int32_t pointDelta;  // clamped
};

// The attributes of one agent, from message 0x38 until the agent goes.
struct AttribRecord {
    AgentId agentId = 0;
    AttribEntry entries[kChCliAttribCount] = {};  // by attribute id
    CArray<AttribChange> pending{4};              // in the order they were made
    CArray<uint32_t> freeIds{4};                  // given back by retires, reused last in first out
    uint32_t nextChangeId = 0;
    CArray<uint32_t> attributes{8};               // the ids the agent has, ascending
    uint32_t freePoints = 0;                      // never negative
    uint32_t secondPoints = 0;
};

// The context's indexed tables by their records.
using ChCliPlayerTable = ChCliPagedTable<PlayerRecord>;
using ChCliNpcTable = ChCliPagedTable<ChCliNpcRecord>;

// An element of the attribute table (sorted by agent id); owns the record.
struct ChCliAttribSlot {
    AgentId agentId;
    AttribRecord *record;
};

// An element of the profession table (sorted by agent id).
struct ChCliProfessionRecord {
    AgentId agentId;
    uint32_t primary;
    uint32_t secondary;
    uint32_t secondaryBits;  // 0 when the record is made
    uint32_t flag;           // 0 or 1
};

// What attributes use of the mission client and the game connection; the
// context holds the real table, tests put their own.
struct ChCliAttribIo {
    // The chapters the account owns, one bit each (variant 1: the second
    // mask, for a character whose profession flag is set).
    uint32_t (*chapterMask)(uint32_t variant);
    // Client message 14 (lower) or 15 (raise) {agent, change id, attribute}.
    void (*sendChange)(uint32_t code, AgentId agentId, uint32_t changeId, uint32_t attribute);
    // Client message 16 {agent, n ids, n ranks}; n at most 16.
    void (*sendSet)(AgentId agentId, uint32_t n, const uint32_t *attributes, const uint32_t *ranks);
};
const ChCliAttribIo &ChCliAttribRealIo();

// ---------------------------------------------------------------------------
// Records' owned blocks (the table kinds are ChCliTable.h's)
// ---------------------------------------------------------------------------
void ChCliRecordFree(PlayerRecord *record);
void ChCliRecordFree(ChCliNpcRecord *record);
void ChCliRecordFree(ChCliAgentRecord *record);
void ChCliRecordFree(ChCliDamageEntry *record);
void ChCliRecordFree(ChCliObjectiveRecord *record);
void ChCliRecordFree(ChCliBlockEntry *record);
void ChCliRecordFree(ChCliAttribSlot *record);

// ---------------------------------------------------------------------------
// The character object of every agent of type 1
// ---------------------------------------------------------------------------
// Character flags.
inline constexpr uint32_t kChCharImmobile = 1u << 0;      // stat kind 8
inline constexpr uint32_t kChCharControlled = 1u << 1;    // the own controlled character
inline constexpr uint32_t kChCharAutoFace = 1u << 2;      // turn to the heading when standing
inline constexpr uint32_t kChCharNpcFlag10 = 1u << 3;
inline constexpr uint32_t kChCharNpcFlag20 = 1u << 4;
inline constexpr uint32_t kChCharNeverTurns = 1u << 5;    // NPC flag 0x1000
inline constexpr uint32_t kChCharListed = 1u << 6;        // listed while the instance type is 1

// Agent flag word bits the steering reads.
inline constexpr uint32_t kChAgentCannotAct = 0x10;
inline constexpr uint32_t kChAgentNoMove = 0x100;

// Deadline bits.
inline constexpr uint32_t kChDeadlineTurnCheck = 1u << 0;
inline constexpr uint32_t kChDeadlineFollow = 1u << 1;

inline constexpr uint32_t kChWaypoints = 8;
inline constexpr uint32_t kChEquipmentSlots = 9;
inline constexpr uint32_t kChHeldItemNone = 46;

struct AgClientTimer;

// A character's one agent timer, armed only for the own character at the
// earlier of its deadlines; made on first arming, released with the object.
struct ChCliCharacterTimer {
    AgClientTimer *handle;
    uint32_t due;
    uint32_t queued;
};

struct ChCliCharacter {
    AgentId agentId;
    uint32_t characterKey;
    uint32_t displayKey;      // 0, or an NPC key shown in place of the character key
    uint32_t npcListMask;     // bit i hides entry i of the NPC definition's list
    uint32_t equipment[kChEquipmentSlots];
    uint32_t heldItemType;    // of slot 0's item, 46 = none
    float heading[2];         // direction the own character should face
    float steerDirection[2];  // last direction handed to the agent module by the keys
    uint32_t moveKind;        // 1..8
    uint32_t pathMode;        // 0 steering, 1 point movement
    uint32_t flags;           // kChChar*
    uint32_t moveSequence;
    float speedFactor;
    AgentPosition waypoints[kChWaypoints];  // empty slot: x = y = +infinity
    AgentPosition targetSnapshot;
    float turnInput;          // -1..1, 0 = not turning
    float sentAngle;          // what client message 70 last carried
    float sentFraction;
    uint32_t agentFlags;      // copy of the agent flag word
    uint32_t deadlineBits;    // kChDeadline*
    uint32_t turnCheckDue;    // agent clock
    uint32_t followDue;
    uint32_t targetTime;      // never 0 once taken
    uint32_t moveTime;        // last movement time
    uint32_t statValue;
    // The agent's group key as last heard (creation, group changes): the
    // agent can no longer be asked once its removal is told.
    uint32_t groupKey;
    ChCliCharacterTimer timer;
    CListLink link;           // in the context's character list
};

// ---------------------------------------------------------------------------
// The seam: what characters use of the agent module, the map, the game
// connection and the frames. The program's table calls the real modules;
// tests install their own.
// ---------------------------------------------------------------------------
struct ChCliWorld {
    uint32_t (*getTime)();
    void (*getPosition)(AgentPosition *out, AgentId agentId);
    void (*getDirection)(float xy[2], AgentId agentId);
    void (*getVelocity)(float xy[2], AgentId agentId);
    uint32_t (*getGroup)(AgentId agentId);
    uint32_t (*agentExists)(AgentId agentId);
    void (*moveTo)(AgentId agentId, const AgentPosition &point, float fraction, uint32_t mode, uint32_t sequence);
    void (*setMoveDirection)(AgentId agentId, const float direction[2], uint32_t kind);
    void (*stopTrack)(AgentId agentId);
    void (*stop)(AgentId agentId, uint32_t tag);
    void (*turnTo)(AgentId agentId, uint32_t tag, float angle, float rate);
    void (*stopTurn)(AgentId agentId, uint32_t tag);
    // The character's one agent timer: (re-)armed at due, taken out, or
    // released with the object.
    void (*timerArm)(ChCliCharacter *character, uint32_t due);
    void (*timerCancel)(ChCliCharacter *character);
    void (*timerRelease)(ChCliCharacter *character);
    // Map: up to maxPoints points of a walk along direction, or of a path
    // to target no longer than maxLength; the count written.
    uint32_t (*walkRay)(const AgentPosition &from, const float direction[2], uint32_t maxPoints,
                        AgentPosition *points);
    uint32_t (*findPath)(const AgentPosition &from, const AgentPosition &to, float maxLength, uint32_t maxPoints,
                         AgentPosition *points);
    // Walking distance, at most limit + 1.
    float (*pathDistance)(const AgentPosition &a, const AgentPosition &b, float limit);
    // Client message 70 {angle, rate fraction}, only while the game
    // connection stands.
    void (*sendFacing)(float angle, float fraction);
    void (*postUi)(uint32_t code, uintptr_t data);
    // The own character's sex (appearance field 6) for the texts.
    void (*setPlayerVariant)(uint32_t value);
};

// The table the program's characters use.
const ChCliWorld &ChCliRealWorld();
// Client message 70 on the game connection (nothing while none stands).
void ChCliSendFacing(float angle, float fraction);

// ---------------------------------------------------------------------------
// Quest log
// ---------------------------------------------------------------------------
// One quest the server gave the player. Texts are owned (null until set).
struct ChCliQuestRecord {
    uint32_t questId;  // the sort key
    // The server's flags, with kChCliQuestFlagDescribed and
    // kChCliQuestFlagMarked the client's own.
    uint32_t flags;
    char16_t *infoText1;
    char16_t *infoText2;
    char16_t *detailText;
    uint32_t detailValue;
    AgentPosition marker;  // x = y = +infinity without one; spare word 0
    uint32_t mapId;        // kChCliQuestNoMap without one
    char16_t *description1;
    char16_t *description2;
};
using ChCliQuestTable = CArray<ChCliQuestRecord>;
using ChCliQuestDoneBits = CBitArray;
void ChCliRecordFree(ChCliQuestRecord *record);

struct ChCliQuestLog {
    ChCliQuestLog() = default;
    ~ChCliQuestLog();
    ChCliQuestLog(const ChCliQuestLog &) = delete;
    ChCliQuestLog &operator=(const ChCliQuestLog &) = delete;

    ChCliQuestTable quests{4};  // sorted by quest id
    ChCliQuestDoneBits doneBits{4};
    // 0 at first and after the active quest is removed, kChCliQuestCleared
    // after the player clears it; an id without a record: none active.
    uint32_t activeQuest = 0;
};
struct ChCliContext;
// The quest leaves the log (if held); the active quest id becomes 0 when it
// was this id; the removal is announced either way.
void ChCliQuestRemove(ChCliContext *context, uint32_t questId);
// Leaving a map: every quest goes and none is active; the done bits stay.
void ChCliQuestLogClear(ChCliContext *context);

// ---------------------------------------------------------------------------
// The context in slot 11
// ---------------------------------------------------------------------------
inline constexpr float kChCliNoCoordinate = std::numeric_limits<float>::infinity();
struct ChCliContext {
    ChCliContext();
    ~ChCliContext();
    ChCliContext(const ChCliContext &) = delete;
    ChCliContext &operator=(const ChCliContext &) = delete;

    const ChCliWorld *world;

    ChCliPagedTable<ChCliAgentVitals> vitals{ChCliVitalsInit};  // by agent id
    CArray<ChCliListedAgent> listedAgents{4}; // sorted by agent id
    CList<ChCliCharacter> characters{offsetof(ChCliCharacter, link)};
    // The agent module keeps a 32-bit data word per agent: the agent id, by
    // which this finds the character object.
    ChCliPagedTable<ChCliCharacter *> byAgent;
    CArray<ChCliBlockEntry> blocks{4};
    CHashTable<ChCliMoraleEntry> morale;
    uint32_t ownPlayerNumber = 0;
    ChCliCharacter *controlled = nullptr;
    AgentPosition lastSyncPosition = kAgNoPosition;
    uint32_t ownGroupKey = 0;
    // Observer mode's ranking of player groups (ChCliObserver.h).
    ChCliObserver observer;
    ChCliPagedTable<ChCliAgentRecord> agents;  // by agent id
    ChCliNpcTable npcs;                       // by NPC number
    ChCliPlayerTable players;                 // by player number
    CArray<ChCliAttribSlot> attributes{4};    // sorted by agent id
    CArray<ChCliProfessionRecord> professions{4};  // sorted by agent id
    const ChCliAttribIo *attribIo = &ChCliAttribRealIo();

    // Buffs, pets, skill bars and learned skills (ChCliBuff.h, ChCliPet.h,
    // ChCliSkill.h) and the seam they reach other modules through.
    const ChCliSkillWorld *skillWorld;
    CArray<BuffState> buffs{kChBuffTableStep};   // sorted by agent id
    CArray<PetRecord> pets{kChPetTableStep};     // sorted by agent id
    CArray<uint32_t> skillChargeQueue{kChChargeQueueStep};
    CArray<SkillBarRecord> skillBars{4};         // sorted by agent id
    SkillKnowledge skillKnowledge;

    // The chat line collected from text fragments, terminator included
    // (count 0: empty), and the speech text.
    CArray<char16_t> chatLine{128};
    CArray<char16_t> speechText{128};

    // Agent records and statistics.
    CArray<ChCliMinionRecord> minions{4};     // sorted by agent id
    CArray<AgentId> availableAgents{4};       // sorted
    // Display flags (message 0x5b). Bit 1: statistics leave the records and
    // avatars alone, and the skill bar may be edited anywhere.
    uint32_t displayFlags = 0;
    uint32_t effectStaging[5] = {};           // staged values 23..27
    uint32_t stat10Value = 0;
    AgentId stat64Agent = 0;

    // Equipment and notices: per-agent values, sounds the server started.
    CArray<ChCliAgentValue> agentValues{32};  // arrival order, one an agent
    CArray<HSound> serverSounds{64};          // sound handles, start order
    const ChCliSoundIo *soundIo = &ChCliSoundRealIo();

    // The own player's name as the server overrides it (message 0xb0);
    // owned, null when none.
    char16_t *ownNameOverride = nullptr;

    // Kept for the modules still to come: offers, map knowledge, score
    // staging, damage list and objectives, requested files, points and
    // flags. Their handlers fill them.
    CArray<uint32_t> offersA{4};
    CArray<uint32_t> offersB{4};
    CArray<ChCliLocationEntry> locationEntries{8};
    CArray<uint32_t> scoreStaging{64};
    ChCliScoreTable scores;
    CArray<ChCliDamageEntry> damage{32};
    CArray<uint32_t> requestedFiles{4};       // sorted file ids, at most kChCliRequestedFilesMax
    CArray<ChCliObjectiveRecord> objectives{4};  // sorted by id
    CBitArray exploredMap{4};
    uint32_t exploredWidth = 0;
    uint32_t exploredHeight = 0;
    CBitArray locationBits[5] = {CBitArray{4}, CBitArray{4}, CBitArray{4}, CBitArray{4}, CBitArray{4}};
    float mapViewPosition[2] = {kChCliNoCoordinate, kChCliNoCoordinate};
    uint32_t mapViewPlane = 0;
    float lastStopPosition[2] = {kChCliNoCoordinate, kChCliNoCoordinate};
    uint32_t pointsPublishCounter = 0;
    uint32_t formationValue = 0;
    uint32_t value7c = 0;
    uint32_t value7d = 0;
    ChCliPoints points = {};
    uint32_t singleValues[4] = {};
    uint32_t playerFlags = 0;
    CBitArray serverBits{4};
    uint32_t valuePair[2] = {};

    // Map knowledge: the explored stream's staging and the marker table
    // (ChCliMapKnow.h).
    ChCliMapKnowState mapKnow;
    // Quest log (ChCliQuest.cpp): the quests sorted by id, the quests done
    // and the active quest.
    ChCliQuestLog questLog;
    // Points, flags, titles and notices (ChCliPoints.h): the attribute
    // panel (null until message 0x31), the title and track tables.
    ChCliAttribPanel *attribPanel = nullptr;
    ChCliPagedTable<ChCliTitleRecord> titles;  // by title index
    ChCliPagedTable<ChCliTrackRecord> tracks;  // by track index

    // Heroes (ChCliHero.h): the activated heroes by agent id and the hero
    // pool by hero id.
    CArray<ActiveHero> heroesActive{kChHeroActiveStep};
    CArray<HeroRecord> heroPool{kChHeroPoolStep};

    // Forwarded messages and commands: the seam to the downloader,
    // preferences, instance type, map and items; the plane of the last sent
    // stop position (its x and y are lastStopPosition).
    const ChCliCmdWorld *cmdWorld = &ChCliCmdRealWorld();
    uint32_t lastStopPlane = 0;
};

// The current context (slot 11); fatal when there is none.
ChCliContext *ChCliGetContext();

// Slot registration and the context's life.
void ChCliModuleRegister();
void *ChCliContextCreate();
void ChCliContextDestroy(void *context);
// Frees every member in reverse order (the destroy entry calls it before it
// frees the record).
void ChCliContextRelease(ChCliContext *context);

// ---------------------------------------------------------------------------
// Players, NPCs, vitals and morale of the context
// ---------------------------------------------------------------------------
// The player record, the table grown with zeroed records up to it; null
// (logged) when the number is not below kChCliMaxTableIndex.
PlayerRecord *ChCliPlayerTouch(ChCliContext *context, uint32_t playerNumber);
// The record or null; never grows.
PlayerRecord *ChCliPlayerFind(ChCliContext *context, uint32_t playerNumber);
// The vitals of an agent, the array grown with new records up to it; null
// (logged) when the id is not below kChCliMaxTableIndex.
ChCliAgentVitals *ChCliVitalsTouch(ChCliContext *context, AgentId agentId);
// The stored morale or 0.
uint32_t ChCliMoraleTableGet(ChCliContext *context, AgentId agentId);
// The entry, created zero-filled on first use.
ChCliMoraleEntry *ChCliMoraleTableFindOrAdd(ChCliContext *context, AgentId agentId);
void ChCliMoraleTableClear(ChCliContext *context);
// 1 when the agent is in the sorted listed agents.
uint32_t ChCliListedAgentFind(const ChCliContext *context, AgentId agentId);

// ---------------------------------------------------------------------------
// Character objects
// ---------------------------------------------------------------------------
// The agent type 1 factory and its event routine.
AgEventHandler ChCliCharacterCreate(uint32_t agentId, uint32_t key, uint32_t *data);
void ChCliCharacterOnAgentEvent(const AgEventFields *event);
// The character of an agent, or null.
ChCliCharacter *ChCliCharacterFromAgent(AgentId agentId);
// Unlinks the object, releases its timer and frees it.
void ChCliCharacterDelete(ChCliContext *context, ChCliCharacter *character);
// The relation class 1..6 of a character agent that its avatar shows.
uint32_t ChCliAgentGetRelation(AgentId agentId);

// Steering of the controlled character (REQUIRES: character is the
// controlled one, except for ChCliCharacterSetAutoFace).
uint32_t ChCliCharacterMoveByKeys(ChCliCharacter *character, const AgentPosition &current, const float direction[2],
                                  const float scaled[2], uint32_t kind);
uint32_t ChCliCharacterMoveToPoint(ChCliCharacter *character, const AgentPosition &target);
void ChCliCharacterStop(ChCliCharacter *character);
void ChCliCharacterSetHeading(ChCliCharacter *character, float x, float y);
void ChCliCharacterTurn(ChCliCharacter *character, float input);
void ChCliCharacterSetAutoFace(ChCliCharacter *character, uint32_t on);
void ChCliCharacterHalt(ChCliCharacter *character);
uint32_t ChCliCharacterHasRecentTarget(const ChCliCharacter *character);
// The timer fired at due.
void ChCliCharacterOnTimer(ChCliCharacter *character, uint32_t due);

// Updates from server messages (the handlers check the fields first).
void ChCliCharacterOnStat(ChCliCharacter *character, uint32_t kind, AgentId second, uint32_t value);
void ChCliCharacterOnValue(ChCliCharacter *character, uint32_t kind, uint32_t value);
// REQUIRES: slot < 9.
void ChCliCharacterSetEquipment(ChCliCharacter *character, uint32_t slot, uint32_t item);
void ChCliCharacterSetAgentFlags(ChCliCharacter *character, uint32_t flags);

// ---------------------------------------------------------------------------
// Attribute and profession updates from server messages (the handlers check
// the fields first) and their release
// ---------------------------------------------------------------------------
// The agent's attribute record, or null.
AttribRecord *ChCliAttribFind(ChCliContext *context, AgentId agentId);
// The server retires the oldest pending change: its deltas are taken back.
void ChCliAttribRetireChange(ChCliContext *context, AttribRecord *record);
// Inserts a new record. REQUIRES: the agent has none.
AttribRecord *ChCliAttribCreateRecord(ChCliContext *context, AgentId agentId, uint32_t freePoints,
                                      uint32_t secondPoints);
void ChCliAttribSetFreePoints(ChCliContext *context, AttribRecord *record, uint32_t freePoints);
void ChCliAttribSetSecondPoints(ChCliContext *context, AttribRecord *record, uint32_t value);
// Server values of attributes; REQUIRES: attribute <= 50, rank <= 12.
void ChCliAttribLoadAll(ChCliContext *context, AttribRecord *record, uint32_t n, const uint32_t *attributes,
                        const uint32_t *ranks, const uint32_t *effectiveRanks);
void ChCliAttribLoadOne(ChCliContext *context, AttribRecord *record, uint32_t attribute, uint32_t rank,
                        uint32_t effectiveRank);
// The attribute list follows the agent's professions.
void ChCliAttribRefresh(ChCliContext *context, AttribRecord *record);
// The agent's professions changed (message 0xb8): its record, which must
// exist (else the message is logged), is refreshed.
void ChCliAttribOnProfessions(uint32_t agentId);
// The agent is gone: its record, if any, is freed.
void ChCliAttribRemoveAgent(uint32_t agentId);
// Frees every record and empties the table (context reset and release).
void ChCliAttribReleaseAll(ChCliContext *context);

// Finds or inserts the agent's profession record, sets it and announces it.
void ChCliProfessionSet(uint32_t agentId, uint32_t primary, uint32_t secondary, uint32_t flag);
// Sets the secondary bits of a record; an agent without one is logged.
void OnProfessionSecondaryBits(uint32_t agentId, uint32_t bits);
// Removes the agent's record, if any, keeping the table sorted.
void ChCliProfessionRemove(uint32_t agentId);
