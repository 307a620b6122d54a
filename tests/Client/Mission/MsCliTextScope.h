// A mission context for the texts, feats and tournaments tests: the
// recording world with the payloads of their UI messages read out, and a
// seam with the clocks, the client messages, the party's match state and a
// team table the test sets.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Client/Char/ChCliChat.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "GamePeerBoundary.h"
#include "GamePeerMsnTable.h"
#include "MsCliScope.h"

// Feeds the mission text code with server records, clocks and team lookups a test chooses, and
// keeps what that code posts and sends. A MsCliTextScope points g_msCliTextFake at its own fake,
// then installs a world whose postUi is the recorder and a seam whose lambdas read the fake. A
// test sets the fake's fields, delivers records, then takes the posts or sent messages, which also
// empties them. Everything goes through that one global pointer, so one scope may be in use at a
// time and the recorder must not run once it is null.
struct MsCliTextPost {
    uint32_t code;
    std::u16string text;  // the first text of the payload, if any
    std::u16string second;
    std::vector<uint32_t> words;  // the payload's numbers
    bool operator==(const MsCliTextPost &) const = default;
};

// The maps start empty and the own party is 0, so both team lookups fail until a test fills them.
struct MsCliTextFake {
    uint32_t ms = 5000;
    uint32_t seconds = 100000;
    uint32_t mapType = 0;
    // One string per client message, its number first: send147(5, 1) leaves "147 5 1".
    std::vector<std::string> sent;
    uint32_t ownParty = 0;
    uint32_t matchHold = 0, matchActive = 0, ownPartyFlag = 0;
    std::map<uint32_t, uint32_t> groupByKey;  // team key -> group
    std::map<uint32_t, uint32_t> keyByParty;  // party id -> team key
    std::vector<MsCliTextPost> posts;
};
inline MsCliTextFake *g_msCliTextFake = nullptr;

// A server message in record form through the peer's codec; 1 while the
// connection stays.
inline int MsCliTextDeliver(const GamePeerRecord &r) {
    // The record's first four bytes are its message code, which picks the layout; memcpy reads
    // them whatever the buffer's alignment.
    uint32_t code = 0;
    std::memcpy(&code, r.bytes.data(), 4);
    return GamePeerDeliverRecord(GamePeerMsnLayout(false, code), r.bytes);
}

// A null text and an empty one are recorded alike, so a test cannot tell them apart from a post.
inline std::u16string MsCliTextOrEmpty(const char16_t *text) {
    return text ? std::u16string(text) : std::u16string();
}

inline void MsCliTextRecordPost(uint32_t code, uintptr_t data) {
    MsCliTextPost post{code, {}, {}, {}};
    const auto *words = reinterpret_cast<const uint32_t *>(data);
    switch (code) {
    case UI_MSG_SCREEN_MESSAGE: {
        const auto *n = reinterpret_cast<const ChCliScreenMessageMsg *>(data);
        post.text = MsCliTextOrEmpty(n->first);
        post.second = MsCliTextOrEmpty(n->second);
        // The float is reduced to 1 when it is exactly -1 and 0 otherwise, so the whole payload
        // compares as integers.
        post.words = {n->byteValue, n->value == -1.0f ? 1u : 0u, n->word};
        break;
    }
    case UI_MSG_DIALOG_TEXT:
    case UI_MSG_MISSION_SERVER_TEXT:
        // The payload is a pointer to the text pointer, hence the two levels.
        post.text = MsCliTextOrEmpty(*reinterpret_cast<const char16_t *const *>(data));
        break;
    case UI_MSG_FEATS_READY:
    case UI_MSG_TOURNAMENT_MATCHES:
        post.words = {words[0], words[1]};
        break;
    case UI_MSG_TOURNAMENT_NOTICE: {
        const auto *n = reinterpret_cast<const MsCliTournNotice *>(data);
        post.text = MsCliTextOrEmpty(n->text);
        post.words = {n->priority, n->tournament, n->seconds};
        break;
    }
    // Other codes are recorded by code alone, so an unexpected post still breaks a comparison and
    // its payload is never read.
    default:
        break;
    }
    g_msCliTextFake->posts.push_back(post);
}

inline const MsCliTextSeam kMsCliTextFakeSeam{
    .nowMs = [] { return g_msCliTextFake->ms; },
    .nowSeconds = [] { return g_msCliTextFake->seconds; },
    .mapType = [] { return g_msCliTextFake->mapType; },
    .send147 =
        [](uint32_t a, uint32_t b) {
            g_msCliTextFake->sent.push_back("147 " + std::to_string(a) + " " + std::to_string(b));
        },
    .send157 =
        [](uint32_t t, uint32_t list, uint32_t value) {
            g_msCliTextFake->sent.push_back("157 " + std::to_string(t) + " " + std::to_string(list) + " " +
                                            std::to_string(value));
        },
    .ownPartyId = [] { return g_msCliTextFake->ownParty; },
    .matchHold = [] { return g_msCliTextFake->matchHold; },
    .matchActive = [] { return g_msCliTextFake->matchActive; },
    .ownPartyFlag = [] { return g_msCliTextFake->ownPartyFlag; },
    .teamByKey =
        [](uint32_t key, uint32_t *group) {
            // A key filed with group 0 answers 1 and writes 0, while an unknown key answers 0 and
            // leaves *group untouched; the tests use both.
            const auto at = g_msCliTextFake->groupByKey.find(key);
            if (at == g_msCliTextFake->groupByKey.end())
                return 0u;
            *group = at->second;
            return 1u;
        },
    .teamKeyOfParty =
        [](uint32_t party, uint32_t *key) {
            const auto at = g_msCliTextFake->keyByParty.find(party);
            if (at == g_msCliTextFake->keyByParty.end())
                return 0u;
            *key = at->second;
            return 1u;
        },
};

class MsCliTextScope {
public:
    MsCliTextScope() {
        MsnMsgRegisterChannel();
        g_msCliTextFake = &fake;
        // A copy, so that only this scope's postUi differs from the shared recording world.
        world = kMsCliRecordingWorld;
        world.postUi = MsCliTextRecordPost;
        MsCliSetWorldForTest(&world);
        MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
    }
    ~MsCliTextScope() { g_msCliTextFake = nullptr; }
    // The global, the installed world and the recorder all refer to this very object, so a copy
    // would leave them pointing at the first one.
    MsCliTextScope(const MsCliTextScope &) = delete;
    MsCliTextScope &operator=(const MsCliTextScope &) = delete;

    std::vector<MsCliTextPost> TakePosts() {
        std::vector<MsCliTextPost> out;
        out.swap(fake.posts);
        return out;
    }
    std::vector<std::string> TakeSent() {
        std::vector<std::string> out;
        out.swap(fake.sent);
        return out;
    }
    // Declared first, so it is built before the constructor body installs the world and the seam,
    // and is destroyed last.
    MsCliScope scope;
    MsCliTextFake fake;
    MsCliWorld world{};
};
