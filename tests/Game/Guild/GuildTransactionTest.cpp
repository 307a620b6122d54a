// The guild requests over the landed guild client: the own-rank checks it
// answers before sending, the records it sends (read back by the loopback
// server's codec), and the reports of the results: the chat line, the
// joining sound and the message dialog with its texts. The guild context
// beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Game/Guild/GuildTestWorld.h"
#include "GamePeerBoundary.h"
#include "GamePeerGuildTable.h"
#include "Text/TextApi.h"

namespace {

// Runs the guild requests without a window: a test sets the player's rank on the client context,
// calls GuildTransactionRequest, hands a result to GuildTransactionOnResult and reads what was
// recorded in world. The lists in world (sent, chat, dialogs, sounds) only grow until a test
// clears them, so expectations depend on call order. Request ids count up from 1 in a fresh
// context, and 0 means refused. The last test leaves the fixture aside and works on the guild
// context alone.
class GuildTxTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuCliModuleRegister();
        GuCliMsgRegisterChannel();
        // The slot's create and destroy functions are registered before PropContextCreate, and the
        // new context is made current before GuCliGetContext asks for the client's part of it.
        PropRegisterCreate(kGuCliPropSlot, GuCliCreate);
        PropRegisterDestroy(kGuCliPropSlot, GuCliDestroy);
        g_tx = &world;
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        guild = GuCliGetContext();
        GuCliSetWorldForTest(&TxGuildWorld());
        GuildTxSetServicesForTest(&kRecording);
        GuildTransactionCreate();
    }
    void TearDown() override {
        // The transactions go first, while the guild client's context is still current. The
        // previous context is put back before this one is destroyed, so the current pointer never
        // names a dead context, and g_tx is cleared last.
        GuildTransactionDestroy();
        GuildTxSetServicesForTest(nullptr);
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        g_tx = nullptr;
    }

    // Builds an expected report whose parameter 7 is the name: Named(619, u"Tolvaric") is text 619
    // with {7, "Tolvaric"}.
    static std::u16string Named(uint32_t id, const char16_t *name) {
        return TextEncodeIdParams(id, {{7, name}});
    }

    TxWorld world;
    GuCliContext *guild = nullptr;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

TEST_F(GuildTxTest, AFailedOwnRankCheckAnswersZeroWithItsDialogShownAndNothingPending) {
    guild->ownRank = 4;  // an officer trying the leader's actions
    // The argument's text belongs to the request, while the separate last parameter is the name
    // that reports show. They are equal here; the error test passes different ones.
    EXPECT_EQ(GuildTransactionRequest(kGuildTxMember186, {.text = u"Tolvaric"}, u"Tolvaric"), 0u);
    EXPECT_EQ(GuildTransactionRequest(kGuildTxInviteGuild, {.text = u"Tolvaric Hall"}, u"Tolvaric Hall"), 0u);
    EXPECT_EQ(GuildTransactionPendingCount(), 0u);
    EXPECT_TRUE(world.sent.empty());
    // No result is delivered in this test, so both dialogs were raised inside the requests
    // themselves, in request order.
    EXPECT_EQ(world.dialogs, (std::vector<std::u16string>{Named(619, u"Tolvaric"), Named(632, u"Tolvaric Hall")}));
    EXPECT_TRUE(world.chat.empty());
}

TEST_F(GuildTxTest, AMemberInvitationSendsKindTwoWithTheNameAndStaysPendingUntilItsResult) {
    guild->ownRank = 4;
    const uint32_t id = GuildTransactionRequest(kGuildTxInviteMember, {.text = u"Tolvaric"}, u"Tolvaric");
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(world.sent.size(), 1u);
    const std::vector<uint8_t> &record = world.sent[0];
    std::string why;
    // An empty encoding means the bytes do not fit the client's layout for message 188, and why
    // then holds the reason.
    EXPECT_FALSE(GamePeerGuildLayout(true, 188)->Encode(record, &why).empty()) << why;
    // Offsets are in bytes: the message code at 0, the request id at 4, and -4 for the last word
    // of the record.
    EXPECT_EQ(SentWord(record, 0), 188u);
    EXPECT_EQ(SentWord(record, 4), id);
    EXPECT_EQ(SentWord(record, -4), 2u) << "kind 2: a member";
    EXPECT_TRUE(SentHasName(record, u"Tolvaric"));
    EXPECT_EQ(GuildTransactionPendingCount(), 1u);

    // A result is the request's id and a code. Code 0 is success, reported as a chat line; other
    // codes lead to a dialog.
    GuildTransactionOnResult({id, 0});
    EXPECT_EQ(GuildTransactionPendingCount(), 0u);
    EXPECT_EQ(world.chat, (std::vector<std::pair<uint32_t, std::u16string>>{{10, Named(1841, u"Tolvaric")}}));
    EXPECT_TRUE(world.dialogs.empty());
}

TEST_F(GuildTxTest, ResultsOutOfOrderFindTheirEntriesAndAnUnknownIdChangesNothing) {
    guild->ownRank = 5;
    const uint32_t a = GuildTransactionRequest(kGuildTxMember193, {.text = u"A"}, u"A");
    const uint32_t b = GuildTransactionRequest(kGuildTxMember193, {.text = u"B"}, u"B");
    const uint32_t c = GuildTransactionRequest(kGuildTxMember193, {.text = u"C"}, u"C");
    EXPECT_EQ((std::vector<uint32_t>{a, b, c}), (std::vector<uint32_t>{1, 2, 3}));
    GuildTransactionOnResult({99, 0});
    EXPECT_EQ(GuildTransactionPendingCount(), 3u);
    EXPECT_TRUE(world.chat.empty() && world.dialogs.empty());

    // With a, b, c pending, finishing a leaves c, b. Then c is found in the first place, the
    // second a matches nothing, and b empties the list. The counts run 3, 2, 1, 1, 0, so a lookup
    // must go by id and never by position.
    GuildTransactionOnResult({a, 0});  // the third takes the first's place
    GuildTransactionOnResult({c, 26});
    GuildTransactionOnResult({a, 0});  // already done
    GuildTransactionOnResult({b, 0});
    EXPECT_EQ(GuildTransactionPendingCount(), 0u);
    // Chat follows the order of the results. C is missing because its code 26 made it a dialog,
    // and the repeated result for A added no second line.
    EXPECT_EQ(world.chat, (std::vector<std::pair<uint32_t, std::u16string>>{{10, Named(1849, u"A")},
                                                                            {10, Named(1849, u"B")}}));
    EXPECT_EQ(world.dialogs, std::vector<std::u16string>{Named(635, u"C")});
}

TEST_F(GuildTxTest, SuccessTextsWithoutANameCarryNoParameterAndJoiningPlaysItsSound) {
    guild->ownRank = 3;
    // A null name is allowed for a request that names nobody; the success text is then encoded
    // without a parameter.
    const uint32_t leave = GuildTransactionRequest(kGuildTxLeave, {}, nullptr);
    ASSERT_NE(leave, 0u);
    GuildTransactionOnResult({leave, 0});
    // No invitation in slot 7: the client answers 17 at once.
    EXPECT_EQ(GuildTransactionRequest(kGuildTxAcceptMembership, {.index = 7}, u"Vendral Guard"), 0u);
    EXPECT_EQ(world.chat, (std::vector<std::pair<uint32_t, std::u16string>>{{10, TextEncodeId(27937)}}));
    // This dialog comes from the refused acceptance, and the chat line above from the leaving. The
    // refusal plays no sound.
    EXPECT_EQ(world.dialogs, std::vector<std::u16string>{Named(1835, u"Vendral Guard")});
    EXPECT_TRUE(world.sounds.empty());

    // A membership invitation from the server (slot 1), accepted.
    GamePeerRecord invite(0x126);
    invite.Bytes(std::vector<uint8_t>(16, 0x42)).Wstr(u"Vendral Guard", 32).Wstr(u"VG", 6).Wstr(u"Tolvaric", 20);
    invite.U32(1).U32(30).U32(2);
    ASSERT_EQ(GamePeerDeliverRecord(GamePeerGuildLayout(false, 0x126), invite.bytes), 1);
    ASSERT_NE(GuCliGetInvite(1), nullptr);
    // Only chat is cleared. The sent list still holds the leaving, so the acceptance is looked for
    // at index 1.
    world.chat.clear();
    const uint32_t join = GuildTransactionRequest(kGuildTxAcceptMembership, {.index = 1}, u"Vendral Guard");
    ASSERT_NE(join, 0u);
    ASSERT_EQ(world.sent.size(), 2u) << "the leaving, then the acceptance";
    // Reads only the record's first byte, which is enough because code 189 fits in one byte.
    EXPECT_EQ(world.sent[1][0], 189u);
    GuildTransactionOnResult({join, 0});
    EXPECT_EQ(world.chat, (std::vector<std::pair<uint32_t, std::u16string>>{{10, Named(1845, u"Vendral Guard")}}));
    EXPECT_EQ(world.sounds, std::vector<std::u16string>{FileIdName(134892).name});
}

TEST_F(GuildTxTest, ErrorTextsByTypeAndCodeAndTheirFallbacks) {
    // Rank 5 is the leader's, so no own-rank check refuses a row before its result can be tried.
    guild->ownRank = 5;
    struct Row {
        uint32_t type;
        uint32_t code;
        std::u16string shown;
    };
    const std::u16string name = u"Tolvaric";
    // Code 40 has no text for kGuildTxMember196, so the general text 617 is expected, with the
    // type's name 606 as parameter 10, the name as 8 and the bare code as 1. Leader leaving
    // answers 641 for both 40 and 11, but has its own text for 10.
    const std::vector<Row> rows = {
        {kGuildTxMember186, 29, Named(621, u"Tolvaric")},
        {kGuildTxInviteGuest, 21, Named(630, u"Tolvaric")},
        {kGuildTxInviteMember, 21, Named(630, u"Tolvaric")},
        {kGuildTxCancelMemberInvite, 17, Named(27928, u"Tolvaric")},
        {kGuildTxMember196, 11, Named(71292, u"Tolvaric")},  // not in the table: code 11's text
        {kGuildTxMember196, 40, TextEncodeIdParams(617, {{10, TextEncodeId(606)}, {8, u"Tolvaric"}, {1, 40}})},
        {kGuildTxLeaderLeave, 40, Named(641, u"Tolvaric")},  // no fallback for the leader's leaving
        {kGuildTxLeaderLeave, 11, Named(641, u"Tolvaric")},
        {kGuildTxLeaderLeave, 10, Named(1852, u"Tolvaric")},
    };
    for (const Row &row : rows) {
        // Cleared for each row so that exactly one dialog is compared. Chat is left alone and
        // checked once after the loop, covering all rows.
        world.dialogs.clear();
        const bool none = row.type == kGuildTxLeaderLeave;
        const uint32_t id = GuildTransactionRequest(row.type, none ? GuildTxArgument{} : GuildTxArgument{.text = u"x"},
                                                    name.c_str());
        // A refused request would have no entry, and the result below would then report nothing.
        ASSERT_NE(id, 0u) << row.type;
        GuildTransactionOnResult({id, row.code});
        EXPECT_EQ(world.dialogs, std::vector<std::u16string>{row.shown}) << row.type << " " << row.code;
    }
    EXPECT_TRUE(world.chat.empty());
}

TEST_F(GuildTxTest, NamesAreKeptToThirtyOneCharactersAndTypeNamesFollowTheTable) {
    guild->ownRank = 5;
    // Nine characters over the limit: of these 40, the report must show the first 31.
    const std::u16string longName(40, u'q');
    const uint32_t id = GuildTransactionRequest(kGuildTxMember193, {.text = u"x"}, longName.c_str());
    GuildTransactionOnResult({id, 0});
    ASSERT_EQ(world.chat.size(), 1u);
    EXPECT_EQ(world.chat[0].second, Named(1849, std::u16string(31, u'q').c_str()));
    EXPECT_EQ(GuildTransactionGetTypeNameId(0), 100298u);
    EXPECT_EQ(GuildTransactionGetTypeNameId(kGuildTxAcceptMembership), 592u);
    EXPECT_EQ(GuildTransactionGetTypeNameId(kGuildTxCancelMemberInvite), 27533u);
}

TEST(GuildContextTest, FieldsSurviveUntilAResetOrADestroy) {
    GuildContextCreate();
    // All three fields are made nonzero first, so the zeros after the reset show that each was
    // cleared.
    GuildContextGet()->selectedPage = 3;
    GuildContextGet()->collapsedMemberCategories = 0x6;
    GuildContextGet()->collapsedAllianceCategories = 0x2;
    EXPECT_EQ(GuildContextGet()->selectedPage, 3u);
    GuildContextReset();
    EXPECT_EQ(GuildContextGet()->selectedPage, 0u);
    EXPECT_EQ(GuildContextGet()->collapsedMemberCategories, 0u);
    EXPECT_EQ(GuildContextGet()->collapsedAllianceCategories, 0u);
    // A nonzero page is left behind, so a context that kept its old values through destroy and
    // create would show 2 at the end.
    GuildContextGet()->selectedPage = 2;
    GuildContextDestroy();
    GuildContextDestroy();  // a second destroy finds nothing
    GuildContextCreate();
    EXPECT_EQ(GuildContextGet()->selectedPage, 0u);
    GuildContextDestroy();
}

}  // namespace
