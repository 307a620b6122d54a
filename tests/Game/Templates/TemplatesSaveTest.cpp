// The template save window on the product skins' headless screen, driven
// by typed keys and pointer presses: the name following the list (folders
// by a trailing backslash, an existing template in another case), Enter on
// a folder, the file written and read back, the chat lines, and a hero's
// equipment awaited (nothing saved before it arrives, slots 7 and 8 left
// out of the count, the warning when the hero leaves first).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Templates/TemplatesApi.h"
#include "TemplatesWindowFixture.h"

namespace templates_save_test {

using namespace templates_test;

// Each test opens the save window on a creation record, types a name, and checks the outcome from
// three sides: the list's selection and path, asked for by message; the chat and change notices
// gathered in g_posted; and the stored file, loaded back through the account client. The fixture's
// character has primary profession 3, so builds given another primary show which source was saved.
// g_posted is emptied once per test, during set-up, so a test that saves twice clears the chat
// itself in between.
class TemplatesSaveTest : public TemplatesWindowFixture {
protected:
    // The record is the kind, the agent, then 50 words of template data; the resize fills whatever
    // the caller leaves out with zeros. It lives in a member because the window is handed a bare
    // pointer to it. The frame id counts down from 70 by kind: kind 0 gives 70, kind 1 gives 69.
    void Open(const std::vector<uint32_t> &words) {
        record = words;
        record.resize(2 + 50);
        OpenWindow(TemplatesSaveProc, int32_t(70 - words[0]), record.data(), kTemplatesSaveName);
    }
    std::u16string EditText() const { return TemplatesWindowFixture::EditText(kTemplatesSaveName); }
    TemplatesListSelection Selection() const {
        TemplatesListSelection s{0, 1};
        FrSendMsg(Child(kTemplatesSaveList), kTemplatesListMsgSelection, 0, &s);
        return s;
    }
    // The list writes into the zeroed buffer, and the root reads as a single backslash, a folder
    // as its name between two.
    std::u16string Path() const {
        char16_t path[kTemplatesPathChars] = {};
        FrSendMsg(Child(kTemplatesSaveList), kTemplatesListMsgPath, 0, path);
        return path;
    }
    // Save can be out of reach in two ways, hidden while a folder is selected or disabled while
    // data is missing, and this requires neither to hold.
    bool SaveUsable() const { return Usable(kTemplatesSaveSave); }
    // Walks the root's folders from id 0, letting the store advance the id. The comparison is
    // exact, so the name must be spelled as stored; 0 means no such folder.
    static uint32_t FolderId(int32_t kind, const char16_t *name) {
        for (uint32_t id = 0; AcctCliTemplateNextFolder(kind, u"", &id);)
            if (std::u16string(AcctCliTemplateGetFolderName(id)) == name)
                return id;
        return 0;
    }

    std::vector<uint32_t> record;
};

TEST_F(TemplatesSaveTest, TheNameFollowsTheListAndSaveStoresTheGatheredBuild) {
    // Storing a template under a path is what brings the folder Sub into being for the list.
    SaveSkills(u"Sub\\Inner", Skills(3, 0, 0));
    // Primary 5 differs from the character's 3, so the comparison at the end fails if the
    // overwrite did not happen.
    SaveSkills(u"Existing", Skills(5, 0, 0));
    Open({kTemplateKindSkill, kOwnAgent});
    const uint32_t sub = FolderId(kAcctTemplateKindSkills, u"Sub");
    ASSERT_NE(sub, 0u);
    EXPECT_FALSE(SaveUsable()) << "no name yet";

    // "sub\" (another case) picks the folder and empties the edit; Enter
    // then enters it instead of saving.
    Type(u"sub\\");
    EXPECT_EQ(EditText(), u"");
    EXPECT_EQ(Selection().id, sub);
    EXPECT_EQ(Selection().isTemplate, 0u);
    // Save and the folder button change places according to what is selected.
    EXPECT_FALSE(FrIsVisible(Child(kTemplatesSaveSave)));
    EXPECT_TRUE(FrIsVisible(Child(kTemplatesSaveFolder)));
    Enter();
    EXPECT_EQ(Path(), u"\\Sub\\");
    EXPECT_TRUE(g_posted.chat.empty()) << "nothing saved";
    // "..\" picks the row above.
    Type(u"..\\");
    EXPECT_EQ(EditText(), u"");
    EXPECT_EQ(Selection().id, 0u);
    // The row above also has id 0, so isTemplate is what tells it from a cleared selection, which
    // reads as id 0 with isTemplate 1.
    EXPECT_EQ(Selection().isTemplate, 0u);
    Enter();
    EXPECT_EQ(Path(), u"\\");

    // An existing name in another case selects it; Save overwrites it.
    const uint32_t existing = Find(kAcctTemplateKindSkills, u"Existing");
    Type(u"EXISTING");
    EXPECT_EQ(Selection().id, existing);
    EXPECT_EQ(EditText(), u"Existing") << "the selected template gives the edit its stored name";
    EXPECT_EQ(Selection().isTemplate, 1u);
    ASSERT_TRUE(SaveUsable());
    ClickFrame(Child(kTemplatesSaveSave));
    // The list gathers every change notice since set-up, so the id is searched for and the list is
    // not compared as a whole.
    EXPECT_NE(std::find(g_posted.changed.begin(), g_posted.changed.end(), existing), g_posted.changed.end()) << "the overwrite announced";
    ASSERT_EQ(g_posted.chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_posted.chat[0].c_str()), 50529u);
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(window); })) << "the window closes after a save";
    AcctTemplate back{};
    ASSERT_EQ(AcctCliTemplateLoadSkills(existing, &back, nullptr), 1u);
    AcctTemplate gathered{};
    TemplatesGatherSkill(kOwnAgent, &gathered);
    // Both structures start zeroed, so a byte comparison covers every field at once.
    EXPECT_EQ(std::memcmp(&back, &gathered, sizeof back), 0) << "the file holds the character's build";
}

TEST_F(TemplatesSaveTest, AReadyTemplateIsSavedIntoTheShownFolderWithTheResultInTheChat) {
    SaveSkills(u"Deep\\Keep", Skills(3, 0, 0));
    const AcctTemplate given = Skills(5, 0, 0);
    // Agent 0 means the template travels in the record itself, from word 2 on, and is not gathered
    // from a character.
    std::vector<uint32_t> words{kTemplateKindSkill, 0};
    words.resize(2 + sizeof given / 4);
    std::memcpy(words.data() + 2, &given, sizeof given);
    Open(words);
    Type(u"Deep\\");
    Enter();
    ASSERT_EQ(Path(), u"\\Deep\\");
    Type(u"New");
    EXPECT_EQ(Selection().isTemplate, 1u);
    EXPECT_EQ(Selection().id, 0u) << "no such template: the selection cleared";
    Enter();
    ASSERT_EQ(g_posted.chat.size(), 1u);
    // The whole encoded line is compared here, including the path, which starts with a backslash
    // although Find takes it without one.
    EXPECT_EQ(g_posted.chat[0], std::u16string(TextEncodeIdParams(50529, {{10, TemplatesKindName(0, 0)}, {8, u"\\Deep\\New"}})));
    const uint32_t saved = Find(kAcctTemplateKindSkills, u"Deep\\New");
    ASSERT_NE(saved, 0u);
    AcctTemplate back{};
    ASSERT_EQ(AcctCliTemplateLoadSkills(saved, &back, nullptr), 1u);
    // 5 comes from the record; a build gathered from the character would have given 3.
    EXPECT_EQ(back.primary, 5u);

    // A name the store cannot hold is the store's file error, printed.
    g_posted.chat.clear();
    Open(words);
    // This is the longest name that still fits the path buffer with its terminator, so the edit
    // takes it and the refusal comes from the store.
    Type(std::u16string(kTemplatesPathChars - 1, u'x'));
    ASSERT_TRUE(SaveUsable());
    ClickFrame(Child(kTemplatesSaveSave));
    ASSERT_EQ(g_posted.chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_posted.chat[0].c_str()), 54103u) << "the store's file error";
}

TEST_F(TemplatesSaveTest, AHerosEquipmentIsAwaitedAndSavedWithoutSlotsSevenAndEight) {
    Hero();
    // The wire must be started before the window opens, because opening is what sends the request.
    StartWire();
    Open({kTemplateKindEquip, kHeroAgent});
    EXPECT_EQ(Wire(), (std::vector<std::vector<uint32_t>>{{139, kHeroInventory}})) << "the record asked for";
    Type(u"Gear");
    EXPECT_FALSE(FrIsEnabled(Child(kTemplatesSaveSave))) << "no data yet";
    Enter();
    Frame();
    EXPECT_TRUE(g_posted.chat.empty()) << "Enter does not reach a disabled Save";
    EXPECT_TRUE(FrIsValid(window)) << "nor closes the window";

    EquipmentRecord(kOwnInventory, {{2, 1, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(FrIsEnabled(Child(kTemplatesSaveSave))) << "another inventory's record";
    // The unwanted slots stand first and last, so the kept entry has to move from position 1 to
    // position 0. It reads as slot 2, item 1, one upgrade with id 3, and dye 5, which comes back
    // as extra.
    EquipmentRecord(kHeroInventory, {{7, 4, 0, 0, 0, 0, 0}, {2, 1, 1, 3, 0, 0, 5}, {8, 4, 0, 0, 0, 0, 0}});
    ASSERT_TRUE(SaveUsable());
    Enter();
    ASSERT_EQ(g_posted.chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_posted.chat[0].c_str()), 50529u);
    AcctEquipmentTemplate back{};
    ASSERT_EQ(AcctCliTemplateLoadEquipment(Find(kAcctTemplateKindEquipment, u"Gear"), &back, nullptr), 1u);
    ASSERT_EQ(back.itemCount, 1u) << "only the entry that is no slot 7 or 8 counts";
    EXPECT_EQ(back.items[0].slot, 2u);
    EXPECT_EQ(back.items[0].itemId, 1u);
    EXPECT_EQ(back.items[0].modifierCount, 1u);
    EXPECT_EQ(back.items[0].modifiers[0], 3u);
    EXPECT_EQ(back.items[0].extra, 5u);
}

TEST_F(TemplatesSaveTest, AHeroLeavingBeforeItsEquipmentShowsTheWarningAndNeverSaves) {
    Hero();
    Open({kTemplateKindEquip, kHeroAgent});
    // The name is typed while the hero is still there, so later the missing equipment is all that
    // holds Save back.
    Type(u"Gear");
    CArray<char16_t> caption;
    CtlTextGetRawText(FrGetChild(Child(kTemplatesSaveSummary), kTemplatesSummaryCaption), &caption);
    ASSERT_GT(caption.count, 0u);
    EXPECT_EQ(std::u16string(caption.data), std::u16string(TextEncodeIdParams(8, {{7, u"Gear"}})))
        << "the typed name is the summary's caption";
    ActiveHero gone{};
    gone.agentId = kHeroAgent;
    gone.heroId = kHeroId;
    FrPostUi<UI_MSG_HERO_DEACTIVATED>(&gone);
    Frame();
    const HFrame warning = Child(kTemplatesSaveWarning);
    ASSERT_NE(warning, 0);
    CArray<char16_t> text;
    CtlTextGetRawText(warning, &text);
    ASSERT_GT(text.count, 0u);
    EXPECT_EQ(TextIdOfHead(text.data), 55528u);
    // The record names the right inventory and would have enabled Save had the hero stayed.
    EquipmentRecord(kHeroInventory, {{2, 1, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(FrIsEnabled(Child(kTemplatesSaveSave))) << "the record of a departed hero is not taken";
    Enter();
    Frame();
    EXPECT_TRUE(g_posted.chat.empty());
    EXPECT_TRUE(FrIsValid(window));
    EXPECT_EQ(Find(kAcctTemplateKindEquipment, u"Gear"), 0u);
}

}  // namespace templates_save_test
