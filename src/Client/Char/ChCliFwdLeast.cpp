// Least forms of the hero, observer, score and team modules and of the item
// quantities, as the forwarded character messages and the commands call
// them: nothing is kept or posted until those modules are built; test builds
// record every call.
#include <cstring>
#include <initializer_list>

#include "Base/rtl/Array.h"
#include "Client/Char/ChCliFwd.h"

namespace {

#if VD_TEST_BUILD
CArray<ChCliLeastCallForTest> &ChCliLeastCalls() {
    static CArray<ChCliLeastCallForTest> *calls = new CArray<ChCliLeastCallForTest>;  // never destroyed: no exit-order race
    return *calls;
}
#endif

// Collects one call's words in order.
struct ChCliLeastArgs {
    uint32_t words[20] = {};
    uint32_t count = 0;
    ChCliLeastArgs &Put(uint32_t w) {
        if (count < 20)
            words[count++] = w;
        return *this;
    }
    ChCliLeastArgs &Put(std::initializer_list<uint32_t> list) {
        for (uint32_t w : list)
            Put(w);
        return *this;
    }
    ChCliLeastArgs &Words(const uint32_t *w, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            Put(w ? w[i] : 0u);
        return *this;
    }
    ChCliLeastArgs &Position(const AgentPosition *p) {
        uint32_t x, y;
        std::memcpy(&x, &p->x, 4);
        std::memcpy(&y, &p->y, 4);
        return Put({x, y, p->plane});
    }
};

void ChCliLeastRecord([[maybe_unused]] const char *op, [[maybe_unused]] const ChCliLeastArgs &args) {
#if VD_TEST_BUILD
    ChCliLeastCallForTest call{op, args.count, {}};
    std::memcpy(call.args, args.words, sizeof call.args);
    ArrayPush(&ChCliLeastCalls(), call);
#endif
}

}  // namespace

void ChCliHeroSetMode(uint32_t agentId, uint32_t value) {
    ChCliLeastRecord("ChCliHeroSetMode", ChCliLeastArgs().Put({agentId, value}));
}

void ChCliHeroSetTarget(uint32_t agentId, uint32_t second) {
    ChCliLeastRecord("ChCliHeroSetTarget", ChCliLeastArgs().Put({agentId, second}));
}

void CommandMoveToPoint(uint32_t agentId, const AgentPosition *position) {
    ChCliLeastRecord("CommandMoveToPoint", ChCliLeastArgs().Put(agentId).Position(position));
}

void HeroActivate(uint32_t hero, uint32_t agentId, uint32_t inventoryId, uint32_t mode) {
    ChCliLeastRecord("HeroActivate", ChCliLeastArgs().Put({hero, agentId, inventoryId, mode}));
}

void HeroDataAdd(uint32_t hero, const uint32_t *values, uint32_t value, const uint32_t *first,
                 const uint32_t *second, const char16_t *name) {
    ChCliLeastArgs args;
    args.Put(hero).Words(values, 7).Put(value).Words(first, 5).Words(second, 5);
    args.Put(name ? uint32_t(name[0]) : 0xFFFFFFFFu);
    ChCliLeastRecord("HeroDataAdd", args);
}

void HeroDeactivate(uint32_t agentId) {
    ChCliLeastRecord("HeroDeactivate", ChCliLeastArgs().Put(agentId));
}

void HeroEnable(uint32_t hero) {
    ChCliLeastRecord("HeroEnable", ChCliLeastArgs().Put(hero));
}

void HeroSetValue(uint32_t hero, uint32_t value) {
    ChCliLeastRecord("HeroSetValue", ChCliLeastArgs().Put({hero, value}));
}

void ChCliObserverFollow(uint32_t agentId) {
    ChCliLeastRecord("ChCliObserverFollow", ChCliLeastArgs().Put(agentId));
}

void ChCliObserverFollowValue(uint32_t value) {
    ChCliLeastRecord("ChCliObserverFollowValue", ChCliLeastArgs().Put(value));
}

void ChCliScoreSet(uint32_t value1, uint32_t value2, uint32_t count, const uint32_t *words) {
    ChCliLeastRecord("ChCliScoreSet", ChCliLeastArgs().Put({value1, value2, count}).Words(words, count));
}

void ChCliScoreUpdate(uint32_t value1, uint32_t value2, uint32_t count, const uint32_t *words) {
    ChCliLeastRecord("ChCliScoreUpdate", ChCliLeastArgs().Put({value1, value2, count}).Words(words, count));
}

uint32_t ChCliScoreGetCurrent() {
    return 0;
}

#if VD_TEST_BUILD
const ChCliLeastCallForTest *ChCliLeastCallsForTest(uint32_t *count) {
    *count = ChCliLeastCalls().count;
    return ChCliLeastCalls().data;
}

void ChCliLeastClearCallsForTest() {
    ArrayTruncate(&ChCliLeastCalls(), 0);
}
#endif
