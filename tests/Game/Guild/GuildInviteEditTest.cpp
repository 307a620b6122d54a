// The invite box on the product's skins, headless, over the landed guild
// and item clients: a name typed through the window seam enables "+";
// Enter with too little gold shows the missing amount and sends nothing;
// with enough it asks first, and the confirmation sends 188 of the box's
// kind with the typed name and empties the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Client/It/ItCliScope.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildTestWorld.h"
#include "Game/Hud/GmGoldApi.h"
#include "GamePeerBoundary.h"
#include "GamePeerGuildTable.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// The inventory is created for this owner, and every test must add its gold to the same one.
constexpr uint32_t kGoldOwner = 7;

class GuildInviteEditTest : public UiSkinFixture {
protected:
    // Order matters: the modules are registered before the context is created, and the context is
    // made current before the worlds are set, since the item world is written into the current
    // context.
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        GuCliModuleRegister();
        ItCliModuleRegister();
        // These globals point at members of this fixture, so TearDown clears them before the
        // members are gone.
        g_tx = &world;
        g_itFake = &items;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        GuCliSetWorldForTest(&TxGuildWorld());
        ItCliGetContext()->world = &ItFakeTable();
        ASSERT_EQ(ItCliInvCreate(kGoldOwner, 0), 1u);
        GuildTxSetServicesForTest(&kRecording);
        GuildTransactionCreate();
        GuildSetGoldProc(GmGoldProc);
    }
    // Takes things down from the outside in. The box goes first, while the clients, the gold proc
    // and the transaction it uses still exist, and the property context goes last.
    void TearDown() override {
        if (box)
            FrDestroy(box);
        Frame();
        GuildSetGoldProc(nullptr);
        GuildTransactionDestroy();
        GuildTxSetServicesForTest(nullptr);
        g_tx = nullptr;
        g_itFake = nullptr;
        if (context) {
            // The context is taken out of use before it is destroyed, so that no dangling one
            // stays current.
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The kind is handed to the box as its creation parameter: 1 invites a guest, 2 a member.
    void Open(uint32_t kind) {
        box = FrCreate(0, 0, 30, GuildInviteEditProc, kind, nullptr);
        ASSERT_TRUE(box);
        FrSetRect(box, &kBoxAt, &kBoxSize);
        FrSetRect(FrGetChild(box, kGuildInviteEdit), &kEditAt, &kEditSize);
        Frame();
        // Typed keys go to the frame with the focus, so without this TypeText and Enter would not
        // reach the edit.
        FrSetFocus(FrGetChild(box, kGuildInviteEdit));
        Frame();
    }
    void TypeText(const std::u16string &text) {
        for (char16_t c : text) {
            // The key makes no character of its own; the host types the text
            // between its press and release.
            PlatPostToTopLevel(kWmKeyDown, 0x10, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1 | (0x2A << 16)));
            // In a Windows key message the low word is the repeat count and bits 16 to 23 the scan
            // code. Bits 30 and 31 are set on a release: the key was down and is now going up.
            PlatPostToTopLevel(kWmKeyUp, 0x10, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
            Frame();
        }
    }
    void Enter() {
        PlatPostToTopLevel(kWmKeyDown, kVkReturn, PlatLParam(1 | (0x1C << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, kVkReturn, PlatLParam(1 | (0x1C << 16) | (3u << 30)));
        Frame();
    }
    std::u16string EditText() const {
        char16_t buffer[40] = {};
        CtlEditGetText(FrGetChild(box, kGuildInviteEdit), buffer, 40);
        return buffer;
    }

    // FrSetRect takes addresses, so the places are named constants. The edit lies well inside the
    // box.
    static constexpr FrPoint kBoxAt{0, 0};
    static constexpr FrSize kBoxSize{1000, 700};
    static constexpr FrPoint kEditAt{100, 300};
    static constexpr FrSize kEditSize{200, 24};
    TxWorld world;
    ItFakeWorld items;
    CPropContext *context = nullptr;
    HFrame box = 0;
};

TEST_F(GuildInviteEditTest, TooLittleGoldSaysWhatIsMissingAndSendsNothing) {
    GuCliGetContext()->ownRank = 4;
    // The invitation costs 100, so 40 leaves the 60 missing that the message must name.
    ItCliInvGoldAdd(kGoldOwner, 0, 40);
    Open(2);
    const HFrame plus = FrGetChild(box, kGuildInviteBtn);
    ASSERT_TRUE(plus);
    EXPECT_FALSE(FrIsEnabled(plus)) << "nothing typed yet";
    EXPECT_TRUE(FrGetChild(box, kGuildInviteGold)) << "the cost is shown";
    TypeText(u"Tolvaric");
    EXPECT_EQ(EditText(), u"Tolvaric");
    EXPECT_TRUE(FrIsEnabled(plus));
    Enter();
    const HFrame shortBox = FrGetChild(box, kGuildInviteNoGold);
    ASSERT_TRUE(shortBox);
    EXPECT_FALSE(FrGetChild(box, kGuildInviteConfirm));
    EXPECT_TRUE(world.sent.empty());
    EXPECT_EQ(GuildTransactionPendingCount(), 0u);
    // The message names the 60 gold missing and the typed name.
    const std::u16string expected =
        TextEncodeIdParams(28233, {{10, ItCliFormatMoney(60, 0)}, {8, u"Tolvaric"}});
    const HFrame message = CtlViewGetContent(FrGetChild(FrGetChild(shortBox, 0), 1));
    CArray<char16_t> raw;
    CtlTextMlGetRawText(message, &raw);
    // The count is tested first, because building a string from the null data of an empty array
    // would be undefined.
    const bool found = raw.count && expected == std::u16string(raw.data);
    EXPECT_TRUE(found) << "the not-enough-gold text with 60 and the name";
    EXPECT_EQ(EditText(), u"Tolvaric") << "the name stays for another try";
}

TEST_F(GuildInviteEditTest, EnoughGoldAsksFirstAndTheConfirmationSendsTheMemberInvitation) {
    GuCliGetContext()->ownRank = 4;
    // Exactly the price, which has to be enough: the edge between the two boxes.
    ItCliInvGoldAdd(kGoldOwner, 0, 100);
    Open(2);
    TypeText(u"Tolvaric");
    Enter();
    const HFrame confirm = FrGetChild(box, kGuildInviteConfirm);
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(FrGetChild(box, kGuildInviteNoGold));
    EXPECT_TRUE(world.sent.empty()) << "nothing before the confirmation";
    // Notification 11 is the confirmation's yes; the invitation is sent only now.
    FrNotifyParent(confirm, 11, 0, nullptr);
    Frame();
    ASSERT_EQ(world.sent.size(), 1u);
    const std::vector<uint8_t> &record = world.sent[0];
    std::string why;
    // An empty result would mean that the record does not fit the layout of message 188; why then
    // tells the reason.
    EXPECT_FALSE(GamePeerGuildLayout(true, 188)->Encode(record, &why).empty()) << why;
    EXPECT_EQ(SentWord(record, 0), 188u);
    EXPECT_EQ(SentWord(record, -4), 2u) << "kind 2: a member";
    EXPECT_TRUE(SentHasName(record, u"Tolvaric"));
    // No answer from the server is played here, so the request stays pending.
    EXPECT_EQ(GuildTransactionPendingCount(), 1u);
    EXPECT_EQ(EditText(), u"");
    // Emptying the edit turns the button off again, just as before anything was typed.
    EXPECT_FALSE(FrIsEnabled(FrGetChild(box, kGuildInviteBtn)));
}

TEST_F(GuildInviteEditTest, AGuestInvitationByAMemberIsRefusedByTheRankCheckWithItsDialog) {
    GuCliGetContext()->ownRank = 3;
    // Ample gold, so that only rank 3 can be the cause of the refusal.
    ItCliInvGoldAdd(kGoldOwner, 0, 500);
    Open(1);
    TypeText(u"Vendral");
    Enter();
    // The box still asks: the rank is checked after the yes, not when Enter is pressed.
    const HFrame confirm = FrGetChild(box, kGuildInviteConfirm);
    ASSERT_TRUE(confirm);
    FrNotifyParent(confirm, 11, 0, nullptr);
    EXPECT_TRUE(world.sent.empty());
    // The refusal is a dialog with the typed name, and it leaves no request pending.
    EXPECT_EQ(world.dialogs, std::vector<std::u16string>{TextEncodeIdParams(632, {{7, u"Vendral"}})});
    EXPECT_EQ(GuildTransactionPendingCount(), 0u);
}

}  // namespace
