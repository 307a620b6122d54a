// The communication texts: the common way the client prints a line into
// the chat and message log, and sends the player's chat texts to the game
// server. The last 16 texts sent are kept whole, because the game server
// may answer one by its place in that ring, asking the client to pass it on
// to the auth server.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// {channel, text} as ChCliChatTextMsg (Client/Char/ChCliChat.h).
inline constexpr uint32_t UI_MSG_CHAT_LINE = 0x1000007e;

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
// Adds the unit's send and receive layouts to the game protocol (again
// after the protocol lost its tables, otherwise once).
void CommCliMsgRegisterChannel();
