// The character unit's send operations and channel registration, over the
// message-unit convention of Client/Msg/CharMsg.h.
//
// Thread rules: those of Client/Msg/CharMsg.h.
#pragma once

#include <cstdint>

#include "Client/Msg/CharMsg.h"

// Adds the character unit's send and receive tables to the game protocol;
// again after the protocol lost its tables, otherwise once.
void CharMsgRegisterChannel();

// The send operations, one a client code the client sends (CharMsgSend80
// sends 80 or 83). Scalars are words (an int8 or int16 field sends its low
// bytes); strings are cut to their room less one character; a map point
// sends x, y and its plane. An array count above its maximum is fatal
// unless the operation says it is cut.
void CharMsgSend14(uint32_t id, uint32_t value1, uint32_t value2);
void CharMsgSend15(uint32_t id, uint32_t value1, uint32_t value2);
void CharMsgSend18(uint32_t value);
void CharMsgSend19(uint32_t value);
void CharMsgSend20();
void CharMsgSend22(uint32_t value, uint32_t byte);
void CharMsgSend23(uint32_t id, uint32_t value);
void CharMsgSend24(uint32_t id1, uint32_t id2);
void CharMsgSend25(uint32_t id);
void CharMsgSend28(uint32_t id, uint32_t value);
void CharMsgSend32(uint32_t id1, uint32_t value1, uint32_t value2, uint32_t id2);
void CharMsgSend33(uint32_t id, uint32_t value1, uint32_t value2);
void CharMsgSend35(uint32_t number);
void CharMsgSend36(uint32_t number);
void CharMsgSend37(uint32_t byte);
void CharMsgSend38(uint32_t id, uint32_t value);
void CharMsgSend39(uint32_t id, uint32_t value);
void CharMsgSend40(uint32_t byte, uint32_t id);
void CharMsgSend42(uint32_t id, uint32_t value);
void CharMsgSend43(uint32_t id, uint32_t value1, uint32_t value2);
void CharMsgSend44(uint32_t id, uint32_t byte);
void CharMsgSend45(uint32_t id, uint32_t value1, uint32_t value2, uint32_t byte);
void CharMsgSend46();
void CharMsgSend47(uint32_t value);
void CharMsgSend50(uint32_t value, uint32_t byte);
void CharMsgSend52();
void CharMsgSend53(uint32_t value);
void CharMsgSend56(uint32_t byte);
void CharMsgSend57(uint32_t id);
void CharMsgSend59(uint32_t value1, uint32_t byte, uint32_t value2);
void CharMsgSend63(uint32_t id, uint32_t byte);
void CharMsgSend65(uint32_t value);
void CharMsgSend66(uint32_t value);
void CharMsgSend69(uint32_t id, uint32_t byte);
void CharMsgSend71(uint32_t id, uint32_t byte);
void CharMsgSend72(uint32_t id);
void CharMsgSend73(uint32_t byte);
void CharMsgSend76(uint32_t value1, uint32_t value2, uint32_t id, uint32_t byte);
void CharMsgSend79(uint32_t id);
void CharMsgSend81(uint32_t byte);
void CharMsgSend85(uint32_t byte1, uint32_t number, uint32_t byte2);
void CharMsgSend86(uint32_t id, uint32_t byte1, uint32_t number, uint32_t byte2);
void CharMsgSend87(uint32_t id, uint32_t byte);
void CharMsgSend88(uint32_t id, uint32_t value);
void CharMsgSend89(uint32_t value);
void CharMsgSend91(uint32_t value);
void CharMsgSend92(uint32_t number, uint32_t value);
void CharMsgSend93(uint32_t value1, uint32_t value2);
void CharMsgSend94(uint32_t value);
void CharMsgSend95();
void CharMsgSend96();
void CharMsgSend97(uint32_t value);
void CharMsgSend98(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend100(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharMsgSend101(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3);
void CharMsgSend102(uint32_t byte1, uint32_t byte2);

// 16: count cut to 16, written for both arrays of count words.
void CharMsgSend16(uint32_t id, uint32_t count, const uint32_t *first, const uint32_t *second);
void CharMsgSend30(uint32_t id, const AgentPosition *point);
void CharMsgSend31(const AgentPosition *point);
// 49: pairs holds count pairs (2 x count words); each goes out as one word,
// the first value's low 16 bits below the second's.
void CharMsgSend49(uint32_t value, uint32_t count, const uint32_t *pairs);
// 58: the byte comes first here, second on the wire.
void CharMsgSend58(uint32_t byte, uint32_t value, uint32_t count, const uint32_t *elements);
void CharMsgSend60(uint32_t value, const char16_t *text1, const char16_t *text2);
// 62: record is seven words {five bytes, a 16-bit value, a byte}.
void CharMsgSend62(uint32_t value, const uint32_t *record);
// 67: a map point, a vector of two floats and a word.
void CharMsgSend67(const AgentPosition *point, const float *vector, uint32_t value);
void CharMsgSend68(const AgentPosition *point);
// 70: the facing angle and the turn rate fraction.
void CharMsgSend70(float angle, float fraction);
void CharMsgSend75(uint32_t count, const uint8_t *bytes);
void CharMsgSend77(const AgentPosition *point);
void CharMsgSend78(const AgentPosition *point);
// 80, or 83 when either flag array is given: each word array then travels
// with a byte array of the same count, the flags given or 1 for each
// element whose array has none.
void CharMsgSend80(uint32_t byte, uint32_t value1, uint32_t count1, const uint32_t *elements1, const uint8_t *flags1,
                   uint32_t value2, uint32_t count2, const uint32_t *elements2, const uint8_t *flags2);
// 82: flag goes out as 1 when nonzero, else 0.
void CharMsgSend82(uint32_t byte, uint32_t flag, uint32_t value1, uint32_t count1, const uint32_t *elements1,
                   uint32_t value2, uint32_t count2, const uint32_t *elements2);
void CharMsgSend84(uint32_t byte, const char16_t *text);
// 99: count cut to 8.
void CharMsgSend99(uint32_t id, uint32_t count, const uint32_t *elements);
void CharMsgSend199(const char16_t *text, uint32_t byte);
