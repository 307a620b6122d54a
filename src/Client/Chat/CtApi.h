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
