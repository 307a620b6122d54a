// Intrusive lists against std::list as a model oracle, plus the link
// encoding that other modules read directly, and owned rings.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <random>
#include <vector>

#include "Base/rtl/List.h"
#include "TestSupport/TestSupport.h"

namespace {

// One node carries two independent links, so it can be on a list through a and on another through
// b at the same time. Two lists that share an offset compete for the same link, so a node is on at
// most one of them.
struct Node {
    uint32_t id;
    CListLink a;  // lists 0 and 1
    CListLink b;  // list 2
};

// Follows the next pointers from the first element until ListNext returns null at the head. An
// empty list gives an empty vector.
std::vector<uint32_t> Forward(const CList<Node> &list) {
    std::vector<uint32_t> ids;
    for (Node *n = ListFirst(&list); n; n = ListNext(&list, n))
        ids.push_back(n->id);
    return ids;
}

// Walks the prev words from the last element, then reverses, so the result can be compared with
// the same expected order as Forward. Elements 1, 2, 3 are collected as 3, 2, 1 and turned round.
// If Forward and Backward differ, the two directions of the ring disagree.
std::vector<uint32_t> Backward(const CList<Node> &list) {
    std::vector<uint32_t> ids;
    for (Node *n = ListLast(&list); n; n = ListPrev(&list, n))
        ids.push_back(n->id);
    std::reverse(ids.begin(), ids.end());
    return ids;
}

TEST(List, EmptyListHasATaggedHeadAndNoElements) {
    CList<Node> list(offsetof(Node, a));
    EXPECT_EQ(ListFirst(&list), nullptr);
    EXPECT_EQ(ListLast(&list), nullptr);
    EXPECT_TRUE(IntIsOdd(list.head.prev));
    EXPECT_EQ(list.head.next, &list.head);
    // The head's prev names the phantom element at (head - offset), tagged.
    EXPECT_EQ(list.head.prev, reinterpret_cast<uintptr_t>(&list.head) - offsetof(Node, a) + 1);
    EXPECT_EQ(ListLinkOffset(&list.head), offsetof(Node, a));
}

TEST(List, LinkWordsFollowTheHeadTagEncoding) {
    CList<Node> list(offsetof(Node, a));
    Node n1{1, {}, {}}, n2{2, {}, {}};
    ListPushBack(&list, &n1);
    ListPushBack(&list, &n2);
    // The address an element would have if the head were its link a. With the head at 0x1000 and
    // an offset of 8 it would be 0xFF8, and the stored word 0xFF9. Adding the offset to any
    // untagged prev word therefore reaches a link, whether the word names a node or the head.
    const uintptr_t phantom = reinterpret_cast<uintptr_t>(&list.head) - offsetof(Node, a);
    // Ring: head -> n1.a -> n2.a -> head; prev words name elements.
    EXPECT_EQ(list.head.next, &n1.a);
    EXPECT_EQ(n1.a.next, &n2.a);
    EXPECT_EQ(n2.a.next, &list.head);
    // Node addresses are even, so the low bit is free to mark that the predecessor is the head and
    // not an element.
    EXPECT_EQ(n1.a.prev, phantom + 1);
    EXPECT_EQ(n2.a.prev, reinterpret_cast<uintptr_t>(&n1));
    EXPECT_EQ(list.head.prev, reinterpret_cast<uintptr_t>(&n2));
    // The ring itself holds the offset: the link after n2.a is the head, whose prev word is &n2,
    // and &n2.a minus &n2 is the offset.
    EXPECT_EQ(ListLinkOffset(&n2.a), offsetof(Node, a));
    EXPECT_EQ(ListLinkNeighbor(&n2.a), &n1.a);
    EXPECT_EQ(ListLinkNeighbor(&n1.a), &list.head);
    // The tag is stripped here: the stored word is phantom + 1, the result is phantom.
    EXPECT_EQ(ListLinkPrev(&n1.a), phantom);
    EXPECT_EQ(ListLinkNeighborChecked(&n2.a, offsetof(Node, a)), &n1.a);
    // The ring was built at the offset of a, so checking it against the offset of b must fail
    // before a wrong address is used.
    EXPECT_ASSERTS(ListLinkNeighborChecked(&n2.a, offsetof(Node, b)));
    // A link can leave its ring without its list.
    ListLinkUnlink(&n1.a);
    EXPECT_EQ(Forward(list), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Backward(list), (std::vector<uint32_t>{2}));
}

TEST(List, SingleElementHasNoNeighboursAndUnlinksToEmpty) {
    CList<Node> list(offsetof(Node, a));
    Node n{7, {}, {}};
    ListPushFront(&list, &n);
    EXPECT_EQ(ListFirst(&list), &n);
    EXPECT_EQ(ListLast(&list), &n);
    // Both neighbours of a lone element are the head, which is reported as null and not as the
    // phantom element.
    EXPECT_EQ(ListNext(&list, &n), nullptr);
    EXPECT_EQ(ListPrev(&list, &n), nullptr);
    EXPECT_TRUE(ListIsLinked(&list, &n));
    // Unlinking also turns the element's own link into a ring of one. That is what makes the
    // repeated unlinks below harmless and lets ListIsLinked answer from the link.
    ListUnlink(&list, &n);
    EXPECT_TRUE(ListIsEmpty(&list));
    EXPECT_FALSE(ListIsLinked(&list, &n));
    // A ring of one unlinks again without touching anything.
    ListUnlink(&list, &n);
    ListLinkUnlink(&n.a);
    EXPECT_TRUE(ListIsEmpty(&list));
    EXPECT_EQ(n.a.next, &n.a);
}

TEST(List, AnElementOnTwoListsLeavesEitherAlone) {
    CList<Node> first(offsetof(Node, a)), second(offsetof(Node, b));
    Node nodes[3] = {{0, {}, {}}, {1, {}, {}}, {2, {}, {}}};
    // The second list is filled from the front, so the two orders differ, 0 1 2 against 2 1 0. An
    // operation that followed the wrong link would show in the results.
    for (Node &n : nodes) {
        ListPushBack(&first, &n);
        ListPushFront(&second, &n);
    }
    ListUnlink(&first, &nodes[1]);
    EXPECT_EQ(Forward(first), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(Forward(second), (std::vector<uint32_t>{2, 1, 0}));
    ListUnlink(&second, &nodes[0]);
    EXPECT_EQ(Forward(first), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(Backward(second), (std::vector<uint32_t>{2, 1}));
}

TEST(List, BrokenPreconditionsAreAssertions) {
    CList<Node> list(offsetof(Node, a)), unset;
    Node n{1, {}, {}}, m{2, {}, {}};
    ListPushBack(&list, &n);
    EXPECT_ASSERTS(ListInsert(&list, &n, kListBefore, &n));  // before itself
    EXPECT_ASSERTS(ListInsert(&list, &n, kListAfter, &n));
    EXPECT_ASSERTS(ListInsert(&list, nullptr, kListBefore, nullptr));
    EXPECT_ASSERTS(ListInsert(&list, &m, 3, nullptr));
    EXPECT_ASSERTS(ListInsert(&unset, &m, kListBefore, nullptr));  // offset never set
    EXPECT_ASSERTS(ListNext(&list, nullptr));
    EXPECT_ASSERTS(ListPrev(&list, nullptr));
    EXPECT_ASSERTS(ListUnlink(&list, nullptr));
    // The linked elements were threaded through a. Changing the offset now would make the list
    // look for their links in the wrong place.
    EXPECT_ASSERTS(ListInitOffset(&list, offsetof(Node, b)));  // not empty
    // 3 already has its low bit set, so tagging it could not be told apart from the untagged
    // value.
    EXPECT_ASSERTS(ListTagHead(3));
    // A reference whose link at the list's offset is on a ring of another
    // offset (here a ring of one with offset 0).
    CList<Node> other(offsetof(Node, b));
    ListLinkInit(&n.b);
    EXPECT_ASSERTS(ListInsert(&other, &m, kListBefore, &n));
    // The rejected calls must fail before they write anything, so the list still holds just its
    // one element.
    EXPECT_EQ(Forward(list), (std::vector<uint32_t>{1}));
    EXPECT_ASSERTS(ListSplice(&list, &list, nullptr, nullptr,
                              kListBefore, nullptr));
    // This list has the same offset as the source, so the equal bounds are the one rule broken by
    // the next call. The splice after it breaks another: the two lists use different links.
    CList<Node> same(offsetof(Node, a));
    EXPECT_ASSERTS(ListSplice(&same, &list, &n, &n, kListBefore, nullptr));  // start is end
    EXPECT_ASSERTS(ListSplice(&list, &other, nullptr, nullptr,
                              kListBefore, nullptr));
}

TEST(List, InsertingElsewhereMovesTheElement) {
    CList<Node> a(offsetof(Node, a)), b(offsetof(Node, a));
    Node nodes[4] = {{0, {}, {}}, {1, {}, {}}, {2, {}, {}}, {3, {}, {}}};
    for (Node &n : nodes)
        ListPushBack(&a, &n);
    // The node is taken out of its old place first: 0 1 2 3 becomes 1 2 3, then 0 goes in after 2.
    ListInsert(&a, &nodes[0], kListAfter, &nodes[2]);
    EXPECT_EQ(Forward(a), (std::vector<uint32_t>{1, 2, 0, 3}));
    // A null reference stands for the head, and before the head means at the end. Lists a and b
    // share a link, so inserting into b takes the node out of a without a being named.
    ListInsert(&b, &nodes[2], kListBefore, nullptr);
    EXPECT_EQ(Forward(a), (std::vector<uint32_t>{1, 0, 3}));
    EXPECT_EQ(Forward(b), (std::vector<uint32_t>{2}));
}

TEST(List, SpliceMovesTheRunBetweenStartAndEnd) {
    CList<Node> source(offsetof(Node, a)), target(offsetof(Node, a));
    Node nodes[6];
    for (uint32_t i = 0; i < 6; ++i) {
        nodes[i] = Node{i, {}, {}};
        // Source gets 0 1 2 3 and target gets 4 5.
        ListPushBack(i < 4 ? &source : &target, &nodes[i]);
    }
    // Start just before end: nothing moves.
    ListSplice(&target, &source, &nodes[2], &nodes[1], kListBefore, nullptr);
    EXPECT_EQ(Forward(source), (std::vector<uint32_t>{0, 1, 2, 3}));
    // Strictly between 0 and 3, after target's first element.
    ListSplice(&target, &source, &nodes[3], &nodes[0], kListAfter, &nodes[4]);
    EXPECT_EQ(Forward(source), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(Backward(source), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(Forward(target), (std::vector<uint32_t>{4, 1, 2, 5}));
    EXPECT_EQ(Backward(target), (std::vector<uint32_t>{4, 1, 2, 5}));
    // Two nulls move everything, here in front of the target's head.
    ListSplice(&target, &source, nullptr, nullptr, kListAfter,
               nullptr);
    EXPECT_TRUE(ListIsEmpty(&source));
    EXPECT_EQ(Forward(target), (std::vector<uint32_t>{0, 3, 4, 1, 2, 5}));
    EXPECT_EQ(Backward(target), (std::vector<uint32_t>{0, 3, 4, 1, 2, 5}));
}

// Random inserts, moves, unlinks and splices over three lists (two sharing
// link a, one on link b), each checked both ways against std::list.
TEST(List, RandomOperationsMatchStdList) {
    // The fixed seed makes a failure repeat at the same operation number.
    std::mt19937 random(2024);
    constexpr uint32_t kNodes = 48;
    Node nodes[kNodes];
    for (uint32_t i = 0; i < kNodes; ++i)
        nodes[i] = Node{i, {}, {}};
    CList<Node> lists[3] = {CList<Node>(offsetof(Node, a)), CList<Node>(offsetof(Node, a)),
                            CList<Node>(offsetof(Node, b))};
    // The models hold ids, not nodes, so nothing in them depends on the links under test.
    std::list<uint32_t> models[3];
    // Which of lists 0/1 holds a node on link a (-1 none); whether on list 2.
    auto whereA = [&](uint32_t id) -> int {
        for (int l = 0; l < 2; ++l)
            if (std::find(models[l].begin(), models[l].end(), id) != models[l].end())
                return l;
        return -1;
    };
    // Gives a random position in the model, or end() about one time in five and whenever the model
    // is empty. Callers turn end() into a null reference, so the head is exercised often.
    auto pick = [&](int l) -> std::list<uint32_t>::iterator {
        if (models[l].empty() || random() % 5 == 0)
            return models[l].end();  // the head
        return std::next(models[l].begin(), random() % models[l].size());
    };
    for (int op = 0; op < 20000; ++op) {
        const int l = random() % 3;
        const uint32_t id = random() % kNodes;
        // Two of the four values insert and one unlinks, which keeps the lists from running empty
        // over the long run.
        switch (random() % 4) {
        case 0: case 1: {  // insert (moving the node when already linked)
            auto ref = pick(l);
            const bool refIsHead = ref == models[l].end();
            // Inserting a node next to itself is a failed assertion, so that draw is dropped.
            if (!refIsHead && *ref == id)
                break;
            const uint32_t where = random() % 2 ? kListBefore : kListAfter;
            Node *reference = refIsHead ? nullptr : &nodes[*ref];
            ListInsert(&lists[l], &nodes[id], where, reference);
            // The model has to lose the old entry before it gains the new one, or the id would
            // appear twice. Link b is used by list 2 alone, while a node on link a may have to
            // leave either list 0 or list 1.
            if (l == 2) {
                models[2].remove(id);
            } else if (int w = whereA(id); w >= 0) {
                models[w].remove(id);
            }
            // Worked out only after the removal: had the moved id been first in the model, an
            // earlier begin() would now dangle. Before the head appends and after the head
            // prepends; otherwise the place is the reference itself or the one following it.
            auto at = refIsHead ? (where == kListBefore ? models[l].end() : models[l].begin())
                                : (where == kListBefore ? std::find(models[l].begin(), models[l].end(), *ref)
                                                        : std::next(std::find(models[l].begin(), models[l].end(), *ref)));
            models[l].insert(at, id);
            break;
        }
        case 2:  // unlink, linked or not
            if (l == 2) {
                ListUnlink(&lists[2], &nodes[id]);
                models[2].remove(id);
            } else {
                ListUnlink(&lists[0], &nodes[id]);  // any list of the same offset unlinks
                if (int w = whereA(id); w >= 0)
                    models[w].remove(id);
            }
            break;
        case 3: {  // splice a run of list s into list d (lists 0 and 1)
            // The target is the other of the two lists, because splicing a list into itself is a
            // failed assertion.
            const int s = random() % 2, d = 1 - s;
            auto start = pick(s);
            // End lies after start (the head counts as both ends).
            auto end = start == models[s].end()
                           ? pick(s)
                           : std::next(start, 1 + random() % std::distance(start, models[s].end()));
            auto ref = pick(d);
            const uint32_t where = random() % 2 ? kListBefore : kListAfter;
            // The run excludes start itself; when start is the head, the run begins at the first
            // element.
            auto first = start == models[s].end() ? models[s].begin() : std::next(start);
            std::list<uint32_t> run;
            run.splice(run.end(), models[s], first, end);
            auto at = ref == models[d].end() ? (where == kListBefore ? models[d].end() : models[d].begin())
                                             : (where == kListBefore ? ref : std::next(ref));
            // The iterators are still valid after the model's splice: both bounds lie outside the
            // run, and the target model has not changed yet.
            Node *endNode = end == models[s].end() ? nullptr : &nodes[*end];
            Node *startNode = start == models[s].end() ? nullptr : &nodes[*start];
            Node *refNode = ref == models[d].end() ? nullptr : &nodes[*ref];
            ListSplice(&lists[d], &lists[s], endNode, startNode, where, refNode);
            models[d].splice(at, run);
            break;
        }
        }
        // All three lists are compared after each operation, including those it did not name,
        // since a stray write through a shared node could damage another list. The first
        // difference ends the test.
        for (int k = 0; k < 3; ++k) {
            const std::vector<uint32_t> want(models[k].begin(), models[k].end());
            ASSERT_EQ(Forward(lists[k]), want) << "op " << op << " list " << k;
            ASSERT_EQ(Backward(lists[k]), want) << "op " << op << " list " << k;
        }
    }
    ListUnlinkAll(&lists[0]);
    EXPECT_TRUE(ListIsEmpty(&lists[0]));
    // The model was not cleared, so it still names the nodes that were on list 0 before the call.
    for (uint32_t id : models[0])
        EXPECT_FALSE(ListIsLinked(&lists[0], &nodes[id]));
    EXPECT_EQ(Forward(lists[1]), std::vector<uint32_t>(models[1].begin(), models[1].end()));
}

TEST(List, DestroyingAListUnlinksItsElements) {
    // Declared outside the block because the list's destructor writes to the element's link, so
    // the element has to outlive the list.
    Node n{1, {}, {}};
    {
        CList<Node> list(offsetof(Node, a));
        ListPushBack(&list, &n);
    }
    EXPECT_EQ(n.a.next, &n.a);
    // An array of headers goes last first, each leaving its elements alone.
    CList<Node> heads[2] = {CList<Node>(offsetof(Node, a)), CList<Node>(offsetof(Node, b))};
    ListPushBack(&heads[0], &n);
    ListPushBack(&heads[1], &n);
    ListDestroyArray(2, heads);
    EXPECT_FALSE(ListLinkIsLinked(&n.a));
    EXPECT_FALSE(ListLinkIsLinked(&n.b));
}

TEST(List, AnAbandonedListIsEmptyAndUsableWithItsElementsUntouched) {
    // Sized up front: neighbours point into the elements, so the vector must not reallocate once
    // they are linked.
    std::vector<Node> nodes(3);
    CList<Node> list(offsetof(Node, a));
    for (uint32_t i = 0; i < 3; ++i) {
        nodes[i].id = i;
        ListPushBack(&list, &nodes[i]);
    }
    // The middle element has an element on both sides, so a write to either of its words would
    // show.
    const CListLink before = nodes[1].a;
    ListAbandon(&list);
    EXPECT_TRUE(ListIsEmpty(&list));
    EXPECT_EQ(ListFirst(&list), nullptr);
    EXPECT_EQ(nodes[1].a.next, before.next) << "no element written";
    EXPECT_EQ(nodes[1].a.prev, before.prev);
    // Fresh elements list as on a new list (the old ones are never listed
    // again: their memory would be freed whole).
    Node fresh[2] = {{7, {}, {}}, {8, {}, {}}};
    ListPushBack(&list, &fresh[0]);
    ListPushBack(&list, &fresh[1]);
    EXPECT_EQ(Forward(list), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(Backward(list), (std::vector<uint32_t>{7, 8}));
    // The fresh nodes are declared after the list and so die before it. Emptying the list first
    // keeps its destructor from reaching them.
    ListUnlinkAll(&list);
}

TEST(List, PairUnlinkLeavesBothLinksRingsOfOne) {
    struct Entry {
        uint64_t key;
        CListPair pair;
    };
    // The offset runs from the start of the entry to the link inside the nested pair, so both
    // parts are added.
    CList<Entry> all(offsetof(Entry, pair) + offsetof(CListPair, first));
    CList<Entry> bucket(offsetof(Entry, pair) + offsetof(CListPair, second));
    Entry e{1, {}}, f{2, {}};
    ListPairInit(&e.pair);
    ListPairInit(&f.pair);
    for (Entry *x : {&e, &f}) {
        ListPushBack(&all, x);
        ListPushBack(&bucket, x);
    }
    // Takes the entry off both rings in one call, given only the pair and neither list.
    ListLinkPairUnlink(&e.pair);
    ListLinkPairUnlink(&e.pair);  // a second unlink changes nothing
    EXPECT_EQ(ListFirst(&all), &f);
    EXPECT_EQ(ListLast(&bucket), &f);
    EXPECT_FALSE(ListLinkIsLinked(&e.pair.first));
    EXPECT_FALSE(ListLinkIsLinked(&e.pair.second));
}

// ---------------------------------------------------------------------------
// Owned rings
// ---------------------------------------------------------------------------

std::vector<CRingLink *> RingMembers(CRingLink *start) {
    // Starts with the given link and follows next until it comes round, so a lone link gives a
    // vector of one. The cap of 100 ends the walk when a damaged ring never returns to its start.
    std::vector<CRingLink *> members;
    CRingLink *link = start;
    do {
        members.push_back(link);
        EXPECT_EQ(link->next->prev, link);
        link = link->next;
    } while (link != start && members.size() < 100);
    return members;
}

TEST(Ring, MembersJoinAtTheEndAndTakeTheOwner) {
    int buffer = 0;
    CRingLink own, x, y;
    RingInit(&own, &buffer);
    RingInit(&x, nullptr);
    RingInit(&y, nullptr);
    // Before own is the end of the ring as walked from own, so x and y keep their joining order. A
    // joining link gives up its own null owner for the ring's.
    RingLinkBefore(&x, &own);
    RingLinkBefore(&y, &own);
    EXPECT_EQ(RingMembers(&own), (std::vector<CRingLink *>{&own, &x, &y}));
    EXPECT_EQ(y.owner, &buffer);
    RingUnlink(&x);
    EXPECT_EQ(RingMembers(&own), (std::vector<CRingLink *>{&own, &y}));
    EXPECT_EQ(x.next, &x);
    EXPECT_EQ(x.owner, nullptr);
}

TEST(Ring, DissolveSplitsEveryMemberAndKeepsALoneOwner) {
    int buffer = 0;
    CRingLink lone;
    RingInit(&lone, &buffer);
    RingDissolve(&lone);
    EXPECT_EQ(lone.owner, &buffer);
    EXPECT_EQ(lone.next, &lone);

    CRingLink own, x, y;
    RingInit(&own, &buffer);
    RingInit(&x, nullptr);
    RingInit(&y, nullptr);
    RingLinkBefore(&x, &own);
    RingLinkBefore(&y, &own);
    // Any member can start the dissolve. Unlike the lone link above, members of a larger ring all
    // lose the owner, including the one that brought it.
    RingDissolve(&x);
    for (CRingLink *l : {&own, &x, &y}) {
        EXPECT_EQ(l->next, l);
        EXPECT_EQ(l->prev, l);
        EXPECT_EQ(l->owner, nullptr);
    }
}

TEST(Ring, ANullOwnerKeepsTheRingAndPassesToNewMembers) {
    int buffer = 0;
    CRingLink own, x, late;
    RingInit(&own, &buffer);
    RingInit(&x, nullptr);
    RingInit(&late, nullptr);
    RingLinkBefore(&x, &own);
    RingSetOwner(&own, nullptr);
    EXPECT_EQ(RingMembers(&own).size(), 2u);
    EXPECT_EQ(x.owner, nullptr);
    // The link joins through x, which is not the link the ring started from, and takes the ring's
    // null owner. The ring is then own, late, x.
    RingLinkBefore(&late, &x);
    EXPECT_EQ(late.owner, nullptr);
    EXPECT_EQ(RingMembers(&own).size(), 3u);
    // Setting the owner through the newest member reaches the whole ring.
    RingSetOwner(&late, &buffer);
    for (CRingLink *l : RingMembers(&own))
        EXPECT_EQ(l->owner, &buffer);
}

}  // namespace
