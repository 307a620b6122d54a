// The item unit's receive side: the generic stub for every server code,
// with the probe that takes the fields in test builds.
#include <iterator>

#include "Client/It/ItCliMsg.h"
#include "Client/It/ItCliMsgLayouts.h"

namespace {

#if VD_TEST_BUILD
// Builds the constant table that pairs each server layout with its field count and a
// CharMsgReadStub instance bound to the matching ItCliOnMsg handler. In test builds the stub's
// probe type, ItMsgProbe, hands the handler and the fields to the function held in g_itMsgProbe;
// in other builds it answers false at compile time. The table reaches the channel registration
// through ItCliMsgRecvTable.
CharMsgProbeFn g_itMsgProbe = nullptr;

// The item stubs pass only the generic shapes.
struct ItMsgProbeExtra {};

template <typename Handler, typename... Fields>
bool ItMsgProbed(Handler handler, Fields... fields) {
    return CharMsgProbeCall<ItMsgProbeExtra>(g_itMsgProbe, handler, fields...);
}
#else
// Same name and shape as the test version, so ItMsgProbe::Take compiles unchanged in both builds.
template <typename Handler, typename... Fields>
constexpr bool ItMsgProbed(Handler, Fields...) {
    return false;
}
#endif

struct ItMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return ItMsgProbed(handler, fields...);
    }
};

// Token pasting derives the layout, its size and the handler from one code, so a row cannot mix
// two messages: IT_RECV(13a) gives kItRecv13a and ItCliOnMsg13a.
#define IT_RECV(code)                                                                                         \
    {                                                                                                         \
        kItRecv##code, uint32_t(std::size(kItRecv##code)),                                                    \
            CharMsgReadStub<ItMsgProbe, kItRecv##code, uint32_t(std::size(kItRecv##code)), ItCliOnMsg##code> \
    }
constexpr MsgLayout kItRecvTable[] = {
    IT_RECV(138), IT_RECV(139), IT_RECV(13a), IT_RECV(13b), IT_RECV(13c), IT_RECV(13d), IT_RECV(13e),
    IT_RECV(13f), IT_RECV(140), IT_RECV(141), IT_RECV(142), IT_RECV(143), IT_RECV(144), IT_RECV(145),
    IT_RECV(146), IT_RECV(147), IT_RECV(148), IT_RECV(149), IT_RECV(14a), IT_RECV(14b), IT_RECV(14c),
    IT_RECV(14e), IT_RECV(14f), IT_RECV(150), IT_RECV(151), IT_RECV(152), IT_RECV(153), IT_RECV(154),
    IT_RECV(155), IT_RECV(157), IT_RECV(158), IT_RECV(159), IT_RECV(15a), IT_RECV(15b), IT_RECV(15c),
    IT_RECV(15d), IT_RECV(15e), IT_RECV(15f), IT_RECV(160), IT_RECV(161), IT_RECV(162), IT_RECV(163),
    IT_RECV(164), IT_RECV(165), IT_RECV(166), IT_RECV(167), IT_RECV(168), IT_RECV(169), IT_RECV(16a),
    IT_RECV(16b), IT_RECV(16c), IT_RECV(16d), IT_RECV(16e), IT_RECV(16f), IT_RECV(170), IT_RECV(171),
};
#undef IT_RECV
// The registration passes kItMsgRecvCount as this table's length, so a row added without raising
// it must not build.
static_assert(std::size(kItRecvTable) == kItMsgRecvCount);
static_assert(CharMsgLargestRecord(kItRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");

}  // namespace

#if VD_TEST_BUILD
void ItCliMsgSetProbeForTest(CharMsgProbeFn probe) {
    g_itMsgProbe = probe;
}
#endif

const MsgLayout *ItCliMsgRecvTable() {
    return kItRecvTable;
}
