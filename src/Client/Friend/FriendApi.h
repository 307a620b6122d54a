// The friend table: one table for the whole program of entries in five
// list types (0..2 kept by the auth server, 3 and 4 only in this client),
// each with an online status, the name the server knows it by and the name
// shown, and the player's own status. The auth server changes it through
// posted notifications (38 answers, 40 values, 44 statuses and names); the
// friends window and the chat read it and ask for changes, which travel to
// the auth server as friend requests.
//
// Thread rules: the game's event context's thread only (the notifications
// arrive there as posted events).
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

inline constexpr uint32_t kFriendTypeCount = 5;
inline constexpr uint32_t kFriendKindIgnored = 2;
inline constexpr uint32_t kFriendTypeLocalFirst = 3;  // types 3 and 4 never reach the server
// A server type outside 0..2: the entry keeps its type.
inline constexpr uint32_t kFriendTypeKeep = 5;
inline constexpr uint32_t kFriendStatusUnset = 4;
inline constexpr uint32_t kFriendNameChars = 20;

struct FriendEntry {
    uint32_t type;    // 0..4
    uint32_t status;  // 0..3 as reported, kFriendStatusUnset before a report
    char16_t keyName[kFriendNameChars];
    char16_t displayName[kFriendNameChars];
    uint32_t slot;
    uint32_t extra;  // notification 40's value; cleared on a move to the ignored list
};

// Empties the table and listens to the auth server's notifications.
void FriendStart();
// Reports status 0, stops listening and empties the table.
void FriendStop();
// Removes every entry without broadcasts; the own status becomes unset.
void FriendClear();
// The next entry at or after slot *cursor (0 starts), *cursor moved past
// it; null at the end.
const FriendEntry *FriendNext(uint32_t *cursor);
// REQUIRES: the slot holds an entry.
const FriendEntry *FriendGetBySlot(uint32_t slot);
// Exact comparison; null when absent (or name null).
const FriendEntry *FriendFindByDisplayName(const char16_t *name);
const FriendEntry *FriendFindByKeyName(const char16_t *name);
// REQUIRES: type < kFriendTypeCount.
uint32_t FriendGetCount(uint32_t type);
// True when an entry with that display name is on the ignored list.
bool FriendIsIgnored(const char16_t *name);
// Types 3 and 4: the entry with keyName, else a new local one (status 1,
// broadcast); other types ask the auth server and return null (the table
// changes with its answer). REQUIRES: both names non-empty, type < 5.
const FriendEntry *FriendAdd(const char16_t *displayName, const char16_t *keyName, uint32_t type);
// A local entry goes at once (broadcast); a server entry is asked to go.
// REQUIRES: the slot holds an entry.
void FriendRemove(uint32_t slot);
// A local entry is handed to the server with the new type and goes at
// once; a server entry is asked to change. REQUIRES: the slot holds an
// entry, type < 5.
void FriendSetType(uint32_t slot, uint32_t type);
uint32_t FriendGetMyStatus();
// Keeps the status and reports it to the auth server while connected.
// REQUIRES: status <= 3.
void FriendSetMyStatus(uint32_t status);

// The table's own changes, which the notifications make. FriendAddLocal
// replaces an entry of the same keyName and takes the most recently freed
// slot; names are cut to 19 characters.
const FriendEntry *FriendAddLocal(uint32_t type, uint32_t status, const char16_t *keyName,
                                  const char16_t *displayName);
void FriendRemoveLocal(uint32_t slot);
// An empty or unchanged name changes nothing.
void FriendSetDisplayName(uint32_t slot, const char16_t *name);
// One posted notification of the auth server (its code, data and size);
// codes other than 38, 40 and 44 are ignored, short records dropped.
void FriendOnNotify(uint32_t code, const void *data, uint32_t size);
