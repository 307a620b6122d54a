// The salvage and upgrade dialogs on the product skins' headless screen
// over the item client's own items: the lines a salvage offers, the one
// answer each way of ending sends (as the item client puts it on the
// wire), the confirmation of materials when components are offered, the
// kit that hides the materials, and the upgrade's answers.
#include <cstring>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Items/GmSalvageApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_salvage_test {

// Checks the keep chance as plain arithmetic, then runs the salvage and upgrade windows against a
// small fixed set of items. The fixture creates those items once per test, so a case differs only
// in which target, components and kit its open record names. Presses and notifications go to child
// frames, and the outcome is read from the rows offered, the question text, the window's state and
// the message numbers in g_sent.
constexpr uint32_t kOwn = 10, kOwnPlayer = 4, kCarried = 800;
constexpr uint32_t kTarget = 600, kKit = 601, kCompA = 602, kCompB = 603, kKitSix = 604, kStack = 605;
constexpr uint32_t kNoMaterials = 606;

using Words = std::vector<uint32_t>;
std::vector<Words> g_sent;

// The chance starts at 50 and loses 3 for each point of the sum, never going below 0: a sum of 17
// would give -1 and a sum of 40 gives -70, and both expect 0. Kit 6 gives 0 whatever the sum,
// while kit 3 leaves the number alone, 50 - 3 = 47.
TEST(SalvageChance, FloatFactorTruncatedAndKitSix) {
    struct Row {
        uint32_t sum, kit, number;
    };
    // 3 + 4: (0.5 - 0.21) x 100 with 0.03 as a float is just above 29.
    const Row rows[] = {{0, 0, 50}, {7, 0, 29}, {7, 6, 0}, {0, 6, 0}, {1, 3, 47}, {17, 0, 0}, {40, 0, 0}};
    for (const Row &r : rows)
        EXPECT_EQ(SalvageKeepChance(r.sum, r.kit), r.number) << r.sum << " " << r.kit;
}

// The globals point at chFake and chWorld, which live in this object, so each test builds its own
// world and TearDown has to run before the object is gone.
class Salvage : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwn, kOwnPlayer), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwn, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagCarried, 0, kCarried, 20, 0), 1u);
        // The target and the stack share type and flags, so their tests differ only by the
        // quantity of 5.
        Item(kTarget, 2, 0x10000);
        Item(kKit, 29, 0);
        Item(kCompA, 8, 0);
        Item(kCompB, 8, 0);
        // The 6 in the second byte of the code is the kit's kind; the other kit has no code at
        // all. Type and flags are the same for both.
        Item(kKitSix, 29, 0, 1, 606u << 20 | 6u << 8);
        Item(kStack, 2, 0x10000, 5);
        // Differs from kTarget only in its flags, and that is enough for the materials line to be
        // left out.
        Item(kNoMaterials, 2, 0x100);
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            Words words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent();
    }
    // The parent takes the dialog with it, and the frame that follows still runs with the probe
    // and the context in place. Both are tested for null because a failed SetUp still ends here.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
        g_chFake = nullptr;
    }
    static void Item(uint32_t id, uint32_t type, uint32_t flags, uint32_t quantity = 1, uint32_t code = 0) {
        static uint32_t slot = 0;
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 5, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        const uint32_t codes[1] = {code};
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), codes, code ? 1 : 0);
        ASSERT_EQ(ItCliInvPlace(kOwn, id, kCarried, slot++ % 20), 1u);
    }
    // Passes the address of the caller's record. Most tests hand over a temporary that ends with
    // the call, so the window has to take what it needs while it is being created.
    HFrame Open(const SalvageOpen &open) {
        window = FrCreate(parent, 0, 58, SalvageProc, reinterpret_cast<uintptr_t>(&open), nullptr);
        return Place(window, {0, 0}, {360, 400});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    // Asks the list for each possible row id from 0 up to the materials row and keeps those that
    // exist. A component's row id is its index in the open record, so the result shows gaps as
    // well as order.
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> out;
        for (uint32_t id = 0; id <= kSalvageMaterials; ++id)
            if (FrGetChild(Child(kSalvageList), int32_t(id)))
                out.push_back(id);
        return out;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> out;
        // Only the message number is kept. A record without words counts as 0, so it would still
        // show up as an extra entry.
        for (const Words &w : g_sent)
            out.push_back(w.empty() ? 0 : w[0]);
        return out;
    }
    std::u16string Raw(uint32_t child) const {
        CArray<char16_t> text;
        CtlTextMlGetRawText(Child(child), &text);
        // The count includes the closing null, which is left out here, and an empty array gives an
        // empty string instead of a length of -1. The text is copied before the array is freed.
        std::u16string s(text.data, text.count ? text.count - 1 : 0);
        ArrayDestroy(&text);
        return s;
    }
    // Builds the expected question in encoded form, with the item's name nested in it. The
    // comparison is thus on the text id and the name, not on displayed words.
    static std::u16string Question(uint32_t textId, uint32_t item) {
        return TextEncodeIdParams(textId, {{kTextParamFirstNested, ItCliItemGetName(item, 255, 0)}});
    }
    // Closing and replies are looked at only after this frame has run.
    void Click(uint32_t child) {
        CtlMsg70(Child(child));
        Frame();
    }

    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    CPropContext *context = nullptr;
    HFrame parent = 0, window = 0;
};

TEST_F(Salvage, NoComponentsSalvageTheMaterialsWithoutAsking) {
    Open({kTarget, {0, 0, 0}, kTarget, kKit});
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{kSalvageMaterials}));
    EXPECT_EQ(Raw(kSalvageQuestion), Question(51162, kTarget));
    EXPECT_TRUE(FrIsVisible(Child(kSalvageArrow)));
    Click(kSalvageButton);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{128}));
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(Salvage, MaterialsBesideComponentsAreConfirmedAndADeclineSendsNothing) {
    // The empty first place is skipped but the others are not renumbered, so the rows are 1 and 2.
    Open({kTarget, {0, kCompA, kCompB}, kTarget, kKit});
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 2, kSalvageMaterials}));
    EXPECT_EQ(Raw(kSalvageQuestion), Question(38527, kTarget));
    // The first component is chosen; the arrow belongs to the materials.
    EXPECT_FALSE(FrIsVisible(Child(kSalvageArrow)));
    // Message 88 selects the row with the given id in the list.
    FrSendMsg(Child(kSalvageList), 88, kSalvageMaterials, nullptr);
    EXPECT_TRUE(FrIsVisible(Child(kSalvageArrow)));
    Click(kSalvageButton);
    ASSERT_NE(Child(kSalvageConfirm), 0u);
    // The dialog is locked while the question is up, and the request is held back until the
    // answer.
    EXPECT_FALSE(FrIsEnabled(window));
    EXPECT_TRUE(g_sent.empty());
    // Code 9 from the confirmation declines and 11 accepts. Declining must unlock the dialog, as
    // the second press depends on it.
    FrNotifyParent(Child(kSalvageConfirm), 9, 0, nullptr);
    EXPECT_TRUE(FrIsEnabled(window));
    EXPECT_TRUE(g_sent.empty());
    // Asked again and accepted: the materials.
    Click(kSalvageButton);
    FrNotifyParent(Child(kSalvageConfirm), 11, 0, nullptr);
    Frame();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{128}));
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(Salvage, AComponentChosenIsSentByItsIndex) {
    Open({kTarget, {kCompA, 0, kCompB}, kTarget, kKit});
    // The chosen row is 2 although only two components are offered: the gap at index 1 keeps its
    // number, and word 1 of the message must carry that index, not the position in the list.
    FrSendMsg(Child(kSalvageList), 88, 2, nullptr);
    Click(kSalvageButton);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 129u);
    EXPECT_EQ(g_sent[0][1], 2u);
}

TEST_F(Salvage, KitOfKindSixOrAnItemWithoutMaterialsOffersNoMaterialsLine) {
    Open({kTarget, {kCompA, 0, 0}, kTarget, kKitSix});
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{0}));
    // The number in the explanation is 0 because kind 6 always gives a keep chance of 0.
    const std::u16string zero = TextEncodeIdParams(
        38528, {{1, 0u}, {kTextParamFirstNested, ItCliItemGetName(kTarget, 1, 0)}});
    EXPECT_EQ(Raw(kSalvageExplanation), zero);
    // The next window uses the same parent and child id, so the first one has to go before it.
    FrDestroy(window);
    Open({kNoMaterials, {kCompA, 0, 0}, kNoMaterials, kKit});
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{0}));
}

TEST_F(Salvage, EveryCloseCancelsOnceAndTheKitLeavingEndsTheWindow) {
    Open({kTarget, {kCompA, 0, 0}, kTarget, kKit});
    // The close is vetoed and becomes the cancel button's press.
    FrClose(window);
    Frame();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{126}));
    EXPECT_FALSE(FrIsValid(window));
    // Emptied so that the last check covers only the window ended by the kit's removal, which must
    // not send the cancel seen above.
    g_sent.clear();
    Open({kTarget, {kCompA, 0, 0}, kTarget, kKit});
    const uint32_t removed[4] = {kOwn, kKit, 0, 0};
    FrSendUiMsg(UI_MSG_ITEM_REMOVED, reinterpret_cast<uintptr_t>(removed), nullptr);
    Frame();
    EXPECT_FALSE(FrIsValid(window));
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Salvage, AStackSalvagedByMaterialsWaitsDisabled) {
    Open({kStack, {0, 0, 0}, kStack, kKit});
    EXPECT_EQ(Raw(kSalvageQuestion), Question(50580, kStack));
    Click(kSalvageButton);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{128}));
    // Unlike a single item, the stack leaves its window open after the request. It is disabled, so
    // a second press can't repeat the salvage.
    ASSERT_TRUE(FrIsValid(window));
    EXPECT_FALSE(FrIsEnabled(window));
    // The game view replacing it sends nothing more.
    FrDestroy(window);
    Frame();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{128}));
}

TEST_F(Salvage, TheUpgradeAnswersOnceEitherWay) {
    // A named record, because both windows below are created from it. Cancel answers with 135 and
    // confirm with 136.
    const UpgradeOpen open{kTarget, 0, kTarget, kCompA};
    window = Place(FrCreate(parent, 0, 40, InvUpgradeProc, reinterpret_cast<uintptr_t>(&open), nullptr), {0, 0},
                   {360, 300});
    Click(kUpgradeCancel);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{135}));
    EXPECT_FALSE(FrIsValid(window));
    g_sent.clear();
    window = Place(FrCreate(parent, 0, 40, InvUpgradeProc, reinterpret_cast<uintptr_t>(&open), nullptr), {0, 0},
                   {360, 300});
    Click(kUpgradeConfirm);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{136}));
    EXPECT_FALSE(FrIsValid(window));
}

}  // namespace gm_salvage_test
