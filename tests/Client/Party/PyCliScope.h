// A party client context, current for one scope, whose world is a fake:
// UI messages, client records, avatar refreshes and chat lines are
// recorded, and tournaments are answered from a table.
#pragma once

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Party/PyCliInt.h"

// One posted message. The words are copied out of the caller's array, and the equality lets a test
// compare a whole sequence of messages at once.
struct PyUi {
    uint32_t code;
    std::vector<uintptr_t> words;
    bool operator==(const PyUi &other) const = default;
};

// Lets a failed comparison print the messages in readable form, with the code in hex and the words
// in decimal.
inline std::ostream &operator<<(std::ostream &out, const PyUi &ui) {
    out << std::hex << "0x" << ui.code << std::dec << " {";
    for (uintptr_t w : ui.words)
        out << " " << w;
    return out << " }";
}

struct PyFakeWorld {
    std::vector<PyUi> ui;
    std::vector<std::vector<uint32_t>> sent;  // client records as words
    std::vector<uint32_t> avatars;            // agent ids; ~0u = all of them
    std::vector<uint32_t> chatChannels;
    std::map<uint32_t, uint32_t> tournaments;  // id -> state value
    uint32_t noticeRebuilds = 0;
    uint32_t mapId = 877;  // no map

    std::vector<uint32_t> UiCodes() const {
        std::vector<uint32_t> codes;
        for (const PyUi &u : ui)
            codes.push_back(u.code);
        return codes;
    }
    void Clear() {
        ui.clear();
        sent.clear();
        avatars.clear();
        chatChannels.clear();
    }
};

// The callbacks in the table capture nothing, so they reach the current recordings through this
// pointer. It is set only while a scope lives, and only one scope may live at a time.
inline PyFakeWorld *g_pyFake = nullptr;

// One table serves all scopes, because each callback reads g_pyFake when it is called and not when
// the table is built.
inline const PyCliWorld &PyFakeTable() {
    static const PyCliWorld table = {
        .postUi = [](uint32_t code, const uintptr_t *words,
                     uint32_t count) { g_pyFake->ui.push_back({code, std::vector<uintptr_t>(words, words + count)}); },
        .send =
            [](uint32_t size, const MsgRecord *record) {
                // The size is rounded up to whole words, so 5 bytes take 2 words. The vector
                // starts zeroed, so padding bytes read as 0.
                std::vector<uint32_t> words((size + 3) / 4);
                std::memcpy(words.data(), record, size);
                g_pyFake->sent.push_back(words);
            },
        .avatarPartyChanged = [](uint32_t agentId) { g_pyFake->avatars.push_back(agentId); },
        .avatarAllPartyChanged = [] { g_pyFake->avatars.push_back(~0u); },
        .tournamentState =
            [](uint32_t id, uint32_t *state) {
                // An unknown tournament gives state 0 and returns 0, while a known one in state 0
                // returns 1. Callers can tell the two apart only by the return value.
                auto it = g_pyFake->tournaments.find(id);
                *state = it == g_pyFake->tournaments.end() ? 0 : it->second;
                return uint32_t(it != g_pyFake->tournaments.end());
            },
        .tournamentNoticeChanged = [] { ++g_pyFake->noticeRebuilds; },
        .postText = [](uint32_t channel, const char16_t *) { g_pyFake->chatChannels.push_back(channel); },
        .playerAgentId = [](uint32_t playerNumber) { return playerNumber + 1000; },
        .mapId = [] { return g_pyFake->mapId; },
    };
    return table;
}

class PyCliScope {
public:
    PyCliScope() {
        // The slot's functions are registered before the context is created. The new context is
        // then made current before PyCliGetContext, which takes no argument and reads the current
        // one.
        PropRegisterCreate(kPyCliPropSlot, PyCliContextCreate);
        PropRegisterDestroy(kPyCliPropSlot, PyCliContextDestroy);
        g_pyFake = &fake;
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        context = PyCliGetContext();
        context->world = &PyFakeTable();
    }
    ~PyCliScope() {
        // The previous context is current again before the test's own is destroyed. The fake stays
        // reachable until after that, so a callback made during the teardown still has somewhere
        // to record.
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        g_pyFake = nullptr;
    }
    PyCliScope(const PyCliScope &) = delete;
    PyCliScope &operator=(const PyCliScope &) = delete;

    PyCliPartyTable &Table() { return context->parties; }

    // A described party of the given players (a table entry), made the own
    // party with the leader flag as given; the recordings are cleared.
    void OwnParty(uint32_t partyId, std::vector<uint32_t> players, bool leader) {
        PyCliDescribeBegin(partyId);
        for (uint32_t p : players)
            PyCliPlayerAdd(partyId, p, 0);
        PyCliDescribeEnd(partyId);
        PyCliSetOwnParty(partyId, leader ? 1 : 0);
        fake.Clear();
    }

    PyFakeWorld fake;
    PyCliContext *context = nullptr;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};
