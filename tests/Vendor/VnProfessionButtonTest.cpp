// The profession button: its icon cells by profession and push state, and
// its profession and tip as the trader pages set them.
#include "Const/ConstApi.h"
#include "VnTestSupport.h"

namespace {

TEST(VnProfessionButtonCell, EveryProfessionsCellReleasedAndPushed) {
    const uint32_t base[12] = {20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20};
    for (uint32_t p = 0; p < 12; ++p) {
        EXPECT_EQ(VnProfessionButtonCell(p, 0), base[p]) << p;
        EXPECT_EQ(VnProfessionButtonCell(p, 1), base[p] + 1) << p;
    }
}

using VnProfessionButtonTest = VnFixture;

TEST_F(VnProfessionButtonTest, AFreshButtonIsNoProfessionWithoutATipUntilOneIsSet) {
    const HFrame button = FrCreate(host, 0x40100, 3, VnProfessionButton, 0, nullptr);
    const FrPoint at{10, 10};
    const FrSize size{32, 32};
    FrSetRect(button, &at, &size);
    Frame();
    EXPECT_EQ(VnProfessionButtonGet(button), kVnProfessionNone);
    EXPECT_EQ(FrHasTip(button), 0u);
    FrSize desired{};
    const FrSize room{500, 500};
    FrMeasure(&desired, button, &room);
    EXPECT_EQ(desired.w, 32.0f);
    EXPECT_EQ(desired.h, 32.0f);

    FrSendMsg(button, kVnProfessionMsgSet, UiWord<kVnProfessionMsgSet>(1), nullptr);
    EXPECT_EQ(VnProfessionButtonGet(button), 1u);
    EXPECT_EQ(FrHasTip(button), 1u);
    // Pushed while the mouse button is held over it: cell 1.
    const FrPoint c = Centre(button);
    Press(c.x, c.y);
    EXPECT_EQ(CtlMsg73Get(button), 1u);
    EXPECT_EQ(VnProfessionButtonCell(VnProfessionButtonGet(button), CtlMsg73Get(button)), 1u);
    Release(c.x, c.y);
    EXPECT_EQ(CtlMsg72Get(button), 1u) << "a radio button checks itself";
    // Profession 11 is any profession: its tip is profession 0's name.
    FrSendMsg(button, kVnProfessionMsgSet, UiWord<kVnProfessionMsgSet>(kVnProfessionNone), nullptr);
    EXPECT_EQ(FrHasTip(button), 1u);
}

}  // namespace
