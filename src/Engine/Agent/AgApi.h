// Agents and characters: what the application shell asks of them. The
// client's copy of the server's agents comes with the agent module; nothing
// of it exists yet.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

struct MsgConn;

// Ends the agent module's current state at quit; final = 1 also clears its
// pending records. Safe when nothing was ever started.
void AgShutdown(uint32_t final);

// The game-server connection the agent module sends on; null when there is
// none. The server client hands it over when its key exchange ended and
// takes it back at close.
void AgentSetGameConn(MsgConn *conn);
MsgConn *AgentGetGameConn();
