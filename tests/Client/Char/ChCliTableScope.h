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

struct ChUiMsg {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const ChUiMsg &) const = default;
};
inline std::ostream &operator<<(std::ostream &out, const ChUiMsg &m) {
    out << std::hex << "{0x" << m.code << ":";
    for (uint32_t w : m.words)
        out << " " << w;
    return out << "}" << std::dec;
}
using ChUiMsgs = std::vector<ChUiMsg>;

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

// The payload's length by code: the words each message carries, or -1 for
// the data word itself; buff adds are {agent, the entry's words}.
inline void ChTableRecordUi(uint32_t code, uintptr_t data) {
    const auto *words = reinterpret_cast<const uint32_t *>(data);
    ChUiMsg m{code, {}};
    int n = 0;
    switch (code) {
    case UI_MSG_SKILL_CHARGE_CHANGED: case UI_MSG_SKILLBAR_CHANGED: n = 1; break;
    case UI_MSG_SKILL_CHARGE_GAINED: case UI_MSG_SKILL_FORGOTTEN: case UI_MSG_BUFF_SOURCE_REMOVED:
    case UI_MSG_PET_ADDED: case UI_MSG_PET_AI_MODE_CHANGED: case UI_MSG_PET_VALUE_CHANGED: n = 2; break;
    case UI_MSG_SKILL_LEARNED: case UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED: case UI_MSG_BUFF_TARGET_EXTENDED: n = 3; break;
    case UI_MSG_SKILL_PENDING_CHANGED: case UI_MSG_SKILL_ACTIVE_CHANGED: n = 4; break;
    case UI_MSG_SKILL_RECHARGE_CHANGED: n = 5; break;
    case UI_MSG_BUFF_TARGET_REMOVED: case UI_MSG_PET_REMOVED: case UI_MSG_PET_NAME_CHANGED:
    case UI_MSG_SKILL_REPLACED: n = -1; break;
    case UI_MSG_BUFF_SOURCE_ADDED: case UI_MSG_BUFF_TARGET_ADDED: {
        const auto *added = reinterpret_cast<const ChCliBuffAddedMsg *>(data);
        const auto *entry = static_cast<const uint32_t *>(added->entry);
        m.words.push_back(added->agentId);
        m.words.insert(m.words.end(), entry, entry + (code == UI_MSG_BUFF_SOURCE_ADDED ? 4 : 6));
        break;
    }
    default: break;  // no payload
    }
    if (n < 0)
        m.words.push_back(uint32_t(data));
    else if (n > 0)
        m.words.assign(words, words + n);
    else if (m.words.empty()) {
        EXPECT_EQ(data, 0u) << std::hex << code;
    }
    g_chTableFake->ui.push_back(m);
}

class ChTableScope : public ChCliScope {
public:
    ChTableScope() {
        g_chTableFake = &table;
        m_world = *context->world;
        m_world.postUi = ChTableRecordUi;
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
    ChCliWorld m_world{};
    ChCliSkillWorld m_skillWorld{};
};
