// The front end's calls into the client modules that carry a rule of their
// own (a mapping, a conversion, a range check) rather than naming one entry
// point: the screen state machine's and the root's services use them
// (MainRegisterFrontEndHooks), and the tests call them directly.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

struct TravelRequest;
struct UiNetFigures;
struct UiSummaryFacts;

// A play request to a map: the mission client's redirect of the service
// kind the map's type asks for, carrying the region, district and language.
// A map the client has no service kind for (877 and above included) is
// refused as the redirect refuses it (UI_MSG_RECONNECT_SHOW, result 17).
void MainPlayToMap(uint32_t mapId, int32_t region, uint32_t district, int32_t language);
// Back from a keyed instance: service kind 1 to map 0, the region kept, any
// district and language.
void MainPlayReturn();
// A travel inside a game: the party's travel messages by the request's kind
// (1 to a map, 0 by key, 2 return; 3 sends nothing).
void MainPartyTravel(const TravelRequest *request, uint32_t confirm);
// The summary upload: the character's name, key and blob of at most 64
// bytes; anything else is logged and not sent.
void MainSendSummary(const char16_t *name, const uint8_t key[16], const uint8_t *bytes, uint32_t length);
// The account creation opens its web address instead of the wizard for
// interface language 7 in territory 5 or 6.
uint32_t MainTerritoryLocked();
// The network monitor's figures: the message layer's rates, the auth
// server's ping.
void MainNetFigures(UiNetFigures *out);
// The network monitor's graphs on the device's performance overlay (debug
// mode 1); hiding leaves a debug-material mode a developer chose as it is.
void MainShowPerfGraphs(uint32_t show);
// The account's name: kept by the mission client for the pre-game it
// builds next (its parked text) and named in every later crash report.
void MainSetAccountName(const char16_t *name);
// The login record the pre-game hands over (the network client's
// GcLoginRecord): the account's identity to the UI context, the account's
// preference blob to the store, the login region as the installation's and
// the preferences' territory (a region outside 0..6 is logged and not
// written).
void MainApplyAccount(const void *loginRecord);
// The own guild's key when its hall counts for the summary: status 40 or
// more, a guild of its own, its flag bit 2 clear.
uint32_t MainGuildHallKey(uint32_t key[4]);
// The live character a summary is built from: the current composite's
// appearance and equipment, the own player's flags, and the controlled
// agent's secondary profession and level while that agent is valid (else
// the values already in *facts stay). 0 without a current composite.
uint32_t MainSummaryFacts(UiSummaryFacts *facts);
// The composite's 17-word equipment record (appearance, count, five items,
// five dyes, five colour parts) as a summary's facts; itemsValid is 0 when
// the count or a value is wider than the summary's fields (16-bit item and
// dye, 8-bit colour part).
void MainSummaryFactsOfEquipment(const uint32_t equipment[17], UiSummaryFacts *facts);
