// The constant rows a test build takes from its environment
// (MainTestRows.h).
#include "Main/MainTestRows.h"

#if VD_TEST_BUILD
#include <charconv>
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"

namespace {

constexpr float kMostSeconds = 60.0f;

}  // namespace

uint32_t MainSupplyTestRows(const char *skill) {
    if (!skill || !*skill)
        return 0;
    const char *end = skill + strlen(skill);
    uint32_t id = 0;
    float seconds = 0.0f;
    auto [p, e] = std::from_chars(skill, end, id);
    bool ok = e == std::errc() && p < end && *p == ' ';
    if (ok) {
        auto [q, f] = std::from_chars(p + 1, end, seconds);
        ok = f == std::errc() && q == end;
    }
    if (!ok || id == 0 || id >= kConstSkillCount || !std::isfinite(seconds) || seconds < 0.0f ||
        seconds > kMostSeconds) {
        LogPrintf(2, "Main: VD_TEST_SKILL is not \"skill seconds\" within the table; no row supplied");
        return 0;
    }
    // The table's own row for the id (its "none" row when the data lacks
    // one) with the activation time.
    SkillDef row = *ConstGetSkill(id);
    row.id = id;
    row.activation = seconds;
    ConstSupplySkillForTest(id, row);
    return 1;
}
#endif
