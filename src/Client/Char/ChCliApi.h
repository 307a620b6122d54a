// The character client: the client's copy of every character the game
// server tells it about, its message unit, the pure character rules, and
// the regenerating pools and vitals. This header is the folder's public
// face; other folders include nothing else of it.
//
// Thread rules: the game's event context's thread only (the pure rules of
// CharData.h on any thread).
#pragma once

#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliBuff.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliScore.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharPool.h"
#include "Client/Msg/CharMsg.h"

// Registers the character client's context (slot 11) and, through the
// context, the character agent type; call at start-up before the first
// context is made. Further calls do nothing.
void ChCliModuleRegister();

// The mission client's reset on leaving a map: every table and value of the
// current context that belongs to the map is emptied, the server's sounds
// fade out, the controlled character is let go. What the next map needs
// (explored map, location bits, player flags, server bits...) stays.
void ChCliReset();
