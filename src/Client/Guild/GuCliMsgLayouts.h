// The guild unit's layouts: one static descriptor array a code and
// direction, word 0 the code (server codes in hex, client codes in
// decimal). Shared by the receive stubs, the requests and the channel
// registration.
#pragma once

#include "Client/Msg/CharMsg.h"

// The seven emblem fields as they come on the wire.
#define GU_EMBLEM kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt8, kCharMsgInt16, kCharMsgInt8

// Server messages.
inline constexpr MsgFieldDesc kGuRecv119[] = {0x119, kCharMsgInt16, CharMsgBlob(16), kCharMsgInt8, kCharMsgInt32};
// The handler's parameters follow the words after the code in order, so a field added or moved
// here needs the same change in the matching GuCliOnMsg function.
inline constexpr MsgFieldDesc kGuRecv11a[] = {0x11a, CharMsgBlob(16)};
// Guild index, key, rank. Guild indexes travel as 16 bits and keys as 16-byte blobs throughout
// these layouts.
inline constexpr MsgFieldDesc kGuRecv11b[] = {0x11b, kCharMsgInt16, CharMsgBlob(16), kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv11c[] = {0x11c};
// GU_EMBLEM expands to seven words, so this array has 14: the code, six fields of its own and the
// emblem.
inline constexpr MsgFieldDesc kGuRecv11d[] = {0x11d, kCharMsgInt16, kCharMsgInt8, kCharMsgInt8, kCharMsgInt32, CharMsgWstr(32), CharMsgWstr(6), GU_EMBLEM};
// Closes the run of 0x11d messages, so its two values belong to the whole batch and not to one
// map.
inline constexpr MsgFieldDesc kGuRecv11e[] = {0x11e, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv11f[] = {0x11f};
inline constexpr MsgFieldDesc kGuRecv120[] = {0x120, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv121[] = {0x121, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kGuRecv122[] = {0x122, kCharMsgInt32, CharMsgWstr(64)};
// The short form of a guild's record. It has no territory and none of the three figures, which is
// why the table treats it apart from 0x124.
inline constexpr MsgFieldDesc kGuRecv123[] = {0x123, kCharMsgInt16, CharMsgBlob(16), CharMsgWstr(32), CharMsgWstr(6), kCharMsgInt8, GU_EMBLEM, kCharMsgInt8, kCharMsgInt32, kCharMsgInt8};
// The 0x123 fields with the territory after the status and three int32 figures after the faction
// points. The figures come in the order B, A, C, as the handler's parameters do.
inline constexpr MsgFieldDesc kGuRecv124[] = {0x124, kCharMsgInt16, CharMsgBlob(16), CharMsgWstr(32), CharMsgWstr(6), kCharMsgInt8, kCharMsgInt8, GU_EMBLEM, kCharMsgInt8, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv125[] = {0x125, kCharMsgInt16, kCharMsgInt8, kCharMsgInt32};
// The strings are guild name, tag and inviter, in that order. The kind at the end forms, with the
// key, the pair by which 0x127 finds the invitation again.
inline constexpr MsgFieldDesc kGuRecv126[] = {0x126, CharMsgBlob(16), CharMsgWstr(32), CharMsgWstr(6), CharMsgWstr(20), kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv127[] = {0x127, CharMsgBlob(16), kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv128[] = {0x128, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kGuRecv129[] = {0x129, kCharMsgInt16, kCharMsgInt8};
// The first int32 after the four strings has no use in the handler, but it must stay here: without
// it each later field would be read from the wrong place.
inline constexpr MsgFieldDesc kGuRecv12a[] = {0x12a, CharMsgWstr(20), CharMsgWstr(20), CharMsgWstr(20), CharMsgWstr(64), kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv12b[] = {0x12b, CharMsgWstr(20)};
inline constexpr MsgFieldDesc kGuRecv12c[] = {0x12c, CharMsgWstr(20)};
// Has the same shape as 0x12b and 0x12c, so only the code tells a removal, a new display name and
// the applying of an update apart.
inline constexpr MsgFieldDesc kGuRecv12d[] = {0x12d, CharMsgWstr(20)};
// The leading int32 is read and ignored by the handler; it keeps the note at its place.
inline constexpr MsgFieldDesc kGuRecv12e[] = {0x12e, kCharMsgInt32, CharMsgWstr(64)};
inline constexpr MsgFieldDesc kGuRecv12f[] = {0x12f, kCharMsgInt32, kCharMsgInt32};
inline constexpr MsgFieldDesc kGuRecv130[] = {0x130, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv131[] = {0x131, kCharMsgInt16};
// The text may be far longer than the author's name; 256 is also the limit of the outgoing text in
// 197.
inline constexpr MsgFieldDesc kGuRecv132[] = {0x132, CharMsgWstr(256), CharMsgWstr(20)};
inline constexpr MsgFieldDesc kGuRecv133[] = {0x133, kCharMsgInt16, kCharMsgInt32};
inline constexpr MsgFieldDesc kGuRecv134[] = {0x134};
inline constexpr MsgFieldDesc kGuRecv135[] = {0x135, kCharMsgInt32, kCharMsgInt8};
inline constexpr MsgFieldDesc kGuRecv136[] = {0x136, kCharMsgInt32};
// The code alone is a full layout: a one-word array, for which the handler takes no parameters.
inline constexpr MsgFieldDesc kGuRecv137[] = {0x137};

#undef GU_EMBLEM

// Client messages.
inline constexpr MsgFieldDesc kGuSend186[] = {186, kCharMsgInt32, CharMsgWstr(20)};
// 186, 187, 191, 193, 196 and 197 share the shape request id, then string, so GuSendName builds
// them all and takes the string limit from word 2.
inline constexpr MsgFieldDesc kGuSend187[] = {187, kCharMsgInt32, CharMsgWstr(20)};
// Here the kind follows the name, while 198 puts it before the name; GuSend188 and GuSend198
// differ for that reason.
inline constexpr MsgFieldDesc kGuSend188[] = {188, kCharMsgInt32, CharMsgWstr(32), kCharMsgInt8};
// Same shape as 190, which lets GuSendInvite serve both with a fixed count of 4 words.
inline constexpr MsgFieldDesc kGuSend189[] = {189, kCharMsgInt32, CharMsgBlob(16), kCharMsgInt8};
inline constexpr MsgFieldDesc kGuSend190[] = {190, kCharMsgInt32, CharMsgBlob(16), kCharMsgInt8};
inline constexpr MsgFieldDesc kGuSend191[] = {191, kCharMsgInt32, CharMsgWstr(20)};
// The value has 16 bits on the wire, so GuCliRequest192 masks it before it is written.
inline constexpr MsgFieldDesc kGuSend192[] = {192, kCharMsgInt32, kCharMsgInt16};
inline constexpr MsgFieldDesc kGuSend193[] = {193, kCharMsgInt32, CharMsgWstr(20)};
// Code and request id only, which makes the 8-byte record that GuSendId builds for 194 and 195.
inline constexpr MsgFieldDesc kGuSend194[] = {194, kCharMsgInt32};
inline constexpr MsgFieldDesc kGuSend195[] = {195, kCharMsgInt32};
inline constexpr MsgFieldDesc kGuSend196[] = {196, kCharMsgInt32, CharMsgWstr(20)};
inline constexpr MsgFieldDesc kGuSend197[] = {197, kCharMsgInt32, CharMsgWstr(256)};
inline constexpr MsgFieldDesc kGuSend198[] = {198, kCharMsgInt32, kCharMsgInt8, CharMsgWstr(32)};
