// The person status queue: friends' and guild members' online and offline
// changes wait two seconds so that the two reports of one character (a
// friend who is also in the guild) become one notice naming both.
#include <new>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Comm/CommCliApi.h"
#include "Game/Social/GmSocialInt.h"
#include "Text/TextApi.h"

// Holds friend and guild status reports in a singly linked list until their delay runs out, then
// turns each entry into one encoded notice. A report finds or adds the entry of its kind and
// character and fills in one of the two names. The tick counts the delays down, announces what has
// expired and frees it. Everything works on the one global queue, so creation comes before any
// report or tick, and clearing drops waiting entries without a notice.
struct GmPersonEntry {
    GmPersonEntry *next;
    uint32_t kind;
    float delay;
    CArray<char16_t> characterName{kNameStep};
    CArray<char16_t> friendName{kNameStep};
    CArray<char16_t> memberName{kNameStep};

    // Usable by the initialisers above it because default member initialisers see the whole class.
    static constexpr uint32_t kNameStep = 128;
};

namespace {

// The notice texts: the character alone, with the friend's name, with both
// names, with the member's name; wrapped by the kind's line.
constexpr uint32_t kTextCharacter = 70167;
constexpr uint32_t kTextWithFriend = 70168;
constexpr uint32_t kTextWithBoth = 70169;
constexpr uint32_t kTextWithMember = 70170;
constexpr uint32_t kTextWentOffline = 70171;
constexpr uint32_t kTextCameOnline = 70172;

// first and last are both null or both set, last->next is null, and count matches the chain.
struct Queue {
    GmPersonEntry *first = nullptr;
    GmPersonEntry *last = nullptr;
    uint32_t count = 0;
};
Queue *g_queue = nullptr;

constexpr GmPersonServices kProgram = {CommCliPostText};
const GmPersonServices *g_services = &kProgram;

// The whole text, terminator included, replaces the string's.
void SetText(CArray<char16_t> *string, const char16_t *text) {
    const uint32_t chars = StrLenW(text) + 1;
    ArrayGrow(string, chars, chars);
    MemCopy(string->data, text, chars * sizeof(char16_t));
}

// An array that was never filled has no data to read, so it yields an empty string and callers can
// test its first character.
const char16_t *Text(const CArray<char16_t> &string) {
    return string.Count() ? string.data : u"";
}

// Entries are built by placement new in raw memory, so the destructor is run by hand before the
// memory goes back.
void Free(GmPersonEntry *entry) {
    entry->~GmPersonEntry();
    MemFree(entry);
}

Queue &Existing() {
    ASSERTMSG(g_queue, "GmPerson: no queue");
    return *g_queue;
}

// Count includes the terminator, so more than 1 means a name that is not empty.
void Announce(const GmPersonEntry *entry) {
    ASSERT(entry->kind <= kPersonCameOnline && entry->delay <= 0.0f && entry->characterName.Count() > 1);
    g_services->postText(kCommChannelNotice, GmPersonAnnouncement(entry));
}

// The member pointer selects which name is written, so one body serves both sources. A repeated
// report overwrites that name but leaves the delay running: a guild report 1.5 seconds after the
// friend's still goes out at 2. Online and offline are separate kinds and never merge.
void Report(uint32_t kind, CArray<char16_t> GmPersonEntry::*field, const char16_t *name, const char16_t *character) {
    ASSERT(name && character);
    if (!character[0])
        return;  // the key is never empty
    SetText(&(GmPersonGet(kind, character)->*field), name);
}

}  // namespace

void GmPersonCreate() {
    ASSERTMSG(!g_queue, "GmPerson: created twice");
    g_queue = new (MEM_ALLOC(sizeof(Queue), 0)) Queue{};
}

void GmPersonDestroy() {
    GmPersonClear();
    g_queue->~Queue();
    MemFree(g_queue);
    g_queue = nullptr;
}

void GmPersonClear() {
    Queue &q = Existing();
    for (GmPersonEntry *e = q.first; e;) {
        GmPersonEntry *next = e->next;
        Free(e);
        e = next;
    }
    // Resets both ends and the count, which would otherwise still refer to freed entries.
    q = Queue{};
}

GmPersonEntry *GmPersonFind(uint32_t kind, const char16_t *characterName) {
    ASSERT(kind <= kPersonCameOnline && characterName);
    for (GmPersonEntry *e = Existing().first; e; e = e->next) {
        if (e->kind == kind && StrCompareNoCaseW(Text(e->characterName), characterName) == 0)
            return e;
    }
    return nullptr;
}

// Does not look for an existing entry; with a duplicate, GmPersonFind would keep returning the
// older one.
GmPersonEntry *GmPersonAdd(uint32_t kind, const char16_t *characterName) {
    ASSERT(kind <= kPersonCameOnline && characterName && characterName[0]);
    Queue &q = Existing();
    // The empty braces null next, which ends the list; the allocation itself does not ask for
    // zeroed memory.
    auto *e = new (MEM_ALLOC(sizeof(GmPersonEntry), 0)) GmPersonEntry{};
    e->kind = kind;
    e->delay = kPersonDelaySeconds;
    SetText(&e->characterName, characterName);
    SetText(&e->friendName, u"");
    SetText(&e->memberName, u"");
    (q.last ? q.last->next : q.first) = e;
    q.last = e;
    ++q.count;
    return e;
}

GmPersonEntry *GmPersonGet(uint32_t kind, const char16_t *characterName) {
    GmPersonEntry *e = GmPersonFind(kind, characterName);
    return e ? e : GmPersonAdd(kind, characterName);
}

void GmPersonFriendOnline(const char16_t *friendName, const char16_t *characterName) {
    Report(kPersonCameOnline, &GmPersonEntry::friendName, friendName, characterName);
}
void GmPersonFriendOffline(const char16_t *friendName, const char16_t *characterName) {
    Report(kPersonWentOffline, &GmPersonEntry::friendName, friendName, characterName);
}
void GmPersonMemberOnline(const char16_t *memberName, const char16_t *characterName) {
    Report(kPersonCameOnline, &GmPersonEntry::memberName, memberName, characterName);
}
void GmPersonMemberOffline(const char16_t *memberName, const char16_t *characterName) {
    Report(kPersonWentOffline, &GmPersonEntry::memberName, memberName, characterName);
}

// An entry expires at exactly zero: with ticks of 0.5, a delay of 2.0 is announced on the fourth.
void GmPersonTick(float elapsed) {
    Queue &q = Existing();
    GmPersonEntry *previous = nullptr;
    for (GmPersonEntry *e = q.first; e;) {
        GmPersonEntry *next = e->next;  // taken before the entry may go
        e->delay -= elapsed;
        if (e->delay > 0.0f) {
            // Only a surviving entry becomes previous, so the unlinking below never goes through a
            // freed one.
            previous = e;
        } else {
            Announce(e);
            (previous ? previous->next : q.first) = next;
            // When the tail goes, the one before it becomes last, or null if none is left, so the
            // next add starts at first again.
            if (q.last == e)
                q.last = previous;
            --q.count;
            Free(e);
        }
        e = next;
    }
}

const char16_t *GmPersonAnnouncement(const GmPersonEntry *entry) {
    const char16_t *character = Text(entry->characterName);
    const char16_t *friendName = Text(entry->friendName);
    const char16_t *member = Text(entry->memberName);
    // A name equal to one already shown is left out. Character "Ayla", friend "Bo" and member "bo"
    // give the friend text only; if all three are "Ayla", the character stands alone.
    const bool showFriend = friendName[0] && StrCompareNoCaseW(friendName, character) != 0;
    const bool showMember = member[0] && StrCompareNoCaseW(member, showFriend ? friendName : character) != 0;
    TextString inner;
    if (showFriend && showMember)
        inner = TextEncodeIdParams(kTextWithBoth, {{7, character}, {8, friendName}, {9, member}});
    else if (showFriend)
        inner = TextEncodeIdParams(kTextWithFriend, {{7, character}, {8, friendName}});
    else if (showMember)
        inner = TextEncodeIdParams(kTextWithMember, {{7, character}, {8, member}});
    else
        inner = TextEncodeIdParams(kTextCharacter, {{7, character}});
    // The finished inner text is nested as a parameter of the online or offline line, so the
    // choice of names and the choice of kind stay independent.
    return TextEncodeIdParams(entry->kind == kPersonCameOnline ? kTextCameOnline : kTextWentOffline,
                              {{kTextParamFirstNested, inner}});
}

uint32_t GmPersonKind(const GmPersonEntry *entry) { return entry->kind; }
float GmPersonDelay(const GmPersonEntry *entry) { return entry->delay; }
// The name pointers refer to the entry's own storage, so they must not be kept past its release or
// a new report that replaces the name.
const char16_t *GmPersonCharacterName(const GmPersonEntry *entry) { return Text(entry->characterName); }
const char16_t *GmPersonFriendName(const GmPersonEntry *entry) { return Text(entry->friendName); }
const char16_t *GmPersonMemberName(const GmPersonEntry *entry) { return Text(entry->memberName); }
uint32_t GmPersonCount() { return g_queue ? g_queue->count : 0; }

#if VD_TEST_BUILD
void GmPersonSetServicesForTest(const GmPersonServices *services) {
    g_services = services ? services : &kProgram;
}
#endif
