// The character client's point, flag, title, track, panel, bit set and
// notice handlers fed field values of any kind, with the deferred point
// publication run at the input's choosing and the queries read between
// steps. A handler must apply the message or drop it: no assertion, no
// read outside its fields, no unbounded allocation.
//
// Input: a sequence of steps. A byte b picks handler b % 24; its fields
// follow as little-endian words (zeros when the input ends). A text takes
// up to 31 characters from the next byte's count. Numbers are taken as they
// come, except that a word's top byte of 0xA5 keeps its low byte only, so
// small kinds and indices are met often.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ChCliFuzzScope.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"
#include "Text/TextApi.h"

namespace {

// Reads what a broadcast's data points at, so a dangling one is the
// sanitizer's; the data word itself where it is no pointer.
volatile uint32_t g_pointsFuzzSink;
void PointsFuzzReadUi(uint32_t code, uintptr_t data) {
    if (code == UI_MSG_POINTS_CHANGED || code == UI_MSG_TITLE_CHANGED || data == 0) {
        g_pointsFuzzSink = g_pointsFuzzSink + uint32_t(data);
        return;
    }
    g_pointsFuzzSink = g_pointsFuzzSink + *reinterpret_cast<const uint32_t *>(data);
    if (code == UI_MSG_CHAT_TEXT)
        g_pointsFuzzSink = g_pointsFuzzSink + TextIsEncoded(reinterpret_cast<const ChCliChatTextMsg *>(data)->text);
}

void PointsFuzzPrefs(uint32_t size, const void *bytes) {
    if (size)
        g_pointsFuzzSink = g_pointsFuzzSink + static_cast<const uint8_t *>(bytes)[size - 1];
}

// Every query over whatever the handlers left.
void PointsFuzzQueries() {
    uint32_t sum = ChCliComparePoints() + ChCliGetValue7C() + ChCliGetValue70() + ChCliGetPairFirst() +
                   ChCliGetPairSecond();
    for (uint32_t kind = 0; kind < kChCliPointKinds; ++kind)
        sum += ChCliGetPoints(kind);
    for (uint32_t n = 1; n <= 4; ++n)
        sum += ChCliGetSingleValue(n);
    uint32_t cursor = 0;
    for (uint32_t i = ChCliTitleEnum(&cursor), n = 0; i != 0xFFFFFFFFu && n < 8; i = ChCliTitleEnum(&cursor), ++n)
        sum += ChCliTitleGet(i)->words[0] + ChCliTextOrEmpty(ChCliTitleGetText1(i))[0] + ChCliTitleGetWord1(i);
    const ChCliContext *context = ChCliGetContext();
    for (uint32_t i = 0; i < context->tracks.count && i < 4; ++i)
        sum += ChCliTrackGetText(i, i & 1, 1)[0] + ChCliTextOrEmpty(ChCliTrackGetText(i, 0, 0))[0];
    if (const ChCliAttribPanel *panel = ChCliGetAttribPanel())
        sum += panel->name[0];
    g_pointsFuzzSink = g_pointsFuzzSink + sum;
    TextBufferReleaseAll();
}

void PointsFuzzStep(uint8_t pick, ChCliFuzzInput *in) {
    char16_t t1[32], t2[32];
    uint32_t w[16];
    switch (pick % 24) {
    case 0:
        for (uint32_t i = 0; i < 15; ++i)
            w[i] = in->Word();
        ChCliOnMsgea(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14]);
        break;
    case 1: { const uint32_t k = in->Number(); ChCliOnMsgef(k, in->Word()); break; }
    case 2: AvHoldDeferredForTest(0); AvHoldDeferredForTest(1); break;
    case 3: { const uint32_t v = in->Word(); ChCliOnMsgf0(v, in->Word()); break; }
    case 4: {
        const uint32_t n = in->Number() % 4, v = in->Word();
        (n == 0 ? ChCliOnMsgeb : n == 1 ? ChCliOnMsgec : n == 2 ? ChCliOnMsged : ChCliOnMsgee)(v);
        break;
    }
    case 5:
        in->Name(t1);
        for (uint32_t i = 0; i < 6; ++i)
            w[i] = in->Word();
        ChCliOnMsg31(t1, w[0], w[1], w[2], w[3], w[4], w[5]);
        break;
    case 6: in->Name(t1); ChCliOnMsg32(t1); break;
    case 7:
        for (uint32_t i = 0; i < 6; ++i)
            w[i] = in->Word();
        ChCliOnMsg33(w[0], w[1], w[2], w[3], w[4], w[5]);
        break;
    case 8: {
        const uint32_t index = in->Number();
        for (uint32_t i = 0; i < 8; ++i)
            w[i] = in->Word();
        in->Name(t1);
        in->Name(t2);
        ChCliOnMsgf7(index, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], t1, t2);
        break;
    }
    case 9: { const uint32_t index = in->Number(); ChCliOnMsgf6(index, in->Word()); break; }
    case 10: {
        const uint32_t index = in->Number(), a = in->Word(), b = in->Word();
        in->Name(t1);
        ChCliOnMsgf4(index, a, b, t1);
        break;
    }
    case 11: {
        const uint32_t count = in->Number() % 40;
        for (uint32_t i = 0; i < 16; ++i)
            w[i] = in->Word();
        uint32_t words[40] = {};
        std::memcpy(words, w, sizeof w);
        ChCliOnMsgfb(count, words);
        break;
    }
    case 12: { const uint32_t bit = in->Number(), a = in->Word(); ChCliOnMsgfc(bit, a, in->Word()); break; }
    case 13: { const uint32_t a = in->Word(); ChCliOnMsgfd(a, in->Word()); break; }
    case 14: {
        const uint32_t n = in->Number() % 4, v = in->Word();
        (n == 0 ? ChCliOnMsg70 : n == 1 ? ChCliOnMsg7c : n == 2 ? ChCliOnMsg7d : ChCliOnMsgf3)(v);
        break;
    }
    case 15: {
        uint8_t bytes[256];
        const uint32_t count = in->Number() % 257;
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] = uint8_t(in->Word());
        ChCliOnMsgb6(count, bytes);
        break;
    }
    case 16: in->Name(t1); ChCliOnMsg34(t1); break;
    case 17: {
        const uint32_t a = in->Word(), b = in->Word(), c = in->Word();
        ChCliOnMsg45(a, b);
        ChCliOnMsg46(a, b, c);
        ChCliOnMsg6c(a, b, c);
        break;
    }
    case 18: {
        const uint32_t a = in->Word(), b = in->Word();
        AgentPosition p{};
        uint32_t x = in->Word(), y = in->Word();
        std::memcpy(&p.x, &x, sizeof p.x);
        std::memcpy(&p.y, &y, sizeof p.y);
        p.plane = in->Word();
        ChCliOnMsg47(a, b, &p);
        ChCliOnMsg6b(a, b);
        break;
    }
    case 19: { const uint32_t id = in->Number(), kind = in->Number(); ChCliOnMsg83(id, kind, in->Word()); break; }
    case 20: {
        const uint32_t flags = in->Word();
        in->Name(t1);
        const uint32_t s = in->Word(), a = in->Word();
        ChCliOnMsg7a(flags, t1, s, a, in->Word());
        break;
    }
    case 21: ChCliOnMsg7b(in->Word()); ChCliOnMsgb9(); break;
    case 22: { in->Name(t1); ChCliOnMsgfe(t1, in->Word()); break; }
    default: {
        const uint32_t a = in->Word(), b = in->Word(), c = in->Word();
        in->Name(t1);
        in->Name(t2);
        ChCliOnMsgc1(a, b, c, t1, t2);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 14))
        return 0;
    const ChCliFuzzScope scope(PointsFuzzReadUi);
    ChCliPointsSetPrefLoaderForTest(PointsFuzzPrefs);
    AvHoldDeferredForTest(1);
    ChCliFuzzInput in{data, size};
    while (in.at < in.size) {
        PointsFuzzStep(in.data[in.at++], &in);
        PointsFuzzQueries();
    }
    // The publication still held runs while the context stands.
    AvHoldDeferredForTest(0);
    ChCliPointsSetPrefLoaderForTest(nullptr);
    return 0;
}
