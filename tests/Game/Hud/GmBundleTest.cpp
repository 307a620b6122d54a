// The bundle slot over the character client's own controlled character:
// the button fades in when the character takes a bundle and out when it
// loses it (another agent's bundles change nothing), and a click while it
// shows sends the drop request (client message 52).
#include <cstring>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Msg/CharMsg.h"
#include "Game/Hud/GmBundleApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_bundle_test {

// Drives the bundle slot with a real controlled character and records what it sends. Take and Drop
// first change the own character and then post the message a bundle change brings; the slot
// answers by fading its button and switching it on or off. A click travels from the button through
// the slot to the character messages, where a probe stores the words in g_sent. Each test creates
// the slot itself, because one of them needs the character to hold a bundle beforehand.
std::vector<std::vector<uint32_t>> g_sent;

class GmBundle : public UiSkinFixture {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            // The byte size is rounded up to whole words, so 4 bytes give one word and 5 would
            // give two, with the unused tail left zero.
            std::vector<uint32_t> words((size + 3) / 4);
            std::memcpy(words.data(), record, size);
            g_sent.push_back(words);
        });
        // The own player's character, agent 10, controlled.
        ChCliGetContext()->ownPlayerNumber = 4;
        uint32_t data = 0;
        const AgEventHandler handler = ChCliCharacterCreate(kOwn, kCharKeyPlayer + 4, &data);
        // The created event is delivered by hand with the data that creation returned, before the
        // character is looked up and made the controlled one.
        ChCliScope::Event(handler, kAgEventCreated, kOwn, data, 0);
        own = ChCliCharacterFromAgent(kOwn);
        ChCliGetContext()->controlled = own;
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    void Take(uint32_t agent, uint32_t item) {
        // The character is changed before the message goes out, so a listener that reads it finds
        // the new item. For another agent the message alone is sent, and the own character stays
        // as it was.
        if (agent == kOwn) {
            own->equipment[0] = item;
            own->heldItemType = 6;
        }
        const uint32_t w[2] = {agent, item};
        FrPostUi<UI_MSG_BUNDLE_TAKEN>(w);
    }
    // Only heldItemType is reset; equipment[0] keeps the old item. The button's fade out therefore
    // cannot depend on that entry being empty.
    void Drop(uint32_t agent) {
        if (agent == kOwn)
            own->heldItemType = 0;
        const uint32_t w[1] = {agent};
        FrPostUi<UI_MSG_BUNDLE_DROPPED>(w);
    }
    void Frames(uint32_t n) {
        // Frames of 50 ms: five of them make 250 ms, longer than the 0.15 s fade.
        for (uint32_t i = 0; i < n; ++i)
            Frame(50);
    }
    HFrame Button() const { return FrGetChild(slot, kGmBundleButton); }

    static constexpr uint32_t kOwn = 10;
    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    ChCliCharacter *own = nullptr;
    HFrame parent = 0, slot = 0;
};

TEST_F(GmBundle, TheButtonFollowsTheControlledCharactersBundleAndDropsIt) {
    ASSERT_TRUE(own);
    ASSERT_EQ(ChCliGetControlledAgentId(), kOwn);
    slot = Place(FrCreate(parent, 0, 11, GmBundleProc, 0, nullptr), {700, 20}, {50, 56});
    ASSERT_TRUE(Button());
    EXPECT_FLOAT_EQ(FrGetAlpha(Button()), 0.0f);
    EXPECT_FALSE(FrIsEnabled(Button()));

    Take(kOwn + 1, 900);
    // Enough time passes for a whole fade, so an alpha still at 0 means that none was started.
    Frames(5);
    EXPECT_FLOAT_EQ(FrGetAlpha(Button()), 0.0f) << "another agent's bundle";

    Take(kOwn, 901);
    // One 50 ms frame is about a third of the fade, which leaves the alpha strictly between 0 and
    // 1. The four frames after it complete the fade.
    Frame(50);
    EXPECT_GT(FrGetAlpha(Button()), 0.0f);
    EXPECT_LT(FrGetAlpha(Button()), 1.0f) << "fading in over 0.15 s";
    Frames(4);
    EXPECT_FLOAT_EQ(FrGetAlpha(Button()), 1.0f);
    EXPECT_TRUE(FrIsEnabled(Button()));

    // The click is delivered as the button's own notification to the slot, without going through
    // the mouse.
    FrNotifyParent(Button(), kCtlNotifyClicked, 0, nullptr);
    // Exactly one message of a single word is expected, so the request carries nothing besides its
    // number.
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{52}})) << "the drop request";

    Drop(kOwn + 1);
    Frames(5);
    EXPECT_FLOAT_EQ(FrGetAlpha(Button()), 1.0f) << "another agent's drop";
    Drop(kOwn);
    Frame(50);
    EXPECT_LT(FrGetAlpha(Button()), 1.0f);
    Frames(4);
    EXPECT_FLOAT_EQ(FrGetAlpha(Button()), 0.0f);
    EXPECT_FALSE(FrIsEnabled(Button()));
}

TEST_F(GmBundle, ABundleHeldWhenTheSlotIsMadeShowsTheButton) {
    // The character is prepared by hand and no message is posted, so the slot has to read the held
    // bundle when it is created.
    own->equipment[0] = 902;
    own->heldItemType = 6;
    slot = Place(FrCreate(parent, 0, 11, GmBundleProc, 0, nullptr), {700, 20}, {50, 56});
    Frames(5);
    EXPECT_FLOAT_EQ(FrGetAlpha(Button()), 1.0f);
    EXPECT_TRUE(FrIsEnabled(Button()));
}

}  // namespace gm_bundle_test
