// The help guide's memory of the game: the missions the player last
// entered and the skills the HUD last showed, which its lists offer help
// pages for, and the address of a search on the help site.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Social/GmSocialApi.h"

namespace {

struct HelpGuideContext {
    HelpGuideMission missions[kHelpGuideRecentMissions];
    uint32_t missionCount;
    uint32_t skills[kHelpGuideRecentSkills];
    uint32_t skillCount;
};
HelpGuideContext *g_guide = nullptr;

// Puts value at the front of a most-recent-first list of at most capacity:
// a value already first changes nothing (false); one further back moves to
// the front; a new one pushes out the oldest of a full list.
template <typename T, typename Same>
bool MoveToFront(T *list, uint32_t *count, uint32_t capacity, const T &value, Same same) {
    if (*count && same(list[0], value))
        return false;
    uint32_t at = 1;
    while (at < *count && !same(list[at], value))
        ++at;
    if (at >= *count) {  // not held: the oldest goes when full
        if (*count < capacity)
            ++*count;
        at = *count - 1;
    }
    for (uint32_t i = at; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = value;
    return true;
}

}  // namespace

void HelpGuideContextCreate() {
    ASSERTMSG(!g_guide, "HelpGuide: context made twice");
    g_guide = new (MEM_ALLOC(sizeof(HelpGuideContext), kMemZero)) HelpGuideContext{};
}

void HelpGuideContextDestroy() {
    if (!g_guide)
        return;
    MemFree(g_guide);
    g_guide = nullptr;
}

void HelpGuideContextReset() {
    if (g_guide)
        *g_guide = HelpGuideContext{};
}

void HelpGuideRecordMission(uint32_t map, uint32_t kind) {
    if (map > kHelpGuideMapLast) {
        LogPrintf(2, "HelpGuide: map %u is past the map table; not recorded", map);
        return;
    }
    if (!g_guide)
        return;
    const auto same = [](const HelpGuideMission &a, const HelpGuideMission &b) {
        return a.map == b.map && a.kind == b.kind;
    };
    if (MoveToFront(g_guide->missions, &g_guide->missionCount, kHelpGuideRecentMissions, HelpGuideMission{map, kind},
                    same))
        FrPostUi<UI_MSG_HELP_GUIDE_MISSIONS>();
}

void HelpGuideRecordSkill(uint32_t skill) {
    if (skill > kHelpGuideSkillLast) {
        LogPrintf(2, "HelpGuide: skill %u is past the skill table; not recorded", skill);
        return;
    }
    if (!g_guide)
        return;
    if (MoveToFront(g_guide->skills, &g_guide->skillCount, kHelpGuideRecentSkills, skill,
                    [](uint32_t a, uint32_t b) { return a == b; }))
        FrPostUi<UI_MSG_HELP_GUIDE_SKILLS>();
}

uint32_t HelpGuideRecentMissionCount() { return g_guide ? g_guide->missionCount : 0; }
HelpGuideMission HelpGuideRecentMission(uint32_t index) {
    ASSERT(index < HelpGuideRecentMissionCount());
    return g_guide->missions[index];
}
uint32_t HelpGuideRecentSkillCount() { return g_guide ? g_guide->skillCount : 0; }
uint32_t HelpGuideRecentSkill(uint32_t index) {
    ASSERT(index < HelpGuideRecentSkillCount());
    return g_guide->skills[index];
}

namespace {

// Letters, digits, '_' and the blank stay one byte in the address (the
// blank as '+'); every other UTF-8 byte becomes three.
bool KeptWhole(uint32_t code) {
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') ||
           code == '_' || code == ' ';
}

// One character's UTF-8 bytes; returns their count.
uint32_t Utf8Of(uint32_t code, char *out) {
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace

void HelpGuideSearchAddress(const char16_t *text, uint32_t outSize, char *out) {
    ASSERT(out && outSize);
    // The text's UTF-8, whole characters only, up to what the escaped page
    // can hold: a pair of surrogates is one four-byte character, a lone
    // surrogate stands as itself.
    char utf8[kHelpGuideSearchBytes + 1];
    uint32_t bytes = 0, escaped = 0;
    for (const char16_t *p = text; p && *p;) {
        uint32_t code = *p++;
        if (code >= 0xD800 && code < 0xDC00 && *p >= 0xDC00 && *p < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (*p++ - 0xDC00);
        char piece[4];
        const uint32_t n = Utf8Of(code, piece);
        const uint32_t size = KeptWhole(code) ? 1 : 3 * n;
        if (escaped + size > kHelpGuideSearchBytes)
            break;
        escaped += size;
        MemCopy(utf8 + bytes, piece, n);
        bytes += n;
    }
    utf8[bytes] = 0;
    if (!bytes) {
        UrlBuild(kUrlLinkWiki, outSize, out);
        return;
    }
    constexpr char kPrefix[] = "?search=";
    char page[sizeof kPrefix + kHelpGuideSearchBytes];
    StrCopyA(page, kPrefix, sizeof page);
    UrlEncode(page + sizeof kPrefix - 1, utf8, kHelpGuideSearchBytes + 1);
    UrlBuildPage(kUrlLinkWiki, page, outSize, out);
}

namespace {

// The mission type texts by map type for instance kinds 0 and 1; 0 for
// none.
struct MissionTypeRow {
    uint32_t kind0, kind1;
};
constexpr MissionTypeRow kMissionTypes[] = {
    {70144, 70143},  // 0
    {70151, 70150},  // 1
    {0, 70145},      // 2
    {0, 70146},      // 3
    {70147, 0},      // 4
    {70149, 70148},  // 5
    {70149, 70148},  // 6
    {70149, 70148},  // 7
    {70149, 70148},  // 8
    {70149, 70148},  // 9
    {70152, 0},      // 10
    {70154, 70153},  // 11
    {70151, 70150},  // 12
    {70155, 0},      // 13
    {0, 0},          // 14
    {70142, 0},      // 15
    {70141, 70140},  // 16
    {0, 0},          // 17
    {0, 71286},      // 18
    {77604, 0},      // 19
    {0, 3},          // 20
};

}  // namespace

uint32_t HelpGuideMapTypeText(uint32_t mapType, uint32_t kind) {
    if (kind > 1 || mapType >= sizeof kMissionTypes / sizeof kMissionTypes[0])
        return 0;
    return kind ? kMissionTypes[mapType].kind1 : kMissionTypes[mapType].kind0;
}

uint32_t HelpGuideMissionTypeText(uint32_t map, uint32_t kind) {
    const uint32_t text = map <= kHelpGuideMapLast ? HelpGuideMapTypeText(ConstGetMission(map)->type, kind) : 0;
    if (text)
        return text;
    LogPrintfW(2,
               u"CHelpEntryGroupFrame::CreateEntryForWikiMission() ERROR: There's no type string for missionId %u "
               u"and missionMap (%u)",
               map, kind);
    return kHelpGuideNoTypeText;
}
