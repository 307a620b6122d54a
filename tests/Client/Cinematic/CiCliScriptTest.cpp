// Cinematic scripts: generated scripts (tests/worldgen/cinematic.py, written
// from the command table alone) decode into the records it describes, with
// and without group bytes and cut anywhere; the camera follows the numpy
// float32 model of the tracks; the timed commands reach the world as they
// should; hostile fields end or skip what they must.
#include <bit>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "CiCliFakeWorld.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Mdl/PostProcInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Runs the generator and returns what it printed. A nonzero exit status fails the test without
// stopping it, so callers still parse the output that came back.
std::string Tool(const std::string &arguments) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/worldgen/cinematic.py") + " " + arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

uint32_t Hex(const std::string &text) {
    return uint32_t(std::stoul(text, nullptr, 16));
}

// Floats travel as the hex of their bits, so no decimal rounding comes between the model and the
// comparison: 3f800000 is exactly 1.0.
float HexFloat(const std::string &text) {
    return std::bit_cast<float>(Hex(text));
}

// Ties a script to the fake world and fake avatars for one scope. Decoding happens during
// construction, so a LogCapture that should see its warnings has to be declared before the holder.
struct ScriptHolder {
    CiCliScript *script;
    explicit ScriptHolder(const std::vector<uint8_t> &bytes)
        : script(CiCliScriptCreateWith(&kCiFakeWorld, &kCiFakeAvatars, bytes.data(), uint32_t(bytes.size()))) {}
    // A test that destroys the script early must set the member to null, or this would destroy it
    // a second time.
    ~ScriptHolder() { CiCliScriptDestroy(script); }
    CiCliScript *operator->() const { return script; }
};

// Restarts the sound handles at 1, which the expected lines count on. startOrbit and startLook are
// not reset, so a test that changed them would pass the change on to the next one.
void ResetFake() {
    CiFake().calls.clear();
    CiFake().agents.clear();
    CiFake().nextSound = 0;
}

// The calls recorded since the last look, then forgotten.
std::vector<std::string> TakeCalls() {
    // Swapping with an empty vector hands over the lines and clears the shared list in one step.
    std::vector<std::string> calls;
    calls.swap(CiFake().calls);
    return calls;
}

// ---------------------------------------------------------------------------
// A small script writer for hand-made cases (no group byte unless asked).
// ---------------------------------------------------------------------------
struct Script {
    // Starts with the header byte, followed by the records in the order they were appended.
    std::vector<uint8_t> bytes;
    bool grouped;
    // The braces make a vector of one byte holding the header value, not a vector of that length.
    // Any nonzero header turns the group bytes on.
    explicit Script(uint8_t header = 0) : bytes{header}, grouped(header != 0) {}
    // Writes opcode, group if there are group bytes, scene, then the time as four bytes, low byte
    // first. Script().Head(1, 0, 5) gives 00 01 00 05 00 00 00. Without group bytes the group
    // argument is dropped. The command's operands must be appended next.
    Script &Head(uint8_t opcode, uint8_t scene, uint32_t ms, uint8_t group = 0) {
        bytes.push_back(opcode);
        if (grouped)
            bytes.push_back(group);
        bytes.push_back(scene);
        return U32(ms);
    }
    // Keeps only the low eight bits, which lets U16 and U32 pass their shifted values on unmasked.
    Script &U8(uint32_t v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // Low byte first. A negative value is given in its wrapped form: 0x10000 - 170 is 0xFF56 and
    // goes out as 56 FF.
    Script &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Script &U32(uint32_t v) { return U16(v).U16(v >> 16); }
    // Each character becomes a 16-bit unit and a zero unit ends the text, so "Hi" is 48 00 69 00
    // 00 00. The cast to uint8_t keeps a character above 0x7F from being sign-extended.
    Script &Str(const char *text) {
        for (; *text; ++text)
            U16(uint8_t(*text));
        return U16(0);
    }
};

// What the generator says a script should decode to, kept in the order of its lines. ExpectRecords
// stops at the first entry past the cut, so commands and points must each come with rising end
// offsets.
struct Expected {
    std::vector<std::vector<uint32_t>> commands;  // 8 words and the end offset
    // Kept as text: the token, x, y, z as float bits, or G when the height comes from the ground,
    // and last the offset at which the record ends.
    std::vector<std::vector<std::string>> points;
    std::vector<CiCliScene> scenes;
    std::vector<char16_t> pool;
};

// The first word of a line picks its kind, and a line of another kind is ignored. The numbers mix
// bases: command words, coordinates and text units are hex, while offsets, tokens and scene ranges
// are decimal.
Expected ReadExpected(const std::string &text) {
    Expected e;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind, word;
        in >> kind;
        std::vector<std::string> words;
        while (in >> word)
            words.push_back(word);
        if (kind == "C") {
            std::vector<uint32_t> c;
            for (size_t i = 0; i < 8; ++i)
                c.push_back(Hex(words[i]));
            c.push_back(uint32_t(std::stoul(words[8])));
            e.commands.push_back(c);
        } else if (kind == "P") {
            e.points.push_back(words);
        } else if (kind == "S") {
            // words[0] is not used. A scene's index is its place among the S lines, so those must
            // come in scene order.
            e.scenes.push_back(CiCliScene{uint32_t(std::stoul(words[1])), uint32_t(std::stoul(words[2]))});
        } else if (kind == "U") {
            // Text arrives as one run of hex, four digits to a unit, so 00480069 adds two units. A
            // line without a payload adds none, and several lines join into one pool.
            const std::string units = words.empty() ? "" : words[0];
            for (size_t i = 0; i + 4 <= units.size(); i += 4)
                e.pool.push_back(char16_t(Hex(units.substr(i, 4))));
        }
    }
    return e;
}

// The decoded records of the commands that end at or before cut.
void ExpectRecords(const CiCliScript &s, const Expected &e, uint32_t cut, const std::string &where) {
    // Counts the commands that are complete within the first cut bytes. One that ends exactly at
    // the cut still counts.
    size_t n = 0;
    while (n < e.commands.size() && e.commands[n][8] <= cut)
        ++n;
    // A failed ASSERT leaves only this helper, and the calling test carries on with its next
    // check.
    ASSERT_EQ(s.commands.size(), n) << where;
    for (size_t i = 0; i < n; ++i) {
        const CiCliCommand &c = s.commands[i];
        const std::vector<uint32_t> &x = e.commands[i];
        // The time is compared by its bits, so it has to match exactly and not just nearly.
        const std::vector<uint32_t> got = {c.opcode, c.group, c.scene, std::bit_cast<uint32_t>(c.time),
                                           c.a, c.b, c.c, c.d};
        ASSERT_EQ(got, std::vector<uint32_t>(x.begin(), x.begin() + 8)) << where << " command " << i;
    }
    // Keyed by token, so a token defined twice keeps its last definition before the cut. The size
    // check below therefore counts distinct tokens, not records.
    std::map<uint32_t, std::vector<float>> points;
    for (const std::vector<std::string> &p : e.points) {
        if (std::stoul(p[4]) > cut)
            break;
        // A height marked G is expected to be 7.5, the value CiFakeAltitude returns for any place.
        points[uint32_t(std::stoul(p[0]))] = {HexFloat(p[1]), HexFloat(p[2]), p[3] == "G" ? 7.5f : HexFloat(p[3])};
    }
    ASSERT_EQ(s.positions.size(), points.size()) << where;
    for (const auto &[token, xyz] : points) {
        const CiCliPoint &got = s.positions.at(token);
        EXPECT_EQ(std::vector<float>({got.x, got.y, got.z}), xyz) << where << " token " << token;
    }
}

TEST(CiCliScriptDecode, CommandTableHasTheFortyNineDescribedOpcodes) {
    // The table has to be filled before the first lookup.
    CiCommandTableInit();
    // The opcodes that must have no descriptor. These 46 out of 0 to 94 leave the 49 of the test's
    // name.
    const std::vector<uint32_t> none = {0,  2,  3,  4,  5,  6,  7,  35, 36, 38, 39, 42, 43, 45, 46, 47,
                                        48, 49, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
                                        73, 74, 75, 77, 78, 79, 80, 81, 87, 88, 91, 92, 93, 94};
    std::vector<uint32_t> missing;
    for (uint32_t op = 0; op < kCiCommandCount; ++op)
        if (!CiCommandGet(op))
            missing.push_back(op);
    EXPECT_EQ(missing, none);
    // 95 is the first number past the table, so looking it up must raise an assertion and not
    // return null as a gap does.
    EXPECT_ASSERTS(CiCommandGet(95));
}

TEST(CiCliScriptDecode, GeneratedScriptsDecodeIntoTheirDescription) {
    TempDir dir;
    // Header 0 gives scripts without group bytes. The nonzero values 1, 7 and 0xA5 show that more
    // than one header value is accepted for scripts with them.
    const struct {
        uint32_t seed, header;
    } cases[] = {{1, 0}, {2, 1}, {3, 0xA5}, {4, 0}, {5, 7}};
    for (const auto &k : cases) {
        const std::string out = dir.Path() + "/s" + std::to_string(k.seed);
        const Expected e = ReadExpected(
            Tool("write " + out + " " + std::to_string(k.seed) + " " + std::to_string(k.header) + " 120"));
        const std::vector<uint8_t> bytes = ReadFileBytes(out + ".bin");
        // An unreadable or empty file stops the test here. Otherwise the cut loop would have
        // nothing to run over.
        ASSERT_FALSE(bytes.empty());
        const std::string where = "seed " + std::to_string(k.seed);
        LogCapture log;
        ResetFake();
        ScriptHolder s(bytes);
        // Taking the log here also clears it, so the check in the cut loop sees only the warnings
        // of its own script.
        EXPECT_EQ(log.Take().find("Invalid cinematic script"), std::string::npos) << where;
        ExpectRecords(*s.script, e, uint32_t(bytes.size()), where);
        ASSERT_EQ(s->scenes.size(), e.scenes.size()) << where;
        for (size_t i = 0; i < e.scenes.size(); ++i) {
            EXPECT_EQ(s->scenes[i].start, e.scenes[i].start) << where << " scene " << i;
            EXPECT_EQ(s->scenes[i].count, e.scenes[i].count) << where << " scene " << i;
        }
        EXPECT_EQ(s->pool, e.pool) << where;

        // Cut anywhere inside: what ended before the cut stays, with one
        // warning when a command was cut.
        for (uint32_t cut = 1; cut < bytes.size(); cut += 1 + cut / 7) {
            // The step grows with the offset: cuts fall at 1 to 7 one by one, then at 9, 11, 13,
            // 15, 18. The start is covered byte by byte while long scripts stay quick to test.
            const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + cut);
            ScriptHolder t(head);
            ExpectRecords(*t.script, e, cut, where + " cut " + std::to_string(cut));
            // A cut at 1 leaves the header byte alone, which is a valid script with no commands
            // and must not warn. A cut exactly at the end of a command or point record is just as
            // valid.
            bool boundary = cut == 1;
            for (const auto &c : e.commands)
                boundary |= c[8] == cut;
            for (const auto &p : e.points)
                boundary |= std::stoul(p[4]) == cut;
            // Compares both ways: a cut inside a record must warn, and a cut on a boundary must
            // stay silent.
            EXPECT_EQ(log.Take().find("Invalid cinematic script received") != std::string::npos, !boundary)
                << where << " cut " << cut;
        }
    }
}

TEST(CiCliScriptDecode, HostileScriptsEndDecodingAndKeepWhatCameBefore) {
    // One valid command with operand 9 goes before each bad tail. Finding it again shows that a
    // decoding error does not throw away earlier records.
    const Script good = Script().Head(1, 0, 5).U32(9);
    // The first tail has a complete scene and time after its opcode, so only the missing
    // descriptor can stop it. The last one names token 3 and gives x but neither y nor z.
    const struct {
        const char *name;
        std::vector<uint8_t> tail;
    } cases[] = {
        {"opcode without a descriptor", {35, 0, 0, 0, 0, 0}},
        {"opcode 0", {0}},
        {"opcode past the table", {95, 0, 0, 0, 0, 0, 0}},
        {"opcode 255", {255}},
        {"string without a terminator", {34, 0, 0, 0, 0, 0, 'a', 0, 'b', 0}},
        {"string cut in a unit", {34, 0, 0, 0, 0, 0, 'a'}},
        {"position token cut", {8, 3, 1, 0, 0, 0}},
    };
    for (const auto &k : cases) {
        std::vector<uint8_t> bytes = good.bytes;
        bytes.insert(bytes.end(), k.tail.begin(), k.tail.end());
        LogCapture log;
        ScriptHolder s(bytes);
        EXPECT_NE(log.Take().find("Invalid cinematic script received"), std::string::npos) << k.name;
        ASSERT_EQ(s->commands.size(), 1u) << k.name;
        EXPECT_EQ(s->commands[0].a, 9u) << k.name;
        // The token of the cut position must not be stored with partly read coordinates.
        EXPECT_TRUE(s->positions.empty()) << k.name;
    }
    LogCapture log;
    // With no bytes at all even the header is absent. That warns too, and the script is still
    // created, only empty.
    ScriptHolder empty(std::vector<uint8_t>{});
    EXPECT_NE(log.Take().find("Invalid cinematic script received"), std::string::npos);
    EXPECT_TRUE(empty->commands.empty());
    EXPECT_TRUE(empty->scenes.empty());
}

// ---------------------------------------------------------------------------
// The camera
// ---------------------------------------------------------------------------
TEST(CiCliScriptCamera, FollowsTheFloatModelOfTheTracks) {
    TempDir dir;
    // Five named cases and twelve seeded random ones make seventeen runs, each writing over the
    // same cam.bin.
    std::vector<std::string> cases = {"turn-short", "turn-negative", "yaw-wrap", "fov-narrow", "fov-wide"};
    for (int seed = 1; seed <= 12; ++seed)
        cases.push_back("random:" + std::to_string(seed));
    for (const std::string &name : cases) {
        const std::string out = dir.Path() + "/cam";
        // The tool has to run first, because it writes the file that the holder reads two lines
        // down.
        std::istringstream lines(Tool("camera " + name + " " + out));
        ResetFake();
        ScriptHolder s(ReadFileBytes(out + ".bin"));
        CiCliScriptPlayScene(s.script, 1);
        std::string line;
        int frame = 0;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string kind, word;
            in >> kind;
            // An F line moves the clock by its step. Any other line holds the camera expected at
            // that moment, so several steps may pass between two comparisons.
            if (kind == "F") {
                in >> word;
                CiCliScriptAdvance(s.script, HexFloat(word));
                continue;
            }
            // Position, look-at point and field of view, in the same order as got below. The first
            // word of the line was already taken as its kind.
            float want[7];
            for (float &v : want) {
                in >> word;
                v = HexFloat(word);
            }
            uint32_t wantFlags = 0;
            in >> wantFlags;
            float pos[3], look[3], fov;
            uint32_t flags;
            CiCliScriptGetCamera(s.script, pos, look, &fov, &flags);
            const float got[7] = {pos[0], pos[1], pos[2], look[0], look[1], look[2], fov};
            // The tolerance is a fixed 0.001 plus a share of the value, since float error grows
            // with size. For a coordinate of 5000 it comes to 0.101.
            for (int i = 0; i < 7; ++i)
                ASSERT_NEAR(got[i], want[i], 1e-3f + 2e-5f * std::fabs(want[i]))
                    << name << " frame " << frame << " value " << i;
            EXPECT_EQ(flags, wantFlags) << name << " frame " << frame;
            ++frame;
        }
        // Without this, a tool run that printed no camera lines would pass with nothing compared.
        EXPECT_GT(frame, 0) << name;
    }
}

TEST(CiCliScriptCamera, TurnsTheShortWayThroughHalfCircleUnlessTold) {
    // 170 to -170 degrees over 2 s; halfway the yaw is at 180 (ease 1) or 0
    // (ease 2).
    for (const uint32_t ease : {1u, 2u}) {
        // The two scripts differ only in the last byte of the second key. With 1 the yaw goes from
        // 170 up through 180 to 190, a turn of 20 degrees. With 2 it goes down through 0 to -170,
        // a turn of 340.
        const Script script = Script()
                                  .Head(23, 1, 0).U16(300).U16(170).U8(0).U8(0)
                                  .Head(23, 1, 2000).U16(300).U16(0x10000 - 170).U8(0).U8(ease);
        ResetFake();
        ScriptHolder s(script.bytes);
        CiCliScriptPlayScene(s.script, 1);
        // One second is the midpoint of the two keys, where the two routes are half a circle
        // apart.
        CiCliScriptAdvance(s.script, 1.0f);
        // Wrapping may give a half turn as plus or minus pi, so the short-way check compares the
        // absolute value.
        const float yaw = CiCliWrapAngle(s->orbit.yaw);
        if (ease == 1)
            EXPECT_NEAR(std::fabs(yaw), 3.1415927f, 1e-4f);
        else
            EXPECT_NEAR(yaw, 0.0f, 1e-4f);
    }
}

TEST(CiCliScriptCamera, FieldOfViewOutsideItsRangesFallsBackToSeventyFiveDegrees) {
    // 75 degrees in radians. It is both the value a rejected key leaves in the track and the one
    // handed out in place of a value outside the output range.
    constexpr float k75 = 1.3089969f;
    // Two limits are tested apart: track is what the script holds after the key, and out is what
    // CiCliScriptGetCamera returns. 170 degrees passes the first and fails the second.
    const struct {
        float key, track, out;
    } cases[] = {
        {20.0f * 0.017453292f, k75, k75},   // below 30 degrees: the track drops it
        {170.0f * 0.017453292f, 170.0f * 0.017453292f, k75},  // kept, not handed out
        {100.0f * 0.017453292f, 100.0f * 0.017453292f, 100.0f * 0.017453292f},
        {NAN, k75, k75},
    };
    for (const auto &k : cases) {
        ResetFake();
        // The lone command 28 gives scene 1 something to play. The key under test is added by hand
        // afterwards.
        ScriptHolder s(Script().Head(28, 1, 0).bytes);
        CiCliScriptPlayScene(s.script, 1);
        // Goes straight into the track, which allows a value such as NaN to be tested. Its time of
        // 0.5 s has passed once the clock stands at 1 s.
        s->fovs.push_back(CiCliFovKey{0.5f, 25, 0, 0, k.key});
        CiCliScriptAdvance(s.script, 1.0f);
        float pos[3], look[3], fov;
        uint32_t flags;
        CiCliScriptGetCamera(s.script, pos, look, &fov, &flags);
        EXPECT_FLOAT_EQ(s->fov, k.track) << k.key;
        EXPECT_FLOAT_EQ(fov, k.out) << k.key;
    }
}

TEST(CiCliScriptCamera, ZeroDistanceKeepsThePreviousCameraAndLogsOnce) {
    // Distance 100 at the start and 0 after one second. At distance 0 the camera would stand on
    // the point it looks at and have no direction.
    const Script script = Script()
                              .Head(23, 1, 0).U16(100).U16(0).U8(0).U8(0)
                              .Head(23, 1, 1000).U16(0).U16(0).U8(0).U8(0);
    ResetFake();
    LogCapture log;
    ScriptHolder s(script.bytes);
    CiCliScriptPlayScene(s.script, 1);
    float pos[3], look[3], fov, before[3];
    uint32_t flags;
    CiCliScriptAdvance(s.script, 0.5f);
    CiCliScriptGetCamera(s.script, before, look, &fov, &flags);
    // Yaw and pitch are 0, so the whole distance lies along x. It is still 100 at half a second,
    // because ease 0 on the second key holds the old value instead of blending towards 50.
    EXPECT_FLOAT_EQ(before[0], look[0] + 100.0f);
    // Each of these frames lies past the second key, so the zero distance is met three times.
    for (int frame = 0; frame < 3; ++frame) {
        CiCliScriptAdvance(s.script, 1.0f);
        CiCliScriptGetCamera(s.script, pos, look, &fov, &flags);
        // Exact equality is right here, as the earlier position has to come back unchanged and not
        // recomputed.
        EXPECT_EQ(std::vector<float>(pos, pos + 3), std::vector<float>(before, before + 3));
    }
    const std::string lines = log.Take();
    const size_t first = lines.find("Cinematic Camera: mission=77");
    EXPECT_NE(first, std::string::npos) << lines;
    // Searching again from just past the first match shows that the three bad frames wrote one
    // line between them.
    EXPECT_EQ(lines.find("Cinematic Camera:", first + 1), std::string::npos) << lines;
}

TEST(CiCliScriptCamera, ScenesAddStartKeysAndLookAtTokensResolve) {
    // Scene 0 adds no keys of its own; scene 2 played twice adds its keys
    // twice, at the clock of each play.
    const Script script = Script()
                              .Head(28, 0, 0)
                              .Head(28, 1, 0)
                              .Head(23, 2, 500).U16(50).U16(10).U8(0).U8(0)
                              .U8(8).U8(4).U32(100).U32(200).U32(uint32_t(-50))
                              .Head(31, 3, 0).U8(4).U8(0).U8(6)
                              .Head(29, 3, 1000).U8(6).U8(0x08)
                              .Head(30, 3, 2000).U8(9).U8(0);
    ResetFake();
    // Agent 42 stands at z 3 with height 4. Actor token 6 is bound to it further down, before
    // scene 3 plays.
    CiFake().agents.push_back(CiFakeAgent{42, {1.0f, 2.0f, 3.0f}, 4.0f});
    LogCapture log;
    ScriptHolder s(script.bytes);
    CiCliScriptPlayScene(s.script, 0);
    // Shows that playing a scene does not by itself add keys, so the keys counted below come from
    // scenes 1 and 2.
    EXPECT_TRUE(s->orbits.empty());
    CiCliScriptPlayScene(s.script, 1);
    CiCliScriptPlayScene(s.script, 2);
    CiCliScriptAdvance(s.script, 1.0f);
    CiCliScriptPlayScene(s.script, 2);
    ASSERT_EQ(s->orbits.size(), 3u);  // the passed keys dropped
    // The second play began at clock 1.0, so its start key is at 1.0 and the scene's 500 ms key
    // lands at 1.5. The first play put that same key at 0.5.
    EXPECT_FLOAT_EQ(s->orbits[1].time, 1.0f);
    EXPECT_FLOAT_EQ(s->orbits[2].time, 1.5f);
    CiCliScriptPlayScene(s.script, 9);  // past the table: nothing

    // Scene 3: token 4 lowered by actor 6's height; then actor 6 at 3/4 of
    // its height; then an undefined token.
    CiCliScriptBindActor(s.script, 6, 42, u"Ayla");
    CiCliScriptPlayScene(s.script, 3);
    // A step of zero still runs what is due at the present clock, here the command at 0 ms.
    CiCliScriptAdvance(s.script, 0.0f);
    EXPECT_FLOAT_EQ(s->lookAt.x, 100.0f);
    // Token 4 has z -50, and taking off the full height 4 gives -54.
    EXPECT_FLOAT_EQ(s->lookAt.z, -54.0f);
    CiCliScriptAdvance(s.script, 1.0f);
    EXPECT_FLOAT_EQ(s->lookAt.x, 1.0f);
    // The agent's z of 3 less three quarters of its height 4 gives 0.
    EXPECT_FLOAT_EQ(s->lookAt.z, 0.0f);
    CiCliScriptAdvance(s.script, 1.0f);
    // Token 9 was never defined, so the look-at point stays where the last good command put it and
    // a line is logged.
    EXPECT_FLOAT_EQ(s->lookAt.x, 1.0f);
    EXPECT_NE(log.Take().find("Position token 9 unavailable for resolution"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
TEST(CiCliScriptCommands, EventsReachTheWorldAtTheirTimes) {
    // Times and durations go in as milliseconds and come out mostly as seconds, and levels go in
    // as percent: 500 becomes 0.5 and 25 becomes 0.25. Subtitles go the other way, from 4 seconds
    // to 4000 milliseconds.
    const Script script = Script()
                              .Head(12, 1, 0).U16(500).U8(3)
                              .Head(12, 1, 0).U16(250).U8(12)
                              .Head(11, 1, 0).U16(100)
                              .Head(10, 1, 0).U16(1500)
                              .Head(34, 1, 100).Str("Hello").U8(4)
                              .Head(76, 1, 100).Str("Act").Str("One").U16(3)
                              .Head(21, 1, 200).U8(5).U32(2000)
                              .Head(22, 1, 200).U8(5).U8(50).U32(250)
                              .Head(20, 1, 300).U16(2).U16(3).U16(1500)
                              .Head(82, 1, 300).U16(400)
                              .Head(83, 1, 300).U8(25)
                              .Head(84, 1, 300).U8(10).U8(20)
                              .Head(86, 1, 300).U8(50).U8(100).U8(1)
                              .Head(86, 1, 300).U8(50).U8(100).U8(11)
                              .Head(85, 1, 300).U16(800)
                              .Head(89, 1, 300).U8(1)
                              .Head(13, 1, 400).U8(2).U8(40).U16(300)
                              .Head(1, 1, 5000).U32(0);
    ResetFake();
    ScriptHolder s(script.bytes);
    CiCliScriptPlayScene(s.script, 1);
    // Drops whatever creating and starting the script recorded, so each list below holds only what
    // one step of the clock caused.
    TakeCalls();
    CiCliScriptAdvance(s.script, 0.0f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"overlay 0.5 23288cff 4", "overlay 0.25 ff000000 7",
                                                     "overlay 0.1 ff000000 7", "overlay-clear 1.5"}));
    // The steps add up to clocks of 0.15, 0.35, 0.45 and 5.45 s, each just past a group of
    // commands. Commands that share a time must come out in script order.
    CiCliScriptAdvance(s.script, 0.15f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"subtitle Hello 4000", "title Act One 3"}));
    CiCliScriptAdvance(s.script, 0.2f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "effect-a 1.6 2", "effect-b 5 0.5 0.25", "env-fade 2 3 1.5", "post-in 0.4",
                               "post-level 0.25", "post-pair 0.1 0.2", "post-tint 001803 0.5 1",
                               "post-tint 000000 0.5 1", "post-out 0.8", "terrain-update 1"}));
    CiCliScriptAdvance(s.script, 0.1f);
    // The script's group 2 reaches the world as group 3, with 300 ms kept as it is and 40 percent
    // turned into 0.4.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group-fade 3 300 0.4"}));
    EXPECT_TRUE(CiCliScriptGetFlags(s.script) & kCiScriptGroupsFaded);
    EXPECT_EQ(CiCliScriptEventCount(s.script), 1u);  // the hold at 5 s
    CiCliScriptAdvance(s.script, 5.0f);
    EXPECT_EQ(CiCliScriptEventCount(s.script), 0u);
}

// In the program, command 83's level is the bloom's and 84's pair the
// motion trail's: each starts its own post-processing channel.
TEST(CiCliScriptCommands, TheProgramsLevelsAreTheBloomAndTheMotionTrail) {
    // The table the program itself uses, not the recording one, so these calls change real
    // post-processing state.
    const CiCliScriptWorld &world = CiCliRealScriptWorld();
    // The lambdas capture nothing and so convert to plain function pointers, which lets each row
    // carry the call it tests.
    const struct {
        const char *command;
        void (*run)(const CiCliScriptWorld &);
        uint32_t channels;
    } cases[] = {
        {"83: one level", [](const CiCliScriptWorld &w) { w.postLevel(0.25f); }, 1},
        {"84: a pair", [](const CiCliScriptWorld &w) { w.postLevelPair(0.1f, 0.2f); }, 4},
    };
    for (const auto &c : cases) {
        // Cleared before each row so that the flags show the channel of that call alone. The
        // expected 1 and 4 are separate bits.
        PostProcResetForTest();
        c.run(world);
        EXPECT_EQ(PostProcGetStateForTest().channelFlags, c.channels) << c.command;
    }
    // The state is global, so it is cleared once more for the tests that follow.
    PostProcResetForTest();
}

// Command 89 switches the loaded map's terrain update; a script played
// outside a map has nothing to switch.
TEST(CiCliScriptCommands, TheProgramsTerrainSwitchIsTheLoadedMaps) {
    const CiCliScriptWorld &world = CiCliRealScriptWorld();
    // Has to come before a map is made, because it checks the call with no current map.
    EXPECT_NO_THROW(world.terrainUpdate(1)) << "no map";
    CMap *map = MakeQueryMap(0);
    // Switching off, on and off again means that neither a call without effect nor one that only
    // sets a fixed value could pass.
    for (uint32_t value : {0u, 1u, 0u}) {
        world.terrainUpdate(value);
        EXPECT_EQ(TrnGetUpdate(map->terrain), value);
    }
    // The map pointer is dead after this line, so the terrain values have to be read before it.
    MapSetCurrent(nullptr);  // frees the map
    TrnResetForTest();
}

TEST(CiCliScriptCommands, RepeatsPlayTheGroupAgainAsOftenAsCounted) {
    // Group 5 holds a subtitle at 0.1 s and the repeat at 1 s; group 6 is
    // left alone.
    const Script script = Script(1)
                              .Head(34, 1, 100, 5).Str("Again").U8(1)
                              .Head(11, 1, 200, 6).U16(100)
                              .Head(90, 1, 1000, 5).U8(2);
    // The nonzero header of this script puts a group byte into each command. The repeat acts on
    // that group, so the test needs it.
    ResetFake();
    ScriptHolder s(script.bytes);
    CiCliScriptPlayScene(s.script, 1);
    TakeCalls();
    std::vector<std::string> all;
    // Sixty steps of 0.1 s cover 6 s, time enough for the first pass and both repeats of a group
    // that lasts one second.
    for (int i = 0; i < 60; ++i) {
        CiCliScriptAdvance(s.script, 0.1f);
        for (const std::string &c : TakeCalls())
            all.push_back(c);
    }
    // A count of 2 means two further plays, so the subtitle appears three times. The overlay of
    // group 6 appears once, since it does not belong to the repeated group.
    EXPECT_EQ(all, (std::vector<std::string>{"subtitle Again 1000", "overlay 0.1 ff000000 7", "subtitle Again 1000",
                                             "subtitle Again 1000"}));
    // A finished repeat must not leave itself or its group waiting, or the scene would never run
    // out of events.
    EXPECT_EQ(CiCliScriptEventCount(s.script), 0u);
}

TEST(CiCliScriptCommands, ActorsSoundsAndFadesFollowTheirTokens) {
    // Token 3 is defined first at 10, 20, 30, and command 17 plays its sound there. Nearly
    // everything else refers to actor token 7, while 99 is left unbound on purpose.
    const Script script = Script()
                              .U8(8).U8(3).U32(10).U32(20).U32(30)
                              .Head(14, 1, 0).U32(0x10001).U8(100)
                              .Head(16, 1, 0).U32(0).U8(50)           // no file: nothing
                              .Head(16, 1, 0).U32(0xFFFFFFFF).U8(50)  // no such file: nothing
                              .Head(15, 1, 0).U32(7).U32(0x10002).U8(50)
                              .Head(17, 1, 0).U32(3).U32(0x10003).U8(100)
                              .Head(18, 1, 0).U32(0x10004).U8(100)
                              .Head(19, 1, 0).U32(7).U32(0x10005).U8(100)
                              .Head(19, 1, 0).U32(99).U32(0x10006).U8(100)  // unbound: unpositioned
                              .Head(37, 1, 0).U32(7).U8(40).U16(250)
                              .Head(37, 1, 0).U32(99).U8(40).U16(250)  // unbound: no effect
                              .Head(50, 1, 0).U32(7).U32(11)
                              .Head(53, 1, 0).U32(7).U32(12).U32(0)
                              .Head(54, 1, 0).U32(7)
                              .Head(58, 1, 0).U32(7).U32(13)
                              .Head(57, 1, 0).U32(7).U32(13).U8(30)
                              .Head(44, 1, 0).U32(7).U8(1)
                              .Head(27, 1, 0).U32(7)
                              .Head(41, 1, 0).U32(7).Str("Go").Str("Went")
                              .Head(13, 1, 0).U8(9).U8(50).U16(100)   // group past 3: skipped
                              .Head(13, 1, 0).U8(1).U8(101).U16(100);  // level past 100: skipped
    ResetFake();
    // Only id 42 exists. Token 7 is first bound to 41, so if that older binding were used the
    // avatar lines below would be lost.
    CiFake().agents.push_back(CiFakeAgent{42, {1.0f, 2.0f, 3.0f}, 200.0f});
    LogCapture log;
    ScriptHolder s(script.bytes);
    CiCliScriptBindActor(s.script, 7, 41, u"Old");
    CiCliScriptBindActor(s.script, 7, 42, u"Ayla");  // the later binding holds
    CiCliScriptPlayScene(s.script, 1);
    TakeCalls();
    // All commands are at 0 ms, so a single step of zero runs them in script order.
    CiCliScriptAdvance(s.script, 0.0f);
    // Sound names are the archive pseudo names of the file ids.
    char16_t n[6][3];
    // The six ids follow the order of the plays in the script, so name(0) belongs to 0x10001 and
    // name(5) to 0x10006.
    for (uint32_t i = 0; i < 6; ++i)
        FileIdToName(0x10001 + i, n[i]);
    const auto name = [&](int i) { return CiFakeText(n[i]); };
    // Handles count the plays: the second sound is the one set to 0.5, and the fifth is attached
    // to agent 42. Sounds at level 100 get no volume line. The unbound token 99 still plays its
    // sound, but without a position or an attachment, and its fade leaves no line.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                               "play " + name(0) + " 2001",
                               "play-at " + name(1) + " 2001 1 2 3",
                               "sound-volume 2 0.5",
                               "play-at " + name(2) + " 2001 10 20 30",
                               "play " + name(3) + " 2004",
                               "play-at " + name(4) + " 12004 1 2 3",
                               "attach 42 5",
                               "play " + name(5) + " 12004",
                               "alpha 42 0.4 250",
                               "animate 42 11 1 0",
                               "animate 42 12 0 0",
                               "animate-end 42",
                               "seq-play 42 13 4",
                               "seq-weight 42 13 30",
                               "refresh 42 1",
                               "subtitle 754:Ayla:Go 10000",
                           }));
    EXPECT_FLOAT_EQ(s->heightOffset, 120.0f);
    // The flag must stay clear when a fade is skipped, because it stands for sound groups that
    // were really changed.
    EXPECT_EQ(CiCliScriptGetFlags(s.script) & kCiScriptGroupsFaded, 0u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("CharacterAnimateLoopBeginOffset will choose"), std::string::npos);
    EXPECT_NE(lines.find("Cinematic sound file 4294967295 out of range"), std::string::npos);
    // Both fades are skipped; the second's line is held back by the rate
    // limit of lines about outside data.
    EXPECT_NE(lines.find("Cinematic sound fade skipped: group 9 level 50"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Cinematic sound fade skipped: group 1 level 101"), std::string::npos) << lines;

    // The echo line goes out when the sound scripts raise their event.
    CiCliEchoEvent(s.script);
    // Command 41 carries two texts. The first was shown when the command ran, and the second is
    // kept until this event.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"subtitle 754:Ayla:Went 10000"}));

    // The end: attached sounds released, every sound stopped, actors shown,
    // post-processing and sound groups back.
    CiCliScriptDestroy(s.script);
    // The holder would otherwise destroy the same script again when it leaves scope.
    s.script = nullptr;
    const std::vector<std::string> end = TakeCalls();
    // The attachment goes first, while the sound still exists, and then all six sounds fade out
    // over 500 ms. Alpha returns to 1 at once to undo the fade to 0.4, and all five sound groups
    // go back to 1.
    EXPECT_EQ(end, (std::vector<std::string>{"attach 42 0", "sound-stop 1 500", "sound-stop 2 500", "sound-stop 3 500",
                                             "sound-stop 4 500", "sound-stop 5 500", "sound-stop 6 500",
                                             "sound-events 0", "alpha 42 1 0", "post-out 0", "group-fade 0 250 1",
                                             "group-fade 1 250 1", "group-fade 2 250 1", "group-fade 3 250 1",
                                             "group-fade 4 250 1"}));
    // The kept text is cleared along with the script, so a late event would find nothing to show.
    EXPECT_EQ(CiCliEchoText()[0], u'\0');
}

TEST(CiCliScriptCommands, SavedStateAndAbortGiveTheGameBackItsCamera) {
    const Script script = Script()
                              .Head(23, 1, 0).U16(100).U16(90).U8(10).U8(0)
                              .Head(13, 1, 0).U8(0).U8(20).U16(0)
                              .Head(1, 1, 9000).U32(0);
    ResetFake();
    ScriptHolder s(script.bytes);
    // Notes the volume of each group for later and sets its fade level to 1 without delay. The
    // noted volumes are those of CiFakeGroupVolume, 0.1 to 0.5.
    CiCliScriptSaveGameState(s.script);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group-fade 0 0 1", "group-fade 1 0 1", "group-fade 2 0 1",
                                                     "group-fade 3 0 1", "group-fade 4 0 1"}));
    CiCliScriptRestoreVolumes(s.script);  // nothing faded yet
    EXPECT_TRUE(TakeCalls().empty());
    CiCliScriptPlayScene(s.script, 1);
    // Lets the fade at 0 ms run, which gives the next restore something to undo. The command at 9
    // s stays pending for the abort.
    CiCliScriptAdvance(s.script, 0.1f);
    TakeCalls();
    CiCliScriptRestoreVolumes(s.script);
    // Each of the five groups gets its noted volume back and then its fade level, although the
    // script faded only one of them.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"group-volume 0 0.1", "group-fade 0 0 1", "group-volume 1 0.2",
                                                     "group-fade 1 0 1", "group-volume 2 0.3", "group-fade 2 0 1",
                                                     "group-volume 3 0.4", "group-fade 3 0 1", "group-volume 4 0.5",
                                                     "group-fade 4 0 1"}));
    // Shows that the script's own key was steering the camera, so the return to 500 below is the
    // work of the abort.
    EXPECT_FLOAT_EQ(s->orbit.distance, 100.0f);
    CiCliScriptAbort(s.script);
    // The command at 9 s is dropped, not run early.
    EXPECT_EQ(CiCliScriptEventCount(s.script), 0u);
    EXPECT_TRUE(CiCliScriptGetFlags(s.script) & kCiScriptEnding);
    float pos[3], look[3], fov;
    uint32_t flags;
    CiCliScriptAdvance(s.script, 1.0f);
    CiCliScriptGetCamera(s.script, pos, look, &fov, &flags);
    EXPECT_FLOAT_EQ(look[0], 10.0f);
    // x is the look-at x plus distance times the cosines of pitch and yaw: 10 + 500 * 0.921 *
    // 0.955, about 450. These are the values CiFakeSample gave.
    EXPECT_NEAR(pos[0], 10.0f + 500.0f * std::cos(-0.4f) * std::cos(0.3f), 1e-3f);
    EXPECT_FLOAT_EQ(fov, 1.3089969f);
}

}  // namespace
