// The character client's context in slot 11: its creation with the agent
// type registration, its release, and the tables indexed by server ids
// (players, vitals), the listed agents and the morale table.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"

namespace {

// Morale entries are few (agents that ever had a morale value); the table
// starts small and grows by its own rule.
constexpr uint32_t kMoraleBuckets = 16;

// Takes the address of the owner's pointer so that the field itself ends up null. Deleting null
// does nothing, so a record that never had a list, or whose list was already freed, passes through
// unharmed.
void FreeWordList(CArray<uint32_t> **list) {
    delete *list;
    *list = nullptr;
}

// Expects a character linked in this context's list. It removes the references the context holds
// (timer, list, table slot, controlled pointer) before the memory goes, so none of them is left
// dangling.
void DeleteCharacter(ChCliContext *context, ChCliCharacter *character) {
    // The destructor's cancel: the timer goes with the object.
    context->world->timerRelease(character);
    character->timer.queued = 0;
    ListUnlink(&context->characters, character);
    // The slot is cleared only while it still points at this character: if another object has
    // taken the same agent id, its entry stays. The count test comes first because the id may lie
    // past the table's end.
    if (character->agentId < context->byAgent.count && context->byAgent[character->agentId] == character)
        context->byAgent[character->agentId] = nullptr;
    if (context->controlled == character)
        context->controlled = nullptr;
    delete character;
}

}  // namespace

ChCliContext::ChCliContext()
    : world(&ChCliRealWorld()),
      morale(offsetof(ChCliMoraleEntry, link), kMoraleBuckets),
      skillWorld(&ChCliSkillRealWorld()) {}

// Members are still intact while this body runs, so the release can use the lists, tables and
// world pointer; their own destructors run afterwards.
ChCliContext::~ChCliContext() {
    ChCliContextRelease(this);
}

// The ChCliRecordFree overloads free what a record owns, not the record itself, whose storage
// belongs to the caller.
void ChCliRecordFree(PlayerRecord *record) {
    ChCliTextFree(&record->displayName);
    ChCliTextFree(&record->rawName);
    FreeWordList(&record->members);
}

void ChCliRecordFree(ChCliNpcRecord *record) {
    ChCliTextFree(&record->name);
    FreeWordList(&record->words);
}

void ChCliRecordFree(ChCliAgentRecord *record) {
    ChCliTextFree(&record->name);
}

void ChCliRecordFree(ChCliDamageEntry *record) {
    ChCliTextFree(&record->text);
}

void ChCliRecordFree(ChCliObjectiveRecord *record) {
    ChCliTextFree(&record->text);
}

// The null left behind makes a second call on the same entry a no-op.
void ChCliRecordFree(ChCliBlockEntry *record) {
    if (record->block)
        MemFree(record->block);
    record->block = nullptr;
}

void ChCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made. The
    // agent slot (2) is made before this one, so the agent type can be
    // registered from the constructor.
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a nested or repeated call returns at once and nothing is
    // registered twice.
    registered = true;
    AgModuleRegister();
    PropRegisterCreate(kChCliPropSlot, ChCliContextCreate);
    PropRegisterDestroy(kChCliPropSlot, ChCliContextDestroy);
}

// Runs for each context made, so the agent type is registered again with every new context, unlike
// the once-only slot registration.
void *ChCliContextCreate() {
    auto *context = new ChCliContext;
    AgRegisterType(1, ChCliCharacterCreate);
    return context;
}

// The slot hands back an untyped pointer; it must be the one ChCliContextCreate returned, since
// the cast is unchecked.
void ChCliContextDestroy(void *value) {
    delete static_cast<ChCliContext *>(value);
}

void ChCliContextRelease(ChCliContext *context) {
    // Reverse member order. Sounds the server started are not stopped here:
    // the reset stops them, a context going with the program only lets go
    // of their handles.
    ChCliObserverRelease(context);
    ChCliHeroRelease(context);
    ChCliMapKnowRelease(context);
    ChCliListClear(&context->tracks);
    ChCliListClear(&context->titles);
    ChCliPointsReleasePanel(context);
    ArrayDestroy(&context->serverBits);
    for (CBitArray &bits : context->locationBits)
        ArrayDestroy(&bits);
    ArrayDestroy(&context->exploredMap);
    ChCliListClear(&context->objectives);
    ArrayDestroy(&context->requestedFiles);
    ChCliListClear(&context->damage);
    ArrayDestroy(&context->scoreStaging);
    ArrayDestroy(&context->locationEntries);
    ArrayDestroy(&context->offersB);
    ArrayDestroy(&context->offersA);
    ChCliTextFree(&context->ownNameOverride);
    ChCliServerSoundsRelease(context);
    ArrayDestroy(&context->agentValues);
    ArrayDestroy(&context->availableAgents);
    ArrayDestroy(&context->minions);
    ArrayDestroy(&context->speechText);
    ArrayDestroy(&context->chatLine);
    ChCliSkillKnowledgeRelease(context);
    ChCliSkillBarReleaseAll(context);
    ArrayDestroy(&context->skillChargeQueue);
    ChCliPetRelease(context);
    ChCliBuffReleaseAll(context);
    ChCliListClear(&context->professions);
    ChCliAttribReleaseAll(context);
    ChCliListClear(&context->players);
    ChCliListClear(&context->npcs);
    ChCliListClear(&context->agents);
    context->controlled = nullptr;
    ChCliMoraleTableClear(context);
    ChCliListClear(&context->blocks);
    // Ends because DeleteCharacter unlinks the head each round. The byAgent table is cleared only
    // after this loop, as each deletion still looks up its slot there.
    while (ChCliCharacter *character = ListFirst(&context->characters))
        DeleteCharacter(context, character);
    ChCliListClear(&context->byAgent);
    ChCliListClear(&context->listedAgents);
    ChCliListClear(&context->vitals);
}

void ChCliCharacterDelete(ChCliContext *context, ChCliCharacter *character) {
    DeleteCharacter(context, character);
}

ChCliContext *ChCliGetContext() {
    auto *context = static_cast<ChCliContext *>(PropGet(kChCliPropSlot));
    ASSERTMSG(context, "character client used without its context");
    return context;
}

// Returns null for a number past the bound, so callers must test the result before writing to it.
PlayerRecord *ChCliPlayerTouch(ChCliContext *context, uint32_t playerNumber) {
    if (!ChCliTableIndexOk(playerNumber)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliPlayerTouch: player number %u past the table bound %u, dropped",
                       playerNumber, kChCliMaxTableIndex);
        return nullptr;
    }
    return ChCliIndexedTouch(&context->players, playerNumber);
}

PlayerRecord *ChCliPlayerFind(ChCliContext *context, uint32_t playerNumber) {
    return ChCliIndexedFind(&context->players, playerNumber);
}

ChCliAgentVitals *ChCliVitalsTouch(ChCliContext *context, AgentId agentId) {
    if (!ChCliTableIndexOk(agentId)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliVitalsTouch: agent id %u past the table bound %u, dropped", agentId,
                       kChCliMaxTableIndex);
        return nullptr;
    }
    return ChCliIndexedTouch(&context->vitals, agentId);
}

// An agent with no entry reads as 0, the same as one whose stored value is 0.
uint32_t ChCliMoraleTableGet(ChCliContext *context, AgentId agentId) {
    const ChCliMoraleEntry *entry = HashFindDword(&context->morale, &ChCliMoraleEntry::agentId, agentId);
    return entry ? entry->value : 0;
}

// Looking first keeps one entry per agent. A new entry starts with value 0 and belongs to the
// table until ChCliMoraleTableClear deletes it.
ChCliMoraleEntry *ChCliMoraleTableFindOrAdd(ChCliContext *context, AgentId agentId) {
    if (ChCliMoraleEntry *entry = HashFindDword(&context->morale, &ChCliMoraleEntry::agentId, agentId))
        return entry;
    auto *entry = new ChCliMoraleEntry{};
    entry->agentId = agentId;
    // The hash must be HashDword of the same id, or later lookups by agentId would search the
    // wrong bucket.
    HashInsert(&context->morale, entry, HashDword(agentId));
    return entry;
}

// Each entry is unhooked before its delete because the links live inside it; taking the first
// entry anew each time avoids stepping through freed memory.
void ChCliMoraleTableClear(ChCliContext *context) {
    while (ChCliMoraleEntry *entry = ListFirst(&context->morale.all)) {
        HashRemove(&context->morale, entry);
        delete entry;
    }
}

// Relies on the list being sorted by agent id. With ids 3, 7, 9: 7 lands at index 1 and matches,
// giving 1; 8 lands at index 2, finds 9 and gives 0; 10 lands at 3, the count, and gives 0 without
// reading an element.
uint32_t ChCliListedAgentFind(const ChCliContext *context, AgentId agentId) {
    const uint32_t at = ChCliListLowerBound(&context->listedAgents, agentId);
    return at < context->listedAgents.count && context->listedAgents[at].agentId == agentId;
}
