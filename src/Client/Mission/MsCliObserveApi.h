// Observer mode: the games the player may watch. The client asks for the
// list (client message 150), the server sends the games one by one and then
// publishes them; the player picks one (client message 148) and the server
// moves the client into its instance as an observer.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
// A refresh asked sooner than this after the last one only re-posts the
// ready message.
inline constexpr uint32_t kMsCliObserveRefreshGateMs = 15000;
inline constexpr uint32_t kMsCliObserveTeams = 2;
inline constexpr uint32_t kMsCliObserveNameChars = 48;

// One side of an observable game, as the server sent it: its second byte,
// bits 0 and 1 of its first byte, its third to seventh bytes, its 16-bit
// value, its last byte; the name lives in the game's own text buffer (null
// for a side the server did not send).
struct MsnObsTeam {
    uint32_t value;
    uint32_t flag0;
    uint32_t flag1;
    uint32_t bytes[5];
    uint32_t number;
    uint32_t lastByte;
    const char16_t *name;
};

// The public view of an observable game.
struct MsnObsGameView {
    uint32_t id;
    uint32_t values[2];  // the two 16-bit fields
    uint32_t bytes[3];   // the three byte fields
    uint32_t teamCount;  // 0..2
    MsnObsTeam teams[kMsCliObserveTeams];
};

// Sends client message 150 unless one went less than the gate ago; then it
// posts UI_MSG_OBSERVE_LIST_READY instead, so the window shows what it has.
void MsCliObserveRefresh();
// Published games only (those of the last 0x1a0).
uint32_t MsCliObserveGetCount();
// Null when index is past the published games.
const MsnObsGameView *MsCliObserveGetGame(uint32_t index);
// The first published game with the id to arrive; null when none.
const MsnObsGameView *MsCliObserveFindGame(uint32_t id);
// Client message 148 for a published game; an id no published game has is
// logged and nothing is sent (the list may have changed under the window).
void MsCliObserveGame(uint32_t id);
