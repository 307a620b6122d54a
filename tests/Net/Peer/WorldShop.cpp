#include "WorldShop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "AuthPeer.h"
#include "WorldGame.h"

namespace {

constexpr uint32_t kCodeMask = 0x7FFF;
constexpr uint32_t kBackpackKind = 1;  // a carried bag
constexpr uint32_t kBackpackSlots = 20;
constexpr uint32_t kMaterialType = 11;
constexpr uint32_t kWeaponType = 2;
constexpr uint32_t kStackable = 0x80000;
// The item records name their items by text ids; the road has no string
// files, so which ids matters to nobody.
constexpr uint32_t kFirstNameText = 4001;
constexpr uint32_t kMerchantNameText = 4000;
constexpr uint32_t kBuyPage = 1;
constexpr uint32_t kSellPage = 11;
constexpr uint32_t kRefusedCode = 8;
// The merchant stands in the group the client shows as neutral, whose
// default action is to talk.
constexpr uint32_t kNeutralGroup = 0x6E6F6E63;

uint32_t FloatBits(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

uint32_t Word(const MsgPeerBytes &record, size_t index) {
    uint32_t v = 0;
    if (record.size() >= 4 * index + 4)
        memcpy(&v, record.data() + 4 * index, 4);
    return v;
}

// An encoded text of one text id below the first digit's range.
std::u16string TextOfId(uint32_t id) {
    return std::u16string{char16_t(0x100 + id)};
}

struct Good {
    uint32_t item, type, value, flags;
};
const Good kGoods[] = {{kWorldShopMaterial, kMaterialType, kWorldShopMaterialValue, kStackable},
                       {kWorldShopWeapon, kWeaponType, kWorldShopWeaponValue, 0}};

// An item's record with its details (0x166: made without telling the
// windows), of quantity.
MsgPeerBytes ItemRecord(uint32_t item, uint32_t type, uint32_t value, uint32_t flags, uint32_t quantity) {
    return AuthRecord(0x166).Int(item).Int(0).Int(type).Int(0).Int(0).Int(0).Int(0).Int(flags).Int(value).Int(0)
        .Int(quantity).Str(TextOfId(kFirstNameText + item % 100), 64).Array(nullptr, 0, 64, 4).Int(0);
}

// What the server keeps of one client: the gold, each carried item's
// {value, quantity} and slot, the next item id.
struct ShopState {
    uint32_t gold = kWorldShopGold;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> carried;  // item -> {value, quantity}
    std::map<uint32_t, uint32_t> slots;                          // item -> slot of bag 0
    uint32_t nextItem = kWorldShopFirstBought;
    uint32_t FreeSlot() const {
        for (uint32_t s = 0; s < kBackpackSlots; ++s) {
            bool used = false;
            for (const auto &[item, slot] : slots)
                used = used || slot == s;
            if (!used)
                return s;
        }
        return kBackpackSlots;
    }
};

WorldGamePlan ShopPlan() {
    // The world's game's map and start, in an outpost, with its own agents
    // and nothing of the game's script.
    WorldGamePlan p = WorldGamePlanGet();
    p.map = kWorldShopMap;
    p.instanceType = 0;
    p.gear.clear();
    p.blows.clear();
    p.deaths.clear();
    p.looks.clear();
    const float north = 3.14159265f / 2;
    // The merchant stands ahead of the start and to its right, facing it,
    // where the player's own avatar does not cover it.
    p.agents = {
        {kWorldShopperAgent, 0x30000000 + p.ownPlayer, "Shopper", p.startX, p.startY, north, 20.0f, {}},
        {kWorldMerchantAgent, 0x20000000 + 1, "Merchant", 80.0f, -170.0f, -north, 20.0f, {}, kNeutralGroup,
         kMerchantNameText},
    };
    return p;
}

std::vector<MsgPeerBytes> Refused(uint32_t page) {
    return {AuthRecord(0xc7).Int(page).Int(kRefusedCode)};
}

// 83 {kind, gold given, count given, [16], byte count, [16 bytes], gold
// received, count received, [16], byte count, [16 bytes]}.
std::vector<MsgPeerBytes> Buy(ShopState *state, const MsgPeerBytes &r) {
    const uint32_t kind = Word(r, 1), total = Word(r, 2), given = Word(r, 3), received = Word(r, 26);
    const uint32_t good = Word(r, 27), quantity = Word(r, 44) & 0xFF;
    const Good *g = nullptr;
    for (const Good &candidate : kGoods)
        if (candidate.item == good)
            g = &candidate;
    const uint32_t slot = state->FreeSlot();
    if (kind != kBuyPage || given != 0 || received != 1 || !g || quantity == 0 || total != g->value * 2 * quantity ||
        total > state->gold || slot >= kBackpackSlots || (quantity > 1 && !(g->flags & kStackable)))
        return Refused(kBuyPage);
    const uint32_t item = state->nextItem++;
    state->gold -= total;
    state->carried[item] = {g->value, quantity};
    state->slots[item] = slot;
    return {ItemRecord(item, g->type, g->value, g->flags, quantity),
            AuthRecord(0x141).Int(kWorldShopperAgent).Int(item).Int(kWorldShopBackpack).Int(slot),
            AuthRecord(0x152).Int(kWorldShopperAgent).Int(total), AuthRecord(0xcd).Int(kBuyPage)};
}

// 80 {kind, gold given, count given, [16], gold received, count, [16]}.
std::vector<MsgPeerBytes> Sell(ShopState *state, const MsgPeerBytes &r) {
    const uint32_t kind = Word(r, 1), goldGiven = Word(r, 2), given = Word(r, 3), item = Word(r, 4);
    const uint32_t gold = Word(r, 20), received = Word(r, 21);
    const auto found = state->carried.find(item);
    if (kind != kSellPage || goldGiven != 0 || given != 1 || received != 0 || found == state->carried.end() ||
        gold != found->second.first * found->second.second)
        return Refused(kSellPage);
    state->carried.erase(found);
    state->slots.erase(item);
    state->gold += gold;
    return {AuthRecord(0x150).Int(kWorldShopperAgent).Int(item), AuthRecord(0x143).Int(kWorldShopperAgent).Int(gold),
            AuthRecord(0xcd).Int(kSellPage)};
}

}  // namespace

MsgPeerBytes WorldShopOpening() {
    return WorldGameOpening(kWorldShopMap);
}

MsgPeerBytes WorldShopTravelReply(uint32_t serial, const ExeNetAddr &shop) {
    return WorldGameTravelReply(serial, shop, kWorldShopMap);
}

std::vector<MsgPeerStep> WorldShopScript(std::shared_ptr<MsgPeerRecordLog> log) {
    std::vector<MsgPeerStep> s = WorldGameEntry(ShopPlan());
    // Shopper's agent reported as the client's own character (value bit 0):
    // the avatars take it as the player's, whose distance the world's picks
    // measure from.
    s.push_back(MsgPeerSend(AuthRecord(35).Int(kWorldShopperAgent).Int(1)));
    // The own inventory: the backpack as bag 0, the gold, the carried
    // items in its first slots; the goods' records, which nobody holds.
    s.push_back(MsgPeerSend(AuthRecord(0x147).Int(kWorldShopperAgent).Int(0)));
    s.push_back(MsgPeerSend(AuthRecord(0x142).Int(kWorldShopperAgent).Int(kBackpackKind).Int(0).Int(kWorldShopBackpack)
                                .Int(kBackpackSlots).Int(0)));
    s.push_back(MsgPeerSend(AuthRecord(0x143).Int(kWorldShopperAgent).Int(kWorldShopGold)));
    auto state = std::make_shared<ShopState>();
    // The carried items: a material like the merchant's and a weapon.
    const Good carried[2] = {{kWorldShopCarried[0], kMaterialType, 3, kStackable},
                             {kWorldShopCarried[1], kWeaponType, 25, 0}};
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t quantity = i == 0 ? 7 : 1;
        s.push_back(MsgPeerSend(ItemRecord(carried[i].item, carried[i].type, carried[i].value, carried[i].flags,
                                           quantity)));
        s.push_back(MsgPeerSend(
            AuthRecord(0x141).Int(kWorldShopperAgent).Int(carried[i].item).Int(kWorldShopBackpack).Int(i)));
        state->carried[carried[i].item] = {carried[i].value, quantity};
        state->slots[carried[i].item] = i;
    }
    for (const Good &g : kGoods)
        s.push_back(MsgPeerSend(ItemRecord(g.item, g.type, g.value, g.flags, 1)));
    s.push_back(MsgPeerRespond([log, state](const MsgPeerBytes &r) -> std::vector<MsgPeerBytes> {
        const uint32_t code = Word(r, 0) & kCodeMask;
        if (code != 63 && code != 83 && code != 80)
            return {};
        log->Add(r);
        fprintf(stderr, "world shop: message %u\n", code);
        if (code == 83)
            return Buy(state.get(), r);
        if (code == 80)
            return Sell(state.get(), r);
        if (Word(r, 1) != kWorldMerchantAgent)
            return {};
        // The merchant's pages: buy, then sell.
        AuthRecord offers(0x84);
        const uint32_t goods[2] = {kWorldShopMaterial, kWorldShopWeapon};
        offers.Array(goods, 2, 16, 4);
        return {AuthRecord(0xc5).Int(kWorldMerchantAgent), offers, AuthRecord(0xcb).Int(kBuyPage).Int(FloatBits(1.0f)),
                AuthRecord(0xc4).Int(kSellPage).Int(0)};
    }));
    return s;
}
