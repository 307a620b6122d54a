// The friends list's rules over the landed friend table: the sections of
// its entries, the add boxes' limits, the own status list, the entries'
// texts and actions, and typed names reaching the table normalised (the
// requests it would send the auth server, through its test seam).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"
#include "Game/Social/GmSocialApi.h"
#include "Text/TextApi.h"

namespace friends_rules_test {

// The requests caught by the seam, each flattened to text, so one vector comparison checks the
// arguments, the number of requests and their order.
struct Sent {
    std::vector<std::u16string> adds;     // "display|key|type"
    std::vector<std::u16string> changes;  // "key|type"
};
// The seam's lambdas capture nothing, so they reach the running test's record through this
// pointer. It is set only between SetUp and TearDown.
Sent *g_sent = nullptr;

std::u16string Number(uint32_t n) {
    std::u16string out;
    for (char c : std::to_string(n))
        out += char16_t(c);
    return out;
}

// Only the add and the change request are recorded. The other four entries do nothing, so status
// requests and UI messages leave no trace in these tests.
const FriendWorld kRecording = {
    [](uint32_t) {},
    [](const char16_t *display, const char16_t *key, uint32_t type) {
        g_sent->adds.push_back(std::u16string(display) + u"|" + key + u"|" + Number(type));
    },
    [](const char16_t *key, uint32_t type) { g_sent->changes.push_back(std::u16string(key) + u"|" + Number(type)); },
    [](uint32_t) {},
    [](uint32_t, const char16_t *) {},
    [](uint32_t, const uintptr_t *) {},
};

class FriendsRules : public ::testing::Test {
protected:
    // The record is hooked up before the seam is installed, because the callbacks use g_sent
    // without a null check.
    void SetUp() override {
        g_sent = &sent;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FriendSetWorldForTest(&kRecording);
        FriendClear();
    }
    // The table is emptied while its seam and context are still in place. The context stops being
    // current before it is destroyed.
    void TearDown() override {
        FriendClear();
        FriendSetWorldForTest(nullptr);
        PropSetContext(nullptr);
        PropContextDestroy(context);
        g_sent = nullptr;
    }
    Sent sent;
    CPropContext *context = nullptr;
};

TEST_F(FriendsRules, EntriesFallInTheirSectionsAndNotReportedCountsAsOffline) {
    struct Row {
        uint32_t type, status, section;
    };
    // Friends (type 1) split by status: 1 and 3 are online, 0 and 4 offline. Types 2, 3 and 4 go
    // to the section of the same number, and type 0 gives 5, one past them.
    const Row rows[] = {
        {1, 1, 0}, {1, 3, 0}, {1, 0, 1}, {1, 4, 1}, {2, 1, 2}, {3, 1, 3}, {4, 0, 4}, {0, 1, 5},
    };
    for (const Row &r : rows) {
        FriendEntry e{};
        e.type = r.type;
        e.status = r.status;
        EXPECT_EQ(FriendsSectionOf(e), r.section) << r.type << "/" << r.status;
    }
}

TEST_F(FriendsRules, ATypedNameIsNormalisedAndAnExistingFriendMovesInsteadOfAddingTwice) {
    // Puts the entry straight into the table: the check of sent.adds below expects no request for
    // it.
    FriendAddLocal(1, 1, u"Tolvaric Keep", u"Tolvaric Keep");
    // Outer blanks go, inner runs shrink to one and each word gets a capital, giving "Tolvaric
    // Keep". That key exists, so the request is a change to type 2.
    EXPECT_TRUE(FriendsSubmitName(2, u"  tolvaric   KEEP"));    // the ignored box: a move
    EXPECT_TRUE(FriendsSubmitName(0, u"vendral scout"));        // the friend box: an add
    EXPECT_TRUE(FriendsSubmitName(0, u"abcdefghijklmnopqrstuvwxyz"));  // read to 19 characters
    EXPECT_FALSE(FriendsSubmitName(0, u"    "));                // nothing left: nothing asked
    EXPECT_EQ(sent.changes, (std::vector<std::u16string>{u"Tolvaric Keep|2"}));
    EXPECT_EQ(sent.adds, (std::vector<std::u16string>{u"Vendral Scout|Vendral Scout|1",
                                                      u"Abcdefghijklmnopqrs|Abcdefghijklmnopqrs|1"}));
}

TEST_F(FriendsRules, TheAddBoxesCloseAtTheirLimits) {
    EXPECT_TRUE(FriendsAddBoxOpen(0));
    EXPECT_FALSE(FriendsAddBoxOpen(1));  // no box
    // Twenty ignored players fill that list. They do not count towards the friends: box 0 is still
    // open below with 99 friends beside them.
    for (uint32_t i = 0; i < 20; ++i)
        FriendAddLocal(2, 0, (u"Ignored" + Number(i)).c_str(), u"x");
    EXPECT_FALSE(FriendsAddBoxOpen(2));
    for (uint32_t i = 0; i < 99; ++i)
        FriendAddLocal(1, 0, (u"Friend" + Number(i)).c_str(), u"x");
    EXPECT_TRUE(FriendsAddBoxOpen(0));
    FriendAddLocal(1, 0, u"Friend99", u"x");
    EXPECT_FALSE(FriendsAddBoxOpen(0));
}

TEST_F(FriendsRules, TheStatusListMapsBothWaysAndAStatusAboveThreeSelectsNothing) {
    // A position in the list is not the status value: position 1 stands for status 3, position 3
    // for status 0.
    const uint32_t statuses[] = {1, 3, 2, 0};
    const uint32_t texts[] = {494, 491, 492, 493};
    for (uint32_t i = 0; i < kFriendsStatusItems; ++i) {
        EXPECT_EQ(FriendsStatusOfIndex(i), statuses[i]);
        EXPECT_EQ(FriendsStatusIndex(statuses[i]), i);
        EXPECT_EQ(FriendsStatusItemText(i), texts[i]);
    }
    // The item count serves as the answer for no selection, since valid positions end one below
    // it.
    EXPECT_EQ(FriendsStatusIndex(4), kFriendsStatusItems);
    EXPECT_EQ(FriendsEntryStatusText(2), 496u);
    EXPECT_EQ(FriendsEntryStatusText(3), 495u);
    EXPECT_EQ(FriendsEntryStatusText(1), 0u);
}

TEST_F(FriendsRules, EntryActionsWhisperMoveAndRemove) {
    const FriendEntry *f = FriendAddLocal(1, 1, u"Tolvaric", u"Tolvaric Alt");
    ASSERT_NE(f, nullptr);
    const uint32_t slot = f->slot;
    EXPECT_EQ(std::u16string(FriendsEntryAction(slot, 0)), u"Tolvaric Alt");  // the character
    // Every action but the whisper returns null and works through requests instead: 3 asks for
    // type 2 (ignored), 1 for type 1 (friend), and a removal asks for type 0.
    EXPECT_EQ(FriendsEntryAction(slot, 3), nullptr);
    EXPECT_EQ(FriendsEntryAction(slot, 1), nullptr);
    EXPECT_EQ(FriendsEntryAction(slot, 2), nullptr);
    EXPECT_EQ(FriendsEntryAction(slot, 4), nullptr);
    EXPECT_EQ(FriendsEntryAction(slot, 5), nullptr);
    EXPECT_EQ(sent.changes, (std::vector<std::u16string>{u"Tolvaric|2", u"Tolvaric|1", u"Tolvaric|0", u"Tolvaric|0"}));
    // Only sections whose actions include the whisper whisper on a double
    // click: never the ignored list.
    EXPECT_TRUE(FriendsSection(0).flags & 1);
    EXPECT_TRUE(FriendsSection(3).flags & 1);
    EXPECT_FALSE(FriendsSection(1).flags & 1);
    EXPECT_FALSE(FriendsSection(2).flags & 1);
}

TEST_F(FriendsRules, TheNameLineNamesTheCharacterAndMapOnlyOutsideTheOfflineAndIgnoredSections) {
    FriendEntry e{};
    e.type = 1;
    e.status = 1;
    StrCopyW(e.keyName, u"Tolvaric", kFriendNameChars);
    StrCopyW(e.displayName, u"Tolvaric Alt", kFriendNameChars);
    // Text 489 takes the key name as parameter 7 and the character as parameter 8; text 8 takes
    // the key name alone.
    const std::u16string both = TextEncodeIdParams(489, {{7, u"Tolvaric"}, {8, u"Tolvaric Alt"}});
    const std::u16string alone = TextEncodeIdParams(8, {{7, u"Tolvaric"}});
    EXPECT_EQ(std::u16string(FriendsEntryNameText(e, 0, 0)), both);
    // The offline section drops the character and the map, even though map 5 is given.
    EXPECT_EQ(std::u16string(FriendsEntryNameText(e, 1, 5)), alone);
    EXPECT_EQ(std::u16string(FriendsEntryNameText(e, 0, 877)), both);  // a server map past the table
    EXPECT_NE(std::u16string(FriendsEntryNameText(e, 0, 5)), both);
    // A character named like the key would only repeat it, so the short form is used in an online
    // section too.
    StrCopyW(e.displayName, u"Tolvaric", kFriendNameChars);
    EXPECT_EQ(std::u16string(FriendsEntryNameText(e, 3, 0)), alone);
}

// Needs no fixture, as it touches only the expanded set. It opens section 1 again at the end,
// because that set outlives the test.
TEST(FriendsExpanded, CollapsingASectionLastsUntilItIsOpenedAgain) {
    EXPECT_TRUE(FriendsSectionExpanded(1));
    FriendsSetSectionExpanded(1, false);
    EXPECT_FALSE(FriendsSectionExpanded(1));
    EXPECT_TRUE(FriendsSectionExpanded(0));
    FriendsSetSectionExpanded(1, true);
    EXPECT_TRUE(FriendsSectionExpanded(1));
    EXPECT_FALSE(FriendsSectionExpanded(5));
}

}  // namespace friends_rules_test
