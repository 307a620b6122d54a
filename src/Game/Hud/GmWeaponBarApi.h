// The weapon set bar: up to four weapon sets of the player's character as
// square slots with the icons of each set's two items, the active set grown
// and highlighted, each with its hot key. A click, a hot key or a control
// message switches sets (optimistically: the slots show the new set at
// once and further switches wait for the server's answer); a weapon dropped
// on the active slot is equipped.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t GmWeaponBarProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmWeaponSlotProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kGmWeaponSets = 4;
// A slot's child id is this + its set index.
inline constexpr uint32_t kGmWeaponSlotBase = 0x10000000;
// The flag preferences 13..16 show sets 0..3.
inline constexpr uint32_t kGmWeaponPrefFirst = 13;
// Control messages of the bar.
enum GmWeaponBarMsg : uint32_t {
    kGmWeaponBarSelect = 70,  // the set index
    kGmWeaponBarCycle = 71,   // non-zero upward, 0 downward
};
// The drag kind of an item; its data word is the item id.
inline constexpr uint32_t kGmWeaponDragItem = 5;
// The art: the slot frame (left half plain, right half the highlight) and
// the 5-column key glyph sheet, as archive pseudo file names.
inline constexpr char16_t kGmWeaponSlotImage[] = {0x3875, 0x0102, 0};
inline constexpr char16_t kGmWeaponGlyphSheet[] = {0x31B7, 0x0102, 0};

// The grid in an available area: c columns of 1, 2 or 4 nearest the
// area's shape, 4 / c rows, slots of side `size` overlapping by a quarter.
struct GmWeaponGrid {
    uint32_t columns, rows;
    float size;
};
GmWeaponGrid GmWeaponBarGrid(float width, float height);
FrSize GmWeaponBarMeasure(const GmWeaponGrid &grid);
// Slot `set`'s lower-left corner in an area of the given height (frame y
// grows upward; the first row at the top).
FrPoint GmWeaponBarSlotAt(const GmWeaponGrid &grid, uint32_t set, float height);

// The glyph cell of a key id (24: the empty cell), and its texture origin
// in the 5-column sheet of cells 0.1875 wide.
inline constexpr uint32_t kGmWeaponGlyphNone = 24;
uint32_t GmWeaponKeyGlyph(uint32_t key);
inline constexpr float kGmWeaponGlyphCell = 0.1875f, kGmWeaponGlyphInset = 0.0390625f;

// A slot's pose: its drawn square (lower-left and side) and the
// highlight's alpha, for a scale of 0.75 (inactive) .. 1.0 (active) in a
// drawn size w x h.
struct GmWeaponSlotPose {
    float x, y, side;
    uint32_t alpha;
};
GmWeaponSlotPose GmWeaponSlotPoseOf(float scale, float width, float height);
// One animation step of dt seconds at 2 a second toward 1.0 (active) or
// 0.75; *done when it arrived.
float GmWeaponSlotStep(float scale, bool active, float dt, bool *done);
inline constexpr float kGmWeaponScaleInactive = 0.75f, kGmWeaponScaleActive = 1.0f;

// The set a cycle from `from` reaches: the first shown one upward or
// downward, modulo 4; `from` itself when no other is shown. shownMask bit n:
// set n shown.
uint32_t GmWeaponBarCycleTarget(uint32_t from, bool upward, uint32_t shownMask);

// What the bar asks of floors it cannot include; the program registers
// them. Null entries answer 0 and do nothing.
struct GmWeaponBarServices {
    uint32_t (*controlledAgent)();
    // 1 while a key of the announce action is held and not observing.
    uint32_t (*announceKeyHeld)();
    void (*selectSet)(uint32_t set);  // client message 56
    // Client message 52 when the controlled character carries a bundle:
    // 1 when sent.
    uint32_t (*dropBundle)();
    void (*announceSet)(uint32_t agent, uint32_t main, uint32_t offHand);  // client message 43
};
void GmWeaponBarSetServices(const GmWeaponBarServices *services);
