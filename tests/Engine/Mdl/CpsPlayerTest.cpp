// Player composites over the generated world's composite data file and part
// models: the asset search and its substitution, the height scale, a data
// file without any body, and the equipment record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

std::vector<uint8_t> WorldFile(const std::string &name) {
    std::ifstream in(std::string(VdWorldgenDir()) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two colours in every set of the colour tables.
const DyeRecord kColors[2] = {{{128, 64, 10, 64, 128}}, {{100, 70, 20, 60, 120}}};
const DyeRecord *TwoColors(uint32_t, uint32_t, uint32_t, uint32_t *count) {
    *count = 2;
    return kColors;
}

uint32_t Appearance(uint32_t race, uint32_t sex, uint32_t profession, uint32_t height) {
    return CharAppearanceEncodeField(4, race) | CharAppearanceEncodeField(6, sex) |
           CharAppearanceEncodeField(3, profession) | CharAppearanceEncodeField(5, height);
}

class CpsPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        MdlCacheResetForTest();
        ModelResetForTest();
        CpsResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField});
        CpsSetColorTablesForTest(TwoColors, TwoColors);
    }
    void TearDown() override {
        CpsResetForTest();
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "an instance was left open";
        ModelResetForTest();
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrRecordedDeviceClose(device);
    }
    static void Put(uint32_t id, const std::vector<uint8_t> &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // The world's data file and every file it names.
    static void PutWorld() {
        Put(kMdlCompositeFileId, WorldFile("13290"));
        CpsDataLoad(kMdlCompositeFileId);
        uint32_t count = 0;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        for (uint32_t id = 1; id < count; ++id)
            for (uint32_t w = 1; w <= 11; ++w)
                if (const uint32_t f = records[id].words[w]) {
                    Put(f, WorldFile(std::to_string(f)));
                    if (w == 1 || w == 6) {
                        const std::vector<uint8_t> model = WorldFile(std::to_string(f));
                        MdlBloat(f, static_cast<uint32_t>(model.size()), model.data(), nullptr);
                    } else {
                        Put(f + 1, WorldFile(std::to_string(f + 1)));
                    }
                }
    }

    TempDir dir;
    HArchive archive = nullptr;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

TEST_F(CpsPlayerTest, ARaceWithoutAssetsIsReplacedByTheNextThatHasThem) {
    PutWorld();
    struct Case {
        uint32_t race;
        const char *log;
    } const cases[] = {
        // The world's file has one race row: race 1 finds nothing, nor race
        // 2, and race 0 has everything.
        {1, "Composite: Missing skeleton [race 1, sex 0, profession 1]\n"
            "Composite: Substituting [race 0, sex 0, profession 1]\n"},
        // A race past the tables (the word comes from the server) is looked
        // for from the first race, without a failed assertion.
        {3, "Composite: Missing skeleton [race 3, sex 0, profession 1]\n"
            "Composite: Substituting [race 0, sex 0, profession 1]\n"},
        {0, ""},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.race);
        LogCapture log;
        HModel model = nullptr;
        float scale = 0;
        HComposite h = CpsPlayerCreate(0, 0, Appearance(t.race, 0, 1, 0), Vec3{}, &model, &scale);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(HandleGetRecord(HandleOf(h))->typeName, "HCompositePlayer");
        EXPECT_EQ(log.Take(), t.log);
        for (int frame = 0; frame < 10 && CpsQueueLengthForTest(); ++frame)
            CpsUpdate(0);
        EXPECT_EQ(CpsQueueLengthForTest(), 0u) << "every texture arrived";
        HandleClose(HandleOf(model));
        HandleClose(HandleOf(h));
    }
}

TEST_F(CpsPlayerTest, HeightScalesByProfessionSexAndTheHeightField) {
    PutWorld();
    // Field 5 is signed: 8 reads as -8 (shortest), 7 the tallest.
    struct Case {
        uint32_t profession, sex, field;
        float scale;
    } const table[] = {
        {1, 0, 0, 0.97f + 8 * 0.16f / 15}, {1, 0, 8, 0.97f}, {1, 0, 7, 1.13f},
        {3, 0, 0, 0.87f + 8 * 0.16f / 15}, {1, 1, 7, 1.07f}, {3, 1, 8, 0.81f},
    };
    for (const Case &t : table) {
        SCOPED_TRACE(testing::Message() << t.profession << " " << t.sex << " " << t.field);
        float scale = 0;
        HModel model = nullptr;
        HComposite h = CpsPlayerCreate(0, 1, Appearance(0, t.sex, t.profession, t.field), Vec3{}, &model, &scale);
        EXPECT_NEAR(scale, t.scale, 1e-5);
        EXPECT_NEAR(ModelGetScale(model), t.scale, 1e-5);
        float again = 0;
        EXPECT_EQ(CpsPlayerSetAppearance(h, Appearance(0, t.sex, t.profession, (t.field + 1) & 15), &again), 1u);
        EXPECT_NE(again, t.scale) << "a new height scales again";
        EXPECT_EQ(CpsPlayerSetAppearance(h, Appearance(0, t.sex ^ 1, t.profession, t.field), nullptr), 0u)
            << "another sex needs another composite";
        HandleClose(HandleOf(model));
        HandleClose(HandleOf(h));
    }
}

TEST_F(CpsPlayerTest, WithoutAnyBodyTheCompositeStandsOnThePlaceholder) {
    // A data file of lists only: no skeleton anywhere.
    std::ifstream in(std::string(VdWorldgenDir()) + "/composite/lists_only.bin", std::ios::binary);
    Put(kMdlCompositeFileId, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    CpsDataLoad(kMdlCompositeFileId);
    LogReader *reader = LogReaderCreate(0);
    HModel model = nullptr;
    HComposite h = CpsPlayerCreate(0, 0, Appearance(0, 0, 2, 0), Vec3{}, &model, nullptr);
    std::vector<std::pair<uint32_t, std::u16string>> lines;
    uint32_t level = 0;
    while (const char16_t *line = LogReaderNext(reader, &level))
        lines.emplace_back(level, line);
    LogReaderDestroy(reader);
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [](const auto &l) { return l.second == u"Failed to find any composite assets"; });
    ASSERT_NE(found, lines.end());
    EXPECT_EQ(found->first, 2u) << "a warning: downloaded data, no failed assertion";
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ModelIsLoaded(model), 0u);
    CpsUpdate(0);
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(h));
}

TEST_F(CpsPlayerTest, EquipmentRecordListsCompositeItemsInSlotOrder) {
    PutWorld();
    HComposite h = CpsPlayerCreate(0, 1, Appearance(0, 0, 1, 0), Vec3{}, nullptr, nullptr);
    CIComposite *c = CpsObjectOf(h);
    // Slot records laid by hand: slots are visited 4, 2, 6, 3, 5.
    c->slots[2] = CompositeSlot{500, 0, 0, 21, 0, kCpsItemComposite | kCpsItemCustomColor};  // part 0: 43
    c->slots[4] = CompositeSlot{400, 0, 7, 22, 0, kCpsItemComposite};                        // not custom: 0
    c->slots[6] = CompositeSlot{600, 0, 9, 23, 0, 0};                                        // not composite
    c->slots[5] = CompositeSlot{700, 0, 5, 24, 0, kCpsItemComposite | kCpsItemCustomColor};
    uint32_t record[17];
    ASSERT_EQ(CpsGetEquipment(h, record), 1u);
    const uint32_t expected[17] = {Appearance(0, 0, 1, 0), 3, 400, 500, 700, 0, 0, 22, 21, 24, 0, 0, 0, 43, 5, 0, 0};
    EXPECT_EQ(std::vector<uint32_t>(record, record + 17), std::vector<uint32_t>(expected, expected + 17));
    for (CompositeSlot &s : c->slots)
        s = CompositeSlot{};
    HandleClose(HandleOf(h));
    ASSERT_EQ(CpsGetEquipment(nullptr, record), 0u) << "no current composite";
    EXPECT_EQ(std::vector<uint32_t>(record, record + 17), std::vector<uint32_t>(17, 0u));
}

struct PlayerState {
    uint32_t geometry = 0, texture = 0, count = 0;
    uint32_t combined[16] = {};
    std::vector<uint32_t> Combined() const { return std::vector<uint32_t>(combined, combined + count); }
};

PlayerState StateOf(HComposite h) {
    PlayerState s;
    CpsPlayerStateForTest(h, &s.geometry, &s.texture, s.combined, &s.count);
    return s;
}

void Build(HComposite) {
    for (int frame = 0; frame < 10 && CpsQueueLengthForTest(); ++frame)
        CpsUpdate(0);
}

TEST_F(CpsPlayerTest, AppearanceChangesRebuildOnlyWhatTheyTouch) {
    PutWorld();
    const uint32_t start = Appearance(0, 0, 1, 0);
    HComposite h = CpsPlayerCreate(0, 1, start, Vec3{}, nullptr, nullptr);
    Build(h);
    ASSERT_EQ(StateOf(h).geometry, 0u);
    struct Case {
        const char *what;
        uint32_t field, value;
        uint32_t geometry, texture;
    } const table[] = {
        {"hair colour: face and hair re-coloured, nothing combined", 1, 1, 0, 0x5},
        {"face: combined again", 0, 1, 0x1, 0x1},
        {"hair style: combined again", 2, 1, 0x4, 0x4},
        {"skin colour: every texture painted again, nothing combined", 7, 1, 0, 0xFFFF},
    };
    uint32_t word = start;
    for (const Case &t : table) {
        SCOPED_TRACE(t.what);
        word = (word & ~CharAppearanceEncodeField(t.field, 0xFF)) | CharAppearanceEncodeField(t.field, t.value);
        EXPECT_EQ(CpsPlayerSetAppearance(h, word, nullptr), 1u);
        const PlayerState s = StateOf(h);
        EXPECT_EQ(s.geometry, t.geometry);
        EXPECT_EQ(s.texture, t.texture);
        Build(h);
    }
    EXPECT_EQ(CpsPlayerSetAppearance(h, word, nullptr), 1u) << "the same word changes nothing";
    EXPECT_EQ(CpsQueueLengthForTest(), 0u);
    HandleClose(HandleOf(h));
}

TEST_F(CpsPlayerTest, ItemsReplaceTheirBodyPartUnlessTheyKeepIt) {
    PutWorld();
    HComposite h = CpsPlayerCreate(0, 1, Appearance(0, 0, 1, 0), Vec3{}, nullptr, nullptr);
    Build(h);
    const std::vector<uint32_t> body = StateOf(h).Combined();
    ASSERT_EQ(body.size(), 6u) << "face, hair and four body parts";
    // The world's records: 2..5 the body parts (positions 3, 6, 4, 5), 9 a
    // chest item of position 3, 10 a helm of position 4 that keeps its part.
    const uint32_t chest = CpsDataGetRecord(9)->words[1], helm = CpsDataGetRecord(10)->words[1];
    const uint32_t part3 = CpsDataGetRecord(2)->words[1], part4 = CpsDataGetRecord(4)->words[1];
    CpsSetItem(h, 9, 0, 0);
    CpsSetItem(h, 10, 0, 0);
    Build(h);
    const std::vector<uint32_t> dressed = StateOf(h).Combined();
    auto has = [&](uint32_t file) { return std::find(dressed.begin(), dressed.end(), file) != dressed.end(); };
    EXPECT_TRUE(has(chest));
    EXPECT_FALSE(has(part3)) << "the chest item hides the part under it";
    EXPECT_TRUE(has(helm));
    EXPECT_TRUE(has(part4)) << "the helm is shown beside its part";
    EXPECT_EQ(dressed.size(), 7u);

    // Another profession's item is refused with a warning.
    LogCapture log;
    HComposite other = CpsPlayerCreate(0, 1, Appearance(0, 0, 2, 0), Vec3{}, nullptr, nullptr);
    CpsSetItem(other, 9, 0, 0);
    EXPECT_NE(log.Take().find("Composite item 9 is not compatible with character profession 2\n"), std::string::npos);
    HandleClose(HandleOf(other));
    HandleClose(HandleOf(h));
}

uint32_t SlotItem(uint32_t itemId, CpsItemData *out) {
    // Items 100 + n are composite items of the world's record n.
    if (itemId < 100)
        return 0;
    *out = CpsItemData{itemId - 100, 0, 0, 0, 0, kCpsItemComposite};
    return 1;
}

TEST_F(CpsPlayerTest, MasksAndSharedHeadPositionsDecideWhatIsCombined) {
    PutWorld();
    CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField, .itemGetData = SlotItem});
    HComposite h = CpsPlayerCreate(0, 1, Appearance(0, 0, 1, 0), Vec3{}, nullptr, nullptr);
    Build(h);
    // The world's records 11 (a hair item, position 2) and 12 (position 1).
    const uint32_t hood = CpsDataGetRecord(11)->words[1], mask = CpsDataGetRecord(12)->words[1];
    const uint32_t hair = CpsDataGetRecord(7)->words[1], part3 = CpsDataGetRecord(2)->words[1];
    auto combined = [&] {
        Build(h);
        return StateOf(h).Combined();
    };
    auto has = [](const std::vector<uint32_t> &list, uint32_t file) {
        return std::find(list.begin(), list.end(), file) != list.end();
    };
    CpsSetSlotItem(h, 4, 111, 0);
    CpsSetSlotItem(h, 3, 112, 0);
    std::vector<uint32_t> list = combined();
    EXPECT_TRUE(has(list, hood));
    EXPECT_TRUE(has(list, mask));
    EXPECT_FALSE(has(list, hair)) << "the hood replaces the hair";

    // Taking the hood off also takes off the item of position 1.
    CpsSetSlotItem(h, 4, 0, 0);
    list = combined();
    EXPECT_FALSE(has(list, hood));
    EXPECT_FALSE(has(list, mask));
    EXPECT_TRUE(has(list, hair));

    // Hiding a base part leaves it out; showing it again brings it back.
    CpsSetPartMasks(h, 0, 1u << 3, 0, 0);
    EXPECT_FALSE(has(combined(), part3));
    CpsSetPartMasks(h, 1u << 3, 0, 0, 0);
    EXPECT_TRUE(has(combined(), part3));
    EXPECT_ASSERTS(CpsSetPartMasks(nullptr, 0, 0, 0, 0));
    HandleClose(HandleOf(h));
}

// Items of the server whose composite the data file does not describe.
uint32_t HostileItem(uint32_t itemId, CpsItemData *out) {
    switch (itemId) {
    case 50:  // a composite item without a file
        *out = CpsItemData{0, 0, 0, 0, 0, kCpsItemComposite};
        return 1;
    case 51:  // a composite item whose composite has no record
        *out = CpsItemData{999, 0, 0, 0, 0, kCpsItemComposite};
        return 1;
    case 52:  // not a composite item at all
        *out = CpsItemData{9, 0, 0, 0, 0, 0};
        return 1;
    default:
        return SlotItem(itemId, out);
    }
}

// A look or an item that the composite data file holds no face, hair or
// record for comes from the server: the composite shows less, logs a
// warning and goes on, never a failed assertion.
TEST_F(CpsPlayerTest, LooksAndItemsWithoutRowsShowLessAndAssertNothing) {
    PutWorld();
    CpsSetClientQueries(
        CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField, .itemGetData = HostileItem});
    HComposite h = CpsPlayerCreate(0, 1, Appearance(0, 0, 1, 0), Vec3{}, nullptr, nullptr);
    Build(h);
    const size_t dressed = StateOf(h).Combined().size();
    struct Case {
        const char *what;
        void (*act)(HComposite);
        const char *log;
    } const table[] = {
        // The first face of the second row: the world's file has one race row.
        {"a face of a row the file has no faces for",
         [](HComposite c) {
             ASSERT_GT(ConstCharGetStyleCount(0, 1, 1, 0), 0u);
             const uint32_t face = ConstCharGetStyleCount(0, 0, 1, 0);
             CpsPlayerSetAppearance(c, Appearance(0, 0, 1, 0) | CharAppearanceEncodeField(0, face), nullptr);
         },
         "Composite: no faces in row 1 for profession 1"},
        {"a composite item the file has no record of", [](HComposite c) { CpsSetItem(c, 999, 0, 0); },
         "Composite 999 has no record in the composite data file"},
        {"an equipped composite item without a file", [](HComposite c) { CpsSetSlotItem(c, 2, 50, 0); },
         "Composite: item 50 in slot 2 has no composite file"},
        {"an equipped item whose composite has no record", [](HComposite c) { CpsSetSlotItem(c, 3, 51, 0); },
         "Composite 999 has no record in the composite data file"},
        {"a mannequin's item that is no composite",
         [](HComposite) {
             HModel model = CpsCreateItemModel(52);
             EXPECT_NE(model, nullptr) << "the empty model stands in";
             HandleClose(HandleOf(model));
         },
         "Item 52 is not a composite item"},
    };
    for (const Case &t : table) {
        SCOPED_TRACE(t.what);
        LogCapture log;
        t.act(h);
        Build(h);
        EXPECT_NE(log.Take().find(t.log), std::string::npos);
    }
    EXPECT_GE(StateOf(h).Combined().size(), dressed - 1) << "the rest of the body is still combined";
    HandleClose(HandleOf(h));
}

// The world's player composite, built and placed as a character avatar
// places its model (facing a slant, altitude growing towards negative z),
// stands upright inside its cylinder: every combined vertex within the
// skeleton's radius of the position and between the ground and the top.
TEST_F(CpsPlayerTest, TheWorldsPlayerCompositeStandsUprightInItsCylinder) {
    PutWorld();
    const Vec3 at{500.0f, -300.0f, -40.0f};
    HModel model = nullptr;
    float scale = 0;
    HComposite h = CpsPlayerCreate(0, 0, Appearance(0, 0, 1, 0), at, &model, &scale);
    ASSERT_NE(model, nullptr);
    Build(h);
    EXPECT_TRUE(ModelIsLoaded(model)) << "the parts were combined, not the placeholder kept";
    ModelSetPositionUp(model, at, Vec3{0.6f, 0.8f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f});
    MdlInstance *I = MdlInstanceOf(model);
    float radius = 0, top = 0, bottom = 0;
    ModelGetExtents(model, 0, &radius, &top, &bottom);
    ModelUpdateTransforms(I, false);
    const GrTransform m = *GrTransGetTop(GR_TRANS_MODEL);
    float highest = 1e30f, lowest = -1e30f;
    uint32_t vertices = 0;
    for (const MdlGeosetView &g : I->mesh->geosets)
        for (uint32_t v = 0; v < g.vertexCount; ++v, ++vertices) {
            float p[3];
            memcpy(p, g.vertices + size_t(v) * g.vertexSize, sizeof p);
            float w[3];
            for (uint32_t r = 0; r < 3; ++r)
                w[r] = m.m[r][0] * p[0] + m.m[r][1] * p[1] + m.m[r][2] * p[2] + m.m[r][3];
            EXPECT_LE(std::hypot(w[0] - at.x, w[1] - at.y), radius * scale + 0.01f) << "vertex " << vertices;
            highest = std::min(highest, w[2]);
            lowest = std::max(lowest, w[2]);
        }
    EXPECT_EQ(vertices, 48u) << "face, hair and four body parts, a cross of two quads each";
    EXPECT_NEAR(lowest, at.z, 0.01f) << "the feet on the position";
    EXPECT_NEAR(highest, at.z + bottom * scale, 3.0f * scale) << "the head at the skeleton's top, the hair above it";
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(h));
}

// The program's own colour tables hold colours for the races the composite
// data has (race 0 of the world's file) and the professions with choices
// there: the world's players (race 0, sex 0, professions 1 and 2 and the
// others with choices) build their bodies without a substitute or the
// placeholder.
TEST_F(CpsPlayerTest, TheBuiltInColourTablesServeTheWorldsPlayers) {
    PutWorld();
    CpsSetColorTablesForTest(nullptr, nullptr);
    for (uint32_t profession = 1; profession <= 6; ++profession) {
        SCOPED_TRACE(profession);
        LogCapture log;
        HModel model = nullptr;
        float scale = 0;
        HComposite h = CpsPlayerCreate(0, 0, CharAppearanceEncodeField(3, profession), Vec3{}, &model, &scale);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(log.Take(), "") << "no missing asset, no substitute";
        Build(h);
        EXPECT_TRUE(ModelIsLoaded(model)) << "the parts were combined, not the placeholder kept";
        HandleClose(HandleOf(model));
        HandleClose(HandleOf(h));
    }
}

}  // namespace
