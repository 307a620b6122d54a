// The screens of an account rather than a character: the account creation
// wizard (the "Game" frame's child 1: a choice, the postal address, the
// e-mail address and password, the creation request and the address stored
// after it), the account management wizard (child 2: the menu that fits the
// account's type, whose changes are made on the account web page), and the
// one-time offer of concise or full skill descriptions after a login
// (child 7). Each reports to the screen state machine by notifications:
// 6 when a wizard ends, 6 or 7 for the offer's choice.
//
// Thread rules: the front end's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The account creation wizard (class "ActCreate")
// ---------------------------------------------------------------------------
uintptr_t ActCreateWizardProc(const FrameMsg *msg, uintptr_t value, void *out);

// The wizard's children.
enum ActCreateChild : uint32_t {
    kActCreateAddress = 0,    // "Address": the address page
    kActCreateBottomBar = 1,  // "BottomBar"
    kActCreateEmail = 5,      // "Email": the e-mail and password page
    kActCreateCancel = 7,     // "BtnCancel" (page 0)
    kActCreateCreate = 8,     // "BtnCreate" (page 2)
    kActCreateLogin = 9,      // "Login": the choice page
    kActCreateNext = 11,      // "BtnNext" (pages 0 and 1)
    kActCreatePrev = 13,      // "BtnPrev" (pages 1 and 2)
    kActCreateTitle = 14,     // "TopBarText"
    kActCreateNetWait = 16,   // the network wait while the request runs
    kActCreateError = 18,     // a failed creation's result
    kActCreateSuccess = 19,   // the account exists
};
inline constexpr uint32_t kActCreatePages = 3;

// The choice page's children.
enum ActChoiceChild : uint32_t {
    kActChoiceBorder = 1,  // "BorderCreate"
    kActChoiceCreate = 3,  // "BtnCreate": the radio button of a new account
    kActChoiceBanner = 4,  // "ImgBanner"
    kActChoiceHeader = 6,
};

// The e-mail page (class "ActCrEmail"): its fields, and for each of the four
// checks an error text and a status icon.
enum ActEmailChild : uint32_t {
    kActEmailEdit = 3,
    kActEmailVerifyEdit = 5,
    kActEmailPasswordEdit = 7,
    kActEmailPasswordVerifyEdit = 9,
    kActEmailFirstIcon = 11,   // 11..14, check 0..3
    kActEmailFirstError = 16,  // 16..19, check 0..3
};
inline constexpr uint32_t kActEmailChecks = 4;
// The fields' limits in characters.
inline constexpr uint32_t kActEmailChars = 64, kActPasswordChars = 101;
// Message 70's record: the e-mail field and the password, zero-terminated.
// The caller wipes the password when done with it.
struct ActCrEmailValues {
    char16_t email[kActEmailChars + 1];
    char16_t password[kActPasswordChars + 1];
};
enum ActEmailMsg : uint32_t { kActEmailMsgRead = 70 };
VD_UI_PAYLOAD(kActEmailMsgRead, ActCrEmailValues *)

// The address page (class "ActCrAddress").
enum ActAddressChild : uint32_t {
    kActAddressFirstName = 1,
    kActAddressLastName = 3,
    kActAddressLine1 = 6,
    kActAddressLine2 = 8,
    kActAddressCity = 10,
    kActAddressPostal = 12,
    kActAddressCountry = 14,  // "CountryDroplist"
    kActAddressIcon = 16,
    kActAddressError = 18,
};
// The fields' limits in characters (the country: its name as the list shows it).
inline constexpr uint32_t kActNameChars = 28, kActLineChars = 32, kActPostalChars = 12, kActCityChars = 28,
                          kActCountryChars = 28;
// Messages 70 (the page into the record; `unused` is not written) and 71
// (the record into the page). Texts zero-terminated.
struct ActCrAddressValues {
    uint32_t unused;
    char16_t firstName[kActNameChars + 1];
    char16_t lastName[kActNameChars + 1];
    char16_t line1[kActLineChars + 1];
    char16_t line2[kActLineChars + 1];
    char16_t postal[kActPostalChars + 1];
    char16_t city[kActCityChars + 1];
    char16_t country[kActCountryChars + 1];
};
enum ActAddressMsg : uint32_t { kActAddressMsgRead = 70, kActAddressMsgFill = 71 };
VD_UI_PAYLOAD(kActAddressMsgRead, ActCrAddressValues *)
VD_UI_PAYLOAD(kActAddressMsgFill, const ActCrAddressValues *)

// The country list's order: the codes "__", "CA", "FR", "DE", "IT", "ES",
// "GB", "US" first in this order, then every other country by its shown
// name with ASCII case folding. The item's value is its country's index in
// the constants' table (kActCountryNone for the "__" item). Non-zero when
// item a belongs after item b (the drop list's sort proc).
inline constexpr uint32_t kActCountryNone = 0xFFFF;
uint32_t ActCrCountryAfter(const char16_t *a, uint32_t valueA, const char16_t *b, uint32_t valueB);

// The pages' labels (a static text showing its creation text), their edits
// (the product edit box) and the backdrop pushed on a page with a data word
// (bit 0: which picture; 4 or 8: the texture's placement).
uintptr_t ActPageLabelProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActPageEditProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActPageBackdropProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActCrEmailProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ActCrAddressProc(const FrameMsg *msg, uintptr_t value, void *out);
// The pictures: the two backdrops and the choice page's banner.
inline constexpr uint32_t kActBackdropFiles[2] = {301210, 301211};
inline constexpr uint32_t kActBannerFile = 301212;
// The backdrop's height along the bottom of its page.
inline constexpr float kActBackdropHeight = 380.0f;

// ---------------------------------------------------------------------------
// The account management wizard (class "ActEdit")
// ---------------------------------------------------------------------------
uintptr_t ActEditWizardProc(const FrameMsg *msg, uintptr_t value, void *out);

enum ActEditChild : uint32_t {
    kActEditBottomBar = 3,
    kActEditCancel = 7,
    kActEditNext = 10,
    kActEditTitle = 13,
    kActEditExplain = 17,      // "TypeExplainText"
    kActEditAccountName = 18,  // the options
    kActEditPassword = 20,
    kActEditAddressOption = 21,
    kActEditBorder = 22,
    kActEditPortal = 23,  // "LumigateExplain"
};

// ---------------------------------------------------------------------------
// The concise-skill-text offer (class "ActDlgConciseSkillTextOffer")
// ---------------------------------------------------------------------------
uintptr_t ActDlgConciseSkillTextOffer(const FrameMsg *msg, uintptr_t value, void *out);

enum ActOfferChild : uint32_t {
    kActOfferConcise = 0,  // the buttons
    kActOfferFull = 1,
    kActOfferQuestion = 2,  // the markup texts
    kActOfferConciseExample = 3,
    kActOfferFullExample = 4,
};
// The flag preferences: the offer is pending; concise descriptions chosen.
inline constexpr uint32_t kActPrefOfferPending = 37, kActPrefConciseSkills = 50;
// The example skill.
inline constexpr uint32_t kActOfferSkill = 345;
// The texts' least width.
inline constexpr float kActOfferTextWidth = 400.0f;
