// A recording host for the guild client's alliance, invitation, event and
// member collections: UI messages are written down as short texts at the
// moment they are posted (their pointers live only that long), and guild
// records 1..5 exist with key 10 + i, allegiance i % 2 and faction points
// 100 * i unless a test changes them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Client/Guild/GuCliMember.h"

struct GuAllyFake {
    std::vector<std::string> ui;
    std::map<uint32_t, GuCliGuildFacts> guilds;
    std::vector<uint32_t> unallied;  // first key word of each guildUnally
    uint32_t ownIndex = 0;

    GuAllyFake() {
        for (uint32_t i = 1; i <= 5; ++i)
            guilds[i] = {{{10 + i, 0, 0, 0}}, i % 2, 100 * i};
    }
    std::string Ui() const {
        std::string out;
        for (const std::string &u : ui)
            out += (out.empty() ? "" : " , ") + u;
        return out;
    }
};

inline GuAllyFake *g_guAllyFake = nullptr;

inline GuildKey GuAllyKey(uint32_t word) {
    return {{word, 0, 0, 0}};
}

inline std::string GuAllyRender(uint32_t code, const uintptr_t *w, uint32_t count) {
    auto n = [&](uint32_t i) { return i < count ? std::to_string(w[i]) : std::string("?"); };
    switch (code) {
    case UI_MSG_GUILD_ALLIANCE_ADD: {
        const auto *e = reinterpret_cast<const GuildAllianceEntry *>(w[0]);
        return "A " + std::to_string(e->key.words[0]) + " " + std::to_string(e->guildIndex);
    }
    case UI_MSG_GUILD_ALLIANCE_REMOVE:
        return "R " + n(0);
    case UI_MSG_GUILD_ALLIANCE_CLEAR:
        return count ? "C with payload" : "C";
    case UI_MSG_GUILD_INVITE_ADD:
        return "IA " + std::to_string(reinterpret_cast<const GuildInviteRecord *>(w[0])->slot);
    case UI_MSG_GUILD_INVITE_REMOVE:
        return "IR " + n(0);
    case UI_MSG_GUILD_EVENT_ADD:
        return "E " + std::to_string(reinterpret_cast<const GuildEventRecord *>(w[0])->id);
    case UI_MSG_GUILD_MEMBER_ADD:
        return "MA " + std::to_string(reinterpret_cast<const GuildMemberView *>(w[0])->slot);
    case UI_MSG_GUILD_MEMBER_REMOVE:
        return "MR " + n(0);
    case UI_MSG_GUILD_MEMBER_UPDATE:
        return "MU " + std::to_string(reinterpret_cast<const GuildMemberView *>(w[0])->slot) + " " + n(1) + " " + n(2);
    default:
        return "? " + std::to_string(code);
    }
}

inline const GuCliHost g_guAllyFakeHost = {
    .postUi = [](uint32_t code, const uintptr_t *words,
                 uint32_t count) { g_guAllyFake->ui.push_back(GuAllyRender(code, words, count)); },
    .guildAt =
        [](uint32_t index, GuCliGuildFacts *facts) {
            auto it = g_guAllyFake->guilds.find(index);
            if (index == 0 || it == g_guAllyFake->guilds.end())
                return 0u;
            *facts = it->second;
            return 1u;
        },
    .guildUnally = [](const GuildKey *key) { g_guAllyFake->unallied.push_back(key->words[0]); },
    .ownGuildIndex = [] { return g_guAllyFake->ownIndex; },
};

// The four collections on the recording host, for one test.
struct GuAllyScope {
    GuAllyFake fake;
    GuCliAllianceState alliance;
    GuCliInviteTable invites;
    GuCliEventList events;
    GuCliMemberTable members;

    GuAllyScope() {
        g_guAllyFake = &fake;
        alliance.host = invites.host = events.host = members.host = &g_guAllyFakeHost;
    }
    ~GuAllyScope() { g_guAllyFake = nullptr; }
    GuAllyScope(const GuAllyScope &) = delete;
    GuAllyScope &operator=(const GuAllyScope &) = delete;

    std::string TakeUi() {
        std::string out = fake.Ui();
        fake.ui.clear();
        return out;
    }
};
