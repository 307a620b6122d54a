// The character unit's whole receive table under a game's load.
//
// References and goals:
//   - BM_CharMsgTableDecode against BM_CharMsgTableSwitch: a window of
//     200,000 server messages of all 202 character codes in a game's mix
//     (vitals, skill recharges and pending uses, buffs on and off dominate;
//     each of the other codes once) decoded by the message layer with the
//     unit's layouts and run through its stubs into the real handlers,
//     beside a switch over the code of the same decoded records calling the
//     same handlers. Reported: messages per second of each; the ratio is
//     what decoding and the table cost over the handlers themselves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsgUnit.h"
#include "BenchClientScope.h"
#include "GamePeerCharTable.h"
#include "Net/Msg/MsgPriv.h"

namespace {

// Two benchmarks push one fixed window of messages through the same ChCliOnMsg handlers.
// BenchTableMix builds the window once, each message both as wire bytes and as a decoded word
// array. BM_CharMsgTableDecode points a connection's reader at the bytes and lets MsgConnDecode do
// the work, while BM_CharMsgTableSwitch hands each word array to BenchSwitch, whose word offsets
// are written out by hand. Each run makes its own BenchCharScope before any handler is called, and
// handler state carries over from one pass of the window to the next within that run. The two
// figures compare only while both forms hold the same messages in the same order and BenchSwitch
// passes on what the unit's stubs would.
constexpr uint32_t kTableBenchMessages = 200000;
// Agent ids in the generated traffic run from 1 to this value. The buff messages also name a + 1,
// so id 65 turns up as the other party although no skill bar is sent for it.
constexpr uint32_t kTableBenchAgents = 64;

// Strings sit in the record as UTF-16 units packed two to a word, in a slot of fixed size. A
// field's successor therefore has a constant offset however short the text is. The pointer aims
// into the record itself, so it is good only as long as the record is.
const char16_t *BenchText(const uint32_t *w) {
    return reinterpret_cast<const char16_t *>(w);
}
// Byte arrays are packed four to a word in memory order, the way BenchPlain lays them down, so the
// view needs no unpacking.
const uint8_t *BenchBytes(const uint32_t *w) {
    return reinterpret_cast<const uint8_t *>(w);
}
// A point takes three words: the bits of x, the bits of y, and a word of which only the low 16
// bits are the plane. The next field of a record thus starts three words on. The trapezoid isn't
// in the record and is set to 0.
AgentPosition BenchPoint(const uint32_t *w) {
    AgentPosition p;
    std::memcpy(&p.x, w, 4);
    std::memcpy(&p.y, w + 1, 4);
    p.plane = w[2] & 0xFFFFu;
    p.trapezoid = 0;
    return p;
}
float BenchFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
// Splits a word into two signed halves, low half first. The cast to int16_t extends the sign of
// the low half and the shift of the signed word does so for the high one: 0xFFFF0001 gives {1, -1}
// and 0x0002FFFF gives {-1, 2}.
ChCliMsgPair BenchPair(uint32_t w) {
    return {int32_t(int16_t(w & 0xFFFFu)), int32_t(w) >> 16};
}

// The reference: the decoded record's fields to the same handlers, by code.
void BenchSwitch(const uint32_t *w) {
    // Word 0 is the code and the fields follow from word 1. Strings and arrays take their full
    // capacity, which is what lets every offset below be a constant. A change to a code's layout
    // moves all later offsets of its case.
    switch (w[0]) {
    case 0x31:
        // The text fills words 1 to 16, room for 32 units, so the first scalar after it is w[17].
        ChCliOnMsg31(BenchText(w + 1), w[17], w[18], w[19], w[20], w[21], w[22]);
        break;
    case 0x32:
        ChCliOnMsg32(BenchText(w + 1));
        break;
    case 0x33:
        ChCliOnMsg33(w[1], w[2], w[3], w[4], w[5], w[6]);
        break;
    case 0x34:
        ChCliOnMsg34(BenchText(w + 1));
        break;
    case 0x35:
        ChCliOnMsg35(w[1], w[2]);
        break;
    case 0x36:
        ChCliOnMsg36(w[1], w[2], w[3]);
        break;
    case 0x37:
        ChCliOnMsg37(w[1], w[2]);
        break;
    case 0x38:
        ChCliOnMsg38(w[1], w[2], w[3]);
        break;
    case 0x39:
        ChCliOnMsg39(w[1], w[2]);
        break;
    case 0x3a:
        ChCliOnMsg3a(w[1], w[2]);
        break;
    case 0x3c:
        ChCliOnMsg3c(w[1], w[2], w[3], w[4]);
        break;
    case 0x3d:
        // Two strings of different capacity: words 1 to 4 hold up to 8 units and words 5 to 68 up
        // to 128, which puts the next scalar at w[69].
        ChCliOnMsg3d(BenchText(w + 1), BenchText(w + 5), w[69], w[70]);
        break;
    case 0x3e:
        ChCliOnMsg3e(w[1]);
        break;
    case 0x3f:
        ChCliOnMsg3f(w[1], w[2], w[3], w[4], w[5]);
        break;
    case 0x40:
        ChCliOnMsg40(w[1], w[2]);
        break;
    case 0x41:
        ChCliOnMsg41(w[1], w[2], w[3], w[4], w[5]);
        break;
    case 0x42:
        ChCliOnMsg42(w[1], w[2], w[3], w[4], w[5]);
        break;
    case 0x43:
        ChCliOnMsg43(w[1], w[2], w[3], w[4]);
        break;
    case 0x44:
        ChCliOnMsg44(w[1], w[2]);
        break;
    case 0x45:
        ChCliOnMsg45(w[1], w[2]);
        break;
    case 0x46:
        ChCliOnMsg46(w[1], w[2], w[3]);
        break;
    case 0x47: {
        const AgentPosition p3 = BenchPoint(w + 3);
        ChCliOnMsg47(w[1], w[2], &p3);
        break;
    }
    case 0x48:
        ChCliOnMsg48(w[1], w[2]);
        break;
    case 0x49: {
        // The point covers words 2 to 4. After the scalars w[5] and w[6] come three strings of
        // four words each, at 7, 11 and 15, and the last scalar is at 19.
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsg49(w[1], &p2, w[5], w[6], BenchText(w + 7), BenchText(w + 11), BenchText(w + 15), w[19]);
        break;
    }
    case 0x4a:
        ChCliOnMsg4a(w[1]);
        break;
    case 0x4c:
        ChCliOnMsg4c(w[1], BenchText(w + 2), BenchText(w + 66));
        break;
    case 0x4d: {
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsg4d(w[1], &p2, w[5]);
        break;
    }
    case 0x4e:
        ChCliOnMsg4e(w[1], w[2], w[3]);
        break;
    case 0x50:
        ChCliOnMsg50(w[1], w[2], BenchText(w + 3), BenchText(w + 7), BenchText(w + 11), w[15]);
        break;
    case 0x51: {
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsg51(w[1], &p2, w[5]);
        break;
    }
    case 0x52:
        ChCliOnMsg52(w[1]);
        break;
    case 0x53: {
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsg53(w[1], &p2, w[5]);
        break;
    }
    case 0x54:
        ChCliOnMsg54(w[1], BenchText(w + 2));
        break;
    case 0x58:
        ChCliOnMsg58(w[1], BenchText(w + 2));
        break;
    case 0x5a:
        ChCliOnMsg5a(w[1]);
        break;
    case 0x5b:
        ChCliOnMsg5b(w[1]);
        break;
    case 0x5c:
        ChCliOnMsg5c(w[1], w[2], w[3]);
        break;
    case 0x5d:
        ChCliOnMsg5d(BenchText(w + 1));
        break;
    case 0x5e:
        ChCliOnMsg5e(w[1], w[2]);
        break;
    case 0x5f:
        ChCliOnMsg5f(w[1], w[2], BenchText(w + 3));
        break;
    case 0x60:
        ChCliOnMsg60(w[1], BenchText(w + 2), BenchText(w + 18));
        break;
    case 0x61:
        ChCliOnMsg61(w[1], w[2]);
        break;
    case 0x62:
        ChCliOnMsg62(w[1], w[2]);
        break;
    case 0x63:
        ChCliOnMsg63(w[1], w[2]);
        break;
    case 0x64:
        ChCliOnMsg64(w[1], w[2], w[3]);
        break;
    case 0x65:
        ChCliOnMsg65(w[1], w[2]);
        break;
    case 0x66: {
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsg66(w[1], &p2);
        break;
    }
    case 0x67: {
        const AgentPosition p1 = BenchPoint(w + 1);
        ChCliOnMsg67(&p1);
        break;
    }
    case 0x68:
        ChCliOnMsg68(w[1], w[2], w[3]);
        break;
    case 0x69:
        ChCliOnMsg69(w[1]);
        break;
    case 0x6a:
        ChCliOnMsg6a(w[1]);
        break;
    case 0x6b:
        ChCliOnMsg6b(w[1], w[2]);
        break;
    case 0x6c:
        ChCliOnMsg6c(w[1], w[2], w[3]);
        break;
    case 0x6d:
        ChCliOnMsg6d(w[1], w[2], w[3]);
        break;
    case 0x6e:
        ChCliOnMsg6e(w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]);
        break;
    case 0x6f:
        ChCliOnMsg6f(w[1], w[2], w[3]);
        break;
    case 0x70:
        ChCliOnMsg70(w[1]);
        break;
    case 0x71:
        ChCliOnMsg71(w[1]);
        break;
    case 0x72:
        ChCliOnMsg72(w[1], w[2], w[3], w[4]);
        break;
    case 0x75:
        ChCliOnMsg75(w[1]);
        break;
    case 0x76:
        ChCliOnMsg76(w[1]);
        break;
    case 0x77:
        ChCliOnMsg77(w[1]);
        break;
    case 0x79:
        ChCliOnMsg79(w[1], w[2]);
        break;
    case 0x7a:
        ChCliOnMsg7a(w[1], BenchText(w + 2), w[6], w[7], w[8]);
        break;
    case 0x7b:
        ChCliOnMsg7b(w[1]);
        break;
    case 0x7c:
        ChCliOnMsg7c(w[1]);
        break;
    case 0x7d:
        ChCliOnMsg7d(w[1]);
        break;
    case 0x7e:
        ChCliOnMsg7e(w[1], BenchText(w + 2), w[66], w[67]);
        break;
    case 0x80:
        ChCliOnMsg80(BenchText(w + 1));
        break;
    case 0x81:
        ChCliOnMsg81(w[1]);
        break;
    case 0x82:
        ChCliOnMsg82(w[1], w[2]);
        break;
    case 0x83:
        ChCliOnMsg83(w[1], w[2], w[3]);
        break;
    case 0x84:
        ChCliOnMsg84(w[1], w + 2);
        break;
    case 0x85:
        ChCliOnMsg85(w[1]);
        break;
    case 0x86:
        ChCliOnMsg86(w[1]);
        break;
    case 0x87:
        ChCliOnMsg87(w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15],
                     w[16], w[17], w[18]);
        break;
    case 0x88:
        ChCliOnMsg88(w[1]);
        break;
    case 0x8a:
        ChCliOnMsg8a(w[1], w + 2);
        break;
    case 0x8b:
        ChCliOnMsg8b(w[1], w[2], w[3]);
        break;
    case 0x8c:
        ChCliOnMsg8c(w[1], w[2]);
        break;
    case 0x8d: {
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsg8d(w[1], &p2, w[5], w[6], w[7], BenchText(w + 8));
        break;
    }
    case 0x8f:
        ChCliOnMsg8f(w[1]);
        break;
    case 0x90:
        ChCliOnMsg90(w[1], w[2]);
        break;
    case 0x91:
        ChCliOnMsg91(w[1], w[2]);
        break;
    case 0x94:
        ChCliOnMsg94(w[1], w[2]);
        break;
    case 0x95:
        // Five arrays in a row, each a count followed by 32 slots. A group is therefore 33 words
        // long and the counts stand at 1, 34, 67, 100 and 133, whatever number of slots is in use.
        ChCliOnMsg95(w[1], w + 2, w[34], w + 35, w[67], w + 68, w[100], w + 101, w[133], w + 134);
        break;
    case 0x96:
        ChCliOnMsg96(w[1], w[2]);
        break;
    case 0x97:
        ChCliOnMsg97(w[1], w[2], w[3], w[4], w[5]);
        break;
    case 0x98:
        ChCliOnMsg98(w[1], BenchText(w + 2));
        break;
    case 0x99:
        ChCliOnMsg99(w[1], w[2], w[3], w[4]);
        break;
    case 0x9a:
        ChCliOnMsg9a(w[1], w[2]);
        break;
    case 0x9b:
        ChCliOnMsg9b(w[1], w[2]);
        break;
    case 0x9c:
        ChCliOnMsg9c(w[1], BenchText(w + 2));
        break;
    case 0x9d:
        ChCliOnMsg9d(w[1], w[2]);
        break;
    case 0x9f:
        ChCliOnMsg9f(w[1], BenchText(w + 2), w[18], BenchText(w + 19));
        break;
    case 0xa2: {
        const AgentPosition p1 = BenchPoint(w + 1);
        ChCliOnMsga2(&p1, w[4], w[5], w[6], w[7]);
        break;
    }
    case 0xa5: {
        const AgentPosition p2 = BenchPoint(w + 2);
        ChCliOnMsga5(w[1], &p2, w[5], w[6], w[7], w[8]);
        break;
    }
    case 0xa6:
        ChCliOnMsga6(w[1], BenchText(w + 2));
        break;
    case 0xa7:
        ChCliOnMsga7(w[1], w[2], w[3]);
        break;
    case 0xa8:
        ChCliOnMsga8(w[1], w[2], w[3]);
        break;
    case 0xa9: {
        const AgentPosition p1 = BenchPoint(w + 1);
        ChCliOnMsga9(&p1, w[4]);
        break;
    }
    case 0xaa:
        ChCliOnMsgaa(w[1], w[2]);
        break;
    case 0xab:
        ChCliOnMsgab(w[1], w[2], w[3]);
        break;
    case 0xac:
        ChCliOnMsgac();
        break;
    case 0xad:
        ChCliOnMsgad(w[1], w[2]);
        break;
    case 0xae:
        ChCliOnMsgae(w[1], w[2]);
        break;
    case 0xaf:
        ChCliOnMsgaf(w[1], w[2]);
        break;
    case 0xb0:
        ChCliOnMsgb0(BenchText(w + 1));
        break;
    case 0xb1:
        ChCliOnMsgb1(w[1], w[2]);
        break;
    case 0xb2:
        ChCliOnMsgb2(w[1], w[2]);
        break;
    case 0xb3:
        ChCliOnMsgb3(w[1], w[2], BenchText(w + 3), w[19], w[20], w[21]);
        break;
    case 0xb4:
        ChCliOnMsgb4(w[1]);
        break;
    case 0xb5:
        ChCliOnMsgb5(w[1], BenchText(w + 2));
        break;
    case 0xb6:
        ChCliOnMsgb6(w[1], BenchBytes(w + 2));
        break;
    case 0xb7:
        ChCliOnMsgb7(w[1], w[2]);
        break;
    case 0xb8:
        ChCliOnMsgb8(w[1], w[2], w[3], w[4]);
        break;
    case 0xb9:
        ChCliOnMsgb9();
        break;
    case 0xba:
        ChCliOnMsgba(BenchText(w + 1), w[65]);
        break;
    case 0xbb:
        ChCliOnMsgbb();
        break;
    case 0xbc:
        ChCliOnMsgbc(w[1], w[2], BenchText(w + 3));
        break;
    case 0xbd:
        ChCliOnMsgbd(w[1]);
        break;
    case 0xbe:
        ChCliOnMsgbe(w[1], BenchText(w + 2));
        break;
    case 0xbf:
        ChCliOnMsgbf(w[1]);
        break;
    case 0xc0:
        ChCliOnMsgc0(w[1], w + 2);
        break;
    case 0xc1:
        ChCliOnMsgc1(w[1], w[2], w[3], BenchText(w + 4), BenchText(w + 68));
        break;
    case 0xc2:
        ChCliOnMsgc2(w[1], w[2]);
        break;
    case 0xc3:
        ChCliOnMsgc3(w[1], w[2]);
        break;
    case 0xc4:
        ChCliOnMsgc4(w[1], w[2]);
        break;
    case 0xc5:
        ChCliOnMsgc5(w[1]);
        break;
    case 0xc6:
        ChCliOnMsgc6(w[1], BenchText(w + 2));
        break;
    case 0xc7:
        ChCliOnMsgc7(w[1], w[2]);
        break;
    case 0xc8:
        ChCliOnMsgc8(w[1], w[2], w[3], w + 4);
        break;
    case 0xc9:
        ChCliOnMsgc9(w[1], w[2], w[3]);
        break;
    case 0xca:
        ChCliOnMsgca(w[1], w[2]);
        break;
    case 0xcb:
        ChCliOnMsgcb(w[1], w[2]);
        break;
    case 0xcc:
        ChCliOnMsgcc(w[1]);
        break;
    case 0xcd:
        ChCliOnMsgcd(w[1]);
        break;
    case 0xce:
        ChCliOnMsgce(w[1], w[2], w[3], w[4]);
        break;
    case 0xcf:
        ChCliOnMsgcf(w[1], w[2]);
        break;
    case 0xd0:
        ChCliOnMsgd0(w[1], w[2]);
        break;
    case 0xd1:
        ChCliOnMsgd1(w[1]);
        break;
    case 0xd2:
        ChCliOnMsgd2(w[1], w[2], w[3], w[4]);
        break;
    case 0xd3:
        ChCliOnMsgd3(w[1], w[2], w[3]);
        break;
    case 0xd4:
        ChCliOnMsgd4(w[1], w + 2);
        break;
    case 0xd5:
        ChCliOnMsgd5();
        break;
    case 0xd6:
        ChCliOnMsgd6();
        break;
    case 0xd7:
        ChCliOnMsgd7(w[1], w[2], w[3]);
        break;
    case 0xd8:
        // This code has no handler of its own: it shares the one of 0x84, with the same fields.
        // Codes 0xe4 and 0xfa likewise go to the handlers of 0xe3 and 0xd9.
        ChCliOnMsg84(w[1], w + 2);
        break;
    case 0xd9:
        ChCliOnMsgd9(w[1], w + 2);
        break;
    case 0xda:
        ChCliOnMsgda(w[1], w[2], w[3], w[4]);
        break;
    case 0xdb:
        // Two arrays of up to eight words, each behind its count: the first count is w[2] with
        // slots 3 to 10, the second w[11] with slots 12 to 19. The skill bars made in
        // BenchTableMix fill both completely and end with the scalar at w[20].
        ChCliOnMsgdb(w[1], w[2], w + 3, w[11], w + 12, w[20]);
        break;
    case 0xdc:
        ChCliOnMsgdc(w[1], w + 2);
        break;
    case 0xdd:
        ChCliOnMsgdd(w[1], w[2]);
        break;
    case 0xde:
        ChCliOnMsgde(w[1], w[2]);
        break;
    case 0xdf:
        ChCliOnMsgdf(w[1]);
        break;
    case 0xe0:
        ChCliOnMsge0(w[1], w[2]);
        break;
    case 0xe1:
        ChCliOnMsge1(w[1], w[2], w + 3);
        break;
    case 0xe2:
        ChCliOnMsge2(w[1]);
        break;
    case 0xe3:
        ChCliOnMsge3(w[1], w[2], w[3]);
        break;
    case 0xe4:
        ChCliOnMsge3(w[1], w[2], w[3]);
        break;
    case 0xe5:
        ChCliOnMsge5(w[1], w[2], w[3]);
        break;
    case 0xe6:
        ChCliOnMsge6(w[1], w[2], w[3], w[4]);
        break;
    case 0xe7:
        ChCliOnMsge7(w[1], w[2], w[3]);
        break;
    case 0xe8:
        ChCliOnMsge8(w[1], w[2], w[3]);
        break;
    case 0xe9:
        ChCliOnMsge9(w[1], w[2], w[3], w[4], w[5]);
        break;
    case 0xea:
        ChCliOnMsgea(w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]);
        break;
    case 0xeb:
        ChCliOnMsgeb(w[1]);
        break;
    case 0xec:
        ChCliOnMsgec(w[1]);
        break;
    case 0xed:
        ChCliOnMsged(w[1]);
        break;
    case 0xee:
        ChCliOnMsgee(w[1]);
        break;
    case 0xef:
        ChCliOnMsgef(w[1], w[2]);
        break;
    case 0xf0:
        ChCliOnMsgf0(w[1], w[2]);
        break;
    case 0xf1:
        ChCliOnMsgf1(w[1], w[2]);
        break;
    case 0xf2:
        ChCliOnMsgf2(w[1], w[2]);
        break;
    case 0xf3:
        ChCliOnMsgf3(w[1]);
        break;
    case 0xf4:
        ChCliOnMsgf4(w[1], w[2], w[3], BenchText(w + 4));
        break;
    case 0xf5:
        ChCliOnMsgf5(w[1], w[2]);
        break;
    case 0xf6:
        ChCliOnMsgf6(w[1], w[2]);
        break;
    case 0xf7:
        ChCliOnMsgf7(w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], BenchText(w + 10), BenchText(w + 14));
        break;
    case 0xf8:
        ChCliOnMsgf8(w[1], w[2]);
        break;
    case 0xf9:
        ChCliOnMsgf9(w[1]);
        break;
    case 0xfa:
        ChCliOnMsgd9(w[1], w + 2);
        break;
    case 0xfb:
        ChCliOnMsgfb(w[1], w + 2);
        break;
    case 0xfc:
        ChCliOnMsgfc(w[1], w[2], w[3]);
        break;
    case 0xfd:
        ChCliOnMsgfd(w[1], w[2]);
        break;
    case 0xfe:
        ChCliOnMsgfe(BenchText(w + 1), w[17]);
        break;
    case 0x3b:
        // One array holds three columns end to end, and w[2] counts all of its words. With w[2] =
        // 6 the handler gets 2 rows and columns at w + 3, w + 5 and w + 7. The plain record's
        // count of 1 divides to 0 rows, and all three pointers are then w + 3.
        ChCliOnMsg3b(w[1], w[2] / 3, w + 3, w + 3 + w[2] / 3, w + 3 + 2 * (w[2] / 3));
        break;
    case 0x4b:
        // The handler's count is four times the one in the record, so a record count of 1 is
        // passed as 4.
        ChCliOnMsg4b(w[1] * 4, w + 2);
        break;
    case 0x56: {
        // The handler takes a block of eight words but the record carries seven of them: slot 6 is
        // filled with 0 and w[8] goes to slot 7, not to slot 6.
        const uint32_t block[8] = {w[2], w[3], w[4], w[5], w[6], w[7], 0, w[8]};
        ChCliOnMsg56(w[1], block, BenchText(w + 9));
        break;
    }
    case 0x57:
        ChCliOnMsg57(w[1], w[2], w + 3);
        break;
    case 0x59: {
        // Here the record fills only part of the same kind of block. Note the order: w[5] lands in
        // slot 4 and w[4] in slot 6, while slot 5 is computed from w[3], the word that also goes
        // unchanged to slot 3. Word 6 isn't passed on, and the text begins at w + 7.
        const uint32_t block[8] = {0, 0, 0, w[3], w[5], CharAppearanceDecodeField(3, w[3]), w[4], 0};
        ChCliOnMsg59(w[1], w[2], block, BenchText(w + 7));
        break;
    }
    case 0x73: {
        // The short form of 0x74. It shares that code's handler, with a count of 0, two zeroed
        // arrays of five words in place of w + 10 and w + 15, and a null text.
        const uint32_t none[5] = {};
        ChCliOnMsg73(w + 1, 0, none, none, nullptr);
        break;
    }
    case 0x74:
        ChCliOnMsg73(w + 1, w[9], w + 10, w + 15, BenchText(w + 20));
        break;
    case 0x78: {
        // The wire row has five words and the handler's row is wider, so the rows are rebuilt in a
        // temporary vector that lives until the handler returns. This allocation is inside the
        // timed loop.
        std::vector<ChCliMsgGroupRow> rows(w[2]);
        for (uint32_t i = 0; i < w[2]; ++i) {
            const uint32_t *g = w + 3 + 5 * i;
            // Clearing the row first leaves zero in the words that aren't set below. For the plain
            // record's row of five ones the result is words[0], [3], [5] and [6] = 1, words[2] =
            // 20 and words[8] = 2, since any nonzero g[4] becomes 2.
            rows[i] = {};
            rows[i].words[0] = g[0], rows[i].words[2] = 20, rows[i].words[3] = g[1];
            rows[i].words[5] = g[2], rows[i].words[6] = g[3], rows[i].words[8] = g[4] ? 2 : 0;
        }
        ChCliOnMsg78(w[1], w[2], rows.data());
        break;
    }
    case 0x89:
        ChCliOnMsg89(w[1], w + 2);
        break;
    case 0x92: {
        // The count in w[3] must not exceed these 16 places. BenchPlain builds this record with a
        // count of 1.
        ChCliMsgPair pairs[16];
        for (uint32_t i = 0; i < w[3]; ++i)
            pairs[i] = BenchPair(w[4 + i]);
        ChCliOnMsg92(w[1], w[2], w[3], pairs);
        break;
    }
    case 0x93: {
        const ChCliMsgPair pair = BenchPair(w[1]);
        ChCliOnMsg93(&pair, w[2]);
        break;
    }
    case 0x9e:
        // These two words carry float bits, so they are reinterpreted. A plain conversion would
        // turn the bits of 0.5 into a huge number.
        ChCliOnMsg9e(w[1], BenchFloat(w[2]), BenchFloat(w[3]));
        break;
    case 0xa0:
        // The short form of 0xa1: the third argument, which 0xa1 takes from the record, is 0 here
        // and the value moves up to w[3]. Codes 0xa3 and 0xa4 are paired the same way.
        ChCliOnMsga0(w[1], w[2], 0, w[3]);
        break;
    case 0xa1:
        ChCliOnMsga0(w[1], w[2], w[3], w[4]);
        break;
    case 0xa3:
        ChCliOnMsga3(w[1], w[2], 0, w[3]);
        break;
    case 0xa4:
        ChCliOnMsga3(w[1], w[2], w[3], w[4]);
        break;
    // A code without a case is passed over silently, yet it still counts as a processed message. A
    // code added to the peer table needs a case here too, or this side does less work than the
    // decoding side.
    default:
        break;
    }
}

// The inverse of BenchFloat: it puts a float's bits in a word so that the U32 builder can write
// it.
uint32_t BenchBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// A plain record of a code: every scalar 1, strings "ab", arrays of one 1,
// points at (1, 1).
GamePeerRecord BenchPlain(uint32_t code, const std::string &notation) {
    GamePeerRecord r(code);
    // Code 0x78 is built by hand rather than from its notation: two leading words, the second
    // being the row count 1, then one row of five words, as its case in BenchSwitch reads them.
    if (code == 0x78)
        return std::move(r.U32(1).U32(1).U32(1).U32(1).U32(1).U32(1).U32(1));
    // The notation is a list of fields parted by commas. For "u32, wstr<8>" the first pass cuts
    // "u32" at 3 and resumes at 5, past the blank. The second finds no comma, takes the rest up to
    // 12 and ends the loop.
    size_t at = 0;
    while (at < notation.size()) {
        size_t end = notation.find(',', at);
        if (end == std::string::npos)
            end = notation.size();
        const std::string f = notation.substr(at, end - at);
        at = notation.find_first_not_of(' ', end + 1);
        if (at == std::string::npos)
            at = notation.size();
        // The capacity is the first run of digits in the field, as stoul stops at the first other
        // character: "wstr<8>" gives 8 and "count<=16(x1)" gives 16. A field without digits gives
        // 0. Scalars and points get a number here too, but it isn't used.
        const uint32_t max = f.find_first_of("0123456789") == std::string::npos
                                 ? 0
                                 : uint32_t(std::stoul(f.substr(f.find_first_of("0123456789"))));
        if (f == "2x32")
            r.F32(1.0f).F32(1.0f);
        else if (f == "3x32")
            r.U32(1).U32(1).U32(1);
        else if (f.rfind("wstr<", 0) == 0)
            r.Wstr(u"ab", max);
        else if (f.rfind("count<=", 0) == 0 && f.find("(x1)") != std::string::npos) {
            // Byte elements are tested before the general array branch, because both begin with
            // "count<=". The count of 1 is followed by the full capacity in zero bytes, of which
            // the first is then set to 1. For a capacity of 16 that is one count word and four
            // words of slots.
            r.U32(1);
            r.bytes.resize(r.bytes.size() + max, 0);
            r.bytes[r.bytes.size() - max] = 1;
        } else if (f.rfind("count<=", 0) == 0)
            r.Array4({1}, max);
        else if (f != "data")
            r.U32(1);
    }
    return r;
}

// The same messages twice: wire holds them encoded and end to end, records holds one decoded word
// array per message, in the same order. Both are filled by one call of add, which is what keeps
// them in step.
struct TableMix {
    std::vector<uint8_t> wire;
    std::vector<std::vector<uint32_t>> records;
};

const TableMix &BenchTableMix() {
    // A function static, so the window is built on the first call and shared by all later runs of
    // both benchmarks. They call this before their timed loops, which keeps the building out of
    // the figures.
    static const TableMix mix = [] {
        TableMix m;
        // The record is encoded with the layout of its own code, read back from its first four
        // bytes. An empty result ends the program, since a message missing from one form would
        // make the comparison meaningless. The word copy divides the size by 4, so records have to
        // be whole words long.
        auto add = [&m](const GamePeerRecord &r) {
            uint32_t code;
            std::memcpy(&code, r.bytes.data(), 4);
            const std::vector<uint8_t> wire = GamePeerCharLayout(false, code)->Encode(r.bytes);
            if (wire.empty())
                std::abort();
            m.wire.insert(m.wire.end(), wire.begin(), wire.end());
            std::vector<uint32_t> words(r.bytes.size() / 4);
            std::memcpy(words.data(), r.bytes.data(), words.size() * 4);
            m.records.push_back(std::move(words));
        };
        // Each code once, then every agent's skill bar.
        uint32_t count = 0;
        const GamePeerCharEntry *table = GamePeerCharTable(false, &count);
        for (uint32_t i = 0; i < count; ++i)
            add(BenchPlain(table[i].code, table[i].notation));
        // The bars come before the random traffic, so the skill messages that follow refer to
        // agents whose bars have already been sent.
        for (uint32_t a = 1; a <= kTableBenchAgents; ++a)
            add(GamePeerRecord(0xdb)
                    .U32(a)
                    .Array4({1, 2, 3, 4, 5, 6, 7, 8}, 8)
                    .Array4({0, 0, 0, 0, 0, 0, 0, 0}, 8)
                    .U32(1));
        // The fixed seed gives the same window on every run. The order of the draws matters as
        // well: adding or moving a call of random() changes every message after it.
        std::mt19937 random(97);
        // One round may add two messages, hence the + 2: it stops at 199,999 or 200,000 and can't
        // pass the limit. A round adds one message for 40 picks in 100 and two for the other 60,
        // about 1.6 on average, so the shares are near 25% for the first group and 37.5% for each
        // of the paired ones.
        while (m.records.size() + 2 <= kTableBenchMessages) {
            const uint32_t a = 1 + random() % kTableBenchAgents;
            const uint32_t pick = random() % 100;
            const uint32_t skill = 1 + random() % 8;
            const uint32_t buff = 1 + random() % 1000;
            if (pick < 40) {
                switch (random() % 8) {
                case 0:
                    // Values that are floats are written as their bits, because 0x9e, 0xa3 and
                    // 0xa4 carry them in plain words.
                    add(GamePeerRecord(0x9e).U32(a).U32(BenchBits(0.5f)).U32(BenchBits(0.01f)));
                    break;
                case 1:
                    add(GamePeerRecord(0xa0).U32(41).U32(a).U32(100 + pick));
                    break;
                case 2:
                    add(GamePeerRecord(0xa1).U32(42).U32(a).U32(0).U32(100));
                    break;
                case 3:
                    add(GamePeerRecord(0xa3).U32(33).U32(a).U32(BenchBits(0.25f)));
                    break;
                case 4:
                    add(GamePeerRecord(0xa4).U32(34).U32(a).U32(0).U32(BenchBits(0.5f)));
                    break;
                case 5:
                    add(GamePeerRecord(0xf1).U32(a).U32(0));
                    break;
                case 6:
                    add(GamePeerRecord(0xf2).U32(a).U32(0));
                    break;
                default:
                    add(GamePeerRecord(0x9d).U32(a).U32(pick));
                    break;
                }
            } else if (pick < 70) {
                // A recharge or a pending use, begun and ended.
                if (random() % 2) {
                    add(GamePeerRecord(0xe6).U32(a).U32(skill).U32(0).U32(3));
                    add(GamePeerRecord(0xe7).U32(a).U32(skill).U32(0));
                } else {
                    add(GamePeerRecord(0xe5).U32(a).U32(skill).U32(0));
                    add(GamePeerRecord(0xe3).U32(a).U32(skill).U32(0));
                }
            } else {
                // A buff put on and taken off, on the target or the source.
                if (random() % 2) {
                    // The removal must name the agent that the first message put the buff on. That
                    // is the first field of 0x41 but the second field of 0x3f, which is why a and
                    // a + 1 change places between the two branches.
                    add(GamePeerRecord(0x41).U32(a).U32(a + 1).U32(skill).U32(0).U32(buff));
                    add(GamePeerRecord(0x44).U32(a).U32(buff));
                } else {
                    add(GamePeerRecord(0x3f).U32(a + 1).U32(a).U32(skill).U32(0).U32(buff));
                    add(GamePeerRecord(0x40).U32(a).U32(buff));
                }
            }
        }
        // Adds at most one message, for the case where the loop above stopped one short. The count
        // has to be exact, since both benchmarks report kTableBenchMessages per iteration without
        // looking at the size.
        while (m.records.size() < kTableBenchMessages)
            add(GamePeerRecord(0x9d).U32(1).U32(1));
        return m;
    }();
    return mix;
}

// A character context, current while it lives, whose clock stands still
// and whose window messages go nowhere.
class BenchCharScope {
public:
    BenchCharScope() {
        ChCliModuleRegister();
        BenchPrefsAtDefaults();
        // The previous context is saved before the new one is made current, and the module's
        // context is fetched only after that, so the changes below go to the new context.
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        ChCliContext *context = ChCliGetContext();
        // The world table is copied and only the copy is altered, so the original keeps its own
        // clock and window calls. The context then points into this object, which therefore has to
        // outlive it.
        m_world = *context->world;
        m_world.getTime = [] { return 1000u; };
        m_world.postUi = [](uint32_t, uintptr_t) {};
        context->world = &m_world;
    }
    ~BenchCharScope() {
        // The old context is made current again before the new one is destroyed, so the current
        // context is never a destroyed one. The world copy is a member and goes only after this
        // body has finished, when nothing points to it any more.
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        AvClearCallsForTest();
    }
    // A copy would destroy the same context a second time, and the context's world pointer would
    // still aim at the first object.
    BenchCharScope(const BenchCharScope &) = delete;
    BenchCharScope &operator=(const BenchCharScope &) = delete;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
    ChCliWorld m_world;
};

MsgConn *BenchGameConn() {
    // The channel is registered before a connection is created for its protocol. The reply is fed
    // in here as well, so this exchange stays outside the timed loop. The caller owns the
    // connection and has to end it with MsgConnDestroy.
    CharMsgRegisterChannel();
    const uint8_t seed[20] = {3};
    MsgConn *conn = MsgConnCreate(nullptr, kCharMsgProtocol, nullptr, 0, nullptr, 20, seed);
    uint8_t reply[22] = {1, 22};
    MsgConnReceive(conn, reply, 22, nullptr);
    return conn;
}

void BM_CharMsgTableDecode(benchmark::State &state) {
    const TableMix &mix = BenchTableMix();
    BenchCharScope scope;
    MsgConn *conn = BenchGameConn();
    for (auto _ : state) {
        // The reader is aimed straight at the shared window, so no bytes are copied. Decoding
        // moves next forward, so both ends are set again for every pass.
        conn->reader.next = mix.wire.data();
        conn->reader.end = mix.wire.data() + mix.wire.size();
        // A result of 1 isn't enough by itself: the reader must also stand exactly at the end,
        // otherwise part of the window was left over and the rate would count messages that were
        // never handled.
        if (MsgConnDecode(conn, nullptr) != 1 || conn->reader.next != conn->reader.end)
            state.SkipWithError("the window did not decode whole");
        // This runs inside the timed loop here and in BM_CharMsgTableSwitch, so its cost is in
        // both figures and doesn't tilt the ratio.
        AvClearCallsForTest();
    }
    // An iteration is one whole window, so 10 iterations count as 2,000,000 messages.
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableBenchMessages);
    // The connection is ended while the scope's context is still current, as scope is destroyed
    // only on return.
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_CharMsgTableDecode)->Unit(benchmark::kMillisecond);

void BM_CharMsgTableSwitch(benchmark::State &state) {
    const TableMix &mix = BenchTableMix();
    BenchCharScope scope;
    CharMsgRegisterChannel();
    // No connection takes part: the decoded records go directly to the handlers, in the order in
    // which the other benchmark's bytes hold them.
    for (auto _ : state) {
        for (const std::vector<uint32_t> &r : mix.records)
            BenchSwitch(r.data());
        AvClearCallsForTest();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTableBenchMessages);
}
BENCHMARK(BM_CharMsgTableSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
