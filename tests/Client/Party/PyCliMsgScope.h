// The party context of PyCliScope for the party unit's tests: broadcasts
// are kept with their texts (copied while the broadcast lasts), sends go
// through the character unit's send seam, and server messages go in as the
// loopback game server encodes them from its own table of the party
// layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliMsg.h"
#include "GamePeerBoundary.h"
#include "GamePeerPartyTable.h"
#include "PyCliScope.h"

namespace pymsg {

// A broadcast: its words, a text word replaced by 0 and its characters
// kept in text ("(null)" for a null text).
struct Ui {
    uint32_t code;
    std::vector<uintptr_t> words;
    std::u16string text;
    bool operator==(const Ui &other) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Ui &ui) {
    out << std::hex << "0x" << ui.code << std::dec << " {";
    for (uintptr_t w : ui.words)
        out << " " << w;
    out << " }";
    if (!ui.text.empty()) {
        out << " \"";
        for (char16_t c : ui.text)
            out << (c < 0x80 ? char(c) : '?');
        out << "\"";
    }
    return out;
}

// The word of each texted broadcast that points at a text.
inline const std::map<uint32_t, size_t> &TextWords() {
    static const std::map<uint32_t, size_t> words = {
        {UI_MSG_PARTY_NOTICE, 0},         {0x100000a7, 0},
        {UI_MSG_PARTY_BATTLE_RESULT, 2},  {UI_MSG_PARTY_SUCCESS_NOTICE, 1},
        {UI_MSG_PARTY_LAUNCH_RESULT, 1},  {UI_MSG_PARTY_REFUSED, 1},
        {UI_MSG_PARTY_REQUEST_RESULT, 1},
    };
    return words;
}

// Sends go to the character unit's send seam (a probe or a peer's
// connection); broadcasts are kept with their texts.
struct WireRecord {
    std::vector<Ui> ui;
    std::vector<std::vector<uint32_t>> sent;  // client records as words
};
inline WireRecord *g_pyWire = nullptr;

inline const PyCliWorld &WireWorld() {
    static const PyCliWorld world = [] {
        PyCliWorld w = PyFakeTable();
        w.postUi = [](uint32_t code, const uintptr_t *words, uint32_t count) {
            Ui ui{code, std::vector<uintptr_t>(words, words + count), {}};
            const auto at = TextWords().find(code);
            if (at != TextWords().end() && at->second < count) {
                const auto *text = reinterpret_cast<const char16_t *>(ui.words[at->second]);
                ui.text = text ? std::u16string(text) : u"(null)";
                ui.words[at->second] = 0;
            }
            g_pyWire->ui.push_back(ui);
        };
        w.send = CharMsgSendRecord;
        return w;
    }();
    return world;
}

// The party unit's tables and the module's slot with its search list go in
// before the context is made.
inline bool RegisterUnit() {
    PyCliModuleRegister();
    PyCliMsgRegisterChannel();
    return true;
}

// PyCliScope's context and recording world, with the party unit's tables
// registered, broadcasts kept with their texts and sends through the
// character unit's send seam.
class Scope {
public:
    Scope() {
        g_pyWire = &wire;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_pyWire->sent.push_back(words);
        });
        base.context->world = &WireWorld();
        context = base.context;
    }
    ~Scope() {
        CharMsgSetSendProbeForTest(nullptr);
        g_pyWire = nullptr;
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    std::vector<Ui> TakeUi() {
        std::vector<Ui> out;
        out.swap(wire.ui);
        return out;
    }
    // Agent ids of the avatar refreshes; ~0u: all of them.
    std::vector<uint32_t> TakeAvatars() {
        std::vector<uint32_t> out;
        out.swap(base.fake.avatars);
        return out;
    }
    std::vector<std::vector<uint32_t>> TakeSent() {
        std::vector<std::vector<uint32_t>> out;
        out.swap(wire.sent);
        return out;
    }

    bool registered = RegisterUnit();
    WireRecord wire;
    PyCliScope base;
    PyCliContext *context = nullptr;
};

// A server message built in record form, encoded by the peer's codec from
// its own table and delivered through the game connection's decoder; 1
// while the connection stays.
inline int Deliver(const std::vector<uint8_t> &record) {
    uint32_t code;
    std::memcpy(&code, record.data(), 4);
    return GamePeerDeliverRecord(GamePeerPartyLayout(false, code), record);
}

// A message of scalar fields only.
inline int Send(uint32_t code, std::initializer_list<uint32_t> fields) {
    GamePeerRecord r(code);
    for (uint32_t f : fields)
        r.U32(f);
    return Deliver(r.bytes);
}

inline uintptr_t Word(const void *pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

}  // namespace pymsg
