// Sound categories and environment presets: profile files written by the
// python model, ids against its name hash, voice limits from the headroom,
// solo and mute, the listener environment blended from presets and each
// voice's reverb send.
#include <bit>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

std::string Model(const std::string &arguments) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Sound/snd_category_model.py") + " " + arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

std::vector<uint32_t> Words(const std::string &text) {
    std::istringstream in(text);
    std::vector<uint32_t> words;
    std::string word;
    // Each field is read as a 32-bit hex word, so floats from the model can be compared bit for
    // bit with no loss in printing.
    while (in >> word)
        words.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    return words;
}

std::u16string Wide(const std::string &path) {
    char16_t wide[520];
    OsAnsiToWide(wide, path.c_str(), 520);
    return wide;
}

// The python model's files in a folder of the fixture.
struct ModelFiles {
    // Takes the fixture because the files go into its folder. The member is set first, and then
    // the body runs the model to write them, so Path is usable as soon as the object exists.
    explicit ModelFiles(const SndFixture &f) : dir(f.dir.Path()) { Model("files " + dir); }
    std::u16string Path(const char *name) const { return Wide(dir + "/" + name); }
    std::string dir;
};

// Environment and send records are arrays of unsigned words. This reads one as a signed number by
// its bits, with no conversion of the value.
int32_t Int(uint32_t word) {
    return std::bit_cast<int32_t>(word);
}

}  // namespace

TEST(SoundCategories, IdsFollowTheNameHashOfTheLowercaseLetters) {
    const char16_t *names[] = {u"abc", u"a-b.c", u"ABC", u"default", u"music", u"zyxwvut", u"ambient"};
    const std::vector<uint32_t> expected = Words(Model("ids abc a-b.c ABC default music zyxwvut ambient"));
    // A short answer from the model would make the loop check fewer names, so the count is
    // required first.
    ASSERT_EQ(expected.size(), std::size(names));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(SndCategoryId(names[i]), expected[i]) << i;
    EXPECT_EQ(SndCategoryId(u"abc"), SndCategoryId(u"a-b.c"));
    // Capitals add nothing to the hash. A name made only of capitals gets this same id whatever
    // its letters, and LOUD in the category file below lands on it too.
    EXPECT_EQ(SndCategoryId(u"ABC"), 0x30000000u);
    EXPECT_EQ(SndCategoryId(u"default"), SndCategoryDefaultId());
    EXPECT_EQ(SndCategoryId(u"music"), SndCategoryMusicId());
}

TEST(SoundCategories, TheFileSetsNamedCategoriesAndSkipsLongNames) {
    SndFixture f;
    ModelFiles files(f);
    // Before any file: new categories take the built-in limits.
    const SndCategory *early = SndCategoryGet(0x1234);
    // Without a file a category takes at least 4 and at most 12 voices and starts at a limit of 8.
    EXPECT_EQ(early->minSounds, 4);
    EXPECT_EQ(early->limit, 8);
    EXPECT_EQ(early->maxSounds, 12);
    LogCapture log;
    SndLoadCategoryFile(files.Path("cat.ini").c_str());
    // Seven characters is the longest name accepted; "toolongn" has eight. Each refused name is
    // reported, and the rest of the file is still read.
    EXPECT_EQ(log.Take(), "Sound: Category name 'toolongn' is longer than seven characters\n"
                          "Sound: Category name 'ninechars' is longer than seven characters\n");
    const SndCategory *abc = SndCategoryLookup(SndCategoryId(u"a-b.c"));
    EXPECT_EQ(abc->volume, -300);
    EXPECT_EQ(abc->effects, -500);
    EXPECT_EQ(abc->minSounds, 2);
    EXPECT_EQ(abc->maxSounds, 6);
    EXPECT_EQ(abc->limit, 6) << "MaxSounds is the first limit";
    EXPECT_EQ(abc->soundType, 2u);
    EXPECT_EQ(abc->mode3d, 1u);
    EXPECT_STREQ(abc->name, "abc");
    const SndCategory *upper = SndCategoryLookup(0x30000000);  // LOUD, as ABC
    EXPECT_EQ(upper->volume, -100);
    EXPECT_EQ(upper->effects, -10000) << "the keys' defaults";
    EXPECT_EQ(upper->maxSounds, 8);
    // The long name made no category: its id finds the default one.
    EXPECT_EQ(SndCategoryLookup(SndCategoryId(u"toolongn")), SndCategoryGet(kSndDefaultCategory));
    // Once a file loaded, an unnamed category starts empty.
    const SndCategory *late = SndCategoryGet(0x5678);
    EXPECT_EQ(late->limit, 0);
    EXPECT_EQ(late->maxSounds, 0);
    // A failed load brings the built-in limits back.
    SndLoadCategoryFile(u"no-such.ini");
    EXPECT_EQ(log.Take(), "Sound: Failed to load category init file no-such.ini\n");
    // The limit of 8 is the built-in one again, where the category made just before the failed
    // load started at 0.
    EXPECT_EQ(SndCategoryGet(0x9ABC)->limit, 8);
}

// The wanted limit is min + headroom * (max - min), rounded. For 4 to 8 and a headroom of 0.5 that
// is 6. It replaces the old limit only when the two differ by more than one, so small changes of
// headroom do not move it.
TEST(SoundCategories, LimitsFollowTheHeadroomOnlyBeyondOneVoiceAndSoloOrMuteSilence) {
    SndFixture f;
    ModelFiles files(f);
    SndLoadCategoryFile(files.Path("cat.ini").c_str());
    SndCategory *wide = SndCategoryGet(SndCategoryId(u"wide"));  // 4 .. 8
    const struct {
        int32_t before;
        float headroom;
        int32_t after;
    } cases[] = {
        {8, 0.5f, 6},   // 6 differs by 2
        {7, 0.5f, 7},   // by 1: kept
        {5, 0.5f, 5},
        {4, 0.5f, 6},
        {6, 0.0f, 4},
        {6, 1.0f, 8},
        {8, 0.9f, 8},   // 7.6 rounds to 8
        {8, 0.625f, 6}, // 6.5 rounds to even
    };
    for (const auto &c : cases) {
        // The result depends on the limit before it, so each row sets its own starting value.
        wide->limit = c.before;
        SndSetHeadroomForTest(c.headroom);
        SndCategoryUpdateAll();
        EXPECT_EQ(wide->limit, c.after) << c.before << " " << c.headroom;
    }
    // Loading a second file adds to the categories and does not remove those of the first, which
    // is why "wide" is still there to be silenced.
    SndLoadCategoryFile(files.Path("solo.ini").c_str());
    // With full headroom each limit would go to its maximum, so a 0 below can come only from solo
    // or mute.
    SndSetHeadroomForTest(1.0f);
    SndCategoryUpdateAll();
    EXPECT_EQ(SndCategoryLookup(SndCategoryId(u"lead"))->limit, 8);
    EXPECT_EQ(SndCategoryLookup(SndCategoryId(u"back"))->limit, 0) << "another category is solo";
    EXPECT_EQ(wide->limit, 0) << "from the earlier file, and not solo";
    EXPECT_EQ(SndCategoryLookup(SndCategoryId(u"hush"))->limit, 0);
}

TEST(SoundCategories, ACategoryWithoutVoicesRefusesItsSounds) {
    SndFixture f;
    ModelFiles files(f);
    SndLoadCategoryFile(files.Path("solo.ini").c_str());
    f.Start();
    const std::u16string name = f.File("chime.bin", 100);
    SndPlayRequest request;
    // The flag makes the request's category id count. Both sounds use the same file, so the
    // category alone decides which one is attached.
    request.flags = kSndCategoryGiven;
    request.categoryId = SndCategoryId(u"back");
    HSound quiet = SndCreate(name.c_str(), request);
    request.categoryId = SndCategoryId(u"lead");
    HSound heard = SndCreate(name.c_str(), request);
    f.Load();
    EXPECT_EQ(SndIsAttached(quiet), 0u);
    EXPECT_EQ(SndIsAttached(heard), 1u);
    HandleClose(HandleOf(quiet));
    HandleClose(HandleOf(heard));
}

TEST(SoundEnvironment, BlendsMatchTheModelAndReachTheDeviceOnlyWhenChanged) {
    SndFixture f;
    ModelFiles files(f);
    SndLoadEnvironmentFile(files.Path("env.ini").c_str());
    ASSERT_EQ(SndEnvPresetCount(), 4u);
    f.Start();
    // While effects are off the device is sent no blends, so they are switched on before the first
    // one.
    SndSetEnvironmentEffects(1);
    const struct {
        // Each pair is a preset index and a level in hundredths of a decibel. The model string
        // repeats the same pairs, and both must be changed together.
        std::vector<std::pair<int32_t, int32_t>> sources;
        const char *model;
    } cases[] = {
        {{{0, 0}}, "0:0"},                       // w = 1 reproduces the preset
        {{{1, 0}}, "1:0"},
        {{{1, 0}, {1, 0}}, "1:0 1:0"},           // Reverb 200 twice: 2000
        {{{0, -2000}, {1, -600}}, "0:-2000 1:-600"},
        {{{3, 0}}, "3:0"},                       // clamped
        {{{2, -1000}, {0, -3000}, {1, -10000}, {3, -500}}, "2:-1000 0:-3000 1:-10000 3:-500"},
        {{{0, 0}, {9, 0}, {-1, 0}}, "0:0"},       // presets the file lacks are ignored
    };
    for (const auto &c : cases) {
        SndEnvBlendForTest(c.sources);
        const std::vector<uint32_t> expected = Words(Model("blend " + files.dir + " " + c.model));
        ASSERT_EQ(expected.size(), kSndEnvFieldCount);
        // The comparison is by bits, so the blend has to follow the model's arithmetic exactly and
        // not merely come close.
        for (uint32_t i = 0; i < kSndEnvFieldCount; ++i)
            EXPECT_EQ(SndEnvCurrent().word[i], expected[i]) << c.model << " field " << i;
        EXPECT_EQ(memcmp(&f.device.lastEnvironment, &SndEnvCurrent(), sizeof(SndEnvPreset)), 0) << c.model;
    }
    EXPECT_EQ(Int(SndEnvCurrent().word[0]), -500) << "Hall's RoomEffect";
    SndEnvBlendForTest({{1, 0}, {1, 0}});
    EXPECT_EQ(Int(SndEnvCurrent().word[16]), 2000);
    const uint32_t sent = f.device.Count(kSndOpSetEnvironment);
    SndEnvBlendForTest({{1, 0}, {1, 0}});
    EXPECT_EQ(f.device.Count(kSndOpSetEnvironment), sent) << "the same result is not sent again";
    SndSetEnvironmentEffects(0);
    EXPECT_EQ(Int(f.device.lastEnvironment.word[0]), -10000) << "effects off: no room effect";
    // Switching effects off sends one environment by itself, so the count is taken after that.
    const uint32_t off = f.device.Count(kSndOpSetEnvironment);
    SndEnvBlendForTest({{0, 0}});
    EXPECT_EQ(f.device.Count(kSndOpSetEnvironment), off) << "effects off: the device hears nothing";
}

TEST(SoundEnvironment, AVoiceSendTakesTheCategoryEffectsAndTheEnvironmentLevel) {
    SndFixture f;
    f.Start();
    SndVoiceEnv record;
    SndVoiceEnvInit(&record);
    EXPECT_EQ(std::bit_cast<float>(record.word[6]), 1.5f);
    EXPECT_EQ(std::bit_cast<float>(record.word[11]), 1.0f);
    float target = 1.0f, next = 0.0f;
    // With effects off the category's -700 is ignored, and the send is put at its lowest value.
    SndVoiceEnvUpdate(Vec3{0, 0, 0}, -700, &record, &target, &next);
    EXPECT_EQ(Int(record.word[2]), -10000) << "effects off";
    EXPECT_EQ(Int(record.word[8]), 0);
    SndSetEnvironmentEffects(1);
    // 5000 lies above both ranges, so the two words stop at their own upper ends, 1000 and 0. The
    // later -700 lies within range and passes unchanged.
    SndVoiceEnvUpdate(Vec3{0, 0, 0}, 5000, &record, &target, &next);
    EXPECT_EQ(Int(record.word[2]), 1000) << "clamped to p2's range";
    EXPECT_EQ(Int(record.word[3]), 0) << "clamped to p3's range";
    // The environment level limits the occlusion send: half the level.
    SndEnvFadeLevel(0, 0.5f);
    // A fade of 0 ms is complete after this update, so the level is exactly 0.5 for the check
    // below.
    f.Update(10);
    SndVoiceEnvUpdate(Vec3{0, 0, 0}, -700, &record, &target, &next);
    EXPECT_EQ(Int(record.word[8]), SndVolumeToMb(0.5f));
    EXPECT_EQ(Int(record.word[2]), -700);
    // A fade over 1,000 ms is halfway from 0.5 to 1.0 after 500 ms.
    SndEnvFadeLevel(1000, 1.0f);
    f.Update(500);
    SndVoiceEnvUpdate(Vec3{0, 0, 0}, -700, &record, &target, &next);
    // The fade runs in linear volume: 0.75 is about -250 hundredths of a decibel. Halfway between
    // the two ends in decibels would be about -301, outside the tolerance of 30.
    EXPECT_NEAR(Int(record.word[8]), SndVolumeToMb(0.75f), 30);
    // This brings the time to 1,100 ms, beyond the fade's length. The level stops at 1.0, and the
    // send returns to 0.
    f.Update(600);
    SndVoiceEnvUpdate(Vec3{0, 0, 0}, -700, &record, &target, &next);
    EXPECT_EQ(Int(record.word[8]), 0);
}
