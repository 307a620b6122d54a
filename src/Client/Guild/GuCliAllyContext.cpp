// The alliance, invitations, events and members of the current guild
// context: the host that ties them to the context's world and guild table,
// the operations the guild messages run, and the public queries.
#include "Client/Guild/GuCliInt.h"

namespace {

// Binds the guild collections to the current context. The host functions give them the world's UI
// messages, the guild table and the own index, while the short overloads pass the context's
// collections to the operations that do the work. Both fetch the context anew on each call, so
// nothing here holds on to one. The public queries use GuCliFindContext instead and return
// defaults when it gives null.
void GuCtxPostUi(uint32_t code, const uintptr_t *words, uint32_t count) {
    GuCliGetContext()->world->postUi(code, words, count);
}

// On a 0 return *facts is left as it was, so callers must test the result before reading it.
uint32_t GuCtxGuildAt(uint32_t guildIndex, GuCliGuildFacts *facts) {
    // Index 0 is an entry not bound on this map instance, never the own
    // guild that the public queries read it as.
    const GuCliGuild *guild = guildIndex ? GuCliGuildFind(guildIndex) : nullptr;
    if (!guild)
        return 0;
    *facts = {guild->key, guild->allegiance, guild->factionPoints};
    return 1;
}

// Clears the allied bit alone and leaves the record's other flags; an unknown key changes nothing.
void GuCtxUnally(const GuildKey *key) {
    if (GuCliGuild *guild = GuildTableFindByKey(*key))
        guild->flags &= ~kGuFlagAllied;
}

uint32_t GuCtxOwnGuildIndex() {
    return GuCliGetContext()->ownGuildIndex;
}

// One constant table serves all collections, since its functions hold no state. Designated
// initializers must keep the order in which GuCliHost declares its fields.
const GuCliHost g_guCtxHost = {
    .postUi = GuCtxPostUi,
    .guildAt = GuCtxGuildAt,
    .guildUnally = GuCtxUnally,
    .ownGuildIndex = GuCtxOwnGuildIndex,
};

GuCliContext *GuCtx() {
    return GuCliGetContext();
}

}  // namespace

// The table has static storage, so a collection may keep the pointer for its whole life, and
// asking for it needs no context.
const GuCliHost *GuCliDefaultHost() {
    return &g_guCtxHost;
}

// ---- Operations of the guild messages

void AllianceAdd(uint32_t guildIndex, const GuildKey &key, uint32_t value, uint32_t kind) {
    // The leading state pointer selects the other overload, which does the work; without it the
    // call would not reach that form.
    AllianceAdd(&GuCtx()->alliance, guildIndex, &key, value, kind);
}

void AllianceRemoveByKey(const GuildKey &key) {
    AllianceRemoveByKey(&GuCtx()->alliance, &key);
}

void AllianceSetOwn(uint32_t guildIndex) {
    // The result is dropped, so a caller does not learn of an index without a record; the old own
    // entry then stays.
    AllianceSetOwn(&GuCtx()->alliance, guildIndex);
}

void AllianceClear() {
    AllianceClear(&GuCtx()->alliance);
}

uint32_t AllianceRebind(const GuildKey &key, uint32_t guildIndex) {
    return AllianceRebind(&GuCtx()->alliance, &key, guildIndex);
}

void AllianceZeroIndexes() {
    AllianceZeroIndexes(&GuCtx()->alliance);
}

// The three strings share one type, as do the numbers, so a swapped argument compiles unnoticed;
// inviterName comes before name and tag. The time is the caller's, not read here.
void InviteAdd(const GuildKey &key, uint32_t kind, uint32_t valueA, uint32_t ageMinutes, uint32_t now,
               const char16_t *inviterName, const char16_t *name, const char16_t *tag) {
    InviteAdd(&GuCtx()->invites, &key, kind, valueA, ageMinutes, now, inviterName, name, tag);
}

uint32_t InviteFind(const GuildKey &key, uint32_t kind) {
    return InviteFind(&GuCtx()->invites, &key, kind);
}

void InviteRemove(uint32_t slot) {
    InviteRemove(&GuCtx()->invites, slot);
}

void InviteRemoveKind(uint32_t kind) {
    InviteRemoveKind(&GuCtx()->invites, kind);
}

void InviteDropKind(uint32_t kind) {
    InviteDropKind(&GuCtx()->invites, kind);
}

void InviteClear() {
    InviteClear(&GuCtx()->invites);
}

void EventAdd(uint32_t time, const char16_t *text) {
    EventAdd(&GuCtx()->events, time, text);
}

void EventClear() {
    EventClear(&GuCtx()->events);
}

// The order is date, status, rank, all of one type, while GuildMemberView lists rank before
// status.
void MemberAdd(const char16_t *name, const char16_t *displayName, const char16_t *relatedName, const char16_t *note,
               uint32_t statusMinutes, uint32_t now, uint32_t date, uint32_t status, uint32_t rank) {
    MemberAdd(&GuCtx()->members, name, displayName, relatedName, note, statusMinutes, now, date, status, rank);
}

GuildMemberRecord *MemberFind(const char16_t *name) {
    return MemberFind(&GuCtx()->members, name);
}

void MemberRemove(GuildMemberRecord *member) {
    MemberRemove(&GuCtx()->members, member);
}

void MemberUpdateField(uint32_t which, const GuildMemberUpdate &values) {
    MemberUpdateField(&GuCtx()->members, which, values);
}

// Here the time comes from the context's world, unlike MemberAdd, where the caller passes it. One
// local context makes the roster and the clock belong together.
void MemberUpdateApply(const char16_t *name) {
    GuCliContext *context = GuCtx();
    MemberUpdateApply(&context->members, name, context->world->nowMs());
}

void MemberClear() {
    MemberClear(&GuCtx()->members);
}

// ---- Queries (no context: the defaults)

const GuildAllianceEntry *GuCliAllianceNext(const GuildAllianceEntry *previous) {
    const GuCliContext *context = GuCliFindContext();
    return context ? AllianceNextIn(&context->alliance, previous) : nullptr;
}

uint32_t GuCliGetAllianceLeaderId() {
    const GuCliContext *context = GuCliFindContext();
    return context ? AllianceLeaderIdIn(&context->alliance) : 0;
}

uint32_t GuCliIsAllianceLeader() {
    const GuCliContext *context = GuCliFindContext();
    // The index test matters: with no own guild the leader id may be 0 as well, and 0 == 0 would
    // report a leader. Rank 5 is also required, so lower ranks of the leading guild get 0.
    if (!context || context->ownGuildIndex == 0 || context->ownRank != 5)
        return 0;
    return AllianceLeaderIdIn(&context->alliance) == context->ownGuildIndex ? 1 : 0;
}

// Index 0 asks for the own guild. A result of 0 can mean no entry or an entry whose kind is 0.
uint32_t GuCliAllianceGetKind(uint32_t guildIndex) {
    const GuCliContext *context = GuCliFindContext();
    const GuildAllianceEntry *entry =
        context ? AllianceFindIndex(&context->alliance, guildIndex, context->ownGuildIndex) : nullptr;
    return entry ? entry->kind : 0;
}

// The key lives inside the alliance entry, so the pointer ends with that entry; copy the key to
// keep it past an alliance change.
const GuildKey *GuCliAllianceGetGuildKey(uint32_t guildIndex) {
    const GuCliContext *context = GuCliFindContext();
    const GuildAllianceEntry *entry =
        context ? AllianceFindIndex(&context->alliance, guildIndex, context->ownGuildIndex) : nullptr;
    return entry ? &entry->key : nullptr;
}

// The defaults are written here as well because AllianceAllegianceIn, which also sets them, is not
// reached without a context.
void GuCliGetAllianceAllegiance(uint32_t *allegiance, uint32_t *factionTotal) {
    *allegiance = kGuCliNoAllegiance;
    *factionTotal = 0;
    if (const GuCliContext *context = GuCliFindContext())
        AllianceAllegianceIn(&context->alliance, allegiance, factionTotal);
}

const GuildInviteRecord *GuCliGetInvite(uint32_t slot) {
    const GuCliContext *context = GuCliFindContext();
    return context ? InviteAt(&context->invites, slot) : nullptr;
}

// Going through GuCliGetInvite covers a missing context, and the result points into the invitation
// record rather than to a copy.
const GuildKey *GuCliGetInviteKey(uint32_t slot) {
    const GuildInviteRecord *record = GuCliGetInvite(slot);
    return record ? &record->key : nullptr;
}

uint32_t GuCliGetInviteCount(uint32_t kind) {
    const GuCliContext *context = GuCliFindContext();
    return context ? InviteCountIn(&context->invites, kind) : 0;
}

// Without a context the cursor is left unchanged and null ends the caller's loop.
const GuildInviteRecord *GuCliNextInvite(uint32_t *cursor) {
    const GuCliContext *context = GuCliFindContext();
    return context ? InviteNextIn(&context->invites, cursor) : nullptr;
}

const GuildEventRecord *GuCliGetEvent(uint32_t id) {
    const GuCliContext *context = GuCliFindContext();
    return context ? EventAt(&context->events, id) : nullptr;
}

// Slot 0 and slots past the end give null through GuCliSlotAt. The name is the view's first field,
// which is why GuildMemberViewOf can turn the returned pointer back into the whole view.
const char16_t *GuCliGetMember(uint32_t slot) {
    const GuCliContext *context = GuCliFindContext();
    const GuildMemberRecord *member = context ? GuCliSlotAt(&context->members.slots, slot) : nullptr;
    return member ? member->view.name : nullptr;
}

// Start the cursor at 0. With slots empty, A, empty, B the calls give A (cursor 2), B (cursor 4),
// then null; the cursor is the next slot to look at, not the slot returned.
const char16_t *GuCliNextMember(uint32_t *cursor) {
    const GuCliContext *context = GuCliFindContext();
    const GuildMemberRecord *member = context ? GuCliSlotNext(&context->members.slots, cursor) : nullptr;
    return member ? member->view.name : nullptr;
}

uint32_t GuCliGetMemberCount() {
    const GuCliContext *context = GuCliFindContext();
    return context ? MemberFullCountIn(&context->members) : 0;
}
