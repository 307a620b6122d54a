#include <algorithm>
#include <cstdint>
#include <vector>

#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The check the catalogue's static_assert runs, over tables that hold a
// repeated code at each place a scan can miss one.
TEST(UiMsg, CodesDistinctRefusesEveryRepeatedCode) {
    struct Case {
        const char *what;
        std::vector<uint32_t> codes;
        bool distinct;
    };
    const Case cases[] = {
        {"no codes", {}, true},
        {"one code", {0x10000001}, true},
        {"codes in order", {0x10000001, 0x10000002, 0x10000145}, true},
        {"codes out of order", {0x10000145, 0x10000001, 0x10000002}, true},
        {"neighbours repeat", {0x10000001, 0x1000007e, 0x1000007e}, false},
        {"first and last repeat", {0x10000029, 0x10000001, 0x10000002, 0x10000029}, false},
        {"first and second repeat", {0x10000007, 0x10000007, 0x10000008}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UiMsgCodesDistinct(c.codes.data(), c.codes.size()), c.distinct) << c.what;
    // The catalogue's rows stand in code order, so a reader finds a code
    // where it belongs.
    EXPECT_TRUE(std::is_sorted(kUiMsgCodes, kUiMsgCodes + kUiMsgCount));
}

// A payload goes out as one data word and comes back as the payload type of
// its code: records and word lists by address, values as themselves,
// nothing as 0, and the frame system's messages by their own ids.
TEST(UiMsg, EveryKindOfPayloadSurvivesItsDataWord) {
    const PrefWindowRecord stored{};
    const PrefWindowMsg window{3, &stored};
    const uintptr_t windowWord = UiWord<UI_MSG_PREF_WINDOW>(&window);
    EXPECT_EQ(windowWord, reinterpret_cast<uintptr_t>(&window));
    const PrefWindowMsg *back = UiArg<UI_MSG_PREF_WINDOW>(windowWord);
    EXPECT_EQ(back->window, 3u);
    EXPECT_EQ(back->record, &stored);

    const uint32_t words[2] = {7, 0xFFFFFFFF};
    const uint32_t *wordsBack = UiArg<UI_MSG_PREF_VALUE>(UiWord<UI_MSG_PREF_VALUE>(words));
    EXPECT_EQ(wordsBack[0], 7u);
    EXPECT_EQ(wordsBack[1], 0xFFFFFFFFu);

    EXPECT_EQ(UiWord<UI_MSG_DISTRICT_CHANGED>(0xFFFFFFFF), uintptr_t(0xFFFFFFFF));
    EXPECT_EQ(UiArg<UI_MSG_DISTRICT_CHANGED>(UiWord<UI_MSG_DISTRICT_CHANGED>(0xFFFFFFFF)), 0xFFFFFFFFu);

    EXPECT_EQ(UiWord<UI_MSG_GUILD_LEFT>(), uintptr_t(0));

    FrKeyMsg key{};
    key.key = 0x41;
    EXPECT_EQ(UiArg<kFrMsgKeyDown>(reinterpret_cast<uintptr_t>(&key))->key, 0x41u);
}

}  // namespace
