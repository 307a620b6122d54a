// Expansion of compact maps into the full form: against the generator's own
// full forms, dependency lists carried and translated, the failures that
// stop a run, and the flag that skips a dependency chunk.
#include <gtest/gtest.h>

#include <filesystem>

#include "Base/files/File.h"
#include "Engine/Map/MapTestUtil.h"
#include "TestSupport/TestSupport.h"

namespace {

// Yields names without their extension, so client19.stripped comes back as client19 and a caller
// can append either suffix. Iteration order is unspecified, and an unreadable directory throws
// rather than giving an empty list.
std::vector<std::string> StrippedMaps() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(VdWorldgenDir()))
        if (entry.path().extension() == ".stripped")
            names.push_back(entry.path().stem().string());
    return names;
}

// Runs one expansion to the full form under the map name "compact", which is the name the expected
// log lines carry. The result is returned unchecked, so the same helper serves the succeeding and
// the failing cases.
int Bloat(const Bytes &image, CArray<uint8_t> *out, uint32_t kind = kMapKindClient,
          MapNameTranslator translator = nullptr) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    const int ok = MapDataBloat(u"compact", static_cast<uint32_t>(image.size()), image.data(), kind, kMapFormBloated,
                                &progress, out, translator, nullptr);
    // Checked ahead of the return, so the balance of pushes and pops is demanded of runs that stop
    // early too.
    EXPECT_EQ(progress.ranges.count, 1u);  // every range pushed was popped
    return ok;
}

TEST(MapBloat, EveryGeneratedCompactMapExpandsToItsFullFormAndLoads) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string &n : StrippedMaps())
        pairs.emplace_back(n + ".stripped", n + ".bloated");
    // These two compact files have no .stripped extension, so the directory scan does not pick
    // them up and they are added by hand.
    pairs.emplace_back("900001", "900001.bloated");
    pairs.emplace_back("900002", "900002.bloated");
    // The world map's props need their models: the pathing build reads each
    // one's collision stream, made from the compact file in the archive.
    WorldModelArchive archive;
    ASSERT_GE(pairs.size(), 2u);
    // A failed ASSERT leaves the whole test and skips the remaining maps, while a failed EXPECT
    // lets the loop go on. The trace names the map in either case.
    for (const auto &[compactName, fullName] : pairs) {
        SCOPED_TRACE(compactName);
        const Bytes compact = Generated(compactName);
        const Bytes full = Generated(fullName);
        ASSERT_FALSE(compact.empty());
        // Declared inside the loop, so each map starts from an empty output array.
        CArray<uint8_t> out;
        ASSERT_EQ(Bloat(compact, &out), 1);
        // Path data is taken out of both sides before comparing, so a difference there does not
        // fail the test while one in the rest of the image does.
        EXPECT_EQ(WithoutPathData(Bytes(out.begin(), out.end())), WithoutPathData(full));
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        // The expanded bytes must also be accepted by the loader, which the byte comparison alone
        // would not show. The load gets a fresh progress object because the one used for the
        // expansion is local to Bloat.
        CMap *map = MapDataLoad(kMapKindClient, u"expanded", 0, out.count, out.data, &progress);
        EXPECT_NE(map, nullptr);
        if (map)
            MapDataDestroy(map);
    }
}

// A translator that writes into the caller's buffer and returns it. ASCII lower-case letters drop
// by 32, so l (0x6C) becomes L (0x4C); the dot in lake.dds passes through unchanged.
const char16_t *Upper(const char16_t *name, char16_t *buffer, void *) {
    uint32_t i = 0;
    // Stopping at i + 1 keeps one slot for the terminator: a name that is too long is cut to
    // kMapPathMaxName - 1 characters.
    for (; name[i] && i + 1 < kMapPathMaxName; ++i)
        buffer[i] = name[i] >= u'a' && name[i] <= u'z' ? char16_t(name[i] - 32) : name[i];
    buffer[i] = 0;
    return buffer;
}

TEST(MapBloat, DependencyListsAreCarriedAndTranslated) {
    // Water is present as a dependency list alone, written with the old path signature. Ids made
    // with 1 are the compact form's and those made with 2 the full form's.
    const Bytes compact = RiffImage(3, {{MapChunkMakeId(kMapChunkHeader, 1), HeaderBytes()},
                                        {MapChunkMakeDependencyId(kMapChunkWater, 1),
                                         DependencyBytes({u"lake.dds", u"sea"}, kMapPathSignatureOld)}});
    CArray<uint8_t> out;
    ASSERT_EQ(Bloat(compact, &out, kMapKindClient, Upper), 1);
    const std::map<uint32_t, Bytes> chunks = SplitRiff(Bytes(out.begin(), out.end()));
    // A chunk held only as its dependency list keeps no data chunk.
    EXPECT_EQ(chunks.count(MapChunkMakeId(kMapChunkWater, 2)), 0u);
    // Three things change on the way: the id moves from form 1 to form 2, the old signature gives
    // way to the default one, and both names go through Upper. Their order stays.
    EXPECT_EQ(chunks.at(MapChunkMakeDependencyId(kMapChunkWater, 2)), DependencyBytes({u"LAKE.DDS", u"SEA"}));
}

TEST(MapBloat, FailuresStopTheRunWithTheSourceFormsName) {
    const Bytes full = Generated("client19.stripped");
    std::map<uint32_t, Bytes> chunks = SplitRiff(full);
    struct Case {
        const char *what;
        Bytes image;
        // Names the chunk whose bloat operation is made to fail. The cases whose image is itself
        // at fault pass ~0u.
        uint32_t failBloat;
        std::string log;
    };
    std::vector<std::pair<uint32_t, Bytes>> noHeader;
    for (const auto &[id, data] : chunks)
        if (id != MapChunkMakeId(kMapChunkHeader, 1))
            noHeader.emplace_back(id, data);
    // The chunks stay intact here; the one broken list comes last, so the failure has to come from
    // that list.
    std::vector<std::pair<uint32_t, Bytes>> badDeps(chunks.begin(), chunks.end());
    badDeps.emplace_back(MapChunkMakeDependencyId(kMapChunkMission, 1), Bytes{1, 2, 3, 4, 1});
    const Case cases[] = {
        {"missing header", RiffImage(3, noHeader), ~0u, "Map 'compact' missing chunk 'Header Stripped Data'\n"},
        {"broken dependency chunk", RiffImage(3, badDeps), ~0u,
         "Map 'compact' corrupt chunk 'Mission Stripped Dependencies'\n"},
        {"a bloat operation fails", full, kMapChunkLocations, "Map 'compact' corrupt chunk 'Locations Stripped Data'\n"},
        {"no container", Bytes{1, 2, 3}, ~0u, "Map 'compact' is not a valid riff type\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRows rows;
        rows.FailBloat(c.failBloat);
        LogCapture log;
        CArray<uint8_t> out;
        // A marker byte put in beforehand: the output must still hold just this 9 after a failure,
        // which would show both a partial write and a cleared array.
        ArrayPush(&out, uint8_t(9));
        EXPECT_EQ(Bloat(c.image, &out), 0);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes{9});  // nothing written
        const std::string lines = log.Take();
        // Searches for the line within the captured text, so other messages in the log do not
        // matter.
        EXPECT_NE(lines.find(c.log), std::string::npos) << lines;
    }
}

// Server maps keep no dependency list for their props and terrain: a
// broken one is never read.
TEST(MapBloat, AnEntryFlaggedWithoutDependenciesIsExpandedWithoutLookingForThem) {
    // If this list were read, the run would be expected to fail as the broken dependency case
    // above does, so a result of 1 shows that it was passed over.
    const Bytes broken{0xde, 0xad, 0xbe, 0xef, 7};
    // A Props chunk without props: its expansion needs no model names.
    const Bytes props{0x92, 0x33, 0x58, 0x39, 17, 0, 0, 0, 4, 0, 0, 0xff};
    std::vector<std::pair<uint32_t, Bytes>> chunks = {
        {MapChunkMakeId(kMapChunkHeader, 1), HeaderBytes()},
        {MapChunkMakeId(kMapChunkProps, 1), props},
        {MapChunkMakeDependencyId(kMapChunkProps, 1), broken},
    };
    // Masking to the low 24 bits compares the chunk type and ignores the top byte. Params and
    // Mission are borrowed from a generated map to complete the hand-made image.
    for (const auto &[id, data] : SplitRiff(Generated("client19.stripped")))
        if ((id & 0xFFFFFF) == kMapChunkParams || (id & 0xFFFFFF) == kMapChunkMission)
            chunks.emplace_back(id, data);
    CArray<uint8_t> out;
    // Container type 1 goes with the server kind here, as type 3 goes with the client kind in the
    // tests above.
    ASSERT_EQ(Bloat(RiffImage(1, chunks), &out, kMapKindServer), 1);
    const std::map<uint32_t, Bytes> written = SplitRiff(Bytes(out.begin(), out.end()));
    EXPECT_EQ(out.data[4], 1);  // the server kind's container type
    const Bytes fullProps{0x92, 0x33, 0x58, 0x39, 17, 0, 2, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0,
                          2,    4,    0,    0,    0,  0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 4,
                          2,    0,    0,    0,    0,  0, 0xff, 0, 0, 0, 0};
    // A missing chunk makes at() throw, which the test framework reports as a failure of this
    // test.
    EXPECT_EQ(written.at(MapChunkMakeId(kMapChunkProps, 2)), fullProps);
    EXPECT_EQ(written.count(MapChunkMakeDependencyId(kMapChunkProps, 2)), 0u);
}

// Each call spoils one argument of an otherwise usable set: the editor kind, a kind of 4, a target
// form of 3, and a null image.
TEST(MapBloat, PreconditionsAreAssertions) {
    const Bytes image = Generated("client19.stripped");
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> out;
    // The null image is passed along with this real size, so it cannot be taken for an empty map.
    const uint32_t size = static_cast<uint32_t>(image.size());
    EXPECT_ASSERTS(MapDataBloat(u"m", size, image.data(), kMapKindEditor, kMapFormBloated, &progress, &out, nullptr,
                                nullptr));
    EXPECT_ASSERTS(MapDataBloat(u"m", size, image.data(), 4, kMapFormBloated, &progress, &out, nullptr, nullptr));
    EXPECT_ASSERTS(MapDataBloat(u"m", size, image.data(), kMapKindClient, 3, &progress, &out, nullptr, nullptr));
    EXPECT_ASSERTS(MapDataBloat(u"m", size, nullptr, kMapKindClient, 2, &progress, &out, nullptr, nullptr));
}

}  // namespace
