// The market lists as the server scripts them: offers gathered in the
// pending list move whole into one of six lists, a remade item leaves every
// list it stands in (the last entry taking its place), a list index past
// the six is dropped, and the reset frees every list.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Time.h"
#include "Client/It/ItCliApi.h"
#include "ItCliMsgScope.h"

namespace {

using itmsg::Send;

std::vector<uint32_t> MarketItems(uint32_t list) {
    uint32_t count = 0, value = 0;
    const ItCliMarketEntry *entries = ItCliMarketGetList(list, &count, &value);
    std::vector<uint32_t> items;
    for (uint32_t i = 0; i < count; ++i)
        items.push_back(entries[i].item);
    return items;
}

uint32_t MarketValue(uint32_t list) {
    uint32_t count = 0, value = 0;
    ItCliMarketGetList(list, &count, &value);
    return value;
}

// The market posts of the UI messages since the last take.
std::vector<ItUi> MarketPosts(itmsg::Scope &scope) {
    std::vector<ItUi> out;
    for (const ItUi &ui : scope.TakeUi())
        if (ui.code == UI_MSG_ITEM_MARKET_LIST)
            out.push_back(ui);
    return out;
}

void Offer(std::initializer_list<uint32_t> items) {
    for (uint32_t item : items)
        Send(0x15b, {item, item * 10, item * 100, 0});
}

TEST(ItCliMarket, PendingOffersMoveWholeIntoAList) {
    itmsg::Scope scope;
    uint32_t count = 7, value = 7;
    EXPECT_EQ(ItCliMarketGetList(2, &count, &value), nullptr) << "no list before its first fill";
    EXPECT_EQ(count, 0u);

    const uint32_t before = TimeGetSeconds();
    Send(0x15b, {11, 0x80000001, 0xFFFFFFFF, 30});
    Send(0x15b, {12, 2, 3, 0});
    Send(0x15b, {13, 4, 5, 3600});
    const uint32_t after = TimeGetSeconds();
    EXPECT_TRUE(MarketPosts(scope).empty()) << "pending entries are not shown";
    Send(0x15c, {2, 0x7F});
    EXPECT_EQ(MarketPosts(scope), (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {2, 3}}}));

    const ItCliMarketEntry *entries = ItCliMarketGetList(2, &count, &value);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(value, 0x7Fu);
    EXPECT_EQ(entries[0].item, 11u);
    EXPECT_EQ(entries[0].a, 0x80000001u);
    EXPECT_EQ(entries[0].b, 0xFFFFFFFFu);
    // Listed at now - age, in seconds since 2001.
    EXPECT_GE(entries[0].listed, before - 30);
    EXPECT_LE(entries[0].listed, after - 30);
    EXPECT_GE(entries[1].listed, before);
    EXPECT_LE(entries[1].listed, after);
    EXPECT_GE(entries[2].listed, before - 3600);
    EXPECT_LE(entries[2].listed, after - 3600);

    // A second fill without offers between empties the list and keeps the
    // new value; the next offers start a new pending list.
    Send(0x15c, {2, 9});
    EXPECT_EQ(MarketPosts(scope), (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {2, 0}}}));
    EXPECT_TRUE(MarketItems(2).empty());
    EXPECT_EQ(MarketValue(2), 9u);
    Offer({21});
    Send(0x15c, {5, 1});
    EXPECT_EQ(MarketItems(5), (std::vector<uint32_t>{21}));
    EXPECT_TRUE(MarketItems(2).empty());
    EXPECT_EQ(MarketPosts(scope), (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {5, 1}}}));

    // Past the six lists: dropped, the pending offers wait for a good fill.
    Offer({31, 32});
    Send(0x15c, {6, 1});
    Send(0x15c, {0xFF, 1});
    EXPECT_TRUE(MarketPosts(scope).empty());
    Send(0x15c, {0, 4});
    EXPECT_EQ(MarketItems(0), (std::vector<uint32_t>{31, 32}));
    EXPECT_EQ(MarketPosts(scope), (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {0, 2}}}));
}

TEST(ItCliMarket, ARemadeItemLeavesEveryList) {
    itmsg::Scope scope;
    for (uint32_t id : {5u, 6u, 9u})
        itmsg::MakeItem(id, 2);
    Offer({5, 6, 7});
    Send(0x15c, {0, 0});
    Offer({9, 5, 8, 5});
    Send(0x15c, {4, 0});
    Offer({5});
    Send(0x15c, {3, 0});
    Offer({6});
    Send(0x15c, {1, 0});
    scope.TakeUi();

    // 0x163 remakes item 5: the first 5 of each list goes, the last entry
    // taking its place; a list of one entry becomes empty.
    Send(0x163, {5, 0x500, 2, 0, 0, 0, 0, 0, 10});
    EXPECT_EQ(MarketItems(0), (std::vector<uint32_t>{7, 6}));
    EXPECT_EQ(MarketItems(4), (std::vector<uint32_t>{9, 5, 8}));
    EXPECT_TRUE(MarketItems(3).empty());
    EXPECT_EQ(MarketItems(1), (std::vector<uint32_t>{6}));
    EXPECT_EQ(MarketPosts(scope), (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {0}},
                                                     {UI_MSG_ITEM_MARKET_LIST, {3}},
                                                     {UI_MSG_ITEM_MARKET_LIST, {4}}}));

    // 0x166 remakes too; 0x162 keeps the record and the lists; a remake of
    // an item the client never held leaves them.
    GamePeerRecord r(0x166);
    r.U32(6).U32(0x500).U32(2).U32(0).U32(0).U32(0).U32(0).U32(0).U32(10);
    r.U32(0x1234).U32(1).Wstr(u"\x0108\x0109", 64).U32(0);
    itmsg::Deliver(r.bytes);
    EXPECT_EQ(MarketItems(0), (std::vector<uint32_t>{7}));
    EXPECT_TRUE(MarketItems(1).empty());
    Send(0x162, {9, 0x500, 2, 0, 0, 0, 0, 0, 10});
    Send(0x163, {8, 0x500, 2, 0, 0, 0, 0, 0, 10});
    EXPECT_EQ(MarketItems(4), (std::vector<uint32_t>{9, 5, 8}));
}

TEST(ItCliMarket, ResetFreesEveryList) {
    itmsg::Scope scope;
    Offer({1});
    Send(0x15c, {1, 0});
    Send(0x15c, {4, 0});
    Offer({2, 3});
    scope.TakeUi();
    ItCliReset();
    EXPECT_EQ(MarketPosts(scope),
              (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {1}}, {UI_MSG_ITEM_MARKET_LIST, {4}}}));
    uint32_t count = 0, value = 0;
    EXPECT_EQ(ItCliMarketGetList(1, &count, &value), nullptr);
    // The pending offers went with the reset.
    Send(0x15c, {1, 0});
    EXPECT_EQ(MarketPosts(scope), (std::vector<ItUi>{{UI_MSG_ITEM_MARKET_LIST, {1, 0}}}));
}

}  // namespace
