// The game server's message stream through the program's own handlers
// (tests/Main/GameStream.h): every registered layout of the game protocol
// (agent, character, account, mission, item, party, communication, trade,
// gadget, cinematic and guild messages), well-formed with fields of any
// value or malformed, into the client state and the avatars, with frames
// between them. Whatever the server sends, the client applies the message,
// drops it, or ends the connection and resets: no assertion, no read
// outside a record, no unbounded allocation.
//
// Input: byte 0 bit 0 set plays the loopback world's opening first (map
// entry, two players, two creatures, four spawns). Then steps, each from a
// byte s:
//   0xF0..0xFF  a frame of (s & 15) * 10 ms (s = 0xF0: 1 ms)
//   0xE0        the game connection ends (the leave-game reset)
//   0xE1        the avatars enter the map again (a map load)
//   0xE2..0xEF  raw bytes: the next byte n, then n bytes as they are
//   otherwise   a well-formed message: the next two bytes pick a code with
//               a receive layout, and its fields come from the input by
//               the layout (zeros when it ends) as GamePeerWireMessage
//               reads them (a 4-byte number whose top byte is 0xA5 keeps
//               its low byte: the opening's agents 11..14, players 1 and 2
//               and creatures 1 and 2 are met often).
// Seeds: fuzz/make_game_msg_seeds.py.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "GamePeerWire.h"
#include "GameStream.h"
#include "Net/Msg/MsgApi.h"

namespace {

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint32_t Byte() { return at < size ? data[at++] : 0; }
};

struct Layout {
    uint32_t code;
    const MsgLayout *layout;
};

// The receive layouts of the game protocol, by code.
const std::vector<Layout> &Layouts() {
    static const std::vector<Layout> layouts = [] {
        GameStreamOpening();  // registers the program's units once
        std::vector<Layout> out;
        MsgChannel *channel = MsgChannelAcquire(0, 0, nullptr);
        uint32_t count = 0;
        const MsgLayout *table = MsgChannelLayouts(channel, 0, &count);
        for (uint32_t code = 0; code < count; ++code)
            if (table[code].count)
                out.push_back({code, &table[code]});
        MsgChannelRelease(channel);
        return out;
    }();
    return layouts;
}

void AbortOnAssert(const char *expression, const char *file, int line) {
    // The fuzzer keeps an input that ends in a signal, not one that exits.
    fprintf(stderr, "Assertion: %s at %s(%d)\n", expression ? expression : "", file, line);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1 << 15))
        return 0;
    static const bool hooked = [] {
        EdSetAssertHook(AbortOnAssert);
        return true;
    }();
    (void)hooked;
    const std::vector<Layout> &layouts = Layouts();
    // The opening's bytes are the same for every input.
    static const std::vector<std::vector<uint8_t>> opening = GameStreamOpening();
    GameStream stream;
    Input in{data, size};
    if (in.Byte() & 1) {
        for (const std::vector<uint8_t> &message : opening)
            stream.Receive(message);
        stream.Frame();
    }
    // At most 256 steps, so an input's time stays bounded.
    for (uint32_t steps = 0; in.More() && steps < 256; ++steps) {
        const uint32_t s = in.Byte();
        if (s >= 0xF0) {
            stream.Frame(s == 0xF0 ? 0.001f : float(s & 15) * 0.01f);
        } else if (s == 0xE0) {
            stream.Close();
        } else if (s == 0xE1) {
            stream.EnterMapAgain();
        } else if (s >= 0xE2) {
            std::vector<uint8_t> raw;
            for (uint32_t n = in.Byte(); n > 0 && in.More(); --n)
                raw.push_back(uint8_t(in.Byte()));
            stream.Receive(raw);
        } else {
            const uint32_t pick = in.Byte() | in.Byte() << 8;
            const Layout &l = layouts[pick % layouts.size()];
            const auto message = GamePeerWireMessage(*l.layout, [&in] { return in.Byte(); });
            stream.Receive(message);
        }
    }
    return 0;
}
