// Inside the observer windows: the seams their tests use.
#pragma once

#include <cstdint>

#include "Text/TextApi.h"

#if VD_TEST_BUILD
// The draws the shuffles use (RandomGet when null).
void ObPoolsSetRandomForTest(uint32_t (*draw)());
#endif

// A category's creation value.
struct ObCategoryParam {
    uint32_t category;
    TextString label;
};
enum ObCategoryMsg : uint32_t {
    kObCategoryMsgClearSelection = 70,
    kObCategoryMsgAdd = 72,          // value: const MsnObsGameView *
    kObCategoryMsgIds = 73,          // value: kind; out: CArray<uint32_t>
    kObCategoryMsgIsEmpty = 74,      // out: uint32_t
    kObCategoryMsgLabel = 75,        // out: CArray<char16_t>
    kObCategoryMsgSelected = 76,     // out: uint32_t
    kObCategoryMsgRemove = 77,       // value: game id
    kObCategoryMsgSelectFirst = 78,  // out: uint32_t
};
// A category to the list: a double click, collapsed or expanded (data:
// expanded), its header's name pressed, an entry chosen (data: the game).
inline constexpr uint32_t kObCategoryNotifyDouble = 8, kObCategoryNotifyExpanded = 9, kObCategoryNotifyHeader = 10,
                          kObCategoryNotifyChosen = 11;
inline constexpr uint32_t kObCategoryHeader = 0, kObCategoryRows = 1;
enum ObEntryChild : uint32_t { kObEntryIcon = 0, kObEntrySelect = 1, kObEntryEvent = 2, kObEntryTitle = 3 };
enum ObEntryMsg : uint32_t { kObEntryMsgDeselect = 70, kObEntryMsgSelect = 71 };
