// The chat stand-in: between its begin and end every chat line the game
// posts is kept in the chat log, and nothing is kept after the end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Client/Char/ChCliChat.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtInt.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"
#include "Engine/Frame/FrFixture.h"
#include "Game/Chat/ChatWndApi.h"

namespace {

// Whether the friend table, the chat log and the edit line listen.
struct Listening {
    // Each field takes the value that the matching world's first function was last called with, so
    // 1 means listening and 0 means stopped.
    uint32_t friends = 0, log = 0, edit = 0;
    bool operator==(const Listening &) const = default;
};
// Global because the lambdas in the tables below cannot capture; SetUp resets it for each test.
Listening g_listening;

// Only the first entry does anything: it notes whether the friend table was switched on or off.
// The rest swallow their calls.
const FriendWorld kFriendQuiet = {
    [](uint32_t on) { g_listening.friends = on; },
    [](const char16_t *, const char16_t *, uint32_t) {},
    [](const char16_t *, uint32_t) {},
    [](uint32_t) {},
    [](uint32_t, const char16_t *) {},
    [](uint32_t, const uintptr_t *) {},
};
// Answers with empty names, zeros and a fixed time of 7. The entry taking a callback calls it at
// once with the text unchanged, so a line is finished within the same call and needs no later turn
// of the loop.
const CtChatLogWorld kLogQuiet = {
    [](uint32_t on) { g_listening.log = on; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    []() -> uint32_t { return 0; },
    []() -> uint64_t { return 7; },
    [](uint32_t) -> uint32_t { return 0; },
    []() -> uint32_t { return 0; },
    [](char16_t *, uint32_t) -> uint32_t { return 0; },
    [](uint32_t, const char16_t *) {},
    [] {},
    [](const char16_t *) {},
    [](const char16_t *text, void (*done)(void *, const char16_t *), void *param) { done(param, text); },
    [](const char16_t *) -> uint32_t { return 0; },
    [](const char16_t *) -> uint32_t { return 0; },
};
const CtChatEditWorld kEditQuiet = {
    [](uint32_t on) { g_listening.edit = on; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    []() -> uint32_t { return 0; },
    [](uint32_t) -> const PartyPlayer * { return nullptr; },
    []() -> uint32_t { return 0; },
    [](uint32_t) -> const char16_t * { return nullptr; },
    [](uint32_t *, uint32_t *) -> const char16_t * { return nullptr; },
    [](uint32_t, uintptr_t) {},
};

class ChatWnd : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        g_listening = Listening{};
        FriendSetWorldForTest(&kFriendQuiet);
        CtChatLogSetWorldForTest(&kLogQuiet);
        CtChatEditSetWorldForTest(&kEditQuiet);
    }
    void TearDown() override {
        // Called while the quiet worlds are still installed, because ending switches the listeners
        // off through them. After a test that already ended its chat this is a repeated end, which
        // must do nothing.
        ChatWndEnd(chat);
        CtChatEditSetWorldForTest(nullptr);
        CtChatLogSetWorldForTest(nullptr);
        FriendSetWorldForTest(nullptr);
        FrFixture::TearDown();
    }
    static void Post(uint32_t channel, const char16_t *text) {
        ChCliChatTextMsg line{channel, text};
        FrPostUi<UI_MSG_CHAT_TEXT>(&line);
    }
    // The chat log's lines, oldest first, as {channel, text}.
    static std::vector<std::pair<uint32_t, std::u16string>> Log() {
        std::vector<std::pair<uint32_t, std::u16string>> lines;
        uint32_t at = 0, channel = 0;
        uint64_t time = 0;
        // The cursor starts at 0 and is moved on by each call until no line is left.
        while (const char16_t *text = CtChatLogGetLine(&at, &channel, &time))
            lines.emplace_back(channel, text);
        return lines;
    }
    uint32_t chat = 0;
};

TEST_F(ChatWnd, KeepsTheGamesChatLinesInTheLogUntilItEnds) {
    // Posted before anything listens, so it must be absent from the log read below.
    Post(1, u"before");
    chat = ChatWndBegin();
    ASSERT_TRUE(chat);
    EXPECT_EQ(g_listening, (Listening{1, 1, 1})) << "the friend table, the chat log and the edit line listen";
    Post(1, u"hello");
    Post(3, u"guild");
    // Neither this channel nor a null text may leave a line; the expected log holds just the two
    // ordinary posts.
    Post(kCtChannelUnstored, u"not kept");
    Post(1, nullptr);
    ChatWndPlayBegun();
    using Lines = std::vector<std::pair<uint32_t, std::u16string>>;
    EXPECT_EQ(Log(), (Lines{{1, u"hello"}, {3, u"guild"}}));
    ChatWndEnd(chat);
    EXPECT_EQ(g_listening, Listening{});
    Post(1, u"after");
    EXPECT_TRUE(Log().empty()) << "the log is gone with the stand-in";
    // A second begin starts afresh; ending the first frame again is nothing.
    ChatWndEnd(chat);
    chat = ChatWndBegin();
    Post(2, u"again");
    EXPECT_EQ(Log(), (Lines{{2, u"again"}}));
}

}  // namespace
