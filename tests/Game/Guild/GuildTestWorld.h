// A guild client world for the guild windows' tests: the records it sends
// are kept, and the request results it posts reach the guild requests at
// once, as the guild window passes them on; the requests' reports (chat
// lines, sounds, message dialogs) are recorded.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Client/Guild/GuCliInt.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"

struct TxWorld {
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::pair<uint32_t, std::u16string>> chat;
    std::vector<std::u16string> dialogs;
    std::vector<std::u16string> sounds;
};
inline TxWorld *g_tx = nullptr;

// The guild window hears 0x100000dc and completes the request: the test's
// world does the same, at the moment the guild client posts it.
inline const GuCliWorld &TxGuildWorld() {
    static const GuCliWorld world = {
        .postUi =
            [](uint32_t code, const uintptr_t *words, uint32_t count) {
                if (code == UI_MSG_GUILD_REQUEST_RESULT && count >= 2)
                    GuildTransactionOnResult({uint32_t(words[0]), uint32_t(words[1])});
            },
        .send =
            [](uint32_t size, const MsgRecord *record) {
                const auto *bytes = reinterpret_cast<const uint8_t *>(record);
                g_tx->sent.emplace_back(bytes, bytes + size);
            },
        .postText = [](uint32_t, const char16_t *) {},
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return 1000u; },
    };
    return world;
}

inline const GuildTxServices kRecording = {
    [](uint32_t channel, const char16_t *text) { g_tx->chat.emplace_back(channel, text); },
    [](const char16_t *name, uint32_t) { g_tx->sounds.emplace_back(name); },
    [](HFrame, uint32_t, const char16_t *text, uint32_t, uint32_t) -> HFrame {
        g_tx->dialogs.emplace_back(text);
        return 0;
    },
};


// A sent record read back: a 32-bit word at a byte offset (from the end
// when negative), and whether the name's UTF-16 code units appear in it.
inline uint32_t SentWord(const std::vector<uint8_t> &record, int offset) {
    uint32_t word = 0;
    std::memcpy(&word, record.data() + (offset < 0 ? record.size() + offset : size_t(offset)), 4);
    return word;
}
inline bool SentHasName(const std::vector<uint8_t> &record, const std::u16string &name) {
    std::vector<uint8_t> bytes(name.size() * 2);
    std::memcpy(bytes.data(), name.data(), bytes.size());
    return std::search(record.begin(), record.end(), bytes.begin(), bytes.end()) != record.end();
}
