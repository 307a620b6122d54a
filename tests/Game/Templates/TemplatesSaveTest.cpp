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
#include "Engine/Frame/FrPriv.h"
#include "GamePeerBoundary.h"
#include "Game/Templates/TemplatesApi.h"
#include "Platform/PlatWindow.h"
#include "TemplatesFixture.h"

namespace templates_save_test {

using namespace templates_test;

std::vector<std::u16string> g_chat;
std::vector<uint32_t> g_changed;
uintptr_t Catcher(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT)
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && m->channel == 10)
            g_chat.push_back(m->text);
    if (msg->id == UI_MSG_TEMPLATE_CHANGED)
        g_changed.push_back(UiArg<UI_MSG_TEMPLATE_CHANGED>(value));
    return FrDefProc(msg, value, out);
}

class TemplatesSaveTest : public TemplatesFixture {
protected:
    void SetUp() override {
        TemplatesFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        catcher = FrCreate(parent, 0, 2, Catcher, 0, nullptr);
        FrRegisterMsg(catcher, UI_MSG_CHAT_TEXT);
        FrRegisterMsg(catcher, UI_MSG_TEMPLATE_CHANGED);
        UseScratchFolder();
        World(0, 0, 0xFF, 0xFF, 1);
        ChCliProfessionSet(kOwnAgent, 3, 0, 0);
        Bar(kOwnAgent);
        MakeAttribRecord(kOwnAgent);
        g_chat.clear();
        g_changed.clear();
    }
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        Frame();
        TemplatesFixture::TearDown();
    }
    void Open(const std::vector<uint32_t> &words) {
        record = words;
        record.resize(2 + 50);
        window = FrCreate(parent, 0x20, 70 - words[0], TemplatesSaveProc, reinterpret_cast<uintptr_t>(record.data()),
                          nullptr);
        ASSERT_NE(window, 0);
        Place(window, {50, 50}, {520, 600});
        FrSetFocus(Child(kTemplatesSaveName));
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    void Type(const std::u16string &text) {
        for (char16_t c : text) {
            PlatPostToTopLevel(kWmKeyDown, 0x10, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmKeyUp, 0x10, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
            Frame();
        }
    }
    void Enter() {
        PlatPostToTopLevel(kWmKeyDown, kVkReturn, PlatLParam(1 | (0x1C << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, kVkReturn, PlatLParam(1 | (0x1C << 16) | (3u << 30)));
        Frame();
    }
    void ClickFrame(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    std::u16string EditText() const {
        char16_t buffer[kTemplatesPathChars] = {};
        CtlEditGetText(Child(kTemplatesSaveName), buffer, kTemplatesPathChars);
        return buffer;
    }
    TemplatesListSelection Selection() const {
        TemplatesListSelection s{0, 1};
        FrSendMsg(Child(kTemplatesSaveList), kTemplatesListMsgSelection, 0, &s);
        return s;
    }
    std::u16string Path() const {
        char16_t path[kTemplatesPathChars] = {};
        FrSendMsg(Child(kTemplatesSaveList), kTemplatesListMsgPath, 0, path);
        return path;
    }
    bool SaveUsable() const { return FrIsVisible(Child(kTemplatesSaveSave)) && FrIsEnabled(Child(kTemplatesSaveSave)); }
    static uint32_t FolderId(int32_t kind, const char16_t *name) {
        for (uint32_t id = 0; AcctCliTemplateNextFolder(kind, u"", &id);)
            if (std::u16string(AcctCliTemplateGetFolderName(id)) == name)
                return id;
        return 0;
    }
    // The item server's answer 0x160 with the owner's entries
    // {slot, item, upgrade count, three upgrades, dye}.
    void EquipmentRecord(uint32_t owner, const std::vector<std::vector<uint32_t>> &rows) {
        GamePeerRecord r(0x160);
        r.U32(owner).U32(uint32_t(rows.size()));
        for (const std::vector<uint32_t> &row : rows)
            for (uint32_t w : row)
                r.U32(w);
        EXPECT_EQ(GamePeerDeliverRecord(GamePeerItemLayout(false, 0x160), r.bytes), 1);
        Frame();
    }

    HFrame parent = 0, catcher = 0, window = 0;
    std::vector<uint32_t> record;
};

TEST_F(TemplatesSaveTest, TheNameFollowsTheListAndSaveStoresTheGatheredBuild) {
    SaveSkills(u"Sub\\Inner", Skills(3, 0, 0));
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
    EXPECT_FALSE(FrIsVisible(Child(kTemplatesSaveSave)));
    EXPECT_TRUE(FrIsVisible(Child(kTemplatesSaveFolder)));
    Enter();
    EXPECT_EQ(Path(), u"\\Sub\\");
    EXPECT_TRUE(g_chat.empty()) << "nothing saved";
    // "..\" picks the row above.
    Type(u"..\\");
    EXPECT_EQ(EditText(), u"");
    EXPECT_EQ(Selection().id, 0u);
    EXPECT_EQ(Selection().isTemplate, 0u);
    Enter();
    EXPECT_EQ(Path(), u"\\");

    // An existing name in another case selects it; Save overwrites it.
    const uint32_t existing = Find(kAcctTemplateKindSkills, u"Existing");
    Type(u"EXISTING");
    EXPECT_EQ(Selection().id, existing);
    EXPECT_EQ(Selection().isTemplate, 1u);
    ASSERT_TRUE(SaveUsable());
    ClickFrame(Child(kTemplatesSaveSave));
    EXPECT_NE(std::find(g_changed.begin(), g_changed.end(), existing), g_changed.end()) << "the overwrite announced";
    ASSERT_EQ(g_chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_chat[0].c_str()), 50529u);
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(window); })) << "the window closes after a save";
    AcctTemplate back{};
    ASSERT_EQ(AcctCliTemplateLoadSkills(existing, &back, nullptr), 1u);
    AcctTemplate gathered{};
    TemplatesGatherSkill(kOwnAgent, &gathered);
    EXPECT_EQ(std::memcmp(&back, &gathered, sizeof back), 0) << "the file holds the character's build";
}

TEST_F(TemplatesSaveTest, AReadyTemplateIsSavedIntoTheShownFolderWithTheResultInTheChat) {
    SaveSkills(u"Deep\\Keep", Skills(3, 0, 0));
    const AcctTemplate given = Skills(5, 0, 0);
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
    ASSERT_EQ(g_chat.size(), 1u);
    EXPECT_EQ(g_chat[0], std::u16string(TextEncodeIdParams(50529, {{10, TemplatesKindName(0, 0)}, {8, u"\\Deep\\New"}})));
    const uint32_t saved = Find(kAcctTemplateKindSkills, u"Deep\\New");
    ASSERT_NE(saved, 0u);
    AcctTemplate back{};
    ASSERT_EQ(AcctCliTemplateLoadSkills(saved, &back, nullptr), 1u);
    EXPECT_EQ(back.primary, 5u);

    // A name the store cannot hold is the store's file error, printed.
    g_chat.clear();
    Open(words);
    Type(std::u16string(kTemplatesPathChars - 1, u'x'));
    ASSERT_TRUE(SaveUsable());
    ClickFrame(Child(kTemplatesSaveSave));
    ASSERT_EQ(g_chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_chat[0].c_str()), 54103u) << "the store's file error";
}

TEST_F(TemplatesSaveTest, AHerosEquipmentIsAwaitedAndSavedWithoutSlotsSevenAndEight) {
    Hero();
    StartWire();
    Open({kTemplateKindEquip, kHeroAgent});
    EXPECT_EQ(Wire(), (std::vector<std::vector<uint32_t>>{{139, kHeroInventory}})) << "the record asked for";
    Type(u"Gear");
    EXPECT_FALSE(FrIsEnabled(Child(kTemplatesSaveSave))) << "no data yet";
    Enter();
    Frame();
    EXPECT_TRUE(g_chat.empty()) << "Enter does not reach a disabled Save";
    EXPECT_TRUE(FrIsValid(window)) << "nor closes the window";

    EquipmentRecord(kOwnInventory, {{2, 1, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(FrIsEnabled(Child(kTemplatesSaveSave))) << "another inventory's record";
    EquipmentRecord(kHeroInventory, {{7, 4, 0, 0, 0, 0, 0}, {2, 1, 1, 3, 0, 0, 5}, {8, 4, 0, 0, 0, 0, 0}});
    ASSERT_TRUE(SaveUsable());
    Enter();
    ASSERT_EQ(g_chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_chat[0].c_str()), 50529u);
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
    EquipmentRecord(kHeroInventory, {{2, 1, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(FrIsEnabled(Child(kTemplatesSaveSave))) << "the record of a departed hero is not taken";
    Enter();
    Frame();
    EXPECT_TRUE(g_chat.empty());
    EXPECT_TRUE(FrIsValid(window));
    EXPECT_EQ(Find(kAcctTemplateKindEquipment, u"Gear"), 0u);
}

}  // namespace templates_save_test
