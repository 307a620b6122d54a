// Game constants and the built-in messages that exist before any data file.
#pragma once

#include <cstdint>

inline constexpr uint32_t kConstTxtEmbCount = 72;

// The built-in message id in the user's language, as narrow text in that
// language's code page. REQUIRES: id < 72.
const char *ConstTxtEmbGet(uint32_t id);

// The archive file id under which this version of the program is published.
uint32_t ConstManifestClientFileId();

// The secured text ids (whose stored strings are enciphered), one bit per
// text id 0..100,297: bit n mod 32 of word n / 32.
inline constexpr uint32_t kConstTextSecuredIdCount = 100298;
inline constexpr uint32_t kConstTextSecuredWordCount = (kConstTextSecuredIdCount + 31) / 32;
const uint32_t *ConstTextGetSecuredIds();
