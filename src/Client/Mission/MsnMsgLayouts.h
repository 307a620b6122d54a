// The mission unit's layouts: one static descriptor array a code and
// direction, word 0 the code (server codes in hex, client codes in decimal).
// Shared by the receive stubs, the send operations and the channel
// registration.
#pragma once

#include "Client/Msg/CharMsg.h"

// Server messages.
inline constexpr MsgFieldDesc kMsnRecv173[] = {0x173, kCharMsgInt8};
// A message without fields still needs its one-word array, since word 0 carries the code.
inline constexpr MsgFieldDesc kMsnRecv174[] = {0x174};
inline constexpr MsgFieldDesc kMsnRecv175[] = {0x175};
// 23 fields, in the same order as those of 0x179. A change to one layout does not reach the other.
inline constexpr MsgFieldDesc kMsnRecv176[] = {
    0x176,         kCharMsgInt32, kCharMsgInt8,  kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
    kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,
    kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16,
    kCharMsgInt16, kCharMsgInt32, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv177[] = {0x177, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv178[] = {0x178, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv179[] = {
    0x179,         kCharMsgInt32, kCharMsgInt8,  kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
    kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,
    kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt16, kCharMsgInt16, kCharMsgInt16, kCharMsgInt16,
    kCharMsgInt16, kCharMsgInt32, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt32, kCharMsgInt8};
// Has the same four fields as 0x17c, so the code alone tells the two apart.
inline constexpr MsgFieldDesc kMsnRecv17a[] = {0x17a, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8, CharMsgWstr(64)};
inline constexpr MsgFieldDesc kMsnRecv17b[] = {0x17b, kCharMsgInt32, kCharMsgInt16};
inline constexpr MsgFieldDesc kMsnRecv17c[] = {0x17c, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8, CharMsgWstr(64)};
// 20 fields, with both strings near the front, after a single 16-bit field.
inline constexpr MsgFieldDesc kMsnRecv17d[] = {
    0x17d,        kCharMsgInt16, CharMsgWstr(64), CharMsgWstr(6), kCharMsgInt16, kCharMsgInt8,  kCharMsgInt8,
    kCharMsgInt8, kCharMsgInt8,  kCharMsgInt16,   kCharMsgInt16,  kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,
    kCharMsgInt8, kCharMsgInt16, kCharMsgInt16,   kCharMsgInt32,  kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv17e[] = {0x17e, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv17f[] = {0x17f, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv180[] = {0x180};
inline constexpr MsgFieldDesc kMsnRecv181[] = {0x181, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv182[] = {0x182, CharMsgWstr(20)};
// The codes step from 0x182 to 0x184 here, so an array's position in the list cannot stand in for
// its code.
inline constexpr MsgFieldDesc kMsnRecv184[] = {0x184};
inline constexpr MsgFieldDesc kMsnRecv185[] = {0x185, kCharMsgInt32};
// Begins like 0x188, a 122-unit string and an 8-bit field, then adds two 32-bit fields.
inline constexpr MsgFieldDesc kMsnRecv186[] = {0x186, CharMsgWstr(122), kCharMsgInt8, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv187[] = {0x187, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv188[] = {0x188, CharMsgWstr(122), kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv189[] = {0x189, kCharMsgInt32};
// The count descriptor sits directly before the data it bounds, as in 0x198 and client message
// 153.
inline constexpr MsgFieldDesc kMsnRecv18a[] = {0x18a,         CharMsgBlob(16),     CharMsgWstr(20),
                                               kCharMsgInt16, CharMsgCount1(1024), kCharMsgData};
inline constexpr MsgFieldDesc kMsnRecv18b[] = {0x18b};
inline constexpr MsgFieldDesc kMsnRecv18c[] = {0x18c};
inline constexpr MsgFieldDesc kMsnRecv18d[] = {0x18d, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv18e[] = {0x18e, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv18f[] = {0x18f, kCharMsgInt16};
// Carries nothing but its code, which is why MsnManifestBegin takes no parameters.
inline constexpr MsgFieldDesc kMsnRecv190[] = {0x190};
inline constexpr MsgFieldDesc kMsnRecv191[] = {0x191, kCharMsgInt16, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv192[] = {0x192, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv193[] = {0x193, kCharMsgInt16};
// The group of up to 8 rows comes last, with the string after it as the row's field.
inline constexpr MsgFieldDesc kMsnRecv194[] = {0x194,           kCharMsgInt16,   kCharMsgInt8,
                                               kCharMsgInt8,    kCharMsgInt8,    kCharMsgInt32,
                                               CharMsgWstr(64), CharMsgGroup(8), CharMsgWstr(20)};
inline constexpr MsgFieldDesc kMsnRecv195[] = {0x195, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv196[] = {0x196, kCharMsgInt8};
// These six fields appear again inside 0x1a6, where a string is put in before the closing blob.
inline constexpr MsgFieldDesc kMsnRecv197[] = {0x197,        kCharMsgInt32, kCharMsg2x32,  kCharMsgInt16,
                                               kCharMsgInt8, kCharMsgInt8,  CharMsgBlob(8)};
// The bound equals kMsnPhaseBytesMax. If it alone were raised, MsnManifestOnPhaseBytes would
// refuse the longer pieces.
inline constexpr MsgFieldDesc kMsnRecv198[] = {0x198, CharMsgCount1(1024), kCharMsgData};
// Kind, map id and version, in the parameter order of MsCliOnMsg199, which gives the two narrow
// fields their sign back.
inline constexpr MsgFieldDesc kMsnRecv199[] = {0x199, kCharMsgInt8, kCharMsgInt16, kCharMsgInt32};
// The phase number: 0 or 1 is accepted, and anything else is logged and ignored by
// MsnManifestOnPhase.
inline constexpr MsgFieldDesc kMsnRecv19a[] = {0x19a, kCharMsgInt8};
// The first field uses the U32 descriptor, not the Int32 one. All six fields open 0x1a6 in the
// same order.
inline constexpr MsgFieldDesc kMsnRecv19b[] = {0x19b,         kCharMsgU32,  kCharMsgInt16, kCharMsgInt8,
                                               kCharMsgInt32, kCharMsgInt8, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv19c[] = {0x19c, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv19d[] = {0x19d, kCharMsgInt16};
inline constexpr MsgFieldDesc kMsnRecv19e[] = {0x19e, CharMsgWstr(122)};
// The group descriptor stands in the middle here, after six plain fields, unlike 0x1a1 where it
// comes first.
inline constexpr MsgFieldDesc kMsnRecv19f[] = {
    0x19f,        kCharMsgInt32,   kCharMsgInt16, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8,
    kCharMsgInt8, CharMsgGroup(2), kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8, kCharMsgInt8,
    kCharMsgInt8, kCharMsgInt8,    kCharMsgInt8,  kCharMsgInt16, kCharMsgInt8, CharMsgWstr(48)};
inline constexpr MsgFieldDesc kMsnRecv1a0[] = {0x1a0};
// Up to 16 rows of map id and version. The bound must not exceed kMsnKnownVersionsMax, or
// MsCliOnMsg1a1 drops the fuller messages whole.
inline constexpr MsgFieldDesc kMsnRecv1a1[] = {0x1a1, CharMsgGroup(16), kCharMsgInt16, kCharMsgInt32};
// Holds the fields of 0x1a4 with two 122-unit strings put in after the first one.
inline constexpr MsgFieldDesc kMsnRecv1a2[] = {0x1a2,        kCharMsgInt8,  CharMsgWstr(122), CharMsgWstr(122),
                                               kCharMsgInt8, kCharMsgInt32, kCharMsgInt32,    kCharMsgInt32,
                                               kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv1a3[] = {0x1a3, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv1a4[] = {0x1a4,         kCharMsgInt8,  kCharMsgInt8, kCharMsgInt32,
                                               kCharMsgInt32, kCharMsgInt32, kCharMsgInt32};
// The same three fields that open 0x1a2, without the numbers that follow there.
inline constexpr MsgFieldDesc kMsnRecv1a5[] = {0x1a5, kCharMsgInt8, CharMsgWstr(122), CharMsgWstr(122)};
// The six fields of 0x19b followed by those of 0x197, with a 20-unit string added before the final
// blob.
inline constexpr MsgFieldDesc kMsnRecv1a6[] = {
    0x1a6,         kCharMsgU32,  kCharMsgInt16, kCharMsgInt8, kCharMsgInt32, kCharMsgInt8,    kCharMsgInt8,
    kCharMsgInt32, kCharMsg2x32, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8,  CharMsgWstr(20), CharMsgBlob(8)};
// Opens with a 24-byte blob, the largest blob bound in these layouts.
inline constexpr MsgFieldDesc kMsnRecv1a7[] = {0x1a7,         CharMsgBlob(24), kCharMsgInt32, kCharMsgInt8,
                                               kCharMsgInt16, kCharMsgInt8,    kCharMsgInt32};
// Two strings of the same bound, each followed by its own 32-bit field.
inline constexpr MsgFieldDesc kMsnRecv1a8[] = {
    0x1a8,         kCharMsgInt8,     kCharMsgInt8,  kCharMsgInt32, CharMsgWstr(122),
    kCharMsgInt32, CharMsgWstr(122), kCharMsgInt32, kCharMsgInt8,  kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv1a9[] = {0x1a9, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv1aa[] = {0x1aa, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv1ab[] = {0x1ab, kCharMsgInt8, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv1ac[] = {0x1ac, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnRecv1ad[] = {0x1ad, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv1ae[] = {0x1ae, kCharMsgInt16, kCharMsgInt32, kCharMsgInt32, CharMsgWstr(20)};
// Differs from 0x1ae in the middle: three 8-bit fields stand where that one has a second 32-bit
// field.
inline constexpr MsgFieldDesc kMsnRecv1af[] = {0x1af,        kCharMsgInt16, kCharMsgInt32,  kCharMsgInt8,
                                               kCharMsgInt8, kCharMsgInt8,  CharMsgWstr(20)};
// Twelve fields, the ten numbers first and the two strings at the end.
inline constexpr MsgFieldDesc kMsnRecv1b0[] = {
    0x1b0,         kCharMsgInt16, kCharMsgInt8,  kCharMsgInt8,  kCharMsgInt8,    kCharMsgInt8,  kCharMsgInt8,
    kCharMsgInt16, kCharMsgInt8,  kCharMsgInt32, kCharMsgInt32, CharMsgWstr(32), CharMsgWstr(6)};
inline constexpr MsgFieldDesc kMsnRecv1b1[] = {0x1b1, CharMsgWstr(122)};
inline constexpr MsgFieldDesc kMsnRecv1b2[] = {0x1b2, kCharMsgInt32};
inline constexpr MsgFieldDesc kMsnRecv1b3[] = {0x1b3, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32};

// Client messages.
inline constexpr MsgFieldDesc kMsnSend142[] = {142};
// Client codes are decimal, so 143 here is 0x8f and does not clash with the server's 0x1xx codes.
inline constexpr MsgFieldDesc kMsnSend143[] = {143};
inline constexpr MsgFieldDesc kMsnSend144[] = {144};
inline constexpr MsgFieldDesc kMsnSend145[] = {145, CharMsgWstr(20), CharMsgBlob(8)};
inline constexpr MsgFieldDesc kMsnSend146[] = {146};
inline constexpr MsgFieldDesc kMsnSend147[] = {147, kCharMsgInt16, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnSend148[] = {148, kCharMsgInt32};
// The client codes step from 148 to 150 here.
inline constexpr MsgFieldDesc kMsnSend150[] = {150};
inline constexpr MsgFieldDesc kMsnSend151[] = {151, CharMsgBlob(16)};
inline constexpr MsgFieldDesc kMsnSend152[] = {152, kCharMsgInt8, kCharMsgInt8};
// The known set, one bit a map: 877 bits fill 28 words of 32 bits, which is 112 bytes. The bound
// has to follow kMsnKnownMapsBytes, the count MsnManifestSendNext passes.
inline constexpr MsgFieldDesc kMsnSend153[] = {153, CharMsgCount1(112), kCharMsgData};
// The map id of one request. MsnManifestSendNext passes it as 32 bits, and the largest id, 876,
// fits in 16.
inline constexpr MsgFieldDesc kMsnSend154[] = {154, kCharMsgInt16};
inline constexpr MsgFieldDesc kMsnSend155[] = {155, kCharMsgInt8};
inline constexpr MsgFieldDesc kMsnSend156[] = {156, kCharMsgInt8};
// Uses the same three field types as server message 0x17e, in the same order.
inline constexpr MsgFieldDesc kMsnSend157[] = {157, kCharMsgInt32, kCharMsgInt16, kCharMsgInt8};
