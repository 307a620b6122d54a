// The template manage window on the product skins' headless screen: the
// first page by the creation kind, delete removing the row from every open
// list of the kind, rename through the dialog (into a sub-folder the store
// creates, refused onto an existing name), and the chat lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Templates/TemplatesApi.h"
#include "TemplatesWindowFixture.h"

namespace templates_manage_test {

using namespace templates_test;

// The tests open the manage window with a creation kind, choose templates by list message, and
// then click the page's buttons or type into its rename dialog. Page children are found through
// the tab control, which tells the shown page, so the helpers act on whichever page is in front.
// Results are read from the rows, from the store by name, and from the chat lines in g_posted. The
// window has to be open before a helper is used.
class TemplatesManageTest : public TemplatesWindowFixture {
protected:
    void Open(const uint32_t *kind) { OpenWindow(TemplatesManageProc, 68, kind, 0); }
    HFrame Tabs() const { return Child(kTemplatesManageTabs); }
    // Message 73 asks the tab control for its page. The start value -1 tells a missing answer from
    // page 0.
    int32_t ShownPage() const {
        int32_t page = -1;
        FrSendMsg(Tabs(), 73, 0, &page);
        return page;
    }
    // Message 74 turns a page id into that page's frame. The result stays 0 if nothing is written.
    HFrame Page(int32_t id) const {
        HFrame page = 0;
        FrSendMsg(Tabs(), 74, uintptr_t(id), &page);
        return page;
    }
    // Looks up the page on every call, so no handle is kept from a page that is no longer in
    // front.
    HFrame PageChild(uint32_t id) const { return FrGetChild(Page(ShownPage()), int32_t(id)); }
    // Takes the list as an argument because the delete test also looks at a second list outside
    // the window.
    static HFrame Rows(HFrame list) { return CtlViewGetContent(FrGetChild(list, kTemplatesListView)); }
    static bool HasRow(HFrame list, uint32_t templateId) {
        return FrGetChild(Rows(list), int32_t(2 * templateId + 1)) != 0;
    }
    // isTemplate is always 1 here, so Select(0) sends {0, 1}, which leaves nothing chosen. The
    // frame afterwards lets the page bring its buttons up to date before they are read or clicked.
    void Select(uint32_t templateId) {
        const TemplatesListSelection pick{templateId, 1};
        FrSendMsg(PageChild(kTemplatesPageList), kTemplatesListMsgSelect, reinterpret_cast<uintptr_t>(&pick), nullptr);
        Frame();
    }
    HFrame Box() const { return PageChild(kTemplatesPageRenameBox); }
    // Goes through the whole dialog as a user would: choose, open, type, confirm. Ok must be
    // disabled before the typing and enabled after it. The assertions return from this helper
    // only, so callers check the outcome themselves.
    void Rename(uint32_t templateId, const std::u16string &name) {
        Select(templateId);
        ClickFrame(PageChild(kTemplatesPageRename));
        ASSERT_NE(Box(), 0);
        EXPECT_FALSE(FrIsEnabled(FrGetChild(Box(), kTemplatesRenameOk))) << "no name yet";
        Type(name);
        ASSERT_TRUE(FrIsEnabled(FrGetChild(Box(), kTemplatesRenameOk)));
        ClickFrame(FrGetChild(Box(), kTemplatesRenameOk));
    }
};

TEST_F(TemplatesManageTest, TheCreationKindChoosesTheFirstPage) {
    // Kind 2 has no page of its own and shows page 0, just as a null creation parameter does
    // below.
    const struct {
        uint32_t kind;
        int32_t page;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        Open(&c.kind);
        EXPECT_EQ(ShownPage(), c.page);
    }
    Open(nullptr);
    EXPECT_EQ(ShownPage(), 0);
    const FrSizeInt least = FrGetMinSize(window);
    EXPECT_EQ(least.w, 370);
    EXPECT_EQ(least.h, 200);
}

TEST_F(TemplatesManageTest, DeleteRemovesTheRowFromEveryListOfTheKind) {
    SaveSkills(u"Gone", Skills(3, 0, 0));
    SaveSkills(u"Stays", Skills(3, 0, 0));
    const uint32_t kind = 0;
    Open(&kind);
    const uint32_t gone = Find(kAcctTemplateKindSkills, u"Gone"), stays = Find(kAcctTemplateKindSkills, u"Stays");
    // Another list of skill templates, as a load window would show.
    const HFrame other = FrCreate(parent, 0, 7, TemplatesListProc, 0, nullptr);
    FrSendMsg(other, kTemplatesListMsgKind, kTemplateKindSkill, nullptr);
    Place(other, {600, 50}, {300, 400});
    // Checked before the delete, because a row that was never there would make the later check on
    // this list meaningless.
    ASSERT_TRUE(HasRow(other, gone));
    const HFrame list = PageChild(kTemplatesPageList);
    EXPECT_FALSE(FrIsEnabled(PageChild(kTemplatesPageDelete))) << "nothing chosen";
    Select(gone);
    ASSERT_TRUE(FrIsEnabled(PageChild(kTemplatesPageDelete)));
    // The rows are checked straight after the click: the delete takes effect without a further
    // question.
    ClickFrame(PageChild(kTemplatesPageDelete));
    EXPECT_FALSE(HasRow(list, gone));
    EXPECT_FALSE(HasRow(other, gone));
    EXPECT_TRUE(HasRow(list, stays));
    EXPECT_EQ(Find(kAcctTemplateKindSkills, u"Gone"), 0u);
    ASSERT_EQ(g_posted.chat.size(), 1u);
    // Parameter 10 is the name of the kind and 8 the name of the deleted template.
    EXPECT_EQ(g_posted.chat[0], std::u16string(TextEncodeIdParams(54102, {{10, TemplatesKindName(0, 0)}, {8, u"Gone"}})));
    // This list is not the fixture's window, so the test destroys it itself.
    FrDestroy(other);
}

TEST_F(TemplatesManageTest, RenameMovesIntoASubFolderAndRefusesAnExistingName) {
    SaveSkills(u"First", Skills(3, 0, 0));
    SaveSkills(u"Taken", Skills(3, 0, 0));
    const uint32_t kind = 0;
    Open(&kind);
    const uint32_t first = Find(kAcctTemplateKindSkills, u"First");

    // A selection left to nothing: Rename is usable and opens nothing.
    Select(first);
    Select(0);
    EXPECT_TRUE(FrIsEnabled(PageChild(kTemplatesPageRename)));
    ClickFrame(PageChild(kTemplatesPageRename));
    EXPECT_EQ(Box(), 0);

    // The target name is in use, so the store must keep both templates: "First" is still found and
    // its row remains.
    Rename(first, u"Taken");
    EXPECT_EQ(Box(), 0) << "the dialog ends after a rename";
    ASSERT_EQ(g_posted.chat.size(), 1u);
    EXPECT_EQ(TextIdOfHead(g_posted.chat[0].c_str()), 63270u) << "no overwrite";
    EXPECT_TRUE(HasRow(PageChild(kTemplatesPageList), first));
    EXPECT_NE(Find(kAcctTemplateKindSkills, u"First"), 0u);

    // The refused rename left the template and its id in place, so first can be used again. The
    // backslash splits the new name into the folder "Moved" and the template "Deeper".
    Rename(first, u"Moved\\Deeper");
    // Chat lines pile up within a test: the refusal stays at index 0 and the success comes at
    // index 1.
    ASSERT_EQ(g_posted.chat.size(), 2u);
    EXPECT_EQ(TextIdOfHead(g_posted.chat[1].c_str()), 63269u);
    EXPECT_EQ(Find(kAcctTemplateKindSkills, u"First"), 0u);
    EXPECT_NE(Find(kAcctTemplateKindSkills, u"Moved\\Deeper"), 0u) << "the store made the sub-folder";
}

TEST_F(TemplatesManageTest, APagesCloseButtonClosesTheWindow) {
    const uint32_t kind = 1;
    Open(&kind);
    // The button belongs to the page, yet it must close the window that holds the tabs.
    ClickFrame(PageChild(kTemplatesPageClose));
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(window); }));
}

}  // namespace templates_manage_test
