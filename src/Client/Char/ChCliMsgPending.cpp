// The character handlers whose modules are not built yet: each server
// message reaches its handler, which logs one warning naming the code and
// drops it, so the channel is whole while the players, NPCs, heroes,
// quests, records, notices and the rest of the context are still to come.
#include <cstring>
#include <iterator>
#include <type_traits>

#include "Base/rtl/Log.h"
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

void ChCliOnMsg31(const char16_t *text, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                  uint32_t value5, uint32_t value6) {
    ChCliMsgPending("ChCliOnMsg31", "0x31", text, value1, value2, value3, value4, value5, value6);
}

void ChCliOnMsg32(const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg32", "0x32", text);
}

void ChCliOnMsg33(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                  uint32_t value6) {
    ChCliMsgPending("ChCliOnMsg33", "0x33", value1, value2, value3, value4, value5, value6);
}

void ChCliOnMsg34(const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg34", "0x34", text);
}

void ChCliOnMsg35(uint32_t number, uint32_t id) {
    ChCliMsgPending("ChCliOnMsg35", "0x35", number, id);
}

void ChCliOnMsg3d(const char16_t *text1, const char16_t *text2, uint32_t byte, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg3d", "0x3d", text1, text2, byte, value);
}

void ChCliOnMsg3e(uint32_t id) {
    ChCliMsgPending("ChCliOnMsg3e", "0x3e", id);
}

void ChCliOnMsg45(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg45", "0x45", value1, value2);
}

void ChCliOnMsg46(uint32_t value1, uint32_t value2, uint32_t id) {
    ChCliMsgPending("ChCliOnMsg46", "0x46", value1, value2, id);
}

void ChCliOnMsg47(uint32_t value1, uint32_t value2, const AgentPosition *point) {
    ChCliMsgPending("ChCliOnMsg47", "0x47", value1, value2, point);
}

void ChCliOnMsg48(uint32_t id, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg48", "0x48", id, byte);
}

void ChCliOnMsg49(uint32_t value1, const AgentPosition *point, uint32_t number1, uint32_t value2, const char16_t *text1,
                  const char16_t *text2, const char16_t *text3, uint32_t number2) {
    ChCliMsgPending("ChCliOnMsg49", "0x49", value1, point, number1, value2, text1, text2, text3, number2);
}

void ChCliOnMsg4a(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg4a", "0x4a", value);
}

void ChCliOnMsg4c(uint32_t value, const char16_t *text1, const char16_t *text2) {
    ChCliMsgPending("ChCliOnMsg4c", "0x4c", value, text1, text2);
}

void ChCliOnMsg4d(uint32_t value, const AgentPosition *point, uint32_t number) {
    ChCliMsgPending("ChCliOnMsg4d", "0x4d", value, point, number);
}

void ChCliOnMsg4e(uint32_t value1, uint32_t value2, uint32_t value3) {
    ChCliMsgPending("ChCliOnMsg4e", "0x4e", value1, value2, value3);
}

void ChCliOnMsg50(uint32_t value1, uint32_t value2, const char16_t *text1, const char16_t *text2, const char16_t *text3,
                  uint32_t number) {
    ChCliMsgPending("ChCliOnMsg50", "0x50", value1, value2, text1, text2, text3, number);
}

void ChCliOnMsg51(uint32_t value, const AgentPosition *point, uint32_t number) {
    ChCliMsgPending("ChCliOnMsg51", "0x51", value, point, number);
}

void ChCliOnMsg52(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg52", "0x52", value);
}

void ChCliOnMsg53(uint32_t value, const AgentPosition *point, uint32_t number) {
    ChCliMsgPending("ChCliOnMsg53", "0x53", value, point, number);
}

void ChCliOnMsg54(uint32_t value, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg54", "0x54", value, text);
}

void ChCliOnMsg57(uint32_t value, uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsg57", "0x57", value, count, elements);
}

void ChCliOnMsg58(uint32_t value, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg58", "0x58", value, text);
}

void ChCliOnMsg5a(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg5a", "0x5a", value);
}

void ChCliOnMsg5b(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg5b", "0x5b", value);
}

void ChCliOnMsg5c(uint32_t id1, uint32_t id2, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg5c", "0x5c", id1, id2, value);
}

void ChCliOnMsg66(uint32_t id, const AgentPosition *point) {
    ChCliMsgPending("ChCliOnMsg66", "0x66", id, point);
}

void ChCliOnMsg67(const AgentPosition *point) {
    ChCliMsgPending("ChCliOnMsg67", "0x67", point);
}

void ChCliOnMsg6a(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg6a", "0x6a", value);
}

void ChCliOnMsg6b(uint32_t byte, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg6b", "0x6b", byte, value);
}

void ChCliOnMsg6c(uint32_t value1, uint32_t value2, uint32_t value3) {
    ChCliMsgPending("ChCliOnMsg6c", "0x6c", value1, value2, value3);
}

void ChCliOnMsg6d(uint32_t id, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg6d", "0x6d", id, value1, value2);
}

void ChCliOnMsg6e(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                  uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9) {
    ChCliMsgPending("ChCliOnMsg6e", "0x6e", id, value1, value2, value3, value4, value5, value6, value7, value8, value9);
}

void ChCliOnMsg6f(uint32_t id, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg6f", "0x6f", id, value1, value2);
}

void ChCliOnMsg70(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg70", "0x70", byte);
}

void ChCliOnMsg71(uint32_t id) {
    ChCliMsgPending("ChCliOnMsg71", "0x71", id);
}

void ChCliOnMsg72(uint32_t number, uint32_t id, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg72", "0x72", number, id, value1, value2);
}

void ChCliOnMsg75(uint32_t id) {
    ChCliMsgPending("ChCliOnMsg75", "0x75", id);
}

void ChCliOnMsg76(uint32_t number) {
    ChCliMsgPending("ChCliOnMsg76", "0x76", number);
}

void ChCliOnMsg77(uint32_t number) {
    ChCliMsgPending("ChCliOnMsg77", "0x77", number);
}

void ChCliOnMsg78(uint32_t lead, uint32_t count, const ChCliMsgGroupRow *records) {
    ChCliMsgPending("ChCliOnMsg78", "0x78", lead, count, records);
}

void ChCliOnMsg79(uint32_t number, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg79", "0x79", number, value);
}

void ChCliOnMsg7a(uint32_t value1, const char16_t *text, uint32_t value2, uint32_t value3, uint32_t value4) {
    ChCliMsgPending("ChCliOnMsg7a", "0x7a", value1, text, value2, value3, value4);
}

void ChCliOnMsg7b(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg7b", "0x7b", value);
}

void ChCliOnMsg7c(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg7c", "0x7c", value);
}

void ChCliOnMsg7d(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg7d", "0x7d", value);
}

void ChCliOnMsg7e(uint32_t byte, const char16_t *text, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg7e", "0x7e", byte, text, value1, value2);
}

void ChCliOnMsg80(const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg80", "0x80", text);
}

void ChCliOnMsg81(uint32_t id) {
    ChCliMsgPending("ChCliOnMsg81", "0x81", id);
}

void ChCliOnMsg82(uint32_t id, uint32_t number) {
    ChCliMsgPending("ChCliOnMsg82", "0x82", id, number);
}

void ChCliOnMsg83(uint32_t id, uint32_t byte, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg83", "0x83", id, byte, value);
}

void ChCliOnMsg84(uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsg84", "0x84/0xd8", count, elements);
}

void ChCliOnMsg85(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg85", "0x85", byte);
}

void ChCliOnMsg86(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg86", "0x86", byte);
}

void ChCliOnMsg87(uint32_t byte1, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                  uint32_t value6, uint32_t value7, uint32_t number1, uint32_t number2, uint32_t number3,
                  uint32_t number4, uint32_t number5, uint32_t byte2, uint32_t byte3, uint32_t byte4, uint32_t byte5,
                  uint32_t byte6) {
    ChCliMsgPending("ChCliOnMsg87", "0x87", byte1, value1, value2, value3, value4, value5, value6, value7, number1,
                    number2, number3, number4, number5, byte2, byte3, byte4, byte5, byte6);
}

void ChCliOnMsg88(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg88", "0x88", byte);
}

void ChCliOnMsg8a(uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsg8a", "0x8a", count, elements);
}

void ChCliOnMsg8b(uint32_t value1, uint32_t value2, uint32_t value3) {
    ChCliMsgPending("ChCliOnMsg8b", "0x8b", value1, value2, value3);
}

void ChCliOnMsg8c(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg8c", "0x8c", value1, value2);
}

void ChCliOnMsg8d(uint32_t value1, const AgentPosition *point, uint32_t byte, uint32_t value2, uint32_t value3,
                  const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg8d", "0x8d", value1, point, byte, value2, value3, text);
}

void ChCliOnMsg8f(uint32_t value) {
    ChCliMsgPending("ChCliOnMsg8f", "0x8f", value);
}

void ChCliOnMsg90(uint32_t value, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg90", "0x90", value, byte);
}

void ChCliOnMsg91(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsg91", "0x91", value1, value2);
}

void ChCliOnMsg92(uint32_t number, uint32_t value, uint32_t count, const ChCliMsgPair *pairs) {
    ChCliMsgPending("ChCliOnMsg92", "0x92", number, value, count, pairs);
}

void ChCliOnMsg94(uint32_t id, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg94", "0x94", id, value);
}

void ChCliOnMsg95(uint32_t count1, const uint32_t *elements1, uint32_t count2, const uint32_t *elements2,
                  uint32_t count3, const uint32_t *elements3, uint32_t count4, const uint32_t *elements4,
                  uint32_t count5, const uint32_t *elements5) {
    ChCliMsgPending("ChCliOnMsg95", "0x95", count1, elements1, count2, elements2, count3, elements3, count4, elements4,
                    count5, elements5);
}

void ChCliOnMsg96(uint32_t number, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg96", "0x96", number, value);
}

void ChCliOnMsg97(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    ChCliMsgPending("ChCliOnMsg97", "0x97", value1, value2, value3, value4, value5);
}

void ChCliOnMsg98(uint32_t byte, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg98", "0x98", byte, text);
}

void ChCliOnMsg99(uint32_t byte, uint32_t value1, uint32_t value2, uint32_t value3) {
    ChCliMsgPending("ChCliOnMsg99", "0x99", byte, value1, value2, value3);
}

void ChCliOnMsg9a(uint32_t number, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsg9a", "0x9a", number, byte);
}

void ChCliOnMsg9b(uint32_t id, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg9b", "0x9b", id, value);
}

void ChCliOnMsg9c(uint32_t id, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsg9c", "0x9c", id, text);
}

void ChCliOnMsg9f(uint32_t id, const char16_t *text1, uint32_t byte, const char16_t *text2) {
    ChCliMsgPending("ChCliOnMsg9f", "0x9f", id, text1, byte, text2);
}

void ChCliOnMsga2(const AgentPosition *point, uint32_t id, uint32_t number, uint32_t byte1, uint32_t byte2) {
    ChCliMsgPending("ChCliOnMsga2", "0xa2", point, id, number, byte1, byte2);
}

void ChCliOnMsga5(uint32_t id, const AgentPosition *point, uint32_t value1, uint32_t value2, uint32_t value3,
                  uint32_t byte) {
    ChCliMsgPending("ChCliOnMsga5", "0xa5", id, point, value1, value2, value3, byte);
}

void ChCliOnMsga6(uint32_t id, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsga6", "0xa6", id, text);
}

void ChCliOnMsga7(uint32_t id, uint32_t byte1, uint32_t byte2) {
    ChCliMsgPending("ChCliOnMsga7", "0xa7", id, byte1, byte2);
}

void ChCliOnMsga8(uint32_t id, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsga8", "0xa8", id, value1, value2);
}

void ChCliOnMsga9(const AgentPosition *point, uint32_t value) {
    ChCliMsgPending("ChCliOnMsga9", "0xa9", point, value);
}

void ChCliOnMsgaa(uint32_t id, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgaa", "0xaa", id, value);
}

void ChCliOnMsgab(uint32_t id, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgab", "0xab", id, value1, value2);
}

void ChCliOnMsgac() {
    ChCliMsgPending("ChCliOnMsgac", "0xac");
}

void ChCliOnMsgad(uint32_t id, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsgad", "0xad", id, byte);
}

void ChCliOnMsgae(uint32_t value, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsgae", "0xae", value, byte);
}

void ChCliOnMsgaf(uint32_t id, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgaf", "0xaf", id, value);
}

void ChCliOnMsgb0(const char16_t *text) {
    ChCliMsgPending("ChCliOnMsgb0", "0xb0", text);
}

void ChCliOnMsgb1(uint32_t number, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsgb1", "0xb1", number, byte);
}

void ChCliOnMsgb2(uint32_t number1, uint32_t number2) {
    ChCliMsgPending("ChCliOnMsgb2", "0xb2", number1, number2);
}

void ChCliOnMsgb6(uint32_t count, const uint8_t *bytes) {
    ChCliMsgPending("ChCliOnMsgb6", "0xb6", count, bytes);
}

void ChCliOnMsgb9() {
    ChCliMsgPending("ChCliOnMsgb9", "0xb9");
}

void ChCliOnMsgba(const char16_t *text, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgba", "0xba", text, value);
}

void ChCliOnMsgbb() {
    ChCliMsgPending("ChCliOnMsgbb", "0xbb");
}

void ChCliOnMsgbc(uint32_t value1, uint32_t value2, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsgbc", "0xbc", value1, value2, text);
}

void ChCliOnMsgbd(uint32_t value) {
    ChCliMsgPending("ChCliOnMsgbd", "0xbd", value);
}

void ChCliOnMsgbe(uint32_t value, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsgbe", "0xbe", value, text);
}

void ChCliOnMsgbf(uint32_t id) {
    ChCliMsgPending("ChCliOnMsgbf", "0xbf", id);
}

void ChCliOnMsgc0(uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsgc0", "0xc0", count, elements);
}

void ChCliOnMsgc1(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1, const char16_t *text2) {
    ChCliMsgPending("ChCliOnMsgc1", "0xc1", value1, value2, value3, text1, text2);
}

void ChCliOnMsgc2(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgc2", "0xc2", value1, value2);
}

void ChCliOnMsgc3(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgc3", "0xc3", value1, value2);
}

void ChCliOnMsgc4(uint32_t byte, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgc4", "0xc4", byte, value);
}

void ChCliOnMsgc5(uint32_t id) {
    ChCliMsgPending("ChCliOnMsgc5", "0xc5", id);
}

void ChCliOnMsgc6(uint32_t byte, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsgc6", "0xc6", byte, text);
}

void ChCliOnMsgc7(uint32_t byte, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgc7", "0xc7", byte, value);
}

void ChCliOnMsgc8(uint32_t byte, uint32_t value, uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsgc8", "0xc8", byte, value, count, elements);
}

void ChCliOnMsgc9(uint32_t byte, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgc9", "0xc9", byte, value1, value2);
}

void ChCliOnMsgca(uint32_t byte1, uint32_t byte2) {
    ChCliMsgPending("ChCliOnMsgca", "0xca", byte1, byte2);
}

void ChCliOnMsgcb(uint32_t byte, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgcb", "0xcb", byte, value);
}

void ChCliOnMsgcc(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsgcc", "0xcc", byte);
}

void ChCliOnMsgcd(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsgcd", "0xcd", byte);
}

void ChCliOnMsgce(uint32_t byte1, uint32_t value, uint32_t byte2, uint32_t byte3) {
    ChCliMsgPending("ChCliOnMsgce", "0xce", byte1, value, byte2, byte3);
}

void ChCliOnMsgcf(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgcf", "0xcf", value1, value2);
}

void ChCliOnMsgd5() {
    ChCliMsgPending("ChCliOnMsgd5", "0xd5");
}

void ChCliOnMsgd6() {
    ChCliMsgPending("ChCliOnMsgd6", "0xd6");
}

void ChCliOnMsgd9(uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsgd9", "0xd9/0xfa", count, elements);
}

void ChCliOnMsge0(uint32_t id, uint32_t value) {
    ChCliMsgPending("ChCliOnMsge0", "0xe0", id, value);
}

void ChCliOnMsge1(uint32_t byte, uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsge1", "0xe1", byte, count, elements);
}

void ChCliOnMsge2(uint32_t byte) {
    ChCliMsgPending("ChCliOnMsge2", "0xe2", byte);
}

void ChCliOnMsgea(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                  uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10, uint32_t value11,
                  uint32_t value12, uint32_t value13, uint32_t value14, uint32_t value15) {
    ChCliMsgPending("ChCliOnMsgea", "0xea", value1, value2, value3, value4, value5, value6, value7, value8, value9,
                    value10, value11, value12, value13, value14, value15);
}

void ChCliOnMsgeb(uint32_t value) {
    ChCliMsgPending("ChCliOnMsgeb", "0xeb", value);
}

void ChCliOnMsgec(uint32_t value) {
    ChCliMsgPending("ChCliOnMsgec", "0xec", value);
}

void ChCliOnMsged(uint32_t value) {
    ChCliMsgPending("ChCliOnMsged", "0xed", value);
}

void ChCliOnMsgee(uint32_t value) {
    ChCliMsgPending("ChCliOnMsgee", "0xee", value);
}

void ChCliOnMsgef(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgef", "0xef", value1, value2);
}

void ChCliOnMsgf0(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgf0", "0xf0", value1, value2);
}

void ChCliOnMsgf3(uint32_t value) {
    ChCliMsgPending("ChCliOnMsgf3", "0xf3", value);
}

void ChCliOnMsgf4(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text) {
    ChCliMsgPending("ChCliOnMsgf4", "0xf4", value1, value2, value3, text);
}

void ChCliOnMsgf5(uint32_t number, uint32_t value) {
    ChCliMsgPending("ChCliOnMsgf5", "0xf5", number, value);
}

void ChCliOnMsgf6(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgf6", "0xf6", value1, value2);
}

void ChCliOnMsgf7(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                  uint32_t value7, uint32_t value8, uint32_t value9, const char16_t *text1, const char16_t *text2) {
    ChCliMsgPending("ChCliOnMsgf7", "0xf7", value1, value2, value3, value4, value5, value6, value7, value8, value9,
                    text1, text2);
}

void ChCliOnMsgf8(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgf8", "0xf8", value1, value2);
}

void ChCliOnMsgfb(uint32_t count, const uint32_t *elements) {
    ChCliMsgPending("ChCliOnMsgfb", "0xfb", count, elements);
}

void ChCliOnMsgfc(uint32_t number, uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgfc", "0xfc", number, value1, value2);
}

void ChCliOnMsgfd(uint32_t value1, uint32_t value2) {
    ChCliMsgPending("ChCliOnMsgfd", "0xfd", value1, value2);
}

void ChCliOnMsgfe(const char16_t *text, uint32_t byte) {
    ChCliMsgPending("ChCliOnMsgfe", "0xfe", text, byte);
}

void ChCliOnMsg4b(uint32_t bytes, const uint32_t *words) {
    ChCliMsgPending("ChCliOnMsg4b", "0x4b", bytes, ChCliMsgWords{words, bytes / 4});
}

void ChCliOnMsg56(uint32_t index, const uint32_t *block, const char16_t *name) {
    ChCliMsgPending("ChCliOnMsg56", "0x56", index, ChCliMsgWords{block, 8}, name);
}

void ChCliOnMsg59(uint32_t playerNumber, uint32_t agentId, const uint32_t *appearance, const char16_t *name) {
    ChCliMsgPending("ChCliOnMsg59", "0x59", playerNumber, agentId, ChCliMsgWords{appearance, 8}, name);
}

void ChCliOnMsg73(const uint32_t *values, uint32_t ninth, const uint32_t *first, const uint32_t *second,
                  const char16_t *name) {
    ChCliMsgPending("ChCliOnMsg73", "0x73/0x74", ChCliMsgWords{values, 8}, ninth, ChCliMsgWords{first, 5},
                    ChCliMsgWords{second, 5}, name);
}

void ChCliOnMsg89(uint32_t value, const uint32_t *block) {
    ChCliMsgPending("ChCliOnMsg89", "0x89", value, ChCliMsgWords{block, 5});
}

void ChCliOnMsg93(const ChCliMsgPair *pair, uint32_t value) {
    ChCliMsgPending("ChCliOnMsg93", "0x93", uint32_t(pair->low), uint32_t(pair->high), value);
}

// The agent is gone: every module that keeps a record of it lets it go, in
// this order. Heroes and the list of 0x94's pairs join when they exist.
void ChCliOnMsgf9(uint32_t agentId) {
    ChCliAttribRemoveAgent(agentId);
    ChCliBuffRemoveAgent(agentId);
    ChCliPetRemoveAgent(agentId);
    ChCliProfessionRemove(agentId);
    ChCliSkillBarRemove(agentId);
}

// Chat lines come in fragments (0x5d), each written over the terminator of
// the text before it; 0x5e-0x61 release the line, which has to be coded
// text. What a release shows is not built yet; the line is emptied either
// way (its storage kept).
void ChCliOnMsg5d(const char16_t *text) {
    CArray<char16_t> &line = ChCliGetContext()->chatLine;
    const uint32_t at = line.count ? line.count - 1 : 0;
    const uint32_t length = StrLenW(text);
    ArraySetCount(&line, at + length + 1, 0);
    std::memcpy(&line[at], text, (length + 1) * sizeof(char16_t));
}

namespace {

bool ChCliMsgTakeChatLine() {
    CArray<char16_t> &line = ChCliGetContext()->chatLine;
    const bool coded = line.count && TextIsEncoded(line.data);
    if (!coded)
        LogPrintf(2, "Invalid coded string received from server");
    ArrayTruncate(&line, 0);
    return coded;
}

}  // namespace

void ChCliOnMsg5e(uint32_t number, uint32_t byte) {
    if (ChCliMsgTakeChatLine())
        ChCliMsgPending("ChCliOnMsg5e", "0x5e", number, byte);
}

void ChCliOnMsg5f(uint32_t id, uint32_t byte, const char16_t *text) {
    if (ChCliMsgTakeChatLine())
        ChCliMsgPending("ChCliOnMsg5f", "0x5f", id, byte, text);
}

void ChCliOnMsg60(uint32_t byte, const char16_t *text1, const char16_t *text2) {
    if (ChCliMsgTakeChatLine())
        ChCliMsgPending("ChCliOnMsg60", "0x60", byte, text1, text2);
}

void ChCliOnMsg61(uint32_t number, uint32_t byte) {
    if (ChCliMsgTakeChatLine())
        ChCliMsgPending("ChCliOnMsg61", "0x61", number, byte);
}
