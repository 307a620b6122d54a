// The character unit's send operations: each builds its record at the
// layout's full size on the stack and hands it to the game connection.
#include <cstring>
#include <iterator>

#include "Client/Char/CharMsgLayouts.h"
#include "Client/Char/CharMsgTables.h"
#include "Client/Char/CharMsgUnit.h"

namespace {

// Taking the layout by reference keeps its array type, so the record's size is known at compile
// time and the builder needs no separate count.
template <const auto &Layout>
using CharMsgRecordOf = CharMsgBuilder<CharMsgFixedBytes(Layout)>;

// A layout of scalars only: one word an argument, in order.
template <const auto &Layout, typename... Words>
void CharMsgSendScalars(Words... words) {
    // The extra one is the message code, which fills entry 0 of the layout and is not an argument.
    // A three-argument message such as 14 therefore has four entries.
    static_assert(sizeof...(Words) + 1 == std::size(Layout), "one argument a field");
    // Holds only if the fields average four bytes, as when each is one word; an array or a string
    // field makes the record larger and stops the build.
    static_assert(CharMsgFixedBytes(Layout) == 4 * std::size(Layout), "scalars only");
    // Layout entry 0 supplies the code, then the comma fold writes the arguments strictly left to
    // right, which puts them in field order. With no arguments, as for message 20, the fold does
    // nothing and the record is the code alone.
    CharMsgRecordOf<Layout> record(Layout[0]);
    (record.U32(uint32_t(words)), ...);
    CharMsgSend(record);
}

template <const auto &Layout>
void CharMsgSendPoint(const AgentPosition *point) {
    // For messages whose only content is a point. The pointer is dereferenced without a check, so
    // callers must pass a real point.
    CharMsgRecordOf<Layout> record(Layout[0]);
    record.Point(*point, true);
    CharMsgSend(record);
}

}  // namespace

// One line a send operation whose fields are all scalars.
#define CHAR_MSG_SCALARS(code, params, ...)               \
    void CharMsgSend##code params {                       \
        CharMsgSendScalars<kCharSend##code>(__VA_ARGS__); \
    }
// The number is pasted into both the function name and the layout name, so a line cannot pair an
// operation with another message's layout. These codes are decimal, unlike the hex ones on the
// receive side. A parameter named byte is still a uint32_t and is written with U32 like the rest.
CHAR_MSG_SCALARS(14, (uint32_t id, uint32_t value1, uint32_t value2), id, value1, value2)
CHAR_MSG_SCALARS(15, (uint32_t id, uint32_t value1, uint32_t value2), id, value1, value2)
CHAR_MSG_SCALARS(18, (uint32_t value), value)
CHAR_MSG_SCALARS(19, (uint32_t value), value)
CHAR_MSG_SCALARS(20, ())
CHAR_MSG_SCALARS(22, (uint32_t value, uint32_t byte), value, byte)
CHAR_MSG_SCALARS(23, (uint32_t id, uint32_t value), id, value)
CHAR_MSG_SCALARS(24, (uint32_t id1, uint32_t id2), id1, id2)
CHAR_MSG_SCALARS(25, (uint32_t id), id)
CHAR_MSG_SCALARS(28, (uint32_t id, uint32_t value), id, value)
CHAR_MSG_SCALARS(32, (uint32_t id1, uint32_t value1, uint32_t value2, uint32_t id2), id1, value1, value2, id2)
CHAR_MSG_SCALARS(33, (uint32_t id, uint32_t value1, uint32_t value2), id, value1, value2)
CHAR_MSG_SCALARS(35, (uint32_t number), number)
CHAR_MSG_SCALARS(36, (uint32_t number), number)
CHAR_MSG_SCALARS(37, (uint32_t byte), byte)
CHAR_MSG_SCALARS(38, (uint32_t id, uint32_t value), id, value)
CHAR_MSG_SCALARS(39, (uint32_t id, uint32_t value), id, value)
CHAR_MSG_SCALARS(40, (uint32_t byte, uint32_t id), byte, id)
CHAR_MSG_SCALARS(42, (uint32_t id, uint32_t value), id, value)
CHAR_MSG_SCALARS(43, (uint32_t id, uint32_t value1, uint32_t value2), id, value1, value2)
CHAR_MSG_SCALARS(44, (uint32_t id, uint32_t byte), id, byte)
CHAR_MSG_SCALARS(45, (uint32_t id, uint32_t value1, uint32_t value2, uint32_t byte), id, value1, value2, byte)
CHAR_MSG_SCALARS(46, ())
CHAR_MSG_SCALARS(47, (uint32_t value), value)
CHAR_MSG_SCALARS(50, (uint32_t value, uint32_t byte), value, byte)
CHAR_MSG_SCALARS(52, ())
CHAR_MSG_SCALARS(53, (uint32_t value), value)
CHAR_MSG_SCALARS(56, (uint32_t byte), byte)
CHAR_MSG_SCALARS(57, (uint32_t id), id)
CHAR_MSG_SCALARS(59, (uint32_t value1, uint32_t byte, uint32_t value2), value1, byte, value2)
CHAR_MSG_SCALARS(63, (uint32_t id, uint32_t byte), id, byte)
CHAR_MSG_SCALARS(65, (uint32_t value), value)
CHAR_MSG_SCALARS(66, (uint32_t value), value)
CHAR_MSG_SCALARS(69, (uint32_t id, uint32_t byte), id, byte)
CHAR_MSG_SCALARS(71, (uint32_t id, uint32_t byte), id, byte)
CHAR_MSG_SCALARS(72, (uint32_t id), id)
CHAR_MSG_SCALARS(73, (uint32_t byte), byte)
CHAR_MSG_SCALARS(76, (uint32_t value1, uint32_t value2, uint32_t id, uint32_t byte), value1, value2, id, byte)
CHAR_MSG_SCALARS(79, (uint32_t id), id)
CHAR_MSG_SCALARS(81, (uint32_t byte), byte)
CHAR_MSG_SCALARS(85, (uint32_t byte1, uint32_t number, uint32_t byte2), byte1, number, byte2)
CHAR_MSG_SCALARS(86, (uint32_t id, uint32_t byte1, uint32_t number, uint32_t byte2), id, byte1, number, byte2)
CHAR_MSG_SCALARS(87, (uint32_t id, uint32_t byte), id, byte)
CHAR_MSG_SCALARS(88, (uint32_t id, uint32_t value), id, value)
CHAR_MSG_SCALARS(89, (uint32_t value), value)
CHAR_MSG_SCALARS(91, (uint32_t value), value)
CHAR_MSG_SCALARS(92, (uint32_t number, uint32_t value), number, value)
CHAR_MSG_SCALARS(93, (uint32_t value1, uint32_t value2), value1, value2)
CHAR_MSG_SCALARS(94, (uint32_t value), value)
CHAR_MSG_SCALARS(95, ())
CHAR_MSG_SCALARS(96, ())
CHAR_MSG_SCALARS(97, (uint32_t value), value)
CHAR_MSG_SCALARS(98, (uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3), id, value1, value2, value3)
CHAR_MSG_SCALARS(100, (uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4), id, value1,
                 value2, value3, value4)
CHAR_MSG_SCALARS(101, (uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3), id, value1, value2, value3)
CHAR_MSG_SCALARS(102, (uint32_t byte1, uint32_t byte2), byte1, byte2)
#undef CHAR_MSG_SCALARS

void CharMsgSend16(uint32_t id, uint32_t count, const uint32_t *first, const uint32_t *second) {
    // The builder is given the code itself here, so the number must agree with the layout named in
    // the type.
    CharMsgRecordOf<kCharSend16> record(16);
    record.U32(id);
    // The count that comes back is used for the second array, so the two stay the same length
    // after a cut: a count of 20 puts 16 elements in each. Both inputs must hold at least as many
    // elements as are sent.
    count = record.Array(first, count, 16, 4, CharMsgOver::kCut);
    record.Array(second, count, 16, 4, CharMsgOver::kCut);
    CharMsgSend(record);
}
// 4 for the code, 4 for the id, and for each array a 4-byte count with 16 * 4 bytes of elements: 8
// + 2 * 68 = 144.
static_assert(CharMsgFixedBytes(kCharSend16) == 144);

void CharMsgSend30(uint32_t id, const AgentPosition *point) {
    CharMsgRecordOf<kCharSend30> record(30);
    // The id goes ahead of the point, which is why this message does not use CharMsgSendPoint. The
    // point must not be null.
    record.U32(id).Point(*point, true);
    CharMsgSend(record);
}

void CharMsgSend31(const AgentPosition *point) {
    CharMsgSendPoint<kCharSend31>(point);
}

void CharMsgSend49(uint32_t value, uint32_t count, const uint32_t *pairs) {
    // Stands before the loop because the loop fills a 16-word stack array; the limit in
    // record.Array would come only after those writes.
    ASSERTMSG(count <= 16, "CharMsg.cpp: message 49 with more than 16 pairs");
    uint32_t words[16];
    // The input holds two words a pair, so 2 * count in all, and each pair is packed into one word
    // with the first value in the low half. {5, 2} becomes 0x00020005. Only the low 16 bits of
    // either value survive; -1 as the second value still gives 0xFFFF in the high half.
    for (uint32_t i = 0; i < count; ++i)
        words[i] = (pairs[2 * i] & 0xFFFFu) | pairs[2 * i + 1] << 16;
    CharMsgRecordOf<kCharSend49> record(49);
    record.U32(value);
    record.Array(words, count, 16, 4, CharMsgOver::kFatal);
    CharMsgSend(record);
}

void CharMsgSend58(uint32_t byte, uint32_t value, uint32_t count, const uint32_t *elements) {
    CharMsgRecordOf<kCharSend58> record(58);
    // The record wants the value before the byte, the reverse of the parameter order. Both are
    // uint32_t, so the compiler would not notice a swap.
    record.U32(value).U32(byte);
    record.Array(elements, count, 4, 4, CharMsgOver::kFatal);
    CharMsgSend(record);
}

void CharMsgSend60(uint32_t value, const char16_t *text1, const char16_t *text2) {
    CharMsgRecordOf<kCharSend60> record(60);
    // The two texts have different limits, 32 and 6 characters, and have to be written in this
    // order.
    record.U32(value).Wstr(text1, 32).Wstr(text2, 6);
    CharMsgSend(record);
}

void CharMsgSend62(uint32_t value, const uint32_t *fields) {
    CharMsgRecordOf<kCharSend62> record(62);
    // After the value come exactly seven words with no count in front, so fields must point at
    // seven readable words.
    record.U32(value);
    for (uint32_t i = 0; i < 7; ++i)
        record.U32(fields[i]);
    CharMsgSend(record);
}

void CharMsgSend67(const AgentPosition *point, const float *vector, uint32_t value) {
    CharMsgRecordOf<kCharSend67> record(67);
    // Reads two floats from vector and writes them between the point and the value. Neither
    // pointer is checked for null.
    record.Point(*point, true).Float(vector[0]).Float(vector[1]).U32(value);
    CharMsgSend(record);
}

void CharMsgSend68(const AgentPosition *point) {
    CharMsgSendPoint<kCharSend68>(point);
}

void CharMsgSend70(float angle, float fraction) {
    CharMsgRecordOf<kCharSend70> record(70);
    // Float keeps the bit pattern. Passing these through U32 would convert them to integers, and a
    // fraction of 0.5 would go out as 0.
    record.Float(angle).Float(fraction);
    CharMsgSend(record);
}

void CharMsgSend75(uint32_t count, const uint8_t *bytes) {
    CharMsgRecordOf<kCharSend75> record(75);
    // The element size is 1 here, so the limit of 256 is in bytes. With the code and the count the
    // record comes to 4 + 4 + 256 = 264 bytes, the maximum checked at the end of the send table.
    record.Array(bytes, count, 256, 1, CharMsgOver::kFatal);
    CharMsgSend(record);
}

void CharMsgSend77(const AgentPosition *point) {
    CharMsgSendPoint<kCharSend77>(point);
}

void CharMsgSend78(const AgentPosition *point) {
    CharMsgSendPoint<kCharSend78>(point);
}

void CharMsgSend80(uint32_t byte, uint32_t value1, uint32_t count1, const uint32_t *elements1, const uint8_t *flags1,
                   uint32_t value2, uint32_t count2, const uint32_t *elements2, const uint8_t *flags2) {
    // One operation covers two messages: 80 when neither array has flags, 83 as soon as one of
    // them does. Callers choose the message only through the flag pointers.
    if (!flags1 && !flags2) {
        CharMsgRecordOf<kCharSend80> record(80);
        record.U32(byte).U32(value1);
        record.Array(elements1, count1, 16, 4, CharMsgOver::kFatal);
        record.U32(value2);
        record.Array(elements2, count2, 16, 4, CharMsgOver::kFatal);
        CharMsgSend(record);
        return;
    }
    // An array without flags goes with a flag of 1 for each element.
    uint8_t ones[16];
    // Sixteen entries are enough for either side because both element arrays are limited to 16.
    std::memset(ones, 1, sizeof ones);
    CharMsgRecordOf<kCharSend83> record(83);
    record.U32(byte).U32(value1);
    // The count that comes back is used again for the flags, so elements and flags always carry
    // equal counts. With flags1 given, flags2 null and count2 of 3, the second side goes out with
    // three flags of 1.
    count1 = record.Array(elements1, count1, 16, 4, CharMsgOver::kFatal);
    record.Array(flags1 ? flags1 : ones, count1, 16, 1, CharMsgOver::kFatal);
    record.U32(value2);
    count2 = record.Array(elements2, count2, 16, 4, CharMsgOver::kFatal);
    record.Array(flags2 ? flags2 : ones, count2, 16, 1, CharMsgOver::kFatal);
    CharMsgSend(record);
}
// Message 80 is 12 bytes of code and scalars, 68 for the first array, 4 for value2 and 68 for the
// second array, 152 in all. Message 83 adds two flag arrays of 4 + 16 bytes, which makes 192.
static_assert(CharMsgFixedBytes(kCharSend80) == 152 && CharMsgFixedBytes(kCharSend83) == 192);

void CharMsgSend82(uint32_t byte, uint32_t flag, uint32_t value1, uint32_t count1, const uint32_t *elements1,
                   uint32_t value2, uint32_t count2, const uint32_t *elements2) {
    CharMsgRecordOf<kCharSend82> record(82);
    // The flag is reduced to 0 or 1, so a caller may pass any nonzero value: 4 is sent as 1.
    record.U32(byte).U32(flag ? 1 : 0).U32(value1);
    record.Array(elements1, count1, 16, 4, CharMsgOver::kFatal);
    record.U32(value2);
    record.Array(elements2, count2, 16, 4, CharMsgOver::kFatal);
    CharMsgSend(record);
}

void CharMsgSend84(uint32_t byte, const char16_t *text) {
    CharMsgRecordOf<kCharSend84> record(84);
    // The limit of 122 is in char16_t units, so the text takes up to 244 bytes of the record.
    record.U32(byte).Wstr(text, 122);
    CharMsgSend(record);
}

void CharMsgSend99(uint32_t id, uint32_t count, const uint32_t *elements) {
    CharMsgRecordOf<kCharSend99> record(99);
    record.U32(id);
    // Uses kCut where messages 49 and 58 use kFatal: a count of 11 is sent as the first 8
    // elements.
    record.Array(elements, count, 8, 4, CharMsgOver::kCut);
    CharMsgSend(record);
}

void CharMsgSend199(const char16_t *text, uint32_t byte) {
    CharMsgRecordOf<kCharSend199> record(199);
    // The text comes first in this record and the byte after it, the reverse of message 84.
    record.Wstr(text, 32).U32(byte);
    CharMsgSend(record);
}

namespace {

// The stub slot is null because these rows only describe records going out; there is no handler to
// call for them.
#define CHAR_SEND(code) \
    { kCharSend##code, uint32_t(std::size(kCharSend##code)), nullptr }
// Ten of these layouts have no send operation; the server knows them all.
constexpr MsgLayout kCharSendTable[] = {
    CHAR_SEND(14),  CHAR_SEND(15), CHAR_SEND(16),  CHAR_SEND(18),  CHAR_SEND(19),  CHAR_SEND(20),  CHAR_SEND(22),
    CHAR_SEND(23),  CHAR_SEND(24), CHAR_SEND(25),  CHAR_SEND(27),  CHAR_SEND(28),  CHAR_SEND(30),  CHAR_SEND(31),
    CHAR_SEND(32),  CHAR_SEND(33), CHAR_SEND(35),  CHAR_SEND(36),  CHAR_SEND(37),  CHAR_SEND(38),  CHAR_SEND(39),
    CHAR_SEND(40),  CHAR_SEND(42), CHAR_SEND(43),  CHAR_SEND(44),  CHAR_SEND(45),  CHAR_SEND(46),  CHAR_SEND(47),
    CHAR_SEND(48),  CHAR_SEND(49), CHAR_SEND(50),  CHAR_SEND(52),  CHAR_SEND(53),  CHAR_SEND(54),  CHAR_SEND(55),
    CHAR_SEND(56),  CHAR_SEND(57), CHAR_SEND(58),  CHAR_SEND(59),  CHAR_SEND(60),  CHAR_SEND(61),  CHAR_SEND(62),
    CHAR_SEND(63),  CHAR_SEND(64), CHAR_SEND(65),  CHAR_SEND(66),  CHAR_SEND(67),  CHAR_SEND(68),  CHAR_SEND(69),
    CHAR_SEND(70),  CHAR_SEND(71), CHAR_SEND(72),  CHAR_SEND(73),  CHAR_SEND(74),  CHAR_SEND(75),  CHAR_SEND(76),
    CHAR_SEND(77),  CHAR_SEND(78), CHAR_SEND(79),  CHAR_SEND(80),  CHAR_SEND(81),  CHAR_SEND(82),  CHAR_SEND(83),
    CHAR_SEND(84),  CHAR_SEND(85), CHAR_SEND(86),  CHAR_SEND(87),  CHAR_SEND(88),  CHAR_SEND(89),  CHAR_SEND(90),
    CHAR_SEND(91),  CHAR_SEND(92), CHAR_SEND(93),  CHAR_SEND(94),  CHAR_SEND(95),  CHAR_SEND(96),  CHAR_SEND(97),
    CHAR_SEND(98),  CHAR_SEND(99), CHAR_SEND(100), CHAR_SEND(101), CHAR_SEND(102), CHAR_SEND(103), CHAR_SEND(104),
    CHAR_SEND(199),
};
#undef CHAR_SEND
// A new row needs kCharMsgSendCount raised with it. Message 83 has a row but no function of its
// own name, since CharMsgSend80 sends it.
static_assert(std::size(kCharSendTable) == kCharMsgSendCount);
// An exact match and not an upper bound, so any change to the largest record stops the build and
// makes someone look at the stack use again.
static_assert(CharMsgLargestRecord(kCharSendTable) == 264, "send records live on the stack");

}  // namespace

// Gives other units the table, which has internal linkage. The pointer carries no length;
// kCharMsgSendCount is the number of rows.
const MsgLayout *CharMsgSendTable() {
    return kCharSendTable;
}
