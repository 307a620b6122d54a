#include "WorldCreate.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "AuthPeer.h"
#include "LoginRoad.h"
#include "WorldGame.h"

MsgPeerBytes WorldCreateOpening(const uint8_t key[16], const uint8_t instance[16]) {
    return LoginRoadOpening64(kWorldCreateServiceKind, kWorldCreateMap, kWorldCreateWord, key, instance, 0, 0);
}

MsgPeerBytes WorldCreateTravelReply(uint32_t serial, const ExeNetAddr &server) {
    MsgPeerBytes address(24);
    memcpy(address.data(), &server, 24);
    return AuthRecord(9).Int(serial).Int(kWorldCreateServiceKind).Int(kWorldCreateMap).Blob(address.data(), 24)
        .Int(kWorldCreateWord);
}

namespace {

// What the server keeps of one client's character being made: the item in
// each equipment slot (0 for none) and the next item id it hands out.
struct CreateGear {
    uint32_t slot[kWorldCreateEquipSlots] = {};
    uint32_t nextItem = kWorldCreateFirstItem;
};

// A new item in slot, with the dye it carries in its extra field, put in
// place of what the slot held: the old one leaves the equipment, the new
// record comes and takes the slot, and the replacement (0x161 {new, old})
// tells the client's screens which item changed.
void Replace(CreateGear *gear, uint32_t slot, uint32_t dye, std::vector<MsgPeerBytes> *out) {
    const uint32_t old = gear->slot[slot];
    const uint32_t item = gear->nextItem++;
    if (old)
        out->push_back(AuthRecord(0x150).Int(kWorldCreateAgent).Int(old));
    out->push_back(AuthRecord(0x163).Int(item).Int(0).Int(0).Int(0).Int(0).Int(dye).Int(0).Int(0).Int(0));
    out->push_back(AuthRecord(0x141).Int(kWorldCreateAgent).Int(item).Int(kWorldCreateEquipBag).Int(slot));
    out->push_back(AuthRecord(0x161).Int(item).Int(old));
    gear->slot[slot] = item;
}

}  // namespace

std::vector<MsgPeerStep> WorldCreateScript(const std::u16string &name, const std::vector<WorldCreateAnswer> &answers,
                                           const MsgPeerBytes &summary) {
    const WorldGameAgent own{kWorldCreateAgent, 0x30000000 | kWorldCreatePlayer, "", 0.0f, 0.0f, 0.0f, 0.0f, {}};
    auto gear = std::make_shared<CreateGear>();
    auto next = std::make_shared<size_t>(0);
    std::vector<MsgPeerStep> s = {MsgPeerSend(AuthRecord(0x18c))};
    s.push_back(MsgPeerRespond([answers, summary, name, own, next, gear](const MsgPeerBytes &r)
                                   -> std::vector<MsgPeerBytes> {
        uint32_t word[3] = {};
        memcpy(word, r.data(), std::min(r.size(), sizeof word));
        std::vector<MsgPeerBytes> out;
        switch (word[0] & 0x7FFF) {
        case 144:
            // The client took creation's opening: the agent clock, the
            // spawn, and the agent's report as the client's own character
            // (value bit 0), which makes it the controlled one; then the
            // agent's own inventory (not another's: 0) with an empty
            // equipment bag (kind 2) for the starting items. Each client
            // starts its character's gear afresh.
            *gear = CreateGear{};
            return {AuthRecord(32).Int(0), WorldGameSpawn(own), AuthRecord(35).Int(kWorldCreateAgent).Int(1),
                    AuthRecord(0x147).Int(kWorldCreateAgent).Int(0),
                    AuthRecord(0x142).Int(kWorldCreateAgent).Int(2).Int(0).Int(kWorldCreateEquipBag)
                        .Int(kWorldCreateEquipSlots).Int(0)};
        case 102:  // {chapter, profession}: the agent takes the profession and its starting items
            out.push_back(AuthRecord(0xb8).Int(kWorldCreateAgent).Int(word[2]).Int(0).Int(0));
            for (uint32_t slot = 0; slot < kWorldCreateStartingSlots; ++slot)
                Replace(gear.get(), slot, 0, &out);
            return out;
        case 138:  // {equipment slot, dye}: the slot's item comes again in the dye
            if (word[1] < kWorldCreateEquipSlots && gear->slot[word[1]])
                Replace(gear.get(), word[1], word[2], &out);
            return out;
        case 145: {  // the name and the appearance word
            if (answers.empty())
                return {};
            const WorldCreateAnswer a = answers[std::min(*next, answers.size() - 1)];
            ++*next;
            if (a.result != 0)
                return {AuthRecord(0x18d).Int(a.result)};
            return {AuthRecord(0x18a).Blob(kWorldCreateKeyBytes, 16).Str(name, 20).Int(kWorldGameMap)
                        .Array(summary.data(), uint32_t(summary.size()), 1024, 1)};
        }
        case 184:  // {map, ...}: the player plays from creation; the game server of that map serves it
            return {AuthRecord(0x193).Int(word[1])};
        default:
            return {};
        }
    }));
    return s;
}

std::vector<MsgPeerStep> WorldCreateSelectReplies(uint32_t serial, const std::u16string &name, const ExeNetAddr &game) {
    MsgPeerBytes address(24);
    memcpy(address.data(), &game, 24);
    return {
        MsgPeerExpect(10, AuthRecord(10 | 0x8000).Int(serial).Str(name, 20)),
        MsgPeerSend(AuthRecord(17).Int(serial).Int(2).Int(1).Zero(8).Zero(8).Zero(16).Blob(kLoginRoadPlayInstance, 16)
                        .Int(0).Array(kLoginRoadKey, 0, 200, 1).Int(0).Int(0)),
        MsgPeerSend(AuthRecord(8).Int(serial).Int(4).Blob(address.data(), 24).Int(0)),
    };
}
