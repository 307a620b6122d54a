// Map sounds: the Sound chunk's reader, the Part's layer cases through a
// recording sound seam, and both layers against the python model of
// tests/worldgen/chunks_shore_sound.py over random sources and targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Engine/Map/MapSoundInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace map_sound_test {

using Bytes = std::vector<uint8_t>;

// Low byte first, and bits above the sixteenth are dropped: 0x12345 is written as 45 23.
void Put16(Bytes *b, uint32_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}
// Low half first, so 0x11223344 comes out as 44 33 22 11.
void Put32(Bytes *b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The radii stand in the chunk's order, inner, outer, middle, and not by size: a row ending in 10,
// 30, 20 has its middle radius at 20. The first two fields are indices into the name list, or
// kNone, one for each sound layer.
struct Source {
    uint16_t first, second;
    int32_t x, y;
    uint32_t inner, outer, middle;
};

// The fixed part is 16 bytes: magic at 0, version at 4, a tag of 0 at byte 8, the two default
// names at 9 and 11, a tag of 1 at byte 13 and the source count at 14. Each source then adds 24
// bytes. The malformed cases change bytes by these offsets.
Bytes Chunk(uint16_t first, uint16_t second, const std::vector<Source> &sources, uint32_t version = 2) {
    Bytes b;
    Put32(&b, kMapSoundMagic);
    Put32(&b, version);
    b.push_back(0);
    Put16(&b, first);
    Put16(&b, second);
    b.push_back(1);
    Put16(&b, uint32_t(sources.size()));
    for (const Source &s : sources) {
        Put16(&b, s.first);
        Put16(&b, s.second);
        // The cast keeps the two's complement bits of a negative position, so -200 is written as
        // 0xFFFFFF38.
        Put32(&b, uint32_t(s.x));
        Put32(&b, uint32_t(s.y));
        Put32(&b, s.inner);
        Put32(&b, s.outer);
        Put32(&b, s.middle);
    }
    return b;
}

// A dependency list: the names, each terminated, closed by an empty one.
std::u16string NameList(const std::vector<std::string> &names) {
    // Two names "a" and "b" become a 0 b 0 0, and no names at all become a single 0. An empty name
    // in the middle would look like the end of the list. Characters are widened one by one, so the
    // names must be plain ASCII.
    std::u16string list;
    for (const std::string &n : names) {
        list.append(n.begin(), n.end());
        list.push_back(0);
    }
    list.push_back(0);
    return list;
}

// A null pointer gives an empty string, which lets an absent name be compared like any other.
std::string Narrow(const char16_t *s) {
    std::string out;
    for (; s && *s; ++s)
        out.push_back(char(*s));
    return out;
}

// The recording sound system: handles are 1-based indices of the plays.
struct Recorder {
    // An entry stays in the list after its sound is closed, because handles are positions: erasing
    // one would shift the later handles.
    struct Play {
        std::string name;
        uint32_t flags;
        bool stopped = false;
        bool closed = false;
    };
    std::vector<Play> plays;
    std::vector<std::string> log;
    // Names whose play is refused with a null handle.
    std::vector<std::string> fails;
    // The operations are plain function pointers without a context argument, so they reach the
    // recorder through this pointer, and only one recorder can be in use at a time.
    static inline Recorder *s_current = nullptr;

    static Play &Of(HSound h) {
        // Handle 1 is entry 0. A null handle wraps round to the largest size_t and so fails the
        // range check.
        const size_t i = reinterpret_cast<uintptr_t>(h) - 1;
        EXPECT_LT(i, s_current->plays.size());
        return s_current->plays[i];
    }
    static HSound PlayOp(const char16_t *name, uint32_t flags) {
        Recorder &r = *s_current;
        const std::string n = Narrow(name);
        // Logged before the refusal is decided, so a failed play shows up in the calls but gets no
        // entry in plays.
        r.log.push_back("play " + n + " " + std::to_string(flags));
        for (const std::string &f : r.fails)
            if (f == n)
                return nullptr;
        r.plays.push_back(Play{n, flags});
        // The size after the push is the new entry's 1-based handle, so a successful play never
        // returns null.
        return reinterpret_cast<HSound>(uintptr_t(r.plays.size()));
    }
    static void StopOp(HSound h, uint32_t fade) {
        Play &p = Of(h);
        EXPECT_FALSE(p.stopped) << "stopped twice";
        // Stopping does not release the handle: Open() counts it until CloseOp has run as well.
        p.stopped = true;
        s_current->log.push_back("stop " + p.name + " " + std::to_string(fade));
    }
    static void VolumeOp(HSound h, float v) {
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        std::ostringstream line;
        // Nine significant digits are enough to tell any two floats apart, and exact values stay
        // short: 0.625 prints as 0.625 and 1 as 1, which the literal expectations rely on.
        line.precision(9);
        line << "volume " << Of(h).name << " " << v;
        s_current->log.push_back(line.str());
    }
    static void CloseOp(HSound h) {
        Play &p = Of(h);
        EXPECT_FALSE(p.closed) << "closed twice";
        // Closing is not logged, so the expected call lists hold plays, stops and volumes only; an
        // unclosed handle shows in Open().
        p.closed = true;
    }
    static constexpr MapSoundOps kOps{PlayOp, StopOp, VolumeOp, CloseOp};

    Recorder() {
        s_current = this;
        MapSoundSetOpsForTest(&kOps);
    }
    ~Recorder() {
        // The operations are taken out before the pointer is cleared, so none of them can run
        // without a recorder.
        MapSoundSetOpsForTest(nullptr);
        s_current = nullptr;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // The swap leaves the log empty, so a check sees just the calls made since the last one.
        out.swap(log);
        return out;
    }
    uint32_t Open() const {
        uint32_t n = 0;
        for (const Play &p : plays)
            n += p.closed ? 0 : 1;
        return n;
    }
};

// The tests name sounds by index here: 0 is a.wav and 5 is f.wav, so 6 is the first index outside
// the list.
const std::vector<std::string> kNames = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"};

class MapSoundTest : public ::testing::Test {
protected:
    MapSound *Load(const Bytes &chunk, const std::vector<std::string> &names = kNames) {
        // Kept in the fixture so that the text outlives the load call; the next Load replaces it.
        list = NameList(names);
        return MapSoundLoad(uint32_t(chunk.size()), chunk.data(), list.c_str());
    }
    // A test that forgets MapSoundDestroy, or a refused load that keeps a name, fails here.
    void TearDown() override { EXPECT_EQ(MapSoundInternCountForTest(), 0u) << "names left interned"; }

    Recorder rec;
    std::u16string list;
};

constexpr uint16_t kNone = kMapSoundNoName;

TEST_F(MapSoundTest, LoadKeepsValidSourcesWithSquaredRadiiAndSharesNames) {
    // A source is kept when 0 < inner <= middle <= outer. The others are dropped without failing
    // the load, so the second kept source is the fifth one written.
    MapSound *s = Load(Chunk(0, 1,
                             {{2, 3, 100, -200, 10, 30, 20},
                              {2, kNone, 0, 0, 0, 30, 20},     // inner radius 0
                              {4, 4, 0, 0, 10, 30, 40},        // middle beyond outer
                              {5, kNone, 0, 0, 25, 30, 20},    // inner beyond middle
                              {kNone, 2, -5, 7, 5, 5, 5}}));   // all equal: kept
    ASSERT_TRUE(s);
    ASSERT_EQ(s->sources.count, 2u);
    EXPECT_EQ(s->sources[0].x, 100.0f);
    EXPECT_EQ(s->sources[0].y, -200.0f);
    // The radii are stored squared, 10, 20 and 30 as 100, 400 and 900, so they compare directly
    // with a squared distance.
    EXPECT_EQ(s->sources[0].inner2, 100.0f);
    EXPECT_EQ(s->sources[0].middle2, 400.0f);
    EXPECT_EQ(s->sources[0].outer2, 900.0f);
    EXPECT_EQ(s->sources[1].first, nullptr);
    EXPECT_EQ(s->sources[1].second, s->sources[0].first) << "one interned copy of c.wav";
    EXPECT_EQ(Narrow(s->firstDefault), "a.wav");
    EXPECT_EQ(Narrow(s->secondDefault), "b.wav");
    MapSoundDestroy(s);
}

TEST_F(MapSoundTest, MalformedChunksFailTheLoad) {
    const Bytes good = Chunk(0, 1, {{2, 3, 0, 0, 10, 30, 20}});
    struct Case {
        const char *what;
        Bytes bytes;
    };
    Bytes badMagic = good, badTag0 = good, badTag1 = good;
    badMagic[0] ^= 1;
    // Bytes 8 and 13 are the two tags, which must be 0 and 1.
    badTag0[8] = 1;
    badTag1[13] = 0;
    std::vector<Case> cases = {
        {"empty", {}},
        {"magic", badMagic},
        {"version", Chunk(0, 1, {}, 3)},
        {"first tag", badTag0},
        {"second tag", badTag1},
        {"default name out of the list", Chunk(6, 1, {})},
        {"source name out of the list", Chunk(0, 1, {{0, 9, 0, 0, 10, 30, 20}})},
    };
    // The good chunk has 16 + 24 = 40 bytes, so the cuts at 1, 4, 7 and so on up to 37 end in the
    // fixed part as well as inside the source.
    for (uint32_t cut = 1; cut < good.size(); cut += 3)
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + cut)});
    for (const Case &c : cases)
        EXPECT_EQ(Load(c.bytes), nullptr) << c.what << " (" << c.bytes.size() << " bytes)";
    // The untouched chunk loads, so the refusals above come from the changes alone.
    MapSound *s = Load(good);
    ASSERT_TRUE(s);
    MapSoundDestroy(s);
}

// The Part's cases of the first layer.
TEST_F(MapSoundTest, FirstLayerWeightsAndDefaultFill) {
    // Inside one inner radius: full volume, no default.
    MapSound *s = Load(Chunk(0, kNone, {{2, kNone, 0, 0, 100, 300, 200}}));
    ASSERT_TRUE(s);
    MapSoundUpdate(s, Vec3{50.0f, 0.0f, 0.0f});
    // The number after the name is the play flags: 0 for the first layer, 3 for the second.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"play c.wav 0", "volume c.wav 1"}));
    // d² = 40000 in the band from 10000 to 90000: weight 0.625, the default
    // fills 0.375.
    MapSoundUpdate(s, Vec3{0.0f, 200.0f, 0.0f});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"play a.wav 0", "volume c.wav 0.625", "volume a.wav 0.375"}));
    // Out of range: the source's sound fades out over a second.
    MapSoundUpdate(s, Vec3{1000.0f, 0.0f, 0.0f});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"stop c.wav 1000", "volume a.wav 1"}));
    MapSoundDestroy(s);
    // Destroying the map sounds fades what still plays over the same second and closes the
    // handles.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"stop a.wav 1000"}));
    EXPECT_EQ(rec.Open(), 0u);
}

TEST_F(MapSoundTest, TwoSourcesAtThreeQuartersShareTheMixWithoutDefault) {
    // d² = 0.25 (outer² - inner²) + inner² below the rim: weight 0.75 each.
    MapSound *s = Load(Chunk(0, kNone, {{2, kNone, 0, 0, 100, 300, 200}, {3, kNone, 0, 0, 100, 300, 200}}));
    ASSERT_TRUE(s);
    MapSoundUpdate(s, Vec3{std::sqrt(30000.0f), 0.0f, 0.0f});
    // The weights add up to 1.5, more than full volume, so each is divided by the sum: 0.75 / 1.5
    // = 0.5. Nothing is left for the default, and a.wav does not start.
    EXPECT_EQ(rec.Take(),
              (std::vector<std::string>{"play c.wav 0", "play d.wav 0", "volume c.wav 0.5", "volume d.wav 0.5"}));
    MapSoundDestroy(s);
}

TEST_F(MapSoundTest, FiveSourcesInRangeKeepTheFourHeaviest) {
    std::vector<Source> sources;
    for (uint16_t i = 0; i < 5; ++i)
        sources.push_back({i, kNone, int32_t(i) * 20, 0, 50, 400, 100});
    MapSound *s = Load(Chunk(kNone, kNone, sources));
    ASSERT_TRUE(s);
    // The sources at 0, 20 and 40 lie within the inner radius of 50 and weigh 1. The one at 60
    // weighs (160000 - 3600) / 157500, about 0.993, and the one at 80 about 0.975, so e.wav is the
    // one left out.
    MapSoundUpdate(s, Vec3{0.0f, 0.0f, 0.0f});  // all in range, the nearest heaviest
    std::vector<std::string> calls = rec.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play e.wav 0"), 0) << "the lightest never starts";
    EXPECT_EQ(rec.plays.size(), 4u);
    // Moving to the far end makes e.wav one of the heaviest: a.wav drops
    // out with a one-second fade.
    MapSoundUpdate(s, Vec3{80.0f, 0.0f, 0.0f});
    calls = rec.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stop a.wav 1000"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play e.wav 0"), calls.end());
    MapSoundDestroy(s);
}

TEST_F(MapSoundTest, EqualInnerAndOuterRadiiGiveWeightZeroAtTheRim) {
    // With equal radii the fading band has no width, and the usual quotient would be 0 / 0 at the
    // rim.
    MapSound *s = Load(Chunk(kNone, kNone, {{2, kNone, 0, 0, 100, 100, 100}}));
    ASSERT_TRUE(s);
    MapSoundUpdate(s, Vec3{100.0f, 0.0f, 0.0f});  // exactly on the rim
    // The rim counts as in range: the sound is started, at volume 0, instead of being left out.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"play c.wav 0", "volume c.wav 0"}));
    MapSoundUpdate(s, Vec3{60.0f, 80.0f, 0.0f});  // on the rim again (d² = 10000)
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"volume c.wav 0"}));
    MapSoundDestroy(s);
}

TEST_F(MapSoundTest, SecondLayerFadesFromTheSourceToTheDefault) {
    // inner 100, middle 300, outer 500.
    MapSound *s = Load(Chunk(kNone, 1, {{kNone, 2, 0, 0, 100, 500, 300}}));
    ASSERT_TRUE(s);
    struct Step {
        float x;
        std::vector<std::string> want;
    };
    // The source fades from 1 at the inner radius to 0 at the middle one and still plays at
    // exactly 300. Past that the default takes over and rises from 0 to 1 at the outer radius: at
    // 400, (160000 - 90000) / (250000 - 90000) = 0.4375.
    const std::vector<Step> steps = {
        {50.0f, {"play c.wav 3", "volume c.wav 1"}},
        {200.0f, {"volume c.wav 0.625"}},  // (90000 - 40000) / (90000 - 10000)
        {300.0f, {"volume c.wav 0"}},
        {400.0f, {"stop c.wav 1000", "play b.wav 3", "volume b.wav 0.4375"}},  // 70000 / 160000
        {500.0f, {"volume b.wav 1"}},
        {600.0f, {"volume b.wav 1"}},  // no source: the default at full
    };
    for (const Step &step : steps) {
        MapSoundUpdate(s, Vec3{step.x, 0.0f, 0.0f});
        EXPECT_EQ(rec.Take(), step.want) << "at " << step.x;
    }
    MapSoundDestroy(s);
}

TEST_F(MapSoundTest, SwitchingTheSecondLayerOffFadesItOverHalfASecond) {
    MapSound *s = Load(Chunk(0, 1, {}));
    ASSERT_TRUE(s);
    MapSoundUpdate(s, Vec3{});
    // Drops the starting calls of both defaults, so the next check sees only what the switch does.
    rec.Take();
    // The second layer's switch is the first argument. The fade starts in this call and does not
    // wait for an update.
    MapSoundEnable(s, 0, 1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"stop b.wav 500"}));
    MapSoundUpdate(s, Vec3{});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"volume a.wav 1"})) << "no second-layer sound while off";
    MapSoundEnable(s, 1, 1);
    MapSoundUpdate(s, Vec3{});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"volume a.wav 1", "play b.wav 3", "volume b.wav 1"}));
    MapSoundDestroy(s);
}

TEST_F(MapSoundTest, AFailedPlayIsNotRetriedWhileItsEntryLives) {
    rec.fails = {"a.wav"};
    MapSound *s = Load(Chunk(0, kNone, {{2, kNone, 0, 0, 100, 300, 200}}));
    ASSERT_TRUE(s);
    MapSoundUpdate(s, Vec3{1000.0f, 0.0f, 0.0f});
    // No volume call follows, as there is no handle to set it on.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"play a.wav 0"}));
    MapSoundUpdate(s, Vec3{1000.0f, 0.0f, 0.0f});
    EXPECT_TRUE(rec.Take().empty());
    // Inside the source the default's entry goes; coming back out makes a
    // new entry, which tries again.
    MapSoundUpdate(s, Vec3{0.0f, 0.0f, 0.0f});
    MapSoundUpdate(s, Vec3{1000.0f, 0.0f, 0.0f});
    const std::vector<std::string> calls = rec.Take();
    // Counts over both updates, so the one play is the new entry's attempt on coming back out.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play a.wav 0"), 1);
    MapSoundDestroy(s);
}

std::vector<std::string> Lines(const std::string &path) {
    // A file that cannot be opened gives no lines, the same as an empty one.
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Compares a recorded call with the model's: the same words, volumes
// within 1e-6.
bool SameCall(const std::string &got, const std::string &want) {
    // Steps, plays and stops have to match here, word for word; the tolerance below is reached
    // only by volumes.
    if (got == want)
        return true;
    std::istringstream a(got), b(want);
    std::string opA, nameA, opB, nameB;
    double va = 0, vb = 0;
    a >> opA >> nameA >> va;
    b >> opB >> nameB >> vb;
    return opA == "volume" && opA == opB && nameA == nameB && std::fabs(va - vb) <= 1e-6;
}

TEST_F(MapSoundTest, BothLayersFollowThePythonModelOverRandomSourcesAndTargets) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TempDir dir;
        // The model writes the chunk, the names, the refused plays, the walk and the calls it
        // expects into the directory, all from the one seed.
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Map/shore_sound_model.py") + " sound " +
                                          dir.Path() + " " + std::to_string(seed));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<uint8_t> chunk = ReadFileBytes(dir.Path() + "/sound.bin");
        rec.fails = Lines(dir.Path() + "/fails.txt");
        // Handles are positions in this list, so it may be cleared only because the previous
        // seed's sounds have been destroyed.
        rec.plays.clear();
        MapSound *s = Load(chunk, Lines(dir.Path() + "/names.txt"));
        ASSERT_TRUE(s) << "seed " << seed;
        std::vector<std::string> got;
        uint32_t step = 0;
        for (const std::string &line : Lines(dir.Path() + "/steps.txt")) {
            std::istringstream in(line);
            char op = 0;
            in >> op;
            // A 'u' line is an update at x and y; any other line switches the layers, with the
            // second layer's value first.
            if (op == 'u') {
                float x = 0, y = 0;
                in >> x >> y;
                MapSoundUpdate(s, Vec3{x, y, 0.0f});
            } else {
                uint32_t second = 0, first = 0;
                in >> second >> first;
                MapSoundEnable(s, second, first);
            }
            // The marker goes in ahead of the calls its step caused, so a missing or extra call is
            // caught at its own step.
            got.push_back("step " + std::to_string(step++));
            for (std::string &c : rec.Take())
                got.push_back(c);
        }
        MapSoundDestroy(s);
        // The stops made by the destruction are not part of the comparison and must not leak into
        // the next seed's first step.
        rec.Take();
        EXPECT_EQ(rec.Open(), 0u);
        const std::vector<std::string> want = Lines(dir.Path() + "/want.txt");
        uint32_t plays = 0, stops = 0;
        // The common length is compared before the sizes, so a failure names the first line that
        // differs and not just two counts.
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
            ASSERT_TRUE(SameCall(got[i], want[i])) << "seed " << seed << " line " << i << ": " << got[i]
                                                   << " want " << want[i];
            // rfind from position 0 is a test for the prefix, and its result adds 0 or 1.
            plays += want[i].rfind("play", 0) == 0;
            stops += want[i].rfind("stop", 0) == 0;
        }
        ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
        // Guards against a random walk that proves nothing by staying out of every source's range.
        EXPECT_GT(plays, 5u) << "the walk meets sources";
        EXPECT_GT(stops, 2u) << "and leaves them";
    }
}

}  // namespace map_sound_test
