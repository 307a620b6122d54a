// Map settings and mission chunks: the rectangle of a new map, reading the
// settings (levels, the variant switch, refused rectangles, GUID words keyed
// by the map's name against a python model of the name hash) and the
// mission's view and lists.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapSettings.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlPriv.h"
#include "MapTestFiles.h"
#include "TestSupport/TestSupport.h"

namespace {

using maptest::Bytes;
using maptest::Put16;
using maptest::Put32;
using maptest::PutF;


// Builds the 41 packed bytes of the settings chunk: magic 4, version 1, rectangle 16, flags 4 and
// GUID 16. The version byte puts the rectangle at offset 5, the flags at 21 and the GUID at 25, so
// no field after it is aligned. A null guid writes four zero words.
Bytes ParamsChunk(MapRect r, uint32_t flags, const uint32_t guid[4] = nullptr, uint32_t version = 2) {
    Bytes b;
    Put32(&b, kMapParamsMagic);
    b.push_back(uint8_t(version));
    PutF(&b, r.minX);
    PutF(&b, r.minY);
    PutF(&b, r.maxX);
    PutF(&b, r.maxY);
    Put32(&b, flags);
    for (int i = 0; i < 4; ++i)
        Put32(&b, guid ? guid[i] : 0);
    return b;
}

// The default name suits tests that don't look at the GUID; the name changes the GUID words, so
// those that do must pass their own.
int Load(MapParams *p, const Bytes &b, const char16_t *name = u"m") {
    return MapParamsLoad(p, name, uint32_t(b.size()), b.data());
}

bool SameRect(MapRect a, MapRect b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

}  // namespace

TEST(MapSettings, ANewMapIsCentredOnWholeChunksWithTheOddOneOnThePositiveSide) {
    const struct {
        MapSize size;
        MapRect rect;
    } cases[] = {
        {{6144, 6144}, {-3072, -3072, 3072, 3072}},
        {{9216, 3072}, {-3072, 0, 6144, 3072}},
        {{3072, 15360}, {0, -6144, 3072, 9216}},
        {{0, 0}, {0, 0, 0, 0}},
    };
    // A chunk is 3072 units a side. 15360 is five of them: two go below zero and three above,
    // giving -6144 to 9216. A single chunk has nothing below zero and runs from 0 to 3072.
    for (const auto &c : cases)
        EXPECT_TRUE(SameRect(MapParamsRectFromSize(&c.size), c.rect)) << c.size.width << " x " << c.size.height;
    // Each side must be a whole multiple of 3072. Either side alone is enough to assert, and so is
    // NaN, which is a multiple of nothing.
    for (MapSize bad : {MapSize{6000, 6144}, MapSize{6144, 3072.5f}, MapSize{NAN, 3072}})
        EXPECT_ASSERTS(MapParamsRectFromSize(&bad)) << bad.width << " x " << bad.height;
}

TEST(MapSettings, ANewMapIsLevelThreeWithTheHighLevelBitAndNoGuid) {
    ModelResetForTest();
    MapParams p;
    // The fill pattern makes a field that MapParamsCreate forgets show up as 0xABABABAB instead of
    // passing as zero.
    memset(&p, 0xAB, sizeof p);
    const MapSize size{6144, 6144};
    MapParamsCreate(&p, &size);
    EXPECT_EQ(p.flags, 3u << 24 | kMapFlagHighLevel);
    EXPECT_EQ(p.guid[0] | p.guid[1] | p.guid[2] | p.guid[3], 0u);
    // Creating a map also turns on the process-wide variant switch, which is why the model state
    // is reset before and after.
    EXPECT_EQ(ModelGetMaterialVariant(), 1u);
    ModelResetForTest();
}

TEST(MapSettings, LevelsSetTheHighLevelBitAndTheMaterialVariantSwitch) {
    const struct {
        uint32_t storedFlags;
        uint32_t flags;    // as read
        uint32_t variant;  // the switch after the read
    } cases[] = {
        {0x00000000, 0x01000000, 0},  // level 0 reads as level 1
        {0x00000010, 0x01000010, 0},  // other bits are kept
        {0x02000000, 0x02000000, 0},  // level 2 is not high
        {0x03000000, 0x03000020, 1},
        {0xFF000001, 0xFF000021, 1},
    };
    // The level is the top byte of the flags. 0x03000000 is level 3 and gains the high-level bit
    // 0x20; 0xFF000001 keeps its low bit as well and becomes 0xFF000021.
    for (const auto &c : cases) {
        ModelResetForTest();
        ModelSetMaterialVariant(1);  // a level-0 read sets it through the level; others leave it
        MapParams p{};
        ASSERT_EQ(Load(&p, ParamsChunk({0, 0, 3072, 3072}, c.storedFlags)), 1) << std::hex << c.storedFlags;
        EXPECT_EQ(p.flags, c.flags) << std::hex << c.storedFlags;
        // Only level 0 is checked at this point: raising it to 1 goes through the level setter,
        // which takes the switch from the 1 set above to 0. A stored level 2 leaves that 1
        // standing, so its variant of 0 can be expected only after the explicit call below.
        if ((c.storedFlags >> 24) == 0) {
            EXPECT_EQ(ModelGetMaterialVariant(), c.variant);
        }
        MapParamsSetLevel(&p, p.flags >> 24);
        EXPECT_EQ(ModelGetMaterialVariant(), c.variant) << std::hex << c.storedFlags;
    }
    MapParams p{};
    // The level has one byte, so 255 is the highest; 256 shifted up by 24 would fall out of the
    // 32-bit flags.
    EXPECT_ASSERTS(MapParamsSetLevel(&p, 256));
    ModelResetForTest();
}

TEST(MapSettings, ShortForeignOrUnusableSettingsFailAndLeaveTheSettingsAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bytes good = ParamsChunk({-3072, -3072, 3072, 3072}, 3u << 24);
    Bytes longer = good;
    // Nineteen bytes of 0xEE follow the 41 that are read, so the size is a minimum and not an
    // exact match.
    longer.resize(60, 0xEE);
    Bytes wrongMagic = good;
    wrongMagic[0] ^= 1;
    // The side limit is inclusive: -97920 to 97920 is exactly 195840 and loads, while 97921 makes
    // it 195841 and fails. The last row has finite corners, but their distance of 6e38 is beyond a
    // float's range, so testing the corners alone would not refuse it. NaN compares false with
    // everything, so it needs a test that fails unless the value is in range.
    const struct {
        const char *what;
        Bytes data;
        int ok;
    } cases[] = {
        {"41 bytes", good, 1},
        {"longer data, the rest ignored", longer, 1},
        {"40 bytes", Bytes(good.begin(), good.end() - 1), 0},
        {"no bytes", Bytes(), 0},
        {"another magic", wrongMagic, 0},
        {"version 1", ParamsChunk({0, 0, 1, 1}, 0, nullptr, 1), 0},
        {"version 3", ParamsChunk({0, 0, 1, 1}, 0, nullptr, 3), 0},
        {"a side of exactly 195840", ParamsChunk({-97920, 0, 97920, 195840}, 0), 1},
        {"an empty rectangle", ParamsChunk({5, 5, 5, 5}, 0), 1},
        {"a side above 195840", ParamsChunk({-97920, 0, 97921, 3072}, 0), 0},
        {"a tall side above 195840", ParamsChunk({0, -200000, 3072, 0}, 0), 0},
        {"max x below min x", ParamsChunk({3072, 0, 0, 3072}, 0), 0},
        {"max y below min y", ParamsChunk({0, 1, 3072, 0}, 0), 0},
        {"infinite min x", ParamsChunk({-inf, 0, 0, 3072}, 0), 0},
        {"infinite max y", ParamsChunk({0, 0, 3072, inf}, 0), 0},
        {"NaN min y", ParamsChunk({0, nan, 3072, 3072}, 0), 0},
        {"NaN max x", ParamsChunk({0, 0, nan, 3072}, 0), 0},
        {"far apart but each finite", ParamsChunk({-3e38f, 0, 3e38f, 3072}, 0), 0},
    };
    for (const auto &c : cases) {
        MapParams p;
        // Filled with a pattern so that the comparison below catches a partial load. The loader
        // has to check everything, the rectangle included, before it stores its first field.
        memset(&p, 0x5A, sizeof p);
        MapParams before = p;
        EXPECT_EQ(MapParamsLoad(&p, u"m", uint32_t(c.data.size()), c.data.empty() ? nullptr : c.data.data()),
                  c.ok)
            << c.what;
        if (!c.ok) {
            EXPECT_EQ(memcmp(&p, &before, sizeof p), 0) << c.what;
        }
    }
    MapParams p{};
    EXPECT_ASSERTS(Load(&p, good, u"")) << "a map has a name";
    ModelResetForTest();
}

// The key XORed into the GUID words, against make_params_ref.py's model of
// the name hash (data/params_ref.txt).
TEST(MapSettings, GuidWordsAreXoredWithTheNameKeyOfThePythonModel) {
    std::ifstream ref(maptest::SourcePath("data/params_ref.txt"));
    ASSERT_TRUE(ref.good());
    // Zero turns into the key itself and 0xFFFFFFFF into its complement; the other two words show
    // that the same key is used unshifted at every position.
    const uint32_t stored[4] = {0x12345678, 0, 0xFFFFFFFF, 0x80000001};
    const Bytes chunk = ParamsChunk({0, 0, 3072, 3072}, 3u << 24, stored);
    std::string line;
    int names = 0;
    while (std::getline(ref, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // A line holds the name as hexadecimal UTF-16 units parted by commas, then the key in
        // hexadecimal: 4d,61,70,30 stands for "Map0". Spelling out units allows names that plain
        // text could not carry safely.
        std::istringstream fields(line);
        std::string units, keyText;
        fields >> units >> keyText;
        std::u16string name;
        std::istringstream unitList(units);
        std::string unit;
        while (std::getline(unitList, unit, ','))
            name.push_back(char16_t(std::stoul(unit, nullptr, 16)));
        const uint32_t key = uint32_t(std::stoul(keyText, nullptr, 16));
        EXPECT_EQ(MapParamsNameKey(name.c_str()), key) << line;
        MapParams p{};
        ASSERT_EQ(Load(&p, chunk, name.c_str()), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p.guid[i], stored[i] ^ key) << line << " word " << i;
        ++names;
    }
    // Guards against a file that opens but has few or no usable lines, with which the loop would
    // pass without comparing anything.
    EXPECT_GE(names, 9);
    ModelResetForTest();
}

TEST(MapSettings, TheHandAssembledChunkReadsAsItsAnnotationsSay) {
    ModelResetForTest();
    // These bytes don't come from ParamsChunk, so a layout mistake shared by that helper and the
    // loader would show here.
    const Bytes b = maptest::HexFixture("params41.hex");
    ASSERT_EQ(b.size(), 41u);
    MapParams p{};
    ASSERT_EQ(Load(&p, b, u"Map0"), 1);
    EXPECT_TRUE(SameRect(p.rect, {-3072, -6144, 6144, 3072}));
    EXPECT_EQ(p.flags, 0x01000010u);
    const uint32_t key = MapParamsNameKey(u"Map0");
    EXPECT_EQ(key, 0xcf3ed272u) << "the python model's key of \"Map0\"";
    // 0x12345678 xor 0xcf3ed272 is 0xdd0a840a.
    EXPECT_EQ(p.guid[0], 0x12345678u ^ key);
    EXPECT_EQ(p.guid[1], key);
    EXPECT_EQ(p.guid[2], ~key);
    EXPECT_EQ(p.guid[3], 0x80000001u ^ key);
    ModelResetForTest();
}

// While a map is expanded the settings are read into the run's scratch
// settings under the fixed name, and the process-wide switch is left alone:
// expansions run on the archive writer's thread.
TEST(MapSettings, TheExpansionCopiesTheChunkAndReadsItUnderTheFixedName) {
    ModelResetForTest();
    const uint32_t stored[4] = {1, 2, 3, 4};
    // The flags are 0 on purpose: a level-0 chunk is the kind whose normal load changes the
    // variant switch, so it is the one that can show the expansion leaving it alone.
    const Bytes chunk = ParamsChunk({-3072, -3072, 3072, 3072}, 0, stored);
    MapBloatContext context{};
    CArray<uint8_t> out;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    ASSERT_EQ(MapRowParamsBloat(kMapFormBloated, kMapKindClient, uint32_t(chunk.size()), chunk.data(), nullptr,
                                &context, &progress, &out),
              1);
    // The output is the input byte for byte. The level raised from 0 to 1 and the keyed GUID words
    // go only into the scratch settings; written out, they would be keyed a second time when the
    // expanded map is loaded.
    EXPECT_EQ(Bytes(out.begin(), out.end()), chunk);
    EXPECT_EQ(context.settings.flags, 0x01000000u);
    EXPECT_EQ(context.settings.guid[3], 4u ^ MapParamsNameKey(kMapParamsBloatName));
    EXPECT_EQ(ModelGetMaterialVariant(), 0u);
    // The first run can't tell "left alone" from "set to 0", since level 1 would give 0 as well.
    // Starting from 1 tells them apart.
    ModelSetMaterialVariant(1);
    ASSERT_EQ(MapRowParamsBloat(kMapFormBloated, kMapKindClient, uint32_t(chunk.size()), chunk.data(), nullptr,
                                &context, &progress, &out),
              1);
    EXPECT_EQ(ModelGetMaterialVariant(), 1u);

    // Expanding into another form does nothing; refused settings fail.
    ArrayTruncate(&out, 0);
    // A form that isn't the target of the expansion is a success with no output, not an error.
    EXPECT_EQ(MapRowParamsBloat(kMapFormStripped, kMapKindClient, uint32_t(chunk.size()), chunk.data(), nullptr,
                                &context, &progress, &out),
              1);
    EXPECT_EQ(out.count, 0u);
    // Max x is -1 and min x is 0, so the chunk has the right size and magic and is refused for its
    // rectangle.
    const Bytes bad = ParamsChunk({0, 0, -1, 0}, 0);
    EXPECT_EQ(MapRowParamsBloat(kMapFormBloated, kMapKindClient, uint32_t(bad.size()), bad.data(), nullptr,
                                &context, &progress, &out),
              0);
    // A missing chunk, null with size 0, fails like a refused one.
    EXPECT_EQ(MapRowParamsBloat(kMapFormBloated, kMapKindClient, 0, nullptr, nullptr, &context, &progress, &out), 0);
    ModelResetForTest();
}

// ---------------------------------------------------------------------------
// Mission.
// ---------------------------------------------------------------------------
namespace {

// Builds the 29 bytes before the lists: magic 4, version 1, then six floats, the view position
// followed by the view direction. The direction (0, 0.6, 0.8) has length 1, as 0.36 + 0.64 = 1.
Bytes MissionHead(uint32_t version = 10) {
    Bytes b;
    Put32(&b, kMapMissionMagic);
    b.push_back(uint8_t(version));
    for (float f : {1.0f, 2.0f, -3.0f, 0.0f, 0.6f, 0.8f})
        PutF(&b, f);
    return b;
}
// One entry of lists 0 and 1 takes 13 packed bytes: two signed 32-bit coordinates, a signed angle
// byte and a 32-bit value.
void PutPlaced(Bytes *b, int32_t x, int32_t y, int8_t angle, uint32_t value) {
    Put32(b, uint32_t(x));
    Put32(b, uint32_t(y));
    b->push_back(uint8_t(angle));
    Put32(b, value);
}

// Owns a zeroed mission for one load and passes null for empty input, so that no test relies on
// the data pointer of an empty vector.
struct Mission {
    MapMission m{};
    int Load(const Bytes &b) { return MapMissionLoad(&m, uint32_t(b.size()), b.empty() ? nullptr : b.data()); }
};

}  // namespace

TEST(MapMission, ShortOrForeignChunksFailAndTheHeadAloneGivesEmptyLists) {
    const Bytes head = MissionHead();
    ASSERT_EQ(head.size(), 29u);
    Bytes magic = head;
    magic[3] ^= 0x80;
    const struct {
        const char *what;
        Bytes data;
        int ok;
    } cases[] = {
        {"29 bytes", head, 1},
        {"28 bytes", Bytes(head.begin(), head.end() - 1), 0},
        {"4 bytes", Bytes(head.begin(), head.begin() + 4), 0},
        {"another magic", magic, 0},
        {"version 9", MissionHead(9), 0},
        {"version 11", MissionHead(11), 0},
    };
    for (const auto &c : cases) {
        Mission mission;
        EXPECT_EQ(mission.Load(c.data), c.ok) << c.what;
        if (c.ok) {
            // The chunk ends before the first count, and that is still a success: the three lists
            // are simply empty.
            for (uint32_t list = 0; list < 3; ++list)
                EXPECT_EQ(MapMissionGetCount(&mission.m, list), 0u) << c.what;
            EXPECT_EQ(mission.m.viewPos[2], -3.0f);
            EXPECT_EQ(mission.m.viewDir[2], 0.8f);
        }
    }
}

TEST(MapMission, ListsReadTheirPointsAndAnglesInRadians) {
    Bytes b = MissionHead();
    // Each list starts with a 16-bit count, and the lists follow one another without padding, so
    // an entry of the wrong size here would shift everything after it.
    Put16(&b, 3);
    PutPlaced(&b, 100, -200, 127, 7);
    PutPlaced(&b, -5, 6, -127, 0xFFFFFFFF);
    PutPlaced(&b, 0, 0, 0, 0);
    Put16(&b, 1);
    PutPlaced(&b, 1, 2, 64, 3);
    // The third list has another layout: two floats for each point, 8 bytes, with no angle and no
    // value. Both read back as zero below.
    Put16(&b, 2);
    PutF(&b, 1.5f);
    PutF(&b, -2.5f);
    PutF(&b, 0.25f);
    PutF(&b, 8.0f);
    Mission mission;
    ASSERT_EQ(mission.Load(b), 1);
    ASSERT_EQ(MapMissionGetCount(&mission.m, 0), 3u);
    const MapMissionPoint *p = MapMissionGetPoint(&mission.m, 0, 0);
    EXPECT_EQ(p->x, 100.0f);
    EXPECT_EQ(p->y, -200.0f);
    // The angle byte counts steps of pi / 127, so 127 is half a turn and -127 half a turn the
    // other way. 64 gives 64 * 0.02473695, about 1.583.
    EXPECT_NEAR(p->angle, 3.1416f, 1e-4f);
    EXPECT_EQ(p->value, 7u);
    EXPECT_NEAR(MapMissionGetPoint(&mission.m, 0, 1)->angle, -3.1416f, 1e-4f);
    EXPECT_EQ(MapMissionGetPoint(&mission.m, 0, 1)->value, 0xFFFFFFFFu);
    // An index equal to the count gives null, so callers can test for the end of a list; a list
    // number above 2 asserts instead.
    EXPECT_EQ(MapMissionGetPoint(&mission.m, 0, 3), nullptr);
    EXPECT_NEAR(MapMissionGetPoint(&mission.m, 1, 0)->angle, 64 * 0.02473695f, 1e-6f);
    ASSERT_EQ(MapMissionGetCount(&mission.m, 2), 2u);
    const MapMissionPoint *q = MapMissionGetPoint(&mission.m, 2, 1);
    EXPECT_EQ(q->x, 0.25f);
    EXPECT_EQ(q->y, 8.0f);
    EXPECT_EQ(q->angle, 0.0f);
    EXPECT_EQ(q->value, 0u);
    EXPECT_ASSERTS(MapMissionGetCount(&mission.m, 3));
    EXPECT_ASSERTS(MapMissionGetPoint(&mission.m, 3, 0));
}

// A list whose entries run past the end adds nothing, but its count is
// consumed: the next list is read from right after that count.
TEST(MapMission, AListThatDoesNotFitAddsNothingAndTheNextStartsAfterItsCount) {
    Bytes b = MissionHead();
    // After this count 17 bytes are left (2 + 13 + 2), fewer than the 65 it asks for. Reading goes
    // on right behind the count, so the next two bytes announce list 1's single entry, and the
    // last two are list 2's count of 0.
    Put16(&b, 5);  // list 0: five entries announced, 65 bytes, not there
    Put16(&b, 1);  // read as list 1's count
    PutPlaced(&b, 9, 8, 0, 42);
    Put16(&b, 0);  // list 2
    Mission mission;
    ASSERT_EQ(mission.Load(b), 1);
    EXPECT_EQ(MapMissionGetCount(&mission.m, 0), 0u);
    ASSERT_EQ(MapMissionGetCount(&mission.m, 1), 1u);
    EXPECT_EQ(MapMissionGetPoint(&mission.m, 1, 0)->value, 42u);
    EXPECT_EQ(MapMissionGetCount(&mission.m, 2), 0u);

    // A count cut in half reads as no list at all.
    Bytes cut = MissionHead();
    // One byte is left where a count needs two. Nothing is read from it, and the load still
    // succeeds.
    cut.push_back(1);
    Mission half;
    EXPECT_EQ(half.Load(cut), 1);
    EXPECT_EQ(MapMissionGetCount(&half.m, 0), 0u);
}

TEST(MapMission, ANewMissionHasOneZeroPointPerListAndTheDefaultView) {
    Mission mission;
    // Unlike loading a bare head, which leaves the lists empty, creating a mission puts one point
    // in each, so index 0 is valid in all three.
    MapMissionCreate(&mission.m);
    for (uint32_t list = 0; list < 3; ++list) {
        ASSERT_EQ(MapMissionGetCount(&mission.m, list), 1u);
        const MapMissionPoint *p = MapMissionGetPoint(&mission.m, list, 0);
        EXPECT_EQ(p->x + p->y + p->angle, 0.0f);
        EXPECT_EQ(p->value, 0u);
    }
    EXPECT_EQ(mission.m.viewPos[2], -7000.0f);
    EXPECT_EQ(mission.m.viewDir[1], 1.0f);
}
