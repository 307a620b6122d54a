// The agent message handlers (server codes 31-48) fed decoded records of any
// values, after a few valid spawns, with frames of the display clock in
// between. Whatever the fields hold, a handler must apply the message or
// drop it: no assertion, no read outside the record, no unbounded
// allocation (agent ids above the limit are refused).
//
// Input: a sequence of steps. A byte of 0xF0 or more is a frame of
// (byte & 15) * 16 ms; any other byte b picks code 31 + b % 18, whose record
// follows: for every code but 31 and 32 one byte for the agent id (mod 8,
// so that the spawned agents are hit), then the rest of the record's bytes
// as they come (zeros when the input ends).
// Seeds: fuzz/make_ag_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgInt.h"
#include "Net/Msg/MsgApi.h"

namespace {

void Ignore(const AgEventFields *) {}

AgEventHandler Create(uint32_t, uint32_t, uint32_t *data) {
    *data = 0;
    return Ignore;
}

const MsgChannel *Channel() {
    static const MsgChannel *channel = [] {
        AgModuleRegister();
        AgMsgRegister();
        return MsgChannelAcquire(0, 0, nullptr);
    }();
    return channel;
}

void Deliver(const MsgLayout *layout, const std::vector<uint8_t> &record) {
    // Exactly the record's size, so a read past it is the sanitizer's.
    std::vector<uint8_t> copy(record);
    layout->handler(copy.data(), nullptr);
}

std::vector<uint8_t> Record(uint32_t code, uint32_t size) {
    std::vector<uint8_t> r(size);
    memcpy(r.data(), &code, 4);
    return r;
}

void Put(std::vector<uint8_t> *r, uint32_t at, const void *value) {
    memcpy(r->data() + at, value, 4);
}

void SpawnStill(const MsgLayout *layout, uint32_t size, uint32_t id, float x, uint32_t type) {
    std::vector<uint8_t> r = Record(33, size);
    const float y = 1000, one = 1, speed = 200, radius = 10;
    const float none = __builtin_huge_valf();
    Put(&r, 4, &id);
    Put(&r, 12, &type);
    Put(&r, 20, &x);
    Put(&r, 24, &y);
    Put(&r, 32, &one);      // facing x
    Put(&r, 44, &speed);
    Put(&r, 48, &one);      // modifier
    Put(&r, 52, &radius);
    for (uint32_t at : {88u, 92u, 104u, 108u})  // goal and destination: none
        Put(&r, at, &none);
    Deliver(layout, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 16))
        return 0;
    const MsgChannel *channel = Channel();
    if (!channel)
        abort();
    CPropContext *context = PropContextCreate(0);
    PropSetContext(context);
    AgRegisterType(1, Create);
    AgRegisterType(2, Create);
    const float rect[4] = {0, 0, 10000, 10000};
    AgSetWorldRect(rect);
    const MsgLayout *spawn = MsgChannelRecvLayout(channel, 33);
    const uint32_t spawnSize = MsgLayoutRecordSize(spawn->desc, spawn->count, kMsgFieldLimitLarge);
    for (uint32_t id = 1; id <= 4; ++id)
        SpawnStill(spawn, spawnSize, id, 1000.0f * float(id), 1 + id % 2);

    size_t at = 0;
    while (at < size) {
        const uint8_t b = data[at++];
        if (b >= 0xF0) {
            AgTick((b & 15) * 16);
            continue;
        }
        const uint32_t code = 31 + b % 18;
        const MsgLayout *layout = MsgChannelRecvLayout(channel, code);
        if (!layout)
            abort();
        const uint32_t bytes = MsgLayoutRecordSize(layout->desc, layout->count, kMsgFieldLimitLarge);
        std::vector<uint8_t> r = Record(code, bytes);
        uint32_t field = 4;
        if (code != 31 && code != 32 && at < size) {
            const uint32_t id = data[at++] % 8;
            Put(&r, 4, &id);
            field = 8;
        }
        for (; field < bytes && at < size; ++field)
            r[field] = data[at++];
        Deliver(layout, r);
    }
    AgRemoveAll(1);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
