// A team match as the loopback game server plays it to a mission client:
// the map entry of a team instance, the sides with their player and guild
// records, the score boxes (a match timer, two side counters, a timer that
// counts up), a countdown, two progress bars, the scores moving, the match
// timer stopped and resumed, and the end. Each step is wire bytes encoded by
// the server's own mission table; the sides are also given as data, for
// whoever checks what a client made of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kTeamMatchMap = 40;
inline constexpr uint32_t kTeamMatchTimerLimit = 600000;  // box 0, ms
inline constexpr uint32_t kTeamMatchCountdownLimit = 60000;

struct GamePeerTeamSide {
    uint32_t partyId, key, flags, group, kind;
    std::u16string name;
    // Flag 0x1: the player record; 0x2: the guild record (0x4 offers its
    // seven values).
    int32_t value1 = 0, value2 = 0;
    std::u16string recordName;
    std::u16string tag;  // as sent
    uint32_t guildValues[7] = {};
};

struct GamePeerTeamStep {
    uint32_t at;    // ms since the match began
    uint32_t code;  // server message
    std::vector<uint8_t> wire;
};

struct GamePeerTeamMatchPlan {
    std::vector<GamePeerTeamSide> sides;
    std::vector<GamePeerTeamStep> steps;
    uint32_t timerStopAt, timerStoppedElapsed, timerResumeAt;  // box 0's pause
    uint32_t endAt;
};
const GamePeerTeamMatchPlan &GamePeerTeamMatch();
