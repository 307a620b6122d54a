// Team colours and the guild tabard colour byte.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Color.h"
#include "Const/ConstInt.h"

namespace {

struct TeamRow {
    uint32_t team;
    uint8_t first[3];
    uint8_t second[3];
    uint32_t nameId;
    ColorShift shift;
};
constexpr TeamRow kTeams[] = {
#define TEAM(team, r1, g1, b1, r2, g2, b2, name, hue, saturation, value) \
    {team, {r1, g1, b1}, {r2, g2, b2}, name, {0.0f, 1.0f, hue, saturation, value}},
#include "Const/data/TeamColor.inc"
#undef TEAM
};
static_assert(sizeof kTeams / sizeof kTeams[0] == kConstTeamCount, "data/TeamColor.inc: 7 rows");
static_assert(IConst::EveryRow(kTeams, [](const TeamRow &r, uint32_t i) { return r.team == i + 1; }),
              "data/TeamColor.inc: rows in order");

struct TabardRow {
    uint32_t hue;
    float low;
    float high;
    ColorShift shift;  // brightness unused
};
constexpr TabardRow kTabards[] = {
#define TABARD_HUE(hue, low, high, contrast, rotation, saturation, value) \
    {hue, low, high, {0.0f, contrast, rotation, saturation, value}},
#include "Const/data/TabardHue.inc"
#undef TABARD_HUE
};
static_assert(sizeof kTabards / sizeof kTabards[0] == 16, "data/TabardHue.inc: 16 rows");
static_assert(IConst::EveryRow(kTabards, [](const TabardRow &r, uint32_t i) { return r.hue == i && r.low <= r.high; }),
              "data/TabardHue.inc: rows in order, low <= high");

// The single-precision 1/15 by which a shade scales its hue's range.
constexpr float kShadeStep = 0.06666667f;

const TeamRow &Team(uint32_t team) {
    // Team 0 has no colours: a broken caller.
    ASSERT(team >= 1);
    return kTeams[(team > kConstTeamCount ? kConstTeamCount : team) - 1];
}

uint32_t Argb(const uint8_t rgb[3]) {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

}  // namespace

void ConstTeamGetColor(uint32_t *out, uint32_t team) {
    ASSERT(out);
    *out = Argb(Team(team).first);
}

void ConstTeamGetColor2(uint32_t *out, uint32_t team) {
    ASSERT(out);
    *out = Argb(Team(team).second);
}

uint32_t ConstTeamGetNameId(uint32_t team) {
    return Team(team).nameId;
}

const ColorShift *ConstTeamGetColorRecord(uint32_t team) {
    return &Team(team).shift;
}

uint32_t ConstTabardColorPack(TabardColor color) {
    ASSERT(color.hue < 16 && color.shade < 16);
    return color.hue * 16 + color.shade;
}

TabardColor ConstTabardColorUnpack(uint32_t colorByte) {
    ASSERT(colorByte < 256);
    return {colorByte >> 4, colorByte & 15};
}

void ConstTabardColorGetShift(TabardColor color, ColorShift *out) {
    ASSERT(color.hue < 16 && color.shade < 16);
    ASSERT(out);
    const TabardRow &row = kTabards[color.hue];
    *out = row.shift;
    // Extended precision throughout, one rounding at the end: the stored
    // colours were made that way, and single-precision steps land a few
    // units in the last place away (shade 15 of hue 4 would not give the
    // same 0.1).
    const long double range = static_cast<long double>(row.high) - row.low;
    const long double scale = static_cast<long double>(color.shade) * kShadeStep;
    out->brightness = static_cast<float>(range * scale + row.low);
}

void ConstTabardColorByteGetShift(uint32_t colorByte, ColorShift *out) {
    ConstTabardColorGetShift(ConstTabardColorUnpack(colorByte), out);
}
