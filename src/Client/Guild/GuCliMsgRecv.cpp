// The guild unit's receive side: the generic stub for every server code,
// with the probe that takes the fields in test builds.
#include <iterator>

#include "Client/Guild/GuCliMsg.h"
#include "Client/Guild/GuCliMsgLayouts.h"

namespace {

#if VD_TEST_BUILD
// Null until a test sets one through GuCliMsgSetProbeForTest; shared by all the stubs of this
// table.
CharMsgProbeFn g_guMsgProbe = nullptr;

struct GuMsgProbeExtra {
    // Adds no words to the probe for a type that is passed to it.
    template <typename T>
    static void Put(CharMsgProbeWords &, T) {}
};

// Has the same shape as the struct of normal builds, so the table below compiles unchanged in
// both.
struct GuMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return CharMsgProbeCall<GuMsgProbeExtra>(g_guMsgProbe, handler, fields...);
    }
};
#else
struct GuMsgProbe {
    template <typename Handler, typename... Fields>
    static constexpr bool Take(Handler, Fields...) {
        // A constant, so in normal builds the probe never takes a message.
        return false;
    }
};
#endif

// Pastes the code into both the layout's and the handler's name, so GU_RECV(121) ties kGuRecv121
// to GuCliOnMsg121. A new message needs both names.
#define GU_RECV(code)                                                                                         \
    {                                                                                                         \
        kGuRecv##code, uint32_t(std::size(kGuRecv##code)),                                                    \
            CharMsgReadStub<GuMsgProbe, kGuRecv##code, uint32_t(std::size(kGuRecv##code)), GuCliOnMsg##code> \
    }
// Being constexpr lets the record-size check below run at compile time.
constexpr MsgLayout kGuRecvTable[] = {
    GU_RECV(119), GU_RECV(11a), GU_RECV(11b), GU_RECV(11c), GU_RECV(11d), GU_RECV(11e), GU_RECV(11f), GU_RECV(120),
    GU_RECV(121), GU_RECV(122), GU_RECV(123), GU_RECV(124), GU_RECV(125), GU_RECV(126), GU_RECV(127), GU_RECV(128),
    GU_RECV(129), GU_RECV(12a), GU_RECV(12b), GU_RECV(12c), GU_RECV(12d), GU_RECV(12e), GU_RECV(12f), GU_RECV(130),
    GU_RECV(131), GU_RECV(132), GU_RECV(133), GU_RECV(134), GU_RECV(135), GU_RECV(136), GU_RECV(137),
};
#undef GU_RECV
// GuCliMsgRegisterChannel passes this count along with the bare table pointer, so the two must
// agree.
static_assert(std::size(kGuRecvTable) == kGuMsgRecvCount);
static_assert(CharMsgLargestRecord(kGuRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");

}  // namespace

#if VD_TEST_BUILD
void GuCliMsgSetProbeForTest(CharMsgProbeFn probe) {
    g_guMsgProbe = probe;
}
#endif

const MsgLayout *GuCliMsgRecvTable() {
    return kGuRecvTable;
}
