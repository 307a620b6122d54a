// The loopback game server's own table of the trade messages, typed in the
// layout notation its codec reads.
#include "GamePeerTradeTable.h"

#include <iterator>
#include <map>

namespace {
// Ten codes, 0 to 9. The numbers overlap the client's, so a code says nothing without its
// direction: 2 is an int8 and an int32 here, but an int32 and an int8 from the client.
const GamePeerCharEntry kTradeServer[] = {
    {0, "int32"}, {1, "int8"}, {2, "int8, int32"}, {3, "int32"}, {4, "int32, int8"},
    {5, "int32"}, {6, ""},     {7, ""},            {8, ""},      {9, ""},
};
const GamePeerCharEntry kTradeClient[] = {
    {0, "int32"}, {1, ""}, {2, "int32, int8"}, {3, "int32"}, {4, ""}, {5, "int32, int8"}, {6, ""}, {7, ""},
};

// Two maps rather than one, because codes 0 to 7 exist in both directions and would collide.
const std::map<uint32_t, GamePeerLayout> &GamePeerTradeLayouts(bool client) {
    static const auto build = [](const GamePeerCharEntry *entries, size_t count) {
        std::map<uint32_t, GamePeerLayout> layouts;
        for (size_t i = 0; i < count; ++i)
            layouts.emplace(entries[i].code, GamePeerLayout(entries[i].code, entries[i].notation));
        return layouts;
    };
    static const std::map<uint32_t, GamePeerLayout> server = build(kTradeServer, std::size(kTradeServer));
    static const std::map<uint32_t, GamePeerLayout> sent = build(kTradeClient, std::size(kTradeClient));
    return client ? sent : server;
}

}  // namespace

// Sets count to 8 for the client or 10 for the server.
const GamePeerCharEntry *GamePeerTradeTable(bool client, uint32_t *count) {
    *count = uint32_t(client ? std::size(kTradeClient) : std::size(kTradeServer));
    return client ? kTradeClient : kTradeServer;
}

// Codes 8 and 9 are found for the server but give null for the client.
const GamePeerLayout *GamePeerTradeLayout(bool client, uint32_t code) {
    const std::map<uint32_t, GamePeerLayout> &layouts = GamePeerTradeLayouts(client);
    const auto at = layouts.find(code);
    return at == layouts.end() ? nullptr : &at->second;
}
