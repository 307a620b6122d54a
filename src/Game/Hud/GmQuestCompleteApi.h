// The quest completion panel: the full-screen, mouse-transparent panel
// that celebrates a finished quest, mission or bonus with a 3D banner, a
// title and the rewards, and prints them into the chat log. The game view
// makes it its child 8 on the first completion message and forwards the
// five codes to it; it destroys itself once banner, title and rewards are
// gone.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Frame/FrApi.h"

uintptr_t GmQuestCompleteProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmQuestCompleteChild = 8;
// The panel's banner: 0 none, 1 waiting for its model to load, 2 playing.
uint32_t GmQuestCompleteBannerState(HFrame panel);
// Children: 0 the title, 1 the rewards.
enum GmQuestCompleteChildId : uint32_t { kGmQuestTitle = 0, kGmQuestRewards = 1 };

// The banner a completion shows: its model file and sequence; file 0 when
// none can be chosen (a result or outcome the table does not know, a map
// type it has no banner for).
struct GmQuestBanner {
    uint32_t file;
    uint32_t sequence;
};
// code: the UI message (0x1000014F..0x10000153); mapType the current map's
// mission type; result the third kind's word; w3, w4 the fourth kind's
// result and outcome words; partyBit4 the party client's state bit 4.
GmQuestBanner GmQuestCompleteBanner(uint32_t code, uint32_t mapType, uint32_t result, uint32_t w3, uint32_t w4,
                                    uint32_t partyBit4);

// One reward record as every completion kind carries it (the first four
// words): kind 4 a summary that comes alone, kinds 1..3 a list.
struct GmQuestReward {
    uint32_t kind;
    uint32_t a, b, c;
};
// One element of the rewards text: a text id with its numbers (params
// 1..3 where used), and for a listed reward the kind's text id (param 10).
struct GmQuestRewardLine {
    uint32_t text;
    uint32_t paramCount;  // 0..3 numbers
    uint32_t values[3];
    uint32_t kindText;  // 0 for none
};
// The rewards text's elements: a summary alone gives one line (61803,
// 61802, 64899, 1237 or 3); a list gives 33631, then 2 and 33630 for each
// record of kind 1..3. A record that fits neither (a kind outside 1..3 in
// a list, a summary among others) is left out with a line; nothing left
// gives no elements.
std::vector<GmQuestRewardLine> GmQuestRewardsPlan(const GmQuestReward *rewards, uint32_t count);
// The kind's text id: 1 -> 33633, 2 -> 33635, 3 -> 33634; 0 for another.
uint32_t GmQuestRewardKindText(uint32_t kind);
