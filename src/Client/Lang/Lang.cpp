// The language list and its name tables.
#include "Client/Lang/LangApi.h"

#include "Base/os/OsSys.h"
#include "Base/rtl/ExeBase.h"

namespace {

constexpr uint32_t kLangSourceIds[kLangListCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};
constexpr uint32_t kLangNameIds[kLangListCount] = {2563, 2564, 2565,  2566,  2567,  2568,
                                                   2569, 2570, 57795, 44179, 58781, 2572};
constexpr uint32_t kLangAltNameIds[kLangListCount] = {57796, 57797, 57798, 57799, 57800, 57801,
                                                      57802, 57803, 57804, 57805, 58782, 57806};

struct LangState {
    uint32_t list[kLangListCount];
    uint32_t user;
    bool built;
};
LangState g_lang{};

// The entry of a language in the source order, or kLangListCount.
uint32_t LangSourceIndex(uint32_t language) {
    for (uint32_t i = 0; i < kLangListCount; ++i)
        if (kLangSourceIds[i] == language)
            return i;
    return kLangListCount;
}

void LangEnsureBuilt() {
    if (!g_lang.built)
        LangInit();
}

}  // namespace

void LangInitFor(uint32_t userLanguage) {
    uint32_t first = LangSourceIndex(userLanguage);
    if (first == kLangListCount)
        first = 0;
    uint32_t n = 0;
    g_lang.list[n++] = kLangSourceIds[first];
    for (uint32_t i = 0; i < kLangListCount; ++i)
        if (i != first)
            g_lang.list[n++] = kLangSourceIds[i];
    g_lang.user = userLanguage;
    g_lang.built = true;
}

void LangInit() {
    LangInitFor(OsGetUserLanguage());
}

uint32_t LangGetListCount() {
    return kLangListCount;
}

uint32_t LangGetListEntry(uint32_t position) {
    ASSERTMSG(position < kLangListCount, "LangGetListEntry: position out of range");
    LangEnsureBuilt();
    return g_lang.list[position];
}

uint32_t LangGetTextId(uint32_t language) {
    const uint32_t i = LangSourceIndex(language);
    return i < kLangListCount ? kLangNameIds[i] : kLangUnknownTextId;
}

uint32_t LangGetAltTextId(uint32_t language) {
    const uint32_t i = LangSourceIndex(language);
    return i < kLangListCount ? kLangAltNameIds[i] : kLangUnknownTextId;
}

// LangIsTextLanguage and LangIsAudioLanguage keep their one definition
// beside the preference store, which asks them below this layer. A second
// language is one the game has voices for.
uint32_t LangIsSecondLanguage(uint32_t language) {
    return LangIsAudioLanguage(language);
}

uint32_t LangValidateSecond(uint32_t language) {
    if (LangIsSecondLanguage(language))
        return language;
    LangEnsureBuilt();
    return LangIsSecondLanguage(g_lang.user) ? g_lang.user : 0;
}
