// The player, NPC, equipment and notice handlers of the character client
// fed field values of any kind, after a fixed opening of valid messages that
// fills the player and NPC tables and the group owners. A handler must apply
// the message or drop it: no assertion, no read outside its fields, no
// unbounded allocation.
//
// Input: a sequence of steps. A byte b picks handler b % 16; its fields
// follow as little-endian words (zeros when the input ends). A name takes
// up to 31 characters from the next byte's count. Numbers are taken as they
// come, except that a word's top byte of 0xA5 keeps its low byte only, so
// the tables' few known records are met often.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ChCliFuzzScope.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Reads what a broadcast's data points at, so a dangling one is the
// sanitizer's.
volatile uint32_t g_noticeFuzzSink;
void NoticeFuzzReadUi(uint32_t code, uintptr_t data) {
    if (code == UI_MSG_PLAYER_LINK_CHANGED || code == UI_MSG_CONTROLLED_LOOK) {
        g_noticeFuzzSink = g_noticeFuzzSink + uint32_t(data);
        return;
    }
    g_noticeFuzzSink = g_noticeFuzzSink + *reinterpret_cast<const uint32_t *>(data);
}

using NoticeFuzzInput = ChCliFuzzInput;

void NoticeFuzzOpening() {
    ChCliOnMsg58(3, u"Vendral");
    ChCliOnMsg58(5, u"Tolvaric");
    ChCliOnMsgb2(4, 3);
    ChCliOnMsgb2(5, 3);
    const uint32_t block[8] = {1, 2, 3, 4, 5, 6, 0, 7};
    ChCliOnMsg56(2, block, u"Npc");
    const uint32_t models[2] = {9, 10};
    ChCliOnMsg57(2, 2, models);
    ChCliOnMsg94(7, 1);
}

void NoticeFuzzStep(uint8_t pick, NoticeFuzzInput *in) {
    char16_t name[32];
    uint32_t w[9];
    switch (pick % 16) {
    case 0: {
        const uint32_t n = in->Number();
        for (uint32_t &v : w)
            v = in->Word();
        in->Name(name);
        ChCliOnMsg56(n, w, name);
        break;
    }
    case 1: {
        const uint32_t n = in->Number(), count = in->Word() % 10;
        for (uint32_t &v : w)
            v = in->Word();
        ChCliOnMsg57(n, count, w);
        break;
    }
    case 2: { const uint32_t n = in->Number(); in->Name(name); ChCliOnMsg58(n, name); break; }
    case 3: {
        const uint32_t n = in->Number(), agent = in->Number();
        for (uint32_t &v : w)
            v = in->Word();
        in->Name(name);
        ChCliOnMsg59(n, agent, w, name);
        break;
    }
    case 4: ChCliOnMsg5a(in->Number()); break;
    case 5: { const uint32_t a = in->Number(); ChCliOnMsgaf(a, in->Number()); break; }
    case 6: in->Name(name); ChCliOnMsgb0(name); break;
    case 7: { const uint32_t n = in->Number(); ChCliOnMsgb1(n, in->Word()); break; }
    case 8: { const uint32_t n = in->Number(); ChCliOnMsgb2(n, in->Number()); break; }
    case 9: { const uint32_t n = in->Number(); ChCliOnMsgf5(n, in->Word()); break; }
    case 10: { const uint32_t a = in->Number(), s = in->Word(); ChCliOnMsg6f(a, s, in->Word()); break; }
    case 11: {
        const uint32_t a = in->Number();
        for (uint32_t &v : w)
            v = in->Word();
        ChCliOnMsg6e(a, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
        break;
    }
    case 12: { const uint32_t a = in->Number(); ChCliOnMsg94(a, in->Word()); break; }
    case 13: {
        const uint32_t a = in->Number();
        AgentPosition p{};
        std::memcpy(&p.x, &(w[0] = in->Word()), sizeof p.x);
        std::memcpy(&p.y, &(w[1] = in->Word()), sizeof p.y);
        p.plane = in->Word();
        const uint32_t v1 = in->Word(), v2 = in->Word();
        ChCliOnMsga5(a, &p, v1, v2, in->Word(), 0);
        break;
    }
    case 14: { const uint32_t a = in->Number(), p = in->Word(); ChCliOnMsga7(a, p, in->Word()); break; }
    default: { const uint32_t a = in->Number(); ChCliOnMsgaa(a, in->Word()); break; }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 14))
        return 0;
    const ChCliFuzzScope scope(NoticeFuzzReadUi);
    NoticeFuzzOpening();
    NoticeFuzzInput in{data, size};
    while (in.at < in.size)
        NoticeFuzzStep(in.data[in.at++], &in);
    return 0;
}
