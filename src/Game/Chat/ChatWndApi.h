// Chat windows: the stand-in the game scene runs while the chat window is
// not built. The friend table and the chat live while the game screens do,
// and every chat line the game posts is kept in the chat log, where the
// chat window will read it.
//
// Thread rules: the game's event context's thread only.
#pragma once

// Starts the friend table, then the chat (the table first, so that its
// notification handler runs before the chat's), enables the chat edit line
// and listens for the game's chat lines on a frame of its own. Before the
// game connection is attached; the frame system must be started.
void ChatWndBegin();
// Play has begun (the entry's map is open): whispers that waited are shown.
void ChatWndPlayBegun();
// Undoes ChatWndBegin; nothing when it never ran.
void ChatWndEnd();
