// The mission context: what its reset keeps, map entries with and without
// the observer flag, the instance flags, the chapter masks (against a python
// model of the chapter table), the languages, the smaller messages and the
// hostile map ids that must refuse an entry whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsnApi.h"
#include "MsCliScope.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Sixteen different bytes, none of them zero, so a cleared, shifted or shortened copy would fail
// the 16-byte compare after the reset.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Writes the value low byte first by shifting, so the bytes come out the same on any host. 4000 is
// 0xfa0 and becomes a0 0f followed by six zero bytes.
MsnMsgBlob<8> FileTimeBlob(uint64_t fileTime) {
    MsnMsgBlob<8> blob{};
    for (uint32_t i = 0; i < 8; ++i)
        blob.bytes[i] = uint8_t(fileTime >> (8 * i));
    return blob;
}

// 0x1a6 with the given ids and the name "Tolvaric", server clock +5000.
void EnterWithLoad(MsCliScope &scope, uint32_t own, uint32_t mapId, uint32_t instanceType, uint32_t observer) {
    const AgentPosition start{10.0f, 20.0f, 1, 0};
    // The server time is taken relative to the recorded local clock, so an accepted entry must
    // make MsCliGetServerTime read rec.now + 5000 for as long as rec.now is not moved.
    const MsnMsgBlob<8> time = FileTimeBlob(scope.rec.now + 5000);
    MsCliOnMsg1a6(own, mapId, instanceType, 7, 3, observer, 4242, &start, 128, 1, u"Tolvaric", &time);
}

}  // namespace

TEST(MsCliContext, ResetKeepsTheSurvivorsAndRestoresTheRest) {
    MsCliScope scope;
    // A new context already holds the between-maps values. The same four numbers are expected
    // again after the reset, so this block fixes what "back" means.
    EXPECT_EQ(MsCliGetMapId(), 877u);
    EXPECT_EQ(MsCliGetBaseMapId(), 877u);
    EXPECT_EQ(MsCliGetInstanceType(), 2u);
    EXPECT_EQ(MsCliGetDistrictNumber(), -1);
    EXPECT_EQ(MsCliGetDistrictRegion(), 18);

    MsCliSetCharacterKey(kKey);
    MsCliSetParkedText(u"back to the pre-game screen");
    MsCliOnMsg181(0x3, 0x7, 0x9, 0x11);
    // The arguments are player number 6, map 120, instance type 0, district 4, region 2 and no
    // observer. As a plain entry it also moves the base map to 120 with base type 0, and those two
    // outlive the reset while map, district and region do not.
    MsCliOnMsg19b(6, 120, 0, 4, 2, 0);
    MsCliOnMsg173(7);
    MsCliOnMsg1ad(99);
    MsCliOnMsg182(u"Vendral");
    scope.context->missionState |= kMsCliStateInGame;
    // Written straight into the context so that the reset has many bits to clear; the messages
    // above would not set them all.
    scope.context->gameFlags = 0x2ff;
    scope.rec.now = 1000;
    const MsnMsgBlob<8> time = FileTimeBlob(4000);
    // With the local clock at 1000 and the server at 4000, the server time runs 3000 ahead.
    MsCliSetServerClock(time.bytes);
    EXPECT_EQ(MsCliGetServerTime(), 4000u);

    MsCliContextReset();
    // Back to the values between maps.
    EXPECT_EQ(MsCliGetMapId(), 877u);
    EXPECT_EQ(MsCliGetInstanceType(), 2u);
    EXPECT_EQ(MsCliGetDistrictNumber(), -1);
    EXPECT_EQ(MsCliGetDistrictRegion(), 18);
    EXPECT_EQ(MsCliGetCharacterName()[0], u'\0');
    EXPECT_EQ(scope.context->missionState, 0u);
    EXPECT_EQ(scope.context->gameFlags, 0u);
    EXPECT_EQ(MsCliGetServerValue(), 0u);
    // The reset drops the 3000 lead, so the server time falls back to the plain local clock.
    EXPECT_EQ(MsCliGetServerTime(), 1000u);
    EXPECT_EQ(MsnManifestGetKindInFlight(), kMsnManifestKindNone);
    EXPECT_EQ(MsnManifestGetPhase(), kMsnPhaseNone);
    // The survivors.
    EXPECT_EQ(MsCliGetOwnPlayerNumber(), 6u);
    EXPECT_EQ(MsCliGetBaseMapId(), 120u);
    EXPECT_EQ(scope.context->baseInstanceType, 0u);
    EXPECT_EQ(memcmp(MsCliGetCharacterKey(), kKey, 16), 0);
    EXPECT_EQ(std::u16string(MsCliGetParkedText()), u"back to the pre-game screen");
    EXPECT_EQ(MsCliGetChapterMaskC(), 0x3u);
    EXPECT_EQ(MsCliGetChapterMaskD(), 0x7u);
    // The general mask is the union of the first and third masks: 0x9 | 0x3 is 0xb. 0x181 brings
    // the third mask as its first argument and the first mask as its third.
    EXPECT_EQ(MsCliGetChapterMask(), 0x9u | 0x3u);
}

TEST(MsCliContext, ObserverEntriesKeepTheBaseMapAndTheObservingBit) {
    MsCliScope scope;
    MsCliOnMsg19b(3, 10, 0, 1, 0, 0);
    EXPECT_EQ(MsCliIsObserving(), 0u);
    MsCliOnMsg19b(3, 20, 1, 2, 5, 1);
    EXPECT_EQ(MsCliGetMapId(), 20u);
    EXPECT_EQ(MsCliGetInstanceType(), 1u);
    EXPECT_EQ(MsCliGetDistrictNumber(), 2);
    EXPECT_EQ(MsCliGetDistrictRegion(), 5);
    // The observer entry moved the current map to 20 with type 1, but the base pair still names
    // the last plain entry, map 10 with type 0.
    EXPECT_EQ(MsCliGetBaseMapId(), 10u);
    EXPECT_EQ(scope.context->baseInstanceType, 0u);
    EXPECT_EQ(MsCliIsObserving(), 1u);
    // A later plain entry moves the base map but keeps observing.
    scope.context->gameFlags = 0;
    EnterWithLoad(scope, 4, 30, 0, 0);
    EXPECT_EQ(MsCliIsObserving(), 1u);
    EXPECT_EQ(MsCliGetBaseMapId(), 30u);
    EXPECT_EQ(MsCliGetOwnPlayerNumber(), 4u);
    // 0x1a6 takes the name and the server clock, and sets no game flag.
    EXPECT_EQ(std::u16string(MsCliGetCharacterName()), u"Tolvaric");
    EXPECT_EQ(MsCliGetServerTime(), scope.rec.now + 5000);
    // The flags were zeroed just before the entry, so a set bit here could only have come from
    // 0x1a6 itself.
    EXPECT_EQ(scope.context->gameFlags & kMsCliGameEntryReceived, 0u);
    // An observer 0x1a6 likewise leaves the base map.
    EnterWithLoad(scope, 4, 40, 1, 1);
    EXPECT_EQ(MsCliGetMapId(), 40u);
    EXPECT_EQ(MsCliGetBaseMapId(), 30u);
    MsCliContextReset();
    // Only the reset ends observing; the plain entry above did not. The base map survives as 30,
    // the last plain entry, and not 40, which was entered as an observer.
    EXPECT_EQ(MsCliIsObserving(), 0u);
    EXPECT_EQ(MsCliGetBaseMapId(), 30u);
}

TEST(MsCliContext, HostileMapIdsRefuseTheEntryWhole) {
    struct Case {
        const char *name;
        uint32_t mapWord;  // the int16 as the stub hands it, zero-extended
    };
    // 877 is the value the context holds between maps, 0xffff is -1 as an int16 zero-extended to
    // 65535, and 0x7fff is the largest positive int16.
    const Case cases[] = {{"877", 877}, {"-1", 0xffff}, {"0x7fff", 0x7fff}};
    for (const Case &c : cases) {
        // Each id goes through both entry messages, each time in a fresh scope, so one refusal
        // cannot hide behind the state left by another.
        for (const bool withLoad : {false, true}) {
            MsCliScope scope;
            // A valid entry comes first, with values that differ from the refused one in every
            // compared field: player 2 against 9, type 0 against 1, district 3 against 8. A partly
            // applied entry therefore shows.
            MsCliOnMsg19b(2, 50, 0, 3, 1, 0);
            MsCliOnMsg182(u"Vendral");
            struct Snapshot {
                uint32_t mapId, instanceType, ownPlayerNumber, gameFlags, missionState;
                int32_t districtNumber;
            };
            const MsCliContext &now = *scope.context;
            // The snapshot holds copies. The reference "now" follows the live context, and
            // comparing through it afterwards would compare the context with itself.
            const Snapshot before{now.mapId,    now.instanceType, now.ownPlayerNumber,
                                  now.gameFlags, now.missionState, now.districtNumber};
            if (withLoad)
                EnterWithLoad(scope, 9, c.mapWord, 1, 1);
            else
                MsCliOnMsg19b(9, c.mapWord, 1, 8, 4, 1);
            SCOPED_TRACE(std::string(c.name) + (withLoad ? " in 0x1a6" : " in 0x19b"));
            EXPECT_EQ(scope.context->mapId, before.mapId);
            EXPECT_EQ(scope.context->instanceType, before.instanceType);
            EXPECT_EQ(scope.context->districtNumber, before.districtNumber);
            EXPECT_EQ(scope.context->ownPlayerNumber, before.ownPlayerNumber);
            EXPECT_EQ(scope.context->gameFlags, before.gameFlags);
            EXPECT_EQ(scope.context->missionState, before.missionState);
            // No clock was set in this scope, so a non-zero offset would mean that the refused
            // 0x1a6 still delivered its time. The name check below does the same for "Tolvaric".
            EXPECT_EQ(scope.context->serverClockOffset, 0);
            EXPECT_EQ(std::u16string(MsCliGetCharacterName()), u"Vendral");
        }
    }
    // Between maps the map-record queries answer 0 instead of asking the
    // constant table for map 877.
    MsCliScope scope;
    EXPECT_EQ(MsCliGetMapFlags(), 0u);
    EXPECT_EQ(MsCliGetMapType(), 0u);
    EXPECT_EQ(MsCliGetMapWord1(), 0u);
    EXPECT_EQ(MsCliMapIsType5(), 0u);
    EXPECT_EQ(MsCliMapRuleApplies(), 0u);
}

TEST(MsCliContext, InstanceFlagsTakeBitsZeroTwoThreeOnly) {
    MsCliScope scope;
    // The in-game and observing bits are set beforehand to show that the message leaves them
    // alone. Flag B is set so that the first case, value 0, has something to clear.
    scope.context->missionState = kMsCliStateInGame | kMsCliStateObserving | kMsCliStateFlagB;
    struct Case {
        uint32_t value;
        uint32_t a, b, c;
    };
    // Values 1, 2 and 4 each drive one flag, 7 drives all three, and 0xf8 carries only higher
    // bits, so it must clear what 7 has just set.
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 0, 1}, {7, 1, 1, 1}, {0xf8, 0, 0, 0}};
    for (const Case &c : cases) {
        MsCliOnMsg173(c.value);
        // The & binds tighter than ?:, so the masked bit is turned into 0 or 1 before the compare.
        EXPECT_EQ(scope.context->missionState & kMsCliStateFlagA ? 1u : 0u, c.a) << c.value;
        EXPECT_EQ(MsCliGetInstanceFlagB(), c.b) << c.value;
        EXPECT_EQ(MsCliGetInstanceFlagC(), c.c) << c.value;
        EXPECT_EQ(MsCliIsInGame(), 1u) << c.value;
        EXPECT_EQ(MsCliIsObserving(), 1u) << c.value;
    }
    // One message without words for each of the six cases.
    EXPECT_EQ(scope.TakeUi(), std::vector<MsCliUiMsg>(6, MsCliUiMsg{UI_MSG_INSTANCE_FLAGS_CHANGED, {}}));
    EXPECT_TRUE(scope.TakeCalls().empty());
    // Pathing data out of sync: the agents follow the server's positions.
    scope.rec.pathingInSync = 0;
    MsCliOnMsg173(0);
    EXPECT_EQ(scope.TakeCalls(), std::vector<std::string>{"server positions"});
}

TEST(MsCliContext, ChapterMasksFromTheContentSets) {
    MsCliScope scope;
    // Content set 1 low word 0x1: masks 3 and 4 are 0x3, masks 1 and 2 stay 0
    // without bit 0.
    scope.rec.set1 = 0x1;
    // The masks are worked out on the first read through a getter, so the getters run before the
    // context's array is looked at directly.
    EXPECT_EQ(MsCliGetChapterMaskC(), 0x3u);
    EXPECT_EQ(MsCliGetChapterMaskD(), 0x3u);
    EXPECT_EQ(MsCliGetChapterMask(), 0x3u);
    EXPECT_EQ(scope.context->chapterMasks[0], 0);
    EXPECT_EQ(scope.context->chapterMasks[1], 0);
    // Computed once: a change of the sets shows after the reset of the masks.
    scope.rec.set1 = 0x100000;
    EXPECT_EQ(MsCliGetChapterMask(), 0x3u);
    MsCliResetChapterMasks();
    // The union is 0x3 as before, but by the other route: now from the first mask. Only the third
    // mask's drop from 0x3 to 0, checked next, proves that the masks were computed again.
    EXPECT_EQ(MsCliGetChapterMask(), 0x3u);  // mask 1 = 0x3, mask 3 = 0
    EXPECT_EQ(MsCliGetChapterMaskC(), 0u);
    // The server's masks stand as they came, 0xff too.
    MsCliOnMsg181(0xff, 0x5, 0x40, 0x80);
    EXPECT_EQ(scope.TakeUi(), (std::vector<MsCliUiMsg>{MsCliUiMsg{UI_MSG_CHAPTERS_CHANGED, {}}}));
    // Emptying the content set after the message shows that the server's masks are not recomputed
    // from it. The union is then 0x40 | 0xff, which is 0xff.
    scope.rec.set1 = 0;
    EXPECT_EQ(MsCliGetChapterMaskC(), 0xffu);
    EXPECT_EQ(MsCliGetChapterMaskD(), 0x5u);
    EXPECT_EQ(MsCliGetChapterMask(), 0xffu);
}

TEST(MsCliContext, ChapterMasksAgreeWithThePythonModel) {
    TempDir dir;
    const std::string cases = dir.Path() + "/chapters.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Mission/chapter_model.py") + " " + cases);
    // The script writes its cases to the path it is given. Without them the loop below would have
    // nothing to read, so a failed run stops the test here with its output.
    ASSERT_EQ(run.status, 0) << run.output;
    MsCliScope scope;
    std::ifstream file(cases);
    std::string line;
    uint32_t checked = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        // Each line holds the two content sets and then the four expected masks in order, all read
        // as decimal numbers.
        uint64_t set1 = 0, set2 = 0;
        uint32_t want[4] = {};
        in >> set1 >> set2 >> want[0] >> want[1] >> want[2] >> want[3];
        scope.rec.set1 = set1;
        scope.rec.set2 = set2;
        // The masks are kept once computed, so without this reset every line after the first would
        // be checked against the first line's masks.
        MsCliResetChapterMasks();
        EXPECT_EQ(MsCliGetChapterMaskC(), want[2]) << line;
        EXPECT_EQ(MsCliGetChapterMaskD(), want[3]) << line;
        EXPECT_EQ(MsCliGetChapterMask(), want[0] | want[2]) << line;
        EXPECT_EQ(uint32_t(scope.context->chapterMasks[1]), want[1]) << line;
        ++checked;
    }
    // A missing, empty or cut-off case file would otherwise pass without a single check failing.
    EXPECT_GT(checked, 400u);
}

TEST(MsCliContext, LanguagesAreToldInGameAndClearTheKnownMaps) {
    MsCliScope scope;
    // A known map, saved: the language change clears the set and saves it.
    const int32_t maps[] = {12};
    const uint32_t versions[] = {0};
    MsnManifestOnKnownVersions(1, maps, versions);
    ASSERT_EQ(MsnManifestIsKnown(12), 1u);
    // The baseline is taken after the map was added, so that the write made by adding it is not
    // counted as one made by a language change.
    const uint32_t writes = scope.rec.cacheWrites;

    // 11 and 18 must have no effect: the known map stays and the cache is not written, whereas 3
    // further down does both.
    MsCliSetLanguage(11);
    MsCliSetSecondLanguage(18);
    EXPECT_EQ(MsnManifestIsKnown(12), 1u);
    EXPECT_EQ(scope.rec.cacheWrites, writes);

    MsCliSetLanguage(3);  // out of game: nothing is sent
    EXPECT_EQ(MsnManifestIsKnown(12), 0u);
    EXPECT_EQ(scope.rec.cacheWrites, writes + 1);
    EXPECT_TRUE(scope.TakeCalls().empty());

    // From here on an accepted language is also sent to the server, as 155 for the first and 156
    // for the second.
    scope.context->missionState |= kMsCliStateInGame;
    MsCliSetLanguage(10);
    MsCliSetSecondLanguage(0);
    // Expected to send nothing even in game: the list below ends with "156 0".
    MsCliSetSecondLanguage(11);
    EXPECT_EQ(scope.TakeCalls(), (std::vector<std::string>{"155 10", "156 0"}));
}

TEST(MsCliContext, SmallerMessagesReachTheirModules) {
    MsCliScope scope;
    MsCliOnMsg189(17);
    EXPECT_EQ(scope.context->eventNumber, 17u);
    // The recorder prints the word as an unsigned decimal: 0xdeadbeef is 3735928559.
    MsCliOnMsg19c(0xdeadbeef);
    MsCliOnMsg19d(22);
    // The last argument is divided by a thousand on its way out: 1500 arrives as 1.500000. The
    // 0xffff passes through unsigned as 65535.
    MsCliOnMsg191(3, 0xffff, 1500);
    // Four values give only three override lines below, so one of them must make no call.
    MsCliOnMsg1ac(0);
    MsCliOnMsg1ac(1);
    MsCliOnMsg1ac(2);
    MsCliOnMsg1ac(3);
    MsCliOnMsg1ad(0x80000001);
    // Cleared only now, because the first fade above needs a loaded map to get through.
    scope.rec.mapLoaded = 0;
    MsCliOnMsg191(1, 2, 10);  // no map: dropped
    const std::string files = "158346 277110 33265 277110 277110 158358";
    EXPECT_EQ(scope.TakeCalls(), (std::vector<std::string>{"server value 3735928559", "costume 22",
                                                             "fade 3 65535 1.500000", "override " + files + " mode 0",
                                                             "override " + files + " mode 1", "override clear",
                                                             "item notify"}));
    EXPECT_EQ(MsCliGetServerValue(), 0x80000001u);

    // Read as a signed 32-bit number, 0xfffffffe is district -2.
    MsCliOnMsg1b2(0xfffffffe);
    EXPECT_EQ(MsCliGetDistrictNumber(), -2);
    // Each argument is sign-extended from its own width: 0xfffe from 16 bits is -2, 0x80 from 8
    // bits is -128, and 70000 is kept whole although it would not fit in 16 bits.
    MsCliOnMsg1b3(0xfffe, 0x80, 70000);
    // This is the first time the UI list is taken, so it also shows that the messages before 0x1b2
    // posted nothing.
    EXPECT_EQ(scope.TakeUi(), (std::vector<MsCliUiMsg>{{UI_MSG_DISTRICT_CHANGED, {-2}},
                                                        {UI_MSG_MISSION_NOTICE, {-2, -128, 70000}}}));

    // A name longer than the room keeps 19 characters.
    MsCliOnMsg182(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(std::u16string(MsCliGetCharacterName()), u"ABCDEFGHIJKLMNOPQRS");
    // A null text is stored as an empty one, and the getter still returns a pointer that can be
    // read.
    MsCliSetParkedText(nullptr);
    EXPECT_EQ(MsCliGetParkedText()[0], u'\0');
}

TEST(MsCliContext, MapRuleAndRegions) {
    struct Case {
        int32_t region;
        uint32_t instance, type, flags, want;
    };
    // The rows work in contrasts. Type 6 passes with instance 1 but fails with instance 0, even
    // with the 0x40000 flag, while that flag lets type 0 pass with instance 1. Region -2 passes
    // with everything else 0, and region -1 with instance 2 does not.
    const Case cases[] = {{0, 0, 4, 0, 1},       {-2, 0, 0, 0, 1}, {0, 1, 0, 0x40000, 1}, {0, 1, 6, 0, 1},
                          {0, 0, 6, 0x40000, 0}, {0, 1, 5, 0, 0},  {-1, 2, 0, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(MsnMapRule(c.region, c.instance, c.type, c.flags), c.want)
            << c.region << " " << c.instance << " " << c.type;
    MsCliScope scope;
    // 4 and 7 are the neighbours just outside the isolated pair. One scope serves all four, so the
    // answer has to follow loginRegion on each call.
    for (const int32_t region : {4, 5, 6, 7}) {
        scope.rec.loginRegion = region;
        EXPECT_EQ(MsCliIsIsolatedRegion(), region == 5 || region == 6 ? 1u : 0u) << region;
    }
}
