// The item unit's layouts: one static descriptor array a code and
// direction, word 0 the code (server codes in hex, client codes in
// decimal). Shared by the receive stubs, the send operations and the
// channel registration.
#pragma once

#include "Client/Msg/CharMsg.h"

// An array of at most n 16-bit elements (then kCharMsgData).
constexpr MsgFieldDesc ItMsgCount2(uint32_t n) {
    // The bound sits above the low byte and the low byte stays 0x1b: n = 4 gives 4 * 256 + 27 =
    // 1051, or 0x41b. This is one descriptor only; the elements need kCharMsgData right after it,
    // as in kItSend140.
    return n * 256 + 0x1b;
}

// Server messages (0x14d and 0x156 have none).
inline constexpr MsgFieldDesc kItRecv138[] = {0x138, kCharMsgInt32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv139[] = {0x139, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv13a[] = {0x13a, kCharMsgInt32, kCharMsgInt32};
// The four strings, each with a bound of 8, reach the handler as four separate pointers in this
// order.
inline constexpr MsgFieldDesc kItRecv13b[] = {0x13b, kCharMsgInt32, kCharMsgInt8, CharMsgWstr(8), CharMsgWstr(8), CharMsgWstr(8), CharMsgWstr(8)};
inline constexpr MsgFieldDesc kItRecv13c[] = {0x13c, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv13d[] = {0x13d, kCharMsgInt32, CharMsgWstr(32)};
inline constexpr MsgFieldDesc kItRecv13e[] = {0x13e, kCharMsgInt32, kCharMsgInt32};
// The kind is a single byte, and the handler acts only on the value 3.
inline constexpr MsgFieldDesc kItRecv13f[] = {0x13f, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv140[] = {0x140, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
// Owners and bag ids are 16 bits, items 32 and slots 8 in the inventory messages. 0x14e has this
// same shape, but moves an item instead of placing it.
inline constexpr MsgFieldDesc kItRecv141[] = {0x141, kCharMsgInt16, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv142[] = {0x142, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv143[] = {0x143, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv144[] = {0x144, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv145[] = {0x145, kCharMsgInt16};
inline constexpr MsgFieldDesc kItRecv146[] = {0x146, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kItRecv147[] = {0x147, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv148[] = {0x148, kCharMsgInt16};
// The fields of 0x142 without the kind byte, so the index directly follows the owner.
inline constexpr MsgFieldDesc kItRecv149[] = {0x149, kCharMsgInt16, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv14a[] = {0x14a, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv14b[] = {0x14b, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv14c[] = {0x14c, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv14e[] = {0x14e, kCharMsgInt16, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
// The two bags to swap are bytes, unlike the 16-bit bag ids of 0x146, 0x14c and 0x151.
inline constexpr MsgFieldDesc kItRecv14f[] = {0x14f, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv150[] = {0x150, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv151[] = {0x151, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kItRecv152[] = {0x152, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv153[] = {0x153, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv154[] = {0x154, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv155[] = {0x155, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv157[] = {0x157, kCharMsgInt16, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv158[] = {0x158, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv159[] = {0x159, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv15a[] = {0x15a, kCharMsgInt32};
// The last word is an age in seconds; ItCliMarketAddPending subtracts it from the current time and
// keeps the result.
inline constexpr MsgFieldDesc kItRecv15b[] = {0x15b, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
// The byte can name lists 0 to 255, though only six exist. The layout does not limit it;
// ItCliMarketFill drops the rest.
inline constexpr MsgFieldDesc kItRecv15c[] = {0x15c, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv15d[] = {0x15d, kCharMsgInt32, kCharMsgInt16};
inline constexpr MsgFieldDesc kItRecv15e[] = {0x15e, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv15f[] = {0x15f, kCharMsgInt32, kCharMsgInt32};
// The 7 bounds the number of rows. The seven descriptors after it describe one row, and in record
// form each takes a whole word whatever its width here. That both numbers are seven is a
// coincidence: changing one does not change the other.
inline constexpr MsgFieldDesc kItRecv160[] = {0x160, kCharMsgInt16, CharMsgGroup(7), kCharMsgInt8, kCharMsgInt16, kCharMsgInt8, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kItRecv161[] = {0x161, kCharMsgInt32, kCharMsgInt32};
// These nine fields come in the order of ItCliItemGeneral's members. 0x163, 0x165 and 0x166 begin
// with the same nine, so a change to one of the four layouts concerns the others, their handlers
// and ItMsgGeneral.
inline constexpr MsgFieldDesc kItRecv162[] = {0x162, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItRecv163[] = {0x163, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32};
// After the item id come key, quantity, a name with a bound of 64 and at most 64 code rows of one
// word each.
inline constexpr MsgFieldDesc kItRecv164[] = {0x164, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(64), CharMsgGroup(64), kCharMsgInt32};
// The nine fields of 0x162 followed by those of 0x164 without its item id, which is already the
// first of the nine.
inline constexpr MsgFieldDesc kItRecv165[] = {0x165, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(64), CharMsgGroup(64), kCharMsgInt32};
// Field for field the same as 0x165. Only the code tells the handler to destroy an existing record
// first.
inline constexpr MsgFieldDesc kItRecv166[] = {0x166, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(64), CharMsgGroup(64), kCharMsgInt32};
// The count and its data are two descriptors but one array of at most three 32-bit words; the
// handler receives it as a count and a pointer.
inline constexpr MsgFieldDesc kItRecv167[] = {0x167, kCharMsgInt16, kCharMsgInt32, CharMsgCount4(3), kCharMsgData};
// A message without fields is its code word alone, and its handler takes no parameters.
inline constexpr MsgFieldDesc kItRecv168[] = {0x168};
inline constexpr MsgFieldDesc kItRecv169[] = {0x169};
inline constexpr MsgFieldDesc kItRecv16a[] = {0x16a};
inline constexpr MsgFieldDesc kItRecv16b[] = {0x16b, kCharMsgInt8};
inline constexpr MsgFieldDesc kItRecv16c[] = {0x16c, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kItRecv16d[] = {0x16d, kCharMsgInt8, kCharMsgInt32};
// The same shape as 0x167, with the same bound of three that the handler's fixed three reads
// depend on. Lowering it would leave those reads without a matching array.
inline constexpr MsgFieldDesc kItRecv16e[] = {0x16e, kCharMsgInt16, kCharMsgInt32, CharMsgCount4(3), kCharMsgData};
inline constexpr MsgFieldDesc kItRecv16f[] = {0x16f};
inline constexpr MsgFieldDesc kItRecv170[] = {0x170};
// The last server code. 0x138 to 0x171 spans 58 codes; less the two without a layout, that is the
// 56 of kItMsgRecvCount.
inline constexpr MsgFieldDesc kItRecv171[] = {0x171, kCharMsgInt8};

// Client messages (124 has none).
inline constexpr MsgFieldDesc kItSend107[] = {107, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend108[] = {108, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
// The send operation takes four words; of the part and the slot only the low byte travels, of the
// bag id the low 16 bits.
inline constexpr MsgFieldDesc kItSend109[] = {109, kCharMsgInt32, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend110[] = {110, kCharMsgInt16};
inline constexpr MsgFieldDesc kItSend111[] = {111, kCharMsgInt32};
// The layout sets only the upper bound of four ids. That at least one is sent is up to the caller.
inline constexpr MsgFieldDesc kItSend112[] = {112, kCharMsgInt32, CharMsgCount4(4), kCharMsgData};
inline constexpr MsgFieldDesc kItSend113[] = {113, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend114[] = {114, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend115[] = {115, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend116[] = {116, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend117[] = {117, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend118[] = {118, kCharMsgInt32};
// At most six rows, each a byte and a 32-bit word. The leading byte stands before the group and is
// sent once.
inline constexpr MsgFieldDesc kItSend119[] = {119, kCharMsgInt8, CharMsgGroup(6), kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend120[] = {120, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend121[] = {121, kCharMsgInt16};
inline constexpr MsgFieldDesc kItSend122[] = {122, kCharMsgInt8, kCharMsgInt8};
// The count keeps its full 32 bits here, while the slot is again a byte.
inline constexpr MsgFieldDesc kItSend123[] = {123, kCharMsgInt32, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend125[] = {125, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend126[] = {126};
inline constexpr MsgFieldDesc kItSend127[] = {127};
inline constexpr MsgFieldDesc kItSend128[] = {128};
inline constexpr MsgFieldDesc kItSend129[] = {129, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend130[] = {130, kCharMsgInt32, kCharMsgInt32};
// The same widths as 120, but the last byte is the slot plus one: slot 0 travels as 1, and 254 is
// the highest slot that fits. The two layouts are not interchangeable.
inline constexpr MsgFieldDesc kItSend131[] = {131, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend132[] = {132, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend133[] = {133, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend134[] = {134, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kItSend135[] = {135};
inline constexpr MsgFieldDesc kItSend136[] = {136};
inline constexpr MsgFieldDesc kItSend137[] = {137, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend138[] = {138, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kItSend139[] = {139, kCharMsgInt16};
// The array holds 0 to 4 values of 16 bits, hence ItMsgCount2 and not the 32-bit count used by
// 112. The three bytes after it go out in the order c, a, b of the send operation's parameters.
inline constexpr MsgFieldDesc kItSend140[] = {140, kCharMsgInt16, kCharMsgInt16, ItMsgCount2(4), kCharMsgData, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8};
// The last client code. 107 to 141 spans 35 codes; without 124 that is the 34 of kItMsgSendCount.
inline constexpr MsgFieldDesc kItSend141[] = {141, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8};
