// Composite textures: their sizes and formats, the composite model's slots,
// the component texture cache with its provisional textures, components
// set and refreshed as files arrive, and component textures copied into the
// composite textures region by region (plain and dyed), checked against the
// numpy painter.
#include "Engine/Mdl/CpsTextureFixture.h"

#include <map>
#include <tuple>

#include "Base/rtl/Color.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

using Key = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // profession, sex, texture, position
// Rectangles the test's own lookup answers with, keyed in the order its parameters come. A test
// fills in the entries before it blits; a key left out means the position has no rectangle on that
// texture.
std::map<Key, std::vector<CompositeRect>> g_regions;

// Stands in for the region tables through CpsSetRegionsForTest. A missing key and an entry with an
// empty list end the same way, as count 0 and a null pointer.
const CompositeRect *Regions(uint32_t profession, uint32_t sex, uint32_t texture, uint32_t position,
                             uint32_t *count) {
    auto it = g_regions.find({profession, sex, texture, position});
    *count = it == g_regions.end() ? 0 : uint32_t(it->second.size());
    // The pointer goes into the map's own vector, so an entry must not be changed or erased while
    // a blit may still read it.
    return *count ? it->second.data() : nullptr;
}

// Opens a second handle to the same texture. A component filled by hand needs a handle of its own,
// because Texture() has already put the first one into kept, and TearDown closes that one.
HGrTexture Dup(HGrTexture t) {
    return HandleAs<HGrTexture>(HandleDuplicate(HandleOf(t)));
}

// Writes the rectangles as a JSON array of [left, top, right, bottom], in full-size coordinates
// whatever the detail. An empty list comes out as "[]".
std::string RectList(const std::vector<CompositeRect> &rects) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < rects.size(); ++i) {
        const CompositeRect &r = rects[i];
        out << (i ? ", " : "") << "[" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "]";
    }
    out << "]";
    return out.str();
}

// A JSON object with one more member.
std::string With(std::string entry, const std::string &member) {
    // The new member goes in front of the last character, so the entry must end in its closing
    // brace, and it must already have a member because a comma is written first. {"width": 8} with
    // "texture": 0 becomes {"width": 8, "texture": 0}.
    entry.insert(entry.size() - 1, ", " + member);
    return entry;
}

// Adds the region lookup and a list of model instances to the texture fixture. Tests push each
// model they create onto the list instead of closing it themselves, so a failed ASSERT halfway
// leaves nothing open.
class CpsTexture : public CpsTextureFixture {
protected:
    void SetUp() override {
        CpsTextureFixture::SetUp();
        // The map is a global and outlives a single test, so rectangles of the test before would
        // otherwise still be found here.
        g_regions.clear();
        CpsSetRegionsForTest(Regions);
    }
    void TearDown() override {
        // Models go before the base TearDown, which closes the kept textures, resets the graphics
        // state and closes the device.
        for (HModel m : models)
            HandleClose(HandleOf(m));
        CpsTextureFixture::TearDown();
    }
    // An instance without a file whose slots hold the textures.
    HModel ModelWith(const HGrTexture (&textures)[6]) {
        // The six handles become slots 0 to 5 in array order. An array with fewer initialisers has
        // null in the rest, which leaves those slots empty.
        HModel m = ModelCreate(u"composite-test-none.mdl", Vec3{0, 0, 0}, 0, textures);
        models.push_back(m);
        return m;
    }
    // Reads a slot back through the model instead of reusing the handle the test put in, so what
    // is checked is what the model holds. An empty slot leaves t null, and Keep passes null on
    // without storing it; any other handle is closed in TearDown.
    HGrTexture Slot(HModel m, uint32_t slot) {
        HGrTexture t = nullptr;
        ModelGetTexture(m, slot, &t, nullptr);
        return Keep(t);
    }
    std::vector<HModel> models;
};

// Walks the three real ids at both details. The expected size is the table's shifted right by the
// detail, so texture 0 is 512 x 256 at detail 0 and 256 x 128 at detail 1, while the format stays
// the same.
TEST_F(CpsTexture, CompositeTexturesHaveTheTablesSizeAndFormatHalvedAtDetailOne) {
    struct Row {
        uint32_t id, width, height;
        ImgFormat format;
    };
    const Row rows[] = {{0, 512, 256, kImgFmtDxt1}, {1, 512, 512, kImgFmtDxt5}, {2, 256, 128, kImgFmtDxt5}};
    for (uint32_t detail = 0; detail <= 1; ++detail) {
        for (const Row &r : rows) {
            SCOPED_TRACE(testing::Message() << "texture " << r.id << " detail " << detail);
            HGrTexture t = Keep(CpsCreateCompositeTexture(r.id, detail, GR_TEX_EDITABLE));
            ASSERT_TRUE(t);
            // The resolved data is read without settling first: size, format and flags must be
            // right as soon as the texture is created, before anything is copied into it.
            CIGrTexture2dData *d = Data(t);
            EXPECT_EQ(d->size.width, r.width >> detail);
            EXPECT_EQ(d->size.height, r.height >> detail);
            EXPECT_EQ(d->format, r.format);
            // The bias flag must follow the detail both ways, present at 1 and absent at 0.
            EXPECT_EQ((d->flags & GR_TEX_LOD_BIAS) != 0, detail == 1);
            EXPECT_NE(d->flags & GR_TEX_EDITABLE, 0u);
        }
        // Ids 3 to 5 are legal but have no composite texture: the answer is null with no
        // assertion, unlike id 6 below.
        for (uint32_t id = 3; id <= 5; ++id)
            EXPECT_EQ(CpsCreateCompositeTexture(id, detail, 0), nullptr) << id;
    }
    HGrTexture emblem = Keep(CpsCreateEmblemTexture(1));
    EXPECT_EQ(SizeOf(emblem).width, 128u);
    EXPECT_EQ(FormatOf(emblem), kImgFmtDxt5);
    // The first id and the first detail past their ranges both assert.
    EXPECT_ASSERTS(CpsCreateCompositeTexture(6, 0, 0));
    EXPECT_ASSERTS(CpsCreateCompositeTexture(0, 2, 0));
}

// A global because the cube query is a plain function without a context argument. While it is
// null, MapCube answers that there is no cube.
HGrTextureCube g_mapCube = nullptr;
// Hands out a duplicate, so the receiver's handle and the test's own can be closed independently.
// Any number but 1 gets null, so a model that asked with a wrong one would not end up with this
// cube.
HGrTextureCube MapCube(uint32_t which) {
    return which == 1 && g_mapCube ? HandleAs<HGrTextureCube>(HandleDuplicate(HandleOf(g_mapCube))) : nullptr;
}

TEST_F(CpsTexture, CompositeModelsCarryTheirTexturesAndTheMapsCubeOrTheFallbackCube) {
    // Without a map cube: the cube texture of file 296939 (a placeholder here).
    HModel full = CpsCreateModel(0x7123, 1, Vec3{0, 0, 0}, 0);
    models.push_back(full);
    // The second argument of 1 above asks for detail 1, so the widths are those of composite
    // textures 0 to 2 halved: 512, 512 and 256 become 256, 256 and 128.
    const uint32_t widths[3] = {256, 256, 128};
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(SizeOf(Slot(full, slot)).width, widths[slot]) << slot;
    // Slots 3 and 5 are expected empty; the cube sits between them in slot 4.
    EXPECT_EQ(Slot(full, 3), nullptr);
    EXPECT_EQ(Slot(full, 5), nullptr);
    HGrTexture fallback = Slot(full, 4);
    ASSERT_TRUE(fallback);

    // Model flag bit 0: the armour texture only; the map's cube when it has one.
    g_mapCube = GrBuildColorTextureCube(0xFF204060, 0);
    CpsSetCubeMapQuery(MapCube);
    HModel armour = CpsCreateModel(0x7123, 0, Vec3{0, 0, 0}, 1);
    models.push_back(armour);
    EXPECT_EQ(Slot(armour, 0), nullptr);
    EXPECT_EQ(Slot(armour, 2), nullptr);
    // Detail 0 this time, so the armour texture has its full height of 512.
    EXPECT_EQ(SizeOf(Slot(armour, 1)).height, 512u);
    HGrTexture cube = Slot(armour, 4);
    ASSERT_TRUE(cube);
    // Duplicates are separate handles to one texture, so the comparison is of identities and not
    // of handle values.
    EXPECT_EQ(GrTextureIdentity(cube), GrTextureIdentity(HandleAs<HGrTexture>(HandleOf(g_mapCube))));
    // The query is taken away before the cube's handle is closed, so nothing can ask MapCube to
    // duplicate a closed handle.
    CpsSetCubeMapQuery(nullptr);
    HandleClose(HandleOf(g_mapCube));
    g_mapCube = nullptr;
}

TEST_F(CpsTexture, MissingFullFilesGiveProvisionalTexturesUntilTheFileArrives) {
    constexpr uint32_t F = 0x8100;
    // Different seeds give the two files unrelated pixels, so a comparison tells which of them a
    // texture was made from.
    const CpsPicture half = CpsNoisePicture(8, 8, 1), full = CpsNoisePicture(16, 16, 2);
    PutPicture(F + 1, half, kImgFmtArgb8888);

    uint32_t provisional = 0;
    HGrTexture t = Keep(CpsTextureCacheGet(F, 2, &provisional));
    EXPECT_EQ(provisional, 1u);
    EXPECT_EQ(SizeOf(t).width, 16u);
    EXPECT_EQ(SizeOf(t).height, 16u);
    // 16 x 16 down to 1 x 1 makes five levels. The 8 x 8 companion has four, which fill levels 1
    // to 4, and level 0 has to be made.
    EXPECT_EQ(LevelsOf(t), 5u);
    // The levels below the top are the companion's own.
    for (uint32_t level = 0; level < 4; ++level) {
        // Rebuilds the same chain that PutPicture stored. ARGB 8888 loses nothing on the way, so
        // the bytes can be compared for equality.
        ImgImage image = MakeImage(half, kImgFmtArgb8888);
        const size_t bytes = ImgCalcLevelSize(kImgFmtArgb8888, {8, 8}, level);
        EXPECT_EQ(Pixels(t, level + 1).bgra, std::vector<uint8_t>(image[level], image[level] + bytes)) << level;
        GrImageDestroy(image);
    }
    // The top level is the companion resampled: its mean colour stays.
    const CpsPicture top = Pixels(t, 0);
    // Starting at c and stepping by 4 sums one channel. The divisors are the texel counts, 8 x 8 =
    // 64 and 16 x 16 = 256; the tolerance of 4 leaves room for the filter's edges and rounding.
    for (uint32_t c = 0; c < 4; ++c) {
        double a = 0, b = 0;
        for (size_t i = c; i < half.bgra.size(); i += 4)
            a += half.bgra[i];
        for (size_t i = c; i < top.bgra.size(); i += 4)
            b += top.bgra[i];
        EXPECT_NEAR(a / 64, b / 256, 4.0) << c;
    }

    // Asked again while the file is missing: the same provisional texture,
    // at either flag.
    for (uint32_t flags : {2u, 0u}) {
        // Set to the opposite of the expected answer, so the check fails if the call leaves it
        // unwritten.
        provisional = 0;
        HGrTexture again = Keep(CpsTextureCacheGet(F, flags, &provisional));
        EXPECT_EQ(provisional, 1u);
        EXPECT_EQ(GrTextureIdentity(again), GrTextureIdentity(t));
    }

    // The file arrives: the next full-resolution request loads it.
    PutPicture(F, full, kImgFmtArgb8888);
    // Preset to 1 for the same reason: the cache must write the 0 itself.
    provisional = 1;
    HGrTexture real = Keep(CpsTextureCacheGet(F, 0, &provisional));
    EXPECT_EQ(provisional, 0u);
    EXPECT_NE(GrTextureIdentity(real), GrTextureIdentity(t));
    EXPECT_EQ(Pixels(real).bgra, full.bgra);
    // The provisional texture lives on with its holders.
    EXPECT_EQ(SizeOf(t).width, 16u);
}

// Bit 0 of the flags asks for half resolution. F exists as a companion alone and G as a full file
// alone, so the two requests take the two different ways to a half-size texture.
TEST_F(CpsTexture, HalfResolutionRequestsReadTheCompanionOrDropTheFullFilesTopLevel) {
    constexpr uint32_t F = 0x8200, G = 0x8300;
    const CpsPicture fHalf = CpsNoisePicture(8, 4, 3), g = CpsNoisePicture(16, 8, 4);
    PutPicture(F + 1, fHalf, kImgFmtArgb8888);
    PutPicture(G, g, kImgFmtArgb8888);

    uint32_t provisional = 1;
    // The companion is the right file for this request, so the result is final and not
    // provisional.
    HGrTexture companion = Keep(CpsTextureCacheGet(F, 1, &provisional));
    EXPECT_EQ(provisional, 0u);
    EXPECT_EQ(Pixels(companion).bgra, fHalf.bgra);

    // No G + 1 was put, so the 16 x 8 file is read without its level 0 and starts at 8 x 4.
    HGrTexture reduced = Keep(CpsTextureCacheGet(G, 3, nullptr));
    EXPECT_EQ(SizeOf(reduced).width, 8u);
    EXPECT_EQ(SizeOf(reduced).height, 4u);
    ImgImage image = MakeImage(g, kImgFmtArgb8888);
    // Level 1 of the stored chain is the expected top: 8 x 4 texels of 4 bytes.
    EXPECT_EQ(Pixels(reduced).bgra, std::vector<uint8_t>(image[1], image[1] + 8 * 4 * 4));
    GrImageDestroy(image);

    // Half and full resolution are separate entries; one entry per key.
    HGrTexture fullG = Keep(CpsTextureCacheGet(G, 0, nullptr));
    EXPECT_EQ(SizeOf(fullG).width, 16u);
    // A second request with the same key returns the same texture, which is why the count below is
    // three after four requests.
    EXPECT_EQ(GrTextureIdentity(Keep(CpsTextureCacheGet(G, 0, nullptr))), GrTextureIdentity(fullG));
    // F's companion, G less its top level, G itself.
    EXPECT_EQ(CpsTextureCacheCountForTest(), 3u);
    CpsTextureCacheEmpty();
    EXPECT_EQ(CpsTextureCacheCountForTest(), 0u);
    // File id 0 is not a request the cache accepts.
    EXPECT_ASSERTS(CpsTextureCacheGet(0, 0, nullptr));
}

// With neither the file nor its companion in the archive the caller still gets a usable handle.
// The result is not marked provisional, so a component would not go on waiting for it.
TEST_F(CpsTexture, AFileMissingEverywhereIsLoggedAndAnsweredByTheCoresPlaceholder) {
    LogCapture log;
    uint32_t provisional = 1;
    HGrTexture t = Keep(CpsTextureCacheGet(0x8400, 2, &provisional));
    ASSERT_TRUE(t);
    EXPECT_EQ(provisional, 0u);
    HGrTexture h = Keep(CpsTextureCacheGet(0x8500, 1, &provisional));
    ASSERT_TRUE(h);
    const std::string lines = log.Take();
    // 33792 is 0x8400, the file asked for. The half-resolution request below reports 34049, which
    // is 0x8501, the companion of 0x8500.
    EXPECT_NE(lines.find("Composite texture file 33792 missing."), std::string::npos) << lines;
    EXPECT_NE(lines.find("Composite texture file 34049 missing."), std::string::npos) << lines;
}

// The composite data file of one record besides record 0: an item (class
// 14) with a geometry, texture A and its mask, and texture B, for sex 0.
std::vector<uint8_t> DataFile(const std::vector<std::vector<uint32_t>> &records) {
    // The output starts with one zero byte, then the records follow without padding, each word
    // with its low byte first: 0x5000 is written as 00 50 00 00. No record length is stored, since
    // the low bits of a header word tell which words come after it.
    std::vector<uint8_t> out = {0};  // no race rows
    for (const auto &words : records)
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

// The ids lie 0x100 or more apart, so a companion at id + 1 never coincides with another file of
// the test.
constexpr uint32_t kCpsTextureDataFile = 0x9000;
constexpr uint32_t kGeometry = 0x5000, kTexA = 0x5100, kMaskA = 0x5200, kTexB = 0x5300;

TEST_F(CpsTexture, ComponentsTakeProvisionalTexturesAndRefreshThemWhenTheirFilesArrive) {
    // Record 1: class 14 item, words 1..4 present, keeps the base part.
    const uint32_t header = 14u << 22 | 0x4000 | 0xF;
    // Record 0 is a single zero word, which makes the item record 1. Bits 0 to 3 of its header
    // announce words 1 to 4, and the four ids follow in that order.
    Put(kCpsTextureDataFile, DataFile({{0}, {header, kGeometry, kTexA, kMaskA, kTexB}}));
    CpsDataLoad(kCpsTextureDataFile);
    const CpsPicture a = CpsNoisePicture(16, 16, 5), aHalf = CpsNoisePicture(8, 8, 6);
    // Texture A gets its companion and no full file, while the mask and texture B are complete.
    // Exactly one texture, the one in slot 0, can therefore be provisional.
    PutPicture(kTexA + 1, aHalf, kImgFmtArgb8888);
    PutPicture(kMaskA, CpsNoisePicture(16, 16, 7), kImgFmtArgb8888);
    PutPicture(kTexB, CpsNoisePicture(16, 16, 8), kImgFmtArgb8888);

    CompositeComponent c{};
    uint32_t pending = 0;
    CompositeComponentSet(&c, 1, 0, 0, &pending);
    EXPECT_EQ(pending, 1u);
    // The 1 at kCpsCompProvisionalShift marks slot 0 as provisional. The dye flag for A comes from
    // the mask in word 3; texture B has no mask and gets none.
    EXPECT_EQ(c.flags, kCpsCompKeepsBase | kCpsCompDyeA | 1u << kCpsCompProvisionalShift);
    EXPECT_EQ(c.id, 1u);
    uint32_t keepsBase = 0;
    EXPECT_EQ(CompositeComponentGetGeometry(&c, &keepsBase), kGeometry);
    EXPECT_EQ(keepsBase, 1u);
    EXPECT_EQ(SizeOf(c.textures[0]).width, 16u);  // the companion doubled
    EXPECT_TRUE(c.textures[1] && c.textures[2]);
    EXPECT_EQ(c.textures[3], nullptr);

    // Still missing: nothing changes.
    const void *provisional = GrTextureIdentity(c.textures[0]);
    // The return value stays 1 while a provisional texture remains. Refreshing too early is
    // harmless and keeps the same texture.
    EXPECT_EQ(CompositeComponentRefresh(&c, &pending), 1u);
    EXPECT_EQ(pending, 1u);
    EXPECT_EQ(GrTextureIdentity(c.textures[0]), provisional);

    PutPicture(kTexA, a, kImgFmtArgb8888);
    // With the full file in place the refresh swaps the texture in slot 0 and clears its
    // provisional bit, leaving the other flags as they were.
    EXPECT_EQ(CompositeComponentRefresh(&c, &pending), 0u);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(c.flags, kCpsCompKeepsBase | kCpsCompDyeA);
    EXPECT_EQ(Pixels(c.textures[0]).bgra, a.bgra);
    // Nothing is left to replace, and another refresh answers 0 again.
    EXPECT_EQ(CompositeComponentRefresh(&c, &pending), 0u);

    // Detail 1 reads the companions and never waits on a provisional texture.
    LogCapture log;
    // The component still holds the textures from detail 0 and is set again without a clear in
    // between.
    CompositeComponentSet(&c, 1, 0, 1, &pending);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(c.flags, kCpsCompKeepsBase | kCpsCompDyeA | kCpsCompHalfRes);
    EXPECT_EQ(Pixels(c.textures[0]).bgra, aHalf.bgra);
    // 20993 is 0x5201, the companion of the mask, which the test never puts into the archive.
    EXPECT_NE(log.Take().find("Composite texture file 20993 missing."), std::string::npos);

    // The component owns the operation from here on: nothing in the test deletes it, and the clear
    // must leave the pointer null.
    c.colorA = new CompositeColorOp(ColorShift{0, 1, 0, 1, 1});
    CompositeComponentClear(&c);
    // Or-ing the four fields gives 0 only when each of them is 0.
    EXPECT_EQ(c.id | c.flags | c.geometry | c.fileBase, 0u);
    for (HGrTexture t : c.textures)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(c.colorA, nullptr);
    // A cleared component no longer names a record, so asking for its geometry asserts.
    EXPECT_ASSERTS(CompositeComponentGetGeometry(&c, &keepsBase));
}

// One record per row, each set at detail 0. Bit k of the header announces word k + 1: 0x4 is word
// 3, 0x10 word 5, 0x80 word 8 and 0x200 word 10. A mask makes its texture dyeable only if it
// belongs to the sex asked for.
TEST_F(CpsTexture, ComponentDyeFlagsFollowTheRecordsClassMasksAndHeader) {
    struct Row {
        uint32_t header;
        std::vector<uint32_t> words;  // words 1..10 in order of the header's bits
        uint32_t sex;
        uint32_t flags;
    };
    // The class number starts at bit 22 of the header.
    const uint32_t item = 14u << 22, part = 3u << 22;
    const Row rows[] = {
        {part, {}, 0, kCpsCompDyeA | kCpsCompDyeB},             // body parts are always dyeable
        {item, {}, 0, 0},                                        // an item without masks
        {item | 0x800, {}, 1, kCpsCompDyeB},                     // texture B dyeable by the header
        {item | 0x10, {kMaskA}, 1, 0},                           // word 5 (mask B of sex 0) is not sex 1's
        {item | 0x80, {kMaskA}, 1, kCpsCompDyeA},                // word 8: mask A of sex 1
        {item | 0x200, {kMaskA}, 1, kCpsCompDyeB},               // word 10: mask B of sex 1
        {item | 0x4, {kMaskA}, 0, kCpsCompDyeA},                 // word 3: mask A of sex 0
        {item | 0x10, {kMaskA}, 0, kCpsCompDyeB},                // word 5: mask B of sex 0
    };
    // Record 0 comes first, so row i of the table becomes record i + 1.
    std::vector<std::vector<uint32_t>> records = {{0}};
    for (const Row &r : rows) {
        std::vector<uint32_t> rec = {r.header};
        rec.insert(rec.end(), r.words.begin(), r.words.end());
        records.push_back(rec);
    }
    Put(kCpsTextureDataFile, DataFile(records));
    CpsDataLoad(kCpsTextureDataFile);
    // The one file the rows refer to exists in full, so no row can end up provisional and pending
    // must read 0 throughout.
    PutPicture(kMaskA, CpsNoisePicture(4, 4, 9), kImgFmtArgb8888);
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        CompositeComponent c{};
        uint32_t pending = 1;
        CompositeComponentSet(&c, i + 1, rows[i].sex, 0, &pending);
        EXPECT_EQ(c.flags, rows[i].flags) << "row " << i;
        // The words for sex 1 lie five after those for sex 0: mask A moves from word 3 to 8 and
        // mask B from word 5 to 10.
        EXPECT_EQ(c.fileBase, rows[i].sex ? 5u : 0u);
        EXPECT_EQ(pending, 0u);
        CompositeComponentClear(&c);
    }
}

// Rectangles are kept in full-size coordinates and halved at detail 1. {100, 50, 201, 77} becomes
// x 50 to 99 and y 25 to 37, as 201 halves to 100 and 77 to 38, both exclusive. A component's
// texel (0, 0) belongs to the corner of all its rectangles together, so the second one, starting
// at (60, 40), reads from texel (10, 15).
TEST_F(CpsTexture, RegionsAtDetailOneAreCopiedFromTheBoundingRectanglesCornerHalved) {
    // Profession 1, sex 0, position 3: two rectangles on the armour texture,
    // one on the skin texture.
    const std::vector<CompositeRect> armour = {{100, 50, 201, 77}, {120, 80, 180, 100}};
    const std::vector<CompositeRect> skin = {{40, 8, 104, 40}};
    g_regions[{1, 0, 1, 3}] = armour;
    g_regions[{1, 0, 0, 3}] = skin;
    const CpsPicture skinBefore = CpsNoisePicture(256, 128, 10), armourBefore = CpsNoisePicture(256, 256, 11);
    // Large enough for the halved bounding rectangles: 50 x 25 texels on the armour, and exactly
    // 32 x 16 on the skin.
    const CpsPicture a = CpsNoisePicture(64, 32, 12), b = CpsNoisePicture(32, 16, 13);
    const HGrTexture slots[6] = {Texture(skinBefore, kImgFmtArgb8888), Texture(armourBefore, kImgFmtArgb8888)};
    HModel model = ModelWith(slots);

    CompositeComponent c{};
    // Texture A goes into slot 0 and ends on the armour texture, texture B into slot 2 and ends on
    // the skin. Their mask slots 1 and 3 stay null.
    c.textures[0] = Dup(Texture(a, kImgFmtArgb8888));
    c.textures[2] = Dup(Texture(b, kImgFmtArgb8888));
    // Profession 1, sex 0, position 3 and detail 1; the first three must match the keys entered in
    // g_regions.
    CompositeComponentBlit(&c, model, 1, 0, 3, 1);
    CompositeComponentClear(&c);

    const CpsPicture skinAfter = Pixels(Slot(model, 0)), armourAfter = Pixels(Slot(model, 1));
    // The first rectangle's corner: component texel (0, 0) at (50, 25).
    CpsPicture got = armourAfter, src = a;
    // Checked by hand before the painter runs: the first and the last texel of the first
    // rectangle, then the one just right of it, which must be untouched.
    EXPECT_EQ(0, memcmp(got.At(50, 25), src.At(0, 0), 4));
    EXPECT_EQ(0, memcmp(got.At(99, 37), src.At(49, 12), 4));
    EXPECT_EQ(0, memcmp(got.At(100, 25), armourBefore.bgra.data() + (25 * 256 + 100) * 4, 4));

    std::ostringstream json;
    // The case gives the painter the destinations before the blit, the copies to repeat on them,
    // and under "actual" the textures afterwards.
    json << R"({"kind": "regions", "detail": 1, "matrices": [], "destinations": [)"
         << With(Raw("skin0.bin", skinBefore), R"("texture": 0)") << ", "
         << With(Raw("armour0.bin", armourBefore), R"("texture": 1)") << R"(], "copies": [)"
         << R"({"texture": 0, "flags": 1, "full_width": 512, "full_height": 256, "regions": )" << RectList(skin)
         << R"(, "source": )" << Raw("b.bin", b) << "}, "
         << R"({"texture": 1, "flags": 0, "full_width": 512, "full_height": 512, "regions": )" << RectList(armour)
         << R"(, "source": )" << Raw("a.bin", a) << R"(}], "actual": [)"
         << With(Raw("skin1.bin", skinAfter), R"("texture": 0)") << ", "
         << With(Raw("armour1.bin", armourAfter), R"("texture": 1)") << "]}";
    // The count covers both destinations whole, 256 x 128 + 256 x 256 = 98304, so texels outside
    // the rectangles are checked too.
    EXPECT_EQ(Paint(json.str(), "regions"), "ok 98304\n");
}

TEST_F(CpsTexture, DyedComponentsBlendTheirRecolouredMaskedTexelsOverThePlainCopy) {
    // Profession 2, sex 1, position 4 at detail 0: texture A dyed through
    // its mask into the armour texture; texture B has a colour but no dye
    // flag, so it is copied plainly into the skin texture.
    const std::vector<CompositeRect> armour = {{64, 32, 96, 64}, {96, 48, 112, 56}};
    const std::vector<CompositeRect> skin = {{0, 0, 32, 16}};
    g_regions[{2, 1, 1, 4}] = armour;
    g_regions[{2, 1, 0, 4}] = skin;
    HGrTexture skinTexture = Keep(CpsCreateCompositeTexture(0, 0, GR_TEX_EDITABLE));
    HGrTexture armourTexture = Keep(CpsCreateCompositeTexture(1, 0, GR_TEX_EDITABLE));
    const HGrTexture slots[6] = {skinTexture, armourTexture};
    HModel model = ModelWith(slots);
    // One colour per 4 x 4 block lets the DXT coder keep the pictures closely. The rectangles
    // above also start and end on multiples of 4, so no destination block is covered in part.
    const CpsPicture a = CpsBlockPicture(64, 32, 20), mask = CpsBlockPicture(64, 32, 21);
    // Alpha levels 15 to 15 give 17 x 15 = 255, an opaque picture for the DXT1 source.
    const CpsPicture b = CpsBlockPicture(32, 16, 22, 15, 15);
    const ColorShift dye{0.05f, 0.9f, 1.0f, 0.5f, 0.9f};

    CompositeComponent c{};
    // The flag is set by hand because no record is loaded. Leaving out the one for B while giving
    // B a colour checks that the flag, not the colour, decides about dyeing.
    c.flags = kCpsCompDyeA;
    c.textures[0] = Dup(Texture(a, kImgFmtDxt5));
    c.textures[1] = Dup(Texture(mask, kImgFmtDxt5));
    c.textures[2] = Dup(Texture(b, kImgFmtDxt1));
    // The painter starts from what the block coder made of the pictures.
    const CpsPicture aCoded = Pixels(c.textures[0]), maskCoded = Pixels(c.textures[1]);
    // Read before the clear below, which takes the textures out of the component.
    const CpsPicture bCoded = Pixels(c.textures[2]);
    c.colorA = new CompositeColorOp(dye);
    c.colorB = new CompositeColorOp(ColorShift{0.5f, 1, 0, 1, 1});
    CompositeComponentBlit(&c, model, 2, 1, 4, 0);
    CompositeComponentClear(&c);

    // A fresh DXT1 texture decodes as opaque black, a fresh DXT5 one as
    // transparent black.
    CpsPicture zeroSkin{512, 256, std::vector<uint8_t>(512 * 256 * 4)};
    // Offset 3 is the alpha byte of each texel.
    for (size_t i = 3; i < zeroSkin.bgra.size(); i += 4)
        zeroSkin.bgra[i] = 255;
    const CpsPicture zeroArmour{512, 512, std::vector<uint8_t>(512 * 512 * 4)};
    std::ostringstream json;
    json << R"({"kind": "regions", "detail": 0, "quantize": true, "matrices": [)" << MatrixEntry(dye)
         << R"(], "destinations": [)" << With(Raw("skin0.bin", zeroSkin), R"("texture": 0)") << ", "
         << With(Raw("armour0.bin", zeroArmour), R"("texture": 1)") << R"(], "copies": [)"
         << R"({"texture": 0, "flags": 1, "full_width": 512, "full_height": 256, "regions": )" << RectList(skin)
         << R"(, "source": )" << Raw("b.bin", bCoded) << "}, "
         << R"({"texture": 1, "flags": 0, "full_width": 512, "full_height": 512, "regions": )" << RectList(armour)
         << R"(, "source": )" << Raw("a.bin", aCoded) << R"(, "mask": )" << Raw("mask.bin", maskCoded)
         << R"(, "shift": )" << Shift(dye) << R"(}], "actual": [)"
         << With(Raw("skin1.bin", Pixels(Slot(model, 0))), R"("texture": 0)") << ", "
         << With(Raw("armour1.bin", Pixels(Slot(model, 1))), R"("texture": 1)") << "]}";
    // 512 x 256 + 512 x 512 = 393216, every texel of both composite textures.
    EXPECT_EQ(Paint(json.str(), "dyed"), "ok 393216\n");
}

// The cache hands the same texture to each component that asks for the file. Recolouring it in
// place would dye the others as well and add up with each blit, so the dye has to work on a copy.
TEST_F(CpsTexture, DyeingWithoutAMaskRecoloursACopyNotTheSharedComponentTexture) {
    g_regions[{0, 0, 0, 3}] = {{0, 0, 16, 16}};
    constexpr uint32_t kFile = 0x8600;
    const CpsPicture picture = CpsNoisePicture(16, 16, 40);
    PutPicture(kFile, picture, kImgFmtArgb8888);
    const CpsPicture skinBefore = CpsNoisePicture(256, 128, 41);
    const HGrTexture slots[6] = {Texture(skinBefore, kImgFmtArgb8888)};
    HModel model = ModelWith(slots);
    CompositeComponent c{};
    c.flags = kCpsCompDyeB;
    // The cache's handle goes straight into the component without Keep, because the clear lets go
    // of it; keeping it too would close it twice.
    c.textures[2] = CpsTextureCacheGet(kFile, 0, nullptr);
    c.colorB = new CompositeColorOp(ColorShift{0.2f, 1.1f, 2.0f, 0.7f, 1.0f});
    CompositeComponentBlit(&c, model, 0, 0, 3, 0);
    CompositeComponentClear(&c);
    // The skin changed where the region lies; the cached texture did not.
    EXPECT_NE(Pixels(Slot(model, 0)).bgra, skinBefore.bgra);
    // The same key finds the cached entry again, so a recolour done in place would show in these
    // pixels.
    EXPECT_EQ(Pixels(Keep(CpsTextureCacheGet(kFile, 0, nullptr))).bgra, picture.bgra);
}

TEST_F(CpsTexture, BlitsWithoutTheModelsTextureLogAndChangeNothing) {
    // The region exists, so the empty slot is the one reason left for copying nothing.
    g_regions[{0, 0, 1, 0}] = {{0, 0, 16, 16}};
    const HGrTexture none[6] = {};
    HModel model = ModelWith(none);
    // Lives on the stack, as ITextureBlit merely borrows the operation; the ones stored in a
    // component are made with new.
    CompositeColorOp op(ColorShift{0, 1, 0, 1, 1});
    LogCapture log;
    Composite::ITextureBlit(model, Texture(CpsNoisePicture(16, 16, 30), kImgFmtArgb8888), 0, 0, 1, 0, 0, 0, &op,
                            nullptr);
    EXPECT_NE(log.Take().find("Composite::ITextureBlit(): ModelGetTexture() with blit id 1 failed"),
              std::string::npos);
    const HGrTexture armour[6] = {nullptr, Texture(CpsNoisePicture(16, 16, 31), kImgFmtArgb8888)};
    HGrTexture source = Texture(CpsNoisePicture(16, 16, 32), kImgFmtArgb8888);
    // The armour slot is filled here, so the call does not end at the missing texture, and the 11
    // in the profession's place asserts.
    EXPECT_ASSERTS(Composite::ITextureBlit(ModelWith(armour), source, 11, 0, 1, 0, 0, 0, &op, nullptr));
}

}  // namespace
