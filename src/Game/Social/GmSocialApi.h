// The social windows: the person status queue that gathers friends' and
// guild members' online and offline changes, and the help guide's record
// of what the player recently did and its search address. This header is
// the folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// The person status queue: each change waits kPersonDelaySeconds, keyed by
// its kind and the character's name (ASCII case ignored), so that the
// friend and the guild reports of one character merge into one entry. An
// expired entry is announced on the notice channel and freed. Made with the
// UI context, emptied and destroyed with the game context.
// ---------------------------------------------------------------------------
inline constexpr float kPersonDelaySeconds = 2.0f;
enum PersonKind : uint32_t {
    kPersonWentOffline = 0,
    kPersonCameOnline = 1,
};

struct GmPersonEntry;

// REQUIRES: no queue yet.
void GmPersonCreate();
// Clears and frees the queue. REQUIRES: a queue.
void GmPersonDestroy();
// Frees every entry. REQUIRES: a queue.
void GmPersonClear();
// The first entry of that kind for the character (ASCII case ignored);
// null when none. REQUIRES: a queue, kind <= 1, name non-null.
GmPersonEntry *GmPersonFind(uint32_t kind, const char16_t *characterName);
// A new entry at the queue's end, waiting the whole delay.
GmPersonEntry *GmPersonAdd(uint32_t kind, const char16_t *characterName);
// Find, else Add.
GmPersonEntry *GmPersonGet(uint32_t kind, const char16_t *characterName);
// The two sources' reports: the entry of the kind and character gets the
// friend's or the member's name. An empty character name is ignored.
void GmPersonFriendOnline(const char16_t *friendName, const char16_t *characterName);
void GmPersonFriendOffline(const char16_t *friendName, const char16_t *characterName);
void GmPersonMemberOnline(const char16_t *memberName, const char16_t *characterName);
void GmPersonMemberOffline(const char16_t *memberName, const char16_t *characterName);
// Counts every entry's delay down by the elapsed seconds; an entry at or
// below zero is announced and freed.
void GmPersonTick(float elapsed);

// An entry's fields, for the queue's readers.
uint32_t GmPersonKind(const GmPersonEntry *entry);
float GmPersonDelay(const GmPersonEntry *entry);
const char16_t *GmPersonCharacterName(const GmPersonEntry *entry);
const char16_t *GmPersonFriendName(const GmPersonEntry *entry);
const char16_t *GmPersonMemberName(const GmPersonEntry *entry);
// The number of entries waiting (0 without a queue).
uint32_t GmPersonCount();

// ---------------------------------------------------------------------------
// The help guide's context: the missions last entered (at most 5 {map,
// kind}) and the skills last seen (at most 18), most recent first. Made
// with the UI context, emptied and destroyed with the game context. A
// change of either list posts UI_MSG_HELP_GUIDE_MISSIONS or
// UI_MSG_HELP_GUIDE_SKILLS.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kHelpGuideRecentMissions = 5;
inline constexpr uint32_t kHelpGuideRecentSkills = 18;
inline constexpr uint32_t kHelpGuideMapLast = 876;
inline constexpr uint32_t kHelpGuideSkillLast = 3421;
struct HelpGuideMission {
    uint32_t map;
    uint32_t kind;  // the instance kind
};

// REQUIRES: none yet.
void HelpGuideContextCreate();
// Nothing without a context.
void HelpGuideContextDestroy();
void HelpGuideContextReset();
// The entered map goes to the front (an equal first record changes
// nothing; a full list drops its oldest). A map past kHelpGuideMapLast
// is logged and left out: the map comes from the server.
void HelpGuideRecordMission(uint32_t map, uint32_t kind);
// The same for a skill the HUD showed; one past kHelpGuideSkillLast is
// logged and left out.
void HelpGuideRecordSkill(uint32_t skill);
// The lists, most recent first (0 without a context).
uint32_t HelpGuideRecentMissionCount();
HelpGuideMission HelpGuideRecentMission(uint32_t index);
uint32_t HelpGuideRecentSkillCount();
uint32_t HelpGuideRecentSkill(uint32_t index);

// The help site's address for a search: the wiki's search page for a text
// (UTF-8, percent-encoded, the escaped text at most kHelpGuideSearchBytes
// bytes: a longer text loses whole characters at its end), or the wiki's
// own page for an empty text. out is always terminated.
inline constexpr uint32_t kHelpGuideSearchBytes = 256;
void HelpGuideSearchAddress(const char16_t *text, uint32_t outSize, char *out);

// The type text of a help guide mission entry: by the map's type and the
// instance kind (0 or 1). A pair without a text, a kind the table does not
// know (any above 1, from the server) and a map past the table give text
// 3 after a level-2 line.
inline constexpr uint32_t kHelpGuideNoTypeText = 3;
uint32_t HelpGuideMissionTypeText(uint32_t map, uint32_t kind);
// The same for a map type; 0 when the pair has no text.
uint32_t HelpGuideMapTypeText(uint32_t mapType, uint32_t kind);
