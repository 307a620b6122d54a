// The team match's script, encoded by the server's mission table.
#include "GamePeerTeamMatch.h"

#include <cstdlib>
#include <cstdio>

#include "GamePeerCodec.h"
#include "GamePeerMsnTable.h"

namespace {

// Matches the wstr<122 fields of 0x186, 0x1a2 and 0x1a8 in the mission table.
constexpr uint32_t kBoxRoom = 122;  // the score and clock texts' room

// Fills the sides first and then derives the entry steps from them, so the data and the wire bytes
// agree. Steps are appended in order of time, and steps with the same time keep the order written
// here.
GamePeerTeamMatchPlan TeamMatchBuild() {
    GamePeerTeamMatchPlan plan;
    // Two parties on one side (key 0x101) and one on the other.
    plan.sides.push_back({3, 0x101, 0x1, 1, 0, u"Vendral Guard", 120, -4, u"Mirel", u"", {}});
    // The sixth guild value, 600, is too large for a byte; it falls on the int16 among the seven
    // value fields of 0x1b0.
    plan.sides.push_back(
        {5, 0x101, 0x2 | 0x4, 1, 1, u"Vendral Wardens", -9, 33, u"Order of the Tolvaric Flame", u"VDRLX",
         {1, 2, 3, 4, 5, 600, 7}});
    plan.sides.push_back({9, 0x202, 0, 2, 2, u"Ashen Reach", 0, 0, u"", u"", {}});
    // These times have no initial value in the struct, so they must be set before the steps below
    // read them.
    plan.timerStopAt = 8000;
    plan.timerStoppedElapsed = 7500;  // the server's own count, a little behind
    plan.timerResumeAt = 12000;
    plan.endAt = 20000;

    auto step = [&plan](uint32_t at, const GamePeerRecord &record) {
        std::string why;
        // The record starts with its code, low byte first: A8 01 gives 0x1a8.
        const uint32_t code = uint32_t(record.bytes[0]) | uint32_t(record.bytes[1]) << 8;
        std::vector<uint8_t> wire = GamePeerMsnLayout(false, code)->Encode(record.bytes, &why);
        // An empty result counts as a failed encode, and the program stops at once rather than
        // play a script with a step left out.
        if (wire.empty()) {
            std::fprintf(stderr, "team match: 0x%x does not encode: %s\n", code, why.c_str());
            std::abort();
        }
        plan.steps.push_back({at, code, std::move(wire)});
    };
    // The last three fields are made from the arguments: box 2 with value 2 ends in 20, 2, 0.
    auto box = [](uint32_t index, uint32_t flags, uint32_t limit, const std::u16string &text1, uint32_t value,
                  const std::u16string &text2) {
        return GamePeerRecord(0x1a8)
            .U32(index)
            .U32(flags)
            .U32(limit)
            .Wstr(text1, kBoxRoom)
            .U32(value)
            .Wstr(text2, kBoxRoom)
            .U32(value * 10)
            .U32(index)
            .U32(flags);
    };
    // The entry of a team instance: own player 1, instance type 1.
    step(0, GamePeerRecord(0x19b).U32(1).U32(kTeamMatchMap).U32(1).U32(0).U32(0).U32(0));
    // Each side sends 0x1af, and its flags choose the record after it: party 3 adds 0x1ae, party 5
    // adds 0x1b0, party 9 adds nothing. Negative values go out as their 32-bit pattern, -9 as
    // 0xFFFFFFF7.
    for (const GamePeerTeamSide &s : plan.sides) {
        step(0, GamePeerRecord(0x1af).U32(s.partyId).U32(s.key).U32(s.flags).U32(s.group).U32(s.kind).Wstr(s.name, 20));
        if (s.flags & 0x1)
            step(0, GamePeerRecord(0x1ae).U32(s.partyId).U32(uint32_t(s.value1)).U32(uint32_t(s.value2)).Wstr(
                        s.recordName, 20));
        if (s.flags & 0x2) {
            GamePeerRecord r(0x1b0);
            r.U32(s.partyId);
            for (uint32_t v : s.guildValues)
                r.U32(v);
            step(0, r.U32(uint32_t(s.value1)).U32(uint32_t(s.value2)).Wstr(s.recordName, 32).Wstr(s.tag, 6));
        }
    }
    step(0, box(0, 0x2, kTeamMatchTimerLimit, u"Match", 0, u""));
    step(0, box(1, 0, 0, u"Vendral", 0, u"points"));
    step(0, box(2, 0, 0, u"Ashen Reach", 0, u"points"));
    step(0, GamePeerRecord(0x186).Wstr(u"Gate opens", kBoxRoom).U32(0).U32(0).U32(kTeamMatchCountdownLimit));
    // Floats travel as their bits in int32 fields. The last two numbers differ by bar: 1 and 2 for
    // bar 0, 3 and 4 for bar 1.
    auto bar = [](uint32_t index, const std::u16string &text1, const std::u16string &text2, uint32_t value,
                  float rate, float level) {
        return GamePeerRecord(0x1a2)
            .U32(index)
            .Wstr(text1, kBoxRoom)
            .Wstr(text2, kBoxRoom)
            .U32(value)
            .U32(GamePeerBits(rate))
            .U32(GamePeerBits(level))
            .U32(2 * index + 1)
            .U32(2 * index + 2);
    };
    step(0, bar(0, u"Shrine", u"North", 0, 0.001f, 0.25f));
    step(0, bar(1, u"Relic", u"", 1, 0.0f, 1.0f));
    // A timer that counts up from its start.
    step(2000, box(3, 0x2, 0, u"Held", 0, u""));
    // The whole box is sent again under its index; against the first sending, the value and its
    // tenfold differ.
    step(5000, box(1, 0, 0, u"Vendral", 1, u"points"));
    step(plan.timerStopAt, GamePeerRecord(0x1ab).U32(0).U32(plan.timerStoppedElapsed));
    step(plan.timerResumeAt, GamePeerRecord(0x1aa).U32(0).U32(0));
    step(15000, box(2, 0, 0, u"Ashen Reach", 2, u"points"));
    // The fields of 0x1a2 without the two texts, here for bar 0.
    step(15000, GamePeerRecord(0x1a4).U32(0).U32(2).U32(GamePeerBits(0.0f)).U32(GamePeerBits(0.75f)).U32(5).U32(6));
    step(plan.endAt, GamePeerRecord(0x1a9).U32(3));
    step(plan.endAt, GamePeerRecord(0x1a3).U32(1));
    step(plan.endAt, GamePeerRecord(0x184));
    step(plan.endAt, GamePeerRecord(0x196).U32(2));
    return plan;
}

}  // namespace

// Built on the first call and shared, so callers see the same steps and bytes.
const GamePeerTeamMatchPlan &GamePeerTeamMatch() {
    static const GamePeerTeamMatchPlan plan = TeamMatchBuild();
    return plan;
}
