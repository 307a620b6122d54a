// The small services every screen and window calls: the frame-rate cap,
// interface sounds, web addresses, region names, skill icons and the
// default travel district (the screen-state query is UiScreenState.cpp).
#include <cstring>
#include <string>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Crypt/CptApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Sound/SndApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInt.h"

namespace {

constexpr uint32_t kUrlBufferChars = 256;
constexpr uint32_t kMapNone = 877;
constexpr uint32_t kMapTypeInternational = 19;
constexpr int32_t kRegionCount = 7;
constexpr uint32_t kLanguageChosenLast = 10;
constexpr uint32_t kLanguageNone = 18;

int32_t NoRegion() {
    return -1;
}
uint32_t NoDistrictLanguage() {
    return kLanguageNone;
}
constexpr UiCtlWorldQueries kNoWorld = {NoRegion, NoRegion, NoDistrictLanguage};
const UiCtlWorldQueries *g_world = &kNoWorld;

// A region is one of 0..6 or the international one; -1 and the preference's
// "none" (7) are not.
bool RegionValid(int32_t region) {
    return uint32_t(region) < uint32_t(kRegionCount) || region == kRegionInternational;
}

// A language that may be chosen and that the region's districts offer (the
// region's answer is the language itself).
bool LanguageValid(int32_t region, uint32_t language) {
    return language <= kLanguageChosenLast && RegionLanguageValid(region, language) == language;
}

struct RegionText {
    int32_t region;
    uint32_t text;
};
constexpr RegionText kRegionTexts[] = {
    {0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579}, {5, 2577}, {6, 2577}, {kRegionInternational, 2575},
};

bool LoginRegionIsolated() {
    const int32_t login = UiCtlLoginRegion();
    return login == 5 || login == 6;
}

}  // namespace

uint32_t FrameRateCapRule(uint32_t cap, uint32_t fps, uint32_t fpsLimit, uint32_t refresh) {
    uint32_t rate = cap ? cap : kUiMaxFrameRate;
    if (fps) {
        if (rate >= fps)
            rate = fps;
    } else if (fpsLimit == 1) {
        if (rate >= 30)
            rate = 30;
    } else if (fpsLimit == 2) {
        if (rate >= 60)
            rate = 60;
    } else if (fpsLimit == 3) {
        if (refresh && rate >= refresh)
            rate = refresh;
    }
    if (rate == 0 || rate > kUiMaxFrameRate)
        rate = kUiMaxFrameRate;
    if (rate < kUiMinFrameRate)
        rate = kUiMinFrameRate;
    return rate;
}

void UiSetFrameCap(uint32_t cap) {
    EvtSetFrameRate(FrameRateCapRule(cap, ParamGetInt(kParamFps), PrefGetValue(kPrefValueFpsLimit),
                                     GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamRefreshRate) : 0));
}

void UiPlaySound(const char16_t *name, uint32_t flag) {
    // One-shot: the handle is not kept.
    SndPlay(name, flag ? kUiSoundFlagsLoud : kUiSoundFlags);
}

void UiOpenUrlById(uint32_t urlId) {
    ASSERT(urlId >= 1 && urlId < kUrlLinkCount);
    char url[kUrlBufferChars];
    UrlBuild(urlId, sizeof url, url);
    UiOpenUrl(url);
}

void UiOpenUrl(const char *url) {
    // Link targets come from downloaded texts (the message of the day,
    // markup links): an empty one is bad data, not a broken caller.
    if (!url || !*url) {
        LogPrintf(2, "Ui: an empty web address was not opened");
        return;
    }
    FrPostUi<UI_MSG_OPEN_URL>(url);
}

void UiOpenUrlWide(const char16_t *url) {
    if (!url || !*url) {
        LogPrintf(2, "Ui: an empty web address was not opened");
        return;
    }
    std::string narrow(StrUtf8Size(url), '\0');
    StrToUtf8(narrow.data(), url, uint32_t(narrow.size()));
    UiOpenUrl(narrow.c_str());
}

uint32_t UiIsWikiUrl(const char *url) {
    return url && strstr(url, "wiki.") ? 1 : 0;
}

uint32_t UiGetRegionNameText(int32_t region) {
    for (const RegionText &row : kRegionTexts) {
        if (row.region == region)
            return row.text;
    }
    return kUiTextNone;
}

uint32_t UiSkillIconFileId(uint32_t skillId) {
    const SkillDef *skill = ConstGetSkill(skillId);
    // Skill ids reach here from server records: an unknown one has no icon.
    if (!skill)
        return 0;
    return LoginRegionIsolated() && skill->iconAlternate ? skill->iconAlternate : skill->icon;
}

void UiGetTravelDistrict(uint32_t mapId, int32_t *region, int32_t *language) {
    ASSERT(mapId < kMapNone && region && language);
    // 1. The last visited district.
    int32_t r = int32_t(PrefGetEnum(kPrefEnumDistrictRegion));
    uint32_t l = PrefGetEnum(kPrefEnumDistrictLanguage);
    // 2. The region: else the current one, else the login region.
    if (!RegionValid(r)) {
        r = g_world->region();
        if (!RegionValid(r))
            r = UiCtlLoginRegion();
    }
    // 3. The language: else the current district's, else the region's own.
    if (!LanguageValid(r, l)) {
        l = g_world->districtLanguage();
        if (!LanguageValid(r, l))
            l = RegionLanguageValid(r, l);
    }
    // 4. A map of the international districts, for a login region that may
    // share them.
    if (ConstGetMission(mapId)->type == kMapTypeInternational &&
        RegionCompatible(UiCtlLoginRegion(), kRegionInternational)) {
        r = kRegionInternational;
        l = RegionLanguageValid(kRegionInternational, l);
    }
    *region = r;
    *language = int32_t(l);
}

int32_t UiCtlLoginRegion() {
    return g_world->loginRegion ? g_world->loginRegion() : -1;
}

void UiCtlSetWorldQueries(const UiCtlWorldQueries *queries) {
    g_world = queries ? queries : &kNoWorld;
}
