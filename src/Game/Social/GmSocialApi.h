// The social windows: the person status queue that gathers friends' and
// guild members' online and offline changes, and the help guide's record
// of what the player recently did and its search address. This header is
// the folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Client/Friend/FriendApi.h"
#include "Engine/Frame/FrApi.h"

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

// ---------------------------------------------------------------------------
// The friends list's rules ("Friends", window 31): the five sections the
// friend table's entries fall in, their looks and add boxes, the own
// status list, the entries' texts and actions, and a typed name on its
// way to the friend table.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kFriendsSectionCount = 5;
inline constexpr uint32_t kFriendsNoSection = 5;
inline constexpr uint32_t kFriendsMaxFriends = 100, kFriendsMaxIgnored = 20;
inline constexpr uint32_t kFriendsTypedChars = 19;
inline constexpr uint32_t kFriendsHoverColour = 0xFFFFF5DF;
// Section flags: bits 0..4 the entries' action mask (bit 0 also a double
// click whispers), the friend and the ignored add box.
inline constexpr uint32_t kFriendsActionMask = 0x1F;
inline constexpr uint32_t kFriendsFlagFriendBox = 0x20, kFriendsFlagIgnoredBox = 0x40;
struct FriendsSectionDef {
    uint32_t title;
    uint32_t flags;
    uint32_t colour;    // the entries' name colour
    uint32_t listType;  // what a name added in the section becomes
    uint32_t hint;      // the add box's hint text, 0 without a box
};
// REQUIRES: section < kFriendsSectionCount.
const FriendsSectionDef &FriendsSection(uint32_t section);
// Online friends 0, offline (or never reported) friends 1, the ignored 2,
// the local lists 3 and 4; kFriendsNoSection for any other type.
uint32_t FriendsSectionOf(const FriendEntry &entry);
// Whether the section's add box takes names: fewer than 100 friends, or
// fewer than 20 ignored players; false for a section without a box.
bool FriendsAddBoxOpen(uint32_t section);
// The status drop list: index 0..3 is status 1, 3, 2, 0 (texts 494, 491,
// 492, 493). A status above 3 has no index (4).
inline constexpr uint32_t kFriendsStatusItems = 4;
uint32_t FriendsStatusIndex(uint32_t status);
uint32_t FriendsStatusOfIndex(uint32_t index);  // REQUIRES: index < 4
uint32_t FriendsStatusItemText(uint32_t index);
// An entry's status text: 496 (status 2), 495 (status 3), else 0.
uint32_t FriendsEntryStatusText(uint32_t status);
// An entry's name line: 489 {7: name, 8: character} while the character
// name says more (not in sections 1 and 2), else 8 {7: name}; with 2067
// {7: "", 11: the map's name} after it for a known map outside those.
const char16_t *FriendsEntryNameText(const FriendEntry &entry, uint32_t section, uint32_t map);
// The name typed into a section's add box, read to 19 characters and
// normalised as a name, then moved (a friend of that name takes the
// section's list) or asked for. False when nothing is left of the name.
bool FriendsSubmitName(uint32_t section, const char16_t *typed);
// An entry's action: 0 whisper (answers the character name to whisper to),
// 1 to the friends, 2 and 4 remove, 3 to the ignored list. Null otherwise.
const char16_t *FriendsEntryAction(uint32_t slot, uint32_t action);
// The sections' expanded set, for the program run (all at first).
bool FriendsSectionExpanded(uint32_t section);
void FriendsSetSectionExpanded(uint32_t section, bool expanded);

// ---------------------------------------------------------------------------
// The friends window (window 31): the list while the account connection is
// up, else the reconnect panel; rebuilt when the connection's state is
// posted. The list holds the own status row and the five sections, each a
// header, its add box and its entries.
// ---------------------------------------------------------------------------
// What the window reaches above its floor, registered by the program.
struct FriendsWindowServices {
    // An entry's action button offering the actions of the mask's bits about
    // the name, as child childId; it tells its parent 9 with the chosen
    // action. Null: the entries have none.
    void (*createCharAction)(HFrame parent, uint32_t childId, uint32_t mask, const char16_t *name);
    uint32_t (*connected)();  // the account connection's state; null: the session's
};
void FriendsWindowSetServices(const FriendsWindowServices *services);

// The frames' ids: the window's child, the list's rows (a section's row is
// its index + kFriendsRowSection0), a section's rows and an entry's parts.
enum : uint32_t {
    kFriendsWindowList = 0,
    kFriendsWindowReauth = 1,
    kFriendsListView = 0,
    kFriendsRowStatus = 1,
    kFriendsRowSection0 = 2,
    kFriendsStatusName = 0,
    kFriendsStatusLabel = 1,
    kFriendsStatusList = 2,
    kFriendsSectionRows = 0,
    kFriendsSectionFriendBox = 1,
    kFriendsSectionIgnoredBox = 2,
    kFriendsSectionEntries = 3,
    kFriendsSectionHeader = 4,
    kFriendsEntryAction = 0,
    kFriendsEntryName = 1,
    kFriendsEntryStatus = 2,
};
// An entry's row id in its section's entries: the friend's slot + 1.
inline constexpr uint32_t FriendsEntryRowId(uint32_t slot) {
    return slot + 1;
}
// Section control messages: 70 add an entry (const FriendEntry *), 71
// enable the add boxes (0 or 1), 72 remove the friend of that slot, 73
// enable the add boxes, with 1 also emptied and without the focus.
enum FriendsSectionMsg : uint32_t {
    kFriendsSectionMsgAdd = 70,
    kFriendsSectionMsgEnable = 71,
    kFriendsSectionMsgRemove = 72,
    kFriendsSectionMsgReset = 73,
};
VD_UI_PAYLOAD(kFriendsSectionMsgAdd, const FriendEntry *)
VD_UI_PAYLOAD(kFriendsSectionMsgEnable, uint32_t)
VD_UI_PAYLOAD(kFriendsSectionMsgRemove, uint32_t)
VD_UI_PAYLOAD(kFriendsSectionMsgReset, uint32_t)
uintptr_t FriendsWindowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t FriendsListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t FriendsStatusRowProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: the section index.
uintptr_t FriendsSectionProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: the const FriendEntry *.
uintptr_t FriendsEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
// Non-zero when entry row a goes after b: both friends present and a's
// name greater, ASCII case ignored.
uint32_t FriendsEntryCompare(HFrame a, HFrame b);
// The number of open friends windows (0 or 1).
uint32_t FriendsWindowCount();

// ---------------------------------------------------------------------------
// The help guide window (window 34): the help site's search, and the help
// links of what the player is doing in six groups (kinds 0..5: quests and
// the mission, alliance guilds, recent missions, recent skills, the
// character's professions and bar, fixed topics), each a web-link row.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kHelpGuideGroupKinds = 6;
inline constexpr uint32_t kHelpGuideRecentSkillEntries = 10;
enum : uint32_t {
    kHelpGuideSearch = 0,
    kHelpGuideEdit = 1,
    kHelpGuideView = 3,
    kHelpGuideFixedList = 0,
    kHelpGuideGroupList = 1,
    kHelpGuideFixedTitle = 2,
    kHelpGuideGroupTitle = 3,
    kHelpGuideGroupHeader = 0,
    kHelpGuideGroupEntries = 1,
};
// A group's control message 70: out uint32_t, 1 while it shows an entry.
enum HelpGuideGroupMsg : uint32_t { kHelpGuideGroupMsgHasShown = 70 };
VD_UI_PAYLOAD(kHelpGuideGroupMsgHasShown, UiNoData)
uintptr_t HelpGuideProc(const FrameMsg *msg, uintptr_t value, void *out);
// The content of the window's view: the fixed topics and the other groups.
uintptr_t HelpGuideContentProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: the group kind (0..5); style 0x1000 gives it a header.
uintptr_t HelpGuideGroupProc(const FrameMsg *msg, uintptr_t value, void *out);
// Non-zero when link row a's caption compares greater than b's.
uint32_t HelpGuideEntryCompare(HFrame a, HFrame b);
