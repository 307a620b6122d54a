// Chat windows: the stand-in the game scene runs while the chat window is
// not built. The friend table and the chat live while the game screens do,
// and every chat line the game posts is kept in the chat log, where the
// chat window will read it.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// Creates the stand-in's frame, which starts the friend table, then the
// chat (the table first, so that its notification handler runs before the
// chat's), enables the chat edit line and listens for the game's chat
// lines; returns the frame, which the caller keeps for ChatWndEnd. Before
// the game connection is attached; the frame system must be started.
uint32_t ChatWndBegin();
// Play has begun (the entry's map is open): whispers that waited are shown.
void ChatWndPlayBegun();
// Destroys the stand-in's frame, which stops the chat and the friend table;
// nothing for 0 or a frame that is gone.
void ChatWndEnd(uint32_t chat);
