// The item unit: the item client's handlers of the 56 item server messages
// (0x138-0x171), the send operations of its 34 client codes (107-141) and
// the channel registration of both tables. Every field is outside input: a
// handler checks what its operations require, and a message that breaks it
// is logged at level 2 with the handler's name, then dropped; the
// connection stays. Scalars arrive as words (int8 and int16
// zero-extended); a string points into the record; a word array is its
// count and its words; a group is its rows in record form. Only the item
// client, its tests, fuzz targets and benchmarks include this header.
#pragma once

#include <cstdint>

#include "Client/Msg/CharMsgRead.h"

// A group's rows in record form (0x160: seven words a row; 0x164-0x166:
// one code word a row).
using ItMsgGroup = CharMsgGroupRows;

inline constexpr uint32_t kItMsgRecvCount = 56;
inline constexpr uint32_t kItMsgSendCount = 34;

// kItMsgRecvCount layouts with their stubs; kItMsgSendCount layouts.
const MsgLayout *ItCliMsgRecvTable();
const MsgLayout *ItCliMsgSendTable();

// Adds the item unit's tables to the game protocol; again after the
// protocol lost its tables, otherwise once.
void ItCliMsgRegisterChannel();

#if VD_TEST_BUILD
// With a probe set, each stub hands it the handler and the fields flattened
// (CharMsgProbeWords' rules) and the handler does not run; null restores.
void ItCliMsgSetProbeForTest(CharMsgProbeFn probe);
#endif

// ---------------------------------------------------------------------------
// Handlers, one a server code
// ---------------------------------------------------------------------------
void ItCliOnMsg138(uint32_t item, uint32_t owner, uint32_t secondsBits);
void ItCliOnMsg139(uint32_t value);
void ItCliOnMsg13a(uint32_t a, uint32_t b);
void ItCliOnMsg13b(uint32_t row, uint32_t column, const char16_t *text1, const char16_t *text2, const char16_t *text3, const char16_t *text4);
void ItCliOnMsg13c(uint32_t item, uint32_t quantity);
void ItCliOnMsg13d(uint32_t item, const char16_t *text);
void ItCliOnMsg13e(uint32_t value, uint32_t fileId);
void ItCliOnMsg13f(uint32_t kind, uint32_t value);
void ItCliOnMsg140(uint32_t value1, uint32_t value2, uint32_t value3);
void ItCliOnMsg141(uint32_t owner, uint32_t item, uint32_t bagId, uint32_t slot);
void ItCliOnMsg142(uint32_t owner, uint32_t kind, uint32_t index, uint32_t bagId, uint32_t slotCount, uint32_t containerItem);
void ItCliOnMsg143(uint32_t owner, uint32_t amount);
void ItCliOnMsg144(uint32_t owner, uint32_t amount);
void ItCliOnMsg145(uint32_t owner);
void ItCliOnMsg146(uint32_t owner, uint32_t bagId);
void ItCliOnMsg147(uint32_t owner, uint32_t notOwn);
void ItCliOnMsg148(uint32_t owner);
void ItCliOnMsg149(uint32_t owner, uint32_t index, uint32_t bagId, uint32_t slotCount, uint32_t containerItem);
void ItCliOnMsg14a(uint32_t owner, uint32_t set, uint32_t mainItem, uint32_t offHandItem);
void ItCliOnMsg14b(uint32_t owner, uint32_t set);
void ItCliOnMsg14c(uint32_t owner, uint32_t bagId, uint32_t slotCount);
void ItCliOnMsg14e(uint32_t owner, uint32_t item, uint32_t bagId, uint32_t slot);
void ItCliOnMsg14f(uint32_t owner, uint32_t a, uint32_t b);
void ItCliOnMsg150(uint32_t owner, uint32_t item);
void ItCliOnMsg151(uint32_t owner, uint32_t bagId);
void ItCliOnMsg152(uint32_t owner, uint32_t amount);
void ItCliOnMsg153(uint32_t owner, uint32_t amount);
void ItCliOnMsg154(uint32_t owner, uint32_t item);
void ItCliOnMsg155(uint32_t owner, uint32_t itemA, uint32_t itemB);
void ItCliOnMsg157(uint32_t owner, uint32_t containerItem, uint32_t bagId, uint32_t slot);
void ItCliOnMsg158(uint32_t item, uint32_t a, uint32_t b);
void ItCliOnMsg159(uint32_t item, uint32_t price);
void ItCliOnMsg15a(uint32_t item);
void ItCliOnMsg15b(uint32_t item, uint32_t a, uint32_t b, uint32_t age);
void ItCliOnMsg15c(uint32_t list, uint32_t value);
void ItCliOnMsg15d(uint32_t item, uint32_t carrier);
void ItCliOnMsg15e(uint32_t item, uint32_t pairing);
void ItCliOnMsg15f(uint32_t a, uint32_t b);
void ItCliOnMsg160(uint32_t owner, const ItMsgGroup *rows);
void ItCliOnMsg161(uint32_t a, uint32_t b);
void ItCliOnMsg162(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue, uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue);
void ItCliOnMsg163(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue, uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue);
void ItCliOnMsg164(uint32_t item, uint32_t key, uint32_t quantity, const char16_t *name, const ItMsgGroup *codes);
void ItCliOnMsg165(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue, uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue, uint32_t key, uint32_t quantity, const char16_t *name, const ItMsgGroup *codes);
void ItCliOnMsg166(uint32_t item, uint32_t fileId, uint32_t itemType, uint32_t typeDetail, uint32_t typeValue, uint32_t extraField, uint32_t extraByte, uint32_t flags, uint32_t unitValue, uint32_t key, uint32_t quantity, const char16_t *name, const ItMsgGroup *codes);
void ItCliOnMsg167(uint32_t a, uint32_t b, uint32_t count, const uint32_t *values);
void ItCliOnMsg168();
void ItCliOnMsg169();
void ItCliOnMsg16a();
void ItCliOnMsg16b(uint32_t value);
void ItCliOnMsg16c(uint32_t itemAgent, uint32_t carrier);
void ItCliOnMsg16d(uint32_t a, uint32_t b);
void ItCliOnMsg16e(uint32_t a, uint32_t b, uint32_t count, const uint32_t *values);
void ItCliOnMsg16f();
void ItCliOnMsg170();
void ItCliOnMsg171(uint32_t value);

// ---------------------------------------------------------------------------
// Send operations, one a client code a request sends. Scalars are words (an
// int8 or int16 field sends its low bytes).
// ---------------------------------------------------------------------------
void ItCliMsgSend107(uint32_t item);
void ItCliMsgSend108(uint32_t itemA, uint32_t itemB, uint32_t value);
void ItCliMsgSend109(uint32_t item, uint32_t part, uint32_t bagId, uint32_t slot);
void ItCliMsgSend111(uint32_t item);
// 112: count 1..4 ids.
void ItCliMsgSend112(uint32_t item, uint32_t count, const uint32_t *items);
void ItCliMsgSend113(uint32_t item, uint32_t indexPlusOne);
void ItCliMsgSend114(uint32_t item, uint32_t target);
void ItCliMsgSend115(uint32_t item, uint32_t value);
void ItCliMsgSend118(uint32_t item);
void ItCliMsgSend120(uint32_t item, uint32_t bagId, uint32_t slot);
void ItCliMsgSend121(uint32_t bagId);
void ItCliMsgSend122(uint32_t a, uint32_t b);
void ItCliMsgSend123(uint32_t item, uint32_t count, uint32_t bagId, uint32_t slot);
void ItCliMsgSend125(uint32_t agent, uint32_t itemA, uint32_t itemB);
void ItCliMsgSend126();
void ItCliMsgSend127();
void ItCliMsgSend128();
void ItCliMsgSend129(uint32_t choice);
void ItCliMsgSend130(uint32_t a, uint32_t b);
void ItCliMsgSend131(uint32_t item, uint32_t bagId, uint32_t slotPlusOne);
void ItCliMsgSend132(uint32_t item);
void ItCliMsgSend133(uint32_t choice, uint32_t item);
void ItCliMsgSend134(uint32_t agent, uint32_t item);
void ItCliMsgSend135();
void ItCliMsgSend136();
void ItCliMsgSend138(uint32_t a, uint32_t b);
void ItCliMsgSend139(uint32_t owner);
// 140: count 0..4 16-bit upgrade values.
void ItCliMsgSend140(uint32_t owner, uint32_t pvpIndex, uint32_t count, const uint16_t *values, uint32_t c, uint32_t a,
                     uint32_t b);
