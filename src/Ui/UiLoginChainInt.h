// The login chain's steps inside the front end: the rules their tests reach
// without a frame, and the message of the day's sources.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Ui/UiLoginChainApi.h"

// The PIN pad's order: slots[i] is the slot of digit key i, a uniformly
// random order of 0..9 from draw(n), which answers uniformly in 0..n-1.
using ActRandomBelow = uint32_t (*)(uint32_t n);
void ActMatrixCardShuffle(uint32_t slots[10], ActRandomBelow draw);
// draw(n) from the context's generator, without the bias of a plain modulo.
uint32_t ActRandomBelowContext(uint32_t n);

// What the message of the day reads of the world: the territory the auth
// server's hello told (GcGetHelloValue's answer: 0 known, -1 the
// connection is still being set up, else unknown), the clock (seconds
// since 2001-01-01 UTC) and the two weekly rotations' current values (the
// program's read the same clock).
struct ActMotdSources {
    int32_t (*territory)(uint32_t *value);
    uint32_t (*seconds)();
    uint32_t (*rotationA)();
    uint32_t (*rotationB)();
};
// The calendar's windows that hold a moment, strictly inside: indices in
// table order into out (at most 14); returns the count.
uint32_t ActMotdCalendarWindows(uint32_t seconds, uint32_t out[14]);
// A flag value of the message file: 1 and the OR of the tokens' values, or
// 0 with the log line when a token is unknown (an empty text is 0 flags).
uint32_t ActMotdParseFlags(const char16_t *text, uint32_t *flags);
// The text ids of a rotation's value (0 when the table has none).
struct ActMotdTexts {
    uint32_t header, body;
};
ActMotdTexts ActMotdRotationA(uint32_t value);
ActMotdTexts ActMotdRotationB(uint32_t value);
ActMotdTexts ActMotdCalendarTexts(uint32_t window);

// The network client's calls of the validation and change-of-address
// dialogs: GcValidationMail, GcEmailChange, GcCancel, GcGetAccountName.
struct ActMailRequests {
    void (*validationMail)();
    void (*emailChange)(const char16_t *newName, const char16_t *password);
    void (*cancel)(uint32_t kind);
    void (*accountName)(char16_t *out, uint32_t chars);
};

#if VD_TEST_BUILD
// Null restores the program's own sources.
void ActMotdSetSourcesForTest(const ActMotdSources *sources);
// Null restores the network client's calls (a test runs them in its own
// loopback client's context).
void ActMailSetRequestsForTest(const ActMailRequests *requests);
#endif
