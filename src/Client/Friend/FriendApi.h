// The friends list as the character client asks it, in its least form until
// the friends module is built: the list is empty, so no name is ignored.
// Test builds can give the list entries.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// Friend list kinds.
inline constexpr uint32_t kFriendKindIgnored = 2;

// True when the friends list holds an entry for the name (compared exactly)
// whose kind is kFriendKindIgnored; false for null, an absent name or an
// entry of another kind.
bool FriendIsIgnored(const char16_t *name);

#if VD_TEST_BUILD
struct FriendEntryForTest {
    const char16_t *name;
    uint32_t kind;
};
// The list the least form answers from (the caller keeps it alive); null
// empties it.
void FriendSetListForTest(const FriendEntryForTest *entries, uint32_t count);
#endif
