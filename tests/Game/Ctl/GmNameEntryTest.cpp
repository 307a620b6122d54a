// The name entry row's procedures on the product's skins, headless: Enter,
// Escape and Tab typed into the edit through the window seam drop the
// keyboard focus unless the edit's entry flags keep it, and the "+" button
// wears the framed other look and measures 16 wider than the product button
// with the same label.
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Base/rtl/Prop.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

std::vector<uint32_t> *g_heard = nullptr;  // the edit's Enter, Escape and Tab notifications the row heard

uintptr_t RowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    if (msg->id == kFrMsgNotifyChild && g_heard) {
        const uint32_t code = UiArg<kFrMsgNotifyChild>(value)->code;
        if (code >= kCtlEditNotifyEnter && code <= kCtlEditNotifyTab)
            g_heard->push_back(code);
    }
    return FrDefProc(msg, value, out);
}

struct Key {
    uint32_t vk, scan, code;
    uint32_t keep;  // the entry flag that keeps the focus on it
};
constexpr Key kEnter{kVkReturn, 0x1C, kCtlEditNotifyEnter, kGmEditKeepFocusOnEnter};
constexpr Key kEscape{kVkEscape, 0x01, kCtlEditNotifyEscape, kGmEditKeepFocusOnEscape};
constexpr Key kTab{kVkTab, 0x0F, kCtlEditNotifyTab, kGmEditKeepFocusOnTab};

class GmNameEntry : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        // An interactive context of the UI's own, for the text system's
        // state: the "+" label is encoded text.
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        row = FrCreate(0, 0, 1, RowProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(row, &at, &whole);
    }
    void TearDown() override {
        g_heard = nullptr;
        if (row)
            FrDestroy(row);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Type(const Key &k) {
        PlatPostToTopLevel(kWmKeyDown, k.vk, PlatLParam(1 | (k.scan << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, k.vk, PlatLParam(1 | (k.scan << 16) | (3u << 30)));
        Frame();
    }
    HFrame Edit(uint32_t flags) {
        const HFrame e = FrCreate(row, kCtlStyleFocusable, 2, GmEditBoxProc, 0, nullptr);
        if (flags)
            FrSetProcFlags(e, GmEditBoxProc, flags, 0);
        const FrPoint at{100, 300};
        const FrSize size{200, 24};
        FrSetRect(e, &at, &size);
        Frame();
        return e;
    }
    float Width(HFrame b) {
        FrSize size{};
        FrMeasureUnbounded(&size, b);
        return size.w;
    }

    CPropContext *context = nullptr;
    HFrame row = 0;
    std::vector<uint32_t> heard;
};

TEST_F(GmNameEntry, EnterEscapeAndTabDropTheFocusUnlessTheEntryFlagKeepsIt) {
    for (const Key &k : {kEnter, kEscape, kTab}) {
        for (bool keep : {false, true}) {
            const HFrame e = Edit(keep ? k.keep : 0);
            FrSetFocus(e);
            ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(e) != 0; }));
            heard.clear();
            Type(k);
            // The row hears the key's notification either way.
            ASSERT_TRUE(FramesUntil([&] { return !heard.empty(); })) << "key " << k.vk;
            EXPECT_EQ(heard.front(), k.code) << "key " << k.vk;
            EXPECT_EQ(FrHasFocus(e) != 0, keep) << "key " << k.vk << " keep " << keep;
            FrDestroy(e);
            Frame();
        }
    }
}

TEST_F(GmNameEntry, AFlagKeepsTheFocusOnItsOwnKeyOnly) {
    const HFrame e = Edit(kGmEditKeepFocusOnEnter | kGmEditKeepFocusOnTab);
    FrSetFocus(e);
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(e) != 0; }));
    Type(kEnter);
    Type(kTab);
    ASSERT_TRUE(FramesUntil([&] { return heard.size() >= 2; }));
    EXPECT_TRUE(FrHasFocus(e));
    Type(kEscape);
    ASSERT_TRUE(FramesUntil([&] { return heard.size() >= 3; }));
    EXPECT_FALSE(FrHasFocus(e));
}

TEST_F(GmNameEntry, PlusButtonIsTheFramedOtherLookSixteenWider) {
    const FrPoint at{200, 200};
    const FrSize size{60, 40};
    const HFrame plus = FrCreate(row, kCtlStyleFocusable, 3, GmPlusBtnProc, 0, nullptr);
    FrSetRect(plus, &at, &size);
    // The product button given what the "+" button gives its base: framed,
    // the other look, text 8 with the literal "+".
    const HFrame product = FrCreate(row, kCtlStyleFocusable | kCtlBtnNoBox, 4, UiCtlBtnProc, 0, nullptr);
    FrSetProcFlags(product, UiCtlBtnProc, kUiBtnAlternate, 0);
    CtlBtnSetText(product, TextEncodeIdParams(8, {{kTextParamFirstLiteral, u"+"}}));
    const FrPoint elsewhere{400, 200};
    FrSetRect(product, &elsewhere, &size);
    Frame();
    Frame();

    EXPECT_TRUE(FrTestStyle(plus, kCtlBtnNoBox));
    EXPECT_EQ(Width(plus), Width(product) + 16.0f);
    // The other look's resting face (134709), not the normal one (134705).
    std::vector<uint32_t> faces;
    for (const UiSkinModel &m : Models(plus, 0))
        faces.push_back(m.texture);
    EXPECT_EQ(faces, std::vector<uint32_t>{134709});
}

}  // namespace
