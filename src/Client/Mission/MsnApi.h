// The mission client: where the player is and how the client moves between
// maps. This header is the folder's public face; other folders include
// nothing else of it.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Client/Mission/MsnManifestApi.h"  // the map manifest; kMsnKnownMapsBytes

// Adds the mission unit's send and receive tables to the game protocol;
// again after the protocol lost its tables, otherwise once.
void MsnMsgRegisterChannel();

// The send operations, one a client code the client sends (146 has a
// layout but nothing sends it). Scalars are words (an int8 or int16 field
// sends its low bytes); strings are cut to their room less one character.
// Nothing goes out while there is no game connection.

void MsnMsgSend142();
void MsnMsgSend143();
void MsnMsgSend144();
// 145: a character name and an 8-byte value (zeros when null).
void MsnMsgSend145(const char16_t *name, const uint8_t *value);
void MsnMsgSend147(uint32_t key, uint32_t byte);
void MsnMsgSend148(uint32_t gameId);
void MsnMsgSend150();
// 151: the 16-byte machine record of the server client.
void MsnMsgSend151();
void MsnMsgSend152(uint32_t firstLanguage, uint32_t secondLanguage);
// 153: the known-maps bit set; count above kMsnKnownMapsBytes is fatal.
void MsnMsgSend153(uint32_t count, const uint8_t *bytes);
void MsnMsgSend154(uint32_t mapId);
void MsnMsgSend155(uint32_t language);
void MsnMsgSend156(uint32_t language);
void MsnMsgSend157(uint32_t tournamentId, uint32_t listIndex, uint32_t lastValue);
