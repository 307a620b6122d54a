// The services of other modules that the preference store calls. The
// modules that answer them sit above the store (or have not taken them
// over): the frame system's two are forwarded to what the program registers
// (PrefSetFrameServices); the language rules are the one definition the
// language list uses too; the rest are named per entry (PrefNeighbours.cpp).
#pragma once

#include <cstdint>

#include "App/FrPlacement.h"

// Frame system: broadcasts a UI message (value must be 0: the frame
// system's broadcast carries the data alone), and takes the 117 key
// bindings as its key map. Without a registered frame system neither goes
// anywhere.
void FrSendUiMsg(uint32_t code, const void *data, uint32_t value);
void FrSetKeyBindings(uint32_t count, const uint32_t *table);

// World client state: which languages have text and voice.
uint32_t LangIsAudioLanguage(uint32_t language);
uint32_t LangIsTextLanguage(uint32_t language);
uint32_t LangAudioForLanguage(uint32_t language);

// Character client state: sends the character blob to the game server. No
// game message carries the blob (the character unit's message 93 is the
// player flags), so the blob is kept and logged; ChCliLastPrefs shows it.
void ChCliSendPrefs(uint32_t size, const void *bytes);
const uint8_t *ChCliLastPrefs(uint32_t *size);

// Front end: the {stored value, code} pairs of the mapped enumerations. The
// windows whose lists these codes sort and filter (the skill list, the
// party search) are not built: the tables here are the store's own until
// they are.
void UiPrefEnumCodes(uint32_t index, const uint32_t **table, uint32_t *count);
// Row 0 (the tournament parties view) is the tournament windows' table,
// which the program registers; until then the store keeps the same pairs.
void UiPrefSetPartySortValues(void (*values)(const uint32_t **table, uint32_t *count));
