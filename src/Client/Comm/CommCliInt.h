// The communication texts' test seams, for the module's own file and its
// tests.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
struct CommCliWorldForTest {
    void (*postUi)(uint32_t code, const void *payload);
    const char16_t *(*displayName)(uint32_t playerNumber);
    void (*forwardText)(const char16_t *text);
};
// Replaces the unit's outside calls (null: the real ones).
void CommCliSetWorldForTest(const CommCliWorldForTest *world);
// The ring slot's text, null when empty.
const char16_t *CommCliRingTextForTest(uint32_t slot);
#endif
