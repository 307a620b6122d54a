// The hand-assembled fixtures (data/*.hex, annotated line by line)
// read with the values their annotations give, so that the generator and
// the readers cannot share a misreading.
#include <gtest/gtest.h>

#include "Engine/Map/MapTestUtil.h"

namespace {

// Reads fixture bytes directly with the header and dependency readers, then wraps the dependency
// bytes in a whole map image and puts a recording row in place of the water chunk type, so the
// list is checked both as parsed and as a chunk's load receives it.
TEST(MapFixture, HeaderReadsAsVersion3) {
    const Bytes header = HexFixture("header.hex");
    ASSERT_EQ(header.size(), 8u);
    uint32_t version = 0;
    EXPECT_EQ(MapHeaderRead(8, header.data(), &version), 1);
    EXPECT_EQ(version, 3u);
    EXPECT_EQ(MapHeaderLoad(kMapFormBloated, u"m", 0, 0, 8, header.data(), nullptr, nullptr, nullptr), 1);
}

TEST(MapFixture, DependencyChunkWithTheOlderSignatureReadsBothNames) {
    const Bytes deps = HexFixture("dependencies_old.hex");
    CArray<char16_t> list;
    ASSERT_EQ(MapPathRead(static_cast<uint32_t>(deps.size()), deps.data(), &list), 1);
    // The length 9 is spelled out so the embedded nulls count: five characters and a null, then
    // two characters and a null.
    EXPECT_EQ(std::u16string(list.begin(), list.end()), std::u16string(u"a.mdl\0\u0101\u0102\0", 9));
    // Through a whole map: the list reaches the chunk's load, closed.
    const Bytes image = RiffImage(3, {{MapChunkMakeId(kMapChunkHeader, 2), HexFixture("header.hex")},
                                      {MapChunkMakeId(kMapChunkWater, 2), Bytes{1}},
                                      {MapChunkMakeDependencyId(kMapChunkWater, 2), deps}});
    // The lambda below captures nothing, so what it shares with the test has static storage.
    static std::u16string seen;
    static const MapChunkType *own = MapGetChunkType(kMapChunkWater);
    MapChunkType row = *own;
    row.load = [](uint32_t form, const char16_t *name, uint32_t kind, uint32_t flags, uint32_t size,
                  const void *data, const char16_t *dependencies, MsProgress *progress, CMap *map) {
        seen.clear();
        // The walk stops at an empty name, so the list needs one more null after the last name's
        // own.
        for (const char16_t *p = dependencies; *p; p += std::char_traits<char16_t>::length(p) + 1)
            seen += std::u16string(p) + u'|';
        return own->load(form, name, kind, flags, size, data, dependencies, progress, map);
    };
    MapSetChunkTypeForTest(kMapChunkWater, &row);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map = MapDataLoad(kMapKindClient, u"m", 0, static_cast<uint32_t>(image.size()), image.data(), &progress);
    // Undone before the assertion, which can leave the test early with the override still in
    // place.
    MapSetChunkTypeForTest(kMapChunkWater, nullptr);
    ASSERT_NE(map, nullptr);
    MapDataDestroy(map);
    EXPECT_EQ(seen, u"a.mdl|\u0101\u0102|");
}

}  // namespace
