// The party unit: the party client's handlers of the 52 party server
// messages (0x1b4-0x1e8 without 0x1e3) and the channel registration of its
// tables. Every field is outside input: a handler checks what its
// operations require, and a message that names a party, player or listing
// that is not present is logged at level 2 with the handler's name, then
// dropped without a broadcast; the connection stays. Scalars arrive as
// words (int8 and int16 zero-extended); a string points into the record.
// Only the party client, its tests, fuzz targets and benchmarks include
// this header.
#pragma once

#include <cstdint>

#include "Client/Msg/CharMsgRead.h"

inline constexpr uint32_t kPyMsgRecvCount = 52;

// 0x1d9's lists: its 16-bit values and its {int32, int32, int32} rows.
struct PyMsgFormation {
    uint32_t valueCount;
    const uint16_t *values;
    CharMsgGroupRows triples;
};

// kPyMsgRecvCount layouts with their stubs.
const MsgLayout *PyCliMsgRecvTable();

#if VD_TEST_BUILD
// With a probe set, each stub hands it the handler and the fields flattened
// (CharMsgProbeWords' rules; 0x1d9 its value count, each value a word, then
// its row count and rows) and the handler does not run; null restores.
void PyCliMsgSetProbeForTest(CharMsgProbeFn probe);
#endif

// ---------------------------------------------------------------------------
// Handlers, one a server code
// ---------------------------------------------------------------------------
void PyCliOnMsg1b4(uint32_t partyId, uint32_t leader);
void PyCliOnMsg1b5(uint32_t index, uint32_t battleType, const char16_t *name, uint32_t value1, uint32_t value2,
                   uint32_t tournamentId);
void PyCliOnMsg1b6();
void PyCliOnMsg1b7(uint32_t index, uint32_t battleType, const char16_t *name, uint32_t value1, uint32_t value2,
                   uint32_t tournamentId);
void PyCliOnMsg1b8();
void PyCliOnMsg1b9(uint32_t index);
void PyCliOnMsg1ba(uint32_t code);
void PyCliOnMsg1bb();
void PyCliOnMsg1bc();
void PyCliOnMsg1bd(uint32_t number, uint32_t flag, const char16_t *text);
void PyCliOnMsg1be(uint32_t code);
void PyCliOnMsg1bf(uint32_t value);
void PyCliOnMsg1c0(uint32_t value);
void PyCliOnMsg1c1(uint32_t partyId, uint32_t agentId, const char16_t *name, uint32_t value1, uint32_t value2);
void PyCliOnMsg1c2(uint32_t partyId, uint32_t agentId);
void PyCliOnMsg1c3(uint32_t partyId);
void PyCliOnMsg1c4(uint32_t partyId, uint32_t ownerPlayer, uint32_t agentId, uint32_t value, uint32_t extra);
void PyCliOnMsg1c5(uint32_t partyId, uint32_t ownerPlayer, uint32_t agentId);
void PyCliOnMsg1c6(uint32_t partyId);
void PyCliOnMsg1c7(uint32_t partyId);
void PyCliOnMsg1c8(uint32_t partyId);
void PyCliOnMsg1c9(uint32_t partyId);
void PyCliOnMsg1ca(uint32_t partyId);
void PyCliOnMsg1cb(uint32_t partyId);
void PyCliOnMsg1cc(uint32_t leader);
void PyCliOnMsg1cd(uint32_t partyId, uint32_t playerNumber, uint32_t flags);
void PyCliOnMsg1ce(uint32_t partyId, uint32_t playerNumber);
void PyCliOnMsg1cf(uint32_t partyId, uint32_t playerNumber);
void PyCliOnMsg1d0(uint32_t partyId, uint32_t playerNumber);
void PyCliOnMsg1d1(uint32_t partyId, uint32_t playerNumber);
void PyCliOnMsg1d2(uint32_t partyId, uint32_t playerNumber);
void PyCliOnMsg1d3(uint32_t partyId, uint32_t playerNumber, uint32_t value);
void PyCliOnMsg1d4(uint32_t partyId);
void PyCliOnMsg1d5(uint32_t partyId);
void PyCliOnMsg1d6(const char16_t *text);
void PyCliOnMsg1d7();
void PyCliOnMsg1d8(uint32_t code);
void PyCliOnMsg1d9(const PyMsgFormation *lists);
void PyCliOnMsg1da();
void PyCliOnMsg1db(uint32_t mode, uint32_t flag, const char16_t *text);
void PyCliOnMsg1dc(uint32_t partyId, uint32_t value);
void PyCliOnMsg1dd(uint32_t a, uint32_t b);
void PyCliOnMsg1de(uint32_t a, uint32_t b);
void PyCliOnMsg1df(uint32_t id, uint32_t number, uint32_t byte1, uint32_t byte2, uint32_t byte3, uint32_t valueA,
                   uint32_t valueB, const char16_t *description, const char16_t *name, uint32_t byte4, uint32_t byte5,
                   uint32_t byte6, uint32_t value);
void PyCliOnMsg1e0(uint32_t id);
void PyCliOnMsg1e1(uint32_t id);
void PyCliOnMsg1e2(uint32_t id, uint32_t byte2, uint32_t byte3);
void PyCliOnMsg1e4(uint32_t id, uint32_t valueA, uint32_t valueB);
void PyCliOnMsg1e5(uint32_t code);
void PyCliOnMsg1e6(const char16_t *text);
void PyCliOnMsg1e7(uint32_t subCode);
void PyCliOnMsg1e8(uint32_t subCode);
