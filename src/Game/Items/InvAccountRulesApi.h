// The account storage window's rules, kept apart from its frames: how many
// panes the account has unlocked, how many pages (panes and placeholders)
// the window shows for the server's pane count, and each tab's picture and
// tool tip.
//
// Thread rules: any thread; no state but one log flag.
#pragma once

#include <cstdint>

inline constexpr uint32_t kInvAccountPages = 14;       // pane pages 0 .. 13
inline constexpr uint32_t kInvAccountMaterialPage = 14;
inline constexpr uint32_t kInvAccountFirstBag = 7;     // pane i is bag 7 + i
// min(4, chapters of mask B without bit 0 + 1) + min(9, account feature
// 100) + the extra pane.
uint32_t InvAccountUnlockedPanes(uint32_t chapterMaskB, uint32_t feature100, uint32_t extraPane);
// The pages for a server pane count: at most 14 panes (more are logged
// once), the rest of the 14 placeholders; a count of 0 shows 14
// placeholders.
struct InvAccountPageCount {
    uint32_t panes, placeholders;
};
InvAccountPageCount InvAccountPagesFor(uint32_t paneCount);
// A tab's cell of the tab icon list and its tool tip text, page 0 .. 14;
// with the extra pane the last unlocked page shows the extra pane's row and
// the pages above it the row before theirs.
struct InvAccountTab {
    uint32_t cell, tip;
};
InvAccountTab InvAccountTabFor(uint32_t page, uint32_t unlocked, uint32_t extraPane);
