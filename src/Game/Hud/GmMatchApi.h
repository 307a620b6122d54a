// The match panel: at the start of a match between teams every team is
// presented on a card (its emblem doll, its name, its kind and its numbers)
// laid out on a circle; the cards fade in one by one, stay ten seconds and
// fade out, and the panel goes with the last card. The game view shows it
// at most once per game view (GmViewShowMatchPanel, through the hook the
// program registers).
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Frame/FrApi.h"

// Creates the panel under the game view when the instance is a team
// instance on a match map (types 3, 12 and 16) with at least two team keys.
void GmMatchShow(HFrame view);

uintptr_t GmMatchProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmMatchTeamProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kGmMatchChild = 0;
inline constexpr uint32_t kGmMatchStyle = 160;
inline constexpr float kGmMatchCardWidth = 300.0f, kGmMatchCardHeight = 96.0f;
inline constexpr float kGmMatchTextColumn = 100.0f, kGmMatchLineGap = 4.0f;
inline constexpr float kGmMatchFirstDelay = 2.0f, kGmMatchDelayStep = 0.2f;
inline constexpr float kGmMatchFadeIn = 1.0f, kGmMatchStay = 10.0f, kGmMatchFadeOut = 0.5f;

// A card's children.
enum GmMatchTeamChild : uint32_t {
    kGmMatchTeamName = 0,
    kGmMatchTeamKind = 1,
    kGmMatchTeamNumbers = 2,
    kGmMatchTeamDoll = 3,
};

// The cards in the order they are made: each team key with its delay.
struct GmMatchCard {
    uint32_t key;
    float delay;
};
// The order of the keys by their first numbers (a first number of 0 sorts
// last), with each card's delay. firstNumbers[i] belongs to keys[i].
std::vector<GmMatchCard> GmMatchOrder(const std::vector<uint32_t> &keys, const std::vector<uint32_t> &firstNumbers);
// The circle's radius for that many cards.
float GmMatchRadius(uint32_t count);
