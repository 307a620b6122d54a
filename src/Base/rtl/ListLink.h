// The link word pair of the intrusive list, on its own so that records of
// the executive can embed links without the list operations.
#pragma once

#include <cstdint>

// One link of a list ring. next is the address of the next link (a link, not
// an element). prev is the address of the element that owns the previous
// link; bit 0 is set when the previous link is a list head, whose "element"
// is the phantom (head address - link offset) and whose prev value is that
// phantom + 1. A link of zeroed memory (next null) counts as unlinked.
struct CListLink {
    CListLink *next = nullptr;
    uintptr_t prev = 0;
};
static_assert(sizeof(CListLink) == 2 * sizeof(void *), "a link is two pointer-width words");
