// Mannequins: the look dresses a figure at the stored placement, a later
// placement waits for the next look, the items' files go to the downloader,
// only figures within 5000 units are drawn, and indices from the server past
// the table are logged and dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Avatar/AvFxInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::AvModelFixture;

// Hooks installed in g_avFx write what a mannequin's look asks for into one shared record, and the
// tests compare that record with the figure's model, position and draw list. A placement is only
// stored; the look that follows reads it, builds the figure, sets its items and requests their
// files. SetUp clears the record before each test, and the hooks stay installed until the map has
// been left.
struct Dressing {
    std::vector<uint32_t> appearances;
    std::vector<uint32_t> items;  // id, dye, colour part
    std::vector<uint32_t> downloads;
    std::vector<uint32_t> downloadFlags;
};
// A function-local static lets the hooks reach the record without capturing anything, but it
// outlives a test and so needs the reset in SetUp.
Dressing &Dressed() {
    static Dressing d;
    return d;
}

class AvMannequins : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        if (HasFatalFailure())
            return;
        AvFixture::SetUp();
        Dressed() = Dressing{};
        // The hook returns a real model at the position it is given, so instance counts and
        // positions can be checked, along with an empty composite handle.
        g_avFx.playerComposite = [](uint32_t flags, uint32_t detail, uint32_t appearance, const Vec3 &at,
                                    HModel *model, float *scale) {
            EXPECT_EQ(flags, 2u);
            EXPECT_EQ(detail, 0u);
            Dressed().appearances.push_back(appearance);
            *model = ModelCreate(
                ProgramPath(std::string(VdWorldgenDir()) + "/models/sounding.mdl").c_str(), at, 0, nullptr);
            *scale = 1.0f;
            return HComposite{};
        };
        g_avFx.setItem = [](HComposite, uint32_t id, uint32_t dye, uint32_t part) {
            Dressed().items.insert(Dressed().items.end(), {id, dye, part});
        };
        // Adding 1000 keeps file ids apart from item ids: item 11 must turn up as download 1011.
        g_avFx.manifestAdd = [](uint32_t count, const uint32_t *ids, CArray<uint32_t> *manifest) {
            for (uint32_t i = 0; i < count; ++i)
                ArrayPush(manifest, ids[i] + 1000);  // one file of each item
        };
        // One flags entry is stored per call, so the length of downloadFlags also tells how many
        // requests were made.
        g_avFx.download = [](uint32_t count, const uint32_t *files, uint32_t flags) {
            Dressed().downloads.insert(Dressed().downloads.end(), files, files + count);
            Dressed().downloadFlags.push_back(flags);
        };
    }
    void TearDown() override {
        AvFixture::TearDown();  // the map leave shuts the mannequins down
        // The queries are put back only after the map leave, which still runs with the hooks in
        // place.
        AvFxQueriesReset();
        CloseModels();
    }
    // Needs a figure, so a look must have been set for this index first.
    static Vec3 PositionOf(uint32_t index) {
        return MdlInstanceOf(MannequinGetModel(index))->position;
    }
    static uint32_t DrawnNear(const Vec3 &point) {
        CArray<HGrModel> list;
        MannequinDrawNear(point, &list);
        return list.count;
    }
};

TEST_F(AvMannequins, ALookDressesTheFigureWhereItWasPlacedAndALaterPlacementWaits) {
    const float at[3] = {100, 200, -5}, facing[2] = {0, 1};
    MannequinPlace(7, at, facing);
    EXPECT_FALSE(MannequinGetModel(7)) << "no figure before a look";
    const uint32_t items[5] = {11, 0, 13, 14, 15}, dyes[5] = {1, 2, 3, 4, 5}, parts[5] = {6, 7, 8, 9, 10};
    // Count 3 covers ids 11, 0 and 13. The zero id is skipped without shifting the other arrays,
    // so 13 keeps dye 3 and part 8.
    AvMannequinSet(7, 0xABCD, 3, items, dyes, parts);
    ASSERT_TRUE(MannequinGetModel(7));
    EXPECT_EQ(Dressed().appearances, std::vector<uint32_t>{0xABCD});
    EXPECT_EQ(Dressed().items, (std::vector<uint32_t>{11, 1, 6, 13, 3, 8})) << "three items, the empty slot skipped";
    EXPECT_EQ(Dressed().downloads, (std::vector<uint32_t>{1011, 1013}));
    EXPECT_EQ(Dressed().downloadFlags, std::vector<uint32_t>{16});
    // The hook reported scale 1.0, so the 2.5 is applied by the mannequin code itself.
    EXPECT_EQ(ModelGetScale(MannequinGetModel(7)), 2.5f);
    EXPECT_EQ(PositionOf(7).x, 100.0f);
    EXPECT_EQ(PositionOf(7).y, 200.0f);

    const float moved[3] = {-300, 50, 0};
    MannequinPlace(7, moved, facing);
    EXPECT_EQ(PositionOf(7).x, 100.0f) << "the figure stays until the next look";
    // The count is cut to the five slots, of which slot 1 is empty. Four more triples join the
    // first two, giving 18 entries.
    AvMannequinSet(7, 0xABCD, 9, items, dyes, parts);  // more items than the message holds: five
    EXPECT_EQ(PositionOf(7).x, -300.0f);
    EXPECT_EQ(Dressed().items.size(), (2 + 4) * 3u) << "four of the five set the second time";
    EXPECT_EQ(MdlLiveInstanceCount(), 1u) << "the old figure is released";
}

TEST_F(AvMannequins, OnlyFiguresWithin5000UnitsAreDrawnAndReleasedOnesNever) {
    const uint32_t none[5] = {};
    const float facing[2] = {1, 0};
    const struct {
        // The limit is exclusive and measured in all three axes: (3000, 3000, 3000) is about 5196
        // away and left out, (-3000, 0, 3999) about 4999.2 and drawn.
        Vec3 at;
        uint32_t drawn;
    } rows[] = {{{0, 0, 0}, 1}, {{4999, 0, 0}, 1}, {{5000, 0, 0}, 0}, {{3000, 3000, 3000}, 0}, {{-3000, 0, 3999}, 1}};
    for (const auto &row : rows) {
        const float at[3] = {row.at.x, row.at.y, row.at.z};
        MannequinPlace(5, at, facing);
        AvMannequinSet(5, 1, 0, none, none, none);
        // Only presence is compared, so the number of list entries a figure adds does not matter.
        EXPECT_EQ(DrawnNear(Vec3{0, 0, 0}) > 0, row.drawn != 0) << row.at.x << " " << row.at.y << " " << row.at.z;
        AvMannequinShow(5, 0);
        // Measured from the figure's own position, distance cannot be the reason for the empty
        // list.
        EXPECT_EQ(DrawnNear(row.at), 0u) << "released";
    }
    EXPECT_EQ(MdlLiveInstanceCount(), 0u);
}

TEST_F(AvMannequins, IndicesPastTheTableAreLoggedAndDropped) {
    const uint32_t none[5] = {};
    const float at[3] = {0, 0, 0}, facing[2] = {1, 0};
    LogCapture log;
    AvMannequinSet(64, 1, 0, none, none, none);
    MannequinPlace(200, at, facing);
    // The largest unsigned value would pass as -1 in a signed comparison, so it is tried as well.
    AvMannequinShow(0xFFFFFFFF, 0);
    EXPECT_TRUE(Dressed().appearances.empty());
    EXPECT_EQ(MdlLiveInstanceCount(), 0u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("MannequinSetLook: mannequin index 64 beyond 63"), std::string::npos) << lines;
    EXPECT_NE(lines.find("MannequinSetPlacement: mannequin index 200"), std::string::npos) << lines;
    // The table holds 64 entries: 64 was dropped above, while 63 must still get its figure.
    AvMannequinSet(63, 1, 0, none, none, none);
    EXPECT_TRUE(MannequinGetModel(63)) << "63 is the last index";
}

}  // namespace
