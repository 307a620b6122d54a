// The person status queue on injected ticks: the merging of the friend and
// guild reports of one character, the delay, and the announcement texts
// for each combination of names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Game/Social/GmSocialApi.h"
#include "Game/Social/GmSocialInt.h"
#include "Text/TextApi.h"

namespace person_test {

std::vector<std::pair<uint32_t, std::u16string>> g_posted;

void Record(uint32_t channel, const char16_t *encoded) {
    g_posted.emplace_back(channel, encoded);
}
constexpr GmPersonServices kRecording = {Record};

class GmPersonTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_posted.clear();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        GmPersonSetServicesForTest(&kRecording);
        GmPersonCreate();
    }
    void TearDown() override {
        GmPersonDestroy();
        GmPersonSetServicesForTest(nullptr);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CPropContext *context = nullptr;
};

TEST_F(GmPersonTest, AFriendInTheGuildIsOneEntryWithBothNamesWhateverTheCase) {
    GmPersonFriendOnline(u"Vendral Friend", u"Tolvaric");
    GmPersonMemberOnline(u"Vendral Member", u"TOLVARIC");
    GmPersonFriendOffline(u"Vendral Friend", u"tolvaric");  // the opposite kind is its own entry
    ASSERT_EQ(GmPersonCount(), 2u);
    const GmPersonEntry *online = GmPersonFind(kPersonCameOnline, u"tolVARic");
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(std::u16string(GmPersonCharacterName(online)), u"Tolvaric");
    EXPECT_EQ(std::u16string(GmPersonFriendName(online)), u"Vendral Friend");
    EXPECT_EQ(std::u16string(GmPersonMemberName(online)), u"Vendral Member");
    const GmPersonEntry *offline = GmPersonFind(kPersonWentOffline, u"Tolvaric");
    ASSERT_NE(offline, nullptr);
    EXPECT_NE(offline, online);
    EXPECT_EQ(std::u16string(GmPersonMemberName(offline)), u"");
}

TEST_F(GmPersonTest, AnEntryGoesOnTheTickThatReachesItsDelayAndASecondReportKeepsTheClock) {
    GmPersonFriendOnline(u"A", u"First");
    GmPersonTick(1.5f);
    GmPersonMemberOnline(u"B", u"First");  // no restart
    GmPersonFriendOnline(u"C", u"Second");
    GmPersonTick(0.5f);
    ASSERT_EQ(GmPersonCount(), 1u);
    EXPECT_EQ(GmPersonFind(kPersonCameOnline, u"First"), nullptr);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].first, 10u);
    // One tick of the whole delay frees an entry made just before it; the
    // walk goes on past a freed entry to the next.
    GmPersonFriendOffline(u"D", u"Third");
    GmPersonTick(2.0f);
    EXPECT_EQ(GmPersonCount(), 0u);
    EXPECT_EQ(g_posted.size(), 3u);
    // The emptied queue takes new entries at its end again.
    GmPersonFriendOnline(u"E", u"Fourth");
    EXPECT_EQ(GmPersonCount(), 1u);
}

TEST_F(GmPersonTest, ClearFreesEveryEntryWithoutAnnouncing) {
    GmPersonFriendOnline(u"A", u"One");
    GmPersonMemberOffline(u"B", u"Two");
    GmPersonClear();
    EXPECT_EQ(GmPersonCount(), 0u);
    GmPersonTick(5.0f);
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(GmPersonTest, AnEmptyCharacterNameMakesNoEntry) {
    GmPersonFriendOnline(u"A", u"");
    EXPECT_EQ(GmPersonCount(), 0u);
}

// A name says something only when present and different (ASCII case
// ignored) from the character's, and the member's from the friend's when
// that is shown.
TEST_F(GmPersonTest, TheAnnouncementNamesWhatDiffers) {
    struct Row {
        uint32_t kind;
        const char16_t *character, *friendName, *member;
        uint32_t text;
        std::vector<const char16_t *> names;  // parameters 7, 8, 9
    };
    const Row rows[] = {
        {1, u"Tolvaric", u"", u"", 70167, {u"Tolvaric"}},
        {0, u"Tolvaric", u"tolvaric", u"TOLVARIC", 70167, {u"Tolvaric"}},
        {1, u"Tolvaric", u"Vendral", u"", 70168, {u"Tolvaric", u"Vendral"}},
        {1, u"Tolvaric", u"Vendral", u"VENDRAL", 70168, {u"Tolvaric", u"Vendral"}},
        {0, u"Tolvaric", u"Vendral", u"Tolvaric", 70169, {u"Tolvaric", u"Vendral", u"Tolvaric"}},
        {1, u"Tolvaric", u"Vendral", u"Ashen", 70169, {u"Tolvaric", u"Vendral", u"Ashen"}},
        {1, u"Tolvaric", u"", u"Ashen", 70170, {u"Tolvaric", u"Ashen"}},
        {0, u"Tolvaric", u"TOLVARIC", u"Ashen", 70170, {u"Tolvaric", u"Ashen"}},
        {1, u"Tolvaric", u"", u"tolvaric", 70167, {u"Tolvaric"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::u16string(row.friendName).size() * 10 + std::u16string(row.member).size());
        GmPersonEntry *e = GmPersonAdd(row.kind, row.character);
        if (row.friendName[0])
            (row.kind ? GmPersonFriendOnline : GmPersonFriendOffline)(row.friendName, row.character);
        if (row.member[0])
            (row.kind ? GmPersonMemberOnline : GmPersonMemberOffline)(row.member, row.character);
        TextString inner = nullptr;
        if (row.names.size() == 1)
            inner = TextEncodeIdParams(row.text, {{7, row.names[0]}});
        else if (row.names.size() == 2)
            inner = TextEncodeIdParams(row.text, {{7, row.names[0]}, {8, row.names[1]}});
        else
            inner = TextEncodeIdParams(row.text, {{7, row.names[0]}, {8, row.names[1]}, {9, row.names[2]}});
        const std::u16string expected = TextEncodeIdParams(row.kind ? 70172 : 70171, {{10, inner}});
        EXPECT_EQ(std::u16string(GmPersonAnnouncement(e)), expected);
        GmPersonClear();
    }
}

}  // namespace person_test
