// The hero module of the character client: the activated heroes (one
// record per hero agent the player commands, sorted by agent id) and the
// hero pool (the heroes the account owns, sorted by hero id). The queries
// and the hire, release and kick commands of the hero and mercenary
// windows read and change them.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

struct ChCliContext;

inline constexpr uint32_t kChHeroTableStep = 8;
inline constexpr uint32_t kChHeroFlagDisabled = 1u << 0;  // of the pool record's flag word

// An activated hero: 36 bytes.
struct HeroActiveRecord {
    uint32_t agentId;
    uint32_t heroId;
    uint32_t inventoryId;
    uint32_t aiMode;
    uint32_t targetAgent;
    float movePoint[2];
    uint32_t words[2];
};
static_assert(sizeof(HeroActiveRecord) == 36);

// A hero of the pool; the flag word is its ninth word.
struct HeroPoolRecord {
    uint32_t heroId;
    uint32_t values[7];
    uint32_t flags;               // kChHeroFlag*
    uint32_t listA[5];
    uint32_t listB[5];
    uint32_t appearanceComposite;  // stored by hire (the composite's id) and release (0)
    char16_t *name;                // owned, null when none
};

// UI messages (payloads by reference, valid during the post).
inline constexpr uint32_t UI_MSG_HERO_DISABLED = 0x1000003c;  // const HeroPoolRecord *

void ChCliRecordFree(HeroPoolRecord *record);

// Enumerations: the cursor-th record (cursor advanced); null at the end.
const HeroActiveRecord *ChCliHeroEnumActive(uint32_t *cursor);
const HeroPoolRecord *ChCliHeroEnumPool(uint32_t *cursor);
uint32_t ChCliHeroGetActiveCount();
uint32_t ChCliHeroGetPoolCount();
// The pool record of the hero, or null.
const HeroPoolRecord *ChCliHeroGetData(uint32_t heroId);
// The activated record of the agent, or null.
const HeroActiveRecord *ChCliHeroGetByAgent(uint32_t agentId);
// Bit 0 of the pool record's flag word; 0 for a hero not in the pool.
uint32_t ChCliHeroTestFlag(uint32_t heroId);

// Marks a pool hero disabled and announces it; a hero not in the pool is
// logged and nothing changes.
void HeroDisable(uint32_t heroId);
// Stores the composite id the hero's appearance is taken from (nothing for
// a hero not in the pool).
void ChCliHeroStoreAppearance(uint32_t heroId, uint32_t composite);

// Frees both tables (context reset and release).
void ChCliHeroReleaseAll(ChCliContext *context);
