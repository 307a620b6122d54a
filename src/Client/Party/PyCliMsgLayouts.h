// The party unit's layouts: one static descriptor array a code and
// direction, word 0 the code (server codes in hex, client codes in
// decimal). Shared by the receive stubs, the send operations and the
// channel registration.
#pragma once

#include "Client/Msg/CharMsg.h"

// An array of at most n 16-bit elements (then kCharMsgData).
constexpr MsgFieldDesc PyMsgCount2(uint32_t n) {
    // The low byte is the field type and the bits above it the maximum count: n = 16 gives 16 *
    // 256 + 27 = 4123, or 0x101b. The 1d9 stub reads the 16 back with MsgFieldSizeOf as the limit
    // of its array.
    return n * 256 + 0x1b;
}

// Server messages (0x1e3 has none).
inline constexpr MsgFieldDesc kPyRecv1b4[] = {0x1b4, kCharMsgInt16, kCharMsgInt8};
// The fields have to stand in the order of PyCliOnMsg1b5's parameters, because the generic stub is
// built from this array and that handler together. The first one, the battle's index, is why
// PyCliBattleStore keeps only 8 bits.
inline constexpr MsgFieldDesc kPyRecv1b5[] = {0x1b5, kCharMsgInt8, kCharMsgInt8, CharMsgWstr(32), kCharMsgInt32, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kPyRecv1b6[] = {0x1b6};
// Has the fields of 1b5, since both handlers pass them to PyCliBattleStore; change the two
// together.
inline constexpr MsgFieldDesc kPyRecv1b7[] = {0x1b7, kCharMsgInt8, kCharMsgInt8, CharMsgWstr(32), kCharMsgInt32, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kPyRecv1b8[] = {0x1b8};
inline constexpr MsgFieldDesc kPyRecv1b9[] = {0x1b9, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1ba[] = {0x1ba, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1bb[] = {0x1bb};
inline constexpr MsgFieldDesc kPyRecv1bc[] = {0x1bc};
inline constexpr MsgFieldDesc kPyRecv1bd[] = {0x1bd, kCharMsgInt16, kCharMsgInt8, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kPyRecv1be[] = {0x1be, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1bf[] = {0x1bf, kCharMsgInt32};
inline constexpr MsgFieldDesc kPyRecv1c0[] = {0x1c0, kCharMsgInt8};
// Party, agent, name and two values, in the order PyCliHeroAdd takes them.
inline constexpr MsgFieldDesc kPyRecv1c1[] = {0x1c1, kCharMsgInt16, kCharMsgInt16, CharMsgWstr(20), kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1c2[] = {0x1c2, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1c3[] = {0x1c3, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1c4[] = {0x1c4, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8};
// Party, owner, agent. All three have the same type, so a swap would still compile and make the
// handler look for the wrong agent.
inline constexpr MsgFieldDesc kPyRecv1c5[] = {0x1c5, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1c6[] = {0x1c6, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1c7[] = {0x1c7, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1c8[] = {0x1c8, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1c9[] = {0x1c9, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1ca[] = {0x1ca, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1cb[] = {0x1cb, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1cc[] = {0x1cc, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1cd[] = {0x1cd, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1ce[] = {0x1ce, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1cf[] = {0x1cf, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1d0[] = {0x1d0, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1d1[] = {0x1d1, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1d2[] = {0x1d2, kCharMsgInt16, kCharMsgInt16};
// The extra byte gives the bit's new state, so this code both sets and clears, where 1ce to 1d1
// need a code for each.
inline constexpr MsgFieldDesc kPyRecv1d3[] = {0x1d3, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1d4[] = {0x1d4, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1d5[] = {0x1d5, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1d6[] = {0x1d6, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kPyRecv1d7[] = {0x1d7};
inline constexpr MsgFieldDesc kPyRecv1d8[] = {0x1d8, kCharMsgInt8};
// The first two descriptors together form one array, then comes a group whose rows are the three
// int32. The stub finds the limits at positions 1 and 3, so these must not move. Up to the rows
// the record takes 4 + 4 + 32 + 4 = 44 bytes: code, value count, 16 values of 2 bytes, row count.
inline constexpr MsgFieldDesc kPyRecv1d9[] = {0x1d9, PyMsgCount2(16), kCharMsgData, CharMsgGroup(16), kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kPyRecv1da[] = {0x1da};
inline constexpr MsgFieldDesc kPyRecv1db[] = {0x1db, kCharMsgInt8, kCharMsgInt8, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kPyRecv1dc[] = {0x1dc, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1dd[] = {0x1dd, kCharMsgInt16, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1de[] = {0x1de, kCharMsgInt16, kCharMsgInt16};
// Thirteen fields follow the code, many of one type, so the order alone ties each to its handler
// parameter.
inline constexpr MsgFieldDesc kPyRecv1df[] = {0x1df, kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, CharMsgWstr(32), CharMsgWstr(20), kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kPyRecv1e0[] = {0x1e0, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1e1[] = {0x1e1, kCharMsgInt16};
inline constexpr MsgFieldDesc kPyRecv1e2[] = {0x1e2, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1e4[] = {0x1e4, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1e5[] = {0x1e5, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1e6[] = {0x1e6, CharMsgWstr(122)};
// The byte can hold more than the 8 sub-codes that have texts, hence the range check in the
// handler.
inline constexpr MsgFieldDesc kPyRecv1e7[] = {0x1e7, kCharMsgInt8};
inline constexpr MsgFieldDesc kPyRecv1e8[] = {0x1e8, kCharMsgInt8};

// Client messages.
inline constexpr MsgFieldDesc kPySend159[] = {159};
// The send table is indexed by code - 159, so the client codes must stay without gaps: 160 is
// entry 1, 185 entry 26.
inline constexpr MsgFieldDesc kPySend160[] = {160};
inline constexpr MsgFieldDesc kPySend161[] = {161};
// A single scalar goes out through PyCliMsgSendWord as a full 32-bit word after the code, 8 bytes
// in all, whatever its declared width.
inline constexpr MsgFieldDesc kPySend162[] = {162, kCharMsgInt8};
inline constexpr MsgFieldDesc kPySend163[] = {163, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend164[] = {164, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend165[] = {165, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend166[] = {166, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend167[] = {167, kCharMsgInt16};
// PyCliMsgSend168 takes both its record size and its text limit from this array, so a new length
// here needs no change there.
inline constexpr MsgFieldDesc kPySend168[] = {168, CharMsgWstr(20)};
inline constexpr MsgFieldDesc kPySend169[] = {169};
inline constexpr MsgFieldDesc kPySend170[] = {170};
// The sender reads the text limit from position 2, so a field added before it has to be followed
// there.
inline constexpr MsgFieldDesc kPySend171[] = {171, kCharMsgInt8, CharMsgWstr(64)};
inline constexpr MsgFieldDesc kPySend172[] = {172, kCharMsgInt8};
inline constexpr MsgFieldDesc kPySend173[] = {173, kCharMsgInt16, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kPySend174[] = {174};
inline constexpr MsgFieldDesc kPySend175[] = {175, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend176[] = {176, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend177[] = {177, kCharMsgInt8, CharMsgWstr(32), kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend178[] = {178};
inline constexpr MsgFieldDesc kPySend179[] = {179, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend180[] = {180, kCharMsgInt16};
inline constexpr MsgFieldDesc kPySend181[] = {181, kCharMsgInt8};
inline constexpr MsgFieldDesc kPySend182[] = {182, kCharMsgInt8};
// The 16-byte block sits at position 1, where PyCliMsgSend183 reads its size; the last byte
// follows as a word.
inline constexpr MsgFieldDesc kPySend183[] = {183, CharMsgBlob(16), kCharMsgInt8};
// Five scalars that PyCliMsgSend184 writes strictly in this order.
inline constexpr MsgFieldDesc kPySend184[] = {184, kCharMsgInt16, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kPySend185[] = {185, kCharMsgInt8};
