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
CH_CLI_MSG_PENDING(35, "0x35", (uint32_t number, uint32_t id), number, id)
CH_CLI_MSG_PENDING(66, "0x66", (uint32_t id, const AgentPosition *point), id, point)
CH_CLI_MSG_PENDING(6a, "0x6a", (uint32_t value), value)
CH_CLI_MSG_PENDING(72, "0x72", (uint32_t number, uint32_t id, uint32_t value1, uint32_t value2), number, id, value1,
                   value2)
CH_CLI_MSG_PENDING(75, "0x75", (uint32_t id), id)
CH_CLI_MSG_PENDING(76, "0x76", (uint32_t number), number)
CH_CLI_MSG_PENDING(77, "0x77", (uint32_t number), number)
CH_CLI_MSG_PENDING(79, "0x79", (uint32_t number, uint32_t value), number, value)
CH_CLI_MSG_PENDING(82, "0x82", (uint32_t id, uint32_t number), id, number)
CH_CLI_MSG_PENDING(ad, "0xad", (uint32_t id, uint32_t byte), id, byte)
CH_CLI_MSG_PENDING(ae, "0xae", (uint32_t value, uint32_t byte), value, byte)
CH_CLI_MSG_PENDING(c0, "0xc0", (uint32_t count, const uint32_t *elements), count, elements)
CH_CLI_MSG_PENDING(c2, "0xc2", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(c3, "0xc3", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(d6, "0xd6", ())
CH_CLI_MSG_PENDING(e0, "0xe0", (uint32_t id, uint32_t value), id, value)
CH_CLI_MSG_PENDING(73, "0x73/0x74",
                   (const uint32_t *values, uint32_t ninth, const uint32_t *first, const uint32_t *second,
                    const char16_t *name),
                   ChCliMsgWords{values, 8}, ninth, ChCliMsgWords{first, 5}, ChCliMsgWords{second, 5}, name)
#undef CH_CLI_MSG_PENDING
// The agent is gone: every module that keeps a record of it lets it go, in
// this order. Heroes join when they exist.
void ChCliOnMsgf9(uint32_t agentId) {
    ChCliAttribRemoveAgent(agentId);
    ChCliBuffRemoveAgent(agentId);
    ChCliPetRemoveAgent(agentId);
    ChCliProfessionRemove(agentId);
    ChCliSkillBarRemove(agentId);
    ChCliAgentValueRemove(agentId);
}

// The context's display flags.
void ChCliOnMsg5b(uint32_t value) {
    ChCliGetContext()->displayFlags = value;
}
