// The loopback game server's own table of the cinematic messages, typed in
// the layout notation its codec reads.
#include "GamePeerCinematicTable.h"

#include <iterator>
#include <map>

namespace {
// The string in 0x104 carries at most 79 characters when encoded with checks.
const GamePeerCharEntry kCinematicServer[] = {
    {0x100, ""},
    {0x101, "int8, int8"},
    {0x102, "int8"},
    {0x103, "int8"},
    {0x104, "int32, int16, wstr<80"},
    {0x105, ""},
    {0x106, "count<=1024(x1), data"},
    {0x107, ""},
};
// Kept out of kCinematicServer, so neither the server table nor GamePeerCinematicLayout returns
// it.
const GamePeerCharEntry kCinematicSkip = {105, ""};
}  // namespace

const GamePeerCharEntry *GamePeerCinematicTable(uint32_t *count) {
    *count = uint32_t(std::size(kCinematicServer));
    return kCinematicServer;
}

const GamePeerLayout *GamePeerCinematicLayout(uint32_t code) {
    // Built once, on the first call, and not changed afterwards, so the pointers handed out stay
    // valid for as long as the map lives.
    static const std::map<uint32_t, GamePeerLayout> layouts = [] {
        std::map<uint32_t, GamePeerLayout> built;
        for (const GamePeerCharEntry &e : kCinematicServer)
            built.emplace(e.code, GamePeerLayout(e.code, e.notation));
        return built;
    }();
    // A code outside 0x100 to 0x107 gives null.
    const auto at = layouts.find(code);
    return at == layouts.end() ? nullptr : &at->second;
}

const GamePeerCharEntry &GamePeerCinematicSkip() {
    return kCinematicSkip;
}
