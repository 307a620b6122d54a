// The interface's two language slots: which languages a slot may take on
// the screen, login region and territory of the moment, applying a choice,
// and the preview that the language key toggles.
#include "App/InApi.h"
#include "App/PrefApi.h"
#include "App/PrefNeighbours.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Url.h"
#include "Engine/Frame/FrApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInt.h"

namespace {

constexpr int32_t kNone = -1;
// The highest language told to the account server and tried as a default.
constexpr int32_t kLastChoosable = 10;
constexpr uint32_t kFrLanguagePreview = 2;  // FrSetLanguage: a preview
constexpr uint32_t kFrLanguageKeepFonts = 1;

struct LanguageState {
    // A preview of kNone means that the selected language counts.
    int32_t selected[2] = {kNone, kNone};
    int32_t preview[2] = {kNone, kNone};
    int32_t sentToAccount = kNone;  // the last language told to the account server
};
LanguageState g_language;

UiLanguageNeighbours g_neighbours{};

bool Valid(int32_t language) {
    return language >= 0 && language < kUiLanguageCount;
}

bool LoginRegionNoText(int32_t region) {
    return region == 5 || region == 6;
}

// Slot 0 shows the language: the text system's and the frame system's.
void ShowText(int32_t language, uint32_t flags) {
    TextSetLanguage(uint32_t(language));
    FrSetLanguage(uint32_t(language), flags);
}

}  // namespace

// The tests run in order and the first that applies decides: the slot's own kind of language, the
// state before a game screen, the instance flag, the store, the login region, and last the no-text
// language. Depends on its arguments and on the language tables only.
uint32_t UiLanguageAcceptRule(const UiLanguageFacts &facts, int32_t language, uint32_t slot, uint32_t *reason) {
    uint32_t why = kUiLanguageReasonNone;
    uint32_t accepted = 1;
    // A slot other than 0 or 1 takes no language.
    const bool ofSlot = slot == 0 ? LangIsTextLanguage(uint32_t(language)) != 0
                                  : slot == 1 && LangIsAudioLanguage(uint32_t(language)) != 0;
    if (!ofSlot) {
        accepted = 0;
        why = kUiLanguageReasonWrongSlot;
    } else if (facts.screenState == 1 || facts.screenState == kUiScreenNone) {
        // No game screen answers yet: the installation's territory decides,
        // and a refusal here has nothing to explain.
        if (facts.territory == 5 || facts.territory == 6)
            accepted = language == kUiLanguageNoText || (slot == 1 && language == 0);
    } else if (facts.instanceFlagC) {
        // Ends the chain here, so the flag lifts the store, region and no-text limits but not the
        // slot's.
        accepted = 1;
    } else if (facts.screenState == kUiScreenStore && (language == 6 || language >= 11)) {
        accepted = 0;
        why = kUiLanguageReasonStore;
    } else if (LoginRegionNoText(facts.loginRegion)) {
        if (!(language == kUiLanguageNoText || (slot == 1 && language == 0))) {
            accepted = 0;
            why = kUiLanguageReasonRegion;
        }
    } else if (language == kUiLanguageNoText) {
        accepted = 0;
        why = kUiLanguageReasonNoText;
    }
    if (reason)
        *reason = why;
    return accepted;
}

uint32_t UiLanguageAccept(int32_t language, uint32_t slot, uint32_t *reason) {
    // Gathered anew at each call, so a language accepted on one screen may be refused on another.
    // The values are positional and must follow the order of the members of UiLanguageFacts.
    const UiLanguageFacts facts{UiGetScreenState(), InGetTerritory(), UiCtlLoginRegion(),
                                g_neighbours.instanceFlagC ? g_neighbours.instanceFlagC() : 0};
    return UiLanguageAcceptRule(facts, language, slot, reason);
}

// Does not ask whether the language is acceptable; UiLanguageTrySelect does. Selecting the
// language already selected returns early and leaves a running preview alone.
void UiLanguageSelect(int32_t language, uint32_t slot) {
    ASSERT(Valid(language));
    ASSERT(slot <= 1);
    if (!Valid(language) || slot > 1 || g_language.selected[slot] == language)
        return;
    // Stored before the other systems are told, so the getters answer with the new choice during
    // those calls.
    g_language.selected[slot] = language;
    g_language.preview[slot] = kNone;
    const uint32_t l = uint32_t(language);
    if (slot == 0) {
        PrefSetEnum(kPrefEnumLanguage, l);
        TextSetLanguage(l);
        // Languages above 10 are not sent and leave the record alone: after 2, 11, 2 the account
        // server has been told 2 once.
        if (language <= kLastChoosable && language != g_language.sentToAccount) {
            g_language.sentToAccount = language;
            if (g_neighbours.accountLanguage)
                g_neighbours.accountLanguage(l);
        }
        UrlSetLanguage(l);
        if (g_neighbours.missionLanguage)
            g_neighbours.missionLanguage(l);
        FrSetLanguage(l, 0);
    } else {
        if (g_neighbours.missionAudioLanguage)
            g_neighbours.missionAudioLanguage(l);
        PrefSetEnum(kPrefEnumLanguageAudio, l);
    }
}

uint32_t UiLanguageTrySelect(int32_t language, uint32_t slot, uint32_t *reason) {
    if (!UiLanguageAccept(language, slot, reason))
        return 0;
    UiLanguageSelect(language, slot);
    return 1;
}

int32_t UiLanguageGet(uint32_t slot) {
    ASSERT(slot <= 1);
    return slot <= 1 ? g_language.selected[slot] : kNone;
}

int32_t UiLanguageGetEffective(uint32_t slot) {
    ASSERT(slot <= 1);
    if (slot > 1)
        return kNone;
    // A preview hides the selected language without replacing it.
    return g_language.preview[slot] != kNone ? g_language.preview[slot] : g_language.selected[slot];
}

// The system's language if slot 0 may take it, else the lowest acceptable one from 0 to 10. If
// none is, the system's language is returned although it was refused.
int32_t UiLanguageUserDefault() {
    const int32_t user = int32_t(OsGetUserLanguage());
    if (UiLanguageAccept(user, 0, nullptr))
        return user;
    for (int32_t l = 0; l <= kLastChoosable; ++l) {
        if (UiLanguageAccept(l, 0, nullptr))
            return l;
    }
    return user;
}

void UiLanguageReset() {
    // Slot 0 comes first because the audio language is derived from it: the text language if it
    // has audio, else the system's, else 0.
    UiLanguageSelect(UiLanguageUserDefault(), 0);
    const int32_t text = g_language.selected[0];
    const int32_t user = int32_t(OsGetUserLanguage());
    int32_t audio = 0;
    if (LangIsAudioLanguage(uint32_t(text)))
        audio = text;
    else if (Valid(user) && LangIsAudioLanguage(uint32_t(user)))
        audio = user;
    UiLanguageSelect(audio, 1);
}

// Previews a, or b when a is what the slot shows already; this makes repeated calls alternate.
// With 0 and 2, a slot showing 0 goes to 2 and one showing 2 goes to 0. The result 0 stands for a
// refusal as well as for language 0.
int32_t UiLanguagePreview(int32_t a, int32_t b, uint32_t slot) {
    ASSERT(Valid(a));
    ASSERT(Valid(b));
    ASSERT(slot <= 1);
    if (!Valid(a) || !Valid(b) || slot > 1)
        return 0;
    const int32_t shown = UiLanguageGetEffective(slot);
    int32_t language = a;
    if (a == shown) {
        if (b == shown)
            return b;
        language = b;
    }
    if (!UiLanguageAccept(language, slot, nullptr))
        return 0;
    g_language.preview[slot] = language;
    // A preview in slot 1 is only recorded, for UiLanguageGetEffective to report. In slot 0 only
    // language 0 keeps the fonts.
    if (slot == 0)
        ShowText(language, kFrLanguagePreview | (language == 0 ? kFrLanguageKeepFonts : 0));
    return language;
}

void UiLanguageEndPreview(uint32_t slot) {
    ASSERT(slot <= 1);
    if (slot > 1)
        return;
    const int32_t selected = g_language.selected[slot];
    // Without a preview there is nothing to end; if the selected language is missing or no longer
    // acceptable, the preview stays.
    if (!Valid(g_language.preview[slot]) || !Valid(selected) || !UiLanguageAccept(selected, slot, nullptr))
        return;
    g_language.preview[slot] = kNone;
    if (slot == 0)
        ShowText(selected, kFrLanguagePreview);
}

void UiLanguageKeyDown() {
    // Language 0, or the user's default when 0 is showing already.
    UiLanguagePreview(0, UiLanguageUserDefault(), 0);
}

void UiLanguageKeyUp() {
    UiLanguageEndPreview(0);
    UiLanguageEndPreview(1);
}

void UiLanguagePreviewUserDefault() {
    // The same language twice: there is no alternation, and nothing happens if it is showing
    // already.
    const int32_t d = UiLanguageUserDefault();
    UiLanguagePreview(d, d, 0);
}

void UiLanguageSetNeighbours(const UiLanguageNeighbours *neighbours) {
    // Copied, so the caller's table need not live on; null clears every hook.
    g_neighbours = neighbours ? *neighbours : UiLanguageNeighbours{};
}

#if VD_TEST_BUILD
void UiLanguageResetForTest() {
    g_language = LanguageState{};
}
#endif
