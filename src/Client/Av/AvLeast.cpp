// The least avatar interface: records the calls, draws nothing.
#include "Base/rtl/Array.h"
#include "Client/Av/AvApi.h"

namespace {

#if VD_TEST_BUILD
CArray<AvCallForTest> &Calls() {
    static CArray<AvCallForTest> *calls = new CArray<AvCallForTest>;  // never destroyed: no exit-order race
    return *calls;
}
#endif

void Record([[maybe_unused]] const char *op, [[maybe_unused]] uint32_t a = 0, [[maybe_unused]] uint32_t b = 0,
            [[maybe_unused]] uint32_t c = 0) {
#if VD_TEST_BUILD
    ArrayPush(&Calls(), AvCallForTest{op, {a, b, c}});
#endif
}

}  // namespace

void AvCharCreate(uint32_t agentId, uint32_t characterKey) {
    Record("AvCharCreate", agentId, characterKey);
}

void AvCharCreatePlayer(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber) {
    Record("AvCharCreatePlayer", agentId, characterKey, playerNumber);
}

void AvCharRemove(uint32_t agentId) {
    Record("AvCharRemove", agentId);
}

void AvCharDataReset(uint32_t agentId) {
    Record("AvCharDataReset", agentId);
}

void AvCharEffect8(uint32_t agentId, uint32_t relation) {
    Record("AvCharEffect8", agentId, relation);
}

void AvSetPlayerAgent(uint32_t agentId) {
    Record("AvSetPlayerAgent", agentId);
}

uint32_t AvIsCinematicRunning() {
    Record("AvIsCinematicRunning");
    return 0;
}

void AvCharSetAttackTiming(uint32_t agentId, uint32_t duration, uint32_t speed) {
    Record("AvCharSetAttackTiming", agentId, duration, speed);
}

void AvQueueCallback(void (*function)()) {
    // No action list yet: the call is due at once.
    Record("AvQueueCallback");
    function();
}

#if VD_TEST_BUILD
const AvCallForTest *AvCallsForTest(uint32_t *count) {
    *count = Calls().count;
    return Calls().data;
}

void AvClearCallsForTest() {
    ArrayTruncate(&Calls(), 0);
}
#endif
