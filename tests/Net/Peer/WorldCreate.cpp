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

std::vector<MsgPeerStep> WorldCreateScript(const std::u16string &name, const std::vector<WorldCreateAnswer> &answers,
                                           const MsgPeerBytes &summary) {
    const uint8_t key[16] = {uint8_t(kWorldCreateKey), uint8_t(kWorldCreateKey >> 8), uint8_t(kWorldCreateKey >> 16),
                             uint8_t(kWorldCreateKey >> 24)};
    const WorldGameAgent own{kWorldCreateAgent, 0x30000000 | kWorldCreatePlayer, "", 0.0f, 0.0f, 0.0f, 0.0f, {}};
    // The agent clock, the spawn, and the agent's report as the client's
    // own character (value bit 0), which makes it the controlled one.
    std::vector<MsgPeerStep> s = {MsgPeerSend(AuthRecord(0x18c)), MsgPeerAwait(144),
                                  MsgPeerSend(AuthRecord(32).Int(0)), MsgPeerSend(WorldGameSpawn(own)),
                                  MsgPeerSend(AuthRecord(35).Int(kWorldCreateAgent).Int(1))};
    auto next = std::make_shared<size_t>(0);
    s.push_back(MsgPeerRespond([answers, summary, name, key, next](const MsgPeerBytes &r) -> std::vector<MsgPeerBytes> {
        uint32_t word[3] = {};
        memcpy(word, r.data(), std::min(r.size(), sizeof word));
        switch (word[0] & 0x7FFF) {
        case 102:  // {chapter, profession}: the agent takes the profession
            return {AuthRecord(0xb8).Int(kWorldCreateAgent).Int(word[2]).Int(0).Int(0)};
        case 145: {  // the name and the appearance word
            if (answers.empty())
                return {};
            const WorldCreateAnswer a = answers[std::min(*next, answers.size() - 1)];
            ++*next;
            if (a.result != 0)
                return {AuthRecord(0x18d).Int(a.result)};
            return {AuthRecord(0x18a).Blob(key, 16).Str(name, 20).Int(kWorldGameMap)
                        .Array(summary.data(), uint32_t(summary.size()), 1024, 1)};
        }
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
