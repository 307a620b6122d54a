// NPC dialogue and vendor offers: the dialogue agent, the two offer lists
// the server fills across messages, and the UI messages that show them.
// Entries, kinds and values are the dialogue and vendor windows' to read;
// the character client passes them on. Every record lives for its broadcast
// only, and so do the entries it points at (the lists are emptied after).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Agent/AgApi.h"

// The agent the player talks to (message 0xc5) and whether no dialogue
// step has been shown since (1) or one has (0). Process-wide, not part of
// a context: it keeps its agent until the next 0xc5.
struct ChCliDialogAgent {
    AgentId agentId;
    uint32_t pending;
};
const ChCliDialogAgent &ChCliDialogAgentGet();

// UI_MSG_NPC_DIALOG's record: {step kind, dialogue agent, step value or 0,
// pending flag, the bytes of the whole step record}, then the step's own
// words in the records below. The kind is the server's and any message may
// carry any kind: a reader checks the size before it reads a step's words.
struct ChCliDialogRecord {
    uint32_t kind;
    AgentId agentId;
    uint32_t value;
    uint32_t pending;
    uint32_t size;
};
// The step record of that shape, or null when the record is shorter.
template <typename Step>
const Step *ChCliDialogStepAs(const ChCliDialogRecord *record) {
    return record && record->size >= sizeof(Step) ? reinterpret_cast<const Step *>(record) : nullptr;
}
// 0xc6: {scale 1.0, entry count - 1, entries from the second, text, first
// entry}.
struct ChCliDialogTextStep {
    ChCliDialogRecord head;
    float scale;
    uint32_t count;
    const uint32_t *entries;
    const char16_t *text;
    uint32_t firstEntry;
};
// 0xc8 (the message's entries), 0xcb ({value, list A}).
struct ChCliDialogListStep {
    ChCliDialogRecord head;
    uint32_t count;
    const uint32_t *entries;
};
struct ChCliDialogValueListStep {
    ChCliDialogRecord head;
    uint32_t value;
    uint32_t count;
    const uint32_t *entries;
};
// 0xc9 (two values), 0xca (a byte), 0xce (value, b and, for kind 12, c).
struct ChCliDialogWordsStep {
    ChCliDialogRecord head;
    uint32_t words[3];
};
// 0xcc kind 10: each entry of list A as {entry & 0x7fffffff, entry >> 31}.
inline constexpr uint32_t kChCliDialogPairKind = 10;
struct ChCliDialogPair {
    uint32_t entry;
    uint32_t flag;
};
struct ChCliDialogPairStep {
    ChCliDialogRecord head;
    uint32_t count;
    const ChCliDialogPair *pairs;
};

// {byte value, value}; the pending flag is left alone.
// {byte value}
// {15, value 1, value 2}
inline constexpr uint32_t kChCliNpcUnlockKind = 15;
// {byte value, text, value 1, value 2} (the gadget client posts it too).
struct ChCliNpcTextMsg {
    uint32_t byteValue;
    const char16_t *text;
    uint32_t values[2];
};
// Posts UI_MSG_NPC_TEXT {a, text, c, d} through the character client's
// poster (the gadget client's server message 0x10d).
void ChCliPostGadgetNotice(uint32_t a, const char16_t *text, uint32_t c, uint32_t d);

// {byte value, count, entries}: list A (0x85), the hero offers (0x78).
struct ChCliOfferListMsg {
    uint32_t byteValue;
    uint32_t count;
    const void *entries;  // u32 entries, or 30-word hero offer rows
};
// {byte value, count, entries A, entries B}: lists of equal length.
struct ChCliOfferPricesMsg {
    uint32_t byteValue;
    uint32_t count;
    const uint32_t *entriesA;
    const uint32_t *entriesB;
};
// {byte value, count A, entries A, count B, entries B}
struct ChCliOfferPairsMsg {
    uint32_t byteValue;
    uint32_t countA;
    const uint32_t *entriesA;
    uint32_t countB;
    const uint32_t *entriesB;
};
// {count B, entries B, count A, entries A}
struct ChCliOfferListsMsg {
    uint32_t countB;
    const uint32_t *entriesB;
    uint32_t countA;
    const uint32_t *entriesA;
};

// An offer list stops growing at this many entries: a message that would
// pass it is logged and dropped (real vendors offer a few hundred).
inline constexpr uint32_t kChCliOfferListMax = 0x10000;
