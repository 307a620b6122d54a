// The services of other modules that the preference store calls, in their
// least forms until those modules exist (PrefNeighbours.cpp). Each keeps the
// name and the contract the real module will have; the real one replaces the
// definition here, not the callers.
#pragma once

#include <cstdint>

#include "App/FrPlacement.h"

// Frame system: broadcasts a UI message to every registered handler, and
// keeps the hotkey table.
using FrUiMsgHandler = void (*)(uint32_t code, const void *data, uint32_t value);
void FrSendUiMsg(uint32_t code, const void *data, uint32_t value);
void FrRegisterUiMsgHandler(FrUiMsgHandler handler);    // least form: tests register one
void FrUnregisterUiMsgHandler(FrUiMsgHandler handler);
void FrSetKeyBindings(uint32_t count, const uint32_t *table);
const uint32_t *FrGetKeyBindings();                     // the table last set (117 entries)

// World client state: which languages have text and voice.
uint32_t LangIsAudioLanguage(uint32_t language);
uint32_t LangIsTextLanguage(uint32_t language);
uint32_t LangAudioForLanguage(uint32_t language);

// Character client state: sends the character blob to the game server. The
// least form keeps the last blob.
void ChCliSendPrefs(uint32_t size, const void *bytes);
const uint8_t *ChCliLastPrefs(uint32_t *size);

// Front end: the {stored value, code} pairs of the mapped enumerations.
void UiPrefEnumCodes(uint32_t index, const uint32_t **table, uint32_t *count);
