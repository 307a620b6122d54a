// The pure character rules shared by the character client, the avatars,
// character creation and the game windows: the packed appearance word, the
// experience curve, the attribute rank steps and the skill-learning costs.
// No state; any thread.
#pragma once

#include <cstdint>

// The appearance word's eight fields: 0 face, 1 hair colour, 2 hair style,
// 3 primary profession, 4 race, 5 height, 6 sex, 7 skin colour. Encoding
// masks the value to the field's width; the caller ORs several fields into
// one word. REQUIRES: field <= 7.
uint32_t CharAppearanceEncodeField(uint32_t field, uint32_t value);
uint32_t CharAppearanceDecodeField(uint32_t field, uint32_t word);

// Experience needed to reach a level (level 0 needs 0, level 1 2000).
uint32_t CharXpForLevel(uint32_t level);
// The level L with CharXpForLevel(L) <= xp < CharXpForLevel(L + 1).
uint32_t CharLevelFromXp(uint32_t xp);
// The bracket of xp's level: *levelStart = CharXpForLevel(L), returns and
// stores in *levelEnd CharXpForLevel(L + 1). Either pointer may be null.
uint32_t CharXpLevelBounds(uint32_t xp, uint32_t *levelStart, uint32_t *levelEnd);

// The attribute rank step table: the value of a rank (0 for rank 0) and of
// the next rank (-1 after rank 12). REQUIRES: rank <= 12.
int32_t CharAttribRankValue(uint32_t rank);
int32_t CharAttribRankNextValue(uint32_t rank);

// The skill-learning vendor's cost of the index-th purchase; 1000 from 20 on.
uint32_t CharLearnCost(uint32_t index);
