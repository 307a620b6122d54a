// The mission client: where the player is and how the client moves between
// maps. This header is the folder's public face; other folders include
// nothing else of it.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Client/Mission/MsCliFlowApi.h"     // the game flow
#include "Client/Mission/MsnManifestApi.h"  // the map manifest; kMsnKnownMapsBytes
#include "Client/Mission/MsCliSummaryApi.h"  // the character summary record
#include "Client/Mission/MsCliClockApi.h"    // the mission clock and progress bars
#include "Client/Mission/MsCliObserveApi.h"  // observer mode
#include "Client/Mission/MsCliTeamApi.h"     // team entries and score boxes
#include "Client/Mission/MsCliTextApi.h"     // mission texts and feats
#include "Client/Mission/MsCliTournApi.h"    // tournaments

// ---------------------------------------------------------------------------
// The mission context (slot 17)
// ---------------------------------------------------------------------------
// Registers the context's create and destroy for slot 17; start-up, once.
void MsCliModuleRegister();

// Where the player is. Between maps: map 877, instance type 2 (0 a district's
// instance, 1 one with team tables), district -1, district language 18.
// MsCliGetDistrictRegion answers the current district's language (0..17;
// the district's region is the auth server's, GcGetRegion).
uint32_t MsCliGetMapId();
// The map of the last entry that was not as an observer (survives resets).
uint32_t MsCliGetBaseMapId();
uint32_t MsCliGetInstanceType();
int32_t MsCliGetDistrictNumber();
int32_t MsCliGetDistrictRegion();
// The client's own player number in the instance (survives resets).
uint32_t MsCliGetOwnPlayerNumber();
uint32_t MsCliIsObserving();
uint32_t MsCliIsInGame();
// Bit 0 of the mission state flags (the instance counts the fourth chapter
// mask).
uint32_t MsCliGetInstanceFlag0();
uint32_t MsCliGetInstanceFlagB();
uint32_t MsCliGetInstanceFlagC();
// Words 4 (flags), 3 (type) and 1 of the current map's mission record, and
// whether its word 0 is 5; 0 between maps.
uint32_t MsCliGetMapFlags();
uint32_t MsCliGetMapType();
uint32_t MsCliGetMapWord1();
uint32_t MsCliMapIsType5();
// 1 when mapType is 4, or region is -2, or instanceType is 1 and mapFlags
// has 0x40000 or mapType is 6.
uint32_t MsnMapRule(int32_t region, uint32_t instanceType, uint32_t mapType, uint32_t mapFlags);
// MsnMapRule for the current region, instance and map; 0 between maps.
uint32_t MsCliMapRuleApplies();
// 1 when the login region is 5 or 6.
uint32_t MsCliIsIsolatedRegion();
// The local FILETIME plus the server clock offset (100-ns units).
uint64_t MsCliGetServerTime();
// The last 0x1ad value; 0 after a reset.
uint32_t MsCliGetServerValue();

// The picked character (set together before a travel request) and the
// front end's parked text; strings are cut to 19 and 63 characters.
void MsCliSetCharacterKey(const uint8_t key[16]);
const uint8_t *MsCliGetCharacterKey();
void MsCliSetCharacterName(const char16_t *name);
const char16_t *MsCliGetCharacterName();
void MsCliSetParkedText(const char16_t *text);
const char16_t *MsCliGetParkedText();

// Chapter bit masks (bit n for chapter n, bit 0 when any): from the server's
// 0x181, else computed from the account's content sets on first use.
uint32_t MsCliGetChapterMask();   // masks 1 | 3
uint32_t MsCliGetChapterMaskB();  // mask 2
uint32_t MsCliGetChapterMaskC();  // mask 3
uint32_t MsCliGetChapterMaskD();  // mask 4
// The next query computes the masks again (the account's content changed).
void MsCliResetChapterMasks();

// The chat language and the second language (0..10; others are ignored):
// told to the game server while in game (155, 156); either way the manifest
// cache's known-maps set is cleared and saved.
void MsCliSetLanguage(uint32_t language);
void MsCliSetSecondLanguage(uint32_t language);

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
