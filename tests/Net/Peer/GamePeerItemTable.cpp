// The loopback game server's own table of the item messages, typed in the
// layout notation its codec reads: the 56 messages it sends an item client
// and the 34 an item client may send it.
#include "GamePeerItemTable.h"

#include <iterator>
#include <map>

namespace {
// Codes run from 0x138 to 0x171 without 0x14d and 0x156, which makes 56 entries; a lookup of
// either gap gives null. Some messages share a notation (0x162 with 0x163, 0x165 with 0x166), so
// the code alone tells them apart. 0x165 begins with the nine fields of 0x162 and adds more after
// them, so a change to the shared fields concerns all four.
const GamePeerCharEntry kItemServer[] = {
    {0x138, "int32, int16, int32"},
    {0x139, "int32"},
    {0x13a, "int32, int32"},
    {0x13b, "int32, int8, wstr<8, wstr<8, wstr<8, wstr<8"},
    {0x13c, "int32, int32"},
    {0x13d, "int32, wstr<32"},
    {0x13e, "int32, int32"},
    {0x13f, "int8, int32"},
    {0x140, "int32, int16, int8"},
    {0x141, "int16, int32, int16, int8"},
    {0x142, "int16, int8, int8, int16, int8, int32"},
    {0x143, "int16, int32"},
    {0x144, "int16, int32"},
    {0x145, "int16"},
    {0x146, "int16, int16"},
    {0x147, "int16, int8"},
    {0x148, "int16"},
    {0x149, "int16, int8, int16, int8, int32"},
    {0x14a, "int16, int8, int32, int32"},
    {0x14b, "int16, int8"},
    {0x14c, "int16, int16, int8"},
    {0x14e, "int16, int32, int16, int8"},
    {0x14f, "int16, int8, int8"},
    {0x150, "int16, int32"},
    {0x151, "int16, int16"},
    {0x152, "int16, int32"},
    {0x153, "int16, int32"},
    {0x154, "int16, int32"},
    {0x155, "int16, int32, int32"},
    {0x157, "int16, int32, int16, int8"},
    {0x158, "int32, int8, int8"},
    {0x159, "int32, int32"},
    {0x15a, "int32"},
    {0x15b, "int32, int32, int32, int32"},
    {0x15c, "int8, int8"},
    {0x15d, "int32, int16"},
    {0x15e, "int32, int8"},
    {0x15f, "int32, int32"},
    {0x160, "int16, group<=7, int8, int16, int8, int16, int16, int16, int16"},
    {0x161, "int32, int32"},
    {0x162, "int32, int32, int8, int8, int16, int16, int8, int32, int32"},
    {0x163, "int32, int32, int8, int8, int16, int16, int8, int32, int32"},
    {0x164, "int32, int32, int32, wstr<64, group<=64, int32"},
    {0x165, "int32, int32, int8, int8, int16, int16, int8, int32, int32, int32, int32, wstr<64, group<=64, int32"},
    {0x166, "int32, int32, int8, int8, int16, int16, int8, int32, int32, int32, int32, wstr<64, group<=64, int32"},
    {0x167, "int16, int32, count<=3(x4), data"},
    {0x168, ""},
    {0x169, ""},
    {0x16a, ""},
    {0x16b, "int8"},
    {0x16c, "int16, int16"},
    {0x16d, "int8, int32"},
    {0x16e, "int16, int32, count<=3(x4), data"},
    {0x16f, ""},
    {0x170, ""},
    {0x171, "int8"},
};
// Codes run from 107 to 141 without 124, 34 entries in all. A count stands directly before the
// data it measures, as in 112 and 140; in 140 more fields follow the data.
const GamePeerCharEntry kItemClient[] = {
    {107, "int32"},
    {108, "int32, int32, int8"},
    {109, "int32, int8, int16, int8"},
    {110, "int16"},
    {111, "int32"},
    {112, "int32, count<=4(x4), data"},
    {113, "int32, int8"},
    {114, "int32, int32"},
    {115, "int32, int32"},
    {116, "int32, int32"},
    {117, "int32, int32"},
    {118, "int32"},
    {119, "int8, group<=6, int8, int32"},
    {120, "int32, int16, int8"},
    {121, "int16"},
    {122, "int8, int8"},
    {123, "int32, int32, int16, int8"},
    {125, "int16, int32, int32"},
    {126, ""},
    {127, ""},
    {128, ""},
    {129, "int8"},
    {130, "int32, int32"},
    {131, "int32, int16, int8"},
    {132, "int32"},
    {133, "int8, int32"},
    {134, "int16, int32"},
    {135, ""},
    {136, ""},
    {137, "int8"},
    {138, "int8, int8"},
    {139, "int16"},
    {140, "int16, int16, count<=4(x2), data, int8, int8, int8"},
    {141, "int8, int8, int8"},
};

// Keeps one map for each direction as a function-local static, so the layouts are built when first
// needed and not at program start. The language makes that first build happen once even when
// threads race to it.
const std::map<uint32_t, GamePeerLayout> &GamePeerItemLayouts(bool client) {
    static const auto build = [](const GamePeerCharEntry *entries, size_t count) {
        std::map<uint32_t, GamePeerLayout> layouts;
        // The code goes in twice, as the map's key and into the layout itself. A repeated code
        // would keep its first notation, since emplace does not overwrite.
        for (size_t i = 0; i < count; ++i)
            layouts.emplace(entries[i].code, GamePeerLayout(entries[i].code, entries[i].notation));
        return layouts;
    };
    // std::size takes the count from the array, so a new row needs no number changed here.
    static const std::map<uint32_t, GamePeerLayout> server = build(kItemServer, std::size(kItemServer));
    static const std::map<uint32_t, GamePeerLayout> sent = build(kItemClient, std::size(kItemClient));
    return client ? sent : server;
}

}  // namespace

// Hands out the static array itself with its length, 34 for the client and 56 for the server; the
// caller frees nothing.
const GamePeerCharEntry *GamePeerItemTable(bool client, uint32_t *count) {
    *count = uint32_t(client ? std::size(kItemClient) : std::size(kItemServer));
    return client ? kItemClient : kItemServer;
}

// The pointer leads into a static map that does not change after it is built, so it may be kept
// and used again.
const GamePeerLayout *GamePeerItemLayout(bool client, uint32_t code) {
    const std::map<uint32_t, GamePeerLayout> &layouts = GamePeerItemLayouts(client);
    // find leaves the map as it is when the code is absent, and the end iterator becomes null
    // below.
    const auto at = layouts.find(code);
    return at == layouts.end() ? nullptr : &at->second;
}
