// The terrain object, the import of the full-form Terrain chunk and the
// expansion of its compact form, against the generator's payloads (written
// from the payload descriptions with a numpy model of the light kernel) and
// small hand-built payloads.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "TrnTestFiles.h"

namespace {

using trntest::Bytes;

// Failed imports are recognised by searching the captured log for this line.
constexpr uint32_t kFailedLine = 0;  // index into kLines
const char *const kLines[] = {"Terrain: Failed to import data.\n"};

// A fresh progress object for a single import or expansion, so that no state carries over between
// calls.
struct Progress {
    MsProgress p;
    Progress() { MsProgressInit(&p, nullptr, 0); }
};

// The Terrain chunk of a generated map in both forms, and the map's
// rectangle.
struct GeneratedTerrain {
    Bytes compact, full;
    float rect[4];
};

// Reads both forms of the same map, so that one can be expanded and compared with the other. The
// at() calls throw when a chunk is absent, which fails the test at once.
GeneratedTerrain LoadGenerated(const std::string &map) {
    GeneratedTerrain g{};
    const auto compactMap = trntest::SplitRiff(trntest::Generated(map + ".stripped"));
    const auto fullMap = trntest::SplitRiff(trntest::Generated(map + ".bloated"));
    // The chunk number sits in the low bits and the form in the top four: 1 for compact, 2 for
    // full.
    g.compact = compactMap.at(2 | 1u << 28);
    g.full = fullMap.at(2 | 2u << 28);
    const Bytes &params = compactMap.at(12 | 1u << 28);
    memcpy(g.rect, params.data() + 5, 16);  // after the magic and the version byte
    return g;
}

// The full form's records after the magic: tag, offset of the header and
// payload length.
struct Record {
    uint32_t tag;
    size_t at;
    uint32_t size;
};

// Walks the records by their own lengths, starting after 8 bytes of magic and version. A header is
// a tag byte and a 4-byte length, so a 26-byte record at 8 puts the next one at 8 + 5 + 26 = 39.
// Lengths are not checked against the payload, so pass only well-formed data.
std::vector<Record> Records(const Bytes &full) {
    std::vector<Record> out;
    for (size_t at = 8; at + 5 <= full.size();) {
        uint32_t size;
        memcpy(&size, full.data() + at + 1, 4);
        out.push_back({full[at], at, size});
        at += 5 + size;
    }
    return out;
}

// The caller owns the terrain returned and must give it to TrnTerrainDestroy; a failed import
// returns null.
CTerrain *Import(const Bytes &full, const float rect[4], uint32_t flags = 0, const char16_t *names = u"") {
    Progress progress;
    return TrnTerrainImport(rect, flags, static_cast<uint32_t>(full.size()), full.data(), names, &progress.p);
}

// Copies the output even when the expansion fails, since one test looks at the header written
// before the failure.
int Bloat(const Bytes &compact, const float rect[4], Bytes *out) {
    Progress progress;
    CArray<uint8_t> bytes;
    const int ok = TrnDataBloat(rect, static_cast<uint32_t>(compact.size()), compact.data(), &progress.p, &bytes);
    out->assign(bytes.data, bytes.data + bytes.count);
    return ok;
}

// Also takes x = width and y = height, the extra column and row that repeat the last samples.
float HeightAt(const CTerrain *t, uint32_t x, uint32_t y) {
    return *TrnTiledMapAt(&t->maps.heights, x, y);
}

// The f32 at index i of a tile-ordered record, as sample (x, y).
float TiledF32(const Bytes &full, const Record &r, uint32_t width, uint32_t x, uint32_t y) {
    // Whole tiles come first, then the place inside the tile. With width 64, sample (40, 70) is in
    // tile 2 x 2 + 1 = 5, at element 6 x 32 + 8 = 200, so its index is 5 x 1024 + 200 = 5320.
    const size_t tile = (size_t(y / 32) * (width / 32) + x / 32) * 1024 + (y % 32) * 32 + x % 32;
    float v;
    // Copied byte by byte because a record can start at any offset, and a float there need not be
    // aligned.
    memcpy(&v, full.data() + r.at + 5 + 4 * tile, 4);
    return v;
}

uint8_t TiledU8(const Bytes &full, const Record &r, uint32_t width, uint32_t x, uint32_t y) {
    const size_t tile = (size_t(y / 32) * (width / 32) + x / 32) * 1024 + (y % 32) * 32 + x % 32;
    return full[r.at + 5 + tile];
}

}  // namespace

// ---------------------------------------------------------------------------
// Generated payloads.
// ---------------------------------------------------------------------------
TEST(TrnData, GeneratedCompactPayloadsExpandToTheGeneratorsFullFormAndImport) {
    for (const char *name : {"terrain", "terrain-bare", "terrain-wide"}) {
        SCOPED_TRACE(name);
        const GeneratedTerrain g = LoadGenerated(name);
        Bytes out;
        ASSERT_EQ(Bloat(g.compact, g.rect, &out), 1);
        // Equal sizes must be established first: the record comparisons below use offsets from the
        // full form to index the output.
        ASSERT_EQ(out.size(), g.full.size());
        // Compared record by record, so that a failure names the tag and offset that differ.
        for (const Record &r : Records(g.full)) {
            ASSERT_TRUE(std::equal(out.begin() + r.at, out.begin() + r.at + 5 + r.size, g.full.begin() + r.at))
                << "record with tag " << r.tag << " at " << r.at;
        }

        CTerrain *t = Import(out, g.rect);
        ASSERT_TRUE(t);
        const std::vector<Record> records = Records(out);
        const uint32_t width = t->width, height = t->height;
        // Samples are 96 units apart, so a 32-sample chunk is 3072 units across.
        EXPECT_EQ(float(width) * 96.0f, g.rect[2] - g.rect[0]);
        EXPECT_EQ(float(height) * 96.0f, g.rect[3] - g.rect[1]);
        EXPECT_EQ(t->chunksX * 32, width);
        const Record &heights = records[1], &textures = records[2], &intensity = records[6];
        ASSERT_EQ(heights.tag, 1u);
        ASSERT_EQ(intensity.tag, 9u);
        // Every sample, and the extra column and row repeating the last ones.
        for (uint32_t y = 0; y <= height; ++y) {
            for (uint32_t x = 0; x <= width; ++x) {
                // Clamping gives the source sample for the extra column and row: with width 64, x
                // = 64 reads sample 63.
                const uint32_t sx = x < width ? x : width - 1, sy = y < height ? y : height - 1;
                ASSERT_EQ(HeightAt(t, x, y), TiledF32(out, heights, width, sx, sy)) << x << "," << y;
                ASSERT_EQ(*TrnTiledMapAt(&t->maps.textureIndex, x, y), TiledU8(out, textures, width, sx, sy));
                ASSERT_EQ(*TrnTiledMapAt(&t->maps.intensity, x, y), TiledU8(out, intensity, width, sx, sy));
            }
        }
        // Each chunk's height range over its 33 x 33 samples.
        for (uint32_t cy = 0; cy < t->chunksY; ++cy) {
            for (uint32_t cx = 0; cx < t->chunksX; ++cx) {
                float lo = INFINITY, hi = -INFINITY;
                // The upper bound is included, so neighbouring chunks share a border row and
                // column; a range over 32 samples would miss a peak that lies on the shared edge.
                for (uint32_t y = 32 * cy; y <= 32 * cy + 32; ++y)
                    for (uint32_t x = 32 * cx; x <= 32 * cx + 32; ++x) {
                        const float h = TiledF32(out, heights, width, std::min(x, width - 1), std::min(y, height - 1));
                        lo = std::min(lo, h);
                        hi = std::max(hi, h);
                    }
                const TrnHeightRange &range = t->maps.chunkRange[cx + cy * t->chunksX];
                EXPECT_EQ(range.min, lo) << cx << "," << cy;
                EXPECT_EQ(range.max, hi) << cx << "," << cy;
            }
        }
        // The lists: one byte per texture, surface codes masked to 7 bits.
        const Record &priorities = records[3], &surfaces = records[4];
        // Lists are a count byte at offset 5 from the record's start and the values from offset 6,
        // hence the 5 and 6 below.
        ASSERT_EQ(priorities.tag, 4u);
        ASSERT_EQ(surfaces.tag, 5u);
        ASSERT_EQ(t->maps.texturePriority.count, out[priorities.at + 5]);
        ASSERT_EQ(t->maps.surfaceCodes.count, out[surfaces.at + 5]);
        for (uint32_t i = 0; i < t->maps.surfaceCodes.count; ++i) {
            EXPECT_EQ(t->maps.texturePriority[i], out[priorities.at + 6 + i]);
            EXPECT_EQ(t->maps.surfaceCodes[i], out[surfaces.at + 6 + i] & 0x7Fu);
        }
        // The light terms from the header: angle, ambient and diffuse.
        float angle, ambient, diffuse;
        // Header fields by offset: width 0, height 4, view distance 8, angle 12, a 16-bit value at
        // 16, ambient 18 and diffuse 22. The 16-bit value leaves the last two off a 4-byte
        // boundary.
        memcpy(&angle, out.data() + records[0].at + 5 + 12, 4);
        memcpy(&ambient, out.data() + records[0].at + 5 + 18, 4);
        memcpy(&diffuse, out.data() + records[0].at + 5 + 22, 4);
        EXPECT_EQ(t->tex.sunElevation, angle);
        // The cosine is taken in double and rounded once to float; computing it in float could
        // differ in the last bit and fail this exact comparison.
        EXPECT_EQ(t->tex.sunDir.x, float(std::cos(double(angle))));
        EXPECT_EQ(t->tex.ambient, std::max(ambient, 0.01f));
        EXPECT_EQ(t->tex.diffuse, std::max(diffuse, 0.01f));
        TrnTerrainDestroy(t);
    }
}

TEST(TrnData, EachFullFormRecordMissingMistaggedOrShortFailsTheImport) {
    const GeneratedTerrain g = LoadGenerated("terrain");
    const std::vector<Record> records = Records(g.full);
    ASSERT_EQ(records.size(), 10u) << "header, 7 maps and lists, detail, end";
    for (size_t i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        // The detail record is the one an import can do without, but when it is present its tag
        // and length still have to be right.
        const bool detail = i == 8;
        struct Cut {
            const char *what;
            Bytes bytes;
            bool imports;
        };
        std::vector<Cut> cuts;
        Bytes missing = g.full;
        missing.erase(missing.begin() + r.at, missing.begin() + r.at + 5 + r.size);
        cuts.push_back({"missing", missing, detail});
        Bytes mistagged = g.full;
        // Tag 6 is swapped for 8 and any other for 6, so that the tag really changes in each case.
        mistagged[r.at] = r.tag == 6 ? 8 : 6;
        cuts.push_back({"mis-tagged", mistagged, false});
        // The end record has no payload and so cannot be shortened.
        if (r.size) {
            Bytes shorter = g.full;
            shorter.erase(shorter.begin() + r.at + 5 + r.size - 1);
            const uint32_t size = r.size - 1;
            // The stored length is lowered along with the byte removed, so the following records
            // still line up and the import has to reject the length itself.
            memcpy(shorter.data() + r.at + 1, &size, 4);
            cuts.push_back({"short", shorter, false});
        }
        for (const Cut &cut : cuts) {
            SCOPED_TRACE(std::string(cut.what) + " record " + std::to_string(i));
            // A new capture for each cut, so that a line logged by an earlier failure cannot
            // satisfy this one.
            LogCapture log;
            CTerrain *t = Import(cut.bytes, g.rect);
            EXPECT_EQ(t != nullptr, cut.imports);
            if (t)
                TrnTerrainDestroy(t);
            else
                EXPECT_NE(log.Take().find(kLines[kFailedLine]), std::string::npos);
        }
    }
    // The payload cut short anywhere fails too.
    for (size_t end : {size_t(0), size_t(7), records[1].at + 100, records[7].at + 3, g.full.size() - 1}) {
        const Bytes cut(g.full.begin(), g.full.begin() + end);
        if (cut.empty())
            continue;
        EXPECT_EQ(Import(cut, g.rect), nullptr) << end;
    }
}

TEST(TrnData, ImportHeaderChecks) {
    const GeneratedTerrain g = LoadGenerated("terrain");
    const size_t header = Records(g.full)[0].at + 5;
    const size_t firstHeight = Records(g.full)[1].at + 5;
    const float halfPi = 1.5707964f;
    struct Case {
        const char *what;
        size_t offset;
        uint32_t bits;
        bool imports;
    };
    // Lets integer and float fields share one table: each case overwrites four bytes with a bit
    // pattern.
    auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    // The float nearest pi/2 lies slightly above the true value, so the limit has to be that
    // float; a double pi/2 would refuse a sun straight overhead. NaN compares false with
    // everything, so a check written only as "too small or too large" would let it through.
    const Case cases[] = {
        {"angle exactly the float pi/2", header + 12, f(halfPi), true},
        {"angle just above pi/2", header + 12, f(std::nextafter(halfPi, 2.0f)), false},
        {"negative angle", header + 12, f(-0.01f), false},
        {"angle NaN", header + 12, f(NAN), false},
        {"negative view distance", header + 8, f(-1.0f), false},
        {"width 1000, not a multiple of 32", header + 0, 1000, false},
        {"width 16, below 32", header + 0, 16, false},
        {"width 0", header + 0, 0, false},
        {"a height NaN", firstHeight + 40, f(NAN), false},
        {"a height infinite", firstHeight, f(-INFINITY), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes full = g.full;
        memcpy(full.data() + c.offset, &c.bits, 4);
        CTerrain *t = Import(full, g.rect);
        EXPECT_EQ(t != nullptr, c.imports);
        if (t)
            TrnTerrainDestroy(t);
    }

    // Square sizes over 16,777,216 samples, with a rectangle to match; 65,536
    // squared wraps to 0 in a 32-bit product and is refused all the same.
    for (uint32_t side : {8192u, 65536u}) {
        Bytes big = g.full;
        memcpy(big.data() + header, &side, 4);
        memcpy(big.data() + header + 4, &side, 4);
        // The rectangle agrees with the patched size, so a mismatch between the two cannot be what
        // refuses it.
        const float wide[4] = {0, 0, float(side) * 96.0f, float(side) * 96.0f};
        EXPECT_EQ(Import(big, wide), nullptr) << side;
    }

    // The view radius in chunks: max(3, round(distance / 3072)); a distance
    // too far to round (infinity included) keeps the window at 4096 chunks.
    const struct {
        float distance;
        uint32_t radius;
    } views[] = {{0.0f, 3}, {3072.0f * 10.4f, 10}, {3072.0f * 2.0f, 3}, {INFINITY, 4096}, {3.0e38f, 4096}};
    // Distance 3072 x 10.4 rounds to 10 chunks, and 2 chunks is raised to 3. Infinity and 3.0e38 /
    // 3072 do not fit an integer, and converting them would be undefined in C++, so the limit has
    // to apply before the conversion.
    for (const auto &v : views) {
        Bytes full = g.full;
        memcpy(full.data() + header + 8, &v.distance, 4);
        CTerrain *t = Import(full, g.rect);
        ASSERT_TRUE(t) << v.distance;
        EXPECT_EQ(t->viewRadius, v.radius) << v.distance;
        TrnTerrainDestroy(t);
    }

    // Ambient and diffuse below 0.01 are raised to it.
    Bytes dim = g.full;
    const float zero = 0.0f;
    // Offsets 18 and 22 of the header are ambient and diffuse.
    memcpy(dim.data() + header + 18, &zero, 4);
    memcpy(dim.data() + header + 22, &zero, 4);
    CTerrain *t = Import(dim, g.rect);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tex.ambient, 0.01f);
    EXPECT_EQ(t->tex.diffuse, 0.01f);
    TrnTerrainDestroy(t);

    // A rectangle that does not measure the samples: a level-2 line naming
    // both sizes.
    const float off[4] = {g.rect[0], g.rect[1], g.rect[2] + 96.0f, g.rect[3]};
    LogCapture log;
    EXPECT_EQ(Import(g.full, off), nullptr);
    EXPECT_NE(log.Take().find("6240.0 x 6144.0 units does not measure 64 x 64 samples"), std::string::npos);
}

TEST(TrnData, TextureNamesGoToTheListAndTheFirstIsTheDetailTextureUnderFlag8) {
    const GeneratedTerrain g = LoadGenerated("terrain");
    // Names are separated by zeros, and an empty name ends the list: the last \0 written here and
    // the literal's own terminator provide it.
    const char16_t names[] = u"detail.qttx\0grass.qttx\0rock.qttx\0";
    CTerrain *plain = Import(g.full, g.rect, 0, names);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->tex.textureCount, 3u);
    EXPECT_EQ(plain->tex.detailName.count, 0u);
    TrnTerrainDestroy(plain);

    CTerrain *t = Import(g.full, g.rect, kTrnFlagDetailName, names);
    ASSERT_TRUE(t);
    // Under the flag the first name is taken out of the list, so two of the three remain and
    // grass.qttx becomes the first texture.
    EXPECT_EQ(t->tex.textureCount, 2u);
    EXPECT_EQ(std::u16string(t->tex.detailName.data), u"detail.qttx");
    // Building a string from the pointer stops at the first zero, so this reads just the first
    // name of the list.
    EXPECT_EQ(std::u16string(t->tex.textureNames.data), u"grass.qttx");
    // The detail record's four values (1.5, 200, 0.25, 0.75 in the generator).
    EXPECT_EQ(t->tex.detail[0], 1.5f);
    EXPECT_EQ(t->tex.detail[3], 0.75f);
    TrnTerrainDestroy(t);
}

// ---------------------------------------------------------------------------
// Hand-built compact payloads.
// ---------------------------------------------------------------------------
namespace {

// A compact payload of flat tiles of height `level` around the header
// bytes given; lists as raw bit-packed bytes; shadows (a compact tag-7
// table) and detail optional.
Bytes Compact(const Bytes &header, uint32_t width, uint32_t height, int16_t level, const Bytes &priorities,
              const Bytes &surfaces, const Bytes &shadows = {}, bool detail = false) {
    // Compact records are a tag followed directly by data, without a length, so the reader must
    // work out sizes from the header. Width and height therefore have to match the header's codes,
    // unless a test wants the data to run out.
    Bytes b;
    trntest::Put32(&b, kTrnMagic);
    trntest::Put32(&b, kTrnVersion);
    b.push_back(0);
    b.insert(b.end(), header.begin(), header.end());
    b.push_back(1);
    // One coded tile for each 32 x 32 samples: 64 x 32 gives two.
    for (uint32_t i = 0; i < (width / 32) * (height / 32); ++i) {
        const Bytes tile = trntest::FlatTile(level);
        b.insert(b.end(), tile.begin(), tile.end());
    }
    b.push_back(2);
    b.insert(b.end(), size_t(width) * height, 0);
    b.push_back(4);
    b.insert(b.end(), priorities.begin(), priorities.end());
    b.push_back(5);
    b.insert(b.end(), surfaces.begin(), surfaces.end());
    b.push_back(3);
    // A quarter of a byte per sample, so two bits each; 0x1B holds the values 0, 1, 2, 3.
    b.insert(b.end(), size_t(width) * height / 4, 0x1B);
    if (!shadows.empty()) {
        b.push_back(7);
        b.insert(b.end(), shadows.begin(), shadows.end());
    }
    if (detail) {
        // Tag 3 appears a second time here with another meaning; its position after the lists and
        // the optional shadows tells the two apart.
        b.push_back(3);
        b.insert(b.end(), 17, 0x40);
    }
    b.push_back(0xFF);
    return b;
}

// The second byte is 001 for the width, 1 for the value and four bits of padding.
const Bytes kOneList = {0x01, 0x30};  // n = 1, w = 1, value 1

}  // namespace

TEST(TrnData, CompactHeaderFixtureExpandsToItsFullHeader) {
    const Bytes header = trntest::HexFixture("compact_header.hex");
    ASSERT_EQ(header.size(), 9u);
    // The rectangle hangs down from y = 0: 6144 / 96 = 64 samples across and 3072 / 96 = 32 down.
    const float rect[4] = {0, -3072, 6144, 0};  // 64 x 32 samples
    Bytes out;
    ASSERT_EQ(Bloat(Compact(header, 64, 32, 7, kOneList, kOneList), rect, &out), 1);
    const std::vector<Record> records = Records(out);
    ASSERT_EQ(records[0].tag, 0u);
    ASSERT_EQ(records[0].size, 26u);
    // Reads are sequential, so the checks below must stay in the order of the header's fields.
    trntest::Reader r(out.data() + records[0].at + 5);
    EXPECT_EQ(r.U32(), 64u);
    EXPECT_EQ(r.U32(), 32u);
    EXPECT_EQ(r.F32(), 4 * 3072.0f) << "view radius 4 chunks";
    EXPECT_EQ(std::bit_cast<uint32_t>(r.F32()), 0x3FC90FDBu) << "angle code 254: the float nearest pi/2";
    EXPECT_EQ(r.U16(), 0xF81Fu);
    EXPECT_EQ(r.F32(), 2.0f) << "ambient code 255";
    // The expansion keeps the 0 as it is; raising it to 0.01 is left to the import, as checked
    // further down.
    EXPECT_EQ(r.F32(), 0.0f) << "diffuse code 0";

    // Flat tiles: every height 7, every intensity that of flat ground lit
    // from straight above.
    CTerrain *t = Import(out, rect);
    ASSERT_TRUE(t);
    EXPECT_EQ(HeightAt(t, 63, 31), 7.0f);
    EXPECT_EQ(*TrnTiledMapAt(&t->maps.intensity, 10, 10), 255);
    EXPECT_EQ(t->tex.diffuse, 0.01f) << "diffuse 0 raised on import";
    TrnTerrainDestroy(t);
}

TEST(TrnData, ExpansionHeaderCases) {
    const Bytes fixture = trntest::HexFixture("compact_header.hex");
    struct Case {
        const char *what;
        size_t offset;
        uint8_t value;
        uint32_t width, height;  // of the rectangle passed
        int expands;
        int imports;
    };
    // The first byte holds the view radius in bits 0-5 and a second field in bits 6-7: 0x84 is 4
    // and 2, 0x44 is 4 and 1. Angle code 255 expands but does not import, since the range of the
    // angle is checked only on import.
    const Case cases[] = {
        {"as fixed", 0, 0x84, 64, 32, 1, 1},
        {"bits 6-7 = 1", 0, 0x44, 64, 32, 0, 0},
        {"bits 8-15 = 95", 1, 95, 64, 32, 0, 0},
        {"rectangle of another size", 0, 0x84, 96, 32, 0, 0},
        {"angle code 255", 4, 255, 64, 32, 1, 0},
        {"ambient code 0", 7, 0, 64, 32, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes header = fixture;
        header[c.offset] = c.value;
        const float rect[4] = {0, -96.0f * c.height, 96.0f * c.width, 0};
        Bytes out;
        LogCapture log;
        // The payload keeps its 64 x 32 shape in all cases, so the 96-wide rectangle disagrees
        // with the header and the expansion must refuse it.
        ASSERT_EQ(Bloat(Compact(header, 64, 32, 7, kOneList, kOneList), rect, &out), c.expands);
        if (!c.expands)
            continue;
        CTerrain *t = Import(out, rect);
        EXPECT_EQ(t != nullptr, bool(c.imports));
        if (t)
            TrnTerrainDestroy(t);
    }

    // Codes 0 give 32 x 32 samples; codes 255 give 8192 x 8192, written to
    // the header before the heights run out.
    Bytes small = fixture;
    // Sizes are coded as (code + 1) x 32: 0 gives 32 and 255 gives 8192.
    small[2] = small[3] = 0;
    const float rect32[4] = {0, -3072, 3072, 0};
    Bytes out;
    ASSERT_EQ(Bloat(Compact(small, 32, 32, -5, kOneList, kOneList), rect32, &out), 1);
    CTerrain *t = Import(out, rect32);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 32u);
    // Sample (32, 32) is the corner of the extra column and row, and the negative level shows that
    // heights keep their sign.
    EXPECT_EQ(HeightAt(t, 32, 32), -5.0f);
    TrnTerrainDestroy(t);
    Bytes huge = fixture;
    huge[2] = huge[3] = 255;
    const float rect8k[4] = {0, -8192 * 96.0f, 8192 * 96.0f, 0};
    // The payload has a single tile where 256 x 256 are needed, so the expansion fails in the
    // heights.
    EXPECT_EQ(Bloat(Compact(huge, 32, 32, 0, kOneList, kOneList), rect8k, &out), 0);
    // The magic and version, the record's 5-byte header, then width and height; the width is thus
    // at offset 13.
    ASSERT_GE(out.size(), 8u + 5 + 8);
    EXPECT_EQ(trntest::Reader(out.data() + 13).U32(), 8192u);
}

TEST(TrnData, CompactPayloadCutShortAnywhereFailsTheExpansion) {
    const GeneratedTerrain g = LoadGenerated("terrain");
    // The step grows with the position: 0, 1, 2, 3, 5, 7, 10, 14 and so on. Early fields are cut
    // densely, and the long maps need only a few runs.
    for (size_t end = 0; end < g.compact.size(); end += 1 + end / 3) {
        const Bytes cut(g.compact.begin(), g.compact.begin() + end);
        Progress progress;
        CArray<uint8_t> bytes;
        // An empty vector's data pointer may or may not be null, so the empty cut passes null
        // explicitly.
        EXPECT_EQ(TrnDataBloat(g.rect, static_cast<uint32_t>(cut.size()), cut.empty() ? nullptr : cut.data(),
                               &progress.p, &bytes),
                  0)
            << end;
    }
}

TEST(TrnData, ExpansionOfBitPackedLists) {
    Bytes header = trntest::HexFixture("compact_header.hex");
    // Byte 3 is the width code, so 0 turns the fixture's 64 x 32 into 32 x 32.
    header[3] = 0;  // 32 x 32
    const float rect[4] = {0, -3072, 3072, 0};
    struct Case {
        const char *what;
        Bytes list;
        int expands;
        Bytes record;  // the full-form list record's payload
    };
    // A list is an 8-bit count, a 3-bit width and the values, padded to a whole byte. 0xA1 0x10
    // 0xC0 reads 101, 00001, 00010, 00011 and six zeros. An empty list has no width field: reading
    // one would swallow the next record's tag. Width 0 with values to read is refused.
    const Case cases[] = {
        // 8 + 3 + 3 x 5 = 26 bits: 4 bytes; values 1, 2, 3 at 5 bits.
        {"n 3, w 5", {0x03, 0xA1, 0x10, 0xC0}, 1, {3, 1, 2, 3}},
        {"n 0", {0x00}, 1, {0}},
        {"n 2, w 0", {0x02, 0x00}, 0, {}},
        {"seven-bit values", {0x02, 0xFF, 0xFF, 0x80}, 1, {2, 127, 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        ASSERT_EQ(Bloat(Compact(header, 32, 32, 0, c.list, kOneList), rect, &out), c.expands);
        if (!c.expands)
            continue;
        // The list under test was passed as the priorities, the fourth record of the full form.
        const Record r = Records(out)[3];
        ASSERT_EQ(r.tag, 4u);
        EXPECT_EQ(Bytes(out.begin() + r.at + 5, out.begin() + r.at + 5 + r.size), c.record);
        CTerrain *t = Import(out, rect);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->maps.texturePriority.count, c.record[0]);
        TrnTerrainDestroy(t);
    }
}

TEST(TrnData, ExpansionWritesTheShadowTableWithOrWithoutACompactOne) {
    Bytes header = trntest::HexFixture("compact_header.hex");
    const float rect[4] = {0, -3072, 6144, 0};
    // Without a compact table: every chunk's entry empty, blocks zero.
    Bytes out;
    ASSERT_EQ(Bloat(Compact(header, 64, 32, 0, kOneList, kOneList), rect, &out), 1);
    const Record r = Records(out)[7];
    ASSERT_EQ(r.tag, 7u);
    // Two chunks, each a 4-byte length, here 0, and a 128-byte block.
    ASSERT_EQ(r.size, 2 * (4 + 128u));
    EXPECT_TRUE(std::all_of(out.begin() + r.at + 5, out.begin() + r.at + 5 + r.size, [](uint8_t b) { return !b; }));

    // With one: copied entry by entry, and the detail record after it.
    Bytes table;
    // The blocks are filled with 1 and 2, so entries swapped or copied twice would show.
    for (int chunk = 0; chunk < 2; ++chunk) {
        const Bytes coded = {255, 18};  // copied as they are, not decoded here
        trntest::Put32(&table, static_cast<uint32_t>(coded.size()));
        table.insert(table.end(), coded.begin(), coded.end());
        table.insert(table.end(), 128, static_cast<uint8_t>(chunk + 1));
    }
    ASSERT_EQ(Bloat(Compact(header, 64, 32, 0, kOneList, kOneList, table, true), rect, &out), 1);
    const std::vector<Record> records = Records(out);
    ASSERT_EQ(records[7].tag, 7u);
    EXPECT_EQ(Bytes(out.begin() + records[7].at + 5, out.begin() + records[7].at + 5 + records[7].size), table);
    ASSERT_EQ(records[8].tag, 3u);
    EXPECT_EQ(records[8].size, 17u);
    EXPECT_EQ(records[9].tag, 0xFFu);

    // A compact table whose last block is cut off fails.
    table.pop_back();
    EXPECT_EQ(Bloat(Compact(header, 64, 32, 0, kOneList, kOneList, table), rect, &out), 0);
}

// ---------------------------------------------------------------------------
// The terrain object and the light kernel.
// ---------------------------------------------------------------------------
TEST(TrnTerrain, FlatDefaultTerrainSizesRectangleAndContents) {
    struct Case {
        float across;
        uint32_t samples;
    };
    // A side is rounded to whole samples and then raised to a multiple of 32. A side of length 0
    // is accepted and gives 64 samples.
    const Case cases[] = {
        {1000.0f, 32},   // round(10.42) = 10, raised to 32
        {0.0f, 64},      // empty side
        {3100.0f, 32},   // round(32.3) = 32
        {3200.0f, 64},   // round(33.3) = 33, raised to 64
        {96.0f * 4096, 4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.across);
        const float rect[4] = {-500.0f, 250.0f, -500.0f + c.across, 250.0f + 3000.0f};
        CTerrain *t = TrnTerrainCreate(rect, 0);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width, c.samples);
        EXPECT_EQ(t->height, 32u);
        // The rectangle grows or shrinks to fit the samples while its x0 and y1 corner stays put:
        // 1000 units across become 3072, so x1 moves from 500 to 2572.
        EXPECT_EQ(t->rect[0], -500.0f) << "x0 stays";
        EXPECT_EQ(t->rect[3], 3250.0f) << "y1 stays";
        EXPECT_EQ(t->rect[2], -500.0f + 96.0f * c.samples);
        EXPECT_EQ(t->rect[1], 3250.0f - 96.0f * 32);
        // The contents are checked on the small terrains only; the 4096-sample case is there for
        // its size and rectangle.
        if (c.samples <= 64) {
            // Real tiles -100 and lit 255; the extra column and row repeat
            // them, so the last cells are level and lit as well.
            EXPECT_EQ(HeightAt(t, 0, 0), -100.0f);
            EXPECT_EQ(HeightAt(t, c.samples - 1, 31), -100.0f);
            EXPECT_EQ(HeightAt(t, c.samples, 5), -100.0f);
            EXPECT_EQ(HeightAt(t, 3, 32), -100.0f);
            EXPECT_EQ(HeightAt(t, c.samples, 32), -100.0f);
            EXPECT_EQ(t->maps.chunkRange[t->chunksX - 1].min, -100.0f);
            EXPECT_EQ(t->maps.chunkRange[t->chunksX - 1].max, -100.0f);
            EXPECT_EQ(*TrnTiledMapAt(&t->maps.intensity, 7, 9), 255);
            EXPECT_EQ(*TrnTiledMapAt(&t->maps.intensity, c.samples, 9), 255);
            EXPECT_EQ(t->maps.texturePriority.count, 1u);
            EXPECT_EQ(t->maps.surfaceCodes.count, 1u);
            uint8_t image[kTrnShadowBytes];
            // Filled with a pattern first, so that zeros afterwards prove the decoder wrote the
            // whole image.
            memset(image, 0xAA, sizeof image);
            ASSERT_EQ(TrnShadowStoreDecode(&t->maps.shadows, t->chunksX - 1, 0, image), 1);
            EXPECT_TRUE(std::all_of(image, image + sizeof image, [](uint8_t b) { return !b; }));
        }
        TrnTerrainDestroy(t);
    }
    // 4096 samples a side is the limit, and one more asserts.
    const float tooWide[4] = {0, 0, 96.0f * 4097, 96.0f};
    EXPECT_ASSERTS(TrnTerrainCreate(tooWide, 0));
    const float inverted[4] = {0, 0, -96.0f, 96.0f};
    EXPECT_ASSERTS(TrnTerrainCreate(inverted, 0));
}

TEST(TrnTerrain, Flag0x20PicksTheSecondMaterialSetAndLeavesTheModeNormal) {
    const float rect[4] = {0, 0, 3072, 3072};
    // The last case also sets bits 24 and 25, which must not reach the mode.
    for (uint32_t flags : {0u, 0x20u, 3u << 24 | 0x20u}) {
        CTerrain *t = TrnTerrainCreate(rect, flags);
        EXPECT_EQ(t->tex.altMaterials, (flags & 0x20) ? 1u : 0u) << flags;
        EXPECT_EQ(t->tex.mode, 0u) << flags;
        TrnTerrainDestroy(t);
    }
}

TEST(TrnLight, FlatGroundUnderTheDefaultAndEdgeAngles) {
    struct Case {
        float angle;
        uint8_t intensity;
    };
    const Case cases[] = {
        {0.6981317f, 251},  // 40 degrees: round((1 - 0.3572^4) x 255)
        {1.5707964f, 255},  // straight above
        {0.0f, 0},          // along the ground
    };
    for (const Case &c : cases) {
        const Vec3 light = TrnLightDirection(c.angle);
        // All five heights are equal, so the result depends on the angle alone. At 40 degrees, 1 -
        // sin = 0.3572, whose fourth power is 0.0163, and 0.9837 x 255 rounds to 251.
        EXPECT_EQ(TrnLightSample(-20, -20, -20, -20, -20, light), c.intensity) << c.angle;
    }
    EXPECT_ASSERTS(TrnIntensityBuild(TrnSize{32, 32}, Vec3{0.5f, 0.1f, 0.5f}, nullptr, nullptr));
}

TEST(TrnData, TileOrderAndRowOrderCopiesAreInverse) {
    const uint32_t width = 64, height = 96;
    std::vector<float> rows(width * height), tiles(width * height), back(width * height);
    // Numbered by position, so any misplaced sample shows; values up to 6143 are exact in a float.
    for (uint32_t i = 0; i < rows.size(); ++i)
        rows[i] = float(i);
    TrnRowsToTiles(width, height, rows.data(), tiles.data());
    // Sample (x 40, y 70): tile (1, 2), element (8, 6).
    EXPECT_EQ(tiles[(2 * 2 + 1) * 1024 + 6 * 32 + 8], float(70 * width + 40));
    TrnTilesToRows(width, height, tiles.data(), back.data());
    EXPECT_EQ(back, rows);
    std::vector<float> untouched(64 * 16, -1.0f);
    // 16 rows hold no whole tile, so the copy writes nothing and the -1 fill must survive.
    TrnTilesToRows(64, 16, rows.data(), untouched.data());
    EXPECT_EQ(untouched[0], -1.0f) << "fewer than 32 rows: nothing";
}
