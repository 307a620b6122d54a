// Loading map images through the chunk table: the kind's order, missing and
// corrupt chunks with every chunk made before them destroyed in reverse,
// the default map and the current map.
#include <gtest/gtest.h>

#include "Base/files/File.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"

namespace {

// The backslash is escaped here; log messages show the name with a single one.
const char16_t kName[] = u"maps\\test.map";

// Returns a copy of `image` with one chunk replaced or, when `data` is null, left out. An id the
// image lacks is appended at the end, or changes nothing when `data` is null.
Bytes WithChunk(const Bytes &image, uint32_t id, const Bytes *data) {
    std::map<uint32_t, Bytes> chunks = SplitRiff(image);
    std::vector<std::pair<uint32_t, Bytes>> list;
    // Keep the order of the image; replace in place or add at the end.
    size_t at = 5;
    bool done = false;
    // Chunks start at byte 5, after the magic and the type byte. Each has an 8-byte head of id and
    // size, so a chunk at 5 with 20 bytes of data puts the next at 33.
    while (at + 8 <= image.size()) {
        uint32_t cid = 0, size = 0;
        memcpy(&cid, &image[at], 4);
        memcpy(&size, &image[at + 4], 4);
        if (cid == id) {
            if (data)
                list.emplace_back(id, *data);
            // Marks the id as dealt with, so that a replaced chunk isn't appended a second time.
            done = true;
        } else {
            list.emplace_back(cid, chunks[cid]);
        }
        at += 8 + size;
    }
    if (!done && data)
        list.emplace_back(id, *data);
    // The container's type byte is carried over, so a map stays a map.
    return RiffImage(image[4], list);
}

// Returns null when the load is refused; otherwise the caller must give the map to
// `MapDataDestroy`.
CMap *Load(const Bytes &image, const char16_t *name = kName) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return MapDataLoad(kMapKindClient, name, 0, static_cast<uint32_t>(image.size()), image.data(), &progress);
}

// Builds the message expected for a chunk, such as "Map 'maps\test.map' corrupt chunk 'Header
// Bloated Data'" and a line feed. The row name is narrowed unit by unit, which holds for plain
// ASCII names.
std::string Line(const char *map, const char *what, const char16_t *row, const char *cls) {
    std::string r;
    for (const char16_t *c = row; *c; ++c)
        r.push_back(static_cast<char>(*c));
    return std::string("Map '") + map + "' " + what + " chunk '" + r + " Bloated " + cls + "'\n";
}

class MapLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_full = Generated("client19.bloated");
        // A fatal failure in SetUp keeps the test body from running on an empty image.
        ASSERT_FALSE(m_full.empty()) << "the generator's maps are missing";
    }
    // The complete map. Tests change copies of it.
    Bytes m_full;
};

TEST_F(MapLoadTest, ClientMapLoadsEveryChunkInOrderAndDestroysInReverse) {
    // Records the calls made to the chunk rows while it is in scope. `Take` hands them over and
    // starts a new record, so the second comparison sees the destroy calls alone.
    RecordingRows rows;
    CMap *map = Load(m_full);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> expected;
    for (uint32_t t : ClientTypes())
        expected.push_back("load " + std::to_string(t));
    EXPECT_EQ(rows.Take(), expected);
    MapDataDestroy(map);
    expected.clear();
    const std::vector<uint32_t> types = ClientTypes();
    // A row without a destroy function leaves no call, so it must be left out of the expected list
    // as well.
    for (auto t = types.rbegin(); t != types.rend(); ++t)
        if (MapGetChunkType(*t)->destroy)
            expected.push_back("destroy " + std::to_string(*t));
    EXPECT_EQ(rows.Take(), expected);
}

// Each chunk in turn made corrupt, once in its dependency chunk and once in
// its data: the message names it, and the chunks before it are destroyed
// from the last to the first.
TEST_F(MapLoadTest, AFailedChunkUnwindsEveryChunkMadeBeforeIt) {
    const std::vector<uint32_t> types = ClientTypes();
    // 19 rows with two faults each make 38 loads.
    ASSERT_EQ(types.size(), 19u);
    const Bytes badDeps = DependencyBytes({u"a"}, 0xBAD);
    for (size_t i = 0; i < types.size(); ++i) {
        for (const char *cls : {"Dependencies", "Data"}) {
            SCOPED_TRACE(std::to_string(types[i]) + " " + cls);
            // New recorders for each case, so neither calls nor messages carry over from the
            // previous one.
            RecordingRows rows;
            LogCapture log;
            Bytes image = m_full;
            // The data fault comes from the recorded row and the image stays whole; the dependency
            // fault is put into the image itself.
            if (std::string(cls) == "Data")
                rows.FailLoad(types[i]);
            else
                image = WithChunk(m_full, MapChunkMakeDependencyId(types[i], kMapFormBloated), &badDeps);
            EXPECT_EQ(Load(image), nullptr);
            std::vector<std::string> expected;
            for (size_t j = 0; j < i; ++j)
                expected.push_back("load " + std::to_string(types[j]));
            // With bad data the failing row's load was called, so it is recorded though it has
            // nothing to destroy. With a bad dependency chunk the load isn't reached. For i = 2
            // with bad data the list is load 0, 1, 2, then destroy 1, 0, counting by position in
            // `types`.
            if (std::string(cls) == "Data")
                expected.push_back("load " + std::to_string(types[i]));
            // Starts at i - 1 and stops after 0. The test before the decrement keeps the unsigned
            // index from wrapping, and i = 0 expects no destroy.
            for (size_t j = i; j-- > 0;)
                if (MapGetChunkType(types[j])->destroy)
                    expected.push_back("destroy " + std::to_string(types[j]));
            EXPECT_EQ(rows.Take(), expected);
            const std::string lines = log.Take();
            // A search and not an equality, so other lines in the log don't matter.
            EXPECT_NE(lines.find(Line("maps\\test.map", "corrupt", MapGetChunkType(types[i])->name, cls)),
                      std::string::npos)
                << lines;
        }
    }
}

TEST_F(MapLoadTest, MissingChunksAreCreatedUnlessTheRowHasNoCreate) {
    {
        RecordingRows rows;
        // Neither the chunk nor its name list: the row creates its object.
        const Bytes image =
            WithChunk(WithChunk(m_full, MapChunkMakeId(kMapChunkWater, kMapFormBloated), nullptr),
                      MapChunkMakeDependencyId(kMapChunkWater, kMapFormBloated), nullptr);
        CMap *map = Load(image);
        ASSERT_NE(map, nullptr);
        const std::vector<std::string> calls = rows.Take();
        // 6 is the number under which the water row is recorded.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "create 6"), calls.end());
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "load 6"), calls.end());
        MapDataDestroy(map);
    }
    LogCapture log;
    // The header row can't create its object, so its absence ends the load. The exact comparison
    // below also shows that no second message follows.
    const Bytes image = WithChunk(m_full, MapChunkMakeId(kMapChunkHeader, kMapFormBloated), nullptr);
    EXPECT_EQ(Load(image), nullptr);
    EXPECT_EQ(log.Take(), Line("maps\\test.map", "missing", u"Header", "Data"));
}

// These run on the real header reader, without recorded rows. Comparing the whole log fixes the
// order too: the reader's own message, if it has one, comes before the chunk's.
TEST_F(MapLoadTest, HeaderFailures) {
    struct Case {
        const char *what;
        Bytes header;
        std::string log;
    };
    const Bytes header = HeaderBytes();
    const Case cases[] = {
        {"7 bytes: only the chunk message", Bytes(header.begin(), header.begin() + 7),
         Line("maps\\test.map", "corrupt", u"Header", "Data")},
        {"version 2: the version message first", HeaderBytes(2),
         "Map incorrect header version (found 2, expected 3)\n" +
             Line("maps\\test.map", "corrupt", u"Header", "Data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // The bad header takes the good one's place in the image, and the other chunks stay as
        // they were.
        EXPECT_EQ(Load(WithChunk(m_full, MapChunkMakeId(kMapChunkHeader, kMapFormBloated), &c.header)), nullptr);
        EXPECT_EQ(log.Take(), c.log);
    }
}

// A chunk held only as its dependency chunk reaches its load without data;
// a module that needs data fails it.
TEST_F(MapLoadTest, AChunkWithOnlyItsDependencyChunkIsCorruptWhereDataIsNeeded) {
    // First the data goes, then a valid name list is put in. The row is therefore neither missing
    // nor created: it is loaded with names but no data, and the message blames the data.
    Bytes image = WithChunk(m_full, MapChunkMakeId(kMapChunkZones, kMapFormBloated), nullptr);
    const Bytes deps = DependencyBytes({u"zone.dat"});
    image = WithChunk(image, MapChunkMakeDependencyId(kMapChunkZones, kMapFormBloated), &deps);
    LogCapture log;
    EXPECT_EQ(Load(image), nullptr);
    EXPECT_NE(log.Take().find(Line("maps\\test.map", "corrupt", u"Zones", "Data")), std::string::npos);
}

TEST_F(MapLoadTest, ContainersOfOtherTypesOrNoContainerAreRefused) {
    Bytes model = m_full;
    // Type 3 marks a map in these images, so 2 makes a well-formed container of the wrong type.
    model[4] = 2;
    const Bytes junk{'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'};
    char16_t pseudo[3];
    // A name made from a file id must appear in the message as that id in six hex digits: 900001
    // is 0x0dbba1.
    FileIdToName(900001, pseudo);
    for (const Bytes *image : {static_cast<const Bytes *>(&model), &junk}) {
        LogCapture log;
        EXPECT_EQ(Load(*image, pseudo), nullptr);
        EXPECT_EQ(log.Take(), "Map '0x0dbba1' is not a valid riff type\n");
    }
}

TEST(MapDefault, TheNullNameGivesTheDefaultMapWithoutAnArchive) {
    RecordingRows rows;
    LogCapture log;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    // The archive argument is null, which is allowed for this name because nothing is looked up.
    CMap *map = MapLoad(u"(null)", kMapKindClient, 0, nullptr, &progress);
    ASSERT_NE(map, nullptr);
    // Every chunk is absent here, yet that isn't reported: with no image the rows are created
    // directly, and those without a create are passed over.
    EXPECT_EQ(log.Take(), "");
    std::vector<std::string> expected;
    for (uint32_t t : ClientTypes())
        if (MapGetChunkType(t)->create)
            expected.push_back("create " + std::to_string(t));
    EXPECT_EQ(rows.Take(), expected);
    // With no header to give a size, each recorded create gets the default map's 6144 x 6144.
    for (const MapSize &size : rows.createSizes) {
        EXPECT_EQ(size.width, 6144.0f);
        EXPECT_EQ(size.height, 6144.0f);
    }
    MapDataDestroy(map);
}

TEST(MapCurrent, OpenReplacesTheCurrentMapAndUnloadDestroysIt) {
    // Needs a state with no map loaded, so a test that leaves a current map behind would fail this
    // one.
    EXPECT_EQ(MapIsLoaded(), 0u);
    ASSERT_EQ(MapOpen(u"(null)", 0, nullptr, 0), 1);
    EXPECT_EQ(MapIsLoaded(), 1u);
    // Set so that the 0 found after the second open shows that the id doesn't pass to the new map.
    MapSetId(17);
    EXPECT_EQ(MapGetId(), 17u);
    {
        RecordingRows rows;
        ASSERT_EQ(MapOpen(u"(null)", 0, nullptr, 0), 1);
        // The new map is made before the old one is destroyed.
        const std::vector<std::string> calls = rows.Take();
        ASSERT_FALSE(calls.empty());
        // `rfind` with position 0 asks whether the call begins with "create". A destroy in front
        // would mean the old map went first.
        EXPECT_EQ(calls.front().rfind("create", 0), 0u);
    }
    EXPECT_NE(MapGetCurrent(), nullptr);
    EXPECT_EQ(MapGetId(), 0u);
    MapUnload();
    EXPECT_EQ(MapIsLoaded(), 0u);
}

// The world's map is of level 3: models take their second material
// variant while it is loaded, and the first again once it is gone.
TEST(MapCurrent, TheMapLevelSetsTheMaterialVariantAndUnloadEndsTheMapSounds) {
    const Bytes world = Generated("900001.bloated");
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    // Starts from the first variant, so that the 1 seen below must come from the load.
    ModelSetMaterialVariant(0);
    CMap *map = MapDataLoad(kMapKindClient, u"world", 0, static_cast<uint32_t>(world.size()), world.data(), &progress);
    ASSERT_NE(map, nullptr);
    // The level is the top byte of the flags, hence the shift by 24.
    EXPECT_EQ(map->settings.flags >> 24, 3u);
    EXPECT_EQ(ModelGetMaterialVariant(), 1u);
    // `MapUnload` works on the current map, so the loaded one has to become current first.
    MapSetCurrent(map);
    SndFixture sound;
    sound.Start();
    // Looped, so the sound can't finish by itself before the unload ends it.
    HSound ambience = SndPlay(sound.File("ambience.bin", 100).c_str(), kSndLoop);
    sound.Load();
    ASSERT_EQ(SndIsAttached(ambience), 1u);
    // Fetched while the sound is attached; after the unload the volume is read from this voice
    // directly.
    SndVoice *voice = SndInstanceVoiceForTest(SndInstanceForTest(ambience));
    MapUnload();
    EXPECT_EQ(ModelGetMaterialVariant(), 0u);
    EXPECT_EQ(MapIsLoaded(), 0u);
    EXPECT_EQ(SndIsAttached(ambience), 0u) << "the map's sounds end with it";
    // Two updates of 250 ms cover the 500 ms fade: halfway the volume lies strictly between full
    // and silent, and at the end the voice is gone.
    sound.Update(250);
    EXPECT_TRUE(sound.device.Volume(voice) < 0 && sound.device.Volume(voice) > -10000) << "fading over 500 ms";
    sound.Update(250);
    EXPECT_EQ(sound.device.LiveVoices(), 1u) << "only the cache's decoded voice is left";
    // Unloading detaches the sound but doesn't close the caller's handle.
    HandleClose(HandleOf(ambience));
}

TEST(MapCurrent, AFailedOpenGivesTheDefaultMapAndAFailedLoadKeepsTheCurrentOne) {
    LogCapture log;
    // Opening still returns 1, since the default map takes the place of the one that failed.
    ASSERT_EQ(MapOpen(u"/nonexistent/none.map", 0, nullptr, 0), 1);
    EXPECT_EQ(log.Take(), "Map '/nonexistent/none.map' failed to load\nCreating default map\n");
    CMap *current = MapGetCurrent();
    ASSERT_NE(current, nullptr);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    // This call reports the failure with 0 and makes no default map, so the current map must be
    // the same object as before.
    EXPECT_EQ(MapLoadOrCreate(u"/nonexistent/none.map", kMapKindClient, 0, 0, &progress), 0);
    EXPECT_EQ(MapGetCurrent(), current);
    MapUnload();
}

}  // namespace
