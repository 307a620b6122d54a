// The party client, in its least form until it is built: its reset, the step of the
// leave-game reset that reaches it, has nothing to clear yet.
//
// Thread rules: the game's event context's thread only.
#pragma once

// Frees and empties what the module keeps of the game that was left.
void PyCliReset();
