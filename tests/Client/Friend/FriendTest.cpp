// The friend table fed by the auth client's notification records: answers,
// values and statuses, local entries, slot reuse, and the requests that go
// to the auth server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestSupport.h"

namespace {

struct FriendRec {
    std::vector<std::string> calls;  // requests, texts and UI messages in order
    // The last value passed to listen; it starts at 0, so a 1 shows that FriendStart switched
    // listening on.
    uint32_t listening = 0;
};
// Lets the captureless callbacks of kFriendFake reach the record of the running test.
FriendRec *g_friendRec = nullptr;

// Makes names printable for the call log: null gives an empty string and a character from 128 up
// becomes a question mark.
std::string Narrow(const char16_t *s) {
    std::string out;
    for (; s && *s; ++s)
        out += *s < 128 ? char(*s) : '?';
    return out;
}

// Every callback except listen appends one readable line to the same list, so a test can check the
// order across requests, texts and UI messages, not just their presence.
const FriendWorld kFriendFake = {
    .listen = [](uint32_t on) { g_friendRec->listening = on; },
    .requestAdd =
        [](const char16_t *display, const char16_t *key, uint32_t type) {
            g_friendRec->calls.push_back("add " + Narrow(display) + " " + Narrow(key) + " " + std::to_string(type));
        },
    .requestChange =
        [](const char16_t *key, uint32_t type) {
            g_friendRec->calls.push_back("change " + Narrow(key) + " " + std::to_string(type));
        },
    .sendStatus = [](uint32_t status) { g_friendRec->calls.push_back("status " + std::to_string(status)); },
    .postText =
        [](uint32_t channel, const char16_t *encoded) {
            // Only the exact encoding of text 1646 with Vendral as argument 7 is logged by name;
            // anything else shows up as "other" and fails the comparison.
            const bool expected = std::u16string(encoded) == TextEncodeIdParams(1646, {{7, u"Vendral"}});
            g_friendRec->calls.push_back("text " + std::to_string(channel) + (expected ? " 1646(Vendral)" : " other"));
        },
    .postUi =
        [](uint32_t code, const uintptr_t *words) {
            // Codes are logged relative to 0x10000000, which gives the short numbers in the
            // expectations: 133 for added, 135 for removed, 136 for changed.
            std::string line = "ui " + std::to_string(code - 0x10000000);
            // words[0] is an entry pointer for added and changed but a slot number for removed, so
            // entry may be dereferenced only in those two cases. Messages without words leave it
            // null.
            const auto *entry = words ? reinterpret_cast<const FriendEntry *>(words[0]) : nullptr;
            switch (code) {
            case UI_MSG_FRIEND_ADDED:
                line += " " + Narrow(entry->keyName);
                break;
            case UI_MSG_FRIEND_REMOVED:
                line += " slot " + std::to_string(words[0]);
                break;
            case UI_MSG_FRIEND_CHANGED:
                // The entry already holds its new values here; words[1] and words[2] carry the
                // type and status it had before the change.
                line += " " + Narrow(entry->keyName) + " was " + std::to_string(words[1]) + "/" +
                        std::to_string(words[2]);
                break;
            default:
                break;
            }
            g_friendRec->calls.push_back(line);
        },
};

class FriendScope {
    PlainContextScope m_context;  // the text buffers' context, first in and last out

public:
    // The record and the fakes must be set before FriendStart, because starting calls listen,
    // which writes through g_friendRec.
    FriendScope() {
        g_friendRec = &rec;
        FriendSetWorldForTest(&kFriendFake);
        FriendStart();
    }
    // The table is cleared while the fakes and the record still stand, so a callback made during
    // the clear has somewhere to write.
    ~FriendScope() {
        FriendClear();
        FriendSetWorldForTest(nullptr);
        g_friendRec = nullptr;
    }
    // Empties the log as it returns it, so the next comparison sees only later calls.
    std::vector<std::string> Take() { return std::exchange(rec.calls, {}); }
    FriendRec rec;
};

// Writes no terminator. A short name ends at the zeros its caller put in the record, and a name of
// kGcNameChars or more fills the field to the last character.
void Put(char16_t *field, const std::u16string &name) {
    memcpy(field, name.data(), std::min<size_t>(name.size(), kGcNameChars) * 2);
}

// Feeds in the server's answer to a friend request: result 0 means success, value is the list
// type, and the display name comes before the key name.
void Answer(uint32_t result, uint32_t type, const std::u16string &display, const std::u16string &key) {
    GcFriendRecord r{};
    r.result = result;
    r.value = type;
    Put(r.name, display);
    Put(r.secondName, key);
    FriendOnNotify(kGcNotifyFriendPending, &r, sizeof r);
}

// The status arrives in the rename notification, together with the key name and a possibly empty
// display name.
void Status(const std::u16string &key, const std::u16string &display, uint32_t status) {
    GcFriendRenameRecord r{};
    Put(r.name, key);
    Put(r.otherName, display);
    r.value = status;
    FriendOnNotify(kGcNotifyFriendRename, &r, sizeof r);
}

// The status notification does not set an entry's status: its number ends up in the entry's extra
// field.
void Value(const std::u16string &key, uint32_t value) {
    GcFriendStatusRecord r{};
    Put(r.name, key);
    r.value = value;
    FriendOnNotify(kGcNotifyFriendStatus, &r, sizeof r);
}

// Every entry as "slot:type/status key=display+extra", and the five counts.
std::string Table() {
    std::string out;
    // FriendNext moves the cursor past the slot it returns and gives null at the end, so starting
    // at 0 lists the used slots in ascending order.
    uint32_t cursor = 0;
    while (const FriendEntry *e = FriendNext(&cursor))
        out += std::to_string(e->slot) + ":" + std::to_string(e->type) + "/" + std::to_string(e->status) + " " +
               Narrow(e->keyName) + "=" + Narrow(e->displayName) + "+" + std::to_string(e->extra) + " ";
    out += "|";
    for (uint32_t t = 0; t < kFriendTypeCount; ++t)
        out += " " + std::to_string(FriendGetCount(t));
    return out;
}

using Calls = std::vector<std::string>;

}  // namespace

TEST(Friends, NotificationsChangeTheTable) {
    struct Case {
        const char *what;
        // A function rather than finished data, because the script may only run once the
        // FriendScope for its case exists.
        std::function<void()> script;
        Calls calls;
        std::string table;
    } cases[] = {
        {"type 0 for an unknown name does nothing", [] { Answer(0, 0, u"Vendral", u"vendral"); }, {}, "| 0 0 0 0 0"},
        {"a new name is added unreported",
         [] { Answer(0, 1, u"Vendral", u"vendral"); },
         {"ui 133 vendral"},
         "0:1/4 vendral=Vendral+0 | 0 1 0 0 0"},
        {"an answer without a display name shows the key name",
         [] { Answer(0, 2, u"", u"vendral"); },
         {"ui 133 vendral"},
         "0:2/4 vendral=vendral+0 | 0 0 1 0 0"},
        {"a known name moves list and takes the new display name",
         [] {
             Answer(0, 1, u"Vendral", u"vendral");
             // The change message reports the old list and status, 1/4, while the table already
             // shows list 2 and the new display name.
             Answer(0, 2, u"Tolvaric", u"vendral");
         },
         {"ui 133 vendral", "ui 136 vendral was 1/4"},
         "0:2/4 vendral=Tolvaric+0 | 0 0 1 0 0"},
        {"a server type beyond 2 keeps the list",
         [] {
             Answer(0, 1, u"Vendral", u"vendral");
             // The 9 is not stored and list 1 stays, but the change message is still posted.
             Answer(0, 9, u"Vendral", u"vendral");
         },
         {"ui 133 vendral", "ui 136 vendral was 1/4"},
         "0:1/4 vendral=Vendral+0 | 0 1 0 0 0"},
        {"type 0 for a known name removes it",
         [] {
             Answer(0, 1, u"Vendral", u"vendral");
             // By the time a removal is reported only the slot number is passed, not the entry.
             Answer(0, 0, u"Vendral", u"vendral");
         },
         {"ui 133 vendral", "ui 135 slot 0"},
         "| 0 0 0 0 0"},
        {"an answer without a key name adds nothing", [] { Answer(0, 1, u"Vendral", u""); }, {}, "| 0 0 0 0 0"},
        {"an error with a channel text prints it on channel 7",
         [] { Answer(2, 1, u"", u"Vendral"); },
         {"text 7 1646(Vendral)", "ui 134"},
         "| 0 0 0 0 0"},
        {"an error without a text still reports",
         [] { Answer(5, 1, u"", u"Vendral"); },
         {"ui 134"},
         "| 0 0 0 0 0"},
        {"a status report maps beyond 3 to unset and renames",
         [] {
             Answer(0, 1, u"Vendral", u"vendral");
             // Status 2 is within range and is stored, as the next change message shows with its
             // "was 1/2".
             Status(u"vendral", u"Vend", 2);
             // Status 9 is out of range and becomes 4, the value a new server entry starts with;
             // the empty display name leaves "Vend" in place.
             Status(u"vendral", u"", 9);
         },
         {"ui 133 vendral", "ui 136 vendral was 1/4", "ui 136 vendral was 1/2"},
         "0:1/4 vendral=Vend+0 | 0 1 0 0 0"},
        {"a value lands in extra",
         [] {
             Answer(0, 1, u"Vendral", u"vendral");
             // Only extra changes; list and status stay 1/4, yet a change message is posted.
             Value(u"vendral", 77);
         },
         {"ui 133 vendral", "ui 136 vendral was 1/4"},
         "0:1/4 vendral=Vendral+77 | 0 1 0 0 0"},
        {"status and value for unknown names do nothing",
         [] {
             Status(u"nobody", u"Nobody", 1);
             Value(u"nobody", 1);
         },
         {},
         "| 0 0 0 0 0"},
        {"twenty characters without a terminator keep nineteen",
         [] { Answer(0, 1, u"ABCDEFGHIJKLMNOPQRST", u"abcdefghijklmnopqrst"); },
         {"ui 133 abcdefghijklmnopqrs"},
         "0:1/4 abcdefghijklmnopqrs=ABCDEFGHIJKLMNOPQRS+0 | 0 1 0 0 0"},
        {"short records are dropped",
         [] {
             GcFriendRecord r{};
             r.value = 1;
             Put(r.secondName, u"vendral");
             // One byte too few is enough to drop a record, even though its key name and type
             // would otherwise add an entry.
             FriendOnNotify(kGcNotifyFriendPending, &r, sizeof r - 1);
             FriendOnNotify(kGcNotifyFriendRename, &r, 0);
             FriendOnNotify(kGcNotifyFriendStatus, &r, 4);
         },
         {},
         "| 0 0 0 0 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scope per case empties the table, so the slot numbers in the expectations start
        // at 0 each time. Both checks must run before it ends, since its destructor clears the
        // table.
        FriendScope scope;
        c.script();
        EXPECT_EQ(scope.Take(), c.calls);
        EXPECT_EQ(Table(), c.table);
    }
}

TEST(Friends, LocalEntriesStayUntilTheServerTakesThem) {
    FriendScope scope;
    // Types 3 and 4 are local: the entry exists at once, with status 1 and without any request to
    // the server.
    const FriendEntry *local = FriendAdd(u"Vendral", u"vendral", 3);
    ASSERT_NE(local, nullptr);
    // The second call changes nothing: type 3 and the name Vendral remain, and no message is
    // posted.
    EXPECT_EQ(FriendAdd(u"Other", u"vendral", 4), local) << "a second local add of the key returns the entry";
    EXPECT_EQ(scope.Take(), (Calls{"ui 133 vendral"}));
    EXPECT_EQ(Table(), "0:3/1 vendral=Vendral+0 | 0 0 0 1 0");

    // Moving to the friends list hands it to the server and drops it at once.
    FriendSetType(local->slot, 1);
    EXPECT_EQ(scope.Take(), (Calls{"add Vendral vendral 1", "ui 135 slot 0"}));
    EXPECT_EQ(Table(), "| 0 0 0 0 0");
    // The entry comes back only through the server's answer, now with status 4 instead of the
    // local 1.
    Answer(0, 1, u"Vendral", u"vendral");
    EXPECT_EQ(Table(), "0:1/4 vendral=Vendral+0 | 0 1 0 0 0");
    scope.Take();

    // A local removal is immediate; a server entry's is a request.
    const FriendEntry *other = FriendAdd(u"Tolvaric", u"tolvaric", 4);
    // The local entry sits in slot 1, because the server's vendral holds slot 0; it is gone
    // without a request.
    FriendRemove(other->slot);
    // Slot 0 is a server entry, so this only sends a change to type 0. The entry stays in the
    // table until the server answers, as the last check shows.
    FriendRemove(0);
    // Requests for the server's lists: local types travel as 3.
    EXPECT_EQ(FriendAdd(u"Mira", u"mira", 2), nullptr);
    // The same key can be added again and lands in slot 1, which its earlier removal freed.
    const FriendEntry *kept = FriendAdd(u"Tolvaric", u"tolvaric", 4);
    // Even a move between the two local types goes to the server: an add with type 3 is sent and
    // the local entry is dropped.
    FriendSetType(kept->slot, 3);
    EXPECT_EQ(scope.Take(), (Calls{"ui 133 tolvaric", "ui 135 slot 1", "change vendral 0", "add Mira mira 2",
                                   "ui 133 tolvaric", "add Tolvaric tolvaric 3", "ui 135 slot 1"}));
    EXPECT_EQ(Table(), "0:1/4 vendral=Vendral+0 | 0 1 0 0 0");
}

TEST(Friends, FreedSlotsAreReusedMostRecentlyFreedFirst) {
    FriendScope scope;
    for (const char16_t *key : {u"a", u"b", u"c", u"d"})
        Answer(0, 1, key, key);
    // Slots 0 to 3 are in use here. Freeing 1 and then 3 makes e take 3 and f take 1; with no
    // freed slot left, g opens slot 4.
    FriendRemoveLocal(1);
    FriendRemoveLocal(3);
    Answer(0, 1, u"e", u"e");
    Answer(0, 1, u"f", u"f");
    Answer(0, 1, u"g", u"g");
    EXPECT_EQ(FriendFindByKeyName(u"e")->slot, 3u);
    EXPECT_EQ(FriendFindByKeyName(u"f")->slot, 1u);
    EXPECT_EQ(FriendFindByKeyName(u"g")->slot, 4u);
    // Re-adding a key replaces its entry in the slot it frees.
    FriendAddLocal(2, 0, u"f", u"F");
    EXPECT_EQ(FriendFindByKeyName(u"f")->slot, 1u);
    // List 1 still holds a, c, e and g; f has moved to list 2.
    EXPECT_EQ(FriendGetCount(1), 4u);
    EXPECT_EQ(FriendGetCount(2), 1u);
    // Starting at slot 2 returns c itself, so the cursor names the first slot to look at, not the
    // last one seen.
    uint32_t cursor = 2;
    EXPECT_EQ(FriendNext(&cursor)->slot, 2u);
    EXPECT_EQ(cursor, 3u);
}

TEST(Friends, IgnoredAndFoundByExactDisplayName) {
    FriendScope scope;
    // Key name and display name differ on purpose, so the checks show which of the two is matched.
    Answer(0, 2, u"Vendral", u"vendral-key");
    Answer(0, 1, u"Tolvaric", u"tolvaric");
    EXPECT_TRUE(FriendIsIgnored(u"Vendral"));
    // The comparison is case-sensitive, and the key name below does not match either; null is
    // simply not ignored.
    EXPECT_FALSE(FriendIsIgnored(u"vendral"));
    EXPECT_FALSE(FriendIsIgnored(u"vendral-key"));
    EXPECT_FALSE(FriendIsIgnored(u"Tolvaric"));
    EXPECT_FALSE(FriendIsIgnored(nullptr));
    // A rename moves the entry under its new display name.
    Status(u"vendral-key", u"Vendra", 1);
    EXPECT_FALSE(FriendIsIgnored(u"Vendral"));
    EXPECT_TRUE(FriendIsIgnored(u"Vendra"));
    EXPECT_EQ(FriendFindByDisplayName(u"Vendral"), nullptr);
    // Moving to the ignored list clears the value at once.
    Value(u"tolvaric", 5);
    // This is a server entry, so unlike a local one it stays in the table after the call and can
    // be looked up again.
    FriendSetType(FriendFindByKeyName(u"tolvaric")->slot, 2);
    EXPECT_EQ(FriendFindByKeyName(u"tolvaric")->extra, 0u);
}

TEST(Friends, OwnStatusAndStop) {
    FriendScope scope;
    EXPECT_EQ(scope.rec.listening, 1u);
    EXPECT_EQ(FriendGetMyStatus(), kFriendStatusUnset);
    FriendSetMyStatus(2);
    EXPECT_EQ(FriendGetMyStatus(), 2u);
    Answer(0, 1, u"Vendral", u"vendral");
    FriendClear();
    // FriendClear resets the player's own status along with the table.
    EXPECT_EQ(FriendGetMyStatus(), kFriendStatusUnset);
    EXPECT_EQ(Table(), "| 0 0 0 0 0");
    Answer(0, 1, u"Vendral", u"vendral");
    // Discards everything logged so far, so the next check sees only what FriendStop causes.
    scope.Take();
    FriendStop();
    // Status 0 is the only call: the entry still in the table disappears without a removal message
    // of its own.
    EXPECT_EQ(scope.Take(), (Calls{"status 0"}));
    EXPECT_EQ(scope.rec.listening, 0u);
    EXPECT_EQ(Table(), "| 0 0 0 0 0");
}
