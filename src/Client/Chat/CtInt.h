// The chat log's and the edit line's outside calls and their test seams,
// for the module's own files and its tests.
#pragma once

#include <cstdint>

struct PartyPlayer;

// The chat log's outside calls, which tests replace.
struct CtChatLogWorld {
    // Registers (1) or unregisters (0) the handler of posted notifications.
    void (*listen)(uint32_t on);
    void (*userFolder)(char16_t *out, uint32_t outChars);
    uint32_t (*nowMs)();
    uint64_t (*fileTime)();
    uint32_t (*flag)(uint32_t index);
    uint32_t (*filterLevel)();
    // CtFilterText's contract: 1 when suppressed, the text changed in place.
    uint32_t (*filter)(char16_t *text, uint32_t level);
    void (*postText)(uint32_t channel, const char16_t *encoded);
    void (*playWhisperSound)();
    void (*rememberName)(const char16_t *name);
    // Gives the plain text of an encoded one to done (at once or later).
    void (*decode)(const char16_t *encoded, void (*done)(void *param, const char16_t *text), void *param);
    // Whether a player of that name is in the own party, and whether the
    // name is the current trade partner's.
    uint32_t (*inOwnParty)(const char16_t *name);
    uint32_t (*isTradePartner)(const char16_t *name);
};
#if VD_TEST_BUILD
// Replaces the chat log's outside calls (null: the real ones); the caller
// keeps the table alive.
void CtChatLogSetWorldForTest(const CtChatLogWorld *world);
#endif

// The edit line's outside calls, which tests replace.
struct CtChatEditWorld {
    void (*listen)(uint32_t on);
    // The player's own name as the guild client holds it ("" when none).
    void (*ownName)(char16_t *out, uint32_t outChars);
    // The own party's players.
    uint32_t (*partyPlayerCount)();
    const PartyPlayer *(*partyPlayer)(uint32_t index);
    uint32_t (*ownPlayerNumber)();
    const char16_t *(*playerName)(uint32_t playerNumber);
    // The guild member after *cursor (0 starts) with its status; null at
    // the end.
    const char16_t *(*guildNextMember)(uint32_t *cursor, uint32_t *status);
    void (*postUi)(uint32_t code, uintptr_t value);
};
#if VD_TEST_BUILD
// Replaces the edit line's outside calls (null: the real ones).
void CtChatEditSetWorldForTest(const CtChatEditWorld *world);
// The real outside calls, for tests of what they read.
const CtChatEditWorld *CtChatEditRealWorldForTest();
#endif
