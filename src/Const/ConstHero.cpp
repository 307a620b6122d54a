// The heroes a player can unlock and take along.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr HeroDef kHeroes[] = {
#define HERO(hero, cost, file, name, second, description) {hero, cost, file, name, second, description},
#include "Const/data/Hero.inc"
#undef HERO
};
static_assert(sizeof kHeroes / sizeof kHeroes[0] == kConstHeroCount, "data/Hero.inc: 38 rows");

// ConstGetHero indexes by hero number, so row 5 must describe hero 5.
static_assert(IConst::EveryRow(kHeroes,
                               [](const HeroDef &h, uint32_t i) {
                                   // The text id bounds include kConstTextNone itself, so a hero
                                   // may go without a name, second text or description and still
                                   // pass; a larger id stops the build.
                                   return h.index == i && h.nameId <= kConstTextNone &&
                                          h.secondTextId <= kConstTextNone && h.descriptionId <= kConstTextNone;
                               }),
              "data/Hero.inc: rows in order, text ids");

}  // namespace

const HeroDef *ConstGetHero(uint32_t hero) {
    ASSERT(hero < kConstHeroCount);
    return &kHeroes[hero];
}
