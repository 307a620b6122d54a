// The map file in the archive: stream 1 (the full form) loaded, rebuilt once
// from stream 0 (the compact form) when it is missing or broken, and written
// only after a complete expansion.
#include <gtest/gtest.h>

#include "Base/files/File.h"
#include "Engine/Map/MapTestUtil.h"

namespace {

// 900001 is 0x0dbba1, the name both log lines below spell out, so the id and the two strings have
// to change together.
constexpr uint32_t kMapId = 900001;
const char kRebloat[] = "Map file '0x0dbba1' failed to load.  Attempting to re-bloat.\n";
const char kFailed[] = "Map '0x0dbba1' failed to load\n";

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class MapArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::u16string path = ProgramPath(m_dir.Path() + "/Vd.dat");
        uint32_t error = 0;
        m_archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(m_archive, nullptr);
        // From here on a null archive argument means this one: Put, Get and MapBloatFile never
        // pass m_archive themselves.
        FileSetDefaultArchive(m_archive);
        FileIdToName(kMapId, m_name);
        m_compact = Generated("client19.stripped");
        m_full = Generated("client19.bloated");
        ASSERT_FALSE(m_compact.empty());
    }
    // Runs even when an ASSERT in SetUp stopped early, hence the null check. The default is
    // withdrawn before the handle is closed, so that nothing can reach a closed archive through
    // it, and m_dir removes its directory only afterwards, as a member.
    void TearDown() override {
        MapUnload();
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(HandleOf(m_archive));
    }
    // A failed ASSERT here leaves only this helper, and the calling test runs on. The handle is
    // closed before returning, so a later open of the same stream doesn't meet it still held for
    // writing.
    void Put(uint8_t stream, const Bytes &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, kMapId, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // An absent stream and one that can't be opened both come back as empty bytes, so an empty
    // result alone doesn't tell which it was. The data is copied out before FileFreeData gives the
    // buffer back.
    Bytes Get(uint8_t stream) {
        if (!FileIdExists(nullptr, kMapId, stream))
            return {};
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, kMapId, stream, kFileRead, &error);
        if (!file)
            return {};
        uint32_t size = 0;
        auto *data = static_cast<uint8_t *>(FileReadAll(file, &size));
        Bytes out(data, data + size);
        FileFreeData(file, data);
        HandleClose(HandleOf(file));
        return out;
    }
    // Loads without making the map current, unlike MapOpen: the caller owns the result and has to
    // pass it to MapDataDestroy.
    CMap *Load() {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        return MapLoad(m_name, kMapKindClient, 0, nullptr, &progress);
    }

    TempDir m_dir;
    HArchive m_archive = nullptr;
    char16_t m_name[3] = {};
    Bytes m_compact, m_full;
};

TEST_F(MapArchiveTest, AMissingFullFormIsExpandedOnceWrittenAndLoaded) {
    Put(0, m_compact);
    LogCapture log;
    ASSERT_EQ(MapOpen(m_name, 0, nullptr, 0), 1);
    const std::string lines = log.Take();
    EXPECT_EQ(Count(lines, kRebloat), 1u) << lines;
    // The re-bloat line has "failed to load." with a full stop, so this search, which needs the
    // newline right after "load", doesn't count it.
    EXPECT_EQ(Count(lines, "failed to load\n"), 0u) << lines;
    EXPECT_EQ(WithoutPathData(Get(1)), WithoutPathData(m_full));
    // Expansion only reads the compact form; stream 0 has to keep its exact bytes.
    EXPECT_EQ(Get(0), m_compact);
}

TEST_F(MapArchiveTest, AnExpandedMapLoadsWithoutExpandingAgain) {
    // Stream 0 is deliberately no map at all: had the loader turned to it, the re-bloat line would
    // show in the log.
    Put(0, Bytes{'n', 'o', 't', ' ', 'u', 's', 'e', 'd'});
    Put(1, m_full);
    LogCapture log;
    CMap *map = Load();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Count(log.Take(), "re-bloat"), 0u);
    MapDataDestroy(map);
}

TEST_F(MapArchiveTest, ABrokenFullFormIsRebuiltFromTheCompactForm) {
    Put(0, m_compact);
    std::vector<std::pair<uint32_t, Bytes>> chunks;
    // Only the header chunk's data is swapped and the other chunks stay as they were, so the
    // container still splits into chunks and the load fails on the header. The full form's header
    // has id variant 2, the compact form's variant 1.
    for (const auto &[id, data] : SplitRiff(m_full))
        chunks.emplace_back(id, id == MapChunkMakeId(kMapChunkHeader, 2) ? HeaderBytes(4) : data);
    Put(1, RiffImage(3, chunks));
    LogCapture log;
    CMap *map = Load();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Count(log.Take(), kRebloat), 1u);
    EXPECT_EQ(WithoutPathData(Get(1)), WithoutPathData(m_full));
    MapDataDestroy(map);
}

// The compact form expands (the Header is copied) but the result fails
// again: no second expansion.
TEST_F(MapArchiveTest, AMapThatFailsAfterItsExpansionIsExpandedOnlyOnce) {
    std::vector<std::pair<uint32_t, Bytes>> chunks;
    for (const auto &[id, data] : SplitRiff(m_compact))
        chunks.emplace_back(id, id == MapChunkMakeId(kMapChunkHeader, 1) ? HeaderBytes(2) : data);
    Put(0, RiffImage(3, chunks));
    LogCapture log;
    EXPECT_EQ(Load(), nullptr);
    const std::string lines = log.Take();
    // One re-bloat line and one final failure prove that the retry ends: the second failed load
    // reports and returns null instead of expanding again.
    EXPECT_EQ(Count(lines, kRebloat), 1u) << lines;
    EXPECT_EQ(Count(lines, kFailed), 1u) << lines;
    EXPECT_FALSE(Get(1).empty());  // the expansion itself was complete
}

TEST_F(MapArchiveTest, AFailedExpansionLeavesStreamOneAsItWas) {
    std::vector<std::pair<uint32_t, Bytes>> chunks;
    // Without its header chunk the compact form can't be expanded, which makes every MapBloatFile
    // call below return 0.
    for (const auto &[id, data] : SplitRiff(m_compact))
        if (id != MapChunkMakeId(kMapChunkHeader, 1))
            chunks.emplace_back(id, data);
    const Bytes broken = RiffImage(3, chunks);
    CArray<uint8_t> out;
    EXPECT_EQ(MapBloatFile(kMapId, static_cast<uint32_t>(broken.size()), broken.data(), &out, nullptr, 0), 0);
    // Checked before Put creates the stream: a failed expansion must not even leave an empty
    // stream 1 behind.
    EXPECT_FALSE(FileIdExists(nullptr, kMapId, 1));
    const Bytes old{'o', 'l', 'd'};
    Put(1, old);
    // The output array is optional, and null is passed here. The three old bytes must survive,
    // which holds only if the stream is opened for writing after the expansion has succeeded.
    EXPECT_EQ(MapBloatFile(kMapId, static_cast<uint32_t>(broken.size()), broken.data(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(Get(1), old);
    // A stream 1 that fails to load with a stream 0 that fails to expand:
    // no map, and one attempt.
    Put(0, broken);
    LogCapture log;
    EXPECT_EQ(Load(), nullptr);
    const std::string lines = log.Take();
    EXPECT_EQ(Count(lines, kRebloat), 1u) << lines;
    EXPECT_EQ(Count(lines, kFailed), 1u) << lines;
}

TEST_F(MapArchiveTest, BloatFileWritesTheFullFormAsStreamOne) {
    CArray<uint8_t> out;
    EXPECT_EQ(MapBloatFile(kMapId, static_cast<uint32_t>(m_compact.size()), m_compact.data(), &out, nullptr, 0), 1);
    // The same expansion is handed to the caller and written to the archive, so both copies are
    // held against the reference.
    EXPECT_EQ(WithoutPathData(Bytes(out.begin(), out.end())), WithoutPathData(m_full));
    EXPECT_EQ(WithoutPathData(Get(1)), WithoutPathData(m_full));
}

TEST_F(MapArchiveTest, AMapNamedByAPathIsNeverExpanded) {
    // The archive holds a good compact form, so an expansion could have succeeded; only the way
    // the map is named keeps it from being tried.
    Put(0, m_compact);
    const std::string file = m_dir.Path() + "/broken.map";
    {
        FILE *f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Ten bytes of a real map are enough for the file to open and too few for it to load.
        fwrite(m_compact.data(), 1, 10, f);
        fclose(f);
    }
    const std::u16string path = ProgramPath(file);
    LogCapture log;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    EXPECT_EQ(MapLoad(path.c_str(), kMapKindClient, 0, nullptr, &progress), nullptr);
    const std::string lines = log.Take();
    EXPECT_EQ(Count(lines, "re-bloat"), 0u) << lines;
    EXPECT_EQ(Count(lines, "failed to load\n"), 1u) << lines;
}

// Uses no fixture, so no default archive is set. The expansion itself has good input, and the
// result is still 0 because the write is part of success. Comparing the whole log also rules out
// any other message.
TEST(MapNoArchive, AnExpansionWithNowhereToWriteSaysSo) {
    const Bytes compact = Generated("client19.stripped");
    CArray<uint8_t> out;
    LogCapture log;
    EXPECT_EQ(MapBloatFile(kMapId, static_cast<uint32_t>(compact.size()), compact.data(), &out, nullptr, 0), 0);
    EXPECT_EQ(log.Take(), "Map '0x0dbba1' could not be opened for writing\n");
}

}  // namespace
