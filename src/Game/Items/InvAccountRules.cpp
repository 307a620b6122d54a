// The account storage window's rules.
#include "Game/Items/InvAccountRulesApi.h"

#include <algorithm>
#include <bit>

#include "Base/rtl/Log.h"

namespace inv_account_rules {

// With the extra pane these caps bound the unlocked count at 4 + 9 + 1 = 14, which equals
// kInvAccountPages, so the last unlocked page is at most page 13.
constexpr uint32_t kMaxChapters = 4, kMaxFeature = 9;
// Indexed by page; the last row, 14, is the material page's. Row 13 repeats kExtraTab, so page 13
// looks the same with or without the extra pane.
constexpr InvAccountTab kTabs[kInvAccountPages + 1] = {
    {0, 47760},   {1, 47761},   {2, 47762},   {3, 47763},   {8, 87534},   {9, 87535},   {10, 87536}, {11, 87537},
    {4, 87538},   {5, 100282},  {6, 100283},  {7, 100284},  {12, 100285}, {16, 100279}, {17, 18435},
};
constexpr InvAccountTab kExtraTab = {16, 100279};
bool g_loggedPanes = false;

}  // namespace inv_account_rules

uint32_t InvAccountUnlockedPanes(uint32_t chapterMaskB, uint32_t feature100, uint32_t extraPane) {
    using namespace inv_account_rules;
    // Bit 0 is cleared before counting and replaced by the fixed + 1, so masks 0 and 1 both give
    // 1, and mask 0b110 gives 3.
    const uint32_t chapters = std::min<uint32_t>(uint32_t(std::popcount(chapterMaskB & ~1u)) + 1, kMaxChapters);
    return chapters + std::min(feature100, kMaxFeature) + (extraPane ? 1 : 0);
}

InvAccountPageCount InvAccountPagesFor(uint32_t paneCount) {
    using namespace inv_account_rules;
    // The count is the server's: bags past 20 do not exist, and the pages
    // after the panes are the 14's placeholders.
    if (paneCount > kInvAccountPages && !g_loggedPanes) {
        g_loggedPanes = true;
        LogPrintf(1, "InvAccount: the account has %u storage panes; the first %u are shown", paneCount,
                  kInvAccountPages);
    }
    const uint32_t panes = std::min(paneCount, kInvAccountPages);
    return {panes, kInvAccountPages - panes};
}

InvAccountTab InvAccountTabFor(uint32_t page, uint32_t unlocked, uint32_t extraPane) {
    using namespace inv_account_rules;
    if (page >= kInvAccountMaterialPage)
        return kTabs[kInvAccountMaterialPage];
    // Without this test an unlocked count of 0 would wrap in the subtraction below.
    if (!extraPane || unlocked == 0)
        return kTabs[page];
    // The extra pane's row is inserted at the last unlocked page and pushes the later rows up by
    // one. With 6 unlocked, page 5 shows kExtraTab, page 6 shows kTabs[5] and page 13 shows
    // kTabs[12].
    const uint32_t extraAt = unlocked - 1;
    if (page == extraAt)
        return kExtraTab;
    return page > extraAt ? kTabs[page - 1] : kTabs[page];
}
