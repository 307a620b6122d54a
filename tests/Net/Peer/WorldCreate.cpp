#include "WorldCreate.h"

#include <cstring>

#include "AuthPeer.h"
#include "LoginRoad.h"
#include "WorldGame.h"

MsgPeerBytes WorldCreateOpening() {
    const uint8_t zeros[16] = {};
    return LoginRoadOpening64(kWorldCreateServiceKind, kWorldCreateMap, kWorldCreateWord, zeros, zeros, 0, 0);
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
    std::vector<MsgPeerStep> s = {MsgPeerSend(AuthRecord(0x18c)), MsgPeerAwait(144)};
    for (const WorldCreateAnswer &a : answers) {
        // The request carries the name and the appearance word with a zero
        // word; only the name is checked here.
        s.push_back(MsgPeerAwait(145));
        if (a.result == 0)
            s.push_back(MsgPeerSend(AuthRecord(0x18a).Blob(key, 16).Str(name, 20).Int(kWorldGameMap)
                                        .Array(summary.data(), uint32_t(summary.size()), 1024, 1)));
        else
            s.push_back(MsgPeerSend(AuthRecord(0x18d).Int(a.result)));
    }
    s.push_back(MsgPeerDrain());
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
