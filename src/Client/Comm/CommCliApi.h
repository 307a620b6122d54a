// The communication texts: the common way the client prints a line into
// the chat and message log, and sends the player's chat texts to the game
// server. The last 16 texts sent are kept whole, because the game server
// may answer one by its place in that ring, asking the client to pass it on
// to the auth server.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

// {channel, text}: the chat line the character and communication clients post.
struct ChCliChatTextMsg {
    uint32_t channel;
    const char16_t *text;
};

// {first text or null, second text or null, byte value, float, 32-bit value}
// (the character client posts it; other modules post it with their own
// float and value).
struct ChCliScreenMessageMsg {
    const char16_t *first;
    const char16_t *second;
    uint32_t byteValue;
    float value;
    uint32_t word;
};

// Chat channels the client states print to.
inline constexpr uint32_t kCommChannelNotice = 10;
inline constexpr uint32_t kCommChannelSystem = 13;
inline constexpr uint32_t kCommChannelWhisper = 14;

inline constexpr uint32_t kCommRingSize = 16;
inline constexpr uint32_t kCommSendChars = 137;  // a sent text's room less its terminator

// Posts an encoded text to a chat channel, every player-number argument
// replaced by that player's display name. REQUIRES: TextIsEncoded(text).
void CommCliPostText(uint32_t channel, const char16_t *encoded);
// Keeps the text whole in the next ring slot and sends client message 106
// {value, text cut to kCommSendChars characters}.
void CommCliSendText(const char16_t *text, uint32_t value);
// The ring emptied and its next slot 0 (the leave-game reset).
void CommCliReset();
// Every ring slot freed; the next slot stays.
void CommCliFreeTexts();
// The text id naming a chat channel code in notices, 0 for none.
uint32_t CommChannelGetTextId(uint32_t channel);

// Server message 0x109: the ring slot's text goes to the auth server.
void CommCliOnMsg109(uint32_t index);
// The display name of a player number (null for none) that texts' player
// arguments become: the character client's, installed from the client's
// cross-module floor at start-up (null: no names).
void CommCliInstallQueries(const char16_t *(*displayName)(uint32_t playerNumber));
// Adds the unit's send and receive layouts to the game protocol (again
// after the protocol lost its tables, otherwise once).
void CommCliMsgRegisterChannel();
