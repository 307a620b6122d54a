// Localised text: the per-context text state that the game's modules use to
// build and decode their texts. Only the text-id bit table is kept so far;
// the text files and the decoder come with the text module.
//
// Thread rules: each event context's own thread, on its own state.
#pragma once

#include <cstdint>

// Text ids 0..100,297.
inline constexpr uint32_t kTextIdCount = 100298;

// Stores the bit table over the text ids (one bit per id) in the current
// context's text state. REQUIRES: a current context; bits not null; a
// second call passes the same count.
void TextSetIdBits(uint32_t bitCount, const uint8_t *bits);
// The table stored in the current context; null and 0 before TextSetIdBits.
const uint8_t *TextGetIdBits(uint32_t *bitCount);

// The constant bit table over the text ids, kTextIdCount bits.
const uint8_t *ConstGetTextIdBits();
