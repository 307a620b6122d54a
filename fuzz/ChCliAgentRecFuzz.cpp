// The agent record and statistic handlers of the character client fed field
// values of any kind, after a fixed opening of valid messages that fills the
// agent, minion and available tables. A handler must apply the message or
// drop it: no assertion, no read outside its fields, no unbounded
// allocation.
//
// Input: a sequence of steps. A byte b picks handler b % 12; its fields
// follow as little-endian words (zeros when the input ends). A name takes
// up to 31 characters from the next byte's count. Agent ids are taken as
// they come, except that a word's top byte of 0xA5 keeps its low byte only,
// so the tables' few known agents are met often. Seeds:
// fuzz/make_chcli_agentrec_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ChCliFuzzScope.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Reads what a broadcast's data points at, so a dangling one is the
// sanitizer's.
volatile uint32_t g_recFuzzSink;
void RecFuzzReadUi(uint32_t code, uintptr_t data) {
    if (code == UI_MSG_MINION_NAME) {
        const auto *m = reinterpret_cast<const ChCliMinionNameMsg *>(data);
        for (const char16_t *t = m->name; *t; ++t)
            g_recFuzzSink = g_recFuzzSink + *t;
        return;
    }
    g_recFuzzSink = g_recFuzzSink + *reinterpret_cast<const uint32_t *>(data);
}

struct RecFuzzInput : ChCliFuzzInput {
    uint32_t Agent() { return Number(); }
    float Float() {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
};

void RecFuzzOpening() {
    ChCliOnMsgab(3, 40, 1);
    ChCliOnMsgab(5, 41, 2);
    ChCliOnMsg71(5);
    ChCliOnMsg71(9);
    ChCliOnMsg9c(3, u"Vendral");
    ChCliOnMsg9c(5, u"");
    ChCliOnMsg9b(5, 7);
    ChCliOnMsga0(23, 5, 0, 4);
    ChCliOnMsga0(10, 5, 0, 6);
    ChCliOnMsga0(14, 5, 4, 8);
}

void RecFuzzStep(uint8_t pick, RecFuzzInput *in) {
    char16_t name[32];
    switch (pick % 12) {
    case 0: ChCliOnMsg3e(in->Agent()); break;
    case 1: ChCliOnMsg71(in->Agent()); break;
    case 2: { const uint32_t a = in->Agent(); ChCliOnMsg9b(a, in->Word()); break; }
    case 3: { const uint32_t a = in->Agent(); in->Name(name); ChCliOnMsg9c(a, name); break; }
    case 4: { const uint32_t a = in->Agent(), k = in->Word(); ChCliOnMsgab(a, k, in->Word()); break; }
    case 5: { const uint32_t a = in->Agent(); const float f = in->Float(); ChCliOnMsg9e(a, f, in->Float()); break; }
    case 6: case 7: {
        const uint32_t code = in->Word() % 70, a = in->Agent(), second = in->Agent();
        ChCliOnMsga0(code, a, second, in->Word());
        break;
    }
    case 8: {
        const uint32_t code = in->Word() % 70, a = in->Agent(), second = in->Agent();
        ChCliOnMsga3(code, a, second, in->Word());
        break;
    }
    case 9: { const uint32_t a = in->Agent(); ChCliOnMsgf1(a, in->Word()); break; }
    case 10: { const uint32_t a = in->Agent(); ChCliOnMsgf2(a, in->Word()); break; }
    default: ChCliGetContext()->displayFlags = in->Word(); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 14))
        return 0;
    const ChCliFuzzScope scope(RecFuzzReadUi);
    RecFuzzOpening();
    RecFuzzInput in{{data, size}};
    while (in.at < in.size)
        RecFuzzStep(in.data[in.at++], &in);
    return 0;
}
