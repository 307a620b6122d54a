// The UI context: its registered contexts made, reset and destroyed in
// order, the account's identity and its minute stamps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Time.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiApi.h"

namespace {

// Checks the UI context's lifecycle by registering hooks that write their action and slot number
// into a list, then comparing that list with the expected sequence. The hooks capture nothing, so
// they reach the running test's list through this pointer, which the fixture sets before
// registering and clears last. Registrations outlive a context, so one set of hooks serves several
// create and destroy rounds within a test. The second test also reads the context's account bytes
// and minute stamps directly.
std::vector<std::string> *g_calls = nullptr;

// The slot is a template argument so that the lambdas can name it without capturing it.
template <UiContextSlot Slot>
UiContextHooks Recording() {
    return {[] { g_calls->push_back("create " + std::to_string(Slot)); },
            [] { g_calls->push_back("reset " + std::to_string(Slot)); },
            [] { g_calls->push_back("destroy " + std::to_string(Slot)); }};
}

class UiContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls;
        UiContextRegister(kUiContextDistrictCounts, Recording<kUiContextDistrictCounts>());
        UiContextRegister(kUiContextGameView, Recording<kUiContextGameView>());
        UiContextRegister(kUiContextTournament, Recording<kUiContextTournament>());
        UiContextRegister(kUiContextGuild, Recording<kUiContextGuild>());
        UiContextRegister(kUiContextHelpGuide, Recording<kUiContextHelpGuide>());
        UiContextRegister(kUiContextObserver, Recording<kUiContextObserver>());
        UiContextRegister(kUiContextPersonList, Recording<kUiContextPersonList>());
    }
    void TearDown() override {
        // Must come first: a context left by the test still runs its destroy hooks, which write
        // through g_calls. Emptying the slots next keeps later tests from calling hooks that would
        // use the null pointer.
        UiContextDestroy();
        for (uint32_t slot = 0; slot < kUiContextSlotCount; ++slot)
            UiContextRegister(UiContextSlot(slot), UiContextHooks{});
        g_calls = nullptr;
    }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(UiContextTest, RegisteredContextsAreMadeAndDestroyedInOrder) {
    UiContextDestroy();
    EXPECT_TRUE(calls.empty()) << "without a context, destroying does nothing";
    UiContextCreate();
    // District counts, the game view, then its tournament, guild, help-guide,
    // observer and person-list contexts.
    EXPECT_EQ(calls, (Calls{"create 0", "create 1", "create 2", "create 3", "create 4", "create 5", "create 6"}));
    EXPECT_ASSERTS(UiContextCreate()) << "a second context";
    calls.clear();
    UiContextDestroy();
    // The district counts, then the game view after the contexts it owns.
    EXPECT_EQ(calls, (Calls{"destroy 0", "destroy 6", "destroy 4", "destroy 2", "destroy 3", "destroy 5",
                            "destroy 1"}));
    EXPECT_ASSERTS(UiContextGet()) << "no context after the destroy";
    // A slot nobody registered is skipped.
    UiContextRegister(kUiContextGuild, UiContextHooks{});
    calls.clear();
    UiContextCreate();
    // Slot 3, the guild, is the gap; the others keep their numbers and order.
    EXPECT_EQ(calls, (Calls{"create 0", "create 1", "create 2", "create 4", "create 5", "create 6"}));
}

TEST_F(UiContextTest, AnotherAccountRestartsTheDistrictCountsAndTheGameViewAndTheMinutes) {
    UiContextCreate();
    UiContext *context = UiContextGet();
    const uint32_t now = TimeGetMinutes();
    // The clock is read after creation, so the difference is 0, or 1 if a minute turned between. A
    // stamp later than now would wrap to a huge unsigned value and fail.
    EXPECT_LE(now - context->playStartMinute, 1u) << "stamped at creation";
    EXPECT_EQ(context->noticeMinute, context->playStartMinute);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(context->account, zero, 16), 0) << "no account before the first log-in";

    uint8_t account[16];
    for (uint8_t i = 0; i < 16; ++i)
        account[i] = uint8_t(0xA0 + i);
    // Stamps a test can tell apart from the clock's.
    context->playStartMinute = context->noticeMinute = now - 1000;
    calls.clear();
    UiContextSetAccount(account);
    // All seven slots have a reset hook, yet only these two run.
    EXPECT_EQ(calls, (Calls{"reset 0", "reset 1"}));
    EXPECT_EQ(std::memcmp(context->account, account, 16), 0);
    // The operands swap because this stamp is taken after now was read. A stamp left at now - 1000
    // would wrap to 4294966296 and fail.
    EXPECT_LE(context->playStartMinute - now, 1u) << "stamped again";
    EXPECT_EQ(context->noticeMinute, context->playStartMinute);

    context->playStartMinute = context->noticeMinute = now - 1000;
    calls.clear();
    // A second buffer with the same bytes shows that the identity is compared by content, not by
    // address.
    uint8_t same[16];
    std::memcpy(same, account, 16);
    UiContextSetAccount(same);
    EXPECT_TRUE(calls.empty()) << "an equal identity changes nothing";
    EXPECT_EQ(context->playStartMinute, now - 1000);
    EXPECT_EQ(context->noticeMinute, now - 1000);

    // Changes the last byte from 0xAF to 0xAE, so a comparison that stopped short of all 16 bytes
    // would miss it.
    same[15] ^= 1;
    UiContextSetAccount(same);
    EXPECT_EQ(calls, (Calls{"reset 0", "reset 1"})) << "one byte differs";
}
