// A character client context for the player, NPC and equipment handlers:
// the UI messages they post are copied word by word as they happen (a
// payload lives for the post only), the avatar layer starts with no avatars
// and the items and costume preloads are the test's.
#pragma once

#include <string>
#include <vector>

#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Engine/Agent/AgInt.h"

struct ChNoticeUi {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const ChNoticeUi &) const = default;
};
inline std::ostream &operator<<(std::ostream &out, const ChNoticeUi &m) {
    out << std::hex << "{0x" << m.code << ":";
    for (uint32_t w : m.words)
        out << " " << w;
    return out << "}" << std::dec;
}
using ChNoticeUis = std::vector<ChNoticeUi>;

inline ChNoticeUis *g_chNoticeUi = nullptr;
inline std::vector<uint32_t> *g_chNoticePreloads = nullptr;

// The data word itself for the group and look messages, else the payload's
// words.
inline void ChNoticeRecordUi(uint32_t code, uintptr_t data) {
    const auto *words = reinterpret_cast<const uint32_t *>(data);
    ChNoticeUi m{code, {}};
    switch (code) {
    case UI_MSG_PLAYER_LINK_CHANGED: case UI_MSG_CONTROLLED_LOOK: m.words = {uint32_t(data)}; break;
    case UI_MSG_BUNDLE_DROPPED: m.words.assign(words, words + 1); break;
    case UI_MSG_PLAYER_TITLE: case UI_MSG_BUNDLE_TAKEN: case UI_MSG_AGENT_VALUE: m.words.assign(words, words + 2); break;
    default: m.words = {0xdeadu}; break;
    }
    g_chNoticeUi->push_back(m);
}

class ChNoticeScope : public ChCliScope {
public:
    ChNoticeScope() {
        AvResetAvatarsForTest();
        g_chNoticeUi = &ui;
        g_chNoticePreloads = &preloads;
        m_world = *context->world;
        m_world.postUi = ChNoticeRecordUi;
        context->world = &m_world;
        ChCliEquipSetPreloadForTest([](uint32_t file) { g_chNoticePreloads->push_back(file); });
    }
    ~ChNoticeScope() {
        ChCliEquipSetPreloadForTest(nullptr);
        AgCliSetTablesForTest(nullptr);
        AvResetAvatarsForTest();
        g_chNoticeUi = nullptr;
        g_chNoticePreloads = nullptr;
    }

    // The items the client state knows: {id, item type, file}.
    void SetItems(std::vector<AgCliItemForTest> list) {
        m_items = std::move(list);
        m_tables = {};
        m_tables.items = m_items.data();
        m_tables.itemCount = uint32_t(m_items.size());
        AgCliSetTablesForTest(&m_tables);
    }
    static AgCliItemForTest Item(uint32_t id, uint8_t type, uint32_t file = 0) {
        AgCliItemForTest item{};
        item.itemId = id;
        item.data.file = file;
        item.data.holdKind = type;
        return item;
    }
    ChNoticeUis TakeUi() {
        ChNoticeUis out;
        out.swap(ui);
        return out;
    }
    static std::vector<std::string> TakeAv() {
        std::vector<std::string> calls = AvCalls();
        AvClearCallsForTest();
        return calls;
    }

    ChNoticeUis ui;
    std::vector<uint32_t> preloads;

private:
    ChCliWorld m_world{};
    std::vector<AgCliItemForTest> m_items;
    AgCliTablesForTest m_tables{};
};

inline std::vector<std::string> ChStrings(std::initializer_list<const char *> list) {
    return std::vector<std::string>(list.begin(), list.end());
}
