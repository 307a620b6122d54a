// The social windows: the person status queue that gathers friends' and
// guild members' online and offline changes. This header is the folder's
// public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// The person status queue: each change waits kPersonDelaySeconds, keyed by
// its kind and the character's name (ASCII case ignored), so that the
// friend and the guild reports of one character merge into one entry. An
// expired entry is announced on the notice channel and freed. Made with the
// UI context, emptied and destroyed with the game context.
// ---------------------------------------------------------------------------
inline constexpr float kPersonDelaySeconds = 2.0f;
enum PersonKind : uint32_t {
    kPersonWentOffline = 0,
    kPersonCameOnline = 1,
};

struct GmPersonEntry;

// REQUIRES: no queue yet.
void GmPersonCreate();
// Clears and frees the queue. REQUIRES: a queue.
void GmPersonDestroy();
// Frees every entry. REQUIRES: a queue.
void GmPersonClear();
// The first entry of that kind for the character (ASCII case ignored);
// null when none. REQUIRES: a queue, kind <= 1, name non-null.
GmPersonEntry *GmPersonFind(uint32_t kind, const char16_t *characterName);
// A new entry at the queue's end, waiting the whole delay.
GmPersonEntry *GmPersonAdd(uint32_t kind, const char16_t *characterName);
// Find, else Add.
GmPersonEntry *GmPersonGet(uint32_t kind, const char16_t *characterName);
// The two sources' reports: the entry of the kind and character gets the
// friend's or the member's name. An empty character name is ignored.
void GmPersonFriendOnline(const char16_t *friendName, const char16_t *characterName);
void GmPersonFriendOffline(const char16_t *friendName, const char16_t *characterName);
void GmPersonMemberOnline(const char16_t *memberName, const char16_t *characterName);
void GmPersonMemberOffline(const char16_t *memberName, const char16_t *characterName);
// Counts every entry's delay down by the elapsed seconds; an entry at or
// below zero is announced and freed.
void GmPersonTick(float elapsed);

// An entry's fields, for the queue's readers.
uint32_t GmPersonKind(const GmPersonEntry *entry);
float GmPersonDelay(const GmPersonEntry *entry);
const char16_t *GmPersonCharacterName(const GmPersonEntry *entry);
const char16_t *GmPersonFriendName(const GmPersonEntry *entry);
const char16_t *GmPersonMemberName(const GmPersonEntry *entry);
// The number of entries waiting (0 without a queue).
uint32_t GmPersonCount();
