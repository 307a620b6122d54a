// The communication texts: the ring of sent texts and the server's request
// to pass one on, the cut of message 106, chat lines with player names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Comm/CommCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Text/TextApi.h"
#include "TestSupport/UiMsgRecorder.h"

namespace {

// Holds what the fakes receive: forwarded gets the texts handed back on a server request, sent
// gets the raw bytes of each outgoing message.
struct CommRecord {
    std::vector<std::u16string> forwarded;
    std::vector<std::vector<uint8_t>> sent;
};
// The fakes are lambdas without captures, so they reach the current test's record through this
// pointer; it is set only while a CommScope lives.
CommRecord *g_comm = nullptr;

const CommCliWorldForTest kCommFake = {
    .postUi = UiMsgRecorder::PostRecordToCurrent,
    .displayName = [](uint32_t playerNumber) -> const char16_t * {
        // Player 7 has a name and every other number gets null, which gives the chat test both
        // outcomes.
        return playerNumber == 7 ? TextEncodeIdParams(600, {{7, u"Vendral"}}) : nullptr;
    },
    .forwardText = [](const char16_t *text) { g_comm->forwarded.push_back(text); },
};

class CommScope {
public:
    // CommCliReset runs last, with the context, the fakes and the send probe in place, so each
    // test starts with an empty ring and slot 0 next.
    CommScope() {
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        g_comm = &record;
        ui.Read<UI_MSG_CHAT_TEXT>(
            [](const ChCliChatTextMsg *m) { return UiJoin({{m->channel}, UiText(m->text)}); });
        CommCliSetWorldForTest(&kCommFake);
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *r) {
            // The bytes are copied, so a test can still read the message after the send call has
            // returned.
            const auto *bytes = reinterpret_cast<const uint8_t *>(r);
            g_comm->sent.emplace_back(bytes, bytes + size);
        });
        CommCliReset();
    }
    // Takes things down in reverse: the ring is reset while its context is still current, g_comm
    // is cleared only after probe and fakes are detached, and the previous context is current
    // again before this one is destroyed.
    ~CommScope() {
        CommCliReset();
        CharMsgSetSendProbeForTest(nullptr);
        CommCliSetWorldForTest(nullptr);
        g_comm = nullptr;
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    // The text field of a sent record 106.
    static std::u16string SentText(const std::vector<uint8_t> &r) {
        // The text field starts at byte 8 and fills the rest of the record: 284 bytes give (284 -
        // 8) / 2 = 138 characters, terminator included.
        std::u16string text((r.size() - 8) / 2, u'\0');
        std::memcpy(text.data(), r.data() + 8, text.size() * 2);
        return text.substr(0, text.find(u'\0'));
    }
    CommRecord record;
    UiMsgRecorder ui;

private:
    // Must stay declared after ui, whose address it takes; it is then also destroyed before ui.
    UiMsgRecorder::Current m_current{&ui};
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

std::u16string Numbered(uint32_t i) {
    return u"Tolvaric " + std::u16string(1, char16_t(u'a' + i));
}

}  // namespace

TEST(CommCli, TheRingKeepsTheLastSixteenTextsForTheServersIndex) {
    CommScope s;
    // Texts 0 to 15 fill the sixteen slots and text 16 wraps around to slot 0.
    for (uint32_t i = 0; i < 17; ++i)
        CommCliSendText(Numbered(i).c_str(), i);
    ASSERT_EQ(s.record.sent.size(), 17u);
    // The second argument of CommCliSendText travels at byte 4 of the message, ahead of the text.
    uint32_t value = 0;
    std::memcpy(&value, s.record.sent[16].data() + 4, 4);
    EXPECT_EQ(value, 16u);
    EXPECT_EQ(CommScope::SentText(s.record.sent[16]), Numbered(16));

    CommCliOnMsg109(0);   // the seventeenth text overwrote slot 0
    CommCliOnMsg109(15);
    CommCliOnMsg109(16);  // past the ring
    CommCliOnMsg109(0xffffffffu);
    EXPECT_EQ(s.record.forwarded, (std::vector<std::u16string>{Numbered(16), Numbered(15)}));

    // Freed texts are not forwarded; the next slot stays (slot 1 next).
    CommCliFreeTexts();
    CommCliOnMsg109(0);
    CommCliSendText(u"again", 0);
    EXPECT_EQ(CommCliRingTextForTest(0), nullptr);
    EXPECT_EQ(std::u16string(CommCliRingTextForTest(1)), u"again");
    // The reset starts the ring over at slot 0.
    CommCliReset();
    CommCliSendText(u"first", 0);
    EXPECT_EQ(std::u16string(CommCliRingTextForTest(0)), u"first");
    EXPECT_EQ(CommCliRingTextForTest(1), nullptr);
    // Still the two texts from before the free: the request for the emptied slot 0 forwarded
    // nothing.
    EXPECT_EQ(s.record.forwarded.size(), 2u);
}

TEST(CommCli, ALongTextIsSentCutAndKeptWhole) {
    CommScope s;
    std::u16string text;
    for (uint32_t i = 0; i < 140; ++i)
        text += char16_t(u'A' + i % 26);
    CommCliSendText(text.c_str(), 3);
    ASSERT_EQ(s.record.sent.size(), 1u);
    EXPECT_EQ(s.record.sent[0].size(), 8u + 138 * 2);
    // Of the 140 characters 137 are sent, as the 138th place holds the terminator; the ring keeps
    // all 140 for forwarding.
    EXPECT_EQ(CommScope::SentText(s.record.sent[0]), text.substr(0, 137));
    CommCliOnMsg109(0);
    EXPECT_EQ(s.record.forwarded, std::vector<std::u16string>{text});
}

// Player-number arguments become the players' display names; a player
// without one becomes an empty literal.
TEST(CommCli, ChatLinesShowPlayerNames) {
    CommScope s;
    // Argument 15 carries a player number and is replaced by argument 12 with the encoded name
    // inside; argument 1 passes through unchanged.
    CommCliPostText(kCommChannelNotice, TextEncodeIdParams(500, {{15, 7}, {1, 42}}));
    // Player 8 has no name, so its argument turns into a 9 with an empty string.
    CommCliPostText(kCommChannelWhisper, TextEncodeIdParams(501, {{15, 8}}));
    const UiRows want = {
        {UI_MSG_CHAT_TEXT,
         UiJoin({{kCommChannelNotice},
                 UiText(TextEncodeIdParams(500, {{12, TextEncodeIdParams(600, {{7, u"Vendral"}})}, {1, 42}}))})},
        {UI_MSG_CHAT_TEXT, UiJoin({{kCommChannelWhisper}, UiText(TextEncodeIdParams(501, {{9, u""}}))})},
    };
    EXPECT_EQ(s.ui.Take(), want);
}

TEST(CommCli, ChannelNames) {
    // Channels 2 and 118 share a text, while 0, 1 and 232 have none and give 0.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {2, 1646}, {118, 1646}, {23, 501}, {55, 1918}, {231, 83574}, {0, 0}, {1, 0}, {232, 0}};
    for (const auto &[channel, text] : cases)
        EXPECT_EQ(CommChannelGetTextId(channel), text) << channel;
}
