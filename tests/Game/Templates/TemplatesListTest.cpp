// The template list over a scratch template folder written through the
// account client: the row order (folders, "..", fitting templates, names
// with digit runs by value), the re-placing of one row when the agent
// changes, selection kept over a reload, navigation, and templates saved
// elsewhere kept out of the shown folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Templates/TemplatesApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Game/Ctl/GmCtlArt.h"
#include "TemplatesFixture.h"

namespace templates_list_test {

using namespace templates_test;

// Owner turns each child notification into one of these records, and the tests read the latest one
// after acting on the list. A test saves templates, calls Make to build the owner and the list,
// acts through list messages or row notifications, and then reads the result back with Names,
// Selection and Path. A selection notice fills id and isTemplate from its record, while other
// codes put their data word in id and leave isTemplate 0.
struct Heard {
    uint32_t code;
    uint32_t id;
    uint32_t isTemplate;
};
// Kept at file scope because Owner is a plain frame procedure without access to the fixture. SetUp
// empties it, so records of an earlier test cannot satisfy a later one.
std::vector<Heard> g_heard;

// Stands in for the window that holds the list. The data word of a notice is a pointer for the
// selected code and a plain number for the others, so the code is tested before the word is read.
// Every message still goes on to FrDefProc.
uintptr_t Owner(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value)) {
            // A selected notice with a null data word takes the other branch and is recorded with
            // id 0 instead of being dereferenced.
            if (n->code == kTemplatesListNotifySelected && n->data) {
                const auto *s = reinterpret_cast<const TemplatesListSelection *>(n->data);
                g_heard.push_back({n->code, s->id, s->isTemplate});
            } else {
                g_heard.push_back({n->code, uint32_t(n->data), 0});
            }
        }
    }
    return FrDefProc(msg, value, out);
}

class TemplatesListTest : public TemplatesFixture {
protected:
    // A fatal assertion in the base SetUp returns only from that function, so HasFatalFailure has
    // to be asked before the world is used here.
    void SetUp() override {
        TemplatesFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        UseScratchFolder();
        World(0, 0, 0xFF, 0xFF, 1);
        // Profession 3 decides what fits in these tests: Skills(3, 0, 0) fits the own agent and
        // Skills(5, 0, 0) is greyed until a test changes the profession.
        ChCliProfessionSet(kOwnAgent, 3, 0, 0);
        g_heard.clear();
    }
    // owner is still 0 when SetUp stopped early or Make never ran. The frame after the destroy
    // runs before the base fixture takes its world down.
    void TearDown() override {
        if (owner && FrIsValid(owner))
            FrDestroy(owner);
        Frame();
        TemplatesFixture::TearDown();
    }
    // The list is created below owner, since its notices go to its parent. The agent is sent
    // before the kind, so it is already set when the kind gives the list something to show.
    void Make(uint32_t kind, uint32_t agent) {
        owner = FrCreate(parent, 0, 3, Owner, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{600, 600};
        FrSetRect(owner, &at, &size);
        list = FrCreate(owner, 0, 4, TemplatesListProc, 0, nullptr);
        FrSetRect(list, &at, &size);
        FrSendMsg(list, kTemplatesListMsgAgent, agent, nullptr);
        FrSendMsg(list, kTemplatesListMsgKind, kind, nullptr);
        Frame();
    }
    // Row frames are children of the scroll view's content frame, not of the list, so lookups and
    // walks both start here.
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(list, kTemplatesListView)); }
    // The rows' names in list order.
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> out;
        const HFrame rows = Rows();
        // Sibling order is the order shown, so a row that is moved without being remade still
        // appears at its new place in the result.
        for (HFrame r = FrGetRelative(rows, kFrRelSiblingFirst, 0); r; r = FrGetRelative(rows, kFrRelSiblingNext, r)) {
            CArray<char16_t> name;
            FrSendMsg(r, kTemplatesRowMsgCopyName, 0, &name);
            // A row that copies no name still adds an empty entry, which keeps the result as long
            // as the list.
            out.push_back(name.count ? name.data : u"");
        }
        return out;
    }
    // The lowest bit of a row id tells templates from folders: template 5 has row 11 and folder 5
    // has row 10, so equal store ids do not collide. The result is 0 when the template has no row.
    HFrame RowOf(uint32_t templateId) const { return FrGetChild(Rows(), int32_t(2 * templateId + 1)); }
    // The {7, 7} start matches no state the tests expect, so a list that left the record unwritten
    // would fail the comparison.
    TemplatesListSelection Selection() const {
        TemplatesListSelection s{7, 7};
        FrSendMsg(list, kTemplatesListMsgSelection, 0, &s);
        return s;
    }
    std::u16string Path() const {
        char16_t path[kTemplatesPathChars] = {};
        FrSendMsg(list, kTemplatesListMsgPath, 0, path);
        return path;
    }
    // With id 0 the second word matters: {0, 0} means the ".." row below the root, and {0, 1} is
    // how an empty selection reads back.
    void Select(uint32_t id, uint32_t isTemplate) {
        const TemplatesListSelection s{id, isTemplate};
        FrSendMsg(list, kTemplatesListMsgSelect, UiWord<kTemplatesListMsgSelect>(&s), nullptr);
    }
    // id is both cursor and result: the call moves it to the next folder and returns zero at the
    // end, which is why the loop has no step of its own. 0 is returned when no folder has the
    // name.
    uint32_t FolderId(const std::u16string &name) const {
        for (uint32_t id = 0; AcctCliTemplateNextFolder(kAcctTemplateKindSkills, u"", &id);)
            if (AcctCliTemplateGetFolderName(id) == name)
                return id;
        return 0;
    }
    HFrame parent = 0, owner = 0, list = 0;
};

using NameList = std::vector<std::u16string>;

// The templates are saved in another order than the expected one, so creation order cannot pass.
// Comparing character by character would put a10 before a2; by the value of the digits 2 comes
// before 10. "b" needs profession 5 and comes last because it does not fit, whatever its name.
TEST_F(TemplatesListTest, FoldersComeFirstThenFittingTemplatesByNaturalName) {
    SaveSkills(u"a10", Skills(3, 0, 0));
    SaveSkills(u"a2", Skills(3, 0, 0));
    SaveSkills(u"b", Skills(5, 0, 0));  // another profession: greyed, after the rest
    SaveSkills(u"a1", Skills(3, 0, 0));
    SaveSkills(u"Zeta\\z", Skills(3, 0, 0));
    SaveSkills(u"Alpha\\Beta\\deep", Skills(3, 0, 0));
    SaveSkills(u"Alpha\\x", Skills(3, 0, 0));
    Make(kTemplateKindSkill, kOwnAgent);
    EXPECT_EQ(Names(), (NameList{u"Alpha", u"Zeta", u"a1", u"a2", u"a10", u"b"}));
    uint32_t unfit = 0;
    // The row writes 1 when the agent cannot use its template and 0 when it can.
    FrSendMsg(RowOf(Find(kAcctTemplateKindSkills, u"b")), kTemplatesRowMsgValue, 0, &unfit);
    EXPECT_EQ(unfit, 1u);

    // A double click on a folder enters it: ".." first, the parent told 6
    // with 0; ".." goes back.
    const HFrame alpha = FrGetChild(Rows(), int32_t(2 * FolderId(u"Alpha")));
    ASSERT_NE(alpha, 0);
    // Sends the notice a double-clicked row would send, with no pointer involved.
    FrNotifyParent(alpha, kUiRowNotifyDoublePressed, 0, nullptr);
    EXPECT_EQ(Path(), u"\\Alpha\\");
    // A sub-folder's row carries its path from the root, a template's row only its own name.
    // "deep" is missing because it lies one folder further down.
    EXPECT_EQ(Names(), (NameList{u"..", u"Alpha\\Beta", u"x"}));
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back().code, kTemplatesListNotifyLeft);
    EXPECT_EQ(g_heard.back().id, 0u);
    Select(0, 0);
    EXPECT_EQ(Selection().id, 0u);
    EXPECT_EQ(Selection().isTemplate, 0u) << "\"..\" selected below the root";
    uint32_t answer = 9;
    // The start value 9 shows that the list really writes its answer. 0 means the selection was a
    // folder and was entered, here "..", which leads back to the root.
    FrSendMsg(list, kTemplatesListMsgOpen, 0, &answer);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(Path(), u"\\");
    EXPECT_EQ(Names(), (NameList{u"Alpha", u"Zeta", u"a1", u"a2", u"a10", u"b"}));
    // At the root {0, 0} clears instead.
    Select(0, 0);
    EXPECT_EQ(Selection().isTemplate, 1u);
    EXPECT_EQ(Selection().id, 0u);
}

// With profession 3 the order is a, c, b, since b does not fit. With profession 5 only b fits,
// which gives b, a, c. The row handles taken before the change must still be the same afterwards,
// which a refill with new rows would break.
TEST_F(TemplatesListTest, ATemplateThatComesToFitMovesUpWithoutARefill) {
    const uint32_t fits = SaveSkills(u"a", Skills(3, 0, 0));
    const uint32_t later = SaveSkills(u"b", Skills(5, 0, 0));
    SaveSkills(u"c", Skills(3, 0, 0));
    Make(kTemplateKindSkill, kOwnAgent);
    EXPECT_EQ(Names(), (NameList{u"a", u"c", u"b"}));
    const HFrame rowA = RowOf(fits), rowB = RowOf(later);
    ChCliProfessionSet(kOwnAgent, 5, 0, 0);
    FrSendMsg(list, kTemplatesListMsgAgent, kOwnAgent, nullptr);
    EXPECT_EQ(Names(), (NameList{u"b", u"a", u"c"}));
    EXPECT_EQ(RowOf(fits), rowA);
    EXPECT_EQ(RowOf(later), rowB) << "the rows stay; only their places change";
    // Without an agent every template fits.
    FrSendMsg(list, kTemplatesListMsgAgent, 0, nullptr);
    EXPECT_EQ(Names(), (NameList{u"a", u"b", u"c"}));
}

// The second argument of ChCliOnMsgb7 is a mask with one bit per profession, so 1u << 6, or 64,
// allows profession 6. The agent message is not sent again between the reads: the row must notice
// the change itself. unfit is not reset either, but each expected value differs from the one
// before, so a stale value fails.
TEST_F(TemplatesListTest, TheAgentsSecondaryProfessionsReplaceTheirTemplates) {
    ChCliOnMsgb7(kOwnAgent, 0);
    SaveSkills(u"a", Skills(3, 0, 0));
    SaveSkills(u"b", Skills(3, 6, 1));  // needs profession 6 as the secondary one
    Make(kTemplateKindSkill, kOwnAgent);
    EXPECT_EQ(Names(), (NameList{u"a", u"b"}));
    uint32_t unfit = 0;
    const HFrame b = RowOf(Find(kAcctTemplateKindSkills, u"b"));
    FrSendMsg(b, kTemplatesRowMsgValue, 0, &unfit);
    EXPECT_EQ(unfit, 1u);
    ChCliOnMsgb7(kOwnAgent, 1u << 6);
    FrSendMsg(b, kTemplatesRowMsgValue, 0, &unfit);
    EXPECT_EQ(unfit, 0u) << "0x1000004d for the row's agent tests it again";
    ChCliOnMsgb7(kOwnAgent, 0);
    FrSendMsg(b, kTemplatesRowMsgValue, 0, &unfit);
    EXPECT_EQ(unfit, 1u);
}

TEST_F(TemplatesListTest, AReloadKeepsTheSelectedTemplateAndOpenOnATemplateStays) {
    SaveSkills(u"one", Skills(3, 0, 0));
    const uint32_t two = SaveSkills(u"two", Skills(3, 0, 0));
    Make(kTemplateKindSkill, kOwnAgent);
    Select(two, 1);
    EXPECT_EQ(Selection().id, two);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back().code, kTemplatesListNotifySelected);
    EXPECT_EQ(g_heard.back().isTemplate, 1u);
    uint32_t answer = 0;
    FrSendMsg(list, kTemplatesListMsgOpen, 0, &answer);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(Path(), u"\\");
    FrSendMsg(list, kTemplatesListMsgReload, 0, nullptr);
    // The id is looked up again by name, because the test does not rely on a template keeping its
    // id over a reload.
    const uint32_t again = Find(kAcctTemplateKindSkills, u"two");
    ASSERT_NE(again, 0u);
    EXPECT_EQ(Selection().id, again);
    EXPECT_EQ(Selection().isTemplate, 1u);
    EXPECT_EQ(Names(), (NameList{u"one", u"two"}));
    EXPECT_TRUE(FrHasTip(RowOf(again))) << "the template's summary as its tip";
    // A double click on a template only tells the parent.
    FrNotifyParent(RowOf(again), kUiRowNotifyDoublePressed, 0, nullptr);
    EXPECT_EQ(g_heard.back().code, kTemplatesListNotifyOpened);
    // The opened notice carries the row id, not the template id: template 4 would arrive as 9.
    EXPECT_EQ(g_heard.back().id, 2 * again + 1);
}

TEST_F(TemplatesListTest, TemplatesSavedIntoAnotherFolderStayOutOfTheShownOne) {
    SaveSkills(u"Sub\\old", Skills(3, 0, 0));
    Make(kTemplateKindSkill, kOwnAgent);
    EXPECT_EQ(Names(), (NameList{u"Sub"}));
    SaveSkills(u"Sub\\new", Skills(3, 0, 0));
    SaveSkills(u"top", Skills(3, 0, 0));
    // No reload message was sent: the list follows the store by itself. "Sub\new" adds nothing
    // because the row of its folder is already there, while "top" lies in the shown folder and
    // gets a row.
    EXPECT_EQ(Names(), (NameList{u"Sub", u"top"}));
    // Removed templates lose their rows; kind 2 empties the list.
    const uint32_t top = Find(kAcctTemplateKindSkills, u"top");
    AcctCliTemplateDelete(top, nullptr);
    EXPECT_EQ(Names(), (NameList{u"Sub"}));
    FrSendMsg(list, kTemplatesListMsgKind, kTemplateKindNone, nullptr);
    EXPECT_TRUE(Names().empty());
}

TEST_F(TemplatesListTest, RowsShowTheirKindsIconAtTheLeftEdge) {
    constexpr uint32_t kFolderColour = 0xFFFF0000, kUpColour = 0xFF00FF00, kFileColour = 0xFF0000FF;
    std::vector<uint32_t> art(64 * 16, 0xFF000000);
    // The picture is 64 by 16 with a cell every 16 pixels: x 0 to 15 is the folder, 16 to 31 the
    // way up and 32 to 47 a file. The last 16 columns stay black, so a wrong cell gives a wrong
    // colour.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 48; ++x)
            art[y * 64 + x] = x < 16 ? kFolderColour : x < 32 ? kUpColour : kFileColour;
    GmCtlPutArt(283991, 64, 16, art);
    SaveSkills(u"Sub\\Deeper\\t", Skills(3, 0, 0));
    SaveSkills(u"Sub\\file", Skills(3, 0, 0));
    Make(kTemplateKindSkill, kOwnAgent);
    // The only row at the root is "Sub". Entering it gives one row of each kind.
    FrNotifyParent(FrGetRelative(Rows(), kFrRelSiblingFirst, 0), kUiRowNotifyDoublePressed, 0, nullptr);
    ASSERT_EQ(Names(), (NameList{u"..", u"Sub\\Deeper", u"file"}));
    Frame();
    Frame();
    const uint32_t colours[3] = {kUpColour, kFolderColour, kFileColour};
    uint32_t i = 0;
    for (HFrame r = FrGetRelative(Rows(), kFrRelSiblingFirst, 0); r; r = FrGetRelative(Rows(), kFrRelSiblingNext, r), ++i) {
        const float *rect = FrLookup(r)->rect.frame;
        // Samples the middle of a 16 pixel icon: 8 in from the row's left edge, and 8 further in
        // from a margin of 4 at its lower edge.
        const uint32_t got = At(rect[0] + 8, rect[1] + 4 + 8);
        EXPECT_TRUE(ColorNear(got, colours[i], 24)) << "row " << i << std::hex << " " << got;
    }
    EXPECT_EQ(i, 3u);
}

}  // namespace templates_list_test
