// The mission unit's receive side: the generic stub for every server code,
// with the probe that takes the fields in test builds.
#include <cstring>
#include <iterator>
#include <type_traits>

#include "Client/Char/CharMsgRead.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsnMsgLayouts.h"
#include "Client/Mission/MsnMsgTables.h"

namespace {

#if VD_TEST_BUILD
MsCliMsgProbe g_msnMsgProbe = nullptr;

// The fields flattened for the probe. A byte array's pointer takes its
// length from the count word just before it.
struct MsnMsgProbeWords {
    uint32_t words[2048];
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
};

template <typename T>
struct MsnMsgIsBlob : std::false_type {};
template <uint32_t N>
struct MsnMsgIsBlob<const MsnMsgBlob<N> *> : std::true_type {};

inline void MsnMsgFlatten(MsnMsgProbeWords &) {}
template <typename First, typename... Rest>
void MsnMsgFlatten(MsnMsgProbeWords &p, First first, Rest... rest) {
    if constexpr (std::is_same_v<First, uint32_t>) {
        p.Put(first);
        p.lastWord = first;
    } else if constexpr (std::is_same_v<First, const char16_t *>) {
        for (const char16_t *c = first; *c; ++c)
            p.Put(uint32_t(*c));
        p.Put(0u);
    } else if constexpr (std::is_same_v<First, const AgentPosition *>) {
        p.Put(first->x);
        p.Put(first->y);
        p.Put(first->plane);
        p.Put(first->trapezoid);
    } else if constexpr (std::is_same_v<First, const uint8_t *>) {
        for (uint32_t i = 0; i < p.lastWord; ++i)
            p.Put(uint32_t(first[i]));
    } else if constexpr (MsnMsgIsBlob<First>::value) {
        for (uint8_t b : first->bytes)
            p.Put(uint32_t(b));
    } else {
        static_assert(std::is_same_v<First, const MsnMsgGroup *>, "a field shape the probe knows");
        p.Put(first->count);
        for (uint32_t i = 0; i < first->count * first->rowWords; ++i)
            p.Put(first->rows[i]);
    }
    MsnMsgFlatten(p, rest...);
}

template <typename Handler, typename... Fields>
bool MsnMsgProbed(Handler handler, Fields... fields) {
    if (!g_msnMsgProbe)
        return false;
    MsnMsgProbeWords p;
    MsnMsgFlatten(p, fields...);
    g_msnMsgProbe(reinterpret_cast<const void *>(handler), p.words, p.count);
    return true;
}
#else
template <typename Handler, typename... Fields>
constexpr bool MsnMsgProbed(Handler, Fields...) {
    return false;
}
#endif

struct MsnMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return MsnMsgProbed(handler, fields...);
    }
};

#define MSN_RECV(code)                                                                                          \
    {                                                                                                           \
        kMsnRecv##code, uint32_t(std::size(kMsnRecv##code)),                                                    \
            CharMsgReadStub<MsnMsgProbe, kMsnRecv##code, uint32_t(std::size(kMsnRecv##code)), MsCliOnMsg##code> \
    }
constexpr MsgLayout kMsnRecvTable[] = {
    MSN_RECV(173), MSN_RECV(174), MSN_RECV(175), MSN_RECV(176), MSN_RECV(177), MSN_RECV(178), MSN_RECV(179),
    MSN_RECV(17a), MSN_RECV(17b), MSN_RECV(17c), MSN_RECV(17d), MSN_RECV(17e), MSN_RECV(17f), MSN_RECV(180),
    MSN_RECV(181), MSN_RECV(182), MSN_RECV(184), MSN_RECV(185), MSN_RECV(186), MSN_RECV(187), MSN_RECV(188),
    MSN_RECV(189), MSN_RECV(18a), MSN_RECV(18b), MSN_RECV(18c), MSN_RECV(18d), MSN_RECV(18e), MSN_RECV(18f),
    MSN_RECV(190), MSN_RECV(191), MSN_RECV(192), MSN_RECV(193), MSN_RECV(194), MSN_RECV(195), MSN_RECV(196),
    MSN_RECV(197), MSN_RECV(198), MSN_RECV(199), MSN_RECV(19a), MSN_RECV(19b), MSN_RECV(19c), MSN_RECV(19d),
    MSN_RECV(19e), MSN_RECV(19f), MSN_RECV(1a0), MSN_RECV(1a1), MSN_RECV(1a2), MSN_RECV(1a3), MSN_RECV(1a4),
    MSN_RECV(1a5), MSN_RECV(1a6), MSN_RECV(1a7), MSN_RECV(1a8), MSN_RECV(1a9), MSN_RECV(1aa), MSN_RECV(1ab),
    MSN_RECV(1ac), MSN_RECV(1ad), MSN_RECV(1ae), MSN_RECV(1af), MSN_RECV(1b0), MSN_RECV(1b1), MSN_RECV(1b2),
    MSN_RECV(1b3),
};
#undef MSN_RECV
static_assert(std::size(kMsnRecvTable) == kMsnMsgRecvCount);
static_assert(CharMsgLargestRecord(kMsnRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");

}  // namespace

#if VD_TEST_BUILD
void MsCliMsgSetProbeForTest(MsCliMsgProbe probe) {
    g_msnMsgProbe = probe;
}
#endif

const MsgLayout *MsnMsgRecvTable() {
    return kMsnRecvTable;
}
