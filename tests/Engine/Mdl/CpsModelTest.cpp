// Composites over a temporary archive of generated models on the recording
// graphics back end: the equipment slot rules (queueing, link slots, dyes,
// costume overrides), the scale of held items by the character's height,
// the non-player-character composite's hue and scale from the client
// state's tables, and the current composite's reference.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgInt.h"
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

// The skeleton and the sword are written from the same cube model, so tests can tell them apart by
// their ids and slots but not by their shape.
constexpr uint32_t kSkeletonId = 900200;
constexpr uint32_t kSwordId = 900201;   // a part model in the archive
constexpr uint32_t kTwinId = 900202;    // a skeleton that geometry can be combined into
constexpr uint32_t kAbsentId = 900299;  // never written

// Items by id: file, hold kind, colour part, dye, carried word, flags.
std::map<uint32_t, CpsItemData> g_items;

// The map is read on every call, so a test can change an entry and see the new values as soon as
// the item is read again.
uint32_t ItemData(uint32_t itemId, CpsItemData *out) {
    const auto it = g_items.find(itemId);
    if (it == g_items.end())
        return 0;
    *out = it->second;
    return 1;
}

// The least forms' tables through the agent module's own queries, adapted
// as the main routine does.
uint32_t AgentItemData(uint32_t itemId, CpsItemData *out) {
    const ItCliItemData *item = ItCliItemGetData(itemId);
    if (!item)
        return 0;
    *out = CpsItemData{item->file, item->holdKind, item->colorPart, item->dye, item->word2, item->flags};
    return 1;
}

// For the tests that build characters from agents, in place of the item query alone that SetUp
// installs. The queries named ForTest answer from the tables given to AgCliSetTablesForTest, so
// those have to be set before a composite is created.
const CpsClientQueries kAgentQueries{
    .enumCompositeData = AgCliEnumCompositeIdsForTest,
    .agentGetHue = AgCliAgentHueForTest,
    .agentGetCharacterData = AgCliAgentCharacterDataForTest,
    .getCharacterData = AgCliCharacterDataForTest,
    .appearanceDecodeField = CharAppearanceDecodeField,
    .itemGetData = AgentItemData,
    .getInstanceType = MsCliGetInstanceType,
    .guildGetEmblem = nullptr,
};

// A missing file gives an empty vector, which SetUp turns into a failure.
std::vector<uint8_t> ReadModel(const std::string &name) {
    std::ifstream in(std::string(VdWorldgenDir()) + "/models/" + name + ".mdl", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A composite of a character with a profession, for costume overrides.
class ProfessionComposite : public CICompositeMonster {
public:
    explicit ProfessionComposite(uint32_t profession) : m_profession(profession) {}
    // The profession decides whether a costume overrides the slots it covers.
    uint32_t GetProfession() override { return m_profession; }

private:
    uint32_t m_profession;
};

// Each test has its own archive, recording device and caches. The composites built in a test have
// to be closed by the end of it, because TearDown counts the model instances that are still alive.
class CpsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        // The caches are emptied first, so that a model loaded by an earlier test under the same
        // id cannot stand in for the file written here.
        MdlCacheResetForTest();
        ModelResetForTest();
        CpsResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        const std::vector<uint8_t> cube = ReadModel("cube");
        ASSERT_FALSE(cube.empty());
        for (uint32_t id : {kSkeletonId, kSwordId})
            for (uint8_t stream : {0, 2})
                Put(id, stream, cube);
        const std::vector<uint8_t> twin = ReadModel("twin");
        ASSERT_FALSE(twin.empty());
        for (uint8_t stream : {0, 2})
            Put(kTwinId, stream, twin);
        // The map is shared by all tests and some of them change it, so it is filled anew each
        // time. The hold kind in the second field decides the link slots: 5 takes the first, 32
        // takes the first two, and 0 takes none.
        g_items = {
            {1, {kSwordId, 5, 0, 0, 0, 0}},         // one hand: link slot 0
            {2, {kSwordId, 32, 0, 0, 0, 0}},        // two hands: link slots 0 and 1
            {3, {kSwordId, 0, 0, 0, 0, 0}},         // not held
            {4, {kAbsentId, 1, 0, 0, 0, 0}},        // its model not downloaded
            {7, {0x7000, 0, 3, 11, 0, 0}},          // a costume
            {8, {0x8000, 0, 4, 12, 0, 0}},          // costume headgear
        };
        // Only the item query is set here and the others stay null, so tests that need agents have
        // to install kAgentQueries instead.
        CpsSetClientQueries(CpsClientQueries{.itemGetData = ItemData});
    }
    void TearDown() override {
        // The composites go first because they hold model instances; only then can the count of
        // live instances be expected to be 0. The caches are cleared next, while the archive and
        // the device still exist, and the device is closed last.
        CpsResetForTest();
        AgCliSetTablesForTest(nullptr);
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "an instance was left open";
        ModelResetForTest();
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrRecordedDeviceClose(device);
    }
    static void Put(uint32_t id, uint8_t stream, const std::vector<uint8_t> &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // Makes a composite of the skeleton alone, with geometry 0. The model comes back as a
    // reference of the caller's own and is closed here; the composite keeps the model alive for
    // itself.
    static HComposite Simple() {
        HModel model = nullptr;
        float scale = 0;
        HComposite c = CpsCreate(kSkeletonId, 0, Vec3{}, &model, &scale);
        EXPECT_EQ(scale, 1.0f);
        EXPECT_NE(model, nullptr);
        HandleClose(HandleOf(model));
        return c;
    }
    // The object is built by hand because its class is defined in this test. Its model has an
    // empty name and thus no file behind it. After CpsHandleCreate the object belongs to the
    // handle, so Close is all the cleaning up it needs.
    static HComposite WithProfession(uint32_t profession) {
        auto *c = new ProfessionComposite(profession);
        c->model = ModelCreate(u"", Vec3{}, 0, nullptr);
        return CpsHandleCreate(c);
    }
    static void Close(HComposite c) { HandleClose(HandleOf(c)); }

    TempDir dir;
    HArchive archive = nullptr;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

TEST_F(CpsModelTest, EquipmentSlotRules) {
    HComposite h = Simple();
    CIComposite *c = CpsObjectOf(h);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(HandleGetRecord(HandleOf(h))->typeName, "HComposite");
    // The steps build on each other and cannot be reordered. A link source names the equipment
    // slot shown there, and 9 means none. Item 2 in slot 1 takes link slots 0 and 1 and so pushes
    // out slot 0's item. Slot 2 then takes link slot 1, giving {1, 2, 9, 9}, and emptying slot 1
    // clears both.
    struct Step {
        const char *what;
        uint32_t slot, item, dye;
        uint32_t queued;           // queue length right after the change
        uint8_t sources[4];        // link sources after the build
        bool slot0Model, slot1Model;
    } const steps[] = {
        {"a one-handed item links on slot 0", 0, 1, 0, 1, {0, 9, 9, 9}, true, false},
        {"the same item with the same dye queues nothing", 0, 1, 0, 0, {0, 9, 9, 9}, true, false},
        {"a new dye rebuilds the link slot", 0, 1, 5, 1, {0, 9, 9, 9}, true, false},
        {"a two-handed item fills both hands", 1, 2, 0, 1, {1, 1, 9, 9}, false, true},
        {"an item not held links nothing", 3, 3, 0, 0, {1, 1, 9, 9}, false, true},
        {"a model not downloaded leaves its link slot empty", 2, 4, 0, 1, {1, 2, 9, 9}, false, true},
        {"removing the two-handed item empties both hands", 1, 0, 0, 1, {9, 9, 9, 9}, false, false},
        {"an empty slot emptied again changes nothing", 1, 0, 0, 0, {9, 9, 9, 9}, false, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        CpsSetSlotItem(h, s.slot, s.item, s.dye);
        // The queue has to be looked at before CpsUpdate, which builds what is waiting and empties
        // it.
        EXPECT_EQ(CpsQueueLengthForTest(), s.queued);
        EXPECT_EQ(CpsGetSlotItem(h, s.slot), s.item);
        CpsUpdate(0);
        EXPECT_EQ(CpsQueueLengthForTest(), 0u) << "a built composite leaves the queue";
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(c->linkSources[k], s.sources[k]) << "link slot " << k;
        for (uint32_t slot : {0u, 1u}) {
            // Each call hands out a reference of its own, which must be closed here or TearDown
            // would count the instance as left open.
            HModel part = CpsGetSlotModel(h, slot);
            EXPECT_EQ(part != nullptr, slot == 0 ? s.slot0Model : s.slot1Model) << "slot " << slot;
            if (part)
                HandleClose(HandleOf(part));
        }
    }
    EXPECT_EQ(c->partModels[0], nullptr);
    EXPECT_EQ(c->partModels[1], nullptr);

    // A custom dye marks the colour as the player's.
    EXPECT_EQ(c->slots[0].dye, 5u);
    EXPECT_EQ(c->slots[0].flags & kCpsItemCustomColor, kCpsItemCustomColor);
    EXPECT_ASSERTS(CpsSetSlotItem(h, kCpsSlotCount, 1, 0));
    // A null handle stands for the current composite, and none has been set here.
    EXPECT_ASSERTS(CpsGetSlotItem(nullptr, 0)) << "no current composite";
    Close(h);
}

TEST_F(CpsModelTest, ItemsHeldScaleWithTheCharactersHeight) {
    // Heights are set through the composite model's scale over the height
    // of its file.
    struct Case {
        // The heights 48 to 96 leave an item at its own size, 100 and 120 enlarge it to 1.2, and
        // 36 and 40 shrink it to 0.8. The values 48 and 96 are there to show that both ends still
        // belong to the middle range.
        float height, partScale;
    } const table[] = {{60, 1.0f}, {48, 1.0f}, {96, 1.0f}, {120, 1.2f}, {36, 0.8f}, {84, 1.0f}, {100, 1.2f},
                       {40, 40.0f / 72}};
    for (const Case &t : table) {
        SCOPED_TRACE(t.height);
        HComposite h = Simple();
        HModel model = CpsGetModel(h);
        float radius = 0, top = 0, bottom = 0;
        ModelGetExtents(model, 0, &radius, &top, &bottom);
        // The height is the divisor two lines below, so a model without any would give no usable
        // scale.
        ASSERT_GT(top - bottom, 0.0f);
        // For a file 20 units high a height of 60 means a scale of 3. This has to come before
        // CpsUpdate, which works out the part's scale while building it.
        ModelSetScale(model, t.height / (top - bottom));
        CpsSetSlotItem(h, 0, 1, 0);
        CpsUpdate(0);
        HModel part = CpsGetSlotModel(h, 0);
        ASSERT_NE(part, nullptr);
        // The last row holds 40 / 72, about 0.56, and is compared as 0.8, the smallest scale a
        // part may get.
        EXPECT_NEAR(ModelGetScale(part), t.partScale < 0.8f ? 0.8f : t.partScale, 1e-6);
        HandleClose(HandleOf(part));
        HandleClose(HandleOf(model));
        Close(h);
    }
}

TEST_F(CpsModelTest, CostumesOverrideTheSlotsTheyCoverOnlyForAProfession) {
    // Costume row 2 has part 0 = the costume's file in column 0; headgear
    // row 3 holds the headgear's file in column 0.
    static const uint32_t costume[2][10][4] = {
        {},
        {{0x7000, 0x7101, 0x7102, 0x7103}, {}, {0x7200, 0x7201, 0x7202, 0x7203}},
    };
    // The first entry of a row identifies the item, here by its file 0x8000, and the entry for the
    // wearer's profession gives the file to show. Profession 3 is expected to take entry 2, so
    // 0x8302.
    static const uint32_t headgear[3][10] = {{}, {}, {0x8000, 0, 0x8302}};
    const CpsCostumeTablesForTest tables{2, costume, 3, headgear};
    CpsSetCostumeTablesForTest(&tables);

    // The same two items on a composite without a profession come first, with the tables already
    // installed. The zeros therefore come from the missing profession and not from missing tables.
    HComposite base = Simple();
    CpsSetSlotItem(base, kCpsSlotCostume, 7, 0);
    CpsSetSlotItem(base, kCpsSlotHeadgear, 8, 0);
    for (uint32_t s = 0; s < kCpsSlotCount; ++s)
        EXPECT_EQ(CpsObjectOf(base)->overrides[s], 0u) << "no profession, no override: slot " << s;
    Close(base);

    HComposite h = WithProfession(3);
    CIComposite *c = CpsObjectOf(h);
    g_items[20] = {0x5555, 0, 0, 0, 0, 0};  // a chest item under the costume
    // The chest item goes on before the costume, so that the costume has to cover a slot that is
    // in use and give it back later.
    CpsSetSlotItem(h, 5, 20, 0);
    CpsSetSlotItem(h, kCpsSlotCostume, 7, 0);
    // Profession 3 takes the costume row's entry 2, whose four columns go to slots 5, 3, 6 and 2
    // in that order.
    struct Covered {
        uint32_t slot, file;
    } const covered[] = {{5, 0x7200}, {3, 0x7201}, {6, 0x7202}, {2, 0x7203}};
    for (const Covered &k : covered) {
        EXPECT_EQ(c->overrides[k.slot], k.file) << "slot " << k.slot;
        EXPECT_EQ(c->slots[k.slot].file, k.file) << "slot " << k.slot;
        EXPECT_EQ(c->slots[k.slot].flags & kCpsOverrideFlags, kCpsOverrideFlags);
        // Slot 5 holds an item with dye 0, so the 11 can only have come from the costume, item 7,
        // as does the colour part 3.
        EXPECT_EQ(c->slots[k.slot].dye, 11u) << "the costume's dye";
        EXPECT_EQ(c->slots[k.slot].colorPart, 3u);
    }
    // The slot's item id is left alone under an override, and it is what the slot is read from
    // again when the costume comes off.
    EXPECT_EQ(c->itemIds[5], 20u) << "the item under the costume stays";
    CpsSetSlotItem(h, kCpsSlotHeadgear, 8, 0);
    EXPECT_EQ(c->overrides[4], 0x8302u);
    EXPECT_EQ(c->slots[4].dye, 12u) << "the headgear's dye";

    // Taking the costume off shows the chest item again.
    CpsSetSlotItem(h, kCpsSlotCostume, 0, 0);
    for (const Covered &k : covered)
        EXPECT_EQ(c->overrides[k.slot], 0u) << "slot " << k.slot;
    // The file and the cleared flags are those of item 20, so nothing of the override is left in
    // the slot.
    EXPECT_EQ(c->slots[5].file, 0x5555u);
    EXPECT_EQ(c->slots[5].flags, 0u);

    // A changed item is read again, under its override.
    g_items[8].dye = 40;
    // Changing the map is not noticed by itself; this call makes the composites read the item
    // again. The headgear sits in slot 8 and also colours slot 4 through its override, so both
    // must show the new dye while slot 4 keeps the override's file.
    CpsItemChanged(8);
    EXPECT_EQ(c->slots[8].dye, 40u);
    EXPECT_EQ(c->slots[4].dye, 40u);
    EXPECT_EQ(c->slots[4].file, 0x8302u);
    Close(h);
}

TEST_F(CpsModelTest, NonPlayerCharactersTakeHueAndScaleFromTheClientState) {
    // The two sets of words differ in the fifth one, where 0x4 marks an agent that is built from
    // composites.
    static const uint32_t flat[8] = {0, 0, 0, 0, 0};
    static const uint32_t composite[8] = {0, 0, 0, 0, 0x4};
    static const uint32_t nineIds[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The top byte of the hue word is the scale in percent, so 150 gives 1.5. The bits below it
    // carry the hue shift, as 0x20 does for agent 14.
    static const AgCliAgentForTest agents[] = {
        {11, 100u << 24, flat, nullptr, 0},                 // scale 100: untouched
        {12, 150u << 24, flat, nullptr, 0},                 // scale 150
        {13, 0, nullptr, nullptr, 0},                       // no hue word at all
        {14, 100u << 24 | 0x20, flat, nullptr, 0},          // a hue shift, no skin
        {15, 100u << 24, composite, nineIds, 9},            // more ids than fit
    };
    // Class 7 uses the twin model, because agent 15 needs a skeleton that geometry can be combined
    // into.
    static const AgCliDefinitionForTest definitions[] = {{7, {kTwinId, 0}}};
    static const AgCliTablesForTest tables{agents, 5, definitions, 1, nullptr, 0, 0};
    AgCliSetTablesForTest(&tables);
    CpsSetClientQueries(kAgentQueries);

    // The file id in the message is kTwinId in hexadecimal: 900202 is dbc6a. For agent 15 nine ids
    // are offered where only seven are taken, and the composite is still made.
    struct Case {
        uint32_t agent;
        float reported, modelScale;
        const char *log;
    } const cases[] = {
        {11, 1.0f, 1.0f, ""},
        {12, 1.5f, 1.5f, ""},
        {13, 1.0f, 1.0f, ""},
        {14, 1.0f, 1.0f,
         "Monster class 7 specifies a hue shift but model does not use MODEL_TEX_BLITID_SKIN.  FileId=dbc6a.\n"},
        {15, 1.0f, 1.0f,
         "CharCliCharacterEnumCompositeData() returned more than 7 composite ids and the model geometry was "
         "truncated.\n"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.agent);
        LogCapture log;
        HModel model = nullptr;
        float scale = 0;
        HComposite h = CpsMonsterCreate(t.agent, 7, Vec3{}, &model, &scale);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(scale, t.reported);
        EXPECT_NEAR(ModelGetScale(model), t.modelScale, 1e-6);
        // The ids of the truncated list name no files here: only the first
        // line is the composite's.
        const std::string lines = log.Take();
        // With an empty log find returns npos, and adding 1 wraps it round to 0. The result is
        // then an empty string, which is what the quiet cases expect.
        EXPECT_EQ(lines.substr(0, lines.find('\n') + 1), t.log);
        HandleClose(HandleOf(model));
        Close(h);
    }
    // With no definition at all the model is the placeholder.
    HComposite h = CpsMonsterCreate(11, 99, Vec3{}, nullptr, nullptr);
    // Class 99 is not in the definitions, yet a composite with a model handle comes back; only its
    // model is not loaded. Null is accepted for both outputs.
    HModel model = CpsGetModel(h);
    EXPECT_EQ(ModelIsLoaded(model), 0u);
    HandleClose(HandleOf(model));
    Close(h);
}

TEST_F(CpsModelTest, ChangedItemsAreReadAgainAndSlotsReportTheirPartsFileFlags) {
    HComposite h = Simple();
    CIComposite *c = CpsObjectOf(h);
    CpsSetSlotItem(h, 0, 1, 0);
    CpsUpdate(0);
    HModel part = CpsGetSlotModel(h, 0);
    ASSERT_NE(part, nullptr);
    // The flags are those of the file behind the part model, so the slot must have been built by
    // CpsUpdate before they can be asked for.
    EXPECT_EQ(CpsGetSlotClassFlags(h, 0), ModelGetFileFlags(part));
    EXPECT_EQ(CpsGetSlotClassFlags(h, 3), 0u) << "an empty slot";
    HandleClose(HandleOf(part));

    // No slot holds item 2, so a change to it must queue nothing, even though item 1's new dye is
    // already waiting in the map.
    g_items[1].dye = 9;
    CpsItemChanged(2);  // another item: nothing to do
    EXPECT_EQ(CpsQueueLengthForTest(), 0u);
    CpsItemChanged(1);
    EXPECT_EQ(c->slots[0].dye, 9u);
    EXPECT_EQ(CpsQueueLengthForTest(), 1u) << "the slot's link slot is rebuilt";
    EXPECT_EQ(c->linkDirty, 1u);
    CpsUpdate(0);
    EXPECT_ASSERTS(CpsItemChanged(0));
    Close(h);
}

TEST_F(CpsModelTest, AgentsBuiltFromCompositesGiveTheirGeometry) {
    static const uint32_t plain[8] = {0, 0, 0, 0, 0};
    static const uint32_t composite[8] = {0, 0, 0, 0, 0x4};
    static const uint32_t ids[2] = {kSwordId, kSkeletonId};
    // Both agents carry the same two ids, so only the 0x4 in the second one's words can make the
    // difference.
    static const AgCliAgentForTest agents[] = {{21, 0, plain, ids, 2}, {22, 0, composite, ids, 2}};
    static const AgCliTablesForTest tables{agents, 2, nullptr, 0, nullptr, 0, 0};
    AgCliSetTablesForTest(&tables);
    CpsSetClientQueries(kAgentQueries);
    HModel model = nullptr;
    HComposite h = CpsCreate(kTwinId, 0, Vec3{}, &model, nullptr);
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    CpsSetGeometryFromAgent(h, 21);
    EXPECT_EQ(ModelIsLoaded(model), 1u) << "an agent not built from composites changes nothing";
    CpsSetGeometryFromAgent(h, 22);
    // An uncached mesh belongs to this instance alone, so combining geometry into it leaves other
    // users of the twin file untouched.
    EXPECT_EQ(MdlInstanceOf(model)->mesh->cached, 0u) << "the model has a combined mesh of its own now";
    // Agent 0 is refused, and so is a null handle while there is no current composite.
    EXPECT_ASSERTS(CpsSetGeometryFromAgent(h, 0));
    EXPECT_ASSERTS(CpsSetGeometryFromAgent(nullptr, 22));
    HandleClose(HandleOf(model));
    Close(h);
}

TEST_F(CpsModelTest, TheWorldsPartsExpandLoadAndMakeAComposite) {
    // The generated world's data file names part files that the generator
    // wrote beside it: every geometry expands and loads, every texture
    // file and its half-resolution companion is there.
    const std::string folder = std::string(VdWorldgenDir()) + "/";
    // The generator names each file by its id in decimal. A missing one gives an empty vector,
    // which the checks below report.
    auto bytes = [&](uint32_t id) {
        std::ifstream in(folder + std::to_string(id), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    Put(kMdlCompositeFileId, 0, bytes(kMdlCompositeFileId));
    CpsDataLoad(kMdlCompositeFileId);
    uint32_t count = 0;
    const CompositeRecord *records = CpsDataGetRecords(&count);
    ASSERT_GE(count, 11u);
    // Id 0 is never a composite, so the loop starts at 1 and covers at least ten records.
    for (uint32_t id = 1; id < count; ++id) {
        SCOPED_TRACE(id);
        const CompositeRecord &r = records[id];
        // These words are texture file ids, and 0 means that the composite has no such texture.
        // The half-resolution companion has the next id.
        for (uint32_t word : {2u, 4u, 7u, 9u})
            if (r.words[word]) {
                EXPECT_FALSE(bytes(r.words[word]).empty());
                EXPECT_FALSE(bytes(r.words[word] + 1).empty()) << "the half-resolution companion";
            }
        const uint32_t geometry = r.words[1];
        ASSERT_NE(geometry, 0u);
        EXPECT_EQ(r.words[6], geometry);
        const std::vector<uint8_t> file = bytes(geometry);
        ASSERT_FALSE(file.empty());
        // The expansion below works straight from the bytes, but ModelCreate reads the archive, so
        // the file has to be put there first. The composite at the end of the test depends on
        // these files too.
        Put(geometry, 0, file);
        EXPECT_EQ(MdlBloat(geometry, static_cast<uint32_t>(file.size()), file.data(), nullptr), 1);
        if (id == 1)
            continue;  // the skeleton has no mesh
        char16_t name[3];
        FileIdToName(geometry, name);
        HModel part = ModelCreate(name, Vec3{}, 0, nullptr);
        EXPECT_EQ(ModelIsLoaded(part), 1u);
        HandleClose(HandleOf(part));
    }
    // The skeleton's own list and a body part make a composite.
    uint32_t n = 0;
    // The first argument picks the kind of list, the other two are race 0 and profession 1. Each
    // list must hold exactly one id, which is what allows taking entry 0 below.
    const uint16_t *skeletons = CpsGetCompositeList(kCpsListSkeleton, 0, 1, &n);
    ASSERT_EQ(n, 1u);
    const uint16_t *body = CpsGetCompositeList(3, 0, 1, &n);
    ASSERT_EQ(n, 1u);
    // Word 1 of a record is its geometry file: the skeleton's becomes the base model, and the
    // body's is the geometry added to it.
    HComposite h = CpsCreate(CpsDataGetRecord(skeletons[0])->words[1], CpsDataGetRecord(body[0])->words[1], Vec3{},
                             nullptr, nullptr);
    HModel model = CpsGetModel(h);
    EXPECT_NE(model, nullptr);
    HandleClose(HandleOf(model));
    Close(h);
}

TEST_F(CpsModelTest, TheCurrentCompositeLivesOnItsOwnReference) {
    HComposite h = Simple();
    CIComposite *c = CpsObjectOf(h);
    // Setting the current composite takes a reference of its own, so closing the test's handle
    // next must not destroy the object. The raw pointer c stays usable until CpsReleaseAll.
    CpsSetCurrent(h);
    Close(h);
    EXPECT_EQ(CpsCurrent(), c) << "the current composite outlives its handle";
    EXPECT_EQ(CpsObjectOf(nullptr), c);
    // The handle is closed by now, so the item is set on the object directly.
    c->SetSlotItem(0, 1, 0);
    CpsUpdate(0);
    ASSERT_NE(c->partModels[0], nullptr);
    // This drops the last reference and c must not be touched after it. The checks that follow ask
    // the module and the instance count instead.
    CpsReleaseAll();
    EXPECT_EQ(CpsCurrent(), nullptr);
    EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "the composite and its part models are gone";
}

}  // namespace
