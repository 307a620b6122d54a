// Page navigation of the multi-page windows (the account wizards, the
// store's checkout): pages numbered 0 .. count-1, the current page (-1
// before one is set) and, for each page, the page Next leads to and the page
// Back returns to (-1 for none). A next link may also hold a number at or
// above count: a window's marker that the current page may be submitted
// (enabling its submit button); it is never moved to.
//
// A window keeps one by value and decides what each page shows. After
// construction the object draws, sends and allocates nothing.
//
// Invariants: no link of a page names the page itself; the current page is
// -1 or valid. Preconditions are programming contracts, asserted.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

class CUiInterfaceState {
public:
    // Every link -1, the current page -1.
    explicit CUiInterfaceState(uint32_t count);
    // As above, then SetCurrent(start).
    CUiInterfaceState(uint32_t count, int32_t start);
    ~CUiInterfaceState();
    CUiInterfaceState(const CUiInterfaceState &) = delete;
    CUiInterfaceState &operator=(const CUiInterfaceState &) = delete;

    // Both links of every page -1; the current page stays.
    void ResetLinks();

    int32_t GetCurrent() const { return m_current; }
    // The links of the current page. REQUIRES: a current page.
    int32_t GetNext() const;
    int32_t GetPrev() const;
    // REQUIRES: IsValid(page).
    int32_t GetNextOf(int32_t page) const;
    int32_t GetPrevOf(int32_t page) const;
    // 1 when page, taken as an unsigned number, is below count; -1 never is.
    uint32_t IsValid(int32_t page) const { return uint32_t(page) < m_count ? 1 : 0; }

    // Any value is stored (-1, a marker at or above count).
    // REQUIRES: a current page; value differs from it.
    void SetNext(int32_t value);
    // REQUIRES: IsValid(page), value != page.
    void SetNextOf(int32_t page, int32_t value);
    void SetPrevOf(int32_t page, int32_t value);

    // Makes a valid page current; no link changes. REQUIRES: IsValid(page).
    void SetCurrent(int32_t page);
    // To the next page, which learns the way back; the new current page.
    // REQUIRES: the current page's next link is valid.
    int32_t Forward();
    // To the previous page; no link changes. REQUIRES: a valid previous link.
    int32_t Back();
    // Puts page in the current one's place in the chain: the previous page's
    // next link (when it is valid) and page's previous link follow; page's
    // own next link and the replaced page's links stay. 0 when page was
    // current already (nothing changes), else 1.
    uint32_t ReplaceCurrent(int32_t page);

private:
    struct Link {
        int32_t next, prev;
    };
    int32_t m_current = -1;
    Link *m_links = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};
