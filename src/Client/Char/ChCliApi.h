// The character client: the client's copy of every character the game
// server tells it about, its message unit, the pure character rules, and
// the regenerating pools and vitals. This header is the folder's public
// face; other folders include nothing else of it.
//
// Thread rules: the game's event context's thread only (the pure rules of
// CharData.h on any thread).
#pragma once

#include "Client/Char/CharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharPool.h"
