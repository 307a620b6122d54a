// The character client's message handlers that the character unit's
// receive stubs call, one per server code (two codes sharing a handler take
// the first code's name). Every field is outside input: a handler checks
// what its operations require, and a message that breaks it is logged at
// level 2 with the handler's name and the values, then dropped; the
// connection stays. Only the character client, its tests and its
// benchmark include this header.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Agent/AgApi.h"

// A packed pair of server message 0x92 and 0x93: the low and the high 16
// bits of a word, each taken as signed.
struct ChCliMsgPair {
    int32_t low;
    int32_t high;
};
// One repetition of server message 0x78, widened to thirty words: 0 the
// int16, 2 = 20, 3 the first int8, 5 and 6 the two int32, 8 = 2 when the
// last int8 is nonzero; the other words are 0.
struct ChCliMsgGroupRow {
    uint32_t words[30];
};

// Stat kind 48 of an agent, {agentId, value}; other kinds post nothing.
inline constexpr uint32_t kChCliStatPosted = 48;

// Morale of an agent: stored and announced with {agentId, value}.
void ChCliMoraleSet(uint32_t agentId, uint32_t value);

void ChCliOnMsg9d(uint32_t agentId, uint32_t value);
void ChCliOnMsg9e(uint32_t agentId, float valueFraction, float rateFraction);
// 0xa0 passes 0 for second.
void ChCliOnMsga0(uint32_t kind, uint32_t agentId, uint32_t second, uint32_t value);
// 0xa3 passes 0 for second; value carries a float's bits for the pool codes.
void ChCliOnMsga3(uint32_t kind, uint32_t agentId, uint32_t second, uint32_t value);
void ChCliOnMsgf1(uint32_t agentId, uint32_t flags);
void ChCliOnMsgf2(uint32_t agentId, uint32_t flags);

// ---------------------------------------------------------------------------
// Attributes and professions.
// ---------------------------------------------------------------------------
void ChCliOnMsg37(uint32_t agentId, uint32_t value);
void ChCliOnMsg38(uint32_t agentId, uint32_t byte1, uint32_t byte2);
void ChCliOnMsg39(uint32_t agentId, uint32_t byte);
void ChCliOnMsg3a(uint32_t agentId, uint32_t byte);
// 0x3b: the three parallel arrays of count elements each.
void ChCliOnMsg3b(uint32_t agentId, uint32_t count, const uint32_t *first, const uint32_t *second,
                  const uint32_t *third);
void ChCliOnMsg3c(uint32_t agentId, uint32_t byte1, uint32_t byte2, uint32_t byte3);
void ChCliOnMsgb7(uint32_t agentId, uint32_t value);
void ChCliOnMsgb8(uint32_t agentId, uint32_t byte1, uint32_t byte2, uint32_t byte3);

// ---------------------------------------------------------------------------
// Skills and the skill bar, buffs, pets, attack timing.
// ---------------------------------------------------------------------------
void ChCliOnMsg36(uint32_t agentId, uint32_t value1, uint32_t value2);
void ChCliOnMsg3f(uint32_t agentId, uint32_t id2, uint32_t number, uint32_t value1, uint32_t value2);
void ChCliOnMsg40(uint32_t agentId, uint32_t value);
void ChCliOnMsg41(uint32_t agentId, uint32_t id2, uint32_t number, uint32_t value1, uint32_t value2);
void ChCliOnMsg42(uint32_t agentId, uint32_t number, uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliOnMsg43(uint32_t agentId, uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliOnMsg44(uint32_t agentId, uint32_t value);
void ChCliOnMsg62(uint32_t agentId, uint32_t value);
void ChCliOnMsg63(uint32_t agentId, uint32_t id2);
void ChCliOnMsg64(uint32_t agentId, uint32_t byte1, uint32_t byte2);
void ChCliOnMsg65(uint32_t agentId, uint32_t byte);
void ChCliOnMsg68(uint32_t agentId, uint32_t number, uint32_t value);
void ChCliOnMsg69(uint32_t agentId);
void ChCliOnMsgb3(uint32_t agentId, uint32_t id2, const char16_t *text, uint32_t value1, uint32_t value2,
                  uint32_t value3);
void ChCliOnMsgb4(uint32_t agentId);
void ChCliOnMsgb5(uint32_t agentId, const char16_t *text);
void ChCliOnMsgd0(uint32_t agentId, uint32_t value);
void ChCliOnMsgd1(uint32_t agentId);
void ChCliOnMsgd2(uint32_t agentId, uint32_t number, uint32_t value1, uint32_t value2);
void ChCliOnMsgd3(uint32_t agentId, uint32_t number, uint32_t value);
void ChCliOnMsgd4(uint32_t count, const uint32_t *elements);
void ChCliOnMsgd7(uint32_t number1, uint32_t number2, uint32_t value);
void ChCliOnMsgda(uint32_t agentId, uint32_t byte, uint32_t number, uint32_t value);
void ChCliOnMsgdb(uint32_t agentId, uint32_t count1, const uint32_t *elements1, uint32_t count2,
                  const uint32_t *elements2, uint32_t byte);
void ChCliOnMsgdc(uint32_t count, const uint32_t *elements);
void ChCliOnMsgdd(uint32_t number, uint32_t value);
void ChCliOnMsgde(uint32_t number, uint32_t value);
void ChCliOnMsgdf(uint32_t number);
// 0xe3 and 0xe4.
void ChCliOnMsge3(uint32_t agentId, uint32_t number, uint32_t value);
void ChCliOnMsge5(uint32_t agentId, uint32_t number, uint32_t value);
void ChCliOnMsge6(uint32_t agentId, uint32_t number, uint32_t value1, uint32_t value2);
void ChCliOnMsge7(uint32_t agentId, uint32_t number, uint32_t value);
void ChCliOnMsge8(uint32_t agentId, uint32_t number, uint32_t value);
void ChCliOnMsge9(uint32_t agentId, uint32_t number, uint32_t value1, uint32_t value2, uint32_t value3);

// ---------------------------------------------------------------------------
// Players, NPCs, heroes, quests, records, notices and the rest of the
// character context.
// ---------------------------------------------------------------------------
void ChCliOnMsg31(const char16_t *text, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                  uint32_t value5, uint32_t value6);
void ChCliOnMsg32(const char16_t *text);
void ChCliOnMsg33(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6);
void ChCliOnMsg34(const char16_t *text);
void ChCliOnMsg35(uint32_t number, uint32_t id);
void ChCliOnMsg3d(const char16_t *text1, const char16_t *text2, uint32_t byte, uint32_t value);
void ChCliOnMsg3e(uint32_t id);
void ChCliOnMsg45(uint32_t value1, uint32_t value2);
void ChCliOnMsg46(uint32_t value1, uint32_t value2, uint32_t id);
void ChCliOnMsg47(uint32_t value1, uint32_t value2, const AgentPosition *point);
void ChCliOnMsg48(uint32_t id, uint32_t byte);
void ChCliOnMsg49(uint32_t value1, const AgentPosition *point, uint32_t number1, uint32_t value2, const char16_t *text1,
                  const char16_t *text2, const char16_t *text3, uint32_t number2);
void ChCliOnMsg4a(uint32_t value);
// 0x4b: the array's size in bytes (count x 4) and its words.
void ChCliOnMsg4b(uint32_t bytes, const uint32_t *words);
void ChCliOnMsg4c(uint32_t value, const char16_t *text1, const char16_t *text2);
void ChCliOnMsg4d(uint32_t value, const AgentPosition *point, uint32_t number);
void ChCliOnMsg4e(uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliOnMsg50(uint32_t value1, uint32_t value2, const char16_t *text1, const char16_t *text2, const char16_t *text3,
                  uint32_t number);
void ChCliOnMsg51(uint32_t value, const AgentPosition *point, uint32_t number);
void ChCliOnMsg52(uint32_t value);
void ChCliOnMsg53(uint32_t value, const AgentPosition *point, uint32_t number);
void ChCliOnMsg54(uint32_t value, const char16_t *text);
// 0x56: block {five int32, first int8, 0, second int8}.
void ChCliOnMsg56(uint32_t index, const uint32_t *block, const char16_t *name);
void ChCliOnMsg57(uint32_t value, uint32_t count, const uint32_t *elements);
void ChCliOnMsg58(uint32_t value, const char16_t *text);
// 0x59: appearance is a zeroed 8-word block, words 3-6 {appearance word,
// fifth field, field 3 of the appearance word, fourth field}.
void ChCliOnMsg59(uint32_t playerNumber, uint32_t agentId, const uint32_t *appearance, const char16_t *name);
void ChCliOnMsg5a(uint32_t value);
void ChCliOnMsg5b(uint32_t value);
void ChCliOnMsg5c(uint32_t id1, uint32_t id2, uint32_t value);
void ChCliOnMsg5d(const char16_t *text);
void ChCliOnMsg5e(uint32_t number, uint32_t byte);
void ChCliOnMsg5f(uint32_t id, uint32_t byte, const char16_t *text);
void ChCliOnMsg60(uint32_t byte, const char16_t *text1, const char16_t *text2);
void ChCliOnMsg61(uint32_t number, uint32_t byte);
void ChCliOnMsg66(uint32_t id, const AgentPosition *point);
void ChCliOnMsg67(const AgentPosition *point);
void ChCliOnMsg6a(uint32_t value);
void ChCliOnMsg6b(uint32_t byte, uint32_t value);
void ChCliOnMsg6c(uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliOnMsg6d(uint32_t id, uint32_t value1, uint32_t value2);
void ChCliOnMsg6e(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                  uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9);
void ChCliOnMsg6f(uint32_t id, uint32_t value1, uint32_t value2);
void ChCliOnMsg70(uint32_t byte);
void ChCliOnMsg71(uint32_t id);
void ChCliOnMsg72(uint32_t number, uint32_t id, uint32_t value1, uint32_t value2);
// 0x73 and 0x74: values holds the eight first fields; 0x73 passes 0 for
// ninth, two zeroed 5-word arrays and a null name.
void ChCliOnMsg73(const uint32_t *values, uint32_t ninth, const uint32_t *first, const uint32_t *second,
                  const char16_t *name);
void ChCliOnMsg75(uint32_t id);
void ChCliOnMsg76(uint32_t number);
void ChCliOnMsg77(uint32_t number);
// 0x78: the group's repetitions, widened.
void ChCliOnMsg78(uint32_t lead, uint32_t count, const ChCliMsgGroupRow *records);
void ChCliOnMsg79(uint32_t number, uint32_t value);
void ChCliOnMsg7a(uint32_t value1, const char16_t *text, uint32_t value2, uint32_t value3, uint32_t value4);
void ChCliOnMsg7b(uint32_t value);
void ChCliOnMsg7c(uint32_t value);
void ChCliOnMsg7d(uint32_t value);
void ChCliOnMsg7e(uint32_t byte, const char16_t *text, uint32_t value1, uint32_t value2);
void ChCliOnMsg80(const char16_t *text);
void ChCliOnMsg81(uint32_t id);
void ChCliOnMsg82(uint32_t id, uint32_t number);
void ChCliOnMsg83(uint32_t id, uint32_t byte, uint32_t value);
// 0x84 and 0xd8.
void ChCliOnMsg84(uint32_t count, const uint32_t *elements);
void ChCliOnMsg85(uint32_t byte);
void ChCliOnMsg86(uint32_t byte);
void ChCliOnMsg87(uint32_t byte1, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                  uint32_t value6, uint32_t value7, uint32_t number1, uint32_t number2, uint32_t number3,
                  uint32_t number4, uint32_t number5, uint32_t byte2, uint32_t byte3, uint32_t byte4, uint32_t byte5,
                  uint32_t byte6);
void ChCliOnMsg88(uint32_t byte);
// 0x89: the 3x32 and 2x32 fields as one five-word block.
void ChCliOnMsg89(uint32_t value, const uint32_t *block);
void ChCliOnMsg8a(uint32_t count, const uint32_t *elements);
void ChCliOnMsg8b(uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliOnMsg8c(uint32_t value1, uint32_t value2);
void ChCliOnMsg8d(uint32_t value1, const AgentPosition *point, uint32_t byte, uint32_t value2, uint32_t value3,
                  const char16_t *text);
void ChCliOnMsg8f(uint32_t value);
void ChCliOnMsg90(uint32_t value, uint32_t byte);
void ChCliOnMsg91(uint32_t value1, uint32_t value2);
void ChCliOnMsg92(uint32_t number, uint32_t value, uint32_t count, const ChCliMsgPair *pairs);
void ChCliOnMsg93(const ChCliMsgPair *pair, uint32_t value);
void ChCliOnMsg94(uint32_t id, uint32_t value);
void ChCliOnMsg95(uint32_t count1, const uint32_t *elements1, uint32_t count2, const uint32_t *elements2,
                  uint32_t count3, const uint32_t *elements3, uint32_t count4, const uint32_t *elements4,
                  uint32_t count5, const uint32_t *elements5);
void ChCliOnMsg96(uint32_t number, uint32_t value);
void ChCliOnMsg97(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void ChCliOnMsg98(uint32_t byte, const char16_t *text);
void ChCliOnMsg99(uint32_t byte, uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliOnMsg9a(uint32_t number, uint32_t byte);
void ChCliOnMsg9b(uint32_t id, uint32_t value);
void ChCliOnMsg9c(uint32_t id, const char16_t *text);
void ChCliOnMsg9f(uint32_t id, const char16_t *text1, uint32_t byte, const char16_t *text2);
void ChCliOnMsga2(const AgentPosition *point, uint32_t id, uint32_t number, uint32_t byte1, uint32_t byte2);
void ChCliOnMsga5(uint32_t id, const AgentPosition *point, uint32_t value1, uint32_t value2, uint32_t value3,
                  uint32_t byte);
void ChCliOnMsga6(uint32_t id, const char16_t *text);
void ChCliOnMsga7(uint32_t id, uint32_t byte1, uint32_t byte2);
void ChCliOnMsga8(uint32_t id, uint32_t value1, uint32_t value2);
void ChCliOnMsga9(const AgentPosition *point, uint32_t value);
void ChCliOnMsgaa(uint32_t id, uint32_t value);
void ChCliOnMsgab(uint32_t id, uint32_t value1, uint32_t value2);
void ChCliOnMsgac();
void ChCliOnMsgad(uint32_t id, uint32_t byte);
void ChCliOnMsgae(uint32_t value, uint32_t byte);
void ChCliOnMsgaf(uint32_t id, uint32_t value);
void ChCliOnMsgb0(const char16_t *text);
void ChCliOnMsgb1(uint32_t number, uint32_t byte);
void ChCliOnMsgb2(uint32_t number1, uint32_t number2);
void ChCliOnMsgb6(uint32_t count, const uint8_t *bytes);
void ChCliOnMsgb9();
void ChCliOnMsgba(const char16_t *text, uint32_t value);
void ChCliOnMsgbb();
void ChCliOnMsgbc(uint32_t value1, uint32_t value2, const char16_t *text);
void ChCliOnMsgbd(uint32_t value);
void ChCliOnMsgbe(uint32_t value, const char16_t *text);
void ChCliOnMsgbf(uint32_t id);
void ChCliOnMsgc0(uint32_t count, const uint32_t *elements);
void ChCliOnMsgc1(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1, const char16_t *text2);
void ChCliOnMsgc2(uint32_t value1, uint32_t value2);
void ChCliOnMsgc3(uint32_t value1, uint32_t value2);
void ChCliOnMsgc4(uint32_t byte, uint32_t value);
void ChCliOnMsgc5(uint32_t id);
void ChCliOnMsgc6(uint32_t byte, const char16_t *text);
void ChCliOnMsgc7(uint32_t byte, uint32_t value);
void ChCliOnMsgc8(uint32_t byte, uint32_t value, uint32_t count, const uint32_t *elements);
void ChCliOnMsgc9(uint32_t byte, uint32_t value1, uint32_t value2);
void ChCliOnMsgca(uint32_t byte1, uint32_t byte2);
void ChCliOnMsgcb(uint32_t byte, uint32_t value);
void ChCliOnMsgcc(uint32_t byte);
void ChCliOnMsgcd(uint32_t byte);
void ChCliOnMsgce(uint32_t byte1, uint32_t value, uint32_t byte2, uint32_t byte3);
void ChCliOnMsgcf(uint32_t value1, uint32_t value2);
void ChCliOnMsgd5();
void ChCliOnMsgd6();
// 0xd9 and 0xfa.
void ChCliOnMsgd9(uint32_t count, const uint32_t *elements);
void ChCliOnMsge0(uint32_t id, uint32_t value);
void ChCliOnMsge1(uint32_t byte, uint32_t count, const uint32_t *elements);
void ChCliOnMsge2(uint32_t byte);
void ChCliOnMsgea(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                  uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10, uint32_t value11,
                  uint32_t value12, uint32_t value13, uint32_t value14, uint32_t value15);
void ChCliOnMsgeb(uint32_t value);
void ChCliOnMsgec(uint32_t value);
void ChCliOnMsged(uint32_t value);
void ChCliOnMsgee(uint32_t value);
void ChCliOnMsgef(uint32_t value1, uint32_t value2);
void ChCliOnMsgf0(uint32_t value1, uint32_t value2);
void ChCliOnMsgf3(uint32_t value);
void ChCliOnMsgf4(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text);
void ChCliOnMsgf5(uint32_t number, uint32_t value);
void ChCliOnMsgf6(uint32_t value1, uint32_t value2);
void ChCliOnMsgf7(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                  uint32_t value7, uint32_t value8, uint32_t value9, const char16_t *text1, const char16_t *text2);
void ChCliOnMsgf8(uint32_t value1, uint32_t value2);
void ChCliOnMsgf9(uint32_t agentId);
void ChCliOnMsgfb(uint32_t count, const uint32_t *elements);
void ChCliOnMsgfc(uint32_t number, uint32_t value1, uint32_t value2);
void ChCliOnMsgfd(uint32_t value1, uint32_t value2);
void ChCliOnMsgfe(const char16_t *text, uint32_t byte);

#if VD_TEST_BUILD
// With a probe set, the receive stubs hand it the handler they would call
// and the fields they would pass, flattened to words, and the handler does
// not run: scalars as they are, floats as their bits, a string as its
// characters and a 0, a map point as {x bits, y bits, plane, 0}, an array
// as its count elements, fixed blocks at their size. Null stops it.
using ChCliMsgProbe = void (*)(const void *handler, const uint32_t *words, uint32_t count);
void ChCliMsgSetProbeForTest(ChCliMsgProbe probe);
#endif
