// The own guild's member roster and its pending member update.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliMember.h"

namespace {

// Ranks beyond 5 come from the wire unchecked: such a member counts in
// memberCount only.
void GuMemberCountRank(GuCliMemberTable *table, uint32_t rank, int delta) {
    // Without the second test, taking a member off a rank whose count is 0 would wrap it to
    // 0xffffffff.
    if (rank < kGuildRanks && (delta > 0 || table->rankCounts[rank] > 0))
        table->rankCounts[rank] += uint32_t(delta);
}

void GuMemberPost(const GuCliMemberTable *table, uint32_t code, uintptr_t word) {
    // The payload is the address of this call's own parameter, so it is valid only until postUi
    // returns.
    table->host->postUi(code, &word, 1);
}

void GuMemberUpdateFree(GuCliMemberTable *table) {
    delete table->pending;
    // Null makes the next MemberUpdateField start from a zeroed update, and makes freeing twice
    // harmless.
    table->pending = nullptr;
}

}  // namespace

GuCliMemberTable::GuCliMemberTable() : host(GuCliDefaultHost()) {
    GuCliSlotsReset(&slots, &freeSlots);
}

GuCliMemberTable::~GuCliMemberTable() {
    MemberClear(this);
}

GuildMemberRecord *MemberFind(const GuCliMemberTable *table, const char16_t *name) {
    // The hash narrows the search and the full comparison settles collisions. The name is not cut
    // here, so one longer than the stored field matches nobody.
    return HashFind(&table->hash, StrHashW(name),
                    [&](const GuildMemberRecord *m) { return StrCompareW(m->nameRef, name) == 0; });
}

GuildMemberRecord *MemberAdd(GuCliMemberTable *table, const char16_t *name, const char16_t *displayName,
                             const char16_t *relatedName, const char16_t *note, uint32_t statusMinutes, uint32_t now,
                             uint32_t date, uint32_t status, uint32_t rank) {
    auto *member = new GuildMemberRecord{};
    GuildMemberView &v = member->view;
    // The key points into the record itself, so a record must stay at its address while it is
    // hashed.
    member->nameRef = v.name;
    // The roster key is the name as stored, so a longer name from the wire
    // finds its member again once bounded the same way.
    StrCopyW(v.name, name, kGuildPlayerNameChars);
    // Runs before the new member takes a slot or enters the hash, so a name is never there twice.
    // The remaining strings are copied afterwards and must not point into the old record.
    if (GuildMemberRecord *old = MemberFind(table, v.name))
        MemberRemove(table, old);
    StrCopyW(v.displayName, displayName, kGuildPlayerNameChars);
    StrCopyW(v.relatedName, relatedName, kGuildPlayerNameChars);
    StrCopyW(v.note, note, kGuildNoteChars);
    v.statusMinutes = statusMinutes;
    v.statusReceivedMs = now;
    v.date = date;
    v.rank = rank;
    v.status = status;
    v.slot = GuCliSlotTake(&table->slots, &table->freeSlots);
    table->slots.data[v.slot] = member;
    HashInsert(&table->hash, member, StrHashW(v.name));
    ++table->memberCount;
    GuMemberCountRank(table, rank, +1);
    // The member messages carry a list of words; an added member's one word
    // is its view.
    const uintptr_t view = reinterpret_cast<uintptr_t>(&member->view);
    // Posted last, when slots, hash and counts already agree on the new member.
    GuMemberPost(table, UI_MSG_GUILD_MEMBER_ADD, view);
    return member;
}

void MemberRemove(GuCliMemberTable *table, GuildMemberRecord *member) {
    // Copied out because the closing message needs the slot after the member is deleted.
    const uint32_t slot = member->view.slot;
    ASSERT(GuCliSlotAt(&table->slots, slot) == member);
    ArrayPush(&table->freeSlots, slot);
    table->slots.data[slot] = nullptr;
    // The hash link lies inside the record, so it must be unlinked before the delete.
    HashRemove(&table->hash, member);
    --table->memberCount;
    GuMemberCountRank(table, member->view.rank, -1);
    delete member;
    GuMemberPost(table, UI_MSG_GUILD_MEMBER_REMOVE, slot);
}

void MemberUpdateField(GuCliMemberTable *table, uint32_t which, const GuildMemberUpdate &values) {
    // Successive calls gather in one update: which = 1 and then 4 leaves present at 5, and the
    // apply then leaves note and rank alone. A field sent twice keeps the later value.
    if (!table->pending)
        table->pending = new GuildMemberUpdate{};
    GuildMemberUpdate *u = table->pending;
    if (which & kGuMemberDisplayName)
        StrCopyW(u->displayName, values.displayName, kGuildPlayerNameChars);
    if (which & kGuMemberNote)
        StrCopyW(u->note, values.note, kGuildNoteChars);
    if (which & kGuMemberStatus) {
        u->statusMinutes = values.statusMinutes;
        u->status = values.status;
    }
    if (which & kGuMemberRank)
        u->rank = values.rank;
    u->present |= which & (kGuMemberDisplayName | kGuMemberNote | kGuMemberStatus | kGuMemberRank);
}

uint32_t MemberUpdateApply(GuCliMemberTable *table, const char16_t *name, uint32_t now) {
    // Looked up before the pending update is touched, so an unknown name leaves that update
    // waiting.
    GuildMemberRecord *member = MemberFind(table, name);
    if (!member)
        return 0;
    if (!table->pending) {
        // The server sends the fields before the apply; an apply alone
        // breaks that and changes nothing.
        LogRateLimited(2, __FILE__, __LINE__, "MemberUpdateApply: no pending member update");
        return 0;
    }
    const GuildMemberUpdate &u = *table->pending;
    GuildMemberView &v = member->view;
    // Saved before the fields are overwritten, because the UI message reports them. Without the
    // status bit they equal the current values.
    const uint32_t previousReceivedMs = v.statusReceivedMs;
    const uint32_t previousStatus = v.status;
    if (u.present & kGuMemberDisplayName)
        StrCopyW(v.displayName, u.displayName, kGuildPlayerNameChars);
    if (u.present & kGuMemberNote)
        StrCopyW(v.note, u.note, kGuildNoteChars);
    if (u.present & kGuMemberStatus) {
        v.statusMinutes = u.statusMinutes;
        v.statusReceivedMs = now;
        v.status = u.status;
    }
    if (u.present & kGuMemberRank) {
        // The old rank must be uncounted before v.rank changes. Going from 2 to 4 lowers
        // rankCounts[2], raises rankCounts[4], and so raises MemberFullCountIn by one.
        GuMemberCountRank(table, v.rank, -1);
        v.rank = u.rank;
        GuMemberCountRank(table, v.rank, +1);
    }
    const uintptr_t words[3] = {reinterpret_cast<uintptr_t>(&member->view), previousReceivedMs, previousStatus};
    table->host->postUi(UI_MSG_GUILD_MEMBER_UPDATE, words, 3);
    // Freed only after the broadcast, and u refers to freed memory from here on. A second apply
    // finds nothing pending.
    GuMemberUpdateFree(table);
    return 1;
}

void MemberClear(GuCliMemberTable *table) {
    for (GuildMemberRecord *member : table->slots) {
        if (member) {
            HashRemove(&table->hash, member);
            delete member;
        }
    }
    // Also discards the deleted pointers left in the slots, so the destructor can run this again
    // after an explicit clear.
    GuCliSlotsReset(&table->slots, &table->freeSlots);
    table->memberCount = 0;
    for (uint32_t &count : table->rankCounts)
        count = 0;
    GuMemberUpdateFree(table);
}

uint32_t MemberFullCountIn(const GuCliMemberTable *table) {
    return table->rankCounts[3] + table->rankCounts[4] + table->rankCounts[5];
}
