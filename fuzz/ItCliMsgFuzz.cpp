// The item unit's stubs and handlers fed sequences of item server messages
// that the loopback game server's codec builds from its own table of the
// item layouts, after an opening that makes an inventory with bags and a
// few items, so that the messages meet records often. A handler must apply
// the message or drop it: no assertion, no read outside the record, no
// unbounded allocation, and the connection stays.
//
// Input: a sequence of steps. A byte of 0xFF advances the agent clock by
// the next word's low 23 bits (ms); any other byte b picks server message
// b % 56 of the table, whose fields follow: scalars as numbers (a top byte
// of 0xA5 keeps the low byte, so the opening's items, owners and bags are
// met), strings a length byte then their characters, arrays and groups a
// count byte then their elements. Seeds: fuzz/make_itcli_msg_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "ChCliFuzzScope.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItemTimer.h"
#include "GamePeerItemTable.h"

namespace {

#if VD_TEST_BUILD
// Reads every word of a broadcast, so a payload read past its end is the
// sanitizer's.
volatile uint32_t g_itFuzzSink;
uint32_t g_itFuzzNow;

struct ItFuzzTimer {
    AgClientTimerFn fn;
    void *owner;
    uint32_t due;
    bool armed;
};
std::vector<ItFuzzTimer *> g_itFuzzTimers;

const ItemTimerClock kItFuzzClock = {
    .now = [] { return g_itFuzzNow; },
    .create =
        [](AgClientTimerFn fn, void *owner) {
            g_itFuzzTimers.push_back(new ItFuzzTimer{fn, owner, 0, false});
            return reinterpret_cast<AgClientTimer *>(g_itFuzzTimers.back());
        },
    .arm =
        [](AgClientTimer *t, uint32_t due) {
            reinterpret_cast<ItFuzzTimer *>(t)->due = due;
            reinterpret_cast<ItFuzzTimer *>(t)->armed = true;
        },
    .cancel = [](AgClientTimer *t) { reinterpret_cast<ItFuzzTimer *>(t)->armed = false; },
    .destroy =
        [](AgClientTimer *t) {
            for (size_t i = 0; i < g_itFuzzTimers.size(); ++i)
                if (g_itFuzzTimers[i] == reinterpret_cast<ItFuzzTimer *>(t)) {
                    g_itFuzzTimers.erase(g_itFuzzTimers.begin() + long(i));
                    break;
                }
            delete reinterpret_cast<ItFuzzTimer *>(t);
        },
};

void ItFuzzAdvance(uint32_t ms) {
    const uint64_t end = uint64_t(g_itFuzzNow) + ms;
    for (;;) {
        ItFuzzTimer *next = nullptr;
        for (ItFuzzTimer *t : g_itFuzzTimers)
            if (t->armed && t->due <= end && (!next || t->due < next->due))
                next = t;
        if (!next)
            break;
        g_itFuzzNow = next->due;
        next->armed = false;
        next->fn(next->owner, next->due);
    }
    g_itFuzzNow = uint32_t(end);
}

const ItCliWorld kItFuzzWorld = {
    .postUi =
        [](uint32_t, const uint32_t *words, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i)
                g_itFuzzSink = g_itFuzzSink + words[i];
        },
    .queueFiles =
        [](uint32_t count, const uint32_t *ids, uint32_t) {
            for (uint32_t i = 0; i < count; ++i)
                g_itFuzzSink = g_itFuzzSink + ids[i];
        },
    .addDownloadCallback = [](uint32_t (*)()) {},
    .removeDownloadCallback = [](uint32_t (*)()) {},
    .rebuildItemAvatar = [](uint32_t) {},
    .compositeItemChanged = [](uint32_t) {},
    .compositeManifestAdd = [](uint32_t fileId, CArray<uint32_t> *files) { ArrayPush(files, fileId); },
};
#endif

// One message of the table from the input, in record form.
std::vector<uint8_t> ItFuzzRecord(const GamePeerCharEntry &entry, ChCliFuzzInput *in) {
    GamePeerRecord r(entry.code);
    const std::vector<std::string> fields = GamePeerFields(entry.notation);
    uint32_t groupAt = uint32_t(fields.size());
    for (uint32_t i = 0; i < fields.size(); ++i) {
        const std::string &f = fields[i];
        if (f.rfind("wstr<", 0) == 0) {
            std::u16string text;
            const uint32_t n = in->Byte() % GamePeerFieldMax(f);
            for (uint32_t c = 0; c < n; ++c)
                text.push_back(char16_t(in->Word() % 0xFFFF + 1));
            r.Wstr(text, GamePeerFieldMax(f));
        } else if (f.rfind("count<=", 0) == 0) {
            std::vector<uint32_t> elements(in->Byte() % (GamePeerFieldMax(f) + 1));
            for (uint32_t &e : elements)
                e = in->Number();
            r.Array4(elements, GamePeerFieldMax(f));
            ++i;  // the data
        } else if (f.rfind("group<=", 0) == 0) {
            groupAt = i;
            break;
        } else {
            r.U32(in->Number());
        }
    }
    if (groupAt < fields.size()) {
        const uint32_t rows = in->Byte() % (GamePeerFieldMax(fields[groupAt]) + 1);
        r.U32(rows);
        for (uint32_t row = 0; row < rows; ++row)
            for (uint32_t i = groupAt + 1; i < fields.size(); ++i)
                r.U32(in->Number());
    }
    return r.bytes;
}

// The codec writes each field at its width; a message it refuses is not
// sent.
void ItFuzzDeliver(const std::vector<uint8_t> &record) {
    uint32_t code;
    std::memcpy(&code, record.data(), 4);
    const std::vector<uint8_t> wire = GamePeerItemLayout(false, code)->Encode(record);
    if (!wire.empty() && GamePeerDeliver(wire) != 1)
        abort();  // a well-formed item message stopped the connection
}

void ItFuzzScalars(uint32_t code, std::initializer_list<uint32_t> fields) {
    GamePeerRecord r(code);
    for (uint32_t f : fields)
        r.U32(f);
    ItFuzzDeliver(r.bytes);
}

// Items 1..6, an own inventory of owner 7 with two carried bags (ids 2,
// 3), an equipment bag (4) and a storage bag (5), and another owner's (8).
void ItFuzzOpening() {
    for (uint32_t id = 1; id <= 6; ++id) {
        GamePeerRecord r(0x165);
        r.U32(id).U32(0x80000100 + id).U32(id == 3 ? 3 : id).U32(0).U32(0).U32(id).U32(1).U32(id == 5 ? 0x200000 : 0);
        r.U32(10).U32(id).U32(id).Wstr(u"\x0108", 64).U32(1).U32(0x25B00003);
        ItFuzzDeliver(r.bytes);
    }
    ItFuzzScalars(0x147, {7, 0});
    ItFuzzScalars(0x147, {8, 1});
    ItFuzzScalars(0x142, {7, 1, 0, 2, 10, 0});
    ItFuzzScalars(0x142, {7, 1, 1, 3, 5, 0});
    ItFuzzScalars(0x142, {7, 2, 0, 4, 9, 0});
    ItFuzzScalars(0x142, {7, 4, 8, 5, 20, 0});
    ItFuzzScalars(0x141, {7, 1, 2, 0});
    ItFuzzScalars(0x141, {7, 2, 4, 0});
}

struct ItFuzzScope {
    ItFuzzScope() : previous(PropGetContext()) {
        static const bool registered = [] {
            ItCliModuleRegister();
            ItCliMsgRegisterChannel();
            return true;
        }();
        (void)registered;
#if VD_TEST_BUILD
        ItemTimerSetClockForTest(&kItFuzzClock);
#endif
        prop = PropContextCreate(0);
        PropSetContext(prop);
#if VD_TEST_BUILD
        ItCliSetWorldForTest(&kItFuzzWorld);
#endif
    }
    ~ItFuzzScope() {
        PropSetContext(previous);
        PropContextDestroy(prop);
#if VD_TEST_BUILD
        ItemTimerSetClockForTest(nullptr);
#endif
    }
    CPropContext *previous;
    CPropContext *prop = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1 << 14))
        return 0;
    const ItFuzzScope scope;
    ItFuzzOpening();
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerItemTable(false, &count);
    ChCliFuzzInput in{data, size};
    while (in.at < in.size) {
        const uint32_t pick = in.Byte();
        if (pick == 0xFF) {
#if VD_TEST_BUILD
            ItFuzzAdvance(in.Word() & 0x7FFFFF);
#else
            in.Word();
#endif
            continue;
        }
        ItFuzzDeliver(ItFuzzRecord(table[pick % count], &in));
    }
    return 0;
}
