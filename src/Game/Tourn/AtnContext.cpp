// The tournament windows' module context and the rules the pages share.
#include <algorithm>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Game/Tourn/AtnApi.h"

// Remembers one round per tournament for the tournament pages, and holds the rules for pairing,
// ordering, phases and texts that they share. The rounds sit in a vector kept in ascending id
// order, so lookups are binary searches and an insertion must go exactly where the search ended.
// AtnContextCreate has to run before a round can be stored. Without a context, reading a round or
// the count gives 0, while AtnContextGet asserts. AtnChooseRound joins the two halves: it picks
// the round to show and stores it for the next call.
struct AtnContextData {
    struct Remembered {
        uint32_t tournament, round;
    };
    std::vector<Remembered> rounds;  // ascending tournament ids
};

namespace {

AtnContextData *g_context = nullptr;

// Gives the first entry whose id is not below the one asked for, so callers must still test for
// the end and for an equal id. With ids 3 and 7, asking for 5 gives the entry of 7, which is also
// where 5 belongs.
auto Find(AtnContextData *c, uint32_t tournament) {
    return std::lower_bound(c->rounds.begin(), c->rounds.end(), tournament,
                            [](const AtnContextData::Remembered &r, uint32_t id) { return r.tournament < id; });
}

}  // namespace

void AtnContextCreate() {
    ASSERTMSG(!g_context, "AtnContext: created twice");
    if (!g_context)
        g_context = new AtnContextData;
}

void AtnContextDestroy() {
    delete g_context;
    g_context = nullptr;
}

void AtnContextClear() {
    if (g_context)
        g_context->rounds.clear();
}

AtnContextData *AtnContextGet() {
    ASSERTMSG(g_context, "AtnContext: used before its creation");
    return g_context;
}

uint32_t AtnContextGetRound(uint32_t tournament) {
    if (!g_context)
        return 0;
    const auto it = Find(g_context, tournament);
    return it != g_context->rounds.end() && it->tournament == tournament ? it->round : 0;
}

void AtnContextSetRound(uint32_t tournament, uint32_t round) {
    AtnContextData *c = AtnContextGet();
    if (!c || !tournament)
        return;
    const auto it = Find(c, tournament);
    const bool found = it != c->rounds.end() && it->tournament == tournament;
    // Round 0 forgets the tournament instead of being stored, so a 0 from AtnContextGetRound can't
    // be a stored round.
    if (!round) {
        if (found)
            c->rounds.erase(it);
    } else if (found) {
        it->round = round;
    } else {
        c->rounds.insert(it, {tournament, round});
    }
}

uint32_t AtnContextCount() {
    return g_context ? uint32_t(g_context->rounds.size()) : 0;
}

void AtnPartySortValues(const uint32_t **table, uint32_t *count) {
    static constexpr uint32_t kPairs[] = {1, 0, 0, 1};
    *table = kPairs;
    *count = 2;
}

// With word9 at 3 and a state other than 1, word11 of 0 gives 1, word11 of 2 gives 2, and word11
// of 3 or more gives 3.
uint32_t AtnTournamentPhase(uint32_t state, uint32_t word9, uint32_t word11) {
    if (state == 1)
        return 0;
    if (word11 == 0)
        return 1;
    return word11 < word9 ? 2 : 3;
}

// Writes at most one row per party, so out needs room for count rows. A row holds the party's
// index in the input, not a copy of the party.
uint32_t AtnPairParties(const AtnPairInput *parties, uint32_t count, uint32_t category, bool pairing,
                        AtnPairRow *out) {
    const auto skipped = [&](uint32_t i) { return category == 1 && parties[i].kind == 2; };
    uint32_t n = 0;
    if (!pairing) {
        for (uint32_t i = 0; i < count; ++i)
            if (!skipped(i))
                out[n++] = {i, kAtnSlotSingle};
        return n;
    }
    std::vector<uint8_t> paired(count, 0);
    std::vector<uint32_t> aside;
    uint32_t slot = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (skipped(i) || paired[i])
            continue;
        const int32_t o = parties[i].opponent;
        // The opponent is the server's index: one past the round is a
        // pairing nobody returns.
        const bool mutual = o >= 0 && uint32_t(o) < count && uint32_t(o) != i && !paired[uint32_t(o)] &&
                            parties[uint32_t(o)].opponent == int32_t(i) &&
                            !(parties[i].state == kAtnStateNotPaired && parties[uint32_t(o)].state == kAtnStateNotPaired);
        if (!mutual) {
            // Set aside so that single rows follow all the pairs.
            aside.push_back(i);
            continue;
        }
        out[n++] = {i, slot};
        out[n++] = {uint32_t(o), slot + 1};
        paired[i] = paired[uint32_t(o)] = 1;
        // Pairs take slots 0 and 1, then 2 and 3, then 0 and 1 again. If 0 meets 2 and 1 meets 3,
        // the rows are {0, 0}, {2, 1}, {1, 2}, {3, 3}.
        slot = slot == 0 ? 2 : 0;
    }
    for (uint32_t i : aside)
        out[n++] = {i, kAtnSlotSingle};
    return n;
}

uint32_t AtnTournamentOrder(const uint32_t *a, const uint32_t *b) {
    constexpr uint32_t kStart = 4, kId = 0;
    if (a[kStart] != b[kStart])
        return a[kStart] > b[kStart] ? 1 : 0;
    return a[kId] > b[kId] ? 1 : 0;
}

uint32_t AtnChooseRound(uint32_t tournament, uint32_t requested, uint32_t roundCount, uint32_t entryRound) {
    // An out of range request falls back to the entry round, not to the remembered one: with 3
    // rounds, a request for 5 and entry round 2, the result is 2.
    uint32_t round = requested ? requested : AtnContextGetRound(tournament);
    if (round == 0 || round > roundCount)
        round = entryRound ? entryRound : 1;
    if (AtnContextGet())
        AtnContextSetRound(tournament, round);
    return round;
}

uint32_t AtnPartyStateText(uint32_t state) {
    static constexpr uint32_t kTexts[14] = {100298, 61760, 61761, 61762, 61763, 63121, 63126,
                                            61764,  61765, 63123, 63122, 100298, 63125, 63247};
    // States 0 and 11 share their text with states past the table.
    return state < 14 ? kTexts[state] : 100298;
}
