// The friend table's outside calls and their test seam, for the module's
// own file and its tests.
#pragma once

#include <cstdint>

// The table's outside calls, which tests replace.
struct FriendWorld {
    void (*listen)(uint32_t on);
    // The auth server's friend requests: add {displayName, keyName, type},
    // and change {keyName, type} (type 0 removes).
    void (*requestAdd)(const char16_t *displayName, const char16_t *keyName, uint32_t type);
    void (*requestChange)(const char16_t *keyName, uint32_t type);
    void (*sendStatus)(uint32_t status);
    void (*postText)(uint32_t channel, const char16_t *encoded);
    void (*postUi)(uint32_t code, const uintptr_t *words);
};
#if VD_TEST_BUILD
// Replaces the outside calls (null: the real ones); the caller keeps the
// table alive.
void FriendSetWorldForTest(const FriendWorld *world);
// The real outside calls, for a test that replaces only some.
const FriendWorld &FriendRealWorld();
#endif
