// The loopback game server's own table of the gadget messages, typed in the
// layout notation its codec reads.
#include "GamePeerGadgetTable.h"

#include <iterator>
#include <map>

namespace {
// Small fields widen to a word in the record: 0x112 takes 4 + 4 + 4 = 12 bytes there, but 2 + 2 +
// 1 = 5 on the wire.
const GamePeerCharEntry kGadgetServer[] = {
    {0x10a, "u32, int32, int32, int8, wstr<32"},
    {0x10b, "u32"},
    {0x10c, "int32, wstr<122"},
    {0x10d, "int8, wstr<122, int32, int16"},
    {0x10e, "wstr<122"},
    {0x10f, "int32"},
    {0x110, "int32"},
    {0x111, "int16, int8, int32"},
    {0x112, "int16, int8"},
    {0x113, "int16, int32"},
    {0x114, "int16, int32, int32"},
    {0x115, "int32, int8"},
    {0x116, "int32, wstr<32"},
    {0x117, "int32, int32"},
    {0x118, "int32, int32"},
};
}  // namespace

const GamePeerCharEntry *GamePeerGadgetTable(uint32_t *count) {
    *count = uint32_t(std::size(kGadgetServer));
    return kGadgetServer;
}

const GamePeerLayout *GamePeerGadgetLayout(uint32_t code) {
    // Filled from the table on the first call; later calls only search it, so returned pointers
    // stay valid while the map lives.
    static const std::map<uint32_t, GamePeerLayout> layouts = [] {
        std::map<uint32_t, GamePeerLayout> built;
        // emplace keeps the first entry for a code, so a second row with the same code would be
        // ignored here.
        for (const GamePeerCharEntry &e : kGadgetServer)
            built.emplace(e.code, GamePeerLayout(e.code, e.notation));
        return built;
    }();
    const auto at = layouts.find(code);
    return at == layouts.end() ? nullptr : &at->second;
}
