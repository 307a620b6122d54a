// The guild window's layout without a form file that places its parts: the
// guild page's title, status line and tabs, the roster's list and its rows
// lie inside the window's client area at the size it first opens with and
// after the player resizes it, the tabs taking the room below the status
// line and the rows the list's width; each tab's parts, and the
// invitations page of a player without a guild, inside it too.
#include <string>
#include <vector>

#include "Game/Guild/GuildWindowFixture.h"
#include "Game/View/GmTestGeometry.h"

namespace {

class GuildLayoutTest : public GuildWindowFixture {
protected:
    HFrame Nav(uint32_t child) const { return Child(window, {kGuildWindowContent, child}); }
    // The member rows of the roster tab, each category's in list order.
    std::vector<HFrame> MemberRows() const {
        std::vector<HFrame> rows;
        const HFrame categories =
            CtlViewGetContent(Child(Nav(kGuildNavPages), {kGuildPageRoster, kGuildRosterMembers, 0}));
        uint32_t rank = 0;
        CtlFrameListGetRowRelative(categories, kCtlRowFirst, 0, nullptr, &rank);
        while (rank) {
            const HFrame list = Child(categories, {rank, kGuildCategoryRows});
            uint32_t id = 0;
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &id);
            while (id) {
                rows.push_back(FrGetChild(list, int32_t(id)));
                CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &id);
            }
            CtlFrameListGetRowRelative(categories, kCtlRowNext, rank, nullptr, &rank);
        }
        return rows;
    }
    // The window's client rectangle in the root's units.
    FrRectF ClientArea() const {
        const FrRectF r = GmTestRootRect(window);
        const FrInsets in = FrGetInsets(window);
        return {r.left + in.left, r.bottom + in.bottom, r.right - in.right, r.top - in.top};
    }
    static bool Inside(const FrRectF &r, const FrRectF &area) {
        return r.left >= area.left - 0.5f && r.right <= area.right + 0.5f && r.bottom >= area.bottom - 0.5f &&
               r.top <= area.top + 0.5f && r.right > r.left && r.top > r.bottom;
    }
    static testing::Message Shown(const FrRectF &r) {
        return testing::Message() << "[" << r.left << ", " << r.bottom << ", " << r.right << ", " << r.top << "]";
    }
    // Every shown frame under root down to depth levels that lies outside
    // area, with its place in the tree.
    static std::vector<std::string> Outside(HFrame root, uint32_t depth, const FrRectF &area,
                                            const std::string &path = "") {
        std::vector<std::string> out;
        for (HFrame c = FrGetRelative(root, kFrRelSiblingFirst, 0); c; c = FrGetRelative(root, kFrRelSiblingNext, c)) {
            if (!FrIsVisible(c))
                continue;
            const std::string here = path + "/" + std::to_string(FrGetChildId(c));
            const FrRectF r = GmTestRootRect(c);
            // A text without a text has no width: nothing of it shows.
            if (r.right > r.left && r.top > r.bottom && !Inside(r, area))
                out.push_back(here + " " + (Shown(r)).GetString());
            if (depth > 1)
                for (const std::string &o : Outside(c, depth - 1, area, here))
                    out.push_back(o);
        }
        return out;
    }
    void Resize(FrSize size) {
        FrSetRect(window, &kAt, &size);
        Frame();
        Frame();
    }
};

TEST_F(GuildLayoutTest, TheTabsAndTheRosterRowsLieInsideTheWindowAtItsFirstSizeAndAfterAResize) {
    Member(5);
    GuCliOnMsg12a(u"Vendral", u"Vendral", u"", u"", 0, 0, 0, 1, 5);
    GuCliOnMsg12a(u"Ardith Vale", u"Ardith Vale", u"", u"", 0, 30, 0, 0, 4);
    GuCliOnMsg12a(u"Corrin Marsh", u"Corrin Marsh", u"", u"", 0, 0, 0, 1, 3);
    Ready();
    Open(GuildWindowProc);
    // The game view's first size of the guild window, then a larger and a
    // smaller one.
    for (const FrSize size : {FrSize{480, 500}, FrSize{640, 600}, FrSize{420, 440}}) {
        SCOPED_TRACE(testing::Message() << "window " << size.w << " x " << size.h);
        Resize(size);
        const FrRectF area = ClientArea();
        const FrRectF pages = GmTestRootRect(Nav(kGuildNavPages));
        EXPECT_TRUE(Inside(pages, area)) << "the tabs " << Shown(pages) << " in " << Shown(area);
        // The tabs take the page's width and most of its height.
        EXPECT_GE(pages.right - pages.left, (area.right - area.left) * 0.9f) << Shown(pages);
        EXPECT_GE(pages.top - pages.bottom, (area.top - area.bottom) * 0.6f) << Shown(pages);
        for (uint32_t id : {kGuildNavTitle, kGuildNavStatus}) {
            const FrRectF r = GmTestRootRect(Nav(id));
            EXPECT_TRUE(Inside(r, area)) << "child " << id << " " << Shown(r);
            EXPECT_GE(r.bottom, pages.top - 0.5f) << "child " << id << " above the tabs";
        }

        const std::vector<HFrame> rows = MemberRows();
        ASSERT_EQ(rows.size(), 3u);
        const FrRectF list = GmTestRootRect(Child(Nav(kGuildNavPages), {kGuildPageRoster, kGuildRosterMembers}));
        EXPECT_TRUE(Inside(list, pages)) << "the member list " << Shown(list) << " in the tabs " << Shown(pages);
        for (HFrame row : rows) {
            const FrRectF r = GmTestRootRect(row);
            EXPECT_TRUE(Inside(r, list)) << "a member row " << Shown(r) << " in the list " << Shown(list);
            EXPECT_GE(r.right - r.left, (list.right - list.left) * 0.8f) << "a row takes the list's width";
        }
    }
}

TEST_F(GuildLayoutTest, EveryTabAndTheInvitationsPageKeepTheirPartsInsideTheWindow) {
    Member(5);
    GuCliOnMsg12a(u"Vendral", u"Vendral", u"", u"", 0, 0, 0, 1, 5);
    Invite(0x40, u"Tolvaric Hall", kGuildInviteKindGuest);
    Ready();
    Open(GuildWindowProc);
    for (const FrSize size : {FrSize{480, 500}, FrSize{620, 580}}) {
        Resize(size);
        for (uint32_t page : {kGuildPageRoster, kGuildPageStatus, kGuildPageInvites, kGuildPageAlliance}) {
            SCOPED_TRACE(testing::Message() << "window " << size.w << " x " << size.h << ", tab " << page);
            FrSendMsg(Nav(kGuildNavPages), 77, page, nullptr);
            Frame();
            Frame();
            const HFrame shown = Child(Nav(kGuildNavPages), {page});
            ASSERT_TRUE(shown && FrIsVisible(shown));
            const FrRectF r = GmTestRootRect(shown);
            EXPECT_GE(r.right - r.left, (ClientArea().right - ClientArea().left) * 0.9f) << Shown(r);
            EXPECT_EQ(Outside(shown, 4, ClientArea()), std::vector<std::string>{});
            // The status tab's message and history panels each span it.
            for (uint32_t panel : {0u, 1u}) {
                if (page != kGuildPageStatus)
                    break;
                const FrRectF p = GmTestRootRect(FrGetChild(shown, int32_t(panel)));
                EXPECT_GE(p.right - p.left, (r.right - r.left) * 0.8f) << "panel " << panel << " " << Shown(p);
            }
        }
    }

    // Without a guild: the founding text and both invitation lists.
    GuCliOnMsg11c();
    ASSERT_TRUE(
        FrHasProc(Nav(kGuildIncomingGuests) ? FrGetParent(Nav(kGuildIncomingGuests)) : 0, GuildInviteIncomingProc));
    for (const FrSize size : {FrSize{480, 500}, FrSize{620, 580}}) {
        SCOPED_TRACE(testing::Message() << "without a guild, window " << size.w << " x " << size.h);
        Resize(size);
        for (uint32_t id : {kGuildIncomingTitle, kGuildIncomingMembers, kGuildIncomingGuests}) {
            const FrRectF r = GmTestRootRect(Nav(id));
            EXPECT_TRUE(Inside(r, ClientArea())) << "child " << id << " " << Shown(r);
        }
        EXPECT_EQ(Outside(FrGetChild(window, kGuildWindowContent), 4, ClientArea()), std::vector<std::string>{});
    }
}

}  // namespace
