// The chat: the edit line and its commands, the chat log, and the word
// filters chat text passes through before it is shown.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// The chat filter: the built-in word filter, the user's "ChatFilter.ini" in
// the user folder (re-read when its write time changes, looked at no more
// than once a second) and, at a non-zero level, the message-of-the-day word
// lists of the data archive. A censored word's first occurrence becomes '-'
// characters; a suppressed text becomes empty.
// ---------------------------------------------------------------------------

// Filters text in place at the chat filter level (PrefGetChatFilterLevel);
// 1 when it was suppressed (emptied), else 0. REQUIRES: text not null.
uint32_t CtFilterText(char16_t *text, uint32_t level);
// The auth layer's answer to "is the message-of-the-day file still to
// come" (non-zero while it is). Until one is given the file counts as still
// to come, so its lists are not read.
void CtFilterSetMotdPending(uint32_t (*pending)());
// Forgets every loaded list (the next call reads the files again).
void CtFilterReset();

// ---------------------------------------------------------------------------
// The chat log: the last 512 chat lines with channel and time, numbered dump
// files, and the whispers and notices the auth server posts.
// ---------------------------------------------------------------------------

inline constexpr uint32_t kCtLogLines = 512;
inline constexpr uint32_t kCtChannelEnd = 15;     // CtChatLogGetLine's channel past the end
inline constexpr uint32_t kCtChannelUnstored = 7;  // lines of this channel are not kept
inline constexpr uint32_t kCtPrefNone = 93;       // CtChatChannelPref for a channel without one
inline constexpr uint32_t kCtDumpMaxNumber = 999;
inline constexpr uint32_t kCtSenderQuietMs = 180000;  // a sender this quiet plays the sound again

// The module's start-up and shutdown: they make and free the chat log.
void CtInit();
void CtShutdown();

// The single chat log. Creating it registers the handler of the auth
// server's posted notifications; destroying it unregisters the handler and
// frees every line, queued whisper and sender.
void CtChatLogCreate();
void CtChatLogDestroy();
// Keeps a copy of an encoded text with the current time in the next of the
// 512 slots, freeing the line it held. Nothing without a chat log.
void CtChatLogAddLine(const char16_t *text, uint32_t channel);
// The next stored line from the oldest (*iterator 0 starts); null with
// channel kCtChannelEnd and time 0 at the end, null without a chat log.
const char16_t *CtChatLogGetLine(uint32_t *iterator, uint32_t *channel, uint64_t *time);
// The flag preference hiding a chat channel type, kCtPrefNone for none.
// REQUIRES: type <= 14.
uint32_t CtChatChannelPref(uint32_t type);
// The value of the channel's flag preference, 0 for none.
uint32_t CtChatChannelIsHidden(uint32_t type);
// Writes every visible line to a new file "vd<nnn>.txt" in the user
// folder's "ChatDumps" once the lines are decoded.
void CtChatLogDump();
// While 0, whispers wait; a non-zero value delivers every waiting whisper.
void CtChatLogSetReady(uint32_t value);
// One posted notification of the auth server (code, its data and size);
// codes the chat log does not handle are ignored.
void CtChatLogOnNotify(uint32_t code, const void *data, uint32_t size);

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
};
#if VD_TEST_BUILD
// Replaces the chat log's outside calls (null: the real ones); the caller
// keeps the table alive.
void CtChatLogSetWorldForTest(const CtChatLogWorld *world);
#endif
