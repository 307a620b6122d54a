#include "WorldAccount.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "AuthPeer.h"
#include "LoginRoad.h"
#include "WorldCreate.h"
#include "WorldGame.h"
#include "WorldShop.h"

namespace {

constexpr uint32_t kProfessionShift = 20;  // the appearance word's profession field
constexpr uint32_t kCampaign = 1;
constexpr uint32_t kAgreement = 17;
constexpr uint32_t kExtraSlotsList = 1;
constexpr uint32_t kCodeMask = 0x7FFF;

struct Character {
    const char16_t *name;
    const uint8_t *key;
    uint32_t profession;
};
// The world's game opens with the played character's key in the place of
// the instance: Hero's is the play instance it waits for.
const uint8_t kMirelKey[16] = {0xC1};
const Character kCharacters[] = {{u"Hero", kLoginRoadPlayInstance, 1}, {u"Mirel", kMirelKey, 2}};

uint32_t Word(const MsgPeerBytes &record, size_t at) {
    uint32_t v = 0;
    if (record.size() >= at + 4)
        memcpy(&v, record.data() + at, 4);
    return v;
}

std::u16string Name(const MsgPeerBytes &record, size_t at) {
    std::u16string name;
    for (size_t i = at; i + 1 < record.size() && name.size() < 20; i += 2) {
        const char16_t c = char16_t(record[i] | record[i + 1] << 8);
        if (!c)
            break;
        name += c;
    }
    return name;
}

MsgPeerBytes Address(const ExeNetAddr &a) {
    MsgPeerBytes out(24);
    memcpy(out.data(), &a, 24);
    return out;
}

MsgPeerBytes CharacterRecord(uint32_t serial, const uint8_t key[16], const std::u16string &name, uint32_t profession,
                             uint32_t map = kWorldGameMap) {
    const MsgPeerBytes summary = WorldSummary(map, profession);
    return AuthRecord(7).Int(serial).Blob(key, 16).Int(0).Str(name, 20).Array(summary.data(), uint32_t(summary.size()),
                                                                             64, 1);
}

// The login record, the account state, the preferences, the characters
// (Shopper last when listed) and the address that completes the login of
// serial 1.
std::vector<MsgPeerStep> LoginReplies(const ExeNetAddr &game, bool shopper) {
    const uint32_t masks[4] = {0x11, 0, 0x22, 0};
    const uint16_t lists[2] = {uint16_t(kExtraSlotsList), 1};
    const uint8_t prefs[3] = {0xDE, 0xAD, 0x01};
    std::vector<MsgPeerStep> steps = {
        MsgPeerSend(AuthRecord(17).Int(1).Int(0).Int(1).Blob(masks, 8).Blob(masks + 2, 8).Blob(kLoginRoadKey, 16)
                        .Blob(kLoginRoadInstance, 16).Int(0x77).Array(lists, 4, 200, 1).Int(kAgreement).Int(5)),
        MsgPeerSend(AuthRecord(20).Int(1).Int(0)),
        MsgPeerSend(AuthRecord(22).Int(1).Array(prefs, 3, 2048, 1)),
    };
    for (const Character &c : kCharacters)
        steps.push_back(MsgPeerSend(CharacterRecord(1, c.key, c.name, c.profession)));
    if (shopper)
        steps.push_back(
            MsgPeerSend(CharacterRecord(1, kLoginRoadPlayInstance, kWorldShopperName, 1, kWorldShopMap)));
    steps.push_back(MsgPeerSend(AuthRecord(8).Int(1).Int(0).Blob(Address(game).data(), 24).Int(0)));
    return steps;
}

}  // namespace

MsgPeerBytes WorldSummary(uint32_t mapId, uint32_t profession) {
    MsgPeerBytes out;
    const auto u16 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const auto u32 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    u16(6);
    u16(mapId);
    u32(0);                                // server tag
    u32(profession << kProfessionShift);   // appearance
    for (int i = 0; i < 4; ++i)
        u32(0);                            // no guild hall
    u32(kCampaign);                        // flags: campaign, level 0
    out.push_back(0);                      // no items
    u32(0);
    return out;
}

namespace {

// The price list: an item record {serial, code, group 0..2 by currency,
// text} a code, then the list's end {serial, currency 1, state 0}.
std::vector<MsgPeerBytes> StorePrices(uint32_t serial) {
    std::vector<MsgPeerBytes> out;
    for (uint32_t code : kWorldStoreCodes) {
        AuthRecord item(35);
        item.Int(serial).Int(code);
        for (uint32_t group = 0; group < 3; ++group) {
            for (uint32_t currency = 0; currency < 4; ++currency) {
                const float price = group == 0 && currency == 1 ? 1.5f * float(code) : 0.0f;
                uint32_t bits;
                memcpy(&bits, &price, 4);
                item.Int(bits);
            }
        }
        out.push_back(item.Str(u"product", 16));
    }
    out.push_back(AuthRecord(29).Int(serial).Int(1).Int(0));
    return out;
}

// The cart's prices {serial, count, codes[128], count, quantities[128]}:
// the order reply's words in currency 1, the subtotal and total each the sum
// of 1.5 x code x quantity (the price list's), then one payment method, type
// 13 with no number. A request whose counts disagree or overrun is refused.
std::vector<MsgPeerBytes> StoreCartPrices(const MsgPeerBytes &r, uint32_t serial) {
    constexpr size_t kLines = 128, kCodes = 12, kSecondCount = kCodes + 4 * kLines, kQuantities = kSecondCount + 4;
    const uint32_t count = Word(r, 8);
    if (count > kLines || r.size() < kQuantities + 4 * kLines || Word(r, kSecondCount) != count)
        return {AuthRecord(3).Int(serial).Int(1)};
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        total += 1.5f * float(Word(r, kCodes + 4 * i)) * float(Word(r, kQuantities + 4 * i));
    uint32_t bits;
    memcpy(&bits, &total, 4);
    fprintf(stderr, "world auth: store cart of %u lines priced\n", count);
    const uint32_t method = 13, number = ~0u;
    return {AuthRecord(30).Int(serial).Int(0).Int(0).Int(1).Int(bits).Int(0).Int(0).Int(0).Int(bits),
            AuthRecord(31).Int(serial).Array(&number, 1, 16, 4).Array(&method, 1, 16, 4),
            AuthRecord(3).Int(serial).Int(0)};
}

// A string field of max units at byte at, as ASCII ('?' for the rest).
std::string Ascii(const MsgPeerBytes &record, size_t at, size_t max) {
    std::string out;
    for (size_t i = 0; i < max && at + 2 * i + 1 < record.size(); ++i) {
        const char16_t c = char16_t(record[at + 2 * i] | record[at + 2 * i + 1] << 8);
        if (!c)
            break;
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

// The order {serial, five numbers (0, method, issue, start month and
// year), the card's block[256] and tail str<32, holder str<64, street
// str<64, city str<28, state str<4, country str<4, postal str<12, expiry
// str<8, region str<32, province str<28, bank fields str<64, str<64,
// str<10, count, codes[128], count, quantities[128]} noted as one line; its
// answer the order reply's words in currency 1 with the number and the
// cart's price as the subtotal and total. A request whose counts disagree
// or overrun is refused.
std::vector<MsgPeerBytes> StoreOrder(const MsgPeerBytes &r, uint32_t serial, WorldStoreCounts &store) {
    struct Text {
        const char *name;
        size_t at, units;
    };
    static constexpr Text kTexts[] = {
        {"tail", 284, 32},     {"holder", 348, 64},  {"street", 476, 64},   {"city", 604, 28},
        {"state", 660, 4},     {"country", 668, 4},  {"postal", 676, 12},   {"expiry", 700, 8},
        {"region", 716, 32},   {"province", 780, 28}, {"bank", 836, 64},    {"bank2", 964, 64},
        {"bank3", 1092, 10},
    };
    constexpr size_t kLines = 128, kCount = 1112, kCodes = kCount + 4, kSecondCount = kCodes + 4 * kLines,
                     kQuantities = kSecondCount + 4;
    const uint32_t count = Word(r, kCount);
    if (count > kLines || r.size() < kQuantities + 4 * kLines || Word(r, kSecondCount) != count)
        return {AuthRecord(3).Int(serial).Int(1)};
    std::string line = "order method " + std::to_string(Word(r, 12)) + " lines";
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = Word(r, kCodes + 4 * i), quantity = Word(r, kQuantities + 4 * i);
        line += " " + std::to_string(code) + "x" + std::to_string(quantity);
        total += 1.5f * float(code) * float(quantity);
    }
    bool blockEmpty = true;
    for (size_t i = 28; i < 284 && i < r.size(); ++i)
        blockEmpty = blockEmpty && r[i] == 0;
    line += std::string(" block ") + (blockEmpty ? "empty" : "set");
    for (const Text &t : kTexts)
        line += std::string(" ") + t.name + "=\"" + Ascii(r, t.at, t.units) + "\"";
    store.Note(line);
    fprintf(stderr, "world auth: store %s\n", line.c_str());
    uint32_t bits;
    memcpy(&bits, &total, 4);
    return {AuthRecord(30).Int(serial).Int(0).Int(kWorldStoreOrderNumber).Int(1).Int(bits).Int(0).Int(0).Int(0)
                .Int(bits),
            AuthRecord(3).Int(serial).Int(0)};
}

}  // namespace

std::vector<MsgPeerStep> WorldAccountScript(const ExeNetAddr &game, const ExeNetAddr &mission,
                                            const ExeNetAddr &create, std::shared_ptr<WorldStoreCounts> store,
                                            const ExeNetAddr *shop) {
    std::vector<MsgPeerStep> s = AuthPeerOpening();
    s.push_back(MsgPeerAwait(56, LoginRoadLoginRequest()));
    const std::vector<MsgPeerStep> login = LoginReplies(game, shop != nullptr);
    s.insert(s.end(), login.begin(), login.end());
    if (!store)
        store = std::make_shared<WorldStoreCounts>();
    // The bytes each preferences upload still owes, by serial.
    auto owed = std::make_shared<std::map<uint32_t, uint32_t>>();
    // Shopper, last on the merchant's map, travels there.
    const ExeNetAddr shopAddress = shop ? *shop : ExeNetAddr{};
    const bool listsShopper = shop != nullptr;
    s.push_back(MsgPeerRespond([game, mission, create, owed, store, shopAddress,
                                listsShopper](const MsgPeerBytes &r) -> std::vector<MsgPeerBytes> {
        const uint32_t code = Word(r, 0) & kCodeMask, serial = Word(r, 4);
        switch (code) {
        case 14:  // the player's status: nothing to answer
            return {};
        case 33:  // a preferences upload {serial, size}, its pieces follow
            (*owed)[serial] = Word(r, 8);
            return {};
        case 32: {  // a piece {serial, count, bytes}: the last one completes the upload
            const auto it = owed->find(serial);
            if (it == owed->end())
                return {};
            it->second -= std::min(it->second, Word(r, 8));
            if (it->second)
                return {};
            owed->erase(it);
            return {AuthRecord(3).Int(serial).Int(0)};
        }
        case 29:  // the store opens {serial, entry word}
            fprintf(stderr, "world auth: store open %u\n", Word(r, 8));
            ++store->opened;
            return {AuthRecord(3).Int(serial).Int(store->unlinked ? 176 : 0)};
        case 36: {  // a store login {serial, name str<64, password str<16}: links the account
            const std::string line = "login " + Ascii(r, 8, 64) + " password " +
                                     (Ascii(r, 136, 16).empty() ? "empty" : "given");
            store->Note(line);
            fprintf(stderr, "world auth: store %s\n", line.c_str());
            ++store->logins;
            store->unlinked = false;
            return {AuthRecord(3).Int(serial).Int(0)};
        }
        case 54:  // an order
            ++store->orders;
            return StoreOrder(r, serial, *store);
        case 39:
        case 48:  // a price list (48: a guest's)
            fprintf(stderr, "world auth: store price list (%u)\n", code);
            ++store->priced;
            return StorePrices(serial);
        case 45:
            fprintf(stderr, "world auth: store close\n");
            ++store->closed;
            return {AuthRecord(3).Int(serial).Int(0)};
        case 43:  // the cart's prices
            ++store->carts;
            return StoreCartPrices(r, serial);
        case 53:  // the purchase information: no flags
            return {AuthRecord(38).Int(serial).Int(0), AuthRecord(3).Int(serial).Int(0)};
        case 10: {  // the change of character: a created one is listed first
            const std::u16string name = Name(r, 8);
            std::vector<MsgPeerBytes> out;
            if (name == kWorldCreatedName)
                out.push_back(CharacterRecord(serial, kWorldCreateKeyBytes, name, 1));
            out.push_back(AuthRecord(17).Int(serial).Int(0).Int(1).Zero(8).Zero(8).Zero(16)
                              .Blob(kLoginRoadPlayInstance, 16).Int(0).Array(kLoginRoadKey, 0, 200, 1).Int(0).Int(0));
            out.push_back(AuthRecord(8).Int(serial).Int(0).Blob(Address(game).data(), 24).Int(0));
            return out;
        }
        case 41:  // a travel {serial, service kind, map, ...}: to the world's game, else to creation
            if (Word(r, 12) == kWorldShopMap && listsShopper)
                return {WorldShopTravelReply(serial, shopAddress)};
            if (Word(r, 12) == kWorldGameMap)
                return {WorldGameTravelReply(serial, mission)};
            return {WorldCreateTravelReply(serial, create)};
        default:
            fprintf(stderr, "world auth: message %u left unanswered\n", code);
            return {};
        }
    }));
    return s;
}
