// The account unit against the loopback game server's own codec: the peer
// encodes each server message from the layout notation of the account
// message table, the message layer decodes the bytes with the unit's
// registered layouts, and the stubs hand the fields to the account client.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "AcctCliScope.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "GamePeerCodec.h"
#include "Net/Msg/MsgPriv.h"

namespace {

// Searches a table that is built on the first call and holds codes 16 to 30. The notation strings
// are what the peer encodes from, so a changed field width has to be changed here as well as in
// the unit's registered layouts.
const GamePeerLayout &AcctPeerLayout(uint32_t code) {
    static const GamePeerLayout layouts[] = {
        {16, "int16, int16, int16"},
        {17, "int8"},
        {18, "int16"},
        {19, "int16"},
        {20, "int8"},
        {21, "int8, int32, int32"},
        {22, "int8, int32"},
        {23, "wstr<122"},
        {24, "int8, int8, int32, int32, int8"},
        {25, "count<=8(x4), data"},
        {26, "int16, int8, group<=64, int32"},
        {27, "int16, group<=64, int32"},
        {28, ""},
        {29, "int16, int8"},
        {30, "count<=128(x4), data"},
    };
    for (const GamePeerLayout &l : layouts)
        if (l.Code() == code)
            return l;
    // A code outside the table stops the test with an exception, so a mistyped record cannot be
    // encoded with another message's layout.
    throw std::invalid_argument("no layout");
}

// The records as one window of wire bytes, decoded on this thread by a
// keyed game connection without a socket. 1 while the connection stays.
int DeliverAcct(const std::vector<std::vector<uint8_t>> &records) {
    std::vector<uint8_t> wire;
    for (const std::vector<uint8_t> &record : records) {
        uint32_t code;
        // A record starts with its code as a 32-bit word, so it must hold at least four bytes. The
        // copy avoids reading a word through a byte pointer of unknown alignment.
        std::memcpy(&code, record.data(), 4);
        std::string why;
        const std::vector<uint8_t> one = AcctPeerLayout(code).Encode(record, &why);
        // An empty result means the encoder refused the record, and why then holds the reason. The
        // check is not fatal because fatal gtest assertions need a function that returns void; the
        // window goes on without the record.
        EXPECT_FALSE(one.empty()) << code << ": " << why;
        wire.insert(wire.end(), one.begin(), one.end());
    }
    AcctMsgRegisterChannel();
    AcctMsgRegisterChannel();  // once only
    return GamePeerDeliver(wire);
}

// Appends a group as its count followed by its values, so an empty list still adds one word, the
// count 0. The record comes in by value, which lets a temporary be passed and the result be
// chained to .bytes.
GamePeerRecord AcctGroup(GamePeerRecord r, const std::vector<uint32_t> &values) {
    r.U32(uint32_t(values.size()));
    for (uint32_t v : values)
        r.U32(v);
    return r;
}

// Gives the multiples of from, starting at from itself: AcctSeq(128, 3) is 3, 6, up to 384. No two
// values are alike in the lists used here, so a lost or swapped element shows up in the
// comparison.
std::vector<uint32_t> AcctSeq(uint32_t n, uint32_t from) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i)
        v.push_back(from * (i + 1));
    return v;
}

// Reads an item's stored values indirectly: asking for the item's text makes the item unit record
// the values it was handed. The request has to come first, since the hook reports the latest call;
// the text itself is ignored.
std::vector<uint32_t> AcctItemValues(uint32_t itemId) {
    const char16_t *text;
    uint32_t length;
    AcctCliGetPvpItemText(itemId, 0, &text, &length);
    const ItCliPvpTextCallForTest &call = ItCliPvpTextLastCallForTest();
    return std::vector<uint32_t>(call.values, call.values + call.count);
}

TEST(AcctMsg, EveryCodeReachesItsHandlerWithItsFields) {
    constexpr uint32_t kAcctNow = 700000000;
    AcctCliScope scope(kAcctNow);
    // Both lists fill their fields to the limit, 64 for the groups of 26 and 27 and 128 for the
    // array of 30.
    const std::vector<uint32_t> full64 = AcctSeq(64, 0x01000001);
    const std::vector<uint32_t> full128 = AcctSeq(128, 3);
    const std::u16string text(121, u'T');  // the longest the room takes
    const AcctUiMsg acctNotice = AcctUi(UI_MSG_CHAT_NOTICE, {4, 250, 0});
    AcctUiMsg textMsg = AcctUi(UI_MSG_ACCOUNT_TEXT);
    textMsg.text = text;
    const struct {
        std::vector<uint8_t> record;
        std::vector<AcctUiMsg> posted;
    } steps[] = {
        {GamePeerRecord(16).U32(0xFFFF).U32(3).U32(1).bytes, {AcctUi(UI_MSG_ACCOUNT_FEATURE, {0xFFFF, 3, 1})}},
        {GamePeerRecord(21).U32(4).U32(2000).U32(5000).bytes, {AcctUi(UI_MSG_PROMOTION, {4, 2000, 5000, kAcctNow + 5000})}},
        {GamePeerRecord(22).U32(4).U32(250).bytes, {acctNotice, acctNotice, acctNotice}},
        {GamePeerRecord(20).U32(4).bytes, {AcctUi(UI_MSG_PROMOTION_ENDED, {4})}},
        {GamePeerRecord(23).Wstr(text, 122).bytes, {textMsg}},
        {GamePeerRecord(24).U32(0xFF).U32(0xAB).U32(0x12345678).U32(0x9ABCDEF0).U32(0).bytes,
         {AcctUi(UI_MSG_UNLOCK_SET, {0xFF, 0xAB, 0x12345678, 0x9ABCDEF0})}},
        {GamePeerRecord(17).U32(0xFF).bytes, {AcctUi(UI_MSG_UNLOCK_CLEARED, {0xFF})}},
        {GamePeerRecord(25).Array4({0, 6}, 8).bytes, {AcctUi(UI_MSG_UNLOCKS)}},
        {GamePeerRecord(29).U32(0xFFFF).U32(0).bytes, {AcctUi(UI_MSG_SKILL_UNLOCK, {0xFFFF})}},
        {GamePeerRecord(19).U32(0xFFFF).bytes, {AcctUi(UI_MSG_SKILL_UNLOCK_CLEARED, {0xFFFF})}},
        {GamePeerRecord(30).Array4(full128, 128).bytes, {AcctUi(UI_MSG_SKILL_UNLOCKS)}},
        {AcctGroup(GamePeerRecord(26).U32(5).U32(1), full64).bytes, {}},
        {AcctGroup(GamePeerRecord(26).U32(6).U32(1), {}).bytes, {}},
    };
    // Each record travels in its own window, and Take must return just what that record posted.
    // The state stays in the scope between steps, and the checks after the loop depend on it.
    for (const auto &step : steps) {
        EXPECT_EQ(DeliverAcct({step.record}), 1);
        EXPECT_EQ(scope.Take(), step.posted) << "code " << int(step.record[0]);
    }
    EXPECT_EQ(AcctCliGetFeatureQuantity(0xFFFF), 3u) << "int16 fields widen without a sign";
    EXPECT_EQ(std::vector<uint32_t>(scope.context->unlock.unlockBits.begin(), scope.context->unlock.unlockBits.end()),
              (std::vector<uint32_t>{0, 6}));
    EXPECT_EQ(std::vector<uint32_t>(AcctCliGetSkillUnlocks()->begin(), AcctCliGetSkillUnlocks()->end()), full128);
    EXPECT_EQ(AcctItemValues(5), full64);
    EXPECT_EQ(AcctItemValues(6), std::vector<uint32_t>{});
    // Item 6 came with an empty group and still counts as unlocked.
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 6), 1u);

    // A batch of a group of 0 and one of 64, committed by the field-less 28
    // in the same window, then one removed.
    EXPECT_EQ(DeliverAcct({AcctGroup(GamePeerRecord(27).U32(8), {}).bytes, AcctGroup(GamePeerRecord(27).U32(9), full64).bytes,
                           GamePeerRecord(28).bytes, GamePeerRecord(18).U32(8).bytes}),
              1);
    // The two 27 records post nothing themselves; the commit posts one message for the whole
    // batch, and the removal of item 8 posts its own.
    EXPECT_EQ(scope.Take(),
              (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PVP_ITEM_UNLOCKS), AcctUi(UI_MSG_PVP_ITEM_UNLOCK_REMOVED, {8})}));
    EXPECT_EQ(AcctItemValues(9), full64);
    // Item 5 came with an earlier 26 and is not in the batch, so its bit being 0 shows that a
    // commit replaces the set instead of adding to it.
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 5), 0u);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 8), 0u);
    EXPECT_EQ(AcctCliPvpItemUnlocksReady(), 1u);
}

}  // namespace
