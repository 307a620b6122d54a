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
CH_CLI_MSG_PENDING(31, "0x31",
                   (const char16_t *text, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                    uint32_t value5, uint32_t value6),
                   text, value1, value2, value3, value4, value5, value6)
CH_CLI_MSG_PENDING(32, "0x32", (const char16_t *text), text)
CH_CLI_MSG_PENDING(33, "0x33",
                   (uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                    uint32_t value6),
                   value1, value2, value3, value4, value5, value6)
CH_CLI_MSG_PENDING(34, "0x34", (const char16_t *text), text)
CH_CLI_MSG_PENDING(35, "0x35", (uint32_t number, uint32_t id), number, id)
CH_CLI_MSG_PENDING(45, "0x45", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(46, "0x46", (uint32_t value1, uint32_t value2, uint32_t id), value1, value2, id)
CH_CLI_MSG_PENDING(47, "0x47", (uint32_t value1, uint32_t value2, const AgentPosition *point), value1, value2, point)
CH_CLI_MSG_PENDING(49, "0x49",
                   (uint32_t value1, const AgentPosition *point, uint32_t number1, uint32_t value2,
                    const char16_t *text1, const char16_t *text2, const char16_t *text3, uint32_t number2),
                   value1, point, number1, value2, text1, text2, text3, number2)
CH_CLI_MSG_PENDING(4a, "0x4a", (uint32_t value), value)
CH_CLI_MSG_PENDING(4c, "0x4c", (uint32_t value, const char16_t *text1, const char16_t *text2), value, text1, text2)
CH_CLI_MSG_PENDING(4d, "0x4d", (uint32_t value, const AgentPosition *point, uint32_t number), value, point, number)
CH_CLI_MSG_PENDING(4e, "0x4e", (uint32_t value1, uint32_t value2, uint32_t value3), value1, value2, value3)
CH_CLI_MSG_PENDING(50, "0x50",
                   (uint32_t value1, uint32_t value2, const char16_t *text1, const char16_t *text2,
                    const char16_t *text3, uint32_t number),
                   value1, value2, text1, text2, text3, number)
CH_CLI_MSG_PENDING(51, "0x51", (uint32_t value, const AgentPosition *point, uint32_t number), value, point, number)
CH_CLI_MSG_PENDING(52, "0x52", (uint32_t value), value)
CH_CLI_MSG_PENDING(53, "0x53", (uint32_t value, const AgentPosition *point, uint32_t number), value, point, number)
CH_CLI_MSG_PENDING(54, "0x54", (uint32_t value, const char16_t *text), value, text)
CH_CLI_MSG_PENDING(66, "0x66", (uint32_t id, const AgentPosition *point), id, point)
CH_CLI_MSG_PENDING(6a, "0x6a", (uint32_t value), value)
CH_CLI_MSG_PENDING(6b, "0x6b", (uint32_t byte, uint32_t value), byte, value)
CH_CLI_MSG_PENDING(6c, "0x6c", (uint32_t value1, uint32_t value2, uint32_t value3), value1, value2, value3)
CH_CLI_MSG_PENDING(70, "0x70", (uint32_t byte), byte)
CH_CLI_MSG_PENDING(72, "0x72", (uint32_t number, uint32_t id, uint32_t value1, uint32_t value2), number, id, value1,
                   value2)
CH_CLI_MSG_PENDING(75, "0x75", (uint32_t id), id)
CH_CLI_MSG_PENDING(76, "0x76", (uint32_t number), number)
CH_CLI_MSG_PENDING(77, "0x77", (uint32_t number), number)
CH_CLI_MSG_PENDING(79, "0x79", (uint32_t number, uint32_t value), number, value)
CH_CLI_MSG_PENDING(7a, "0x7a",
                   (uint32_t value1, const char16_t *text, uint32_t value2, uint32_t value3, uint32_t value4), value1,
                   text, value2, value3, value4)
CH_CLI_MSG_PENDING(7b, "0x7b", (uint32_t value), value)
CH_CLI_MSG_PENDING(7c, "0x7c", (uint32_t value), value)
CH_CLI_MSG_PENDING(7d, "0x7d", (uint32_t value), value)
CH_CLI_MSG_PENDING(82, "0x82", (uint32_t id, uint32_t number), id, number)
CH_CLI_MSG_PENDING(83, "0x83", (uint32_t id, uint32_t byte, uint32_t value), id, byte, value)
CH_CLI_MSG_PENDING(ac, "0xac", ())
CH_CLI_MSG_PENDING(ad, "0xad", (uint32_t id, uint32_t byte), id, byte)
CH_CLI_MSG_PENDING(ae, "0xae", (uint32_t value, uint32_t byte), value, byte)
CH_CLI_MSG_PENDING(b6, "0xb6", (uint32_t count, const uint8_t *bytes), count, bytes)
CH_CLI_MSG_PENDING(b9, "0xb9", ())
CH_CLI_MSG_PENDING(ba, "0xba", (const char16_t *text, uint32_t value), text, value)
CH_CLI_MSG_PENDING(bb, "0xbb", ())
CH_CLI_MSG_PENDING(bc, "0xbc", (uint32_t value1, uint32_t value2, const char16_t *text), value1, value2, text)
CH_CLI_MSG_PENDING(bd, "0xbd", (uint32_t value), value)
CH_CLI_MSG_PENDING(be, "0xbe", (uint32_t value, const char16_t *text), value, text)
CH_CLI_MSG_PENDING(c0, "0xc0", (uint32_t count, const uint32_t *elements), count, elements)
CH_CLI_MSG_PENDING(c1, "0xc1",
                   (uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1, const char16_t *text2),
                   value1, value2, value3, text1, text2)
CH_CLI_MSG_PENDING(c2, "0xc2", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(c3, "0xc3", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(d6, "0xd6", ())
CH_CLI_MSG_PENDING(e0, "0xe0", (uint32_t id, uint32_t value), id, value)
CH_CLI_MSG_PENDING(ea, "0xea",
                   (uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                    uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10,
                    uint32_t value11, uint32_t value12, uint32_t value13, uint32_t value14, uint32_t value15),
                   value1, value2, value3, value4, value5, value6, value7, value8, value9, value10, value11, value12,
                   value13, value14, value15)
CH_CLI_MSG_PENDING(eb, "0xeb", (uint32_t value), value)
CH_CLI_MSG_PENDING(ec, "0xec", (uint32_t value), value)
CH_CLI_MSG_PENDING(ed, "0xed", (uint32_t value), value)
CH_CLI_MSG_PENDING(ee, "0xee", (uint32_t value), value)
CH_CLI_MSG_PENDING(ef, "0xef", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(f0, "0xf0", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(f3, "0xf3", (uint32_t value), value)
CH_CLI_MSG_PENDING(f4, "0xf4", (uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text), value1,
                   value2, value3, text)
CH_CLI_MSG_PENDING(f6, "0xf6", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(f7, "0xf7",
                   (uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                    uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9, const char16_t *text1,
                    const char16_t *text2),
                   value1, value2, value3, value4, value5, value6, value7, value8, value9, text1, text2)
CH_CLI_MSG_PENDING(fb, "0xfb", (uint32_t count, const uint32_t *elements), count, elements)
CH_CLI_MSG_PENDING(fc, "0xfc", (uint32_t number, uint32_t value1, uint32_t value2), number, value1, value2)
CH_CLI_MSG_PENDING(fd, "0xfd", (uint32_t value1, uint32_t value2), value1, value2)
CH_CLI_MSG_PENDING(fe, "0xfe", (const char16_t *text, uint32_t byte), text, byte)
CH_CLI_MSG_PENDING(4b, "0x4b", (uint32_t bytes, const uint32_t *words), bytes, ChCliMsgWords{words, bytes / 4})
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
