// The chat module: the chat log (the last 512 chat lines, numbered dump
// files, whispers and channel notices from the auth server) and the word
// filter that censors or suppresses chat text.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// ---- Chat log -------------------------------------------------------------

// ---- Chat filter ----------------------------------------------------------
