// The pet commander over the character client's pet table: the window
// takes its pet from its creation argument and announces itself, its
// buttons show the behaviour the server reports (button 0 while the pet
// has a target), send target and behaviour on a click, keep the current
// behaviour without a selection, and send nothing when the server's mode is
// none the client knows; the pet's removal closes the window.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Char/ChCliPet.h"
#include "Game/Npc/GmCmdFixture.h"
#include "Game/Npc/GmCommandRules.h"
#include "Game/Npc/GmCommanderApi.h"

namespace gm_pet_commander_test {

std::vector<std::pair<uint32_t, uint32_t>> g_heard;

uintptr_t Listener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_PET_COMMANDER_OPENED || msg->id == UI_MSG_PET_COMMANDER_CLOSED)
        g_heard.emplace_back(msg->id, uint32_t(value));
    return FrDefProc(msg, value, out);
}

class GmPetCommander : public GmCmdFixture {
protected:
    void SetUp() override {
        GmCmdFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_heard.clear();
        PetAdd(kPet, kOwner, nullptr, 0, 0, 2);
        const HFrame listener = FrCreate(parent, 0, 90, Listener, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_PET_COMMANDER_OPENED);
        FrRegisterMsg(listener, UI_MSG_PET_COMMANDER_CLOSED);
        window = Place(FrCreate(parent, 0, 48, PetCommanderProc, kPet, nullptr), {100, 100}, {200, 80});
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        parent = 0;
        Frame();
        PetRemove(kPet);
        GmCmdFixture::TearDown();
    }
    HFrame Button(uint32_t m) const { return FrGetChild(window, int32_t(kGmPetChildMode0 + m)); }
    static void Mode(uint32_t mode) {
        const uint32_t w[2] = {kPet, mode};
        FrPostUi<UI_MSG_PET_AI_MODE_CHANGED>(w);
    }
    static void Target(uint32_t target) {
        const uint32_t w[2] = {kPet, target};
        FrPostUi<UI_MSG_PET_VALUE_CHANGED>(w);
    }

    static constexpr uint32_t kPet = 55, kOwner = 10, kFoe = 77;
    HFrame window = 0;
};

TEST_F(GmPetCommander, AnnouncesItselfAndAnswersForItsPet) {
    ASSERT_TRUE(window);
    EXPECT_EQ(g_heard, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_PET_COMMANDER_OPENED, kPet}}));
    uint32_t pet = 0;
    FrSendMsg(window, kGmCmdMsgAgent, 0, &pet);
    EXPECT_EQ(pet, kPet);
    uint32_t shows = 0;
    FrSendUiMsg(UI_MSG_PET_COMMANDER_QUERY, kPet, &shows);
    EXPECT_EQ(shows, 1u);
    shows = 0;
    FrSendUiMsg(UI_MSG_PET_COMMANDER_QUERY, kFoe, &shows);
    EXPECT_EQ(shows, 0u);

    g_heard.clear();
    FrClose(window);
    Frame();
    EXPECT_EQ(g_heard, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_PET_COMMANDER_CLOSED, kPet}}));
}

TEST_F(GmPetCommander, ButtonsShowTheBehaviourAndATargetAsButtonZero) {
    // Cells 2m, and 2m + 1 for the current behaviour.
    EXPECT_EQ(GmPetModeCell(Button(0)), 0u);
    EXPECT_EQ(GmPetModeCell(Button(2)), 5u);
    Target(kFoe);
    EXPECT_EQ(GmPetModeCell(Button(0)), 1u) << "a target shows as button 0";
    EXPECT_EQ(GmPetModeCell(Button(2)), 4u);
    Mode(1);  // ignored while the target stands
    Target(0);
    EXPECT_EQ(GmPetModeCell(Button(2)), 5u);
    EXPECT_EQ(GmPetModeCell(Button(1)), 2u);
    Mode(1);
    EXPECT_EQ(GmPetModeCell(Button(1)), 3u);
}

TEST_F(GmPetCommander, ClicksSendTargetThenBehaviour) {
    Click(Button(1));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{24, kPet, 0}, {23, kPet, 1}}));
    Sent().clear();
    // Button 0 with nothing selected keeps the current behaviour. It is
    // disabled then, so the game's control message stands in for a click.
    FrSendMsg(Button(0), kGmCmdMsgAgent, 0, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{24, kPet, 0}, {23, kPet, 2}}));
}

TEST_F(GmPetCommander, AModeTheClientDoesNotKnowIsNotSentBack) {
    Mode(7);
    FrSendMsg(Button(0), kGmCmdMsgAgent, 0, nullptr);
    EXPECT_TRUE(Sent().empty());
    Click(Button(2));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{24, kPet, 0}, {23, kPet, 2}})) << "a chosen mode still goes";
}

TEST_F(GmPetCommander, ThePetsRemovalClosesTheWindow) {
    ASSERT_TRUE(FrIsValid(window));
    FrPostUi<UI_MSG_PET_REMOVED>(kPet + 1);
    EXPECT_TRUE(FrIsValid(window));
    FrPostUi<UI_MSG_PET_REMOVED>(kPet);
    Frame();
    EXPECT_FALSE(FrIsValid(window));
}

}  // namespace gm_pet_commander_test
