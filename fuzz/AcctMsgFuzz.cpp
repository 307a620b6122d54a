// The account unit's stubs and handlers (server codes 16-30) fed decoded
// records of any field values, with game ends, clock steps and PvP item
// text queries in between. The layer's own guarantees hold (array and group
// counts within their maximum, the text terminated within its room); every
// other field is whatever the input holds. A handler must apply the message
// or drop it: no assertion, no read outside the record, no unbounded
// allocation.
//
// Input: a sequence of steps. A byte of 0xF0 is a game end, 0xF1 asks for
// the text of the PvP item named by the next two bytes, any other byte from
// 0xF2 a clock step of (byte & 15) minutes; any other byte b picks code
// 16 + b % 15, whose record follows as its bytes come (zeros when the input
// ends). Seeds: fuzz/make_acct_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Msg/CharMsg.h"

namespace {

const MsgChannel *AcctChannel() {
    static const MsgChannel *channel = [] {
        TimeRegister();
        AcctCliModuleRegister();
        AcctMsgRegisterChannel();
        return MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    }();
    return channel;
}

#if VD_TEST_BUILD
// Reads what a broadcast's data points at, so a dangling one is the
// sanitizer's.
volatile uint32_t g_acctFuzzSink;
void ReadUi(uint32_t code, uintptr_t data) {
    if (!data)
        return;
    if (code == UI_MSG_ACCOUNT_TEXT) {
        for (const char16_t *t = reinterpret_cast<const char16_t *>(data); *t; ++t)
            g_acctFuzzSink = g_acctFuzzSink + *t;
        return;
    }
    g_acctFuzzSink = g_acctFuzzSink + *reinterpret_cast<const uint32_t *>(data);
}
#endif

void PutWord(std::vector<uint8_t> *r, uint32_t at, uint32_t value) {
    memcpy(r->data() + at, &value, 4);
}
uint32_t GetWord(const std::vector<uint8_t> &r, uint32_t at) {
    uint32_t value;
    memcpy(&value, r.data() + at, 4);
    return value;
}

// What the layer guarantees before a stub runs.
void Bound(uint32_t code, std::vector<uint8_t> *r) {
    switch (code) {
    case 23:
        (*r)[4 + 2 * 121] = (*r)[5 + 2 * 121] = 0;
        break;
    case 25:
        PutWord(r, 4, GetWord(*r, 4) % 9);
        break;
    case 30:
        PutWord(r, 4, GetWord(*r, 4) % 129);
        break;
    case 26:
        PutWord(r, 12, GetWord(*r, 12) % 65);
        break;
    case 27:
        PutWord(r, 8, GetWord(*r, 8) % 65);
        break;
    default:
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 16))
        return 0;
    const MsgChannel *channel = AcctChannel();
    if (!channel)
        abort();
    CPropContext *previous = PropGetContext();
    CPropContext *context = PropContextCreate(0);
    PropSetContext(context);
    TimeContextEnable();
    TimeContextStart(1, TimeSecondsToFileTime(800000000));
#if VD_TEST_BUILD
    AcctCliSetUiSinkForTest(ReadUi);
#endif

    size_t at = 0;
    while (at < size) {
        const uint8_t b = data[at++];
        if (b == 0xF0) {
            AcctCliGameEnd();
            continue;
        }
        if (b == 0xF1) {
            uint32_t item = 0;
            for (int i = 0; i < 2 && at < size; ++i)
                item = item << 8 | data[at++];
            const char16_t *text;
            uint32_t length;
            AcctCliGetPvpItemText(item, 0, &text, &length);
            if (text[length] != 0)
                abort();
            continue;
        }
        if (b > 0xF1) {
            TimeContextAdvance((b & 15) * 60000u);
            continue;
        }
        const uint32_t code = 16 + b % 15;
        const MsgLayout *layout = MsgChannelRecvLayout(channel, code);
        if (!layout)
            abort();
        const uint32_t bytes = MsgLayoutRecordSize(layout->desc, layout->count, kMsgFieldLimitLarge);
        std::vector<uint8_t> r(bytes);
        PutWord(&r, 0, code);
        for (uint32_t field = 4; field < bytes && at < size; ++field)
            r[field] = data[at++];
        Bound(code, &r);
        layout->handler(r.data(), nullptr);
        if (bytes >= 8)
            AcctCliGetFeatureAvailable(int32_t(GetWord(r, 4)));
        AcctCliGetPromotionId();
    }

#if VD_TEST_BUILD
    AcctCliSetUiSinkForTest(nullptr);
#endif
    TimeContextDisable();
    PropSetContext(previous);
    PropContextDestroy(context);
    return 0;
}
