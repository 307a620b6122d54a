// Districts: the parallel instances of an outpost or town, addressed by map,
// region, district language and district number (0: any, the server
// chooses). The district counts cache (how many districts each language of
// a map and region has, asked of the auth server), the drop list that shows
// where the player is and offers the districts, languages and regions within
// reach (UiCtlDistrictProc, "District"), and the district dialog with its
// region, language and district lists (UiCtlDistrictDlgProc).
//
// The rules that fill the lists are plain functions over given facts, so
// their tests need no frames.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// A travel target or the player's place; also the data of
// UI_MSG_TRAVEL_DISTRICT ({mapId, region, language, district} as words).
struct DistrictLocation {
    uint32_t mapId;    // 877: none
    int32_t region;    // 0..6, -2 international; 7: none
    int32_t language;  // the district language 0..10; 18: none
    int32_t district;  // 0: any; -1: none
};
inline constexpr uint32_t kDistrictMapNone = 877;
inline constexpr int32_t kDistrictRegionNone = 7;
inline constexpr int32_t kDistrictLanguageNone = 18;
inline constexpr DistrictLocation kDistrictNowhere = {kDistrictMapNone, kDistrictRegionNone, kDistrictLanguageNone, -1};
// Districts per language the lists name at most: an entry keeps the number
// in 12 bits.
inline constexpr uint32_t kDistrictMaxNumber = 4095;
inline constexpr uint32_t kDistrictLanguages = 11;

// UI_MSG_DISTRICT_COUNTS's record: the pair whose counts arrived.
struct UiDistrictCountsMsg {
    uint32_t mapId;
    int32_t region;
};

// ---------------------------------------------------------------------------
// The counts cache, owned by the UI context (created, reset on a change of
// account and destroyed with it; purged when the game is left). Calls
// without the context are programming errors.
// ---------------------------------------------------------------------------
void UiDistrictCountsCreate();
void UiDistrictCountsDestroy();
void UiDistrictCountsReset();
// Forgets the entries answered more than 300 s ago (an entry never answered
// counts as answered at tick 0xFFFFFFFF).
void UiDistrictCountsPurge();
enum : uint32_t { kDistrictCountsNone = 0, kDistrictCountsHeld = 1, kDistrictCountsStale = 2 };
// 0 no entry, 2 answered and older than 30 s, 1 otherwise (fresh, waiting
// or failed).
uint32_t UiDistrictCountsState(uint32_t mapId, int32_t region);
// REQUIRES: the entry exists, language < 11.
uint32_t UiDistrictCountsGet(uint32_t mapId, int32_t region, uint32_t language);
// Asks the auth server unless a query for the pair is outstanding or its
// counts are fresh; logs in again first when the auth session is down.
void UiDistrictCountsRequest(uint32_t mapId, int32_t region);

// What the cache asks of the network client and the mission client: their
// own calls unless a test puts others (null puts them back).
struct UiDistrictNet {
    uint32_t (*sessionUp)();                                            // GcSessionState
    void (*relogin)();                                                  // the stored login again
    void (*query)(uint32_t queryType, uint32_t mapId, int32_t region);  // GcDistrictCountsRequest
    uint32_t (*queryType)(uint32_t mapId);                              // MsCliGetMapServiceKind(mapId, 0)
};
void UiDistrictSetNet(const UiDistrictNet *net);

// What the drop list reads of where the player is, for "already there" (the
// mission client's map, district language and number, the auth server's
// region), and a map's type: the client modules' own unless a test puts
// others (null puts them back).
struct UiDistrictWorld {
    uint32_t (*mapId)();
    int32_t (*region)();
    int32_t (*language)();
    int32_t (*district)();
    uint32_t (*mapType)(uint32_t mapId);
};
void UiDistrictSetWorld(const UiDistrictWorld *world);

// ---------------------------------------------------------------------------
// The filling rules
// ---------------------------------------------------------------------------
// Region kinds the region list shows: 0 (region 0), 1 (6), 2 (5), 3 (1, 3,
// 4), 4 (2), 5 (-2); 6 nothing. A region the server names that is none of
// these counts as none (6), logged once.
inline constexpr int32_t kDistrictKindNone = 6;
int32_t UiDistrictRegionKind(int32_t region);
// Kind and shown language back to the region (7 none).
int32_t UiDistrictKindRegion(int32_t kind, int32_t shownLanguage);
// The language a district language is shown as in a region.
int32_t DistrictDisplayLanguage(int32_t region, int32_t language);
// The kinds the region list offers a login region, in list order.
std::vector<int32_t> UiDistrictRegionKinds(int32_t loginRegion);
// The shown languages the language list offers for a kind, ascending (kind
// 5: the one value 0).
std::vector<int32_t> UiDistrictShownLanguages(int32_t loginRegion, int32_t kind);
// The district list: 0 (any), 1..n with n the count (at least 1, at most
// 4095), then d when above n.
std::vector<int32_t> UiDistrictNumbers(uint32_t count, int32_t d);
// A count as the lists use it: at most 4095 (the cache cuts a server's
// larger count when it arrives, and logs it).
uint32_t UiDistrictClampCount(uint32_t count);

// Drop list entries: bits 0-11 district, 12-15 kind, 16-23 language, 24-31
// region (both signed).
enum : uint32_t {
    kDistrictEntryAny = 0,        // region and language, any district
    kDistrictEntryAnyDialog = 1,  // the same, opening the dialog
    kDistrictEntryMore = 2,       // opens the dialog
    kDistrictEntryNumber = 3,     // one numbered district
    kDistrictEntryNone = 4,       // an empty selection
};
struct DistrictEntry {
    uint32_t kind;
    int32_t region, language, district;
};
uint32_t UiDistrictEntryEncode(const DistrictEntry &entry);
DistrictEntry UiDistrictEntryDecode(uint32_t value);

// What the drop list's filling reads.
struct UiDistrictFacts {
    DistrictLocation current, target;
    int32_t loginRegion;
    int32_t interfaceLanguage;
    uint32_t mapType;                  // of the current map
    uint32_t countsKnown;              // the counts state of (current map, region) is not 0
    uint32_t count;                    // the current language's count when known
    int32_t lastRegion, lastLanguage;  // the last non-international district chosen
};
// 1 when there is nothing to choose: an international map for a login region
// that shares those districts, or every pair the login region reaches is
// the current one.
uint32_t UiDistrictChoiceTrivial(const UiDistrictFacts &facts);
// The drop list's entries in order (none while the current map is none).
std::vector<uint32_t> UiDistrictDropEntries(const UiDistrictFacts &facts);
// The index to select: the remembered entry when still there, else the
// current location's (-1 when neither is).
int32_t UiDistrictDropSelect(const std::vector<uint32_t> &entries, const DistrictEntry &remembered,
                             const DistrictLocation &current);

// ---------------------------------------------------------------------------
// The frames
// ---------------------------------------------------------------------------
// The drop list. Style 0x2000 travels on a choice (UI_MSG_TRAVEL_DISTRICT),
// else the owner hears 6 with the chosen DistrictLocation; 0x1000 takes the
// full width. User message 70 (a DistrictLocation *): the player's place.
inline constexpr uint32_t kDistrictStyleTravel = 0x2000;
inline constexpr uint32_t kDistrictStyleFullWidth = 0x1000;
enum UiDistrictMsg : uint32_t { kDistrictMsgLocation = 70 };
VD_UI_PAYLOAD(kDistrictMsgLocation, const DistrictLocation *)
enum : uint32_t {
    kDistrictChildList = 0,
    kDistrictChildDialog = 1,
    kDistrictChildConfirm = 2,
};
// Busy bits.
enum : uint32_t {
    kDistrictBusyQuery = 1,
    kDistrictBusyTravel = 2,
    kDistrictBusyDialog = 4,
    kDistrictBusyConfirm = 8,
};
uintptr_t UiCtlDistrictProc(const FrameMsg *msg, uintptr_t value, void *out);
// The drop list's target and busy bits (for its owner and tests).
DistrictLocation UiCtlDistrictTarget(HFrame frame);
uint32_t UiCtlDistrictBusy(HFrame frame);

// The district dialog: user message 70 (a DistrictLocation *) sets the map
// and the selection. Its owner hears 70 Go and 72 a changed selection (data:
// const DistrictLocation *), 71 Cancel; after 70 and 71 it destroys itself.
enum : uint32_t {
    kDistrictDlgGo = 70,
    kDistrictDlgCancel = 71,
    kDistrictDlgChanged = 72,
};
enum : uint32_t {
    kDistrictDlgChildGo = 0,
    kDistrictDlgChildCancel = 1,
    kDistrictDlgChildDistrict = 2,
    kDistrictDlgChildLanguage = 3,
    kDistrictDlgChildRegion = 4,
};
uintptr_t UiCtlDistrictDlgProc(const FrameMsg *msg, uintptr_t value, void *out);
// The dialog's selection as it reads it.
DistrictLocation UiCtlDistrictDlgSelection(HFrame dialog);
