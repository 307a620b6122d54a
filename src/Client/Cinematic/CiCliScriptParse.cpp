// Decoding a script: commands by their descriptors into records, position
// token definitions, the scene table. The decoder reads nothing past the
// script's end; a command it cannot decode ends the script there.
#include <bit>
#include <cmath>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Cinematic/CiCliScript.h"

namespace {

// Turns a script's bytes into records in one forward pass. CiCliScriptParse reads the header and
// then has CiDecodeCommand walk one descriptor per command, with CiReadOperand fetching each raw
// value and CiStore converting it into its slot. Position definitions go into a map by token,
// other commands into the command list, and strings into the shared pool. The scene ranges are
// computed last, from the finished command list.
constexpr float kCiDegToRad = 0.017453292f;
constexpr float kCiTwoPi = 6.2831855f;
constexpr float kCiPi = 3.1415927f;

uint32_t CiFloatBits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// One operand in its wire encoding; strings go to the pool and yield their
// position there. false when the bytes run out.
bool CiReadOperand(CiCliScript *script, ByteReader *in, uint8_t encoding, uint32_t *value) {
    switch (encoding) {
    case kCiWireByte:
        if (!in->Has(1))
            return false;
        *value = in->U8();
        return true;
    case kCiWireWord:
        if (!in->Has(2))
            return false;
        *value = in->U16();
        return true;
    case kCiWireLong:
    case kCiWireLong2:
        if (!in->Has(4))
            return false;
        *value = in->U32();
        return true;
    case kCiWireString: {
        // Find the terminator first, so a string without one adds nothing.
        uint64_t units = 0;
        for (;;) {
            // Checked before each peek, so the search stays inside the script. With 5 bytes left
            // and no terminator, the third round asks for 6 and fails.
            if (!in->Has(units * 2 + 2))
                return false;
            if (LeU16(in->cursor + units * 2) == 0)
                break;
            ++units;
        }
        if (script->pool.size() + units + 1 > UINT32_MAX)
            return false;
        *value = uint32_t(script->pool.size());
        // The bound is inclusive so that the terminator is copied too. For "ab" with 10 units
        // already in the pool, units is 2, the operand's value is 10 and the pool grows to 13.
        for (uint64_t i = 0; i <= units; ++i)
            script->pool.push_back(char16_t(in->U16()));
        return true;
    }
    default:
        return false;
    }
}

void CiStore(CiCliCommand *c, uint8_t destination, uint32_t v) {
    // The cast through int32_t makes 0xFFFFFFFF become -1.0f. Bytes and words arrive
    // zero-extended, so a word of 0xFFFF becomes 65535.0f instead.
    const auto asFloat = [v] { return CiFloatBits(float(int32_t(v))); };
    switch (destination) {
    case kCiDestOpcode:
        c->opcode = uint8_t(v);
        break;
    case kCiDestGroup:
        c->group = uint8_t(v);
        break;
    case kCiDestScene:
        c->scene = uint8_t(v);
        break;
    case kCiDestTime:
        // Milliseconds to seconds, read as unsigned: 1500 becomes 1.5.
        c->time = float(v) * 0.001f;
        break;
    case kCiDestAFloat:
        c->a = asFloat();
        break;
    case kCiDestAAngle8:
        // Narrowing restores the sign lost when the byte was widened: 0xA6 is 166 as read, -90
        // degrees here, and is stored as about -1.571 radians.
        c->a = CiFloatBits(CiCliAngleFromDegrees(int8_t(v)));
        break;
    case kCiDestA:
    case kCiDestA2:
    case kCiDestA3:
        c->a = v;
        break;
    case kCiDestBAngle16:
        c->b = CiFloatBits(CiCliAngleFromDegrees(int16_t(v)));
        break;
    case kCiDestB:
    case kCiDestB2:
    case kCiDestB3:
        c->b = v;
        break;
    case kCiDestBFloat:
        c->b = asFloat();
        break;
    case kCiDestCAngle8:
        c->c = CiFloatBits(CiCliAngleFromDegrees(int8_t(v)));
        break;
    case kCiDestC:
    case kCiDestC2:
        c->c = v;
        break;
    case kCiDestCFloat:
        c->c = asFloat();
        break;
    case kCiDestD:
        c->d = v;
        break;
    case kCiDestDFloat:
        c->d = asFloat();
        break;
    default:
        break;
    }
}

// One command at the reader's position into *out. false: no descriptor,
// or the bytes ran out.
bool CiDecodeCommand(CiCliScript *script, ByteReader *in, bool grouped, CiCliCommand *out) {
    // Only peeks, so the descriptor's walk below starts at the opcode byte itself. The caller must
    // ensure that at least one byte is left.
    const uint8_t opcode = *in->cursor;
    // CiCommandGet requires an opcode within the table, so the range is tested first.
    if (opcode >= kCiCommandCount)
        return false;
    const CiCommandOperand *operand = CiCommandGet(opcode);
    if (!operand)
        return false;
    *out = CiCliCommand{};
    for (; operand->destination != kCiDestEnd; ++operand) {
        // With a zero header the group byte is absent from the wire. Reading it anyway would shift
        // every later operand; the group stays 0.
        if (operand->destination == kCiDestGroup && !grouped)
            continue;
        uint32_t value = 0;
        if (!CiReadOperand(script, in, operand->encoding, &value))
            return false;
        CiStore(out, operand->destination, value);
    }
    return true;
}

// Gives each scene one range, so a scene's commands must be contiguous: a later run replaces an
// earlier one. Commands of scenes 0, 0, 2, 2, 2 give scene 0 start 0 and count 2, scene 1 count 0,
// and scene 2 start 2 and count 3. Indexing relies on the parser having grown the table to cover
// every stored command's scene.
void CiBuildScenes(CiCliScript *script) {
    std::vector<CiCliScene> &scenes = script->scenes;
    if (scenes.empty())
        return;
    const uint32_t total = uint32_t(script->commands.size());
    uint32_t current = 0;
    scenes[0].start = 0;
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t scene = script->commands[i].scene;
        if (scene == current)
            continue;
        scenes[current].count = i - scenes[current].start;
        current = scene;
        scenes[current].start = i;
    }
    scenes[current].count = total - scenes[current].start;
}

}  // namespace

float CiCliWrapAngle(float radians) {
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 270 degrees is about 4.712, above pi, and becomes about -1.571.
    float r = std::fmod(radians, kCiTwoPi);
    if (r > kCiPi)
        r -= kCiTwoPi;
    else if (r < -kCiPi)
        r += kCiTwoPi;
    return r;
}

float CiCliAngleFromDegrees(int32_t degrees) {
    return CiCliWrapAngle(float(degrees) * kCiDegToRad);
}

bool CiCliScriptParse(CiCliScript *script, const uint8_t *bytes, uint32_t size) {
    ByteReader in(bytes, size);
    // An empty script fails here, which also keeps size - 1 below from wrapping.
    bool ok = in.Has(1);
    if (ok) {
        const bool grouped = in.U8() != 0;
        // The shortest command is six bytes: one allocation for all.
        script->commands.reserve(script->commands.size() + (size - 1) / 6);
        while (in.Left()) {
            CiCliCommand command;
            if (!CiDecodeCommand(script, &in, grouped, &command)) {
                ok = false;
                break;
            }
            // These two define a position under token a and are not stored as commands, so their
            // scene does not extend the scene table. A repeated token overwrites the earlier
            // point. Opcode 8 carries its height in d; opcode 9 asks the world for the terrain
            // height during parsing, so script->world must be set beforehand.
            if (command.opcode == 8 || command.opcode == 9) {
                const float x = std::bit_cast<float>(command.b), y = std::bit_cast<float>(command.c);
                const float z =
                    command.opcode == 8 ? std::bit_cast<float>(command.d) : script->world->terrainAltitude(x, y);
                script->positions[command.a] = CiCliPoint{x, y, z};
                continue;
            }
            script->commands.push_back(command);
            // Scene numbers may skip: a first command in scene 5 creates six entries, the unused
            // ones with count 0.
            if (command.scene >= script->scenes.size())
                script->scenes.resize(command.scene + 1u, CiCliScene{0, 0});
        }
    }
    // Runs after a failure too, so that the ranges match the commands kept from before the fault.
    CiBuildScenes(script);
    if (!ok)
        LogRateLimited(2, __FILE__, __LINE__, "Invalid cinematic script received");
    return ok;
}
