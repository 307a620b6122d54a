// The loopback game server's own table of the mission messages, typed in
// the layout notation its codec reads: the 64 messages it sends a mission
// client and the 15 a mission client may send it.
#include "GamePeerMsnTable.h"

#include <iterator>
#include <map>

namespace {
// Codes run from 0x173 to 0x1b3 without 0x183, 64 entries in all. Long notations are split into
// adjacent literals that the compiler joins, so each part but the last has to end in a comma and a
// space. 0x176 and 0x179 have the same 23 fields. The team match script encodes its steps with
// rows of this table (0x19b, 0x1a8 and 0x1b0 among them), so a changed field there needs the
// script changed with it.
const GamePeerCharEntry kMsnServer[] = {
    {0x173, "int8"},
    {0x174, ""},
    {0x175, ""},
    {0x176,
     "int32, int8, int32, int32, int32, int32, int32, int32, int8, int8, int8, int8, int8, int16, int16, int16, int16, "
     "int16, int32, int8, int8, int32, int8"},
    {0x177, "int32"},
    {0x178, "int32"},
    {0x179,
     "int32, int8, int32, int32, int32, int32, int32, int32, int8, int8, int8, int8, int8, int16, int16, int16, int16, "
     "int16, int32, int8, int8, int32, int8"},
    {0x17a, "int32, int16, int8, wstr<64"},
    {0x17b, "int32, int16"},
    {0x17c, "int32, int16, int8, wstr<64"},
    {0x17d,
     "int16, wstr<64, wstr<6, int16, int8, int8, int8, int8, int16, int16, int8, int8, int8, int8, int16, int16, "
     "int32, int32, int32, int8"},
    {0x17e, "int32, int16, int8"},
    {0x17f, "int8"},
    {0x180, ""},
    {0x181, "int8, int8, int8, int8"},
    {0x182, "wstr<20"},
    {0x184, ""},
    {0x185, "int32"},
    {0x186, "wstr<122, int8, int32, int32"},
    {0x187, "int32"},
    {0x188, "wstr<122, int8"},
    {0x189, "int32"},
    {0x18a, "blob16, wstr<20, int16, count<=1024(x1), data"},
    {0x18b, ""},
    {0x18c, ""},
    {0x18d, "int32"},
    {0x18e, "int8"},
    {0x18f, "int16"},
    {0x190, ""},
    {0x191, "int16, int16, int32"},
    {0x192, "int8, int32"},
    {0x193, "int16"},
    {0x194, "int16, int8, int8, int8, int32, wstr<64, group<=8, wstr<20"},
    {0x195, "int16, int8"},
    {0x196, "int8"},
    {0x197, "int32, 2x32, int16, int8, int8, blob8"},
    {0x198, "count<=1024(x1), data"},
    {0x199, "int8, int16, int32"},
    {0x19a, "int8"},
    {0x19b, "u32, int16, int8, int32, int8, int8"},
    {0x19c, "int32"},
    {0x19d, "int16"},
    {0x19e, "wstr<122"},
    {0x19f,
     "int32, int16, int16, int8, int8, int8, group<=2, int8, int8, int8, int8, int8, int8, int8, int16, int8, wstr<48"},
    {0x1a0, ""},
    {0x1a1, "group<=16, int16, int32"},
    {0x1a2, "int8, wstr<122, wstr<122, int8, int32, int32, int32, int32"},
    {0x1a3, "int8"},
    {0x1a4, "int8, int8, int32, int32, int32, int32"},
    {0x1a5, "int8, wstr<122, wstr<122"},
    {0x1a6, "u32, int16, int8, int32, int8, int8, int32, 2x32, int16, int8, int8, wstr<20, blob8"},
    {0x1a7, "blob24, int32, int8, int16, int8, int32"},
    {0x1a8, "int8, int8, int32, wstr<122, int32, wstr<122, int32, int8, int8"},
    {0x1a9, "int8"},
    {0x1aa, "int8, int32"},
    {0x1ab, "int8, int32"},
    {0x1ac, "int8"},
    {0x1ad, "int32"},
    {0x1ae, "int16, int32, int32, wstr<20"},
    {0x1af, "int16, int32, int8, int8, int8, wstr<20"},
    {0x1b0, "int16, int8, int8, int8, int8, int8, int16, int8, int32, int32, wstr<32, wstr<6"},
    {0x1b1, "wstr<122"},
    {0x1b2, "int32"},
    {0x1b3, "int16, int8, int32"},
};
// Codes run from 142 to 157 without 149, 15 entries in all. Five of them (142, 143, 144, 146 and
// 150) carry no fields.
const GamePeerCharEntry kMsnClient[] = {
    {142, ""},
    {143, ""},
    {144, ""},
    {145, "wstr<20, blob8"},
    {146, ""},
    {147, "int16, int8"},
    {148, "int32"},
    {150, ""},
    {151, "blob16"},
    {152, "int8, int8"},
    {153, "count<=112(x1), data"},
    {154, "int16"},
    {155, "int8"},
    {156, "int8"},
    {157, "int32, int16, int8"},
};

// Both directions are built together on the first call and then only read. The map nodes do not
// move, which keeps the pointers given out by the lookup valid.
const std::map<uint32_t, GamePeerLayout> &GamePeerMsnLayouts(bool client) {
    static const auto build = [](const GamePeerCharEntry *entries, size_t count) {
        std::map<uint32_t, GamePeerLayout> layouts;
        // Rows may stand in any order, because the map sorts by code; of two rows with one code,
        // the first stays.
        for (size_t i = 0; i < count; ++i)
            layouts.emplace(entries[i].code, GamePeerLayout(entries[i].code, entries[i].notation));
        return layouts;
    };
    // The lengths come from the arrays, so rows can be added or removed without a change here.
    static const std::map<uint32_t, GamePeerLayout> server = build(kMsnServer, std::size(kMsnServer));
    static const std::map<uint32_t, GamePeerLayout> sent = build(kMsnClient, std::size(kMsnClient));
    return client ? sent : server;
}

}  // namespace

// Sets count to 15 for the client or 64 for the server, and returns the array that the number
// belongs to; both follow the same flag.
const GamePeerCharEntry *GamePeerMsnTable(bool client, uint32_t *count) {
    *count = uint32_t(client ? std::size(kMsnClient) : std::size(kMsnServer));
    return client ? kMsnClient : kMsnServer;
}

// The team match script calls this with client false for the codes it sends. A code of the other
// direction gives null: 0x1a8 is a server code, so it is not found with client true.
const GamePeerLayout *GamePeerMsnLayout(bool client, uint32_t code) {
    const std::map<uint32_t, GamePeerLayout> &layouts = GamePeerMsnLayouts(client);
    const auto at = layouts.find(code);
    // The address of the map's own layout, not a copy; the caller must not delete it.
    return at == layouts.end() ? nullptr : &at->second;
}
