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
constexpr uint32_t kMapTypes = 22, kMostPlayers = 12;
// A location's icon lies within the world's pixels.
constexpr uint32_t kMostIcon = 0x7FFFFFFF;

// The space-separated unsigned numbers of text, exactly count of them.
bool Numbers(const char *text, uint32_t count, uint32_t *out) {
    const char *at = text, *end = text + strlen(text);
    for (uint32_t i = 0; i < count; ++i) {
        if (i && (at >= end || *at++ != ' '))
            return false;
        auto [p, e] = std::from_chars(at, end, out[i]);
        if (e != std::errc())
            return false;
        at = p;
    }
    return at == end;
}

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

uint32_t MainSupplyTestMap(const char *map) {
    if (!map || !*map)
        return 0;
    uint32_t v[5] = {};
    if (!Numbers(map, 5, v) || v[0] >= kConstMissionCount || v[1] >= kMapTypes || v[3] == 0 || v[3] > v[4] ||
        v[4] > kMostPlayers) {
        LogPrintf(2, "Main: VD_TEST_MAP is not \"map type flags min max\" within the table; no row supplied");
        return 0;
    }
    MissionDef row = *ConstGetMission(v[0]);
    row.type = v[1];
    row.flags = v[2];
    row.partyMin = v[3];
    row.partySize = v[4];
    ConstSupplyMissionForTest(v[0], row);
    return 1;
}

uint32_t MainSupplyTestLocation(const char *location) {
    if (!location || !*location)
        return 0;
    uint32_t v[5] = {};
    if (!Numbers(location, 5, v) || v[0] >= kConstMissionCount || v[1] >= kConstWorldMapPageCount ||
        v[2] >= kMapTypes || v[3] > kMostIcon || v[4] > kMostIcon || (v[3] == 0 && v[4] == 0)) {
        LogPrintf(2, "Main: VD_TEST_LOCATION is not \"map page type x y\" within the table; no row supplied");
        return 0;
    }
    // Over a row VD_TEST_MAP may have supplied: the party sizes stay.
    MissionDef row = *ConstGetMission(v[0]);
    row.world = v[1];
    row.type = v[2];
    row.iconX = int32_t(v[3]);
    row.iconY = int32_t(v[4]);
    ConstSupplyMissionForTest(v[0], row);
    ConstSupplyWorldMapsForTest(v[1], &v[0], 1);
    return 1;
}
#endif
