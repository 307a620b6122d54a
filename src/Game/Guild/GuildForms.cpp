// The guild windows' forms as code defines them, for a form file that has
// none of that name: the file's form wins where it has one. Laid out for
// the guild window's first size (480 x 500 with its border): the guild
// page's title and status line over the tabs, which take the rest, and the
// roster's list beside the guild's tabard. Each stretches with its parent,
// so that a resized window keeps its parts inside.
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
