// The mission client's context in slot 17: its life cycle and reset, the
// queries of the map and instance, the front end's values, the chapter
// masks and the client languages.
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Av/AvApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgCliForTest.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Net/gc/GcApi.h"

namespace {

// The chapter table: a row a chapter bit 1..5, a test a mask 1..4, each test
// four masks over (set 1 low, set 1 high, set 2 low, set 2 high).
struct ChapterTest {
    // Each 64-bit content word is tested as two 32-bit halves. A test passes when a single one of
    // its bits is present, so a zero field never matches.
    uint32_t low1, high1, low2, high2;
};
// The row's index gives the chapter bit, index 0 being bit 1. With 0x9 in the first row's fourth
// test, bit 0 or bit 3 of set 1 is enough. The last row has two empty tests, so a computed mask 1
// or 2 never holds bit 5.
constexpr ChapterTest kChapterRows[5][4] = {
    {{0x100000, 0, 0, 0}, {0, 0x100, 0, 0}, {0x1, 0, 0, 0}, {0x9, 0, 0, 0}},
    {{0x200000, 0, 0, 0}, {0, 0x200, 0, 0}, {0x2, 0, 0, 0}, {0x12, 0, 0, 0}},
    {{0x400000, 0, 0, 0}, {0, 0x400, 0, 0}, {0x4, 0, 0, 0}, {0x24, 0, 0, 0}},
    {{0, 0, 0x40000, 0}, {0, 0, 0x40000, 0}, {0, 0, 0x20000, 0}, {0, 0, 0x20000, 0x1}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0x2}, {0, 0, 0, 0x2}},
};

void MsCliRealPostUi(uint32_t code, uintptr_t data) {
    FrSendUiMsg(code, data, nullptr);
}

// Fills all four masks in one pass and overwrites whatever they held. With set 1 = 0x100001 and
// set 2 = 0, only the first row matches: masks 1, 3 and 4 become 2, then 3 with bit 0 added, and
// mask 2 stays 0.
void MsCliChaptersCompute(MsCliContext *context) {
    const uint64_t set1 = context->world->contentBits();
    const uint64_t set2 = context->world->contentBitsAlt();
    // The four constants are the unions of the table's bits, so they drop nothing the table tests.
    // A new bit in the table must be added here too, or its test can never pass.
    const uint32_t low1 = uint32_t(set1) & 0x70003f;
    const uint32_t high1 = uint32_t(set1 >> 32) & 0x700;
    const uint32_t low2 = uint32_t(set2) & 0x60000;
    const uint32_t high2 = uint32_t(set2 >> 32) & 3;
    uint32_t masks[4] = {};
    for (uint32_t row = 0; row < 5; ++row)
        for (uint32_t mask = 0; mask < 4; ++mask) {
            const ChapterTest &t = kChapterRows[row][mask];
            if ((low1 & t.low1) | (high1 & t.high1) || (low2 & t.low2) | (high2 & t.high2))
                masks[mask] |= 1u << (row + 1);
        }
    // Bit 0 means that at least one chapter bit is set; an empty mask stays 0 rather than become
    // 1.
    for (uint32_t mask = 0; mask < 4; ++mask)
        context->chapterMasks[mask] = int32_t(masks[mask] ? masks[mask] | 1 : 0);
}

// Computes on first use: an unknown mask fills all four. The index must be 0 to 3, since it is not
// checked here.
uint32_t MsCliChapterMask(uint32_t index) {
    MsCliContext *context = MsCliGetContext();
    if (context->chapterMasks[index] == kMsCliChapterUnknown)
        MsCliChaptersCompute(context);
    return uint32_t(context->chapterMasks[index]);
}

// The current map's record; null between maps, so that no query passes 877
// to the constant table.
const MissionDef *MsCliCurrentMission() {
    const uint32_t map = MsCliGetContext()->mapId;
    return MsCliMapIdOk(map) ? ConstGetMission(map) : nullptr;
}

// Serves both the constructor and the leave-game reset. It assigns nothing itself to the character
// key, the parked text, the chapter masks, baseMapId or the travel and target records.
void MsCliResetContext(MsCliContext *context) {
    MsCliClockReset(context);
    context->mapId = kMsCliMapNone;
    context->manifest.mapId = kMsnMapCount;
    context->manifest.phase = kMsnPhaseNone;
    context->manifest.kind = kMsnManifestKindNone;
    context->serverClockOffset = 0;
    context->characterName[0] = 0;
    // This also drops the rejoin-saving bit, by which the flow knows that its timer runs, so
    // StopRejoinSaving has to come before a reset.
    context->gameFlags = 0;
    context->missionState = 0;
    context->districtNumber = kMsCliDistrictNone;
    context->districtLanguage = kMsCliLanguageNone;
    context->instanceType = kMsCliInstanceNone;
    MsCliObserveClear(&context->observer);
    context->serverValue = 0;
    MsCliTournClear(&context->tournaments);
    MsCliTextClear(&context->feats);
    MsCliTeamReset(context);
}

// The parameter points to a member of the world table, so both language setters share this path
// and a replaced world is respected. Languages 0 to 10 pass; a larger one changes nothing. Outside
// a game nothing is sent, but the manifest's known maps are still forgotten.
void MsCliLanguageChanged(uint32_t language, void (*MsCliWorld::*send)(uint32_t)) {
    if (language > 10)
        return;
    MsCliContext *context = MsCliGetContext();
    if (context->missionState & kMsCliStateInGame)
        (context->world->*send)(language);
    // The next manifest exchange lists no map as known.
    MsnManifestClearKnown();
}

}  // namespace

// The table is built at the first call and lives until the program ends, so a context may keep its
// address. Designated initialisers have to follow the order of the struct's members.
const MsCliWorld &MsCliRealWorld() {
    static const MsCliWorld world{
        .postUi = MsCliRealPostUi,
        .send155 = MsnMsgSend155,
        .send156 = MsnMsgSend156,
        .contentBits = [] { return GcGetAccountContentBits(1); },
        .contentBitsAlt = [] { return GcGetAccountContentBitsAlt(1); },
        .pathingInSync = MapPathingInSync,
        .useServerPositions = AgSuppressSyncWarnings,
        .setServerValue = GcSetServerValue,
        .setMusicByCostume = AvSetMusicByCostume,
        .mapLoaded = MapIsLoaded,
        .envFade = MapEnvFade,
        .envOverrideSet = MapEnvOverrideSet,
        .envOverrideClear = MapEnvOverrideClear,
        .enableItemFileNotify = ItCliEnableFileNotify,
        .now = TimeGetFileTime,
        .region = GcGetRegion,
        .loginRegion = GcGetLoginRegion,
    };
    return world;
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------
MsCliContext::MsCliContext() : world(&MsCliRealWorld()) {
    // The initialiser list has already set the world pointer when the reset runs.
    MsCliResetContext(this);
}

MsCliContext::~MsCliContext() {
    // The feat lists need no call here: the destructor of the feats member clears them.
    MsCliClockReset(this);
    MsCliTeamReset(this);
}

void MsCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    PropRegisterCreate(kMsCliPropSlot, MsCliContextCreate);
    PropRegisterDestroy(kMsCliPropSlot, MsCliContextDestroy);
}

// The property slot holds the new context as an untyped pointer; MsCliContextDestroy must cast it
// back to this same type so that the right destructor runs.
void *MsCliContextCreate() {
    return new MsCliContext;
}

void MsCliContextDestroy(void *context) {
    delete static_cast<MsCliContext *>(context);
}

// May return null. It is for queries that have to answer without a mission slot; other code goes
// through MsCliGetContext and uses the result untested.
MsCliContext *MsCliFindContext() {
    return static_cast<MsCliContext *>(PropGet(kMsCliPropSlot));
}

MsCliContext *MsCliGetContext() {
    MsCliContext *context = MsCliFindContext();
    ASSERTMSG(context, "mission client used without its context");
    return context;
}

void MsCliContextReset() {
    MsCliResetContext(MsCliGetContext());
}

#if VD_TEST_BUILD
// The pointer is stored and the table is not copied, so a test's world must outlive its use. Null
// brings the real world back.
void MsCliSetWorldForTest(const MsCliWorld *world) {
    MsCliGetContext()->world = world ? world : &MsCliRealWorld();
}
#endif

// The eight bytes are little-endian, low word first. Only the difference to the local clock is
// kept: server 1000 against local 1200 stores -200, and at local 1250 MsCliGetServerTime gives
// 1050.
void MsCliSetServerClock(const uint8_t fileTime[8]) {
    MsCliContext *context = MsCliGetContext();
    const uint64_t server = uint64_t(LeU32(fileTime)) | uint64_t(LeU32(fileTime + 4)) << 32;
    context->serverClockOffset = int64_t(server - context->world->now());
}

// ---------------------------------------------------------------------------
// Queries of the map and instance
// ---------------------------------------------------------------------------
uint32_t MsCliGetMapId() {
    return MsCliGetContext()->mapId;
}
// Observing does not move the base map: an entry with the observer word set leaves it at the last
// map entered without it.
uint32_t MsCliGetBaseMapId() {
    return MsCliGetContext()->baseMapId;
}
uint32_t MsCliGetInstanceType() {
#if VD_TEST_BUILD
    // Other modules' tests give the instance type through the agent
    // module's test tables.
    uint32_t forTest = 0;
    if (AgCliInstanceTypeForTest(&forTest))
        return forTest;
#endif
    // A property context made without the mission slot has no instance.
    const MsCliContext *context = MsCliFindContext();
    return context ? context->instanceType : kMsCliInstanceNone;
}
int32_t MsCliGetDistrictNumber() {
    return MsCliGetContext()->districtNumber;
}
// The value is the language word of the map entry, not the region that MsCliMapRuleApplies reads
// from the world.
int32_t MsCliGetDistrictRegion() {
    return MsCliGetContext()->districtLanguage;
}
uint32_t MsCliGetOwnPlayerNumber() {
    const MsCliContext *context = MsCliFindContext();
    return context ? context->ownPlayerNumber : 0;
}
uint32_t MsCliIsObserving() {
    return (MsCliGetContext()->missionState & kMsCliStateObserving) ? 1 : 0;
}
uint32_t MsCliIsInGame() {
    return (MsCliGetContext()->missionState & kMsCliStateInGame) ? 1 : 0;
}
uint32_t MsCliGetInstanceFlag0() {
    return (MsCliGetContext()->missionState & kMsCliStateFlagA) ? 1 : 0;
}
uint32_t MsCliGetInstanceFlagB() {
    return (MsCliGetContext()->missionState & kMsCliStateFlagB) ? 1 : 0;
}
uint32_t MsCliGetInstanceFlagC() {
    return (MsCliGetContext()->missionState & kMsCliStateFlagC) ? 1 : 0;
}
uint32_t MsCliGetMapFlags() {
    const MissionDef *mission = MsCliCurrentMission();
    return mission ? mission->flags : 0;
}
uint32_t MsCliGetMapType() {
    const MissionDef *mission = MsCliCurrentMission();
    return mission ? mission->type : 0;
}
// Reads the world field of the mission record; 0 also stands for no current map.
uint32_t MsCliGetMapWord1() {
    const MissionDef *mission = MsCliCurrentMission();
    return mission ? mission->world : 0;
}
// The 5 is compared with the mission's campaign, not with the type that MsCliGetMapType returns.
uint32_t MsCliMapIsType5() {
    const MissionDef *mission = MsCliCurrentMission();
    return mission && mission->campaign == 5 ? 1 : 0;
}
// Map type 4 or region -2 is enough alone. Otherwise the instance type must be 1 and the map must
// have flag 0x40000 or type 6: region 0, instance 1, type 6 gives 1, while the same map with
// instance 0 gives 0.
uint32_t MsnMapRule(int32_t region, uint32_t instanceType, uint32_t mapType, uint32_t mapFlags) {
    return mapType == 4 || region == -2 || (instanceType == 1 && ((mapFlags & 0x40000) || mapType == 6)) ? 1 : 0;
}
// Without a current map the answer is 0, even in region -2.
uint32_t MsCliMapRuleApplies() {
    const MissionDef *mission = MsCliCurrentMission();
    if (!mission)
        return 0;
    const MsCliContext *context = MsCliGetContext();
    return MsnMapRule(context->world->region(), context->instanceType, mission->type, mission->flags);
}
uint32_t MsCliIsIsolatedRegion() {
    const int32_t region = MsCliGetContext()->world->loginRegion();
    return region == 5 || region == 6 ? 1 : 0;
}
// A negative offset wraps when cast to unsigned, and the sum wraps back to the right time. Until a
// server clock arrives the offset is 0 and this is local time.
uint64_t MsCliGetServerTime() {
    const MsCliContext *context = MsCliGetContext();
    return context->world->now() + uint64_t(context->serverClockOffset);
}
// Holds the value of message 0x1ad; the one of 0x19c goes to the world's setServerValue and is not
// kept here.
uint32_t MsCliGetServerValue() {
    return MsCliGetContext()->serverValue;
}

// ---------------------------------------------------------------------------
// The front end's values
// ---------------------------------------------------------------------------
void MsCliSetCharacterKey(const uint8_t key[16]) {
    memcpy(MsCliGetContext()->characterKey, key, kMsCliKeyBytes);
}
const uint8_t *MsCliGetCharacterKey() {
    return MsCliGetContext()->characterKey;
}
void MsCliSetCharacterName(const char16_t *name) {
    StrCopyW(MsCliGetContext()->characterName, name ? name : u"", kMsCliNameChars);
}
// The pointer leads into the context: the text changes with the next name stored and is gone with
// the context.
const char16_t *MsCliGetCharacterName() {
    return MsCliGetContext()->characterName;
}
void MsCliSetParkedText(const char16_t *text) {
    StrCopyW(MsCliGetContext()->parkedText, text ? text : u"", kMsCliParkedChars);
}
const char16_t *MsCliGetParkedText() {
    return MsCliGetContext()->parkedText;
}

// ---------------------------------------------------------------------------
// Chapter masks
// ---------------------------------------------------------------------------
uint32_t MsCliGetChapterMask() {
    // This call comes first because it fills all four masks if they are unknown; only then may
    // mask 1 be read directly. Masks 3 and 5 combine to 7.
    const uint32_t mask3 = MsCliChapterMask(2);
    return uint32_t(MsCliGetContext()->chapterMasks[0]) | mask3;
}
uint32_t MsCliGetChapterMaskB() {
    return MsCliChapterMask(1);
}
uint32_t MsCliGetChapterMaskC() {
    return MsCliChapterMask(2);
}
uint32_t MsCliGetChapterMaskD() {
    return MsCliChapterMask(3);
}
// Unsets all four together, which MsCliGetChapterMask relies on. Masks sent by the server are
// dropped too, and the next query computes from the account's content bits.
void MsCliResetChapterMasks() {
    for (int32_t &mask : MsCliGetContext()->chapterMasks)
        mask = kMsCliChapterUnknown;
}

// ---------------------------------------------------------------------------
// Languages
// ---------------------------------------------------------------------------
void MsCliSetLanguage(uint32_t language) {
    MsCliLanguageChanged(language, &MsCliWorld::send155);
}
void MsCliSetSecondLanguage(uint32_t language) {
    MsCliLanguageChanged(language, &MsCliWorld::send156);
}
