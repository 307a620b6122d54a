// Chat lines, speech and on-screen texts from the game server: the UI
// messages the character client broadcasts and their records. Every record
// lives for its broadcast only; texts are encoded strings (chat lines
// validated, names shown) except where a record says otherwise.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Client/Comm/CommCliApi.h"
#include "App/UiMsgApi.h"
#include "Engine/Agent/AgApi.h"

// {agent, text, 0, 0}
struct ChCliAgentMessageMsg {
    AgentId agentId;
    const char16_t *text;
    uint32_t zero[2];
};

// {value, name, text, 0, byte value}; the name is plain text.
struct ChCliNamedTextMsg {
    uint32_t value;
    const char16_t *name;
    const char16_t *text;
    uint32_t zero;
    uint32_t byteValue;
};


// {channel, text, the message's short text, its 32-bit value, 0}
struct ChCliChatTextExtraMsg {
    uint32_t channel;
    const char16_t *text;
    const char16_t *shortText;
    uint32_t value;
    uint32_t zero;
};

// {channel, text, sender name, the message's short text}
struct ChCliChatTextNamedMsg {
    uint32_t channel;
    const char16_t *text;
    const char16_t *senderName;
    const char16_t *shortText;
};

// {channel, text, player number}
struct ChCliChatTextPlayerMsg {
    uint32_t channel;
    const char16_t *text;
    uint32_t playerNumber;
};

// {kind, agent, speech text or null}; the character client's kind is 1
// (the gadget client posts its own).
inline constexpr uint32_t kChCliSpeechKindCharacter = 1;
struct ChCliAgentSpeechMsg {
    uint32_t kind;
    AgentId agentId;
    const char16_t *text;
};

// A chat line or speech text collected from fragments stops growing at
// this many characters: a fragment that would pass it is logged and
// dropped (real lines are a few hundred characters).
inline constexpr uint32_t kChCliChatTextMax = 0x10000;
