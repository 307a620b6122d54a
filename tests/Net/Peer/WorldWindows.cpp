/*
 * Builds the script that plays the world's game with an inventory, skills, attributes, a guild and
 * a dialogue page added. The opening records and the server's own bookkeeping are both filled from
 * the constants in WorldWindows.h, so client and server start from the same state. After that a
 * listener gets the client's records, changes the bookkeeping where a request passes its checks
 * and returns the records to send back. The page waits for a cue, and an answer counts just while
 * a page is open, so the listener and the page step share that flag under one lock.
 */
#include "WorldWindows.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "AuthPeer.h"
#include "WorldGame.h"

namespace {

constexpr uint32_t kCodeMask = 0x7FFF;
constexpr uint32_t kBagCarried = 1;
constexpr uint32_t kContainerType = 3;
constexpr uint32_t kMaterialType = 11;
constexpr uint32_t kStackable = 0x80000;
constexpr uint32_t kFirstNameText = 4101;
constexpr uint32_t kMoveCode = 120, kAnswerCode = 65, kRaiseCode = 15;
// What a rank costs over the one below it (the attribute client's table).
constexpr uint32_t kRankCosts[13] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20};
// The answers' icon kind (a plain answer).
constexpr uint32_t kAnswerKind = 11;

// Reads the 32-bit word at a word index, not a byte offset. A record too short to hold it reads as
// 0, so callers must let 0 fail their own checks or be harmless.
uint32_t Word(const MsgPeerBytes &record, size_t index) {
    uint32_t v = 0;
    if (record.size() >= 4 * index + 4)
        memcpy(&v, record.data() + 4 * index, 4);
    return v;
}

// The name's text id comes from the item id's last two digits: item 160 gives 4101 + 60 = 4161,
// sent as the single character 0x1141. Items whose ids differ by a multiple of 100 therefore share
// a name.
MsgPeerBytes ItemRecord(uint32_t item, uint32_t type, uint32_t flags, uint32_t quantity, uint32_t icon) {
    return AuthRecord(0x166).Int(item).Int(icon).Int(type).Int(0).Int(0).Int(0).Int(0).Int(flags).Int(10).Int(0)
        .Int(quantity).Str(std::u16string{char16_t(0x100 + kFirstNameText + item % 100)}, 64).Array(nullptr, 0, 64, 4)
        .Int(0);
}

// Where the server keeps each carried item: item -> {bag index, slot};
// the Hero's attribute ranks and free points.
struct Places {
    std::mutex lock;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> at;
    std::map<uint32_t, uint32_t> ranks;
    uint32_t freePoints = kWorldWindowsFreePoints;
    bool pageOpen = false;
};

// The order matters: container items precede the bags that name them, and each carried item's
// record precedes the one placing it in a bag already announced.
std::vector<MsgPeerBytes> Inventory() {
    std::vector<MsgPeerBytes> out = {AuthRecord(0x147).Int(kWorldWindowsHero).Int(0)};
    for (const WorldWindowsBag &b : kWorldWindowsBags)
        out.push_back(ItemRecord(b.container, kContainerType, 0, 1, 0));
    for (const WorldWindowsBag &b : kWorldWindowsBags)
        out.push_back(AuthRecord(0x142).Int(kWorldWindowsHero).Int(kBagCarried).Int(b.index).Int(b.bagId).Int(b.slots)
                          .Int(b.container));
    out.push_back(AuthRecord(0x143).Int(kWorldWindowsHero).Int(kWorldWindowsGold));
    for (const WorldWindowsItem &i : kWorldWindowsItems) {
        out.push_back(ItemRecord(i.item, kMaterialType, kStackable, i.quantity, i.icon));
        out.push_back(AuthRecord(0x141).Int(kWorldWindowsHero).Int(i.item).Int(kWorldWindowsBags[i.bag].bagId)
                          .Int(i.slot));
    }
    // The skills: six learned, the first three on the bar's first slots.
    for (uint32_t skill : kWorldWindowsSkills)
        out.push_back(AuthRecord(0xdd).Int(skill).Int(1));
    // Slots past the first three stay 0, and so do all the copies.
    uint32_t bar[8] = {}, copies[8] = {};
    for (uint32_t n = 0; n < kWorldWindowsBarSkills; ++n)
        bar[n] = kWorldWindowsSkills[n];
    out.push_back(AuthRecord(0xdb).Int(kWorldWindowsHero).Array(bar, 8, 8, 4).Array(copies, 8, 8, 4).Int(0));
    // The profession, then the attribute record and its four attributes
    // (three arrays one after another: ids, ranks, effective ranks).
    out.push_back(AuthRecord(0xb7).Int(kWorldWindowsHero).Int(1u << kWorldWindowsProfession));
    out.push_back(AuthRecord(0xb8).Int(kWorldWindowsHero).Int(kWorldWindowsProfession).Int(0).Int(0));
    out.push_back(AuthRecord(0x38).Int(kWorldWindowsHero).Int(kWorldWindowsFreePoints).Int(0));
    // Both passes append the same ranks, as nothing here alters the effective ones. The result is
    // 12 words: 0 1 2 3, then 3 2 4 1 twice.
    std::vector<uint32_t> words;
    for (const WorldWindowsAttribute &a : kWorldWindowsAttributes)
        words.push_back(a.attribute);
    for (int pass = 0; pass < 2; ++pass)
        for (const WorldWindowsAttribute &a : kWorldWindowsAttributes)
            words.push_back(a.rank);
    out.push_back(AuthRecord(0x3b).Int(kWorldWindowsHero).Array(words.data(), uint32_t(words.size()), 48, 4));
    // The own guild: its summary (key, name, tag, status, seven emblem
    // fields, allegiance, faction points, flags), the Hero's place in it,
    // its members, the message of the day and the ready mark.
    const uint8_t key[16] = {0x5a, 0x71, 0x03, 0x9c, 0x12, 0x44, 0x8e, 0x21,
                             0x0f, 0x66, 0x3d, 0x70, 0x19, 0x2b, 0x58, 0x07};
    AuthRecord summary(0x123);
    summary.Int(kWorldWindowsGuild).Blob(key, 16).Str(u"Wardens of Tolvaric", 32).Str(u"WoT", 6).Int(0);
    for (int e = 0; e < 7; ++e)
        summary.Int(0);
    out.push_back(summary.Int(0).Int(0).Int(0));
    // Guild index and key must match those in the summary above, since they tie the Hero's rank to
    // that guild.
    out.push_back(AuthRecord(0x11b).Int(kWorldWindowsGuild).Blob(key, 16).Int(kWorldWindowsGuildRank));
    for (const WorldWindowsMember &m : kWorldWindowsMembers)
        out.push_back(AuthRecord(0x12a).Str(m.name, 20).Str(u"", 20).Str(u"", 20).Str(u"", 64).Int(0).Int(0).Int(0)
                          .Int(m.online).Int(m.rank));
    out.push_back(AuthRecord(0x132).Str(kWorldWindowsMotd, 256).Str(kWorldWindowsMembers[0].name, 20));
    out.push_back(AuthRecord(0x11f));  // the guild's data is all there
    return out;
}

// The Wolf's page: a text piece, the open, then its two answers.
std::vector<MsgPeerBytes> Page() {
    return {AuthRecord(0x80).Str(WorldGameText(u"The Wolf eyes you. Will you pass?"), 122),
            AuthRecord(0x81).Int(kWorldWindowsSpeaker),
            AuthRecord(0x7e).Int(kAnswerKind).Str(WorldGameText(u"Turn back"), 128).Int(kWorldWindowsAnswers[0]).Int(0),
            AuthRecord(0x7e).Int(kAnswerKind).Str(WorldGameText(u"Walk on"), 128).Int(kWorldWindowsAnswers[1]).Int(0)};
}

const WorldWindowsBag *BagOfId(uint32_t bagId) {
    for (const WorldWindowsBag &b : kWorldWindowsBags)
        if (b.bagId == bagId)
            return &b;
    return nullptr;
}

// Requests name a bag by its id, while the bookkeeping holds its index. Moving item 160 to bag
// 311, slot 3, stores {1, 3} and echoes the id 311; slot 0 there is held by item 163, so that move
// gets no answer and changes nothing.
std::vector<MsgPeerBytes> Move(Places *p, const MsgPeerBytes &r) {
    const uint32_t item = Word(r, 1), bagId = Word(r, 2), slot = Word(r, 3);
    const WorldWindowsBag *bag = BagOfId(bagId);
    std::lock_guard<std::mutex> l(p->lock);
    const auto found = p->at.find(item);
    if (!bag || slot >= bag->slots || found == p->at.end())
        return {};
    // The moved item is compared too, so a move onto its own present place also goes unanswered.
    for (const auto &[other, place] : p->at)
        if (place.first == bag->index && place.second == slot)
            return {};
    found->second = {bag->index, slot};
    return {AuthRecord(0x14e).Int(kWorldWindowsHero).Int(item).Int(bagId).Int(slot)};
}

// 15 {agent, change, attribute}: the change retired, then the rank and
// the free points as the server now holds them. A raise past the table or
// the points, or of an attribute the Hero lacks, is only retired.
std::vector<MsgPeerBytes> Raise(Places *p, const MsgPeerBytes &r) {
    const uint32_t agent = Word(r, 1), change = Word(r, 2), attribute = Word(r, 3);
    if (agent != kWorldWindowsHero)
        return {};
    // Made before the checks so that a refused raise still retires its change.
    std::vector<MsgPeerBytes> out = {AuthRecord(0x37).Int(agent).Int(change)};
    std::lock_guard<std::mutex> l(p->lock);
    const auto found = p->ranks.find(attribute);
    // The points are unsigned, so the cost has to be compared before the subtraction, which would
    // otherwise wrap.
    if (found == p->ranks.end() || found->second + 1 >= std::size(kRankCosts) ||
        kRankCosts[found->second + 1] > p->freePoints)
        return out;
    // The increment comes first, so the cost is that of the new rank: attribute 0 goes from 3 to
    // 4, costs 4 and leaves 36 of the 40 points.
    p->freePoints -= kRankCosts[++found->second];
    fprintf(stderr, "world windows: attribute %u raised to %u, %u points left\n", attribute, found->second,
            p->freePoints);
    out.push_back(AuthRecord(0x3c).Int(agent).Int(attribute).Int(found->second).Int(found->second));
    out.push_back(AuthRecord(0x39).Int(agent).Int(p->freePoints));
    return out;
}

}  // namespace

std::vector<MsgPeerStep> WorldWindowsScript(std::shared_ptr<MsgPeerRecordLog> log,
                                            std::shared_ptr<WorldWindowsCues> cues) {
    auto places = std::make_shared<Places>();
    for (const WorldWindowsItem &i : kWorldWindowsItems)
        places->at[i.item] = {i.bag, i.slot};
    for (const WorldWindowsAttribute &a : kWorldWindowsAttributes)
        places->ranks[a.attribute] = a.rank;
    const auto listen = [log, places](const MsgPeerBytes &r) -> std::vector<MsgPeerBytes> {
        // Logged before any check, so refused and unhandled records are kept as well.
        log->Add(r);
        const uint32_t code = Word(r, 0) & kCodeMask;
        if (code == kMoveCode)
            return Move(places.get(), r);
        if (code == kRaiseCode)
            return Raise(places.get(), r);
        if (code == kAnswerCode) {
            std::lock_guard<std::mutex> l(places->lock);
            const uint32_t answer = Word(r, 1);
            // Without an open page an answer is ignored, so a repeated click closes the dialogue
            // once.
            if (!places->pageOpen || (answer != kWorldWindowsAnswers[0] && answer != kWorldWindowsAnswers[1]))
                return {};
            places->pageOpen = false;
            fprintf(stderr, "world windows: answer %u\n", answer);
            return {AuthRecord(0x81).Int(kWorldWindowsSpeaker)};
        }
        return {};
    };
    return WorldGameScript(
        kWorldGameSteps,
        [cues, places](uint32_t now, std::vector<MsgPeerStep> *s) {
            if (now == 0)
                for (const MsgPeerBytes &r : Inventory())
                    s->push_back(MsgPeerSend(r));
            // The cue is read when this step runs, not while the script is being built, so a
            // request made during play is still seen.
            s->push_back(MsgPeerSendMade([cues, places](const MsgPeerBytes &) {
                // Reading and clearing in one operation gives each request to a single step;
                // several requests before that step yield one page.
                if (!cues->page.exchange(false))
                    return std::vector<MsgPeerBytes>{};
                std::lock_guard<std::mutex> l(places->lock);
                places->pageOpen = true;
                return Page();
            }));
        },
        nullptr, nullptr, listen);
}
