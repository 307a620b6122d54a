// The alliance, invitations, events and members in their least form until
// their own files land: empty collections, operations that keep nothing.
#include "Client/Guild/GuCliInt.h"

// Gives the guild client's collections empty bodies: the operations ignore their arguments, and
// the queries return the same defaults that the context-backed versions give without a context. It
// defines the same functions as GuCliAllyContext.cpp, so one program can link only one of the two.
GuCliAllianceState::~GuCliAllianceState() = default;
GuCliInviteTable::GuCliInviteTable() = default;
GuCliInviteTable::~GuCliInviteTable() = default;
GuCliEventList::~GuCliEventList() = default;
GuCliMemberTable::GuCliMemberTable() = default;
GuCliMemberTable::~GuCliMemberTable() = default;

void AllianceAdd(uint32_t, const GuildKey &, uint32_t, uint32_t) {}
void AllianceRemoveByKey(const GuildKey &) {}
void AllianceSetOwn(uint32_t) {}
void AllianceClear() {}
// 0 tells the caller that no entry had this key.
uint32_t AllianceRebind(const GuildKey &, uint32_t) {
    return 0;
}
void AllianceZeroIndexes() {}
void InviteAdd(const GuildKey &, uint32_t, uint32_t, uint32_t, uint32_t, const char16_t *, const char16_t *,
               const char16_t *) {}
// Slot 0 is kept empty in the slot tables, so 0 reads as not found.
uint32_t InviteFind(const GuildKey &, uint32_t) {
    return 0;
}
void InviteRemove(uint32_t) {}
void InviteRemoveKind(uint32_t) {}
void InviteDropKind(uint32_t) {}
void InviteClear() {}
void EventAdd(uint32_t, const char16_t *) {}
void EventClear() {}
void MemberAdd(const char16_t *, const char16_t *, const char16_t *, const char16_t *, uint32_t, uint32_t, uint32_t,
               uint32_t, uint32_t) {}
// Callers must take null as no such member, the normal answer here.
GuildMemberRecord *MemberFind(const char16_t *) {
    return nullptr;
}
void MemberRemove(GuildMemberRecord *) {}
void MemberUpdateField(uint32_t, const GuildMemberUpdate &) {}
void MemberUpdateApply(const char16_t *) {}
void MemberClear() {}

// Null on the first call ends a walk before it begins.
const GuildAllianceEntry *GuCliAllianceNext(const GuildAllianceEntry *) {
    return nullptr;
}
uint32_t GuCliGetAllianceLeaderId() {
    return 0;
}
uint32_t GuCliIsAllianceLeader() {
    return 0;
}
uint32_t GuCliAllianceGetKind(uint32_t) {
    return 0;
}
const GuildKey *GuCliAllianceGetGuildKey(uint32_t) {
    return nullptr;
}
// The outputs are still written, since callers read them without a result to test.
void GuCliGetAllianceAllegiance(uint32_t *allegiance, uint32_t *factionTotal) {
    *allegiance = kGuCliNoAllegiance;
    *factionTotal = 0;
}
const GuildInviteRecord *GuCliGetInvite(uint32_t) {
    return nullptr;
}
const GuildKey *GuCliGetInviteKey(uint32_t) {
    return nullptr;
}
uint32_t GuCliGetInviteCount(uint32_t) {
    return 0;
}
// The cursor is not moved; loops must stop on the null, not on the cursor.
const GuildInviteRecord *GuCliNextInvite(uint32_t *) {
    return nullptr;
}
const GuildEventRecord *GuCliGetEvent(uint32_t) {
    return nullptr;
}
const char16_t *GuCliGetMember(uint32_t) {
    return nullptr;
}
// As with invitations, the null alone ends the loop.
const char16_t *GuCliNextMember(uint32_t *) {
    return nullptr;
}
uint32_t GuCliGetMemberCount() {
    return 0;
}
