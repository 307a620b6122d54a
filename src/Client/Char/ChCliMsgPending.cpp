// The character handlers whose modules are not built yet: each server
// message reaches its handler, which logs one warning naming the code and
// drops it, so the channel is whole while the players, NPCs, heroes,
// quests, records, notices and the rest of the context are still to come.
#include <cstring>
#include <iterator>
#include <type_traits>

#include "Base/rtl/Log.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Text/TextApi.h"

namespace {

// A block of words whose size the handler knows.
struct ChCliMsgWords {
    const uint32_t *words;
    uint32_t count;
};

#if VD_TEST_BUILD
ChCliMsgProbe g_chCliMsgProbe = nullptr;

// The fields flattened for the probe. An array's pointer takes its length
// from the count word just before it.
struct ChCliMsgProbeWords {
    uint32_t words[1024];
    uint32_t count = 0;
    uint32_t lastWord = 0;
    void Put(uint32_t w) {
        if (count < std::size(words))
            words[count++] = w;
    }
    void Put(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Put(w);
    }
    void PutWords(const uint32_t *w, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            Put(w[i]);
    }
};

inline void ChCliMsgFlatten(ChCliMsgProbeWords &) {}

template <typename First, typename... Rest>
void ChCliMsgFlatten(ChCliMsgProbeWords &p, First first, Rest... rest) {
    if constexpr (std::is_same_v<First, uint32_t>) {
        p.Put(first);
        p.lastWord = first;
    } else if constexpr (std::is_same_v<First, const char16_t *>) {
        for (const char16_t *c = first; c && *c; ++c)
            p.Put(uint32_t(*c));
        p.Put(0u);
    } else if constexpr (std::is_same_v<First, const AgentPosition *>) {
        p.Put(first->x);
        p.Put(first->y);
        p.Put(first->plane);
        p.Put(first->trapezoid);
    } else if constexpr (std::is_same_v<First, const uint32_t *>) {
        p.PutWords(first, p.lastWord);
    } else if constexpr (std::is_same_v<First, ChCliMsgWords>) {
        p.PutWords(first.words, first.count);
    } else if constexpr (std::is_same_v<First, const uint8_t *>) {
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.Put(uint32_t(first[i]));
    } else if constexpr (std::is_same_v<First, const ChCliMsgPair *>) {
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.Put(uint32_t(first[i].low)), p.Put(uint32_t(first[i].high));
    } else {
        static_assert(std::is_same_v<First, const ChCliMsgGroupRow *>, "a field shape the probe knows");
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.PutWords(first[i].words, 30);
    }
    ChCliMsgFlatten(p, rest...);
}
#endif

template <typename... Fields>
void ChCliMsgPending(const char *handler, const char *codes, Fields... fields) {
    LogPrintf(2, "%s: server message %s dropped, its handling is not built yet", handler, codes);
#if VD_TEST_BUILD
    if (g_chCliMsgProbe) {
        ChCliMsgProbeWords p;
        ChCliMsgFlatten(p, fields...);
        g_chCliMsgProbe(handler, p.words, p.count);
    }
#else
    (void(fields), ...);
#endif
}

}  // namespace

#if VD_TEST_BUILD
void ChCliMsgSetProbeForTest(ChCliMsgProbe probe) {
    g_chCliMsgProbe = probe;
}
#endif

// One line a handler that only drops its message.
#define CH_CLI_MSG_PENDING(code, codes, params, ...)                           \
    void ChCliOnMsg##code params {                                             \
        ChCliMsgPending("ChCliOnMsg" #code, codes __VA_OPT__(, ) __VA_ARGS__); \
    }
#undef CH_CLI_MSG_PENDING

// The context's display flags.
void ChCliOnMsg5b(uint32_t value) {
    ChCliGetContext()->displayFlags = value;
}
