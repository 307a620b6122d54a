// The preference store: store steps, broadcasts, the save schedule with an
// injected clock and timer, defaults and the placement conversions.
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Drives the preference store through its public calls and watches what comes out of it.
// Broadcasts land in g_msgs, armed save timers in g_timers and uploaded blobs in g_uploaded, while
// g_now and g_region stand in for the clock and the login region. The fixture resets the store,
// installs the save hooks, loads, and then attaches the frame and session services, so a test body
// starts from loaded defaults with empty records. Time moves just when a test changes g_now, and a
// recorded timer does nothing until PrefFireSaveTimerForTest runs the save.
struct Broadcasted {
    uint32_t code, a, b;
};
std::vector<Broadcasted> g_msgs;
void OnUiMsg(uint32_t code, const void *data) {
    const uint32_t *d = static_cast<const uint32_t *>(data);
    g_msgs.push_back({code, d[0], d[1]});
}

uint32_t g_now;
struct Timer {
    uint32_t storage;
    float seconds;
};
std::vector<Timer> g_timers;
// In order: read the clock, arm a timer, cancel a storage's timers. Arming appends without
// replacing, so the store has to cancel before it arms again, or TimerFor would still find the
// older entry.
const PrefSaveHooks kHooks = {
    [] { return g_now; },
    [](uint32_t s, float seconds) { g_timers.push_back({s, seconds}); },
    [](uint32_t s) { std::erase_if(g_timers, [s](const Timer &t) { return t.storage == s; }); },
};

// The account session as the preference store sees it: the last blob
// uploaded and the login region.
std::vector<uint8_t> g_uploaded;
int32_t g_region;

// Copies the bytes, so the checks do not depend on how long the caller keeps its buffer.
uint32_t RecordUpload(uint32_t size, const void *bytes) {
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    g_uploaded.assign(b, b + size);
    return 1;
}

int32_t Region() {
    return g_region;
}

class PrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kHooks);
        g_now = 100000;
        g_timers.clear();
        PrefLoad();
        // Cleared after the load, so message counts and indexes in a test cover its own changes
        // and nothing left by an earlier test.
        g_msgs.clear();
        // Static storage keeps the table valid after SetUp returns, while the store still uses the
        // services.
        static constexpr PrefFrameServices kFrame = {OnUiMsg, nullptr};
        PrefSetFrameServices(&kFrame);
        static constexpr PrefSessionServices kSession = {RecordUpload, Region};
        PrefSetSessionServices(&kSession);
        g_uploaded.clear();
        g_region = 0;
    }
    void TearDown() override {
        PrefSetSessionServices(nullptr);
        PrefSetFrameServices(nullptr);
        PrefResetForTest();
    }
    // Gives the delay as it was armed, not the time left; -1 means no timer is pending for that
    // storage.
    static float TimerFor(uint32_t storage) {
        for (const Timer &t : g_timers)
            if (t.storage == storage)
                return t.seconds;
        return -1;
    }
};

TEST_F(PrefTest, StoreStepsCompareAsEachKindDemands) {
    // Flags change only between zero and nonzero.
    PrefSetFlag(0, 1);
    // 1 to 2 stays nonzero, so the stored 1 remains and nothing is broadcast. Flag 1 then goes
    // from 0 to 2, which counts as a change; hence two messages in all.
    PrefSetFlag(0, 2);
    EXPECT_EQ(PrefGetFlag(0), 1u);
    PrefSetFlag(1, 0);
    PrefSetFlag(1, 2);
    EXPECT_EQ(PrefGetFlag(1), 2u);
    ASSERT_EQ(g_msgs.size(), 2u);
    EXPECT_EQ(g_msgs[1].code, UI_MSG_PREF_FLAG);
    EXPECT_EQ(g_msgs[1].b, 2u);

    // "Email" ignores letter case, "SlotOrder" does not.
    PrefSetString(kPrefStringEmail, u"Player@Vd.example");
    // Runs the save left pending by the first text; otherwise its bit would still be set in the
    // mask checked below.
    PrefFireSaveTimerForTest(kPrefLocal);
    PrefSetString(kPrefStringEmail, u"player@vd.EXAMPLE");
    EXPECT_EQ(std::u16string(PrefGetString(kPrefStringEmail)), u"Player@Vd.example");
    EXPECT_EQ(PrefScheduledMaskForTest() & (1u << kPrefLocal), 0u) << "no save for an equal text";
    PrefSetString(kPrefStringSlotOrder, u"Abc");
    PrefSetString(kPrefStringSlotOrder, u"abc");
    EXPECT_EQ(std::u16string(PrefGetString(kPrefStringSlotOrder)), u"abc");

    // Value selections and enumeration ranges.
    PrefSetValue(kPrefValueUiScale, 7);
    // The rejected selection 7 reads back as all ones.
    EXPECT_EQ(PrefGetValue(kPrefValueUiScale), 0xFFFFFFFFu);
    // 120 ends up as 50 rather than at the nearest accepted value: 80 is kept here, and another
    // test stores 90.
    const struct {
        uint32_t index, value, stored;
    } enums[] = {{kPrefEnumCameraFov, 120, 50}, {kPrefEnumCameraFov, 80, 80}, {kPrefEnumVolMaster, 12345, 12345},
                 {kPrefEnumVolMusic, 100, 100}};
    for (const auto &e : enums) {
        PrefSetEnum(e.index, e.value);
        EXPECT_EQ(PrefGetEnum(e.index), e.stored) << e.index << " " << e.value;
    }
    EXPECT_EQ(g_msgs.back().code, UI_MSG_PREF_ENUM);
    {
        LogCapture log;
        EXPECT_ASSERTS(PrefSetEnum(kPrefEnumVolMusic, 150));
        EXPECT_NE(log.Take().find("Pref: Client value out of range (pref: 27, value: 150, clamped: 0)"),
                  std::string::npos);
    }
    // The refused 150 leaves the 100 stored by the last table row, although the log line says
    // "clamped: 0".
    EXPECT_EQ(PrefGetEnum(kPrefEnumVolMusic), 100u);
}

TEST_F(PrefTest, MappedEnumerationsKeepTheirCodes) {
    // "SkillListSortMethod" (17): stored 3 has code 7, stored 4 code 3.
    PrefSetEnum(17, 3);
    EXPECT_EQ(PrefGetEnumCode(17), 7u);
    PrefSetEnum(17, 2);
    EXPECT_EQ(PrefGetEnumCode(17), 2u);
    EXPECT_EQ(PrefGetEnumCode(0), 0u) << "AutoTournPartySort defaults to stored 1, code 0";
    EXPECT_EQ(PrefGetEnum(0), 1u);
}

TEST_F(PrefTest, SavesOnceAfterTheFirstChangesDelay) {
    PrefSetFlag(0, 1);  // account, 3 s
    EXPECT_FLOAT_EQ(TimerFor(kPrefAccount), 3.0f);
    // The clock counts milliseconds: 1000 later, 2 of the 3 seconds remain.
    g_now += 1000;
    PrefSetFlag(1, 1);
    EXPECT_FLOAT_EQ(TimerFor(kPrefAccount), 2.0f) << "measured from the first change";
    g_now += 1000;
    PrefWindowRecord r{1, 10, 20, 30, 40};
    PrefSetWindow(0, &r);  // an account window, 30 s
    // The save is due at 103000, armed at 101000 with 2 s. The window change at 102000 would be
    // due at 132000, so the earlier timer stays as armed.
    EXPECT_FLOAT_EQ(TimerFor(kPrefAccount), 2.0f) << "a window change never postpones a shorter save";

    PrefFireSaveTimerForTest(kPrefAccount);
    ASSERT_GE(g_uploaded.size(), 2u);
    // The blob starts with its version, low byte first.
    EXPECT_EQ(g_uploaded[0] | g_uploaded[1] << 8, kPrefBlobAccountVersion);
    EXPECT_EQ(PrefScheduledMaskForTest(), 0u);

    // A failed local write is logged, not retried until the next change.
    LogCapture log;
    PrefSetEnum(kPrefEnumCameraFov, 60);
    PrefFireSaveTimerForTest(kPrefLocal);
    EXPECT_NE(log.Take().find("Failed to write preferences file to archive."), std::string::npos);
    // No preference changed since the failed write, so this firing must log nothing. The check
    // relies on the first Take having emptied the capture.
    PrefFireSaveTimerForTest(kPrefLocal);
    EXPECT_EQ(log.Take().find("Failed to write"), std::string::npos);
}

TEST_F(PrefTest, DefaultsAndResets) {
    EXPECT_EQ(PrefGetFlag(11), 1u);  // a character default
    EXPECT_EQ(PrefGetValue(kPrefValueShaderQuality), 3u);
    // No device: the probe's lowest results.
    EXPECT_EQ(PrefGetValue(kPrefValueReflections), 0u);
    EXPECT_EQ(PrefGetValue(kPrefValueTerrainQuality), 1u);
    EXPECT_EQ(PrefGetValue(kPrefValueShadowQuality), 1u);
    EXPECT_EQ(PrefGetEnum(kPrefEnumTextureLod), 2u);
    PrefWindowRecord r;
    PrefGetWindow(51, &r);
    EXPECT_EQ(r.flags, 2u);
    EXPECT_TRUE(PrefIsWindowDefault(0));

    PrefSetFlag(0, 1);
    PrefSetEnum(kPrefEnumCameraFov, 90);
    // Moves window 0 off its default, so that the check after the reset proves it was restored.
    PrefSetWindowShown(0, 0);
    PrefResetDefaults();
    EXPECT_EQ(PrefGetFlag(0), 0u);
    EXPECT_EQ(PrefGetEnum(kPrefEnumCameraFov), 90u) << "local preferences stay";
    EXPECT_TRUE(PrefIsWindowDefault(0));
    EXPECT_EQ(TimerFor(kPrefAccount), -1.0f) << "the pending account save is dropped";
}

TEST_F(PrefTest, ChatFilterLevelAndProbe) {
    // Going from 2 down to 0 and up to 1 would expose anything a previous level left behind.
    PrefSetChatFilterLevel(2);
    EXPECT_EQ(PrefGetChatFilterLevel(), 2u);
    PrefSetChatFilterLevel(0);
    EXPECT_EQ(PrefGetChatFilterLevel(), 0u);
    PrefSetChatFilterLevel(1);
    EXPECT_EQ(PrefGetChatFilterLevel(), 1u);
    // Region 5 overrides the level 1 just set and yields 3.
    g_region = 5;
    EXPECT_EQ(PrefGetChatFilterLevel(), 3u);
    g_region = 0;

    const struct {
        PrefHardwareCaps caps;
        PrefHardwareResults want;
    } rows[] = {
        {{0, 0, 1, 1}, {0, 1, 1, 0, 0, 2}},
        {{0x808100, 128u << 20, 2, 2}, {3, 3, 2, 1, 1, 0}},
        {{0x100, 32u << 20, 0, 1}, {2, 2, 1, 0, 0, 0}},
        {{0x100, 16u << 20, 0, 0}, {0, 1, 1, 0, 0, 1}},
    };
    for (const auto &row : rows) {
        PrefHardwareResults got;
        // Capabilities are passed in directly, so the grading is tested without a device. The
        // first row gives the same results as the defaults test expects with no device.
        PrefProbeFromCaps(&row.caps, &got);
        EXPECT_EQ(got.reflections, row.want.reflections);
        EXPECT_EQ(got.terrainQuality, row.want.terrainQuality);
        EXPECT_EQ(got.shadowQuality, row.want.shadowQuality);
        EXPECT_EQ(got.postProcess, row.want.postProcess);
        EXPECT_EQ(got.sixth, row.want.sixth);
        EXPECT_EQ(got.textureLod, row.want.textureLod);
    }
}

TEST_F(PrefTest, PlacementConversionsRoundTrip) {
    // The flags 43 become 21, four bits turned into three. The vertical values trade places: the
    // record's fourth number becomes y1 and its second y2.
    PrefWindowRecord r{1 | 2 | 8 | 32, 1, 2, 3, 4};
    FrPlacement p;
    PrefWindowToPlacement(&r, &p);
    EXPECT_EQ(p.flags, 1u | 16u | 4u);
    EXPECT_EQ(p.x1, 1.0f);
    EXPECT_EQ(p.y1, 4.0f);
    EXPECT_EQ(p.x2, 3.0f);
    EXPECT_EQ(p.y2, 2.0f);
    PrefWindowRecord back;
    // The three placement bits must give all four record bits again, with the window index as the
    // only other input.
    PrefWindowFromPlacement(0, &p, &back);  // window 0 is shown by default
    EXPECT_EQ(back.flags, r.flags);
    EXPECT_EQ(back.c2, 2.0f);
}

TEST_F(PrefTest, UseBeforeLoadAsserts) {
    // Undoes the load done in SetUp, so the next read meets an unloaded store.
    PrefResetForTest();
    EXPECT_ASSERTS(PrefGetFlag(0));
    PrefLoad();
    // The count is one past the last valid index. The store is loaded by now, so this assertion
    // comes from the range check.
    EXPECT_ASSERTS(PrefGetFlag(kPrefFlagCount));
}

}  // namespace
