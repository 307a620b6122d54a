// The mission unit's receive side: the generic stub for every server code,
// with the probe that takes the fields in test builds.
#include <cstring>
#include <iterator>
#include <type_traits>

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsnMsgLayouts.h"
#include "Client/Mission/MsnMsgTables.h"
#include "Client/Msg/CharMsgRead.h"

namespace {

#if VD_TEST_BUILD
// Builds the constant table that pairs each mission layout with a CharMsgReadStub instance. When a
// stub runs, it decodes the record field by field and then asks MsnMsgProbe::Take whether the
// fields are already dealt with; on false it calls the MsCliOnMsg handler. In test builds that
// answer depends on this one pointer, shared by the whole table, while in other builds it is a
// constant false.
MsCliMsgProbe g_msnMsgProbe = nullptr;

// The mission stubs pass only the generic shapes.
struct MsnMsgProbeExtra {};

template <typename Handler, typename... Fields>
bool MsnMsgProbed(Handler handler, Fields... fields) {
    // MsnMsgProbeExtra has no Put, so a field shape that CharMsgFlatten does not know itself stops
    // the test build from compiling.
    return CharMsgProbeCall<MsnMsgProbeExtra>(g_msnMsgProbe, handler, fields...);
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

// The code is pasted into both names, so MSN_RECV(17a) ties kMsnRecv17a to MsCliOnMsg17a, and a
// handler whose parameters do not fit the layout fails to compile.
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
// Codes 173 to 1b3 in hexadecimal are 65 values; 183 is not among them, which leaves 64.
static_assert(std::size(kMsnRecvTable) == kMsnMsgRecvCount);
static_assert(CharMsgLargestRecord(kMsnRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");

}  // namespace

#if VD_TEST_BUILD
void MsCliMsgSetProbeForTest(MsCliMsgProbe probe) {
    // Null gives the fields back to the real handlers.
    g_msnMsgProbe = probe;
}
#endif

const MsgLayout *MsnMsgRecvTable() {
    return kMsnRecvTable;
}
