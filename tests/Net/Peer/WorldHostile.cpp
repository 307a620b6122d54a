#include "WorldHostile.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "GamePeerWire.h"
#include "WorldGame.h"

namespace {

constexpr uint32_t kProtocol = 0;
// A code no unit registers: the client stops receiving at it.
constexpr uint32_t kNoLayoutCode = 0x7fff;
// Left out of the random messages: the connection layer's own codes, the
// map entries and the redirects (see WorldHostile.h).
const uint32_t kLeftOut[] = {10, 11, 12, 13, 14, 0x193, 0x197, 0x1a6, 0x1a7};

bool Number(const std::string &text, uint32_t *out) {
    if (text.empty())
        return false;
    char *end = nullptr;
    const unsigned long v = strtoul(text.c_str(), &end, 0);
    if (*end != 0 || v > 0xFFFFFFFFul)
        return false;
    *out = uint32_t(v);
    return true;
}

// The client's receive layouts of the game protocol, by code, less the
// left-out ones.
std::vector<const MsgLayout *> RandomLayouts() {
    std::vector<const MsgLayout *> out;
    MsgChannel *channel = MsgChannelAcquire(kProtocol, 0, nullptr);
    if (!channel)
        return out;
    uint32_t count = 0;
    const MsgLayout *table = MsgChannelLayouts(channel, 0, &count);
    for (uint32_t code = 0; code < count; ++code)
        if (table[code].count && std::find(std::begin(kLeftOut), std::end(kLeftOut), code) == std::end(kLeftOut))
            out.push_back(&table[code]);
    MsgChannelRelease(channel);
    return out;
}

}  // namespace

bool WorldHostileParse(const std::string &spec, WorldHostile *out) {
    WorldHostile h;
    std::stringstream items(spec);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
        const size_t at = value.find('@');
        bool ok = false;
        if (name == "random") {
            ok = Number(value.substr(0, at), &h.randomPerSecond) &&
                 (at == std::string::npos || Number(value.substr(at + 1), &h.randomFromMs));
        } else if (name == "flood") {
            const size_t colon = value.find(':');
            ok = colon != std::string::npos && at != std::string::npos && colon < at &&
                 Number(value.substr(0, colon), &h.floodCode) &&
                 Number(value.substr(colon + 1, at - colon - 1), &h.floodCount) &&
                 Number(value.substr(at + 1), &h.floodAtMs);
        } else if (name == "malformed") {
            ok = Number(value, &h.malformedAtMs);
        } else if (name == "close") {
            ok = Number(value, &h.closeAtMs);
        } else if (name == "seed") {
            ok = Number(value, &h.seed);
        }
        if (!ok)
            return false;
    }
    *out = h;
    return true;
}

std::vector<MsgPeerStep> WorldHostileScript(const WorldHostile &hostile) {
    const std::vector<const MsgLayout *> layouts = RandomLayouts();
    std::mt19937 random(hostile.seed);
    auto byte = [&random] { return uint32_t(random() & 0xFF); };
    uint32_t owed = 0;  // random messages due, in thousandths
    // The script ends after the last hostile step's time, or where the
    // world's own game ends.
    uint32_t lastMs = std::min({hostile.malformedAtMs, hostile.closeAtMs, kWorldGameSteps * kWorldGameStepMs});
    const uint32_t steps = lastMs / kWorldGameStepMs + 1;
    std::vector<MsgPeerStep> script = WorldGameScript(steps, [&](uint32_t now, std::vector<MsgPeerStep> *s) {
        if (hostile.randomPerSecond && now >= hostile.randomFromMs && !layouts.empty()) {
            owed += hostile.randomPerSecond * kWorldGameStepMs;
            for (; owed >= 1000; owed -= 1000) {
                const MsgLayout &layout = *layouts[random() % layouts.size()];
                s->push_back(MsgPeerSendBytes(GamePeerWireMessage(layout, byte)));
            }
        }
        if (now == hostile.floodAtMs && hostile.floodCount) {
            MsgChannel *channel = MsgChannelAcquire(kProtocol, 0, nullptr);
            const MsgLayout *layout = channel ? MsgChannelRecvLayout(channel, hostile.floodCode) : nullptr;
            if (layout)
                s->push_back(MsgPeerFlood(GamePeerWireMessage(*layout, byte), hostile.floodCount));
            if (channel)
                MsgChannelRelease(channel);
        }
        if (now == hostile.malformedAtMs)
            s->push_back(MsgPeerSendBytes({uint8_t(kNoLayoutCode & 0xFF), uint8_t(kNoLayoutCode >> 8), 0, 0}));
        if (now == hostile.closeAtMs)
            s->push_back(MsgPeerClose());
    });
    // Nothing follows the server's own close.
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i].kind == MsgPeerStep::kClose) {
            script.resize(i + 1);
            break;
        }
    }
    return script;
}
