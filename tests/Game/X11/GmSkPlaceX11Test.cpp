// The skill placement dialog under a real X pointer (Xvfb): xdotool clicks
// the third slot icon and then Equip over the game window of a windowed
// device, and the one answer the dialog sends is character message 66 with
// slot 2.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../Engine/Frame/X11/FrWindowTestSupport.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Skills/GmSkillsApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// Preference saving is cut off here too: the two setters ignore their arguments.
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};
constexpr uint32_t kAgent = 10, kPlayer = 4, kSkill = 300;

// One entry for each record sent, as 32-bit words. It is global because the send probe is a lambda
// without captures.
std::vector<std::vector<uint32_t>> g_sent;

class GmSkPlaceX11 : public FrWindowTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 10; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ItCliModuleRegister();
        ChCliModuleRegister();
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        SkillDef d{};
        d.id = kSkill;
        d.variant = kConstSkillCount;
        ConstSupplySkillForTest(kSkill, d);
        // The character client's agents and clock are the fake world's.
        g_chFake = &chFake;
        // chWorld is the fixture's own copy, so replacing postUi changes no other user of the fake
        // table. The client context keeps a pointer to this copy.
        chWorld = ChFakeTable();
        // Passes the client's interface messages on to the frame system.
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kAgent, kPlayer), nullptr);
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            // The size is in bytes: a record of 8 bytes becomes two words, such as {66, 2}.
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        // Filled before FrCreate, which hands its address to the dialog. As a member, the record
        // lives as long as the fixture, not just until SetUp returns.
        record[0] = kSkill;
        dialog = FrCreate(0, 0x20, 62, GmSkPlaceProc, reinterpret_cast<uintptr_t>(record), u"DlgSkillPlace");
        ASSERT_NE(dialog, 0);
        // Pushed onto the frame after creation, so UiCtlDlgProc works together with GmSkPlaceProc
        // on the same dialog.
        FrPushProc(dialog, UiCtlDlgProc, 0);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(dialog, &at, &whole);
        PlatSetFocus(Dx(device)->window);
        Pump(300);
        RenderPass();
        RenderPass();
    }
    void TearDown() override {
        // The test ends with the dialog already gone while the handle is still nonzero, so
        // validity is checked to avoid destroying it twice.
        if (dialog && FrIsValid(dialog))
            FrDestroy(dialog);
        RenderPass();
        CharMsgSetSendProbeForTest(nullptr);
        ConstClearTestRowsForTest();
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        // Cleared only after the game context is destroyed, so the fake world is still there while
        // the client modules shut down.
        g_chFake = nullptr;
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // A point in frame units as xdotool's screen pixel.
    std::string At(float x, float y) const {
        PlatPoint origin{0, 0};
        PlatClientToScreen(Dx(device)->window, &origin);
        // The centre of the screen becomes (160, 120) and frame y 0 becomes 240, the bottom edge,
        // before the window's origin is added.
        const int px = int(std::lround(x / sw * 320)), py = int(std::lround(240 - y / sh * 240));
        return "mousemove " + std::to_string(origin.x + px) + " " + std::to_string(origin.y + py);
    }
    bool Do(const std::string &actions, const std::function<bool()> &done) {
        // A failed command is recorded but does not stop the wait, so the caller's ASSERT still
        // reports what did not happen.
        EXPECT_TRUE(FrWindowShell("xdotool " + actions)) << actions;
        for (int i = 0; i < 100 && !done(); ++i) {
            Pump(30);
            RenderPass();
        }
        Pump(50);
        RenderPass();
        return done();
    }
    static FrPoint Centre(HFrame f) {
        // The lookup result is used unchecked, so the frame has to exist; take the point before a
        // click that may destroy it.
        const float *r = FrLookup(f)->rect.frame;
        return FrPoint{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }

    CPropContext *context = nullptr, *game = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame dialog = 0;
    // Only the first word is set, to the skill; the other two stay zero.
    uint32_t record[3] = {};
    float sw = 0, sh = 0;
};

TEST_F(GmSkPlaceX11, TheThirdSlotAndEquipSendSlotTwo) {
    // Slots count from 0, so the third one is 2, the same number the message carries.
    const HFrame slot = FrGetChild(dialog, kGmSkPlaceSlotFirst + 2);
    const HFrame equip = FrGetChild(dialog, kGmSkPlaceEquip);
    ASSERT_TRUE(slot && equip);
    // Equip starts disabled, which makes its later enabling proof that the slot click arrived.
    ASSERT_FALSE(FrIsEnabled(equip));
    const FrPoint s = Centre(slot);
    ASSERT_TRUE(Do(At(s.x, s.y) + " click 1", [&] { return FrIsEnabled(equip) != 0; }))
        << "the click chooses the slot";
    // Choosing a slot sends nothing by itself; the answer waits for Equip.
    EXPECT_TRUE(g_sent.empty());
    const FrPoint e = Centre(equip);
    // Equip closes the dialog, so the wait asks whether the handle is still valid and does not
    // touch the equip frame again.
    ASSERT_TRUE(Do(At(e.x, e.y) + " click 1", [&] { return !FrIsValid(dialog); })) << "equip ends the dialog";
    // Comparing the whole list also checks that exactly one record of exactly two words was sent.
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{66, 2}}));
}

}  // namespace
