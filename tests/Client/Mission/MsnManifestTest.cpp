// The map manifest: phase buffers against a python model of the format, the
// version cache in its chunk file, and the exchange with the server through
// a recording world.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Client/Mission/MsnManifestApi.h"
#include "MsCliScope.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Returns the decoded ids and passes the decoder's result out through ok, so that a test can check
// both: a malformed buffer must give 0 and also leave the list empty.
std::vector<uint32_t> Decode(const std::vector<uint8_t> &buf, uint32_t *ok) {
    CArray<uint32_t> out(16);
    *ok = MsnManifestDecode(buf.data(), uint32_t(buf.size()), &out);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// Two hex digits make a byte, and an odd digit at the end is ignored. The dash stands for an empty
// buffer, because a field read with >> can't be empty.
std::vector<uint8_t> FromHex(const std::string &hex) {
    std::vector<uint8_t> bytes;
    if (hex == "-")
        return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Each buffer is a little-endian u16 count, a u32 first id, then steps up to the end of the
// buffer. Malformed cases expect no ids at all, even where the first id could be read: the cut u16
// step loses its 5 too.
TEST(MsnManifestDecode, SmallBuffers) {
    // From 100, step byte 0 adds 1 and gives 101; 254 with the u16 value 1 adds 256 and gives 357;
    // 255 with the u32 value 0x10 adds 16 and gives 373. The second case finds the same four ids
    // under a count of 1, so the count doesn't limit the list.
    const std::vector<uint32_t> example = {100, 101, 357, 373};
    struct Case {
        const char *what;
        std::vector<uint8_t> buf;
        uint32_t ok;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"the three step kinds", {4, 0, 100, 0, 0, 0, 0, 254, 1, 0, 255, 0x10, 0, 0, 0}, 1, example},
        {"count only reserves room", {1, 0, 100, 0, 0, 0, 0, 254, 1, 0, 255, 0x10, 0, 0, 0}, 1, example},
        {"empty buffer", {}, 1, {}},
        {"count 0 alone", {0, 0}, 1, {}},
        {"count 0 ignores the rest", {0, 0, 0xff}, 1, {}},
        {"one byte", {1}, 0, {}},
        {"count without a first id", {1, 0, 5, 0, 0}, 0, {}},
        {"u16 step cut", {1, 0, 5, 0, 0, 0, 254, 1}, 0, {}},
        {"u32 step cut", {1, 0, 5, 0, 0, 0, 0, 255, 1, 0, 0}, 0, {}},
        {"ids wrap modulo 2^32", {2, 0, 0xff, 0xff, 0xff, 0xff, 0}, 1, {0xffffffffu, 0}},
    };
    for (const Case &c : cases) {
        // 9 is neither result, so a decoder that returned without setting a result could not pass
        // by chance.
        uint32_t ok = 9;
        EXPECT_EQ(Decode(c.buf, &ok), c.ids) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }
}

// The model script writes its vectors to a file in a temporary directory, one per line: OK or BAD,
// the buffer in hex, then the ids expected from it. The decoder must agree on both the result and
// the ids.
TEST(MsnManifestDecode, AgreesWithThePythonModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/phase.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Mission/manifest_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(vectors);
    std::string line;
    uint32_t checked = 0, malformed = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind, hex;
        in >> kind >> hex;
        std::vector<uint32_t> want;
        for (uint64_t id; in >> id;)
            want.push_back(uint32_t(id));
        uint32_t ok = 9;
        const std::vector<uint32_t> got = Decode(FromHex(hex), &ok);
        EXPECT_EQ(ok, kind == "OK" ? 1u : 0u) << line;
        EXPECT_EQ(got, want) << line;
        ++checked;
        malformed += kind == "BAD";
    }
    // These floors keep the test from passing on an empty or cut vector file, where the loop above
    // would compare little or nothing.
    EXPECT_GT(checked, 400u);
    EXPECT_GT(malformed, 50u);
}

// ---------------------------------------------------------------------------
// A recording world
// ---------------------------------------------------------------------------
struct Record {
    uint32_t instanceType = 0;
    uint32_t restricted = 0;
    // Larger than the 864000000000 that the cache test uses for a day, so times a day or more back
    // don't wrap below zero.
    uint64_t now = 1000000000000ull;
    std::vector<uint8_t> file;
    bool fileExists = false;
    uint32_t writes = 0;
    std::vector<std::string> events;
    // Holds the latest batch only, since each queueFiles call replaces it; the events keep the
    // order of the calls.
    std::vector<uint32_t> queued;
    // Nothing calls this on its own. A test calls it to play the moment when the queued files have
    // arrived.
    uint32_t (*callback)() = nullptr;
    // Starts at a value no test expects, so that list 0 is seen to have been passed and not just
    // left over.
    uint32_t callbackList = 9;
    std::vector<uint32_t> composites;
    std::vector<uint32_t> skillFilesPosted;
    std::vector<uint8_t> knownSent;
};
// The lambdas of the world and the sender capture nothing, so they reach the running test's record
// through this pointer. It is set only between SetUp and TearDown.
Record *g_rec = nullptr;

// Stands in for the downloader, the cache file, the clock and the UI. The ids it makes up tell
// their source: 9000 comes from compositeAddAll, and anything from 50000 up from compositeAdd, so
// one look at the queued list shows what was added and in which order.
const MsnManifestWorld kRecordingWorld{
    .instanceType = [] { return g_rec->instanceType; },
    .queueFiles =
        [](uint32_t count, const uint32_t *ids, uint32_t flags) {
            g_rec->queued.assign(ids, ids + count);
            g_rec->events.push_back("queue " + std::to_string(flags));
        },
    .addCallback =
        [](uint32_t (*fn)(), uint32_t list) {
            g_rec->callback = fn;
            g_rec->callbackList = list;
            return 0u;
        },
    .removeCallback = [](uint32_t (*)()) { g_rec->callback = nullptr; },
    .cancelQueued = [] { g_rec->events.push_back("cancel"); },
    .isRestricted = [] { return g_rec->restricted; },
    .compositeAddAll = [](CArray<uint32_t> *files) { ArrayPush(files, 9000u); },
    .compositeAdd =
        [](uint32_t count, const uint32_t *ids, CArray<uint32_t> *files) {
            g_rec->composites.assign(ids, ids + count);
            for (uint32_t i = 0; i < count; ++i)
                ArrayPush(files, ids[i] + 50000);
        },
    .skillFiles =
        [](uint32_t skill, uint32_t out[2]) {
            // Skills 0 to 2 have files and the others give 0 for none. File 701 comes from both
            // skill 0 and skill 1, so a set of three is reached only if duplicates and zeros are
            // left out.
            out[0] = skill < 3 ? 700 + skill : 0;  // files 700..702
            out[1] = skill == 0 ? 701 : 0;         // a duplicate
        },
    .readCache =
        [](CArray<uint8_t> *out) {
            // False means there is no cache file, which is how each test starts unless it puts one
            // in the record.
            if (!g_rec->fileExists)
                return false;
            ArrayAppendBytes(out, g_rec->file.data(), uint32_t(g_rec->file.size()));
            return true;
        },
    .writeCache =
        [](const uint8_t *data, uint32_t size) {
            g_rec->file.assign(data, data + size);
            g_rec->fileExists = true;
            ++g_rec->writes;
            return true;
        },
    .now = [] { return g_rec->now; },
    .postUi =
        [](uint32_t code, uintptr_t data) {
            if (code != UI_MSG_MANIFEST_SKILL_FILES)
                return;
            // The ids are copied out during the call, because the test looks at them after the
            // message is gone.
            const auto *msg = reinterpret_cast<const MsnSkillFilesMsg *>(data);
            g_rec->skillFilesPosted.assign(msg->fileIds, msg->fileIds + msg->count);
        },
};

// Logs each outgoing message by its number, in the same event list as the queue and cancel calls,
// so tests can check the order between the two.
const MsnManifestSender kRecordingSender{
    .knownMaps =
        [](const uint8_t *bits, uint32_t count) {
            g_rec->knownSent.assign(bits, bits + count);
            g_rec->events.push_back("153");
        },
    .request = [](int32_t map) { g_rec->events.push_back("154 " + std::to_string(map)); },
    .kindDone = [] { g_rec->events.push_back("142"); },
};

class MsnManifest : public ::testing::Test {
protected:
    // The manifest's state lives in the mission context.
    MsCliScope scope{false};
    void SetUp() override {
        // The record has to be in place before the world and the sender are set, as their lambdas
        // use it without a check.
        g_rec = &rec;
        MsnManifestSetWorld(&kRecordingWorld);
        MsnManifestSetSender(&kRecordingSender);
    }
    void TearDown() override {
        // Sender and world are taken out while the record is still reachable; the pointer is
        // cleared last.
        MsnManifestSetSender(nullptr);
        MsnManifestSetWorld(nullptr);
        g_rec = nullptr;
    }
    // Splits the pairs into the two parallel arrays the handler takes: entry i of one belongs to
    // entry i of the other.
    void Known(std::vector<std::pair<int32_t, uint32_t>> pairs) {
        std::vector<int32_t> maps;
        std::vector<uint32_t> versions;
        for (auto [m, v] : pairs) {
            maps.push_back(m);
            versions.push_back(v);
        }
        MsnManifestOnKnownVersions(uint32_t(maps.size()), maps.data(), versions.data());
    }
    // Phase 0 and phase 1 buffers, then the end.
    void Manifest(int32_t kind, int32_t map, uint32_t version, std::vector<uint8_t> composites,
                  std::vector<uint8_t> files) {
        // The order matters: bytes that come with no phase started are refused, and the end
        // message is what gives the collected buffers their kind, map and version.
        MsnManifestOnPhase(0);
        MsnManifestOnPhaseBytes(uint32_t(composites.size()), composites.data());
        MsnManifestOnPhase(1);
        MsnManifestOnPhaseBytes(uint32_t(files.size()), files.data());
        MsnManifestOnEnd(kind, map, version);
    }
    // A cache file image with the given chunk 0 third word and sizes.
    static std::vector<uint8_t> CacheImage(uint64_t resetTime, uint32_t mapCount, uint32_t knownSize,
                                           const std::vector<std::pair<uint32_t, uint32_t>> &versions,
                                           uint32_t knownMap) {
        // Chunk 0 is 12 bytes: the reset time as low and high word, then the map count. Chunk 1 is
        // the known set with one bit per map, and chunk 2 one u32 version per map.
        HRiff riff = RiffCreate(kMsnManifestRiffType);
        CArray<uint8_t> *c = RiffChunkBegin(riff, 0);
        ArraySetCount(c, 12, 1);
        LeStoreU32(c->begin(), uint32_t(resetTime));
        LeStoreU32(c->begin() + 4, uint32_t(resetTime >> 32));
        LeStoreU32(c->begin() + 8, mapCount);
        RiffChunkEnd(riff, 0);
        c = RiffChunkBegin(riff, 1);
        ArraySetCount(c, knownSize, 1);
        // A map number of kMsnMapCount or more sets no bit, which is how a caller asks for an
        // empty known set.
        if (knownMap < kMsnMapCount)
            c->begin()[knownMap / 8] |= uint8_t(1 << (knownMap % 8));
        RiffChunkEnd(riff, 1);
        c = RiffChunkBegin(riff, 2);
        ArraySetCount(c, kMsnMapCount * 4, 1);
        for (auto [map, v] : versions)
            LeStoreU32(c->begin() + map * 4, v);
        RiffChunkEnd(riff, 2);
        CArray<uint8_t> out(64);
        RiffWrite(riff, &out);
        HandleClose(HandleOf(riff));
        return std::vector<uint8_t>(out.begin(), out.end());
    }
    // A valid cache written a moment ago, nothing known.
    void FreshCacheFile() {
        rec.file = CacheImage(rec.now, kMsnMapCount, kMsnKnownMapsBytes, {}, kMsnMapCount);
        rec.fileExists = true;
    }
    Record rec;
};

const std::vector<uint8_t> kFiles3 = {3, 0, 10, 0, 0, 0, 0, 0};  // 10, 11, 12
const std::vector<uint8_t> kComposite = {1, 0, 7, 0, 0, 0};     // 7

TEST_F(MsnManifest, CacheRoundTripsThroughItsChunkFile) {
    FreshCacheFile();
    Known({{5, 0}, {876, 0}});  // versions 0 match an empty cache
    // No 154 comes first: both versions already match, so the maps count as known without a
    // request and the 153 goes out at once.
    ASSERT_EQ(rec.events, std::vector<std::string>{"153"});
    EXPECT_EQ(rec.knownSent.size(), kMsnKnownMapsBytes);
    // Map 5 is bit 5 of byte 0. Map 876 is bit 4 of byte 109, since 109 * 8 + 4 = 876.
    EXPECT_EQ(rec.knownSent[0], 1 << 5);
    EXPECT_EQ(rec.knownSent[109], 1 << 4);
    ASSERT_TRUE(rec.fileExists);
    EXPECT_EQ(RiffGetType(uint32_t(rec.file.size()), rec.file.data()), kMsnManifestRiffType);

    // A fresh start reads the same file back.
    const std::vector<uint8_t> file = rec.file;
    MsnManifestSetWorld(&kRecordingWorld);
    // The file is put back and the write count cleared after the world is set, so the load sees
    // exactly the first run's bytes and only later writes are counted.
    rec.file = file;
    rec.writes = 0;
    MsnManifestLoad();
    EXPECT_TRUE(MsnManifestIsKnown(5));
    EXPECT_TRUE(MsnManifestIsKnown(876));
    EXPECT_FALSE(MsnManifestIsKnown(6));
    MsnManifestSave();
    EXPECT_EQ(rec.writes, 0u) << "a fresh cache is clean";
}

TEST_F(MsnManifest, DamagedOrStaleCacheFiles) {
    // The first two cases sit on either side of the limit: a reset time exactly one day back keeps
    // the known set, and one unit more drops it but keeps the versions.
    const uint64_t day = 864000000000ull;
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
        // The versions and the known set are judged apart, because age costs only the known set,
        // while a wrong count, a wrong size or an unreadable file costs both.
        uint32_t keepsVersion, keepsKnown;
    } cases[] = {
        {"valid and fresh", CacheImage(rec.now - day, 877, 112, {{40, 9}}, 40), 1, 1},
        {"known set older than a day", CacheImage(rec.now - day - 1, 877, 112, {{40, 9}}, 40), 1, 0},
        {"878 in chunk 0", CacheImage(rec.now, 878, 112, {{40, 9}}, 40), 0, 0},
        {"short known set", CacheImage(rec.now, 877, 111, {{40, 9}}, 40), 0, 0},
        {"not a chunk file", {1, 2, 3, 4, 5, 6}, 0, 0},
    };
    for (const Case &c : cases) {
        MsnManifestSetWorld(&kRecordingWorld);
        rec.file = c.image;
        rec.fileExists = true;
        rec.writes = 0;
        MsnManifestLoad();
        EXPECT_EQ(MsnManifestGetVersion(40), c.keepsVersion ? 9u : 0u) << c.what;
        EXPECT_EQ(MsnManifestIsKnown(40), c.keepsKnown) << c.what;
        MsnManifestSave();
        // Dropping the known set changes the cache in memory, so the next save has to write; a
        // file taken over whole leaves nothing to save.
        EXPECT_EQ(rec.writes, c.keepsKnown ? 0u : 1u) << c.what << ": a changed cache is written";
    }
}

TEST_F(MsnManifest, QueuedMapsAreRequestedOneByOne) {
    // Map 3 matches version 0 and needs no request. Maps 10 and 20 differ and are queued, but only
    // the request for 10 goes out now.
    Known({{3, 0}, {10, 4}, {20, 5}});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"154 10"}));
    Manifest(3, 10, 4, {}, kFiles3);
    EXPECT_EQ(rec.queued, (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(rec.callbackList, 0u);
    ASSERT_TRUE(rec.callback);
    // The arrival of the files, not the end message, is what the test waits for before it expects
    // map 10's version and known bit and no kind in flight.
    rec.callback();
    EXPECT_EQ(MsnManifestGetVersion(10), 4u);
    EXPECT_TRUE(MsnManifestIsKnown(10));
    EXPECT_EQ(MsnManifestGetKindInFlight(), kMsnManifestKindNone);
    Manifest(3, 20, 5, {}, kFiles3);
    rec.callback();
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"154 10", "queue 9", "154 20", "queue 9", "153"}));
    // Map 3 is bit 3 of byte 0, map 10 bit 2 of byte 1 and map 20 bit 4 of byte 2. The 153 comes
    // after the last queued map, so it covers all three.
    EXPECT_EQ(rec.knownSent[0], 1 << 3);
    EXPECT_EQ(rec.knownSent[1], 1 << 2);
    EXPECT_EQ(rec.knownSent[2], 1 << 4);
}

TEST_F(MsnManifest, HigherPriorityCancelsLowerIsDropped) {
    Manifest(3, 10, 1, {}, kFiles3);  // priority 1
    Manifest(0, 11, 2, kComposite, kFiles3);  // priority 3: cancels
    EXPECT_EQ(rec.events, (std::vector<std::string>{"queue 9", "cancel", "queue 3"}));
    // The manifest's own files come first, then the held composites (9000), then its phase 0
    // composite 7 as 50007.
    EXPECT_EQ(rec.queued, (std::vector<uint32_t>{10, 11, 12, 9000, 50007}));
    EXPECT_EQ(rec.callbackList, 1u);
    rec.events.clear();
    Manifest(1, 12, 3, {}, kFiles3);  // priority 2: dropped
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(MsnManifestGetKindInFlight(), 0u);
    Manifest(2, 12, 3, {}, kFiles3);  // priority 3: alongside
    // Equal priority neither cancels nor is dropped: kind 2 queues its files with no cancel before
    // it and becomes the kind in flight.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"queue 1"}));
    EXPECT_EQ(MsnManifestGetKindInFlight(), 2u);
}

TEST_F(MsnManifest, TeamInstanceReportsSkillFiles) {
    rec.instanceType = 1;
    MsnSkillFilesBuild();
    EXPECT_EQ(MsnSkillFileSetCount(), 3u);
    // The first id is 0xbc + 2 * 256 = 700, and three zero steps add 1 each. File 703 belongs to
    // no skill, so it is queued but must be missing from the posted list.
    const std::vector<uint8_t> files = {4, 0, 0xbc, 2, 0, 0, 0, 0, 0};  // 700, 701, 702, 703
    Manifest(0, 30, 8, {}, files);
    EXPECT_EQ(rec.queued, (std::vector<uint32_t>{700, 701, 702, 703})) << "no held composites outside type 0";
    rec.callback();
    EXPECT_EQ(rec.skillFilesPosted, (std::vector<uint32_t>{700, 701, 702}));
    EXPECT_EQ(MsnManifestGetVersion(30), 8u);
    EXPECT_EQ(rec.events.back(), "142");
}

TEST_F(MsnManifest, RestrictedDownloaderDropsLowPriorityManifests) {
    rec.restricted = 1;
    Manifest(3, 10, 1, {}, kFiles3);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(MsnManifestGetKindInFlight(), kMsnManifestKindNone);
    Manifest(2, 10, 1, {}, kFiles3);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"queue 1"}));
}

TEST_F(MsnManifest, HostileMessagesAreLoggedAndDropped) {
    LogCapture log;
    MsnManifestOnPhase(2);
    // Without this the second line of the same text would be held back by the log's rate limit and
    // the count below would fall short.
    log.ForgetRated();  // each case shows its line
    MsnManifestOnPhase(-1);
    const uint8_t byte = 0;
    MsnManifestOnPhaseBytes(1, &byte);  // no phase started
    EXPECT_EQ(MsnManifestGetPhase(), kMsnPhaseNone);
    const std::string lines = log.Take();
    size_t count = 0;
    for (size_t at = lines.find("Invalid manifest phase"); at != std::string::npos;
         at = lines.find("Invalid manifest phase", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << lines;

    // 877 is the first number past the last map. The manifest for such a map queues nothing, and
    // the version list skips it but still ends in a 153, hence the three counted below.
    for (int32_t map : {877, -1, 0x7fff}) {
        Manifest(0, map, 1, {}, kFiles3);
        Known({{map, 0}});
    }
    // Here the map is valid and the kind is not: the kinds in use are 0 to 3.
    Manifest(4, 5, 1, {}, kFiles3);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "153"), 3);
    EXPECT_EQ(rec.queued.size(), 0u);
    EXPECT_EQ(MsnManifestGetQueueCount(), 0u);
    EXPECT_NE(log.Take().find("refused"), std::string::npos);

    // An undecodable file list queues no ids but the composites still count.
    Manifest(2, 5, 1, kComposite, {1, 0, 10, 0, 0, 0, 254});
    // The file list breaks off after step byte 254, so even its first id 10 is left out. Kind 2
    // adds no held composites either, which leaves only 7 + 50000.
    EXPECT_EQ(rec.queued, (std::vector<uint32_t>{50007}));
    EXPECT_NE(log.Take().find("undecodable"), std::string::npos);
}

TEST_F(MsnManifest, ClearingKnownMapsEmptiesTheNext153) {
    Known({{5, 0}, {6, 0}});
    MsnManifestClearKnown();
    // With no map waiting for a request, the next thing to send is the 153 itself, now with every
    // bit clear.
    MsnManifestSendNext();
    EXPECT_EQ(rec.knownSent, std::vector<uint8_t>(kMsnKnownMapsBytes, 0));
    EXPECT_EQ(rec.writes, 2u);
}

TEST_F(MsnManifest, StopCancelsSavesAndResets) {
    FreshCacheFile();
    Known({{5, 0}});
    // Leaves a download in flight whose callback never runs, so map 9's version is not recorded
    // and the stop finds nothing new to save.
    Manifest(3, 9, 2, {}, kFiles3);
    const uint32_t writes = rec.writes;
    MsnManifestStop();
    EXPECT_EQ(rec.callback, nullptr);
    EXPECT_EQ(rec.events.back(), "cancel");
    EXPECT_EQ(MsnManifestGetKindInFlight(), kMsnManifestKindNone);
    // The stop empties the state in memory only; map 5 is still in the file saved earlier, and the
    // load below brings it back.
    EXPECT_FALSE(MsnManifestIsKnown(5));
    EXPECT_EQ(rec.writes, writes) << "nothing changed since the last save";
    MsnManifestLoad();  // the next use reads the saved file again
    EXPECT_TRUE(MsnManifestIsKnown(5));
}

}  // namespace
