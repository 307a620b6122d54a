// Page navigation: the current page and each page's Next and Back links.
#include "Base/rtl/ExeBase.h"
#include "Ui/Controls/UiInterfaceStateApi.h"

CUiInterfaceState::CUiInterfaceState(uint32_t count) : m_capacity(count), m_count(count) {
    // With a count of 0 the pointer stays null; no page is valid then, so it is never indexed.
    if (count)
        m_links = static_cast<Link *>(MEM_ALLOC(sizeof(Link) * count, 0));
    ResetLinks();
}

CUiInterfaceState::CUiInterfaceState(uint32_t count, int32_t start) : CUiInterfaceState(count) {
    SetCurrent(start);
}

CUiInterfaceState::~CUiInterfaceState() {
    if (m_links)
        MemFree(m_links);
}

void CUiInterfaceState::ResetLinks() {
    // Also gives the freshly allocated links their first values.
    for (uint32_t i = 0; i < m_count; ++i)
        m_links[i] = {-1, -1};
}

int32_t CUiInterfaceState::GetNext() const {
    return GetNextOf(m_current);
}

int32_t CUiInterfaceState::GetPrev() const {
    return GetPrevOf(m_current);
}

int32_t CUiInterfaceState::GetNextOf(int32_t page) const {
    ASSERTMSG(IsValid(page), "CUiInterfaceState: no such page");
    // Tested again after the assert, so that a bad page cannot index the array if execution goes
    // on. The setters do the same.
    return IsValid(page) ? m_links[page].next : -1;
}

int32_t CUiInterfaceState::GetPrevOf(int32_t page) const {
    ASSERTMSG(IsValid(page), "CUiInterfaceState: no such page");
    return IsValid(page) ? m_links[page].prev : -1;
}

void CUiInterfaceState::SetNext(int32_t value) {
    SetNextOf(m_current, value);
}

void CUiInterfaceState::SetNextOf(int32_t page, int32_t value) {
    ASSERTMSG(IsValid(page), "CUiInterfaceState: no such page");
    ASSERTMSG(value != page, "CUiInterfaceState: a page leads to itself");
    if (IsValid(page) && value != page)
        m_links[page].next = value;
}

void CUiInterfaceState::SetPrevOf(int32_t page, int32_t value) {
    ASSERTMSG(IsValid(page), "CUiInterfaceState: no such page");
    ASSERTMSG(value != page, "CUiInterfaceState: a page returns to itself");
    if (IsValid(page) && value != page)
        m_links[page].prev = value;
}

void CUiInterfaceState::SetCurrent(int32_t page) {
    ASSERTMSG(IsValid(page), "CUiInterfaceState: no such page");
    if (IsValid(page))
        m_current = page;
}

int32_t CUiInterfaceState::Forward() {
    const int32_t next = GetNext();
    // Must come before SetCurrent, while m_current is still the page being left. From page 0 with
    // next 2, page 2 gets the previous link 0 and becomes current.
    SetPrevOf(next, m_current);
    SetCurrent(next);
    return m_current;
}

int32_t CUiInterfaceState::Back() {
    // The next links stay, so Forward can take the same way again.
    SetCurrent(GetPrev());
    return m_current;
}

uint32_t CUiInterfaceState::ReplaceCurrent(int32_t page) {
    if (page == m_current)
        return 0;
    const int32_t prev = GetPrev();
    // Replacing page 1 in the chain 0, 1 by page 3 makes 0 lead to 3 and 3 return to 0. With no
    // previous page, page gets -1 and begins the chain.
    if (IsValid(prev))
        SetNextOf(prev, page);
    SetPrevOf(page, prev);
    SetCurrent(page);
    return 1;
}
