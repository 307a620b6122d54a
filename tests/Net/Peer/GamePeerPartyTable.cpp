// The loopback game server's own table of the party messages, typed in the
// layout notation its codec reads: the 52 messages it sends a party client
// and the 27 a party client may send it.
#include "GamePeerPartyTable.h"

#include <iterator>
#include <map>

namespace {
// Codes run from 0x1b4 to 0x1e8 without 0x1e3, 52 entries in all. 0x1b5 and 0x1b7 have the same
// notation and differ by code alone. 0x1d9 has two repeated parts, a counted array and then a
// group, each with its own limit of 16.
const GamePeerCharEntry kPartyServer[] = {
    {0x1b4, "int16, int8"},
    {0x1b5, "int8, int8, wstr<32, int32, int8, int32"},
    {0x1b6, ""},
    {0x1b7, "int8, int8, wstr<32, int32, int8, int32"},
    {0x1b8, ""},
    {0x1b9, "int8"},
    {0x1ba, "int8"},
    {0x1bb, ""},
    {0x1bc, ""},
    {0x1bd, "int16, int8, wstr<122"},
    {0x1be, "int8"},
    {0x1bf, "int32"},
    {0x1c0, "int8"},
    {0x1c1, "int16, int16, wstr<20, int8, int8"},
    {0x1c2, "int16, int16"},
    {0x1c3, "int16"},
    {0x1c4, "int16, int16, int16, int8, int8"},
    {0x1c5, "int16, int16, int16"},
    {0x1c6, "int16"},
    {0x1c7, "int16"},
    {0x1c8, "int16"},
    {0x1c9, "int16"},
    {0x1ca, "int16"},
    {0x1cb, "int16"},
    {0x1cc, "int8"},
    {0x1cd, "int16, int16, int8"},
    {0x1ce, "int16, int16"},
    {0x1cf, "int16, int16"},
    {0x1d0, "int16, int16"},
    {0x1d1, "int16, int16"},
    {0x1d2, "int16, int16"},
    {0x1d3, "int16, int16, int8"},
    {0x1d4, "int16"},
    {0x1d5, "int16"},
    {0x1d6, "wstr<122"},
    {0x1d7, ""},
    {0x1d8, "int8"},
    {0x1d9, "count<=16(x2), data, group<=16, int32, int32, int32"},
    {0x1da, ""},
    {0x1db, "int8, int8, wstr<122"},
    {0x1dc, "int16, int8"},
    {0x1dd, "int16, int16"},
    {0x1de, "int16, int16"},
    {0x1df, "int16, int16, int8, int8, int8, int8, int8, wstr<32, wstr<20, int8, int8, int8, int32"},
    {0x1e0, "int16"},
    {0x1e1, "int16"},
    {0x1e2, "int16, int8, int8"},
    {0x1e4, "int16, int8, int8"},
    {0x1e5, "int8"},
    {0x1e6, "wstr<122"},
    {0x1e7, "int8"},
    {0x1e8, "int8"},
};
// Codes run from 159 to 185 without a gap, 27 entries in all. Six of them (159, 160, 161, 169,
// 170, 174) and 178 have no fields.
const GamePeerCharEntry kPartyClient[] = {
    {159, ""},
    {160, ""},
    {161, ""},
    {162, "int8"},
    {163, "int16"},
    {164, "int16"},
    {165, "int16"},
    {166, "int16"},
    {167, "int16"},
    {168, "wstr<20"},
    {169, ""},
    {170, ""},
    {171, "int8, wstr<64"},
    {172, "int8"},
    {173, "int16, int32, int8"},
    {174, ""},
    {175, "int16"},
    {176, "int16"},
    {177, "int8, wstr<32, int16"},
    {178, ""},
    {179, "int16"},
    {180, "int16"},
    {181, "int8"},
    {182, "int8"},
    {183, "blob16, int8"},
    {184, "int16, int8, int16, int8, int8"},
    {185, "int8"},
};

// The lookup's shared store: two maps, built once on the first call and not changed afterwards, so
// later calls cost no new parsing of the rows.
const std::map<uint32_t, GamePeerLayout> &GamePeerPartyLayouts(bool client) {
    static const auto build = [](const GamePeerCharEntry *entries, size_t count) {
        std::map<uint32_t, GamePeerLayout> layouts;
        // A code that appears twice would keep its first row, as emplace leaves an existing key
        // alone.
        for (size_t i = 0; i < count; ++i)
            layouts.emplace(entries[i].code, GamePeerLayout(entries[i].code, entries[i].notation));
        return layouts;
    };
    // std::size follows the array, so the map cannot miss a row added at the end.
    static const std::map<uint32_t, GamePeerLayout> server = build(kPartyServer, std::size(kPartyServer));
    static const std::map<uint32_t, GamePeerLayout> sent = build(kPartyClient, std::size(kPartyClient));
    return client ? sent : server;
}

}  // namespace

// The pointer and the count describe the same array, 27 rows for the client or 52 for the server.
// The array is static and stays the property of this table.
const GamePeerCharEntry *GamePeerPartyTable(bool client, uint32_t *count) {
    *count = uint32_t(client ? std::size(kPartyClient) : std::size(kPartyServer));
    return client ? kPartyClient : kPartyServer;
}

// Returns null for a code outside the chosen direction, such as 0x1e3, or 0x1b4 with client true;
// a caller has to test for it unless the code is known to be in the table.
const GamePeerLayout *GamePeerPartyLayout(bool client, uint32_t code) {
    const std::map<uint32_t, GamePeerLayout> &layouts = GamePeerPartyLayouts(client);
    const auto at = layouts.find(code);
    return at == layouts.end() ? nullptr : &at->second;
}
