// The character unit's layouts: one static descriptor array a code and
// direction, word 0 the code (server codes in hex, client codes in decimal,
// as the two tables name them). Shared by the receive stubs, the send
// operations and the channel registration.
#pragma once

#include "Client/Msg/CharMsg.h"

// Server messages.
inline constexpr MsgFieldDesc kCharRecv31[] = {0x31,          CharMsgWstr(32), kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32,   kCharMsgInt32, kCharMsgInt32};
// Array bounds come from the initialiser, so this layout is two words: the code and one string
// field, the same field that opens 0x31. CharMsgRegisterChannel tests for the tables with the code
// in kCharRecv31[0]. If 0x31 had no receive layout, that test would fail on each call and the
// tables would be registered again.
inline constexpr MsgFieldDesc kCharRecv32[] = {0x32, CharMsgWstr(32)};
// The six kCharMsgInt32 fields that follow the string in 0x31, without the string: seven words
// here against eight there. The two layouts are separate arrays, so a change to the shared run has
// to be made in both.
inline constexpr MsgFieldDesc kCharRecv33[] = {0x33,          kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
// One string field like 0x32, but with 64 as its argument instead of 32. The argument belongs to
// the message, so the two descriptors can't stand in for each other.
inline constexpr MsgFieldDesc kCharRecv34[] = {0x34, CharMsgWstr(64)};
// The kCharMsgInt16 comes before the kCharMsgU32 here, while 0x68 has them the other way round.
// Field order is part of the layout, and a swap would still compile.
inline constexpr MsgFieldDesc kCharRecv35[] = {0x35, kCharMsgInt16, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv36[] = {0x36, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv37[] = {0x37, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv38[] = {0x38, kCharMsgU32, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv39[] = {0x39, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv3a[] = {0x3a, kCharMsgU32, kCharMsgInt8};
// An array takes two neighbouring words: the count descriptor, which carries the size argument (48
// here), and kCharMsgData, which takes none. Keep the pair together and in this order when fields
// are added around it.
inline constexpr MsgFieldDesc kCharRecv3b[] = {0x3b, kCharMsgU32, CharMsgCount4(48), kCharMsgData};
// 0x38 with a third kCharMsgInt8 at the end. 0xb8 has this same field sequence.
inline constexpr MsgFieldDesc kCharRecv3c[] = {0x3c, kCharMsgU32, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8};
// The two strings have different arguments, 8 and then 128. Swapping them would compile and give
// each string the other's size.
inline constexpr MsgFieldDesc kCharRecv3d[] = {0x3d, CharMsgWstr(8), CharMsgWstr(128), kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv3e[] = {0x3e, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv3f[] = {0x3f,          kCharMsgU32,   kCharMsgU32,
                                               kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv40[] = {0x40, kCharMsgU32, kCharMsgInt32};
// Field for field the same as 0x3f; just word 0 differs. The shape can't tell the two messages
// apart, so a copied row must get its new code.
inline constexpr MsgFieldDesc kCharRecv41[] = {0x41,          kCharMsgU32,   kCharMsgU32,
                                               kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
// Six words, as many as 0x41, but with one kCharMsgU32 and three kCharMsgInt32 where 0x41 has two
// of each. Comparing array lengths wouldn't reveal a mix-up of the two.
inline constexpr MsgFieldDesc kCharRecv42[] = {0x42,          kCharMsgU32,   kCharMsgInt16,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv43[] = {0x43, kCharMsgU32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv44[] = {0x44, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv45[] = {0x45, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv46[] = {0x46, kCharMsgInt32, kCharMsgInt32, kCharMsgU32};
// kCharMsg2x32 takes a single descriptor word, so this array has five words: the code, two
// kCharMsgInt32, the 2x32 and the kCharMsgInt16. Count descriptors, not 32-bit parts, when working
// out a layout's length.
inline constexpr MsgFieldDesc kCharRecv47[] = {0x47, kCharMsgInt32, kCharMsgInt32, kCharMsg2x32, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv48[] = {0x48, kCharMsgU32, kCharMsgInt8};
// Ten words. The first four fields are those of 0x4d, 0x51 and 0x53. The three short strings are
// three descriptors, each with its own argument, and the last kCharMsgInt16 comes after them.
inline constexpr MsgFieldDesc kCharRecv49[] = {0x49,           kCharMsgInt32, kCharMsg2x32,   kCharMsgInt16,
                                               kCharMsgInt16,  kCharMsgInt32, CharMsgWstr(8), CharMsgWstr(8),
                                               CharMsgWstr(8), kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv4a[] = {0x4a, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv4b[] = {0x4b, CharMsgCount4(64), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecv4c[] = {0x4c, kCharMsgInt32, CharMsgWstr(128), CharMsgWstr(128)};
// 0x51 and 0x53 repeat this field sequence under their own codes. Each code keeps its own array
// because word 0 is part of the layout, so one array can't serve several messages.
inline constexpr MsgFieldDesc kCharRecv4d[] = {0x4d, kCharMsgInt32, kCharMsg2x32, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv4e[] = {0x4e, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
// The codes step from 0x4e to 0x50 here, and there are more such steps below. A layout's position
// in this list therefore can't be computed as its code minus 0x31; take the code from word 0.
inline constexpr MsgFieldDesc kCharRecv50[] = {0x50,           kCharMsgInt32,  kCharMsgInt32, CharMsgWstr(8),
                                               CharMsgWstr(8), CharMsgWstr(8), kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv51[] = {0x51, kCharMsgInt32, kCharMsg2x32, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv52[] = {0x52, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv53[] = {0x53, kCharMsgInt32, kCharMsg2x32, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv54[] = {0x54, kCharMsgInt32, CharMsgWstr(128)};
// Another step in the codes, from 0x54 to 0x56. Ten words: the code, six kCharMsgInt32, two
// kCharMsgInt8 and the string.
inline constexpr MsgFieldDesc kCharRecv56[] = {0x56,          kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8,
                                               kCharMsgInt8,  CharMsgWstr(8)};
// A plain field may stand ahead of an array; the count and data words only have to follow each
// other. The array is two of the four words here.
inline constexpr MsgFieldDesc kCharRecv57[] = {0x57, kCharMsgInt32, CharMsgCount4(8), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecv58[] = {0x58, kCharMsgInt32, CharMsgWstr(32)};
// The kCharMsgU32 and the kCharMsgInt8 sit between kCharMsgInt32 fields, so the run can't be
// regrouped by width without changing the layout.
inline constexpr MsgFieldDesc kCharRecv59[] = {0x59,         kCharMsgInt32, kCharMsgU32,   kCharMsgInt32,
                                               kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(32)};
inline constexpr MsgFieldDesc kCharRecv5a[] = {0x5a, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv5b[] = {0x5b, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv5c[] = {0x5c, kCharMsgU32, kCharMsgU32, kCharMsgInt32};
// The same single field as 0x80, which has the same argument, 122.
inline constexpr MsgFieldDesc kCharRecv5d[] = {0x5d, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kCharRecv5e[] = {0x5e, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv5f[] = {0x5f, kCharMsgU32, kCharMsgInt8, CharMsgWstr(8)};
// Names in the two directions use different bases: this is 0x60, or 96, while kCharSend60 is
// decimal 60, or 0x3c. The layouts also differ in their first field, kCharMsgInt8 here and
// kCharMsgInt32 there, although the two strings after it match.
inline constexpr MsgFieldDesc kCharRecv60[] = {0x60, kCharMsgInt8, CharMsgWstr(32), CharMsgWstr(6)};
inline constexpr MsgFieldDesc kCharRecv61[] = {0x61, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv62[] = {0x62, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv63[] = {0x63, kCharMsgU32, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv64[] = {0x64, kCharMsgU32, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv65[] = {0x65, kCharMsgU32, kCharMsgInt8};
// 0x67 is this layout without the leading kCharMsgU32. The 2x32 field and the kCharMsgInt16 after
// it stay next to each other in both.
inline constexpr MsgFieldDesc kCharRecv66[] = {0x66, kCharMsgU32, kCharMsg2x32, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv67[] = {0x67, kCharMsg2x32, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv68[] = {0x68, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv69[] = {0x69, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv6a[] = {0x6a, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv6b[] = {0x6b, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv6c[] = {0x6c, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv6d[] = {0x6d, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
// One kCharMsgU32 and nine kCharMsgInt32, eleven words with the code. The fields look alike, so
// count them after an edit: nothing in the declaration fixes the length, and a dropped field just
// makes a shorter array.
inline constexpr MsgFieldDesc kCharRecv6e[] = {0x6e,          kCharMsgU32,   kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv6f[] = {0x6f, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv70[] = {0x70, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv71[] = {0x71, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv72[] = {0x72, kCharMsgInt16, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
// These eight fields are also the first eight of 0x74. A change to the common part has to be made
// in both arrays.
inline constexpr MsgFieldDesc kCharRecv73[] = {0x73,          kCharMsgInt16, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8};
// The eight fields of 0x73, then eleven kCharMsgInt32 and a string: 1 + 8 + 11 + 1 = 21 words. The
// string is last, so a further number placed after it would not extend the run of eleven.
inline constexpr MsgFieldDesc kCharRecv74[] = {
    0x74,          kCharMsgInt16, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt32, kCharMsgInt32,
    kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
    kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(32)};
inline constexpr MsgFieldDesc kCharRecv75[] = {0x75, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv76[] = {0x76, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv77[] = {0x77, kCharMsgInt16};
// CharMsgGroup(32) is not followed by kCharMsgData as the count descriptors are. Five ordinary
// field descriptors come after it instead, so the count-and-data pairing rule doesn't apply to
// this word.
inline constexpr MsgFieldDesc kCharRecv78[] = {0x78,         kCharMsgInt8,  CharMsgGroup(32), kCharMsgInt16,
                                               kCharMsgInt8, kCharMsgInt32, kCharMsgInt32,    kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv79[] = {0x79, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv7a[] = {0x7a,          kCharMsgInt32, CharMsgWstr(8),
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv7b[] = {0x7b, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv7c[] = {0x7c, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv7d[] = {0x7d, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv7e[] = {0x7e, kCharMsgInt8, CharMsgWstr(128), kCharMsgInt32, kCharMsgInt32};
// The codes step from 0x7e to 0x80. From here on the server codes are 128 or more, beyond what a
// signed eight-bit variable can hold, so code that stores word 0 needs a wider or unsigned type.
inline constexpr MsgFieldDesc kCharRecv80[] = {0x80, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kCharRecv81[] = {0x81, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecv82[] = {0x82, kCharMsgU32, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecv83[] = {0x83, kCharMsgU32, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv84[] = {0x84, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecv85[] = {0x85, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv86[] = {0x86, kCharMsgInt8};
// Nineteen words: the code, one kCharMsgInt8, seven kCharMsgInt32, five kCharMsgInt16 and five
// kCharMsgInt8. The widths change inside the wrapped rows, so find a field by counting from word
// 0, not by its place in a row.
inline constexpr MsgFieldDesc kCharRecv87[] = {
    0x87,          kCharMsgInt8,  kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
    kCharMsgInt32, kCharMsgInt32, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16,
    kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv88[] = {0x88, kCharMsgInt8};
// The one layout here with kCharMsg3x32. Its 2x32 field is also the last one, while in the other
// server layouts a kCharMsgInt16 follows the 2x32.
inline constexpr MsgFieldDesc kCharRecv89[] = {0x89, kCharMsgInt8, kCharMsg3x32, kCharMsg2x32};
inline constexpr MsgFieldDesc kCharRecv8a[] = {0x8a, CharMsgCount4(64), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecv8b[] = {0x8b, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv8c[] = {0x8c, kCharMsgInt32, kCharMsgInt32};
// Starts with kCharMsgInt32, 2x32 and kCharMsgInt16 like 0x4d, but goes on with a kCharMsgInt8
// where 0x4d has a second kCharMsgInt16.
inline constexpr MsgFieldDesc kCharRecv8d[] = {0x8d,         kCharMsgInt32, kCharMsg2x32,  kCharMsgInt16,
                                               kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(8)};
// The codes step from 0x8d to 0x8f here.
inline constexpr MsgFieldDesc kCharRecv8f[] = {0x8f, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv90[] = {0x90, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv91[] = {0x91, kCharMsgInt32, kCharMsgInt32};
// Two plain fields of different widths, then an array. 0xc8 has the same form but opens with
// kCharMsgInt8 instead of kCharMsgInt16.
inline constexpr MsgFieldDesc kCharRecv92[] = {0x92, kCharMsgInt16, kCharMsgInt32, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecv93[] = {0x93, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv94[] = {0x94, kCharMsgU32, kCharMsgInt32};
// Five arrays in a row, each with its own count and data words: 1 + 5 * 2 = 11 words. The pairs
// are identical, so only their order tells one array from another; adding or removing one means
// adding or removing two words.
inline constexpr MsgFieldDesc kCharRecv95[] = {0x95,         CharMsgCount4(32), kCharMsgData, CharMsgCount4(32),
                                               kCharMsgData, CharMsgCount4(32), kCharMsgData, CharMsgCount4(32),
                                               kCharMsgData, CharMsgCount4(32), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecv96[] = {0x96, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv97[] = {0x97,          kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv98[] = {0x98, kCharMsgInt8, CharMsgWstr(128)};
inline constexpr MsgFieldDesc kCharRecv99[] = {0x99, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv9a[] = {0x9a, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecv9b[] = {0x9b, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv9c[] = {0x9c, kCharMsgU32, CharMsgWstr(32)};
inline constexpr MsgFieldDesc kCharRecv9d[] = {0x9d, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecv9e[] = {0x9e, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
// The fields of 0x9c, then a kCharMsgInt8 and a second string. The strings' arguments differ, 32
// and 122, so they can't trade places.
inline constexpr MsgFieldDesc kCharRecv9f[] = {0x9f, kCharMsgU32, CharMsgWstr(32), kCharMsgInt8, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kCharRecva0[] = {0xa0, kCharMsgInt32, kCharMsgU32, kCharMsgInt32};
// 0xa0 with a second kCharMsgU32 before the last field. 0xa3 and 0xa4 repeat this pair of forms,
// the shorter one first.
inline constexpr MsgFieldDesc kCharRecva1[] = {0xa1, kCharMsgInt32, kCharMsgU32, kCharMsgU32, kCharMsgInt32};
// Opens directly with the 2x32 field, with no leading kCharMsgU32 as in 0xa5. The two
// kCharMsgInt16 are separated by a kCharMsgU32 and are not a run.
inline constexpr MsgFieldDesc kCharRecva2[] = {0xa2,          kCharMsg2x32, kCharMsgInt16, kCharMsgU32,
                                               kCharMsgInt16, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecva3[] = {0xa3, kCharMsgInt32, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecva4[] = {0xa4, kCharMsgInt32, kCharMsgU32, kCharMsgU32, kCharMsgInt32};
// The leading kCharMsgU32, 2x32 and kCharMsgInt16 are the whole of 0x66; three kCharMsgInt32 and a
// kCharMsgInt8 follow, which makes eight words.
inline constexpr MsgFieldDesc kCharRecva5[] = {0xa5,          kCharMsgU32,   kCharMsg2x32,  kCharMsgInt16,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecva6[] = {0xa6, kCharMsgU32, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kCharRecva7[] = {0xa7, kCharMsgU32, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecva8[] = {0xa8, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecva9[] = {0xa9, kCharMsg2x32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvaa[] = {0xaa, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvab[] = {0xab, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
// A message without fields still has a one-word array, because word 0 holds the code that
// identifies the layout. 0xb9, 0xbb, 0xd5 and 0xd6 have the same form.
inline constexpr MsgFieldDesc kCharRecvac[] = {0xac};
inline constexpr MsgFieldDesc kCharRecvad[] = {0xad, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvae[] = {0xae, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvaf[] = {0xaf, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvb0[] = {0xb0, CharMsgWstr(32)};
inline constexpr MsgFieldDesc kCharRecvb1[] = {0xb1, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvb2[] = {0xb2, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecvb3[] = {0xb3,          kCharMsgU32,   kCharMsgU32,  CharMsgWstr(32),
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvb4[] = {0xb4, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecvb5[] = {0xb5, kCharMsgU32, CharMsgWstr(32)};
// Uses CharMsgCount1, not the CharMsgCount4 of the other server arrays. The two are different
// descriptors even with equal arguments, so keep the choice as well as the 256. kCharSend75 has
// the same form in the other direction.
inline constexpr MsgFieldDesc kCharRecvb6[] = {0xb6, CharMsgCount1(256), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvb7[] = {0xb7, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvb8[] = {0xb8, kCharMsgU32, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvb9[] = {0xb9};
inline constexpr MsgFieldDesc kCharRecvba[] = {0xba, CharMsgWstr(128), kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvbb[] = {0xbb};
inline constexpr MsgFieldDesc kCharRecvbc[] = {0xbc, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(128)};
inline constexpr MsgFieldDesc kCharRecvbd[] = {0xbd, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvbe[] = {0xbe, kCharMsgInt32, CharMsgWstr(128)};
inline constexpr MsgFieldDesc kCharRecvbf[] = {0xbf, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecvc0[] = {0xc0, CharMsgCount4(64), kCharMsgData};
// Three kCharMsgInt32 ahead of two strings of 128; 0x4c has the same two strings after just one.
// The strings have equal arguments, so only their order tells them apart.
inline constexpr MsgFieldDesc kCharRecvc1[] = {0xc1,          kCharMsgInt32,    kCharMsgInt32,
                                               kCharMsgInt32, CharMsgWstr(128), CharMsgWstr(128)};
inline constexpr MsgFieldDesc kCharRecvc2[] = {0xc2, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvc3[] = {0xc3, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvc4[] = {0xc4, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvc5[] = {0xc5, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecvc6[] = {0xc6, kCharMsgInt8, CharMsgWstr(122)};
// The codes from 0xc6 to 0xce share a leading kCharMsgInt8. The fields after it differ by code, so
// nothing beyond that first field can be handled in common.
inline constexpr MsgFieldDesc kCharRecvc7[] = {0xc7, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvc8[] = {0xc8, kCharMsgInt8, kCharMsgInt32, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvc9[] = {0xc9, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvca[] = {0xca, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvcb[] = {0xcb, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvcc[] = {0xcc, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvcd[] = {0xcd, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvce[] = {0xce, kCharMsgInt8, kCharMsgInt32, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvcf[] = {0xcf, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvd0[] = {0xd0, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvd1[] = {0xd1, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecvd2[] = {0xd2, kCharMsgU32, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvd3[] = {0xd3, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
// The size argument varies from message to message: 128 here and in 0xdc, but 8 in 0xd8 and 4 in
// 0xd9. An array row copied from a neighbour needs its argument checked as well as its code.
inline constexpr MsgFieldDesc kCharRecvd4[] = {0xd4, CharMsgCount4(128), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvd5[] = {0xd5};
inline constexpr MsgFieldDesc kCharRecvd6[] = {0xd6};
inline constexpr MsgFieldDesc kCharRecvd7[] = {0xd7, kCharMsgInt16, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvd8[] = {0xd8, CharMsgCount4(8), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvd9[] = {0xd9, CharMsgCount4(4), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvda[] = {0xda, kCharMsgU32, kCharMsgInt8, kCharMsgInt16, kCharMsgInt32};
// Two arrays of equal size between a leading kCharMsgU32 and a closing kCharMsgInt8: seven words,
// with the last field at index 6.
inline constexpr MsgFieldDesc kCharRecvdb[] = {
    0xdb, kCharMsgU32, CharMsgCount4(8), kCharMsgData, CharMsgCount4(8), kCharMsgData, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharRecvdc[] = {0xdc, CharMsgCount4(128), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvdd[] = {0xdd, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvde[] = {0xde, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvdf[] = {0xdf, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharRecve0[] = {0xe0, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecve1[] = {0xe1, kCharMsgInt8, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecve2[] = {0xe2, kCharMsgInt8};
// 0xe4, 0xe5, 0xe7 and 0xe8 have these same fields, but 0xe6 in the middle of the run has one more
// kCharMsgInt32. The run can't be treated as uniform.
inline constexpr MsgFieldDesc kCharRecve3[] = {0xe3, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecve4[] = {0xe4, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecve5[] = {0xe5, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecve6[] = {0xe6, kCharMsgU32, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecve7[] = {0xe7, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecve8[] = {0xe8, kCharMsgU32, kCharMsgInt16, kCharMsgInt32};
// The form of 0xe3 with three kCharMsgInt32 at the end instead of one, six words in all. 0x42 has
// the same field sequence.
inline constexpr MsgFieldDesc kCharRecve9[] = {0xe9,          kCharMsgU32,   kCharMsgInt16,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
// Fifteen kCharMsgInt32 after the code, sixteen words. With identical descriptors a field is known
// by its index alone, so one inserted in the middle moves the index of each field after it.
inline constexpr MsgFieldDesc kCharRecvea[] = {0xea,          kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecveb[] = {0xeb, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvec[] = {0xec, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecved[] = {0xed, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvee[] = {0xee, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvef[] = {0xef, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf0[] = {0xf0, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf1[] = {0xf1, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf2[] = {0xf2, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf3[] = {0xf3, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf4[] = {0xf4, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(8)};
inline constexpr MsgFieldDesc kCharRecvf5[] = {0xf5, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf6[] = {0xf6, kCharMsgInt32, kCharMsgInt32};
// Nine kCharMsgInt32 and two strings of 8: 1 + 9 + 2 = 12 words. The strings are at indices 10 and
// 11, and a number added to the run would move both.
inline constexpr MsgFieldDesc kCharRecvf7[] = {0xf7,          kCharMsgInt32, kCharMsgInt32,  kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,  kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, CharMsgWstr(8), CharMsgWstr(8)};
inline constexpr MsgFieldDesc kCharRecvf8[] = {0xf8, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvf9[] = {0xf9, kCharMsgU32};
inline constexpr MsgFieldDesc kCharRecvfa[] = {0xfa, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvfb[] = {0xfb, CharMsgCount4(32), kCharMsgData};
inline constexpr MsgFieldDesc kCharRecvfc[] = {0xfc, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharRecvfd[] = {0xfd, kCharMsgInt32, kCharMsgInt32};
// A string and a kCharMsgInt8, the same fields as kCharSend104 and kCharSend199 in the client
// direction.
inline constexpr MsgFieldDesc kCharRecvfe[] = {0xfe, CharMsgWstr(32), kCharMsgInt8};

// Client messages.
inline constexpr MsgFieldDesc kCharSend14[] = {14, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
// The same fields as kCharSend14. The client codes are decimal, so word 0 is 15, or 0xf, not 0x15.
inline constexpr MsgFieldDesc kCharSend15[] = {15, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
// Two arrays after one plain field, six words. Each array has its own count word, so their lengths
// are described separately and need not match.
inline constexpr MsgFieldDesc kCharSend16[] = {16,           kCharMsgU32,       CharMsgCount4(16),
                                               kCharMsgData, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend18[] = {18, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend19[] = {19, kCharMsgInt32};
// A request without fields: the code is the whole layout. CharMsgSendValues reads values[0] as the
// code, so even such a message needs a value list with one entry.
inline constexpr MsgFieldDesc kCharSend20[] = {20};
inline constexpr MsgFieldDesc kCharSend22[] = {22, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend23[] = {23, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend24[] = {24, kCharMsgU32, kCharMsgU32};
inline constexpr MsgFieldDesc kCharSend25[] = {25, kCharMsgU32};
inline constexpr MsgFieldDesc kCharSend27[] = {27, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend28[] = {28, kCharMsgU32, kCharMsgInt32};
// The client layouts follow a 2x32 field with kCharMsgInt32, where the server layouts that
// continue after it use kCharMsgInt16. A server row therefore can't be copied for a send without
// changing that field.
inline constexpr MsgFieldDesc kCharSend30[] = {30, kCharMsgU32, kCharMsg2x32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend31[] = {31, kCharMsg2x32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend32[] = {32, kCharMsgU32, kCharMsgInt32, kCharMsgInt32, kCharMsgU32};
inline constexpr MsgFieldDesc kCharSend33[] = {33, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend35[] = {35, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharSend36[] = {36, kCharMsgInt16};
inline constexpr MsgFieldDesc kCharSend37[] = {37, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend38[] = {38, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend39[] = {39, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend40[] = {40, kCharMsgInt8, kCharMsgU32};
inline constexpr MsgFieldDesc kCharSend42[] = {42, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend43[] = {43, kCharMsgU32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend44[] = {44, kCharMsgU32, kCharMsgInt8};
// kCharSend43 with a kCharMsgInt8 added at the end.
inline constexpr MsgFieldDesc kCharSend45[] = {45, kCharMsgU32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend46[] = {46};
inline constexpr MsgFieldDesc kCharSend47[] = {47, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend48[] = {48, kCharMsgInt32};
// Word 0 is 49, which equals 0x31, the code of kCharRecv31, yet the layouts have nothing else in
// common. Codes are told apart by direction, so a lookup has to use the table of the right
// direction as well as the number.
inline constexpr MsgFieldDesc kCharSend49[] = {49, kCharMsgInt32, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend50[] = {50, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend52[] = {52};
inline constexpr MsgFieldDesc kCharSend53[] = {53, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend54[] = {54, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend55[] = {55, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend56[] = {56, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend57[] = {57, kCharMsgU32};
// The array comes last, behind two plain fields. kCharSend59 starts with the same two but has a
// single kCharMsgInt32 in its place.
inline constexpr MsgFieldDesc kCharSend58[] = {58, kCharMsgInt32, kCharMsgInt8, CharMsgCount4(4), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend59[] = {59, kCharMsgInt32, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend60[] = {60, kCharMsgInt32, CharMsgWstr(32), CharMsgWstr(6)};
inline constexpr MsgFieldDesc kCharSend61[] = {61, kCharMsgInt32, CharMsgCount4(4), kCharMsgData};
// Five kCharMsgInt8, then a kCharMsgInt16, then one more kCharMsgInt8. The wider field sits inside
// the run, so the bytes can't be treated as one block of six.
inline constexpr MsgFieldDesc kCharSend62[] = {62,           kCharMsgInt32, kCharMsgInt8,  kCharMsgInt8, kCharMsgInt8,
                                               kCharMsgInt8, kCharMsgInt8,  kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend63[] = {63, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend64[] = {64, kCharMsgInt32, CharMsgCount4(4), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend65[] = {65, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend66[] = {66, kCharMsgInt32};
// The 2x32 and kCharMsgInt32 pair of kCharSend68 twice over, five words. The two halves are
// identical in form, so their order alone says which is which.
inline constexpr MsgFieldDesc kCharSend67[] = {67, kCharMsg2x32, kCharMsgInt32, kCharMsg2x32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend68[] = {68, kCharMsg2x32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend69[] = {69, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend70[] = {70, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend71[] = {71, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend72[] = {72, kCharMsgU32};
inline constexpr MsgFieldDesc kCharSend73[] = {73, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend74[] = {74, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend75[] = {75, CharMsgCount1(256), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend76[] = {76, kCharMsgInt32, kCharMsgInt32, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend77[] = {77, kCharMsg2x32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend78[] = {78, kCharMsg2x32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend79[] = {79, kCharMsgU32};
// After the kCharMsgInt8 come two equal halves, each a kCharMsgInt32 and an array: 1 + 1 + 2 * 3 =
// 8 words. kCharSend82 and kCharSend83 build on this form.
inline constexpr MsgFieldDesc kCharSend80[] = {80,           kCharMsgInt8,  kCharMsgInt32,     CharMsgCount4(16),
                                               kCharMsgData, kCharMsgInt32, CharMsgCount4(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend81[] = {81, kCharMsgInt8};
// kCharSend80 with a second kCharMsgInt8 at the front. The halves start at index 3 here instead of
// 2, so indices into one layout don't carry over to the other.
inline constexpr MsgFieldDesc kCharSend82[] = {
    82,           kCharMsgInt8,  kCharMsgInt8,      kCharMsgInt32, CharMsgCount4(16),
    kCharMsgData, kCharMsgInt32, CharMsgCount4(16), kCharMsgData};
// Each half of kCharSend80 gains a second array, so a half is five words and the total is 1 + 1 +
// 2 * 5 = 12. In each half the CharMsgCount4 array comes before the CharMsgCount1 one; both have
// the argument 16, so swapping them would be easy to miss.
inline constexpr MsgFieldDesc kCharSend83[] = {
    83,           kCharMsgInt8,  kCharMsgInt32,     CharMsgCount4(16), kCharMsgData,      CharMsgCount1(16),
    kCharMsgData, kCharMsgInt32, CharMsgCount4(16), kCharMsgData,      CharMsgCount1(16), kCharMsgData};
inline constexpr MsgFieldDesc kCharSend84[] = {84, kCharMsgInt8, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kCharSend85[] = {85, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8};
// kCharSend85 with a kCharMsgU32 placed in front. The three fields they share are one index later
// here.
inline constexpr MsgFieldDesc kCharSend86[] = {86, kCharMsgU32, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend87[] = {87, kCharMsgU32, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend88[] = {88, kCharMsgU32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend89[] = {89, kCharMsgInt32};
// Two kCharMsgInt32 and five kCharMsgInt8, eight words. The bytes are separate fields and not a
// counted array, so their number is fixed by this row.
inline constexpr MsgFieldDesc kCharSend90[] = {90,           kCharMsgInt32, kCharMsgInt32, kCharMsgInt8,
                                               kCharMsgInt8, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend91[] = {91, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend92[] = {92, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend93[] = {93, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend94[] = {94, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend95[] = {95};
inline constexpr MsgFieldDesc kCharSend96[] = {96};
inline constexpr MsgFieldDesc kCharSend97[] = {97, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend98[] = {98, kCharMsgU32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend99[] = {99, kCharMsgU32, CharMsgCount4(8), kCharMsgData};
// kCharSend98 and kCharSend101 have three kCharMsgInt32 after the kCharMsgU32; this one, between
// them in code order, has four.
inline constexpr MsgFieldDesc kCharSend100[] = {100,           kCharMsgU32,   kCharMsgInt32,
                                                kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend101[] = {101, kCharMsgU32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kCharSend102[] = {102, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kCharSend103[] = {103, CharMsgWstr(32)};
inline constexpr MsgFieldDesc kCharSend104[] = {104, CharMsgWstr(32), kCharMsgInt8};
// The codes jump from 104 to 199, so a table indexed directly by code would be largely empty at
// this end. The fields are those of kCharSend104, and word 0 alone separates the two messages.
inline constexpr MsgFieldDesc kCharSend199[] = {199, CharMsgWstr(32), kCharMsgInt8};
