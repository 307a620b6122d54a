// The vote window: one of six choices about a named subject (a player or
// a party), kept in the enumerated preference 29 and sent to the server.
// Registry window 74 "Vote", registered from src/Main; the game view opens
// it on UI_MSG_NAME_NOTICE with a copy of the request.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Client/Char/ChCliPoints.h"
#include "Engine/Frame/FrApi.h"

// {flag (0: choice 5 is not available), subject's name (not null)}; the
// creation argument points to it and is read during creation only.
using VoteRequest = ChCliNameNotice;

inline constexpr uint32_t kVoteChoices = 6;
inline constexpr uint32_t kVotePref = 29;
// Children: the choice buttons 0..5, Cancel, Vote, the picture, the
// choice's description and the prompt.
enum : uint32_t {
    kVoteCancel = 6,
    kVoteSend = 7,
    kVotePicture = 8,
    kVoteDescription = 9,
    kVotePrompt = 10,
};

// The preference value a choice button stores, and the button of a value
// (kVoteChoices for a value outside 0..5).
uint32_t VoteValueOfButton(uint32_t button);
uint32_t VoteButtonOfValue(uint32_t value);

uintptr_t VoteProc(const FrameMsg *msg, uintptr_t value, void *out);
