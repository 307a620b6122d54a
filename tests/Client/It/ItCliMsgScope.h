// The item context of ItCliScope with its recording world, and beside it a
// hand-driven agent clock for the item timers, the item unit's tables
// registered and its sends taken by a probe. Messages go in as the loopback game server
// encodes them from its own table of the item layouts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"
#include "Client/It/ItemTimer.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerBoundary.h"
#include "GamePeerItemTable.h"
#include "ItCliScope.h"
#include "TestSupport/TestSupport.h"

namespace itmsg {

using ItWireUi = ItUi;

// The agent clock by hand: timers armed at a due time fire, in due order,
// when Advance passes it.
struct FakeClock {
    struct Timer {
        AgClientTimerFn fn;
        void *owner;
        uint32_t due;
        bool armed;
    };
    uint32_t now = 1000;
    std::vector<Timer *> timers;

    void Advance(uint32_t ms) {
        const uint64_t end = uint64_t(now) + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : timers)
                if (t->armed && t->due <= end && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            now = next->due;
            next->armed = false;
            next->fn(next->owner, next->due);
        }
        now = uint32_t(end);
    }
    uint32_t Armed() const {
        return uint32_t(std::count_if(timers.begin(), timers.end(), [](const Timer *t) { return t->armed; }));
    }
};

struct ItMsgRecord {
    std::vector<std::vector<uint32_t>> sent;  // client records as words
    FakeClock clock;
};
inline ItMsgRecord *g_itRecord = nullptr;

inline AgClientTimer *FakeTimerOf(FakeClock::Timer *t) {
    return reinterpret_cast<AgClientTimer *>(t);
}
inline FakeClock::Timer *FakeTimerFrom(AgClientTimer *t) {
    return reinterpret_cast<FakeClock::Timer *>(t);
}

inline const ItemTimerClock kFakeClock = {
    .now = [] { return g_itRecord->clock.now; },
    .create =
        [](AgClientTimerFn fn, void *owner) {
            auto *t = new FakeClock::Timer{fn, owner, 0, false};
            g_itRecord->clock.timers.push_back(t);
            return FakeTimerOf(t);
        },
    .arm =
        [](AgClientTimer *timer, uint32_t due) {
            FakeTimerFrom(timer)->due = due;
            FakeTimerFrom(timer)->armed = true;
        },
    .cancel = [](AgClientTimer *timer) { FakeTimerFrom(timer)->armed = false; },
    .destroy =
        [](AgClientTimer *timer) {
            auto &timers = g_itRecord->clock.timers;
            timers.erase(std::find(timers.begin(), timers.end(), FakeTimerFrom(timer)));
            delete FakeTimerFrom(timer);
        },
};

// The clock and the send probe, in place from before the item context is
// made until after it is gone (its timers go with it).
class ItMsgSeams {
public:
    explicit ItMsgSeams(ItMsgRecord *rec) {
        ItCliModuleRegister();
        ItCliMsgRegisterChannel();
        g_itRecord = rec;
        ItemTimerSetClockForTest(&kFakeClock);
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_itRecord->sent.push_back(words);
        });
        AvClearCallsForTest();
    }
    ~ItMsgSeams() {
        CharMsgSetSendProbeForTest(nullptr);
        ItemTimerSetClockForTest(nullptr);
        g_itRecord = nullptr;
    }
    ItMsgSeams(const ItMsgSeams &) = delete;
    ItMsgSeams &operator=(const ItMsgSeams &) = delete;
};

// The item context of ItCliScope (its recording world) with the seams.
class Scope {
public:
    std::vector<ItUi> TakeUi() {
        std::vector<ItUi> out;
        out.swap(base.fake.ui);
        return out;
    }
    std::vector<std::vector<uint32_t>> TakeSent() {
        std::vector<std::vector<uint32_t>> out;
        out.swap(rec.sent);
        return out;
    }
    // The item avatar calls since the last take, as "AvItemSetOwner 30 7".
    static std::vector<std::string> TakeAvatarCalls() {
        uint32_t count = 0;
        const AvCallForTest *calls = AvCallsForTest(&count);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < count; ++i) {
            const std::string op = calls[i].op;
            std::string line = op;
            const uint32_t args = op == "AvItemRebuild" || op == "AvItemRemove" ? 1 : 2;
            for (uint32_t a = 0; a < args; ++a)
                line += " " + std::to_string(calls[i].args[a]);
            out.push_back(line);
        }
        AvClearCallsForTest();
        return out;
    }

    ItMsgRecord rec;
    ItMsgSeams seams{&rec};
    ItCliScope base;
};

// A server message built in record form, encoded by the peer's codec from
// its own table and delivered through the game connection's decoder; 1
// while the connection stays.
inline int Deliver(const std::vector<uint8_t> &record) {
    uint32_t code;
    std::memcpy(&code, record.data(), 4);
    return GamePeerDeliverRecord(GamePeerItemLayout(false, code), record);
}

// A message of scalar fields only.
inline int Send(uint32_t code, std::initializer_list<uint32_t> fields) {
    GamePeerRecord r(code);
    for (uint32_t f : fields)
        r.U32(f);
    return Deliver(r.bytes);
}

// 0x165: an item with its general part and details (no code words).
inline int MakeItem(uint32_t id, uint32_t itemType, uint32_t flags = 0, uint32_t quantity = 1, uint32_t fileId = 0x500) {
    GamePeerRecord r(0x165);
    r.U32(id).U32(fileId).U32(itemType).U32(0).U32(0).U32(0).U32(0).U32(flags).U32(10);
    r.U32(0x1234).U32(quantity).Wstr(u"\x0108\x0109", 64).U32(0);
    return Deliver(r.bytes);
}

}  // namespace itmsg
