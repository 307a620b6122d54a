// Inside the books: what the window and the layouts share beyond the
// family's face.
#pragma once

#include <cstdint>

// The frame system's key id that closes the book (the dialogs' close key).
inline constexpr uint32_t kBkCloseKey = 9;

// Plays an archive sound file at the character the client controls.
void BkPlaySound(uint32_t soundFile);
