// The template code window on the product skins' headless screen: the own
// build shown as the codec's code, pasted codes decoded on each change (a
// code of the other kind disabling everything), Send only with a name and
// with alternate skills and 3068 as their base skills, Save handing the
// template to the save window, and a hero's equipment awaited with its
// name edit left empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "TemplatesWindowFixture.h"

namespace templates_code_test {

using namespace templates_test;

// Each case opens a code window through Open and then compares what its two edits show and which
// of the three buttons are usable. Expected codes come from SkillCode and EquipCode, so a case
// states a template instead of a literal code string. Clicks are judged by what they leave in
// g_posted, and typed characters go to the edit that was given the focus just before. State from
// the base fixture, such as the hero or supplied skill rows, has to be in place before Open.
class TemplatesCodeTest : public TemplatesWindowFixture {
protected:
    void SetUp() override {
        PyCliModuleRegister();
        TemplatesWindowFixture::SetUp();
    }
    void Open(uint32_t agent, uint32_t kind, const std::u16string &code = u"", const std::u16string &name = u"") {
        codeText = code;
        nameText = name;
        // param keeps bare pointers into codeText and nameText. The strings are members and are
        // assigned first, so the pointers outlive this call, but the next Open makes them stale.
        param = {agent, kind, codeText.c_str(), nameText.c_str()};
        OpenWindow(TemplatesCodeProc, int32_t(65 - kind), &param, kTemplatesCodeCode);
    }
    static std::u16string SkillCode(const AcctTemplate &t) {
        // The zeroed buffer ends the returned string at the first null, so a code that was never
        // written comes back as an empty string.
        char16_t code[kAcctTemplateCodeChars] = {};
        AcctCliSkillsToCode(&t, code);
        return code;
    }
    static std::u16string EquipCode(const AcctEquipmentTemplate &t) {
        char16_t code[kAcctTemplateCodeChars] = {};
        AcctCliEquipmentToCode(&t, code);
        return code;
    }
    // {load, save, send} usable.
    std::vector<bool> Buttons() const {
        return {Usable(kTemplatesCodeLoad), Usable(kTemplatesCodeSave), Usable(kTemplatesCodeToChat)};
    }

    TemplatesCodeParam param{};
    std::u16string codeText, nameText;
};

TEST_F(TemplatesCodeTest, TheOwnBuildIsShownAsTheCodecsCodeAndHandedToTheSaveWindow) {
    const uint32_t bar[8] = {600, 603, 0, 0, 0, 0, 0, 0};
    ChCliSkillBarLoad(kOwnAgent, 8, bar, 0, nullptr, 1);
    Open(kOwnAgent, kTemplateKindSkill);
    AcctTemplate gathered{};
    TemplatesGatherSkill(kOwnAgent, &gathered);
    EXPECT_EQ(EditText(kTemplatesCodeCode), SkillCode(gathered));
    EXPECT_EQ(EditText(kTemplatesCodeName), u"") << "the name waits for its text";
    const FrTextDecodedMsg named{5, u"My build"};
    // The decoded text is delivered to the window by hand, so the case can see the name edit both
    // before and after it arrives.
    FrSendInternal(&FrLookup(window)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&named), nullptr);
    EXPECT_EQ(EditText(kTemplatesCodeName), u"My build");
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    ClickFrame(Child(kTemplatesCodeSave));
    ASSERT_EQ(g_posted.saveRequests.size(), 1u);
    const std::vector<uint32_t> &request = g_posted.saveRequests[0];
    EXPECT_EQ(request[0], 0u);
    EXPECT_EQ(request[1], 0u) << "no agent: the save window takes the data";
    // Words 0 and 1 are checked above, and the template starts at word 2. The comparison covers
    // every byte of the struct, not just its used entries.
    EXPECT_EQ(std::memcmp(request.data() + 2, &gathered, sizeof gathered), 0);
}

TEST_F(TemplatesCodeTest, PastedCodesAreDecodedOnEachChange) {
    AcctEquipmentTemplate gear{};
    gear.itemCount = 1;
    gear.items[0] = {2, 1, 0, {0, 0, 0}, 0};
    // The two templates differ only in their primary and its one attribute, 3 against 5, and only
    // the second one loses Load.
    const AcctTemplate fits = Skills(3, 0, 0), other = Skills(5, 0, 0);
    struct Case {
        const char *what;
        std::u16string code, name;
        std::vector<bool> buttons;
    };
    const Case cases[] = {
        {"a fitting skill code with a name", SkillCode(fits), u"Mine", {true, true, true}},
        {"no name: send stays off", SkillCode(fits), u"", {true, true, false}},
        {"another profession: no load", SkillCode(other), u"Other", {false, true, true}},
        {"an equipment code in the skill window", EquipCode(gear), u"Gear", {false, false, false}},
        {"no code", u"", u"Empty", {false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Open(0, kTemplateKindSkill, c.code, c.name);
        // A code that is refused still stays in the edit as it was given, here the equipment code
        // with all three buttons off.
        EXPECT_EQ(EditText(kTemplatesCodeCode), c.code);
        EXPECT_EQ(EditText(kTemplatesCodeName), c.name);
        EXPECT_EQ(Buttons(), c.buttons);
    }
    // Typing into the edits decodes again: a name enables Send; a broken
    // code disables all three.
    Open(0, kTemplateKindSkill, SkillCode(fits), u"");
    FrSetFocus(Child(kTemplatesCodeName));
    Type(u"N");
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    FrSetFocus(Child(kTemplatesCodeCode));
    // The name N is still there, so the buttons go off because of the code alone.
    Type(u"!");
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
}

TEST_F(TemplatesCodeTest, SendPutsTheNameAndTheBaseSkillsCodeIntoTheChatLine) {
    SkillDef alternate{};
    alternate.id = 500;
    alternate.flags = 0x400000;
    alternate.variant = 501;
    alternate.attribute = 51;
    ConstSupplySkillForTest(500, alternate);
    AcctTemplate shown = Skills(3, 0, 0);
    // Skills fills bar places 0, 1 and 7, so places 2 and 3 are free for the two special skills.
    // In the sent code 3068 becomes 411 and 500 becomes its variant 501, while the other places
    // stay as they were.
    shown.skills[2] = 3068;
    shown.skills[3] = 500;
    Open(0, kTemplateKindSkill, SkillCode(shown), u"Duel");
    ASSERT_TRUE(Usable(kTemplatesCodeToChat));
    ClickFrame(Child(kTemplatesCodeToChat));
    AcctTemplate sent = shown;
    sent.skills[2] = 411;
    sent.skills[3] = 501;
    ASSERT_EQ(g_posted.inserted.size(), 1u);
    EXPECT_EQ(g_posted.inserted[0], u"[Duel;" + SkillCode(sent) + u"]");
}

TEST_F(TemplatesCodeTest, AHerosEquipmentCodeWaitsForItsRecordAndGetsNoName) {
    Hero();
    StartWire();
    Open(kHeroAgent, kTemplateKindEquip);
    EXPECT_EQ(EditText(kTemplatesCodeCode), u"");
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    // The slot 7 entry comes first, so the slot 2 entry has to move up and become items[0].
    EquipmentRecord(kHeroInventory, {{7, 4, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0, 0}});
    AcctEquipmentTemplate want{};
    want.itemCount = 1;
    want.items[0] = {2, 1, 0, {0, 0, 0}, 0};
    EXPECT_EQ(EditText(kTemplatesCodeCode), EquipCode(want)) << "slot 7 left out, the count one";
    // Frames pass before the name edit is read, so a name that came late would show here.
    Frame(4);
    EXPECT_EQ(EditText(kTemplatesCodeName), u"") << "only the own character's build gets a name";
    EXPECT_TRUE(Usable(kTemplatesCodeSave));
    EXPECT_FALSE(Usable(kTemplatesCodeToChat));
}

}  // namespace templates_code_test
