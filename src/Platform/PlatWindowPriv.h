// Shared between the window seam's modules and their tests: what the input
// side asks of the keyboard layouts, and the seam's test hooks.
#pragma once

#include <cstdint>

// The virtual key that a key at scanCode reports under the current layout
// (keypad keys report their digit keys while Num Lock is on). 0 for none.
uint32_t PlatKeyVirtualKey(uint32_t scanCode, bool extended, bool numLock);
// The character the key prints under the current layout, 0 for none.
char16_t PlatKeyCharacter(uint32_t virtualKey, uint32_t scanCode, bool shift, bool control, bool capsLock);
// The current layout's right Alt is AltGr (French: yes, US: no).
bool PlatKeyLayoutHasAltGr();

#if VD_TEST_BUILD
// Test seam: the pointer, clip and coordinate queries fail while set.
void PlatWindowFailQueriesForTest(bool fail);
// Test seam: forgets key state, pointer, clip, capture, focus, the display
// count and the layout (back to US), and empties the calling thread's queue.
// REQUIRES: no window exists.
void PlatWindowResetForTest();
#endif

// Clears a cursor about to be freed from the classes and the current cursor.
struct PlatCursor;
void PlatWindowForgetCursor(PlatCursor *cursor);
