// Chat lines collected from fragments and released only as valid encoded
// strings from speakers the player does not ignore, with player numbers
// shown as display names and the speaker's grammatical suffix; speech and
// on-screen texts passed on with empty texts as null.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "ChCliFakeWorld.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/CharData.h"
#include "Client/Friend/FriendApi.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kChatNull = 0xFFFFFFFFu;  // a null text in the flattened record
constexpr uint32_t kChatLineId = 0x1234;

// A text flattened: its characters and a 0, or kChatNull.
Words ChatText(const char16_t *text) {
    if (!text)
        return {kChatNull};
    Words w(text, text + StrLenW(text));
    w.push_back(0);
    return w;
}

struct ChatUi {
    uint32_t code;
    Words words;  // the record's fields in order, texts flattened
    bool operator==(const ChatUi &) const = default;
};
std::ostream &operator<<(std::ostream &out, const ChatUi &m) {
    out << std::hex << "{0x" << m.code << ":";
    for (uint32_t w : m.words)
        out << " " << w;
    return out << "}" << std::dec;
}
using ChatUis = std::vector<ChatUi>;

ChatUis *g_chatUi = nullptr;

Words ChatJoin(std::initializer_list<Words> parts) {
    Words out;
    for (const Words &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void ChatRecordUi(uint32_t code, uintptr_t data) {
    const void *p = reinterpret_cast<const void *>(data);
    Words w;
    switch (code) {
    case UI_MSG_SCREEN_MESSAGE: {
        const auto *m = static_cast<const ChCliScreenMessageMsg *>(p);
        uint32_t bits;
        std::memcpy(&bits, &m->value, 4);
        w = ChatJoin({ChatText(m->first), ChatText(m->second), {m->byteValue, bits, m->word}});
        break;
    }
    case UI_MSG_AGENT_MESSAGE: {
        const auto *m = static_cast<const ChCliAgentMessageMsg *>(p);
        w = ChatJoin({{m->agentId}, ChatText(m->text), {m->zero[0], m->zero[1]}});
        break;
    }
    case UI_MSG_NAMED_TEXT: {
        const auto *m = static_cast<const ChCliNamedTextMsg *>(p);
        w = ChatJoin({{m->value}, ChatText(m->name), ChatText(m->text), {m->zero, m->byteValue}});
        break;
    }
    case UI_MSG_CHAT_TEXT: {
        const auto *m = static_cast<const ChCliChatTextMsg *>(p);
        w = ChatJoin({{m->channel}, ChatText(m->text)});
        break;
    }
    case UI_MSG_CHAT_TEXT_EXTRA: {
        const auto *m = static_cast<const ChCliChatTextExtraMsg *>(p);
        w = ChatJoin({{m->channel}, ChatText(m->text), ChatText(m->shortText), {m->value, m->zero}});
        break;
    }
    case UI_MSG_CHAT_TEXT_NAMED: {
        const auto *m = static_cast<const ChCliChatTextNamedMsg *>(p);
        w = ChatJoin({{m->channel}, ChatText(m->text), ChatText(m->senderName), ChatText(m->shortText)});
        break;
    }
    case UI_MSG_CHAT_TEXT_PLAYER: {
        const auto *m = static_cast<const ChCliChatTextPlayerMsg *>(p);
        w = ChatJoin({{m->channel}, ChatText(m->text), {m->playerNumber}});
        break;
    }
    case UI_MSG_AGENT_SPEECH: {
        const auto *m = static_cast<const ChCliAgentSpeechMsg *>(p);
        w = ChatJoin({{m->kind, m->agentId}, ChatText(m->text)});
        break;
    }
    default: w = {0xdeadu}; break;
    }
    g_chatUi->push_back({code, w});
}

// Players 3 "Vendral" and 5 "Tolvaric" (appearance field 6 set as asked),
// agents standing at x = their id so that turning shows, and the friends
// list the test gives.
class ChatScope : public ChCliScope {
public:
    ChatScope() {
        g_chatUi = &ui;
        m_world = *context->world;
        m_world.postUi = ChatRecordUi;
        m_world.getPosition = [](AgentPosition *out, AgentId id) { *out = {float(id), 0.0f, 0, 0}; };
        context->world = &m_world;
        ChCliOnMsg58(3, u"Vendral");
        ChCliOnMsg58(5, u"Tolvaric");
    }
    ~ChatScope() {
        FriendClear();
        g_chatUi = nullptr;
    }
    void SetField6(uint32_t player, uint32_t value) {
        context->players[player].appearance[kChCliPlayerAppearanceWord] = CharAppearanceEncodeField(6, value);
    }
    // The line sent as fragments of at most n characters.
    static void SendLine(const std::u16string &line, size_t n) {
        for (size_t at = 0; at < line.size(); at += n)
            ChCliOnMsg5d(line.substr(at, n).c_str());
    }
    ChatUis TakeUi() {
        ChatUis out;
        out.swap(ui);
        return out;
    }

    ChatUis ui;

private:
    ChCliWorld m_world{};
};

std::u16string ChatCopy(TextString text) {
    return std::u16string(text, StrLenW(text));
}

// A line of text kChatLineId with a number and the given player-number
// parameters (codes 13..15).
std::u16string ChatLine(TextParams players) {
    std::vector<TextParam> params = {{1, 77}};
    params.insert(params.end(), players.begin(), players.end());
    TextWords words{16};
    TextEncodeElement(&words, kChatLineId, params.data(), uint32_t(params.size()));
    std::u16string out(words.data, StrLenW(words.data));
    ArrayDestroy(&words);
    return out;
}

TEST(ChCliChat, FragmentsJoinAndPlayerNumbersShowAsDisplayNames) {
    ChatScope scope;
    // Player 3 has a display name, 9 is past the table, and a number from
    // 0x10000000 up is no player's at all.
    const std::u16string line = ChatLine({{13, 3}, {14, 9}, {15, 0x10000005u}});
    ASSERT_TRUE(TextIsEncoded(line.c_str()));
    ASSERT_GT(line.size(), 4u);
    ChatScope::SendLine(line, 3);
    ChCliOnMsg61(5, 0x81);
    const std::u16string name3 = ChatCopy(ChCliPlayerGetDisplayName(3));
    ASSERT_TRUE(TextIsEncoded(name3.c_str()));
    const std::u16string expected =
        ChatCopy(TextEncodeIdParams(kChatLineId, {{1, 77}, {10, name3.c_str()}, {8, u""}, {9, u""}}));
    EXPECT_EQ(scope.TakeUi(), (ChatUis{{UI_MSG_CHAT_TEXT_PLAYER,
                                        ChatJoin({{0x81}, ChatText(expected.c_str()), {5}})}}));
    EXPECT_EQ(scope.context->chatLine.count, 0u);
}

TEST(ChCliChat, ReleasesShowTheirRecordsAndDropInvalidOrIgnoredLines) {
    std::u16string line;
    {
        ChatScope scope;  // the text module's context
        line = ChatLine({});
    }
    struct Case {
        const char *what;
        std::u16string text;  // the fragments' text; empty: none sent
        void (*release)();
        ChatUis ui;           // the line's words stand for kChatNull here
        bool invalid;
    } cases[] = {
        {"0x5f from anyone", line, [] { ChCliOnMsg5f(42, 7, u"ab"); },
         {{UI_MSG_CHAT_TEXT_EXTRA, ChatJoin({{7, kChatNull}, ChatText(u"ab"), {42, 0}})}}, false},
        {"0x60 from a friend", line, [] { ChCliOnMsg60(2, u"Tolvaric", u"cd"); },
         {{UI_MSG_CHAT_TEXT_NAMED, ChatJoin({{2, kChatNull}, ChatText(u"Tolvaric"), ChatText(u"cd")})}}, false},
        {"0x60 from an ignored sender", line, [] { ChCliOnMsg60(2, u"Vendral", u"cd"); }, {}, false},
        {"0x5e from an ignored player", line, [] { ChCliOnMsg5e(3, 1); }, {}, false},
        {"0x61 from an ignored player", line, [] { ChCliOnMsg61(3, 1); }, {}, false},
        {"0x61 from number 0 is no one's", line, [] { ChCliOnMsg61(0, 1); },
         {{UI_MSG_CHAT_TEXT_PLAYER, {1, kChatNull, 0}}}, false},
        {"plain text", u"hello", [] { ChCliOnMsg5f(1, 1, u""); }, {}, true},
        {"a coded line with plain text behind it", line + u"x", [] { ChCliOnMsg61(5, 1); }, {}, true},
        {"nothing collected", u"", [] { ChCliOnMsg60(1, u"Tolvaric", u""); }, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChatScope scope;
        FriendAddLocal(kFriendKindIgnored, kFriendStatusUnset, u"Vendral", u"Vendral");
        FriendAddLocal(1, kFriendStatusUnset, u"Tolvaric", u"Tolvaric");
        LogCapture log;
        if (!c.text.empty())
            ChatScope::SendLine(c.text, 121);
        c.release();
        ChatUis got = scope.TakeUi();
        // The shown line is the collected one (no player numbers in it).
        for (ChatUi &m : got) {
            ASSERT_GE(m.words.size(), 2u);
            const Words text = ChatText(line.c_str());
            ASSERT_TRUE(std::equal(text.begin(), text.end(), m.words.begin() + 1)) << m;
            m.words.erase(m.words.begin() + 1, m.words.begin() + 1 + long(text.size()));
            m.words.insert(m.words.begin() + 1, kChatNull);
        }
        EXPECT_EQ(got, c.ui);
        EXPECT_EQ(scope.context->chatLine.count, 0u);
        const bool logged = log.Take().find("Invalid coded string received from server") != std::string::npos;
        EXPECT_EQ(logged, c.invalid);
    }
}

TEST(ChCliChat, SuffixFollowsTheSpeakersAppearance) {
    struct Case {
        const char *what;
        uint32_t number;
        uint32_t own;
        int suffix;  // text id appended, -1 none
    } cases[] = {
        {"field 6 is 1", 3, 0, 10},
        {"field 6 is 0", 5, 0, 11},
        {"player 0 is the own player", 0, 3, 10},
        {"player 0 with no own player", 0, 0, -1},
        {"a player past the table", 40, 3, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChatScope scope;
        scope.SetField6(3, 1);
        scope.SetField6(5, 0);
        scope.context->ownPlayerNumber = c.own;
        const std::u16string line = ChatLine({});
        ChatScope::SendLine(line, 121);
        ChCliOnMsg5e(c.number, 6);
        const std::u16string expected =
            c.suffix < 0 ? line : ChatCopy(TextAppendId(line.c_str(), uint32_t(c.suffix)));
        EXPECT_EQ(scope.TakeUi(), (ChatUis{{UI_MSG_CHAT_TEXT, ChatJoin({{6}, ChatText(expected.c_str())})}}));
    }
}

TEST(ChCliChat, SpeechTurnsTheControlledCharacterAndEmptyTextsPostNull) {
    ChatScope scope;
    ChCliCharacter *own = scope.SpawnOwn();
    ASSERT_NE(own, nullptr);
    scope.context->controlled = own;
    scope.fake.calls.clear();
    ChCliOnMsg80(u"Good ");
    ChCliOnMsg80(u"day");
    ChCliOnMsg81(40);
    ChCliOnMsg81(41);
    EXPECT_EQ(scope.TakeUi(), (ChatUis{{UI_MSG_AGENT_SPEECH, ChatJoin({{1, 40}, ChatText(u"Good day")})},
                                       {UI_MSG_AGENT_SPEECH, {1, 41, kChatNull}}}));
    EXPECT_EQ(scope.context->speechText.count, 0u);
    const std::vector<ChFakeCall> turns = scope.fake.Calls("turnTo");
    ASSERT_EQ(turns.size(), 2u);  // both speakers stand east of agent 10
    EXPECT_EQ(turns[0].agent, 10u);
    EXPECT_FLOAT_EQ(turns[0].a, 0.0f);

    ChCliOnMsg3d(u"", u"shown", 3, 9);
    ChCliOnMsg3d(u"top", u"", 4, 8);
    ChCliOnMsga6(40, u"hail");
    ChCliOnMsg9f(12, u"Vendral", 5, u"text");
    const uint32_t minusOne = 0xbf800000u;
    EXPECT_EQ(scope.TakeUi(),
              (ChatUis{{UI_MSG_SCREEN_MESSAGE, ChatJoin({{kChatNull}, ChatText(u"shown"), {3, minusOne, 9}})},
                       {UI_MSG_SCREEN_MESSAGE, ChatJoin({ChatText(u"top"), {kChatNull, 4, minusOne, 8}})},
                       {UI_MSG_AGENT_MESSAGE, ChatJoin({{40}, ChatText(u"hail"), {0, 0}})},
                       {UI_MSG_NAMED_TEXT, ChatJoin({{12}, ChatText(u"Vendral"), ChatText(u"text"), {0, 5}})}}));
}

TEST(ChCliChat, CollectedTextsStopGrowingAtTheirBound) {
    ChatScope scope;
    const std::u16string fragment(121, u'a');
    LogCapture log;
    for (uint32_t i = 0; i <= kChCliChatTextMax / 121; ++i) {
        ChCliOnMsg5d(fragment.c_str());
        ChCliOnMsg80(fragment.c_str());
    }
    EXPECT_LE(scope.context->chatLine.count, kChCliChatTextMax);
    EXPECT_EQ(scope.context->chatLine.count, (kChCliChatTextMax - 1) / 121 * 121 + 1);
    EXPECT_EQ(scope.context->speechText.count, scope.context->chatLine.count);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("ChCliOnMsg5d: a fragment of 121 characters"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ChCliOnMsg80: a fragment of 121 characters"), std::string::npos) << lines;
}

}  // namespace
