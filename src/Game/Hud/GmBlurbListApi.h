// The blurb list: the content of the HUD's "Blurb" box, the lines the
// character client hands out for the current mission (headings and bulleted
// lines). New lines ask the box's queue to show it with a sound; the box
// fades out 21 s after it was shown.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// The list, hosted as a panel of a frame queue (the HUD's child 94).
uintptr_t GmBlurbListProc(const FrameMsg *msg, uintptr_t value, void *out);
// One line of the list; its creation value points to a GmBlurbLine.
uintptr_t GmBlurbLineProc(const FrameMsg *msg, uintptr_t value, void *out);

// A line: its encoded text and flags.
struct GmBlurbLine {
    const char16_t *text;
    uint32_t flags;
};
inline constexpr uint32_t kGmBlurbHeading = 0x1;  // font 8 in the heading colour, no bullet
inline constexpr uint32_t kGmBlurbReplace = 0x2;  // the earlier lines go first

// Control messages of the list.
enum GmBlurbListMsg : uint32_t {
    kGmBlurbShow = 70,  // fade in, hide again 21 s later
    kGmBlurbHide = 71,  // out u32 0; fades out without telling the queue
};
VD_UI_PAYLOAD(kGmBlurbShow, UiNoData)
VD_UI_PAYLOAD(kGmBlurbHide, UiNoData)
// A line's control message: show its bullet (non-zero) or not.
inline constexpr uint32_t kGmBlurbLineBullet = 70;
VD_UI_PAYLOAD(kGmBlurbLineBullet, uint32_t)

// The list's child: the lines; a line's children: its bullet and text.
inline constexpr uint32_t kGmBlurbChildList = 0;
enum GmBlurbLineChild : uint32_t { kGmBlurbLineBulletChild = 0, kGmBlurbLineText = 1 };

// The list's timers: 0 hides it 21 s after it was shown, 1 ends the fade.
inline constexpr float kGmBlurbShowSeconds = 21.0f;
inline constexpr float kGmBlurbFadeSeconds = 1.0f;
inline constexpr float kGmBlurbWidest = 500.0f;

// The interface sound of new lines.
inline constexpr uint32_t kGmBlurbSoundFile = 175326;

// What the list asks of floors it cannot include; the program registers
// them. A null sound plays the blurb sound through UiPlaySound.
struct GmBlurbListServices {
    void (*playSound)();
};
void GmBlurbListSetServices(const GmBlurbListServices *services);
