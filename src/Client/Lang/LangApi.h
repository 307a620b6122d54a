// The client's languages: the list the options, the district control and
// the party search show (the user's language first), the names of each, and
// which languages a purpose allows. Ids are those of Language (0..10) plus
// 17, an extra entry of the list.
//
// Thread rules: LangInit at start-up; the queries from any thread after it.
#pragma once

#include <cstdint>

inline constexpr uint32_t kLangListCount = 12;
inline constexpr uint32_t kLangUnknownTextId = 100298;

// Builds the list with the user's language (OsGetUserLanguage) first.
void LangInit();
// The same for a given user language; one outside the list keeps the
// source order.
void LangInitFor(uint32_t userLanguage);

uint32_t LangGetListCount();
// REQUIRES: position < 12.
uint32_t LangGetListEntry(uint32_t position);
uint32_t LangGetTextId(uint32_t language);
uint32_t LangGetAltTextId(uint32_t language);
// Every language but 7 has texts. Defined with the preference store
// (App/PrefNeighbours.cpp), which needs it below this layer.
uint32_t LangIsTextLanguage(uint32_t language);
// Languages 0..5 and 7 have voices; defined beside LangIsTextLanguage.
uint32_t LangIsAudioLanguage(uint32_t language);
uint32_t LangIsSecondLanguage(uint32_t language);
// The language when a second language may be it; else the user's language
// when it may; else 0.
uint32_t LangValidateSecond(uint32_t language);
