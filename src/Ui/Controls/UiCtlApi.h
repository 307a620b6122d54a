// The product's floor for every screen and window: the small services the
// front end, the game's windows, the vendors and the store call (interface
// sounds, web addresses, the screen-state query, region names, skill icons,
// the default travel district, the frame-rate cap) and the interface's two
// language slots. This header is the folder's public face; the window
// binding is UiCtlInstance.h.
//
// The floor reads nothing of the client state by include: what the services
// and the language slots read and tell of the network and mission clients
// comes through tables the program installs at start-up (src/Main), with
// answers of "none" until it does.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Frame-rate cap
// ---------------------------------------------------------------------------
// The highest and lowest frame rates the cap gives.
inline constexpr uint32_t kUiMaxFrameRate = 400;
inline constexpr uint32_t kUiMinFrameRate = 15;

// Sets the event loop's frame rate for a requested cap (0 meaning none, so
// 400): the integer option "fps", when given, lowers it; otherwise the value
// preference "FpsLimit" does (1: 30, 2: 60, 3: the display's refresh rate);
// the result is kept in 15..400. The main routine asks 0 for the active
// program and 60 for the inactive one.
void UiSetFrameCap(uint32_t cap);
// The rule itself: fps is the option's value (0 when not given), fpsLimit
// the preference, refresh the display's rate (0 when unknown).
uint32_t FrameRateCapRule(uint32_t cap, uint32_t fps, uint32_t fpsLimit, uint32_t refresh);

// ---------------------------------------------------------------------------
// Interface sounds and web addresses
// ---------------------------------------------------------------------------
// Plays an interface sound once, not kept (flag non-zero: the louder kind).
void UiPlaySound(const char16_t *name, uint32_t flag);
inline constexpr uint32_t kUiSoundFlags = 0x2042;
inline constexpr uint32_t kUiSoundFlagsLoud = 0x2062;

// Builds the address of a row of the link table and opens it through
// UiOpenUrl. REQUIRES: 1 <= urlId <= 51 (ids come from code).
void UiOpenUrlById(uint32_t urlId);
// Broadcasts UI_MSG_OPEN_URL with the address; the root frame confirms and
// opens it. An address read from data can be empty: a null or empty one is
// logged and refused, never broadcast.
void UiOpenUrl(const char *url);
// The same for a UTF-16 address (sent as UTF-8).
void UiOpenUrlWide(const char16_t *url);
// 1 when the address contains "wiki.", else 0 (null: 0).
uint32_t UiIsWikiUrl(const char *url);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
// Screen-state codes: the answer of UiGetScreenState.
enum : uint32_t {
    kUiScreenAccountWizard = 0,
    kUiScreenCharCreate = 4,
    kUiScreenStore = 6,
    kUiScreenLoad = 7,
    kUiScreenGame = 8,
    kUiScreenGameLeaving = 9,
    kUiScreenNone = 10,
};
// Broadcasts UI_MSG_SCREEN_STATE_QUERY with an out word preset to 10 (none
// of the screens answered) and returns the word.
uint32_t UiGetScreenState();
// The text id of a region's name: 0..6 and -2 (international); 100298 (no
// text) for anything else.
inline constexpr uint32_t kUiTextNone = 100298;
uint32_t UiGetRegionNameText(int32_t region);
// The archive file id of a skill's icon: the alternative icon in the login
// regions 5 and 6 when the skill has one. REQUIRES: skillId < 3422.
uint32_t UiSkillIconFileId(uint32_t skillId);
// The default district of a travel to mapId: the last visited region and
// district language, each replaced when not valid (the current one, then
// the login region's; the current district's, then the region's default),
// and the international districts for a map of type 19 when the login
// region may share them. REQUIRES: mapId < 877, region and language not null.
void UiGetTravelDistrict(uint32_t mapId, int32_t *region, int32_t *language);

// What the services read of the client state, installed by the program at
// start-up; null restores the answers of "none" (-1, -1, 18). The login
// region read here is the front end's only one: the language slots and the
// result texts read it too.
struct UiCtlWorldQueries {
    int32_t (*loginRegion)();
    int32_t (*region)();
    uint32_t (*districtLanguage)();
};
void UiCtlSetWorldQueries(const UiCtlWorldQueries *queries);

// ---------------------------------------------------------------------------
// Interface languages: slot 0 the interface (text), slot 1 the audio
// ---------------------------------------------------------------------------
// Languages 0..17 are language numbers; 0..10 may be chosen. 7 has no text;
// 0..5 and 7 have voices.
inline constexpr int32_t kUiLanguageCount = 18;
inline constexpr int32_t kUiLanguageNoText = 7;

// Why a slot refuses a language (UiLanguageAccept); 0 when a refusal has no
// reason to show (before log-in in the territories 5 and 6).
enum : uint32_t {
    kUiLanguageReasonNone = 0,
    kUiLanguageReasonNoText = 1,      // language 7 outside the login regions 5 and 6
    kUiLanguageReasonWrongSlot = 2,   // not a language of that slot
    kUiLanguageReasonStore = 3,       // not while the store is up
    kUiLanguageReasonRegion = 4,      // not for the login regions 5 and 6
};

// 1 when the slot accepts the language now, else 0 with the reason in
// *reason (when not null). It reads the screen state, the installation's
// territory, the mission client's instance flag C and the login region.
uint32_t UiLanguageAccept(int32_t language, uint32_t slot, uint32_t *reason);
// What the acceptance reads, and the rule over it.
struct UiLanguageFacts {
    uint32_t screenState;
    int32_t territory;
    int32_t loginRegion;
    uint32_t instanceFlagC;
};
uint32_t UiLanguageAcceptRule(const UiLanguageFacts &facts, int32_t language, uint32_t slot, uint32_t *reason);

// Makes the language the slot's selected one and drops its preview; nothing
// when it already is. Slot 0 sets the preference "Language", the text
// system's language, the account server's (0..10, when it differs from the
// last one sent), the web addresses' and the mission client's, then the
// frame system's (fonts reloaded, message 64 broadcast). Slot 1 tells the
// mission client its audio language and sets "LanguageAudio".
// REQUIRES: 0 <= language < 18, slot <= 1.
void UiLanguageSelect(int32_t language, uint32_t slot);
// 1 when the slot accepts the language and it is now selected, else 0 with
// the refusal's reason in *reason (when not null).
uint32_t UiLanguageTrySelect(int32_t language, uint32_t slot, uint32_t *reason);
// The slot's selected language; -1 before the first choice. REQUIRES: slot <= 1.
int32_t UiLanguageGet(uint32_t slot);
// The slot's preview when one shows, else its selected language.
// REQUIRES: slot <= 1.
int32_t UiLanguageGetEffective(uint32_t slot);
// The user's language when slot 0 accepts it, else the first of 0..10 it
// accepts; the user's language when it accepts none.
int32_t UiLanguageUserDefault();
// Selects the user's default for slot 0, then for slot 1 the interface
// language when it has voices, else the user's language when that has, else 0.
void UiLanguageReset();
// Shows a as the slot's preview, or b when a already shows (so that calls
// in turn toggle between the two); a refused language shows nothing.
// Returns the language shown, 0 when refused. Slot 0 sets the text system's
// and the frame system's language as a preview (fonts kept for language 0).
// Preferences and servers are never told. REQUIRES: a and b in 0..17.
int32_t UiLanguagePreview(int32_t a, int32_t b, uint32_t slot);
// Drops the slot's preview when the selected language is still accepted;
// otherwise the preview stays.
void UiLanguageEndPreview(uint32_t slot);
// The language key: pressed shows language 0 (the user's language when 0
// already shows); released ends both slots' previews.
void UiLanguageKeyDown();
void UiLanguageKeyUp();
// Shows the user's default language as slot 0's preview.
void UiLanguagePreviewUserDefault();

// What the language slots read and tell above the floor; the program
// installs the network and mission clients' functions (null restores
// nothing: flag 0, nothing told). Each member may be null. The login region
// comes the services' way (UiCtlSetWorldQueries).
struct UiLanguageNeighbours {
    uint32_t (*instanceFlagC)();              // the mission client's instance flag C
    void (*missionLanguage)(uint32_t);        // the mission client's text language
    void (*missionAudioLanguage)(uint32_t);   // the mission client's audio language
    void (*accountLanguage)(uint32_t);        // the account server's language
};
void UiLanguageSetNeighbours(const UiLanguageNeighbours *neighbours);
