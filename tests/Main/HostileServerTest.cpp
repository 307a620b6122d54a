// A hostile game server against the program's own handlers (GameStream):
// after the loopback world's opening (map entry, two players, two
// creatures, four spawns) it sends what a careless or malicious server
// might, one message at a time with frames between; the client drops or
// cleans what it cannot use, and nothing ends the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Avatar/AvCharInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvInt.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "GameStream.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kMirelAgent = 12;
constexpr uint32_t kMirelKey = 0x30000002;

class HostileServer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::vector<uint8_t> &message : GameStreamOpening())
            ASSERT_TRUE(stream.Receive(message));
        Frames(10);
        ASSERT_EQ(stream.MapLoads(), 1u);
        ASSERT_TRUE(AgAgentTestFlag(kMirelAgent));
        ASSERT_EQ(ChCliPlayerGetAgentId(2), kMirelAgent);
    }
    void Frames(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            stream.Frame();
    }
    // The opening's spawn of agent 14 (a creature) for another agent and
    // character key.
    static std::vector<uint8_t> Spawn(uint32_t agentId, uint32_t key) {
        for (const std::vector<uint8_t> &m : GameStreamOpening()) {
            if (m.size() > 10 && m[0] == 33 && m[1] == 0) {
                std::vector<uint8_t> spawn = m;
                std::memcpy(spawn.data() + 2, &agentId, 4);
                std::memcpy(spawn.data() + 6, &key, 4);
                return spawn;
            }
        }
        ADD_FAILURE() << "no spawn in the opening";
        return {};
    }

    GameStream stream;
};

// The connection ends while the map is shown, or after a malformed message
// (a code without a layout stops the receiver): the leave-game reset
// empties the player and NPC tables while the avatars step on (here; the
// game view takes them away first, with the map), and they read the
// records they lost as empty ones. A player record re-bound to an agent
// nobody spawned, and a player's agent spawned before its record, read the
// same way.
TEST_F(HostileServer, ALostConnectionLeavesTheAvatarsSteppingOnEmptyRecords) {
    stream.Close();
    Frames(10);
    EXPECT_EQ(ChCliPlayerGetAgentId(2), 0u) << "the reset emptied the player table";
    EXPECT_EQ(stream.Ends(), 1u);
}

TEST_F(HostileServer, AMalformedMessageEndsTheConnectionAndTheGameStepsOn) {
    EXPECT_FALSE(stream.ReceiveHex("ff7f 0000"));
    EXPECT_EQ(stream.Ends(), 1u);
    Frames(10);
    EXPECT_EQ(ChCliPlayerGetAgentId(2), 0u) << "the reset emptied the player table";
}

TEST_F(HostileServer, APlayerRecordReboundAndAnAgentBeforeItsRecordReadAsEmptyRecords) {
    // The finding's bytes, with the name's second length byte that the next
    // message supplied there.
    ASSERT_TRUE(stream.ReceiveHex("590002000000630000000000000000000000000000000000" "00"));
    EXPECT_EQ(ChCliPlayerGetAgentId(2), 0x63u);
    ASSERT_TRUE(stream.Receive(Spawn(40, 0x30000009)));
    Frames(10);
    EXPECT_TRUE(AgAgentTestFlag(40));
    EXPECT_EQ(ChCliGetCharacterData(0x30000009)[3], 0u) << "no record: the empty one";
}

// Map entry with a start point that is no number, infinite or far past any
// map, or with a map file id that names no file, is dropped before anything places it: the client
// does not go on with the load (no answer 151) and nothing draws it.
TEST_F(HostileServer, AMapEntryThatCannotBePlacedIsDropped) {
    struct Case {
        const char *what;
        const char *hex;
    } cases[] = {
        {"x NaN, y subnormal", "9701 a1bb0d00 feffffff 0e000000 0000 40 00 0000000000000000"},
        {"x +infinity", "9701 a1bb0d00 0000807f 00000000 0000 40 00 0000000000000000"},
        {"y -infinity", "9701 a1bb0d00 00000000 000080ff 0000 40 00 0000000000000000"},
        {"x 1e9", "9701 a1bb0d00 286b6e4e 00000000 0000 40 00 0000000000000000"},
        {"map file 0", "9701 00000000 00000000 00000000 0000 40 00 0000000000000000"},
        {"map file past the archive's ids", "9701 ffffffff 00000000 00000000 0000 40 00 0000000000000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(stream.ReceiveHex(c.hex)) << "the connection stays";
        Frames(2);
        EXPECT_EQ(stream.MapLoads(), 1u);
    }
    EXPECT_TRUE(stream.ReceiveHex("9701 a1bb0d00 00000000 000096c3 0000 40 00 0000000000000000"));
    EXPECT_EQ(stream.MapLoads(), 2u) << "a start point on the map loads";
}

// A guild announcement whose author holds U+0001 is shown with the
// character replaced; the announcement itself is kept as sent.
TEST_F(HostileServer, ControlCharactersInAGuildAnnouncementAreCleaned) {
    ASSERT_TRUE(stream.ReceiveHex("32010100410001000100"));
    Frames(2);
    EXPECT_EQ(std::u16string(GuCliGetAnnouncement()), u"A");
    ASSERT_TRUE(stream.ReceiveHex("320102000100420001005a00"));
    EXPECT_EQ(std::u16string(GuCliGetAnnouncement()), u"\x01" u"B");
}

// A transformation into an NPC the server never defined leaves the
// character as it was; one into a defined NPC changes its key.
TEST_F(HostileServer, ATransformationIntoAnUndefinedNpcIsDropped) {
    ASSERT_TRUE(stream.ReceiveHex("af000c00000005000000"));
    Frames(5);
    ASSERT_NE(ChCliCharacterFromAgent(kMirelAgent), nullptr);
    EXPECT_EQ(ChCliCharacterFromAgent(kMirelAgent)->characterKey, kMirelKey);
    ASSERT_TRUE(stream.ReceiveHex("af000c00000002000000"));
    Frames(5);
    EXPECT_EQ(ChCliCharacterFromAgent(kMirelAgent)->characterKey, 0x20000002u);
}

// An own player number past the character keys' index refuses the entry:
// the client stays the player it was.
TEST_F(HostileServer, AnOwnPlayerNumberPastTheKeysIsRefused) {
    ASSERT_EQ(MsCliGetOwnPlayerNumber(), 1u);
    ASSERT_TRUE(stream.ReceiveHex("9b010000001028000000020002000000"));
    Frames(5);
    EXPECT_EQ(MsCliGetOwnPlayerNumber(), 1u);
}

// 4,500 creatures spawned at one server time: more than the agents' clock
// fires at one time; the rest come with the next step, and every one of
// them is there.
TEST_F(HostileServer, ThousandsOfSpawnsAtOneServerTimeAllArrive) {
    constexpr uint32_t kSpawns = 4500, kFirst = 100;
    std::vector<uint8_t> burst;
    for (uint32_t id = kFirst; id < kFirst + kSpawns; ++id) {
        const std::vector<uint8_t> spawn = Spawn(id, 0x20000001);
        burst.insert(burst.end(), spawn.begin(), spawn.end());
    }
    ASSERT_TRUE(stream.Receive(burst));
    ASSERT_TRUE(stream.ReceiveHex("1f00 32000000"));  // the server clock steps 50 ms
    Frames(3);
    ASSERT_TRUE(stream.ReceiveHex("1f00 32000000"));
    Frames(3);
    uint32_t there = 0;
    for (uint32_t id = kFirst; id < kFirst + kSpawns; ++id)
        there += AgAgentTestFlag(id) ? 1 : 0;
    EXPECT_EQ(there, kSpawns);
}

// A cinematic that began before the avatars entered the map again ends on
// the new map, whose avatars were never hidden for it.
TEST_F(HostileServer, ACinematicEndingOnAnotherMapLeavesItsAvatarsAsTheyAre) {
    ASSERT_TRUE(stream.ReceiveHex("0301 00"));
    Frames(2);
    stream.EnterMapAgain();
    ASSERT_TRUE(stream.ReceiveHex("0001"));
    Frames(5);
    ASSERT_TRUE(stream.ReceiveHex("0301 00"));
    ASSERT_TRUE(stream.ReceiveHex("0001"));
    Frames(5);
}

// The low n bytes of value as hex digits, least significant first (as the
// wire carries numbers).
std::string Hex(uint32_t value, uint32_t n) {
    std::string out;
    for (uint32_t k = 0; k < n; ++k) {
        char digits[3];
        snprintf(digits, sizeof digits, "%02x", (value >> (8 * k)) & 0xFF);
        out += digits;
    }
    return out;
}

// A server that repeats one bad message with other values each time: each
// kind of refusal is logged once, not once a message (a chat flood once
// logged 148,000 lines). A handler each of the character, gadget, party and
// mission units.
TEST_F(HostileServer, AFloodOfOneBadMessageLogsOnceAKind) {
    struct Flood {
        const char *line;
        std::string (*message)(uint32_t i);
    };
    const Flood floods[] = {
        // A transformation of an agent nobody spawned, into NPC i.
        {"ChCliOnMsgaf: agent 99 is no character", [](uint32_t i) { return "af00 63000000" + Hex(i, 4); }},
        // A map prop's animation past the table.
        {"GdCliOnMsg111: prop animation", [](uint32_t i) { return "1101 0100" + Hex(10 + i % 240, 1) + "00000000"; }},
        // A battle of a list that holds none.
        {"PyCliOnMsg1b9: battle", [](uint32_t i) { return "b901" + Hex(i, 1); }},
        // The removal of a tournament that was never announced.
        {"MsCliOnMsg177: no tournament", [](uint32_t i) { return "7701" + Hex(1000 + i, 4); }},
    };
    for (const Flood &flood : floods) {
        LogCapture log;
        for (uint32_t i = 0; i < 500; ++i)
            ASSERT_TRUE(stream.ReceiveHex(flood.message(i))) << flood.line;
        Frames(2);
        const std::string lines = log.Take();
        size_t n = 0;
        for (size_t at = lines.find(flood.line); at != std::string::npos; at = lines.find(flood.line, at + 1))
            ++n;
        EXPECT_EQ(n, 1u) << flood.line << "\n" << lines.substr(0, 2000);
    }
}

}  // namespace

// The fuzzer plays a million streams in one process: a stream leaves no
// test record behind, or the process grows by a kilobyte a stream.
TEST(GameStreamLife, AStreamLeavesNoRecordsOfItsAvatars) {
    {
        GameStream stream;
        for (const std::vector<uint8_t> &message : GameStreamOpening())
            ASSERT_TRUE(stream.Receive(message));
        for (uint32_t i = 0; i < 10; ++i)
            stream.Frame();
        uint32_t calls = 0;
        AvCallsForTest(&calls);
        ASSERT_GT(calls + AvUiPostsForTest()->count, 0u);  // the opening made avatars
    }
    uint32_t calls = 0;
    AvCallsForTest(&calls);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(AvUiPostsForTest()->count, 0u);
    EXPECT_EQ(CharFloatsForTest()->count, 0u);
    EXPECT_EQ(AvPlateNoticesForTest()->count, 0u);
}
