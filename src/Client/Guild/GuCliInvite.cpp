// Guild invitations the player has received, by slot, with a count of each
// kind.
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliAllianceInt.h"

namespace {

// Kinds beyond the three counted ones come from the wire unchecked: they
// are kept on the record and counted nowhere.
void GuInviteCount(GuCliInviteTable *table, uint32_t kind, int delta) {
    // The second test keeps a count of 0 from wrapping on a decrement. A delta of -1 converts to
    // 0xffffffff, and the unsigned sum wraps to the right value: 3 becomes 2.
    if (kind < kGuildInviteKinds && (delta > 0 || table->kindCounts[kind] > 0))
        table->kindCounts[kind] += uint32_t(delta);
}

// The record leaves its slot, which becomes the next one taken.
void GuInviteFree(GuCliInviteTable *table, uint32_t slot) {
    // The slot must be occupied: the record is read here without a null test, so callers check
    // first.
    GuildInviteRecord *record = table->slots.data[slot];
    table->slots.data[slot] = nullptr;
    GuInviteCount(table, record->kind, -1);
    delete record;
    ArrayPush(&table->freeSlots, slot);
}

void GuInviteFreeAll(GuCliInviteTable *table) {
    for (GuildInviteRecord *record : table->slots)
        delete record;
    // The slots still hold deleted pointers at this point, so the reset has to follow the loop.
    GuCliSlotsReset(&table->slots, &table->freeSlots);
    for (uint32_t &count : table->kindCounts)
        count = 0;
}

}  // namespace

GuCliInviteTable::GuCliInviteTable() : host(GuCliDefaultHost()) {
    GuCliSlotsReset(&slots, &freeSlots);
}

GuCliInviteTable::~GuCliInviteTable() {
    for (GuildInviteRecord *record : slots)
        delete record;
}

void InviteAdd(GuCliInviteTable *table, const GuildKey *key, uint32_t kind, uint32_t valueA, uint32_t ageMinutes,
               uint32_t now, const char16_t *inviterName, const char16_t *name, const char16_t *tag) {
    const uint32_t slot = GuCliSlotTake(&table->slots, &table->freeSlots);
    auto *record = new GuildInviteRecord{};
    StrCopyW(record->name, name, kGuildNameChars);
    StrCopyW(record->tag, tag, kGuildInviteTagChars);
    StrCopyW(record->inviterName, inviterName, kGuildNameChars);
    record->ageMinutes = ageMinutes;
    record->receivedMs = now;
    record->valueA = valueA;
    record->slot = slot;
    record->kind = kind;
    record->key = *key;
    table->slots.data[slot] = record;
    // Counted and stored before the broadcast, so a receiver that queries the table already finds
    // the invitation.
    GuInviteCount(table, kind, +1);
    const uintptr_t word = reinterpret_cast<uintptr_t>(record);
    table->host->postUi(UI_MSG_GUILD_INVITE_ADD, &word, 1);
}

uint32_t InviteFind(const GuCliInviteTable *table, const GuildKey *key, uint32_t kind) {
    // Slot 0 never holds a record, which leaves 0 free to mean no match. With several matches the
    // lowest slot wins.
    for (uint32_t slot = 1; slot < table->slots.count; ++slot) {
        const GuildInviteRecord *record = table->slots.data[slot];
        if (record && record->kind == kind && record->key == *key)
            return slot;
    }
    return 0;
}

void InviteRemove(GuCliInviteTable *table, uint32_t slot) {
    if (!GuCliSlotAt(&table->slots, slot))
        return;
    GuInviteFree(table, slot);
    // The record is already deleted, so the message carries the slot number instead of a pointer.
    const uintptr_t word = slot;
    table->host->postUi(UI_MSG_GUILD_INVITE_REMOVE, &word, 1);
}

void InviteRemoveKind(GuCliInviteTable *table, uint32_t kind) {
    // Removing a record only nulls its slot and leaves slots.count alone, so the scan can go on
    // without skipping a neighbour.
    for (uint32_t slot = 1; slot < table->slots.count; ++slot) {
        const GuildInviteRecord *record = table->slots.data[slot];
        if (record && record->kind == kind)
            InviteRemove(table, slot);
    }
}

// Unlike InviteRemoveKind, this frees the matching records without a UI message for each.
void InviteDropKind(GuCliInviteTable *table, uint32_t kind) {
    for (uint32_t slot = 1; slot < table->slots.count; ++slot) {
        const GuildInviteRecord *record = table->slots.data[slot];
        if (record && record->kind == kind)
            GuInviteFree(table, slot);
    }
    // A kind beyond the counted ones has no counter; the test keeps the write inside kindCounts.
    if (kind < kGuildInviteKinds)
        table->kindCounts[kind] = 0;
}

void InviteClear(GuCliInviteTable *table) {
    GuInviteFreeAll(table);
}

const GuildInviteRecord *InviteAt(const GuCliInviteTable *table, uint32_t slot) {
    return GuCliSlotAt(&table->slots, slot);
}

const GuildInviteRecord *InviteNextIn(const GuCliInviteTable *table, uint32_t *cursor) {
    return GuCliSlotNext(&table->slots, cursor);
}

uint32_t InviteCountIn(const GuCliInviteTable *table, uint32_t kind) {
    // An uncounted kind reads as 0 even while records of it occupy slots.
    return kind < kGuildInviteKinds ? table->kindCounts[kind] : 0;
}
