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
#include "TestSupport/UiMsgRecorder.h"

using ChNoticeUi = UiRow;
using ChNoticeUis = UiRows;

inline std::vector<uint32_t> *g_chNoticePreloads = nullptr;

class ChNoticeScope : public ChCliScope {
public:
    ChNoticeScope() {
        AvResetAvatarsForTest();
        g_chNoticePreloads = &preloads;
        // The group and look messages carry the value itself (by the
        // catalogue); the others their words.
        ui.Words<UI_MSG_BUNDLE_DROPPED>(1)
            .Words<UI_MSG_PLAYER_TITLE>(2)
            .Words<UI_MSG_BUNDLE_TAKEN>(2)
            .Words<UI_MSG_AGENT_VALUE>(2);
        m_world = *context->world;
        m_world.postUi = UiMsgRecorder::PostToCurrent;
        context->world = &m_world;
        ChCliEquipSetPreloadForTest([](uint32_t file) { g_chNoticePreloads->push_back(file); });
    }
    ~ChNoticeScope() {
        ChCliEquipSetPreloadForTest(nullptr);
        AgCliSetTablesForTest(nullptr);
        AvResetAvatarsForTest();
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
    ChNoticeUis TakeUi() { return ui.Take(); }
    static std::vector<std::string> TakeAv() {
        std::vector<std::string> calls = AvCalls();
        AvClearCallsForTest();
        return calls;
    }

    UiMsgRecorder ui;
    std::vector<uint32_t> preloads;

private:
    UiMsgRecorder::Current m_current{&ui};
    ChCliWorld m_world{};
    std::vector<AgCliItemForTest> m_items;
    AgCliTablesForTest m_tables{};
};

inline std::vector<std::string> ChStrings(std::initializer_list<const char *> list) {
    return std::vector<std::string>(list.begin(), list.end());
}
