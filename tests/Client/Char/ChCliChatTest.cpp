// Chat lines collected from fragments and released only as valid encoded
// strings from speakers the player does not ignore, with player numbers
// shown as display names and the speaker's grammatical suffix; speech and
// on-screen texts passed on with empty texts as null.
#include <gtest/gtest.h>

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
#include "TestSupport/UiMsgRecorder.h"
#include "Text/TextApi.h"

namespace {

// Every line ChatLine builds carries this text id, and the expected texts are encoded from the
// same id, so a difference between the two can only come from the parameters.
constexpr uint32_t kChatLineId = 0x1234;

// The chat's records flattened, each field in order.
void ChatReaders(UiMsgRecorder *r) {
    // The float goes in as its bits, so a row compares word for word with the integers beside it.
    r->Read<UI_MSG_SCREEN_MESSAGE>([](const ChCliScreenMessageMsg *m) {
         return UiJoin({UiText(m->first), UiText(m->second), {m->byteValue, UiFloatBits(m->value), m->word}});
     })
        .Read<UI_MSG_AGENT_MESSAGE>([](const ChCliAgentMessageMsg *m) {
            return UiJoin({{m->agentId}, UiText(m->text), {m->zero[0], m->zero[1]}});
        })
        .Read<UI_MSG_NAMED_TEXT>([](const ChCliNamedTextMsg *m) {
            return UiJoin({{m->value}, UiText(m->name), UiText(m->text), {m->zero, m->byteValue}});
        })
        .Read<UI_MSG_CHAT_TEXT>([](const ChCliChatTextMsg *m) { return UiJoin({{m->channel}, UiText(m->text)}); })
        .Read<UI_MSG_CHAT_TEXT_EXTRA>([](const ChCliChatTextExtraMsg *m) {
            return UiJoin({{m->channel}, UiText(m->text), UiText(m->shortText), {m->value, m->zero}});
        })
        .Read<UI_MSG_CHAT_TEXT_NAMED>([](const ChCliChatTextNamedMsg *m) {
            return UiJoin({{m->channel}, UiText(m->text), UiText(m->senderName), UiText(m->shortText)});
        })
        .Read<UI_MSG_CHAT_TEXT_PLAYER>([](const ChCliChatTextPlayerMsg *m) {
            return UiJoin({{m->channel}, UiText(m->text), {m->playerNumber}});
        })
        .Read<UI_MSG_AGENT_SPEECH>(
            [](const ChCliAgentSpeechMsg *m) { return UiJoin({{m->kind, m->agentId}, UiText(m->text)}); });
}

// Players 3 "Vendral" and 5 "Tolvaric" (appearance field 6 set as asked),
// agents standing at x = their id so that turning shows, and the friends
// list the test gives.
class ChatScope : public ChCliScope {
public:
    // The world is copied before two of its functions are replaced, so the other entries stay as
    // the base class set them. The copy is a member because the context keeps a pointer to it for
    // as long as the scope lives.
    ChatScope() {
        ChatReaders(&ui);
        m_world = *context->world;
        m_world.postUi = UiMsgRecorder::PostToCurrent;
        // With y fixed at 0, agent 40 stands at (40, 0) and agent 10 at (10, 0), so the direction
        // between two agents follows from their ids alone.
        m_world.getPosition = [](AgentPosition *out, AgentId id) { *out = {float(id), 0.0f, 0, 0}; };
        context->world = &m_world;
        ChCliOnMsg58(3, u"Vendral");
        ChCliOnMsg58(5, u"Tolvaric");
    }
    // Friends are added through free functions that take no scope, so the list is emptied here, or
    // one case's ignored names could silence speakers in the next.
    ~ChatScope() {
        FriendClear();
    }
    // The whole appearance word is assigned, not merged, so an earlier value of the field cannot
    // linger.
    void SetField6(uint32_t player, uint32_t value) {
        context->players[player].appearance[kChCliPlayerAppearanceWord] = CharAppearanceEncodeField(6, value);
    }
    // The line sent as fragments of at most n characters.
    static void SendLine(const std::u16string &line, size_t n) {
        // substr shortens the last piece by itself: 8 characters with n = 3 go out as 3, 3 and 2.
        // An empty line sends nothing, and n must not be 0, or the loop would never advance.
        for (size_t at = 0; at < line.size(); at += n)
            ChCliOnMsg5d(line.substr(at, n).c_str());
    }
    // Taking the rows also empties the recorder, which lets a test compare two batches one after
    // the other.
    UiRows TakeUi() { return ui.Take(); }

    // Declared before m_current, which holds its address: members are destroyed in reverse order,
    // so the recorder is still there when m_current goes.
    UiMsgRecorder ui;

private:
    UiMsgRecorder::Current m_current{&ui};
    ChCliWorld m_world{};
};

std::u16string ChatCopy(TextString text) {
    return std::u16string(text, StrLenW(text));
}

// A line of text kChatLineId with a number and the given player-number
// parameters (codes 13..15).
std::u16string ChatLine(TextParams players) {
    // The number 77 is always the first parameter, so even ChatLine({}) encodes a line with one
    // parameter but no player number.
    std::vector<TextParam> params = {{1, 77}};
    params.insert(params.end(), players.begin(), players.end());
    TextWords words{16};
    TextEncodeElement(&words, kChatLineId, params.data(), uint32_t(params.size()));
    // The string is copied out before ArrayDestroy releases the words it is read from.
    std::u16string out(words.data, StrLenW(words.data));
    ArrayDestroy(&words);
    return out;
}

TEST(ChCliChat, FragmentsJoinAndPlayerNumbersShowAsDisplayNames) {
    ChatScope scope;
    // Player 3 has a display name, 9 is past the table, and a number from
    // 0x10000000 up is no player's at all.
    const std::u16string line = ChatLine({{13, 3}, {14, 9}, {15, 0x10000005u}});
    // Both checks keep the test meaningful: the line must be an encoded one, and with more than 4
    // characters it needs at least two fragments of 3.
    ASSERT_TRUE(TextIsEncoded(line.c_str()));
    ASSERT_GT(line.size(), 4u);
    ChatScope::SendLine(line, 3);
    ChCliOnMsg61(5, 0x81);
    const std::u16string name3 = ChatCopy(ChCliPlayerGetDisplayName(3));
    ASSERT_TRUE(TextIsEncoded(name3.c_str()));
    // Parameter 13 is expected back as 10 holding player 3's name, while 14 and 15 come back as 8
    // and 9 with empty texts, since neither 9 nor 0x10000005 leads to a name. The 77 passes
    // through unchanged.
    const std::u16string expected =
        ChatCopy(TextEncodeIdParams(kChatLineId, {{1, 77}, {10, name3.c_str()}, {8, u""}, {9, u""}}));
    EXPECT_EQ(scope.TakeUi(), (UiRows{{UI_MSG_CHAT_TEXT_PLAYER,
                                        UiJoin({{0x81}, UiText(expected.c_str()), {5}})}}));
    EXPECT_EQ(scope.context->chatLine.count, 0u);
}

TEST(ChCliChat, ReleasesShowTheirRecordsAndDropInvalidOrIgnoredLines) {
    std::u16string line;
    {
        // This scope must be closed before the cases open their own. The line outlives it because
        // it is an owned string.
        ChatScope scope;  // the text module's context
        line = ChatLine({});
    }
    struct Case {
        const char *what;
        std::u16string text;  // the fragments' text; empty: none sent
        void (*release)();
        UiRows ui;           // the line's words stand for kUiNullText here
        // True where the log must name an invalid string. Lines from ignored speakers have false
        // here: they are dropped without a log entry.
        bool invalid;
    } cases[] = {
        {"0x5f from anyone", line, [] { ChCliOnMsg5f(42, 7, u"ab"); },
         {{UI_MSG_CHAT_TEXT_EXTRA, UiJoin({{7, kUiNullText}, UiText(u"ab"), {42, 0}})}}, false},
        {"0x60 from a friend", line, [] { ChCliOnMsg60(2, u"Tolvaric", u"cd"); },
         {{UI_MSG_CHAT_TEXT_NAMED, UiJoin({{2, kUiNullText}, UiText(u"Tolvaric"), UiText(u"cd")})}}, false},
        {"0x60 from an ignored sender", line, [] { ChCliOnMsg60(2, u"Vendral", u"cd"); }, {}, false},
        {"0x5e from an ignored player", line, [] { ChCliOnMsg5e(3, 1); }, {}, false},
        {"0x61 from an ignored player", line, [] { ChCliOnMsg61(3, 1); }, {}, false},
        {"0x61 from number 0 is no one's", line, [] { ChCliOnMsg61(0, 1); },
         {{UI_MSG_CHAT_TEXT_PLAYER, {1, kUiNullText, 0}}}, false},
        {"plain text", u"hello", [] { ChCliOnMsg5f(1, 1, u""); }, {}, true},
        {"a coded line with plain text behind it", line + u"x", [] { ChCliOnMsg61(5, 1); }, {}, true},
        {"nothing collected", u"", [] { ChCliOnMsg60(1, u"Tolvaric", u""); }, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChatScope scope;
        // Vendral (player 3) is ignored and Tolvaric (player 5) is listed with another kind, so
        // the cases show that being on the list does not silence a speaker by itself. 0x60
        // identifies the sender by name, 0x5e and 0x61 by player number.
        FriendAddLocal(kFriendKindIgnored, kFriendStatusUnset, u"Vendral", u"Vendral");
        FriendAddLocal(1, kFriendStatusUnset, u"Tolvaric", u"Tolvaric");
        LogCapture log;
        if (!c.text.empty())
            ChatScope::SendLine(c.text, 121);
        c.release();
        UiRows got = scope.TakeUi();
        // The shown line is the collected one (no player numbers in it).
        for (UiRow &m : got) {
            ASSERT_GE(m.words.size(), 2u);
            const UiWords text = UiText(line.c_str());
            ASSERT_TRUE(std::equal(text.begin(), text.end(), m.words.begin() + 1)) << m;
            // The checked text is folded into a single word, so {1, text words, 0} becomes {1,
            // kUiNullText, 0} and can be compared with the table.
            m.words.erase(m.words.begin() + 1, m.words.begin() + 1 + long(text.size()));
            m.words.insert(m.words.begin() + 1, kUiNullText);
        }
        EXPECT_EQ(got, c.ui);
        // The collected line must be gone after every release, dropped ones included, or its text
        // would run into the next speaker's line.
        EXPECT_EQ(scope.context->chatLine.count, 0u);
        const bool logged = log.Take().find("Invalid coded string received from server") != std::string::npos;
        EXPECT_EQ(logged, c.invalid);
    }
}

// Field 6 picks the suffix: 1 gives text 10 and 0 gives text 11. Number 0 is resolved through
// ownPlayerNumber first, so with own player 3 it gets suffix 10. If no player is found, the line
// is shown unchanged.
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
        EXPECT_EQ(scope.TakeUi(), (UiRows{{UI_MSG_CHAT_TEXT, UiJoin({{6}, UiText(expected.c_str())})}}));
    }
}

TEST(ChCliChat, SpeechTurnsTheControlledCharacterAndEmptyTextsPostNull) {
    ChatScope scope;
    ChCliCharacter *own = scope.SpawnOwn();
    ASSERT_NE(own, nullptr);
    scope.context->controlled = own;
    // Calls recorded while spawning are discarded, so that only the turns caused by speech are
    // counted.
    scope.fake.calls.clear();
    ChCliOnMsg80(u"Good ");
    ChCliOnMsg80(u"day");
    ChCliOnMsg81(40);
    // Nothing has been collected since the release for agent 40, so this one posts a null text,
    // yet the character still turns to agent 41.
    ChCliOnMsg81(41);
    EXPECT_EQ(scope.TakeUi(), (UiRows{{UI_MSG_AGENT_SPEECH, UiJoin({{1, 40}, UiText(u"Good day")})},
                                       {UI_MSG_AGENT_SPEECH, {1, 41, kUiNullText}}}));
    EXPECT_EQ(scope.context->speechText.count, 0u);
    const std::vector<ChFakeCall> turns = scope.fake.Calls("turnTo");
    ASSERT_EQ(turns.size(), 2u);  // both speakers stand east of agent 10
    EXPECT_EQ(turns[0].agent, 10u);
    // The listener is at x = 10 and the speaker at x = 40 with the same y, so the direction is
    // (30, 0) and its angle is 0.
    EXPECT_FLOAT_EQ(turns[0].a, 0.0f);

    ChCliOnMsg3d(u"", u"shown", 3, 9);
    ChCliOnMsg3d(u"top", u"", 4, 8);
    ChCliOnMsga6(40, u"hail");
    ChCliOnMsg9f(12, u"Vendral", 5, u"text");
    // The bits of -1.0f, which the screen message carries although the caller passes no such
    // value.
    const uint32_t minusOne = 0xbf800000u;
    EXPECT_EQ(scope.TakeUi(),
              (UiRows{{UI_MSG_SCREEN_MESSAGE, UiJoin({{kUiNullText}, UiText(u"shown"), {3, minusOne, 9}})},
                       {UI_MSG_SCREEN_MESSAGE, UiJoin({UiText(u"top"), {kUiNullText, 4, minusOne, 8}})},
                       {UI_MSG_AGENT_MESSAGE, UiJoin({{40}, UiText(u"hail"), {0, 0}})},
                       {UI_MSG_NAMED_TEXT, UiJoin({{12}, UiText(u"Vendral"), UiText(u"text"), {0, 5}})}}));
}

TEST(ChCliChat, CollectedTextsStopGrowingAtTheirBound) {
    ChatScope scope;
    const std::u16string fragment(121, u'a');
    LogCapture log;
    // The loop runs once more than the number of whole fragments in the bound, so the total is
    // certain to pass it and the last fragment must be refused.
    for (uint32_t i = 0; i <= kChCliChatTextMax / 121; ++i) {
        ChCliOnMsg5d(fragment.c_str());
        ChCliOnMsg80(fragment.c_str());
    }
    EXPECT_LE(scope.context->chatLine.count, kChCliChatTextMax);
    // One element is kept for the terminator, and a fragment that does not fit is refused whole,
    // not cut. With a bound of 500, for example, 499 / 121 = 4 fragments would fit, giving 4 * 121
    // + 1 = 485.
    EXPECT_EQ(scope.context->chatLine.count, (kChCliChatTextMax - 1) / 121 * 121 + 1);
    EXPECT_EQ(scope.context->speechText.count, scope.context->chatLine.count);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("ChCliOnMsg5d: a fragment of 121 characters"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ChCliOnMsg80: a fragment of 121 characters"), std::string::npos) << lines;
}

}  // namespace

// A flood of bad chat (148,000 lines a run once): each kind of bad line is
// logged once, not once a message.
TEST(ChCliChat, AFloodOfBadLinesLogsOnceAKind) {
    ChatScope scope;
    // Without its terminator this text already fills the bound, so it is refused even by an empty
    // buffer. Both buffers therefore stay empty through all 1000 rounds, and each 0x5f finds
    // nothing to release.
    const std::u16string tooLong(kChCliChatTextMax, u'a');
    LogCapture log;
    for (int i = 0; i < 1000; ++i) {
        ChCliOnMsg5d(tooLong.c_str());
        ChCliOnMsg80(tooLong.c_str());
        ChCliOnMsg5f(1, 1, u"");  // nothing collected: no coded string
    }
    const std::string lines = log.Take();
    const auto count = [&lines](const std::string &what) {
        size_t n = 0;
        for (size_t at = lines.find(what); at != std::string::npos; at = lines.find(what, at + 1))
            ++n;
        return n;
    };
    // Once a kind cannot mean once a process: the release cases above expect the invalid-string
    // line again in each new scope.
    EXPECT_EQ(count("ChCliOnMsg5d: a fragment of"), 1u) << lines;
    EXPECT_EQ(count("ChCliOnMsg80: a fragment of"), 1u) << lines;
    EXPECT_EQ(count("Invalid coded string received from server"), 1u) << lines;
}
