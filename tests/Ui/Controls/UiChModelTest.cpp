// The character model view over the generated world's composite data and
// part models (the composites landed with the composite models): rebuilds
// in place and anew, the rows of random idles, the fade, slot-wise
// equipping with two-handed weapons, the weapon idle rows over a model of
// letter sequences, the default outfit's corrections and the shared lights.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiChModelApi.h"

namespace chmodel_test {

// A file that cannot be opened gives an empty vector and no error, so a caller that depends on the
// content has to check for that itself.
std::vector<uint8_t> WorldFile(const std::string &name) {
    std::ifstream in(std::string(VdWorldgenDir()) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The items the tests hand out: id -> data.
std::map<uint32_t, ItCliItemData> g_items;
// Null for an unknown id. The pointer stays good while other items are added, since map entries do
// not move, but clearing g_items ends it.
const ItCliItemData *ItemSource(uint32_t id) {
    const auto found = g_items.find(id);
    return found == g_items.end() ? nullptr : &found->second;
}
// Answers the composite code from the same table as ItemSource, so both sides see one item alike.
// An unknown id returns 0 and leaves out untouched.
uint32_t CpsItem(uint32_t id, CpsItemData *out) {
    const ItCliItemData *d = ItemSource(id);
    if (!d)
        return 0;
    *out = CpsItemData{d->file, d->holdKind, d->colorPart, d->dye, d->word2, d->flags};
    return 1;
}

// Each value is encoded into its own field of the appearance word and joined with the others; the
// fields not named here stay 0.
uint32_t Appearance(uint32_t profession, uint32_t sex, uint32_t height = 0) {
    return CharAppearanceEncodeField(3, profession) | CharAppearanceEncodeField(6, sex) |
           CharAppearanceEncodeField(5, height);
}

class UiChModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        // These caches outlive a single test, so they are emptied before this one puts in its
        // files as well as after it.
        MdlCacheResetForTest();
        ModelResetForTest();
        CpsResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        // Put opens its files with a null archive, which means the default one, so this has to
        // come before PutWorld.
        FileSetDefaultArchive(archive);
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField, .itemGetData = CpsItem});
        CpsSetColorTablesForTest(nullptr, nullptr);
        AgCliSetItemDataSource(ItemSource);
        g_items.clear();
        PutWorld();
    }
    void TearDown() override {
        AgCliSetItemDataSource(nullptr);
        CpsResetForTest();
        // Counted after the composites have let go of their models and before the model and cache
        // resets, so it shows what the test itself left open.
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "an instance was left open";
        ModelResetForTest();
        MdlCacheResetForTest();
        // The default is withdrawn before the archive is closed, so file calls never reach a
        // closed handle through it.
        FileSetDefaultArchive(nullptr);
        // TearDown also runs when SetUp stopped at a failed assertion, and then the archive may
        // still be null.
        if (archive)
            HandleClose(HandleOf(archive));
        GrRecordedDeviceClose(device);
    }
    // Writes stream 0 of the file into the default archive. The ASSERT leaves only this function:
    // the caller goes on, with the failure recorded.
    static void Put(uint32_t id, const std::vector<uint8_t> &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
    }
    static void PutWorld() {
        Put(kMdlCompositeFileId, WorldFile("13290"));
        // The composite file has to be stored and loaded first, since its records name the files
        // that are copied next.
        CpsDataLoad(kMdlCompositeFileId);
        uint32_t count = 0;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        // Record 0 is skipped. Words 1 to 11 of the others are file ids, with 0 for no file.
        for (uint32_t id = 1; id < count; ++id)
            for (uint32_t w = 1; w <= 11; ++w)
                if (const uint32_t f = records[id].words[w]) {
                    Put(f, WorldFile(std::to_string(f)));
                    // The files of words 1 and 6 are models and also go through MdlBloat; a file
                    // of any other word comes with a companion stored under the next id, f + 1.
                    if (w == 1 || w == 6) {
                        const std::vector<uint8_t> model = WorldFile(std::to_string(f));
                        MdlBloat(f, static_cast<uint32_t>(model.size()), model.data(), nullptr);
                    } else {
                        Put(f + 1, WorldFile(std::to_string(f + 1)));
                    }
                }
    }
    // A model of the given sequence ids, written by the idles script.
    HModel IdlesModel(const std::vector<uint32_t> &ids) {
        // The script takes the output path and then the sequence ids in decimal. Each call writes
        // the same idles.mdl, so a test that calls this twice replaces the first file.
        std::string command = std::string(VdSystemPython()) + " " +
                              VdSourcePath("/tests/Ui/Controls/ui_chmodel_idles.py") + " " + dir.Path() + "/idles.mdl";
        for (uint32_t id : ids)
            command += " " + std::to_string(id);
        const CommandRun run = RunCommand(command);
        EXPECT_EQ(run.status, 0) << run.output;
        // Reached even when the script failed, because the check above does not stop; callers
        // therefore test the model for null before they use it.
        return ModelCreate(ProgramPath(dir.Path() + "/idles.mdl").c_str(), Vec3{}, 0, nullptr);
    }
    static const MdlSequenceState &Playing(HModel model) { return MdlInstanceOf(model)->current; }
    static void Settle(UiChModel *m) {
        // Works off the composite queue in at most ten rounds, so a queue that never empties
        // cannot hang the test.
        for (int i = 0; i < 10 && CpsQueueLengthForTest(); ++i)
            CpsUpdate(0);
        // A step of no time: the character takes up the finished composite while seqTime stays
        // where it was, which lets callers expect exact times afterwards.
        UiChModelUpdate(m, 0.0f, nullptr);
    }

    TempDir dir;
    HArchive archive = nullptr;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

TEST_F(UiChModelTest, AnAcceptedAppearanceKeepsTheCompositeAndARefusedOneStartsAnew) {
    UiChModel *m = UiChModelCreate();
    // The tests take one reference right after creation and give it back at the end; that release
    // frees the character and what it carries.
    UiChModelAddRef(m);
    EXPECT_EQ(m->sequences[1].count, 1u);
    EXPECT_EQ(m->sequences[1].data[0], UiChModelLetterSequence('u')) << "row 1 starts with the letter u";
    UiChModelSetAppearance(m, Appearance(1, 0));
    ASSERT_NE(m->composite, nullptr);
    ASSERT_NE(m->model, nullptr);
    Settle(m);
    // Gives the running sequence a time other than 0, so that going on and starting again can be
    // told apart below.
    UiChModelUpdate(m, 0.25f, nullptr);
    const HComposite composite = m->composite;
    const HModel model = m->model;
    const float time = m->seqTime;
    EXPECT_FLOAT_EQ(time, 0.25f);

    UiChModelSetAppearance(m, Appearance(1, 0, 3));  // another height: the composite takes it
    EXPECT_EQ(m->composite, composite);
    EXPECT_EQ(m->model, model);
    EXPECT_EQ(m->seqTime, time) << "the running sequence goes on";

    UiChModelSetAppearance(m, Appearance(1, 1));  // another sex: a new composite
    EXPECT_NE(m->model, model);
    EXPECT_EQ(m->seqTime, 0.0f) << "a new idle from its beginning";
    EXPECT_EQ(m->drawList.count, 0u);
    UiChModelRelease(m);
}

// A prop from the archive rides on the character: only once there is a
// model to carry it, a missing file attaches nothing, a second prop is
// refused, and the character's last release lets the prop go (the fixture
// counts the live instances).
TEST_F(UiChModelTest, APropFromTheArchiveJoinsTheCharactersModels) {
    constexpr uint32_t kProp = 990001, kMissing = 990002;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Ui/Controls/ui_chmodel_idles.py") + " " + dir.Path() +
                                      "/prop.mdl 1");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(dir.Path() + "/prop.mdl", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> prop((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(prop.empty());
    Put(kProp, prop);
    uint32_t error = 0;
    // The prop is stored twice, as the plain file and as its bloated stream, here with the same
    // bytes in both.
    HFile bloated = FileOpenStream(nullptr, kProp, kMdlStreamBloated, kFileWrite, &error);
    ASSERT_NE(bloated, nullptr);
    EXPECT_TRUE(FileWrite(bloated, prop.data(), uint32_t(prop.size())));
    HandleClose(HandleOf(bloated));

    UiChModel *m = UiChModelCreate();
    UiChModelAddRef(m);
    UiChModelAttachProp(m, kProp);
    EXPECT_EQ(m->prop, nullptr) << "no model to carry it yet";
    // Put straight into the field, so the character now owns this model and the release at the end
    // closes it.
    m->model = IdlesModel({UiChModelLetterSequence('u')});  // a model to carry it, no composite needed
    ASSERT_NE(m->model, nullptr);
    UiChModelAttachProp(m, kMissing);
    EXPECT_EQ(m->prop, nullptr) << "a missing file attaches nothing";
    UiChModelAttachProp(m, kProp);
    ASSERT_NE(m->prop, nullptr);
    EXPECT_TRUE(ModelIsLoaded(m->prop));
    const HModel first = m->prop;
    // The second attempt must assert and also leave the prop as it was, with no further instance
    // opened.
    EXPECT_ASSERTS(UiChModelAttachProp(m, kProp));
    EXPECT_EQ(m->prop, first) << "the first prop stays";
    UiChModelRelease(m);
}

TEST_F(UiChModelTest, EmptyRowsPlayRowOneAndAFadedCharacterDrawsNothing) {
    // A character model over a model of idles (no composite needed to play).
    const auto id = UiChModelLetterSequence;
    UiChModel *m = UiChModelCreate();
    UiChModelAddRef(m);
    // The model has to hold every sequence the rows below can choose, or nothing would play.
    m->model = IdlesModel({id('u'), id('t'), 0x7F6FAA22});
    ASSERT_NE(m->model, nullptr);
    struct Case {
        // Rows 0 and 2 are empty and fall back to row 1, whose single entry is the letter u, so
        // the random choice has one possible result. Row 3 has a sequence of its own. The flags
        // reach the model unchanged.
        uint32_t row, flags, want;
    } const table[] = {{0, 2, id('u')}, {2, 0, id('u')}, {3, 2, 0x7F6FAA22}, {1, 0, id('u')}};
    for (const Case &t : table) {
        SCOPED_TRACE(t.row);
        UiChModelPlayRandom(m, t.row, t.flags);
        ASSERT_NE(Playing(m->model).sequence, nullptr);
        EXPECT_EQ(Playing(m->model).sequence->id, t.want);
        EXPECT_EQ(Playing(m->model).flags, t.flags);
        EXPECT_FLOAT_EQ(m->seqDuration, 0.5f);
        EXPECT_EQ(m->seqTime, 0.0f);
    }
    // Row 1 is replaced while row 0 stays empty: the fallback is looked up at each play and is not
    // a copy made when the character was created.
    const uint32_t t = id('t');
    UiChModelSetSequences(m, 1, 1, &t);
    UiChModelPlayRandom(m, 0, 0);
    EXPECT_EQ(Playing(m->model).sequence->id, t) << "an empty row follows row 1 as it is now";

    CArray<HGrModel> list;
    UiChModelUpdate(m, 0.1f, &list);
    EXPECT_GT(list.count, 0u) << "a shown character hands out its graphics models";
    m->alphaTarget = 0.0f;
    // Full alpha 1 less 4 x 0.1 gives 0.6. The next step of a whole second would take off 4 and
    // has to stop at the target, 0.
    UiChModelUpdate(m, 0.1f, nullptr);
    EXPECT_NEAR(m->alpha, 0.6f, 1e-6) << "4 units a second";
    UiChModelUpdate(m, 1.0f, nullptr);
    EXPECT_EQ(m->alpha, 0.0f) << "never past the target";
    const float before = m->seqTime;
    // Emptied first, so the count afterwards is what this one update added.
    ArrayTruncate(&list, 0);
    UiChModelUpdate(m, 0.5f, &list);
    EXPECT_EQ(list.count, 0u) << "a faded character is not drawn";
    EXPECT_FLOAT_EQ(m->seqTime, before + 0.5f) << "its time still runs";
    UiChModelRelease(m);
}

TEST_F(UiChModelTest, ATwoHandedMainHandEmptiesTheOffHand) {
    UiChModel *m = UiChModelCreate();
    UiChModelAddRef(m);
    UiChModelSetAppearance(m, Appearance(1, 0));
    Settle(m);
    g_items[11] = ItCliItemData{900001, 24, 0, 0, 0, 0x200000};  // two-handed
    g_items[12] = ItCliItemData{900002, 5, 0, 0, 0, 0};          // one-handed
    g_items[13] = ItCliItemData{900003, 1, 0, 0, 0, 0};          // an off-hand item
    struct Case {
        const char *what;
        uint32_t main, off, changed;
        uint32_t wantMain, wantOff;
    } const table[] = {
        {"one-handed: both hands", 12, 13, 0, 12, 13},
        {"two-handed, the main hand changed", 11, 13, 0, 11, 0},
        {"two-handed, the off hand changed", 11, 13, 1, 11, 0},
        {"an unknown item is an empty hand", 99, 13, 0, 0, 13},
    };
    for (const Case &t : table) {
        SCOPED_TRACE(t.what);
        // Both hands are emptied before each case, so nothing left by the case before can pass for
        // a result.
        UiChModelSetSlotItem(m, 0, 0);
        UiChModelSetSlotItem(m, 0, 1);
        // Written past UiChModelSetSlotItem on purpose: when only the off hand is changed below,
        // that one call finds the two-handed item already noted for the main hand. It must then
        // put item 11 into the composite's main hand and leave the off hand empty.
        m->slotItems[0] = t.main;
        UiChModelSetSlotItem(m, t.changed ? t.off : t.main, t.changed);
        // With the main hand changed first, the off-hand item is offered afterwards as well, and a
        // two-handed main hand must still keep it out.
        if (!t.changed)
            UiChModelSetSlotItem(m, t.off, 1);
        EXPECT_EQ(CpsGetSlotItem(m->composite, 0), t.wantMain);
        EXPECT_EQ(CpsGetSlotItem(m->composite, 1), t.wantOff);
    }
    // Flag bits empty slots 4, 7 and 8 whatever they hold.
    g_items[20] = ItCliItemData{900004, 0, 0, 0, 0, 0};
    // Indexed by slot: item 20 lies in slots 4, 7 and 8, the others are empty.
    const uint32_t items[kUiChModelSlots] = {0, 0, 0, 0, 20, 0, 0, 20, 20};
    // First without flags, to show that the item does get into all three slots; otherwise the
    // zeros further down would prove nothing.
    for (uint32_t slot : {4u, 7u, 8u})
        UiCharModelSetItem(m->composite, m->model, items, nullptr, slot, 0);
    for (uint32_t slot : {4u, 7u, 8u})
        EXPECT_EQ(CpsGetSlotItem(m->composite, slot), 20u);
    // Bit 0x1 empties slot 4, 0x4 slot 7 and 0x8 slot 8. The item array still names item 20, so
    // the zero comes from the flag alone.
    const uint32_t flagFor[] = {0x1, 0x4, 0x8};
    const uint32_t slots[] = {4, 7, 8};
    for (int i = 0; i < 3; ++i) {
        UiCharModelSetItem(m->composite, m->model, items, nullptr, slots[i], flagFor[i]);
        EXPECT_EQ(CpsGetSlotItem(m->composite, slots[i]), 0u) << slots[i];
    }
    UiChModelRelease(m);
}

TEST_F(UiChModelTest, TheHeldItemsTypeChoosesTheWeaponIdleRow) {
    // The model has t, h and u (and c): row 1 "stuhbcr" finds t first, row
    // 0 "usthbcr" u, row 10 "yhcwsur" h; a model without any plays 0.
    const auto id = UiChModelLetterSequence;
    const HModel model = IdlesModel({id('t'), id('h'), id('u'), id('c')});
    ASSERT_NE(model, nullptr);
    // Only the second value, the hold kind, differs between the three items, so it alone decides
    // the row.
    g_items[1] = ItCliItemData{1, 24, 0, 0, 0, 0};
    g_items[2] = ItCliItemData{1, 35, 0, 0, 0, 0};
    g_items[3] = ItCliItemData{1, 7, 0, 0, 0, 0};
    struct Case {
        uint32_t item, fast;
        char letter;
        uint32_t flags;
    } const table[] = {{1, 0, 't', 0x10}, {2, 1, 'h', 0x12}, {3, 0, 'u', 0x10}, {0, 0, 'u', 0x10}};
    // Item 0 has no data and ends on row 0 like the kind 7 of item 3. A fast idle adds 0x2 to the
    // flags, 0x10 becoming 0x12.
    for (const Case &t : table) {
        SCOPED_TRACE(t.item);
        UiCharModelPlayWeaponIdle(model, t.item, t.fast);
        ASSERT_NE(Playing(model).sequence, nullptr);
        EXPECT_EQ(Playing(model).sequence->id, id(t.letter));
        EXPECT_EQ(Playing(model).flags, t.flags);
    }
    EXPECT_EQ(UiChModelWeaponIdleRow(24), 1u);
    EXPECT_EQ(id('k'), id('j')) << "letters share codes";
    // A code is 0x30000000 plus a multiple of 0x3E46F23 plus a small addend: 23 times and 21 for
    // z. The question mark, which is no letter, gives the multiple 1 and the addend 0.
    EXPECT_EQ(id('z'), 0x30000000u + 23u * 0x3E46F23u + 21u);
    EXPECT_EQ(id('?'), 0x33E46F23u);
    // No character holds this model, so the test closes it itself.
    HandleClose(HandleOf(model));
}

TEST_F(UiChModelTest, TheDefaultOutfitCorrectsWhatTheSummaryGetsWrong) {
    UiChModel *m = UiChModelCreate();
    UiChModelAddRef(m);
    EXPECT_EQ(UiChModelSetDefaultEquipment(m, 9, 14), 0u) << "nothing without a composite";
    UiChModelSetAppearance(m, Appearance(1, 0));
    EXPECT_EQ(UiChModelSetDefaultEquipment(m, 1, 14), 0u);
    // The result is a set of bits, one per correction: campaign 1 is taken as given, while 0 and
    // 15 are each replaced and reported.
    EXPECT_EQ(UiChModelSetDefaultEquipment(m, 0, 14), kUiChModelCampaignReplaced);
    EXPECT_EQ(UiChModelSetDefaultEquipment(m, 15, 14), kUiChModelCampaignReplaced);
    // A profession above 10, as a stored appearance may hold.
    m->appearance = Appearance(14, 0);
    EXPECT_EQ(UiChModelSetDefaultEquipment(m, 7, 14), kUiChModelCampaignReplaced | kUiChModelProfessionUnknown);
    UiChModelRelease(m);
}

// Counts by walking the zone's own list, so it sees the lights that are really placed. The zone
// must not be null.
uint32_t ZoneLights(HGrLightZone zone) {
    CGrLightZone *z = GrLightZoneFromHandle(zone);
    uint32_t n = 0;
    for (GrLightPlace *p = ListFirst(&z->lights); p; p = ListNext(&z->lights, p))
        ++n;
    return n;
}

TEST_F(UiChModelTest, TheSecondLightUserMakesNoLightsAndTheAlternativeMaterialsHalveThem) {
    // The lights are counted by users: the first acquire makes the zone with its two lights, the
    // second only adds a user, and the zone is gone after the second release.
    UiCharModelLightsAcquire();
    const HGrLightZone zone = UiCharModelLightZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(ZoneLights(zone), 2u);
    const GrLightPlace *first = ListFirst(&GrLightZoneFromHandle(zone)->lights);
    ASSERT_NE(first, nullptr);
    // Kept as a plain number, because this zone is given up before the halved light is made and
    // compared with it.
    const float full = first->light->color[2];
    UiCharModelLightsAcquire();
    EXPECT_EQ(UiCharModelLightZone(), zone);
    EXPECT_EQ(ZoneLights(zone), 2u) << "the second user shares them";
    UiCharModelLightsRelease();
    EXPECT_EQ(UiCharModelLightZone(), zone) << "one user left";
    UiCharModelLightsRelease();
    EXPECT_EQ(UiCharModelLightZone(), nullptr);

    // The variant is set while nobody uses the lights: they are made on the first acquire, so a
    // later change would not show in a zone that is already shared.
    ModelSetMaterialVariant(1);
    UiCharModelLightsAcquire();
    const float half = ListFirst(&GrLightZoneFromHandle(UiCharModelLightZone())->lights)->light->color[2];
    // Without this a black light would satisfy the half check, 0 being half of 0.
    EXPECT_GT(full, 0.0f);
    EXPECT_NEAR(half, full * 0.5f, 1e-4f);
    UiCharModelLightsRelease();
    // The variant is global and would halve the lights of whatever test runs next.
    ModelSetMaterialVariant(0);
}

}  // namespace chmodel_test
