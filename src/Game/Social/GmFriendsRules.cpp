// The friends list's rules over the friend table: which section an entry
// shows in and how, the own status list, the actions an entry offers, and
// a typed name on its way to the table.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Game/Social/GmSocialApi.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"

namespace {

// Maps friend table entries to section numbers, colours and texts through fixed tables indexed by
// section or by status item. The window's frames ask these functions what to show and hand back
// what the player typed or chose, which becomes a call on the friend table. The only state kept
// here is the set of expanded sections, one bit each, so it outlives the frames that show it.
constexpr uint32_t kTypeFriend = 1, kTypeIgnored = 2;
constexpr uint32_t kStatusOffline = 0;

// The index is the number FriendsSectionOf returns, so both must change together.
constexpr FriendsSectionDef kSections[kFriendsSectionCount] = {
    {486, 0x2D, 0xFFFFEAB8, 1, 497},
    {487, 0x0C, 0xFFA0A0A0, 1, 0},
    {488, 0x52, 0xFFF0F0F0, 2, 498},
    {59771, 0x0B, 0xFFF0F0F0, 3, 0},
    {59772, 0x0B, 0xFFF0F0F0, 4, 0},
};

// Runs parallel to kStatusItemText: item 1 shows text 491 and stands for status 3.
constexpr uint32_t kStatusOfIndex[kFriendsStatusItems] = {1, 3, 2, 0};
constexpr uint32_t kStatusItemText[kFriendsStatusItems] = {494, 491, 492, 493};

constexpr uint32_t kTextNameAndCharacter = 489, kTextName = 8, kTextMap = 2067;
constexpr uint32_t kTextStatusAway = 496, kTextStatusBusy = 495;
constexpr uint32_t kMapLast = 876;

// These numbers arrive unchanged from an entry's notification. Whisper must stay 0, because a
// double click on an entry notifies with 0.
enum : uint32_t { kActWhisper, kActToFriends, kActRemove, kActIgnore, kActRemoveToo };

// All sections start expanded and stay as the player leaves them for the
// program run.
uint32_t g_expanded = (1u << kFriendsSectionCount) - 1;

}  // namespace

const FriendsSectionDef &FriendsSection(uint32_t section) {
    ASSERT(section < kFriendsSectionCount);
    // An index out of range falls back to section 0, so the reference is valid for every input.
    return kSections[section < kFriendsSectionCount ? section : 0];
}

uint32_t FriendsSectionOf(const FriendEntry &entry) {
    switch (entry.type) {
    case kTypeFriend:
        // Friends share one type, and the status alone splits them: offline or unset goes to 1,
        // anything else to 0.
        return entry.status == kStatusOffline || entry.status == kFriendStatusUnset ? 1 : 0;
    case kTypeIgnored:
        return 2;
    case 3:
        return 3;
    case 4:
        return 4;
    default:
        return kFriendsNoSection;
    }
}

bool FriendsAddBoxOpen(uint32_t section) {
    const uint32_t flags = FriendsSection(section).flags;
    if (flags & kFriendsFlagFriendBox)
        return FriendGetCount(kTypeFriend) < kFriendsMaxFriends;
    if (flags & kFriendsFlagIgnoredBox)
        return FriendGetCount(kTypeIgnored) < kFriendsMaxIgnored;
    return false;
}

uint32_t FriendsStatusIndex(uint32_t status) {
    for (uint32_t i = 0; i < kFriendsStatusItems; ++i) {
        if (kStatusOfIndex[i] == status)
            return i;
    }
    // The item count means not found; callers must test for it before using the result as an
    // index.
    return kFriendsStatusItems;
}

uint32_t FriendsStatusOfIndex(uint32_t index) {
    ASSERT(index < kFriendsStatusItems);
    return kStatusOfIndex[index < kFriendsStatusItems ? index : 0];
}

uint32_t FriendsStatusItemText(uint32_t index) {
    ASSERT(index < kFriendsStatusItems);
    return kStatusItemText[index < kFriendsStatusItems ? index : 0];
}

uint32_t FriendsEntryStatusText(uint32_t status) {
    // Zero means no text, and the entry then creates no status line.
    return status == 2 ? kTextStatusAway : status == 3 ? kTextStatusBusy : 0;
}

const char16_t *FriendsEntryNameText(const FriendEntry &entry, uint32_t section, uint32_t map) {
    const bool offlineOrIgnored = section == 1 || section == 2;
    const char16_t *name = entry.keyName;
    const char16_t *character = entry.displayName;
    // Outside sections 1 and 2, a character name that is set and differs from the key name is
    // shown with it. With key name A and character B, section 0 uses text 489 with both, section 1
    // only A.
    TextString text = !offlineOrIgnored && character[0] && StrCompareW(character, name) != 0
                          ? TextEncodeIdParams(kTextNameAndCharacter, {{7, name}, {8, character}})
                          : TextEncodeIdParams(kTextName, {{7, name}});
    // The map comes from the server: one past the table names nothing.
    if (map && map <= kMapLast && !offlineOrIgnored)
        text = TextAppendIdParams(text, kTextMap, {{7, u""}, {11, TextEncodeId(ConstGetMission(map)->nameId)}});
    return text;
}

bool FriendsSubmitName(uint32_t section, const char16_t *typed) {
    const uint32_t type = FriendsSection(section).listType;
    ASSERT(type != 0);
    char16_t name[kFriendsTypedChars + 1];
    StrCopyW(name, typed ? typed : u"", kFriendsTypedChars + 1);
    // Normalising comes before the lookup, so that the name searched for is the one that would be
    // stored.
    GmNameNormalize(name);
    // Blanks alone normalise to nothing: the table takes no empty name.
    if (!name[0])
        return false;
    // A name already in the table changes its type instead of being added twice: typing an ignored
    // name into the friend box turns it into a friend.
    if (const FriendEntry *existing = FriendFindByKeyName(name))
        FriendSetType(existing->slot, type);
    else
        FriendAdd(name, name, type);
    return true;
}

const char16_t *FriendsEntryAction(uint32_t slot, uint32_t action) {
    switch (action) {
    case kActWhisper:
        // The entry is read without a test, so the caller must know that the slot is occupied.
        return FriendGetBySlot(slot)->displayName;
    case kActToFriends:
        FriendSetType(slot, kTypeFriend);
        return nullptr;
    case kActRemove:
    case kActRemoveToo:
        FriendRemove(slot);
        return nullptr;
    case kActIgnore:
        FriendSetType(slot, kTypeIgnored);
        return nullptr;
    default:
        return nullptr;
    }
}

bool FriendsSectionExpanded(uint32_t section) {
    // The range test comes first, as shifting by 32 or more is undefined.
    return section < kFriendsSectionCount && (g_expanded >> section & 1);
}

void FriendsSetSectionExpanded(uint32_t section, bool expanded) {
    if (section >= kFriendsSectionCount)
        return;
    // With all five open the mask is 31; collapsing section 2 clears bit 4 and leaves 27.
    g_expanded = expanded ? g_expanded | 1u << section : g_expanded & ~(1u << section);
}
