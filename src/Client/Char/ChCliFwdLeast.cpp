// Least forms of the observer, score and team modules and of the item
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
};

void ChCliLeastRecord([[maybe_unused]] const char *op, [[maybe_unused]] const ChCliLeastArgs &args) {
#if VD_TEST_BUILD
    ChCliLeastCallForTest call{op, args.count, {}};
    std::memcpy(call.args, args.words, sizeof call.args);
    ArrayPush(&ChCliLeastCalls(), call);
#endif
}

}  // namespace

#if VD_TEST_BUILD
const ChCliLeastCallForTest *ChCliLeastCallsForTest(uint32_t *count) {
    *count = ChCliLeastCalls().count;
    return ChCliLeastCalls().data;
}

void ChCliLeastClearCallsForTest() {
    ArrayTruncate(&ChCliLeastCalls(), 0);
}
#endif
