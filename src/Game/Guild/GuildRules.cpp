// The rules the guild lists and rows follow: how long a guest invitation
// still holds, and the order of members inside a rank.
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Game/Guild/GuildApi.h"

namespace guild_rules {

// An invitation with exactly 480 elapsed minutes has already run out, so a live one has between 1
// and 480 minutes left.
constexpr uint32_t kGuestInviteMinutes = 480;
constexpr uint32_t kTextHoursLeft = 519, kTextMinutesLeft = 520;
// Indexed by member status 0 to 3. A further status needs an entry here and a wider bound in
// GuildMemberStatusTextId.
constexpr uint32_t kStatusTexts[] = {493, 494, 492, 491};
constexpr uint32_t kTextNone = 100298;

// Status 0 is the single offline value. Nonzero statuses count alike here, so the member order
// does not tell one kind of online from another.
bool Online(const GuildMemberView &m) {
    return m.status != 0;
}

// Ascending by character name: a goes after b when its name is greater.
bool NameAfter(const GuildMemberView &a, const GuildMemberView &b) {
    return StrCompareW(a.displayName, b.displayName, kGuildPlayerNameChars) > 0;
}

}  // namespace guild_rules

GuildRemaining GuildInviteRemaining(const GuildInviteRecord &invite, uint32_t nowMs) {
    using namespace guild_rules;
    // The unsigned subtraction stays right when the millisecond clock wraps between receipt and
    // now. Parts of a minute are dropped: an age of 400 with 1859999 ms since receipt gives 400 +
    // 30 = 430.
    const uint32_t elapsed = invite.ageMinutes + (nowMs - invite.receivedMs) / 60000;
    // An age past the window (or wrapped) has simply run out.
    if (elapsed >= kGuestInviteMinutes || elapsed < invite.ageMinutes)
        return {0, 0};
    const uint32_t left = kGuestInviteMinutes - elapsed;
    // Hours are rounded up and returned without minutes: 61 minutes left give (61 + 59) / 60 = 2
    // hours, and 60 give 1. From 59 down the minutes are returned with hours at 0, which is how
    // GuildInviteRemainingTextId picks its text.
    if (left >= 60)
        return {(left + 59) / 60, 0};
    return {0, left};
}

uint32_t GuildInviteRemainingTextId(const GuildRemaining &left) {
    return left.hours ? guild_rules::kTextHoursLeft : guild_rules::kTextMinutesLeft;
}

uint32_t GuildMemberStatusTextId(uint32_t status) {
    return status < 4 ? guild_rules::kStatusTexts[status] : guild_rules::kTextNone;
}

// A statusMinutes of 0 means the time is unknown, so a result of 0 must not be read as "just
// left". The status itself is not looked at; the caller has to know that the member is offline.
// With 5 minutes reported 30000 ms ago the result is 30 + 300 = 330.
uint32_t GuildMemberOfflineSeconds(uint32_t nowMs, const GuildMemberView &member) {
    if (!member.statusMinutes)
        return 0;
    return (nowMs - member.statusReceivedMs) / 1000 + member.statusMinutes * 60;
}

// Returns true when a belongs after b, and false for equal members. Online members come first,
// then offline ones with a known time, then offline ones without. The clock is passed in so that
// both members are measured at the same moment.
bool GuildMemberCompareAt(const GuildMemberView &a, const GuildMemberView &b, uint32_t nowMs) {
    using namespace guild_rules;
    if (Online(a) != Online(b))
        return Online(b);
    if (Online(a))
        return NameAfter(a, b);
    const bool infoA = a.statusMinutes != 0, infoB = b.statusMinutes != 0;
    if (infoA != infoB)
        return infoB;
    if (!infoA)
        return NameAfter(a, b);
    TimeDuration splitA{}, splitB{};
    TimeSplitDuration(GuildMemberOfflineSeconds(nowMs, a), &splitA);
    TimeSplitDuration(GuildMemberOfflineSeconds(nowMs, b), &splitB);
    // The unit is compared before the count, since counts of different units cannot be compared.
    // Times that split into the same unit and count are a tie, even when their seconds differ, and
    // the name decides.
    if (splitA.unit != splitB.unit)
        return splitA.unit > splitB.unit;
    if (splitA.count != splitB.count)
        return splitA.count > splitB.count;
    return NameAfter(a, b);
}

bool GuildMemberCompare(const GuildMemberView &a, const GuildMemberView &b) {
    return GuildMemberCompareAt(a, b, TimeGetMs());
}

namespace guild_rules {

constexpr uint32_t kRankOfficer = 4;
constexpr uint32_t kGuestStatusLeast = 40, kAllianceStatusLeast = 20, kTravelStatusLeast = 40;
constexpr uint32_t kFactionNone = 4;
constexpr uint32_t kStandingInvited = 1, kStandingLeading = 3;
constexpr uint32_t kRankLeader = 5;

}  // namespace guild_rules

// The first unmet condition chooses the text, and only the last step of each category returns
// true. For category 2, rank 3 gives 36694 whatever the status, rank 4 with status 39 gives 36695,
// and rank 4 with status 40 gives 515.
GuildInviteRule GuildMemberInviteRule(uint32_t category, bool observing, uint32_t ownRank, uint32_t ownStatus) {
    using namespace guild_rules;
    if (observing || (category != 1 && category != 2))
        return {kTextNone, false};
    if (category == 1)
        return ownRank < kRankOfficer ? GuildInviteRule{36693, false} : GuildInviteRule{516, true};
    if (ownRank < kRankOfficer)
        return {36694, false};
    return ownStatus < kGuestStatusLeast ? GuildInviteRule{36695, false} : GuildInviteRule{515, true};
}

// The order of the tests decides which refusal is told when several apply: a player who does not
// lead the alliance gets 33164 even if the status is also below 20.
GuildInviteRule GuildAllianceInviteRule(bool observing, bool allianceLeader, uint32_t ownStatus, uint32_t ownFaction) {
    using namespace guild_rules;
    if (observing)
        return {kTextNone, false};
    if (!allianceLeader)
        return {33164, false};
    if (ownStatus < kAllianceStatusLeast)
        return {33165, false};
    if (ownFaction == kFactionNone)
        return {33162, false};
    return {514, true};
}

bool GuildAllianceGuildCompare(const char16_t *a, const char16_t *b) {
    // A null on either side gives false before StrCompareW is reached.
    return a && b && StrCompareW(a, b, kGuildNameChars) > 0;
}

GuildAllianceButtons GuildAllianceButtonRules(const GuildAllianceState &s) {
    using namespace guild_rules;
    const bool own = s.selected && s.selectedIsOwn;
    // With a request pending or nothing selected this is false, and it is a factor in the second
    // value of each button below. The first values do not depend on it.
    const bool free = !s.pending && s.selected;
    const bool invited = s.standing == kStandingInvited;
    const bool leader = s.allianceLeader;
    const bool travel = !(own && s.leaveHallOffered);
    GuildAllianceButtons b{};
    b.button[kGuildAllyRemove] = {leader && !own && !invited, free && leader && !own && !invited};
    // A leader whose guild also leads the alliance gets true for the first value but false for the
    // second.
    b.button[kGuildAllyLeave] = {own && s.ownRank == kRankLeader,
                                 free && own && s.ownRank == kRankLeader && s.standing != kStandingLeading};
    b.button[kGuildAllyLeaveHall] = {own, free && own};
    b.button[kGuildAllyCancelInvite] = {leader && invited, free && leader && invited};
    b.button[kGuildAllyTravel] = {travel, free && travel && s.status >= kTravelStatusLeast && !invited};
    return b;
}
