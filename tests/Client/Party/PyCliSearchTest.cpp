// The party search list as the server fills it: listings by id with their
// change masks, the own listing, the two link sets and their trimming, the
// skip over empty slots, the reset that keeps the own id and the links, and
// listing ids that would grow the list without end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliSearch.h"
#include "PyCliMsgScope.h"
#include "TestSupport/TestSupport.h"

namespace {

using pymsg::Scope;
using pymsg::Send;
using pymsg::Ui;
using pymsg::Word;

// Sends one listing as the server would and returns 1 while the connection stays. The fixed fields
// all differ from one another, so two fields swapped in decoding would show. Sending the same id
// again rewrites the listing.
int PsListing(uint32_t id, uint32_t valueA = 1, uint32_t valueB = 2, const std::u16string &name = u"Vendral") {
    return pymsg::Deliver(GamePeerRecord(0x1df)
                              .U32(id).U32(0x1234).U32(0x81).U32(0x82).U32(0x83).U32(valueA).U32(valueB)
                              .Wstr(u"Tolvaric", 32).Wstr(name, 20).U32(0x84).U32(0x85).U32(0x86).U32(0xC0000001)
                              .bytes);
}

// Collects the ids in slot order by walking the cursor from 0. After entry 40 the cursor must be
// 41, so the next call starts behind it and the walk ends.
std::vector<uint32_t> PsListed() {
    std::vector<uint32_t> ids;
    uint32_t cursor = 0;
    while (const PyCliSearchEntry *e = PyCliSearchNext(&cursor)) {
        EXPECT_EQ(cursor, e->id + 1) << "the cursor passes the entry";
        ids.push_back(e->id);
    }
    return ids;
}

const PyCliSearch *PsSearch() {
    return PyCliGetContext()->search;
}

TEST(PyCliSearch, ListingsAreStoredChangedAndRemovedByTheirMasks) {
    Scope scope;
    ASSERT_EQ(PsListing(3), 1);
    const PyCliSearchEntry *entry = PyCliSearchGetEntry(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(scope.TakeUi(), (std::vector<Ui>{{UI_MSG_PARTY_SEARCH_ADDED, {Word(entry)}, {}}}));
    // Every field where the server put it.
    EXPECT_EQ(entry->id, 3u);
    EXPECT_EQ(entry->number, 0x1234u);
    EXPECT_EQ(entry->byte1, 0x81u);
    EXPECT_EQ(entry->byte2, 0x82u);
    EXPECT_EQ(entry->byte3, 0x83u);
    EXPECT_EQ(entry->valueA, 1u);
    EXPECT_EQ(entry->valueB, 2u);
    EXPECT_EQ(std::u16string(entry->description), u"Tolvaric");
    EXPECT_EQ(std::u16string(entry->name), u"Vendral");
    EXPECT_EQ(entry->byte4, 0x84u);
    EXPECT_EQ(entry->byte5, 0x85u);
    EXPECT_EQ(entry->byte6, 0x86u);
    EXPECT_EQ(entry->value, 0xC0000001u);

    // The rows run in order and each starts from what the one before left. The "same values" row
    // posts nothing only because the first row stored 1 and 2. In the masks 0 means the whole
    // listing, 1 the bytes, 4 value A and 2 value B, so a change of both gives 4 + 2 = 6.
    const struct {
        const char *what;
        std::function<void()> send;
        std::vector<Ui> ui;
    } rows[] = {
        {"the listing rewritten whole", [] { PsListing(3, 1, 2, u"Vd"); },
         {{UI_MSG_PARTY_SEARCH_CHANGED, {Word(entry), 0}, {}}}},
        {"two bytes written", [] { Send(0x1e2, {3, 9, 10}); }, {{UI_MSG_PARTY_SEARCH_CHANGED, {Word(entry), 1}, {}}}},
        {"the same values: nothing", [] { Send(0x1e4, {3, 1, 2}); }, {}},
        {"value A changed", [] { Send(0x1e4, {3, 5, 2}); }, {{UI_MSG_PARTY_SEARCH_CHANGED, {Word(entry), 4}, {}}}},
        {"value B changed", [] { Send(0x1e4, {3, 5, 6}); }, {{UI_MSG_PARTY_SEARCH_CHANGED, {Word(entry), 2}, {}}}},
        {"both changed", [] { Send(0x1e4, {3, 7, 8}); }, {{UI_MSG_PARTY_SEARCH_CHANGED, {Word(entry), 6}, {}}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.send();
        EXPECT_EQ(scope.TakeUi(), row.ui);
    }
    // The rows compare against the address taken at the first arrival, so a rewrite has to reuse
    // the entry and not allocate a new one.
    EXPECT_EQ(PyCliSearchGetEntry(3), entry) << "changed in place";
    EXPECT_EQ(std::u16string(entry->name), u"Vd");
    EXPECT_EQ(entry->byte2, 9u);
    EXPECT_EQ(entry->byte3, 10u);
    EXPECT_EQ(entry->valueA, 7u);
    EXPECT_EQ(entry->valueB, 8u);

    Send(0x1e1, {3});
    EXPECT_EQ(scope.TakeUi(), (std::vector<Ui>{{UI_MSG_PARTY_SEARCH_REMOVED, {3}, {}}})) << "no links to remove";
    EXPECT_EQ(PyCliSearchGetEntry(3), nullptr);
    EXPECT_TRUE(PsListed().empty());
}

TEST(PyCliSearch, AFarIdGrowsTheListWithEmptySlotsThatNextSkips) {
    Scope scope;
    PsListing(2);
    PsListing(0xFFFF);  // the largest id a 16-bit field carries
    PsListing(40);
    // Slots run from 0 to the largest id, so id 0xFFFF makes 0x10000 of them. The later listing 40
    // fills a slot already there and adds none.
    EXPECT_EQ(PsSearch()->entries.count, 0x10000u);
    // The order follows the slots and not the arrival, so 40 comes before 0xFFFF although it was
    // sent last.
    EXPECT_EQ(PsListed(), (std::vector<uint32_t>{2, 40, 0xFFFF}));
    EXPECT_EQ(PyCliSearchGetEntry(41), nullptr);
    EXPECT_EQ(PyCliSearchGetEntry(0x10000), nullptr) << "beyond the list";
    uint32_t cursor = 0x10000;
    EXPECT_EQ(PyCliSearchNext(&cursor), nullptr);
}

TEST(PyCliSearch, LinksCountOnlyWhenTheyTouchTheOwnListing) {
    Scope scope;
    for (uint32_t id : {1u, 5u, 33u, 70u})
        PsListing(id);
    // The own listing is set before any link arrives, because a link is sorted into outgoing or
    // incoming by which of its sides is listing 5.
    Send(0x1e0, {5});
    EXPECT_EQ(PyCliSearchGetOwnId(), 5u);
    scope.TakeUi();
    const struct {
        const char *what;
        uint32_t code, a, b;
        std::vector<Ui> ui;
    } rows[] = {
        {"own to 70: outgoing", 0x1dd, 5, 70, {{UI_MSG_PARTY_SEARCH_OUTGOING_ADDED, {70}, {}}}},
        {"33 to own: incoming", 0x1dd, 33, 5, {{UI_MSG_PARTY_SEARCH_INCOMING_ADDED, {33}, {}}}},
        {"1 to own: incoming", 0x1dd, 1, 5, {{UI_MSG_PARTY_SEARCH_INCOMING_ADDED, {1}, {}}}},
        {"neither side the own listing", 0x1dd, 1, 33, {}},
        {"neither side, removed", 0x1de, 1, 33, {}},
        {"own to 70 removed", 0x1de, 5, 70, {{UI_MSG_PARTY_SEARCH_LINK_REMOVED, {70}, {}}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Send(row.code, {row.a, row.b});
        EXPECT_EQ(scope.TakeUi(), row.ui);
    }
    EXPECT_EQ(PyCliSearchIsIncoming(33), 1u);
    EXPECT_EQ(PyCliSearchIsIncoming(1), 1u);
    EXPECT_EQ(PyCliSearchIsIncoming(5), 0u);
    EXPECT_EQ(PyCliSearchIsOutgoing(70), 0u);
    EXPECT_EQ(PsSearch()->outgoingLinks.count, 0u) << "the last word's last bit cleared: no words left";
    // Each word holds 32 ids: 33 is bit 1 of word 1 and 1 is bit 1 of word 0, so two words are in
    // use. On the outgoing side 70 needed three words, and clearing it left them all zero, so all
    // were trimmed.
    EXPECT_EQ(PsSearch()->incomingLinks.count, 2u);
    EXPECT_EQ(PyCliSearchIsIncoming(0xFFFF), 0u) << "a bit beyond the words reads 0";

    // Removing a linked listing clears its bit and says so first; 33 was
    // the highest bit, so its word goes too.
    Send(0x1e1, {33});
    EXPECT_EQ(scope.TakeUi(),
              (std::vector<Ui>{{UI_MSG_PARTY_SEARCH_LINK_REMOVED, {33}, {}}, {UI_MSG_PARTY_SEARCH_REMOVED, {33}, {}}}));
    EXPECT_EQ(PyCliSearchIsIncoming(33), 0u);
    // Only the bit of listing 1 is left, and it lies in word 0.
    EXPECT_EQ(PsSearch()->incomingLinks.count, 1u);

    // The reset of a left game frees the listings and keeps the own id and
    // the links; a new own id empties the links.
    PyCliReset();
    EXPECT_TRUE(PsListed().empty());
    EXPECT_EQ(PyCliSearchGetOwnId(), 5u);
    EXPECT_EQ(PyCliSearchIsIncoming(1), 1u);
    EXPECT_TRUE(scope.TakeUi().empty());
    Send(0x1e0, {6});
    EXPECT_EQ(scope.TakeUi(), (std::vector<Ui>{{UI_MSG_PARTY_SEARCH_OWN_SET, {6}, {}}}));
    EXPECT_EQ(PyCliSearchIsIncoming(1), 0u);
    EXPECT_EQ(PsSearch()->incomingLinks.count, 0u);
}

TEST(PyCliSearch, ListingsNotPresentOrBeyondTheBoundAreLoggedAndDropped) {
    Scope scope;
    // Listing 4 makes the list five slots long, 0 to 4. Ids 2 and 3 are then empty slots inside
    // the list, while 9 and 900 lie beyond it, and the rows use both kinds.
    PsListing(4);
    Send(0x1e0, {4});
    scope.TakeUi();
    const struct {
        const char *what;
        std::function<int()> send;
    } rows[] = {
        {"listing id 0x7fffffff", [] {
             // The handler is called directly because the message field carries 16 bits and could
             // not hold this id. The fixed 1 stands for the connection result that the other rows
             // get from Send.
             PyCliOnMsg1df(0x7fffffff, 0, 0, 0, 0, 0, 0, u"", u"", 0, 0, 0, 0);
             return 1;
         }},
        {"listing id at the bound", [] {
             PyCliOnMsg1df(kPyCliMaxListingId, 0, 0, 0, 0, 0, 0, u"", u"", 0, 0, 0, 0);
             return 1;
         }},
        {"bytes of a listing beyond the list", [] { return Send(0x1e2, {900, 1, 1}); }},
        {"values of an empty slot", [] { return Send(0x1e4, {2, 1, 1}); }},
        {"an empty slot removed", [] { return Send(0x1e1, {3}); }},
        {"a link to a listing absent", [] { return Send(0x1dd, {4, 9}); }},
        {"a link from a listing absent", [] { return Send(0x1dd, {9, 4}); }},
        {"an unlink of a listing absent", [] { return Send(0x1de, {4, 9}); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh capture for each row makes sure that the line found was written by that row and
        // not by an earlier one.
        LogCapture log;
        EXPECT_EQ(row.send(), 1) << "the connection stays";
        EXPECT_NE(log.Take(), "") << "a line names what was dropped";
        EXPECT_TRUE(scope.TakeUi().empty());
    }
    EXPECT_EQ(PsSearch()->entries.count, 5u) << "no id grew the list";
    EXPECT_EQ(PsListed(), std::vector<uint32_t>{4});
    EXPECT_EQ(PsSearch()->outgoingLinks.count, 0u);
    EXPECT_EQ(PsSearch()->incomingLinks.count, 0u);
}

}  // namespace
