// The "Game" frame, child 2 of the root: the one place where the client's
// screens are created and replaced as the network and world clients report
// progress (UiGameFrameProc), with the travel request it keeps, the content
// downloader's mode switch, the character summary it uploads when play ends
// and the last visited district; and the character summary record with its
// operations, which character select and its panels share.
//
// What the machine asks of the client modules goes through a table the
// program installs (UiGameSetServices, src/Main); a member left null does
// nothing and answers "none", so the machine runs before every module is
// wired, and the tests install a recording table.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/UiPregameApi.h"

struct MainStartBlock;

// ---------------------------------------------------------------------------
// The screens: the child ids of the "Game" frame. One screen of an id at a
// time.
// ---------------------------------------------------------------------------
enum UiGameChild : uint32_t {
    kUiGameLoadScreen = 0,
    kUiGameAccountCreate = 1,
    kUiGameAccountManage = 2,
    kUiGameCharCreate = 3,
    kUiGameStore = 4,
    kUiGamePregame = 5,
    kUiGameView = 6,
    kUiGameSkillTextOffer = 7,
    kUiGameNetCancel = 8,    // the creation request's cancel dialog
    kUiGameReconnect = 9,    // after a lost game
    kUiGameReconnectLogin = 10,
    kUiGameNotice = 11,      // one button
    kUiGameQuestion = 12,    // yes / no
    kUiGameNetWait = 13,     // travel outside a game
    kUiGameRetry = 16,       // result code with retry
    kUiGameMessage = 17,     // message or result code
    kUiGameChildCount = 18,
};

// The messages the machine sends its screens: the pre-game's are in
// Ui/UiPregameApi.h.
enum : uint32_t {
    kUiLoadScreenMsgFinish = 70,
};

// The notification codes the machine's screens raise (FrNotifyParent).
enum : uint32_t {
    kUiGameNotifyDestroyed = 3,
    kUiGameNotifyYes = 6,          // also "done", "accept"
    kUiGameNotifyNo = 7,           // also "cancel"
    kUiGameNotifyCreated = 8,      // character creation: a character was made
    kUiGameNotifyQuestionNo = 9,
    kUiGameNotifyStore = 10,
    kUiGameNotifyLoginDone = 11,
    kUiGameNotifyPlay = 12,
    kUiGameNotifyAccountName = 13,
    kUiGameNotifyCreateRequest = 14,
};
// The pre-game's notification 12: the character to play.
struct UiPlayCharacter {
    uint32_t key[4];
    char16_t name[20];
    uint32_t summaryLength;
    uint8_t summary[64];
    uint32_t status;
};
// Character creation's notification 8: the created character.
struct UiCreatedCharacter {
    uint32_t key[4];
    const char16_t *name;
    uint32_t mapId;
    uint32_t summaryLength;
    const uint8_t *summary;
};

// ---------------------------------------------------------------------------
// The travel request
// ---------------------------------------------------------------------------
enum : uint32_t {
    kUiTravelByKey = 0,
    kUiTravelToMap = 1,
    kUiTravelReturn = 2,
    kUiTravelNone = 3,
};
inline constexpr uint32_t kUiMapNone = 877;
struct TravelRequest {
    uint8_t key[16];    // a keyed instance (a guild hall)
    uint32_t district;  // 0: any
    int32_t language;   // -1: any
    uint32_t mapId;     // 877: none
    int32_t region;     // -3: keep
    uint32_t kind;
    bool operator==(const TravelRequest &) const = default;
};
inline constexpr TravelRequest kUiTravelFresh = {{}, 0, -1, kUiMapNone, -3, kUiTravelNone};

// ---------------------------------------------------------------------------
// The character summary record
// ---------------------------------------------------------------------------
struct UiChSummaryItem {
    uint32_t id, dye, extra;
};
inline constexpr uint32_t kUiChSummaryEmptyTag = 0x6E657762;
inline constexpr uint32_t kUiChSummaryItems = 5;
struct UiChSummary {
    uint32_t appearance;      // the appearance word; field 3 the profession
    uint32_t campaign;        // 0..15
    uint32_t guildHallKey[4]; // the own guild's key when last in its hall
    CArray<UiChSummaryItem> items;  // at most 5
    uint32_t level;           // 0..31
    uint32_t mapId;           // 877: none
    uint32_t serverTag;       // the game server's value for the character
    uint32_t kindFlag;        // no campaign of its own
    uint32_t secondaryProfession;
    uint32_t charFlag3;
};
// The empty summary of mapId: the items and both flags keep their values.
void UiChSummaryReset(UiChSummary *summary, uint32_t mapId);
// Length 8: the appearance alone (map 0); length 1 with a zero byte: empty;
// otherwise the world client's decoder. A failure resets the record (map 0)
// and returns 0. *error (cleared first) is the decoder's "upgraded" word.
uint32_t UiChSummaryDecode(UiChSummary *summary, uint32_t length, const uint8_t *bytes, uint32_t *error);
// The values of a built summary; 0 when nothing compared changed (charFlag3
// is not compared; the location only withLocation). The location is stored
// for maps of 877 and above or whose record lacks flag 0x400; a kindFlag
// with campaign 1 stores campaign 0. REQUIRES: itemCount <= 5.
uint32_t UiChSummaryUpdate(UiChSummary *summary, uint32_t kindFlag, uint32_t withLocation, uint32_t mapId,
                           uint32_t serverTag, const uint32_t guildHallKey[4], uint32_t appearance,
                           uint32_t campaign, uint32_t itemCount, const uint32_t *itemIds, const uint32_t *dyes,
                           const uint32_t *extras, uint32_t secondaryProfession, uint32_t level,
                           uint32_t charFlag3);
// Appends the version-6 blob.
void UiChSummaryEncode(const UiChSummary *summary, CArray<uint8_t> *out);
// 0 with the outputs zeroed past the end.
uint32_t UiChSummaryGetItem(const UiChSummary *summary, uint32_t index, uint32_t *item, uint32_t *dye,
                            uint32_t *extra);
// The primary profession: field 3 of the appearance.
uint32_t UiChSummaryGetProfession(const UiChSummary *summary);

// ---------------------------------------------------------------------------
// What the machine asks of the client modules
// ---------------------------------------------------------------------------
// The live character a summary is built from (equipment of the current
// composite, the avatar's professions and level, the own player's flags).
struct UiSummaryFacts {
    uint32_t appearance;
    uint32_t campaign;
    uint32_t level;
    uint32_t secondaryProfession;
    uint32_t kindFlag;
    uint32_t charFlag3;
    uint32_t itemCount;
    uint32_t itemIds[kUiChSummaryItems];
    uint32_t dyes[kUiChSummaryItems];
    uint32_t extras[kUiChSummaryItems];
    uint32_t itemsValid;  // 0: an item the summary cannot hold
};
struct UiGameServices {
    // The friend list and the mission client's front-end part.
    void (*frontEndStart)() = nullptr;
    void (*frontEndStop)() = nullptr;
    void (*setFriendStatus)(uint32_t status) = nullptr;
    void (*setAccountName)(const char16_t *name) = nullptr;  // mission client and crash report
    const char16_t *(*getAccountName)() = nullptr;
    // The start block's password and character for the automatic login
    // (null: none).
    const MainStartBlock *(*startBlock)() = nullptr;
    // The mission client.
    uint32_t (*isMapLoaded)() = nullptr;
    uint32_t (*getMapId)() = nullptr;
    uint32_t (*getBaseMapId)() = nullptr;
    uint32_t (*getInstanceType)() = nullptr;
    uint32_t (*getMapType)() = nullptr;        // of the current map
    uint32_t (*getMapTypeOf)(uint32_t mapId) = nullptr;
    uint32_t (*getServerTag)() = nullptr;
    uint32_t (*inGame)() = nullptr;            // entered, not observing, no connect of its own pending
    uint32_t (*connectPending)() = nullptr;    // a new connection under way (leave stops there)
    int32_t (*getDistrictLanguage)() = nullptr;
    int32_t (*getDistrictRegion)() = nullptr;
    int32_t (*getLoginRegion)() = nullptr;
    const uint8_t *(*getCharacterKey)() = nullptr;
    const char16_t *(*getCharacterName)() = nullptr;
    void (*setCharacter)(const uint8_t key[16], const char16_t *name) = nullptr;
    void (*playToMap)(uint32_t mapId, int32_t region, uint32_t district, int32_t language) = nullptr;
    void (*playByKey)(const uint8_t key[16]) = nullptr;
    void (*playReturn)() = nullptr;
    void (*retryPlay)() = nullptr;
    void (*cancelPlay)() = nullptr;
    void (*cancelMapConnect)() = nullptr;
    void (*requestCharCreate)(const uint8_t *key) = nullptr;  // null: none
    uint32_t (*hasReconnect)(const uint8_t key[16]) = nullptr;
    uint32_t (*reconnect)() = nullptr;
    void (*declineReconnect)() = nullptr;
    void (*resetChapterMasks)() = nullptr;
    // Inside a game: the party's travel messages.
    void (*partyTravel)(const TravelRequest *request, uint32_t confirm) = nullptr;
    // The account and its session.
    void (*logout)() = nullptr;
    void (*closeChatLog)() = nullptr;
    // The login record the pre-game hands over: the account's identity,
    // preferences, guild reset, name, preference blob and territory.
    void (*applyAccount)(const void *loginRecord) = nullptr;
    uint32_t (*loginHasReconnect)(const void *loginRecord) = nullptr;
    void (*takeCurrentCharacter)() = nullptr;  // the account's current character into the mission client
    void (*sendSummary)(const char16_t *name, const uint8_t key[16], const uint8_t *bytes, uint32_t length) = nullptr;
    // Fills what the live game knows over the character summary's own
    // values (campaign, level, secondary profession, flag 3); 0: no equipment.
    uint32_t (*getSummaryFacts)(UiSummaryFacts *facts) = nullptr;
    uint32_t (*guildHallKey)(uint32_t key[4]) = nullptr;            // 1 when the own guild's hall counts
    // The content downloader.
    void (*setDownloadMode)(uint32_t mode) = nullptr;
    void (*cancelDownloads)() = nullptr;
    void (*cancelBackgroundDownloads)() = nullptr;
    void (*setDownloadDisplay)(uint32_t allowed) = nullptr;  // the background download indicator
    // The world: map load and release (MsCliMapLoadMsg; 0 on failure).
    uint32_t (*loadMap)(const void *mapLoad) = nullptr;
    void (*releaseMap)() = nullptr;
    void (*stopDistrictCounts)() = nullptr;
    // Preferences and options.
    uint32_t (*getFlagPref)(uint32_t index) = nullptr;
    void (*setEnumPref)(uint32_t index, uint32_t value) = nullptr;
    uint32_t (*resetMapOption)() = nullptr;  // the command-line flag "resetmap"
    uint32_t (*territoryLocked)() = nullptr; // interface language 7 in territory 5 or 6
    void (*openUrlById)(uint32_t id) = nullptr;
    // The store window's proc (the store sits above the front end); null:
    // the store's row stays an empty frame.
    FrProc storeProc = nullptr;
};
// Null restores the table of nothing.
void UiGameSetServices(const UiGameServices *services);

// The "Game" frame's proc (create it as child 2 of the root, order -1). A
// second "Game" frame at the same time is a programming error.
extern const FrProc UiGameFrameProc;
// The last travel request the machine of that frame started
// (kUiTravelFresh before any, and for a frame that is no "Game" frame).
TravelRequest UiGameLastTravel(HFrame game);
// The machine's state word: bit 0 a request pending, 1 with a key, 2 log
// out when the game is left, 3 the game is being left.
uint32_t UiGameFlags(HFrame game);
// The screen procs of the ids whose screens have not landed are empty
// frames; a later screen takes its row here. REQUIRES: id < 18.
FrProc UiGameScreenProc(uint32_t id);

// ---------------------------------------------------------------------------
// The reconnect dialog (children 9 and 10): FrCreate(game, 0x20, id,
// UiReconnectProc, &param, name). It tells its parent 6 for "Yes" and 7 for
// "No" and never closes itself. With countdown set "Yes" waits three
// seconds behind a timer text (text 1130, minutes and seconds).
// ---------------------------------------------------------------------------
struct ReconnectDlgParam {
    uint32_t countdown;
    const char16_t *message;  // encoded
};
extern const FrProc UiReconnectProc;
