// Sound scripts: random programs run beside the python interpreter
// (tests/worldgen/sndscript.py) with the same plays, request fields,
// envelopes, variables, waits and halts; the interpreter's edge cases as one
// table of assembled programs; scripted sounds playing through the device.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

std::string Script(const std::string &arguments) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/worldgen/sndscript.py") + " " + arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string Bits(float v) {
    return Hex(std::bit_cast<uint32_t>(v));
}

std::vector<std::string> g_lines;
uint32_t g_callbacks = 0;

// Every play a script hands on, in the model's form.
void Played(bool music, const char16_t *path, const SndPlayRequest &r, const uint32_t *args) {
    char name[600];
    StrToUtf8(name, path, sizeof name);
    std::ostringstream line;
    line << "P " << (music ? "M " : "S ") << (name[0] ? name : "-") << " " << Hex(r.flags) << " " << r.volumeOffset
         << " " << Bits(r.pan) << " " << Bits(r.pitch) << " " << Bits(r.distance) << " " << r.playTimeMs << " "
         << Hex(r.categoryId) << " V";
    for (uint32_t i = 0; i < r.volumeEnvelope.points.count; ++i)
        line << "(" << r.volumeEnvelope.points.data[i].value << "," << r.volumeEnvelope.points.data[i].time << ")";
    line << " P";
    for (uint32_t i = 0; i < r.pitchEnvelope.points.count; ++i)
        line << "(" << Bits(r.pitchEnvelope.points.data[i].value) << "," << r.pitchEnvelope.points.data[i].time << ")";
    line << " N";
    for (uint32_t i = 0; i < r.panEnvelope.points.count; ++i)
        line << "(" << Bits(r.panEnvelope.points.data[i].value) << "," << r.panEnvelope.points.data[i].time << ")";
    line << " A";
    if (music)
        line << args[0] << "," << args[1] << "," << args[2];
    else
        line << "-";
    g_lines.push_back(line.str());
}

std::string State(HSndScriptContext context, uint32_t ret) {
    const SndScriptStateForTest s = SndScriptStateOfForTest(context);
    const SndPlayRequest &r = *s.request;
    std::ostringstream line;
    line << "R " << ret << " " << Hex(s.pc) << " " << s.depth << " S";
    for (uint32_t i = 0; i < 32; ++i)
        line << (i ? "," : "") << s.stack[i];
    line << " G";
    for (uint32_t i = 0; i < 32; ++i)
        line << (i ? "," : "") << s.registers[i];
    line << " " << Hex(r.flags) << " " << r.volumeOffset << " " << Bits(r.pan) << " " << Bits(r.pitch) << " "
         << Bits(r.distance) << " " << r.playTimeMs << " " << Hex(r.categoryId) << " " << s.envPreset << " " << s.mode3d
         << " " << s.sounds << " " << (s.hasMusic ? 1 : 0) << " L";
    return line.str();
}

// The categories the model knows: id -> volume group and 3D mode.
void SetCategories() {
    const struct {
        uint32_t id, group, mode;
    } categories[] = {{11, 2, 1}, {12, 3, 2}, {13, 4, 7}};
    for (const auto &c : categories) {
        SndCategorySetForTest(c.id, c.group, 0, 8);
        SndCategoryGet(c.id)->mode3d = c.mode;
    }
}

// The code of a script file, loaded as the cache loads it (an archive
// pseudo name: the strings are the paths).
HSndScriptCode LoadCode(const std::string &bytes) {
    HRiff riff = RiffOpen(kRiffInPlace, static_cast<uint32_t>(bytes.size()), bytes.data());
    char16_t name[3];
    FileIdToName(4242, name);
    HSndScriptCode code = SndScriptCodeLoad(name, riff);
    if (riff)
        HandleClose(HandleOf(riff));
    return code;
}

// A fresh sound system (off) with the model's categories and callback.
struct ScriptWorld {
    ScriptWorld() {
        SndResetForTest();
        SetCategories();
        g_lines.clear();
        g_callbacks = 0;
        SndRegisterCallback([](void *) { ++g_callbacks; }, 5, nullptr);
        SndScriptSetPlayHookForTest(&Played);
    }
    ~ScriptWorld() {
        SndScriptSetPlayHookForTest(nullptr);
        SndResetForTest();
    }
};

// Script files of token texts, assembled in one run of the python tool.
std::vector<std::string> AssembleAll(const std::vector<std::string> &texts) {
    TempDir dir;
    std::string arguments = "asm";
    for (size_t i = 0; i < texts.size(); ++i)
        arguments += " " + dir.Path() + "/s" + std::to_string(i) + ".vds '" + texts[i] + "'";
    Script(arguments);
    std::vector<std::string> files;
    for (size_t i = 0; i < texts.size(); ++i)
        files.push_back(ReadWholeFile(dir.Path() + "/s" + std::to_string(i) + ".vds"));
    return files;
}

// A context of an assembled script file.
struct Assembled {
    explicit Assembled(const std::string &file, uint32_t owner = 0, uint32_t seed = 1) {
        code = LoadCode(file);
        SndScriptSeed(seed);
        context = SndScriptContextCreate(code, Vec3{0, 0, 0}, 0.0f, owner);
    }
    ~Assembled() {
        HandleClose(HandleOf(context));
        HandleClose(HandleOf(code));
    }
    HSndScriptCode code;
    HSndScriptContext context;
};

}  // namespace

TEST(SoundScripts, RandomProgramsRunAsThePythonInterpreterRunsThem) {
    TempDir dir;
    constexpr int kPrograms = 400;
    Script("programs " + dir.Path() + " " + std::to_string(kPrograms) + " 20261215");
    uint32_t plays = 0;
    for (int n = 0; n < kPrograms; ++n) {
        const std::string base = dir.Path() + "/p" + std::to_string(n);
        std::istringstream expected(ReadWholeFile(base + ".trace"));
        std::string header;
        std::getline(expected, header);
        uint32_t owner = 0, seed = 0;
        ASSERT_EQ(sscanf(header.c_str(), "H %x %x", &owner, &seed), 2);
        ScriptWorld world;
        HSndScriptCode code = LoadCode(ReadWholeFile(base + ".vds"));
        SndScriptSeed(seed);
        HSndScriptContext context = SndScriptContextCreate(code, Vec3{1, 2, 3}, 0.0f, owner);
        std::vector<std::string> lines;
        for (std::string line; std::getline(expected, line);)
            lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> got;
        for (int run = 0; run < 6; ++run) {
            const uint32_t ret = SndScriptRun(context);
            plays += static_cast<uint32_t>(g_lines.size());
            got.insert(got.end(), g_lines.begin(), g_lines.end());
            g_lines.clear();
            // The locals the model lists for this run, with their values here
            // and a mark when this context holds another number of them.
            std::string state = State(context, ret);
            const std::string &model = got.size() < lines.size() ? lines[got.size()] : lines.back();
            const size_t at = model.rfind(" L");
            uint32_t listed = 0;
            for (size_t p = model.find('(', at); at != std::string::npos && p != std::string::npos;
                 p = model.find('(', p + 1), ++listed) {
                const uint32_t id = static_cast<uint32_t>(std::stoul(model.substr(p + 1, 8), nullptr, 16));
                state += "(" + Hex(id) + "=" + std::to_string(SndScriptLocalForTest(context, id)) + ")";
            }
            if (SndScriptStateOfForTest(context).locals != listed)
                state += " #" + std::to_string(SndScriptStateOfForTest(context).locals);
            got.push_back(state);
        }
        // The model's variables: the same values, and no others.
        std::istringstream globals(lines.back().substr(2));
        std::string worldLine = "W " + std::to_string(g_callbacks);
        uint32_t callbacks = 0, listed = 0;
        globals >> callbacks;
        for (std::string pair; globals >> pair; ++listed) {
            const uint32_t id = static_cast<uint32_t>(std::stoul(pair.substr(0, 8), nullptr, 16));
            worldLine += " " + Hex(id) + "=" + std::to_string(SndGetGlobalVar(id));
        }
        EXPECT_EQ(SndGlobalVarCount(), listed) << "program " << n;
        got.push_back(worldLine);
        ASSERT_EQ(got.size(), lines.size()) << "program " << n;
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(got[i], lines[i]) << "program " << n << " line " << i;
        HandleClose(HandleOf(context));
        HandleClose(HandleOf(code));
    }
    EXPECT_GT(plays, 100u) << "the programs start sounds";
}

TEST(SoundScripts, TheInterpretersEdgeCases) {
    std::string drops498, drops497;
    for (int i = 0; i < 498; ++i)
        drops498 += "drop ";
    for (int i = 0; i < 497; ++i)
        drops497 += "drop ";
    const struct {
        const char *what;
        std::string lines;
        uint32_t owner;
        uint32_t ret;
        int32_t top;          // the stack's top (entry 0 when empty) after the first run
        int32_t register0;
        uint32_t secondRet;   // 0xFFFFFFFF: not run
    } cases[] = {
        {"no code chunk", "", 0, 0, 0, 0, 0xFFFFFFFFu},
        {"no trailing end: 5 - 3", "push 5 push 3 sub setr 0", 0, 0, 2, 2, 0xFFFFFFFFu},
        {"5 < 3", "push 5 push 3 less setr 0", 0, 0, 0, 0, 0xFFFFFFFFu},
        {"a wait of 0 halts", "push 0 wait push 9 setr 0", 0, 1, 0, 0, 0},
        {"a wait of 300,001 halts", "push 300001 wait push 9 setr 0", 0, 1, 300001, 0, 0},
        {"a wait of 300,000 waits", "push 300000 wait push 9 setr 0", 0, 300000, 300000, 0, 0},
        {"i32 arithmetic wraps", "push 2147483647 push 1 add setr 0", 0, 0, INT_MIN, INT_MIN, 0xFFFFFFFFu},
        {"the full random range", "push -2147483648 push 2147483647 random drop push 0 setr 0", 0, 0, 0, 0,
         0xFFFFFFFFu},
        {"the 499th instruction runs", drops497 + "push 7 setr 0", 0, 0, 7, 7, 0xFFFFFFFFu},
        {"the 500th does not", drops498 + "push 7 setr 0", 0, 0, 7, 0, 0xFFFFFFFFu},
        {"a loop without a wait halts", "top: push 1 drop jmp top", 0, 0, 1, 0, 0},
        {"register 32 is register 0", "push 4 setr 32 pushr 0 pushr 40 add setr 1 pushr 1 setr 0", 0, 0, 8, 8,
         0xFFFFFFFFu},
        {"group 7 fades nothing", "push 0 push 150 push 7 fadegroup push 0 push 150 push 2 fadegroup", 0, 0, 0, 0,
         0xFFFFFFFFu},
    };
    std::vector<std::string> texts;
    for (const auto &c : cases)
        texts.push_back(c.lines);
    const std::vector<std::string> files = AssembleAll(texts);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        ScriptWorld world;
        Assembled script(files[i], c.owner);
        EXPECT_EQ(SndScriptRun(script.context), c.ret) << c.what;
        const SndScriptStateForTest s = SndScriptStateOfForTest(script.context);
        EXPECT_EQ(s.stack[s.depth ? s.depth - 1 : 0], c.top) << c.what;
        EXPECT_EQ(s.registers[0], c.register0) << c.what;
        if (c.secondRet != 0xFFFFFFFFu) {
            EXPECT_EQ(SndScriptRun(script.context), c.secondRet) << c.what;
        }
    }
}

// Downloaded scripts whose text chunk holds no whole character (the
// 14-byte file: the header and a text chunk of one byte) load with no
// strings and run.
TEST(SoundScripts, ATextChunkWithoutACharacterLoadsAsNoStrings) {
    for (const uint32_t textBytes : {1u, 3u}) {
        SCOPED_TRACE(textBytes);
        std::string file = std::string("ffvr") + char(8);
        auto u32 = [&](uint32_t v) { file.append(reinterpret_cast<const char *>(&v), 4); };
        u32(1);
        u32(textBytes);
        file.append(textBytes, 'a');
        ScriptWorld world;
        Assembled script(file);
        ASSERT_NE(script.code, nullptr);
        EXPECT_EQ(SndScriptRun(script.context), 0u) << "no code: the script ends at once";
    }
}

TEST(SoundScripts, AnEnvelopeKeepsAtMost4096PointsWhenNothingPlays) {
    // One volume point a run for 5,000 runs, then a play: only a play empties
    // the envelopes, so without a limit they grow as long as the script runs.
    const std::vector<std::string> files = AssembleAll(
        {"top: push 7 push -100 volenv pushr 0 push 1 add setr 0 drop pushr 0 push 5000 less jz done "
         "push 1 wait drop jmp top done: push 0 play"});
    ScriptWorld world;
    Assembled script(files[0]);
    for (int run = 0; run < 5000 && g_lines.empty(); ++run)
        SndScriptRun(script.context);
    ASSERT_EQ(g_lines.size(), 1u);
    const std::string &line = g_lines[0];
    const size_t from = line.find(" V"), to = line.find(" P", from);
    EXPECT_EQ(std::count(line.begin() + from, line.begin() + to, '('), 4096);
    EXPECT_EQ(line.compare(from, 16, " V(-100,0)(-100,"), 0) << line.substr(from, 40);
}

TEST(SoundScripts, RequestsTakeRangeTestedOperandsAndOneCategory3dMode) {
    const struct {
        const char *what;
        const char *lines;
        uint32_t owner;
        uint32_t flags;   // of the first play
        float pan;
    } cases[] = {
        {"a pan of 150 is -1.0", "push 150 pan push 0 play", 0, 0x101, -1.0f},
        {"a pan of -50", "push -50 pan push 0 play", 0, 0x101, -50 * 0.01f},
        {"a loop of time 0 loops", "push 0 playtime push 0 play", 0, 0x11, 0.0f},
        {"unless the owner has no handle", "push 0 playtime push 0 play", 0x80000000, 0x80000001, 0.0f},
        {"a timed loop", "push 900 playtime push 0 play", 0, 0x4001, 0.0f},
        {"category 11: group 2, 3D with own distance", "push 11 category push 0 play", 0, 0x41402, 0.0f},
        {"category 13: its 3D mode 7 counts as 2D", "push 13 category push 0 play", 0, 0x40004, 0.0f},
        {"place 2 unless panned", "push 2 place push 0 play", 0, 0x1C01, 0.0f},
        {"placing a panned sound does nothing", "push 10 pan push 2 place push 0 play", 0, 0x101, 10 * 0.01f},
    };
    std::vector<std::string> texts;
    for (const auto &c : cases)
        texts.push_back(c.lines);
    texts.push_back("push 11 category push 0 play push 11 category push 3 play");
    const std::vector<std::string> files = AssembleAll(texts);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        ScriptWorld world;
        Assembled script(files[i], c.owner);
        SndScriptRun(script.context);
        ASSERT_EQ(g_lines.size(), 1u) << c.what;
        std::istringstream line(g_lines[0]);
        std::string p, kind, path, flags, volume, pan;
        line >> p >> kind >> path >> flags >> volume >> pan;
        EXPECT_EQ(path, "s0.mp3") << c.what;
        EXPECT_EQ(flags, Hex(c.flags)) << c.what;
        EXPECT_EQ(pan, Bits(c.pan)) << c.what;
    }
    // Only the first sound of a context takes its category's 3D mode.
    ScriptWorld world;
    Assembled script(files.back());
    SndScriptRun(script.context);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_NE(g_lines[0].find(" 00041402 "), std::string::npos) << g_lines[0];
    EXPECT_NE(g_lines[1].find(" s3.mp3 00040002 "), std::string::npos) << g_lines[1];
}

TEST(SoundScripts, RandomOtherNeverRepeatsTheValueItAvoids) {
    ScriptWorld world;
    const std::string file = AssembleAll({"push 2 push 3 push 1 randomother setr 0"})[0];
    bool seen[4] = {};
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        Assembled script(file, 0, seed);
        SndScriptRun(script.context);
        const int32_t v = SndScriptStateOfForTest(script.context).registers[0];
        ASSERT_TRUE(v == 1 || v == 3) << v;
        seen[v] = true;
    }
    EXPECT_TRUE(seen[1] && seen[3]);
}

TEST(SoundScripts, AScriptedSoundPlaysItsSoundsWaitsForThemAndChoosesItsSurroundings) {
    SndFixture f;
    // The environment presets of the category model: preset 1 is "Cave".
    const CommandRun files = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Engine/Sound/snd_category_model.py") + " files " +
                                        f.dir.Path());
    ASSERT_EQ(files.status, 0) << files.output;
    char16_t presets[520];
    OsAnsiToWide(presets, (f.dir.Path() + "/env.ini").c_str(), 520);
    SndLoadEnvironmentFile(presets);
    f.Start();
    SndSetEnvironmentEffects(1);
    const std::u16string sub = f.File("sub.bin", 100);
    // The script's strings name files beside it.
    const std::string scriptPath = f.dir.Path() + "/scene.vds";
    Script("asm " + scriptPath + " 'push 40 pan push 1 play push 1 envpreset waitsounds push 250 wait'");
    // The model's strings: "s0.mp3", "sub/s1.mp3", ... : index 1 is under sub/.
    char16_t name[520];
    OsAnsiToWide(name, scriptPath.c_str(), 520);
    std::string folder = f.dir.Path() + "/sub";
    ASSERT_EQ(RunCommand("mkdir -p " + folder + " && cp " + f.dir.Path() + "/sub.bin " + folder + "/s1.mp3").status,
              0);
    HSound scene = SndPlay(name, 0);
    f.Load();
    f.Update(1);   // the script's first run
    f.Load();      // its sound loads and plays
    const SndDevCall *play = nullptr;
    for (const SndDevCall &call : f.device.calls)
        if (call.op == kSndOpPlay)
            play = &call;
    ASSERT_NE(play, nullptr) << "the script's sound reached the device";
    EXPECT_FLOAT_EQ(play->numbers[0], 0.4f);
    EXPECT_EQ(SndGetStat(2), 1u) << "the script waits on its timer";
    // While the sound plays the script polls every 500 ms; the listener's
    // next commit blends the preset it chose, weighted by its volume.
    f.Update(500);
    const int32_t volume = SndInstanceParamsForTest(SndInstanceForTest(scene)).finalVolume;
    const CommandRun blend = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Engine/Sound/snd_category_model.py") + " blend " +
                                        f.dir.Path() + " 1:" + std::to_string(volume));
    ASSERT_EQ(blend.status, 0) << blend.output;
    std::string current;
    for (uint32_t word : SndEnvCurrent().word)
        current += (current.empty() ? "" : " ") + Hex(word);
    EXPECT_EQ(current + "\n", blend.output);
    EXPECT_EQ(memcmp(&f.device.lastEnvironment, &SndEnvCurrent(), sizeof(SndEnvPreset)), 0);
    EXPECT_EQ(SndIsAttached(scene), 1u);
    f.device.End(f.device.lastPlayed);
    f.Update(500);   // the sound ends
    f.Update(500);   // the script goes on: a wait of 250 ms
    f.Update(250);   // and then it ends
    f.Update(100);
    EXPECT_EQ(SndIsAttached(scene), 0u) << "the script ended without sounds";
    HandleClose(HandleOf(scene));
}

TEST(SoundScripts, VariablesSetBeforeTheScriptAttachesReachItAndAHeldSoundWaitsForItsStart) {
    SndFixture f;
    f.Start();
    // The script copies its local variable 0x51 into global variable 0x60.
    const std::string path = f.dir.Path() + "/hit.vds";
    Script("asm " + path + " 'push 0x51 getlocal push 0x60 setglobal end'");
    char16_t name[520];
    OsAnsiToWide(name, path.c_str(), 520);
    auto copied = [] { return SndGetGlobalVar(0x60); };

    // The first play finds no data yet: the variable waits for the script.
    HSound first = SndPlay(name, 0);
    SndSetVar(first, 0x51, 7);
    f.Load();
    f.Update(1);
    EXPECT_EQ(copied(), 7);
    HandleClose(HandleOf(first));

    // A held sound: its data are ready, but it waits, silent, for its start.
    HSound held = SndPlay(name, kSndHeld);
    SndSetVar(held, 0x51, 8);
    SndSetVar(held, 0x51, 9);   // the later value of one variable wins
    f.Load();
    f.Update(1);
    EXPECT_EQ(copied(), 7) << "a held sound runs nothing";
    EXPECT_EQ(SndGetStat(2), 0u);
    SndStart(held);
    EXPECT_EQ(SndGetStat(2), 1u) << "started: its script waits for the next update";
    // Let go of at once, as a caller that keeps nothing does.
    SndDetach(held);
    HandleClose(HandleOf(held));
    f.Update(1);
    EXPECT_EQ(copied(), 9);
    EXPECT_EQ(SndGetStat(2), 0u) << "the script ended";

    // A held sound whose handle closes before its start is gone.
    HSound dropped = SndPlay(name, kSndHeld);
    EXPECT_EQ(SndGetStat(0), 1u);
    SndStart(nullptr);   // an empty handle: nothing
    HandleClose(HandleOf(dropped));
    EXPECT_EQ(SndGetStat(0), 0u);
    f.Update(1);
    EXPECT_EQ(copied(), 9);
}
