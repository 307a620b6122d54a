// The loopback world's account as the front end meets it: the auth
// server's script for the road's account (tests/Net/Peer/LoginRoad.h),
// which logs in with account state 0, login region 0, the agreement
// version 17 accepted and no second login factor, and lists "Hero"
// (profession 1) and "Mirel" (profession 2), both last on map
// kWorldGameMap, with one extra slot (three slots). After the login it
// answers whatever the player does next, in any order: the purchase
// information (flags 0), the change of character, the play that travels to
// map kWorldGameMap (the world's game at 127.N.0.5) and the travel to the
// creation server (WorldCreate.h at 127.N.0.6), after which the created
// character is listed and selected. The in-game store opens (result 0),
// lists the prices of a few product codes in currency 1 (kWorldStoreCodes),
// prices a cart, takes an order (number kWorldStoreOrderNumber) and a store
// login, and closes; the script counts and logs each of these requests. Listed
// only when asked, "Shopper" plays at the world's merchant (WorldShop.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "MsgPeer.h"
#include "WorldNet.h"

inline const uint32_t kWorldCreateIp = WorldIp(6);
// The name the road's creation gives its character.
inline constexpr char16_t kWorldCreatedName[] = u"Second Hero";

// A version-6 character summary: no items, last on mapId, the appearance
// word naming profession, campaign 1.
MsgPeerBytes WorldSummary(uint32_t mapId, uint32_t profession);

// The store's product codes the script prices: each at 1.5 times its
// code in currency 1 (group 0), no other price.
inline constexpr uint32_t kWorldStoreCodes[] = {1, 2, 13, 15};

// The order number the script gives every order it takes.
inline constexpr uint32_t kWorldStoreOrderNumber = 4242;

// The store requests the script answered, counted as they come, and what
// the orders and store logins said. While unlinked is set, the store's open
// answers 176 (the account has no store account yet), and a store login
// links it again.
struct WorldStoreCounts {
    std::atomic<uint64_t> opened{0};  // store start (29)
    std::atomic<uint64_t> priced{0};  // price lists (39, or 48 for a guest)
    std::atomic<uint64_t> closed{0};  // store close (45)
    std::atomic<uint64_t> carts{0};   // cart prices asked (43)
    std::atomic<uint64_t> orders{0};  // orders placed (54)
    std::atomic<uint64_t> logins{0};  // store logins (36)
    std::atomic<bool> unlinked{false};

    // One line a request decoded: "order ..." or "login ...".
    void Note(const std::string &line) {
        std::lock_guard<std::mutex> hold(lock);
        text += (text.empty() ? "" : "; ") + line;
    }
    std::string Text() {
        std::lock_guard<std::mutex> hold(lock);
        return text;
    }

private:
    std::mutex lock;
    std::string text;
};

// The auth server's script. game: the game server the change of character
// names (the login road's); mission: the world's game; create: the creation
// server.
// store: where the store requests are counted (may be null). shop: when
// given, the account also lists "Shopper" (WorldShop.h), whose play
// travels to that server.
std::vector<MsgPeerStep> WorldAccountScript(const ExeNetAddr &game, const ExeNetAddr &mission,
                                            const ExeNetAddr &create,
                                            std::shared_ptr<WorldStoreCounts> store = nullptr,
                                            const ExeNetAddr *shop = nullptr);
