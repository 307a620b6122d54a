// The store windows' fixture: the selectable controls' headless frames with
// the preferences loaded (the dialog frame reads them), the price tables and
// the network client's session empty, and a parent that holds the cart as
// the store window does (it answers STORE_MSG_GET_CART) and writes down the
// web addresses opened and the flights its children announce.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Net/gc/GcApi.h"
#include "Net/gc/GcPriv.h"
#include "StoreTestSupport.h"

class StoreFrameFixture : public CtlSelectFixture {
protected:
    void SetUp() override {
        CtlSelectFixture::SetUp();
        StoreLoadPrefs();
        GcSessionResetForTest();
        StoreResetPricesForTest();
        StoreCartInit(&cart);
        StoreFileSetOpsForTest(&kNoFiles);
        FrRegisterMsg(parent, STORE_MSG_GET_CART);
        FrRegisterMsg(parent, UI_MSG_OPEN_URL);
        also = [this](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc != 1 || msg->frame != parent)
                return std::nullopt;
            if (msg->id == STORE_MSG_GET_CART) {
                *static_cast<StoreCart **>(out) = &cart;
                return 0;
            }
            if (msg->id == UI_MSG_OPEN_URL) {
                opened.push_back(UiArg<UI_MSG_OPEN_URL>(value));
                return 0;
            }
            if (msg->id == kFrMsgNotifyChild)
                return Heard(*UiArg<kFrMsgNotifyChild>(value));
            return std::nullopt;
        };
    }
    void TearDown() override {
        CtlSelectFixture::TearDown();
        StoreFileReleaseAll();
        StoreFileSetOpsForTest(nullptr);
        StoreUnloadPrefs();
        ConstClearTestRowsForTest();
        GcSessionResetForTest();
        StoreResetPricesForTest();
    }

    // A child's notification to the parent; an answer ends it there.
    virtual std::optional<uintptr_t> Heard(const FrNotifyRecord &n) {
        if (n.code == kStoreDetailsAdded && n.data)
            flights.push_back(*reinterpret_cast<const StoreFlyRecord *>(n.data));
        return std::nullopt;
    }

    // A product as the data holds it, with texts and a first picture of the
    // test's own, and another display kind, most quantity and (below 99)
    // store region.
    static void Supply(uint32_t e, uint32_t kind, uint32_t maxQuantity = 1, uint32_t variant = 99) {
        StoreProduct row = *ConstGetStoreItem(e);
        if (variant != 99)
            row.variant = variant;
        row.imageLayout = kind;
        row.maxQuantity = uint8_t(maxQuantity);
        row.unreadTextId1 = 40000 + e;
        row.unreadTextId2 = 41000 + e;
        row.images[0] = 350000 + e;
        ConstSupplyStoreItemForTest(e, row);
    }
    // The price list: every currency's price of the product's code (and
    // its price by phone, table 3).
    void Price(uint32_t e, uint32_t currency, const float prices[4], const float *phone = nullptr) {
        auto list = std::make_unique<GcCatalogRecord>();
        list->a = currency;
        list->b = 1;
        list->count = 1;
        list->ids[0] = StoreProductCode(e);
        for (uint32_t c = 0; c < 4; ++c) {
            std::memcpy(&list->groups[0][c][0], &prices[c], 4);
            if (phone)
                std::memcpy(&list->groups[1][c][0], &phone[c], 4);
        }
        StoreSetPriceList(&cart, *list);
    }
    static bool Shown(HFrame frame, uint32_t child) {
        return FrIsVisible(FrGetChild(frame, int32_t(child))) != 0;
    }
    static bool Enabled(HFrame frame, uint32_t child) {
        return FrIsEnabled(FrGetChild(frame, int32_t(child))) != 0;
    }

    StoreCart cart;
    std::vector<std::string> opened;
    std::vector<StoreFlyRecord> flights;

    // The account's content: a mask of campaigns and the like.
    static void Account(uint32_t mask) {
        const uint32_t masks[2] = {mask, 0};
        const uint32_t second[2] = {0, 0};
        GcSetContent(0, nullptr, masks, second);
    }

private:
    // The store's pictures never arrive.
    static constexpr StoreFileOps kNoFiles = {
        [](uint32_t, const uint32_t *, uint32_t) {},
        [](uint32_t, uint32_t, uint32_t *) -> HFile { return nullptr; },
        [](HFile) -> uint32_t { return 0; },
        [](HFile) {},
    };
};
