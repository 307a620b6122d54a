// The guild windows' forms as code defines them, for a form file that has
// none of that name: the file's form wins where it has one. Laid out for
// the guild window's first size (480 x 500 with its border): the guild
// page's title and status line over the tabs, which take the rest; the
// roster's list beside the guild's tabard; the status tab's message over
// its history; the invitation lists' rows over their buttons. Each
// stretches with its parent, so that a resized window keeps its parts
// inside. (The alliance tab and the roster's categories and rows arrange
// their children themselves.)
#include <iterator>

#include "Base/rtl/Str.h"
#include "Game/Guild/GuildInt.h"

namespace guild_forms {

// Design coordinates: x from the left, y from the top; a letter anchors an
// edge (B bottom, L left, R right, T top), both of an axis stretch.
enum : uint32_t { B = 1, L = 2, R = 4, T = 8 };
constexpr uint32_t kFill = B | L | R | T;

// The guild window's content.
constexpr FrSizeInt kNavDesign{452, 454};
constexpr FrFormControlDef kNav[] = {
    {kGuildNavTitle, 0, 0, 452, 24, T | L | R, 0, 0},
    {kGuildNavTravel, 332, 28, 120, 26, T | R, 0, 0},
    {kGuildNavStatus, 0, 28, 326, 40, T | L | R, 0, 0},
    {kGuildNavPages, 0, 72, 452, 382, kFill, 0, 0},
};

// A tab's page: the tabs' client below their row.
constexpr FrSizeInt kPageDesign{436, 336};
constexpr FrFormControlDef kRoster[] = {
    {kGuildRosterMembers, 0, 0, 364, 336, kFill, 0, 0},
    {kGuildRosterTabard, 372, 0, 64, 128, T | R, 0, 0},
};

// The status tab: the message of the day over the history, each in its
// panel.
constexpr FrFormControlDef kStatus[] = {
    {0, 0, 0, 436, 150, T | L | R, 0, 0},
    {1, 0, 156, 436, 180, kFill, 0, 0},
};
constexpr FrSizeInt kMotdDesign{420, 134};
constexpr FrFormControlDef kMotd[] = {
    {kGuildMotdTitle, 0, 0, 420, 20, T | L | R, 0, 0},   {kGuildMotdEdit, 0, 22, 420, 60, T | L | R, 0, 0},
    {kGuildMotdAuthor, 0, 84, 420, 16, T | L | R, 0, 0}, {kGuildMotdBtnEdit, 40, 106, 120, 26, B, 0, 0},
    {kGuildMotdBtnSubmit, 170, 106, 120, 26, B, 0, 0},   {kGuildMotdBtnCancel, 300, 106, 120, 26, B, 0, 0},
};
constexpr FrSizeInt kHistoryDesign{420, 164};
constexpr FrFormControlDef kHistory[] = {
    {kGuildHistoryTitle, 0, 0, 420, 20, T | L | R, 0, 0},
    {kGuildHistoryList, 0, 24, 420, 140, kFill, 0, 0},
};

// The invitations: a guild's guests on their tab; without a guild the
// founding text over the membership and the guest invitations.
constexpr FrFormControlDef kIncomingGuilded[] = {
    {kGuildIncomingGuests, 0, 0, 436, 336, kFill, 0, 0},
};
constexpr FrFormControlDef kIncomingUnguilded[] = {
    {kGuildIncomingTitle, 0, 0, 452, 24, T | L | R, 0, 0},
    {kGuildIncomingText, 0, 28, 452, 60, T | L | R, 0, 0},
    {kGuildIncomingMembers, 0, 92, 452, 178, T | L | R, 0, 0},
    {kGuildIncomingGuests, 0, 276, 452, 178, kFill, 0, 0},
};
// An invitation list: its header, the rows and the buttons it offers
// along the bottom.
constexpr FrSizeInt kInvitesDesign{436, 178};
constexpr FrFormControlDef kInvites[] = {
    {kGuildInvitesHeader, 0, 0, 436, 20, T | L | R, 0, 0},
    {kGuildInvitesList, 0, 22, 436, 156, kFill, 0, 0},
};
constexpr FrFormControlDef kInvitesAccept[] = {
    {kGuildInvitesHeader, 0, 0, 436, 20, T | L | R, 0, 0},
    {kGuildInvitesList, 0, 22, 436, 124, kFill, 0, 0},
    {kGuildInvitesAccept, 316, 150, 120, 26, B | R, 0, 0},
};
constexpr FrFormControlDef kInvitesAcceptDecline[] = {
    {kGuildInvitesHeader, 0, 0, 436, 20, T | L | R, 0, 0},
    {kGuildInvitesList, 0, 22, 436, 124, kFill, 0, 0},
    {kGuildInvitesAccept, 190, 150, 120, 26, B | R, 0, 0},
    {kGuildInvitesDecline, 316, 150, 120, 26, B | R, 0, 0},
};
// An invitation's row: the guild over the inviter, a guest invitation's
// time left on the right, the selection's look behind them all.
constexpr FrSizeInt kInvitationDesign{400, 36};
constexpr FrFormControlDef kInvitation[] = {
    {kGuildInvitationGuild, 4, 2, 300, 16, T | L | R, 0, 0},
    {kGuildInvitationInviter, 4, 18, 300, 14, T | L | R, 0, 0},
    {kGuildInvitationTime, 308, 2, 88, 16, T | R, 0, 0},
    {kGuildInvitationSelect, 0, 0, 400, 36, kFill, 0, 0},
};
struct Form {
    const char16_t *name;
    FrSizeInt design;
    const FrFormControlDef *controls;
    uint32_t count;
};
template <size_t N>
constexpr Form Of(const char16_t *name, FrSizeInt design, const FrFormControlDef (&controls)[N]) {
    return Form{name, design, controls, uint32_t(N)};
}
const Form kForms[] = {
    Of(u"GuildNav", kNavDesign, kNav),
    Of(u"GuildRoster", kPageDesign, kRoster),
    Of(u"GuildStatus", kPageDesign, kStatus),
    Of(u"GuildMotd", kMotdDesign, kMotd),
    Of(u"GuildHistory", kHistoryDesign, kHistory),
    Of(u"GuildInviteIncoming-Guilded", kPageDesign, kIncomingGuilded),
    Of(u"GuildInviteIncoming-Unguilded", kNavDesign, kIncomingUnguilded),
    Of(u"GuildInvitationList", kInvitesDesign, kInvites),
    Of(u"GuildInvitationList-Accept", kInvitesDesign, kInvitesAccept),
    Of(u"GuildInvitationList-AcceptDecline", kInvitesDesign, kInvitesAcceptDecline),
    Of(u"GuildInvitation", kInvitationDesign, kInvitation),
};

}  // namespace guild_forms

uint32_t GuildBindForm(HFrame frame, const char16_t *name) {
    using namespace guild_forms;
    if (const uint32_t bound = FrSetForm(frame, name))
        return bound;
    for (const Form &form : kForms)
        if (StrCompareNoCaseW(form.name, name) == 0)
            return FrFormDefine(frame, name, &form.design, form.count, form.controls);
    return 0;
}
