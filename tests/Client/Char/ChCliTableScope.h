// A character client context for the buff, pet and skill tables: the UI
// messages they post are copied word by word as they happen (a payload
// lives for the post only), and the millisecond tick, the instance type,
// skill charge capacities, effect preloads, the avatar layer's action list
// and the skill bar window's client messages are the test's.
#pragma once

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

#include "ChCliFakeWorld.h"
#include "GamePeerCodec.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstApi.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/UiMsgRecorder.h"

using ChUiMsg = UiRow;
using ChUiMsgs = UiRows;

inline uint32_t ChBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The message layer decodes the server's bytes with the character unit's
// layouts and runs their stubs on this thread. 1 while the connection stays.
inline int ChCliDeliverWire(const std::vector<uint8_t> &wire) {
    CharMsgRegisterChannel();
    return GamePeerDeliver(wire);
}

// A game connection without a socket, keyed: the message layer decodes
// into the unit's stubs on this thread, and sends land in its send buffer.
inline MsgConn *ChCliKeyedGameConn() {
    CharMsgRegisterChannel();
    const uint8_t seed[20] = {9};
    MsgConn *conn = MsgConnCreate(nullptr, kCharMsgProtocol, nullptr, 0, nullptr, 20, seed);
    uint8_t reply[22] = {1, 22};
    EXPECT_EQ(MsgConnReceive(conn, reply, 22, nullptr), 1);
    return conn;
}

struct ChSent {
    uint32_t code;
    std::vector<uint32_t> fields;
    bool operator==(const ChSent &) const = default;
};

struct ChTableFake {
    uint32_t now = 50000;
    uint32_t instanceType = 1;
    uint32_t mapId = 0;
    std::map<uint32_t, SkillDef> skills;  // replace the constant table's records
    ChUiMsgs ui;
    std::vector<ChSent> sent;
    std::vector<uint32_t> preloaded;
    std::vector<void (*)()> queued;  // the avatar layer's action list

    ChUiMsgs TakeUi() {
        ChUiMsgs out;
        out.swap(ui);
        return out;
    }
    // Runs the queued calls in order, as the action list reaches them.
    void RunQueued() {
        std::vector<void (*)()> calls;
        calls.swap(queued);
        for (auto call : calls)
            call();
    }
};

inline ChTableFake *g_chTableFake = nullptr;

// Charge capacities: 100 and 300 take charge, every other skill none.
inline uint32_t ChTestCapacity(uint32_t skill) {
    return skill == 100 ? 100 : skill == 300 ? 150 : 0;
}

// The character tables' records flattened: the words each message
// carries (values and messages without data by the catalogue); buff adds
// are {agent, the entry's words}.
inline void ChTableReaders(UiMsgRecorder *r) {
    r->Words<UI_MSG_SKILL_CHARGE_CHANGED>(1)
        .Words<UI_MSG_SKILLBAR_CHANGED>(1)
        .Words<UI_MSG_SKILL_CHARGE_GAINED>(2)
        .Words<UI_MSG_SKILL_FORGOTTEN>(2)
        .Words<UI_MSG_BUFF_SOURCE_REMOVED>(2)
        .Words<UI_MSG_PET_ADDED>(2)
        .Words<UI_MSG_PET_AI_MODE_CHANGED>(2)
        .Words<UI_MSG_PET_VALUE_CHANGED>(2)
        .Words<UI_MSG_SKILL_LEARNED>(3)
        .Words<UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED>(3)
        .Words<UI_MSG_BUFF_TARGET_EXTENDED>(3)
        .Words<UI_MSG_SKILL_PENDING_CHANGED>(4)
        .Words<UI_MSG_SKILL_ACTIVE_CHANGED>(4)
        .Words<UI_MSG_SKILL_RECHARGE_CHANGED>(5)
        .Read<UI_MSG_BUFF_SOURCE_ADDED>([](const ChCliBuffAddedMsg *added) {
            const auto *entry = static_cast<const uint32_t *>(added->entry);
            return UiJoin({{added->agentId}, UiWords(entry, entry + 4)});
        })
        .Read<UI_MSG_BUFF_TARGET_ADDED>([](const ChCliBuffAddedMsg *added) {
            const auto *entry = static_cast<const uint32_t *>(added->entry);
            return UiJoin({{added->agentId}, UiWords(entry, entry + 6)});
        });
}

class ChTableScope : public ChCliScope {
public:
    ChTableScope() {
        g_chTableFake = &table;
        ChTableReaders(&m_ui);
        m_ui.Into(&table.ui);
        m_world = *context->world;
        m_world.postUi = UiMsgRecorder::PostToCurrent;
        context->world = &m_world;
        m_skillWorld = {
            .now = [] { return g_chTableFake->now; },
            .instanceType = [] { return g_chTableFake->instanceType; },
            .chargeCapacity = ChTestCapacity,
            .preloadEffects = [](uint32_t skill) { g_chTableFake->preloaded.push_back(skill); },
            .queueCallback = [](void (*f)()) { g_chTableFake->queued.push_back(f); },
            .send =
                [](uint32_t code, const uint32_t *fields, uint32_t count) {
                    g_chTableFake->sent.push_back({code, std::vector<uint32_t>(fields, fields + count)});
                },
            .mapId = [] { return g_chTableFake->mapId; },
            .skill =
                [](uint32_t id) {
                    const auto found = g_chTableFake->skills.find(id);
                    return found != g_chTableFake->skills.end() ? &found->second : ConstGetSkill(id);
                },
        };
        context->skillWorld = &m_skillWorld;
    }
    ~ChTableScope() { g_chTableFake = nullptr; }

    // The own character, agent 10, controlled.
    void Control() {
        ChCliCharacter *own = SpawnOwn();
        ASSERT_NE(own, nullptr);
        context->controlled = own;
    }

    ChTableFake table;

private:
    UiMsgRecorder m_ui;
    UiMsgRecorder::Current m_current{&m_ui};
    ChCliWorld m_world{};
    ChCliSkillWorld m_skillWorld{};
};
