// The vote window headless on the product skins: the stored choice checked
// (or button 0 where it is not offered), a click storing the button's
// value, and Vote sending game message 199 {name cut to 31 characters,
// value} as the loopback game server reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/GmVoteApi.h"
#include "GamePeerCharTable.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// The send probe captures nothing, so it reaches the running test's vector through this pointer.
// It is valid only between SetUp and TearDown.
std::vector<std::vector<uint8_t>> *g_voteSent = nullptr;

class GmVoteTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the derived one
        // has to stop by hand before it builds on a half made fixture.
        if (HasFatalFailure())
            return;
        g_voteSent = &sent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            const auto *bytes = reinterpret_cast<const uint8_t *>(record);
            // Copies the bytes out, so a test can read the record after the send call has
            // returned.
            g_voteSent->emplace_back(bytes, bytes + size);
        });
        parent = MakeParent();
    }
    // The window goes first, while sends are still caught. The probe comes out before the pointer
    // is cleared, because it uses the pointer without a check.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        g_voteSent = nullptr;
        UiSkinTextFixture::TearDown();
    }
    // The request lives on this function's stack, so its address holds only until Open returns.
    // The window gets the size it measures for itself, which is what the width test reads.
    void Open(uint32_t flag, const char16_t *name) {
        const VoteRequest request{flag, name};
        window = FrCreate(parent, 0x30, 74, VoteProc, reinterpret_cast<uintptr_t>(&request), u"Vote");
        FrSize size{};
        const FrSize available{1000, 1000};
        FrMeasure(&size, window, &available);
        const FrPoint at{50, 50};
        FrSetRect(window, &at, &size);
        Frame();
        Frame();
    }
    // Gives kVoteChoices when no button is checked, a number no button has. With several checked
    // it gives the last one and the expectation below fails.
    uint32_t Checked() const {
        uint32_t checked = kVoteChoices, count = 0;
        for (uint32_t b = 0; b < kVoteChoices; ++b)
            if (CtlMsg72Get(FrGetChild(window, b))) {
                checked = b;
                ++count;
            }
        EXPECT_LE(count, 1u) << "one choice checked at most";
        return checked;
    }
    void Click(HFrame f) {
        // ASSERT returns from Click alone; the calling test carries on with its next line.
        ASSERT_TRUE(f && FrIsValid(f));
        const float *r = FrLookup(f)->rect.frame;
        ASSERT_GT(r[2], r[0]) << "laid out";
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        Press(x, y);
        Release(x, y);
        Frame();
    }
    // The one vote sent, read back as the server decodes it: {name, value}.
    std::pair<std::u16string, uint32_t> Vote() {
        EXPECT_EQ(sent.size(), 1u);
        // ASSERT cannot be used in a function that returns a value, so the early return is written
        // out. It keeps sent[0] from being read on an empty list.
        if (sent.size() != 1)
            return {};
        const GamePeerLayout *layout = GamePeerCharLayout(true, 199);
        EXPECT_NE(layout, nullptr);
        // The record goes to wire form and back, and the two must match byte for byte, so the
        // layout loses nothing of what the client sent.
        const std::vector<uint8_t> wire = layout->Encode(sent[0]);
        std::vector<uint8_t> back;
        size_t used = 0;
        EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back));
        EXPECT_EQ(back, sent[0]);
        std::u16string name;
        // The text starts after the first 4 bytes, low byte first: 0x54 0x00 gives u'T'. It ends
        // at the first zero character.
        for (size_t i = 4; i + 1 < back.size(); i += 2) {
            const char16_t c = char16_t(back[i] | back[i + 1] << 8);
            if (!c)
                break;
            name.push_back(c);
        }
        uint32_t value = 0;
        // The value is the last 4 bytes whatever the name's length. memcpy reads it without asking
        // for alignment.
        std::memcpy(&value, back.data() + back.size() - 4, 4);
        // Emptied so that the next vote is again the only one, and so that a later check for no
        // send means what it says.
        sent.clear();
        return {name, value};
    }

    HFrame parent = 0, window = 0;
    std::vector<std::vector<uint8_t>> sent;
};

TEST_F(GmVoteTest, TheStoredChoiceShowsCheckedAndAClickStoresTheButtonsValue) {
    // Indexed by value: value 0 stands on button 3, value 4 on button 2. Both directions are
    // checked, so the two lookups must be each other's inverse.
    const uint32_t buttonOf[6] = {3, 1, 0, 5, 2, 4};
    for (uint32_t v = 0; v < 6; ++v) {
        EXPECT_EQ(VoteButtonOfValue(v), buttonOf[v]) << v;
        EXPECT_EQ(VoteValueOfButton(buttonOf[v]), v) << v;
        PrefSetEnum(kVotePref, v);
        Open(1, u"Tolvaric");
        EXPECT_EQ(Checked(), buttonOf[v]) << v;
        FrDestroy(window);
    }
    Open(1, u"Tolvaric");
    // The loop left 5 stored, so a 4 can only come from this click on button 2.
    Click(FrGetChild(window, 2));
    EXPECT_EQ(PrefGetEnum(kVotePref), 4u);
    EXPECT_EQ(Checked(), 2u);
    Click(FrGetChild(window, kVoteSend));
    EXPECT_EQ(Vote(), std::make_pair(std::u16string(u"Tolvaric"), 4u));
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(GmVoteTest, ChoiceFiveUnofferedFallsBackToButtonZeroAndVotesTwo) {
    // Value 3 belongs to button 5, which flag 0 leaves disabled. Button 0 stands in for it, and
    // its value is 2.
    PrefSetEnum(kVotePref, 3);
    Open(0, u"Vendral");
    EXPECT_FALSE(FrIsEnabled(FrGetChild(window, 5)));
    EXPECT_TRUE(FrHasTip(FrGetChild(window, 5)));
    EXPECT_EQ(Checked(), 0u);
    EXPECT_EQ(PrefGetEnum(kVotePref), 3u) << "the preference keeps its value";
    Click(FrGetChild(window, kVoteSend));
    EXPECT_EQ(Vote(), std::make_pair(std::u16string(u"Vendral"), 2u));

    // A stored value without a button shows and votes the same way.
    PrefSetEnum(kVotePref, 9);
    // Flag 1 does offer button 5, so the fallback here comes from 9 lying outside the values 0 to
    // 5.
    Open(1, u"Vendral");
    EXPECT_EQ(Checked(), 0u);
    Click(FrGetChild(window, kVoteSend));
    EXPECT_EQ(Vote(), std::make_pair(std::u16string(u"Vendral"), 2u));
}

TEST_F(GmVoteTest, ALongNameIsCutTo31CharactersCancelSendsNothingAndTheWidthHoldsItsFloor) {
    const std::u16string name(40, u'x');
    Open(1, name.c_str());
    const float *r = FrLookup(window)->rect.frame;
    const float half = FrGetFontHeight(window) / 2;
    // With a font height of 16 the least width is 450 + 8 + 56 = 514.
    EXPECT_GE(r[2] - r[0], 450 + half + 56);
    Click(FrGetChild(window, kVoteSend));
    EXPECT_EQ(Vote().first, name.substr(0, 31));

    Open(1, u"Vendral");
    Click(FrGetChild(window, kVoteCancel));
    EXPECT_FALSE(FrIsValid(window));
    // Vote cleared the first window's send, so anything found here would come from the cancel.
    EXPECT_TRUE(sent.empty());
}

TEST_F(GmVoteTest, ARequestWithoutANameStillOpensAndVotesForNoName) {
    // The name is the server's; the hostile road's server sent a notice
    // without one, which stopped the program.
    Open(1, nullptr);
    ASSERT_TRUE(window && FrIsValid(window));
    Click(FrGetChild(window, kVoteSend));
    // No name travels as a zero first character, where the reading loop stops at once.
    EXPECT_EQ(Vote().first, u"");
}

}  // namespace
