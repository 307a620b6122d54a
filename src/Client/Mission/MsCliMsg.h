// The mission client's message handlers that the mission unit's receive
// stubs call, one per server code. Every field is outside input: a handler
// checks what its operations require, and a message that breaks it is
// logged at level 2 with the handler's name, then dropped; the connection
// stays. Scalars arrive as words (int8 and int16 zero-extended); a string
// points into the record; a byte array is its count and its bytes; a map
// point is a 2x32 with the int16 after it. Only the mission client, its
// tests and its benchmarks include this header.
#pragma once

#include <cstdint>

#include "Client/Msg/CharMsgRead.h"
#include "Engine/Agent/AgApi.h"

// A blob field: its N bytes as they came.
template <uint32_t N>
using MsnMsgBlob = CharMsgBytes<N>;
// A group's rows in record form.
using MsnMsgGroup = CharMsgGroupRows;

void MsCliOnMsg173(uint32_t value1);
void MsCliOnMsg174();
void MsCliOnMsg175();
void MsCliOnMsg176(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                   uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10, uint32_t value11,
                   uint32_t value12, uint32_t value13, uint32_t value14, uint32_t value15, uint32_t value16,
                   uint32_t value17, uint32_t value18, uint32_t value19, uint32_t value20, uint32_t value21,
                   uint32_t value22, uint32_t value23);
void MsCliOnMsg177(uint32_t value1);
void MsCliOnMsg178(uint32_t value1);
void MsCliOnMsg179(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                   uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10, uint32_t value11,
                   uint32_t value12, uint32_t value13, uint32_t value14, uint32_t value15, uint32_t value16,
                   uint32_t value17, uint32_t value18, uint32_t value19, uint32_t value20, uint32_t value21,
                   uint32_t value22, uint32_t value23);
void MsCliOnMsg17a(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1);
void MsCliOnMsg17b(uint32_t value1, uint32_t value2);
void MsCliOnMsg17c(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1);
void MsCliOnMsg17d(uint32_t value1, const char16_t *text1, const char16_t *text2, uint32_t value2, uint32_t value3,
                   uint32_t value4, uint32_t value5, uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9,
                   uint32_t value10, uint32_t value11, uint32_t value12, uint32_t value13, uint32_t value14,
                   uint32_t value15, uint32_t value16, uint32_t value17, uint32_t value18);
void MsCliOnMsg17e(uint32_t value1, uint32_t value2, uint32_t value3);
void MsCliOnMsg17f(uint32_t value1);
void MsCliOnMsg180();
void MsCliOnMsg181(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void MsCliOnMsg182(const char16_t *text1);
void MsCliOnMsg184();
void MsCliOnMsg185(uint32_t value1);
void MsCliOnMsg186(const char16_t *text1, uint32_t value1, uint32_t value2, uint32_t value3);
void MsCliOnMsg187(uint32_t value1);
void MsCliOnMsg188(const char16_t *text1, uint32_t value1);
void MsCliOnMsg189(uint32_t value1);
void MsCliOnMsg18a(const MsnMsgBlob<16> *blob1, const char16_t *text1, uint32_t value1, uint32_t count1,
                   const uint8_t *bytes1);
void MsCliOnMsg18b();
void MsCliOnMsg18c();
void MsCliOnMsg18d(uint32_t value1);
void MsCliOnMsg18e(uint32_t value1);
void MsCliOnMsg18f(uint32_t value1);
void MsCliOnMsg190();
void MsCliOnMsg191(uint32_t value1, uint32_t value2, uint32_t value3);
void MsCliOnMsg192(uint32_t value1, uint32_t value2);
void MsCliOnMsg193(uint32_t value1);
void MsCliOnMsg194(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                   const char16_t *text1, const MsnMsgGroup *group);
void MsCliOnMsg195(uint32_t value1, uint32_t value2);
void MsCliOnMsg196(uint32_t value1);
void MsCliOnMsg197(uint32_t value1, const AgentPosition *point1, uint32_t value2, uint32_t value3,
                   const MsnMsgBlob<8> *blob1);
void MsCliOnMsg198(uint32_t count1, const uint8_t *bytes1);
void MsCliOnMsg199(uint32_t value1, uint32_t value2, uint32_t value3);
void MsCliOnMsg19a(uint32_t value1);
void MsCliOnMsg19b(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                   uint32_t value6);
void MsCliOnMsg19c(uint32_t value1);
void MsCliOnMsg19d(uint32_t value1);
void MsCliOnMsg19e(const char16_t *text1);
void MsCliOnMsg19f(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                   const MsnMsgGroup *group);
void MsCliOnMsg1a0();
void MsCliOnMsg1a1(const MsnMsgGroup *group);
void MsCliOnMsg1a2(uint32_t value1, const char16_t *text1, const char16_t *text2, uint32_t value2, uint32_t value3,
                   uint32_t value4, uint32_t value5, uint32_t value6);
void MsCliOnMsg1a3(uint32_t value1);
void MsCliOnMsg1a4(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                   uint32_t value6);
void MsCliOnMsg1a5(uint32_t value1, const char16_t *text1, const char16_t *text2);
void MsCliOnMsg1a6(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                   uint32_t value7, const AgentPosition *point1, uint32_t value8, uint32_t value9,
                   const char16_t *text1, const MsnMsgBlob<8> *blob1);
void MsCliOnMsg1a7(const MsnMsgBlob<24> *blob1, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                   uint32_t value5);
void MsCliOnMsg1a8(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1, uint32_t value4,
                   const char16_t *text2, uint32_t value5, uint32_t value6, uint32_t value7);
void MsCliOnMsg1a9(uint32_t value1);
void MsCliOnMsg1aa(uint32_t value1, uint32_t value2);
void MsCliOnMsg1ab(uint32_t value1, uint32_t value2);
void MsCliOnMsg1ac(uint32_t value1);
void MsCliOnMsg1ad(uint32_t value1);
void MsCliOnMsg1ae(uint32_t value1, uint32_t value2, uint32_t value3, const char16_t *text1);
void MsCliOnMsg1af(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                   const char16_t *text1);
void MsCliOnMsg1b0(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                   uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10, const char16_t *text1,
                   const char16_t *text2);
void MsCliOnMsg1b1(const char16_t *text1);
void MsCliOnMsg1b2(uint32_t value1);
void MsCliOnMsg1b3(uint32_t value1, uint32_t value2, uint32_t value3);

#if VD_TEST_BUILD
// With a probe set, each stub hands it the handler it would call and the
// fields flattened (a scalar its word; a string its characters and a 0; a
// byte array its count and each byte as a word; a map point x, y, plane,
// 0; a blob each byte as a word; a group its count and its rows' words),
// and the handler does not run. Null restores the handlers.
using MsCliMsgProbe = void (*)(const void *handler, const uint32_t *words, uint32_t count);
void MsCliMsgSetProbeForTest(MsCliMsgProbe probe);
#endif
