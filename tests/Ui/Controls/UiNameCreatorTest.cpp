// The name entry control on the headless screen: the languages by region
// and kind, the rule lines a language brings and hides, the check's message
// and the marks the edit is given, with the name typed through the window's
// messages.
#include <string>
#include <vector>

#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/Controls/UiTypeKeys.h"

namespace ui_name_creator_test {

// The region the world query answers. Open sets it before it creates the control, so whatever the
// control asks while being created already gets the new value.
int32_t g_region = 0;
std::vector<uint32_t> g_marks;  // the edit's last marks
int g_checked = 0;              // the parent's notifications 6

uintptr_t MarksSpyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The values are copied out here, so a test can still compare them after the message has
    // returned. The message goes on to FrDefProc either way.
    if (msg->id == 73) {
        const auto *m = reinterpret_cast<const CtlEditMarks *>(value);
        g_marks.assign(m->values, m->values + m->count);
    }
    return FrDefProc(msg, value, out);
}

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The message id is tested first because value is a notification record only for that message.
    if (msg->id == kFrMsgNotifyChild && UiArg<kFrMsgNotifyChild>(value)->code == kUiNameNotifyChecked)
        ++g_checked;
    return FrDefProc(msg, value, out);
}

class UiNameCreator : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        // A fatal failure in the base's SetUp leaves only that function, so it has to be asked
        // about here before any frame is made.
        if (HasFatalFailure())
            return;
        // Static because its address outlives this call. The first query reads g_region each time
        // it is asked, so Open can change the region without setting the queries again.
        static const UiCtlWorldQueries queries{[] { return g_region; }, [] { return 0; }, [] { return 0u; }};
        UiCtlSetWorldQueries(&queries);
        parent = MakeParent();
        FrPushProc(parent, ParentProc, 0);
    }
    void TearDown() override {
        // The frames go first and a frame runs, while the queries still answer. Only then are the
        // queries taken away.
        FrDestroy(parent);
        Frame();
        UiCtlSetWorldQueries(nullptr);
        UiSkinTextFixture::TearDown();
    }
    // Replaces any earlier control, so one test can go through many regions. Notifications sent
    // during the creation may already be counted on return, so a test that counts exactly sets
    // g_checked to 0 again.
    HFrame Open(int32_t region, uint32_t kind) {
        g_region = region;
        g_marks.clear();
        g_checked = 0;
        if (creator)
            FrDestroy(creator);
        // The control gets the address of a parameter, which is good only until Open returns.
        creator = FrCreate(parent, 0x300, 5, UiNameCreatorProc, reinterpret_cast<uintptr_t>(&kind), nullptr);
        // The spy can be pushed only once the edit exists, so marks given during the creation are
        // not recorded.
        FrPushProc(FrGetChild(creator, kUiNameChildEdit), MarksSpyProc, 0);
        Place(creator, {100, 100}, {400, 500});
        FrSetFocus(creator);
        Frame();
        return creator;
    }
    void Type(const char16_t *text) {
        UiTypeKeys(text, [this] { Frame(); });
    }
    std::string TextOf(HFrame f) {
        CArray<char16_t> raw;
        // A count of 0 or 1 is taken as no text, and raw.data is then not read.
        CtlTextGetRawText(f, &raw);
        return raw.count > 1 ? UiTextRead(raw.data) : std::string();
    }
    std::string Message() {
        CArray<char16_t> raw;
        CtlTextMlGetRawText(FrGetChild(creator, kUiNameChildMessage), &raw);
        return raw.count > 1 ? UiTextRead(raw.data) : std::string();
    }
    // The shown rule lines in their order: "rule:text".
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        // The walk follows the sibling order, not the ids, which is why rule 2 can stand after
        // rule 4 in the expected lists.
        for (HFrame c = FrGetRelative(creator, kFrRelSiblingFirst, 0); c; c = FrGetRelative(creator, kFrRelSiblingNext, c)) {
            const int32_t id = FrGetChildId(c);
            // The rule's number is the child id less 5: child 9 is listed as "4:...". The signed
            // comparison keeps a negative id from passing as a rule.
            if (id >= int32_t(kUiNameChildRuleFirst) && FrIsVisible(c))
                out.push_back(std::to_string(id - 5) + ":" + TextOf(FrGetChild(c, kUiNameRuleChildText)));
        }
        return out;
    }
    uint32_t Valid() {
        // Starts at 9, neither of the two answers, so an unanswered message can't pass for valid
        // or invalid.
        uint32_t valid = 9;
        FrSendMsg(creator, kUiNameMsgValid, 0, &valid);
        return valid;
    }
    void ChooseLanguage(uint32_t index) {
        const HFrame list = FrGetChild(creator, kUiNameChildLanguages);
        CtlMsg81Set(list, index);
        // Setting the list's index is followed by the notification sent by hand, from the list to
        // its parent. The index is a position in the list, not a language's value.
        FrNotifyParent(list, kCtlDropNotifySelected, index, nullptr);
        Frame();
    }

    HFrame parent = 0, creator = 0;
};

TEST_F(UiNameCreator, LanguagesByRegionAndKind) {
    struct Case {
        int32_t region;
        uint32_t kind;
        std::vector<uint32_t> languages;
    } const table[] = {
        {0, 0, {2}}, {1, 0, {4, 2}}, {1, 2, {4}}, {3, 1, {1, 2}}, {4, 0, {3, 2}},
        {5, 0, {0, 2}}, {6, 2, {0}}, {9, 0, {2}},  // outside 0..6 counts as 0
    };
    for (const Case &c : table) {
        SCOPED_TRACE("region " + std::to_string(c.region) + " kind " + std::to_string(c.kind));
        Open(c.region, c.kind);
        const HFrame list = FrGetChild(creator, kUiNameChildLanguages);
        // Asserted, since the loop below reads an item for each expected language.
        ASSERT_EQ(CtlMsg74Get(list), c.languages.size());
        for (uint32_t i = 0; i < c.languages.size(); ++i)
            EXPECT_EQ(CtlDropListGetItemValue(list, i), c.languages[i]);
        const bool shown = c.languages.size() > 1;
        EXPECT_EQ(FrIsVisible(list) != 0, shown) << "one language hides the list";
        EXPECT_EQ(FrIsVisible(FrGetChild(creator, kUiNameChildLabel)) != 0, shown) << "and its label";
        // The hint by the first language, never for a tag.
        const uint32_t hint[] = {0, 1175, 1176, 1177, 1178};
        // Region 4 with kind 0 lists {3, 2}, so the first language is 3 and the hint is 1177.
        // Language 0 has the entry 0, which means a hidden hint.
        const uint32_t want = c.kind == kUiNameKindTag ? 0 : hint[c.languages[0]];
        const HFrame h = FrGetChild(creator, kUiNameChildHint);
        EXPECT_EQ(FrIsVisible(h) != 0, want != 0);
        if (want) {
            EXPECT_EQ(TextOf(h), std::to_string(want));
        }
    }
}

TEST_F(UiNameCreator, RuleLinesFollowTheLanguageAndTheCheck) {
    // Latin character names: rules 0, 1, 4 and 2; the empty name has all
    // 19 characters left and is too short.
    Open(3, kUiNameKindCharacter);
    // Index 1 is language 2 here and index 0 is language 1.
    ChooseLanguage(1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0:1180(19)", "1:1181(3)", "4:1191(4294967295)", "2:1198(4294967295)"}));
    EXPECT_EQ(Message(), "1171(19)");
    EXPECT_EQ(Valid(), 0u);
    // Language 2 to language 1: rules 3 and 5 come, rule 4 goes.
    ChooseLanguage(0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0:1180(16)", "1:1181(3)", "3:1185(4294967295)",
                                                 "5:1206(4294967295)", "2:1196(4294967295)"}));
    // A lower bound, because the creation may have notified as well.
    EXPECT_GE(g_checked, 2) << "each language change checks and tells the parent";
}

TEST_F(UiNameCreator, TypedNamesAreCheckedAndMarked) {
    Open(0, kUiNameKindCharacter);
    // The keys are typed only once the edit has the focus.
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(FrGetChild(creator, kUiNameChildEdit)) != 0; }))
        << "the focus passes to the edit";
    g_checked = 0;
    Type(u"ab3de fg");
    EXPECT_EQ(g_checked, 8) << "each character checks and tells the parent";
    EXPECT_EQ(g_marks, (std::vector<uint32_t>{0, 0, 1, 0, 0, 0, 0, 0})) << "the digit is marked";
    const std::vector<std::string> lines = Lines();
    // Asserted before lines are read by index. They stand in the order 0, 1, 4, 2, so lines[3] is
    // rule 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "2:1197(4294967295)") << "the character rule fails";
    // Rule 1 read 1181 for the empty name and reads 1182 now that the name is long enough: the
    // text changes with the result.
    EXPECT_EQ(lines[1], "1:1182(3)");
    EXPECT_EQ(Valid(), 0u);
    // A valid name: nothing marked, every line met, the characters left.
    CtlEditSetText(FrGetChild(creator, kUiNameChildEdit), u"");
    Type(u"abde fg");
    // With parentheses this is seven zeros; braces would make the two values 7 and 0.
    EXPECT_EQ(g_marks, (std::vector<uint32_t>(7, 0)));
    EXPECT_EQ(Valid(), 1u);
    // 19 characters at most, less the 7 typed, leaves 12.
    EXPECT_EQ(Message(), "1171(12)");
    char16_t name[21] = {};
    FrSendMsg(creator, kUiNameMsgText, 21, name);
    // Typed in lower case, the name comes back with each word capitalised. The space counts in the
    // length: 4 + 1 + 2 = 7.
    EXPECT_EQ(std::u16string(name), u"Abde Fg");
    uint32_t length = 0;
    FrSendMsg(creator, kUiNameMsgLength, 0, &length);
    EXPECT_EQ(length, 7u);
}

TEST_F(UiNameCreator, AGuildTagOfFiveFailsTheLengthRule) {
    Open(0, kUiNameKindTag);
    Type(u"abcde");
    // One character over the limit of 4, so the message is another text without a number of
    // characters left.
    EXPECT_EQ(Message(), "1173");
    EXPECT_EQ(Lines()[0], "0:1179(4)") << "at most 4, unmet";
    EXPECT_EQ(g_marks.size(), 5u) << "one mark per character";
    EXPECT_EQ(Valid(), 0u);
}

TEST_F(UiNameCreator, TheEditIsExactly250Wide) {
    Open(1, kUiNameKindCharacter);
    FrSize size{};
    // Only the size is asked for. The control was placed 400 wide, yet the edit must keep its own
    // width.
    FrGetRects(FrGetChild(creator, kUiNameChildEdit), nullptr, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.w, 250.0f);
    FrSize measured{};
    FrMeasureUnbounded(&measured, creator);
    EXPECT_GE(measured.w, 250.0f);
    EXPECT_GT(measured.h, 0.0f);
}

}  // namespace ui_name_creator_test
