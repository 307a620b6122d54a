// Fireworks show: scripted frames against the python model of
// tests/Engine/Map/fireworks_model.py (same generator, same seed), the
// emitter limit, brightness, the one light and the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Map/FwInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace fireworks_test {

// Runs fireworks shows through the Fw functions and inspects the resulting emitters, particles,
// light, vertices and sound calls. The fixture owns one show and swaps in recording sound
// functions; these are plain function pointers, so they reach the current test's list through this
// global, which is set only between SetUp and TearDown. The scripted test seeds the shared random
// generator, steps a show frame by frame and compares its final state with a Python model's file.
// The other tests spawn emitters or add particles by hand to check one rule at a time.
std::vector<std::string> *g_plays = nullptr;
// Records "name flags", narrowing each character, which suits the ASCII names used here. The
// returned handle is a non-null dummy that nothing in these functions dereferences.
HSound Play(const char16_t *name, uint32_t flags) {
    std::string n;
    for (; *name; ++name)
        n.push_back(char(*name));
    g_plays->push_back(n + " " + std::to_string(flags));
    return reinterpret_cast<HSound>(uintptr_t(1));
}
// Stop and Volume leave no record, so "close" can be the last entry whatever the show calls before
// closing.
void Stop(HSound, uint32_t) {}
void Volume(HSound, float) {}
void Close(HSound) {
    g_plays->push_back("close");
}
constexpr MapSoundOps kRecording{Play, Stop, Volume, Close};

const char16_t *const kTextures[4] = {u"fw\\flash.tga", u"fw\\spark.tga", u"fw\\trail.tga", u"fw\\glow.tga"};

class FireworksTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        // Set before the recording functions are installed, because Play and Close write through
        // the pointer without checking it.
        g_plays = &plays;
        FwSetSoundOpsForTest(&kRecording);
    }
    void TearDown() override {
        // The show goes first, while the recording functions and g_plays are still in place, since
        // destroying it can call Close. The emitter count then shows that no emitter outlived its
        // show.
        FwDestroy(show);
        EXPECT_EQ(FwEmitterCount(), 0u);
        FwSetSoundOpsForTest(nullptr);
        g_plays = nullptr;
        // Puts the shared generator back to a fixed seed, so a script's seed does not carry over
        // into later tests.
        RtlRandSeed(1);
        MdlModelFixture::TearDown();
    }
    // Counts owners from the particles' own flags, independently of the show's lightTaken, so that
    // the two can be checked against each other.
    uint32_t Owners() const {
        uint32_t n = 0;
        for (const CArray<FwParticle> &list : show->lists)
            for (const FwParticle &p : list)
                n += p.ownsLight;
        return n;
    }

    FwShow *show = nullptr;
    std::vector<std::string> plays;
};

// The tolerance is absolute up to a magnitude of 1 and relative beyond it: 0.00001 for a wanted
// 0.5, 0.02 for a wanted 2000. A NaN from the engine fails the comparison.
bool Close5(double got, double want) {
    return std::fabs(got - want) <= 1e-5 * std::max(1.0, std::fabs(want));
}

TEST_F(FireworksTest, ScriptedFramesMatchThePythonModel) {
    struct Script {
        uint32_t seed, palette;
        Vec3 view;
        std::vector<float> frames;
    };
    std::vector<Script> scripts;
    scripts.push_back({7, 0, {0, 1, 0}, std::vector<float>(120, 0.05f)});
    // The frames are left empty here and filled through scripts.back(), so the loop must run
    // before the next script is pushed. Its steps vary from 0.004 to 0.052 seconds, against the
    // even steps of the other two.
    scripts.push_back({12345, 1, {0.6f, 0.0f, -0.8f}, {}});
    for (uint32_t i = 0; i < 200; ++i)
        scripts.back().frames.push_back(0.004f + 0.003f * float(i % 17));
    scripts.push_back({99, 0, {-0.48f, 0.6f, 0.64f}, std::vector<float>(40, 0.25f)});
    for (const Script &s : scripts) {
        TempDir dir;
        std::ostringstream command;
        // Nine digits let the script rebuild the same float steps; shorter text would make the two
        // simulations drift apart.
        command.precision(9);
        command << VdSystemPython() << " " << VdSourcePath("/tests/Engine/Map/fireworks_model.py") << " "
                << dir.Path() << "/want.txt " << s.seed << " " << s.palette << " " << s.view.x << " " << s.view.y
                << " " << s.view.z;
        for (float t : s.frames)
            command << " " << t;
        const CommandRun run = RunCommand(command.str());
        ASSERT_EQ(run.status, 0) << run.output;

        // Seeding before the show is created and stepped gives each script a known start, whatever
        // numbers the previous one drew.
        RtlRandSeed(s.seed);
        FwDestroy(show);
        show = FwCreate(kTextures, nullptr, s.palette);
        for (float t : s.frames) {
            FwUpdate(show, t, Vec3{}, s.view);
            // Checked after each frame, so a second owner or a stale lightTaken is caught where it
            // arises and not just in the final state.
            ASSERT_LE(Owners(), 1u) << "one light owner at most";
            ASSERT_EQ(Owners(), show->lightTaken);
        }
        // The file starts with labelled emitter, light and colour values, then has a label, index
        // and count for each list followed by that many particles. The labels are read into word
        // and dropped.
        std::ifstream in(dir.Path() + "/want.txt");
        std::string word;
        uint32_t emitters = 0, taken = 0, color[4];
        double intensity = 0;
        in >> word >> emitters >> word >> taken >> word >> color[0] >> color[1] >> color[2] >> color[3] >> intensity;
        const std::string where = "seed " + std::to_string(s.seed);
        EXPECT_EQ(show->emitters.count, emitters) << where;
        EXPECT_EQ(show->lightTaken, taken) << where;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(show->lightColor[i], color[i]) << where;
        EXPECT_TRUE(Close5(show->lightIntensity, intensity)) << where << ": " << show->lightIntensity;
        uint32_t particles = 0;
        for (uint32_t l = 0; l < kFwLists; ++l) {
            uint32_t index = 0, count = 0;
            in >> word >> index >> count;
            // Asserted because the loop below reads count particles from the show's list.
            ASSERT_EQ(show->lists[l].count, count) << where << " list " << l;
            for (uint32_t i = 0; i < count; ++i) {
                double x, y, z, size, bright;
                uint32_t c[4], owns;
                in >> x >> y >> z >> size >> bright >> c[0] >> c[1] >> c[2] >> c[3] >> owns;
                const FwParticle &p = show->lists[l][i];
                // Size and brightness are not compared as stored values but worked out from the
                // age as a fraction of the lifetime, clamped to 0..1.
                const float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
                const std::string at = where + " list " + std::to_string(l) + " particle " + std::to_string(i);
                EXPECT_TRUE(Close5(p.position.x, x) && Close5(p.position.y, y) && Close5(p.position.z, z))
                    << at << ": " << p.position.x << " " << p.position.y << " " << p.position.z << " want " << x
                    << " " << y << " " << z;
                EXPECT_TRUE(Close5(p.startSize + (p.endSize - p.startSize) * f, size)) << at;
                EXPECT_TRUE(Close5(FwBrightness(p, f), bright)) << at;
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(p.color[k], c[k]) << at;
                EXPECT_EQ(p.ownsLight, owns) << at;
            }
            particles += count;
        }
        // Keeps the comparison from passing on a nearly empty show.
        EXPECT_GT(particles, 50u) << where << ": rockets burst";
    }
}

TEST_F(FireworksTest, ANewEmitterBeyondNineteenIsDestroyedAtOnce) {
    show = FwCreate(kTextures, nullptr, 0);
    // Alternates the second argument between 1 and 2, so the limit is reached with a mix and not
    // with one sort alone.
    for (uint32_t i = 0; i < 19; ++i)
        FwSpawn(show, 1 + i % 2);
    EXPECT_EQ(show->emitters.count, 19u);
    FwSpawn(show, 2);
    EXPECT_EQ(show->emitters.count, 19u);
    // The show's own list would stay at 19 even if the refused emitter had merely been left out of
    // it; the global count shows it was destroyed.
    EXPECT_EQ(FwEmitterCount(), 19u) << "the refused one no longer exists";
    // The rockets burst after a second of rise and leave.
    FwUpdate(show, 0.5f, Vec3{}, Vec3{0, 1, 0});
    FwUpdate(show, 0.5f, Vec3{}, Vec3{0, 1, 0});
    EXPECT_LT(show->emitters.count, 19u);
}

TEST_F(FireworksTest, BrightnessFadesInHoldsAndFadesOut) {
    FwParticle p{};
    struct Case {
        float fadeIn, hold, f, want;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, 0.25f, 0.75f}, {0.0f, 0.0f, 1.0f, 0.0f},  // linear fade out
        {0.1f, 0.3f, 0.05f, 0.5f}, {0.1f, 0.3f, 0.3f, 1.0f},   {0.1f, 0.3f, 0.7f, 0.5f},
        {0.5f, 0.5f, 1.0f, 0.0f},  // no fade-out band: dark at the end, not 0 / 0
    };
    for (const Case &c : cases) {
        p.fadeIn = c.fadeIn;
        p.hold = c.hold;
        EXPECT_NEAR(FwBrightness(p, c.f), c.want, 1e-6) << c.fadeIn << " " << c.hold << " at " << c.f;
    }
}

TEST_F(FireworksTest, TheLightGoesDarkWhenItsOwnerDies) {
    show = FwCreate(kTextures, nullptr, 1);
    // With spawning put off, the two particles added below are the only ones that can claim the
    // light.
    show->spawnTimers[0] = show->spawnTimers[1] = show->spawnTimers[2] = 1e9f;  // nothing spawns
    FwParticle p{};
    p.lifetime = 0.3f;
    p.color[0] = 10;
    p.color[1] = 20;
    p.color[2] = 30;
    p.color[3] = 255;
    p.position = Vec3{0, 100, -100};
    FwAddParticle(show, 3, p, true);
    FwAddParticle(show, 3, p, true);
    EXPECT_EQ(show->lists[3][0].ownsLight, 1u);
    EXPECT_EQ(show->lists[3][1].ownsLight, 0u) << "the light is taken";
    FwUpdate(show, 0.1f, Vec3{}, Vec3{0, 1, 0});
    EXPECT_EQ(show->lightColor[2], 30);
    // A third of the lifetime has passed, so the brightness is 2/3 and the intensity twice that,
    // about 1.333.
    EXPECT_NEAR(show->lightIntensity, 2.0f * (1.0f - (0.1f / 0.3f)), 1e-5);
    // From (0, 100, -100) to the origin is (0, -100, 100), which normalises to y = -0.7071.
    EXPECT_NEAR(show->lightDirection.y, -std::sqrt(0.5f), 1e-6) << "from the particle toward the origin";
    // The age reaches 0.4, past the lifetime of 0.3, so both particles die in this step and the
    // light has no owner left.
    FwUpdate(show, 0.3f, Vec3{}, Vec3{0, 1, 0});
    EXPECT_EQ(show->lists[3].count, 0u);
    EXPECT_EQ(show->lightTaken, 0u);
    EXPECT_EQ(show->lightIntensity, 0.0f);
    EXPECT_EQ(show->lightColor[2], 0);
    FwAddParticle(show, 3, p, true);
    EXPECT_EQ(show->lists[3][0].ownsLight, 1u) << "free again for the next request";
}

TEST_F(FireworksTest, ParticlesDrawAsQuadsFacingTheViewWithTheirBrightnessInAlpha) {
    show = FwCreate(kTextures, nullptr, 0);
    show->spawnTimers[0] = show->spawnTimers[1] = show->spawnTimers[2] = 1e9f;
    FwParticle p{};
    p.position = Vec3{10, 20, -30};
    p.velocity = Vec3{4, 0, 0};
    p.acceleration = Vec3{0, 0, 8};
    p.lifetime = 1.0f;
    p.startSize = 100.0f;
    p.endSize = 500.0f;
    p.color[0] = 1;  // blue
    p.color[1] = 2;  // green
    p.color[2] = 3;  // red
    p.color[3] = 200;
    FwAddParticle(show, 2, p, false);
    FwUpdate(show, 0.25f, Vec3{}, Vec3{0, 1, 0});
    // Moved by t (v + a t / 2); size 100 + 400 x 0.25; brightness 0.75 (no
    // fade-in or hold): alpha 200 x floor(191.25) / 255 = 149.
    const GrDynaset *set = GrDynasetFromHandle(show->sets[2]);
    ASSERT_EQ(set->vertexCount, 4u);
    ASSERT_EQ(set->indices.count, 6u);
    // Mirrors the vertex bytes in the dynaset: position, packed colour, texture coordinates. Its
    // field order and sizes must follow that format, because the bytes are reinterpreted without
    // conversion.
    struct V {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    const auto *v = reinterpret_cast<const V *>(set->vertexBytes.data);
    // x is 10 + 4 x 0.25 = 11, and z gains 8 x 0.25 x 0.25 / 2 = 0.25.
    const Vec3 c{11.0f, 20.0f, -30.0f + 0.25f};
    // Right (1, 0, 0) and up (0, 0, 1) for a view down +y, each half the size.
    const float want[4][5] = {{c.x - 100, c.z + 100, 0, 0}, {c.x + 100, c.z + 100, 1, 0},
                              {c.x + 100, c.z - 100, 1, 1}, {c.x - 100, c.z - 100, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].x, want[k][0], 1e-3) << k;
        EXPECT_NEAR(v[k].y, c.y, 1e-3) << k;
        EXPECT_NEAR(v[k].z, want[k][1], 1e-3) << k;
        EXPECT_EQ(v[k].u, want[k][2]) << k;
        EXPECT_EQ(v[k].v, want[k][3]) << k;
        // Alpha fills the top byte; below it come red 3, green 2 and blue 1, the reverse of their
        // order in p.color.
        EXPECT_EQ(v[k].color, 149u << 24 | 0x030201u) << k;
    }
    // The two triangles share the edge between corners 1 and 3.
    EXPECT_EQ((std::vector<uint16_t>(set->indices.data, set->indices.data + 6)),
              (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
    EXPECT_EQ(GrDynasetFromHandle(show->sets[0])->vertexCount, 0u) << "the other lists are empty";
}

TEST_F(FireworksTest, TheSoundPlaysWithFlagsOneOnlyWhenNamed) {
    show = FwCreate(kTextures, nullptr, 0);
    // Each show is destroyed before the pointer is reused, or it would be lost and its emitters
    // would stay in the count TearDown checks.
    FwDestroy(show);
    show = FwCreate(kTextures, u"", 0);
    FwDestroy(show);
    // Close records too, so an empty list also means that no sound was closed for the null and the
    // empty name.
    EXPECT_TRUE(plays.empty());
    show = FwCreate(kTextures, u"fw\\show.wav", 0);
    EXPECT_EQ(plays, (std::vector<std::string>{"fw\\show.wav 1"}));
    FwDestroy(show);
    // TearDown destroys show again, so the pointer must not keep the show just freed.
    show = nullptr;
    EXPECT_EQ(plays.back(), "close");
}

}  // namespace fireworks_test
