// The sound file cache: entries by name and 3D bit, recognising script code,
// whole decoding or streaming by size and trim counts, the decode
// admission, the missing-file report, the budget and its idle-first trim.
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

void Close(HSound sound) {
    // Null handles are skipped, so a test can close whatever its plays returned.
    if (sound)
        HandleClose(HandleOf(sound));
}

// An "AMP" header with its two trim counts, little-endian.
std::string Amp(uint32_t head, uint32_t tail) {
    std::string bytes = "AMP";
    // Each count takes four bytes, lowest first: 576 is 0x240 and becomes 40 02 00 00 in hex. The
    // whole header is 11 bytes long.
    for (uint32_t v : {head, tail})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    return bytes;
}

std::string RunPython(const std::string &script, const std::string &input) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath(script) + " " + input);
    // A failing script is reported with its output and the text is still returned, so the caller's
    // comparison fails as well.
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

}  // namespace

TEST(SoundCache, EntriesAreKeyedByNameCaseFreeAndThe3dBit) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("gong.bin", 100);
    std::u16string upper = name;
    // "gong.bin" is eight characters long, so this replaces only the base name and leaves the
    // folder as it was.
    upper.replace(upper.size() - 8, 4, u"GONG");
    HSound a = SndPlay(name.c_str(), 0);
    HSound b = SndPlay(upper.c_str(), 0);
    // The third play names the same file but is positioned, and the 3D bit gives it an entry of
    // its own. Three plays thus make two entries.
    HSound c = SndPlayAt(name.c_str(), 0, Vec3{0, 0, 0}, 0);
    f.Load();
    EXPECT_EQ(SndCacheEntryCountForTest(), 2u);
    EXPECT_EQ(f.startedSizes.size(), 2u) << "one decode per entry";
    EXPECT_EQ(SndGetStat(0), 3u);
    Close(a);
    Close(b);
    Close(c);
}

TEST(SoundCache, AUniquePlayOfAPlayingSoundGetsAnEmptyHandle) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("alarm.bin", 100);
    HSound first = SndPlay(name.c_str(), kSndUnique | kSndLoop);
    f.Load();
    HSound second = SndPlay(name.c_str(), kSndUnique | kSndLoop);
    // The refused play still returns a non-null handle. Only SndIsAttached tells whether a sound
    // stands behind it.
    EXPECT_TRUE(second);
    EXPECT_EQ(SndIsAttached(second), 0u);
    // Stopping with no fade frees the name at once, so the next unique play is attached without an
    // update in between.
    SndStop(first, 0);
    HSound third = SndPlay(name.c_str(), kSndUnique | kSndLoop);
    EXPECT_EQ(SndIsAttached(third), 1u);
    Close(first);
    Close(second);
    Close(third);
}

// The limit is 262,144 bytes inclusive. Larger data are streamed, except for a loop or timed loop
// with at least one non-zero trim count, which is decoded whole. Trim counts change nothing for a
// sound that does not loop.
TEST(SoundCache, LargeDataStreamUnlessALoopHasTrimCounts) {
    const struct {
        uint32_t size;
        std::string head;
        uint32_t flags;
        bool streamed;
    } cases[] = {
        {262144, "", 0, false},
        {262145, "", 0, true},
        {262145, "", kSndLoop, true},
        {400000, Amp(576, 1152), kSndLoop, false},
        {400000, Amp(576, 0), kSndTimedLoop, false},
        {400000, Amp(576, 1152), 0, true},
        {400000, Amp(0, 0), kSndLoop, true},
    };
    for (const auto &c : cases) {
        SndFixture f;
        f.Start();
        SndPlayRequest request;
        request.flags = c.flags;
        request.playTimeMs = 5000;
        HSound sound = SndCreate(f.File("music.bin", c.size, c.head).c_str(), request);
        f.Load();
        f.Update(16);
        ASSERT_FALSE(f.startedFlags.empty()) << c.size;
        EXPECT_EQ((f.startedFlags[0] & kSndStreamed) != 0, c.streamed) << c.size << " " << c.flags;
        // The size seen at the start is the whole file's, for a streamed sound as well as a
        // decoded one.
        EXPECT_EQ(f.startedSizes[0], c.size);
        EXPECT_EQ(SndGetStat(1), c.streamed ? 1u : 0u) << "streamed voices";
        EXPECT_TRUE(SndInstanceVoiceForTest(SndInstanceForTest(sound))) << c.size << " " << c.flags;
        SndStop(sound, 0);
        Close(sound);
        // Stopping the sound must also take it off the count of streamed voices.
        EXPECT_EQ(SndGetStat(1), 0u);
    }
}

TEST(SoundCache, DecodesOfGroupsZeroToTwoWaitForTheQualityLimit) {
    SndFixture f;
    // Decodes are kept in f.waiting until the test finishes them, so the number in progress stays
    // put while plays are admitted or refused.
    f.decodeAtOnce = false;
    f.Start();
    // The low flag bits carry the group. Group 3 is exempt from the limit, which is how eleven
    // decodes can be running when only ten are allowed.
    for (int i = 0; i < 11; ++i)
        SndPlay(f.File("g3-" + std::to_string(i), 100).c_str(), kSndFireAndForget | 3);
    f.Load();
    ASSERT_EQ(SndGetStat(4), 11u);
    HSound refused = SndPlay(f.File("g0.bin", 100).c_str(), 0);
    // A loop is let in even from group 0, while the one-shot before it is refused. With the group
    // 3 play this makes 11 + 2 = 13 decodes.
    HSound looping = SndPlay(f.File("g0-loop.bin", 100).c_str(), kSndLoop);
    HSound group3 = SndPlay(f.File("g3.bin", 100).c_str(), 3);
    f.Load();
    EXPECT_EQ(SndIsAttached(refused), 0u) << "11 decodes at quality 2 (limit 10)";
    EXPECT_EQ(SndIsAttached(looping), 1u);
    EXPECT_EQ(SndIsAttached(group3), 1u);
    EXPECT_EQ(SndGetStat(4), 13u);
    while (!f.waiting.empty()) {
        f.Finish(f.waiting.front());
        f.waiting.pop_front();
    }
    f.Update(16);
    EXPECT_EQ(SndGetStat(4), 0u);
    EXPECT_TRUE(SndInstanceVoiceForTest(SndInstanceForTest(group3)));

    // A silent group's sound is not decoded either; its entry's file is then
    // closed, and a play of it once the group is heard again fails at once.
    SndSetVolume(1, 0.0f);
    HSound muted = SndPlay(f.File("g1.bin", 100).c_str(), 1);
    f.Load();
    EXPECT_EQ(SndIsAttached(muted), 0u);
    SndSetVolume(1, 1.0f);
    HSound again = SndPlay(f.File("g1.bin", 100).c_str(), 1);
    EXPECT_EQ(SndIsAttached(again), 0u) << "no instance is left waiting on the closed file";
    // Still the 13 decodes from before: neither play of the group 1 file started one.
    EXPECT_EQ(f.startedSizes.size(), 13u);
    for (HSound h : {refused, looping, group3, muted, again})
        Close(h);
}

TEST(SoundCache, AMissingFileIsReportedOnceAndItsPlaysFailQuietly) {
    SndFixture f;
    f.Start();
    LogCapture log;
    // The empty substring only supplies a std::u16string for the literal to be appended to.
    const std::u16string name = f.File("x", 1).substr(0, 0) + u"/no/such/sound.bin";
    HSound a = SndPlay(name.c_str(), 0);
    HSound b = SndPlay(name.c_str(), kSndLoop);
    f.Load();
    // Two plays of the missing file give one line, and the second fails without a message.
    EXPECT_EQ(log.Take(), "Sound '/no/such/sound.bin' not found\n");
    EXPECT_EQ(SndIsAttached(a) + SndIsAttached(b), 0u);
    char16_t archived[3];
    // A file can also be named by a number packed into a short string. The report prints such a
    // name as six hex digits, so 0x2AC58 appears as 0x02ac58.
    FileIdToName(0x2AC58, archived);
    SndPlay(archived, kSndFireAndForget);
    EXPECT_EQ(log.Take(), "Sound '0x02ac58' not found\n");
    Close(a);
    Close(b);
}

TEST(SoundCache, AFailedDuplicateGivesTheDecodedVoiceUp) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("crack.bin", 100);
    HSound first = SndPlay(name.c_str(), kSndLoop);
    f.Load();
    EXPECT_EQ(SndCacheGetTotal(), f.decodedBytes);
    // The first instance holds the decoded voice, so a second play needs a duplicate. When that
    // fails, the entry gives up its decoded data and its bytes leave the total.
    f.device.duplicateFails = true;
    HSound second = SndPlay(name.c_str(), kSndLoop);
    EXPECT_EQ(SndIsAttached(second), 0u);
    EXPECT_EQ(SndCacheGetTotal(), 0u);
    f.device.duplicateFails = false;
    HSound third = SndPlay(name.c_str(), kSndLoop);
    EXPECT_EQ(SndIsAttached(third), 0u) << "the entry stays unplayable";
    // The instance already playing keeps its voice, although the entry can no longer serve new
    // plays.
    EXPECT_EQ(f.device.LiveVoices(), 1u) << "only the first instance's voice";
    for (HSound h : {first, second, third})
        Close(h);
}

TEST(SoundCache, ScriptCodeIsRecognisedKeptAcrossReinitAndRunsWithoutAVoice) {
    SndFixture f(kSndDeviceKit);
    SndRegisterDevice(kSndDeviceDirectSound, &f.device);
    f.Start();
    // Both files end in .bin, so the cache has to tell script code by its first bytes and not by
    // its name.
    const std::u16string tune = f.File("tune.bin", 40, std::string("ffvr\x08", 5));
    const std::u16string plain = f.File("plain.bin", 100);
    HSound script = SndPlay(tune.c_str(), kSndLoop);
    HSound voiced = SndPlay(plain.c_str(), kSndLoop);
    // Waits until the files are read but does not step the cache entries, which is left to the two
    // plays that follow.
    WaitForFileWork();
    // The next plays step the entries: the script code loads and both
    // instances get it; the plain file decodes and both start.
    HSound script2 = SndPlay(tune.c_str(), kSndLoop);
    HSound voiced2 = SndPlay(plain.c_str(), kSndLoop);
    EXPECT_EQ(SndGetStat(2), 2u) << "scripts wait for their timer";
    EXPECT_FALSE(SndInstanceVoiceForTest(SndInstanceForTest(script)));
    EXPECT_EQ(SndGetStat(0), 2u);
    // Script code is counted at its file size of 40 bytes, and the plain sound at its decoded
    // size.
    EXPECT_EQ(SndCacheGetTotal(), 40u + f.decodedBytes);
    Close(voiced);
    Close(voiced2);
    SndSetHardware3d(1);  // re-initialises: device data go, script code stays
    EXPECT_EQ(SndCacheEntryCountForTest(), 1u);
    EXPECT_EQ(SndCacheGetTotal(), 40u);
    // Both script instances survive the change of device along with their code, still waiting for
    // their timer.
    EXPECT_EQ(SndGetStat(2), 2u);
    f.Update(16);
    EXPECT_EQ(SndGetStat(2), 0u) << "the script ended at its first run";
    EXPECT_EQ(SndIsAttached(script), 0u);
    Close(script);
    Close(script2);
    // A full shutdown drops the script entry too, unlike the re-initialisation above.
    SndShutdown();
    EXPECT_EQ(SndCacheEntryCountForTest(), 0u);
}

// The rows sit on both sides of each step: 16 MiB below 272 MiB of memory, 32 from there up to
// 399, and 64 from 400 on.
TEST(SoundCache, TheBudgetFollowsPhysicalMemory) {
    const struct {
        uint64_t megabytes;
        uint32_t budget;
    } cases[] = {{128, 16}, {271, 16}, {272, 32}, {399, 32}, {400, 64}, {16384, 64}};
    for (const auto &c : cases) {
        SndCacheSetBudget(c.megabytes << 20);
        EXPECT_EQ(SndCacheGetBudget(), c.budget << 20) << c.megabytes;
    }
}

TEST(SoundCache, IdleEntriesAreTrimmedOldestFirstLikeTheModel) {
    SndFixture f;
    // Each file byte counts as 1 KiB decoded, so small files can fill the budget. The largest,
    // 2600 bytes, takes 2,662,400 of the 16 MiB.
    f.bytesPerDataByte = 1024;
    f.Start();
    SndCacheSetBudget(256ull << 20);  // 16 MiB
    // The fixed seed makes each run the same. The generator's output is set by the C++ standard,
    // and a plain remainder avoids the distributions, whose results differ between libraries.
    std::mt19937 random(93);
    std::map<int, std::vector<HSound>> playing;
    std::ostringstream ops;
    std::string observed;
    ops << SndCacheGetBudget() << "\n";
    for (int step = 0; step < 400; ++step) {
        const int name = static_cast<int>(random() % 40);
        // The size depends on the name alone, so playing a name again asks for the same file: name
        // 7 gives 900 bytes, or 921,600 decoded.
        const uint32_t size = 200 + 100 * (name % 25);
        const std::string file = "n" + std::to_string(name);
        // Two of the four outcomes play and one stops, so sounds pile up and the budget is put
        // under pressure.
        switch (random() % 4) {
        case 0:
        case 1:
            ops << "play " << file << " " << size * 1024 << "\n";
            playing[name].push_back(SndPlay(f.File(file, size).c_str(), kSndLoop));
            break;
        case 2:
            // Written before the check that follows, so the list can hold a stop for a name that
            // is not playing. The model has to take that as no change.
            ops << "stop " << file << "\n";
            if (!playing[name].empty()) {
                SndStop(playing[name].front(), 0);
                Close(playing[name].front());
                playing[name].erase(playing[name].begin());
            }
            break;
        default: {
            ops << "update\n";
            // Finishing the file work first keeps the totals from depending on how fast the files
            // were read.
            WaitForFileWork();
            f.Update(16);
            // The layout must match the model's output to the character: total, entry count, then
            // the idle names in the cache's own order. A wrong trim order therefore shows even
            // when the totals agree.
            observed += "u " + std::to_string(SndCacheGetTotal()) + " " + std::to_string(SndCacheEntryCountForTest()) +
                        " idle";
            for (const char16_t *idle : SndCacheIdleNamesForTest()) {
                std::u16string path(idle);
                const std::u16string base = path.substr(path.rfind(u'/') + 1);
                observed += " " + std::string(base.begin(), base.end());
            }
            observed += "\n";
            break;
        }
        }
    }
    const std::string input = f.dir.Path() + "/ops.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the model reads it.
    std::ofstream(input) << ops.str();
    EXPECT_EQ(observed, RunPython("/tests/Engine/Sound/snd_cache_model.py", input));
    // Without this, a run in which nothing became idle could match the model and prove nothing
    // about trimming.
    EXPECT_NE(observed.find(" idle n"), std::string::npos) << "the script left entries idle";
    for (auto &named : playing)
        for (HSound h : named.second)
            Close(h);
}
