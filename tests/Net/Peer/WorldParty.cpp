#include "WorldParty.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "AuthPeer.h"
#include "WorldGame.h"

namespace {

constexpr uint32_t kCodeMask = 0x7FFF;
constexpr uint32_t kAcceptCode = 163, kAskToJoinCode = 179, kQuestDetailsCode = 0x13;
// The listings' limits: a description and a leader's name (wstr<32,
// wstr<20 of 0x1df).
constexpr uint32_t kDescriptionRoom = 32, kNameRoom = 20;
constexpr uint32_t kQuestTextRoom = 8, kDetailRoom = 128;

uint32_t Word(const MsgPeerBytes &record, size_t index) {
    uint32_t v = 0;
    if (record.size() >= 4 * index + 4)
        memcpy(&v, record.data() + 4 * index, 4);
    return v;
}

uint32_t FloatBits(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// A party of one player described: its players between the begin and the
// end of the description.
std::vector<MsgPeerBytes> Described(uint32_t party, uint32_t player) {
    return {AuthRecord(0x1d4).Int(party), AuthRecord(0x1cd).Int(party).Int(player).Int(kWorldPartyPlayerHere),
            AuthRecord(0x1d5).Int(party)};
}

// A quest's description and objectives (0x4c).
MsgPeerBytes Details(const WorldPartyQuest &q) {
    return AuthRecord(0x4c)
        .Int(q.id)
        .Str(WorldGameText(q.description), kDetailRoom)
        .Str(WorldGameText(q.objectives), kDetailRoom);
}

std::vector<MsgPeerBytes> Opening() {
    std::vector<MsgPeerBytes> out = Described(kWorldPartyOwn, kWorldPartyHeroPlayer);
    // The location's map known: one {map, version} row.
    out.push_back(AuthRecord(0x1a1).Int(1).Int(kWorldPartyLocation).Int(0));
    // The Hero's own party, which it leads.
    out.push_back(AuthRecord(0x1b4).Int(kWorldPartyOwn).Int(1));
    for (const MsgPeerBytes &r : Described(kWorldPartyMirel, kWorldPartyMirelPlayer))
        out.push_back(r);
    out.push_back(AuthRecord(0x1c7).Int(kWorldPartyMirel));
    for (const WorldPartyListing &l : kWorldPartyListings)
        out.push_back(AuthRecord(0x1df)
                          .Int(l.id)
                          .Int(l.district)
                          .Int(l.region)
                          .Int(l.size)
                          .Int(l.heroes)
                          .Int(l.category)
                          .Int(0)
                          .Str(l.description, kDescriptionRoom)
                          .Str(l.leader, kNameRoom)
                          .Int(l.primary)
                          .Int(l.secondary)
                          .Int(l.level)
                          .Int(l.sortKey));
    // The quests: the active one with its marker near the start (0x49),
    // then its details so the log need not ask for them; the other only
    // listed (0x50).
    for (const WorldPartyQuest &q : kWorldPartyQuests) {
        const std::u16string name = WorldGameText(q.name);
        if (q.active)
            out.push_back(AuthRecord(0x49)
                              .Int(q.id)
                              .Int(FloatBits(100.0f))
                              .Int(FloatBits(-200.0f))
                              .Int(0)
                              .Int(kWorldGameMap)
                              .Int(q.flags)
                              .Str(u"", kQuestTextRoom)
                              .Str(name, kQuestTextRoom)
                              .Str(u"", kQuestTextRoom)
                              .Int(kWorldGameMap));
        else
            out.push_back(AuthRecord(0x50)
                              .Int(q.id)
                              .Int(q.flags)
                              .Str(u"", kQuestTextRoom)
                              .Str(name, kQuestTextRoom)
                              .Str(u"", kQuestTextRoom)
                              .Int(kWorldGameMap));
    }
    for (const WorldPartyQuest &q : kWorldPartyQuests)
        if (q.active)
            out.push_back(Details(q));
    return out;
}

struct Answered {
    std::mutex lock;
    bool accepted = false;
    uint32_t described = 0;  // bit n: quest n's details told on request
};

}  // namespace

std::vector<MsgPeerStep> WorldPartyScript(std::shared_ptr<MsgPeerRecordLog> log) {
    auto answered = std::make_shared<Answered>();
    const auto listen = [log, answered](const MsgPeerBytes &r) -> std::vector<MsgPeerBytes> {
        log->Add(r);
        const uint32_t code = Word(r, 0) & kCodeMask;
        if (code == kAcceptCode) {
            std::lock_guard<std::mutex> l(answered->lock);
            if (Word(r, 1) != kWorldPartyMirel || answered->accepted)
                return {};
            answered->accepted = true;
            fprintf(stderr, "world party: the request of party %u accepted\n", kWorldPartyMirel);
            return {AuthRecord(0x1cd).Int(kWorldPartyOwn).Int(kWorldPartyMirelPlayer).Int(kWorldPartyPlayerHere),
                    AuthRecord(0x1c9).Int(kWorldPartyMirel)};
        }
        if (code == kQuestDetailsCode) {
            const uint32_t id = Word(r, 1);
            std::lock_guard<std::mutex> l(answered->lock);
            for (const WorldPartyQuest &q : kWorldPartyQuests)
                if (q.id == id && id < 32 && !(answered->described & 1u << id)) {
                    answered->described |= 1u << id;
                    fprintf(stderr, "world party: quest %u described\n", id);
                    return {Details(q)};
                }
            return {};
        }
        // A request to a listing is only noted: the Hero has no listing of
        // its own, which the link of the request would name.
        if (code == kAskToJoinCode)
            fprintf(stderr, "world party: listing %u asked to join\n", Word(r, 1));
        return {};
    };
    return WorldGameScript(
        kWorldGameSteps,
        [](uint32_t now, std::vector<MsgPeerStep> *s) {
            if (now == 0)
                for (const MsgPeerBytes &r : Opening())
                    s->push_back(MsgPeerSend(r));
        },
        nullptr, nullptr, listen, &WorldGameTownPlan());
}
