// The Collision and Locations chunks: parsing, the path points an outline
// gives, and the locations' expansion from the compact form.
#include <cmath>
#include <cstring>

#include "Engine/Map/MapCollision.h"
#include "Engine/Map/MapLocations.h"
#include "MapTestFiles.h"
#include "TestSupport/TestSupport.h"

namespace {

using maptest::Bytes;
using maptest::Put16;
using maptest::Put32;
using maptest::PutF;


struct Pt {
    int32_t x, y;
    uint8_t flags;
};

// Builds a 9-byte header (u32 magic, u8 version, u16 shape count, u16 point total), then for each
// shape a count byte and 9 bytes per point. A negative total stands for the real sum; another
// value is written as given, so a test can declare a wrong one. The count byte limits a shape to
// 255 points.
Bytes CollisionChunk(const std::vector<std::vector<Pt>> &shapes, int total = -1, uint8_t version = 0) {
    Bytes b;
    Put32(&b, kCollMagic);
    b.push_back(version);
    uint32_t n = 0;
    for (const auto &s : shapes)
        n += uint32_t(s.size());
    Put16(&b, uint16_t(shapes.size()));
    Put16(&b, uint16_t(total < 0 ? n : uint32_t(total)));
    for (const auto &s : shapes) {
        b.push_back(uint8_t(s.size()));
        for (const Pt &p : s) {
            // The cast keeps the bit pattern, so negative coordinates survive the trip through the
            // unsigned writer.
            Put32(&b, uint32_t(p.x));
            Put32(&b, uint32_t(p.y));
            b.push_back(p.flags);
        }
    }
    return b;
}

// Passing 1 as the last argument has the chunk really parsed; 0 is the client load tested further
// down. The caller owns the result and must give it to CollDestroy.
CollData *Parse(const Bytes &b) {
    return CollLoad(uint32_t(b.size()), b.empty() ? nullptr : b.data(), 1);
}

}  // namespace

TEST(MapCollision, MalformedDataFailsToParse) {
    // 38 bytes: the header's 9, then 1 + 18 for the two-point shape and 1 + 9 for the single
    // point. The cut-off cases below count from these sizes.
    const Bytes good = CollisionChunk({{{0, 0, 0}, {10, 0, 0}}, {{5, 5, 0}}});
    Bytes wrongMagic = good;
    // One flipped bit in the second byte is enough to make the magic differ.
    wrongMagic[1] ^= 1;
    // The declared total is an upper bound: three points against a total of 2 fail, while one
    // point against 5 loads. The count byte case keeps 9 + 1 + 18 = 28 bytes, ending exactly after
    // the first shape though the header promises two. Eight bytes are one short of the header.
    const struct {
        const char *what;
        Bytes data;
        bool ok;
    } cases[] = {
        {"two shapes", good, true},
        {"8 bytes", Bytes(good.begin(), good.begin() + 8), false},
        {"version 1", CollisionChunk({}, -1, 1), false},
        {"another magic", wrongMagic, false},
        {"points beyond the declared total", CollisionChunk({{{0, 0, 0}, {1, 1, 0}}, {{2, 2, 0}}}, 2), false},
        {"a shape's count byte past the end", Bytes(good.begin(), good.begin() + 9 + 1 + 18), false},
        {"a point cut short", Bytes(good.begin(), good.end() - 1), false},
        {"no shapes", CollisionChunk({}), true},
        {"fewer points than declared", CollisionChunk({{{1, 2, 0}}}, 5), true},
    };
    for (const auto &c : cases) {
        CollData *coll = Parse(c.data);
        EXPECT_EQ(coll != nullptr, c.ok) << c.what;
        if (coll)
            CollDestroy(coll);
    }
    // With the parsing flag set, no data at all is a failure and not an empty object.
    EXPECT_EQ(CollLoad(0, nullptr, 1), nullptr);
}

TEST(MapCollision, AClientLoadKeepsAnEmptyObjectWhateverTheChunkHolds) {
    const Bytes garbage = {1, 2, 3};
    // Neither three bytes, too few for a header, nor a well-formed chunk makes a difference when
    // the flag is 0: the load succeeds and stores nothing.
    for (const Bytes &b : {garbage, CollisionChunk({{{0, 0, 1}}})}) {
        CollData *coll = CollLoad(uint32_t(b.size()), b.data(), 0);
        ASSERT_TRUE(coll);
        EXPECT_EQ(coll->shapes.count + coll->points.count, 0u);
        CollDestroy(coll);
    }
}

TEST(MapCollision, OutlinesBecomeGroundPathPointsAndLinkPointsPairWithTheNextPoint) {
    // Three link points and a plain one; then a shape whose last point links
    // to the first point of the next shape.
    const Bytes b = CollisionChunk({{{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 0}},
                                    {{20, 20, 0}, {30, 20, 1}},
                                    {{40, 40, 0}}});
    CollData *coll = Parse(b);
    ASSERT_TRUE(coll);
    ASSERT_EQ(coll->shapes.count, 3u);
    EXPECT_EQ(coll->shapes[1]->index, 1u);
    EXPECT_EQ(coll->shapes[1]->firstPoint, 4u);
    EXPECT_EQ(coll->points[5].flags, 1u);

    CArray<PrPathPoint> points;
    CArray<Vec2> links;
    CollAppendPathPoints(coll, &points, &links);
    ASSERT_EQ(points.count, 7u);
    // A non-zero chunk flag f becomes f << 3 with 4 added, and the last point of a shape also gets
    // 2. So 2 gives 16 + 4 = 0x14, and 1 on a closing point gives 8 + 4 + 2 = 0xe. The link is
    // 0x8000 plus a running number over the link points, and 0 for plain points.
    const struct {
        float x, y;
        uint32_t flags;
        uint16_t link;
    } want[] = {
        {0, 0, 0xc, 0x8000}, {10, 0, 0x14, 0x8001}, {10, 10, 0x1c, 0x8002}, {0, 10, 0x2, 0},
        {20, 20, 0, 0},      {30, 20, 0xe, 0x8003}, {40, 40, 0x2, 0},
    };
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(points[i].x, want[i].x) << i;
        EXPECT_EQ(points[i].y, want[i].y) << i;
        EXPECT_EQ(points[i].z, 0.0f) << i;
        EXPECT_EQ(points[i].plane, 0u) << i;
        EXPECT_EQ(points[i].flags, want[i].flags) << i;
        EXPECT_EQ(points[i].link, want[i].link) << i;
        EXPECT_EQ(points[i].targetPlane, 0u) << i;
    }
    // Segments: (0,0)-(10,0), (10,0)-(10,10), (10,10)-(0,10), (30,20)-(40,40).
    const Vec2 ends[] = {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {30, 20}, {40, 40}};
    ASSERT_EQ(links.count, 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(links[i].x, ends[i].x) << i;
        EXPECT_EQ(links[i].y, ends[i].y) << i;
    }
    CollDestroy(coll);

    // A null object is accepted and adds nothing. The counts of 7 and 8 also show that the call
    // leaves earlier contents of both arrays in place.
    CollAppendPathPoints(nullptr, &points, &links);
    EXPECT_EQ(points.count, 7u);
    EXPECT_EQ(links.count, 8u);
}

// ---------------------------------------------------------------------------
// Locations.
// ---------------------------------------------------------------------------
namespace {

// One compact entry, 11 bytes in the chunk: two floats, an angle in 256ths of a full turn, and a
// 16-bit size.
struct Loc {
    float x, y;
    uint8_t angle;
    uint16_t size;
};

// Eight bytes, magic then version, shared by the compact and the full form. The first record's tag
// is therefore at offset 8 in both.
Bytes LocHeader(uint32_t version = 0) {
    Bytes b;
    Put32(&b, kLocMagic);
    Put32(&b, version);
    return b;
}

// Compact records (tag byte alone) of the given lists, then the end tag.
Bytes CompactLocations(const std::vector<std::pair<uint8_t, std::vector<Loc>>> &records, uint32_t version = 0) {
    Bytes b = LocHeader(version);
    for (const auto &[tag, entries] : records) {
        b.push_back(tag);
        Put16(&b, uint16_t(entries.size()));
        for (const Loc &l : entries) {
            PutF(&b, l.x);
            PutF(&b, l.y);
            b.push_back(l.angle);
            Put16(&b, l.size);
        }
    }
    // The compact end mark is this single byte; in the full form it grows to five, since a u32
    // length follows each tag.
    b.push_back(0xFF);
    return b;
}

// Returns whatever was written even when the expansion fails, so callers must look at ok before
// they use the bytes.
Bytes Bloat(const Bytes &compact, int *ok) {
    CArray<uint8_t> out;
    *ok = LocBloat(uint32_t(compact.size()), compact.data(), &out);
    return Bytes(out.begin(), out.end());
}

LocData *LoadFull(const Bytes &b) {
    return LocLoad(uint32_t(b.size()), b.empty() ? nullptr : b.data());
}

}  // namespace

TEST(MapLocations, TheExpansionScalesSizeAndAngleAndTheFullFormLoads) {
    int ok = 0;
    // Tag 0 occurs twice with tag 1 in between, to show that a later record adds to its list
    // instead of replacing it.
    const Bytes full =
        Bloat(CompactLocations({{0, {{1.5f, -2.0f, 64, 65535}, {3, 4, 0, 0}}}, {1, {{5, 6, 255, 1}}},
                                {0, {{7, 8, 128, 100}}}}),
              &ok);
    ASSERT_EQ(ok, 1);
    // Header, then each record with its u32 length: 8 + (5 + 2 + 32) + (5 + 2 + 16) + (5 + 2 + 16) + 5.
    EXPECT_EQ(full.size(), 8u + 39 + 23 + 23 + 5);
    EXPECT_EQ(full[8], 0);
    // 34 is the u16 count plus two entries of 16 bytes; the tag and the length field itself are
    // not included. The low two bytes are enough for a value this small.
    EXPECT_EQ(full[9] | full[10] << 8, 34) << "the record's patched length";
    LocData *loc = LoadFull(full);
    ASSERT_TRUE(loc);
    ASSERT_EQ(loc->lists[0].count, 3u) << "two records of tag 0 append to one list";
    ASSERT_EQ(loc->lists[1].count, 1u);
    const MapLocation &a = loc->lists[0][0];
    EXPECT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.y, -2.0f);
    // The size is scaled by a factor slightly below one: 65535 comes out as 65534, and 1 as about
    // 0.99998.
    EXPECT_EQ(a.size, 65534.0f);
    // 64 of 256 steps is a quarter turn, hence pi / 2; 128 below gives pi.
    EXPECT_NEAR(a.angle, float(M_PI / 2), 1e-6f);
    EXPECT_EQ(loc->lists[0][1].size, 0.0f);
    EXPECT_EQ(loc->lists[0][2].x, 7.0f);
    EXPECT_NEAR(loc->lists[0][2].angle, float(M_PI), 1e-6f);
    // The tolerance is wider here because floats near 6.26 are spaced more coarsely than those
    // near pi / 2.
    EXPECT_NEAR(loc->lists[1][0].angle, 255 * float(2 * M_PI / 256), 1e-5f);
    EXPECT_NEAR(loc->lists[1][0].size, 0.99998474f, 1e-7f);
    LocDestroy(loc);
}

TEST(MapLocations, TheHeaderAndTheEndTagAloneAreTwoEmptyLists) {
    int ok = 0;
    const Bytes full = Bloat(CompactLocations({}), &ok);
    ASSERT_EQ(ok, 1);
    // 8 bytes of header and 5 for the end tag with its length.
    EXPECT_EQ(full.size(), 13u);
    LocData *loc = LoadFull(full);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->lists[0].count + loc->lists[1].count, 0u);
    LocDestroy(loc);
    // Unlike CollAppendPathPoints, which accepts null, this call requires an object.
    EXPECT_ASSERTS(LocDestroy(nullptr));
}

TEST(MapLocations, MalformedPayloadsFailBothTheLoadAndTheExpansion) {
    int ok = 0;
    const Bytes full = Bloat(CompactLocations({{1, {{1, 2, 3, 4}}}}), &ok);
    ASSERT_EQ(ok, 1);
    Bytes fullTag2 = full;
    // Offset 8 is the first record's tag, and 2 is neither of the two list tags nor the end tag.
    fullTag2[8] = 2;
    Bytes fullVersion1 = full;
    // Offset 4 is the low byte of the version, right after the magic.
    fullVersion1[4] = 1;
    // The full form here is 36 bytes: 8 of header, a record of 5 + 2 + 16, and 5 for the end.
    // Dropping 5 removes just the end tag, and keeping 8 + 5 + 2 + 15 leaves the entry one byte
    // short.
    const struct {
        const char *what;
        Bytes data;
    } badFull[] = {
        {"version 1", fullVersion1},
        {"tag 2", fullTag2},
        {"no end tag", Bytes(full.begin(), full.end() - 5)},
        {"an entry cut short", Bytes(full.begin(), full.begin() + 8 + 5 + 2 + 15)},
        {"7 bytes", Bytes(full.begin(), full.begin() + 7)},
        {"nothing", Bytes()},
    };
    for (const auto &c : badFull)
        EXPECT_EQ(LoadFull(c.data), nullptr) << c.what;

    const Bytes compact = CompactLocations({{0, {{1, 2, 3, 4}}}});
    Bytes compactTag = compact;
    compactTag[8] = 7;
    // One byte off the end removes the end tag; two also cut the last entry's size in half. Ten
    // bytes leave the header, a tag and the first half of the count.
    const struct {
        const char *what;
        Bytes data;
    } badCompact[] = {
        {"version 1", CompactLocations({}, 1)},
        {"tag 7", compactTag},
        {"no end tag", Bytes(compact.begin(), compact.end() - 1)},
        {"an entry cut short", Bytes(compact.begin(), compact.end() - 2)},
        {"a count cut short", Bytes(compact.begin(), compact.begin() + 10)},
    };
    for (const auto &c : badCompact) {
        CArray<uint8_t> out;
        EXPECT_EQ(LocBloat(uint32_t(c.data.size()), c.data.data(), &out), 0) << c.what;
    }
}

TEST(MapLocations, TheRowExpandsIntoTheFullFormOnlyAndNeverForServerMaps) {
    const Bytes compact = CompactLocations({{0, {{1, 2, 3, 4}}}});
    CArray<uint8_t> out;
    MapBloatContext context{};
    // The result 1 with an empty output means success with nothing to convert, so the return value
    // alone does not tell a caller that bytes were produced.
    EXPECT_EQ(MapRowLocationsBloat(kMapFormRaw, kMapKindEditor, uint32_t(compact.size()), compact.data(), nullptr,
                                   &context, nullptr, &out),
              1);
    EXPECT_EQ(out.count, 0u) << "another target form: nothing written, the chunk is copied";
    // The server kind is a broken precondition and asserts, whereas the missing payload in the
    // next call is ordinary bad input and returns 0.
    EXPECT_ASSERTS(MapRowLocationsBloat(kMapFormBloated, kMapKindServer, uint32_t(compact.size()), compact.data(),
                                        nullptr, &context, nullptr, &out));
    EXPECT_EQ(MapRowLocationsBloat(kMapFormBloated, kMapKindClient, 0, nullptr, nullptr, &context, nullptr, &out), 0)
        << "a chunk present only as its dependency chunk";
}
