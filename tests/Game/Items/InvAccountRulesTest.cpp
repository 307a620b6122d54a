// The account storage window's rules: unlocked panes and the tab pictures
// as one table, and the pages for server pane counts past the window's 14
// and of 0.
#include <gtest/gtest.h>

#include "Game/Items/InvAccountRulesApi.h"

namespace {

TEST(InvAccountRules, UnlockedPanesAndTheirTabs) {
    struct Row {
        uint32_t maskB, feature, extra, unlocked;
        uint32_t page, cell, tip;
    };
    const Row rows[] = {
        // Bit 0 counts nothing; chapters at most 4; the feature at most 9.
        {0x1, 0, 0, 1, 0, 0, 47760},
        {0xF, 3, 0, 7, 6, 10, 87536},
        {0x1F, 3, 0, 7, 7, 11, 87537},
        {0xF, 20, 0, 13, 12, 12, 100285},
        // Nine panes with the extra one: page 8 is the extra pane's, the
        // pages above it take the row before theirs, those below their own.
        {0x7, 5, 1, 9, 8, 16, 100279},
        {0x7, 5, 1, 9, 9, 4, 87538},
        {0x7, 5, 1, 9, 7, 11, 87537},
        {0x7, 5, 1, 9, 13, 12, 100285},
        {0x7, 5, 1, 9, 14, 17, 18435},
        // Seven panes with the extra one.
        {0x3, 4, 1, 7, 6, 16, 100279},
        {0x3, 4, 1, 7, 7, 10, 87536},
        {0x3, 4, 0, 6, 6, 10, 87536},
    };
    for (const Row &r : rows) {
        const uint32_t unlocked = InvAccountUnlockedPanes(r.maskB, r.feature, r.extra);
        EXPECT_EQ(unlocked, r.unlocked) << r.maskB << " " << r.feature << " " << r.extra;
        const InvAccountTab tab = InvAccountTabFor(r.page, unlocked, r.extra);
        EXPECT_EQ(tab.cell, r.cell) << "page " << r.page << " of " << unlocked;
        EXPECT_EQ(tab.tip, r.tip) << "page " << r.page << " of " << unlocked;
    }
}

TEST(InvAccountRules, ServerPaneCountsNeverPassTheFourteenPages) {
    struct Row {
        uint32_t count, panes, placeholders;
    };
    const Row rows[] = {{1, 1, 13}, {9, 9, 5}, {14, 14, 0}, {15, 14, 0}, {0xFFFFFFFFu, 14, 0}, {0, 0, 14}};
    for (const Row &r : rows) {
        const InvAccountPageCount c = InvAccountPagesFor(r.count);
        EXPECT_EQ(c.panes, r.panes) << r.count;
        EXPECT_EQ(c.placeholders, r.placeholders) << r.count;
    }
}

}  // namespace
