// The store tests' recorder of store messages: each message as a flat row,
// its code and its record's words (the value itself for a value, nothing
// for none), read through the messages' own payload types.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Store/StoreInt.h"

struct StoreRow {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const StoreRow &) const = default;
};
inline std::ostream &operator<<(std::ostream &out, const StoreRow &row) {
    out << std::hex << "{0x" << row.code << std::dec << ":";
    for (uint32_t w : row.words)
        out << " " << w;
    return out << "}";
}
using StoreRows = std::vector<StoreRow>;

// Installed for its scope: the store's messages go to it instead of the
// frames.
class StorePosts {
public:
    StorePosts() {
        s_current = this;
        StoreSetPostForTest(&Post);
    }
    ~StorePosts() {
        StoreSetPostForTest(nullptr);
        s_current = nullptr;
    }
    StorePosts(const StorePosts &) = delete;
    StorePosts &operator=(const StorePosts &) = delete;

    StoreRows Take() { return std::exchange(m_rows, {}); }

private:
    static void Post(uint32_t code, uintptr_t word) {
        StoreRow row{code, {}};
        switch (code) {
        case STORE_MSG_CART_QUANTITY: {
            const StoreCartQuantityMsg *m = UiArg<STORE_MSG_CART_QUANTITY>(word);
            row.words = {m->id, m->quantity};
            break;
        }
        case STORE_MSG_CART_RELOCALISED: {
            const StoreCartRelocalisedMsg *m = UiArg<STORE_MSG_CART_RELOCALISED>(word);
            row.words = {m->oldId, m->newId};
            break;
        }
        case STORE_MSG_CART_REMOVED:
            row.words = {uint32_t(UiArg<STORE_MSG_CART_REMOVED>(word))};
            break;
        case STORE_MSG_CART_REFRESHED:
        case STORE_MSG_CATALOG_RESET:
        case STORE_MSG_BUSY:
        case STORE_MSG_SHOW_PROMO:
        case STORE_MSG_LINK_SHOWN:
            EXPECT_EQ(word, 0u) << "a store message without data";
            break;
        default:
            row.words = {uint32_t(word)};
            break;
        }
        s_current->m_rows.push_back(row);
    }

    StoreRows m_rows;
    static inline StorePosts *s_current = nullptr;
};

// Installed for its scope: the store's messages are written down as
// {code, word} and then go on to the frames, for the tests of the store's
// windows, whose parts hear each other.
class StoreSeenPosts {
public:
    using Seen = std::vector<std::pair<uint32_t, uintptr_t>>;
    StoreSeenPosts() {
        s_current = this;
        StoreSetPostForTest(&Post);
    }
    ~StoreSeenPosts() {
        StoreSetPostForTest(nullptr);
        s_current = nullptr;
    }
    StoreSeenPosts(const StoreSeenPosts &) = delete;
    StoreSeenPosts &operator=(const StoreSeenPosts &) = delete;

    bool Has(uint32_t code, uintptr_t word) const {
        for (const auto &[c, w] : seen) {
            if (c == code && w == word)
                return true;
        }
        return false;
    }
    // The posts of the codes given, in order.
    Seen Of(std::initializer_list<uint32_t> codes) const {
        Seen out;
        for (const auto &post : seen) {
            for (uint32_t c : codes) {
                if (post.first == c)
                    out.push_back(post);
            }
        }
        return out;
    }

    Seen seen;

private:
    static void Post(uint32_t code, uintptr_t word) {
        s_current->seen.push_back({code, word});
        FrSendUiMsg(code, word, nullptr);
    }
    static inline StoreSeenPosts *s_current = nullptr;
};

// The preferences loaded from nothing, saved nowhere (the dialog frame
// reads them), for the windows under test; and unloaded again.
inline void StoreLoadPrefs() {
    static constexpr PrefSaveHooks kHooks = {
        [] { return uint32_t(0); },
        [](uint32_t, float) {},
        [](uint32_t) {},
    };
    PrefResetForTest();
    PrefSetSaveHooksForTest(&kHooks);
    PrefLoad();
}
inline void StoreUnloadPrefs() {
    PrefSetSaveHooksForTest(nullptr);
    PrefResetForTest();
}
