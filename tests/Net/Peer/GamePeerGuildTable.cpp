// The loopback game server's own table of the guild messages, typed in the
// layout notation its codec reads: the 31 messages it sends a guild client
// and the 13 a guild client may send it. An emblem is its seven fields.
#include "GamePeerGuildTable.h"

#include <iterator>
#include <map>

namespace {

// A string literal, which the compiler joins to the literals beside it in the table below. The
// text before it has to end in a comma and a space, and text that follows it has to start with a
// comma, or two fields run together.
#define EMBLEM "int8, int8, int8, int8, int8, int16, int8"
// Codes run from 0x119 to 0x137 without a gap, 31 in all. An empty notation stands for a message
// without fields.
const GamePeerCharEntry kGuildServer[] = {
    {0x119, "int16, blob16, int8, int32"},
    {0x11a, "blob16"},
    {0x11b, "int16, blob16, int8"},
    {0x11c, ""},
    {0x11d, "int16, int8, int8, int32, wstr<32, wstr<6, " EMBLEM},
    {0x11e, "int32, int8"},
    {0x11f, ""},
    {0x120, "int8"},
    {0x121, "int16, int32"},
    {0x122, "int32, wstr<64"},
    {0x123, "int16, blob16, wstr<32, wstr<6, int8, " EMBLEM ", int8, int32, int8"},
    {0x124, "int16, blob16, wstr<32, wstr<6, int8, int8, " EMBLEM ", int8, int32, int32, int32, int32, int8"},
    {0x125, "int16, int8, int32"},
    {0x126, "blob16, wstr<32, wstr<6, wstr<20, int32, int32, int8"},
    {0x127, "blob16, int8"},
    {0x128, "int16, int32"},
    {0x129, "int16, int8"},
    {0x12a, "wstr<20, wstr<20, wstr<20, wstr<64, int32, int32, int32, int32, int8"},
    {0x12b, "wstr<20"},
    {0x12c, "wstr<20"},
    {0x12d, "wstr<20"},
    {0x12e, "int32, wstr<64"},
    {0x12f, "int32, int32"},
    {0x130, "int8"},
    {0x131, "int16"},
    {0x132, "wstr<256, wstr<20"},
    {0x133, "int16, int32"},
    {0x134, ""},
    {0x135, "int32, int8"},
    {0x136, "int32"},
    {0x137, ""},
};
#undef EMBLEM

// The client's codes are a run of their own, 186 to 198, kept apart from the server's.
const GamePeerCharEntry kGuildClient[] = {
    {186, "int32, wstr<20"},
    {187, "int32, wstr<20"},
    {188, "int32, wstr<32, int8"},
    {189, "int32, blob16, int8"},
    {190, "int32, blob16, int8"},
    {191, "int32, wstr<20"},
    {192, "int32, int16"},
    {193, "int32, wstr<20"},
    {194, "int32"},
    {195, "int32"},
    {196, "int32, wstr<20"},
    {197, "int32, wstr<256"},
    {198, "int32, int8, wstr<32"},
};

// The first call builds both maps, whichever direction it asks for. They stay until the program
// ends, so pointers into them stay good between calls.
const std::map<uint32_t, GamePeerLayout> &GamePeerGuildLayouts(bool client) {
    static const auto build = [](const GamePeerCharEntry *entries, size_t count) {
        std::map<uint32_t, GamePeerLayout> layouts;
        // emplace keeps the first entry of a code; a second one with the same code would be
        // dropped silently.
        for (size_t i = 0; i < count; ++i)
            layouts.emplace(entries[i].code, GamePeerLayout(entries[i].code, entries[i].notation));
        return layouts;
    };
    static const std::map<uint32_t, GamePeerLayout> server = build(kGuildServer, std::size(kGuildServer));
    static const std::map<uint32_t, GamePeerLayout> sent = build(kGuildClient, std::size(kGuildClient));
    return client ? sent : server;
}

}  // namespace

// count is written without a test, so it must point at a variable.
const GamePeerCharEntry *GamePeerGuildTable(bool client, uint32_t *count) {
    *count = uint32_t(client ? std::size(kGuildClient) : std::size(kGuildServer));
    return client ? kGuildClient : kGuildServer;
}

// The direction picks the map before the code is looked up: 0x11d is found with client false and
// gives null with client true.
const GamePeerLayout *GamePeerGuildLayout(bool client, uint32_t code) {
    const std::map<uint32_t, GamePeerLayout> &layouts = GamePeerGuildLayouts(client);
    const auto at = layouts.find(code);
    return at == layouts.end() ? nullptr : &at->second;
}
