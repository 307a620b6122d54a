// The skill texts and rules the skill displays share: a skill's type line,
// its description with numbers scaled to a rank, its time in quarter
// seconds, the rank an agent uses it at, whether it may be used on the
// current map, and the use of a skill-bar slot with the target chosen for
// the player. Texts are encoded text strings of the current context's
// buffer pool (valid until its next TextBufferReleaseAll).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Text/TextApi.h"

// The type line's text id: 1 for no type line, 3 where no text describes
// the skill's kind (logged). With plain the alternative-form flags are not
// shown.
uint32_t GmSkGetTypeTextId(uint32_t skill, uint32_t plain);
TextString GmSkGetTypeText(uint32_t skill);
// Text 1 for a skill of no attribute, else the attribute's name.
TextString GmSkGetAttributeNameText(uint32_t skill);
// The description at the skill's usual rank (12, or 15 for a title
// track's skill), concise or full as the argument or the concise
// preference says.
TextString GmSkGetDescription(uint32_t skill);
TextString GmSkGetDescription(uint32_t skill, uint32_t concise);
TextString GmSkGetDescriptionAtRank(uint32_t skill, uint32_t rank);
// The description whose numbers run from rank ra to rank rb.
TextString GmSkBuildDescription(uint32_t skill, uint32_t ra, uint32_t rb, uint32_t concise);
float GmSkGetSeconds(uint32_t skill);
// Whole seconds and a quarter sign. REQUIRES: seconds >= 0.
TextString GmSkFormatSeconds(float seconds);
// 0..15; a title track's skill has rank 0 for any agent but the controlled
// character. REQUIRES: skill and agent not 0.
uint32_t GmSkGetRank(uint32_t skill, uint32_t agent);
uint32_t GmSkIsAvailableHere(uint32_t skill);
// Uses the controlled character's slot on the target the skill's target
// kind suits. REQUIRES: agent is the controlled character; slot <= 7.
uint32_t GmSkUseBarSlot(uint32_t agent, uint32_t slot);

// What the bar's use reads above this floor, registered by the program;
// null members answer 0, a null targetAllowed lets every agent suit.
struct GmSkServices {
    uint32_t (*target)();
    void (*setTarget)(uint32_t agent);
    uint32_t (*agentValid)(uint32_t agent);
    uint32_t (*secondMarker)();
    uint32_t (*targetAllowed)(uint32_t targetKind, uint32_t agent);
};
void GmSkSetServices(const GmSkServices *services);
