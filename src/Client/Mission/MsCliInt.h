// The mission client's own record: its context in slot 17 of every
// CPropContext (where the player is, the instance flags, the chapter masks,
// the game flow's state, the map manifest), the seam through which it
// reaches the rest of the program, and the game flow's entry points that the
// map-entry handlers run. Only the mission client and its tests include this
// header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"

inline constexpr uint32_t kMsCliPropSlot = 17;

// Reset values between maps.
inline constexpr uint32_t kMsCliMapNone = kMsnMapCount;  // 877
inline constexpr uint32_t kMsCliInstanceNone = 2;
inline constexpr int32_t kMsCliDistrictNone = -1;
inline constexpr int32_t kMsCliLanguageNone = 18;
inline constexpr int32_t kMsCliChapterUnknown = -1;
inline constexpr uint32_t kMsCliNameChars = 20;     // with the terminator
inline constexpr uint32_t kMsCliParkedChars = 64;   // with the terminator
inline constexpr uint32_t kMsCliKeyBytes = 16;
inline constexpr uint32_t kMsCliAddressBytes = 24;

// Mission state bits.
inline constexpr uint32_t kMsCliStateFlagA = 0x1;
inline constexpr uint32_t kMsCliStateInGame = 0x2;
inline constexpr uint32_t kMsCliStateFlagB = 0x4;
inline constexpr uint32_t kMsCliStateFlagC = 0x8;
inline constexpr uint32_t kMsCliStateObserving = 0x10;

// Game flags (the game flow's word; 0 after every reset).
inline constexpr uint32_t kMsCliGameEnterReady = 0x1;         // 0x18b arrived
inline constexpr uint32_t kMsCliGameConnectCancelled = 0x2;
inline constexpr uint32_t kMsCliGameTravelCancelled = 0x4;
inline constexpr uint32_t kMsCliGameRejoinSaving = 0x8;
inline constexpr uint32_t kMsCliGameDeferred = 0x10;          // a deferred connect is stored
inline constexpr uint32_t kMsCliGameConnectPending = 0x20;
inline constexpr uint32_t kMsCliGameConnectEnded = 0x40;
inline constexpr uint32_t kMsCliGameEntryReceived = 0x80;
inline constexpr uint32_t kMsCliGameTravelPending = 0x200;

// ---------------------------------------------------------------------------
// The game flow's records
// ---------------------------------------------------------------------------
// The game server being connected to, or a redirect waiting for the running
// connect to end.
struct MsCliServerTarget {
    uint32_t serviceKind;
    uint32_t mapId;
    uint32_t flag;  // same-map flag: the map's type is 2, 14 or 18
    uint8_t address[kMsCliAddressBytes];
    uint32_t wordA;
    uint32_t travelStamp;
    uint32_t wordB;
};

// The last travel request, for repetition; zero-filled before each request.
struct MsCliTravelRequest {
    uint32_t kind;  // 1 enter, 2 travel, 3 redirect
    uint32_t serviceKind;
    uint32_t mapId;
    uint8_t block[16];
    int32_t district;  // -3: the one the auth server last gave
    uint32_t target;
    int32_t connectWord;
    uint32_t enterOption;  // kind 1 only
};

// ---------------------------------------------------------------------------
// The map manifest's state (its operations are MsnManifest*)
// ---------------------------------------------------------------------------
struct MsnManifestState {
    // The cache: kept across resets, saved to archive file 5.
    uint32_t versions[kMsnMapCount] = {};
    uint32_t flags = 0x2;  // 0x2 dirty, 0x4 loaded
    uint64_t resetTime = 0;
    uint8_t known[kMsnKnownMapsBytes] = {};

    // The request state.
    CArray<uint8_t> phaseBytes[2]{CArray<uint8_t>(1024), CArray<uint8_t>(1024)};
    uint32_t phase = kMsnPhaseNone;
    uint32_t mapId = kMsnMapCount;
    uint32_t version = 0;
    uint32_t kind = kMsnManifestKindNone;
    CArray<int32_t> queue{16};  // oldest at queueHead
    uint32_t queueHead = 0;
    CArray<uint32_t> skillFileList{64};
    CArray<uint32_t> skillFileSet{256};  // sorted, unique
};

// ---------------------------------------------------------------------------
// What the context's handlers reach outside the module. The real table calls
// the auth-server layer, the map, the agents, the avatars, the item client,
// the windows and the game connection; tests install their own.
// ---------------------------------------------------------------------------
struct MsCliWorld {
    void (*postUi)(uint32_t code, uintptr_t data);
    void (*send155)(uint32_t language);
    void (*send156)(uint32_t language);
    uint64_t (*contentBits)();     // content set 1, effective
    uint64_t (*contentBitsAlt)();  // content set 2, effective
    uint32_t (*pathingInSync)();
    void (*useServerPositions)();
    void (*setServerValue)(uint32_t value);
    void (*setMusicByCostume)(uint32_t costume);
    uint32_t (*mapLoaded)();
    void (*envFade)(uint32_t sourceTag, uint32_t targetTag, float seconds);
    void (*envOverrideSet)(const uint32_t files[6], uint32_t mode);
    void (*envOverrideClear)();
    void (*enableItemFileNotify)();
    uint64_t (*now)();  // FILETIME, 100-ns units
    int32_t (*region)();
    int32_t (*loginRegion)();
};
const MsCliWorld &MsCliRealWorld();

// The clock's records (MsCliClock.cpp).
struct MsCliCountdown;
struct MsCliProgressBar;

// ---------------------------------------------------------------------------
// Observer mode's games (their operations are MsCliObserve*)
// ---------------------------------------------------------------------------
// One observable game: its id as the hash key, the public view, and the
// buffer its side names live in one after another, each terminated.
struct MsnObsGame {
    uint32_t hashId;
    MsnObsGameView view;
    CArray<char16_t> text{128};
    CHashLink link;
};

// What observer mode reaches outside: the clock of the refresh gate and the
// two client messages. Tests install their own.
struct MsCliObserveSeam {
    uint32_t (*nowMs)();
    void (*send148)(uint32_t gameId);
    void (*send150)();
};
const MsCliObserveSeam &MsCliObserveRealSeam();

struct MsCliObserverState {
    MsCliObserverState();
    ~MsCliObserverState();
    MsCliObserverState(const MsCliObserverState &) = delete;
    MsCliObserverState &operator=(const MsCliObserverState &) = delete;

    const MsCliObserveSeam *seam;
    CArray<MsnObsGame *> published{8};  // publishing order; owned
    CHashTable<MsnObsGame> byId;        // the published games by id
    CArray<MsnObsGame *> pending{8};    // arrival order; owned
    uint32_t lastRefresh = 0;           // TimeGetMs of the last message 150
    uint32_t refreshed = 0;             // 1 once a 150 went since the reset
};
// Frees the published and pending games and forgets the last refresh (the
// reset between maps).
void MsCliObserveClear(MsCliObserverState *state);

// ---------------------------------------------------------------------------
// The mission team table and the score boxes (MsCliTeam*.cpp)
// ---------------------------------------------------------------------------
struct MsCliContext;
struct MsCliScore;  // one score box

struct MsnTeamPlayer {
    int32_t value1, value2;
    char16_t name[kMsnTeamNameChars];
};
struct MsnTeamGuild {
    int32_t value1, value2;
    uint32_t values[kMsnTeamGuildValues];
    char16_t name[kMsnTeamGuildNameChars];
    char16_t tag[kMsnTeamTagChars];
};
struct MsnTeamEntry {
    uint32_t key;
    uint32_t index;  // party id
    uint32_t flags;
    uint32_t group;
    uint32_t kind;
    char16_t name[kMsnTeamNameChars];
    MsnTeamPlayer *player;  // owned; null until 0x1ae
    MsnTeamGuild *guild;    // owned; null until 0x1b0
    CHashLink link;
};
struct MsnTeam {
    MsnTeam();
    ~MsnTeam();
    MsnTeam(const MsnTeam &) = delete;
    MsnTeam &operator=(const MsnTeam &) = delete;

    uint32_t count = 0;               // entries made since the reset
    CArray<MsnTeamEntry *> byIndex{8};  // by party id; owned
    CHashTable<MsnTeamEntry> byKey;   // several entries a key, oldest first
};
// Frees the team entries and the score boxes, posting nothing.
void MsCliTeamReset(MsCliContext *context);
void MsCliScoreReset(MsCliContext *context);  // the score boxes only
// The entry of a party id, or null; asks no instance type (for handlers of
// server messages that name parties).
const MsnTeamEntry *MsCliTeamEntryAt(uint32_t partyId);

// Mission texts, feats and tournaments (MsCliText*, MsCliFeat*, MsCliTourn*)
// ---------------------------------------------------------------------------
// What they reach outside: the clocks, the map's type, the two client
// messages, the party client's own party and match state, and the team
// table. Tests install their own.
struct MsCliTextSeam {
    uint32_t (*nowMs)();
    uint32_t (*nowSeconds)();
    uint32_t (*mapType)();  // the current map's mission type
    void (*send147)(uint32_t a, uint32_t b);
    void (*send157)(uint32_t tournament, uint32_t list, uint32_t value);
    uint32_t (*ownPartyId)();
    uint32_t (*matchHold)();
    uint32_t (*matchActive)();
    uint32_t (*ownPartyFlag)();
    // The first team entry filed under key: 1 and its group, else 0.
    uint32_t (*teamByKey)(uint32_t key, uint32_t *group);
    // The team entry of a party id: 1 and its key, else 0.
    uint32_t (*teamKeyOfParty)(uint32_t partyId, uint32_t *key);
};
const MsCliTextSeam &MsCliTextRealSeam();

struct MsnFeatList;
struct MsCliTextState {
    MsCliTextState();
    ~MsCliTextState();
    MsCliTextState(const MsCliTextState &) = delete;
    MsCliTextState &operator=(const MsCliTextState &) = delete;

    const MsCliTextSeam *seam;
    CArray<char16_t> text{128};      // the dialog text being assembled
    CArray<MsnFeatList *> lists{8};  // owned, in creation order
    CHashTable<MsnFeatList> byKey;   // the same lists by key
};
// Frees the feat lists and the text being assembled.
void MsCliTextClear(MsCliTextState *state);

struct MsnTournSlot;
struct MsnTournMatchRec;
struct MsnTournReg;
struct MsCliTournTable {
    CArray<MsnTournSlot *> slots{64};  // by tournament index; null slots
    uint32_t count = 0;
};
struct MsCliTournState {
    MsCliTournState() = default;
    ~MsCliTournState();
    MsCliTournState(const MsCliTournState &) = delete;
    MsCliTournState &operator=(const MsCliTournState &) = delete;

    MsCliTournTable tables[2];
    uint32_t shown = 0;     // the table the windows read
    uint32_t building = 0;  // the same one when no update runs
    CArray<MsnTournReg *> registrations{64};
    CArray<MsnTournMatchRec *> pending{64};
    uint32_t noticeShown = 0;
};
// Frees both tables, the registrations and the pending matches; table A is
// shown and built.
void MsCliTournClear(MsCliTournState *state);

// ---------------------------------------------------------------------------
// The context (slot 17), in record order
// ---------------------------------------------------------------------------
struct MsCliContext {
    MsCliContext();
    ~MsCliContext();
    MsCliContext(const MsCliContext &) = delete;
    MsCliContext &operator=(const MsCliContext &) = delete;

    const MsCliWorld *world;

    // Tournament tables, registrations, pending matches and the notice flag
    // (MsCliTourn.cpp).
    MsCliTournState tournaments;
    int32_t chapterMasks[4] = {kMsCliChapterUnknown, kMsCliChapterUnknown, kMsCliChapterUnknown,
                               kMsCliChapterUnknown};
    uint8_t characterKey[kMsCliKeyBytes] = {};
    char16_t characterName[kMsCliNameChars] = {};
    // The mission clock: null when none.
    MsCliCountdown *countdown = nullptr;
    uint32_t eventNumber = 0;  // the last 0x189
    // The manifest's phase buffers, request state, skill files, kind in
    // flight and cache.
    MsnManifestState manifest;
    // The feat table and the text accumulation buffer (MsCliText.cpp,
    // MsCliFeat.cpp).
    MsCliTextState feats;

    // The game flow.
    uint32_t gameFlags = 0;
    MsCliServerTarget target = {};
    MsCliServerTarget deferred = {};
    MsCliTravelRequest travel = {};
    uint32_t rejoinTimer = 0;  // the repeating save timer while 0x8 is set

    int32_t districtNumber = kMsCliDistrictNone;
    int32_t districtLanguage = kMsCliLanguageNone;
    uint32_t mapId = kMsCliMapNone;
    uint32_t baseMapId = kMsCliMapNone;
    uint32_t instanceType = kMsCliInstanceNone;
    uint32_t baseInstanceType = kMsCliInstanceNone;
    // Observable games and the time of the last refresh request
    // (MsCliObserve.cpp).
    MsCliObserverState observer;
    uint32_t missionState = 0;
    uint32_t ownPlayerNumber = 0;
    // The progress bars: by index (null when free) and in creation order.
    struct Progress {
        MsCliProgressBar *slots[kMsCliProgressBars] = {};
        CArray<MsCliProgressBar *> order{4};
    } progress;
    // The score boxes by index (null when free; MsCliTeamScore.cpp).
    CArray<MsCliScore *> scores{4};
    int64_t serverClockOffset = 0;  // server FILETIME minus local FILETIME
    uint32_t serverValue = 0;       // the last 0x1ad
    // The mission team table (MsCliTeam.cpp).
    MsnTeam teams;
    char16_t parkedText[kMsCliParkedChars] = {};
};

// The current thread's context. REQUIRES: the module registered before the
// property context was made.
MsCliContext *MsCliGetContext();
// The current thread's context, or null in a property context made before
// the module registered (another module's tests, a helper thread).
MsCliContext *MsCliFindContext();

void *MsCliContextCreate();
void MsCliContextDestroy(void *context);
// The reset between maps (run by the constructor and the leave-game reset).
void MsCliContextReset();
// Frees the clock and every progress bar, posting nothing.
void MsCliClockReset(MsCliContext *context);
void MsCliProgressReset(MsCliContext *context);

// A server map id the client's tables hold (0..876).
inline bool MsCliMapIdOk(uint32_t mapId) {
    return mapId < kMsCliMapNone;
}
// A start coordinate of the map-load messages that a map can hold: a
// number, well inside the range the grids round to whole cells (maps span
// tens of thousands of units).
inline constexpr float kMsCliStartPointLimit = 1048576.0f;
inline bool MsCliStartPointOk(float v) {
    return v >= -kMsCliStartPointLimit && v <= kMsCliStartPointLimit;  // false for NaN
}
// A map-load message's map and start point can be loaded (file id 0 and
// ids past the archive's name no file); false with one line when not.
bool MsCliMapLoadOk(const char *handler, uint32_t mapFileId, const AgentPosition &start);
// A heading byte of the map-load messages in radians: the byte times twice
// 2 pi / 510.
inline float MsCliHeadingRadians(uint32_t heading) {
    return float(heading & 0xff) * 2.0f * 0.012319971f;
}
// The server clock offset from a blob's 64-bit FILETIME (little-endian).
void MsCliSetServerClock(const uint8_t fileTime[8]);

// ---------------------------------------------------------------------------
// The game flow's entry points that the map-entry handlers run (the game
// flow's file defines them)
// ---------------------------------------------------------------------------
// The ready step: nothing unless game flags 0x40 and 0x80 are both set; then
// 143 when 0x1 is set, else 152 with the checked languages.
void MsCliReadyStep();
// The map-load step (0x197, 0x1a6): UI_MSG_MAP_LOAD_BEGIN with the current
// map id and instance type, then client message 151 when requestFlag is 1.
// heading is in radians.
void MsCliMapLoadStep(uint32_t mapFileId, const AgentPosition &start, float heading, uint32_t startValue,
                      uint32_t requestFlag);

#if VD_TEST_BUILD
// Installs a world table in the current context (null: the real one).
void MsCliSetWorldForTest(const MsCliWorld *world);
// Installs observer mode's seam in the current context (null: the real one).
void MsCliObserveSetSeamForTest(const MsCliObserveSeam *seam);
// Installs the texts' and tournaments' seam (null: the real one).
void MsCliTextSetSeamForTest(const MsCliTextSeam *seam);
#endif
