// Avatar sequences: the fallback look-up and the weapon-variant aliases as
// tables; variant picks, durations and event times on the generated
// "sequenced" model; the aliases reaching the model module; model sounds by
// event id on the generated "sounding" model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Avatar/AvInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Exercises the look-ups as pure tables first, with no model, then on generated models whose
// sequence order is known. The model tests share a fixture that owns one model each, and they read
// results back as sequence indices, from the instance's current sequence, or from calls recorded
// by a substitute sound port. kRow is the id the table tests expect to have a real fallback.
constexpr uint32_t kRow = 863803073u;

TEST(AvSeqFallback, LookUpAsATable) {
    const struct {
        uint32_t id, column, want;
    } cases[] = {
        {kRow, 0, kRow},        {kRow, 1, 923960970u}, {kRow, 2, kAvSeqNone},
        {12345, 0, 12345},      {12345, 1, kAvSeqNone}, {12345, 2, kAvSeqNone},
        {kAvSeqNone, 1, kAvSeqNone},  // the empty key is nobody's row
    };
    for (const auto &c : cases)
        EXPECT_EQ(AvSeqGetFallback(c.id, c.column), c.want) << c.id << " " << c.column;
    // Columns run from 0 to 2, so 3 must assert rather than return kAvSeqNone.
    EXPECT_ASSERTS(AvSeqGetFallback(kRow, 3));
}

TEST(AvSeqFallback, AliasesForEveryWeaponLetterAndTheEnd) {
    const struct {
        char letter;
        // The index is not simply the distance from 'a': 'b' gives 1, but 'p' gives 14 rather than
        // 15 and 'w' gives 20 rather than 22. The terminator gives 0 - 97 = -97.
        int32_t index;
    } letters[] = {{'b', 1}, {'h', 7}, {'w', 20}, {'s', 17}, {'u', 19}, {'t', 18}, {'p', 14}, {'d', 3}, {'\0', -97}};
    CArray<ModelSequenceAlias> pairs;
    AvSeqGetAliases(&pairs);
    ASSERT_EQ(ArrayGetCount(&pairs), 9u) << "one row with a target so far";
    for (uint32_t i = 0; i < 9; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which also makes the cast of -97 work: kRow * 23
        // wraps to 2687601495, less 0x20000000 is 2150730583, so 'b' yields 2150730584 and the
        // terminator 2150730486.
        const uint32_t want = kRow * 23u + static_cast<uint32_t>(letters[i].index) - 0x20000000u;
        EXPECT_EQ(AvSeqAliasId(kRow, letters[i].letter), want) << letters[i].letter;
        EXPECT_EQ(pairs.data[i].alias, want);
        EXPECT_EQ(pairs.data[i].id, 0x9F04883Fu);
    }
    ArrayDestroy(&pairs);
}

TEST(AvSeqFallback, StartUpLogsTheIncompleteTableOnce) {
    AvSeqResetForTest();
    LogCapture log;
    AvSeqStartup();
    AvSeqStartup();
    const std::string lines = log.Take();
    const size_t at = lines.find("Avatar sequence fallbacks incomplete: 1 of 57");
    ASSERT_NE(at, std::string::npos) << lines;
    // "incomplete" starts 26 characters into the match and ends before 36, so searching from 40
    // skips the first message and finds only a second one.
    EXPECT_EQ(lines.find("incomplete", at + 40), std::string::npos) << "logged once";
}

class AvSeqModelTest : public MdlModelFixture {
protected:
    // The model is closed before the base fixture is torn down; it is still null if the test never
    // created one.
    void TearDown() override {
        if (model)
            HandleClose(HandleOf(model));
        MdlModelFixture::TearDown();
    }
    HModel model = nullptr;
};

TEST_F(AvSeqModelTest, PicksVariantsDurationsAndEventTimes) {
    model = Create("sequenced");  // id 10 twice (0.3 s, 0.15 s), then 20, 30, 40, 50, 60
    const struct {
        uint32_t id, variant;
        int32_t want;
    } picks[] = {{10, 1, 0}, {10, 2, 1}, {10, 5, 0}, {10, 6, 1}, {20, 0, 2}, {20, 7, 2}, {11, 1, -1}, {99, 0, -1}};
    for (const auto &p : picks)
        EXPECT_EQ(AvSeqPick(model, p.id, p.variant), p.want) << p.id << " " << p.variant;
    bool seen[2] = {};
    // If both variants are equally likely, 64 draws miss one of them with a chance of only 2^-63.
    for (int i = 0; i < 64; ++i) {
        const int32_t pick = AvSeqPick(model, 10, 0);
        ASSERT_TRUE(pick == 0 || pick == 1) << pick;
        seen[pick] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "variant 0 picks at random";
    EXPECT_FLOAT_EQ(AvSeqGetDuration(model, 1), 0.15f);
    EXPECT_FLOAT_EQ(AvSeqGetDuration(model, -1), 1.0f);
    // A missing sequence or event gives infinity, a time that playback cannot reach.
    EXPECT_TRUE(std::isinf(AvSeqGetEventTime(model, -1, 0)));
    EXPECT_TRUE(std::isinf(AvSeqGetEventTime(model, 2, 0x12345678)));
}

TEST_F(AvSeqModelTest, AnAliasPlaysItsTargetsSequence) {
    model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    const ModelSequenceAlias alias = {777, 40};
    ModelRegisterSequenceAliases(1, &alias);
    ModelPlaySequenceById(model, 777, kModelSeqNoFade);
    ASSERT_TRUE(I->current.sequence);
    EXPECT_EQ(I->current.sequence->id, 40u);
    ModelPlaySequenceById(model, 778, kModelSeqNoFade);  // neither alias nor fallback: the first
    EXPECT_EQ(I->current.sequence->id, 10u);
}

struct ModelPlayed {
    std::u16string name;
    uint32_t flags;
};
// At namespace scope because the port's play callback captures nothing and still has to record
// here.
std::vector<ModelPlayed> g_modelPlayed;

TEST_F(AvSeqModelTest, ModelSoundsByEventId) {
    model = Create("sounding");  // sequence 1 carries the sound "step"
    const AvSoundPort port = {[](const char16_t *name, uint32_t flags, const Vec3 &, float) {
                                  g_modelPlayed.push_back({name, flags});
                                  return HSound{};
                              },
                              [](HSound, uint32_t, int32_t) {}, [](HSound) {}, [] { return 2u; }, [] { return 0u; }};
    AvSoundSetPort(&port);
    g_modelPlayed.clear();
    const char16_t *name = AvSoundModelSound(model, 1);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::u16string(name), u"step");
    EXPECT_EQ(AvSoundModelSound(model, 2), nullptr);
    uint32_t events[kAvSoundModelEventCount] = {};
    events[0] = 1;
    // The index works out to 5; the other entries except 0 stay zero, so a slot look-up landing on
    // one of those plays nothing and the count below fails.
    events[20 + 2 * 2 + 3 - 22] = 1;  // slot 3, row 1, class 2
    AvSoundSetModelEvents(events, kAvSoundModelEventCount);
    AvSoundModelEvent(model, 0, Vec3{}, 1);
    AvSoundModelEvent(model, 1, Vec3{}, 0);  // no event id there
    AvSoundModelSlot(model, 3, 0, 1, Vec3{}, 0);  // class 0 counts as 2
    AvSoundModelSlot(model, 3, 0, 12, Vec3{}, 0);  // past the table
    // Of the four calls only the first and third play. Their flags differ by 0x2000, matching the
    // last argument, 1 for the first and 0 for the third.
    ASSERT_EQ(g_modelPlayed.size(), 2u);
    EXPECT_EQ(g_modelPlayed[0].name, u"step");
    EXPECT_EQ(g_modelPlayed[0].flags, 0x2041u);
    EXPECT_EQ(g_modelPlayed[1].flags, 0x41u);
    AvSoundSetModelEvents(nullptr, 0);
    // The port and the event table are locals, so both are unset before they go out of scope.
    AvSoundSetPort(nullptr);
}

}  // namespace
