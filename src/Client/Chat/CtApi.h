// The chat: the edit line and its commands, the chat log, and the word
// filters chat text passes through before it is shown.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"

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

// ---------------------------------------------------------------------------
// The chat edit line: two saved drafts, the history of sent lines, the
// eight most recent whisper partners and the names offered for completion
// (partners, the own party's players, friends and guild members online),
// and the parser of a chat command's name.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtPartnerCount = 8;
inline constexpr uint32_t kCtHistoryLines = 50;
inline constexpr uint32_t kCtNameChars = 20;
// The text id of a completion entry: argument code 7 is the name.
inline constexpr uint32_t kCtCompletionTextId = 8;

// The module's start-up and shutdown: the chat log, then the edit line.
void CtInit();
void CtShutdown();
// Forgets partners, history and drafts and listens to the auth server's
// friend notifications (38 and 44 rebuild the completions).
void CtChatEditInit();
void CtChatEditShutdown();
// The completions are built only while enabled; enabling rebuilds them.
void CtChatEditEnable();
void CtChatEditDisable();
// Whispers wait again until the front end says the log is ready.
void CtChatLogHold();
void CtChatNamesRefresh();
// The completion list: encoded texts, each with its terminator, one after
// another. REQUIRES: out.
void CtChatGetCompletions(CArray<char16_t> *out);
// The name becomes the most recent whisper partner (while enabled).
void CtChatRememberName(const char16_t *name);
// The most recent partner, null when none.
const char16_t *CtChatGetLastName();
// REQUIRES: line not empty. A line equal to the newest is not added again.
void CtChatHistoryAdd(const char16_t *line);
// One line older / newer than the browse position, null when none.
const char16_t *CtChatHistoryPrev();
const char16_t *CtChatHistoryNext();
// The next browse starts at the newest line.
void CtChatHistoryReset();
// REQUIRES: text.
void CtChatSetDraftA(const char16_t *text, uint32_t value);
void CtChatSetDraftB(const char16_t *text, uint32_t value);
// Copies the draft into out and gives its value (also through *value).
// REQUIRES: out, value.
uint32_t CtChatGetDraftA(CArray<char16_t> *out, uint32_t *value);
uint32_t CtChatGetDraftB(CArray<char16_t> *out, uint32_t *value);
// Copies the line's leading words into out up to a word that starts with
// '(' or '[' or the line's end: returns that character (0, '(' or '['), or
// 1 when out filled (maxChars - 1 characters). White space before a word
// is kept, not the white space before the stop. REQUIRES: out, line,
// maxChars > 0.
uint32_t CtParseCommandName(char16_t *out, const char16_t *line, uint32_t maxChars);
