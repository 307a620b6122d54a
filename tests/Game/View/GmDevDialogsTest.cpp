// The developer dialogs opened by the game view's developer keys on a plain
// frame standing for the view: the text styles' descriptions (effects
// listed in order, colour channels unwidened); the sound dialog's derived
// lines and what the sound device receives, its settings kept between
// openings, and a second dialog refused.
#include <string>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/View/GmViewInt.h"
#include "TestSupport/SndFixture.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_dev_dialogs_test {

// Runs the developer dialogs' own frame procedures under a plain frame. A key reaches
// GmViewOnDevKey from Action or through this procedure's key message, and the installed hooks
// supply the dialog's procedure; the dialog then appears as child 16 (sound) or 17 (text) and goes
// away on the same key. Tests compare the raw encoded text of its children with text encoded the
// same way, and read sound settings from the calls the silent device recorded. Those settings
// outlive the dialog, so a test that moves them has to move them back.
uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->baseProc = CtlDefGroupProc;
    } else if (msg->id == kFrMsgKeyDown) {
        if (const FrKeyMsg *k = UiArg<kFrMsgKeyDown>(value))
            GmViewOnDevKey(msg->frame, k->key, k->modifiers);
    }
    return FrDefProc(msg, value, out);
}

// A style without a description leaves the array empty; that gives an empty string, and data is
// not read.
std::u16string Describe(uint32_t style) {
    CArray<char16_t> text;
    DlgDevTextDescribe(style, &text);
    return text.Count() ? std::u16string(text.data) : std::u16string();
}

// The text a child was given, and the literal text it should have been.
std::u16string RawOf(HFrame text) {
    // A missing frame also gives an empty string, so an absent child shows up as a failed
    // comparison.
    CArray<char16_t> raw;
    if (text)
        CtlTextGetRawText(text, &raw);
    return raw.Count() ? std::u16string(raw.data) : std::u16string();
}
// The dialogs hold a literal as text id 8 with the characters as its parameter, so a child's raw
// text differs from the plain characters and expected values need the same wrapping.
std::u16string Lit(const char16_t *text) {
    return TextEncodeIdParams(8, {{kTextParamFirstLiteral, text}});
}

class GmDevDialogs : public UiSkinFixture {
protected:
    void SetUp() override {
        // The client modules are registered before the property context is created, and that
        // context is current before the mission state is touched below.
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // Static, so the address handed over stays valid after SetUp returns. The tests open two
        // dialogs, so two hooks are filled in.
        static constexpr GmViewDevHooks kHooks = {
            .mapToggleDebugA = nullptr,
            .mapToggleDebugB = nullptr,
            .mapDebugOperation = nullptr,
            .mapDevOperation = nullptr,
            .mapSetDebugColour = nullptr,
            .mapPointCount = nullptr,
            .modelToggleDebug = nullptr,
            .dynamicGeometry = nullptr,
            .agentTrackDump = nullptr,
            .walkToMapPoint = nullptr,
            .walkToHover = nullptr,
            .soundDialogProc = DlgDevSoundProc,
            .textProc = DlgDevTextProc,
            .animMonitorProc = nullptr,
            .chatCommand = nullptr,
        };
        GmViewSetDevHooks(&kHooks);
        // TearDown clears this one bit again and leaves the rest of the mission state alone.
        MsCliGetContext()->missionState |= kMsCliStateFlagC;
        view = FrCreate(0, 0, 6, ViewProc, 0, nullptr);
        Place(view, {0, 0}, {1000, 760});
        sound.Start();
    }
    void TearDown() override {
        // The view is destroyed and a frame run while the hooks and the context are still in place
        // for whatever its dialogs do on closing.
        if (view)
            FrDestroy(view);
        Frame();
        GmViewSetDevHooks(nullptr);
        MsCliGetContext()->missionState &= ~kMsCliStateFlagC;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Action(uint32_t key) {
        GmViewOnDevKey(view, key, 6);
        Frame();
    }
    // Looked up at each use because the key destroys and recreates the dialog; 0 means it is
    // closed.
    HFrame Sound() const { return FrGetChild(view, 16); }
    // After setting the slider, sends its parent notice 7 with the new value, which is what hands
    // the move to the dialog.
    void Move(uint32_t slider, int32_t value) {
        const HFrame s = FrGetChild(Sound(), int32_t(slider));
        ASSERT_TRUE(s);
        CtlSliderSetValue(s, value);
        FrNotifyParent(s, 7, uintptr_t(value), nullptr);
    }
    std::u16string Line(uint32_t child) const { return RawOf(FrGetChild(Sound(), int32_t(child))); }

    SndFixture sound{kSndDeviceSilent};
    CPropContext *context = nullptr;
    HFrame view = 0;
};

// Effects 0x42 has two bits set and so lists two names. The bytes FF, EA and B8 appear again as
// 255, 234 and 184. In style 13 the red byte is zero and leaves no digits in the hex, while the
// decimals still show it as 0.
TEST_F(GmDevDialogs, TheDescriptionListsEffectsInOrderAndColourChannelsUnwidened) {
    const std::u16string control = Describe(3);
    EXPECT_NE(control.find(u"    * Style: CONTROL (3)\n    * Font: BODY (0)\n"), std::u16string::npos);
    EXPECT_NE(control.find(u"    * Effects: 0x42 (Hotkey, Shadow Soft)\n"), std::u16string::npos);
    EXPECT_NE(control.find(u"    * Color (RGB): 0xFFEAB8 (255, 234, 184)\n"), std::u16string::npos);
    // Style 13 has a one-digit channel: 0 and 10 stay one digit each.
    const std::u16string header = Describe(13);
    EXPECT_NE(header.find(u"* Effects: 0\n    * Color"), std::u16string::npos) << "no effect list for no flags";
    EXPECT_NE(header.find(u"0x0A20 (0, 10, 32)\n"), std::u16string::npos);
    EXPECT_NE(Describe(12).find(u"Style: ? (12)"), std::u16string::npos) << "style 12 has no name";
    char16_t height[32];
    StrPrintfW(height, 32, u"    * Height: %.1f\n\n", double(FrFontGetHeight(3)));
    // Compares the tail, as find would also accept a height line further up. The number comes from
    // the font itself, so a change of font does not break the check.
    EXPECT_EQ(control.substr(control.size() - StrLenW(height)), height) << "the description ends with the height";
    EXPECT_TRUE(Describe(15).empty());
}

TEST_F(GmDevDialogs, TheTextDialogListsEveryStyleThenEveryMarkupColour) {
    Action(37);
    const HFrame dialog = FrGetChild(view, 17);
    ASSERT_TRUE(dialog);
    const HFrame list = CtlViewGetContent(FrGetChild(dialog, 0));
    ASSERT_TRUE(list);
    // A style takes two children, its sample at twice its number and its description next: style
    // 8's sample is 16, style 4's description 9. Styles 0 to 14 fill children 0 to 29, so the
    // colours begin at 30.
    EXPECT_EQ(FrGetFontHeight(FrGetChild(list, 16)), FrFontGetHeight(8)) << "the sample in style 8";
    CArray<char16_t> style4;
    DlgDevTextDescribe(4, &style4);
    EXPECT_EQ(RawOf(FrGetChild(list, 9)), Lit(style4.data));
    EXPECT_TRUE(FrGetChild(list, 30 + 14)) << "the fifteen named colours follow";
    EXPECT_FALSE(FrGetChild(list, 30 + 15));
    Action(37);
    EXPECT_FALSE(FrGetChild(view, 17)) << "the action closes an open dialog";
}

TEST_F(GmDevDialogs, TheSoundDialogAppliesEachMoveAndKeepsItsSettings) {
    Action(36);
    ASSERT_TRUE(Sound());
    EXPECT_EQ(Line(2), Lit(u"1.00"));
    EXPECT_EQ(Line(5), Lit(u"30%"));
    EXPECT_EQ(Line(8), Lit(u"1200%"));
    EXPECT_EQ(Line(11), Lit(u"90'"));
    EXPECT_EQ(Line(16), Lit(u"0")) << "the first category's level";
    // Drops whatever opening the dialog sent, so the counts below cover the moves alone.
    sound.device.calls.clear();
    Move(10, 100);
    EXPECT_EQ(Line(11), Lit(u"100'"));
    EXPECT_EQ(Line(12), Lit(u"DefMinDist: 30.00'"));
    EXPECT_EQ(Line(13), Lit(u"DefMaxDist: 1200.00'"));
    ASSERT_EQ(sound.device.Count(kSndOpSet3dSettings), 1u);
    // Refers into the list of recorded calls, which the next Move may grow and relocate; the later
    // check takes back() afresh.
    const SndDevCall &call = sound.device.calls.back();
    EXPECT_FLOAT_EQ(call.numbers[0], 1.0f);
    EXPECT_FLOAT_EQ(call.numbers[1], 0.3f);
    EXPECT_FLOAT_EQ(call.numbers[2], 12.0f);
    EXPECT_FLOAT_EQ(call.numbers[3], 1200.0f);
    Move(1, 250);
    EXPECT_EQ(Line(2), Lit(u"2.50"));
    EXPECT_FLOAT_EQ(sound.device.calls.back().numbers[0], 2.5f);
    Move(15 + 3 * 22, -1200);
    EXPECT_EQ(Line(16 + 3 * 22), Lit(u"-1200")) << "the last category row";
    EXPECT_EQ(sound.device.Count(kSndOpSet3dSettings), 2u) << "a category leaves the distance model alone";

    Action(36);
    EXPECT_FALSE(Sound()) << "the action closes the open dialog";
    Action(36);
    ASSERT_TRUE(Sound());
    EXPECT_EQ(Line(11), Lit(u"100'")) << "the settings outlive the dialog";
    EXPECT_EQ(CtlSliderGetValue(FrGetChild(Sound(), 1)), 250);
    EXPECT_EQ(Line(12), Lit(u"DefMinDist: 30.00'"));
    // Leave the settings as the next test expects them.
    Move(10, 90);
    Move(1, 100);
}

}  // namespace gm_dev_dialogs_test
