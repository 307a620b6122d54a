// The skill tome, the placement and the capture dialogs on the product
// skins' headless screen, over the landed character, item, mission and
// account clients: the own character (agent 10) able to act, skills of the
// test's own rows, the server's messages as the loopback game server
// encodes them, and the client messages the dialogs send read as that
// server decodes them. Input goes through the window seam.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Skills/GmSkillsApi.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "GamePeerItemTable.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiSkinEntryFixture.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_sk_dialog_test {

constexpr uint32_t kOwnAgent = 10, kOwnPlayer = 4;
constexpr uint32_t kTome = 77;
constexpr uint32_t kProfession = 3;
// Fixture skills of profession 3: plain ones of the usable campaign 0, one
// the character knows, one of campaign 2 (not usable), an elite one, one
// the account has not unlocked, and one of another profession.
constexpr uint32_t kPlainA = 300, kPlainB = 301, kKnown = 302, kOtherCampaign = 303, kElite = 304;
constexpr uint32_t kLocked = 305, kOtherProfession = 306;
// The capture tests create characters for the first two agents only. 50 never gets one, which
// makes it the offered agent without a name of its own.
constexpr uint32_t kFarAgent = 40, kNearAgent = 41, kStranger = 50;

using Records = std::vector<std::vector<uint32_t>>;
// A skill list row: {skill, flags}.
using Row = std::pair<uint32_t, uint32_t>;
// Keeps only the two fields the tests compare, so other fields of a list item can differ without
// failing a row comparison.
Row AsRow(const SkillListItem &item) {
    return {item.skill, item.flags};
}

class GmSkDialogTest : public UiSkinEntryFixture {
protected:
    // Builds the world the three dialogs share; the derived fixtures add a tome, a skill bar or
    // other players on top. Each of them calls this first and stops if it failed fatally, because
    // the own character and the skill rows must be there before anything else is set up.
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        AcctCliModuleRegister();
        UiSkinEntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        Self() = this;
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        // Needs no capture because it reaches the test through Self(), which is set above. The
        // words are kept as sent and are checked against the server's layouts only when a test
        // calls Sent().
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            Self()->sent.push_back(words);
        });
        Own();
        // The arguments are id, campaign, flags and profession. Each row after the two plain ones
        // differs from them in one respect, in its fields or in what the account and character
        // know, so a wrong list points to the single rule that failed.
        Skill(kPlainA, 0, 0, kProfession);
        Skill(kPlainB, 0, 0, kProfession);
        Skill(kKnown, 0, 0, kProfession);
        Skill(kOtherCampaign, 2, 0, kProfession);
        Skill(kElite, 0, 0x4, kProfession);
        Skill(kLocked, 0, 0, kProfession);
        Skill(kOtherProfession, 0, 0, 5);
        // The known skill has the same row as the plain ones; this message alone makes the
        // character own it. It goes through the real handler, so the dialogs find it in the
        // client's pool.
        Serve(GamePeerRecord(0xdd).U32(kKnown).U32(1));
        // Campaign 0 usable, campaign 2 not.
        MsCliContext *ms = MsCliGetContext();
        ms->chapterMasks[0] = 1;
        ms->chapterMasks[2] = 0;
        // Comes last, so the tests count only what the dialogs themselves send.
        sent.clear();
    }
    void TearDown() override {
        // Most tests end with the window closed or destroyed but keep its handle, hence the
        // validity check. The probe is removed before Self() is cleared because it uses that
        // pointer without a check.
        if (window && FrIsValid(window))
            FrDestroy(window);
        window = 0;
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        UiSkinEntryFixture::TearDown();
        g_chFake = nullptr;
        ConstClearTestRowsForTest();
    }
    static GmSkDialogTest *&Self() {
        static GmSkDialogTest *current = nullptr;
        return current;
    }

    static void Own() {
        MsCliGetContext()->ownPlayerNumber = kOwnPlayer;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, kOwnPlayer), nullptr);
    }
    static void Skill(uint32_t id, uint32_t campaign, uint32_t flags, uint8_t profession) {
        SkillDef d{};
        d.id = id;
        d.campaign = campaign;
        d.flags = flags;
        d.profession = profession;
        // The value one past the last skill id stands for no replacement. A zeroed variant would
        // be a different statement, so it is always set.
        d.variant = kConstSkillCount;
        // The capture test builds its expected tip from this numbering: skill 303 has name text
        // 60303.
        d.nameId = 60000 + id;
        ConstSupplySkillForTest(id, d);
    }
    // A character message as the loopback game server encodes it from its
    // table, decoded into the client's handlers.
    static void Serve(const GamePeerRecord &record) {
        uint32_t code;
        // The code is read from the record's first four bytes and selects the server's layout for
        // it. After that the message takes the wire path into the client's handlers, so a record
        // that does not fit its layout fails here and not later in a dialog.
        std::memcpy(&code, record.bytes.data(), 4);
        const std::vector<uint8_t> wire = GamePeerCharLayout(false, code)->Encode(record.bytes);
        ASSERT_FALSE(wire.empty()) << std::hex << code;
        CharMsgRegisterChannel();
        ASSERT_EQ(GamePeerDeliver(wire), 1) << std::hex << code;
    }
    // The account's unlocked skills replaced, as the account client does.
    static void Unlock(const std::vector<uint32_t> &skills) {
        // Bits are packed 32 to a word: skill 305 is bit 17 of word 9. The call replaces the whole
        // set, so a skill left out of the argument counts as locked afterwards.
        std::vector<uint32_t> words(kConstSkillCount / 32 + 1, 0);
        for (uint32_t s : skills)
            words[s / 32] |= 1u << (s % 32);
        AcctCliSkillUnlockReplace(uint32_t(words.size()), words.data());
    }
    // The client messages sent since the last call, each read back as the
    // loopback game server decodes its code.
    Records Sent() {
        // Each message is looked up by its code, first among the character layouts and then among
        // the item ones, encoded, decoded again and compared byte for byte. One with no layout is
        // reported and left out of the result. The store is emptied at the end, so a second call
        // returns only what came later and the cases of a loop do not mix.
        Records out;
        for (const std::vector<uint32_t> &words : sent) {
            const GamePeerLayout *layout = GamePeerCharLayout(true, words[0]);
            if (!layout)
                layout = GamePeerItemLayout(true, words[0]);
            EXPECT_NE(layout, nullptr) << "no server reading of message " << words[0];
            if (!layout)
                continue;
            std::vector<uint8_t> bytes(words.size() * 4);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const std::vector<uint8_t> wire = layout->Encode(bytes);
            std::vector<uint8_t> back;
            size_t used = 0;
            EXPECT_TRUE(layout->Decode(wire.data(), wire.size(), &used, &back)) << words[0];
            EXPECT_EQ(back, bytes);
            out.push_back(words);
        }
        sent.clear();
        return out;
    }

    // The game view's part: the registry window under the test's parent
    // with the dialog frame pushed, placed and laid out.
    HFrame Open(uint32_t id, FrProc proc, uintptr_t param, const char16_t *name, uint32_t dialogFlags) {
        window = FrCreate(parent, 0x20, id, proc, param, name);
        // The function returns a handle, so a fatal assertion, which needs a void function, cannot
        // be used. The failure is recorded and 0 returned, and the tests then assert on Open()
        // themselves.
        EXPECT_NE(window, 0);
        if (!window)
            return 0;
        // Puts the dialog frame's procedure on the same window on top of the dialog's own. The
        // flags differ by dialog and come from the caller.
        FrPushProc(window, UiCtlDlgProc, dialogFlags);
        const FrPoint at{200, 100};
        const FrSize size{420, 460};
        FrSetRect(window, &at, &size);
        // The frames run before the handle is returned, because Click and the position checks need
        // rectangles that are already laid out.
        Frame();
        Frame();
        return window;
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    // The handle is kept after a dialog closes itself, so validity, not a nonzero handle, tells
    // whether it is still open.
    bool Open() const { return window && FrIsValid(window); }

    static FrPoint Centre(HFrame f) {
        // The four values are two opposite corners, x in 0 and 2 and y in 1 and 3, so the centre
        // is the mean of each pair.
        const float *r = FrLookup(f)->rect.frame;
        return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    void Click(HFrame f) {
        ASSERT_TRUE(FrIsValid(f));
        const float *r = FrLookup(f)->rect.frame;
        // A frame without width has not been laid out and a press at its centre would miss it, so
        // this fails early with a clear message. The assertion leaves only Click, not the test.
        ASSERT_GT(r[2], r[0]) << "laid out";
        const FrPoint c = Centre(f);
        // Press and release share one point, and the mouse stays there afterwards. Tests that
        // measure a slot must move it away first, because a slot under the mouse is larger.
        Press(c.x, c.y);
        Release(c.x, c.y);
        Frame();
    }

    // The list's rows of these skills: {skill, flags}, in the order asked.
    static std::vector<Row> Rows(HFrame list, const std::vector<uint32_t> &skills) {
        std::vector<Row> out;
        SkillListItem kept{};
        // The list gives out flags only for its selected item, so each row has to be selected in
        // turn to be read. The selection found here is put back at the end; if there was none, the
        // last row read stays selected. The result follows the order of the argument, so it says
        // nothing about the order on screen.
        FrSendMsg(list, kGmSkListMsgSelected, 0, &kept);
        for (uint32_t s : skills) {
            uint32_t n = 0;
            FrSendMsg(list, kGmSkListMsgCount, s, &n);
            // Skills that are not listed are skipped, so asking for the full set also proves which
            // ones are absent.
            if (!n)
                continue;
            FrSendMsg(list, kGmSkListMsgSelect, s, nullptr);
            SkillListItem item{};
            FrSendMsg(list, kGmSkListMsgSelected, 0, &item);
            out.push_back(AsRow(item));
        }
        if (kept.skill)
            FrSendMsg(list, kGmSkListMsgSelect, kept.skill, nullptr);
        return out;
    }
    static SkillListItem Selected(HFrame list) {
        SkillListItem item{};
        FrSendMsg(list, kGmSkListMsgSelected, 0, &item);
        return item;
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextMlGetRawText(text, &out);
        // The count includes the closing zero, so four units are three characters. A count of 0
        // means no text and must not be reduced by one, as it would wrap.
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    // A string cannot be built from a null pointer, so a missing text becomes an empty one.
    static std::u16string Words(TextString s) { return s ? std::u16string(s) : std::u16string(); }

    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    Records sent;
    HFrame window = 0;
};


// Both bits together are what the tome and the capture list put on a skill the character already
// knows; a row that can be taken has flags 0.
constexpr uint32_t kDimmed = kGmSkItemDimmed | kGmSkItemTagA;
const std::vector<uint32_t> kAll = {kPlainA,  kPlainB, kKnown, kOtherCampaign, kElite,
                                    kLocked, kOtherProfession};

// ---------------------------------------------------------------------------
// The tome
// ---------------------------------------------------------------------------
class GmSkTomeTest : public GmSkDialogTest {
protected:
    // The item must exist before a dialog opens for it. It gets id 77, the number the tome's
    // record and its answer to the server both carry, and then a name text.
    void SetUp() override {
        GmSkDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({kTome, 100 + kTome, 0, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000), nullptr, 0);
    }
    HFrame OpenTome(uint32_t elite) {
        // Tome, profession and elite choice. The record is a member, not a local, because the
        // window is created with a pointer to it and the pointer must stay valid while the window
        // is open.
        record = {kTome, kProfession, elite};
        return Open(63, GmSkTomeProc, reinterpret_cast<uintptr_t>(&record), u"SkillTome", 0x59);
    }
    HFrame List() const { return Child(kGmSkTomeList); }
    bool ConfirmOn() const { return FrIsEnabled(Child(kGmSkTomeConfirm)) != 0; }
    GmSkTomeRecord record{};
};

TEST_F(GmSkTomeTest, ListsTheUnlockedSkillsOfItsProfessionElitenessAndUsableCampaigns) {
    // Everything but kLocked is unlocked, so each of the other missing rows is missing for its own
    // reason: campaign 2 is not usable, 306 has profession 5, and the elite skill and the plain
    // ones exclude each other by the record's elite word.
    Unlock({kPlainA, kPlainB, kKnown, kOtherCampaign, kElite, kOtherProfession});
    const struct {
        uint32_t elite;
        std::vector<Row> rows;
    } kCases[] = {
        {0, {{kPlainA, 0}, {kPlainB, 0}, {kKnown, kDimmed}}},
        {1, {{kElite, 0}}},
    };
    for (const auto &c : kCases) {
        OpenTome(c.elite);
        ASSERT_TRUE(Open());
        EXPECT_EQ(Rows(List(), kAll), c.rows) << "elite " << c.elite;
        FrDestroy(window);
        Frame();
    }
}

TEST_F(GmSkTomeTest, ConfirmTeachesTheChosenSkillOnceAndCancelSendsNothing) {
    Unlock({kPlainA, kPlainB, kKnown});
    enum Step { kSelectA, kSelectKnown, kConfirm, kCancel, kCloseBox };
    const struct {
        const char *name;
        std::vector<Step> steps;
        Records answers;
        bool open;
    } kCases[] = {
        {"confirm", {kSelectA, kConfirm}, {{115, kTome, kPlainA}}, false},
        {"a known skill cannot be confirmed", {kSelectKnown, kConfirm}, {}, true},
        {"cancel", {kSelectA, kCancel}, {}, false},
        {"the close box", {kSelectA, kCloseBox}, {}, false},
    };
    for (const auto &c : kCases) {
        OpenTome(0);
        ASSERT_TRUE(Open());
        for (Step s : c.steps) {
            switch (s) {
            case kSelectA:
                FrSendMsg(List(), kGmSkListMsgSelect, kPlainA, nullptr);
                EXPECT_TRUE(ConfirmOn()) << c.name;
                break;
            case kSelectKnown:
                FrSendMsg(List(), kGmSkListMsgSelect, kKnown, nullptr);
                EXPECT_FALSE(ConfirmOn()) << c.name;
                break;
            case kConfirm:
                Click(Child(kGmSkTomeConfirm));
                break;
            case kCancel:
                Click(Child(kGmSkTomeCancel));
                break;
            case kCloseBox:
                // Asks the window to close, as its close box does; FrDestroy would bypass the
                // dialog's own handling.
                FrClose(window);
                Frame();
                break;
            }
        }
        EXPECT_EQ(Sent(), c.answers) << c.name;
        EXPECT_EQ(Open(), c.open) << c.name;
        // Only the case that leaves the dialog open needs this. The next case opens a new window
        // and replaces the handle.
        if (Open())
            FrDestroy(window);
        Frame();
    }
}

TEST_F(GmSkTomeTest, RefillsOnTheSkillPoolAndUnlocksKeepingTheSelection) {
    // The account's unlocks not yet arrived: nothing listed, nothing to
    // confirm, until they come.
    OpenTome(0);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Rows(List(), kAll).empty());
    EXPECT_FALSE(ConfirmOn());
    // The dialog is already open and must fill itself when the unlocks arrive. The three rows are
    // the two plain skills and the known one, which is listed although it cannot be chosen for
    // learning.
    Unlock({kPlainA, kPlainB, kKnown});
    EXPECT_EQ(Rows(List(), kAll).size(), 3u);
    FrSendMsg(List(), kGmSkListMsgSelect, kPlainB, nullptr);
    // Another skill learned elsewhere: refilled, B still chosen.
    Serve(GamePeerRecord(0xdd).U32(kPlainA).U32(1));
    EXPECT_EQ(Rows(List(), kAll),
              (std::vector<Row>{{kPlainA, kDimmed}, {kPlainB, 0}, {kKnown, kDimmed}}));
    // A refill that lost the selection would also switch off the confirm button, so the two are
    // checked together.
    EXPECT_EQ(Selected(List()).skill, kPlainB);
    EXPECT_TRUE(ConfirmOn());
    // The chosen one learned: dimmed and no longer confirmable.
    Serve(GamePeerRecord(0xdd).U32(kPlainB).U32(1));
    // The row stays selected while its flags change from 0 to both dimmed bits. The button has to
    // follow the flags, not just the presence of a selection.
    EXPECT_EQ(AsRow(Selected(List())), (Row{kPlainB, kDimmed}));
    EXPECT_FALSE(ConfirmOn());
    // One more unlock joins the list.
    AcctCliSkillUnlockSet(kLocked, 0);
    // Only the new skill is asked for; the helper selects it to read its flags and then puts
    // kPlainB back.
    EXPECT_EQ(Rows(List(), {kLocked}), (std::vector<Row>{{kLocked, 0}}));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmSkTomeTest, ClosesWhenItsProfessionLeavesTheCharacterOrTheTomeLeavesTheInventory) {
    Unlock({kPlainA});
    // For the profession cases the words are agent, primary and secondary; for the item cases the
    // second word is the item id. The flag item chooses which of the two messages carries them.
    const struct {
        const char *name;
        uint32_t words[4];
        bool item;
        bool open;
    } kCases[] = {
        {"the tome's profession stays primary", {kOwnAgent, kProfession, 6}, false, true},
        {"the tome's profession stays secondary", {kOwnAgent, 6, kProfession}, false, true},
        {"another agent's professions", {kOwnAgent + 1, 5, 6}, false, true},
        {"the profession gone", {kOwnAgent, 5, 6}, false, false},
        {"another item removed", {kOwnAgent, kTome + 1, 0, 0}, true, true},
        {"the tome removed", {kOwnAgent, kTome, 0, 0}, true, false},
    };
    for (const auto &c : kCases) {
        OpenTome(0);
        ASSERT_TRUE(Open());
        // The notices go straight to the frames while the character's professions and the item
        // stay as they were. What closes the dialog is therefore the content of the message.
        if (c.item)
            FrSendUiMsg(UI_MSG_ITEM_REMOVED, UiWord<UI_MSG_ITEM_REMOVED>(c.words), nullptr);
        else
            FrSendUiMsg(UI_MSG_PROFESSIONS_CHANGED, UiWord<UI_MSG_PROFESSIONS_CHANGED>(c.words), nullptr);
        Frame();
        EXPECT_EQ(Open(), c.open) << c.name;
        if (Open())
            FrDestroy(window);
        Frame();
    }
    EXPECT_TRUE(Sent().empty());
}

// ---------------------------------------------------------------------------
// The placement dialog
// ---------------------------------------------------------------------------
// The skill tips the slot icons set through the shared controls: the last
// skill each frame was given (the tip a real one, so that a clear shows).
std::map<HFrame, uint32_t> g_tipped;
void RecordTip(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent) {
    // Checks on each call that the icons ask for the plain mode and for the own character.
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(agent, kOwnAgent);
    g_tipped[frame] = skill;
    // The size covers just the closing zero of an empty text. A real tip is needed because the
    // slots clear it through the frame, which this function never hears of; the recorded skill
    // alone would go stale.
    FrSetTip(frame, 0, UiTipProcText, u"", sizeof(char16_t));
}

class GmSkPlaceTest : public GmSkDialogTest {
protected:
    void SetUp() override {
        GmSkDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        g_tipped.clear();
        // Hooked up before a dialog opens, so the tips set while the slots are created are
        // recorded too.
        GmCtlSetSkillTip(RecordTip);
        Bar({kPlainB, 0, kKnown});
    }
    void TearDown() override {
        // The base destroys the window first, so the recorder is still in place for as long as the
        // slots exist.
        GmSkDialogTest::TearDown();
        GmCtlSetSkillTip(nullptr);
    }
    static void Bar(std::vector<uint32_t> skills) {
        // The bar message has eight slots, so a shorter list is filled up with empty ones. It
        // replaces the whole bar: slots not named are cleared.
        skills.resize(8, 0);
        std::vector<uint32_t> copies(8, 0);
        ChCliOnMsgdb(kOwnAgent, 8, skills.data(), 8, copies.data(), 1);
    }
    HFrame OpenPlace(uint32_t notOwned) {
        // Word 0 is the skill to be placed and word 2 selects the form for a skill not owned. Like
        // the tome's record it is a member, because the window receives its address.
        placeRecord[0] = kPlainA;
        placeRecord[1] = 0x99;
        placeRecord[2] = notOwned;
        return Open(62, GmSkPlaceProc, reinterpret_cast<uintptr_t>(placeRecord), u"DlgSkillPlace", 0x01);
    }
    HFrame Slot(uint32_t i) const { return Child(kGmSkPlaceSlotFirst + i); }
    // The slot shows the chosen frame.
    bool Framed(uint32_t i) const { return FrGetChild(Slot(i), kGmSkChildFrame) != 0; }
    std::vector<uint32_t> TipSkills() const {
        std::vector<uint32_t> out;
        // A cleared tip leaves its old entry in the map, so the frame is asked first and the
        // recorded skill counts only if the frame still has a tip.
        for (uint32_t i = 0; i < kGmSkPlaceSlots; ++i)
            out.push_back(FrHasTip(Slot(i)) ? g_tipped[Slot(i)] : 0);
        return out;
    }
    uint32_t placeRecord[3] = {};
};

TEST_F(GmSkPlaceTest, EndsWithExactlyOneAnswer) {
    enum Step { kChoose1, kChoose2, kChoose4, kEquip, kCancel, kCloseBox, kDestroy };
    // Declining uses the same message 66 as equipping, with all bits set in place of a slot from 0
    // to 7.
    const uint32_t none = uint32_t(-1);
    const struct {
        const char *name;
        std::vector<Step> steps;
        Records answers;
        bool open;
    } kCases[] = {
        {"equip sends the slot", {kChoose2, kEquip}, {{66, 2}}, false},
        {"a later choice wins", {kChoose1, kChoose4, kEquip}, {{66, 4}}, false},
        {"equip waits for a slot", {kEquip}, {}, true},
        {"the close box after a choice declines", {kChoose2, kCloseBox}, {{66, none}}, false},
        {"cancel declines", {kCancel}, {{66, none}}, false},
        {"the game view's destruction sends nothing", {kChoose1, kDestroy}, {}, false},
    };
    for (const auto &c : kCases) {
        OpenPlace(0);
        ASSERT_TRUE(Open());
        for (Step s : c.steps) {
            switch (s) {
            case kChoose1:
            case kChoose2:
            case kChoose4:
                // Turns the step into the slot it names. Two choices in one case show that only
                // the last one reaches the server.
                Click(Slot(s == kChoose1 ? 1 : s == kChoose2 ? 2 : 4));
                break;
            case kEquip:
                Click(Child(kGmSkPlaceEquip));
                break;
            case kCancel:
                Click(Child(kGmSkPlaceCancel));
                break;
            case kCloseBox:
                FrClose(window);
                Frame();
                break;
            case kDestroy:
                // Destruction from outside is not an answer by the player, so it must stay silent
                // even though a slot has been chosen.
                FrDestroy(window);
                Frame();
                break;
            }
        }
        EXPECT_EQ(Sent(), c.answers) << c.name;
        EXPECT_EQ(Open(), c.open) << c.name;
        if (Open())
            FrDestroy(window);
        Frame();
    }
}

TEST_F(GmSkPlaceTest, ChoosingASlotFramesItAndShowsTheNewSkillAboveIt) {
    OpenPlace(0);
    ASSERT_TRUE(Open());
    const HFrame image = Child(kGmSkPlaceNewSkill);
    EXPECT_FALSE(FrIsShown(image));
    EXPECT_FALSE(FrIsEnabled(Child(kGmSkPlaceEquip)));
    Click(Slot(2));
    EXPECT_TRUE(Framed(2));
    EXPECT_TRUE(FrIsShown(image));
    EXPECT_TRUE(FrIsEnabled(Child(kGmSkPlaceEquip)));
    // Two units above the slot as the layout placed it, of its size.
    FrPoint slotAt{}, imageAt{};
    FrSize slotSize{}, imageSize{};
    // The click left the mouse over the slot, which enlarges it. The corner lies outside the
    // dialog, so both rectangles are measured at their resting size.
    MoveTo(5, 5);
    Frame();
    FrGetRects(Slot(2), &slotAt, &slotSize, nullptr, nullptr);
    FrGetRects(image, &imageAt, &imageSize, nullptr, nullptr);
    EXPECT_FLOAT_EQ(imageAt.x, slotAt.x);
    // y grows upwards: the slot's top edge is its y plus its height, and the image starts two
    // units over it.
    EXPECT_FLOAT_EQ(imageAt.y, slotAt.y + slotSize.h + 2);
    EXPECT_FLOAT_EQ(imageSize.w, slotSize.w);
    EXPECT_FLOAT_EQ(imageSize.h, slotSize.h);
    // The same slot again moves nothing; another moves the frame.
    Click(Slot(2));
    MoveTo(5, 5);
    Frame();
    FrPoint again{};
    FrGetRects(image, &again, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(again.x, imageAt.x);
    EXPECT_TRUE(Framed(2));
    Click(Slot(5));
    EXPECT_FALSE(Framed(2));
    EXPECT_TRUE(Framed(5));
    // Choosing is only a local state; the server hears nothing until the player equips or
    // declines.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmSkPlaceTest, SlotIconsFollowTheOwnBarAndGrowUnderTheMouse) {
    OpenPlace(0);
    ASSERT_TRUE(Open());
    EXPECT_EQ(TipSkills(), (std::vector<uint32_t>{kPlainB, 0, kKnown, 0, 0, 0, 0, 0}));
    // The chosen slot is empty before and after the bar changes. The change must redraw the icons
    // without dropping the choice, so the frame and the equip button are checked afterwards.
    Click(Slot(3));
    Bar({0, kPlainB, 0, 0, 0, 0, 0, kKnown});
    Frame();
    // The zeros matter as much as the skills: slots 0 and 2 held one before, so their tips must
    // have been cleared.
    EXPECT_EQ(TipSkills(), (std::vector<uint32_t>{0, kPlainB, 0, 0, 0, 0, 0, kKnown}));
    EXPECT_TRUE(Framed(3));
    EXPECT_TRUE(FrIsEnabled(Child(kGmSkPlaceEquip)));
    // Under the mouse a slot grows a tenth on every side, and shrinks back.
    MoveTo(5, 5);
    Frame();
    FrPoint at{}, grown{};
    FrSize size{}, grownSize{};
    FrGetRects(Slot(6), &at, &size, nullptr, nullptr);
    const FrPoint c = Centre(Slot(6));
    MoveTo(c.x, c.y);
    Frame();
    FrGetRects(Slot(6), &grown, &grownSize, nullptr, nullptr);
    // A tenth on both sides makes 1.2 times the width, and the left edge moves out by one tenth: a
    // slot 50 wide becomes 60 and starts 5 further left.
    EXPECT_FLOAT_EQ(grownSize.w, size.w * 1.2f);
    EXPECT_FLOAT_EQ(grown.x, at.x - size.w * 0.1f);
    MoveTo(5, 5);
    Frame();
    FrGetRects(Slot(6), &grown, &grownSize, nullptr, nullptr);
    EXPECT_FLOAT_EQ(grownSize.w, size.w);
    Click(Child(kGmSkPlaceEquip));
    // The choice made before the bar changed is still what is sent.
    EXPECT_EQ(Sent(), (Records{{66, 3}}));
}

TEST_F(GmSkPlaceTest, TheNotOwnedFormHasTheLaterTextAndItsOwnTexts) {
    const struct {
        uint32_t notOwned;
        uint32_t learned, noRoom;
        bool later;
    } kCases[] = {{0, 56176, 56177, false}, {1, 871, 872, true}};
    for (const auto &c : kCases) {
        OpenPlace(c.notOwned);
        ASSERT_TRUE(Open());
        CArray<char16_t> learned, noRoom;
        CtlTextGetRawText(Child(kGmSkPlaceLearned), &learned);
        CtlTextGetRawText(Child(kGmSkPlaceNoRoom), &noRoom);
        EXPECT_EQ(std::u16string(learned.data), Words(TextEncodeId(c.learned))) << c.notOwned;
        EXPECT_EQ(std::u16string(noRoom.data), Words(TextEncodeId(c.noRoom))) << c.notOwned;
        // The button for deciding later exists only in the form for a skill not owned; in the
        // other form the child is not created at all, not just hidden.
        EXPECT_EQ(Child(kGmSkPlaceLater) != 0, c.later) << c.notOwned;
        FrDestroy(window);
        Frame();
    }
}

// ---------------------------------------------------------------------------
// The capture dialog
// ---------------------------------------------------------------------------
class GmSkCaptureTest : public GmSkDialogTest {
protected:
    void SetUp() override {
        GmSkDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        Player(kFarAgent, 5, u"Vendral", 0, 0);
        Player(kNearAgent, 6, u"Tolvaric", 0, 0);
        // The own character gets professions 3 and 5 through the same record, and the capture
        // list's caption names them.
        Player(kOwnAgent, kOwnPlayer, u"Own", kProfession, 5);
    }
    // A player's character with its record as the server describes it.
    static void Player(uint32_t agent, uint32_t player, const char16_t *name, uint32_t primary,
                       uint32_t secondary) {
        // The own character was already made by the base fixture, so only its record is sent. For
        // the others the creation returns a handler, which must then receive the created event
        // with the data from the first call before the player's record refers to that agent.
        if (agent != kOwnAgent) {
            uint32_t data = 0;
            const AgEventHandler handler = ChCliCharacterCreate(agent, kCharKeyPlayer + player, &data);
            AgEventFields e{};
            e.kind = kAgEventCreated;
            e.agentId = agent;
            e.agentType = 1;
            e.agentData = data;
            handler(&e);
        }
        uint32_t appearance[8] = {};
        // Words 5 and 6 of the appearance carry the two professions. Calling the helper again for
        // the same agent changes them, which one test uses to remove the secondary.
        appearance[5] = primary;
        appearance[6] = secondary;
        ChCliOnMsg59(player, agent, appearance, name);
    }
    std::u16string Caption() const {
        CArray<char16_t> out;
        CtlTextGetRawText(FrGetChild(List(), 5), &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    std::vector<std::u16string> AgentNames() const {
        std::vector<std::u16string> out;
        HFrame row = 0;
        uint32_t id = 0;
        // Starts at the first row and then asks for the one after the last id, until no row comes
        // back. The names are therefore in list order, and an empty list gives an empty result.
        for (CtlFrameListGetRowRelative(Child(kGmSkCaptureAgents), kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(Child(kGmSkCaptureAgents), kCtlRowNext, id, &row, &id))
            out.push_back(Raw(row));
        return out;
    }
    HFrame OpenCapture(std::vector<uint32_t> agentIds, std::vector<uint32_t> skillIds) {
        // The offer holds counts and bare pointers, so the lists are first moved into members that
        // live as long as the window. Opening another capture replaces them, so the earlier window
        // must be gone by then. An empty list is passed as a count of 0.
        agents = std::move(agentIds);
        skills = std::move(skillIds);
        offer = {uint32_t(agents.size()), agents.data(), uint32_t(skills.size()), skills.data()};
        return Open(61, GmSkCaptureProc, reinterpret_cast<uintptr_t>(&offer), u"DlgSkillCapture", 0x59);
    }
    HFrame List() const { return Child(kGmSkCaptureList); }
    HFrame Button() const { return Child(kGmSkCaptureCapture); }
    const FrTipRecord *Tip() const {
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(Button())->toolTip);
        // A record without a procedure counts as no tip, so the tests need only one check for
        // null.
        return tip && tip->proc ? tip : nullptr;
    }
    std::vector<uint32_t> agents, skills;
    ChCliOfferListsMsg offer{};
};

TEST_F(GmSkCaptureTest, TheButtonTakesOnlyAnUnknownSkillOfAUsableCampaign) {
    OpenCapture({kFarAgent, kNearAgent, kStranger}, {kPlainA, kKnown, kOtherCampaign});
    ASSERT_TRUE(Open());
    EXPECT_EQ(Raw(Child(kGmSkCaptureExplain)), Words(TextEncodeId(865)));
    // The agents in the offer's order; one that is no character is named as
    // an unknown agent.
    EXPECT_EQ(AgentNames(), (std::vector<std::u16string>{Words(ChCliAgentGetName(kFarAgent)),
                                                         Words(ChCliAgentGetName(kNearAgent)),
                                                         Words(TextEncodeId(3))}));
    // If both names were the same, the comparison above could not show a wrong order.
    EXPECT_NE(AgentNames()[0], AgentNames()[1]);
    EXPECT_EQ(Caption(), Words(TextEncodeIdParams(868, {{10, TextEncodeId(ConstProfessionGetNameId(kProfession))},
                                                       {11, TextEncodeId(ConstProfessionGetNameId(5))}})));
    // The skill of campaign 2 is not dimmed although it cannot be taken. In the list only a known
    // skill looks different; the campaign shows through the disabled button and its tip.
    EXPECT_EQ(Rows(List(), kAll),
              (std::vector<Row>{{kPlainA, 0}, {kKnown, kDimmed}, {kOtherCampaign, 0}}));
    // The expected tip is put together from the skill's name text, 60303, and the name of campaign
    // 2. The comparison thus covers both parameters and not only the text id.
    const TextString unusable =
        TextEncodeIdParams(71304, {{10, TextEncodeId(60000 + kOtherCampaign)}, {11, TextEncodeId(ConstChapterGetNameId(2))}});
    const struct {
        uint32_t skill;
        bool enabled;
        TextString tip;
    } kCases[] = {
        {kPlainA, true, nullptr},
        {kKnown, false, nullptr},
        {kOtherCampaign, false, unusable},
        {kPlainA, true, nullptr},  // the tip goes again
    };
    for (const auto &c : kCases) {
        // All cases run in one window, so the state left by one selection is the start of the
        // next. That is what lets the last case show that the tip is removed again.
        FrSendMsg(List(), kGmSkListMsgSelect, c.skill, nullptr);
        EXPECT_EQ(FrIsEnabled(Button()) != 0, c.enabled) << c.skill;
        const FrTipRecord *tip = Tip();
        if (c.tip) {
            ASSERT_NE(tip, nullptr) << c.skill;
            EXPECT_EQ(tip->proc, UiTipProcText);
            EXPECT_EQ(std::u16string(static_cast<const char16_t *>(tip->data)), Words(c.tip));
        } else {
            EXPECT_EQ(tip, nullptr) << c.skill;
        }
    }
    // A skill of the list learned meanwhile turns dimmed and cannot be taken.
    FrSendMsg(List(), kGmSkListMsgSelect, kPlainA, nullptr);
    // The skill is learned while the dialog is open, and its row and the button must both change
    // without a new offer.
    Serve(GamePeerRecord(0xdd).U32(kPlainA).U32(1));
    Frame();
    EXPECT_EQ(Rows(List(), {kPlainA}), (std::vector<Row>{{kPlainA, kDimmed}}));
    EXPECT_FALSE(FrIsEnabled(Button()));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmSkCaptureTest, TheExplanationFollowsWhatTheOfferHolds) {
    const struct {
        const char *name;
        std::vector<uint32_t> agents, skills;
        uint32_t text;
        size_t rows;
    } kCases[] = {
        {"nothing offered", {kFarAgent}, {}, 867, 1},
        {"everything known", {kFarAgent}, {kKnown}, 866, 1},
        {"something to take", {kFarAgent, kNearAgent}, {kKnown, kPlainA}, 865, 2},
        // The server's offer may name no agent: an empty list, the rest as
        // with one.
        {"no agents", {}, {kPlainA}, 865, 0},
    };
    for (const auto &c : kCases) {
        OpenCapture(c.agents, c.skills);
        ASSERT_TRUE(Open());
        EXPECT_EQ(Raw(Child(kGmSkCaptureExplain)), Words(TextEncodeId(c.text))) << c.name;
        EXPECT_EQ(AgentNames().size(), c.rows) << c.name;
        // Selects the last offered skill, or 0 when there is none. In the two cases with something
        // to take that is kPlainA, so the button is enabled exactly where text 865 is expected.
        FrSendMsg(List(), kGmSkListMsgSelect, c.skills.empty() ? 0 : c.skills.back(), nullptr);
        EXPECT_EQ(FrIsEnabled(Button()) != 0, c.text == 865) << c.name;
        FrDestroy(window);
        Frame();
    }
    // Without a secondary profession the caption names the primary alone.
    Player(kOwnAgent, kOwnPlayer, u"Own", kProfession, 0);
    OpenCapture({kFarAgent}, {kPlainA});
    // The caption uses another text with a single parameter, so a caption that kept the old form
    // with an empty second name would fail here.
    EXPECT_EQ(Caption(), Words(TextEncodeIdParams(869, {{10, TextEncodeId(ConstProfessionGetNameId(kProfession))}})));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmSkCaptureTest, EndsWithExactlyOneAnswer) {
    enum Step { kCapture, kDecline, kCloseBox, kServerEnd, kDestroy };
    const struct {
        const char *name;
        Step step;
        Records answers;
    } kCases[] = {
        {"capture", kCapture, {{97, kPlainA}}},
        {"decline", kDecline, {{96}}},
        {"the close box", kCloseBox, {{96}}},
        {"the server ends it", kServerEnd, {}},
        {"the game view destroys it", kDestroy, {}},
    };
    for (const auto &c : kCases) {
        OpenCapture({kFarAgent}, {kKnown, kPlainA});
        ASSERT_TRUE(Open());
        // A skill that could be taken is selected in each case, so the cases that decline or stay
        // silent do so although a capture was possible.
        FrSendMsg(List(), kGmSkListMsgSelect, kPlainA, nullptr);
        switch (c.step) {
        case kCapture:
            Click(Button());
            break;
        case kDecline:
            Click(Child(kGmSkCaptureDecline));
            break;
        case kCloseBox:
            FrClose(window);
            Frame();
            break;
        case kServerEnd:
            // The message carries 0 where an offer would be, and the dialog takes that as its end
            // and closes itself.
            FrSendUiMsg(UI_MSG_SKILL_CAPTURE, 0, nullptr);
            Frame();
            break;
        case kDestroy:
            FrDestroy(window);
            Frame();
            break;
        }
        EXPECT_EQ(Sent(), c.answers) << c.name;
        EXPECT_FALSE(Open()) << c.name;
        // The window is gone in all five cases, so the old handle is dropped before the next one
        // opens.
        window = 0;
    }
}

}  // namespace gm_sk_dialog_test
