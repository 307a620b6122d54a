// The pet table: pet agents sorted by agent id with their names, AI mode
// and values, fed by server messages 0xb3-0xb5, 0x62, 0x63 and an agent's
// removal.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// The pet's index, or the table's count when the agent is no pet.
uint32_t PetIndex(const ChCliContext *context, uint32_t agentId) {
    // The lower bound also gives a position when the agent is absent, so the bound and the id are
    // both checked. With ids 3 and 7, asking for 5 lands on index 1, whose id differs, and the
    // result is the count, 2.
    const uint32_t at = ChCliListLowerBound(&context->pets, agentId);
    return at < context->pets.count && context->pets[at].agentId == agentId ? at : context->pets.count;
}

// The pointer goes into the table's own storage, so use it before any insert or removal.
PetRecord *PetFind(ChCliContext *context, uint32_t agentId) {
    const uint32_t at = PetIndex(context, agentId);
    return at < context->pets.count ? &context->pets[at] : nullptr;
}

// An owned copy, or null for an empty name.
char16_t *PetNameCopy(const char16_t *name) {
    return name && name[0] ? StrDupW(name) : nullptr;
}

// The pair lives on this function's stack and only its address is posted, so it can be read only
// until postUi returns.
void PostPair(ChCliContext *context, uint32_t code, uint32_t agentId, uint32_t value) {
    const uint32_t payload[2] = {agentId, value};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(payload));
}

}  // namespace

void ChCliRecordFree(PetRecord *record) {
    // Only the name is freed and nulled; the other fields stay, which PetRename relies on.
    if (record->name)
        MemFree(record->name);
    record->name = nullptr;
}

uint32_t ChCliPetFind(uint32_t agentId, PetRecord *out) {
    const PetRecord *pet = PetFind(ChCliGetContext(), agentId);
    *out = pet ? *pet : PetRecord{};
    return pet ? 1 : 0;
}

// The cursor is a plain table index: start at 0 and call until 0 comes back. With two pets it goes
// 0, 1, 2, and the third call leaves it at 2 and clears *out. An add or removal during the walk
// shifts the indexes, so a pet may be skipped or seen twice.
uint32_t ChCliPetNext(uint32_t *cursor, PetRecord *out) {
    const ChCliContext *context = ChCliGetContext();
    if (*cursor >= context->pets.count) {
        *out = PetRecord{};
        return 0;
    }
    *out = context->pets[(*cursor)++];
    return 1;
}

void PetAdd(uint32_t agentId, uint32_t owner, const char16_t *name, uint32_t valueA, uint32_t valueB,
            uint32_t aiMode) {
    ChCliContext *context = ChCliGetContext();
    // PetIndex would not do here: on a miss it gives the count, while the insert needs the
    // position that keeps the ids sorted.
    const uint32_t at = ChCliListLowerBound(&context->pets, agentId);
    // A repeated add keeps the first record untouched and posts nothing.
    if (at < context->pets.count && context->pets[at].agentId == agentId) {
        LogRateLimited(2, __FILE__, __LINE__, "PetAdd (agent %d, aiMode %d): Pet already added", agentId, aiMode);
        return;
    }
    PetRecord *pet = ChCliListInsert(&context->pets, at);
    *pet = PetRecord{agentId, owner, PetNameCopy(name), valueA, valueB, aiMode, 0};
    // Posted after the record is filled, so a receiver that looks the pet up finds it complete.
    PostPair(context, UI_MSG_PET_ADDED, agentId, aiMode);
}

void PetRemove(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t at = PetIndex(context, agentId);
    if (at == context->pets.count) {
        LogRateLimited(2, __FILE__, __LINE__, "PetRemove (agent %d): Pet not added", agentId);
        return;
    }
    ChCliListRemove(&context->pets, at);
    // The message carries the agent id itself, not a pointer to a pair, and goes out once the pet
    // can no longer be found.
    context->world->postUi(UI_MSG_PET_REMOVED, agentId);
}

void PetRename(uint32_t agentId, const char16_t *name) {
    ChCliContext *context = ChCliGetContext();
    PetRecord *pet = PetFind(context, agentId);
    if (!pet) {
        LogRateLimited(2, __FILE__, __LINE__, "PetRename (agent %d): Pet data not reported", agentId);
        return;
    }
    // Copied before the old name goes: the caller's text may be anything.
    char16_t *copy = PetNameCopy(name);
    ChCliRecordFree(pet);
    // An empty new name leaves null here, and the change is posted all the same.
    pet->name = copy;
    context->world->postUi(UI_MSG_PET_NAME_CHANGED, agentId);
}

// Posts even when the mode is the one already stored.
void ChCliPetSetAiMode(uint32_t agentId, uint32_t aiMode) {
    ChCliContext *context = ChCliGetContext();
    if (PetRecord *pet = PetFind(context, agentId)) {
        pet->aiMode = aiMode;
        PostPair(context, UI_MSG_PET_AI_MODE_CHANGED, agentId, aiMode);
    }
}

void ChCliPetSetValue(uint32_t agentId, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    if (PetRecord *pet = PetFind(context, agentId)) {
        pet->secondValue = value;
        PostPair(context, UI_MSG_PET_VALUE_CHANGED, agentId, value);
    }
}

void ChCliPetRemoveAgent(uint32_t agentId) {
    // Checked first because PetRemove logs an agent that is no pet, and here that is an ordinary
    // case.
    if (PetFind(ChCliGetContext(), agentId))
        PetRemove(agentId);
}

void ChCliPetRelease(ChCliContext *context) {
    ChCliListClear(&context->pets);
}

// ---------------------------------------------------------------------------
// Handlers of the character unit
// ---------------------------------------------------------------------------
void ChCliOnMsg62(uint32_t agentId, uint32_t aiMode) {
    // The message does not tell heroes from pets, so both sides get it; the pet side does nothing
    // for an agent outside its table.
    ChCliHeroSetMode(agentId, aiMode);
    ChCliPetSetAiMode(agentId, aiMode);
}

void ChCliOnMsg63(uint32_t agentId, uint32_t value) {
    ChCliHeroSetTarget(agentId, value);
    ChCliPetSetValue(agentId, value);
}

void ChCliOnMsgb3(uint32_t agentId, uint32_t owner, const char16_t *name, uint32_t valueA, uint32_t valueB,
                  uint32_t aiMode) {
    PetAdd(agentId, owner, name, valueA, valueB, aiMode);
}

void ChCliOnMsgb4(uint32_t agentId) {
    PetRemove(agentId);
}

void ChCliOnMsgb5(uint32_t agentId, const char16_t *name) {
    PetRename(agentId, name);
}
