// Intrusive doubly linked lists and owned rings.
//
// Every element embeds one CListLink per list it can be on; the list header
// knows the byte offset of that link inside the element. The link encoding
// (see ListLink.h) lets any link be unlinked without its list, lets an element
// sit on several lists at once and needs no allocation. The hash table and
// the log walk links directly, so the encoding is fixed:
//
//   - the links of a list and its head form one ring;
//   - the owner of link L is L.next->prev with bit 0 cleared; L.next->prev
//     carries the tag exactly when L is a head;
//   - the link before L is (L.prev with bit 0 cleared) + the ring's offset;
//   - an unlinked link is a ring of one: next = L, prev = (L - offset) + 1.
//
// Elements lie at even addresses (bit 0 is the head tag). Address arithmetic
// is done in uintptr_t. Lists are not thread-safe: their owners lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/ListLink.h"

inline constexpr uintptr_t kListOffsetUnset = 0xDDDDDDDD;
// Where ListInsert and ListSplice put elements relative to the reference.
inline constexpr uint32_t kListBefore = 1;
inline constexpr uint32_t kListAfter = 2;

// ---------------------------------------------------------------------------
// Link words
// ---------------------------------------------------------------------------
inline uintptr_t PtrClearTag(uintptr_t word) {
    return word & ~uintptr_t(1);
}

inline uintptr_t IntIsOdd(uintptr_t word) {
    return word & 1;
}

inline uintptr_t ListTagHead(uintptr_t address) {
    ASSERT(!IntIsOdd(address));
    return address + 1;
}

inline void ListLinkInitOffset(CListLink *link, uintptr_t offset) {
    ASSERT((reinterpret_cast<uintptr_t>(link) & (alignof(CListLink) - 1)) == 0);
    link->next = link;
    link->prev = ListTagHead(reinterpret_cast<uintptr_t>(link) - offset);
}

inline void ListLinkInit(CListLink *link) {
    ListLinkInitOffset(link, 0);
}

// The offset of the ring the link is on, derived from its successor.
inline uintptr_t ListLinkOffset(const CListLink *link) {
    return reinterpret_cast<uintptr_t>(link) - PtrClearTag(link->next->prev);
}

// The element (or phantom head element) that owns the link before this one.
inline uintptr_t ListLinkPrev(const CListLink *link) {
    return PtrClearTag(link->prev);
}

inline CListLink *ListLinkNeighbor(const CListLink *link) {
    return reinterpret_cast<CListLink *>(ListLinkPrev(link) + ListLinkOffset(link));
}

inline CListLink *ListLinkNeighborChecked(const CListLink *link, uintptr_t offset) {
    ASSERT(ListLinkOffset(link) == offset);
    return reinterpret_cast<CListLink *>(ListLinkPrev(link) + offset);
}

// Joins the link's neighbours. The link's own words are left as they were:
// the caller re-initialises or frees it. A ring of one is left alone.
inline void ListLinkUnlink(CListLink *link) {
    if (!link->next)
        return;
    CListLink *before = ListLinkNeighbor(link);
    before->next = link->next;
    link->next->prev = link->prev;
}

// True when the link is on a ring with other links.
inline bool ListLinkIsLinked(const CListLink *link) {
    return link->next && link->next != link;
}

// ---------------------------------------------------------------------------
// Lists. CListBase is the header: the link offset and the head link, which
// behaves like the link of a phantom element at (head - offset). CList<T> is
// the same header typed by its element. Not copyable or movable: the ring
// points at the head.
// ---------------------------------------------------------------------------
struct CListBase {
    uintptr_t offset;
    CListLink head;
};

template <typename T>
struct CList : CListBase {
    CList() { ListInit(this); }
    explicit CList(uintptr_t linkOffset) { ListInitOffset(this, linkOffset); }
    ~CList() { ListDestroy(this); }
    CList(const CList &) = delete;
    CList &operator=(const CList &) = delete;
};

// Element parameters take their type from the list, so null may be passed.
template <typename T>
using ListElement = std::type_identity_t<T>;

namespace list_detail {

inline CListLink *LinkOf(const CListBase *list, const void *element) {
    return reinterpret_cast<CListLink *>(reinterpret_cast<uintptr_t>(element) + list->offset);
}

inline CListLink *LinkOrHead(CListBase *list, const void *element) {
    return element ? LinkOf(list, element) : &list->head;
}

// The element value of a prev word, or null for a tagged (head) value.
inline void *Element(uintptr_t prevWord) {
    return IntIsOdd(prevWord) ? nullptr : reinterpret_cast<void *>(prevWord);
}

inline void Init(CListBase *list, uintptr_t offset) {
    list->offset = offset;
    ListLinkInitOffset(&list->head, offset == kListOffsetUnset ? 0 : offset);
}

inline void UnlinkAll(CListBase *list) {
    const uintptr_t offset = list->offset == kListOffsetUnset ? 0 : list->offset;
    CListLink *link = list->head.next;
    while (link != &list->head) {
        CListLink *next = link->next;
        ListLinkInitOffset(link, offset);
        link = next;
    }
    ListLinkInitOffset(&list->head, offset);
}

inline void Insert(CListBase *list, void *element, uint32_t where, void *reference) {
    ASSERT(element);
    ASSERT(element != reference);
    ASSERT(list->offset != kListOffsetUnset);
    ASSERT(where == kListBefore || where == kListAfter);
    CListLink *link = LinkOf(list, element);
    CListLink *target = LinkOrHead(list, reference);
    ListLinkUnlink(link);
    if (where == kListBefore) {
        CListLink *before = ListLinkNeighborChecked(target, list->offset);
        link->next = target;
        link->prev = target->prev;
        before->next = link;
        target->prev = reinterpret_cast<uintptr_t>(element);
    } else {
        link->next = target->next;
        link->prev = target->next->prev;
        target->next->prev = reinterpret_cast<uintptr_t>(element);
        target->next = link;
    }
}

void Splice(CListBase *destination, CListBase *source, void *endElement, void *startElement, uint32_t where,
            void *reference);

}  // namespace list_detail

template <typename T>
void ListInit(CList<T> *list) {
    list_detail::Init(list, kListOffsetUnset);
}

// REQUIRES: the list is empty (or its header is zeroed memory).
template <typename T>
void ListInitOffset(CList<T> *list, uintptr_t offset) {
    ASSERT(list->head.prev == 0 || IntIsOdd(list->head.prev));
    list_detail::Init(list, offset);
}

template <typename T>
bool ListIsEmpty(const CList<T> *list) {
    return IntIsOdd(list->head.prev);
}

// Every element's link becomes a ring of one; the list is empty.
template <typename T>
void ListUnlinkAll(CList<T> *list) {
    list_detail::UnlinkAll(list);
}

// The list is empty and its elements' links are left as they stand, none
// written: for a caller about to free every element whole (a pool's blocks).
// The elements must not be unlinked or listed again.
template <typename T>
void ListAbandon(CList<T> *list) {
    list_detail::Init(list, list->offset);
}

// Unlinks every element, then the head. The header may then be freed.
template <typename T>
void ListDestroy(CList<T> *list) {
    if (!ListIsEmpty(list))
        list_detail::UnlinkAll(list);
    ListLinkUnlink(&list->head);
}

template <typename T>
T *ListFirst(const CList<T> *list) {
    return static_cast<T *>(list_detail::Element(list->head.next->next->prev));
}

template <typename T>
T *ListLast(const CList<T> *list) {
    return static_cast<T *>(list_detail::Element(list->head.prev));
}

template <typename T>
T *ListNext(const CList<T> *list, const ListElement<T> *element) {
    ASSERT(element);
    return static_cast<T *>(list_detail::Element(list_detail::LinkOf(list, element)->next->next->prev));
}

template <typename T>
T *ListPrev(const CList<T> *list, const ListElement<T> *element) {
    ASSERT(element);
    return static_cast<T *>(list_detail::Element(list_detail::LinkOf(list, element)->prev));
}

// Unlinks the element from whatever ring its link is in, then links it
// before (kListBefore) or after (kListAfter) the reference element; a null
// reference is the head, so kListBefore appends and kListAfter pushes at the
// front.
template <typename T>
void ListInsert(CList<T> *list, ListElement<T> *element, uint32_t where, ListElement<T> *reference) {
    list_detail::Insert(list, element, where, reference);
}

template <typename T>
void ListPushBack(CList<T> *list, ListElement<T> *element) {
    list_detail::Insert(list, element, kListBefore, nullptr);
}

template <typename T>
void ListPushFront(CList<T> *list, ListElement<T> *element) {
    list_detail::Insert(list, element, kListAfter, nullptr);
}

// Leaves the element's link a ring of one (offset 0).
template <typename T>
void ListUnlink(CList<T> *list, ListElement<T> *element) {
    ASSERT(element);
    CListLink *link = list_detail::LinkOf(list, element);
    ListLinkUnlink(link);
    ListLinkInit(link);
}

// True when the element's link is on a ring (this list or another at the
// same offset).
template <typename T>
bool ListIsLinked(const CList<T> *list, const ListElement<T> *element) {
    return ListLinkIsLinked(list_detail::LinkOf(list, element));
}

// Moves the source's elements strictly after start and strictly before end
// (null start and null end both mean the source head, so two nulls move all
// elements), in order, before or after the destination's reference (null =
// the destination head).
template <typename T>
void ListSplice(CList<T> *destination, CList<T> *source, ListElement<T> *endElement,
                ListElement<T> *startElement, uint32_t where, ListElement<T> *reference) {
    list_detail::Splice(destination, source, endElement, startElement, where, reference);
}

// Destroys n consecutive list headers, the last first.
template <typename T>
void ListDestroyArray(uint32_t n, CList<T> *first) {
    for (uint32_t i = n; i-- > 0;)
        ListDestroy(first + i);
}

// A record with a word of its owner and two links (the hash table keeps an
// entry's hash in the word and the entry on two lists).
struct CListPair {
    uint32_t hash;
    CListLink first;
    CListLink second;
};

inline void ListPairInit(CListPair *record) {
    ListLinkInit(&record->first);
    ListLinkInit(&record->second);
}

// Unlinks both links and leaves each a ring of one for its offset, so a
// second unlink changes nothing.
inline void ListLinkPairUnlink(CListPair *record) {
    for (CListLink *link : {&record->first, &record->second}) {
        if (!link->next)
            continue;
        const uintptr_t offset = ListLinkOffset(link);
        ListLinkUnlink(link);
        ListLinkInitOffset(link, offset);
    }
}

// ---------------------------------------------------------------------------
// Owned rings: three-word links that all name one owner. A ring has no
// separate head; the owner's own link is one of its members. A new or
// detached link is a ring of one with a null owner. The operations check
// nothing.
// ---------------------------------------------------------------------------
struct CRingLink {
    CRingLink *prev;
    CRingLink *next;
    void *owner;
};

inline void RingInit(CRingLink *link, void *owner) {
    link->prev = link->next = link;
    link->owner = owner;
}

inline void RingUnlink(CRingLink *link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    RingInit(link, nullptr);
}

// Moves link to the end of the ring that starts at member; it takes the
// member's owner.
inline void RingLinkBefore(CRingLink *link, CRingLink *member) {
    RingUnlink(link);
    link->next = member;
    link->prev = member->prev;
    link->owner = member->owner;
    member->prev->next = link;
    member->prev = link;
}

// Every link of the ring, this one first, becomes a ring of one without an
// owner. A ring of one is left alone, owner included.
inline void RingDissolve(CRingLink *link) {
    if (link->next == link)
        return;
    CRingLink *current = link;
    do {
        CRingLink *next = current->next;
        RingInit(current, nullptr);
        current = next;
    } while (current != link);
}

inline void RingSetOwner(CRingLink *link, void *owner) {
    CRingLink *current = link;
    do {
        current->owner = owner;
        current = current->next;
    } while (current != link);
}
