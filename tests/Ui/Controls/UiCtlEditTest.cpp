// The product's edit box: its background, insets and text colour by focus,
// read-only and enabled state; the input method's state icon by language
// and conversion value (and the values the icons lack); and typing with the
// window's key and character messages, read from the drawn picture.
#include <algorithm>
#include <string>
#include <vector>

#include "App/EvtApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinEntryFixture.h"
#include "Ui/Controls/UiTextRead.h"

namespace {
namespace uictl_edit_test {

constexpr FrPoint kEditAt{200, 200};
constexpr FrSize kEditSize{300, 30};
constexpr uint32_t kBackFocused = 134717, kBackIdle = 134716, kIcons = 8959;
constexpr uint32_t kLayerBack = 0, kLayerText = 6, kLayerCaret = 7, kLayerSelection = 8, kLayerIcon = 9;
constexpr uint32_t kVkShift = 0x10, kVkHome = 0x24;

class UiCtlEdit : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        UiSkinEntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        edit = FrCreate(parent, kCtlStyleFocusable, 2, UiCtlEditProc, 0, nullptr);
        FrSetRect(edit, &kEditAt, &kEditSize);
        Frame();
    }
    void TearDown() override {
        const EvtImeStatusRecord none{0, 0, 0};
        EvtSetImeStatus(&none);
        UiSkinEntryFixture::TearDown();
    }

    void ClickEdit() {
        Press(kEditAt.x + 250, kEditAt.y + 15);
        Release(kEditAt.x + 250, kEditAt.y + 15);
    }
    // A key's window message as the desktop sends it: the key's scan code
    // of the US layout, the extended flag for the navigation block (the
    // keypad shares its virtual keys), the previous state for a release.
    static PlatLParam KeyParam(uint32_t message, uint32_t vk, bool extended) {
        static const PlatKeyLayout us = PlatLoadKeyboardLayout("00000409", 0);
        const uint32_t scan = PlatMapVirtualKey(vk, kMapVkToScan, us);
        const uint32_t up = message == kWmKeyUp ? (3u << 30) : 0;
        return PlatLParam(1 | scan << 16 | (extended ? 1u << 24 : 0) | up);
    }
    void Key(uint32_t message, uint32_t vk, bool extended = false) {
        PlatPostToTopLevel(message, vk, KeyParam(message, vk, extended));
        Frame();
    }
    // Lower-case letters as a keyboard sends them: the key and its release;
    // the window's layer makes the key's character.
    void Type(const char16_t *text) {
        for (const char16_t *c = text; *c; ++c) {
            const uint32_t vk = uint32_t(*c - u'a' + u'A');
            PlatPostToTopLevel(kWmKeyDown, vk, KeyParam(kWmKeyDown, vk, false));
            PlatPostToTopLevel(kWmKeyUp, vk, KeyParam(kWmKeyUp, vk, false));
            Frame();
        }
    }
    // The input layer's report as the desktop's input method sends it, and
    // the frame system's message to the edit with the focus.
    void ImeState(uint32_t language, uint32_t conversion) {
        const EvtImeStatusRecord state{0, conversion, language};
        EvtSetImeStatus(&state);
        FrKeyOnInputMode(conversion, language);
        Frame();
    }
    std::vector<uint32_t> Textures(uint32_t layer) {
        std::vector<uint32_t> out;
        for (const UiSkinModel &m : Models(edit, layer))
            out.push_back(m.texture);
        return out;
    }
    // The icon's cell from its texture coordinates: 17-unit cells, seven a
    // row, in the 128 x 128 image.
    int32_t IconCell() {
        const std::vector<UiSkinModel> icon = Models(edit, kLayerIcon);
        if (icon.size() != 1 || icon[0].texture != kIcons)
            return -1;
        const long column = std::lround(icon[0].s * 128.0f / 17.0f), row = std::lround(icon[0].t * 128.0f / 17.0f);
        return int32_t(row * 7 + column);
    }
    // The picture at a point of the edit's client coordinates.
    uint32_t AtClient(float x, float y) {
        FrPoint root{};
        const FrPoint at{x, y};
        FrMapPoint(&root, edit, &at, 0);
        return At(root.x, root.y);
    }
    std::u16string Text() {
        char16_t buffer[64] = {};
        CtlEditGetText(edit, buffer, 64);
        return buffer;
    }

    HFrame edit = 0;
};

TEST_F(UiCtlEdit, FocusReadOnlyAndEnabledStateChooseTheBackgroundAndTheTextColour) {
    CtlEditSetText(edit, u"text");
    enum class State { kIdle, kFocused, kFocusedReadOnly, kDisabled };
    struct Case {
        State state;
        uint32_t back, text;
    } cases[] = {
        {State::kIdle, kBackIdle, 0xFFF0F0F0},
        {State::kFocused, kBackFocused, 0xFFF0F0F0},
        {State::kFocusedReadOnly, kBackIdle, 0xFFF0F0F0},
        {State::kDisabled, kBackIdle, 0xFFA0A0A0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        FrSendMsg(edit, 75, c.state == State::kFocusedReadOnly ? 1 : 0, nullptr);
        FrEnable(edit, c.state == State::kDisabled ? 0 : 1);
        if (c.state == State::kFocused || c.state == State::kFocusedReadOnly) {
            ClickEdit();
            CtlEditSetSelection(edit, 0, 0);  // the text's own colour, not under a selection
        } else {
            FrSetFocus(0);
        }
        Frame();
        EXPECT_EQ(Textures(kLayerBack), std::vector<uint32_t>{c.back});
        const std::vector<UiSkinModel> text = Models(edit, kLayerText);
        ASSERT_FALSE(text.empty());
        const uint32_t color = TextColorIn(edit, text[0].rect);
        EXPECT_TRUE(ColorNear(color, c.text)) << std::hex << color;
        const FrInsets in = FrGetInsets(edit);
        EXPECT_EQ(std::vector<float>({in.left, in.bottom, in.right, in.top}), std::vector<float>({6, 3, 6, 3}));
        // The background covers the whole edit, its insets included.
        const std::vector<UiSkinModel> back = Models(edit, kLayerBack);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_NEAR(back[0].rect[2] - back[0].rect[0], kEditSize.w, 0.01f);
        EXPECT_NEAR(back[0].rect[3] - back[0].rect[1], kEditSize.h, 0.01f);
    }
    // The edit's requests for its Caps Lock warning and input-method windows.
    CtlEditCapsWarning warning{0, nullptr};
    FrSendMsg(edit, 80, 0, &warning);
    EXPECT_EQ(warning.extraProc, UiCtlTipProc);
    ASSERT_NE(warning.textParam, 0u);
    const TextString caps = reinterpret_cast<TextString>(warning.textParam);
    EXPECT_EQ(UiTextRead(caps), "42");
    CtlEditImeProcs procs{CtlImeCandProc, CtlImeReadingProc, nullptr};
    FrSendMsg(edit, 81, 0, &procs);
    EXPECT_EQ(procs.candidates, UiCtlImeCandProc);
    EXPECT_EQ(procs.reading, UiCtlImeReadingProc);
    EXPECT_EQ(procs.scroll, UiCtlScrollProc);
}

TEST_F(UiCtlEdit, TheImeIconFollowsTheLanguageAndConversionValues) {
    struct Case {
        uint32_t language, conversion;
        int32_t cell;
    } cases[] = {
        {1, 0, 0},        {2, 0, 0},        {4, 0, 0},         // value 0: cell 0 whatever the language
        {1, 1, 1},        {4, 1, 4},        {3, 1, 3},         // below 0x10000: the language's cell
        {2, 0x30000, 7},  {3, 0x30000, 18}, {2, 0x10000, 5},   // the input method's number above
        {0, 1, -1},       {5, 1, -1},                          // no language, or an edit taking it
        {1, 0x30000, -2}, {4, 0x10000, -2}, {3, 0x90000, -2},  // values the icons lack
    };
    for (const Case &c : cases)
        EXPECT_EQ(UiCtlEditImeCell(c.language, c.conversion), c.cell) << c.language << " " << c.conversion;

    ClickEdit();
    ASSERT_TRUE(FrHasFocus(edit));
    for (const Case &c : cases) {
        if (c.language == 0)
            continue;  // the edit asks for no icon then
        SCOPED_TRACE(testing::Message() << c.language << " " << std::hex << c.conversion);
        ImeState(c.language, c.conversion);
        EXPECT_EQ(IconCell(), c.cell < 0 ? -1 : c.cell);
        EXPECT_EQ(Models(edit, kLayerIcon).size(), c.cell < 0 ? 0u : 1u);
    }
    // Not focused: no icon.
    ImeState(2, 0x30000);
    EXPECT_EQ(IconCell(), 7);
    FrSetFocus(0);
    ImeState(2, 0x30000);
    Frame();
    EXPECT_TRUE(Models(edit, kLayerIcon).empty());
}

TEST_F(UiCtlEdit, ValuesTheIconsLackDrawNothingAndAreLoggedOnce) {
    LogCapture log;
    ClickEdit();
    for (uint32_t conversion : {0x30000u, 0x40000u, 0x30000u}) {
        ImeState(1, conversion);
        FrInvalidate(edit);
        Frame();
        EXPECT_TRUE(Models(edit, kLayerIcon).empty());
    }
    const std::string lines = log.Take();
    size_t count = 0;
    for (size_t at = lines.find("no state icon"); at != std::string::npos; at = lines.find("no state icon", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << lines;
    // A known state draws again afterwards.
    ImeState(2, 0x30000);
    EXPECT_EQ(IconCell(), 7);
}

// Typing through the window: the picture shows the focused background, the
// caret's colour where the edit reports its caret, and the selection's
// colour over the background after Shift+Home.
TEST_F(UiCtlEdit, TypedTextShowsTheCaretAndAShiftHomeSelectionInTheProductColours) {
    ClickEdit();
    ASSERT_TRUE(FrHasFocus(edit));
    Type(u"vendral");
    EXPECT_EQ(Text(), u"vendral");
    Frame();

    const auto near = [](uint32_t got, uint32_t want) { return ColorNear(got, want, 12); };
    const auto hex = [](uint32_t c) { return testing::Message() << std::hex << c; };
    // Right of the text, inside the edit: the focused background's art.
    const uint32_t back = At(kEditAt.x + kEditSize.w - 12, kEditAt.y + kEditSize.h / 2);
    EXPECT_TRUE(near(back, 0xFF0000FF)) << hex(back);

    const std::vector<UiSkinModel> caret = Models(edit, kLayerCaret);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_GT(caret[0].rect[0], 20.0f) << "the caret stands after the typed text";
    const uint32_t caretPixel =
        AtClient((caret[0].rect[0] + caret[0].rect[2]) / 2, (caret[0].rect[1] + caret[0].rect[3]) / 2);
    EXPECT_TRUE(near(caretPixel, 0xFFF0F0F0)) << hex(caretPixel);

    Key(kWmKeyDown, kVkShift);
    Key(kWmKeyDown, kVkHome, true);
    Key(kWmKeyUp, kVkHome, true);
    Key(kWmKeyUp, kVkShift);
    Frame();
    EXPECT_TRUE(Models(edit, kLayerCaret).empty()) << "no caret over a selection";
    const std::vector<UiSkinModel> selection = Models(edit, kLayerSelection);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_NEAR(selection[0].rect[0], 0.0f, 1.0f);
    EXPECT_NEAR(selection[0].rect[2], caret[0].rect[0], 2.0f);
    // Just under the selection's upper edge, above the glyphs: the
    // selection colour (alpha 0x60) over the focused background.
    const float a = float(0x60) / 255.0f;
    const auto blend = [a](uint32_t over, uint32_t under, int shift) {
        return uint32_t(std::lround(float((over >> shift) & 0xFF) * a + float((under >> shift) & 0xFF) * (1 - a)))
               << shift;
    };
    const uint32_t want =
        0xFF000000u | blend(0xA096DC, 0x0000FF, 16) | blend(0xA096DC, 0x0000FF, 8) | blend(0xA096DC, 0x0000FF, 0);
    const uint32_t selected = AtClient((selection[0].rect[0] + selection[0].rect[2]) / 2, selection[0].rect[3] - 1.5f);
    EXPECT_TRUE(near(selected, want)) << hex(selected) << " want " << hex(want);
}

}  // namespace uictl_edit_test
}  // namespace
