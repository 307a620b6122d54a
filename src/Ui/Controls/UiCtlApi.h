// The product's floor for every screen and window: the screen-state query
// and the interface's two language slots. This header is the folder's public
// face; the window binding is UiCtlInstance.h.
//
// The floor reads nothing of the client state by include: what the language
// slots read and tell of the network and mission clients comes through a
// table the program installs at start-up (src/Main), which does nothing and
// answers "none" until it does.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
// Screen-state codes: the answer of UiGetScreenState.
enum : uint32_t {
    kUiScreenStore = 6,
    kUiScreenGame = 8,
    kUiScreenNone = 10,
};
// Broadcasts UI_MSG_SCREEN_STATE_QUERY with an out word preset to 10 (none
// of the screens answered) and returns the word.
uint32_t UiGetScreenState();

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
// nothing: login region -1, flag 0, nothing told). Each member may be null.
struct UiLanguageNeighbours {
    int32_t (*loginRegion)();                 // the account server's login region
    uint32_t (*instanceFlagC)();              // the mission client's instance flag C
    void (*missionLanguage)(uint32_t);        // the mission client's text language
    void (*missionAudioLanguage)(uint32_t);   // the mission client's audio language
    void (*accountLanguage)(uint32_t);        // the account server's language
};
void UiLanguageSetNeighbours(const UiLanguageNeighbours *neighbours);
