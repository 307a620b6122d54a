// The item unit under a busy inventory session.
//
// References and goals:
//   - BM_ItCliMsgDecode against BM_ItCliMsgSwitch: a window of 50,000 item
//     server messages of a busy inventory session (items moved between bag
//     slots and back, equipped and taken off, weapon sets set and cleared,
//     gold in and out, stacks and prices changing, loot made with its
//     details, placed, taken out and destroyed) decoded by the message
//     layer with the unit's layouts and run through its stubs into the real
//     handlers, beside a switch over the code of the same decoded records
//     calling the same handlers. Reported: messages per second of each; the
//     ratio is what decoding and the table cost over the handlers. The
//     window leaves the inventory as it found it, so every pass does the
//     same work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerItemTable.h"
#include "Net/Msg/MsgPriv.h"

namespace {

constexpr uint32_t kItBenchMessages = 50000;
constexpr uint32_t kItBenchOwner = 7;
constexpr uint32_t kItBenchBags = 4;       // carried bags 0..3, ids 1..4
constexpr uint32_t kItBenchSlots = 20;     // slots a bag
constexpr uint32_t kItBenchItems = 60;     // items 1..60, the first 60 slots
constexpr uint32_t kItBenchEquipBag = 9;   // the equipment bag's id
constexpr uint32_t kItBenchLootFirst = 500;

struct ItBenchMix {
    std::vector<std::vector<uint32_t>> opening;  // records, in order
    std::vector<std::vector<uint32_t>> records;  // the window
    std::vector<uint8_t> wire;                   // the window's bytes
};

std::vector<uint32_t> ItBenchWords(const GamePeerRecord &r) {
    std::vector<uint32_t> w(r.bytes.size() / 4);
    std::memcpy(w.data(), r.bytes.data(), w.size() * 4);
    return w;
}

GamePeerRecord ItBenchItem(uint32_t id, uint32_t itemType, uint32_t quantity) {
    GamePeerRecord r(0x165);
    r.U32(id).U32(0x700 + id).U32(itemType).U32(0).U32(0).U32(0).U32(0).U32(0).U32(10);
    r.U32(id).U32(quantity).Wstr(u"\x0108\x0109", 64).U32(2).U32(0x25B00003).U32(0x28F00021);
    return r;
}

GamePeerRecord ItBenchScalars(uint32_t code, std::initializer_list<uint32_t> fields) {
    GamePeerRecord r(code);
    for (uint32_t f : fields)
        r.U32(f);
    return r;
}

const ItBenchMix &ItBenchSession() {
    static const ItBenchMix mix = [] {
        ItBenchMix m;
        auto open = [&](const GamePeerRecord &r) { m.opening.push_back(ItBenchWords(r)); };
        auto add = [&](const GamePeerRecord &r) {
            uint32_t code;
            std::memcpy(&code, r.bytes.data(), 4);
            const std::vector<uint8_t> wire = GamePeerItemLayout(false, code)->Encode(r.bytes);
            m.wire.insert(m.wire.end(), wire.begin(), wire.end());
            m.records.push_back(ItBenchWords(r));
        };
        open(ItBenchScalars(0x147, {kItBenchOwner, 0}));
        for (uint32_t b = 0; b < kItBenchBags; ++b)
            open(ItBenchScalars(0x142, {kItBenchOwner, 1, b, b + 1, kItBenchSlots, 0}));
        open(ItBenchScalars(0x142, {kItBenchOwner, 2, 0, kItBenchEquipBag, 9, 0}));
        for (uint32_t id = 1; id <= kItBenchItems; ++id) {
            // Swords (main hand) and shields (off hand) among the rest.
            open(ItBenchItem(id, id % 3 == 0 ? 2 : id % 3 == 1 ? 24 : 11, 5));
            open(ItBenchScalars(0x141, {kItBenchOwner, id, 1 + (id - 1) / kItBenchSlots, (id - 1) % kItBenchSlots}));
        }
        // Items 1..60 fill bags 1..3; bag 4 is free room.
        std::mt19937 random(41);
        const auto draw = [&random](uint32_t n) { return uint32_t(random() % n); };
        uint32_t loot = kItBenchLootFirst;
        while (m.records.size() + 4 <= kItBenchMessages) {
            const uint32_t id = 1 + draw(kItBenchItems);
            const uint32_t bag = 1 + (id - 1) / kItBenchSlots, slot = (id - 1) % kItBenchSlots;
            const uint32_t free = draw(kItBenchSlots);
            switch (draw(8)) {
            case 0:
            case 1:  // moved to the free bag and back
                add(ItBenchScalars(0x14e, {kItBenchOwner, id, 4, free}));
                add(ItBenchScalars(0x14e, {kItBenchOwner, id, bag, slot}));
                break;
            case 2:  // equipped in its hand and back
                if (id % 3 == 2) {
                    add(ItBenchScalars(0x14e, {kItBenchOwner, id, 4, free}));
                    add(ItBenchScalars(0x14e, {kItBenchOwner, id, bag, slot}));
                } else {
                    add(ItBenchScalars(0x14e, {kItBenchOwner, id, kItBenchEquipBag, id % 3 == 0 ? 0u : 1u}));
                    add(ItBenchScalars(0x14e, {kItBenchOwner, id, bag, slot}));
                }
                break;
            case 3:  // a weapon set filled and cleared
                add(ItBenchScalars(0x14a, {kItBenchOwner, 1 + draw(3), 3 * (1 + draw(20)), 0}));
                add(ItBenchScalars(0x14b, {kItBenchOwner, 1}));
                add(ItBenchScalars(0x14b, {kItBenchOwner, 0}));
                break;
            case 4: {  // gold in and out
                const uint32_t amount = 1 + draw(1000);
                add(ItBenchScalars(0x143, {kItBenchOwner, amount}));
                add(ItBenchScalars(0x152, {kItBenchOwner, amount}));
                break;
            }
            case 5:  // a stack and a price
                add(ItBenchScalars(0x13c, {id, 1 + draw(250)}));
                add(ItBenchScalars(0x159, {id, draw(10000)}));
                break;
            default:  // loot: made, placed, taken out, destroyed
                add(ItBenchItem(loot, 11, 1));
                add(ItBenchScalars(0x141, {kItBenchOwner, loot, 4, free}));
                add(ItBenchScalars(0x150, {kItBenchOwner, loot}));
                add(ItBenchScalars(0x161, {0, loot}));
                ++loot;
                break;
            }
        }
        while (m.records.size() < kItBenchMessages)
            add(ItBenchScalars(0x13c, {1, 5}));
        return m;
    }();
    return mix;
}

const char16_t *ItBenchText(const uint32_t *w) {
    return reinterpret_cast<const char16_t *>(w);
}

// The reference: the decoded record's fields to the same handlers, by code.
void ItBenchSwitch(const uint32_t *w) {
    switch (w[0]) {
    case 0x13c: ItCliOnMsg13c(w[1], w[2]); break;
    case 0x141: ItCliOnMsg141(w[1], w[2], w[3], w[4]); break;
    case 0x143: ItCliOnMsg143(w[1], w[2]); break;
    case 0x147: ItCliOnMsg147(w[1], w[2]); break;
    case 0x142: ItCliOnMsg142(w[1], w[2], w[3], w[4], w[5], w[6]); break;
    case 0x14a: ItCliOnMsg14a(w[1], w[2], w[3], w[4]); break;
    case 0x14b: ItCliOnMsg14b(w[1], w[2]); break;
    case 0x14e: ItCliOnMsg14e(w[1], w[2], w[3], w[4]); break;
    case 0x150: ItCliOnMsg150(w[1], w[2]); break;
    case 0x152: ItCliOnMsg152(w[1], w[2]); break;
    case 0x159: ItCliOnMsg159(w[1], w[2]); break;
    case 0x161: ItCliOnMsg161(w[1], w[2]); break;
    case 0x165: {
        // The record's group of code words: a count, then the words.
        const CharMsgGroupRows codes{w[12 + 64 / 2], 1, w + 12 + 64 / 2 + 1};
        ItCliOnMsg165(w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], ItBenchText(w + 12),
                      &codes);
        break;
    }
    default: break;
    }
}

// UI messages posted, to show the handlers at work (reported per pass).
uint64_t g_itBenchPosts = 0;

const ItCliWorld kItBenchWorld = {
    .postUi = [](uint32_t, const uint32_t *, uint32_t) { ++g_itBenchPosts; },
    .queueFiles = [](uint32_t, const uint32_t *, uint32_t) {},
    .addDownloadCallback = [](uint32_t (*)()) {},
    .removeDownloadCallback = [](uint32_t (*)()) {},
    .rebuildItemAvatar = [](uint32_t) {},
    .compositeItemChanged = [](uint32_t) {},
    .compositeManifestAdd = [](uint32_t, CArray<uint32_t> *) {},
};

// The opening's inventory as the window must leave it: three full bags, an
// empty fourth, no gold, no loot left.
bool ItBenchInventoryAsOpened() {
    return ItCliGetPlayerInventory() == kItBenchOwner && ItCliBagGetUsedSlots(0) == kItBenchSlots &&
           ItCliBagGetUsedSlots(2) == kItBenchSlots && ItCliBagGetUsedSlots(3) == 0 && ItCliGetGoldCharacter() == 0 &&
           ItCliItemExists(kItBenchLootFirst) == 0;
}

// An item context with the session's opening, current while it lives,
// whose window messages and downloads go nowhere.
class ItBenchScope {
public:
    ItBenchScope() {
        ItCliModuleRegister();
        ItCliMsgRegisterChannel();
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        ItCliSetWorldForTest(&kItBenchWorld);
        for (const std::vector<uint32_t> &r : ItBenchSession().opening)
            ItBenchSwitch(r.data());
    }
    ~ItBenchScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    ItBenchScope(const ItBenchScope &) = delete;
    ItBenchScope &operator=(const ItBenchScope &) = delete;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

MsgConn *ItBenchGameConn() {
    const uint8_t seed[20] = {3};
    MsgConn *conn = MsgConnCreate(nullptr, kCharMsgProtocol, nullptr, 0, nullptr, 20, seed);
    uint8_t reply[22] = {1, 22};
    MsgConnReceive(conn, reply, 22, nullptr);
    return conn;
}

void BM_ItCliMsgDecode(benchmark::State &state) {
    const ItBenchMix &mix = ItBenchSession();
    ItBenchScope scope;
    MsgConn *conn = ItBenchGameConn();
    g_itBenchPosts = 0;
    for (auto _ : state) {
        conn->reader.next = mix.wire.data();
        conn->reader.end = mix.wire.data() + mix.wire.size();
        if (MsgConnDecode(conn, nullptr) != 1 || conn->reader.next != conn->reader.end)
            state.SkipWithError("the window did not decode whole");
    }
    if (!ItBenchInventoryAsOpened())
        state.SkipWithError("the session did not leave the inventory as it found it");
    state.counters["ui_per_pass"] = double(g_itBenchPosts) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kItBenchMessages);
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_ItCliMsgDecode)->Unit(benchmark::kMillisecond);

void BM_ItCliMsgSwitch(benchmark::State &state) {
    const ItBenchMix &mix = ItBenchSession();
    ItBenchScope scope;
    g_itBenchPosts = 0;
    for (auto _ : state) {
        for (const std::vector<uint32_t> &r : mix.records)
            ItBenchSwitch(r.data());
    }
    if (!ItBenchInventoryAsOpened())
        state.SkipWithError("the session did not leave the inventory as it found it");
    state.counters["ui_per_pass"] = double(g_itBenchPosts) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kItBenchMessages);
}
BENCHMARK(BM_ItCliMsgSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
